#pragma once
#include "scene/Object.h"

// Base of the global and per-scene managers held in the manager table.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the manager table.
class GameManager : public Object
{
    QUARN_DECLARE_OBJECT(GameManager, Object)
public:
    GameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
};
