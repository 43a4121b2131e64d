// The shell's frame step around PlayerLoop: device loss, the device's
// present mode, the pause check of the frame body, the quit at the end of a
// frame and the delivery of platform events to the game objects.
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/scene/SceneGraphTestSupport.h"
#include "files/BuildSettings.h"
#include "files/PlayerSettings.h"
#include "scene/ManagerContext.h"
#include "scene/MessageIdentifier.h"
#include "scene/TimeManager.h"
#include "shell/Classes/QuarnAppControllerFrame.h"
#include "input/InputManager.h"
#include "input/PlatformEvents.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include "playerservices/ModuleInterfaces.h"
#include "shell/player/PlayerLoop.h"
#include "core/utility/PlayerPrefs.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include "platform/ios/UserDefaults.h"
#include "tests/support/TempFolder.h"
#include "playerservices/PlayerPause.h"
#include "render/camera/QualitySettings.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/GlobalCallbacks.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/GameObjectUtility.h"
#include <algorithm>
#include <cstdio>

namespace
{
using namespace scenetest;

// The test clock in seconds. SetUp hands Now to TimeManager as its realtime clock, so time moves
// when a test adds to this value and frame times don't depend on the speed of the machine.
double g_Now = 0.0;
double Now() { return g_Now; }

// A device whose loss and recovery the test decides.
class LosableDevice : public RecordingGfxDevice
{
public:
    // The answer of IsValidState. A test clears it to lose the device, and HandleInvalidState sets
    // it again if recovers is true.
    bool valid = true;
    bool recovers = false;
    // IsDeviceReady answers true for 1 and false for other values; the present test runs frames
    // with 1 and with 0.
    int presentMode = 1;
    bool IsValidState() override { return valid; }
    // The attempt is recorded before its outcome is decided, so failed attempts are counted too.
    // The returned value tells the caller whether the device can be used again.
    bool HandleInvalidState() override
    {
        calls.push_back("HandleInvalidState");
        if (recovers)
            valid = true;
        return recovers;
    }
    bool IsDeviceReady() const override { return presentMode == 1; }
    // Adds the call to the record and still does the base class's reset.
    void ResetFrameStats() override
    {
        calls.push_back("ResetFrameStats");
        RecordingGfxDevice::ResetFrameStats();
    }
    int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

// Makes the device current for its lifetime.
class DeviceScope
{
public:
    // Keeps the device that was current, or null when there was none, since GetGfxDevice is called
    // here only after IsGfxDevice has said yes. The device must outlive the scope, so the tests
    // declare it first: locals are destroyed in reverse order, and the earlier device is back
    // before this one is gone.
    explicit DeviceScope(GfxDevice& device) : m_Previous(IsGfxDevice() ? &GetGfxDevice() : nullptr) { SetGfxDevice(&device); }
    ~DeviceScope() { SetGfxDevice(m_Previous); }

private:
    GfxDevice* m_Previous;
};

// Slot 10 runs once ahead of a frame's fixed steps and not once per step, so a frame with two
// steps due still leaves one "fixed step" entry.
void RecordSlot10() { Events().push_back("fixed step"); }
void RecordSlot32() { Events().push_back("frame start"); }
void RecordSlot0() { Events().push_back("update"); }

// Writes the message's value but not the receiver, so one delivery to two objects would show up as
// two equal entries.
void RecordPause(Object*, int, MessageData& data)
{
    Events().push_back(std::string("OnApplicationPause ") + (data.GetBool() ? "true" : "false"));
}

// Runs frames on a hand-moved clock with recorders in three loop slots. The slots, the pause
// handler and the audio module all write to Events(), which makes their order comparable.
class FrameTest : public SceneGraphTest
{
protected:
    void RegisterHandlers() override { RegisterMessageCallback(kProbeClass, kApplicationPause, &RecordPause, kMessageDataBool); }
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        g_Now = 100.0;
        // The clock goes in before the TimeManager is made, so its two updates below read 100.0
        // and 100.25 and the tests start from a manager that has already seen time pass.
        TimeManager::SetRealtimeClock(&Now);
        InitManagerClassIDs();
        ClearManagerTable();
        m_Time = Install<TimeManager>(kTimeManagerSlot);
        m_Time->Update();
        g_Now += 0.25;
        m_Time->Update();
        m_Input = Install<InputManager>(kInputManagerSlot);
        GetPlayerLoopCallbacks().slots[0] = &RecordSlot0;
        GetPlayerLoopCallbacks().slots[10] = &RecordSlot10;
        GetPlayerLoopCallbacks().slots[32] = &RecordSlot32;
        CreateScreenManager();
        // A frame an earlier test drew and left to be presented is presented
        // now: each test starts with no frame waiting.
        LosableDevice scratch;
        // Both locals end with SetUp, the scope before the scratch device, so the test body starts
        // with the device that was current before.
        DeviceScope scope(scratch);
        PresentFrame();
    }
    void TearDown() override
    {
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks();
        SetPlayerQuitCleanup(nullptr);
        // A test that installed BuildSettings may have stopped while the player was paused. The
        // pause is lifted while the settings are still in the manager table, so it doesn't carry
        // over into the next test.
        if (GetBuildSettingsPtr() != nullptr)
            SetPlayerPause(kPlayerRunning);
        ClearManagerTable();
        ReleaseScreenManager();
        GetIPhoneScreenRecord() = IPhoneScreenRecord();
        TimeManager::SetRealtimeClock(nullptr);
        SceneGraphTest::TearDown();
    }
    template<class T>
    T* Install(int slot)
    {
        // The typed pointer is returned so that a test can go on to set up the manager it has just
        // installed.
        T* manager = Produce<T>();
        SetManagerInTable(slot, manager);
        return manager;
    }
    // Advances the clock by 0.02 s and runs one frame. The second flag of PlayerLoop is the
    // opposite of the first here; tests that need both set, or another time step, call PlayerLoop
    // themselves.
    void Frame(bool batchMode = true)
    {
        g_Now += 0.02;
        PlayerLoop(batchMode, !batchMode, nullptr);
    }
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};

TEST_F(FrameTest, LostDeviceSkipsTheFrameUntilItRecovers)
{
    LosableDevice device;
    device.valid = false;
    DeviceScope scope(device);
    Frame();
    // Slot 32 runs ahead of the device check, so its entry is there even for a skipped frame.
    const std::vector<std::string> started = {"frame start"};
    EXPECT_EQ(Events(), started) << "nothing after the device check runs";
    std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Skipped frame because GfxDevice is in invalid state (device lost)");
    EXPECT_EQ(log[0].mode, LogModeLog);

    // The next frame tries again; a recovered device runs the whole frame.
    device.recovers = true;
    Events().clear();
    Frame();
    // One attempt from the skipped frame and one from this frame, which recovers the device and
    // goes on.
    EXPECT_EQ(device.Count("HandleInvalidState"), 2);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_NE(std::find(Events().begin(), Events().end(), "update"), Events().end());

    // A frame skipped that way does not leave the loop marked as running.
    device.valid = false;
    device.recovers = false;
    Frame();
    device.valid = true;
    Frame();
    EXPECT_EQ(CountLog("PlayerLoop called recursively!"), 0);
}

TEST_F(FrameTest, RenderingIsSkippedAloneWhenTheDeviceIsLostAtRenderTime)
{
    LosableDevice device;
    device.valid = false;
    DeviceScope scope(device);
    // RenderFrame is called directly because a device that is lost from the start would end
    // PlayerLoop at its own, earlier check and never reach this one.
    RenderFrame(true);
    std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    EXPECT_EQ(log[0].mode, LogModeLog);
    EXPECT_FALSE(IsFrameRendered());
    EXPECT_EQ(device.Count("PresentFrame"), 0);
}

TEST_F(FrameTest, PresentModeOfTheDeviceDecidesWhenFramesArePresented)
{
    // Present mode 1: every frame presents right after drawing. Present mode
    // 0: the first frame after a resolution change presents at its end;
    // after that a frame is presented at the start of the next one.
    const struct { int mode; int presentsAfter[3]; } cases[] = {{1, {1, 2, 3}}, {0, {1, 1, 2}}};
    for (const auto& c : cases)
    {
        LosableDevice device;
        device.presentMode = c.mode;
        DeviceScope scope(device);
        // A resolution change applied at the end of this frame starts the
        // count afresh.
        GetScreenManager().RequestResolution(320, 480, true, -1);
        // This frame applies the requested resolution at its end. The two checks after it show
        // that the presented-once mark is cleared and that no drawn frame is left over to add to
        // the counts.
        Frame(false);
        EXPECT_FALSE(WasFramePresentedOnce());
        EXPECT_FALSE(IsFrameRendered());
        // Drops the calls of the resolution frame so that the totals below start from 0.
        device.calls.clear();
        for (int frame = 0; frame < 3; ++frame)
        {
            Frame(false);
            EXPECT_EQ(device.Count("PresentFrame"), c.presentsAfter[frame]) << "mode " << c.mode << " frame " << frame;
        }
        EXPECT_EQ(device.Count("ResetFrameStats"), 3) << "once per frame, at its start or its end";
    }
}

TEST_F(FrameTest, PausedPlayerRunsNoFrameAndTakesNoInput)
{
    Install<BuildSettings>(kBuildSettingsSlot);
    InitTouches();
    auto touch = std::make_shared<ios::Touch>();
    // The touch arrives before the pause. It stays pending through the paused calls and shows up
    // as one active touch after the first running Repaint: the pause delays input and doesn't drop
    // it.
    ProcessTouchEvent({touch}, {touch});

    SetPlayerPause(kPlayerPaused);
    Repaint();
    EXPECT_TRUE(Events().empty()) << "no frame while paused";
    QuarnProcessInput();
    EXPECT_EQ(GetActiveTouchCount(), 0) << "no touch frame while paused";

    SetPlayerPause(kPlayerRunning);
    Repaint();
    EXPECT_EQ(GetActiveTouchCount(), 1);
    EXPECT_NE(std::find(Events().begin(), Events().end(), "update"), Events().end());
    ShutdownTouches();
}

// Writes to stderr because EXPECT_EXIT matches its pattern against what the dying process wrote
// there.
void CleanupBeforeExit()
{
    std::fprintf(stderr, "cleaned up\n");
}

TEST_F(FrameTest, QuitRequestedDuringTheFrameEndsTheProcessAfterCleanUp)
{
    // A step without a quit request comes first, to show that the step returns normally and that
    // the exit below is caused by the request.
    QuarnPlayerLoopStep(true);
    EXPECT_NE(std::find(Events().begin(), Events().end(), "update"), Events().end()) << "no quit: the step returns";

    SetPlayerQuitCleanup(&CleanupBeforeExit);
    // The request is raised from the update slot, in the middle of the frame. The lambda captures
    // nothing, which is what lets it convert to the plain function pointer a slot holds.
    GetPlayerLoopCallbacks().slots[0] = [] { GetInputManagerPtr()->SetShouldQuit(true); };
    // The step runs in a child process, so its exit leaves the test process and its fixture alive.
    // Both the exit code 0 and the cleanup text have to match.
    EXPECT_EXIT(QuarnPlayerLoopStep(true), ::testing::ExitedWithCode(0), "cleaned up");
}

// The preferences a frame changes are on disk when its step ends, not only
// at the pause or the quit a killed process never reaches.
TEST_F(FrameTest, AStepWritesThePreferencesItsFrameChanged)
{
    TempFolder home;
    ios::HostOptions options;
    options.virtualTime = true;
    // Puts the preferences under the temporary folder, so the test doesn't touch those of the real
    // user. home is declared first and therefore outlives the host that uses it.
    options.dataHome = home.Path();
    std::string error;
    ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
    const std::string path = ios::UserDefaults::Standard()->Path();
    // The recorder is kept and put back right after the step, so the preference is set by exactly
    // one frame.
    const auto before = GetPlayerLoopCallbacks().slots[0];
    GetPlayerLoopCallbacks().slots[0] = [] { PlayerPrefs::SetString("last_name", "Ada"); };
    QuarnPlayerLoopStep(true);
    GetPlayerLoopCallbacks().slots[0] = before;
    std::string text;
    // Reads the file itself and not PlayerPrefs, which could answer from memory even if nothing
    // had been written.
    EXPECT_TRUE(ios::ReadFile(path, &text, &error)) << error;
    EXPECT_NE(text.find("Ada"), std::string::npos) << text;
    ios::Host::Shutdown();
}

TEST_F(FrameTest, PlatformEventsReachActiveGameObjectsOncePerFrameBeforeFixedSteps)
{
    AddProbe(MakeGameObject("Listener"), "listener");
    // The third argument makes this object inactive. If it received the events as well, a second
    // "OnApplicationPause true" would push the expected entries out of place.
    AddProbe(MakeGameObject("Sleeper", nullptr, false), "sleeper");
    Events().clear();
    g_Now += 0.5;   // fixed steps are due in the next frame

    MarkApplicationPaused();
    MarkApplicationPaused();
    MarkApplicationResumed();
    PlayerLoop(true, false, nullptr);
    std::vector<std::string> events = Events();
    // Guards the begin() + 4 below, which would run past the end of a shorter list.
    ASSERT_GE(events.size(), 4u);
    const std::vector<std::string> head = {"frame start", "OnApplicationPause true", "OnApplicationPause false",
                                           "fixed step"};
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4), head)
        << "raised twice, delivered once; only the active object; before the fixed steps";

    Events().clear();
    Frame();
    // rfind with position 0 is a test for the prefix, so entries with either value are counted.
    EXPECT_EQ(std::count_if(Events().begin(), Events().end(),
                            [](const std::string& e) { return e.rfind("OnApplicationPause", 0) == 0; }),
              0)
        << "delivered events are not delivered again";
}

// An audio module that records what the player core asks of it.
class RecordingAudio : public IAudio
{
public:
    void SetPlayerPaused(bool paused) override { Events().push_back(paused ? "audio paused" : "audio running"); }
    void FixedUpdate() override { Events().push_back("audio fixed update"); }
    void Update() override { Events().push_back("audio update"); }
    void VideoTexturesAtQuit() override { Events().push_back("audio quit pass"); }
    void VideoTexturesAfterScripts() override { Events().push_back("audio after-scripts pass"); }
    void VideoTexturesBeforeLevelChange() override { Events().push_back("audio level pass"); }
    // The overrides from here on record nothing and answer null or false where a result is needed,
    // so calls to them don't disturb the exact event list compared below.
    void SetListenerPaused(bool) override {}
    void VideoTexturesHook7() override {}
    void VideoTexturesHook8() override {}
    AudioClip* CreateClipFromWebRequest(WWW*, bool, bool, int) override { return nullptr; }
    bool IsAudioTypeSupported(const char*) override { return false; }
    FMOD::DSP* GetOrCreateFilterDSP(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* NewCustomFilter(MonoBehaviour*) override { return nullptr; }
    void DeleteCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetFilterDSP(AudioCustomFilter*) override { return nullptr; }
    void SetDSPBypass(FMOD::DSP*, bool) override {}
    void ManagerAfterLoad(int) override {}
};

TEST_F(FrameTest, TheAudioModuleFollowsFramesPausesAndQuits)
{
    RecordingAudio audio;
    // The module is a local variable, so the pointer has to be cleared before the test ends. The
    // checks in between are all EXPECT, which don't return early, so the clearing line at the end
    // is reached.
    SetIAudio(&audio);
    LosableDevice device;
    DeviceScope scope(device);
    Events().clear();
    g_Now += 0.5;   // fixed steps are due
    PlayerLoop(true, true, nullptr);
    // An event that was never recorded gets the position one past the end, which no other position
    // can exceed. A check of the form position(a) < position(b) therefore fails when a is absent,
    // and the final comparison with the size does the same for the last event.
    auto position = [](const char* name) {
        return std::find(Events().begin(), Events().end(), name) - Events().begin();
    };
    EXPECT_LT(position("audio fixed update"), position("update")) << "fixed update with the fixed steps";
    EXPECT_LT(position("update"), position("audio update")) << "update after the scripts' Update";
    EXPECT_LT(position("audio update"), position("audio after-scripts pass")) << "with rendering on a valid device";
    EXPECT_LT(position("audio after-scripts pass"), ptrdiff_t(Events().size()));

    Events().clear();
    Install<BuildSettings>(kBuildSettingsSlot);
    SetPlayerPause(kPlayerPaused);
    SetPlayerPause(kPlayerRunning);
    Install<PlayerSettings>(kPlayerSettingsSlot);
    EXPECT_TRUE(PlayerQuit(true));
    // The whole list is compared, so a second quit pass or an extra pause call would fail too.
    EXPECT_EQ(Events(), (std::vector<std::string>{"audio paused", "audio running", "audio quit pass"}));
    SetIAudio(nullptr);
}
TEST_F(FrameTest, VerticalSyncCountOfTheQualityLevelSetsTheFrameRate)
{
    // Without quality settings there is no vertical sync.
    Frame();
    EXPECT_EQ(m_Time->GetVSyncFrameRate(), 0);

    // The screen reports no refresh rate, so 60 Hz is assumed.
    QualitySettings* quality = Install<QualitySettings>(kQualitySettingsSlot);
    // The rate is the assumed 60 Hz divided by the count: 2 gives 30 and 1 gives 60. A count of 0
    // turns the sync off and gives 0. A frame has to run after each change before the new rate can
    // be read.
    const struct { int vsync; int rate; } cases[] = {{2, 30}, {1, 60}, {0, 0}};
    for (const auto& c : cases)
    {
        quality->SetCurrentVSyncCount(c.vsync);
        Frame();
        EXPECT_EQ(m_Time->GetVSyncFrameRate(), c.rate) << "vsync count " << c.vsync;
    }
}
}  // namespace

namespace
{
// The names of the cameras in the order they were culled.
std::vector<std::string> g_Culled;
// Called after a culling pass. With no current camera there is no name to record, so the call is
// passed over.
void RecordCulledCamera(const void*, void*)
{
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
        g_Culled.push_back(camera->GetGameObject().GetName());
}

// The frame's render culls and renders the off-screen cameras (with a
// target texture) before the on-screen ones.
TEST_F(FrameTest, TheFrameRendersOffscreenCamerasFirst)
{
    RecordingGfxDevice device;
    DeviceScope scope(device);
    CreateRenderManager();
    CreateJobScheduler(0);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 32, 32));
    // The on-screen camera is created first, so an order that merely followed creation would fail
    // the test.
    Quarn::GameObject& screen = CreateGameObjectWithComponents("screen", "Transform", "Camera", nullptr);
    Quarn::GameObject& offscreen = CreateGameObjectWithComponents("offscreen", "Transform", "Camera", nullptr);
    RenderTexture* target = Produce<RenderTexture>();
    target->SetWidth(16);
    target->SetHeight(16);
    // The components keep the order of the names given at creation: the Transform is at index 0
    // and the Camera at 1, which is what makes this cast valid.
    static_cast<Camera&>(offscreen.GetComponentAtIndex(1)).SetTargetTexture(target);
    ASSERT_EQ(GetRenderManager().GetOffscreenCameras().size(), 1u);
    GlobalCallbacks::Get().afterCulling.Register(&RecordCulledCamera);
    g_Culled.clear();
    RenderFrame(false);
    // Unregistered before the check, so no later culling pass writes to g_Culled.
    GlobalCallbacks::Get().afterCulling.Unregister(&RecordCulledCamera);
    EXPECT_EQ(g_Culled, (std::vector<std::string>{"offscreen", "screen"}));
    // Detaches the target before the cameras are destroyed; the objects then go before the
    // scheduler and the render manager they were drawn with.
    static_cast<Camera&>(offscreen.GetComponentAtIndex(1)).SetTargetTexture(nullptr);
    DestroyObjectWithChecks(&screen, true);
    DestroyObjectWithChecks(&offscreen, true);
    DestroyJobScheduler();
    DestroyRenderManager();
    // Takes the log entries of this test and drops them, so none are left behind.
    TakeLog();
}
} // namespace
