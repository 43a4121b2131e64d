/*
 * Moves a round body along a slope in fixed steps and smooths what is shown between them.
 * FixedUpdate puts the transform back on the simulated position, applies the forces, lets Move
 * resolve the contacts, and stores the old and new positions; Update blends the transform between
 * those two. Move also stamps the time and record of the last ground and wall contact. The
 * grounded test reads those times, and it decides in turn whether the ground stick acts. Other
 * code steers the body through its velocity and the Add and position methods.
 */
#include "game/gameplay/rig/MotionBody.h"
#include "game/GameLiterals.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/math/Gizmos.h"
#include "scriptapi/math/Mathf.h"
#include <cfloat>
#include <cmath>

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Time;
using QuarnEngine::Vector3;

namespace
{
// Radians to degrees as the contact angle is measured.
constexpr float kDegreesPerRadian = 57.29578f;

ContactInfo ResetRecord()
{
    ContactInfo record{};
    record.Reset();
    return record;
}
} // namespace

// Asks the delegate whether Move should resolve the contact. An exception from the handler is
// raised again here, and a missing result counts as a refusal.
bool ContactFilterHandler::Invoke(ContactInfo contact)
{
    void* args[1] = {&contact};
    mrt::Exception* thrown = nullptr;
    mrt::Object* result = mrt::DelegateInvokeDynamic(this, args, &thrown);
    if (thrown != nullptr)
        mrt::Raise(thrown);
    return result != nullptr && *static_cast<bool*>(mrt::Unbox(result));
}

void ContactHandler::Invoke(ContactInfo contact)
{
    void* args[1] = {&contact};
    mrt::InvokeDelegate(this, args);
}

void MotionBody::Constructor()
{
    radius = 0.5f;
    gravity = -10.0f;
    maxSpeed = 300.0f;
    groundGraceTime = 0.1f;
    // Two contacts let one step handle a corner, such as the floor and then a wall.
    maxContactsPerStep = 2;
    currentContact = ResetRecord();
    groundContact = ResetRecord();
    wallContact = ResetRecord();
}

// The last contact counts while it is no older than the grace time. Written
// as "not before now - grace" so that the airborne mark of AddVelocity, one
// representable value below that, never counts.
bool MotionBody::get_IsGrounded() { return lastGroundTime >= Time::get_time() - groundGraceTime; }

// Walls share the ground's grace time.
bool MotionBody::get_IsTouchingWall() { return lastWallTime >= Time::get_time() - groundGraceTime; }

void MotionBody::AddVelocity(Vector3 delta)
{
    velocity = velocity + delta;
    // Marks the body as airborne at once. Within the grace time the ground stick would otherwise
    // pull a jump back down. At time 10 with grace 0.1 the mark lies just under 9.9, and the limit
    // only rises as time goes on, so it stays invalid until a new ground contact.
    lastGroundTime = std::nextafter(Time::get_time() - groundGraceTime, -FLT_MAX);
}

// The strongest request of a step wins; requests are not summed. The value is an acceleration,
// which ApplyForces multiplies by the step time.
void MotionBody::AddLift(float lift) { liftRequest = std::max(liftRequest, lift); }

// previousPosition stays as it was, so Update shows a glide to the new point. Teleport sets both
// positions and shows a jump.
void MotionBody::SetPosition(Vector3 point)
{
    position = point;
    get_transform()->set_position(point);
}

void MotionBody::Teleport(float x, float y, float z)
{
    const Vector3 point(x, y, z);
    position = point;
    previousPosition = point;
    get_transform()->set_position(point);
}

void MotionBody::ApplyForces()
{
    const float dt = Time::get_deltaTime();
    velocity.y += gravity * dt;
    if (liftRequest > 0.0f)
        velocity.y += liftRequest * dt;
    // Pushes the body into the surface, against the contact normal. During the grace time this
    // uses the stored normal of the last contact, which is why Move keeps that record until the
    // grace time is over.
    if (get_IsGrounded() && groundStick > 0.0f)
        velocity = velocity - groundContact.Normal * (groundStick * dt);
    // Drag is a share of the velocity per step, not per second: 0.1 keeps 90 percent in each step.
    // It comes last and so also scales what gravity, lift and stick have just added.
    if (drag > 0.0f)
        velocity = velocity - velocity * drag;
}

void MotionBody::Move()
{
    const float s = Vector3::Magnitude(velocity);
    // A body at rest has no direction, and the divisions by s below need a speed above 0.
    if (s <= FLT_MIN)
        return;
    currentContact.Reset();
    float remaining = Time::get_deltaTime();
    QuarnEngine::Transform* transform = get_transform();
    Slope* slope = Slope::StoredSlope(this, "slopeIndex", slopeIndex);
    if (QuarnEngine::Object::op_Implicit(slope))
    {
        const int32_t layer = get_gameObject()->get_layer();
        for (int32_t round = 0; round < maxContactsPerStep; ++round)
        {
            // Looks for a contact within the time still left in the step. Without one, the rest of
            // the path is covered after the loop.
            if (!slope->ComputeContact(layer, currentContact, transform->get_position(), radius, velocity, remaining))
                break;
            transform->set_position(currentContact.Point);
            const Vector3 direction = velocity / s;
            const float along = Vector3::Dot(direction, currentContact.Normal);
            // Negative when the body moves into the surface: falling at 4 onto flat ground gives
            // -4.
            currentContact.ImpactSpeed = s * along;
            remaining -= currentContact.Distance / s;
            // The clamp keeps acos in its domain, where rounding could otherwise give NaN. A
            // head-on hit has along -1 and an angle of 180 degrees, a grazing one 0 and 90.
            currentContact.ImpactAngle = std::acos(Mathf::Clamp(along, -1.0f, 1.0f)) * kDegreesPerRadian;
            // A refused contact leaves the velocity alone and is not recorded as ground or wall.
            // The body then spends the remaining time passing on through the surface.
            if (ContactFilter != nullptr && !ContactFilter->Invoke(currentContact))
                break;

            float b = bounce;
            float g = slideBoost;
            if (QuarnEngine::Object::op_Implicit(currentContact.Collider))
            {
                b += currentContact.Collider->extraBounce;
                g += currentContact.Collider->extraSlideBoost;
            }
            // Removes the speed into the surface and adds the bounce. With velocity (10, -4) on
            // flat ground, b = 0 gives (10, 0) and b = 0.5 gives (10, 2).
            velocity = velocity - currentContact.Normal * (currentContact.ImpactSpeed * (b + 1.0f));
            if (g > 0.0f)
            {
                const Vector3 t = Vector3::Normalize(Vector3::Cross(currentContact.Normal, Vector3(0.0f, 0.0f, 1.0f)));
                // Picks the sign of the current travel along the surface. ImpactSpeed is negative
                // on a hit, so the subtraction speeds the body up that way: -4 with g = 0.25 adds
                // 1.
                const float side = Vector3::Dot(t, velocity) >= 0.0f ? 1.0f : -1.0f;
                velocity = velocity - t * (currentContact.ImpactSpeed * g * side);
            }
            // A surface whose normal points up at all is ground; vertical walls and ceilings fall
            // to the other branch.
            if (Vector3::Dot(currentContact.Normal, Vector3(0.0f, 1.0f, 0.0f)) > 0.0f)
            {
                lastGroundTime = Time::get_time();
                groundContact = currentContact;
            }
            else
            {
                lastWallTime = Time::get_time();
                wallContact = currentContact;
            }
            // The handlers run after the velocity and contact times are written. An AddVelocity
            // made in one of them therefore keeps its airborne mark, which the ground stamp above
            // would otherwise overwrite.
            if (ContactResolved != nullptr)
                ContactResolved->Invoke(currentContact);
            currentContact.Reset();
        }
    }
    transform->set_position(transform->get_position() + velocity * remaining);
    const float m = Vector3::Magnitude(velocity);
    // The limit applies after the movement, so it takes effect in the next step. It keeps the
    // direction: 400 against 300 scales the velocity by 0.75.
    if (m > maxSpeed)
        velocity = velocity * (maxSpeed / m);
    if (!get_IsGrounded())
        groundContact.Reset();
}

void MotionBody::Awake()
{
    Slope::CheckStoredSlotIndex(this, "slopeIndex", slopeIndex);
    // Saved once so that OnEnable can restart the body with its configured velocity.
    initialVelocity = velocity;
    radiusSquared = radius * radius;
}

void MotionBody::OnEnable()
{
    velocity = initialVelocity;
    // So far in the past that neither contact test passes before a real contact.
    lastGroundTime = -FLT_MAX;
    lastWallTime = -FLT_MAX;
    groundContact.Reset();
    wallContact.Reset();
    liftRequest = 0.0f;
    position = get_transform()->get_position();
    // Equal positions keep Update from blending in from where the body was before it was disabled.
    previousPosition = position;
    lastStepTime = Time::get_time();
}

void MotionBody::FixedUpdate()
{
    QuarnEngine::Transform* transform = get_transform();
    // Update has left the transform at a blended point, so the step must start from the simulated
    // one. A transform moved directly by other code is undone here; use SetPosition or Teleport.
    transform->set_position(position);
    ApplyForces();
    Move();
    // Cleared after the forces have used it, so a lasting lift has to be requested for each step.
    liftRequest = 0.0f;
    previousPosition = position;
    position = transform->get_position();
    lastStepTime = Time::get_time();
}

// The picture trails the simulation by up to one step. With a step of 0.02, a frame 0.005 after it
// shows a quarter of the way. A step length of 0 shows the end position and avoids the division.
void MotionBody::Update()
{
    const float step = Time::get_fixedDeltaTime();
    const float fraction = step > 0.0f ? Mathf::Clamp01((Time::get_time() - lastStepTime) / step) : 1.0f;
    get_transform()->set_position(Vector3::Lerp(previousPosition, position, fraction));
}

void MotionBody::OnDrawGizmos()
{
    QuarnEngine::Gizmos::set_color(QuarnEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    // Draws the radius that Move passes to the contact search.
    QuarnEngine::Gizmos::DrawWireSphere(get_transform()->get_position(), radius);
}

MRT_CLASS(ContactFilterHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "ContactFilterHandler")
{
    c.Method<&ContactFilterHandler::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                                          mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<bool(ContactInfo)>(c);
}

MRT_CLASS(ContactHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "ContactHandler")
{
    c.Method<&ContactHandler::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                                    mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(ContactInfo)>(c);
}

MRT_CLASS(MotionBody, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MotionBody")
{
    // Public for other code to read or hook at run time, but not saved with the settings.
    constexpr uint16_t kState = mrt::kFieldPublic | mrt::kFieldNotSerialized;
    c.Field("slopeIndex", &MotionBody::slopeIndex);
    c.Field("radius", &MotionBody::radius);
    c.Field("velocity", &MotionBody::velocity);
    c.Field("gravity", &MotionBody::gravity);
    c.Field("maxSpeed", &MotionBody::maxSpeed);
    c.Field("bounce", &MotionBody::bounce);
    c.Field("slideBoost", &MotionBody::slideBoost);
    c.Field("groundStick", &MotionBody::groundStick);
    c.Field("drag", &MotionBody::drag);
    c.Field("groundGraceTime", &MotionBody::groundGraceTime);
    c.Field("maxContactsPerStep", &MotionBody::maxContactsPerStep);
    c.Field("ContactFilter", &MotionBody::ContactFilter, kState);
    c.Field("ContactResolved", &MotionBody::ContactResolved, kState);
    c.Field("initialVelocity", &MotionBody::initialVelocity, kState);
    c.Field("radiusSquared", &MotionBody::radiusSquared, kState);
    c.Field("currentContact", &MotionBody::currentContact, kState);
    c.Field("lastGroundTime", &MotionBody::lastGroundTime, kState);
    c.Field("groundContact", &MotionBody::groundContact, kState);
    c.Field("lastWallTime", &MotionBody::lastWallTime, kState);
    c.Field("wallContact", &MotionBody::wallContact, kState);
    c.Field("position", &MotionBody::position, kState);
    c.Field("previousPosition", &MotionBody::previousPosition, kState);
    c.Field("lastStepTime", &MotionBody::lastStepTime, kState);
    // Private, unlike the state above: requests come in through AddLift, which keeps the
    // strongest.
    c.Field("liftRequest", &MotionBody::liftRequest, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&MotionBody::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MotionBody::get_Radius>("get_Radius");
    c.Method<&MotionBody::get_RadiusSquared>("get_RadiusSquared");
    c.Method<&MotionBody::get_IsGrounded>("get_IsGrounded");
    c.Method<&MotionBody::get_IsTouchingWall>("get_IsTouchingWall");
    c.Method<&MotionBody::get_GroundContact>("get_GroundContact");
    c.Method<&MotionBody::get_LastContact>("get_LastContact");
    c.Method<&MotionBody::AddVelocity>("AddVelocity");
    c.Method<&MotionBody::AddLift>("AddLift");
    c.Method<&MotionBody::SetPosition>("SetPosition");
    c.Method<&MotionBody::Teleport>("Teleport");
    c.Method<&MotionBody::ApplyForces>("ApplyForces");
    c.Method<&MotionBody::Move>("Move");
    c.Method<&MotionBody::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&MotionBody::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&MotionBody::FixedUpdate>("FixedUpdate", mrt::kMethodPrivate);
    c.Method<&MotionBody::Update>("Update", mrt::kMethodPrivate);
    c.Method<&MotionBody::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
}
} // namespace Game
