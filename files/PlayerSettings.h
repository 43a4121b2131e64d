#pragma once
#include "scene/GlobalGameManager.h"

// The player's global settings.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the player settings.
class PlayerSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(PlayerSettings, GlobalGameManager)
public:
    PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void PostInitializeClass() {}
    static void CleanupClass() {}
};
