#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "particles/EmissionModule.h"
#include <cstdint>
#include <vector>

class ParticleSystem;
class ParticleBuffer;
struct ParticleSystemState;
struct ParticleSystemRunState;

enum { kSubEmitterBirth = 0, kSubEmitterCollision = 1, kSubEmitterDeath = 2, kSubEmitterKindCount = 3 };

// A sub-emitter's emission settings as its parent's update reads them,
// copied before the update so that a job never reads another system. The
// parent's update evaluates the copy in place (its curves' caches are the
// parent's alone): a trigger copies nothing.
struct SubEmitterSnapshot
{
    EmissionModule emission;
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float cycleLength = 0.0f; // the largest float for a looping system, else its length
    ParticleSystem* system = nullptr;
};

// An emission into a sub-emitter, queued during a job and performed after it.
struct SubEmitterEvent
{
    float interval;
    float phase;
    Vector3f position; // world space
    Vector3f velocity; // world space, velocity plus animated velocity
    int32_t kind;
    int32_t index;
    int32_t total;
    int32_t spread;
    float step;
    float time;
    float age; // grows with every later time step of the parent
};

// The sub-emitter state of one update of a parent: the snapshots per kind,
// the event queue (its capacity fixed before the update) and what is left of
// the update's triggers.
struct SubEmitterRunState
{
    // The triggers (birth, collision and death together) one update of a
    // parent performs. A damaged parent (a stored speed that runs its update
    // for the most sub-steps, a maximum of particles that each trigger at
    // birth) would otherwise make one update trigger billions of times;
    // triggers beyond it do nothing. An ordinary update uses a few thousand.
    static constexpr int64_t kMaxTriggersPerUpdate = int64_t(1) << 20;

    // (The emission settings hold curves: not a plain-data array.)
    std::vector<SubEmitterSnapshot> snapshots[kSubEmitterKindCount];
    dynamic_array<SubEmitterEvent> events;
    size_t eventCapacity = 0;
    int64_t triggerBudget = kMaxTriggersPerUpdate;

    SubEmitterRunState()
        : events(kMemParticles)
    {
    }
    void Clear()
    {
        for (std::vector<SubEmitterSnapshot>& s : snapshots)
            s.clear();
        events.clear();
        eventCapacity = 0;
        triggerBudget = kMaxTriggersPerUpdate;
    }
};

// The collision sub-emitters of the update, for particle i after its
// collision (time 0, a step of 1e-4 s, window end 1).
void TriggerCollisionSubEmitters(const ParticleSystemState& state, ParticleSystemRunState& runState, ParticleBuffer& particles, size_t i);
