#pragma once
#include "core/threads/JobScheduler.h"
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>

class Thread;

// A named queue of jobs served by its own worker threads, for work that must
// leave the calling thread but not share the job scheduler's workers (disk
// and network waits). Jobs are taken in the order scheduled; a job whose
// dependency has not finished waits and the jobs behind it wait with it, so
// with one thread every job runs after the one scheduled before it.
//
// The threads carry the queue's name: the whole name through GetName (and
// Thread::GetName), the operating system's 15-character cut in the system's
// thread list.
class JobQueue
{
public:
    // Identifies a scheduled job; 0 is no job (no dependency).
    typedef uint64_t JobHandle;

    enum ShutdownMode
    {
        // Stop accepting jobs, run every job already queued, join the threads.
        kShutdownFinishQueued = 2,
    };

    // threadCount worker threads (at least 1). affinity is the first
    // processor of the threads' masks, or -1 for none (the masks are not
    // applied on this platform). options is kept for the caller; no option
    // changes the queue's behaviour.
    JobQueue(int threadCount, int affinity, int options, const char* name);
    // Shuts down with kShutdownFinishQueued unless that was done already.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // The workers' priority: a ThreadPriority value (1 halfway between the
    // lowest and the default, 2 the default, 4 the highest).
    void SetThreadPriority(int priority);

    // Queues function(userData) to run after the dependency (0 for none). 0
    // once the queue is shutting down: the job is not taken.
    JobHandle Schedule(JobFunc* function, void* userData, JobHandle dependency = 0);

    // Only kShutdownFinishQueued is known; any other mode is reported and
    // treated as it.
    void Shutdown(int mode);

    const std::string& GetName() const { return m_Name; }
    int GetThreadCount() const { return m_ThreadCount; }
    int GetOptions() const { return m_Options; }

private:
    struct QueuedJob
    {
        JobHandle handle;
        JobHandle dependency;
        JobFunc* function;
        void* userData;
    };

    static void* WorkerLoop(void* queue);
    // With the lock held: the first queued job whose dependency is done, or
    // the end of the list.
    std::deque<QueuedJob>::iterator NextRunnable();

    std::string m_Name;
    int m_ThreadCount;
    int m_Options;
    Thread* m_Threads;

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::deque<QueuedJob> m_Queued;
    // Jobs queued or running, by handle.
    std::set<JobHandle> m_Unfinished;
    JobHandle m_NextHandle;
    bool m_Accepting;
    bool m_Quit;
    bool m_Joined;
};
