#pragma once
// The skiing form of the player character and the base of the other skier
// forms. The Skier component on the same object does the skiing; this form
// answers hard contacts (crash, head-first crash, hard landing), runs the hit
// chain (a passenger or gear absorbs the hit, tumble, snow dive, slow-down),
// switches into its crash, ride, tumble and snow-dive forms, keeps the
// airborne and grounded bookkeeping with the landing, take-off and flip
// events, pushes forward when slow, and asks its animators for states.
#include "game/gameplay/effects/EffectController.h"
#include "game/gameplay/flipbook/FlipbookAnimator.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/skier/Skier.h"

namespace Game
{
// What the skier form keeps between its air and ground steps.
struct SkierAirState : mrt::Object
{
    float airTime;
    float groundTime;
    float glideCharge;
    float spareTime;
    bool grounded;
    bool flipArmed;
    bool spareFlag;
    PassengerList* riders;
    int32_t spareA;
    int32_t spareB;

    void Constructor();
};

struct PlayerSkierStatics
{
    mrt::Object* Shared;
    // Written by the ski upgrade item; the skier controller reads them.
    float GlideFactor;
    float GripFactor;
};

struct PlayerSkier : Player
{
    // Settings.
    FlipbookAnimator* animator;
    bool gearAbsorbsHits;
    TrailIntensity* glideTrailPrefab;
    float glideChargeMax;
    float chargeSpare;
    TrailFlash* spinFlashPrefab;
    QuarnEngine::ParticleEmitter* protectionEmitterPrefab;
    float protectionDisplayMin;
    float groundPushSpeed;
    float groundPush;
    float airPushSpeed;
    float airPush;
    QuarnEngine::Object* spareRefA;
    QuarnEngine::Object* spareRefB;
    Player* tumbleForm;
    QuarnEngine::GameObject* tumbleEffect;
    bool announceTumble;
    float tumbleSpeedBias;
    float tumbleAngle;
    SoundAssetArray* hurtSounds;
    QuarnEngine::GameObject* crashEffect;
    float crashAngle;
    float crashImpact;
    float crashHitAmount;
    bool tumbleNeedsFlag;
    Player* snowDiveForm;
    SoundAsset* snowDiveSound;
    float headFirstAngle;
    float headFirstImpact;
    Player* crashForm;
    Player* rideForm;
    float hardLandingImpact;

    // Run-time state.
    Skier* skier;
    SoundEmitter* sounds;
    TrailIntensity* glideTrail;
    TrailFlash* spinFlash;
    QuarnEngine::ParticleEmitter* protectionEmitter;
    SkierAirState* airState;

    static PlayerSkierStatics& Statics();
    static void StaticConstructor();
    void Constructor();

    // Overrides of the player's operations.
    mrt::String* get_FormId();
    SoundEmitter* get_Sounds() { return sounds; }
    bool get_CanChargeBoost();
    int32_t get_Input();
    // A value above 0 while the skier's jump input is 0 requests a jump.
    void set_Input(int32_t value);
    void Hit(int32_t flags, float amount);
    bool Crash();
    bool EnterRide(QuarnEngine::Component* slopeObject);
    void OnContact(ContactInfo contact);
    void Awake();
    void Start();
    void OnEnable();
    void FixedUpdate();

    // Operations the skier forms may override.
    void OnJumped();
    // Asks the form's animator, its passengers' and its gear's to play the
    // state; true when any of them did.
    bool PlayAnimation(mrt::String* name, bool force);
    void ApplyHit(float amount);
    void OnHardLanding(float, float) {}
    bool Tumble(int32_t flags, float amount);
    bool SnowDive();

    static bool CallPlayAnimation(PlayerSkier* player, mrt::String* name, bool force);
    static void CallApplyHit(PlayerSkier* player, float amount);
    static bool CallTumble(PlayerSkier* player, int32_t flags, float amount);
    static bool CallSnowDive(PlayerSkier* player);

    Skier* get_Skier() { return skier; }

private:
    void AirStep();
    void GroundStep();
    bool AnimatorIn(const char* state);
    bool Play(const char* state, bool force);
    // Switches to the form at the pose; the gear carries over unless dropped.
    Player* SwitchTo(Player* form, bool carryGear);
    void SpawnCrashEffect(QuarnEngine::Vector3 normal);
};
} // namespace Game
