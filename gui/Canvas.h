#pragma once
#include "scene/Behaviour.h"

// The root of a user-interface hierarchy and its batches.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the canvas.
namespace UI
{
class Canvas : public Behaviour
{
    QUARN_DECLARE_OBJECT(Canvas, Behaviour)
public:
    Canvas(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
} // namespace UI
