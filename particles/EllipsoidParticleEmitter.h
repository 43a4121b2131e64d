#pragma once
#include "particles/ParticleEmitter.h"

// Legacy emitter that places new particles in an ellipsoid (or an
// ellipsoidal shell) around itself and can give them velocity around and away
// from its centre.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    QUARN_DECLARE_OBJECT(EllipsoidParticleEmitter, ParticleEmitter)
public:
    EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    // Class hooks run by the class registry: the ellipsoid generator restarts
    // from its seed after every scene load.
    static void InitializeClass();
    static void CleanupClass();

    void InitParticles(LegacyParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& particleMatrix,
                       int first) override;
    void InitParticle(LegacyParticle& p, const Vector3f& velocity, const Matrix3x3f& particleMatrix, float deltaTime);

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Radii along the emitter's axes.
    Vector3f m_Ellipsoid = Vector3f(1, 1, 1);
    // 0 fills the ellipsoid, 1 uses only its surface.
    float m_MinEmitterRange = 0.0f;
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid");
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
    CheckStoredVector(transfer, m_Ellipsoid, "m_Ellipsoid", kMaxStoredParticleMotion, Vector3f(1.0f, 1.0f, 1.0f));
    CheckStoredFloat(transfer, m_MinEmitterRange, "m_MinEmitterRange", kMaxStoredParticleMotion, 0.0f);
}
