// The vertex-lit render loop: pass entries per object, their sort, and the
// drawing with fixed-function vertex lights and batching.
#include "render/camera/VertexLitRenderLoop.h"
#include "core/threads/JobScheduler.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/BatchRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/ForwardRenderLoop.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/QueueCallbackWalk.h"
#include "render/camera/RenderManager.h"
#include "render/lighting/ActiveLights.h"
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
#include <cstring>

// Each step returns only when the two entries differ in it, so the result is a strict weak order,
// as std::sort requires. Entries hold just an object index, a pass and flags; the other keys are
// read from the objects array, which must stay in place during the sort.
bool VertexLitOpaqueLess::operator()(VertexLitPassEntry a, VertexLitPassEntry b) const
{
    const RenderObject& A = objects[GetVertexLitEntryObject(a)];
    const RenderObject& B = objects[GetVertexLitEntryObject(b)];
    bool decided;
    const bool headLess = OpaqueHeadLess(A, B, (a & kVertexLitEntryFirstPass) != 0, (b & kVertexLitEntryFirstPass) != 0,
                                         distanceGrouping, decided);
    if (decided)
        return headLess;
    const uint16_t lmA = uint16_t(A.lightmapIndices & 0xFFFF), lmB = uint16_t(B.lightmapIndices & 0xFFFF);
    if (lmA != lmB)
        return lmA < lmB;
    if (A.rendererOrderKey != B.rendererOrderKey)
        return A.rendererOrderKey < B.rendererOrderKey;
    const bool materialLess = MaterialInstanceLess(A, B, decided);
    if (decided)
        return materialLess;
    const uint32_t passA = uint32_t(GetVertexLitEntryPass(a)), passB = uint32_t(GetVertexLitEntryPass(b));
    if (passA != passB)
        return passA < passB;
    if (A.sortDistance != B.sortDistance)
        return A.sortDistance > B.sortDistance;
    if (A.distanceSortingOrder != B.distanceSortingOrder)
        return A.distanceSortingOrder > B.distanceSortingOrder;
    // std::sort is not stable, so the object index settles full ties and the order does not change
    // from one run to the next. Two entries of one object never get here, as their passes differ.
    return GetVertexLitEntryObject(a) < GetVertexLitEntryObject(b);
}

bool VertexLitTransparentLess::operator()(VertexLitPassEntry a, VertexLitPassEntry b) const
{
    const RenderObject& A = objects[GetVertexLitEntryObject(a)];
    const RenderObject& B = objects[GetVertexLitEntryObject(b)];
    bool decided;
    const bool headLess = TransparentHeadLess(A, B, decided);
    if (decided)
        return headLess;
    const bool firstA = (a & kVertexLitEntryFirstPass) != 0, firstB = (b & kVertexLitEntryFirstPass) != 0;
    // Reached only when the head ties, as for two passes of one object: its first pass then comes
    // before its later ones. Two tied objects draw both first passes before either second pass.
    if (firstA != firstB)
        return firstA;
    const uint16_t lmA = uint16_t(A.lightmapIndices & 0xFFFF), lmB = uint16_t(B.lightmapIndices & 0xFFFF);
    if (lmA != lmB)
        return lmA < lmB;
    if (A.rendererOrderKey != B.rendererOrderKey)
        return A.rendererOrderKey < B.rendererOrderKey;
    const bool materialLess = MaterialInstanceLess(A, B, decided);
    if (decided)
        return materialLess;
    const uint32_t passA = uint32_t(GetVertexLitEntryPass(a)), passB = uint32_t(GetVertexLitEntryPass(b));
    if (passA != passB)
        return passA < passB;
    return GetVertexLitEntryObject(a) < GetVertexLitEntryObject(b);
}

bool IsVertexLitPassUsed(uint32_t availableOptions, uint32_t requiredOptions, int lightMode, bool lightmapped,
                         bool rgbmLightmaps)
{
    if ((availableOptions & requiredOptions) != requiredOptions)
        return false;
    switch (lightMode)
    {
    case kPassAlways: return true;
    // For a given pair of flags at most one of the three vertex modes passes, so a subshader can
    // carry a pass for each and an object draws just the fitting ones. A light mode not listed
    // here is not drawn by this loop.
    case kPassVertex: return !lightmapped;
    case kPassVertexLM: return lightmapped && !rgbmLightmaps;
    case kPassVertexLMRGBM: return lightmapped && rgbmLightmaps;
    default: return false;
    }
}

void SetLightmapTextureTransform(GfxDevice& device, const BaseRenderer& renderer, bool useDefaults)
{
    // Raw indices 0xFFFE and 0xFFFF both count as no lightmap, and both slots must be so: a
    // renderer with only slot 1 set still gets the tiling of slot 0.
    const bool none = renderer.GetLightmapIndexRaw(0) >= 0xFFFE && renderer.GetLightmapIndexRaw(1) >= 0xFFFE;
    if (useDefaults || none)
        device.SetScaleOffsetVector(Vector4f(1, 1, 0, 0));
    else
        device.SetScaleOffsetVector(renderer.GetLightmapTilingOffset(0));
}

namespace
{
// The per-call state of one vertex-lit run.
struct VertexLitRun
{
    explicit VertexLitRun(size_t count)
        : lightListOffsets(kMemDynamicArray), entries(kMemDynamicArray), lightLists(kMemDynamicArray)
    {
        lightListOffsets.reserve(count);
        entries.reserve(count);
        lightLists.reserve(count * 28);
    }
    // The lists are packed one after another in a byte buffer and found by byte offset, since
    // growth may move the buffer. A returned reference holds only until the buffer grows again, so
    // it is taken after BuildEntries is done.
    const VertexLitLightList& LightList(int object) const
    {
        return *reinterpret_cast<const VertexLitLightList*>(lightLists.data() + lightListOffsets[size_t(object)]);
    }

    dynamic_array<int32_t> lightListOffsets;
    dynamic_array<VertexLitPassEntry> entries;
    dynamic_array<uint8_t, 8> lightLists;
};

bool SameLights(const VertexLitLightList& a, const VertexLitLightList& b)
{
    // The counts are compared first, so std::equal never reads past the end of b. Lists at
    // different offsets with the same lights in the same order count as equal, which lets
    // neighbouring objects share a batch.
    return a.count == b.count && std::equal(a.GetLights(), a.GetLights() + a.count, b.GetLights());
}

// Makes the entries in object order, unsorted, and one light list offset for each object, whether
// or not it gets entries. It also stores a newly chosen subshader in the object, where DrawEntries
// reads it again.
void BuildEntries(VertexLitRun& run, RenderLoop& loop, RenderObjectList& objects, const ActiveLights& lights)
{
    CullResults& results = *loop.GetCullResults();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const uint32_t availableOptions = quality != nullptr && quality->GetCurrent().softVegetation ? 1u : 0u;
    // The device layer reports no RGBM lightmap support.
    const bool rgbm = false;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    // The fence of the per-object light lists has to be passed before the offsets and lights below
    // are read.
    SyncFence(results.objectLightsFence);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        RenderObject& object = objects[i];
        // Lightmapped when the entry of its static index (the empty entry past
        // the table) has a lightmap texture.
        const uint32_t staticIndex = object.lightmapIndices & 0xFFFF;
        const bool lightmapped = lightmaps != nullptr && staticIndex < 0xFFFE &&
                                 lightmaps->GetLightmapEntry(staticIndex).lightmap.IsValid();
        const Lumaform::RuntimeShader* parsed = object.shader != nullptr ? object.shader->GetParsedForm() : nullptr;
        int subShader = object.subShader & RenderObject::kSubShaderMask;
        if (subShader == RenderObject::kSubShaderNotChosen)
        {
            subShader = parsed != nullptr ? parsed->GetBestSubShaderForRenderPath(
                                                lightmapped ? kRenderPathCategoryVertexLightmaps : kRenderPathCategoryVertex)
                                          : -1;
            if (subShader < 0)
            {
                // The offset is pushed even though no list follows, because LightList indexes the
                // offsets by object; leaving it out would shift the lists of every later object.
                // With no entries made, this offset is never read.
                run.lightListOffsets.push_back(int32_t(run.lightLists.size()));
                continue;
            }
            // The mirrored bit shares the field with the subshader index, so it is carried over.
            object.subShader = uint16_t((object.subShader & RenderObject::kMirroredBit) | subShader);
        }

        run.lightListOffsets.push_back(int32_t(run.lightLists.size()));
        const size_t nodeIndex = object.node != nullptr ? size_t(object.node - results.nodes.data()) : 0;
        const int count = results.objectLightOffsets.empty() ? 0 : results.GetLightCount(nodeIndex);
        BuildVertexLitLightList(run.lightLists, count > 0 ? results.GetLights(nodeIndex) : nullptr, count, lights,
                                *object.node);
        if (parsed == nullptr || subShader >= parsed->GetSubShaderCount())
            continue;

        const Lumaform::SubShader& sub = parsed->GetSubShader(subShader);
        const int passCount = sub.GetValidPassCount();
        // The multi-pass flag goes on all entries of the object, the first included, so the usable
        // passes are counted beforehand; two are enough to know. An object without lightmap and
        // with passes ALWAYS, VERTEX, VERTEXLM gives pass 0 with both flags and pass 1 with the
        // multi-pass flag only.
        int used = 0;
        for (int p = 0; p < passCount && used < 2; ++p)
        {
            const Lumaform::Pass& pass = *sub.GetPass(p);
            if (IsVertexLitPassUsed(availableOptions, pass.GetSoftVegetation() ? 1u : 0u, pass.GetLightMode(),
                                    lightmapped, rgbm))
                ++used;
        }
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            const Lumaform::Pass& pass = *sub.GetPass(p);
            if (!IsVertexLitPassUsed(availableOptions, pass.GetSoftVegetation() ? 1u : 0u, pass.GetLightMode(),
                                     lightmapped, rgbm))
                continue;
            run.entries.push_back(MakeVertexLitPassEntry(int(i), p, first, used >= 2));
            first = false;
        }
    }
}

// Walks the sorted entries and gathers objects into the batch renderer while their state stays
// equal. The batch is flushed before a new setup and before callbacks run, so that pending objects
// draw with the state they were added under.
void DrawEntries(VertexLitRun& run, RenderLoop& loop, RenderObjectList& objects, bool opaque, bool clear)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Camera& camera = loop.GetCamera();
    CullResults& results = *loop.GetCullResults();
    const LightmapSettings* lightmaps =
        static_cast<const LightmapSettings*>(GetManagerPtrFromTable(kLightmapSettingsSlot));

    device.SetViewMatrix(loop.GetWorldToCamera());
    if (clear)
        camera.Clear(false);
    else
        device.ClearActiveSurfaceFlags();
    if (const RenderSettings* settings = static_cast<const RenderSettings*>(GetManagerPtrFromTable(kRenderSettingsSlot)))
        settings->SetupAmbient();
    const bool lightProbesPresent = lightmaps != nullptr && lightmaps->GetLightProbes() != nullptr;
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), opaque ? 10 : 16, state);

    {
        BatchRenderer batch(&state);
        ObjectSHCache shCache(batch);
        ObjectLightmapSTCache lightmapCache(batch);
        QueueCallbackWalk callbacks(loop, results);
        int lastQueue = loop.GetQueueRangeFirst();

        Matrix4x4f identity;
        identity.SetIdentity();
        bool havePrevious = false;
        DrawStateKey previousKey;
        const VertexLitLightList* previousLights = nullptr;
        const ChannelAssigns* channels = nullptr;

        for (VertexLitPassEntry entry : run.entries)
        {
            const int objectIndex = GetVertexLitEntryObject(entry);
            RenderObject& object = objects[size_t(objectIndex)];
            const int pass = GetVertexLitEntryPass(entry);
            const VertexLitLightList& lightList = run.LightList(objectIndex);
            BaseRenderer* renderer = object.node->renderer;
            const int subShader = object.subShader & RenderObject::kSubShaderMask;

            if (object.queue > lastQueue)
            {
                // Callbacks advance only when the queue rises. The sorting key outranks the queue
                // in the sort, so a later entry may have a lower queue: with 2000, 2450, 2000 the
                // walk stays at 2450 for the last one. The flush draws the earlier objects before
                // the callbacks of the new queue.
                batch.Flush();
                lastQueue = object.queue;
                callbacks.RunUpTo(lastQueue);
            }

            const DrawStateKey key = MakeDrawStateKey(object);
            bool needsSetup = false;
            // havePrevious is tested first because previousLights is null until the first entry
            // has been taken. With equal state the batch is still flushed, without a new setup,
            // when the shader disables batching at this fade or a multi-pass entry has renderer
            // order key 0.
            if (!havePrevious || key != previousKey || !SameLights(lightList, *previousLights))
            {
                batch.Flush();
                havePrevious = true;
                previousKey = key;
                previousLights = &lightList;
                SetupObjectLODFade(device, state, object.node->lodFade);
                needsSetup = true;
            }
            else if ((object.shader != nullptr && object.shader->GetDisableBatching(object.node->lodFade)) ||
                     (object.rendererOrderKey == 0 && (entry & kVertexLitEntryMultiPass) != 0))
                batch.Flush();

            device.SetWorldMatrix(identity);
            SetupObjectLightmapST(batch, lightmapCache, *renderer, object.rendererOrderKey != 0);
            // A nonzero renderer order key asks for the default transform, whatever the renderer's
            // own tiling.
            SetLightmapTextureTransform(device, *renderer, object.rendererOrderKey != 0);
            // Objects lit by the light probes draw with their SH, as on the
            // other paths; the others with none.
            float objectSH[27];
            GetObjectSH(*object.node, shCache.zero, lightProbesPresent, objectSH);
            SetupObjectSH(batch, shCache, objectSH);
            if (needsSetup)
            {
                SetupRendererLightmaps(lightmaps, uint16_t(object.lightmapIndices & 0xFFFF),
                                       uint16_t(object.lightmapIndices >> 16), state);
                SetupVertexLights(device, lightList);
                // channels outlives this block: later entries with the same state are added to the
                // batch with it. When it is null, for want of a material or because
                // SetPassWithShader gave none, those entries are skipped until the next setup.
                channels = object.material != nullptr
                               ? object.material->SetPassWithShader(pass, object.shader, state, subShader)
                               : nullptr;
            }
            if (channels != nullptr)
                batch.Add(renderer, *object.node, object.subsetIndex, channels);
        }
        batch.Flush();
        device.SetViewMatrix(loop.GetWorldToCamera());
        // Runs the callbacks left after the last drawn queue, also when there were no entries. The
        // end of the range is exclusive: an end of 2500 runs up to 2499.
        callbacks.RunUpTo(loop.GetQueueRangeLast() - 1);
    }
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), opaque ? 11 : 17, state);
}
} // namespace

void RenderVertexLitObjects(RenderLoop& loop, RenderObjectList& objects, bool opaque, const ActiveLights& lights,
                            bool clear)
{
    if (loop.GetCullResults() == nullptr)
        return;
    VertexLitRun run(objects.size());
    BuildEntries(run, loop, objects, lights);
    // Only the entries are sorted. The objects stay in place, so the indices in the entries and
    // the light list offsets remain valid.
    if (opaque)
        std::sort(run.entries.begin(), run.entries.end(),
                  VertexLitOpaqueLess{objects.data(),
                                      UseForwardDistanceGrouping(loop.GetCamera().GetOpaqueSortMode())});
    else
        std::sort(run.entries.begin(), run.entries.end(), VertexLitTransparentLess{objects.data()});
    DrawEntries(run, loop, objects, opaque, clear);
}
