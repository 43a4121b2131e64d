/*
 * Gives each scene test a fresh object registry and captures reports in one mutex-guarded list.
 * SetUp builds the registry before it installs the log hooks and empties the list, so a test sees
 * only reports made after start-up. TearDown destroys the tracked objects while the registry still
 * exists, then takes down the registry and the hooks.
 */
#include "tests/scene/SceneTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ObjectRegistry.h"
#include "shell/player/RegisterAllClasses.h"
#include <algorithm>
#include <cstdarg>

namespace scenetest
{
namespace
{
std::mutex g_LogMutex;
std::vector<LogEntry> g_Log;

void CaptureReport(const char* message, std::string&, std::string&, int, std::string&, int*, int mode, int instanceID)
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    g_Log.push_back(LogEntry{message, mode, instanceID});
}

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace

Object* FindNamedObject(int classID, const std::string& name)
{
    Object* found = nullptr;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (object->IsDerivedFromClassID(classID) && name == object->GetName())
            found = object;
    });
    return found;
}

std::vector<LogEntry> TakeLog()
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    std::vector<LogEntry> log;
    // The swap empties the shared list under the same lock, so no report from another thread falls
    // between copying and clearing.
    log.swap(g_Log);
    return log;
}

void ClearLog()
{
    TakeLog();
}

int CountLog(const std::string& message)
{
    // Counts whole-message matches and keeps the entries, so a later TakeLog still returns them.
    std::lock_guard<std::mutex> lock(g_LogMutex);
    return int(std::count_if(g_Log.begin(), g_Log.end(), [&](const LogEntry& e) { return e.message == message; }));
}

void SceneTest::SetUp()
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    ExecuteInitializeCallbacks();
    // A fresh registry: run-time IDs start again, no classes, empty map.
    CleanupObjectRegistry();
    InitializeObjectRegistry();
    RegisterAllClasses();
    BuildClassRegistry();

    SetConsoleOutputHook(&SilenceConsole);
    SetLogPreprocessCallback(&CaptureReport);
    ClearLog();
}

void SceneTest::TearDown()
{
    // An object destroyed elsewhere must have been forgotten first, or this loop would destroy it
    // again.
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    m_Objects.clear();
    RunClassCleanups();
    CleanupObjectRegistry();
    SetLogPreprocessCallback(nullptr);
    SetConsoleOutputHook(nullptr);
}

void SceneTest::Destroy(Object* object)
{
    Forget(object);
    DestroySingleObject(object);
}

void SceneTest::Forget(Object* object)
{
    // An object that was not tracked leaves the list as it was.
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end());
}
} // namespace scenetest
