// The game controller's life cycle: its static state and constructor, the
// engine's messages (Awake, OnEnable, Start, Update) and the per-state ticks
// that Update runs, its events and the loads in progress, and the class's
// registration. The state machine, scoring, the world, the panels and the
// touch input are in the GameController*.cpp files beside it.
#include "game/gameplay/controller/GameController.h"
#include "game/services/StoredPreferences.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/NewsScreen.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/controller/GameControllerInternal.h"
#include "game/gameplay/controller/SpawnDescriptor.h"
#include "game/gameplay/player/Gear.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/ServiceRoot.h"
#include "game/services/SocialService.h"
#include "game/services/WorldItem.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cmath>
#include <cfloat>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using QE::Vector3;

using namespace GameControllerInternal;

namespace
{
// Scales a button around its normal size from the time spent in the current state. A missing
// button fails the Checked call, so callers test the optional flags first.
void Pulse(QE::Transform* button, float stateTime)
{
    // The factor swings between 0.9 and 1.1, and one full swing takes 2π/3, about 2.1 seconds. At
    // stateTime 0 the sine is 0 and the factor is exactly 1, so a button starts its pulse from
    // normal size without a jump.
    const float s = std::sin(stateTime * 3.0f) * 0.1f + 1.0f;
    Checked(button)->set_localScale(Vector3(s, s, s));
}
} // namespace

// Asks for the class constructor before handing out the fields, so a caller finds MaxTouches
// already at 10. Constructor relies on this when it sizes the touch arrays.
GameControllerStatics& GameController::Statics()
{
    mrt::Class* klass = mrt::GetClass<GameController>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<GameControllerStatics>(klass);
}

void GameController::StaticConstructor()
{
    // Takes the static storage directly: going through Statics() here would request the class
    // constructor from inside itself.
    GameControllerStatics& statics = *mrt::StaticFields<GameControllerStatics>(mrt::GetClass<GameController>());
    statics.MaxTouches = 10;
}

void GameStateChangedHandler::Invoke(int32_t state)
{
    // The delegate receives a pointer to each argument, not the value. The pointer refers to this
    // call's own copy of state, so it is valid only until Invoke returns.
    void* args[1] = {&state};
    mrt::InvokeDelegate(this, args);
}

// The handler takes no arguments, so there is no argument array to pass.
void GameController::Callback::Invoke() { mrt::InvokeDelegate(this, nullptr); }

// Gives every new controller its starting values. Fields registered below as serialized can get
// other values from stored data, so the numbers here are defaults and not guarantees; Awake checks
// the ones that pay points and coins.
void GameController::Constructor()
{
    ambientDelayMin = 2.0f;
    ambientDelayMax = 10.0f;
    leaveDelay = 0.5f;
    highScoreKey = Literal(L::kHighScoreTableKey);
    pointsPerUnit = 1.0f;
    pointsPerBonus = 10.0f;
    coinsPerBonus = 1;
    step = 3;
    maxStep = 99;
    decorationOffsetX = -200.0f;
    runOverDelay = 2.0f;
    goalPanelTime = 4.0f;
    pauseFadeStart = 0.5f;
    pauseFadeTime = 1.0f;
    focusFadeTime = 0.5f;
    // All bits of -1 are set, so the mask starts out accepting every layer.
    touchMask = QE::LayerMask{-1};
    inputBlockers = NewList<mrt::Object>();
    touchButtons = NewList<MenuButton>();
    pendingLoads = NewList<mrt::String>();
    // Both touch arrays take their length from MaxTouches, so one slot number is valid in either
    // of them. With the value 10 the slots run from 0 to 9.
    const int32_t slots = Statics().MaxTouches;
    dragSlots = mrt::ArrayNewOf<TouchDragTracker*>(mrt::GetClass<TouchDragTracker>(), slots);
    tapRunFrames = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), slots);
    // No touch has ended yet: the first one begins a run.
    lastTapEnded = -1.0e30f;
    // A new array of references holds only nulls, so each slot gets its tracker here and later
    // code can use any slot without creating one.
    for (int32_t i = 0; i < slots; ++i)
        dragSlots->Items()[i] = TouchDragTracker::New();
}

// ---------------------------------------------------------------------------
// Life cycle

void GameController::Awake()
{
    // What a run pays per distance and per bonus: below none, a payment would
    // take points or coins back, and the store would then hold coins below
    // none that no file of it ever did.
    CheckStoredFloatRange(this, "pointsPerUnit", pointsPerUnit, 0.0f, FLT_MAX, 1.0f);
    // The last argument of each check repeats the default from Constructor. A default changed in
    // one place has to be changed in the other as well.
    CheckStoredFloatRange(this, "pointsPerBonus", pointsPerBonus, 0.0f, FLT_MAX, 10.0f);
    CheckStoredInt(this, "coinsPerBonus", coinsPerBonus, 0, INT32_MAX, 1);
    // Instance is set before the service root and the screens are instantiated, so code that runs
    // while they are being created can already find the controller through it.
    Statics().Instance = this;
    QE::Application::set_targetFrameRate(60);
    // A service root that already exists is kept. Only when there is none does the controller
    // create it from managerPrefab, and this comes before the screens, which may need the
    // services.
    if (!Exists(ServiceRoot::get_Instance()))
    {
        // The copy is given the prefab's own name, so the object is called the same however the
        // engine names its copies.
        QE::Object* services = QE::Object::Instantiate(Checked(managerPrefab));
        Checked(services)->set_name(managerPrefab->get_name());
    }
    AppManager::SaveAll();
    // The overlay shows only while the input focus is on or fading.
    if (Exists(focusOverlay))
        focusOverlay->set_enabled(false);
    // Every screen becomes a child of the controller's own transform. The prefabs for overlays B,
    // C and D may be left out, and their fields are then null, so code that uses those overlays
    // must test for them; the others are registered as needed.
    QE::Transform* own = get_transform();
    goalReview = InstantiateChild(goalReviewPrefab, own);
    hud = InstantiateChild(hudPrefab, own);
    overlayA = InstantiateChild(overlayPrefabA, own);
    overlayB = Exists(overlayPrefabB) ? InstantiateChild(overlayPrefabB, own) : nullptr;
    overlayC = Exists(overlayPrefabC) ? InstantiateChild(overlayPrefabC, own) : nullptr;
    overlayD = Exists(overlayPrefabD) ? InstantiateChild(overlayPrefabD, own) : nullptr;
    menuScreen = InstantiateChild(menuScreenPrefab, own);
    InstantiateChild(popupPrefab, own);
    if (Exists(activateOnAwake))
        activateOnAwake->SetActive(true);
    // These defaults are statics of TweenManager, so they reach every tween that names no ease or
    // update type of its own, not just the controller's tweens.
    TweenManagerStatics& tweens = TweenManager::Statics();
    tweens.defaultEaseType = EaseType(17);
    tweens.defaultUpdateType = UpdateType(3);
    if (Exists(hideOnAwake))
        hideOnAwake->SetActive(false);
    runCount = 0;
}

// Puts the global time scale and sound volume back to normal, clears the figures of the last run
// and enters the boot state. The volume matters because the pause fade in Update lowers it for the
// whole game, not for one sound.
void GameController::OnEnable()
{
    QE::Time::set_timeScale(1.0f);
    QE::AudioListener::set_volume(1.0f);
    // With the default limits the first ambient object is due after 2 to 10 seconds. Only
    // TickAmbient counts this down, so the wait passes on the title and not during a run.
    ambientCountdown = QE::Random::Range(ambientDelayMin, ambientDelayMax);
    // One clock for the state timers: the real-time clock Update reads.
    lastClock = QE::Time::get_realtimeSinceStartup();
    runDistance = 0.0f;
    runTime = 0.0f;
    runScore = 0.0f;
    rankAtStart = 0;
    // The state is entered last, when the clock and the run's figures are already reset, so
    // whatever reacts to the change sees fresh values.
    SetState(kStateBoot);
}

// Settles what earlier sessions left open and then clears the run. The order matters: an owed goal
// is completed before the goals are counted, the rank is updated from that count, and rank bonuses
// are paid only after the rank is known.
void GameController::Start()
{
    sectionPlacers = FindAll<SlopeObjectPlacer>();
    slopes = FindAll<Slope>();
    SocialService* social = Checked(SocialService::get_Instance());
    // The handler is found by its name and argument count. The text must match the name under
    // which OnSignedIn is registered at the end of this file, and a rename has to change both.
    social->add_AuthenticationFinished(BoundDelegate<SocialResultHandler>(this, "OnSignedIn", 1));
    // A goal paid for in the shop by a session that ended before the shop's
    // sequence completed it is completed now, before the goals are counted.
    if (Checked(MissionManager::get_Instance())->CompleteOwedGoal())
        AppManager::SaveIfDirty();
    Checked(MissionManager::get_Instance())->RecountCompleted();
    RankManager* ranks = Checked(RankManager::get_Instance());
    ranks->UpdateRank();
    // A rank the recount finds above the one last paid was reached in a
    // session that ended before its rank-up sequence credited the bonus: it
    // is credited now, once, and saved.
    if (ranks->PayRanksUpTo(ranks->get_Rank()) > 0)
        AppManager::SaveIfDirty();
    // The item totals are stored after the rank bonuses have been paid, so they are taken from the
    // state those payments leave behind.
    Checked(ItemManager::get_Instance())->StoreTotals();
    MissionManager::get_Instance()->RefreshGoals();
    ClearRun();
    social->FlushPending();
}

// Receives both the switch away from the game and the return to it.
void GameController::OnApplicationPause(bool paused)
{
    // This test does not look at the argument, so a run still in the playing state is paused on
    // either call. A player who comes back therefore finds the pause screen and not a moving run.
    if (State == kStatePlaying)
        SetPaused(true);
    // Saving happens only on the way out, after the run has been paused, because a suspended
    // application may be ended without a further message.
    if (paused)
        AppManager::SaveIfDirty();
}

void GameController::OnApplicationQuit() { AppManager::SaveIfDirty(); }

// Runs once per frame: touch bookkeeping first, then the state clock, then the tick of the current
// state. The state is read once, so when a tick calls SetState the new state's own tick first runs
// in the next frame.
void GameController::Update()
{
    ++touchFrame;
    FollowTapRun();
    FollowButtonTouches();
    // The real-time clock is used so that stateTime keeps growing when the game's time scale is
    // changed. The pause screen's pulse and sound fade depend on that. If lastClock was 12.00 and
    // now is 12.02, stateTime grows by 0.02.
    const float now = QE::Time::get_realtimeSinceStartup();
    stateTime += now - lastClock;
    lastClock = now;
    switch (State)
    {
    case kStateBoot:
        TickBoot();
        break;
    case kStateTitleIntro:
        if (Checked(titleObject)->get_IntroFinished())
            SetState(kStateTitle);
        break;
    case kStateTitle:
        TickTitle();
        break;
    // Input is handled before the state's own work, and a false result skips that work for this
    // frame. The other states that call InputKeepsState follow the same order.
    case kStateMenu:
        if (InputKeepsState())
            TickMenu();
        break;
    case kStateRunStart:
        TickRunStarting();
        break;
    case kStatePlaying:
        TickPlaying();
        break;
    case kStatePaused:
        if (!InputKeepsState())
            break;
        Pulse(pauseButton, stateTime);
        // Fades the global volume out while the game stays paused. With the defaults of 0.5 for
        // the start and 1.0 for the length, the volume is 1 at 0.5 seconds, 0.5 at 1.0 seconds and
        // 0 from 1.5 seconds on. The clamp keeps it at 0 afterwards.
        if (stateTime > 0.5f)
            QE::AudioListener::set_volume(1.0f - QE::Mathf::Clamp01((stateTime - pauseFadeStart) / pauseFadeTime));
        break;
    // The end of a run is held for runOverDelay, 2 seconds by default, before the goal review. No
    // input is handled here, so a tap cannot cut this wait short.
    case kStateRunOver:
        if (stateTime > runOverDelay)
        {
            // Switching the sound off and on again ends the jingle.
            GameAudioManager* audio = Checked(GameAudioManager::get_Instance());
            if (audio->get_SoundOn())
            {
                audio->set_SoundOn(false);
                audio->set_SoundOn(true);
            }
            SetState(kStateGoalReview);
        }
        break;
    case kStateGoalReview:
        // Input comes first in the condition, so it is handled in every frame of the review. The
        // state moves on by itself once the review panel is closed.
        if (InputKeepsState() && !Checked(goalReview)->get_IsOpen())
            SetState(kStateHighScore);
        break;
    case kStateHighScore:
        if (!InputKeepsState())
            break;
        // The results dialog stays closed while the name entry is up: it
        // would take every tap beside the entry's buttons and save the name,
        // and on a touch screen a tap on the name's field is how typing
        // starts. The entry's save button ends it; then the summary follows.
        if (!Exists(resultsObject))
            SetState(kStateSummary);
        break;
    // No timer ends the summary. Input is handled each frame and the flagged buttons keep pulsing
    // until something else changes the state.
    case kStateSummary:
        HandleInput();
        PulseFlaggedButtons();
        break;
    case kStateLeave:
        // The comparison includes equality, so a leaveDelay of 0 clears the run on the first tick
        // of this state.
        if (stateTime >= leaveDelay)
            ClearRun();
        break;
    default:
        break;
    }
}

// Builds the world and decides where the game goes next: straight into a run, to the menu or to
// the title's intro. It is tried again every frame until a current world exists, and nothing
// before that point changes any state of the controller.
void GameController::TickBoot()
{
    WorldItem* world = WorldItem::get_Current();
    if (!Exists(world))
    {
        // The title is built in the world of the worlds group's selection.
        ItemManager::NameDefaultOfNoItem(L::kWorldsGroupName,
                                         "the title is built in the world it names: the game waits at its start");
        return;
    }
    Checked(ItemManager::get_Instance())->ClearNotifications();
    // The start position has to be taken before the world is built and any distance is measured,
    // since UpdateDistance counts from this point.
    startPosition = world->StartPosition;
    SnapCameraFollower();
    BuildWorld();
    RankScreen* badge = Checked(goalReview);
    PopupManager* popups = Checked(PopupManager::get_Instance());
    // The pending flag is refreshed before it is read. Popups are looked for only when no results
    // are pending, so the two do not compete for the screen.
    badge->UpdatePending();
    if (!badge->get_ResultsPending())
        popups->CheckPopups();
    // The title screen appears at once only if neither a popup nor pending results want the
    // screen. Otherwise the panels are hidden and a requested restart is dropped, so the boot ends
    // at the menu or the title and the player sees what is waiting.
    if (!popups->get_IsShowing() && !badge->get_ResultsPending())
        Checked(titleScreen)->SnapIn();
    else
    {
        HidePanelsImmediate(sharedPanels);
        HideTitleObjectPanel(true);
        Checked(titleScreen)->SnapOut();
        restartAfterReset = false;
    }
    RefreshMarkers();
    // The best distance is rounded up for the marker: 123.2 places it at 124. A best of 0
    // schedules no marker.
    const float best = AppManager::GetFloat(Literal(L::kBestDistanceKey));
    if (best > 0.0f)
        Checked(SlopeObjectPlacer::get_Main())->Schedule(bestMarker, 0, QE::Mathf::CeilToInt(best));
    titlePanelsShown = false;
    // A restart takes precedence over opening the menu when both are requested. This test has to
    // come after the block above, which may have withdrawn the restart.
    if (restartAfterReset)
    {
        HidePanelsImmediate(runStartHidden);
        StartRun();
    }
    else if (openMenuAfterReset)
    {
        // The request is cleared as it is used, so it opens the menu for one boot only.
        openMenuAfterReset = false;
        SetState(kStateMenu);
        HidePanelsImmediate(titlePanels);
        HideTitleObjectPanel(true);
        Checked(titleScreen)->SnapOut();
        // TickMenu uses this same flag to tell whether it has opened the menu. Left true, it would
        // keep the menu panels from ever being shown.
        titlePanelsShown = false;
        menuFromSummary = false;
        SnapCameraFollower();
    }
    else
    {
        SetState(kStateTitleIntro);
        Checked(GameAudioManager::get_Instance())->PlayMusic(titleMusic, false);
    }
}

// Runs the title: ambient objects, the pulsing buttons and, once nothing else claims the screen,
// the title's panels.
void GameController::TickTitle()
{
    // Comes before the input test, so the ambient countdown also advances in a frame where input
    // ends the tick early.
    TickAmbient();
    if (!InputKeepsState())
        return;
    Pulse(titleButton, stateTime);
    PulseFlaggedButtons();
    PopupManager* popups = Checked(PopupManager::get_Instance());
    // The panels wait for half a second in the state and for popups and pending results to be
    // gone. Because this is tested every frame, closing the last popup is enough to bring the
    // title in.
    if (!popups->get_IsOpen() && !popups->get_IsShowing() && !Checked(goalReview)->get_ResultsPending() &&
        stateTime >= 0.5f)
    {
        // The flag makes the panels slide in once per visit; without it every frame would start
        // the animation again.
        if (!titlePanelsShown)
        {
            ShowPanels(titlePanels);
            MenuPanel* panel = Checked(Checked(titleObject)->get_Panel());
            panel->KeepActive = false;
            panel->Show();
            Checked(titleScreen)->SlideIn();
            // The second pulse button's panel comes in with the title's (a
            // controller made without the button, whose stored one is
            // needed, has none to show).
            if (Exists(pulseButtonB))
                if (MenuPanel* pulsePanel = pulseButtonB->GetComponent<MenuPanel>(); Exists(pulsePanel))
                    pulsePanel->Show();
            titlePanelsShown = true;
        }
        if (AppManager::get_IsReady() && !goalReview->get_IsOpen() && !IsHudPanelShown())
            AppManager::SaveAll();
    }
    // Hiding is repeated on each tick that gets this far, so a renderer added under one of the
    // roots later is switched off too. Inactive children are included, and a missing list of roots
    // simply hides nothing.
    if (hideRenderers)
        for (int64_t i = 0; hideRendererRoots != nullptr && i < int64_t(hideRendererRoots->Length()); ++i)
        {
            mrt::ArrayOf<QE::Renderer*>* renderers =
                Checked(hideRendererRoots->Items()[i])->GetComponentsInChildren<QE::Renderer>(true);
            for (int64_t j = 0; j < int64_t(renderers->Length()); ++j)
                renderers->Items()[j]->set_enabled(false);
        }
}

// Shared by the title and the summary. Each button is needed only while its flag is on, since the
// check for a missing button sits behind the flag.
void GameController::PulseFlaggedButtons()
{
    if (pulseButtonAOn)
        Pulse(Checked(pulseButtonA)->get_transform(), stateTime);
    if (pulseButtonBOn)
        Pulse(Checked(pulseButtonB)->get_transform(), stateTime);
}

// The camera follower jumps to its target (a scene without one has no camera
// to move).
void GameController::SnapCameraFollower()
{
    CameraFollow* follower = CameraFollow::get_Instance();
    if (Exists(follower))
        follower->Snap();
}

void GameController::TickMenu()
{
    // The menu opens once the camera has settled on its target, or after
    // 1.5 s whatever the camera does (a scene without a follower waits so).
    CameraFollow* follower = CameraFollow::get_Instance();
    const bool settled = Exists(follower) && follower->get_IsSettled();
    // Half a second is the least wait even for a camera already at rest. A camera that settles
    // after 0.3 seconds opens the menu at 0.5, one that settles at 0.9 opens it then, and one that
    // never settles opens it at 1.5.
    if (!titlePanelsShown && stateTime >= 0.5f && (settled || stateTime >= 1.5f))
    {
        ShowPanels(menuPanels);
        Checked(menuScreen)->Open();
        titlePanelsShown = true;
    }
}

// Waits until the player object exists, then starts play. The distance and score code needs that
// player, so the playing state is not entered earlier.
void GameController::TickRunStarting()
{
    if (!Exists(Player::get_Current()))
        return;
    SetState(kStatePlaying);
    MissionManager* missions = Checked(MissionManager::get_Instance());
    // The goals panel appears at the start of a run only if at least one goal has been claimed, no
    // view spawner is active and the player has not turned the panel off. The preference defaults
    // to 0, which means shown. TickPlaying hides the panel again.
    if (missions->get_ClaimedCount() >= 1 && !ViewSpawnerActive() &&
        StoredPreferenceSwitch(L::kGoalsPanelOffKey, 0) == 0)
        missions->ShowPanel(true);
}

void GameController::TickPlaying()
{
    // The distance is updated before input is handled, so the ground covered up to this frame is
    // scored even if the input pauses or leaves the run.
    UpdateDistance();
    if (!InputKeepsState())
        return;
    // Run time adds up the engine's frame times, unlike stateTime, which follows the real-time
    // clock. The two can therefore differ for the same run.
    runTime += QE::Time::get_deltaTime();
    MissionManager* missions = Checked(MissionManager::get_Instance());
    // With the default goalPanelTime the panel goes once stateTime passes 4 seconds. The shown
    // test keeps the hide call from being repeated every frame after that.
    if (stateTime > goalPanelTime && missions->get_PanelShown())
        missions->ShowPanel(false);
}

void GameController::TickAmbient()
{
    // Without any prefabs there is nothing to pick, and the random index below would have an empty
    // range.
    if (ambientPrefabs == nullptr || ambientPrefabs->Length() == 0)
        return;
    ambientCountdown -= QE::Time::get_deltaTime();
    // The upper bound of the integer range is exclusive, so with three prefabs the index is 0, 1
    // or 2.
    if (ambientCountdown <= 0.0f)
        SpawnInView(QE::Random::Range(0, int32_t(ambientPrefabs->Length())));
}

// Measures how far the player has come along x in whole units and pays points for the units gained
// since the last call. A frame without a player leaves distance and score as they are.
void GameController::UpdateDistance()
{
    Player* player = Player::get_Current();
    if (!Exists(player))
        return;
    // Rounding down means a unit counts only once it is complete. With a start at x 10 and the
    // player at 25.7 the distance is 15; if it was 13 before, the gain is 2.
    const float d = std::floor(player->get_transform()->get_position().x - startPosition.x);
    const float gain = d - runDistance;
    runDistance = d;
    // No gain or a step back pays nothing and never lowers the score. The multiplier is held at 1
    // or more, so a combo of 0 does not cancel the points. A gain of 2 at 1 point per unit with a
    // multiplier of 3 adds 6.
    if (gain > 0.0f)
        runScore += gain * pointsPerUnit * float(std::max(1, ComboMultiplier()));
    Checked(scoreDisplay)->SetScore(false, runScore);
}

int32_t GameController::ComboMultiplier() { return Checked(ComboMeter::get_Instance())->get_Multiplier(); }

// A scene without a view spawner counts as one whose spawner is inactive.
bool GameController::ViewSpawnerActive()
{
    ViewSpawner* spawner = ViewSpawner::get_Instance();
    return Exists(spawner) && spawner->get_IsActive();
}

// ---------------------------------------------------------------------------
// Events and loads

void GameController::add_StateChanged(GameStateChangedHandler* handler)
{
    // Combining gives back the joined delegate, so the result has to be stored in the field again
    // or the new handler would be lost. The cast restores the event's own type.
    StateChanged = static_cast<GameStateChangedHandler*>(mrt::DelegateCombine(StateChanged, handler));
}

void GameController::remove_StateChanged(GameStateChangedHandler* handler)
{
    // Removal also hands back its result, which replaces the field. A handler has to be removed by
    // whoever added it, or it goes on being called.
    StateChanged = static_cast<GameStateChangedHandler*>(mrt::DelegateRemove(StateChanged, handler));
}

void GameController::add_PlayerSpawned(PlayerHandler* handler)
{
    PlayerSpawned = static_cast<PlayerHandler*>(mrt::DelegateCombine(PlayerSpawned, handler));
}

void GameController::remove_PlayerSpawned(PlayerHandler* handler)
{
    PlayerSpawned = static_cast<PlayerHandler*>(mrt::DelegateRemove(PlayerSpawned, handler));
}

namespace
{
// Compares the text of the names and not the references, so two separate strings with the same
// characters match. Returns the first index, or -1 if the name is not there; the search is linear.
int32_t FindName(mrt::corlib::List<mrt::String*>* names, mrt::String* name)
{
    for (int32_t i = 0; i < ListCount(names); ++i)
        if (TextEquals(ListAt(names, i), name))
            return i;
    return -1;
}
} // namespace

// Records a load in progress under its name. Names are kept unique and not counted: after two adds
// of the same name, a single removal ends it.
void GameController::AddPendingLoad(mrt::String* name)
{
    if (FindName(pendingLoads, name) < 0)
        ListAdd(pendingLoads, name);
}

// Removing a name that was never added, or was already removed, does nothing, so a caller need not
// know whether the load is still listed.
void GameController::RemovePendingLoad(mrt::String* name)
{
    const int32_t index = FindName(pendingLoads, name);
    if (index >= 0)
        ListRemoveAt(pendingLoads, index);
}

MRT_CLASS(GameStateChangedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "GameStateChangedHandler")
{
    // Registered as a public virtual method under the name Invoke, the form the runtime's
    // delegates use for their call.
    c.Method<&GameStateChangedHandler::Invoke>("Invoke",
                                               mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(GameController::Callback, mrt::MulticastDelegate, GameLiterals::kImage, "", "GameController/Callback")
{
    c.Method<&GameController::Callback::Invoke>("Invoke",
                                                mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

// Tells the runtime which fields and methods the class has. The texts are the names by which
// stored data, the engine's messages and name-bound delegates find them, so renaming one can break
// data or calls that the compiler does not check.
MRT_CLASS(GameController, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GameController")
{
    using G = GameController;
    // Marks fields that hold only the running game's state. They are private and not serialized,
    // so they start from Constructor, Awake or OnEnable and not from stored data.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    // Used for property getters, for the add and remove methods of the events and for the
    // constructor, all of which carry the special-name flag.
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    constexpr uint16_t kPrivate = mrt::kMethodPrivate;
    c.Field("worldMode", &G::worldMode);
    // kNeeded marks a reference the controller cannot do without. Fields registered without it may
    // be empty, and code that uses such a reference has to test it first.
    c.Field("managerPrefab", &G::managerPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("ambientPrefabs", &G::ambientPrefabs);
    c.Field("startGatePrefab", &G::startGatePrefab);
    c.Field("ambientDelayMin", &G::ambientDelayMin);
    c.Field("ambientDelayMax", &G::ambientDelayMax);
    c.Field("leaveDelay", &G::leaveDelay);
    c.Field("bestMarker", &G::bestMarker, mrt::kFieldPublic, kNeeded);
    c.Field("highScoreKey", &G::highScoreKey);
    c.Field("pointsPerUnit", &G::pointsPerUnit);
    c.Field("pointsPerBonus", &G::pointsPerBonus);
    c.Field("coinsPerBonus", &G::coinsPerBonus);
    c.Field("step", &G::step);
    c.Field("maxStep", &G::maxStep);
    c.Field("startGear", &G::startGear);
    c.Field("finishFormPrefab", &G::finishFormPrefab);
    c.Field("startDecoration", &G::startDecoration);
    c.Field("decorationOffsetX", &G::decorationOffsetX);
    c.Field("startDecorations", &G::startDecorations);
    c.Field("interfaceCamera", &G::interfaceCamera, mrt::kFieldPublic, kNeeded);
    c.Field("interfaceMask", &G::interfaceMask);
    c.Field("worldMask", &G::worldMask);
    c.Field("focusMask", &G::focusMask);
    c.Field("focusOverlay", &G::focusOverlay);
    c.Field("focusFadeTime", &G::focusFadeTime);
    c.Field("scoreDisplay", &G::scoreDisplay, mrt::kFieldPublic, kNeeded);
    c.Field("activateOnAwake", &G::activateOnAwake);
    c.Field("resultsDialog", &G::resultsDialog, mrt::kFieldPublic, kNeeded);
    c.Field("runOverDelay", &G::runOverDelay);
    c.Field("goalReviewPrefab", &G::goalReviewPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("hudPrefab", &G::hudPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("overlayPrefabA", &G::overlayPrefabA, mrt::kFieldPublic, kNeeded);
    // Overlays B to D are optional, in step with the Exists tests in Awake. Making one of them
    // needed, or A optional, means changing both places.
    c.Field("overlayPrefabB", &G::overlayPrefabB);
    c.Field("overlayPrefabC", &G::overlayPrefabC);
    c.Field("overlayPrefabD", &G::overlayPrefabD);
    c.Field("menuScreenPrefab", &G::menuScreenPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("popupPrefab", &G::popupPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("resultsPrefab", &G::resultsPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("goalPanelTime", &G::goalPanelTime);
    c.Field("titleObject", &G::titleObject, mrt::kFieldPublic, kNeeded);
    c.Field("titleScreen", &G::titleScreen, mrt::kFieldPublic, kNeeded);
    c.Field("bonusDisplay", &G::bonusDisplay, mrt::kFieldPublic, kNeeded);
    c.Field("bonusPanel", &G::bonusPanel);
    c.Field("titleButton", &G::titleButton, mrt::kFieldPublic, kNeeded);
    c.Field("pauseButton", &G::pauseButton, mrt::kFieldPublic, kNeeded);
    c.Field("pulseButtonA", &G::pulseButtonA, mrt::kFieldPublic, kNeeded);
    c.Field("pulseButtonB", &G::pulseButtonB, mrt::kFieldPublic, kNeeded);
    c.Field("pulseButtonAOn", &G::pulseButtonAOn);
    c.Field("pulseButtonBOn", &G::pulseButtonBOn);
    c.Field("bootPanels", &G::bootPanels, mrt::kFieldPublic, kNeeded);
    c.Field("sharedPanels", &G::sharedPanels, mrt::kFieldPublic, kNeeded);
    c.Field("menuPanels", &G::menuPanels, mrt::kFieldPublic, kNeeded);
    c.Field("titlePanels", &G::titlePanels, mrt::kFieldPublic, kNeeded);
    c.Field("titleFollowUpPanels", &G::titleFollowUpPanels, mrt::kFieldPublic, kNeeded);
    c.Field("runStartHidden", &G::runStartHidden, mrt::kFieldPublic, kNeeded);
    c.Field("playPanels", &G::playPanels, mrt::kFieldPublic, kNeeded);
    c.Field("playPanelsAlt", &G::playPanelsAlt, mrt::kFieldPublic, kNeeded);
    c.Field("playHidden", &G::playHidden, mrt::kFieldPublic, kNeeded);
    c.Field("pausePanels", &G::pausePanels, mrt::kFieldPublic, kNeeded);
    c.Field("pauseHidden", &G::pauseHidden);
    c.Field("runOverPanels", &G::runOverPanels, mrt::kFieldPublic, kNeeded);
    c.Field("runOverHidden", &G::runOverHidden, mrt::kFieldPublic, kNeeded);
    c.Field("summaryPanels", &G::summaryPanels, mrt::kFieldPublic, kNeeded);
    c.Field("summaryHidden", &G::summaryHidden, mrt::kFieldPublic, kNeeded);
    c.Field("leavingHidden", &G::leavingHidden, mrt::kFieldPublic, kNeeded);
    c.Field("pauseFadeStart", &G::pauseFadeStart);
    c.Field("pauseFadeTime", &G::pauseFadeTime);
    c.Field("runStartSound", &G::runStartSound);
    c.Field("titleMusic", &G::titleMusic, mrt::kFieldPublic, kNeeded);
    c.Field("runMusic", &G::runMusic, mrt::kFieldPublic, kNeeded);
    c.Field("runOverJingles", &G::runOverJingles, mrt::kFieldPublic, kNeeded);
    c.Field("hideOnAwake", &G::hideOnAwake);
    c.Field("hideRenderers", &G::hideRenderers);
    c.Field("hideRendererRoots", &G::hideRendererRoots);
    // The registered name is in lower case while the C++ member is State; lookups by name must use
    // the registered form.
    c.Field("state", &G::State, kState);
    c.Field("stateTime", &G::stateTime, kState);
    c.Field("lastClock", &G::lastClock, kState);
    c.Field("titlePanelsShown", &G::titlePanelsShown, kState);
    c.Field("menuFromSummary", &G::menuFromSummary, kState);
    c.Field("openMenuAfterReset", &G::openMenuAfterReset, kState);
    c.Field("restartAfterReset", &G::restartAfterReset, kState);
    c.Field("inputBlockers", &G::inputBlockers, kState);
    c.Field("inputFocus", &G::inputFocus, kState);
    c.Field("focusFading", &G::focusFading, kState);
    c.Field("focusFadeEnd", &G::focusFadeEnd, kState);
    c.Field("touchMask", &G::touchMask, kState);
    c.Field("touchButtons", &G::touchButtons, kState);
    c.Field("dragSlots", &G::dragSlots, kState);
    c.Field("touchFrame", &G::touchFrame, kState);
    c.Field("tapRunFrames", &G::tapRunFrames, kState);
    c.Field("lastTapEnded", &G::lastTapEnded, kState);
    c.Field("lastTapPoint", &G::lastTapPoint, kState);
    c.Field("lastTapRunFrame", &G::lastTapRunFrame, kState);
    c.Field("buttonFingers", &G::buttonFingers, kState);
    c.Field("startPosition", &G::startPosition, kState);
    c.Field("ambientCountdown", &G::ambientCountdown, kState);
    c.Field("startGate", &G::startGate, kState);
    c.Field("previewObject", &G::previewObject, kState);
    c.Field("runDistance", &G::runDistance, kState);
    c.Field("runTime", &G::runTime, kState);
    c.Field("runScore", &G::runScore, kState);
    c.Field("rankAtStart", &G::rankAtStart, kState);
    c.Field("highScoreEntry", &G::highScoreEntry, kState);
    c.Field("resultsDialogOpened", &G::resultsDialogOpened, kState);
    c.Field("runCount", &G::runCount, kState);
    c.Field("finishFormUsed", &G::finishFormUsed, kState);
    c.Field("bonusCount", &G::bonusCount, kState);
    c.Field("characterName", &G::characterName, kState);
    c.Field("goalReview", &G::goalReview, kState);
    c.Field("hud", &G::hud, kState);
    c.Field("overlayA", &G::overlayA, kState);
    c.Field("overlayB", &G::overlayB, kState);
    c.Field("overlayC", &G::overlayC, kState);
    c.Field("overlayD", &G::overlayD, kState);
    c.Field("menuScreen", &G::menuScreen, kState);
    c.Field("resultsObject", &G::resultsObject, kState);
    c.Field("sectionPlacers", &G::sectionPlacers, kState);
    c.Field("slopes", &G::slopes, kState);
    // The event fields are kept out of the stored data, so handlers have to be added again for
    // every new controller.
    c.Field("StateChanged", &G::StateChanged, kState);
    c.Field("PlayerSpawned", &G::PlayerSpawned, kState);
    c.Field("FinishFormSpawned", &G::FinishFormSpawned, kState);
    c.Field("RunFinished", &G::RunFinished, kState);
    c.Field("ScreenHeld", &G::ScreenHeld, kState);
    c.Field("itemSlot", &G::itemSlot, kState);
    c.Field("pendingLoads", &G::pendingLoads, kState);
    // The static field is private to the runtime's side; the registered get_Instance is the public
    // way to it.
    c.StaticField("Instance", &GameControllerStatics::Instance, mrt::kFieldPrivate);
    c.StaticField("MaxTouches", &GameControllerStatics::MaxTouches, mrt::kFieldPublic);
    // Links StaticConstructor to the class, so that the request made in Statics() has something to
    // run.
    c.StaticConstructor<&G::StaticConstructor>();
    c.Method<&G::Constructor>(".ctor", kGetter);
    // The engine's messages are matched by name, which is why these can be private. Their spelling
    // must stay exactly as it is.
    c.Method<&G::Awake>("Awake", kPrivate);
    c.Method<&G::OnEnable>("OnEnable", kPrivate);
    c.Method<&G::OnDisable>("OnDisable", kPrivate);
    c.Method<&G::Start>("Start", kPrivate);
    c.Method<&G::Update>("Update", kPrivate);
    c.Method<&G::LateUpdate>("LateUpdate", kPrivate);
    c.Method<&G::OnApplicationPause>("OnApplicationPause", kPrivate);
    c.Method<&G::OnApplicationQuit>("OnApplicationQuit", kPrivate);
    c.Method<&G::get_Instance>("get_Instance", kGetter);
    c.Method<&G::get_State>("get_State", kGetter);
    c.Method<&G::get_IsAtTitle>("get_IsAtTitle", kGetter);
    c.Method<&G::get_IsBeforeMenus>("get_IsBeforeMenus", kGetter);
    c.Method<&G::get_IsInMenu>("get_IsInMenu", kGetter);
    c.Method<&G::get_IsRunStarted>("get_IsRunStarted", kGetter);
    c.Method<&G::get_IsPlaying>("get_IsPlaying", kGetter);
    c.Method<&G::get_IsPaused>("get_IsPaused", kGetter);
    c.Method<&G::get_IsRunOver>("get_IsRunOver", kGetter);
    c.Method<&G::get_RunScore>("get_RunScore", kGetter);
    c.Method<&G::get_RunTotal>("get_RunTotal", kGetter);
    c.Method<&G::get_RunCount>("get_RunCount", kGetter);
    c.Method<&G::get_GameMode>("get_GameMode", kGetter);
    c.Method<&G::get_Lives>("get_Lives", kGetter);
    c.Method<&G::get_StartPosition>("get_StartPosition", kGetter);
    c.Method<&G::get_SpawnPosition>("get_SpawnPosition", kGetter);
    c.Method<&G::get_OptionalOverlay>("get_OptionalOverlay", kGetter);
    c.Method<&G::get_NewsScreen>("get_NewsScreen", kGetter);
    c.Method<&G::get_InputFocus>("get_InputFocus", kGetter);
    c.Method<&G::IsRestartPending>("IsRestartPending");
    c.Method<&G::SetState>("SetState", kPrivate);
    c.Method<&G::SetMenuOpen>("SetMenuOpen");
    c.Method<&G::SetPaused>("SetPaused");
    c.Method<&G::StartRun>("StartRun");
    c.Method<&G::ExitRun>("ExitRun");
    c.Method<&G::ClearRun>("ClearRun");
    c.Method<&G::OnPlayerFinished>("OnPlayerFinished");
    c.Method<&G::EndRun>("EndRun");
    c.Method<&G::AddBonus>("AddBonus");
    c.Method<&G::AddCoins>("AddCoins");
    c.Method<&G::AddPoints>("AddPoints");
    c.Method<&G::ResetScoreDisplay>("ResetScoreDisplay");
    c.Method<&G::ClearComboDisplay>("ClearComboDisplay");
    c.Method<&G::StepUp>("StepUp");
    c.Method<&G::StepDown>("StepDown");
    c.Method<&G::BuildWorld>("BuildWorld");
    c.Method<&G::ResetWorld>("ResetWorld");
    c.Method<&G::RebuildWorld>("RebuildWorld");
    // This name and the next come from shared constants, so code that refers to these methods by
    // the same constants stays in step with the registration.
    c.Method<&G::SpawnPreview>(L::kSpawnPreviewMethod);
    c.Method<&G::SpawnPlayer>(L::kSpawnPlayerMethod);
    c.Method<&G::ShowPanels>("ShowPanels");
    c.Method<&G::HidePanels>("HidePanels");
    c.Method<&G::ShowPanelsImmediate>("ShowPanelsImmediate");
    c.Method<&G::HidePanelsImmediate>("HidePanelsImmediate");
    c.Method<&G::SetPanelVisible>("SetPanelVisible");
    c.Method<&G::HideBonusPanels>("HideBonusPanels");
    c.Method<&G::OnResultsDialogClosed>("OnResultsDialogClosed");
    // Start binds the sign-in handler through this exact name.
    c.Method<&G::OnSignedIn>("OnSignedIn");
    c.Method<&G::IsMenuScreenShown>("IsMenuScreenShown");
    c.Method<&G::IsHudPanelShown>("IsHudPanelShown");
    c.Method<&G::IsOverlayPanelAShown>("IsOverlayPanelAShown");
    c.Method<&G::IsOverlayPanelBShown>("IsOverlayPanelBShown");
    c.Method<&G::IsOverlayPanelCShown>("IsOverlayPanelCShown");
    c.Method<&G::IsOverlayPanelDShown>("IsOverlayPanelDShown");
    c.Method<&G::SetMenuScreenVisible>("SetMenuScreenVisible");
    c.Method<&G::SetHudPanelVisible>("SetHudPanelVisible");
    c.Method<&G::SetOverlayPanelAVisible>("SetOverlayPanelAVisible");
    c.Method<&G::SetOverlayPanelBVisible>("SetOverlayPanelBVisible");
    c.Method<&G::SetOverlayPanelCVisible>("SetOverlayPanelCVisible");
    c.Method<&G::SetOverlayPanelDVisible>("SetOverlayPanelDVisible");
    c.Method<&G::HideTitlePanels>("HideTitlePanels");
    c.Method<&G::ShowTitleFollowUpPanels>("ShowTitleFollowUpPanels");
    c.Method<&G::RestoreTitle>("RestoreTitle");
    c.Method<&G::RefreshMarkers>("RefreshMarkers");
    c.Method<&G::StopSpawnTimer>("StopSpawnTimer");
    c.Method<&G::SpawnInView>("SpawnInView");
    c.Method<&G::HandleInput>("HandleInput");
    c.Method<&G::TouchBegan>("TouchBegan");
    c.Method<&G::TouchMoved>("TouchMoved");
    c.Method<&G::Release>("Release");
    c.Method<&G::TryGrab>("TryGrab");
    c.Method<&G::OnBackPressed>("OnBackPressed");
    c.Method<&G::OnSubmitPressed>("OnSubmitPressed");
    c.Method<&G::SetInputFocus>("SetInputFocus");
    c.Method<&G::AddInputBlocker>("AddInputBlocker");
    c.Method<&G::RemoveInputBlocker>("RemoveInputBlocker");
    c.Method<&G::RegisterTouchButton>("RegisterTouchButton");
    c.Method<&G::UnregisterTouchButton>("UnregisterTouchButton");
    c.Method<&G::InterfaceWorldPoint>("InterfaceWorldPoint");
    c.Method<&G::add_StateChanged>("add_StateChanged", kGetter);
    c.Method<&G::remove_StateChanged>("remove_StateChanged", kGetter);
    c.Method<&G::add_PlayerSpawned>("add_PlayerSpawned", kGetter);
    c.Method<&G::remove_PlayerSpawned>("remove_PlayerSpawned", kGetter);
    c.Method<&G::AddPendingLoad>("AddPendingLoad");
    c.Method<&G::RemovePendingLoad>("RemovePendingLoad");
}
} // namespace Game
