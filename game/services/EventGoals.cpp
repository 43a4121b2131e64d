/*
 * Turns game events and per-frame checks into goal progress. SequenceGoal and TriggerUseGoal
 * subscribe to static events while enabled and add one per match; the two timed goals look at the
 * current player in each Update and add the frame's time. Handlers are bound by name and parameter
 * count, so the strings given to Listen must agree with the registrations at the end.
 */
#include "game/services/EventGoals.h"
#include "game/GameLiterals.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/rewards/RewardEntry.h"
#include "game/gameplay/triggers/MessageTrigger.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/gameplay/world/Breakable.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// Rolls read back from a rotation carry a rounding error of a few
// millionths of a degree: a roll set to a bound still counts.
constexpr float kRollTolerance = 1e-3f;
} // namespace

void SequenceGoal::OnEnable()
{
    Listen(true, MessageTrigger::Statics().MessageShown, this, "OnMessageShown", 2);
    Listen(true, MessageTrigger::Statics().NoMessage, this, "OnNoMessage", 1);
    Listen(true, Breakable::Statics().Broken, this, "OnBroken", 2);
    // A message shown before the goal was disabled does not count after it is enabled again.
    armed = false;
}

// Mirrors the subscriptions of OnEnable one for one, so that a disabled goal no longer hears the
// events.
void SequenceGoal::OnDisable()
{
    Listen(false, MessageTrigger::Statics().MessageShown, this, "OnMessageShown", 2);
    Listen(false, MessageTrigger::Statics().NoMessage, this, "OnNoMessage", 1);
    Listen(false, Breakable::Statics().Broken, this, "OnBroken", 2);
}

void SequenceGoal::OnMessageShown(Player* player, QE::Object* entry)
{
    // Existence is tested before the name is read. An entry that does not match leaves the flag as
    // it was, so another message shown in between does not cancel the sequence.
    if (Exists(entry) && TextEquals(entry->get_name(), targetName) && MatchesPlayerName(player, playerFilter))
        armed = true;
}

void SequenceGoal::OnNoMessage(Player* player)
{
    // A player the filter rejects leaves the goal armed for the one it accepts.
    if (!armed || !MatchesPlayerName(player, playerFilter))
        return;
    AddProgress(1);
    // One showing counts once: shown, no message, no message adds 1, not 2.
    armed = false;
}

// Neither argument is looked at: an obstacle broken by any player cancels the sequence.
void SequenceGoal::OnBroken(Player*, Breakable*) { armed = false; }

void TriggerUseGoal::OnEnable()
{
    // This method stands in for the base's OnEnable, which therefore has to be called explicitly.
    Goal::OnEnable();
    Listen(true, PlayerInteractionTrigger::Statics().Interacted, this, "OnInteracted", 2);
}

void TriggerUseGoal::OnDisable()
{
    Goal::OnDisable();
    Listen(false, PlayerInteractionTrigger::Statics().Interacted, this, "OnInteracted", 2);
}

void TriggerUseGoal::OnInteracted(PlayerInteractionTrigger* trigger, Player* player)
{
    // An empty filter takes any trigger without looking at it. A set filter needs an existing
    // trigger whose Name equals it.
    if (!TextIsNullOrEmpty(triggerFilter) && !(Exists(trigger) && TextEquals(trigger->Name, triggerFilter)))
        return;
    if (MatchesPlayerName(player, playerFilter))
        AddProgress(1);
}

void BellyslideTimeGoal::Update()
{
    Player* player = Player::get_Current();
    // IsLive tests the type first, which the unchecked cast relies on. The form and its sliding
    // state alone decide here; no name filter is read.
    if (IsLive<PlayerSkierBellyslide>(player) && static_cast<PlayerSkierBellyslide*>(player)->get_IsSliding())
        AddTime(QE::Time::get_deltaTime());
}

bool UpsideDownTimeGoal::IsUpsideDown(QE::Component* component)
{
    const float roll = Checked(component)->get_transform()->get_eulerAngles().z;
    // Half a turn, give or take 45 degrees. The tolerance widens both ends: 134.9995 still counts,
    // 134.99 does not.
    return roll >= 135.0f - kRollTolerance && roll <= 225.0f + kRollTolerance;
}

void UpsideDownTimeGoal::Update()
{
    Player* player = Player::get_Current();
    // Existence comes first, so the name and the transform are read only from a player that is
    // there.
    if (Exists(player) && MatchesPlayerName(player, playerFilter) && IsUpsideDown(player))
        AddTime(QE::Time::get_deltaTime());
}

MRT_CLASS(SequenceGoal, CountedGoal, GameLiterals::kImage, "", "SequenceGoal")
{
    c.Method<&SequenceGoal::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Field("playerFilter", &SequenceGoal::playerFilter);
    c.Field("targetName", &SequenceGoal::targetName);
    // Run state rather than a setting, so it is kept out of serialization, unlike the two filters
    // above.
    c.Field("armed", &SequenceGoal::armed, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&SequenceGoal::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SequenceGoal::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&SequenceGoal::OnMessageShown>("OnMessageShown", mrt::kMethodPrivate);
    c.Method<&SequenceGoal::OnNoMessage>("OnNoMessage", mrt::kMethodPrivate);
    c.Method<&SequenceGoal::OnBroken>("OnBroken", mrt::kMethodPrivate);
}

MRT_CLASS(TriggerUseGoal, CountedGoal, GameLiterals::kImage, "", "TriggerUseGoal")
{
    c.Method<&TriggerUseGoal::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Field("triggerFilter", &TriggerUseGoal::triggerFilter);
    c.Field("playerFilter", &TriggerUseGoal::playerFilter);
    c.Method<&TriggerUseGoal::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&TriggerUseGoal::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&TriggerUseGoal::OnInteracted>("OnInteracted", mrt::kMethodPrivate);
}

MRT_CLASS(BellyslideTimeGoal, TimedGoal, GameLiterals::kImage, "", "BellyslideTimeGoal")
{
    c.Method<&BellyslideTimeGoal::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&BellyslideTimeGoal::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(UpsideDownTimeGoal, TimedGoal, GameLiterals::kImage, "", "UpsideDownTimeGoal")
{
    c.Method<&UpsideDownTimeGoal::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Field("playerFilter", &UpsideDownTimeGoal::playerFilter);
    c.Method<&UpsideDownTimeGoal::IsUpsideDown>("IsUpsideDown");
    // Registered by name so that the engine can find and call it each frame.
    c.Method<&UpsideDownTimeGoal::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
