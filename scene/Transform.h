#pragma once
#include "scene/Component.h"

// Places a game object in the scene relative to its parent transform.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the transform hierarchy.
class Transform : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Transform, Quarn::Component)
public:
    Transform(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}
};
