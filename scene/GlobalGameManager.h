#pragma once
#include "scene/GameManager.h"

// Base of the managers that live for the whole run.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the manager table.
class GlobalGameManager : public GameManager
{
    QUARN_DECLARE_OBJECT(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}
};
