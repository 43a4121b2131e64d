// The GI scene manager's per-frame step with 64 unchanged lights and an
// unchanged flat ambient (the light stage hashes every light and compares
// the set by digest, the environment stage hashes the ambient, the runtime
// manager asks the kit for one update with nothing to solve), its light
// stage alone, and, as the baseline in the same run, SpookyHash128 over the
// same 64 lights' hashed bytes (matrix and fields) alone.
#include "BenchEngine.h"
#include "platform/enlighten/GeoCore.h"
#include "render/lighting/Light.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "render/lighting/gi/GISceneManager.h"
#include "scene/ManagerContext.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{
const int kBenchLights = 64;

struct GIBenchScene
{
    GIBenchScene()
    {
        StartBenchEngine();
        Geo::SetMemoryAllocator(&allocator);
        CreateLightManager();
        CreateGISceneManager();
        settings = static_cast<RenderSettings*>(
            ProduceObject(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetToDefaults();
        settings->m_AmbientMode = kAmbientFlat;
        SetManagerInTable(kRenderSettingsSlot, settings);
        for (int i = 0; i < kBenchLights; ++i)
        {
            lights.push_back(std::make_unique<Light>());
            Light& light = *lights.back();
            light.m_Type = i % 3 == 0 ? kLightDirectional : (i % 3 == 1 ? kLightPoint : kLightSpot);
            light.SetWorldTransform(Vector3f(float(i), 1.0f, float(-i)),
                                    Normalize(Quaternionf(0.1f * float(i % 7), 0.2f, 0.0f, 1.0f)));
            light.Precalc();
            light.AddToManager();
        }
        runtime = std::make_unique<EnlightenRuntimeManager>(4);
        // The first frames send everything; later ones find nothing changed.
        for (int i = 0; i < 3; ++i)
            GISceneManager::Update();
    }
    ~GIBenchScene()
    {
        runtime.reset();
        lights.clear();
        SetManagerInTable(kRenderSettingsSlot, nullptr);
        DestroySingleObject(settings);
        DestroyGISceneManager();
        DestroyLightManager();
        Geo::SetMemoryAllocator(nullptr);
    }

    Geo::AnsiAllocator allocator;
    RenderSettings* settings = nullptr;
    std::vector<std::unique_ptr<Light>> lights;
    std::unique_ptr<EnlightenRuntimeManager> runtime;
};

void BM_GISceneManagerUpdateUnchanged(benchmark::State& state)
{
    GIBenchScene scene;
    for (auto _ : state)
        GISceneManager::Update();
    state.SetItemsProcessed(state.iterations() * kBenchLights);
}
BENCHMARK(BM_GISceneManagerUpdateUnchanged)->UseRealTime();

void BM_GILightStageUnchanged(benchmark::State& state)
{
    GIBenchScene scene;
    for (auto _ : state)
        GISceneManager::UpdateClientLights(*scene.runtime);
    state.SetItemsProcessed(state.iterations() * kBenchLights);
}
BENCHMARK(BM_GILightStageUnchanged);

void BM_SpookyHashOfTheLightBytes(benchmark::State& state)
{
    GIBenchScene scene;
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (const std::unique_ptr<Light>& light : scene.lights)
        {
            uint64_t h1 = 0, h2 = 0;
            SpookyHash128(light->m_WorldToLight.GetPtr(), 16 * sizeof(float), &h1, &h2);
            const float fields[8] = {light->m_Range,   light->m_SpotAngle, light->m_Color.r,   light->m_Color.g,
                                     light->m_Color.b, light->m_Color.a,   light->m_Intensity, light->m_BounceIntensity};
            SpookyHash128(fields, sizeof fields, &h1, &h2);
            sum += h1 ^ h2;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBenchLights);
}
BENCHMARK(BM_SpookyHashOfTheLightBytes);
} // namespace

BENCHMARK_MAIN();
