// Building one terrain chunk of 20 columns (the generator sampled, both strip
// meshes' vertex arrays fetched, rewritten and assigned back, their bounds
// recomputed, the normals and markers made) against writing the same vertex
// arrays into the same meshes with no geometry, in the same run.
#include "BenchEngine.h"
#include "BenchScripting.h"
#include "game/ManagedList.h"
#include "game/gameplay/slope/Slope.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "scripting/ScriptingObjectWrapper.h"
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace
{
using QuarnEngine::Vector3;

struct World
{
    Game::Slope* slope = nullptr;
    Game::SlopeChunk* chunk = nullptr;
};

World& BuildWorld()
{
    static World world;
    if (world.slope != nullptr)
        return world;
    StartBenchEngine();
    StartBenchScripting();
    // The slope as a managed object of its own, with one pooled chunk made
    // as its pool makes them (a chunk object holding the two strip meshes).
    auto* slope = static_cast<Game::Slope*>(mrt::ObjectNew(mrt::GetClass<Game::Slope>()));
    slope->Constructor();
    slope->AheadUnits = 0;
    slope->BehindUnits = 0;
    slope->Awake();
    auto* shape = static_cast<Game::SlopeTemplate*>(mrt::ObjectNew(mrt::GetClass<Game::SlopeTemplate>()));
    shape->Constructor();
    shape->MinRun = 1e9f;
    slope->CurrentTemplate = shape;

    auto* chunk = static_cast<Game::SlopeChunk*>(mrt::ObjectNew(mrt::GetClass<Game::SlopeChunk>()));
    chunk->Constructor();
    chunk->Points = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), slope->ChunkColumns + 1);
    chunk->Normals = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), slope->ChunkColumns + 1);
    Quarn::GameObject& root = CreateGameObjectWithComponents("SlopeChunk", "Transform", nullptr);
    root.Activate();
    BindScriptingObject(mrt::ObjectNew(mrt::GetClass<QuarnEngine::Transform>()), root.QueryComponent<Transform>());
    chunk->Root = static_cast<QuarnEngine::GameObject*>(mrt::ObjectNew(mrt::GetClass<QuarnEngine::GameObject>()));
    BindScriptingObject(chunk->Root, &root);
    chunk->SurfaceMesh = slope->BuildSurfaceMesh();
    chunk->EdgeMesh = slope->BuildEdgeMesh();
    slope->StartSegment(0, Vector3(0.0f, 0.0f, 0.0f));
    world.slope = slope;
    world.chunk = chunk;
    return world;
}

void BM_SlopeBuildNextChunk(benchmark::State& state)
{
    World& world = BuildWorld();
    Game::Slope* slope = world.slope;
    for (auto _ : state)
    {
        Game::ListAdd(slope->ChunkPool, world.chunk);
        if (!slope->BuildNextChunk())
            std::abort();
        Game::ListClear(slope->Chunks);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SlopeBuildNextChunk);

// The same two vertex arrays fetched, filled with fixed values and assigned
// back, with no sampling, normals, markers or bounds.
void BM_WriteChunkVertexArrays(benchmark::State& state)
{
    World& world = BuildWorld();
    const int32_t columns = world.slope->ChunkColumns;
    float y = 0.0f;
    for (auto _ : state)
    {
        mrt::ArrayOf<Vector3>* surface = world.chunk->SurfaceMesh->get_vertices();
        mrt::ArrayOf<Vector3>* edge = world.chunk->EdgeMesh->get_vertices();
        for (int32_t j = 0; j <= columns; ++j)
        {
            const Vector3 p(float(j), y, 0.0f);
            surface->Items()[3 * j] = p;
            surface->Items()[3 * j + 1] = p;
            surface->Items()[3 * j + 2] = p;
            edge->Items()[2 * j] = p;
            edge->Items()[2 * j + 1] = p;
        }
        world.chunk->SurfaceMesh->set_vertices(surface);
        world.chunk->EdgeMesh->set_vertices(edge);
        y += 1.0f;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_WriteChunkVertexArrays);
} // namespace

BENCHMARK_MAIN();
