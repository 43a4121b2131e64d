#pragma once
// A particle prop driven by the accelerometer.
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
struct ParticleEmitter;
}

namespace Game
{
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
