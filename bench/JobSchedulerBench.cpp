// Job dispatch overhead and parallel for-each throughput. The scheduler runs
// with its default worker count (one fewer than the processors); the plain
// loops in the same run are the baseline.
#include "core/threads/JobScheduler.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Times two things: scheduling and syncing jobs that do nothing, and a million-item kernel run
// either on the calling thread or split into ranges over jobs. Both million-item benchmarks take
// the same buffers from SharedWork and run the same Kernel, so what differs between them is the
// splitting and the threads. The jobs reach that Work through a plain pointer, so each iteration
// syncs its fence before the next one writes the ranges again. main creates the scheduler before
// the benchmarks run.
void EmptyJob(void*) {}
void EmptyForEachJob(void*, unsigned) {}

void BM_EmptyJobScheduleAndSync(benchmark::State& state)
{
    int flags = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        // A new fence per iteration, synced before it goes out of scope, so one item is one full
        // schedule-and-wait round trip.
        JobFence fence;
        ScheduleJobNoDepends(fence, EmptyJob, nullptr, flags);
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(flags ? "shared stack" : "queued group");
}
// Wall time, because the calling thread's CPU time would leave out what the workers do.
BENCHMARK(BM_EmptyJobScheduleAndSync)->Arg(0)->Arg(kJobFlagsSharedStack)->UseRealTime();

void BM_EmptyForEachJobs(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEachNoDepends(fence, EmptyForEachJob, nullptr, count, nullptr);
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EmptyForEachJobs)->Arg(16)->Arg(1000)->UseRealTime();

const int kItems = 1000000;

struct Work
{
    std::vector<float> in;
    std::vector<float> out;
    JobRange ranges[16];
    bool heavy;
};

Work& SharedWork()
{
    // Built on the first call, which comes before the timed loop, and kept for later runs.
    static Work work = [] {
        Work w;
        w.in.resize(kItems);
        w.out.resize(kItems);
        for (int i = 0; i < kItems; ++i)
            w.in[i] = static_cast<float>(i % 1000) * 0.001f;
        return w;
    }();
    return work;
}

inline void Kernel(const Work& work, size_t begin, size_t end, float* out)
{
    const float* in = work.in.data();
    // Tested once per call, not per item. Each item writes only its own index, so jobs with
    // disjoint ranges need no lock.
    if (work.heavy)
    {
        for (size_t i = begin; i < end; ++i)
            out[i] = std::sin(in[i]) * std::cos(in[i]);
    }
    else
    {
        for (size_t i = begin; i < end; ++i)
            out[i] = in[i] * 2.0f + 1.0f;
    }
}

void RangeJob(void* userData, unsigned index)
{
    Work& work = *static_cast<Work*>(userData);
    const JobRange& range = work.ranges[index];
    Kernel(work, range.start, range.start + range.count, work.out.data());
}

void BM_MillionItemsPlainLoop(benchmark::State& state)
{
    Work& work = SharedWork();
    work.heavy = state.range(0) != 0;
    for (auto _ : state)
    {
        Kernel(work, 0, kItems, work.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetLabel(work.heavy ? "sin*cos" : "x*2+1");
}
BENCHMARK(BM_MillionItemsPlainLoop)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MillionItemsForEachAllCores(benchmark::State& state)
{
    Work& work = SharedWork();
    work.heavy = state.range(0) != 0;
    for (auto _ : state)
    {
        // The result is the number of RangeJob indices, so it must stay within the 16 entries of
        // ranges. Splitting is part of the measured time.
        int ranges = ScheduleParallelForJobs(work.ranges, kItems, 1000);
        JobFence fence;
        ScheduleJobForEachNoDepends(fence, RangeJob, &work, ranges, nullptr);
        SyncFence(fence);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetLabel(std::string(work.heavy ? "sin*cos" : "x*2+1") + ", " + std::to_string(GetJobWorkerCount()) +
                   " workers + caller");
}
BENCHMARK(BM_MillionItemsForEachAllCores)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Leaves before the scheduler exists, so there is nothing to destroy.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CreateJobScheduler();
    benchmark::RunSpecifiedBenchmarks();
    DestroyJobScheduler();
    benchmark::Shutdown();
    return 0;
}
