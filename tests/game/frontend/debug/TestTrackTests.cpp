// The test track's controller through whole frames of the player loop: a
// touch injected through the device host steers the current player by the
// half of the screen it is on, the label shows the distance travelled, the
// finish stops both, and a restart loads the track's scene (written with the
// file writer) again.
#include "files/BuildSettings.h"
#include "core/threads/Thread.h"
#include "files/FileSystem.h"
#include "files/PreloadData.h"
#include "files/PreloadManager.h"
#include "game/frontend/debug/TestTrackController.h"
#include "game/gameplay/player/Player.h"
#include "game/services/SaveStream.h"
#include "scene/Transform.h"
#include "text/GUIText.h"
#include "scene/ClassIDs.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "scripting/MonoScript.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "playerservices/LevelLoading.h"
#include "tests/game/gameplay/GameplayFrameSupport.h"

namespace debugtest
{
using namespace Game;
namespace QE = QuarnEngine;
using gametest::TouchRoad;

// A player that keeps the steering it is given.
struct SteeredPlayer : Player
{
    // Static, so it collects the calls of every instance in the order they came; the fixture
    // clears it before each test.
    static inline std::vector<int32_t> inputs;
    void Constructor() { Player::Constructor(); }
    void set_Input(int32_t value) { inputs.push_back(value); }
};
MRT_CLASS(SteeredPlayer, Player, "Game.dll", "", "SteeredPlayer")
{
    // Registered by name and as virtual, which lets the controller's call through a plain Player
    // reference land in the recording setter.
    c.Method<&SteeredPlayer::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SteeredPlayer::set_Input>("set_Input", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

namespace
{
// Runs the controller and a recording player in a bare scene. Both are reached through class-wide
// statics, which outlive a test and so are reset on both sides of it.
class TestTrackTest : public gameplaytest::GameplayFrameTest
{
protected:
    void SetUp() override
    {
        GameplayFrameTest::SetUp();
        SteeredPlayer::inputs.clear();
        Player::Statics().Current = nullptr;
        TestTrackController::Statics().Instance = nullptr;
    }
    void TearDown() override
    {
        // The statics are dropped before the base fixture tears down, so neither is left pointing
        // at an object that goes with the scene.
        Player::Statics().Current = nullptr;
        TestTrackController::Statics().Instance = nullptr;
        GameplayFrameTest::TearDown();
    }
    // The controller with its label ("ready") and finish prefab.
    TestTrackController* Controller()
    {
        // The native text component is added before the script, then handed over as its scripting
        // wrapper, since the controller's fields hold script objects and not native ones.
        Quarn::GameObject& object = NewGameObject("Track");
        std::string error;
        Object* label = AddComponentWithScriptClass(object, ClassID::GUIText, nullptr, error);
        EXPECT_NE(label, nullptr) << error;
        auto* controller = static_cast<TestTrackController*>(AddScript(object, mrt::GetClass<TestTrackController>())->GetInstance());
        controller->distanceLabel = static_cast<QE::GUIText*>(GetOrCreateScriptingObject(label));
        // A marker no distance could produce: as long as it reads back, the controller has not
        // written the label.
        controller->distanceLabel->set_text(mrt::StringNew("ready"));
        Quarn::GameObject& finish = NewGameObject("Finish Flag");
        // An offset of its own, so the finish test can tell a kept local pose from one reset to
        // zero.
        finish.GetTransformPtr()->SetLocalPosition(Vector3f(5, 5, 5));
        controller->finishPrefab = static_cast<QE::GameObject*>(GetOrCreateScriptingObject(&finish));
        return controller;
    }
    // Places a player at x and makes it the current one. Calling this before or after the
    // controller's first frame decides whether the controller can take its start from the player.
    SteeredPlayer* NewPlayer(float x)
    {
        Quarn::GameObject& object = NewGameObject("Player");
        object.GetTransformPtr()->SetPosition(Vector3f(x, 0, 0));
        auto* player = static_cast<SteeredPlayer*>(AddScript(object, mrt::GetClass<SteeredPlayer>())->GetInstance());
        Player::Statics().Current = player;
        return player;
    }
    static std::string Label(TestTrackController* controller)
    {
        // Reads the text from the native component behind the wrapper, so it checks what would be
        // drawn and not what the script side remembers.
        auto* label = static_cast<::GUIText*>(ScriptingObjectGetCachedPtr(controller->distanceLabel));
        return label != nullptr ? label->GetText() : std::string("<null>");
    }
};

TEST_F(TestTrackTest, TouchesSteerByTheHalfOfTheScreenAndTheLabelShowsTheDistance)
{
    TestTrackController* controller = Controller();
    Frame();
    Frame();
    EXPECT_EQ(Label(controller), "ready") << "before a player exists nothing happens";
    EXPECT_TRUE(SteeredPlayer::inputs.empty());

    SteeredPlayer* player = NewPlayer(12.0f);
    // Set by hand because the controller's first frames have already passed without a player.
    // Taking the start from the player now would give 12 - 12 = 0 instead of 9.
    controller->startPosition = QE::Vector3(2.5f, 0, 0);
    Frame();
    EXPECT_EQ(SteeredPlayer::inputs.back(), 0) << "no touch";
    EXPECT_EQ(Label(controller), "9") << "floor(12 - 2.5)";

    // The two middle values pin the boundary: 199 still counts as the left half and steers 1,
    // while 200 already belongs to the right half and steers -1.
    const struct
    {
        float x;
        int32_t input;
    } touches[] = {{200.0f, -1}, {199.0f, 1}, {10.0f, 1}, {390.0f, -1}};
    for (const auto& t : touches)
    {
        // Each touch is held for one frame and released for the next, so every case starts from an
        // input of 0 and the release is checked as well.
        const uint64_t touch = TouchRoad::Down(t.x, 200.0f);
        Frame();
        EXPECT_EQ(SteeredPlayer::inputs.back(), t.input) << "a touch at x " << t.x;
        TouchRoad::Up(touch);
        Frame();
        EXPECT_EQ(SteeredPlayer::inputs.back(), 0);
    }

    // A negative distance rounds down.
    player->get_transform()->set_position(QE::Vector3(1.0f, 0, 0));
    Frame();
    // 1 - 2.5 is -1.5, which floors to -2; cutting off the fraction would show -1.
    EXPECT_EQ(Label(controller), "-2");
}

TEST_F(TestTrackTest, TheFinishShowsItsObjectAndStopsSteeringAndTheLabel)
{
    TestTrackController* controller = Controller();
    // The player exists before the first frame here, so the start becomes 40 and the later move to
    // 57.9 gives 17.9, shown as 17.
    SteeredPlayer* player = NewPlayer(40.0f);
    Frame();
    EXPECT_EQ(Label(controller), "0") << "the start is where the player stood at the first frame";
    player->get_transform()->set_position(QE::Vector3(57.9f, 0, 0));
    Frame();
    EXPECT_EQ(Label(controller), "17");

    controller->Finish();
    EXPECT_TRUE(controller->finished);
    // The controller's object has no children until the finish, so the first child can only be the
    // flag.
    QE::Transform* flag = controller->get_transform()->GetChild(0);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->get_localPosition().x, 5.0f) << "placed under the controller at the prefab's own local pose";
    // The count is compared and not the last value, because even a repeated 0 would be a call.
    // Without the stop, the touch at x 10 would record 1 and the move to 90 would show 50.
    const size_t steered = SteeredPlayer::inputs.size();
    player->get_transform()->set_position(QE::Vector3(90.0f, 0, 0));
    const uint64_t touch = TouchRoad::Down(10.0f, 200.0f);
    Frame();
    Frame();
    TouchRoad::Up(touch);
    EXPECT_EQ(Label(controller), "17") << "the label keeps the last distance";
    EXPECT_EQ(SteeredPlayer::inputs.size(), steered) << "the player's input stops changing";
}

// The track's scene, written with the file writer: a restart loads it again,
// so its controller is a new one.
class TestTrackSceneTest : public TestTrackTest
{
protected:
    void SetUp() override
    {
        TestTrackTest::SetUp();
        CreateFileSystem();
        // The scene files are written into this folder and loaded by bare name, so it has to be
        // the current directory before anything loads.
        SetCurrentDirectory(m_Folder.Path());
        CreatePersistentManager();
        ResetLoadedLevelState(-1);
    }
    void TearDown() override
    {
        // Objects that came from the scene file were not made through the fixture's helpers, so
        // they are found through the instance map. The IDs are gathered first because destroying
        // objects changes the map, and each is looked up again because an earlier destruction may
        // have taken it along. Only roots are destroyed; their children go with them.
        std::vector<int> ids;
        ForEachObjectInInstanceIDMap([&](Object* object) { ids.push_back(object->GetInstanceID()); });
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject) &&
                    static_cast<Quarn::GameObject*>(object)->GetTransformPtr() != nullptr &&
                    static_cast<Quarn::GameObject*>(object)->GetTransformPtr()->GetParent() == nullptr)
                    DestroyObjectWithChecks(object, false);
        // Taken down in reverse order of dependence: loading uses the persistent manager, which in
        // turn reads through the file system.
        CleanupPreloadManager();
        CleanupPersistentManager();
        ResetLoadedLevelState(-1);
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        TestTrackTest::TearDown();
    }
    // A frame with the background loading the player loop runs.
    void LoadingFrame()
    {
        Frame(1.0 / 60.0);
        GetPreloadManager().UpdatePreloading();
        // Gives the loading thread time to work; without the pause the frame limit of the waiting
        // loops could run out before the files are read.
        Thread::Sleep(0.001);
    }
    // Builds the track from live objects, writes them out and destroys them again. The file
    // numbers follow from the scene's index of 1: its objects go to "level0", one lower because
    // the first scene uses "mainData", and its shared assets to "sharedassets1.assets".
    void WriteTrackScene()
    {
        BuildSettings* build = Produce<BuildSettings>();
        // The track is the second scene: the first shares "mainData" with
        // the global managers.
        build->scenes = {"Assets/Scenes/Boot.scene", "Assets/Scenes/Track.scene"};
        build->AfterLoad(0);
        SetManagerInTable(kBuildSettingsSlot, build);
        Quarn::GameObject& track = NewGameObject("Track");
        MonoScript* asset = MonoScript::CreateForClass(mrt::GetClass<TestTrackController>());
        MonoBehaviour* behaviour = AddScript(track, mrt::GetClass<TestTrackController>());
        // Ties the behaviour to the script asset written beside it, so the loaded behaviour can
        // find its class through that reference.
        behaviour->SetScript(asset->GetInstanceID(), nullptr);
        SerializedFileWriter writer;
        // The script asset first: the behaviour finds it loaded.
        ASSERT_TRUE(writer.AddObject(*asset, 1));
        ASSERT_TRUE(writer.AddObject(track, 2));
        ASSERT_TRUE(writer.AddObject(*track.GetTransformPtr(), 3));
        ASSERT_TRUE(writer.AddObject(*behaviour, 4));
        ASSERT_TRUE(writer.WriteToFile((m_Folder / "level0").c_str()));
        // With the originals gone, a controller that turns up later can only have come from the
        // file.
        DestroyNow(track);
        DestroySingleObject(asset);
        // A preload list with default contents is the only object the shared file needs here.
        Object* preload = ProduceObject(ClassID::PreloadData, 0, kMemBaseObject, kCreateObjectDefault);
        preload->ResetToDefaults();
        SerializedFileWriter shared;
        ASSERT_TRUE(shared.AddObject(*preload, 1));
        ASSERT_TRUE(shared.WriteToFile((m_Folder / "sharedassets1.assets").c_str()));
        DestroySingleObject(preload);
        // The waiting loop in the test takes a non-null instance as the sign of a finished load,
        // so the one left by the destroyed original must be cleared.
        TestTrackController::Statics().Instance = nullptr;
    }
};

TEST_F(TestTrackSceneTest, RestartLoadsTheCurrentSceneAgain)
{
    WriteTrackScene();
    QE::Application::LoadLevel(mrt::StringNew("Track"));
    // Loading spans several frames, so the test polls; the limit of 120 turns a failed load into a
    // failed assertion instead of a hang.
    for (int i = 0; i < 120 && TestTrackController::get_Instance() == nullptr; ++i)
        LoadingFrame();
    TestTrackController* first = TestTrackController::get_Instance();
    ASSERT_NE(first, nullptr) << "the track's scene loaded";
    EXPECT_EQ(ToUtf8(QE::Application::get_loadedLevelName()), "Track");
    // Taken before the restart, since the first controller's object goes away with its scene;
    // afterwards the old pointer is only compared, not followed.
    const int firstId = first->get_gameObject()->GetInstanceID();

    first->Restart();
    for (int i = 0; i < 120 && TestTrackController::get_Instance() == first; ++i)
        LoadingFrame();
    TestTrackController* second = TestTrackController::get_Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(second->get_gameObject()->GetInstanceID(), firstId) << "the scene's objects are new";
}
} // namespace
} // namespace debugtest
