#pragma once
// The camera follower as far as the player's forms and the shake triggers
// need it: its static instance, the shift a form jump applies, and the shake
// it is asked for. Placing and smoothing the camera (its late update) comes
// with the chase.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct CameraFollowStatics
{
    struct CameraFollow* Instance;
};

struct CameraFollow : QuarnEngine::MonoBehaviour
{
    // Run-time state: the shift of form jumps (only x is used, decaying to
    // 0), and the current shake.
    QuarnEngine::Vector3 shift;
    float shakeTime;
    float shakeDuration;
    float shakeAmplitude;

    static CameraFollowStatics& Statics();
    static CameraFollow* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake() { Statics().Instance = this; }

    // Called after a form moved the player by delta, so the camera does not
    // jump along.
    void Shift(QuarnEngine::Vector3 delta);
    // The current shake strength: amplitude scaled by the time left.
    float get_ShakeStrength();
    // Starts a shake unless a stronger one is running.
    void AddShake(float duration, float amplitude);
};
} // namespace Game
