#include "game/gameplay/controller/GameController.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/PointsCounter.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/NewsScreen.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/SpawnDescriptor.h"
#include "game/gameplay/player/Gear.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/gameplay/world/PropScheduler.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/HintManager.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/SaveStream.h"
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
#include <cfloat>
#include <cmath>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using QE::Vector3;

namespace
{
bool Exists(QE::Object* object) { return QE::Object::op_Implicit(object); }

mrt::String* Literal(const char* utf8) { return mrt::StringNew(utf8); }

mrt::String* Decimal(int64_t value) { return mrt::StringNew(std::to_string(value).c_str()); }

template<class D, class C>
D* Bound(C* target, const char* method, int parameters)
{
    return static_cast<D*>(
        mrt::DelegateNew(mrt::GetClass<D>(), target, RequiredMethod(mrt::GetClass<C>(), method, parameters)));
}

// A copy of the prefab made a child of the parent.
template<class T>
T* InstantiateChild(T* prefab, QE::Transform* parent)
{
    T* instance = QE::Object::Instantiate(prefab);
    Checked(instance)->get_transform()->set_parent(parent);
    return instance;
}

void Pulse(QE::Transform* button, float stateTime)
{
    const float s = std::sin(stateTime * 3.0f) * 0.1f + 1.0f;
    Checked(button)->set_localScale(Vector3(s, s, s));
}

template<class T>
mrt::ArrayOf<T*>* FindAll()
{
    mrt::Array* found = QE::Object::FindObjectsOfType(mrt::ClassGetTypeObject(mrt::GetClass<T>()));
    auto* typed = mrt::ArrayNewOf<T*>(mrt::GetClass<T>(), found != nullptr ? int64_t(found->Length()) : 0);
    for (int64_t i = 0; i < int64_t(typed->Length()); ++i)
        typed->Items()[i] = static_cast<T*>(static_cast<mrt::ArrayOf<mrt::Object*>*>(found)->Items()[i]);
    return typed;
}
} // namespace

GameControllerStatics& GameController::Statics()
{
    mrt::Class* klass = mrt::GetClass<GameController>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<GameControllerStatics>(klass);
}

void GameController::StaticConstructor()
{
    GameControllerStatics& statics = *mrt::StaticFields<GameControllerStatics>(mrt::GetClass<GameController>());
    statics.MaxTouches = 10;
}

void GameStateChangedHandler::Invoke(int32_t state)
{
    void* args[1] = {&state};
    mrt::InvokeDelegate(this, args);
}

void GameController::Callback::Invoke() { mrt::InvokeDelegate(this, nullptr); }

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
    touchMask = QE::LayerMask{-1};
    inputBlockers = NewList<mrt::Object>();
    touchButtons = NewList<MenuButton>();
    pendingLoads = NewList<mrt::String>();
    const int32_t slots = Statics().MaxTouches;
    dragSlots = mrt::ArrayNewOf<TouchDragTracker*>(mrt::GetClass<TouchDragTracker>(), slots);
    for (int32_t i = 0; i < slots; ++i)
        dragSlots->Items()[i] = TouchDragTracker::New();
}

// ---------------------------------------------------------------------------
// Life cycle

void GameController::Awake()
{
    Statics().Instance = this;
    QE::Application::set_targetFrameRate(60);
    if (!Exists(ServiceRoot::get_Instance()))
    {
        QE::Object* services = QE::Object::Instantiate(Checked(managerPrefab));
        Checked(services)->set_name(managerPrefab->get_name());
    }
    AppManager::SaveAll();
    // The overlay shows only while the input focus is on or fading.
    if (Exists(focusOverlay))
        focusOverlay->set_enabled(false);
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
    TweenManagerStatics& tweens = TweenManager::Statics();
    tweens.defaultEaseType = EaseType(17);
    tweens.defaultUpdateType = UpdateType(3);
    if (Exists(hideOnAwake))
        hideOnAwake->SetActive(false);
    runCount = 0;
}

void GameController::OnEnable()
{
    QE::Time::set_timeScale(1.0f);
    QE::AudioListener::set_volume(1.0f);
    ambientCountdown = QE::Random::Range(ambientDelayMin, ambientDelayMax);
    // One clock for the state timers: the real-time clock Update reads.
    lastClock = QE::Time::get_realtimeSinceStartup();
    runDistance = 0.0f;
    runTime = 0.0f;
    runScore = 0.0f;
    rankAtStart = 0;
    SetState(kStateBoot);
}

void GameController::Start()
{
    sectionPlacers = FindAll<SlopeObjectPlacer>();
    slopes = FindAll<Slope>();
    SocialService* social = Checked(SocialService::get_Instance());
    social->add_AuthenticationFinished(Bound<SocialResultHandler>(this, "OnSignedIn", 1));
    Checked(MissionManager::get_Instance())->RecountCompleted();
    Checked(RankManager::get_Instance())->UpdateRank();
    Checked(ItemManager::get_Instance())->StoreTotals();
    MissionManager::get_Instance()->RefreshGoals();
    ClearRun();
    social->FlushPending();
}

void GameController::OnApplicationPause(bool)
{
    if (State == kStatePlaying)
        SetPaused(true);
}

void GameController::Update()
{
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
        if (stateTime > 0.5f)
            QE::AudioListener::set_volume(1.0f - QE::Mathf::Clamp01((stateTime - pauseFadeStart) / pauseFadeTime));
        break;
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
        if (InputKeepsState() && !Checked(goalReview)->get_IsOpen())
            SetState(kStateHighScore);
        break;
    case kStateHighScore:
        if (!InputKeepsState())
            break;
        if (!resultsDialogOpened && stateTime >= 1.0f)
        {
            Checked(resultsDialog)->Open(Bound<PanelCallback>(this, "OnResultsDialogClosed", 0));
            resultsDialogOpened = true;
        }
        else if (!Exists(resultsObject))
            SetState(kStateSummary);
        break;
    case kStateSummary:
        HandleInput();
        PulseFlaggedButtons();
        break;
    case kStateLeave:
        if (stateTime >= leaveDelay)
            ClearRun();
        break;
    default:
        break;
    }
}

void GameController::TickBoot()
{
    WorldItem* world = WorldItem::get_Current();
    if (!Exists(world))
        return;
    Checked(ItemManager::get_Instance())->ClearNotifications();
    startPosition = world->StartPosition;
    SnapCameraFollower();
    BuildWorld();
    RankScreen* badge = Checked(goalReview);
    PopupManager* popups = Checked(PopupManager::get_Instance());
    badge->UpdatePending();
    if (!badge->get_ResultsPending())
        popups->CheckPopups();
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
    const float best = AppManager::GetFloat(Literal(L::kBestDistanceKey));
    if (best > 0.0f)
        Checked(SlopeObjectPlacer::get_Main())->Schedule(bestMarker, 0, QE::Mathf::CeilToInt(best));
    titlePanelsShown = false;
    if (restartAfterReset)
    {
        HidePanelsImmediate(runStartHidden);
        StartRun();
    }
    else if (openMenuAfterReset)
    {
        openMenuAfterReset = false;
        SetState(kStateMenu);
        HidePanelsImmediate(titlePanels);
        HideTitleObjectPanel(true);
        Checked(titleScreen)->SnapOut();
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

void GameController::TickTitle()
{
    TickAmbient();
    if (!InputKeepsState())
        return;
    Pulse(titleButton, stateTime);
    PulseFlaggedButtons();
    PopupManager* popups = Checked(PopupManager::get_Instance());
    if (!popups->get_IsOpen() && !popups->get_IsShowing() && !Checked(goalReview)->get_ResultsPending() &&
        stateTime >= 0.5f)
    {
        if (!titlePanelsShown)
        {
            ShowPanels(titlePanels);
            MenuPanel* panel = Checked(Checked(titleObject)->get_Panel());
            panel->KeepActive = false;
            panel->Show();
            Checked(titleScreen)->SlideIn();
            // The second pulse button is optional; its panel comes with it.
            if (Exists(pulseButtonB))
                if (MenuPanel* pulsePanel = pulseButtonB->GetComponent<MenuPanel>(); Exists(pulsePanel))
                    pulsePanel->Show();
            titlePanelsShown = true;
        }
        if (AppManager::get_IsReady() && !goalReview->get_IsOpen() && !IsHudPanelShown())
            AppManager::SaveAll();
    }
    if (hideRenderers)
        for (int64_t i = 0; hideRendererRoots != nullptr && i < int64_t(hideRendererRoots->Length()); ++i)
        {
            mrt::ArrayOf<QE::Renderer*>* renderers =
                Checked(hideRendererRoots->Items()[i])->GetComponentsInChildren<QE::Renderer>(true);
            for (int64_t j = 0; j < int64_t(renderers->Length()); ++j)
                renderers->Items()[j]->set_enabled(false);
        }
}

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
    if (!titlePanelsShown && stateTime >= 0.5f && (settled || stateTime >= 1.5f))
    {
        ShowPanels(menuPanels);
        Checked(menuScreen)->Open();
        titlePanelsShown = true;
    }
}

void GameController::TickRunStarting()
{
    if (!Exists(Player::get_Current()))
        return;
    SetState(kStatePlaying);
    MissionManager* missions = Checked(MissionManager::get_Instance());
    if (missions->get_ClaimedCount() >= 1 && !ViewSpawnerActive() &&
        QE::PlayerPrefs::GetInt(Literal(L::kGoalsPanelOffKey)) == 0)
        missions->ShowPanel(true);
}

void GameController::TickPlaying()
{
    UpdateDistance();
    if (!InputKeepsState())
        return;
    runTime += QE::Time::get_deltaTime();
    MissionManager* missions = Checked(MissionManager::get_Instance());
    if (stateTime > goalPanelTime && missions->get_PanelShown())
        missions->ShowPanel(false);
}

void GameController::TickAmbient()
{
    if (ambientPrefabs == nullptr || ambientPrefabs->Length() == 0)
        return;
    ambientCountdown -= QE::Time::get_deltaTime();
    if (ambientCountdown <= 0.0f)
        SpawnInView(QE::Random::Range(0, int32_t(ambientPrefabs->Length())));
}

void GameController::UpdateDistance()
{
    Player* player = Player::get_Current();
    if (!Exists(player))
        return;
    const float d = std::floor(player->get_transform()->get_position().x - startPosition.x);
    const float gain = d - runDistance;
    runDistance = d;
    if (gain > 0.0f)
        runScore += gain * pointsPerUnit * float(std::max(1, ComboMultiplier()));
    Checked(scoreDisplay)->SetScore(false, runScore);
}

int32_t GameController::ComboMultiplier() { return Checked(ComboMeter::get_Instance())->get_Multiplier(); }

bool GameController::ViewSpawnerActive()
{
    ViewSpawner* spawner = ViewSpawner::get_Instance();
    return Exists(spawner) && spawner->get_IsActive();
}

// ---------------------------------------------------------------------------
// The state machine

void GameController::SetState(int32_t state)
{
    if (State == kStateMenu)
        Checked(menuScreen)->Close();
    State = state;
    stateTime = 0.0f;
    if (StateChanged != nullptr)
        StateChanged->Invoke(state);
    EnterState();
}

void GameController::EnterState()
{
    switch (State)
    {
    case kStateBoot:
        ShowPanelsImmediate(bootPanels);
        break;
    case kStateTitle:
        if (Checked(goalReview)->get_ResultsPending())
            SetMenuScreenVisible(true);
        break;
    case kStateRunStart:
        bonusCount = 0;
        break;
    case kStatePlaying:
        QE::AudioListener::set_volume(1.0f);
        Checked(MissionManager::get_Instance())->ShowPanel(false);
        Checked(pauseButton)->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        HidePanels(playHidden);
        ShowPanels(ViewSpawnerActive() ? playPanelsAlt : playPanels);
        break;
    case kStatePaused:
        Checked(MissionManager::get_Instance())->ShowPanel(true);
        ShowPanels(pausePanels);
        HidePanels(pauseHidden);
        AppManager::SaveIfDirty();
        break;
    case kStateRunOver:
    {
        // Signed in already, the sign-in event comes at once.
        Checked(SocialService::get_Instance())->Authenticate(false);
        // Without jingles there is none to play.
        if (runOverJingles != nullptr && runOverJingles->Length() > 0)
            Checked(GameAudioManager::get_Instance())
                ->PlayJingle(runOverJingles->Items()[QE::Random::Range(0, int32_t(runOverJingles->Length()))], false);
        Checked(HintManager::get_Instance())->HideBanner();
        Checked(MissionManager::get_Instance())->ShowPanel(false);
        ShowPanels(runOverPanels);
        HidePanels(runOverHidden);
        PlayerRegistry::Unregister(0);
        mrt::String* bestKey = Literal(L::kBestDistanceKey);
        if (runDistance > AppManager::GetFloat(bestKey))
        {
            AppManager::SetFloat(bestKey, runDistance);
            SocialService::get_Instance()->ReportScore(QE::Mathf::FloorToInt(runDistance));
        }
        if (AppManager::IsHighScore(highScoreKey, runScore))
            highScoreEntry = AppManager::AddHighScore(
                highScoreKey, QE::PlayerPrefs::GetString(Literal(L::kLastPlayerNameKey)), rankAtStart, runScore);
        Checked(goalReview)->UpdatePending();
        break;
    }
    case kStateGoalReview:
        if (Checked(MissionManager::get_Instance())->CountCompleted() < 1)
            SetState(kStateHighScore);
        else
            SetMenuScreenVisible(true);
        break;
    case kStateHighScore:
        if (highScoreEntry != nullptr)
        {
            resultsObject = InstantiateChild(resultsPrefab, get_transform());
            resultsObject->SetEntry(highScoreEntry);
        }
        if (Exists(resultsObject))
            resultsDialogOpened = false;
        else
            SetState(kStateSummary);
        break;
    case kStateSummary:
        Checked(hud)->set_HighlightEntry(highScoreEntry);
        SetHudPanelVisible(true);
        ShowPanels(summaryPanels);
        break;
    case kStateLeave:
        Checked(HintManager::get_Instance())->HideBanner();
        Checked(MissionManager::get_Instance())->ShowPanel(false);
        SetHudPanelVisible(false);
        if (ViewSpawner* spawner = ViewSpawner::get_Instance(); Exists(spawner))
            spawner->set_IsActive(false);
        Checked(titleButton)->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        HidePanels(leavingHidden);
        Checked(GameAudioManager::get_Instance())->StopMusic();
        HintManager::get_Instance()->NextRun();
        Checked(hud)->set_HighlightEntry(nullptr);
        highScoreEntry = nullptr;
        finishFormUsed = false;
        AppManager::SaveAll();
        ReportRun();
        ++runCount;
        break;
    default:
        break;
    }
}

void GameController::ReportRun()
{
    const float minutes = runTime / 60.0f;
    float rate = 0.0f;
    if (minutes > QE::Mathf::get_Epsilon())
        rate = std::floor(float(bonusCount) / minutes / 10.0f) * 10.0f;
    bonusCount = int32_t(std::floor(float(bonusCount) / 10.0f) * 10.0f);
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), Literal(L::kRunReportEvent), Literal(L::kRunBonusKey),
                                  Decimal(bonusCount), Literal(L::kRunMinutesKey), Decimal(int64_t(std::floor(minutes))),
                                  Literal(L::kRunRateKey), Decimal(int64_t(rate)), Literal(L::kRunCharacterKey),
                                  characterName != nullptr ? characterName : Literal(""));
}

void GameController::SetMenuOpen(bool open)
{
    if (open)
    {
        if (State == kStateSummary)
        {
            SetState(kStateMenu);
            if (Exists(bonusDisplay))
                if (MenuPanel* panel = bonusDisplay->GetComponent<MenuPanel>())
                    panel->Hide();
            HidePanels(titlePanels);
            HidePanels(summaryHidden);
            SetHudPanelVisible(false);
            menuFromSummary = true;
            titlePanelsShown = false;
        }
        else if (State == kStateTitle)
        {
            SetState(kStateMenu);
            Checked(titleScreen)->SlideOut(false);
            HidePanels(titlePanels);
            HideTitleObjectPanel(false);
            menuFromSummary = false;
            titlePanelsShown = false;
        }
        Checked(GameAudioManager::get_Instance())->StopMusic();
        return;
    }
    if (State != kStateMenu)
        return;
    if (menuFromSummary)
    {
        Checked(menuScreen)->Close();
        SetState(kStateLeave);
        openMenuAfterReset = false;
        restartAfterReset = false;
        ClearRun();
        return;
    }
    SetState(kStateTitle);
    HidePanels(menuPanels);
    Checked(menuScreen)->Close();
    titlePanelsShown = false;
    Checked(GameAudioManager::get_Instance())->PlayMusic(titleMusic, false);
    Checked(PopupManager::get_Instance())->CheckPopups();
}

void GameController::SetPaused(bool paused)
{
    if (paused && State == kStatePlaying)
    {
        QE::Time::set_timeScale(0.0f);
        SetState(kStatePaused);
    }
    else if (!paused && State == kStatePaused)
    {
        QE::Time::set_timeScale(1.0f);
        SetState(kStatePlaying);
    }
}

void GameController::StartRun()
{
    rankAtStart = RankManager::CurrentRank();
    WorldItem* world = Checked(WorldItem::get_Current());
    characterName = world->get_name();
    PopupManager* popups = Checked(PopupManager::get_Instance());
    if (ListCount(Checked(MissionManager::get_Instance())->get_Goals()) == 0)
    {
        mrt::String* key = Literal(L::kLastPopupKey);
        mrt::String* last = popups->get_LastPopupId();
        if (!TextEquals(AppManager::GetString(key), last))
        {
            AppManager::SetString(key, last);
            if (ViewSpawner* spawner = ViewSpawner::get_Instance(); Exists(spawner))
                spawner->set_IsActive(true);
        }
    }
    CharacterItem* setup = Checked(world->GetCharacterVariant());
    if (Exists(setup->StartProp))
        Invoke(Literal(L::kSpawnPreviewMethod), setup->StartPropDelay);
    Invoke(Literal(L::kSpawnPlayerMethod), setup->StartDelay);
    Checked(ItemManager::get_Instance())->CommitItemStates();
    SetMenuScreenVisible(false);
    popups->Refresh();
    SetHudPanelVisible(false);
    SetOverlayPanelCVisible(false);
    Checked(titleScreen)->SlideOut(true);
    HidePanels(runStartHidden);
    // Every world mode but 0 places the start decorations: a run in mode 2
    // would otherwise have nothing that ends it.
    if (worldMode != 0)
    {
        PlaceDecoration(Slope::GetSlope(0), startDecoration);
        for (int64_t i = 0; startDecorations != nullptr && i < int64_t(startDecorations->Length()); ++i)
        {
            StartDecoration* entry = Checked(startDecorations->Items()[i]);
            PlaceDecoration(Slope::GetSlope(entry->SlopeIndex), entry);
        }
    }
    Checked(GameAudioManager::get_Instance())->PlaySound(runStartSound);
    SetState(kStateRunStart);
}

void GameController::PlaceDecoration(Slope* slope, QE::Object* prefab)
{
    const float x = startPosition.x + decorationOffsetX;
    float y = 0.0f;
    Checked(slope)->TryGetSurfaceHeight(x, y);
    QE::Object::Instantiate(Checked(prefab), Vector3(x, y, slope->get_transform()->get_position().z),
                            QE::Quaternion::get_identity());
}

void GameController::ExitRun(int32_t kind)
{
    SetState(kStateLeave);
    openMenuAfterReset = false;
    restartAfterReset = false;
    if (kind < 1 || kind > 3)
        return;
    ClearRun();
    restartAfterReset = kind == 2;
    openMenuAfterReset = kind == 3;
}

void GameController::ClearRun()
{
    ResetWorld();
    Checked(PopupManager::get_Instance())->SetPage(0);
    if (Exists(startGate))
        QE::Object::Destroy(startGate);
    QE::GameObject* object = get_gameObject();
    object->SetActive(false);
    object->SetActive(true);
}

void GameController::OnPlayerFinished(Player* player)
{
    if (player == nullptr)
        mrt::RaiseNullReference();
    if (!Exists(finishFormPrefab) || finishFormUsed)
    {
        if (RunFinished != nullptr)
            RunFinished->Invoke(player);
        ObjectPool::Despawn(player->get_gameObject());
        SetState(kStateRunOver);
        return;
    }
    QE::Transform* transform = player->get_transform();
    const Vector3 position = transform->get_position();
    const QE::Quaternion rotation = transform->get_rotation();
    ObjectPool::Despawn(player->get_gameObject());
    Player* finishForm = PlayerRegistry::ReplaceWith(player, finishFormPrefab, position, rotation);
    if (FinishFormSpawned != nullptr)
        FinishFormSpawned->Invoke(finishForm);
    finishFormUsed = true;
}

// ---------------------------------------------------------------------------
// Scoring

void GameController::AddBonus(int32_t count)
{
    AddPoints(std::max(1, ComboMultiplier()), nullptr, float(count) * pointsPerBonus);
    AppManager::AddCoins(count * coinsPerBonus);
    if (!Checked(Checked(MissionManager::get_Instance())->Banner)->get_IsShowing() && !ViewSpawnerActive())
    {
        Checked(Checked(bonusDisplay)->GetComponent<MenuPanel>())->Show();
        if (count >= 2)
            Checked(bonusDisplay->GetComponent<PointsCounter>())->ShowGain(count);
    }
    bonusCount += coinsPerBonus;
}

void GameController::AddPoints(int32_t multiplier, mrt::String* label, float points)
{
    runScore += float(multiplier) * points;
    ScoreBanner* display = Checked(scoreDisplay);
    if (!TextIsNullOrEmpty(label))
        display->ShowEvent(multiplier, label, points);
    display->SetScore(true, runScore);
}

void GameController::ResetScoreDisplay() { Checked(scoreDisplay)->ResetCount(); }

void GameController::StepUp()
{
    if (worldMode == 0)
        step = std::min(maxStep, step + 1);
}

void GameController::StepDown()
{
    if (worldMode == 0)
        step = std::max(0, step - 1);
}

// ---------------------------------------------------------------------------
// The world

void GameController::SetSpawnersEnabled(bool enabled)
{
    if (PropScheduler* scheduler = PropScheduler::get_Instance(); Exists(scheduler))
        scheduler->set_enabled(enabled);
    if (ViewSpawner* spawner = ViewSpawner::get_Instance(); Exists(spawner))
        spawner->set_enabled(enabled);
}

void GameController::ResetWorld()
{
    if (FinishZone* zone = FinishZone::get_Instance(); Exists(zone))
        QE::Object::Destroy(zone->get_gameObject());
    for (int64_t i = 0; i < int64_t(Checked(sectionPlacers)->Length()); ++i)
        Checked(sectionPlacers->Items()[i])->set_enabled(false);
    for (int64_t i = 0; i < int64_t(Checked(slopes)->Length()); ++i)
        Checked(slopes->Items()[i])->set_enabled(false);
    SetSpawnersEnabled(false);
    Checked(ComboMeter::get_Instance())->RefreshFromRank();
    Checked(MissionManager::get_Instance())->ReloadGoals();
    PlayerRegistry::Unregister(0);
    if (Exists(startGate))
        QE::Object::Destroy(startGate);
    Checked(titleObject)->ResetSlopeEffect();
}

void GameController::BuildWorld()
{
    for (int64_t i = 0; i < int64_t(Checked(slopes)->Length()); ++i)
    {
        Slope* slope = Checked(slopes->Items()[i]);
        slope->set_enabled(true);
        slope->Rebuild();
    }
    for (int64_t i = 0; i < int64_t(Checked(sectionPlacers)->Length()); ++i)
        Checked(sectionPlacers->Items()[i])->set_enabled(true);
    SetSpawnersEnabled(true);
    float y = 0.0f;
    Checked(Slope::GetSlope(0))->TryGetSurfaceHeight(0.0f, y);
    const Vector3 at = Vector3(0.0f, y, 0.0f) + Checked(WorldItem::get_Current())->GateOffset;
    QE::Object* clone = QE::Object::Instantiate(Checked(startGatePrefab), at, QE::Quaternion::get_identity());
    startGate = static_cast<QE::GameObject*>(mrt::IsInstance(clone, mrt::GetClass<QE::GameObject>()));
    if (startGate != nullptr)
    {
        startGate->get_transform()->set_parent(get_transform());
        Checked(titleObject)->set_GatePlaced(true);
    }
}

void GameController::RebuildWorld()
{
    ResetWorld();
    BuildWorld();
    Checked(titleObject)->ReplaySlopeEffect();
}

void GameController::SpawnPreview()
{
    CharacterItem* setup = Checked(Checked(WorldItem::get_Current())->GetCharacterVariant());
    previewObject =
        ObjectPool::Spawn(setup->StartProp, startPosition + setup->StartPropOffset, QE::Quaternion::get_identity());
}

void GameController::SpawnPlayer()
{
    if (Exists(previewObject))
        ObjectPool::Despawn(previewObject);
    CharacterItem* setup = Checked(Checked(WorldItem::get_Current())->GetCharacterVariant());
    Player* player = PlayerRegistry::Spawn(setup->PlayerPrefab, 0, startPosition, QE::Quaternion::get_identity());
    if (Exists(startGear))
        Checked(player)->Equip(startGear, false);
    if (PlayerSpawned != nullptr)
        PlayerSpawned->Invoke(player);
    if (Exists(startGate))
        QE::Object::Destroy(startGate);
    if (Exists(setup->SectionExtra))
        Checked(SlopeObjectPlacer::get_Main())->EnsureState(setup->SectionExtra);
    Checked(GameAudioManager::get_Instance())->PlayMusic(runMusic, false);
}

void GameController::OnResultsDialogClosed()
{
    if (Exists(resultsObject))
        resultsObject->Save();
}

void GameController::OnSignedIn(bool signedIn)
{
    if (!signedIn)
        return;
    AppManager::ResendHighScores();
    const float best = AppManager::GetFloat(Literal(L::kBestDistanceKey));
    if (best > 0.0f)
        Checked(SocialService::get_Instance())->ReportScore(QE::Mathf::FloorToInt(best));
}

// ---------------------------------------------------------------------------
// Panels and screens

void GameController::ShowPanels(MenuPanelArray* panels)
{
    for (int64_t i = 0; i < int64_t(Checked(panels)->Length()); ++i)
        Checked(panels->Items()[i])->Show();
}

void GameController::HidePanels(MenuPanelArray* panels)
{
    for (int64_t i = 0; i < int64_t(Checked(panels)->Length()); ++i)
        Checked(panels->Items()[i])->Hide();
}

void GameController::ShowPanelsImmediate(MenuPanelArray* panels)
{
    for (int64_t i = 0; i < int64_t(Checked(panels)->Length()); ++i)
        Checked(panels->Items()[i])->ShowImmediate();
}

void GameController::HidePanelsImmediate(MenuPanelArray* panels)
{
    for (int64_t i = 0; i < int64_t(Checked(panels)->Length()); ++i)
        Checked(panels->Items()[i])->HideImmediate();
}

void GameController::SetPanelVisible(MenuPanel* panel, bool visible)
{
    if (visible)
    {
        Checked(panel)->Show();
        HidePanels(sharedPanels);
        return;
    }
    Checked(panel)->Hide();
    if (State < kStateMenu)
        ShowPanels(sharedPanels);
}

void GameController::HideTitleObjectPanel(bool immediate)
{
    MenuPanel* panel = Checked(Checked(titleObject)->get_Panel());
    panel->KeepActive = true;
    if (immediate)
        panel->HideImmediate();
    else
        panel->Hide();
}

void GameController::HideBonusPanels()
{
    if (Exists(bonusDisplay))
        if (MenuPanel* panel = bonusDisplay->GetComponent<MenuPanel>())
            panel->Hide();
    if (Exists(bonusPanel))
        bonusPanel->Hide();
}

NewsScreen* GameController::get_NewsScreen()
{
    return Exists(overlayC) ? overlayC->GetComponent<NewsScreen>() : nullptr;
}

bool GameController::IsMenuScreenShown() { return Exists(goalReview) && goalReview->get_IsOpen(); }
bool GameController::IsHudPanelShown() { return Checked(Checked(hud)->panel)->get_IsShown(); }
bool GameController::IsOverlayPanelAShown() { return Checked(overlayA)->get_IsShown(); }
bool GameController::IsOverlayPanelBShown() { return Exists(overlayB) && overlayB->get_IsShown(); }

bool GameController::IsOverlayPanelCShown()
{
    return Exists(overlayC) && Checked(overlayC->GetComponent<MenuPanel>())->get_IsShown();
}

bool GameController::IsOverlayPanelDShown()
{
    return Exists(overlayD) && Checked(overlayD->GetComponent<MenuPanel>())->get_IsShown();
}

void GameController::SetMenuScreenVisible(bool visible)
{
    if (visible)
    {
        Checked(goalReview)->Open();
        HidePanels(sharedPanels);
        return;
    }
    Checked(goalReview)->Close();
    ShowPanels(sharedPanels);
}

void GameController::SetHudPanelVisible(bool visible) { SetPanelVisible(Checked(hud)->panel, visible); }
void GameController::SetOverlayPanelAVisible(bool visible) { SetPanelVisible(overlayA, visible); }

void GameController::SetOverlayPanelBVisible(bool visible)
{
    if (Exists(overlayB))
        SetPanelVisible(overlayB, visible);
}

void GameController::SetOverlayPanelCVisible(bool visible)
{
    if (Exists(overlayC))
        SetPanelVisible(overlayC->GetComponent<MenuPanel>(), visible);
}

void GameController::SetOverlayPanelDVisible(bool visible)
{
    if (Exists(overlayD))
        SetPanelVisible(overlayD->GetComponent<MenuPanel>(), visible);
}

void GameController::HideTitlePanels() { HidePanels(sharedPanels); }
void GameController::ShowTitleFollowUpPanels() { ShowPanels(titleFollowUpPanels); }

void GameController::RestoreTitle()
{
    ShowPanels(sharedPanels);
    MenuPanel* panel = Checked(Checked(titleObject)->get_Panel());
    panel->KeepActive = false;
    panel->Show();
    Checked(titleScreen)->SlideIn();
}

void GameController::RefreshMarkers()
{
    if (CharacterItem* character = CharacterItem::get_Current(); Exists(character))
        character->UpdateMarker();
    if (WorldItem* world = WorldItem::get_Current(); Exists(world))
        world->UpdateMarker();
}

void GameController::StopSpawnTimer() { ambientCountdown = FLT_MAX; }

void GameController::RestartAmbientTimer() { ambientCountdown = QE::Random::Range(ambientDelayMin, ambientDelayMax); }

void GameController::SpawnInView(int32_t index)
{
    const int64_t count = ambientPrefabs != nullptr ? int64_t(ambientPrefabs->Length()) : 0;
    if (count == 0)
    {
        RestartAmbientTimer();
        return;
    }
    SpawnDescriptor* entry = Checked(ambientPrefabs->Items()[std::min<int64_t>(index, count - 1)]);
    Slope* slope = Checked(Slope::GetSlope(0));
    QE::Camera* camera = Checked(QE::Camera::get_main());
    const float depth =
        std::fabs(slope->get_transform()->get_position().z - camera->get_transform()->get_position().z);
    const Vector3 corner = camera->ViewportToWorldPoint(Vector3(0.0f, 0.0f, depth));
    const float x = corner.x - float(entry->XOffset);
    float height = 0.0f;
    Vector3 normal(0.0f, 1.0f, 0.0f);
    if (slope->TryGetSurfaceHeightAndNormal(x, height, normal))
    {
        const QE::Quaternion rotation = entry->AlignToSlope
                                            ? QE::Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f), normal)
                                            : QE::Quaternion::get_identity();
        Checked(SlopeObjectPlacer::get_Main())
            ->TryPlaceAt(entry->GetComponent<PlacementRule>(), kPlaceIgnoreMinX | kPlaceIgnoreSpacing,
                         Vector3(x, height + entry->HeightOffset, corner.z), rotation);
    }
    RestartAmbientTimer();
}

// ---------------------------------------------------------------------------
// Touch buttons, events and loads

void GameController::RegisterTouchButton(MenuButton* button) { ListAdd(touchButtons, button); }

void GameController::UnregisterTouchButton(MenuButton* button)
{
    const int32_t index = ListIndexOf(touchButtons, button);
    if (index >= 0)
        ListRemoveAt(touchButtons, index);
    if (dragSlots == nullptr)
        mrt::RaiseNullReference();
    for (int64_t i = 0; i < int64_t(dragSlots->Length()); ++i)
    {
        TouchDragTracker* slot = dragSlots->Items()[i];
        if (slot != nullptr && slot->get_Target() == button)
        {
            slot->End();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Touch input

TouchDragTracker* GameController::Slot(int32_t finger)
{
    if (dragSlots == nullptr)
        mrt::RaiseNullReference();
    // A finger beyond the slots has no hold to keep.
    if (finger < 0 || int64_t(finger) >= int64_t(dragSlots->Length()))
        return nullptr;
    return Checked(dragSlots->Items()[finger]);
}

bool GameController::AnyButtonHeld()
{
    for (int64_t i = 0; i < int64_t(Checked(dragSlots)->Length()); ++i)
    {
        TouchDragTracker* slot = dragSlots->Items()[i];
        if (slot != nullptr && Exists(slot->get_Target()))
            return true;
    }
    return false;
}

bool GameController::InputKeepsState()
{
    const int32_t before = State;
    HandleInput();
    return State == before;
}

void GameController::HandleInput()
{
    if (ListCount(Checked(inputBlockers)) > 0)
        return;
    const int32_t count = std::min(QE::Input::get_touchCount(), Statics().MaxTouches);
    bool began = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const QE::Touch touch = QE::Input::GetTouch(i);
        const Vector3 point(touch.m_Position.x, touch.m_Position.y, 0.0f);
        switch (touch.get_phase())
        {
        case 0: // began: after a grab, later beginning touches of the frame are ignored
            if (!began)
                began = TouchBegan(touch.get_fingerId(), point);
            break;
        case 1: // moved
            TouchMoved(touch.get_fingerId(), point);
            break;
        case 3: // ended
        case 4: // cancelled
            Release(touch.get_fingerId());
            break;
        default: // stationary
            break;
        }
    }
    Player* player = Player::get_Current();
    if (!Exists(player))
        return;
    const bool held = QE::Input::GetMouseButton(0);
    if (State != kStatePaused && !AnyButtonHeld() && held)
    {
        Player::CallSetInput(player, 1);
        if (ScreenHeld != nullptr)
            ScreenHeld->Invoke(player);
    }
    else
        Player::CallSetInput(player, 0);
}

bool GameController::TouchBegan(int32_t finger, Vector3 point)
{
    // A finger beyond the slots cannot hold a button.
    if (Slot(finger) == nullptr)
        return false;
    if (TryGrab(finger, interfaceCamera, interfaceMask.m_Mask & touchMask.m_Mask, point))
        return true;
    PopupManager* popups = PopupManager::get_Instance();
    if (Exists(popups) && popups->get_IsShowing())
        return false;
    return TryGrab(finger, QE::Camera::get_main(), worldMask.m_Mask & touchMask.m_Mask, point);
}

void GameController::TouchMoved(int32_t finger, Vector3 point)
{
    TouchDragTracker* slot = Slot(finger);
    if (slot == nullptr || !Exists(slot->get_Target()))
        return;
    slot->Move(point.x, point.y, slot->get_Depth());
}

void GameController::Release(int32_t finger)
{
    TouchDragTracker* slot = Slot(finger);
    if (slot == nullptr || slot->get_Target() == nullptr)
        return;
    // A button destroyed while held is not put back.
    if (Exists(slot->get_Target()))
        ListAdd(touchButtons, slot->get_Target());
    slot->End();
}

bool GameController::TryGrab(int32_t finger, QE::Camera* camera, int32_t mask, Vector3 point)
{
    // Without the camera there is nothing to touch through it.
    if (!Exists(camera))
        return false;
    float best = FLT_MAX;
    const QE::Ray ray = camera->ScreenPointToRay(point);
    MenuButton* found = nullptr;
    for (int32_t i = 0; i < ListCount(touchButtons); ++i)
    {
        MenuButton* button = ListAt(touchButtons, i);
        if (!Exists(button) || (mask & (1 << (button->get_gameObject()->get_layer() & 31))) == 0)
            continue;
        if (HitTest(ray, button, camera, best))
            found = button;
    }
    if (found == nullptr)
        return false;
    Release(finger);
    // Out of the list first: a button its own press switches off and on
    // again is back in the list, not lost.
    const int32_t index = ListIndexOf(touchButtons, found);
    if (index >= 0)
        ListRemoveAt(touchButtons, index);
    Checked(Slot(finger))->Begin(found, camera, point.x, point.y);
    return true;
}

bool GameController::HitTest(QE::Ray ray, MenuButton* button, QE::Camera* camera, float& best)
{
    if (button == nullptr || camera == nullptr)
        mrt::RaiseNullReference();
    const float halfW = std::min(button->hitHalfWidth, best);
    const float halfH = button->hitHalfHeight > 0.0f ? std::min(best, button->hitHalfHeight) : halfW;
    const Vector3 position = button->get_transform()->get_position();
    const Vector3 v(position.x + button->hitOffset.x - ray.m_Origin.x, position.y + button->hitOffset.y - ray.m_Origin.y,
                    position.z + button->hitOffset.z - ray.m_Origin.z);
    float distance = 0.0f;
    bool hit = false;
    if (camera->get_orthographic())
    {
        hit = -halfW < v.x && v.x < halfW && -halfH < v.y && v.y < halfH;
        distance = std::min(std::fabs(v.x), std::fabs(v.y));
    }
    else
    {
        // The distance of the centre from the ray; a centre on the ray's
        // origin lies on the ray.
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 0.0f)
        {
            const Vector3 d = ray.m_Direction;
            const float cosine = std::clamp((v.x * d.x + v.y * d.y + v.z * d.z) / length, -1.0f, 1.0f);
            distance = length * std::sin(std::acos(cosine));
        }
        hit = halfW >= distance;
    }
    if (!hit)
        return false;
    best = distance;
    return true;
}

void GameController::OnBackPressed()
{
    if (inputFocus)
        return;
    for (int32_t i = ListCount(Checked(touchButtons)) - 1; i >= 0; --i)
    {
        MenuButton* button = ListAt(touchButtons, i);
        if (Exists(button) && button->isBackButton)
        {
            MenuButton::CallOnTouchDown(button, Vector3(0.0f, 0.0f, 0.0f));
            return;
        }
    }
    if (Checked(titleScreen)->get_InSubScreen())
        titleScreen->Back();
    else if (State <= kStateTitle)
        QE::Application::Quit();
}

void GameController::OnSubmitPressed()
{
    for (int32_t i = ListCount(Checked(touchButtons)) - 1; i >= 0; --i)
    {
        MenuButton* button = ListAt(touchButtons, i);
        if (Exists(button) && button->isAltBackButton)
        {
            MenuButton::CallOnTouchDown(button, Vector3(0.0f, 0.0f, 0.0f));
            return;
        }
    }
}

void GameController::SetInputFocus(bool on)
{
    if (on == inputFocus)
        return;
    const float now = QE::Time::get_realtimeSinceStartup();
    const float remaining = std::max(0.0f, focusFadeEnd - now);
    inputFocus = on;
    touchMask = on ? focusMask : QE::LayerMask{-1};
    focusFadeEnd = now + (focusFadeTime - remaining);
    focusFading = true;
    if (on && Exists(focusOverlay))
        focusOverlay->set_enabled(true);
}

void GameController::LateUpdate()
{
    // Without an overlay there is nothing to fade.
    if (!Exists(focusOverlay))
    {
        focusFading = false;
        return;
    }
    const float now = QE::Time::get_realtimeSinceStartup();
    mrt::String* property = Literal(L::kFocusOverlayColorProperty);
    if (now < focusFadeEnd)
    {
        const float k = focusFadeTime > 0.0f ? (focusFadeEnd - now) / focusFadeTime : 0.0f;
        Checked(focusOverlay->get_material())->SetColor(property, QE::Color(1.0f, 1.0f, 1.0f, inputFocus ? 1.0f - k : k));
    }
    else if (focusFading)
    {
        if (inputFocus)
            Checked(focusOverlay->get_material())->SetColor(property, QE::Color(1.0f, 1.0f, 1.0f, 1.0f));
        else
            focusOverlay->set_enabled(false);
        focusFading = false;
    }
}

namespace
{
// The blocker's place in the list: strings match by their text, other
// objects by identity.
int32_t FindBlocker(mrt::corlib::List<mrt::Object*>* blockers, mrt::Object* blocker)
{
    mrt::Class* text = mrt::GetClass<mrt::String>();
    const bool isText = blocker != nullptr && mrt::IsInstance(blocker, text) != nullptr;
    for (int32_t i = 0; i < ListCount(blockers); ++i)
    {
        mrt::Object* entry = ListAt(blockers, i);
        if (entry == blocker || (isText && entry != nullptr && mrt::IsInstance(entry, text) != nullptr &&
                                 TextEquals(static_cast<mrt::String*>(entry), static_cast<mrt::String*>(blocker))))
            return i;
    }
    return -1;
}
} // namespace

void GameController::AddInputBlocker(mrt::Object* blocker)
{
    if (FindBlocker(Checked(inputBlockers), blocker) < 0)
        ListAdd(inputBlockers, blocker);
}

void GameController::RemoveInputBlocker(mrt::Object* blocker)
{
    const int32_t index = FindBlocker(Checked(inputBlockers), blocker);
    if (index >= 0)
        ListRemoveAt(inputBlockers, index);
}

Vector3 GameController::InterfaceWorldPoint(Vector3 viewportPoint)
{
    if (interfaceCamera == nullptr)
        mrt::RaiseNullReference();
    return interfaceCamera->ViewportToWorldPoint(viewportPoint);
}

void GameController::add_StateChanged(GameStateChangedHandler* handler)
{
    StateChanged = static_cast<GameStateChangedHandler*>(mrt::DelegateCombine(StateChanged, handler));
}

void GameController::remove_StateChanged(GameStateChangedHandler* handler)
{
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
int32_t FindName(mrt::corlib::List<mrt::String*>* names, mrt::String* name)
{
    for (int32_t i = 0; i < ListCount(names); ++i)
        if (TextEquals(ListAt(names, i), name))
            return i;
    return -1;
}
} // namespace

void GameController::AddPendingLoad(mrt::String* name)
{
    if (FindName(pendingLoads, name) < 0)
        ListAdd(pendingLoads, name);
}

void GameController::RemovePendingLoad(mrt::String* name)
{
    const int32_t index = FindName(pendingLoads, name);
    if (index >= 0)
        ListRemoveAt(pendingLoads, index);
}

MRT_CLASS(GameStateChangedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "GameStateChangedHandler")
{
    c.Method<&GameStateChangedHandler::Invoke>("Invoke",
                                               mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(GameController::Callback, mrt::MulticastDelegate, GameLiterals::kImage, "", "GameController/Callback")
{
    c.Method<&GameController::Callback::Invoke>("Invoke",
                                                mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(GameController, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GameController")
{
    using G = GameController;
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    constexpr uint16_t kPrivate = mrt::kMethodPrivate;
    c.Field("worldMode", &G::worldMode);
    c.Field("managerPrefab", &G::managerPrefab);
    c.Field("ambientPrefabs", &G::ambientPrefabs);
    c.Field("startGatePrefab", &G::startGatePrefab);
    c.Field("ambientDelayMin", &G::ambientDelayMin);
    c.Field("ambientDelayMax", &G::ambientDelayMax);
    c.Field("leaveDelay", &G::leaveDelay);
    c.Field("bestMarker", &G::bestMarker);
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
    c.Field("interfaceCamera", &G::interfaceCamera);
    c.Field("interfaceMask", &G::interfaceMask);
    c.Field("worldMask", &G::worldMask);
    c.Field("focusMask", &G::focusMask);
    c.Field("focusOverlay", &G::focusOverlay);
    c.Field("focusFadeTime", &G::focusFadeTime);
    c.Field("scoreDisplay", &G::scoreDisplay);
    c.Field("activateOnAwake", &G::activateOnAwake);
    c.Field("resultsDialog", &G::resultsDialog);
    c.Field("runOverDelay", &G::runOverDelay);
    c.Field("goalReviewPrefab", &G::goalReviewPrefab);
    c.Field("hudPrefab", &G::hudPrefab);
    c.Field("overlayPrefabA", &G::overlayPrefabA);
    c.Field("overlayPrefabB", &G::overlayPrefabB);
    c.Field("overlayPrefabC", &G::overlayPrefabC);
    c.Field("overlayPrefabD", &G::overlayPrefabD);
    c.Field("menuScreenPrefab", &G::menuScreenPrefab);
    c.Field("popupPrefab", &G::popupPrefab);
    c.Field("resultsPrefab", &G::resultsPrefab);
    c.Field("goalPanelTime", &G::goalPanelTime);
    c.Field("titleObject", &G::titleObject);
    c.Field("titleScreen", &G::titleScreen);
    c.Field("bonusDisplay", &G::bonusDisplay);
    c.Field("bonusPanel", &G::bonusPanel);
    c.Field("titleButton", &G::titleButton);
    c.Field("pauseButton", &G::pauseButton);
    c.Field("pulseButtonA", &G::pulseButtonA);
    c.Field("pulseButtonB", &G::pulseButtonB);
    c.Field("pulseButtonAOn", &G::pulseButtonAOn);
    c.Field("pulseButtonBOn", &G::pulseButtonBOn);
    c.Field("bootPanels", &G::bootPanels);
    c.Field("sharedPanels", &G::sharedPanels);
    c.Field("menuPanels", &G::menuPanels);
    c.Field("titlePanels", &G::titlePanels);
    c.Field("titleFollowUpPanels", &G::titleFollowUpPanels);
    c.Field("runStartHidden", &G::runStartHidden);
    c.Field("playPanels", &G::playPanels);
    c.Field("playPanelsAlt", &G::playPanelsAlt);
    c.Field("playHidden", &G::playHidden);
    c.Field("pausePanels", &G::pausePanels);
    c.Field("pauseHidden", &G::pauseHidden);
    c.Field("runOverPanels", &G::runOverPanels);
    c.Field("runOverHidden", &G::runOverHidden);
    c.Field("summaryPanels", &G::summaryPanels);
    c.Field("summaryHidden", &G::summaryHidden);
    c.Field("leavingHidden", &G::leavingHidden);
    c.Field("pauseFadeStart", &G::pauseFadeStart);
    c.Field("pauseFadeTime", &G::pauseFadeTime);
    c.Field("runStartSound", &G::runStartSound);
    c.Field("titleMusic", &G::titleMusic);
    c.Field("runMusic", &G::runMusic);
    c.Field("runOverJingles", &G::runOverJingles);
    c.Field("hideOnAwake", &G::hideOnAwake);
    c.Field("hideRenderers", &G::hideRenderers);
    c.Field("hideRendererRoots", &G::hideRendererRoots);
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
    c.Field("StateChanged", &G::StateChanged, kState);
    c.Field("PlayerSpawned", &G::PlayerSpawned, kState);
    c.Field("FinishFormSpawned", &G::FinishFormSpawned, kState);
    c.Field("RunFinished", &G::RunFinished, kState);
    c.Field("ScreenHeld", &G::ScreenHeld, kState);
    c.Field("itemSlot", &G::itemSlot, kState);
    c.Field("pendingLoads", &G::pendingLoads, kState);
    c.StaticField("Instance", &GameControllerStatics::Instance, mrt::kFieldPrivate);
    c.StaticField("MaxTouches", &GameControllerStatics::MaxTouches, mrt::kFieldPublic);
    c.StaticConstructor<&G::StaticConstructor>();
    c.Method<&G::Constructor>(".ctor", kGetter);
    c.Method<&G::Awake>("Awake", kPrivate);
    c.Method<&G::OnEnable>("OnEnable", kPrivate);
    c.Method<&G::OnDisable>("OnDisable", kPrivate);
    c.Method<&G::Start>("Start", kPrivate);
    c.Method<&G::Update>("Update", kPrivate);
    c.Method<&G::LateUpdate>("LateUpdate", kPrivate);
    c.Method<&G::OnApplicationPause>("OnApplicationPause", kPrivate);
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
    c.Method<&G::SpawnPreview>(L::kSpawnPreviewMethod);
    c.Method<&G::SpawnPlayer>(L::kSpawnPlayerMethod);
    c.Method<&G::ShowPanels>("ShowPanels");
    c.Method<&G::HidePanels>("HidePanels");
    c.Method<&G::ShowPanelsImmediate>("ShowPanelsImmediate");
    c.Method<&G::HidePanelsImmediate>("HidePanelsImmediate");
    c.Method<&G::SetPanelVisible>("SetPanelVisible");
    c.Method<&G::HideBonusPanels>("HideBonusPanels");
    c.Method<&G::OnResultsDialogClosed>("OnResultsDialogClosed");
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
