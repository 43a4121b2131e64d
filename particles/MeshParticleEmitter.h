#pragma once
#include "particles/ParticleEmitter.h"
#include "scene/PPtr.h"

class Mesh;

// Legacy emitter that places new particles on the vertices or on the
// triangles of a mesh (its sub-mesh 0) and can push them along the surface
// normal.
class MeshParticleEmitter : public ParticleEmitter
{
    QUARN_DECLARE_OBJECT(MeshParticleEmitter, ParticleEmitter)
public:
    MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    // Class hooks run by the class registry: the mesh generator restarts from
    // its seed after every scene load.
    static void InitializeClass();
    static void CleanupClass();

    // Both placement flags off, both normal velocities 0.
    void ResetToDefaults() override;

    void InitParticles(LegacyParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& particleMatrix,
                       int first) override;

    int GetVertexCursor() const { return m_VertexCursor; }

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_InterpolateTriangles = false;
    // Walks the vertices in order; takes precedence over interpolation.
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;
    PPtr<Mesh> m_Mesh;

private:
    struct Source;
    // After the energy draw and the choice of the point: the path, the offset
    // by the scaled point, the normal speed and the common rest.
    void FinishParticle(XorshiftRandom& random, LegacyParticle& p, const Source& source, const Vector3f& point,
                        const Vector3f& normal, float deltaTime);
    // A random vertex (one integer draw) after the energy draw; false when
    // the mesh has no vertex.
    bool FinishAtRandomVertex(XorshiftRandom& random, LegacyParticle& p, const Source& source, float deltaTime);
    // Two barycentric draws, then FinishParticle at the blended point.
    void FinishInTriangle(XorshiftRandom& random, LegacyParticle& p, const Source& source, uint32_t i0, uint32_t i1,
                          uint32_t i2, float deltaTime);
    void InitParticleFromVertex(XorshiftRandom& random, LegacyParticle& p, const Source& source, uint32_t vertex,
                                float deltaTime);
    bool InitParticleFromTriangle(XorshiftRandom& random, LegacyParticle& p, const Source& source, float deltaTime);
    bool InitParticleFromStrip(XorshiftRandom& random, LegacyParticle& p, const Source& source, float deltaTime);

    // Next vertex of the systematic walk; not serialized.
    int32_t m_VertexCursor = 0;
};

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
