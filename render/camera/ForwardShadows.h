#pragma once
// The shadows of the forward loop: the shadow-casting lights some receiver
// needs, their receiver bounds, their maps (rendered once per camera render
// through the camera's shadow-map cache) and the receivers' shadow state.
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "core/memory/DynamicArray.h"
#include "render/camera/ShadowMapCache.h"
#include "render/lighting/Shadows.h"

class Camera;
class RenderLoop;
class RenderTexture;
struct ActiveLight;
struct GlobalShaderProperties;
struct ShadowCullData;

// One shadow-casting light that some receiver of the run needs.
struct ShadowLightRecord
{
    const ActiveLight* light = nullptr;
    // The map (or its screen-space collection) and its sampling data.
    ShadowMapData data;
    AABBMinMax receiverBounds;
    // Given back to the pool at the end of the run (stereo only).
    bool temporary = false;
};

struct ForwardShadows
{
    ShadowLightRecord main;
    bool hasMain = false;
    dynamic_array<ShadowLightRecord> others{kMemShadow};
    // The camera's shadow fade values for full-strength shadows; each light
    // puts its own strength into "_LightShadowData".
    Vector4f fade = Vector4f(0, 0, 0, 0);

    bool Any() const { return hasMain || !others.empty(); }
    ShadowLightRecord* Find(const ActiveLight* light);
};

// Whether bounds (centre and extent) can receive shadows: inside the
// stable-fit culling sphere, or not wholly beyond the shadow distance.
bool IsInShadowCullRegion(const ShadowCullData& data, const AABB& bounds);

// Grows the light's record by the bounds, or adds a record; a spot or point
// light whose view depth minus range lies beyond the shadow distance gets
// none.
void AddShadowReceiverBounds(const AABB& bounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                             ForwardShadows& shadows, float shadowDistance);

// The light's shadow maps for the camera (RenderShadowMaps), fitted in
// stereo to the stereo device's culling view, with the camera's own
// matrices back afterwards.
RenderTexture* RenderShadowMapsForCullingView(Camera& camera, ShadowCullData& data, const ActiveLight& light,
                                              const AABBMinMax& receivers, GlobalShaderProperties& state,
                                              Matrix4x4f outMatrices[kMaxShadowCascades]);

// Renders (or takes from the cache) the record's map, collects it into
// screen space for a directional light where the device does that, and
// caches what was made.
void PrepareShadowLight(RenderLoop& loop, ShadowLightRecord& record, GlobalShaderProperties& state);

// "_World2Shadow", "_ShadowMapTexture", the fade data and the sample offsets
// for the record's receivers.
void SetupForwardShadowMap(const ShadowLightRecord& record, const Vector4f& fade, GlobalShaderProperties& state);
