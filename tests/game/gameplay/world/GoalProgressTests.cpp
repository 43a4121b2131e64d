// The goal progress bases: the counted goal's steps and texts, the distance
// goal's stretches in its three modes, the height goal's text and the timed
// goal's suffix, with the stored progress under each goal's name.
#include "GoalTestSupport.h"
#include "game/gameplay/skier/PlayerSkierVariant.h"

namespace worldtest
{
namespace
{

TEST_F(GoalTest, ACountedGoalsTextFollowsItsTargetCountBestAndTheRun)
{
    struct Case
    {
        const char* name;
        int32_t target;
        bool cumulative;
        int32_t count;
        int32_t best;
        int32_t stored;
        int32_t state;
        const char* expected;
    };
    const int32_t play = GameController::kStatePlaying;
    const int32_t title = GameController::kStateTitle;
    // While playing, the remaining count is shown once something has been counted: 3 - 1 gives "2
    // to go". With a count of 0, or outside a run for a goal that is not cumulative, the best is
    // shown instead, but only from 2 up. The last row has count and best at 0, so only the stored
    // 3 can tell that the goal is done.
    const Case cases[] = {
        {"One", 1, false, 0, 5, 0, play, "Jump"},
        {"OneCumulative", 1, true, 0, 0, 0, play, "Jump"},
        {"Cumulative", 3, true, 1, 1, 1, title, "Jump (2 to go)"},
        {"InRun", 3, false, 1, 1, 1, play, "Jump (2 to go)"},
        {"InRunNothingYet", 3, false, 0, 2, 2, play, "Jump (best: 2)"},
        {"AtTitleBestTwo", 5, false, 1, 2, 2, title, "Jump (best: 2)"},
        {"AtTitleBestOne", 5, false, 1, 1, 1, title, "Jump"},
        {"RunOver", 5, false, 1, 1, 1, GameController::kStateRunOver, "Jump"},
        {"Completed", 3, true, 0, 0, 3, play, "Jump"},
    };
    for (const Case& c : cases)
    {
        m_Controller->State = c.state;
        // Stored before the goal is added, because a goal reads its progress under its own name at
        // that point. Each row needs a different name, or it would start from the values of
        // another.
        AppManager::SetInt(mrt::StringNew(c.name), c.stored);
        TriggerUseGoal* goal = AddGoal<TriggerUseGoal>(c.name, [&](TriggerUseGoal* g) {
            g->Description = mrt::StringNew("Jump");
            g->Target = c.target;
            g->Cumulative = c.cumulative;
        });
        // Replaces what was just loaded, so a row can combine count, best and stored value freely.
        goal->Count = c.count;
        goal->Best = c.best;
        EXPECT_EQ(Text(goal), c.expected) << c.name;
    }
}

TEST_F(GoalTest, ACountedGoalStepsSavesCompletesPastItsTargetAndThenIgnoresProgress)
{
    TriggerUseGoal* goal = AddGoal<TriggerUseGoal>("Uses", [](TriggerUseGoal* g) { g->Target = 3; });
    Hold(AddStill("Runner", V(0.0f, 5.0f)), V(0.0f, 5.0f));
    goal->AddProgress(1);
    EXPECT_EQ(goal->get_Count(), 1);
    EXPECT_EQ(StoredInt(goal), 1) << "every step is saved";
    EXPECT_FALSE(goal->IsNew());
    EXPECT_TRUE(m_Effect->get_emit());
    EXPECT_TRUE(Active(goal));

    // 1 + 5 passes the target of 3: complete in that step.
    goal->AddProgress(5);
    EXPECT_FALSE(Active(goal));
    EXPECT_TRUE(goal->IsCompleted());
    // The count is cut off at the target, so 3 is stored and not 6.
    EXPECT_EQ(StoredInt(goal), 3);

    m_Effect->set_emit(false);
    // The 7 and the switched-off effect are markers: another save would put a different number in
    // its place, and another effect would turn emit back on.
    AppManager::SetInt(goal->get_name(), 7);
    goal->AddProgress(1);
    EXPECT_EQ(goal->get_Count(), 3);
    EXPECT_EQ(StoredInt(goal), 7) << "no save at the target";
    EXPECT_FALSE(m_Effect->get_emit()) << "no effect at the target";
}

// A count near the top of its range (a goal with a huge target, or a stored
// count from a save) stops at the range's end instead of wrapping negative.
TEST_F(GoalTest, ACountedGoalsCountStopsAtTheEndOfItsRange)
{
    TriggerUseGoal* goal = AddGoal<TriggerUseGoal>("Huge", [](TriggerUseGoal* g) { g->Target = INT32_MAX; });
    Hold(AddStill("Runner", V(0.0f, 5.0f)), V(0.0f, 5.0f));
    // Adding 1000 to this would pass INT32_MAX by 997. The count must stop at the limit, which is
    // also the target, so the goal completes in the same step.
    goal->Count = INT32_MAX - 3;
    goal->AddProgress(1000);
    EXPECT_EQ(goal->get_Count(), INT32_MAX);
    EXPECT_EQ(goal->Best, INT32_MAX);
    EXPECT_TRUE(goal->IsCompleted());
}

TEST_F(GoalTest, ACountedGoalLoadsItsBestAndCountsOnOnlyWhenCumulative)
{
    AppManager::SetInt(mrt::StringNew("Plain"), 2);
    AppManager::SetInt(mrt::StringNew("Carried"), 2);
    TriggerUseGoal* plain = AddGoal<TriggerUseGoal>("Plain", [](TriggerUseGoal* g) { g->Target = 5; });
    TriggerUseGoal* carried = AddGoal<TriggerUseGoal>("Carried", [](TriggerUseGoal* g) {
        g->Target = 5;
        g->Cumulative = true;
    });
    // Both goals load a stored 2. The plain one takes it only as its best and counts from 0; the
    // cumulative one also goes on counting from it.
    EXPECT_EQ(plain->get_Count(), 0);
    EXPECT_EQ(plain->Best, 2);
    EXPECT_EQ(carried->get_Count(), 2);
    // The count becomes 1, below the best of 2, so the stored value has to stay.
    plain->AddProgress(1);
    EXPECT_EQ(StoredInt(plain), 2) << "the stored best only grows";
}

class DistanceGoalTest : public GoalTest
{
protected:
    // The shared settings are made first, so more can override any of them. Most tests ride far
    // less than the target of 100, which keeps the goal active while they look at it.
    DistanceGoal* AddDistance(const char* name, DistanceGoal::DistanceMode mode, const std::function<void(DistanceGoal*)>& more = {})
    {
        return AddGoal<DistanceGoal>(name, [&](DistanceGoal* g) {
            g->Mode = mode;
            g->Target = 100.0f;
            g->Description = mrt::StringNew("Ride");
            if (more)
                more(g);
        });
    }
    // One frame with the player at x.
    void At(Player* player, float x)
    {
        // Each call gives the goal one sample, and the distance added is the difference from the
        // previous sample. A first call therefore only marks the start.
        Hold(player, V(x, 5.0f));
        Frame();
    }
};

TEST_F(DistanceGoalTest, AStreakStartsWithoutDistanceEndsOnAFailedFilterAndKeepsOnlyALongerBest)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    DistanceGoal* goal = AddDistance("Streak", DistanceGoal::kModeStreak);
    At(player, 0.0f);
    EXPECT_TRUE(goal->Tracking);
    EXPECT_FLOAT_EQ(goal->Total, 0.0f) << "the first sample adds nothing";
    At(player, 3.0f);
    At(player, 7.0f);
    EXPECT_FLOAT_EQ(goal->Total, 7.0f);
    EXPECT_FLOAT_EQ(StoredFloat(goal), 7.0f);
    EXPECT_EQ(Text(goal), "Ride (93 m to go)");

    // The name no longer matches, so the frame at 20 fails the filter: the 13 units from 7 to 20
    // are not added, the total returns to 0 and the 7 survives as the best.
    goal->PlayerName = mrt::StringNew("someone else");
    At(player, 20.0f);
    EXPECT_FALSE(goal->Tracking);
    EXPECT_FLOAT_EQ(goal->Total, 0.0f);
    EXPECT_FLOAT_EQ(goal->Best, 7.0f);
    EXPECT_EQ(Text(goal), "Ride (best: 7 m)");

    goal->PlayerName = nullptr;
    // This sample only marks the new start, so the way from 20 to 30 is not counted and the next
    // one adds 32 - 30 = 2.
    At(player, 30.0f);
    At(player, 32.0f);
    EXPECT_FLOAT_EQ(goal->Total, 2.0f) << "a new stretch from the first sample after the break";
    goal->EndStreak();
    EXPECT_FLOAT_EQ(goal->Best, 7.0f) << "a shorter stretch leaves the best";
    EXPECT_FLOAT_EQ(StoredFloat(goal), 7.0f);
}

TEST_F(DistanceGoalTest, RunModeIsNotCutByFailedFramesAndStartsAtZeroEachRun)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    DistanceGoal* goal = AddDistance("Run", DistanceGoal::kModeRun);
    At(player, 0.0f);
    At(player, 4.0f);
    // The failed frame keeps the total but interrupts the measuring. The first 4 units count, the
    // ways to 50 and to 60 do not, and 60 to 62 adds 2, giving 6.
    goal->PlayerName = mrt::StringNew("someone else");
    At(player, 50.0f);
    goal->PlayerName = nullptr;
    At(player, 60.0f);
    At(player, 62.0f);
    EXPECT_FLOAT_EQ(goal->Total, 6.0f);
    // Loading again is how a new run begins for the goal: the total returns to 0 while the best
    // comes back from the stored 6.
    goal->LoadProgress();
    EXPECT_FLOAT_EQ(goal->Total, 0.0f);
    EXPECT_FLOAT_EQ(goal->Best, 6.0f);
}

TEST_F(DistanceGoalTest, AllRunsModeResumesFromTheStoredDistanceAndCompletesAtTheTarget)
{
    // Must be stored before the goal is added. From 95, riding to 4 gives 99 and leaves the goal
    // open; riding to 6 gives 101 and completes it.
    AppManager::SetFloat(mrt::StringNew("AllRuns"), 95.0f);
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    DistanceGoal* goal = AddDistance("AllRuns", DistanceGoal::kModeAllRuns);
    EXPECT_FLOAT_EQ(goal->Total, 95.0f);
    At(player, 0.0f);
    At(player, 4.0f);
    EXPECT_TRUE(Active(goal));
    At(player, 6.0f);
    EXPECT_FALSE(Active(goal));
    EXPECT_TRUE(goal->IsCompleted());
}

TEST_F(DistanceGoalTest, WithRequireVariantOnlyTheCrashFormCounts)
{
    struct Case
    {
        bool variant;
        float expected;
    };
    for (const Case c : {Case{false, 0.0f}, Case{true, 5.0f}})
    {
        Player* player = c.variant ? static_cast<Player*>(AddStill<PlayerSkierVariant>("Crashed", V(0.0f, 5.0f)))
                                   : static_cast<Player*>(AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f)));
        // The two passes use different goal names, so the distance stored by one cannot be loaded
        // by the other.
        DistanceGoal* goal = AddDistance(c.variant ? "Variant" : "Plain", DistanceGoal::kModeRun,
                                         [](DistanceGoal* g) { g->RequireVariant = true; });
        At(player, 0.0f);
        At(player, 5.0f);
        EXPECT_FLOAT_EQ(goal->Total, c.expected) << c.variant;
        // The goal and its player are switched off before the next pass, so that it measures its
        // own player and not the one left from this pass.
        goal->get_gameObject()->SetActive(false);
        player->get_gameObject()->SetActive(false);
    }
}

TEST_F(DistanceGoalTest, AFormReplacementEndsTheStretchWhenAsked)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    DistanceGoal* goal = AddDistance("Forms", DistanceGoal::kModeStreak, [](DistanceGoal* g) { g->EndStreakOnFormChange = true; });
    At(player, 0.0f);
    At(player, 3.0f);
    // The same player stands for the old and the new form, so the event itself must end the
    // stretch, not a change of player. The 3 units ridden so far become the best.
    Player::Statics().FormReplaced->Invoke(player, player);
    EXPECT_FALSE(goal->Tracking);
    EXPECT_FLOAT_EQ(goal->Best, 3.0f);
    goal->get_gameObject()->SetActive(false);
    EXPECT_EQ(Player::Statics().FormReplaced, nullptr) << "the handler leaves with the goal";
}

TEST_F(GoalTest, AHeightGoalShowsTheRemainingHeightOnlyFromOneUnitUp)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    HeightGoal* goal = AddGoal<HeightGoal>("High", [](HeightGoal* g) {
        g->Target = 10.0f;
        g->Description = mrt::StringNew("Fly");
    });
    Hold(player, V(0.0f, 6.5f));
    Frame();
    // The height is meant to be measured in the air, so this has to hold before the values below
    // mean anything.
    ASSERT_FALSE(player->body->get_IsGrounded());
    EXPECT_FLOAT_EQ(goal->Current, 6.5f);
    // The missing 3.5 is shown as 4, while further down the best of 6.5 is shown as 6.
    EXPECT_EQ(Text(goal), "Fly (4 m to go)");
    EXPECT_FLOAT_EQ(StoredFloat(goal), 6.5f);

    // Below one unit the text stops giving the remaining height and falls back to the best,
    // although the current height is still updated.
    Hold(player, V(0.0f, 0.9f));
    Frame();
    EXPECT_FLOAT_EQ(goal->Current, 0.9f);
    EXPECT_EQ(Text(goal), "Fly (best: 6 m)");

    // 12 is past the target of 10, so the goal completes and its text is the bare description.
    Hold(player, V(0.0f, 12.0f));
    Frame();
    EXPECT_FALSE(Active(goal));
    EXPECT_EQ(Text(goal), "Fly");
}

TEST_F(GoalTest, ATimedGoalUsesTheEmptySuffixExactlyForOne)
{
    struct Case
    {
        const char* name;
        int32_t state;
        float total;
        float stored;
        const char* expected;
    };
    const int32_t play = GameController::kStatePlaying;
    const int32_t title = GameController::kStateTitle;
    // No target is set, so the rows rely on the default of 10. Remaining time is rounded up (10 -
    // 8.5 = 1.5 reads as 2) and the best is rounded down (1.5 reads as 1); the ending follows the
    // rounded number. With nothing played or stored, only the description is shown.
    const Case cases[] = {
        {"Nine", play, 9.0f, 0.0f, "Slide (1 second to go)"},
        {"Eight", play, 8.5f, 0.0f, "Slide (2 seconds to go)"},
        {"Nothing", play, 0.0f, 0.0f, "Slide"},
        {"StoredOne", title, 0.0f, 1.5f, "Slide (best: 1 second)"},
        {"StoredThree", title, 0.0f, 3.0f, "Slide (best: 3 seconds)"},
        {"Unplayed", title, 0.0f, 0.0f, "Slide"},
    };
    for (const Case& c : cases)
    {
        m_Controller->State = c.state;
        AppManager::SetFloat(mrt::StringNew(c.name), c.stored);
        BellyslideTimeGoal* goal = AddGoal<BellyslideTimeGoal>(c.name, [](BellyslideTimeGoal* g) {
            g->Description = mrt::StringNew("Slide");
        });
        // Set after the goal has been added, since loading would otherwise overwrite it.
        goal->Total = c.total;
        EXPECT_EQ(Text(goal), c.expected) << c.name;
    }
}

TEST_F(GoalTest, ATimedGoalStoresItsRunningTotalAndCompletesAtItsTarget)
{
    BellyslideTimeGoal* goal = AddGoal<BellyslideTimeGoal>("Slide", [](BellyslideTimeGoal* g) { g->Target = 2.0f; });
    goal->AddTime(1.5f);
    EXPECT_FLOAT_EQ(StoredFloat(goal), 1.5f);
    goal->LoadProgress();
    EXPECT_FLOAT_EQ(goal->Total, 0.0f) << "not cumulative";
    goal->AddTime(0.5f);
    // Unlike the best of a distance goal, the stored time may shrink: the 0.5 of this run replaces
    // the earlier 1.5.
    EXPECT_FLOAT_EQ(StoredFloat(goal), 0.5f) << "a later run overwrites the total";
    // 0.5 + 1.5 lands exactly on the target of 2, and reaching it is enough; it need not be
    // passed.
    goal->AddTime(1.5f);
    EXPECT_FALSE(Active(goal));
    EXPECT_FLOAT_EQ(StoredFloat(goal), 2.0f);
}
} // namespace
} // namespace worldtest
