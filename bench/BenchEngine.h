#pragma once
// The engine state the scene benchmarks need, set up once per program: the
// main thread and its memory, the start-up registry, every class, the game
// object lists and the message tables; the console is silenced.
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "shell/player/RegisterAllClasses.h"
#include <cstdarg>

inline int SilenceBenchConsole(int, const char*, va_list)
{
    return 0;
}

// Answers true on the call that started the engine.
inline bool StartBenchEngine()
{
    static bool started = false;
    if (started)
        return false;
    started = true;
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    ExecuteInitializeCallbacks();
    SetConsoleOutputHook(&SilenceBenchConsole);
    RegisterAllClasses();
    BuildClassRegistry();
    Quarn::GameObject::InitializeClass();
    CreateMessageDispatchTable();
    BuildMessageDispatchTables();
    return true;
}
