#pragma once
#include "scene/GlobalGameManager.h"

// Settings of the cloud web services.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the cloud services.
class CloudWebServicesManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(CloudWebServicesManager, GlobalGameManager)
public:
    CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
