#pragma once
#include <string>
#include <vector>

// The process's launch arguments, kept once at start-up and queried by
// switch name. A switch is "-" followed by its name, matched against every
// argument without regard to ASCII case; the arguments after it that do not
// begin with '-' are its values.

// Keeps the count and the vector (not copied) and reads "batchmode" and
// "automated". Called once at start-up, before anything queries a switch.
void ParseCommandLineSwitches(int argc, const char* const* argv);

bool HasCommandLineArgument(const char* name);
std::vector<std::string> GetCommandLineArgumentValues(const char* name);
// The first value of the switch, or the empty string.
std::string GetFirstCommandLineArgumentValue(const char* name);

bool IsBatchMode();
bool IsAutomated();
// True unless the run is in batch mode or automated.
bool IsInteractiveSession();
