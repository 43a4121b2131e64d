// Cloning and destroying game-object hierarchies. Instantiate copies a
// hierarchy of 100 objects (50 game objects, each with its transform; a root
// with 49 children) and places the copy: items_per_second is clones per
// second, next to a baseline that builds the same hierarchy from scratch
// through CreateGameObjectWithTransform and SetParent. Destroy deletes a
// hierarchy of 10,000 objects (5,000 game objects with their transforms) with
// the deleting thread running, until that thread has deleted everything:
// items_per_second is objects per second of wall time.
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/BatchDelete.h"
#include "scene/ClassRegistry.h"
#include "scene/CloneObject.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "shell/player/RegisterAllClasses.h"
#include "bench/BenchEngine.h"
#include <benchmark/benchmark.h>
#include <cstdarg>

namespace
{
void StartEngine()
{
    if (StartBenchEngine())
        StartBatchDeleteThread();
}

Quarn::GameObject* BuildHierarchy(int gameObjects)
{
    Quarn::GameObject& root = CreateGameObjectWithTransform("root");
    for (int i = 1; i < gameObjects; ++i)
        CreateGameObjectWithTransform("child").GetTransformPtr()->SetParent(root.GetTransformPtr());
    return &root;
}

void BM_InstantiateHierarchy100(benchmark::State& state)
{
    StartEngine();
    Quarn::GameObject* source = BuildHierarchy(50);
    for (auto _ : state)
    {
        Object* clone = InstantiateObject(*source, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1));
        benchmark::DoNotOptimize(clone);
        state.PauseTiming();
        DestroyObjectWithChecks(clone, false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    DestroyObjectWithChecks(source, false);
    WaitForBatchDeleteIdle();
}
BENCHMARK(BM_InstantiateHierarchy100);

void BM_BuildHierarchy100Baseline(benchmark::State& state)
{
    StartEngine();
    for (auto _ : state)
    {
        Quarn::GameObject* root = BuildHierarchy(50);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        DestroyObjectWithChecks(root, false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    WaitForBatchDeleteIdle();
}
BENCHMARK(BM_BuildHierarchy100Baseline);

void BM_DestroyHierarchy10000(benchmark::State& state)
{
    StartEngine();
    for (auto _ : state)
    {
        state.PauseTiming();
        Quarn::GameObject* root = BuildHierarchy(5000);
        WaitForBatchDeleteIdle();
        state.ResumeTiming();
        DestroyObjectWithChecks(root, false);
        WaitForBatchDeleteIdle();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DestroyHierarchy10000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
