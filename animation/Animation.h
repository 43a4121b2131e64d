#pragma once
#include "scene/Behaviour.h"

// Plays animation clips on its game object.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the legacy animation.
class Animation : public Behaviour
{
    QUARN_DECLARE_OBJECT(Animation, Behaviour)
public:
    Animation(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
