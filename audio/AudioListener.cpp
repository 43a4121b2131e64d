#include "audio/AudioListener.h"
#include "audio/AudioManager.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"

AudioListener::AudioListener(MemLabelIdentifier label, ObjectCreationMode mode) : AudioBehaviour(label, mode), m_ListenerNode(this)
{
}

Vector3f AudioListener::GetWorldPosition() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void AudioListener::JoinUpdateManagers()
{
    m_LastPosition = GetWorldPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(*this);
}

void AudioListener::LeaveUpdateManagers()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    m_ListenerNode.RemoveFromList();
}

void AudioListener::ResolveVelocityUpdateMode()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObjectPtr());
}

void AudioListener::Update()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 2)
        if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
            Update3D(static_cast<TimeManager*>(time)->GetActiveTime().m_InvDeltaTime);
}

void AudioListener::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
            Update3D(static_cast<TimeManager*>(time)->GetActiveTime().m_InvDeltaTime);
}

void AudioListener::Update3D(float inverseDeltaTime)
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const Vector3f velocity = (position - m_LastPosition) * inverseDeltaTime;
    const Vector3f up = transform->TransformDirection(Vector3f(0, 1, 0));
    const Vector3f forward = transform->TransformDirection(Vector3f(0, 0, 1));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerAttributes(position, velocity, up, forward);
    m_LastPosition = position;
}
