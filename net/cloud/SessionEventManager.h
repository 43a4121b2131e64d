#pragma once
#include <atomic>
#include <mutex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QuarnEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;
class SessionEventManager;
class DataBlock;

// Bits of an event's flags.
enum CloudEventFlags : uint32_t
{
    // Close the current data block after this event.
    kCloudEventFlush = 1u << 0,
    // Write the current data block to the archive at once.
    kCloudEventSaveNow = 1u << 1,
};

// One queued analytics event: its text (one JSON value, no line feed) and
// its flags. Reference counted: every holder owns one reference and the last
// release frees it.
class CloudEvent
{
public:
    // A new event with one reference, owned by the caller.
    static CloudEvent* Create(const std::string& text, uint32_t flags);
    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    const std::string& GetText() const { return m_Text; }
    uint32_t GetFlags() const { return m_Flags; }
    SessionEventManager* GetOwner() const { return m_Owner; }
    void SetOwner(SessionEventManager* owner) { m_Owner = owner; }
    int GetRefCount() const { return m_RefCount.load(); }

    // Use Create.
    CloudEvent(const std::string& text, uint32_t flags) : m_Text(text), m_Flags(flags), m_Owner(nullptr), m_RefCount(1) {}

private:
    // Use Release.
    ~CloudEvent() = default;

    std::string m_Text;
    uint32_t m_Flags;
    SessionEventManager* m_Owner;
    std::atomic<int32_t> m_RefCount;
};

// The producer's notifications, normally to the dispatcher. Called on the
// file-system queue.
class IDataProducerListener
{
public:
    // A block still being filled has been written to the archive.
    virtual void OnDataBlockStarted(DataBlock* block) = 0;
    // A block was closed.
    virtual void OnDataBlockReady(DataBlock* block) = 0;
    // A block was closed after the producer stopped: it stays in the archive
    // for a later scan, and is no longer being written.
    virtual void OnDataBlockArchived(DataBlock*) {}
    virtual ~IDataProducerListener() {}
};

// A bounded run of events with the session header they belong to, and its
// copy in the archive: the folder "<id>.<hash>" of the archive folder holds
// "e" (one event a line, "(<flags>)" in front of the text where needed) and
// "s" (the session header's bytes). Used on the file-system queue only,
// except for the timer bytes, which the main thread sets.
class DataBlock
{
public:
    DataBlock();
    ~DataBlock();
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;

    // The event gains a reference and is appended; the first event gives the
    // block its id. The block becomes dirty.
    void AddEvent(CloudEvent* event);
    // Releases and removes the first n events (dirty when there were any).
    void RemoveFirst(size_t n);
    // Empties the block and frees its slot; slot index, owner and archive
    // folder path stay.
    void Reset();

    // Writes the block to its archive folder (named at the first save).
    // False when the folder cannot be made, the block holds no event or any
    // write fails; the block then stays dirty.
    bool Save();
    // Reads the archived block of that name into this one, with the buffer
    // for the reads of "e". False when "e" is missing or empty, a read fails,
    // or "s" cannot be read.
    bool Load(const std::string& name, char* readBuffer, size_t bufferSize);
    // One line of "e" (without its line feed): "(<flags>)<text>" when it
    // begins that way with a decimal number that fits 32 bits, else the whole
    // line as text with flags 0. An empty line adds nothing.
    void ParseEventLine(const std::string& line);
    // How an event's line is written ("\n" not included): with flags 0 the
    // text alone, unless it is empty or begins with "(", which would read
    // back otherwise; then "(<flags>)<text>".
    static std::string EventLine(const CloudEvent& event);

    // The JSON body of the first n events: {"<header key>":<header>,"<events
    // key>":[e1,e2,...]} without the header part when the header is empty.
    // Answers the number of events written (empty texts are skipped).
    size_t ToJson(size_t n, const std::string& sessionHeaderKey, const std::string& eventsKey, std::string* out) const;
    size_t EventsToJsonArray(size_t n, std::string* out) const;

    // "%llu.%08x" of the id and the session header's hash.
    std::string MakeName() const;
    // The low 32 bits of the first word of the session header's SpookyHash
    // 128, both seeds 0x12345678.
    static uint32_t SessionHeaderHash(const std::string& header);
    // The archive folder of this block's name.
    std::string FolderPath() const;

    // The system clock for new ids (seconds since 1970); tests set their
    // own, null restores it.
    typedef uint32_t ClockFunction();
    static void SetClockFunction(ClockFunction* clock);

    // The block's stamp for the close timer: slot index in the low 16 bits,
    // creation time in the high 32.
    uint64_t TimerStamp() const { return (uint64_t(m_CreationTime) << 32) | m_SlotIndex; }

    std::string m_ArchiveFolderPath;
    std::string m_Name;
    SessionEventManager* m_Owner;
    std::string m_SessionHeader;
    std::vector<CloudEvent*> m_Events;
    uint8_t m_InUse;
    uint8_t m_Dirty;
    uint8_t m_HeldByDispatcher;
    std::atomic<uint8_t> m_TimerArmed;
    std::atomic<uint8_t> m_TimeoutReached;
    uint64_t m_Id;
    uint16_t m_SlotIndex;
    uint32_t m_CreationTime;
    uint16_t m_CounterValue;

private:
    void AssignId();
    bool WriteEvents(const std::string& path) const;
    bool ReadEvents(const std::string& path, char* readBuffer, size_t bufferSize);
    void ReleaseEvents();
};

// Gathers queued events into data blocks on the file-system queue, closes a
// block when it is full, when an event asks for it, when its timer runs out,
// on a pause with flush or on stop, archives the blocks and hands closed ones
// to its listener. State: 0 uninitialised, 3 initialised or stopped, 1
// started, 2 paused. Start, Pause, Stop, QueueEvent and CheckTimer belong to
// the main thread.
class SessionEventManager
{
public:
    enum State
    {
        kUninitialized = 0,
        kStarted = 1,
        kPaused = 2,
        kStopped = 3,
    };
    enum { kBlockCount = 4, kNoBlock = 4 };

    SessionEventManager();
    ~SessionEventManager();
    SessionEventManager(const SessionEventManager&) = delete;
    SessionEventManager& operator=(const SessionEventManager&) = delete;

    bool Initialize(const std::string& archiveFolderPath, ICloudJobScheduler* scheduler);
    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    // Starts or resumes. A resumed block's close timer counts again from the
    // first frame after the resume.
    bool Start(const std::string& sessionHeader, int eventsPerBlock, int closeTimeoutSeconds);
    bool Pause(bool flush);
    // Stops; the current block is closed on the file-system queue after the
    // events queued before the stop.
    bool Stop();
    // Queues the event (the manager takes its own reference). False outside
    // states 1 and 2 and for a text holding a line feed.
    bool QueueEvent(CloudEvent* event);
    // Once per frame: closes a block whose close time has run out.
    void CheckTimer();
    // Back to state 0 (handler shutdown, after the queues have stopped):
    // every slot is emptied.
    void Shutdown();

    int GetState() const { return m_State.load(); }
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    DataBlock& GetBlock(int index) { return m_Blocks[index]; }
    int GetPendingEvents() const { return m_PendingEvents.load(); }

    // The clock of the close timer (seconds since start-up by default); null
    // restores it.
    typedef double ClockFunction();
    void SetClockFunction(ClockFunction* clock);

private:
    struct EventJob;
    static void AddEventJob(void* userData);
    static void FlushJob(void* userData);
    static void TimerCloseJob(void* userData);
    void AddEvent(CloudEvent* event);
    bool AcquireBlock();
    void CloseBlock(DataBlock* block);
    void CloseCurrentBlock();
    bool IsActive() const
    {
        const int state = m_State.load();
        return state == kStarted || state == kPaused;
    }

    std::atomic<int32_t> m_State;
    std::atomic<int32_t> m_EventsPerBlock;
    int32_t m_CloseTimeout;
    // Set on the main thread, copied into blocks on the file-system queue.
    std::mutex m_SessionHeaderLock;
    std::string m_SessionHeader;
    ICloudJobScheduler* m_Scheduler;
    IDataProducerListener* m_Listener;
    DataBlock m_Blocks[kBlockCount];
    std::atomic<int32_t> m_CurrentBlock;
    std::atomic<int32_t> m_PendingEvents;
    std::atomic<int32_t> m_TimerArmed;
    std::atomic<uint64_t> m_TimerStamp;
    uint64_t m_TimerStampSeen;
    double m_TimerStart;
    ClockFunction* m_Clock;
};
} // namespace CloudWebService
} // namespace QuarnEngine
