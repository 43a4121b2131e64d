// Goal kinds on world and controller events, raised directly, and on the
// current player's place every frame: what each kind listens to, the run
// distance threshold of pickups and hazards, the name and tag tests, the
// early run end, the stretch cut by an obstacle or a tap, the run started
// with the view spawner on, and episodes above or below the surface.
#include "GoalKindTestSupport.h"
#include "game/ManagedList.h"

namespace worldtest
{
namespace
{
// Each test adds goals with small targets, invokes an event's delegate or moves the player by
// hand, then reads the goal's counters. An event check needs no frame, because the delegate
// reaches the goal during the call. Goals that follow the player's place or the controller's state
// see a change only once a frame has run. The goals, the controller and the class-wide event
// delegates are shared within a test, so counts add up from step to step and the order of the
// steps matters.
class WorldGoalTest : public GoalKindTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the world setup overwrites the rank manager's class-wide state,
        // and a manager added earlier would lose whatever it had stored there.
        GoalKindTest::SetUp();
        // Offering a goal reads the rank.
        Add<RankManager>("Ranks");
    }
    // Adds a new inactive breakable on every call, with the same text as object name and as
    // KindName. It serves only as an event argument, so it never has to wake.
    Breakable* Obstacle(const char* kind)
    {
        return Add<Breakable>(kind, [&](Breakable* b) { b->KindName = T(kind); }, false);
    }
    // Teleports the player and zeroes its velocity before the frame runs, so the distance a goal
    // sees between two calls comes from the given points and not from leftover motion.
    void At(Player* player, float x, float y = 5.0f)
    {
        Hold(player, V(x, y));
        Frame();
    }
};

TEST_F(WorldGoalTest, EachKindListensToItsEventsWhileEnabledAndNoLongerOnceCompleted)
{
    // The goal type cannot be deduced from the arguments, hence the explicit operator() calls
    // below. The result is a factory: no goal exists until it is called. It copies configure
    // because it outlives this call, while name stays a bare pointer and so must be a string
    // literal.
    auto goal = [this]<class G>(const char* name, std::function<void(G*)> configure = {}) -> std::function<Goal*()> {
        return [this, name, configure]() -> Goal* { return AddGoal<G>(name, configure); };
    };
    // Each row pairs a factory with the events its goal should listen to. An option can widen the
    // list, as EndStreakOnFormChange adds FormReplaced. The two surface goals expect an empty
    // list, since they work from the player's place alone.
    const std::vector<SubscriptionCase> cases = {
        {"obstacle-free distance", goal.operator()<ObstacleFreeDistanceGoal>("ObstacleFree"), {"Broken"}},
        {"obstacle-free distance cut by a form change",
         goal.operator()<ObstacleFreeDistanceGoal>("ObstacleFreeForms",
                                                   [](ObstacleFreeDistanceGoal* g) { g->EndStreakOnFormChange = true; }),
         {"Broken", "FormReplaced"}},
        {"no-tap distance", goal.operator()<NoTapDistanceGoal>("NoTap"), {"ScreenHeld"}},
        {"broken obstacles", goal.operator()<BreakObstacleGoal>("Break"), {"Broken"}},
        {"spawner run", goal.operator()<SpawnerRunGoal>("SpawnerRun"), {"PlayerSpawned"}},
        {"pass zone", goal.operator()<PassZoneGoal>("Pass"), {"Passed"}},
        {"level pickup", goal.operator()<LevelPickupGoal>("Pickup"), {"Taken"}},
        {"hazard", goal.operator()<HazardGoal>("Hazard"), {"Hit"}},
        {"close call", goal.operator()<CloseCallGoal>("CloseCall"), {"NearMiss"}},
        {"early end", goal.operator()<EarlyEndGoal>("EarlyEnd"), {"FinishFormSpawned"}},
        {"pop target", goal.operator()<PopTargetGoal>("Pop"), {"Popped"}},
        {"below the surface", goal.operator()<BelowSurfaceGoal>("Below"), {}},
        {"above the surface", goal.operator()<AboveSurfaceGoal>("Above"), {}},
    };
    ExpectSubscriptions(cases);
}

TEST_F(WorldGoalTest, PickupsAndHazardsCountFromARunDistanceOfTen)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    // The goal's HazardName is compared with the Name field, here in lower case, and not with the
    // name of the scene object.
    Hazard* spikes = Add<Hazard>("Spikes", [](Hazard* h) { h->Name = T("spikes"); }, false);
    Hazard* ice = Add<Hazard>("Ice", [](Hazard* h) { h->Name = T("ice"); }, false);
    // The target stays above the highest count expected, 2, because a completed goal stops
    // listening and later events would go unnoticed.
    LevelPickupGoal* pickups = AddGoal<LevelPickupGoal>("Pickups", [](LevelPickupGoal* g) { g->Target = 10; });
    HazardGoal* hazards = AddGoal<HazardGoal>("Hazards", [](HazardGoal* g) {
        g->Target = 10;
        g->HazardName = T("spikes");
    });
    HazardGoal* asSnowball = AddGoal<HazardGoal>("SnowballHazards", [](HazardGoal* g) {
        g->Target = 10;
        g->Form = 1;
    });
    struct Case
    {
        // The expected count is a running total over the rounds: 9.99 adds nothing, exactly 10
        // adds the first and 250 the second.
        float distance;
        int32_t count;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{9.99f, 0}, Case{10.0f, 1}, Case{250.0f, 2}})
    {
        // Only the controller's distance changes while the player stays at x 0, so the threshold
        // must be read from the controller.
        m_Controller->runDistance = c.distance;
        BoostPickup::Statics().Taken->Invoke(player);
        Hazard::Statics().Hit->Invoke(player, spikes);
        // A second hit in the same round: without the name filter the hazard count at distance 10
        // would be 2 and not 1.
        Hazard::Statics().Hit->Invoke(player, ice);
        EXPECT_EQ(pickups->get_Count(), c.count) << c.distance;
        EXPECT_EQ(hazards->get_Count(), c.count) << c.distance << ": only the named hazard";
    }
    EXPECT_EQ(asSnowball->get_Count(), 0) << "the runner is no snowball";
}

TEST_F(WorldGoalTest, NameAndTagFiltersOfBrokenObstaclesAndPoppedTargets)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f));
    // Kept in a local for the whole test, since the table below holds pointers into this string.
    const std::string name = ToUtf8(skier->get_Name());
    Breakable* tree = Obstacle("tree");
    Breakable* rock = Obstacle("rock");
    PopTarget* balloon = Add<PopTarget>("Balloon", [](PopTarget* p) { p->Name = T("balloon"); }, false);
    // With anyMatch off, name and tag must both fit: the right name without the hat fails, with
    // the hat it counts. With anyMatch on, one is enough: the name "other" counts with the hat and
    // fails without it.
    struct Case
    {
        const char* playerName;
        const char* tag;
        bool anyMatch;
        bool wearsHat;
        bool counts;
    };
    const Case cases[] = {
        {name.c_str(), "hat", false, false, false}, {name.c_str(), "hat", false, true, true},
        {"other", "hat", true, true, true},         {"other", "hat", true, false, false},
        {"", "hat", true, false, true},             {"", "", false, false, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // Set again for every case before the events are raised, so a hat worn in one case does
        // not carry over to the next.
        skier->gearSlots = Slots({c.wearsHat ? "hat" : nullptr});
        const std::string breakName = "Break" + std::to_string(index);
        // The index rises here, after both names are built, so the failure messages count cases
        // from 1 while the goals are named from 0.
        const std::string popName = "Pop" + std::to_string(index++);
        BreakObstacleGoal* breaks = AddGoal<BreakObstacleGoal>(breakName.c_str(), [&](BreakObstacleGoal* g) {
            g->Target = 10;
            g->KindName = T("tree");
            g->PlayerName = T(c.playerName);
            g->PlayerTag = T(c.tag);
            g->AnyMatch = c.anyMatch;
        });
        PopTargetGoal* pops = AddGoal<PopTargetGoal>(popName.c_str(), [&](PopTargetGoal* g) {
            g->Target = 10;
            g->TargetName = T("balloon");
            g->PlayerName = T(c.playerName);
            g->PlayerTag = T(c.tag);
            g->AnyMatch = c.anyMatch;
        });
        Breakable::Statics().Broken->Invoke(skier, tree);
        Breakable::Statics().Broken->Invoke(skier, rock);
        PopTarget::Statics().Popped->Invoke(skier, balloon);
        EXPECT_EQ(breaks->get_Count(), c.counts ? 1 : 0) << index << ": the tree only";
        EXPECT_EQ(pops->get_Count(), c.counts ? 1 : 0) << index;
        // A disabled goal no longer listens, which leaves the next case's events to its own pair
        // of goals.
        breaks->set_enabled(false);
        pops->set_enabled(false);
    }
}

TEST_F(WorldGoalTest, PassedGatesCountByNameAndUnderTheSectionWhenAsked)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    GateTrigger* arch = Add<GateTrigger>("Arch", [](GateTrigger* g) { g->Name = T("arch"); }, false);
    GateTrigger* flag = Add<GateTrigger>("Flag", [](GateTrigger* g) { g->Name = T("flag"); }, false);
    PassZoneGoal* under = AddGoal<PassZoneGoal>("Under", [](PassZoneGoal* g) {
        g->Target = 10;
        g->ZoneName = T("arch");
        g->RequireFlag = true;
    });
    CloseCallGoal* escapes = AddGoal<CloseCallGoal>("Escapes", [](CloseCallGoal* g) { g->Target = 10; });
    // The first pass has the right gate but not the flag, the second the flag but the wrong gate.
    // Only the third meets both conditions, so the count is 1.
    GateTrigger::Statics().Passed->Invoke(player, arch, false);
    GateTrigger::Statics().Passed->Invoke(player, flag, true);
    GateTrigger::Statics().Passed->Invoke(player, arch, true);
    NearMissReward::Statics().NearMiss->Invoke(player);
    EXPECT_EQ(under->get_Count(), 1);
    EXPECT_EQ(escapes->get_Count(), 1);
}

TEST_F(WorldGoalTest, AnEarlyEndCountsRunsEndingBeforeItsPosition)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    EarlyEndGoal* goal = AddGoal<EarlyEndGoal>("EarlyEnd", [](EarlyEndGoal* g) {
        g->Target = 10;
        g->MaxX = 500.0f;
    });
    EarlyEndGoal* any = AddGoal<EarlyEndGoal>("AnyEnd", [](EarlyEndGoal* g) { g->Target = 10; });
    for (float x : {499.0f, 500.0f, 501.0f})
    {
        Hold(player, V(x, 5.0f));
        // No frame runs between the move and the event, so the goal has to take the player's
        // position at the moment the event is raised. The limit is exclusive: an end at exactly
        // 500 does not count.
        m_Controller->FinishFormSpawned->Invoke(player);
    }
    EXPECT_EQ(goal->get_Count(), 1) << "x 499 only";
    EXPECT_EQ(any->get_Count(), 3) << "a negative position counts every end";

    Hold(player, V(499.0f, 5.0f));
    EXPECT_TRUE(goal->IsAvailable());
    Hold(player, V(500.0f, 5.0f));
    EXPECT_FALSE(goal->IsAvailable()) << "past the position during a run";
    EXPECT_FALSE(any->IsAvailable()) << "never offered during a run by default";
    // The player is still at x 500, so the state alone turns the answer around. The checks above
    // depend on the controller still being in play.
    m_Controller->State = GameController::kStateTitle;
    EXPECT_TRUE(any->IsAvailable()) << "before a run";
}

TEST_F(WorldGoalTest, AListedObstacleOrATapEndsTheStretch)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    ObstacleFreeDistanceGoal* clear = AddGoal<ObstacleFreeDistanceGoal>("Clear", [](ObstacleFreeDistanceGoal* g) {
        g->Target = 100.0f;
        g->Kinds = Names({"tree", "fence"});
    });
    NoTapDistanceGoal* noTap = AddGoal<NoTapDistanceGoal>("NoTap", [](NoTapDistanceGoal* g) { g->Target = 100.0f; });
    // The first frame only fixes the starting point. The next two add 3 and 4, which gives the
    // total of 7.
    At(player, 0.0f);
    At(player, 3.0f);
    At(player, 7.0f);
    // Stops the test on failure, because every check below starts from a stretch of 7.
    ASSERT_FLOAT_EQ(clear->Total, 7.0f);
    Breakable::Statics().Broken->Invoke(player, Obstacle("rock"));
    EXPECT_FLOAT_EQ(clear->Total, 7.0f) << "an unlisted kind changes nothing";
    Breakable::Statics().Broken->Invoke(player, Obstacle("fence"));
    EXPECT_FLOAT_EQ(clear->Total, 0.0f);
    EXPECT_FLOAT_EQ(clear->Best, 7.0f) << "the stretch became the best";
    // The fence cut only the other goal: this one does not listen to broken obstacles and keeps
    // its stretch until the screen is held.
    EXPECT_FLOAT_EQ(noTap->Total, 7.0f);
    m_Controller->ScreenHeld->Invoke(player);
    EXPECT_FLOAT_EQ(noTap->Total, 0.0f);
    EXPECT_FLOAT_EQ(noTap->Best, 7.0f);
}

TEST_F(WorldGoalTest, ASpawnerRunCountsOnlyARunSpawnedWithTheSpawnerOnAndPlayedUntilItTurnsOff)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    ViewSpawner* spawner = ViewSpawner::get_Instance();
    SpawnerRunGoal* goal = AddGoal<SpawnerRunGoal>("SpawnerRun", [](SpawnerRunGoal* g) { g->Target = 10; });

    // The setup leaves the spawner on, so it has to be switched off before the first spawn.
    spawner->set_IsActive(false);
    EXPECT_FALSE(goal->IsAvailable()) << "during a run without the spawner";
    m_Controller->PlayerSpawned->Invoke(player);
    Frame();
    // Switching the spawner on after the spawn does not arm the goal, so the switch back off has
    // nothing to count.
    spawner->set_IsActive(true);
    Frame();
    spawner->set_IsActive(false);
    Frame();
    EXPECT_EQ(goal->get_Count(), 0) << "spawned while the spawner was off";

    spawner->set_IsActive(true);
    EXPECT_TRUE(goal->IsAvailable());
    m_Controller->PlayerSpawned->Invoke(player);
    Frame();
    EXPECT_TRUE(goal->Armed);
    m_Controller->State = GameController::kStatePaused;
    Frame();
    EXPECT_FALSE(goal->Armed) << "pausing disarms";
    // Play resumes before the spawner goes off, so the count of 0 can only come from the disarming
    // and not from the paused state.
    m_Controller->State = GameController::kStatePlaying;
    spawner->set_IsActive(false);
    Frame();
    EXPECT_EQ(goal->get_Count(), 0);

    spawner->set_IsActive(true);
    m_Controller->PlayerSpawned->Invoke(player);
    Frame();
    spawner->set_IsActive(false);
    Frame();
    // Spawned with the spawner on, a frame in play, then the spawner off: the full sequence counts
    // once. The goal disarms with it, so another count needs a new spawn.
    EXPECT_EQ(goal->get_Count(), 1);
    EXPECT_FALSE(goal->Armed);
}

TEST_F(WorldGoalTest, EpisodesAboveOrBelowTheSurfaceCountOnTheirFirstFrameOutside)
{
    AddSection(0.0f, 21, 3.0f, 1.0f); // x 0 .. 20, top 3, underside 1
    // At y 2 the player starts between the underside at 1 and the top at 3, where neither goal has
    // an episode running.
    Player* player = AddStill("Runner", V(5.0f, 2.0f));
    AboveSurfaceGoal* above = AddGoal<AboveSurfaceGoal>("Above", [](AboveSurfaceGoal* g) { g->Target = 10; });
    BelowSurfaceGoal* below = AddGoal<BelowSurfaceGoal>("Below", [](BelowSurfaceGoal* g) { g->Target = 10; });
    for (int episode = 1; episode <= 3; ++episode)
    {
        // Heights 6 and 4 both lie over the top at 3 and belong to one episode, even though x
        // moves from 5 to 8. The return to y 2 ends it.
        At(player, 5.0f, 6.0f);
        At(player, 8.0f, 4.0f);
        EXPECT_EQ(above->get_Count(), episode - 1) << "never while the episode lasts";
        At(player, 8.0f, 2.0f);
        EXPECT_EQ(above->get_Count(), episode) << "on the first frame outside";
    }
    // A further frame outside must not count the finished episode again.
    At(player, 8.0f, 2.0f);
    EXPECT_EQ(above->get_Count(), 3);

    At(player, 6.0f, 0.5f);
    At(player, 6.0f, 2.0f);
    EXPECT_EQ(below->get_Count(), 1);
    At(player, 6.0f, 0.5f);
    Player::Statics().Current = nullptr;
    // This frame has to run while there is no current player. If the player were restored first,
    // the goal would never notice the loss and the return to y 2 would count as a normal end.
    Frame();
    Player::Statics().Current = player;
    At(player, 6.0f, 2.0f);
    EXPECT_EQ(below->get_Count(), 1) << "an episode ended by losing the player is not counted";
    EXPECT_EQ(above->get_Count(), 3);
}
} // namespace
} // namespace worldtest
