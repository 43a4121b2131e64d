#include "net/cloud/CloudJobScheduler.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/JobQueue.h"
#include "core/threads/Thread.h"

namespace QuarnEngine
{
namespace CloudWebService
{
const char* const CloudJobScheduler::kQueueNames[2] = {"CloudJobScheduler::FileSystemJobQueue",
                                                        "CloudJobScheduler::WWWJobQueue"};

namespace
{
// The queues' creation options; no option changes how a queue runs.
const int kQueueOptions = 3;
} // namespace

CloudJobScheduler::CloudJobScheduler() : m_Started(false)
{
    m_Queues[0] = nullptr;
    m_Queues[1] = nullptr;
}

CloudJobScheduler::~CloudJobScheduler() { Stop(); }

bool CloudJobScheduler::Start()
{
    if (m_Started.load())
        return false;
    for (int i = 0; i < 2; ++i)
    {
        JobQueue* queue = QuarnNew<JobQueue>(kMemCloudService, 1, -1, kQueueOptions, kQueueNames[i]);
        queue->SetThreadPriority(kBelowNormalPriority);
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Queues[i] = queue;
    }
    m_Started.store(true);
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started.load())
        return false;
    for (int i = 0; i < 2; ++i)
    {
        JobQueue* queue;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            queue = m_Queues[i];
        }
        if (queue == nullptr)
            continue;
        // Its draining jobs and those of the other queue may still schedule
        // onto it: the queue refuses them once it stops accepting, and it is
        // taken out under the lock before it goes away.
        queue->Shutdown(JobQueue::kShutdownFinishQueued);
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Queues[i] = nullptr;
        }
        QuarnDelete(queue, kMemCloudService);
    }
    m_Started.store(false);
    return true;
}

bool CloudJobScheduler::ScheduleJob(int queue, JobFunc* function, void* userData)
{
    if (queue < 0 || queue > 1)
        return false;
    std::lock_guard<std::mutex> guard(m_Lock);
    JobQueue* target = m_Queues[queue];
    return target != nullptr && target->Schedule(function, userData) != 0;
}
} // namespace CloudWebService
} // namespace QuarnEngine
