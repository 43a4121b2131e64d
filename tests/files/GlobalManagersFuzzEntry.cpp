/*
 * Turns one input into a file in the memory file system, runs it through one of the two global
 * manager loaders and then clears away what the load made. The low bit of the first byte picks the
 * loader: 0 and 2 preload, 1 and 3 load in full.
 */
#include "GlobalManagersFuzzEntry.h"
#include "files/FileSystem.h"
#include "render/camera/GraphicsSettings.h"
#include "scene/GlobalManagerLoading.h"
#include "scene/ManagerContext.h"
#include "serialize/PersistentManager.h"
#include "tests/support/FuzzProcess.h"

namespace
{
const char kManagersPath[] = "mem:/fuzz/mainData";
}

void GlobalManagersFuzzInitialize()
{
    InitializeFuzzSceneProcess();
}

int GlobalManagersFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GetFileSystem()->MountMemoryFileSystem();
    CreateDirectoryRecursive("mem:/fuzz");
    if (!WriteBufferToFile(data + 1, size - 1, kManagersPath))
        return 0;
    // Taken before the load, so that the clean-up can tell the load's objects from earlier ones.
    const std::set<int> before = ObjectsInMemory();
    if ((data[0] & 1) == 0)
        PreloadGlobalManagerFile(kManagersPath);
    else
        PlayerLoadGlobalManagers(kManagersPath);
    // What graphics start-up does with the loaded settings: every preloaded
    // reference is resolved and checked.
    if (GraphicsSettings* graphics = GetGraphicsSettingsPtr())
        graphics->WarmupPreloadedShaders();
    // Emptied first, so that the table points at no destroyed object.
    ClearManagerTable();
    DestroyObjectsNotIn(before);
    GetPersistentManager()->UnloadFile(kManagersPath);
    return 0;
}
