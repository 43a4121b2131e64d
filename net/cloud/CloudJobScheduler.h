#pragma once
#include "core/threads/JobScheduler.h"
#include <atomic>
#include <mutex>

class JobQueue;

namespace QuarnEngine
{
namespace CloudWebService
{
// The two queues of the cloud services: disk work and web requests never run
// on the main thread.
class ICloudJobScheduler
{
public:
    enum QueueIndex
    {
        kFileSystemQueue = 0,
        kWebQueue = 1,
    };

    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(int queue, JobFunc* function, void* userData) = 0;
    virtual ~ICloudJobScheduler() {}
};

// Owns one single-thread JobQueue per index: "CloudJobScheduler::FileSystemJobQueue"
// (0) and "CloudJobScheduler::WWWJobQueue" (1). Jobs of one queue run one
// after another in the order scheduled.
class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler();
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // Creates both queues (false when started).
    bool Start() override;
    // Finishes the jobs queued on each queue, joins its thread and deletes it
    // (false when not started). No job of either queue runs afterwards.
    bool Stop() override;
    // Queues function(userData) on that queue. False (the job does not run)
    // when the scheduler is not started or the index is not 0 or 1.
    bool ScheduleJob(int queue, JobFunc* function, void* userData) override;

    bool IsStarted() const { return m_Started.load(); }

    static const char* const kQueueNames[2];

private:
    std::atomic<bool> m_Started;
    // Guards the pointers against a queue being deleted while another
    // thread schedules onto it.
    std::mutex m_Lock;
    JobQueue* m_Queues[2];
};
} // namespace CloudWebService
} // namespace QuarnEngine
