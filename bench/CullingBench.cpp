// Renderer culling of 10,000 and 100,000 renderers: the culling jobs (basic
// test, box-versus-planes test, layer distances, combine) with no worker
// threads and with all workers, against a plain single-threaded loop of
// box-versus-six-planes tests over the same bounds in the same run. About
// half of the boxes are in view. Compare items_per_second (renderers per
// second).
#include "bench/BenchEngine.h"
#include "core/math/AABB.h"
#include "core/threads/JobScheduler.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/mesh/BaseRenderer.h"
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Quarn::Material> GetMaterial(int) const override { return PPtr<Quarn::Material>(); }
    void UpdateTransformInfo() override {}
};

struct Lists
{
    BenchRenderer renderer;
    std::vector<RendererSceneSlot> slots;
    std::vector<AABB> bounds;
};

// Boxes on a grid in front of and around a camera at the origin looking
// down -z.
const Lists& GetLists(int count)
{
    static Lists lists[2];
    Lists& l = lists[count > 10000 ? 1 : 0];
    if (!l.slots.empty())
        return l;
    l.slots.resize(size_t(count));
    l.bounds.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        l.slots[size_t(i)].renderer = &l.renderer;
        const float x = float(i % 100) - 50.0f;
        const float z = -float((i / 100) % 200) * 0.5f - 1.0f;
        l.bounds[size_t(i)] = AABB(Vector3f(x, 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f));
    }
    return l;
}

void SetView(CullingParameters& parameters)
{
    parameters.worldToClip.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    ExtractProjectionPlanes(parameters.worldToClip, parameters.cullingPlanes);
    parameters.cullingPlaneCount = 6;
    parameters.PreparePlanes();
    parameters.layerCull = kLayerCullPlanar;
    for (float& distance : parameters.layerCullDistances)
        distance = 1000.0f;
}

// Arguments: renderer count, workers (0 none, -1 all).
void BM_CullingJobs(benchmark::State& state)
{
    StartBenchEngine();
    const int count = int(state.range(0));
    const Lists& lists = GetLists(count);
    CreateJobScheduler(int(state.range(1)));
    int visible = 0;
    for (auto _ : state)
    {
        CullResults results;
        SetView(results.parameters);
        results.parameters.renderers[kRendererListDynamic] =
            RendererList{lists.bounds.data(), lists.slots.data(), count};
        results.AllocateOutput();
        ScheduleRendererCullingJobs(results);
        SyncFence(results.cullingFences);
        visible = results.cullingOutput.lists[kRendererListDynamic].count;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(std::to_string(GetJobWorkerCount()) + " workers, " + std::to_string(visible) + " visible");
    DestroyJobScheduler();
}
BENCHMARK(BM_CullingJobs)
    ->Args({10000, 0})
    ->Args({10000, -1})
    ->Args({100000, 0})
    ->Args({100000, -1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The baseline: six planes per box, one thread, indices written in order.
void BM_PlainBoxPlaneLoop(benchmark::State& state)
{
    StartBenchEngine();
    const int count = int(state.range(0));
    const Lists& lists = GetLists(count);
    CullingParameters parameters;
    SetView(parameters);
    std::vector<int> indices(static_cast<size_t>(count), 0);
    int visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (int i = 0; i < count; ++i)
            if (AABB::IsInsidePlanes(lists.bounds[size_t(i)], parameters.cullingPlanes, 6))
                indices[size_t(visible++)] = i;
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(std::to_string(visible) + " visible");
}
BENCHMARK(BM_PlainBoxPlaneLoop)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
