#pragma once
#include "scene/Behaviour.h"

// Forwards cloud-service events to the scene.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the cloud services.
class CloudServiceHandlerBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT(CloudServiceHandlerBehaviour, Behaviour)
public:
    CloudServiceHandlerBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
