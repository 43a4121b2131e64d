// Reading a stored mesh of 65,000 vertices (positions, normals, texture
// coordinates and a triangle grid) through the streamed reader: raw, and
// compressed at level 2 (decoded into the vertex block). bytes_per_second is
// the vertex data the read produces, next to a baseline that memcpys the same
// number of bytes in the same run.
#include "bench/BenchEngine.h"
#include "render/mesh/Mesh.h"
#include "scene/ObjectRegistry.h"
#include "serialize/ObjectImage.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>

namespace
{
// Builds a rippled grid mesh, writes it once to a memory image, then times reading that image back
// into a second mesh. The raw and compressed benchmarks share ReadMesh and differ in the
// compression value set on the source before it is written. The memcpy benchmark builds no mesh
// and works out its byte count from the grid size, so changing the vertex attributes means
// changing that sum too.
const uint32_t kColumns = 325;
const uint32_t kRows = 200;  // 65,000 vertices

Mesh* MakeGridMesh()
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc);
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c)
        {
            const float height = std::sin(float(c) * 0.1f) * std::cos(float(r) * 0.07f);
            positions.push_back(Vector3f(float(c), height, float(r)));
            normals.push_back(Normalize(Vector3f(-0.1f * std::cos(float(c) * 0.1f), 1.0f, 0.07f * std::sin(float(r) * 0.07f))));
            uv.push_back(Vector2f(float(c) / float(kColumns), float(r) / float(kRows)));
        }
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    // Stops one row and one column short, because a quad reaches to the next of both: 199 x 324
    // quads, or 386,856 indices.
    for (uint32_t r = 0; r + 1 < kRows; ++r)
        for (uint32_t c = 0; c + 1 < kColumns; ++c)
        {
            const uint32_t a = r * kColumns + c;
            // Two triangles sharing the edge from a + 1 to a + kColumns. For a = 0 the indices are
            // 0, 325, 1 and 1, 325, 326.
            const uint32_t quad[6] = {a, a + kColumns, a + 1, a + 1, a + kColumns, a + kColumns + 1};
            triangles.insert(triangles.end(), quad, quad + 6);
        }
    Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
    const dynamic_array<Vector2f> none2(kMemTempAlloc);
    const dynamic_array<Vector4f> none4(kMemTempAlloc);
    const dynamic_array<ColorRGBA32> noColors(kMemTempAlloc);
    mesh->SetVertexArrays(positions, uv, none2, none4, normals, noColors);
    mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0);
    return mesh;
}

void ReadMesh(benchmark::State& state, int compression)
{
    StartBenchEngine();
    Mesh* source = MakeGridMesh();
    source->SetMeshCompression(compression);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    // Written before the loop, so the timing holds reads alone; the compression must already be
    // set by then.
    WriteObjectToMemory(*source, image, 1);
    const uint32_t vertexBytes = source->GetVertexData().GetDataSize();
    Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
    for (auto _ : state)
    {
        // Reads into the same mesh object each time, so creating and destroying a mesh stays out
        // of the timing.
        ReadObjectFromMemory(*mesh, image, 1);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    // Checked once after the loop, so it costs the measurement nothing; it compares the vertex
    // count, not the contents.
    if (mesh->GetVertexCount() != kColumns * kRows)
        state.SkipWithError("the mesh did not read back");
    state.SetBytesProcessed(int64_t(state.iterations()) * vertexBytes);
    state.counters["stored_bytes"] = double(image.size());
    DestroySingleObject(mesh);
    DestroySingleObject(source);
}

void BM_ReadMesh65000Raw(benchmark::State& state) { ReadMesh(state, 0); }
void BM_ReadMesh65000CompressedLevel2(benchmark::State& state) { ReadMesh(state, 2); }

void BM_MemcpyVertexBytes65000(benchmark::State& state)
{
    StartBenchEngine();
    // Position 12, normal 12 and texture coordinate 8 bytes make 32 per vertex, 2,080,000 in all.
    const size_t bytes = size_t(kColumns) * kRows * (12 + 12 + 8);
    dynamic_array<uint8_t> from(bytes, uint8_t(1), kMemTempAlloc);
    dynamic_array<uint8_t> to(bytes, uint8_t(0), kMemTempAlloc);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
} // namespace

BENCHMARK(BM_MemcpyVertexBytes65000);
BENCHMARK(BM_ReadMesh65000Raw);
BENCHMARK(BM_ReadMesh65000CompressedLevel2);
BENCHMARK_MAIN();
