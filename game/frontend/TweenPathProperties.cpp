/*
 * Moves a Transform's position or local scale along a Spline, optionally turning it along the way,
 * and eases values toward changing targets over a short time. Preparing a property casts the owner
 * tween's target to Transform, puts the spline in the direction the owner asks for and records a
 * start value. A tick then turns elapsed time into an eased fraction, looks up that point on the
 * path and writes it to the target. Ticking depends on the target and path tables set up by
 * preparing, and preparing depends on the owner tween being set.
 */
#include "game/frontend/TweenPathProperties.h"
#include "game/GameLiterals.h"
#include "game/frontend/Tween.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include <algorithm>

namespace Game
{
using QuarnEngine::Quaternion;
using QuarnEngine::Transform;
using QuarnEngine::Vector3;

namespace
{
// Neither set of flags opens a new virtual slot. An entry registered with kOverride therefore
// fills the slot TweenProperty declared under the same name.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kSpecial = mrt::kMethodPublic | mrt::kMethodSpecialName;

// Allocates through the runtime's class for T, so the object carries the klass that the Equals
// methods compare and that virtual calls dispatch on.
template<class T>
T* NewProperty()
{
    return static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
}

// Passes the path through unchanged, so the null check can sit inside an expression such as the
// point lookup in Tick.
Spline* CheckedPath(Spline* path)
{
    if (path == nullptr)
        mrt::RaiseNullReference();
    return path;
}
} // namespace

// ---------------------------------------------------------------------------
// SmoothedRotation

namespace
{
// Both smoothed records keep the same fields: start, target and current
// value, the time the change started, its duration and kind.
template<class Smoothed, class Value>
void StartSmoothed(Smoothed& smoothed, Value value)
{
    // With start, target and current all equal, any interpolation gives back the value itself
    // until a new target is set.
    smoothed.currentValue = smoothed.targetValue = smoothed.startValue = value;
    smoothed.startTime = QuarnEngine::Time::get_time();
    smoothed.smoothingType = SmoothingType::SmoothLinear;
    // In seconds, the same unit as the clock read above. It is a public field, so a holder may
    // change it after construction.
    smoothed.duration = 0.2f;
}

// Evaluates the smoothing at the present time and stores the result in currentValue, which the
// component getters read without evaluating anything.
template<class Value, class Smoothed>
Value CurrentSmoothed(Smoothed& smoothed)
{
    // Clamping holds the value at the start before the change begins and at the target once it is
    // over. With a start time of 10.0 and a duration of 0.2, time 10.05 gives 0.25 and time 10.3
    // gives 1.
    const float f =
        std::clamp((QuarnEngine::Time::get_time() - smoothed.startTime) / smoothed.duration, 0.0f, 1.0f);
    // A kind that is neither of these two leaves currentValue as it was.
    if (smoothed.smoothingType == SmoothingType::SmoothLinear)
        smoothed.currentValue = Value::Lerp(smoothed.startValue, smoothed.targetValue, f);
    else if (smoothed.smoothingType == SmoothingType::SmoothSpherical)
        smoothed.currentValue = Value::Slerp(smoothed.startValue, smoothed.targetValue, f);
    return smoothed.currentValue;
}

// Starts a new change from wherever the old one has got to, so the value does not jump. Halfway
// from 0 to 10, a new target of 20 runs from 5 to 20 over a full duration.
template<class Smoothed, class Value>
void RetargetSmoothed(Smoothed& smoothed, Value value)
{
    // This has to come first: CurrentValue still needs the old start time and old target to work
    // out where the value is now.
    smoothed.startValue = smoothed.CurrentValue();
    smoothed.startTime = QuarnEngine::Time::get_time();
    smoothed.targetValue = value;
}
} // namespace

SmoothedRotation SmoothedRotation::From(Quaternion rotation)
{
    SmoothedRotation value{};
    value.Constructor(rotation);
    return value;
}

void SmoothedRotation::Constructor(Quaternion rotation) { StartSmoothed(*this, rotation); }
Quaternion SmoothedRotation::CurrentValue() { return CurrentSmoothed<Quaternion>(*this); }
void SmoothedRotation::SetTarget(Quaternion rotation) { RetargetSmoothed(*this, rotation); }

// Edits the target and not the current value, so setting x and then y keeps both changes. The
// getter returns currentValue, so a component just set does not read back until the smoothing has
// moved there.
void SmoothedRotation::set_x(float value)
{
    Quaternion q = targetValue;
    q.x = value;
    SetTarget(q);
}
void SmoothedRotation::set_y(float value)
{
    Quaternion q = targetValue;
    q.y = value;
    SetTarget(q);
}
void SmoothedRotation::set_z(float value)
{
    Quaternion q = targetValue;
    q.z = value;
    SetTarget(q);
}
void SmoothedRotation::set_w(float value)
{
    Quaternion q = targetValue;
    q.w = value;
    SetTarget(q);
}

SmoothedVector3 SmoothedVector3::From(Vector3 value)
{
    SmoothedVector3 smoothed{};
    smoothed.Constructor(value);
    return smoothed;
}

void SmoothedVector3::Constructor(Vector3 value) { StartSmoothed(*this, value); }
Vector3 SmoothedVector3::CurrentValue() { return CurrentSmoothed<Vector3>(*this); }
void SmoothedVector3::SetTarget(Vector3 value) { RetargetSmoothed(*this, value); }

// Raises on a null path, so callers may use the path directly afterwards. The nodes are reordered
// in the Spline object itself, which every holder of that spline sees. BuildPath runs last because
// its tables have to match the order just chosen.
void PreparePathForOwner(Spline* path, bool ownerIsFrom)
{
    CheckedPath(path);
    if (ownerIsFrom)
        path->ReverseNodes();
    else
        path->UnreverseNodes();
    path->BuildPath();
}

// ---------------------------------------------------------------------------
// PositionPathProperty

PositionPathProperty* PositionPathProperty::New(Spline* path, bool relative, bool local, LookAtType lookAtType,
                                                Transform* lookTarget)
{
    // Records the settings without touching any Transform. The target comes from the owner tween
    // in PrepareForUse.
    PositionPathProperty* p = NewProperty<PositionPathProperty>();
    p->Construct(relative);
    p->path = path;
    p->useLocal = local;
    p->lookAtType = lookAtType;
    p->lookTarget = lookTarget;
    return p;
}

void PositionPathProperty::PrepareForUse()
{
    // Null when the owner's target is not a Transform. The checks below turn that into a
    // null-reference error.
    target = static_cast<Transform*>(mrt::IsInstance(OwnerTarget(), mrt::GetClass<Transform>()));
    const bool from = OwnerIsFrom();
    PreparePathForOwner(path, from);
    // In from mode the start value is the last node of the path as reordered above, and the
    // target's present position is not read.
    if (from)
        startValue = path->LastNode();
    else
    {
        if (target == nullptr)
            mrt::RaiseNullReference();
        startValue = useLocal ? target->get_localPosition() : target->get_position();
    }
    // The change is stored in the property, so later ticks skip turning altogether and a later
    // prepare starts from LookNone as well.
    if (lookAtType == LookAtType::LookAtTarget && QuarnEngine::Object::op_Equality(lookTarget, nullptr))
        lookAtType = LookAtType::LookNone;
    // The from branch above never looked at the target, so it is checked here before its rotation
    // is read.
    if (target == nullptr)
        mrt::RaiseNullReference();
    smoothedRotation = SmoothedRotation::From(target->get_rotation());
}

void PositionPathProperty::Tick(float elapsed)
{
    // The eased fraction picks the place along the path, so the ease curve shapes the speed of the
    // movement.
    Vector3 p = CheckedPath(path)->GetPointOnPath(EasedFraction(elapsed));
    // Relative paths are offsets from the start value: a start of (1, 2, 3) and a path point of
    // (0, 5, 0) give (1, 7, 3).
    if (isRelative)
        p = Vector3(p.x + startValue.x, p.y + startValue.y, p.z + startValue.z);
    if (target == nullptr)
        mrt::RaiseNullReference();
    switch (lookAtType)
    {
        case LookAtType::LookAlongPath:
        {
            // A local-space path compares and turns in the parent's space, so
            // it faces along itself too.
            const Vector3 here = useLocal ? target->get_localPosition() : target->get_position();
            // Standing still gives a zero direction, from which no heading can be built, so
            // identity stands in for it.
            const Quaternion heading = p.x == here.x && p.y == here.y && p.z == here.z
                                           ? Quaternion::get_identity()
                                           : Quaternion::LookRotation(Vector3(p.x - here.x, p.y - here.y, p.z - here.z));
            // Retargeted on every tick. If the clock has not advanced between SetTarget and
            // CurrentValue, the fraction is 0 and this tick writes the rotation reached towards
            // the previous heading. The new heading begins to show on the next tick.
            smoothedRotation.SetTarget(heading);
            if (useLocal)
                target->set_localRotation(smoothedRotation.CurrentValue());
            else
                target->set_rotation(smoothedRotation.CurrentValue());
            break;
        }
        case LookAtType::LookAtTarget:
            // A look target destroyed since makes the turn do nothing.
            if (QuarnEngine::Object::op_Inequality(lookTarget, nullptr))
                target->LookAt(lookTarget, Vector3(0.0f, 1.0f, 0.0f));
            break;
        default: break;
    }
    // Written after the turn, because the heading above is the difference between the new point
    // and the position the target still has.
    if (useLocal)
        target->set_localPosition(p);
    else
        target->set_position(p);
}

// Equality here means writing the same position in the same space, whichever of the two position
// classes does it. The path, the look settings and the relative flag do not count.
bool PositionPathProperty::Equals(mrt::Object* other)
{
    // The base comparison rejects null before klass is read, and the class test makes the cast
    // below valid.
    if (TweenProperty::Equals(other) && other->klass == klass)
        return static_cast<PositionPathProperty*>(other)->useLocal == useLocal;
    auto* position = static_cast<PositionProperty*>(mrt::IsInstance(other, mrt::GetClass<PositionProperty>()));
    return position != nullptr && position->useLocal == useLocal;
}

// ---------------------------------------------------------------------------
// ScalePathProperty

ScalePathProperty* ScalePathProperty::New(Spline* path, bool relative)
{
    ScalePathProperty* p = NewProperty<ScalePathProperty>();
    p->Construct(relative);
    p->path = path;
    return p;
}

// Follows the same steps as the position property, but there is no choice of space: scale is read
// and written locally.
void ScalePathProperty::PrepareForUse()
{
    target = static_cast<Transform*>(mrt::IsInstance(OwnerTarget(), mrt::GetClass<Transform>()));
    const bool from = OwnerIsFrom();
    PreparePathForOwner(path, from);
    if (from)
        startValue = path->LastNode();
    else
    {
        if (target == nullptr)
            mrt::RaiseNullReference();
        startValue = target->get_localScale();
    }
}

// The path point is the new scale itself, or is added to the start scale when relative: start (1,
// 1, 1) and point (0.5, 0, 0) give (1.5, 1, 1).
void ScalePathProperty::Tick(float elapsed)
{
    Vector3 p = CheckedPath(path)->GetPointOnPath(EasedFraction(elapsed));
    if (isRelative)
        p = Vector3(p.x + startValue.x, p.y + startValue.y, p.z + startValue.z);
    if (target == nullptr)
        mrt::RaiseNullReference();
    target->set_localScale(p);
}

// Equal to another property of its own class or to a plain ScaleProperty, since both write the
// target's local scale. ScaleProperty::Equals gives the matching answer from the other side.
bool ScalePathProperty::Equals(mrt::Object* other)
{
    return TweenProperty::Equals(other) || (other != nullptr && other->klass == mrt::GetClass<ScaleProperty>());
}

// ---------------------------------------------------------------------------
// Registration

MRT_ENUM(SmoothingType, GameLiterals::kImage, "", "SmoothingType") {}
MRT_ENUM(LookAtType, GameLiterals::kImage, "", "LookAtType") {}

// The names given here are those the runtime knows the members by. The private flags apply to that
// metadata, while in C++ the same fields are open to the templates above.
MRT_VALUETYPE(SmoothedRotation, GameLiterals::kImage, "", "SmoothedRotation")
{
    c.Field("smoothingType", &SmoothedRotation::smoothingType);
    c.Field("duration", &SmoothedRotation::duration);
    c.Field("currentValue", &SmoothedRotation::currentValue, mrt::kFieldPrivate);
    c.Field("targetValue", &SmoothedRotation::targetValue, mrt::kFieldPrivate);
    c.Field("startValue", &SmoothedRotation::startValue, mrt::kFieldPrivate);
    c.Field("startTime", &SmoothedRotation::startTime, mrt::kFieldPrivate);
    // The runtime's constructor name is bound to an ordinary member function that fills in an
    // existing value.
    c.Method<&SmoothedRotation::Constructor>(".ctor", kSpecial);
    c.Method<&SmoothedRotation::op_Implicit>("op_Implicit", kSpecial);
    c.Method<&SmoothedRotation::CurrentValue>("CurrentValue");
    c.Method<&SmoothedRotation::SetTarget>("SetTarget");
    c.Method<&SmoothedRotation::get_x>("get_x", kSpecial);
    c.Method<&SmoothedRotation::get_y>("get_y", kSpecial);
    c.Method<&SmoothedRotation::get_z>("get_z", kSpecial);
    c.Method<&SmoothedRotation::get_w>("get_w", kSpecial);
    c.Method<&SmoothedRotation::set_x>("set_x", kSpecial);
    c.Method<&SmoothedRotation::set_y>("set_y", kSpecial);
    c.Method<&SmoothedRotation::set_z>("set_z", kSpecial);
    c.Method<&SmoothedRotation::set_w>("set_w", kSpecial);
}

MRT_VALUETYPE(SmoothedVector3, GameLiterals::kImage, "", "SmoothedVector3")
{
    c.Field("smoothingType", &SmoothedVector3::smoothingType);
    c.Field("duration", &SmoothedVector3::duration);
    c.Field("currentValue", &SmoothedVector3::currentValue, mrt::kFieldPrivate);
    c.Field("targetValue", &SmoothedVector3::targetValue, mrt::kFieldPrivate);
    c.Field("startValue", &SmoothedVector3::startValue, mrt::kFieldPrivate);
    c.Field("startTime", &SmoothedVector3::startTime, mrt::kFieldPrivate);
    c.Method<&SmoothedVector3::Constructor>(".ctor", kSpecial);
    c.Method<&SmoothedVector3::op_Implicit>("op_Implicit", kSpecial);
    c.Method<&SmoothedVector3::CurrentValue>("CurrentValue");
    c.Method<&SmoothedVector3::SetTarget>("SetTarget");
}

MRT_CLASS(PositionPathProperty, TweenProperty, GameLiterals::kImage, "", "PositionPathProperty")
{
    c.Field("useLocal", &PositionPathProperty::useLocal, mrt::kFieldPrivate);
    c.Field("target", &PositionPathProperty::target, mrt::kFieldPrivate);
    c.Field("startValue", &PositionPathProperty::startValue, mrt::kFieldPrivate);
    c.Field("path", &PositionPathProperty::path, mrt::kFieldPrivate);
    c.Field("lookAtType", &PositionPathProperty::lookAtType, mrt::kFieldPrivate);
    c.Field("lookTarget", &PositionPathProperty::lookTarget, mrt::kFieldPrivate);
    c.Field("smoothedRotation", &PositionPathProperty::smoothedRotation, mrt::kFieldPrivate);
    // These three entries are what CallPrepareForUse, CallTick and CallEquals reach for this
    // class, so their names and parameter lists have to agree with the base declarations.
    c.Method<&PositionPathProperty::PrepareForUse>("PrepareForUse", kOverride);
    c.Method<&PositionPathProperty::Tick>("Tick", kOverride);
    c.Method<&PositionPathProperty::Equals>("Equals", kOverride);
    c.Method<&PositionPathProperty::get_useLocal>("get_useLocal", kSpecial);
}

MRT_CLASS(ScalePathProperty, TweenProperty, GameLiterals::kImage, "", "ScalePathProperty")
{
    c.Field("target", &ScalePathProperty::target, mrt::kFieldPrivate);
    c.Field("startValue", &ScalePathProperty::startValue, mrt::kFieldPrivate);
    c.Field("path", &ScalePathProperty::path, mrt::kFieldPrivate);
    c.Method<&ScalePathProperty::PrepareForUse>("PrepareForUse", kOverride);
    c.Method<&ScalePathProperty::Tick>("Tick", kOverride);
    c.Method<&ScalePathProperty::Equals>("Equals", kOverride);
}
} // namespace Game
