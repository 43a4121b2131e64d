#pragma once
#include "scene/GlobalGameManager.h"

// The assets reachable by path from scripts.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the resource manager.
class ResourceManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(ResourceManager, GlobalGameManager)
public:
    ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }
};
