#pragma once
#include "scene/Component.h"

// Base of the collision shapes.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the physics subsystem.
class Collider : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Collider, Quarn::Component)
public:
    Collider(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
