#pragma once
#include "scene/NamedObject.h"

// Vertex data and sub-meshes.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the mesh subsystem.
class Mesh : public NamedObject
{
    QUARN_DECLARE_OBJECT(Mesh, NamedObject)
public:
    Mesh(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }
};
