// One GI kit update with nothing to solve (the update thread runs its three
// phases through the engine's worker thread group) for 1, 2 and 4 workers,
// against a plain semaphore round trip between two threads.
#include "core/log/LogOutput.h"
#include "core/threads/Semaphore.h"
#include "render/lighting/gi/HLRTManager.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdarg>
#include <thread>

namespace
{
int QuietConsole(int, const char*, va_list) { return 0; }

void BM_KitUpdateNothingToSolve(benchmark::State& state)
{
    SetConsoleOutputHook(&QuietConsole);
    Geo::AnsiAllocator allocator;
    Geo::SetMemoryAllocator(&allocator);
    HLRTManager* manager = CreateHLRTManagerWithThreads(static_cast<int>(state.range(0)), nullptr);
    manager->Update();
    manager->FlushCommands();
    for (auto _ : state)
    {
        manager->Update();
        manager->FlushCommands();
    }
    manager->Release();
    Geo::SetMemoryAllocator(nullptr);
    SetConsoleOutputHook(nullptr);
}
BENCHMARK(BM_KitUpdateNothingToSolve)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

void BM_SemaphoreRoundTrip(benchmark::State& state)
{
    Semaphore ping, pong;
    ping.Create();
    pong.Create();
    std::atomic<bool> quit{false};
    std::thread partner([&] {
        for (;;)
        {
            ping.WaitForSignal();
            if (quit.load())
                break;
            pong.Signal();
        }
    });
    for (auto _ : state)
    {
        ping.Signal();
        pong.WaitForSignal();
    }
    quit.store(true);
    ping.Signal();
    partner.join();
}
BENCHMARK(BM_SemaphoreRoundTrip)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
