#include "render/lighting/ReflectionProbes.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryMacros.h"
#include "render/mesh/BaseRenderer.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture.h"
#include <limits>

namespace
{
ReflectionProbes* g_ReflectionProbes = nullptr;
}

bool ObjectReflectionProbe::operator==(const ObjectReflectionProbe& o) const
{
    return boxCenter == o.boxCenter && boxExtents == o.boxExtents && textureID == o.textureID &&
           hdrDecode == o.hdrDecode && position == o.position && boxProjection == o.boxProjection;
}

ReflectionProbes::ReflectionProbes() : m_DefaultTexture(0), m_DefaultIntensity(1.0f) {}

void ReflectionProbes::SetDefaultTexture(TextureID texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
}

void ReflectionProbes::UpdateDefaultRecord()
{
    ObjectReflectionProbe entry;
    const float inf = std::numeric_limits<float>::infinity();
    entry.boxExtents = Vector3f(inf, inf, inf);
    TextureID texture = m_DefaultTexture;
    int lightmapFormat = 0;
    bool srgb = false;
    if (texture.GetID() == 0)
    {
        texture = BuiltinTextures::GetBlackCubeTextureID();
        if (const Cubemap* cube = BuiltinTextures::GetBlackCubeTexture())
        {
            lightmapFormat = cube->GetLightmapFormat();
            srgb = cube->GetStoredColorSpace() == 1 && GetActiveColorSpace() == 1;
        }
    }
    entry.textureID = texture.GetID();
    entry.hdrDecode = GetTextureDecodeValues(lightmapFormat, srgb, m_DefaultIntensity);
    m_DefaultRecord.probes[0] = entry;
    m_DefaultRecord.probes[1] = entry;
    m_DefaultRecord.blendWeight = 0.0f;
}

const ObjectReflectionProbes& ReflectionProbes::GetDefaultRecord()
{
    // The built-in textures and the colour space may change between frames.
    UpdateDefaultRecord();
    return m_DefaultRecord;
}

void ReflectionProbes::GetObjectReflectionProbes(const BaseRenderer& renderer, const AABB& worldBounds,
                                                 ObjectReflectionProbes& out)
{
    (void)worldBounds;
    out = GetDefaultRecord();
    if (renderer.GetReflectionProbeUsage() <= 0)
        return;
    // No probe overlaps anything: the default reflection at full weight.
    out.blendWeight = 1.0f;
}

ReflectionProbes& GetReflectionProbes() { return *g_ReflectionProbes; }
ReflectionProbes* GetReflectionProbesPtr() { return g_ReflectionProbes; }

void CreateReflectionProbes()
{
    if (g_ReflectionProbes == nullptr)
        g_ReflectionProbes = QuarnNew<ReflectionProbes>(kMemRenderer);
}

void DestroyReflectionProbes()
{
    QuarnDelete(g_ReflectionProbes, kMemRenderer);
    g_ReflectionProbes = nullptr;
}
