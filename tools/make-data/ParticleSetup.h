#pragma once
// The emission of a particle system the data builder makes: particles of one
// start speed, size and lifetime, emitted at a steady rate and in one burst
// at the start of each cycle. Without a shape they leave the system's origin
// along its forward axis; with the sphere they leave its surface outwards.
#include "particles/ParticleSystem.h"

struct ParticleSetup
{
    float speed = 0.0f;
    float size = 1.0f;
    float lifetime = 100.0f;
    float rate = 0.0f;   // particles per second
    uint16_t burst = 0;  // particles at the cycle's start
    bool sphere = false; // from the surface of a unit sphere
    float sphereRadius = 1.0f;
    bool looping = true;
    float cycle = 5.0f;  // the cycle's length, in seconds
};

inline void SetUpParticles(ParticleSystem& system, const ParticleSetup& setup)
{
    InitialModule& initial = system.GetInitialModule();
    initial.startSpeed.scalar = setup.speed;
    initial.startSize.scalar = setup.size;
    initial.startLifetime.scalar = setup.lifetime;
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = setup.sphere;
    if (setup.sphere)
    {
        shape.type = ShapeModule::kShapeSphereSurface;
        shape.radius = setup.sphereRadius;
    }
    EmissionModule& emission = system.GetEmissionModule();
    emission.rate.scalar = setup.rate;
    emission.m_BurstCount = setup.burst > 0 ? 1 : 0;
    emission.burstTime[0] = 0.0f;
    emission.burstParticleCount[0] = setup.burst;
    ParticleSystemState& state = system.GetState();
    state.looping = setup.looping;
    state.lengthInSec = setup.cycle;
}
