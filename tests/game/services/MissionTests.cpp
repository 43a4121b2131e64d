// The mission manager (which goals become active, from which source and in
// which order; claims, recounts and the goal flags; the progress effect; the
// goal-done announcement; the debug completions) and the rank manager (the
// rank table, reward tiers, the stored rank and the change event).
#include "ItemTestSupport.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "scene/GameObjectUtility.h"
#include "core/log/LogOutput.h"
#include "serialize/DataFaults.h"
#include <climits>
#include <utility>
#include <cstring>
#include <filesystem>

namespace servicetest
{
namespace
{
// Counted by RankListener::Changed, which is static and so has no object to keep the count in. A
// test sets it to 0 before it listens.
int g_RankChanges = 0;
} // namespace

struct RankListener : mrt::Object
{
    static void Changed() { ++g_RankChanges; }
};
} // namespace servicetest

MRT_CLASS(servicetest::RankListener, mrt::Object, "Game.dll", "", "RankListener")
{
    c.Method<&servicetest::RankListener::Changed>("Changed");
}

namespace servicetest
{
namespace
{
namespace fs = std::filesystem;

// Adds a live mission manager to the item fixture. Tests fill its goal pool with CountingGoal
// objects, set the rank table through m_Rank, and create a GameController only where the behaviour
// needs one.
class MissionTest : public ItemTest
{
protected:
    // The base set-up has to run first: it resets the manager statics, and a mission manager made
    // earlier would lose its place as the instance.
    void SetUp() override
    {
        ItemTest::SetUp();
        m_Missions = New<MissionManager>("Missions");
        ASSERT_EQ(MissionManager::get_Instance(), m_Missions);
    }
    // Some tests write the current player, the main placer and the slopes by hand.
    // ResetItemStatics does not cover these, so they are cleared here before the base tears down.
    void TearDown() override
    {
        Player::Statics().Current = nullptr;
        SlopeObjectPlacer::StaticConstructor();
        Slope::StaticConstructor();
        ItemTest::TearDown();
    }

    // A goal prefab (an object of the scene, standing in for a prefab);
    // completed ones have their progress stored.
    CountingGoal* Prefab(const char* name, bool completed = false)
    {
        // The object name doubles as the progress key, and CountingGoal reads a stored 1 as
        // completed. Any other object of the same name therefore shares the progress.
        auto* goal = New<CountingGoal>(name);
        if (completed)
            AppManager::SetInt(S(name), 1);
        return goal;
    }
    static mrt::ArrayOf<Goal*>* Goals(std::initializer_list<Goal*> goals)
    {
        auto* array = mrt::ArrayNewOf<Goal*>(mrt::GetClass<Goal>(), int64_t(goals.size()));
        int64_t i = 0;
        for (Goal* goal : goals)
            array->Items()[i++] = goal;
        return array;
    }
    // The object names of the active goals, in order.
    std::vector<std::string> Active()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < ListCount(m_Missions->Goals); ++i)
            names.push_back(U(ListAt(m_Missions->Goals, i)->get_name()));
        return names;
    }
    // An item manager whose one group selects its first item.
    ItemGroup* SelectingGroup(std::initializer_list<Item*> items)
    {
        ItemGroup* group = NewGroup("Boards", items);
        NewManager({group});
        group->LoadSelection();
        return group;
    }
    // Builds the rank table of whichever manager m_Rank points to, where each number is the count
    // of goals needed to leave that rank. Tests that prepare a second manager swap it into m_Rank
    // around the call.
    void SetRanks(std::initializer_list<int32_t> needs)
    {
        m_Rank->Ranks = mrt::ArrayNewOf<Rank*>(mrt::GetClass<Rank>(), int64_t(needs.size()));
        int64_t i = 0;
        for (int32_t need : needs)
        {
            auto* rank = static_cast<Rank*>(mrt::ObjectNew(mrt::GetClass<Rank>()));
            rank->Constructor();
            rank->GoalsNeeded = need;
            m_Rank->Ranks->Items()[i++] = rank;
        }
    }
    GameController* Controller() { return New<GameController>("Controller"); }

    MissionManager* m_Missions = nullptr;
};

TEST_F(MissionTest, TheGoalLimitCapsTheActiveGoals)
{
    NewManager({});
    m_Missions->GoalPool = Goals({Prefab("A"), Prefab("B"), Prefab("C")});
    EXPECT_EQ(m_Missions->ActiveGoalCount, 3);
    EXPECT_EQ(m_Missions->GoalLimit, 12);
    struct Case
    {
        bool limit;
        int32_t claimed;
        size_t active;
    };
    // The limit of 12 leaves 12 - 11 = 1 place in the second row and none in the third. In the
    // fourth the difference is -1, which must also give an empty list. Without the limit, all
    // three places are filled.
    for (const Case& c : {Case{false, 11, 3}, Case{true, 11, 1}, Case{true, 12, 0}, Case{true, 13, 0}})
    {
        // None of these goals is completed, so this empties the list and each row starts afresh.
        m_Missions->RemoveUncompletedGoals();
        m_Missions->LimitGoals = c.limit;
        m_Missions->ClaimedCount = c.claimed;
        m_Missions->RefreshGoals();
        EXPECT_EQ(Active().size(), c.active) << "limit " << c.limit << ", claimed " << c.claimed;
        // Being finished takes both the limit switch and at least 12 claimed goals, so the first
        // row is not finished.
        EXPECT_EQ(m_Missions->get_Finished(), c.limit && c.claimed >= 12);
    }
}

TEST_F(MissionTest, SelectedItemsComeFirstAndEachGoalIsLiveOnce)
{
    // The same prefab is listed by the board and by the pool, which gives the manager a chance to
    // add it twice.
    CountingGoal* a = Prefab("A");
    Item* board = NewItem("Board");
    board->Goals = Goals({a, Prefab("B")});
    SelectingGroup({board});
    m_Missions->GoalPool = Goals({a, Prefab("C"), Prefab("D")});

    // The item's budget of one goal takes A; the pool skips A, which is
    // live already, and fills up.
    m_Missions->RefreshGoals();
    EXPECT_EQ(Active(), (std::vector<std::string>{"A", "C", "D"}));
    for (int32_t i = 0; i < ListCount(m_Missions->Goals); ++i)
    {
        Goal* goal = ListAt(m_Missions->Goals, i);
        EXPECT_EQ(goal->get_Owner(), m_Missions);
        EXPECT_EQ(goal->get_transform()->get_parent(), m_Missions->get_transform());
    }
    // One load for each live goal: the second listing of A made no further instance.
    EXPECT_EQ(std::count(CountingGoal::calls.begin(), CountingGoal::calls.end(), "load"), 3);
    EXPECT_NE(ListAt(m_Missions->Goals, 0), a) << "a live instance, not the prefab";

    // The budget counts goals already live: A spends the item's one goal,
    // so B does not come in the first pass.
    m_Missions->RemoveUncompletedGoals();
    // A limit of 1 leaves A as the only live goal. The limit then rises to 2 and the pool offers
    // just E. If the item's budget ignored the live A, the result would be A and B.
    m_Missions->ActiveGoalCount = 1;
    m_Missions->RefreshGoals();
    m_Missions->ActiveGoalCount = 2;
    m_Missions->GoalPool = Goals({Prefab("E")});
    m_Missions->RefreshGoals();
    EXPECT_EQ(Active(), (std::vector<std::string>{"A", "E"}));
}

TEST_F(MissionTest, CompletedGoalsNeverComeAndUnavailableOnesComeDisabled)
{
    CountingGoal* locked = Prefab("Locked");
    locked->MinRank = 5;
    // The board is the selected item and has no goals of its own. The hat is not selected, so its
    // open goal comes after the one from the pool.
    Item* board = NewItem("Board");
    Item* hat = NewItem("Hat");
    hat->Goals = Goals({Prefab("HatDone", true), Prefab("HatOpen")});
    SelectingGroup({board, hat});
    m_Missions->GoalPool = Goals({Prefab("Done", true), locked});

    m_Missions->RefreshGoals();
    EXPECT_EQ(Active(), (std::vector<std::string>{"Locked", "HatOpen"}));
    EXPECT_FALSE(ListAt(m_Missions->Goals, 0)->get_enabled()) << "listed, but it cannot progress yet";
    EXPECT_TRUE(ListAt(m_Missions->Goals, 1)->get_enabled());
    // The object asked about is not the one in the list in either check. For locked the prefab is
    // passed and its live copy is found, so the match does not depend on object identity.
    EXPECT_FALSE(m_Missions->IsGoalActive(New<CountingGoal>("Done")));
    EXPECT_TRUE(m_Missions->IsGoalActive(locked));
}

TEST_F(MissionTest, CheckGoalsDropsClaimedGoalsAndRecounts)
{
    // One claimed goal is enough to leave rank 1, so a recount of 1 shows up as rank 2.
    SetRanks({1, 5});
    NewManager({});
    CountingGoal* b = Prefab("B");
    // Four goals for three places: D stays in reserve until one leaves.
    m_Missions->GoalPool = Goals({Prefab("A"), b, Prefab("C"), Prefab("D")});
    m_Missions->RefreshGoals();
    ASSERT_EQ(Active(), (std::vector<std::string>{"A", "B", "C"}));

    // B was completed and claimed on another path; C is completed and waits
    // in the list to be claimed.
    AppManager::SetInt(S("B"), 1);
    // The claim is made on the prefab, not on the live copy. It still counts for the live B,
    // because the mark is stored and not kept in the object.
    b->SetClaimed(true);
    AppManager::SetInt(S("C"), 1);

    m_Missions->CheckGoals();
    EXPECT_EQ(Active(), (std::vector<std::string>{"A", "B", "C"})) << "no game controller: nothing happens";

    Controller();
    m_Missions->CheckGoals();
    // B is claimed and leaves, C is completed but unclaimed and stays, and D moves into the free
    // place.
    EXPECT_EQ(Active(), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(m_Missions->get_ClaimedCount(), 1) << "two completed, one of them still waiting";
    EXPECT_EQ(m_Missions->CountCompleted(), 1);
    EXPECT_EQ(m_Rank->get_Rank(), 2) << "the rank follows the claims";

    // Index 1 is C after the check above. The pool has nothing left to offer, so the list shrinks
    // to two.
    m_Missions->ClaimGoal(ListAt(m_Missions->Goals, 1));
    EXPECT_EQ(Active(), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(m_Missions->get_ClaimedCount(), 2);
    // A new object named C finds the claim in the store.
    EXPECT_TRUE(New<CountingGoal>("C")->IsClaimed());
}

// The first save of a start, and an imported save, bring new data: the item
// totals are stored and claimed goals leave the list.
TEST_F(MissionTest, NewSavedDataStoresTheTotalsAndChecksTheGoals)
{
    // Two items cost nothing and count as unlocked, while the one at 500 does not. This is the
    // total of 2 expected below.
    NewManager({NewGroup("Boards", {NewItem("Free"), NewItem("Other"), NewItem("Dear", 500)})});
    CountingGoal* b = Prefab("B");
    m_Missions->GoalPool = Goals({Prefab("A"), b, Prefab("C"), Prefab("D")});
    m_Missions->RefreshGoals();
    ASSERT_EQ(Active(), (std::vector<std::string>{"A", "B", "C"}));
    // CheckGoals does nothing without a game controller, so claimed goals would stay in the list.
    Controller();

    // Last session's file says that B was completed and claimed.
    NewLocalStore(m_Folder / "saves");
    mrt::String* id = DeviceIdentity::GetDeviceId();
    SaveData* last = SaveData::New(id);
    // SetInt writes to the current main store, so last takes that place while its contents are
    // made.
    AppManager::set_MainStore(last);
    AppManager::Statics().MergedStore = last;
    AppManager::SetInt(S("B"), 1);
    b->SetClaimed(true);
    last->Save(true);
    // Forgets the stores in memory. From here on, B's progress and claim exist only in the file
    // just saved.
    AppManager::StaticConstructor();
    scenetest::ClearLog();

    AppManager::SaveAll();
    SaveData* main = AppManager::get_MainStore();
    ASSERT_NE(main, nullptr);
    // A different object shows that the store was read back from the file and not kept from
    // before.
    EXPECT_NE(main, last);
    EXPECT_EQ(U(main->Name), U(id));
    EXPECT_EQ(main->GetInt(S(GameLiterals::kUnlockedItemsTotalKey)), 2) << "the item totals were stored";
    EXPECT_EQ(Active(), (std::vector<std::string>{"A", "C", "D"})) << "the claimed goal left the list";
    EXPECT_EQ(main->Changes, 0) << "saved at once";

    // An import of a save made elsewhere under this store's name.
    SaveData* elsewhere = SaveData::New(id);
    // The imported total is 0 and the main store's own is deleted below. A 2 after the import can
    // therefore come only from a new count.
    elsewhere->SetInt(S(GameLiterals::kUnlockedItemsTotalKey), 0);
    // The same swap as before: C's progress and claim have to land in the save to be imported, not
    // in the main store.
    AppManager::set_MainStore(elsewhere);
    AppManager::Statics().MergedStore = elsewhere;
    AppManager::SetInt(S("C"), 1);
    ListAt(m_Missions->Goals, 1)->SetClaimed(true); // C
    SaveWriter writer;
    elsewhere->WriteBody(writer);
    std::vector<uint8_t> body = writer.Bytes();
    // Scrambles the body in place with the store's name, which makes it the form that ImportSave
    // is given.
    SaveData::Scramble(id, body.data(), body.size());
    auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(body.size()));
    std::memcpy(bytes->Items(), body.data(), body.size());
    // The real store must be back in place before the import, since the checks below look for the
    // result in it.
    AppManager::set_MainStore(main);
    AppManager::Statics().MergedStore = main;
    main->DeleteKey(S(GameLiterals::kUnlockedItemsTotalKey));

    ASSERT_TRUE(AppManager::ImportSave(bytes));
    EXPECT_EQ(main->GetInt(S(GameLiterals::kUnlockedItemsTotalKey)), 2);
    EXPECT_EQ(Active(), (std::vector<std::string>{"A", "D"}));
    EXPECT_TRUE(Messages().empty());
}

// Without item or mission manager, the first start does the rest and logs
// nothing.
TEST_F(ItemTest, TheFirstStartWithoutManagersCreatesAndSavesTheStore)
{
    NewLocalStore(m_Folder / "saves");
    // Drops the store that the fixture put in place, so that SaveAll has to make one.
    AppManager::StaticConstructor();
    scenetest::ClearLog();
    AppManager::SaveAll();
    SaveData* main = AppManager::get_MainStore();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(U(main->Name), U(DeviceIdentity::GetDeviceId()));
    EXPECT_TRUE(main->HasKey(S(GameLiterals::kDeviceGenerationKey)));
    // The total comes from the item manager. Without one the key is left out rather than stored as
    // 0.
    EXPECT_FALSE(main->HasKey(S(GameLiterals::kUnlockedItemsTotalKey)));
    EXPECT_EQ(main->Changes, 0);
    EXPECT_TRUE(fs::exists(m_Folder / ("saves/" + U(main->Name) + ".sav")));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MissionTest, AGoalListedTwiceCountsOnce)
{
    // Shared is listed by both the board and the pool. Shared and Other are completed and Open is
    // not, so the count is 2, where counting listings would give 3.
    CountingGoal* shared = Prefab("Shared", true);
    Item* board = NewItem("Board");
    board->Goals = Goals({shared, Prefab("Other", true)});
    SelectingGroup({board});
    m_Missions->GoalPool = Goals({shared, Prefab("Open")});
    m_Missions->RecountCompleted();
    EXPECT_EQ(m_Missions->get_ClaimedCount(), 2);
}

TEST_F(MissionTest, GoalFlagsComeFromTheLevelTheSlopeAndTheSelectedItems)
{
    Item* board = NewItem("Board");
    board->GoalFlags = 16;
    Item* hat = NewItem("Hat");
    // The hat is not the selected item, so its 32 must not turn up in any result below.
    hat->GoalFlags = 32;
    SelectingGroup({board, hat});
    // A leftover value, planted so that the 0 below proves the flags are computed anew and not
    // merely left alone.
    m_Missions->GoalFlags = 99;
    m_Missions->ComputeGoalFlags();
    EXPECT_EQ(m_Missions->get_GoalFlags(), 0) << "no game controller";

    Controller();
    m_Missions->ComputeGoalFlags();
    EXPECT_EQ(m_Missions->get_GoalFlags(), 16) << "no placer and no slope: the selected item alone";

    // The main placer's rules and slope 0's templates, laid out by hand on
    // objects that never wake.
    auto rule = [&](int32_t flags) {
        auto* r = NewObject("Rule", false)->AddComponent<PlacementRule>();
        r->GoalFlags = flags;
        return r;
    };
    auto* placer = NewObject("Placer", false)->AddComponent<SlopeObjectPlacer>();
    placer->RuleList = mrt::ArrayNewOf<PlacementRule*>(mrt::GetClass<PlacementRule>(), 2);
    placer->RuleList->At(0) = rule(1);
    placer->RuleList->At(1) = rule(2);
    // The objects are inactive and do not register themselves, so the test enters the placer here
    // and the slope further down.
    SlopeObjectPlacer::Statics().Main = placer;
    auto* slope = NewObject("Slope", false)->AddComponent<Slope>();
    slope->Templates = mrt::ArrayNewOf<SlopeTemplate*>(mrt::GetClass<SlopeTemplate>(), 1);
    slope->Templates->At(0) = NewObject("Template", false)->AddComponent<SlopeTemplate>();
    // Bit 1 is also set by the first placement rule. The flags are joined with OR: 1, 2, 4 and 16
    // give 23, where adding the four sources would give 24.
    slope->Templates->At(0)->GoalFlags = 4 | 1;
    Slope::Statics().Slopes->At(0) = slope;

    m_Missions->ComputeGoalFlags();
    EXPECT_EQ(m_Missions->get_GoalFlags(), 1 | 2 | 4 | 16);

    // The flags decide availability when goals are refreshed.
    CountingGoal* needsFour = Prefab("NeedsFour");
    // Bit 4 comes from the slope template alone, so the goal is enabled only if the slope was
    // taken into account.
    needsFour->RequiredFlags = 4;
    m_Missions->GoalPool = Goals({needsFour});
    m_Missions->RefreshGoals();
    ASSERT_EQ(Active(), (std::vector<std::string>{"NeedsFour"}));
    EXPECT_TRUE(ListAt(m_Missions->Goals, 0)->get_enabled());
}

TEST_F(MissionTest, TheProgressEffectEmitsForItsDurationAfterTheLastStep)
{
    // Inactive until the prefab is assigned, because the manager makes its own copy of the effect
    // when it is activated.
    QE::GameObject* holder = NewObject("Missions With Effect", false);
    auto* effectPrefab = static_cast<QE::ParticleEmitter*>(GetOrCreateScriptingObject(
        &CreateGameObjectWithComponents("Effect", "Transform", "EllipsoidParticleEmitter", nullptr).GetComponentAtIndex(1)));
    m_Managed.push_back(effectPrefab->get_gameObject());
    auto* missions = holder->AddComponent<MissionManager>();
    missions->EffectPrefab = effectPrefab;
    holder->SetActive(true);
    QE::ParticleEmitter* effect = missions->Effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->get_transform()->get_parent(), holder->get_transform());
    EXPECT_FALSE(effect->get_emit());

    missions->PlayProgressEffect();
    // The effect is placed at the current player, so without one there is no position to show it
    // at.
    EXPECT_FALSE(effect->get_emit()) << "no current player: skipped";

    QE::GameObject* playerObject = NewObject("Player", false);
    playerObject->get_transform()->set_position(QE::Vector3(5.0f, 2.0f, 0.0f));
    Player::Statics().Current = playerObject->AddComponent<Player>();
    missions->PlayProgressEffect();
    EXPECT_TRUE(effect->get_emit());
    EXPECT_EQ(effect->get_transform()->get_position().x, 5.0f);
    // The first step is at 0 and the second at 0.5 seconds. At 1.2 the effect still emits and at
    // 1.3 it has stopped, so it lasts between 0.7 and 0.8 seconds after a step. Counted from the
    // first step alone, it would have ended by 0.8.
    Run(0.5);
    missions->PlayProgressEffect();
    Run(0.7);
    EXPECT_TRUE(effect->get_emit()) << "the second step restarted the timer";
    Run(0.1);
    EXPECT_FALSE(effect->get_emit());
}

TEST_F(MissionTest, AFinishedGoalIsLoggedAndNotShownAtTheTitle)
{
    New<KeptAnalytics>("Analytics");
    GameController* controller = Controller();
    // The title and the menu state each yield one event, so the logging does not depend on whether
    // the goal is announced on screen.
    controller->State = GameController::kStateTitle;
    m_Missions->ShowGoalDone(Prefab("Jump"));
    controller->State = GameController::kStateMenu;
    m_Missions->ShowGoalDone(Prefab("Spin"));
    // Matches the text that KeptAnalytics builds for an event with one pair: the event name, a
    // space, then the key, an equals sign and the value.
    const std::string prefix = std::string(GameLiterals::kGoalDoneEvent) + " " + GameLiterals::kGoalDoneKey + "=";
    EXPECT_EQ(KeptAnalytics::events, (std::vector<std::string>{prefix + "Jump", prefix + "Spin"}));
}

TEST_F(MissionTest, AGoalCompletedWithoutControllerPanelOrBannerIsStillCompletedAndLogged)
{
    New<KeptAnalytics>("Analytics");
    auto* goal = New<CountingGoal>("Jump");
    goal->set_Owner(m_Missions);
    // The point of the test is that these two are absent, so it stops here if the manager ever
    // starts with them.
    ASSERT_EQ(m_Missions->Panel, nullptr);
    ASSERT_EQ(m_Missions->Banner, nullptr);
    // The first goal completes with no controller at all, the second with one in the playing
    // state. Both must be logged and have their objects deactivated.
    goal->Complete();
    Controller()->State = GameController::kStatePlaying;
    auto* spin = New<CountingGoal>("Spin");
    spin->set_Owner(m_Missions);
    spin->Complete();
    const std::string prefix = std::string(GameLiterals::kGoalDoneEvent) + " " + GameLiterals::kGoalDoneKey + "=";
    EXPECT_EQ(KeptAnalytics::events, (std::vector<std::string>{prefix + "Jump", prefix + "Spin"}));
    EXPECT_FALSE(goal->get_gameObject()->get_activeInHierarchy());
    EXPECT_FALSE(spin->get_gameObject()->get_activeInHierarchy());
}

TEST_F(MissionTest, DebugOperationsCompleteAndAdvance)
{
    SetRanks({2, 3});
    NewManager({});
    // C is already completed, so it is passed over and D takes the third place.
    m_Missions->GoalPool = Goals({Prefab("A"), Prefab("B"), Prefab("C", true), Prefab("D"), Prefab("E")});
    m_Missions->RefreshGoals();
    ASSERT_EQ(Active(), (std::vector<std::string>{"A", "B", "D"}));
    m_Missions->ReloadGoals();
    // Three loads came from the refresh, and the reload adds one for each of the three live goals.
    EXPECT_EQ(std::count(CountingGoal::calls.begin(), CountingGoal::calls.end(), "load"), 6);

    // The first two goals of the list are completed, one refill at a time.
    // Completing a live goal announces it (at the title: logged only), and
    // the advance ends in clearing the run, which needs the main scene's
    // world: this controller never started, so it has none.
    Controller()->State = GameController::kStateTitle;
    m_Rank->UpdateRank();
    // The exception comes from the last step. The goals are completed and the rank is updated by
    // then, which is what the checks below rely on.
    EXPECT_THROW(m_Missions->CompleteRankGoals(), mrt::ManagedException);
    // Three goals are done. Rank 1 takes 2 of them, which leaves 1 at rank 2.
    EXPECT_EQ(m_Rank->get_Rank(), 2);
    EXPECT_EQ(m_Rank->get_GoalsAtRank(), 1) << "A, B and C are completed";
    EXPECT_EQ(Active(), (std::vector<std::string>{"D", "E"}));

    // D now has stored progress, so the removal keeps it and drops only E.
    AppManager::SetInt(S("D"), 1);
    m_Missions->RemoveUncompletedGoals();
    EXPECT_EQ(Active(), (std::vector<std::string>{"D"}));

    m_Missions->CompleteAll();
    EXPECT_EQ(m_Missions->get_ClaimedCount(), 1) << "only E was still open";
    EXPECT_TRUE(New<CountingGoal>("E")->IsClaimed());
}

using RankTest = MissionTest;

TEST_F(RankTest, ClaimedGoalsClimbTheRankTable)
{
    SetRanks({3, 3, 5});
    // A bare object on which Constructor has not been called needs 0 goals.
    EXPECT_EQ(static_cast<Rank*>(mrt::ObjectNew(mrt::GetClass<Rank>()))->GoalsNeeded, 0);
    // The delegate has no target object because Changed is static. The method is looked up by its
    // registered name with no parameters.
    auto* listener = static_cast<RankChangedHandler*>(mrt::DelegateNew(
        mrt::GetClass<RankChangedHandler>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<RankListener>(), "Changed", 0, 0)));
    RankManager::add_RankChanged(listener);
    g_RankChanges = 0;
    struct Case
    {
        int32_t claimed, rank, atRank;
    };
    // Each rank takes its need from the claims and the rest carries on: 7 - 3 - 3 leaves 1 at rank
    // 3, and exactly 3 gives rank 2 with 0. The last rank keeps the whole rest, so 20 gives 14
    // there, although its need is 5. Fewer claims lower the rank again.
    for (const Case& c : {Case{7, 3, 1}, Case{5, 2, 2}, Case{20, 3, 14}, Case{3, 2, 0}, Case{2, 1, 2}, Case{0, 1, 0}})
    {
        m_Missions->ClaimedCount = c.claimed;
        m_Rank->UpdateRank();
        EXPECT_EQ(m_Rank->get_Rank(), c.rank) << c.claimed << " claimed";
        EXPECT_EQ(m_Rank->get_GoalsAtRank(), c.atRank) << c.claimed << " claimed";
        EXPECT_EQ(AppManager::GetInt(S(GameLiterals::kRankKey)), c.rank);
        // Ranks count from 1 and the array from 0.
        EXPECT_EQ(m_Rank->get_CurrentRankInfo(), m_Rank->Ranks->Items()[c.rank - 1]);
    }
    // Six updates, six events. The last one changed only the goals at the rank, from 2 to 0, and
    // kept rank 1, so the event is not limited to a new rank.
    EXPECT_EQ(g_RankChanges, 6);
    RankManager::remove_RankChanged(listener);
}

// The rank a level stores with the manager is one of its ranks: until the
// first update it is what the screens and the gameplay read. Once the ranks
// are read, a saved high score's rank number past them, in a store loaded
// before, is damage of the save as well: named once, it takes the last rank.
TEST_F(RankTest, AStoredRankPastTheRanksAndSavedRankNumbersPastThemAreNamed)
{
    struct Case
    {
        int32_t stored;
        int32_t rank;
        const char* line;  // none when kept
    };
    // Three ranks are set up below, so 1 to 3 is the valid range and 3 is its upper end. A damaged
    // rank falls back to 1 even when it was too high.
    const Case cases[] = {
        {INT32_MAX, 1,
         "A value read in field Rank is damaged: the value 2147483647, which is none of its values 1 to 3: it reads as 1"},
        {16777216, 1,
         "A value read in field Rank is damaged: the value 16777216, which is none of its values 1 to 3: it reads as 1"},
        {0, 1, "A value read in field Rank is damaged: the value 0, which is none of its values 1 to 3: it reads as 1"},
        {3, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        QE::GameObject* object = NewObject("Stored ranks", false);
        RankManager* ranks = object->AddComponent<RankManager>();
        // SetRanks fills the manager in m_Rank, so the new one takes that place for the call and
        // the fixture's returns right after.
        std::swap(ranks, m_Rank);
        SetRanks({1, 1, 1});
        std::swap(ranks, m_Rank);
        // Stored while the object is inactive, since the check runs when it is activated.
        ranks->Rank = c.stored;
        scenetest::ClearLog();
        object->SetActive(true);
        EXPECT_EQ(RankManager::get_Instance(), ranks);
        EXPECT_EQ(ranks->get_Rank(), c.rank);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
            EXPECT_EQ(log[0].message, c.line);
    }

    // A store loaded before the ranks were read.
    AppManager::AddHighScore(S("board"), S("Ada"), 16777216, 80.0f);
    AppManager::AddHighScore(S("board"), S("Bo"), 2, 80.0f);
    // Faults and log lines from the steps above must not count towards the single report expected
    // below, nor keep it from being logged as a repeat.
    ResetDataFaults();
    ClearLogOutputOnceSet();
    scenetest::ClearLog();
    QE::GameObject* object = NewObject("Two ranks", false);
    RankManager* ranks = object->AddComponent<RankManager>();
    std::swap(ranks, m_Rank);
    // With two ranks the first entry's 16777216 is out of range and becomes 2. The second entry
    // already holds a valid 2 and adds no fault.
    SetRanks({1, 1});
    std::swap(ranks, m_Rank);
    object->SetActive(true);
    HighScoreList* scores = AppManager::GetHighScores(S("board"));
    ASSERT_EQ(ListCount(scores), 2);
    EXPECT_EQ(ListAt(scores, 0)->RankNumber, 2);
    EXPECT_EQ(ListAt(scores, 1)->RankNumber, 2);
    // The save data now knows the number of ranks, which is the length of the table just read.
    EXPECT_EQ(SaveData::GetRankCount(), 2);
    EXPECT_EQ(GetDataFaultCount(), 1u);
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    // The report has to say which board, which entry and which number were damaged.
    EXPECT_NE(log[0].message.find("high score 'board' of 'Ada' rank number 16777216"), std::string::npos) << log[0].message;
}

// A reward's stored rank is a rank number (0 before the first); one below
// every rank, in any of the three lists, is named once with its place and
// reads as 0.
TEST_F(RankTest, ARewardRankBelowEveryRankIsNamed)
{
    struct Case
    {
        int32_t stored;
        int32_t read;
        const char* line;  // none when kept
    };
    // Only negative ranks are refused. The 4 is kept although there are just three ranks, so a
    // reward may ask for a rank that does not exist.
    const Case cases[] = {
        {-1, 0,
         "A value read in field ExtraRewards.Array[1].MinRank is damaged: the value -1, which is none of its values 0 to "
         "2147483647: it reads as 0"},
        {INT32_MIN, 0,
         "A value read in field ExtraRewards.Array[1].MinRank is damaged: the value -2147483648, which is none of its values "
         "0 to 2147483647: it reads as 0"},
        {0, 0, nullptr},
        {4, 4, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        QE::GameObject* object = NewObject("Stored rewards", false);
        RankManager* ranks = object->AddComponent<RankManager>();
        std::swap(ranks, m_Rank);
        SetRanks({1, 1, 1});
        std::swap(ranks, m_Rank);
        mrt::ArrayOf<RankReward*>* lists[] = {nullptr, nullptr, nullptr};
        for (auto*& list : lists)
        {
            list = mrt::ArrayNewOf<RankReward*>(mrt::GetClass<RankReward>(), 2);
            for (int i = 0; i < 2; ++i)
            {
                auto* reward = static_cast<RankReward*>(mrt::ObjectNew(mrt::GetClass<RankReward>()));
                reward->MinRank = 2;
                list->At(i) = reward;
            }
        }
        // One damaged value in the second list, at its second place. The other five rewards stay
        // at 2, so the message has to find the right list and index.
        lists[1]->At(1)->MinRank = c.stored;
        ranks->Rewards = lists[0];
        ranks->ExtraRewards = lists[1];
        ranks->BonusRewards = lists[2];
        scenetest::ClearLog();
        object->SetActive(true);
        EXPECT_EQ(ranks->ExtraRewards->At(1)->MinRank, c.read);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
            EXPECT_EQ(log[0].message, c.line);
    }
}

TEST_F(RankTest, TheLastQualifyingRewardTierWins)
{
    SetRanks({1, 1, 1});
    auto tier = [](int32_t minRank, int32_t value) {
        auto* reward = static_cast<RankReward*>(mrt::ObjectNew(mrt::GetClass<RankReward>()));
        reward->MinRank = minRank;
        reward->Value = value;
        return reward;
    };
    // Nothing is claimed yet, so the rank is 1 and none of the tiers at 3, 4 and 4 is reached.
    m_Rank->Rewards = mrt::ArrayNewOf<RankReward*>(mrt::GetClass<RankReward>(), 3);
    m_Rank->Rewards->At(0) = tier(3, 10);
    m_Rank->Rewards->At(1) = tier(4, 20);
    m_Rank->Rewards->At(2) = tier(4, 30);
    m_Rank->UpdateRank();
    EXPECT_EQ(m_Rank->get_CurrentReward(), nullptr) << "no tier qualifies: none chosen yet";

    m_Rank->Rewards->At(0) = tier(1, 10);
    m_Rank->Rewards->At(1) = tier(3, 20);
    m_Rank->Rewards->At(2) = tier(3, 30);
    // Two claims at one goal per rank give rank 3. All three tiers qualify then, and the later of
    // the two at rank 3 wins with 30, not 20.
    m_Missions->ClaimedCount = 2;
    m_Rank->UpdateRank();
    ASSERT_EQ(m_Rank->get_Rank(), 3);
    EXPECT_EQ(m_Rank->get_CurrentReward()->Value, 30);
    // At rank 2 only the first tier still qualifies, so a chosen reward can be replaced by a lower
    // one.
    m_Missions->ClaimedCount = 1;
    m_Rank->UpdateRank();
    EXPECT_EQ(m_Rank->get_CurrentReward()->Value, 10);
}

TEST_F(RankTest, WithoutAMissionManagerTheRankStaysAndTheAbsenceIsLoggedOnce)
{
    SetRanks({1, 1});
    m_Missions->ClaimedCount = 1;
    m_Rank->UpdateRank();
    ASSERT_EQ(m_Rank->get_Rank(), 2);
    MissionManager::Statics().Instance = nullptr;
    // Reads and discards what was logged so far, so that the count below covers only the two
    // updates that follow.
    Messages();
    m_Rank->UpdateRank();
    m_Rank->UpdateRank();
    EXPECT_EQ(m_Rank->get_Rank(), 2);
    const std::vector<std::string> messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string(GameLiterals::kRankNoMissionManager)), 1);
}

// A rank's bonus is credited once, in whichever session finds the rank
// reached: the mark of the last rank paid keeps count in the save. A store
// from before the mark counts the rank it held as paid; ranks skipped at once
// are each paid; a rank at or below the mark pays nothing.
TEST_F(RankTest, EachRankReachedIsPaidItsBonusOnce)
{
    // With one goal per rank, a number of claims leads to the rank one above it: 1 claim is rank
    // 2, and 3 claims are rank 4.
    SetRanks({1, 1, 1, 1});
    auto records = [](std::initializer_list<std::pair<int32_t, int32_t>> bonuses) {
        auto* array = mrt::ArrayNewOf<RankReward*>(mrt::GetClass<RankReward>(), int64_t(bonuses.size()));
        int64_t i = 0;
        for (const auto& [rank, value] : bonuses)
        {
            auto* record = static_cast<RankReward*>(mrt::ObjectNew(mrt::GetClass<RankReward>()));
            record->MinRank = rank;
            record->Value = value;
            array->Items()[i++] = record;
        }
        return array;
    };
    // Rank 3 has two records, and the expected amounts show that the first one, 100, is paid and
    // the 7 is not. Reward tiers work the other way round, where the last one wins.
    m_Rank->BonusRewards = records({{2, 250}, {3, 100}, {3, 7}, {4, 50}});
    mrt::String* rankKey = S(GameLiterals::kRankKey);
    mrt::String* paidKey = S(GameLiterals::kPaidRankKey);
    // In paid, -1 stands for a store without the mark. That is why the row with a mark below rank
    // 1 uses -5.
    struct Case
    {
        const char* what;
        int32_t storedRank;  // 0: no rank stored
        int32_t paid;        // -1: no mark stored
        int32_t claimed;     // the claimed goals: the rank found
        int32_t credited;
        int32_t paidAfter;
    };
    // Without a mark the stored rank counts as paid, so a store at rank 2 that finds rank 3 gets
    // only 100. With mark 1 and rank 4 found, ranks 2, 3 and 4 pay 250 + 100 + 50 = 400. A mark
    // above the found rank pays nothing and is not lowered.
    for (const Case& c : {
             Case{"a fresh store reaches rank 2", 0, -1, 1, 250, 2},
             Case{"a store from before the mark, rank 2 paid there", 2, -1, 1, 0, 2},
             Case{"a store from before the mark finds rank 3", 2, -1, 2, 100, 3},
             Case{"rank 2 reached in a session that ended before paying", 2, 1, 1, 250, 2},
             Case{"two ranks at once: each is paid", 1, 1, 3, 400, 4},
             Case{"the rank paid", 3, 3, 2, 0, 3},
             Case{"a mark above the rank found", 1, 4, 0, 0, 4},
             Case{"a mark below rank 1", 1, -5, 1, 250, 2},
         })
    {
        SCOPED_TRACE(c.what);
        // Both keys are deleted first, because a value left by the row before would stand in for
        // an absent one.
        AppManager::DeleteKey(rankKey);
        AppManager::DeleteKey(paidKey);
        if (c.storedRank > 0)
            AppManager::SetInt(rankKey, c.storedRank);
        if (c.paid != -1)
            AppManager::SetInt(paidKey, c.paid);
        // The coins add up over the rows, so each row measures from its own starting balance.
        const int32_t coins = AppManager::get_Coins();
        m_Missions->ClaimedCount = c.claimed;
        m_Rank->UpdateRank();
        EXPECT_EQ(AppManager::get_Coins(), coins) << "finding a rank pays nothing by itself";
        EXPECT_EQ(m_Rank->PayRanksUpTo(m_Rank->get_Rank()), c.credited);
        EXPECT_EQ(AppManager::get_Coins(), coins + c.credited);
        EXPECT_EQ(RankManager::get_PaidRank(), c.paidAfter);
        // The first call moved the mark up to the rank, so the same call again finds nothing left
        // to pay.
        EXPECT_EQ(m_Rank->PayRanksUpTo(m_Rank->get_Rank()), 0) << "once";
        EXPECT_EQ(AppManager::get_Coins(), coins + c.credited);
    }
}

TEST_F(RankTest, AnEmptyRankListStaysAtRankOneWithNoRecord)
{
    // SetRanks is not called here, so no rank can take goals away: all 4 claims stay at rank 1,
    // and there is no record to return for it.
    m_Missions->ClaimedCount = 4;
    m_Rank->UpdateRank();
    EXPECT_EQ(m_Rank->get_Rank(), 1);
    EXPECT_EQ(m_Rank->get_GoalsAtRank(), 4);
    EXPECT_EQ(m_Rank->get_CurrentRankInfo(), nullptr);
}
} // namespace
} // namespace servicetest
