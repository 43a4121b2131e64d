#pragma once
#include "net/cloud/SessionEventManager.h"
#include "net/cloud/WebRequestJob.h"
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace QuarnEngine
{
namespace CloudWebService
{
// How the dispatcher sends (the managed client's configuration).
struct DispatcherConfig
{
    uint32_t m_EventsPerRequest = 1;
    std::string m_SessionHeaderKey = "header";
    std::string m_EventsKey = "events";
    std::string m_URL;
    std::vector<uint32_t> m_RetryDelays;
};

// Sends data blocks to the events endpoint as JSON, at most the configured
// number of events a request, and deletes a block's archive folder once all
// its events are delivered. Takes closed blocks from the producer when idle,
// and otherwise works through the archive folder, which also holds what
// earlier runs could not send. Its block work runs on the file-system queue;
// Start and Stop belong to the main thread; the web thread only hands the
// request's outcome back.
class DataDispatcher : public IDataProducerListener, public IWebRequestJobListener
{
public:
    enum State
    {
        kUninitialized = 0,
        kRunning = 1,
        kStopped = 3,
    };

    DataDispatcher();
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Initialize(const std::string& archiveFolderPath, WebRequestJobExecutor* executor, char* readBuffer,
                    size_t bufferSize, ICloudJobScheduler* scheduler);
    // Takes a copy of the configuration and the extra request headers (with
    // "Accept" "*/*" and "Content-Type" "application/json" in place of any
    // given), used from the next batch on; then, with no block being sent,
    // scans the archive.
    bool Start(const DispatcherConfig& config, const HeaderMap& headers);
    // Stops sending; a batch in flight finishes, and what is left of its
    // block goes back to the archive.
    bool Stop();
    // Back to state 0 (handler shutdown, after the queues have stopped).
    void Shutdown();

    void OnDataBlockStarted(DataBlock* block) override;
    void OnDataBlockReady(DataBlock* block) override;
    // Forgets the block as the one being written, so that the archive scan
    // sends it: otherwise a block whose close the producer's stop overtook
    // would hold the scan back for the whole run.
    void OnDataBlockArchived(DataBlock* block) override;
    void OnWebRequestJobDone(WebRequestJob* job) override;

    int GetState() const { return m_State.load(); }
    bool IsIdle() const { return m_Idle.load(); }
    const WebRequestJob& GetRequest() const { return m_Request; }

    // Used on the file-system queue.
    bool DispatchBlock(DataBlock* block);
    size_t SendBatch(DataBlock* block);
    void OnBatchSent();
    void OnBatchFailed();
    void FinishBlock(DataBlock* block);
    void DispatchArchived();
    DataBlock* FindArchivedBlock();

private:
    static void DispatchArchivedJob(void* dispatcher);
    static void OnBatchSentJob(void* dispatcher);
    static void OnBatchFailedJob(void* dispatcher);
    // 2 is never set here; it counts as running as with the producer.
    bool IsRunning() const
    {
        const int state = m_State.load();
        return state == kRunning || state == 2;
    }
    // Takes the configuration of the last Start into the request; only
    // between batches, while the web thread does not hold the request.
    void ApplyPendingConfiguration();

    std::atomic<int32_t> m_State;
    DispatcherConfig m_Config;
    std::string m_ArchiveFolderPath;
    ICloudJobScheduler* m_Scheduler;
    std::string m_BlockBeingWritten;
    std::atomic<bool> m_Idle;
    char* m_ReadBuffer;
    size_t m_ReadBufferSize;
    uint64_t m_EventsInFlight;
    WebRequestJobExecutor* m_Executor;
    WebRequestJob m_Request;
    std::string m_Payload;
    std::atomic<DataBlock*> m_CurrentBlock;
    DataBlock m_ArchiveBlock;

    // What Start was last given, waiting for the next batch.
    std::mutex m_PendingLock;
    bool m_HasPendingConfig;
    DispatcherConfig m_PendingConfig;
    HeaderMap m_PendingHeaders;
};
} // namespace CloudWebService
} // namespace QuarnEngine
