/*
 * Passes the filter's mesh reference on to the renderer and particle emitter of the same game
 * object. Loading and the add-component message both lead to AssignMeshToRenderer, which writes
 * only where the reference differs, while SetSharedMesh stores a new one and pushes it without
 * comparing. GetInstantiatedMesh goes through SetSharedMesh, so a private copy reaches the
 * siblings too.
 */
#include "render/mesh/MeshFilter.h"
#include "particles/MeshParticleEmitter.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/MessageHandler.h"
#include "serialize/SafeReadVisitor.h"

QUARN_IMPLEMENT_OBJECT_TRANSFERS(MeshFilter)

namespace
{
void DidAddComponentHandler(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

MeshRenderer* SiblingMeshRenderer(const Quarn::GameObject& gameObject)
{
    return static_cast<MeshRenderer*>(gameObject.QueryComponentExactClass(ClassID::MeshRenderer));
}
} // namespace

void MeshFilter::InitializeClass()
{
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterMessageCallback(ClassID::MeshFilter, kDidAddComponent, &DidAddComponentHandler, 2);
}

void MeshFilter::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    AssignMeshToRenderer();
}

void MeshFilter::AssignMeshToRenderer()
{
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = SiblingMeshRenderer(*gameObject);
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    MeshParticleEmitter* emitter = gameObject->QueryComponent<MeshParticleEmitter>();
    if (emitter != nullptr && emitter->m_Mesh != m_Mesh)
        emitter->m_Mesh = m_Mesh;
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    // The reference is already stored, so without a game object it waits for a later
    // AssignMeshToRenderer.
    if (gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = SiblingMeshRenderer(*gameObject))
        renderer->SetSharedMesh(m_Mesh);
    if (MeshParticleEmitter* emitter = gameObject->QueryComponent<MeshParticleEmitter>())
        emitter->m_Mesh = m_Mesh;
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = InstantiateMeshForOwner(m_Mesh.DereferenceChecked(), *this);
    // When this filter already owns the mesh, the same one comes back, the IDs match and the
    // siblings are left alone.
    if (mesh != nullptr && mesh->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    return mesh;
}
