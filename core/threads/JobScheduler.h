#pragma once
#include <atomic>
#include <cstdint>

// The job system: CPU work that can run in parallel is cut into jobs (a
// function with a user-data pointer), jobs are grouped, a group may depend on
// another group, and the caller holds a fence per group and waits for it with
// SyncFence. Jobs run on the "QuarnWorker" threads and on any thread that waits
// for a fence: a waiting thread runs pending jobs of the awaited group (and of
// its dependencies) itself, so waiting is never idle while that work is pending,
// and with no worker threads every job runs on the thread that waits for it.

typedef void JobFunc(void* userData);
typedef void JobForEachFunc(void* userData, unsigned index);

struct JobGroup;

// Fence of one scheduled group. Complete once the group is done; an empty
// fence (no group) is always complete.
struct JobFence
{
    JobFence() : group(nullptr), tag(0) {}
    bool IsEmpty() const { return group == nullptr; }

    JobGroup* group;
    uint32_t tag;
};

// Scheduling flags.
enum
{
    // The group's jobs go straight onto the shared job stack, where any thread
    // takes them one by one. Without it the group is queued and taken whole by
    // one worker, which shares out the rest of its jobs.
    kJobFlagsSharedStack = 1 << 0,
    // No dependency (instead of the scheduler's default group; both mean none).
    kJobFlagsNoDependency = 1 << 1,
};

struct JobArrayEntry
{
    JobFunc* function;
    void* userData;
};

// workerCount -1 takes min(processor count - 1, 128) workers; other values are
// used as given (0 runs every job on the threads that wait for them).
void CreateJobScheduler(int workerCount = -1);
// Stops and joins the workers. Work still pending is dropped and reported; its
// fences count as complete afterwards, so later waits return.
void DestroyJobScheduler();
int GetJobWorkerCount();

// Waits until the fence's group is complete (running its pending jobs on this
// thread meanwhile), then empties the fence.
void SyncFence(JobFence& fence);

// Every scheduling call first waits for a group the fence still holds, so a
// fence never loses track of unfinished work.
void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependency, int flags = 0);
void ScheduleJobNoDepends(JobFence& fence, JobFunc* function, void* userData, int flags = 0);
// count jobs called as function(userData, index) with index 0..count-1; the
// combine function, when given, runs once after all of them, before the fence
// completes.
void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                        const JobFence& dependency, JobFunc* combine, int flags = 0);
void ScheduleJobForEachNoDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
                                 JobFunc* combine, int flags = 0);
// One job per entry, all in one group; nothing happens when count is 0.
void ScheduleJobsFromArray(JobFence& fence, const JobArrayEntry* jobs, int count, const JobFence& dependency,
                           int flags = 0);

// Runs one pending job, or takes one queued group, on the calling thread.
// False when there was nothing to do.
bool ExecuteOneJobOrGroup();

class Thread;

class JobScheduler
{
public:
    explicit JobScheduler(int workerCount);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    int GetWorkerCount() const { return m_WorkerCount; }
    void SetWorkerPriority(int priority);

private:
    friend struct JobSchedulerAccess;
    friend void CreateJobScheduler(int workerCount);
    friend void DestroyJobScheduler();
    static void* WorkerLoop(void* scheduler);
    void StopWorkers();

    struct WakeCounter;
    JobGroup* m_DefaultGroup;
    uint32_t m_DefaultTag;
    int m_WorkerCount;
    Thread* m_Workers;
    WakeCounter* m_Wake;
    std::atomic<int> m_Quit;  // 0 running, 1 stop now, 2 stop when there is no more work
};

// The scheduler created by CreateJobScheduler, or null.
JobScheduler* GetJobScheduler();

// Groups of jobs handed to the workers together: each ScheduleJob makes a
// one-job group and only records it; Kick (or reaching the limit, or the
// destructor) hands the whole chain over at once.
class JobBatch
{
public:
    // limit -1: no limit; -2: the worker count (at least 1). Flag
    // kJobFlagsNoDependency leaves jobs without the default dependency.
    explicit JobBatch(int flags = 0, int limit = -1);
    ~JobBatch();
    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;

    void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependency = JobFence());
    void Kick();

private:
    JobGroup* m_First;
    JobGroup* m_Last;
    JobGroup* m_DependencyGroup;
    uint32_t m_DependencyTag;
    int m_Limit;
    int m_Pending;
};

// A list of fences behind one holder fence: for-each groups are scheduled into
// the list, and ScheduleWait turns the holder into the fence of one job that
// waits for all of them and frees the list. Syncing a holder that still holds
// its list waits for every fence in it and frees the list.
struct FenceList
{
    static void Create(JobFence& holder, int capacity);
    static void ScheduleWait(JobFence& holder, int flags = 0);
};

void ScheduleJobForEachInList(JobFence& holder, JobForEachFunc* function, void* userData, int count,
                              const JobFence& dependency, JobFunc* combine, int flags = 0);

// Parallel loops: a range of elements per job.
struct JobRange
{
    uint64_t start;
    uint64_t count;
    uint64_t totalRanges;
};

// Jobs for a loop over count elements with at least minimumPerJob each: 1
// without workers, else at most 2 x workers + 2 and at most 16.
int CalculateJobCount(int count, int minimumPerJob);
// Cuts count elements into at most jobCount ranges; returns how many it made.
int ConfigureJobRanges(JobRange* ranges, int count, int jobCount);
int ScheduleParallelForJobs(JobRange* ranges, int count, int minimumPerJob);
