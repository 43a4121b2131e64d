#include "scene/ObjectRegistry.h"
#include "scene/Component.h"
#include "core/log/LogOutput.h"
#include "scene/GameObject.h"
#include "serialize/StoredValueChecks.h"

namespace Quarn
{
void Component::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    const std::string message =
        std::string("CheckConsistency: GameObject does not reference component ") + GetClassName() + ". Fixing.";
    LogOutput(message.c_str(), 0, "", 0, 1, m_GameObject->GetInstanceID(), 0);
    // A game object read from a file whose list misses its component is
    // damage of that file.
    ReportDamagedValueOfStoredObject(m_GameObject->GetInstanceID(), "m_Component",
                                     "links its object cannot hold (" + message + ")");
    m_GameObject->AttachComponent(*this);
}

void Component::ReleaseBeforeDelete()
{
    if (m_GameObject != nullptr)
        m_GameObject->ForgetDeletedComponent(*this);
    Super::ReleaseBeforeDelete();
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::DeliverMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->DeliverMessage(message, data);
}

int Component::GetGameObjectInstanceID() const
{
    return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0;
}

void Component::SetGameObjectFromInstanceID(int instanceID, uint32_t transferFlags)
{
    Object* object = ResolvePointerReferenceForRead(instanceID, transferFlags);
    GameObject* named = object != nullptr && object->IsDerivedFromClassID(ClassID::GameObject) ? static_cast<GameObject*>(object) : nullptr;
    // A component that its game object lists keeps it when another object's
    // stored form is read into it: naming a game object that does not list
    // it would leave each of the two pointing at the other after it is gone.
    if (m_GameObject != nullptr && named != m_GameObject && m_GameObject->GetComponentIndex(this) != -1)
        return;
    m_GameObject = named;
}
} // namespace Quarn

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Quarn::Component)
