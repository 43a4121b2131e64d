#include "audio/mixer/AudioMixer.h"
#include "audio/AudioEffectWrapper.h"
#include "audio/AudioManager.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "platform/fmod/Fmod.h"
#include <cstdio>

namespace
{
void ReportMixerError(const char* message) { LogOutput(message, 0, "", 0, LogModeError, 0, 0); }

// Audio disabled: the mixer does nothing (and finds no group).
bool AudioOff()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr;
}

AudioMixerAllocator& DefaultAllocator()
{
    static AudioMixerAllocator allocator;
    return allocator;
}
} // namespace

const char* AudioMixerConstant::GetGroupName(int index) const
{
    size_t at = 0;
    for (int i = 0; i < index; ++i)
    {
        const size_t end = groupNames.find('\0', at);
        if (end == std::string::npos)
            return "";
        at = end + 1;
    }
    return at < groupNames.size() ? groupNames.c_str() + at : "";
}

void* AudioMixerAllocator::Allocate(size_t size, size_t alignment)
{
    return QUARN_MALLOC_ALIGNED(kMemAudio, size, alignment < 16 ? 16 : alignment);
}

void AudioMixerAllocator::Free(void* memory) { QUARN_FREE(kMemAudio, memory); }

AudioMixer::AudioMixer() : m_Allocator(&DefaultAllocator()) {}

AudioMixer::~AudioMixer()
{
    m_MixerNode.RemoveFromList();
    ReleaseRuntime();
}

const AudioMixerConstant* AudioMixer::GetConstant()
{
    if (m_Constant == nullptr)
        m_Constant = CreateConstant();
    return m_Constant;
}

bool AudioMixer::EnsureRuntime()
{
    if (AudioOff())
        return false;
    if (m_Runtime != nullptr)
        return true;
    const AudioMixerConstant* constant = GetConstant();
    if (constant == nullptr)
        return false;
    m_Runtime = CreateAudioMixerRuntime(*constant, GetAudioManager().GetFMODSystem(), *m_Allocator,
                                        GetStartSnapshotIndex(), m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    OnRuntimeCreated();
    ApplyMuteSolo();
    ApplyEffectBypass();
    return true;
}

void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime == nullptr)
        return;
    AudioMixerRuntime* runtime = m_Runtime;
    m_Runtime = nullptr;
    ReleaseAudioMixerRuntime(runtime);
}

void AudioMixer::Update(float deltaTime)
{
    if (AudioOff() || m_Runtime == nullptr)
        return;
    const float threshold = m_EnableSuspend ? AudioMixerThresholdToPower(m_SuspendThreshold) : 0.0f;
    UpdateAudioMixerRuntime(*m_Runtime, deltaTime, threshold);
}

void AudioMixer::UpdateRouting()
{
    if (AudioOff())
        return;
    if (!EnsureRuntime())
    {
        ReportMixerError("Mixer is not initialized");
        return;
    }
    AudioManager& manager = GetAudioManager();
    FMOD::ChannelGroup* target = manager.GetChannelGroup_FX_UseVolume();
    if (m_OutputGroup != nullptr && m_OutputGroup->m_Mixer != nullptr)
    {
        FMOD::ChannelGroup* found = m_OutputGroup->m_Mixer->GetGroupChannelGroup(m_OutputGroup->m_GUID);
        if (found != nullptr)
            target = found;
        else
        {
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                          m_Name.c_str());
            ReportMixerError(message);
        }
    }
    if (target != nullptr && m_Runtime->groups[0] != nullptr)
        if (FMOD::RESULT result = target->addGroup(m_Runtime->groups[0]); result != FMOD::OK)
            PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", "Runtime/Audio/mixer/audiomixerruntime", __LINE__,
                         FMOD::ErrorString(result), int(result));
}

FMOD::ChannelGroup* AudioMixer::GetGroupChannelGroup(const AudioMixerGUID& guid)
{
    if (AudioOff())
        return nullptr;
    if (!EnsureRuntime())
    {
        ReportMixerError("Mixer is not initialized");
        return nullptr;
    }
    const AudioMixerConstant& constant = *m_Runtime->constant;
    for (int g = 0; g < m_Runtime->groupCount && size_t(g) < constant.groupGUIDs.size(); ++g)
        if (constant.groupGUIDs[size_t(g)] == guid)
            return m_Runtime->muted[g] != 0 ? m_Runtime->muteGroup : m_Runtime->groups[g];
    return nullptr;
}

void AudioMixer::WakeChain()
{
    if (AudioOff())
        return;
    // Bounded: a chain of outputs that loops back wakes each mixer once.
    AudioMixer* mixer = this;
    for (int hops = 0; mixer != nullptr && hops < 64; ++hops)
    {
        if (!mixer->EnsureRuntime())
        {
            ReportMixerError("Mixer is not initialized");
            return;
        }
        WakeAudioMixer(*mixer->m_Runtime);
        mixer = mixer->m_OutputGroup != nullptr ? mixer->m_OutputGroup->m_Mixer : nullptr;
        if (mixer == this)
            break;
    }
}

void AudioMixer::ApplyMuteSolo()
{
    if (AudioOff() || m_Runtime == nullptr)
        return;
    AudioMixerRuntime& r = *m_Runtime;
    const AudioMixerConstant& constant = *r.constant;
    bool anySolo = false;
    for (const AudioMixerConstant::Group& group : constant.groups)
        anySolo = anySolo || group.solo;
    for (int g = 0; g < r.groupCount; ++g)
    {
        // The group and its ancestors (bounded against a parent loop).
        bool flagged = false;
        int at = g;
        for (int hops = 0; at >= 0 && at < r.groupCount && hops <= r.groupCount; ++hops)
        {
            const AudioMixerConstant::Group& group = constant.groups[size_t(at)];
            if (anySolo ? group.solo : group.mute)
            {
                flagged = true;
                break;
            }
            at = group.parentIndex;
        }
        const bool muted = anySolo ? !flagged : flagged;
        r.muted[g] = muted ? 1 : 0;
        for (int e = 0; e < r.effectCount; ++e)
        {
            const AudioMixerConstant::Effect& effect = constant.effects[size_t(e)];
            if (effect.groupIndex != g || effect.kind < 0 || r.effects[e].dsp == nullptr)
                continue;
            void* userData = nullptr;
            if (r.effects[e].dsp->getUserData(&userData) != FMOD::OK || userData == nullptr)
                continue;
            AudioEffectInstance* instance = static_cast<AudioEffectInstance*>(userData);
            if (muted)
                instance->state.flags |= 4u;
            else
                instance->state.flags &= ~4u;
        }
    }
    GetAudioManager().ReapplySourceRouting();
}

void AudioMixer::ApplyEffectBypass()
{
    if (AudioOff() || m_Runtime == nullptr)
        return;
    for (int e = 0; e < m_Runtime->effectCount; ++e)
        ApplyAudioMixerEffectBypass(*m_Runtime, e);
}
