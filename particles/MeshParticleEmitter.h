#pragma once
#include "particles/ParticleEmitter.h"

// Legacy emitter on the surface of a mesh.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the legacy particles.
class MeshParticleEmitter : public ParticleEmitter
{
    QUARN_DECLARE_OBJECT(MeshParticleEmitter, ParticleEmitter)
public:
    MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
