#pragma once
// Small components that animate objects of the scene without gameplay state:
// wobbles on the real time since start-up (they keep moving while the game is
// paused), a parallax follower of the main camera, a constant spinner and
// drift, an aligner that turns an object along its motion, a delayed return
// to the object pool, and two animations of a renderer's texture offset.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/math/Vector2.h"

namespace Game
{
struct PositionWobble : QuarnEngine::MonoBehaviour
{
    float amplitude;
    float frequencyMin;
    float frequencyMax;
    QuarnEngine::Vector3 basePosition;
    float phaseX;
    float phaseY;
    float frequencyX;
    float frequencyY;

    void Constructor();
    void Start();
    void Update();
};

struct RotationWobble : PositionWobble
{
    float rotationAmplitude;
    float rotationFrequencyMin;
    float rotationFrequencyMax;
    QuarnEngine::Vector3 axis;
    QuarnEngine::Quaternion baseRotation;
    float rotationPhase;
    float rotationFrequency;

    void Constructor();
    void Start();
    void Update();
};

struct CameraParallax : QuarnEngine::MonoBehaviour
{
    float factor;

    void Constructor() { factor = 0.5f; }
    void Update();
};

struct Spinner : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Vector3 axis;
    float speed;

    void Constructor();
    void Update();
};

struct ConstantDrift : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Vector3 velocity;

    void Update();
};

struct MotionAligner : QuarnEngine::MonoBehaviour
{
    float minStep;
    float maxTilt;
    float turnRate;
    QuarnEngine::Vector3 lastPosition;
    QuarnEngine::Quaternion currentRotation;
    QuarnEngine::Quaternion targetRotation;
    bool frozen;

    void Constructor();
    void Start();
    // No further turns.
    void Freeze() { frozen = true; }
    // A move of at least minStep sets a new target along it (tilted no more
    // than maxTilt from the parent when that is above 0); the rotation turns
    // towards the target at turnRate.
    void Update();
};

struct TimedDespawn : QuarnEngine::MonoBehaviour
{
    float delay;

    void Constructor() { delay = 1.0f; }
    void OnEnable();
    void OnDisable();
    // Replaces the scheduled despawn by one after the given seconds.
    void DespawnAfter(float seconds);
    void Despawn();
};

struct TextureScroller : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Vector2 speed;
    QuarnEngine::Material* material;
    float lastTime;

    void Constructor();
    void Start();
    void Update();
};

struct TextureFlipbook : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Vector2 step;
    float frameTime;
    QuarnEngine::Material* material;
    float timer;

    void Constructor();
    void Awake();
    void OnEnable() { timer = 0.0f; }
    void Update();
};
} // namespace Game
