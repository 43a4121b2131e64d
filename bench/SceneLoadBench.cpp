// The two measures of loading and clearing a scene, per object, as a user
// meets them:
//   SceneLoad10001       a scene of 10,001 active game objects with their
//                        transforms (one root, 1,250 chains of 8 below it;
//                        20,002 objects), written without type trees, loaded
//                        through LoadLevelAsync with the preload manager
//                        until every object is live and active. Each
//                        iteration is one load (the objects are destroyed,
//                        untimed, after it).
//   DestroyUntilDeleted10000  a hierarchy of 10,000 objects (5,000 game
//                        objects with their transforms, a root and 4,999
//                        children) destroyed with the deleting thread
//                        running, until that thread has deleted everything.
// Counters: ms (one load or one destroy) and ns_per_object. Run with
// --benchmark_repetitions and read the medians (bench/compare-load.sh runs
// it over several builds in turn, with the steady frame's allocations of
// ScriptedRunBench beside it).
#include "bench/BenchSceneFile.h"
#include "scene/BatchDelete.h"
#include "scene/GameObjectUtility.h"
#include "serialize/PersistentManager.h"
#include <benchmark/benchmark.h>
#include <chrono>

namespace
{
const int kDestroyedGameObjects = 5000;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Report(benchmark::State& state, double seconds, int objects)
{
    const double n = double(state.iterations());
    state.counters["ms"] = benchmark::Counter(n > 0 ? seconds * 1e3 / n : 0);
    state.counters["ns_per_object"] = benchmark::Counter(n > 0 ? seconds * 1e9 / (n * objects) : 0);
}

void BM_SceneLoad10001(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state)
    {
        CreatePersistentManager();
        const double loaded = LoadBenchSceneFile(BenchSceneFilePath());
        state.SetIterationTime(loaded);
        seconds += loaded;
        const bool complete = DestroyLoadedBenchScene();
        CleanupPersistentManager();
        if (!complete)
        {
            state.SkipWithError("the scene did not load whole and active");
            return;
        }
    }
    Report(state, seconds, kBenchSceneFileObjects);
}

void BM_DestroyUntilDeleted10000(benchmark::State& state)
{
    StartBatchDeleteThread();
    double seconds = 0;
    for (auto _ : state)
    {
        Quarn::GameObject& root = CreateGameObjectWithTransform("root");
        for (int i = 1; i < kDestroyedGameObjects; ++i)
            CreateGameObjectWithTransform("child").GetTransformPtr()->SetParent(root.GetTransformPtr());
        WaitForBatchDeleteIdle();
        const auto t0 = std::chrono::steady_clock::now();
        DestroyObjectWithChecks(&root, false);
        WaitForBatchDeleteIdle();
        const double destroyed = Seconds(std::chrono::steady_clock::now() - t0);
        state.SetIterationTime(destroyed);
        seconds += destroyed;
    }
    Report(state, seconds, 2 * kDestroyedGameObjects);
}

// The load goes first: it is measured before the deleting thread runs, as a
// scene load of a player that has destroyed nothing yet.
BENCHMARK(BM_SceneLoad10001)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DestroyUntilDeleted10000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchSceneFileBenchmarks(argc, argv, "quarn-bench-scene-load-");
}
