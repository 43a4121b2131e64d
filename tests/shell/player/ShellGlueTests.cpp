/*
 * Calls the functions the app shell uses to reach the player and checks their answers against
 * state the tests set up directly: the build settings, the screen record and the screen manager.
 * Setters are checked the other way round, by reading the record they fill. Pause events take two
 * stages, being raised first and sent to the game objects by a separate delivery. The fixture
 * clears the manager table before and after each of its tests and resets the screen record at the
 * end.
 */
#include "tests/scene/SceneGraphTestSupport.h"
#include "files/BuildSettings.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "scene/ManagerContext.h"
#include "scene/MessageIdentifier.h"
#include "input/PlatformEvents.h"
#include "input/ScreenManager.h"
#include "playerservices/PlayerPause.h"
#include "shell/player/RenderingGlue.h"
#include "render/textures/Screenshot.h"
#include "shell/player/ShellGlue.h"
#include <vector>

namespace
{
using namespace scenetest;

void RecordPause(Object*, int, MessageData& data)
{
    Events().push_back(std::string("OnApplicationPause ") + (data.GetBool() ? "true" : "false"));
}

class ShellGlueTest : public SceneGraphTest
{
protected:
    void RegisterHandlers() override { RegisterMessageCallback(kProbeClass, kApplicationPause, &RecordPause, kMessageDataBool); }
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        InitManagerClassIDs();
        ClearManagerTable();
    }
    void TearDown() override
    {
        // The pause is lifted while the build settings are still installed, before the table is
        // cleared.
        if (GetBuildSettingsPtr() != nullptr)
            SetPlayerPause(kPlayerRunning);
        ClearManagerTable();
        ReleaseScreenManager();
        GetIPhoneScreenRecord() = IPhoneScreenRecord();
        SceneGraphTest::TearDown();
    }
    BuildSettings& InstallBuildSettings()
    {
        BuildSettings* settings = Produce<BuildSettings>();
        SetManagerInTable(kBuildSettingsSlot, settings);
        return *settings;
    }
    // Returns the codes that were written, as many as the call reports. The buffer has eight
    // places, so capacity must not exceed 8.
    static std::vector<int> RenderingAPIs(int capacity = 3)
    {
        int codes[8] = {};
        const int count = QuarnGetRenderingAPIs(capacity, codes);
        return std::vector<int>(codes, codes + count);
    }
};

TEST_F(ShellGlueTest, RenderingApiPreferencesFromTheBuildSettings)
{
    EXPECT_EQ(RenderingAPIs(), std::vector<int>{2}) << "no build settings";
    BuildSettings& settings = InstallBuildSettings();
    // Setting 16 becomes code 4, 11 becomes 3 and 8 becomes 2, in the order of the settings. The
    // limit of three applies before unknown codes are dropped: {5, 5, 5, 16} is cut to three
    // unknown codes and falls back to 2.
    const struct { std::vector<int> graphicsAPIs; std::vector<int> expected; } cases[] = {
        {{}, {2}},
        {{16, 11}, {4, 3}},
        {{16}, {4}},
        {{8, 11}, {2, 3}},
        {{16, 11, 8, 16}, {4, 3, 2}},   // only the first three count
        {{5, 11}, {3}},                 // unknown codes are skipped
        {{5, 17, 0}, {2}},              // nothing usable: OpenGL ES 2
        {{5, 5, 5, 16}, {2}},           // a usable fourth entry is never seen
    };
    for (const auto& c : cases)
    {
        settings.m_GraphicsAPIs = c.graphicsAPIs;
        EXPECT_EQ(RenderingAPIs(), c.expected) << ::testing::PrintToString(c.graphicsAPIs);
    }
    settings.m_GraphicsAPIs = {16, 11};
    // The capacity cuts the list from the end, so the most preferred code is the one that remains.
    EXPECT_EQ(RenderingAPIs(1), std::vector<int>{4});
    EXPECT_EQ(RenderingAPIs(0), std::vector<int>{}) << "no room: nothing written";
}

TEST_F(ShellGlueTest, PauseEntryAndPauseEvents)
{
    InstallBuildSettings();
    QuarnPause(true);
    EXPECT_TRUE(QuarnIsPaused());
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    QuarnPause(false);
    EXPECT_FALSE(QuarnIsPaused());

    // WillPause and WillResume only raise the events: nothing is sent until
    // the frame delivers them.
    AddProbe(MakeGameObject("Listener"), "listener");
    // Drops whatever adding the probe recorded, so the empty check below speaks for the two calls
    // alone.
    Events().clear();
    QuarnWillPause();
    QuarnWillResume();
    EXPECT_TRUE(Events().empty());
    DeliverPlatformEvents();
    const std::vector<std::string> expected = {"OnApplicationPause true", "OnApplicationPause false"};
    EXPECT_EQ(Events(), expected);
}

TEST_F(ShellGlueTest, ScreenQueriesForwardToTheScreen)
{
    EXPECT_FALSE(QuarnIsOrientationAllowed(kPortrait)) << "no screen manager";
    CreateScreenManager();
    ScreenManager& screen = GetScreenManager();
    // Orientation n has bit n - 1 in the mask. Only landscape left is allowed here, and values
    // such as 0, 5 and -3 are answered with false.
    screen.SetAutorotationAllowed(1 << (kLandscapeLeft - 1), true);
    const struct { int orientation; bool allowed; } cases[] = {
        {kPortrait, false}, {kLandscapeLeft, true}, {kLandscapeRight, false}, {0, false}, {5, false}, {-3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(QuarnIsOrientationAllowed(c.orientation), c.allowed) << c.orientation;

    IPhoneScreenRecord& record = GetIPhoneScreenRecord();
    record.screenWidth = 750;
    record.screenHeight = 1334;
    int width = 0, height = 0;
    QuarnGetRequestedRenderingSize(&width, &height);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 1334);
    // A requested height replaces the screen's height, while the width, for which nothing was
    // requested, still comes from the screen.
    record.requestedHeight = 960;
    QuarnGetRequestedRenderingSize(&width, &height);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 960);

    // While autorotating, the target is the orientation the screen has now and not the requested
    // value.
    record.requestedOrientation = kAutoRotation;
    record.currentOrientation = kLandscapeRight;
    EXPECT_TRUE(QuarnIsAutorotating());
    EXPECT_EQ(QuarnGetTargetOrientation(), kLandscapeRight);

    EXPECT_TRUE(IsDisplayIndexZero(0));
    EXPECT_FALSE(IsDisplayIndexZero(1));
    EXPECT_EQ(GetRuntimePlatform(), 8);
}

TEST_F(ShellGlueTest, BackBufferSurfacesSetTheScreenSize)
{
    RenderSurfaceBase color, depth;
    color.width = 640;
    color.height = 1136;
    // Marks this surface as the depth half of the pair; the screen size is taken from the colour
    // surface.
    depth.colorSurface = false;
    QuarnSetBackBufferSurfaces(&color, &depth);
    EXPECT_EQ(GetIPhoneScreenRecord().screenWidth, 640);
    EXPECT_EQ(GetIPhoneScreenRecord().screenHeight, 1136);
    // Without a colour surface the pair is refused, and the size set before stays.
    QuarnSetBackBufferSurfaces(nullptr, &depth);
    EXPECT_EQ(GetIPhoneScreenRecord().screenWidth, 640) << "an incomplete pair changes nothing";
}

TEST(ShellGlue, InputAndShellQueries)
{
    EXPECT_NE(QuarnStringToKeyCode("space"), 0);
    EXPECT_EQ(QuarnStringToKeyCode("no such key"), 0);
    // A null name gives 0, the same answer as for an unknown key.
    EXPECT_EQ(QuarnStringToKeyCode(nullptr), 0);

    // The components differ within most of these vectors, and the checks read different positions,
    // so values stored in the wrong record or order would show.
    QuarnSetGyroRotationRate(1, 2, 3);
    QuarnSetGyroRotationRateUnbiased(4, 5, 6);
    QuarnSetUserAcceleration(7, 8, 9);
    QuarnSetGravity(0, -1, 0);
    QuarnSetAttitude(0.5f, 0.5f, 0.5f, 0.5f);
    const MotionValues& motion = GetMotionValues();
    EXPECT_EQ(motion.gyroRotationRate[2], 3.0f);
    EXPECT_EQ(motion.gyroRotationRateUnbiased[0], 4.0f);
    EXPECT_EQ(motion.userAcceleration[1], 8.0f);
    EXPECT_EQ(motion.gravity[1], -1.0f);
    EXPECT_EQ(motion.attitude[3], 0.5f);

    EXPECT_EQ(GetMainDisplayColorSurface(), nullptr) << "no main display surface yet";
    EXPECT_EQ(GetMainDisplayDepthSurface(), nullptr);
    EXPECT_EQ(GetMainDisplayCommandQueue(), nullptr);
    EXPECT_FALSE(Screenshot::IsPending());
}
}  // namespace
