/*
 * Turns a mixer's constant description into kit channel groups, DSP units and parameter arrays,
 * moves the parameters frame by frame and pushes the changed ones to the kit.
 * CreateAudioMixerRuntime builds it all in a fixed order and ends with a first
 * UpdateAudioMixerRuntime; ReleaseAudioMixerRuntime takes it down in reverse dependency order.
 * Transition and blend starts just record start values and progress, and the next update does the
 * moving. The process callbacks meet the update in relaxed atomics: fader gains, wet levels, duck
 * values, mean square and countdown. Sends add into side-chain buffers that receiving units read
 * and then clear.
 */
#include "audio/mixer/AudioMixerRuntime.h"
#include "audio/AudioEffectWrapper.h"
#include "audio/AudioManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "platform/fmod/Fmod.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
const char kRuntimeFile[] = "Runtime/Audio/mixer/audiomixerruntime";
// Marks a slot without a value. In lastApplied it differs from any finite value, so the first
// update counts such parameters as changed; in exposedOverrides it means that no override is set.
const float kNotSet = -std::numeric_limits<float>::infinity();

// Kit failures of the runtime go to the console; the step goes on.
bool KitOK(FMOD::RESULT result, int line)
{
    // The result is returned so that callers can chain dependent steps on it; callers that ignore
    // it carry on after the message.
    if (result == FMOD::OK)
        return true;
    PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", kRuntimeFile, line, FMOD::ErrorString(result), int(result));
    return false;
}

void LogMixerError(const char* message) { LogOutput(message, 0, "", 0, LogModeError, 0, 0); }

// Gives zeroed, constructed items from the mixer's allocator, or null for a count of zero or less
// and for a failed allocation. The count is not stored with the memory, so DeleteArray has to be
// given it again.
template<class T>
T* NewArray(AudioMixerAllocator& allocator, int count, size_t alignment)
{
    if (count <= 0)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * size_t(count), alignment);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(T) * size_t(count));
    T* items = static_cast<T*>(memory);
    for (int i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

// Destroys the items, returns the memory to the same allocator and nulls the caller's pointer, so
// a second call does nothing. The count matters only for types whose destructor does something.
template<class T>
void DeleteArray(AudioMixerAllocator& allocator, T*& items, int count)
{
    if (items == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        items[i].~T();
    allocator.Free(items);
    items = nullptr;
}

// The built-in kinds that read a side-chain buffer; each takes one from the pool while the runtime
// is built.
bool IsReceiving(int32_t kind) { return kind == kMixerEffectDuckVolume || kind == kMixerEffectReceive; }

// ---------------------------------------------------------------- the units

AudioMixerEffectRecord* RecordOf(AudioEffectState* state) { return static_cast<AudioMixerEffectRecord*>(state->effectData); }

// Samples in an interleaved block. A negative channel count becomes 0, since the cast to size_t
// would otherwise make it enormous.
size_t BlockSize(unsigned length, int channels) { return size_t(length) * size_t(std::max(channels, 0)); }

// The effect's record must already be in effectData when the kit creates the unit. A non-zero
// result reports failure, either for a missing record or for a duck state that could not be made.
int DuckCreate(AudioEffectState* state)
{
    AudioMixerEffectRecord* record = RecordOf(state);
    if (record == nullptr)
        return 1;
    record->duck = QuarnNew<AudioMixerDuckState>(kMemAudio);
    return record->duck != nullptr ? 0 : 1;
}

// Frees the duck state but not the record, which belongs to the runtime's effects array. That
// array must therefore outlive the unit.
int DuckRelease(AudioEffectState* state)
{
    AudioMixerEffectRecord* record = RecordOf(state);
    if (record != nullptr)
    {
        QuarnDelete(record->duck, kMemAudio);
        record->duck = nullptr;
    }
    return 0;
}

// Ducks the input by the level of what sends have put into the side-chain buffer. Without a duck
// state, without a buffer or with differing channel counts the block is copied through unducked.
int DuckProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    AudioMixerEffectRecord* record = RecordOf(state);
    const size_t count = BlockSize(length, outChannels);
    if (record == nullptr || record->duck == nullptr || inChannels != outChannels)
    {
        std::copy(in, in + count, out);
        return 0;
    }
    float* sideChain = state->sidechainBuffer;
    // The buffer was sized from the kit's block length and output channels at creation. With 1024
    // frames and 2 channels it holds 2048 samples, so a 6-channel block of 6144 would run past its
    // end and is passed through.
    if (sideChain == nullptr || count > record->sideChainLength)
    {
        std::copy(in, in + count, out);
        return 0;
    }
    ProcessAudioMixerDuck(*record->duck, in, sideChain, out, length, outChannels,
                          int(state->sampleRate != 0 ? state->sampleRate : 48000));
    // What was received is used: the next block starts from silence.
    std::fill(sideChain, sideChain + count, 0.0f);
    return 0;
}

// The index follows the order of g_DuckParameters and of the values array. A bad index is ignored
// and still returns 0. The store is relaxed because each value stands alone and the processing
// loads it afresh per block.
int DuckSetParameter(AudioEffectState* state, int index, float value)
{
    AudioMixerEffectRecord* record = RecordOf(state);
    if (record == nullptr || record->duck == nullptr || index < 0 || index >= 7)
        return 0;
    record->duck->values[index].store(value, std::memory_order_relaxed);
    return 0;
}

// Leaves both outputs untouched for an index outside 0 to 6. No text form is offered, so the text
// is set to an empty string.
int DuckGetParameter(AudioEffectState* state, int index, float* value, char* valueText)
{
    AudioMixerEffectRecord* record = RecordOf(state);
    if (record == nullptr || record->duck == nullptr || index < 0 || index >= 7)
        return 0;
    if (value != nullptr)
        *value = record->duck->values[index].load(std::memory_order_relaxed);
    if (valueText != nullptr)
        valueText[0] = '\0';
    return 0;
}

// Adds what the sends have gathered to the unit's own input. The buffer's length is checked as in
// DuckProcess.
int ReceiveProcess(AudioEffectState* state, float* in, float* out, unsigned length, int, int outChannels)
{
    AudioMixerEffectRecord* record = RecordOf(state);
    const size_t count = BlockSize(length, outChannels);
    float* sideChain = state->sidechainBuffer;
    if (record == nullptr || sideChain == nullptr || count > record->sideChainLength)
    {
        std::copy(in, in + count, out);
        return 0;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] + sideChain[i];
    // Sends add to this buffer and never overwrite it, so without the clearing each block would
    // pile up on the ones before.
    std::fill(sideChain, sideChain + count, 0.0f);
    return 0;
}

// Passes its input on unchanged and adds a copy, scaled by the wet level, to the target's
// side-chain buffer. At a wet level of -20 dB the gain is about 0.1, so a sample of 0.5 adds about
// 0.05.
int SendProcess(AudioEffectState* state, float* in, float* out, unsigned length, int, int outChannels)
{
    AudioMixerEffectRecord* record = RecordOf(state);
    const size_t count = BlockSize(length, outChannels);
    std::copy(in, in + count, out);
    // The sender's own sideChainLength also bounds the target buffer, because all records get the
    // same length.
    if (record == nullptr || record->sendTarget == nullptr || count > record->sideChainLength)
        return 0;
    const float wet = record->wetLevel.load(std::memory_order_relaxed);
    // Added rather than assigned, so that several sends can feed one receiver within a block.
    for (size_t i = 0; i < count; ++i)
        record->sendTarget[i] += in[i] * wet;
    return 0;
}

// Serves both fader definitions. Here effectData holds an AudioMixerFader and not an effect
// record, so RecordOf must not be used on this state.
int FaderProcess(AudioEffectState* state, float* in, float* out, unsigned length, int, int outChannels)
{
    AudioMixerFader* fader = static_cast<AudioMixerFader*>(state->effectData);
    if (fader == nullptr)
    {
        std::copy(in, in + BlockSize(length, outChannels), out);
        return 0;
    }
    ProcessAudioMixerFader(*fader, in, out, length, outChannels);
    return 0;
}

// The duck definition keeps a pointer to this table, so it has static storage; Definition fills
// both tables.
AudioEffectParameterDefinition g_DuckParameters[7];
AudioEffectDefinition g_Definitions[5];
const char* const kDefinitionNames[5] = {"Duck Volume", "Receive", "Send", "EmbeddedFader", "VUFader"};
// These values index g_Definitions, kDefinitionNames and the runtime's wrappers, so the three must
// keep the same order and size.
enum
{
    kDefDuck,
    kDefReceive,
    kDefSend,
    kDefEmbeddedFader,
    kDefVUFader
};

// Clearing first and copying one character less than the field holds guarantees a terminator,
// which strncpy omits when it truncates. The description is kept as a pointer, so its text must
// live as long as the table.
void SetParameter(AudioEffectParameterDefinition& p, const char* name, const char* unit, const char* description, float min,
                  float max, float defaultValue)
{
    std::memset(&p, 0, sizeof(p));
    std::strncpy(p.name, name, sizeof(p.name) - 1);
    std::strncpy(p.unit, unit, sizeof(p.unit) - 1);
    p.description = description;
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
}

// Fills the tables on the first call through a static initializer, which the language runs once
// even when threads race to it.
const AudioEffectDefinition& Definition(int which)
{
    static const bool made = [] {
        // The defaults here repeat those in the AudioMixerDuckState constructor, and the positions
        // match its values array; both places have to change together.
        SetParameter(g_DuckParameters[0], "Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f,
                     0.0f, -10.0f);
        SetParameter(g_DuckParameters[1], "Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f);
        SetParameter(g_DuckParameters[2], "Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f);
        SetParameter(g_DuckParameters[3], "Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f,
                     0.3f);
        SetParameter(g_DuckParameters[4], "Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f);
        SetParameter(g_DuckParameters[5], "Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f);
        SetParameter(g_DuckParameters[6], "Sidechain Mix", "%",
                     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.",
                     0.0f, 1.0f, 1.0f);
        for (int i = 0; i < 5; ++i)
        {
            AudioEffectDefinition& d = g_Definitions[i];
            std::memset(&d, 0, sizeof(d));
            d.structSize = sizeof(AudioEffectDefinition);
            d.parameterStructSize = sizeof(AudioEffectParameterDefinition);
            std::strncpy(d.name, kDefinitionNames[i], sizeof(d.name) - 1);
        }
        AudioEffectDefinition& duck = g_Definitions[kDefDuck];
        duck.flags = kAudioEffectDefinitionFlagSidechain;
        duck.parameterCount = 7;
        duck.parameterDefinitions = g_DuckParameters;
        duck.create = &DuckCreate;
        duck.release = &DuckRelease;
        duck.process = &DuckProcess;
        duck.setFloatParameter = &DuckSetParameter;
        duck.getFloatParameter = &DuckGetParameter;
        // Receive and duck declare a side chain because they read one. Send declares none, as it
        // reaches its target's buffer through its record.
        g_Definitions[kDefReceive].flags = kAudioEffectDefinitionFlagSidechain;
        g_Definitions[kDefReceive].process = &ReceiveProcess;
        g_Definitions[kDefSend].process = &SendProcess;
        g_Definitions[kDefEmbeddedFader].process = &FaderProcess;
        g_Definitions[kDefVUFader].process = &FaderProcess;
        return true;
    }();
    (void)made;
    return g_Definitions[which];
}

// Makes a wrapper on first use and shares it among all units of that kind in this runtime.
// ReleaseAudioMixerRuntime deletes it after the units made from it.
AudioEffectWrapper* WrapperFor(AudioMixerRuntime& runtime, int which)
{
    if (runtime.wrappers[which] == nullptr)
        runtime.wrappers[which] = QuarnNew<AudioEffectWrapper>(kMemAudio, Definition(which), false);
    return runtime.wrappers[which];
}

void ReportInstantiation(int type)
{
    char message[256];
    std::snprintf(message, sizeof(message),
                  "AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to "
                  "support it.\n",
                  type);
    LogMixerError(message);
}

// Compares at most 32 characters, so longer names that agree that far count as equal, and the
// first match wins. Returns null when no registered wrapper has the name.
AudioEffectWrapper* FindPlugin(const char* name)
{
    int count = 0;
    AudioEffectWrapper** wrappers = GetAudioEffectWrappers(&count);
    for (int i = 0; i < count; ++i)
        if (wrappers[i] != nullptr && std::strncmp(wrappers[i]->GetDefinition().name, name, 32) == 0)
            return wrappers[i];
    return nullptr;
}

// Searches the group and the groups below it for a playing channel and stops at the first one
// found. A kit call that fails counts as nothing playing at that spot.
bool AnyChannelPlays(FMOD::ChannelGroup* group, int depth)
{
    // Bounds the recursion: groups nested more than 64 levels below the start are treated as
    // silent.
    if (group == nullptr || depth > 64)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD::OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD::OK && channel != nullptr &&
                channel->isPlaying(&playing) == FMOD::OK && playing)
                return true;
        }
    int children = 0;
    if (group->getNumGroups(&children) == FMOD::OK)
        for (int i = 0; i < children; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD::OK && AnyChannelPlays(child, depth + 1))
                return true;
        }
    return false;
}

// The head unit of group 0, whose active state stands for the whole mixer being awake or
// suspended. Null when the group was not made or the kit refuses.
FMOD::DSP* MasterHead(const AudioMixerRuntime& runtime)
{
    FMOD::DSP* head = nullptr;
    if (runtime.groups == nullptr || runtime.groups[0] == nullptr || runtime.groups[0]->getDSPHead(&head) != FMOD::OK)
        return nullptr;
    return head;
}
} // namespace

// ---------------------------------------------------------------- arithmetic

float AudioMixerFastExp2(float x)
{
    // Held to the exponents a float has (NaN as the smallest), so that the
    // whole part always converts: beyond them the result is 0 or infinite.
    float y = x * 3.322996f;
    // The negated comparison is deliberate: comparisons with NaN are false, so NaN takes this
    // branch, where y <= -127 would let it through.
    if (!(y > -127.0f))
        y = -127.0f;
    else if (y > 128.0f)
        y = 128.0f;
    // Floor, not truncation, keeps f in 0 to 1 for negative values too: -3.3 gives whole -4 and f
    // 0.7.
    const float whole = std::floor(y);
    const float f = y - whole;
    // The quadratic stands in for 2^f and gives 1 at f = 0 and 2 at f = 1, so neighbouring pieces
    // join. As y is x times roughly log2(10), the result approximates 10^x despite the name: x = 1
    // gives about 10.03.
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * std::ldexp(1.0f, int(whole));
}

// Amplitude gain: 0 dB gives exactly 1 and -20 dB about 0.1. From -80 dB down the result is
// exactly 0, which the bypass decision relies on when it compares wet levels with 0.
float AudioMixerLevelToGain(float decibels) { return decibels <= -80.0f ? 0.0f : AudioMixerFastExp2(decibels * 0.05f); }

// Power instead of amplitude, hence a tenth and not a twentieth. The result is on the scale of a
// fader's mean square: -80 dB becomes about 1e-8.
float AudioMixerThresholdToPower(float decibels) { return AudioMixerFastExp2(decibels * 0.1f); }

// Value at progress p, where 0 is the start and 1 the end. From -80 to 0 at p = 0.5, linear and
// smooth step give -40, squared -60 and square root about -23.4, while brickwall start is already
// at 0 and brickwall end still at -80.
float AudioMixerTransitionValue(int32_t curve, float start, float target, float p)
{
    switch (curve)
    {
    case kMixerTransitionLinear:
        return start + p * (target - start);
    case kMixerTransitionSmoothStep:
    {
        const float q = std::max(p, 0.0f);
        return start + (3.0f * q * q - 2.0f * q * q * q) * (target - start);
    }
    case kMixerTransitionSquared:
        return start + p * p * (target - start);
    case kMixerTransitionSquareRoot:
        // Without the clamp a negative progress would make the square root NaN.
        return start + std::sqrt(std::max(p, 0.0f)) * (target - start);
    case kMixerTransitionBrickwallStart:
        // The jump comes with the first real progress; at exactly 0 the start value still holds.
        return p > 1e-9f ? target : start;
    case kMixerTransitionBrickwallEnd:
        return p >= 1.0f ? target : start;
    // An unknown curve number yields 0 whatever the start and target are.
    default:
        return 0.0f;
    }
}

// The named effect's wet gain is the share its dry partner gives up: the
// dry path carries the named effect's wet level itself.
float AudioMixerDryFactor(float namedWetLevel) { return std::min(std::max(namedWetLevel, 0.0f), 1.0f); }

// Same order and numbers as the defaults in Definition, so a fresh unit processes properly before
// any parameter has been set.
AudioMixerDuckState::AudioMixerDuckState()
{
    const float defaults[7] = {-10.0f, 2.0f, 0.1f, 0.3f, 0.0f, 10.0f, 1.0f};
    for (int i = 0; i < 7; ++i)
        values[i].store(defaults[i], std::memory_order_relaxed);
}

// Sets the coefficients that depend on the sample rate and leaves flags and gains alone;
// CreateAudioMixerRuntime relies on this when it sets a meter's flags before the call.
void InitAudioMixerFader(AudioMixerFader& fader, int sampleRate)
{
    const float rate = float(sampleRate);
    fader.averaging = AudioSmoothingFactor(0.99f, 0.3f * rate);
    fader.peakRelease = 1.0f - AudioSmoothingFactor(0.9f, 1.7f * rate);
    // Applied once per sample, this multiplies to 10^-0.5 over a second, so a held level falls by
    // 10 dB per second.
    fader.peakDecay = std::pow(10.0f, -0.5f / rate);
    // Two seconds of hold, which is 96000 samples at 48000 Hz.
    fader.holdSamples = uint32_t(2 * sampleRate);
}

// Runs up to three stages chosen by the flag bits: gain, metering and level detection. The last
// two read the output and so measure the signal after the gain. Flags and target are loaded once,
// which keeps them constant within a block.
void ProcessAudioMixerFader(AudioMixerFader& fader, const float* in, float* out, unsigned frames, int channels)
{
    const size_t count = BlockSize(frames, channels);
    const uint32_t flags = fader.flags.load(std::memory_order_relaxed);
    const float target = fader.targetGain.load(std::memory_order_relaxed);
    // A target within 0.001 of 1 counts as unity and needs no multiplication. The test on frames
    // guards the division below.
    if ((flags & kMixerFaderBitFader) != 0 && std::fabs(target - 1.0f) >= 0.001f && frames > 0)
    {
        // The gain ramps across the block so that a new target causes no audible step. From 1 to
        // 0.5 over 1000 frames the step is -0.0005, and the last frame gets 0.5005.
        const float step = (target - fader.currentGain) / float(frames);
        float gain = fader.currentGain;
        for (unsigned f = 0; f < frames; ++f, gain += step)
            for (int c = 0; c < channels; ++c)
                out[size_t(f) * size_t(channels) + size_t(c)] = in[size_t(f) * size_t(channels) + size_t(c)] * gain;
        // Set to the target itself, so that rounding in the ramp does not add up from block to
        // block.
        fader.currentGain = target;
    }
    else if (out != in)
        std::copy(in, in + count, out);
    if ((flags & kMixerFaderBitMeter) != 0)
    {
        float rms = 0.0f, peak = 0.0f, heldRMS = 0.0f, heldPeak = 0.0f;
        // Channels beyond kMixerMeterChannels are played but not metered.
        const int metered = std::min(channels, kMixerMeterChannels);
        for (int c = 0; c < metered; ++c)
        {
            for (unsigned f = 0; f < frames; ++f)
            {
                const float x = out[size_t(f) * size_t(channels) + size_t(c)];
                float& ms = fader.channelMeanSquare[c];
                // Smooths the squared sample towards its mean. The tiny constant keeps the value
                // from decaying into denormal numbers during silence, which can be slow to
                // compute.
                ms += (x * x - ms) * fader.averaging + 1e-16f;
                float& p = fader.channelPeak[c];
                const float a = std::fabs(x);
                // The peak rises at once and falls gradually by peakRelease.
                p = a >= p ? a : p * fader.peakRelease + 1e-16f;
                const float r = std::sqrt(ms);
                // Held level: a new maximum restarts the hold, then the hold runs out sample by
                // sample, and only after that does the level decay. The peak below works the same
                // way.
                if (r >= fader.heldRMS[c])
                {
                    fader.heldRMS[c] = r;
                    fader.holdRMSLeft[c] = fader.holdSamples;
                }
                else if (fader.holdRMSLeft[c] > 0)
                    --fader.holdRMSLeft[c];
                else
                    fader.heldRMS[c] *= fader.peakDecay;
                if (p >= fader.heldPeak[c])
                {
                    fader.heldPeak[c] = p;
                    fader.holdPeakLeft[c] = fader.holdSamples;
                }
                else if (fader.holdPeakLeft[c] > 0)
                    --fader.holdPeakLeft[c];
                else
                    fader.heldPeak[c] *= fader.peakDecay;
            }
            // The published figures are those of the loudest metered channel, not a sum or an
            // average over channels.
            rms = std::max(rms, std::sqrt(fader.channelMeanSquare[c]));
            peak = std::max(peak, fader.channelPeak[c]);
            heldRMS = std::max(heldRMS, fader.heldRMS[c]);
            heldPeak = std::max(heldPeak, fader.heldPeak[c]);
        }
        fader.rms.store(rms, std::memory_order_relaxed);
        fader.peak.store(peak, std::memory_order_relaxed);
        fader.heldRMSLevel.store(heldRMS, std::memory_order_relaxed);
        fader.heldPeakLevel.store(heldPeak, std::memory_order_relaxed);
    }
    if ((flags & kMixerFaderBitLevelDetection) != 0)
    {
        // Level detection for suspending: follows the largest channel of each frame, so a mixer
        // with sound in a single channel does not count as silent. UpdateAudioMixerRuntime
        // compares the result with its threshold.
        float ms = fader.meanSquare.load(std::memory_order_relaxed);
        for (unsigned f = 0; f < frames; ++f)
        {
            float largest = 0.0f;
            for (int c = 0; c < channels; ++c)
                largest = std::max(largest, std::fabs(out[size_t(f) * size_t(channels) + size_t(c)]));
            ms += (largest * largest - ms) * fader.averaging + 1e-16f;
        }
        fader.meanSquare.store(ms, std::memory_order_relaxed);
        // A wake on the main thread may reset the countdown meanwhile: the
        // exchange keeps its value then.
        int64_t left = fader.countdown.load(std::memory_order_relaxed);
        // A positive countdown is the number of samples to play before suspending is allowed:
        // 48000 less a block of 1024 leaves 46976. It stops at 0, and the -1 set on suspending is
        // left alone.
        if (left > 0)
            fader.countdown.compare_exchange_strong(left, std::max<int64_t>(0, left - int64_t(frames)),
                                                    std::memory_order_relaxed);
    }
}

// A compressor steered by the side chain. It follows the power of the detected signal, scales it
// so that 1 means exactly at the threshold, and derives a gain for the input. One envelope serves
// all channels and advances once per interleaved sample.
void ProcessAudioMixerDuck(AudioMixerDuckState& state, const float* in, const float* sideChain, float* out,
                           unsigned frames, int channels, int sampleRate)
{
    float v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = state.values[i].load(std::memory_order_relaxed);
    const float threshold = v[0], ratio = v[1], attack = v[2], release = v[3], makeUpGain = v[4], knee = v[5], mix = v[6];
    // Because the envelope advances per sample and not per frame, the rate is multiplied by the
    // channel count.
    const float rc = float(sampleRate) * float(channels);
    // After the attack time about 1% of the distance to a steady level is left. For 0.1 s at 48000
    // Hz and 2 channels that is 9600 steps and a coefficient near 0.00048. A time of 0 gives 1, so
    // the envelope follows at once.
    const float attackCoefficient = attack * rc > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / (attack * rc)) : 1.0f;
    const float releaseCoefficient = release * rc > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / (release * rc)) : 1.0f;
    const float makeUp = std::pow(10.0f, 0.05f * makeUpGain);
    // Inverse of the threshold as power: -10 dB gives 10, so an envelope of 0.1 becomes a level of
    // 1.
    const float t = std::pow(10.0f, -0.1f * threshold);
    // Lower edge of the knee as power; the upper edge is 1/k. A 10 dB knee runs from 0.1 to 10, or
    // 10 dB to either side of the threshold.
    const float k = std::pow(10.0f, -0.1f * knee);
    // Exponent from power level to amplitude gain; the half converts power to amplitude. Ratio 2
    // gives -0.25, so 20 dB above the threshold (level 100) the gain is about 0.316, or -10 dB. A
    // ratio below 1 makes it positive and raises loud signals instead.
    const float slope = 0.5f * (1.0f / ratio - 1.0f);
    // With a knee of 0 both edges are 1 and the middle branch below is never taken; the divisor
    // merely stays non-zero.
    const float kneeDivisor = knee > 0.0f ? knee : 1.0f;
    const size_t count = BlockSize(frames, channels);
    float envelope = state.envelope.load(std::memory_order_relaxed);
    float gain = state.gain.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i)
    {
        const float x = in[i];
        // A mix of 1 listens to the side chain alone, 0 to the input alone.
        const float detected = x + (sideChain[i] - x) * mix;
        // The small offset keeps the detected power above zero for silent input.
        const float u = detected * detected + 1e-11f;
        envelope += (u - envelope) * (u > envelope ? attackCoefficient : releaseCoefficient) + 1e-16f;
        const float level = t * envelope;
        if (level < k)
            gain = makeUp;
        else if (level < 1.0f / k)
        {
            // Decibels above the knee's lower edge. The quadratic meets both neighbours: with knee
            // 10 and slope -0.25, w = 0 leaves the make-up gain alone, and w = 20 gives 10^-0.25,
            // the same as the last branch at level 10.
            const float w = 10.0f * std::log10(level) + knee;
            gain = makeUp * std::pow(10.0f, w * w * 0.025f * slope / kneeDivisor);
        }
        else
            gain = makeUp * std::pow(level, slope);
        out[i] = x * gain;
    }
    // Carried into the next block so that the envelope does not restart, and read by
    // GetAudioMixerDuckMetering.
    state.envelope.store(envelope, std::memory_order_relaxed);
    state.gain.store(gain, std::memory_order_relaxed);
}

// The envelope is a power and the gain an amplitude, hence the factors 10 and 20: an envelope of
// 0.01 reads as -20 dB, a gain of 0.5 as about -6 dB. Either pointer may be null.
void GetAudioMixerDuckMetering(const AudioMixerDuckState& state, float* envelopeDecibels, float* gainDecibels)
{
    if (envelopeDecibels != nullptr)
        *envelopeDecibels = 10.0f * std::log10(state.envelope.load(std::memory_order_relaxed));
    if (gainDecibels != nullptr)
        *gainDecibels = 20.0f * std::log10(state.gain.load(std::memory_order_relaxed));
}

// ---------------------------------------------------------------- the record

AudioMixerRuntime* CreateAudioMixerRuntime(const AudioMixerConstant& constant, FMOD::System* system,
                                           AudioMixerAllocator& allocator, int startSnapshot, bool suspend)
{
    if (system == nullptr || !constant.IsConsistent())
        return nullptr;
    const int snapshots = int(constant.snapshots.size());
    // With no snapshots this yields 0, and the update's range check then skips the snapshot step.
    startSnapshot = std::max(0, std::min(startSnapshot, snapshots - 1));

    void* memory = allocator.Allocate(sizeof(AudioMixerRuntime), 8);
    if (memory == nullptr)
        return nullptr;
    AudioMixerRuntime* runtime = new (memory) AudioMixerRuntime();
    AudioMixerRuntime& r = *runtime;
    // Description and allocator are kept as pointers, so both must outlive the runtime; releasing
    // reads them again.
    r.constant = &constant;
    r.allocator = &allocator;
    r.system = system;
    r.groupCount = int(constant.groups.size());
    r.effectCount = int(constant.effects.size());
    r.parameterCount = constant.parameterCount;
    r.groups = NewArray<FMOD::ChannelGroup*>(allocator, r.groupCount, 8);
    r.vuFaders = NewArray<FMOD::DSP*>(allocator, r.groupCount, 8);
    r.embeddedFaders = NewArray<AudioMixerFader>(allocator, r.groupCount, 8);
    r.meters = NewArray<AudioMixerFader>(allocator, r.groupCount, 8);
    r.muted = NewArray<uint8_t>(allocator, r.groupCount, 1);
    r.effects = NewArray<AudioMixerEffectRecord>(allocator, r.effectCount, 8);
    // Groups without a valid parent, and the master itself, are hung below this muted group, so
    // the mixer stays silent until its master is attached elsewhere.
    KitOK(system->createChannelGroup("MuteGroup", &r.muteGroup), __LINE__);
    if (r.muteGroup != nullptr)
        KitOK(r.muteGroup->setMute(true), __LINE__);

    int rate = 0, channels = 0, buffers = 0;
    unsigned length = 0;
    // If the kit cannot say, both are zeroed and the fallbacks of 48000 Hz and 8 channels take
    // over.
    if (!KitOK(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr), __LINE__))
        rate = channels = 0;
    r.sampleRate = rate > 0 ? rate : 48000;
    r.outputChannels = channels > 0 ? channels : 8;
    if (KitOK(system->getDSPBufferSize(&length, &buffers), __LINE__) && length > 0)
        r.bufferLength = length;

    for (int g = 0; g < r.groupCount; ++g)
    {
        // At first each group's meter record is its fader; an embedded fader effect takes that
        // role away further down.
        r.meters[g].flags.store(kMixerFaderBitFader, std::memory_order_relaxed);
        // The meter record meters and detects levels with the fader's
        // coefficients.
        InitAudioMixerFader(r.meters[g], r.sampleRate);
        KitOK(system->createChannelGroup(constant.GetGroupName(g), &r.groups[g]), __LINE__);
    }
    // A second loop, because a parent may have a higher index than its child and all groups must
    // exist before they are joined.
    for (int g = 0; g < r.groupCount; ++g)
    {
        const int parent = constant.groups[size_t(g)].parentIndex;
        FMOD::ChannelGroup* above = g == 0 || parent < 0 || parent >= r.groupCount ? r.muteGroup : r.groups[parent];
        if (g == 0)
            above = r.muteGroup;
        if (above != nullptr && r.groups[g] != nullptr)
            KitOK(above->addGroup(r.groups[g]), __LINE__);
    }

    // Samples per side-chain buffer, 2048 for 1024 frames and 2 channels. The pool is one
    // allocation, cut into slices of this length.
    const uint32_t sideLength = r.bufferLength * uint32_t(r.outputChannels);
    r.sideChainPool = NewArray<float>(allocator, int(sideLength) * std::max(constant.sideChainBufferCount, 0), 4);
    int nextBuffer = 0;
    // Hands out slices in effect order. Once the pool is used up it returns null, and built-in
    // receivers without a buffer just pass their input on.
    auto takeBuffer = [&]() -> float* {
        if (r.sideChainPool == nullptr || nextBuffer >= constant.sideChainBufferCount)
            return nullptr;
        return r.sideChainPool + size_t(nextBuffer++) * sideLength;
    };
    // Buffers are given out in a pass of their own, before any unit is made, because a send may
    // target an effect that comes later in the list.
    for (int e = 0; e < r.effectCount; ++e)
    {
        const AudioMixerConstant::Effect& effect = constant.effects[size_t(e)];
        AudioMixerEffectRecord& record = r.effects[e];
        record.sideChainLength = sideLength;
        if (IsReceiving(effect.kind))
            record.sideChain = takeBuffer();
        else if (effect.kind >= kMixerEffectFirstPlugin)
        {
            const size_t entry = size_t(effect.kind - kMixerEffectFirstPlugin);
            if (entry < constant.pluginNames.size())
                if (AudioEffectWrapper* plugin = FindPlugin(constant.pluginNames[entry].c_str()))
                    if ((plugin->GetDefinition().flags & kAudioEffectDefinitionFlagSidechain) != 0)
                        record.sideChain = takeBuffer();
        }
    }

    for (int e = 0; e < r.effectCount; ++e)
    {
        const AudioMixerConstant::Effect& effect = constant.effects[size_t(e)];
        AudioMixerEffectRecord& record = r.effects[e];
        const int g = effect.groupIndex;
        // The record then keeps a null unit, which later steps test for and skip.
        if (g < 0 || g >= r.groupCount)
            continue;
        FMOD::DSP* dsp = nullptr;
        bool reported = false;
        // The number for the failure message: 1 for the built-in kinds, replaced below for kit
        // types and plug-ins.
        int type = 1;
        switch (effect.kind)
        {
        case kMixerEffectDuckVolume:
            dsp = WrapperFor(r, kDefDuck)->CreateInstance(system, &record, record.sideChain);
            break;
        case kMixerEffectReceive:
            dsp = WrapperFor(r, kDefReceive)->CreateInstance(system, &record, record.sideChain);
            break;
        case kMixerEffectSend:
        {
            const int target = effect.sendTargetEffectIndex;
            // A send whose target is out of range or has no buffer gets no unit, and nothing is
            // logged.
            if (target < 0 || target >= r.effectCount || r.effects[target].sideChain == nullptr)
                continue;
            record.sendTarget = r.effects[target].sideChain;
            dsp = WrapperFor(r, kDefSend)->CreateInstance(system, &record, nullptr);
            break;
        }
        case kMixerEffectEmbeddedFader:
        {
            // The embedded fader applies the group's volume at the effect's own place in the
            // chain. The fader bit moves from the meter record to it, since otherwise the gain
            // would be applied twice.
            AudioMixerFader& fader = r.embeddedFaders[g];
            InitAudioMixerFader(fader, r.sampleRate);
            fader.flags.fetch_or(kMixerFaderBitFader, std::memory_order_relaxed);
            r.meters[g].flags.fetch_and(~kMixerFaderBitFader, std::memory_order_relaxed);
            dsp = WrapperFor(r, kDefEmbeddedFader)->CreateInstance(system, &fader, nullptr);
            break;
        }
        default:
            if (effect.kind >= kMixerEffectFirstPlugin)
            {
                type = 0;
                const size_t entry = size_t(effect.kind - kMixerEffectFirstPlugin);
                const char* name = entry < constant.pluginNames.size() ? constant.pluginNames[entry].c_str() : "";
                AudioEffectWrapper* plugin = FindPlugin(name);
                if (plugin != nullptr)
                    dsp = plugin->CreateInstance(system, nullptr, record.sideChain);
                if (dsp == nullptr)
                {
                    char message[512];
                    std::snprintf(message, sizeof(message),
                                  "Audio effect %s could not be found. Check that the project contains the correct "
                                  "native audio plugin libraries and that the importer settings are set up correctly.",
                                  plugin != nullptr ? plugin->GetDefinition().name : name);
                    LogMixerError(message);
                    // A plug-in that was not found is reported by this message alone; one that was
                    // found but gave no unit also gets the general message below.
                    reported = plugin == nullptr;
                }
            }
            else if (effect.kind == kMixerEffectKitType1 || effect.kind >= 1)
            {
                // Kind -1 stands for kit type 1; positive kinds are the kit's type number itself.
                type = effect.kind == kMixerEffectKitType1 ? 1 : effect.kind;
                if (system->createDSPByType(FMOD::DSP_TYPE(type), &dsp) != FMOD::OK)
                {
                    dsp = nullptr;
                    LogMixerError("Could not initialise internal audio effect");
                }
            }
            else
                type = 0;  // kind 0: no valid kind
            break;
        }
        if (dsp == nullptr)
        {
            if (!reported)
                ReportInstantiation(type);
            continue;
        }
        record.dsp = dsp;
        // Units stay bypassed while the chain is being built and are switched on after the
        // connections and values are in place.
        KitOK(dsp->setBypass(true), __LINE__);
        if (r.groups[g] != nullptr)
            KitOK(r.groups[g]->addDSP(dsp, nullptr), __LINE__);
    }

    // Made after all effects, so the fader unit joins the chain last. A group whose meter lost its
    // fader bit to an embedded fader gets none here.
    for (int g = 0; g < r.groupCount; ++g)
        if ((r.meters[g].flags.load(std::memory_order_relaxed) & (kMixerFaderBitFader | kMixerFaderBitMeter)) != 0)
        {
            r.vuFaders[g] = WrapperFor(r, kDefVUFader)->CreateInstance(system, &r.meters[g], nullptr);
            if (r.vuFaders[g] != nullptr && r.groups[g] != nullptr)
                KitOK(r.groups[g]->addDSP(r.vuFaders[g], nullptr), __LINE__);
        }

    for (int e = 0; e < r.effectCount; ++e)
    {
        const AudioMixerConstant::Effect& effect = constant.effects[size_t(e)];
        AudioMixerEffectRecord& record = r.effects[e];
        // Full wet until the first update brings the real level; 0 where there is no unit.
        record.wetLevel.store(record.dsp != nullptr ? 1.0f : 0.0f, std::memory_order_relaxed);
        // Duck, receive and send get no dry path: the receiving units mix by themselves and a send
        // scales its own contribution.
        if (record.dsp == nullptr || effect.wetLevelIndex < 0 || effect.kind == kMixerEffectDuckVolume ||
            effect.kind == kMixerEffectReceive || effect.kind == kMixerEffectSend)
            continue;
        // Adds a parallel connection around the unit, from its input straight to its output, so
        // wet and dry can be mixed apart. This needs the finished chain: a unit inserted later
        // would sit between the wrong neighbours.
        FMOD::DSP *input = nullptr, *output = nullptr;
        if (KitOK(record.dsp->getInput(0, &input, nullptr), __LINE__) &&
            KitOK(record.dsp->getOutput(0, &output, &record.wet), __LINE__) && input != nullptr && output != nullptr)
            KitOK(output->addInput(input, &record.dry), __LINE__);
    }

    const int parameters = std::max(r.parameterCount, 0);
    r.startValues = NewArray<float>(allocator, parameters, 4);
    r.currentValues = NewArray<float>(allocator, parameters, 4);
    r.lastApplied = NewArray<float>(allocator, parameters, 4);
    r.targetValues = NewArray<float>(allocator, parameters, 4);
    r.changed = NewArray<uint8_t>(allocator, parameters, 1);
    r.exposedOverrides = NewArray<float>(allocator, int(constant.exposedParameters.size()), 4);
    // Start values come from snapshot 0, with 0 for values it lacks. The closing update replaces
    // the present values with those of the start snapshot.
    for (int p = 0; p < parameters; ++p)
    {
        r.lastApplied[p] = kNotSet;
        if (!constant.snapshots.empty() && size_t(p) < constant.snapshots[0].values.size())
            r.startValues[p] = constant.snapshots[0].values[size_t(p)];
    }
    for (size_t i = 0; i < constant.exposedParameters.size(); ++i)
        r.exposedOverrides[i] = kNotSet;
    r.progress = 1.0f;
    r.transitionLength = 0.0f;
    r.blend = false;
    r.currentSnapshot = startSnapshot;

    // Lifted before the closing update, so that the bypass decisions made there are not undone.
    for (int e = 0; e < r.effectCount; ++e)
        if (r.effects[e].dsp != nullptr)
            KitOK(r.effects[e].dsp->setBypass(false), __LINE__);
    for (int g = 0; g < r.groupCount; ++g)
        if (r.vuFaders[g] != nullptr)
            KitOK(r.vuFaders[g]->setBypass(false), __LINE__);
    // Level detection is switched on for the master alone, and without it the update never
    // suspends the mixer.
    if (suspend)
        r.meters[0].flags.fetch_or(kMixerFaderBitLevelDetection, std::memory_order_relaxed);
    // A transition length of 0 completes at once, so the start snapshot is applied in full. The
    // threshold lies above any ordinary mean square, so an idle mixer with detection on can be
    // suspended right here if its countdown is 0.
    UpdateAudioMixerRuntime(r, 0.0f, 10000.0f);
    return runtime;
}

// Null is accepted. With kitAlive false the kit's objects are taken as gone: no kit function is
// called and just the runtime's own memory is freed.
void ReleaseAudioMixerRuntime(AudioMixerRuntime* runtime, bool kitAlive)
{
    if (runtime == nullptr)
        return;
    AudioMixerRuntime& r = *runtime;
    // Fetched before the record is destroyed, as the last Free still needs it.
    AudioMixerAllocator& allocator = *r.allocator;
    // Units go before the effects array, because the duck's release callback reaches its state
    // through the record.
    for (int e = 0; kitAlive && e < r.effectCount; ++e)
        if (r.effects[e].dsp != nullptr)
        {
            KitOK(r.effects[e].dsp->release(), __LINE__);
            r.effects[e].dsp = nullptr;
        }
    for (int g = 0; kitAlive && g < r.groupCount; ++g)
        if (r.vuFaders[g] != nullptr)
        {
            KitOK(r.vuFaders[g]->release(), __LINE__);
            r.vuFaders[g] = nullptr;
        }
    // Children before their parents.
    for (int g = r.groupCount; kitAlive && g-- > 0;)
        if (r.groups[g] != nullptr)
        {
            KitOK(r.groups[g]->release(), __LINE__);
            r.groups[g] = nullptr;
        }
    if (kitAlive && r.muteGroup != nullptr)
        KitOK(r.muteGroup->release(), __LINE__);
    r.muteGroup = nullptr;
    // Runs the kit once after the releases, before the wrappers and the records its units pointed
    // to are freed.
    if (kitAlive)
        KitOK(r.system->update(), __LINE__);
    for (AudioEffectWrapper*& wrapper : r.wrappers)
    {
        if (wrapper != nullptr)
            QuarnDelete(wrapper, kMemAudio);
        wrapper = nullptr;
    }
    const int parameters = std::max(r.parameterCount, 0);
    DeleteArray(allocator, r.groups, r.groupCount);
    DeleteArray(allocator, r.vuFaders, r.groupCount);
    DeleteArray(allocator, r.embeddedFaders, r.groupCount);
    DeleteArray(allocator, r.meters, r.groupCount);
    DeleteArray(allocator, r.muted, r.groupCount);
    DeleteArray(allocator, r.effects, r.effectCount);
    DeleteArray(allocator, r.startValues, parameters);
    DeleteArray(allocator, r.currentValues, parameters);
    DeleteArray(allocator, r.lastApplied, parameters);
    DeleteArray(allocator, r.targetValues, parameters);
    DeleteArray(allocator, r.changed, parameters);
    // The count is read from the description, which must therefore still exist at this point.
    DeleteArray(allocator, r.exposedOverrides, int(r.constant->exposedParameters.size()));
    // Floats need no destruction, so a count of 0 is enough.
    DeleteArray(allocator, r.sideChainPool, 0);
    // The record was made by placement new in the allocator's memory, so it is destroyed by hand
    // and then freed.
    runtime->~AudioMixerRuntime();
    allocator.Free(runtime);
}

// Switches a unit off when it has nothing to contribute or is told to stop. Kit units and plug-ins
// are bypassed by a zero wet level, their group's setting or their own. A send is bypassed just at
// wet level 0, so one at 0.5 in a bypassed group keeps sending. The other built-in kinds are never
// bypassed here.
void ApplyAudioMixerEffectBypass(AudioMixerRuntime& r, int e)
{
    const AudioMixerConstant::Effect& effect = r.constant->effects[size_t(e)];
    AudioMixerEffectRecord& record = r.effects[e];
    if (record.dsp == nullptr)
        return;
    const float wet = record.wetLevel.load(std::memory_order_relaxed);
    const bool groupBypasses = effect.groupIndex >= 0 && effect.groupIndex < r.groupCount &&
                               r.constant->groups[size_t(effect.groupIndex)].bypassEffects;
    const bool bypass = (effect.kind >= 0 || (effect.kind == kMixerEffectSend && wet == 0.0f)) &&
                        (wet == 0.0f || groupBypasses || effect.bypass);
    bool current = false;
    // The kit is asked first and called again only when the state differs.
    if (KitOK(record.dsp->getBypass(&current), __LINE__) && current != bypass)
        KitOK(record.dsp->setBypass(bypass), __LINE__);
}

namespace
{
// Taking the present values as the start lets a new transition interrupt a running one without a
// jump. Negative, infinite or NaN lengths become 0, which the next update completes at once.
void StartFromPresentValues(AudioMixerRuntime& r, float seconds)
{
    for (int p = 0; p < std::max(r.parameterCount, 0); ++p)
        r.startValues[p] = r.currentValues[p];
    r.progress = 0.0f;
    r.transitionLength = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
}
} // namespace

// Clamps an out-of-range snapshot to the nearest one, where a blend would ignore it. Nothing
// reaches the kit before the next update.
void StartAudioMixerTransition(AudioMixerRuntime& r, int snapshot, float seconds)
{
    const int snapshots = int(r.constant->snapshots.size());
    if (snapshots == 0)
        return;
    StartFromPresentValues(r, seconds);
    r.currentSnapshot = std::max(0, std::min(snapshot, snapshots - 1));
    r.blend = false;
}

// Targets are the weighted mean of the snapshots' values: -20 with weight 1 and 0 with weight 3
// give -5. Returns false and changes nothing when no usable weight is left.
bool StartAudioMixerBlend(AudioMixerRuntime& r, const int* snapshots, const float* weights, int count, float seconds)
{
    const AudioMixerConstant& constant = *r.constant;
    const int parameters = std::max(r.parameterCount, 0);
    double total = 0.0;
    for (int i = 0; i < count; ++i)
        if (snapshots[i] >= 0 && size_t(snapshots[i]) < constant.snapshots.size() && weights[i] > 0.0f &&
            std::isfinite(weights[i]))
            total += double(weights[i]);
    if (total <= 0.0)
        return false;
    // Called after the weight check, so that a refused blend leaves a running transition as it
    // was.
    StartFromPresentValues(r, seconds);
    for (int p = 0; p < parameters; ++p)
    {
        double value = 0.0;
        for (int i = 0; i < count; ++i)
        {
            // Must accept the same entries as the sum above, or dividing by the total would skew
            // the mean.
            if (snapshots[i] < 0 || size_t(snapshots[i]) >= constant.snapshots.size() || !(weights[i] > 0.0f) ||
                !std::isfinite(weights[i]))
                continue;
            const std::vector<float>& values = constant.snapshots[size_t(snapshots[i])].values;
            value += double(weights[i]) * double(size_t(p) < values.size() ? values[size_t(p)] : 0.0f);
        }
        r.targetValues[p] = float(value / total);
    }
    // Makes the update move towards targetValues linearly; otherwise it would overwrite them from
    // the current snapshot.
    r.blend = true;
    return true;
}

// The kit's own active flag is the record of suspension. Without a master head, or when the kit
// call fails, the mixer counts as not suspended.
bool IsAudioMixerSuspended(const AudioMixerRuntime& runtime)
{
    FMOD::DSP* head = MasterHead(runtime);
    bool active = true;
    return head != nullptr && head->getActive(&active) == FMOD::OK && !active;
}

void SuspendAudioMixer(AudioMixerRuntime& runtime)
{
    if (FMOD::DSP* head = MasterHead(runtime))
        KitOK(head->setActive(false), __LINE__);
}

// On an active mixer this refills the countdown; on a suspended one it just activates the head,
// and the next wake that finds it active refills the countdown.
void WakeAudioMixer(AudioMixerRuntime& runtime)
{
    FMOD::DSP* head = MasterHead(runtime);
    if (head == nullptr)
        return;
    bool active = false;
    if (KitOK(head->getActive(&active), __LINE__) && active)
    {
        FMOD::System* system = nullptr;
        int rate = 0;
        if (head->getSystemObject(&system) == FMOD::OK && system != nullptr)
            system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        // One second of samples must then be played before the mixer may be suspended again.
        runtime.meters[0].countdown.store(rate > 0 ? rate : runtime.sampleRate, std::memory_order_relaxed);
    }
    KitOK(head->setActive(true), __LINE__);
}

// The order of the steps matters: values are settled first, then compared with those last applied,
// then sent on where they changed, and last recorded as applied. The threshold is a power like the
// mean square, not decibels.
void UpdateAudioMixerRuntime(AudioMixerRuntime& r, float deltaTime, float threshold)
{
    const AudioMixerConstant& constant = *r.constant;
    const int parameters = std::max(r.parameterCount, 0);
    // 1. Progress.
    if (r.transitionLength <= 0.0f)
        r.progress = 1.0f;
    else
        r.progress = std::min(1.0f, r.progress + deltaTime / r.transitionLength);
    // 2. New values.
    if (r.blend)
    {
        // From -20 to 0 at progress 0.25 this gives -15. Equal ends skip the arithmetic, so the
        // value stays exact.
        for (int p = 0; p < parameters; ++p)
            if (r.startValues[p] != r.targetValues[p])
                r.currentValues[p] = r.startValues[p] + r.progress * (r.targetValues[p] - r.startValues[p]);
            else
                r.currentValues[p] = r.startValues[p];
    }
    else if (r.currentSnapshot >= 0 && size_t(r.currentSnapshot) < constant.snapshots.size())
    {
        const AudioMixerConstant::Snapshot& snapshot = constant.snapshots[size_t(r.currentSnapshot)];
        for (int p = 0; p < parameters; ++p)
        {
            // Parameters beyond the snapshot's list move towards 0.
            const float target = size_t(p) < snapshot.values.size() ? snapshot.values[size_t(p)] : 0.0f;
            r.targetValues[p] = target;
            r.currentValues[p] = AudioMixerTransitionValue(snapshot.transition, r.startValues[p], target, r.progress);
        }
        // Recomputed from the same start and target with the entry's own curve, replacing the
        // common result; with repeated entries the last one wins.
        for (const std::pair<int, int32_t>& entry : snapshot.overrides)
            if (entry.first >= 0 && entry.first < parameters)
                r.currentValues[entry.first] = AudioMixerTransitionValue(entry.second, r.startValues[entry.first],
                                                                         r.targetValues[entry.first], r.progress);
    }
    // 3. Exposed overrides.
    for (size_t i = 0; i < constant.exposedParameters.size(); ++i)
    {
        const int p = constant.exposedParameters[i];
        // An override beats any snapshot value, and as it lands in currentValues a later
        // transition starts from it.
        if (r.exposedOverrides[i] != kNotSet && p >= 0 && p < parameters)
            r.currentValues[p] = r.exposedOverrides[i];
    }
    // 4. Changed flags.
    for (int p = 0; p < parameters; ++p)
        r.changed[p] = r.currentValues[p] != r.lastApplied[p] ? 1 : 0;
    // A negative index, meaning no such parameter, counts as unchanged, so callers need no check
    // before they use the index.
    auto changed = [&](int p) { return p >= 0 && p < parameters && r.changed[p] != 0; };
    // 5. Group volumes and pitches.
    for (int g = 0; g < r.groupCount; ++g)
    {
        const AudioMixerConstant::Group& group = constant.groups[size_t(g)];
        if (changed(group.volumeIndex))
        {
            const float gain = AudioMixerLevelToGain(r.currentValues[group.volumeIndex]);
            bool faded = false;
            for (AudioMixerFader* fader : {&r.embeddedFaders[g], &r.meters[g]})
                if ((fader->flags.load(std::memory_order_relaxed) & kMixerFaderBitFader) != 0)
                {
                    fader->targetGain.store(gain, std::memory_order_relaxed);
                    faded = true;
                }
            // A fader unit applies the gain; the group's own mixer gain
            // carries it only where no fader unit runs, so that it is never
            // applied twice.
            const bool unitRuns = r.vuFaders[g] != nullptr ||
                                  ((r.embeddedFaders[g].flags.load(std::memory_order_relaxed) & kMixerFaderBitFader) != 0);
            // At -20 dB with a fader unit, the unit gets about 0.1 and the group's own gain is 1.
            if (r.groups[g] != nullptr)
                KitOK(r.groups[g]->setMixerGain(faded && unitRuns ? 1.0f : gain), __LINE__);
        }
        if (changed(group.pitchIndex) && r.groups[g] != nullptr)
            KitOK(r.groups[g]->setPitch(std::max(r.currentValues[group.pitchIndex], 0.0f)), __LINE__);
    }
    // 6. Wet levels and bypass.
    for (int e = 0; e < r.effectCount; ++e)
    {
        const AudioMixerConstant::Effect& effect = constant.effects[size_t(e)];
        AudioMixerEffectRecord& record = r.effects[e];
        if (record.dsp == nullptr || !changed(effect.wetLevelIndex))
            continue;
        const float wet = AudioMixerLevelToGain(r.currentValues[effect.wetLevelIndex]);
        // Stored before the bypass decision below, which reads it; a send's processing picks it up
        // from here as well.
        record.wetLevel.store(wet, std::memory_order_relaxed);
        if (record.wet != nullptr)
            KitOK(record.wet->setMix(wet), __LINE__);
        if (record.dry != nullptr)
        {
            float factor = 1.0f;
            const int named = effect.dryLevelEffectIndex;
            if (named >= 0 && named < r.effectCount && r.effects[named].dry != nullptr)
                factor = AudioMixerDryFactor(r.effects[named].wetLevel.load(std::memory_order_relaxed));
            // With a wet level of 0.25 the dry path carries 0.75; if the named effect's wet level
            // is 0.5, that becomes 0.375.
            KitOK(record.dry->setMix((1.0f - wet) * factor), __LINE__);
        }
        ApplyAudioMixerEffectBypass(r, e);
    }
    // 7. Effect parameters by their position in the effect's list.
    for (int e = 0; e < r.effectCount; ++e)
    {
        const AudioMixerConstant::Effect& effect = constant.effects[size_t(e)];
        AudioMixerEffectRecord& record = r.effects[e];
        if (record.dsp == nullptr)
            continue;
        // The position in the list is the unit's parameter number, while the entry is the index
        // into the mixer's values.
        for (size_t i = 0; i < effect.parameterIndices.size(); ++i)
            if (changed(effect.parameterIndices[i]))
                KitOK(record.dsp->setParameter(int(i), r.currentValues[effect.parameterIndices[i]]), __LINE__);
    }
    // 8. Applied.
    for (int p = 0; p < parameters; ++p)
        r.lastApplied[p] = r.currentValues[p];
    // 9. Suspend.
    if (r.groups[0] != nullptr && AnyChannelPlays(r.groups[0], 0))
        WakeAudioMixer(r);
    else
    {
        // No channel plays. The mixer is suspended once the countdown set by the last wake has run
        // out and the level is below the threshold, so effect tails such as echoes can fade first.
        AudioMixerFader& master = r.meters[0];
        if ((master.flags.load(std::memory_order_relaxed) & kMixerFaderBitLevelDetection) != 0 &&
            threshold > master.meanSquare.load(std::memory_order_relaxed) &&
            master.countdown.load(std::memory_order_relaxed) == 0)
        {
            // Different from 0, so the suspend is not repeated each frame; a later wake sets it
            // positive again.
            master.countdown.store(-1, std::memory_order_relaxed);
            SuspendAudioMixer(r);
        }
    }
}
