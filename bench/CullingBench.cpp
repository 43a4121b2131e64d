// Renderer culling of 10,000 and 100,000 renderers: the culling jobs (basic
// test, box-versus-planes test, layer distances, combine) with no worker
// threads and with all workers, against a plain single-threaded loop of
// box-versus-six-planes tests over the same bounds in the same run. About
// half of the boxes are in view. Compare items_per_second (renderers per
// second).
//
// Light gathering and culling for one camera with 0, 64 and 1,000 lights
// (gathering, the directional set-up, the light-culling jobs with screen
// rectangles, the local active lights) against a plain sphere-versus-planes
// loop over the same spheres; and the per-object light set with 0, 4 and 8
// lights against appending the bare 136-byte header per object.
#include "bench/BenchEngine.h"
#include "core/math/AABB.h"
#include "core/threads/JobScheduler.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/ShadowCulling.h"
#include "render/mesh/BaseRenderer.h"
#include <cstring>
#include <memory>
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
// Point and spot lights of range 2 to 6 scattered over a box around the
// camera; about half reach into the view.
std::vector<std::unique_ptr<Light>>& MakeLights(int count)
{
    static std::vector<std::unique_ptr<Light>> lights;
    CreateLightManager();
    if (int(lights.size()) == count)
        return lights;
    lights.clear();
    for (int i = 0; i < count; ++i)
    {
        lights.push_back(std::make_unique<Light>());
        Light& light = *lights.back();
        light.m_Type = i % 4 == 0 ? kLightSpot : kLightPoint;
        light.m_Range = 2.0f + float(i % 5);
        light.Precalc();
        const float x = float((i * 37) % 101) - 50.0f;
        const float z = -float((i * 53) % 97) + 20.0f;
        light.SetWorldTransform(Vector3f(x, float(i % 7) - 3.0f, z), Quaternionf(0, 1, 0, 0));
        light.AddToManager();
    }
    return lights;
}

ShadowCullData ViewData(const CullingParameters& parameters)
{
    ShadowCullData data;
    data.cameraViewProjection = parameters.worldToClip;
    data.shadowViewProjection = parameters.worldToClip;
    data.viewDirection = Vector3f(0, 0, -1);
    data.projectionNear = 0.3f;
    data.projectionFar = 1000.0f;
    data.shadowDistance = 50.0f;
    std::copy(parameters.cullingPlanes, parameters.cullingPlanes + 6, data.shadowCullingPlanes);
    return data;
}

// Arguments: light count.
void BM_LightCulling(benchmark::State& state)
{
    StartBenchEngine();
    const int count = int(state.range(0));
    MakeLights(count);
    CreateJobScheduler(-1);
    CullingParameters parameters;
    SetView(parameters);
    const ShadowCullData camera = ViewData(parameters);
    ActiveLights active(kMemTempAlloc);
    LightCullingBuffers buffers(kMemTempAlloc);
    for (auto _ : state)
    {
        buffers.Clear();
        active.Clear();
        AddActiveLight(buffers, 0xFFFFFFFFu);
        if (!buffers.directional.empty() || !buffers.local.empty())
        {
            active.lights.reserve(buffers.directional.size() + buffers.local.size());
            SetupDirectionalActiveLights(buffers.directional.data(), int(buffers.directional.size()), active);
            ScheduleLightCulling(buffers, parameters, &camera);
            SyncFence(buffers.fence);
            AddLocalActiveLights(&camera, buffers, active);
        }
        benchmark::DoNotOptimize(active.lights.data());
    }
    state.SetItemsProcessed(state.iterations() * std::max(count, 1));
    state.SetLabel(std::to_string(GetJobWorkerCount()) + " workers, " + std::to_string(active.lights.size()) +
                   " active");
    DestroyJobScheduler();
}
BENCHMARK(BM_LightCulling)->Arg(0)->Arg(64)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The baseline: each light's sphere against the six planes, one thread.
void BM_PlainSpherePlaneLoop(benchmark::State& state)
{
    StartBenchEngine();
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<Light>>& lights = MakeLights(count);
    CullingParameters parameters;
    SetView(parameters);
    std::vector<Vector4f> spheres;
    for (const auto& light : lights)
        spheres.push_back(Vector4f(light->m_WorldPosition.x, light->m_WorldPosition.y, light->m_WorldPosition.z,
                                   light->m_Range));
    std::vector<int> visible(spheres.size() + 1, 0);
    int found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (size_t i = 0; i < spheres.size(); ++i)
        {
            const Vector3f centre(spheres[i].x, spheres[i].y, spheres[i].z);
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
                inside = parameters.cullingPlanes[p].GetDistanceToPoint(centre) > -spheres[i].w;
            if (inside)
                visible[size_t(found++)] = int(i);
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * std::max(count, 1));
    state.SetLabel(std::to_string(found) + " visible");
}
BENCHMARK(BM_PlainSpherePlaneLoop)->Arg(0)->Arg(64)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Per-object light sets: 1,000 objects, each with the same list of n
// automatic point lights of falling importance, pixel budget 2.
void BM_BuildObjectLightSet(benchmark::State& state)
{
    StartBenchEngine();
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<Light>>& lights = MakeLights(count);
    ActiveLights active(kMemTempAlloc);
    std::vector<ObjectLightPair> pairs;
    for (int i = 0; i < count; ++i)
    {
        ActiveLight& record = active.Add();
        record.light = lights[size_t(i)].get();
        record.type = kLightPoint;
        record.cullingMask = 0xFFFFFFFFu;
        record.importance = float(count - i);
        pairs.push_back(ObjectLightPair{i, float(count - i)});
    }
    static BenchRenderer renderer;
    RenderNode node;
    node.renderer = &renderer;
    node.worldAABB = AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    ObjectLightSetContext context;
    context.pixelLightBudget = 2;
    dynamic_array<uint8_t, 8> buffer(kMemTempAlloc);
    const int objects = 1000;
    for (auto _ : state)
    {
        buffer.clear();
        for (int o = 0; o < objects; ++o)
            BuildObjectLightSet(buffer, pairs.data(), count, active, node, context);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_BuildObjectLightSet)->Arg(0)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The baseline: the bare 136-byte header appended per object.
void BM_AppendLightSetHeader(benchmark::State& state)
{
    StartBenchEngine();
    ObjectLightSet header;
    std::memset(&header, 0, sizeof(header));
    dynamic_array<uint8_t, 8> buffer(kMemTempAlloc);
    const int objects = 1000;
    for (auto _ : state)
    {
        buffer.clear();
        for (int o = 0; o < objects; ++o)
        {
            const size_t offset = buffer.size();
            buffer.resize_uninitialized(offset + sizeof(header));
            std::memcpy(buffer.data() + offset, &header, sizeof(header));
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_AppendLightSetHeader)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
