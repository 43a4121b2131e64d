/*
 * Runs the skiing form of the player. Each fixed step goes to a ground or an air step, which
 * choose animations, give pushes and track take-off, landing and flips in airState, an object
 * replaced on each enable. Contacts are judged by angle and impact and may become hits, and a hit
 * is offered to protection, gear, the snow dive and the tumble before it merely slows the skier.
 * Changing form despawns this object and lets PlayerRegistry put another player in its place, so
 * speed, position and gear are gathered first. Awake must find the skier before Start subscribes
 * to its jumps.
 */
#include "game/gameplay/skier/PlayerSkier.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "game/services/GameAudioManager.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cstring>

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Object;
using QuarnEngine::Quaternion;
using QuarnEngine::Time;
using QuarnEngine::Vector3;

namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
// Without the new-slot flag the method takes over the base class's virtual slot, so calls made
// through Player reach it.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCallbackOverride = mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
const Vector3 kForward(0.0f, 0.0f, 1.0f);

// Raises when the lookup fails, so a name or parameter count that doesn't match the registration
// below shows up at the first call rather than as a null method.
const mrt::MethodInfo* Find(const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<PlayerSkier>(), name, parameterCount, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}
// Each use expands to its own lambda with its own static, so the lookup by name runs once per call
// site. The arguments must therefore be constants: a changing name would keep returning the first
// method found.
#define SKIER_METHOD(name, count)                                                                                      \
    [] {                                                                                                               \
        static const mrt::MethodInfo* s_Method = Find(name, count);                                                    \
        return s_Method;                                                                                               \
    }()

// Whether the name reads text, compared in place for a plain ASCII text
// (the animations' names, asked for each step).
bool NameIs(mrt::String* name, const char* text)
{
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(text);
    // Text beyond ASCII takes several bytes per character, so neither its length nor its bytes
    // line up with the UTF-16 units of the name; it is converted and compared by the runtime
    // instead.
    if (std::any_of(text, text + length, [](char c) { return (unsigned char)c >= 0x80; }))
        return mrt::corlib::OrdinalEquals(name, mrt::StringNew(text));
    if (size_t(name->length) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (name->chars[i] != char16_t((unsigned char)text[i]))
            return false;
    return true;
}

// A missing animator counts as not having played, which lets callers combine results without
// checking first.
bool AnimatorPlays(FlipbookAnimator* animator, mrt::String* name, bool force)
{
    return Exists(animator) && animator->Play(name, force);
}

float Angle(Vector3 a, Vector3 b)
{
    const float cosine = Vector3::Dot(Vector3::Normalize(a), Vector3::Normalize(b));
    // Rounding can bring the cosine of two parallel directions just above 1, where acos returns
    // NaN and every angle comparison in OnContact would be false.
    return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 57.29578f;
}
} // namespace

// ---------------------------------------------------------------------------
// SkierAirState

void SkierAirState::Constructor()
{
    // Starting as grounded means a skier enabled in the air raises TookOff on its first air step,
    // while one enabled on the ground raises no Landed.
    grounded = true;
    riders = NewList<Passenger>();
}

// ---------------------------------------------------------------------------
// PlayerSkier

PlayerSkierStatics& PlayerSkier::Statics()
{
    // The class constructor has to run before the fields are handed out, or a first reader could
    // see factors of 0 instead of 1.
    mrt::Class* klass = mrt::GetClass<PlayerSkier>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<PlayerSkierStatics>(klass);
}

void PlayerSkier::StaticConstructor()
{
    // Takes the fields directly because Statics() would ask for this same constructor again.
    PlayerSkierStatics& s = *mrt::StaticFields<PlayerSkierStatics>(mrt::GetClass<PlayerSkier>());
    s.GlideFactor = 1.0f;
    s.GripFactor = 1.0f;
}

void PlayerSkier::Constructor()
{
    // The base runs first, so the values below win over anything it sets.
    Player::Constructor();
    gearAbsorbsHits = true;
    glideChargeMax = 0.25f;
    chargeSpare = 0.25f;
    protectionDisplayMin = 0.5f;
    groundPushSpeed = 20.0f;
    airPushSpeed = 20.0f;
    announceTumble = true;
    tumbleAngle = 30.0f;
    crashAngle = 135.0f;
    crashImpact = 20.0f;
    crashHitAmount = 20.0f;
    headFirstAngle = 150.0f;
    headFirstImpact = 20.0f;
    hardLandingImpact = 10.0f;
}

// Dispatches through the runtime's virtual table, so an override in a derived class is reached;
// calling PlayAnimation directly would bypass it. The other Call functions here do the same.
bool PlayerSkier::CallPlayAnimation(PlayerSkier* p, mrt::String* name, bool force)
{
    return mrt::CallVirtual<bool>(SKIER_METHOD("PlayAnimation", 2), p, name, force);
}
void PlayerSkier::CallApplyHit(PlayerSkier* p, float amount)
{
    mrt::CallVirtual<void>(SKIER_METHOD("ApplyHit", 1), p, amount);
}
bool PlayerSkier::CallTumble(PlayerSkier* p, int32_t flags, float amount)
{
    return mrt::CallVirtual<bool>(SKIER_METHOD("Tumble", 2), p, flags, amount);
}
bool PlayerSkier::CallSnowDive(PlayerSkier* p) { return mrt::CallVirtual<bool>(SKIER_METHOD("SnowDive", 0), p); }

mrt::String* PlayerSkier::get_FormId()
{
    // A literal: one text for every call (the run's statistics and effects
    // ask for it each frame).
    static mrt::String* const s_Id = mrt::StringNew(GameLiterals::kSkierFormId);
    return s_Id;
}

bool PlayerSkier::get_CanChargeBoost() { return skier->get_IsGliding(); }

// The conversion drops the fraction, so an input of 0.5 reads as 0 and AirStep treats it as not
// held.
int32_t PlayerSkier::get_Input() { return int32_t(skier->get_JumpInput()); }

void PlayerSkier::set_Input(int32_t value) { skier->set_JumpInput(float(value)); }

void PlayerSkier::Awake()
{
    Player::Awake();
    skier = GetComponent<Skier>();
    sounds = GetComponent<SoundEmitter>();
    QuarnEngine::Transform* transform = get_transform();
    glideTrail = GameUtils::SpawnChild(glideTrailPrefab, transform);
    spinFlash = GameUtils::SpawnChild(spinFlashPrefab, transform);
    // Needs the skier fetched above, so this cannot move ahead of that lookup.
    if (Exists(boost))
        boost->SetSkier(skier);
    protectionEmitter = GameUtils::SpawnChild(protectionEmitterPrefab, transform);
    // Stays off until a fixed step finds enough protection to show.
    if (Exists(protectionEmitter))
        protectionEmitter->set_emit(false);
}

void PlayerSkier::Start()
{
    if (!Exists(skier))
        mrt::RaiseNullReference();
    // Subscribing here happens once in the object's life; in OnEnable each re-enable would add
    // another call of OnJumped. Combining yields a new delegate, so the result has to be stored
    // back.
    skier->Jumped = static_cast<SkierJumpedHandler*>(mrt::DelegateCombine(
        skier->Jumped, mrt::DelegateNew(mrt::GetClass<SkierJumpedHandler>(), this, SKIER_METHOD("OnJumped", 0))));
}

void PlayerSkier::OnEnable()
{
    Player::OnEnable();
    // A fresh state on each enable keeps an armed flip, a glide charge or old air time from
    // carrying over when the object is used again. The fixed step reads it without a null check.
    airState = static_cast<SkierAirState*>(mrt::ObjectNew(mrt::GetClass<SkierAirState>()));
    airState->Constructor();
}

void PlayerSkier::OnJumped()
{
    // The jump restarts even if it is already playing. When neither the skier, a passenger nor a
    // gear item could play it, the air animation is tried without forcing.
    if (!Play(GameLiterals::kAnimJump, true))
        Play(GameLiterals::kAnimAir, false);
}

bool PlayerSkier::Play(const char* state, bool force)
{
    return CallPlayAnimation(this, mrt::StringNew(state), force);
}

bool PlayerSkier::AnimatorIn(const char* state)
{
    return Exists(animator) && NameIs(animator->get_CurrentName(), state);
}

// Sends the animation to the skier, the passengers and the worn gear so that they move together,
// and returns true if at least one of them played it.
bool PlayerSkier::PlayAnimation(mrt::String* name, bool force)
{
    bool played = AnimatorPlays(animator, name, force);
    for (int32_t i = 0; i < ListCount(passengers); ++i)
    {
        Passenger* passenger = ListAt(passengers, i);
        // The call stands before the "or" on purpose: with played first, one success would
        // short-circuit the rest and leave them in the old animation.
        if (Exists(passenger))
            played = AnimatorPlays(passenger->animator, name, force) || played;
    }
    const int32_t slots = gearSlots != nullptr ? int32_t(gearSlots->Length()) : 0;
    for (int32_t i = 0; i < slots; ++i)
    {
        // A slot may be without an instance, but the slot entry itself must exist.
        GearItem* instance = gearSlots->Items()[i]->instance;
        if (Exists(instance))
            played = AnimatorPlays(instance->animator, name, force) || played;
    }
    return played;
}

void PlayerSkier::FixedUpdate()
{
    Player::FixedUpdate();
    // Tested after the base step, so a removal during that step also stops the rest of this one.
    if (removed)
        return;
    if (skier->get_Body()->get_IsGrounded())
        GroundStep();
    else
        AirStep();
    const float dt = Time::get_fixedDeltaTime();
    // Counts seconds of gliding between 0 and glideChargeMax and drains at the same rate. With a
    // maximum of 0.25, gliding for 0.1 seconds gives the trail an intensity of 0.4, so it fades in
    // and out instead of switching.
    airState->glideCharge = skier->get_IsGliding() ? std::min(glideChargeMax, airState->glideCharge + dt)
                                                   : std::max(0.0f, airState->glideCharge - dt);
    if (Exists(glideTrail))
        glideTrail->SetIntensity(airState->glideCharge / glideChargeMax);
    if (Exists(spinFlash))
        spinFlash->Flash(skier->get_SpinCharge());
    // Hidden during the last protectionDisplayMin of the timer, although the skier is still
    // protected then, and at any boost tier other than 0.
    if (Exists(protectionEmitter))
        protectionEmitter->set_emit(protectionTimer > protectionDisplayMin && CallGetBoostTier(this) == 0);
}

void PlayerSkier::AirStep()
{
    MotionBody* motion = skier->get_Body();
    QuarnEngine::Transform* transform = get_transform();
    // The hold animation is left alone. Otherwise a charged spin comes before the air animation,
    // and with the input held neither is asked for, so a running jump animation continues.
    if (!AnimatorIn(GameLiterals::kAnimHold))
    {
        if (skier->get_IsSpinCharged())
            Play(GameLiterals::kAnimSpin, false);
        else if (CallGetInput(this) < 1)
            Play(GameLiterals::kAnimAir, false);
    }
    // Tested after the choice above, so it sees the animation that choice left behind. The limit
    // is on total speed here, while the ground push looks only at speed along the skier's right.
    if (airPush > 0.0f && motion->velocity.get_magnitude() < airPushSpeed &&
        (AnimatorIn(GameLiterals::kAnimRide) ||
         (Exists(animator) && (animator->get_CurrentName() == nullptr || NameIs(animator->get_CurrentName(), "")))))
    {
        Play(GameLiterals::kAnimPush, false);
        motion->velocity = motion->velocity + transform->get_right() * airPush;
    }
    // A flip is recognized in two stages from the roll angle, which runs from 0 to 360. Passing
    // 180 to 225 arms it, and reaching 270 while armed completes it: 200 arms, 240 does nothing,
    // 280 raises FlipDone. Disarming first keeps the following steps up to 360 from raising it
    // again.
    const float z = transform->get_eulerAngles().z;
    if (z > 180.0f && z < 225.0f)
        airState->flipArmed = true;
    else if (z >= 270.0f && z < 360.0f && airState->flipArmed)
    {
        airState->flipArmed = false;
        Raise(Player::Statics().FlipDone, this, this);
    }
    // True only on the first step after leaving the ground. The event goes out before the flag
    // changes, so a listener that reads airState still finds grounded set.
    if (airState->grounded)
    {
        Raise(Player::Statics().TookOff, this, this);
        airState->grounded = false;
    }
    airState->airTime += Time::get_fixedDeltaTime();
    airState->groundTime = 0.0f;
}

void PlayerSkier::GroundStep()
{
    MotionBody* motion = skier->get_Body();
    QuarnEngine::Transform* transform = get_transform();
    // Only these two animations are replaced on the ground; others, such as a jump just started,
    // run on.
    if (AnimatorIn(GameLiterals::kAnimAir) || AnimatorIn(GameLiterals::kAnimSpin))
        Play(GameLiterals::kAnimRide, false);
    if (groundPush > 0.0f && AnimatorIn(GameLiterals::kAnimRide))
    {
        const Vector3 right = transform->get_right();
        // Pushes only a skier who is slower than groundPushSpeed along its right and not upside
        // down. The push is added whole, not scaled by the step: at 19 with a limit of 20 and a
        // push of 5 the speed becomes 24.
        if (Vector3::Dot(motion->velocity, right) < groundPushSpeed &&
            Vector3::Dot(transform->get_up(), Vector3::get_up()) > 0.0f)
        {
            Play(GameLiterals::kAnimPush, false);
            motion->velocity = motion->velocity + right * groundPush;
        }
    }
    airState->groundTime += Time::get_fixedDeltaTime();
    // First ground step after the air. An unfinished flip is dropped and airTime is cleared before
    // Landed goes out, so listeners cannot read the length of the jump from airState.
    if (!airState->grounded)
    {
        airState->flipArmed = false;
        airState->airTime = 0.0f;
        Raise(Player::Statics().Landed, this, this);
        airState->grounded = true;
    }
}

void PlayerSkier::SpawnCrashEffect(Vector3 normal)
{
    // The effect faces along the slope's depth axis, with its up on the surface normal.
    if (Exists(crashEffect))
        ObjectPool::Spawn(crashEffect, get_transform()->get_position(), Quaternion::LookRotation(kForward, normal));
}

void PlayerSkier::OnContact(ContactInfo contact)
{
    if (removed)
        return;
    // ImpactSpeed is negative when moving into the surface; after the sign change a harder impact
    // is a larger number.
    const float impact = -contact.ImpactSpeed;
    // Only surfaces facing upwards can cause a crash, so walls and ceilings go straight to the
    // landing checks, as does any contact under protection.
    if (protectionTimer <= 0.0f && Vector3::Dot(contact.Normal, Vector3::get_up()) > 0.0f)
    {
        // 0 means standing square on the surface and 180 upside down.
        const float angle = Angle(contact.Normal, get_transform()->get_up());
        const bool plainSlope = !Exists(contact.Collider);
        // Must come before the general crash test, which would also accept these angles. With the
        // default limits, angle 160 at impact 25 is a head-first hit, while the same angle at
        // impact 10 is an ordinary crash. The flags 6 add bit 4, which lets Hit try the snow dive.
        if (plainSlope && angle > headFirstAngle && impact > headFirstImpact)
        {
            SpawnCrashEffect(contact.Normal);
            Player::CallHit(this, 6, crashHitAmount);
            return;
        }
        // Either a bad angle or a hard impact is enough, but boost tier 4 excuses the impact
        // alone: angle 20 at impact 25 crashes at other tiers, and angle 140 crashes at tier 4
        // too.
        if (angle > crashAngle || (impact > crashImpact && CallGetBoostTier(this) != 4))
        {
            // A soft collider or a successful dismount ends the handling here, before the crash is
            // announced, and also skips the landing checks and the base class's contact handling.
            if (!plainSlope && NameIs(contact.Collider->colliderId, GameLiterals::kSoftColliderId))
                return;
            if (Dismount() != nullptr)
                return;
            Raise(Player::Statics().Crashed, this, this);
            SpawnCrashEffect(contact.Normal);
            Player::CallHit(this, 2, crashHitAmount);
            return;
        }
    }
    if (impact > hardLandingImpact)
        mrt::CallVirtual<void>(SKIER_METHOD("OnHardLanding", 2), this, impact, hardLandingImpact);
    // Touching down without a crash completes an armed flip even if the roll has not reached 270.
    if (airState->flipArmed)
    {
        airState->flipArmed = false;
        Raise(Player::Statics().FlipDone, this, this);
    }
    Player::OnContact(contact);
}

// Passes a hit down a chain that stops at the first taker. In flags, bit 1 lets gear absorb it,
// bit 2 carries it past protection and bit 4 offers the snow dive. A hit with flags 6 therefore
// ignores protection, skips the gear, tries the dive, then the tumble, and slows the skier only if
// both decline.
void PlayerSkier::Hit(int32_t flags, float amount)
{
    if (removed || (CallGetIsProtected(this) && (flags & 2) == 0))
        return;
    // Dismounting is tried first, and a gear item is lost only if there was nothing to dismount
    // from.
    if ((flags & 1) != 0 && gearAbsorbsHits && (Dismount() != nullptr || LoseGearItem()))
        return;
    if ((flags & 4) != 0 && CallSnowDive(this))
        return;
    if (CallTumble(this, flags, amount))
        return;
    CallApplyHit(this, amount);
}

void PlayerSkier::ApplyHit(float amount)
{
    MotionBody* motion = skier->get_Body();
    const Vector3 v = motion->velocity;
    const float s = v.get_magnitude();
    // Takes the amount off the speed without reversing it: 50 less 20 leaves 30, while 15 less 20
    // leaves 0. The test avoids dividing by a speed near 0.
    if (s > Mathf::get_Epsilon())
        motion->velocity = v - (v / s) * std::min(s, amount);
    if (Exists(sounds))
        sounds->PlayRandom(hurtSounds, true);
    // Raised with this skier as both the old and the new player, since the form stays the same.
    Raise(Player::Statics().FormChanged, this, this, this);
}

// Replaces the skier with the tumbling form, thrown off at tumbleAngle from its old course. A
// false return from the first test leaves the skier untouched, and Hit falls back to ApplyHit.
bool PlayerSkier::Tumble(int32_t flags, float amount)
{
    if (!Exists(tumbleForm) || (tumbleNeedsFlag && (flags & 1) == 0))
        return false;
    QuarnEngine::Transform* transform = get_transform();
    const Vector3 v = skier->get_Body()->velocity;
    // The bias softens the loss of speed, because the direction is divided by the biased value
    // too. Speed 20, bias 10 and amount 15 give s = 30 and a result of 20 / 30 * 15 = 10, where no
    // bias would leave 5. At s = 0 the skier's right replaces the direction, avoiding a division
    // by 0.
    const float s = v.get_magnitude() + tumbleSpeedBias;
    const Vector3 d = s > 0.0f ? v / s : transform->get_right();
    const Vector3 velocity = (Quaternion::AngleAxis(tumbleAngle, kForward) * d) * std::max(0.0f, s - amount);
    // The up vector is the old direction turned a quarter to the left, so the new form faces along
    // the course before the deflection.
    const Quaternion rotation = Quaternion::LookRotation(kForward, Vector3(-d.y, d.x, 0.0f));
    const Vector3 position = transform->get_position();
    // Gear has to come off before the despawn so that it can be handed to the next form.
    GearItemList* gear = CallTakeGear(this);
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, tumbleForm, position, rotation);
    if (next == nullptr)
        return false;
    // The velocity is set on the new body because the registry call receives only position and
    // rotation.
    CallGetBody(next)->velocity = velocity;
    next->ReapplyGear(gear);
    SoundEmitter* nextSounds = CallGetSounds(next);
    if (Exists(nextSounds))
        nextSounds->PlayRandom(hurtSounds, true);
    if (Exists(tumbleEffect))
        ObjectPool::Spawn(tumbleEffect, position, rotation);
    // With announceTumble off the swap still happens, but FormChanged listeners aren't told.
    if (announceTumble && Player::Statics().FormChanged != nullptr)
        Player::Statics().FormChanged->Invoke(this, next);
    return true;
}

bool PlayerSkier::SnowDive()
{
    if (!Exists(snowDiveForm))
        return false;
    QuarnEngine::Transform* transform = get_transform();
    // Aligns the dive with the last recorded ground, which the body keeps while airborne.
    const Quaternion rotation = Quaternion::LookRotation(kForward, skier->get_Body()->get_GroundContact().Normal);
    const Vector3 position = transform->get_position();
    // Unlike the tumble, the dive drops the gear instead of passing it on.
    DropAllGear();
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, snowDiveForm, position, rotation);
    if (next == nullptr)
        return false;
    QuarnEngine::AudioClip* clip = SoundAsset::ClipOf(snowDiveSound);
    // Played on the next form's source, since this object is already despawned.
    if (Exists(clip) && GameAudioManager::IsSoundOn())
        if (QuarnEngine::AudioSource* source = next->GetComponent<QuarnEngine::AudioSource>(); Exists(source))
        {
            source->set_loop(false);
            source->PlayOneShot(clip);
        }
    Raise(Player::Statics().FormChanged, next, this, next);
    return true;
}

// Shared by Crash and EnterRide: swaps in the given form with unchanged velocity and rotation, and
// returns null if no replacement came. It raises no events itself; the callers do that once they
// have the new player.
Player* PlayerSkier::SwitchTo(Player* form, bool carryGear)
{
    QuarnEngine::Transform* transform = get_transform();
    MotionBody* motion = skier->get_Body();
    const Vector3 velocity = motion->velocity;
    const Vector3 normal = motion->get_IsGrounded() ? motion->get_GroundContact().Normal : Vector3::get_up();
    // Read from the form before it is placed, since its radius decides the position. A form
    // without a body raises here, before any gear is touched or the skier despawned.
    MotionBody* formBody = form->GetComponent<MotionBody>();
    if (!Exists(formBody))
        mrt::RaiseNullReference();
    // Shifts the centre along the normal by the difference in radius, so the contact point stays
    // put: going from radius 0.5 to 1.2 moves it out by 0.7. Without this a larger form would
    // start inside the slope.
    const Vector3 position = transform->get_position() + normal * (formBody->get_Radius() - motion->get_Radius());
    const Quaternion rotation = transform->get_rotation();
    GearItemList* gear = nullptr;
    if (carryGear)
        gear = CallTakeGear(this);
    else
        DropAllGear();
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, form, position, rotation);
    if (next == nullptr)
        return nullptr;
    CallGetBody(next)->velocity = velocity;
    if (gear != nullptr)
        next->ReapplyGear(gear);
    return next;
}

bool PlayerSkier::Crash()
{
    // A protected skier and a missing crashForm end the same way: the crash is reported as ignored
    // and nothing changes.
    if (CallGetIsProtected(this) || !Exists(crashForm))
    {
        Raise(Player::Statics().CrashIgnored, this, this);
        return false;
    }
    Player* next = SwitchTo(crashForm, true);
    if (next == nullptr)
        return false;
    // FormChanged goes first, so listeners of both events know the new player by the time Wiped
    // arrives.
    Raise(Player::Statics().FormChanged, next, this, next);
    Raise(Player::Statics().Wiped, next, this, next);
    return true;
}

bool PlayerSkier::EnterRide(QuarnEngine::Component* slopeObject)
{
    if (CallGetIsProtected(this) || !Exists(rideForm))
        return false;
    // Gear is dropped here, whereas Crash carries it over.
    Player* next = SwitchTo(rideForm, false);
    if (next == nullptr)
        return false;
    // The object that was entered gets its contact with the new form, not with this despawned
    // skier, and before the events are raised.
    if (Exists(slopeObject))
        if (ContactObject* object = slopeObject->GetComponent<ContactObject>(); Exists(object))
            object->OnContact(next);
    Raise(Player::Statics().FormChanged, next, this, next);
    Raise(Player::Statics().RideEntered, next, this, next);
    return true;
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(SkierAirState, mrt::Object, GameLiterals::kImage, "", "SkierAirState")
{
    c.Field("airTime", &SkierAirState::airTime);
    c.Field("groundTime", &SkierAirState::groundTime);
    c.Field("glideCharge", &SkierAirState::glideCharge);
    c.Field("spareTime", &SkierAirState::spareTime);
    c.Field("grounded", &SkierAirState::grounded);
    c.Field("flipArmed", &SkierAirState::flipArmed);
    c.Field("spareFlag", &SkierAirState::spareFlag);
    c.Field("riders", &SkierAirState::riders);
    c.Field("spareA", &SkierAirState::spareA);
    c.Field("spareB", &SkierAirState::spareB);
    c.Method<&SkierAirState::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

// The names and parameter counts here are what Find looks up, so renaming PlayAnimation, ApplyHit,
// Tumble, SnowDive, OnJumped or OnHardLanding means changing its SKIER_METHOD uses as well.
MRT_CLASS(PlayerSkier, Player, GameLiterals::kImage, "", "PlayerSkier")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("animator", &PlayerSkier::animator);
    c.Field("gearAbsorbsHits", &PlayerSkier::gearAbsorbsHits);
    c.Field("glideTrailPrefab", &PlayerSkier::glideTrailPrefab);
    c.Field("glideChargeMax", &PlayerSkier::glideChargeMax);
    c.Field("chargeSpare", &PlayerSkier::chargeSpare);
    c.Field("spinFlashPrefab", &PlayerSkier::spinFlashPrefab);
    c.Field("protectionEmitterPrefab", &PlayerSkier::protectionEmitterPrefab);
    c.Field("protectionDisplayMin", &PlayerSkier::protectionDisplayMin);
    c.Field("groundPushSpeed", &PlayerSkier::groundPushSpeed);
    c.Field("groundPush", &PlayerSkier::groundPush);
    c.Field("airPushSpeed", &PlayerSkier::airPushSpeed);
    c.Field("airPush", &PlayerSkier::airPush);
    c.Field("spareRefA", &PlayerSkier::spareRefA);
    c.Field("spareRefB", &PlayerSkier::spareRefB);
    c.Field("tumbleForm", &PlayerSkier::tumbleForm);
    c.Field("tumbleEffect", &PlayerSkier::tumbleEffect);
    c.Field("announceTumble", &PlayerSkier::announceTumble);
    c.Field("tumbleSpeedBias", &PlayerSkier::tumbleSpeedBias);
    c.Field("tumbleAngle", &PlayerSkier::tumbleAngle);
    c.Field("hurtSounds", &PlayerSkier::hurtSounds);
    c.Field("crashEffect", &PlayerSkier::crashEffect);
    c.Field("crashAngle", &PlayerSkier::crashAngle);
    c.Field("crashImpact", &PlayerSkier::crashImpact);
    c.Field("crashHitAmount", &PlayerSkier::crashHitAmount);
    c.Field("tumbleNeedsFlag", &PlayerSkier::tumbleNeedsFlag);
    c.Field("snowDiveForm", &PlayerSkier::snowDiveForm);
    c.Field("snowDiveSound", &PlayerSkier::snowDiveSound);
    c.Field("headFirstAngle", &PlayerSkier::headFirstAngle);
    c.Field("headFirstImpact", &PlayerSkier::headFirstImpact);
    c.Field("crashForm", &PlayerSkier::crashForm);
    c.Field("rideForm", &PlayerSkier::rideForm);
    c.Field("hardLandingImpact", &PlayerSkier::hardLandingImpact);
    c.Field("skier", &PlayerSkier::skier, kState);
    c.Field("sounds", &PlayerSkier::sounds, kState);
    c.Field("glideTrail", &PlayerSkier::glideTrail, kState);
    c.Field("spinFlash", &PlayerSkier::spinFlash, kState);
    c.Field("protectionEmitter", &PlayerSkier::protectionEmitter, kState);
    c.Field("airState", &PlayerSkier::airState, kState);
    c.StaticField("Shared", &PlayerSkierStatics::Shared);
    c.StaticField("GlideFactor", &PlayerSkierStatics::GlideFactor);
    c.StaticField("GripFactor", &PlayerSkierStatics::GripFactor);
    // This is the constructor that Statics() makes the runtime run before the factors are read.
    c.StaticConstructor<&PlayerSkier::StaticConstructor>();
    c.Method<&PlayerSkier::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);

    c.Method<&PlayerSkier::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerSkier::get_Sounds>("get_Sounds", kOverride);
    c.Method<&PlayerSkier::get_CanChargeBoost>("get_CanChargeBoost", kOverride);
    c.Method<&PlayerSkier::get_Input>("get_Input", kOverride);
    c.Method<&PlayerSkier::set_Input>("set_Input", kOverride);
    c.Method<&PlayerSkier::Hit>("Hit", kOverride);
    c.Method<&PlayerSkier::Crash>("Crash", kOverride);
    c.Method<&PlayerSkier::EnterRide>("EnterRide", kOverride);
    c.Method<&PlayerSkier::OnContact>("OnContact", kOverride);
    c.Method<&PlayerSkier::Awake>("Awake", kCallbackOverride);
    c.Method<&PlayerSkier::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&PlayerSkier::FixedUpdate>("FixedUpdate", kCallbackOverride);
    c.Method<&PlayerSkier::Start>("Start", kEngineCallback);
    c.Method<&PlayerSkier::OnJumped>("OnJumped", kNewVirtual);
    c.Method<&PlayerSkier::PlayAnimation>("PlayAnimation", kNewVirtual);
    c.Method<&PlayerSkier::ApplyHit>("ApplyHit", kNewVirtual);
    c.Method<&PlayerSkier::OnHardLanding>("OnHardLanding", kNewVirtual);
    c.Method<&PlayerSkier::Tumble>("Tumble", kNewVirtual);
    c.Method<&PlayerSkier::SnowDive>("SnowDive", kNewVirtual);
    c.Method<&PlayerSkier::get_Skier>("get_Skier");
}
} // namespace Game
