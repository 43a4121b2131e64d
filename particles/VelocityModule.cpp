/*
 * Adds the module's per-axis curve velocity to particles in two ways and bounds the travel it can
 * cause. Update adds the velocity at the current age for a range of a running system, while
 * UpdateProcedural serves a whole rebuilt buffer and also adds the distance travelled so far to
 * the positions. Both draw a particle's random values from its seed, so they evaluate the curves
 * with the same values and nothing has to be stored per particle.
 */
#include "particles/VelocityModule.h"
#include "core/math/AABB.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystem.h"

namespace
{
struct AxisRandom
{
    float x, y, z;
};

// The three random values of a particle: fixed for its life.
AxisRandom Draw(uint32_t seed)
{
    // The generator is local and starts from the particle's own seed, so repeated calls give the
    // same three values. The draws must stay in the order x, y, z, or existing seeds would give
    // different motion.
    XorshiftRandom random(seed + kParticleRandomVelocity);
    AxisRandom r;
    r.x = random.GetLegacyFloat();
    r.y = random.GetLegacyFloat();
    r.z = random.GetLegacyFloat();
    return r;
}
} // namespace

void VelocityModule::Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end)
{
    Matrix4x4f m;
    const bool convert = ParticleSystem::GetMatrices(!state.moveWithTransform, inWorldSpace, runState.localToWorld, m);
    // With three constants neither age nor seed matters, so one velocity is converted once and
    // shared by the whole range.
    if (x.minMaxState == kMinMaxScalar && y.minMaxState == kMinMaxScalar && z.minMaxState == kMinMaxScalar)
    {
        Vector3f v(x.scalar, y.scalar, z.scalar);
        if (convert)
            v = m.MultiplyVector3(v);
        for (size_t i = first; i < end; ++i)
            particles.animatedVelocity[i] += v;
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const float t = particles.NormalizedAge(i);
        const AxisRandom r = Draw(particles.randomSeed[i]);
        Vector3f v(x.Evaluate(t, r.x), y.Evaluate(t, r.y), z.Evaluate(t, r.z));
        if (convert)
            v = m.MultiplyVector3(v);
        particles.animatedVelocity[i] += v;
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles)
{
    Matrix4x4f m;
    const bool convert = ParticleSystem::GetMatrices(!state.moveWithTransform, inWorldSpace, runState.localToWorld, m);
    // The integrals are built once per axis, ahead of the loop, because they depend on the curves
    // alone. They run over normalized age, so multiplying by the lifetime gives distance: a
    // constant 2 at half of a 4 second life integrates to 1, and 1 * 4 is 4 units.
    const MinMaxCurveIntegral ix(x, false), iy(y, false), iz(z, false);
    const size_t count = particles.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = particles.NormalizedAge(i);
        const float life = particles.startLifetime[i];
        const AxisRandom r = Draw(particles.randomSeed[i]);
        Vector3f displacement(life * ix.Evaluate(t, r.x), life * iy.Evaluate(t, r.y), life * iz.Evaluate(t, r.z));
        Vector3f v(x.Evaluate(t, r.x), y.Evaluate(t, r.y), z.Evaluate(t, r.z));
        if (convert)
        {
            // Both are directions, so they go through MultiplyVector3, which leaves the matrix's
            // translation out.
            displacement = m.MultiplyVector3(displacement);
            v = m.MultiplyVector3(v);
        }
        particles.position[i] += displacement;
        particles.animatedVelocity[i] += v;
    }
}

void VelocityModule::CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& localToWorld, float maxLifetime)
{
    const std::pair<float, float> rx = x.FindMinMaxIntegrated();
    const std::pair<float, float> ry = y.FindMinMaxIntegrated();
    const std::pair<float, float> rz = z.FindMinMaxIntegrated();
    // The integrated extremes are per unit of life. A range of 0 to 2 on x with maxLifetime 5
    // gives a box from 0 to 10.
    AABBMinMax box(Vector3f(rx.first, ry.first, rz.first) * maxLifetime, Vector3f(rx.second, ry.second, rz.second) * maxLifetime);
    if (inWorldSpace)
        box = WorldTravelInLocalSpace(box, localToWorld);
    boxMin = box.min;
    boxMax = box.max;
}
