#include "physics/Collider.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"

namespace
{
void LayersChangedHandler(Object* receiver, int, MessageData&) { static_cast<Collider*>(receiver)->LayersChanged(); }
void ForceRecreateHandler(Object* receiver, int, MessageData&) { static_cast<Collider*>(receiver)->OnForceRecreate(); }
void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(int(data.intValue));
}
} // namespace

void Collider::InitializeClass()
{
    RegisterMessageCallback(ClassID::Collider, kLayersChanged, &LayersChangedHandler, 0);
    RegisterMessageCallback(ClassID::Collider, kForceRecreateCollider, &ForceRecreateHandler, 0);
    RegisterMessageCallback(ClassID::Collider, kTransformChanged, &TransformChangedHandler, 100000);
}

Rigidbody* Collider::FindBody() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
}

void Collider::ReattachToBody(Rigidbody* body)
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled)
        CreateShape(body);
}

void Collider::OnForceRecreate() { ReattachToBody(FindBody()); }
