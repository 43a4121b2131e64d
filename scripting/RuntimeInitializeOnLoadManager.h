#pragma once
#include "scene/GlobalGameManager.h"

// The managed methods run when the player loads.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the scripting bridge.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(RuntimeInitializeOnLoadManager, GlobalGameManager)
public:
    RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
