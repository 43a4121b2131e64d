#pragma once
#include "render/mesh/Renderer.h"

// Draws a trail behind a moving object.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the renderers.
class TrailRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(TrailRenderer, Renderer)
public:
    TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTrail) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
};
