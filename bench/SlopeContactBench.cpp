// The slope's contact query for a body moving over seven chunks of terrain
// with twenty registered colliders, against the bare segment tests of the
// same swept ranges in the same run (the segments the query itself tests:
// every collider segment and the terrain samples under the sweep).
#include "BenchEngine.h"
#include "BenchScripting.h"
#include "game/ManagedList.h"
#include "game/gameplay/slope/GeometryUtils.h"
#include "game/gameplay/slope/Slope.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scripting/ScriptingObjectWrapper.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
using QuarnEngine::Vector3;

// Seven chunks of 20 columns, one unit each, give a run from x = 0 to x = 140. The camera, fences
// and body positions below are placed to fit it.
const int kChunks = 7;
const int kColumns = 20;
const int kColliders = 20;
const float kRadius = 0.5f;
const float kStep = 0.02f;
const Vector3 kVelocity(20.0f, -10.0f, 0.0f);

// Heights stay within -2 and 2 and the gradient within -0.6 and 0.6, so the body meets rising and
// falling ground.
float Height(float x) { return 2.0f * std::sin(0.3f * x); }

struct World
{
    Game::Slope* slope = nullptr;
    std::vector<Vector3> positions;
};

mrt::ArrayOf<Vector3>* NewPoints(int64_t count)
{
    return mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), count);
}

// Both benchmarks share this one world, so they see the same terrain, fences and positions
// whichever runs first. A non-null slope marks it as built, which is why that field is set last.
World& BuildWorld()
{
    static World world;
    if (world.slope != nullptr)
        return world;
    StartBenchEngine();
    StartBenchScripting();
    // A main camera whose extended view holds the whole run.
    CreateRenderManager();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    Quarn::GameObject& view = CreateGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    // x = 70 is the middle of the 140-unit run.
    view.QueryComponent<Transform>()->SetPosition(Vector3f(70.0f, 0.0f, -10.0f));
    auto* camera = static_cast<Camera*>(view.QueryComponentByClass(ClassID::Camera));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(60.0f);
    view.Activate();
    view.SetTag(5);
    // Its managed wrapper, bound as the scripting manager would bind it.
    BindScriptingObject(mrt::ObjectNew(mrt::GetClass<QuarnEngine::Camera>()), camera);
    if (QuarnEngine::Camera::get_main() == nullptr)
        std::abort();

    // The slope as a managed object of its own: its queries need no component.
    auto* slope = static_cast<Game::Slope*>(mrt::ObjectNew(mrt::GetClass<Game::Slope>()));
    slope->Constructor();
    // Chunks laid by hand: no streaming pool.
    slope->AheadUnits = 0;
    slope->BehindUnits = 0;
    slope->Awake();
    for (int c = 0; c < kChunks; ++c)
    {
        auto* chunk = static_cast<Game::SlopeChunk*>(mrt::ObjectNew(mrt::GetClass<Game::SlopeChunk>()));
        chunk->Constructor();
        // Neighbouring chunks share their border sample: chunk 2 holds samples 40 to 60 and chunk
        // 3 starts at 60. Hence the 21 points for 20 columns, and any segment j to j + 1 lies
        // inside one chunk.
        chunk->StartSample = c * kColumns;
        chunk->EndSample = chunk->StartSample + kColumns;
        chunk->Points = NewPoints(kColumns + 1);
        chunk->Normals = NewPoints(kColumns + 1);
        for (int i = 0; i <= kColumns; ++i)
        {
            const float x = float(chunk->StartSample + i);
            chunk->Points->Items()[i] = Vector3(x, Height(x), 0.0f);
            // The normal at x is that of the line between the heights one unit to either side.
            // They come from Height and not from the chunk's points, so both copies of a border
            // sample get the same normal.
            chunk->Normals->Items()[i] = Game::GeometryUtils::SegmentNormal(Vector3(x - 1.0f, Height(x - 1.0f), 0.0f),
                                                                            Vector3(x + 1.0f, Height(x + 1.0f), 0.0f));
        }
        Game::ListAdd(slope->Chunks, chunk);
    }
    // Small fences along the run, two segments each.
    for (int i = 0; i < kColliders; ++i)
    {
        auto* collider = static_cast<Game::SlopeCollider*>(mrt::ObjectNew(mrt::GetClass<Game::SlopeCollider>()));
        collider->Constructor();
        // Alternating the flag puts both kinds of collider into each pass.
        collider->cornerContacts = (i % 2) == 0;
        collider->segments = Game::NewList<Game::SlopeSegment>();
        // Fences start at x = 5 and the last, at 128.5, ends at 130.5, inside the terrain.
        const float x = 5.0f + 6.5f * float(i);
        const Vector3 a(x, Height(x) + 1.0f, 0.0f), b(x + 1.0f, Height(x) + 2.5f, 0.0f), c(x + 2.0f, Height(x) + 1.0f, 0.0f);
        Game::ListAdd(collider->segments, Game::SlopeSegment::New(a, b));
        Game::ListAdd(collider->segments, Game::SlopeSegment::New(b, c));
        slope->RegisterCollider(collider);
    }
    // The two-unit margins keep each sweep on existing samples, radius included. A step drops the
    // centre by 0.2, from 0.8 to 0.6 above level ground, still clear of the 0.5 radius, so
    // touching the terrain depends on its slope.
    for (float x = 2.0f; x < float(kChunks * kColumns) - 2.0f; x += 0.37f)
        world.positions.push_back(Vector3(x, Height(x) + 0.8f, 0.0f));
    world.slope = slope;
    return world;
}

void BM_SlopeComputeContact(benchmark::State& state)
{
    World& world = BuildWorld();
    size_t next = 0;
    int64_t hits = 0;
    for (auto _ : state)
    {
        // A new, reset result for each query keeps one body's contact from influencing the next.
        Game::ContactInfo out{};
        out.Reset();
        hits += world.slope->ComputeContact(0, out, world.positions[next], kRadius, kVelocity, kStep) ? 1 : 0;
        benchmark::DoNotOptimize(out);
        next = next + 1 == world.positions.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Averaged over iterations, this is the share of queries that found a contact, between 0 and
    // 1.
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SlopeComputeContact);

// The same segments tested one by one: each collider segment with its end
// flag, then the terrain samples of the swept x range.
void BM_BareSegmentContacts(benchmark::State& state)
{
    World& world = BuildWorld();
    Game::Slope* slope = world.slope;
    const float speed = Vector3::Magnitude(kVelocity);
    const Vector3 dir = kVelocity / speed;
    // Speed is about 22.36, so the sweep is about 0.447 long: 0.4 along x and 0.2 down.
    const float s = speed * kStep;
    size_t next = 0;
    int64_t tests = 0;
    for (auto _ : state)
    {
        const Vector3 p = world.positions[next];
        Game::ContactInfo info{};
        info.Reset();
        for (int32_t c = 0; c < Game::ListCount(slope->Colliders); ++c)
        {
            Game::SlopeCollider* collider = Game::ListAt(slope->Colliders, c);
            for (int32_t k = 0; k < Game::ListCount(collider->segments); ++k)
            {
                Game::SlopeSegment* segment = Game::ListAt(collider->segments, k);
                benchmark::DoNotOptimize(Game::GeometryUtils::ComputeContact(collider->cornerContacts, info, p, dir, s, kRadius,
                                                                             segment->start, segment->end));
                ++tests;
            }
        }
        const Vector3 end = p + dir * s;
        // For p.x = 2 the sweep ends at 2.4; widened by the radius it spans 1.5 to 2.9, so k runs
        // from 1 to 3 and three terrain segments are tested.
        const int k0 = int(std::floor(std::min(p.x, end.x) - kRadius));
        const int k1 = int(std::ceil(std::max(p.x, end.x) + kRadius));
        for (int k = k0; k <= k1; ++k)
        {
            // Integer division picks the chunk: k = 139 gives chunk 6 and j = 19, whose segment
            // ends at the chunk's last point, 20.
            Game::SlopeChunk* chunk = Game::ListAt(slope->Chunks, std::min(k / kColumns, kChunks - 1));
            const int j = k - chunk->StartSample;
            benchmark::DoNotOptimize(Game::GeometryUtils::ComputeContact(false, info, p, dir, s, kRadius, chunk->Points->Items()[j],
                                                                         chunk->Points->Items()[j + 1]));
            ++tests;
        }
        next = next + 1 == world.positions.size() ? 0 : next + 1;
    }
    // An item is one body step, as in the query benchmark, not one segment, so the two rates
    // compare directly. The segments counter gives the tests per step: 40 for the fences plus
    // three or four for the terrain.
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["segments"] = benchmark::Counter(double(tests), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BareSegmentContacts);
} // namespace

BENCHMARK_MAIN();
