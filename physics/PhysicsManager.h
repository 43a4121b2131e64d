#pragma once
#include "scene/GlobalGameManager.h"

// Global physics settings.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the physics subsystem.
class PhysicsManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(PhysicsManager, GlobalGameManager)
public:
    PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
