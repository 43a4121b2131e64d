// The per-object probe step of the render loops: for each of 1,024 objects
// spread over a 32 x 32 grid, ReflectionProbes::GetObjectReflectionProbes
// and GetObjectSH, with no probe (as in the game) and with 16 probes of
// overlapping boxes, next to copying the default record and the ambient SH
// in the same run; compare the items_per_second (objects per second).
#include "render/camera/CullResults.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/mesh/BaseRenderer.h"
#include "scene/PPtr.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh)
    {
        m_LightmapIndex = 0xFFFF;
        m_LightmapIndexDynamic = 0xFFFF;
        m_ReflectionProbeUsage = 1;
        m_LightProbeUsage = 1;
        m_LightProbeCellIndex = -1;
    }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Quarn::Material> GetMaterial(int) const override { return PPtr<Quarn::Material>(); }
    void UpdateTransformInfo() override {}
};

struct Objects
{
    BenchRenderer renderer;
    std::vector<RenderNode> nodes;
    float ambient[27];
    Objects()
    {
        for (int i = 0; i < 27; ++i)
            ambient[i] = float(i) * 0.01f;
        for (int z = 0; z < 32; ++z)
            for (int x = 0; x < 32; ++x)
            {
                RenderNode node;
                node.renderer = &renderer;
                node.worldAABB = AABB(Vector3f(float(x), 0.5f, float(z)), Vector3f(0.5f, 0.5f, 0.5f));
                nodes.push_back(node);
            }
    }
};

// 16 probes on a 4 x 4 grid over the objects, each box reaching into its
// neighbours'.
std::vector<std::unique_ptr<ReflectionProbe>> AddProbes(ReflectionProbes& manager)
{
    std::vector<std::unique_ptr<ReflectionProbe>> probes;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x)
        {
            probes.push_back(std::make_unique<ReflectionProbe>());
            ReflectionProbe& probe = *probes.back();
            probe.m_BoxOffset = Vector3f(4.0f + 8.0f * float(x), 0.0f, 4.0f + 8.0f * float(z));
            probe.m_BoxSize = Vector3f(12.0f, 6.0f, 12.0f);
            probe.m_Importance = (x + z) % 2;
            probe.m_BoxProjection = x == z;
            manager.AddProbe(&probe);
        }
    manager.RebuildProbeData();
    return probes;
}

void RunObjects(benchmark::State& state, ReflectionProbes& manager, Objects& objects)
{
    ObjectReflectionProbes record;
    float sh[27];
    for (auto _ : state)
        for (const RenderNode& node : objects.nodes)
        {
            manager.GetObjectReflectionProbes(*node.renderer, node.worldAABB, record);
            GetObjectSH(node, objects.ambient, false, sh);
            benchmark::DoNotOptimize(record);
            benchmark::DoNotOptimize(sh);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.nodes.size()));
}

void BM_ObjectProbesNoProbes(benchmark::State& state)
{
    ReflectionProbes manager;
    Objects objects;
    RunObjects(state, manager, objects);
}
BENCHMARK(BM_ObjectProbesNoProbes);

void BM_ObjectProbes16Probes(benchmark::State& state)
{
    ReflectionProbes manager;
    const auto probes = AddProbes(manager);
    Objects objects;
    RunObjects(state, manager, objects);
    for (const auto& probe : probes)
        manager.RemoveProbe(probe.get());
}
BENCHMARK(BM_ObjectProbes16Probes);

// The baseline: the default record and the ambient SH copied per object.
void BM_CopyDefaultRecord(benchmark::State& state)
{
    ReflectionProbes manager;
    Objects objects;
    const ObjectReflectionProbes defaults = manager.GetDefaultRecord();
    ObjectReflectionProbes record;
    float sh[27];
    for (auto _ : state)
        for (const RenderNode& node : objects.nodes)
        {
            benchmark::DoNotOptimize(node);
            record = defaults;
            std::memcpy(sh, objects.ambient, sizeof(sh));
            benchmark::DoNotOptimize(record);
            benchmark::DoNotOptimize(sh);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.nodes.size()));
}
BENCHMARK(BM_CopyDefaultRecord);
} // namespace

BENCHMARK_MAIN();
