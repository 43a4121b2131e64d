/*
 * Drives the job scheduler through its public calls and checks how often, in what order and on
 * which thread the jobs ran. A test puts its counters in local structs, schedules job functions
 * that receive pointers to them, waits with SyncFence and then reads the counters. The
 * parameterised tests get a scheduler from SetUp and lose it in TearDown; the plain ones create
 * and destroy their own, because they need a certain worker count. The counters live on the stack,
 * so the jobs have to be finished before the structs go out of scope.
 */
#include "core/threads/JobScheduler.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <sched.h>
#include <vector>

namespace
{
// Runs each test with 0, 1 and 4 worker threads.
class JobSchedulerTest : public testing::TestWithParam<int>
{
protected:
    // With 0 workers no thread but the waiting one can run a job, so the same tests also prove
    // that SyncFence does the work itself.
    void SetUp() override { CreateJobScheduler(GetParam()); }
    void TearDown() override { DestroyJobScheduler(); }
};

INSTANTIATE_TEST_SUITE_P(Workers, JobSchedulerTest, testing::Values(0, 1, 4));

const int kFlagCases[] = {0, kJobFlagsSharedStack};

// Records what a for-each did. Each index owns one counter, so a skipped index shows as 0 and a
// repeated one as 2. The atomics can be neither copied nor moved, so hits is sized once in the
// constructor; caller is the thread that constructs the struct.
struct ForEachData
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> combines{0};
    std::atomic<bool> allDoneAtCombine{false};
    std::atomic<int> offCallerThread{0};
    pthread_t caller;

    explicit ForEachData(int count) : hits(count), caller(pthread_self()) {}
};

void CountIndex(void* userData, unsigned index)
{
    ForEachData* data = static_cast<ForEachData*>(userData);
    data->hits[index].fetch_add(1);
    if (!pthread_equal(pthread_self(), data->caller))
        data->offCallerThread.fetch_add(1);
}

// Judges the hits at the moment the combine runs, because a check after SyncFence could not tell
// whether it ran too early. The verdict is stored before combines is raised, so whoever sees
// combines at 1 also sees the verdict.
void CombineForEach(void* userData)
{
    ForEachData* data = static_cast<ForEachData*>(userData);
    bool allDone = true;
    for (auto& hit : data->hits)
        allDone = allDone && hit.load() == 1;
    data->allDoneAtCombine = allDone;
    data->combines.fetch_add(1);
}

TEST_P(JobSchedulerTest, ForEachCoversEveryIndexOnceThenCombinesOnce)
{
    for (int flags : kFlagCases)
    {
        ForEachData data(1000);
        JobFence fence;
        ScheduleJobForEachNoDepends(fence, CountIndex, &data, 1000, CombineForEach, flags);
        SyncFence(fence);
        EXPECT_TRUE(fence.IsEmpty());
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(1, data.hits[i].load()) << "index " << i << " flags " << flags;
        EXPECT_EQ(1, data.combines.load());
        EXPECT_TRUE(data.allDoneAtCombine);
        if (GetParam() == 0)
        {
            EXPECT_EQ(0, data.offCallerThread.load()) << "without workers every job runs in SyncFence";
        }
    }
}

TEST_P(JobSchedulerTest, EmptyForEachGivesAnEmptyFence)
{
    // One counter for zero scheduled indices: a stray call with index 0 would hit valid memory and
    // be seen below.
    ForEachData data(1);
    JobFence fence;
    ScheduleJobForEachNoDepends(fence, CountIndex, &data, 0, CombineForEach);
    EXPECT_TRUE(fence.IsEmpty());
    SyncFence(fence);
    EXPECT_EQ(0, data.hits[0].load());
}

// next hands out ticket numbers as the jobs run, and each job writes its ticket to its own slot of
// order. If link 3 runs first, order[3] is 0; a slot still at -1 never ran. The slots are plain
// ints, since one job writes each and the test reads them only after the wait.
struct Chain
{
    std::atomic<int> next{0};
    std::vector<int> order;
    explicit Chain(int count) : order(count, -1) {}
};

struct ChainLink
{
    Chain* chain;
    int position;
};

void RecordPosition(void* userData)
{
    ChainLink* link = static_cast<ChainLink*>(userData);
    link->chain->order[link->position] = link->chain->next.fetch_add(1);
}

TEST_P(JobSchedulerTest, DependentJobsRunAfterTheirDependency)
{
    for (int flags : kFlagCases)
    {
        const int count = 50;
        Chain chain(count);
        // Sized in full before any job is scheduled; growing links later would move the elements
        // that jobs point to.
        std::vector<ChainLink> links(count);
        std::vector<JobFence> fences(count);
        for (int i = 0; i < count; ++i)
            links[i] = ChainLink{&chain, i};
        for (int i = 0; i < count; ++i)
            ScheduleJob(fences[i], RecordPosition, &links[i], i > 0 ? fences[i - 1] : JobFence(), flags);
        // Waiting for the last fence alone is enough: job 49 depends on 48, and so on down to job
        // 0.
        SyncFence(fences[count - 1]);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(i, chain.order[i]) << "flags " << flags;
            SyncFence(fences[i]);
        }
    }
}

TEST_P(JobSchedulerTest, ADependencyNotStartedRunsFirstOnTheSameThread)
{
    // With a batch the dependency is only recorded, never handed to a worker;
    // the dependent job must run it itself.
    Chain chain(2);
    ChainLink first{&chain, 0};
    ChainLink second{&chain, 1};
    JobFence dependencyFence;
    JobFence dependentFence;
    JobBatch batch;
    batch.ScheduleJob(dependencyFence, RecordPosition, &first);
    ScheduleJob(dependentFence, RecordPosition, &second, dependencyFence);
    SyncFence(dependentFence);
    EXPECT_EQ(0, chain.order[0]);
    EXPECT_EQ(1, chain.order[1]);
    SyncFence(dependencyFence);
}

struct Tree
{
    std::atomic<int> nodes{0};
};

struct TreeNode
{
    Tree* tree;
    int depth;
};

// Counts itself, then schedules four calls one level down and waits for them inside the running
// job. child is a local that those calls point to, so SyncFence must come before the return. Odd
// depths use the shared stack and even ones do not, so both kinds of wait nest inside each other.
void VisitTreeNode(void* userData, unsigned)
{
    TreeNode* node = static_cast<TreeNode*>(userData);
    node->tree->nodes.fetch_add(1);
    if (node->depth == 0)
        return;
    TreeNode child{node->tree, node->depth - 1};
    JobFence fence;
    ScheduleJobForEachNoDepends(fence, VisitTreeNode, &child, 4, nullptr, node->depth % 2 ? kJobFlagsSharedStack : 0);
    SyncFence(fence);
}

TEST_P(JobSchedulerTest, NestedWaitsDoNotDeadlock)
{
    Tree tree;
    TreeNode root{&tree, 4};
    JobFence fence;
    // The waiting jobs can occupy every thread there is, so a wait must be able to run other jobs,
    // or the inner ones would never start.
    ScheduleJobForEachNoDepends(fence, VisitTreeNode, &root, 4, nullptr);
    SyncFence(fence);
    // 4 + 16 + 64 + 256 + 1024 nodes.
    EXPECT_EQ(1364, tree.nodes.load());
}

struct Gate
{
    Semaphore open;
    std::atomic<int> runs{0};
};

void RunCounted(void* userData)
{
    static_cast<Gate*>(userData)->runs.fetch_add(1);
}

TEST_P(JobSchedulerTest, EmptyAndStaleFencesReturnAtOnce)
{
    JobFence empty;
    SyncFence(empty);

    Gate done;
    JobFence fence;
    ScheduleJobNoDepends(fence, RunCounted, &done);
    // Copied before the wait, as SyncFence empties only the variable it is given; the copy still
    // refers to the finished group.
    JobFence stale = fence;
    SyncFence(fence);
    EXPECT_EQ(1, done.runs.load());

    // The group goes back to the pool and is reused; the old fence stays complete.
    Gate later;
    JobFence next;
    ScheduleJobNoDepends(next, RunCounted, &later);
    SyncFence(stale);
    // Can be checked only without workers: a worker may have run the new job on its own by now.
    if (GetParam() == 0)
    {
        EXPECT_EQ(0, later.runs.load()) << "a stale fence must not run the group's new work";
    }
    SyncFence(next);
    EXPECT_EQ(1, later.runs.load());
}

TEST_P(JobSchedulerTest, SchedulingIntoABusyFenceWaitsForItFirst)
{
    Gate first;
    Gate second;
    JobFence fence;
    ScheduleJobNoDepends(fence, RunCounted, &first);
    // The fence is the only handle to the first job, so the call has to wait for that job before
    // storing the new group. That is why first has run by the next line, with no SyncFence in
    // between.
    ScheduleJobNoDepends(fence, RunCounted, &second);
    EXPECT_EQ(1, first.runs.load());
    SyncFence(fence);
    EXPECT_EQ(1, second.runs.load());
}

TEST_P(JobSchedulerTest, JobsFromArrayFormOneGroup)
{
    Gate gates[5];
    JobArrayEntry entries[5];
    for (int i = 0; i < 5; ++i)
        entries[i] = JobArrayEntry{RunCounted, &gates[i]};
    JobFence fence;
    ScheduleJobsFromArray(fence, entries, 0, JobFence());
    EXPECT_TRUE(fence.IsEmpty());
    // Five entries share one fence, so a single wait covers them, each with its own user data.
    ScheduleJobsFromArray(fence, entries, 5, JobFence());
    SyncFence(fence);
    for (Gate& gate : gates)
        EXPECT_EQ(1, gate.runs.load());
}

TEST_P(JobSchedulerTest, BatchRunsEveryJobOnce)
{
    const int count = 20;
    std::vector<Gate> gates(count);
    std::vector<JobFence> fences(count);
    {
        JobBatch batch(0, -2);
        for (int i = 0; i < count; ++i)
            batch.ScheduleJob(fences[i], RunCounted, &gates[i]);
    }
    for (int i = 0; i < count; ++i)
    {
        SyncFence(fences[i]);
        EXPECT_EQ(1, gates[i].runs.load());
    }
}

TEST_P(JobSchedulerTest, FenceListWaitsForAllItsGroups)
{
    ForEachData lists[3] = {ForEachData(10), ForEachData(20), ForEachData(30)};
    JobFence holder;
    FenceList::Create(holder, 2);
    ScheduleJobForEachInList(holder, CountIndex, &lists[0], 10, JobFence(), CombineForEach);
    ScheduleJobForEachInList(holder, CountIndex, &lists[1], 20, JobFence(), CombineForEach);
    // Beyond the capacity: reported, and waited for at once instead of written
    // past the end of the list.
    testing::internal::CaptureStdout();
    ScheduleJobForEachInList(holder, CountIndex, &lists[2], 30, JobFence(), CombineForEach);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("fence list is full"));
    // Finished before any SyncFence on the holder, which shows that the scheduling call itself
    // waited.
    EXPECT_EQ(1, lists[2].combines.load());

    // Turns the list into a wait for its two groups; the holder stays non-empty, so SyncFence
    // still has something to wait for.
    FenceList::ScheduleWait(holder);
    EXPECT_FALSE(holder.IsEmpty());
    SyncFence(holder);
    for (ForEachData& data : lists)
    {
        EXPECT_EQ(1, data.combines.load());
        EXPECT_TRUE(data.allDoneAtCombine);
    }

    // Syncing a holder that still holds its list waits for it and frees it.
    ForEachData direct(5);
    FenceList::Create(holder, 1);
    ScheduleJobForEachInList(holder, CountIndex, &direct, 5, JobFence(), CombineForEach);
    SyncFence(holder);
    EXPECT_EQ(1, direct.combines.load());
}

TEST_P(JobSchedulerTest, ManyThreadsScheduleAndWaitAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&failures, t] {
            for (int round = 0; round < 100; ++round)
            {
                ForEachData data(17);
                Gate after;
                JobFence forEach;
                JobFence dependent;
                // Neighbouring threads use opposite flags in the same round: in round 0, thread 0
                // passes 0 and thread 1 the shared stack.
                int flags = (round + t) % 2 ? kJobFlagsSharedStack : 0;
                ScheduleJobForEachNoDepends(forEach, CountIndex, &data, 17, CombineForEach, flags);
                ScheduleJob(dependent, RunCounted, &after, forEach, flags);
                // Waiting for the dependent job covers the for-each too, so data may be read
                // before forEach itself is synced.
                SyncFence(dependent);
                if (data.combines.load() != 1 || !data.allDoneAtCombine || after.runs.load() != 1)
                    failures.fetch_add(1);
                SyncFence(forEach);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

TEST(JobScheduler, ExecuteOneJobOrGroupRunsBatchedWorkWithoutWorkers)
{
    CreateJobScheduler(0);
    Gate first;
    Gate second;
    JobFence fences[2];
    {
        // The limit is 2: the first job stays in the batch, and the second one hands both over.
        // The checks sit inside the scope, so the end of the batch has no part in the result.
        JobBatch batch(0, 2);
        batch.ScheduleJob(fences[0], RunCounted, &first);
        EXPECT_FALSE(ExecuteOneJobOrGroup()) << "a batch below its limit hands nothing over";
        batch.ScheduleJob(fences[1], RunCounted, &second);
        EXPECT_TRUE(ExecuteOneJobOrGroup());
        EXPECT_TRUE(ExecuteOneJobOrGroup());
        EXPECT_FALSE(ExecuteOneJobOrGroup());
    }
    EXPECT_EQ(1, first.runs.load());
    EXPECT_EQ(1, second.runs.load());
    SyncFence(fences[0]);
    SyncFence(fences[1]);
    DestroyJobScheduler();
}

// A two-way handshake: the job signals started once it occupies the worker, then stays there until
// the test signals release.
struct BusyWorker
{
    Semaphore started;
    Semaphore release;
};

void StayBusy(void* userData)
{
    BusyWorker* busy = static_cast<BusyWorker*>(userData);
    busy->started.Signal();
    busy->release.WaitForSignal();
}

struct CallerRun
{
    std::atomic<int> runs{0};
    std::atomic<bool> onCaller{false};
    pthread_t caller = pthread_self();
};

void RecordCallerRun(void* userData)
{
    CallerRun* run = static_cast<CallerRun*>(userData);
    run->onCaller = pthread_equal(pthread_self(), run->caller) != 0;
    run->runs.fetch_add(1);
}

// While the only worker is busy, the calling thread runs a job from the shared
// stack and takes a queued group whole.
TEST(JobScheduler, ExecuteOneJobOrGroupRunsWorkWhileTheOnlyWorkerIsBusy)
{
    CreateJobScheduler(1);
    BusyWorker busy;
    JobFence busyFence;
    ScheduleJobNoDepends(busyFence, StayBusy, &busy);
    // Without this wait the job could still be queued, and ExecuteOneJobOrGroup below could take
    // StayBusy on this thread, which would then block on a release that only it can give.
    busy.started.WaitForSignal();
    for (int flags : kFlagCases)
    {
        CallerRun run;
        JobFence fence;
        ScheduleJobNoDepends(fence, RecordCallerRun, &run, flags);
        EXPECT_TRUE(ExecuteOneJobOrGroup()) << "flags " << flags;
        EXPECT_EQ(1, run.runs.load()) << "flags " << flags;
        EXPECT_TRUE(run.onCaller.load()) << "flags " << flags;
        EXPECT_FALSE(ExecuteOneJobOrGroup()) << "nothing left, flags " << flags;
        SyncFence(fence);
        EXPECT_EQ(1, run.runs.load()) << "flags " << flags;
    }
    // Must come before SyncFence, or the wait would never end, as StayBusy returns only after this
    // signal.
    busy.release.Signal();
    SyncFence(busyFence);
    DestroyJobScheduler();
}

struct WorkerName
{
    Semaphore done;
    char name[32] = {};
};

void ReadWorkerName(void* userData)
{
    WorkerName* probe = static_cast<WorkerName*>(userData);
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    probe->done.Signal();
}

TEST(JobScheduler, WorkersAreNamedQuarnWorker)
{
    CreateJobScheduler(2);
    ASSERT_EQ(2, GetJobWorkerCount());
    GetJobScheduler()->SetWorkerPriority(kBelowNormalPriority);
    WorkerName probe;
    JobFence fence;
    // Queued and not waited for, so only a worker can run it.
    ScheduleJobNoDepends(fence, ReadWorkerName, &probe);
    probe.done.WaitForSignal();
    EXPECT_STREQ("QuarnWorker", probe.name);
    // The semaphore is signalled from inside the job, which may still be returning; the fence is
    // what says it has finished.
    SyncFence(fence);
    DestroyJobScheduler();
    EXPECT_EQ(0, GetJobWorkerCount());
}

// The default worker count is one less than the processors the creating
// thread may run on, not the machine's: on a thread limited to one, two or
// all of the allowed processors (as under taskset or in a container's CPU
// set), the scheduler starts that many workers less one.
TEST(JobScheduler, TheDefaultWorkerCountFollowsTheProcessorsTheThreadMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    ASSERT_FALSE(processors.empty());
    for (size_t limit : {size_t(1), size_t(2), processors.size()})
    {
        if (limit > processors.size())
            continue;
        SCOPED_TRACE(std::to_string(limit) + " of " + std::to_string(processors.size()) + " allowed processors");
        // Keeps -1 if the mask cannot be set, which no expected count equals, so the test then
        // fails instead of passing unchecked.
        int workers = -1;
        // A thread of its own, so that the test's own thread keeps its mask.
        std::thread limited([&] {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            for (size_t i = 0; i < limit; ++i)
                CPU_SET(processors[i], &mask);
            if (sched_setaffinity(0, sizeof(mask), &mask) != 0)
                return;
            CreateJobScheduler();
            workers = GetJobWorkerCount();
            DestroyJobScheduler();
        });
        limited.join();
        // One processor gives 0 workers, four give 3, and the count stops at 128 however many
        // there are.
        EXPECT_EQ(std::min(int(limit) - 1, 128), workers);
    }
}

TEST(JobScheduler, JobCountsAndRanges)
{
    CreateJobScheduler(0);
    EXPECT_EQ(1, CalculateJobCount(1000, 100));
    EXPECT_EQ(1, CalculateJobCount(0, 1));
    DestroyJobScheduler();

    CreateJobScheduler(3);
    // 1000 items at 100 a job would make 10 jobs; 3 workers hold that down to 8, while 10 workers
    // below allow all 10. At 10 items a job it would be 100, which is held to 16.
    EXPECT_EQ(8, CalculateJobCount(1000, 100));
    EXPECT_EQ(0, CalculateJobCount(0, 1));
    DestroyJobScheduler();

    CreateJobScheduler(10);
    EXPECT_EQ(10, CalculateJobCount(1000, 100));
    EXPECT_EQ(16, CalculateJobCount(1000, 10));
    DestroyJobScheduler();

    // The expected ranges read start, count, total. 10 items in 4 jobs round up to 3 each, so the
    // last range gets the single one left. In 6 jobs they round up to 2 each, which uses up the
    // items after 5 ranges, so the total is 5 and not the 6 asked for.
    struct Case { int count; int jobs; std::vector<JobRange> ranges; };
    const Case cases[] = {
        {10, 4, {{0, 3, 4}, {3, 3, 4}, {6, 3, 4}, {9, 1, 4}}},
        {10, 6, {{0, 2, 5}, {2, 2, 5}, {4, 2, 5}, {6, 2, 5}, {8, 2, 5}}},
        {7, 1, {{0, 7, 1}}},
        {0, 4, {}},
    };
    for (const Case& c : cases)
    {
        JobRange ranges[16];
        int made = ConfigureJobRanges(ranges, c.count, c.jobs);
        ASSERT_EQ(static_cast<int>(c.ranges.size()), made) << c.count << " in " << c.jobs;
        for (int i = 0; i < made; ++i)
        {
            EXPECT_EQ(c.ranges[i].start, ranges[i].start);
            EXPECT_EQ(c.ranges[i].count, ranges[i].count);
            EXPECT_EQ(c.ranges[i].totalRanges, ranges[i].totalRanges);
        }
    }
}

TEST(JobScheduler, WorkPendingAtShutdownIsReportedAndItsFencesReturn)
{
    CreateJobScheduler(0);
    Gate queued;
    Gate stacked;
    ForEachData forEach(8);
    JobFence fences[3];
    ScheduleJobNoDepends(fences[0], RunCounted, &queued);
    ScheduleJobNoDepends(fences[1], RunCounted, &stacked, kJobFlagsSharedStack);
    ScheduleJobForEachNoDepends(fences[2], CountIndex, &forEach, 8, CombineForEach);
    testing::internal::CaptureStdout();
    DestroyJobScheduler();
    std::string report = testing::internal::GetCapturedStdout();
    // Two single jobs and 8 indices make 10; the combine call is not counted.
    EXPECT_NE(std::string::npos, report.find("10 jobs not started")) << report;

    // Waiting after shutdown returns and runs nothing of the dropped work.
    for (JobFence& fence : fences)
        SyncFence(fence);
    EXPECT_EQ(0, queued.runs.load());
    EXPECT_EQ(0, stacked.runs.load());
    EXPECT_EQ(0, forEach.combines.load());

    // A new scheduler reuses the groups; the old fences stay complete.
    CreateJobScheduler(1);
    Gate fresh;
    JobFence fence;
    ScheduleJobNoDepends(fence, RunCounted, &fresh);
    SyncFence(fence);
    EXPECT_EQ(1, fresh.runs.load());
    DestroyJobScheduler();
}
}

namespace
{
// Processor time of the calling thread alone: it stands still while the thread is blocked and
// grows while it spins, which wall-clock time would not tell apart.
double ThreadCpuSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct WaitedJob
{
    Semaphore started;
};

// A job that is long in time, not in processor time: it waits for a device,
// as it were, for a tenth of a second.
void WaitForADevice(void* userData)
{
    static_cast<WaitedJob*>(userData)->started.Signal();
    const timespec tenth = {0, 100 * 1000 * 1000};
    nanosleep(&tenth, nullptr);
}
} // namespace

// A thread that waits for a job running on a worker, with nothing of it left
// to take, blocks instead of spinning: on one processor (as under taskset -c
// 0) a waiting loop takes the processor from the threads that share it. The
// waiter's own processor time stays a small part of the wait.
TEST(JobScheduler, AWaitForAJobRunningElsewhereBlocksInsteadOfSpinning)
{
    // Stays negative if an affinity call fails, and the ASSERT_GE after the join turns that into a
    // failure.
    double waiterSeconds = -1.0;
    std::thread limited([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
            return;
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
            {
                CPU_SET(cpu, &mask);
                break;
            }
        if (sched_setaffinity(0, sizeof(mask), &mask) != 0)
            return;
        // Created after the mask is set, because a new thread inherits the mask of the thread that
        // creates it.
        CreateJobScheduler(1);  // the worker shares the one processor
        WaitedJob job;
        JobFence fence;
        ScheduleJobNoDepends(fence, WaitForADevice, &job);
        job.started.WaitForSignal();  // the worker runs it: the wait has nothing to take
        const double before = ThreadCpuSeconds();
        SyncFence(fence);
        waiterSeconds = ThreadCpuSeconds() - before;
        DestroyJobScheduler();
    });
    limited.join();
    ASSERT_GE(waiterSeconds, 0.0);
    // The job lasts 0.1 s, nearly all of it asleep, so a spinning waiter would use close to 0.1 s
    // of processor time; a quarter of that is the limit.
    EXPECT_LT(waiterSeconds, 0.025) << "the waiting thread spun for the job";
}
