// The forward render loop: light sets, pass entries, their sort and the
// drawing of base, unlit and vertex passes with batching.
#include "render/camera/ForwardRenderLoop.h"
#include "core/threads/JobScheduler.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/BatchRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/ForwardShadows.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/QueueCallbackWalk.h"
#include "render/camera/RenderManager.h"
#include "render/lighting/ActiveLights.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "render/lighting/Light.h"
#include "render/lighting/ShadowCulling.h"
#include "render/lighting/Shadows.h"
#include "render/camera/RenderBufferManager.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/lighting/RenderSettings.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "scene/ManagerContext.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The middle of both forward orders: lightmaps, renderer order key (larger
// first), shader, material, pass.
bool ForwardMiddleLess(const RenderObject& A, const RenderObject& B, ForwardPassEntry a, ForwardPassEntry b,
                       bool& decided)
{
    // The result counts once decided is true. The early returns rely on the value set here. Later
    // the shader, material and pass steps overwrite it, so a full tie leaves it false and the
    // caller goes on to its own tie-breakers.
    decided = true;
    if (A.lightmapIndices != B.lightmapIndices)
        return A.lightmapIndices < B.lightmapIndices;
    if (A.rendererOrderKey != B.rendererOrderKey)
        return A.rendererOrderKey > B.rendererOrderKey;
    const bool shaderLess = ShaderInstanceLess(A, B, decided);
    if (decided)
        return shaderLess;
    const bool materialLess = MaterialInstanceLess(A, B, decided);
    if (decided)
        return materialLess;
    // The pass index comes last, so objects that share lightmaps, order key, shader and material
    // are drawn pass by pass: all of them with pass 0, then all with pass 1. Consecutive entries
    // then keep the same pass, which DrawEntries needs to skip state setup.
    const uint32_t passA = uint32_t(GetForwardEntryPass(a)), passB = uint32_t(GetForwardEntryPass(b));
    decided = passA != passB;
    return passA < passB;
}
} // namespace

// Strict ordering for opaque entries, from the coarsest criterion to the finest: the shared opaque
// head, the state-related middle, the distances, then the object index. A later step is reached
// only when the earlier ones tie, so distance matters here only between entries that already share
// their state.
bool ForwardOpaqueLess::operator()(ForwardPassEntry a, ForwardPassEntry b) const
{
    const RenderObject& A = objects[GetForwardEntryObject(a)];
    const RenderObject& B = objects[GetForwardEntryObject(b)];
    bool decided;
    const bool headLess = OpaqueHeadLess(A, B, (a & kForwardEntryFirstPass) != 0, (b & kForwardEntryFirstPass) != 0,
                                         distanceGrouping, decided);
    if (decided)
        return headLess;
    const bool middleLess = ForwardMiddleLess(A, B, a, b, decided);
    if (decided)
        return middleLess;
    // The larger value goes first, so 2.5 is drawn ahead of 1.0. The same direction holds for
    // distanceSortingOrder below.
    if (A.sortDistance != B.sortDistance)
        return A.sortDistance > B.sortDistance;
    if (A.distanceSortingOrder != B.distanceSortingOrder)
        return A.distanceSortingOrder > B.distanceSortingOrder;
    // std::sort does not keep the order of equal elements. Ending on the list index gives tied
    // objects a fixed order, so their draw order does not change from run to run.
    return GetForwardEntryObject(a) < GetForwardEntryObject(b);
}

// Ordering for transparent entries. The shared transparent head decides first and state grouping
// comes after it, so saving state changes cannot override the order the head asks for.
bool ForwardTransparentLess::operator()(ForwardPassEntry a, ForwardPassEntry b) const
{
    const RenderObject& A = objects[GetForwardEntryObject(a)];
    const RenderObject& B = objects[GetForwardEntryObject(b)];
    bool decided;
    const bool headLess = TransparentHeadLess(A, B, decided);
    if (decided)
        return headLess;
    // With equal heads, the first passes of the objects go ahead of their later passes. Two tied
    // objects A and B with two passes each give A0, B0, then A1, B1, provided the middle order
    // ties up to the pass.
    const bool firstA = (a & kForwardEntryFirstPass) != 0, firstB = (b & kForwardEntryFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    const bool middleLess = ForwardMiddleLess(A, B, a, b, decided);
    if (decided)
        return middleLess;
    return GetForwardEntryObject(a) < GetForwardEntryObject(b);
}

// Decides whether a pass yields an entry. BuildEntries calls it twice per pass, once to count and
// once to emit, with the same arguments, so both scans agree. vertexLitFallback selects between
// two separate sets of light modes; kPassAlways belongs to both.
bool IsForwardPassUsed(uint32_t availableOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                       bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditiveLights)
{
    // All required bits must be available. A pass that requires 1 is dropped when 0 is available,
    // while a pass that requires 0 passes this test with either value.
    if ((availableOptions & requiredOptions) != requiredOptions)
        return false;
    // An additive pass without additive lights would draw nothing, since DrawEntries issues one
    // draw per such light. Dropping it here also keeps it from marking the object as multi-pass.
    if (!vertexLitFallback)
        return lightMode == kPassAlways || lightMode == kPassForwardBase ||
               (lightMode == kPassForwardAdd && hasAdditiveLights);
    // The three vertex modes exclude each other, so an object matches one of them at most. A
    // lightmapped object without RGBM takes kPassVertexLM and skips both kPassVertex and
    // kPassVertexLMRGBM.
    switch (lightMode)
    {
    case kPassAlways: return true;
    case kPassVertex: return !lightmapped;
    case kPassVertexLM: return lightmapped && !rgbmLightmaps;
    case kPassVertexLMRGBM: return lightmapped && rgbmLightmaps;
    default: return false;
    }
}

// Mode 1 turns distance grouping on regardless of the GPU, mode 0 turns it on except on PowerVR
// GPUs, and other values leave it off.
bool UseForwardDistanceGrouping(int opaqueSortMode)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !GetGraphicsCaps().isPowerVRGPU);
}

namespace
{
// The arrays that the thread's last forward run left behind: a camera's
// render makes several runs a frame, and a new one takes over the room of
// the last instead of allocating its own. A run made while another lives (a
// render inside a render) has arrays of its own.
struct SpareForwardArrays
{
    dynamic_array<int32_t> lightSetOffsets{kMemDynamicArray};
    dynamic_array<uint8_t, 8> lightSets{kMemDynamicArray};
    dynamic_array<ForwardPassEntry> entries{kMemDynamicArray};
    dynamic_array<uint8_t> receivesShadows{kMemDynamicArray};
    // True while a live ForwardRun on this thread holds the arrays. A nested run sees it and
    // leaves the spare alone, so it cannot overwrite the light sets and entries the outer run is
    // still drawing from.
    bool taken = false;
};
// One instance per thread, so runs on different threads never share arrays and the taken flag
// needs no lock.
thread_local SpareForwardArrays t_SpareForwardArrays;

// The per-call state of one forward run.
struct ForwardRun
{
    // Takes the spare arrays if they are free, then reserves for count objects. The swap has to
    // come before the reserve calls, so that they act on the room taken over and not on the run's
    // own empty arrays.
    explicit ForwardRun(size_t count)
        : lightSetOffsets(kMemDynamicArray), lightSets(kMemDynamicArray), entries(kMemDynamicArray)
    {
        SpareForwardArrays& spare = t_SpareForwardArrays;
        if (!spare.taken)
        {
            spare.taken = true;
            usesSpare = true;
            SwapArrays(spare);
        }
        lightSetOffsets.reserve(count);
        // Starting room of 160 bytes per object, so 100 objects reserve 16000 bytes. It is an
        // estimate and not a limit: sets vary in size with their light counts and are appended one
        // by one.
        lightSets.reserve(count * 160);
        entries.reserve(count);
    }
    // Empties the arrays before handing them back, because BuildEntries appends: leftover offsets
    // would shift the object-to-set mapping of the next run. The flag is cleared last, once the
    // spare holds its arrays again. A nested run with its own arrays just lets them go.
    ~ForwardRun()
    {
        if (!usesSpare)
            return;
        lightSetOffsets.resize_uninitialized(0);
        lightSets.resize_uninitialized(0);
        entries.resize_uninitialized(0);
        receivesShadows.resize_uninitialized(0);
        SwapArrays(t_SpareForwardArrays);
        t_SpareForwardArrays.taken = false;
    }
    // A copy would carry usesSpare along, and its destructor would hand the thread's spare back a
    // second time, so copying is ruled out.
    ForwardRun(const ForwardRun&) = delete;
    ForwardRun& operator=(const ForwardRun&) = delete;
    // Reads the set in place from the byte array. The reference holds until the next set is
    // appended, since growth can move the bytes; that is why offsets are stored and not pointers.
    // During drawing nothing is appended, so DrawEntries can keep pointers to sets.
    const ObjectLightSet& LightSet(int object) const
    {
        return *reinterpret_cast<const ObjectLightSet*>(lightSets.data() + lightSetOffsets[size_t(object)]);
    }
    // Its own inverse: the constructor calls it to take the spare arrays and the destructor calls
    // it again to return them.
    void SwapArrays(SpareForwardArrays& spare)
    {
        lightSetOffsets.swap(spare.lightSetOffsets);
        lightSets.swap(spare.lightSets);
        entries.swap(spare.entries);
        receivesShadows.swap(spare.receivesShadows);
    }

    // Byte offset into lightSets for every object, in list order. Objects that end up without
    // entries have one too, so the object index can be used directly.
    dynamic_array<int32_t> lightSetOffsets;
    // Light sets of varying size, stored one after another as raw bytes. The alignment of 8 is
    // there because ObjectLightSet is read straight from this storage.
    dynamic_array<uint8_t, 8> lightSets;
    dynamic_array<ForwardPassEntry> entries;
    // Shadows of the run (opaque lists only) and, per object, whether it
    // receives them.
    ForwardShadows shadows;
    dynamic_array<uint8_t> receivesShadows{kMemDynamicArray};
    bool usesSpare = false;
};

// Shadows are possible for the opaque list of a camera with a shadow
// distance and a projection that is not oblique.
bool ShadowsPossible(RenderLoop& loop, bool opaque)
{
    // Without shadow cull data there is nothing to test receivers against. BuildEntries
    // dereferences that pointer without a check of its own and relies on this test.
    if (!opaque || loop.GetCullResults() == nullptr || loop.GetCullResults()->shadowCullData == nullptr)
        return false;
    const Camera& camera = loop.GetCamera();
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    // An exact comparison with zero: even a slight non-zero value in either entry turns shadows
    // off for the whole run.
    const bool oblique = projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
    return camera.CalculateShadowDistance() > 0.0f && !oblique;
}

// Step 6 of building the entries: the object's bounds join the receiver
// bounds of its main light and of its shadowed additive lights.
void AddObjectShadowReceivers(ForwardRun& run, RenderLoop& loop, const ObjectLightSet& lights, const AABB& bounds,
                              bool additiveShadows, float shadowDistance)
{
    ForwardShadows& shadows = run.shadows;
    const ActiveLight* main = lights.mainLight;
    if (main != nullptr && main->castsShadows && main->light != nullptr && main->light->m_ShadowType != 0)
    {
        // The first shadow-casting main light met becomes the run's main shadow light. Objects
        // with that same light widen its bounds; an object with a different main light has it
        // recorded among the others. Which light is first thus depends on the order of the object
        // list.
        if (!shadows.hasMain || shadows.main.light == main)
        {
            shadows.hasMain = true;
            shadows.main.light = main;
            // The two extreme corners are enough: a box that holds both the minimum and the
            // maximum holds the whole axis-aligned bounds.
            shadows.main.receiverBounds.Encapsulate(bounds.GetMin());
            shadows.main.receiverBounds.Encapsulate(bounds.GetMax());
        }
        else
            AddShadowReceiverBounds(bounds, *main, loop.GetWorldToCamera(), shadows, shadowDistance);
    }
    if (!additiveShadows)
        return;
    for (int k = 0; k < lights.GetAdditiveLightCount(); ++k)
    {
        const ActiveLight* light = lights.GetPixelLight(k);
        // A light that already has the run's main record is skipped, so it does not get a second
        // record among the others.
        if (light->castsShadows && light->light != nullptr && light->light->m_ShadowType != 0 &&
            !(shadows.hasMain && shadows.main.light == light))
            AddShadowReceiverBounds(bounds, *light, loop.GetWorldToCamera(), shadows, shadowDistance);
    }
}

// Lights and pointers of two light sets, for the draw-state comparison.
bool SameLights(const ObjectLightSet& a, const ObjectLightSet& b)
{
    if (a.mainLight != b.mainLight || a.vertexLightCount != b.vertexLightCount ||
        a.pixelLightCount != b.pixelLightCount)
        return false;
    // The fades are floats, so a difference up to 1e-6 counts as equal and does not break a batch.
    // SH is left out of the comparison because DrawEntries hands it over per object.
    if (std::fabs(a.lastPixelLightFade - b.lastPixelLightFade) > 1e-6f ||
        std::fabs(a.lastVertexLightFade - b.lastVertexLightFade) > 1e-6f)
        return false;
    // The pixel and vertex lights lie in one array, so a single comparison covers both. It
    // compares pointers in order: the same lights in another order count as different.
    const int n = a.pixelLightCount + a.vertexLightCount;
    return std::equal(a.GetLights(), a.GetLights() + n, b.GetLights());
}

// Walks the object list once. For each object it picks the subshader, builds the light set,
// records shadow receivers and then emits one entry per used pass. Entries come out in list order;
// the caller sorts them. The chosen subshader is written back to the object, where DrawEntries
// reads it.
void BuildEntries(ForwardRun& run, RenderLoop& loop, RenderObjectList& objects, const ActiveLights& lights,
                  bool opaque)
{
    const bool shadowsPossible = ShadowsPossible(loop, opaque);
    const float shadowDistance = shadowsPossible ? loop.GetCamera().CalculateShadowDistance() : 0.0f;
    run.receivesShadows.resize_initialized(objects.size(), 0);
    CullResults& results = *loop.GetCullResults();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the budget is 0 pixel lights and soft vegetation passes are left
    // out.
    const int pixelLights = quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
    const uint32_t availableOptions = quality != nullptr && quality->GetCurrent().softVegetation ? 1u : 0u;
    // The device layer reports no RGBM lightmap support.
    const bool rgbm = false;
    const RenderSettings* settings = static_cast<const RenderSettings*>(GetManagerPtrFromTable(kRenderSettingsSlot));
    ObjectLightSetContext context;
    if (settings != nullptr)
        settings->GetAmbientProbe(context.ambientSH);
    context.pixelLightBudget = pixelLights;

    // The per-node light lists read below belong to the work behind this fence, so the wait has to
    // precede the loop.
    SyncFence(results.objectLightsFence);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        RenderObject& object = objects[i];
        // The low 16 bits hold the lightmap index; 0xFFFE and 0xFFFF mean no lightmap. For
        // 0x00030002 the low half is 2, so the object counts as lightmapped, and the high half 3
        // goes to SetupRendererLightmaps as the second index.
        const bool lightmapped = (object.lightmapIndices & 0xFFFF) < 0xFFFE;
        // Pushed ahead of the set itself, so the current size is where the set will start. If the
        // sets so far take 320 bytes, this object's offset is 320.
        run.lightSetOffsets.push_back(int32_t(run.lightSets.size()));

        const Lumaform::RuntimeShader* parsed = object.shader != nullptr ? object.shader->GetParsedForm() : nullptr;
        int subShader = object.subShader & RenderObject::kSubShaderMask;
        bool fallback = false;
        if (subShader == RenderObject::kSubShaderNotChosen && parsed != nullptr)
        {
            // A forward subshader is preferred. If there is none (negative result), a vertex-lit
            // one is tried, and fallback then switches both the light set and the pass filter to
            // vertex lighting.
            subShader = parsed->GetBestSubShaderForRenderPath(kRenderPathCategoryForward);
            if (subShader < 0)
            {
                subShader = parsed->GetBestSubShaderForRenderPath(lightmapped ? kRenderPathCategoryVertexLightmaps
                                                                              : kRenderPathCategoryVertex);
                fallback = subShader >= 0;
            }
            if (subShader >= 0)
                object.subShader = uint16_t((object.subShader & RenderObject::kMirroredBit) | subShader);
        }
        const bool usable = parsed != nullptr && subShader >= 0 && subShader < parsed->GetSubShaderCount();

        context.flags = uint8_t((lightmapped ? ObjectLightSetContext::kLightmapped : 0) |
                                (fallback ? ObjectLightSetContext::kVertexLit : 0));
        // Tells the light set builder that this subshader has no pass to draw additive lights
        // with. The fallback case is covered by its own flag.
        if (usable && !fallback && !parsed->GetSubShader(subShader).HasForwardAddPass())
            context.flags |= ObjectLightSetContext::kNoAdditivePasses;
        // Light lists are indexed by the node's position in the cull results, which the pointer
        // difference recovers.
        const size_t nodeIndex = object.node != nullptr ? size_t(object.node - results.nodes.data()) : 0;
        const int count = results.GetLightCount(nodeIndex);
        BuildObjectLightSet(run.lightSets, count > 0 ? results.GetLights(nodeIndex) : nullptr, count, lights,
                            *object.node, context);
        // The skip comes after the light set is built. Skipping earlier would leave
        // lightSetOffsets one short and give later objects the wrong sets.
        if (!usable)
            continue;
        const bool additive = run.LightSet(int(i)).GetAdditiveLightCount() != 0;

        const Lumaform::SubShader& sub = parsed->GetSubShader(subShader);
        // The flag is set per object, since one list can mix receivers and others. The bounds
        // gathered here feed the shadow light records, so the whole list must be walked before
        // DrawEntries prepares them.
        if (shadowsPossible && object.node->renderer != nullptr && object.node->renderer->GetReceiveShadows() &&
            IsInShadowCullRegion(*results.shadowCullData, object.node->worldAABB))
        {
            run.receivesShadows[i] = 1;
            AddObjectShadowReceivers(run, loop, run.LightSet(int(i)), object.node->worldAABB,
                                     sub.GetForwardAddSupportsShadows(), shadowDistance);
        }
        const int passCount = sub.GetValidPassCount();
        int used = 0;
        // A separate counting scan, because the multi-pass flag has to be known when the first
        // entry is made. It stops at 2: whether there is more than one pass is all that matters.
        for (int p = 0; p < passCount && used < 2; ++p)
        {
            const Lumaform::Pass& pass = *sub.GetPass(p);
            if (IsForwardPassUsed(availableOptions, pass.GetSoftVegetation() ? 1u : 0u, pass.GetLightMode(),
                                  lightmapped, rgbm, fallback, additive))
                ++used;
        }
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            const Lumaform::Pass& pass = *sub.GetPass(p);
            if (!IsForwardPassUsed(availableOptions, pass.GetSoftVegetation() ? 1u : 0u, pass.GetLightMode(),
                                   lightmapped, rgbm, fallback, additive))
                continue;
            // The first flag marks the first used pass, not pass 0. If pass 0 is filtered out and
            // passes 1 and 2 are used, pass 1 carries it, and both entries carry the multi-pass
            // flag.
            run.entries.push_back(MakeForwardPassEntry(int(i), p, pass.GetLightMode(), first, used >= 2));
            first = false;
        }
    }
}

// Draws the sorted entries in order: shadow lights first, then clear and global state, then the
// loop with its batches and queue callbacks, then clean-up. State is set up only when an entry
// differs from the one before; otherwise the object joins the pending batch.
void DrawEntries(ForwardRun& run, RenderLoop& loop, RenderObjectList& objects, bool opaque, bool afterDeferred,
                 bool clear)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Camera& camera = loop.GetCamera();
    CullResults& results = *loop.GetCullResults();
    // Additive local lights replace the scissor rectangle, so the incoming state is saved here and
    // put back after each such light and after the loop.
    const bool scissorWasEnabled = device.IsScissorEnabled();
    const RectInt savedScissor = device.GetScissorRect();
    const Rectf cameraPixelRect = camera.GetScreenViewportRect(false);
    // The fade towards the end of the shadowed range.
    {
        Vector4f centreAndType;
        float shadowDistance = 0.0f, sphereRadius = 0.0f;
        GetShadowDistanceAndSphere(camera, centreAndType, shadowDistance, sphereRadius);
        int index = -1;
        if (FindBuiltinVectorParam("quarn_ShadowFadeCenterAndType", &index))
            device.GetBuiltinParamValues().SetVectorParam(index, centreAndType);
        CalculateShadowFadeParams(camera, run.shadows.fade, 1.0f, shadowDistance, sphereRadius);
    }
    const bool softShadows = run.shadows.Any() && GetSoftShadowsEnabled();
    if (run.shadows.Any())
    {
        // Has to come before the draws, which look up these records and apply shadows only where
        // data.shadowMap is set. The camera matrices are set up again afterwards, so the main
        // drawing starts from the camera's own.
        if (run.shadows.hasMain)
            PrepareShadowLight(loop, run.shadows.main, state);
        for (ShadowLightRecord& record : run.shadows.others)
            PrepareShadowLight(loop, record, state);
        camera.SetupMatrices(state, camera.GetRenderMatrices(), 2);
        ResetShadowKeywords(state);
    }

    const LightmapSettings* lightmaps =
        static_cast<const LightmapSettings*>(GetManagerPtrFromTable(kLightmapSettingsSlot));
    SetupLightmapDecodeValues(lightmaps);
    device.SetViewMatrix(loop.GetWorldToCamera());
    // Either path deals with the surface flags before drawing: a real clear, or just dropping the
    // flags when the earlier contents are to stay.
    if (clear)
        camera.Clear(false);
    else
        device.ClearActiveSurfaceFlags();
    if (const RenderSettings* settings = static_cast<const RenderSettings*>(GetManagerPtrFromTable(kRenderSettingsSlot)))
        settings->SetupAmbient();
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), opaque ? 10 : 16, state);

    {
        BatchRenderer batch(&state);
        ObjectSHCache shCache(batch);
        ObjectReflectionProbeCache probeCache(batch);
        ObjectLightmapSTCache lightmapCache(batch);
        ReflectionProbes* probes = GetReflectionProbesPtr();
        QueueCallbackWalk callbacks(loop, results);
        // Starts at the first queue of the range, so objects in that queue do not trigger
        // callbacks; these run when a higher queue begins.
        int lastQueue = loop.GetQueueRangeFirst();

        Matrix4x4f identity;
        identity.SetIdentity();
        bool havePrevious = false;
        DrawStateKey previousKey;
        const ObjectLightSet* previousLights = nullptr;
        int previousMode = -1, previousPass = -1;
        const ChannelAssigns* channels = nullptr;

        for (ForwardPassEntry entry : run.entries)
        {
            const int objectIndex = GetForwardEntryObject(entry);
            RenderObject& object = objects[size_t(objectIndex)];
            const int pass = GetForwardEntryPass(entry);
            const int mode = GetForwardEntryLightMode(entry);
            const ObjectLightSet& lightSet = run.LightSet(objectIndex);
            BaseRenderer* renderer = object.node->renderer;
            const int subShader = object.subShader & RenderObject::kSubShaderMask;

            // Pending draws are flushed first, so they land before the callbacks of the new queue.
            // Going from queue 2000 to 2450 flushes, then runs the callbacks up to 2450 before the
            // first object of 2450 is drawn.
            if (object.queue > lastQueue)
            {
                batch.Flush();
                lastQueue = object.queue;
                callbacks.RunUpTo(lastQueue);
            }

            const DrawStateKey key = MakeDrawStateKey(object);
            bool needsSetup = false;
            // Additive entries are set up anew even when nothing differs, because they change
            // light, scissor and shadow state with every draw. For the others, one difference is
            // enough. havePrevious is tested before SameLights, which keeps the null
            // previousLights of the first entry from being dereferenced.
            if (mode == kPassForwardAdd || !havePrevious || key != previousKey || previousMode != mode ||
                previousPass != pass || !SameLights(lightSet, *previousLights))
            {
                // The pending batch was collected under the old state, so it must be drawn before
                // that state changes.
                batch.Flush();
                havePrevious = true;
                previousKey = key;
                previousLights = &lightSet;
                previousMode = mode;
                previousPass = pass;
                SetupObjectLODFade(device, state, object.node->lodFade);
                needsSetup = true;
            }
            else if ((object.rendererOrderKey == 0 && ((entry & kForwardEntryMultiPass) != 0 || afterDeferred)) ||
                     (object.shader != nullptr && object.shader->GetDisableBatching(object.node->lodFade)))
                batch.Flush();

            SetupObjectLightmapST(batch, lightmapCache, *renderer, object.rendererOrderKey != 0);
            // The base pass and vertex-lit passes draw with the set's SH (zero for
            // vertex-lit objects not lit by light probes); others without any.
            const bool takesSH = mode == kPassForwardBase || mode == kPassVertex || mode == kPassVertexLM ||
                                 mode == kPassVertexLMRGBM;
            // Goes through the batch per object, including objects that skipped the setup. That is
            // why SameLights can ignore SH.
            SetupObjectSH(batch, shCache, takesSH ? lightSet.sh : shCache.zero);
            if (probes != nullptr)
            {
                ObjectReflectionProbes record;
                probes->GetObjectReflectionProbes(*renderer, object.node->worldAABB, record);
                SetupObjectReflectionProbes(batch, probeCache, record);
            }

            if (mode == kPassForwardAdd)
            {
                // One draw per additive light, the last one with the set's
                // fade; local lights are cut to their screen rectangles.
                const int additive = lightSet.GetAdditiveLightCount();
                for (int k = 0; k < additive; ++k)
                {
                    // Light, scissor and shadow keywords are all put in place before
                    // SetPassWithShader, and the draw is immediate, because the next light
                    // overwrites them. With three lights the fades are 1, 1 and
                    // lastPixelLightFade.
                    const ActiveLight& active = *lightSet.GetPixelLight(k);
                    const Light& light = *active.light;
                    SetupForwardAddLight(light, k == additive - 1 ? lightSet.lastPixelLightFade : 1.0f, state);
                    const bool local = light.m_Type != kLightDirectional;
                    if (local)
                        SetLightScissorRect(active.screenRect, cameraPixelRect, false, device);
                    bool shadowed = false;
                    if (run.receivesShadows[size_t(objectIndex)] && active.castsShadows)
                        if (const ShadowLightRecord* record = run.shadows.Find(&active))
                            if (record->data.shadowMap != nullptr)
                            {
                                SetupForwardShadowMap(*record, run.shadows.fade, state);
                                SetShadowKeywords(state, light.m_Type, light.m_ShadowType,
                                                  light.m_Type == kLightDirectional && record->data.screenSpace,
                                                  softShadows);
                                shadowed = true;
                            }
                    const ChannelAssigns* addChannels =
                        object.material->SetPassWithShader(pass, object.shader, state, subShader);
                    if (addChannels != nullptr)
                        batch.DrawImmediate(renderer, *object.node, object.subsetIndex, addChannels);
                    // Undone before the next light; otherwise an unshadowed light would be drawn
                    // with the keywords of the shadowed one before it.
                    if (shadowed)
                        ResetShadowKeywords(state);
                    // Restored per light, so a directional light that follows a local one is not
                    // cut to the local light's rectangle.
                    if (local)
                        RestoreScissorRect(scissorWasEnabled, savedScissor, device);
                }
                // The channels from an earlier base or vertex pass no longer match the pass now
                // set. The next entry of another mode sees the changed previousMode and sets up
                // its own.
                channels = nullptr;
                continue;
            }
            if (needsSetup)
            {
                switch (mode)
                {
                case kPassVertex:
                case kPassVertexLM:
                case kPassVertexLMRGBM:
                    device.SetWorldMatrix(identity);
                    SetupRendererLightmaps(lightmaps, uint16_t(object.lightmapIndices & 0xFFFF),
                                           uint16_t(object.lightmapIndices >> 16), state);
                    // Vertex lights come after the pixel lights in the set's array. With 2 pixel
                    // and 3 vertex lights the pointer starts at element 2 and covers elements 2 to
                    // 4.
                    SetupVertexLights(device, lightSet.vertexLightCount,
                                      lightSet.GetLights() + lightSet.pixelLightCount);
                    break;
                case kPassForwardBase:
                    device.SetWorldMatrix(identity);
                    SetupForwardBaseLights(lightSet, state);
                    SetupRendererLightmaps(lightmaps, uint16_t(object.lightmapIndices & 0xFFFF),
                                           uint16_t(object.lightmapIndices >> 16), state);
                    // Shadows need all of it: a receiving object, a main light that casts, a
                    // record for that light and a shadow map in it. If one is missing, the base
                    // pass is drawn without shadow keywords.
                    if (run.receivesShadows[size_t(objectIndex)] && lightSet.mainLight != nullptr &&
                        lightSet.mainLight->castsShadows)
                        if (const ShadowLightRecord* record = run.shadows.Find(lightSet.mainLight))
                            if (record->data.shadowMap != nullptr)
                            {
                                const Light& mainLight = *lightSet.mainLight->light;
                                SetupForwardShadowMap(*record, run.shadows.fade, state);
                                SetShadowKeywords(state, mainLight.m_Type, mainLight.m_ShadowType,
                                                  mainLight.m_Type == kLightDirectional && record->data.screenSpace,
                                                  softShadows);
                            }
                    break;
                // Unlit passes: device lights are switched off so those of an earlier vertex pass
                // do not carry over, while lightmaps are still bound.
                default:
                    device.DisableLights(0);
                    SetupRendererLightmaps(lightmaps, uint16_t(object.lightmapIndices & 0xFFFF),
                                           uint16_t(object.lightmapIndices >> 16), state);
                    break;
                }
                // Comes after the lights, lightmaps and keywords, which it depends on. A null
                // result means the pass is not drawn, and that also holds for following entries
                // that share this state.
                channels = object.material->SetPassWithShader(pass, object.shader, state, subShader);
            }
            if (channels != nullptr)
                batch.Add(renderer, *object.node, object.subsetIndex, channels);
            // The keywords were needed for the pass selection above. Clearing them here lets the
            // next setup start without shadows.
            if (mode == kPassForwardBase)
                ResetShadowKeywords(state);
        }
        // Sends the last batch, which no later entry would flush, before the scissor and the
        // remaining callbacks change state.
        batch.Flush();
        ResetShadowKeywords(state);
        if (scissorWasEnabled)
            device.SetScissorRect(savedScissor);
        else
            device.DisableScissor();
        // The end of the queue range is exclusive, hence the -1: a range ending at 2500 runs
        // callbacks up to 2499. This also covers queues without objects, and an empty list.
        callbacks.RunUpTo(loop.GetQueueRangeLast() - 1);
    }

    device.SetViewMatrix(loop.GetWorldToCamera());
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), opaque ? 11 : 17, state);
    // In stereo the textures made for this eye are not cached: give them back.
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // Released last, after the draws that sample the shadow maps have been issued. Records not
    // marked temporary keep their map.
    if (pool != nullptr)
    {
        if (run.shadows.hasMain && run.shadows.main.temporary)
            pool->ReleaseTempBuffer(run.shadows.main.data.shadowMap);
        for (ShadowLightRecord& record : run.shadows.others)
            if (record.temporary)
                pool->ReleaseTempBuffer(record.data.shadowMap);
    }
}
} // namespace

// Runs one list through build, sort and draw. Without cull results it returns at once, so the
// clear, command buffers and callbacks are skipped too; an empty list still gets all three. The
// objects must stay in place during the call, since the entries refer to them by index.
void RenderForwardObjects(RenderLoop& loop, RenderObjectList& objects, bool opaque, bool afterDeferred,
                          const ActiveLights& lights, bool clear)
{
    if (loop.GetCullResults() == nullptr)
        return;
    ForwardRun run(objects.size());
    BuildEntries(run, loop, objects, lights, opaque);
    if (opaque)
        std::sort(run.entries.begin(), run.entries.end(),
                  ForwardOpaqueLess{objects.data(), UseForwardDistanceGrouping(loop.GetCamera().GetOpaqueSortMode())});
    else
        std::sort(run.entries.begin(), run.entries.end(), ForwardTransparentLess{objects.data()});
    DrawEntries(run, loop, objects, opaque, afterDeferred, clear);
}
