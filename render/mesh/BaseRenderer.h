#pragma once
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "scene/PPtr.h"
#include <cstdint>

class ChannelAssigns;
class MaterialPropertyBlock;
class Transform;
struct RenderNodeRun;
namespace Quarn
{
class Material;
}

// Kinds of renderer (BaseRenderer::GetRendererType).
enum RendererType
{
    kRendererMesh = 1,
    kRendererLegacyParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererOneFrameMesh = 10,
};

// The per-renderer record every drawn thing carries: lightmap data, shadow
// flags, probe settings, the sorting key, the cached world matrix and bounds,
// and the per-renderer property overrides. The renderer scene, culling and
// the render loops use renderers through this record without knowing their
// kind.
class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws the sub-mesh of one material slot with the pass that is applied.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    virtual bool CanDynamicBatch() const { return false; }
    // Draws a run of renderers with one pass; nothing here.
    virtual void RenderMultiple(const RenderNodeRun& run, const ChannelAssigns& channels)
    {
        (void)run;
        (void)channels;
    }
    virtual void RendererBecameVisible() { m_VisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_VisibleInScene = false; }
    virtual int GetLayer() const = 0;
    // Subtracted from the camera distance when the render loops sort.
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Quarn::Material> GetMaterial(int index) const = 0;
    // The sub-mesh a material slot draws.
    virtual int GetSubsetIndex(int index) const { return index; }
    // Non-zero for a renderer that draws parts of a combined static batch.
    virtual int GetStaticBatchIndex() const { return 0; }
    virtual uint32_t GetMeshBatchID() const { return 0; }
    virtual uint16_t GetCustomSortingOrder() const { return 0; }
    // Recomputes the matrix and bounds the dirty flags ask for.
    virtual void UpdateTransformInfo() = 0;

    // The world bounds: brings them up to date first when the transform or
    // the bounds changed, then clears both flags.
    const AABB& GetWorldAABB();
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    int GetTransformType() const { return m_TransformType; }

    int GetRendererType() const { return m_RendererType; }

    // Lightmap indexes as stored: 0xFFFF means none.
    uint16_t GetLightmapIndexRaw(int which) const { return which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic; }
    const Vector4f& GetLightmapTilingOffset(int which) const
    {
        return which == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    }
    void SetLightmapTilingOffset(int which, const Vector4f& value)
    {
        (which == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic) = value;
    }

    int GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(int mode) { m_CastShadows = uint8_t(mode); }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    void SetReflectionProbeUsage(int usage) { m_ReflectionProbeUsage = usage; }
    // 0 no light probes, 1 sample at the anchor (or the renderer), 2 use the
    // stored cell without a search.
    int GetLightProbeUsage() const { return m_LightProbeUsage; }
    void SetLightProbeUsage(int usage) { m_LightProbeUsage = usage; }
    // The light-probe cell found last, where the next search starts.
    int GetLightProbeCellIndex() const { return m_LightProbeCellIndex; }
    void SetLightProbeCellIndex(int cell) { m_LightProbeCellIndex = cell; }
    PPtr<Transform> GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(PPtr<Transform> anchor) { m_ProbeAnchor = anchor; }

    uint32_t GetSortingKey() const { return m_SortingKey; }
    void SetSortingKey(uint32_t key) { m_SortingKey = key; }
    bool IsVisibleInScene() const { return m_VisibleInScene; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool AreBoundsDirty() const { return m_BoundsDirty; }

    // Per-renderer property overrides, applied before each draw; null until
    // first asked for.
    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    void SetCustomProperties(MaterialPropertyBlock* properties) { m_CustomProperties = properties; }

protected:
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    uint8_t m_RendererType;
    uint8_t m_CastShadows;
    bool m_ReceiveShadows;
    bool m_VisibleInScene;
    int32_t m_ReflectionProbeUsage;
    bool m_TransformDirty;
    bool m_BoundsDirty;
    Matrix4x4f m_WorldMatrix;
    AABB m_WorldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    AABB m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int32_t m_TransformType;
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    uint32_t m_SortingKey;
    int32_t m_LightProbeUsage;
    int32_t m_LightProbeCellIndex;
    PPtr<Transform> m_ProbeAnchor;
};
