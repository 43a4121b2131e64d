#pragma once
#include "scene/Transform.h"

// The transform of user-interface objects: a rectangle placed inside its parent's rectangle.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the transform hierarchy.
namespace UI
{
class RectTransform : public Transform
{
    QUARN_DECLARE_OBJECT(RectTransform, Transform)
public:
    RectTransform(MemLabelIdentifier label, ObjectCreationMode mode) : Transform(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
} // namespace UI
