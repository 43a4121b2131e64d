#pragma once
#include "scene/GlobalGameManager.h"

// Global graphics settings.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the camera subsystem.
class GraphicsSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
public:
    GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
