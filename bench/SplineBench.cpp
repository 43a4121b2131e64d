// A point by fraction of the length on a 20-node Catmull-Rom path (the
// arc-length table walk and one evaluation) against a point at a raw curve
// parameter on the same path in the same run.
#include "BenchScripting.h"
#include "game/frontend/Spline.h"
#include "scripting/ScriptingRuntime.h"
#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
Game::Spline* BuildPath()
{
    static Game::Spline* spline = nullptr;
    if (spline != nullptr)
        return spline;
    StartBenchScripting();
    Game::Vector3List* nodes = Game::NewVector3List();
    for (int i = 0; i < 20; ++i)
        Game::Vector3ListAdd(nodes, QuarnEngine::Vector3(float(i), std::sin(float(i)), std::cos(0.5f * float(i))));
    spline = Game::Spline::New(nodes, false);
    spline->BuildPath();
    // Held by a handle: nothing else keeps the path alive between runs.
    ScriptingGCHandleNew(spline);
    return spline;
}

void BM_SplineGetPointOnPath(benchmark::State& state)
{
    Game::Spline* spline = BuildPath();
    float f = 0.0f;
    for (auto _ : state)
    {
        f += 0.0137f;
        if (f > 1.0f)
            f -= 1.0f;
        benchmark::DoNotOptimize(spline->GetPointOnPath(f));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SplineGetPointOnPath);

void BM_SplineGetPoint(benchmark::State& state)
{
    Game::Spline* spline = BuildPath();
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.0137f;
        if (t > 1.0f)
            t -= 1.0f;
        benchmark::DoNotOptimize(spline->GetPoint(t));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SplineGetPoint);
} // namespace

BENCHMARK_MAIN();
