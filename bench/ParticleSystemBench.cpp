// ParticleSystemStep over a system that holds 10,000 live particles (a rate
// of 10,000 per second, one-second lives, gravity, a cone shape): emission,
// gravity, ageing and death each frame of 1/60 s. Next to it, a plain
// structure-of-arrays loop doing position += velocity × dt over the same
// count. Compare items_per_second (particles per second); StepVsPlain times
// both in one run and reports vs_plain, the plain loop's time over the step's.
#include "bench/BenchEngine.h"
#include "particles/ParticleSystem.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace
{
const int kParticles = 10000;
const float kFrame = 1.0f / 60.0f;

ParticleSystem& MakeSystem()
{
    StartBenchEngine();
    Quarn::GameObject* go = static_cast<Quarn::GameObject*>(ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    Transform* transform = static_cast<Transform*>(ProduceObject(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetToDefaults();
    go->AttachComponent(*transform);
    ParticleSystem* system = static_cast<ParticleSystem*>(ProduceObject(ClassID::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault));
    system->GetState().randomSeed = 1;
    system->GetInitialModule().maxNumParticles = kParticles;
    system->GetInitialModule().gravityModifier = 1.0f;
    system->GetInitialModule().startLifetime.scalar = 1.0f;
    system->GetEmissionModule().rate.scalar = float(kParticles);
    go->AttachComponent(*system);
    go->Activate();
    system->AfterLoad(3);
    // Bounds from the positions, as for a system that cannot go analytic.
    system->GetRunState().supportsProcedural = false;
    // Two seconds: the buffer is full and particles die as fast as they come.
    for (int i = 0; i < 120; ++i)
        system->Update(false, false, 0, kFrame);
    return *system;
}

struct Plain
{
    std::vector<Vector3f> position, velocity;
    Plain() : position(kParticles, Vector3f(0, 0, 0)), velocity(kParticles, Vector3f(0.1f, 1.0f, 0.2f)) {}
    void Step(float dt)
    {
        Vector3f* p = position.data();
        const Vector3f* v = velocity.data();
        for (int i = 0; i < kParticles; ++i)
            p[i] += v[i] * dt;
    }
};

void ParticleSystemStepLive(benchmark::State& state)
{
    ParticleSystem& system = MakeSystem();
    int64_t particles = 0;
    for (auto _ : state)
    {
        ParticleSystemStep(system, system.GetParticles(), false, false, 0, kFrame);
        particles += system.GetParticleCount();
        benchmark::DoNotOptimize(system.GetParticles().position.data());
    }
    state.SetItemsProcessed(particles);
    state.counters["live"] = double(system.GetParticleCount());
}
BENCHMARK(ParticleSystemStepLive);

void PlainSoALoop(benchmark::State& state)
{
    Plain plain;
    for (auto _ : state)
    {
        plain.Step(kFrame);
        benchmark::DoNotOptimize(plain.position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(PlainSoALoop);

void StepVsPlain(benchmark::State& state)
{
    ParticleSystem& system = MakeSystem();
    Plain plain;
    double stepSeconds = 0.0, plainSeconds = 0.0;
    int64_t particles = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        ParticleSystemStep(system, system.GetParticles(), false, false, 0, kFrame);
        auto t1 = std::chrono::steady_clock::now();
        plain.Step(kFrame);
        benchmark::DoNotOptimize(plain.position.data());
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        stepSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
        particles += system.GetParticleCount();
    }
    state.SetItemsProcessed(particles);
    state.counters["vs_plain"] = stepSeconds > 0.0 ? plainSeconds / stepSeconds : 0.0;
}
BENCHMARK(StepVsPlain);
} // namespace

BENCHMARK_MAIN();
