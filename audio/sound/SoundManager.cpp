/*
 * Hands out weak handles to sound records and carries each record through opening, playing and
 * freeing, on the main thread. A record has one list node, which stands in the loading, ready or
 * disposed list. Update has to run regularly: it polls sounds that are opening, starts the
 * channels that waited for them, retries refused starts and frees disposed records. Disposal only
 * moves a record to the disposed list, so code still working on it can finish before a later pass
 * deletes it. Before a resource is opened its WAVE header is checked, and damage is reported once
 * per file.
 */
#include "audio/sound/SoundManager.h"
#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "audio/SampleClip.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadID.h"
#include "files/File.h"
#include "core/utility/GlobalCallbacks.h"
#include "platform/ios/FileManager.h"
#include "serialize/DataFaults.h"
#include "serialize/PersistentManager.h"
#include "serialize/StoredValueChecks.h"
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char kSoundManagerFile[] = "Runtime/Audio/sound/SoundManager.cpp";

double (*g_WatchdogClock)() = nullptr;

// The same clock stamps m_WaitingSince and times the retries in UpdateChannels, so a replaced
// clock moves the two-second retry limit as well as the loop limit.
double WatchdogNow() { return g_WatchdogClock != nullptr ? g_WatchdogClock() : GetTimeSinceStartup(); }

// Every loop of the manager that walks a list or waits checks, on each pass,
// that the operation that runs it has not been going for more than 15
// seconds; past that the process ends with status 1.
class LoopTimeoutGuard
{
public:
    // The start is taken once and never moved, so the limit covers the whole operation and not a
    // single pass. A guard made at 100.0 still passes at 115.0 and ends the process at the first
    // check after that.
    LoopTimeoutGuard() : m_Start(WatchdogNow()) {}
    void Check(int line) const
    {
        if (WatchdogNow() - m_Start <= 15.0)
            return;
        PrintConsole("Stuck in loop at %s line %d\n", kSoundManagerFile, line);
        ReportError(LogModeError, line, "Stuck in loop at %s line %d", kSoundManagerFile, line);
        std::exit(1);
    }

private:
    double m_Start;
};

void WarnWithInstance(int mode, int instanceID, const char* message)
{
    LogOutput(message, 0, "", 0, mode, instanceID, 0);
}

// Null while there is no audio manager; callers test for it before they touch the kit.
FMOD::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// Logs a refused start as the kit's answer asks: out of channels and not
// ready are warnings, anything else an error.
void ReportPlayFailure(FMOD::RESULT result, int instanceID)
{
    if (result == FMOD::ERR_CHANNEL_ALLOC)
        WarnWithInstance(LogModeWarning, instanceID, "Ran out of virtual channels. Sound will not be played.");
    else
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      result == FMOD::ERR_NOTREADY ? "Streaming system overload -- deferring playback. FMOD Error: %s"
                                                   : "Sound could not be played. FMOD Error: %s",
                      FMOD::ErrorString(result));
        WarnWithInstance(result == FMOD::ERR_NOTREADY ? LogModeWarning : LogModeError, instanceID, message);
    }
}
} // namespace

void AssertMainThread(const char* signature)
{
    if (CurrentThreadIsMainThread())
        return;
    ReportError(LogModeError, __LINE__, "Function %s may only be called from main thread!", signature);
    std::abort();
}

// Null brings back the time since startup.
void SoundManager::SetWatchdogClock(double (*clock)()) { g_WatchdogClock = clock; }

SoundManager* GetSoundManagerPtr()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

// Needs a live audio manager, since it dereferences the pointer untested; code that may run
// without one uses GetSoundManagerPtr.
SoundManager& GetSoundManager() { return *GetSoundManagerPtr(); }

// ---------------------------------------------------------------- handles

SoundHandle::~SoundHandle()
{
    // An empty handle leaves before the thread check, so it may be destroyed on any thread; one
    // that holds a shared block may not.
    if (m_Shared == nullptr)
        return;
    QUARN_ASSERT_MAIN_THREAD();
    // The record is fetched before Drop because this handle cannot reach it afterwards. The test
    // must follow Drop, as it looks for a count that no longer includes this handle.
    Instance* target = m_Shared->GetTarget();
    Drop();
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    QUARN_ASSERT_MAIN_THREAD();
    // Handles that share a block already name the same record, so self-assignment changes no count
    // and disposes nothing.
    if (m_Shared == other.m_Shared)
        return *this;
    // The old record is remembered before Reset and tested only after it: while this handle still
    // counted, the record would look referenced and would never be disposed here.
    Instance* old = GetTarget();
    Reset(other.m_Shared);
    if (old != nullptr)
        old->ReleaseIfNotReferenced();
    return *this;
}

// Goes through the assignment so that the record losing its last handle is still considered for
// disposal. The temporary is empty again when it is destroyed and does nothing.
void SoundHandle::Release()
{
    QUARN_ASSERT_MAIN_THREAD();
    *this = SoundHandle();
}

SoundHandle::Instance* SoundHandle::operator->() const
{
    QUARN_ASSERT_MAIN_THREAD();
    return GetTarget();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    QUARN_ASSERT_MAIN_THREAD();
    Instance* instance = GetTarget();
    if (instance == nullptr || instance->GetLoadState() == kLoadStateFailed)
        return SoundChannel();
    // The handle itself is passed on because the record may re-point it to a clone; after the call
    // the caller's handle can name another record than before.
    return instance->CreateChannel(*this, paused);
}

int SoundHandle::GetLoadState() const
{
    const Instance* instance = operator->();
    return instance != nullptr ? instance->GetLoadState() : 0;
}

uint32_t SoundHandle::GetLengthPCM() const
{
    const Instance* instance = operator->();
    return instance != nullptr ? instance->GetLengthPCM() : 0;
}

float SoundHandle::GetLengthMS() const
{
    const Instance* instance = operator->();
    return instance != nullptr ? instance->GetLengthMS() : 0.0f;
}

float SoundHandle::GetFrequency() const
{
    const Instance* instance = operator->();
    return instance != nullptr ? instance->GetFrequency() : 0.0f;
}

// ---------------------------------------------------------------- sound records

SoundHandleInstance::SoundHandleInstance() : m_ListNode(this), m_PrevClone(this), m_NextClone(this)
{
    m_UserData.SetOwner(this);
    // The record holds one reference to its own shared block. A count of 1 therefore means that no
    // handle is left, which is what ReleaseIfNotReferenced looks for.
    m_WeakData = QuarnNew<SoundHandle::SharedData>(kMemAudio, this);
}

SoundHandleInstance::~SoundHandleInstance()
{
    QUARN_ASSERT_MAIN_THREAD();
    LoopTimeoutGuard guard;
    // A channel with a kit channel leaves the list from inside stop (its end
    // callback destroys it); a waiting one is marked and unlinked next pass.
    while (!m_Channels.IsEmpty())
    {
        guard.Check(__LINE__);
        // The front is taken anew on each pass instead of walking on, because Stop can destroy the
        // channel and unlink its node from inside the kit's callback.
        SoundChannelInstance* channel = m_Channels.Begin()->GetOwner();
        if (channel->m_StopRequested || channel->m_FMODChannel == nullptr)
        {
            // A waiting record never starts now: it ends as a stopped
            // channel does (its source is told).
            channel->m_StopRequested = true;
            channel->m_SoundNode.RemoveFromList();
            channel->m_PendingNode.RemoveFromList();
            QuarnDelete(channel, kMemAudio);
        }
        else
        {
            // After Stop the channel may be gone, so the test below first compares its address
            // with the front of the list and reads its fields only if it is still there. An
            // unchanged kit channel then shows that no end was reported.
            FMOD::Channel* before = channel->m_FMODChannel;
            channel->Stop();
            // A kit channel that did not report its end keeps the record;
            // it is detached from this sound so the loop ends.
            if (!m_Channels.IsEmpty() && m_Channels.Begin()->GetOwner() == channel && channel->m_FMODChannel == before)
                channel->m_SoundNode.RemoveFromList();
        }
    }
    // Does nothing if Dispose came first. Otherwise handles that outlive the record answer null
    // from here on, before its kit sound goes.
    ClearWeakTarget();
    LeaveCloneRing();
    // Only one release is made. A sub-sound belongs to its container and goes with it, and a
    // container that was itself the playable sound has been moved to m_Sound with m_FSB set to
    // null.
    if (m_FSB != nullptr)
        CheckKitResult(m_FSB->release(), kSoundManagerFile, __LINE__, "m_FSB->release()");
    else if (m_Sound != nullptr)
        CheckKitResult(m_Sound->release(), kSoundManagerFile, __LINE__, "m_Sound->release()");
    m_FSB = m_Sound = nullptr;
    m_ListNode.RemoveFromList();
    m_Channels.UnlinkAll();
    m_PendingChannels.UnlinkAll();
}

// Cuts the handles off from the record: the block lives on for as long as handles hold it, but its
// target is null. The null pointer left here makes a second call harmless and stops
// ReleaseIfNotReferenced from acting on this record again.
void SoundHandleInstance::ClearWeakTarget()
{
    if (m_WeakData == nullptr)
        return;
    m_WeakData->ClearTarget();
    m_WeakData->Release();
    m_WeakData = nullptr;
}

// In a ring A, B, C, B leaving joins A to C and leaves B as a ring of one. For a record already
// alone the writes point it at itself, so repeated calls change nothing.
void SoundHandleInstance::LeaveCloneRing()
{
    m_PrevClone->m_NextClone = m_NextClone;
    m_NextClone->m_PrevClone = m_PrevClone;
    m_PrevClone = m_NextClone = this;
}

void SoundHandleInstance::InsertCloneAfter(SoundHandleInstance* clone)
{
    // The clone leaves its old ring first, or its former neighbours would still point at it.
    clone->LeaveCloneRing();
    clone->m_NextClone = m_NextClone;
    clone->m_PrevClone = this;
    // The old neighbour has to be linked back before m_NextClone is overwritten, since that
    // pointer is the only way to it. With a ring of this and X the result is this, clone, X.
    m_NextClone->m_PrevClone = clone;
    m_NextClone = clone;
}

// Gives 0 when the clip's object no longer exists, so that a log entry does not refer to a
// destroyed object.
int SoundHandleInstance::ClipInstanceID() const
{
    return m_Clip.GetInstanceID() != 0 && PPtr<Object>(m_Clip.GetInstanceID()).Dereference() != nullptr
               ? m_Clip.GetInstanceID()
               : 0;
}

int SoundHandleInstance::GetChannelCount() const
{
    int count = 0;
    // The cast only gives access to the list's iteration; nothing is changed by the walk.
    List<SoundChannelInstance>& channels = const_cast<List<SoundChannelInstance>&>(m_Channels);
    for (ListNode<SoundChannelInstance>* node = channels.Begin(); node != channels.End(); node = node->GetNext())
        ++count;
    return count;
}

// CreateChannel puts a waiting channel in both lists, so the channels counted here are part of
// GetChannelCount as well.
int SoundHandleInstance::GetPendingChannelCount() const
{
    int count = 0;
    List<SoundChannelInstance>& channels = const_cast<List<SoundChannelInstance>&>(m_PendingChannels);
    for (ListNode<SoundChannelInstance>* node = channels.Begin(); node != channels.End(); node = node->GetNext())
        ++count;
    return count;
}

// Ends the sound for its users at once: channels are stopped, handles answer null and the record
// leaves its clone ring. The record itself stays allocated until a later pass over the disposed
// list, which DynamicUnload relies on while it walks the ring.
void SoundHandleInstance::Dispose()
{
    QUARN_ASSERT_MAIN_THREAD();
    LoopTimeoutGuard guard;
    for (ListNode<SoundChannelInstance>* node = m_Channels.Begin(); node != m_Channels.End();)
    {
        guard.Check(__LINE__);
        // The next node is read first, since Stop on a channel with a kit channel can destroy the
        // node in hand.
        ListNode<SoundChannelInstance>* next = node->GetNext();
        node->GetOwner()->Stop();
        node = next;
    }
    ClearWeakTarget();
    LeaveCloneRing();
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->DisposeSound(this);
}

void SoundHandleInstance::ReleaseIfNotReferenced()
{
    QUARN_ASSERT_MAIN_THREAD();
    // A count of 1 is the record's own reference. With two handles the count is 3; dropping one
    // gives 2 and nothing happens, dropping the other gives 1 and the record is disposed. A handle
    // held by a channel counts too, and a record still opening is left to its polling.
    if (m_WeakData == nullptr || m_WeakData->GetRefCount() != 1 || !IsLoadedOrFailed())
        return;
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->DisposeSound(this);
}

// Takes at most one step per call and does not wait. A container with sub-sounds goes from loading
// container to loading sub-sound to loaded, which needs two calls at least; one without sub-sounds
// is loaded in a single step. Loaded and failed records are not polled.
void SoundHandleInstance::UpdateLoadState()
{
    QUARN_ASSERT_MAIN_THREAD();
    FMOD::Sound* polled = m_LoadState == SoundHandle::kLoadStateLoadingContainer ? m_FSB
                          : m_LoadState == SoundHandle::kLoadStateLoadingSubSound ? m_Sound
                                                                                  : nullptr;
    if (polled == nullptr)
        return;
    FMOD::OPENSTATE state = FMOD::OPENSTATE_LOADING;
    if (polled->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD::OK)
        return;
    if (state == FMOD::OPENSTATE_ERROR)
    {
        m_LoadState = SoundHandle::kLoadStateFailed;
        return;
    }
    if (state != FMOD::OPENSTATE_READY)
        return;
    if (m_LoadState == SoundHandle::kLoadStateLoadingContainer)
    {
        CheckKitResult(m_FSB->setUserData(&m_UserData), kSoundManagerFile, __LINE__, "m_FSB->setUserData(&m_UserData)");
        int numSubSounds = 0;
        if (!CheckKitResult(m_FSB->getNumSubSounds(&numSubSounds), kSoundManagerFile, __LINE__,
                            "m_FSB->getNumSubSounds(&numSubSounds)"))
            numSubSounds = 0;
        // Without sub-sounds the opened sound is itself the playable one. It moves to m_Sound and
        // m_FSB is cleared, so that the destructor finds one owner and releases it once.
        if (numSubSounds < 1)
        {
            m_Sound = m_FSB;
            m_FSB = nullptr;
            m_LoadState = SoundHandle::kLoadStateLoaded;
        }
        else
        {
            FMOD::Sound* sub = nullptr;
            if (m_FSB->getSubSound(m_SubSoundIndex, &sub) == FMOD::OK && sub != nullptr)
            {
                // The sub-sound has an open state of its own, so the next call polls it instead of
                // the container. m_FSB is kept, because releasing the container is what frees the
                // sub-sound.
                m_Sound = sub;
                m_LoadState = SoundHandle::kLoadStateLoadingSubSound;
            }
            return;
        }
    }
    else
    {
        CheckKitResult(m_Sound->setUserData(&m_UserData), kSoundManagerFile, __LINE__,
                       "m_Sound->setUserData(&m_UserData)");
        m_LoadState = SoundHandle::kLoadStateLoaded;
    }
    // Loop points go on the playable sound once there is one.
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->AdjustLoopPointsForClip(PPtr<Object>(m_Clip.GetInstanceID()).Dereference() != nullptr
                                             ? m_Clip.Dereference()
                                             : nullptr,
                                         m_Sound);
}

// Answers 0 until the record is loaded; a kit call that fails without writing the length gives 0
// too.
uint32_t SoundHandleInstance::GetLengthPCM() const
{
    unsigned length = 0;
    if (IsLoaded() && m_Sound != nullptr)
        CheckKitResult(m_Sound->getLength(&length, FMOD::TIMEUNIT_PCM), kSoundManagerFile, __LINE__,
                       "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM)");
    return length;
}

float SoundHandleInstance::GetLengthMS() const
{
    unsigned length = 0;
    if (IsLoaded() && m_Sound != nullptr)
        CheckKitResult(m_Sound->getLength(&length, FMOD::TIMEUNIT_MS), kSoundManagerFile, __LINE__,
                       "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)");
    // A float holds whole milliseconds exactly up to 16,777,216, about 4.7 hours; longer sounds
    // are rounded.
    return float(length);
}

float SoundHandleInstance::GetFrequency() const
{
    float frequency = 0.0f;
    if (IsLoaded() && m_Sound != nullptr)
        CheckKitResult(m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr), kSoundManagerFile, __LINE__,
                       "instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL)");
    return frequency;
}

// Returns a channel that plays, one that waits for its sound, or a null channel. Which of them
// depends on the load state, on the kit's answer and on whether the sound allows only one channel
// per record.
SoundChannel SoundHandleInstance::CreateChannel(SoundHandle& handle, bool paused)
{
    QUARN_ASSERT_MAIN_THREAD();
    SoundManager* manager = GetSoundManagerPtr();
    FMOD::System* system = KitSystem();
    if (m_LoadState == SoundHandle::kLoadStateFailed || manager == nullptr || system == nullptr)
        return SoundChannel();
    if (m_Disposed)
    {
        ReportError(LogModeError, __LINE__, "Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    if ((m_Flags & kSoundFlagInstancePerChannel) != 0 && !m_Channels.IsEmpty())
    {
        // A kit sound with this flag serves one channel, so a second channel needs a second
        // record. The last argument forces a new one; without it the search could return the very
        // record that is already in use.
        SoundHandle clone = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip, true);
        SoundHandleInstance* record = clone.GetTarget();
        if (record == nullptr)
            return SoundChannel();
        // The ring ties the clone to the sound it was made from, so that DynamicUnload reaches
        // every copy from any one of them.
        InsertCloneAfter(record);
        if (record->GetLoadState() == SoundHandle::kLoadStateFailed)
        {
            manager->DisposeSound(record);
            return SoundChannel();
        }
        // The caller's handle follows the clone. Starting from record A, a second channel makes B
        // and moves the handle to B; a third through the same handle makes C behind B. The record
        // left behind is at most listed for disposal here, not freed, so this call may go on.
        handle = clone;
        if (record->IsLoaded())
            return record->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(clone, paused);
        SoundChannelInstance* instance = channel.GetInstance();
        // The pending list is what Update starts from once the sound is open; the channel list is
        // what the destructor and Dispose use to find channels, waiting or not.
        record->m_PendingChannels.PushBack(instance->m_PendingNode);
        record->m_Channels.PushBack(instance->m_SoundNode);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* instance = channel.GetInstance();
    if (!IsLoaded())
    {
        m_PendingChannels.PushBack(instance->m_PendingNode);
        m_Channels.PushBack(instance->m_SoundNode);
        return channel;
    }
    FMOD::Channel* fmodchannel = nullptr;
    // The kit channel is started paused whatever the caller asked for, so nothing is heard before
    // SetFMODChannel has sent the volume, pitch and buffered parameters. The wanted pause state
    // lives in the record.
    const FMOD::RESULT result = system->playSound(FMOD::CHANNEL_FREE, m_Sound, true, &fmodchannel);
    if (result == FMOD::OK && fmodchannel != nullptr)
    {
        m_Channels.PushBack(instance->m_SoundNode);
        instance->SetFMODChannel(fmodchannel);
        return channel;
    }
    ReportPlayFailure(result, ClipInstanceID());
    if (result == FMOD::ERR_NOTREADY)
    {
        // The stamp marks a refused start on a loaded sound, as opposed to a wait for opening, and
        // lets UpdateChannels retry it and give up in time.
        instance->m_WaitingSince = WatchdogNow();
        m_PendingChannels.PushBack(instance->m_PendingNode);
        m_Channels.PushBack(instance->m_SoundNode);
        return channel;
    }
    // Any other refusal is final: the record is deleted and the caller gets a null channel, as it
    // does when the kit answers OK without giving a channel.
    QuarnDelete(instance, kMemAudio);
    return SoundChannel();
}

// ---------------------------------------------------------------- the manager

SoundManager::SoundManager() { GlobalCallbacks::Get().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic); }

// Empties the manager in a fixed order: opening sounds are waited for, the ready ones are
// disposed, and the flush then frees them all. Each wait also updates the kit. One guard covers
// the first two loops together, while the flush runs under its own.
SoundManager::~SoundManager()
{
    QUARN_ASSERT_MAIN_THREAD();
    GlobalCallbacks::Get().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    LoopTimeoutGuard guard;
    FMOD::System* system = KitSystem();
    while (!m_LoadingSounds.IsEmpty())
    {
        guard.Check(__LINE__);
        Update();
        if (system != nullptr)
            system->update();
        if (!m_LoadingSounds.IsEmpty())
            Thread::Sleep(0.001);
    }
    for (ListNode<SoundHandleInstance>* node = m_Sounds.Begin(); node != m_Sounds.End();)
    {
        guard.Check(__LINE__);
        // DisposeSound moves the record's only node to another list, so the way onward must be
        // read before it.
        ListNode<SoundHandleInstance>* next = node->GetNext();
        DisposeSound(node->GetOwner());
        node = next;
    }
    FlushDisposedSounds();
    // Channels and clips own their nodes and can outlive the manager; unlinking leaves none of
    // them tied to a list that is gone.
    m_AllChannels.UnlinkAll();
    m_LoadingSounds.UnlinkAll();
    m_Sounds.UnlinkAll();
    m_DisposedSounds.UnlinkAll();
    m_ModifiedClips.UnlinkAll();
}

// Deleting runs the record's destructor, which unlinks it from whichever list holds it. Loops that
// call this must have read the next node already.
void SoundManager::FreeRecord(SoundHandleInstance* instance) { QuarnDelete(instance, kMemAudio); }

void SoundManager::AdjustLoopPointsForClip(SampleClip* clip, FMOD::Sound* sound)
{
    if (clip == nullptr || sound == nullptr || clip->m_CompressionFormat != 7)
        return;
    // Both ends are shifted by the same 2112 samples. A clip of 2 seconds at 44100 Hz has 88200
    // samples, so it loops from 2112 to 90312.
    const unsigned end = unsigned(clip->m_Length * float(clip->m_Frequency) + 2112.0f);
    sound->setLoopPoints(2112, FMOD::TIMEUNIT_PCM, end, FMOD::TIMEUNIT_PCM);
}

namespace
{
// Why the resource's file gives no sound: what stands in its place, a file
// too short for the range the clip names, or the kit's reason.
std::string UnreadableResourceReason(const StreamedResource& resource, FMOD::RESULT result)
{
    std::string path;
    if (!resource.ResolveSourcePath(&path))
        return "cannot be read as sound: its name is not a file of the Data folder";
    uint64_t size = 0;
    // An empty reason stands for a regular file, and the same call fills in the size that the
    // range test below needs.
    const std::string standing = ios::NotARegularFileReason(path, &size);
    if (!standing.empty())
        return "cannot be read as sound: " + standing;
    // The first test keeps size - m_Offset from wrapping, and subtracting avoids a sum of two
    // large stored values. For a file of 1000 bytes with offset 900 and size 200, only 100 bytes
    // remain, so the sound is reported as ending at byte 1100.
    if (resource.m_Offset > size || resource.m_Size > size - resource.m_Offset)
        return "is too short for the sound it should hold (" + std::to_string(size) + " bytes, the sound ends at byte " +
               std::to_string(resource.m_Offset + resource.m_Size) + ")";
    return std::string("cannot be read as sound (") + FMOD::ErrorString(result) + ")";
}
} // namespace

namespace
{
// Bounds of a WAVE header's fields past which the header is damage (the
// decoder would refuse it with its own words, or play it changed).
// A format chunk holds at least the 16 bytes of PCM; the longest the decoder
// reads is MS ADPCM's 50 with its seven coefficients.
constexpr uint32_t kMinWaveFormatBytes = 16;
constexpr uint32_t kMaxWaveFormatBytes = 64;
// The channels of the widest speaker mode, 7.1.
constexpr uint32_t kMaxWaveChannels = 8;
// No sound is recorded or played below telephone quality or above studio
// rates.
constexpr uint32_t kMinWaveSampleRate = 8000;
constexpr uint32_t kMaxWaveSampleRate = 192000;

// The field of a WAVE header (the bytes from "RIFF" on) that no sound has,
// with its value and range; empty for other bytes or a sane header.
std::string DamagedWaveHeaderField(const uint8_t* bytes, size_t size)
{
    // The fields are little-endian and are put together byte by byte, so neither alignment nor the
    // host's byte order matters. Neither reader checks bounds: each use below comes after a test
    // that the bytes are there.
    auto read16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
    auto read32 = [&](size_t at) { return read16(at) | read16(at + 2) << 16; };
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return "";
    // The chunks up to the format chunk; a header whose format chunk lies
    // past the bytes looked at is left to the decoder.
    size_t at = 12;
    while (at + 8 <= size && std::memcmp(bytes + at, "fmt ", 4) != 0)
    {
        // RIFF chunks are padded to an even length, hence the added low bit: a chunk of 5 bytes at
        // 12 is followed by one at 12 + 8 + 5 + 1 = 26. The sum is made in 64 bits so that a
        // damaged length near the 32-bit limit cannot wrap and send the walk backwards. Every step
        // advances by 8 bytes or more, so the walk ends.
        const uint64_t next = uint64_t(at) + 8 + read32(at + 4) + (read32(at + 4) & 1u);
        if (next > size)
            return "";
        at = size_t(next);
    }
    if (at + 8 > size)
        return "";
    const uint32_t formatBytes = read32(at + 4);
    if (formatBytes < kMinWaveFormatBytes || formatBytes > kMaxWaveFormatBytes || (formatBytes & 1u) != 0)
        return "fmt size " + std::to_string(formatBytes) + " (an even number of bytes from " +
               std::to_string(kMinWaveFormatBytes) + " to " + std::to_string(kMaxWaveFormatBytes) + ")";
    // The fields read below end at byte at + 23, inside the 8 bytes of chunk header and the 16 of
    // the smallest format chunk.
    if (at + 8 + kMinWaveFormatBytes > size)
        return "";
    // With the format chunk first, at is 12: the channels are then read at byte 22, the sample
    // rate at 24 and the bits per sample at 34.
    const uint32_t channels = read16(at + 10);
    if (channels < 1 || channels > kMaxWaveChannels)
        return "channels " + std::to_string(channels) + " (1 to " + std::to_string(kMaxWaveChannels) + ")";
    const uint32_t sampleRate = read32(at + 12);
    if (sampleRate < kMinWaveSampleRate || sampleRate > kMaxWaveSampleRate)
        return "sample rate " + std::to_string(sampleRate) + " (" + std::to_string(kMinWaveSampleRate) + " to " +
               std::to_string(kMaxWaveSampleRate) + " Hz)";
    // The sample sizes of the codings the decoder reads: ADPCM's 4 bits,
    // PCM's 8 to 32, floats of 32 and 64.
    const uint32_t bits = read16(at + 22);
    if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
        return "bits per sample " + std::to_string(bits) + " (4, 8, 16, 24, 32 or 64)";
    return "";
}

// The field of the WAVE header of the resource's sound that is damaged, said
// with its value and range; empty for a sound of another kind, a header
// whose fields its sound can have, or a file that cannot be read here (the
// kit says why).
std::string DamagedWaveHeaderOfResource(const StreamedResource& resource)
{
    std::string path;
    uint64_t size = 0;
    // The order counts: the path must be resolved before the file is looked at, and that look
    // fills in the size with which the offset is compared.
    if (!resource.ResolveSourcePath(&path) || !ios::NotARegularFileReason(path, &size).empty() ||
        resource.m_Offset >= size)
        return "";
    // The format chunk follows the RIFF header at once in what is written,
    // a few other chunks at most in what else is read.
    constexpr size_t kHeaderBytes = 512;
    uint8_t header[kHeaderBytes];
    File file;
    if (!file.Open(path.c_str(), kFileRead, 0))
        return "";
    // A sound shorter than the buffer is read only to its own end, so bytes of the next sound in
    // the file are not judged as its header. A stored size of 0 sets no such limit.
    const uint64_t wanted = resource.m_Size > 0 ? std::min<uint64_t>(kHeaderBytes, resource.m_Size) : kHeaderBytes;
    const uint64_t got = file.ReadAt(resource.m_Offset, header, wanted);
    file.Close();
    // Only the bytes actually read are examined; the rest of the buffer is uninitialised.
    return DamagedWaveHeaderField(header, size_t(got));
}
} // namespace

// Finds a shareable record or opens a new one. A blocking mode returns a handle whose record has
// been polled already; with NONBLOCKING the handle comes back while the sound is still opening and
// Update does the polling. Every failure gives a null handle.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD::MODE mode,
                                    uint32_t flags, PPtr<SampleClip> clip, bool forceNew)
{
    QUARN_ASSERT_MAIN_THREAD();
    LoopTimeoutGuard guard;
    if (!forceNew)
        for (ListNode<SoundHandleInstance>* node = m_Sounds.Begin(); node != m_Sounds.End(); node = node->GetNext())
        {
            guard.Check(__LINE__);
            SoundHandleInstance* record = node->GetOwner();
            // Whether a record may be shared is decided by its own flag, not by the flags of this
            // request, and the clip is not compared. Only the ready list is searched, so a sound
            // that is still opening is not found and gets a second record.
            if (StreamedResource::Equals(record->m_Resource, resource) && record->m_SubSoundIndex == subSoundIndex &&
                record->m_Mode == mode && (record->m_Flags & kSoundFlagShareable) != 0)
                return record->GetHandle();
        }
    FMOD::System* system = KitSystem();
    if (system == nullptr)
        return SoundHandle();
    // A WAVE header whose fields no sound has is damaged data, named with
    // the field (the kit would refuse it in its own words, or play it
    // changed): said once per file and noted, as an unreadable file is. Each
    // sound's header is read once, not at every handle made of it.
    const auto checked = m_CheckedWaveHeaders.try_emplace({resource.m_Source, resource.m_Offset});
    // The insertion succeeds only the first time this file and offset are asked for. Later calls
    // find the stored answer, where an empty string means that no damage was found.
    if (checked.second)
        checked.first->second = DamagedWaveHeaderOfResource(resource);
    if (const std::string& damaged = checked.first->second; !damaged.empty())
    {
        // The set is shared with the failed open further down, so a file is reported once
        // whichever of the two finds it first.
        if (m_UnreadableResourceFiles.insert(resource.m_Source).second)
        {
            const std::string what = "has a damaged WAVE header in the sound at byte " +
                                     std::to_string(resource.m_Offset) + ": " + damaged;
            ReportError(LogModeError, __LINE__, "Error: Cannot create FMOD::Sound instance for resource %s, (the file %s)",
                        resource.m_Source.c_str(), what.c_str());
            NoteDataFault(resource.m_Source.c_str(), what.c_str());
        }
        return SoundHandle();
    }
    SoundHandleInstance* record = QuarnNew<SoundHandleInstance>(kMemAudio);
    record->m_SubSoundIndex = subSoundIndex;
    record->m_LoadState = SoundHandle::kLoadStateLoadingContainer;
    record->m_Mode = mode;
    record->m_Flags = flags;
    record->m_Resource = resource;
    record->m_Clip = clip;
    record->m_ClipPointer = clip.Dereference();
    const bool nonBlocking = (mode & FMOD::NONBLOCKING) != 0;
    (nonBlocking ? m_LoadingSounds : m_Sounds).PushBack(record->m_ListNode);

    // Offsets and lengths go to the kit in full 64 bits.
    FMOD::CREATESOUNDEXINFO exinfo;
    exinfo.cbsize = int(sizeof(FMOD::CREATESOUNDEXINFO));
    exinfo.length = resource.m_Size;
    exinfo.fileoffset = resource.m_Offset;
    exinfo.userdata = &record->m_UserData;
    // A blocking open names the FSB format as its first guess, while a non-blocking one leaves the
    // kit to detect the format.
    exinfo.suggestedsoundtype = nonBlocking ? FMOD::SOUND_TYPE_UNKNOWN : FMOD::SOUND_TYPE_FSB;
    FMOD::RESULT result = system->createSound(resource.m_Source.c_str(), mode, &exinfo, &record->m_FSB);
    // The guess was wrong, or the data is no sound at all: the second attempt lets the kit try its
    // other formats, and only its answer counts as the failure.
    if (result == FMOD::ERR_FORMAT)
    {
        exinfo.suggestedsoundtype = FMOD::SOUND_TYPE_UNKNOWN;
        result = system->createSound(resource.m_Source.c_str(), mode, &exinfo, &record->m_FSB);
    }
    if (result != FMOD::OK)
    {
        // A resource file that holds no sound the kit can read is damaged
        // data: said once per file, and noted so that the run tells at its
        // end; every later clip of the same file fails quietly.
        if (m_UnreadableResourceFiles.insert(resource.m_Source).second)
        {
            ReportError(LogModeError, __LINE__, "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                        resource.m_Source.c_str(), FMOD::ErrorString(result));
            // The clip read from a data file is named too: its stored range
            // (a damaged offset or size) may be what names no sound there.
            ReportDamagedValueOfStoredObject(clip.GetInstanceID(), "m_Resource",
                                             "its m_Offset " + std::to_string(resource.m_Offset) + " and m_Size " +
                                                 std::to_string(resource.m_Size) + " name no sound of the file '" +
                                                 resource.m_Source + "' (" + FMOD::ErrorString(result) +
                                                 "): the clip plays nothing");
            NoteDataFault(resource.m_Source.c_str(), UnreadableResourceReason(resource, result).c_str());
        }
        // No kit sound was made, so the pointer is cleared before the destructor could release it.
        record->m_FSB = nullptr;
        FreeRecord(record);
        return SoundHandle();
    }
    if (nonBlocking || AwaitLoading(record))
        return record->GetHandle();
    FreeRecord(record);
    return SoundHandle();
}

// Wraps a kit sound that exists already. The record takes it over: its destructor releases the
// sound, so the caller must not.
SoundHandle SoundManager::GetHandleFromFMODSound(FMOD::Sound* sound, uint32_t flags, PPtr<SampleClip> clip)
{
    QUARN_ASSERT_MAIN_THREAD();
    if (sound == nullptr)
        return SoundHandle();
    LoopTimeoutGuard guard;
    for (ListNode<SoundHandleInstance>* node = m_Sounds.Begin(); node != m_Sounds.End(); node = node->GetNext())
    {
        guard.Check(__LINE__);
        SoundHandleInstance* record = node->GetOwner();
        // A second record on the same kit sound would release it twice, hence the search by
        // pointer first.
        if (record->IsLoaded() && record->m_Sound == sound)
            return record->GetHandle();
    }
    SoundHandleInstance* record = QuarnNew<SoundHandleInstance>(kMemAudio);
    record->m_Sound = sound;
    record->m_Flags = flags;
    record->m_Clip = clip;
    record->m_ClipPointer = clip.Dereference();
    CheckKitResult(sound->getMode(&record->m_Mode), kSoundManagerFile, __LINE__, "sound->getMode(&instance->m_Mode)");
    record->m_LoadState = SoundHandle::kLoadStateLoaded;
    m_Sounds.PushBack(record->m_ListNode);
    return record->GetHandle();
}

// Opens a sound from a name or from data in memory without searching for an existing record. The
// handle is assigned on every path, null on failure, and a given exinfo has its userdata
// overwritten.
FMOD::RESULT SoundManager::createSound(const char* nameOrData, FMOD::MODE mode, FMOD::CREATESOUNDEXINFO* exinfo,
                                       SoundHandle& handle, uint32_t flags, PPtr<SampleClip> clip)
{
    QUARN_ASSERT_MAIN_THREAD();
    FMOD::System* system = KitSystem();
    if (system == nullptr)
    {
        handle = SoundHandle();
        return FMOD::ERR_UNINITIALIZED;
    }
    SoundHandleInstance* record = QuarnNew<SoundHandleInstance>(kMemAudio);
    // The record counts as loaded from the start, even in NONBLOCKING mode, where the next Update
    // merely moves it to the ready list. If a channel is asked for before the kit has finished,
    // the start is refused as not ready and then retried for two seconds.
    record->m_LoadState = SoundHandle::kLoadStateLoaded;
    record->m_Flags = flags;
    record->m_Clip = clip;
    record->m_ClipPointer = clip.Dereference();
    record->m_Mode = mode;
    ((mode & FMOD::NONBLOCKING) != 0 ? m_LoadingSounds : m_Sounds).PushBack(record->m_ListNode);
    if (exinfo != nullptr)
        exinfo->userdata = &record->m_UserData;
    const FMOD::RESULT result = system->createSound(nameOrData, mode, exinfo, &record->m_Sound);
    if (result != FMOD::OK)
    {
        // Cleared so that the destructor does not release a sound the kit did not make.
        record->m_Sound = nullptr;
        FreeRecord(record);
        handle = SoundHandle();
        return result;
    }
    AdjustLoopPointsForClip(clip.Dereference(), record->m_Sound);
    handle = record->GetHandle();
    return FMOD::OK;
}

bool SoundManager::AwaitLoading(SoundHandleInstance* instance)
{
    QUARN_ASSERT_MAIN_THREAD();
    // Two polls match the longest path, container to sub-sound to loaded. There is no sleep
    // between them, because this serves blocking opens, which have finished when createSound
    // returns. Only a failed record answers false.
    for (int poll = 0; poll < 2; ++poll)
    {
        if (instance->IsLoadedOrFailed())
            break;
        instance->UpdateLoadState();
    }
    return instance->GetLoadState() != SoundHandle::kLoadStateFailed;
}

void SoundManager::DisposeSound(SoundHandleInstance* instance)
{
    QUARN_ASSERT_MAIN_THREAD();
    // The flag makes repeated disposal harmless, for instance when CreateChannel disposes a failed
    // clone and its local handle then drops the last reference.
    if (instance->m_Disposed)
        return;
    m_DisposedSounds.PushBack(instance->m_ListNode);
    instance->m_Disposed = true;
}

// Tries once to give a waiting channel its kit channel. On refusal the channel stays in the
// pending list and false is returned, so the caller decides whether to wait on or give up.
bool SoundManager::StartPendingChannel(SoundHandleInstance* instance, SoundChannelInstance* channel)
{
    FMOD::System* system = KitSystem();
    if (system == nullptr)
        return false;
    FMOD::Channel* fmodchannel = nullptr;
    const FMOD::RESULT result = system->playSound(FMOD::CHANNEL_FREE, instance->m_Sound, true, &fmodchannel);
    if (result != FMOD::OK || fmodchannel == nullptr)
    {
        ReportPlayFailure(result, instance->ClipInstanceID());
        // Only the first refusal sets the stamp; renewing it on each attempt would keep the two
        // seconds from ever running out.
        if (channel->m_WaitingSince < 0.0)
            channel->m_WaitingSince = WatchdogNow();
        return false;
    }
    // The record stops counting as waiting before SetFMODChannel sends its parameters.
    channel->m_PendingNode.RemoveFromList();
    channel->m_WaitingSince = -1.0;
    channel->SetFMODChannel(fmodchannel);
    return true;
}

void SoundManager::StartPendingChannels(SoundHandleInstance* instance, bool* allStopped)
{
    LoopTimeoutGuard guard;
    bool tried = false;
    for (ListNode<SoundChannelInstance>* node = instance->m_PendingChannels.Begin();
         node != instance->m_PendingChannels.End();)
    {
        guard.Check(__LINE__);
        // The channel may be deleted or leave the pending list below, so the next node is read
        // now.
        ListNode<SoundChannelInstance>* next = node->GetNext();
        SoundChannelInstance* channel = node->GetOwner();
        if (channel->m_StopRequested)
        {
            // Stopped while waiting: never started, it ends here.
            channel->m_PendingNode.RemoveFromList();
            QuarnDelete(channel, kMemAudio);
        }
        else
        {
            // An attempt counts even if the kit refuses it, since the sound is still wanted for
            // the retry. The result is true only when no channel was left to start, which also
            // holds for an empty list; that is why Update asks for pending channels first.
            tried = true;
            StartPendingChannel(instance, channel);
        }
        node = next;
    }
    *allStopped = !tried;
}

void SoundManager::UpdateChannels()
{
    QUARN_ASSERT_MAIN_THREAD();
    const double now = WatchdogNow();
    for (ListNode<SoundChannelInstance>* node = m_AllChannels.Begin(); node != m_AllChannels.End();)
    {
        ListNode<SoundChannelInstance>* next = node->GetNext();
        SoundChannelInstance* channel = node->GetOwner();
        channel->Update();
        // A channel left waiting on a sound that is already loaded (the kit
        // refused its start) is tried again each update for two seconds,
        // then ends as a finished channel does.
        SoundHandleInstance* sound = channel->m_SoundHandle.GetTarget();
        // A stamp of 0 or more means that a start has been refused. Channels still waiting for
        // their sound to open keep -1 and are left to the loading loop in Update.
        if (channel->m_FMODChannel == nullptr && channel->m_PendingNode.IsInList() && !channel->m_StopRequested &&
            sound != nullptr && sound->IsLoaded() && !sound->m_Disposed && channel->m_WaitingSince >= 0.0)
        {
            // The start is tried before the time is looked at, so the last attempt can still
            // succeed. A channel refused at 10.0 is kept through 12.0 and deleted at the first
            // refused attempt after that.
            if (!StartPendingChannel(sound, channel) && now - channel->m_WaitingSince > 2.0)
            {
                // The next node may be this record's neighbour only.
                QuarnDelete(channel, kMemAudio);
            }
        }
        node = next;
    }
}

// The order of the loops lets a sound that fails, or whose waiting channels were all stopped, pass
// from the loading to the disposed list and be freed within the same call.
void SoundManager::Update()
{
    QUARN_ASSERT_MAIN_THREAD();
    LoopTimeoutGuard guard;
    UpdateChannels();
    for (ListNode<SoundHandleInstance>* node = m_LoadingSounds.Begin(); node != m_LoadingSounds.End();)
    {
        guard.Check(__LINE__);
        ListNode<SoundHandleInstance>* next = node->GetNext();
        SoundHandleInstance* record = node->GetOwner();
        record->UpdateLoadState();
        if (record->IsLoaded())
        {
            bool allStopped = false;
            const bool hadPending = !record->m_PendingChannels.IsEmpty();
            if (hadPending)
                StartPendingChannels(record, &allStopped);
            // A loaded sound is dropped only if channels had waited and each was stopped. One that
            // nobody has played yet goes to the ready list. The m_Disposed test keeps a record
            // that was disposed while its channels were handled from being pulled back out of the
            // disposed list.
            if (hadPending && allStopped)
                DisposeSound(record);
            else if (!record->m_Disposed)
                m_Sounds.PushBack(record->m_ListNode);
        }
        else if (record->GetLoadState() == SoundHandle::kLoadStateFailed)
            DisposeSound(record);
        node = next;
    }
    for (ListNode<SoundHandleInstance>* node = m_DisposedSounds.Begin(); node != m_DisposedSounds.End();)
    {
        guard.Check(__LINE__);
        ListNode<SoundHandleInstance>* next = node->GetNext();
        SoundHandleInstance* record = node->GetOwner();
        // A record disposed while still opening is polled here until its
        // open ends, then freed like the others.
        if (!record->IsLoadedOrFailed())
            record->UpdateLoadState();
        if (record->IsLoadedOrFailed())
            FreeRecord(record);
        node = next;
    }
}

// Blocks until the disposed list is empty. It runs the full Update, so other sounds and channels
// move on as well.
void SoundManager::FlushDisposedSounds()
{
    QUARN_ASSERT_MAIN_THREAD();
    if (m_DisposedSounds.IsEmpty())
        return;
    LoopTimeoutGuard guard;
    FMOD::System* system = KitSystem();
    for (;;)
    {
        guard.Check(__LINE__);
        Update();
        if (system != nullptr)
            system->update();
        // Tested after the update and before the sleep, so records that can be freed at once cost
        // no waiting.
        if (m_DisposedSounds.IsEmpty())
            break;
        Thread::Sleep(0.01);
    }
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    QUARN_ASSERT_MAIN_THREAD();
    if (clip == nullptr)
        return;
    // Taken out first, so a clip registered twice stands in the list once, at its end.
    clip->m_ModifiedClipNode.RemoveFromList();
    m_ModifiedClips.PushBack(clip->m_ModifiedClipNode);
}

void SoundManager::UnloadDynamicClip(SampleClip* clip)
{
    QUARN_ASSERT_MAIN_THREAD();
    if (clip == nullptr)
        return;
    // The clip may have no sound any more; it still leaves the list of modified clips.
    if (SoundHandleInstance* record = clip->m_Sound.GetTarget())
        DynamicUnload(record);
    clip->m_ModifiedClipNode.RemoveFromList();
}

// Disposes the record and all its clones, starting from any member of the ring.
void SoundManager::DynamicUnload(SoundHandleInstance* instance)
{
    QUARN_ASSERT_MAIN_THREAD();
    LoopTimeoutGuard guard;
    SoundHandleInstance* current = instance;
    for (;;)
    {
        guard.Check(__LINE__);
        SoundHandleInstance* next = current->m_NextClone;
        // Both values must be read before Dispose, which takes the record out and makes it a ring
        // of one. From A in a ring A, B, C: A goes and B is next, B goes and C is next, and C then
        // finds itself as its neighbour and is the last.
        const bool last = next == current;
        current->Dispose();
        if (last)
            break;
        current = next;
    }
}

// Undoes what play mode did to the registered clips.
void SoundManager::OnExitPlayMode()
{
    QUARN_ASSERT_MAIN_THREAD();
    LoopTimeoutGuard guard;
    for (ListNode<SampleClip>* node = m_ModifiedClips.Begin(); node != m_ModifiedClips.End();)
    {
        guard.Check(__LINE__);
        ListNode<SampleClip>* next = node->GetNext();
        SampleClip* clip = node->GetOwner();
        AudioClip* audioClip = clip->IsDerivedFromClassID(ClassID::AudioClip) ? static_cast<AudioClip*>(clip) : nullptr;
        // Only an AudioClip that is loaded on demand and not preloaded is simply unloaded, as its
        // data can be loaded again when asked for. Any other clip is read again from its file.
        if (clip->m_PreloadAudioData || !clip->m_LoadedOnDemand || audioClip == nullptr)
        {
            clip->m_ModifiedClipNode.RemoveFromList();
            if (PersistentManager* persistent = GetPersistentManager())
                persistent->ReloadFromDisk(clip);
        }
        else
            audioClip->UnloadAudioData();
        node = next;
    }
}

// Registered as a plain function, so it looks the manager up when called and does nothing if there
// is none.
void SoundManager::OnExitPlayModeStatic()
{
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->OnExitPlayMode();
}

namespace
{
template<class T>
int CountList(List<T>& list)
{
    int count = 0;
    for (ListNode<T>* node = list.Begin(); node != list.End(); node = node->GetNext())
        ++count;
    return count;
}
} // namespace

// These counts walk their lists, so their cost grows with the number of entries. As a record has a
// single node, the three sound counts do not overlap.
int SoundManager::GetLoadingSoundCount() { return CountList(m_LoadingSounds); }
int SoundManager::GetSoundCount() { return CountList(m_Sounds); }
int SoundManager::GetDisposedSoundCount() { return CountList(m_DisposedSounds); }
int SoundManager::GetChannelCount() { return CountList(m_AllChannels); }
// The clip must not be null; unlike the two calls that change the list, this one does not test it.
bool SoundManager::IsModifiedClip(const SampleClip* clip) const { return clip->m_ModifiedClipNode.IsInList(); }
