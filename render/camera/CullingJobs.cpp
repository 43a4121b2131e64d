/*
 * Culls the renderer lists and lights for one view and leaves render nodes with a sorted light
 * list per node. Indices flow from the range jobs into cullingOutput, the node job turns them into
 * nodes, and the light jobs turn nodes and activeLights into objectLights with objectLightOffsets.
 * CullScene drives these steps, and fences kept in CullResults order them. It neither allocates
 * the index buffers nor prepares the planes, so AllocateOutput and PreparePlanes have to run
 * first. Job data lives on the heap and is deleted by the combine step that ends its job group.
 */
#include "core/memory/MemoryMacros.h"
#include "core/utility/GlobalCallbacks.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RendererScene.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/mesh/LODGroupManager.h"
#include "scene/ManagerContext.h"
#include "render/mesh/Renderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "core/math/Sphere.h"
#include "scene/GameObject.h"
#include "scene/MessageIdentifier.h"
#include <algorithm>
#include <cmath>

namespace
{
const int kMinimumRenderersPerJob = 256;
// The range, survivor and pair arrays are fixed at this size, so both schedulers clamp their job
// count to it before filling them. Without the clamp a long list could write past those arrays.
const int kMaxCullingJobs = 16;
// Target number of node and light combinations for one light-list job. ScheduleObjectLightLists
// derives its job count from it.
const int kLightPairsPerJob = 500;

// Memory has to be freed under the label it was allocated with. ObjectLightJobData's destructor
// names kMemTempJobAlloc directly, so changing the label here means changing it there too.
MemLabelIdentifier CullLabel() { return kMemTempJobAlloc; }
} // namespace

// ---------------------------------------------------------------------------
// Cull results

CullResults::CullResults()
    : nodes(CullLabel())
    , willRenderObjects(CullLabel())
    , activeLights(CullLabel())
    , lightCulling(CullLabel())
    , objectLights(CullLabel())
    , objectLightOffsets(CullLabel())
    , shadowCasterRecords(CullLabel())
{
}

// Running jobs hold pointers into this object and write to its buffers, so the waits come before
// anything is freed.
CullResults::~CullResults()
{
    WaitForJobs();
    // WaitForJobs leaves nodesFence out, so the node job has to be waited for separately.
    SyncFence(nodesFence);
    FreeOutput();
    // The caster records and shadowCullData are owned here through raw pointers; clearing the
    // array alone would leak the records.
    for (ShadowCasterCullingRecord* record : shadowCasterRecords)
        QuarnDelete(record, CullLabel());
    shadowCasterRecords.clear();
    QuarnDelete(shadowCullData, CullLabel());
    shadowCullData = nullptr;
}

// Covers renderer culling, light culling, object light lists and shadow casters, but not
// nodesFence. Code that reads nodes after this call still has to sync that fence itself.
void CullResults::WaitForJobs()
{
    SyncFence(cullingDependency);
    SyncFence(cullingFences);
    SyncFence(lightCulling.fence);
    SyncFence(objectLightsFence);
    SyncFence(shadowCasterFence);
    // Besides the shared shadow-caster fence, a record carries a fence of its own for its caster
    // jobs.
    for (ShadowCasterCullingRecord* record : shadowCasterRecords)
        SyncFence(record->fence);
}

// Gives each list room for as many indices as it has renderers. The full size is needed even when
// few survive, because a range job writes from its own start position in the buffer. Earlier
// buffers are freed first, so no culling job may still be using them.
void CullResults::AllocateOutput()
{
    FreeOutput();
    for (int list = 0; list < kRendererListCount; ++list)
    {
        CullingOutputList& output = cullingOutput.lists[list];
        output.capacity = parameters.renderers[list].count;
        // An empty list gets no buffer. That is enough because ScheduleRendererCullingJobs skips
        // lists with a count of zero.
        if (output.capacity > 0)
            output.indices = static_cast<int*>(QUARN_MALLOC(CullLabel(), sizeof(int) * size_t(output.capacity)));
    }
}

void CullResults::FreeOutput()
{
    for (CullingOutputList& list : cullingOutput.lists)
    {
        if (list.indices != nullptr)
            QUARN_FREE(CullLabel(), list.indices);
        // Resetting the entry drops the freed pointer along with the old count and capacity, so a
        // second call, as from the destructor, has nothing left to free.
        list = CullingOutputList();
    }
}

// Rearranges the planes into blocks of four, with x, y, z and d in separate lanes, for the SIMD
// box test. Has to run again whenever cullingPlanes or cullingPlaneCount changes, since the
// culling jobs read the blocks.
void CullingParameters::PreparePlanes()
{
    for (int i = 0; i < cullingPlaneCount; ++i)
    {
        // The last block repeats the last plane in its unused lanes.
        PlaneBlock4& block = preparedPlanes[i / 4];
        // Writing from the plane's own lane to the end lets later planes overwrite the copies.
        // With six planes the second block is first filled with plane 4, then plane 5 takes lanes
        // 1 to 3, leaving 4, 5, 5, 5. A repeated plane can't change the result of the test.
        for (int lane = i % 4; lane < 4; ++lane)
        {
            block.x[lane] = cullingPlanes[i].normal.x;
            block.y[lane] = cullingPlanes[i].normal.y;
            block.z[lane] = cullingPlanes[i].normal.z;
            block.d[lane] = cullingPlanes[i].distance;
        }
    }
}

// ---------------------------------------------------------------------------
// Renderer tests

bool IsRendererVisible(const RendererSceneSlot& slot, const CullingParameters& parameters)
{
    // Masking with 31 keeps the shift inside 32 bits, since a longer shift would be undefined.
    // Layer 33 would test bit 1.
    if ((parameters.cullingMask & (1u << (uint32_t(slot.layer) & 31u))) == 0)
        return false;
    if (slot.renderer == nullptr || slot.removalPending)
        return false;
    // A zero mask means the renderer takes no part in LOD selection, so the checks below don't
    // apply to it.
    if (slot.lodMask == 0)
        return true;
    // A renderer that does use LOD is hidden, not shown, when its manager has no data for this
    // view. The same goes for a group index out of range.
    if (parameters.lodData == nullptr || slot.lodManagerIndex >= parameters.lodDataCount)
        return false;
    const LODMasks& masks = parameters.lodData[slot.lodManagerIndex];
    if (slot.lodGroupIndex >= masks.count)
        return false;
    // One shared bit is enough. A slot mask of binary 010 passes against a group mask of 011 and
    // fails against 001.
    return (slot.lodMask & masks.masks[slot.lodGroupIndex]) != 0;
}

bool PassesLayerCullDistance(const RendererSceneSlot& slot, const AABB& bounds, const CullingParameters& parameters)
{
    // How the entry is read depends on the mode: a radius when spherical, a plane's distance term
    // when planar. Zero means no limit in the spherical case only.
    const float distance = parameters.layerCullDistances[uint32_t(slot.layer) & 31u];
    switch (parameters.layerCull)
    {
    case kLayerCullSpherical:
        // Measured to the centre of the box, not its nearest point, and compared in squares to
        // save the root. With a distance of 50, a centre 40 away gives 1600 against 2500 and
        // passes.
        return distance == 0.0f || SqrMagnitude(bounds.m_Center - parameters.position) <= distance * distance;
    case kLayerCullPlanar:
    {
        // The far plane's normal, moved to the layer's distance.
        const Plane plane(parameters.cullingPlanes[5].normal, distance);
        return AABB::IsInsidePlanes(bounds, &plane, 1);
    }
    default:
        return true;
    }
}

// Runs up to four filters over one index buffer, each shrinking what the next one sees. The buffer
// needs room for count entries, and the answer is how many at its front are valid.
int CullRendererRange(const RendererList& list, int start, int count, const CullingParameters& parameters,
                      int* indices)
{
    int survivors = 0;
    // Stores positions in the whole list, not offsets from start, so results of different ranges
    // can be joined without adjusting them. Slots without a renderer drop out here.
    for (int i = start; i < start + count; ++i)
        if (IsRendererVisible(list.slots[i], parameters))
            indices[survivors++] = i;
    // The box test reads and writes the same buffer. kept can't pass k, so no index is overwritten
    // before it has been read.
    int kept = 0;
    for (int k = 0; k < survivors; ++k)
        if (AABB::IsInsidePlanesSimd(list.bounds[indices[k]], parameters.preparedPlanes, parameters.cullingPlaneCount))
            indices[kept++] = indices[k];
    survivors = kept;
    if (parameters.layerCull != kLayerCullNone)
    {
        kept = 0;
        for (int k = 0; k < survivors; ++k)
            if (PassesLayerCullDistance(list.slots[indices[k]], list.bounds[indices[k]], parameters))
                indices[kept++] = indices[k];
        survivors = kept;
    }
    // The callback may drop indices but not add any: a larger answer is cut back to the number
    // handed in. It runs inside the range job, so several ranges may call it at the same time.
    if (parameters.customCull != nullptr)
        survivors = std::min(survivors, parameters.customCull(list.bounds, list.slots, indices, survivors,
                                                              parameters.customCullUserData));
    return survivors;
}

// ---------------------------------------------------------------------------
// Shadow-caster tests

namespace
{
// Keeps the indices that pass the test, in order; answers how many.
template <typename Test>
int CompactIndices(int* indices, int count, Test test)
{
    // Works in place, as the write position never gets ahead of the read position. If 7 fails in
    // 4, 7, 9, the array starts with 4, 9 and the answer is 2; entries past the answer are
    // leftovers.
    int kept = 0;
    for (int k = 0; k < count; ++k)
        if (test(indices[k]))
            indices[kept++] = indices[k];
    return kept;
}
} // namespace

// The test that the shadow-caster filters share, independent of the shape of the light. It reads
// slot.renderer at once, so the indices passed to those filters must refer to slots that have a
// renderer.
bool IsShadowCasterCandidate(const ShadowCasterCullData& data, const RendererSceneSlot& slot, const AABB& bounds)
{
    const BaseRenderer& renderer = *slot.renderer;
    if (renderer.GetCastShadows() == 0)
        return false;
    // Here only 0xFFFF counts as having no lightmap. ScheduleObjectLightLists treats 0xFFFE that
    // way as well.
    if (data.skipLightmapped && renderer.GetLightmapIndexRaw(0) != 0xFFFF)
        return false;
    const uint32_t layer = uint32_t(slot.layer) & 31u;
    if ((data.cullingMask & (1u << layer)) == 0)
        return false;
    // Without a distance array a layer behaves as if its distance were zero, which means no limit.
    const float distance = data.layerCullDistances != nullptr ? data.layerCullDistances[layer] : 0.0f;
    if (distance == 0.0f)
        return true;
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - data.position) <= distance * distance;
    // The layer distance is added to the view plane's own distance term. In
    // PassesLayerCullDistance the planar entry replaces that term instead.
    const Plane moved(data.viewPlane.normal, data.viewPlane.distance + distance);
    return AABB::IsInsidePlanes(bounds, &moved, 1);
}

// Looks at boxes only and writes positions in the whole array. Masks, layers and shadow settings
// are left to the filters that follow.
int CullShadowCasterBoundsRange(const AABB* bounds, int start, int count, const CullingParameters& parameters,
                                int* indices)
{
    int kept = 0;
    for (int i = start; i < start + count; ++i)
        if (AABB::IsInsidePlanesSimd(bounds[i], parameters.preparedPlanes, parameters.cullingPlaneCount))
            indices[kept++] = i;
    return kept;
}

int FilterShadowCasters(int* indices, int count, const RendererSceneSlot* slots, const AABB* bounds,
                        const ShadowCasterCullData& data)
{
    return CompactIndices(indices, count,
                          [&](int i) { return IsShadowCasterCandidate(data, slots[i], bounds[i]); });
}

int FilterShadowCastersBySphere(int* indices, int count, const RendererSceneSlot* slots, const AABB* bounds,
                                const ShadowCasterCullData& data)
{
    // Built once and captured by reference, so the test doesn't rebuild it for each index.
    const Sphere sphere(data.sphereCenter, data.sphereRadius);
    return CompactIndices(indices, count, [&](int i) {
        return IsShadowCasterCandidate(data, slots[i], bounds[i]) && Sphere::IntersectsAABB(sphere, bounds[i]);
    });
}

// Two stages: the world box rejects most misses cheaply, then the local box gives a tighter
// answer. A long thin object turned by 45 degrees has a world box far larger than itself, which
// can touch the frustum while the object does not.
int FilterShadowCastersByFrustum(int* indices, int count, const RendererSceneSlot* slots, const AABB* bounds,
                                 const ShadowCasterCullData& data)
{
    return CompactIndices(indices, count, [&](int i) {
        if (!IsShadowCasterCandidate(data, slots[i], bounds[i]) || !AABB::IsInsideFrustum(bounds[i], data.frustumPlanes))
            return false;
        // The same planes in the renderer's own space, against its local bounds.
        const BaseRenderer& renderer = *slots[i].renderer;
        // Multiplying by the world matrix on the right takes local points straight to clip space,
        // so the planes extracted from the product are in the renderer's local space.
        Matrix4x4f toLocal = data.viewProjection;
        toLocal *= renderer.GetWorldMatrix();
        Plane planes[6];
        ExtractProjectionPlanes(toLocal, planes);
        return AABB::IsInsideFrustum(renderer.GetLocalAABB(), planes);
    });
}

int FilterVisibleWithLayerDistance(int* indices, int count, const RendererSceneSlot* slots, const AABB* bounds,
                                   const CullingParameters& parameters)
{
    return CompactIndices(indices, count, [&](int i) {
        // Visibility comes first, so a slot without a renderer never reaches the distance test.
        // The culling planes as a whole aren't tested here.
        return IsRendererVisible(slots[i], parameters) && PassesLayerCullDistance(slots[i], bounds[i], parameters);
    });
}

// Counts the lists for which ScheduleRendererCullingJobs starts jobs, since it skips those with a
// count of zero.
int CountNonEmptyRendererLists(const RendererList lists[kRendererListCount])
{
    int count = 0;
    for (int list = 0; list < kRendererListCount; ++list)
        count += lists[list].count > 0 ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------
// Renderer culling jobs

namespace
{
// Shared by the range jobs of one renderer list and deleted by CombineRendererRanges. It points
// into the CullResults, which therefore has to stay in place until cullingFences is done.
struct RendererCullingJobData
{
    const CullingParameters* parameters;
    const RendererList* list;
    CullingOutputList* output;
    JobRange ranges[kMaxCullingJobs];
    // A job writes only the entry at its own index, so no lock is needed.
    int survivors[kMaxCullingJobs];
    int rangeCount;
};

// Writes survivors from the start of its own range, so jobs of one list never touch the same part
// of the buffer.
void CullRendererRangeJob(void* userData, unsigned index)
{
    RendererCullingJobData& data = *static_cast<RendererCullingJobData*>(userData);
    const JobRange& range = data.ranges[index];
    data.survivors[index] = CullRendererRange(*data.list, int(range.start), int(range.count), *data.parameters,
                                              data.output->indices + range.start);
}

// Closes the gaps between the ranges once their jobs are done. With ranges starting at 0 and 256
// and 100 and 50 survivors, the second group moves from 256 to 100 and the total is 150. Moving in
// range order keeps the indices ascending.
void CombineRendererRanges(void* userData)
{
    RendererCullingJobData* data = static_cast<RendererCullingJobData*>(userData);
    int total = 0;
    for (int i = 0; i < data->rangeCount; ++i)
    {
        const int* from = data->output->indices + data->ranges[i].start;
        // The target is never beyond the source, because earlier ranges can't keep more than they
        // hold, so a forward copy is right even where the two overlap.
        std::copy(from, from + data->survivors[i], data->output->indices + total);
        total += data->survivors[i];
    }
    data->output->count = total;
    QuarnDelete(data, CullLabel());
}
} // namespace

// Starts one group of jobs per list that has renderers, then folds the groups into a single fence.
// Later steps need only depend on cullingFences.
void ScheduleRendererCullingJobs(CullResults& results)
{
    CullingParameters& parameters = results.parameters;
    FenceList::Create(results.cullingFences, kRendererListCount);
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const RendererList& renderers = parameters.renderers[list];
        CullingOutputList& output = results.cullingOutput.lists[list];
        // Set before the early exit, so that BuildRenderNodesJob sees zero survivors for a list
        // that gets no jobs.
        output.count = 0;
        if (renderers.count == 0)
            continue;
        RendererCullingJobData* data = QuarnNew<RendererCullingJobData>(CullLabel());
        data->parameters = &parameters;
        data->list = &renderers;
        data->output = &output;
        const int jobs = std::min(CalculateJobCount(renderers.count, kMinimumRenderersPerJob), kMaxCullingJobs);
        data->rangeCount = ConfigureJobRanges(data->ranges, renderers.count, jobs);
        // The combine function runs after the last range of this list and before the fence
        // completes, so whoever waits sees the packed indices and the final count.
        ScheduleJobForEachInList(results.cullingFences, CullRendererRangeJob, data, data->rangeCount,
                                 results.cullingDependency, CombineRendererRanges);
    }
    // The holder becomes the fence of one job that waits for every list.
    FenceList::ScheduleWait(results.cullingFences);
}

// ---------------------------------------------------------------------------
// Render nodes

namespace
{
// A single job, which lets it append to nodes and willRenderObjects without locks. Nodes come out
// in list order, then in index order within a list.
void BuildRenderNodesJob(void* userData)
{
    CullResults& results = *static_cast<CullResults*>(userData);
    const CullingParameters& parameters = results.parameters;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const CullingOutputList& output = results.cullingOutput.lists[list];
        const RendererList& renderers = parameters.renderers[list];
        results.nodes.reserve(results.nodes.size() + size_t(output.count));
        for (int k = 0; k < output.count; ++k)
        {
            const RendererSceneSlot& slot = renderers.slots[output.indices[k]];
            // Only scene renderers are components whose game objects take
            // messages.
            if (slot.wantsWillRenderObject && list <= kRendererListDynamic)
                results.willRenderObjects.push_back(slot.renderer);
            // Bounds, matrices and the transform type are left unset here. CullScene fills them on
            // the main thread after the scripts have had their messages.
            RenderNode node;
            node.renderer = slot.renderer;
            node.lodFade = 0.0f;
            if (slot.lodMask != 0 && parameters.lodData != nullptr && slot.lodManagerIndex < parameters.lodDataCount)
            {
                // The group index isn't checked again, because IsRendererVisible already drops
                // slots whose index is out of range.
                const LODMasks& masks = parameters.lodData[slot.lodManagerIndex];
                node.lodFade = LODGroup::ComputeCrossFade(slot.lodGroupIndex, slot.lodMask, masks.masks, masks.fades);
            }
            results.nodes.push_back(node);
        }
    }
}
} // namespace

// Has to follow ScheduleRendererCullingJobs, whose combined fence the job depends on. It appends
// to nodes and willRenderObjects without clearing them.
void BuildRenderNodes(CullResults& results)
{
    ScheduleJob(results.nodesFence, BuildRenderNodesJob, &results, results.cullingFences);
}

// ---------------------------------------------------------------------------
// Per-object light lists

namespace
{
// Whether a deferred path still lights the renderer in the forward way: one
// of its materials draws after the opaque queues or has no pass for the path.
bool NeedsForwardLightsInDeferred(const BaseRenderer& renderer, int renderPath)
{
    // Callers pass only path 2 or 3, so anything other than 2 can be taken as the deferred
    // category.
    const int category = renderPath == 2 ? kRenderPathCategoryLightPrePass : kRenderPathCategoryDeferred;
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        Quarn::Material* material = renderer.GetMaterial(i).Dereference();
        if (material == nullptr)
            material = Quarn::Material::GetDefaultMaterial();
        // An empty material slot is judged by the default material, and is passed over when there
        // is none.
        if (material == nullptr)
            continue;
        // Queue 2500 still counts as opaque; 2501 is the first that makes the whole renderer need
        // forward lights.
        if (material->GetActualRenderQueue() > 2500)
            return true;
        Shader* shader = material->GetShader();
        Lumaform::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
        if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
            return true;
        // Only the active subshader is asked, as it is the one that would draw. Its mask holds one
        // bit per render path category.
        const Lumaform::SubShader& sub = parsed->GetSubShader(shader->GetActiveSubShaderIndex());
        if ((sub.GetRenderPathMask() & (1 << category)) == 0)
            return true;
    }
    return false;
}

// Shared by the light-list jobs and deleted by CombineObjectLightLists, which frees the pair
// arrays with it.
struct ObjectLightJobData
{
    CullResults* results;
    int renderPath;
    JobRange ranges[kMaxCullingJobs];
    int rangeCount;
    // Per node: bit 0 gets a list, bit 1 lightmapped.
    dynamic_array<uint8_t> nodeFlags;
    // Each job's pairs.
    dynamic_array<ObjectLightPair>* pairs[kMaxCullingJobs] = {};

    explicit ObjectLightJobData(MemLabelIdentifier label) : nodeFlags(label) {}
    ~ObjectLightJobData()
    {
        for (dynamic_array<ObjectLightPair>* array : pairs)
            QuarnDelete(array, kMemTempJobAlloc);
    }
};

// The box overlap is a cheap first check. The exact one builds the planes of the spot's frustum in
// the renderer's local space and tests the local box, which is tighter for rotated objects.
bool SpotLightAffects(const ActiveLight& active, const RenderNode& node)
{
    if (!AABB::Intersects(node.worldAABB, active.bounds))
        return false;
    const Light& light = *active.light;
    Matrix4x4f projection;
    // The near distance has to stay above zero for a usable perspective matrix. A range of 100
    // gives 0.001, while ranges below 10 are held at 0.0001.
    projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, std::max(light.m_Range * 0.00001f, 0.0001f),
                                   light.m_Range);
    Matrix4x4f flip;
    // The light looks along its positive z axis and the projection looks along negative z, so z is
    // mirrored between the two.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f toLocal = projection;
    toLocal *= flip;
    toLocal *= light.m_WorldToLight;
    toLocal *= node.worldMatrix;
    Plane planes[6];
    ExtractProjectionPlanes(toLocal, planes);
    return AABB::IsInsideFrustum(node.localAABB, planes);
}

bool PointLightAffects(const ActiveLight& active, const RenderNode& node)
{
    if (!Sphere::IntersectsAABB(Sphere(active.position, active.range), node.worldAABB))
        return false;
    // The same in the renderer's space: the sphere carried back by the
    // inverse world matrix, its radius by the largest scale of that inverse.
    Matrix4x4f inverse;
    // A world matrix that can't be inverted, such as one with a zero scale, keeps the light,
    // because the coarse test has already passed.
    if (!node.worldMatrix.Invert(inverse))
        return true;
    // For an object scaled by 2, 1 and 0.5 the inverse has column lengths 0.5, 1 and 2. The
    // largest one makes a radius of 3 into 6, so the sphere isn't too small along the shrunken
    // axis.
    float scale = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        scale = std::max(scale, Magnitude(Vector3f(inverse.Get(0, axis), inverse.Get(1, axis), inverse.Get(2, axis))));
    return Sphere::IntersectsAABB(Sphere(inverse.MultiplyPoint3(active.position), active.range * scale), node.localAABB);
}

// Builds the lists for one range of nodes in an array of its own. The offsets it stores count from
// the start of that array until CombineObjectLightLists shifts them.
void ObjectLightListJob(void* userData, unsigned index)
{
    ObjectLightJobData& data = *static_cast<ObjectLightJobData*>(userData);
    CullResults& results = *data.results;
    const ActiveLights& active = results.activeLights;
    const JobRange& range = data.ranges[index];
    dynamic_array<ObjectLightPair>& pairs = *data.pairs[index];
    pairs.reserve(range.count * 5);
    // Lights past the first three groups count as off screen. With 1 directional, 2 spot and 3
    // point lights, indices 0 to 5 are on screen and 6 is the first that isn't.
    const int firstOffScreen = active.numDirLights + active.numSpotLights + active.numPointLights;
    for (size_t n = range.start; n < range.start + range.count; ++n)
    {
        RenderNode& node = results.nodes[n];
        const int start = int(pairs.size());
        // Stored even for nodes that get no list. A node's lights run from its own offset to that
        // of the next node, so a skipped node ends up with an empty span.
        results.objectLightOffsets[n] = start;
        node.hasOffScreenLights = false;
        const uint8_t flags = data.nodeFlags[n];
        if ((flags & 1) == 0)
            continue;
        const bool lightmapped = (flags & 2) != 0;
        const uint32_t layerBit = 1u << (uint32_t(node.renderer->GetLayer()) & 31u);
        for (size_t l = 0; l < active.lights.size(); ++l)
        {
            const ActiveLight& light = active.lights[l];
            if ((light.cullingMask & layerBit) == 0 || (lightmapped && light.lightmapState == 1))
                continue;
            float importance = light.importance;
            if (light.type == kLightDirectional)
            {
                // A directional light that casts shadows weighs sixteen times as much, which moves
                // it towards the front of the sorted list.
                if (light.light->m_ShadowType != 0)
                    importance *= 16.0f;
            }
            else
            {
                const bool hit = light.type == kLightSpot ? SpotLightAffects(light, node) : PointLightAffects(light, node);
                if (!hit)
                    continue;
                importance *= CalculateLightFalloff(*light.light, SqrMagnitude(node.worldAABB.m_Center - light.position));
                if (int(l) >= firstOffScreen)
                    node.hasOffScreenLights = true;
            }
            // Added after the falloff has been multiplied in, so distance doesn't weaken the
            // preference given by the render mode.
            importance += GetLightImportanceBias(light.renderMode);
            pairs.push_back(ObjectLightPair{int32_t(l), importance});
        }
        // Highest importance first; equal importances keep the light order.
        std::stable_sort(pairs.begin() + start, pairs.end(),
                         [](const ObjectLightPair& a, const ObjectLightPair& b) { return a.importance > b.importance; });
    }
}

// Joins the arrays of the jobs in range order. If the first job made 3 pairs, offsets 0 and 2 of
// the second become 3 and 5.
void CombineObjectLightLists(void* userData)
{
    ObjectLightJobData* data = static_cast<ObjectLightJobData*>(userData);
    CullResults& results = *data->results;
    size_t total = 0;
    for (int i = 0; i < data->rangeCount; ++i)
        total += data->pairs[i]->size();
    results.objectLights.clear();
    results.objectLights.reserve(total);
    for (int i = 0; i < data->rangeCount; ++i)
    {
        // Taken before this job's pairs are appended, so it equals the number of pairs from
        // earlier jobs.
        const int shift = int(results.objectLights.size());
        const JobRange& range = data->ranges[i];
        for (size_t n = range.start; n < range.start + range.count; ++n)
            results.objectLightOffsets[n] += shift;
        results.objectLights.insert(results.objectLights.end(), data->pairs[i]->begin(), data->pairs[i]->end());
    }
    // The extra entry closes the span of the last node, so readers need no special case for it.
    results.objectLightOffsets[results.nodes.size()] = int32_t(total);
    QuarnDelete(data, CullLabel());
}
} // namespace

// Needs the bounds and matrices that CullScene writes into the nodes, so it can't be called before
// that loop. Without nodes or lights it schedules nothing and leaves objectLights and
// objectLightOffsets as they were.
void ScheduleObjectLightLists(CullResults& results, int renderPath)
{
    const int nodeCount = int(results.nodes.size());
    const int lightCount = int(results.activeLights.lights.size());
    if (nodeCount == 0 || lightCount == 0)
        return;
    ObjectLightJobData* data = QuarnNew<ObjectLightJobData>(CullLabel(), CullLabel());
    data->results = &results;
    data->renderPath = renderPath;
    // Which nodes get a list and whether they count as lightmapped: decided
    // here, on the main thread, where materials may be resolved.
    data->nodeFlags.resize_uninitialized(size_t(nodeCount));
    for (int n = 0; n < nodeCount; ++n)
    {
        const BaseRenderer& renderer = *results.nodes[size_t(n)].renderer;
        const bool deferred = renderPath == 2 || renderPath == 3;
        const bool getsList = !deferred || NeedsForwardLightsInDeferred(renderer, renderPath);
        const bool noLightmaps = renderer.GetLightmapIndexRaw(0) >= 0xFFFE && renderer.GetLightmapIndexRaw(1) >= 0xFFFE;
        // A node also counts as lightmapped on a nonzero render path when it has no lightmap at
        // all but uses light probes. Such nodes then skip lights whose lightmapState is 1.
        const bool lightmapped = renderer.GetLightmapIndexRaw(0) < 0xFFFE ||
                                 (renderPath != 0 && noLightmaps && RendererUsesLightProbes(renderer));
        data->nodeFlags[size_t(n)] = uint8_t((getsList ? 1 : 0) | (lightmapped ? 2 : 0));
    }
    results.objectLightOffsets.resize_initialized(size_t(nodeCount) + 1, 0);
    // Rounds up. With 1000 nodes and 4 lights there are 4000 pairs, giving 8 jobs of at least 125
    // nodes. With 10 nodes and 600 lights, 12 jobs would mean 0 nodes each, so the minimum is
    // raised to 1.
    const int pairJobs = (nodeCount * lightCount + kLightPairsPerJob - 1) / kLightPairsPerJob;
    const int minimumPerJob = std::max(1, nodeCount / std::max(1, pairJobs));
    const int jobs = std::min(CalculateJobCount(nodeCount, minimumPerJob), kMaxCullingJobs);
    data->rangeCount = ConfigureJobRanges(data->ranges, nodeCount, jobs);
    for (int i = 0; i < data->rangeCount; ++i)
        data->pairs[i] = QuarnNew<dynamic_array<ObjectLightPair>>(CullLabel(), CullLabel());
    // No dependency is needed, as the caller has already waited for the nodes and the lights.
    ScheduleJobForEach(results.objectLightsFence, ObjectLightListJob, data, data->rangeCount, JobFence(),
                       CombineObjectLightLists);
}

// ---------------------------------------------------------------------------
// Scene culling

namespace
{
// The light part of a cull: gathering, the directional lights, the
// light-culling jobs, the casters of shadowed directional lights, then the
// spot and point lights and their casters.
void CullLights(CullResults& results)
{
    CullingParameters& parameters = results.parameters;
    LightCullingBuffers& buffers = results.lightCulling;
    ActiveLights& active = results.activeLights;
    // Both holders keep their content between culls, so they are emptied before lights are
    // gathered again.
    buffers.Clear();
    active.Clear();
    AddActiveLight(buffers, parameters.cullingMask);
    // The empty list, every frame of this game: nothing more to do.
    if (buffers.directional.empty() && buffers.local.empty())
        return;
    active.lights.reserve(buffers.directional.size() + buffers.local.size());
    // Directional lights go in first and take indices 0 to numDirLights - 1. The counting loop
    // below relies on that order.
    SetupDirectionalActiveLights(buffers.directional.data(), int(buffers.directional.size()), active);
    ScheduleLightCulling(buffers, parameters, results.shadowCullData);
    int shadowedDirectional = 0;
    for (int i = 0; i < active.numDirLights; ++i)
        shadowedDirectional += active.lights[size_t(i)].light->m_ShadowType != 0 ? 1 : 0;
    // Started before the wait on the light-culling jobs, so the two can overlap.
    ScheduleDirectionalShadowCasterCulling(shadowedDirectional, parameters, results);
    // AddLocalActiveLights takes the spot and point lights from the buffers these jobs fill.
    SyncFence(buffers.fence);
    AddLocalActiveLights(results.shadowCullData, buffers, active);
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality != nullptr && quality->GetCurrent().shadows != 0 && parameters.renderPath != 0)
    {
        // Records already in the array are passed over, so the call below schedules only those
        // added for spot and point lights.
        const int first = int(results.shadowCasterRecords.size());
        AddLocalShadowCasterRecords(results);
        ScheduleLocalShadowCasterCulling(first, int(results.shadowCasterRecords.size()), results);
    }
}
} // namespace

// Waits for renderer culling and the nodes, but returns with the object light jobs possibly still
// running. Code that reads objectLights has to wait on objectLightsFence first.
void CullScene(CullResults& results)
{
    CullingParameters& parameters = results.parameters;
    ScheduleRendererCullingJobs(results);
    BuildRenderNodes(results);
    if (parameters.cullLights)
        CullLights(results);
    // The callback is handed the output lists, so their jobs have to be finished before it is
    // invoked.
    SyncFence(results.cullingFences);
    GlobalCallbacks::Get().afterCulling.Invoke(static_cast<const void*>(&parameters),
                                               static_cast<void*>(&results.cullingOutput));
    SyncFence(results.nodesFence);

    // Scripts answering "OnWillRenderObject" may remove renderers: the
    // removals wait until the camera step ends.
    RendererScene* scene = GetRendererScenePtr();
    if (scene != nullptr)
        scene->SetCulling(true);
    for (BaseRenderer* renderer : results.willRenderObjects)
    {
        // The cast holds because the node job adds renderers to this array only from the lists up
        // to kRendererListDynamic.
        Quarn::GameObject* gameObject = static_cast<Renderer*>(renderer)->GetGameObjectPtr();
        if (gameObject != nullptr)
            gameObject->DeliverMessage(kOnWillRenderObject);
    }
    if (scene != nullptr)
        scene->SetCulling(false);

    // Done after the messages, since a script may have moved or resized its object in the
    // meantime. The light jobs below read these values.
    for (RenderNode& node : results.nodes)
    {
        BaseRenderer& renderer = *node.renderer;
        node.worldAABB = renderer.GetWorldAABB();
        node.worldMatrix = renderer.GetWorldMatrix();
        node.localAABB = renderer.GetLocalAABB();
        node.transformType = renderer.GetTransformType();
    }
    if (parameters.cullLights)
        ScheduleObjectLightLists(results, parameters.renderPath);
}
