#pragma once
#include "scene/Behaviour.h"

// Base of the screen-space GUI elements.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the GUI subsystem.
class GUIElement : public Behaviour
{
    QUARN_DECLARE_OBJECT(GUIElement, Behaviour)
public:
    // A new element is enabled and not yet in any behaviour manager.
    GUIElement(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) { SetEnabledFieldRaw(true); }
};
