#include "input/Sensors.h"
#include "files/PlayerSettings.h"
#include "platform/ios/GameController.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
std::atomic<bool> g_GyroscopeFeature{false};
bool g_ControllerFrameworkProbed = false;
// One toggle per controller slot 0..3, flipped by the pause handler.
bool g_PauseFlags[4] = {false, false, false, false};
std::unique_ptr<ios::MotionManager> g_MotionManager;

int FindControllerIndex(const ios::GameController* controller)
{
    const std::vector<ios::GameControllerRef>& list = ios::ConnectedGameControllers();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == controller)
            return int(i);
    return -1;
}

void OnControllerPaused(ios::GameController* controller)
{
    const int index = FindControllerIndex(controller);
    if (index >= 0 && index < 4)
        g_PauseFlags[index] = !g_PauseFlags[index];
}

void ReportButton(int joystick, int number, const ios::ControllerButton& button)
{
    SetControllerButton(joystick, number, button.pressed);
    InputSetJoystickPosition(joystick, number, button.value != 0.0f ? 1.0f : 0.0f);
}
}  // namespace

bool IsGyroscopeFeatureEnabled()
{
    return g_GyroscopeFeature.load();
}

void SetGyroscopeFeatureEnabled(bool enabled)
{
    g_GyroscopeFeature.store(enabled);
}

void RegisterShellFeatures()
{
    SetGyroscopeFeatureEnabled(false);
}

void CorrectForOrientation(int orientation, float& x, float& y)
{
    const float ox = x, oy = y;
    switch (orientation)
    {
        case kPortraitUpsideDown: x = -ox; y = -oy; break;
        case kLandscapeLeft: x = -oy; y = ox; break;
        case kLandscapeRight: x = oy; y = -ox; break;
        default: break;
    }
}

void ProbeGameControllerFramework()
{
    // The host's controller list always answers.
    g_ControllerFrameworkProbed = true;
}

void StartMotionSensors()
{
    const bool existed = g_MotionManager != nullptr;
    if (!existed)
        g_MotionManager.reset(new ios::MotionManager());
    if (existed || !ios::MotionManager::IsAccelerometerAvailable())
        return;
    PlayerSettings* settings = GetPlayerSettingsPtr();
    const int frequency = settings != nullptr ? settings->accelerometerFrequency : 0;
    if (frequency <= 0)
        return;
    g_MotionManager->StartAccelerometerUpdates(OnAccelerometerSample);
    g_MotionManager->SetAccelerometerUpdateInterval(1.0f / float(frequency));
}

void StopMotionSensors()
{
    if (g_MotionManager != nullptr)
        g_MotionManager->StopAccelerometerUpdates();
    g_MotionManager.reset();
}

void OnAccelerometerSample(double x, double y, double z, double timestamp)
{
    float fx = float(x), fy = float(y);
    CorrectForOrientation(GetIPhoneScreenRecord().currentOrientation, fx, fy);
    SetAcceleration(fx, fy, float(z), timestamp);
}

void PollMotionSensors()
{
}

void PollGameControllers()
{
    const std::vector<ios::GameControllerRef> list = ios::ConnectedGameControllers();
    for (size_t i = 0; i < list.size(); ++i)
    {
        ios::GameController& c = *list[i];
        const int n = int(i) + 1;
        if (!c.pausedHandler)
            c.pausedHandler = OnControllerPaused;
        if (c.extended)
        {
            InputSetJoystickPosition(n, 0, c.leftX);
            InputSetJoystickPosition(n, 1, -c.leftY);
            InputSetJoystickPosition(n, 2, c.rightX);
            InputSetJoystickPosition(n, 3, -c.rightY);
        }
        else
        {
            InputSetJoystickPosition(n, 0, c.dpadX);
            InputSetJoystickPosition(n, 1, -c.dpadY);
        }
        ReportButton(n, 4, c.up);
        ReportButton(n, 5, c.right);
        ReportButton(n, 6, c.down);
        ReportButton(n, 7, c.left);
        ReportButton(n, 14, c.a);
        ReportButton(n, 13, c.b);
        ReportButton(n, 12, c.y);
        ReportButton(n, 15, c.x);
        ReportButton(n, 8, c.leftShoulder);
        ReportButton(n, 9, c.rightShoulder);
        if (c.extended)
        {
            ReportButton(n, 10, c.leftTrigger);
            ReportButton(n, 11, c.rightTrigger);
        }
        bool paused = false;
        if (i < 4)
        {
            paused = g_PauseFlags[i];
            g_PauseFlags[i] = false;
        }
        SetControllerButton(n, 0, paused);
    }
}

int GetGameControllerCount()
{
    return int(ios::ConnectedGameControllers().size());
}

void GetGameControllerName(int index, char* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return;
    const std::vector<ios::GameControllerRef>& list = ios::ConnectedGameControllers();
    if (index < 0 || size_t(index) >= list.size())
    {
        snprintf(buffer, bufferSize, "%s", "unknown");
        return;
    }
    const ios::GameController& c = *list[size_t(index)];
    const char* connection = c.vendorName.find("Forwarded") != std::string::npos ? "unknown"
                             : c.attachedToDevice                              ? "wired"
                                                                               : "wireless";
    // A controller without a vendor name prints an empty name.
    snprintf(buffer, bufferSize, "[%s,%s] joystick %d by %s", c.extended ? "extended" : "basic", connection, index + 1,
             c.vendorName.c_str());
}

void SetControllerButton(int joystick, int button, bool pressed)
{
    char name[100];
    // Joysticks past the eleventh have no key names: nothing is set for them.
    snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    if (const int code = StringToKeyCode(name))
        InputSetKeyState(code, pressed);
    snprintf(name, sizeof(name), "joystick button %d", button);
    if (const int code = StringToKeyCode(name))
        InputSetKeyState(code, pressed);
}
