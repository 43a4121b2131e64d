/*
 * Turns effect definitions into kit DSP units and keeps the process's registry of effect wrappers.
 * MakeAdapter copies a definition into a kit description whose callbacks are the Adapter
 * functions. CreateInstance hands that description to the kit with a fresh instance record as user
 * data; the callbacks find the record again through InstanceOf and pass the call on to the effect.
 * A wrapper and its units share the adapter by reference count. GetAudioEffectWrappers matches the
 * plugins' offers to wrappers by name, adding new ones and deleting those no longer offered, which
 * releases their listed units first.
 */
#include "audio/AudioEffectWrapper.h"
#include "audio/AudioManager.h"
#include "core/memory/DynamicArray.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/RenderPlugins.h"
#include "platform/fmod/Fmod.h"
#include <cstring>
#include <new>

// The kit description made from one definition, shared by the wrapper and
// every running unit (each holds a reference); the last reference frees it.
struct AudioEffectAdapter
{
    // The paramdesc array and the description texts in its entries belong to the adapter;
    // ReleaseAdapter frees them.
    FMOD::DSP_DESCRIPTION description;
    // A copy of the plugin's record whose parameterDefinitions is the adapter's own array, or null
    // without parameters. The callback pointers still lead into the plugin's code, which must stay
    // loaded while a unit runs.
    AudioEffectDefinition definition;
    // Starts at 1 for the wrapper, and CreateInstance adds 1 per unit: a wrapper with two running
    // units stands at 3. It is a plain int, so changes to it must not overlap between threads.
    int references;
};

// Instances keep this object's address in state.hostState, so it must not move; the local static
// is built on the first call and stays in place.
AudioEffectHostState& GetAudioEffectHostState()
{
    static AudioEffectHostState state;
    return state;
}

namespace
{
const int kResultInvalidHandle = 36;
const int kResultUnsupported = 80;

// Drops one reference and, at zero, frees from the inside out: the texts, the kit entries, the
// definition's array, then the adapter. The adapter goes last because the loops read their count
// and pointers from it.
void ReleaseAdapter(AudioEffectAdapter* adapter)
{
    if (adapter == nullptr || --adapter->references > 0)
        return;
    FMOD::DSP_PARAMETERDESC* parameters = adapter->description.paramdesc;
    for (int i = 0; i < adapter->description.numparameters; ++i)
        QUARN_FREE(kMemAudio, const_cast<char*>(parameters[i].description));
    if (parameters != nullptr)
    {
        for (int i = 0; i < adapter->description.numparameters; ++i)
            parameters[i].~DSP_PARAMETERDESC();
        QUARN_FREE(kMemAudio, parameters);
    }
    QUARN_FREE(kMemAudio, adapter->definition.parameterDefinitions);
    adapter->~AudioEffectAdapter();
    QUARN_FREE(kMemAudio, adapter);
}

char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemAudio, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// A null next means the record is in no list: its wrapper was made without one, or it was unlinked
// before. The links are cleared afterwards, so a second call does nothing.
void Unlink(AudioEffectInstance* instance)
{
    if (instance->next == nullptr)
        return;
    instance->previous->next = instance->next;
    instance->next->previous = instance->previous;
    instance->previous = instance->next = nullptr;
}

// The effect must not be called with this record afterwards. Giving up the reference may also free
// the adapter, when the wrapper has already gone.
void FreeInstance(AudioEffectInstance* instance)
{
    Unlink(instance);
    ReleaseAdapter(instance->adapter);
    instance->adapter = nullptr;
    QUARN_FREE(kMemAudio, instance);
}

// The instance record the kit keeps as the unit's user data.
AudioEffectInstance* InstanceOf(FMOD::DSP_STATE* state, FMOD::RESULT* result)
{
    void* userData = nullptr;
    *result = state->instance->getUserData(&userData);
    if (*result != FMOD::OK)
        return nullptr;
    // A unit without a record, as AdapterRelease leaves it, yields null together with an error, so
    // callers need to test only the pointer and can return the result as it is.
    if (userData == nullptr)
        *result = kResultInvalidHandle;
    return static_cast<AudioEffectInstance*>(userData);
}

void RefreshFromHost(AudioEffectInstance& instance)
{
    const AudioEffectHostState& host = *instance.state.hostState;
    // Replaces bits 0-1 with the host's and keeps the rest, so the side-chain bit set in
    // CreateInstance survives: state flags 8 with host flags 1 become 9.
    instance.state.flags = (instance.state.flags & ~3u) | (host.flags.load(std::memory_order_relaxed) & 3u);
    instance.state.currentDSPTick = host.dspTick.load(std::memory_order_relaxed);
    instance.state.sampleRate = host.sampleRate.load(std::memory_order_relaxed);
}

// The effect's own error number is not passed on: 1 and -5 both become kResultUnsupported.
FMOD::RESULT Answer(int effectResult) { return effectResult == 0 ? FMOD::OK : kResultUnsupported; }

FMOD::RESULT AdapterCreate(FMOD::DSP_STATE* dspState)
{
    FMOD::RESULT result;
    AudioEffectInstance* instance = InstanceOf(dspState, &result);
    if (instance == nullptr)
        return result;
    // The effect's create callback may already read the tick and the sample rate, so they are
    // filled in first.
    RefreshFromHost(*instance);
    const AudioEffectDefinition& definition = instance->adapter->definition;
    const int answer = definition.create != nullptr ? definition.create(&instance->state) : 0;
    dspState->plugindata = instance;
    return Answer(answer);
}

FMOD::RESULT AdapterRelease(FMOD::DSP_STATE* dspState)
{
    FMOD::RESULT result;
    AudioEffectInstance* instance = InstanceOf(dspState, &result);
    if (instance == nullptr)
        return result;
    // Detached before the record is freed, so that a later callback on this unit gets
    // kResultInvalidHandle from InstanceOf instead of a dangling pointer.
    dspState->instance->setUserData(nullptr);
    const AudioEffectDefinition& definition = instance->adapter->definition;
    const int answer = definition.release != nullptr ? definition.release(&instance->state) : 0;
    // Comes after the effect's release callback, which still needs the state and the definition;
    // the definition lives in the adapter that this call may free.
    FreeInstance(instance);
    return Answer(answer);
}

// Does not refresh from the host: the effect sees the tick, rate and flags of its last create or
// read call. The position and parameter callbacks below work the same way.
FMOD::RESULT AdapterReset(FMOD::DSP_STATE* dspState)
{
    FMOD::RESULT result;
    AudioEffectInstance* instance = InstanceOf(dspState, &result);
    if (instance == nullptr)
        return result;
    const AudioEffectDefinition& definition = instance->adapter->definition;
    return Answer(definition.reset != nullptr ? definition.reset(&instance->state) : 0);
}

FMOD::RESULT AdapterRead(FMOD::DSP_STATE* dspState, float* input, float* output, unsigned length, int inputChannels,
                         int outputChannels)
{
    FMOD::RESULT result;
    AudioEffectInstance* instance = InstanceOf(dspState, &result);
    if (instance == nullptr)
        return result;
    RefreshFromHost(*instance);
    AudioEffectState& state = instance->state;
    const AudioEffectDefinition& definition = instance->adapter->definition;
    // A side-chain buffer holds what was sent during the block before; after
    // a skipped block (the tick moved on by more than one block) that is
    // stale and is cleared before the effect reads it.
    float* sidechain = (state.flags & kAudioEffectStateFlagSidechain) != 0 ? state.sidechainBuffer : nullptr;
    // With a length of 1024 and a previous tick of 4096, a current tick of 5120 is continuous and
    // 6144 means a block was skipped. A new record starts with a previous tick of 0.
    const bool continuous = state.currentDSPTick - state.previousDSPTick == length;
    // The side-chain buffer is taken to have the input's layout, so its creator must provide at
    // least length times inputChannels floats.
    const size_t sidechainFloats = size_t(length) * size_t(inputChannels > 0 ? inputChannels : 0);
    if (sidechain != nullptr && !continuous)
        std::memset(sidechain, 0, sidechainFloats * sizeof(float));
    const int answer = definition.process != nullptr
                           ? definition.process(&state, input, output, length, inputChannels, outputChannels)
                           : 0;
    // What the effect has just read must not be heard again in the next block. After a gap the
    // buffer was already cleared above.
    if (sidechain != nullptr && continuous)
        std::memset(sidechain, 0, sidechainFloats * sizeof(float));
    // Moves on even when the effect reports an error, so one failed block does not make the next
    // look like a gap.
    state.previousDSPTick = state.currentDSPTick;
    return Answer(answer);
}

FMOD::RESULT AdapterSetPosition(FMOD::DSP_STATE* dspState, unsigned position)
{
    FMOD::RESULT result;
    AudioEffectInstance* instance = InstanceOf(dspState, &result);
    if (instance == nullptr)
        return result;
    const AudioEffectDefinition& definition = instance->adapter->definition;
    return Answer(definition.setPosition != nullptr ? definition.setPosition(&instance->state, position) : 0);
}

FMOD::RESULT AdapterSetParameter(FMOD::DSP_STATE* dspState, int index, float value)
{
    FMOD::RESULT result;
    AudioEffectInstance* instance = InstanceOf(dspState, &result);
    if (instance == nullptr)
        return result;
    const AudioEffectDefinition& definition = instance->adapter->definition;
    return Answer(definition.setFloatParameter != nullptr ? definition.setFloatParameter(&instance->state, index, value)
                                                          : 0);
}

// Without a getFloatParameter callback this still answers OK and leaves value and valueText
// untouched.
FMOD::RESULT AdapterGetParameter(FMOD::DSP_STATE* dspState, int index, float* value, char* valueText)
{
    FMOD::RESULT result;
    AudioEffectInstance* instance = InstanceOf(dspState, &result);
    if (instance == nullptr)
        return result;
    const AudioEffectDefinition& definition = instance->adapter->definition;
    return Answer(definition.getFloatParameter != nullptr
                      ? definition.getFloatParameter(&instance->state, index, value, valueText)
                      : 0);
}

// Builds an adapter with one reference, which the caller owns. The plugin's parameter array is
// copied, so it is not needed after this call.
AudioEffectAdapter* MakeAdapter(const AudioEffectDefinition& definition)
{
    void* memory = QUARN_MALLOC(kMemAudio, sizeof(AudioEffectAdapter));
    AudioEffectAdapter* adapter = new (memory) AudioEffectAdapter();
    adapter->references = 1;
    adapter->definition = definition;
    // Drops the plugin's pointer copied just above; ReleaseAdapter frees whatever stands here,
    // which must be the adapter's own array or null.
    adapter->definition.parameterDefinitions = nullptr;
    FMOD::DSP_DESCRIPTION& description = adapter->description;
    std::memcpy(description.name, definition.name, sizeof(description.name));
    // A name that fills the whole array arrives without a terminator; it loses its last character
    // to this one. The parameter names and units below are treated alike.
    description.name[sizeof(description.name) - 1] = 0;
    description.create = &AdapterCreate;
    description.release = &AdapterRelease;
    description.reset = &AdapterReset;
    description.read = &AdapterRead;
    description.setposition = &AdapterSetPosition;
    description.setparameter = &AdapterSetParameter;
    description.getparameter = &AdapterGetParameter;
    // A count without an array is taken as 0; the corrected count is written back to the
    // definition at the end, so readers of GetDefinition never index a null array.
    const int count = definition.parameterDefinitions != nullptr ? int(definition.parameterCount) : 0;
    description.numparameters = count;
    if (count > 0)
    {
        AudioEffectParameterDefinition* copies = static_cast<AudioEffectParameterDefinition*>(
            QUARN_MALLOC(kMemAudio, sizeof(AudioEffectParameterDefinition) * size_t(count)));
        std::memcpy(copies, definition.parameterDefinitions, sizeof(AudioEffectParameterDefinition) * size_t(count));
        adapter->definition.parameterDefinitions = copies;
        FMOD::DSP_PARAMETERDESC* parameters = static_cast<FMOD::DSP_PARAMETERDESC*>(
            QUARN_MALLOC(kMemAudio, sizeof(FMOD::DSP_PARAMETERDESC) * size_t(count)));
        for (int i = 0; i < count; ++i)
        {
            FMOD::DSP_PARAMETERDESC* parameter = new (parameters + i) FMOD::DSP_PARAMETERDESC();
            parameter->min = copies[i].min;
            parameter->max = copies[i].max;
            parameter->defaultval = copies[i].defaultValue;
            std::memcpy(parameter->name, copies[i].name, sizeof(parameter->name));
            parameter->name[sizeof(parameter->name) - 1] = 0;
            std::memcpy(parameter->label, copies[i].unit, sizeof(parameter->label));
            parameter->label[sizeof(parameter->label) - 1] = 0;
            // The kit's entry gets its own text, while copies[i].description still points to the
            // plugin's.
            parameter->description = CopyText(copies[i].description);
        }
        description.paramdesc = parameters;
    }
    adapter->definition.parameterCount = uint32_t(count);
    return adapter;
}

// Zeroed memory is a valid detached record: null links, which Unlink takes as not listed, no
// adapter, no unit and a previous tick of 0.
AudioEffectInstance* NewInstanceRecord()
{
    void* memory = QUARN_MALLOC(kMemAudio, sizeof(AudioEffectInstance));
    std::memset(memory, 0, sizeof(AudioEffectInstance));
    return static_cast<AudioEffectInstance*>(memory);
}
} // namespace

// Without a list the units are not tracked: GetInstanceCount answers 0 and the destructor leaves
// them running, each keeping the adapter alive through its own reference.
AudioEffectWrapper::AudioEffectWrapper(const AudioEffectDefinition& definition, bool withList)
    : m_Adapter(MakeAdapter(definition)), m_Instances(nullptr)
{
    if (withList)
    {
        m_Instances = NewInstanceRecord();
        // An empty list is a head that points to itself, so linking and unlinking need no special
        // case for the ends.
        m_Instances->previous = m_Instances->next = m_Instances;
    }
}

AudioEffectWrapper::~AudioEffectWrapper()
{
    if (m_Instances != nullptr)
    {
        // Each release runs the release callback, which unlinks and frees
        // its record; a unit the kit no longer takes is dropped by hand.
        while (m_Instances->next != m_Instances)
        {
            AudioEffectInstance* instance = m_Instances->next;
            // A release can report an error after its callback has already freed the record. The
            // head's next pointer tells whether it is still listed, without touching memory that
            // may be gone.
            if (instance->dsp == nullptr || instance->dsp->release() != FMOD::OK)
                if (m_Instances->next == instance)
                    FreeInstance(instance);
        }
        // The head never took an adapter reference, so it is freed directly and not through
        // FreeInstance.
        QUARN_FREE(kMemAudio, m_Instances);
    }
    ReleaseAdapter(m_Adapter);
}

const AudioEffectDefinition& AudioEffectWrapper::GetDefinition() const { return m_Adapter->definition; }
const FMOD::DSP_DESCRIPTION& AudioEffectWrapper::GetDescription() const { return m_Adapter->description; }

int AudioEffectWrapper::GetInstanceCount() const
{
    int count = 0;
    if (m_Instances != nullptr)
        for (AudioEffectInstance* i = m_Instances->next; i != m_Instances; i = i->next)
            ++count;
    return count;
}

// Calls on one wrapper must not overlap, since the record travels through the userdata field of
// the shared description.
FMOD::DSP* AudioEffectWrapper::CreateInstance(FMOD::System* system, void* effectData, float* sidechainBuffer)
{
    if (system == nullptr)
        return nullptr;
    FMOD::DSP* dsp = nullptr;
    // Units of a built-in type get no record: they are not counted or listed, and effectData and
    // sidechainBuffer are not used for them.
    if (m_BuiltinType != 0)
        return system->createDSPByType(FMOD::DSP_TYPE(m_BuiltinType), &dsp) == FMOD::OK ? dsp : nullptr;
    AudioEffectInstance* instance = NewInstanceRecord();
    instance->state.structSize = sizeof(AudioEffectState);
    instance->state.effectData = effectData;
    instance->state.sidechainBuffer = sidechainBuffer;
    instance->state.hostState = &GetAudioEffectHostState();
    if ((m_Adapter->definition.flags & kAudioEffectDefinitionFlagSidechain) != 0)
        instance->state.flags |= kAudioEffectStateFlagSidechain;
    instance->adapter = m_Adapter;
    ++m_Adapter->references;
    if (m_Instances != nullptr)
    {
        // Inserts before the head, which is the end of the circle, so the list stays in order of
        // creation.
        instance->previous = m_Instances->previous;
        instance->next = m_Instances;
        m_Instances->previous->next = instance;
        m_Instances->previous = instance;
    }
    // AdapterCreate fetches the record through the unit's user data, so it has to be in place
    // before createDSP. It is cleared afterwards so the shared description does not keep pointing
    // to one unit's record.
    m_Adapter->description.userdata = instance;
    const FMOD::RESULT result = system->createDSP(&m_Adapter->description, &dsp);
    m_Adapter->description.userdata = nullptr;
    if (result != FMOD::OK || dsp == nullptr)
    {
        // Undoes both the linking and the extra reference, leaving the wrapper as it was before
        // the call.
        FreeInstance(instance);
        return nullptr;
    }
    instance->dsp = dsp;
    return dsp;
}

// ---------------------------------------------------------------- registry

namespace
{
dynamic_array<AudioEffectWrapper*>* g_Registry = nullptr;

// Created on first use, and again on the first use after ClearAudioEffectWrappers.
dynamic_array<AudioEffectWrapper*>& Registry()
{
    if (g_Registry == nullptr)
    {
        g_Registry = QuarnNew<dynamic_array<AudioEffectWrapper*>>(kMemAudio, kMemDynamicArray);
        g_Registry->reserve(1024);
    }
    return *g_Registry;
}

// The wrapper was built by placement new in QUARN_MALLOC memory, so destruction and freeing are
// separate steps.
void DeleteWrapper(AudioEffectWrapper* wrapper)
{
    wrapper->~AudioEffectWrapper();
    QUARN_FREE(kMemAudio, wrapper);
}
} // namespace

// The returned array is the registry's own storage: it holds until the next rescan or clear, and
// the caller must not free it. With audio disabled the registry is left as it is.
AudioEffectWrapper** GetAudioEffectWrappers(int* count)
{
    *count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsAudioDisabled())
        return nullptr;
    dynamic_array<AudioEffectWrapper*>& registry = Registry();
    // Built-in wrappers are offered by no plugin, so they start as present and survive the sweep;
    // the others must be found again below.
    for (AudioEffectWrapper* wrapper : registry)
        wrapper->m_Present = wrapper->m_BuiltinType != 0;
    for (int plugin = 0; plugin < RenderPlugins::GetCount(); ++plugin)
    {
        void* definitions = nullptr;
        const int offered = RenderPlugins::InvokeCallback(plugin, &definitions);
        AudioEffectDefinition** list = static_cast<AudioEffectDefinition**>(definitions);
        for (int i = 0; i < offered && list != nullptr; ++i)
        {
            const AudioEffectDefinition* definition = list[i];
            if (definition == nullptr)
                continue;
            AudioEffectWrapper* existing = nullptr;
            // The first wrapper with the name wins. A second offer of the same name only marks it
            // present, and the wrapper keeps the definition it was built from.
            for (AudioEffectWrapper* wrapper : registry)
                if (std::strncmp(wrapper->GetDefinition().name, definition->name, sizeof(definition->name)) == 0)
                {
                    existing = wrapper;
                    break;
                }
            if (existing != nullptr)
                existing->m_Present = true;
            else
                registry.push_back(new (QUARN_MALLOC(kMemAudio, sizeof(AudioEffectWrapper)))
                                       AudioEffectWrapper(*definition, true));
        }
    }
    for (size_t i = 0; i < registry.size();)
    {
        if (registry[i]->m_Present)
        {
            ++i;
            continue;
        }
        DeleteWrapper(registry[i]);
        // The last entry fills the gap, and i stays put so that this entry is checked too:
        // removing A from A, B, C gives C, B. The order of the registry is therefore not stable.
        registry[i] = registry[registry.size() - 1];
        registry.pop_back();
    }
    *count = int(registry.size());
    return registry.empty() ? nullptr : registry.data();
}

// Deleting a wrapper also releases its listed units, so pointers to them, and the array from the
// last rescan, are invalid afterwards.
void ClearAudioEffectWrappers()
{
    if (g_Registry == nullptr)
        return;
    for (AudioEffectWrapper* wrapper : *g_Registry)
        DeleteWrapper(wrapper);
    QuarnDelete(g_Registry, kMemAudio);
    g_Registry = nullptr;
}
