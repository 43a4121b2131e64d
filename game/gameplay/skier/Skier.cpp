/*
 * Runs the skier's motion in fixed steps and its snow spray once per frame. Setting the jump input
 * latches a request; FixedUpdate sets the body's stick and drag, then hands over to GroundStep or
 * AirStep, either of which may call Jump, and clears the request. The two steps share the timers:
 * GroundStep zeroes the air timers and AirStep zeroes the grounded one, so each can tell how long
 * its phase has lasted. Contacts reported by the body choose the spray, which UpdateSpray later
 * places and fades by air time. Awake must have found the body before Start subscribes to it.
 */
#include "game/gameplay/skier/Skier.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/gameplay/skier/PlayerSkier.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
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
constexpr float kRad2Deg = 57.29578f;

// 1 for 0 and above, else -1.
float SignOf(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

// The roll about the forward axis, 0 to 360 degrees.
float Roll(QuarnEngine::Transform* transform) { return transform->get_eulerAngles().z; }

// Facing the flight direction: the right axis along the velocity.
Quaternion AlongVelocity(Vector3 velocity)
{
    // The second argument is the up axis: forward crossed with the velocity. Flight along (1, 0,
    // 0) gives up (0, 1, 0), which leaves the right axis on the velocity.
    return Quaternion::LookRotation(kForward, Vector3::Normalize(Vector3::Cross(kForward, Vector3::Normalize(velocity))));
}
} // namespace

void SkierHandler::Invoke(Skier* skier)
{
    void* args[1] = {skier};
    mrt::InvokeDelegate(this, args);
}

void SkierJumpedHandler::Invoke() { mrt::InvokeDelegate(this, nullptr); }

SkierStatics& Skier::Statics()
{
    mrt::Class* klass = mrt::GetClass<Skier>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<SkierStatics>(klass);
}

// Reaches the fields directly, since Statics() would ask for this same constructor to run while it
// is still running.
void Skier::StaticConstructor() { mrt::StaticFields<SkierStatics>(mrt::GetClass<Skier>())->All = NewList<Skier>(); }

void Skier::Constructor()
{
    liftMin = 5.0f;
    liftMax = 50.0f;
    jumpSpeedMin = 10.0f;
    jumpSpeedMax = 20.0f;
    // A value of 0 or less switches air jumps off; heightAssistTop below works the same way for
    // the height assist.
    airJumpDelay = -1.0f;
    airAlignRate = 20.0f;
    levelRateFast = 30.0f;
    levelRateSlow = 90.0f;
    spinRateMin = 90.0f;
    spinRateMax = 180.0f;
    spinLimitAngle = 360.0f;
    spinRampTime = 0.5f;
    heightAssistTop = -1.0f;
    heightAssistBottom = -1.0f;
    groundAlignRate = 5.0f;
    groundTiltAngle = 5.0f;
    cruiseSpeed = 100.0f;
    glideMinSpeed = 20.0f;
    glideMaxVerticalSpeed = 5.0f;
    sprayAirTime = 0.15f;
    hardLandSpeed = 20.0f;
}

void Skier::set_JumpInput(float value)
{
    // The request stays set until the next FixedUpdate, so a press and release between two steps
    // still jumps. Raising an input that is already held, say from 0.3 to 1, requests nothing.
    if (value > 0.0f && jumpInput == 0.0f)
        jumpRequest = 1.0f;
    jumpInput = value;
}

void Skier::Awake()
{
    body = GetComponent<MotionBody>();
    if (!Exists(body))
        mrt::RaiseNullReference();
    // Taken before OnEnable can write the boost limit; otherwise the end of a boost would restore
    // the wrong speed.
    defaultMaxSpeed = body->maxSpeed;
    sounds = GetComponent<SoundEmitter>();
    sprays = NewList<EffectController>();
    const int64_t count = sprayPrefabs != nullptr ? sprayPrefabs->Length() : 0;
    // A prefab that yields no spray is skipped, so the list can be shorter than the prefab array.
    for (int64_t i = 0; i < count; ++i)
        if (EffectController* spray = GameUtils::SpawnChild(sprayPrefabs->Items()[i], get_transform()))
            ListAdd(sprays, spray);
}

void Skier::Start()
{
    // The lookup goes by the name registered for OnContact at the end of the file, so the two
    // strings must change together. Combining keeps handlers that are already on the body.
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<Skier>(), "OnContact", 1, 1 | 8);
    body->ContactResolved = static_cast<ContactHandler*>(
        mrt::DelegateCombine(body->ContactResolved, mrt::DelegateNew(mrt::GetClass<ContactHandler>(), this, method)));
}

void Skier::OnEnable()
{
    isGliding = false;
    // With the stored input back at 0, a button still held after enabling counts as a new press
    // when the input is next set.
    jumpInput = jumpRequest = groundedTime = airTime = holdTime = airJumpTimer = 0.0f;
    if (Exists(body) && boostDuration > 0.0f && Exists(Player::get_Current()))
    {
        boostTimeLeft = boostDuration;
        body->maxSpeed = boostMaxSpeed;
    }
    else
    {
        // Also undoes a boost that was cut short when the skier was disabled.
        boostTimeLeft = 0.0f;
        if (Exists(body))
            body->maxSpeed = defaultMaxSpeed;
    }
    currentCollider = nullptr;
    currentSpray = nullptr;
    // The first spray of the default kind wins. With no match the spray stays null, which its
    // users check for.
    for (int32_t i = 0; sprays != nullptr && i < ListCount(sprays) && currentSpray == nullptr; ++i)
        if (ListAt(sprays, i)->surfaceKind == defaultSurfaceKind)
            currentSpray = ListAt(sprays, i);
    ListAdd(Statics().All, this);
}

void Skier::OnDisable()
{
    SkierList* all = Statics().All;
    const int32_t index = ListIndexOf(all, this);
    if (index >= 0)
        ListRemoveAt(all, index);
}

void Skier::FixedUpdate()
{
    const float dt = Time::get_deltaTime();
    if (!Exists(body))
        body = GetComponent<MotionBody>();
    if (!Exists(body))
        mrt::RaiseNullReference();
    const bool grounded = body->get_IsGrounded();
    // A held input drops the stick even on the ground, so it does not work against the jump. With
    // jumpSpeedMax at 0 or less the input leaves the stick alone.
    if (!grounded || (jumpSpeedMax > 0.0f && jumpInput > 0.0f))
    {
        body->groundStick = 0.0f;
        body->drag = airDrag;
    }
    else
    {
        // Stick and drag reach full strength a quarter of a second after touchdown: 0.1 s on the
        // ground gives 0.4 of each maximum. The first grounded step after flight gets none.
        const float ramp = std::min(1.0f, 4.0f * groundedTime);
        body->groundStick = Mathf::Lerp(0.0f, groundStickMax, ramp);
        if (applyItemBonus)
            body->groundStick *= PlayerSkier::Statics().GripFactor;
        body->drag = Mathf::Lerp(0.0f, groundDragMax, ramp);
    }
    const float forwardSpeed = Vector3::Dot(get_transform()->get_right(), body->velocity);
    // Sliding backwards counts as 0. Because maxSpeed is the divisor, a boost lowers the fraction
    // at the same speed: 50 is 0.5 of 100 but 0.25 of 200.
    const float speedFraction = Mathf::Clamp01(forwardSpeed / body->maxSpeed);
    if (grounded)
        GroundStep(dt, speedFraction);
    else
        AirStep(dt, speedFraction, forwardSpeed);
    // A request lives for one step. A press in the air that AirStep does not use is dropped here
    // and not saved for the landing.
    jumpRequest = 0.0f;
    if (boostTimeLeft > 0.0f)
    {
        boostTimeLeft -= dt;
        // Restored just once, in the step where the timer runs out; after that this block no
        // longer touches maxSpeed.
        if (boostTimeLeft <= 0.0f)
            body->maxSpeed = defaultMaxSpeed;
    }
}

void Skier::GroundStep(float dt, float speedFraction)
{
    QuarnEngine::Transform* transform = get_transform();
    const ContactInfo ground = body->get_GroundContact();
    const Vector3 n = ground.Normal;
    // The tangent points to positive x on upward-facing ground, whichever way the skier faces. A
    // normal of (0.6, 0.8, 0) gives (0.8, -0.6, 0), which is downhill.
    const Vector3 t = Vector3::Normalize(Vector3::Cross(n, kForward));
    float along = Vector3::Dot(t, body->velocity);
    if (minSlideSpeed > 0.0f && along < minSlideSpeed)
    {
        // Adds only the missing part along the surface: a minimum of 5 with 2 along the slope adds
        // 3. Speed across the surface is untouched.
        body->velocity = body->velocity + t * (minSlideSpeed - along);
        along = minSlideSpeed;
    }
    // The push can pass cruiseSpeed by no more than one step's worth, and nothing here slows a
    // faster skier.
    if (along < cruiseSpeed)
        body->velocity = body->velocity + t * (slopeAcceleration * dt);
    // Overhanging surfaces, whose normal points down, do not turn the skier. Otherwise each step
    // closes groundAlignRate * dt of the gap to the lean: a rate of 5 at 0.02 s closes a tenth.
    if (Vector3::Dot(n, Vector3::get_up()) >= 0.0f)
    {
        const Quaternion lean =
            Quaternion::LookRotation(kForward, n) * Quaternion::AngleAxis(groundTiltAngle, kForward);
        transform->set_rotation(Quaternion::Lerp(transform->get_rotation(), lean, groundAlignRate * dt));
    }
    // airTime is above 0 only in the first grounded step after flight, as it is cleared further
    // down, so the landing sounds play once. The clearing must stay after this test.
    if (!ground.IsGroundFallback && airTime > 0.0f)
    {
        if (Exists(currentSpray))
            currentSpray->PlaySoundB();
        if (Exists(sounds))
        {
            // ImpactSpeed is negative when moving into the surface: with a threshold of 20, -25 is
            // a hard landing and -15 is not. Without hard sounds the normal ones play.
            const bool hard = hardLandSounds != nullptr && hardLandSounds->Length() > 0 && hardLandSpeed < -ground.ImpactSpeed;
            sounds->PlayRandomOnce(hard ? hardLandSounds : landSounds);
        }
    }
    isGliding = false;
    airTime = holdTime = airJumpTimer = 0.0f;
    if (jumpRequest > 0.0f)
        Jump(speedFraction);
    groundedTime += dt;
}

// Turns the skier first and then applies lift, so the lift works along the up axis of this step's
// new rotation.
void Skier::AirStep(float dt, float speedFraction, float forwardSpeed)
{
    QuarnEngine::Transform* transform = get_transform();
    const Vector3 velocity = body->velocity;
    if (alignToVelocityInAir)
    {
        transform->set_rotation(
            Quaternion::Lerp(transform->get_rotation(), AlongVelocity(velocity), airAlignRate * dt));
    }
    else
    {
        const float epsilon = Mathf::get_Epsilon();
        const float facing = SignOf(Vector3::Dot(transform->get_right(), kWorldRight));
        float rate = 0.0f;
        if (jumpInput > epsilon)
        {
            // The cap keeps SpinCharge from passing 1. With the default rates, 0.25 s of a 0.5 s
            // ramp spins at 135 degrees per second.
            holdTime = std::min(spinRampTime, holdTime + dt);
            // When following the velocity, the limit drops with a falling path but does not rise
            // with a climbing one. For a spinLimitAngle of 60, flight at -45 degrees gives 15 and
            // flight at +30 stays at 60.
            const float limit =
                spinFollowsVelocity
                    ? std::min(spinLimitAngle, std::atan2(velocity.y, velocity.x) * kRad2Deg + spinLimitAngle)
                    : spinLimitAngle;
            const float z = Roll(transform);
            // A roll from 180 up means the nose is below level on the way round, so it always may
            // spin on. The default limit of 360 therefore allows full flips; a limit of 60 stops
            // the spin at 60, or turns it back when following the velocity.
            if (z >= 180.0f || z < limit)
                rate = Mathf::Lerp(spinRateMin, spinRateMax, holdTime / spinRampTime);
            else
                rate = spinFollowsVelocity ? -spinRateMax : 0.0f;
            const Vector3 at = transform->get_position();
            float surface = 0.0f;
            Vector3 normal;
            Slope* slope = Slope::GetSlope(0);
            if (heightAssistTop > 0.0f && Exists(slope) && slope->TryGetSurfaceHeightBelow(at.x, at.y, surface, normal) &&
                at.y - surface > heightAssistBottom)
            {
                const float h = at.y - surface;
                // Pulls the nose down harder the higher the skier is. With bottom 10 and top 30, a
                // height of 20 facing right adds half of -270, or -135; from 30 up the full -270
                // outweighs a spin of 180.
                rate += std::min(1.0f, (h - heightAssistBottom) / (heightAssistTop - heightAssistBottom)) * facing *
                        (-1.5f * spinRateMax);
            }
        }
        if (autoLevelWhileHolding || jumpInput <= epsilon)
        {
            // With autoLevelWhileHolding this clears the ramp in every step, so the spin charge
            // does not build up.
            holdTime = 0.0f;
            // Turns the nose towards straight down by the shorter way: the rate is negative at
            // roll 45 and positive at roll 135, and both lead to 270. Faster skiers turn more
            // slowly, by default 90 degrees per second at rest and 30 at full speed.
            rate -= facing * Mathf::Lerp(levelRateSlow, levelRateFast, speedFraction);
        }
        // A spinRampTime of 0 divides 0 by 0 above; the test keeps such a result out of the
        // rotation.
        if (std::isfinite(rate * dt))
            transform->set_rotation(transform->get_rotation() * Quaternion::AngleAxis(rate * dt, kForward));
    }

    const Vector3 up = transform->get_up();
    float d = Vector3::Dot(up, body->velocity);
    float lift = Mathf::Lerp(liftMin, liftMax, speedFraction);
    if (applyItemBonus)
        lift *= PlayerSkier::Statics().GlideFactor;
    if (d <= 0.0f)
    {
        // Lift fades as the nose leaves positive x and is gone when it points straight up, down or
        // backwards. The smaller of the two amounts is added, so lift can stop the sinking but
        // never turn it into a climb.
        d *= std::max(0.0f, Vector3::Dot(transform->get_right(), kWorldRight));
        body->velocity = body->velocity + up * std::min(-d, lift * dt);
    }
    // Here d is the value from before the lift, already scaled by facing if the skier was sinking.
    isGliding = forwardSpeed > glideMinSpeed && std::fabs(d) <= glideMaxVerticalSpeed;
    // Touching a wall restarts the air time, so a landing straight afterwards makes no landing
    // sound and the spray stays on.
    airTime = body->get_IsTouchingWall() ? 0.0f : airTime + dt;
    groundedTime = 0.0f;
    if (airJumpDelay > 0.0f)
    {
        // Counts from the last grounded step or the last air jump, so repeated air jumps are also
        // spaced by the delay.
        airJumpTimer += dt;
        if (jumpRequest > 0.0f && airJumpTimer > airJumpDelay)
        {
            Jump(speedFraction);
            airJumpTimer = 0.0f;
        }
    }
}

// The rotation is settled before any speed is added, because both the redirected velocity and a
// jump along up read the turned axes.
void Skier::Jump(float strength)
{
    QuarnEngine::Transform* transform = get_transform();
    const float z = Roll(transform);
    Quaternion tilt = Quaternion::get_identity();
    if (jumpTilt > 0.0f && (z > 180.0f || z < spinLimitAngle))
        tilt = Quaternion::AngleAxis(jumpTilt, kForward);
    const float speed = body->velocity.get_magnitude();
    // The speed test also guards the division by speed below.
    if (alignVelocityOnJump && speed > Mathf::get_Epsilon())
    {
        transform->set_rotation(
            Quaternion::LookRotation(kForward, Vector3::Normalize(Vector3::Cross(kForward, body->velocity / speed))) *
            tilt);
        // Keeps the speed but points it along the tilted nose: 20 along x with a tilt of 10
        // degrees becomes about (19.7, 3.5).
        body->velocity = transform->get_right() * speed;
    }
    else
        transform->set_rotation(transform->get_rotation() * tilt);
    if (!body->get_LastContact().IsGroundFallback)
    {
        if (Exists(sounds))
            sounds->PlayRandom(jumpSounds, jumpSoundsLoop);
        // The grounded test leaves this sound out of air jumps.
        if (Exists(currentSpray) && body->get_IsGrounded())
            currentSpray->PlaySoundA();
    }
    // The jump speed is added to the current velocity. With the default range a strength of 0.5
    // adds 15.
    const float v = Mathf::Lerp(jumpSpeedMin, jumpSpeedMax, strength);
    body->AddVelocity(jumpAlongUp ? transform->get_up() * v : Vector3(0.0f, v, 0.0f));
    if (SkierHandler* any = Statics().AnyJumped)
        any->Invoke(this);
    if (Jumped != nullptr)
        Jumped->Invoke();
}

void Skier::OnContact(ContactInfo contact)
{
    // The spray is chosen again only when the collider changes. OnEnable clears the collider and
    // picks the default spray, so the two agree from the start.
    if (contact.Collider != currentCollider)
    {
        currentCollider = contact.Collider;
        SelectSpray(Exists(currentCollider) ? currentCollider->surfaceKind : defaultSurfaceKind);
    }
    if (alignToVelocityOnContact)
        get_transform()->set_rotation(AlongVelocity(body->velocity));
}

void Skier::SelectSpray(int32_t kind)
{
    currentSpray = SwitchSpray(sprays, kind, currentSpray);
}

void Skier::UpdateSpray()
{
    if (!Exists(currentSpray))
        return;
    // The spray outlasts short hops and fades: 0.05 s of a 0.15 s limit leaves two thirds. With
    // sprayAirTime at 0 the test fails, so the division is not reached.
    if (airTime < sprayAirTime)
    {
        currentSpray->set_Position(get_transform()->get_position() - body->get_LastContact().Normal * body->get_Radius());
        currentSpray->SetOn(true);
        currentSpray->SetIntensity(1.0f - airTime / sprayAirTime);
    }
    else
        currentSpray->SetOn(false);
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(SkierHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "SkierHandler")
{
    c.Method<&SkierHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Skier*)>(c);
}
MRT_CLASS(SkierJumpedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "SkierJumpedHandler")
{
    c.Method<&SkierJumpedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void()>(c);
}

MRT_LIST_INSTANCE(Game::Skier*)
MRT_LIST_INSTANCE(Game::EffectController*)

MRT_CLASS(Skier, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Skier")
{
    // Marks run-time fields as not serialized, which keeps them apart from the settings registered
    // above them.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("applyItemBonus", &Skier::applyItemBonus);
    c.Field("liftMin", &Skier::liftMin);
    c.Field("liftMax", &Skier::liftMax);
    c.Field("jumpSpeedMin", &Skier::jumpSpeedMin);
    c.Field("jumpSpeedMax", &Skier::jumpSpeedMax);
    c.Field("airJumpDelay", &Skier::airJumpDelay);
    c.Field("alignToVelocityInAir", &Skier::alignToVelocityInAir);
    c.Field("alignVelocityOnJump", &Skier::alignVelocityOnJump);
    c.Field("alignToVelocityOnContact", &Skier::alignToVelocityOnContact);
    c.Field("jumpAlongUp", &Skier::jumpAlongUp);
    c.Field("airAlignRate", &Skier::airAlignRate);
    c.Field("autoLevelWhileHolding", &Skier::autoLevelWhileHolding);
    c.Field("levelRateFast", &Skier::levelRateFast);
    c.Field("levelRateSlow", &Skier::levelRateSlow);
    c.Field("spinRateMin", &Skier::spinRateMin);
    c.Field("spinRateMax", &Skier::spinRateMax);
    c.Field("spinLimitAngle", &Skier::spinLimitAngle);
    c.Field("spinFollowsVelocity", &Skier::spinFollowsVelocity);
    c.Field("spinRampTime", &Skier::spinRampTime);
    c.Field("heightAssistTop", &Skier::heightAssistTop);
    c.Field("heightAssistBottom", &Skier::heightAssistBottom);
    c.Field("jumpTilt", &Skier::jumpTilt);
    c.Field("boostMaxSpeed", &Skier::boostMaxSpeed);
    c.Field("boostDuration", &Skier::boostDuration);
    c.Field("airDrag", &Skier::airDrag);
    c.Field("groundAlignRate", &Skier::groundAlignRate);
    c.Field("groundTiltAngle", &Skier::groundTiltAngle);
    c.Field("slopeAcceleration", &Skier::slopeAcceleration);
    c.Field("minSlideSpeed", &Skier::minSlideSpeed);
    c.Field("cruiseSpeed", &Skier::cruiseSpeed);
    c.Field("groundStickMax", &Skier::groundStickMax);
    c.Field("groundDragMax", &Skier::groundDragMax);
    c.Field("glideMinSpeed", &Skier::glideMinSpeed);
    c.Field("glideMaxVerticalSpeed", &Skier::glideMaxVerticalSpeed);
    c.Field("sprayPrefabs", &Skier::sprayPrefabs);
    c.Field("defaultSurfaceKind", &Skier::defaultSurfaceKind);
    c.Field("sprayAirTime", &Skier::sprayAirTime);
    c.Field("jumpSounds", &Skier::jumpSounds);
    c.Field("jumpSoundsLoop", &Skier::jumpSoundsLoop);
    c.Field("landSounds", &Skier::landSounds);
    c.Field("hardLandSounds", &Skier::hardLandSounds);
    c.Field("hardLandSpeed", &Skier::hardLandSpeed);
    c.Field("Jumped", &Skier::Jumped, kState);
    c.Field("body", &Skier::body, kState);
    c.Field("defaultMaxSpeed", &Skier::defaultMaxSpeed, kState);
    c.Field("sounds", &Skier::sounds, kState);
    c.Field("sprays", &Skier::sprays, kState);
    c.Field("currentCollider", &Skier::currentCollider, kState);
    c.Field("currentSpray", &Skier::currentSpray, kState);
    c.Field("isGliding", &Skier::isGliding, kState);
    c.Field("jumpInput", &Skier::jumpInput, kState);
    c.Field("jumpRequest", &Skier::jumpRequest, kState);
    c.Field("groundedTime", &Skier::groundedTime, kState);
    c.Field("airTime", &Skier::airTime, kState);
    c.Field("holdTime", &Skier::holdTime, kState);
    c.Field("airJumpTimer", &Skier::airJumpTimer, kState);
    c.Field("boostTimeLeft", &Skier::boostTimeLeft, kState);
    c.StaticField("AnyJumped", &SkierStatics::AnyJumped);
    c.StaticField("All", &SkierStatics::All);
    c.StaticConstructor<&Skier::StaticConstructor>();
    c.Method<&Skier::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);

    c.Method<&Skier::OnContact>("OnContact", kNewVirtual);
    c.Method<&Skier::get_All>("get_All");
    c.Method<&Skier::get_Body>("get_Body");
    c.Method<&Skier::get_JumpInput>("get_JumpInput");
    c.Method<&Skier::set_JumpInput>("set_JumpInput");
    c.Method<&Skier::get_IsGliding>("get_IsGliding");
    c.Method<&Skier::get_IsSpinCharged>("get_IsSpinCharged");
    c.Method<&Skier::get_SpinCharge>("get_SpinCharge");
    c.Method<&Skier::Jump>("Jump");
    c.Method<&Skier::SelectSpray>("SelectSpray");
    c.Method<&Skier::UpdateSpray>("UpdateSpray");
    c.Method<&Skier::Awake>("Awake", kEngineCallback);
    c.Method<&Skier::Start>("Start", kEngineCallback);
    c.Method<&Skier::OnEnable>("OnEnable", kEngineCallback);
    c.Method<&Skier::OnDisable>("OnDisable", kEngineCallback);
    c.Method<&Skier::FixedUpdate>("FixedUpdate", kEngineCallback);
    c.Method<&Skier::LateUpdate>("LateUpdate", kEngineCallback);
}
} // namespace Game
