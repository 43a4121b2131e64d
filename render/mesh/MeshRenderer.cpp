/*
 * Ties a renderer to the mesh handed to it and draws that mesh one material slot at a time. A new
 * reference, from AfterLoad or SetSharedMesh, goes through UpdateCachedMesh, which resolves it and
 * puts m_MeshNode on the mesh's user list. Bounds, drawing and batching then work from the cached
 * pointer, so the messages registered in InitializeClass have to keep it right: an edit marks the
 * renderer dirty, a deletion clears the pointer.
 */
#include "render/mesh/MeshRenderer.h"
#include "gfx/device/DynamicBatching.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/DrawUtil.h"
#include "scene/MessageHandler.h"
#include <algorithm>
#include <limits>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(MeshRenderer)

namespace
{
void MeshModifiedHandler(Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshModified(); }
void MeshDeletedHandler(Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshDeleted(); }
} // namespace

MeshRenderer::MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererMesh), m_MeshNode(this)
{
}

MeshRenderer::~MeshRenderer() { m_MeshNode.RemoveFromList(); }

void MeshRenderer::InitializeClass()
{
    RegisterMessageCallback(ClassID::MeshRenderer, kDidModifyMesh, &MeshModifiedHandler, 0);
    RegisterMessageCallback(ClassID::MeshRenderer, kDidModifyBounds, &MeshModifiedHandler, 0);
    RegisterMessageCallback(ClassID::MeshRenderer, kDidDeleteMesh, &MeshDeletedHandler, 43);
}

void MeshRenderer::ReleaseBeforeDelete()
{
    // Leaves the list before the base class releases its part, so no mesh message reaches a
    // renderer that is half taken down.
    m_MeshNode.RemoveFromList();
    Super::ReleaseBeforeDelete();
}

void MeshRenderer::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    // A stored reference may name an object of another class: no mesh then.
    Mesh* mesh = m_Mesh.DereferenceChecked();
    if (mesh == m_CachedMesh)
        return;
    // Subset indices number the sub-meshes of the earlier mesh and mean nothing in another one.
    // With no mesh cached yet the list stays, so indices set before the first resolve survive it.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_CachedMesh = mesh;
    SetTransformDirty();
    // The single node can stand in one list at a time, so it leaves the old mesh before it joins
    // the new one.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

void MeshRenderer::OnMeshModified() { SetTransformDirty(); }

void MeshRenderer::UpdateLocalAABB()
{
    if (m_CachedMesh == nullptr)
    {
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    if (m_SubsetIndices.empty())
    {
        m_LocalAABB = m_CachedMesh->GetLocalAABB();
        return;
    }
    // The union over the material slots of the sub-meshes they draw. A slot
    // whose subset index names no sub-mesh of this mesh (stale data) adds
    // nothing.
    const int subMeshCount = m_CachedMesh->GetSubMeshCount();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f minimum(inf, inf, inf);
    Vector3f maximum(-inf, -inf, -inf);
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        const int subMesh = GetSubsetIndex(i);
        if (subMesh < 0 || subMesh >= subMeshCount)
            continue;
        const AABB& box = m_CachedMesh->GetSubMeshRecord(subMesh).localAABB;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Boxes spanning 0 to 2 and 4 to 6 on an axis give 0 to 6, stored below as center 3
            // and extent 3.
            minimum[axis] = std::min(minimum[axis], box.m_Center[axis] - box.m_Extent[axis]);
            maximum[axis] = std::max(maximum[axis], box.m_Center[axis] + box.m_Extent[axis]);
        }
    }
    m_LocalAABB = AABB((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f);
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    // Goes to the device ahead of the draw, which runs with the properties set at that moment.
    if (m_CustomProperties != nullptr)
        GetGfxDevice().ApplyShaderProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_CachedMesh, subsetIndex, GetInstanceID(), GetAdditionalVertexStreams());
}

void MeshRenderer::RenderMultiple(const RenderNodeRun& run, const ChannelAssigns& channels)
{
    RenderDynamicBatch(run, channels);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    return m_CachedMesh != nullptr && !m_SubsetIndices.empty() ? m_CachedMesh->GetInstanceID() : 0;
}
