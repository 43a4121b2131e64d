#include "shell/player/PlayerCleanup.h"
#include "render/lighting/gi/GISceneManager.h"
#include "audio/AudioManager.h"
#include "core/utility/PlayerPrefs.h"
#include "files/CursorState.h"
#include "gui/GUIManager.h"
#include "render/camera/DeferredRenderLoops.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/RenderBufferManager.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/camera/RenderManager.h"
#include "render/shaders/Shader.h"
#include "render/textures/Screenshot.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/InitializeAndCleanup.h"
#include "files/AsyncReadManager.h"
#include "files/BuiltinResources.h"
#include "files/CacheManager.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"
#include "files/PreloadManager.h"
#include "gfx/device/GfxDevice.h"
#include "net/HardwareStatistics.h"
#include "platform/ios/URLConnection.h"
#include "scene/BatchDelete.h"
#include "scene/GameObjectUtility.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/PersistentManager.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include "playerservices/ModuleInterfaces.h"
#include "shell/player/ModuleRegistration.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/lighting/Shadows.h"
#include "render/lighting/Skybox.h"
#include "playerservices/PlayerPause.h"
#include "shell/player/PlayerStartup.h"
#include <vector>

namespace
{
// IDs of the registered objects that pass the filter, in ID order (objects
// destroyed along the way are looked up again by ID before use).
template<class Filter>
std::vector<int> CollectObjectIDs(Filter filter)
{
    std::vector<int> ids;
    if (InstanceIDToObjectMap* map = GetInstanceIDToObjectMap())
        for (InstanceIDToObjectMap::iterator it = map->begin(); it != map->end(); ++it)
            if (filter(*it->second))
                ids.push_back(it->first);
    return ids;
}

bool KeptAcrossLevels(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagKeepAcrossLevelLoad) != 0;
}

void DestroyGameObjects(bool includeKept)
{
    const std::vector<int> ids = CollectObjectIDs([&](const Object& object) {
        return object.IsDerivedFromClassID(ClassID::GameObject) && !object.IsPersistent() &&
               (includeKept || !KeptAcrossLevels(object));
    });
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectWithChecks(object, false);
}

void DeleteObjects(bool includeKept)
{
    const std::vector<int> ids = CollectObjectIDs([&](const Object& object) {
        return !object.IsDerivedFromClassID(ClassID::GameManager) && (includeKept || !KeptAcrossLevels(object));
    });
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DeleteObjectInternal(object);
}

// Detaches the object from its file, then deletes it under the object creation
// lock. The persistent manager takes its own lock before that one, so the
// detaching must not happen while the object creation lock is held.
void DeleteObjectDetached(Object* object)
{
    if (PersistentManager* manager = GetPersistentManager())
        manager->DetachObjectFromFile(object->GetInstanceID(), false);
    ObjectCreationLock lock;
    DeleteObjectInternal(object);
}
} // namespace

bool PlayerCleanup(bool force)
{
    StorePlayerPauseState(kPlayerPaused);
    if (!PlayerQuit(force))
    {
        StorePlayerPauseState(kPlayerRunning);
        return false;
    }
    // What the audio did over the run, while its manager still exists.
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->LogChannelCounts();
    GlobalCallbacks::Get().playerShutdown.Invoke();
    CleanupPreloadManager();
    PlayerPrefs::Sync();
    CleanupEngine();
    CleanupScriptingRuntime();
    ShutdownTouches();
    CleanupPersistentManager();
    ReleaseHardwareStatisticsRequest(GetHardwareStatisticsHolder());
    return true;
}

void CleanupEngine()
{
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    // The temporary render textures go with the pool's bookkeeping while
    // every object still exists; the grab pass and the blit keep no pointer.
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        buffers->Cleanup();
    ForgetGrabPassTextures();
    ForgetBlitCopyMaterial();
    ForgetCubeMaterials();
    CleanupDeferredRenderLoops();
    CleanupScreenSpaceShadows();
    DestroyAllObjects();
    // A screenshot being stored is written completely first.
    JoinScreenshotThread();
    RunClassCleanups();
    RunModuleStartupOnce(GetModuleCallbackTable());
    RunModuleCallbackGroup(kModuleCleanupGroup);
    ReleaseLightingDeviceResources();
    DestroyRenderBufferManager();
    DestroyRenderManager();
    DestroyGUIManager();
    CleanupEngineGraphics();
    StopBatchDeleteThread();
    DestroyAsyncReadManager();
    DestroyJobScheduler();
    CleanupCursorState();
    ReleaseScreenManager();
    CleanupMessageDispatchTables();
}

void CleanupEngineGraphics()
{
    if (!IsEngineGraphicsInitialized())
        return;
    GetBuiltinResourceTable().UnloadAllResources();
    // Every shader is gone: the placeholder they shared goes last.
    CleanupShaders();
    ResetEngineGraphicsInitialized();
}

void DestroyAllObjects()
{
    // The GI clients let go of the scene's lights and data while they exist.
    if (HasGISceneManager())
        GISceneManager::ClearAllClients();
    DestroyGameObjects(false);
    DestroyGameObjects(true);
    // The game objects' destructors may still run on the batch-delete
    // thread: they finish before the assets they were made from (clips,
    // meshes, materials) are deleted here.
    WaitForBatchDeleteIdle();

    {
        ObjectCreationLock lock;
        DeleteObjects(false);
        DeleteObjects(true);
    }
    // Destructors running on the batch-delete thread still ask the managers
    // (an audio source its audio manager): they finish before the managers go.
    WaitForBatchDeleteIdle();
    for (int slot = kManagerSlotCount - 1; slot >= 1; --slot)
        if (Object* manager = GetManagerPtrFromTable(slot))
        {
            SetManagerInTable(slot, nullptr);
            DeleteObjectDetached(manager);
        }
    // Whatever is left, the player settings among it. The table's slot 0
    // must not keep pointing at the deleted settings.
    SetManagerInTable(kPlayerSettingsSlot, nullptr);
    const std::vector<int> rest = CollectObjectIDs([](const Object&) { return true; });
    for (int id : rest)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DeleteObjectDetached(object);
    WaitForBundleCacheThread();
}

void RuntimeCleanup()
{
    if (!IsRuntimeStarted())
        return;
    ResetRuntimeStarted();
    ExecuteCleanupCallbacks();
    DestroyFileSystem();
    SetDataFolder("");
    // The URL service's thread frees its finished transfers through the
    // engine's heaps: it stops before they go (the host stops it too, later,
    // for a process that never started the runtime).
    ios::StopURLLoading();
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ThreadCleanup();
}

void QuarnCleanupPlayer()
{
    PlayerCleanup(true);
    RuntimeCleanup();
}
