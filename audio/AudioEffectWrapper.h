#pragma once
// Audio effects written against the engine's effect interface (by native
// plugins, or by the engine itself for its master unit) run as DSP units of
// the kit. The records below are the binary interface native plugins are
// built against: their layouts are fixed.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace FMOD
{
class System;
class DSP;
struct DSP_DESCRIPTION;
} // namespace FMOD

// What the engine shares with every effect instance: the DSP tick the master
// unit advances on the mixer thread, the flags (bit 0: the audio update ran,
// bit 1: the player is paused) and the output rate. The values are relaxed
// atomics: the mixer thread writes the tick while effects read it elsewhere.
struct AudioEffectHostState
{
    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> sampleRate{0};
};
static_assert(sizeof(AudioEffectHostState) == 16, "the host state is 16 bytes");
static_assert(sizeof(std::atomic<uint64_t>) == 8 && std::atomic<uint64_t>::is_always_lock_free,
              "the tick is a plain 64-bit word to plugins");

// The one host state of the process.
AudioEffectHostState& GetAudioEffectHostState();

enum
{
    kAudioEffectHostFlagUpdated = 1u << 0,
    kAudioEffectHostFlagPaused = 1u << 1,
    kAudioEffectStateFlagSidechain = 1u << 3,
    kAudioEffectDefinitionFlagSidechain = 1u << 0,
};

struct AudioEffectState;

// One float parameter of an effect (64 bytes).
struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    uint8_t reserved[12];
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "parameter definitions are 64 bytes");
static_assert(offsetof(AudioEffectParameterDefinition, unit) == 16, "");
static_assert(offsetof(AudioEffectParameterDefinition, description) == 32, "");
static_assert(offsetof(AudioEffectParameterDefinition, min) == 40, "");
static_assert(offsetof(AudioEffectParameterDefinition, max) == 44, "");
static_assert(offsetof(AudioEffectParameterDefinition, defaultValue) == 48, "");

typedef int (*AudioEffectStateCallback)(AudioEffectState* state);
typedef int (*AudioEffectProcessCallback)(AudioEffectState* state, float* input, float* output, unsigned length,
                                          int inputChannels, int outputChannels);
typedef int (*AudioEffectSetPositionCallback)(AudioEffectState* state, unsigned position);
typedef int (*AudioEffectSetFloatCallback)(AudioEffectState* state, int index, float value);
typedef int (*AudioEffectGetFloatCallback)(AudioEffectState* state, int index, float* value, char* valueText);

// An effect as a plugin describes it (136 bytes). Every callback answers 0
// for success; a null callback counts as success.
struct AudioEffectDefinition
{
    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t reserved0[3];  // not read by the engine
    uint32_t parameterCount;
    uint32_t flags;         // bit 0: the effect reads a side-chain buffer
    uint32_t reserved1;
    char name[32];
    AudioEffectStateCallback create;
    AudioEffectStateCallback release;
    AudioEffectStateCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameterDefinitions;
    AudioEffectSetFloatCallback setFloatParameter;
    AudioEffectGetFloatCallback getFloatParameter;
    void* reserved2;        // a further callback the engine never calls
};
static_assert(sizeof(AudioEffectDefinition) == 136, "effect definitions are 136 bytes");
static_assert(offsetof(AudioEffectDefinition, parameterStructSize) == 4, "");
static_assert(offsetof(AudioEffectDefinition, parameterCount) == 20, "");
static_assert(offsetof(AudioEffectDefinition, flags) == 24, "");
static_assert(offsetof(AudioEffectDefinition, name) == 32, "");
static_assert(offsetof(AudioEffectDefinition, create) == 64, "");
static_assert(offsetof(AudioEffectDefinition, release) == 72, "");
static_assert(offsetof(AudioEffectDefinition, reset) == 80, "");
static_assert(offsetof(AudioEffectDefinition, process) == 88, "");
static_assert(offsetof(AudioEffectDefinition, setPosition) == 96, "");
static_assert(offsetof(AudioEffectDefinition, parameterDefinitions) == 104, "");
static_assert(offsetof(AudioEffectDefinition, setFloatParameter) == 112, "");
static_assert(offsetof(AudioEffectDefinition, getFloatParameter) == 120, "");
static_assert(offsetof(AudioEffectDefinition, reserved2) == 128, "");

// What every callback of an effect receives (64 bytes).
struct AudioEffectState
{
    uint32_t structSize;           // 64
    uint32_t sampleRate;           // from the host state before create and process
    uint64_t currentDSPTick;       // likewise
    uint64_t previousDSPTick;      // the tick of the previous process call
    float* sidechainBuffer;        // the creator's, or null
    void* effectData;              // the creator's
    uint32_t flags;                // bits 0-1 the host flags, bit 3 side-chain in use
    uint32_t padding;
    AudioEffectHostState* hostState;
    uint8_t reserved[8];
};
static_assert(sizeof(AudioEffectState) == 64, "effect states are 64 bytes");
static_assert(offsetof(AudioEffectState, sampleRate) == 4, "");
static_assert(offsetof(AudioEffectState, currentDSPTick) == 8, "");
static_assert(offsetof(AudioEffectState, previousDSPTick) == 16, "");
static_assert(offsetof(AudioEffectState, sidechainBuffer) == 24, "");
static_assert(offsetof(AudioEffectState, effectData) == 32, "");
static_assert(offsetof(AudioEffectState, flags) == 40, "");
static_assert(offsetof(AudioEffectState, hostState) == 48, "");
static_assert(offsetof(AudioEffectState, reserved) == 56, "");

struct AudioEffectAdapter;

// One running unit of an effect: the state the effect sees, then the
// engine's bookkeeping (96 bytes). Instances of a wrapper form a circular list
// whose head is a record of the same shape.
struct AudioEffectInstance
{
    AudioEffectState state;
    AudioEffectInstance* previous;
    AudioEffectInstance* next;
    AudioEffectAdapter* adapter;
    FMOD::DSP* dsp;
};
static_assert(sizeof(AudioEffectInstance) == 96, "instance records are 96 bytes");
static_assert(offsetof(AudioEffectInstance, previous) == 64, "");
static_assert(offsetof(AudioEffectInstance, adapter) == 80, "");
static_assert(offsetof(AudioEffectInstance, dsp) == 88, "");

// An effect the engine can instantiate on the kit: a counted reference to
// the adapter (the kit description built from the definition), and, when
// made with a list, the running instances, which go with the wrapper.
class AudioEffectWrapper
{
public:
    AudioEffectWrapper(const AudioEffectDefinition& definition, bool withList);
    ~AudioEffectWrapper();
    AudioEffectWrapper(const AudioEffectWrapper&) = delete;
    AudioEffectWrapper& operator=(const AudioEffectWrapper&) = delete;

    // A new unit of the effect on the system, or null when the kit refuses.
    FMOD::DSP* CreateInstance(FMOD::System* system, void* effectData, float* sidechainBuffer);

    const AudioEffectDefinition& GetDefinition() const;
    // The kit description the units are made from.
    const FMOD::DSP_DESCRIPTION& GetDescription() const;
    int GetInstanceCount() const;

    bool m_Present = true;
    int m_BuiltinType = 0;  // a kit unit type; 0 uses the definition

private:
    AudioEffectAdapter* m_Adapter;
    AudioEffectInstance* m_Instances;
};

// Rescans the registered native plugins and answers the process's effect
// wrappers (a plugin that stopped offering an effect loses its wrapper and
// units); null and a count of 0 with audio disabled or none offered.
AudioEffectWrapper** GetAudioEffectWrappers(int* count);
// Releases every wrapper of the registry and the registry itself, so that
// the next rescan starts empty.
void ClearAudioEffectWrappers();
