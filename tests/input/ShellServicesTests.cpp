// The engine services the shell uses: settings read at call time, touches
// forwarded from views and the joystick names.
#include "tests/scene/ManagerTestSupport.h"
#include "files/PlayerSettings.h"
#include "platform/ios/GameController.h"
#include "platform/ios/Views.h"
#include "input/Sensors.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include "core/device/DeviceIdentity.h"
#include "text/SystemFonts.h"
#include "playerservices/EngineServices.h"
#include "text/Font.h"
#include <memory>

namespace
{
class ShellServicesTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        // The screen manager has to exist before the size is set, and the size before any touch is
        // mapped to pixels. TearDown undoes this in reverse and also empties the global controller
        // list, so that no joystick leaks into the next test.
        ManagerTest::SetUp();
        InstallTimeManager();
        SetManagerInTable(kInputManagerSlot, Produce<InputManager>());
        CreateScreenManager();
        UpdateScreenSizeAndOrientation(640, 960, kPortrait);
        InitTouches();
    }
    void TearDown() override
    {
        ShutdownTouches();
        ReleaseScreenManager();
        ios::ConnectedGameControllers().clear();
        ManagerTest::TearDown();
    }
    // A touch of the view, delivered as the main view's touch callbacks do.
    ios::TouchRef Begin(const ios::View* view)
    {
        // The touch stays in the event's full list after this call, as a finger that is still down
        // would. A tracked touch missing from that list is taken for stale at the next event.
        auto touch = std::make_shared<ios::Touch>();
        touch->view = view;
        m_Event.changed = {touch};
        m_Event.all.push_back(touch);
        ForwardTouchesBegan(m_Event.changed, m_Event);
        return touch;
    }
    int FrameTouchCount()
    {
        // Every call runs one touch frame before counting, so calling it twice moves the phases on
        // and is not a plain query.
        UpdateTouchFrame();
        return GetActiveTouchCount();
    }

    ios::TouchEvent m_Event;
};

TEST_F(ShellServicesTest, SettingsAreReadWhenAsked)
{
    EXPECT_FALSE(GetDisableDepthAndStencilBuffers()) << "no player settings: their defaults";
    EXPECT_TRUE(GetUseOSAutorotation());
    EXPECT_FALSE(GetLinearColorSpace());

    // From here on the values come from this object. The two booleans are set to the opposite of
    // the defaults checked above, so a getter that still returned its default would fail.
    PlayerSettings* settings = Produce<PlayerSettings>();
    SetManagerInTable(kPlayerSettingsSlot, settings);
    settings->disableDepthAndStencilBuffers = true;
    settings->useOSAutorotation = false;
    settings->targetResolution = 3;
    settings->accelerometerFrequency = 100;
    settings->iosAppInBackgroundBehavior = 2;
    EXPECT_TRUE(GetDisableDepthAndStencilBuffers());
    EXPECT_FALSE(GetUseOSAutorotation());
    EXPECT_EQ(GetTargetResolution(), 3);
    EXPECT_EQ(GetAccelerometerFrequency(), 100);
    EXPECT_EQ(GetAppInBackgroundBehavior(), 2);
    settings->accelerometerFrequency = 30;
    EXPECT_EQ(GetAccelerometerFrequency(), 30) << "read at the moment of the call";

    // Results stay within 0 to 4: 8 comes down to 4 and -1 goes up to 0.
    const struct { int in; int out; } antiAliasing[] = {{0, 0}, {2, 2}, {4, 4}, {8, 4}, {-1, 0}};
    for (const auto& c : antiAliasing)
        EXPECT_EQ(GetQualityAntiAliasing(c.in), c.out) << c.in;
}

TEST_F(ShellServicesTest, ViewTouchModesDecideWhichTouchesCount)
{
    ios::View keyboardView(1, 1), bannerView(1, 1), otherView(1, 1);
    SetViewTouchMode(&keyboardView, 0);
    Begin(&keyboardView);
    EXPECT_EQ(FrameTouchCount(), 0) << "an ignored view";

    // Registered again with mode 1: its touches count from now on (the one
    // that began while it was ignored stays unknown).
    SetViewTouchMode(&keyboardView, 1);
    // The full list now holds both touches, yet the count is 1, because a touch ignored when it
    // began is not picked up later.
    Begin(&keyboardView);
    EXPECT_EQ(FrameTouchCount(), 1);

    // Restarting drops the tracked touches, and the fresh event forgets the old ones, so the count
    // of 2 below comes from the two new touches alone.
    ShutdownTouches();
    InitTouches();
    m_Event = ios::TouchEvent();
    SetViewTouchMode(&bannerView, 0);
    ClearViewTouchMode(&bannerView);
    SetViewTouchMode(&otherView, 7);   // not a mode: left unregistered
    Begin(&bannerView);
    Begin(&otherView);
    EXPECT_EQ(FrameTouchCount(), 2) << "unregistered views are located in their own view";
}

TEST_F(ShellServicesTest, ForwardedTouchesKeepTheirOwnPhases)
{
    ios::TouchRef touch = Begin(nullptr);
    EXPECT_EQ(FrameTouchCount(), 1);
    // The phase is read from the touch itself and not implied by which forwarding function is
    // called, so it must be set before forwarding.
    touch->phase = ios::TouchPhase::Moved;
    touch->location = ios::Point{0.5, 0.5};
    ForwardTouchesMoved({touch}, m_Event);
    UpdateTouchFrame();
    Touch seen;
    ASSERT_TRUE(GetTouches(0, seen));
    EXPECT_EQ(seen.phase, kTouchMoved);

    // A touch that ended, delivered through the cancel callback, still ends.
    touch->phase = ios::TouchPhase::Ended;
    ForwardTouchesCancelled({touch}, m_Event);
    UpdateTouchFrame();
    ASSERT_TRUE(GetTouches(0, seen));
    EXPECT_EQ(seen.phase, kTouchEnded);
    // An ended touch keeps its slot until another touch event arrives. The empty event here frees
    // it, and the next frame then counts 0.
    m_Event.all.clear();
    ForwardTouchesEnded({}, m_Event);
    EXPECT_EQ(FrameTouchCount(), 0);
}

TEST_F(ShellServicesTest, JoystickNamesFollowTheConnectedControllers)
{
    // The list is replaced and not appended to: with no controller connected the old entry must
    // disappear.
    std::vector<std::string> names = {"stale"};
    CollectJoystickNames(names);
    EXPECT_TRUE(names.empty());

    auto basic = std::make_shared<ios::GameController>();
    auto extended = std::make_shared<ios::GameController>();
    extended->extended = true;
    extended->vendorName = std::string(200, 'V');   // longer than the name buffer
    ios::Inject::ConnectGameController(basic);
    ios::Inject::ConnectGameController(extended);
    CollectJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "[basic,wireless] joystick 1 by ");
    // The text before the vendor name takes 34 characters, so 38 covers it and four of the V's.
    // The whole name is cut to 127 characters, a 128-byte buffer less its terminator, which leaves
    // 93 of the 200 V's.
    EXPECT_EQ(names[1].compare(0, 38, "[extended,wireless] joystick 2 by VVVV"), 0) << names[1];
    EXPECT_EQ(names[1].size(), 127u);
}
TEST_F(ShellServicesTest, TheFontEngineAppendsTheDevicesFallbackFontNames)
{
    EXPECT_EQ(GetPlatformFallbackFontNames(), GetFallbackFontNames());
    // Order matters: the engine's own six names come first, then the device's null-terminated
    // list, then "LastResort". A total of 13 therefore means that the device supplies six.
    std::vector<std::string> expected = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
                                         "MS Gothic"};
    for (const char* const* name = GetFallbackFontNames(); *name != nullptr; ++name)
        expected.push_back(*name);
    expected.push_back("LastResort");
    EXPECT_EQ(expected.size(), 13u);
    EXPECT_EQ(Font::GetFallbackFontNames(), expected);
}
}  // namespace
