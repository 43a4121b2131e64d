// The spawners over the slope: the start-of-run view sequence, the prop
// scheduler, spawn points on prefabs and clearance markers.
#include "SpawnerTestSupport.h"
#include "game/gameplay/world/ClearanceMarker.h"
#include "game/gameplay/world/CoinTrailSpawner.h"
#include "game/gameplay/world/PropSpawnPoint.h"
#include <climits>
#include <limits>

namespace spawnertest
{
namespace
{
// Gap is the distance in x from the entry before this one. An entry placed at 140 and followed by
// one with a gap of 30 moves the spawner's NextSpawnX to 170.
ViewSpawnerEntry* Entry(QE::GameObject* prefab, int32_t gap = 0)
{
    auto* entry = static_cast<ViewSpawnerEntry*>(mrt::ObjectNew(mrt::GetClass<ViewSpawnerEntry>()));
    entry->Constructor();
    entry->Prefab = prefab;
    entry->Gap = gap;
    return entry;
}

mrt::ArrayOf<ViewSpawnerEntry*>* Entries(std::initializer_list<ViewSpawnerEntry*> entries)
{
    auto* array = mrt::ArrayNewOf<ViewSpawnerEntry*>(mrt::GetClass<ViewSpawnerEntry>(), int64_t(entries.size()));
    int64_t i = 0;
    for (ViewSpawnerEntry* entry : entries)
        array->Items()[i++] = entry;
    return array;
}

// UntilX bounds a stage only while another stage follows it. The last stage runs on whatever its
// UntilX says, which is why the tests below give it 0.
ScheduleStage* Stage(int32_t untilX, int32_t interval)
{
    auto* stage = static_cast<ScheduleStage*>(mrt::ObjectNew(mrt::GetClass<ScheduleStage>()));
    stage->Constructor();
    stage->UntilX = untilX;
    stage->Interval = interval;
    return stage;
}

// The weight is the number of times a spawn point puts the rule in its bag: weights 3, 1 and 0
// make a bag of 4 in which the third rule does not appear.
WeightedRule* Weighted(PlacementRule* rule, int32_t weight)
{
    auto* entry = static_cast<WeightedRule*>(mrt::ObjectNew(mrt::GetClass<WeightedRule>()));
    entry->Constructor();
    entry->Rule = rule;
    entry->Weight = weight;
    return entry;
}
} // namespace

// The play panel starts hidden and the spawner shows it when its sequence ends, so these tests
// read its IsShown as the sign of the end, next to the spawner's own IsActive.
class ViewSpawnerTest : public SpawnerTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the controller that receives the panel array
        // below.
        SpawnerTest::SetUp();
        m_Play = Panel("Play");
        m_Controller->playPanels = Panels({m_Play});
        m_Prop = Prefab("Prop");
    }
    // The entries are in place before the object wakes. IsActive is switched on afterwards, and
    // the spawner clears it itself once the sequence has ended.
    ViewSpawner* AddSpawner(mrt::ArrayOf<ViewSpawnerEntry*>* entries)
    {
        ViewSpawner* spawner = Add<ViewSpawner>("View", [&](ViewSpawner* s) { s->Entries = entries; });
        spawner->set_IsActive(true);
        return spawner;
    }
    MenuPanel* m_Play = nullptr;
    QE::GameObject* m_Prop = nullptr;
};

TEST_F(ViewSpawnerTest, AnEmptySequenceEndsOnItsFirstActiveUpdateAndShowsThePlayPanels)
{
    ViewSpawner* spawner = AddSpawner(Entries({}));
    EXPECT_EQ(ViewSpawner::get_Instance(), spawner);
    // Without a current player, or with the controller at its title, the
    // sequence waits.
    struct Case
    {
        bool player;
        int32_t state;
        bool ends;
    };
    // The order of the cases matters, because all three share one spawner. The player made for the
    // second case stays for the third, so the case without a player has to come first, and the
    // case that ends the sequence has to come last.
    for (const Case& c : {Case{false, GameController::kStatePlaying, false}, Case{true, GameController::kStateTitle, false},
                          Case{true, GameController::kStatePlaying, true}})
    {
        if (c.player && Player::get_Current() == nullptr)
            StandIn(V(0.0f, 1.0f));
        m_Controller->State = c.state;
        Frame();
        EXPECT_EQ(spawner->get_IsActive(), !c.ends) << c.state;
        EXPECT_EQ(m_Play->get_IsShown(), c.ends) << c.state;
    }
}

TEST_F(ViewSpawnerTest, EntriesStandAboveTheSlopeBeyondTheLeadingEdgeTiltedWithIt)
{
    // The view spans x 0 .. 40, so an entry goes to x 140; its tilt comes
    // from the ground at 140 and 160.
    struct Case
    {
        const char* ground;
        float rise;
        float height;
        float tilt;
    };
    // Both samples count. On the flat the ground is 5, so the entry stands at 5 + 20 = 25 with no
    // tilt. On the slope the ground is 0 at 140 and 20 at 160: the height is 20 + 20 = 40, and the
    // tilt is half of the 45 degrees that a rise of 20 over 20 makes.
    for (const Case& c : {Case{"flat", 0.0f, 25.0f, 0.0f}, Case{"45 degrees", 1.0f, 40.0f, 22.5f}})
    {
        SCOPED_TRACE(c.ground);
        // The second case puts its chunk over the same x range as the first, so the old chunks
        // must go or two surfaces would cover x 140 and 160.
        ListClear(m_Slope->Chunks);
        std::vector<float> heights;
        for (int32_t x = 100; x <= 200; ++x)
            heights.push_back(c.rise == 0.0f ? 5.0f : std::max(0.0f, float(x - 140)) * c.rise);
        AddChunk(100, heights);
        StandIn(V(0.0f, 1.0f));
        ViewSpawner* spawner = AddSpawner(Entries({Entry(m_Prop)}));
        Frame();
        ASSERT_EQ(ListCount(spawner->Spawned), 1);
        QE::Transform* placed = ListAt(spawner->Spawned, 0)->get_transform();
        ExpectNear(placed->get_position(), V(140.0f, c.height, -10.0f));
        float tilt = placed->get_eulerAngles().z;
        // Euler angles are read as 0 to 360, so a tilt a hair below zero comes back as almost 360.
        // Bringing it into -180 to 180 lets the tolerance work around zero.
        EXPECT_NEAR(tilt > 180.0f ? tilt - 360.0f : tilt, c.tilt, 1e-3f);
        // Takes this case's spawner out of the updates, so that the next case's spawner is the
        // only one running.
        spawner->get_gameObject()->SetActive(false);
    }
}

TEST_F(ViewSpawnerTest, AnEntryBeyondTheGeneratedSlopeWaitsUntilTheSlopeGrowsThere)
{
    AddFlatChunk(100, 2.0f, 50); // up to x 150: the sample at 160 is missing
    StandIn(V(0.0f, 1.0f));
    ViewSpawner* spawner = AddSpawner(Entries({Entry(m_Prop), Entry(m_Prop, 30)}));
    Frame();
    // A second frame shows that the entry keeps waiting: it is neither skipped nor placed at a
    // guessed height, and NextEntry still points to it.
    Frame();
    EXPECT_EQ(spawner->NextEntry, 0);
    EXPECT_TRUE(Live(m_Prop).empty());

    AddFlatChunk(150, 2.0f, 100);
    Frame();
    ASSERT_EQ(Live(m_Prop).size(), 1u);
    // The first entry went to 140, and the second entry's gap of 30 is added to that.
    EXPECT_EQ(spawner->NextSpawnX, 170);
    // The second entry waits for its gap: the leading edge has to reach 70.
    MoveCamera(49.0f);
    Frame();
    EXPECT_EQ(Live(m_Prop).size(), 1u);
    // The view reaches 20 beyond the camera's x. At 49 the leading edge is 69 and the spot 100
    // beyond it is 169, one short of 170. At 50 it is exactly 170, and reaching the value is
    // enough.
    MoveCamera(50.0f);
    Frame();
    ASSERT_EQ(Live(m_Prop).size(), 2u);
    EXPECT_FLOAT_EQ(ListAt(spawner->Spawned, 1)->get_transform()->get_position().x, 170.0f);
    EXPECT_FALSE(m_Play->get_IsShown()) << "the spawned objects are still in view";
}

TEST_F(ViewSpawnerTest, ObjectsFarBehindTheViewReturnToThePoolAndTheSequenceThenEnds)
{
    AddFlatChunk(100, 0.0f, 100);
    StandIn(V(0.0f, 1.0f));
    ViewSpawner* spawner = AddSpawner(Entries({Entry(m_Prop)}));
    Frame();
    ASSERT_EQ(Live(m_Prop).size(), 1u);

    // The trailing edge 100 behind the object keeps it; 101 returns it.
    MoveCamera(260.0f);
    Frame();
    EXPECT_EQ(Live(m_Prop).size(), 1u);
    EXPECT_TRUE(spawner->get_IsActive());
    // The object stands at 140 and the trailing edge lies 20 behind the camera. At 260 the edge is
    // 240, exactly 100 past the object; at 261 it is 241, and only a distance above 100 returns
    // the object.
    MoveCamera(261.0f);
    Frame();
    // A returned object is first queued in the pool's pending list. Live() leaves such objects
    // out, so it is already empty here although the pool still holds the clone.
    EXPECT_EQ(ListCount(ObjectPool::GetPool(m_Prop)->pending), 1);
    EXPECT_TRUE(Live(m_Prop).empty());
    // The sequence ends only when no entry is left to place and no spawned object is out. This
    // further frame gives the spawner an update in which both hold.
    Frame();
    EXPECT_FALSE(spawner->get_IsActive());
    EXPECT_TRUE(m_Play->get_IsShown());
}

TEST_F(ViewSpawnerTest, DisablingReturnsEverySpawnedObjectAndEnablingRestartsTheSequence)
{
    AddFlatChunk(100, 0.0f, 100);
    StandIn(V(0.0f, 1.0f));
    ViewSpawner* spawner = AddSpawner(Entries({Entry(m_Prop), Entry(m_Prop, 200)}));
    Frame();
    ASSERT_EQ(Live(m_Prop).size(), 1u);
    spawner->set_enabled(false);
    // No frame runs between the disabling and this check: the objects go back within the call
    // itself.
    EXPECT_TRUE(Live(m_Prop).empty());
    EXPECT_EQ(ListCount(spawner->Spawned), 0);
    spawner->set_enabled(true);
    EXPECT_EQ(spawner->NextEntry, 0);
    // Restarting sets the entry index back but not the position: 140 plus the second entry's gap
    // of 200 is still the next x.
    EXPECT_EQ(spawner->NextSpawnX, 340) << "the next x is kept";
}

TEST_F(SpawnerTest, OneSchedulerStageSchedulesEveryIntervalAndWaitsForTheCamera)
{
    PlacementRule* rule = Rule(Prefab("Rock"));
    auto* stages = mrt::ArrayNewOf<ScheduleStage*>(mrt::GetClass<ScheduleStage>(), 1);
    stages->Items()[0] = Stage(0, 1000);
    PropScheduler* scheduler = Add<PropScheduler>("Props", [&](PropScheduler* p) {
        p->Rule = rule;
        p->Stages = stages;
    });
    EXPECT_EQ(PropScheduler::get_Instance(), scheduler);
    // Collects the scheduled x values in the order they were handed over. The placer is disabled,
    // so nothing consumes the list between two calls.
    auto scheduled = [&] {
        std::vector<int32_t> xs;
        for (int32_t i = 0; i < ListCount(m_Placer->Scheduled); ++i)
            xs.push_back(ListAt(m_Placer->Scheduled, i)->X);
        return xs;
    };
    Frame();
    EXPECT_TRUE(scheduled().empty()) << "no current player";
    StandIn(V(0.0f, 1.0f));
    m_Controller->State = GameController::kStateTitle;
    Frame();
    EXPECT_TRUE(scheduled().empty()) << "at the title";
    m_Controller->State = GameController::kStatePlaying;
    Frame();
    // The second frame must add nothing: the camera has not come near 1000 yet, so the scheduler
    // waits instead of adding one entry per update.
    Frame();
    EXPECT_EQ(scheduled(), (std::vector<int32_t>{1000}));
    // Five stops add only three entries, 2000, 3000 and 4000, each one interval after the last.
    // The count follows the distance covered and not the number of frames.
    for (float x : {999.0f, 1000.0f, 2000.0f, 2500.0f, 3000.0f})
    {
        MoveCamera(x);
        Frame();
    }
    EXPECT_EQ(scheduled(), (std::vector<int32_t>{1000, 2000, 3000, 4000}));
    EXPECT_EQ(ListAt(m_Placer->Scheduled, 0)->Rule, rule);
    EXPECT_EQ(ListAt(m_Placer->Scheduled, 0)->Flags, 0);
}

TEST_F(SpawnerTest, SchedulerStagesChangeTheIntervalAndALaterEnableContinuesInTheLastStage)
{
    PlacementRule* rule = Rule(Prefab("Rock"));
    auto* stages = mrt::ArrayNewOf<ScheduleStage*>(mrt::GetClass<ScheduleStage>(), 2);
    stages->Items()[0] = Stage(2000, 500);
    stages->Items()[1] = Stage(0, 1000);
    PropScheduler* scheduler = Add<PropScheduler>("Props", [&](PropScheduler* p) {
        p->Rule = rule;
        p->Stages = stages;
    });
    StandIn(V(0.0f, 1.0f));
    // Clears the list first, so each call returns only what its own camera positions caused, while
    // the scheduler keeps its stage from one call to the next.
    auto run = [&](std::initializer_list<float> cameraXs) {
        ListClear(m_Placer->Scheduled);
        for (float x : cameraXs)
        {
            MoveCamera(x);
            Frame();
        }
        std::vector<int32_t> xs;
        for (int32_t i = 0; i < ListCount(m_Placer->Scheduled); ++i)
            xs.push_back(ListAt(m_Placer->Scheduled, i)->X);
        return xs;
    };
    // One entry per stop. Up to 2000 the first stage adds 500 each time; with the camera at 2000
    // the second stage takes over, so the next x is 2000 + 1000 = 3000, and then 4000.
    EXPECT_EQ(run({0.0f, 500.0f, 1000.0f, 1500.0f, 2000.0f, 3000.0f}),
              (std::vector<int32_t>{500, 1000, 1500, 2000, 3000, 4000}));
    EXPECT_EQ(scheduler->StageIndex, 1);
    scheduler->set_enabled(false);
    scheduler->set_enabled(true);
    // After the enable the first x is 500 again, which equals the first stage's interval, but the
    // steps after it are 1000, because StageIndex stays at the last stage and does not go back to
    // 0.
    EXPECT_EQ(run({0.0f, 500.0f, 1500.0f}), (std::vector<int32_t>{500, 1500, 2500}));
    EXPECT_EQ(scheduler->StageIndex, 1);
}

TEST_F(SpawnerTest, ASchedulerWithoutStagesOrRuleSchedulesNothing)
{
    StandIn(V(0.0f, 1.0f));
    // This scheduler has neither stages nor a rule; the next one has a stage but no rule. Both
    // have to pass their updates without scheduling and without logging a message.
    Add<PropScheduler>("Props");
    Add<PropScheduler>("Props", [&](PropScheduler* p) {
        p->Stages = mrt::ArrayNewOf<ScheduleStage*>(mrt::GetClass<ScheduleStage>(), 1);
        p->Stages->Items()[0] = Stage(0, 100);
    });
    Frame();
    EXPECT_EQ(ListCount(m_Placer->Scheduled), 0);
    EXPECT_TRUE(Messages().empty());
}

class SpawnPointTest : public SpawnerTest
{
protected:
    // A prefab whose moving body is switched off.
    QE::GameObject* SleepingProp(const char* name)
    {
        QE::GameObject* prefab = Prefab(name);
        prefab->AddComponent<MotionBody>()->set_enabled(false);
        return prefab;
    }
    // The point spawns as it wakes, so rules and flags are set in the configure step and the tests
    // look at the result without running a frame. The default of -1 sets every flag bit, which
    // skips the optional placement checks such as the live count; 0 keeps them.
    PropSpawnPoint* AddPoint(std::initializer_list<WeightedRule*> rules, int32_t skipFlags = -1)
    {
        auto* array = mrt::ArrayNewOf<WeightedRule*>(mrt::GetClass<WeightedRule>(), int64_t(rules.size()));
        int64_t i = 0;
        for (WeightedRule* rule : rules)
            array->Items()[i++] = rule;
        return Add<PropSpawnPoint>("Point", [&](PropSpawnPoint* p) {
            p->Rules = array;
            p->SkipFlags = skipFlags;
        }, true, V(12.0f, 3.0f));
    }
};

TEST_F(SpawnPointTest, ASpawnPointWhoseRulesAreAllRefusedSpawnsAndEnablesNothing)
{
    QE::GameObject* prop = SleepingProp("Sled");
    // Refused by the live count, which the point does not skip here.
    PlacementRule* full = Rule(prop, [](PlacementRule* r) { r->MaxLive = 0; });
    PlacementRule* empty = Rule(nullptr);
    // The two rules fail for different reasons, one by its live limit of 0 and one for having no
    // prefab. The bag still holds 2 + 1 = 3 entries, since it is filled by weight before any rule
    // is tried.
    PropSpawnPoint* point = AddPoint({Weighted(full, 2), Weighted(empty, 1)}, 0);
    EXPECT_EQ(ListCount(point->Bag), 3);
    EXPECT_TRUE(Live(prop).empty());
    // Only a placed clone gets its body enabled. The prefab's own body must stay off, or later
    // clones would start awake.
    EXPECT_FALSE(prop->GetComponent<MotionBody>()->get_enabled());
}

TEST_F(SpawnPointTest, TheFirstPlacedPropHasItsBodyWokenAndTheBagIsKept)
{
    QE::GameObject* prop = SleepingProp("Sled");
    PlacementRule* empty = Rule(nullptr);
    PlacementRule* sled = Rule(prop);
    PlacementRule* never = Rule(SleepingProp("Never"));
    // Three of the four bag entries cannot place anything, so the point has to go on to another
    // entry after a refusal. That makes the outcome the same for every draw order: the sled is
    // placed.
    PropSpawnPoint* point = AddPoint({Weighted(empty, 3), Weighted(sled, 1), Weighted(never, 0)});
    ASSERT_EQ(Live(prop).size(), 1u);
    QE::GameObject* placed = Live(prop)[0];
    EXPECT_TRUE(placed->GetComponent<MotionBody>()->get_enabled());
    ExpectNear(placed->get_transform()->get_position(), V(12.0f, 3.0f));
    EXPECT_EQ(ListCount(point->Bag), 4) << "each rule as often as its weight";
    point->set_enabled(false);
    point->set_enabled(true);
    EXPECT_EQ(ListCount(point->Bag), 4) << "built once";
    // Enabling spawns again from the same bag, and the first prop stays out, which makes two.
    EXPECT_EQ(Live(prop).size(), 2u);
}

TEST_F(SpawnPointTest, NothingSpawnsBeforeARunHasBegun)
{
    m_Controller->State = GameController::kStateRunStart;
    QE::GameObject* prop = SleepingProp("Sled");
    PropSpawnPoint* point = AddPoint({Weighted(Rule(prop), 1)});
    EXPECT_TRUE(Live(prop).empty());
    // The state is checked before the bag is built, so a point that wakes too early leaves it
    // null.
    EXPECT_EQ(point->Bag, nullptr);
}

TEST_F(SpawnerTest, AClearanceMarkerReservesTheRangeInFrontOfItself)
{
    Add<ClearanceMarker>("Clearance", [](ClearanceMarker* m) { m->Length = 7.0f; }, true, V(5.0f, 2.0f));
    Frame();
    // The range runs from the marker's position towards larger x by its length: 5 + 7 = 12, at the
    // same height.
    ASSERT_EQ(ListCount(m_Placer->Clearances), 1);
    ExpectNear(ListAt(m_Placer->Clearances, 0)->From, V(5.0f, 2.0f));
    ExpectNear(ListAt(m_Placer->Clearances, 0)->To, V(12.0f, 2.0f));
}
} // namespace spawnertest

namespace spawnertest
{
class CoinTrailTest : public SpawnerTest
{
protected:
    // The prefab is set before the caller's changes, which run last and can override any field
    // while the trail is still asleep.
    CoinTrailSpawner* AddTrail(const std::function<void(CoinTrailSpawner*)>& configure)
    {
        Coin* coin = Prefab("Coin")->AddComponent<Coin>();
        return Add<CoinTrailSpawner>("Coins", [&](CoinTrailSpawner* t) {
            t->CoinPrefab = coin;
            configure(t);
        });
    }
    // Reads only the first ActiveCount slots, the ones that hold placed coins. Their order is that
    // of the slots, which need not be the order along x once a coin has been replaced.
    static std::vector<Vector3> Coins(CoinTrailSpawner* trail)
    {
        std::vector<Vector3> at;
        for (int32_t i = 0; i < trail->ActiveCount; ++i)
            at.push_back(ListAt(trail->Slots, i)->get_transform()->get_position());
        return at;
    }
};

TEST_F(CoinTrailTest, GapsAreShortOrJumpsAndJumpsStepTheHeightInsideThePlayersBand)
{
    // No slope woke (a slot no slope fills while another is filled is
    // damage of the trail's file): the heights walk freely.
    Slope::StaticConstructor();
    StandIn(V(0.0f, 5.0f));
    CoinTrailSpawner* trail = AddTrail([](CoinTrailSpawner* t) {
        t->SlopeIndex = 1;
        t->Capacity = 400;
        // The horizon must lie beyond the last coin, or the trail would stop before its 400 are
        // placed. 399 gaps of at most 15 stay below 6000, so one frame places them all.
        t->Horizon = 1e6f;
    });
    Frame();
    const std::vector<Vector3> coins = Coins(trail);
    ASSERT_EQ(coins.size(), 400u);
    EXPECT_GT(coins[0].x, 20.0f) << "the trail starts beyond the lead";
    int shortGaps = 0;
    for (size_t i = 1; i < coins.size(); ++i)
    {
        // A gap of exactly 3 marks a short gap; anything else is held to the limits of a jump, 5
        // to 15 ahead and at most 10 up or down.
        const float gap = coins[i].x - coins[i - 1].x;
        if (gap == 3.0f)
        {
            ++shortGaps;
            EXPECT_EQ(coins[i].y, coins[i - 1].y) << "a short gap keeps the height";
            continue;
        }
        EXPECT_GE(gap, 5.0f - 1e-3f);
        EXPECT_LE(gap, 15.0f + 1e-3f);
        EXPECT_LE(std::abs(coins[i].y - coins[i - 1].y), 10.0f + 1e-3f);
        // The band is the player's height of 5 plus and minus 10. Steps of up to 10 could add up
        // to far more, so this shows that the heights are held inside it.
        EXPECT_GE(coins[i].y, -5.0f);
        EXPECT_LE(coins[i].y, 15.0f);
    }
    // The default chance is one half. The tolerance admits about 168 to 231 short gaps out of 399,
    // and the seed set in SetUp makes each run draw the same numbers.
    EXPECT_NEAR(shortGaps / 399.0, 0.5, 0.08);
}

// The trail's numbers as a level stores them place and count the coins: a
// distance beyond any scene or a count past the most a trail keeps is named
// once and takes its default; the trail then plays as with that default.
TEST_F(CoinTrailTest, StoredNumbersItCannotPlaceWithTakeTheirDefaultsAndAreNamed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* field;
        // Runs before the trail wakes, as stored values would be there, while check runs right
        // after the waking with no frame between: the values are repaired on waking.
        std::function<void(CoinTrailSpawner*)> damage;
        std::function<void(CoinTrailSpawner*)> check;
        const char* line;  // none when kept
    };
    // The distances cover nan, infinity and finite values that are too large, with 1e6 as one that
    // is kept. For the capacity, -1 lies just below the range and 0 is its valid lower end, giving
    // a trail with no slots.
    const std::vector<Case> cases = {
        {"Lead", [&](CoinTrailSpawner* t) { t->Lead = nan; }, [](CoinTrailSpawner* t) { EXPECT_EQ(t->Lead, 20.0f); },
         "A value read in field Lead is damaged: the value nan, which the maths it feeds cannot use: it reads as 20"},
        {"HoverHeight", [&](CoinTrailSpawner* t) { t->HoverHeight = 3e38f; },
         [](CoinTrailSpawner* t) { EXPECT_EQ(t->HoverHeight, 3.0f); },
         "A value read in field HoverHeight is damaged: the value 3e+38, which the maths it feeds cannot use: it reads "
         "as 3"},
        {"MinRise", [&](CoinTrailSpawner* t) { t->MinRise = -inf; }, [](CoinTrailSpawner* t) { EXPECT_EQ(t->MinRise, -10.0f); },
         "A value read in field MinRise is damaged: the value -inf, which the maths it feeds cannot use: it reads as -10"},
        {"Horizon", [&](CoinTrailSpawner* t) { t->Horizon = -2e9f; }, [](CoinTrailSpawner* t) { EXPECT_EQ(t->Horizon, 50.0f); },
         "A value read in field Horizon is damaged: the value -2e+09, which the maths it feeds cannot use: it reads as 50"},
        {"Capacity", [](CoinTrailSpawner* t) { t->Capacity = INT32_MAX; },
         [](CoinTrailSpawner* t) { EXPECT_EQ(ListCount(t->Slots), 20); },
         "A value read in field Capacity is damaged: the value 2147483647, which is none of its values 0 to 4096: it "
         "reads as 20"},
        {"Capacity", [](CoinTrailSpawner* t) { t->Capacity = -1; }, [](CoinTrailSpawner* t) { EXPECT_EQ(t->Capacity, 20); },
         "A value read in field Capacity is damaged: the value -1, which is none of its values 0 to 4096: it reads as 20"},
        {"a far lead within any scene", [](CoinTrailSpawner* t) { t->Lead = 1e6f; },
         [](CoinTrailSpawner* t) { EXPECT_EQ(t->Lead, 1e6f); }, nullptr},
        {"no coins", [](CoinTrailSpawner* t) { t->Capacity = 0; },
         [](CoinTrailSpawner* t) { EXPECT_EQ(ListCount(t->Slots), 0); }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        scenetest::ClearLog();
        CoinTrailSpawner* trail = AddTrail(c.damage);
        c.check(trail);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // An assertion and not an expectation, because the line below reads the first entry. It
        // also pins the count: one message for a damaged value, none for a kept one.
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
            EXPECT_EQ(log[0].message, c.line);
    }
}

TEST_F(CoinTrailTest, OnASlopeEveryCoinHoversAboveTheSurface)
{
    ListClear(m_Slope->Chunks);
    std::vector<float> heights;
    // A steady climb with a bump of 2 at every multiple of 7, so a coin that followed the general
    // slope and not the surface below it would miss the height.
    for (int32_t x = -20; x <= 200; ++x)
        heights.push_back(0.3f * float(x) + (x % 7 == 0 ? 2.0f : 0.0f));
    AddChunk(-20, heights);
    // At 40 the player's band would be 30 to 50, while the coins here stay below 25. On a slope
    // the surface sets the height, not the player.
    StandIn(V(0.0f, 40.0f));
    CoinTrailSpawner* trail = AddTrail([](CoinTrailSpawner*) {});
    Frame();
    ASSERT_GT(trail->ActiveCount, 3);
    for (const Vector3& coin : Coins(trail))
    {
        float surface = 0.0f;
        ASSERT_TRUE(m_Slope->TryGetSurfaceHeight(coin.x, surface));
        EXPECT_FLOAT_EQ(coin.y, surface + 3.0f);
        // A coin is added while the trail's end is still short of 50, and the longest jump is 15,
        // so no coin can reach 65.
        EXPECT_LT(coin.x, 50.0f + 15.0f) << "placed while short of the horizon";
    }
    // The trail reaches the horizon: a player standing still gets no more.
    const int32_t count = trail->ActiveCount;
    Frame();
    EXPECT_EQ(trail->ActiveCount, count);
}

TEST_F(CoinTrailTest, ACoinExactlyTheDespawnDistanceBehindStaysAndOneFartherIsReplacedAheadAtOnce)
{
    // Extends the flat ground from 40 to 240, so that the replacement coin near 96 has a surface
    // to hover over.
    AddFlatChunk(40, 0.0f, 200);
    Player* player = StandIn(V(0.0f, 0.5f));
    CoinTrailSpawner* trail = AddTrail([](CoinTrailSpawner* t) {
        t->Capacity = 3;
        // With a chance of 1 each gap is the short 3, which makes the positions exact: the first
        // coin is at the lead of 20 plus 3, then 26 and 29.
        t->ShortGapChance = 1.0f;
    });
    Frame();
    auto xs = [&] {
        std::vector<float> at;
        for (const Vector3& coin : Coins(trail))
            at.push_back(coin.x);
        // The replacement can take the slot of the coin that left, so the slots are no longer in
        // order of x.
        std::sort(at.begin(), at.end());
        return at;
    };
    EXPECT_EQ(xs(), (std::vector<float>{23, 26, 29}));
    Coin* first = ListAt(trail->Slots, 0);
    player->get_transform()->set_position(V(73.0f, 0.5f));
    Frame();
    EXPECT_EQ(xs(), (std::vector<float>{23, 26, 29}));
    // The coin at 23 is now 50.5 behind, over the limit of 50 that it met exactly at 73. Its
    // replacement starts from the player's lead and not from the last coin: 73.5 + 20 + 3 = 96.5.
    player->get_transform()->set_position(V(73.5f, 0.5f));
    Frame();
    EXPECT_EQ(xs(), (std::vector<float>{26, 29, 96.5f}));
    EXPECT_FALSE(QE::Object::op_Implicit(first)) << "the coin left behind is destroyed";
}
} // namespace spawnertest
