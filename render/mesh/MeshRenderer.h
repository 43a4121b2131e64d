#pragma once
#include "render/mesh/Renderer.h"

// Draws the mesh of its game object's mesh filter.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the renderers.
class MeshRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(MeshRenderer, Renderer)
public:
    MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
};
