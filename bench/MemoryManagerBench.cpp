// Allocation + free throughput of the memory manager for small blocks (16 to
// 256 bytes), against the C library's malloc/free in the same run and on the
// same threads. Each iteration allocates a batch of blocks, touches them and
// frees them in reverse order, once through the manager and once through
// malloc. Counters (per thread, averaged over threads):
//   manager_ns  nanoseconds per allocate+free pair through the manager
//   malloc_ns   the same through malloc/free
//   ratio       manager_ns / malloc_ns
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

namespace
{
const int kBatch = 64;
const int kSizeCount = 1024;

struct Sizes
{
    size_t values[kSizeCount];
    Sizes()
    {
        unsigned seed = 12345u;
        for (size_t& v : values)
        {
            seed = seed * 1103515245u + 12345u;
            v = 16 + (seed >> 16) % 241; // 16 to 256 bytes
        }
    }
};
const Sizes s_Sizes;

enum Route { kRouteLabel, kRouteOperatorNew };

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void ManagerVersusMalloc(benchmark::State& state, Route route, MemLabelIdentifier label)
{
    MemoryManager& manager = GetMemoryManager();
    // Engine threads have their temporary stack (the main thread's comes from main).
    const bool ownStack = label == kMemTempAlloc && manager.GetThreadTempAllocator() == nullptr;
    if (ownStack)
        manager.ThreadInitialize(0);

    void* blocks[kBatch];
    double managerSeconds = 0, mallocSeconds = 0;
    int next = (state.thread_index() * 97) % kSizeCount;
    for (auto _ : state)
    {
        const int first = next;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            const size_t size = s_Sizes.values[(first + i) % kSizeCount];
            void* p = route == kRouteOperatorNew ? ::operator new(size)
                                                 : AllocateWithLabel(size, 16, label, 0, "", __LINE__);
            static_cast<char*>(p)[0] = char(i);
            blocks[i] = p;
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
        {
            if (route == kRouteOperatorNew)
                ::operator delete(blocks[i]);
            else
                FreeWithLabel(blocks[i], label);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            void* p = malloc(s_Sizes.values[(first + i) % kSizeCount]);
            static_cast<char*>(p)[0] = char(i);
            blocks[i] = p;
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            free(blocks[i]);
        const auto t2 = std::chrono::steady_clock::now();
        managerSeconds += Seconds(t1 - t0);
        mallocSeconds += Seconds(t2 - t1);
        next = (first + kBatch) % kSizeCount;
    }

    const double pairs = double(state.iterations()) * kBatch;
    state.SetItemsProcessed(int64_t(pairs));
    state.counters["manager_ns"] = benchmark::Counter(pairs ? managerSeconds * 1e9 / pairs : 0, benchmark::Counter::kAvgThreads);
    state.counters["malloc_ns"] = benchmark::Counter(pairs ? mallocSeconds * 1e9 / pairs : 0, benchmark::Counter::kAvgThreads);
    state.counters["ratio"] = benchmark::Counter(mallocSeconds > 0 ? managerSeconds / mallocSeconds : 0, benchmark::Counter::kAvgThreads);

    if (ownStack && !CurrentThreadIsMainThread())
        manager.ThreadCleanup();
}
}

BENCHMARK_CAPTURE(ManagerVersusMalloc, Default, kRouteLabel, 0)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(ManagerVersusMalloc, GameObject, kRouteLabel, 43)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(ManagerVersusMalloc, OperatorNew, kRouteOperatorNew, 2)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(ManagerVersusMalloc, TempAlloc, kRouteLabel, 94)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(ManagerVersusMalloc, TempJobAlloc, kRouteLabel, 96)->Threads(1)->Threads(4)->UseRealTime();

int main(int argc, char** argv)
{
    // Runtime start-up: the main thread sets up the memory manager.
    GetMemoryManager().ThreadInitialize(0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
