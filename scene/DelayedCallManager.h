#pragma once
#include "scene/GlobalGameManager.h"

// Calls scheduled for fixed points of the frame.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the delayed calls.
class DelayedCallManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)
public:
    DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
