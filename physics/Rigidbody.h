#pragma once
#include "scene/Component.h"

// A body moved by the physics simulation.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the physics subsystem.
class Rigidbody : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Rigidbody, Quarn::Component)
public:
    Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
