#pragma once
// The runtime record of a mixer and the processing of its own units
// ("Duck Volume", "Receive", "Send", "EmbeddedFader", "VUFader"). The units
// run on the kit's mixer thread and read what the main thread writes (fader
// targets, wet levels, parameter values): those fields are relaxed atomics,
// so a block never sees a torn value.
#include "audio/mixer/AudioMixer.h"
#include <atomic>
#include <cstdint>

namespace FMOD
{
class System;
class DSP;
class DSPConnection;
class ChannelGroup;
} // namespace FMOD

class AudioEffectWrapper;

enum : uint32_t
{
    kMixerFaderBitFader = 1u << 0,
    kMixerFaderBitMeter = 1u << 1,
    kMixerFaderBitLevelDetection = 1u << 2,
};

// The most channels a meter follows.
const int kMixerMeterChannels = 8;

struct AudioMixerFader
{
    std::atomic<float> targetGain{1.0f};
    float currentGain = 1.0f;  // the mixer thread's
    float averaging = 0.0f;
    float peakRelease = 0.0f;
    float peakDecay = 0.0f;
    uint32_t holdSamples = 0;
    std::atomic<uint32_t> flags{0};
    // Level detection: the running mean square of each frame's largest
    // sample, and the countdown (samples) before the mixer may suspend.
    std::atomic<float> meanSquare{0.0f};
    std::atomic<int64_t> countdown{0};
    // Meters, per channel on the mixer thread, and the block's largest.
    float channelMeanSquare[kMixerMeterChannels] = {};
    float channelPeak[kMixerMeterChannels] = {};
    float heldRMS[kMixerMeterChannels] = {};
    float heldPeak[kMixerMeterChannels] = {};
    uint32_t holdRMSLeft[kMixerMeterChannels] = {};
    uint32_t holdPeakLeft[kMixerMeterChannels] = {};
    std::atomic<float> rms{0.0f};
    std::atomic<float> peak{0.0f};
    std::atomic<float> heldRMSLevel{0.0f};
    std::atomic<float> heldPeakLevel{0.0f};
};

// The state of a "Duck Volume" unit.
struct AudioMixerDuckState
{
    // Kept by the mixer thread at the end of each block; read by metering.
    std::atomic<float> envelope{0.0f};
    std::atomic<float> gain{1.0f};
    std::atomic<float> values[7];
    AudioMixerDuckState();
};

struct AudioMixerEffectRecord
{
    FMOD::DSP* dsp = nullptr;
    FMOD::DSPConnection* wet = nullptr;
    FMOD::DSPConnection* dry = nullptr;
    std::atomic<float> wetLevel{0.0f};  // linear gain
    float* sideChain = nullptr;         // the buffer it receives in
    float* sendTarget = nullptr;        // a send's: the target's buffer
    AudioMixerDuckState* duck = nullptr;
    uint32_t sideChainLength = 0;       // floats of each side-chain buffer
};

struct AudioMixerRuntime
{
    const AudioMixerConstant* constant = nullptr;
    AudioMixerAllocator* allocator = nullptr;
    FMOD::System* system = nullptr;
    int groupCount = 0;
    int effectCount = 0;
    int parameterCount = 0;
    FMOD::ChannelGroup** groups = nullptr;
    FMOD::DSP** vuFaders = nullptr;
    AudioMixerFader* embeddedFaders = nullptr;
    AudioMixerFader* meters = nullptr;
    AudioMixerEffectRecord* effects = nullptr;
    float* startValues = nullptr;
    float* currentValues = nullptr;
    float* lastApplied = nullptr;
    float* targetValues = nullptr;
    uint8_t* changed = nullptr;
    float* exposedOverrides = nullptr;  // negative infinity: not set
    float progress = 1.0f;
    float transitionLength = 0.0f;
    bool blend = false;
    int currentSnapshot = 0;
    uint8_t* muted = nullptr;
    FMOD::ChannelGroup* muteGroup = nullptr;
    float* sideChainPool = nullptr;
    int sampleRate = 48000;
    int outputChannels = 8;
    unsigned bufferLength = 1024;
    // The definitions of the engine's own units, as effect wrappers.
    AudioEffectWrapper* wrappers[5] = {};
};

// Decibels to gains through the fast base-2 exponential.
float AudioMixerFastExp2(float x);
// The amplitude gain of a level in decibels (0 at or below -80).
float AudioMixerLevelToGain(float decibels);
// The power of the suspend threshold in decibels.
float AudioMixerThresholdToPower(float decibels);
// A transition curve's value between start and target at progress p.
float AudioMixerTransitionValue(int32_t curve, float start, float target, float p);
// The factor of an effect's dry path from the stored wet level of the
// effect it names.
float AudioMixerDryFactor(float namedWetLevel);

// Makes the record (null when the description cannot be built at all).
AudioMixerRuntime* CreateAudioMixerRuntime(const AudioMixerConstant& constant, FMOD::System* system,
                                           AudioMixerAllocator& allocator, int startSnapshot, bool suspend);
// Frees the record; its kit objects are released first unless the kit that
// made them is gone already (releasing the system freed them).
void ReleaseAudioMixerRuntime(AudioMixerRuntime* runtime, bool kitAlive = true);
// One update: transition, parameters, wet levels, bypass, suspend.
void UpdateAudioMixerRuntime(AudioMixerRuntime& runtime, float deltaTime, float threshold);
// The bypass rule of an effect, written to its unit only when it changes.
void ApplyAudioMixerEffectBypass(AudioMixerRuntime& runtime, int effect);
// Starts a transition from the present values: to one snapshot by its
// curves, or (a blend) linearly to the weighted mix of several.
void StartAudioMixerTransition(AudioMixerRuntime& runtime, int snapshot, float seconds);
bool StartAudioMixerBlend(AudioMixerRuntime& runtime, const int* snapshots, const float* weights, int count,
                          float seconds);
void SuspendAudioMixer(AudioMixerRuntime& runtime);
void WakeAudioMixer(AudioMixerRuntime& runtime);
bool IsAudioMixerSuspended(const AudioMixerRuntime& runtime);

// The units' processing, on whatever thread runs them.
void ProcessAudioMixerFader(AudioMixerFader& fader, const float* in, float* out, unsigned frames, int channels);
void ProcessAudioMixerDuck(AudioMixerDuckState& state, const float* in, const float* sideChain, float* out,
                           unsigned frames, int channels, int sampleRate);
// The ducker's metering: 10 log10(envelope) and 20 log10(gain).
void GetAudioMixerDuckMetering(const AudioMixerDuckState& state, float* envelopeDecibels, float* gainDecibels);
// Sets up a fader record: averaging over 0.3 s, peak release over 1.7 s,
// a decay to 10^-0.5 each second, a hold of 2 s.
void InitAudioMixerFader(AudioMixerFader& fader, int sampleRate);
