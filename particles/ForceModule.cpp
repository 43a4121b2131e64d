/*
 * Applies an acceleration per axis to the particles, either step by step or all at once for a
 * rebuilt buffer. Update evaluates the curves at the current age and adds force times dt to the
 * velocity. IntegrateProcedural reaches velocity and displacement directly through the integrals
 * of the same curves, and CalculateBounds takes its box from the extremes of the double integral.
 * SeedDraws gives both paths the same three values per particle as long as randomizePerFrame is
 * off.
 */
#include "particles/ForceModule.h"
#include "core/math/AABB.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystem.h"

namespace
{
// The three random values of a particle fixed for its life.
void SeedDraws(uint32_t seed, float r[3])
{
    // A fresh generator on each call makes the values repeatable without storing them. The added
    // constant sets this sequence apart from one started on the bare seed.
    XorshiftRandom random(seed + kParticleRandomForce);
    for (int a = 0; a < 3; ++a)
        r[a] = random.GetLegacyFloat();
}
} // namespace

void ForceModule::Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    const bool convert = ParticleSystem::GetMatrices(!state.moveWithTransform, inWorldSpace, runState.localToWorld, m);
    // With three constants the force is the same for the whole range, so it is converted once and
    // no curve is evaluated.
    if (x.minMaxState == kMinMaxScalar && y.minMaxState == kMinMaxScalar && z.minMaxState == kMinMaxScalar)
    {
        Vector3f f(x.scalar, y.scalar, z.scalar);
        if (convert)
            f = m.MultiplyVector3(f);
        const Vector3f dv = f * dt;
        for (size_t i = first; i < end; ++i)
            particles.velocity[i] += dv;
        // The shared generator moves on as if every particle had drawn.
        if (randomizePerFrame)
        {
            // Three per particle, as many as the curve path takes, so later values do not depend
            // on which path ran.
            for (size_t i = first; i < end; ++i)
                for (int a = 0; a < 3; ++a)
                    random.Get();
        }
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const float t = particles.NormalizedAge(i);
        float r[3];
        if (randomizePerFrame)
        {
            // These come from the module's shared generator, so a particle's values depend on its
            // place in the loop.
            for (int a = 0; a < 3; ++a)
                r[a] = random.GetLegacyFloat();
        }
        else
        {
            SeedDraws(particles.randomSeed[i], r);
        }
        Vector3f f(x.Evaluate(t, r[0]), y.Evaluate(t, r[1]), z.Evaluate(t, r[2]));
        if (convert)
            f = m.MultiplyVector3(f);
        particles.velocity[i] += f * dt;
    }
}

void ForceModule::IntegrateProcedural(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles)
{
    Matrix4x4f m;
    const bool convert = ParticleSystem::GetMatrices(!state.moveWithTransform, inWorldSpace, runState.localToWorld, m);
    // v holds the single integrals for velocity, p the double ones for displacement; both are
    // built once for the whole buffer.
    const MinMaxCurveIntegral v[3] = {MinMaxCurveIntegral(x, false), MinMaxCurveIntegral(y, false), MinMaxCurveIntegral(z, false)};
    const MinMaxCurveIntegral p[3] = {MinMaxCurveIntegral(x, true), MinMaxCurveIntegral(y, true), MinMaxCurveIntegral(z, true)};
    const size_t count = particles.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float L = particles.startLifetime[i];
        const float t = particles.NormalizedAge(i);
        float r[3];
        SeedDraws(particles.randomSeed[i], r);
        // The curves run over normalized age, so each integration needs a factor L to get back to
        // seconds. A constant force of 2 with L = 4 at t = 0.5 gives dv = 4 * 1 = 4 and dp = 16 *
        // 0.25 = 4, the same as 2 seconds of acceleration 2.
        Vector3f dv(L * v[0].Evaluate(t, r[0]), L * v[1].Evaluate(t, r[1]), L * v[2].Evaluate(t, r[2]));
        Vector3f dp(L * L * p[0].Evaluate(t, r[0]), L * L * p[1].Evaluate(t, r[1]), L * L * p[2].Evaluate(t, r[2]));
        if (convert)
        {
            dv = m.MultiplyVector3(dv);
            dp = m.MultiplyVector3(dp);
        }
        // Holds only the travel caused by the force; what the particle covers with its start
        // velocity is not in it.
        particles.position[i] += dp;
        particles.velocity[i] += dv;
    }
}

void ForceModule::CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& matrix, float maxLifetime)
{
    // Displacement grows with the square of the lifetime: three times the life gives nine times
    // the box.
    const float l2 = maxLifetime * maxLifetime;
    const std::pair<float, float> rx = x.FindMinMaxDoubleIntegrated();
    const std::pair<float, float> ry = y.FindMinMaxDoubleIntegrated();
    const std::pair<float, float> rz = z.FindMinMaxDoubleIntegrated();
    AABBMinMax box(Vector3f(rx.first, ry.first, rz.first) * l2, Vector3f(rx.second, ry.second, rz.second) * l2);
    if (inWorldSpace)
        box = WorldTravelInLocalSpace(box, matrix);
    boxMin = box.min;
    boxMax = box.max;
}
