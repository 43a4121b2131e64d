#pragma once
#include "render/mesh/Mesh.h"
#include "render/mesh/Renderer.h"

// Draws the mesh of its game object's mesh filter with the renderer's
// materials. Holds the mesh reference handed over by the filter (not stored)
// and an optional mesh whose vertex streams are bound as extra streams.
// (Caching the resolved mesh, local bounds and drawing come with the mesh
// subsystem.)
class MeshRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT(MeshRenderer, Renderer)
public:
    MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh) {}
    ~MeshRenderer() override {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}

    // The mesh handed over by the mesh filter.
    void SetSharedMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetSharedMeshID() const { return m_Mesh; }

    PPtr<Mesh> GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh) { m_AdditionalVertexStreams = mesh; }

    // The renderer fields, then "m_AdditionalVertexStreams".
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 0x1);
}
