#pragma once
#include "core/utility/LinkedList.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/Renderer.h"

// Draws the mesh of its game object's mesh filter with the renderer's
// materials. Holds the mesh reference handed over by the filter (not stored),
// the resolved mesh (on whose user list it stands, so mesh edits reach it)
// and an optional mesh whose vertex streams are bound as extra streams.
class MeshRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(MeshRenderer, Renderer)
public:
    MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    // Class hooks run by the class registry: the mesh change handlers.
    static void InitializeClass();

    // Leaves the mesh's user list, then the renderer's release.
    void ReleaseBeforeDelete() override;
    // The renderer's load step, then resolves the held mesh reference.
    void AfterLoad(int loadMode) override;

    // The mesh handed over by the mesh filter; resolves and caches it.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMeshID() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }

    PPtr<Mesh> GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh) { m_AdditionalVertexStreams = mesh; }
    Mesh* GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams.DereferenceChecked(); }

    // The mesh's bounds, or the union of the bounds of the sub-meshes the
    // material slots draw; zero without a mesh.
    void UpdateLocalAABB() override;

    // Draws the sub-mesh of a material slot with the custom properties
    // applied; nothing without a mesh. A subset index past the mesh's
    // sub-meshes draws the last one.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return true; }
    void RenderMultiple(const RenderNodeRun& run, const ChannelAssigns& channels) override;
    // The cached mesh's instance ID while the renderer draws parts of a
    // combined static batch (it has subset indices), else 0.
    int GetStaticBatchIndex() const override;
    uint32_t GetMeshBatchID() const override { return m_CachedMesh != nullptr ? m_CachedMesh->GetInternalMeshID() : 0; }

    // Mesh messages: an edit marks the bounds and matrix dirty; a deleted
    // mesh is forgotten.
    void OnMeshModified();
    void OnMeshDeleted() { m_CachedMesh = nullptr; }

    // The renderer fields, then "m_AdditionalVertexStreams".
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Resolves the mesh reference; on a change drops the subset list (when a
    // mesh was cached before), marks the renderer dirty and moves its user
    // node to the new mesh.
    void UpdateCachedMesh();

    ListNode<Object> m_MeshNode;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 0x1);
}
