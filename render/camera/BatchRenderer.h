#pragma once
#include "core/memory/DynamicArray.h"
#include "gfx/device/DynamicBatching.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include <cstdint>

class BaseRenderer;
class ChannelAssigns;
class GfxDevice;
class Shader;
struct BuiltinShaderParamValues;
struct GlobalShaderProperties;
struct RenderNode;
struct RenderObject;
namespace Quarn
{
class Material;
}

// Collects consecutive draws that share a pass and a renderer kind and hands
// them to the renderer as one batched draw; owns the pending property block
// the per-object built-in values are written into. Lives on the stack of one
// loop run over one list. The loop flushes before it changes state the
// queued draws depend on and once at the end; nothing may stay queued when
// the batch renderer goes away (debug builds report it).
class BatchRenderer
{
public:
    explicit BatchRenderer(GlobalShaderProperties* shaderState = nullptr);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Queues (batchable renderers) or draws one subset with the pass whose
    // channels were answered when the pass was set.
    void Add(BaseRenderer* renderer, const RenderNode& node, int subsetIndex, const ChannelAssigns* channels);
    // Draws everything queued.
    void Flush();
    // Draws one subset now, without batching.
    void DrawImmediate(BaseRenderer* renderer, const RenderNode& node, int subsetIndex, const ChannelAssigns* channels);
    // The pending block to the device, then empty.
    void ApplyPendingProperties();

    bool HasPendingInstances() const { return !m_Instances.empty(); }
    int GetPendingInstanceCount() const { return int(m_Instances.size()); }
    MaterialPropertyBlock& GetPendingProperties() { return m_Properties; }
    BuiltinShaderParamValues& GetBuiltinParams() { return *m_BuiltinParams; }
    GfxDevice& GetDevice() { return *m_Device; }
    GlobalShaderProperties* GetShaderState() const { return m_ShaderState; }
    void SetAllowDynamicBatching(bool allow) { m_AllowDynamicBatching = allow; }

    // A built-in vector into the device's store and the pending block.
    void SetBuiltinVector(int index, const Vector4f& value);

private:
    void DrawOne(const BatchInstance& instance, const ChannelAssigns& channels);

    MaterialPropertyBlock m_Properties;
    BuiltinShaderParamValues* m_BuiltinParams;
    GfxDevice* m_Device;
    dynamic_array<BatchInstance> m_Instances;
    const ChannelAssigns* m_LastChannels;
    int m_LastRendererKind;
    GlobalShaderProperties* m_ShaderState;
    bool m_AllowDynamicBatching;
    // The block's and the instance array's storage came from the thread's
    // spare (see the constructor) and goes back there.
    bool m_UsesSpareStorage;
};

// What a loop compares between consecutive draws to decide whether the pass
// is set up again.
struct DrawStateKey
{
    const Quarn::Material* material = nullptr;
    const Shader* shader = nullptr;
    int32_t propertyBlockHash = 0;
    int32_t subShaderIndex = 0;
    int32_t mirrored = 0;
    float lodFade = 0.0f;
    uint32_t lightmapIndices = 0;

    // Level-of-detail fades match with the same sign: negative fades within
    // 1e-6, zero or positive ones in the same sixteenth.
    bool operator==(const DrawStateKey& o) const;
    bool operator!=(const DrawStateKey& o) const { return !(*this == o); }
};
DrawStateKey MakeDrawStateKey(const RenderObject& object);

// The last SH coefficients sent; created all zero and sent once.
struct ObjectSHCache
{
    explicit ObjectSHCache(BatchRenderer& batch);
    float zero[27];
    float last[27];
};
// The last reflection-probe record sent; created all zero and sent once.
struct ObjectReflectionProbeCache
{
    explicit ObjectReflectionProbeCache(BatchRenderer& batch);
    ObjectReflectionProbes last;
};
// Whether the default lightmap scale-offsets are set; created by sending them.
struct ObjectLightmapSTCache
{
    explicit ObjectLightmapSTCache(BatchRenderer& batch);
    bool defaultsSet = false;
};

// |fade| to the device's level-of-detail fade; "LOD_FADE_CROSSFADE" for a
// positive fade, "LOD_FADE_PERCENTAGE" for a negative one, neither for 0.
void SetupObjectLODFade(GfxDevice& device, GlobalShaderProperties& state, float fade);
// Sends the seven SH vectors when any coefficient differs from the last sent
// (flushing pending draws first).
void SetupObjectSH(BatchRenderer& batch, ObjectSHCache& cache, const float coefficients[27]);
void SetupObjectReflectionProbes(BatchRenderer& batch, ObjectReflectionProbeCache& cache,
                                 const ObjectReflectionProbes& probes);
// The default scale-offsets (1, 1, 0, 0) once for renderers without
// lightmaps or when asked; the renderer's own every time otherwise.
void SetupObjectLightmapST(BatchRenderer& batch, ObjectLightmapSTCache& cache, const BaseRenderer& renderer,
                           bool useDefaults);
