#pragma once
#include "core/math/Plane.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

// The serialized settings of a particle system.
struct ParticleSystemState
{
    float lengthInSec = 5.0f;   // one emission cycle
    float startDelay = 0.0f;
    float speed = 1.0f;         // scales every simulated time step
    uint32_t randomSeed = 0;    // 0: a fresh automatic seed at every restart
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true; // particles live in the system's local space

    // lengthInSec into [0.1, 100000]; a negative startDelay or speed becomes 0.
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    }
};

// One entry of the procedural emission queue: particles emitted at a cycle
// time and rebuilt analytically from their age each frame.
struct PendingEmission
{
    float time;            // cycle time of the emission
    float age;             // time since
    float phase;           // the emission phase at queueing
    float intervalTimesDt; // emission interval × step
    int32_t count;
    int64_t spread;        // particles spread over the step
};

// The emission timing pair: the fraction of a step taken by one emitted
// particle and the fractional emission carried between steps.
struct EmissionTiming
{
    float interval = 0.0f;
    float phase = 0.0f;
};

// One wind source as the particles see it during one update.
struct WindZoneSnapshot
{
    Vector3f position;  // world
    Vector3f direction; // the source's world forward axis with its scale, not normalized
    int32_t mode;       // 0 directional, 1 spherical
    float radius;
    float strength;     // pulse applied
};

// The run-time state of a particle system.
struct ParticleSystemRunState
{
    float pendingTime = 0.0f;    // scaled time not yet simulated in whole sub-steps
    float delayRemaining = 0.0f;
    bool playing = false;
    bool needRestart = true;
    bool stopEmitting = false;
    int64_t rayBudget = 0;
    int64_t rayWindowStart = 0;  // first particle of the next world raycasts
    // The sub-emitters of the current update (owned by the system).
    struct SubEmitterRunState* subEmitters = nullptr;
    // The collision planes of the current update, in simulation space.
    dynamic_array<Plane> collisionPlanes;
    bool isSubEmitter = false;
    bool queueSubEmitterEvents = false;
    bool supportsProcedural = true;
    bool proceduralInvalidated = false;
    bool culled = false;
    double cullTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld;     // the transform without scale
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity = Vector3f(0, 0, 0);
    Vector3f emitterScale = Vector3f(1, 1, 1);
    Vector3f boundsMin = Vector3f(0, 0, 0);
    Vector3f boundsMax = Vector3f(0, 0, 0);
    float time = 0.0f;           // position in the current cycle
    dynamic_array<PendingEmission> pendingEmissions;
    EmissionTiming emission;
    // The wind sources of the current update (external forces module).
    dynamic_array<WindZoneSnapshot> windZones;

    ParticleSystemRunState() : collisionPlanes(kMemParticles), pendingEmissions(kMemDynamicArray), windZones(kMemDynamicArray)
    {
        localToWorld.SetIdentity();
        worldToLocal.SetIdentity();
    }

    // Advances the cycle time by a step: a looping system wraps and counts
    // the cycle, another stops at the end.
    void AdvanceTime(float step, float length, bool looping)
    {
        time += step;
        if (looping)
        {
            if (time > length)
            {
                time -= length;
                loopCount += 1;
            }
        }
        else if (time > length)
        {
            time = length;
        }
    }
};

// The process-wide automatic seed: starts at 4919; each call increments it
// and answers the new value (the first is 4920). Main thread.
uint32_t GetSeedCounterNext();
// Puts the counter back to its start (tests).
void ResetSeedCounter();
