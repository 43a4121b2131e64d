#pragma once
// Script behaviours with "OnAudioFilterRead" as audio effects: each one owns a
// kit DSP unit whose read callback (on the kit's mixer thread) hands the
// block to the script in a managed float array and takes the array back as
// the unit's output. The array, with its lock, is the audio manager's
// ScriptBufferManager.
#include "core/threads/Mutex.h"
#include "platform/fmod/Fmod.h"
#include "scripting/ScriptingTypes.h"
#include <atomic>
#include <cstdint>

class AudioListener;
class AudioSource;
class MonoBehaviour;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Creates the unit (bypassed) when there is none and audio is on, with
    // the script buffers the first time; captures the scripting domain.
    void Init();
    // Stops the source that plays through the unit, then releases the unit
    // (the kit waits for a read callback in progress).
    void Cleanup();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // The unit's read callback, on the kit's mixer thread.
    static FMOD::RESULT ReadCallback(FMOD::DSP_STATE* state, float* inBuffer, float* outBuffer, unsigned int length,
                                     int inChannels, int outChannels);

    // Whether the behaviour is enabled and active, as the mixer thread sees
    // it: kept with the unit's bypass flag, which follows the same state.
    void SetBehaviourActive(bool active) { m_BehaviourActive.store(active, std::memory_order_release); }
    bool IsBehaviourActive() const { return m_BehaviourActive.load(std::memory_order_acquire); }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    // Hands the unit to a source (or to none): the source keeps the list of
    // the filters it holds, so that neither side ever names a freed other.
    void SetOwnerSource(AudioSource* source);
    // The same for the listener that claims the unit.
    void SetOwnerListener(AudioListener* listener);

    ScriptingDomainPtr m_Domain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    bool m_SavedBypassState = false;
    // Read freely; written through SetOwnerSource and SetOwnerListener only.
    AudioSource* m_OwnerSource = nullptr;
    AudioListener* m_OwnerListener = nullptr;

private:
    std::atomic<bool> m_BehaviourActive{false};
};

// The managed float array of the filter callbacks, sized once for the
// largest block: the kit's DSP buffer length times the larger of its output
// channel count and its maximum input channel count.
class ScriptBufferManager
{
public:
    ScriptBufferManager();
    ~ScriptBufferManager();
    ScriptBufferManager(const ScriptBufferManager&) = delete;
    ScriptBufferManager& operator=(const ScriptBufferManager&) = delete;

    void Init();
    // The kept array when it has exactly n elements; otherwise a new array
    // of n elements that starts with the kept array's values. The caller
    // holds m_FilterMutex.
    ScriptingArrayPtr GetFilterArray(uint32_t n);

    ScriptingArrayPtr m_FilterArray = nullptr;
    uint32_t m_FilterHandle = 0;
    int32_t m_FilterLength = 0;
    Mutex m_FilterMutex;
};
