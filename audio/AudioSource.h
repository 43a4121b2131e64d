#pragma once
#include "audio/AudioBehaviour.h"
#include "audio/sound/SoundChannel.h"
#include "core/math/AnimationCurve.h"
#include "core/math/Vector3.h"
#include "core/utility/LinkedList.h"
#include "scene/PPtr.h"
#include <cmath>
#include <cstdint>
#include <vector>
#include "serialize/StoredValueChecks.h"

namespace FMOD
{
class Channel;
class ChannelGroup;
class DSP;
} // namespace FMOD

class AudioClip;
class AudioCustomFilter;
class AudioMixerGroup;

// The kit's 3-D rolloff: the attenuation of the source that owns the
// channel, 1 for a channel that is no source's.
float AudioSourceRolloffCallback(FMOD::Channel* channel, float distance);

// Plays sound in the scene: its clip on one main channel, and any number of
// one-shot channels for other clips. Every channel plays into the source's
// private dry group, which hangs under its wet group, which hangs under one
// of the audio manager's four groups. The source pushes its parameters into
// every channel it has. Channels are records of the sound layer: they end on
// the kit's clock, and the record tells the source when it is destroyed.
class AudioSource : public AudioBehaviour
{
    QUARN_DECLARE_OBJECT(AudioSource, AudioBehaviour)
public:
    AudioSource(MemLabelIdentifier label, ObjectCreationMode mode);
    // Takes the source off the manager's lists and detaches it from every
    // channel it still has, so that no list or channel names a freed source.
    ~AudioSource() override;

    static void InitializeClass();
    static void CleanupClass() {}

    // Enabled and active: the parameters go to the channels, and for the load
    // modes 1, 4 and 8 the current position becomes the last position.
    void AfterLoad(int loadMode) override;
    // Clamps the settings, gives empty curves their default keys and clamps
    // one-key curves; turns upgraded sources of 2-D clips 2-D.
    void CheckConsistency() override;
    // The constructor's scalar values, empty curves, then CheckConsistency.
    // The clip, the output group and the ignore-listener-volume flag stay.
    void ResetToDefaults() override;
    void Update() override;
    void FixedUpdate() override;
    // Play on awake; leaving stops everything and releases the groups.
    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;
    // Leaves the managers touching only what the source holds itself: when
    // objects are destroyed one by one, its game object may be gone already.
    void ReleaseBeforeDelete() override;

    // Class version 4 (see the .cpp for the layout and the conversion of
    // versions 1 and 2 in the type-tree read).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Playback. delay 0 plays now, > 0 at that absolute time on the kit's
    // pause-free clock, < 0 that many seconds after the next audio update.
    void Play(double delay);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    // The main channel only.
    bool IsPlaying() const;

    AudioClip* GetClip() const;
    PPtr<AudioClip> GetClipReference() const { return m_audioClip; }
    // A different clip stops everything first.
    void SetClip(PPtr<AudioClip> clip);

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPan() const { return m_Pan2D; }
    void SetPan(float pan);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    void SetConeInsideAngle(float angle);
    void SetConeOutsideAngle(float angle);
    void SetConeOutsideVolume(float volume);
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    void SetSpatialBlend(float blend);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore) { m_IgnoreListenerVolume = ignore; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }

    // Seconds and samples into the main channel.
    float GetTimeSeconds() const;
    void SetTimeSeconds(float seconds);
    uint32_t GetTimeSamples() const;
    void SetTimeSamples(uint32_t samples);

    AnimationCurve& GetCustomRolloffCurve() { return rolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return panLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return spreadCustomCurve; }
    AnimationCurve& GetReverbZoneMixCurve() { return reverbZoneMixCustomCurve; }
    bool NeedsUpgrade() const { return m_NeedsUpgrade; }

    // Rebuilds the rolloff curve from the settings of the first stored
    // version: the gain falls as 1 / ((d - 1) * factor + 1), kept between
    // the two volumes; keys over normalised distance (distance / maximum).
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);

    // The distance attenuation (0..1) of the rolloff mode: 0 logarithmic
    // (with the manager's rolloff scale beyond the minimum distance), 1
    // linear, 2 the custom curve over distance / maximum; others give 1.
    float GetRolloffAttenuation(float distance);
    // The reverb room level (hundredths of a decibel) of a reverb-zone send:
    // above 1 it boosts, above 0 it is the send in decibels, else silence.
    static int ReverbRoomLevel(float send);

    // The mixer group to play into: one handed over here (which also
    // becomes the stored reference), else the stored reference when it
    // resolves to a mixer group (the mixer classes are registered); null:
    // one of the manager's groups.
    void SetOutputMixerGroup(AudioMixerGroup* group);
    AudioMixerGroup* GetOutputMixerGroup() const;
    // Group routing, parameters and pause state, pushed to every channel.
    void ApplyGroupRouting();
    void ApplyParameters();
    void UpdatePauseState();
    void ReleaseChannelGroups();
    // The script filter units of the game object's behaviours, in component
    // order (made where missing when create is set); true when there is one.
    bool CollectFilterDSPs(std::vector<FMOD::DSP*>& dsps, bool create);
    // Puts the filter units (all but the one played as the channel) at the
    // head of the wet group.
    void ApplyFilters();
    // The filter unit played as the main channel, or null.
    FMOD::DSP* GetPlayingDSP() const { return m_PlayingDSP; }
    // Kept by AudioCustomFilter::SetOwnerSource: the filters whose units
    // this source holds.
    void HoldFilter(AudioCustomFilter& filter);
    void ForgetFilter(AudioCustomFilter& filter);
    const std::vector<AudioCustomFilter*>& GetHeldFilters() const { return m_HeldFilters; }

    // A channel record of this source is being destroyed.
    void OnChannelDestroyed(const SoundChannel& channel);

    const SoundChannel& GetChannel() const { return m_Channel; }
    // For tests: the main channel's kit channel (null while it waits or
    // when there is none) and the number of one-shots playing.
    FMOD::Channel* GetMainChannel() const
    {
        SoundChannelInstance* instance = m_Channel.GetInstance();
        return instance != nullptr ? instance->GetFMODChannel() : nullptr;
    }
    int GetOneShotCount() const;
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }

    ListNode<AudioSource> m_ActiveNode;
    ListNode<AudioSource> m_ScheduledNode;
    double m_PendingDelay = 0.0;
    bool m_HasStartDelay = false;

private:
    struct OneShot
    {
        explicit OneShot(const SoundChannel& playing) : node(this), channel(playing) {}
        ListNode<OneShot> node;
        SoundChannel channel;
    };
    template<class Set>
    void ForEachChannel(Set set);
    bool IsEnabledAndActive() const { return IsAddedToManager(); }
    void CreateChannelGroups();
    Vector3f GetWorldPosition() const;
    void UpdateChannels3D(bool fixedStep);
    bool Update3D(SoundChannelInstance* channel, float inverseDeltaTime);
    void WarnDisabled() const;
    // Wakes the chain of mixers the output group belongs to.
    void WakeOutputMixers();
    // Takes the held units out of the mix and hands them back.
    void ReleaseHeldFilters();
    // Plays the first filter unit as the main channel (a source without a
    // clip); false when nothing plays.
    bool PlayFilterDSP();
    // Reads the version-1 fields (type-tree read of a first-version source).
    template<class TransferFunction>
    void TransferVersion1(TransferFunction& transfer);

    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int m_RolloffMode = 0;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    List<OneShot> m_OneShots;
    PPtr<AudioClip> m_audioClip;
    PPtr<Object> m_OutputAudioMixerGroup;
    AudioMixerGroup* m_OutputMixerGroup = nullptr;
    SoundChannel m_Channel;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;
    bool m_HasEndDelay = false;
    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    uint64_t m_PauseStartClock = 0;
    uint32_t m_StartSample = 0;
    bool m_Paused = true;
    FMOD::DSP* m_PlayingDSP = nullptr;
    std::vector<AudioCustomFilter*> m_HeldFilters;
    bool m_Releasing = false;
    bool m_NeedsUpgrade = false;
};

// Bounds of the source's stored values past which they are damage.
// Priorities run from 0 (the most important) to 256.
constexpr int kMaxAudioPriority = 256;
// The strongest Doppler shift a source plays with.
constexpr float kMaxAudioDopplerLevel = 5.0f;
// A source's hearing distances: no scene is wider than a million units.
constexpr float kMaxAudioDistance = 1e6f;

// The one key of a curve that is a setting: 0 to high, else damage read
// clamped (as the fallback when it is not a number).
template<class TransferFunction>
void CheckStoredCurveSetting(TransferFunction& transfer, AnimationCurve& curve, const char* field, float high, float fallback)
{
    if (!transfer.IsReading() || curve.GetKeyCount() != 1)
        return;
    if (!CheckStoredFloatRange(transfer, curve.GetKey(0).value, field, 0.0f, high, fallback))
        curve.InvalidateCache();
}

template<class TransferFunction>
void AudioSource::TransferVersion1(TransferFunction& transfer)
{
    float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(minVolume, "m_MinVolume");
    transfer.Transfer(maxVolume, "m_MaxVolume");
    transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
    BuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
    m_RolloffMode = 2;
}

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Only the type-tree read sees stored versions other than the current one.
    if (transfer.IsReading() && !transfer.IsCurrentVersion())
    {
        m_NeedsUpgrade = true;
        if (transfer.IsOldVersion(1))
        {
            TransferVersion1(transfer);
            return;
        }
    }
    transfer.TransferWithTypeName(m_OutputAudioMixerGroup, "OutputAudioMixerGroup", "PPtr<AudioMixerGroup>");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    // The ranges the source plays within (CheckConsistency clamps to them).
    CheckStoredFloatRange(transfer, m_Volume, "m_Volume", 0.0f, 1.0f, 1.0f);
    CheckStoredFloatRange(transfer, m_Pitch, "m_Pitch", -3.0f, 3.0f, 1.0f);
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    // Past the ranges the source plays within, these are damage and read as
    // the defaults.
    CheckStoredEnumeration(transfer, m_Priority, "Priority", 0, kMaxAudioPriority, 128);
    CheckStoredFloatRange(transfer, m_DopplerLevel, "DopplerLevel", 0.0f, kMaxAudioDopplerLevel, 1.0f,
                          StoredRangeRead::Fallback);
    CheckStoredFloatRange(transfer, m_Pan2D, "Pan2D", -1.0f, 1.0f, 0.0f, StoredRangeRead::Fallback);
    CheckStoredFloatRange(transfer, m_MinDistance, "MinDistance", 0.0f, kMaxAudioDistance, 1.0f, StoredRangeRead::Fallback);
    const bool maxDistanceKept = CheckStoredFloatRange(transfer, m_MaxDistance, "MaxDistance", 0.0f, kMaxAudioDistance,
                                                       500.0f, StoredRangeRead::Fallback);
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    // Logarithmic, linear, custom; another reads as logarithmic.
    CheckStoredEnumeration(transfer, m_RolloffMode, "rolloffMode", 0, 2, 0);
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    // A curve of one key is a setting the source clamps into its values (as
    // CheckConsistency does): past them, it is damage.
    CheckStoredCurveSetting(transfer, rolloffCustomCurve, "rolloffCustomCurve", 1.0f, 1.0f);
    CheckStoredCurveSetting(transfer, panLevelCustomCurve, "panLevelCustomCurve", 1.0f, 0.0f);
    CheckStoredCurveSetting(transfer, spreadCustomCurve, "spreadCustomCurve", 1.0f, 0.0f);
    CheckStoredCurveSetting(transfer, reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve", 1.1f, 1.0f);
    // Version 2 kept its curves over world distance: the keys go onto
    // distance / maximum distance. A maximum of 0 or one that is not finite
    // would give infinite key times; such curves stay as stored, as they do
    // when the stored maximum was damage (it reads as the default).
    if (transfer.IsReading() && transfer.IsOldVersion(2) && maxDistanceKept && m_MaxDistance > 0.0f &&
        std::isfinite(m_MaxDistance))
    {
        const float factor = 1.0f / m_MaxDistance;
        rolloffCustomCurve.ScaleTime(factor);
        panLevelCustomCurve.ScaleTime(factor);
        spreadCustomCurve.ScaleTime(factor);
    }
}
