/*
 * Creates mesh renderers that live for one frame, in blocks of a pool, and keeps them in lists
 * that own them. AddMeshIntermediateRenderer allocates a renderer, initialises it and then adds it
 * to a list; the order matters because the list copies the layer and world bounds when adding.
 * Clearing a list deletes its renderers, which unlinks them from their meshes and returns their
 * blocks, so lists have to be cleared while the pool still exists.
 */
#include "render/mesh/IntermediateRenderer.h"
#include "core/memory/MemoryMacros.h"
#include "core/memory/MemoryPool.h"
#include "core/utility/InitializeAndCleanup.h"
#include "gfx/device/DynamicBatching.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/Camera.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/Mesh.h"
#include <algorithm>
#include <cmath>

namespace
{
MemoryPool* s_Pool = nullptr;

// One block per renderer, carved from 64 KB chunks; made at engine start-up
// and freed at shut-down.
void CreatePool(void*)
{
    if (s_Pool == nullptr)
        s_Pool = QuarnNew<MemoryPool>(kMemRenderer, false, "MeshIntermediateRendererWithDistanceSortingOrder",
                                      int(sizeof(MeshIntermediateRendererWithDistanceSortingOrder)), 65536,
                                      kMemRenderer, int(alignof(MeshIntermediateRendererWithDistanceSortingOrder)));
}

void DestroyPool(void*)
{
    if (s_Pool != nullptr)
        QuarnDelete(s_Pool, kMemRenderer);
    // Once this is null, operator new answers null and operator delete does nothing, rather than
    // reaching a destroyed pool.
    s_Pool = nullptr;
}

InitializeAndCleanupRegistration s_PoolRegistration(&CreatePool, &DestroyPool);
} // namespace

// Only axis lengths count: 1, 1, 1 gives 0, 2, 2, 2 gives 1 and 1, 1, 2 gives 2. A mirrored axis
// still has a positive length and does not change the result.
int ComputeTransformTypeOfMatrix(const Matrix4x4f& matrix, float tolerance)
{
    const float lengths[3] = {Magnitude(matrix.GetAxisX()), Magnitude(matrix.GetAxisY()), Magnitude(matrix.GetAxisZ())};
    const float shortest = std::min({lengths[0], lengths[1], lengths[2]});
    const float longest = std::max({lengths[0], lengths[1], lengths[2]});
    if (shortest >= 1.0f - tolerance && longest <= 1.0f + tolerance)
        return 0;
    // The zero test guards the division; a matrix with a flattened axis is classed as 2.
    if (shortest != 0.0f && longest / shortest < 1.0f + tolerance)
        return 1;
    return 2;
}

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererOneFrameMesh), m_MeshNode(this), m_Properties(kMemRenderer)
{
    m_ReflectionProbeUsage = 0;
    m_LightProbeUsage = 0;
}

// The node lies inside this object, so the mesh's user list would otherwise keep a link into freed
// memory.
IntermediateRenderer::~IntermediateRenderer() { m_MeshNode.RemoveFromList(); }

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Quarn::Material> material,
                                      int layer, int castShadows, bool receiveShadows)
{
    m_Material = material;
    // A negative layer becomes 0 as well, which keeps the shift in GetLayerMask within 32 bits.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_CastShadows = uint8_t(castShadows);
    m_ReceiveShadows = receiveShadows;
    m_WorldMatrix = matrix;
    m_TransformType = ComputeTransformTypeOfMatrix(matrix, 1e-5f);
    m_LocalAABB = localBounds;
    // World bounds are computed here once; UpdateTransformInfo is empty, so nothing refreshes them
    // later.
    TransformAABB(localBounds, matrix, m_WorldAABB);
    RendererBecameVisible();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Quarn::Material> material, int layer, int castShadows,
                                          bool receiveShadows, int subMeshIndex)
{
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        // Membership in this list lets the mesh reach the renderer through OnMeshDeleted, which
        // clears m_Mesh. With a null mesh, the index is kept unchecked and Render draws nothing.
        mesh->AddIntermediateUser(m_MeshNode);
        if (subMeshIndex < 0 || subMeshIndex >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    (void)subsetIndex;
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().ApplyShaderProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, m_SubMeshIndex, 0, nullptr);
}

void MeshIntermediateRenderer::RenderMultiple(const RenderNodeRun& run, const ChannelAssigns& channels)
{
    RenderDynamicBatch(run, channels);
}

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor. The null check in AddMeshIntermediateRenderer depends on that.
void* MeshIntermediateRendererWithDistanceSortingOrder::operator new(size_t size) noexcept
{
    return s_Pool != nullptr ? s_Pool->Allocate(size) : nullptr;
}

void MeshIntermediateRendererWithDistanceSortingOrder::operator delete(void* block)
{
    if (s_Pool != nullptr)
        s_Pool->Deallocate(block);
}

MemoryPool* MeshIntermediateRendererWithDistanceSortingOrder::GetPool() { return s_Pool; }

IntermediateRenderers::IntermediateRenderers(MemLabelIdentifier label) : m_Entries(label), m_Bounds(label) {}

// Takes ownership of the renderer. Both arrays grow together, since an index must name the same
// renderer in each.
void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    RendererSceneSlot entry;
    entry.renderer = renderer;
    entry.layer = renderer->GetLayer();
    m_Entries.push_back(entry);
    m_Bounds.push_back(renderer->GetWorldAABB());
}

void IntermediateRenderers::Clear(size_t firstIndex)
{
    // Also keeps the resizing below from growing the arrays with uninitialised entries. With five
    // entries, Clear(3) deletes entries 3 and 4, while Clear(5) changes nothing.
    if (firstIndex >= m_Entries.size())
        return;
    for (size_t i = firstIndex; i < m_Entries.size(); ++i)
        delete static_cast<IntermediateRenderer*>(m_Entries[i].renderer);
    m_Entries.resize_uninitialized(firstIndex);
    m_Bounds.resize_uninitialized(firstIndex);
}

MeshIntermediateRendererWithDistanceSortingOrder* AddMeshIntermediateRenderer(
    const Matrix4x4f& matrix, Mesh* mesh, int sortingOrder, const AABB& localBounds, PPtr<Quarn::Material> material,
    int layer, int castShadows, bool receiveShadows, int subMeshIndex, Camera* camera)
{
    MeshIntermediateRendererWithDistanceSortingOrder* renderer = new MeshIntermediateRendererWithDistanceSortingOrder();
    if (renderer == nullptr)
        return nullptr;
    renderer->SetDistanceSortingOrder(sortingOrder);
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    IntermediateRenderers& list = camera != nullptr ? camera->GetIntermediateRenderers() : GetRendererScene().GetIntermediateRenderers();
    list.Add(renderer);
    return renderer;
}
