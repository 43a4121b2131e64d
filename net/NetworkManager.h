#pragma once
#include "scene/GlobalGameManager.h"

// Legacy networking state.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the networking subsystem.
class NetworkManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(NetworkManager, GlobalGameManager)
public:
    NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
