#pragma once
// Goal kinds that count what happens between the player and the world of a
// run: obstacles broken, hazards hit, pickups collected, gates passed,
// targets popped, escapes from the pursuer, the run's start and end, and
// episodes spent above or below the slope surface; two distance kinds whose
// stretch an obstacle or a tap cuts.
#include "game/services/GoalProgress.h"

namespace Game
{
struct Breakable;
struct GateTrigger;
struct Hazard;
struct PopTarget;

// A distance stretch that breaking an obstacle of a listed kind ends.
struct ObstacleFreeDistanceGoal : DistanceGoal
{
    mrt::ArrayOf<mrt::String*>* Kinds;

    void Constructor() { DistanceGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnObstacleBroken(Player* player, Breakable* obstacle);
};

// A distance stretch that a held screen ends.
struct NoTapDistanceGoal : DistanceGoal
{
    void Constructor() { DistanceGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnTapAction(Player* player);
};

// Broken obstacles of a kind, by a player with the name or (all) the tag.
struct BreakObstacleGoal : CountedGoal
{
    mrt::String* KindName;
    mrt::String* PlayerName;
    mrt::String* PlayerTag;
    bool AnyMatch;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnObstacleBroken(Player* player, Breakable* obstacle);
};

// A run spawned while the view spawner is active and played until it turns
// inactive.
struct SpawnerRunGoal : CountedGoal
{
    mrt::String* PlayerName;
    bool Armed;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnPlayerSpawned(Player* player);
    void Update();
    bool DoIsAvailable();
};

// Gates passed, by name, optionally only under the section.
struct PassZoneGoal : CountedGoal
{
    mrt::String* ZoneName;
    mrt::String* PlayerName;
    bool RequireFlag;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnPassed(Player* player, GateTrigger* zone, bool flag);
};

// Boost pickups collected once the run is 10 units long.
struct LevelPickupGoal : CountedGoal
{
    mrt::String* PlayerName;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnCollected(Player* player);
};

// Hazards hit once the run is 10 units long, by name and form.
struct HazardGoal : CountedGoal
{
    mrt::String* PlayerName;
    int32_t Form;
    mrt::String* HazardName;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnHazardHit(Player* player, Hazard* hazard);
};

// Escapes from the pursuing front.
struct CloseCallGoal : CountedGoal
{
    mrt::String* PlayerName;

    void Constructor() { CountedGoal::Constructor(); }
    void OnEnable();
    void OnDisable();
    void OnEscaped(Player* player);
};

// Runs that end before x = MaxX (a negative MaxX counts every end).
struct EarlyEndGoal : CountedGoal
{
    float MaxX;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnRunEnding(Player* endForm);
    bool DoIsAvailable();
};

// Popped targets of a name, by a player with the name or (all) the tag.
struct PopTargetGoal : CountedGoal
{
    mrt::String* TargetName;
    mrt::String* PlayerName;
    mrt::String* PlayerTag;
    bool AnyMatch;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnPopped(Player* player, PopTarget* target);
};

// Episodes below the slope surface, each counted on its first frame
// outside.
struct BelowSurfaceGoal : CountedGoal
{
    mrt::String* PlayerName;
    bool Inside;
    bool NameMatched;

    void Constructor() { CountedGoal::Constructor(); }
    void Update();
};

// Episodes above the slope surface, each counted on its first frame
// outside.
struct AboveSurfaceGoal : CountedGoal
{
    mrt::String* PlayerName;
    bool Inside;
    bool NameMatched;

    void Constructor() { CountedGoal::Constructor(); }
    void Update();
};
} // namespace Game
