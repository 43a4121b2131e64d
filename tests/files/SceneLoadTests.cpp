/*
 * Drives scene loading end to end against real files: a fixture builds objects in memory,
 * serializes them into a temporary folder, destroys the live copies and lets the loader bring them
 * back. What a test then finds in the instance ID map therefore came from a file, unless the test
 * kept it on purpose. Loads queued on the preload manager advance when the test calls
 * UpdatePreloading, so the tests pump it in bounded loops. A second fixture at the end needs no
 * files and runs just the completion step of a load, to see what happens to temporary render
 * textures.
 */
#include "render/lighting/gi/GISceneManager.h"
#include "tests/scene/ManagerTestSupport.h"
#include "files/BuildSettings.h"
#include "files/FileSystem.h"
#include "files/LoadSceneOperation.h"
#include "files/PreloadData.h"
#include "files/PreloadManager.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/GlobalManagerLoading.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "playerservices/LevelLoading.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/support/TempFolder.h"
#include <algorithm>

using namespace scenetest;
using Quarn::GameObject;

namespace
{
// The temporary folder is made the current directory, so relative names such as "mainData" or
// "level0" given to the loader resolve to what Write put there. The managers and the level state
// are global and are torn down again after each test.
class SceneLoadTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        GameObject::InitializeClass(); // the active lists
        CreateFileSystem();
        // Has to follow CreateFileSystem and come before any load by relative name.
        SetCurrentDirectory(m_Folder.Path());
        CreatePersistentManager();
        // -1 stands for no level loaded. The state outlives a test, so it is reset on the way in
        // and on the way out.
        ResetLoadedLevelState(-1);
    }
    void TearDown() override
    {
        // Stopped before the persistent manager goes, because queued loads work through it.
        CleanupPreloadManager();
        std::vector<int> loaded;
        // IDs are gathered instead of pointers, and nothing is destroyed during the walk:
        // destroying an object changes this map, and a root takes its children with it, which
        // would leave stale pointers in the list.
        for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end(); ++it)
            loaded.push_back(it->first);
        CleanupPersistentManager();
        ClearManagerTable();
        // Each ID is looked up afresh, so one whose object already went with its parent comes back
        // null and is skipped.
        for (int id : loaded)
            if (Object* object = FindObjectInInstanceIDMap(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject))
                    DestroyObjectWithChecks(object, false);
        ResetLoadedLevelState(-1);
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        GameObject::CleanupClass();
        ManagerTest::TearDown();
    }

    // The contents of one serialized file in the making. Local IDs are handed out from 1 in the
    // order of the Add calls, so that order is part of what a test sets up.
    struct FileContents
    {
        std::vector<Object*> objects;
        SerializedFileWriter writer;
        int64_t next = 1;
        // Returns the local ID the object was given: the first call writes under 1, returns 1 and
        // leaves next at 2.
        int64_t Add(Object* object)
        {
            objects.push_back(object);
            writer.AddObject(*object, next);
            return next++;
        }
    };

    static Object* Make(int classID, const char* name = nullptr)
    {
        Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
        object->ResetToDefaults();
        // Named after the reset, so that the reset cannot undo the name.
        if (name != nullptr)
            object->SetName(name);
        return object;
    }
    // A root game object with one child, both with transforms.
    static void AddHierarchy(FileContents& file, const char* rootName, const char* childName)
    {
        // The parent link is made before either object is activated, and both transforms must be
        // attached before that link can be made.
        GameObject* root = static_cast<GameObject*>(Make(ClassID::GameObject, rootName));
        root->AttachComponent(*static_cast<Transform*>(Make(ClassID::Transform)));
        GameObject* child = static_cast<GameObject*>(Make(ClassID::GameObject, childName));
        child->AttachComponent(*static_cast<Transform*>(Make(ClassID::Transform)));
        child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
        child->Activate();
        root->Activate();
        // This order fixes four consecutive local IDs: root, its transform, child, child's
        // transform. The first test relies on it when it compares instance IDs, so a change here
        // changes the offsets expected there.
        file.Add(root);
        file.Add(root->QueryComponent<Transform>());
        file.Add(child);
        file.Add(child->QueryComponent<Transform>());
    }
    // Writes the file, then destroys all the objects added to it, so pointers kept from before the
    // call are dead afterwards. A failed write is recorded without ending the function, and the
    // clean-up still runs.
    void Write(FileContents& file, const std::string& name)
    {
        EXPECT_TRUE(file.writer.WriteToFile((m_Folder / name).c_str()));
        // Destroying a root takes its children along: look every object up
        // again by ID before destroying it.
        std::vector<int> ids;
        for (Object* object : file.objects)
            ids.push_back(object->GetInstanceID());
        // Game objects go first, with what hangs on them. The second pass takes what is left and
        // belongs to no game object, such as managers, preload tables and materials.
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject))
                    DestroyObjectWithChecks(object, false);
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
    }

    // "mainData": every global manager (the build lists three scenes) and a
    // scene with "first" and its child; "sharedassets0.assets": a preload
    // table naming one material, and the material.
    void WriteFirstScene()
    {
        // Managers are added before the hierarchy, so the scene's local IDs follow theirs in the
        // file. Slots whose class ID is -1 have no manager to write.
        FileContents main;
        // The scripting manager is left to be created from code: destroying
        // the written one would take the test's log capture with it.
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
            if (GetManagerTable().classIDs[slot] != -1 && slot != kScriptingManagerSlot)
            {
                Object* manager = Make(GetManagerTable().classIDs[slot]);
                if (slot == kBuildSettingsSlot)
                    static_cast<BuildSettings*>(manager)->scenes = {"Assets/First.scene", "Assets/Second.scene",
                                                                    "Assets/Third.scene"};
                main.Add(manager);
            }
        AddHierarchy(main, "first", "first child");
        Write(main, "mainData");

        FileContents shared;
        PreloadData* preload = static_cast<PreloadData*>(Make(ClassID::PreloadData));
        Object* material = Make(ClassID::Material, "shared material");
        // The table is added first and gets local ID 1, the material gets 2. The reference in the
        // table is made from the material's instance ID, so the material must exist by then.
        shared.Add(preload);
        preload->m_Assets.push_back(PPtr<Object>(material->GetInstanceID()));
        shared.Add(material);
        Write(shared, "sharedassets0.assets");
    }

    // Searches everything in memory and returns the first match in map order, or null. Names are
    // compared by content, and a test that uses one name twice cannot tell which object it gets.
    static GameObject* FindGameObject(const char* name)
    {
        for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end(); ++it)
            if (it->second->IsDerivedFromClassID(ClassID::GameObject) && std::string(it->second->GetName()) == name)
                return static_cast<GameObject*>(it->second);
        return nullptr;
    }
    // Counts exact class matches; an object of a derived class is not counted, unlike in
    // FindGameObject.
    static int CountOfClass(int classID)
    {
        int count = 0;
        for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end(); ++it)
            count += it->second->GetClassID() == classID ? 1 : 0;
        return count;
    }

    // An empty string from PlayerLoadGlobalManagers means success. A failed assertion here leaves
    // just this helper, not the calling test, so callers still check for the objects they need.
    void StartPlayer()
    {
        WriteFirstScene();
        ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
        PlayerLoadFirstLevel();
    }

    // A fixture member is destroyed after TearDown has run, so the folder is still there while the
    // managers that may have files open in it are shut down.
    TempFolder m_Folder;
};
} // namespace

TEST_F(SceneLoadTest, FirstSceneLoadsItsObjectsAndPreloadTableButNotTheGlobalManagersAgain)
{
    StartPlayer();
    GameObject* first = FindGameObject("first");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsPersistent()) << "scene objects have no lasting identifier";
    // The scene's objects take one block of fresh IDs, two apart, in file
    // order after the managers (the scene holds local IDs after them).
    GameObject* child = FindGameObject("first child");
    ASSERT_NE(child, nullptr);
    // Counting in file order with a step of two: root at n, its transform at n + 2, child at n +
    // 4.
    EXPECT_EQ(child->GetInstanceID() - first->GetInstanceID(), 4);
    EXPECT_EQ(first->QueryComponent<Transform>()->GetInstanceID(), first->GetInstanceID() + 2);
    // Activated by their after-load calls: both are in the untagged active list.
    EXPECT_TRUE(first->IsActiveInHierarchy());
    EXPECT_TRUE(first->GetActiveListNode().IsInList());
    EXPECT_TRUE(child->GetActiveListNode().IsInList());
    Transform* transform = first->QueryComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    ASSERT_EQ(transform->GetChildrenCount(), 1);
    EXPECT_STREQ(transform->GetChild(0).GetGameObject().GetName(), "first child");
    // The shared file's material was loaded ahead, and stays mapped.
    EXPECT_EQ(CountOfClass(ClassID::Material), 1);
    // One of each global manager, all from the file's first load.
    EXPECT_EQ(CountOfClass(ClassID::TimeManager), 1);
    // Counts of 2 would mean that loading the scene had read the managers in "mainData" a second
    // time.
    EXPECT_EQ(CountOfClass(ClassID::BuildSettings), 1);
    EXPECT_EQ(PlayerGetLoadedLevelIndex(), 0);
    // The name comes from "Assets/First.scene" with folder and extension dropped; the count of 3
    // is the length of the scene list in the build settings.
    EXPECT_EQ(PlayerGetLoadedLevelName(), "First");
    EXPECT_EQ(PlayerGetLevelCount(), 3);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

TEST_F(SceneLoadTest, ALevelLoadReplacesTheSceneKeepsWhatIsKeptAndWaitsForActivation)
{
    StartPlayer();
    FileContents level;
    AddHierarchy(level, "second", "second child");
    Write(level, "level0");
    FileContents shared;
    shared.Add(Make(ClassID::PreloadData));
    Write(shared, "sharedassets1.assets");
    ASSERT_EQ(CountOfClass(ClassID::Material), 1) << "the first scene's preloaded material";
    GameObject* kept = FindGameObject("first child");
    ASSERT_NE(kept, nullptr);
    // Detached first, because the old root is destroyed by the level load and would take a child
    // along.
    kept->QueryComponent<Transform>()->SetParent(nullptr);
    AddDontDestroyOnLoad(kept);

    std::string scenePath, assetPath;
    int index = -1;
    ASSERT_TRUE(PlayerLoadLevel("Second", -1, scenePath, assetPath, index));
    // The first scene lives in "mainData", so level files lag one behind the index: index 1 is
    // read from "level0", while its shared assets keep the index, "sharedassets1.assets". By the
    // same rule "Third", index 2, needs "level1", which was never written.
    EXPECT_EQ(scenePath, "level0");
    EXPECT_EQ(assetPath, "sharedassets1.assets");
    EXPECT_EQ(index, 1);
    std::string otherScene, otherAssets;
    ClearLog();
    EXPECT_FALSE(PlayerLoadLevel("Third", -1, otherScene, otherAssets, index)) << "no level1 file";
    EXPECT_EQ(CountLog("Level 'Third' (2) couldn't be loaded because it has not been added to the build settings.\nTo "
                       "add a level to the build settings use the menu File->Build Settings..."),
              1);

    LoadSceneOperation* operation = LoadLevelAsync(scenePath, "sharedassets1.assets", 1, LoadSceneOperation::kLoadLevel, false);
    operation->SetAllowSceneActivation(false);
    // The round limit keeps a stuck load from hanging the test; the progress check below then
    // reports it.
    for (int i = 0; i < 200 && operation->GetProgress() < 0.9f; ++i)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    // Further updates must neither move the progress past 0.9 nor activate the scene, so the old
    // "first" is still found afterwards.
    for (int i = 0; i < 20; ++i)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_NE(FindGameObject("first"), nullptr);

    // Discards the output so far, so an "UnloadTime: " line found later belongs to the activation.
    TakeConsole();
    operation->SetAllowSceneActivation(true);
    // Waits for the manager to run dry, not just for the operation, because the unload queued
    // behind it has to finish before materials are counted.
    for (int i = 0; i < 2000 && GetPreloadManager().IsLoadingOrQueued(); ++i)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // The caller holds a reference to the operation, so it is given back after the last query.
    operation->Release();
    EXPECT_EQ(FindGameObject("first"), nullptr);
    // Compares pointers: the very object that was kept must survive, not a copy with the same
    // name.
    EXPECT_EQ(FindGameObject("first child"), kept);
    EXPECT_EQ(kept->GetHideFlags() & 4, 0);
    ASSERT_NE(FindGameObject("second"), nullptr);
    EXPECT_EQ(PlayerGetLoadedLevelIndex(), 1);
    // The unused-asset unload queued behind the load removed the material
    // nothing refers to any more.
    EXPECT_EQ(CountOfClass(ClassID::Material), 0);
    const std::vector<std::string> console = TakeConsole();
    EXPECT_TRUE(std::any_of(console.begin(), console.end(),
                            [](const std::string& line) { return line.rfind("UnloadTime: ", 0) == 0; }));
}

TEST_F(SceneLoadTest, AnAdditiveLoadKeepsTheSceneAndSkipsLevelManagersButLightmapSettings)
{
    StartPlayer();
    FileContents level;
    AddHierarchy(level, "added", "added child");
    level.Add(Make(ClassID::RenderSettings));
    level.Add(Make(ClassID::LightmapSettings));
    Write(level, "level2");
    // Taken before the load, to show that the slot still holds the same object afterwards.
    Object* renderSettings = GetManagerPtrFromTable(kRenderSettingsSlot);

    LoadSceneOperation* operation = LoadLevelAsync("level2", "", 2, LoadSceneOperation::kLoadAdditive, true);
    // For a synchronous load a single update is enough, so no waiting loop is needed.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_NE(FindGameObject("first"), nullptr);
    EXPECT_NE(FindGameObject("added"), nullptr);
    EXPECT_EQ(GetManagerPtrFromTable(kRenderSettingsSlot), renderSettings);
    // Holds for a filled and for an empty slot alike: the RenderSettings object in the level file
    // must not stay behind as an extra one.
    EXPECT_EQ(CountOfClass(ClassID::RenderSettings), renderSettings != nullptr ? 1 : 0);
    EXPECT_EQ(PlayerGetLoadedLevelIndex(), 0) << "an additive load leaves the level state";
}

namespace
{
// A GI client that records the scene paths it hears of.
class SceneLoadGIClient : public GISceneManagerClient
{
public:
    void OnSceneLoaded(const std::string& path) override { paths.push_back(path); }
    std::vector<std::string> paths;
};
} // namespace

// The GI clients hear of the first scene ("mainData") and of a level load
// with its path, not of a scene loaded additively.
TEST_F(SceneLoadTest, GIClientsHearOfTheFirstSceneAndLevelLoadsButNotOfAdditiveLoads)
{
    CreateGISceneManager();
    SceneLoadGIClient client;
    // Registered before StartPlayer, as the notice for "mainData" goes out while the player
    // starts. The client lives on the stack and is registered by address, so the manager is
    // destroyed at the end of the test while the client still exists.
    GetGISceneManager()->AddClient(&client);
    StartPlayer();
    FileContents level;
    AddHierarchy(level, "second", "second child");
    Write(level, "level0");
    FileContents added;
    AddHierarchy(added, "added", "added child");
    Write(added, "level2");

    // The level load must run first: it replaces the scene, and would remove "added" if it came
    // second. A notice for the additive load would show up as a third path, "level2".
    for (int mode : {int(LoadSceneOperation::kLoadLevel), int(LoadSceneOperation::kLoadAdditive)})
    {
        LoadSceneOperation* operation =
            LoadLevelAsync(mode == LoadSceneOperation::kLoadLevel ? "level0" : "level2", "", 1, mode, true);
        for (int i = 0; i < 2000 && GetPreloadManager().IsLoadingOrQueued(); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
    ASSERT_NE(FindGameObject("added"), nullptr);
    EXPECT_EQ(client.paths, (std::vector<std::string>{"mainData", "level0"}));
    DestroyGISceneManager();
}

namespace
{
class SceneLoadCompletionTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        InitializeMemoryLabelIDs();
        CreateRenderBufferManager();
    }
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        DestroyRenderBufferManager();
        SceneTest::TearDown();
    }
    // As a member it is created before SetUp and destroyed after TearDown, so the device is
    // present for the whole life of the render buffer manager.
    ScopedRecordingDevice m_Device;
};

// A synchronous load lets go of every free temporary render texture when it
// completes; an asynchronous one leaves them to age.
TEST_F(SceneLoadCompletionTest, SynchronousLoadReleasesFreeTemporaryTextures)
{
    for (bool synchronous : {false, true})
    {
        RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(16, 16, 0, 0, 0, 1, 1);
        ASSERT_NE(texture, nullptr);
        // Saved now, because completing a synchronous load destroys the texture and leaves the
        // pointer dangling.
        const int id = texture->GetInstanceID();
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        // No scene is loaded: the paths are empty and the operation is never queued, so just its
        // completion step is exercised.
        LoadSceneOperation operation("", "", 0, LoadSceneOperation::kLoadAdditive, synchronous);
        operation.CompleteOnMainThread();
        // The asynchronous pass expects the texture to be found still, the synchronous one expects
        // null.
        EXPECT_EQ(FindObjectInInstanceIDMap(id) == nullptr, synchronous);
        GetRenderBufferManager().GarbageCollect(0);
    }
}
} // namespace
