/*
 * Keeps a short list of live goals filled from goal prefabs, and counts what the player has
 * finished. RefreshGoals is the centre: it recomputes the goal flags and then offers prefabs to
 * AddGoalsFrom, source by source, until the target is met. CheckGoals, AdvanceLevel and
 * CompleteRankGoals change the list or the count and then refill through it. Goals holds the live
 * instances and ClaimedCount limits how many more may be offered, so the count has to be brought
 * up to date before a refill. Live goals and prefabs are matched by name throughout.
 */
#include "game/services/MissionManager.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/Goal.h"
#include "game/services/InstanceUtils.h"
#include "game/services/ItemManager.h"
#include "game/services/RankManager.h"
#include <algorithm>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
bool HasController() { return Exists(GameController::get_Instance()); }

// A missing goal array reads as an empty one, so the loops over goal lists need no null test of
// their own.
int64_t LengthOf(mrt::ArrayOf<Goal*>* goals) { return goals != nullptr ? int64_t(goals->Length()) : 0; }

ItemManager* Items() { return Checked(ItemManager::get_Instance()); }
} // namespace

MissionManagerStatics& MissionManager::Statics()
{
    return *mrt::StaticFields<MissionManagerStatics>(mrt::GetClass<MissionManager>());
}

void MissionManager::Constructor()
{
    // Defaults for a manager without stored settings: three live goals, one from each selected
    // item on the first pass, and twelve as the limit, which has an effect only while LimitGoals
    // is set.
    ActiveGoalCount = 3;
    GoalsPerItem = 1;
    GoalLimit = 12;
    EffectDuration = 0.75f;
    Goals = NewList<Goal>();
}

void MissionManager::Awake()
{
    // Registered before the prefabs are instantiated, so code that runs during their creation can
    // already reach the manager.
    Statics().Instance = this;
    QE::Transform* transform = get_transform();
    Panel = InstanceUtils::InstantiateUnder(PanelPrefab, transform, true, false);
    Banner = InstanceUtils::InstantiateUnder(BannerPrefab, transform, true, false);
    // A manager made without the effect (a stored one is needed) makes none.
    if (QE::Object::op_Implicit(EffectPrefab))
    {
        Effect = QE::Object::Instantiate(EffectPrefab);
        Effect->get_transform()->set_parent(transform);
        // The effect stays silent until PlayProgressEffect turns the emission on.
        Effect->set_emit(false);
    }
}

int32_t MissionManager::CountCompleted()
{
    // Looks at the live goals only, unlike RecountCompleted, which goes through the prefabs.
    int32_t count = 0;
    for (int32_t i = 0; i < ListCount(Goals); ++i)
        if (Checked(ListAt(Goals, i))->IsCompleted())
            ++count;
    return count;
}

bool MissionManager::IsGoalActive(Goal* goal)
{
    mrt::String* name = Checked(goal)->get_name();
    for (int32_t i = 0; i < ListCount(Goals); ++i)
        if (TextEquals(Checked(ListAt(Goals, i))->get_name(), name))
            return true;
    return false;
}

void MissionManager::ShowPanel(bool show)
{
    PanelShown = show;
    if (show)
        Checked(Panel)->Show(Checked(GameController::get_Instance())->get_IsPaused() ? 1 : 0, false);
    else
        Checked(Panel)->Hide(true);
}

void MissionManager::RefreshGoals()
{
    // The flags come first because the passes below ask goals whether they are available, and the
    // flags describe the present level and item selection.
    ComputeGoalFlags();
    int32_t target = ActiveGoalCount;
    // The goals still allowed by the limit cap the target. With a limit of 12, 10 claimed and 3
    // active goals wanted, the target is 2; at 12 or more claimed it is 0. The inner max keeps the
    // upper bound from falling below 0, which std::clamp does not permit.
    if (LimitGoals)
        target = std::clamp(GoalLimit - ClaimedCount, 0, std::max(ActiveGoalCount, 0));

    ItemManager* items = Items();
    // First choice: the selected item of each group gives a few available goals, GoalsPerItem at
    // most, so that one item cannot fill the whole list.
    for (int32_t g = 0; g < items->GroupCount(); ++g)
        if (Item* selected = Checked(items->Groups->Items()[g])->get_SelectedItem())
            AddGoalsFrom(selected->Goals, GoalsPerItem, target, false);
    // The pool is tried twice, first for available goals and then for unavailable ones too, which
    // join the list disabled.
    AddGoalsFrom(GoalPool, ActiveGoalCount, target, false);
    AddGoalsFrom(GoalPool, ActiveGoalCount, target, true);
    if (ListCount(Goals) >= ActiveGoalCount)
        return;
    // Still short of goals: the selected items are asked again with a larger budget and without
    // the availability test. The groups were checked for null in the first loop over them.
    for (int32_t g = 0; g < items->GroupCount(); ++g)
        if (Item* selected = items->Groups->Items()[g]->get_SelectedItem())
            AddGoalsFrom(selected->Goals, ActiveGoalCount, target, true);
    for (int32_t g = 0; g < items->GroupCount(); ++g)
        AddGoalsFromOtherItems(items->Groups->Items()[g], target);
}

void MissionManager::AddGoalsFrom(mrt::ArrayOf<Goal*>* goals, int32_t budget, int32_t target, bool ignoreAvailability)
{
    // Stops at once when the target is already met, so RefreshGoals can call this for source after
    // source without testing the count itself.
    if (LengthOf(goals) == 0 || ListCount(Goals) >= target)
        return;
    for (int64_t i = 0; i < LengthOf(goals); ++i)
    {
        Goal* prefab = Checked(goals->Items()[i]);
        // A completed or rejected prefab is passed over without using the budget.
        if (prefab->IsCompleted())
            continue;
        if (!ignoreAvailability && !prefab->IsAvailable())
            continue;
        if (!IsGoalActive(prefab))
        {
            Goal* goal = Checked(InstanceUtils::InstantiateUnder(prefab, get_transform(), true, false));
            // The instance takes the exact name of its prefab, since IsGoalActive and
            // CompleteOwedGoal find live goals by that name. This comes before LoadProgress
            // because goals of one name share one stored progress.
            goal->set_name(prefab->get_name());
            goal->set_Owner(this);
            goal->LoadProgress();
            // An unavailable prefab gets this far only when availability is ignored. Its instance
            // fills a place in the list but is switched off.
            if (!prefab->IsAvailable())
                goal->set_enabled(false);
            ListAdd(Goals, goal);
            if (ListCount(Goals) >= target)
                return;
        }
        // A goal that is already live uses up budget as well. With a budget of 1 and the prefabs A
        // (completed), B (live) and C, A is skipped, B spends the budget and C is not added; a
        // repeated refresh therefore does not pile up goals from one item.
        if (--budget < 1)
            return;
    }
}

void MissionManager::AddGoalsFromOtherItems(ItemGroup* group, int32_t target)
{
    Checked(group);
    for (int32_t i = 0; i < group->ItemCount(); ++i)
    {
        Item* item = Checked(group->ItemAt(i));
        // The selected item is left out because RefreshGoals has already offered its goals.
        if (item != group->get_SelectedItem())
            AddGoalsFrom(item->Goals, ActiveGoalCount, target, true);
    }
}

void MissionManager::ComputeGoalFlags()
{
    // Reset before the first exit, so a scene without a controller does not keep the flags of an
    // earlier one. From here on flags are only added, bit by bit, from the separate sources.
    GoalFlags = 0;
    if (!HasController())
        return;
    // A level without a main placer or without slope 0 has no flags of
    // its own to give.
    SlopeObjectPlacer* placer = SlopeObjectPlacer::get_Main();
    if (QE::Object::op_Implicit(placer) && placer->RuleList != nullptr)
        for (int64_t i = 0; i < int64_t(placer->RuleList->Length()); ++i)
            GoalFlags |= Checked(placer->RuleList->Items()[i])->GoalFlags;
    Slope* slope = Slope::GetSlope(0);
    if (QE::Object::op_Implicit(slope) && slope->Templates != nullptr)
        for (int64_t i = 0; i < int64_t(slope->Templates->Length()); ++i)
            GoalFlags |= Checked(slope->Templates->Items()[i])->GoalFlags;
    ItemManager* items = Items();
    for (int32_t g = 0; g < items->GroupCount(); ++g)
        if (Item* selected = Checked(items->Groups->Items()[g])->get_SelectedItem())
            GoalFlags |= selected->GoalFlags;
}

void MissionManager::RemoveGoalAt(int32_t index, bool destroy)
{
    // The goal is fetched before the list drops it, as the index names another goal afterwards.
    // With destroy false the instance itself is left alone.
    Goal* goal = ListAt(Goals, index);
    ListRemoveAt(Goals, index);
    if (destroy)
        QE::Object::Destroy(Checked(goal)->get_gameObject());
}

void MissionManager::CheckGoals()
{
    if (!HasController())
        return;
    int32_t pending = 0;
    // The index moves on only past a goal that stays; after a removal the next goal has slid into
    // the same place.
    for (int32_t i = 0; i < ListCount(Goals);)
    {
        Goal* goal = Checked(ListAt(Goals, i));
        if (goal->IsClaimed())
        {
            RemoveGoalAt(i, true);
            continue;
        }
        if (goal->IsCompleted())
            ++pending;
        ++i;
    }
    // The recount includes completed goals that are still live and unclaimed, so these are taken
    // off again. With 7 completed prefabs and 2 of them waiting in the list, ClaimedCount becomes
    // 5. Both steps precede RefreshGoals, which derives its target from the count.
    RecountCompleted();
    ClaimedCount -= pending;
    Checked(RankManager::get_Instance())->UpdateRank();
    RefreshGoals();
}

template<class F>
void MissionManager::ForEachGoalPrefab(F&& visit)
{
    // Visits the goals of the items, selected or not, and then the pool. A goal listed in several
    // places is visited once for each, so a visitor that counts must deal with duplicates itself.
    ItemManager* items = Items();
    for (int32_t g = 0; g < items->GroupCount(); ++g)
    {
        ItemGroup* group = Checked(items->Groups->Items()[g]);
        for (int32_t i = 0; i < group->ItemCount(); ++i)
        {
            mrt::ArrayOf<Goal*>* goals = Checked(group->ItemAt(i))->Goals;
            for (int64_t k = 0; k < LengthOf(goals); ++k)
                visit(Checked(goals->Items()[k]));
        }
    }
    for (int64_t k = 0; k < LengthOf(GoalPool); ++k)
        visit(Checked(GoalPool->Items()[k]));
}

void MissionManager::RecountCompleted()
{
    // Goals already counted, by name.
    GoalList* counted = NewList<Goal>();
    ForEachGoalPrefab([&](Goal* prefab) {
        if (!prefab->IsCompleted())
            return;
        // Compares names and not pointers, because different prefabs of one name stand for the
        // same goal. Three listings of one completed goal add 1 to the count.
        for (int32_t i = 0; i < ListCount(counted); ++i)
            if (TextEquals(ListAt(counted, i)->get_name(), prefab->get_name()))
                return;
        ListAdd(counted, prefab);
    });
    ClaimedCount = ListCount(counted);
}

void MissionManager::ClaimGoal(Goal* goal)
{
    Checked(goal)->SetClaimed(true);
    // A goal that is not in the list gives a negative index; it is still claimed, destroyed and
    // counted.
    const int32_t index = ListIndexOf(Goals, goal);
    if (index >= 0)
        ListRemoveAt(Goals, index);
    QE::Object::Destroy(goal->get_gameObject());
    ++ClaimedCount;
}

void MissionManager::AdvanceLevel()
{
    // Unlike CheckGoals, this subtracts nothing: completed goals that still wait in the list are
    // part of the count from here on.
    RecountCompleted();
    GameController* controller = GameController::get_Instance();
    if (QE::Object::op_Implicit(controller) && controller->IsMenuScreenShown())
        controller->SetMenuScreenVisible(false);
    Checked(RankManager::get_Instance())->UpdateRank();
    RefreshGoals();
    if (QE::Object::op_Implicit(controller))
        controller->ClearRun();
}

void MissionManager::PlayProgressEffect()
{
    Player* player = Player::get_Current();
    if (!QE::Object::op_Implicit(player))
        return;
    QE::ParticleEmitter* effect = Checked(Effect);
    effect->ClearParticles();
    effect->get_transform()->set_position(player->get_transform()->get_position());
    effect->set_emit(true);
    mrt::String* stop = mrt::StringNew(GameLiterals::kMissionStopEffect);
    // The stop is looked up by name, and an earlier one still waiting is cancelled first. With a
    // duration of 0.75 seconds and a second call after 0.5, the emission ends at 1.25 seconds;
    // without the cancel the first stop would cut it off at 0.75.
    CancelInvoke(stop);
    Invoke(stop, EffectDuration);
}

void MissionManager::StopEffect() { Checked(Effect)->set_emit(false); }

void MissionManager::ShowGoalDone(Goal* goal)
{
    // A scene without a controller skips the announcement, as does a manager
    // made without its panel or banner (stored ones are needed: a stored
    // none is named as the file is read); the goal's completion goes on.
    GameController* controller = GameController::get_Instance();
    if (Exists(controller) && !controller->get_IsAtTitle() && !controller->get_IsInMenu())
    {
        if (Exists(Panel))
            Panel->Hide(true);
        if (Exists(Banner))
            Banner->Enqueue(goal);
    }
    // Sent whether or not the banner was shown.
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), mrt::StringNew(GameLiterals::kGoalDoneEvent),
                                  mrt::StringNew(GameLiterals::kGoalDoneKey), Checked(goal)->get_name());
}

void MissionManager::ReloadGoals()
{
    for (int32_t i = 0; i < ListCount(Goals); ++i)
        Checked(ListAt(Goals, i))->LoadProgress();
}

void MissionManager::OweGoal(Goal* goal)
{
    // One key holds a single name, so a newly owed goal replaces the one before it. A completed
    // goal is not written, as nothing would be left to complete.
    if (goal != nullptr && !goal->IsCompleted())
        AppManager::SetString(mrt::StringNew(GameLiterals::kOwedGoalKey), goal->get_name());
}

void MissionManager::ClearOwedGoal()
{
    mrt::String* key = mrt::StringNew(GameLiterals::kOwedGoalKey);
    if (AppManager::HasKey(key))
        AppManager::DeleteKey(key);
}

bool MissionManager::CompleteOwedGoal()
{
    mrt::String* key = mrt::StringNew(GameLiterals::kOwedGoalKey);
    if (!AppManager::HasKey(key))
        return false;
    mrt::String* name = AppManager::GetString(key);
    // The key goes before the goal is looked up, so the debt is tried once: a name that matches
    // nothing, or a goal already completed, does not come back at the next launch.
    AppManager::DeleteKey(key);
    if (name == nullptr || name->length == 0)
        return false;
    // The live goal of the name when there is one, so that its loaded
    // progress is the completed one; otherwise the first prefab of it. A name
    // the data no longer holds leaves nothing to complete.
    Goal* owed = nullptr;
    for (int32_t i = 0; owed == nullptr && i < ListCount(Goals); ++i)
        if (TextEquals(Checked(ListAt(Goals, i))->get_name(), name))
            owed = ListAt(Goals, i);
    if (owed == nullptr)
        ForEachGoalPrefab([&](Goal* prefab) {
            if (owed == nullptr && TextEquals(prefab->get_name(), name))
                owed = prefab;
        });
    if (owed == nullptr || owed->IsCompleted())
        return false;
    // Reached only with an uncompleted goal in hand, which makes true mean that this call
    // completed it.
    owed->Complete();
    return true;
}

void MissionManager::RemoveUncompletedGoals()
{
    for (int32_t i = 0; i < ListCount(Goals);)
    {
        if (!Checked(ListAt(Goals, i))->IsCompleted())
            RemoveGoalAt(i, true);
        else
            ++i;
    }
}

void MissionManager::CompleteAll()
{
    // Counts just the goals completed by this call; those finished earlier are added by the
    // recount in AdvanceLevel when CompleteAllAndAdvance is used.
    ClaimedCount = 0;
    ForEachGoalPrefab([&](Goal* prefab) {
        if (prefab->IsCompleted())
            return;
        prefab->Complete();
        prefab->SetClaimed(true);
        ++ClaimedCount;
    });
}

void MissionManager::CompleteAllAndAdvance()
{
    // The live uncompleted instances are removed first, so none stays listed with old progress
    // once CompleteAll has completed its prefab. AdvanceLevel comes last to count the result and
    // fill the list again.
    RemoveUncompletedGoals();
    CompleteAll();
    AdvanceLevel();
}

void MissionManager::CompleteRankGoals()
{
    RankManager* ranks = Checked(RankManager::get_Instance());
    // Both numbers are read once, before goals are completed, and so fix the length of the loop:
    // with 5 needed and 3 reached, it handles two goals.
    const int32_t need = Checked(ranks->get_CurrentRankInfo())->GoalsNeeded;
    const int32_t have = ranks->get_GoalsAtRank();
    RefreshGoals();
    if (need - have < 1)
    {
        AdvanceLevel();
        return;
    }
    // Ends early when no live goal is left to complete, and after 999 rounds at the latest.
    for (int32_t n = 0; n < std::min(need - have, 999) && ListCount(Goals) > 0; ++n)
    {
        Goal* goal = Checked(ListAt(Goals, 0));
        if (!goal->IsCompleted())
            goal->Complete();
        RemoveGoalAt(0, false);
        // Refills the place just freed, so the next round finds a goal at index 0 as long as the
        // sources can supply one.
        RefreshGoals();
        ++ClaimedCount;
    }
    AdvanceLevel();
}

MRT_LIST_INSTANCE(Game::Goal*)

MRT_CLASS(MissionManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MissionManager")
{
    // Fields with kState are not serialized: Constructor, Awake and the refresh methods build them
    // anew at run time.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("GoalPool", &MissionManager::GoalPool, mrt::kFieldPublic, kNeeded);
    c.Field("ActiveGoalCount", &MissionManager::ActiveGoalCount);
    c.Field("GoalsPerItem", &MissionManager::GoalsPerItem);
    c.Field("GoalLimit", &MissionManager::GoalLimit);
    c.Field("EffectPrefab", &MissionManager::EffectPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("EffectDuration", &MissionManager::EffectDuration);
    c.Field("PanelPrefab", &MissionManager::PanelPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("BannerPrefab", &MissionManager::BannerPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("LimitGoals", &MissionManager::LimitGoals);
    c.Field("Goals", &MissionManager::Goals, kState);
    c.Field("Panel", &MissionManager::Panel, kState);
    c.Field("Banner", &MissionManager::Banner, kState);
    c.Field("Effect", &MissionManager::Effect, kState);
    c.Field("PanelShown", &MissionManager::PanelShown, kState);
    c.Field("ClaimedCount", &MissionManager::ClaimedCount, kState);
    c.Field("GoalFlags", &MissionManager::GoalFlags, kState);
    c.StaticField("Instance", &MissionManagerStatics::Instance, mrt::kFieldPrivate);
    c.Method<&MissionManager::Constructor>(".ctor", kGetter);
    c.Method<&MissionManager::get_Instance>("get_Instance", kGetter);
    c.Method<&MissionManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&MissionManager::get_Goals>("get_Goals", kGetter);
    c.Method<&MissionManager::CountCompleted>("CountCompleted");
    c.Method<&MissionManager::get_ClaimedCount>("get_ClaimedCount", kGetter);
    c.Method<&MissionManager::get_GoalFlags>("get_GoalFlags", kGetter);
    c.Method<&MissionManager::get_LimitGoals>("get_LimitGoals", kGetter);
    c.Method<&MissionManager::get_PanelShown>("get_PanelShown", kGetter);
    c.Method<&MissionManager::get_Finished>("get_Finished", kGetter);
    c.Method<&MissionManager::get_AllDone>("get_AllDone", kGetter);
    c.Method<&MissionManager::IsGoalActive>("IsGoalActive");
    c.Method<&MissionManager::ShowPanel>("ShowPanel");
    c.Method<&MissionManager::RefreshGoals>("RefreshGoals");
    c.Method<&MissionManager::AddGoalsFrom>("AddGoalsFrom", mrt::kMethodPrivate);
    c.Method<&MissionManager::AddGoalsFromOtherItems>("AddGoalsFromOtherItems", mrt::kMethodPrivate);
    c.Method<&MissionManager::ComputeGoalFlags>("ComputeGoalFlags", mrt::kMethodPrivate);
    c.Method<&MissionManager::CheckGoals>("CheckGoals");
    c.Method<&MissionManager::RecountCompleted>("RecountCompleted");
    c.Method<&MissionManager::ClaimGoal>("ClaimGoal");
    c.Method<&MissionManager::AdvanceLevel>("AdvanceLevel");
    c.Method<&MissionManager::PlayProgressEffect>("PlayProgressEffect");
    // Registered under the same literal that PlayProgressEffect passes to Invoke; a different name
    // here would leave the delayed stop without its method.
    c.Method<&MissionManager::StopEffect>(GameLiterals::kMissionStopEffect, mrt::kMethodPrivate);
    c.Method<&MissionManager::ShowGoalDone>("ShowGoalDone");
    c.Method<&MissionManager::ReloadGoals>("ReloadGoals");
    c.Method<&MissionManager::RemoveUncompletedGoals>("RemoveUncompletedGoals");
    c.Method<&MissionManager::CompleteOwedGoal>("CompleteOwedGoal");
    c.Method<&MissionManager::CompleteAll>("CompleteAll");
    c.Method<&MissionManager::CompleteAllAndAdvance>("CompleteAllAndAdvance");
    c.Method<&MissionManager::CompleteRankGoals>("CompleteRankGoals");
}
} // namespace Game
