#pragma once
// The script component every form of the player character derives from. It
// owns what the forms share: the moving body it steers, protection after
// hits, the boost companion, the gear slots, the passengers that follow it,
// the finish test against the pursuing front, and the static events through
// which the current main player announces what happens to it. It integrates
// no motion itself: the MotionBody on the same object does, and the player
// reacts to its contacts and runs its timers in its own fixed step.
//
// The forms override the managed virtual operations (slot order below); C++
// callers reach the overrides through the Call* helpers.
#include "game/gameplay/player/Boost.h"
#include "game/gameplay/player/ContactObject.h"
#include "game/gameplay/player/Gear.h"
#include "game/gameplay/player/PlayerEvents.h"
#include "game/gameplay/rig/MotionBody.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct SoundAsset;
struct SoundEmitter;
struct PlayerInteractionTrigger;
using PlayerList = mrt::corlib::List<Player*>;
using SoundAssetArray = mrt::ArrayOf<SoundAsset*>;
using GearItemList = mrt::corlib::List<GearItem*>;

struct PlayerStatics
{
    Player* Current;
    PlayerHandler* Landed;
    PlayerHandler* Crashed;
    PlayerHitHandler* ContactMade;
    PlayerHitHandler* ColliderBroken;
    PlayerHandler* TookOff;
    PlayerSwitchedHandler* FormChanged;
    PlayerPairHandler* Wiped;
    PlayerHandler* CrashIgnored;
    PlayerRideHandler* RideEntered;
    PlayerHandler* FlipDone;
    PlayerObjectHandler* FormReplaced;
    PlayerSkierMountedHandler* MountedAction;
    PlayerHandler* Mounted;
    PlayerContactHandler* ObjectTouched;
    PlayerReservedHandler* Reserved;
    PlayerPickupHandler* GearPickedUp;
    PlayerValueHandler* BoostTierChanged;
    PlayerList* Active;
};

struct Player : QuarnEngine::MonoBehaviour
{
    // Settings.
    float spawnProtection;
    bool invulnerable;
    mrt::ArrayOf<mrt::String*>* ignoredObjectIds;
    bool cannotFinish;
    Boost* boostPrefab;
    SoundAssetArray* tierUpVoices;
    float tierUpVoiceChance;
    int32_t baseTier;
    mrt::ArrayOf<GearSlot*>* gearSlots;
    float itemLossLift;
    float hitProtection;
    SoundAssetArray* pickupVoices;
    bool refusesPickups;
    bool interactsWhileProtected;
    mrt::ArrayOf<mrt::String*>* interactionTags;
    PlayerList* mountForms;
    Passenger* riderPrefab;
    float trailSpacing;
    float trailLength;
    // The most points the trail behind the player keeps (its length over
    // its spacing).
    static constexpr int32_t kMaxTrailPoints = 1024;
    bool overrideCameraOffset;
    QuarnEngine::Vector3 cameraOffset;

    // Run-time state.
    MotionBody* body;
    Boost* boost;
    mrt::ArrayOf<QuarnEngine::Vector3>* trail;
    float trailSpacingSquared;
    float protectionTimer;
    float pickupCooldown;
    bool interacting;
    PassengerList* passengers;
    int32_t trailHead;
    int32_t trailCount;
    bool removed;

    static PlayerStatics& Statics();
    static void StaticConstructor();
    void Constructor();

    static Player* get_Current() { return Statics().Current; }
    static PlayerList* GetActive() { return Statics().Active; }

    // Base behaviour of the virtual operations, in slot order.
    mrt::String* get_FormId();
    MotionBody* get_Body() { return body; }
    QuarnEngine::Vector3 get_FocusPosition();
    SoundEmitter* get_Sounds() { return nullptr; }
    bool get_CanChargeBoost() { return false; }
    bool get_IsProtected();
    int32_t get_BoostTier();
    bool CanBoostTo(int32_t tier);
    int32_t get_Input() { return 0; }
    void set_Input(int32_t) {}
    void SetBoostCharge(float fraction);
    bool BoostUp(int32_t tier);
    void HoldBoost();
    void Hit(int32_t, float) {}
    bool Crash() { return false; }
    bool EnterRide(QuarnEngine::Component*) { return false; }
    bool FilterContact(ContactInfo contact);
    void OnContact(ContactInfo contact);
    bool TouchObject(ContactObject* object);
    bool get_CanFinish();
    void OnDismounted() {}
    // Not removed or busy, not protected unless forced or the trigger ignores
    // protection, the trigger takes a player now, and its name is one of the
    // interaction tags.
    bool CanInteract(PlayerInteractionTrigger* trigger, bool force);
    Player* OnReplaced(Player* newPlayer) { return newPlayer; }
    // No form of the base bounces off a contact object or carries a trigger
    // along; a barrier that knocks a listed mount does nothing to it.
    bool TryBounce(ContactObject*) { return false; }
    QuarnEngine::Object* TryCarry(PlayerInteractionTrigger*, QuarnEngine::Transform*) { return nullptr; }
    void HitBarrier(bool) {}
    void Awake();
    void OnEnable();
    void OnDisable();
    GearItemList* TakeGear();
    void Update() {}
    void FixedUpdate();
    void LateUpdate();
    void OnDrawGizmos();

    // Virtual dispatch of the operations other code calls.
    static mrt::String* CallGetFormId(Player* player);
    static MotionBody* CallGetBody(Player* player);
    static QuarnEngine::Vector3 CallGetFocusPosition(Player* player);
    static SoundEmitter* CallGetSounds(Player* player);
    static bool CallGetCanChargeBoost(Player* player);
    static bool CallGetIsProtected(Player* player);
    static int32_t CallGetBoostTier(Player* player);
    static bool CallCanBoostTo(Player* player, int32_t tier);
    static int32_t CallGetInput(Player* player);
    static void CallSetInput(Player* player, int32_t value);
    static void CallSetBoostCharge(Player* player, float fraction);
    static bool CallBoostUp(Player* player, int32_t tier);
    static void CallHoldBoost(Player* player);
    static void CallHit(Player* player, int32_t flags, float amount);
    static bool CallCrash(Player* player);
    static bool CallEnterRide(Player* player, QuarnEngine::Component* trigger);
    static bool CallTouchObject(Player* player, ContactObject* object);
    static bool CallGetCanFinish(Player* player);
    static bool CallCanInteract(Player* player, PlayerInteractionTrigger* trigger, bool force);
    static Player* CallOnReplaced(Player* player, Player* newPlayer);
    static GearItemList* CallTakeGear(Player* player);
    static bool CallTryBounce(Player* player, ContactObject* object);
    static QuarnEngine::Object* CallTryCarry(Player* player, PlayerInteractionTrigger* trigger,
                                             QuarnEngine::Transform* transform);
    static void CallHitBarrier(Player* player, bool flag);

    // Non-virtual operations.
    bool IsRemoved() const { return removed; }
    void SetRemoved(bool value) { removed = value; }
    float get_ProtectionTimer() const { return protectionTimer; }
    void set_ProtectionTimer(float value) { protectionTimer = value; }
    Boost* get_Boost() { return boost; }
    PassengerList* get_Passengers() { return passengers; }
    bool get_OverrideCameraOffset() const { return overrideCameraOffset; }
    QuarnEngine::Vector3 get_CameraOffset() const { return cameraOffset; }
    bool BoostUpOne() { return CallBoostUp(this, 1); }
    void CrashIfPresent();
    bool EnterRideIfPresent(QuarnEngine::Component* trigger);
    void HandleTouch(ContactObject* object);
    bool IgnoresObject(ContactObject* object);
    mrt::ArrayOf<GearSlot*>* get_GearSlots() { return gearSlots; }
    // Puts the item in the first accepting slot of the form, else of its
    // passengers in order; the spawned instance, or null when refused.
    GearItem* Equip(GearItem* item, bool fromPickup);
    // A gift of a gear item prefab: the equipped instance, or null when the
    // form refuses it.
    GearItem* GiveItem(GearItem* item, bool announce) { return Equip(item, announce); }
    // Equips each item; one that finds no slot falls off at the player.
    void ReapplyGear(GearItemList* items);
    // Drops every item of the form and its passengers, then returns every
    // passenger to the pool, nearest first.
    void DropAllGear();
    // The newest droppable item absorbs a hit: it is dropped and the player
    // hops and is protected. False without such an item.
    bool LoseGearItem();
    bool HasGear(mrt::String* id);
    // The passenger list; the player keeps a new empty one.
    PassengerList* TakePassengers();
    void AddPassengers(PassengerList* list);
    // Each passenger, front first, leaves its release object at its pose and
    // goes back to the pool.
    void ReleasePassengers();
    // The first passenger becomes the player again as its own form, with the
    // gear, the rest of the passengers and the velocity; null without a
    // passenger or its form.
    Player* Dismount();
    // Advances the trail head (wrapping), stores the point there and counts
    // it, up to the ring's length.
    void PushTrailPoint(QuarnEngine::Vector3 point);
    // The general form switch: this form goes back to the pool and the form
    // prefab takes its registry id at the pose, resting on the same ground
    // when useOwnGround or a reference body says so. The body keeps the old
    // velocity unless velocity (turned by the rotation) replaces it; the
    // boost tier, else fallbackTier, and the gear carry over. Passengers and
    // the trail leave with the old form.
    Player* ReplaceWithForm(Player* formPrefab, int32_t fallbackTier, MotionBody* referenceBody, bool useOwnGround,
                            bool announce, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation,
                            QuarnEngine::Vector3 velocity);
    // The first of the trigger's mount forms that this form may mount, with
    // the trigger's mount sound; null while busy or while the pickup cooldown
    // runs.
    Player* TryMount(PlayerInteractionTrigger* trigger, QuarnEngine::Transform* anchor);
    // Becomes the form prefab at the anchor with this form's rider as its
    // first passenger, followed by the old passengers; velocity, boost tier,
    // gear and trail carry over. Null when the prefab is not a mount form or
    // there is no rider.
    Player* Mount(Player* formPrefab, QuarnEngine::Transform* anchor);
    // Whether the name is one of the interaction tags.
    bool HasName(mrt::String* name);
    // The trigger's switch when this form may use it (the form is busy
    // from then on); null otherwise.
    Player* BeginInteraction(PlayerInteractionTrigger* trigger, bool announce);
    // The highest-kind item whose drop object is a trigger this form may use
    // leaves the list and is dropped at the player, and that trigger switches
    // the form. This player when no item serves.
    Player* UseGearInteraction(GearItemList* gear, bool announce);

    // The spellings other callers use for the operations above.
    mrt::String* get_Name() { return CallGetFormId(this); }
    MotionBody* get_MotionBody() { return CallGetBody(this); }
    SoundEmitter* get_Sound() { return CallGetSounds(this); }
    bool get_IsCharging() { return CallGetCanChargeBoost(this); }
    bool get_IsInvulnerable() { return CallGetIsProtected(this); }
    int32_t GetBoostLevel() { return CallGetBoostTier(this); }
    int32_t get_Level() { return CallGetBoostTier(this); }
    bool HasBoostLevel(int32_t tier) { return CallCanBoostTo(this, tier); }
    bool SetBoostLevel(int32_t tier) { return CallBoostUp(this, tier); }
    bool RaiseLevel(int32_t tier) { return CallBoostUp(this, tier); }
    bool Celebrate() { return BoostUpOne(); }
    void EngageBoost() { CallHoldBoost(this); }
    void Contact(ContactObject* object) { HandleTouch(object); }

    // Raises an event for its reported player: only when the event has a
    // subscriber and that player is the current main player.
    template<class D, class... A>
    static void Raise(D* handlers, Player* reported, A... arguments);

private:
    // After a switch: one body step of the new form at once, and the camera
    // follower shifted by the change of the focus position.
    static void SettleCamera(Player* newPlayer, QuarnEngine::Vector3 oldFocus);
    GearItem* EquipInSlots(mrt::ArrayOf<GearSlot*>* slots, GearItem* item, bool fromPickup);
    void PlacePassengers(QuarnEngine::Vector3 anchor);
};
} // namespace Game

#include "game/gameplay/player/PlayerRegistry.h"

namespace Game
{
template<class D, class... A>
void Player::Raise(D* handlers, Player* reported, A... arguments)
{
    if (handlers != nullptr && reported != nullptr && PlayerRegistry::IsCurrentPlayer(reported))
        handlers->Invoke(arguments...);
}
} // namespace Game
