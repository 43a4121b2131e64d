// One frame of the goals that work every frame of a run: three distance
// goals and two height goals follow a current player that moves forward and
// climbs, so every goal takes a step and saves its progress through the
// application manager's facade into the main and the merged store. The
// baseline is the same number of plain dictionary writes (each goal's key
// into two maps) in the same run. The world is the slope fixture of the
// gameplay tests: real game objects with script components on a headless
// host.
#include "game/gameplay/player/Player.h"
#include "game/services/AppManager.h"
#include "game/services/GoalProgress.h"
#include "game/services/SaveData.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.cpp"
#include "tests/game/gameplay/slope/SlopeTestSupport.h"
#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>

namespace
{
using namespace slopetest;

constexpr int kDistanceGoals = 3;
constexpr int kHeightGoals = 2;
constexpr int kGoals = kDistanceGoals + kHeightGoals;
constexpr int kStores = 2;
constexpr int kFramesBeforeReset = 100;

class GoalWorld : public SlopeTest
{
public:
    void TestBody() override {}
    void Build()
    {
        SetUp();
        m_Slope->AheadUnits = -1000;
        m_Slope->BehindUnits = 1000;
        for (int c = 0; c < 4; ++c)
            AddFlatChunk(c * 20, 0.0f);

        // Two stores, so that every write goes to both.
        AppManager::StaticConstructor();
        AppManager::set_MainStore(SaveData::New(mrt::StringNew("device")));
        AppManager::Statics().MergedStore = SaveData::New(mrt::StringNew("merged"));
        AppManager::Statics().LoadPending = false;

        Quarn::GameObject& object = Track(NewGameObject("Runner"));
        MotionBody* body = Script<MotionBody>(object);
        body->gravity = 0.0f;
        player = Script<Player>(object);
        Player::Statics().Current = player;

        for (int i = 0; i < kDistanceGoals; ++i)
        {
            const std::string name = "Distance" + std::to_string(i);
            auto* goal = Script<DistanceGoal>(Track(NewGameObject(name.c_str())));
            goal->Mode = DistanceGoal::kModeRun;
            goal->Target = 1e9f;
            goal->LoadProgress();
            distances.push_back(goal);
        }
        for (int i = 0; i < kHeightGoals; ++i)
        {
            const std::string name = "Height" + std::to_string(i);
            auto* goal = Script<HeightGoal>(Track(NewGameObject(name.c_str())));
            goal->Target = 1e9f;
            goal->LoadProgress();
            heights.push_back(goal);
        }
        Reset();
    }
    // The player back at the start of the slope, the runs' progress cleared.
    void Reset()
    {
        frame = 0;
        Place();
        for (DistanceGoal* goal : distances)
        {
            goal->Total = 0.0f;
            goal->Tracking = false;
            goal->Update();
        }
        for (HeightGoal* goal : heights)
            goal->Best = 0.0f;
    }
    void Place() { player->body->Teleport(1.0f + 0.5f * float(frame), 1.0f + 0.05f * float(frame), 0.0f); }
    // One frame: the player moves on, every goal updates.
    void Step()
    {
        ++frame;
        Place();
        for (DistanceGoal* goal : distances)
            goal->Update();
        for (HeightGoal* goal : heights)
            goal->Update();
    }

    Player* player = nullptr;
    std::vector<DistanceGoal*> distances;
    std::vector<HeightGoal*> heights;
    int frame = 0;
};

GoalWorld& World()
{
    static GoalWorld* world = [] {
        auto* built = new GoalWorld;
        built->Build();
        return built;
    }();
    return *world;
}

void BM_GoalFrame(benchmark::State& state)
{
    GoalWorld& world = World();
    world.Reset();
    for (auto _ : state)
    {
        world.Step();
        if (world.frame == kFramesBeforeReset)
        {
            state.PauseTiming();
            world.Reset();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGoals);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // What the last frame saved, read back from each store.
    mrt::String* key = mrt::StringNew("Height0");
    state.counters["main height"] = double(AppManager::get_MainStore()->GetFloat(key));
    state.counters["merged height"] = double(AppManager::Statics().MergedStore->GetFloat(key));
}
BENCHMARK(BM_GoalFrame);

// The same writes into plain dictionaries: each goal's key, once per store.
void BM_PlainDictionaryWrites(benchmark::State& state)
{
    std::unordered_map<std::string, float> stores[kStores];
    std::vector<std::string> keys;
    for (int i = 0; i < kDistanceGoals; ++i)
        keys.push_back("Distance" + std::to_string(i));
    for (int i = 0; i < kHeightGoals; ++i)
        keys.push_back("Height" + std::to_string(i));
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 0.5f;
        for (const std::string& key : keys)
            for (auto& store : stores)
                store[key] = value;
        benchmark::DoNotOptimize(stores);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGoals);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainDictionaryWrites);
} // namespace

BENCHMARK_MAIN();
