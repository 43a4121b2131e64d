// The run statistics listener through the save facade on a store in the
// test's folder: ground, launch and air distances, form-change chains,
// counted events, and the end-of-run log of improved statistics.
#include "RewardTestSupport.h"

namespace rewardtest
{
namespace
{
mrt::String* S(const std::string& text) { return mrt::StringNew(text.c_str()); }

// Drives the listener by invoking the controller's and the players' delegates directly, then reads
// the results back from the saved statistics. No real run has to be played, so each test picks its
// own positions and distances.
class RunStatsTest : public RewardTest
{
protected:
    void SetUp() override
    {
        RewardTest::SetUp();
        m_Controller->startPosition = V(0.0f, 0.5f);
        m_Stats = Add<RunStatsListener>("Stats", [&](RunStatsListener* l) { configureStats(l); });
        Frame();
        // Drops whatever set-up logged, so that Logged returns lines from the test body alone.
        scenetest::ClearLog();
    }
    // A hook for derived fixtures. It has to be assigned before this SetUp runs, because the
    // listener is created there.
    std::function<void(RunStatsListener*)> configureStats = [](RunStatsListener*) {};
    void State(int32_t state) { m_Controller->StateChanged->Invoke(state); }
    // The run-start state comes first and the spawned player second. Tests that play two runs call
    // this again for the second one.
    void StartRun(Player* player)
    {
        State(GameController::kStateRunStart);
        m_Controller->PlayerSpawned->Invoke(player);
    }
    static int32_t Total(const char* key, const std::string& text) { return AppManager::GetStatTotal(S(key), S(text)); }
    // The largest single amount recorded under the key, where Total is the sum. Amounts of 1 and 2
    // give a Largest of 2 and a Total of 3.
    static int32_t Largest(const char* key, const std::string& text)
    {
        return AppManager::GetStatMaxSingle(S(key), S(text));
    }
    static void MoveTo(Player* player, float x) { player->get_transform()->set_position(V(x, 0.5f)); }
    // Takes the entries out of the log, so a second call returns just what was logged in between.
    // A test can also call it to throw away earlier lines.
    std::vector<std::string> Logged()
    {
        std::vector<std::string> lines;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            lines.push_back(entry.message);
        return lines;
    }

    RunStatsListener* m_Stats = nullptr;
};

TEST_F(RunStatsTest, ARunWithoutFormChangesCreditsOnceAndAFinishedFormIsNotCreditedAgain)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    StartRun(player);
    // From 0 to 37.8 is credited as 37: the fraction is dropped, not rounded.
    MoveTo(player, 37.8f);
    State(GameController::kStateLeave);
    EXPECT_EQ(Total(GameLiterals::kFormDistanceKey, "skier"), 37);

    // Empties the statistics so the second run is not added to the 37 of the first.
    AppManager::ClearStats();
    MoveTo(player, 0.0f);
    StartRun(player);
    // The player still stands at 0, so the 52 credited below can come only from the controller's
    // 52.5 and not from the player's position.
    m_Controller->runDistance = 52.5f;
    m_Controller->RunFinished->Invoke(player);
    EXPECT_EQ(Total(GameLiterals::kFormDistanceKey, "skier"), 52) << "finishing credits the run's distance";
    // If the finished form were still open, leaving at 80 would add to the 52.
    MoveTo(player, 80.0f);
    State(GameController::kStateLeave);
    EXPECT_EQ(Total(GameLiterals::kFormDistanceKey, "skier"), 52) << "and leaving does not credit it again";
}

TEST_F(RunStatsTest, FormChangeChainsCountSameFormRunsAndADismountOrTheDefaultFormResetsThem)
{
    PlayerSkier* skier = AddRunner("Runner", 0.0f);
    PlayerSnowball* a = AddRunner<PlayerSnowball>("A", 0.0f, 1);
    PlayerSnowball* b = AddRunner<PlayerSnowball>("B", 0.0f, 2);
    StartRun(skier);
    PlayerStatics& events = Player::Statics();
    // Both sides of the key are the form id. Since a and b are both snowballs, switching between
    // them in either direction counts under this one key.
    const std::string change = std::string("snowball") + GameLiterals::kFormChangeSeparator + "snowball";
    events.FormReplaced->Invoke(skier, a);
    EXPECT_EQ(Total(GameLiterals::kFormEnteredKey, "snowball"), 1);
    EXPECT_EQ(Total(GameLiterals::kFormChangeKey, std::string("skier") + GameLiterals::kFormChangeSeparator + "snowball"), 0)
        << "no chain from the default form";
    // The chain grows by one per switch and its length is the amount recorded: a to b adds 1, b to
    // a adds 2. That makes the largest 2 and the total 3.
    events.FormReplaced->Invoke(a, b);
    events.FormReplaced->Invoke(b, a);
    EXPECT_EQ(Largest(GameLiterals::kFormChangeKey, change), 2);
    EXPECT_EQ(Total(GameLiterals::kFormChangeKey, change), 3) << "amounts 1, then 2";

    // The dismount ends the chain without adding to the total. The next switch therefore records 1
    // and not 3, taking the total from 3 to 4.
    events.MountedAction->Invoke(a, b);
    events.FormReplaced->Invoke(b, a);
    EXPECT_EQ(Total(GameLiterals::kFormChangeKey, change), 4) << "after the dismount the chain starts at 1";
    EXPECT_EQ(m_Stats->TransformChain, 1);
}

TEST_F(RunStatsTest, DistancesPerFormNeverGoBelowZeroAndTheLaunchFormKeepsItsOwn)
{
    PlayerSkier* skier = AddRunner("Runner", 10.0f);
    PlayerSkierTimed* launch = AddRunner<PlayerSkierTimed>("Launch", 0.0f, 1);
    PlayerSkier* after = AddRunner("After", 0.0f, 2);
    StartRun(skier);
    PlayerStatics& events = Player::Statics();
    // The skier moved back before it changed form.
    MoveTo(launch, 4.0f);
    // The skier began at 10 and the next form stands at 4, a distance of -6, which is held at 0.
    // The entry is still written, as the lookup two lines down checks.
    events.FormChanged->Invoke(skier, launch);
    EXPECT_EQ(Total(GameLiterals::kFormDistanceKey, "skier"), 0);
    EXPECT_TRUE((AppManager::get_MainStore()->FindStat(S(GameLiterals::kFormDistanceKey), S("skier")) != nullptr));

    // The launch form began at 4, so ending at 24.9 gives 20.9 and a credit of 20. The same amount
    // goes under both the form distance and the launch distance key.
    MoveTo(after, 24.9f);
    PlayerSkierTimed::Statics().TimedEnded->Invoke(after);
    EXPECT_EQ(Total(GameLiterals::kFormDistanceKey, "timed"), 20);
    EXPECT_EQ(Total(GameLiterals::kLaunchDistanceKey, "timed"), 20);

    // A piledrive is counted on the switch into it.
    PlayerPiledrive* stuck = AddRunner<PlayerPiledrive>("Stuck", 30.0f, 3);
    // The skier form that took over at 24.9 ends at 30, which is 5.1 and counts as 5. Its earlier
    // credit was 0, so the total is exactly this segment.
    events.FormChanged->Invoke(after, stuck);
    EXPECT_EQ(Total(GameLiterals::kPiledriveKey, ""), 1);
    EXPECT_EQ(Total(GameLiterals::kFormDistanceKey, "skier"), 5);
}

TEST_F(RunStatsTest, AirSegmentsOfAtLeastOneUnitCountAndAFormChangeInTheAirReopensThem)
{
    // No push of its own: the skier flies as it was thrown.
    PlayerSkier* skier = AddRunner<PlayerSkier>("Runner", 0.0f, 0, [](PlayerSkier* p) { p->airPush = p->groundPush = 0.0f; });
    // Starts from the ground, so the first air segment is the hop below and not the runner's
    // initial drop.
    Land(skier);
    StartRun(skier);
    // A short hop: less than a unit along x.
    skier->body->Teleport(0.0f, 1.5f, 0.0f);
    skier->body->velocity = V(1.0f, 0.0f);
    // The loop stops as soon as the listener notices the take-off. The limit of 20 frames keeps a
    // failure from hanging the test.
    for (int i = 0; i < 20 && !m_Stats->IsAirborne; ++i)
        Frame();
    EXPECT_TRUE(m_Stats->IsAirborne);
    Land(skier);
    Frame();
    EXPECT_FALSE(m_Stats->IsAirborne);
    EXPECT_LT(m_Stats->LastAirPosition.x - m_Stats->TakeoffPosition.x, 1.0f);
    EXPECT_GT(m_Stats->LastAirPosition.x - m_Stats->TakeoffPosition.x, 0.1f);
    // A segment under one unit leaves no entry at all, unlike a form distance of 0, which is
    // stored.
    EXPECT_FALSE((AppManager::get_MainStore()->FindStat(S(GameLiterals::kAirDistanceKey), S("skier")) != nullptr));

    // A long jump whose form changes in the air.
    skier->body->Teleport(0.0f, 20.0f, 0.0f);
    skier->body->velocity = V(20.0f, 0.0f);
    for (int i = 0; i < 15; ++i)
        Frame();
    ASSERT_TRUE(m_Stats->IsAirborne);
    // Read before the form changes, because the listener then opens a new segment with its own
    // take-off point.
    const float flown = m_Stats->LastAirPosition.x - m_Stats->TakeoffPosition.x;
    ASSERT_GT(flown, 2.0f);
    // The test raises no form event of its own here. One frame after the ball is added with index
    // 0, the skier's segment has been credited and a new one is open under the ball.
    PlayerSnowball* ball = AddRunner<PlayerSnowball>("Ball", At(skier).x, 0);
    ball->body->Teleport(At(skier).x, 15.0f, 0.0f);
    Frame();
    EXPECT_EQ(Total(GameLiterals::kAirDistanceKey, "skier"), int32_t(std::floor(flown)));
    EXPECT_TRUE(m_Stats->IsAirborne);
    EXPECT_EQ(m_Stats->AirborneForm, ball);
}

TEST_F(RunStatsTest, CountedEventsGoUnderTheirKeysAndABarrierCountsFromTenUnits)
{
    RecordingSkier* skier = AddRunner<RecordingSkier>("Runner", 0.0f);
    StartRun(skier);
    // The limit is inclusive: at 9.99 the barrier is ignored, at exactly 10 it counts.
    m_Controller->runDistance = 9.99f;
    SwingBarrier::Statics().Triggered->Invoke(skier, nullptr);
    EXPECT_EQ(Total(GameLiterals::kBarrierKey, "skier"), 0);
    m_Controller->runDistance = 10.0f;
    SwingBarrier::Statics().Triggered->Invoke(skier, nullptr);
    EXPECT_EQ(Total(GameLiterals::kBarrierKey, "skier"), 1);

    // The flip event adds the number it carries, here 3, while a near miss adds 1.
    FlipReward::Statics().FlipsRewarded->Invoke(skier, 3);
    NearMissReward::Statics().NearMiss->Invoke(skier);
    // The event counts as one whatever its level. The tracked test further down sends level 0 and
    // also gets 1.
    BoostCharge::Statics().LevelReached->Invoke(skier, 1);
    EXPECT_EQ(Total(GameLiterals::kFlipRewardKey, "skier"), 3);
    EXPECT_EQ(Total(GameLiterals::kNearMissKey, "skier"), 1);
    EXPECT_EQ(Total(GameLiterals::kBoostLevelKey, "skier"), 1);

    // A fall back into a form that has no mount name counts nothing.
    PlayerSkierMounted* mounted = AddRunner<PlayerSkierMounted>("Mounted", 0.0f, 1, [](PlayerSkierMounted* m) {
        m->formId = mrt::StringNew("yak");
    });
    // The key text is taken from the form fallen back into, the second argument. The first call
    // has a plain skier there and adds nothing; the second has the mounted form with the id yak.
    Player::Statics().Wiped->Invoke(skier, skier);
    Player::Statics().Wiped->Invoke(skier, mounted);
    EXPECT_EQ(Total(GameLiterals::kFallbackKey, "yak"), 1);
    EXPECT_EQ(Total(GameLiterals::kFallbackKey, "skier"), 0);
}

// With no tracked statistics set, leaving the run still logs the header, and nothing after it.
TEST_F(RunStatsTest, TheHeaderIsLoggedEvenWithoutTrackedStatistics)
{
    PlayerSkier* skier = AddRunner("Runner", 0.0f);
    StartRun(skier);
    State(GameController::kStateLeave);
    EXPECT_EQ(Logged(), (std::vector<std::string>{GameLiterals::kRunStatsHeader}));
}

// Adds three tracked statistics to the listener, two compared by best run and one by largest
// single amount.
class TrackedRunStatsTest : public RunStatsTest
{
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp, which creates the listener and calls this hook while
        // doing so.
        configureStats = [this](RunStatsListener* l) {
            l->TrackedStats = Entries({Tracked("Near misses", GameLiterals::kNearMissKey, "skier", true),
                                       Tracked("Longest flips", GameLiterals::kFlipRewardKey, "skier", false),
                                       Tracked("Boosts", GameLiterals::kBoostLevelKey, "skier", true)});
        };
        RunStatsTest::SetUp();
    }
    TrackedStat* Tracked(const char* label, const char* key, const char* text, bool bestRun)
    {
        // The name given to this object is the label that appears in the logged line.
        Quarn::GameObject& named = Track(NewGameObject(label));
        return Record<TrackedStat>([&](TrackedStat* t) {
            t->Key = mrt::StringNew(key);
            t->Text = mrt::StringNew(text);
            // With true, the amounts of one run are summed and compared with the best earlier run.
            // With false, the largest single amount is compared.
            t->UseBestRun = bestRun;
            t->Label = Wrap<QE::GameObject>(&named);
        });
    }
};

TEST_F(TrackedRunStatsTest, EachImprovedTrackedStatisticLogsOneLine)
{
    RecordingSkier* skier = AddRunner<RecordingSkier>("Runner", 0.0f);
    // An earlier run: two near misses, a flip reward of 2.
    StartRun(skier);
    NearMissReward::Statics().NearMiss->Invoke(skier);
    NearMissReward::Statics().NearMiss->Invoke(skier);
    FlipReward::Statics().FlipsRewarded->Invoke(skier, 2);
    State(GameController::kStateLeave);
    // Discards the log of the earlier run, so the final check sees the second run's lines alone.
    Logged();

    // This run: three near misses (a better run), a flip reward of 1 (no
    // better), and one boost (new).
    StartRun(skier);
    // The baseline is already fixed when the run starts: two near misses of 1 each in the earlier
    // run make a best run of 2.
    EXPECT_EQ(m_Stats->TrackedStats->Items()[0]->get_Baseline(), 2);
    for (int i = 0; i < 3; ++i)
        NearMissReward::Statics().NearMiss->Invoke(skier);
    FlipReward::Statics().FlipsRewarded->Invoke(skier, 1);
    BoostCharge::Statics().LevelReached->Invoke(skier, 0);
    State(GameController::kStateLeave);
    const std::string p = GameLiterals::kRunStatsPrefix, s = GameLiterals::kRunStatsSeparator,
                      b = GameLiterals::kRunStatsBaselineSeparator, e = GameLiterals::kRunStatsSuffix;
    // Lines follow the order of TrackedStats. Near misses rise from 2 to 3 and boosts from 0 to 1,
    // so both are logged. The flip reward of 1 does not beat the earlier 2 and leaves no line.
    EXPECT_EQ(Logged(), (std::vector<std::string>{GameLiterals::kRunStatsHeader, p + "Near misses" + s + "3" + b + "2" + e,
                                                  p + "Boosts" + s + "1" + b + "0" + e}));
}
} // namespace
} // namespace rewardtest
