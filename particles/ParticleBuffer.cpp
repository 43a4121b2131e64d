/*
 * Stores particles as parallel arrays, where one index means the same particle in each array.
 * Resizing, moving, swapping and copying therefore have to touch every array in use, or the
 * properties of different particles get mixed. Rotation axes, angular velocities and emit
 * accumulators are optional and take part only when their flag or count says so. The Add methods
 * switch them on later and give the particles already present a default. Collision events are kept
 * in separate lists, of which the current one is sorted by body.
 */
#include "particles/ParticleBuffer.h"
#include "particles/EmissionModule.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemState.h"
#include "particles/SubEmitters.h"
#include <algorithm>
#include <utility>

namespace
{
// Grows the capacity by doubling, so that emitting one particle at a time
// does not reallocate every time.
template<class T>
void Resize(dynamic_array<T>& array, size_t count)
{
    // With capacity 100, a count of 101 reserves 200, while a count of 500 reserves exactly 500.
    if (count > array.capacity())
        array.reserve(std::max(count, array.capacity() * 2));
    array.resize_uninitialized(count);
}
} // namespace

ParticleBuffer::ParticleBuffer() = default;

// Elements added by growing hold no defined values, in the optional arrays too, so whoever grows
// the buffer must write all of them.
void ParticleBuffer::array_resize(size_t count)
{
    Resize(position, count);
    Resize(velocity, count);
    Resize(animatedVelocity, count);
    Resize(rotation, count);
    if (hasAngularVelocity)
        Resize(angularVelocity, count);
    Resize(size, count);
    Resize(color, count);
    Resize(randomSeed, count);
    Resize(lifetime, count);
    Resize(startLifetime, count);
    if (hasRotationAxes)
        Resize(rotationAxis, count);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        Resize(emitAccumulator[i], count);
}

// The count is the caller's number of live particles and must be greater than index. The arrays
// keep their length here; only the count drops. With index 2 and count 5, particle 4 is copied to
// slot 2 and the count becomes 4, so a loop over the particles has to look at the same index
// again.
void ParticleBuffer::KillParticle(const ParticleSystemState& state, ParticleSystemRunState& runState, size_t index, size_t& count)
{
    // Death events use a window of 1e-4 s at the start of a cycle of 1.
    if (runState.subEmitters != nullptr)
    {
        // The events run before the slot is overwritten, since they are given this buffer and the
        // index of the dying particle.
        std::vector<SubEmitterSnapshot>& snapshots = runState.subEmitters->snapshots[kSubEmitterDeath];
        for (size_t k = 0; k < snapshots.size(); ++k)
        {
            EmissionTiming timing;
            ParticleSystem::TriggerSubEmitter(timing, snapshots[k], state, runState, *this, kSubEmitterDeath, int(k), index, 0.0f,
                                              1e-4f, 1.0f);
        }
    }
    --count;
    // When the last particle dies there is nothing to move.
    if (index != count)
        element_assign(index, count);
}

void ParticleBuffer::element_assign(size_t to, size_t from)
{
    position[to] = position[from];
    velocity[to] = velocity[from];
    animatedVelocity[to] = animatedVelocity[from];
    rotation[to] = rotation[from];
    if (hasAngularVelocity)
        angularVelocity[to] = angularVelocity[from];
    size[to] = size[from];
    color[to] = color[from];
    randomSeed[to] = randomSeed[from];
    lifetime[to] = lifetime[from];
    startLifetime[to] = startLifetime[from];
    if (hasRotationAxes)
        rotationAxis[to] = rotationAxis[from];
    for (int i = 0; i < emitAccumulatorCount; ++i)
        emitAccumulator[i][to] = emitAccumulator[i][from];
}

void ParticleBuffer::element_swap(size_t a, size_t b)
{
    std::swap(position[a], position[b]);
    std::swap(velocity[a], velocity[b]);
    std::swap(animatedVelocity[a], animatedVelocity[b]);
    std::swap(rotation[a], rotation[b]);
    if (hasAngularVelocity)
        std::swap(angularVelocity[a], angularVelocity[b]);
    std::swap(size[a], size[b]);
    std::swap(color[a], color[b]);
    std::swap(randomSeed[a], randomSeed[b]);
    std::swap(lifetime[a], lifetime[b]);
    std::swap(startLifetime[a], startLifetime[b]);
    if (hasRotationAxes)
        std::swap(rotationAxis[a], rotationAxis[b]);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        std::swap(emitAccumulator[i][a], emitAccumulator[i][b]);
}

// Overwrites the range from at to at + n in d and never resizes, so d must already be long enough.
// Optional data that only s has is dropped; what only d has is filled with defaults, because a
// freshly grown range would otherwise hold undefined values.
void ParticleBuffer::CopyRange(ParticleBuffer& d, const ParticleBuffer& s, size_t at, bool withAxes, bool withAccumulators)
{
    const size_t n = s.array_size();
    auto copy = [&](auto& to, const auto& from) { std::copy(from.begin(), from.begin() + n, to.begin() + at); };
    copy(d.position, s.position);
    copy(d.velocity, s.velocity);
    copy(d.animatedVelocity, s.animatedVelocity);
    copy(d.rotation, s.rotation);
    if (d.hasAngularVelocity)
    {
        if (s.hasAngularVelocity)
            copy(d.angularVelocity, s.angularVelocity);
        else
            std::fill(d.angularVelocity.begin() + at, d.angularVelocity.begin() + at + n, 0.0f);
    }
    copy(d.size, s.size);
    copy(d.color, s.color);
    copy(d.randomSeed, s.randomSeed);
    copy(d.lifetime, s.lifetime);
    copy(d.startLifetime, s.startLifetime);
    // Without withAxes the range in d keeps whatever it held, even if d has axes.
    if (withAxes && d.hasRotationAxes)
    {
        if (s.hasRotationAxes)
            copy(d.rotationAxis, s.rotationAxis);
        else
            std::fill(d.rotationAxis.begin() + at, d.rotationAxis.begin() + at + n, Vector3f(0, 1, 0));
    }
    if (withAccumulators)
    {
        // Runs over the slots of d: with three in d and one in s, slot 0 is copied and slots 1 and
        // 2 become zero.
        for (int i = 0; i < d.emitAccumulatorCount; ++i)
        {
            if (i < s.emitAccumulatorCount)
                copy(d.emitAccumulator[i], s.emitAccumulator[i]);
            else
                std::fill(d.emitAccumulator[i].begin() + at, d.emitAccumulator[i].begin() + at + n, 0.0f);
        }
    }
}

void ParticleBuffer::AddRotationAxes()
{
    if (hasRotationAxes)
        return;
    hasRotationAxes = true;
    // The same default axis that CopyRange uses for a source without axes.
    rotationAxis.resize_initialized(array_size(), Vector3f(0, 1, 0));
}

void ParticleBuffer::AddAngularVelocity()
{
    if (hasAngularVelocity)
        return;
    hasAngularVelocity = true;
    angularVelocity.resize_initialized(array_size(), 0.0f);
}

// Only ever raises the number of slots: going from 1 to 3 creates slots 1 and 2 and leaves the
// values of slot 0 alone. Requests above the maximum are cut to it.
void ParticleBuffer::AddEmitAccumulators(int count)
{
    count = std::min<int>(count, kMaxEmitAccumulators);
    for (int i = emitAccumulatorCount; i < count; ++i)
    {
        // Emptied first so that the resize writes zero to every element, not just to added ones.
        emitAccumulator[i].clear();
        emitAccumulator[i].resize_initialized(array_size(), 0.0f);
    }
    if (count > emitAccumulatorCount)
        emitAccumulatorCount = count;
}

void CollisionEventStore::SortCurrent()
{
    dynamic_array<CollisionEvent>& list = lists[current];
    // After the sort the events of one body lie next to each other, and the stable sort keeps them
    // in the order they were recorded.
    std::stable_sort(list.begin(), list.end(), [](const CollisionEvent& a, const CollisionEvent& b) { return a.bodyID < b.bodyID; });
}
