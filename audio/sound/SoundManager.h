#pragma once
#include "audio/SoundUserDataGeneric.h"
#include "audio/sound/SoundChannel.h"
#include "audio/sound/SoundHandle.h"
#include "core/utility/LinkedList.h"
#include "files/StreamedResource.h"
#include "platform/fmod/Fmod.h"
#include "scene/PPtr.h"
#include <map>
#include <set>
#include <string>

class SampleClip;

// One kit sound opened for a clip: the container opened from the resource
// (while it has sub-sounds) and the playable sound, its load state, the
// channels playing or waiting on it, and its place in one of the manager's
// three lists and in the ring of records opened from one clip.
class SoundHandleInstance
{
public:
    SoundHandleInstance();
    virtual ~SoundHandleInstance();
    SoundHandleInstance(const SoundHandleInstance&) = delete;
    SoundHandleInstance& operator=(const SoundHandleInstance&) = delete;

    // Stops every channel, makes every handle reach nothing, leaves the
    // clone ring and is disposed.
    void Dispose();
    // One poll of the kit's open state.
    void UpdateLoadState();
    // Disposes the record when only its own reference is left and it is
    // loaded or failed.
    void ReleaseIfNotReferenced();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);

    int GetLoadState() const { return m_LoadState; }
    uint32_t GetLengthPCM() const;
    float GetLengthMS() const;
    float GetFrequency() const;

    bool IsLoaded() const { return m_LoadState == SoundHandle::kLoadStateLoaded; }
    bool IsLoadedOrFailed() const
    {
        return m_LoadState == SoundHandle::kLoadStateLoaded || m_LoadState == SoundHandle::kLoadStateFailed;
    }
    bool IsDisposed() const { return m_Disposed; }
    FMOD::Sound* GetFMODSound() const { return m_Sound; }
    FMOD::Sound* GetFMODContainer() const { return m_FSB; }
    FMOD::MODE GetMode() const { return m_Mode; }
    uint32_t GetFlags() const { return m_Flags; }
    SoundHandleInstance* GetNextClone() const { return m_NextClone; }
    SoundHandleInstance* GetPrevClone() const { return m_PrevClone; }
    SoundHandle GetHandle() const { return SoundHandle(m_WeakData); }
    int GetChannelCount() const;
    int GetPendingChannelCount() const;

private:
    friend class SoundManager;
    friend class SoundChannelInstance;
    void LeaveCloneRing();
    void InsertCloneAfter(SoundHandleInstance* clone);
    void ClearWeakTarget();
    int ClipInstanceID() const;

    ListNode<SoundHandleInstance> m_ListNode;
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    List<SoundChannelInstance> m_Channels;
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    int m_LoadState = SoundHandle::kLoadStateNone;
    FMOD::MODE m_Mode = 0;
    PPtr<SampleClip> m_Clip;
    SampleClip* m_ClipPointer = nullptr;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    List<SoundChannelInstance> m_PendingChannels;
    SoundHandleInstance* m_PrevClone;
    SoundHandleInstance* m_NextClone;
    bool m_Disposed = false;
    SoundHandle::SharedData* m_WeakData;
};

template<>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundHandleInstance>()
{
    return kSoundHandleInstanceUserDataString;
}

enum SoundFlags : uint32_t
{
    kSoundFlagShareable = 1u << 0,
    kSoundFlagInstancePerChannel = 1u << 1,
};

// Owns every kit sound opened for clips: keeps one record per opened sound,
// polls the records still opening once a frame, starts the channels asked
// for while their sound opened, and frees a sound once nothing refers to it.
// One per audio manager, made when the kit starts. Main thread only.
class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD::MODE mode, uint32_t flags,
                          PPtr<SampleClip> clip, bool forceNew);
    SoundHandle GetHandleFromFMODSound(FMOD::Sound* sound, uint32_t flags, PPtr<SampleClip> clip);
    FMOD::RESULT createSound(const char* nameOrData, FMOD::MODE mode, FMOD::CREATESOUNDEXINFO* exinfo,
                             SoundHandle& handle, uint32_t flags, PPtr<SampleClip> clip);

    void Update();
    void UpdateChannels();
    bool AwaitLoading(SoundHandleInstance* instance);
    void DisposeSound(SoundHandleInstance* instance);
    void FlushDisposedSounds();

    void RegisterModifiedClip(SampleClip* clip);
    void UnloadDynamicClip(SampleClip* clip);
    void DynamicUnload(SoundHandleInstance* instance);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    // For tests: the sizes of the lists.
    int GetLoadingSoundCount();
    int GetSoundCount();
    int GetDisposedSoundCount();
    int GetChannelCount();
    bool IsModifiedClip(const SampleClip* clip) const;

    // The clock of the loop watchdog (seconds since start-up unless a test
    // sets another; null restores it).
    static void SetWatchdogClock(double (*clock)());

private:
    friend class SoundHandleInstance;
    friend class SoundChannelInstance;
    void AdjustLoopPointsForClip(SampleClip* clip, FMOD::Sound* sound);
    void FreeRecord(SoundHandleInstance* instance);
    void StartPendingChannels(SoundHandleInstance* instance, bool* allStopped);
    bool StartPendingChannel(SoundHandleInstance* instance, SoundChannelInstance* channel);

    List<SoundChannelInstance> m_AllChannels;
    List<SoundHandleInstance> m_LoadingSounds;
    // The resource files whose sound could not be created: each is named
    // and noted as damage once.
    std::set<std::string> m_UnreadableResourceFiles;
    // The WAVE header of each resource sound, checked once (source and
    // offset), and what was found damaged in it (empty for a sane one).
    std::map<std::pair<std::string, uint64_t>, std::string> m_CheckedWaveHeaders;
    List<SoundHandleInstance> m_Sounds;
    List<SoundHandleInstance> m_DisposedSounds;
    List<SampleClip> m_ModifiedClips;
};

// The audio manager's sound manager, or null without a kit.
SoundManager* GetSoundManagerPtr();
SoundManager& GetSoundManager();
