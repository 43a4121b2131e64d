#pragma once
// The player forms other than the skier: the belly-slider, the skier on a
// creature, the snowball, the pile-driven character, the timed and the cue
// skier and the analog rider. Each ends by switching into its next form
// through the player registry and raises its static end event; statistics
// and rewards test forms by type and listen to those events.
#include "game/gameplay/effects/LineTrail.h"
#include "game/gameplay/rig/AnalogSkier.h"
#include "game/gameplay/rig/SnowballRoller.h"
#include "game/gameplay/skier/PlayerSkier.h"

namespace QuarnEngine
{
struct Renderer;
}

namespace Game
{
// (the form that ended, the form that took its place)
using PlayerSkierBellyslideHandler = PlayerDelegate<11, Player*, Player*>;
using PlayerPiledriveHandler = PlayerDelegate<12, Player*, Player*>;
using PlayerSnowballHandler = PlayerDelegate<13, Player*, Player*>;
// (the mounted form)
using PlayerSkierMountedEventHandler = PlayerDelegate<14, Player*>;

// The skier on a creature. The ride may be limited to a number of jumps
// between landings and a time; it ends by dismounting into the dismount form,
// which leaves the creature on the slope. Any hit throws the rider off. Its
// id is its mount's name.
struct PlayerSkierMountedStatics
{
    PlayerSkierMountedEventHandler* LastJump;
};
struct PlayerSkierMounted : PlayerSkier
{
    // Settings.
    mrt::String* formId;
    Player* dismountForm;
    int32_t dismountTier;
    QuarnEngine::GameObject* creaturePrefab;
    FlipbookAnimator* creatureAnimator;
    float spareSpeed;
    float rideTime;
    int32_t maxJumps;
    SoundAsset* finalSound;
    SoundAssetArray* jumpSounds;
    float backwardSpeedLimit;
    QuarnEngine::GameObject* dismountEffect;
    bool keepCreature;
    float dismountKick;
    mrt::ArrayOf<GearItem*>* giftItems;

    // Run-time state.
    float rideTimer;
    int32_t jumpsLeft;
    bool finalSoundPlayed;

    static PlayerSkierMountedStatics& Statics();
    void Constructor();
    mrt::String* get_FormId() { return formId; }
    mrt::String* get_MountName() { return formId; }

    void OnJumped();
    void Hit(int32_t flags, float amount);
    // A barrier throws the rider off as a hit does.
    void HitBarrier(bool flag);
    // The creature's action instead of a crash: whether its animator plays
    // the action state.
    bool Crash();
    bool PlayAnimation(mrt::String* name, bool force);
    Player* OnReplaced(Player* newPlayer);
    void OnDismounted();
    void OnEnable();
    void FixedUpdate();

    // Leaves the creature: the dismount form takes over with the velocity
    // (plus the kick), the tier (kept or the dismount tier) and the gear, or a
    // gear item's interaction takes the character over when useGear.
    Player* DismountCreature(bool useGear, bool keepTier);
    // The index of the jump sound for the jumps remaining among count sounds;
    // -1 without sounds.
    static int32_t JumpSoundIndex(int32_t remaining, int32_t maxJumps, int32_t count);

private:
    void SpawnCreatureAndEffect();
};

// The skier form that lasts a limited time, shortened by taps, and then
// flings the skier out into its exit form with a boost.
struct PlayerSkierTimedStatics
{
    // (the form that took its place)
    PlayerHandler* TimedEnded;
};
struct PlayerSkierTimed : PlayerSkier
{
    // Settings.
    mrt::String* formId;
    Player* exitForm;
    float duration;
    float tapCost;
    float tapCooldown;
    QuarnEngine::GameObject* exitEffect;
    float exitKickRight;
    float exitKickUp;
    int32_t exitTier;
    QuarnEngine::Renderer* timeRenderer;
    SoundAssetArray* tapSounds;
    QuarnEngine::ParticleEmitter* tapEmitter;

    // Run-time state.
    float remaining;
    float tapTimer;
    bool tapHeld;

    static PlayerSkierTimedStatics& Statics();
    void Constructor();
    mrt::String* get_FormId() { return formId; }
    bool get_IsProtected() { return true; }
    void set_Input(int32_t value);
    bool BoostUp(int32_t tier);
    void Hit(int32_t flags, float amount);
    bool CanInteract(PlayerInteractionTrigger*, bool) { return false; }
    void OnEnable();
    void FixedUpdate();
    // The switch into the exit form (nothing while disabled).
    void End();

private:
    void ShowRemaining(float fraction);
};

// The skier form that plays one animation a fixed time after each enable.
struct PlayerSkierCue : PlayerSkier
{
    FlipbookAnimator* cueAnimator;
    float cueDelay;
    float cueTimer;

    void Constructor();
    mrt::String* get_FormId();
    void OnEnable();
    void FixedUpdate();
};

// The skier sliding on its belly: launched along the slope at its first
// ground contact, it stands up into its stand-up form by taps, stamina or
// speed, or when boosted. It takes no hits.
struct PlayerSkierBellyslideStatics
{
    PlayerSkierBellyslideHandler* StoodUp;
};
struct PlayerSkierBellyslide : PlayerSkier
{
    // Settings.
    Player* standUpForm;
    float launchSpeed;
    float launchWindow;
    float slideTime;
    float slideMinSpeed;
    float stamina;
    float autoStandSpeed;
    float standKickRight;
    float standKickUp;
    float tapCost;
    float tapCooldown;
    float standUpDelay;

    // Run-time state.
    bool launched;
    float launchTimer;
    float slideTimer;
    float staminaLeft;
    float tapTimer;
    bool tapHeld;
    float standUpTimer;

    static PlayerSkierBellyslideStatics& Statics();
    void Constructor();
    mrt::String* get_FormId();
    bool get_IsProtected() { return true; }
    bool get_IsSliding() const { return slideTimer > 0.0f; }
    void set_Input(int32_t value);
    bool BoostUp(int32_t tier);
    void Hit(int32_t, float) {}
    // Only triggers that ignore protection take the belly-slider.
    bool CanInteract(PlayerInteractionTrigger* trigger, bool force);
    void OnEnable();
    void FixedUpdate();
    void BeginStandUp();
    // The switch into the stand-up form (nothing while disabled).
    Player* StandUp();
};

// The character stuck head-first in the snow; it pops out into its exit form
// after a few seconds, sooner when tapped.
struct PlayerPiledriveStatics
{
    PlayerPiledriveHandler* PoppedOut;
};
struct PlayerPiledrive : Player
{
    // Settings.
    Player* exitForm;
    float duration;
    float exitKickRight;
    float exitKickUp;
    float tapCost;
    float tapInterval;
    QuarnEngine::GameObject* exitEffect;
    SoundAsset* exitSound;

    // Run-time state.
    float remaining;
    float remainingAtTap;
    bool tapHeld;

    static PlayerPiledriveStatics& Statics();
    void Constructor();
    mrt::String* get_FormId();
    bool get_IsProtected() { return true; }
    bool get_CanFinish() { return true; }
    int32_t get_Input() { return 0; }
    void set_Input(int32_t value);
    void OnEnable();
    void FixedUpdate();
    // The switch into the exit form (nothing while disabled).
    Player* PopOut();
};

// The character rolled up in a growing snowball, driven by the roller on the
// same body. It bursts into its burst form when it rolled too long or became
// too slow while unprotected, and unrolls into its unroll form when the
// roller shrank to the threshold size. It raises Unrolled only when it
// unrolls, never when it bursts.
struct PlayerSnowballStatics
{
    PlayerSnowballHandler* Unrolled;
};
struct PlayerSnowball : Player
{
    // Settings.
    mrt::String* formId;
    Player* burstForm;
    QuarnEngine::GameObject* burstDebris;
    float minSpeed;
    Player* unrollForm;
    float unrollSize;
    SoundAsset* unrollSound;
    float maxRollTime;
    QuarnEngine::GameObject* burstEffect;
    QuarnEngine::Object* spareRef;
    LineTrail* sizeTrail;
    float spareFloat;
    TrailIntensity* speedTrail;

    // Run-time state.
    SnowballRoller* roller;
    float baseTrailWidth;
    float baseIntensity;
    float airTime;
    float groundTime;
    float rollTime;

    static PlayerSnowballStatics& Statics();
    void Constructor();
    mrt::String* get_FormId() { return formId; }
    int32_t get_Input();
    void set_Input(int32_t value);
    void Awake();
    void OnEnable();
    void FixedUpdate();
    Player* Burst();
    Player* Unroll();
};

// A player driven by the analog controller instead of the skier; taps reach
// its spin input.
struct PlayerAnalog : Player
{
    AnalogSkier* analogSkier;

    mrt::String* get_FormId();
    MotionBody* get_Body();
    int32_t get_Input();
    void set_Input(int32_t value);
    void Start();

private:
    AnalogSkier* Controller();
};

// The mount name of a live mounted form, else null.
mrt::String* MountNameOf(Player* player);
// Whether the object is a live instance of the class.
template<class T>
bool IsLive(Player* player)
{
    return QuarnEngine::Object::op_Implicit(player) && mrt::IsInstance(player, mrt::GetClass<T>()) != nullptr;
}
} // namespace Game
