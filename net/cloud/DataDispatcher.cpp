#include "net/cloud/DataDispatcher.h"
#include "core/utility/Hash128.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileSystem.h"
#include "files/FileSystemHandler.h"
#include "net/cloud/CloudJobScheduler.h"
#include <algorithm>

namespace QuarnEngine
{
namespace CloudWebService
{
namespace
{
// Folders only: plain files, hidden or not, are skipped.
const uint32_t kArchiveListingFilter = kSkipVisibleFiles | kSkipHiddenFiles;

void DeleteFolder(const std::string& path)
{
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->DeletePath(path.c_str(), true);
}
} // namespace

DataDispatcher::DataDispatcher()
    : m_State(kUninitialized), m_Scheduler(nullptr), m_Idle(true), m_ReadBuffer(nullptr), m_ReadBufferSize(0),
      m_EventsInFlight(0), m_Executor(nullptr), m_CurrentBlock(nullptr), m_HasPendingConfig(false)
{
    m_Request.m_Listener = this;
}

DataDispatcher::~DataDispatcher() = default;

bool DataDispatcher::Initialize(const std::string& archiveFolderPath, WebRequestJobExecutor* executor, char* readBuffer,
                                size_t bufferSize, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kUninitialized)
        return false;
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = bufferSize;
    m_Executor = executor;
    m_Scheduler = scheduler;
    m_Request.m_Executor = executor;
    m_CurrentBlock.store(nullptr);
    m_ArchiveBlock.Reset();
    m_BlockBeingWritten.clear();
    m_ArchiveFolderPath = archiveFolderPath;
    m_ArchiveBlock.m_ArchiveFolderPath = archiveFolderPath;
    m_State.store(kStopped);
    return true;
}

void DataDispatcher::Shutdown()
{
    if (DataBlock* block = m_CurrentBlock.exchange(nullptr))
        block->m_HeldByDispatcher = 0;
    m_ArchiveBlock.Reset();
    m_Idle.store(true);
    m_State.store(kUninitialized);
}

bool DataDispatcher::Start(const DispatcherConfig& config, const HeaderMap& headers)
{
    const int state = m_State.load();
    if (state == kUninitialized)
        return false;
    if (IsRunning())
        return true;
    {
        std::lock_guard<std::mutex> guard(m_PendingLock);
        m_PendingConfig = config;
        m_PendingHeaders = headers;
        m_PendingHeaders["Accept"] = "*/*";
        m_PendingHeaders["Content-Type"] = "application/json";
        m_HasPendingConfig = true;
    }
    m_State.store(kRunning);
    if (m_CurrentBlock.load() == nullptr)
        m_Scheduler->ScheduleJob(ICloudJobScheduler::kFileSystemQueue, &DataDispatcher::DispatchArchivedJob, this);
    return true;
}

bool DataDispatcher::Stop()
{
    if (!IsRunning())
        return false;
    m_State.store(kStopped);
    return true;
}

void DataDispatcher::ApplyPendingConfiguration()
{
    std::lock_guard<std::mutex> guard(m_PendingLock);
    if (!m_HasPendingConfig)
        return;
    m_HasPendingConfig = false;
    // A request of no events would finish every block unsent, deleting its
    // events: such a count is refused and the previous one kept.
    const uint32_t perRequest = m_Config.m_EventsPerRequest;
    m_Config = m_PendingConfig;
    if (m_Config.m_EventsPerRequest < 1)
        m_Config.m_EventsPerRequest = perRequest;
    m_Request.m_URL = m_Config.m_URL;
    m_Request.m_RetryDelays = &m_Config.m_RetryDelays;
    m_Request.m_RequestHeaders = m_PendingHeaders;
}

void DataDispatcher::OnDataBlockStarted(DataBlock* block) { m_BlockBeingWritten = block->m_Name; }

void DataDispatcher::OnDataBlockReady(DataBlock* block)
{
    m_BlockBeingWritten.clear();
    if (m_Idle.load())
        DispatchBlock(block);
}

void DataDispatcher::OnDataBlockArchived(DataBlock* block)
{
    if (m_BlockBeingWritten == block->m_Name)
        m_BlockBeingWritten.clear();
}

void DataDispatcher::OnWebRequestJobDone(WebRequestJob* job)
{
    // Always handed back, so that the block is released whatever happened.
    m_Scheduler->ScheduleJob(ICloudJobScheduler::kFileSystemQueue,
                             job->m_Failed ? &DataDispatcher::OnBatchFailedJob : &DataDispatcher::OnBatchSentJob, this);
}

void DataDispatcher::DispatchArchivedJob(void* dispatcher) { static_cast<DataDispatcher*>(dispatcher)->DispatchArchived(); }
void DataDispatcher::OnBatchSentJob(void* dispatcher) { static_cast<DataDispatcher*>(dispatcher)->OnBatchSent(); }
void DataDispatcher::OnBatchFailedJob(void* dispatcher) { static_cast<DataDispatcher*>(dispatcher)->OnBatchFailed(); }

bool DataDispatcher::DispatchBlock(DataBlock* block)
{
    if (!IsRunning())
        return false;
    m_Idle.store(false);
    block->m_InUse = 1;
    block->m_HeldByDispatcher = 1;
    m_CurrentBlock.store(block);
    if (SendBatch(block) > 0)
        return true;
    FinishBlock(block);
    return false;
}

size_t DataDispatcher::SendBatch(DataBlock* block)
{
    ApplyPendingConfiguration();
    const size_t n = std::min<size_t>(m_Config.m_EventsPerRequest, block->m_Events.size());
    m_EventsInFlight = n;
    if (n == 0)
        return 0;
    block->ToJson(n, m_Config.m_SessionHeaderKey, m_Config.m_EventsKey, &m_Payload);
    m_Request.m_Body = m_Payload.data();
    m_Request.m_BodyLength = m_Payload.size();
    uint64_t hash1 = 0;
    uint64_t hash2 = 0;
    SpookyHash128(m_Payload.data(), m_Payload.size(), &hash1, &hash2);
    m_Request.m_RequestHeaders["data_block_id"] = Hash128ToString(Hash128(hash1, hash2));
    m_Request.m_Failed = 0;
    if (m_Executor == nullptr || !m_Executor->Submit(&m_Request))
    {
        // Not taken: as a failed batch, the block goes back to the archive.
        m_Scheduler->ScheduleJob(ICloudJobScheduler::kFileSystemQueue, &DataDispatcher::OnBatchFailedJob, this);
    }
    return n;
}

void DataDispatcher::OnBatchSent()
{
    DataBlock* block = m_CurrentBlock.load();
    if (block != nullptr)
    {
        block->RemoveFirst(size_t(m_EventsInFlight));
        m_EventsInFlight = 0;
        if (!IsRunning())
        {
            if (block->m_Dirty)
            {
                if (block->m_Events.empty())
                {
                    FinishBlock(block);
                    return;
                }
                block->Save();
            }
            block->Reset();
            m_CurrentBlock.store(nullptr);
            m_Idle.store(true);
            return;
        }
        if (SendBatch(block) > 0)
            return;
        FinishBlock(block);
    }
    DispatchArchived();
}

void DataDispatcher::OnBatchFailed()
{
    DataBlock* block = m_CurrentBlock.load();
    m_EventsInFlight = 0;
    if (block != nullptr)
    {
        // Nothing was delivered: the whole block stays in the archive for the
        // next Start or the next run.
        if (block->m_Dirty)
            block->Save();
        block->Reset();
        m_CurrentBlock.store(nullptr);
    }
    m_Idle.store(true);
}

void DataDispatcher::FinishBlock(DataBlock* block)
{
    if (!block->m_Name.empty())
        DeleteFolder(AppendPathName(m_ArchiveFolderPath, block->m_Name));
    block->Reset();
    m_CurrentBlock.store(nullptr);
    m_Idle.store(true);
}

void DataDispatcher::DispatchArchived()
{
    while (m_CurrentBlock.load() == nullptr && IsRunning())
    {
        DataBlock* block = FindArchivedBlock();
        if (block == nullptr)
            break;
        DispatchBlock(block);
    }
    if (m_CurrentBlock.load() == nullptr)
        m_Idle.store(true);
}

DataBlock* DataDispatcher::FindArchivedBlock()
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return nullptr;
    for (;;)
    {
        DirectoryEntryList entries;
        if (!fileSystem->Enumerate(m_ArchiveFolderPath.c_str(), entries, false, kArchiveListingFilter) ||
            entries.size() == 0)
            return nullptr;
        // The oldest first: names begin with the creation time, and the
        // listing's own order is the file system's chance.
        std::string first;
        for (const DirectoryEntry& entry : entries)
        {
            const std::string name = GetLastPathNameComponent(entry.path);
            if (first.empty() || name < first)
                first = name;
        }
        if (!IsRunning())
            return nullptr;
        if (first == m_BlockBeingWritten)
            return nullptr;
        m_ArchiveBlock.Reset();
        if (m_ArchiveBlock.Load(first, m_ReadBuffer, m_ReadBufferSize))
            return &m_ArchiveBlock;
        const std::string folder = AppendPathName(m_ArchiveFolderPath, first);
        DeleteFolder(folder);
        m_ArchiveBlock.Reset();
        // A folder that will not go would be found again and again.
        if (DirectoryExists(folder))
            return nullptr;
    }
}
} // namespace CloudWebService
} // namespace QuarnEngine
