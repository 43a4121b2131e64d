#pragma once
// World objects that ride the slope on a moving body of their own without
// being players. Each goes back to the object pool once the pursuing front
// has swallowed it during a run. A pilot steers an analog rig by itself; a
// falling object turns into another object when it lands (or has fallen too
// long); two riders switch their animation between a ground and an air state,
// one of them speeding up to catch up with the player.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct AnalogSkier;
struct FlipbookAnimator;
struct MotionBody;
struct SoundAsset;

struct FrontSwallowable : QuarnEngine::MonoBehaviour
{
    // Once the run has started, an object inside the pursuing front goes
    // back to the pool.
    void DespawnIfSwallowed();
    // The ground or the air state on the animation, switched only when the
    // current state differs.
    static void PlayGroundAirState(FlipbookAnimator* animation, MotionBody* body);
};

struct SkierPilot : FrontSwallowable
{
    int32_t slopeIndex;
    float spinHeight;
    float spinAngle;
    AnalogSkier* skier;
    QuarnEngine::Vector3 steerTarget;

    void Constructor();
    void Awake();
    // Near the surface the rig spins while its right axis stands more than
    // the spin angle off the surface normal; higher up it does not spin.
    void Update();
    // Spins while the target lies on the up side of the forward axis and
    // pushes on towards it; at the target it stops pushing.
    void SteerTo(QuarnEngine::Vector3 target);
    void OnDrawGizmos();
};

struct LandingTransformer : FrontSwallowable
{
    float maxAirTime;
    QuarnEngine::GameObject* landPrefab;
    SoundAsset* landSound;
    MotionBody* body;
    float timer;

    void Constructor() { maxAirTime = 4.0f; }
    void Awake();
    void OnEnable() { timer = 0.0f; }
    // On landing, or once the air time is up, the land prefab takes this
    // object's pose and velocity (with the land sound) and this object goes
    // back to the pool.
    void Update();
};

struct CatchUpRider : FrontSwallowable
{
    FlipbookAnimator* animationTarget;
    float catchUpFactor;
    float catchUpOffset;
    float catchUpDistance;
    MotionBody* body;
    float baseMaxSpeed;

    void Constructor() { catchUpFactor = 1.0f; }
    void Awake();
    // The speed limit grows towards catchUpFactor times its base as the
    // player's lead (plus the offset) reaches catchUpDistance.
    void Update();
};

struct GroundAirRider : FrontSwallowable
{
    FlipbookAnimator* animationTarget;
    MotionBody* body;

    void Awake();
    void Update();
};
} // namespace Game
