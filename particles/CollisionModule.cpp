#include "particles/CollisionModule.h"
#include "core/utility/ModuleInterfaces.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystemState.h"
#include "particles/SubEmitters.h"
#include "physics/IRaycast.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>

void CollisionModule::CheckConsistency()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    bounce = std::clamp(bounce, 0.0f, 2.0f);
    energyLossOnCollision = std::clamp(energyLossOnCollision, 0.0f, 1.0f);
    particleRadius = std::max(particleRadius, 0.01f);
}

namespace
{
const float kNoCollision = 3.4028235e38f;

// The plane with a unit normal; a degenerate one becomes (0, 1, 0) through
// the origin.
Plane NormalizeRobust(const Vector3f& normal, float distance)
{
    const float length = Magnitude(normal);
    if (!(length > 1e-30f) || !std::isfinite(length))
        return Plane(0.0f, 1.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / length;
    return Plane(normal * inverse, distance * inverse);
}
} // namespace

void CollisionModule::PreparePlanes(const ParticleSystemState& state, ParticleSystemRunState& runState) const
{
    runState.collisionPlanes.clear();
    for (const PPtr<Transform>* reference : {&plane0, &plane1, &plane2, &plane3, &plane4, &plane5})
    {
        const Transform* transform = reference->DereferenceChecked();
        if (transform == nullptr)
            continue;
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrixNoScale();
        Vector3f n = matrix.GetAxisY();
        Vector3f p = matrix.GetPosition();
        if (state.moveWithTransform)
        {
            n = runState.worldToLocal.MultiplyVector3(n);
            p = runState.worldToLocal.MultiplyPoint3(p);
        }
        runState.collisionPlanes.push_back(NormalizeRobust(n, -Dot(n, p)));
    }
}

void CollisionModule::FreePlanes(ParticleSystemRunState& runState)
{
    runState.collisionPlanes.clear();
}

void CollisionModule::Update(const ParticleSystemState& state, ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first,
                             float dt)
{
    const size_t count = particles.array_size();
    if (first >= count)
        return;
    particles.SetUsesCollisionEvents(collisionMessages);
    const int64_t budget = runState.rayBudget;
    const int64_t window = runState.rayWindowStart;
    const size_t windowStart = window >= 0 && window < int64_t(count) ? std::max(first, size_t(window)) : first;

    dynamic_array<Result> results(kMemParticles);
    results.resize_uninitialized(count);
    int rays = 0, lookups = 0, planeHits = 0;
    if (type == 0)
        DetectPlanes(runState, particles, first, results.data(), planeHits);
    else if (GetIRaycast() != nullptr)
        rays = DetectWorld(state, runState, particles, first, windowStart, dt, results.data(), lookups);
    runState.rayWindowStart = budget + int64_t(windowStart);
    runState.rayBudget = budget > rays ? budget - rays : 0;
    if (rays != 0 || lookups != 0 || planeHits != 0)
        Respond(state, runState, particles, first, dt, results.data());
    if (particles.usesCollisionEvents)
        particles.collisionEvents.SortCurrent();
}

void CollisionModule::DetectPlanes(const ParticleSystemRunState& runState, const ParticleBuffer& particles, size_t first, Result* results,
                                   int& hits) const
{
    const size_t count = particles.array_size();
    for (size_t i = first; i < count; ++i)
    {
        Result& result = results[i];
        result.plane.distance = kNoCollision;
        for (const Plane& plane : runState.collisionPlanes)
            if (Dot(plane.normal, particles.position[i]) + plane.distance <= particleRadius)
            {
                result = Result{plane, false, 0, 0};
                ++hits;
                break;
            }
    }
}

int CollisionModule::DetectWorld(const ParticleSystemState& state, const ParticleSystemRunState& runState, const ParticleBuffer& particles,
                                 size_t first, size_t windowStart, float dt, Result* results, int& lookups)
{
    const size_t count = particles.array_size();
    const bool useCache = quality > 0;
    const bool local = state.moveWithTransform;
    size_t s = first, e = count;
    if (useCache)
    {
        s = windowStart;
        const int64_t budget = std::max<int64_t>(runState.rayBudget, 0);
        e = size_t(std::min<int64_t>(int64_t(count), int64_t(s) + budget));
    }
    const float rayLength = std::max(voxelSize, 4.0f * voxelSize);
    dynamic_array<RaycastSegment> segments(kMemParticles);
    segments.resize_uninitialized(e - s);
    for (size_t i = s; i < e; ++i)
    {
        const Vector3f x = particles.position[i];
        const Vector3f prev = x - (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
        Vector3f to = x;
        if (useCache)
        {
            const Vector3f motion = x - prev;
            const float length = Magnitude(motion);
            const Vector3f direction = length > 0.0f ? motion * (1.0f / length) : Vector3f(0, 0, 0);
            to = prev + direction * rayLength;
        }
        results[i] = Result{Plane(0, 1, 0, kNoCollision), !useCache, -1, -1};
        RaycastSegment& segment = segments[i - s];
        segment.userValue = int32_t(i);
        segment.start = local ? runState.localToWorld.MultiplyPoint3(prev) : prev;
        segment.end = local ? runState.localToWorld.MultiplyPoint3(to) : to;
    }
    const int rays = int(e - s);
    if (rays > 0)
    {
        dynamic_array<RaycastSegmentHit> hits(kMemParticles);
        hits.resize_uninitialized(size_t(rays));
        const int hitCount = GetIRaycast()->IntersectSegments(segments.data(), rays, hits.data(), collidesWith, useCache);
        for (int h = 0; h < hitCount && h <= rays; ++h)
        {
            const RaycastSegmentHit& hit = hits[size_t(h)];
            if (hit.segmentIndex < 0 || hit.segmentIndex >= rays)
                continue;
            const RaycastSegment& segment = segments[size_t(hit.segmentIndex)];
            const size_t i = size_t(segment.userValue);
            Vector3f point = hit.point, normal = hit.normal;
            if (local)
            {
                point = runState.worldToLocal.MultiplyPoint3(point);
                normal = runState.worldToLocal.MultiplyVector3(normal);
            }
            Result& result = results[i];
            result.plane = Plane(normal, -Dot(point, normal));
            result.colliderInstanceID = hit.colliderInstanceID;
            result.bodyInstanceID = hit.ownerInstanceID;
            if (useCache)
                m_Cache.Insert(segment.start, segment.end - segment.start, result.plane, hit.colliderInstanceID, hit.ownerInstanceID,
                               voxelSize);
        }
    }
    if (useCache)
    {
        auto lookUp = [&](size_t i) {
            results[i] = Result{Plane(0, 1, 0, kNoCollision), false, -1, -1};
            Vector3f x = particles.position[i];
            Vector3f prev = x - (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
            if (local)
            {
                prev = runState.localToWorld.MultiplyPoint3(prev);
                x = runState.localToWorld.MultiplyPoint3(x);
            }
            ParticleCollisionCache::Entry entry;
            if (m_Cache.Find(prev, x - prev, voxelSize, entry))
                results[i] = Result{entry.plane, false, entry.colliderInstanceID, entry.bodyInstanceID};
        };
        for (size_t i = first; i < s; ++i)
            lookUp(i);
        for (size_t i = e; i < count; ++i)
            lookUp(i);
        lookups = int((s - first) + (count - e));
    }
    return rays;
}

void CollisionModule::Respond(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first,
                              float dt, Result* results) const
{
    size_t live = particles.array_size();
    const float minKillSpeedSquared = minKillSpeed * minKillSpeed;
    for (size_t i = first; i < live;)
    {
        Result& result = results[i];
        if (result.plane.distance == kNoCollision)
        {
            ++i;
            continue;
        }
        const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
        const Vector3f x = particles.position[i];
        const Vector3f& n = result.plane.normal;
        bool collides = true;
        Vector3f point;
        if (type != 0)
        {
            const Vector3f displacement = v * dt;
            const float h = Dot(n, displacement);
            if (h >= 0.0f && !result.exact)
                collides = false;
            else
            {
                const float t = -(result.plane.distance + Dot(n, x - displacement)) / h;
                if (!result.exact && (t < 0.0f || t > 1.0f))
                    collides = false;
                point = (x - displacement) + displacement * t + n * 1e-5f;
                if (!std::isfinite(t))
                    collides = false;
            }
        }
        else
        {
            const float s = result.plane.distance + Dot(n, x);
            const float h = Dot(n, v);
            if (s > particleRadius || h == 0.0f)
                collides = false;
            else
                point = x + v * (-(s - particleRadius) / h);
        }
        if (!collides)
        {
            ++i;
            continue;
        }
        ApplyCollision(state, runState, particles, i, point, result);
        const Vector3f after = particles.velocity[i] + particles.animatedVelocity[i];
        if (particles.lifetime[i] < 0.0f || SqrMagnitude(after) < minKillSpeedSquared)
        {
            results[i] = results[live - 1];
            particles.KillParticle(state, const_cast<ParticleSystemRunState&>(runState), i, live);
            continue;
        }
        ++i;
    }
    particles.array_resize(live);
}

void CollisionModule::ApplyCollision(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles,
                                     size_t i, const Vector3f& point, const Result& result) const
{
    const Vector3f& n = result.plane.normal;
    const float keep = 1.0f - dampen;
    const float flatten = 1.0f - bounce;
    const Vector3f x = particles.position[i];
    const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
    const Vector3f r = x - point;
    const Vector3f mirrored = (r - n * (2.0f * Dot(r, n))) * keep;
    particles.position[i] = point + mirrored - n * (flatten * Dot(n, mirrored));
    const Vector3f w1 = (v - n * (2.0f * Dot(v, n))) * keep;
    const Vector3f w = w1 - n * (flatten * Dot(n, w1));
    particles.velocity[i] = w - particles.animatedVelocity[i];
    TriggerCollisionSubEmitters(state, const_cast<ParticleSystemRunState&>(runState), particles, i);
    particles.lifetime[i] -= energyLossOnCollision * particles.startLifetime[i];
    if (particles.usesCollisionEvents && result.colliderInstanceID != 0)
    {
        CollisionEvent event{point, n, v, result.colliderInstanceID, result.bodyInstanceID};
        if (state.moveWithTransform)
        {
            event.position = runState.localToWorld.MultiplyPoint3(point);
            event.normal = runState.localToWorld.MultiplyVector3(n);
            event.velocity = runState.localToWorld.MultiplyVector3(v);
        }
        particles.collisionEvents.AddEvent(event);
    }
}
