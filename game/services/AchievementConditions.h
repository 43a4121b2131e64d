#pragma once
// The conditions that drive the game service's achievements, one component
// per achievement: each listens to one event of the game from enable to
// disable, and on every event (and once when enabled) unlocks its
// achievement or reports progress through the social service. A condition
// whose manager, group or social service is missing does nothing; it says so
// once in the log.
#include "game/services/Item.h"
#include "game/services/SocialService.h"

namespace Game
{
struct Player;

// Unlocks once the player's rank reaches the threshold.
struct RankAchievement : AchievementInfo
{
    int32_t Threshold;
    bool MissingReported;

    void OnEnable();
    void OnDisable();
    void Check();
    void DoEvaluate() { Check(); }
    void DoOnUnlocked() {}
};

// Reports the summed counts of a group's items whenever a selection
// changes.
struct ItemGroupAchievement : AchievementInfo
{
    mrt::String* GroupName;
    bool MissingReported;
    bool GroupMissing;

    void OnEnable();
    void OnDisable();
    void OnItemChanged(Item* item);
    void Report();
    void DoEvaluate() { Report(); }
    void DoOnUnlocked() {}
};

// Reports how many of a group's items the player has seen, whenever the
// controller spawns the run's player.
struct ItemSeenAchievement : AchievementInfo
{
    mrt::String* GroupName;
    bool MissingReported;
    bool GroupMissing;

    void OnEnable();
    void OnDisable();
    void OnPlayerEvent(Player* player);
    void Report();
    void DoEvaluate() { Report(); }
    void DoOnUnlocked() {}
};

// What an achievement counts of an item: the number held of a consumable
// item, else 1 for an unlocked item and 0 for a locked one.
int32_t AchievementItemCount(Item* item);
} // namespace Game
