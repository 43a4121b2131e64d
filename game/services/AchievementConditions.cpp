/*
 * Turns game state into achievement unlocks and progress reports. Each condition subscribes in
 * OnEnable, evaluates once straight away, and evaluates again on each event until OnDisable
 * unsubscribes. An evaluation works from the current state rather than from the event's argument,
 * so repeated or missed events do not skew a total. Shared helpers find the item group and the
 * social service, and use the condition's own flags to keep the log and the lookups quiet.
 */
#include "game/services/AchievementConditions.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/services/GameLog.h"
#include "game/services/ItemManager.h"
#include "game/services/RankManager.h"
#include "game/services/StockItem.h"
#include "platform/runtime/MrtRegistry.h"
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;

// Null gives an empty text, so a condition without an id can still be logged.
std::string Text(mrt::String* text) { return text != nullptr ? ToUtf8(text) : std::string(); }

// Logs the missing piece the first time a condition meets it.
void ReportMissing(bool& reported, const char* what, AchievementInfo* condition)
{
    // The flag belongs to the condition and covers every kind of missing piece: once a missing
    // item manager is logged, a missing social service is not.
    if (reported)
        return;
    reported = true;
    LogError(std::string(what) + Text(condition->get_Id()));
}

// The social service, or none after logging its absence once.
SocialService* Service(bool& reported, AchievementInfo* condition)
{
    SocialService* service = SocialService::get_Instance();
    if (!Exists(service))
    {
        ReportMissing(reported, L::kAchievementNoSocialService, condition);
        return nullptr;
    }
    return service;
}

// The condition's group: none (logged once) without an item manager or
// when the manager does not know the name; a name found missing once is not
// looked up again.
ItemGroup* Group(mrt::String* name, bool& reported, bool& groupMissing, AchievementInfo* condition)
{
    // Only an unknown name is remembered. A missing manager leaves groupMissing false, so the next
    // event looks for it again.
    if (groupMissing)
        return nullptr;
    ItemManager* items = ItemManager::get_Instance();
    if (!Exists(items))
    {
        ReportMissing(reported, L::kAchievementNoItemManager, condition);
        return nullptr;
    }
    ItemGroup* group = items->FindGroup(name);
    groupMissing = group == nullptr;
    return group;
}
} // namespace

// A stock item is judged by its count alone, so one with a count of 0 gives 0 whether or not it is
// unlocked.
int32_t AchievementItemCount(Item* item)
{
    if (item == nullptr)
        return 0;
    if (StockItem* stock = item->GetComponent<StockItem>(); Exists(stock))
        return stock->get_Count();
    return item->IsUnlocked() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// RankAchievement

void RankAchievement::OnEnable()
{
    // The handler is bound by name and parameter count, so "Check" must stay registered below with
    // no parameters. The direct call after it catches a rank reached before this was enabled.
    RankManager::add_RankChanged(BoundDelegate<RankChangedHandler>(this, "Check", 0));
    Check();
}

// A new delegate with the same target and method equals the one added, so none has to be kept for
// removal.
void RankAchievement::OnDisable() { RankManager::remove_RankChanged(BoundDelegate<RankChangedHandler>(this, "Check", 0)); }

void RankAchievement::Check()
{
    RankManager* ranks = RankManager::get_Instance();
    if (!Exists(ranks))
    {
        ReportMissing(MissingReported, L::kAchievementNoRankManager, this);
        return;
    }
    // With a threshold of 10, rank 9 stops here and rank 10 goes on. Nothing records an unlock, so
    // later rank changes at or above the threshold ask the service again.
    if (ranks->get_Rank() < Threshold)
        return;
    if (SocialService* service = Service(MissingReported, this))
        service->UnlockAchievement(this);
}

// ---------------------------------------------------------------------------
// ItemGroupAchievement

void ItemGroupAchievement::OnEnable()
{
    // The event is static, so subscribing needs no item manager in the scene; Report copes with
    // its absence.
    ItemManager::add_ItemChanged(BoundDelegate<ItemChangedHandler>(this, "OnItemChanged", 1));
    Report();
}

void ItemGroupAchievement::OnDisable()
{
    ItemManager::remove_ItemChanged(BoundDelegate<ItemChangedHandler>(this, "OnItemChanged", 1));
}

// The changed item is ignored, as the whole group is counted again.
void ItemGroupAchievement::OnItemChanged(Item*) { Report(); }

void ItemGroupAchievement::Report()
{
    ItemGroup* group = Group(GroupName, MissingReported, GroupMissing, this);
    if (group == nullptr)
        return;
    int32_t sum = 0;
    for (int32_t i = 0; i < group->ItemCount(); ++i)
    {
        const int32_t count = AchievementItemCount(group->ItemAt(i));
        // Counts of 0 or less add nothing, so a negative count cannot lower the sum. A stock of 3,
        // one unlocked and one locked item give 3 + 1 + 0 = 4.
        if (count > 0)
            sum += count;
    }
    // The service gets the full total, not the change since the last report, and a total of 0 is
    // sent too.
    if (SocialService* service = Service(MissingReported, this))
        service->ReportAchievementProgress(this, sum);
}

// ---------------------------------------------------------------------------
// ItemSeenAchievement

void ItemSeenAchievement::OnEnable()
{
    // This event belongs to the controller object, so the controller must exist now. Without it
    // the condition reports once below and then hears no spawns until it is enabled again.
    GameController* controller = GameController::get_Instance();
    if (Exists(controller))
        controller->add_PlayerSpawned(BoundDelegate<PlayerHandler>(this, "OnPlayerEvent", 1));
    else
        ReportMissing(MissingReported, L::kAchievementNoController, this);
    Report();
}

void ItemSeenAchievement::OnDisable()
{
    // The controller may already be gone when this is disabled, for example while a scene is torn
    // down.
    if (GameController* controller = GameController::get_Instance(); Exists(controller))
        controller->remove_PlayerSpawned(BoundDelegate<PlayerHandler>(this, "OnPlayerEvent", 1));
}

void ItemSeenAchievement::OnPlayerEvent(Player*) { Report(); }

void ItemSeenAchievement::Report()
{
    ItemGroup* group = Group(GroupName, MissingReported, GroupMissing, this);
    if (group == nullptr)
        return;
    // A stored record is what counts as seen; neither the unlocked state nor the number held
    // matters. Records for 3 of 5 items report 3.
    int32_t seen = 0;
    for (int32_t i = 0; i < group->ItemCount(); ++i)
        if (Item* item = group->ItemAt(i); item != nullptr && item->HasStoredRecord())
            ++seen;
    if (SocialService* service = Service(MissingReported, this))
        service->ReportAchievementProgress(this, seen);
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(RankAchievement, AchievementInfo, GameLiterals::kImage, "", "RankAchievement")
{
    c.Field("Threshold", &RankAchievement::Threshold);
    c.Field("MissingReported", &RankAchievement::MissingReported, kRunTime);
    c.Method<&RankAchievement::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&RankAchievement::OnDisable>("OnDisable", mrt::kMethodPrivate);
    // Registered by the name the bound delegates look up; renaming it here alone would break both
    // subscribing and unsubscribing.
    c.Method<&RankAchievement::Check>("Check");
    // An evaluation asked for through the base type runs the same check as the event does.
    c.Method<&RankAchievement::DoEvaluate>("Evaluate", kOverride);
    c.Method<&RankAchievement::DoOnUnlocked>("OnUnlocked", kOverride);
}

MRT_CLASS(ItemGroupAchievement, AchievementInfo, GameLiterals::kImage, "", "ItemGroupAchievement")
{
    c.Field("GroupName", &ItemGroupAchievement::GroupName);
    // Neither flag is serialized, so a group found missing in one session is looked up afresh in
    // the next.
    c.Field("MissingReported", &ItemGroupAchievement::MissingReported, kRunTime);
    c.Field("GroupMissing", &ItemGroupAchievement::GroupMissing, kRunTime);
    c.Method<&ItemGroupAchievement::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&ItemGroupAchievement::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&ItemGroupAchievement::OnItemChanged>("OnItemChanged");
    c.Method<&ItemGroupAchievement::Report>("Report");
    c.Method<&ItemGroupAchievement::DoEvaluate>("Evaluate", kOverride);
    c.Method<&ItemGroupAchievement::DoOnUnlocked>("OnUnlocked", kOverride);
}

MRT_CLASS(ItemSeenAchievement, AchievementInfo, GameLiterals::kImage, "", "ItemSeenAchievement")
{
    c.Field("GroupName", &ItemSeenAchievement::GroupName);
    c.Field("MissingReported", &ItemSeenAchievement::MissingReported, kRunTime);
    c.Field("GroupMissing", &ItemSeenAchievement::GroupMissing, kRunTime);
    c.Method<&ItemSeenAchievement::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&ItemSeenAchievement::OnDisable>("OnDisable", mrt::kMethodPrivate);
    // The name and the single parameter must match the binding in OnEnable and OnDisable.
    c.Method<&ItemSeenAchievement::OnPlayerEvent>("OnPlayerEvent");
    c.Method<&ItemSeenAchievement::Report>("Report");
    c.Method<&ItemSeenAchievement::DoEvaluate>("Evaluate", kOverride);
    c.Method<&ItemSeenAchievement::DoOnUnlocked>("OnUnlocked", kOverride);
}
} // namespace Game
