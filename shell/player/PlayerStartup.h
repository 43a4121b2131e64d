#pragma once
#include <string>

// The road from process start to the first frame, on the engine's side: the
// runtime start, the engine without graphics (classes, modules, the settings
// managers of "mainData"), the engine with graphics and the first level.
// Main thread only.

// Once per process: records the main thread, sets the memory manager up for
// it, creates the file system and runs the start-up registry.
void RuntimeInitialize(int argc, const char** argv);
// RuntimeInitialize, then the command-line switches are recorded.
void SetCommandLineArguments(int argc, const char** argv);
bool IsRuntimeStarted();

// First engine stage: the managed runtime from <bundle>/Data/Managed, then the
// engine without graphics, then the screen orientation from the player
// settings. A failure prints "   %s\n" with its reason and ends the process
// with status 1.
void QuarnInitApplicationNoGraphics(const char* bundlePath);
// The same stage without ending the process: answers the failure line
// ("AOTRUN intialization failed" or "engine intialization failed", this one
// followed by the line that named a damaged file the start stopped on), empty
// on success.
std::string QuarnInitApplicationNoGraphicsChecked(const char* bundlePath);

// False (after printing why) when "mainData" is missing in the data folder,
// the engine cannot start or the settings managers cannot be read; damage
// gets the printed line that names the damaged file it stopped on, if any.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder,
                                std::string* damage = nullptr);
// Classes, message tables, the manager table, the module start-up and the
// screen manager. Always true.
bool InitializeEngineNoGraphics();
// The persistent manager finds the built-in resource files under the
// application folder.
void RegisterBuiltinResourcePaths(const std::string& applicationFolder);

// Second engine stage: the graphics device for the chosen API, the graphics
// start-up and the graphics-dependent managers of "mainData". A failure
// prints "   %s\n" and ends the process with status 1.
void QuarnInitApplicationGraphics();
// The same without ending the process: the failure line, empty on success.
std::string QuarnInitApplicationGraphicsChecked();
bool PlayerInitEngineGraphics();
// Once: the engine version line, the job scheduler, the classes'
// post-initialisers, the message tables and the built-in resources.
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();

// The first level: the loaded managers get their after-load calls, the first
// scene loads through the preload thread, the run-on-load methods run.
void PlayerStartFirstLevel();
// PlayerStartFirstLevel, then the device starts counting frame statistics.
void QuarnLoadApplication();

// Prints "   %s\n" and ends the process with status 1.
[[noreturn]] void QuarnStartupFailed(const char* reason);

// Clears the flags this file keeps (the clean-up calls it).
void ResetEngineGraphicsInitialized();
void ResetRuntimeStarted();
