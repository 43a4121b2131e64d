#pragma once
#include "core/memory/DynamicArray.h"
#include "core/utility/LinkedList.h"
#include "render/camera/RendererSceneSlot.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/MaterialPropertyBlock.h"

class Camera;
class Mesh;
class MemoryPool;

// A renderer that is not a component: it draws one material at a fixed
// matrix for one frame and is destroyed when the list it was handed to is
// cleared. Its matrix and bounds are fixed at initialisation; it counts as
// visible from the start.
class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    // Material, layer (32 or more becomes 0), shadow flags, matrix with its
    // transform type, local and world bounds; visible; both dirty flags
    // cleared.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Quarn::Material> material, int layer,
                    int castShadows, bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Quarn::Material> GetMaterial(int) const override { return m_Material; }
    void UpdateTransformInfo() override {}

    virtual uint32_t GetLayerMask() const { return 1u << (m_Layer & 31); }
    virtual Mesh* GetMesh() const { return nullptr; }
    // The mesh goes away: the renderer drops its pointer to it.
    virtual void OnMeshDeleted() = 0;
    // The mesh's data changed.
    virtual void OnMeshModified() {}

    ListNode<IntermediateRenderer>& GetMeshUserNode() { return m_MeshNode; }
    // The block the creator may fill; point the custom properties at it with
    // UseOwnProperties.
    MaterialPropertyBlock& GetProperties() { return m_Properties; }
    void UseOwnProperties() { m_CustomProperties = &m_Properties; }

protected:
    ListNode<IntermediateRenderer> m_MeshNode;
    PPtr<Quarn::Material> m_Material;
    MaterialPropertyBlock m_Properties;
    int32_t m_Layer = 0;
};

// Draws one sub-mesh of a mesh it does not own.
class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    // The mesh (joining its list of one-frame users) and the sub-mesh index,
    // 0 when it names no sub-mesh of the mesh; then the base step.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Quarn::Material> material,
                    int layer, int castShadows, bool receiveShadows, int subMeshIndex);

    // Applies the custom properties, then draws the renderer's own sub-mesh
    // (the index the render loop passes is not used); nothing without a mesh.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return m_Mesh != nullptr; }
    void RenderMultiple(const RenderNodeRun& run, const ChannelAssigns& channels) override;
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    Mesh* GetMesh() const override { return m_Mesh; }
    void OnMeshDeleted() override { m_Mesh = nullptr; }

protected:
    Mesh* m_Mesh = nullptr;
    int32_t m_SubMeshIndex = 0;
};

// The one kind of one-frame renderer that is made: a mesh renderer with a
// sorting order of its own. Instances live in blocks of the
// "MeshIntermediateRendererWithDistanceSortingOrder" pool; deleting one
// returns its block.
class MeshIntermediateRendererWithDistanceSortingOrder : public MeshIntermediateRenderer
{
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    uint16_t GetCustomSortingOrder() const override { return uint16_t(m_DistanceSortingOrder); }
    void SetDistanceSortingOrder(int order) { m_DistanceSortingOrder = int16_t(order); }

    // The pool the renderers are made in (null before engine start-up).
    static MemoryPool* GetPool();

private:
    int16_t m_DistanceSortingOrder = 0;
};

// A list of one-frame renderers: scene entries and, parallel to them, their
// world bounds, so culling reads the bounds contiguously. A camera owns one;
// the renderer scene owns one for renderers not tied to a camera.
class IntermediateRenderers
{
public:
    explicit IntermediateRenderers(MemLabelIdentifier label);
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Appends an entry with the renderer's layer and its world bounds.
    void Add(IntermediateRenderer* renderer);
    // Destroys the renderers from firstIndex on and shrinks both arrays to
    // that length.
    void Clear(size_t firstIndex);

    size_t size() const { return m_Entries.size(); }
    const RendererSceneSlot* GetEntries() const { return m_Entries.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

private:
    dynamic_array<RendererSceneSlot> m_Entries;
    dynamic_array<AABB> m_Bounds;
};

// The type bits of a matrix's scale: 0 when all three axes have length 1
// within tolerance, 1 when the scale is uniform within tolerance (longest
// over shortest axis), else 2.
int ComputeTransformTypeOfMatrix(const Matrix4x4f& matrix, float tolerance);

// Makes a one-frame mesh renderer in the pool, initialises it and hands it
// to the camera's list (the renderer scene's without a camera). Null when no
// block could be had.
MeshIntermediateRendererWithDistanceSortingOrder* AddMeshIntermediateRenderer(
    const Matrix4x4f& matrix, Mesh* mesh, int sortingOrder, const AABB& localBounds, PPtr<Quarn::Material> material,
    int layer, int castShadows, bool receiveShadows, int subMeshIndex, Camera* camera);
