#pragma once
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "particles/ParticleEmitter.h"
#include "scene/Component.h"

// Makes the particles of the legacy emitter on its game object live: each
// frame step of the emitter it ages them and removes the dead ones, blends
// their colour through five keys over their life, applies force, random
// force, damping and a turn of the velocity, moves, grows and turns them and
// rebuilds the emitter's box. With autodestruct armed it destroys the game
// object once a finished emitter has no particles left.
class ParticleAnimator : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(ParticleAnimator, Quarn::Component)
public:
    ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode);

    // Class hooks run by the class registry: the animator generator restarts
    // from its seed after every scene load.
    static void InitializeClass();
    static void CleanupClass();

    // Autodestruct states: off, armed, armed with particles seen.
    enum { kAutodestructOff = 0, kAutodestructArmed = 1, kAutodestructSeenParticles = 2 };

    // The frame step, called by the emitter's right after emission.
    void Update(LegacyParticleArray& particles, EmitterFrameInfo& info, float deltaTime);
    bool ShouldAutodestruct(const EmitterFrameInfo& info) const;
    void UpdateParticles(LegacyParticleArray& particles, EmitterFrameInfo& info, float deltaTime);

    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    // True arms (also re-arms a state that has seen particles), false turns off.
    void SetAutodestruct(bool value) { m_Autodestruct = value ? kAutodestructArmed : kAutodestructOff; }
    int GetAutodestructState() const { return m_Autodestruct; }

    // The serialized form; damping is clamped to [0, 1] after every transfer.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_DoesAnimateColor = true;
    ColorRGBA32 m_ColorAnimation[5];
    Vector3f m_WorldRotationAxis = Vector3f(0, 0, 0);
    Vector3f m_LocalRotationAxis = Vector3f(0, 0, 0);
    float m_SizeGrow = 0.0f;
    Vector3f m_RndForce = Vector3f(0, 0, 0);
    Vector3f m_Force = Vector3f(0, 0, 0);
    float m_Damping = 1.0f;
    bool m_StopSimulation = false;

private:
    int32_t m_Autodestruct = kAutodestructOff;
};

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(m_ColorAnimation[0], "colorAnimation[0]");
    transfer.Transfer(m_ColorAnimation[1], "colorAnimation[1]");
    transfer.Transfer(m_ColorAnimation[2], "colorAnimation[2]");
    transfer.Transfer(m_ColorAnimation[3], "colorAnimation[3]");
    transfer.Transfer(m_ColorAnimation[4], "colorAnimation[4]");
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow");
    transfer.Transfer(m_RndForce, "rndForce");
    transfer.Transfer(m_Force, "force");
    transfer.Transfer(m_Damping, "damping");
    transfer.Transfer(m_StopSimulation, "stopSimulation");
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    // Reading true keeps an armed state as it is.
    if (transfer.IsReading() && transfer.DidReadLastField())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructArmed;
    }
    m_Damping = m_Damping < 0.0f ? 0.0f : (m_Damping > 1.0f ? 1.0f : m_Damping);
}
