#include "render/mesh/TrailRenderer.h"
#include "core/math/Quaternion.h"
#include "scene/MessageHandler.h"

QUARN_IMPLEMENT_OBJECT_TRANSFERS(TrailRenderer)

namespace
{
void TransformChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<TrailRenderer*>(receiver)->TransformChanged();
}
} // namespace

TrailRenderer::TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTrail) {}

void TrailRenderer::InitializeClass()
{
    RegisterMessageCallback(ClassID::TrailRenderer, kTransformChanged, &TransformChangedHandler, 100000);
}

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    for (int i = 0; i < 4; ++i)
        m_Colors.colors[i] = ColorRGBA32(0xFF, 0xFF, 0xFF, 0xFF);
    m_Colors.colors[4] = ColorRGBA32(0xFF, 0xFF, 0xFF, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    m_Moved = true;
}

void TrailRenderer::TransformChanged()
{
    SetTransformDirty();
    m_Moved = true;
}

void TrailRenderer::UpdateTransformInfo()
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    UpdateWorldMatrix(transform);
    m_WorldAABB = m_TrailBounds.ToAABB();
    // Back into the object's space without its scale.
    TransformAABB(m_WorldAABB, transform->GetWorldToLocalMatrixNoScale(), m_LocalAABB);
}
