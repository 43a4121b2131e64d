#include "audio/mixer/AudioMixer.h"
#include "audio/AudioEffectWrapper.h"
#include "audio/AudioManager.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "platform/fmod/Fmod.h"
#include "scene/ClassRegistry.h"
#include <cstdio>
#include <new>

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

QUARN_IMPLEMENT_OBJECT_TRANSFERS(AudioMixer)
QUARN_IMPLEMENT_OBJECT_TRANSFERS(AudioMixerGroup)

namespace
{
template<class T>
Object* ProduceMixerObject(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
    return storage != nullptr ? new (storage) T(label, mode) : nullptr;
}
} // namespace

void RegisterAudioMixerClasses()
{
    if (LookupClassInfo(ClassID::NamedObject) == nullptr)
        return;  // the player's classes come first
    if (IsClassIDRegistered(ClassID::AudioMixer) && IsClassIDRegistered(ClassID::AudioMixerGroup))
        return;
    RegisterEngineClass(ClassID::AudioMixer, ClassID::NamedObject, "AudioMixer", int(sizeof(AudioMixer)),
                        &ProduceMixerObject<AudioMixer>, false);
    RegisterEngineClass(ClassID::AudioMixerGroup, ClassID::NamedObject, "AudioMixerGroup", int(sizeof(AudioMixerGroup)),
                        &ProduceMixerObject<AudioMixerGroup>, false);
    BuildClassRegistry();
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    if (m_Mixer != nullptr)
        return m_Mixer;
    return PPtr<AudioMixer>(m_AudioMixer.GetInstanceID()).DereferenceChecked();
}

bool AudioMixerConstant::IsConsistent() const
{
    // Bounds far above any authored mixer that keep a damaged file from
    // sizing the runtime's arrays.
    const size_t kMostGroups = 1024, kMostEffects = 4096, kMostParameters = 65536, kMostSnapshots = 1024;
    if (groups.empty() || groups.size() > kMostGroups || groupGUIDs.size() != groups.size() ||
        effects.size() > kMostEffects || snapshots.size() > kMostSnapshots)
        return false;
    if (parameterCount < 0 || size_t(parameterCount) > kMostParameters)
        return false;
    if (sideChainBufferCount < 0 || size_t(sideChainBufferCount) > effects.size())
        return false;
    if (exposedParameters.size() > kMostParameters)
        return false;
    for (const Snapshot& snapshot : snapshots)
        if (snapshot.values.size() > kMostParameters || snapshot.overrides.size() > kMostParameters)
            return false;
    for (const Effect& effect : effects)
        if (effect.parameterIndices.size() > kMostParameters)
            return false;
    return true;
}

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

AudioMixer::AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator(&DefaultAllocator())
{
}

AudioMixerGroup* AudioMixer::GetOutputGroup() const
{
    if (m_OutputGroup != nullptr)
        return m_OutputGroup;
    return PPtr<AudioMixerGroup>(m_OutputGroupReference.GetInstanceID()).DereferenceChecked();
}

const AudioMixerConstant* AudioMixer::CreateConstant()
{
    return m_StoredConstant.groups.empty() ? nullptr : &m_StoredConstant;
}

void AudioMixer::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddMixer(*this);
}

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
    // A mixer with kit objects is one of the manager's: it is updated each
    // frame and releases them when the kit closes.
    GetAudioManager().AddMixer(*this);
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
    // A mixer outside the manager's list may outlive the kit it was built
    // on: that kit freed its objects when it was released.
    AudioManager* manager = GetAudioManagerPtr();
    ReleaseAudioMixerRuntime(runtime, manager != nullptr && manager->GetFMODSystem() == runtime->system);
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
    AudioMixerGroup* output = GetOutputGroup();
    AudioMixer* outputMixer = output != nullptr ? output->GetAudioMixer() : nullptr;
    if (outputMixer != nullptr)
    {
        FMOD::ChannelGroup* found = outputMixer->GetGroupChannelGroup(output->m_GUID);
        if (found != nullptr)
            target = found;
        else
        {
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                          GetName());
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
        AudioMixerGroup* output = mixer->GetOutputGroup();
        mixer = output != nullptr ? output->GetAudioMixer() : nullptr;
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

void AudioMixer::TransitionToSnapshot(int snapshot, float seconds)
{
    if (AudioOff())
        return;
    if (!EnsureRuntime())
    {
        ReportMixerError("Mixer is not initialized");
        return;
    }
    StartAudioMixerTransition(*m_Runtime, snapshot, seconds);
}

void AudioMixer::TransitionToSnapshots(const int* snapshots, const float* weights, int count, float seconds)
{
    if (AudioOff())
        return;
    if (!EnsureRuntime())
    {
        ReportMixerError("Mixer is not initialized");
        return;
    }
    if (snapshots != nullptr && weights != nullptr && count > 0)
        StartAudioMixerBlend(*m_Runtime, snapshots, weights, count, seconds);
}
