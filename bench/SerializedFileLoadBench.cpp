// Loading a scene of 10,001 active game objects with their transforms (one
// root, 1,250 chains of 8 below it), written by SerializedFileWriter without
// type trees, through the asynchronous additive level load until every object
// is live and active. The file is written by a child process, so the first
// load runs in a process whose heaps have never held these objects.
//   FirstLoadInFreshProcess  one load, the first thing the process does
//   LaterLoad                loads after that one (objects destroyed between)
// Counters: objects_per_s (game objects and transforms loaded per second), and
// vs_build: the load's speed against building the same hierarchy in code
// (CreateGameObjectWithTransform and SetParent) in the same process, measured
// right after each load (above 1: loading is faster than building); vs_read:
// the load's speed against a raw read of the same file into a new buffer,
// also right after each load (the load's time is read_ms / vs_read).
#include "bench/BenchSceneFile.h"
#include "serialize/PersistentManager.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const int kObjectCount = kBenchSceneFileObjects;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double BuildSceneInCode()
{
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Quarn::GameObject*> made = BuildBenchScene();
    const double seconds = Seconds(std::chrono::steady_clock::now() - t0);
    DestroyObjectWithChecks(made[0], false);
    return seconds;
}

// Reads the scene file whole with plain system calls into a buffer made for
// the read, as a baseline of what the bytes alone cost.
double ReadSceneRaw()
{
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = open(BenchSceneFilePath().c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    const off_t size = lseek(fd, 0, SEEK_END);
    char* buffer = size > 0 ? new char[size_t(size)] : nullptr;
    size_t done = 0;
    while (buffer != nullptr && done < size_t(size))
    {
        const ssize_t got = pread(fd, buffer + done, size_t(size) - done, off_t(done));
        if (got <= 0)
            break;
        done += size_t(got);
    }
    close(fd);
    const double seconds = Seconds(std::chrono::steady_clock::now() - t0);
    benchmark::DoNotOptimize(buffer);
    delete[] buffer;
    return seconds;
}

void ReportLoad(benchmark::State& state, double loadSeconds, double buildSeconds, double readSeconds)
{
    const double loads = double(state.iterations());
    state.counters["objects_per_s"] = benchmark::Counter(loadSeconds > 0 ? loads * kObjectCount / loadSeconds : 0);
    state.counters["load_ms"] = benchmark::Counter(loads > 0 ? loadSeconds * 1e3 / loads : 0);
    state.counters["build_ms"] = benchmark::Counter(loads > 0 ? buildSeconds * 1e3 / loads : 0);
    state.counters["vs_build"] = benchmark::Counter(loadSeconds > 0 ? buildSeconds / loadSeconds : 0);
    state.counters["read_ms"] = benchmark::Counter(loads > 0 ? readSeconds * 1e3 / loads : 0);
    state.counters["vs_read"] = benchmark::Counter(loadSeconds > 0 ? readSeconds / loadSeconds : 0);
}

void LoadBenchmark(benchmark::State& state)
{
    double loadSeconds = 0, buildSeconds = 0, readSeconds = 0;
    for (auto _ : state)
    {
        CreatePersistentManager();
        loadSeconds += LoadBenchSceneFile(BenchSceneFilePath());
        state.PauseTiming();
        const bool complete = DestroyLoadedBenchScene();
        CleanupPersistentManager();
        buildSeconds += BuildSceneInCode();
        readSeconds += ReadSceneRaw();
        state.ResumeTiming();
        if (!complete)
        {
            state.SkipWithError("the scene did not load whole and active");
            return;
        }
    }
    ReportLoad(state, loadSeconds, buildSeconds, readSeconds);
}

void BM_FirstLoadInFreshProcess(benchmark::State& state) { LoadBenchmark(state); }
void BM_LaterLoad(benchmark::State& state) { LoadBenchmark(state); }

// Registered in this order: the first load is the first thing that runs.
BENCHMARK(BM_FirstLoadInFreshProcess)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaterLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchSceneFileBenchmarks(argc, argv, "quarn-bench-scene-");
}
