/*
 * Advances the legacy particles by one frame step in a single pass over their array and rebuilds
 * the emitter's box from the survivors. Update is the entry: it deals with an empty array and the
 * autodestruct state, then hands the rest to UpdateParticles. The caller must have filled the
 * largest size and energy in the frame info, as the grown size is derived from them.
 */
#include "particles/ParticleAnimator.h"
#include "core/math/ColorBlend.h"
#include "particles/LegacyParticlesModule.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(ParticleAnimator)


ParticleAnimator::ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode)
{
    const uint8_t alphas[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = ColorRGBA32(255, 255, 255, alphas[i]);
}

void ParticleAnimator::InitializeClass() { RegisterLegacyRandomReset(&ResetLegacyAnimatorRandom); }
void ParticleAnimator::CleanupClass() { UnregisterLegacyRandomReset(&ResetLegacyAnimatorRandom); }

bool ParticleAnimator::ShouldAutodestruct(const EmitterFrameInfo& info) const
{
    // Having seen particles is enough by itself; a state that is only armed also needs an emitter
    // that has emitted and has stopped.
    return m_Autodestruct != kAutodestructOff && IsInPlayMode() &&
           (m_Autodestruct == kAutodestructSeenParticles || (info.hasEmitted && !info.emitting));
}

void ParticleAnimator::Update(LegacyParticleArray& particles, EmitterFrameInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        // The whole game object goes at the next processing of delayed calls.
        if (ShouldAutodestruct(info) && GetGameObjectPtr() != nullptr)
            ScheduleObjectDestruction(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Comes before the stop test, so a stopped animator still notes that particles existed.
    if (m_Autodestruct == kAutodestructArmed)
        m_Autodestruct = kAutodestructSeenParticles;
    if (m_StopSimulation)
        return;
    info.bounds.SetEmpty();
    UpdateParticles(particles, info, deltaTime);
    // The largest size a particle reaches over its life.
    if (m_SizeGrow >= 0.0f)
        info.maxGrownParticleSize = info.maxParticleSize * std::pow(1.0f + m_SizeGrow, info.maxEnergy);
    else
        info.maxGrownParticleSize = info.maxParticleSize;
}

void ParticleAnimator::UpdateParticles(LegacyParticleArray& particles, EmitterFrameInfo& info, float deltaTime)
{
    const Vector3f force = m_Force * deltaTime;
    Vector3f axis = m_WorldRotationAxis;
    if (const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr)
    {
        // The turn axis must be in the space the velocities use, so only the axis given in the
        // other space is transformed.
        if (info.worldSpace)
            axis = transform->TransformDirection(m_LocalRotationAxis) + m_WorldRotationAxis;
        else
            axis = transform->InverseTransformDirection(m_WorldRotationAxis) + m_LocalRotationAxis;
    }
    else
        axis = m_WorldRotationAxis + m_LocalRotationAxis;
    const Vector3f turn = axis * deltaTime;
    // The power makes the loss independent of the step: damping 0.5 over two steps of 0.5 s gives
    // 0.707 × 0.707 = 0.5.
    const float damping = std::pow(m_Damping, deltaTime);
    const float grow = std::pow(1.0f + m_SizeGrow, deltaTime);
    const Vector3f randomForce = m_RndForce * deltaTime;
    // Keys from death to birth.
    const uint32_t keys[5] = {m_ColorAnimation[4].GetUInt32(), m_ColorAnimation[3].GetUInt32(), m_ColorAnimation[2].GetUInt32(),
                              m_ColorAnimation[1].GetUInt32(), m_ColorAnimation[0].GetUInt32()};
    XorshiftRandom& random = GetLegacyAnimatorRandom();

    size_t i = 0;
    while (i < particles.size())
    {
        LegacyParticle& p = particles[i];
        p.energy -= deltaTime;
        // Written as a negation so that a NaN energy also counts as dead.
        if (!(p.energy > 0.0f))
        {
            // The last record fills the hole and is processed next.
            p = particles.back();
            particles.resize_uninitialized(particles.size() - 1);
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // Energy 2.5 of 4 gives q = 2.5, so k = 2 and t = 128, halfway between keys 2 and 3.
            // The cap keeps k + 1 within the five keys.
            float q = std::min(p.energy * 4.0f / p.startEnergy, 3.99999f);
            // Catches negative and NaN values, whose conversion to unsigned would be undefined.
            if (!(q >= 0.0f))
                q = 0.0f;
            const uint32_t k = uint32_t(q);
            const uint32_t t = uint32_t((q - float(k)) * 255.0f + 0.5f);
            p.color = ColorRGBA32::FromUInt32(BlendColorWords(keys[k], keys[k + 1], t));
        }
        p.velocity = p.velocity * damping + force;
        for (int axisIndex = 0; axisIndex < 3; ++axisIndex)
        {
            const float r = random.GetLegacyFloat();
            // Amounts to randomForce × (1 − 2r): r = 0.25 adds half the force, r = 0.75 subtracts
            // half.
            p.velocity[axisIndex] += randomForce[axisIndex] * (1.0f - r) - randomForce[axisIndex] * r;
        }
        p.velocity = p.velocity + Cross(turn, p.velocity);
        // Uses the velocity already changed in this step.
        p.position = p.position + p.velocity * deltaTime;
        p.size *= grow;
        info.bounds.Encapsulate(p.position);
        p.rotation += p.angularVelocity * deltaTime;
        ++i;
    }
}
