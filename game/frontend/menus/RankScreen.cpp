/*
 * Runs the rank screen as a timed state machine: Update adds the frame time to stateTime and acts
 * once the current step has lasted long enough. Open fills the screen and enters kShowing; from
 * there FlyGoal, TryRankUp and AfterGoals pick the following steps until kFinished. They change
 * step through SetState, which restarts the clock. The flags hasCompletedGoals and resultsPending
 * decide where the panels stand and whether the closing dialog is opened. Pips and item rows are
 * small components that the screen creates from prefabs and switches on or off from the rank data.
 */
#include "game/frontend/menus/RankScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/PanelCallback.h"
#include "game/frontend/menus/PanelHolder.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/TitleMenuLiterals.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/InstanceUtils.h"
#include "game/services/Item.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "scriptapi/core/CoreClasses.h"
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
QE::Vector3 Add(QE::Vector3 a, QE::Vector3 b) { return QE::Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
mrt::String* Literal(const char* utf8) { return mrt::StringNew(utf8); }
mrt::String* NumberText(int32_t value) { return mrt::StringNew(std::to_string(value).c_str()); }
// The mission manager's goals panel.
GoalsPanel* Goals() { return Checked(Checked(MissionManager::get_Instance())->Panel); }
// For the steps that need a controller. Close reads the instance directly instead, because it also
// handles there being none.
GameController* Controller() { return Checked(GameController::get_Instance()); }
RankManager* Ranks() { return Checked(RankManager::get_Instance()); }

// A copy of the prefab at the screen's pose, made its child, moved by the
// offset from there, at scale one.
QE::GameObject* PlaceUnder(QE::GameObject* prefab, QE::Transform* screen, QE::Vector3 offset)
{
    auto* clone = static_cast<QE::GameObject*>(
        QE::Object::Instantiate(Checked(prefab), screen->get_position(), screen->get_rotation()));
    QE::Transform* transform = Checked(clone)->get_transform();
    // Parenting comes before the local values: the local position read next is then relative to
    // the screen, and the offset is added to it. The local scale of one, set last, makes the clone
    // follow the screen's own scale.
    transform->set_parent(screen);
    transform->set_localPosition(Add(transform->get_localPosition(), offset));
    transform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    return clone;
}
} // namespace

// ---------------------------------------------------------------------------
// Pips and item rows

void RankPip::SetOn(bool on)
{
    // Stored before Refresh, which takes no argument and picks the object to show from this field.
    isOn = on;
    Refresh();
}

void RankPip::Refresh()
{
    // The two calls get opposite values, so a pip that has both objects never shows them together.
    MenuSteps::SetActiveIfAny(onObject, isOn);
    MenuSteps::SetActiveIfAny(offObject, !isOn);
}

// Kept apart from SetOn so that RefreshPips can rebuild pips that are already filled without
// replaying the effect. Update calls both when a goal lands.
void RankPip::PlayEffect() { InstanceUtils::InstantiateUnderReset(effectPrefab, get_transform()); }

void RankItemRow::SetUnlocked(bool on)
{
    isUnlocked = on;
    Refresh();
}

void RankItemRow::Refresh()
{
    MenuSteps::SetActiveIfAny(unlockedObject, isUnlocked);
    MenuSteps::SetActiveIfAny(lockedObject, !isUnlocked);
}

// Unlike the unlocked flag this one is not stored, so Refresh does not bring the mark up to date;
// RefreshItems works it out again on each pass.
void RankItemRow::SetOwned(bool on) { MenuSteps::SetActiveIfAny(ownedObject, on); }

// ---------------------------------------------------------------------------
// The screen

RankScreenStatics& RankScreen::Statics() { return *mrt::StaticFields<RankScreenStatics>(mrt::GetClass<RankScreen>()); }

void RankScreen::Constructor()
{
    // The two panel places differ only in x: 0.5 for the centred layout and 0.35 for the one that
    // stands further left.
    panelCentre = QE::Vector3(0.5f, 0.5f, 9.0f);
    panelLeft = QE::Vector3(0.35f, 0.5f, 9.0f);
    pipSpacing = 1.5f;
    itemSpacing = QE::Vector3(1.0f, 0.0f, 0.05f);
    firstWait = 2.0f;
    flyDuration = 0.5f;
    pipWait = 0.5f;
    settleWait = 0.5f;
    // Both lists are created here because the other methods only read, fill or clear them and
    // never make a new one.
    pips = NewList<RankPip>();
    itemRows = NewList<RankItemRow>();
}

// Sets the flag that Layout, SetState and Close read later. Close clears it, so it lasts for one
// showing of the screen.
void RankScreen::UpdatePending() { resultsPending = Checked(MissionManager::get_Instance())->CountCompleted() > 0; }

void RankScreen::Open()
{
    // Both tests count: a screen whose object was deactivated without Close still holds an open
    // state, and it must not be turned away here.
    if (get_gameObject()->get_activeInHierarchy() && state != kClosed)
        return;
    // Kept for the whole opening. Goals are claimed while the sequence runs, and Layout and
    // SetState still ask at its end whether there were completed ones at its start.
    hasCompletedGoals = Checked(MissionManager::get_Instance())->CountCompleted() > 0;
    // Layout goes before Show because it sets the point at which the panel is to be shown.
    Layout();
    Checked(panel)->Show();
    RefreshTitle();
    RefreshPips();
    RefreshReward();
    RefreshItems();
    SetState(kShowing);
}

void RankScreen::Close()
{
    // A close request in the middle of the sequence is ignored, so a goal in flight is still
    // claimed and its pip still counted. With state kFlying, for example, nothing below runs.
    if (state != kShowing && state != kFinished)
        return;
    AppManager::SaveIfDirty();
    Checked(panel)->Hide();
    SetState(kClosed);
    Goals()->Hide(true);
    if (Exists(allDonePopup))
        Checked(allDonePopup->Panel)->Hide();
    // The next popup comes at the title only: after a run the screens of the
    // run follow, and a popup over them would take their taps.
    GameController* controller = GameController::get_Instance();
    // A missing controller counts as being at the title: popups are held back only when a
    // controller exists and says otherwise. The state is already kClosed at this point, so
    // get_IsOpen answers false to code called from here.
    if (resultsPending && !(Exists(controller) && !controller->get_IsAtTitle()))
        Checked(PopupManager::get_Instance())->CheckPopups();
    // Cleared after the test above, which still needs the old value.
    resultsPending = false;
}

void RankScreen::Layout()
{
    MissionManager* missions = Checked(MissionManager::get_Instance());
    // Both conditions are required: while goals remain in the list, the normal layout is used even
    // if the manager reports all done.
    if (missions->get_AllDone() && ListCount(missions->get_Goals()) == 0)
    {
        Goals()->Hide(true);
        // The popup is instantiated the first time and shown again on later calls as long as it
        // still exists, so repeated layouts do not stack copies.
        if (!Exists(allDonePopup))
            allDonePopup = Checked(static_cast<QE::GameObject*>(
                                       QE::Object::Instantiate(Checked(allDonePrefab)->get_gameObject())))
                               ->GetComponent<PanelHolder>();
        else
            Checked(allDonePopup->Panel)->Show();
        return;
    }
    // The left place is used in one case only: at the title, with no completed goals at opening
    // and no results pending. One completed goal is enough to centre the panel, since the sequence
    // then has something to play.
    const bool centred = !Controller()->get_IsAtTitle() || hasCompletedGoals || resultsPending;
    Checked(panel)->ShownPoint = centred ? panelCentre : panelLeft;
    Goals()->Show(centred ? GoalsPanel::kLayoutMenu : GoalsPanel::kLayoutMenuAlt, true);
    // Goals can appear again after the popup was made, so the normal layout removes it.
    if (Exists(allDonePopup))
        QE::Object::Destroy(allDonePopup);
}

void RankScreen::RefreshTitle()
{
    Rank* rank = Checked(Ranks()->get_CurrentRankInfo());
    Checked(titleLabel)->set_Text(rank->Title);
    // The badge is rebuilt on each refresh, so the old one has to go first or the emblems would
    // pile up on the anchor.
    if (Exists(badge))
        QE::Object::Destroy(badge);
    badge = InstanceUtils::InstantiateUnderWith(rank->Emblem, get_transform(), true);
    if (badge != nullptr)
        badge->get_transform()->set_localPosition(Checked(badgeAnchor)->get_localPosition());
}

void RankScreen::RefreshPips()
{
    // The objects are destroyed through the list before it is cleared; after ListClear there would
    // be no way left to reach them.
    for (int32_t i = 0; i < ListCount(pips); ++i)
        QE::Object::Destroy(Checked(ListAt(pips, i))->get_gameObject());
    ListClear(pips);
    RankManager* ranks = Ranks();
    const QE::Vector3 anchor = Checked(pipAnchor)->get_localPosition();
    float x = anchor.x;
    const int32_t done = ranks->get_GoalsAtRank();
    const int32_t need = Checked(ranks->get_CurrentRankInfo())->GoalsNeeded;
    // One pip per needed goal, the first ones on. With need 3, done 1, an anchor x of -3 and the
    // spacing of 1.5, the offsets are -3, -1.5 and 0, and only the first pip is lit.
    for (int32_t i = 0; i < need; ++i)
    {
        QE::GameObject* clone = PlaceUnder(Checked(pipPrefab)->get_gameObject(), get_transform(),
                                           QE::Vector3(x, anchor.y, anchor.z));
        RankPip* pip = Checked(clone->GetComponent<RankPip>());
        pip->SetOn(i < done);
        ListAdd(pips, pip);
        x += pipSpacing;
    }
    // A rank that needs no goals gets no pips, and the row's object is hidden with them.
    Checked(pipRowObject)->SetActive(ListCount(pips) > 0);
}

void RankScreen::RefreshReward()
{
    RankReward* next = Ranks()->get_CurrentReward();
    QE::GameObject* prefab = next != nullptr ? next->Prefab : nullptr;
    // The prefab serves as the key: as long as the next reward uses the same one, the object on
    // screen stays and does not punch again. This also covers having no reward both before and
    // now.
    if (prefab == rewardPrefab)
        return;
    const bool hadReward = Exists(reward);
    if (hadReward)
        QE::Object::Destroy(reward);
    reward = InstanceUtils::InstantiateUnderWith(prefab, get_transform(), true);
    // Recorded even when no object was made, so the same prefab is not tried again on the next
    // refresh.
    rewardPrefab = prefab;
    if (reward == nullptr)
        return;
    reward->get_transform()->set_localPosition(Checked(rewardAnchor)->get_localPosition());
    // Only a replaced reward gets the punch; the first one to appear on the screen is simply
    // placed.
    if (hadReward)
        TweenManager::To(reward->get_transform(), 0.5f,
                         TweenConfig::New()->Scale(1.1f, true)->SetEaseType(EaseType::Punch));
}

void RankScreen::RefreshItems()
{
    const int32_t rank = Ranks()->get_Rank();
    for (int32_t i = 0; i < ListCount(itemRows); ++i)
    {
        RankItemRow* row = Checked(ListAt(itemRows, i));
        Item* item = Checked(row->get_Item());
        // An item opens at exactly its MinRank: with MinRank 5 it is locked at rank 4 and unlocked
        // at rank 5.
        const bool locked = rank < item->MinRank;
        row->SetUnlocked(!locked);
        // A locked item never shows the mark, even when it counts as new.
        row->SetOwned(!locked && item->IsNew());
    }
}

// Used once the rank has changed, while the panel is still hidden. The combo meter depends on the
// rank too but may be absent, so it is refreshed only if it exists.
void RankScreen::RefreshAll()
{
    RefreshTitle();
    RefreshPips();
    RefreshReward();
    RefreshItems();
    if (ComboMeter* combo = ComboMeter::get_Instance(); Exists(combo))
        combo->RefreshFromRank();
}

void RankScreen::BuildItemRows()
{
    ItemGroup* group = Checked(ItemManager::get_Instance())->FindGroup(Literal(L::kRankItemsGroupName));
    // Without the group the list stays empty and RefreshItems has nothing to do.
    if (group == nullptr)
        return;
    QE::Vector3 p = Checked(itemsAnchor)->get_localPosition();
    // The entry at index 0 is passed over and never gets a row.
    for (int32_t i = 1; i < group->ItemCount(); ++i)
    {
        Item* item = group->ItemAt(i);
        // The items a rank unlocks: free, and above the first rank.
        if (!Exists(item) || item->get_Price() != 0 || item->MinRank <= 1)
            continue;
        // The cast is not checked at run time, so the preview of an item that gets this far has to
        // be a GameObject.
        QE::GameObject* prefab = static_cast<QE::GameObject*>(item->MenuPreview);
        QE::GameObject* clone = PlaceUnder(prefab, get_transform(), p);
        RankItemRow* row = Checked(clone->GetComponent<RankItemRow>());
        // RefreshItems requires an item on each listed row, so it is set before the row is added.
        row->set_Item(item);
        ListAdd(itemRows, row);
        // Moved on only after a row was made, so skipped items leave no gaps.
        p = Add(p, itemSpacing);
    }
}

// Takes the first pip that is off, remembers it with the row for Update, and starts the tween. On
// false the state is untouched and the caller must choose another step.
bool RankScreen::FlyGoal(GoalRow* row)
{
    RankPip* free = nullptr;
    for (int32_t i = 0; i < ListCount(pips) && free == nullptr; ++i)
        if (!Checked(ListAt(pips, i))->get_IsOn())
            free = ListAt(pips, i);
    if (free == nullptr)
        return false;
    targetPip = free;
    flyingRow = row;
    PlayInterfaceSound(flySound);
    // The tween lasts flyDuration, the same time Update waits in kFlying, so the goal is claimed
    // when the check mark reaches the pip.
    TweenManager::To(Checked(Checked(row)->checkMark)->get_transform(), flyDuration,
                     TweenConfig::New()->Position(free->get_transform()->get_position(), false));
    SetState(kFlying);
    return true;
}

void RankScreen::TryRankUp()
{
    RankManager* ranks = Ranks();
    // UpdateRank's effect is judged by comparing the rank before and after. If it is unchanged,
    // the effect is skipped and the sequence goes straight to kRefreshed.
    const int32_t old = ranks->get_Rank();
    ranks->UpdateRank();
    if (ranks->get_Rank() == old)
    {
        SetState(kRefreshed);
        return;
    }
    // Integer division drops the last two digits: 1234 coins are logged as 1200, and 99 as 0.
    const int32_t rounded = AppManager::get_Coins() / 100 * 100;
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), Literal(L::kRankUpEvent), Literal(L::kPlayerRankKey),
                                  NumberText(ranks->get_Rank()), Literal(L::kRoundedCoinsKey), NumberText(rounded));
    rankUpEffect = static_cast<QE::GameObject*>(QE::Object::Instantiate(Checked(rankUpEffectPrefab)));
    GameController* controller = Controller();
    if (controller->get_IsAtTitle())
        controller->RefreshMarkers();
    // Set before Hide and cleared again before the next Show. Update has to keep running while the
    // panel is hidden, because it is what notices that the effect has ended.
    Checked(panel)->KeepActive = true;
    panel->Hide();
    Goals()->Hide(false);
    SetState(kRankingUp);
}

// Adds new goals one at a time. Each success waits in kAddingGoal, after which Update calls this
// again; the first failure ends the sequence. Two new goals therefore take three calls.
void RankScreen::AfterGoals()
{
    if (Goals()->AddNewGoal())
    {
        SetState(kAddingGoal);
        // Reset by hand, because on the second new goal the state is already kAddingGoal and
        // SetState returns without touching the clock.
        stateTime = 0.0f;
        return;
    }
    Layout();
    SetState(kFinished);
}

void RankScreen::SetState(int32_t next)
{
    // Entering the current state again is no change: the clock runs on and the kFinished actions
    // do not repeat.
    if (next == state)
        return;
    state = next;
    stateTime = 0.0f;
    if (next != kFinished)
        return;
    GameController* controller = Controller();
    const bool atTitle = controller->get_IsAtTitle();
    // The panel was centred only to play the sequence; at the title with nothing pending it now
    // moves to the left, and the goals take their matching layout.
    if (atTitle && hasCompletedGoals && !resultsPending)
    {
        Checked(panel)->MoveTo(panelLeft.x, panelLeft.y, panelLeft.z);
        Goals()->Show(GoalsPanel::kLayoutMenuAlt, true);
    }
    // Away from the title, or with results pending, the dialog is opened with Close as its
    // callback. At the title with nothing pending it is not.
    if (!(atTitle && !resultsPending))
        Checked(controller->resultsDialog)->Open(BoundDelegate<PanelCallback>(this, "Close", 0));
}

void RankScreen::Update()
{
    stateTime += QE::Time::get_deltaTime();
    switch (state)
    {
    case kShowing:
        if (stateTime >= firstWait)
        {
            GoalRow* row = Goals()->FindCompletedRow();
            // FlyGoal runs only when a row was found. No completed goal and no free pip both lead
            // to the same next step.
            if (row == nullptr || !FlyGoal(row))
                AfterGoals();
        }
        break;
    case kFlying:
        if (stateTime >= flyDuration)
        {
            GoalRow* row = flyingRow;
            // The goal is read from the row and claimed before RemoveRow takes the row away.
            Checked(MissionManager::get_Instance())->ClaimGoal(Checked(row)->get_Goal());
            Goals()->RemoveRow(row);
            flyingRow = nullptr;
            Checked(targetPip)->SetOn(true);
            targetPip->PlayEffect();
            SetState(kPipFilled);
        }
        break;
    case kPipFilled:
        if (stateTime >= pipWait)
        {
            RankManager* ranks = Ranks();
            // The count rises only now, after the pip's wait. With 3 goals needed, going from 1 to
            // 2 looks for another completed row, while going from 2 to 3 skips the search and
            // tries to rank up.
            ranks->set_GoalsAtRank(ranks->get_GoalsAtRank() + 1);
            GoalRow* row = nullptr;
            if (ranks->get_GoalsAtRank() < Checked(ranks->get_CurrentRankInfo())->GoalsNeeded)
                row = Goals()->FindCompletedRow();
            if (row == nullptr || !FlyGoal(row))
                TryRankUp();
        }
        break;
    case kRankingUp:
        // The effect has no timer here; its object ceasing to exist is the signal to go on.
        if (!Exists(rankUpEffect))
        {
            // Refreshed before the panel returns, so it comes back with the new rank's title and
            // empty pips ready for goals left over.
            RefreshAll();
            Checked(panel)->KeepActive = false;
            panel->ShownPoint = panelCentre;
            panel->Show();
            Goals()->Show(GoalsPanel::kLayoutMenu, true);
            SetState(kRefreshed);
        }
        break;
    case kRefreshed:
        if (stateTime > settleWait)
        {
            GoalRow* row = nullptr;
            // A rank that needs no goals has no pips to fly to, so the search is skipped.
            if (Checked(Ranks()->get_CurrentRankInfo())->GoalsNeeded >= 1)
                row = Goals()->FindCompletedRow();
            if (row == nullptr || !FlyGoal(row))
            {
                // Reached when no further goal can fly. The goals are refreshed before AfterGoals
                // starts asking for new ones.
                Checked(MissionManager::get_Instance())->RefreshGoals();
                AfterGoals();
            }
        }
        break;
    case kAddingGoal:
        if (stateTime >= Goals()->rowMoveTime)
            AfterGoals();
        break;
    default:
        break;
    }
}

// Instances for the two list types that RankScreen's constructor creates.
MRT_LIST_INSTANCE(Game::RankPip*)
MRT_LIST_INSTANCE(Game::RankItemRow*)

MRT_CLASS(RankPip, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RankPip")
{
    c.Field("onObject", &RankPip::onObject);
    c.Field("offObject", &RankPip::offObject);
    c.Field("effectPrefab", &RankPip::effectPrefab);
    // Registered without the not-serialized flag that RankScreen puts on its run-time fields.
    c.Field("isOn", &RankPip::isOn);
    c.Method<&RankPip::SetOn>("SetOn");
    c.Method<&RankPip::get_IsOn>("get_IsOn", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankPip::Refresh>("Refresh");
    c.Method<&RankPip::PlayEffect>("PlayEffect");
}

MRT_CLASS(RankItemRow, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RankItemRow")
{
    c.Field("unlockedObject", &RankItemRow::unlockedObject);
    c.Field("lockedObject", &RankItemRow::lockedObject);
    c.Field("ownedObject", &RankItemRow::ownedObject);
    c.Field("isUnlocked", &RankItemRow::isUnlocked);
    c.Field("item", &RankItemRow::item);
    c.Method<&RankItemRow::SetUnlocked>("SetUnlocked");
    c.Method<&RankItemRow::SetOwned>("SetOwned");
    c.Method<&RankItemRow::Refresh>("Refresh");
    c.Method<&RankItemRow::get_Item>("get_Item", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankItemRow::set_Item>("set_Item", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(RankScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RankScreen")
{
    // Marks the fields that belong to one run of the screen, as opposed to the settings, which are
    // registered without it.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("panelCentre", &RankScreen::panelCentre);
    c.Field("panelLeft", &RankScreen::panelLeft);
    c.Field("badgeAnchor", &RankScreen::badgeAnchor, mrt::kFieldPublic, kNeeded);
    c.Field("titleLabel", &RankScreen::titleLabel, mrt::kFieldPublic, kNeeded);
    c.Field("pipRowObject", &RankScreen::pipRowObject, mrt::kFieldPublic, kNeeded);
    c.Field("pipPrefab", &RankScreen::pipPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("pipAnchor", &RankScreen::pipAnchor, mrt::kFieldPublic, kNeeded);
    c.Field("pipSpacing", &RankScreen::pipSpacing);
    c.Field("rewardAnchor", &RankScreen::rewardAnchor, mrt::kFieldPublic, kNeeded);
    c.Field("itemsAnchor", &RankScreen::itemsAnchor, mrt::kFieldPublic, kNeeded);
    c.Field("itemSpacing", &RankScreen::itemSpacing);
    c.Field("firstWait", &RankScreen::firstWait);
    c.Field("flyDuration", &RankScreen::flyDuration);
    c.Field("flySound", &RankScreen::flySound);
    c.Field("pipWait", &RankScreen::pipWait);
    c.Field("settleWait", &RankScreen::settleWait);
    c.Field("rankUpEffectPrefab", &RankScreen::rankUpEffectPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("allDonePrefab", &RankScreen::allDonePrefab, mrt::kFieldPublic, kNeeded);
    c.Field("panel", &RankScreen::panel, mrt::kFieldPublic, kNeeded);
    c.Field("state", &RankScreen::state, kState);
    c.Field("stateTime", &RankScreen::stateTime, kState);
    c.Field("flyingRow", &RankScreen::flyingRow, kState);
    c.Field("targetPip", &RankScreen::targetPip, kState);
    c.Field("hasCompletedGoals", &RankScreen::hasCompletedGoals, kState);
    c.Field("resultsPending", &RankScreen::resultsPending, kState);
    c.Field("badge", &RankScreen::badge, kState);
    c.Field("pips", &RankScreen::pips, kState);
    c.Field("itemRows", &RankScreen::itemRows, kState);
    c.Field("reward", &RankScreen::reward, kState);
    c.Field("rewardPrefab", &RankScreen::rewardPrefab, kState);
    c.Field("rankUpEffect", &RankScreen::rankUpEffect, kState);
    c.Field("allDonePopup", &RankScreen::allDonePopup, kState);
    c.StaticField("Instance", &RankScreenStatics::Instance);
    c.Method<&RankScreen::Constructor>(".ctor", kGetter);
    c.Method<&RankScreen::get_Instance>("get_Instance", kGetter);
    c.Method<&RankScreen::set_Instance>("set_Instance", kGetter);
    c.Method<&RankScreen::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&RankScreen::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RankScreen::Update>("Update", mrt::kMethodPrivate);
    c.Method<&RankScreen::get_IsOpen>("get_IsOpen", kGetter);
    c.Method<&RankScreen::get_ResultsPending>("get_ResultsPending", kGetter);
    c.Method<&RankScreen::ResetState>("ResetState");
    c.Method<&RankScreen::UpdatePending>("UpdatePending");
    c.Method<&RankScreen::Open>("Open");
    // SetState binds its dialog callback by the name "Close", so the two strings have to stay the
    // same.
    c.Method<&RankScreen::Close>("Close");
    c.Method<&RankScreen::Layout>("Layout");
    c.Method<&RankScreen::RefreshTitle>("RefreshTitle");
    c.Method<&RankScreen::RefreshPips>("RefreshPips");
    c.Method<&RankScreen::RefreshReward>("RefreshReward");
    c.Method<&RankScreen::RefreshItems>("RefreshItems");
    c.Method<&RankScreen::RefreshAll>("RefreshAll");
    c.Method<&RankScreen::BuildItemRows>("BuildItemRows");
    c.Method<&RankScreen::FlyGoal>("FlyGoal");
    c.Method<&RankScreen::TryRankUp>("TryRankUp");
    c.Method<&RankScreen::AfterGoals>("AfterGoals");
    c.Method<&RankScreen::SetState>("SetState");
}
} // namespace Game
