#pragma once
// Shadow maps: their size, format and filtering under the video-memory
// budget, the cascade splits of directional lights, the cube-face and spot
// views, the sort keys of the shadow casters, the shadow keywords and the
// cascade data the receivers read.
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include <cstdint>

class AABB;
class Light;
class Shader;
struct GlobalShaderProperties;
struct GraphicsCaps;
struct ShadowCullData;

enum
{
    kMaxShadowCascades = 4,
};

// Distances and fractions of the cascade splits: distances[0] = near,
// distances[count] = the shadow distance, fractions 0 and 1 there; the
// quality level's 2- and 4-cascade splits in between. The entries after the
// count up to index 4 take the previous entry times 1.01.
void CalculateCascadeSplits(int count, float distances[5], float fractions[5], float nearPlane,
                            float shadowDistance);

// The current quality level, or the defaults of a level when the player has
// no quality settings.
struct QualitySetting;
const QualitySetting& GetShadowQuality();

// Atlas layout of the cascades: 1 -> 1 x 1, 2 -> 2 x 1, 4 -> 2 x 2.
void GetCascadeLayout(int cascadeCount, int& columns, int& rows);

// The square size of a light's shadow map before the memory budget.
// Directional lights take the screen size, spot and point lights the size
// of their screen rectangle in pixels; the result is shifted right by the
// resolution shift and capped by the video memory and the device's limits.
// Any other light type gets 128.
int CalculateShadowMapSize(int lightType, float screenWidth, float screenHeight, float rectWidthPixels,
                           float rectHeightPixels, int resolutionShift, const GraphicsCaps& caps);

// The render-texture format of a light's shadow map, or -1 when the device
// cannot hold one: point lights need cube render textures and a colour
// format for the distance (8-bit RGBA with the point-light quirk, else the
// first of formats 14, 12 and 15 supported); others the native shadow map
// (3) or depth (1).
int ChooseShadowMapFormat(int lightType, const GraphicsCaps& caps);

// The filter mode of the shadow map: bilinear (1) for a native shadow map
// on a device that always filters them, or when screen-space collection or
// soft shadows want it and the device has no no-filter quirk; else point (0).
int ChooseShadowMapFilterMode(int format, bool softShadows, const GraphicsCaps& caps);

// The estimated bytes of a width x height shadow map of the format with a
// 24-bit depth buffer (six faces for a cube).
int64_t EstimateShadowMapBytes(int width, int height, int format, bool cube);

// Halves the map while its estimated size reaches 30 % of the free video
// memory (videoMemoryMB less the bytes the device holds in textures and
// render textures). False when the map ends below 5 texels: no map.
bool ApplyShadowMapMemoryBudget(int& width, int& height, int format, bool cube, float videoMemoryMB,
                                int64_t usedDeviceBytes);

// Whether the device and the quality level allow shadows at all; with
// requireDistance the shadow distance must also be above 0.
bool AreShadowsSupported(bool requireDistance);
// Soft shadows: not on a device where they are unusable; otherwise when the
// quality level allows hard and soft shadows and the shadow distance is
// above 0.
bool GetSoftShadowsEnabled();

// Selects the shadow keywords for a light: "SHADOWS_SOFT" for soft shadows
// when allowed, "SHADOWS_SPLIT_SPHERES" for a shadowed directional light with
// stable fit, and one of "SHADOWS_SCREEN", "SHADOWS_CUBE" or "SHADOWS_DEPTH"
// (with "SHADOWS_NATIVE" where the device compares natively).
// "SHADOWS_SINGLE_CASCADE" is left alone.
void SetShadowKeywords(GlobalShaderProperties& state, int lightType, int shadowType, bool screenSpace,
                       bool softAllowed);

// The cascade matrices 1 to 3, split distances, split spheres and cascade
// scales for the receivers, and "SHADOWS_SINGLE_CASCADE" below two cascades.
void SetWorldToShadowMatrices(const Matrix4x4f matrices[kMaxShadowCascades], const ShadowCullData& data,
                              GlobalShaderProperties& state);

// The view of a point light's cube face (0..5: +X, -X, +Y, -Y, +Z, -Z): the
// face rotation (its rows from the face table) times the translation by
// -position.
void CalculatePointLightFaceView(int face, const Vector3f& position, Matrix4x4f& out);
// Near and far planes of a point light's faces.
float GetPointLightShadowNear(float range);
float GetPointLightShadowFar(float range);
// The 90-degree projection of a point light's faces.
void CalculatePointLightFaceProjection(float range, Matrix4x4f& out);
// Whether a caster's bounds reach the face: not wholly outside any of the
// four side planes of the face's view-projection.
bool IsCasterInPointLightFace(const Matrix4x4f& faceViewProjection, const AABB& bounds);

// A spot light's shadow view (world-to-light with z flipped) and
// projection (the cone's cotangent, near 0.04 x range, far range).
void CalculateSpotLightShadowMatrices(const Light& light, Matrix4x4f& view, Matrix4x4f& projection);
// The spot light's "quarn_LightShadowBias" x: the shadow bias, doubled for
// the OpenGL depth convention.
float GetSpotLightShadowBias(const Light& light, bool openGLDepthConvention);

// The matrix that maps clip space -1..1 to 0..1 on x, y and z.
void GetShadowBiasMatrix(Matrix4x4f& out);

// The sort key of one shadow-caster part: two-sidedness in the top bit, the
// material's caster hash in the next 31 bits, then the mesh key and the
// caster's depth (0..1, quantized to 14 bits) in the low 32 bits.
int64_t MakeShadowCasterSortKey(bool twoSided, uint32_t materialHash, uint32_t meshKey, float depth);

// One part of a caster in the drawing order.
struct ShadowCasterSortItem
{
    int64_t key;
    int32_t casterIndex;
    int32_t partIndex;
};
// Sorts the items by key ascending: two-sided casters first, then by
// material, mesh and near to far.
void SortShadowCasterItems(ShadowCasterSortItem* items, int count);

class AABBMinMax;
class RenderTexture;
struct ActiveLight;

// Renders the shadow map of a shadowed active light for the camera of the
// culling data: the casters its culling found, drawn with their shadow-
// caster passes into a temporary "Shadowmap" texture (cascades in one atlas
// for directional lights, six faces for point lights). Writes the
// world-to-shadow matrix of each cascade into outMatrices. Null when there
// is nothing to draw or the device cannot hold the map; the light is then
// drawn without shadows. The texture goes back to the pool after its
// receivers.
RenderTexture* RenderShadowMaps(ShadowCullData& data, const ActiveLight& light, const AABBMinMax& receiverBounds,
                                GlobalShaderProperties& state, Matrix4x4f outMatrices[kMaxShadowCascades]);

class Camera;

// Resolves a directional light's shadow map into a "Screenspace ShadowMap"
// texture of the camera's size with the collector shader, which reads the
// camera's depth texture and looks each pixel up in the (cascaded) map. The
// map goes back to the pool unless the camera renders in stereo (the other
// eye reuses it). Leaves the receivers' keywords selecting the screen-space
// texture. Null when no texture can be had.
RenderTexture* CollectScreenSpaceShadows(const Camera& camera, const Light& light, RenderTexture* shadowMap,
                                         int shadowType, GlobalShaderProperties& state);
// Destroys the collector material kept since its first use (engine clean-up
// and tests, while every object still exists).
void CleanupScreenSpaceShadows();
// The subshader of the collector for the shadow type: the one tagged
// "ShadowmapFilter" = "PCF_5x5" for soft shadows on shader level 30 and
// above (only at index 1 or later), else 0.
int ChooseScreenShadowCollectorSubShader(const Shader& collector, int shadowType);
