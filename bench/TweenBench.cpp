// One tween driver pass over 500 running position tweens, against a plain
// loop writing the same positions to the same transforms in the same run.
#include "BenchEngine.h"
#include "BenchScripting.h"
#include "game/ManagedList.h"
#include "game/frontend/EaseFunctions.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "scene/Transform.h"
#include "scripting/ScriptingObjectWrapper.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
const int kTweenCount = 500;

struct Scene
{
    std::vector<Transform*> transforms;
    std::vector<QuarnEngine::Transform*> wrappers;
};

// Transforms with managed wrappers bound to them, as game code holds them.
Scene& BuildScene()
{
    static Scene scene;
    if (!scene.transforms.empty())
        return scene;
    StartBenchEngine();
    StartBenchScripting();
    for (int i = 0; i < kTweenCount; ++i)
    {
        auto* go = static_cast<Quarn::GameObject*>(ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        auto* transform = static_cast<Transform*>(ProduceObject(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
        transform->ResetToDefaults();
        go->AttachComponent(*transform);
        go->Activate();
        auto* wrapper = static_cast<QuarnEngine::Transform*>(mrt::ObjectNew(mrt::GetClass<QuarnEngine::Transform>()));
        BindScriptingObject(wrapper, transform);
        scene.transforms.push_back(transform);
        scene.wrappers.push_back(wrapper);
    }
    return scene;
}

// The tweens are registered straight into the driver's list: the pass is
// what is measured, and it needs no driver component to run.
void BM_TweenDriverPass(benchmark::State& state)
{
    Scene& scene = BuildScene();
    Game::TweenManagerStatics& statics = Game::TweenManager::Statics();
    Game::ListClear(statics.tweens);
    for (QuarnEngine::Transform* wrapper : scene.wrappers)
    {
        Game::TweenConfig* config =
            Game::TweenConfig::New()->Position(QuarnEngine::Vector3(10, 5, 1), false)->SetIterations(-1);
        Game::ListAdd<Game::TweenBase>(statics.tweens, Game::Tween::New(wrapper, 2.0f, config, nullptr));
    }
    for (auto _ : state)
        Game::TweenManager::RunPass(Game::UpdateType::Update, 1.0f / 60.0f);
    Game::ListClear(statics.tweens);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTweenCount);
}
BENCHMARK(BM_TweenDriverPass);

// The same writes without the library: one linear step per transform.
void BM_PlainPositionLoop(benchmark::State& state)
{
    Scene& scene = BuildScene();
    float time = 0.0f;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        const float e = Game::EaseCurves::Linear(std::fmod(time, 2.0f), 0.0f, 1.0f, 2.0f);
        for (Transform* transform : scene.transforms)
            transform->SetPosition(Vector3f(10.0f * e, 5.0f * e, e));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTweenCount);
}
BENCHMARK(BM_PlainPositionLoop);
} // namespace

BENCHMARK_MAIN();
