/*
 * Applies the rotation curve either step by step, as angular velocity, or in one go, as its
 * integral. Both draw the same random value per particle, so they follow the same curve.
 */
#include "particles/RotationModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"

void RotationModule::Update(ParticleBuffer& particles, size_t first, size_t end)
{
    if (!particles.hasAngularVelocity)
        return;
    for (size_t i = first; i < end; ++i)
    {
        const float r = ParticleRandom(particles.randomSeed[i], kParticleRandomRotation);
        particles.angularVelocity[i] += curve.Evaluate(particles.NormalizedAge(i), r);
    }
}

void RotationModule::IntegrateProcedural(ParticleBuffer& particles)
{
    const MinMaxCurveIntegral integral(curve, false);
    const size_t count = particles.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float r = ParticleRandom(particles.randomSeed[i], kParticleRandomRotation);
        // The lifetime turns normalized age into seconds: a constant 2 over half of a 4 second
        // life gives 4 * 1 = 4 radians.
        particles.rotation[i] += particles.startLifetime[i] * integral.Evaluate(particles.NormalizedAge(i), r);
    }
}
