#pragma once
#include "render/mesh/Mesh.h"
#include "scene/Component.h"
#include "scene/GameObject.h"
#include "scene/PPtr.h"

// Names the mesh that the mesh renderer (and a mesh particle emitter) of its
// game object draws, and hands it to them whenever it loads, changes, or a
// component joins the game object.
class MeshFilter : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(MeshFilter, Quarn::Component)
public:
    MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}
    ~MeshFilter() override {}

    // Class hooks run by the class registry: stored data that names the mesh
    // "m_LodMesh" reads as "m_Mesh"; the handler of an added component.
    static void InitializeClass();
    static void CleanupClass() {}

    // The Component step, then the hand-over.
    void AfterLoad(int loadMode) override;

    PPtr<Mesh> GetSharedMeshID() const { return m_Mesh; }
    void SetSharedMeshID(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    // Stores the mesh and hands it to the siblings unconditionally.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Hands the mesh to the mesh renderer and the mesh particle emitter of
    // the game object where theirs differs.
    void AssignMeshToRenderer();
    // The filter's own copy of its mesh (made on first use, see
    // InstantiateMeshForOwner); the filter then names that copy.
    Mesh* GetInstantiatedMesh();

    // The Component part, then "m_Mesh".
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}
