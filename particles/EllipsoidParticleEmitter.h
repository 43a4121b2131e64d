#pragma once
#include "particles/ParticleEmitter.h"

// Legacy emitter inside an ellipsoid.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the legacy particles.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    QUARN_DECLARE_OBJECT(EllipsoidParticleEmitter, ParticleEmitter)
public:
    EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
