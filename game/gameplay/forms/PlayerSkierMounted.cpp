/*
 * Runs a skier form that rides a creature and ends by swapping itself for the form in
 * dismountForm. OnEnable loads the countdown and the jump count, OnJumped uses the jumps up, and
 * FixedUpdate turns a finished countdown or too much backward speed into a dismount. Hit takes the
 * same way out through DismountCreature, which carries velocity, boost tier and gear over to the
 * next player. The removed flag is tested before each dismount, so a ride ends once.
 */
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/forms/FormSupport.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cmath>

namespace Game
{
using namespace FormSupport;
using QuarnEngine::Quaternion;
using QuarnEngine::Time;
using QuarnEngine::Vector3;

// Returns a reference into the runtime's static storage for the class, so a change made through it
// is seen by every later caller.
PlayerSkierMountedStatics& PlayerSkierMounted::Statics()
{
    return *mrt::StaticFields<PlayerSkierMountedStatics>(mrt::GetClass<PlayerSkierMounted>());
}

void PlayerSkierMounted::Constructor()
{
    PlayerSkier::Constructor();
    formId = mrt::StringNew(GameLiterals::kTimedFormId);
    spareSpeed = 30.0f;
    // A negative ride time leaves rideTimer below zero, which FixedUpdate reads as no countdown
    // running. Likewise -1 for maxJumps and backwardSpeedLimit switches those limits off.
    rideTime = -1.0f;
    maxJumps = -1;
    backwardSpeedLimit = -1.0f;
}

int32_t PlayerSkierMounted::JumpSoundIndex(int32_t remaining, int32_t jumps, int32_t count)
{
    // No sounds or no jump limit gives -1, which the caller takes as silence. This also keeps the
    // division below away from zero.
    if (count <= 0 || jumps <= 0)
        return -1;
    // floor((1 - remaining / jumps) x count), exactly: the quotient of
    // remaining / jumps alone would be 0 in integers, and in floats
    // (1 - 2/3) x 3 falls just short of 1. Clamped to the last sound.
    const int64_t index = (int64_t(jumps) - remaining) * count / jumps;
    // With 3 jumps and 3 sounds, the first jump leaves 2 remaining and gives (3 - 2) * 3 / 3 = 1.
    // With none remaining the quotient is 3, which the clamp brings back to 2.
    return int32_t(std::clamp<int64_t>(index, 0, count - 1));
}

// Restarts the ride each time the object is enabled, so nothing from an earlier ride carries over.
void PlayerSkierMounted::OnEnable()
{
    PlayerSkier::OnEnable();
    rideTimer = rideTime;
    jumpsLeft = maxJumps;
    finalSoundPlayed = false;
}

void PlayerSkierMounted::OnJumped()
{
    PlayerSkier::OnJumped();
    // Covers both a form without a jump limit (-1) and one whose jumps are already used up.
    if (jumpsLeft <= 0)
        return;
    jumpsLeft -= 1;
    if (jumpsLeft == 0)
    {
        QuarnEngine::AudioClip* clip = SoundAsset::ClipOf(finalSound);
        if (!Exists(clip))
            return;
        // The last jump makes the ride end with its sound: the countdown is set to the clip's
        // length, and FixedUpdate dismounts when it runs out. Without a clip, no countdown starts
        // and LastJump is not raised.
        rideTimer = clip->get_length();
        if (Exists(sounds))
            sounds->PlayAsset(finalSound, true);
        // Needed because rideTimer now equals the clip length, so FixedUpdate would otherwise
        // start the same sound again on its next step.
        finalSoundPlayed = true;
        if (Statics().LastJump != nullptr)
            Statics().LastJump->Invoke(this);
        return;
    }
    const int32_t count = jumpSounds != nullptr ? int32_t(jumpSounds->Length()) : 0;
    const int32_t index = JumpSoundIndex(jumpsLeft, maxJumps, count);
    if (index >= 0 && Exists(sounds))
        sounds->PlayAsset(jumpSounds->Items()[index], true);
}

void PlayerSkierMounted::FixedUpdate()
{
    PlayerSkier::FixedUpdate();
    // The base step may already have removed this player; the body must not be driven any further
    // then.
    if (removed)
        return;
    MotionBody* motion = skier->get_Body();
    // Only movement towards negative x counts. A limit of 5 dismounts at x = -6 but not at -5, and
    // a limit of 0 dismounts on any backward movement.
    if (backwardSpeedLimit >= 0.0f && motion->velocity.x < -backwardSpeedLimit)
    {
        DismountCreature(true, false);
        return;
    }
    // Touching the ground refills the jumps and stops a running countdown, so with a jump limit
    // the final jump ends the ride only if the skier stays in the air.
    if (maxJumps >= 0 && motion->get_IsGrounded())
    {
        jumpsLeft = maxJumps;
        rideTimer = 0.0f;
    }
    // This test has to come before the subtraction: it tells a countdown that is not running from
    // one that runs out in this step.
    if (rideTimer <= 0.0f)
        return;
    rideTimer -= Time::get_deltaTime();
    if (rideTimer <= 0.0f)
    {
        DismountCreature(true, true);
        return;
    }
    QuarnEngine::AudioClip* clip = SoundAsset::ClipOf(finalSound);
    // For a timed ride the final sound starts when the time left fits the clip, so both end
    // together: a 3 second clip starts with 3 seconds to go.
    if (Exists(clip) && !finalSoundPlayed && Exists(sounds) && rideTimer <= clip->get_length())
    {
        sounds->PlayAsset(finalSound, true);
        finalSoundPlayed = true;
    }
}

// Leaves the creature behind without replacing the player; the effect appears even when
// keepCreature holds the creature back.
void PlayerSkierMounted::SpawnCreatureAndEffect()
{
    QuarnEngine::Transform* pose = get_transform();
    if (Exists(dismountEffect))
        ObjectPool::Spawn(dismountEffect, pose->get_position(), pose->get_rotation());
    if (Exists(creaturePrefab) && !keepCreature)
        ObjectPool::Spawn(creaturePrefab, pose->get_position(), pose->get_rotation());
}

// Swaps the ride for dismountForm and returns the player that is finally in control, or null when
// the ride was already removed, has no form to change to, or the replacement fails.
Player* PlayerSkierMounted::DismountCreature(bool useGear, bool keepTier)
{
    if (removed || !Exists(dismountForm))
        return nullptr;
    QuarnEngine::Transform* transform = get_transform();
    // Pose, velocity, tier and gear are all read before the object is despawned, because the new
    // player is built from them afterwards.
    const Vector3 position = transform->get_position();
    const Quaternion rotation = transform->get_rotation();
    const Vector3 velocity = skier->get_Body()->velocity + transform->get_right() * dismountKick;
    int32_t tier = dismountTier;
    const int32_t current = CallGetBoostTier(this);
    // keepTier can only raise the result: with dismountTier 1 and a current tier of 2 the next
    // player gets 2, while without keepTier it gets 1.
    if (keepTier && dismountTier < current)
        tier = current;
    GearItemList* gear = CallTakeGear(this);
    ReleasePassengers();
    if (Exists(dismountEffect))
        ObjectPool::Spawn(dismountEffect, position, rotation);
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, dismountForm, position, Quaternion::get_identity());
    if (next == nullptr)
        return nullptr;
    CallGetBody(next)->velocity = velocity;
    if (tier > 0)
        CallBoostUp(next, tier);
    if (Exists(creaturePrefab) && !keepCreature)
        ObjectPool::Spawn(creaturePrefab, position, rotation);
    if (Player::Statics().MountedAction != nullptr)
        Player::Statics().MountedAction->Invoke(this, next);
    // Using the gear may hand back a different player, so the gear is reapplied to that result and
    // that result is returned.
    if (useGear)
        next = next->UseGearInteraction(gear, true);
    next->ReapplyGear(gear);
    return next;
}

// Damage amount and duration are ignored: any hit costs the creature instead. The gear is not
// used, and the tier falls to dismountTier.
void PlayerSkierMounted::Hit(int32_t, float)
{
    if (removed)
        return;
    Player* next = DismountCreature(false, false);
    if (next == nullptr)
        return;
    // The hurt sound is played on the new player's emitter, since this object has already been
    // despawned.
    SoundEmitter* nextSounds = CallGetSounds(next);
    if (Exists(nextSounds))
        nextSounds->PlayRandom(hurtSounds, true);
    Raise(Player::Statics().FormChanged, next, this, next);
}

void PlayerSkierMounted::HitBarrier(bool) { Player::CallHit(this, 1, 0.0f); }

bool PlayerSkierMounted::Crash()
{
    return Exists(creatureAnimator) && creatureAnimator->Play(mrt::StringNew(GameLiterals::kAnimCreatureAction));
}

bool PlayerSkierMounted::PlayAnimation(mrt::String* name, bool force)
{
    const bool played = PlayerSkier::PlayAnimation(name, force);
    // Evaluated on its own line so that the creature is animated even when the rider's animation
    // already succeeded; joining the calls with || would skip it.
    const bool creature = Exists(creatureAnimator) && creatureAnimator->Play(name, force);
    return played || creature;
}

// Passes the creature's benefit on to the player taking over: first by mounting it, otherwise
// through the gift items, and as a last resort by spawning the creature.
Player* PlayerSkierMounted::OnReplaced(Player* newPlayer)
{
    if (keepCreature)
        return newPlayer;
    QuarnEngine::Transform* pose = get_transform();
    if (Exists(creaturePrefab))
        if (PlayerInteractionTrigger* trigger = creaturePrefab->GetComponent<PlayerInteractionTrigger>(); Exists(trigger))
            if (Player* mounted = newPlayer->TryMount(trigger, pose); mounted != nullptr)
                return mounted;
    const int32_t gifts = giftItems != nullptr ? int32_t(giftItems->Length()) : 0;
    for (int32_t i = 0; i < gifts; ++i)
    {
        GearItem* item = giftItems->Items()[i];
        // A non-null result from Equip counts as accepted. On null the item's drop prefab is
        // spawned at the ride's position instead.
        if (!Exists(item) || newPlayer->Equip(item, false) != nullptr)
            continue;
        if (Exists(item->dropPrefab))
            ObjectPool::Spawn(item->dropPrefab, pose->get_position(), pose->get_rotation());
    }
    // The creature appears only when there is no gift list to stand in for it.
    if (gifts == 0 && Exists(creaturePrefab))
        ObjectPool::Spawn(creaturePrefab, pose->get_position(), pose->get_rotation());
    return newPlayer;
}

void PlayerSkierMounted::OnDismounted() { SpawnCreatureAndEffect(); }

MRT_CLASS(PlayerSkierMounted, PlayerSkier, GameLiterals::kImage, "", "PlayerSkierMounted")
{
    c.Field("formId", &PlayerSkierMounted::formId);
    c.Field("dismountForm", &PlayerSkierMounted::dismountForm);
    c.Field("dismountTier", &PlayerSkierMounted::dismountTier);
    c.Field("creaturePrefab", &PlayerSkierMounted::creaturePrefab);
    c.Field("creatureAnimator", &PlayerSkierMounted::creatureAnimator);
    c.Field("spareSpeed", &PlayerSkierMounted::spareSpeed);
    c.Field("rideTime", &PlayerSkierMounted::rideTime);
    c.Field("maxJumps", &PlayerSkierMounted::maxJumps);
    c.Field("finalSound", &PlayerSkierMounted::finalSound);
    c.Field("jumpSounds", &PlayerSkierMounted::jumpSounds);
    c.Field("backwardSpeedLimit", &PlayerSkierMounted::backwardSpeedLimit);
    c.Field("dismountEffect", &PlayerSkierMounted::dismountEffect);
    c.Field("keepCreature", &PlayerSkierMounted::keepCreature);
    c.Field("dismountKick", &PlayerSkierMounted::dismountKick);
    c.Field("giftItems", &PlayerSkierMounted::giftItems);
    // The three kState fields are the ones OnEnable resets; the fields above them configure the
    // ride.
    c.Field("rideTimer", &PlayerSkierMounted::rideTimer, kState);
    c.Field("jumpsLeft", &PlayerSkierMounted::jumpsLeft, kState);
    c.Field("finalSoundPlayed", &PlayerSkierMounted::finalSoundPlayed, kState);
    c.StaticField("LastJump", &PlayerSkierMountedStatics::LastJump);
    c.Method<&PlayerSkierMounted::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSkierMounted::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerSkierMounted::Hit>("Hit", kOverride);
    c.Method<&PlayerSkierMounted::HitBarrier>("HitBarrier", kOverride);
    c.Method<&PlayerSkierMounted::Crash>("Crash", kOverride);
    c.Method<&PlayerSkierMounted::OnReplaced>("OnReplaced", kOverride);
    c.Method<&PlayerSkierMounted::OnDismounted>("OnDismounted", kOverride);
    c.Method<&PlayerSkierMounted::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&PlayerSkierMounted::FixedUpdate>("FixedUpdate", kCallbackOverride);
    c.Method<&PlayerSkierMounted::OnJumped>("OnJumped", kOverride);
    c.Method<&PlayerSkierMounted::PlayAnimation>("PlayAnimation", kOverride);
    c.Method<&PlayerSkierMounted::get_MountName>("get_MountName");
    c.Method<&PlayerSkierMounted::DismountCreature>("DismountCreature");
    c.Method<&PlayerSkierMounted::JumpSoundIndex>("JumpSoundIndex");
}
} // namespace Game
