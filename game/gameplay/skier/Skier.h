#pragma once
// Turns a MotionBody into a skier. On the ground it keeps the skier on the
// slope, pushes it along the surface up to a cruise speed and leans it into
// the slope; in the air one held input spins it, releasing levels it back,
// and a lift slows the fall while the skis face forward. It jumps on request
// with a speed that grows with its forward speed, picks a snow spray by the
// surface under it, plays jump and landing sounds and announces jumps.
//
// The slope is a profile in the x-y plane: forward is world z, every rotation
// of the skier is about it, and a skier faces right when its right axis has a
// positive x.
#include "game/gameplay/effects/EffectController.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/services/SoundComponents.h"

namespace Game
{
struct Skier;
struct SlopeCollider;

struct SkierHandler : mrt::MulticastDelegate
{
    void Invoke(Skier* skier);
};
struct SkierJumpedHandler : mrt::MulticastDelegate
{
    void Invoke();
};

using SkierList = mrt::corlib::List<Skier*>;
using SprayList = mrt::corlib::List<EffectController*>;

struct SkierStatics
{
    SkierHandler* AnyJumped;
    SkierList* All;
};

struct Skier : QuarnEngine::MonoBehaviour
{
    // Settings.
    bool applyItemBonus;
    float liftMin;
    float liftMax;
    float jumpSpeedMin;
    float jumpSpeedMax;
    float airJumpDelay;
    bool alignToVelocityInAir;
    bool alignVelocityOnJump;
    bool alignToVelocityOnContact;
    bool jumpAlongUp;
    float airAlignRate;
    bool autoLevelWhileHolding;
    float levelRateFast;
    float levelRateSlow;
    float spinRateMin;
    float spinRateMax;
    float spinLimitAngle;
    bool spinFollowsVelocity;
    float spinRampTime;
    float heightAssistTop;
    float heightAssistBottom;
    float jumpTilt;
    float boostMaxSpeed;
    float boostDuration;
    float airDrag;
    float groundAlignRate;
    float groundTiltAngle;
    float slopeAcceleration;
    float minSlideSpeed;
    float cruiseSpeed;
    float groundStickMax;
    float groundDragMax;
    float glideMinSpeed;
    float glideMaxVerticalSpeed;
    mrt::ArrayOf<EffectController*>* sprayPrefabs;
    int32_t defaultSurfaceKind;
    float sprayAirTime;
    SoundAssetArray* jumpSounds;
    bool jumpSoundsLoop;
    SoundAssetArray* landSounds;
    SoundAssetArray* hardLandSounds;
    float hardLandSpeed;

    // Run-time state.
    SkierJumpedHandler* Jumped;
    MotionBody* body;
    float defaultMaxSpeed;
    SoundEmitter* sounds;
    // The skier's own spray of each surface kind (the first of a kind counts).
    SprayList* sprays;
    SlopeCollider* currentCollider;
    EffectController* currentSpray;
    bool isGliding;
    float jumpInput;
    float jumpRequest;
    float groundedTime;
    float airTime;
    float holdTime;
    float airJumpTimer;
    float boostTimeLeft;

    static SkierStatics& Statics();
    static void StaticConstructor();
    void Constructor();

    // The enabled skiers in the order they were enabled.
    static SkierList* get_All() { return Statics().All; }
    MotionBody* get_Body() { return body; }
    float get_JumpInput() const { return jumpInput; }
    // A value above 0 while the stored one is exactly 0 requests a jump.
    void set_JumpInput(float value);
    bool get_IsGliding() const { return isGliding; }
    bool get_IsSpinCharged() const { return holdTime >= spinRampTime; }
    float get_SpinCharge() const { return holdTime / spinRampTime; }
    // Jumps with a speed between jumpSpeedMin and jumpSpeedMax by strength.
    void Jump(float strength);
    void OnContact(ContactInfo contact);
    void SelectSpray(int32_t kind);
    void UpdateSpray();

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void FixedUpdate();
    void LateUpdate() { UpdateSpray(); }

private:
    void GroundStep(float dt, float speedFraction);
    void AirStep(float dt, float speedFraction, float forwardSpeed);
};
} // namespace Game
