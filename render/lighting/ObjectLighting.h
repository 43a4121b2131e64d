#pragma once
#include "core/math/Matrix4x4.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

class GfxDevice;
class Light;
class LightmapSettings;
struct ActiveLight;
struct ActiveLights;
struct GlobalShaderProperties;
struct ObjectLightPair;
struct RenderNode;

// The lights one object is drawn with, appended into a render loop's byte
// buffer: the header below, then the pixel lights followed by the vertex
// lights (pointers to the camera's active lights).
struct ObjectLightSet
{
    // Ambient plus the lights folded in: 9 RGB coefficients, channel-major.
    float sh[27];
    // The directional light of the base pass, or null.
    const ActiveLight* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* GetPixelLight(int i) const { return GetLights()[i]; }
    const ActiveLight* GetVertexLight(int i) const { return GetLights()[pixelLightCount + i]; }
    int GetAdditiveLightCount() const { return pixelLightCount; }
};
static_assert(sizeof(ObjectLightSet) == 136, "the light set header is 136 bytes");

// What the render loop passes with each object.
struct ObjectLightSetContext
{
    enum
    {
        kLightmapped = 1 << 0,
        kDualLightmapsInForward = 1 << 1,   // always clear
        kVertexLit = 1 << 2,                // every light is a vertex light
        kNoAdditivePasses = 1 << 3,         // every light goes to vertex lights or ambient
    };
    uint8_t flags = 0;
    int pixelLightBudget = 0;
    float ambientSH[27] = {};
};

// Appends the object's light set from its importance-ordered light list
// (pairs of active-light index and importance): the main directional light,
// the pixel lights up to the budget (important lights beyond it), up to four
// vertex lights, and the rest folded into the SH term; the last pixel light
// and the last vertex light cross-fade towards the next light. A renderer lit
// by the light probes (GetRendererProbeSH) takes their SH in place of the
// ambient, also in vertex-lit mode, where the SH is otherwise zero, and the
// main light skips lights whose lighting is baked into the probes.
void BuildObjectLightSet(dynamic_array<uint8_t, 8>& buffer, const ObjectLightPair* lights, int count,
                         const ActiveLights& activeLights, const RenderNode& node,
                         const ObjectLightSetContext& context);

// Adds the light to the SH term as a directional light from the light's
// direction as the object's bounds centre sees it, its colour attenuated by
// the distance (point and spot lights) and scaled by the weight.
void AddLightToSH(const RenderNode& node, const ActiveLight& light, float sh[27], float weight);

// The lights of one object in the vertex-lit loop, appended into a render
// loop's byte buffer: the count (padded to 8 bytes), then that many pointers
// to the camera's active lights.
struct VertexLitLightList
{
    int32_t count;
    int32_t padding;
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};
static_assert(sizeof(VertexLitLightList) == 8, "the vertex-lit light list header is 8 bytes");

// Appends the object's vertex-lit light list: the first min(count, 8, the
// device's light slots) lights of its importance-ordered light list (pairs of
// active-light index and importance); a count of 0 for an empty list.
void BuildVertexLitLightList(dynamic_array<uint8_t, 8>& buffer, const ObjectLightPair* lights, int count,
                             const ActiveLights& activeLights, const RenderNode& node);

// The first min(count, the device's light slots) lights into the
// fixed-function light slots, each faded by its active light's fade; the
// slots from there on are turned off.
void SetupVertexLights(GfxDevice& device, int count, const ActiveLight* const* lights);
// The same for a vertex-lit light list.
void SetupVertexLights(GfxDevice& device, const VertexLitLightList& lights);

// The base pass's main light and up to four vertex lights. Without vertex
// lights "VERTEXLIGHT_ON" is cleared (the four-light vectors stay); without a
// main light `_LightColor0` becomes zero. The main light is set up as a
// directional light: direction, light matrix, keyword, colour and texture.
void SetupForwardBaseLights(const ObjectLightSet& lights, GlobalShaderProperties& state);

// Selects the light's keyword ("SPOT", "DIRECTIONAL" or "DIRECTIONAL_COOKIE",
// "POINT" or "POINT_COOKIE", as Light::UpdateLightTexture chose) and clears
// the others.
void SetLightKeyword(const Light& light, GlobalShaderProperties& state);

// Selects "SHADOWS_OFF": clears every shadow keyword and sets that one.
void ResetShadowKeywords(GlobalShaderProperties& state);

// The lightmap keywords and textures of a renderer from its static and
// dynamic lightmap indices (0xFFFE and above: none): the directional keyword
// by the settings' lightmaps mode, the textures from the settings' baked and
// dynamic entries (the empty entry past the end of a table).
void SetupRendererLightmaps(const LightmapSettings* settings, uint16_t staticIndex, uint16_t dynamicIndex,
                            GlobalShaderProperties& state);
// "quarn_Lightmap_HDR" and "quarn_DynamicLightmap_HDR" from the lightmap
// settings: the first baked lightmap's decode values (those of an unencoded
// texture without one), and (5, e, 0, 0) with e = 0.45454547 in gamma colour
// space, 1 otherwise.
void SetupLightmapDecodeValues(const LightmapSettings* settings);

// The world matrix, then front-face inversion from bit 2 of the type.
void ApplyWorldMatrixAndType(GfxDevice& device, const Matrix4x4f& matrix, int transformType);

// The index of a built-in vector by name, looked up once per call site's
// static; -1 when the name is not a built-in vector.
int LookupBuiltinVector(const char* name);
