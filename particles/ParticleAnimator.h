#pragma once
#include "scene/Component.h"

// Animates the particles of a legacy emitter.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the legacy particles.
class ParticleAnimator : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(ParticleAnimator, Quarn::Component)
public:
    ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
