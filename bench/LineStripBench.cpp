// The camera-facing band of a 1,000-point line (BuildLineStrip: two 24-byte
// vertices per point, end colours or a five-colour gradient), against
// transforming the same points by the view matrix in a plain loop in the
// same run. Items are vertices written (two per point) for the band and
// points transformed for the baseline.
#include "render/mesh/LineBuilder.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
const int kPoints = 1000;

std::vector<Vector3f> Points()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < kPoints; ++i)
        points.emplace_back(float(i) * 0.1f, std::sin(float(i) * 0.05f), 2.0f + std::cos(float(i) * 0.03f));
    return points;
}

Matrix4x4f View()
{
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(0, 0) = 0.8f;
    view.Get(0, 2) = 0.6f;
    view.Get(2, 0) = -0.6f;
    view.Get(2, 2) = 0.8f;
    view.Get(2, 3) = -10.0f;
    return view;
}

void RunBuild(benchmark::State& state, bool gradient)
{
    const std::vector<Vector3f> points = Points();
    std::vector<LineVertex> vertices(points.size() * 2);
    const ColorRGBA32 colors[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                   ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 0)};
    LineParameters parameters;
    parameters.color1 = ColorRGBA32(255, 0, 0, 255);
    parameters.color2 = ColorRGBA32(0, 0, 255, 128);
    parameters.gradient = gradient ? colors : nullptr;
    parameters.startWidth = 1.0f;
    parameters.endWidth = 0.25f;
    parameters.viewMatrix = View();
    parameters.outVertices = vertices.data();
    AABBMinMax bounds;
    parameters.outBounds = &bounds;
    for (auto _ : state)
    {
        BuildLineStrip(parameters, points.data(), kPoints);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints * 2);
}

void BM_BuildLineStrip(benchmark::State& state) { RunBuild(state, false); }
BENCHMARK(BM_BuildLineStrip);

void BM_BuildLineStripGradient(benchmark::State& state) { RunBuild(state, true); }
BENCHMARK(BM_BuildLineStripGradient);

// The baseline: every point through the view matrix's top three rows.
void BM_TransformPointsByView(benchmark::State& state)
{
    const std::vector<Vector3f> points = Points();
    std::vector<Vector3f> out(points.size());
    const Matrix4x4f m = View();
    for (auto _ : state)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            const Vector3f& p = points[i];
            out[i] = Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                              m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                              m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_TransformPointsByView);
} // namespace

BENCHMARK_MAIN();
