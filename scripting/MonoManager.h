#pragma once
#include "scene/GlobalGameManager.h"

// The scripting manager's engine object.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the scripting bridge.
class MonoManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(MonoManager, GlobalGameManager)
public:
    MonoManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
