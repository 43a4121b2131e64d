#pragma once
#include "render/mesh/Renderer.h"

// Draws a particle system's particles.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the particle subsystem.
class ParticleSystemRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)
public:
    ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
};
