// One fixed step of 200 motion bodies sliding over seven chunks of rolling
// terrain (forces, the contact loop, the ground and wall records, the speed
// limit), against the same number of bare contact queries of the slope from
// the same positions in the same run. The world is the slope fixture of the
// gameplay tests: real game objects with script components on a headless
// host.
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"
#include "tests/game/gameplay/slope/SlopeTestSupport.h"
#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
using namespace slopetest;

constexpr int kBodies = 200;
constexpr int kChunks = 7;
constexpr int kColumns = 20;
constexpr int kStepsBeforeReset = 100;

float Height(float x) { return 2.0f * std::sin(0.3f * x); }

class BodyWorld : public SlopeTest
{
public:
    void TestBody() override {}
    void Build()
    {
        SetUp();
        AddMainCamera(70.0f, 0.0f);
        // Laid once and kept: nothing streams in or out while bodies move.
        m_Slope->AheadUnits = -1000;
        m_Slope->BehindUnits = 1000;
        for (int c = 0; c < kChunks; ++c)
        {
            std::vector<float> heights;
            for (int i = 0; i <= kColumns; ++i)
                heights.push_back(Height(float(c * kColumns + i)));
            AddChunk(c * kColumns, heights);
        }
        for (int i = 0; i < kBodies; ++i)
        {
            Quarn::GameObject& object = Track(NewGameObject("Body"));
            bodies.push_back(Script<MotionBody>(object));
        }
        Reset();
        Frame();
    }
    // Every body just above the ground, sliding forward and down.
    void Reset()
    {
        for (int i = 0; i < kBodies; ++i)
        {
            const float x = 5.0f + 0.3f * float(i);
            bodies[i]->Teleport(x, Height(x) + 0.55f, 0.0f);
            bodies[i]->velocity = V(8.0f, -1.0f);
        }
    }

    Slope* m_SlopeForBench() { return m_Slope; }
    std::vector<MotionBody*> bodies;
};

BodyWorld& World()
{
    static BodyWorld* world = [] {
        auto* built = new BodyWorld;
        built->Build();
        return built;
    }();
    return *world;
}

void BM_MotionBodyFixedStep(benchmark::State& state)
{
    BodyWorld& world = World();
    world.Reset();
    int steps = 0;
    int64_t grounded = 0;
    int64_t checked = 0;
    for (auto _ : state)
    {
        for (MotionBody* body : world.bodies)
            body->FixedUpdate();
        if (++steps == kStepsBeforeReset)
        {
            state.PauseTiming();
            for (MotionBody* body : world.bodies)
                grounded += body->get_IsGrounded() ? 1 : 0;
            checked += kBodies;
            world.Reset();
            steps = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBodies);
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The share of bodies on the ground at the end of each run of steps.
    state.counters["grounded"] = checked > 0 ? double(grounded) / double(checked) : 0.0;
}
BENCHMARK(BM_MotionBodyFixedStep);

// The slope's contact query alone, once per body from the same places.
void BM_BareComputeContacts(benchmark::State& state)
{
    BodyWorld& world = World();
    world.Reset();
    std::vector<Vector3> positions;
    for (MotionBody* body : world.bodies)
        positions.push_back(body->position);
    const float step = QE::Time::get_fixedDeltaTime();
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (const Vector3& p : positions)
        {
            ContactInfo out{};
            out.Reset();
            hits += world.m_SlopeForBench()->ComputeContact(0, out, p, 0.5f, V(8.0f, -1.0f), step) ? 1 : 0;
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBodies);
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hits"] = benchmark::Counter(double(hits) / kBodies, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BareComputeContacts);
} // namespace

BENCHMARK_MAIN();
