#pragma once
#include "audio/sound/SoundWeakPtr.h"
#include <cstdint>

class SoundChannel;

// Stops the process when called off the main thread: logs "Function %s may
// only be called from main thread!" with the operation's signature first.
void AssertMainThread(const char* signature);
#define QUARN_ASSERT_MAIN_THREAD() AssertMainThread(__PRETTY_FUNCTION__)

// A weak handle to a sound record of the sound manager. Copies add a
// reference; dropping or re-pointing the last handle of a loaded (or failed)
// record with no channel disposes the record.
class SoundHandle : public SoundWeakPtr<class SoundHandleInstance>
{
public:
    typedef SoundHandleInstance Instance;

    enum LoadState
    {
        kLoadStateNone = 0,
        kLoadStateLoadingContainer = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };

    SoundHandle() = default;
    explicit SoundHandle(SharedData* shared) : SoundWeakPtr(shared) {}
    SoundHandle(const SoundHandle& other) : SoundWeakPtr(other) {}
    ~SoundHandle();
    SoundHandle& operator=(const SoundHandle& other);

    // Assigns the null handle.
    void Release();
    // A channel of the sound; null without a record or when the record failed.
    SoundChannel CreateChannel(bool paused);
    // The record, or null (main thread only).
    Instance* operator->() const;
    bool IsNull() const { return GetTarget() == nullptr; }

    // The record's queries; 0 for every one of them without a record.
    int GetLoadState() const;
    uint32_t GetLengthPCM() const;
    float GetLengthMS() const;
    float GetFrequency() const;
};
