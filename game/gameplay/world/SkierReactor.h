#pragma once
// A creature by the slope that ducks when a skier passes: a skier rig within
// reach and in the extended view schedules its reaction (again and again
// while it stays); the reaction plays the react animation and stops the
// particles, and a little later the creature recovers.
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
struct ParticleEmitter;
}

namespace Game
{
struct FlipbookAnimator;

struct SkierReactor : QuarnEngine::MonoBehaviour
{
    QuarnEngine::ParticleEmitter* Emitter;
    FlipbookAnimator* Flipbook;
    float Radius;
    float RadiusSquared;

    void Constructor() { Radius = 2.0f; }
    void Awake() { RadiusSquared = Radius * Radius; }
    void Update();
    void React();
    void Recover();
};

// A particle prop that bursts while the device is shaken harder than the
// threshold, and for a while after.
struct ShakeEmitter : QuarnEngine::MonoBehaviour
{
    // Accelerometer magnitude, in units of gravity.
    float Threshold;
    float Duration;
    bool EmitOnEnable;
    QuarnEngine::ParticleEmitter* Emitter;
    float Remaining;

    void Constructor();
    void Awake();
    void OnEnable();
    void Update();
};
} // namespace Game
