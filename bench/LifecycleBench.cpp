// Cloning and destroying game-object hierarchies. Instantiate copies a
// hierarchy of 100 objects (50 game objects, each with its transform; a root
// with 49 children) and places the copy: items_per_second is clones per
// second, next to a baseline that builds the same hierarchy from scratch
// through CreateGameObjectWithTransform and SetParent. Destroy deletes a
// hierarchy of 10,000 objects (5,000 game objects with their transforms) with
// the deleting thread running, until that thread has deleted everything:
// items_per_second is objects per second of wall time. CreateParentDestroy
// builds the scene benchmarks' hierarchy (10,001 game objects with their
// transforms: a root and 1,250 chains of 8) and destroys it until the deleting
// thread is done, next to plain heap records of the same sizes linked the same
// way; vs_plain is the plain records' time over the engine's (above 1: faster).
// CreateParent times the building alone against the plain records' building.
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
#include "bench/BenchScene.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <vector>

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
double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The baseline: a game-object-sized and a transform-sized record per node from
// malloc, each transform record linked into its parent's child list.
struct PlainTransform
{
    PlainTransform* parent;
    std::vector<PlainTransform*> children;
};

struct PlainRecords
{
    std::vector<void*> gameObjects;
    std::vector<PlainTransform*> transforms;
};

void BuildPlainRecords(PlainRecords& records)
{
    std::vector<void*>& gameObjects = records.gameObjects;
    std::vector<PlainTransform*>& transforms = records.transforms;
    gameObjects.reserve(kBenchSceneGameObjects);
    transforms.reserve(kBenchSceneGameObjects);
    auto make = [&](PlainTransform* parent) {
        void* go = malloc(sizeof(Quarn::GameObject));
        benchmark::DoNotOptimize(go);
        void* memory = malloc(sizeof(Transform) > sizeof(PlainTransform) ? sizeof(Transform) : sizeof(PlainTransform));
        PlainTransform* t = new (memory) PlainTransform{parent, {}};
        if (parent != nullptr)
            parent->children.push_back(t);
        gameObjects.push_back(go);
        transforms.push_back(t);
        return t;
    };
    PlainTransform* root = make(nullptr);
    for (int chain = 0; chain < kBenchChainCount; ++chain)
    {
        PlainTransform* parent = root;
        for (int depth = 0; depth < kBenchChainLength; ++depth)
            parent = make(parent);
    }
}

void FreePlainRecords(PlainRecords& records)
{
    for (size_t i = 0; i < records.transforms.size(); ++i)
    {
        records.transforms[i]->~PlainTransform();
        free(records.transforms[i]);
        free(records.gameObjects[i]);
    }
    records.transforms.clear();
    records.gameObjects.clear();
}

double BuildAndFreePlainRecords()
{
    const auto t0 = std::chrono::steady_clock::now();
    PlainRecords records;
    BuildPlainRecords(records);
    FreePlainRecords(records);
    return Seconds(std::chrono::steady_clock::now() - t0);
}

void BM_CreateParentDestroy10001(benchmark::State& state)
{
    StartEngine();
    double createSeconds = 0, destroySeconds = 0, plainSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<Quarn::GameObject*> made = BuildBenchScene();
        const auto t1 = std::chrono::steady_clock::now();
        DestroyObjectWithChecks(made[0], false);
        WaitForBatchDeleteIdle();
        const auto t2 = std::chrono::steady_clock::now();
        createSeconds += Seconds(t1 - t0);
        destroySeconds += Seconds(t2 - t1);
        state.PauseTiming();
        plainSeconds += BuildAndFreePlainRecords();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.SetItemsProcessed(state.iterations() * int64_t(kBenchSceneGameObjects));
    state.counters["create_ms"] = benchmark::Counter(n > 0 ? createSeconds * 1e3 / n : 0);
    state.counters["destroy_ms"] = benchmark::Counter(n > 0 ? destroySeconds * 1e3 / n : 0);
    state.counters["plain_ms"] = benchmark::Counter(n > 0 ? plainSeconds * 1e3 / n : 0);
    const double engine = createSeconds + destroySeconds;
    state.counters["vs_plain"] = benchmark::Counter(engine > 0 ? plainSeconds / engine : 0);
}
BENCHMARK(BM_CreateParentDestroy10001)->Unit(benchmark::kMillisecond)->UseRealTime();

// Creation and parenting alone: the same hierarchy built through the
// user-facing calls, timed without its destruction, next to the plain records'
// construction and linking alone (their freeing untimed); vs_plain is the plain
// records' time over the engine's (above 1: faster).
void BM_CreateParent10001(benchmark::State& state)
{
    StartEngine();
    double createSeconds = 0, plainSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<Quarn::GameObject*> made = BuildBenchScene();
        const auto t1 = std::chrono::steady_clock::now();
        createSeconds += Seconds(t1 - t0);
        state.PauseTiming();
        DestroyObjectWithChecks(made[0], false);
        WaitForBatchDeleteIdle();
        PlainRecords records;
        const auto p0 = std::chrono::steady_clock::now();
        BuildPlainRecords(records);
        plainSeconds += Seconds(std::chrono::steady_clock::now() - p0);
        FreePlainRecords(records);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.SetItemsProcessed(state.iterations() * int64_t(kBenchSceneGameObjects));
    state.counters["create_ms"] = benchmark::Counter(n > 0 ? createSeconds * 1e3 / n : 0);
    state.counters["plain_ms"] = benchmark::Counter(n > 0 ? plainSeconds * 1e3 / n : 0);
    state.counters["vs_plain"] = benchmark::Counter(createSeconds > 0 ? plainSeconds / createSeconds : 0);
}
BENCHMARK(BM_CreateParent10001)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
