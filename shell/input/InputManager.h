#pragma once
#include "scene/GlobalGameManager.h"

// Input axes and the state of keys, touches and sensors.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the input manager.
class InputManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(InputManager, GlobalGameManager)
public:
    InputManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
