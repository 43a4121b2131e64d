#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "render/camera/RenderManager.h"
#include "scene/LevelGameManager.h"
#include <cstdint>

namespace Quarn
{
class Material;
}

// One halo: a soft glowing sprite at a world position.
struct Halo
{
    Vector3f position = Vector3f(0, 0, 0);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    // World units, half the sprite's width.
    float size = 1.0f;
    int32_t handle = 0;
    // Drawn only by cameras whose culling mask shares a bit with it.
    int32_t layerMask = 1;
};

// One vertex of the halo strip, in camera space.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(HaloVertex) == 24, "a halo vertex is 24 bytes");

// Draws the halos of the scene's lights, all in one triangle strip at render
// queue 3000 of the forward loop.
class HaloManager : public LevelGameManager, public Renderable
{
    QUARN_DECLARE_OBJECT(HaloManager, LevelGameManager)
public:
    enum
    {
        kRenderQueue = 3000,
        // 3120 halos of 21 vertices stay below 65536 vertices.
        kMaxHalos = 3120,
        kVerticesPerHalo = 21,
    };

    HaloManager(MemLabelIdentifier label, ObjectCreationMode mode);

    // Appends a halo with the defaults above; the handle is 1 for the first,
    // else the last halo's handle + 1.
    int AddHalo();
    // Both change the first halo with the handle; an unknown handle changes
    // nothing.
    void UpdateHalo(int handle, const ColorRGBA32& color, int layerMask, const Vector3f& position, float size);
    void DeleteHalo(int handle);
    const dynamic_array<Halo>& GetHalos() const { return m_Halos; }

    // Draws the halos for the render manager's current camera; nothing in a
    // replacement-shader render.
    void Render(const CullResults& cullResults, struct GlobalShaderProperties& properties);
    void RenderRenderable(const CullResults& cullResults) override;

    void AfterLoad(int loadMode) override;
    void ReleaseBeforeDelete() override;

private:
    dynamic_array<Halo> m_Halos;
    bool m_Registered;
};

// Writes the strip of the first min(count, 3120) halos as a camera with the
// given world-to-camera matrix and culling mask sees them (21 vertices per
// drawn halo) and answers how many halos were written. linear converts the
// colours from sRGB to linear.
int BuildHaloVertices(const Halo* halos, int count, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                      bool linear, HaloVertex* out);

// The manager of the scene's halo slot, or null.
HaloManager* GetHaloManager();

// The halo material, made from "Hidden/Internal-Halo" on first need; null
// while the shader is missing (it is searched again the next time).
Quarn::Material* GetHaloMaterial();
// Drops the cached halo material (it is made again on the next draw); for
// clean-up after the material was destroyed.
void ForgetHaloMaterial();
