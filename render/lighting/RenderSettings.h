#pragma once
#include "scene/LevelGameManager.h"

// Ambient light, fog and skybox of the scene.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the lighting subsystem.
class RenderSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT(RenderSettings, LevelGameManager)
public:
    RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void PostInitializeClass() {}
    static void CleanupClass() {}
};
