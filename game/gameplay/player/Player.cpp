/*
 * Keeps a player's timers, gear, passengers and trail, and swaps one player object for another
 * when the form changes. Engine callbacks drive it: Awake prepares body and trail, OnEnable resets
 * the state, FixedUpdate runs the timers and the finish test, and LateUpdate places passengers
 * along the trail. Dismount, Mount and ReplaceWithForm share an order: read the old player's
 * state, take its gear, despawn it, get the new player from PlayerRegistry, then hand things over
 * and shift the camera. OnDisable drops what is still attached, so anything that should survive
 * must be taken before that.
 */
#include "game/gameplay/player/Player.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/services/InstanceUtils.h"
#include "game/services/SoundAsset.h"
#include "game/services/SoundComponents.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtDictionary.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"
#include "scriptapi/math/Mathf.h"
#include <cmath>
#include <cstdio>
#include <algorithm>

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Object;
using QuarnEngine::Quaternion;
using QuarnEngine::Time;
using QuarnEngine::Vector3;

namespace
{
// The new-slot flag makes each of these methods open its own virtual slot in Player. A derived
// class that overrides one registers the same name without that flag.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr float kTrailGizmoRadius = 0.1f;

// Finds a method by its registered name and parameter count, not by its C++ name. A string that
// doesn't match a registration at the end of the file still compiles and shows up only here, as a
// MissingMethodException on first use.
const mrt::MethodInfo* Find(const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<Player>(), name, parameterCount, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}
// Each place that expands this gets its own lambda and so its own static, which means the lookup
// by name runs once per place and later calls reuse the result. The count leaves out the receiver,
// so CanBoostTo(tier) is 1 and get_Body is 0.
#define PLAYER_METHOD(name, count)                                                                                     \
    [] {                                                                                                               \
        static const mrt::MethodInfo* s_Method = Find(name, count);                                                    \
        return s_Method;                                                                                               \
    }()

// Null equals only null. An unset name therefore matches an unset entry of a list but no text, and
// OrdinalEquals is reached only with two real strings.
bool StringsEqual(mrt::String* a, mrt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return mrt::corlib::OrdinalEquals(a, b);
}

// Lets the slot loops run zero times for a null array, so their callers need no check of their
// own.
int32_t SlotCount(mrt::ArrayOf<GearSlot*>* slots) { return slots != nullptr ? int32_t(slots->Length()) : 0; }
} // namespace

// Runs the class constructor before handing out the statics, so that the Active list exists by the
// time a caller reads it.
PlayerStatics& Player::Statics()
{
    mrt::Class* klass = mrt::GetClass<Player>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<PlayerStatics>(klass);
}

void Player::StaticConstructor()
{
    // Goes to the static fields directly, since Statics() would ask for the class constructor
    // again while it is still running.
    mrt::StaticFields<PlayerStatics>(mrt::GetClass<Player>())->Active = NewList<Player>();
}

void Player::Constructor()
{
    spawnProtection = 1.0f;
    tierUpVoiceChance = 0.25f;
    itemLossLift = 10.0f;
    hitProtection = 1.0f;
    // This list and the passenger list start empty rather than null, so AddPassengers and Mount
    // have a list to add to from the start.
    mountForms = NewList<Player>();
    trailSpacing = 0.5f;
    passengers = NewList<Passenger>();
}

// ---------------------------------------------------------------------------
// Virtual dispatch

mrt::String* Player::CallGetFormId(Player* p) { return mrt::CallVirtual<mrt::String*>(PLAYER_METHOD("get_FormId", 0), p); }
// These wrappers dispatch through the runtime, so an override registered by a derived class is the
// one that runs. Code that must respect a form's own behaviour should call the wrapper and not the
// method of the same name, even on this.
MotionBody* Player::CallGetBody(Player* p) { return mrt::CallVirtual<MotionBody*>(PLAYER_METHOD("get_Body", 0), p); }
Vector3 Player::CallGetFocusPosition(Player* p) { return mrt::CallVirtual<Vector3>(PLAYER_METHOD("get_FocusPosition", 0), p); }
SoundEmitter* Player::CallGetSounds(Player* p) { return mrt::CallVirtual<SoundEmitter*>(PLAYER_METHOD("get_Sounds", 0), p); }
bool Player::CallGetCanChargeBoost(Player* p) { return mrt::CallVirtual<bool>(PLAYER_METHOD("get_CanChargeBoost", 0), p); }
bool Player::CallGetIsProtected(Player* p) { return mrt::CallVirtual<bool>(PLAYER_METHOD("get_IsProtected", 0), p); }
int32_t Player::CallGetBoostTier(Player* p) { return mrt::CallVirtual<int32_t>(PLAYER_METHOD("get_BoostTier", 0), p); }
bool Player::CallCanBoostTo(Player* p, int32_t tier) { return mrt::CallVirtual<bool>(PLAYER_METHOD("CanBoostTo", 1), p, tier); }
int32_t Player::CallGetInput(Player* p) { return mrt::CallVirtual<int32_t>(PLAYER_METHOD("get_Input", 0), p); }
void Player::CallSetInput(Player* p, int32_t value) { mrt::CallVirtual<void>(PLAYER_METHOD("set_Input", 1), p, value); }
void Player::CallSetBoostCharge(Player* p, float fraction)
{
    mrt::CallVirtual<void>(PLAYER_METHOD("SetBoostCharge", 1), p, fraction);
}
bool Player::CallBoostUp(Player* p, int32_t tier) { return mrt::CallVirtual<bool>(PLAYER_METHOD("BoostUp", 1), p, tier); }
void Player::CallHoldBoost(Player* p) { mrt::CallVirtual<void>(PLAYER_METHOD("HoldBoost", 0), p); }
void Player::CallHit(Player* p, int32_t flags, float amount)
{
    mrt::CallVirtual<void>(PLAYER_METHOD("Hit", 2), p, flags, amount);
}
bool Player::CallCrash(Player* p) { return mrt::CallVirtual<bool>(PLAYER_METHOD("Crash", 0), p); }
bool Player::CallEnterRide(Player* p, QuarnEngine::Component* trigger)
{
    return mrt::CallVirtual<bool>(PLAYER_METHOD("EnterRide", 1), p, trigger);
}
bool Player::CallTouchObject(Player* p, ContactObject* object)
{
    return mrt::CallVirtual<bool>(PLAYER_METHOD("TouchObject", 1), p, object);
}
bool Player::CallGetCanFinish(Player* p) { return mrt::CallVirtual<bool>(PLAYER_METHOD("get_CanFinish", 0), p); }
bool Player::CallCanInteract(Player* p, PlayerInteractionTrigger* trigger, bool force)
{
    return mrt::CallVirtual<bool>(PLAYER_METHOD("CanInteract", 2), p, trigger, force);
}
GearItemList* Player::CallTakeGear(Player* p)
{
    return mrt::CallVirtual<GearItemList*>(PLAYER_METHOD("TakeGear", 0), p);
}
Player* Player::CallOnReplaced(Player* p, Player* newPlayer)
{
    return mrt::CallVirtual<Player*>(PLAYER_METHOD("OnReplaced", 1), p, newPlayer);
}
bool Player::CallTryBounce(Player* p, ContactObject* object)
{
    return mrt::CallVirtual<bool>(PLAYER_METHOD("TryBounce", 1), p, object);
}
Object* Player::CallTryCarry(Player* p, PlayerInteractionTrigger* trigger, QuarnEngine::Transform* transform)
{
    return mrt::CallVirtual<Object*>(PLAYER_METHOD("TryCarry", 2), p, trigger, transform);
}
void Player::CallHitBarrier(Player* p, bool flag) { mrt::CallVirtual<void>(PLAYER_METHOD("HitBarrier", 1), p, flag); }

// ---------------------------------------------------------------------------
// Base behaviour

mrt::String* Player::get_FormId()
{
    // A literal: one text for every call (the run's statistics and effects
    // ask for it each frame).
    static mrt::String* const s_Id = mrt::StringNew(GameLiterals::kPlayerFormId);
    return s_Id;
}

// The last passenger in the list is the focus, so adding or taking passengers moves it. The form
// switches rely on this: they read the focus before taking passengers and compare it again after
// giving them back.
Vector3 Player::get_FocusPosition()
{
    const int32_t count = ListCount(passengers);
    if (count > 0)
        return ListAt(passengers, count - 1)->get_transform()->get_position();
    return get_transform()->get_position();
}

// Any one of the three sources is enough. CanInteract is narrower: it looks at protectionTimer
// alone, so an active boost or the invulnerable flag doesn't keep a trigger from working.
bool Player::get_IsProtected() { return invulnerable || protectionTimer > 0.0f || (Exists(boost) && boost->IsActive()); }

// Without a boost object the tier is the fixed baseTier, and both CanBoostTo and BoostUp then
// answer false for every tier.
int32_t Player::get_BoostTier() { return Exists(boost) ? boost->get_Level() : baseTier; }

bool Player::CanBoostTo(int32_t tier) { return Exists(boost) && boost->HasLevel(tier); }

void Player::SetBoostCharge(float fraction)
{
    if (Exists(boost))
        boost->SetCharge(fraction);
}

// A missing boost or a level that SetLevel refuses ends the call before any voice, timer or event.
// On success the order matters: the voice depends on the protection still running, and only
// afterwards is that protection cleared.
bool Player::BoostUp(int32_t tier)
{
    if (!Exists(boost) || !boost->SetLevel(tier))
        return false;
    SoundEmitter* sounds = CallGetSounds(this);
    // The voice stays silent while protection is running, and otherwise plays by chance: a
    // tierUpVoiceChance of 0.25 lets about one boost in four speak. The voice list must hold an
    // entry even when a gear item supplies the sound.
    if (protectionTimer <= 0.0f && Exists(sounds) && tierUpVoices != nullptr && tierUpVoices->Length() > 0 &&
        QuarnEngine::Random::get_value() <= tierUpVoiceChance)
    {
        SoundAsset* voice = nullptr;
        // Searches from the last slot down and stops at the first item with a voice, so gear in a
        // later slot wins over gear in an earlier one.
        for (int32_t i = SlotCount(gearSlots) - 1; i >= 0 && voice == nullptr; --i)
        {
            GearItem* instance = gearSlots->Items()[i]->instance;
            if (Exists(instance) && Exists(instance->voice))
                voice = instance->voice;
        }
        if (voice != nullptr)
            sounds->PlayAssetOnce(voice);
        else
            sounds->PlayRandomOnce(tierUpVoices);
    }
    // Ends any running protection, including the spawn protection that OnEnable gave. A caller
    // that wants the player protected after a boost has to set the timer after this call.
    protectionTimer = 0.0f;
    // Listeners get the level the boost reports, read after the change, and not the tier that was
    // asked for.
    Raise(Statics().BoostTierChanged, this, this, boost->get_Level());
    return true;
}

void Player::HoldBoost()
{
    if (Exists(boost))
        boost->Engage();
}

// Answers false only when the contact has just broken the collider. A removed player, a missing
// collider, a grounded body or too slow an impact all answer true and change nothing.
bool Player::FilterContact(ContactInfo contact)
{
    if (removed || !Exists(contact.Collider))
        return true;
    if (body->get_IsGrounded())
        return true;
    SlopeCollider* collider = contact.Collider;
    // The impact speed is negated before the comparison: with breakSpeed 8, an ImpactSpeed of -10
    // breaks the collider, while -6 or any positive speed does not. Because the test is written as
    // a negated less-than, a speed that is not a number also leaves the collider whole.
    if (!(collider->breakSpeed < -contact.ImpactSpeed))
        return true;
    collider->Break(contact, body);
    Raise(Statics().ColliderBroken, this, this, contact);
    // The broken collider may share its object with a ContactObject, and then counts as a touch as
    // well. This comes last because the touch can crash or replace the player.
    if (ContactObject* object = collider->get_gameObject()->GetComponent<ContactObject>())
        HandleTouch(object);
    return false;
}

void Player::OnContact(ContactInfo contact) { Raise(Statics().ContactMade, this, this, contact); }

bool Player::TouchObject(ContactObject* object)
{
    // An ignored object neither hits nor crashes the player, but the answer is still true, so
    // HandleTouch goes on to raise ObjectTouched and to tell the object.
    if (IgnoresObject(object))
        return true;
    if (StringsEqual(object->Name, mrt::StringNew(GameLiterals::kDeadlyObjectId)))
        CrashIfPresent();
    else
        CallHit(this, 1, object->ContactSpeed);
    return true;
}

// Needs a grounded body whose last contact has no collider object, and the registry id 0. Players
// with other ids therefore never reach the finish through this base version.
bool Player::get_CanFinish()
{
    if (cannotFinish || !body->get_IsGrounded())
        return false;
    if (Exists(body->get_LastContact().Collider))
        return false;
    return PlayerRegistry::GetId(this) == 0;
}

// Removal and a running interaction refuse even a forced call. Force skips only the protection
// test; the trigger's own CanTransform and the match of its name against interactionTags still
// apply.
bool Player::CanInteract(PlayerInteractionTrigger* trigger, bool force)
{
    if (removed || interacting)
        return false;
    if (trigger == nullptr || trigger->Transformation == nullptr)
        mrt::RaiseNullReference();
    if (!force && !trigger->Transformation->IgnoresProtection && !interactsWhileProtected && protectionTimer > 0.0f)
        return false;
    if (!trigger->CanTransform(this))
        return false;
    return HasName(trigger->Name);
}

void Player::Awake()
{
    removed = false;
    body = get_gameObject()->GetComponent<MotionBody>();
    if (body == nullptr)
        mrt::RaiseNullReference();
    // Combines with the handlers already on the body instead of replacing them. This belongs in
    // Awake because OnEnable can run again for a pooled object, and combining there would add the
    // same handlers once more.
    body->ContactFilter = static_cast<ContactFilterHandler*>(mrt::DelegateCombine(
        body->ContactFilter,
        mrt::DelegateNew(mrt::GetClass<ContactFilterHandler>(), this, PLAYER_METHOD("FilterContact", 1))));
    body->ContactResolved = static_cast<ContactHandler*>(mrt::DelegateCombine(
        body->ContactResolved, mrt::DelegateNew(mrt::GetClass<ContactHandler>(), this, PLAYER_METHOD("OnContact", 1))));
    if (Exists(boostPrefab))
    {
        boost = InstanceUtils::InstantiateUnder(boostPrefab, get_transform(), true, false);
        if (boost == nullptr)
            mrt::RaiseNullReference();
        boost->SetBody(body);
    }
    // The trail's points, its length over its spacing: a length or spacing
    // that asks for more than the most (or for no number) is damage of the
    // data, and the player keeps no trail.
    const double points = trailSpacing > 0.0f ? std::ceil(double(trailLength) / double(trailSpacing)) : 0.0;
    // The negated form also catches a length that is not a number, as every comparison with it is
    // false. The count is tested as a double, before the conversion to int below could go out of
    // range.
    if (!(points <= double(kMaxTrailPoints)))
    {
        char what[200];
        std::snprintf(what, sizeof(what), "the value %g, which over the spacing %g asks for more than %d trail points: it reads as 0",
                      double(trailLength), double(trailSpacing), int(kMaxTrailPoints));
        ReportDamagedObjectValue(GetInstanceID(), "trailLength", what);
        trailLength = 0.0f;
    }
    // Rounds up so that the trail covers the whole length: 5.2 at a spacing of 0.5 gives 10.4 and
    // so 11 points. A negative length or a spacing of zero gives an empty array, which LateUpdate
    // takes as having no trail.
    const int32_t length = trailSpacing > 0.0f ? std::max(0, Mathf::CeilToInt(trailLength / trailSpacing)) : 0;
    trail = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), length);
    // Kept squared so that LateUpdate can compare squared distances and needs no square root each
    // frame.
    trailSpacingSquared = trailSpacing * trailSpacing;
}

// Resets what belongs to one life, since a pooled object returns with its old field values.
// Setting trailCount to 0 makes the next LateUpdate seed the trail afresh, so no points from the
// earlier place are used. The passenger list needs no reset here because OnDisable has emptied it.
void Player::OnEnable()
{
    ListAdd(Statics().Active, this);
    removed = false;
    pickupCooldown = 0.0f;
    interacting = false;
    protectionTimer = spawnProtection;
    trailHead = 0;
    trailCount = 0;
}

// Undoes the entry in Active, marks the player removed and then drops all gear and passengers.
// Marking comes first, so a touch that arrives during the drop is turned away by HandleTouch.
void Player::OnDisable()
{
    PlayerList* active = Statics().Active;
    const int32_t index = ListIndexOf(active, this);
    if (index >= 0)
        ListRemoveAt(active, index);
    removed = true;
    DropAllGear();
}

namespace
{
// Moves the items out of the slots and into the list, in slot order. Empty slots are skipped, so
// the list holds no entries for them.
void DetachInto(mrt::ArrayOf<GearSlot*>* slots, GearItemList* taken)
{
    for (int32_t i = 0; i < SlotCount(slots); ++i)
        if (Exists(slots->Items()[i]->instance))
            ListAdd(taken, slots->Items()[i]->Detach());
}

void DropEach(mrt::ArrayOf<GearSlot*>* slots)
{
    for (int32_t i = 0; i < SlotCount(slots); ++i)
        slots->Items()[i]->Drop();
}

bool HasItemWithId(mrt::ArrayOf<GearSlot*>* slots, mrt::String* id)
{
    for (int32_t i = 0; i < SlotCount(slots); ++i)
    {
        GearItem* instance = slots->Items()[i]->instance;
        if (Exists(instance) && StringsEqual(instance->id, id))
            return true;
    }
    return false;
}
} // namespace

// Collects the player's own gear first and then each passenger's, so it has to run before
// TakePassengers empties the passenger list. The result is never null, only empty when nothing is
// worn.
GearItemList* Player::TakeGear()
{
    GearItemList* taken = NewList<GearItem>();
    DetachInto(gearSlots, taken);
    for (int32_t i = 0; i < ListCount(passengers); ++i)
        DetachInto(ListAt(passengers, i)->gearSlots, taken);
    return taken;
}

void Player::FixedUpdate()
{
    const float dt = Time::get_fixedDeltaTime();
    // Both timers stop at exactly 0, so other methods can read "above 0" as "still running". With
    // 0.01 left and a step of 0.02, the timer ends at 0 and not at -0.01.
    protectionTimer = std::max(0.0f, protectionTimer - dt);
    pickupCooldown = std::max(0.0f, pickupCooldown - dt);
    // The virtual check comes first, so a form can refuse to finish and the zone is then not asked
    // at all. The controller is told on each step on which the player may finish and stands inside
    // the zone.
    if (!CallGetCanFinish(this))
        return;
    FinishZone* front = FinishZone::get_Instance();
    if (!Exists(front) || !front->Contains(get_transform()->get_position()))
        return;
    GameController* controller = GameController::get_Instance();
    if (controller == nullptr)
        mrt::RaiseNullReference();
    controller->OnPlayerFinished(this);
}

// Writes into a ring: trailHead is the newest point and older ones lie at falling indexes,
// wrapping from 0 to the end. With 4 points and the head at 3, the next goes to 0 and replaces the
// oldest, while trailCount stays 4. The trail must have at least one point, which both callers
// check.
void Player::PushTrailPoint(Vector3 point)
{
    const int32_t length = int32_t(trail->Length());
    trailHead = trailHead + 1 >= length ? 0 : trailHead + 1;
    trail->Items()[trailHead] = point;
    trailCount = std::min(trailCount + 1, length);
}

void Player::LateUpdate()
{
    const int32_t length = trail != nullptr ? int32_t(trail->Length()) : 0;
    if (length == 0)
        return;
    Vector3* points = trail->Items();
    const Vector3 here = get_transform()->get_position();
    // First frame of a life: the trail is seeded from where things stand now. The head is 0, so
    // the points behind it run down from the end: with length 8, passenger 0 goes to index 7 and
    // passenger 1 to 6. Passengers placed before this frame thus have a path to follow at once.
    if (trailCount == 0)
    {
        trailHead = 0;
        trailCount = 1;
        points[0] = here;
        for (int32_t i = 0; i < ListCount(passengers) && trailCount < length; ++i)
        {
            points[length - 1 - i] = ListAt(passengers, i)->get_transform()->get_position();
            ++trailCount;
        }
    }
    else if (Vector3::SqrMagnitude(here - points[trailHead]) >= trailSpacingSquared)
    {
        // A point is added only after moving at least trailSpacing from the last one, so a player
        // at rest doesn't fill the ring with copies of one place and push out the path its
        // passengers need.
        PushTrailPoint(here);
    }
    // Runs every frame from the current position, not from the last recorded point, so passengers
    // keep moving smoothly between two recordings.
    if (ListCount(passengers) > 0)
        PlacePassengers(here);
}

// Walks back along the trail from the player and puts each passenger at its spacing behind the one
// ahead. For a spacing of 1.0 with the first point 0.3 away and later ones 0.5 apart, it passes
// 0.3 and 0.8 and stops on the next segment at t = (1.0 - 0.8) / 0.5 = 0.4.
void Player::PlacePassengers(Vector3 anchor)
{
    const Vector3* points = trail->Items();
    const int32_t length = int32_t(trail->Length());
    int32_t index = trailHead;
    int32_t visited = 0;
    float travelled = 0.0f;
    for (int32_t p = 0; p < ListCount(passengers); ++p)
    {
        Passenger* passenger = ListAt(passengers, p);
        bool placed = false;
        while (!placed && visited < trailCount)
        {
            const Vector3 current = points[index];
            const float segment = Vector3::Distance(anchor, current);
            if (passenger->spacing <= travelled + segment)
            {
                // The order of the arguments matters. A spacing of 0 with the anchor right on the
                // point gives 0 / 0, and std::max returns its first argument, 0, when the second
                // is not a number. Swapped, the bad value would reach the passenger's position.
                const float t = std::max(0.0f, (passenger->spacing - travelled) / segment);
                const Vector3 at = Vector3::Lerp(anchor, current, t);
                const Vector3 d = current - anchor;
                QuarnEngine::Transform* transform = passenger->get_transform();
                transform->set_position(at);
                // The direction d points back along the path, and turning it by a right angle in
                // the slope's plane gives the up axis. Moving towards +x, d is (-1, 0) and up
                // becomes (0, 1).
                transform->set_rotation(
                    Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f), Vector3::Normalize(Vector3(d.y, -d.x, 0.0f))));
                if (Exists(passenger->link))
                    passenger->link->set_position((anchor + at) * 0.5f);
                // The next passenger is measured from this one. The trail index stays where it is,
                // because the rest of the same segment may still hold the next place.
                anchor = at;
                travelled = 0.0f;
                placed = true;
            }
            else
            {
                travelled += segment;
                anchor = current;
                index = index == 0 ? length - 1 : index - 1;
                ++visited;
            }
        }
        // The recorded path is too short for this passenger. It and all those behind it keep the
        // pose they had.
        if (!placed)
            return;
    }
}

void Player::OnDrawGizmos()
{
    if (trail == nullptr || trailCount < 2)
        return;
    QuarnEngine::Gizmos::set_color(QuarnEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    const int32_t length = int32_t(trail->Length());
    int32_t index = trailHead;
    // Draws one line fewer than there are points, starting from the newest. The oldest point ends
    // the last line and gets no sphere.
    for (int32_t i = 0; i + 1 < trailCount; ++i)
    {
        const int32_t previous = index == 0 ? length - 1 : index - 1;
        QuarnEngine::Gizmos::DrawLine(trail->Items()[index], trail->Items()[previous]);
        QuarnEngine::Gizmos::DrawSphere(trail->Items()[index], kTrailGizmoRadius);
        index = previous;
    }
}

// ---------------------------------------------------------------------------
// Non-virtual operations

void Player::CrashIfPresent()
{
    if (!removed)
        CallCrash(this);
}

bool Player::EnterRideIfPresent(QuarnEngine::Component* trigger) { return !removed && CallEnterRide(this, trigger); }

// Lets the player react to the touch first, then tells listeners and the object. An answer of
// false from the virtual TouchObject stops both of the later steps.
void Player::HandleTouch(ContactObject* object)
{
    if (removed)
        return;
    // The id is read before the touch because the reaction can swap this player for another
    // object. Asking the registry for the same id afterwards gives the player who holds it now,
    // and that one is reported.
    const int32_t id = PlayerRegistry::GetId(this);
    if (!CallTouchObject(this, object))
        return;
    Player* now = PlayerRegistry::Get(id);
    Raise(Statics().ObjectTouched, now, this, now, object);
    object->OnContact(now);
}

bool Player::IgnoresObject(ContactObject* object)
{
    if (ignoredObjectIds == nullptr)
        return false;
    for (int64_t i = 0; i < ignoredObjectIds->Length(); ++i)
        if (StringsEqual(object->Name, ignoredObjectIds->Items()[i]))
            return true;
    return false;
}

// Puts the item in the first slot, in array order, that accepts it, even if that slot is taken.
// Null means that no slot accepts the item, and then nothing has changed.
GearItem* Player::EquipInSlots(mrt::ArrayOf<GearSlot*>* slots, GearItem* item, bool fromPickup)
{
    for (int32_t i = 0; i < SlotCount(slots); ++i)
    {
        GearSlot* slot = slots->Items()[i];
        if (!slot->Accepts(item))
            continue;
        if (Exists(slot->instance))
        {
            // The held item moves to another slot that takes it, or drops.
            GearSlot* other = nullptr;
            for (int32_t j = 0; j < SlotCount(slots) && other == nullptr; ++j)
                if (j != i && slots->Items()[j]->Accepts(slot->instance))
                    other = slots->Items()[j];
            // The held item must leave before the new one is attached below, either by moving to
            // the other slot or by dropping.
            if (other != nullptr)
                other->Attach(slot->Detach());
            else
                slot->Drop();
        }
        slot->Attach(item);
        // Sounds and the event belong to a real pickup only. ReapplyGear passes false, so gear
        // handed on during a form switch doesn't sound or count as picked up again.
        if (fromPickup)
        {
            if (GameAudioManager* audio = GameAudioManager::get_Instance(); Exists(audio))
                audio->PlaySound(item->pickupSound);
            SoundEmitter* sounds = CallGetSounds(this);
            // The silent id suppresses only the spoken reaction; the item's own pickup sound above
            // still plays.
            if (Exists(sounds) && !StringsEqual(item->id, mrt::StringNew(GameLiterals::kSilentItemId)))
                sounds->PlayRandomOnce(pickupVoices);
            Raise(Statics().GearPickedUp, this, this, item);
        }
        // Returns what the slot holds after attaching, which callers should use in place of the
        // item they passed in.
        return slot->instance;
    }
    return nullptr;
}

// Offers the item to the player's own slots before those of the passengers, in list order. A
// running interaction or cooldown refuses every item, while refusesPickups stops only real pickups
// and leaves gear from a form switch alone.
GearItem* Player::Equip(GearItem* item, bool fromPickup)
{
    if (interacting || pickupCooldown > 0.0f || (fromPickup && refusesPickups))
        return nullptr;
    if (GearItem* instance = EquipInSlots(gearSlots, item, fromPickup))
        return instance;
    for (int32_t i = 0; i < ListCount(passengers); ++i)
        if (GearItem* instance = EquipInSlots(ListAt(passengers, i)->gearSlots, item, fromPickup))
            return instance;
    return nullptr;
}

void Player::ReapplyGear(GearItemList* items)
{
    QuarnEngine::Transform* transform = get_transform();
    for (int32_t i = 0; i < ListCount(items); ++i)
    {
        GearItem* item = ListAt(items, i);
        // An item that no slot takes is spawned as a pickup where the player stands. If it has no
        // dropPrefab either, it is gone.
        if (Equip(item, false) == nullptr && Exists(item->dropPrefab))
            ObjectPool::Spawn(item->dropPrefab, transform->get_position(), transform->get_rotation());
    }
}

// Gives up at most one item per call, searching the player's own slots from the last one down.
// Items without a dropPrefab and the item with the keep id are passed over, and false means there
// was nothing to lose. Passengers' gear is not touched.
bool Player::LoseGearItem()
{
    for (int32_t i = SlotCount(gearSlots) - 1; i >= 0; --i)
    {
        GearSlot* slot = gearSlots->Items()[i];
        GearItem* instance = slot->instance;
        if (!Exists(instance) || !Exists(instance->dropPrefab) ||
            StringsEqual(instance->id, mrt::StringNew(GameLiterals::kKeepItemId)))
            continue;
        // The sound and the effect are taken from the instance while the slot still holds it, so
        // they come before Drop.
        QuarnEngine::AudioClip* lossClip = SoundAsset::ClipOf(instance->lossSound);
        if (GameAudioManager::IsSoundOn() && Exists(lossClip))
            if (QuarnEngine::AudioSource* source = GetComponent<QuarnEngine::AudioSource>(); Exists(source))
                source->PlayOneShot(lossClip);
        if (Exists(instance->lossEffect))
        {
            QuarnEngine::GameObject* effect = InstanceUtils::InstantiateUnderReset(instance->lossEffect, slot->get_transform());
            QuarnEngine::Transform* placed = effect->get_transform();
            placed->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
            placed->set_localRotation(Quaternion::get_identity());
        }
        slot->Drop();
        // The protection and the pickup cooldown last equally long. Without the cooldown, the
        // player could pick up the dropped item again at once, as Equip would accept it.
        protectionTimer = hitProtection;
        pickupCooldown = hitProtection;
        CallSetInput(this, 1);
        CallGetBody(this)->AddVelocity(get_transform()->get_up() * itemLossLift);
        return true;
    }
    return false;
}

// Passengers count twice over: by their own id and by the items in their slots.
bool Player::HasGear(mrt::String* id)
{
    if (HasItemWithId(gearSlots, id))
        return true;
    for (int32_t i = 0; i < ListCount(passengers); ++i)
    {
        Passenger* passenger = ListAt(passengers, i);
        if (StringsEqual(passenger->id, id) || HasItemWithId(passenger->gearSlots, id))
            return true;
    }
    return false;
}

// Hands the list itself to the caller and starts a new one. The old player then has nothing left
// for DropAllGear to despawn when it is disabled.
PassengerList* Player::TakePassengers()
{
    PassengerList* taken = passengers;
    passengers = NewList<Passenger>();
    return taken;
}

void Player::AddPassengers(PassengerList* list)
{
    for (int32_t i = 0; i < ListCount(list); ++i)
        ListAdd(passengers, ListAt(list, i));
}

void Player::ReleasePassengers()
{
    // Takes the first passenger each time, since removing an entry moves the rest forward. The
    // pose is read and the release object spawned before the passenger goes back to the pool.
    while (ListCount(passengers) > 0)
    {
        Passenger* passenger = ListAt(passengers, 0);
        QuarnEngine::Transform* pose = passenger->get_transform();
        if (Exists(passenger->releasePrefab))
            ObjectPool::Spawn(passenger->releasePrefab, pose->get_position(), pose->get_rotation());
        ObjectPool::Despawn(passenger->get_gameObject());
        ListRemoveAt(passengers, 0);
    }
}

// Moves the camera by the jump in focus, so a form switch isn't seen as a leap: an old focus of
// (10, 5, 0) and a new one of (10, 6, 0) shift it by (0, 1, 0). The new body takes one step first.
// Passengers must already be handed over, because the last one sets the focus.
void Player::SettleCamera(Player* newPlayer, Vector3 oldFocus)
{
    CallGetBody(newPlayer)->FixedUpdate();
    CameraFollow* follower = CameraFollow::get_Instance();
    if (Exists(follower))
        follower->Shift(CallGetFocusPosition(newPlayer) - oldFocus);
}

// Turns the first passenger into the player and passes the others on to it. Both refusals come
// before anything is changed, so after them the old player is still whole.
Player* Player::Dismount()
{
    if (ListCount(passengers) == 0)
        return nullptr;
    Passenger* rider = ListAt(passengers, 0);
    if (!Exists(rider->formPrefab))
        return nullptr;
    const Vector3 focus = CallGetFocusPosition(this);
    const Vector3 velocity = CallGetBody(this)->velocity;
    GearItemList* gear = CallTakeGear(this);
    PassengerList* rest = TakePassengers();
    // The rider becomes the player, so it must not stay among the passengers handed on below.
    ListRemoveAt(rest, 0);
    ObjectPool::Despawn(get_gameObject());
    mrt::CallVirtual<void>(PLAYER_METHOD("OnDismounted", 0), this);
    QuarnEngine::Transform* pose = rider->get_transform();
    // The rider left the old player's list before the despawn, so DropAllGear didn't despawn it
    // and its pose can still be read here.
    const Vector3 position = pose->get_position();
    const Quaternion rotation = pose->get_rotation();
    ObjectPool::Despawn(rider->get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, rider->formPrefab, position, rotation);
    if (next == nullptr)
        return nullptr;
    CallGetBody(next)->velocity = velocity;
    next->ReapplyGear(gear);
    next->AddPassengers(rest);
    // Set only after ReapplyGear, because Equip refuses items during a cooldown and the gear would
    // be dropped instead of worn. The length comes from the old form's hitProtection.
    next->protectionTimer = hitProtection;
    next->pickupCooldown = hitProtection;
    SettleCamera(next, focus);
    return next;
}

// Swaps this player for another form at a given place, keeping the tier and gear. The velocity
// argument is read in the frame of the rotation, and zero means "keep the old velocity", so it
// can't be used to ask for a standstill. The method itself hands over no passengers.
Player* Player::ReplaceWithForm(Player* formPrefab, int32_t fallbackTier, MotionBody* referenceBody, bool useOwnGround,
                                bool announce, Vector3 position, Quaternion rotation, Vector3 velocity)
{
    const Vector3 focus = CallGetFocusPosition(this);
    MotionBody* ownBody = CallGetBody(this);
    const Vector3 velocity0 = ownBody->velocity;
    float radius = ownBody->get_Radius();
    const bool hasReference = Exists(referenceBody);
    Vector3 normal = Vector3::get_up();
    if (useOwnGround)
    {
        // In the air there is no contact normal to use, so the default of world up stays.
        if (ownBody->get_IsGrounded())
            normal = ownBody->get_GroundContact().Normal;
    }
    else if (!hasReference)
        normal = get_transform()->get_up();
    else if (referenceBody->get_IsGrounded())
        normal = referenceBody->get_GroundContact().Normal;
    if (hasReference)
        radius = referenceBody->get_Radius();

    // Tier and gear are read before the despawn, since OnDisable drops whatever gear is still in
    // the slots.
    const int32_t tier = CallGetBoostTier(this);
    GearItemList* gear = CallTakeGear(this);
    ObjectPool::Despawn(get_gameObject());
    if (useOwnGround || hasReference)
    {
        if (!Exists(formPrefab))
            mrt::RaiseNullReference();
        MotionBody* prefabBody = formPrefab->get_gameObject()->GetComponent<MotionBody>();
        if (prefabBody == nullptr)
            mrt::RaiseNullReference();
        // Keeps the edge of the body on the ground when the sizes differ. Going from a radius of
        // 0.5 to 1.2 lifts the centre by 0.7 along the normal, and a smaller form is lowered in
        // the same way.
        position = position + normal * (prefabBody->get_Radius() - radius);
    }
    Player* next = PlayerRegistry::ReplaceWith(this, formPrefab, position, rotation);
    if (next == nullptr)
        return nullptr;
    // A form whose body never woke (an inactive prefab) raises the runtime's
    // null-reference error instead of writing through a missing body.
    MotionBody* nextBody = CallGetBody(next);
    if (nextBody == nullptr)
        mrt::RaiseNullReference();
    nextBody->velocity = velocity != Vector3::get_zero() ? rotation * velocity : velocity0;
    // The fallback applies only to a player with no tier: with a fallback of 2, tier 3 stays 3 and
    // tier 0 becomes 2. If both are 0, no boost is asked for and the spawn protection isn't
    // cleared by one.
    const int32_t newTier = tier > 0 ? tier : fallbackTier;
    if (newTier > 0)
        CallBoostUp(next, newTier);
    next->ReapplyGear(gear);
    // The hook may hand back a different player, so the event, the camera and the caller use its
    // result and not the one made above.
    next = CallOnReplaced(this, next);
    if (announce)
        Raise(Statics().FormReplaced, next, this, next);
    SettleCamera(next, focus);
    return next;
}

Player* Player::TryMount(PlayerInteractionTrigger* trigger, QuarnEngine::Transform* anchor)
{
    if (interacting || pickupCooldown > 0.0f)
        return nullptr;
    if (trigger == nullptr || trigger->Transformation == nullptr)
        mrt::RaiseNullReference();
    TransformConfig* config = trigger->Transformation;
    Player* next = nullptr;
    // Tries the forms in the order of the config and stops at the first one that Mount accepts, so
    // earlier entries take precedence.
    for (int32_t i = 0; config->MountForms != nullptr && i < ListCount(config->MountForms) && next == nullptr; ++i)
        next = Mount(ListAt(config->MountForms, i), anchor);
    if (next == nullptr)
        return nullptr;
    SoundEmitter* sounds = CallGetSounds(next);
    if (Exists(sounds) && Exists(config->MountSound))
        sounds->PlayAsset(config->MountSound, true);
    return next;
}

// Puts the player on another form at the anchor and spawns the rider as a passenger where the
// player was. The form must be in this player's own mountForms; being in the trigger's config is
// not enough.
Player* Player::Mount(Player* formPrefab, QuarnEngine::Transform* anchor)
{
    if (!Exists(riderPrefab) || !Exists(formPrefab))
        return nullptr;
    bool listed = false;
    for (int32_t i = 0; i < ListCount(mountForms) && !listed; ++i)
        listed = Object::CompareObjects(ListAt(mountForms, i), formPrefab);
    if (!listed)
        return nullptr;
    const Vector3 focus = CallGetFocusPosition(this);
    const Vector3 velocity = CallGetBody(this)->velocity;
    const int32_t tier = CallGetBoostTier(this);
    GearItemList* gear = CallTakeGear(this);
    PassengerList* oldPassengers = TakePassengers();
    QuarnEngine::Transform* pose = get_transform();
    const Vector3 position = pose->get_position();
    const Quaternion rotation = pose->get_rotation();
    ObjectPool::Despawn(get_gameObject());

    Player* next = PlayerRegistry::ReplaceWith(this, formPrefab, anchor->get_position(), anchor->get_rotation());
    if (next == nullptr)
        return nullptr;
    QuarnEngine::GameObject* riderObject = ObjectPool::Spawn(riderPrefab->get_gameObject(), position, rotation);
    // The rider goes in before the old passengers. It is therefore first in the list, which is the
    // entry that Dismount later turns back into the player.
    if (Passenger* rider = riderObject != nullptr ? riderObject->GetComponent<Passenger>() : nullptr; Exists(rider))
        ListAdd(next->passengers, rider);
    CallGetBody(next)->velocity = velocity;
    if (tier > 0)
        CallBoostUp(next, tier);

    // The old trail, oldest point first.
    const int32_t length = trail != nullptr ? int32_t(trail->Length()) : 0;
    // Hands the path on so that the passengers follow the way already travelled. OnDisable leaves
    // the trail fields alone, which is why they can still be read after the despawn. As trailCount
    // is then above 0 on the new player, LateUpdate doesn't seed over the copied points.
    if (next->trail != nullptr && next->trail->Length() > 0 && length > 0)
    {
        // The remainder of a negative number is negative in C++, so the length is added and the
        // remainder taken again. With length 8, head 2 and 5 points, -2 becomes 6, and the copy
        // runs 6, 7, 0, 1, 2. Pushing the oldest first leaves the newest at the new head.
        int32_t index = ((trailHead - trailCount + 1) % length + length) % length;
        while (trailCount > 0)
        {
            next->PushTrailPoint(trail->Items()[index]);
            index = index + 1 >= length ? 0 : index + 1;
            --trailCount;
        }
    }
    // The rider is already a passenger here, so gear that the new form can't wear may still go
    // into the rider's slots.
    next->ReapplyGear(gear);
    next->AddPassengers(oldPassengers);
    SettleCamera(next, focus);
    Raise(Statics().Mounted, next, next);
    return next;
}

// A player without any tags matches no trigger, so the base CanInteract then always refuses.
bool Player::HasName(mrt::String* name)
{
    if (interactionTags == nullptr)
        return false;
    for (int64_t i = 0; i < interactionTags->Length(); ++i)
        if (StringsEqual(interactionTags->Items()[i], name))
            return true;
    return false;
}

Player* Player::BeginInteraction(PlayerInteractionTrigger* trigger, bool announce)
{
    if (!CallCanInteract(this, trigger, false))
        return nullptr;
    // Set before the transformation starts, so that CanInteract and Equip refuse anything this
    // player meets while it is being changed. Within this class, OnEnable clears it again.
    interacting = true;
    return trigger->Transform(this, announce);
}

// Uses the first item, by kind, whose drop object carries a trigger this player can take. The
// caller's list is sorted in place and loses the item used; the rest stays in it. If no item fits,
// the same player is returned and not null.
Player* Player::UseGearInteraction(GearItemList* gear, bool announce)
{
    if (gear == nullptr)
        mrt::RaiseNullReference();
    // Highest kind first; items of one kind keep their order.
    GearItem** items = gear->items->Items();
    // Sorts only the first size entries, since the array behind a list can be longer than its
    // contents.
    std::stable_sort(items, items + gear->size, [](GearItem* a, GearItem* b) { return a->kind > b->kind; });
    // The sort goes past the list's own methods, so the version is raised by hand to let running
    // enumerators notice the change.
    ++gear->version;
    for (int32_t i = 0; i < ListCount(gear); ++i)
    {
        GearItem* item = ListAt(gear, i);
        if (!Exists(item->dropPrefab))
            continue;
        PlayerInteractionTrigger* trigger = item->dropPrefab->GetComponent<PlayerInteractionTrigger>();
        if (!Exists(trigger) || !CallCanInteract(this, trigger, true))
            continue;
        interacting = true;
        // Removing here doesn't upset the loop, because each path below leaves it.
        ListRemoveAt(gear, i);
        QuarnEngine::Transform* pose = get_transform();
        QuarnEngine::GameObject* dropped = ObjectPool::Spawn(item->dropPrefab, pose->get_position(), pose->get_rotation());
        if (dropped == nullptr)
            mrt::RaiseNullReference();
        // The trigger of the spawned object does the work; the one on the prefab served only for
        // the check.
        return dropped->GetComponent<PlayerInteractionTrigger>()->Transform(this, announce);
    }
    return this;
}

// Drops the gear of player and passengers first, because the passengers' slots go away with them.
// Each passenger leaves the list before it is despawned, so the loop moves on even for one that no
// longer exists.
void Player::DropAllGear()
{
    DropEach(gearSlots);
    for (int32_t i = 0; i < ListCount(passengers); ++i)
        DropEach(ListAt(passengers, i)->gearSlots);
    while (ListCount(passengers) > 0)
    {
        Passenger* passenger = ListAt(passengers, 0);
        ListRemoveAt(passengers, 0);
        if (Exists(passenger))
            ObjectPool::Despawn(passenger->get_gameObject());
    }
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(PlayerHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerHandler")
{
    c.Method<&PlayerHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*)>(c);
}
MRT_CLASS(PlayerObjectHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerObjectHandler")
{
    c.Method<&PlayerObjectHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerSkierMountedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerSkierMountedHandler")
{
    c.Method<&PlayerSkierMountedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerContactHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerContactHandler")
{
    c.Method<&PlayerContactHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*, ContactObject*)>(c);
}
MRT_CLASS(PlayerReservedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerReservedHandler")
{
    c.Method<&PlayerReservedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, mrt::Object*)>(c);
}
MRT_CLASS(PlayerHitHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerHitHandler")
{
    c.Method<&PlayerHitHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, ContactInfo)>(c);
}
MRT_CLASS(PlayerPickupHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerPickupHandler")
{
    c.Method<&PlayerPickupHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, GearItem*)>(c);
}
MRT_CLASS(PlayerSwitchedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerSwitchedHandler")
{
    c.Method<&PlayerSwitchedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerPairHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerPairHandler")
{
    c.Method<&PlayerPairHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerRideHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerRideHandler")
{
    c.Method<&PlayerRideHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerValueHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerValueHandler")
{
    c.Method<&PlayerValueHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, int32_t)>(c);
}

MRT_LIST_INSTANCE(Game::Player*)
MRT_LIST_INSTANCE(Game::GearItem*)

MRT_CLASS(Player, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Player")
{
    // Marks the fields that Awake, OnEnable and play itself fill in, so they are not stored with
    // the object's data. The fields registered without it are its settings.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("spawnProtection", &Player::spawnProtection);
    c.Field("invulnerable", &Player::invulnerable);
    c.Field("ignoredObjectIds", &Player::ignoredObjectIds);
    c.Field("cannotFinish", &Player::cannotFinish);
    c.Field("boostPrefab", &Player::boostPrefab);
    c.Field("tierUpVoices", &Player::tierUpVoices);
    c.Field("tierUpVoiceChance", &Player::tierUpVoiceChance);
    c.Field("baseTier", &Player::baseTier);
    c.Field("gearSlots", &Player::gearSlots);
    c.Field("itemLossLift", &Player::itemLossLift);
    c.Field("hitProtection", &Player::hitProtection);
    c.Field("pickupVoices", &Player::pickupVoices);
    c.Field("refusesPickups", &Player::refusesPickups);
    c.Field("interactsWhileProtected", &Player::interactsWhileProtected);
    c.Field("interactionTags", &Player::interactionTags);
    c.Field("mountForms", &Player::mountForms);
    c.Field("riderPrefab", &Player::riderPrefab);
    c.Field("trailSpacing", &Player::trailSpacing);
    c.Field("trailLength", &Player::trailLength);
    c.Field("overrideCameraOffset", &Player::overrideCameraOffset);
    c.Field("cameraOffset", &Player::cameraOffset);
    c.Field("body", &Player::body, kState);
    c.Field("boost", &Player::boost, kState);
    c.Field("trail", &Player::trail, kState);
    c.Field("trailSpacingSquared", &Player::trailSpacingSquared, kState);
    c.Field("protectionTimer", &Player::protectionTimer, kState);
    c.Field("pickupCooldown", &Player::pickupCooldown, kState);
    c.Field("interacting", &Player::interacting, kState);
    c.Field("passengers", &Player::passengers, kState);
    c.Field("trailHead", &Player::trailHead, kState);
    c.Field("trailCount", &Player::trailCount, kState);
    c.Field("removed", &Player::removed, kState);

    c.StaticField("Current", &PlayerStatics::Current);
    c.StaticField("Landed", &PlayerStatics::Landed);
    c.StaticField("Crashed", &PlayerStatics::Crashed);
    c.StaticField("ContactMade", &PlayerStatics::ContactMade);
    c.StaticField("ColliderBroken", &PlayerStatics::ColliderBroken);
    c.StaticField("TookOff", &PlayerStatics::TookOff);
    c.StaticField("FormChanged", &PlayerStatics::FormChanged);
    c.StaticField("Wiped", &PlayerStatics::Wiped);
    c.StaticField("CrashIgnored", &PlayerStatics::CrashIgnored);
    c.StaticField("RideEntered", &PlayerStatics::RideEntered);
    c.StaticField("FlipDone", &PlayerStatics::FlipDone);
    c.StaticField("FormReplaced", &PlayerStatics::FormReplaced);
    c.StaticField("MountedAction", &PlayerStatics::MountedAction);
    c.StaticField("Mounted", &PlayerStatics::Mounted);
    c.StaticField("ObjectTouched", &PlayerStatics::ObjectTouched);
    c.StaticField("Reserved", &PlayerStatics::Reserved);
    c.StaticField("GearPickedUp", &PlayerStatics::GearPickedUp);
    c.StaticField("BoostTierChanged", &PlayerStatics::BoostTierChanged);
    c.StaticField("Active", &PlayerStatics::Active);
    // This is the constructor that Statics() makes the runtime run before the first use of the
    // static fields.
    c.StaticConstructor<&Player::StaticConstructor>();
    c.Method<&Player::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);

    // The virtual operations in slot order.
    c.Method<&Player::get_FormId>("get_FormId", kNewVirtual);
    // The strings here are the ones PLAYER_METHOD looks up, so a renamed entry needs the same
    // change in its wrapper.
    c.Method<&Player::get_Body>("get_Body", kNewVirtual);
    c.Method<&Player::get_FocusPosition>("get_FocusPosition", kNewVirtual);
    c.Method<&Player::get_Sounds>("get_Sounds", kNewVirtual);
    c.Method<&Player::get_CanChargeBoost>("get_CanChargeBoost", kNewVirtual);
    c.Method<&Player::get_IsProtected>("get_IsProtected", kNewVirtual);
    c.Method<&Player::get_BoostTier>("get_BoostTier", kNewVirtual);
    c.Method<&Player::CanBoostTo>("CanBoostTo", kNewVirtual);
    c.Method<&Player::get_Input>("get_Input", kNewVirtual);
    c.Method<&Player::set_Input>("set_Input", kNewVirtual);
    c.Method<&Player::SetBoostCharge>("SetBoostCharge", kNewVirtual);
    c.Method<&Player::BoostUp>("BoostUp", kNewVirtual);
    c.Method<&Player::HoldBoost>("HoldBoost", kNewVirtual);
    c.Method<&Player::Hit>("Hit", kNewVirtual);
    c.Method<&Player::Crash>("Crash", kNewVirtual);
    c.Method<&Player::EnterRide>("EnterRide", kNewVirtual);
    c.Method<&Player::FilterContact>("FilterContact", kNewVirtual);
    c.Method<&Player::OnContact>("OnContact", kNewVirtual);
    c.Method<&Player::TouchObject>("TouchObject", kNewVirtual);
    c.Method<&Player::get_CanFinish>("get_CanFinish", kNewVirtual);
    c.Method<&Player::OnDismounted>("OnDismounted", kNewVirtual);
    c.Method<&Player::CanInteract>("CanInteract", kNewVirtual);
    c.Method<&Player::OnReplaced>("OnReplaced", kNewVirtual);
    // The engine callbacks are virtual as well, so a derived form that replaces one takes over the
    // whole step, such as the timers in FixedUpdate.
    c.Method<&Player::Awake>("Awake", kEngineCallback);
    c.Method<&Player::OnEnable>("OnEnable", kEngineCallback);
    c.Method<&Player::OnDisable>("OnDisable", kEngineCallback);
    c.Method<&Player::TakeGear>("TakeGear", kNewVirtual);
    c.Method<&Player::Update>("Update", kEngineCallback);
    c.Method<&Player::FixedUpdate>("FixedUpdate", kEngineCallback);
    c.Method<&Player::LateUpdate>("LateUpdate", kEngineCallback);
    c.Method<&Player::OnDrawGizmos>("OnDrawGizmos", kEngineCallback);
    // The slope objects' own hooks come after the base order.
    c.Method<&Player::TryBounce>("TryBounce", kNewVirtual);
    c.Method<&Player::TryCarry>("TryCarry", kNewVirtual);
    c.Method<&Player::HitBarrier>("HitBarrier", kNewVirtual);

    // From here on no virtual flag is passed. These methods are called directly, and a form
    // changes their outcome only through the virtual calls they make inside.
    c.Method<&Player::get_Current>("get_Current");
    c.Method<&Player::GetActive>("GetActive");
    c.Method<&Player::IsRemoved>("IsRemoved");
    c.Method<&Player::SetRemoved>("SetRemoved");
    c.Method<&Player::get_ProtectionTimer>("get_ProtectionTimer");
    c.Method<&Player::set_ProtectionTimer>("set_ProtectionTimer");
    c.Method<&Player::get_Boost>("get_Boost");
    c.Method<&Player::get_Passengers>("get_Passengers");
    c.Method<&Player::get_OverrideCameraOffset>("get_OverrideCameraOffset");
    c.Method<&Player::get_CameraOffset>("get_CameraOffset");
    c.Method<&Player::BoostUpOne>("BoostUpOne");
    c.Method<&Player::CrashIfPresent>("CrashIfPresent");
    c.Method<&Player::EnterRideIfPresent>("EnterRideIfPresent");
    c.Method<&Player::HandleTouch>("HandleTouch");
    c.Method<&Player::IgnoresObject>("IgnoresObject");
    c.Method<&Player::DropAllGear>("DropAllGear");
    c.Method<&Player::get_GearSlots>("get_GearSlots");
    c.Method<&Player::Equip>("Equip");
    c.Method<&Player::GiveItem>("GiveItem");
    c.Method<&Player::ReapplyGear>("ReapplyGear");
    c.Method<&Player::LoseGearItem>("LoseGearItem");
    c.Method<&Player::HasGear>("HasGear");
    c.Method<&Player::TakePassengers>("TakePassengers");
    c.Method<&Player::AddPassengers>("AddPassengers");
    c.Method<&Player::ReleasePassengers>("ReleasePassengers");
    c.Method<&Player::Dismount>("Dismount");
    c.Method<&Player::PushTrailPoint>("PushTrailPoint");
    c.Method<&Player::ReplaceWithForm>("ReplaceWithForm");
    c.Method<&Player::TryMount>("TryMount");
    c.Method<&Player::Mount>("Mount");
    c.Method<&Player::HasName>("HasName");
    c.Method<&Player::BeginInteraction>("BeginInteraction");
    c.Method<&Player::UseGearInteraction>("UseGearInteraction");
}
} // namespace Game
