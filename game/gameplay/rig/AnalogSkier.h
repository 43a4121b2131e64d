#pragma once
// A light controller of a MotionBody driven by two analog inputs instead of a
// jump button. The spin input turns the rider in the air and, while above 0,
// releases the body's ground stick; the throttle scales the push along the
// surface and the slow-speed push in the air. World objects may push the
// rider up for one step: the push is not added to the velocity, it turns the
// rider in the air toward its flight direction, and the forward speed and the
// lift damping are measured against it.
#include "game/gameplay/rig/MotionBody.h"

namespace Game
{
struct AnalogSkier : QuarnEngine::MonoBehaviour
{
    // Settings.
    float slowSpeed;
    float airPush;
    float liftMin;
    float liftMax;
    float levelRateFast;
    float levelRateSlow;
    float spinRateMin;
    float spinRateMax;
    float pushTurnRateMin;
    float pushTurnRateMax;
    float pushFull;
    float groundAlignRate;
    float groundTiltAngle;
    float groundAcceleration;
    float groundStick;
    float groundDrag;
    MotionBody* body;
    float spinInput;
    float throttle;
    QuarnEngine::Vector3 push;

    void Constructor();

    MotionBody* get_Body() { return body; }
    float get_SpinInput() const { return spinInput; }
    void set_SpinInput(float value) { spinInput = value; }
    float get_Throttle() const { return throttle; }
    void set_Throttle(float value) { throttle = value; }
    // Keeps the stronger of the pending upward push and this one.
    void AddPush(float y);
    void OnContact(ContactInfo) {}

    void OnEnable();
    void Start();
    void FixedUpdate();
};
} // namespace Game
