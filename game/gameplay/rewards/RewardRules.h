#pragma once
// The table-driven reward rules: each listens to one or two events, looks
// the event's name up in its entries (the first match, or every match where
// noted) and awards the entry through the combo meter. Some announce their
// awards with events of their own.
#include "game/gameplay/rewards/RewardEntry.h"
#include "game/gameplay/slope/ContactInfo.h"

namespace Game
{
struct BonusPickup;
struct Coin;
struct ContactObject;
struct GearItem;
struct PlayerInteractionTrigger;
struct SlopeCollider;
struct SwingBarrier;

// The default records of the rules (a key, a text and points of their own).
#define QUARN_REWARD_ENTRY_KIND(Kind)                                                                                  \
    struct Kind : RewardEntry                                                                                          \
    {                                                                                                                  \
        void Constructor();                                                                                            \
    };
QUARN_REWARD_ENTRY_KIND(PickupRewardEntry)
QUARN_REWARD_ENTRY_KIND(ColliderRewardEntry)
QUARN_REWARD_ENTRY_KIND(BounceRewardEntry)
QUARN_REWARD_ENTRY_KIND(StreakRewardEntry)
QUARN_REWARD_ENTRY_KIND(BarrierRewardEntry)
QUARN_REWARD_ENTRY_KIND(SnowballRewardEntry)
QUARN_REWARD_ENTRY_KIND(BonusRewardEntry)
QUARN_REWARD_ENTRY_KIND(InteractionRewardEntry)
#undef QUARN_REWARD_ENTRY_KIND

// A collider hit's table: its default awards a smash.
struct ColliderRewardTable : KeyedRewardTable
{
    void Constructor();
};

// Awards a pickup by the item's id.
struct PickupReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<PickupRewardEntry*>* Entries;

    void Constructor() { Entries = NoEntries<PickupRewardEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnPickedUp(Player* player, GearItem* item);
};

// Awards an airborne hit of a collider by its id, in the player's mount
// variant; an unlisted collider awards nothing.
struct ColliderHitReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<ColliderRewardTable*>* Tables;

    void Constructor() { Tables = NoEntries<ColliderRewardTable>(); }
    void OnEnable();
    void OnDisable();
    void OnColliderHit(Player* player, ContactInfo contact);
};

// A collider bounced from, at least at a speed, with awards by mount.
struct BounceEntry : mrt::Object
{
    mrt::String* Key;
    float MinSpeed;
    RewardEntryArray* Variants;
    RewardEntry* Default;

    void Constructor();
};
struct BounceEventEntry : BounceEntry
{
    bool AwardOnTakeoff;

    void Constructor();
};

// A collider touched from above becomes pending; the next contact with
// something else or the take-off awards it. A bounce too slow for every
// entry stays pending for a later contact or take-off.
struct BounceReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<BounceEntry*>* Entries;
    SlopeCollider* Pending;

    void Constructor() { Entries = NoEntries<BounceEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnSurfaceContact(Player* player, ContactInfo contact);
    void OnTookOff(Player* player);
    void Award(Player* player);
};

// (the player, the collider bounced from)
using BounceRewardedHandler = PlayerDelegate<34, Player*, SlopeCollider*>;
struct BounceRewardWithEventStatics
{
    BounceRewardedHandler* BounceRewarded;
};

// The same, announcing each award; a bounce that awards nothing is dropped,
// and an entry may refuse awards at the take-off.
struct BounceRewardWithEvent : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<BounceEventEntry*>* Entries;
    SlopeCollider* Pending;

    static BounceRewardWithEventStatics& Statics();
    void Constructor() { Entries = NoEntries<BounceEventEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnSurfaceContact(Player* player, ContactInfo contact);
    void OnTookOff(Player* player);
    void Award(Player* player, bool takeoff);
};

// (the player, the coin that completed the streak)
using StreakCompletedHandler = PlayerDelegate<35, Player*, Coin*>;
struct CoinStreakStatics
{
    StreakCompletedHandler* StreakCompleted;
};

// Counts streakable coins collected less than the gap apart along the run; a
// full streak boosts the player, awards the coin's entry and is announced.
struct CoinStreak : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    int32_t StreakLength;
    float MaxGap;
    mrt::ArrayOf<StreakRewardEntry*>* Rewards;
    QuarnEngine::GameObject* CollectEffect;
    QuarnEngine::GameObject* SpecialEffect;
    int32_t Count;
    float LastX;

    static CoinStreakStatics& Statics();
    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnCoinCollected(Player* player, Coin* coin);
};

struct FormReward : mrt::Object
{
    mrt::String* Text;
    float Points;

    void Constructor();
};
struct FormChangeEntry : mrt::Object
{
    mrt::String* Key;
    FormReward* Ground;
    FormReward* MountedGround;
    FormReward* Air;
    FormReward* MountedAir;

    void Constructor();
};

// Awards a transformation by the new form's id: on the ground or in the
// air, from a mounted form or not.
struct FormChangeReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<FormChangeEntry*>* Entries;

    void Constructor() { Entries = NoEntries<FormChangeEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnTransformed(Player* oldForm, Player* newForm);
};

// (the mounted player, the entry awarded)
using MountedBarrierRewardedHandler = PlayerDelegate<36, Player*, RewardEntry*>;
struct MountedBarrierRewardStatics
{
    MountedBarrierRewardedHandler* Rewarded;
};

// Awards a barrier a mounted player triggered, by its mount, once the run
// has gone 10 units.
struct MountedBarrierReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<BarrierRewardEntry*>* Entries;

    static MountedBarrierRewardStatics& Statics();
    void Constructor() { Entries = NoEntries<BarrierRewardEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnBarrierTriggered(Player* player, SwingBarrier* barrier);
};

using NearMissHandler = PlayerDelegate<37, Player*>;
struct NearMissRewardStatics
{
    NearMissHandler* NearMiss;
};

// Awards an escape from the pursuing front after the player stayed near it
// long enough.
struct NearMissReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    float NearDistance;
    float FarDistance;
    float MinTime;
    float Points;
    mrt::String* Text;
    float TimeNear;

    static NearMissRewardStatics& Statics();
    void Constructor();
    void Update();
};

struct ContactEntry : mrt::Object
{
    mrt::String* Key;
    mrt::String* Text;
    float Points;
    bool RequireAcceptedName;

    void Constructor();
};

// Awards a touched contact object by its name: when the registered player
// accepts the name, or (without that requirement) while it is protected.
struct ContactReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<ContactEntry*>* Entries;

    void Constructor() { Entries = NoEntries<ContactEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnObjectContact(Player* player, Player* registered, ContactObject* object);
};

// Awards every entry of the unrolled snowball's id.
struct SnowballReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<SnowballRewardEntry*>* Entries;

    void Constructor() { Entries = NoEntries<SnowballRewardEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnUnrolled(Player* snowball, Player* next);
};

// Awards every entry of the taken bonus pickup's name.
struct BonusPickupReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<BonusRewardEntry*>* Entries;

    void Constructor() { Entries = NoEntries<BonusRewardEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnBonusTaken(Player* player, BonusPickup* pickup);
};

// Awards every entry of the converted interaction trigger's name.
struct InteractionReward : QuarnEngine::MonoBehaviour
{
    ComboMeter* Combo;
    mrt::ArrayOf<InteractionRewardEntry*>* Entries;

    void Constructor() { Entries = NoEntries<InteractionRewardEntry>(); }
    void OnEnable();
    void OnDisable();
    void OnConverted(PlayerInteractionTrigger* trigger, Player* player);
};
} // namespace Game
