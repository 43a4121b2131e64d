#pragma once
#include "render/mesh/Mesh.h"
#include "scene/Component.h"
#include "scene/GameObject.h"
#include "scene/PPtr.h"

// Names the mesh that the mesh renderer of its game object draws. (Handing
// the mesh to the renderer and the script accessors come with the mesh
// subsystem.)
class MeshFilter : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(MeshFilter, Quarn::Component)
public:
    MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}
    ~MeshFilter() override {}

    // Class hooks run by the class registry: stored data that names the mesh
    // "m_LodMesh" reads as "m_Mesh".
    static void InitializeClass();
    static void CleanupClass() {}

    PPtr<Mesh> GetSharedMeshID() const { return m_Mesh; }
    void SetSharedMeshID(PPtr<Mesh> mesh) { m_Mesh = mesh; }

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
