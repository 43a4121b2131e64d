#pragma once
// The road of a touch in the game's tests, as the player has it: touches
// injected through the device host reach the engine's touch table (the main
// view's part), each frame publishes them before the player loop runs (the
// application controller's part), and an input manager turns held touches
// into mouse button 0. The screen is 400 x 400 pixels, the window the
// cameras of the game tests render to.
#include "platform/ios/Host.h"
#include "platform/ios/Injection.h"
#include "platform/ios/Device.h"
#include "scene/ManagerContext.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include <cstdint>

namespace gametest
{
class TouchRoad : public ios::TouchResponder
{
public:
    static constexpr int kScreenPixels = 400;

    // Call with the manager table filled and a host running.
    void Install(InputManager* input)
    {
        m_Input = input;
        SetManagerInTable(kInputManagerSlot, input);
        CreateScreenManager();
        // The device's screen record outlives the screen manager: a size an
        // earlier frame requested (the display's, say) must not carry in.
        m_SavedScreen = GetIPhoneScreenRecord();
        m_ScreenSaved = true;
        GetIPhoneScreenRecord() = IPhoneScreenRecord();
        UpdateScreenSizeAndOrientation(kScreenPixels, kScreenPixels, kPortrait);
        InitTouches();
        if (ios::Host* host = ios::Host::Current())
            host->Input().SetTouchResponder(this);
    }
    void Uninstall()
    {
        if (ios::Host* host = ios::Host::Current())
            host->Input().SetTouchResponder(nullptr);
        ShutdownTouches();
        ReleaseScreenManager();
        if (m_ScreenSaved)
            GetIPhoneScreenRecord() = m_SavedScreen;
        m_ScreenSaved = false;
        SetManagerInTable(kInputManagerSlot, nullptr);
        m_Input = nullptr;
    }
    // The frame's touches become what the scripts read.
    static void PublishFrame() { UpdateTouchFrame(); }

    // A finger touches down at screen pixels (origin bottom left); the
    // host's identifier of the touch.
    static uint64_t Down(float x, float y) { return ios::Inject::TouchBegan(PointX(x), PointY(y)); }
    static bool Move(uint64_t touch, float x, float y) { return ios::Inject::TouchMoved(touch, PointX(x), PointY(y)); }
    static bool Up(uint64_t touch) { return ios::Inject::TouchEnded(touch); }
    static bool Cancel(uint64_t touch) { return ios::Inject::TouchCancelled(touch); }

    void TouchesBegan(const ios::TouchEvent& event) override { ProcessTouchEvent(event.changed, event.all); }
    void TouchesMoved(const ios::TouchEvent& event) override { ProcessTouchEvent(event.changed, event.all); }
    void TouchesEnded(const ios::TouchEvent& event) override { ProcessTouchEvent(event.changed, event.all); }
    void TouchesCancelled(const ios::TouchEvent& event) override { ProcessTouchEvent(event.changed, event.all); }

    InputManager* GetInput() const { return m_Input; }

private:
    // Host locations are points of the main screen, origin top left.
    static double PointX(float x) { return double(x) / kScreenPixels * ios::Screen::Main()->Width(); }
    static double PointY(float y) { return (1.0 - double(y) / kScreenPixels) * ios::Screen::Main()->Height(); }

    InputManager* m_Input = nullptr;
    IPhoneScreenRecord m_SavedScreen;
    bool m_ScreenSaved = false;
};
} // namespace gametest
