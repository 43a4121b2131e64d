// 10,000 mesh renderers in the renderer scene whose transforms move every
// frame: the frame's renderer update (the pending-update walk) and the
// refresh of the queued scene entries' world bounds, against TransformAABB
// over the same boxes and matrices in a plain loop. The transform moves are
// outside the timing. Compare items_per_second (renderers per second).
#include "bench/BenchEngine.h"
#include "core/math/AABB.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
const int kRendererCount = 10000;

struct Scene
{
    std::vector<MeshRenderer*> renderers;
    std::vector<Transform*> transforms;
};

Scene& GetScene()
{
    static Scene scene;
    if (!scene.renderers.empty())
        return scene;
    if (StartBenchEngine())
    {
        // The renderers' transform and mesh handlers.
        RunClassInitializers();
        BuildMessageDispatchTables();
    }
    Mesh* mesh = static_cast<Mesh*>(ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[3] = {Vector3f(-1, 0, -1), Vector3f(1, 2, 0), Vector3f(0, 1, 1)};
    mesh->SetVertices(corners, 3);
    mesh->RecalculateBounds();
    for (int i = 0; i < kRendererCount; ++i)
    {
        Quarn::GameObject& gameObject =
            CreateGameObjectWithComponents("r", "Transform", "MeshRenderer", static_cast<const char*>(nullptr));
        MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject.QueryComponentExactClass(ClassID::MeshRenderer));
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        scene.renderers.push_back(renderer);
        scene.transforms.push_back(gameObject.GetTransformPtr());
    }
    UpdateAllRenderers();
    return scene;
}

void MoveAll(Scene& scene, int frame)
{
    const float offset = float(frame % 64) * 0.25f;
    for (size_t i = 0; i < scene.transforms.size(); ++i)
        scene.transforms[i]->SetPosition(Vector3f(float(i % 100) + offset, float(i / 100), offset));
}

void BM_RendererUpdateAndBoundsRefresh(benchmark::State& state)
{
    Scene& scene = GetScene();
    RendererScene& rendererScene = GetRendererScene();
    int frame = 0;
    size_t queued = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MoveAll(scene, ++frame);
        queued = rendererScene.GetDirtyCount();
        state.ResumeTiming();
        Renderer::UpdateAllPendingRenderers();
        rendererScene.UpdateDirtyBounds();
    }
    benchmark::DoNotOptimize(rendererScene.GetBounds());
    // Entries queued for refresh per frame (every renderer moves).
    state.counters["queued"] = double(queued);
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_RendererUpdateAndBoundsRefresh)->Unit(benchmark::kMicrosecond);

// The same boxes and world matrices, transformed in a plain loop.
void BM_TransformAABBPlainLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    std::vector<AABB> local;
    std::vector<Matrix4x4f> matrices;
    for (MeshRenderer* renderer : scene.renderers)
    {
        renderer->GetWorldAABB();
        local.push_back(renderer->GetLocalAABB());
        matrices.push_back(renderer->GetWorldMatrix());
    }
    std::vector<AABB> world(local.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < local.size(); ++i)
            TransformAABB(local[i], matrices[i], world[i]);
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(local.size()));
}
BENCHMARK(BM_TransformAABBPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
