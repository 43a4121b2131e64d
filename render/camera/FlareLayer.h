#pragma once
#include "scene/Behaviour.h"

// Lets a camera draw lens flares.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the lens flares.
class FlareLayer : public Behaviour
{
    QUARN_DECLARE_OBJECT(FlareLayer, Behaviour)
public:
    FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
