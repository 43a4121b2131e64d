/*
 * Awards combo points for what a player does in a run, such as picking up gear, bouncing or
 * changing form. Apart from the near-miss rule, which measures a distance in every update, the
 * rules add a handler to a static event when enabled and remove it when disabled. A handler looks
 * up an entry by name and passes its text and points to the combo meter. Bounces, coin streaks and
 * near misses keep state between calls, so the order of events matters to them. Handlers are found
 * by name and parameter count, so the registrations at the end must agree with the subscriptions.
 */
#include "game/gameplay/rewards/RewardRules.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/gameplay/world/Coin.h"
#include "game/gameplay/world/Magnet.h"
#include "game/gameplay/world/BonusPickup.h"
#include "game/gameplay/world/SwingBarrier.h"
#include "game/services/InstanceUtils.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// Marks what a rule remembers while it runs, such as a pending bounce or a coin count, so that it
// is not stored with the rule's settings.
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;

// Allocates a record and then runs its constructor by hand, since the starting text and points are
// set there. The caller names the exact kind, and that kind's constructor decides the values.
template<class T>
T* NewRecord()
{
    auto* record = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
    record->Constructor();
    return record;
}

// The entry's key plays no part from here on: only the text and the points reach the meter.
void AwardEntry(ComboMeter* combo, RewardEntry* entry)
{
    Checked(combo)->Award(Checked(entry)->Text, 1, entry->Points);
}

// Every entry whose key is the text awards.
template<class E>
void AwardEvery(ComboMeter* combo, mrt::ArrayOf<E*>* entries, mrt::String* key)
{
    // Unlike FirstByKey, this loop goes on after a match, so duplicate keys add up: two entries
    // with the same key and 200 points each make two awards of 200, in array order.
    Checked(entries);
    for (int64_t i = 0; i < entries->Length(); ++i)
        if (TextEquals(Checked(entries->Items()[i])->Key, key))
            AwardEntry(combo, entries->Items()[i]);
}

mrt::String* ColliderName(SlopeCollider* collider) { return Checked(collider)->colliderId; }

// A collider touched from above by a form that is not sliding on its belly.
bool IsBounceContact(Player* player, const ContactInfo& contact, SlopeCollider* pending)
{
    // The collider must differ from the pending one, so touching the same surface again does not
    // start a new bounce. The dot product is the y part of the normal: (0.6, 0.8, 0) gives 0.8 and
    // passes, while the normal of an upright wall gives 0 and fails.
    return Exists(contact.Collider) && !QE::Object::CompareObjects(contact.Collider, pending) &&
           !IsLive<PlayerSkierBellyslide>(player) && QE::Vector3::Dot(contact.Normal, QE::Vector3(0, 1, 0)) > 0.0f;
}

// The first match in array order wins, so entries for one collider need to run from the highest
// MinSpeed down: with 20 listed before 40, a speed of 50 stops at the 20 entry. The pending
// collider's name is read without a test for life, which is why callers check that it exists
// first.
template<class E>
E* BounceEntryFor(mrt::ArrayOf<E*>* entries, SlopeCollider* pending, Player* player)
{
    // This is the speed when the bounce is settled, not the speed at the touch that made the
    // collider pending.
    const float speed = Checked(Player::CallGetBody(Checked(player)))->velocity.get_magnitude();
    mrt::String* name = ColliderName(pending);
    Checked(entries);
    for (int64_t i = 0; i < entries->Length(); ++i)
    {
        E* entry = Checked(entries->Items()[i]);
        // The limit is inclusive: a speed of exactly 20 satisfies a MinSpeed of 20. A slower
        // player falls through to later entries with the same name.
        if (TextEquals(entry->Key, name) && entry->MinSpeed <= speed)
            return entry;
    }
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Records

#define QUARN_REWARD_ENTRY_DEFAULTS(Kind, key, text, points)                                                           \
    void Kind::Constructor() { Set(key, text, points); }
// The kinds keep the fields of RewardEntry and differ in their starting values alone, from 50
// points for a collider, bounce or streak to 200 for a snowball, bonus or interaction.
QUARN_REWARD_ENTRY_DEFAULTS(PickupRewardEntry, "", GameLiterals::kPickupRewardText, 100.0f)
QUARN_REWARD_ENTRY_DEFAULTS(ColliderRewardEntry, "", GameLiterals::kColliderRewardText, 50.0f)
QUARN_REWARD_ENTRY_DEFAULTS(BounceRewardEntry, "", GameLiterals::kBounceRewardText, 50.0f)
QUARN_REWARD_ENTRY_DEFAULTS(StreakRewardEntry, GameLiterals::kCoinName, GameLiterals::kStreakRewardText, 50.0f)
QUARN_REWARD_ENTRY_DEFAULTS(BarrierRewardEntry, "", GameLiterals::kBarrierRewardText, 100.0f)
QUARN_REWARD_ENTRY_DEFAULTS(SnowballRewardEntry, GameLiterals::kSnowballRewardKey, GameLiterals::kSnowballRewardText,
                            200.0f)
QUARN_REWARD_ENTRY_DEFAULTS(BonusRewardEntry, GameLiterals::kBonusPickupName, GameLiterals::kBonusRewardText, 200.0f)
QUARN_REWARD_ENTRY_DEFAULTS(InteractionRewardEntry, GameLiterals::kInteractionRewardKey,
                            GameLiterals::kInteractionRewardText, 200.0f)
#undef QUARN_REWARD_ENTRY_DEFAULTS

void ColliderRewardTable::Constructor()
{
    // The base constructor has to run first. It puts a plain zero-point record in Default, which
    // the next line replaces with a 50-point one; in the other order the zero-point record would
    // stay.
    KeyedRewardTable::Constructor();
    Default = NewRecord<ColliderRewardEntry>();
}

// Holds variants and a default like a KeyedRewardTable, plus a speed limit, but does not derive
// from that type, so it has to fill in every field itself.
void BounceEntry::Constructor()
{
    Key = mrt::StringNew("");
    MinSpeed = 20.0f;
    Variants = NoEntries<RewardEntry>();
    Default = NewRecord<BounceRewardEntry>();
}

void BounceEventEntry::Constructor()
{
    BounceEntry::Constructor();
    // On from the start, so leaving the surface pays unless an entry switches this off.
    AwardOnTakeoff = true;
}

void FormReward::Constructor()
{
    Text = mrt::StringNew(GameLiterals::kFormRewardText);
    Points = 100.0f;
}

// Makes one record for each mix of ground or air and mounted or not. They are separate objects,
// each starting at 100 points, so changing one leaves the other three alone.
void FormChangeEntry::Constructor()
{
    Key = mrt::StringNew("");
    Ground = NewRecord<FormReward>();
    MountedGround = NewRecord<FormReward>();
    Air = NewRecord<FormReward>();
    MountedAir = NewRecord<FormReward>();
}

void ContactEntry::Constructor()
{
    Key = mrt::StringNew("");
    Text = mrt::StringNew(GameLiterals::kContactRewardText);
    Points = 100.0f;
}

// ---------------------------------------------------------------------------
// Pickups, collider hits

void PickupReward::OnEnable() { Listen(true, Player::Statics().GearPickedUp, this, "OnPickedUp", 2); }
// The event, method name and parameter count must be the same as in OnEnable. Otherwise the
// handler would stay on the static event and go on being called after the rule is disabled.
void PickupReward::OnDisable() { Listen(false, Player::Statics().GearPickedUp, this, "OnPickedUp", 2); }
void PickupReward::OnPickedUp(Player*, GearItem* item)
{
    // Gear whose id has no entry earns nothing, and a second entry with the same id is not
    // reached.
    if (PickupRewardEntry* entry = FirstByKey(Entries, Checked(item)->id))
        AwardEntry(Combo, entry);
}

void ColliderHitReward::OnEnable() { Listen(true, Player::Statics().ColliderBroken, this, "OnColliderHit", 2); }
void ColliderHitReward::OnDisable() { Listen(false, Player::Statics().ColliderBroken, this, "OnColliderHit", 2); }
void ColliderHitReward::OnColliderHit(Player* player, ContactInfo contact)
{
    // Two lookups decide the award: the collider's name picks the table, then the player's mount
    // picks the variant in it. A mount without a variant still earns the table's default.
    if (ColliderRewardTable* table = FirstByKey(Tables, ColliderName(contact.Collider)))
        AwardEntry(Combo, table->Select(player));
}

// ---------------------------------------------------------------------------
// Bounces

void BounceReward::OnEnable()
{
    // The two events work together: a contact makes a collider pending, and a later contact or a
    // takeoff settles it.
    Listen(true, Player::Statics().ContactMade, this, "OnSurfaceContact", 2);
    Listen(true, Player::Statics().TookOff, this, "OnTookOff", 1);
}
void BounceReward::OnDisable()
{
    Listen(false, Player::Statics().ContactMade, this, "OnSurfaceContact", 2);
    Listen(false, Player::Statics().TookOff, this, "OnTookOff", 1);
}
// A first touch from above only stores the collider. After that, a takeoff, or a contact with
// something else that is not itself a bounce, tries to pay for it. Touching the same collider
// again changes nothing, and a bounce on a second collider replaces the first without an award for
// it.
void BounceReward::OnSurfaceContact(Player* player, ContactInfo contact)
{
    if (IsBounceContact(player, contact, Pending))
    {
        Pending = contact.Collider;
        return;
    }
    if (!QE::Object::CompareObjects(contact.Collider, Pending) && Exists(Pending))
        Award(player);
}
void BounceReward::OnTookOff(Player* player)
{
    if (Exists(Pending))
        Award(player);
}
void BounceReward::Award(Player* player)
{
    BounceEntry* entry = BounceEntryFor(Entries, Pending, player);
    // Pending stays set when no entry fits, so the same collider is looked up again at the next
    // takeoff or settling contact, possibly at another speed.
    if (entry == nullptr)
        return;
    AwardEntry(Combo, SelectVariant(entry->Variants, entry->Default, player));
    Pending = nullptr;
}

// The event belongs to the class and not to one component, so its listeners hear of bounces from
// every instance of this rule.
BounceRewardWithEventStatics& BounceRewardWithEvent::Statics()
{
    return *mrt::StaticFields<BounceRewardWithEventStatics>(mrt::GetClass<BounceRewardWithEvent>());
}
void BounceRewardWithEvent::OnEnable()
{
    Listen(true, Player::Statics().ContactMade, this, "OnSurfaceContact", 2);
    Listen(true, Player::Statics().TookOff, this, "OnTookOff", 1);
}
void BounceRewardWithEvent::OnDisable()
{
    Listen(false, Player::Statics().ContactMade, this, "OnSurfaceContact", 2);
    Listen(false, Player::Statics().TookOff, this, "OnTookOff", 1);
}
// Goes through the same steps as BounceReward, but tells Award that a contact ended the bounce.
// Such a bounce is paid whatever the entry's AwardOnTakeoff says.
void BounceRewardWithEvent::OnSurfaceContact(Player* player, ContactInfo contact)
{
    if (IsBounceContact(player, contact, Pending))
    {
        Pending = contact.Collider;
        return;
    }
    if (!QE::Object::CompareObjects(contact.Collider, Pending) && Exists(Pending))
        Award(player, false);
}
void BounceRewardWithEvent::OnTookOff(Player* player)
{
    if (Exists(Pending))
        Award(player, true);
}
void BounceRewardWithEvent::Award(Player* player, bool takeoff)
{
    BounceEventEntry* entry = BounceEntryFor(Entries, Pending, player);
    // The bounce is used up before any test, and the copy keeps its collider for the listeners.
    // For example, a takeoff from a collider whose entry has AwardOnTakeoff off earns nothing, and
    // a later contact cannot claim that bounce either.
    SlopeCollider* bounced = Pending;
    Pending = nullptr;
    if (entry == nullptr || (takeoff && !entry->AwardOnTakeoff))
        return;
    AwardEntry(Combo, SelectVariant(entry->Variants, entry->Default, player));
    // Raised after the points are given, and only for a bounce that was paid. Without listeners
    // the event is null, hence the test.
    if (Statics().BounceRewarded != nullptr)
        Statics().BounceRewarded->Invoke(player, bounced);
}

// ---------------------------------------------------------------------------
// Coin streaks

CoinStreakStatics& CoinStreak::Statics() { return *mrt::StaticFields<CoinStreakStatics>(mrt::GetClass<CoinStreak>()); }

// With these values six coins in a row make a streak, each less than 2 units along x from the one
// before.
void CoinStreak::Constructor()
{
    StreakLength = 6;
    MaxGap = 2.0f;
    Rewards = NoEntries<StreakRewardEntry>();
}
void CoinStreak::OnEnable() { Listen(true, Coin::Statics().Collected, this, "OnCoinCollected", 2); }
void CoinStreak::OnDisable() { Listen(false, Coin::Statics().Collected, this, "OnCoinCollected", 2); }

void CoinStreak::OnCoinCollected(Player* player, Coin* coin)
{
    QE::Transform* at = Checked(player)->get_transform();
    // While a magnet instance exists, a coin shows its effect but neither extends nor breaks the
    // streak: Count and LastX keep their values.
    if (Magnet::get_Instance() != nullptr)
    {
        InstanceUtils::InstantiateUnder(CollectEffect, at, false, true);
        return;
    }
    // A coin that is not streakable is passed over in the same way, with the special effect in
    // place of the usual one.
    if (!Checked(coin)->Streakable)
    {
        InstanceUtils::InstantiateUnder(SpecialEffect, at, false, true);
        return;
    }
    const float x = coin->get_transform()->get_position().x;
    // Only x is compared, and strictly. With LastX at 10 and a MaxGap of 2, a coin at 11.5 extends
    // the streak, while one at 12 starts a new streak with Count at 1. The difference is signed,
    // so a coin at a smaller x extends it too.
    if (x - LastX < MaxGap)
    {
        ++Count;
        if (Count >= StreakLength)
        {
            // The celebration, the special effect and the event come with each full streak. Only
            // the points depend on an entry, which is looked up by the name of the coin that
            // completed the streak.
            player->Celebrate();
            if (StreakRewardEntry* entry = FirstByKey(Rewards, coin->Name))
                AwardEntry(Combo, entry);
            // Back to 0 and not 1, because the completing coin does not count toward the next
            // streak: with a length of 6, twelve close coins make two streaks.
            Count = 0;
            InstanceUtils::InstantiateUnder(SpecialEffect, at, false, true);
            if (Statics().StreakCompleted != nullptr)
                Statics().StreakCompleted->Invoke(player, coin);
            // This path returns before the shared update at the end, so it has to store the
            // position itself. Otherwise the next gap would be measured from the coin before this
            // one.
            LastX = x;
            return;
        }
    }
    else
        Count = 1;
    InstanceUtils::InstantiateUnder(CollectEffect, at, false, true);
    LastX = x;
}

// ---------------------------------------------------------------------------
// Form changes, barriers, near misses, contacts

void FormChangeReward::OnEnable() { Listen(true, Player::Statics().FormReplaced, this, "OnTransformed", 2); }
void FormChangeReward::OnDisable() { Listen(false, Player::Statics().FormReplaced, this, "OnTransformed", 2); }
// The new form's name picks the entry; the state of both forms then picks one of its four rewards.
// A form without an entry earns nothing.
void FormChangeReward::OnTransformed(Player* oldForm, Player* newForm)
{
    FormChangeEntry* entry = FirstByKey(Entries, Checked(newForm)->get_Name());
    if (entry == nullptr)
        return;
    // One body on the ground is enough for a ground change, so the air rewards need both forms to
    // be off the ground.
    const bool ground = Checked(Player::CallGetBody(Checked(oldForm)))->get_IsGrounded() ||
                        Checked(Player::CallGetBody(newForm))->get_IsGrounded();
    // Being mounted is judged by the old form. A player who leaves the mounted form in mid-air,
    // with the new form airborne too, gets MountedAir.
    const bool mounted = mrt::IsInstance(oldForm, mrt::GetClass<PlayerSkierMounted>()) != nullptr;
    FormReward* reward = mounted ? (ground ? entry->MountedGround : entry->MountedAir) : (ground ? entry->Ground : entry->Air);
    Checked(Combo)->Award(Checked(reward)->Text, 1, reward->Points);
}

MountedBarrierRewardStatics& MountedBarrierReward::Statics()
{
    return *mrt::StaticFields<MountedBarrierRewardStatics>(mrt::GetClass<MountedBarrierReward>());
}
void MountedBarrierReward::OnEnable() { Listen(true, SwingBarrier::Statics().Triggered, this, "OnBarrierTriggered", 2); }
void MountedBarrierReward::OnDisable()
{
    Listen(false, SwingBarrier::Statics().Triggered, this, "OnBarrierTriggered", 2);
}
void MountedBarrierReward::OnBarrierTriggered(Player* player, SwingBarrier*)
{
    // The mount's name serves as the entry key, so a player without one has nothing to look up and
    // earns nothing.
    mrt::String* mount = MountNameOf(player);
    if (mount == nullptr)
        return;
    BarrierRewardEntry* entry = FirstByKey(Entries, mount);
    // The run score has to reach 10 first: a barrier at 9.9 pays nothing, one at exactly 10 pays.
    // The controller is asked only after an entry has matched.
    if (entry == nullptr || Checked(GameController::get_Instance())->get_RunScore() < 10.0f)
        return;
    // Listeners run before the combo gets the points, the reverse of the bounce, streak and
    // near-miss rules. Moving this call would change what a listener finds in the combo.
    if (Statics().Rewarded != nullptr)
        Statics().Rewarded->Invoke(player, entry);
    AwardEntry(Combo, entry);
}

NearMissRewardStatics& NearMissReward::Statics()
{
    return *mrt::StaticFields<NearMissRewardStatics>(mrt::GetClass<NearMissReward>());
}
// Both distances start at 10, so there is no band between them and going just past 10 ends the
// approach. Setting FarDistance above NearDistance opens a band where the time neither grows nor
// is lost.
void NearMissReward::Constructor()
{
    NearDistance = 10.0f;
    FarDistance = 10.0f;
    MinTime = 0.5f;
    Points = 400.0f;
    Text = mrt::StringNew(GameLiterals::kNearMissRewardText);
}
// Adds up the time the current player spends near the finish zone and pays once the player is far
// enough away again. Nothing is paid while the player is still near.
void NearMissReward::Update()
{
    Player* player = Player::get_Current();
    FinishZone* front = FinishZone::get_Instance();
    // Any of these cases throws away the time gathered so far without an award, so switching to a
    // belly slide or a timed form in the middle of an approach forfeits it.
    if (!Exists(player) || IsLive<PlayerSkierBellyslide>(player) || IsLive<PlayerSkierTimed>(player) || !Exists(front))
    {
        TimeNear = 0.0f;
        return;
    }
    const float d =
        QE::Vector3::Distance(player->get_transform()->get_position(), front->get_transform()->get_position());
    if (d <= NearDistance)
        TimeNear += QE::Time::get_deltaTime();
    else if (d >= FarDistance)
    {
        // For example, 0.6 seconds spent at a distance of 8 and then a distance of 10.2 pays 400
        // points with the default settings. The reset below makes later far frames fail this test,
        // so one approach pays once; that relies on a MinTime above 0.
        if (TimeNear >= MinTime)
        {
            Checked(Combo)->Award(Text, 1, Points);
            if (Statics().NearMiss != nullptr)
                Statics().NearMiss->Invoke(player);
        }
        // Cleared after a short approach as well, so several brief ones do not add up to MinTime.
        TimeNear = 0.0f;
    }
}

void ContactReward::OnEnable() { Listen(true, Player::Statics().ObjectTouched, this, "OnObjectContact", 3); }
void ContactReward::OnDisable() { Listen(false, Player::Statics().ObjectTouched, this, "OnObjectContact", 3); }
void ContactReward::OnObjectContact(Player*, Player* registered, ContactObject* object)
{
    ContactEntry* entry = FirstByKey(Entries, Checked(object)->Name);
    if (entry == nullptr)
        return;
    Checked(registered);
    // The entry chooses which single test applies: either the registered player has the object's
    // name, or the player is invulnerable. Invulnerability alone does not satisfy an entry that
    // requires the name.
    const bool awards = entry->RequireAcceptedName ? registered->HasName(object->Name) : registered->get_IsInvulnerable();
    if (awards)
        Checked(Combo)->Award(entry->Text, 1, entry->Points);
}

// ---------------------------------------------------------------------------
// Every-match rules

void SnowballReward::OnEnable() { Listen(true, PlayerSnowball::Statics().Unrolled, this, "OnUnrolled", 2); }
void SnowballReward::OnDisable() { Listen(false, PlayerSnowball::Statics().Unrolled, this, "OnUnrolled", 2); }
// The key is the name of the first player passed in; the second is ignored. This rule and the two
// below go by names alone, so a mount makes no difference to them.
void SnowballReward::OnUnrolled(Player* snowball, Player*) { AwardEvery(Combo, Entries, Checked(snowball)->get_Name()); }

void BonusPickupReward::OnEnable() { Listen(true, BonusPickup::Statics().Taken, this, "OnBonusTaken", 2); }
void BonusPickupReward::OnDisable() { Listen(false, BonusPickup::Statics().Taken, this, "OnBonusTaken", 2); }
void BonusPickupReward::OnBonusTaken(Player*, BonusPickup* pickup) { AwardEvery(Combo, Entries, Checked(pickup)->Name); }

void InteractionReward::OnEnable() { Listen(true, PlayerInteractionTrigger::Statics().Converted, this, "OnConverted", 2); }
void InteractionReward::OnDisable()
{
    Listen(false, PlayerInteractionTrigger::Statics().Converted, this, "OnConverted", 2);
}
// The trigger's name is the key, and the player who set it off has no influence on the award.
void InteractionReward::OnConverted(PlayerInteractionTrigger* trigger, Player*)
{
    AwardEvery(Combo, Entries, Checked(trigger)->Name);
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(BounceRewardedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "BounceRewardedHandler")
{
    // The signature on the next line repeats the parameters of Invoke, so a change to the handler
    // has to be made in both places.
    c.Method<&BounceRewardedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, SlopeCollider*)>(c);
}
MRT_CLASS(StreakCompletedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "StreakCompletedHandler")
{
    c.Method<&StreakCompletedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Coin*)>(c);
}
MRT_CLASS(MountedBarrierRewardedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "MountedBarrierRewardedHandler")
{
    c.Method<&MountedBarrierRewardedHandler::Invoke>("Invoke", kNewVirtual);
    // Listeners receive the entry as a plain RewardEntry, though the rule passes its own
    // BarrierRewardEntry.
    mrt::RegisterAsyncInvoke<void(Player*, RewardEntry*)>(c);
}
MRT_CLASS(NearMissHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "NearMissHandler")
{
    c.Method<&NearMissHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*)>(c);
}

// Registers a record kind with RewardEntry as its base, which already registers the three fields,
// so only the constructor is added. A new kind needs a line here as well as one in the defaults
// above.
#define QUARN_REWARD_ENTRY_CLASS(Kind)                                                                                 \
    MRT_CLASS(Kind, RewardEntry, GameLiterals::kImage, "", #Kind)                                                      \
    {                                                                                                                  \
        c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);                                                \
        c.Method<&Kind::Constructor>(".ctor", kCtor);                                                                  \
    }
QUARN_REWARD_ENTRY_CLASS(PickupRewardEntry)
QUARN_REWARD_ENTRY_CLASS(ColliderRewardEntry)
QUARN_REWARD_ENTRY_CLASS(BounceRewardEntry)
QUARN_REWARD_ENTRY_CLASS(StreakRewardEntry)
QUARN_REWARD_ENTRY_CLASS(BarrierRewardEntry)
QUARN_REWARD_ENTRY_CLASS(SnowballRewardEntry)
QUARN_REWARD_ENTRY_CLASS(BonusRewardEntry)
QUARN_REWARD_ENTRY_CLASS(InteractionRewardEntry)
#undef QUARN_REWARD_ENTRY_CLASS

MRT_CLASS(ColliderRewardTable, KeyedRewardTable, GameLiterals::kImage, "", "ColliderRewardTable")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    // Key, Variants and Default come from the registration of the base table; the constructor is
    // what differs.
    c.Method<&ColliderRewardTable::Constructor>(".ctor", kCtor);
}

MRT_CLASS(BounceEntry, mrt::Object, GameLiterals::kImage, "", "BounceEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Key", &BounceEntry::Key);
    c.Field("MinSpeed", &BounceEntry::MinSpeed);
    c.Field("Variants", &BounceEntry::Variants);
    c.Field("Default", &BounceEntry::Default);
    c.Method<&BounceEntry::Constructor>(".ctor", kCtor);
}
MRT_CLASS(BounceEventEntry, BounceEntry, GameLiterals::kImage, "", "BounceEventEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    // The only field added here, since the other four are registered with BounceEntry.
    c.Field("AwardOnTakeoff", &BounceEventEntry::AwardOnTakeoff);
    c.Method<&BounceEventEntry::Constructor>(".ctor", kCtor);
}
// Has no key, because FormChangeReward picks it by situation and not by name.
MRT_CLASS(FormReward, mrt::Object, GameLiterals::kImage, "", "FormReward")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Text", &FormReward::Text);
    c.Field("Points", &FormReward::Points);
    c.Method<&FormReward::Constructor>(".ctor", kCtor);
}
MRT_CLASS(FormChangeEntry, mrt::Object, GameLiterals::kImage, "", "FormChangeEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Key", &FormChangeEntry::Key);
    c.Field("Ground", &FormChangeEntry::Ground);
    c.Field("MountedGround", &FormChangeEntry::MountedGround);
    c.Field("Air", &FormChangeEntry::Air);
    c.Field("MountedAir", &FormChangeEntry::MountedAir);
    c.Method<&FormChangeEntry::Constructor>(".ctor", kCtor);
}
MRT_CLASS(ContactEntry, mrt::Object, GameLiterals::kImage, "", "ContactEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Key", &ContactEntry::Key);
    c.Field("Text", &ContactEntry::Text);
    c.Field("Points", &ContactEntry::Points);
    c.Field("RequireAcceptedName", &ContactEntry::RequireAcceptedName);
    c.Method<&ContactEntry::Constructor>(".ctor", kCtor);
}

// Covers what the subscribing rules have in common. It expects the registration variable c in
// scope, and each rule adds its own handlers after it.
#define QUARN_RULE_CALLBACKS(Rule)                                                                                     \
    c.Method<&Rule::Constructor>(".ctor", kCtor);                                                                      \
    c.Method<&Rule::OnEnable>("OnEnable", mrt::kMethodPrivate);                                                        \
    c.Method<&Rule::OnDisable>("OnDisable", mrt::kMethodPrivate);

// OnPickedUp has to stay registered under this name and with two parameters, because subscribing
// looks it up by exactly those. The same holds for the handlers of the rules below.
MRT_CLASS(PickupReward, QE::MonoBehaviour, GameLiterals::kImage, "", "PickupReward")
{
    c.Field("Combo", &PickupReward::Combo);
    c.Field("Entries", &PickupReward::Entries);
    QUARN_RULE_CALLBACKS(PickupReward)
    c.Method<&PickupReward::OnPickedUp>("OnPickedUp", mrt::kMethodPrivate);
}
MRT_CLASS(ColliderHitReward, QE::MonoBehaviour, GameLiterals::kImage, "", "ColliderHitReward")
{
    c.Field("Combo", &ColliderHitReward::Combo);
    c.Field("Tables", &ColliderHitReward::Tables);
    QUARN_RULE_CALLBACKS(ColliderHitReward)
    c.Method<&ColliderHitReward::OnColliderHit>("OnColliderHit", mrt::kMethodPrivate);
}
MRT_CLASS(BounceReward, QE::MonoBehaviour, GameLiterals::kImage, "", "BounceReward")
{
    c.Field("Combo", &BounceReward::Combo);
    c.Field("Entries", &BounceReward::Entries);
    // Registered as running state, so a half-finished bounce is not stored with the settings.
    c.Field("Pending", &BounceReward::Pending, kState);
    QUARN_RULE_CALLBACKS(BounceReward)
    c.Method<&BounceReward::OnSurfaceContact>("OnSurfaceContact", mrt::kMethodPrivate);
    c.Method<&BounceReward::OnTookOff>("OnTookOff", mrt::kMethodPrivate);
    c.Method<&BounceReward::Award>("Award");
}
MRT_CLASS(BounceRewardWithEvent, QE::MonoBehaviour, GameLiterals::kImage, "", "BounceRewardWithEvent")
{
    c.Field("Combo", &BounceRewardWithEvent::Combo);
    c.Field("Entries", &BounceRewardWithEvent::Entries);
    c.Field("Pending", &BounceRewardWithEvent::Pending, kState);
    c.StaticField("BounceRewarded", &BounceRewardWithEventStatics::BounceRewarded);
    QUARN_RULE_CALLBACKS(BounceRewardWithEvent)
    c.Method<&BounceRewardWithEvent::OnSurfaceContact>("OnSurfaceContact", mrt::kMethodPrivate);
    c.Method<&BounceRewardWithEvent::OnTookOff>("OnTookOff", mrt::kMethodPrivate);
    c.Method<&BounceRewardWithEvent::Award>("Award");
}
MRT_CLASS(CoinStreak, QE::MonoBehaviour, GameLiterals::kImage, "", "CoinStreak")
{
    c.Field("Combo", &CoinStreak::Combo);
    c.Field("StreakLength", &CoinStreak::StreakLength);
    c.Field("MaxGap", &CoinStreak::MaxGap);
    c.Field("Rewards", &CoinStreak::Rewards);
    c.Field("CollectEffect", &CoinStreak::CollectEffect);
    c.Field("SpecialEffect", &CoinStreak::SpecialEffect);
    // Count and LastX are progress within a run, while the fields above them are settings.
    c.Field("Count", &CoinStreak::Count, kState);
    c.Field("LastX", &CoinStreak::LastX, kState);
    c.StaticField("StreakCompleted", &CoinStreakStatics::StreakCompleted);
    QUARN_RULE_CALLBACKS(CoinStreak)
    c.Method<&CoinStreak::OnCoinCollected>("OnCoinCollected", mrt::kMethodPrivate);
}
MRT_CLASS(FormChangeReward, QE::MonoBehaviour, GameLiterals::kImage, "", "FormChangeReward")
{
    c.Field("Combo", &FormChangeReward::Combo);
    c.Field("Entries", &FormChangeReward::Entries);
    QUARN_RULE_CALLBACKS(FormChangeReward)
    c.Method<&FormChangeReward::OnTransformed>("OnTransformed", mrt::kMethodPrivate);
}
MRT_CLASS(MountedBarrierReward, QE::MonoBehaviour, GameLiterals::kImage, "", "MountedBarrierReward")
{
    c.Field("Combo", &MountedBarrierReward::Combo);
    c.Field("Entries", &MountedBarrierReward::Entries);
    c.StaticField("Rewarded", &MountedBarrierRewardStatics::Rewarded);
    QUARN_RULE_CALLBACKS(MountedBarrierReward)
    c.Method<&MountedBarrierReward::OnBarrierTriggered>("OnBarrierTriggered", mrt::kMethodPrivate);
}
MRT_CLASS(NearMissReward, QE::MonoBehaviour, GameLiterals::kImage, "", "NearMissReward")
{
    c.Field("Combo", &NearMissReward::Combo);
    c.Field("NearDistance", &NearMissReward::NearDistance);
    c.Field("FarDistance", &NearMissReward::FarDistance);
    c.Field("MinTime", &NearMissReward::MinTime);
    c.Field("Points", &NearMissReward::Points);
    c.Field("Text", &NearMissReward::Text);
    c.Field("TimeNear", &NearMissReward::TimeNear, kState);
    c.StaticField("NearMiss", &NearMissRewardStatics::NearMiss);
    // This rule subscribes to no event and has no enable or disable step, so it registers its
    // constructor itself and not through the shared macro.
    c.Method<&NearMissReward::Constructor>(".ctor", kCtor);
    c.Method<&NearMissReward::Update>("Update", mrt::kMethodPrivate);
}
MRT_CLASS(ContactReward, QE::MonoBehaviour, GameLiterals::kImage, "", "ContactReward")
{
    c.Field("Combo", &ContactReward::Combo);
    c.Field("Entries", &ContactReward::Entries);
    QUARN_RULE_CALLBACKS(ContactReward)
    c.Method<&ContactReward::OnObjectContact>("OnObjectContact", mrt::kMethodPrivate);
}
MRT_CLASS(SnowballReward, QE::MonoBehaviour, GameLiterals::kImage, "", "SnowballReward")
{
    c.Field("Combo", &SnowballReward::Combo);
    c.Field("Entries", &SnowballReward::Entries);
    QUARN_RULE_CALLBACKS(SnowballReward)
    c.Method<&SnowballReward::OnUnrolled>("OnUnrolled", mrt::kMethodPrivate);
}
MRT_CLASS(BonusPickupReward, QE::MonoBehaviour, GameLiterals::kImage, "", "BonusPickupReward")
{
    c.Field("Combo", &BonusPickupReward::Combo);
    c.Field("Entries", &BonusPickupReward::Entries);
    QUARN_RULE_CALLBACKS(BonusPickupReward)
    c.Method<&BonusPickupReward::OnBonusTaken>("OnBonusTaken", mrt::kMethodPrivate);
}
MRT_CLASS(InteractionReward, QE::MonoBehaviour, GameLiterals::kImage, "", "InteractionReward")
{
    c.Field("Combo", &InteractionReward::Combo);
    c.Field("Entries", &InteractionReward::Entries);
    QUARN_RULE_CALLBACKS(InteractionReward)
    c.Method<&InteractionReward::OnConverted>("OnConverted", mrt::kMethodPrivate);
}
#undef QUARN_RULE_CALLBACKS
} // namespace Game
