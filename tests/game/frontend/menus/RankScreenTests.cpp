// The rank screen's progress sequence over the real mission, rank, item and
// save classes, frame by frame: completed goals fly into the pips, full pips
// raise the rank with its effect, the screen refreshes, and the dialog is
// armed at the end; the all-done popup; the rank-unlocked item rows.
#include "AfterRunTestSupport.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/PanelHolder.h"
#include "game/frontend/menus/Popup.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/TitleMenuLiterals.h"
#include "game/services/FileStore.h"
#include "game/services/MissionManager.h"
#include "game/services/SaveData.h"
#include "tests/support/TempFolder.h"

namespace menutest
{
namespace
{
// Sets up a mission manager, a two-rank rank manager, a goals panel and a results dialog around a
// rank screen, so that a test adds goals and items, builds the screen, opens it and steps frames
// until a given state is reached. Claimed goals drive everything: the mission manager counts them,
// the rank manager turns the count into a rank and the goals within it, and the screen shows those
// as a title and pips. Goals and item groups are added before the screen is built, because its
// first frame already makes the item rows.
class RankScreenTest : public AfterRunTest
{
protected:
    // The first rank needs 2 goals and the second 3, and the tests' numbers follow from that: 5
    // claimed goals give rank 2 with 3 goals in it.
    void SetUp() override
    {
        AfterRunTest::SetUp();
        m_Controller->State = GameController::kStateGoalReview;
        // The dialog stays inactive until its panel is assigned, so its script does not come alive
        // with the field still null.
        QE::GameObject* dialogObject = NewObject("Dialog", false);
        DialogPanel* dialog = dialogObject->AddComponent<DialogPanel>();
        dialog->panel = NewPanel("Dialog Panel");
        dialogObject->SetActive(true);
        m_Controller->resultsDialog = dialog;

        m_Ranks = AddRanks({2, 3});
        for (int i = 0; i < 2; ++i)
        {
            auto* reward = static_cast<RankReward*>(mrt::ObjectNew(mrt::GetClass<RankReward>()));
            // MinRank counts from 1 while the array counts from 0, so slot 0 holds the reward for
            // rank 1 and slot 1 the one for rank 2.
            reward->MinRank = i + 1;
            reward->Prefab = NewObject(i == 0 ? "Reward1" : "Reward2", true, V(100, 100, 0));
            m_Rewards[i] = reward;
        }
        m_Ranks->Rewards = mrt::ArrayNewOf<RankReward*>(mrt::GetClass<RankReward>(), 2);
        m_Ranks->Rewards->Items()[0] = m_Rewards[0];
        m_Ranks->Rewards->Items()[1] = m_Rewards[1];
        m_Missions = Script<MissionManager>(Track(NewGameObject("Missions")));
        m_Missions->ActiveGoalCount = 0;
        // The rank is worked out after the mission manager exists, since it comes from that
        // manager's count of claimed goals; with none claimed the tests start at rank 1.
        m_Ranks->UpdateRank();
        m_Missions->Panel = GoalsPanelFor();
    }
    // These classes keep their shared state in statics, which outlive the test's objects. Each is
    // put back to its initial value before the base class tears down, so the next test does not
    // find pointers to objects of this one.
    void TearDown() override
    {
        MissionManager::Statics() = MissionManagerStatics{};
        GoalsPanel::Statics() = GoalsPanelStatics{};
        RankScreen::Statics() = RankScreenStatics{};
        FileStore::Statics() = FileStoreStatics{};
        AfterRunTest::TearDown();
    }
    // Builds the panel with each piece the fixture gives it. The row template is parked at x =
    // 100, far from the pieces around the origin, as the other templates in this fixture are.
    GoalsPanel* GoalsPanelFor()
    {
        GoalsPanel* panel = Script<GoalsPanel>(Track(NewGameObject("Goals")));
        panel->anchorMenu = V(0.8f, 0.5f, 10.0f);
        panel->anchorMenuAlt = V(0.8f, 0.2f, 10.0f);
        panel->hiddenPoint = V(1.5f, 0.5f, 10.0f);
        panel->rowAnchor = Child("Row Anchor", panel, V(0, 2, 0))->get_transform();
        panel->emptyObject = Child("Empty", panel);
        panel->extraObjectA = Child("Extra A", panel);
        panel->extraObjectB = Child("Extra B", panel);
        GoalRow* row = NewObject("Row", true, V(100, 0, 0))->AddComponent<GoalRow>();
        row->label = ChildText("Row Label", row);
        row->checkMark = Child("Check", row);
        row->newBadge = Child("New", row);
        panel->rowPrefab = row;
        return panel;
    }
    // The list keeps the order of the calls, and a goal added with done set is ready to be claimed
    // when the screen opens. With done false it stays in the list and the claimed count does not
    // move.
    ReviewGoal* AddGoal(const char* name, bool done)
    {
        ReviewGoal* goal = Script<ReviewGoal>(Track(NewGameObject(name)));
        goal->Description = Str(name);
        goal->done = done;
        ListAdd(m_Missions->Goals, static_cast<Goal*>(goal));
        return goal;
    }
    // The screen with its pieces; its start (the item rows) runs with the
    // first frame.
    RankScreen* Screen()
    {
        // Filled while inactive and switched on at the end, so that the script starts with its
        // anchors, templates and panel in place. The one frame run afterwards belongs to the
        // start; the waits a test measures begin with its own call to Open.
        QE::GameObject* object = NewObject("Review", false);
        RankScreen* screen = object->AddComponent<RankScreen>();
        screen->badgeAnchor = Child("Badge Anchor", screen, V(0, 3, 0))->get_transform();
        screen->titleLabel = NewShadowText("Rank Title");
        screen->pipRowObject = NewObject("Pip Row");
        RankPip* pip = NewObject("Pip", true, V(100, 0, 0))->AddComponent<RankPip>();
        pip->onObject = Child("On", pip);
        pip->offObject = Child("Off", pip);
        pip->effectPrefab = NewObject("Pip Effect", true, V(100, 0, 0));
        screen->pipPrefab = pip;
        screen->pipAnchor = Child("Pip Anchor", screen, V(-1, 1, 0))->get_transform();
        screen->rewardAnchor = Child("Reward Anchor", screen, V(2, 0, 0))->get_transform();
        screen->itemsAnchor = Child("Items Anchor", screen, V(0, -2, 0))->get_transform();
        screen->rankUpEffectPrefab = NewObject("Rank Up Effect", true, V(100, 0, 0));
        PanelHolder* allDone = NewObject("All Done", true, V(100, 0, 0))->AddComponent<PanelHolder>();
        allDone->Panel = NewPanel("All Done Panel");
        screen->allDonePrefab = allDone;
        screen->panel = NewPanel("Review Panel");
        object->SetActive(true);
        RunFrame(0.125);
        return screen;
    }
    // Frames of 1/8 s until the state or the seconds have passed.
    bool RunUntilState(RankScreen* screen, int32_t state, double seconds)
    {
        for (double t = 0.0; t < seconds && screen->state != state; t += 0.125)
            RunFrame(0.125);
        return screen->state == state;
    }
    // One entry per pip in list order, so a comparison checks the number of pips, which is the
    // goals the rank needs, as well as which of them are lit.
    static std::vector<bool> Pips(RankScreen* screen)
    {
        std::vector<bool> on;
        for (int32_t i = 0; i < ListCount(screen->pips); ++i)
            on.push_back(ListAt(screen->pips, i)->get_IsOn());
        return on;
    }
    DialogPanel* Dialog() { return m_Controller->resultsDialog; }

    RankManager* m_Ranks = nullptr;
    MissionManager* m_Missions = nullptr;
    RankReward* m_Rewards[2] = {};
};

TEST_F(RankScreenTest, WithoutCompletedGoalsTheScreenWaitsThenFinishesWithoutAFlight)
{
    AddGoal("Open goal", false);
    AddItems({NewGroup(GameLiterals::kRankItemsGroupName, {})});
    RankScreen* screen = Screen();
    screen->Open();
    EXPECT_EQ(screen->state, RankScreen::kShowing);
    EXPECT_EQ(Text(screen->titleLabel->get_Text()), "Rank 1");
    EXPECT_EQ(Pips(screen), (std::vector<bool>{false, false}));
    EXPECT_TRUE(Active(screen->pipRowObject));
    // 15 frames, one short of the 2 s wait; the two frames after it bring the total to 2.125 s,
    // just past it.
    RunFor(1.875);
    EXPECT_EQ(screen->state, RankScreen::kShowing) << "the first wait is 2 s";
    RunFor(0.25);
    // Either state is accepted, because with no completed goal the screen may pass through the
    // adding step or already be done by this frame.
    EXPECT_TRUE(screen->state == RankScreen::kAddingGoal || screen->state == RankScreen::kFinished) << screen->state;
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kFinished, 2.0));
    EXPECT_EQ(m_Missions->get_ClaimedCount(), 0);
    EXPECT_EQ(Pips(screen), (std::vector<bool>{false, false}));
    EXPECT_TRUE(Dialog()->panel->get_IsShown()) << "after a run the dialog is armed";

    screen->Open();
    EXPECT_EQ(screen->state, RankScreen::kFinished) << "open while open: nothing";
    Dialog()->OnTouchDown(V(0, 0, 0));
    EXPECT_EQ(screen->state, RankScreen::kClosed) << "the tap closes the screen";
    EXPECT_FALSE(screen->panel->get_IsShown());
}

TEST_F(RankScreenTest, ThreeGoalsFillTheRankRaiseItAndTheThirdFliesIntoTheNewRank)
{
    AddItems({NewGroup(GameLiterals::kRankItemsGroupName, {})});
    // 1299 tells rounding down from rounding to the nearest: the rank-up event below has to report
    // 1200, not 1300.
    AppManager::AddCoins(1299);
    // Rank 1 needs two goals, so A and B fill it and C is left over for the first of the three
    // pips of rank 2.
    for (const char* name : {"A", "B", "C"})
        AddGoal(name, true);
    RankScreen* screen = Screen();
    screen->Open();
    // Kept to compare with the reward after the refresh, which has to be a different object.
    QE::GameObject* firstReward = screen->reward;
    ASSERT_NE(firstReward, nullptr);
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kFlying, 2.5));
    screen->Close();
    EXPECT_EQ(screen->state, RankScreen::kFlying) << "no close while a goal flies";
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kPipFilled, 1.0));
    EXPECT_EQ(Pips(screen), (std::vector<bool>{true, false}));
    EXPECT_EQ(m_Missions->get_ClaimedCount(), 1);
    // The second goal has flown in by now: both pips of rank 1 are full, which is what raises the
    // rank.
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kRankingUp, 2.0));
    EXPECT_EQ(m_Ranks->get_Rank(), 2);
    EXPECT_EQ(EventLog::events, (std::vector<std::string>{std::string(GameLiterals::kRankUpEvent) + " " +
                                                           GameLiterals::kPlayerRankKey + "=2 " +
                                                           GameLiterals::kRoundedCoinsKey + "=1200"}));
    ASSERT_NE(screen->rankUpEffect, nullptr);
    EXPECT_FALSE(screen->panel->get_IsShown()) << "the panel makes way for the effect";
    RunFor(1.0);
    EXPECT_EQ(screen->state, RankScreen::kRankingUp) << "until the effect is gone";
    // The sequence waits for this object to disappear, and the plain test effect does not end by
    // itself, so the test destroys it to let the sequence go on.
    QE::Object::Destroy(screen->rankUpEffect);
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kRefreshed, 0.5));
    EXPECT_EQ(Text(screen->titleLabel->get_Text()), "Rank 2");
    EXPECT_EQ(Pips(screen), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(screen->panel->get_IsShown());
    EXPECT_NE(screen->reward, firstReward) << "the next rank's reward";
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kPipFilled, 2.0));
    EXPECT_EQ(Pips(screen), (std::vector<bool>{true, false, false})) << "the third goal in the new rank's first pip";
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kFinished, 3.0));
    EXPECT_EQ(m_Missions->get_ClaimedCount(), 3);
    // Three goals claimed less the two that rank 1 used up leave one in rank 2.
    EXPECT_EQ(m_Ranks->get_GoalsAtRank(), 1);
    EXPECT_EQ(EventLog::events.size(), 1u) << "one rank-up";
}

// A rank that rises is saved at once, with the goals claimed for it: its
// bonus is paid seconds later, at the end of the rank-up sequence, and a
// session ended before that (a kill) relaunches with the rank reached and
// its bonus still owed (the next start pays it).
TEST_F(RankScreenTest, ARankUpIsSavedWhenTheRankRisesBeforeItsBonusIsPaid)
{
    TempFolder saves;
    auto* files = Script<LocalFileStore>(Track(NewGameObject("Files")));
    // With a local store on a temporary folder, saving writes real files, and the test can read
    // back what a relaunch would find.
    files->set_LocalPath(Str((saves / "saves").c_str()));
    AddItems({NewGroup(GameLiterals::kRankItemsGroupName, {})});
    for (const char* name : {"A", "B"})
        AddGoal(name, true);
    RankScreen* screen = Screen();
    screen->Open();
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kPipFilled, 4.0));
    SaveData* kept = SaveData::Load(Str("device"), true);
    // Two outcomes are right here: no save exists yet, or one exists that still holds rank 1. The
    // default of 1 makes a save without the rank key count as rank 1.
    EXPECT_TRUE(kept == nullptr || kept->GetIntOrDefault(Str(GameLiterals::kRankKey), 1) == 1)
        << "a claim alone waits for the next save point";
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kRankingUp, 2.0));
    EXPECT_EQ(m_Ranks->get_Rank(), 2);
    EXPECT_EQ(AppManager::get_MainStore()->Changes, 0) << "the rank-up is saved";
    // Loaded again from the file, so the checks below see what was written and not the values in
    // memory. Their default of 0 makes a missing key fail.
    kept = SaveData::Load(Str("device"), true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetIntOrDefault(Str(GameLiterals::kRankKey), 0), 2);
    EXPECT_EQ(kept->GetIntOrDefault(Str(GameLiterals::kPaidRankKey), 0), 1) << "its bonus is still owed";
}

TEST_F(RankScreenTest, FullPipsOfTheLastRankLetTheSequenceFinish)
{
    // The last rank keeps counting goals beyond its need.
    AddItems({NewGroup(GameLiterals::kRankItemsGroupName, {})});
    // Rank 1 takes 2 of the 5 goals and the last rank the other 3, so each pip is lit before the
    // sequence begins and the extra goal finds no empty one. The sequence must still reach its end
    // instead of waiting for a free pip.
    m_Missions->ClaimedCount = 5;
    m_Ranks->UpdateRank();
    ASSERT_EQ(m_Ranks->get_Rank(), 2);
    ASSERT_EQ(m_Ranks->get_GoalsAtRank(), 3);
    AddGoal("Extra", true);
    RankScreen* screen = Screen();
    screen->Open();
    EXPECT_EQ(Pips(screen), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(RunUntilState(screen, RankScreen::kFinished, 4.0)) << "state " << screen->state;
    EXPECT_TRUE(Dialog()->panel->get_IsShown());
}

TEST_F(RankScreenTest, AfterTheLastGoalTheAllDonePopupReplacesTheGoals)
{
    AddItems({NewGroup(GameLiterals::kRankItemsGroupName, {})});
    m_Missions->LimitGoals = true;
    // With a limit of one goal, claiming this single goal exhausts the goals, which is the
    // condition for the popup.
    m_Missions->GoalLimit = 1;
    AddGoal("Last", true);
    RankScreen* screen = Screen();
    screen->Open();
    EXPECT_EQ(screen->allDonePopup, nullptr);
    ASSERT_TRUE(RunUntilState(screen, RankScreen::kFinished, 4.0));
    ASSERT_NE(screen->allDonePopup, nullptr);
    // The popup on screen must be a copy; the template itself stays untouched.
    EXPECT_NE(screen->allDonePopup->get_gameObject(), screen->allDonePrefab->get_gameObject());
    EXPECT_FALSE(m_Missions->Panel->get_IsShown()) << "the goals panel goes";
}

TEST_F(RankScreenTest, ItemRowsUnlockAtTheirRankAndShowTheirOwnedMarkWhileNew)
{
    RankItemRow* rowPrefab = NewObject("Item Row", true, V(100, 0, 0))->AddComponent<RankItemRow>();
    rowPrefab->unlockedObject = Child("Unlocked", rowPrefab);
    rowPrefab->lockedObject = Child("Locked", rowPrefab);
    rowPrefab->ownedObject = Child("Owned", rowPrefab);
    auto item = [&](const char* name, int32_t price, int32_t minRank) {
        Item* i = NewItem(name, price);
        i->MinRank = minRank;
        i->MenuPreview = rowPrefab->get_gameObject();
        return i;
    };
    // Each item left out has one reason of its own: the first is dropped for its place in the
    // group, though it matches the second in price and rank; the third for its price of 5; the
    // fourth because rank 1 is where everyone starts.
    Item* first = item("First", 0, 2);
    Item* rank2 = item("Rank2", 0, 2);
    Item* priced = item("Priced", 5, 2);
    Item* rank1 = item("Rank1", 0, 1);
    Item* rank3 = item("Rank3", 0, 3);
    AddItems({NewGroup(GameLiterals::kRankItemsGroupName, {first, rank2, priced, rank1, rank3})});
    // The fixture's ranks are emptied and replaced by three that need one goal each, so that rank
    // 3 exists for the last item and a single claimed goal is enough to reach rank 2.
    m_Ranks->Ranks = mrt::ArrayNewOf<Rank*>(mrt::GetClass<Rank>(), 0);
    m_Ranks = AddRanks({1, 1, 1});
    RankScreen* screen = Screen();
    ASSERT_EQ(ListCount(screen->itemRows), 2) << "the first item and the priced and rank-1 ones have no row";
    RankItemRow* second = ListAt(screen->itemRows, 0);
    RankItemRow* third = ListAt(screen->itemRows, 1);
    EXPECT_EQ(second->get_Item(), rank2);
    EXPECT_EQ(third->get_Item(), rank3);
    const QE::Vector3 a = second->get_transform()->get_localPosition();
    const QE::Vector3 b = third->get_transform()->get_localPosition();
    // The rows start at the items anchor, at y = -2, and each further one moves 1 to the right and
    // 0.05 in depth.
    EXPECT_NEAR(a.y, -2.0f, 1e-4f);
    EXPECT_NEAR(b.x - a.x, 1.0f, 1e-4f);
    EXPECT_NEAR(b.z - a.z, 0.05f, 1e-4f);

    m_Missions->ClaimedCount = 1;
    m_Ranks->UpdateRank();
    ASSERT_EQ(m_Ranks->get_Rank(), 2);
    // The rows were made at rank 1, so they are refreshed to take up the new rank: the rank 2 row
    // unlocks and the rank 3 row stays locked.
    screen->RefreshItems();
    EXPECT_TRUE(Active(second->unlockedObject));
    EXPECT_FALSE(Active(second->lockedObject));
    EXPECT_TRUE(Active(second->ownedObject)) << "new";
    EXPECT_FALSE(Active(third->unlockedObject));
    EXPECT_TRUE(Active(third->lockedObject));
    EXPECT_FALSE(Active(third->ownedObject));
    rank2->MarkSeen(false);
    screen->RefreshItems();
    EXPECT_FALSE(Active(second->ownedObject)) << "seen: no longer new";
}

// Closing the screen with results pending asks for the next popup only at
// the title: after a run (and in the menu) a news popup that is due waits.
TEST_F(RankScreenTest, AClosingWithResultsPendingAsksForTheNextPopupOnlyAtTheTitle)
{
    AddGoal("Open goal", false);
    AddItems({NewGroup(GameLiterals::kRankItemsGroupName, {})});
    PopupManager* popups = NewObject("Popups", false)->AddComponent<PopupManager>();
    PopupManager::Statics().Instance = popups;
    Popup* news = NewObject("News", false)->AddComponent<Popup>();
    news->Id = Str("1");
    popups->NewsPopups = mrt::ArrayNewOf<Popup*>(mrt::GetClass<Popup>(), 1);
    popups->NewsPopups->Items()[0] = news;
    RankScreen* screen = Screen();
    // The title comes last on purpose: it is the one case that brings up the popup, and a popup
    // already showing would spoil the two cases that expect none.
    for (auto [state, asked] : {std::pair{GameController::kStateGoalReview, false},
                                std::pair{GameController::kStateMenu, false}, std::pair{GameController::kStateTitle, true}})
    {
        m_Controller->State = state;
        popups->IsAutomatic = false;
        screen->Open();
        // Set by hand after opening, so that each pass closes with results pending without having
        // to play a run. Closing clears the flag in all three states, whether or not a popup is
        // asked for.
        screen->resultsPending = true;
        screen->Close();
        EXPECT_EQ(popups->get_IsShowing(), asked) << state;
        EXPECT_FALSE(screen->get_ResultsPending());
    }
    // The fixture's own TearDown does not reset this class, so the test takes back the instance it
    // installed.
    PopupManager::Statics().Instance = nullptr;
}
} // namespace
} // namespace menutest
