/*
 * Runs scheduled functions on a fixed set of worker threads, strictly in the order they were
 * queued. Scheduling appends a job and wakes the workers; each worker takes the front job, runs it
 * outside the lock and then removes its handle from the unfinished set, which may release the next
 * job. The queue, that set and the state flags are guarded by m_Lock. Shutdown stops new jobs,
 * lets the queue drain and waits for the workers.
 */
#include "core/threads/JobQueue.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include <new>

namespace
{
MemLabelIdentifier ThreadMemLabel()
{
    GetMemoryManager();
    return kMemThread;
}
} // namespace

JobQueue::JobQueue(int threadCount, int affinity, int options, const char* name)
    : m_Name(name != nullptr ? name : ""), m_ThreadCount(threadCount < 1 ? 1 : threadCount), m_Options(options),
      m_Threads(nullptr), m_NextHandle(1), m_Accepting(true), m_Quit(false), m_Joined(false)
{
    m_Threads = static_cast<Thread*>(QUARN_MALLOC(ThreadMemLabel(), sizeof(Thread) * size_t(m_ThreadCount)));
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        Thread* thread = new (&m_Threads[i]) Thread();
        thread->SetName(m_Name.c_str());
        // Gives each worker one bit, wrapping at 32: affinity 30 yields bits 30, 31, 0 and so on.
        // A negative affinity passes -1.
        const int mask = affinity < 0 ? -1 : int(1u << ((affinity + i) & 31));
        thread->Run(&JobQueue::WorkerLoop, this, 0, mask);
    }
}

JobQueue::~JobQueue()
{
    // Must come first, as workers use the queue until they exit.
    Shutdown(kShutdownFinishQueued);
    for (int i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].~Thread();
    QUARN_FREE(ThreadMemLabel(), m_Threads);
}

void JobQueue::SetThreadPriority(int priority)
{
    for (int i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].SetPriority(priority);
}

// Returns 0 for a refused job; real handles start at 1, so 0 as a dependency means none.
JobQueue::JobHandle JobQueue::Schedule(JobFunc* function, void* userData, JobHandle dependency)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Accepting || function == nullptr)
        return 0;
    const JobHandle handle = m_NextHandle++;
    m_Queued.push_back(QueuedJob{handle, dependency, function, userData});
    m_Unfinished.insert(handle);
    m_Wake.notify_all();
    return handle;
}

// An unknown mode is reported, then handled like the normal one. Called from a job, this would
// wait for its own worker.
void JobQueue::Shutdown(int mode)
{
    if (mode != kShutdownFinishQueued)
        ReportError(LogModeError, __LINE__, "JobQueue '%s': unknown shutdown mode %d", m_Name.c_str(), mode);
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Joined)
            return;
        m_Accepting = false;
        m_Quit = true;
        m_Wake.notify_all();
    }
    // Waits without the lock, because workers need it to finish the remaining jobs.
    for (int i = 0; i < m_ThreadCount; ++i)
        m_Threads[i].WaitForExit();
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Joined = true;
}

// Call with m_Lock held. The end iterator means either an empty queue or a front job that is held
// back.
std::deque<JobQueue::QueuedJob>::iterator JobQueue::NextRunnable()
{
    // Jobs leave in order: only the front may run, once its dependency is
    // done (a dependency on a job of another queue, or an unknown handle,
    // counts as done).
    auto front = m_Queued.begin();
    if (front == m_Queued.end())
        return front;
    if (front->dependency != 0 && m_Unfinished.count(front->dependency) != 0)
        return m_Queued.end();
    return front;
}

void* JobQueue::WorkerLoop(void* userData)
{
    JobQueue& queue = *static_cast<JobQueue*>(userData);
    std::unique_lock<std::mutex> lock(queue.m_Lock);
    for (;;)
    {
        auto next = queue.NextRunnable();
        if (next == queue.m_Queued.end())
        {
            // Quit once nothing is queued; a job held back by its dependency
            // is taken when that dependency finishes.
            if (queue.m_Quit && queue.m_Queued.empty())
                break;
            queue.m_Wake.wait(lock);
            continue;
        }
        // Copied because the erase destroys the entry, and the job runs after that.
        const QueuedJob job = *next;
        queue.m_Queued.erase(next);
        // Running unlocked lets other workers proceed and lets the job itself call Schedule.
        lock.unlock();
        job.function(job.userData);
        lock.lock();
        // The handle goes only after the function has returned, so a dependent job cannot start
        // early; the wake-up lets waiting workers look at the front again.
        queue.m_Unfinished.erase(job.handle);
        queue.m_Wake.notify_all();
    }
    return nullptr;
}
