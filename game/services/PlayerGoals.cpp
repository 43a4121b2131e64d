/*
 * Implements goals that progress when certain things happen to the player, such as scoring a
 * combo, landing on a surface or taking a new form. A goal adds its handlers to the events in
 * OnEnable and removes them in OnDisable; a handler tests the event against the goal's settings
 * and then calls AddProgress or, for the outfit goal, Complete. Goals about streaks or sequences
 * also write Count directly to start over. Handlers are passed to Listen by name, so the
 * registrations at the end belong to the mechanism: names and parameter counts have to agree
 * between the two places. Small helpers give missing players, colliders and gear a harmless
 * reading, which keeps null tests out of most handlers.
 */
#include "game/services/PlayerGoals.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/rewards/RewardEntry.h"
#include "game/gameplay/skier/PlayerSkierVariant.h"
#include "game/gameplay/skier/Skier.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "game/services/MissionManager.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
// For methods that replace a virtual one of the base goal; they are registered under the name of
// that virtual method, not under their C++ name.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
constexpr uint16_t kHandler = mrt::kMethodPrivate;

// Combines (on) or removes (off) the goal's handler on an event of the game
// controller singleton; without a controller there is nothing to listen to.
template<class T>
void ListenController(bool on, PlayerHandler* GameController::*event, T* goal, const char* method)
{
    // These events belong to the controller instance, unlike the static ones of Player, so the
    // caller names the event by a member pointer and it is looked up on the present controller.
    GameController* controller = GameController::get_Instance();
    if (QE::Object::op_Implicit(controller))
        Listen(on, controller->*event, goal, method, 1);
}

// Exact comparison where a missing text reads as the empty one.
bool SameText(mrt::String* a, mrt::String* b)
{
    // Two missing or empty texts are equal, and one such text never equals a filled one.
    // TextEquals therefore gets two filled texts.
    if (TextIsNullOrEmpty(a) || TextIsNullOrEmpty(b))
        return TextIsNullOrEmpty(a) && TextIsNullOrEmpty(b);
    return TextEquals(a, b);
}

mrt::String* Empty() { return mrt::StringNew(""); }

int64_t LengthOf(GoalNames* names) { return names != nullptr ? int64_t(names->Length()) : 0; }

bool IsListed(GoalNames* names, mrt::String* name)
{
    // An absent list contains nothing. An empty name does match an empty entry, so callers that
    // may have no id test it before they ask.
    for (int64_t i = 0; i < LengthOf(names); ++i)
        if (SameText(names->Items()[i], name))
            return true;
    return false;
}

// Name and tag filters that a missing player fails unless they are empty.
bool NamePasses(Player* player, mrt::String* filter)
{
    // An empty filter passes even without a player; a handler that needs a live player has to test
    // for it separately.
    return TextIsNullOrEmpty(filter) || (Exists(player) && Goal::MatchesPlayerName(player, filter));
}
bool TagPasses(Player* player, mrt::String* filter)
{
    return TextIsNullOrEmpty(filter) || (Exists(player) && Goal::MatchesPlayer(player, filter));
}

mrt::String* NameOf(Player* player) { return Exists(player) ? player->get_Name() : nullptr; }
// A missing player has level 0, so it still passes a minimum level of 0 or less.
int32_t LevelOf(Player* player) { return Exists(player) ? player->get_Level() : 0; }

// A form without a motion body is neither grounded nor airborne.
bool IsGrounded(Player* player)
{
    MotionBody* body = Exists(player) ? player->get_MotionBody() : nullptr;
    // Not the opposite of IsAirborne: with no player or no body both return false, and a goal that
    // demands either state is not advanced.
    return Exists(body) && body->get_IsGrounded();
}
bool IsAirborne(Player* player)
{
    MotionBody* body = Exists(player) ? player->get_MotionBody() : nullptr;
    return Exists(body) && !body->get_IsGrounded();
}

mrt::String* ColliderName(SlopeCollider* collider) { return Exists(collider) ? collider->colliderId : nullptr; }

mrt::String* GearId(GearSlot* slot)
{
    // Null stands for no slot, a slot with nothing in it, or gear without an id, so callers need a
    // single test.
    if (!Exists(slot))
        return nullptr;
    GearItem* item = slot->get_Instance();
    return Exists(item) ? item->id : nullptr;
}

using GearSlots = mrt::ArrayOf<GearSlot*>;
int64_t SlotCount(GearSlots* slots) { return slots != nullptr ? int64_t(slots->Length()) : 0; }

// How many of the slots hold gear with the id.
int32_t CountHolding(GearSlots* slots, mrt::String* id)
{
    int32_t count = 0;
    // The null test keeps an empty slot from matching an empty id. Callers compare the result with
    // 1 to recognise the first piece of its kind.
    for (int64_t i = 0; i < SlotCount(slots); ++i)
        if (mrt::String* held = GearId(slots->Items()[i]); held != nullptr && SameText(held, id))
            ++count;
    return count;
}

void PlayEffect()
{
    // Without a mission manager the effect is left out and the goal carries on.
    if (MissionManager* missions = MissionManager::get_Instance(); Exists(missions))
        missions->PlayProgressEffect();
}

bool IsAboveSlope(Player* player)
{
    Slope* slope = Slope::GetSlope(0);
    if (!Exists(slope) || !Exists(player))
        return false;
    // The position counts in x and y only, against slope 0. Without a slope or a player the answer
    // is no, here and in IsBelowSlope, so false from one does not imply true from the other.
    const QE::Vector3 p = player->get_transform()->get_position();
    return slope->IsOnSection(p.x, p.y);
}
bool IsBelowSlope(Player* player)
{
    Slope* slope = Slope::GetSlope(0);
    if (!Exists(slope) || !Exists(player))
        return false;
    const QE::Vector3 p = player->get_transform()->get_position();
    return slope->IsUnderSection(p.x, p.y);
}
} // namespace

// --- ComboGoal ---

void ComboGoal::Constructor()
{
    // The base constructor runs first, so the values set here are the ones that remain.
    CountedGoal::Constructor();
    Unit = 1;
    LastTakeOffSurface = Empty();
    CurrentSurface = Empty();
}

void ComboGoal::OnEnable()
{
    Listen(true, ComboMeter::Statics().ComboScored, this, "OnComboScored", 2);
    // Surfaces are followed only for a goal that names one. The remembered surfaces are cleared
    // because landings and take-offs during the disabled time went unseen.
    if (!TextIsNullOrEmpty(TakeOffSurface))
    {
        Listen(true, Player::Statics().ContactMade, this, "OnTouchedDown", 2);
        Listen(true, Player::Statics().TookOff, this, "OnTookOff", 1);
        LastTakeOffSurface = Empty();
        CurrentSurface = Empty();
    }
}

void ComboGoal::OnDisable()
{
    Listen(false, ComboMeter::Statics().ComboScored, this, "OnComboScored", 2);
    // Removing a handler that was never added changes nothing, so a setting
    // changed while enabled cannot leave one behind.
    Listen(false, Player::Statics().ContactMade, this, "OnTouchedDown", 2);
    Listen(false, Player::Statics().TookOff, this, "OnTookOff", 1);
}

void ComboGoal::OnComboScored(Player* player, int32_t size)
{
    // A unit below 1 counts single tricks.
    const int32_t unit = Unit < 1 ? 1 : Unit;
    // A combo smaller than one unit adds nothing, and this test also keeps the division below from
    // adding 0.
    if (size < unit || !NamePasses(player, PlayerName))
        return;
    // The position tested is that of the current player, whichever player the event carries.
    if (RequireAboveSurface && !IsAboveSlope(Player::get_Current()))
        return;
    // Compares with the surface of the latest take-off, kept by OnTookOff.
    if (!TextIsNullOrEmpty(TakeOffSurface) && !SameText(LastTakeOffSurface, TakeOffSurface))
        return;
    // Whole units count and the rest is dropped: a size of 7 with a unit of 3 adds 2.
    AddProgress(size / unit);
}

void ComboGoal::OnTouchedDown(Player*, ContactInfo contact)
{
    // The latest contact wins. A collider without a name clears the surface, so an earlier name is
    // not credited to a jump from something else.
    mrt::String* name = ColliderName(contact.Collider);
    CurrentSurface = name != nullptr ? name : Empty();
}

void ComboGoal::OnTookOff(Player*)
{
    // The copy has to come before the clearing. A second take-off with no contact in between
    // therefore leaves an empty take-off surface, and a goal that names a surface does not count
    // the combo.
    LastTakeOffSurface = CurrentSurface;
    CurrentSurface = Empty();
}

// --- BounceGoal ---

void BounceGoal::OnEnable()
{
    Listen(true, Player::Statics().ColliderBroken, this, "OnAirHit", 2);
    Listen(true, Player::Statics().ContactMade, this, "OnTouchedDown", 2);
}

void BounceGoal::OnDisable()
{
    Listen(false, Player::Statics().ColliderBroken, this, "OnAirHit", 2);
    Listen(false, Player::Statics().ContactMade, this, "OnTouchedDown", 2);
}

void BounceGoal::OnAirHit(Player* player, ContactInfo contact)
{
    // The collider is tested first because a missing one has a null name, which would equal an
    // empty ObjectName.
    if (!Exists(contact.Collider) || !SameText(ColliderName(contact.Collider), ObjectName))
        return;
    if (NamePasses(player, PlayerName) && LevelOf(player) >= MinLevel)
        AddProgress(1);
}

void BounceGoal::OnTouchedDown(Player*, ContactInfo)
{
    // With the option set, the hits must all fall between two touchdowns; any contact starts the
    // count again, whatever was touched.
    if (ResetOnTouchdown)
        Count = 0;
}

// --- MountOutfitGoal ---

void MountOutfitGoal::OnEnable()
{
    Listen(true, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
    Listen(true, Player::Statics().GearPickedUp, this, "OnAttachmentEquipped", 2);
}

void MountOutfitGoal::OnDisable()
{
    Listen(false, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
    Listen(false, Player::Statics().GearPickedUp, this, "OnAttachmentEquipped", 2);
}

void MountOutfitGoal::CheckOutfit(Player* player)
{
    // Only a mounted skier on the named mount can complete the goal. Both handlers end here, so
    // the order of mounting and dressing does not matter.
    if (!IsLive<PlayerSkierMounted>(player) || !SameText(MountNameOf(player), FormName))
        return;
    const char* pieces[] = {L::kOutfitPieceA, L::kOutfitPieceB, L::kOutfitPieceC};
    // One flag per piece, so slot order is free and a double does not stand in for a missing
    // piece: with A, A and C worn the flags are true, false, true and the goal stays open.
    bool worn[3] = {false, false, false};
    GearSlots* slots = player->get_GearSlots();
    for (int64_t i = 0; i < SlotCount(slots); ++i)
    {
        mrt::String* id = GearId(slots->Items()[i]);
        if (id == nullptr)
            continue;
        for (int piece = 0; piece < 3; ++piece)
            if (ToUtf8(id) == pieces[piece])
                worn[piece] = true;
    }
    // Finishes the goal outright instead of adding progress.
    if (worn[0] && worn[1] && worn[2])
        Complete();
}

void MountOutfitGoal::OnFormReplaced(Player*, Player* newForm)
{
    // Taking the right mount plays the effect even while pieces are missing; CheckOutfit then
    // decides about completion on its own.
    if (Exists(newForm) && SameText(newForm->get_Name(), FormName))
        PlayEffect();
    CheckOutfit(newForm);
}

void MountOutfitGoal::OnAttachmentEquipped(Player* player, GearItem* item)
{
    // A count of 1 means the gear just picked up is the only one of its id being worn. A second
    // copy gives 2 and plays nothing.
    if (IsLive<PlayerSkier>(player) && Exists(item) && CountHolding(player->get_GearSlots(), item->id) == 1)
        PlayEffect();
    CheckOutfit(player);
}

// --- FollowerLineupGoal ---

void FollowerLineupGoal::OnEnable() { Listen(true, Player::Statics().Mounted, this, "OnFormTaken", 1); }
void FollowerLineupGoal::OnDisable() { Listen(false, Player::Statics().Mounted, this, "OnFormTaken", 1); }

void FollowerLineupGoal::OnFormTaken(Player* newForm)
{
    if (!Exists(newForm) || !NamePasses(newForm, PlayerName))
        return;
    // A missing passenger list counts as no followers.
    PassengerList* followers = newForm->get_Passengers();
    const int32_t count = followers != nullptr ? ListCount(followers) : 0;
    // The line-up must have exactly as many followers as names, which also keeps the index into
    // Names within range below. With no names set, a form without followers matches.
    if (count != LengthOf(Names))
        return;
    // Order matters: for the names A, B the followers B, A fail at index 0.
    for (int32_t i = 0; i < count; ++i)
    {
        Passenger* follower = ListAt(followers, i);
        if (!Exists(follower) || !SameText(follower->id, Names->Items()[i]))
            return;
    }
    AddProgress(1);
}

// --- VariantSwitchGoal ---

void VariantSwitchGoal::OnEnable() { Listen(true, Player::Statics().Wiped, this, "OnSwitchedToVariant", 2); }
void VariantSwitchGoal::OnDisable() { Listen(false, Player::Statics().Wiped, this, "OnSwitchedToVariant", 2); }

void VariantSwitchGoal::OnSwitchedToVariant(Player* oldForm, Player* newForm)
{
    // The old form is judged by one name and the new form by a list of tags that it must pass in
    // full. Either test passes when its setting is empty.
    const bool oldMatches = NamePasses(oldForm, OldName);
    bool newMatches = true;
    for (int64_t i = 0; newMatches && i < LengthOf(NewTags); ++i)
        newMatches = TagPasses(newForm, NewTags->Items()[i]);
    // With AnyMatch one passing side is enough, so leaving either setting empty makes each switch
    // count; without it an empty setting simply drops out of the test.
    if (AnyMatch ? (oldMatches || newMatches) : (oldMatches && newMatches))
        AddProgress(1);
}

// --- BellyslideExitGoal ---

void BellyslideExitGoal::OnEnable() { Listen(true, PlayerSkierBellyslide::Statics().StoodUp, this, "OnStoodUp", 2); }
void BellyslideExitGoal::OnDisable() { Listen(false, PlayerSkierBellyslide::Statics().StoodUp, this, "OnStoodUp", 2); }

void BellyslideExitGoal::OnStoodUp(Player*, Player* newForm)
{
    // A new form without a motion body is not airborne and so does not count under this option.
    if (RequireAirborne && !IsAirborne(newForm))
        return;
    AddProgress(1);
}

// --- InteractionGoal ---

void InteractionGoal::OnEnable() { Listen(true, Player::Statics().ObjectTouched, this, "OnInteracted", 3); }
void InteractionGoal::OnDisable() { Listen(false, Player::Statics().ObjectTouched, this, "OnInteracted", 3); }

void InteractionGoal::OnInteracted(Player* player, Player* registered, ContactObject* trigger)
{
    if (!Exists(trigger))
        return;
    // An empty trigger name accepts any live trigger.
    if (!TextIsNullOrEmpty(TriggerName) && !SameText(trigger->Name, TriggerName))
        return;
    // The name is taken from one player of the event and the level from the other. Progress grows
    // by the trigger's own value, so a single touch can add more than 1.
    if (NamePasses(player, PlayerName) && LevelOf(registered) >= MinLevel)
        AddProgress(trigger->ContactValue);
}

// --- LevelGoal ---

void LevelGoal::OnEnable() { Listen(true, Player::Statics().BoostTierChanged, this, "OnLevelRaised", 2); }
void LevelGoal::OnDisable() { Listen(false, Player::Statics().BoostTierChanged, this, "OnLevelRaised", 2); }

void LevelGoal::OnLevelRaised(Player* player, int32_t level)
{
    // Uses the level sent with the event and does not ask the player for it.
    if (level >= MinLevel && NamePasses(player, PlayerName))
        AddProgress(1);
}

// --- JumpGoal ---

void JumpGoal::OnEnable() { Listen(true, Skier::Statics().AnyJumped, this, "OnJumped", 1); }
void JumpGoal::OnDisable() { Listen(false, Skier::Statics().AnyJumped, this, "OnJumped", 1); }

void JumpGoal::OnJumped(Skier* skier)
{
    // The event covers skiers in general, so the jump is tied to the current player by comparing
    // motion bodies; a jump by another skier stops here.
    Player* current = Player::get_Current();
    if (!Exists(current) || !Exists(skier))
        return;
    MotionBody* body = current->get_MotionBody();
    if (!Exists(body) || body != skier->get_Body())
        return;
    // These three forms are excluded even though their body matches.
    if (IsLive<PlayerSkierBellyslide>(current) || IsLive<PlayerPiledrive>(current) || IsLive<PlayerSkierVariant>(current))
        return;
    // The name filter applies to the current player, as the event carries just the skier.
    if (NamePasses(current, PlayerName))
        AddProgress(1);
}

// --- SurfaceRideGoal ---

void SurfaceRideGoal::Constructor()
{
    CountedGoal::Constructor();
    // A take-off ends a ride as a success unless the setting says otherwise.
    CountOnTakeOff = true;
}

void SurfaceRideGoal::OnEnable()
{
    Listen(true, Player::Statics().ContactMade, this, "OnTouchedDown", 2);
    Listen(true, Player::Statics().TookOff, this, "OnTookOff", 1);
}

void SurfaceRideGoal::OnDisable()
{
    Listen(false, Player::Statics().ContactMade, this, "OnTouchedDown", 2);
    Listen(false, Player::Statics().TookOff, this, "OnTookOff", 1);
}

void SurfaceRideGoal::OnTouchedDown(Player* player, ContactInfo contact)
{
    // A collider that no longer exists is treated as no collider. CurrentSurface holds the
    // collider being ridden, and null means that no ride is under way.
    SlopeCollider* touched = Exists(contact.Collider) ? contact.Collider : nullptr;
    // Looks for the start of a ride on a collider with the wanted name. Going straight from one
    // such collider to another only moves CurrentSurface, so a surface built from several
    // colliders of one name is a single ride.
    if (touched != nullptr && touched != CurrentSurface && SameText(touched->colliderId, SurfaceName))
    {
        // A belly slide starts a ride only for a goal about the belly slide.
        const bool sliderExcluded =
            IsLive<PlayerSkierBellyslide>(player) && ToUtf8(PlayerName != nullptr ? PlayerName : Empty()) != L::kBellyslideFormId;
        // The dot product with the up direction must be positive, which accepts a landing on top:
        // a normal of (0, 1, 0) gives 1, while a wall with (1, 0, 0) gives 0 and an underside
        // gives -1.
        if (!sliderExcluded && QE::Vector3::Dot(contact.Normal, QE::Vector3(0.0f, 1.0f, 0.0f)) > 0.0f &&
            NamePasses(player, PlayerName) && LevelOf(player) >= MinLevel)
        {
            CurrentSurface = touched;
            return;
        }
    }
    // Still on the same collider, or no ride before and none now: nothing has changed.
    if (touched == CurrentSurface)
        return;
    // The player has touched something else. Without BreakOnLeave that completes a ride in
    // progress and counts it; with BreakOnLeave it is a failure that clears the count, unless the
    // goal is cumulative.
    if (!BreakOnLeave)
    {
        if (CurrentSurface != nullptr)
            AddProgress(1);
    }
    else if (!Cumulative)
        Count = 0;
    // Clearing the surface here and in OnTookOff lets a ride count once, by whichever of the two
    // ends it.
    CurrentSurface = nullptr;
}

void SurfaceRideGoal::OnTookOff(Player* player)
{
    // A take-off that does not count still ends the ride.
    if (CurrentSurface != nullptr && CountOnTakeOff && NamePasses(player, PlayerName))
        AddProgress(1);
    CurrentSurface = nullptr;
}

// --- LevelFormGoal ---

void LevelFormGoal::Constructor()
{
    CountedGoal::Constructor();
    // By default form changes count and gear does not; the sources are bits and can be combined.
    Sources = kSourceFormChanges;
}

void LevelFormGoal::OnEnable()
{
    if (Sources & kSourceFormChanges)
    {
        Listen(true, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
        // A spawn is left out for air-only goals because OnPlayerSpawned makes no test for being
        // airborne.
        if (!AirOnly)
            ListenController(true, &GameController::PlayerSpawned, this, "OnPlayerSpawned");
    }
    // Attached whatever the sources are, since OnDismounted clears the Progressed flag that
    // DoResetCount reads.
    Listen(true, Player::Statics().MountedAction, this, "OnDismounted", 2);
    if (Sources & kSourceAttachments)
        Listen(true, Player::Statics().GearPickedUp, this, "OnAttachmentEquipped", 2);
}

void LevelFormGoal::OnDisable()
{
    // Removes the handlers of each source without looking at the settings, which may differ from
    // those at the time of enabling.
    Listen(false, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
    ListenController(false, &GameController::PlayerSpawned, this, "OnPlayerSpawned");
    Listen(false, Player::Statics().MountedAction, this, "OnDismounted", 2);
    Listen(false, Player::Statics().GearPickedUp, this, "OnAttachmentEquipped", 2);
}

void LevelFormGoal::OnFormReplaced(Player* oldForm, Player* newForm)
{
    // For an air-only goal both the old and the new form must be airborne; a missing form or one
    // without a body fails that test.
    const bool counts = Exists(newForm) && NamePasses(newForm, Name) &&
                        (!AirOnly || (IsAirborne(newForm) && IsAirborne(oldForm))) && LevelOf(newForm) >= MinLevel;
    if (counts)
    {
        AddProgress(1);
        // Remembers a success since the last dismount, which protects a consecutive count in
        // DoResetCount.
        Progressed = true;
    }
    else if (Consecutive)
        Count = 0;
}

void LevelFormGoal::OnPlayerSpawned(Player* player)
{
    // A spawn that does not match leaves the count alone, unlike a failed form change in a
    // consecutive goal.
    if (Exists(player) && NamePasses(player, Name) && LevelOf(player) >= MinLevel)
    {
        AddProgress(1);
        Progressed = true;
    }
}

void LevelFormGoal::OnAttachmentEquipped(Player* player, GearItem* item)
{
    // For gear, Name is compared with the item's id and not with the player's name; an empty Name
    // accepts any item.
    if (!Exists(item) || (!TextIsNullOrEmpty(Name) && !SameText(item->id, Name)))
        return;
    if (AirOnly && !IsAirborne(player))
        return;
    // Gear adds to the count without setting Progressed, so by itself it does not protect a
    // consecutive count from a reset.
    if (Exists(player) && LevelOf(player) >= MinLevel)
        AddProgress(1);
}

void LevelFormGoal::OnDismounted(Player*, Player*) { Progressed = false; }

void LevelFormGoal::DoResetCount()
{
    // A consecutive count is dropped when nothing has set Progressed since the last dismount.
    // Goals that are not consecutive ignore the reset.
    if (Consecutive && !Progressed)
        Count = 0;
}

// --- PiledriveGoal ---

void PiledriveGoal::OnEnable() { Listen(true, Player::Statics().FormChanged, this, "OnFormSwitched", 2); }
void PiledriveGoal::OnDisable() { Listen(false, Player::Statics().FormChanged, this, "OnFormSwitched", 2); }

void PiledriveGoal::OnFormSwitched(Player*, Player* newForm)
{
    // The event reports switches to other forms as well, so the type test comes first.
    if (!IsLive<PlayerPiledrive>(newForm))
        return;
    // The two position tests exclude each other's setting, and with any other position the switch
    // counts wherever it happens.
    if (Position == kPositionAboveSurface && !IsAboveSlope(newForm))
        return;
    if (Position == kPositionBelowSurface && !IsBelowSlope(newForm))
        return;
    AddProgress(1);
}

// --- SnowballBreakGoal ---

void SnowballBreakGoal::OnEnable() { Listen(true, PlayerSnowball::Statics().Unrolled, this, "OnBroken", 2); }
void SnowballBreakGoal::OnDisable() { Listen(false, PlayerSnowball::Statics().Unrolled, this, "OnBroken", 2); }

void SnowballBreakGoal::OnBroken(Player* snowball, Player*)
{
    // The filter looks at the snowball form that was broken, not at the form that follows it.
    if (NamePasses(snowball, PlayerName))
        AddProgress(1);
}

// --- CarriedNamesGoal ---

void CarriedNamesGoal::OnEnable()
{
    // Forms, mounts, gear and spawns all change what the player carries, so each of them leads to
    // a check.
    Listen(true, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
    Listen(true, Player::Statics().GearPickedUp, this, "OnAttachmentEquipped", 2);
    Listen(true, Player::Statics().Mounted, this, "OnFormTaken", 1);
    ListenController(true, &GameController::PlayerSpawned, this, "OnPlayerSpawned");
}

void CarriedNamesGoal::OnDisable()
{
    Listen(false, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
    Listen(false, Player::Statics().GearPickedUp, this, "OnAttachmentEquipped", 2);
    Listen(false, Player::Statics().Mounted, this, "OnFormTaken", 1);
    ListenController(false, &GameController::PlayerSpawned, this, "OnPlayerSpawned");
}

void CarriedNamesGoal::Check(Player* player)
{
    // An empty FormName would let a missing player through the filter, hence the separate test.
    if (!Exists(player) || !NamePasses(player, FormName))
        return;
    if (Mode == kModeAllTags)
    {
        // The player has to pass each listed tag, and a full match adds 1 however long the list
        // is. An empty list matches at once.
        for (int64_t i = 0; i < LengthOf(Names); ++i)
            if (!TagPasses(player, Names->Items()[i]))
                return;
        AddProgress(1);
        return;
    }
    if (Mode != kModeListedNames)
        return;
    // In this mode each match adds 1: two listed pieces of gear on the player and one listed
    // follower wearing one listed piece make 4.
    GearSlots* slots = player->get_GearSlots();
    for (int64_t i = 0; i < SlotCount(slots); ++i)
        if (mrt::String* id = GearId(slots->Items()[i]); id != nullptr && IsListed(Names, id))
            AddProgress(1);
    PassengerList* followers = player->get_Passengers();
    for (int32_t f = 0; followers != nullptr && f < ListCount(followers); ++f)
    {
        Passenger* follower = ListAt(followers, f);
        if (!Exists(follower))
            continue;
        if (IsListed(Names, follower->id))
            AddProgress(1);
        // Followers wear gear of their own, which counts like the player's even when the follower
        // itself is not listed.
        for (int64_t i = 0; i < SlotCount(follower->gearSlots); ++i)
            if (mrt::String* id = GearId(follower->gearSlots->Items()[i]); id != nullptr && IsListed(Names, id))
                AddProgress(1);
    }
}

void CarriedNamesGoal::OnFormReplaced(Player*, Player* newForm) { OnFormTaken(newForm); }

void CarriedNamesGoal::OnFormTaken(Player* newForm)
{
    // The effect marks the form being taken, whether or not the check that follows finds a match.
    if (Exists(newForm) && SameText(newForm->get_Name(), FormName))
        PlayEffect();
    Check(newForm);
}

void CarriedNamesGoal::OnAttachmentEquipped(Player* player, GearItem* item)
{
    // Gear that is not on the list cannot change the result and is ignored in both modes.
    if (!Exists(item) || !IsListed(Names, item->id) || !Exists(player) || !NamePasses(player, FormName))
        return;
    // Only the new item is counted. A full check would add the gear and followers already counted
    // when the form was taken a second time.
    if (Mode == kModeListedNames)
        AddProgress(1);
    else if (Mode == kModeAllTags)
    {
        // Plays the effect for the first item of its id, while the tag check runs for a repeated
        // one too.
        if (CountHolding(player->get_GearSlots(), item->id) == 1)
            PlayEffect();
        Check(player);
    }
}

void CarriedNamesGoal::OnPlayerSpawned(Player* player) { Check(player); }

// --- FormSequenceGoal ---

void FormSequenceGoal::OnEnable()
{
    Listen(true, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
    Listen(true, Player::Statics().MountedAction, this, "OnDismounted", 2);
    ListenController(true, &GameController::PlayerSpawned, this, "OnPlayerSpawned");
}

void FormSequenceGoal::OnDisable()
{
    Listen(false, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
    Listen(false, Player::Statics().MountedAction, this, "OnDismounted", 2);
    ListenController(false, &GameController::PlayerSpawned, this, "OnPlayerSpawned");
}

void FormSequenceGoal::OnPlayerSpawned(Player* player)
{
    // An empty sequence has no first form: a spawn is no step.
    if (LengthOf(Names) == 0 || !NamePasses(player, Names->Items()[0]))
        return;
    // A spawn as the first form counts as the first step. A spawn as another form leaves both
    // Count and Progressed as they were.
    AddProgress(1);
    Progressed = true;
}

void FormSequenceGoal::OnFormReplaced(Player*, Player* newForm)
{
    // Set before the tests, so it records that a form was replaced since the last dismount, even
    // when the replacement breaks the sequence.
    Progressed = true;
    // A new form that is in the air, is missing or has no motion body breaks a ground-only
    // sequence.
    if (GroundOnly && !IsGrounded(newForm))
    {
        Count = 0;
        return;
    }
    // A count at or past the end of the sequence has no next form: the
    // replacement is a mismatch.
    if (Count < 0 || Count >= LengthOf(Names))
    {
        Count = 0;
        return;
    }
    // Count doubles as the index of the next expected form: with three names and a count of 1, the
    // new form must be the second name. The range test above has to stay ahead of this access.
    mrt::String* expected = Names->Items()[Count];
    // An empty entry stands for any form. After a mismatch the sequence starts again from its
    // first name, and the form that broke it is not tried as that first name.
    if (TextIsNullOrEmpty(expected) || SameText(expected, NameOf(newForm)))
        AddProgress(1);
    else
        Count = 0;
}

void FormSequenceGoal::OnDismounted(Player* mounted, Player*)
{
    Progressed = false;
    // Dismounting on the ground ends the sequence at once. In the air the count survives, and a
    // new form can still carry it on before DoResetCount runs.
    if (IsGrounded(mounted))
        Count = 0;
}

void FormSequenceGoal::DoResetCount()
{
    if (!Progressed)
        Count = 0;
}

void FormSequenceGoal::DoLoadProgress()
{
    // The base loads the stored progress first; the flag belongs to the current run and starts out
    // false.
    CountedGoal::DoLoadProgress();
    Progressed = false;
}

// --- Registration ---

#define GOAL_ENABLE(T)                                                                                                 \
    c.Method<&T::OnEnable>("OnEnable", mrt::kMethodPrivate);                                                           \
    c.Method<&T::OnDisable>("OnDisable", mrt::kMethodPrivate)

// The method names in these registrations repeat the texts given to Listen. The C++ compiler does
// not compare the two, so a renamed handler has to be changed in both places.
MRT_CLASS(ComboGoal, CountedGoal, L::kImage, "", "ComboGoal")
{
    c.Field("PlayerName", &ComboGoal::PlayerName);
    c.Field("Unit", &ComboGoal::Unit);
    c.Field("RequireAboveSurface", &ComboGoal::RequireAboveSurface);
    c.Field("TakeOffSurface", &ComboGoal::TakeOffSurface);
    // The kState fields follow the current run and are not serialized, unlike the settings above
    // them.
    c.Field("LastTakeOffSurface", &ComboGoal::LastTakeOffSurface, kState);
    c.Field("CurrentSurface", &ComboGoal::CurrentSurface, kState);
    c.Method<&ComboGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(ComboGoal);
    c.Method<&ComboGoal::OnComboScored>("OnComboScored", kHandler);
    c.Method<&ComboGoal::OnTouchedDown>("OnTouchedDown", kHandler);
    c.Method<&ComboGoal::OnTookOff>("OnTookOff", kHandler);
}

MRT_CLASS(BounceGoal, CountedGoal, L::kImage, "", "BounceGoal")
{
    c.Field("ObjectName", &BounceGoal::ObjectName);
    c.Field("ResetOnTouchdown", &BounceGoal::ResetOnTouchdown);
    c.Field("PlayerName", &BounceGoal::PlayerName);
    c.Field("MinLevel", &BounceGoal::MinLevel);
    c.Method<&BounceGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(BounceGoal);
    c.Method<&BounceGoal::OnAirHit>("OnAirHit", kHandler);
    c.Method<&BounceGoal::OnTouchedDown>("OnTouchedDown", kHandler);
}

MRT_CLASS(MountOutfitGoal, CountedGoal, L::kImage, "", "MountOutfitGoal")
{
    c.Field("FormName", &MountOutfitGoal::FormName);
    c.Method<&MountOutfitGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(MountOutfitGoal);
    c.Method<&MountOutfitGoal::OnFormReplaced>("OnFormReplaced", kHandler);
    c.Method<&MountOutfitGoal::OnAttachmentEquipped>("OnAttachmentEquipped", kHandler);
    c.Method<&MountOutfitGoal::CheckOutfit>("CheckOutfit", kHandler);
}

MRT_CLASS(FollowerLineupGoal, CountedGoal, L::kImage, "", "FollowerLineupGoal")
{
    c.Field("PlayerName", &FollowerLineupGoal::PlayerName);
    c.Field("Names", &FollowerLineupGoal::Names);
    c.Method<&FollowerLineupGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(FollowerLineupGoal);
    c.Method<&FollowerLineupGoal::OnFormTaken>("OnFormTaken", kHandler);
}

MRT_CLASS(VariantSwitchGoal, CountedGoal, L::kImage, "", "VariantSwitchGoal")
{
    c.Field("OldName", &VariantSwitchGoal::OldName);
    c.Field("NewTags", &VariantSwitchGoal::NewTags);
    c.Field("AnyMatch", &VariantSwitchGoal::AnyMatch);
    c.Method<&VariantSwitchGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(VariantSwitchGoal);
    c.Method<&VariantSwitchGoal::OnSwitchedToVariant>("OnSwitchedToVariant", kHandler);
}

MRT_CLASS(BellyslideExitGoal, CountedGoal, L::kImage, "", "BellyslideExitGoal")
{
    c.Field("RequireAirborne", &BellyslideExitGoal::RequireAirborne);
    c.Method<&BellyslideExitGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(BellyslideExitGoal);
    c.Method<&BellyslideExitGoal::OnStoodUp>("OnStoodUp", kHandler);
}

MRT_CLASS(InteractionGoal, CountedGoal, L::kImage, "", "InteractionGoal")
{
    c.Field("TriggerName", &InteractionGoal::TriggerName);
    c.Field("PlayerName", &InteractionGoal::PlayerName);
    c.Field("MinLevel", &InteractionGoal::MinLevel);
    c.Method<&InteractionGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(InteractionGoal);
    c.Method<&InteractionGoal::OnInteracted>("OnInteracted", kHandler);
}

MRT_CLASS(LevelGoal, CountedGoal, L::kImage, "", "LevelGoal")
{
    c.Field("PlayerName", &LevelGoal::PlayerName);
    c.Field("MinLevel", &LevelGoal::MinLevel);
    c.Method<&LevelGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(LevelGoal);
    c.Method<&LevelGoal::OnLevelRaised>("OnLevelRaised", kHandler);
}

MRT_CLASS(JumpGoal, CountedGoal, L::kImage, "", "JumpGoal")
{
    c.Field("PlayerName", &JumpGoal::PlayerName);
    c.Method<&JumpGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(JumpGoal);
    c.Method<&JumpGoal::OnJumped>("OnJumped", kHandler);
}

MRT_CLASS(SurfaceRideGoal, CountedGoal, L::kImage, "", "SurfaceRideGoal")
{
    c.Field("SurfaceName", &SurfaceRideGoal::SurfaceName);
    c.Field("PlayerName", &SurfaceRideGoal::PlayerName);
    c.Field("CountOnTakeOff", &SurfaceRideGoal::CountOnTakeOff);
    c.Field("BreakOnLeave", &SurfaceRideGoal::BreakOnLeave);
    c.Field("MinLevel", &SurfaceRideGoal::MinLevel);
    c.Field("CurrentSurface", &SurfaceRideGoal::CurrentSurface, kState);
    c.Method<&SurfaceRideGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(SurfaceRideGoal);
    c.Method<&SurfaceRideGoal::OnTouchedDown>("OnTouchedDown", kHandler);
    c.Method<&SurfaceRideGoal::OnTookOff>("OnTookOff", kHandler);
}

MRT_ENUM(LevelFormGoal::FormSources, L::kImage, "", "FormSources")
{
    // Marked as flags because OnEnable tests the values as separate bits, so a goal can listen to
    // both sources.
    c.Value("FormChanges", LevelFormGoal::kSourceFormChanges).Value("Attachments", LevelFormGoal::kSourceAttachments).Flags();
}
MRT_CLASS(LevelFormGoal, CountedGoal, L::kImage, "", "LevelFormGoal")
{
    c.Field("Name", &LevelFormGoal::Name);
    c.Field("MinLevel", &LevelFormGoal::MinLevel);
    c.Field("Sources", &LevelFormGoal::Sources);
    c.Field("AirOnly", &LevelFormGoal::AirOnly);
    c.Field("Consecutive", &LevelFormGoal::Consecutive);
    c.Field("Progressed", &LevelFormGoal::Progressed, kState);
    c.Method<&LevelFormGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(LevelFormGoal);
    c.Method<&LevelFormGoal::OnFormReplaced>("OnFormReplaced", kHandler);
    c.Method<&LevelFormGoal::OnPlayerSpawned>("OnPlayerSpawned", kHandler);
    c.Method<&LevelFormGoal::OnAttachmentEquipped>("OnAttachmentEquipped", kHandler);
    c.Method<&LevelFormGoal::OnDismounted>("OnDismounted", kHandler);
    // Registered as ResetCount, the name of the virtual method it overrides; under its C++ name it
    // would be a new method and the base version would still be the one called.
    c.Method<&LevelFormGoal::DoResetCount>("ResetCount", kOverride);
}

MRT_ENUM(PiledriveGoal::PiledrivePosition, L::kImage, "", "PiledrivePosition")
{
    c.Value("Any", PiledriveGoal::kPositionAny).Value("AboveSurface", PiledriveGoal::kPositionAboveSurface).Value("BelowSurface", PiledriveGoal::kPositionBelowSurface);
}
MRT_CLASS(PiledriveGoal, CountedGoal, L::kImage, "", "PiledriveGoal")
{
    c.Field("Position", &PiledriveGoal::Position);
    c.Method<&PiledriveGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(PiledriveGoal);
    c.Method<&PiledriveGoal::OnFormSwitched>("OnFormSwitched", kHandler);
}

MRT_CLASS(SnowballBreakGoal, CountedGoal, L::kImage, "", "SnowballBreakGoal")
{
    c.Field("PlayerName", &SnowballBreakGoal::PlayerName);
    c.Method<&SnowballBreakGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(SnowballBreakGoal);
    c.Method<&SnowballBreakGoal::OnBroken>("OnBroken", kHandler);
}

MRT_ENUM(CarriedNamesGoal::CarriedMode, L::kImage, "", "CarriedMode")
{
    c.Value("AllTags", CarriedNamesGoal::kModeAllTags).Value("ListedNames", CarriedNamesGoal::kModeListedNames);
}
MRT_CLASS(CarriedNamesGoal, CountedGoal, L::kImage, "", "CarriedNamesGoal")
{
    c.Field("FormName", &CarriedNamesGoal::FormName);
    c.Field("Names", &CarriedNamesGoal::Names);
    c.Field("Mode", &CarriedNamesGoal::Mode);
    c.Method<&CarriedNamesGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(CarriedNamesGoal);
    c.Method<&CarriedNamesGoal::OnFormReplaced>("OnFormReplaced", kHandler);
    c.Method<&CarriedNamesGoal::OnFormTaken>("OnFormTaken", kHandler);
    c.Method<&CarriedNamesGoal::OnAttachmentEquipped>("OnAttachmentEquipped", kHandler);
    c.Method<&CarriedNamesGoal::OnPlayerSpawned>("OnPlayerSpawned", kHandler);
    c.Method<&CarriedNamesGoal::Check>("Check", kHandler);
}

MRT_CLASS(FormSequenceGoal, CountedGoal, L::kImage, "", "FormSequenceGoal")
{
    c.Field("Names", &FormSequenceGoal::Names);
    c.Field("GroundOnly", &FormSequenceGoal::GroundOnly);
    c.Field("Progressed", &FormSequenceGoal::Progressed, kState);
    c.Method<&FormSequenceGoal::Constructor>(".ctor", kCtor);
    GOAL_ENABLE(FormSequenceGoal);
    c.Method<&FormSequenceGoal::OnPlayerSpawned>("OnPlayerSpawned", kHandler);
    c.Method<&FormSequenceGoal::OnFormReplaced>("OnFormReplaced", kHandler);
    c.Method<&FormSequenceGoal::OnDismounted>("OnDismounted", kHandler);
    c.Method<&FormSequenceGoal::DoResetCount>("ResetCount", kOverride);
    // This goal overrides the loading too, since its Progressed flag has to be cleared along with
    // it.
    c.Method<&FormSequenceGoal::DoLoadProgress>("LoadProgress", kOverride);
}
#undef GOAL_ENABLE
} // namespace Game
