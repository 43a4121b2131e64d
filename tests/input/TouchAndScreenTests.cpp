/*
 * Sends made-up touches, accelerometer samples and game controllers through the input layer and
 * checks what the engine sees of them, then checks the screen manager's size, orientation and blit
 * texture rules. Touch events only queue changes; UpdateTouchFrame publishes them, one phase per
 * touch and frame, and also drives the mouse and joystick state. Tests therefore send events, run
 * a frame and then read the result. The touch list kept by the fixture stands for the touches the
 * platform still knows, and it goes along with every event.
 */
#include "tests/input/TouchTestSupport.h"
#include "platform/ios/Device.h"
#include "platform/ios/GameController.h"
#include "platform/ios/Views.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "shell/Classes/UI/QuarnView.h"
#include "input/Sensors.h"
#include "render/textures/Image.h"
#include "input/InputManager.h"
#include "input/LowerResBlitTexture.h"
#include "input/PlatformEvents.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include <cstring>
#include <memory>
#include <thread>

namespace
{
class TouchTest : public TouchFrameTest
{
protected:
    void TearDown() override
    {
        ios::ConnectedGameControllers().clear();
        TouchFrameTest::TearDown();
    }
    ios::TouchRef NewTouch(double x, double y, double timestamp)
    {
        // This only creates the touch and adds it to the known list; nothing reaches the engine
        // until Send is called. Both locations start out equal, so the first event carries no
        // movement.
        auto touch = std::make_shared<ios::Touch>();
        touch->phase = ios::TouchPhase::Began;
        touch->location = touch->previousLocation = ios::Point{x, y};
        touch->timestamp = timestamp;
        m_All.push_back(touch);
        return touch;
    }
    void Send(const ios::TouchRef& touch, ios::TouchPhase phase, double x, double y, double timestamp)
    {
        touch->phase = phase;
        // The old location has to be saved before it is overwritten, or the touch would seem not
        // to have moved. An ended touch leaves the list only after its event is processed, since
        // it must still be known during its own last event.
        touch->previousLocation = touch->location;
        touch->location = ios::Point{x, y};
        touch->timestamp = timestamp;
        ProcessTouchEvent({touch}, m_All);
        if (phase == ios::TouchPhase::Ended || phase == ios::TouchPhase::Cancelled)
            m_All.erase(std::find(m_All.begin(), m_All.end(), touch));
    }
    Touch First()
    {
        Touch touch;
        // An ASSERT needs a function that returns void, so a failure here is recorded and the test
        // goes on with a default touch.
        EXPECT_TRUE(GetTouches(0, touch));
        return touch;
    }

};

TEST_F(TouchTest, ATapBetweenTwoFramesIsBeganThenEndedThenGone)
{
    EXPECT_EQ(GetActiveTouchCount(), 0);
    ios::TouchRef t = NewTouch(0.25, 0.5, 1.0);
    Send(t, ios::TouchPhase::Began, 0.25, 0.5, 1.0);
    // The end arrives before any frame has shown the beginning. It is held back one frame, so that
    // code polling once per frame sees both phases.
    Send(t, ios::TouchPhase::Ended, 0.25, 0.5, 1.01);
    UpdateTouchFrame();
    ASSERT_EQ(GetActiveTouchCount(), 1);
    EXPECT_EQ(First().phase, kTouchBegan);
    EXPECT_FLOAT_EQ(First().positionX, 160.0f);
    EXPECT_FLOAT_EQ(First().positionY, 480.0f);
    UpdateTouchFrame();
    ASSERT_EQ(GetActiveTouchCount(), 1);
    EXPECT_EQ(First().phase, kTouchEnded);
    // The slot of an ended touch is freed by the next touch event, not by the next frame alone, so
    // an empty event is sent.
    ProcessTouchEvent({}, m_All);
    UpdateTouchFrame();
    EXPECT_EQ(GetActiveTouchCount(), 0);
}

TEST_F(TouchTest, MovesInOneFrameSumTheirDeltasAndQuietFramesAreStationary)
{
    ios::TouchRef t = NewTouch(0.0, 1.0, 1.0);
    Send(t, ios::TouchPhase::Began, 0.0, 1.0, 1.0);
    UpdateTouchFrame();
    Send(t, ios::TouchPhase::Moved, 0.25, 1.0, 1.1);
    // The deltas add up over both moves: x goes 0 to 160 to 320 pixels, and the time is 0.1 + 0.2
    // = 0.3. Locations count y from the top but positions count it from the bottom, so going from
    // 1.0 to 0.5 is +480.
    Send(t, ios::TouchPhase::Moved, 0.5, 0.5, 1.3);
    UpdateTouchFrame();
    Touch touch = First();
    EXPECT_EQ(touch.phase, kTouchMoved);
    EXPECT_FLOAT_EQ(touch.deltaPositionX, 320.0f);
    EXPECT_FLOAT_EQ(touch.deltaPositionY, 480.0f);
    EXPECT_NEAR(touch.deltaTime, 0.3f, 1e-5f);
    UpdateTouchFrame();
    touch = First();
    EXPECT_EQ(touch.phase, kTouchStationary);
    EXPECT_FLOAT_EQ(touch.deltaPositionX, 0.0f);
}

TEST_F(TouchTest, TouchesAreLocatedInTheirOwnViewOrInTheMainView)
{
    // A main view of 320 x 480 points at scale 2: the screen is 640 x 960 pixels.
    QuarnView mainView(320, 480, 2.0);
    ASSERT_EQ(GetScreenManager().GetWidth(), 640);
    ASSERT_EQ(GetScreenManager().GetHeight(), 960);
    ios::View banner(100, 50), panel(100, 50);
    // The views go with the test, also when an assertion below ends it.
    struct ViewsInstalled
    {
        const ios::View* banner;
        // This object is declared after the views and so is destroyed before them: the
        // registration and the global pointer are dropped while the views still exist.
        ~ViewsInstalled()
        {
            ClearViewTouchMode(banner);
            GetQuarnAppUI().quarnView = nullptr;
        }
    } installed{&banner};
    GetQuarnAppUI().quarnView = &mainView;
    SetViewTouchMode(&banner, 1);

    const struct
    {
        const ios::View* view;
        double x, y;
        float positionX, positionY;
    } cases[] = {
        {&mainView, 160, 120, 320, 720},
        {&banner, 50, 25, 100, 910},   // in the main-view set: the main view's bounds
        {&panel, 50, 25, 320, 480},    // its own bounds
    };
    for (const auto& c : cases)
    {
        ios::TouchRef t = NewTouch(c.x, c.y, 1.0);
        t->view = c.view;
        Send(t, ios::TouchPhase::Began, c.x, c.y, 1.0);
    }
    UpdateTouchFrame();
    ASSERT_EQ(GetActiveTouchCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Touch touch;
        ASSERT_TRUE(GetTouches(i, touch));
        EXPECT_FLOAT_EQ(touch.positionX, cases[i].positionX);
        EXPECT_FLOAT_EQ(touch.positionY, cases[i].positionY);
        // The raw position stays in the view's points, neither scaled nor flipped.
        EXPECT_FLOAT_EQ(touch.rawPositionX, float(cases[i].x));
        EXPECT_FLOAT_EQ(touch.rawPositionY, float(cases[i].y));
    }
}

TEST_F(TouchTest, SurplusTouchesAreDroppedAndFingerIdsReuseTheLowestFreeSlot)
{
    std::vector<ios::TouchRef> touches;
    // One touch more than there are slots: the last finds none free, is logged once and is never
    // published.
    for (int i = 0; i < kMaxTouchCount + 1; ++i)
    {
        touches.push_back(NewTouch(0.5, 0.5, 1.0));
        Send(touches.back(), ios::TouchPhase::Began, 0.5, 0.5, 1.0);
    }
    EXPECT_EQ(scenetest::CountLog("Out of free touches!"), 1);
    UpdateTouchFrame();
    EXPECT_EQ(GetActiveTouchCount(), kMaxTouchCount);
    Send(touches[3], ios::TouchPhase::Ended, 0.5, 0.5, 1.1);
    // Publishes the end of touch 3. The event for the late touch then frees that slot and takes it
    // at once, and with all the other slots still held, index 3 is also finger 3.
    UpdateTouchFrame();
    ios::TouchRef late = NewTouch(0.5, 0.5, 1.2);
    Send(late, ios::TouchPhase::Began, 0.5, 0.5, 1.2);
    UpdateTouchFrame();
    Touch touch;
    ASSERT_TRUE(GetTouches(3, touch));
    EXPECT_EQ(touch.fingerId, 3);
    EXPECT_EQ(touch.phase, kTouchBegan);
}

TEST_F(TouchTest, ATouchThePlatformForgetsIsCancelledAsStale)
{
    ios::TouchRef t = NewTouch(0.5, 0.5, 1.0);
    Send(t, ios::TouchPhase::Began, 0.5, 0.5, 1.0);
    UpdateTouchFrame();
    // The platform no longer lists the first touch, though no end was sent. This is noticed when
    // the next event arrives with a list that lacks it.
    m_All.clear();
    ios::TouchRef other = NewTouch(0.1, 0.1, 1.1);
    Send(other, ios::TouchPhase::Began, 0.1, 0.1, 1.1);
    EXPECT_EQ(scenetest::CountLog("Stale touch detected!"), 1);
    UpdateTouchFrame();
    // The cancelled touch had no event in this frame, so only the new one is
    // published; the next touch event frees the stale slot.
    EXPECT_EQ(GetActiveTouchCount(), 1);
    EXPECT_EQ(First().phase, kTouchBegan);
    EXPECT_FLOAT_EQ(First().positionX, 64.0f);
}

TEST_F(TouchTest, TouchesDriveTheMouseButtonsPositionAndGuiEvents)
{
    ios::TouchRef a = NewTouch(0.25, 0.5, 1.0);
    ios::TouchRef b = NewTouch(0.75, 0.5, 1.0);
    Send(a, ios::TouchPhase::Began, 0.25, 0.5, 1.0);
    Send(b, ios::TouchPhase::Began, 0.75, 0.5, 1.0);
    UpdateTouchFrame();
    EXPECT_TRUE(m_Input->GetKey(kMouseButton0KeyCode));
    EXPECT_TRUE(m_Input->GetKey(kMouseButton0KeyCode + 1));
    EXPECT_FALSE(m_Input->GetKey(kMouseButton0KeyCode + 2));
    // The mouse sits at the average of the touches, (160 + 480) / 2 = 320, and each touch holds
    // one button, so the third stays up.
    EXPECT_FLOAT_EQ(m_Input->GetMousePositionX(), 320.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMousePositionY(), 480.0f);
}

TEST_F(TouchTest, AccelerationIsWholeSamplesAcrossThreads)
{
    UpdateScreenSizeAndOrientation(960, 640, kLandscapeLeft);
    // In this orientation the axes turn with the screen: x becomes minus the device's y, y becomes
    // the device's x, and z is unchanged.
    OnAccelerometerSample(0.5, 0.25, -1.0, 0.0);
    float x, y, z;
    GetAcceleration(x, y, z);
    EXPECT_FLOAT_EQ(x, -0.25f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_FLOAT_EQ(z, -1.0f);
    // Whole samples (i, i, i) stored by the sensor thread: a torn read would
    // mix two of them.
    SetAcceleration(-1.0f, -1.0f, -1.0f, 0.0);
    std::thread sensor([] {
        for (int i = 0; i < 2000; ++i)
            SetAcceleration(float(i), float(i), float(i), 0.0);
    });
    int torn = 0;
    for (int i = 0; i < 2000; ++i)
    {
        GetAcceleration(x, y, z);
        torn += (x == y && y == z) ? 0 : 1;
    }
    // The thread must be joined before it goes out of scope, or the program terminates; the loop
    // above has no assertion that could leave early.
    sensor.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(TouchTest, ControllersReportAxesButtonsPauseAndNames)
{
    auto basic = std::make_shared<ios::GameController>();
    basic->dpadX = 0.5f;
    basic->dpadY = 1.0f;
    basic->a.pressed = true;
    basic->a.value = 1.0f;
    auto extended = std::make_shared<ios::GameController>();
    extended->extended = true;
    extended->vendorName = "Forwarded Pad";
    ios::Inject::ConnectGameController(basic);
    ios::Inject::ConnectGameController(extended);
    // A marker that no controller would report: if it survives the frame, the basic profile did
    // not write to this axis.
    m_Input->SetJoystickPosition(1, 2, 7.0f);
    UpdateTouchFrame();
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 0), 0.5f);
    // The pad's y is negated on its way to the joystick axis. Button A shows up three times: as
    // axis 14, as button 14 of its own joystick and as button 14 of any joystick.
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 1), -1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 2), 7.0f);  // basic profile: untouched
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 14), 1.0f);
    EXPECT_TRUE(m_Input->GetKey(StringToKeyCode("joystick 1 button 14")));
    EXPECT_TRUE(m_Input->GetKey(StringToKeyCode("joystick button 14")));

    ios::Inject::PressGameControllerPause(extended);
    UpdateTouchFrame();
    EXPECT_TRUE(m_Input->GetKey(StringToKeyCode("joystick 2 button 0")));
    // One press set button 0 for the other controller; two presses before the same frame cancel
    // out and leave it unset.
    ios::Inject::PressGameControllerPause(basic);
    ios::Inject::PressGameControllerPause(basic);
    UpdateTouchFrame();
    EXPECT_FALSE(m_Input->IsKeyStateSet(StringToKeyCode("joystick 1 button 0")));

    char name[128];
    // The index counts from 0 but the joystick number in the text counts from 1. Index 2 has no
    // controller and gives "unknown".
    GetGameControllerName(0, name, sizeof(name));
    EXPECT_STREQ(name, "[basic,wireless] joystick 1 by ");
    GetGameControllerName(1, name, sizeof(name));
    EXPECT_STREQ(name, "[extended,unknown] joystick 2 by Forwarded Pad");
    GetGameControllerName(2, name, sizeof(name));
    EXPECT_STREQ(name, "unknown");
}

TEST_F(TouchTest, ScreenOrientationAndResolutionRules)
{
    ScreenManager& screen = GetScreenManager();
    // When size and orientation disagree, the size wins: a wide screen reported as 1 becomes 3,
    // and a tall one reported as 4 becomes 1. Orientation 2 suits a tall screen and is kept.
    struct { int w, h, o, expected; } cases[] = {{1136, 640, 1, 3}, {640, 1136, 4, 1}, {640, 1136, 2, 2}, {0, 0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UpdateScreenSizeAndOrientation(c.w, c.h, c.o), c.expected);

    screen.SetRequestedOrientation(kPortrait);
    // The requested 1024 x 768 is turned to fit portrait, giving 768 x 1024. Applying uses the
    // request up, so the second call returns false, and a refresh rate of -1 ends up as 60.
    screen.RequestResolution(1024, 768, true, -1);
    UpdateScreenSizeAndOrientation(640, 960, kPortrait);
    EXPECT_EQ(screen.GetWidth(), 768);
    EXPECT_EQ(screen.GetHeight(), 1024);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.QueryCurrentResolution().refreshRate, 60);

    screen.SetRequestedOrientation(kAutoRotation);
    UpdateScreenSizeAndOrientation(960, 640, kLandscapeLeft);
    EXPECT_EQ(GetIPhoneScreenRecord().requestedOrientation, kAutoRotation);

    // The mask is changed bit by bit: 5 without 4 leaves 1.
    screen.SetAutorotationAllowed(4 | 1, true);
    screen.SetAutorotationAllowed(4, false);
    EXPECT_EQ(screen.GetAutorotationMask(), 1);
    ScreenManager base;
    // Sizes are rounded to the nearest pixel; truncation would give 799 here.
    base.SetSize(799.6f, 600.4f);
    EXPECT_EQ(base.GetWidth(), 800);
    EXPECT_EQ(base.GetHeight(), 600);
}

// The blit texture: made on first use, the same one after; it has the size
// the blit stores and one level, and goes with the screen manager.
TEST_F(TouchTest, ScreenManagerMakesOneBlitTexture)
{
    // The texture class must be set up before the first texture is made, and CleanupClass at the
    // end is its counterpart.
    Texture::InitializeClass();
    LowerResBlitTexture* texture = GetScreenManager().GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GetScreenManager().GetLowerResBlitTexture(), texture);
    EXPECT_LT(texture->GetInstanceID(), 0);
    EXPECT_EQ(FindObjectInInstanceIDMap(texture->GetInstanceID()), texture);
    EXPECT_EQ(texture->GetHideFlags(), 61);
    texture->SetDataSize(320, 480);
    EXPECT_EQ(texture->GetDataWidth(), 320);
    EXPECT_EQ(texture->GetGLHeight(), 480);
    EXPECT_EQ(texture->CountMipmaps(), 1);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->GetDimension(), 2);
    Image view(2, 2, kTexFormatRGBA32);
    EXPECT_FALSE(texture->ExtractImage(view));
    texture->SetTextureID(TextureID(5));
    Texture::RegisterTextureID(TextureID(5), texture);
    // The ID is copied now because the texture is gone after the release. Both lookups must then
    // find nothing, or they would hand out a dangling pointer.
    const int id = texture->GetInstanceID();
    ReleaseScreenManager();
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    EXPECT_EQ(Texture::FindTextureByID(TextureID(5)), nullptr);
    CreateScreenManager();

    // The player's clean-up destroys every object before the screen manager
    // goes: the manager then neither hands out nor destroys the dead texture.
    LowerResBlitTexture* early = GetScreenManager().GetLowerResBlitTexture();
    // IDs are compared and not pointers, since a new texture may be given the address of the
    // destroyed one.
    const int earlyID = early->GetInstanceID();
    DestroySingleObject(early);
    LowerResBlitTexture* remade = GetScreenManager().GetLowerResBlitTexture();
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(remade->GetInstanceID(), earlyID);
    // With its texture already destroyed, the release that follows must not destroy it again. A
    // new manager is then created because TearDown releases one.
    DestroySingleObject(remade);
    ReleaseScreenManager();
    CreateScreenManager();
    Texture::CleanupClass();
}
}  // namespace
