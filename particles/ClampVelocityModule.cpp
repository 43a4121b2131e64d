#include "particles/ClampVelocityModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleSystem.h"
#include <algorithm>
#include <cmath>

namespace
{
// Above the limit, the value is pulled toward it by the fraction dampen.
inline float Limit(float s, float limit, float dampen)
{
    return s > limit ? limit * dampen + (1.0f - dampen) * s : s;
}
inline float LimitSigned(float v, float limit, float dampen)
{
    const float s = Limit(std::fabs(v), limit, dampen);
    return v < 0.0f ? -s : s;
}
} // namespace

void ClampVelocityModule::Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end)
{
    if (!separateAxis)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float r1 = ParticleRandom(particles.randomSeed[i], kParticleRandomClampVelocity);
            const float limit = magnitude.Evaluate(particles.NormalizedAge(i), r1);
            const Vector3f total = particles.velocity[i] + particles.animatedVelocity[i];
            const float s = Magnitude(total);
            const Vector3f n = s > 1e-5f ? total / s : Vector3f(0, 0, 0);
            particles.velocity[i] = n * Limit(s, limit, dampen) - particles.animatedVelocity[i];
        }
        return;
    }
    Matrix4x4f toSimulation, toModule;
    const bool convert = ParticleSystem::GetMatrixPair(!state.moveWithTransform, inWorldSpace, runState.localToWorld, toSimulation, toModule);
    for (size_t i = first; i < end; ++i)
    {
        XorshiftRandom random(particles.randomSeed[i] + kParticleRandomClampVelocity);
        const float r1 = random.GetLegacyFloat();
        const float r2 = random.GetLegacyFloat();
        const float r3 = random.GetLegacyFloat();
        const float t = particles.NormalizedAge(i);
        const float lx = x.Evaluate(t, r1), ly = y.Evaluate(t, r2), lz = z.Evaluate(t, r3);
        Vector3f total = particles.velocity[i] + particles.animatedVelocity[i];
        if (convert)
            total = toModule.MultiplyVector3(total);
        Vector3f limited(LimitSigned(total.x, lx, dampen), LimitSigned(total.y, ly, dampen), LimitSigned(total.z, lz, dampen));
        if (convert)
            limited = toSimulation.MultiplyVector3(limited);
        particles.velocity[i] = limited - particles.animatedVelocity[i];
    }
}

void ClampVelocityModule::CheckConsistency()
{
    // A stored NaN counts as 0, like every value below the range.
    dampen = dampen > 0.0f ? std::min(dampen, 1.0f) : 0.0f;
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        curve->scalar = std::max(curve->scalar, 0.0f);
        curve->RebuildCache();
    }
}
