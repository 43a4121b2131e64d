#pragma once
#include "scene/Behaviour.h"

// A script component: a behaviour bound to a managed script instance.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the scripting bridge.
class MonoBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
