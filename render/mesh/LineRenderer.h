#pragma once
#include "render/mesh/Renderer.h"

// Draws a strip along a list of points.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the renderers.
class LineRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(LineRenderer, Renderer)
public:
    LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode, kRendererLine) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
};
