#include "audio/AudioManager.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "core/log/LogOutput.h"
#include "platform/fmod/Fmod.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <vector>

// Stored form after the GlobalGameManager part: "m_Volume" (float, meta flag
// 0x800), "Rolloff Scale", "Doppler Factor" (floats), "Default Speaker Mode",
// "m_SampleRate", "m_DSPBufferSize", "m_VirtualVoiceCount",
// "m_RealVoiceCount" (ints), "m_DisableAudio" (bool), then align to 4.
QUARN_IMPLEMENT_OBJECT_TRANSFERS(AudioManager)

namespace
{
const char kManagerFile[] = "Runtime/Audio/AudioManager";


FMOD::Vector KitVector(const Vector3f& v)
{
    FMOD::Vector out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}
} // namespace

bool CheckKitResult(int result, const char* file, int line, const char* callText)
{
    if (result == FMOD::OK)
        return true;
    ReportError(LogModeError, line, "%s(%d) : Error executing %s (%s)", file, line, callText, FMOD::ErrorString(result));
    return false;
}

AudioManager& GetAudioManager() { return static_cast<AudioManager&>(GetManagerFromTable(kAudioManagerSlot)); }
AudioManager* GetAudioManagerPtr() { return static_cast<AudioManager*>(GetManagerPtrFromTable(kAudioManagerSlot)); }

AudioManager::AudioManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

AudioManager::~AudioManager() { CloseFMOD(); }

void AudioManager::ReleaseBeforeDelete()
{
    CloseFMOD();
    Super::ReleaseBeforeDelete();
}

void AudioManager::CheckConsistency()
{
    m_Volume = ClampAudioSetting(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = ClampAudioSetting(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = ClampAudioSetting(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = ClampAudioSetting(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = ClampAudioSetting(m_SampleRate, 0, 96000);
    m_DSPBufferSize = ClampAudioSetting(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = ClampAudioSetting(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = ClampAudioSetting(m_RealVoiceCount, 1, 255);
}

void AudioManager::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    const int wanted[5] = {m_SampleRate, m_DSPBufferSize, m_DefaultSpeakerMode, m_VirtualVoiceCount, m_RealVoiceCount};
    const int active[5] = {m_ActiveSettings[1], m_ActiveSettings[2], m_ActiveSettings[0], m_ActiveSettings[3],
                           m_ActiveSettings[4]};
    if (!std::equal(wanted, wanted + 5, active))
    {
        ResetFMOD();
        if (m_FMODSystem == nullptr)
            return;
    }
    m_ListenerVolume = m_Volume;
    CheckKitResult(m_ChannelGroup_FX_UseVolume->setVolume(m_ListenerVolume), kManagerFile, __LINE__,
                   "m_ChannelGroup_FX_UseVolume->setVolume(m_ListenerVolume)");
    CheckKitResult(m_ChannelGroup_NoFX_UseVolume->setVolume(m_ListenerVolume), kManagerFile, __LINE__,
                   "m_ChannelGroup_NoFX_UseVolume->setVolume(m_ListenerVolume)");
    CheckKitResult(m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale), kManagerFile, __LINE__,
                   "m_FMODSystem->set3DSettings(m_DopplerFactor, 1, m_RolloffScale)");
}

// The clock the kit's no-sound and WAV outputs follow: the frame's unscaled
// time (virtual time in a headless run, so runs repeat exactly).
static double FrameRealtime(void*)
{
    if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
        return static_cast<TimeManager*>(time)->GetRealtime();
    return 0.0;
}

void AudioManager::InitFMOD()
{
    if (m_FMODSystem != nullptr || m_DisableAudio)
        return;
    FMOD::Host_SetClock(&FrameRealtime, nullptr);
    FMOD::System* system = nullptr;
    int result = FMOD::System_Create(&system);
    if (result == FMOD::OK)
    {
        // No output driver: the no-sound output.
        int drivers = 0;
        result = system->getNumDrivers(&drivers);
        if (result == FMOD::OK && drivers == 0)
            result = system->setOutput(FMOD::OUTPUTTYPE_NOSOUND);
        int rate = 0;
        FMOD::SOUND_FORMAT format = FMOD::SOUND_FORMAT_NONE;
        FMOD::RESAMPLER resampler = FMOD::RESAMPLER_CUBIC;
        if (result == FMOD::OK)
            result = system->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr);
        if (result == FMOD::OK)
        {
            result = system->setSoftwareFormat(m_SampleRate != 0 ? m_SampleRate : rate, format, 0, 8, resampler);
            if (result == FMOD::ERR_INVALID_PARAM)
                result = system->setSoftwareFormat(rate, format, 0, 8, resampler);
        }
        if (result == FMOD::OK)
        {
            system->setSoftwareChannels(m_RealVoiceCount);
            result = system->init(m_VirtualVoiceCount, FMOD::INIT_NORMAL, nullptr);
            if (result != FMOD::OK)
            {
                system->setOutput(FMOD::OUTPUTTYPE_NOSOUND);
                result = system->init(m_VirtualVoiceCount, FMOD::INIT_NORMAL, nullptr);
            }
        }
        if (result != FMOD::OK)
            system->release();
    }
    if (result != FMOD::OK)
    {
        m_LastErrorCode = result;
        m_LastErrorString = FMOD::ErrorString(result);
        CheckKitResult(result, kManagerFile, __LINE__, "m_FMODSystem->init(m_VirtualVoiceCount, initFlags, NULL)");
        return;
    }
    m_FMODSystem = system;
    system->getMasterChannelGroup(&m_ChannelGroup_FMODMaster);
    system->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume);
    system->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume);
    system->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume);
    system->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume);
    m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume);
    m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume);
    m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume);
    m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume);
    m_ActiveSettings[0] = m_DefaultSpeakerMode;
    m_ActiveSettings[1] = m_SampleRate;
    m_ActiveSettings[2] = m_DSPBufferSize;
    m_ActiveSettings[3] = m_VirtualVoiceCount;
    m_ActiveSettings[4] = m_RealVoiceCount;
    m_AccumulatedPauseDSPClocks = 0;
    m_PauseStartDSPClock = 0;
    m_ListenerVolume = 1.0f;
}

void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Every source gives up its channels and groups before the kit goes.
    std::vector<AudioSource*> sources;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (object != nullptr && object->IsDerivedFromClassID(ClassID::AudioSource))
            sources.push_back(static_cast<AudioSource*>(object));
    });
    for (AudioSource* source : sources)
        source->ReleaseChannelGroups();
    m_ActiveSources.UnlinkAll();
    m_ScheduledSources.UnlinkAll();
    m_FMODSystem->release();
    m_FMODSystem = nullptr;
    m_ChannelGroup_FMODMaster = m_ChannelGroup_FX_IgnoreVolume = m_ChannelGroup_FX_UseVolume = nullptr;
    m_ChannelGroup_NoFX_IgnoreVolume = m_ChannelGroup_NoFX_UseVolume = nullptr;
}

void AudioManager::ResetFMOD()
{
    CloseFMOD();
    InitFMOD();
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    uint32_t high = 0, low = 0;
    m_FMODSystem->getDSPClock(&high, &low);
    return (uint64_t(high) << 32) | low;
}

int AudioManager::GetSampleRate() const
{
    int rate = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    UpdatePauseAccounting();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_PlayerPause == pause)
        return;
    m_PlayerPause = pause;
    UpdatePauseAccounting();
}

void AudioManager::UpdatePauseAccounting()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    if (m_ListenerPause || m_PlayerPause)
    {
        if (m_PauseStartDSPClock == 0)
            m_PauseStartDSPClock = now;
    }
    else if (m_PauseStartDSPClock != 0)
    {
        m_AccumulatedPauseDSPClocks += now - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
    }
    for (ListNode<AudioSource>* node = m_ActiveSources.Begin(); node != m_ActiveSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetOwner()->UpdatePauseState();
        node = next;
    }
}

void AudioManager::SetListenerVolume(float volume)
{
    if (m_FMODSystem != nullptr)
    {
        CheckKitResult(m_ChannelGroup_FX_UseVolume->setVolume(volume), kManagerFile, __LINE__,
                       "m_ChannelGroup_FX_UseVolume->setVolume(volume)");
        CheckKitResult(m_ChannelGroup_NoFX_UseVolume->setVolume(volume), kManagerFile, __LINE__,
                       "m_ChannelGroup_NoFX_UseVolume->setVolume(volume)");
    }
    m_ListenerVolume = volume;
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                         const Vector3f& forward)
{
    if (m_FMODSystem == nullptr)
        return;
    const FMOD::Vector p = KitVector(position), v = KitVector(velocity), f = KitVector(forward), u = KitVector(up);
    CheckKitResult(m_FMODSystem->set3DListenerAttributes(0, &p, &v, &f, &u), kManagerFile, __LINE__,
                   "m_FMODSystem->set3DListenerAttributes(0, &pos, &vel, &forward, &up)");
}

void AudioManager::AddListener(AudioListener& listener) { m_Listeners.PushBack(listener.m_ListenerNode); }
void AudioManager::RemoveListener(AudioListener& listener) { listener.m_ListenerNode.RemoveFromList(); }

AudioListener* AudioManager::GetAudioListener()
{
    if (m_Listeners.IsEmpty())
        return nullptr;
    return m_Listeners.End()->GetPrev()->GetOwner();
}

void AudioManager::ScheduleSource(AudioSource& source, double delay)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_PendingDelay = delay;
    m_ScheduledSources.PushBack(source.m_ScheduledNode);
}

void AudioManager::AddActiveSource(AudioSource& source) { m_ActiveSources.PushBack(source.m_ActiveNode); }

void AudioManager::RemoveSource(AudioSource& source)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_ActiveNode.RemoveFromList();
}

void AudioManager::UnscheduleSource(AudioSource& source) { source.m_ScheduledNode.RemoveFromList(); }

bool AudioManager::IsSourceActive(const AudioSource& source) const { return source.m_ActiveNode.IsInList(); }
bool AudioManager::IsSourceScheduled(const AudioSource& source) const { return source.m_ScheduledNode.IsInList(); }

int AudioManager::GetVelocityUpdateMode(const Quarn::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return 2;
    for (Transform* transform = gameObject->GetTransformPtr(); transform != nullptr; transform = transform->GetParent())
    {
        const Quarn::GameObject* owner = transform->GetGameObjectPtr();
        if (owner != nullptr && owner->QueryComponentExactClass(ClassID::Rigidbody) != nullptr)
            return 1;
    }
    return 2;
}

void AudioManager::ProcessScheduledSources()
{
    const uint64_t now = GetDSPClock();
    for (ListNode<AudioSource>* node = m_ScheduledSources.Begin(); node != m_ScheduledSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        AudioSource& source = *node->GetOwner();
        const double delay = source.m_PendingDelay;
        if (delay != 0.0 && source.GetMainChannel() != nullptr)
        {
            const double rate = double(GetSampleRate());
            const uint64_t start = delay > 0.0 ? uint64_t(delay * rate) + m_AccumulatedPauseDSPClocks
                                               : uint64_t(-delay * rate) + now;
            CheckKitResult(source.GetMainChannel()->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, uint32_t(start >> 32),
                                                             uint32_t(start)),
                           kManagerFile, __LINE__,
                           "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Quarn_HiWord(startTime), "
                           "Quarn_LoWord(startTime))");
            source.m_HasStartDelay = true;
        }
        m_ActiveSources.PushBack(source.m_ActiveNode);
        source.UpdatePauseState();
        node = next;
    }
    m_ScheduledSources.UnlinkAll();
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    ProcessScheduledSources();
    // Each walk reads the next node first: an update may leave its list.
    for (ListNode<AudioListener>* node = m_Listeners.Begin(); node != m_Listeners.End();)
    {
        ListNode<AudioListener>* next = node->GetNext();
        node->GetOwner()->Update();
        node = next;
    }
    for (ListNode<AudioSource>* node = m_ActiveSources.Begin(); node != m_ActiveSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetOwner()->Update();
        node = next;
    }
    // The kit's output plays the time that passed on the frame clock, then
    // the kit reports the channels that ended.
    CheckKitResult(m_FMODSystem->update(), kManagerFile, __LINE__, "m_FMODSystem->update()");
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    for (ListNode<AudioListener>* node = m_Listeners.Begin(); node != m_Listeners.End();)
    {
        ListNode<AudioListener>* next = node->GetNext();
        node->GetOwner()->FixedUpdate();
        node = next;
    }
    for (ListNode<AudioSource>* node = m_ActiveSources.Begin(); node != m_ActiveSources.End();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetOwner()->FixedUpdate();
        node = next;
    }
}
