/*
 * Builds the scene in two stages and steps it frame by frame. SetUp clears the game's statics,
 * then makes the ground, services, managers and player prefab; AddController makes the panels and
 * overlays and wires them into a controller that wakes last. RunUntil and RunFor then advance
 * time, and ReachTitle and ReachPlaying bring the controller to the usual starting points. What
 * the game reports on the way lands in static lists of the probe types, which SetUp empties. The
 * statics are reset again in TearDown, so no test inherits another's singletons.
 */
#pragma once
// The main scene written in code around a game controller, run through the
// frame loop on the virtual-time host: the slope in slot 0 (flat ground from
// x = 0 at y = 0 rebuilt by the world), the main placer, the object pool, the
// spawners, the progress singletons (a save store over a local file store,
// rank, missions with a goals panel and banner, items, hints, the combo
// meter, game audio, a game service and an analytics logger that keep what
// they are sent), a world and a character with a player prefab, the title
// object and screen, and the controller's overlays, dialog, results prefab
// and panel lists. The controller is made last, inactive, so a test can
// change its settings before it wakes.
#include "game/frontend/TweenManager.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/PointsCounter.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/controller/SpawnDescriptor.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/gameplay/slope/SlopeTemplate.h"
#include "game/gameplay/world/PropScheduler.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/Goal.h"
#include "game/services/HintManager.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/ServiceRoot.h"
#include "game/services/SocialService.h"
#include "game/services/WorldItem.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "tests/game/gameplay/GameplayAudioSupport.h"
#include "tests/game/gameplay/player/PlayerTestSupport.h"
#include <string>
#include <vector>

namespace controllertest
{
using namespace playertest;

// Keeps every state the controller enters, and the four-pair events.
struct StateProbe : mrt::Object
{
    // Static because the handler is bound without a target object. A test that wants just the
    // later states clears it midway.
    static inline std::vector<int32_t> states;
    static void OnState(int32_t state) { states.push_back(state); }
};

// Turns an event into one line of text, so a test can compare plain strings. One pair becomes
// "name key=value", and further pairs follow after a space.
struct RunReports : AnalyticsLogger
{
    static inline std::vector<std::string> events;
    // A null text becomes an empty string, so a pair with a null value reads "key=" and does not
    // stop the test.
    static std::string U(mrt::String* text) { return text != nullptr ? ToUtf8(text) : std::string(); }
    void LogEvent0(Text name) { events.push_back(U(name)); }
    void LogEvent1(Text name, Text k1, Text v1) { events.push_back(U(name) + " " + U(k1) + "=" + U(v1)); }
    // Events with two or three pairs are dropped, so their absence from the list says nothing
    // about whether they were sent.
    void LogEvent2(Text, Text, Text, Text, Text) {}
    void LogEvent3(Text, Text, Text, Text, Text, Text, Text) {}
    void LogEvent4(Text name, Text k1, Text v1, Text k2, Text v2, Text k3, Text v3, Text k4, Text v4)
    {
        events.push_back(U(name) + " " + U(k1) + "=" + U(v1) + " " + U(k2) + "=" + U(v2) + " " + U(k3) + "=" + U(v3) +
                         " " + U(k4) + "=" + U(v4));
    }
};

// A game service that is signed in or not as the test says and keeps the
// scores it is asked to send.
struct SentScores : SimulatedSocialService
{
    static inline std::vector<int32_t> sent;
    void Constructor() { SimulatedSocialService::Constructor(); }
    // The score is kept first and then reported as done within the same call. Code that waits for
    // the report therefore goes on without a further frame or a real service.
    void DoReportScore(mrt::String*, int32_t value)
    {
        sent.push_back(value);
        OnScoreReported();
    }
};

// A goal the test completes.
struct DoneGoal : Goal
{
    // Shared by the goals of this kind: setting it completes them together. SetUp puts it back to
    // false.
    static inline bool done = false;
    void Constructor() { Goal::Constructor(); }
    bool DoIsCompleted() { return done; }
    // Progress is neither filled, loaded nor saved, so completion depends on the flag alone and
    // stored data cannot change it.
    void DoMigrateProgress(SaveData*) {}
    void DoFillProgress() {}
    void DoLoadProgress() {}
    void DoSaveProgress() {}
};

class ControllerTest : public gameplaytest::GameplayAudioTest<PlayerTest>
{
protected:
    using State = GameController::GameState;

    void SetUp() override
    {
        // Has to come first: the slope, the temporary folder and the audio host used below belong
        // to the base fixtures.
        GameplayAudioTest::SetUp();
        // Cleared before the first singleton is made, since the ones made below register
        // themselves in these statics.
        ResetGameStatics();
        StateProbe::states.clear();
        RunReports::events.clear();
        SentScores::sent.clear();
        DoneGoal::done = false;
        // Time scale is global and a test may have changed it; the frame steps below count on 1.
        QE::Time::set_timeScale(1.0f);

        // The ground is rebuilt from a flat template by the world (the
        // chunk laid by hand goes).
        ListClear(m_Slope->Chunks);
        SlopeTemplate* flat = Template("flat");
        // The length may still vary between 10 and 40 steps, but an amplitude of 0 at both ends of
        // the range keeps the ground level.
        flat->MinSteps = 10;
        flat->MaxSteps = 40;
        flat->MinAmplitude = 0.0f;
        flat->MaxAmplitude = 0.0f;
        // The same template is both the first one and the sole choice afterwards, so whichever way
        // the world picks, the ground stays flat.
        m_Slope->InitialTemplate = flat;
        m_Slope->Templates = mrt::ArrayNewOf<SlopeTemplate*>(mrt::GetClass<SlopeTemplate>(), 1);
        m_Slope->Templates->Items()[0] = flat;
        // IsMain is set before the placer wakes, so that it wakes as the main one.
        m_Placer = Add<SlopeObjectPlacer>("Placer", [](SlopeObjectPlacer* p) { p->IsMain = true; });
        AddPool();
        AddAudio();
        m_Tweens = Add<TweenManager>("Tweens");
        m_Interface = gametest::NewOrthographicCamera("Interface", 100.0f, 100.0f, 5.0f, false);
        // The camera is not made through Add, which tracks its objects, so its id is put on the
        // list by hand.
        m_Objects.push_back(m_Interface->get_gameObject()->GetInstanceID());

        // Progress and services.
        auto* files = Add<LocalFileStore>("Files");
        // Points the store at the test's own folder, so progress files stay apart from those of a
        // real installation.
        files->set_LocalPath(mrt::StringNew(m_Folder.Path().c_str()));
        AppManager::StaticConstructor();
        SaveData* store = SaveData::New(mrt::StringNew("device"));
        // One save object serves as both main and merged store, and no load is pending, so the
        // managers made below find progress ready at once.
        AppManager::set_MainStore(store);
        AppManager::Statics().MergedStore = store;
        AppManager::Statics().LoadPending = false;
        Quarn::GameObject& root = Track(NewGameObject("Services"));
        // The object stays inactive, so the service root does not wake, and its instance is set by
        // hand on the next line.
        Wrap<QE::GameObject>(&root)->SetActive(false);
        ServiceRoot::set_Instance(Script<ServiceRoot>(root));
        m_Social = Add<SentScores>("Social");
        Add<RunReports>("Analytics");
        m_Ranks = Add<RankManager>("Ranks");
        m_Ranks->Ranks = mrt::ArrayNewOf<Game::Rank*>(mrt::GetClass<Game::Rank>(), 1);
        m_Ranks->Ranks->Items()[0] = static_cast<Game::Rank*>(mrt::ObjectNew(mrt::GetClass<Game::Rank>()));
        // ObjectNew makes the object without running its constructor, so the call is made here.
        m_Ranks->Ranks->Items()[0]->Constructor();
        m_Ranks->Rewards = mrt::ArrayNewOf<RankReward*>(mrt::GetClass<RankReward>(), 1);
        m_Ranks->Rewards->Items()[0] = static_cast<RankReward*>(mrt::ObjectNew(mrt::GetClass<RankReward>()));
        // With one rank and one reward, index 0 is the only entry on either list, and a granted
        // reward can be recognised by its value of 5.
        m_Ranks->Rewards->Items()[0]->Value = 5;
        // The goals panel prefab with what the rank screen shows it with.
        GoalsPanel* goalsPanel = Add<GoalsPanel>("GoalsPanel", [&](GoalsPanel* g) {
            g->rowAnchor = Add<SpawnDescriptor>("RowAnchor")->get_transform();
            g->emptyObject = Add<SpawnDescriptor>("GoalsEmpty")->get_gameObject();
            g->extraObjectA = Add<SpawnDescriptor>("GoalsExtraA")->get_gameObject();
            g->extraObjectB = Add<SpawnDescriptor>("GoalsExtraB")->get_gameObject();
            g->rowPrefab = Add<GoalRow>("GoalRow", [&](GoalRow* r) {
                r->label = Add<ShadowText>("GoalLabel", [](ShadowText* t) { t->get_gameObject()->AddComponent<QE::TextMesh>(); });
                r->checkMark = Add<SpawnDescriptor>("GoalCheck")->get_gameObject();
                r->newBadge = Add<SpawnDescriptor>("GoalNew")->get_gameObject();
            }, false);
        }, false);
        NoticeBanner* banner = Add<NoticeBanner>("Banner", nullptr, false);
        m_Missions = Add<MissionManager>("Missions", [&](MissionManager* m) {
            m->PanelPrefab = goalsPanel;
            m->BannerPrefab = banner;
            // No goals are handed out, so a test that needs goals adds its own and the others run
            // without goal progress.
            m->ActiveGoalCount = 0;
        });
        // Runs after the rank list, the rewards and the mission manager are in place, so that the
        // rank is worked out from the finished setup.
        m_Ranks->UpdateRank();
        Add<ItemManager>("Items");
        Add<HintManager>("Hints");
        m_Combo = Add<ComboMeter>("Combo");
        m_ViewSpawner = Add<ViewSpawner>("ViewSpawner");
        Add<PropScheduler>("Props");

        // The world, its character and the player prefab.
        // (Active, as a prefab asset is, away from the ground.)
        m_PlayerPrefab = AddPlayer(V(-50.0f, 5.0f));
        m_World = Add<WorldItem>("World");
        // The prefab is handed over before the character wakes, so it has to be made first.
        m_Character = Add<CharacterItem>("Skier", [&](CharacterItem* c) { c->PlayerPrefab = m_PlayerPrefab; });
    }
    void TearDown() override
    {
        // No script of the scene failed along the way.
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            EXPECT_EQ(entry.message.find("Exception"), std::string::npos) << entry.message;
        // Put back for the tests that follow, as a paused or slowed scene would otherwise leave
        // its scale behind.
        QE::Time::set_timeScale(1.0f);
        ResetGameStatics();
        GameplayAudioTest::TearDown();
    }
    // Called at both ends of a test: at the start against leftovers from elsewhere, at the end so
    // that no static keeps pointing at an object of this scene. A new singleton added to the scene
    // needs its line here too.
    static void ResetGameStatics()
    {
        GameController::Statics().Instance = nullptr;
        AppManager::StaticConstructor();
        FileStore::Statics() = FileStoreStatics{};
        AnalyticsLogger::Statics() = AnalyticsLoggerStatics{};
        ServiceRoot::set_Instance(nullptr);
        SocialService::Statics().Instance = nullptr;
        RankManager::Statics() = RankManagerStatics{};
        MissionManager::Statics() = MissionManagerStatics{};
        ItemManager::Statics() = ItemManagerStatics{};
        HintManager::Statics() = HintManagerStatics{};
        ComboMeter::Statics() = ComboMeterStatics{};
        ViewSpawner::Statics() = ViewSpawnerStatics{};
        PropScheduler::Statics() = PropSchedulerStatics{};
        WorldItem::Statics() = WorldItemStatics{};
        CharacterItem::Statics() = CharacterItemStatics{};
        PopupManager::Statics() = PopupManagerStatics{};
        RankScreen::Statics() = RankScreenStatics{};
        HighScoreScreen::Statics() = HighScoreScreenStatics{};
        ShopScreen::Statics() = ShopScreenStatics{};
        GoalsPanel::Statics() = GoalsPanelStatics{};
        NoticeBanner::Statics() = NoticeBannerStatics{};
        SlopeObjectPlacer::StaticConstructor();
        TweenManager::StaticConstructor();
        // The instance is cleared explicitly after the static constructor, so an old tween manager
        // is not found by the next scene.
        TweenManager::Statics().instance = nullptr;
    }

    // A component of the kind on a new object, configured before it wakes.
    template<class T>
    T* Add(const char* name, const std::function<void(T*)>& configure = {}, bool active = true)
    {
        // The object is switched off before the script is added, which holds back the wake step
        // until the last SetActive. With active false the component stays asleep until a test
        // switches it on, as the dialog and the title drawer do.
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        T* component = Script<T>(object);
        if (configure)
            configure(component);
        wrapper->SetActive(active);
        return component;
    }
    // A sliding panel that starts hidden, with a short slide.
    MenuPanel* Panel(const char* name, bool active = true)
    {
        return Add<MenuPanel>(
            name,
            [](MenuPanel* p) {
            // The two points differ in y alone, 0.5 against -1, so the panel moves 1.5 units
            // vertically in 0.1 seconds. At the usual step of 0.02 that takes about five frames,
            // which keeps waits in the tests short.
            p->StartMode = MenuPanel::kStartHidden;
            p->ShownPoint = QE::Vector3(0.5f, 0.5f, 10.0f);
            p->HiddenPoint = QE::Vector3(0.5f, -1.0f, 10.0f);
            p->ShowDuration = 0.1f;
            p->HideDuration = 0.1f;
            },
            active);
    }
    static MenuPanelArray* Panels(std::initializer_list<MenuPanel*> panels)
    {
        // An empty list gives an array of length 0, not null, so code that walks it simply does
        // nothing.
        auto* array = mrt::ArrayNewOf<MenuPanel*>(mrt::GetClass<MenuPanel>(), int64_t(panels.size()));
        int64_t i = 0;
        for (MenuPanel* panel : panels)
            array->Items()[i++] = panel;
        return array;
    }
    // A component beside a hidden panel on one object (the panel configured
    // as Panel does).
    template<class T>
    T* WithPanel(const char* name, const std::function<void(T*, MenuPanel*)>& configure, bool active = true)
    {
        // The order differs from Add: the component joins a panel object that is already active
        // unless active is false, so configure runs after it was added. A component that needs its
        // references when it wakes has to be made with active false and switched on later.
        MenuPanel* panel = Panel(name, active);
        T* component = panel->get_gameObject()->template AddComponent<T>();
        configure(component, panel);
        return component;
    }

    // The controller with every reference the main scene gives it; the
    // configure step runs before it wakes.
    GameController* AddController(const std::function<void(GameController*)>& configure = {})
    {
        // Each of these panels is kept in a member, so a test can ask which group the controller
        // has shown or hidden.
        m_Shared = Panel("Shared");
        m_Boot = Panel("Boot");
        m_Play = Panel("Play");
        m_PlayHidden = Panel("PlayHidden");
        m_RunOver = Panel("RunOver");
        m_Summary = Panel("Summary");
        m_Menu = Panel("MenuPanel");
        m_Title = Panel("TitlePanel");
        QE::GameObject* gate = Add<SpawnDescriptor>("Gate")->get_gameObject();
        QE::GameObject* decoration = Add<StartDecoration>("Front")->get_gameObject();
        m_Gate = gate;
        m_Decoration = decoration;
        RankScreen* review = WithPanel<RankScreen>("Review", [&](RankScreen* s, MenuPanel* p) {
            s->panel = p;
            s->titleLabel = Add<ShadowText>("RankTitle", [](ShadowText* t) { t->get_gameObject()->AddComponent<QE::TextMesh>(); });
            s->badgeAnchor = Add<SpawnDescriptor>("BadgeAnchor")->get_transform();
            s->pipRowObject = Add<SpawnDescriptor>("PipRow")->get_gameObject();
            s->pipPrefab = Add<RankPip>("Pip", nullptr, false);
            s->pipAnchor = Add<SpawnDescriptor>("PipAnchor")->get_transform();
            s->rewardAnchor = Add<SpawnDescriptor>("RewardAnchor")->get_transform();
            s->itemsAnchor = Add<SpawnDescriptor>("ItemsAnchor")->get_transform();
        });
        HighScoreScreen* hud = WithPanel<HighScoreScreen>("Hud", [](HighScoreScreen* s, MenuPanel* p) { s->panel = p; });
        PopupManager* popups = WithPanel<PopupManager>("Popups", [](PopupManager* s, MenuPanel* p) { s->Panel = p; });
        auto* shop = Add<ShopScreen>("Shop");
        // Changes the panel's settings from Panel's defaults after it was made but before a frame
        // has run, so they are in force when the panel starts.
        NameEntryPanel* results = WithPanel<NameEntryPanel>("Results", [&](NameEntryPanel* s, MenuPanel* p) {
            // Shown when it starts, gone when it is hidden.
            p->StartMode = MenuPanel::kStartShown;
            p->DestroyOnHide = true;
            s->panel = p;
            s->nameText = s->get_gameObject()->template AddComponent<QE::TextMesh>();
            s->placeholder = Add<SpawnDescriptor>("Placeholder")->get_gameObject();
            s->scoreLabel = Add<ShadowText>("Score", nullptr, false);
        });
        // A button: it wakes once the controller is there.
        m_Dialog = WithPanel<DialogPanel>("Dialog", [](DialogPanel* d, MenuPanel* p) { d->panel = p; }, false);
        MenuPanel* titlePanel = Panel("TitleObjectPanel");
        m_TitleObject = Add<TitleObject>("TitleObject", [&](TitleObject* t) { t->panel = titlePanel; });
        // The drawer is a button: it wakes once the controller is there.
        m_TitleScreen = Add<MenuDrawer>("TitleScreen", [&](MenuDrawer* d) {
            d->closedPoint = QE::Vector3(0.5f, 0.5f, 10.0f);
            d->hiddenPoint = QE::Vector3(0.5f, 2.0f, 10.0f);
            d->endCap = Add<SpawnDescriptor>("EndCap")->get_transform();
        }, false);
        ScoreBanner* score = Add<ScoreBanner>("Score", [](ScoreBanner* s) {
            s->scoreText = s->get_gameObject()->AddComponent<QE::TextMesh>();
        }, false);
        // The counter is put on the bonus panel's own object, so showing the panel and counting
        // the points concern one object. Its labels are set before the first frame.
        m_BonusDisplay = Panel("Bonus");
        m_Gain = Add<ShadowText>("Gain", nullptr, false);
        ShadowText* total = Add<ShadowText>("Total", [](ShadowText* t) { t->get_gameObject()->AddComponent<QE::TextMesh>(); });
        PointsCounter* points = m_BonusDisplay->get_gameObject()->AddComponent<PointsCounter>();
        points->gainLabel = m_Gain;
        points->totalLabel = total;
        points->panel = m_BonusDisplay;
        m_Jingle = NewSound(NewClip());

        // The object is switched off before the script joins it, so the long list of references
        // below is complete when the controller wakes.
        Quarn::GameObject& object = Track(NewGameObject("Controller"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        GameController* c = Script<GameController>(object);
        c->interfaceCamera = m_Interface;
        c->startGatePrefab = gate;
        c->bestMarker = Add<PlacementRule>("BestMarker");
        c->startDecoration = decoration;
        c->worldMode = 1;
        c->scoreDisplay = score;
        c->resultsDialog = m_Dialog;
        c->goalReviewPrefab = review;
        c->hudPrefab = hud;
        c->overlayPrefabA = Panel("OverlayA");
        c->overlayPrefabB = Panel("OverlayB");
        c->menuScreenPrefab = shop;
        c->popupPrefab = popups;
        c->resultsPrefab = results;
        c->titleObject = m_TitleObject;
        c->titleScreen = m_TitleScreen;
        c->bonusDisplay = m_BonusDisplay->get_gameObject();
        c->titleButton = Add<SpawnDescriptor>("TitleButton")->get_transform();
        c->pauseButton = Add<SpawnDescriptor>("PauseButton")->get_transform();
        // One empty array stands in for the five lists that no panel belongs to. A test that wants
        // panels there gives the field a new array.
        MenuPanelArray* none = Panels({});
        c->bootPanels = Panels({m_Boot});
        c->sharedPanels = Panels({m_Shared});
        c->menuPanels = Panels({m_Menu});
        c->titlePanels = Panels({m_Title});
        c->titleFollowUpPanels = none;
        // The lists work in pairs over a run: the shared and title panels go away when it starts,
        // the play panel shown next is hidden by runOverHidden, and the summary and run-over
        // panels are cleared by leavingHidden.
        c->runStartHidden = Panels({m_Shared, m_Title});
        c->playPanels = Panels({m_Play});
        c->playPanelsAlt = none;
        c->playHidden = Panels({m_PlayHidden});
        c->pausePanels = none;
        c->pauseHidden = none;
        c->runOverPanels = Panels({m_RunOver});
        c->runOverHidden = Panels({m_Play});
        c->summaryPanels = Panels({m_Summary});
        c->summaryHidden = none;
        c->leavingHidden = Panels({m_Summary, m_RunOver});
        c->titleMusic = NewSound(NewClip(44100, "title"));
        c->runMusic = NewSound(NewClip(44100, "run"));
        c->runStartSound = NewSound(NewClip(4410, "start"));
        // With a single jingle, a random choice can only fall on m_Jingle, so a test knows which
        // sound to expect.
        c->runOverJingles = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 1);
        c->runOverJingles->Items()[0] = m_Jingle;
        // Bound before the controller wakes, so the states it enters while waking are recorded as
        // well.
        c->StateChanged = Bind<GameStateChangedHandler>("OnState");
        // Comes last, so a test can replace any setting made above. m_Controller is not set yet at
        // this point, so the step has to work on its argument.
        if (configure)
            configure(c);
        // The controller wakes first. The dialog and the title drawer follow because they look for
        // it when they wake.
        wrapper->SetActive(true);
        m_Dialog->get_gameObject()->SetActive(true);
        m_TitleScreen->get_gameObject()->SetActive(true);
        m_Controller = c;
        return c;
    }

    template<class D>
    static D* Bind(const char* name)
    {
        // The search asks for one parameter, the state. The target passed to the delegate is null
        // because the probe's handler is static.
        const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<StateProbe>(), name, 1, 2);
        return static_cast<D*>(mrt::DelegateNew(mrt::GetClass<D>(), nullptr, method));
    }

    // Frames until the controller is in the state (at most the seconds).
    bool RunUntil(int32_t state, double seconds = 10.0, double step = 0.02)
    {
        // The state is tested before a frame is run, so a controller already there costs no time.
        // It is seen only between frames: a state entered and left within one frame is missed here
        // but stands in StateProbe's list.
        for (double t = 0.0; t < seconds && m_Controller->State != state; t += step)
            AudioFrame(step);
        // On a timeout the log entries become test failures next to the state it got stuck in. The
        // caller still has to check the result, as an empty log adds no failure.
        if (m_Controller->State != state)
            for (const scenetest::LogEntry& entry : scenetest::TakeLog())
                ADD_FAILURE() << "state " << m_Controller->State << ": " << entry.message;
        return m_Controller->State == state;
    }
    void RunFor(double seconds, double step = 0.02)
    {
        // Adding 0.02 again and again gathers rounding errors. The small margin stops a sum just
        // below the end from adding a frame: 1 second at 0.02 gives 50 frames, not 51.
        for (double t = 0.0; t < seconds - 1e-9; t += step)
            AudioFrame(step);
    }
    // The controller at the title, then a run in play.
    void ReachTitle()
    {
        // A controller the test made with its own settings is kept; a default one is made only
        // when there is none.
        if (m_Controller == nullptr)
            AddController();
        ASSERT_TRUE(RunUntil(State::kStateTitle, 2.0));
    }
    void ReachPlaying()
    {
        ReachTitle();
        // The run is started from the title, which is why ReachTitle comes first. The state then
        // passes through the run start, for which the wait allows up to 4 seconds.
        m_Controller->StartRun();
        ASSERT_TRUE(RunUntil(State::kStatePlaying, 4.0));
        ASSERT_NE(Player::get_Current(), nullptr);
    }
    // Puts the current player at x on the ground and runs a frame.
    void MoveTo(float x)
    {
        // Needs a current player, so it belongs after ReachPlaying. The body is placed at y = 0.5,
        // just above the ground at 0, and the frame lets the rest of the scene see the new
        // position.
        MotionBody* body = Player::get_Current()->body;
        body->Teleport(x, 0.5f, 0.0f);
        AudioFrame();
    }
    float Volume() const { return m_Audio->GetListenerVolume(); }

    // Stays null until AddController returns, which ReachTitle uses to tell whether a controller
    // has been made.
    GameController* m_Controller = nullptr;
    // This pointer and those down to m_Character are filled by SetUp and can be used before a
    // controller exists. They do not own what they point to.
    SlopeObjectPlacer* m_Placer = nullptr;
    TweenManager* m_Tweens = nullptr;
    QE::Camera* m_Interface = nullptr;
    SentScores* m_Social = nullptr;
    RankManager* m_Ranks = nullptr;
    MissionManager* m_Missions = nullptr;
    ComboMeter* m_Combo = nullptr;
    ViewSpawner* m_ViewSpawner = nullptr;
    Player* m_PlayerPrefab = nullptr;
    WorldItem* m_World = nullptr;
    CharacterItem* m_Character = nullptr;
    // From here on the members are filled by AddController and are null in a test that has not
    // called it, directly or through ReachTitle.
    TitleObject* m_TitleObject = nullptr;
    MenuDrawer* m_TitleScreen = nullptr;
    DialogPanel* m_Dialog = nullptr;
    MenuPanel* m_BonusDisplay = nullptr;
    ShadowText* m_Gain = nullptr;
    SoundAsset* m_Jingle = nullptr;
    QE::GameObject* m_Gate = nullptr;
    QE::GameObject* m_Decoration = nullptr;
    MenuPanel *m_Shared = nullptr, *m_Boot = nullptr, *m_Play = nullptr, *m_PlayHidden = nullptr, *m_RunOver = nullptr,
              *m_Summary = nullptr, *m_Menu = nullptr, *m_Title = nullptr;
};
} // namespace controllertest
