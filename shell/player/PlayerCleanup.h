#pragma once

// The road from a quit to process exit: the player, then the engine, then the
// runtime, in a fixed order. Main thread only.

// Pauses, asks for the quit (a quit that is not forced can be cancelled by a
// script: the state goes back to running and the answer is false), then
// shuts the preload thread, the preferences, the engine, the scripting
// runtime's hooks, touches and the persistent manager down.
bool PlayerCleanup(bool force);
// Waits for the GPU, destroys every object, runs the class and module
// clean-ups, the graphics clean-up, stops the engine's threads and releases
// the screen manager and cursor state.
void CleanupEngine();
// Clears the built-in resources' state when the engine graphics were started.
void CleanupEngineGraphics();
// Scene game objects first, then every other object, managers last; the
// manager table ends empty.
void DestroyAllObjects();
// Only after RuntimeInitialize: the start-up registry's clean-ups in reverse,
// the file system, the data path, and the memory manager's final maintenance
// and main-thread shutdown.
void RuntimeCleanup();
// PlayerCleanup (true), then RuntimeCleanup.
void QuarnCleanupPlayer();
