#pragma once
#include "scene/Component.h"

// A particle system with its modules.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the particle subsystem.
class ParticleSystem : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(ParticleSystem, Quarn::Component)
public:
    ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
