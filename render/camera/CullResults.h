#pragma once
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/memory/DynamicArray.h"
#include "core/threads/JobScheduler.h"
#include "render/camera/RendererSceneSlot.h"
#include "render/mesh/LODGroupManager.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/ShadowCulling.h"
#include <cstdint>

class BaseRenderer;
class Camera;
class LODGroupManager;
class Shader;

// Culling flags of a culling request.
enum
{
    // Cull even when the camera is disabled or its game object is inactive.
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    // Occlusion culling requested (there is no occlusion provider: no effect).
    kCullFlagOcclusionCull = 2,
    // Cull lights: active lights, shadow casters and per-object light lists.
    kCullFlagNeedsLighting = 4,
};

// The renderer lists of one cull.
enum
{
    kRendererListStatic = 0,      // scene renderers covered by static occlusion data (always empty)
    kRendererListDynamic = 1,     // the other scene renderers
    kRendererListSceneIntermediate = 2,
    kRendererListCameraIntermediate = 3,
    kRendererListModule = 4,      // module-provided (always empty)
    kRendererListCount = 5,
};

// Layer cull modes.
enum
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,    // distance along the view axis
    kLayerCullSpherical = 2, // distance from the camera
};

struct RendererList
{
    const AABB* bounds = nullptr;
    const RendererSceneSlot* slots = nullptr;
    int count = 0;
};

// Called after the built-in tests of a culling range with the list's bounds
// and slots, the surviving indices and their count; answers the new count
// (it may only shorten the list).
typedef int (*CustomCullCallback)(const AABB* bounds, const RendererSceneSlot* slots, int* indices, int count,
                                  void* userData);

struct CullingParameters
{
    enum { kMaxPlanes = 10 };

    bool isOrthographic = false;
    Vector3f position = Vector3f(0, 0, 0);
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
    int viewportHeight = 0;
    Plane cullingPlanes[kMaxPlanes];
    int cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerCullDistances[32] = {};
    int layerCull = kLayerCullNone;
    // The planes four at a time for the box test.
    PlaneBlock4 preparedPlanes[(kMaxPlanes + 3) / 4];
    Matrix4x4f worldToClip;
    Vector3f lodPosition = Vector3f(0, 0, 0);
    RendererList renderers[kRendererListCount];
    // Per-LOD-group-manager masks and fades of this cull (null without).
    const LODMasks* lodData = nullptr;
    int lodDataCount = 0;
    bool forward = false;
    bool cullLights = false;
    int renderPath = 1;
    CustomCullCallback customCull = nullptr;
    void* customCullUserData = nullptr;

    // Fills preparedPlanes from cullingPlanes.
    void PreparePlanes();
};

// The visible indices of one renderer list.
struct CullingOutputList
{
    int* indices = nullptr;
    int count = 0;
    int capacity = 0;
};

struct CullingOutput
{
    CullingOutputList lists[kRendererListCount];
    bool useOcclusionCulling = false;
};

// One visible renderer of a cull.
struct RenderNode
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int transformType = 0;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    bool hasOffScreenLights = false;
};

// An (active-light index, importance) pair of a per-object light list.
struct ObjectLightPair
{
    int32_t lightIndex;
    float importance;
};

// Everything one camera's cull produced, for one camera render. The render
// waits for every fence it holds before it ends; destruction waits too.
class CullResults
{
public:
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Waits for the culling jobs, the per-object light lists and the shadow
    // casters.
    void WaitForJobs();
    // One visible-index array per renderer list of the parameters, with the
    // list's count as capacity.
    void AllocateOutput();
    // Node i's light pairs, highest importance first (none before the light
    // lists are built).
    int GetLightCount(size_t node) const
    {
        return node + 1 < objectLightOffsets.size() ? objectLightOffsets[node + 1] - objectLightOffsets[node] : 0;
    }
    const ObjectLightPair* GetLights(size_t node) const { return objectLights.data() + objectLightOffsets[node]; }

    JobFence cullingDependency;
    // The renderer culling jobs of every list, behind one fence.
    JobFence cullingFences;
    CullingOutput cullingOutput;
    JobFence nodesFence;
    dynamic_array<RenderNode> nodes;
    dynamic_array<BaseRenderer*> willRenderObjects;
    ActiveLights activeLights;
    // The light gathering and light-culling buffers of this cull.
    LightCullingBuffers lightCulling;
    JobFence objectLightsFence;
    dynamic_array<ObjectLightPair> objectLights;
    dynamic_array<int32_t> objectLightOffsets;
    CullingParameters parameters;
    // This camera's masks and fades from the LOD group manager (there is one
    // manager; parameters.lodData points here once the cull has set it).
    LODMasks lodMasks;
    ShadowCullData* shadowCullData = nullptr;
    JobFence shadowCasterFence;
    // One per active light whose shadow casters are culled: directional
    // lights first, then spot and point lights.
    dynamic_array<ShadowCasterCullingRecord*> shadowCasterRecords;
    Shader* replacementShader = nullptr;
    int replacementTagID = -1;
    bool isCulled = false;

private:
    void FreeOutput();
};

// The renderer culling jobs over the five lists: one fence per non-empty
// list, ranges of at least 256 renderers.
void ScheduleRendererCullingJobs(CullResults& results);
// The node job, after the culling jobs.
void BuildRenderNodes(CullResults& results);
// The per-object light lists of the nodes for the rendering path; nothing
// is scheduled without nodes or active lights.
void ScheduleObjectLightLists(CullResults& results, int renderPath);

// Layer in the mask, a renderer, no removal pending, and in the current LOD
// of its group (or in none).
bool IsRendererVisible(const RendererSceneSlot& slot, const CullingParameters& parameters);
bool PassesLayerCullDistance(const RendererSceneSlot& slot, const AABB& bounds, const CullingParameters& parameters);
// What the per-renderer shadow-caster tests read of one light's caster culling.
struct ShadowCasterCullData
{
    // The light's culling mask AND the camera's.
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Casters that are lightmapped (any lightmap index but 0xFFFF) are skipped.
    bool skipLightmapped = false;
    // The camera's per-layer cull distances and whether they are spherical.
    const float* layerCullDistances = nullptr;
    bool layerCullSpherical = false;
    // The camera's position (spherical layer distances) and its view plane
    // (planar layer distances: the plane moved by the layer's distance).
    Vector3f position = Vector3f(0, 0, 0);
    Plane viewPlane;
    // Point lights: the light's bounding sphere.
    Vector3f sphereCenter = Vector3f(0, 0, 0);
    float sphereRadius = 0.0f;
    // Spot lights: the light's frustum planes in world space and the matrix
    // they come from (carried into a renderer's space for its local bounds).
    Plane frustumPlanes[6];
    Matrix4x4f viewProjection;
};

// Shadow-caster tests over the renderer lists. Every filter compacts its
// index list in place, keeping order, and answers the new count.
bool IsShadowCasterCandidate(const ShadowCasterCullData& data, const RendererSceneSlot& slot, const AABB& bounds);
// The indices of [start, start + count) whose bounds pass the box-versus-
// planes test of the parameters, written from position 0; answers their count.
int CullShadowCasterBoundsRange(const AABB* bounds, int start, int count, const CullingParameters& parameters,
                                int* indices);
int FilterShadowCasters(int* indices, int count, const RendererSceneSlot* slots, const AABB* bounds,
                        const ShadowCasterCullData& data);
int FilterShadowCastersBySphere(int* indices, int count, const RendererSceneSlot* slots, const AABB* bounds,
                                const ShadowCasterCullData& data);
int FilterShadowCastersByFrustum(int* indices, int count, const RendererSceneSlot* slots, const AABB* bounds,
                                 const ShadowCasterCullData& data);
int FilterVisibleWithLayerDistance(int* indices, int count, const RendererSceneSlot* slots, const AABB* bounds,
                                   const CullingParameters& parameters);
// How many of the five renderer lists have renderers.
int CountNonEmptyRendererLists(const RendererList lists[kRendererListCount]);

// Culls one range [start, start + count) of a list into indices (from
// position 0); answers the survivor count. The range job's body.
int CullRendererRange(const RendererList& list, int start, int count, const CullingParameters& parameters,
                      int* indices);

// The scene culling steps of a camera cull (parameters and lists filled).
void CullScene(CullResults& results);
