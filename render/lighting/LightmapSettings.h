#pragma once
#include "scene/LevelGameManager.h"

// The scene's lightmaps and global-illumination settings.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the lighting subsystem.
class LightmapSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT(LightmapSettings, LevelGameManager)
public:
    LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};
