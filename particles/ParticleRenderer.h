#pragma once
#include "render/mesh/Renderer.h"

// Draws the particles of a legacy emitter.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the legacy particles.
class ParticleRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(ParticleRenderer, Renderer)
public:
    ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode) {}
};
