#pragma once
#include "scene/Component.h"

// A text drawn as a mesh in the scene.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the text subsystem.
class TextMesh : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(TextMesh, Quarn::Component)
public:
    TextMesh(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
