#include "core/threads/JobScheduler.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/LockFreeStack.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include <algorithm>
#include <cstddef>
#include <new>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// A job: pooled, linked through next in a group's list, on the shared stack
// and in the free pool.
struct Job
{
    std::atomic<Job*> next;
    void* function;
    void* userData;
    // Bit 31 set: a for-each job called as function(userData, index) with
    // the index in bits 0-30; clear: function(userData).
    uint32_t index;
    JobGroup* group;
};

// A group's entry in the group queue and in the free pool. The queue hands
// back a different record than the one queued, so a group's record pointer is
// updated whenever one of its records is dequeued.
struct JobGroupRecord
{
    std::atomic<JobGroupRecord*> next;
    std::atomic<JobGroup*> group;
    uintptr_t reserved[2];
};

// A group of jobs. Pooled with its record and never freed, so a fence can be
// checked at any time. Version protocol: an idle or ready group has an even
// version V and its fences carry tag V + 2; taking the job list moves it to
// V + 1, completing the last job to V + 2. Versions only grow, so a fence stays
// complete after its group is reused.
struct JobGroup
{
    AtomicTaggedPointer head;  // {first pending job, version}
    // Jobs not yet completed; bit 31 set while the group sits in the group
    // queue or in a JobBatch not yet taken by a worker.
    std::atomic<uint32_t> count;
    Job* last;
    JobFunc* combine;
    void* combineUserData;
    std::atomic<JobGroupRecord*> record;
    JobGroup* dependency;
    uint32_t dependencyTag;
};

// The wake counter of the workers: Wait blocks when there is no pending
// wake-up; Signal adds one unless as many are pending as there are workers.
struct JobScheduler::WakeCounter
{
    explicit WakeCounter(int maximumCount) : count(0), maximum(maximumCount) {}

    void Wait()
    {
        if (count.fetch_sub(1, std::memory_order_acq_rel) <= 0)
            semaphore.WaitForSignal();
    }

    void Signal()
    {
        int32_t current = count.load(std::memory_order_relaxed);
        do
        {
            if (current >= maximum)
                return;
        } while (!count.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel));
        if (current < 0)
            semaphore.Signal();
    }

    void Signal(int times)
    {
        times = std::min(times, maximum);
        for (int i = 0; i < times; ++i)
            Signal();
    }

    std::atomic<int32_t> count;
    int32_t maximum;
    Semaphore semaphore;
};

struct JobSchedulerAccess
{
    static JobGroup* DefaultGroup(JobScheduler* scheduler) { return scheduler->m_DefaultGroup; }
    static uint32_t DefaultTag(JobScheduler* scheduler) { return scheduler->m_DefaultTag; }
    static void Wake(JobScheduler* scheduler, int count) { scheduler->m_Wake->Signal(count); }
};

namespace
{
const uint32_t kQueuedBit = 0x80000000u;
const uint32_t kCountMask = 0x7fffffffu;
const uint32_t kForEachBit = 0x80000000u;
// Tag of a holder fence that points at a fence list. Group tags are always
// even, so the two cannot be confused.
const uint32_t kFenceListTag = 1;

// Lock-free FIFO of group records with a dummy node: enqueue swaps the tail
// and links the previous tail; dequeue moves the head to the next node, which
// becomes the new dummy, and hands back the old dummy carrying its payload.
class GroupQueue
{
public:
    GroupQueue() : m_Head(TaggedPointer{&m_Dummy, 0}), m_Tail(&m_Dummy)
    {
        m_Dummy.next.store(nullptr, std::memory_order_relaxed);
        m_Dummy.group.store(nullptr, std::memory_order_relaxed);
    }

    void EnqueueChain(JobGroupRecord* first, JobGroupRecord* last)
    {
        last->next.store(nullptr, std::memory_order_relaxed);
        JobGroupRecord* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
        previous->next.store(first, std::memory_order_seq_cst);
    }

    JobGroupRecord* Dequeue()
    {
        TaggedPointer head = m_Head.Load();
        for (;;)
        {
            JobGroupRecord* dummy = static_cast<JobGroupRecord*>(head.pointer);
            JobGroupRecord* next = dummy->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return nullptr;
            JobGroup* payload = next->group.load(std::memory_order_relaxed);
            if (m_Head.CompareExchange(head, TaggedPointer{next, head.version + 1}))
            {
                dummy->group.store(payload, std::memory_order_relaxed);
                return dummy;
            }
        }
    }

private:
    AtomicTaggedPointer m_Head;
    std::atomic<JobGroupRecord*> m_Tail;
    JobGroupRecord m_Dummy;
};

// The process-wide part of the job system: the record pools, the shared job
// stack and the group queue. It outlives any scheduler, so fences stay valid
// and work scheduled without workers runs on the threads that wait for it.
struct JobSystem
{
    LockFreeStack<Job> freeJobs;
    LockFreeStack<JobGroupRecord> freeRecords;
    LockFreeStack<Job> jobStack;
    GroupQueue groupQueue;
};

JobSystem& Jobs()
{
    static JobSystem system;
    return system;
}

std::atomic<JobScheduler*> s_Scheduler{nullptr};

// Labels are assigned when the memory manager first comes up.
MemLabelIdentifier ThreadLabel()
{
    GetMemoryManager();
    return kMemThread;
}

int WorkerCount()
{
    JobScheduler* scheduler = s_Scheduler.load(std::memory_order_acquire);
    return scheduler != nullptr ? scheduler->GetWorkerCount() : 0;
}

void WakeWorkers(int count)
{
    JobScheduler* scheduler = s_Scheduler.load(std::memory_order_acquire);
    if (scheduler != nullptr && count > 0)
        JobSchedulerAccess::Wake(scheduler, count);
}

void GetDefaultDependency(JobGroup*& group, uint32_t& tag)
{
    JobScheduler* scheduler = s_Scheduler.load(std::memory_order_acquire);
    group = scheduler != nullptr ? JobSchedulerAccess::DefaultGroup(scheduler) : nullptr;
    tag = scheduler != nullptr ? JobSchedulerAccess::DefaultTag(scheduler) : 0;
}

Job* AllocateJob()
{
    Job* job = Jobs().freeJobs.Pop();
    if (job == nullptr)
        job = new (QUARN_MALLOC(ThreadLabel(), sizeof(Job))) Job();
    return job;
}

void ReleaseRecord(JobGroupRecord* record)
{
    Jobs().freeRecords.Push(record);
}

// Takes a group (with its record) from the pool, or makes a new one, and gives
// it count linked jobs filled by fill(job, i). Returns the group's version and
// first job; the list is published but belongs to nobody else yet.
template<class Fill>
JobGroup* CreateGroup(int count, JobGroup* dependency, uint32_t dependencyTag, JobFunc* combine,
                      void* combineUserData, Fill fill, uint64_t& version, Job*& first)
{
    JobGroupRecord* record = Jobs().freeRecords.Pop();
    JobGroup* group;
    if (record != nullptr)
    {
        group = record->group.load(std::memory_order_relaxed);
    }
    else
    {
        record = new (QUARN_MALLOC(ThreadLabel(), sizeof(JobGroupRecord))) JobGroupRecord();
        group = new (QUARN_MALLOC(ThreadLabel(), sizeof(JobGroup))) JobGroup();
        record->group.store(group, std::memory_order_relaxed);
    }
    record->reserved[0] = record->reserved[1] = 0;
    group->record.store(record, std::memory_order_relaxed);
    group->dependency = dependency;
    group->dependencyTag = dependencyTag;
    group->combine = combine;
    group->combineUserData = combineUserData;
    version = group->head.Load().version;
    first = nullptr;
    group->last = nullptr;
    group->count.store(0, std::memory_order_relaxed);
    if (count == 0)
        return group;

    Job* previous = nullptr;
    for (int i = 0; i < count; ++i)
    {
        Job* job = AllocateJob();
        fill(job, i);
        job->group = group;
        job->next.store(nullptr, std::memory_order_relaxed);
        if (previous != nullptr)
            previous->next.store(job, std::memory_order_relaxed);
        else
            first = job;
        previous = job;
    }
    group->last = previous;
    group->count.store(static_cast<uint32_t>(count), std::memory_order_relaxed);
    group->head.Store(TaggedPointer{first, version});
    return group;
}

void WaitForGroup(JobGroup* group, uint32_t tag);

// Waiting without spinning. A thread that waits for a group whose jobs all
// run on other threads has nothing to help with: after a few turns it blocks
// until some group completes or jobs are shared out, instead of yielding in
// a loop. On a processor shared with the workers (a process limited to one
// core) such a loop takes the time the workers need to finish the group.
std::atomic<uint32_t> s_Progress{0};
std::atomic<int> s_BlockedWaiters{0};
const int kTurnsBeforeBlocking = 64;

// Called after a group completes and after jobs are shared out on the stack.
void NoteJobProgress()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    s_Progress.fetch_add(1, std::memory_order_seq_cst);
    if (s_BlockedWaiters.load(std::memory_order_seq_cst) != 0)
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&s_Progress), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Blocks while the group still runs elsewhere and nothing was shared out
// since; still wakes now and then, as a net under a wake-up it never got.
void BlockWhileGroupRuns(JobGroup* group, uint32_t tag)
{
    const uint32_t seen = s_Progress.load(std::memory_order_seq_cst);
    s_BlockedWaiters.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (static_cast<uint32_t>(group->head.Load().version) == tag - 1 && Jobs().jobStack.LooksEmpty())
    {
        const timespec net = {0, 20 * 1000 * 1000};
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&s_Progress), FUTEX_WAIT_PRIVATE, seen, &net, nullptr, 0);
    }
    s_BlockedWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void ExecuteJob(Job* job, uint64_t doneVersion, uint32_t decrement, bool run)
{
    JobGroup* group = job->group;
    if (run)
    {
        JobGroup* dependency = group->dependency;
        if (dependency != nullptr)
        {
            JobGroup* defaultGroup;
            uint32_t defaultTag;
            GetDefaultDependency(defaultGroup, defaultTag);
            if (dependency != defaultGroup)
                WaitForGroup(dependency, group->dependencyTag);
        }
        if (job->index & kForEachBit)
            reinterpret_cast<JobForEachFunc*>(job->function)(job->userData, job->index & ~kForEachBit);
        else
            reinterpret_cast<JobFunc*>(job->function)(job->userData);
    }

    uint32_t remaining = group->count.fetch_sub(decrement, std::memory_order_acq_rel) - decrement;
    if ((remaining & kCountMask) == 0)
    {
        // Only the thread whose subtraction completed the group gets here.
        if (run && group->combine != nullptr)
            group->combine(group->combineUserData);
        group->head.Store(TaggedPointer{nullptr, doneVersion});
        if (remaining == 0)
            ReleaseRecord(group->record.load(std::memory_order_relaxed));
        NoteJobProgress();
    }
    Jobs().freeJobs.Push(job);
}

// Clears the queued bit of a group whose record came out of the queue after
// another thread had taken its list; the last one out returns the record.
void ClearQueuedBit(JobGroup* group)
{
    uint32_t remaining = group->count.fetch_add(kQueuedBit, std::memory_order_acq_rel) + kQueuedBit;
    if (remaining != 0)
        return;
    // The thread that completed the last job may not have stored "done" yet.
    while (group->head.Load().version & 1)
        sched_yield();
    ReleaseRecord(group->record.load(std::memory_order_relaxed));
}

// Takes the group's job list, shares out all but the first job on the shared
// stack and runs the first one here.
bool RunGroupList(JobGroup* group, TaggedPointer head, uint32_t decrement)
{
    Job* first = static_cast<Job*>(head.pointer);
    uint64_t version = head.version;
    if (group->head.CompareExchange(head, TaggedPointer{nullptr, version + 1}))
    {
        Job* second = first->next.load(std::memory_order_relaxed);
        if (second != nullptr)
        {
            int others = static_cast<int>(group->count.load(std::memory_order_relaxed) & kCountMask) - 1;
            Jobs().jobStack.PushChain(second, group->last);
            WakeWorkers(others);
            NoteJobProgress();
        }
        ExecuteJob(first, version + 2, decrement, true);
        return true;
    }
    if (decrement & kQueuedBit)
        ClearQueuedBit(group);
    return false;
}

bool RunOneJobFromStack()
{
    Job* job = Jobs().jobStack.Pop();
    if (job == nullptr)
        return false;
    ExecuteJob(job, job->group->head.Load().version + 1, 1, true);
    return true;
}

// The next queued group, attached to its record again; null when none is queued.
JobGroup* DequeueQueuedGroup()
{
    JobGroupRecord* record = Jobs().groupQueue.Dequeue();
    if (record == nullptr)
        return nullptr;
    JobGroup* group = record->group.load(std::memory_order_relaxed);
    group->record.store(record, std::memory_order_relaxed);
    return group;
}

bool TakeQueuedGroup()
{
    JobGroup* group = DequeueQueuedGroup();
    if (group == nullptr)
        return false;
    TaggedPointer head = group->head.Load();
    if (head.pointer != nullptr)
        RunGroupList(group, head, kQueuedBit | 1);
    else
        ClearQueuedBit(group);
    return true;
}

// With no workers: moves one queued group's jobs onto the shared stack, where
// the threads that wait for them find them, and recycles its record.
bool ShareOutOneQueuedGroup()
{
    JobGroup* group = DequeueQueuedGroup();
    if (group == nullptr)
        return false;
    TaggedPointer head = group->head.Load();
    if (head.pointer != nullptr)
    {
        Job* first = static_cast<Job*>(head.pointer);
        if (group->head.CompareExchange(head, TaggedPointer{nullptr, head.version + 1}))
        {
            Jobs().jobStack.PushChain(first, group->last);
            NoteJobProgress();
        }
    }
    ClearQueuedBit(group);
    return true;
}

// Pops jobs off the shared stack until one of the group turns up; the others
// go back as one chain.
Job* TakeJobOfGroup(JobGroup* group)
{
    Job* found = nullptr;
    Job* first = nullptr;
    Job* last = nullptr;
    int others = 0;
    while (Job* job = Jobs().jobStack.Pop())
    {
        if (job->group == group)
        {
            found = job;
            break;
        }
        job->next.store(first, std::memory_order_relaxed);
        if (last == nullptr)
            last = job;
        first = job;
        ++others;
    }
    if (others != 0)
    {
        Jobs().jobStack.PushChain(first, last);
        WakeWorkers(others);
        NoteJobProgress();
    }
    return found;
}

void WaitForGroup(JobGroup* group, uint32_t tag)
{
    int idleTurns = 0;
    for (;;)
    {
        TaggedPointer head = group->head.Load();
        uint32_t version = static_cast<uint32_t>(head.version);
        if (version == tag - 2)
        {
            // Not started: run its list here.
            if (head.pointer == nullptr)
                return;  // nothing can ever run it; waiting would never end
            RunGroupList(group, head, 1);
            continue;
        }
        if (version != tag - 1)
            return;
        // Running elsewhere: help with its jobs that are still on the stack.
        if (Job* job = TakeJobOfGroup(group))
        {
            // While we hold one of its jobs the group's current use cannot
            // complete, so its version tells whose job this is. When the awaited
            // use completed meanwhile and the group was reused, the job belongs
            // to the new use: running it here could wait on work that this
            // thread's own callers hold, so it goes back and the wait is over.
            TaggedPointer now = group->head.Load();
            if (static_cast<uint32_t>(now.version) != tag - 1)
            {
                Jobs().jobStack.Push(job);
                NoteJobProgress();
                WakeWorkers(1);
                return;
            }
            ExecuteJob(job, now.version + 1, 1, true);
            continue;
        }
        if (WorkerCount() == 0 && ShareOutOneQueuedGroup())
            continue;
        if (++idleTurns < kTurnsBeforeBlocking)
        {
            sched_yield();
            continue;
        }
        BlockWhileGroupRuns(group, tag);
        idleTurns = 0;
    }
}

struct FenceListData
{
    int32_t capacity;
    int32_t count;
    int32_t reserved[2];
    JobFence fences[1];
};
static_assert(sizeof(JobFence) == 16, "fence lists hold 16-byte fences");
static_assert(offsetof(FenceListData, fences) == 16, "fences start after a 16-byte header");

MemLabelIdentifier FenceListLabel()
{
    GetMemoryManager();
    return kMemTempJobAlloc;
}

void WaitForFenceList(FenceListData* list)
{
    for (int i = 0; i < list->count; ++i)
        SyncFence(list->fences[i]);
}

void WaitForFenceListAndFree(void* userData)
{
    FenceListData* list = static_cast<FenceListData*>(userData);
    WaitForFenceList(list);
    FreeWithLabel(list, FenceListLabel());
}

bool IsFenceListHolder(const JobFence& fence)
{
    return fence.group != nullptr && fence.tag == kFenceListTag;
}

// The dependency a group gets: the given fence, else none or the default group.
void ResolveDependency(const JobFence& dependency, int flags, JobGroup*& group, uint32_t& tag)
{
    if (IsFenceListHolder(dependency))
    {
        // A list holder is not a group: wait for its fences here instead.
        ReportError(LogModeError, __LINE__, "A fence list holder cannot be a job dependency; waiting for its fences now");
        WaitForFenceList(reinterpret_cast<FenceListData*>(dependency.group));
        group = nullptr;
        tag = 0;
        return;
    }
    if (dependency.group != nullptr)
    {
        group = dependency.group;
        tag = dependency.tag;
    }
    else if (flags & kJobFlagsNoDependency)
    {
        group = nullptr;
        tag = 0;
    }
    else
    {
        GetDefaultDependency(group, tag);
    }
}

void KickGroup(JobGroup* group, uint64_t version, Job* first, int jobCount, int flags, JobFence& fence)
{
    if (jobCount == 0)
    {
        ReleaseRecord(group->record.load(std::memory_order_relaxed));
        fence = JobFence();
        return;
    }
    fence.group = group;
    fence.tag = static_cast<uint32_t>(version + 2);
    if (flags & kJobFlagsSharedStack)
    {
        group->head.Store(TaggedPointer{nullptr, version + 1});
        Jobs().jobStack.PushChain(first, group->last);
    }
    else
    {
        group->count.fetch_or(kQueuedBit, std::memory_order_acq_rel);
        JobGroupRecord* record = group->record.load(std::memory_order_relaxed);
        Jobs().groupQueue.EnqueueChain(record, record);
    }
    WakeWorkers(jobCount);
}

// Work nobody started before the workers stopped: the groups are completed
// without running their jobs or combine functions, so their fences do not hang.
int DropPendingWork()
{
    int dropped = 0;
    while (JobGroupRecord* record = Jobs().groupQueue.Dequeue())
    {
        JobGroup* group = record->group.load(std::memory_order_relaxed);
        group->record.store(record, std::memory_order_relaxed);
        TaggedPointer head = group->head.Load();
        Job* job = static_cast<Job*>(head.pointer);
        uint64_t version = head.version;
        if (job != nullptr && group->head.CompareExchange(head, TaggedPointer{nullptr, version + 1}))
        {
            uint32_t decrement = kQueuedBit | 1;
            while (job != nullptr)
            {
                Job* next = job->next.load(std::memory_order_relaxed);
                ExecuteJob(job, version + 2, decrement, false);
                decrement = 1;
                ++dropped;
                job = next;
            }
        }
        else
        {
            ClearQueuedBit(group);
        }
    }
    while (Job* job = Jobs().jobStack.Pop())
    {
        ExecuteJob(job, job->group->head.Load().version + 1, 1, false);
        ++dropped;
    }
    return dropped;
}

// The processors this process may run on: a process limited to some of the
// machine's (taskset, a container's CPU set) gets workers for those alone, as
// more workers than processors only take turns spinning. Falls back to the
// processors online where the affinity cannot be read.
int ProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
    {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}
}

JobScheduler::JobScheduler(int workerCount)
    : m_DefaultGroup(nullptr)
    , m_DefaultTag(0)
    , m_WorkerCount(workerCount)
    , m_Workers(nullptr)
    , m_Wake(nullptr)
    , m_Quit(0)
{
    GetMemoryManager();
    // The default group never gets jobs; its tag is its current version, so a
    // wait on it always returns at once.
    uint64_t version;
    Job* first;
    m_DefaultGroup = CreateGroup(0, nullptr, 0, nullptr, nullptr, [](Job*, int) {}, version, first);
    m_DefaultTag = static_cast<uint32_t>(version);
    m_Wake = QuarnNew<WakeCounter>(kMemJobScheduler, workerCount);
    if (workerCount > 0)
    {
        m_Workers = static_cast<Thread*>(QUARN_MALLOC(kMemJobScheduler, sizeof(Thread) * workerCount));
        for (int i = 0; i < workerCount; ++i)
            new (&m_Workers[i]) Thread();
    }
}

void* JobScheduler::WorkerLoop(void* userData)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(userData);
    while (scheduler->m_Quit.load(std::memory_order_acquire) != 1)
    {
        if (RunOneJobFromStack() || TakeQueuedGroup())
            continue;
        if (scheduler->m_Quit.load(std::memory_order_acquire) == 2)
            break;
        // Nothing to do: sleep until work is published. A worker does not
        // poll for more first: the frame's jobs come in short bursts far
        // apart, so polling only burnt the processors between them, and a
        // thread that waits on a fence runs the group's jobs itself.
        scheduler->m_Wake->Wait();
    }
    return nullptr;
}

void JobScheduler::StopWorkers()
{
    m_Quit.store(1, std::memory_order_seq_cst);
    // One wake-up per worker.
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Wake->Signal();
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
}

JobScheduler::~JobScheduler()
{
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].~Thread();
    if (m_Workers != nullptr)
        QUARN_FREE(kMemJobScheduler, m_Workers);
    QuarnDelete(m_Wake, kMemJobScheduler);
    ReleaseRecord(m_DefaultGroup->record.load(std::memory_order_relaxed));
}

void JobScheduler::SetWorkerPriority(int priority)
{
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

void CreateJobScheduler(int workerCount)
{
    GetMemoryManager();
    if (s_Scheduler.load(std::memory_order_acquire) != nullptr)
    {
        ReportError(LogModeError, __LINE__, "The job scheduler already exists");
        return;
    }
    if (workerCount < 0)
        workerCount = std::min(ProcessorCount() - 1, 128);
    JobScheduler* scheduler = QuarnNew<JobScheduler>(kMemJobScheduler, workerCount);
    s_Scheduler.store(scheduler, std::memory_order_release);
    for (int i = 0; i < workerCount; ++i)
    {
        scheduler->m_Workers[i].SetName("QuarnWorker");
        scheduler->m_Workers[i].Run(JobScheduler::WorkerLoop, scheduler, 0, -1);
    }
}

void DestroyJobScheduler()
{
    JobScheduler* scheduler = s_Scheduler.load(std::memory_order_acquire);
    if (scheduler == nullptr)
        return;
    scheduler->StopWorkers();
    s_Scheduler.store(nullptr, std::memory_order_release);
    int dropped = DropPendingWork();
    if (dropped != 0)
        ReportError(LogModeAssert, __LINE__,
                    "Job scheduler shut down with %d jobs not started; they were dropped and their fences completed",
                    dropped);
    QuarnDelete(scheduler, kMemJobScheduler);
    while (Job* job = Jobs().freeJobs.Pop())
    {
        job->~Job();
        QUARN_FREE(ThreadLabel(), job);
    }
}

JobScheduler* GetJobScheduler()
{
    return s_Scheduler.load(std::memory_order_acquire);
}

int GetJobWorkerCount()
{
    return WorkerCount();
}

void SyncFence(JobFence& fence)
{
    if (fence.group == nullptr)
        return;
    if (IsFenceListHolder(fence))
    {
        WaitForFenceListAndFree(fence.group);
        fence = JobFence();
        return;
    }
    WaitForGroup(fence.group, fence.tag);
    fence = JobFence();
    // Without workers nobody else empties the group queue: recycle what is
    // left there (records of groups run by waiting threads).
    if (WorkerCount() == 0)
    {
        while (ShareOutOneQueuedGroup())
        {
        }
    }
}

void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependency, int flags)
{
    SyncFence(fence);
    JobGroup* dependencyGroup;
    uint32_t dependencyTag;
    ResolveDependency(dependency, flags, dependencyGroup, dependencyTag);
    uint64_t version;
    Job* first;
    JobGroup* group = CreateGroup(1, dependencyGroup, dependencyTag, nullptr, nullptr,
                                  [&](Job* job, int) {
                                      job->function = reinterpret_cast<void*>(function);
                                      job->userData = userData;
                                      job->index = 0;
                                  },
                                  version, first);
    KickGroup(group, version, first, 1, flags, fence);
}

void ScheduleJobNoDepends(JobFence& fence, JobFunc* function, void* userData, int flags)
{
    ScheduleJob(fence, function, userData, JobFence(), flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                        const JobFence& dependency, JobFunc* combine, int flags)
{
    SyncFence(fence);
    if (count < 0)
    {
        ReportError(LogModeError, __LINE__, "ScheduleJobForEach: negative job count %d", count);
        count = 0;
    }
    JobGroup* dependencyGroup;
    uint32_t dependencyTag;
    ResolveDependency(dependency, flags, dependencyGroup, dependencyTag);
    uint64_t version;
    Job* first;
    JobGroup* group = CreateGroup(count, dependencyGroup, dependencyTag, combine, userData,
                                  [&](Job* job, int i) {
                                      job->function = reinterpret_cast<void*>(function);
                                      job->userData = userData;
                                      job->index = kForEachBit | static_cast<uint32_t>(i);
                                  },
                                  version, first);
    KickGroup(group, version, first, count, flags, fence);
}

void ScheduleJobForEachNoDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                                 JobFunc* combine, int flags)
{
    ScheduleJobForEach(fence, function, userData, count, JobFence(), combine, flags);
}

void ScheduleJobsFromArray(JobFence& fence, const JobArrayEntry* jobs, int count, const JobFence& dependency,
                           int flags)
{
    if (count <= 0)
        return;
    SyncFence(fence);
    JobGroup* dependencyGroup;
    uint32_t dependencyTag;
    ResolveDependency(dependency, flags, dependencyGroup, dependencyTag);
    uint64_t version;
    Job* first;
    JobGroup* group = CreateGroup(count, dependencyGroup, dependencyTag, nullptr, nullptr,
                                  [&](Job* job, int i) {
                                      job->function = reinterpret_cast<void*>(jobs[i].function);
                                      job->userData = jobs[i].userData;
                                      job->index = 0;
                                  },
                                  version, first);
    KickGroup(group, version, first, count, flags, fence);
}

bool ExecuteOneJobOrGroup()
{
    return RunOneJobFromStack() || TakeQueuedGroup();
}

JobBatch::JobBatch(int flags, int limit)
    : m_First(nullptr)
    , m_Last(nullptr)
    , m_DependencyGroup(nullptr)
    , m_DependencyTag(0)
    , m_Limit(limit == -2 ? std::max(GetJobWorkerCount(), 1) : limit)
    , m_Pending(0)
{
    if (!(flags & kJobFlagsNoDependency))
        GetDefaultDependency(m_DependencyGroup, m_DependencyTag);
}

JobBatch::~JobBatch()
{
    Kick();
}

void JobBatch::ScheduleJob(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependency)
{
    SyncFence(fence);
    JobGroup* dependencyGroup = m_DependencyGroup;
    uint32_t dependencyTag = m_DependencyTag;
    if (dependency.group != nullptr)
        ResolveDependency(dependency, 0, dependencyGroup, dependencyTag);
    uint64_t version;
    Job* first;
    JobGroup* group = CreateGroup(1, dependencyGroup, dependencyTag, nullptr, nullptr,
                                  [&](Job* job, int) {
                                      job->function = reinterpret_cast<void*>(function);
                                      job->userData = userData;
                                      job->index = 0;
                                  },
                                  version, first);
    group->count.fetch_or(kQueuedBit, std::memory_order_acq_rel);
    if (m_Last != nullptr)
        m_Last->record.load(std::memory_order_relaxed)
            ->next.store(group->record.load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (m_First == nullptr)
        m_First = group;
    m_Last = group;
    fence.group = group;
    fence.tag = static_cast<uint32_t>(version + 2);
    ++m_Pending;
    if (m_Limit > 0 && m_Pending >= m_Limit)
        Kick();
}

void JobBatch::Kick()
{
    if (m_First == nullptr)
        return;
    Jobs().groupQueue.EnqueueChain(m_First->record.load(std::memory_order_relaxed),
                                   m_Last->record.load(std::memory_order_relaxed));
    WakeWorkers(m_Pending);
    m_First = nullptr;
    m_Last = nullptr;
    m_Pending = 0;
}

void FenceList::Create(JobFence& holder, int capacity)
{
    SyncFence(holder);
    if (capacity < 0)
        capacity = 0;
    void* memory = QUARN_MALLOC(FenceListLabel(), static_cast<size_t>(capacity) * sizeof(JobFence) + 32);
    FenceListData* list = static_cast<FenceListData*>(memory);
    list->capacity = capacity;
    list->count = 0;
    holder.group = reinterpret_cast<JobGroup*>(list);
    holder.tag = kFenceListTag;
}

void ScheduleJobForEachInList(JobFence& holder, JobForEachFunc* function, void* userData, int count,
                              const JobFence& dependency, JobFunc* combine, int flags)
{
    JobFence fence;
    ScheduleJobForEach(fence, function, userData, count, dependency, combine, flags);
    if (!IsFenceListHolder(holder))
    {
        ReportError(LogModeError, __LINE__, "ScheduleJobForEachInList: the holder has no fence list; waiting for the jobs now");
        SyncFence(fence);
        return;
    }
    FenceListData* list = reinterpret_cast<FenceListData*>(holder.group);
    if (list->count >= list->capacity)
    {
        ReportError(LogModeError, __LINE__, "ScheduleJobForEachInList: fence list is full (%d); waiting for the jobs now",
                    list->capacity);
        SyncFence(fence);
        return;
    }
    list->fences[list->count++] = fence;
}

void FenceList::ScheduleWait(JobFence& holder, int flags)
{
    if (!IsFenceListHolder(holder))
        return;
    void* list = holder.group;
    holder = JobFence();
    ScheduleJobNoDepends(holder, WaitForFenceListAndFree, list, flags);
}

int CalculateJobCount(int count, int minimumPerJob)
{
    int workers = GetJobWorkerCount();
    if (workers == 0)
        return 1;
    if (count <= 0)
        return 0;
    if (minimumPerJob < 1)
    {
        ReportError(LogModeError, __LINE__, "CalculateJobCount: minimum elements per job %d is below 1", minimumPerJob);
        minimumPerJob = 1;
    }
    int64_t byMinimum = (static_cast<int64_t>(count) + minimumPerJob - 1) / minimumPerJob;
    return static_cast<int>(std::min<int64_t>({2 * static_cast<int64_t>(workers) + 2, byMinimum, 16}));
}

int ConfigureJobRanges(JobRange* ranges, int count, int jobCount)
{
    if (count <= 0)
        return 0;
    if (jobCount < 1)
        jobCount = 1;
    uint64_t perJob = (static_cast<uint64_t>(count) + jobCount - 1) / jobCount;
    int rangeCount = static_cast<int>((static_cast<uint64_t>(count) + perJob - 1) / perJob);
    for (int i = 0; i < rangeCount; ++i)
    {
        ranges[i].start = i * perJob;
        ranges[i].count = perJob;
        ranges[i].totalRanges = rangeCount;
    }
    ranges[rangeCount - 1].count = count - (rangeCount - 1) * perJob;
    return rangeCount;
}

int ScheduleParallelForJobs(JobRange* ranges, int count, int minimumPerJob)
{
    return ConfigureJobRanges(ranges, count, CalculateJobCount(count, minimumPerJob));
}
