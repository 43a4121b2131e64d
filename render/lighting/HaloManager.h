#pragma once
#include "scene/LevelGameManager.h"

// Draws the halos of the scene's lights.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the halos.
class HaloManager : public LevelGameManager
{
    QUARN_DECLARE_OBJECT(HaloManager, LevelGameManager)
public:
    HaloManager(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};
