// Rebuilding a procedural strip mesh, as the game lays the slope section by
// section: 2,000 vertices in two rows, their texture coordinates and the
// triangles between the rows, then the bounds. items_per_second is rebuilds
// per second (SetVertices, SetUv, SetTriangles, RecalculateBounds on a mesh
// that already has that size), next to a baseline that only memcpys the same
// three input arrays into buffers of the same size in the same run.
#include "bench/BenchEngine.h"
#include "render/mesh/Mesh.h"
#include "scene/ObjectRegistry.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
const int kStripVertices = 2000;

struct StripInput
{
    std::vector<Vector3f> positions;
    std::vector<float> uv;
    std::vector<uint32_t> triangles;

    StripInput()
    {
        const int columns = kStripVertices / 2;
        for (int c = 0; c < columns; ++c)
            for (int row = 0; row < 2; ++row)
            {
                positions.push_back(Vector3f(float(row) * 4.0f, -0.1f * float(c), float(c)));
                uv.push_back(float(row));
                uv.push_back(float(c) * 0.05f);
            }
        for (uint32_t c = 0; c + 1 < uint32_t(columns); ++c)
        {
            const uint32_t a = 2 * c, b = a + 1, d = a + 2, e = a + 3;
            const uint32_t quad[6] = {a, d, b, b, d, e};
            triangles.insert(triangles.end(), quad, quad + 6);
        }
    }
};

void BM_RebuildStripMesh2000(benchmark::State& state)
{
    StartBenchEngine();
    const StripInput input;
    Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
    for (auto _ : state)
    {
        mesh->SetVertices(input.positions.data(), uint32_t(input.positions.size()));
        mesh->SetUv(0, input.uv.data(), uint32_t(input.positions.size()));
        mesh->SetTriangles(input.triangles.data(), uint32_t(input.triangles.size()), 0);
        mesh->RecalculateBounds();
        benchmark::DoNotOptimize(mesh->GetLocalAABB());
    }
    state.SetItemsProcessed(state.iterations());
    DestroySingleObject(mesh);
}
BENCHMARK(BM_RebuildStripMesh2000);

void BM_MemcpyStripInputBaseline(benchmark::State& state)
{
    const StripInput input;
    std::vector<Vector3f> positions(input.positions.size());
    std::vector<float> uv(input.uv.size());
    std::vector<uint32_t> triangles(input.triangles.size());
    for (auto _ : state)
    {
        std::memcpy(positions.data(), input.positions.data(), positions.size() * sizeof(Vector3f));
        std::memcpy(uv.data(), input.uv.data(), uv.size() * sizeof(float));
        std::memcpy(triangles.data(), input.triangles.data(), triangles.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyStripInputBaseline);
} // namespace

BENCHMARK_MAIN();
