#include "physics/Collider.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include <algorithm>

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

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}

void Collider::SetIgnoring(Collider* other, bool ignore)
{
    Collider** at = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = at != m_IgnoredColliders.end() && *at == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(at, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(at);
}
