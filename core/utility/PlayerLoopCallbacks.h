#pragma once

// The table through which optional modules join the player loop: 35
// function slots, zero at start; the loop calls a slot only when it is set.
// Modules store their functions at start-up. It lives below the shell so
// that engine units can install their per-frame steps themselves. Main
// thread only.

enum { kPlayerLoopCallbackCount = 35 };

typedef void (*PlayerLoopCallback)();

struct PlayerLoopCallbacks
{
    PlayerLoopCallback slots[kPlayerLoopCallbackCount];
};
PlayerLoopCallbacks& GetPlayerLoopCallbacks();
