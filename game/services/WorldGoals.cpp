/*
 * Goals that are counted from what happens in the world during a run. Most of them add a handler
 * to an event in OnEnable and take it off in OnDisable; the handler checks its filters and then
 * adds one step of progress, or ends the streak of a distance goal. The surface goals and the
 * spawner goal watch the state frame by frame in Update instead, the latter after a spawn event
 * has armed it. Filters left empty let everything through. Handlers are passed to Listen as text
 * with their parameter count, and the same names are registered at the end.
 */
#include "game/services/WorldGoals.h"
#include "game/GameLiterals.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/rewards/RewardEntry.h"
#include "game/gameplay/rewards/RewardRules.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/world/BonusPickup.h"
#include "game/gameplay/world/Breakable.h"
#include "game/gameplay/world/GateTrigger.h"
#include "game/gameplay/world/Hazard.h"
#include "game/gameplay/world/PopTarget.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
// For methods that replace a virtual one of the base class, here IsAvailable.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
constexpr uint16_t kHandler = mrt::kMethodPrivate;
// Pickups and hazards count only once the run has gone this far.
constexpr float kMinRunDistance = 10.0f;

// Combines (on) or removes (off) the goal's handler on an event of the game
// controller singleton; without a controller there is nothing to listen to.
template<class T>
void ListenController(bool on, PlayerHandler* GameController::*event, T* goal, const char* method)
{
    // The member pointer chooses the event. The controller has to exist when the goal is enabled,
    // as nothing here subscribes later.
    GameController* controller = GameController::get_Instance();
    if (QE::Object::op_Implicit(controller))
        Listen(on, controller->*event, goal, method, 1);
}

// Empty filters pass; a missing player fails any other.
bool NamePasses(Player* player, mrt::String* filter)
{
    return TextIsNullOrEmpty(filter) || (Exists(player) && Goal::MatchesPlayerName(player, filter));
}
// The same rule as for names, with the tag matcher of Goal.
bool TagPasses(Player* player, mrt::String* filter)
{
    return TextIsNullOrEmpty(filter) || (Exists(player) && Goal::MatchesPlayer(player, filter));
}
// With any-match the name or the tag qualifies the player, else both must.
bool Qualifies(Player* player, mrt::String* name, mrt::String* tag, bool anyMatch)
{
    // An empty filter counts as passed, so under any-match one empty filter already lets every
    // player through. To ask for a name alone, any-match has to be off.
    const bool byName = NamePasses(player, name);
    const bool byTag = TagPasses(player, tag);
    return anyMatch ? (byName || byTag) : (byName && byTag);
}
// Without a controller the distance is 0, which is below kMinRunDistance, so pickups and hazards
// do not count then.
float RunDistance()
{
    GameController* controller = GameController::get_Instance();
    return Exists(controller) ? controller->get_RunScore() : 0.0f;
}
// False without a controller; the availability checks then leave the answer to the base class.
bool RunStarted()
{
    GameController* controller = GameController::get_Instance();
    return Exists(controller) && controller->get_IsRunStarted();
}
// A missing spawner reads as inactive.
bool SpawnerActive()
{
    ViewSpawner* spawner = ViewSpawner::get_Instance();
    return Exists(spawner) && spawner->get_IsActive();
}

// One frame of an episode above or below the surface.
template<class G>
void SurfaceEpisode(G* goal, bool below)
{
    // An episode is counted when the player leaves the section, not on entering it. If the player
    // disappears in between, the episode is dropped without progress.
    Player* player = Player::get_Current();
    if (!Exists(player))
    {
        goal->Inside = false;
        goal->NameMatched = false;
        return;
    }
    const QE::Vector3 p = player->get_transform()->get_position();
    Slope* slope = Slope::GetSlope(0);
    // Without a slope the player is taken to be outside.
    const bool inside = Exists(slope) && (below ? slope->IsUnderSection(p.x, p.y) : slope->IsOnSection(p.x, p.y));
    if (inside)
    {
        // The name is checked on the first frame inside and remembered; further frames inside
        // change nothing.
        if (!goal->Inside)
        {
            goal->Inside = true;
            goal->NameMatched = NamePasses(player, goal->PlayerName);
        }
        return;
    }
    // The name has to match on entering and again on leaving, so a change to a player of another
    // name in between does not count. This is worked out before the flags are cleared below.
    const bool counts = goal->Inside && goal->NameMatched && NamePasses(player, goal->PlayerName);
    goal->Inside = false;
    goal->NameMatched = false;
    if (counts)
        goal->AddProgress(1);
}
} // namespace

// --- ObstacleFreeDistanceGoal ---

void ObstacleFreeDistanceGoal::OnEnable()
{
    // The base call keeps the distance goal's own set-up; this class adds just the obstacle event.
    // OnDisable mirrors it, so both parts are taken off again.
    DistanceGoal::OnEnable();
    Listen(true, Breakable::Statics().Broken, this, "OnObstacleBroken", 2);
}

void ObstacleFreeDistanceGoal::OnDisable()
{
    DistanceGoal::OnDisable();
    Listen(false, Breakable::Statics().Broken, this, "OnObstacleBroken", 2);
}

// The player is ignored: a listed obstacle ends the streak whoever broke it. With no list, or an
// empty one, no obstacle does.
void ObstacleFreeDistanceGoal::OnObstacleBroken(Player*, Breakable* obstacle)
{
    if (!Exists(obstacle) || Kinds == nullptr)
        return;
    for (int64_t i = 0; i < int64_t(Kinds->Length()); ++i)
        if (TextEquals(Kinds->Items()[i], obstacle->KindName))
        {
            // One matching kind is enough, and the return keeps a kind listed twice from ending
            // the streak twice.
            EndStreak();
            return;
        }
}

// --- NoTapDistanceGoal ---

void NoTapDistanceGoal::OnEnable()
{
    DistanceGoal::OnEnable();
    // The handler listens to the controller's ScreenHeld event. Unlike the obstacle event above,
    // it belongs to the controller object and not to a class's statics.
    ListenController(true, &GameController::ScreenHeld, this, "OnTapAction");
}

void NoTapDistanceGoal::OnDisable()
{
    DistanceGoal::OnDisable();
    ListenController(false, &GameController::ScreenHeld, this, "OnTapAction");
}

// Ends the streak whichever player the event names.
void NoTapDistanceGoal::OnTapAction(Player*) { EndStreak(); }

// --- BreakObstacleGoal ---

void BreakObstacleGoal::Constructor()
{
    CountedGoal::Constructor();
    // Either filter is enough unless the goal's data says otherwise. With both filters empty the
    // switch makes no difference.
    AnyMatch = true;
}

// The event is a static of Breakable, so the goal can subscribe without a controller or an
// obstacle in the scene. The same pair of handler name and parameter count must be used to take it
// off again.
void BreakObstacleGoal::OnEnable() { Listen(true, Breakable::Statics().Broken, this, "OnObstacleBroken", 2); }
void BreakObstacleGoal::OnDisable() { Listen(false, Breakable::Statics().Broken, this, "OnObstacleBroken", 2); }

void BreakObstacleGoal::OnObstacleBroken(Player* player, Breakable* obstacle)
{
    // With a kind set, a missing obstacle fails the test; with none set, the break counts even
    // when no obstacle is passed along.
    if (!TextIsNullOrEmpty(KindName) && !(Exists(obstacle) && TextEquals(KindName, obstacle->KindName)))
        return;
    if (Qualifies(player, PlayerName, PlayerTag, AnyMatch))
        AddProgress(1);
}

// --- SpawnerRunGoal ---

void SpawnerRunGoal::OnEnable()
{
    // Enabling forgets a half-seen run: the goal waits for the next spawn before it can count.
    Armed = false;
    ListenController(true, &GameController::PlayerSpawned, this, "OnPlayerSpawned");
}

void SpawnerRunGoal::OnDisable() { ListenController(false, &GameController::PlayerSpawned, this, "OnPlayerSpawned"); }

// Arms the goal when a matching player spawns while the spawner is active. A spawn that does not
// match leaves Armed as it is; Update drops it once the current player no longer fits.
void SpawnerRunGoal::OnPlayerSpawned(Player* player)
{
    if (SpawnerActive() && NamePasses(player, PlayerName))
        Armed = true;
}

// An armed goal ends in one of two ways: the player or the run fails the test and it is disarmed
// without progress, or the spawner stops while both still hold and it counts one.
void SpawnerRunGoal::Update()
{
    if (!Armed)
        return;
    Player* current = Player::get_Current();
    GameController* controller = GameController::get_Instance();
    // Tested before the spawner, so a run that stops in the same frame as the spawner does not
    // count.
    if (!Exists(current) || !NamePasses(current, PlayerName) || !Exists(controller) || !controller->get_IsPlaying())
    {
        Armed = false;
        return;
    }
    if (SpawnerActive())
        return;
    // Disarmed first, so one spawn gives at most one step, however many frames the spawner stays
    // inactive.
    Armed = false;
    AddProgress(1);
}

// Before the run starts the base class decides alone. During a run the goal is also refused unless
// the spawner is active and the current player matches, the same two conditions that arm it.
bool SpawnerRunGoal::DoIsAvailable()
{
    if (RunStarted())
    {
        Player* current = Player::get_Current();
        if (!SpawnerActive() || !Exists(current) || !NamePasses(current, PlayerName))
            return false;
    }
    return BaseIsAvailable();
}

// --- PassZoneGoal ---

void PassZoneGoal::OnEnable() { Listen(true, GateTrigger::Statics().Passed, this, "OnPassed", 3); }
void PassZoneGoal::OnDisable() { Listen(false, GateTrigger::Statics().Passed, this, "OnPassed", 3); }

// Player, zone and flag must all pass. An empty ZoneName accepts any zone, even a missing one;
// with a name set, the zone must exist and carry it.
void PassZoneGoal::OnPassed(Player* player, GateTrigger* zone, bool flag)
{
    if (!NamePasses(player, PlayerName))
        return;
    if (!TextIsNullOrEmpty(ZoneName) && !(Exists(zone) && TextEquals(ZoneName, zone->Name)))
        return;
    // The flag matters only when RequireFlag is set: required and false is the one combination
    // that does not count.
    if (!RequireFlag || flag)
        AddProgress(1);
}

// --- LevelPickupGoal ---

void LevelPickupGoal::OnEnable() { Listen(true, BoostPickup::Statics().Taken, this, "OnCollected", 1); }
void LevelPickupGoal::OnDisable() { Listen(false, BoostPickup::Statics().Taken, this, "OnCollected", 1); }

void LevelPickupGoal::OnCollected(Player* player)
{
    // The limit itself counts: a pickup at 9.9 is ignored, one at 10.0 is taken.
    if (RunDistance() < kMinRunDistance)
        return;
    if (NamePasses(player, PlayerName))
        AddProgress(1);
}

// --- HazardGoal ---

void HazardGoal::OnEnable() { Listen(true, Hazard::Statics().Hit, this, "OnHazardHit", 2); }
void HazardGoal::OnDisable() { Listen(false, Hazard::Statics().Hit, this, "OnHazardHit", 2); }

void HazardGoal::OnHazardHit(Player* player, Hazard* hazard)
{
    // The distance, the player's name and the form must all fit before the hazard itself is looked
    // at.
    if (RunDistance() < kMinRunDistance || !NamePasses(player, PlayerName) || !MatchesForm(player, Form))
        return;
    // An empty HazardName accepts any hazard; a set one needs an existing hazard of that name.
    if (!TextIsNullOrEmpty(HazardName) && !(Exists(hazard) && TextEquals(HazardName, hazard->Name)))
        return;
    AddProgress(1);
}

// --- CloseCallGoal ---

void CloseCallGoal::OnEnable() { Listen(true, NearMissReward::Statics().NearMiss, this, "OnEscaped", 1); }
void CloseCallGoal::OnDisable() { Listen(false, NearMissReward::Statics().NearMiss, this, "OnEscaped", 1); }

void CloseCallGoal::OnEscaped(Player* player)
{
    if (NamePasses(player, PlayerName))
        AddProgress(1);
}

// --- EarlyEndGoal ---

void EarlyEndGoal::Constructor()
{
    CountedGoal::Constructor();
    // A negative limit switches off the position test in OnRunEnding, so by default any run ending
    // counts.
    MaxX = -1.0f;
}

void EarlyEndGoal::OnEnable() { ListenController(true, &GameController::FinishFormSpawned, this, "OnRunEnding"); }
void EarlyEndGoal::OnDisable() { ListenController(false, &GameController::FinishFormSpawned, this, "OnRunEnding"); }

// The position tested is that of the form passed by the event, not of the current player.
void EarlyEndGoal::OnRunEnding(Player* endForm)
{
    // The comparison is strict: with MaxX at 500, an end at 499.9 counts and one at 500 does not.
    // With a limit of 0 or more, a missing form does not count.
    if (MaxX >= 0.0f && !(Exists(endForm) && endForm->get_transform()->get_position().x < MaxX))
        return;
    AddProgress(1);
}

// Once a run has started, the current player must still be short of MaxX for the goal to be
// available.
bool EarlyEndGoal::DoIsAvailable()
{
    if (RunStarted())
    {
        Player* current = Player::get_Current();
        if (!Exists(current) || !(current->get_transform()->get_position().x < MaxX))
            return false;
    }
    return BaseIsAvailable();
}

// --- PopTargetGoal ---

void PopTargetGoal::Constructor()
{
    CountedGoal::Constructor();
    AnyMatch = true;
}

void PopTargetGoal::OnEnable() { Listen(true, PopTarget::Statics().Popped, this, "OnPopped", 2); }
void PopTargetGoal::OnDisable() { Listen(false, PopTarget::Statics().Popped, this, "OnPopped", 2); }

// The target is tested first, by the same rule as the obstacle kind in BreakObstacleGoal, then the
// player by name and tag.
void PopTargetGoal::OnPopped(Player* player, PopTarget* target)
{
    if (!TextIsNullOrEmpty(TargetName) && !(Exists(target) && TextEquals(TargetName, target->Name)))
        return;
    if (Qualifies(player, PlayerName, PlayerTag, AnyMatch))
        AddProgress(1);
}

// --- Surface episodes ---

void BelowSurfaceGoal::Update() { SurfaceEpisode(this, true); }
void AboveSurfaceGoal::Update() { SurfaceEpisode(this, false); }

// --- Registration ---

#define GOAL_ENABLE(T)                                                                                                 \
    c.Method<&T::OnEnable>("OnEnable", mrt::kMethodPrivate);                                                           \
    c.Method<&T::OnDisable>("OnDisable", mrt::kMethodPrivate)

// The method names registered here have to stay equal to the texts given to Listen and
// ListenController above; renaming one means changing both places.
MRT_CLASS(ObstacleFreeDistanceGoal, DistanceGoal, L::kImage, "", "ObstacleFreeDistanceGoal")
{
    c.Field("Kinds", &ObstacleFreeDistanceGoal::Kinds);
    c.Method<&ObstacleFreeDistanceGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(ObstacleFreeDistanceGoal);
    c.Method<&ObstacleFreeDistanceGoal::OnObstacleBroken>("OnObstacleBroken", kHandler);
}

MRT_CLASS(NoTapDistanceGoal, DistanceGoal, L::kImage, "", "NoTapDistanceGoal")
{
    c.Method<&NoTapDistanceGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(NoTapDistanceGoal);
    c.Method<&NoTapDistanceGoal::OnTapAction>("OnTapAction", kHandler);
}

MRT_CLASS(BreakObstacleGoal, CountedGoal, L::kImage, "", "BreakObstacleGoal")
{
    c.Field("KindName", &BreakObstacleGoal::KindName);
    c.Field("PlayerName", &BreakObstacleGoal::PlayerName);
    c.Field("PlayerTag", &BreakObstacleGoal::PlayerTag);
    c.Field("AnyMatch", &BreakObstacleGoal::AnyMatch);
    c.Method<&BreakObstacleGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(BreakObstacleGoal);
    c.Method<&BreakObstacleGoal::OnObstacleBroken>("OnObstacleBroken", kHandler);
}

MRT_CLASS(SpawnerRunGoal, CountedGoal, L::kImage, "", "SpawnerRunGoal")
{
    c.Field("PlayerName", &SpawnerRunGoal::PlayerName);
    // Progress within a run, private and not saved, unlike the filter above it, which is part of
    // the goal's data.
    c.Field("Armed", &SpawnerRunGoal::Armed, kState);
    c.Method<&SpawnerRunGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(SpawnerRunGoal);
    c.Method<&SpawnerRunGoal::OnPlayerSpawned>("OnPlayerSpawned", kHandler);
    c.Method<&SpawnerRunGoal::Update>("Update", kHandler);
    // The C++ method DoIsAvailable is registered under the name IsAvailable, as the override of
    // the base method.
    c.Method<&SpawnerRunGoal::DoIsAvailable>("IsAvailable", kOverride);
}

MRT_CLASS(PassZoneGoal, CountedGoal, L::kImage, "", "PassZoneGoal")
{
    c.Field("ZoneName", &PassZoneGoal::ZoneName);
    c.Field("PlayerName", &PassZoneGoal::PlayerName);
    c.Field("RequireFlag", &PassZoneGoal::RequireFlag);
    c.Method<&PassZoneGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(PassZoneGoal);
    c.Method<&PassZoneGoal::OnPassed>("OnPassed", kHandler);
}

MRT_CLASS(LevelPickupGoal, CountedGoal, L::kImage, "", "LevelPickupGoal")
{
    c.Field("PlayerName", &LevelPickupGoal::PlayerName);
    c.Method<&LevelPickupGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(LevelPickupGoal);
    c.Method<&LevelPickupGoal::OnCollected>("OnCollected", kHandler);
}

MRT_CLASS(HazardGoal, CountedGoal, L::kImage, "", "HazardGoal")
{
    c.Field("PlayerName", &HazardGoal::PlayerName);
    c.Field("Form", &HazardGoal::Form);
    c.Field("HazardName", &HazardGoal::HazardName);
    c.Method<&HazardGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(HazardGoal);
    c.Method<&HazardGoal::OnHazardHit>("OnHazardHit", kHandler);
}

MRT_CLASS(CloseCallGoal, CountedGoal, L::kImage, "", "CloseCallGoal")
{
    c.Field("PlayerName", &CloseCallGoal::PlayerName);
    c.Method<&CloseCallGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(CloseCallGoal);
    c.Method<&CloseCallGoal::OnEscaped>("OnEscaped", kHandler);
}

MRT_CLASS(EarlyEndGoal, CountedGoal, L::kImage, "", "EarlyEndGoal")
{
    c.Field("MaxX", &EarlyEndGoal::MaxX);
    c.Method<&EarlyEndGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(EarlyEndGoal);
    c.Method<&EarlyEndGoal::OnRunEnding>("OnRunEnding", kHandler);
    c.Method<&EarlyEndGoal::DoIsAvailable>("IsAvailable", kOverride);
}

MRT_CLASS(PopTargetGoal, CountedGoal, L::kImage, "", "PopTargetGoal")
{
    c.Field("TargetName", &PopTargetGoal::TargetName);
    c.Field("PlayerName", &PopTargetGoal::PlayerName);
    c.Field("PlayerTag", &PopTargetGoal::PlayerTag);
    c.Field("AnyMatch", &PopTargetGoal::AnyMatch);
    c.Method<&PopTargetGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(PopTargetGoal);
    c.Method<&PopTargetGoal::OnPopped>("OnPopped", kHandler);
}

// The surface goals register no OnEnable or OnDisable of their own, as they subscribe to no event;
// Update does all their work.
MRT_CLASS(BelowSurfaceGoal, CountedGoal, L::kImage, "", "BelowSurfaceGoal")
{
    c.Field("PlayerName", &BelowSurfaceGoal::PlayerName);
    // The episode's flags are run-time state and are not saved.
    c.Field("Inside", &BelowSurfaceGoal::Inside, kState);
    c.Field("NameMatched", &BelowSurfaceGoal::NameMatched, kState);
    c.Method<&BelowSurfaceGoal::Constructor>(".ctor", kCtor);
    c.Method<&BelowSurfaceGoal::Update>("Update", kHandler);
}

MRT_CLASS(AboveSurfaceGoal, CountedGoal, L::kImage, "", "AboveSurfaceGoal")
{
    c.Field("PlayerName", &AboveSurfaceGoal::PlayerName);
    c.Field("Inside", &AboveSurfaceGoal::Inside, kState);
    c.Field("NameMatched", &AboveSurfaceGoal::NameMatched, kState);
    c.Method<&AboveSurfaceGoal::Constructor>(".ctor", kCtor);
    c.Method<&AboveSurfaceGoal::Update>("Update", kHandler);
}
#undef GOAL_ENABLE
} // namespace Game
