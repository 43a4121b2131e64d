#pragma once
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "shell/player/RegisterAllClasses.h"

// The engine objects of a device test: this thread is the main thread and a
// fresh object registry knows every engine class.
inline void StartEngineObjectRegistry()
{
    SetMainThreadID(GetCurrentThreadID());
    ExecuteInitializeCallbacks();
    CleanupObjectRegistry();
    InitializeObjectRegistry();
    RegisterAllClasses();
    BuildClassRegistry();
}

// The class clean-ups, then the registry goes.
inline void StopEngineObjectRegistry()
{
    RunClassCleanups();
    CleanupObjectRegistry();
}
