/*
 * Collects the lights that can affect a view and turns them into ActiveLight records.
 * AddActiveLight splits the scene's lights into directional ones and local ones with bounding
 * spheres; CullLightRange tests the spheres, either at once from GatherActiveLights or in jobs
 * from ScheduleLightCulling, and both ways fill the same LightCullingBuffers. With jobs, the fence
 * in the buffers must be passed before the results are read. SetupDirectionalActiveLights has to
 * fill the output before AddLocalActiveLights, which gives the order directional, visible spot,
 * visible point, off-screen spot, off-screen point.
 */
#include "render/lighting/ActiveLights.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "render/camera/CullResults.h"
#include "render/lighting/Light.h"
#include "render/lighting/ShadowCulling.h"
#include <algorithm>
#include <cmath>
#include <limits>

ActiveLight& ActiveLights::Add()
{
    // Capacity doubles, 0, 1, 2, 4, so adding stays cheap on average. Growth can move the lights,
    // so the returned reference is good only until the next Add.
    if (lights.size() == lights.capacity())
        lights.reserve(lights.capacity() == 0 ? 1 : lights.capacity() * 2);
    lights.push_back(ActiveLight());
    return lights.back();
}

void ActiveLights::Clear()
{
    lights.clear();
    hasMainLight = false;
    numDirLights = numSpotLights = numPointLights = numOffScreenSpotLights = numOffScreenPointLights = 0;
    hasShadowedDirectionalLight = false;
}

LightCullingBuffers::LightCullingBuffers(MemLabelIdentifier label)
    : directional(label)
    , local(label)
    , spheres(label)
    , shadowFlags(label)
    , visible(label)
    , offScreen(label)
    , offScreenFades(label)
    , rects(label)
{
}

// Culling jobs write into these arrays, so they have to finish before the memory goes.
LightCullingBuffers::~LightCullingBuffers() { SyncFence(fence); }

void LightCullingBuffers::Clear()
{
    SyncFence(fence);
    directional.clear();
    local.clear();
    spheres.clear();
    shadowFlags.clear();
    visible.clear();
    offScreen.clear();
    offScreenFades.clear();
    rects.clear();
}

namespace
{
const int kMinimumLightsPerJob = 16;
const int kMaxLightCullingJobs = 16;

void InitCommon(const Light& light, ActiveLight& out)
{
    out.light = const_cast<Light*>(&light);
    out.lightmapState = light.GetLightmapState();
    out.cullingMask = light.m_CullingMask;
    out.hasCookie = light.HasCookie();
    out.renderMode = light.m_RenderMode;
    out.type = light.m_Type;
    out.importance = light.GetImportance();
}

// The light's position and rotation without scale: the inverse of its
// world-to-light matrix.
Matrix4x4f LightToWorld(const Light& light)
{
    Matrix4x4f lightToWorld;
    if (!light.m_WorldToLight.InvertAffine(lightToWorld))
        lightToWorld.SetTranslate(light.m_WorldPosition);
    return lightToWorld;
}

// A spot light's apex and the four corners of its far end.
void SpotPyramid(const Light& light, const Matrix4x4f& lightToWorld, Vector3f points[5])
{
    // Half the side of the far square: range times the tangent of half the angle. Range 10 with
    // cotangent 2 gives 5. A cotangent of 0 gives 0 rather than a division by zero. The corners
    // follow in order around the square, which the face loop in CalculateLightScreenRect relies
    // on.
    const float side = light.m_CotanHalfSpotAngle != 0.0f ? light.m_Range / light.m_CotanHalfSpotAngle : 0.0f;
    points[0] = lightToWorld.MultiplyPoint3(Vector3f(0, 0, 0));
    points[1] = lightToWorld.MultiplyPoint3(Vector3f(-side, -side, light.m_Range));
    points[2] = lightToWorld.MultiplyPoint3(Vector3f(side, -side, light.m_Range));
    points[3] = lightToWorld.MultiplyPoint3(Vector3f(side, side, light.m_Range));
    points[4] = lightToWorld.MultiplyPoint3(Vector3f(-side, side, light.m_Range));
}

// Clips a convex polygon against the plane (keeps the positive side) and
// grows the projected bounds by what is left.
void AddClippedPolygon(const Vector3f* polygon, int count, const Plane& plane, const Matrix4x4f& viewProjection,
                       float bounds[4], bool& any)
{
    Vector3f clipped[16];
    int clippedCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = polygon[i];
        const Vector3f& b = polygon[(i + 1) % count];
        const float da = plane.GetDistanceToPoint(a);
        const float db = plane.GetDistanceToPoint(b);
        if (da >= 0.0f)
            clipped[clippedCount++] = a;
        // The signs differ here, so da - db cannot be zero. With da = 3 and db = -1 the cut lies
        // 3/4 of the way from a to b.
        if ((da >= 0.0f) != (db >= 0.0f))
            clipped[clippedCount++] = a + (b - a) * (da / (da - db));
    }
    for (int i = 0; i < clippedCount; ++i)
    {
        const Vector3f& p = clipped[i];
        const Vector4f r = viewProjection.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
        if (r.w <= 0.0f)
            continue;
        // Clamping keeps the bounds on the screen; a polygon wholly to the right gives x = 1 for
        // both its minimum and its maximum, so it has no width of its own.
        const float x = std::clamp(r.x / r.w, -1.0f, 1.0f);
        const float y = std::clamp(r.y / r.w, -1.0f, 1.0f);
        bounds[0] = std::min(bounds[0], x);
        bounds[1] = std::min(bounds[1], y);
        bounds[2] = std::max(bounds[2], x);
        bounds[3] = std::max(bounds[3], y);
        any = true;
    }
}
} // namespace

void AddActiveLight(LightCullingBuffers& buffers, uint32_t cullingMask)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr || manager->GetAllLights().IsEmpty())
        return;
    List<Light>& all = manager->GetAllLights();
    for (ListNode<Light>* node = all.Begin(); node != all.End(); node = node->GetNext())
    {
        Light& light = *node->GetOwner();
        light.UpdateTransformCache();
        if (!IsLightRenderable(light, cullingMask))
            continue;
        switch (light.m_Type)
        {
        case kLightDirectional: buffers.directional.push_back(&light); break;
        case kLightSpot:
        case kLightPoint:
        {
            const float radius = light.m_Type == kLightSpot ? light.m_Range * light.m_SpotBoundingFactor : light.m_Range;
            // local, spheres and shadowFlags grow together: one index names the same light in all
            // three, and it is the index the culling results carry.
            buffers.local.push_back(&light);
            buffers.spheres.push_back(
                Vector4f(light.m_WorldPosition.x, light.m_WorldPosition.y, light.m_WorldPosition.z, radius));
            buffers.shadowFlags.push_back(light.m_ShadowType != 0 ? 1 : 0);
            break;
        }
        default:
            LogOutput("Unsupported light type", 0, "", __LINE__, LogModeError, light.GetInstanceID(), 0);
            break;
        }
    }
}

void InitDirectionalActiveLight(const Light& light, ActiveLight& out)
{
    InitCommon(light, out);
    out.castsShadows = true;
    out.visible = true;
    const float inf = std::numeric_limits<float>::infinity();
    out.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    out.screenRect = Rectf(0, 0, 1, 1);
    out.offScreen = false;
    out.fade = 1.0f;
}

void SetupDirectionalActiveLights(Light* const* lights, int count, ActiveLights& out)
{
    out.hasShadowedDirectionalLight = false;
    const int main = FindBrightestLight(lights, count);
    out.hasMainLight = main >= 0;
    // The brightest light goes first and the loop skips it: with three lights and the brightest at
    // 1 the order is 1, 0, 2. A negative index means there is no main light.
    if (main >= 0)
        InitDirectionalActiveLight(*lights[main], out.Add());
    for (int i = 0; i < count; ++i)
    {
        if (i != main)
            InitDirectionalActiveLight(*lights[i], out.Add());
        if (lights[i]->m_ShadowType != 0)
            out.hasShadowedDirectionalLight = true;
    }
    // The whole list is counted, so it must have been empty on entry.
    out.numDirLights = int(out.lights.size());
}

// Projects the faces of a shape around the light, a pyramid for a spot and a box for a point
// light, and takes the bounds of what lies in front of the clip plane. Faces rather than corners
// are needed because an edge may cross that plane.
bool CalculateLightScreenRect(const ShadowCullData& camera, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& out)
{
    const Vector3f& forward = camera.viewDirection;
    const Vector3f nearPoint = camera.cameraPosition + forward * camera.projectionNear;
    // Depth of the near plane along the view direction, measured from the world origin. The margin
    // added below grows with it and with the range: k = 100 and range 20 put the clip plane at
    // 100.012.
    const float k = Dot(nearPoint, forward);
    // Just in front of the near plane, so that nothing projects from behind it.
    const Plane clip(forward, -(k + (light.m_Range + std::fabs(k)) * 1e-4f));
    float bounds[4] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    bool any = false;
    const Matrix4x4f& viewProjection = camera.cameraViewProjection;
    if (light.m_Type == kLightSpot)
    {
        Vector3f p[5];
        SpotPyramid(light, lightToWorld, p);
        const Vector3f base[4] = {p[1], p[2], p[3], p[4]};
        AddClippedPolygon(base, 4, clip, viewProjection, bounds, any);
        // The four sides share the apex p[0]; the modulo closes the ring, so i = 3 joins p[4] to
        // p[1].
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f triangle[3] = {p[0], p[1 + i], p[1 + (i + 1) % 4]};
            AddClippedPolygon(triangle, 3, clip, viewProjection, bounds, any);
        }
    }
    else
    {
        const Vector3f c = light.m_WorldPosition;
        const float r = light.m_Range;
        Vector3f corner[8];
        // Bits 0, 1 and 2 of i choose the sign of x, y and z, so corner 5 is (+r, -r, +r) from the
        // centre. Each face below lists its corners around its edge, as the clipping needs; a
        // crossed order would break the polygon.
        for (int i = 0; i < 8; ++i)
            corner[i] = c + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& face : faces)
        {
            const Vector3f quad[4] = {corner[face[0]], corner[face[1]], corner[face[2]], corner[face[3]]};
            AddClippedPolygon(quad, 4, clip, viewProjection, bounds, any);
        }
    }
    if (!any)
    {
        out = Rectf(0, 0, 0, 0);
        return false;
    }
    out = Rectf((bounds[0] + 1.0f) * 0.5f, (bounds[1] + 1.0f) * 0.5f, (bounds[2] - bounds[0]) * 0.5f,
                (bounds[3] - bounds[1]) * 0.5f);
    return bounds[0] < bounds[2] || bounds[1] < bounds[3];
}

// The planes face inwards, and d is the farthest the centre lies outside any of them, 0 when it is
// inside all. With radius 5, d = 3 is visible, d = 7 is off-screen with fade 1 - 2/5 = 0.6, and d
// = 10 is dropped. A radius of 0 is dropped as well. Results are packed from slot 0 of the given
// pointers, while the values written are indices into the whole local list.
void CullLightRange(const LightCullingBuffers& buffers, int start, int count, const Plane* planes, int planeCount,
                    const ShadowCullData* camera, int32_t* visible, int& visibleCount, int32_t* offScreen,
                    float* offScreenFades, int& offScreenCount, LightScreenRect* rects)
{
    visibleCount = 0;
    offScreenCount = 0;
    for (int i = start; i < start + count; ++i)
    {
        const Vector4f& sphere = buffers.spheres[size_t(i)];
        const Vector3f centre(sphere.x, sphere.y, sphere.z);
        const float r = sphere.w;
        float d = 0.0f;
        for (int p = 0; p < planeCount; ++p)
            d = std::max(d, -planes[p].GetDistanceToPoint(centre));
        if (r > d)
        {
            visible[visibleCount++] = i;
            LightScreenRect& rect = rects[i];
            // Without a camera the rect stays invalid, and AddLocalActiveLights then lists the
            // light as off-screen with fade 1.
            rect.valid = false;
            if (camera != nullptr)
            {
                const Light& light = *buffers.local[size_t(i)];
                rect.valid = CalculateLightScreenRect(*camera, light, LightToWorld(light), rect.rect);
            }
        }
        else if (d < 2.0f * r)
        {
            offScreen[offScreenCount] = i;
            offScreenFades[offScreenCount] = 1.0f - (d - r) / r;
            ++offScreenCount;
        }
    }
}

namespace
{
// Shared by the jobs of one culling run and freed by CombineLightCullingResults. The planes are
// copied in, but buffers and camera are only pointed to, so both have to stay alive until the
// fence is passed.
struct LightCullingJobData
{
    LightCullingBuffers* buffers;
    const ShadowCullData* camera;
    Plane planes[CullingParameters::kMaxPlanes];
    int planeCount;
    JobRange ranges[kMaxLightCullingJobs];
    int visibleCounts[kMaxLightCullingJobs];
    int offScreenCounts[kMaxLightCullingJobs];
    int rangeCount;
};

void CullLightsJob(void* userData, unsigned index)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    LightCullingBuffers& buffers = *data.buffers;
    const JobRange& range = data.ranges[index];
    // Each job writes its own slice, starting at its range.
    CullLightRange(buffers, int(range.start), int(range.count), data.planes, data.planeCount, data.camera,
                   buffers.visible.data() + range.start, data.visibleCounts[index],
                   buffers.offScreen.data() + range.start, buffers.offScreenFades.data() + range.start,
                   data.offScreenCounts[index], buffers.rects.data());
}

// Runs after the jobs and closes the gaps between their slices. With slices at 0 and 16 holding 3
// and 5 lights, the second moves from 16 to 3 and the total is 8. No slice holds more than its
// range, so the write position never passes the start of the slice being read and nothing unread
// is overwritten.
void CombineLightCullingResults(void* userData)
{
    LightCullingJobData* data = static_cast<LightCullingJobData*>(userData);
    LightCullingBuffers& buffers = *data->buffers;
    size_t visible = 0, offScreen = 0;
    for (int i = 0; i < data->rangeCount; ++i)
    {
        const size_t start = size_t(data->ranges[i].start);
        std::copy(buffers.visible.begin() + start, buffers.visible.begin() + start + data->visibleCounts[i],
                  buffers.visible.begin() + visible);
        std::copy(buffers.offScreen.begin() + start, buffers.offScreen.begin() + start + data->offScreenCounts[i],
                  buffers.offScreen.begin() + offScreen);
        std::copy(buffers.offScreenFades.begin() + start,
                  buffers.offScreenFades.begin() + start + data->offScreenCounts[i],
                  buffers.offScreenFades.begin() + offScreen);
        visible += size_t(data->visibleCounts[i]);
        offScreen += size_t(data->offScreenCounts[i]);
    }
    buffers.visible.resize_uninitialized(visible);
    buffers.offScreen.resize_uninitialized(offScreen);
    buffers.offScreenFades.resize_uninitialized(offScreen);
    QuarnDelete(data, kMemTempJobAlloc);
}

void PrepareLightCullingOutput(LightCullingBuffers& buffers)
{
    // There is room for every light, since a slice starts at its range and may fill it. The rects
    // are reset because only visible lights get one written.
    const size_t count = buffers.local.size();
    buffers.visible.resize_uninitialized(count);
    buffers.offScreen.resize_uninitialized(count);
    buffers.offScreenFades.resize_uninitialized(count);
    buffers.rects.resize_initialized(count, LightScreenRect());
}
} // namespace

void ScheduleLightCulling(LightCullingBuffers& buffers, const CullingParameters& parameters,
                          const ShadowCullData* camera)
{
    const int count = int(buffers.local.size());
    // No spot or point lights (the common case): no job, no fence.
    if (count == 0)
        return;
    PrepareLightCullingOutput(buffers);
    LightCullingJobData* data = QuarnNew<LightCullingJobData>(kMemTempJobAlloc);
    data->buffers = &buffers;
    data->camera = camera;
    data->planeCount = std::min(parameters.cullingPlaneCount, int(CullingParameters::kMaxPlanes));
    std::copy(parameters.cullingPlanes, parameters.cullingPlanes + data->planeCount, data->planes);
    const int jobs = std::min(CalculateJobCount(count, kMinimumLightsPerJob), kMaxLightCullingJobs);
    data->rangeCount = ConfigureJobRanges(data->ranges, count, jobs);
    ScheduleJobForEach(buffers.fence, CullLightsJob, data, data->rangeCount, JobFence(), CombineLightCullingResults);
}

void InitLocalActiveLight(const ShadowCullData* camera, const Light& light, const Vector4f& sphere, bool visible,
                          int localIndex, const Rectf& rect, float fade, ActiveLight& out)
{
    InitCommon(light, out);
    out.visible = visible;
    out.screenRect = rect;
    out.fade = fade;
    out.localIndex = localIndex;
    out.position = light.m_WorldPosition;
    out.range = light.m_Range;
    out.offScreen = !visible;
    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    out.bounds = AABB(centre, Vector3f(r, r, r));
    out.castsShadows = false;
    if (camera == nullptr)
    {
        out.castsShadows = visible && light.m_ShadowType != 0;
        return;
    }
    const Vector3f& forward = camera->viewDirection;
    const float depth = Dot(forward, centre) - camera->viewPlaneDistance;
    const float nearDistance = camera->projectionNear;
    const float farDistance = camera->projectionFar;
    float nearest;
    if (light.m_Type == kLightSpot)
    {
        Vector3f p[5];
        SpotPyramid(light, LightToWorld(light), p);
        float minDepth = std::numeric_limits<float>::infinity(), maxDepth = -minDepth;
        AABBMinMax box;
        for (const Vector3f& point : p)
        {
            const float d = Dot(forward, point) - camera->viewPlaneDistance;
            minDepth = std::min(minDepth, d);
            maxDepth = std::max(maxDepth, d);
            box.Encapsulate(point);
        }
        // The 0.1% margins lean towards crossing: a near plane at 0.3 counts as crossed up to a
        // depth of 0.3003.
        out.crossesNearPlane = nearDistance * 1.001f >= minDepth;
        out.crossesFarPlane = farDistance * 0.999f <= maxDepth;
        // Takes the farther of the two starting depths, that of the pyramid and that of the
        // sphere: 4 for the pyramid and 10 - 8 = 2 for the sphere give 4.
        nearest = std::max(minDepth, depth - r);
        if (farDistance < nearest)
        {
            out.visible = false;
            out.screenRect = Rectf(0, 0, 0, 0);
        }
        out.bounds = AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
    }
    else
    {
        // A point light is tested with 1.27 times its radius: r = 10 at depth 13 starts at about
        // 0.3 and crosses a near plane there, though nearest below is 3.
        out.crossesNearPlane = nearDistance * 1.001f >= depth - 1.27f * r;
        out.crossesFarPlane = farDistance * 0.999f <= depth + 1.27f * r;
        nearest = depth - r;
    }

    // Shadows need a light that begins nearer than the shadow distance. With a culling sphere the
    // light must also overlap that sphere, compared by squares to spare a root, and its bounds
    // must pass the six shadow planes. Radii 10 and 50 overlap up to 60 between the centres.
    if (nearest < camera->shadowDistance && light.m_ShadowType != 0)
    {
        const bool shadowPossible = camera->shadowDistance > nearDistance;
        out.castsShadows = shadowPossible;
        if (shadowPossible && camera->useCullingSphere)
        {
            const float reach = r + camera->cullingSphereRadius;
            if (SqrMagnitude(centre - camera->cullingSphereCenter) > reach * reach ||
                !AABB::IsInsidePlanes(out.bounds, camera->shadowCullingPlanes, 6))
                out.castsShadows = false;
        }
    }
    // This comes last because it needs the final castsShadows: a light in lightmap state 1 stays
    // visible only while it casts shadows. The entry itself remains in the list.
    if (out.lightmapState == 1 && !out.castsShadows)
    {
        out.visible = false;
        out.screenRect = Rectf(0, 0, 0, 0);
    }
}

void AddLocalActiveLights(const ShadowCullData* camera, const LightCullingBuffers& buffers, ActiveLights& out)
{
    // Visible lights without a rect on screen are kept as off-screen ones.
    dynamic_array<int32_t> noRect(kMemTempAlloc);
    int* counts[2] = {&out.numSpotLights, &out.numPointLights};
    const int kinds[2] = {kLightSpot, kLightPoint};
    // One pass for each kind keeps spots and points in separate runs, so that the counters tell
    // where each group lies.
    for (int k = 0; k < 2; ++k)
    {
        for (int32_t index : buffers.visible)
        {
            const Light& light = *buffers.local[size_t(index)];
            if (light.m_Type != kinds[k])
                continue;
            const LightScreenRect& rect = buffers.rects[size_t(index)];
            if (!rect.valid)
            {
                noRect.push_back(index);
                continue;
            }
            // A rect this thin in either direction adds no entry, not even an off-screen one.
            if (rect.rect.width <= 1e-5f || rect.rect.height <= 1e-5f)
                continue;
            InitLocalActiveLight(camera, light, buffers.spheres[size_t(index)], true, index, rect.rect, 1.0f,
                                 out.Add());
            ++*counts[k];
        }
    }
    int* offCounts[2] = {&out.numOffScreenSpotLights, &out.numOffScreenPointLights};
    // Each kind takes first the lights that culling found outside the planes, with their fades,
    // then the ones without a rect, at fade 1.
    for (int k = 0; k < 2; ++k)
    {
        for (size_t i = 0; i < buffers.offScreen.size(); ++i)
        {
            const int32_t index = buffers.offScreen[i];
            const Light& light = *buffers.local[size_t(index)];
            if (light.m_Type != kinds[k])
                continue;
            InitLocalActiveLight(camera, light, buffers.spheres[size_t(index)], false, index, Rectf(0, 0, 0, 0),
                                 buffers.offScreenFades[i], out.Add());
            ++*offCounts[k];
        }
        for (int32_t index : noRect)
        {
            const Light& light = *buffers.local[size_t(index)];
            if (light.m_Type != kinds[k])
                continue;
            InitLocalActiveLight(camera, light, buffers.spheres[size_t(index)], false, index, Rectf(0, 0, 0, 0), 1.0f,
                                 out.Add());
            ++*offCounts[k];
        }
    }
}

void GatherActiveLights(const Plane* cullingPlanes, int planeCount, uint32_t cullingMask,
                        const ShadowCullData* camera, ActiveLights& out)
{
    out.Clear();
    LightCullingBuffers buffers(kMemTempAlloc);
    AddActiveLight(buffers, cullingMask);
    if (buffers.directional.empty() && buffers.local.empty())
        return;
    // Each light gives at most one entry, so this covers them all and Add does not have to grow
    // the list.
    out.lights.reserve(buffers.directional.size() + buffers.local.size());
    SetupDirectionalActiveLights(buffers.directional.data(), int(buffers.directional.size()), out);
    PrepareLightCullingOutput(buffers);
    int visible = 0, offScreen = 0;
    // One range from 0 over all local lights runs on the calling thread, so the results are
    // already packed and only need trimming to their counts.
    CullLightRange(buffers, 0, int(buffers.local.size()), cullingPlanes, planeCount, camera, buffers.visible.data(),
                   visible, buffers.offScreen.data(), buffers.offScreenFades.data(), offScreen, buffers.rects.data());
    buffers.visible.resize_uninitialized(size_t(visible));
    buffers.offScreen.resize_uninitialized(size_t(offScreen));
    buffers.offScreenFades.resize_uninitialized(size_t(offScreen));
    AddLocalActiveLights(camera, buffers, out);
}
