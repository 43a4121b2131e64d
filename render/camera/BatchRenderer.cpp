/*
 * Queues consecutive draws that share a channel assignment and renderer kind, then hands them to
 * the first renderer as one run. Per-object lighting values go through the same object: each cache
 * remembers what was last sent, and only when new values must go out are the queued draws flushed,
 * so that those draws keep the old ones. Vectors and textures sent this way also collect in a
 * pending property block, which the next draw applies. The owner must call Flush before the batch
 * renderer is destroyed.
 */
#include "render/camera/BatchRenderer.h"
#include "files/BuildSettings.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/CullResults.h"
#include "render/camera/RenderLoop.h"
#include "render/lighting/ObjectLighting.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "core/log/LogOutput.h"
#include <cmath>
#include <cstring>

namespace
{
enum { kInstanceReserve = 128 };

FastPropertyName BuiltinVectorName(int index)
{
    return FastPropertyName(index < 0 ? -1 : int32_t(kFastPropertyBuiltinVector | index));
}

FastPropertyName BuiltinTextureName(int index)
{
    return FastPropertyName(index < 0 ? -1 : int32_t(kFastPropertyBuiltinTexture | index));
}

// -1 stands for an unknown name; SendProbes skips the texture in that case.
int BuiltinTextureIndex(const char* name)
{
    int index = -1;
    return FindBuiltinTexture(name, &index) ? index : -1;
}

bool IsBatchable(const BaseRenderer& renderer, const ChannelAssigns& channels)
{
    // Bit 0 of the channel assignment: the pass reads vertex positions.
    return renderer.CanDynamicBatch() && (channels.GetTargetMap() & 1u) != 0;
}
} // namespace

namespace
{
// The storage that the last batch renderer of the thread left behind: the
// loops make one for every run over a list, several a frame, and a new one
// takes over the room of the last instead of allocating its own. One that
// is made while another lives (a loop inside a loop) has storage of its own.
struct SpareBatchStorage
{
    MaterialPropertyBlock properties{kMemShader};
    dynamic_array<BatchInstance> instances{kMemRenderer};
    bool taken = false;
};
// One per thread, so the taken flag needs no lock.
thread_local SpareBatchStorage t_SpareBatchStorage;
} // namespace

BatchRenderer::BatchRenderer(GlobalShaderProperties* shaderState)
    : m_Properties(kMemShader)
    , m_BuiltinParams(&GetGfxDevice().GetBuiltinParamValues())
    , m_Device(&GetGfxDevice())
    , m_Instances(kMemRenderer)
    , m_LastChannels(nullptr)
    , m_LastRendererKind(0)
    , m_ShaderState(shaderState)
    , m_AllowDynamicBatching(true)
    , m_UsesSpareStorage(false)
{
    SpareBatchStorage& spare = t_SpareBatchStorage;
    if (!spare.taken)
    {
        spare.taken = true;
        m_UsesSpareStorage = true;
        // Swapping hands over the buffers without copying; the destructor swaps them back.
        m_Properties.Swap(spare.properties);
        m_Instances.swap(spare.instances);
    }
    m_Instances.reserve(kInstanceReserve);
}

BatchRenderer::~BatchRenderer()
{
    // Every loop path flushes: a debug build reports draws left queued, which
    // would otherwise be lost without a trace.
#if defined(QUARN_DEBUG)
    if (!m_Instances.empty())
        ReportError(LogModeError, __LINE__, "A batch renderer was destroyed with %d queued draws",
                    int(m_Instances.size()));
#endif
    if (m_UsesSpareStorage)
    {
        SpareBatchStorage& spare = t_SpareBatchStorage;
        // Emptied before going back, so the next batch renderer on this thread starts with no
        // pending properties and no queued draws.
        m_Properties.Clear();
        m_Properties.SetHash(MaterialPropertyBlock::GetEmptyBlockHash());
        m_Instances.resize_uninitialized(0);
        m_Properties.Swap(spare.properties);
        m_Instances.swap(spare.instances);
        spare.taken = false;
    }
}

void BatchRenderer::ApplyPendingProperties()
{
    // Sent once and then cleared, so that the following draws do not apply the same values again.
    if (m_Properties.IsEmpty())
        return;
    m_Device->ApplyShaderProperties(m_Properties);
    m_Properties.Clear();
}

void BatchRenderer::DrawOne(const BatchInstance& instance, const ChannelAssigns& channels)
{
    ApplyWorldMatrixAndType(*m_Device, instance.worldMatrix, instance.transformType);
    instance.renderer->Render(instance.subsetIndex, channels);
}

// The queue keeps the renderer and channel pointers, not copies, so both must stay valid until the
// next Flush. The matrix and transform type are copied out of the node.
void BatchRenderer::Add(BaseRenderer* renderer, const RenderNode& node, int subsetIndex, const ChannelAssigns* channels)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    // Applied before the flush below. This is right only because the code that fills the block
    // flushes first: draws still queued here would otherwise be drawn with the new values.
    ApplyPendingProperties();
    const bool batchable = IsBatchable(*renderer, *channels);
    const int kind = renderer->GetRendererType();
    // Three batchable draws of kinds 4, 4, 5 with the same channels: the third flushes the first
    // two as a run of two and starts a new queue. A draw that cannot be batched also flushes, so
    // that it comes after the draws queued before it, and is then drawn at once.
    if (channels != m_LastChannels || kind != m_LastRendererKind || !batchable)
    {
        Flush();
        m_LastChannels = channels;
        m_LastRendererKind = kind;
    }
    BatchInstance instance;
    instance.worldMatrix = node.worldMatrix;
    instance.renderer = renderer;
    instance.subsetIndex = subsetIndex;
    instance.transformType = node.transformType;
    if (batchable)
        m_Instances.push_back(instance);
    else
        DrawOne(instance, *channels);
}

void BatchRenderer::Flush()
{
    if (m_Instances.empty())
        return;
    // All queued draws share m_LastChannels, since Add flushes before changing it. A lone draw
    // skips the run set-up.
    if (m_Instances.size() == 1)
        DrawOne(m_Instances[0], *m_LastChannels);
    else
    {
        const BuildSettings* build = GetBuildSettingsPtr();
        RenderNodeRun run;
        run.instances = m_Instances.data();
        run.count = int(m_Instances.size());
        // Without build settings the run still goes to RenderMultiple, with dynamic batching off.
        run.dynamicBatching = m_AllowDynamicBatching && build != nullptr && build->enableDynamicBatching;
        m_Instances[0].renderer->RenderMultiple(run, *m_LastChannels);
    }
    m_Instances.resize_uninitialized(0);
}

// Goes past the queue without flushing it: draws queued earlier come out after this one unless the
// caller flushes first. The remembered channels and kind stay as they were, so the queue can go on
// afterwards.
void BatchRenderer::DrawImmediate(BaseRenderer* renderer, const RenderNode& node, int subsetIndex,
                                  const ChannelAssigns* channels)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    ApplyPendingProperties();
    BatchInstance instance;
    instance.worldMatrix = node.worldMatrix;
    instance.renderer = renderer;
    instance.subsetIndex = subsetIndex;
    instance.transformType = node.transformType;
    DrawOne(instance, *channels);
}

// Callers must flush queued draws first, because the device's parameter values change at once
// while the pending block waits for the next draw. A negative index is ignored.
void BatchRenderer::SetBuiltinVector(int index, const Vector4f& value)
{
    if (index < 0)
        return;
    m_BuiltinParams->SetVectorParam(index, value);
    const float values[4] = {value.x, value.y, value.z, value.w};
    m_Properties.AddPropertyVector(BuiltinVectorName(index), values);
}

// ---------------------------------------------------------------------------
// Draw state keys

namespace
{
int FadeSign(float fade) { return fade < 0.0f ? -1 : fade > 0.0f ? 1 : 0; }
} // namespace

bool DrawStateKey::operator==(const DrawStateKey& o) const
{
    if (material != o.material || shader != o.shader || subShaderIndex != o.subShaderIndex ||
        propertyBlockHash != o.propertyBlockHash || mirrored != o.mirrored || lightmapIndices != o.lightmapIndices)
        return false;
    // Tested separately because the steps alone would not tell 0 from 0.03: both round down to
    // step 0, yet they need different keywords.
    if (FadeSign(lodFade) != FadeSign(o.lodFade))
        return false;
    if (lodFade < 0.0f)
        return std::fabs(lodFade - o.lodFade) <= 1e-6f;
    return std::floor(16.0f * lodFade) == std::floor(16.0f * o.lodFade);
}

DrawStateKey MakeDrawStateKey(const RenderObject& object)
{
    DrawStateKey key;
    key.material = object.material;
    key.shader = object.shader;
    const BaseRenderer* renderer = object.node != nullptr ? object.node->renderer : nullptr;
    const MaterialPropertyBlock* block = renderer != nullptr ? renderer->GetCustomProperties() : nullptr;
    // No node, no renderer and no property block all give hash 0.
    key.propertyBlockHash = block != nullptr ? int32_t(block->GetHash()) : 0;
    // The field packs the subshader index and the mirrored bit together; each is masked out into
    // its own key member.
    key.subShaderIndex = object.subShader & RenderObject::kSubShaderMask;
    key.mirrored = (object.subShader & RenderObject::kMirroredBit) != 0 ? 1 : 0;
    key.lodFade = object.node != nullptr ? object.node->lodFade : 0.0f;
    key.lightmapIndices = object.lightmapIndices;
    return key;
}

// ---------------------------------------------------------------------------
// Per-object parameters

void SetupObjectLODFade(GfxDevice& device, GlobalShaderProperties& state, float fade)
{
    // The device gets only the size of the fade; its sign is carried by the keywords. Both are
    // switched off first, so at most one is on: 0.25 selects crossfade, -0.25 sends 0.25 with
    // percentage, and 0 leaves both off.
    device.SetLODFade(std::fabs(fade));
    state.keywords.Disable(kKeywordLODFadePercentage);
    state.keywords.Disable(kKeywordLODFadeCrossfade);
    if (fade > 0.0f)
        state.keywords.Enable(kKeywordLODFadeCrossfade);
    else if (fade < 0.0f)
        state.keywords.Enable(kKeywordLODFadePercentage);
}

namespace
{
void SendSH(BatchRenderer& batch, const float* sh)
{
    // Looked up once, on the first call, and then kept for the process.
    static const int names[7] = {LookupBuiltinVector("quarn_SHAr"), LookupBuiltinVector("quarn_SHAg"),
                                 LookupBuiltinVector("quarn_SHAb"), LookupBuiltinVector("quarn_SHBr"),
                                 LookupBuiltinVector("quarn_SHBg"), LookupBuiltinVector("quarn_SHBb"),
                                 LookupBuiltinVector("quarn_SHC")};
    // Nine coefficients per colour channel, one channel after the other: L(1, 2) reads sh[11].
    auto L = [sh](int channel, int k) { return sh[channel * 9 + k]; };
    // The three linear terms, with the constant term in w. Coefficient 6 belongs to the basis
    // function 3z² - 1: its -1 part is folded into the constant here and its factor 3 is applied
    // in the next loop. With coefficient 0 at 0.5 and coefficient 6 at 0.1, w is 0.4 and the later
    // z is 0.3.
    for (int c = 0; c < 3; ++c)
        batch.SetBuiltinVector(names[c], Vector4f(L(c, 3), L(c, 1), L(c, 2), L(c, 0) - L(c, 6)));
    for (int c = 0; c < 3; ++c)
        batch.SetBuiltinVector(names[3 + c], Vector4f(L(c, 4), L(c, 5), 3.0f * L(c, 6), L(c, 7)));
    // The last coefficient of each channel shares one vector.
    batch.SetBuiltinVector(names[6], Vector4f(L(0, 8), L(1, 8), L(2, 8), 1.0f));
}

void SendProbes(BatchRenderer& batch, const ObjectReflectionProbes& probes)
{
    static const int textures[2] = {BuiltinTextureIndex("quarn_SpecCube0"), BuiltinTextureIndex("quarn_SpecCube1")};
    static const int hdr[2] = {LookupBuiltinVector("quarn_SpecCube0_HDR"), LookupBuiltinVector("quarn_SpecCube1_HDR")};
    static const int boxMin[2] = {LookupBuiltinVector("quarn_SpecCube0_BoxMin"),
                                  LookupBuiltinVector("quarn_SpecCube1_BoxMin")};
    static const int boxMax[2] = {LookupBuiltinVector("quarn_SpecCube0_BoxMax"),
                                  LookupBuiltinVector("quarn_SpecCube1_BoxMax")};
    static const int position[2] = {LookupBuiltinVector("quarn_SpecCube0_ProbePosition"),
                                    LookupBuiltinVector("quarn_SpecCube1_ProbePosition")};
    for (int i = 0; i < 2; ++i)
    {
        const ObjectReflectionProbe& probe = probes.probes[i];
        // An unknown texture name skips only the texture; the probe's vectors are still sent
        // below.
        if (textures[i] >= 0)
        {
            // AssignTexture acts on the device at once, so draws still queued must go out with the
            // old texture first.
            batch.Flush();
            batch.GetDevice().GetBuiltinTexEnv(textures[i]).AssignTexture(TextureID(int32_t(probe.textureID)), 4,
                                                                           nullptr, nullptr);
            batch.GetPendingProperties().AddPropertyTexture(BuiltinTextureName(textures[i]), 4,
                                                            uint64_t(probe.textureID));
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        const ObjectReflectionProbe& probe = probes.probes[i];
        // The box is sent as corners: a centre of 2 and an extent of 3 along an axis give -1 and
        // 5.
        const Vector3f minimum = probe.boxCenter - probe.boxExtents;
        const Vector3f maximum = probe.boxCenter + probe.boxExtents;
        batch.SetBuiltinVector(hdr[i], probe.hdrDecode);
        // The blend weight between the two probes travels only in the first probe's w.
        batch.SetBuiltinVector(boxMin[i], Vector4f(minimum.x, minimum.y, minimum.z, i == 0 ? probes.blendWeight : 1.0f));
        batch.SetBuiltinVector(boxMax[i], Vector4f(maximum.x, maximum.y, maximum.z, 1.0f));
        batch.SetBuiltinVector(position[i], Vector4f(probe.position.x, probe.position.y, probe.position.z,
                                                     probe.boxProjection));
    }
}

void SendLightmapST(BatchRenderer& batch, const Vector4f& staticST, const Vector4f& dynamicST)
{
    static const int lightmapST = LookupBuiltinVector("quarn_LightmapST");
    static const int dynamicLightmapST = LookupBuiltinVector("quarn_DynamicLightmapST");
    batch.SetBuiltinVector(lightmapST, staticST);
    batch.SetBuiltinVector(dynamicLightmapST, dynamicST);
}
} // namespace

ObjectSHCache::ObjectSHCache(BatchRenderer& batch)
{
    std::fill(zero, zero + 27, 0.0f);
    std::fill(last, last + 27, 0.0f);
    // Sending the zeros makes the device agree with the cache, so the very first comparison in
    // SetupObjectSH is already valid.
    SendSH(batch, last);
}

ObjectReflectionProbeCache::ObjectReflectionProbeCache(BatchRenderer& batch)
{
    memset(static_cast<void*>(&last), 0, sizeof(last));
    SendProbes(batch, last);
}

ObjectLightmapSTCache::ObjectLightmapSTCache(BatchRenderer& batch)
{
    // Tiling 1 and offset 0 leave lightmap coordinates unchanged.
    SendLightmapST(batch, Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0));
    defaultsSet = true;
}

void SetupObjectSH(BatchRenderer& batch, ObjectSHCache& cache, const float coefficients[27])
{
    // A bytewise comparison: 0.0 and -0.0 count as different, which costs a flush but never skips
    // a needed update.
    if (memcmp(cache.last, coefficients, sizeof(cache.last)) == 0)
        return;
    batch.Flush();
    memcpy(cache.last, coefficients, sizeof(cache.last));
    SendSH(batch, cache.last);
}

void SetupObjectReflectionProbes(BatchRenderer& batch, ObjectReflectionProbeCache& cache,
                                 const ObjectReflectionProbes& probes)
{
    if (probes == cache.last)
        return;
    // Flush first, then send: the queued draws belong to the previous probes.
    batch.Flush();
    cache.last = probes;
    SendProbes(batch, cache.last);
}

void SetupObjectLightmapST(BatchRenderer& batch, ObjectLightmapSTCache& cache, const BaseRenderer& renderer,
                           bool useDefaults)
{
    // Raw indices from 0xFFFE up count as no lightmap, and both must be so: 0xFFFF with 3 still
    // uses the renderer's own values.
    const bool none = renderer.GetLightmapIndexRaw(0) >= 0xFFFE && renderer.GetLightmapIndexRaw(1) >= 0xFFFE;
    if (none || useDefaults)
    {
        // Consecutive objects without lightmaps return here without a flush, so they can stay in
        // one batch.
        if (cache.defaultsSet)
            return;
        batch.Flush();
        SendLightmapST(batch, Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0));
        cache.defaultsSet = true;
        return;
    }
    // The cache records only whether the defaults are in place, not the last values, so each
    // lightmapped object flushes and sends its own.
    batch.Flush();
    SendLightmapST(batch, renderer.GetLightmapTilingOffset(0), renderer.GetLightmapTilingOffset(1));
    cache.defaultsSet = false;
}
