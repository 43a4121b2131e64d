#pragma once
#include "scene/Component.h"

// A component that can be enabled and disabled and then joins the update managers.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the behaviour managers.
class Behaviour : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Behaviour, Quarn::Component)
public:
    Behaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
