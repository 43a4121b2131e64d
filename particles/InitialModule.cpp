/*
 * Gives new particles their start values and opens each simulation step with gravity.
 * InitializeParticles fills slots that already exist, while InitializeFromPendingEmission appends
 * only particles that would still be alive; both write through WriteStartValues and draw from
 * m_Random, so the order of draws decides the result for a given seed. ResetSeed restarts that
 * generator. Update adds gravity and clears the velocities that later modules build up again.
 */
#include "particles/InitialModule.h"
#include "core/log/LogOutput.h"
#include "core/math/Matrix4x4.h"
#include "core/utility/ModuleInterfaces.h"
#include "particles/ParticleBuffer.h"
#include "physics/IPhysics.h"
#include <algorithm>
#include <atomic>

namespace
{
// Set by the first system that needs gravity without a physics module; update
// jobs of several systems may get here at once, so it is a test-and-set.
std::atomic<bool> s_GravityWarned{false};

const char* const kGravityWarning =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for gravity. "
    "Disable stripping in Player Settings to fix this.";

// One generator value split in two: r picks within the curves, b within the colour gradient.
struct StartDraw
{
    float r;
    uint32_t b;
};

StartDraw Draw(XorshiftRandom& random)
{
    const uint32_t w = random.Get();
    // b is the top eight of the 23 bits behind r, so the two rise together: low bits of 0x400000
    // give b = 128, the middle of both ranges. Size, lifetime, rotation and colour of a particle
    // are therefore linked, not independent.
    return {float(w & 0x7FFFFFu) * XorshiftRandom::kLegacyFloatScale, (w >> 15) & 0xFFu};
}
// Writes one new particle's start values at index i; its random seed is the
// generator's next value.
void WriteStartValues(ParticleBuffer& particles, size_t i, XorshiftRandom& random, const Vector3f& origin,
                      const Vector3f& direction, float lifetime, float startLifetime, float size, float rotation,
                      const ColorRGBA32& colour)
{
    particles.position[i] = origin;
    // Only the emitter's z axis; no start speed is multiplied in here.
    particles.velocity[i] = direction;
    particles.animatedVelocity[i] = Vector3f(0, 0, 0);
    particles.lifetime[i] = lifetime;
    particles.startLifetime[i] = startLifetime;
    particles.size[i] = size;
    particles.rotation[i] = rotation;
    // The arrays for angular velocity and rotation axes are written only if the buffer's flags say
    // it has them.
    if (particles.hasAngularVelocity)
        particles.angularVelocity[i] = 0.0f;
    particles.color[i] = colour;
    // The second generator value of each particle, after the one taken by Draw.
    particles.randomSeed[i] = random.Get();
    if (particles.hasRotationAxes)
        particles.rotationAxis[i] = Vector3f(0, 0, 1);
    for (int a = 0; a < particles.emitAccumulatorCount; ++a)
        particles.emitAccumulator[a][i] = 0.0f;
}
} // namespace

void ResetParticleGravityWarning()
{
    s_GravityWarned.store(false);
}

InitialModule::InitialModule() : ParticleSystemModule(true), m_Random(0)
{
}

void InitialModule::InitializeParticles(const ParticleSystemState& state, ParticleBuffer& particles, const Matrix4x4f& emitterMatrix, size_t first, float t)
{
    const size_t count = particles.array_size();
    // Nothing new means no draw either, so the generator stays where it was.
    if (first >= count)
        return;
    // All particles of one call share this place in the cycle: t = 2.5 in a cycle of 5 seconds
    // reads the curves at 0.5.
    const float u = t / state.lengthInSec;
    const uint32_t k = GradientKeyTime(u);
    CompactGradient forms[2];
    startColor.BuildOptimized(forms);
    const Vector3f origin = emitterMatrix.GetPosition();
    const Vector3f direction = emitterMatrix.GetAxisZ();
    for (size_t i = first; i < count; ++i)
    {
        const StartDraw d = Draw(m_Random);
        const ColorRGBA32 colour = startColor.Evaluate(forms, k, d.b);
        const float size = std::max(startSize.Evaluate(u, d.r), 0.0f);
        // The floor keeps the start lifetime above zero.
        const float life = std::max(startLifetime.Evaluate(u, d.r), 1e-5f);
        const float rotation = startRotation.Evaluate(u, d.r);
        // Newly born particles have their whole life left, so life is passed both as remaining and
        // as start lifetime.
        WriteStartValues(particles, i, m_Random, origin, direction, life, life, size, rotation, colour);
    }
}

void InitialModule::InitializeFromPendingEmission(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, const PendingEmission& pending)
{
    Matrix4x4f emitterMatrix;
    if (state.moveWithTransform)
        emitterMatrix.SetIdentity();
    else
        emitterMatrix = runState.localToWorld;
    const float u = pending.time / state.lengthInSec;
    const uint32_t k = GradientKeyTime(u);
    CompactGradient forms[2];
    startColor.BuildOptimized(forms);
    const Vector3f origin = emitterMatrix.GetPosition();
    const Vector3f direction = emitterMatrix.GetAxisZ();
    for (int32_t i = 0; i < pending.count; ++i)
    {
        // Drawn before it is known whether the particle survives. A skipped one uses up this value
        // but not the seed value in WriteStartValues.
        const StartDraw d = Draw(m_Random);
        const ColorRGBA32 colour = startColor.Evaluate(forms, k, d.b);
        const float size = std::max(startSize.Evaluate(u, d.r), 0.0f);
        const float rotation = startRotation.Evaluate(u, d.r);
        const float life = std::max(startLifetime.Evaluate(u, d.r), 0.0f);
        // The first spread particles are staggered in age, the rest share one age. With phase 0.5,
        // step 0.1, life 1 and age 0.8, index 1 has 1 - 0.8 - 0.15 = 0.05 left and is kept; index
        // 2 comes to -0.05 and is dropped.
        const float offset = int64_t(i) < pending.spread ? (float(i) + pending.phase) * pending.intervalTimesDt : 0.0f;
        const float remaining = life - pending.age - offset;
        if (remaining < 0.0f)
            continue;
        // The number of survivors is not known beforehand, so the buffer grows by one for each.
        const size_t n = particles.array_size();
        particles.array_resize(n + 1);
        WriteStartValues(particles, n, m_Random, origin, direction, remaining, life, size, rotation, colour);
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemState& state, const ParticleSystemRunState& runState) const
{
    Vector3f g;
    if (IPhysics* physics = GetIPhysics())
    {
        g = physics->GetGravity();
    }
    else
    {
        // The modifier is tested first, so a system without gravity does not use up the warning.
        // The exchange returns the old value, so only one of several simultaneous callers logs.
        if (gravityModifier != 0.0f && !s_GravityWarned.exchange(true))
            LogOutput(kGravityWarning, 0, "", __LINE__, 0x200, 0, 0);
        g = Vector3f(0.0f, -9.81f, 0.0f);
    }
    g = g * gravityModifier;
    // worldToLocal is the affine inverse of localToWorld (both set together).
    if (state.moveWithTransform)
        g = runState.worldToLocal.MultiplyVector3(g);
    return g;
}

void InitialModule::Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end, float dt) const
{
    const Vector3f g = GetGravity(state, runState) * dt;
    // Compares squared length, so a velocity change of up to about 0.0001 is skipped; g already
    // contains dt.
    if (g.x * g.x + g.y * g.y + g.z * g.z > 9.999999e-9f && first < end)
    {
        for (size_t i = first; i < end; ++i)
            particles.velocity[i] += g;
    }
    // Runs even when gravity was skipped, or the additions of the previous step would pile up.
    for (size_t i = first; i < end; ++i)
        particles.animatedVelocity[i] = Vector3f(0, 0, 0);
    if (particles.hasAngularVelocity)
    {
        for (size_t i = first; i < end; ++i)
            particles.angularVelocity[i] = 0.0f;
    }
}

void InitialModule::ResetSeed(const ParticleSystemState& state)
{
    // A stored seed of 0 stands for no fixed seed: the next counter value is used instead.
    const uint32_t seed = state.randomSeed != 0 ? state.randomSeed : GetSeedCounterNext();
    m_Random.SetSeed(seed);
}

void InitialModule::CheckConsistency()
{
    // The clamp comes before the rebuild, so the cache is made from the limited scalar.
    startLifetime.scalar = std::clamp(startLifetime.scalar, 0.05f, 100000.0f);
    startLifetime.RebuildCache();
    startSize.scalar = std::max(startSize.scalar, 0.0f);
    startSize.RebuildCache();
    maxNumParticles = std::max(maxNumParticles, 0);
}
