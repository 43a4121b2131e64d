/*
 * Feeds the position, velocity and orientation of a listener's game object to the audio manager
 * and routes the object's script filters into the manager's effect channel group.
 * JoinUpdateManagers registers the listener and claims the filters, and LeaveUpdateManagers undoes
 * both. In between, either Update or FixedUpdate calls Update3D, depending on the velocity mode,
 * and Update3D derives the velocity from the position kept from the step before.
 */
#include "audio/AudioListener.h"
#include "audio/AudioCustomFilter.h"
#include "audio/AudioManager.h"
#include "core/log/LogOutput.h"
#include "platform/fmod/Fmod.h"
#include "scene/MessageHandler.h"
#include "scripting/MonoBehaviour.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>

namespace
{
const char kListenerFile[] = "Runtime/Audio/AudioListener";

// Runs the whole claim again when a component is added, so a filter script that arrives after the
// listener is picked up as well.
void ListenerDidAddComponent(Object* receiver, int, MessageData&) { static_cast<AudioListener*>(receiver)->ApplyFilters(); }
} // namespace

void AudioListener::InitializeClass()
{
    RegisterMessageCallback(ClassID::AudioListener, kDidAddComponent, &ListenerDidAddComponent, 2);
}

AudioListener::AudioListener(MemLabelIdentifier label, ObjectCreationMode mode) : AudioBehaviour(label, mode), m_ListenerNode(this)
{
}

// Falls back to the origin without a game object or transform.
Vector3f AudioListener::GetWorldPosition() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void AudioListener::JoinUpdateManagers()
{
    // Starts the velocity from the present place; otherwise the first step would count the whole
    // distance moved while the listener was out of the managers.
    m_LastPosition = GetWorldPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(*this);
    ApplyFilters();
}

// May run repeatedly on the same object: HoldFilter ignores a filter it already has, and the unit
// is detached before it is added again.
void AudioListener::ApplyFilters()
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    if (gameObject == nullptr || manager == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Quarn::Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.IsDerivedFromClassID(ClassID::MonoBehaviour))
            continue;
        FMOD::DSP* dsp = static_cast<MonoBehaviour&>(component).GetOrCreateAudioCustomFilter();
        if (dsp == nullptr)
            continue;
        void* userData = nullptr;
        if (!CheckKitResult(dsp->getUserData(&userData), kListenerFile, __LINE__, "dsp->getUserData((void**)&filter)") ||
            userData == nullptr)
            continue;
        // A cast from a void pointer adjusts nothing, so the unit's user data must be exactly the
        // AudioCustomFilter pointer.
        AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
        if (filter->m_OwnerSource != nullptr)
        {
            LogOutput("The script audio filter on this game object is already used by its AudioSource; the "
                      "AudioListener leaves it there.",
                      0, "", 0, LogModeWarning, GetInstanceID(), 0);
            continue;
        }
        // The claim comes before the group is looked up, so the filter is held, and later let go,
        // even when there is no group to add it to.
        filter->SetOwnerListener(this);
        FMOD::ChannelGroup* group = manager->GetChannelGroup_FX_IgnoreVolume();
        if (group == nullptr)
            continue;
        // A unit from an earlier pass may still sit in a chain; it is taken out first so that it
        // is not inserted twice.
        CheckKitResult(dsp->remove(), kListenerFile, __LINE__, "dsp->remove()");
        CheckKitResult(group->addDSP(dsp, nullptr), kListenerFile, __LINE__,
                       "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}

void AudioListener::LeaveUpdateManagers()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    m_ListenerNode.RemoveFromList();
    // SetOwnerListener takes each filter off the list.
    while (!m_HeldFilters.empty())
        m_HeldFilters.back()->SetOwnerListener(nullptr);
}

void AudioListener::HoldFilter(AudioCustomFilter& filter)
{
    if (std::find(m_HeldFilters.begin(), m_HeldFilters.end(), &filter) == m_HeldFilters.end())
        m_HeldFilters.push_back(&filter);
}

// Does nothing for a filter that is not held.
void AudioListener::ForgetFilter(AudioCustomFilter& filter)
{
    m_HeldFilters.erase(std::remove(m_HeldFilters.begin(), m_HeldFilters.end(), &filter), m_HeldFilters.end());
}

// Mode 0 means undecided. The choice is made once and kept for as long as the field is not 0.
void AudioListener::ResolveVelocityUpdateMode()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObjectPtr());
}

// Acts in mode 2 and FixedUpdate in mode 1, so one listener is not moved by both; a second call in
// the same step would spoil the velocity.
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
    // Distance per step times steps per second: moving 0.5 units with an inverse delta of 50 gives
    // 25 units per second.
    const Vector3f velocity = (position - m_LastPosition) * inverseDeltaTime;
    const Vector3f up = transform->TransformDirection(Vector3f(0, 1, 0));
    const Vector3f forward = transform->TransformDirection(Vector3f(0, 0, 1));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerAttributes(position, velocity, up, forward);
    // Stored even without a manager, so the next velocity covers one step and not the whole gap.
    m_LastPosition = position;
}
