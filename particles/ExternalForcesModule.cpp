/*
 * Pushes particles with the scene's wind sources in two stages. CollectWindZones copies each
 * source that still has a transform into the run state, with its pulse already worked into the
 * strength. Update then reads only that snapshot and adds to the velocities, and ReleaseWindZones
 * empties it, so a collect has to come before each update that should feel wind.
 */
#include "particles/ExternalForcesModule.h"
#include "core/math/AABB.h"
#include "core/math/Sphere.h"
#include "particles/ParticleBuffer.h"
#include "render/trees/WindSource.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>

void ExternalForcesModule::CollectWindZones(ParticleSystemRunState& runState)
{
    // Starting from an empty list keeps a repeated collect from doubling the wind.
    runState.windZones.clear();
    List<WindSource>& sources = WindSource::GetSources();
    const TimeManager& time = GetTimeManager();
    const float theta = float(time.GetTimeSinceLevelLoad()) * 3.1415927f;
    for (ListNode<WindSource>* node = sources.Begin(); node != sources.End(); node = node->GetNext())
    {
        const WindSource* source = node->GetOwner();
        const Quarn::GameObject* object = source != nullptr ? source->gameObject.Dereference() : nullptr;
        const Transform* transform = object != nullptr ? object->GetTransformPtr() : nullptr;
        // A source whose game object is gone has no place to blow from.
        if (transform == nullptr)
            continue;
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        WindZoneSnapshot zone;
        zone.position = transform->GetPosition();
        // Not normalized here, so the length of this axis scales the push as well.
        zone.direction = Vector3f(matrix[8], matrix[9], matrix[10]);
        zone.mode = source->mode;
        zone.radius = source->radius;
        const float f = theta * source->pulseFrequency;
        // The average of three cosines of different speed, within about -1..1. At time 0 it is
        // 0.999, so strength 2 with pulse magnitude 0.5 gives 2 * 1.4995 = 2.999.
        const float pulse = (std::cos(f) + std::cos(0.375f * f) + std::cos(0.05f * f)) * 0.333f;
        zone.strength = source->strength * (source->pulseMagnitude * pulse + 1.0f);
        runState.windZones.push_back(zone);
    }
}

void ExternalForcesModule::ReleaseWindZones(ParticleSystemRunState& runState)
{
    runState.windZones.clear_dealloc();
}

void ExternalForcesModule::Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end, float dt) const
{
    // The zones are in world space; m stays identity for world simulation and otherwise brings
    // them into the emitter's space.
    Matrix4x4f m;
    m.SetIdentity();
    if (state.moveWithTransform)
        runState.localToWorld.InvertAffine(m);
    const AABB systemBox((runState.boundsMin + runState.boundsMax) * 0.5f, (runState.boundsMax - runState.boundsMin) * 0.5f);
    for (const WindZoneSnapshot& zone : runState.windZones)
    {
        const float s = zone.strength * multiplier;
        if (zone.mode == 0)
        {
            const Vector3f dv = m.MultiplyVector3(zone.direction) * (s * dt);
            for (size_t i = first; i < end; ++i)
                particles.velocity[i] += dv;
        }
        else if (zone.mode == 1)
        {
            const Vector3f c = m.MultiplyPoint3(zone.position);
            // A sphere that misses the system's box is dropped before the loop over the particles.
            if (!Sphere::IntersectsAABB(Sphere(c, zone.radius), systemBox))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                // Runs from the particle to the centre, so a positive strength pulls inward.
                const Vector3f v = c - particles.position[i];
                const float length = Magnitude(v);
                const Vector3f n = length > 1e-5f ? v / length : Vector3f(0, 0, 0);
                // The push fades with the square of the distance: at half the radius 1 - 0.25 =
                // 0.75 of it is left, and from the radius outward nothing, thanks to the clamp.
                const float q = std::clamp(length / zone.radius, 0.0f, 1.0f);
                particles.velocity[i] += n * (s * (1.0f - q * q) * dt);
            }
        }
    }
}
