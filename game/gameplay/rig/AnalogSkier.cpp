/*
 * Steers a MotionBody from two analog inputs and a one-step push. In each fixed step it reads the
 * body's velocity and ground state, writes back velocity, drag and ground stick, and turns the
 * transform around the z axis; moving along the slope is left to the body. The transform's right
 * axis is the direction of travel. Inputs and pushes set between steps are read by FixedUpdate,
 * which drops the push at its end.
 */
#include "game/gameplay/rig/AnalogSkier.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cmath>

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
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
const Vector3 kForward(0.0f, 0.0f, 1.0f);
const Vector3 kWorldRight(1.0f, 0.0f, 0.0f);
} // namespace

void AnalogSkier::Constructor()
{
    // airPush, groundAcceleration, groundStick and groundDrag get no default here, so they have to
    // come from the component's settings.
    slowSpeed = 5.0f;
    liftMin = 5.0f;
    liftMax = 50.0f;
    levelRateFast = 30.0f;
    levelRateSlow = 90.0f;
    spinRateMin = 90.0f;
    spinRateMax = 180.0f;
    pushTurnRateMin = 180.0f;
    pushTurnRateMax = 360.0f;
    pushFull = 50.0f;
    groundAlignRate = 5.0f;
    groundTiltAngle = 5.0f;
    throttle = 1.0f;
}

// Pushes do not add up: 3 and then 5 in the same step give 5. A negative value has no effect,
// because push starts each step at 0.
void AnalogSkier::AddPush(float y) { push.y = std::max(push.y, y); }

void AnalogSkier::OnEnable()
{
    // Input left from before a disable must not act on the first step after it.
    spinInput = 0.0f;
    throttle = 1.0f;
    push = Vector3::get_zero();
}

void AnalogSkier::Start()
{
    body = GetComponent<MotionBody>();
    if (!Exists(body))
        mrt::RaiseNullReference();
    // The handler is looked up by its registered name, which must stay in line with the
    // registration below. Combining keeps the listeners already on the body.
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<AnalogSkier>(), "OnContact", 1, 1 | 8);
    body->ContactResolved = static_cast<ContactHandler*>(
        mrt::DelegateCombine(body->ContactResolved, mrt::DelegateNew(mrt::GetClass<ContactHandler>(), this, method)));
}

void AnalogSkier::FixedUpdate()
{
    const float dt = Time::get_deltaTime();
    if (!Exists(body))
        body = GetComponent<MotionBody>();
    if (!Exists(body))
        mrt::RaiseNullReference();
    // Written in each step, so the stick comes back by itself once the spin input is no longer
    // above 0. A value set directly on the body is overwritten.
    body->groundStick = spinInput > 0.0f ? 0.0f : groundStick;

    QuarnEngine::Transform* transform = get_transform();
    const Vector3 right = transform->get_right();
    const Vector3 up = transform->get_up();
    const Vector3 relative = body->velocity - push;
    const float forwardSpeed = Vector3::Dot(right, relative);
    // Moving backwards counts as 0, which selects the slow end of the ranges below.
    const float speedFraction = Mathf::Clamp01(forwardSpeed / body->maxSpeed);
    const float lift = Vector3::Dot(up, relative);

    if (!body->get_IsGrounded())
    {
        // The body applies drag in the air too, so the ground value has to be taken away here.
        body->drag = 0.0f;
        float pushTurn = 0.0f;
        const float pushSize = push.get_magnitude();
        // The dot product is the sine of the angle from the rider to the flight direction: 0 when
        // aligned, signed to turn the shorter way. A level rider flying straight up gets 1, and a
        // push of 25 against pushFull 50 then turns at 270 degrees per second.
        if (pushSize > 0.0f)
            pushTurn = Vector3::Dot(right, Vector3::Normalize(Vector3::Cross(body->velocity, kForward))) *
                       Mathf::Lerp(pushTurnRateMin, pushTurnRateMax, std::min(1.0f, pushSize / pushFull));
        // The last term turns the nose down rather than level. A level rider facing right gets -90
        // degrees per second when slow and -30 at full speed; the term fades to 0 as the nose
        // points straight down.
        const float rate = pushTurn + Mathf::Lerp(spinRateMin, spinRateMax, speedFraction) * spinInput -
                           Vector3::Dot(right, kWorldRight) * Mathf::Lerp(levelRateSlow, levelRateFast, speedFraction);
        transform->set_rotation(transform->get_rotation() * Quaternion::AngleAxis(rate * dt, kForward));

        Vector3 v = body->velocity;
        if (forwardSpeed < slowSpeed)
            v = v + right * (airPush * throttle * dt);
        // The velocity along the rider's up axis is damped toward the push's
        // component along it (toward 0 without a push).
        const float damping = Mathf::Lerp(liftMin, liftMax, speedFraction * speedFraction);
        // The min stops the damping from overshooting. With lift 0.3, damping 50 and a step of
        // 0.02, the limit is 1.0 but just 0.3 is removed.
        if (lift > 0.0f)
            v = v - up * std::min(lift, damping * dt);
        else
            v = v + up * std::min(-lift, damping * dt);
        body->velocity = v;
    }
    else
    {
        body->drag = groundDrag;
        const Vector3 normal = body->get_GroundContact().Normal;
        // For flat ground with normal (0, 1, 0) the cross product is (1, 0, 0), so a positive
        // throttle speeds the rider up to the right along the surface.
        const Vector3 along = Vector3::Normalize(Vector3::Cross(normal, kForward));
        body->velocity = body->velocity + along * (groundAcceleration * throttle * dt);
        const Quaternion target =
            Quaternion::LookRotation(kForward, normal) * Quaternion::AngleAxis(groundTiltAngle, kForward);
        // Closes a share of the remaining angle: 5 * 0.02 = 0.1 per step, which eases the rider
        // onto the slope instead of snapping.
        transform->set_rotation(Quaternion::Lerp(transform->get_rotation(), target, groundAlignRate * dt));
    }
    // A push lasts one step, so a lasting one has to be added again before each step.
    push = Vector3::get_zero();
}

MRT_CLASS(AnalogSkier, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "AnalogSkier")
{
    c.Field("slowSpeed", &AnalogSkier::slowSpeed);
    c.Field("airPush", &AnalogSkier::airPush);
    c.Field("liftMin", &AnalogSkier::liftMin);
    c.Field("liftMax", &AnalogSkier::liftMax);
    c.Field("levelRateFast", &AnalogSkier::levelRateFast);
    c.Field("levelRateSlow", &AnalogSkier::levelRateSlow);
    c.Field("spinRateMin", &AnalogSkier::spinRateMin);
    c.Field("spinRateMax", &AnalogSkier::spinRateMax);
    c.Field("pushTurnRateMin", &AnalogSkier::pushTurnRateMin);
    c.Field("pushTurnRateMax", &AnalogSkier::pushTurnRateMax);
    c.Field("pushFull", &AnalogSkier::pushFull);
    c.Field("groundAlignRate", &AnalogSkier::groundAlignRate);
    c.Field("groundTiltAngle", &AnalogSkier::groundTiltAngle);
    c.Field("groundAcceleration", &AnalogSkier::groundAcceleration);
    c.Field("groundStick", &AnalogSkier::groundStick);
    c.Field("groundDrag", &AnalogSkier::groundDrag);
    c.Field("body", &AnalogSkier::body);
    c.Field("spinInput", &AnalogSkier::spinInput);
    c.Field("throttle", &AnalogSkier::throttle);
    c.Field("push", &AnalogSkier::push);
    c.Method<&AnalogSkier::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    // Start finds this method by the name given here.
    c.Method<&AnalogSkier::OnContact>("OnContact", kNewVirtual);
    c.Method<&AnalogSkier::get_Body>("get_Body");
    c.Method<&AnalogSkier::get_SpinInput>("get_SpinInput");
    c.Method<&AnalogSkier::set_SpinInput>("set_SpinInput");
    c.Method<&AnalogSkier::get_Throttle>("get_Throttle");
    c.Method<&AnalogSkier::set_Throttle>("set_Throttle");
    c.Method<&AnalogSkier::AddPush>("AddPush");
    c.Method<&AnalogSkier::OnEnable>("OnEnable", kEngineCallback);
    c.Method<&AnalogSkier::Start>("Start", kEngineCallback);
    c.Method<&AnalogSkier::FixedUpdate>("FixedUpdate", kEngineCallback);
}
} // namespace Game
