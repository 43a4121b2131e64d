// The boot scene, written with the file writer and read as a scene load
// reads it, run headless through the frame loop: the intro slides and
// scales, the main scene loads with its activation held, the stores are
// saved, and the main scene takes over.
#include "core/threads/Thread.h"
#include "files/BuildSettings.h"
#include "files/FileSystem.h"
#include "files/PreloadData.h"
#include "files/PreloadManager.h"
#include "game/GameLiterals.h"
#include "game/frontend/BootIntro.h"
#include "game/frontend/TweenManager.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/FileStore.h"
#include "platform/plugins/CloudStorage.h"
#include "platform/runtime/MrtFinalizers.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/app/Application.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include <algorithm>
#include "scripting/ScriptingObjectWrapper.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "playerservices/LevelLoading.h"
#include "shell/player/PlayerLoop.h"
#include "tests/scripting/behaviour/BehaviourTestSupport.h"
#include "tests/support/TempFolder.h"
#include <filesystem>
#include <fstream>

namespace
{
using namespace Game;
namespace QE = QuarnEngine;
namespace fs = std::filesystem;

using scenetest::FindNamedObject;

template<class T>
T* InstanceOf(Object* behaviour)
{
    return behaviour != nullptr ? static_cast<T*>(static_cast<MonoBehaviour*>(behaviour)->GetInstance()) : nullptr;
}

class BootSceneTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The game's image among the loaded assemblies, so that script
        // assets find the game's classes.
        MonoManager* manager = GetMonoManager();
        std::vector<std::string>& names = manager->m_AssemblyNames;
        if (std::find(names.begin(), names.end(), GameLiterals::kImage) == names.end())
        {
            names.push_back(GameLiterals::kImage);
            manager->LoadAssemblies();
            manager->RebuildClassIDToScriptingClass();
        }
        CreateFileSystem();
        SetCurrentDirectory(m_Folder.Path());
        CreatePersistentManager();
        ResetLoadedLevelState(-1);
        ResetGameState();
    }
    void TearDown() override
    {
        CleanupPreloadManager();
        CleanupPersistentManager();
        std::vector<int> ids;
        ForEachObjectInInstanceIDMap([&](Object* object) { ids.push_back(object->GetInstanceID()); });
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject) &&
                    static_cast<Quarn::GameObject*>(object)->GetTransformPtr() != nullptr &&
                    static_cast<Quarn::GameObject*>(object)->GetTransformPtr()->GetParent() == nullptr)
                    DestroyObjectWithChecks(object, false);
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                if (object->IsDerivedFromClassID(ClassID::MonoScript))
                    DestroySingleObject(object);
        ResetGameState();
        ResetLoadedLevelState(-1);
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        mrt::RunAllFinalizers();
        BehaviourTest::TearDown();
    }
    static void ResetGameState()
    {
        TweenManager::StaticConstructor();
        TweenManager::Statics().instance = nullptr;
        AppManager::StaticConstructor();
        FileStore::Statics() = FileStoreStatics{};
        AnalyticsLogger::Statics() = AnalyticsLoggerStatics{};
    }

    // The build: the boot scene, then the main scene, whose file holds one
    // game object "slope".
    void InstallBuild(const char* mainScenePath)
    {
        BuildSettings* build = Produce<BuildSettings>();
        build->scenes = {"Assets/Scenes/Boot.scene", mainScenePath};
        build->AfterLoad(0);
        SetManagerInTable(kBuildSettingsSlot, build);
        std::ofstream(m_Folder / "mainData") << "";
        Quarn::GameObject& slope = NewGameObject("slope");
        Object* preload = ProduceObject(ClassID::PreloadData, 0, kMemBaseObject, kCreateObjectDefault);
        preload->ResetToDefaults();
        WriteObjects({&slope, slope.GetTransformPtr()}, m_Folder / "level0");
        WriteObjects({preload}, m_Folder / "sharedassets1.assets");
    }

    // Writes the objects (local IDs from 1) and destroys them.
    void WriteObjects(const std::vector<Object*>& objects, const std::string& path)
    {
        SerializedFileWriter writer;
        int64_t localID = 1;
        std::vector<int> ids;
        for (Object* object : objects)
        {
            ASSERT_TRUE(writer.AddObject(*object, localID++));
            ids.push_back(object->GetInstanceID());
        }
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id);
                object != nullptr && object->IsDerivedFromClassID(ClassID::GameObject))
                DestroyObjectWithChecks(object, false);
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
    }

    // The boot scene: a camera, the intro with its mover and scale target,
    // the tween driver, a local file store and the null analytics logger.
    // Written to a file, destroyed, and read back as a scene load reads it.
    void LoadBootScene(mrt::Class* fileStoreClass = mrt::GetClass<LocalFileStore>())
    {
        std::vector<Object*> objects;
        std::vector<MonoBehaviour*> behaviours;
        std::vector<MonoScript*> scripts;
        auto script = [&](Quarn::GameObject& object, mrt::Class* klass) {
            MonoScript* asset = MonoScript::CreateForClass(klass);
            MonoBehaviour* behaviour = AddScript(object, klass);
            behaviour->SetScript(asset->GetInstanceID(), nullptr);
            objects.push_back(asset);
            scripts.push_back(asset);
            behaviours.push_back(behaviour);
            return behaviour;
        };
        Quarn::GameObject& camera = NewGameObject("Camera");
        std::string error;
        Object* cameraComponent = AddComponentWithScriptClass(camera, ClassID::Camera, nullptr, error);
        Quarn::GameObject& mover = NewGameObject("Mover");
        Quarn::GameObject& target = NewGameObject("ScaleTarget");
        target.GetTransformPtr()->SetPosition(Vector3f(4.1f, 0.0f, 0.0f));
        mover.GetTransformPtr()->SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
        Quarn::GameObject& intro = NewGameObject("Boot");
        Quarn::GameObject& tweens = NewGameObject("Tweens");
        Quarn::GameObject& services = NewGameObject("Services");
        MonoBehaviour* boot = script(intro, mrt::GetClass<BootIntro>());
        script(tweens, mrt::GetClass<TweenManager>());
        if (fileStoreClass != nullptr)
            script(services, fileStoreClass);
        script(services, mrt::GetClass<NullAnalyticsLogger>());
        ASSERT_NE(boot->GetInstance(), nullptr);
        BootIntro* bootIntro = static_cast<BootIntro*>(boot->GetInstance());
        bootIntro->Mover = static_cast<QE::Transform*>(GetOrCreateScriptingObject(mover.GetTransformPtr()));
        bootIntro->ScaleTarget = static_cast<QE::Transform*>(GetOrCreateScriptingObject(target.GetTransformPtr()));
        for (Quarn::GameObject* object : {&camera, &mover, &target, &intro, &tweens, &services})
        {
            objects.push_back(object);
            objects.push_back(object->GetTransformPtr());
        }
        ASSERT_NE(cameraComponent, nullptr) << error;
        objects.push_back(cameraComponent);
        for (MonoBehaviour* behaviour : behaviours)
            objects.push_back(behaviour);

        const std::string path = m_Folder / "boot";
        SerializedFileWriter writer;
        for (size_t i = 0; i < objects.size(); ++i)
            ASSERT_TRUE(writer.AddObject(*objects[i], int64_t(i + 1)));
        // Each script has its own stored type, as a build writes them: the
        // behaviours' fields differ by script.
        const auto localID = [&](const Object* object) {
            return int64_t(std::find(objects.begin(), objects.end(), object) - objects.begin()) + 1;
        };
        for (size_t i = 0; i < behaviours.size(); ++i)
        {
            const uint32_t scriptID[4] = {uint32_t(i + 1), 0, 0, 0};
            LocalSerializedObjectIdentifier ofScript;
            ofScript.localIdentifierInFile = localID(scripts[i]);
            ASSERT_TRUE(writer.SetScriptType(localID(behaviours[i]), -int32_t(i) - 1, scriptID, ofScript));
        }
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        for (Quarn::GameObject* object : {&camera, &mover, &target, &intro, &tweens, &services})
            DestroyNow(*object);
        for (MonoScript* asset : scripts)
            DestroySingleObject(asset);
        ResetGameState();
        bt::TakeEvents();

        ASSERT_FALSE(bt::LoadSceneFile(path).empty());
    }

    // Runs frames until the main scene is there (at most the frames given);
    // answers the frames run.
    int RunUntilMainScene(int most)
    {
        int frames = 0;
        while (frames < most && FindNamedObject(ClassID::GameObject, "slope") == nullptr)
        {
            Frame();
            ++frames;
        }
        return frames;
    }

    // One frame of 1/60 s, with the background loading the player loop runs
    // (its loading thread gets a moment of real time).
    void Frame()
    {
        RunFrame(1.0 / 60.0);
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }

    TempFolder m_Folder;
};

TEST_F(BootSceneTest, IntroLoadsTheMainSceneSavesAndActivates)
{
    InstallBuild("Assets/Scenes/Slope.scene");
    LoadBootScene();
    EXPECT_EQ(GetTargetFrameRate(), 60);
    BootIntro* intro = InstanceOf<BootIntro>(FindNamedObject(ClassID::MonoBehaviour, "Boot"));
    ASSERT_NE(intro, nullptr);
    ASSERT_NE(intro->Mover, nullptr) << "the references came back from the file";
    EXPECT_EQ(intro->StartX, -20.0f);
    EXPECT_EQ(intro->ScaleEase, 23);
    ASSERT_NE(FileStore::get_Instance(), nullptr);
    ASSERT_NE(AnalyticsLogger::get_Instance(), nullptr);
    ASSERT_NE(TweenManager::get_instance(), nullptr);
    // The device's documents folder is the test's.
    FileStore::CallSetLocalPath(FileStore::get_Instance(), mrt::StringNew((m_Folder / "saves").c_str()));

    Transform* mover = static_cast<Transform*>(FindNamedObject(ClassID::GameObject, "Mover") != nullptr
                                                   ? static_cast<Quarn::GameObject*>(FindNamedObject(ClassID::GameObject, "Mover"))->GetTransformPtr()
                                                   : nullptr);
    Transform* target = static_cast<Quarn::GameObject*>(FindNamedObject(ClassID::GameObject, "ScaleTarget"))->GetTransformPtr();
    ASSERT_NE(mover, nullptr);

    // Start places the mover and hides the target; each frame slides it.
    Frame();
    EXPECT_NEAR(mover->GetPosition().x, -20.0f + 20.0f / 60.0f, 1e-3f);
    EXPECT_EQ(mover->GetPosition().y, 3.0f) << "y and z are kept";
    EXPECT_EQ(target->GetLocalScale().x, 0.0f);

    // The mover passes x = 4.1 after 1.2 s: the scale tween starts then.
    int frame = 1;
    while (!intro->ScaleStarted && frame < 120)
    {
        Frame();
        ++frame;
    }
    EXPECT_EQ(frame, 73) << "the first frame past x = 4";
    EXPECT_GT(mover->GetPosition().x, 4.0f);
    Frame();
    EXPECT_GT(target->GetLocalScale().x, 0.0f);

    // After 2 s the mover stops at x = 20 and the load starts; the main
    // scene waits at 0.9 until the stores are saved.
    for (; frame < 121; ++frame)
        Frame();
    const float stopped = mover->GetPosition().x;
    EXPECT_NEAR(stopped, 20.0f, 20.0f / 60.0f + 1e-3f);
    EXPECT_NEAR(target->GetLocalScale().x, 1.0f, 1e-4f) << "the scale tween is over";
    bool sawHeld = false;
    bool savedBeforeSwitch = false;
    for (int i = 0; i < 400 && FindNamedObject(ClassID::GameObject, "slope") == nullptr; ++i)
    {
        // The boot scene lives until the main scene replaces it: nothing
        // moves after the intro.
        EXPECT_EQ(mover->GetPosition().x, stopped);
        if (AppManager::get_MainStore() == nullptr && GetPreloadManager().IsLoadingOrQueued())
            sawHeld = true;
        // The frame's scripts run, then the background loading step.
        const bool savedBefore = AppManager::get_MainStore() != nullptr;
        RunFrame(1.0 / 60.0);
        if (!savedBefore && AppManager::get_MainStore() != nullptr)
            savedBeforeSwitch = FindNamedObject(ClassID::GameObject, "slope") == nullptr;
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    EXPECT_TRUE(sawHeld) << "the load ran while the boot scene waited";
    EXPECT_TRUE(savedBeforeSwitch) << "the stores were saved while the scene was held";
    // The render settings made from code look for the default spot cookie,
    // which this test's resource file does not hold; nothing else is logged.
    for (auto& e : scenetest::TakeLog())
        if (e.message != "The resource Soft.psd could not be loaded from the resource file!")
            ADD_FAILURE() << "nothing is logged: " << e.message;
    ASSERT_NE(FindNamedObject(ClassID::GameObject, "slope"), nullptr) << "the main scene is active";
    ASSERT_NE(AppManager::get_MainStore(), nullptr);
    EXPECT_EQ(AppManager::get_MainStore()->Changes, 0) << "saved before the switch";
    EXPECT_TRUE(fs::exists(m_Folder / ("saves/" + ToUtf8(AppManager::get_MainStore()->Name) + ".sav")));
}

TEST_F(BootSceneTest, WithoutAFileStoreTheSwitchDoesNotWait)
{
    InstallBuild("Assets/Scenes/Slope.scene");
    LoadBootScene(nullptr);
    EXPECT_EQ(FileStore::get_Instance(), nullptr);
    scenetest::ClearLog();
    EXPECT_LT(RunUntilMainScene(200), 200);
    // The stores cannot be written without a file store: that is logged.
    EXPECT_GE(scenetest::CountLog(GameLiterals::kNoFileStore), 1);
}

TEST_F(BootSceneTest, WithoutTheMainSceneTheBootSceneStays)
{
    InstallBuild("Assets/Scenes/Elsewhere.scene");
    LoadBootScene();
    scenetest::ClearLog();
    for (int i = 0; i < 150; ++i)
        Frame();
    EXPECT_EQ(scenetest::CountLog(std::string(GameLiterals::kMainSceneMissing) + GameLiterals::kMainSceneName), 1);
    EXPECT_EQ(AppManager::get_MainStore(), nullptr) << "nothing saved";
    EXPECT_NE(FindNamedObject(ClassID::GameObject, "Mover"), nullptr);
}
} // namespace

namespace
{
// A cloud download pending at the end of the intro holds the switch until it
// finishes, for 5 s at the most.
class BootCloudWaitTest : public BootSceneTest
{
protected:
    void TearDown() override
    {
        plugins::CloudStorage::Get().Reset();
        BootSceneTest::TearDown();
    }
    // The boot scene with a cloud document store whose cloud has a document
    // that is not downloaded, run through the intro and the load.
    void RunIntroWithPendingDownload()
    {
        InstallBuild("Assets/Scenes/Slope.scene");
        plugins::CloudStorage& cloud = plugins::CloudStorage::Get();
        cloud.Configure(m_Folder / "cloud", m_Folder / "documents", true);
        LoadBootScene(mrt::GetClass<CloudDocumentFileStore>());
        FileStore* store = FileStore::get_Instance();
        ASSERT_NE(store, nullptr);
        FileStore::CallSetLocalPath(store, mrt::StringNew((m_Folder / "saves").c_str()));
        cloud.SetRemoteDocument("other.sav", false);
        cloud.PostDocumentsUpdated({{"other.sav", false, 0}});
        ASSERT_TRUE(FileStore::CallIsCloudDownloadPending(store));
        for (int i = 0; i < 150; ++i)
            Frame();
        EXPECT_EQ(FindNamedObject(ClassID::GameObject, "slope"), nullptr) << "held while the download is pending";
        EXPECT_EQ(AppManager::get_MainStore(), nullptr) << "nothing saved yet";
    }
};

TEST_F(BootCloudWaitTest, AFinishedDownloadLetsTheSceneSwitch)
{
    RunIntroWithPendingDownload();
    plugins::CloudStorage::Get().FinishDownload("other.sav");
    plugins::CloudStorage::Get().PostDocumentsUpdated({});
    EXPECT_LT(RunUntilMainScene(60), 60);
    EXPECT_NE(AppManager::get_MainStore(), nullptr);
}

TEST_F(BootCloudWaitTest, ALongDownloadHoldsTheSwitchForFiveSeconds)
{
    RunIntroWithPendingDownload();
    // About 5 s of frames from the end of the load, not much sooner.
    EXPECT_EQ(RunUntilMainScene(200), 200);
    EXPECT_LT(RunUntilMainScene(200), 200);
    EXPECT_NE(AppManager::get_MainStore(), nullptr);
}
} // namespace
