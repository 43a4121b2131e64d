/*
 * Works out which renderers can cast shadows into the camera's view, light by light.
 * PrepareShadowCullingData gathers the camera's planes, matrices and culling sphere; each light
 * then derives its own planes from them, kept in a ShadowCasterCullingRecord. Jobs cull slices of
 * the renderer lists against those planes, and a combine step packs the survivors of a list
 * together. Directional lights are prepared and scheduled in one call, while spot and point lights
 * get their records from AddLocalShadowCasterRecords and their jobs from
 * ScheduleLocalShadowCasterCulling. Index lists and counts are final once the record's fence has
 * completed.
 */
#include "render/lighting/ShadowCulling.h"
#include "core/memory/MemoryMacros.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/camera/QualitySettings.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const int kMinimumCastersPerJob = 4096;
// Also the size of the per-slice arrays in CasterJobData, so the job count is clamped to it before
// the ranges are filled.
const int kMaxCasterJobs = 16;

// Records, index lists and job data are allocated and freed under this one label, so both sides of
// each pair must keep using it.
MemLabelIdentifier CasterLabel() { return kMemTempJobAlloc; }

// The camera looks down its negative z axis, hence the negated third column. Dividing by the
// length removes any scale in the matrix; a degenerate matrix gives the zero vector instead of a
// division by almost nothing.
Vector3f CameraForward(const Camera& camera)
{
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f forward(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    const float length = Magnitude(forward);
    return length < 0.00001f ? Vector3f(0, 0, 0) : forward / length;
}

// Transforms a point with the perspective divide. A w of almost zero has no finite image, and the
// origin is returned for it.
Vector3f ProjectPoint(const Matrix4x4f& matrix, const Vector3f& p)
{
    const Vector4f r = matrix.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    if (std::fabs(r.w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
}

// Outward directions of the frustum planes in normalized device space.
const Vector3f kPlaneOutward[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                   Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// The side planes as a ring: left, bottom, right, top.
const int kSideRing[4] = {0, 2, 1, 3};
} // namespace

// ---------------------------------------------------------------------------
// Culling data and fade values

float GetShadowSphereShiftFactor(const Camera& camera)
{
    // The factor is the share of the shadow distance by which the sphere's centre moves ahead of
    // the camera. It shrinks as the view widens: 60 degrees gives 0.4 x (1 - 60/180) = 0.267, and
    // 180 degrees or more gives 0, which centres the sphere on the camera.
    if (camera.GetOrthographic())
        return 0.4f;
    return 0.4f * std::clamp(1.0f - camera.GetFov() / 180.0f, 0.0f, 1.0f);
}

// On false, centre and radius are left untouched; callers rely on this and fill in their fallback
// values first.
bool GetShadowCullingSphere(const Camera& camera, Vector3f& centre, float& radius)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrent().shadowProjection == 0)
        return false;
    const float s = GetShadowSphereShiftFactor(camera);
    const float distance = camera.CalculateShadowDistance();
    centre = camera.GetPosition() + CameraForward(camera) * (s * distance);
    // Shift and radius add up to the shadow distance, so the sphere's farthest point along the
    // view lies exactly there. With a distance of 100 and a 90 degree view, s is 0.2: the centre
    // is 20 ahead, the radius is 80 and the far point is at 100.
    radius = (1.0f - s) * distance;
    return true;
}

// Without a culling sphere the outputs describe a sphere of the full shadow distance around the
// camera, and w = 0 tells the two cases apart.
bool GetShadowDistanceAndSphere(const Camera& camera, Vector4f& centreAndType, float& shadowDistance,
                                float& sphereRadius)
{
    shadowDistance = camera.CalculateShadowDistance();
    sphereRadius = shadowDistance;
    Vector3f centre = camera.GetPosition();
    const bool sphere = GetShadowCullingSphere(camera, centre, sphereRadius);
    centreAndType = Vector4f(centre.x, centre.y, centre.z, sphere ? 1.0f : 0.0f);
    return sphere;
}

void CalculateShadowFadeParams(const Camera& camera, Vector4f& out, float shadowStrength, float shadowDistance,
                               float sphereRadius)
{
    out.x = 1.0f - shadowStrength;
    if (sphereRadius > 0.0f)
    {
        // The fade is linear, distance x z + w, over a band as wide as a fifth of the shadow
        // distance that ends at the sphere's edge. For distance 100 and radius 80 the band is 20,
        // z = 0.05 and w = -3, giving 0 at 60 and 1 at 80.
        const float band = 0.2f * shadowDistance;
        out.y = camera.GetFar() / shadowDistance;
        out.z = 1.0f / band;
        out.w = -(sphereRadius - band) * out.z;
    }
    else
    {
        // With z = 0 and w = 1 the linear term is 1 at any finite distance.
        out.y = std::numeric_limits<float>::infinity();
        out.z = 0.0f;
        out.w = 1.0f;
    }
}

// Fills the camera data that the lights' caster culling reads. It stores the camera, culling
// output and replacement shader as plain pointers, so these must outlive the use of out.
void PrepareShadowCullingData(const Camera& camera, const CullingParameters& parameters, const Shader* replacement,
                              int replacementTagID, const CullingOutput* cullingOutput, ShadowCullData& out)
{
    out.camera = &camera;
    out.cameraPosition = camera.GetPosition();
    out.viewDirection = CameraForward(camera);
    const Rectf pixels = camera.GetScreenViewportRect(false);
    out.screenWidth = pixels.width;
    out.screenHeight = pixels.height;
    out.shadowDistance = camera.CalculateShadowDistance();
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.shadowDistanceRatio = out.projectionFar != 0.0f ? out.shadowDistance / out.projectionFar : 0.0f;
    out.cameraViewProjection = camera.GetWorldToClipMatrix();
    Matrix4x4f clipToWorld;
    out.cameraViewProjection.Invert(clipToWorld);

    // A projection whose corners do not converge on the camera position (an
    // oblique or off-centre one) is rebuilt from the camera's own planes.
    bool rebuild = false;
    const float farOverNear = out.projectionNear != 0.0f ? out.projectionFar / out.projectionNear : 0.0f;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
    {
        const Vector3f nearCorner = ProjectPoint(clipToWorld, Vector3f(corner[0], corner[1], -1.0f));
        const Vector3f farCorner = ProjectPoint(clipToWorld, Vector3f(corner[0], corner[1], 1.0f));
        // In a perspective view centred on the camera, scaling a near corner away from the camera
        // by far / near lands on the matching far corner.
        const Vector3f predicted = out.cameraPosition + (nearCorner - out.cameraPosition) * farOverNear;
        // Both sides are squared, so 0.01 allows an error of a tenth of the length from near
        // corner to far corner.
        if (SqrMagnitude(predicted - farCorner) > 0.01f * SqrMagnitude(farCorner - nearCorner))
            rebuild = true;
    }
    if (rebuild)
    {
        const Matrix4x4f projection = camera.CalculateProjectionMatrixForPlanes(camera.GetNear(), camera.GetFar());
        MultiplyMatrices4x4(&projection, &camera.GetWorldToCameraMatrix(), &out.shadowViewProjection);
        out.shadowViewProjection.Invert(out.clipToWorld);
    }
    else
    {
        out.shadowViewProjection = out.cameraViewProjection;
        out.clipToWorld = clipToWorld;
    }

    const Vector3f& forward = out.viewDirection;
    out.viewPlaneDistance = Dot(forward, out.cameraPosition);
    ExtractProjectionPlanes(out.shadowViewProjection, out.shadowCullingPlanes);
    // The plane normals point into the view: a point at depth d ahead of the camera gets d - near
    // here and shadowDistance - d from the next plane. The extracted near and far planes are
    // overwritten so that the shadow volume ends at the shadow distance.
    out.shadowCullingPlanes[4] = Plane(forward, -out.viewPlaneDistance - out.projectionNear);
    out.shadowCullingPlanes[5] = Plane(-forward, out.viewPlaneDistance + out.shadowDistance);
    std::copy(out.shadowCullingPlanes, out.shadowCullingPlanes + 6, out.cameraCullingPlanes);
    // The camera's set shares the other five planes and differs in reaching to the projection's
    // far plane.
    out.cameraCullingPlanes[5].distance = out.viewPlaneDistance + out.projectionFar;
    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();

    // This value stays when there is no culling sphere. It is large enough to exclude nothing in
    // practice, and its square, 1e30, still fits in a float.
    out.cullingSphereRadius = 1e15f;
    out.useCullingSphere = GetShadowCullingSphere(camera, out.cullingSphereCenter, out.cullingSphereRadius);
    out.cullingSphereSqrRadius = out.cullingSphereRadius * out.cullingSphereRadius;
    out.cullingOutput = cullingOutput;
    out.replacementShader = replacement;
    out.replacementTagID = replacementTagID;
    (void)parameters;
}

// ---------------------------------------------------------------------------
// Caster culling planes

bool AddSilhouetteEdgePlane(int a, int b, int c, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                            bool orthographic, const Vector3f& cameraPosition, int lightType,
                            const Vector3f& lightVector, float nearFraction, float farFraction, Plane& out)
{
    // Adding two outward directions gives the middle of their shared edge. Left (-1, 0, 0) and
    // bottom (0, -1, 0) give (-1, -1, 0), and c = 5 then gives the ends (-1, -1, -1) and (-1, -1,
    // 1).
    const Vector3f mid = kPlaneOutward[a] + kPlaneOutward[b];
    const Vector3f ends[2] = {mid - kPlaneOutward[c], mid + kPlaneOutward[c]};
    Vector3f points[2];
    for (int i = 0; i < 2; ++i)
    {
        points[i] = ProjectPoint(clipToWorld, ends[i]);
        if (!orthographic)
        {
            // The matrix reaches to the projection's far plane but the shadow volume may end
            // sooner. Perspective corners lie on rays from the camera, so scaling along the ray
            // moves them: a shadow distance of 100 with far at 1000 gives a fraction of 0.1.
            const float fraction = ends[i].z < 0.0f ? nearFraction : farFraction;
            points[i] = cameraPosition + (points[i] - cameraPosition) * fraction;
        }
    }
    Vector3f edge = points[1] - points[0];
    Vector3f normal;
    if (lightType == kLightDirectional)
    {
        const float length = Magnitude(edge);
        // With a unit edge, the length of the cross product depends on the angle to the light and
        // not on the edge's size. The test below can then reject edges almost parallel to the
        // light, whose normal would be mostly rounding error.
        edge = length < 1e-5f ? Vector3f(0, 0, 0) : edge / length;
        normal = Cross(edge, lightVector);
        if (Magnitude(normal) < 0.001f)
            return false;
    }
    else
        normal = Cross(edge, lightVector - points[0]);
    const float length = Magnitude(normal);
    if (length <= 0.0f)
        return false;
    normal = normal / length;
    // The cross product's sign depends on the order of the end points. Matching it to the sum of
    // the two inward normals keeps the inside of the frustum on the positive side.
    if (Dot(normal, frustum[a].normal + frustum[b].normal) < 0.0f)
        normal = -normal;
    out = Plane(normal, -Dot(normal, points[0]));
    return true;
}

// Extends the frustum towards the light: it keeps the planes no caster beyond which can matter,
// drops those facing the light, and closes the gaps with planes through the silhouette edges. The
// light vector is a direction for directional lights and a position for the others. Returns the
// number of planes written.
int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                                       const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector,
                                       Plane out[kMaxShadowCasterCullingPlanes], uint32_t skipPlanes,
                                       float nearFraction, float farFraction)
{
    bool facing[6];
    bool usable[6];
    Plane planes[6];
    bool kept[6];
    for (int k = 0; k < 6; ++k)
    {
        planes[k] = frustum[k];
        usable[k] = true;
        if (lightType == kLightDirectional)
        {
            // A plane is kept when the light leaves the frustum through it. For light going
            // straight down, (0, -1, 0), a floor plane with inward normal (0, 1, 0) gives -1 and
            // is kept, since nothing below it can shadow the view. The ceiling gives +1 and is
            // dropped, because casters above it can.
            facing[k] = Dot(frustum[k].normal, lightVector) < 0.0f;
            kept[k] = facing[k];
        }
        else
        {
            // Signed distance from the light to the plane, positive inside. A light outside a
            // plane may have casters between itself and the frustum, so that plane has to go.
            const float t = Dot(frustum[k].normal, lightVector) + frustum[k].distance;
            if (t <= -0.01f)
            {
                facing[k] = false;
                kept[k] = false;
            }
            else
            {
                facing[k] = true;
                kept[k] = true;
                // Within 0.01 of the plane, the light and the plane's edges span no reliable new
                // plane, so its edges are left out.
                usable[k] = t >= 0.01f;
                if (t < 0.0f)
                    planes[k].distance = frustum[k].distance - t;
            }
        }
    }
    int count = 0;
    for (int k = 0; k < 6 && count < kMaxShadowCasterCullingPlanes; ++k)
        if (kept[k] && (skipPlanes & (1u << k)) == 0)
            out[count++] = planes[k];

    auto edge = [&](int a, int b, int c) {
        if (count >= kMaxShadowCasterCullingPlanes)
            return;
        // An edge lies on the silhouette when just one of its two planes was classed as facing;
        // other edges add no limit.
        if ((skipPlanes & (1u << a)) != 0 || !usable[a] || !usable[b] || facing[a] == facing[b])
            return;
        Plane plane;
        if (AddSilhouetteEdgePlane(a, b, c, frustum, clipToWorld, orthographic, cameraPosition, lightType,
                                   lightVector, nearFraction, farFraction, plane))
            out[count++] = plane;
    };
    // The twelve edges of the frustum: first the four between neighbouring sides, running from
    // near to far, then four around each cap. For a cap edge, the next side in the ring is at
    // right angles to the current one and so gives the edge's direction.
    for (int i = 0; i < 4; ++i)
        edge(kSideRing[i], kSideRing[(i + 1) % 4], 5);
    for (int capPlane : {4, 5})
        for (int i = 0; i < 4; ++i)
            edge(capPlane, kSideRing[i], kSideRing[(i + 1) % 4]);
    return count;
}

int CalculateShadowCasterCullingPlanesForLight(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                                               const Vector3f& cameraPosition, const Light& light,
                                               Plane out[kMaxShadowCasterCullingPlanes], float nearFraction,
                                               float farFraction)
{
    const Vector3f lightVector = light.m_Type == kLightDirectional ? light.GetForward() : light.m_WorldPosition;
    return CalculateShadowCasterCullingPlanes(orthographic, frustum, clipToWorld, cameraPosition, light.m_Type,
                                              lightVector, out, 0, nearFraction, farFraction);
}

// ---------------------------------------------------------------------------
// Caster culling records and jobs

ShadowCasterCullingRecord::ShadowCasterCullingRecord() : parameters(QuarnNew<CullingParameters>(CasterLabel())) {}

ShadowCasterCullingRecord::~ShadowCasterCullingRecord()
{
    // The jobs write into the index lists and read the parameters, so they must finish before
    // either is freed.
    SyncFence(fence);
    for (int*& list : casters)
    {
        if (list != nullptr)
            QUARN_FREE(CasterLabel(), list);
        list = nullptr;
    }
    QuarnDelete(parameters, CasterLabel());
}

// Turns a copy of the camera's culling parameters into the light's own and makes room for the
// results. It has to run before the record's jobs are scheduled, because it frees and replaces the
// index lists. The record keeps a pointer to the active light, which must therefore stay at its
// address.
void PrepareLightShadowCulling(const ActiveLight& active, const ShadowCullData& data, CullingParameters& parameters,
                               ShadowCasterCullingRecord& record)
{
    const Light& light = *active.light;
    record.light = &active;
    Plane planes[kMaxShadowCasterCullingPlanes];
    const bool orthographic = data.camera != nullptr ? data.camera->GetOrthographic() : parameters.isOrthographic;
    const int count = CalculateShadowCasterCullingPlanesForLight(orthographic, data.shadowCullingPlanes,
                                                                 data.clipToWorld, data.cameraPosition, light,
                                                                 planes, 1.0f, data.shadowDistanceRatio);
    std::copy(planes, planes + count, parameters.cullingPlanes);
    parameters.cullingPlaneCount = count;
    // Layer distances of casters are tested against the camera's view by
    // the caster filters; the light's planes carry no far plane.
    parameters.layerCull = kLayerCullNone;
    // The camera's callback is not run by the bounds test; directional slices call it after their
    // own filter.
    parameters.customCull = nullptr;
    // Has to follow the writing of the planes and their count, from which it prepares the culling.
    parameters.PreparePlanes();
    if (light.m_Type == kLightDirectional)
    {
        record.lightDirection = -light.GetForward();
    }
    for (int list = 0; list < kRendererListCount; ++list)
    {
        if (record.casters[list] != nullptr)
            QUARN_FREE(CasterLabel(), record.casters[list]);
        record.casters[list] = nullptr;
        record.casterCounts[list] = 0;
        const int capacity = parameters.renderers[list].count;
        // Room for every renderer of the list, because each slice writes at its own start offset
        // before the results are packed.
        if (capacity > 0)
            record.casters[list] = static_cast<int*>(QUARN_MALLOC(CasterLabel(), sizeof(int) * size_t(capacity)));
    }
}

namespace
{
// One block per renderer list, shared by its slices and deleted by the combine step. A slice
// writes just its own entry of kept and its own part of the index list, so the slices need no
// lock.
struct CasterJobData
{
    ShadowCasterCullingRecord* record;
    const RendererList* list;
    int listIndex;
    int lightType;
    ShadowCasterCullData casterData;
    // The camera's custom cull callback (directional lights).
    CustomCullCallback customCull;
    void* customCullUserData;
    JobRange ranges[kMaxCasterJobs];
    int kept[kMaxCasterJobs];
    int rangeCount;
};

void CullCasterSlice(CasterJobData& data, unsigned index)
{
    const JobRange& range = data.ranges[index];
    const CullingParameters& parameters = *data.record->parameters;
    // Each step works in place on this slice's part of the list and hands its count to the next
    // one.
    int* indices = data.record->casters[data.listIndex] + range.start;
    const RendererList& list = *data.list;
    int count = CullShadowCasterBoundsRange(list.bounds, int(range.start), int(range.count), parameters, indices);
    count = FilterVisibleWithLayerDistance(indices, count, list.slots, list.bounds, parameters);
    switch (data.lightType)
    {
    case kLightDirectional:
        count = FilterShadowCasters(indices, count, list.slots, list.bounds, data.casterData);
        // The min stops the callback from raising the count past the indices that were passed in.
        if (data.customCull != nullptr)
            count = std::min(count, data.customCull(list.bounds, list.slots, indices, count, data.customCullUserData));
        break;
    case kLightPoint: count = FilterShadowCastersBySphere(indices, count, list.slots, list.bounds, data.casterData); break;
    case kLightSpot: count = FilterShadowCastersByFrustum(indices, count, list.slots, list.bounds, data.casterData); break;
    default: break;
    }
    data.kept[index] = count;
}

void CullShadowCastersJob(void* userData, unsigned index) { CullCasterSlice(*static_cast<CasterJobData*>(userData), index); }

// Runs the same slice code as the job above; the light type stored in the data selects the
// filters.
void CullDirectionalShadowCastersJob(void* userData, unsigned index)
{
    CullCasterSlice(*static_cast<CasterJobData*>(userData), index);
}

// Closes the gaps the slices left, keeping their order, then publishes the count and frees the job
// data. With slices starting at 0 and 5000 that kept 3 and 2 entries, entries 5000 and 5001 move
// to 3 and 4 and the count is 5.
void CombineShadowCasterCullingResults(void* userData)
{
    CasterJobData* data = static_cast<CasterJobData*>(userData);
    int* indices = data->record->casters[data->listIndex];
    int total = 0;
    for (int i = 0; i < data->rangeCount; ++i)
    {
        const int* from = indices + data->ranges[i].start;
        // Source and target may overlap. A forward copy handles that as long as the target starts
        // before the source, and a slice already in place is skipped.
        if (from != indices + total)
            std::copy(from, from + data->kept[i], indices + total);
        total += data->kept[i];
    }
    data->record->casterCounts[data->listIndex] = total;
    QuarnDelete(data, CasterLabel());
}

// Schedules the caster jobs of every non-empty list of one light.
void ScheduleCasterJobs(ShadowCasterCullingRecord& record, const ShadowCullData& data,
                        const CullingParameters& cameraParameters, const JobFence& dependency)
{
    const ActiveLight& active = *record.light;
    const Light& light = *active.light;
    const CullingParameters& parameters = *record.parameters;
    FenceList::Create(record.fence, kRendererListCount);
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const RendererList& renderers = parameters.renderers[list];
        // No job runs for an empty list; its count stays at the 0 set by
        // PrepareLightShadowCulling.
        if (renderers.count == 0)
            continue;
        CasterJobData* job = QuarnNew<CasterJobData>(CasterLabel());
        job->record = &record;
        // Points into the record's own parameters, so the record has to live until its jobs are
        // done.
        job->list = &renderers;
        job->listIndex = list;
        job->lightType = light.m_Type;
        ShadowCasterCullData& caster = job->casterData;
        // A caster's layer has to be in both the light's mask and the camera's.
        caster.cullingMask = light.m_CullingMask & cameraParameters.cullingMask;
        caster.skipLightmapped = active.lightmapState == 1 && cameraParameters.forward;
        caster.layerCullDistances = data.layerCullDistances;
        caster.layerCullSpherical = data.layerCullSpherical;
        caster.position = data.cameraPosition;
        caster.viewPlane = Plane(-data.viewDirection, data.viewPlaneDistance);
        caster.sphereCenter = light.m_WorldPosition;
        caster.sphereRadius = light.m_Range;
        if (light.m_Type == kLightSpot)
        {
            Matrix4x4f projection, flip;
            projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 1e-4f, light.m_Range);
            // The projection expects a view down negative z, so z is negated between light space
            // and the projection.
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            Matrix4x4f flipped;
            MultiplyMatrices4x4(&projection, &flip, &flipped);
            MultiplyMatrices4x4(&flipped, &light.m_WorldToLight, &caster.viewProjection);
            ExtractProjectionPlanes(caster.viewProjection, caster.frustumPlanes);
        }
        job->customCull = cameraParameters.customCull;
        job->customCullUserData = cameraParameters.customCullUserData;
        const int jobs = std::min(CalculateJobCount(renderers.count, kMinimumCastersPerJob), kMaxCasterJobs);
        job->rangeCount = ConfigureJobRanges(job->ranges, renderers.count, jobs);
        ScheduleJobForEachInList(record.fence,
                                 light.m_Type == kLightDirectional ? CullDirectionalShadowCastersJob
                                                                   : CullShadowCastersJob,
                                 job, job->rangeCount, dependency, CombineShadowCasterCullingResults);
    }
    FenceList::ScheduleWait(record.fence);
}

// A record for the light, or null when none of its lists has renderers.
ShadowCasterCullingRecord* PrepareRecord(ActiveLight& active, CullResults& results,
                                         const CullingParameters& cameraParameters)
{
    // Checked before anything is allocated, so a null result leaves neither a record nor a changed
    // light behind.
    if (CountNonEmptyRendererLists(cameraParameters.renderers) == 0 || results.shadowCullData == nullptr)
        return nullptr;
    ShadowCasterCullingRecord* record = QuarnNew<ShadowCasterCullingRecord>(CasterLabel());
    *record->parameters = cameraParameters;
    PrepareLightShadowCulling(active, *results.shadowCullData, *record->parameters, *record);
    active.shadowData = record;
    results.shadowCasterRecords.push_back(record);
    return record;
}
} // namespace

// Takes the first count directional lights that cast shadows, in array order. A light uses up one
// of the count even if it gets no record.
void ScheduleDirectionalShadowCasterCulling(int count, const CullingParameters& cameraParameters, CullResults& results)
{
    if (count <= 0 || cameraParameters.renderPath == 0)
        return;
    ActiveLights& active = results.activeLights;
    int found = 0;
    for (int i = 0; i < active.numDirLights && found < count; ++i)
    {
        ActiveLight& light = active.lights[size_t(i)];
        if (light.light->m_ShadowType == 0 || !light.castsShadows)
            continue;
        ++found;
        if (ShadowCasterCullingRecord* record = PrepareRecord(light, results, cameraParameters))
            ScheduleCasterJobs(*record, *results.shadowCullData, cameraParameters, results.cullingDependency);
    }
}

// The range indexes shadowCasterRecords, not the lights, and its end is clamped to the records
// that exist. It should start after the directional records, whose jobs are already scheduled. The
// culling data needs no null test, as no record is made without it.
void ScheduleLocalShadowCasterCulling(int first, int end, CullResults& results)
{
    for (int i = first; i < end && i < int(results.shadowCasterRecords.size()); ++i)
    {
        ShadowCasterCullingRecord& record = *results.shadowCasterRecords[size_t(i)];
        ScheduleCasterJobs(record, *results.shadowCullData, results.parameters, results.cullingDependency);
    }
}

// Prepares records without starting jobs. Spot and point lights follow the directional ones in the
// light array, and unlike those they must also be visible to get a record.
void AddLocalShadowCasterRecords(CullResults& results)
{
    ActiveLights& active = results.activeLights;
    const int firstLocal = active.numDirLights;
    const int end = firstLocal + active.numSpotLights + active.numPointLights;
    for (int i = firstLocal; i < end; ++i)
    {
        ActiveLight& light = active.lights[size_t(i)];
        if (light.castsShadows && light.visible && light.light->m_ShadowType != 0)
            PrepareRecord(light, results, results.parameters);
    }
}
