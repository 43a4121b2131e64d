#pragma once
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scene/ManagerContext.h"
#include "serialize/PersistentManager.h"
#include "serialize/SafeReadVisitor.h"
#include "scripting/ScriptingRuntime.h"
#include "shell/player/RegisterAllClasses.h"
#include "tests/support/TempFolder.h"
#include <cstdarg>
#include <set>
#include <string>
#include <vector>

// Process set-up shared by the fuzzers: this thread is the main thread,
// memory labels and the file system exist, console output and error reports
// are silenced. Runs once.
inline void InitializeFuzzProcess()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    SetMainThreadID(GetCurrentThreadID());
    InitializeMemoryLabelIDs();
    GetMemoryManager().ThreadInitialize();
    if (GetFileSystem() == nullptr)
        CreateFileSystem();
    SetConsoleOutputHook([](int, const char*, va_list) { return 0; });
    SetLogPreprocessCallback([](const char*, std::string&, std::string&, int, std::string&, int*, int, int) {});
}

// For the fuzzers of managed code: the above, then the managed runtime
// started on the metadata of this build, as the player starts it. Runs once.
inline void InitializeFuzzManagedRuntime()
{
    if (mrt::IsInitialized())
        return;
    InitializeFuzzProcess();
    static TempFolder folder;
    const std::string metadata = folder / "global-metadata.dat";
    mrt::WriteMetadataFile(metadata.c_str());
    const char* args[] = {""};
    InitializeScriptingRuntime(folder.Path().c_str(), folder.Path().c_str(), 1, args);
}

// For the fuzzers that read objects: the above, then the registered classes,
// the asynchronous read manager and the type converters. Runs once.
inline void InitializeFuzzReadingProcess()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    InitializeFuzzProcess();
    ExecuteInitializeCallbacks();
    RegisterAllClasses();
    BuildClassRegistry();
    CreateAsyncReadManager();
    RegisterBuiltinTypeConverters();
}

// For the fuzzers that load objects: the above, then the manager class table
// and the persistent manager. Runs once.
inline void InitializeFuzzSceneProcess()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    InitializeFuzzReadingProcess();
    InitManagerClassIDs();
    ClearManagerTable();
    CreatePersistentManager();
}

// The instance IDs of every object in memory.
inline std::set<int> ObjectsInMemory()
{
    std::set<int> ids;
    ForEachObjectInInstanceIDMap([&](Object* object) { ids.insert(object->GetInstanceID()); });
    return ids;
}

// Destroys every object that is not among the given ones, so that nothing an
// input loaded stays for the next: game objects first (they take their
// components), then the rest.
inline void DestroyObjectsNotIn(const std::set<int>& kept)
{
    std::vector<int> added;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (kept.count(object->GetInstanceID()) == 0)
            added.push_back(object->GetInstanceID());
    });
    for (int id : added)
        if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->IsDerivedFromClassID(ClassID::GameObject))
            DestroyObjectWithChecks(object, false);
    for (int id : added)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroySingleObject(object);
}
