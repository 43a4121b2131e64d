#pragma once

// The player's pause state, focus messages and quit request. Main thread.

enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// Moves the player between running (0) and paused (2); other values are
// stored as they are. Ignored until the build settings are loaded, when the
// state already has that value, and for 1 while paused.
void SetPlayerPause(int requested);
int GetPlayerPause();
// Stores the state as it is, without the pause steps (the clean-up's own use).
void StorePlayerPauseState(int state);

// Sends "OnApplicationFocus" (focused) to all active game objects when the
// data was built by an engine version newer than "2.6.1f3" (decided once per
// process). Ignored until the build settings are loaded.
void SetPlayerFocus(bool focused);
// True when data built by that engine version receives focus messages.
bool DataVersionReceivesFocusMessages(const char* version);

// Sets the should-quit flag and sends "OnApplicationQuit". Without force, a
// script that cleared the flag meanwhile cancels the quit (false). Otherwise
// the network managers quit, the cursor is shown and unlocked, the preload
// thread stops, and the answer is true. True at once without player settings.
bool PlayerQuit(bool force);
