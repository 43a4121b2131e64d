/*
 * Runs the snowball form, which rolls until it either bursts or unrolls into another player form.
 * FixedUpdate measures the roller's body, drives the two trails and picks the ending; Burst and
 * Unroll then replace the player. Both read what they carry over before the object returns to the
 * pool, and both pass velocity, boost tier and gear to the next player. Awake must have found the
 * roller before any step runs.
 */
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/forms/FormSupport.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/services/GameLog.h"
#include "game/services/InstanceUtils.h"
#include "game/services/SoundComponents.h"
#include "platform/runtime/MrtRegistry.h"
#include <string>

namespace Game
{
using namespace FormSupport;
using QuarnEngine::Quaternion;
using QuarnEngine::Time;
using QuarnEngine::Vector3;

PlayerSnowballStatics& PlayerSnowball::Statics()
{
    return *mrt::StaticFields<PlayerSnowballStatics>(mrt::GetClass<PlayerSnowball>());
}

void PlayerSnowball::Constructor()
{
    Player::Constructor();
    formId = mrt::StringNew(GameLiterals::kSnowballFormId);
    minSpeed = 10.0f;
    maxRollTime = 10.0f;
    spareFloat = 0.5f;
}

// The roller holds the input as a float, so reading it back drops any fraction. A missing roller
// reads as 0, while writing without one raises the null-reference error.
int32_t PlayerSnowball::get_Input() { return Exists(roller) ? int32_t(roller->get_JumpInput()) : 0; }

void PlayerSnowball::set_Input(int32_t value)
{
    if (!Exists(roller))
        mrt::RaiseNullReference();
    roller->set_JumpInput(float(value));
}

void PlayerSnowball::Awake()
{
    Player::Awake();
    roller = GetComponent<SnowballRoller>();
    // The width is captured once, before any scaling. FixedUpdate multiplies this fixed base, so
    // the trail does not grow on top of its own last width.
    baseTrailWidth = Exists(sizeTrail) ? sizeTrail->get_StartWidth() : 0.0f;
    // The speed trail shows at its full intensity at the body's speed limit.
    baseIntensity = 1.0f;
}

void PlayerSnowball::OnEnable()
{
    Player::OnEnable();
    // Restarts the time limit with every enabling; otherwise a reused ball could burst on its
    // first step.
    airTime = groundTime = rollTime = 0.0f;
}

void PlayerSnowball::FixedUpdate()
{
    Player::FixedUpdate();
    if (removed)
        return;
    if (!Exists(roller))
        mrt::RaiseNullReference();
    MotionBody* motion = roller->get_Body();
    const float step = Time::get_fixedDeltaTime();
    // One of the two counters grows while the other is held at zero, so each gives the length of
    // the current stretch in the air or on the ground.
    if (motion->get_IsGrounded())
    {
        groundTime += step;
        airTime = 0.0f;
    }
    else
    {
        airTime += step;
        groundTime = 0.0f;
    }
    const float speed = motion->velocity.get_magnitude();
    if (Exists(sizeTrail))
        sizeTrail->SetWidth(baseTrailWidth * motion->get_Radius());
    // The maxSpeed test keeps the division defined. At speed 15 with a limit of 20 the intensity
    // is 0.75 of the base.
    if (Exists(speedTrail) && motion->maxSpeed > 0.0f)
        speedTrail->SetIntensity(baseIntensity * (speed / motion->maxSpeed));
    rollTime += Time::get_deltaTime();
    // The time limit is tested ahead of the protection timer, so a protected ball still bursts
    // when its time is up.
    if (rollTime >= maxRollTime)
    {
        Burst();
        return;
    }
    if (protectionTimer > 0.0f)
        return;
    // Tested before the size, so a ball that is both too slow and small enough bursts rather than
    // unrolls.
    if (speed <= minSpeed)
    {
        Burst();
        return;
    }
    if (Exists(unrollForm) && roller->get_Size() <= unrollSize)
        Unroll();
}

// Returns the player in control afterwards, or null if the ball was already removed, has no
// burstForm or could not be replaced. Without a burstForm the ball simply rolls on.
Player* PlayerSnowball::Burst()
{
    if (removed || !Exists(burstForm))
        return nullptr;
    QuarnEngine::Transform* transform = get_transform();
    if (Exists(burstEffect))
        // Placed as a child of the ball would be, but left on its own: the
        // ball goes back to the pool at once and would hide it.
        InstanceUtils::InstantiateUnder(burstEffect, transform, false, false);
    const Vector3 position = transform->get_position();
    const Vector3 velocity = roller->get_Body()->velocity;
    // The visible ball turns separately from the player object. Its rotation is kept for the
    // debris, while the new player starts upright with the identity rotation.
    const Quaternion ballRotation = Exists(roller->ball) ? roller->ball->get_rotation() : transform->get_rotation();
    const int32_t tier = CallGetBoostTier(this);
    GearItemList* gear = CallTakeGear(this);
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, burstForm, position, Quaternion::get_identity());
    if (next == nullptr)
        return nullptr;
    CallGetBody(next)->velocity = velocity;
    if (tier > 0)
        CallBoostUp(next, tier);
    // The result can be another player than the one just created, so the gear must be reapplied to
    // the returned one.
    next = next->UseGearInteraction(gear, false);
    next->ReapplyGear(gear);
    if (Exists(burstDebris))
        ObjectPool::Spawn(burstDebris, position, ballRotation);
    return next;
}

// Works like Burst but hands the ball's own rotation to the new player, so the form continues at
// the angle the ball had reached.
Player* PlayerSnowball::Unroll()
{
    if (removed || !Exists(unrollForm))
        return nullptr;
    QuarnEngine::Transform* transform = get_transform();
    const Quaternion rotation = Exists(roller->ball) ? roller->ball->get_rotation() : transform->get_rotation();
    const Vector3 velocity = roller->get_Body()->velocity;
    const int32_t tier = CallGetBoostTier(this);
    GearItemList* gear = CallTakeGear(this);
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, unrollForm, transform->get_position(), rotation);
    if (next == nullptr)
        return nullptr;
    // Logs the z angles of the old and the new object, which shows whether the rotation survived
    // the swap.
    LogInfo(GameLiterals::kUnrollLog + std::to_string(transform->get_eulerAngles().z) +
            GameLiterals::kUnrollLogSeparator + std::to_string(next->get_transform()->get_eulerAngles().z));
    CallGetBody(next)->velocity = velocity;
    if (tier > 0)
        CallBoostUp(next, tier);
    next = next->UseGearInteraction(gear, false);
    // The emitter is fetched after the gear was used, so the sound comes from the player that is
    // finally in control.
    if (SoundEmitter* sounds = CallGetSounds(next); Exists(sounds))
        sounds->PlayAsset(unrollSound, true);
    next->ReapplyGear(gear);
    // Raised last, when the listener can already find velocity, tier and gear in place on the new
    // player.
    if (Statics().Unrolled != nullptr)
        Statics().Unrolled->Invoke(this, next);
    return next;
}

MRT_CLASS(PlayerSnowball, Player, GameLiterals::kImage, "", "PlayerSnowball")
{
    c.Field("formId", &PlayerSnowball::formId);
    c.Field("burstForm", &PlayerSnowball::burstForm);
    c.Field("burstDebris", &PlayerSnowball::burstDebris);
    c.Field("minSpeed", &PlayerSnowball::minSpeed);
    c.Field("unrollForm", &PlayerSnowball::unrollForm);
    c.Field("unrollSize", &PlayerSnowball::unrollSize);
    c.Field("unrollSound", &PlayerSnowball::unrollSound);
    c.Field("maxRollTime", &PlayerSnowball::maxRollTime);
    c.Field("burstEffect", &PlayerSnowball::burstEffect);
    c.Field("spareRef", &PlayerSnowball::spareRef);
    c.Field("sizeTrail", &PlayerSnowball::sizeTrail);
    c.Field("spareFloat", &PlayerSnowball::spareFloat);
    c.Field("speedTrail", &PlayerSnowball::speedTrail);
    // These kState fields are filled by Awake, OnEnable and FixedUpdate; the ones above, apart
    // from formId, are not written after construction in these methods.
    c.Field("roller", &PlayerSnowball::roller, kState);
    c.Field("baseTrailWidth", &PlayerSnowball::baseTrailWidth, kState);
    c.Field("baseIntensity", &PlayerSnowball::baseIntensity, kState);
    c.Field("airTime", &PlayerSnowball::airTime, kState);
    c.Field("groundTime", &PlayerSnowball::groundTime, kState);
    c.Field("rollTime", &PlayerSnowball::rollTime, kState);
    c.StaticField("Unrolled", &PlayerSnowballStatics::Unrolled);
    c.Method<&PlayerSnowball::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSnowball::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerSnowball::get_Input>("get_Input", kOverride);
    c.Method<&PlayerSnowball::set_Input>("set_Input", kOverride);
    c.Method<&PlayerSnowball::Awake>("Awake", kCallbackOverride);
    c.Method<&PlayerSnowball::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&PlayerSnowball::FixedUpdate>("FixedUpdate", kCallbackOverride);
    c.Method<&PlayerSnowball::Burst>("Burst");
    c.Method<&PlayerSnowball::Unroll>("Unroll");
}
} // namespace Game
