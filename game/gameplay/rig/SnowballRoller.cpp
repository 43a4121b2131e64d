/*
 * Rolls a ball through its MotionBody: input leaves a jump request, and the fixed step spends it,
 * pushes the body along the ground, grows the ball and turns the model. Contacts choose the spray
 * for the surface, and the late update places and fades it by airTime, which the fixed step
 * maintains. Size, body radius and squared radius change together, in OnEnable and Grow. Awake has
 * to run before OnEnable, because it finds the body and records the model scale that later sizes
 * multiply.
 */
#include "game/gameplay/rig/SnowballRoller.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/gameplay/slope/SlopeCollider.h"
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
constexpr float kRad2Deg = 57.29578f;
} // namespace

// No value is given here for radiusOffset, groundStick, airSpinBrake or defaultSurfaceKind. The
// spin brake in FixedUpdate works only with airSpinBrake above 0. Spins are in degrees per second.
void SnowballRoller::Constructor()
{
    growthRate = 0.5f;
    startSize = 1.0f;
    maxSize = 2.0f;
    rollMaxSpeed = 40.0f;
    jumpSpeedMin = 10.0f;
    jumpSpeedMax = 20.0f;
    slopeAcceleration = 10.0f;
    spinRate = 5.0f;
    airSpinDamp = 0.25f;
    spinMin = 90.0f;
    spinMax = 10000.0f;
    sprayAirTime = 0.15f;
    initialScale = Vector3::get_one();
}

void SnowballRoller::set_JumpInput(float value)
{
    // Reacts to the press, not the hold: a second jump needs a 0 in between. A press in the air is
    // stored without a request, so holding it through the landing does not jump. The request
    // outlives the input, so a press released before the next fixed step still jumps.
    if (value > 0.0f && jumpInput == 0.0f && Exists(body) && body->get_IsGrounded())
        jumpRequest = 1.0f;
    jumpInput = value;
}

void SnowballRoller::Grow(float amount)
{
    const float before = size;
    size = std::min(size + amount, maxSize);
    // The body keeps the square as a separate field, so both must be written together or its two
    // radii disagree.
    body->radius = size + radiusOffset;
    body->radiusSquared = body->radius * body->radius;
    if (Exists(scaled))
        scaled->set_localScale(initialScale * size);
    // Measured after the cap: at size 1.995 with amount 0.01 and maxSize 2 the growth is 0.005.
    // The radius grew by the same number, so lifting the centre by it keeps the ball's edge on the
    // ground instead of sinking into it.
    const float growth = size - before;
    if (growth > 0.0f && body->get_IsGrounded())
        body->SetPosition(get_transform()->get_position() + body->get_GroundContact().Normal * growth);
}

void SnowballRoller::OnContact(ContactInfo contact)
{
    // Switches only when the collider changes, so rolling along one surface does not reselect the
    // spray at each contact. A null collider stands for the default kind; OnEnable has already
    // chosen that spray and cleared currentCollider, so a first contact without a collider changes
    // nothing.
    if (contact.Collider != currentCollider)
    {
        currentCollider = contact.Collider;
        SelectSpray(Exists(currentCollider) ? currentCollider->surfaceKind : defaultSurfaceKind);
    }
}

void SnowballRoller::SelectSpray(int32_t kind)
{
    currentSpray = SwitchSpray(sprays, kind, currentSpray);
}

void SnowballRoller::UpdateSpray()
{
    if (!Exists(currentSpray) || !Exists(body))
        return;
    // The spray outlasts the ground by sprayAirTime, fading linearly: with 0.15, an airTime of
    // 0.05 gives intensity 0.67. A sprayAirTime of 0 fails this test, so the division is not
    // reached.
    if (airTime < sprayAirTime)
    {
        // One radius back from the centre against the contact normal is the touching point, on
        // ground or wall, whichever was touched last.
        currentSpray->set_Position(get_transform()->get_position() - body->get_LastContact().Normal * body->get_Radius());
        currentSpray->SetOn(true);
        currentSpray->SetIntensity(1.0f - airTime / sprayAirTime);
    }
    else
        currentSpray->SetOn(false);
}

void SnowballRoller::Awake()
{
    body = GetComponent<MotionBody>();
    if (!Exists(body))
        mrt::RaiseNullReference();
    // Must be read before OnEnable scales the model; reading it again on a later enable would
    // multiply the size into itself.
    if (Exists(scaled))
        initialScale = scaled->get_localScale();
    sprays = NewList<EffectController>();
    const int64_t count = sprayPrefabs != nullptr ? sprayPrefabs->Length() : 0;
    for (int64_t i = 0; i < count; ++i)
        if (EffectController* spray = GameUtils::SpawnChild(sprayPrefabs->Items()[i], get_transform()))
            ListAdd(sprays, spray);
}

void SnowballRoller::OnEnable()
{
    // Clearing jumpInput means an input still held when the object is enabled again counts as a
    // new press.
    jumpInput = jumpRequest = airTime = 0.0f;
    size = startSize;
    body->radius = size + radiusOffset;
    body->radiusSquared = body->radius * body->radius;
    if (Exists(scaled))
        scaled->set_localScale(initialScale * startSize);
    // The ball keeps the orientation the object came with; the root rolls
    // upright.
    QuarnEngine::Transform* root = get_transform();
    // Read before the root is reset, then written to the ball as a world rotation, so
    // straightening the root does not turn the visible ball.
    const Quaternion rotation = root->get_rotation();
    root->set_rotation(Quaternion::get_identity());
    if (Exists(ball))
        ball->set_rotation(rotation);
    body->maxSpeed = rollMaxSpeed;
    // Starts at the rolling spin for the current speed: speed 10 at radius 1 is 10 radians, about
    // 573 degrees, per second. At rest it starts at spinMin.
    spin = std::clamp(body->velocity.get_magnitude() / body->get_Radius() * kRad2Deg, spinMin, spinMax);
    currentCollider = nullptr;
    currentSpray = nullptr;
    // The loop ends at the first spray of the default kind; without one currentSpray stays null
    // and UpdateSpray does nothing.
    for (int32_t i = 0; i < ListCount(sprays) && currentSpray == nullptr; ++i)
        if (ListAt(sprays, i)->surfaceKind == defaultSurfaceKind)
            currentSpray = ListAt(sprays, i);
}

void SnowballRoller::FixedUpdate()
{
    const float dt = Time::get_fixedDeltaTime();
    if (!Exists(body))
        body = GetComponent<MotionBody>();
    if (!Exists(body))
        mrt::RaiseNullReference();
    // Rewritten each step, so a value set directly on the body does not last. It is 0 while a jump
    // is held or pending.
    body->groundStick = jumpInput > 0.0f || jumpRequest > 0.0f ? 0.0f : groundStick;
    // Only speed along the root's right counts, and moving backwards gives 0. With maxSpeed 40, a
    // speed of 20 gives 0.5 and so a jump speed of 15 between 10 and 20.
    const float speedFraction =
        std::clamp(Vector3::Dot(get_transform()->get_right(), body->velocity) / body->maxSpeed, 0.0f, 1.0f);
    if (jumpRequest > 0.0f)
    {
        // AddVelocity marks the body airborne, so the ground test below fails and this step
        // already takes the air branch.
        body->AddVelocity(Vector3(0.0f, Mathf::Lerp(jumpSpeedMin, jumpSpeedMax, speedFraction), 0.0f));
        jumpRequest = 0.0f;
        if (Exists(currentSpray))
            currentSpray->PlaySoundA();
    }
    if (body->get_IsGrounded())
    {
        // A non-zero airTime on the ground means this is the landing step; it is cleared at the
        // end of the branch, so the sound plays once.
        if (airTime > 0.0f && Exists(currentSpray))
            currentSpray->PlaySoundB();
        const Vector3 normal = body->get_GroundContact().Normal;
        // The ground direction pointing right: a flat normal (0, 1, 0) gives (1, 0, 0), and (0.6,
        // 0.8, 0) gives (0.8, -0.6, 0), downhill.
        const Vector3 along = Vector3::Normalize(Vector3::Cross(normal, kForward));
        const float alongSpeed = Vector3::Dot(along, body->velocity);
        const float target = std::min(spinMax, alongSpeed / body->get_Radius() * kRad2Deg);
        // The push stops exactly at maxSpeed: at 39.9 of 40, with 0.2 available in the step, it
        // adds 0.1. A faster ball is not slowed here.
        if (alongSpeed < body->maxSpeed)
            body->velocity = body->velocity + along * std::min(body->maxSpeed - alongSpeed, slopeAcceleration * dt);
        // Closes a share of the gap, so spin catches up gradually after a landing: a rate of 5 and
        // a step of 0.02 close a tenth.
        spin = Mathf::Lerp(spin, target, spinRate * dt);
        Grow(growthRate * dt);
        airTime = 0.0f;
    }
    else
    {
        const float ballRoll = Exists(ball) ? ball->get_eulerAngles().z : 0.0f;
        // Holding the jump brakes the spin, except once it is below spinMin with the ball turned
        // 45 to 315 degrees from upright. Then it drifts back up towards spinMin, so the ball
        // keeps turning until it is near upright, where braking resumes. With spinMin 90, a spin
        // of 80 brakes at roll 20 but recovers at roll 180.
        if (jumpInput > 0.0f && airSpinBrake > 0.0f && !(spin < spinMin && ballRoll >= 45.0f && ballRoll <= 315.0f))
            spin -= airSpinBrake * dt;
        else
            spin = Mathf::Lerp(spin, spinMin, airSpinDamp * dt);
        airTime += Time::get_deltaTime();
    }
    // Negative because rolling to the right turns clockwise about the forward axis.
    if (Exists(ball))
        ball->set_rotation(ball->get_rotation() * Quaternion::AngleAxis(-spin * dt, kForward));
}

// Fields marked kState are run-time values left out of serialization; the unmarked ones are
// settings.
MRT_CLASS(SnowballRoller, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SnowballRoller")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("ball", &SnowballRoller::ball);
    c.Field("scaled", &SnowballRoller::scaled);
    c.Field("growthRate", &SnowballRoller::growthRate);
    c.Field("startSize", &SnowballRoller::startSize);
    c.Field("maxSize", &SnowballRoller::maxSize);
    c.Field("radiusOffset", &SnowballRoller::radiusOffset);
    c.Field("rollMaxSpeed", &SnowballRoller::rollMaxSpeed);
    c.Field("jumpSpeedMin", &SnowballRoller::jumpSpeedMin);
    c.Field("jumpSpeedMax", &SnowballRoller::jumpSpeedMax);
    c.Field("slopeAcceleration", &SnowballRoller::slopeAcceleration);
    c.Field("groundStick", &SnowballRoller::groundStick);
    c.Field("spinRate", &SnowballRoller::spinRate);
    c.Field("airSpinDamp", &SnowballRoller::airSpinDamp);
    c.Field("airSpinBrake", &SnowballRoller::airSpinBrake);
    c.Field("spinMin", &SnowballRoller::spinMin);
    c.Field("spinMax", &SnowballRoller::spinMax);
    c.Field("sprayPrefabs", &SnowballRoller::sprayPrefabs);
    c.Field("defaultSurfaceKind", &SnowballRoller::defaultSurfaceKind);
    c.Field("sprayAirTime", &SnowballRoller::sprayAirTime);
    c.Field("body", &SnowballRoller::body, kState);
    c.Field("initialScale", &SnowballRoller::initialScale, kState);
    c.Field("sprays", &SnowballRoller::sprays, kState);
    c.Field("currentCollider", &SnowballRoller::currentCollider, kState);
    c.Field("currentSpray", &SnowballRoller::currentSpray, kState);
    c.Field("size", &SnowballRoller::size, kState);
    c.Field("jumpInput", &SnowballRoller::jumpInput, kState);
    c.Field("jumpRequest", &SnowballRoller::jumpRequest, kState);
    c.Field("spin", &SnowballRoller::spin, kState);
    c.Field("airTime", &SnowballRoller::airTime, kState);
    c.Method<&SnowballRoller::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SnowballRoller::OnContact>("OnContact", kNewVirtual);
    c.Method<&SnowballRoller::get_Body>("get_Body");
    c.Method<&SnowballRoller::get_JumpInput>("get_JumpInput");
    c.Method<&SnowballRoller::set_JumpInput>("set_JumpInput");
    c.Method<&SnowballRoller::get_Spin>("get_Spin");
    c.Method<&SnowballRoller::get_Size>("get_Size");
    c.Method<&SnowballRoller::Grow>("Grow");
    c.Method<&SnowballRoller::SelectSpray>("SelectSpray");
    c.Method<&SnowballRoller::UpdateSpray>("UpdateSpray");
    c.Method<&SnowballRoller::Awake>("Awake", kEngineCallback);
    c.Method<&SnowballRoller::OnEnable>("OnEnable", kEngineCallback);
    c.Method<&SnowballRoller::FixedUpdate>("FixedUpdate", kEngineCallback);
    c.Method<&SnowballRoller::LateUpdate>("LateUpdate", kEngineCallback);
}
} // namespace Game
