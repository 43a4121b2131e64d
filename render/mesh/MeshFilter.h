#pragma once
#include "scene/Component.h"

// Holds the mesh that a mesh renderer draws.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the mesh subsystem.
class MeshFilter : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(MeshFilter, Quarn::Component)
public:
    MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
