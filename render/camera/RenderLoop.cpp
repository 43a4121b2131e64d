/*
 * Renders one camera by turning its visible nodes into render objects, splitting them by queue
 * into an opaque and a transparent list, and passing each list to the loop of the chosen path.
 * DoRenderLoop drives this. PrepareContext has to run first, because BuildRenderObjects reads the
 * matrix, position and sort mode it stores and appends to the lists it empties. The comparison
 * functions are steps to be chained by a sort: each one either settles the order or leaves it to
 * the next.
 */
#include "render/camera/RenderLoop.h"
#include "core/math/ColorSpace.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/RenderManager.h"
#include "render/lighting/RenderSettings.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/ManagerContext.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/DeferredRenderLoops.h"
#include "render/camera/DepthTextures.h"
#include "render/camera/ForwardRenderLoop.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "scene/Object.h"
#include <cstring>

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    // Copying the bytes is the well-defined way to read a float's bits; a pointer cast would break
    // the aliasing rules.
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Null counts as ID 0, so it sorts after negative IDs and before positive ones.
int SortInstanceIDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }

bool InstanceLess(const Object* a, const Object* b, bool& decided)
{
    decided = false;
    if (a == b)
        return false;
    const int idA = SortInstanceIDOf(a), idB = SortInstanceIDOf(b);
    // Different pointers with equal IDs stay undecided in both directions, which keeps the order
    // consistent for a sort.
    if (idA == idB)
        return false;
    decided = true;
    return idA < idB;
}
} // namespace

bool OpaqueHeadLess(const RenderObject& A, const RenderObject& B, bool firstA, bool firstB, bool distanceGrouping,
                    bool& decided)
{
    // Set up front because each early return below is a decision; only falling through to the end
    // takes it back.
    decided = true;
    if (A.sortingKey != B.sortingKey)
        return A.sortingKey < B.sortingKey;
    if (A.queue != B.queue)
        return A.queue < B.queue;
    if (firstA != firstB)
        return firstA;
    if (distanceGrouping)
    {
        // The top byte holds the sign and the upper seven exponent bits, so one group spans a
        // factor of four. With no fudge, distances 1.5 and 2.5 give keys -2.25 and -6.25, both in
        // group 0xC0, while distance 3 gives -9 in group 0xC1. Negative keys therefore sort
        // roughly front to back, and objects within a group are left to later steps, which can
        // order them by other criteria.
        const uint32_t groupA = FloatBits(A.sortDistance) >> 24, groupB = FloatBits(B.sortDistance) >> 24;
        if (groupA != groupB)
            return groupA < groupB;
    }
    decided = false;
    return false;
}

bool TransparentHeadLess(const RenderObject& A, const RenderObject& B, bool& decided)
{
    decided = true;
    if (A.sortingKey != B.sortingKey)
        return A.sortingKey < B.sortingKey;
    if (A.queue != B.queue)
        return A.queue < B.queue;
    // Compared exactly, unlike the opaque groups, because blending depends on the order. With no
    // fudge, an object at distance 10 has key -100 and comes before one at distance 2 with key -4.
    if (A.sortDistance != B.sortDistance)
        return A.sortDistance < B.sortDistance;
    if (A.distanceSortingOrder != B.distanceSortingOrder)
        return A.distanceSortingOrder < B.distanceSortingOrder;
    // The slots of one renderer share the same distance key, so within one queue this draws them
    // in slot order.
    if (A.materialIndex != B.materialIndex)
        return A.materialIndex < B.materialIndex;
    decided = false;
    return false;
}

bool ShaderInstanceLess(const RenderObject& A, const RenderObject& B, bool& decided)
{
    return InstanceLess(A.shader, B.shader, decided);
}

bool MaterialInstanceLess(const RenderObject& A, const RenderObject& B, bool& decided)
{
    return InstanceLess(A.material, B.material, decided);
}

RenderObject& AddRenderObject(RenderObjectList& list)
{
    // Capacity grows 1, 2, 4, 8 and so on. Growing may move the elements, so a reference returned
    // by an earlier call must not be used after the next one.
    if (list.size() == list.capacity())
        list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2);
    list.resize_uninitialized(list.size() + 1);
    RenderObject& object = list.back();
    // The resize leaves the new element's bytes as they were, so they are zeroed here; fields the
    // caller does not set read as zero or null.
    memset(static_cast<void*>(&object), 0, sizeof(object));
    return object;
}

RenderLoop::RenderLoop(Camera& camera)
    : m_Camera(&camera)
    , m_CullResults(nullptr)
    , m_ShadowCullRegion(nullptr)
    , m_ShadowMapCache(nullptr)
    , m_RenderRect(0, 0, 0, 0)
    , m_CameraPosition(0, 0, 0)
    , m_SortByViewDepth(false)
    , m_SkipQueueCallbacks(false)
    , m_HasReplacementShader(false)
    , m_QueueRangeFirst(0)
    , m_QueueRangeLast(0)
    , m_OpaqueObjects(kMemDynamicArray)
    , m_TransparentObjects(kMemDynamicArray)
    , m_DeferredDepthTarget(nullptr)
    , m_DeferredDepthNormals(nullptr)
    , m_DeferredSeparateDepthTexture(false)
{
    m_WorldToCamera.SetIdentity();
    for (RenderTexture*& target : m_BuiltinTargets)
        target = nullptr;
}

void RenderLoop::SetBuiltinTarget(int type, RenderTexture* texture)
{
    if (type >= 0 && type < kBuiltinTargetCount)
        m_BuiltinTargets[type] = texture;
}

RenderTexture* RenderLoop::GetBuiltinTarget(int type) const
{
    // Answered before the slots are looked at, so a texture stored under this type is never
    // returned.
    if (type == kBuiltinTargetActive)
        return RenderTexture::GetActive();
    return type >= 0 && type < kBuiltinTargetCount ? m_BuiltinTargets[type] : nullptr;
}

void RenderLoop::ReleaseBuiltinTargets()
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    for (RenderTexture*& target : m_BuiltinTargets)
    {
        // Only textures taken from the pool belong in the slots, each in one slot:
        // ReleaseTempBuffer logs an error for any other texture, and for the second release of the
        // same one. Without a pool the slots are just cleared.
        if (target != nullptr && buffers != nullptr)
            buffers->ReleaseTempBuffer(target);
        target = nullptr;
    }
}

void RenderLoop::PrepareContext(CullResults& results, ShadowMapCache* shadowMaps, bool skipQueueCallbacks)
{
    m_CullResults = &results;
    m_ShadowCullRegion = results.shadowCullData;
    m_ShadowMapCache = shadowMaps;
    const Camera& camera = *m_Camera;
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_RenderRect = camera.GetRenderRectangle();
    m_CameraPosition = camera.GetPosition();
    // Modes 1 and 2 force the choice; any other value follows the projection. An orthographic
    // camera sorts by view depth, as distance from its position says little about which object is
    // in front.
    switch (camera.GetTransparencySortMode())
    {
    case 2: m_SortByViewDepth = true; break;
    case 1: m_SortByViewDepth = false; break;
    default: m_SortByViewDepth = camera.GetOrthographic(); break;
    }
    m_SkipQueueCallbacks = skipQueueCallbacks;
    m_HasReplacementShader = results.replacementShader != nullptr;
    m_OpaqueObjects.resize_uninitialized(0);
    m_TransparentObjects.resize_uninitialized(0);
    // Cleared without a release, so targets of an earlier render must have gone through
    // ReleaseBuiltinTargets by now, or the pool goes on counting them as taken.
    for (RenderTexture*& target : m_BuiltinTargets)
        target = nullptr;
    SetDeferredOutputs(nullptr, nullptr, false);
}

void RenderLoop::ClearContext()
{
    // Only the borrowed pointers are dropped. The object lists keep their entries until the next
    // PrepareContext, and those still point at nodes of these cull results, so they must not be
    // read once the results are gone.
    m_CullResults = nullptr;
    m_ShadowCullRegion = nullptr;
    m_ShadowMapCache = nullptr;
}

namespace
{
// One render object per material slot of every visible node.
void BuildRenderObjects(RenderLoop& loop, CullResults& results)
{
    Shader* replacement = results.replacementShader;
    const int replacementTag = results.replacementTagID;
    const Matrix4x4f& worldToCamera = loop.GetWorldToCamera();
    const Vector3f& cameraPosition = loop.GetCameraPosition();
    const bool byViewDepth = loop.GetSortByViewDepth();
    for (const RenderNode& node : results.nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || renderer->GetCastShadows() == 3)
            continue;
        const Vector3f center = node.worldAABB.m_Center;
        // Only the third matrix row is needed to get the view-space z of the bounds' centre. It is
        // negative in front of the camera: 5 units ahead gives -5.
        const float z = worldToCamera.Get(2, 0) * center.x + worldToCamera.Get(2, 1) * center.y +
                        worldToCamera.Get(2, 2) * center.z + worldToCamera.Get(2, 3);
        const Vector3f offset = center - cameraPosition;
        // Both forms grow towards the camera. An offset of (3, 0, 4) gives -25; the square root is
        // left out because it would not change the order.
        const float distanceKey = byViewDepth ? z : -(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        const float fudge = renderer->GetSortingFudge();
        const int materialCount = renderer->GetMaterialCount();
        const int orderKey = renderer->GetStaticBatchIndex();
        const uint32_t lightmapIndices =
            uint32_t(renderer->GetLightmapIndexRaw(0)) | (uint32_t(renderer->GetLightmapIndexRaw(1)) << 16);
        for (int i = 0; i < materialCount; ++i)
        {
            Quarn::Material* material = renderer->GetMaterial(i).Dereference();
            // An empty slot is drawn with the default material rather than left out.
            if (material == nullptr)
                material = Quarn::Material::GetDefaultMaterial();
            if (material == nullptr)
                continue;
            // Null only when not even the default shader exists: the
            // object is listed and the per-path loops find nothing to draw.
            Shader* shader = material->GetShader();
            uint16_t subShader = RenderObject::kSubShaderNotChosen;
            if (replacement != nullptr)
            {
                const int tagValue = replacementTag >= 0 ? material->GetTag(replacementTag) : -1;
                const int index = Shader::GetSubShaderIndexForReplacement(shader, replacement, replacementTag, tagValue);
                // With a replacement shader, a slot for which it offers no subshader is not listed
                // at all, so no later loop sees it.
                if (index < 0)
                    continue;
                // Cut to 15 bits because the top bit of the field carries the mirrored flag.
                subShader = uint16_t(index & RenderObject::kSubShaderMask);
            }
            int queue;
            // The material's own queue wins, then that of the chosen replacement subshader, then
            // that of the material's shader, and 2000 if there is none. The count check guards the
            // lookup by subshader index.
            if (material->GetCustomRenderQueue() >= 0)
                queue = material->GetCustomRenderQueue();
            else if (replacement != nullptr && replacement->GetParsedForm() != nullptr &&
                     subShader < replacement->GetParsedForm()->GetSubShaderCount())
                queue = replacement->GetParsedForm()->GetQueue(subShader);
            else
                queue = shader != nullptr && shader->GetParsedForm() != nullptr ? shader->GetParsedForm()->GetShaderQueue()
                                                                                 : 2000;

            // Queue 2500 still goes to the opaque list and 2501 is the first transparent one.
            RenderObject& object =
                AddRenderObject(queue > 2500 ? loop.GetTransparentObjects() : loop.GetOpaqueObjects());
            object.material = material;
            object.queue = int16_t(queue);
            object.subsetIndex = int16_t(renderer->GetSubsetIndex(i));
            // Subshader 2 on a mirrored node is stored as 0x8002, and one not yet chosen as
            // 0xFFFF. Readers must apply kSubShaderMask before comparing or indexing.
            object.subShader = uint16_t(subShader | ((node.transformType & 4) != 0 ? RenderObject::kMirroredBit : 0));
            object.materialIndex = uint16_t(i);
            object.lightmapIndices = lightmapIndices;
            object.rendererOrderKey = orderKey;
            // A positive fudge makes the object count as farther away: key -25 with fudge 10
            // becomes -35, so it is drawn earlier among the transparent objects. In distance mode
            // the fudge is taken from a squared distance.
            object.sortDistance = distanceKey - fudge;
            object.negativeViewDepth = -z;
            // Points into the cull results' node list, which must not be changed or moved while
            // the objects are in use.
            object.node = &node;
            // Under a replacement all objects share one shader, so ShaderInstanceLess leaves their
            // order to the other steps.
            object.shader = replacement != nullptr ? replacement : shader;
            object.distanceSortingOrder = renderer->GetCustomSortingOrder();
            object.sortingKey = renderer->GetSortingKey();
        }
    }
}
} // namespace

void DoRenderLoop(RenderLoop& loop, int renderPath, CullResults& results, ShadowMapCache* shadowMaps,
                  bool skipQueueCallbacks)
{
    GfxDevice& device = GetGfxDevice();
    const bool savedSRGBWrite = device.GetSRGBWrite();
    loop.PrepareContext(results, shadowMaps, skipQueueCallbacks);
    BuildRenderObjects(loop, results);
    // Conversion to sRGB on write is switched on only in the linear colour space.
    device.SetSRGBWrite(GetActiveColorSpace() == 1);

    const bool vertexLit = renderPath < Camera::kRenderPathForward || renderPath > Camera::kRenderPathDeferred;
    const bool deferred = renderPath == Camera::kRenderPathPrePass || renderPath == Camera::kRenderPathDeferred;
    loop.SetQueueRange(0, 2501);
    if (vertexLit)
        RenderVertexLitObjects(loop, loop.GetOpaqueObjects(), true, results.activeLights, true);
    else if (deferred)
    {
        // The deferred path draws what it can and hands the rest to the
        // forward loop, which adds it to the target the path left.
        RenderObjectList leftovers(kMemDynamicArray);
        DeferredOutputs outputs;
        outputs.leftovers = &leftovers;
        if (renderPath == Camera::kRenderPathPrePass)
            RenderLegacyDeferred(loop, loop.GetOpaqueObjects(), outputs, results.activeLights);
        else
            RenderDeferredShading(loop, loop.GetOpaqueObjects(), outputs, results.activeLights);
        // Copied into the loop because outputs ends with this block, while the depth-texture step
        // after the transparent objects still needs these values.
        loop.SetDeferredOutputs(outputs.depthTarget, outputs.depthNormals, outputs.separateDepthTexture);
        if (!leftovers.empty())
        {
            // After deferred shading the forward objects are drawn without
            // fog; the scene's fog is back afterwards.
            RenderSettings* settings = GetRenderSettingsPtr();
            // Both fog values are read before anything is switched off, as they are what gets
            // restored below.
            const bool fog = settings != nullptr && settings->GetUseFog();
            const int fogMode = RenderSettings::GetCurrentFogMode();
            if (renderPath == Camera::kRenderPathDeferred)
            {
                if (settings != nullptr)
                    settings->SetUseFog(false);
                else
                    RenderSettings::SetCurrentFogMode(0);
            }
            RenderForwardObjects(loop, leftovers, true, true, results.activeLights, false);
            // The leftovers join the path's depth-normals texture; the depth
            // texture already has their depth from the path's own pass.
            RenderDepthTexturesAfterDeferred(loop.GetCamera(), outputs.depthTarget, outputs.depthNormals,
                                             leftovers.data(), leftovers.size(), results.replacementShader,
                                             results.replacementTagID, outputs.separateDepthTexture, true, 2,
                                             GetGlobalShaderProperties());
            // Fog comes back the way it was switched off: through the settings if they exist,
            // otherwise through the mode. After the legacy path nothing was switched off, and the
            // mode read earlier is simply written again.
            if (renderPath == Camera::kRenderPathDeferred && settings != nullptr)
                settings->SetUseFog(fog);
            else
                RenderSettings::SetCurrentFogMode(fogMode);
        }
    }
    else
        RenderForwardObjects(loop, loop.GetOpaqueObjects(), true, false, results.activeLights, true);

    Camera& camera = loop.GetCamera();
    // Drawn between the two lists so that transparent objects have the sky behind them to blend
    // with.
    camera.RenderSkybox();
    ImageFilters& filters = loop.GetImageFilters();
    const bool sceneInTexture = filters.GetFirstTarget() != nullptr;
    // The opaque-stage effects run before the transparent list is drawn, so transparent objects
    // are not part of the image they process.
    filters.DoRender(camera.GetTargetTexture(), ImageFilters::kStageOpaque, sceneInTexture, !sceneInTexture,
                     camera.GetUsingHDR());

    // Matches the split in BuildRenderObjects: a QueueCallbackWalk made from here on starts at the
    // lowest transparent queue and does not repeat callbacks below it.
    loop.SetQueueRange(2501, 5000);
    // The clear argument is false this time, since clearing would wipe the opaque objects and the
    // skybox.
    if (vertexLit)
        RenderVertexLitObjects(loop, loop.GetTransparentObjects(), false, results.activeLights, false);
    else
        RenderForwardObjects(loop, loop.GetTransparentObjects(), false, false, results.activeLights, false);

    // A deferred path's depth textures get the transparent objects too (each
    // material's shadow-caster pass decides whether it has depth).
    if (deferred)
        RenderDepthTexturesAfterDeferred(camera, loop.GetDeferredDepthTarget(), loop.GetDeferredDepthNormals(),
                                         loop.GetTransparentObjects().data(), loop.GetTransparentObjects().size(),
                                         results.replacementShader, results.replacementTagID,
                                         loop.GetDeferredSeparateDepthTexture(), false, 18,
                                         GetGlobalShaderProperties());

    // Comes after the last draw, because the per-path loops are handed the loop and can read its
    // context until then.
    loop.ClearContext();
    device.SetSRGBWrite(savedSRGBWrite);
}
