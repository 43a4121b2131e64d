// Particle rendering: billboard quads for 10,000 particles written into a
// chunk (GenerateQuads, four 52-byte vertices per particle) against memcpy
// of the same bytes, and sorting 10,000 particles by depth (SortParticles:
// keys, permutation, every array of the buffer) against std::sort of the
// bare keys; all in one run. Items are vertices written for the quads and
// the copy, particles for the sorts.
#include "bench/BenchEngine.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemRenderer.h"
#include "scene/ObjectRegistry.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
const size_t kParticles = 10000;

// Particles spread over a box in front of the camera, with sizes,
// rotations, colours and ages.
void FillBuffer(ParticleBuffer& buffer)
{
    buffer.array_resize(kParticles);
    uint32_t state = 12345u;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (size_t i = 0; i < kParticles; ++i)
    {
        buffer.position[i] = Vector3f(next() * 20.0f - 10.0f, next() * 20.0f - 10.0f, -5.0f - next() * 50.0f);
        buffer.velocity[i] = Vector3f(next(), next(), next());
        buffer.animatedVelocity[i] = Vector3f(0, 0, 0);
        buffer.rotation[i] = next() * 6.2831855f;
        buffer.size[i] = 0.5f + next();
        buffer.color[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 8), 200, 255);
        buffer.randomSeed[i] = uint32_t(i);
        buffer.startLifetime[i] = 2.0f;
        buffer.lifetime[i] = next() * 2.0f;
    }
}

ParticleSystemRenderer& Settings()
{
    StartBenchEngine();
    static ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(
        ProduceObject(ClassID::ParticleSystemRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    return *renderer;
}

void BM_GenerateBillboardQuads(benchmark::State& state)
{
    const ParticleSystemRenderer& renderer = Settings();
    ParticleBuffer buffer;
    FillBuffer(buffer);
    std::vector<ColorRGBA32> colors(buffer.color.begin(), buffer.color.end());
    std::vector<float> sizes(buffer.size.begin(), buffer.size.end());
    ParticleRenderData data;
    data.colors = colors.data();
    data.sizes = sizes.data();
    data.capacity = kParticles;
    ParticleRenderParams params;
    params.sizeSlope = -0.01f;
    params.normalBend = 0.5f;
    params.normalBase = Vector3f(0, 0, 0.7f);
    Matrix4x4f identity;
    identity.SetIdentity();
    std::vector<ParticleQuadVertex> chunk(kParticles * 4);
    for (auto _ : state)
    {
        GenerateQuads(params, renderer, identity, identity, buffer, data, chunk.data(), 0, kParticles,
                      ParticleSystemRenderer::kRenderBillboard);
        benchmark::DoNotOptimize(chunk.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles) * 4);
}
BENCHMARK(BM_GenerateBillboardQuads);

// The baseline: the same byte count copied.
void BM_MemcpyQuadBytes(benchmark::State& state)
{
    const size_t bytes = kParticles * 4 * sizeof(ParticleQuadVertex);
    std::vector<uint8_t> source(bytes, 0x5A), target(bytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles) * 4);
}
BENCHMARK(BM_MemcpyQuadBytes);

// Each iteration sorts a fresh copy of the unsorted particles; the copy is
// outside the timing.
void BM_SortParticlesByDepth(benchmark::State& state)
{
    ParticleBuffer unsorted, work;
    FillBuffer(unsorted);
    Matrix4x4f view;
    view.SetIdentity();
    for (auto _ : state)
    {
        state.PauseTiming();
        work.array_resize(kParticles);
        ParticleBuffer::CopyRange(work, unsorted, 0, false, false);
        state.ResumeTiming();
        SortParticles(view, work, ParticleSystemRenderer::kSortByDepth, nullptr, false);
        benchmark::DoNotOptimize(work.position.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_SortParticlesByDepth);

// The baseline: std::sort of the bare depth keys.
void BM_StdSortKeys(benchmark::State& state)
{
    ParticleBuffer buffer;
    FillBuffer(buffer);
    std::vector<int32_t> keys(kParticles), work(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
        keys[i] = int32_t(buffer.position[i].z * 40000.0f);
    for (auto _ : state)
    {
        state.PauseTiming();
        work = keys;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_StdSortKeys);
} // namespace

BENCHMARK_MAIN();
