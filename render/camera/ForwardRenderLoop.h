#pragma once
#include "render/camera/RenderLoop.h"
#include <cstdint>

struct ActiveLights;

// One pass of one render object in the forward loop: bits 0-31 the object's
// index in its list, bits 32-39 the pass index, bits 40-47 the pass's light
// mode, bit 56 on the object's first usable pass, bit 57 on every entry of an
// object with two or more usable passes.
typedef uint64_t ForwardPassEntry;

constexpr uint64_t kForwardEntryFirstPass = uint64_t(1) << 56;
constexpr uint64_t kForwardEntryMultiPass = uint64_t(1) << 57;

inline ForwardPassEntry MakeForwardPassEntry(int objectIndex, int passIndex, int lightMode, bool first, bool multi)
{
    return uint64_t(uint32_t(objectIndex)) | (uint64_t(passIndex & 0xFF) << 32) | (uint64_t(lightMode & 0xFF) << 40) |
           (first ? kForwardEntryFirstPass : 0) | (multi ? kForwardEntryMultiPass : 0);
}
inline int GetForwardEntryObject(ForwardPassEntry e) { return int(uint32_t(e)); }
inline int GetForwardEntryPass(ForwardPassEntry e) { return int((e >> 32) & 0xFF); }
inline int GetForwardEntryLightMode(ForwardPassEntry e) { return int((e >> 40) & 0xFF); }

// The opaque order: sorting key, queue, first passes first, optionally the
// distance group, lightmaps, renderer order key (larger first), shader,
// material, pass, distance front to back, distance sorting order (larger
// first), object index.
struct ForwardOpaqueLess
{
    const RenderObject* objects;
    bool distanceGrouping;
    bool operator()(ForwardPassEntry a, ForwardPassEntry b) const;
};
// The transparent order: sorting key, queue, distance back to front,
// distance sorting order, material index, first passes first, lightmaps,
// renderer order key (larger first), shader, material, pass, object index.
struct ForwardTransparentLess
{
    const RenderObject* objects;
    bool operator()(ForwardPassEntry a, ForwardPassEntry b) const;
};

// Whether the forward loop draws a pass: its required options must be
// available; then "ALWAYS" and "FORWARDBASE" of a forward subshader, and
// "FORWARDADD" only with additive lights; of a vertex-lit fallback,
// "VERTEX" for objects without lightmaps, "VERTEXLM" / "VERTEXLMRGBM" for
// lightmapped objects without / with RGBM lightmaps.
bool IsForwardPassUsed(uint32_t availableOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                       bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditiveLights);

// Distance grouping of the opaque order: opaque sort mode 1, or mode 0 on a
// device that does not report the PowerVR capability.
bool UseForwardDistanceGrouping(int opaqueSortMode);

// Draws one render-object list with forward lighting. opaque selects the
// opaque order; afterDeferred keeps consecutive objects out of one batch;
// clear clears the camera target first (else only the device's
// surface-restore flags are reset).
void RenderForwardObjects(RenderLoop& loop, RenderObjectList& objects, bool opaque, bool afterDeferred,
                          const ActiveLights& lights, bool clear);
