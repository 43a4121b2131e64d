// The game controller on the main scene written in code, frame by frame on
// virtual time: the state path of a run and each state's entry work, the
// real-time state timers, distance and score, the best distance and the
// high-score entry, the goal review, the finish form, the pause fade, the
// ways of leaving a run, the world modes, and the panel helpers of the title
// menus.
#include "ControllerTestSupport.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/UserDefaults.h"
#include "scriptapi/math/Mathf.h"
#include <cfloat>

using namespace controllertest;

namespace
{
using S = GameController::GameState;
using States = std::vector<int32_t>;

int64_t CountOf(mrt::Class* klass)
{
    mrt::Array* found = QE::Object::FindObjectsOfType(mrt::ClassGetTypeObject(klass));
    return found != nullptr ? int64_t(found->Length()) : 0;
}

TEST_F(ControllerTest, ARunGoesThroughEveryStateOnceWithItsEntryWork)
{
    AddController();
    ASSERT_TRUE(RunUntil(S::kStateTitle, 2.0));
    // Boot twice: the controller's enable, then the reset its start makes.
    EXPECT_EQ(StateProbe::states, (States{S::kStateBoot, S::kStateBoot, S::kStateTitleIntro, S::kStateTitle}));
    EXPECT_TRUE(m_Boot->get_IsShown()) << "Boot shows its panels at once";
    ASSERT_NE(m_Controller->startGate, nullptr);
    EXPECT_TRUE(m_TitleObject->get_GatePlaced());
    ExpectNear(m_Controller->get_StartPosition(), V(0.0f, 1.0f));
    RunFor(0.6);
    EXPECT_TRUE(m_Title->get_IsShown()) << "the title panels come after half a second";
    EXPECT_TRUE(m_TitleObject->panel->get_IsShown());
    EXPECT_EQ(m_TitleScreen->get_State(), MenuDrawer::kClosed);

    m_Controller->StartRun();
    EXPECT_EQ(m_Controller->State, S::kStateRunStart);
    EXPECT_EQ(m_TitleScreen->get_State(), MenuDrawer::kHidden);
    RunFor(2.7);
    EXPECT_EQ(m_Controller->State, S::kStateRunStart) << "the character's spawn delay is 2.8 s";
    ASSERT_TRUE(RunUntil(S::kStatePlaying, 0.3));
    Player* player = Player::get_Current();
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player, m_PlayerPrefab);
    EXPECT_FALSE(QE::Object::op_Implicit(m_Controller->startGate)) << "the gate goes when the player comes";
    EXPECT_TRUE(m_Play->get_IsShown());
    EXPECT_FALSE(m_PlayHidden->get_IsShown());

    // Run time is game time: it stands still while paused.
    RunFor(0.5);
    const float played = m_Controller->runTime;
    EXPECT_NEAR(played, 0.5f, 0.05f);
    m_Controller->SetPaused(true);
    RunFor(1.0);
    EXPECT_EQ(m_Controller->runTime, played);
    m_Controller->SetPaused(false);

    m_Controller->OnPlayerFinished(player);
    EXPECT_EQ(m_Controller->State, S::kStateRunOver);
    EXPECT_FALSE(QE::Object::op_Implicit(Player::get_Current())) << "the main player is unregistered";
    EXPECT_TRUE(m_RunOver->get_IsShown());
    EXPECT_FALSE(m_Play->get_IsShown());
    ASSERT_NE(m_Controller->highScoreEntry, nullptr) << "an empty table takes any score";

    // The state timers run on the real-time clock, also at time scale 0.
    QE::Time::set_timeScale(0.0f);
    RunFor(1.9);
    EXPECT_EQ(m_Controller->State, S::kStateRunOver);
    RunFor(0.2);
    QE::Time::set_timeScale(1.0f);
    // No completed goal: the goal review passes at once to the name entry.
    EXPECT_EQ(m_Controller->State, S::kStateHighScore);
    NameEntryPanel* results = m_Controller->resultsObject;
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->get_Entry(), m_Controller->highScoreEntry);
    RunFor(1.1);
    // No dialog lies under the name entry to save it on a tap beside its
    // buttons: the entry stays until it is saved.
    EXPECT_FALSE(m_Controller->resultsDialogOpened);
    EXPECT_FALSE(m_Dialog->get_IsOpen());
    EXPECT_EQ(m_Controller->State, S::kStateHighScore);
    EXPECT_TRUE(QE::Object::op_Implicit(m_Controller->resultsObject));
    // Its save button saves: the name is kept and the entry panel goes.
    AppManager::get_MainStore()->Changes = 1;
    results->Save();
    EXPECT_TRUE(QE::PlayerPrefs::HasKey(mrt::StringNew(GameLiterals::kLastPlayerNameKey)));
    EXPECT_EQ(AppManager::get_MainStore()->Changes, 0) << "saved";
    ASSERT_TRUE(RunUntil(S::kStateSummary, 1.0));
    EXPECT_EQ(m_Controller->hud->get_HighlightEntry(), m_Controller->highScoreEntry);
    EXPECT_TRUE(m_Controller->IsHudPanelShown());
    EXPECT_TRUE(m_Summary->get_IsShown());

    QE::Time::set_timeScale(0.0f);
    m_Controller->ExitRun(0);
    EXPECT_EQ(m_Controller->get_RunCount(), 1);
    EXPECT_EQ(m_Controller->hud->get_HighlightEntry(), nullptr);
    RunFor(0.46);
    EXPECT_EQ(m_Controller->State, S::kStateLeave) << "the leave delay is 0.5 s";
    ASSERT_TRUE(RunUntil(S::kStateBoot, 0.1));
    EXPECT_EQ(QE::Time::get_timeScale(), 1.0f) << "the reset enables the controller again";
    EXPECT_EQ(StateProbe::states,
              (States{S::kStateBoot, S::kStateBoot, S::kStateTitleIntro, S::kStateTitle, S::kStateRunStart, S::kStatePlaying,
                      S::kStatePaused, S::kStatePlaying, S::kStateRunOver, S::kStateGoalReview, S::kStateHighScore,
                      S::kStateSummary, S::kStateLeave, S::kStateBoot}));
    ASSERT_TRUE(RunUntil(S::kStateTitle, 1.0)) << "and the title comes back";
}

TEST_F(ControllerTest, DistanceFollowsThePlayerAndOnlyGainsPay)
{
    ReachPlaying();
    Land(Player::get_Current());
    struct Step
    {
        float x;
        float distance;
        float score;
    };
    // Back 5 units loses 5 of the distance and no score; going forward
    // again pays those units again.
    for (const Step& s : {Step{10.4f, 10.0f, 10.0f}, Step{5.4f, 5.0f, 10.0f}, Step{10.4f, 10.0f, 15.0f}})
    {
        MoveTo(s.x);
        EXPECT_EQ(m_Controller->get_RunScore(), s.distance) << "x " << s.x;
        EXPECT_EQ(m_Controller->get_RunTotal(), s.score) << "x " << s.x;
    }
    // The multiplier scales the distance's points.
    m_Combo->Multiplier = 3;
    MoveTo(12.4f);
    EXPECT_EQ(m_Controller->get_RunTotal(), 21.0f);

    // A bonus: points at the multiplier, coins, the bonus display and, for
    // two or more, the gained count (with a camera follower).
    Add<CameraFollow>("Follow", [](CameraFollow* f) { f->get_gameObject()->AddComponent<QE::Camera>(); });
    const int32_t coins = AppManager::get_Coins();
    m_Controller->AddBonus(2);
    EXPECT_EQ(m_Controller->get_RunTotal(), 21.0f + 3.0f * 20.0f);
    EXPECT_EQ(AppManager::get_Coins(), coins + 2);
    EXPECT_TRUE(m_BonusDisplay->get_IsShown());
    EXPECT_TRUE(m_Gain->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(ToUtf8(m_Gain->text), "+2");
    EXPECT_EQ(m_Controller->bonusCount, 1);
}

TEST_F(ControllerTest, BestDistanceAndHighScoreTableAtTheRunsEnd)
{
    mrt::String* bestKey = mrt::StringNew(GameLiterals::kBestDistanceKey);
    AppManager::SetFloat(bestKey, 10.0f);
    struct Case
    {
        float x;
        float best;
        States sent;
    };
    // Equal to the best: not replaced, nothing sent; beyond it: stored, and
    // the leaderboard gets its floor.
    for (const Case& c : {Case{10.4f, 10.0f, {}}, Case{12.7f, 12.0f, {12}}})
    {
        SentScores::sent.clear();
        ReachPlaying();
        Land(Player::get_Current());
        MoveTo(c.x);
        m_Controller->EndRun();
        EXPECT_EQ(AppManager::GetFloat(bestKey), c.best) << "x " << c.x;
        EXPECT_EQ(SentScores::sent, c.sent) << "x " << c.x;
        m_Controller->ExitRun(1);
    }

    // A score the full table does not take passes the high score in one
    // step: no entry, no name entry.
    mrt::String* table = m_Controller->highScoreKey;
    for (int32_t i = 0; i < HighScoreTable::kMaxEntries; ++i)
        AppManager::AddHighScore(table, mrt::StringNew("best"), 0, 1e6f + float(i));
    ASSERT_FALSE(AppManager::IsHighScore(table, 1000.0f));
    StateProbe::states.clear();
    ReachPlaying();
    m_Controller->EndRun();
    ASSERT_TRUE(RunUntil(S::kStateSummary, 2.5));
    EXPECT_EQ(StateProbe::states,
              (States{S::kStateTitleIntro, S::kStateTitle, S::kStateRunStart, S::kStatePlaying, S::kStateRunOver,
                      S::kStateGoalReview, S::kStateHighScore, S::kStateSummary}));
    EXPECT_EQ(m_Controller->highScoreEntry, nullptr);
    EXPECT_EQ(m_Controller->resultsObject, nullptr);
}

// A high score's row starts with the name last typed, which the name entry
// keeps in the user defaults: a text of UTF-8 its field holds (at most its
// 10 characters). Another stored value is damage of that file, named once
// with the key and the value, and the row starts without a name.
TEST_F(ControllerTest, TheHighScoreRowStartsWithTheLastTypedNameWithinTheNameField)
{
    struct Case
    {
        const char* name;
        ios::Value stored;  // null: no key
        std::string row;
        std::string damage; // what the note says of the file (empty: none)
    };
    const std::string key = GameLiterals::kLastPlayerNameKey;
    const std::string unfit = ", which is no text of UTF-8 of at most 10 characters: it reads as no text";
    const Case cases[] = {
        {"no key", ios::Value(), "", ""},
        {"ten characters, one of two units", ios::Value::String("Ad\xC3\xA9AdaAdaA"), "Ad\xC3\xA9AdaAdaA", ""},
        {"eleven characters", ios::Value::String("AdaAdaAdaAd"), "",
         "holds the key '" + key + "' as 'AdaAdaAdaAd'" + unfit},
        {"bytes that are no text", ios::Value::String("\xFF\xFE"), "",
         "holds the key '" + key + "' as '\\xFF\\xFE'" + unfit},
        {"a number", ios::Value::Integer(7), "",
         "holds the key '" + key + "' as 7, which is no text: it reads as no text"},
    };
    ASSERT_LE(std::size(cases), size_t(HighScoreTable::kMaxEntries)) << "each run's row is taken";
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    ASSERT_NE(defaults, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ios::ResetDamagedHomeFiles();
        defaults->SetObject(key, c.stored);
        ReachPlaying();
        m_Controller->EndRun();
        ASSERT_NE(m_Controller->highScoreEntry, nullptr);
        EXPECT_EQ(ToUtf8(m_Controller->highScoreEntry->Name), c.row);
        const std::vector<ios::DamagedHomeFile> noted = ios::GetDamagedHomeFiles();
        ASSERT_EQ(noted.size(), c.damage.empty() ? 0u : 1u);
        if (!c.damage.empty())
        {
            EXPECT_EQ(noted[0].what, c.damage);
        }
        m_Controller->ExitRun(1);
    }
    ios::ResetDamagedHomeFiles();
}

TEST_F(ControllerTest, CompletedGoalsHoldTheGoalReviewUntilTheOverlayCloses)
{
    ReachPlaying();
    DoneGoal* goal = Add<DoneGoal>("Goal");
    ListAdd(m_Missions->Goals, static_cast<Goal*>(goal));
    DoneGoal::done = true;
    m_Controller->EndRun();
    ASSERT_TRUE(RunUntil(S::kStateGoalReview, 2.5));
    EXPECT_TRUE(m_Controller->IsMenuScreenShown());
    EXPECT_TRUE(m_Controller->goalReview->get_ResultsPending());
    RunFor(1.0);
    EXPECT_EQ(m_Controller->State, S::kStateGoalReview);
    m_Controller->goalReview->Close();
    AudioFrame();
    EXPECT_EQ(m_Controller->State, S::kStateHighScore);
}

TEST_F(ControllerTest, TheFinishFormIsUsedOncePerRun)
{
    Player* finishForm = AddPlayer(V(-60.0f, 5.0f));
    AddController([&](GameController* c) { c->finishFormPrefab = finishForm; });
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        ReachPlaying();
        std::vector<Player*> spawned;
        EventProbe::calls.clear();
        EventProbe::players.clear();
        m_Controller->FinishFormSpawned = playertest::Bind<PlayerHandler>("OnPlayer", 1);
        m_Controller->OnPlayerFinished(Player::get_Current());
        EXPECT_EQ(m_Controller->State, S::kStatePlaying) << "the finish form goes on";
        ASSERT_EQ(EventProbe::players.size(), 1u);
        EXPECT_EQ(Player::get_Current(), EventProbe::players[0]);
        m_Controller->OnPlayerFinished(Player::get_Current());
        EXPECT_EQ(m_Controller->State, S::kStateRunOver) << "the second finish ends the run";
        m_Controller->ExitRun(0);
        ASSERT_TRUE(RunUntil(S::kStateBoot, 1.0)) << "leaving clears the flag for the next run";
    }
}

TEST_F(ControllerTest, PauseFadesTheListenerOnTheRealTimeClock)
{
    ReachPlaying();
    m_Controller->OnApplicationPause(false);
    EXPECT_EQ(m_Controller->State, S::kStatePaused) << "any application pause pauses a run in play";
    EXPECT_EQ(QE::Time::get_timeScale(), 0.0f);
    struct Sample
    {
        double until;
        float volume;
    };
    double at = 0.0;
    for (const Sample& s : {Sample{0.5, 1.0f}, Sample{1.0, 0.5f}, Sample{1.5, 0.0f}, Sample{2.0, 0.0f}})
    {
        RunFor(s.until - at);
        at = s.until;
        EXPECT_NEAR(Volume(), s.volume, 0.03f) << "after " << s.until << " s";
    }
    m_Controller->SetPaused(false);
    EXPECT_EQ(m_Controller->State, S::kStatePlaying);
    EXPECT_EQ(Volume(), 1.0f);
    EXPECT_EQ(QE::Time::get_timeScale(), 1.0f);
}

// What the store holds is written when the application pauses (it leaves
// the foreground, and every way a session ends passes there) and when it
// quits, in every state: after the run, nothing else of the run's end saves
// it. A run in play is paused as before; the other states stay as they are.
// The results recorded at the run's end are saved at once too.
TEST_F(ControllerTest, AnApplicationPauseOrQuitSavesAChangedStoreInEveryState)
{
    ReachPlaying();
    SaveData* store = AppManager::get_MainStore();
    ASSERT_NE(store, nullptr);
    store->Changes = 1;
    m_Controller->OnApplicationPause(true);
    EXPECT_EQ(m_Controller->State, S::kStatePaused);
    EXPECT_EQ(store->Changes, 0) << "saved";
    m_Controller->SetPaused(false);
    store->Changes = 1;
    m_Controller->OnPlayerFinished(Player::get_Current());
    ASSERT_EQ(m_Controller->State, S::kStateRunOver);
    EXPECT_EQ(store->Changes, 0) << "the run's results are saved as they are recorded";

    for (int32_t state = S::kStateBoot; state <= S::kStateLeave; ++state)
    {
        if (state == S::kStatePlaying)
            continue;
        SCOPED_TRACE(state);
        m_Controller->State = state;
        store->Changes = 1;
        m_Controller->OnApplicationPause(true);
        EXPECT_EQ(store->Changes, 0) << "saved at the pause";
        EXPECT_EQ(m_Controller->State, state);
        store->Changes = 2;
        m_Controller->OnApplicationQuit();
        EXPECT_EQ(store->Changes, 0) << "saved at the quit";
    }
}

TEST_F(ControllerTest, ExitKindsResetAtOnceExceptKindZero)
{
    AddController();
    struct Case
    {
        int32_t kind;
        int32_t next;
    };
    for (const Case& c : {Case{1, S::kStateTitleIntro}, Case{2, S::kStateRunStart}, Case{3, S::kStateMenu},
                          Case{0, S::kStateLeave}})
    {
        SCOPED_TRACE(c.kind);
        ReachPlaying();
        m_Controller->ExitRun(c.kind);
        EXPECT_EQ(m_Controller->State, c.kind == 0 ? S::kStateLeave : S::kStateBoot);
        EXPECT_EQ(m_Controller->IsRestartPending(), c.kind == 2);
        AudioFrame();
        EXPECT_EQ(m_Controller->State, c.next);
        if (c.kind == 0)
        {
            RunFor(0.44);
            EXPECT_EQ(m_Controller->State, S::kStateLeave);
            EXPECT_TRUE(RunUntil(S::kStateBoot, 0.1));
        }
        if (c.kind == 2)
        {
            ASSERT_TRUE(RunUntil(S::kStatePlaying, 3.0)) << "the restart spawns a new player";
            m_Controller->ExitRun(1);
        }
        if (c.kind == 3)
        {
            RunFor(1.6);
            EXPECT_TRUE(m_Menu->get_IsShown());
            EXPECT_TRUE(m_Controller->menuScreen->get_IsOpen());
            m_Controller->SetMenuOpen(false);
            EXPECT_EQ(m_Controller->State, S::kStateTitle);
            EXPECT_FALSE(m_Controller->menuScreen->get_IsOpen());
        }
    }
}

TEST_F(ControllerTest, TheRunReportAtLeaving)
{
    struct Case
    {
        float runTime;
        int32_t bonus;
        const char* report;
    };
    // A run of no time reports rate 0; otherwise the rate and the count are
    // floored to tens.
    for (const Case& c : {Case{0.0f, 7, "Bonus=0 Minutes=0 BonusPerMinute=0"},
                          Case{120.0f, 47, "Bonus=40 Minutes=2 BonusPerMinute=20"}})
    {
        RunReports::events.clear();
        ReachTitle();
        m_Controller->StartRun();
        m_Controller->runTime = c.runTime;
        m_Controller->bonusCount = c.bonus;
        m_Controller->ExitRun(1);
        ASSERT_EQ(RunReports::events.size(), 1u);
        EXPECT_EQ(RunReports::events[0],
                  std::string(GameLiterals::kRunReportEvent) + " " + c.report + " Character=World");
    }
}

TEST_F(ControllerTest, ClearRunReturnsToBootThroughTheControllersEnable)
{
    ReachTitle();
    QE::Time::set_timeScale(0.0f);
    StateProbe::states.clear();
    m_Controller->runDistance = 7.0f;
    m_Controller->ClearRun();
    EXPECT_EQ(StateProbe::states, (States{S::kStateBoot}));
    EXPECT_TRUE(m_Controller->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(QE::Time::get_timeScale(), 1.0f);
    EXPECT_EQ(m_Controller->get_RunScore(), 0.0f);
    EXPECT_EQ(Volume(), 1.0f);
}

TEST_F(ControllerTest, WorldModesAndTheStepCounter)
{
    AddController();
    struct Case
    {
        int32_t mode;
        int64_t decorations;
        int32_t stepAfterUp;
    };
    // Every mode but 0 places the start decoration (mode 2 as mode 1, or
    // the run could never finish); only mode 0 lets the counter move.
    for (const Case& c : {Case{0, 0, 4}, Case{1, 1, 3}, Case{2, 1, 3}})
    {
        SCOPED_TRACE(c.mode);
        ReachTitle();
        m_Controller->worldMode = c.mode;
        m_Controller->step = 3;
        const int64_t before = CountOf(mrt::GetClass<StartDecoration>());
        m_Controller->StartRun();
        EXPECT_EQ(CountOf(mrt::GetClass<StartDecoration>()) - before, c.decorations);
        m_Controller->StepUp();
        EXPECT_EQ(m_Controller->step, c.stepAfterUp);
        m_Controller->StepDown();
        EXPECT_EQ(m_Controller->step, 3);
        m_Controller->ExitRun(1);
    }
    // The decoration stands on slope 0 at the start's x plus the offset.
    mrt::Array* found = QE::Object::FindObjectsOfType(mrt::ClassGetTypeObject(mrt::GetClass<StartDecoration>()));
    bool placed = false;
    for (int64_t i = 0; i < int64_t(found->Length()); ++i)
    {
        auto* d = static_cast<StartDecoration*>(static_cast<mrt::ArrayOf<mrt::Object*>*>(found)->Items()[i]);
        placed = placed || d->get_transform()->get_position().x == -200.0f;
    }
    EXPECT_TRUE(placed);
}

TEST_F(ControllerTest, AnEmptyJingleListEndsTheRunWithoutAJingle)
{
    AddController([](GameController* c) {
        c->runOverJingles = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 0);
    });
    ReachPlaying();
    m_Controller->EndRun();
    EXPECT_EQ(m_Controller->State, S::kStateRunOver);
    EXPECT_TRUE(RunUntil(S::kStateHighScore, 2.5));
}

TEST_F(ControllerTest, PanelHelpersKeepTheSharedPanelsInStep)
{
    ReachTitle();
    RunFor(0.6);
    // Shown, a single panel hides the shared panels; hidden at the title it
    // brings them back, in a menu it leaves them hidden.
    m_Controller->SetOverlayPanelAVisible(true);
    EXPECT_TRUE(m_Controller->IsOverlayPanelAShown());
    EXPECT_FALSE(m_Shared->get_IsShown());
    m_Controller->SetMenuOpen(true);
    ASSERT_EQ(m_Controller->State, S::kStateMenu);
    m_Controller->SetOverlayPanelAVisible(false);
    EXPECT_FALSE(m_Controller->IsOverlayPanelAShown());
    EXPECT_FALSE(m_Shared->get_IsShown());
    // The menu screen brings them back in any state.
    m_Controller->SetMenuScreenVisible(true);
    EXPECT_TRUE(m_Controller->IsMenuScreenShown());
    m_Controller->SetMenuScreenVisible(false);
    EXPECT_FALSE(m_Controller->IsMenuScreenShown());
    EXPECT_TRUE(m_Shared->get_IsShown());
    m_Controller->SetMenuOpen(false);
    ASSERT_EQ(m_Controller->State, S::kStateTitle);
    m_Controller->SetOverlayPanelAVisible(true);
    m_Controller->SetOverlayPanelAVisible(false);
    EXPECT_TRUE(m_Shared->get_IsShown());
    m_Controller->SetOverlayPanelBVisible(true);
    EXPECT_TRUE(m_Controller->IsOverlayPanelBShown());
    m_Controller->SetHudPanelVisible(true);
    EXPECT_TRUE(m_Controller->IsHudPanelShown());
    m_Controller->SetHudPanelVisible(false);

    // Without overlays C and D their setters do nothing and they report
    // not shown.
    for (bool visible : {true, false})
    {
        m_Controller->SetOverlayPanelCVisible(visible);
        m_Controller->SetOverlayPanelDVisible(visible);
        EXPECT_FALSE(m_Controller->IsOverlayPanelCShown());
        EXPECT_FALSE(m_Controller->IsOverlayPanelDShown());
    }
    EXPECT_EQ(m_Controller->get_OptionalOverlay(), nullptr);
    EXPECT_TRUE(m_Controller->get_IsAtTitle());
    EXPECT_FALSE(m_Controller->get_IsBeforeMenus());

    // The title comes back as a closed popup viewer leaves it.
    m_Controller->HideTitlePanels();
    EXPECT_FALSE(m_Shared->get_IsShown());
    m_Controller->RestoreTitle();
    EXPECT_TRUE(m_Shared->get_IsShown());
    EXPECT_TRUE(m_TitleObject->panel->get_IsShown());
    EXPECT_FALSE(m_TitleObject->panel->KeepActive);
}

TEST_F(ControllerTest, TheAmbientTimerAndItsPlacementInView)
{
    // An ambient entry: a prefab with its descriptor and the rule that
    // places it, 5 units right of the view's left-bottom corner.
    QE::GameObject* prop = Add<SpawnDescriptor>("Prop")->get_gameObject();
    SpawnDescriptor* entry = Add<SpawnDescriptor>("Ambient", [](SpawnDescriptor* d) {
        d->XOffset = -5;
        d->HeightOffset = 2.0f;
    });
    PlacementRule* rule = entry->get_gameObject()->AddComponent<PlacementRule>();
    rule->Prefabs = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), 1);
    rule->Prefabs->Items()[0] = prop;
    AddController([&](GameController* c) {
        c->ambientPrefabs = mrt::ArrayNewOf<SpawnDescriptor*>(mrt::GetClass<SpawnDescriptor>(), 1);
        c->ambientPrefabs->Items()[0] = entry;
    });
    ReachTitle();
    ObjectPool* pool = ObjectPool::get_Instance();
    m_Controller->StopSpawnTimer();
    RunFor(11.0);
    EXPECT_EQ(pool->CountSpawned(prop), 0) << "stopped: nothing comes by itself";

    m_Controller->SpawnInView(7);
    ASSERT_EQ(pool->CountSpawned(prop), 1) << "an index past the end uses the last entry";
    EXPECT_GE(m_Controller->ambientCountdown, m_Controller->ambientDelayMin);
    EXPECT_LE(m_Controller->ambientCountdown, m_Controller->ambientDelayMax);
    RunFor(m_Controller->ambientCountdown + 0.1);
    EXPECT_EQ(pool->CountSpawned(prop), 2) << "the restarted timer spawns the next";

    // No ground at the computed x, or no entries: nothing spawns, and the
    // timer restarts.
    const int32_t live = pool->CountSpawned(prop);
    entry->XOffset = -1000;
    m_Controller->StopSpawnTimer();
    m_Controller->SpawnInView(0);
    EXPECT_EQ(pool->CountSpawned(prop), live);
    EXPECT_LE(m_Controller->ambientCountdown, m_Controller->ambientDelayMax);
    m_Controller->ambientPrefabs = mrt::ArrayNewOf<SpawnDescriptor*>(mrt::GetClass<SpawnDescriptor>(), 0);
    m_Controller->StopSpawnTimer();
    m_Controller->SpawnInView(0);
    EXPECT_LE(m_Controller->ambientCountdown, m_Controller->ambientDelayMax);
}
} // namespace

namespace
{
TEST_F(ControllerTest, TheScreensTheControllerDrives)
{
    ReachTitle();
    RunFor(0.6);
    // The popup controller: nothing is due without pages; a refresh while
    // its viewer is down keeps it down; the page is clamped to the count.
    PopupManager* popups = PopupManager::get_Instance();
    ASSERT_NE(popups, nullptr);
    popups->CheckPopups();
    EXPECT_FALSE(popups->get_IsShowing());
    EXPECT_FALSE(popups->get_IsOpen());
    popups->Refresh();
    EXPECT_FALSE(popups->get_IsOpen());
    popups->SetPage(3);
    EXPECT_EQ(popups->get_Page(), 0);
    EXPECT_EQ(ToUtf8(popups->get_LastPopupId()), GameLiterals::kEmptyPopupId);
    // An open viewer closes and gives the title back; a closed one is left.
    m_Controller->HideTitlePanels();
    popups->Panel->Show();
    popups->CloseViewer();
    EXPECT_FALSE(popups->get_IsOpen());
    EXPECT_TRUE(m_Shared->get_IsShown());
    m_Controller->HideTitlePanels();
    popups->CloseViewer();
    EXPECT_FALSE(m_Shared->get_IsShown());

    // The menu screen opens and closes once each, with a screen event each
    // time, and hides its panels on closing.
    ShopScreen* shop = m_Controller->menuScreen;
    MenuPanel* shopPanel = Panel("ShopPanel");
    shop->panels = Panels({shopPanel});
    shopPanel->ShowImmediate();
    RunReports::events.clear();
    shop->Open();
    shop->Open();
    EXPECT_TRUE(shop->get_IsOpen());
    shop->Close();
    shop->Close();
    EXPECT_FALSE(shop->get_IsOpen());
    EXPECT_FALSE(shopPanel->get_IsShown());
    const std::string screen = std::string(GameLiterals::kScreenEvent) + " " + GameLiterals::kScreenKey + "=" +
                               GameLiterals::kShopScreenName;
    EXPECT_EQ(RunReports::events, (std::vector<std::string>{screen, screen}));

    // The goal review: busy while open, pending with completed goals.
    RankScreen* review = m_Controller->goalReview;
    review->UpdatePending();
    EXPECT_FALSE(review->get_ResultsPending());
    DoneGoal* goal = Add<DoneGoal>("Goal");
    ListAdd(m_Missions->Goals, static_cast<Goal*>(goal));
    DoneGoal::done = true;
    review->UpdatePending();
    EXPECT_TRUE(review->get_ResultsPending());
    review->Open();
    EXPECT_TRUE(review->get_IsOpen());
    review->Close();
    EXPECT_FALSE(review->get_IsOpen());
    EXPECT_FALSE(review->get_ResultsPending());

    // The title object finishes its intro once its intro time has passed.
    TitleObject* slow = Add<TitleObject>("Slow", [](TitleObject* t) { t->introTime = 0.5f; });
    RunFor(0.4);
    EXPECT_FALSE(slow->get_IntroFinished());
    RunFor(0.2);
    EXPECT_TRUE(slow->get_IntroFinished());
}

TEST_F(ControllerTest, FlaggedPulseButtonsPulseAtTheTitleAndTheSummary)
{
    struct Case
    {
        int32_t state;
        bool aOn, bOn;
        double t;
    };
    const Case cases[] = {{S::kStateTitle, true, false, 0.3},
                          {S::kStateTitle, false, true, 0.7},
                          {S::kStateSummary, true, true, 0.4},
                          {S::kStateSummary, false, false, 0.4}};
    auto scaleIs = [](QE::GameObject* button, float s) {
        const QE::Vector3 scale = button->get_transform()->get_localScale();
        return std::fabs(scale.x - s) < 1e-3f && std::fabs(scale.y - s) < 1e-3f && std::fabs(scale.z - s) < 1e-3f;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " A " << c.aOn << " B " << c.bOn);
        QE::GameObject* a = Add<SpawnDescriptor>("PulseA")->get_gameObject();
        QE::GameObject* b = Panel("PulseB")->get_gameObject();
        if (m_Controller == nullptr)
            AddController();
        m_Controller->pulseButtonA = a;
        m_Controller->pulseButtonB = b;
        m_Controller->pulseButtonAOn = c.aOn;
        m_Controller->pulseButtonBOn = c.bOn;
        ASSERT_TRUE(RunUntil(S::kStateTitle, 2.0));
        m_Controller->SetState(c.state);
        RunFor(c.t);
        // The state clock is real time since the state was entered.
        const float t = m_Controller->stateTime;
        ASSERT_NEAR(t, c.t, 0.021);
        const float pulse = std::sin(t * 3.0f) * 0.1f + 1.0f;
        EXPECT_TRUE(scaleIs(a, c.aOn ? pulse : 1.0f));
        EXPECT_TRUE(scaleIs(b, c.bOn ? pulse : 1.0f));
        m_Controller->SetState(S::kStateLeave);
        m_Controller->ClearRun();
    }
}

TEST_F(ControllerTest, TheSecondPulseButtonsPanelComesOnceWithTheTitlePanels)
{
    AddController();
    MenuPanel* panel = Panel("PulseB");
    m_Controller->pulseButtonB = panel->get_gameObject();
    ASSERT_TRUE(RunUntil(S::kStateTitle, 2.0));
    RunFor(0.4);
    EXPECT_FALSE(panel->get_IsShown()) << "not before half a second";
    RunFor(0.2);
    EXPECT_TRUE(panel->get_IsShown());
    // Once per visit of the title (its pulse flag is not needed for that):
    // hidden again, it stays hidden.
    panel->HideImmediate();
    RunFor(0.5);
    EXPECT_FALSE(panel->get_IsShown());
}
} // namespace
