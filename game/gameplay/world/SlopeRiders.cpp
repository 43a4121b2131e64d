/*
 * Moves and retires non-player objects that ride the slope. The types share FrontSwallowable,
 * whose swallow check their Update methods run to hand the object back to the pool, and whose
 * animation helper serves two of the riders. Awake caches the rig or body on the same object, and
 * the Update methods tolerate its absence. SkierPilot writes inputs to its rig, CatchUpRider
 * rewrites its body's speed limit, and LandingTransformer replaces itself with another pooled
 * object.
 */
#include "game/gameplay/world/SlopeRiders.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/flipbook/FlipbookAnimator.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/rig/AnalogSkier.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/gameplay/slope/Slope.h"
#include "game/ManagedText.h"
#include "game/services/SoundComponents.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"
#include "scriptapi/math/Mathf.h"
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
using QE::Vector3;

namespace
{
constexpr float kRadToDeg = 57.29578f;

// Both vectors must have unit length, since their dot product is taken directly as the cosine. The
// result is unsigned, from 0 to 180.
float AngleBetweenDegrees(Vector3 a, Vector3 b)
{
    // Rounding can push the dot product of unit vectors slightly past 1, where acos would return
    // NaN.
    const float dot = std::fmax(-1.0f, std::fmin(1.0f, Vector3::Dot(a, b)));
    return std::acos(dot) * kRadToDeg;
}
} // namespace

void FrontSwallowable::DespawnIfSwallowed()
{
    GameController* controller = GameController::get_Instance();
    if (!Exists(controller) || !controller->get_IsRunStarted())
        return;
    FinishZone* front = FinishZone::get_Instance();
    // Only the object's position is tested, not its extent, so a large object stays until its
    // origin is inside the front.
    if (!Exists(front) || !front->Contains(get_transform()->get_position()))
        return;
    ObjectPool::Despawn(get_gameObject());
}

void FrontSwallowable::PlayGroundAirState(FlipbookAnimator* animation, MotionBody* body)
{
    // Without an animation or a body the current state is left as it is.
    if (!Exists(animation) || !Exists(body))
        return;
    mrt::String* wanted =
        mrt::StringNew(body->get_IsGrounded() ? GameLiterals::kRiderGroundState : GameLiterals::kRiderAirState);
    if (!TextEquals(animation->get_CurrentName(), wanted))
        animation->Play(wanted);
}

void SkierPilot::Constructor()
{
    spinHeight = 10.0f;
    spinAngle = 90.0f;
}

void SkierPilot::Awake() { skier = get_gameObject()->GetComponent<AnalogSkier>(); }

void SkierPilot::Update()
{
    DespawnIfSwallowed();
    // The swallow check above may have just sent this object to the pool; an inactive object must
    // not go on steering.
    if (!Exists(skier) || !get_gameObject()->get_activeInHierarchy())
        return;
    Slope* slope = Slope::StoredSlope(this, "slopeIndex", slopeIndex);
    if (!Exists(slope))
        return;
    QE::Transform* transform = get_transform();
    const Vector3 p = transform->get_position();
    float height = 0.0f;
    Vector3 normal;
    // With no surface below, the rig keeps the spin input it was last given.
    if (!slope->TryGetSurfaceHeightBelow(p.x, p.y, height, normal))
        return;
    // At y 50 over ground at 42 the height is 8, under the default 10, so the angle decides. On
    // flat ground a level right axis is 90 degrees from the normal, which does not exceed the
    // default 90; tipped 10 degrees down it is 100, and the rig spins.
    if (spinHeight > p.y - height)
        skier->set_SpinInput(AngleBetweenDegrees(transform->get_right(), normal) > spinAngle ? 1.0f : 0.0f);
    else
        skier->set_SpinInput(0.0f);
}

void SkierPilot::SteerTo(Vector3 target)
{
    QE::Transform* transform = get_transform();
    Vector3 d = target - transform->get_position();
    // A target at the rig's own position gives no direction to normalize, so it is handled as
    // arrival.
    if (d.get_magnitude() > QE::Mathf::get_Epsilon() && Exists(skier))
    {
        d = d.get_normalized();
        const float side = Vector3::Dot(transform->get_up(), d);
        // The angle itself has no sign, so the up axis supplies one: a target 30 degrees above
        // forward gives 30 and spins, one 30 degrees below gives -30 and does not.
        const float sign = side >= 0.0f ? 1.0f : -1.0f;
        const float angle = sign * AngleBetweenDegrees(transform->get_forward(), d);
        skier->set_SpinInput(angle > 0.0f ? 1.0f : 0.0f);
        skier->set_Throttle(1.0f);
    }
    else if (Exists(skier))
    {
        skier->set_Throttle(0.0f);
    }
    steerTarget = target;
}

void SkierPilot::OnDrawGizmos()
{
    // The zero vector doubles as "no target yet", so no line is drawn for it.
    if (steerTarget == Vector3::get_zero())
        return;
    QE::Gizmos::set_color(QE::Color::get_yellow());
    QE::Gizmos::DrawLine(get_transform()->get_position(), steerTarget);
}

void LandingTransformer::Awake() { body = get_gameObject()->GetComponent<MotionBody>(); }

void LandingTransformer::Update()
{
    timer += QE::Time::get_deltaTime();
    const bool grounded = Exists(body) && body->get_IsGrounded();
    // A missing body counts as airborne, so such an object changes only when the time is up. The
    // swallow check runs only while still falling; a landing takes precedence over it.
    if (timer <= maxAirTime && !grounded)
    {
        DespawnIfSwallowed();
        return;
    }
    QE::Transform* transform = get_transform();
    // Without a land prefab nothing is spawned and the object simply returns to the pool.
    QE::GameObject* landed =
        Exists(landPrefab) ? ObjectPool::Spawn(landPrefab, transform->get_position(), transform->get_rotation()) : nullptr;
    if (Exists(landed))
    {
        MotionBody* landedBody = landed->GetComponent<MotionBody>();
        // Handing over the velocity keeps the motion continuous across the swap.
        if (Exists(landedBody) && Exists(body))
            landedBody->velocity = body->velocity;
        SoundEmitter* emitter = landed->GetComponent<SoundEmitter>();
        if (Exists(landSound) && Exists(emitter))
            emitter->PlaySound(landSound, true);
    }
    // This comes last because the pose and velocity are read from this object above.
    ObjectPool::Despawn(get_gameObject());
}

void CatchUpRider::Awake()
{
    body = get_gameObject()->GetComponent<MotionBody>();
    // The base limit is taken once, before Update begins to overwrite it; taking it again later
    // could pick up an already raised limit and compound the boost.
    if (Exists(body))
        baseMaxSpeed = body->maxSpeed;
}

void CatchUpRider::Update()
{
    PlayGroundAirState(animationTarget, body);
    if (Exists(body))
    {
        // Starting from the base drops the previous frame's boost when the player is missing or no
        // longer ahead.
        body->maxSpeed = baseMaxSpeed;
        Player* player = Player::get_Current();
        // A distance of zero or less turns catching up off and keeps the division below valid.
        if (catchUpDistance > 0.0f && Exists(player))
        {
            const float c = catchUpOffset + (player->get_transform()->get_position().x - get_transform()->get_position().x);
            // With distance 50, factor 1.5 and a lead of 25, the share is 0.5 and the limit 1.25
            // times the base. From a lead of 50 on it stays at 1.5 times, and the default factor
            // of 1 changes nothing.
            if (c > 0.0f)
                body->maxSpeed = baseMaxSpeed * (std::fmin(1.0f, c / catchUpDistance) * (catchUpFactor - 1.0f) + 1.0f);
        }
    }
    DespawnIfSwallowed();
}

void GroundAirRider::Awake() { body = get_gameObject()->GetComponent<MotionBody>(); }

void GroundAirRider::Update()
{
    PlayGroundAirState(animationTarget, body);
    DespawnIfSwallowed();
}

MRT_CLASS(FrontSwallowable, QE::MonoBehaviour, GameLiterals::kImage, "", "FrontSwallowable")
{
    c.Method<&FrontSwallowable::DespawnIfSwallowed>("DespawnIfSwallowed");
}

MRT_CLASS(SkierPilot, FrontSwallowable, GameLiterals::kImage, "", "SkierPilot")
{
    c.Field("slopeIndex", &SkierPilot::slopeIndex);
    c.Field("spinHeight", &SkierPilot::spinHeight);
    c.Field("spinAngle", &SkierPilot::spinAngle);
    c.Field("skier", &SkierPilot::skier);
    c.Field("steerTarget", &SkierPilot::steerTarget);
    c.Method<&SkierPilot::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SkierPilot::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SkierPilot::Update>("Update", mrt::kMethodPrivate);
    c.Method<&SkierPilot::SteerTo>("SteerTo");
    c.Method<&SkierPilot::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
}

MRT_CLASS(LandingTransformer, FrontSwallowable, GameLiterals::kImage, "", "LandingTransformer")
{
    // Marks fields that Awake, OnEnable and Update fill at run time, which therefore stay out of
    // the serialized settings.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("maxAirTime", &LandingTransformer::maxAirTime);
    c.Field("landPrefab", &LandingTransformer::landPrefab);
    c.Field("landSound", &LandingTransformer::landSound);
    c.Field("body", &LandingTransformer::body, kState);
    c.Field("timer", &LandingTransformer::timer, kState);
    c.Method<&LandingTransformer::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&LandingTransformer::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&LandingTransformer::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&LandingTransformer::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(CatchUpRider, FrontSwallowable, GameLiterals::kImage, "", "CatchUpRider")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("animationTarget", &CatchUpRider::animationTarget);
    c.Field("catchUpFactor", &CatchUpRider::catchUpFactor);
    c.Field("catchUpOffset", &CatchUpRider::catchUpOffset);
    c.Field("catchUpDistance", &CatchUpRider::catchUpDistance);
    c.Field("body", &CatchUpRider::body, kState);
    c.Field("baseMaxSpeed", &CatchUpRider::baseMaxSpeed, kState);
    c.Method<&CatchUpRider::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&CatchUpRider::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&CatchUpRider::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(GroundAirRider, FrontSwallowable, GameLiterals::kImage, "", "GroundAirRider")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("animationTarget", &GroundAirRider::animationTarget);
    c.Field("body", &GroundAirRider::body, kState);
    c.Method<&GroundAirRider::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GroundAirRider::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
