#pragma once
#include "scene/Behaviour.h"

// Culls and renders the scene.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the camera subsystem.
class Camera : public Behaviour
{
    QUARN_DECLARE_OBJECT(Camera, Behaviour)
public:
    Camera(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
