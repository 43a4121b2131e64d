#pragma once
// Goal kinds that count what happens to the player during a run:
// - SequenceGoal counts a pass with no message after the player was shown
//   the named message entry, once per showing; a broken obstacle in between
//   cancels it;
// - TriggerUseGoal counts each use of an interaction trigger;
// - BellyslideTimeGoal adds up the time the player slides on its belly;
// - UpsideDownTimeGoal adds up the time the player spends upside down.
// Every kind takes a player only when its name passes the kind's filter (an
// empty filter takes any player).
#include "game/services/GoalProgress.h"

namespace Game
{
struct Breakable;
struct PlayerInteractionTrigger;

struct SequenceGoal : CountedGoal
{
    mrt::String* playerFilter;
    mrt::String* targetName;
    bool armed;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnMessageShown(Player* player, QuarnEngine::Object* entry);
    void OnNoMessage(Player* player);
    void OnBroken(Player* player, Breakable* obstacle);
};

struct TriggerUseGoal : CountedGoal
{
    mrt::String* triggerFilter;
    mrt::String* playerFilter;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnInteracted(PlayerInteractionTrigger* trigger, Player* player);
};

struct BellyslideTimeGoal : TimedGoal
{
    void Constructor() { TimedGoal::Constructor(); }
    void Update();
};

struct UpsideDownTimeGoal : TimedGoal
{
    mrt::String* playerFilter;

    void Constructor() { TimedGoal::Constructor(); }
    // The component's roll lies between 135 and 225 degrees, both included.
    static bool IsUpsideDown(QuarnEngine::Component* component);
    void Update();
};
} // namespace Game
