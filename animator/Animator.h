#pragma once
#include "scene/Behaviour.h"

// Evaluates an animator controller on its game object.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the animator subsystem.
class Animator : public Behaviour
{
    QUARN_DECLARE_OBJECT(Animator, Behaviour)
public:
    Animator(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Class hooks run by the class registry.
    // The class initialisation builds the muscle-curve name table and registers
    // the old field names of the stored state constant.
    static void InitializeClass();
    static void CleanupClass() {}
};
