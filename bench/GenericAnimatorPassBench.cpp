// The animator update pass (controller step and output step) over 200
// generic Animators, each with two layers driving 30 bound transforms: once
// on a scheduler with worker threads (one per core but one), once on a
// scheduler without workers (every job runs on the calling thread), in the
// same run. Compare items_per_second (Animators updated per second).
#include "animator/Animator.h"
#include "animator/AnimatorAssets.h"
#include "animator/AnimatorManager.h"
#include "bench/BenchEngine.h"
#include "core/threads/JobScheduler.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "tests/animator/RigAsset.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

using namespace animatortest;

namespace
{
constexpr int kAnimators = 200;
constexpr int kTransforms = 30;

struct Scene
{
    std::unique_ptr<RigAsset> asset;
    RuntimeAnimatorController* controller = nullptr;
    std::vector<Animator*> animators;

    Scene()
    {
        // The registration runs only when StartBenchEngine returns true. The animator asset
        // classes come first, so that the registry built next can include them.
        if (StartBenchEngine())
        {
            RegisterAnimatorAssetClasses();
            BuildClassRegistry();
            Animator::InitializeClass();
            BuildMessageDispatchTables();
        }
        RigDesc desc;
        desc.layers = 2;
        // At the step of 1/60 that RunPasses uses, a length of 1000 covers 60000 passes.
        desc.clipLength = 1000.0f;
        // The second value cycles through 1, 2 and 3, ten transforms each: T4 gets 2, with 0.04 as
        // its first offset. The names have to match those of the child objects made below.
        for (int i = 0; i < kTransforms; ++i)
            desc.transforms.push_back({"T" + std::to_string(i), 1 + i % 3, gaitwork::float4(0, 0, 0, 1),
                                       gaitwork::float4(0.01f * float(i), 0.02f, 0, 0)});
        asset = std::make_unique<RigAsset>(desc);
        controller = static_cast<RuntimeAnimatorController*>(
            ProduceObject(RuntimeAnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The controller is given the address of the bindings, which the scene's asset member
        // keeps alive.
        controller->SetConstants(asset->controller, &asset->bindings);
        for (int a = 0; a < kAnimators; ++a)
        {
            Quarn::GameObject& root = CreateGameObjectWithComponents("Skier", "Transform", nullptr);
            for (int i = 0; i < kTransforms; ++i)
            {
                const std::string name = "T" + std::to_string(i);
                Quarn::GameObject& child = CreateGameObjectWithComponents(name.c_str(), "Transform", nullptr);
                child.GetTransformPtr()->SetParent(root.GetTransformPtr());
            }
            root.Activate();
            Animator* animator = static_cast<Animator*>(AddComponent(root, ClassID::Animator, nullptr, nullptr, nullptr));
            // The controller is assigned before AfterLoad, so that it is already in place when
            // that call runs.
            animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
            animator->AfterLoad(0);
            animators.push_back(animator);
        }
    }
};

Scene& GetScene()
{
    // Built on the first call, outside the timed loop, and then shared by both benchmarks. It is
    // never deleted, so no teardown runs at exit.
    static Scene* scene = new Scene();
    return *scene;
}

void RunPasses(benchmark::State& state, int workers)
{
    Scene& scene = GetScene();
    // The scene is fetched first because building it may start the engine. Only then is the
    // scheduler replaced by one with the wanted number of workers.
    DestroyJobScheduler();
    CreateJobScheduler(workers);
    for (auto _ : state)
        AnimatorManager::UpdatePass(scene.animators.data(), int(scene.animators.size()), true, true, 1.0f / 60.0f, 0.0f);
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnimators);
    // The count is read back from the scheduler while it still exists, so the report shows the
    // actual number and not the -1 that was asked for.
    state.counters["workers"] = double(GetJobWorkerCount());
    DestroyJobScheduler();
}

void BM_UpdatePassOnWorkers(benchmark::State& state) { RunPasses(state, -1); }
void BM_UpdatePassWithoutWorkers(benchmark::State& state) { RunPasses(state, 0); }
} // namespace

// Real time matters here: the CPU time of the calling thread would leave out the jobs done by
// workers and make the rate look too high.
BENCHMARK(BM_UpdatePassOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdatePassWithoutWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
