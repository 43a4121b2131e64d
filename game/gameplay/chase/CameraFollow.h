#pragma once
// The camera follower: it places the camera at a follow point plus an
// offset. The follow point is the current player's focus during a run, the
// controller's start point before it, else the last point. The offset
// depends on the state (title, menu, idle), or during the run on the
// distance to the pursuing front and the height of the slope ahead, unless
// the player overrides it; the selected world adds its own offset. Offset
// and follow point are smoothed; a form jump shifts the follow point so the
// camera does not jump; a snap jumps to the targets; shakes add a random
// jitter that fades with the shake's time.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct CameraFollowStatics
{
    struct CameraFollow* Instance;
};

struct CameraFollow : QuarnEngine::MonoBehaviour
{
    // Settings.
    float lookAhead;
    float heightLow;
    float heightHigh;
    QuarnEngine::Vector3 nearLowOffset;
    QuarnEngine::Vector3 farLowOffset;
    QuarnEngine::Vector3 nearHighOffset;
    QuarnEngine::Vector3 farHighOffset;
    QuarnEngine::Vector3 idleOffset;
    QuarnEngine::Vector3 titleOffset;
    QuarnEngine::Vector3 menuOffset;
    float frontNear;
    float frontFar;
    float offsetRate;
    QuarnEngine::Vector3 followRates;
    QuarnEngine::Transform* pointer;
    QuarnEngine::Vector3 pointerOffset;
    bool snapNext;

    // Run-time state: the last follow point, the smoothed offset, the shift
    // of form jumps (only x is used, decaying to 0), and the current shake.
    QuarnEngine::Vector3 followPoint;
    QuarnEngine::Vector3 currentOffset;
    QuarnEngine::Vector3 shift;
    float shakeTime;
    float shakeDuration;
    float shakeAmplitude;
    // The selected world's offset, added to every chosen offset (zero
    // unless a world sets it).
    QuarnEngine::Vector3 worldOffset;

    static CameraFollowStatics& Statics();
    static CameraFollow* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake() { Statics().Instance = this; }
    void LateUpdate() { UpdateFollow(); }

    // Called after a form moved the player by delta, so the camera does not
    // jump along.
    void Shift(QuarnEngine::Vector3 delta);
    // The current shake strength: amplitude scaled by the time left.
    float get_ShakeStrength();
    // Starts a shake unless a stronger one is running.
    void AddShake(float duration, float amplitude);
    // Jumps to the targets now.
    void Snap();
    // Whether the camera stands (nearly) where the last update placed it.
    bool get_IsSettled();
    void set_WorldOffset(QuarnEngine::Vector3 value) { worldOffset = value; }
    // The offset wanted for the target point (before shake and smoothing).
    QuarnEngine::Vector3 ChooseOffset(QuarnEngine::Vector3 target, bool hasPlayer);
    // Moves the pointer and the camera; pointer is required.
    void UpdateFollow();
};
} // namespace Game
