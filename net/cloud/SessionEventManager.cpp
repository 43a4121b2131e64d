#include "net/cloud/SessionEventManager.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "core/utility/Hash128.h"
#include "core/utility/PathNameUtility.h"
#include "files/File.h"
#include "files/FileSystem.h"
#include "net/cloud/CloudJobScheduler.h"
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <new>

namespace QuarnEngine
{
namespace CloudWebService
{
namespace
{
// The archive's files: the events and the session header of a block.
const char* const kEventsFileName = "e";
const char* const kSessionFileName = "s";
// File flags of the archive's files: kept out of backups.
const uint32_t kArchiveFileFlags = 10;
const uint64_t kSessionHashSeed = 0x12345678;

uint32_t SystemClock() { return uint32_t(std::time(nullptr)); }
DataBlock::ClockFunction* g_BlockClock = &SystemClock;
// The process-wide id counter; wraps at 16 bits.
std::atomic<uint16_t> g_BlockCounter{0};

double DefaultTimerClock() { return GetTimeSinceStartup(); }

// Replaces the file whole with the text, marked: a failed write leaves the
// previous file as it was.
bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    return WriteBufferToFileWithFlags(bytes.data(), bytes.size(), path, kArchiveFileFlags, kArchiveFileFlags);
}
} // namespace

CloudEvent* CloudEvent::Create(const std::string& text, uint32_t flags)
{
    return QuarnNew<CloudEvent>(kMemCloudService, text, flags);
}

void CloudEvent::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
    {
        this->~CloudEvent();
        FreeWithLabel(this, kMemCloudService);
    }
}

// ---------------------------------------------------------------- DataBlock

DataBlock::DataBlock()
    : m_Owner(nullptr), m_InUse(0), m_Dirty(0), m_HeldByDispatcher(0), m_TimerArmed(0), m_TimeoutReached(0), m_Id(0),
      m_SlotIndex(0), m_CreationTime(0), m_CounterValue(0)
{
}

DataBlock::~DataBlock() { ReleaseEvents(); }

void DataBlock::SetClockFunction(ClockFunction* clock) { g_BlockClock = clock ? clock : &SystemClock; }

void DataBlock::ReleaseEvents()
{
    for (CloudEvent* event : m_Events)
        event->Release();
    m_Events.clear();
}

void DataBlock::AssignId()
{
    m_CreationTime = g_BlockClock();
    m_CounterValue = g_BlockCounter.fetch_add(1);
    m_Id = uint64_t(m_CreationTime) * 100000u + m_CounterValue;
}

void DataBlock::AddEvent(CloudEvent* event)
{
    event->Retain();
    m_Events.push_back(event);
    if (m_Id == 0)
        AssignId();
    m_Dirty = 1;
}

void DataBlock::RemoveFirst(size_t n)
{
    if (m_Events.empty())
        return;
    const size_t count = n < m_Events.size() ? n : m_Events.size();
    for (size_t i = 0; i < count; ++i)
        m_Events[i]->Release();
    m_Events.erase(m_Events.begin(), m_Events.begin() + ptrdiff_t(count));
    m_Dirty = 1;
}

void DataBlock::Reset()
{
    m_Name.clear();
    m_SessionHeader.clear();
    ReleaseEvents();
    m_InUse = 0;
    m_Dirty = 0;
    m_HeldByDispatcher = 0;
    m_TimerArmed.store(0);
    m_TimeoutReached.store(0);
    m_Id = 0;
    m_CreationTime = 0;
    m_CounterValue = 0;
}

uint32_t DataBlock::SessionHeaderHash(const std::string& header)
{
    uint64_t hash1 = kSessionHashSeed;
    uint64_t hash2 = kSessionHashSeed;
    SpookyHash128(header.data(), header.size(), &hash1, &hash2);
    return uint32_t(hash1);
}

std::string DataBlock::MakeName() const
{
    char name[48];
    std::snprintf(name, sizeof(name), "%" PRIu64 ".%08x", m_Id, unsigned(SessionHeaderHash(m_SessionHeader)));
    return name;
}

std::string DataBlock::FolderPath() const { return AppendPathName(m_ArchiveFolderPath, m_Name); }

std::string DataBlock::EventLine(const CloudEvent& event)
{
    const std::string& text = event.GetText();
    if (event.GetFlags() == 0 && !text.empty() && text[0] != '(')
        return text;
    return "(" + std::to_string(event.GetFlags()) + ")" + text;
}

bool DataBlock::WriteEvents(const std::string& path) const
{
    if (m_Events.empty())
        return false;
    std::string bytes;
    for (const CloudEvent* event : m_Events)
    {
        bytes += EventLine(*event);
        bytes += '\n';
    }
    return WriteWholeFile(path, bytes);
}

bool DataBlock::Save()
{
    if (m_Name.empty())
    {
        if (m_Id == 0)
            AssignId();
        m_Name = MakeName();
    }
    const std::string folder = FolderPath();
    if (FileExists(folder) || !CreateDirectoryRecursive(folder) || !DirectoryExists(folder))
        return false;
    if (!WriteEvents(AppendPathName(folder, kEventsFileName)))
        return false;
    if (!WriteWholeFile(AppendPathName(folder, kSessionFileName), m_SessionHeader))
        return false;
    m_Dirty = 0;
    return true;
}

void DataBlock::ParseEventLine(const std::string& line)
{
    if (line.empty())
        return;
    uint32_t flags = 0;
    std::string text = line;
    if (line[0] == '(')
    {
        // "(" decimal digits ")" with a value that fits 32 bits.
        uint64_t value = 0;
        size_t i = 1;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && value <= UINT32_MAX)
            value = value * 10 + uint64_t(line[i++] - '0');
        if (i > 1 && i < line.size() && line[i] == ')' && value <= UINT32_MAX)
        {
            flags = uint32_t(value);
            text = line.substr(i + 1);
        }
    }
    CloudEvent* event = CloudEvent::Create(text, flags);
    m_Events.push_back(event);
}

bool DataBlock::ReadEvents(const std::string& path, char* readBuffer, size_t bufferSize)
{
    if (readBuffer == nullptr || bufferSize == 0)
        return false;
    File file;
    if (!file.Open(path.c_str(), kFileRead, 0))
        return false;
    const uint64_t length = FileLengthAtPath(path);
    if (length == 0)
    {
        file.Close();
        return false;
    }
    ReleaseEvents();
    std::string carry;
    uint64_t done = 0;
    while (done < length)
    {
        const uint64_t want = length - done < bufferSize ? length - done : bufferSize;
        const uint64_t got = file.Read(readBuffer, want);
        if (got == 0)
        {
            file.Close();
            return false;
        }
        done += got;
        size_t start = 0;
        for (size_t i = 0; i < size_t(got); ++i)
        {
            if (readBuffer[i] != '\n')
                continue;
            carry.append(readBuffer + start, i - start);
            ParseEventLine(carry);
            carry.clear();
            start = i + 1;
        }
        carry.append(readBuffer + start, size_t(got) - start);
    }
    // Text after the last line feed is not a whole event.
    file.Close();
    return true;
}

bool DataBlock::Load(const std::string& name, char* readBuffer, size_t bufferSize)
{
    m_Name = name;
    const std::string folder = FolderPath();
    if (!ReadEvents(AppendPathName(folder, kEventsFileName), readBuffer, bufferSize))
        return false;
    // An empty session header is stored as an empty "s" and reads back as one.
    const std::string sessionPath = AppendPathName(folder, kSessionFileName);
    if (!FileExists(sessionPath))
        return false;
    std::string header;
    if (FileLengthAtPath(sessionPath) != 0 && !ReadStringFromFile(&header, sessionPath))
        return false;
    m_SessionHeader = header;
    m_Dirty = 0;
    return true;
}

size_t DataBlock::EventsToJsonArray(size_t n, std::string* out) const
{
    *out += '[';
    size_t written = 0;
    const size_t count = n < m_Events.size() ? n : m_Events.size();
    for (size_t i = 0; i < count; ++i)
    {
        const std::string& text = m_Events[i]->GetText();
        if (text.empty())
            continue;
        if (written != 0)
            *out += ',';
        *out += text;
        ++written;
    }
    *out += ']';
    return written;
}

size_t DataBlock::ToJson(size_t n, const std::string& sessionHeaderKey, const std::string& eventsKey,
                         std::string* out) const
{
    out->clear();
    *out += '{';
    if (!m_SessionHeader.empty())
    {
        *out += '"';
        *out += sessionHeaderKey;
        *out += "\":";
        *out += m_SessionHeader;
        *out += ',';
    }
    *out += '"';
    *out += eventsKey;
    *out += "\":";
    const size_t written = EventsToJsonArray(n, out);
    *out += '}';
    return written;
}

// ------------------------------------------------------ SessionEventManager

SessionEventManager::SessionEventManager()
    : m_State(kUninitialized), m_EventsPerBlock(0), m_CloseTimeout(0), m_Scheduler(nullptr), m_Listener(nullptr),
      m_CurrentBlock(kNoBlock), m_PendingEvents(0), m_TimerArmed(0), m_TimerStamp(0), m_TimerStampSeen(0),
      m_TimerStart(0), m_Clock(&DefaultTimerClock)
{
}

SessionEventManager::~SessionEventManager() = default;

void SessionEventManager::SetClockFunction(ClockFunction* clock) { m_Clock = clock ? clock : &DefaultTimerClock; }

bool SessionEventManager::Initialize(const std::string& archiveFolderPath, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kUninitialized)
        return false;
    m_Scheduler = scheduler;
    m_CurrentBlock.store(kNoBlock);
    for (int i = 0; i < kBlockCount; ++i)
    {
        DataBlock& block = m_Blocks[i];
        block.Reset();
        block.m_SlotIndex = uint16_t(i);
        block.m_Owner = this;
        block.m_ArchiveFolderPath = archiveFolderPath;
    }
    m_State.store(kStopped);
    return true;
}

void SessionEventManager::Shutdown()
{
    for (DataBlock& block : m_Blocks)
        block.Reset();
    m_CurrentBlock.store(kNoBlock);
    m_TimerArmed.store(0);
    m_State.store(kUninitialized);
}

bool SessionEventManager::Start(const std::string& sessionHeader, int eventsPerBlock, int closeTimeoutSeconds)
{
    const int state = m_State.load();
    if (state == kUninitialized)
        return false;
    if (state == kStarted)
        return true;
    {
        std::lock_guard<std::mutex> guard(m_SessionHeaderLock);
        m_SessionHeader = sessionHeader;
    }
    m_EventsPerBlock.store(eventsPerBlock);
    m_CloseTimeout = closeTimeoutSeconds;
    if (state == kStopped)
    {
        m_TimerArmed.store(0);
        m_TimerStamp.store(0);
    }
    // On a resume the armed timer stays and counts again from the next frame.
    m_TimerStampSeen = 0;
    m_State.store(kStarted);
    return true;
}

bool SessionEventManager::Pause(bool flush)
{
    if (m_State.load() != kStarted)
        return false;
    m_State.store(kPaused);
    if (flush)
        m_Scheduler->ScheduleJob(ICloudJobScheduler::kFileSystemQueue, &SessionEventManager::FlushJob, this);
    return true;
}

bool SessionEventManager::Stop()
{
    if (!IsActive())
        return false;
    m_State.store(kStopped);
    m_TimerArmed.store(0);
    // Behind the events queued before the stop, on the queue that owns the
    // blocks; the last of those events closes the block itself.
    m_Scheduler->ScheduleJob(ICloudJobScheduler::kFileSystemQueue, &SessionEventManager::FlushJob, this);
    return true;
}

struct SessionEventManager::EventJob
{
    SessionEventManager* manager;
    CloudEvent* event;
};

bool SessionEventManager::QueueEvent(CloudEvent* event)
{
    if (event == nullptr || !IsActive())
        return false;
    if (event->GetText().find('\n') != std::string::npos)
        return false;
    m_PendingEvents.fetch_add(1);
    event->SetOwner(this);
    event->Retain();
    EventJob* job = QuarnNew<EventJob>(kMemCloudService, EventJob{this, event});
    if (!m_Scheduler->ScheduleJob(ICloudJobScheduler::kFileSystemQueue, &SessionEventManager::AddEventJob, job))
    {
        event->Release();
        QuarnDelete(job, kMemCloudService);
        m_PendingEvents.fetch_sub(1);
        return false;
    }
    return true;
}

void SessionEventManager::AddEventJob(void* userData)
{
    EventJob* job = static_cast<EventJob*>(userData);
    job->manager->AddEvent(job->event);
    job->event->Release();
    job->manager->m_PendingEvents.fetch_sub(1);
    QuarnDelete(job, kMemCloudService);
}

void SessionEventManager::FlushJob(void* userData)
{
    SessionEventManager* manager = static_cast<SessionEventManager*>(userData);
    if (manager->m_CurrentBlock.load() == kNoBlock)
        return;
    manager->m_TimerArmed.store(0);
    manager->CloseCurrentBlock();
}

void SessionEventManager::TimerCloseJob(void* userData)
{
    DataBlock* block = static_cast<DataBlock*>(userData);
    SessionEventManager* manager = block->m_Owner;
    if (block->m_TimerArmed.load() && block->m_TimeoutReached.load() && manager->IsActive())
        manager->CloseBlock(block);
}

void SessionEventManager::CloseCurrentBlock()
{
    const int current = m_CurrentBlock.load();
    if (current != kNoBlock)
        CloseBlock(&m_Blocks[current]);
}

bool SessionEventManager::AcquireBlock()
{
    for (int i = 0; i < kBlockCount; ++i)
    {
        DataBlock& block = m_Blocks[i];
        if (block.m_InUse != 0)
            continue;
        block.m_InUse = 1;
        {
            std::lock_guard<std::mutex> guard(m_SessionHeaderLock);
            block.m_SessionHeader = m_SessionHeader;
        }
        m_CurrentBlock.store(i);
        return true;
    }
    m_CurrentBlock.store(kNoBlock);
    return false;
}

void SessionEventManager::AddEvent(CloudEvent* event)
{
    if (m_CurrentBlock.load() == kNoBlock && !AcquireBlock())
        return;
    DataBlock& block = m_Blocks[m_CurrentBlock.load()];
    block.AddEvent(event);
    bool flush = false;
    if (IsActive())
    {
        const uint32_t flags = event->GetFlags();
        if (flags & kCloudEventFlush)
            flush = true;
        else if (flags & kCloudEventSaveNow)
        {
            block.Save();
            if (m_Listener != nullptr && block.m_Events.size() == 1)
                m_Listener->OnDataBlockStarted(&block);
        }
        if (!block.m_TimerArmed.load() && !flush)
        {
            m_TimerStamp.store(block.TimerStamp());
            block.m_TimerArmed.store(1);
            block.m_TimeoutReached.store(0);
            m_TimerArmed.store(1);
        }
    }
    else
    {
        // Stopped while events were pending: the last one closes the block.
        flush = m_PendingEvents.load() == 1;
    }
    if (block.m_Events.size() >= size_t(m_EventsPerBlock.load() > 0 ? m_EventsPerBlock.load() : 0) || flush)
    {
        m_TimerArmed.store(0);
        CloseBlock(&block);
    }
}

void SessionEventManager::CloseBlock(DataBlock* block)
{
    if (m_CurrentBlock.load() == int(block->m_SlotIndex))
        m_CurrentBlock.store(kNoBlock);
    block->m_TimerArmed.store(0);
    block->m_TimeoutReached.store(0);
    if (block->m_Dirty)
        block->Save();
    if (m_Listener != nullptr && IsActive())
        m_Listener->OnDataBlockReady(block);
    else if (m_Listener != nullptr)
        m_Listener->OnDataBlockArchived(block);
    if (!block->m_HeldByDispatcher)
        block->Reset();
}

void SessionEventManager::CheckTimer()
{
    if (m_State.load() != kStarted || !m_TimerArmed.load())
        return;
    const double now = m_Clock();
    const uint64_t stamp = m_TimerStamp.load();
    if (stamp != m_TimerStampSeen)
    {
        m_TimerStart = now;
        m_TimerStampSeen = stamp;
    }
    if (int64_t(now - m_TimerStart) < int64_t(m_CloseTimeout))
        return;
    m_TimerArmed.store(0);
    const unsigned slot = unsigned(stamp & 0xffff);
    if (slot >= kBlockCount)
        return;
    DataBlock& block = m_Blocks[slot];
    block.m_TimeoutReached.store(1);
    m_Scheduler->ScheduleJob(ICloudJobScheduler::kFileSystemQueue, &SessionEventManager::TimerCloseJob, &block);
}
} // namespace CloudWebService
} // namespace QuarnEngine
