// The game controller's state machine: entering each state, the run's start,
// pause, exit and tear-down, the run's report, and the end of a player's run.
#include "game/gameplay/controller/GameController.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameControllerInternal.h"
#include "game/gameplay/controller/SpawnDescriptor.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/HintManager.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/SocialService.h"
#include "game/services/StoredPreferences.h"
#include "game/services/WorldItem.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using QE::Vector3;

using namespace GameControllerInternal;

namespace
{
mrt::String* Decimal(int64_t value) { return mrt::StringNew(std::to_string(value).c_str()); }
} // namespace

// ---------------------------------------------------------------------------
// The state machine

void GameController::SetState(int32_t state)
{
    // The menu screen is closed here for every way out of the menu, while State still names the
    // old state.
    if (State == kStateMenu)
        Checked(menuScreen)->Close();
    State = state;
    stateTime = 0.0f;
    // Handlers run when State and stateTime are already the new ones but before the entry work, so
    // the panels and sounds of the state come after them.
    if (StateChanged != nullptr)
        StateChanged->Invoke(state);
    EnterState();
}

void GameController::EnterState()
{
    // A case may call SetState itself: a goal review with nothing completed goes on to the high
    // score, and that to the summary when there is no name entry, all within one outer SetState
    // call.
    switch (State)
    {
    case kStateBoot:
        ShowPanelsImmediate(bootPanels);
        break;
    case kStateTitle:
        // Goal results that wait from the last run open the goal review as soon as the title is
        // entered.
        if (Checked(goalReview)->get_ResultsPending())
            SetMenuScreenVisible(true);
        break;
    case kStateRunStart:
        bonusCount = 0;
        break;
    case kStatePlaying:
        // This state is entered both at the start of play and on resuming, so the volume and the
        // pause button's scale are put back to full here.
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
        // The player may not come back from a pause, so changes are written now.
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
        // Only a longer run counts; an equal distance is neither stored nor reported. The store
        // keeps the fraction while the report is rounded down: 812.7 is stored as it is and
        // reported as 812.
        if (runDistance > AppManager::GetFloat(bestKey))
        {
            AppManager::SetFloat(bestKey, runDistance);
            SocialService::get_Instance()->ReportScore(QE::Mathf::FloorToInt(runDistance));
        }
        // Without a high score highScoreEntry stays null, as the last leave set it, and that null
        // is what later skips the name entry.
        if (AppManager::IsHighScore(highScoreKey, runScore))
        {
            // The name last typed into the name entry, within what its
            // field holds.
            const int32_t longest = Exists(resultsPrefab) ? std::max<int32_t>(resultsPrefab->maxLength, 0) : INT32_MAX;
            const std::string typed = StoredPreferenceTyped(L::kLastPlayerNameKey, longest, "");
            mrt::String* lastName = mrt::StringNewLen(typed.data(), typed.size());
            highScoreEntry = AppManager::AddHighScore(highScoreKey, NameOrEmpty(lastName), rankAtStart, runScore);
        }
        Checked(goalReview)->UpdatePending();
        // The run's results are recorded: saved at once, as a state change
        // that records progress saves.
        AppManager::SaveIfDirty();
        break;
    }
    case kStateGoalReview:
        // With no completed goal there is nothing to review, so this state is passed through at
        // once.
        if (Checked(MissionManager::get_Instance())->CountCompleted() < 1)
            SetState(kStateHighScore);
        else
            SetMenuScreenVisible(true);
        break;
    case kStateHighScore:
        // The name entry is made only for a run that earned a row. While it exists the controller
        // stays in this state; otherwise the summary follows directly.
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
        // The row to highlight is set before the HUD comes in; it is null when the run earned
        // none.
        Checked(hud)->set_HighlightEntry(highScoreEntry);
        SetHudPanelVisible(true);
        ShowPanels(summaryPanels);
        break;
    case kStateLeave:
        Checked(HintManager::get_Instance())->HideBanner();
        Checked(MissionManager::get_Instance())->ShowPanel(false);
        // State is already kStateLeave, so hiding the HUD does not bring the shared panels back.
        SetHudPanelVisible(false);
        if (ViewSpawner* spawner = ViewSpawner::get_Instance(); Exists(spawner))
            spawner->set_IsActive(false);
        Checked(titleButton)->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        HidePanels(leavingHidden);
        Checked(GameAudioManager::get_Instance())->StopMusic();
        HintManager::get_Instance()->NextRun();
        // What belongs to one run is cleared here: the next run must not highlight or edit this
        // row, and may use its finish form again.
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
    // With a bonus count of 127 after 150 seconds, minutes is 2.5 and the rate 50.8, reported as
    // 50; the count is reported as 120 and the minutes as 2. The rate is worked out first because
    // the rounding overwrites bonusCount.
    const float minutes = runTime / 60.0f;
    float rate = 0.0f;
    // A run of no length would divide by zero, so its rate stays 0.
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
        // The menu opens from the summary or the title, and menuFromSummary records which, since
        // closing it differs: after a summary the old run still has to be torn down.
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
    // The finished run's world is still there, so closing goes through the full leave and reset.
    // Both flags are cleared first, so that the reset neither reopens the menu nor starts a run.
    if (menuFromSummary)
    {
        Checked(menuScreen)->Close();
        SetState(kStateLeave);
        openMenuAfterReset = false;
        restartAfterReset = false;
        ClearRun();
        return;
    }
    // From the title no run was built and nothing is torn down; the title music is started again
    // because opening the menu stopped it.
    SetState(kStateTitle);
    HidePanels(menuPanels);
    Checked(menuScreen)->Close();
    titlePanelsShown = false;
    Checked(GameAudioManager::get_Instance())->PlayMusic(titleMusic, false);
    Checked(PopupManager::get_Instance())->CheckPopups();
}

void GameController::SetPaused(bool paused)
{
    // Only play can be paused and only a pause resumed; any other call does nothing. The time
    // scale changes before SetState, so StateChanged handlers already see it.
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
    // The rank is taken at the start because it may change during the run; the high-score row is
    // made with this value.
    rankAtStart = RankManager::CurrentRank();
    WorldItem* world = Checked(WorldItem::get_Current());
    characterName = world->get_name();
    PopupManager* popups = Checked(PopupManager::get_Instance());
    if (ListCount(Checked(MissionManager::get_Instance())->get_Goals()) == 0)
    {
        mrt::String* key = Literal(L::kLastPopupKey);
        mrt::String* last = popups->get_LastPopupId();
        // The id is stored as soon as it differs, so the spawner is switched on once per popup id,
        // and only when there are no goals. Entering kStateLeave switches it off again.
        if (!TextEquals(AppManager::GetString(key), last))
        {
            AppManager::SetString(key, last);
            if (ViewSpawner* spawner = ViewSpawner::get_Instance(); Exists(spawner))
                spawner->set_IsActive(true);
        }
    }
    CharacterItem* setup = Checked(world->GetCharacterVariant());
    // The start prop is optional, the player is not. Both are only scheduled here, by method name
    // and with their own delays, so no player has been spawned when this method returns.
    if (Exists(setup->StartProp))
        Invoke(Literal(L::kSpawnPreviewMethod), setup->StartPropDelay);
    Invoke(Literal(L::kSpawnPlayerMethod), setup->StartDelay);
    Checked(ItemManager::get_Instance())->CommitItemStates();
    SetMenuScreenVisible(false);
    popups->Refresh();
    SetHudPanelVisible(false);
    SetOverlayPanelCVisible(false);
    Checked(titleScreen)->SlideOut(true);
    // This has to follow the calls above, since closing the goal review shows the shared panels,
    // and so does hiding the HUD while still at the title.
    HidePanels(runStartHidden);
    // Every world mode but 0 places the start decorations: a run in mode 2
    // would otherwise have nothing that ends it.
    if (worldMode != 0)
    {
        PlaceDecoration(Slope::GetSlope(0), startDecoration);
        for (int64_t i = 0; startDecorations != nullptr && i < int64_t(startDecorations->Length()); ++i)
        {
            StartDecoration* entry = Checked(startDecorations->Items()[i]);
            // The entry serves twice: it names its slope and is itself the prefab that is copied.
            PlaceDecoration(Slope::StoredSlope(entry, "SlopeIndex", entry->SlopeIndex), entry);
        }
    }
    Checked(GameAudioManager::get_Instance())->PlaySound(runStartSound);
    // Last, so that everything above still runs in the state the run was started from.
    SetState(kStateRunStart);
}

void GameController::PlaceDecoration(Slope* slope, QE::Object* prefab)
{
    // With a start at x 5 and an offset of 20 the decoration stands at x 25, at the slope's
    // surface height there and at the slope's own depth.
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
    // Other kinds stop at kStateLeave with both flags cleared; the world stays up for now.
    if (kind < 1 || kind > 3)
        return;
    ClearRun();
    // Set only after ClearRun has returned, so code that runs while the object is switched off and
    // on sees both flags false. At most one of them becomes true.
    restartAfterReset = kind == 2;
    openMenuAfterReset = kind == 3;
}

void GameController::ClearRun()
{
    // The world and the start gate go first, while the controller's object is still active;
    // switching it off and on comes last.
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
    // The first finish of a run with a finish form does not end it: the form takes over, and its
    // own finish comes back here with finishFormUsed set. Without a form the first finish is the
    // end.
    if (!Exists(finishFormPrefab) || finishFormUsed)
    {
        // Handlers get the player before it is despawned, so they can still read where it ended.
        if (RunFinished != nullptr)
            RunFinished->Invoke(player);
        ObjectPool::Despawn(player->get_gameObject());
        SetState(kStateRunOver);
        return;
    }
    QE::Transform* transform = player->get_transform();
    // Position and rotation are read before the despawn, so that the finish form appears exactly
    // where the player was.
    const Vector3 position = transform->get_position();
    const QE::Quaternion rotation = transform->get_rotation();
    ObjectPool::Despawn(player->get_gameObject());
    Player* finishForm = PlayerRegistry::ReplaceWith(player, finishFormPrefab, position, rotation);
    if (FinishFormSpawned != nullptr)
        FinishFormSpawned->Invoke(finishForm);
    finishFormUsed = true;
}
} // namespace Game
