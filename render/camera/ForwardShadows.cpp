/*
 * Gathers the bounds of shadow receivers per light, turns a light's record into a shadow map and
 * hands the sampling data to the shaders. AddShadowReceiverBounds has to see the receivers first,
 * since PrepareShadowLight fits the map to the bounds the record holds by then. PrepareShadowLight
 * takes the map from the camera's cache or renders it, and for a directional light may swap it for
 * a screen-space collection. SetupForwardShadowMap then writes the record's matrix, texture and
 * fade values. Cascade splits are copied between the record and the shared cull data, so that the
 * two agree for the light being prepared.
 */
#include "render/camera/ForwardShadows.h"
#include "core/math/Plane.h"
#include "core/utility/ModuleInterfaces.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/ShadowCulling.h"
#include "render/lighting/Shadows.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <algorithm>
#include <cstring>

namespace
{
void SetForwardShadowVector(const char* name, const Vector4f& value)
{
    // index is used only after a successful lookup; a name the lookup does not find is skipped
    // without a message.
    int index = -1;
    if (FindBuiltinVectorParam(name, &index))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, value);
}

void CopyToCullData(const ShadowMapData& data, ShadowCullData& cull)
{
    // Five distances and four spheres are copied whatever cascadeCount says. CopyFromCullData must
    // carry the same fields, or a light taken from the cache would be used with another light's
    // splits.
    cull.cascadeCount = data.cascadeCount;
    std::copy(data.splitDistances, data.splitDistances + 5, cull.splitDistances);
    std::copy(data.splitSpheres, data.splitSpheres + 4, cull.splitSpheres);
}

void CopyFromCullData(const ShadowCullData& cull, ShadowMapData& data)
{
    data.cascadeCount = cull.cascadeCount;
    std::copy(cull.splitDistances, cull.splitDistances + 5, data.splitDistances);
    std::copy(cull.splitSpheres, cull.splitSpheres + 4, data.splitSpheres);
}

int LightInstanceID(const ActiveLight& light) { return light.light != nullptr ? light.light->GetInstanceID() : 0; }
} // namespace

ShadowLightRecord* ForwardShadows::Find(const ActiveLight* light)
{
    // main counts only while hasMain is set. The pointer leads to the stored record, so a caller
    // can grow its bounds in place.
    if (hasMain && main.light == light)
        return &main;
    for (ShadowLightRecord& record : others)
        if (record.light == light)
            return &record;
    return nullptr;
}

bool IsInShadowCullRegion(const ShadowCullData& data, const AABB& bounds)
{
    if (data.useCullingSphere)
    {
        const Vector3f d = bounds.m_Center - data.cullingSphereCenter;
        if (SqrMagnitude(d) < data.cullingSphereSqrRadius)
            return true;
        // The sphere against the box: the box point nearest the centre.
        float sq = 0.0f;
        // Sums the squared overhang per axis. With the centre offset (5, 0, 0), extents of 2 and a
        // squared radius of 16, the centre test fails (25), but the overhang is 3 and 9 <= 16, so
        // the box counts as inside.
        for (int i = 0; i < 3; ++i)
        {
            const float over = std::fabs(d[i]) - bounds.m_Extent[i];
            if (over > 0.0f)
                sq += over * over;
        }
        return sq <= data.cullingSphereSqrRadius;
    }
    // The far plane at the shadow distance: wholly behind it, no shadow.
    const Plane& plane = data.shadowCullingPlanes[5];
    const Vector3f& e = bounds.m_Extent;
    // The box's half-size along the plane normal. With normal (0, 0, 1) and extent (1, 2, 3) it is
    // 3: a centre at distance -2 gives 1 and is kept, one at -4 gives -1 and is rejected.
    const float reach =
        std::fabs(plane.normal.x) * e.x + std::fabs(plane.normal.y) * e.y + std::fabs(plane.normal.z) * e.z;
    return plane.GetDistanceToPoint(bounds.m_Center) + reach >= 0.0f;
}

void AddShadowReceiverBounds(const AABB& bounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                             ForwardShadows& shadows, float shadowDistance)
{
    // A light that has a record skips the distance test below, which depends on the light and the
    // camera and not on the receiver.
    if (ShadowLightRecord* record = shadows.Find(&light))
    {
        record->receiverBounds.Encapsulate(bounds.GetMin());
        record->receiverBounds.Encapsulate(bounds.GetMax());
        return;
    }
    if (light.light->m_Type != kLightDirectional)
    {
        const Vector3f& p = light.light->m_WorldPosition;
        // View space looks down negative z, hence the minus sign. With a shadow distance of 100, a
        // light at depth 120 with range 10 is dropped (110), while one with range 30 gets a record
        // (90).
        const float viewDepth = -(worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y +
                                  worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3));
        if (viewDepth - light.light->m_Range > shadowDistance)
            return;
    }
    ShadowLightRecord record;
    record.light = &light;
    record.receiverBounds = AABBMinMax(bounds);
    shadows.others.push_back(record);
}

RenderTexture* RenderShadowMapsForCullingView(Camera& camera, ShadowCullData& data, const ActiveLight& light,
                                              const AABBMinMax& receivers, GlobalShaderProperties& state,
                                              Matrix4x4f outMatrices[kMaxShadowCascades])
{
    // In stereo the casters were culled with the stereo device's combined
    // culling view: the maps are fitted to that view, not to one eye's.
    IStereoDevice* stereo = camera.GetStereoEnabled() ? GetStereoDeviceInterface() : nullptr;
    if (stereo == nullptr)
        return RenderShadowMaps(data, light, receivers, state, outMatrices);
    CameraMatrixState savedMatrices;
    // From here until RestoreMatrixState the camera carries the stereo device's matrices. A return
    // added in between would leave them on the camera for later rendering.
    camera.SaveMatrixState(savedMatrices);
    Matrix4x4f view, projection;
    view.SetIdentity();
    projection.SetIdentity();
    stereo->GetCullingMatrices(camera, view, projection);
    camera.SetWorldToCameraMatrix(view);
    camera.SetProjectionMatrix(projection);
    RenderTexture* map = RenderShadowMaps(data, light, receivers, state, outMatrices);
    camera.RestoreMatrixState(savedMatrices);
    return map;
}

void PrepareShadowLight(RenderLoop& loop, ShadowLightRecord& record, GlobalShaderProperties& state)
{
    const Light& light = *record.light->light;
    CullResults& results = *loop.GetCullResults();
    Camera& camera = loop.GetCamera();
    SetShadowKeywords(state, light.m_Type, light.m_ShadowType, false, GetSoftShadowsEnabled());
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(loop.GetWorldToCamera());

    ShadowMapCache* cache = loop.GetShadowMapCache();
    const int id = LightInstanceID(*record.light);
    const ShadowMapData* cached = cache != nullptr ? cache->Find(id) : nullptr;
    if (cached != nullptr)
    {
        // The shared cull data may hold the splits of a light prepared since, so the cached ones
        // are put back. The keywords stay set for a screen-space map and are reset for others,
        // just as on the rendering path below.
        record.data = *cached;
        if (results.shadowCullData != nullptr)
            CopyToCullData(record.data, *results.shadowCullData);
        if (!record.data.screenSpace)
            ResetShadowKeywords(state);
        return;
    }
    if (results.shadowCullData == nullptr)
        return;
    ShadowCullData& data = *results.shadowCullData;
    // Gives flat receivers some thickness: a floor with y from 0 to 0 becomes -0.01 to 0.01. The
    // grown box is stored in the record, so another uncached call would grow it again.
    const Vector3f grow(0.01f, 0.01f, 0.01f);
    record.receiverBounds.min = record.receiverBounds.min - grow;
    record.receiverBounds.max = record.receiverBounds.max + grow;
    record.data.shadowMap =
        RenderShadowMapsForCullingView(camera, data, *record.light, record.receiverBounds, state, record.data.worldToShadow);
    // Has to follow the rendering, which gets data by reference; the record then carries the
    // splits that go with its matrices.
    CopyFromCullData(data, record.data);
    if (record.data.shadowMap == nullptr)
    {
        ResetShadowKeywords(state);
        return;
    }

    if (GetGraphicsCaps().hasScreenSpaceShadowCollection && light.m_Type == kLightDirectional)
    {
        SetShadowKeywords(state, kLightDirectional, light.m_ShadowType, false, GetSoftShadowsEnabled());
        camera.SetupMatrices(state, camera.GetRenderMatrices(), 0);
        Vector4f fade;
        float distance = 0.0f, radius = 0.0f;
        Vector4f centreAndType;
        GetShadowDistanceAndSphere(camera, centreAndType, distance, radius);
        // Computed for strength 1, because SetupForwardShadowMap adds the light's own strength.
        // distance and radius are filled by the call before.
        CalculateShadowFadeParams(camera, fade, 1.0f, distance, radius);
        SetupForwardShadowMap(record, fade, state);
        SetWorldToShadowMatrices(record.data.worldToShadow, data, state);
        SetupLightColorAndTexture(light, 1.0f, state);
        RenderTexture* screen = CollectScreenSpaceShadows(camera, light, record.data.shadowMap, light.m_ShadowType, state);
        if (screen != nullptr)
        {
            // Marks the collection as one to be given back after the run, which also keeps it out
            // of the cache below; a cached pointer would outlast it.
            if (camera.GetStereoEnabled())
                record.temporary = true;
            record.data.shadowMap = screen;
            record.data.screenSpace = true;
        }
        else
        {
            // The map itself was given back; nothing is left to sample.
            record.data.shadowMap = nullptr;
            ResetShadowKeywords(state);
            return;
        }
    }
    else
        ResetShadowKeywords(state);
    // The paths that end without a map return earlier, so a failure is not cached and the next
    // call tries again.
    if (cache != nullptr && !record.temporary)
        cache->Insert(id, record.data);
}

void SetupForwardShadowMap(const ShadowLightRecord& record, const Vector4f& fade, GlobalShaderProperties& state)
{
    GfxDevice& device = GetGfxDevice();
    int matrix = -1;
    // Takes the first matrix alone; PrepareShadowLight passes the whole array through
    // SetWorldToShadowMatrices for the collection.
    if (FindBuiltinMatrixParam("_World2Shadow", &matrix))
        device.GetBuiltinParamValues().SetMatrixParam(matrix, record.data.worldToShadow[0]);
    static const FastPropertyName shadowMapName(FastPropertyName::GetOrRegisterIndex("_ShadowMapTexture"));
    RenderTexture* map = record.data.shadowMap;
    state.GetSheet().SetTexture(shadowMapName, map);
    const Light& light = *record.light->light;
    if (light.m_Type == kLightPoint)
    {
        const Vector3f& p = light.m_WorldPosition;
        // w is the inverse range: a range of 10 gives 0.1, so a distance times w reaches 1 at the
        // edge of the light.
        SetForwardShadowVector("_LightPositionRange", Vector4f(p.x, p.y, p.z, 1.0f / light.m_Range));
    }
    SetForwardShadowVector("quarn_LightmapFade", Vector4f(fade.x, fade.y, 0, 0));
    // x is one minus the strength: 0.8 gives 0.2, and full strength gives 0. fade.x goes into the
    // lightmap fade above instead.
    SetForwardShadowVector("_LightShadowData", Vector4f(1.0f - light.m_ShadowStrength, fade.y, fade.z, fade.w));
    if (map != nullptr)
    {
        // Half a texel in texture coordinates, so the four offsets are the corners of one texel: a
        // width of 1024 gives about 0.00049. The lower bound of 1 prevents a division by zero.
        const float h = 0.5f / float(std::max(map->GetDataWidth(), 1));
        const float v = 0.5f / float(std::max(map->GetDataHeight(), 1));
        SetForwardShadowVector("_ShadowOffsets0", Vector4f(-h, -v, 0, 0));
        SetForwardShadowVector("_ShadowOffsets1", Vector4f(h, -v, 0, 0));
        SetForwardShadowVector("_ShadowOffsets2", Vector4f(-h, v, 0, 0));
        SetForwardShadowVector("_ShadowOffsets3", Vector4f(h, v, 0, 0));
    }
}
