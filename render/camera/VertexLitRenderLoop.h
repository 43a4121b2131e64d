#pragma once
#include "render/camera/RenderLoop.h"
#include <cstdint>

class BaseRenderer;
class GfxDevice;

// One pass of one render object in the vertex-lit loop: bits 0-31 the
// object's index in its list, bits 32-39 the pass index, bit 48 on the
// object's first usable pass, bit 49 on every entry of an object with two or
// more usable passes.
typedef uint64_t VertexLitPassEntry;

constexpr uint64_t kVertexLitEntryFirstPass = uint64_t(1) << 48;
constexpr uint64_t kVertexLitEntryMultiPass = uint64_t(1) << 49;

inline VertexLitPassEntry MakeVertexLitPassEntry(int objectIndex, int passIndex, bool first, bool multi)
{
    return uint64_t(uint32_t(objectIndex)) | (uint64_t(passIndex & 0xFF) << 32) |
           (first ? kVertexLitEntryFirstPass : 0) | (multi ? kVertexLitEntryMultiPass : 0);
}
inline int GetVertexLitEntryObject(VertexLitPassEntry e) { return int(uint32_t(e)); }
inline int GetVertexLitEntryPass(VertexLitPassEntry e) { return int((e >> 32) & 0xFF); }

// The opaque order: sorting key, queue, first passes first, optionally the
// distance group, static lightmap, renderer order key, material, pass,
// distance front to back, distance sorting order (larger first), object.
struct VertexLitOpaqueLess
{
    const RenderObject* objects;
    bool distanceGrouping;
    bool operator()(VertexLitPassEntry a, VertexLitPassEntry b) const;
};
// The transparent order: sorting key, queue, distance back to front, distance
// sorting order, material index, first passes first, static lightmap,
// renderer order key, material, pass, object.
struct VertexLitTransparentLess
{
    const RenderObject* objects;
    bool operator()(VertexLitPassEntry a, VertexLitPassEntry b) const;
};

// Whether the vertex-lit loop draws a pass: its required options must be
// available; "ALWAYS" always, "VERTEX" for objects without lightmap,
// "VERTEXLM" / "VERTEXLMRGBM" for lightmapped objects without / with RGBM
// lightmaps.
bool IsVertexLitPassUsed(uint32_t availableOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                         bool rgbmLightmaps);

// The texture scale-offset of fixed-function lightmapping: the renderer's
// static lightmap tiling, or (1, 1, 0, 0) for a renderer without lightmaps
// or when asked for the defaults.
void SetLightmapTextureTransform(GfxDevice& device, const BaseRenderer& renderer, bool useDefaults);
