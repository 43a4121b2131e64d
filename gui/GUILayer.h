#pragma once
#include "scene/Behaviour.h"

// Lets a camera draw the screen-space GUI elements.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the GUI subsystem.
class GUILayer : public Behaviour
{
    QUARN_DECLARE_OBJECT(GUILayer, Behaviour)
public:
    GUILayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
