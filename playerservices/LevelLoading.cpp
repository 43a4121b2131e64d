/*
 * Finds the files of a level, swaps the old scene for the loaded one and remembers which level is
 * current. PlayerLoadLevel only turns a name or index into paths; the load itself ends in one of
 * three integration functions, registered in a static initializer, for a replacing, an additive or
 * the first level. Each wakes the queued objects through AwakeLoadedObjects. A replacing load
 * first marks what must survive with a hide flag, unloads the rest and clears the marks. The
 * shared LoadedLevelState holds the keep list, the current level and the name of a bundle scene
 * still on its way.
 */
#include "playerservices/LevelLoading.h"
#include "render/lighting/gi/GISceneManager.h"
#include "input/ScreenKeyboard.h"
#include "playerservices/ModuleInterfaces.h"
#include "core/log/LogOutput.h"
#include "core/threads/Thread.h"
#include "core/utility/GlobalCallbacks.h"
#include "files/ArchiveStorage.h"
#include "files/AssetBundle.h"
#include "files/AssetBundleFileSystem.h"
#include "files/AssetBundleLoading.h"
#include "files/AssetBundleManager.h"
#include "files/WebStreamDecompressor.h"
#include "files/BuildSettings.h"
#include "files/FileSystem.h"
#include "files/LoadSceneOperation.h"
#include "files/PreloadManager.h"
#include "scene/ClassIDs.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/GlobalManagerLoading.h"
#include "scene/ManagerContext.h"
#include "scene/MessageIdentifier.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/ObjectImage.h"
#include "serialize/PersistentManager.h"
#include <set>

namespace
{
// Hide flag that marks kept objects while a scene is unloaded.
const int kKeptDuringUnload = 4;

void RunDelayedCallsAfterLoading()
{
    // Does nothing while the slot is empty.
    if (Object* manager = GetManagerPtrFromTable(kDelayedCallManagerSlot))
        static_cast<DelayedCallManager*>(manager)->Update(DelayedCallManager::kAfterLoadingCompleted);
}

// Registers the scene's objects and runs their after-load calls between the
// two scene-load callback lists.
void AwakeLoadedObjects(const std::string& name, AfterLoadQueue& queue, int mode, bool registerManagers)
{
    // The objects enter the instance-ID map first, so that the callbacks and after-load calls can
    // find them by ID. Managers are registered next, before any of that code runs.
    queue.InsertInstanceIDs();
    if (registerManagers)
        RegisterLoadedManagers(queue);
    GlobalCallbacks::Get().beforeAwakeLoadedObjects.Invoke(name.c_str(), &queue, mode);
    queue.RunAfterLoadSortedByID();
    GlobalCallbacks::Get().afterAwakeLoadedObjects.Invoke(name.c_str(), &queue, mode);
}

// What follows every replacing level load. Render buffers, renderers,
// physics and quality settings join here as those subsystems come up.
void PostLoadReset()
{
    // Runs after the new objects are awake and before the level-loaded message goes out.
    GlobalCallbacks::Get().sceneChangeCleanup.Invoke();
    ClearLogOutputOnceSet();
    RunDelayedCallsAfterLoading();
}
} // namespace

LoadedLevelState& GetLoadedLevelState()
{
    // Created on first use, so it does not depend on the order in which static objects of
    // different files are set up.
    static LoadedLevelState state;
    return state;
}

void ResetLoadedLevelState(int levelIndex)
{
    LoadedLevelState& state = GetLoadedLevelState();
    state.keepList.clear_dealloc();
    state.loadedLevelIndex = levelIndex;
    state.levelPath.clear();
    state.bundleSceneName.clear();
    state.pendingBundleSceneName.clear();
    state.loadedFromBundle = 0;
}

bool PlayerLoadLevel(const std::string& levelName, int levelIndex, std::string& scenePath, std::string& assetPath,
                     int& resolvedIndex)
{
    scenePath.clear();
    assetPath.clear();
    resolvedIndex = -1;
    BuildSettings* build = GetBuildSettingsPtr();
    int index = levelIndex;
    // An index of -1 means the level is looked up by name. A streamed bundle scene wins over a
    // built level of the same name; resolvedIndex then stays -1, the kind of index
    // PlayerLevelLoaded treats as a bundle scene.
    if (index == -1)
    {
        if (IsStreamedSceneAvailable(levelName))
        {
            const std::string streamed = GetAssetBundleManager().GetStreamedScenePath(levelName);
            scenePath = streamed;
            assetPath = streamed + ".sharedAssets";
            // Kept apart from bundleSceneName until the scene has arrived, so the current level's
            // name stays correct while the new one loads.
            GetLoadedLevelState().pendingBundleSceneName = levelName;
            return true;
        }
        index = build != nullptr ? build->GetLevelIndex(levelName) : -1;
    }
    const std::string file = build != nullptr ? build->GetLevelFileName(index) : std::string();
    // A level listed in the build settings whose file is missing ends in the same error as an
    // unknown one. For index 3 the shared assets are "sharedassets3.assets".
    if (!file.empty() && FileExists(file))
    {
        scenePath = file;
        resolvedIndex = index;
        char shared[64];
        snprintf(shared, sizeof(shared), "sharedassets%d.assets", index);
        assetPath = shared;
        return true;
    }
    ReportError(LogModeError, 0,
                "Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\nTo add a "
                "level to the build settings use the menu File->Build Settings...",
                levelName.c_str(), index);
    return false;
}

void PlayerLoadFirstLevel()
{
    // The state is reset before the load is queued, so that code run during the load already sees
    // level 0 and an empty keep list.
    ResetLoadedLevelState(0);
    if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
        static_cast<TimeManager*>(time)->ClearClocks(IsInPlayMode());
    LoadSceneOperation* operation = LoadLevelAsync("mainData", "sharedassets0.assets", 0, LoadSceneOperation::kLoadFirstScene, true);
    // The first scene is loaded by draining the queue here, and then this function gives up its
    // reference to the operation.
    GetPreloadManager().DrainQueue();
    operation->Release();
}

void AddDontDestroyOnLoad(Object* object)
{
    // Stores the ID and not the pointer, so an object destroyed later leaves a stale number that
    // the next replacing load drops. Duplicates are not filtered here; the set built from the list
    // merges them.
    GetLoadedLevelState().keepList.push_back(object != nullptr ? object->GetInstanceID() : 0);
}

void UnloadGameScene()
{
    const double start = GetTimeSinceStartup();
    std::vector<int> ids;
    // The IDs are gathered before anything is destroyed, because destroying objects changes the
    // map being walked. Persistent objects and those carrying the keep flag are left out.
    if (InstanceIDToObjectMap* map = GetInstanceIDToObjectMap())
        for (InstanceIDToObjectMap::iterator it = map->begin(); it != map->end(); ++it)
        {
            Object* object = it->second;
            if (object->IsDerivedFromClassID(ClassID::GameObject) && !object->IsPersistent() &&
                (object->GetHideFlags() & kKeptDuringUnload) == 0)
                ids.push_back(it->first);
        }
    // Roots first (their children go with them), then whatever is left.
    for (int id : ids)
    {
        // Looked up again each time, as an earlier destruction may have taken this object along.
        // With parent 10 and child 11, destroying 10 removes both, and the lookup of 11 finds
        // nothing.
        Object* object = FindObjectInInstanceIDMap(id);
        if (object == nullptr || !object->IsDerivedFromClassID(ClassID::GameObject))
            continue;
        Transform* transform = static_cast<Quarn::GameObject*>(object)->QueryComponent<Transform>();
        // A game object without a transform has no parent to go with, so it is treated as a root.
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectWithChecks(object, false);
    }
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectWithChecks(object, false);
    // Level managers go after the game objects, so they still exist while those are being
    // destroyed.
    std::vector<int> managers;
    CollectLevelGameManagerIDs(managers, false);
    for (int id : managers)
        DestroyObjectWithChecks(FindObjectInInstanceIDMap(id), false);
    GlobalCallbacks::Get().didUnloadUnusedAssets.Invoke();
    PrintConsole("UnloadTime: %f ms\n", (GetTimeSinceStartup() - start) * 1000.0);
}

void PlayerLevelLoaded(int levelIndex, const std::string& levelName, AfterLoadQueue& queue)
{
    LoadedLevelState& state = GetLoadedLevelState();
    HideScreenKeyboard();
    // The unload below must not free what the queue holds; what it destroys
    // all the same (tied to the old scene by a damaged reference) leaves the
    // queue before the queue's objects enter the instance-ID map.
    queue.BeginWatchingReleases();

    // Everything the kept objects reference survives with them.
    std::set<int> kept;
    for (size_t i = 0; i < state.keepList.size();)
    {
        Object* object = FindObjectInInstanceIDMap(state.keepList[i]);
        if (object == nullptr)
        {
            // The last entry takes the place of the dead one and i does not advance, so the moved
            // entry is checked next. With 5, 9, 7 and 9 gone, the list becomes 5, 7 and index 1 is
            // read again. The order of the list is not kept.
            state.keepList[i] = state.keepList.back();
            state.keepList.pop_back();
            continue;
        }
        CollectReferencedInstanceIDs(*object, kept);
        ++i;
    }
    // The incoming scene's game objects already in the map (loaded ahead of
    // the rest, as a reference was followed) belong to the new scene.
    for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
        for (const AfterLoadQueue::Entry& entry : queue.GetBucket(bucket))
            if (entry.classID == ClassID::GameObject && FindObjectInInstanceIDMap(entry.instanceID) == entry.object)
                kept.insert(entry.instanceID);
    // By ID: a marked object destroyed with an unloaded hierarchy is freed.
    std::vector<int> marked;
    for (int id : kept)
    {
        Object* object = FindObjectInInstanceIDMap(id);
        // Objects that already had the flag are not recorded, so the clean-up after the unload
        // leaves their flag in place.
        if (object != nullptr && (object->GetHideFlags() & kKeptDuringUnload) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | kKeptDuringUnload);
            marked.push_back(id);
        }
    }
    // Must come before the unload, while the old scene's objects still exist.
    if (IAudio* audio = GetIAudio())
        audio->VideoTexturesBeforeLevelChange();
    UnloadGameScene();
    // The mark is temporary. Left set, it would shield these objects from every later unload.
    for (int id : marked)
        if (Object* object = FindObjectInInstanceIDMap(id))
            object->SetHideFlags(object->GetHideFlags() & ~kKeptDuringUnload);

    // Written before the new objects wake, so that their after-load calls and the callbacks read
    // the new level and not the old one.
    state.loadedLevelIndex = levelIndex;
    state.levelPath = levelName;
    state.loadedFromBundle = levelIndex < 0 ? 1 : 0;
    if (levelIndex < 0)
    {
        // The pending name becomes the current one only now. For a built level the old bundle name
        // may remain, but PlayerGetLoadedLevelName ignores it when the index is zero or more.
        state.bundleSceneName = state.pendingBundleSceneName;
        state.pendingBundleSceneName.clear();
    }

    // Mode 0 marks a replacing load for the callbacks; the first level passes 2 and an additive
    // load passes on its caller's mode.
    AwakeLoadedObjects(levelName, queue, 0, true);
    PostLoadReset();
    // Sent after the scene is awake and the reset is done, so receivers find the new level in
    // place. For a bundle scene the number is negative.
    MessageData data = MessageData::Int(levelIndex);
    Quarn::SendMessageToAllActiveGameObjects(kLevelWasLoaded, data);
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
        static_cast<TimeManager*>(time)->SetTimeResetFlags();
    if (HasGISceneManager())
        GISceneManager::NotifySceneLoaded(levelName);
}

void IntegrateAdditiveLevel(const std::string& levelName, AfterLoadQueue& queue, int mode)
{
    // Nothing is unloaded, no managers are registered and the loaded-level state is untouched, so
    // the current level keeps its index and name.
    AwakeLoadedObjects(levelName, queue, mode, false);
}

void IntegrateFirstLevel(AfterLoadQueue& queue)
{
    // The level managers made from code at start-up give way to the ones the
    // first scene brings, so that each class has one manager.
    queue.BeginWatchingReleases();
    // Starts after the global managers, which stay whatever the scene brings.
    for (int slot = kGlobalManagerCount; slot < kManagerSlotCount; ++slot)
    {
        Object* manager = GetManagerPtrFromTable(slot);
        if (manager == nullptr || !manager->IsDerivedFromClassID(ClassID::LevelGameManager))
            continue;
        bool replaced = false;
        // The break below leaves just the inner loop, so the outer condition tests the flag too. A
        // manager that is itself in the queue does not count as its own replacement.
        for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount && !replaced; ++bucket)
            for (const AfterLoadQueue::Entry& entry : queue.GetBucket(bucket))
                if (entry.classID == manager->GetClassID() && entry.object != manager)
                {
                    replaced = true;
                    break;
                }
        if (!replaced)
            continue;
        // The slot is emptied before the object is destroyed, so nobody can fetch a freed manager
        // from the table. Registration in AwakeLoadedObjects comes afterwards.
        SetManagerInTable(slot, nullptr);
        DestroyObjectWithChecks(manager, false);
    }
    // Managers are registered here as in a replacing load, but there is no old scene to unload,
    // and of the reset steps only the delayed calls run.
    AwakeLoadedObjects("mainData", queue, 2, true);
    RunDelayedCallsAfterLoading();
    if (HasGISceneManager())
        GISceneManager::NotifySceneLoaded("mainData");
}

namespace
{
// Scene loads of the engine complete through the steps above.
const bool g_SceneIntegrationSet =
    (SetSceneIntegrationSteps({&PlayerLevelLoaded, &IntegrateAdditiveLevel, &IntegrateFirstLevel}), true);
}

int PlayerGetLoadedLevelIndex()
{
    return GetLoadedLevelState().loadedLevelIndex;
}

std::string PlayerGetLoadedLevelName()
{
    const LoadedLevelState& state = GetLoadedLevelState();
    // An index of zero or more takes the name from the build settings, empty without them. A
    // negative index gives the bundle scene's name if the level came from a bundle, else an empty
    // string.
    if (state.loadedLevelIndex >= 0)
    {
        BuildSettings* build = GetBuildSettingsPtr();
        return build != nullptr ? build->GetLevelName(state.loadedLevelIndex) : std::string();
    }
    return state.loadedFromBundle ? state.bundleSceneName : std::string();
}

int PlayerGetLevelCount()
{
    BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings there are no levels to count.
    return build != nullptr ? build->GetLevelCount() : 0;
}
