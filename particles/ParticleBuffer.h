#pragma once
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include <cstddef>
#include <cstdint>

struct ParticleSystemState;
struct ParticleSystemRunState;

// A particle's collision with a collider, in world space: the hit point, its
// normal, the particle's total velocity before the collision and the
// instance IDs of the collider and of its body (its rigidbody, else itself).
struct CollisionEvent
{
    Vector3f position;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderID;
    int32_t bodyID;
};

// Two lists of collision events: the update fills the current one; once a
// frame the lists are swapped and the filled one is sent.
struct CollisionEventStore
{
    dynamic_array<CollisionEvent> lists[2];
    int32_t current = 0;

    CollisionEventStore() : lists{dynamic_array<CollisionEvent>(kMemParticles), dynamic_array<CollisionEvent>(kMemParticles)} {}
    void AddEvent(const CollisionEvent& event) { lists[current].push_back(event); }
    // Orders the current list by body, ascending (stable).
    void SortCurrent();
    // Makes the other list current (emptied) and answers the one that was filled.
    dynamic_array<CollisionEvent>& SwapCurrent()
    {
        dynamic_array<CollisionEvent>& filled = lists[current];
        current ^= 1;
        lists[current].clear();
        return filled;
    }
    void Clear()
    {
        lists[0].clear();
        lists[1].clear();
    }
};

// The particles of one system as parallel arrays: element i of every present
// array belongs to particle i, and all present arrays have the particle
// count as their length. The rotation axes, angular velocities and emit
// accumulators exist only once a module asked for them and stay afterwards.
class ParticleBuffer
{
public:
    enum { kMaxEmitAccumulators = 2 };

    dynamic_array<Vector3f> position;         // simulation space
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity; // integrated with velocity, never added into it
    dynamic_array<Vector3f> rotationAxis;     // when hasRotationAxes
    dynamic_array<float> rotation;            // radians
    dynamic_array<float> angularVelocity;     // when hasAngularVelocity
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> lifetime;            // remaining; the particle dies below 0
    dynamic_array<float> startLifetime;
    dynamic_array<float> emitAccumulator[kMaxEmitAccumulators];

    bool hasRotationAxes = false;
    bool hasAngularVelocity = false;
    bool usesCollisionEvents = false;
    int32_t emitAccumulatorCount = 0;
    CollisionEventStore collisionEvents;

    ParticleBuffer();
    // Switching the collision events off empties their store.
    void SetUsesCollisionEvents(bool uses)
    {
        if (!uses)
            collisionEvents.Clear();
        usesCollisionEvents = uses;
    }

    size_t array_size() const { return position.size(); }
    // Sets the length of every present array; new elements are uninitialised.
    void array_resize(size_t count);
    void element_assign(size_t to, size_t from);
    void element_swap(size_t a, size_t b);
    // Copies every particle of source into destination from index at on (the
    // destination is already large enough).
    static void CopyRange(ParticleBuffer& destination, const ParticleBuffer& source, size_t at, bool withAxes, bool withAccumulators);

    void AddRotationAxes();     // new entries (0, 1, 0)
    void AddAngularVelocity();  // new entries 0
    void AddEmitAccumulators(int count); // zero-filled, at most two
    // Kills particle index: every death sub-emitter of the update (the run
    // state's snapshots) fires at it first, then the last particle moves over
    // index and the count shrinks by one (the caller resizes the buffer
    // afterwards). Every particle death goes through here, so none dies
    // without its death triggers.
    void KillParticle(const ParticleSystemState& state, ParticleSystemRunState& runState, size_t index, size_t& count);

    // The share of its life particle i has lived: 0 at birth, 1 at death.
    // A start lifetime of 0 or less (set from a script) counts as a life
    // already over.
    float NormalizedAge(size_t i) const
    {
        return startLifetime[i] > 0.0f ? (startLifetime[i] - lifetime[i]) / startLifetime[i] : 1.0f;
    }
    // The length of velocity + animatedVelocity of particle i.
    float TotalSpeed(size_t i) const
    {
        const Vector3f v = velocity[i] + animatedVelocity[i];
        return Magnitude(v);
    }

    // The block size per particle with every optional array present.
    static constexpr size_t GetMaxBytesPerParticle() { return 21 * 4; }
};
