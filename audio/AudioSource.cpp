/*
 * Plays a clip, or without one the first script filter of the game object, on one main channel,
 * with any number of one-shots beside it. Play and PlayOneShot build a dry and a wet channel
 * group, make a channel, route it into the dry group, connect the script filters to the wet one,
 * push the stored settings to the channel, register with the audio manager and write the pause
 * state last. Channel records point back to their source, and a channel's end comes back through
 * OnChannelDestroyed, possibly in the middle of a Stop. For that reason handles are copied and
 * back pointers cleared before anything is freed. Each frame or physics step then refreshes
 * position, velocity and the distance curves.
 */
#include "audio/AudioSource.h"
#include "audio/AudioClip.h"
#include "audio/AudioCustomFilter.h"
#include "audio/AudioListener.h"
#include "audio/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "audio/SoundUserDataGeneric.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/IPhysics.h"
#include "physics/Rigidbody.h"
#include "platform/fmod/Fmod.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scripting/MonoBehaviour.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Stored form (class version 4) after the Behaviour part:
// "OutputAudioMixerGroup" (PPtr<AudioMixerGroup>), "m_audioClip"
// (PPtr<AudioClip>), "m_PlayOnAwake" (bool, meta flag 0x800, align),
// "m_Volume", "m_Pitch" (floats), "Loop", "Mute" (bools, align), "Priority"
// (int), "DopplerLevel", "MinDistance", "MaxDistance", "Pan2D" (floats),
// "rolloffMode" (int), "BypassEffects", "BypassListenerEffects",
// "BypassReverbZones" (bools, align), then the curves "rolloffCustomCurve",
// "panLevelCustomCurve", "spreadCustomCurve", "reverbZoneMixCustomCurve".
// The type-tree read of an older version sets m_NeedsUpgrade; version 1
// (clip, play on awake, volume, pitch, "m_MinVolume", "m_MaxVolume",
// "m_RolloffFactor", loop) builds a custom rolloff curve from its old
// volumes; version 2 brings its curves onto normalised distance.
QUARN_IMPLEMENT_OBJECT_TRANSFERS(AudioSource)

namespace
{
const char kSourceFile[] = "Runtime/Audio/AudioSource";


// A channel record no longer reports to its source.
void Forget(const SoundChannel& channel)
{
    // With the owner cleared, AudioSourceRolloffCallback answers 1 for the channel and does not
    // reach into a source that may be gone.
    if (SoundChannelInstance* instance = channel.GetInstance())
        instance->m_OwnerSource = nullptr;
}

FMOD::VECTOR ToKitVector(const Vector3f& v)
{
    FMOD::VECTOR out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

// Removes every key (a curve without keys may have no key storage at all).
void ClearKeys(AnimationCurve& curve)
{
    if (curve.GetKeyCount() != 0)
        curve.RemoveKeys(0, curve.GetKeyCount());
    curve.InvalidateCache();
}

void SetOneKey(AnimationCurve& curve, float value)
{
    ClearKeys(curve);
    curve.AddKey(Keyframe(0.0f, value));
    curve.InvalidateCache();
}

// An empty curve gets its default key; a one-key curve has its value clamped.
void CheckCurve(AnimationCurve& curve, float defaultValue, float high)
{
    // A curve of two or more keys passes unchanged. With a high limit of 1, a single key of 1.7
    // becomes 1, and a NaN becomes 0.
    if (curve.GetKeyCount() == 0)
        SetOneKey(curve, defaultValue);
    else if (curve.GetKeyCount() == 1)
    {
        curve.GetKey(0).value = ClampAudioSetting(curve.GetKey(0).value, 0.0f, high);
        // The key was written in place through GetKey, so the cache has to be dropped by hand.
        curve.InvalidateCache();
    }
}

// A curve's value at a normalised distance, clamped into its key range; a
// one-key curve gives its key's value.
float CurveAt(AnimationCurve& curve, float distance)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    const std::pair<float, float> range = curve.GetRange();
    // With keys at 0 and 1, a distance of 1.4 is read at 1, so the last key's value holds for
    // everything farther away.
    return curve.Evaluate(ClampAudioSetting(distance, range.first, range.second));
}

void WarnWithInstance(const char* message, int instanceID)
{
    LogOutput(message, 0, "", 0, LogModeWarning, instanceID, 0);
}

const char kFilterClaimedByListener[] =
    "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
    "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or "
    "AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to "
    "this.";

// Reads the filter that a unit carries as its user data; a null unit or a failed call gives null.
// The cast is unchecked, so the unit must carry an AudioCustomFilter or nothing.
AudioCustomFilter* FilterOf(FMOD::DSP* dsp, const char* file, int line, const char* callText)
{
    void* userData = nullptr;
    if (dsp == nullptr || !CheckKitResult(dsp->getUserData(&userData), file, line, callText))
        return nullptr;
    return static_cast<AudioCustomFilter*>(userData);
}

// Runs over all the filters of the object, not just the new one. Before the first play there is no
// wet group and ApplyFilters returns at once; Play connects the filters then.
void SourceDidAddComponent(Object* receiver, int, MessageData&) { static_cast<AudioSource*>(receiver)->ApplyFilters(); }
} // namespace

AudioSource::AudioSource(MemLabelIdentifier label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_ActiveNode(this), m_ScheduledNode(this)
{
    // The rolloff curve gets no key here; CheckConsistency gives it a falling line if it is still
    // empty by then.
    panLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    reverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    spreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
}

AudioSource::~AudioSource()
{
    // The manager's lists let go of the source first, so no update can reach it while its channels
    // and groups are being taken apart.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(*this);
    m_ActiveNode.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
    // The back pointer is cleared before the handle is released, so an end reported during the
    // release does not call into a source that is being destroyed. The one-shots below follow the
    // same order.
    Forget(m_Channel);
    m_Channel.Release();
    while (!m_OneShots.IsEmpty())
    {
        OneShot* record = m_OneShots.Begin()->GetOwner();
        Forget(record->channel);
        record->channel.Release();
        record->node.RemoveFromList();
        QuarnDelete(record, kMemAudio);
    }
    // A source freed without leaving its managers still lets go of its
    // filters and groups: no filter may name it afterwards.
    ReleaseHeldFilters();
    if (m_dryGroup != nullptr)
        CheckKitResult(m_dryGroup->release(), kSourceFile, __LINE__, "m_dryGroup->release()");
    if (m_wetGroup != nullptr)
        CheckKitResult(m_wetGroup->release(), kSourceFile, __LINE__, "m_wetGroup->release()");
    m_dryGroup = m_wetGroup = nullptr;
}

void AudioSource::ReleaseBeforeDelete()
{
    // Set before the base class runs, because ReleaseChannelGroups reads the flag: with it set,
    // the filters of the object's behaviours are not cleaned up from here.
    m_Releasing = true;
    Super::ReleaseBeforeDelete();
    ReleaseHeldFilters();
}

void AudioSource::HoldFilter(AudioCustomFilter& filter)
{
    // A filter claimed again on a later play still has a single entry.
    if (std::find(m_HeldFilters.begin(), m_HeldFilters.end(), &filter) == m_HeldFilters.end())
        m_HeldFilters.push_back(&filter);
}

void AudioSource::ForgetFilter(AudioCustomFilter& filter)
{
    m_HeldFilters.erase(std::remove(m_HeldFilters.begin(), m_HeldFilters.end(), &filter), m_HeldFilters.end());
    // m_PlayingDSP is a bare pointer to the filter's unit. Left in place, it would make the next
    // Stop call into a unit the source has already given up.
    if (m_PlayingDSP != nullptr && m_PlayingDSP == filter.GetDSP())
        m_PlayingDSP = nullptr;
}

void AudioSource::ReleaseHeldFilters()
{
    // SetOwnerSource takes each filter off the list.
    while (!m_HeldFilters.empty())
    {
        // The loop ends only because the list shrinks on each pass, so SetOwnerSource(nullptr)
        // must keep leading to ForgetFilter. A filter that has no unit yet is simply disowned.
        AudioCustomFilter* filter = m_HeldFilters.back();
        if (FMOD::DSP* dsp = filter->GetDSP())
            CheckKitResult(dsp->remove(), kSourceFile, __LINE__, "dsp->remove()");
        filter->SetOwnerSource(nullptr);
    }
    m_PlayingDSP = nullptr;
}

void AudioSource::InitializeClass()
{
    // A script filter added to the object joins the source's wet group.
    RegisterMessageCallback(ClassID::AudioSource, kDidAddComponent, &SourceDidAddComponent, 2);
}

// ---------------------------------------------------------------- load checks

void AudioSource::AfterLoad(int loadMode)
{
    if (IsEnabledAndActive())
    {
        // For the load modes tested below, the last position starts at the present one. Otherwise
        // the next Update3D would take the jump from the old position for movement and pass it on
        // as velocity.
        ApplyParameters();
        if ((loadMode & (1 | 4 | 8)) != 0)
            m_LastPosition = GetWorldPosition();
    }
    Super::AfterLoad(loadMode);
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = ClampAudioSetting(m_Volume, 0.0f, 1.0f);
    m_Priority = ClampAudioSetting(m_Priority, 0, 256);
    m_Pitch = ClampAudioSetting(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = ClampAudioSetting(m_DopplerLevel, 0.0f, 5.0f);
    // The negated comparisons here and below also catch NaN, which fails every comparison. A
    // minimum of 1 with a maximum of 0.5 or NaN gives a maximum just above 1, so the linear
    // rolloff has a width to divide by.
    if (!(m_MinDistance >= 0.0f))
        m_MinDistance = 0.0f;
    if (!(m_MaxDistance >= m_MinDistance + 1e-6f))
        m_MaxDistance = m_MinDistance + 1e-6f;
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        // A straight fall from full volume at the source to silence at the maximum distance; the
        // curve's time axis is distance divided by m_MaxDistance.
        rolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        rolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
        rolloffCustomCurve.InvalidateCache();
    }
    else
        CheckCurve(rolloffCustomCurve, 1.0f, 1.0f);
    CheckCurve(panLevelCustomCurve, 0.0f, 1.0f);
    CheckCurve(spreadCustomCurve, 0.0f, 1.0f);
    // The limit lies above 1 because ReverbRoomLevel treats sends over 1 as a boost: 1.1 gives a
    // room level of about 1000.
    CheckCurve(reverbZoneMixCustomCurve, 1.0f, 1.1f);
    // Older data of a clip that is not marked 3-D played 2-D.
    if (m_NeedsUpgrade && panLevelCustomCurve.GetKeyCount() == 1)
        if (AudioClip* clip = GetClip(); clip != nullptr && !clip->m_Legacy3D)
        {
            panLevelCustomCurve.GetKey(0).value = 0.0f;
            panLevelCustomCurve.InvalidateCache();
            if (reverbZoneMixCustomCurve.GetKeyCount() == 1)
            {
                reverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
                reverbZoneMixCustomCurve.InvalidateCache();
            }
        }
}

void AudioSource::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_Priority = 128;
    m_Loop = false;
    m_Pan2D = 0.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_ConeInsideAngle = 360.0f;
    m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_RolloffMode = 0;
    m_Mute = false;
    m_BypassEffects = false;
    m_BypassListenerEffects = false;
    m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve, &reverbZoneMixCustomCurve})
        ClearKeys(*curve);
    // Puts the default keys back into the emptied curves. The pan level comes back as 0 this way,
    // while a newly constructed source starts with 1.
    CheckConsistency();
}

// Samples the old rolloff formula into keys. The source's volume is multiplied into the curve, and
// the old minimum and maximum volumes bound each key.
void AudioSource::BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    auto gain = [&](float x) {
        // With a volume of 1 and a factor of 1, distance 4 gives 1 / 4; with a factor of 2 it
        // gives 1 / 7. Close to the source the denominator can reach zero or less, as at distance
        // 0 with a factor of 2, and the plain volume is used.
        const float denominator = (x - 1.0f) * rolloffFactor + 1.0f;
        float value = volume * (denominator > 0.0f ? 1.0f / denominator : 1.0f);
        if (value > maxVolume)
            value = maxVolume;
        // The minimum is applied last, so it wins if the two bounds cross.
        if (value < minVolume)
            value = minVolume;
        return value;
    };
    AnimationCurve& curve = rolloffCustomCurve;
    ClearKeys(curve);
    curve.AddKey(Keyframe(0.0f, gain(0.0f)));
    const float maximum = m_MaxDistance;
    // Keys at world distances 0.1, 0.2, 0.4, ... below the maximum distance,
    // then at the maximum; the curve is then brought onto distance / maximum,
    // the axis the custom rolloff is read on. A maximum that is not a
    // positive finite number leaves the single key at 0.
    if (maximum > 0.0f && std::isfinite(maximum))
    {
        // A maximum of 1 gives keys at 0, 0.1, 0.2, 0.4, 0.8 and 1. Doubling keeps the count small
        // for large distances and puts the keys close together where the formula bends most.
        for (float t = 0.1f; t < maximum; t *= 2.0f)
        {
            // The slopes are measured over a tenth of the key's distance on each side: the key at
            // 0.4 looks at 0.36 and 0.44. Taking the sides apart keeps the corner where the gain
            // meets a volume bound.
            const float step = t / 10.0f;
            Keyframe key(t, gain(t));
            key.inSlope = (gain(t) - gain(t - step)) / step;
            key.outSlope = (gain(t + step) - gain(t)) / step;
            curve.AddKey(key);
        }
        curve.AddKey(Keyframe(maximum, gain(maximum)));
        curve.ScaleTime(1.0f / maximum);
    }
    curve.InvalidateCache();
}

// ---------------------------------------------------------------- clip and setters

AudioClip* AudioSource::GetClip() const
{
    // The reference is resolved as a plain object and its class tested before the cast, so an ID
    // that names something other than a clip reads as no clip.
    Object* object = PPtr<Object>(m_audioClip.GetInstanceID()).Dereference();
    return object != nullptr && object->IsDerivedFromClassID(ClassID::AudioClip) ? static_cast<AudioClip*>(object) : nullptr;
}

void AudioSource::SetClip(PPtr<AudioClip> clip)
{
    // Setting the same clip again leaves the playback alone; a different one ends the main channel
    // and the one-shots before the reference changes.
    if (clip.GetInstanceID() == m_audioClip.GetInstanceID())
        return;
    Stop(true);
    m_audioClip = clip;
}

// Calls set for the main channel with false and for each one-shot with true. The callback must not
// end a channel: that can free the one-shot's record, and the walk still reads the next node from
// it.
template<class Set>
void AudioSource::ForEachChannel(Set set)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        set(instance, false);
    for (ListNode<OneShot>* node = m_OneShots.Begin(); node != m_OneShots.End(); node = node->GetNext())
        if (SoundChannelInstance* instance = node->GetOwner()->channel.GetInstance())
            set(instance, true);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = ClampAudioSetting(volume, 0.0f, 1.0f);
    ForEachChannel([&](SoundChannelInstance* channel, bool) {
        // A one-shot's own scale is kept apart in m_OneShotVolume, so this does not overwrite it.
        channel->m_Volume = m_Volume;
        channel->UpdateVolume();
    });
}

void AudioSource::SetPitch(float pitch)
{
    // Values that are not finite are turned away before anything is stored, so the old pitch stays
    // in force. Finite ones are not clamped here; CheckConsistency does that.
    if (std::isinf(pitch))
    {
        WarnWithInstance("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarnWithInstance("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    // A negative pitch plays backwards, which is refused when the clip has both a non-zero
    // compression format and a non-zero load type. Without a clip it is accepted.
    if (pitch < 0.0f)
        if (AudioClip* clip = GetClip(); clip != nullptr && clip->m_CompressionFormat != 0 && clip->m_LoadType != 0)
        {
            WarnWithInstance("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                             "supported for AudioClips which are stored in an uncompressed format or will be "
                             "decompressed at load time.",
                             GetInstanceID());
            return;
        }
    m_Pitch = pitch;
    ForEachChannel([&](SoundChannelInstance* channel, bool) {
        channel->m_Pitch = m_Pitch;
        channel->UpdatePitch();
    });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots are told not to loop whatever the source is set to: a looping one would not reach
    // its end, and its record would stay on the list.
    ForEachChannel([&](SoundChannelInstance* channel, bool oneShot) { channel->SetLoop(!oneShot && m_Loop); });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = ClampAudioSetting(priority, 0, 256);
    ForEachChannel([&](SoundChannelInstance* channel, bool) { channel->setPriority(m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = ClampAudioSetting(level, 0.0f, 5.0f);
    ForEachChannel([&](SoundChannelInstance* channel, bool) { channel->set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = distance < 0.0f ? 0.0f : distance;
    ForEachChannel([&](SoundChannelInstance* channel, bool) { channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // A maximum below the minimum is raised to it: with a minimum of 10, a maximum of 5 becomes
    // 10. Equal distances are therefore possible, and GetRolloffAttenuation has to cope with them.
    m_MaxDistance = distance < m_MinDistance ? m_MinDistance : distance;
    ForEachChannel([&](SoundChannelInstance* channel, bool) { channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetPan(float pan)
{
    m_Pan2D = ClampAudioSetting(pan, -1.0f, 1.0f);
    ForEachChannel([&](SoundChannelInstance* channel, bool) { channel->setPan(m_Pan2D); });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([&](SoundChannelInstance* channel, bool) { channel->setMute(m_Mute); });
}

void AudioSource::SetConeInsideAngle(float angle)
{
    m_ConeInsideAngle = angle;
    ForEachChannel([&](SoundChannelInstance* channel, bool) {
        channel->set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    });
}

void AudioSource::SetConeOutsideAngle(float angle)
{
    m_ConeOutsideAngle = angle;
    // The kit takes the three cone values in one call, so the new angle is sent by setting the
    // inside angle to what it already is.
    SetConeInsideAngle(m_ConeInsideAngle);
}

void AudioSource::SetConeOutsideVolume(float volume)
{
    m_ConeOutsideVolume = ClampAudioSetting(volume, 0.0f, 1.0f);
    SetConeInsideAngle(m_ConeInsideAngle);
}

// Replaces a whole custom curve with one key. Nothing is sent to the channels here; the next
// Update3D reads the new value.
void AudioSource::SetSpatialBlend(float blend) { SetOneKey(panLevelCustomCurve, ClampAudioSetting(blend, 0.0f, 1.0f)); }

// Feeds each stored value through its own setter, which checks it again and sends it to every live
// channel. A new channel gets its settings this way, so it has to be in m_Channel or on the
// one-shot list before the call.
void AudioSource::ApplyParameters()
{
    ApplyGroupRouting();
    SetConeOutsideAngle(m_ConeOutsideAngle);
    SetConeInsideAngle(m_ConeInsideAngle);
    SetConeOutsideVolume(m_ConeOutsideVolume);
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan2D);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
}

// ---------------------------------------------------------------- groups

void AudioSource::CreateChannelGroups()
{
    // Groups that exist are kept, so each play can call this; the routing is applied again because
    // the output or the bypass flags may have changed since. Without a kit the groups stay null
    // and their users skip them.
    AudioManager& manager = GetAudioManager();
    FMOD::System* system = manager.GetFMODSystem();
    if (system == nullptr)
        return;
    if (m_dryGroup == nullptr)
        CheckKitResult(system->createChannelGroup("ASrcDryGroup", &m_dryGroup), kSourceFile, 303,
                       "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (m_wetGroup == nullptr)
        CheckKitResult(system->createChannelGroup("ASrcWetGroup", &m_wetGroup), kSourceFile, 310,
                       "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    ApplyGroupRouting();
}

void AudioSource::SetOutputMixerGroup(AudioMixerGroup* group)
{
    // A group object of the registry is held by its reference only, so that
    // its destruction leaves nothing dangling.
    m_OutputMixerGroup = group != nullptr && group->GetInstanceID() == 0 ? group : nullptr;
    m_OutputAudioMixerGroup = PPtr<Object>(group);
    ApplyGroupRouting();
}

AudioMixerGroup* AudioSource::GetOutputMixerGroup() const
{
    // The bare pointer is set for groups with instance ID 0, which no reference can find. Such a
    // group must be taken off the source before it is freed. Any other group is looked up anew on
    // each call and reads as null once it is gone.
    if (m_OutputMixerGroup != nullptr)
        return m_OutputMixerGroup;
    return PPtr<AudioMixerGroup>(m_OutputAudioMixerGroup.GetInstanceID()).DereferenceChecked();
}

void AudioSource::WakeOutputMixers()
{
    if (AudioMixerGroup* group = GetOutputMixerGroup())
        if (AudioMixer* mixer = group->GetAudioMixer())
            mixer->WakeChain();
}

void AudioSource::ApplyGroupRouting()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    // The output mixer group takes the source when its mixer yields a kit
    // group; otherwise it plays into one of the manager's groups.
    FMOD::ChannelGroup* target = nullptr;
    if (AudioMixerGroup* group = GetOutputMixerGroup())
        if (AudioMixer* mixer = group->GetAudioMixer())
            target = mixer->GetGroupChannelGroup(group->m_GUID);
    // The two listener flags count for this fallback alone; a source whose mixer gave a group
    // ignores them. With both flags off the source goes to the group with effects and listener
    // volume.
    if (target == nullptr)
        target = m_BypassListenerEffects
                                     ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume()
                                                               : manager->GetChannelGroup_NoFX_UseVolume())
                                     : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume()
                                                               : manager->GetChannelGroup_FX_UseVolume());
    if (target == nullptr)
        return;
    FMOD::ChannelGroup* parent = nullptr;
    // Channels play into the dry group. With the bypass it hangs straight under the target, so the
    // sound misses the units on the wet group; otherwise the chain runs dry, wet, target. A group
    // moves only when its parent differs, so repeated calls leave a correct chain alone.
    if (m_BypassEffects)
    {
        if (CheckKitResult(m_dryGroup->getParentGroup(&parent), kSourceFile, 353, "m_dryGroup->getParentGroup(&parentGroup)") &&
            parent != target)
            CheckKitResult(target->addGroup(m_dryGroup), kSourceFile, 356, "newParentGroup->addGroup(m_dryGroup)");
        return;
    }
    if (CheckKitResult(m_dryGroup->getParentGroup(&parent), kSourceFile, 364, "m_dryGroup->getParentGroup(&parentGroup)") &&
        parent != m_wetGroup)
        CheckKitResult(m_wetGroup->addGroup(m_dryGroup), kSourceFile, 367, "m_wetGroup->addGroup(m_dryGroup)");
    if (CheckKitResult(m_wetGroup->getParentGroup(&parent), kSourceFile, 369, "m_wetGroup->getParentGroup(&parentGroup)") &&
        parent != target)
        CheckKitResult(target->addGroup(m_wetGroup), kSourceFile, 372, "newParentGroup->addGroup(m_wetGroup)");
}

void AudioSource::ReleaseChannelGroups()
{
    // The channels and held filters leave first, so the groups are no longer in use when they are
    // released below.
    Stop(true);
    // The filter units of the object go with the groups (the behaviours
    // make new ones on the next request), except those the listener of the
    // object took: they serve it still. A source in its own release leaves
    // them to their behaviours, which go with the object.
    if (const Quarn::GameObject* gameObject = m_Releasing ? nullptr : GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Quarn::Component& component = gameObject->GetComponentAtIndex(i);
            if (component.IsDerivedFromClassID(ClassID::MonoBehaviour))
                if (AudioCustomFilter* filter = static_cast<MonoBehaviour&>(component).GetAudioCustomFilter())
                    if (filter->m_OwnerListener == nullptr || filter->m_OwnerSource == this)
                        filter->Cleanup();
        }
    if (m_dryGroup != nullptr)
        CheckKitResult(m_dryGroup->release(), kSourceFile, 610, "m_dryGroup->release()");
    // A null group makes ApplyGroupRouting and ApplyFilters do nothing until CreateChannelGroups
    // has built new ones.
    m_dryGroup = nullptr;
    if (m_wetGroup != nullptr)
        CheckKitResult(m_wetGroup->release(), kSourceFile, 616, "m_wetGroup->release()");
    m_wetGroup = nullptr;
}

// ---------------------------------------------------------------- playback

void AudioSource::WarnDisabled() const { WarnWithInstance("Can not play a disabled audio source", GetInstanceID()); }

// Starts the main channel after the delay, resumes it if it is paused, or restarts it if it is
// running. One-shots are left alone.
void AudioSource::Play(double delay)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!IsEnabledAndActive())
    {
        WarnDisabled();
        return;
    }
    // Comes before the filters and the routing, since both need the groups.
    CreateChannelGroups();
    WakeOutputMixers();
    AudioClip* clip = GetClip();
    // A clip that does not preload loads its data for the play.
    if (clip != nullptr)
        clip->LoadAudioData();
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        if (m_dryGroup != nullptr)
            instance->setChannelGroup(m_dryGroup);
        // This is the channel's flag, which UpdatePauseState also sets while the manager is
        // paused. A Play during a listener pause therefore keeps the existing channel unless the
        // source ignores that pause.
        if (instance->m_Paused)
        {
            // A paused main channel resumes where it was; the delay is not used.
            ApplyParameters();
            m_Paused = false;
            UpdatePauseState();
            return;
        }
        // Only the main channel ends; one-shots that are still sounding go on.
        Stop(false);
    }
    if (clip != nullptr)
    {
        m_Channel = clip->CreateChannel(true, 0);
        if (SoundChannelInstance* instance = m_Channel.GetInstance())
        {
            // Counted once a channel really exists, so a play that failed does not show up.
            clip->m_PlayCount.fetch_add(1);
            instance->m_OwnerSource = this;
        }
    }
    // Without a clip the first script filter of the object plays.
    else if (!PlayFilterDSP())
        return;
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return;
    if (m_dryGroup != nullptr)
        instance->setChannelGroup(m_dryGroup);
    ApplyFilters();
    ApplyParameters();
    // The zero inverse time makes the velocity from the position change zero, so the distance
    // covered since the last play causes no Doppler shift. It also sets m_LastPosition for the
    // next update.
    Update3D(instance, 0.0f);
    // A time set before the play is kept in m_StartSample and takes effect here.
    instance->SetPositionPCM(m_StartSample);
    manager->ScheduleSource(*this, delay);
    m_Paused = false;
    // Comes last: the pause state is written when the group, the settings and the start position
    // are in place.
    UpdatePauseState();
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!IsEnabledAndActive())
    {
        WarnDisabled();
        return;
    }
    CreateChannelGroups();
    WakeOutputMixers();
    clip.LoadAudioData();
    const SoundChannel channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* instance = channel.GetInstance();
    if (instance == nullptr)
        return;
    clip.m_PlayCount.fetch_add(1);
    instance->m_IsOneShot = true;
    // Set before UpdateVolume, which would otherwise work with the old scale.
    instance->m_OneShotVolume = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->m_OwnerSource = this;
    if (m_dryGroup != nullptr)
        instance->setChannelGroup(m_dryGroup);
    const FMOD::VECTOR position = ToKitVector(GetWorldPosition());
    // The new channel gets the object's position at once and does not wait for the next update; no
    // velocity is given.
    instance->set3DAttributes(&position, nullptr);
    ApplyFilters();
    // The record goes onto the list before ApplyParameters, because ForEachChannel finds one-shots
    // through it. In the other order the new channel would miss the source's pitch, priority and
    // distances.
    OneShot* record = QuarnNew<OneShot>(kMemAudio, channel);
    m_OneShots.PushBack(record->node);
    ApplyParameters();
    manager->AddActiveSource(*this);
    // The pause flag is shared by the main channel and the one-shots, so clearing it here reaches
    // the main channel as well.
    m_Paused = false;
    UpdatePauseState();
}

// Ends the main channel and, on request, the one-shots, then gives back the filters and the place
// in the manager's lists once nothing is left to sound. It can be called again on a source that is
// already silent.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasStartDelay = false;
    m_HasEndDelay = false;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        // A kit channel's end comes inside the stop and empties m_Channel; a
        // record still waiting for its sound no longer reports here.
        const SoundChannel channel = m_Channel;
        instance->Stop();
        Forget(channel);
    }
    m_Channel.Release();
    if (stopOneShots)
    {
        // Every handle is gathered before the first stops: each stop reports
        // its end at once, and the report frees the record.
        std::vector<SoundChannel> channels;
        for (ListNode<OneShot>* node = m_OneShots.Begin(); node != m_OneShots.End(); node = node->GetNext())
            if (std::find(channels.begin(), channels.end(), node->GetOwner()->channel) == channels.end())
                channels.push_back(node->GetOwner()->channel);
        for (const SoundChannel& channel : channels)
            if (SoundChannelInstance* instance = channel.operator->())
                instance->Stop();
    }
    // A unit that plays as the sound itself is not on the wet group, so it is freed separately.
    // Its filter is fetched while m_PlayingDSP is still set, because disowning the filter clears
    // that pointer.
    if (m_PlayingDSP != nullptr)
    {
        CheckKitResult(m_PlayingDSP->remove(), kSourceFile, 639, "m_PlayingDSP->remove()");
        if (AudioCustomFilter* filter = FilterOf(m_PlayingDSP, kSourceFile, 643, "m_PlayingDSP->getUserData((void**)&filter)"))
            filter->SetOwnerSource(nullptr);
        m_PlayingDSP = nullptr;
    }
    // After Stop(false) with a one-shot still sounding, the source keeps its filters and stays
    // registered, since that channel still needs both.
    if (m_OneShots.IsEmpty())
    {
        // Nothing plays through the wet group any more: the filters the
        // source holds leave it and are free for the listener. The source's
        // own list, not its game object's components: a source stopped in
        // its release may have outlived its game object.
        ReleaseHeldFilters();
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(*this);
    }
}

// Gathers the filter units of the object's behaviours in component order and answers whether there
// are any. With create set, missing units are made; without it, just the existing ones are listed.
bool AudioSource::CollectFilterDSPs(std::vector<FMOD::DSP*>& dsps, bool create)
{
    dsps.clear();
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Quarn::Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.IsDerivedFromClassID(ClassID::MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        if (FMOD::DSP* dsp = create ? behaviour.GetOrCreateAudioCustomFilter() : behaviour.GetAudioCustomFilterDSP())
            dsps.push_back(dsp);
    }
    return !dsps.empty();
}

void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        // This unit produces the sound of the main channel; moving it onto the wet group would
        // take it off that channel.
        if (dsp == m_PlayingDSP)
            continue;
        // A unit serves the source or the listener of the object, whichever
        // took it first.
        void* userData = nullptr;
        AudioCustomFilter* filter =
            dsp->getUserData(&userData) == FMOD::OK ? static_cast<AudioCustomFilter*>(userData) : nullptr;
        if (filter != nullptr && filter->m_OwnerListener != nullptr)
        {
            WarnWithInstance(kFilterClaimedByListener, GetInstanceID());
            continue;
        }
        if (filter != nullptr)
            filter->SetOwnerSource(this);
        // Taken out first, so a unit still connected from an earlier play is not added a second
        // time.
        CheckKitResult(dsp->remove(), kSourceFile, 1470, "dsp->remove()");
        CheckKitResult(m_wetGroup->addDSP(dsp, nullptr), kSourceFile, 1471, "m_wetGroup->addDSP(dsp, 0)");
    }
}

// Plays the first filter unit of the object as if it were a clip and leaves the result in
// m_Channel. On false nothing stays claimed and no channel was made.
bool AudioSource::PlayFilterDSP()
{
    std::vector<FMOD::DSP*> dsps;
    if (!CollectFilterDSPs(dsps, true))
        return false;
    FMOD::DSP* dsp = dsps.front();
    void* userData = nullptr;
    dsp->getUserData(&userData);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr)
    {
        const Quarn::GameObject* gameObject = GetGameObjectPtr();
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Only custom filters can be played. Please add a custom filter or an audioclip to the "
                      "audiosource (%s).",
                      gameObject != nullptr ? gameObject->GetName() : "");
        WarnWithInstance(message, 0);
        return false;
    }
    if (filter->m_OwnerListener != nullptr)
    {
        WarnWithInstance(kFilterClaimedByListener, GetInstanceID());
        return false;
    }
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    if (system == nullptr)
        return false;
    // Filter and unit are claimed before the kit is asked to play; the failure branch below takes
    // both claims back.
    filter->SetOwnerSource(this);
    m_PlayingDSP = dsp;
    CheckKitResult(m_PlayingDSP->remove(), kSourceFile, 459, "m_PlayingDSP->remove()");
    FMOD::Channel* fmodChannel = nullptr;
    // The channel starts paused, so nothing is heard until Play has set it up and calls
    // UpdatePauseState.
    const FMOD::RESULT result = system->playDSP(FMOD::CHANNEL_FREE, m_PlayingDSP, true, &fmodChannel);
    if (result != FMOD::OK || fmodChannel == nullptr)
    {
        if (result == FMOD::ERR_CHANNEL_ALLOC)
            WarnWithInstance("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
        else
        {
            char message[256];
            std::snprintf(message, sizeof(message), "Sound could not be played. FMOD Error: %s", FMOD::ErrorString(result));
            LogOutput(message, 0, "", 0, LogModeError, GetInstanceID(), 0);
        }
        filter->SetOwnerSource(nullptr);
        m_PlayingDSP = nullptr;
        return false;
    }
    CheckKitResult(fmodChannel->setMode(FMOD::MODE(0x52)), kSourceFile, 469, "fmodChannel->setMode (mode)");
    int sampleRate = 0;
    CheckKitResult(system->getSoftwareFormat(&sampleRate, nullptr, nullptr, nullptr, nullptr, nullptr), kSourceFile, 472,
                   "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    // A filter has no sample rate of its own, so the channel runs at the mixer's; at pitch 1 the
    // unit's output then needs no resampling.
    CheckKitResult(fmodChannel->setFrequency(float(sampleRate)), kSourceFile, 473, "fmodChannel->setFrequency(samplerate)");
    // The record has no sound behind it and just wraps the kit channel, which lets the setters,
    // Stop and the updates treat it like a clip's channel.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->SetFMODChannel(fmodChannel);
        instance->m_OwnerSource = this;
    }
    return true;
}

// Takes the report that a channel has ended and drops the source's handle to it. An ended main
// channel also leaves the schedule, so the manager does not start something that is gone.
void AudioSource::OnChannelDestroyed(const SoundChannel& channel)
{
    if (channel == m_Channel)
    {
        m_Channel.Release();
        m_HasStartDelay = false;
        m_HasEndDelay = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnscheduleSource(*this);
        return;
    }
    for (ListNode<OneShot>* node = m_OneShots.Begin(); node != m_OneShots.End();)
    {
        // Read before the record is freed, because the node lies inside the record. The loop runs
        // on after a match, so several records with the same handle all go.
        ListNode<OneShot>* next = node->GetNext();
        OneShot* record = node->GetOwner();
        if (record->channel == channel)
        {
            record->node.RemoveFromList();
            record->channel.Release();
            QuarnDelete(record, kMemAudio);
        }
        node = next;
    }
}

// Speaks of the main channel alone; a source with just one-shots answers false.
bool AudioSource::IsPlaying() const
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return false;
    bool playing = false;
    if (instance->isPlaying(&playing) != FMOD::OK)
        return false;
    // Unless the source itself is paused, a channel the kit still knows counts as playing,
    // whatever the kit's own flag says. A source held up by the listener's pause therefore still
    // answers true.
    if (!m_Paused)
        return true;
    return playing && !instance->m_Paused;
}

int AudioSource::GetOneShotCount() const
{
    int count = 0;
    for (ListNode<OneShot>* node = const_cast<List<OneShot>&>(m_OneShots).Begin();
         node != const_cast<List<OneShot>&>(m_OneShots).End(); node = node->GetNext())
        ++count;
    return count;
}

// Joins the manager's pause with the source's own and writes the result to all channels. Only the
// manager's pause moves scheduled times; the source's own leaves them as they are.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool managerPaused = manager != nullptr && manager->IsPaused(m_IgnoreListenerPause);
    const bool paused = managerPaused || m_Paused;
    if (manager != nullptr)
    {
        // Zero means that no pause is being measured, so calls during a running pause keep its
        // first clock value.
        if (managerPaused && m_PauseStartClock == 0)
            m_PauseStartClock = manager->GetDSPClock();
        else if (!managerPaused && m_PauseStartClock != 0)
        {
            // A scheduled start moves on by the time spent paused.
            const uint64_t ticks = manager->GetDSPClock() - m_PauseStartClock;
            if (SoundChannelInstance* instance = m_Channel.GetInstance())
                for (FMOD::DELAYTYPE type : {FMOD::DELAYTYPE_DSPCLOCK_START, FMOD::DELAYTYPE_DSPCLOCK_END})
                    if (type == FMOD::DELAYTYPE_DSPCLOCK_START ? m_HasStartDelay : m_HasEndDelay)
                    {
                        uint32_t high = 0, low = 0;
                        instance->getDelay(type, &high, &low);
                        // The kit splits the clock into two 32-bit halves. They are joined before
                        // the sum so that a carry reaches the upper half: low 0xFFFFFF00 plus
                        // 0x200 gives high 1, low 0x100.
                        const uint64_t shifted = ((uint64_t(high) << 32) | low) + ticks;
                        instance->setDelay(type, uint32_t(shifted >> 32), uint32_t(shifted));
                    }
            m_PauseStartClock = 0;
        }
    }
    ForEachChannel([&](SoundChannelInstance* channel, bool) {
        channel->m_Paused = paused;
        channel->UpdatePauseState();
    });
}

// ---------------------------------------------------------------- time

float AudioSource::GetTimeSeconds() const
{
    uint32_t milliseconds = 0;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        if (instance->GetPositionMS(&milliseconds) == FMOD::OK)
            return float(milliseconds) * 0.001f;
    // Without a channel the answer is where the next play will start: sample 22050 of a 44100 Hz
    // clip gives 0.5.
    const AudioClip* clip = GetClip();
    return clip != nullptr && clip->m_Frequency > 0 ? float(m_StartSample) / float(clip->m_Frequency) : 0.0f;
}

void AudioSource::SetTimeSeconds(float seconds)
{
    // Times before the start (or not numbers) seek to the start.
    const double time = seconds > 0.0f ? double(seconds) : 0.0;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetPositionMS(uint32_t(std::min(time * 1000.0, 4294967295.0)));
    const AudioClip* clip = GetClip();
    // At 44100 Hz, 2.5 seconds gives sample 110250. Both conversions are capped at the largest
    // 32-bit value, since turning a larger double into an unsigned integer is undefined. Without a
    // clip there is no rate and the start goes to 0.
    m_StartSample = clip != nullptr ? uint32_t(std::min(double(clip->m_Frequency > 0 ? clip->m_Frequency : 0) * time, 4294967295.0)) : 0u;
}

uint32_t AudioSource::GetTimeSamples() const
{
    uint32_t samples = 0;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        if (instance->GetPositionPCM(&samples) == FMOD::OK)
            return samples;
    return m_StartSample;
}

void AudioSource::SetTimeSamples(uint32_t samples)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetPositionPCM(samples);
    m_StartSample = samples;
}

// ---------------------------------------------------------------- updates

Vector3f AudioSource::GetWorldPosition() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void AudioSource::Update()
{
    // Zero means undecided: the mode is worked out at the first update and then kept. Mode 2 works
    // in the frame update and mode 1 in FixedUpdate, so one source is not moved by both.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 2)
        UpdateChannels3D(false);
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObjectPtr());
    // A source under a Rigidbody moves in the physics steps. Measured per frame, it would seem to
    // stand still in some frames and jump in others.
    if (m_VelocityUpdateMode == 1)
        UpdateChannels3D(true);
}

void AudioSource::UpdateChannels3D(bool)
{
    if (!IsEnabledAndActive())
        return;
    // Stays zero without a time manager, which makes the velocity from the position change zero
    // too.
    float inverseDeltaTime = 0.0f;
    if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
        inverseDeltaTime = static_cast<TimeManager*>(time)->GetActiveTime().m_InvDeltaTime;
    for (ListNode<OneShot>* node = m_OneShots.Begin(); node != m_OneShots.End(); node = node->GetNext())
        if (SoundChannelInstance* instance = node->GetOwner()->channel.GetInstance())
            Update3D(instance, inverseDeltaTime);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        Update3D(instance, inverseDeltaTime);
}

// Sends the cone direction, position and velocity to one channel and, when there is a listener,
// the values of the distance curves. It answers false if the channel is null or no longer known to
// the kit.
bool AudioSource::Update3D(SoundChannelInstance* channel, float inverseDeltaTime)
{
    if (channel == nullptr)
        return false;
    // A channel the kit no longer knows is gone; playing or not, any other
    // answer is updated.
    bool playing = false;
    if (channel->isPlaying(&playing) == FMOD::ERR_INVALID_HANDLE)
        return false;
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    // A rigid body on the object itself gives its velocity; otherwise (also
    // while no physics module answers) the position change does.
    Vector3f velocity = (position - m_LastPosition) * inverseDeltaTime;
    // A move of 0.5 units with an inverse time of 50 gives 25 units per second, which stands
    // unless a body and the physics module are both there.
    if (gameObject != nullptr)
        if (Object* body = gameObject->QueryComponentExactClass(ClassID::Rigidbody))
            if (IPhysics* physics = GetIPhysics())
                velocity = physics->GetVelocity(*static_cast<Rigidbody*>(body));
    // The cone points along the object's forward axis.
    const FMOD::VECTOR orientation =
        ToKitVector(transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1));
    channel->set3DConeOrientation(&orientation);
    const FMOD::VECTOR kitPosition = ToKitVector(position), kitVelocity = ToKitVector(velocity);
    channel->set3DAttributes(&kitPosition, &kitVelocity);
    if (AudioManager* manager = GetAudioManagerPtr())
        if (AudioListener* listener = manager->GetAudioListener())
        {
            const Vector3f offset = position - listener->GetLastPosition();
            const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
            // With a maximum of 500, a distance of 125 reads the curves at 0.25. A maximum of 0
            // reads them at their start and avoids the division.
            const float normalised = m_MaxDistance > 0.0f ? distance / m_MaxDistance : 0.0f;
            channel->set3DPanLevel(CurveAt(panLevelCustomCurve, normalised));
            const float send = m_BypassReverbZones ? 0.0f : CurveAt(reverbZoneMixCustomCurve, normalised);
            FMOD::REVERB_CHANNELPROPERTIES reverb;
            // The properties are read first and just the room level replaced, so the channel's
            // other reverb values survive.
            if (channel->getReverbProperties(&reverb) == FMOD::OK)
            {
                reverb.Room = ReverbRoomLevel(send);
                channel->setReverbProperties(&reverb);
            }
            // The curve holds a share of the full circle: 0.25 gives 90 degrees. A source that
            // plays a filter has no clip, and its spread is left alone.
            if (GetClip() != nullptr)
                channel->set3DSpread(CurveAt(spreadCustomCurve, normalised) * 360.0f);
        }
    m_LastPosition = position;
    return true;
}

// Turns a linear send into the kit's level in hundredths of a decibel: 1 gives 0, 0.5 about -602
// and 0.1 about -2000. Above 1 the scale is linear. Zero, negative and NaN sends give -10000,
// which also keeps them away from the logarithm.
int AudioSource::ReverbRoomLevel(float send)
{
    if (send > 1.0f)
        return int((send - 1.0f) * 10000.0f);
    if (send > 0.0f)
        return int(std::log10(send) * 2000.0f);
    return -10000;
}

// Works out the gain for a distance from the rolloff mode: 0 falls with the inverse distance, 1 in
// a straight line, 2 along the custom curve. Any other mode leaves the gain at 1.
float AudioSource::GetRolloffAttenuation(float distance)
{
    const float minimum = m_MinDistance, maximum = m_MaxDistance;
    float attenuation = 1.0f;
    switch (m_RolloffMode)
    {
    case 0:
    {
        AudioManager* manager = GetAudioManagerPtr();
        const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        // The scale stretches just the part beyond the minimum distance. With a minimum of 1, a
        // scale of 2 and a distance of 4, the distance becomes 7 and the gain 1 / 7.
        if (minimum < distance && scale != 1.0f)
            distance = minimum + scale * (distance - minimum);
        // Inside the minimum distance the quotient exceeds 1 and the final clamp brings it back to
        // full volume. The small floor avoids a division by zero.
        attenuation = minimum / std::max(distance, 1e-6f);
        break;
    }
    case 1:
        // With distances 10 and 110, a source 60 away gets 0.5. When both distances are equal
        // there is no slope to follow, and the gain is 1.
        attenuation = maximum - minimum > 0.0f ? (maximum - distance) / (maximum - minimum) : 1.0f;
        break;
    case 2:
        attenuation = maximum > 0.0f ? rolloffCustomCurve.Evaluate(distance / maximum) : 1.0f;
        break;
    default:
        break;
    }
    // Also bounds a custom curve that swings outside 0 to 1 between its keys; a NaN becomes
    // silence.
    return ClampAudioSetting(attenuation, 0.0f, 1.0f);
}

float AudioSourceRolloffCallback(FMOD::Channel* channel, float distance)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD::OK)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(userData);
    // A channel whose source has let go of it plays without attenuation.
    if (instance == nullptr || instance->m_OwnerSource == nullptr)
        return 1.0f;
    return instance->m_OwnerSource->GetRolloffAttenuation(distance);
}

// ---------------------------------------------------------------- enabling

void AudioSource::JoinUpdateManagers()
{
    // Play turns away a source that is not enabled and active, so that state must already hold
    // when this runs. A source that is enabled again plays again.
    if (m_PlayOnAwake && IsInPlayMode())
        Play(0.0);
}

void AudioSource::LeaveUpdateManagers()
{
    Stop(true);
    // The groups go as well, so a disabled source keeps none in the kit; the next Play builds them
    // anew.
    ReleaseChannelGroups();
}
