#pragma once
#include "core/math/AABB.h"
#include "render/mesh/Renderer.h"
#include <cstdint>

class ParticleSystem;

// Draws a particle system's particles.
// Registered with its class ID and base class. Holds, so far, the drawing
// settings the simulation reads (render mode and the stretch factors) and
// the particle bounds the system hands it after each update; its serialized
// form, drawing and visibility hooks come with the particle renderer.
class ParticleSystemRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)
public:
    enum ParticleRenderMode
    {
        kRenderBillboard = 0,
        kRenderStretched = 1,
        kRenderHorizontalBillboard = 2,
        kRenderVerticalBillboard = 3,
        kRenderMesh = 4,
    };

    ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}

    int32_t m_RenderMode = kRenderBillboard;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;

    // Stores the particle bounds (relative to this renderer's transform
    // position and rotation) and queues the renderer's scene update.
    void SetLocalBounds(const AABB& bounds);
    const AABB& GetLocalAABB() const { return m_LocalBounds; }
    // The bounds of the system and of its descendants without a renderer of
    // their own, in this renderer's frame, handed to SetLocalBounds.
    void TakeParticleBounds(ParticleSystem& system);

private:
    AABB m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};
