#pragma once
#include "scene/Component.h"

// Base of the legacy particle emitters.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the legacy particles.
class ParticleEmitter : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(ParticleEmitter, Quarn::Component)
public:
    ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
