// Meshes on the device, all in one run (items_per_second):
//  (a) Mesh::GetDrawBuffers on an unchanged mesh (calls per second) next to
//      copying a MeshDrawBuffers record in a plain loop;
//  (b) BatchTransformVertices over 10,000 vertices with normals and 8 copied
//      bytes, vector and portable paths, next to a plain scalar loop
//      (vertices per second);
//  (c) 24 KB dynamic-VBO chunks on the recording device (chunks per second)
//      next to memcpy of the same bytes.
#include "bench/BenchEngine.h"
#include "gfx/device/BatchTransformVertices.h"
#include "gfx/device/GenericDynamicVBO.h"
#include "render/mesh/Mesh.h"
#include "scene/ObjectRegistry.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
const uint32_t kBatchVertices = 10000;
const uint32_t kSourceStride = 32;  // position, normal, 8 copied bytes
// This is 24,576 bytes, or exactly 1,024 vertices at the 24 bytes each that the chunk benchmark
// asks for.
const size_t kChunkBytes = 24 * 1024;

// The recording device, published as the current device for the program.
RecordingGfxDevice& BenchDevice()
{
    // The engine is started before the device is created, and the static makes both happen once,
    // however often the benchmarks ask for the device.
    static RecordingGfxDevice* device = [] {
        StartBenchEngine();
        RecordingGfxDevice* d = RecordingGfxDevice::Create();
        d->recordBuffers = true;
        SetGfxDevice(d);
        return d;
    }();
    return *device;
}

void BM_GetDrawBuffersUnchanged(benchmark::State& state)
{
    // Called for its effect: the recording device has to be current before the mesh is asked for
    // its buffers.
    BenchDevice();
    Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
    std::vector<Vector3f> positions(300);
    std::vector<uint32_t> triangles;
    for (uint32_t i = 0; i < 300; ++i)
    {
        positions[i] = Vector3f(float(i), 0, 0);
        triangles.push_back(i);
    }
    mesh->SetVertices(positions.data(), 300);
    mesh->SetTriangles(triangles.data(), 300, 0);
    MeshDrawBuffers buffers;
    // The first request is made outside the loop, so the loop times repeated requests on a mesh
    // that has not changed since.
    mesh->GetDrawBuffers(buffers, 1, nullptr);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mesh->GetDrawBuffers(buffers, 1, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    DestroySingleObject(mesh);
}
BENCHMARK(BM_GetDrawBuffersUnchanged);

void BM_CopyDrawBuffersRecord(benchmark::State& state)
{
    MeshDrawBuffers source;
    source.streamCount = 1;
    source.streams[0].stride = 12;
    MeshDrawBuffers target;
    for (auto _ : state)
    {
        // Exposing the address, together with the clobber below, makes the compiler assume that
        // source may have changed. Otherwise it could do the copy once and drop it from the loop.
        benchmark::DoNotOptimize(&source);
        target = source;
        benchmark::DoNotOptimize(&target);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyDrawBuffersRecord);

struct BatchInput
{
    std::vector<uint8_t> source = std::vector<uint8_t>(size_t(kBatchVertices) * kSourceStride);
    // The buffer is 64 bytes longer than the 320,000 that the vertices take; the plain loop leaves
    // that tail untouched.
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(kBatchVertices) * kSourceStride + 64);
    Matrix4x4f matrix;
    BatchInput()
    {
        for (size_t i = 0; i < source.size() / 4; ++i)
        {
            // Values cycle from 0 to 1 in steps of 0.01, so float 250 gets 0.48. The 8 copied
            // bytes are filled the same way. memcpy writes them because the storage is bytes.
            const float v = float(i % 101) * 0.01f;
            memcpy(source.data() + 4 * i, &v, 4);
        }
        // Indices 0, 5, 10 and 15 form the diagonal and get 1, the rest 0.1, so no term of the
        // transform is zero. The plain loop never reads elements 3, 7, 11 and 15.
        for (int i = 0; i < 16; ++i)
            matrix.m_Data[i] = i % 5 == 0 ? 1.0f : 0.1f;
    }
};

void BM_BatchTransformVector(benchmark::State& state)
{
    BatchInput in;
    for (auto _ : state)
    {
        BatchTransformVertices(in.out.data(), in.matrix, kBatchVertices, in.source.data(), 12, -1, kSourceStride,
                               in.source.data() + 24, 8, kSourceStride, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatchVertices);
}
BENCHMARK(BM_BatchTransformVector);

void BM_BatchTransformPortable(benchmark::State& state)
{
    BatchInput in;
    for (auto _ : state)
    {
        // The arguments match those of the vector benchmark, so the difference between the two
        // figures comes from the code path.
        BatchTransformVerticesPortable(in.out.data(), in.matrix, kBatchVertices, in.source.data(), 12, -1,
                                       kSourceStride, in.source.data() + 24, 8, kSourceStride, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatchVertices);
}
BENCHMARK(BM_BatchTransformPortable);

void BM_BatchTransformPlainLoop(benchmark::State& state)
{
    BatchInput in;
    const float* m = in.matrix.m_Data;
    for (auto _ : state)
    {
        const uint8_t* s = in.source.data();
        uint8_t* o = in.out.data();
        for (uint32_t v = 0; v < kBatchVertices; ++v, s += kSourceStride, o += kSourceStride)
        {
            float p[6], r[6];
            memcpy(p, s, 24);
            for (int k = 0; k < 3; ++k)
            {
                // The matrix is stored by columns, with the translation in elements 12 to 14,
                // which is added to positions but not to normals. The first vertex has position
                // (0, 0.01, 0.02), so its x becomes 0.1 + 0 + 0.001 + 0.002 = 0.103.
                r[k] = m[12 + k] + m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2];
                r[3 + k] = m[k] * p[3] + m[4 + k] * p[4] + m[8 + k] * p[5];
            }
            memcpy(o, r, 24);
            memcpy(o + 24, s + 24, 8);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatchVertices);
}
BENCHMARK(BM_BatchTransformPlainLoop);

void BM_DynamicVBOChunk24KB(benchmark::State& state)
{
    RecordingGfxDevice& device = BenchDevice();
    GenericDynamicVBO vbo(device, 1, 0, 0);
    std::vector<uint8_t> bytes(kChunkBytes, 0x5A);
    for (auto _ : state)
    {
        // Both pointers are filled in by GetChunk. The chunk is requested with 0 indices, so the
        // index pointer goes unused.
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (!vbo.GetChunk(24, uint32_t(kChunkBytes / 24), 0, kPrimitiveTriangles, &vertices, &indices))
            state.SkipWithError("no chunk");
        memcpy(vertices, bytes.data(), kChunkBytes);
        // The chunk is released with the full vertex count that was just written, and before the
        // next iteration asks for another.
        vbo.ReleaseChunk(uint32_t(kChunkBytes / 24), 0);
        // Keeps the device's log from growing with the iterations; its cost is part of the chunk
        // figure and has no counterpart in the memcpy baseline.
        device.calls.clear();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DynamicVBOChunk24KB);

void BM_Memcpy24KB(benchmark::State& state)
{
    std::vector<uint8_t> bytes(kChunkBytes, 0x5A), target(kChunkBytes);
    for (auto _ : state)
    {
        memcpy(target.data(), bytes.data(), kChunkBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Memcpy24KB);
} // namespace

BENCHMARK_MAIN();
