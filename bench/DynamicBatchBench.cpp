// The renderer batching loop on the OpenGL ES device (surfaceless EGL):
// RenderDynamicBatch over 500 small meshes of 24 vertices each merged into
// dynamic batches, against the same 500 nodes drawn one by one, in meshes per
// second (items_per_second).
#include "bench/BenchGLES.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicBatching.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/Mesh.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Sends one list of mesh instances through RenderDynamicBatch with merging switched on or off, so
// that the flag is the only difference between the two benchmarks. GetSetup creates the device and
// the meshes on first use, and RunBatches reuses them for both. If no device can be started, the
// setup stays unready and the benchmarks are skipped with an error.
const int kMeshCount = 500;
// Has to be a multiple of four, because the mesh is built from whole quads: 24 / 4 = 6.
const int kMeshVertices = 24;

struct BatchSetup
{
    TempFolder folder;
    GfxDeviceGLES* device = nullptr;
    ChannelAssigns channels;
    std::vector<BatchInstance> instances;
    // Becomes true only at the end of the constructor, so an early return leaves it false.
    bool ready = false;

    BatchSetup()
    {
        StartBenchEngine();
        SetConsoleOutputHook(&SilenceBenchConsole);
        device = StartBenchGLESDevice(folder);
        if (device == nullptr)
            return;
        // Only position and colour are bound, the two attributes the meshes below are filled with.
        channels.Bind(kShaderChannelVertex, 0);
        channels.Bind(kShaderChannelColor, 1);

        // Six small quads per mesh (24 vertices, 36 indices).
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
        std::vector<uint32_t> indices;
        for (int q = 0; q < kMeshVertices / 4; ++q)
        {
            const float x = 0.01f * float(q);
            const uint32_t base = uint32_t(positions.size());
            for (int c = 0; c < 4; ++c)
            {
                // Bit 0 of c picks the right side and bit 1 the top, so c = 3 is the corner at (x
                // + 0.01, 0.01).
                positions.push_back(Vector3f(x + 0.01f * float(c & 1), 0.01f * float(c >> 1), 0));
                colors.push_back(ColorRGBA32{255, 128, 0, 255});
            }
            // Two triangles with the same winding share the edge between corners 1 and 2. For the
            // third quad base is 8, which gives 8, 9, 10 and 10, 9, 11.
            for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u})
                indices.push_back(base + i);
        }
        dynamic_array<Vector2f> none(kMemTempAlloc);
        dynamic_array<Vector4f> noTangents(kMemTempAlloc);
        dynamic_array<Vector3f> noNormals(kMemTempAlloc);
        for (int m = 0; m < kMeshCount; ++m)
        {
            Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
            mesh->SetVertexArrays(positions, none, none, noTangents, noNormals, colors);
            mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0);
            MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
            BatchInstance instance;
            instance.worldMatrix.SetIdentity();
            // Moves the mesh along x only: mesh 0 sits at -1, mesh 250 at 0 and mesh 499 at 0.996.
            instance.worldMatrix.Get(0, 3) = -1.0f + 2.0f * float(m) / kMeshCount;
            renderer->Initialize(instance.worldMatrix, mesh, mesh->GetLocalAABB(), PPtr<Quarn::Material>(), 0, 0, false, 0);
            instance.renderer = renderer;
            instances.push_back(instance);
        }
        ready = true;
    }
};

BatchSetup& GetSetup()
{
    // Held by pointer and never destroyed, so the device outlives both benchmarks.
    static BatchSetup* setup = new BatchSetup();
    return *setup;
}

void RunBatches(benchmark::State& state, bool dynamicBatching)
{
    BatchSetup& s = GetSetup();
    if (!s.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    RenderNodeRun run;
    run.instances = s.instances.data();
    run.count = int(s.instances.size());
    run.dynamicBatching = dynamicBatching;
    for (auto _ : state)
    {
        RenderDynamicBatch(run, s.channels);
        // Draw statistics would otherwise add up over the iterations; both variants pay for this
        // reset.
        s.device->GetFrameStats().ResetDrawStats();
    }
    // Let the GPU catch up so queued work is not left to the next benchmark.
    uint8_t pixel[4];
    s.device->CaptureScreenshot(0, 0, 1, 1, pixel);
    // Counts meshes, not draw calls, so the merged and unmerged rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * run.count);
}

void BM_RenderDynamicBatch500(benchmark::State& state)
{
    RunBatches(state, true);
}
BENCHMARK(BM_RenderDynamicBatch500);

void BM_DrawOneByOne500(benchmark::State& state)
{
    RunBatches(state, false);
}
BENCHMARK(BM_DrawOneByOne500);
} // namespace

BENCHMARK_MAIN();
