#pragma once
#include "scene/GameManager.h"

// Base of the managers that belong to the loaded scene.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the manager table.
class LevelGameManager : public GameManager
{
    QUARN_DECLARE_OBJECT(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}
};
