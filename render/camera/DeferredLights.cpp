// What both deferred paths share: their opaque order, the stencil layout of
// the geometry passes, the light-layer bits, the light-volume meshes and the
// drawing of one light.
#include "render/camera/DeferredRenderLoops.h"
#include "scene/ObjectRegistry.h"
#include "core/math/ColorSpace.h"
#include "files/BuiltinResources.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/GraphicsSettings.h"
#include "render/camera/RenderTexture.h"
#include "render/camera/RenderBufferManager.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/ObjectLighting.h"
#include "render/mesh/Mesh.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scene/PPtr.h"
#include "render/camera/CullResults.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/ShadowMapCache.h"
#include "render/lighting/ShadowCulling.h"
#include "render/lighting/Shadows.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Copies the bytes because reading a float through an integer pointer would be undefined
// behaviour.
uint32_t DeferredFloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A missing object takes ID 0, so render objects without a material can be ordered like the rest.
int DeferredInstanceIDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }

bool g_InsideDeferredLighting = false;

// The light-volume meshes by instance ID (0: not found).
struct LightVolumeMesh
{
    const char* name;
    int instanceID;
};
// VolumeMeshEntry picks entries by position, so the order here has to match its cases.
LightVolumeMesh g_LightVolumeMeshes[] = {{"icosphere.fbx", 0}, {"icosahedron.fbx", 0}, {"pyramid.fbx", 0}};

// The rectangle has no entry and would fall through to the pyramid. GetLightVolumeMesh turns it
// away before calling this.
LightVolumeMesh& VolumeMeshEntry(DeferredLightShape shape)
{
    switch (shape)
    {
    case kLightShapeIcosphere: return g_LightVolumeMeshes[0];
    case kLightShapeIcosahedron: return g_LightVolumeMeshes[1];
    default: return g_LightVolumeMeshes[2];
    }
}

// Both materials are kept between frames, handed to PrepareRenderPathMaterial by the getters below
// and destroyed in CleanupDeferredRenderLoops.
Quarn::Material* g_LegacyLightMaterial = nullptr;
Quarn::Material* g_ShadingLightMaterial = nullptr;

// A name that isn't a builtin matrix is passed over without an error.
void SetLightBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, &index))
        device.GetBuiltinParamValues().SetMatrixParam(index, value);
}

// Front and back faces get the same function and operations. The marking pass depends on this,
// because it draws both sides of the volume with one state.
GfxStencilState MakeLightStencil(uint8_t readMask, uint8_t writeMask, uint8_t function, uint8_t pass, uint8_t fail,
                            uint8_t depthFail)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = readMask;
    state.writeMask = writeMask;
    state.stencilFuncFront = state.stencilFuncBack = function;
    state.stencilPassOpFront = state.stencilPassOpBack = pass;
    state.stencilFailOpFront = state.stencilFailOpBack = fail;
    state.stencilZFailOpFront = state.stencilZFailOpBack = depthFail;
    return state;
}

// Compare functions and stencil operations of the device states.
enum { kLightCompareLess = 2, kLightCompareEqual = 3, kLightCompareLessEqual = 4, kLightCompareGreater = 5, kLightCompareNotEqual = 6,
       kLightCompareAlways = 8 };
enum { kLightStencilKeep = 0, kLightStencilZero = 1, kLightStencilInvert = 5 };
enum { kLightCullOff = 0, kLightCullFront = 1, kLightCullBack = 2 };

// The light's local-to-world matrix without scale.
Matrix4x4f DeferredLightToWorld(const Light& light)
{
    Matrix4x4f lightToWorld;
    // A matrix that can't be inverted leaves the light unrotated; its position is still right,
    // because it is written separately below.
    if (!light.m_WorldToLight.InvertAffine(lightToWorld))
        lightToWorld.SetIdentity();
    for (int axis = 0; axis < 3; ++axis)
    {
        Vector3f column(lightToWorld.Get(0, axis), lightToWorld.Get(1, axis), lightToWorld.Get(2, axis));
        const float length = Magnitude(column);
        // Dividing by the length removes scale, so a column of 0, 0, 2 becomes 0, 0, 1. Columns
        // close to zero are left alone to avoid dividing by almost nothing.
        if (length > 1e-6f)
            column = column / length;
        lightToWorld.Get(0, axis) = column.x;
        lightToWorld.Get(1, axis) = column.y;
        lightToWorld.Get(2, axis) = column.z;
    }
    // The position comes from the light itself, not from the inverted matrix.
    lightToWorld.Get(0, 3) = light.m_WorldPosition.x;
    lightToWorld.Get(1, 3) = light.m_WorldPosition.y;
    lightToWorld.Get(2, 3) = light.m_WorldPosition.z;
    return lightToWorld;
}

// The light's cookie as "_LightTexture0" of the light material; a spot light
// without one takes the scene's spot cookie; other lights leave the property.
void SetLightCookie(Quarn::Material& material, const Light& light)
{
    Texture* cookie = light.m_Cookie;
    if (cookie == nullptr && light.m_Type == kLightSpot)
        if (const RenderSettings* settings =
                static_cast<const RenderSettings*>(GetManagerPtrFromTable(kRenderSettingsSlot)))
            cookie = settings->GetSpotCookie();
    if (cookie != nullptr)
        material.SetTexture(DeferredPropertyName("_LightTexture0"), cookie);
}

// Maps world positions to the coordinates in which the cookie is sampled. Spot and directional
// lights end up with 0.5 at the centre; other types get plain light space.
Matrix4x4f DeferredLightMatrix(const Light& light)
{
    Matrix4x4f worldToLight = light.m_WorldToLight;
    Matrix4x4f bias, scale, result;
    bias.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    switch (light.m_Type)
    {
    case kLightSpot:
    {
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 0.0f, light.m_Range);
        // The scale is negative because a point in front of the light has a negative w after the
        // projection. Dividing by it flips x and y, and the scale flips them back: the cone's
        // edges land on 0 and 1, its axis on 0.5.
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        Matrix4x4f biasScale, biasScaleProjection;
        MultiplyMatrices4x4(&bias, &scale, &biasScale);
        MultiplyMatrices4x4(&biasScale, &projection, &biasScaleProjection);
        MultiplyMatrices4x4(&biasScaleProjection, &worldToLight, &result);
        return result;
    }
    case kLightDirectional:
    {
        // A size of zero is read as 1 to avoid a division by zero. With size 10, a point 5 units
        // off the axis gives 0.5 + 0.5 = 1, the edge of the cookie. The zero z scale drops the
        // depth, which doesn't matter for parallel light.
        const float s = light.m_CookieSize != 0.0f ? light.m_CookieSize : 1.0f;
        scale.SetScale(Vector3f(1.0f / s, 1.0f / s, 0.0f));
        Matrix4x4f biasScale;
        MultiplyMatrices4x4(&bias, &scale, &biasScale);
        MultiplyMatrices4x4(&biasScale, &worldToLight, &result);
        return result;
    }
    default: return worldToLight;
    }
}

// Draws the light's shape with the pass that is set.
void DrawDeferredLightShape(DeferredLightContext& context, const ActiveLight& active, const ChannelAssigns* channels,
                    bool asQuad)
{
    // Called once to mark the volume and once to light it, with the same shape both times so that
    // the two cover the same pixels. The caller sets the pass and the device states beforehand.
    const Light& light = *active.light;
    Camera& camera = context.loop->GetCamera();
    const DeferredLightShape shape = ChooseDeferredLightShape(light.m_Type, asQuad, active.screenRect);
    Mesh* mesh = shape == kLightShapeRect ? nullptr : GetLightVolumeMesh(shape);
    if (mesh == nullptr || channels == nullptr)
    {
        // Without its volume mesh a light covers its screen rectangle: the
        // same pixels pass the stencil test, only more of them are shaded.
        DrawLightRect(active.screenRect, camera.GetProjectionNear() * 1.001f);
        return;
    }
    Matrix4x4f matrix;
    if (shape == kLightShapePyramid)
    {
        Matrix4x4f scale;
        // At full range the cone is range times the tangent of the half angle wide on each side,
        // which is the range divided by the cotangent. Range 10 with a half angle of 45 degrees
        // gives 10; with 30 degrees it gives about 5.8. A zero cotangent is replaced by 1.
        const float c = light.m_CotanHalfSpotAngle != 0.0f ? light.m_CotanHalfSpotAngle : 1.0f;
        scale.SetScale(Vector3f(light.m_Range / c, light.m_Range / c, light.m_Range));
        const Matrix4x4f lightToWorld = DeferredLightToWorld(light);
        MultiplyMatrices4x4(&lightToWorld, &scale, &matrix);
    }
    else
    {
        // A point light looks the same from every side, so position and range are enough and its
        // rotation is left out.
        matrix.SetTranslate(light.m_WorldPosition);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(light.m_Range, light.m_Range, light.m_Range));
        MultiplyMatrices4x4(&matrix, &scale, &matrix);
    }
    DrawUtil::DrawMesh(*channels, *mesh, matrix, -1);
}
} // namespace

// ---- Order and stencil layout ---------------------------------------------------

bool DeferredOpaqueLess::operator()(const RenderObject& A, const RenderObject& B) const
{
    // The keys are tried in turn, and a later one counts only when those before it are equal.
    // Changing their order changes how objects are grouped for drawing.
    if (A.sortingKey != B.sortingKey)
        return A.sortingKey < B.sortingKey;
    if (A.queue != B.queue)
        return A.queue < B.queue;
    if (distanceGrouping)
    {
        // Dropping 24 bits leaves the sign and the upper seven exponent bits, so one group spans a
        // factor of four: 0.5 up to 2 gives 0x3F, 2 up to 8 gives 0x40. Negative distances order
        // by growing size, -1 giving 0xBF and -3 giving 0xC0, which agrees with the larger-first
        // test further down.
        const uint32_t groupA = DeferredFloatBits(A.sortDistance) >> 24, groupB = DeferredFloatBits(B.sortDistance) >> 24;
        if (groupA != groupB)
            return groupA < groupB;
    }
    if (A.lightmapIndices != B.lightmapIndices)
        return A.lightmapIndices < B.lightmapIndices;
    if (A.rendererOrderKey != B.rendererOrderKey)
        return A.rendererOrderKey > B.rendererOrderKey;
    // Ordered by instance ID because the order of addresses would depend on where the materials
    // were allocated. Two materials with equal IDs fall through to the distance.
    if (A.material != B.material)
    {
        const int idA = DeferredInstanceIDOf(A.material), idB = DeferredInstanceIDOf(B.material);
        if (idA != idB)
            return idA < idB;
    }
    // The larger value is drawn first, and this applies only to objects that also share lightmap,
    // order key and material.
    if (A.sortDistance != B.sortDistance)
        return A.sortDistance > B.sortDistance;
    if (compareDistanceSortingOrder && A.distanceSortingOrder != B.distanceSortingOrder)
        return A.distanceSortingOrder > B.distanceSortingOrder;
    // Equal objects must compare as not less in both directions, as sorting with this functor
    // requires.
    return false;
}

// Mode 1 forces grouping on, mode 0 leaves it to the graphics capabilities, and other modes turn
// it off.
bool UseDeferredDistanceGrouping(int opaqueSortMode)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !GetGraphicsCaps().skipDistanceGrouping);
}

LightLayerStencilBits::LightLayerStencilBits()
{
    // -1 means the layer has no stencil bit, so before Build runs the two lookups below answer 0.
    for (int8_t& bit : layerBits)
        bit = -1;
}

// Finds the layers that at least one light leaves out and gives stencil bits to the first four.
// With masks 0xFFFFFFFF and 0xFFFFFEFF the common part lacks layer 8, so excludedLayers is 0x100
// and layer 8 gets bit 3. Layers that every light reaches need no bit.
void LightLayerStencilBits::Build(const uint32_t* cullingMasks, int count)
{
    uint32_t common = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i)
        if (cullingMasks[i] != 0)
            common &= cullingMasks[i];
    excludedLayers = ~common;
    excludedCount = 0;
    int nextBit = 3;
    for (int layer = 0; layer < 32; ++layer)
    {
        layerBits[layer] = -1;
        if (((excludedLayers >> layer) & 1u) == 0)
            continue;
        ++excludedCount;
        // Bits are handed out from 3 down to 0. Further excluded layers are still counted in
        // excludedCount but keep -1, so the stencil can't tell them apart.
        if (nextBit >= 0)
            layerBits[layer] = int8_t(nextBit--);
    }
}

// Looks at every light the manager holds, visible or not. Without a manager the mask list stays
// empty and no layer counts as excluded.
void LightLayerStencilBits::BuildFromLightManager()
{
    dynamic_array<uint32_t> masks(kMemTempAlloc);
    if (LightManager* manager = GetLightManager())
    {
        List<Light>& all = manager->GetAllLights();
        for (ListNode<Light>* node = all.Begin(); node != all.End(); node = node->GetNext())
            masks.push_back(node->GetOwner()->m_CullingMask);
    }
    Build(masks.data(), int(masks.size()));
}

// The value that geometry on this layer writes: 8 for the layer holding bit 3, and 0 for a layer
// without a bit or out of range.
int LightLayerStencilBits::GetLayerStencilValue(int layer) const
{
    if (layer < 0 || layer >= 32 || layerBits[layer] < 0)
        return 0;
    return 1 << layerBits[layer];
}

// Collects the bits of the layers this light must not touch. RenderDeferredLight adds them to the
// read mask but not to the reference, so a pixel with one of them set fails the equality test.
int LightLayerStencilBits::GetLightStencilMask(uint32_t cullingMask) const
{
    int mask = 0;
    for (int layer = 0; layer < 32; ++layer)
        if (((cullingMask >> layer) & 1u) == 0 && layerBits[layer] >= 0)
            mask |= 1 << layerBits[layer];
    return mask;
}

// The stencil byte that an object's pixels carry into the light passes. The parts are added, which
// works like setting bits as long as the constants and the layer bits don't overlap.
int GetDeferredStencilValue(uint32_t staticLightmapIndex, bool usesLightProbes, bool beyondShadowDistance,
                            int layerStencilValue)
{
    int value = kDeferredStencilObject;
    // Lightmap indices from 0xFFFE up mean that there is none. An object lit by probes is treated
    // like a lightmapped one and doesn't get this flag.
    if (staticLightmapIndex >= 0xFFFE && !usesLightProbes)
        value += kDeferredStencilNotLightmapped;
    if (beyondShadowDistance)
        value += kDeferredStencilBeyondShadows;
    return value + layerStencilValue;
}

// True only when the whole box lies past the shadow distance. The third row of the view matrix
// gives the box's half size along the view direction. At distance 50 and depth 60, a reach of 5
// leaves 55 and is beyond, while a reach of 12 leaves 48 and is not.
bool IsBeyondShadowDistance(float shadowDistance, float negativeViewDepth, const AABB& bounds,
                            const Matrix4x4f& worldToCamera)
{
    const float reach = std::fabs(worldToCamera.Get(2, 0)) * bounds.m_Extent.x +
                        std::fabs(worldToCamera.Get(2, 1)) * bounds.m_Extent.y +
                        std::fabs(worldToCamera.Get(2, 2)) * bounds.m_Extent.z;
    return shadowDistance < negativeViewDepth - reach;
}

// Starts inside out, so the first box passed to Encapsulate replaces both corners without a
// special case.
void ShadowReceiverBounds::SetEmpty()
{
    const float inf = std::numeric_limits<float>::infinity();
    min = Vector3f(inf, inf, inf);
    max = Vector3f(-inf, -inf, -inf);
}

void ShadowReceiverBounds::Encapsulate(const AABB& bounds)
{
    const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        min[i] = std::min(min[i], lo[i]);
        max[i] = std::max(max[i], hi[i]);
    }
}

bool ShadowReceiverBounds::IsEmpty() const
{
    const float inf = std::numeric_limits<float>::infinity();
    // Looks at min alone. The max corner has its own check, and IsValid asks for both.
    return min.x == inf && min.y == inf && min.z == inf;
}

bool ShadowReceiverBounds::HasValidMax() const
{
    const float inf = std::numeric_limits<float>::infinity();
    return !(max.x == -inf && max.y == -inf && max.z == -inf);
}

bool ShadowReceiverBounds::IsValid() const { return !IsEmpty() && HasValidMax(); }

// Bounds that are still empty stay empty, because infinity doesn't change when a finite amount is
// added or taken away.
void ShadowReceiverBounds::Grow(float amount)
{
    min = min - Vector3f(amount, amount, amount);
    max = max + Vector3f(amount, amount, amount);
}

bool IsInsideDeferredLighting() { return g_InsideDeferredLighting; }
void SetInsideDeferredLighting(bool inside) { g_InsideDeferredLighting = inside; }

// ---- Light shapes ----------------------------------------------------------------

DeferredLightShape ChooseDeferredLightShape(int lightType, bool asQuad, const Rectf& screenRect)
{
    // A directional light has no volume to draw. A light that asks for a quad covers its screen
    // rectangle in the same way.
    if (lightType == kLightDirectional || asQuad)
        return kLightShapeRect;
    if (lightType == kLightSpot)
        return kLightShapePyramid;
    // The rectangle is in viewport units, so a light taller than a quarter of the view gets the
    // rounder mesh. Width plays no part.
    return screenRect.height > 0.25f ? kLightShapeIcosphere : kLightShapeIcosahedron;
}

// Can be called repeatedly: entries whose mesh is still alive are left alone, and those whose mesh
// is gone are looked up again.
void LoadLightVolumeMeshes()
{
    for (LightVolumeMesh& entry : g_LightVolumeMeshes)
    {
        if (entry.instanceID != 0 && PPtr<Mesh>(entry.instanceID).Dereference() != nullptr)
            continue;
        const int id = GetBuiltinResourceTable().FindInstanceID(ClassID::Mesh, entry.name);
        Object* mesh = id != 0 ? GetBuiltinResourceTable().GetResource(ClassID::Mesh, entry.name) : nullptr;
        // A mesh that can't be found leaves 0 behind, and the lights using it are then drawn as
        // screen rectangles.
        entry.instanceID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
}

// Loads nothing, so it answers null until LoadLightVolumeMeshes has run. Callers take null to mean
// the rectangle.
Mesh* GetLightVolumeMesh(DeferredLightShape shape)
{
    if (shape == kLightShapeRect)
        return nullptr;
    const int id = VolumeMeshEntry(shape).instanceID;
    return id != 0 ? PPtr<Mesh>(id).Dereference() : nullptr;
}

void ResetLightVolumeMeshes()
{
    for (LightVolumeMesh& entry : g_LightVolumeMeshes)
        entry.instanceID = 0;
}

// Draws the light's viewport rectangle as one quad. Each corner's camera-space position at the
// given depth goes into the normal, which gives the shader a view ray to interpolate. Nothing is
// drawn without a current camera.
void DrawLightRect(const Rectf& rect, float depth)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    // The corners go round the rectangle; a crossing order would fold the quad.
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    Vector3f points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = camera->ViewportToCameraPoint(Vector3f(corners[i][0], corners[i][1], depth));
    // The corners are submitted in viewport units, so the camera's projection is swapped for one
    // that fits the screen.
    LoadFullScreenOrthoMatrix(true, device, 0.0f, camera->GetFar());
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(points[i].x, points[i].y, points[i].z);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
}

// ---- Light materials -------------------------------------------------------------

Quarn::Material* GetLegacyDeferredLightMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    Shader* shader = settings != nullptr ? settings->GetLegacyDeferred().m_Shader.Dereference() : nullptr;
    // Missing settings give a null shader, which is handed on. The stored material is returned
    // only if the preparation succeeded, so one left from an earlier call isn't used after a
    // failure.
    return PrepareRenderPathMaterial(shader, g_LegacyLightMaterial, 2) != nullptr ? g_LegacyLightMaterial : nullptr;
}

Quarn::Material* GetDeferredShadingLightMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    Shader* shader = settings != nullptr ? settings->GetDeferred().m_Shader.Dereference() : nullptr;
    return PrepareRenderPathMaterial(shader, g_ShadingLightMaterial, 2) != nullptr ? g_ShadingLightMaterial : nullptr;
}

void CleanupDeferredRenderLoops()
{
    // The light materials are the paths' own; this runs while every object
    // still exists.
    for (Quarn::Material** material : {&g_LegacyLightMaterial, &g_ShadingLightMaterial})
    {
        // The pointer is cleared right after, so nothing can reach the destroyed material through
        // it.
        if (*material != nullptr)
            DestroySingleObject(*material);
        *material = nullptr;
    }
    ResetLightVolumeMeshes();
    ForgetCombineDepthNormalsMaterial();
}

// ---- One light -------------------------------------------------------------------

namespace
{
void SetDeferredShadowVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    SetDeferredBuiltinVector(device, name, value);
}

// The shadow of one light: its map, rendered now or taken from the camera's
// cache, collected into screen space for a directional light, and the
// values the lighting pass samples it with. Answers the texture to give back
// to the pool once the light is drawn (null: none, or the cache keeps it).
RenderTexture* SetupDeferredLightShadows(DeferredLightContext& context, const ActiveLight& active,
                                         GlobalShaderProperties& state, Quarn::Material& material,
                                         RenderSurfaceHandle cameraDepth)
{
    const Light& light = *active.light;
    const ShadowReceiverBounds* bounds = context.receiverBounds;
    RenderLoop& loop = *context.loop;
    CullResults* results = loop.GetCullResults();
    // Shadows need receivers inside valid bounds, a quality level that allows them and data from
    // culling. The keywords are reset on the way out, or this light would be drawn with the
    // variant of the light before it.
    if (active.shadowData == nullptr || bounds == nullptr || bounds->IsEmpty() || !bounds->HasValidMax() ||
        context.qualityShadows == 0 || results == nullptr || results->shadowCullData == nullptr)
    {
        ResetShadowKeywords(state);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    Camera& camera = loop.GetCamera();
    const bool stereo = camera.GetStereoEnabled();
    // Quality level 1 forces shadow type 1 on every light that gets here; higher levels follow the
    // light's own setting.
    const int shadowType = context.qualityShadows == 1 ? 1 : light.m_ShadowType;
    SetShadowKeywords(state, light.m_Type, shadowType, false, GetSoftShadowsEnabled());
    device.SetViewMatrix(loop.GetWorldToCamera());
    // The stencil state of the geometry or of the previous light must not restrict the shadow map
    // draws. RenderDeferredLight sets its own states afterwards.
    if (context.stencilDisabled != nullptr)
        device.SetStencilState(context.stencilDisabled, 0);

    // A copy, because the cascade values below change from light to light and the culling data is
    // shared.
    ShadowCullData data = *results->shadowCullData;
    ShadowMapCache* cache = loop.GetShadowMapCache();
    const int lightID = light.GetInstanceID();
    const ShadowMapData* cached = cache != nullptr ? cache->Find(lightID) : nullptr;
    ShadowMapData shadow;
    if (cached != nullptr)
    {
        shadow = *cached;
        // The cascade layout is restored from the cache entry, since SetWorldToShadowMatrices
        // reads it from data and it has to fit the map being reused. Four cascades have five split
        // distances.
        data.cascadeCount = shadow.cascadeCount;
        std::copy(shadow.splitDistances, shadow.splitDistances + 5, data.splitDistances);
        std::copy(shadow.splitSpheres, shadow.splitSpheres + 4, data.splitSpheres);
        // Set here because a cache hit skips RenderShadowMaps. The last component is one over the
        // range, so a range of 10 gives 0.1.
        if (light.m_Type == kLightPoint)
            SetDeferredShadowVector(device, "_LightPositionRange",
                                    Vector4f(light.m_WorldPosition.x, light.m_WorldPosition.y,
                                             light.m_WorldPosition.z, 1.0f / light.m_Range));
    }
    else
    {
        device.ClearActiveSurfaceFlags();
        AABBMinMax receivers;
        receivers.min = bounds->min;
        receivers.max = bounds->max;
        shadow.shadowMap = RenderShadowMaps(data, active, receivers, state, shadow.worldToShadow);
        // Read back from data after rendering, so that a cache entry describes the layout the map
        // was drawn with.
        shadow.cascadeCount = data.cascadeCount;
        std::copy(data.splitDistances, data.splitDistances + 5, shadow.splitDistances);
        std::copy(data.splitSpheres, data.splitSpheres + 4, shadow.splitSpheres);
    }
    if (shadow.shadowMap == nullptr)
    {
        ResetShadowKeywords(state);
        return nullptr;
    }

    // The first component is the light that remains in full shadow: a strength of 0.8 leaves 0.2.
    // RenderDeferredLight writes this vector again with the fade values before the light is drawn.
    SetDeferredShadowVector(device, "_LightShadowData", Vector4f(1.0f - light.m_ShadowStrength, 0, 0, 0));
    RenderTexture* sampled = shadow.shadowMap;
    RenderTexture* screen = nullptr;
    if (light.m_Type == kLightSpot)
    {
        int matrix = -1;
        if (FindBuiltinMatrixParam("_World2Shadow", &matrix))
            device.GetBuiltinParamValues().SetMatrixParam(matrix, shadow.worldToShadow[0]);
    }
    else if (light.m_Type == kLightDirectional)
    {
        int matrix = -1;
        if (FindBuiltinMatrixParam("_World2Shadow", &matrix))
            device.GetBuiltinParamValues().SetMatrixParam(matrix, shadow.worldToShadow[0]);
        SetWorldToShadowMatrices(shadow.worldToShadow, data, state);
        // Outside stereo a cached directional entry already holds the screen-space texture and is
        // sampled as it is. In stereo it holds the plain shadow map, which has to be collected
        // again for each eye.
        if (cached == nullptr || stereo)
        {
            screen = CollectScreenSpaceShadows(camera, light, shadow.shadowMap, shadowType, state);
            if (screen == nullptr)
            {
                // Nothing to sample: the map is back in the pool unless the
                // other eye keeps it.
                if (cached == nullptr && stereo)
                    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
                        buffers->ReleaseTempBuffer(shadow.shadowMap);
                ResetShadowKeywords(state);
                return nullptr;
            }
            sampled = screen;
            if (!stereo)
            {
                // Outside stereo the screen-space texture takes the map's place, so a later cache
                // hit needs no second collection.
                shadow.shadowMap = screen;
                shadow.screenSpace = true;
            }
        }
    }

    // Half a texel in each direction, giving four samples around the pixel. A width of 1024 gives
    // about 0.00049. The lower bound of 1 prevents a division by zero.
    const float u = 0.5f / float(std::max(sampled->GetDataWidth(), 1));
    const float v = 0.5f / float(std::max(sampled->GetDataHeight(), 1));
    SetDeferredShadowVector(device, "_ShadowOffsets0", Vector4f(-u, -v, 0, 0));
    SetDeferredShadowVector(device, "_ShadowOffsets1", Vector4f(u, -v, 0, 0));
    SetDeferredShadowVector(device, "_ShadowOffsets2", Vector4f(-u, v, 0, 0));
    SetDeferredShadowVector(device, "_ShadowOffsets3", Vector4f(u, v, 0, 0));
    material.SetTexture(DeferredPropertyName("_ShadowMapTexture"), sampled);

    RenderTexture* release = nullptr;
    if (cached == nullptr)
    {
        // Whether forward objects drawn later can use this shadow. For a directional light that
        // also depends on a capability, as its texture is in screen space.
        const bool forwardReuse = context.forwardReceivesShadows &&
                                  (light.m_Type != kLightDirectional || GetGraphicsCaps().reuseDirectionalScreenShadows);
        // The texture has one owner afterwards: either the cache keeps it, or the caller returns
        // it to the pool once the light is drawn.
        if ((forwardReuse || stereo) && cache != nullptr)
            cache->Insert(lightID, shadow);
        else
            release = sampled;
    }
    // In stereo the screen-space texture serves this eye only; the cache
    // keeps the map for the other (without a cache nothing needs it).
    if (stereo && screen != nullptr)
    {
        if (cached == nullptr && cache == nullptr)
            if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
                buffers->ReleaseTempBuffer(shadow.shadowMap);
        release = screen;
    }

    // Drawing or collecting the shadow changed the render target, so the legacy light buffer is
    // bound again. A cache hit outside stereo drew nothing and skips this. For the other path the
    // caller does the rebinding.
    if (context.path == kDeferredPathLegacy && (cached == nullptr || stereo) && context.lightingTarget != nullptr &&
        *context.lightingTarget != nullptr)
    {
        const RenderSurfaceHandle color = (*context.lightingTarget)->GetColorSurfaceHandle();
        RenderTexture::SetActiveSurfaces(1, &color, cameraDepth, *context.lightingTarget, 0, -1, 0);
    }
    // Shadow rendering also replaced the matrices, clip planes and winding, and the light volume
    // has to be drawn with those of the camera.
    const CameraRenderMatrices& matrices = camera.GetRenderMatrices();
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.view);
    UpdateCameraWorldClipPlanes(device);
    device.SetInvertFrontFace(false);
    return release;
}
} // namespace

// Draws one light in a fixed order: light values, shadows, an optional stencil mark of the volume,
// then the lighting pass. Shadows come before the stencil and target setup because rendering them
// changes the target, the stencil and the matrices. A missing light, loop or material means
// nothing is drawn.
void RenderDeferredLight(DeferredLightContext& context, const ActiveLight& active)
{
    if (active.light == nullptr || context.loop == nullptr || context.lightMaterial == nullptr)
        return;
    const Light& light = *active.light;
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Lumaform::PropertySheet& global = state.GetSheet();
    Quarn::Material& material = *context.lightMaterial;
    const bool legacy = context.path == kDeferredPathLegacy;
    const int lightmapMode = light.m_ActuallyLightmapped ? 1 : 0;
    const Matrix4x4f lightToWorld = DeferredLightToWorld(light);
    const Vector3f position = light.m_WorldPosition;
    // The third column is the light's z axis in world space, the direction it shines in.
    Vector3f direction(lightToWorld.Get(0, 2), lightToWorld.Get(1, 2), lightToWorld.Get(2, 2));
    const RenderSurfaceHandle cameraDepth = context.cameraTarget != nullptr
                                                ? context.cameraTarget->GetDepthSurfaceHandle()
                                                : device.GetBackBufferDepthSurface();

    // The light buffer comes with the first light of the legacy path.
    if (legacy && context.lightingTarget != nullptr && *context.lightingTarget == nullptr)
    {
        RenderBufferManager* buffers = GetRenderBufferManagerPtr();
        RenderTexture* buffer =
            buffers != nullptr ? buffers->GetTempBuffer(-1, -1, RenderTexture::kDepthNone,
                                                        context.hdr ? RenderTexture::kFormatDefaultHDR
                                                                    : RenderTexture::kFormatARGB32,
                                                        0, RenderBufferManager::kRWLinear, 1)
                               : nullptr;
        // Without a buffer the light is left out, and the next light tries again because the
        // target is still null.
        if (buffer == nullptr)
            return;
        buffer->SetName("Light Buffer");
        buffer->Create();
        buffer->SetFilterMode(0);
        *context.lightingTarget = buffer;
        const RenderSurfaceHandle color = buffer->GetColorSurfaceHandle();
        // The old colour need not be restored, since the clear below overwrites it. The camera's
        // depth surface stays bound, because the light passes test against its depth and stencil.
        RenderTexture::SetActiveSurfaces(1, &color, cameraDepth, buffer, 0, -1, RenderTexture::kFlagDontRestoreColor);
        // The starting colour depends on hdr, as does the pass chosen further down, so the two
        // have to change together. The buffer isn't released in this function; it stays in
        // lightingTarget for the lights that follow.
        device.Clear(kGfxClearColor, context.hdr ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    }

    SetLightKeyword(light, state);
    SetLightBuiltinMatrix(device, "_LightMatrix0", DeferredLightMatrix(light));
    SetLightCookie(material, light);

    const bool isVolume = light.m_Type == kLightSpot || light.m_Type == kLightPoint;
    // A volume that crosses both planes has no side that is sure to survive clipping, so it is
    // drawn as a rectangle instead.
    const bool asQuad = light.m_Type == kLightDirectional || (active.crossesNearPlane && active.crossesFarPlane);
    // Without its volume mesh a light covers its screen rectangle, which
    // carries the view rays as a quad does: the shader must read them so.
    const DeferredLightShape shape = ChooseDeferredLightShape(light.m_Type, asQuad, active.screenRect);
    const bool drawnAsRect = shape == kLightShapeRect || GetLightVolumeMesh(shape) == nullptr;
    global.SetFloat(DeferredPropertyName("_LightAsQuad"), drawnAsRect ? 1.0f : 0.0f);
    // Zero is replaced by 1 because the shader value divides by the square. A range of 10 gives
    // 0.01.
    const float range = light.m_Range != 0.0f ? light.m_Range : 1.0f;
    global.SetVector(DeferredPropertyName("_LightPos"), Vector4f(position.x, position.y, position.z, 1.0f / (range * range)));
    global.SetVector(DeferredPropertyName("_LightDir"), Vector4f(direction.x, direction.y, direction.z, 0.0f));
    const bool linear = GetActiveColorSpace() == 1;
    // In linear space the colour channels are converted before the intensity is applied;
    // converting the product would bend the intensity as well. Alpha isn't converted.
    ColorRGBAf color((linear ? GammaToLinearSpace(light.m_Color.r) : light.m_Color.r) * light.m_Intensity,
                     (linear ? GammaToLinearSpace(light.m_Color.g) : light.m_Color.g) * light.m_Intensity,
                     (linear ? GammaToLinearSpace(light.m_Color.b) : light.m_Color.b) * light.m_Intensity,
                     light.m_Color.a * light.m_Intensity);
    global.SetVector(DeferredPropertyName("_LightColor"), Vector4f(color.r, color.g, color.b, color.a));
    material.SetTexture(DeferredPropertyName("_LightTextureB0"), BuiltinTextures::GetAttenuationTexture());
    // The cookie is sampled at its sharpest level.
    if (Lumaform::PropertySheet* sheet = material.GetProperties())
        if (Lumaform::TexEnv* cookie = sheet->GetOrCreateTexEnv(DeferredPropertyName("_LightTexture0")).texEnv)
            cookie->mipBias = -8.0f;

    RenderTexture* releaseAfterLight = SetupDeferredLightShadows(context, active, state, material, cameraDepth);

    // Shadow rendering may have left another target active. The rebind is skipped when the light
    // target is still bound.
    if (!legacy && context.lightingTarget != nullptr && *context.lightingTarget != nullptr &&
        RenderTexture::GetActive() != *context.lightingTarget)
    {
        const RenderSurfaceHandle target = (*context.lightingTarget)->GetColorSurfaceHandle();
        RenderTexture::SetActiveSurfaces(1, &target, cameraDepth, *context.lightingTarget, 0, -1, 0);
    }

    const int lightMask = context.layerBits != nullptr ? context.layerBits->GetLightStencilMask(light.m_CullingMask) : 0;
    // Mode 0 asks only for bit 128. Mode 1 gives 192 and so also demands bit 64. Adding lightMask
    // to the read mask alone means those bits must be zero: with mask 8 the test reads 136 and
    // expects 128.
    int reference = lightmapMode == 1 ? 192 : 128;
    int readMask = reference | lightMask;

    // Marking needs both sides of the volume on screen, so it is limited to spot and point lights
    // that lie wholly between the near and far planes.
    const bool marking = !active.crossesNearPlane && !active.crossesFarPlane && lightmapMode == 0 && isVolume;
    if (marking)
    {
        Quarn::Material* defaultMaterial = Quarn::Material::GetDefaultMaterial();
        Shader* defaultShader = defaultMaterial != nullptr ? defaultMaterial->GetShader() : nullptr;
        // The default material serves only to get a valid pass, as no colour is written. Without a
        // shader the channels stay null and the screen rectangle is drawn.
        const ChannelAssigns* channels =
            defaultShader != nullptr ? defaultMaterial->SetPass(0, state, defaultShader->GetActiveSubShaderIndex())
                                     : nullptr;
        GfxBlendState noColor;
        noColor.renderTargetWriteMask = 0;
        noColor.srcBlend = 1;
        noColor.dstBlend = 0;
        noColor.srcBlendAlpha = 1;
        noColor.dstBlendAlpha = 0;
        device.SetBlendState(device.CreateBlendState(noColor), 0.0f);
        GfxRasterState raster;
        // Both sides are drawn in one go, and the bit flips wherever a side lies behind the scene.
        // A surface inside the volume flips it once and is marked; one in front flips it twice and
        // one behind not at all, so both stay unmarked.
        raster.cullMode = kLightCullOff;
        device.SetRasterState(device.CreateRasterState(raster));
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = kLightCompareLessEqual;
        device.SetDepthState(device.CreateDepthState(depth));
        // The write mask limits the flip to the mark bit, so the object and layer bits survive.
        // With layer bits in play, a pixel whose whole byte equals the reference, 0xC8 for mask 8,
        // isn't marked.
        const GfxStencilState mark = MakeLightStencil(255, kDeferredStencilVolumeMark,
                                                 lightMask != 0 ? kLightCompareNotEqual : kLightCompareAlways, kLightStencilKeep,
                                                 kLightStencilKeep, kLightStencilInvert);
        device.SetStencilState(device.CreateStencilState(mark), lightMask | 0xC0);
        DrawDeferredLightShape(context, active, channels, asQuad);
        // Colour writes are turned on again, so the mask of the marking pass doesn't carry over
        // into the lighting pass.
        GfxBlendState colorWrites = noColor;
        colorWrites.renderTargetWriteMask = 15;
        device.SetBlendState(device.CreateBlendState(colorWrites), 0.0f);
    }

    SetDeferredBuiltinVector(device, "quarn_LightmapFade", Vector4f(context.shadowFade.x, context.shadowFade.y, 0, 0));
    // Replaces the vector written during shadow setup, now with the fade terms in the other
    // components.
    SetDeferredBuiltinVector(device, "_LightShadowData",
                     Vector4f(1.0f - light.m_ShadowStrength, context.shadowFade.y, context.shadowFade.z,
                              context.shadowFade.w));
    int pass;
    if (legacy)
        pass = context.hdr ? 1 : 0;
    else
    {
        // The blend factors are material properties, so they have to be set before SetPass applies
        // the pass.
        material.SetFloat(DeferredPropertyName("_SrcBlend"), context.hdr ? 1.0f : 2.0f);
        material.SetFloat(DeferredPropertyName("_DstBlend"), context.hdr ? 1.0f : 0.0f);
        pass = 0;
    }
    Shader* lightShader = material.GetShader();
    const ChannelAssigns* channels =
        lightShader != nullptr ? material.SetPass(pass, state, lightShader->GetActiveSubShaderIndex()) : nullptr;

    // These states follow SetPass so that those the pass brings along don't replace them. Without
    // marking the stencil is only tested and stays unchanged.
    GfxStencilState lighting =
        MakeLightStencil(uint8_t(readMask), 255, kLightCompareEqual, kLightStencilKeep, kLightStencilKeep, kLightStencilKeep);
    if (marking)
    {
        // The mark joins both the mask and the reference, so only marked pixels are lit. Zero is
        // the operation for all three outcomes and the write mask covers just the mark bit, so
        // drawing the volume also clears the marks for the next light.
        readMask |= kDeferredStencilVolumeMark;
        reference |= kDeferredStencilVolumeMark;
        lighting = MakeLightStencil(uint8_t(readMask), kDeferredStencilVolumeMark, kLightCompareEqual, kLightStencilZero,
                               kLightStencilZero, kLightStencilZero);
    }
    device.SetStencilState(device.CreateStencilState(lighting), reference);
    GfxRasterState raster;
    GfxDepthState depth;
    depth.depthWrite = 0;
    // When the near plane cuts the volume its front may be clipped away, so the back faces are
    // drawn and light the surfaces in front of them. Otherwise the front faces are drawn and light
    // the surfaces behind them.
    if (active.crossesNearPlane && !active.crossesFarPlane && isVolume)
    {
        raster.cullMode = kLightCullFront;
        depth.depthFunc = kLightCompareGreater;
    }
    else
    {
        raster.cullMode = kLightCullBack;
        depth.depthFunc = kLightCompareLessEqual;
    }
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetDepthState(device.CreateDepthState(depth));
    DrawDeferredLightShape(context, active, channels, asQuad);

    // The lighting draw samples this texture, so it goes back to the pool only after that draw has
    // been issued.
    if (releaseAfterLight != nullptr)
        if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
            buffers->ReleaseTempBuffer(releaseAfterLight);
}
