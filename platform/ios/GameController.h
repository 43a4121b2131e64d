#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ios
{
// One control of a game controller: its analogue value and pressed state.
struct ControllerButton
{
    float value = 0.0f;
    bool pressed = false;
};

// A connected game controller with its basic or extended profile.
struct GameController
{
    bool extended = false;
    std::string vendorName;
    bool attachedToDevice = false;
    // Extended profile: the two thumbsticks.
    float leftX = 0.0f, leftY = 0.0f, rightX = 0.0f, rightY = 0.0f;
    // The d-pad as axes (what the basic profile reports) and as buttons.
    float dpadX = 0.0f, dpadY = 0.0f;
    ControllerButton up, right, down, left, a, b, x, y, leftShoulder, rightShoulder;
    // Extended profile only.
    ControllerButton leftTrigger, rightTrigger;
    // Called when the pause control is pressed.
    std::function<void(GameController*)> pausedHandler;
};
using GameControllerRef = std::shared_ptr<GameController>;

// The controllers connected now, in connection order.
std::vector<GameControllerRef>& ConnectedGameControllers();

// The accelerometer. Samples go to the handler on the thread that delivers
// them (the sample queue).
class MotionManager
{
public:
    using Handler = std::function<void(double x, double y, double z, double timestamp)>;

    static bool IsAccelerometerAvailable();
    // The manager that is updating, or null.
    static MotionManager* Active();

    MotionManager();
    ~MotionManager();
    void StartAccelerometerUpdates(Handler handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const { return static_cast<bool>(m_Handler); }
    void SetAccelerometerUpdateInterval(double seconds) { m_Interval = seconds; }
    double GetAccelerometerUpdateInterval() const { return m_Interval; }
    // Hands one sample to the handler when updates run.
    void Deliver(double x, double y, double z, double timestamp);

private:
    Handler m_Handler;
    double m_Interval = 0.0;
};

namespace Inject
{
// A controller connects or disconnects.
void ConnectGameController(const GameControllerRef& controller);
void DisconnectGameController(const GameControllerRef& controller);
// The pause control of a controller is pressed.
void PressGameControllerPause(const GameControllerRef& controller);
// One accelerometer sample (device axes, units of gravity), delivered on the
// calling thread; nothing when no manager is updating.
void Accelerometer(double x, double y, double z, double timestamp);
}
}
