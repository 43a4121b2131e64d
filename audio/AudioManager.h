#pragma once
#include "core/math/Vector3.h"
#include "core/utility/LinkedList.h"
#include "scene/GlobalGameManager.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/StoredValueChecks.h"
#include <algorithm>
#include <cstdint>
#include <string>

namespace FMOD
{
class System;
class ChannelGroup;
} // namespace FMOD

class AudioSource;
class AudioListener;
class SoundManager;
class AudioMixer;
class AudioReverbZone;
class ScriptBufferManager;
struct AudioEffectDefinition;
namespace Quarn
{
class GameObject;
}

// Global audio settings and the sound system: the kit's system object with
// its tree of four channel groups and the master unit, the listener volume,
// the pauses measured on the kit's DSP clock, and the lists of enabled
// listeners, playing sources, sources whose play was requested since the last
// update, mixers and reverb zones. It starts the kit when it is loaded,
// restarts it when its settings or the output device change, and tells
// scripts ("AudioSettings.OnAudioConfigurationChanged"). Main thread only,
// except the kit callbacks.
class AudioManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(AudioManager, GlobalGameManager)
public:
    AudioManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioManager() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    // Closes the kit before the manager leaves its slot.
    void ReleaseBeforeDelete() override;
    // Starts the kit on first load (restarts it when the kit settings changed),
    // then applies the volume and the 3-D settings.
    void AfterLoad(int loadMode) override;
    // Clamps the settings into their ranges.
    void CheckConsistency() override;

    // Settings after the GlobalGameManager part (see the .cpp for the layout).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Starts the kit from the settings: the output device (the no-sound
    // output without a driver), the callbacks, the group tree and the master
    // unit. A failed step logs its message with the kit's text, keeps them in
    // the last error and releases what was built: no kit afterwards.
    bool InitFMOD();
    bool InitOutputDevice();
    // Releases what plays on the kit and closes it (the system object stays
    // for the next InitFMOD).
    void CloseFMOD();
    // Closes and starts the kit again, reloads the clips, reloads the
    // sources and tells scripts.
    void ResetFMOD();
    // Moves units named "SFX Reverb" off the master's output onto the input
    // below the master's head.
    void RerouteDSPs();
    // Tells scripts once about a configuration change that is due.
    void DispatchOnAudioConfigurationChanged();

    // True for result 0; otherwise logs the message followed by the kit's
    // text and keeps both as the last error.
    bool CheckFMODResult(int result, const char* message);

    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastErrorCode() const { return m_LastErrorCode; }
    const int* GetActiveSettings() const { return m_ActiveSettings; }
    bool IsProfilerEnabled() const { return m_ProfilerEnabled; }
    uint32_t GetDriverCaps() const { return m_DriverCaps; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    bool IsResetRequested() const { return m_ResetRequested; }

    // The definition of the master unit: no parameters, a process that
    // advances the host tick by the block and passes the block through.
    static const AudioEffectDefinition& GetMasterDSPDefinition();

    // The kit's callback for a change of the device list.
    static int DeviceListChangedCallback(FMOD::System* system, int type);

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    // The sound manager of the running kit, or null.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    void SetLastError(const char* text, int code)
    {
        m_LastErrorString = text;
        m_LastErrorCode = code;
    }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }

    // The buffers of the script filters, made on the first request (on the
    // main thread, with the first filter); the existing one or null.
    ScriptBufferManager& GetScriptBufferManager();
    ScriptBufferManager* GetExistingScriptBufferManager() const { return m_ScriptBufferManager; }
    // Kit channels the sound layer started and saw end during the run.
    void NoteChannelStarted() { ++m_ChannelsStarted; }
    void NoteChannelEnded() { ++m_ChannelsEnded; }
    uint64_t GetChannelsStarted() const { return m_ChannelsStarted; }
    uint64_t GetChannelsEnded() const { return m_ChannelsEnded; }
    // The line logged at quit with both counts.
    void LogChannelCounts() const;
    // The kit's DSP clock; 0 without a kit.
    uint64_t GetDSPClock() const;
    // The kit's mixer rate; 0 without a kit.
    int GetSampleRate() const;

    bool IsAudioDisabled() const { return m_DisableAudio; }
    bool IsPaused(bool ignoreListenerPause) const { return m_PlayerPause || (!ignoreListenerPause && m_ListenerPause); }
    void SetListenerPause(bool pause);
    void SetPlayerPause(bool pause);

    float GetVolume() const { return m_Volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetListenerVolume() const { return m_ListenerVolume; }
    // Sets the two "UseVol" groups' volume (with a kit), then stores it.
    void SetListenerVolume(float volume);
    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                               const Vector3f& forward);

    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    // The listener enabled most recently, or null.
    AudioListener* GetAudioListener();

    void ScheduleSource(AudioSource& source, double delay);
    void AddActiveSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    void UnscheduleSource(AudioSource& source);
    bool IsSourceActive(const AudioSource& source) const;
    bool IsSourceScheduled(const AudioSource& source) const;

    void AddMixer(AudioMixer& mixer);
    void RemoveMixer(AudioMixer& mixer);
    // The group routing of every active source, then of every mixer.
    void ReapplySourceRouting();

    // 1 when the game object or an ancestor has a Rigidbody, else 2.
    static int GetVelocityUpdateMode(const Quarn::GameObject* gameObject);

    // The frame update: mixers advance, scheduled sources start, listeners,
    // active sources and reverb zones update, the effect host state takes the
    // rate and flags, the kit updates (the output plays the frame's unscaled
    // time, ended channels and device changes are reported), a requested
    // reset runs and scripts hear of a configuration change. Nothing without
    // a kit.
    void Update();
    void FixedUpdate();
    void ProcessScheduledSources();

    uint64_t GetAccumulatedPauseDSPClocks() const { return m_AccumulatedPauseDSPClocks; }

    // Settings as stored, for tests and the data builder.
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    bool m_DisableAudio = false;

private:
    void UpdatePauseAccounting();
    void DestroyScriptBufferManager();
    // Releases a half-built or closed system and forgets it and its groups.
    void ReleaseSystem();

    float m_ListenerVolume = 1.0f;
    bool m_ListenerPause = false;
    bool m_PlayerPause = false;
    bool m_ProfilerEnabled = false;
    List<AudioSource> m_ActiveSources;
    List<AudioListener> m_Listeners;
    List<AudioSource> m_ScheduledSources;
    List<AudioMixer> m_Mixers;
    List<AudioReverbZone> m_ReverbZones;
    FMOD::System* m_FMODSystem = nullptr;
    SoundManager* m_SoundManager = nullptr;
    ScriptBufferManager* m_ScriptBufferManager = nullptr;
    uint64_t m_ChannelsStarted = 0;
    uint64_t m_ChannelsEnded = 0;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    uint32_t m_DriverCaps = 0;
    int m_DriverSpeakerMode = 2;
    int m_ActiveSettings[5] = {2, 0, 0, 512, 32};
    std::string m_LastErrorString;
    int m_LastErrorCode = 0;
    uint64_t m_AccumulatedPauseDSPClocks = 0;
    uint64_t m_PauseStartDSPClock = 0;
    bool m_ConfigurationChangedPending = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int m_ConfigurationChangedDepth = 0;
};

// The strongest distance rolloff and Doppler shift the sound system plays
// with: past them a stored setting is damage and reads clamped.
constexpr float kMaxAudioRolloffScale = 10.0f;
constexpr float kMaxAudioDopplerFactor = 10.0f;

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", 0x800);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    // Settings the sound system cannot start with (it would stay silent the
    // whole run) or that are past any device are damage: each reads clamped
    // into its range, as CheckConsistency keeps a setting made at run time.
    CheckStoredFloatRange(transfer, m_Volume, "m_Volume", 0.0f, 1.0f, 1.0f);
    CheckStoredFloatRange(transfer, m_RolloffScale, "Rolloff Scale", 0.0f, kMaxAudioRolloffScale, 1.0f);
    CheckStoredFloatRange(transfer, m_DopplerFactor, "Doppler Factor", 0.0f, kMaxAudioDopplerFactor, 1.0f);
    CheckStoredEnumeration(transfer, m_DefaultSpeakerMode, "Default Speaker Mode", 1, 7,
                           std::clamp(m_DefaultSpeakerMode, 1, 7));
    CheckStoredEnumeration(transfer, m_SampleRate, "m_SampleRate", 0, 96000, std::clamp(m_SampleRate, 0, 96000));
    // 0 takes the sound system's own buffer size; one of fewer than 16
    // frames starts no sound at all.
    if (m_DSPBufferSize != 0)
        CheckStoredEnumeration(transfer, m_DSPBufferSize, "m_DSPBufferSize", 16, 8192,
                               m_DSPBufferSize > 8192 ? 8192 : 0);
    CheckStoredEnumeration(transfer, m_VirtualVoiceCount, "m_VirtualVoiceCount", 1, 4095,
                           std::clamp(m_VirtualVoiceCount, 1, 4095));
    CheckStoredEnumeration(transfer, m_RealVoiceCount, "m_RealVoiceCount", 1, 255, std::clamp(m_RealVoiceCount, 1, 255));
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Align();
}

// The manager in slot 3; GetAudioManagerPtr answers null before the managers exist.
AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// The value kept within [low, high]; NaN falls to low. The audio settings
// clamps (stored and set) all go through it.
template<class T>
T ClampAudioSetting(T value, T low, T high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// The smoothing factor 1 - (1 - a)^(1/b) of the mixer runtime (1 when b <= 0),
// from fast logarithm and power approximations.
float AudioSmoothingFactor(float a, float b);

// Logs a failed kit call as "<file>(<line>) : Error executing <call> (<kit text>)"
// and answers whether the call succeeded.
bool CheckKitResult(int result, const char* file, int line, const char* callText);
