#pragma once
#include "scene/GlobalGameManager.h"

// The master-server lists of legacy networking.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the networking subsystem.
class MasterServerInterface : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(MasterServerInterface, GlobalGameManager)
public:
    MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
