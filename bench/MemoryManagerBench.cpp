// Small-block throughput (16 to 256 bytes) of the engine's entry points against
// the C library's malloc and mimalloc's API, in the same run and on the same
// threads. Each iteration allocates a batch of 1,000 blocks, touches each, and
// frees them in reverse order: once through the engine, once through malloc,
// once through mimalloc. Counters (per thread, averaged over threads):
//   engine_ns, malloc_ns, mimalloc_ns  nanoseconds per allocate+free pair
//   vs_malloc    engine throughput / malloc throughput (above 1: faster)
//   vs_mimalloc  engine throughput / mimalloc throughput
#include "bench/BenchMimalloc.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

namespace
{
const int kBatch = 1000;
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

template<class Allocate, class Free>
double TimeBatch(int first, void** blocks, Allocate allocate, Free release)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
    {
        void* p = allocate(s_Sizes.values[(first + i) % kSizeCount]);
        static_cast<char*>(p)[0] = char(i);
        blocks[i] = p;
    }
    benchmark::DoNotOptimize(blocks);
    for (int i = kBatch - 1; i >= 0; --i)
        release(blocks[i]);
    return Seconds(std::chrono::steady_clock::now() - t0);
}

void EngineVersusMallocs(benchmark::State& state, Route route, MemLabelIdentifier label)
{
    MemoryManager& manager = GetMemoryManager();
    // Engine threads have their temporary stack (the main thread's comes from main).
    const bool ownStack = label == kMemTempAlloc && manager.GetThreadTempAllocator() == nullptr;
    if (ownStack)
        manager.ThreadInitialize(0);
    const BenchMimalloc& mi = BenchMimalloc::Get();
    if (!mi.IsAvailable())
    {
        state.SkipWithError("libmimalloc.so.2 is not installed");
        return;
    }

    void* blocks[kBatch];
    double engineSeconds = 0, mallocSeconds = 0, mimallocSeconds = 0;
    int next = (state.thread_index() * 97) % kSizeCount;
    for (auto _ : state)
    {
        const int first = next;
        if (route == kRouteOperatorNew)
            engineSeconds += TimeBatch(first, blocks, [](size_t n) { return ::operator new(n); },
                                       [](void* p) { ::operator delete(p); });
        else
            engineSeconds += TimeBatch(first, blocks, [label](size_t n) { return AllocateWithLabel(n, 16, label, 0, "", __LINE__); },
                                       [label](void* p) { FreeWithLabel(p, label); });
        mallocSeconds += TimeBatch(first, blocks, [](size_t n) { return malloc(n); }, [](void* p) { free(p); });
        mimallocSeconds += TimeBatch(first, blocks, mi.malloc, mi.free);
        next = (first + kBatch) % kSizeCount;
    }

    const double pairs = double(state.iterations()) * kBatch;
    state.SetItemsProcessed(int64_t(pairs));
    auto perPair = [pairs](double seconds) { return benchmark::Counter(pairs ? seconds * 1e9 / pairs : 0, benchmark::Counter::kAvgThreads); };
    state.counters["engine_ns"] = perPair(engineSeconds);
    state.counters["malloc_ns"] = perPair(mallocSeconds);
    state.counters["mimalloc_ns"] = perPair(mimallocSeconds);
    state.counters["vs_malloc"] = benchmark::Counter(engineSeconds > 0 ? mallocSeconds / engineSeconds : 0, benchmark::Counter::kAvgThreads);
    state.counters["vs_mimalloc"] = benchmark::Counter(engineSeconds > 0 ? mimallocSeconds / engineSeconds : 0, benchmark::Counter::kAvgThreads);

    if (ownStack && !CurrentThreadIsMainThread())
        manager.ThreadCleanup();
}
}

BENCHMARK_CAPTURE(EngineVersusMallocs, Default, kRouteLabel, 0)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(EngineVersusMallocs, GameObject, kRouteLabel, 43)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(EngineVersusMallocs, OperatorNew, kRouteOperatorNew, 2)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(EngineVersusMallocs, TempAlloc, kRouteLabel, 94)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(EngineVersusMallocs, TempJobAlloc, kRouteLabel, 96)->Threads(1)->Threads(4)->UseRealTime();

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
