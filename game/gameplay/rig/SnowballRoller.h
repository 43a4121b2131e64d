#pragma once
// Drives a MotionBody as a rolling ball that grows while it rolls on the
// ground: its size, the body's radius and the model's scale grow at a fixed
// rate up to a maximum, the ball model spins as rolling without slipping
// gives, the ball is pushed down the slope up to the body's speed limit,
// jumps on request and carries the skier's surface-dependent snow spray.
#include "game/gameplay/effects/EffectController.h"
#include "game/gameplay/rig/MotionBody.h"

namespace Game
{
struct SlopeCollider;
using SprayList = mrt::corlib::List<EffectController*>;

struct SnowballRoller : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::Transform* ball;
    QuarnEngine::Transform* scaled;
    float growthRate;
    float startSize;
    float maxSize;
    float radiusOffset;
    float rollMaxSpeed;
    float jumpSpeedMin;
    float jumpSpeedMax;
    float slopeAcceleration;
    float groundStick;
    float spinRate;
    float airSpinDamp;
    float airSpinBrake;
    float spinMin;
    float spinMax;
    mrt::ArrayOf<EffectController*>* sprayPrefabs;
    int32_t defaultSurfaceKind;
    float sprayAirTime;

    // Run-time state.
    MotionBody* body;
    QuarnEngine::Vector3 initialScale;
    // The roller's own spray of each surface kind (the first of a kind counts).
    SprayList* sprays;
    SlopeCollider* currentCollider;
    EffectController* currentSpray;
    float size;
    float jumpInput;
    float jumpRequest;
    float spin;
    float airTime;

    void Constructor();

    MotionBody* get_Body() { return body; }
    float get_JumpInput() const { return jumpInput; }
    // A value above 0 while the stored one is exactly 0 and the ball is on
    // the ground requests a jump.
    void set_JumpInput(float value);
    float get_Spin() const { return spin; }
    float get_Size() const { return size; }
    // Grows by the amount up to maxSize; on the ground the ball rises along
    // the ground normal by what it grew.
    void Grow(float amount);
    void OnContact(ContactInfo contact);
    void SelectSpray(int32_t kind);
    void UpdateSpray();

    void Awake();
    void OnEnable();
    void FixedUpdate();
    void LateUpdate() { UpdateSpray(); }
};
} // namespace Game
