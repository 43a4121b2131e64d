#pragma once
#include "scene/GlobalGameManager.h"

// Frame time, fixed steps and time scale.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the time manager.
class TimeManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(TimeManager, GlobalGameManager)
public:
    TimeManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
