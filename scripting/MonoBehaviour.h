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

    // Runs the two cached script callbacks of the disable-and-destroy step
    // when the behaviour's state calls for them. The callbacks belong to the
    // script instance, which comes with the scripting bridge: a behaviour
    // without one has nothing to run, and the answer is false.
    bool InvokeCachedCallbackPair() { return false; }

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
