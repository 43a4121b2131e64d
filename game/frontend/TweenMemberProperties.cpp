/*
 * Animates a member of an object that is known by its name, through getters and setters made for
 * the member's type. New stores the name and the configured end, ValidateTarget makes the setter,
 * PrepareForUse reads the present value and derives start and change, and Tick writes the eased
 * value. The calls must come in that order, because Tick relies on the setter and on the captured
 * values. The variants differ in the value type; the axis ones change one component of a Vector3
 * and the path one follows a spline. The registrations at the end describe the classes to the
 * runtime.
 */
#include "game/frontend/TweenMemberProperties.h"
#include "game/GameLiterals.h"
#include "game/ManagedText.h"
#include "game/frontend/Tween.h"
#include "game/frontend/TweenPathProperties.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
using QuarnEngine::Color;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using QuarnEngine::Vector4;

namespace
{
// An override takes over the slot of the base method, while an interface implementation, below,
// opens a slot of its own and carries the special name mark of a property accessor.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kInterfaceImpl =
    mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig | mrt::kMethodSpecialName;

template<class T>
T* NewProperty()
{
    // The New methods call Construct or ConstructAxis themselves after this, and then fill in the
    // fields.
    return static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
}

const mrt::MethodInfo* MemberNameGetter()
{
    // The look-up by name is done once and the result kept. A missing method is reported by name
    // here instead of failing later in the virtual call.
    static const mrt::MethodInfo* s_Method = [] {
        const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<NamedMemberProperty>(), "get_memberName", 0, 8);
        if (method == nullptr)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", "get_memberName");
        return method;
    }();
    return s_Method;
}

// The value of a member read once through a getter made for it; a getter
// that cannot be made raises NullReferenceException.
template<class T>
T ReadMember(mrt::Object* target, mrt::String* member)
{
    // This getter serves a single read and is not kept, unlike the one the axis properties store
    // for their ticks.
    MemberAccessor* getter = MemberGetterFor<T>(target, member);
    if (getter == nullptr)
        mrt::RaiseNullReference();
    return getter->Get<T>();
}

MemberAccessor* CheckedAccessor(MemberAccessor* accessor)
{
    // Reached with null when Tick runs without a ValidateTarget that succeeded; the caller then
    // gets a NullReferenceException.
    if (accessor == nullptr)
        mrt::RaiseNullReference();
    return accessor;
}

// Start, end and change of a value by the named-member rule: the configured
// end, swapped with the current value in from-mode; a relative change is the
// end itself unless in from-mode.
template<class T, class Sub>
void CaptureValues(T configured, T current, bool from, bool relative, T& start, T& end, T& change, Sub sub)
{
    // In from-mode the value runs from the configured one to the present one: configured 10 and
    // current 4 give start 10, end 4 and change -6.
    end = configured;
    if (from)
    {
        start = end;
        end = current;
    }
    else
        start = current;
    // Outside from-mode, configured 10 and current 4 give change 6, so the value runs from 4 to
    // 10. If relative, change is 10 and the value runs from 4 to 14, although end still holds 10.
    // In from-mode the relative flag has no effect.
    change = relative && !from ? end : sub(end, start);
}

float Ease(EaseFunction* ease, float elapsed, float start, float change, float duration)
{
    // The scalar properties pass their real start and change, so the result is the finished value
    // and not a fraction.
    if (ease == nullptr)
        mrt::RaiseNullReference();
    return ease->Invoke(elapsed, start, change, duration);
}
} // namespace

// ---------------------------------------------------------------------------
// NamedMemberProperty

bool NamedMemberProperty::Implements(mrt::Object* property)
{
    return property != nullptr && mrt::IsInstance(property, mrt::GetClass<NamedMemberProperty>()) != nullptr;
}

mrt::String* NamedMemberProperty::MemberNameOf(mrt::Object* property)
{
    // A property that does not work by member name gives null and no exception, and so does null
    // itself. For the others the call goes through the interface, so the concrete class need not
    // be known.
    if (!Implements(property))
        return nullptr;
    return mrt::CallVirtual<mrt::String*>(MemberNameGetter(), property);
}

// ---------------------------------------------------------------------------
// Float and int

FloatMemberProperty* FloatMemberProperty::New(mrt::String* member, float end, bool relative)
{
    FloatMemberProperty* p = NewProperty<FloatMemberProperty>();
    // No accessor is made yet, since the target is not known here; that waits for ValidateTarget.
    p->Construct(relative);
    p->memberName = member;
    p->configuredEndValue = end;
    return p;
}

bool FloatMemberProperty::ValidateTarget(mrt::Object* candidate)
{
    // The check has a lasting effect: the setter it makes is the one Tick writes through, so the
    // candidate has to be the object that will be animated. A failed check leaves null in the
    // field, even if an earlier one had succeeded.
    setter = MemberSetterFor<float>(candidate, memberName);
    return setter != nullptr;
}

void FloatMemberProperty::PrepareForUse()
{
    // The member is read now and not in New, so the tween starts from the value the target has
    // when it is prepared.
    CaptureValues(configuredEndValue, ReadMember<float>(OwnerTarget(), memberName), OwnerIsFrom(), isRelative, startValue,
                  endValue, changeValue, [](float a, float b) { return a - b; });
}

void FloatMemberProperty::Tick(float elapsed)
{
    CheckedAccessor(setter)->Set<float>(Ease(easeFunction, elapsed, startValue, changeValue, ownerTween->duration));
}

IntMemberProperty* IntMemberProperty::New(mrt::String* member, int32_t end, bool relative)
{
    IntMemberProperty* p = NewProperty<IntMemberProperty>();
    p->Construct(relative);
    p->memberName = member;
    p->configuredEndValue = end;
    return p;
}

bool IntMemberProperty::ValidateTarget(mrt::Object* candidate)
{
    setter = MemberSetterFor<int32_t>(candidate, memberName);
    return setter != nullptr;
}

void IntMemberProperty::PrepareForUse()
{
    CaptureValues(configuredEndValue, ReadMember<int32_t>(OwnerTarget(), memberName), OwnerIsFrom(), isRelative,
                  startValue, endValue, changeValue, [](int32_t a, int32_t b) { return a - b; });
}

void IntMemberProperty::Tick(float elapsed)
{
    // The easing works in floats, which hold whole numbers exactly up to 16777216. The result is
    // rounded, not cut off: from 3 to 10, a quarter of the way with linear easing, 4.75 is written
    // as 5.
    const float value = Ease(easeFunction, elapsed, float(startValue), float(changeValue), ownerTween->duration);
    CheckedAccessor(setter)->Set<int32_t>(QuarnEngine::Mathf::RoundToInt(value));
}

// ---------------------------------------------------------------------------
// Vectors and colour

Vector2MemberProperty* Vector2MemberProperty::New(mrt::String* member, Vector2 end, bool relative)
{
    Vector2MemberProperty* p = NewProperty<Vector2MemberProperty>();
    p->Construct(relative);
    p->memberName = member;
    p->configuredEndValue = end;
    return p;
}

bool Vector2MemberProperty::ValidateTarget(mrt::Object* candidate)
{
    setter = MemberSetterFor<Vector2>(candidate, memberName);
    return setter != nullptr;
}

void Vector2MemberProperty::PrepareForUse()
{
    // The subtraction is passed in part by part, so CaptureValues can serve scalars and vectors
    // with one rule.
    CaptureValues(configuredEndValue, ReadMember<Vector2>(OwnerTarget(), memberName), OwnerIsFrom(), isRelative,
                  startValue, endValue, changeValue, [](Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); });
}

void Vector2MemberProperty::Tick(float elapsed)
{
    // One eased fraction drives both parts, so they stay in step. With start (0, 10), change (4,
    // -10) and a fraction of 0.5 the value is (2, 5).
    const float e = EasedFraction(elapsed);
    CheckedAccessor(setter)->Set<Vector2>(Vector2(startValue.x + e * changeValue.x, startValue.y + e * changeValue.y));
}

Vector3MemberProperty* Vector3MemberProperty::New(mrt::String* member, Vector3 end, bool relative)
{
    Vector3MemberProperty* p = NewProperty<Vector3MemberProperty>();
    // Unlike its neighbours, this class gives the configured end to the base, which also captures
    // the values and works out ValueAt.
    p->Construct(end, relative);
    p->memberName = member;
    return p;
}

bool Vector3MemberProperty::ValidateTarget(mrt::Object* candidate)
{
    setter = MemberSetterFor<Vector3>(candidate, memberName);
    return setter != nullptr;
}

void Vector3MemberProperty::PrepareForUse()
{
    // The present value has to be captured before the change is computed from it.
    CaptureStartAndEnd(ReadMember<Vector3>(OwnerTarget(), memberName));
    ComputeChange();
}

void Vector3MemberProperty::Tick(float elapsed) { CheckedAccessor(setter)->Set<Vector3>(ValueAt(elapsed)); }

Vector4MemberProperty* Vector4MemberProperty::New(mrt::String* member, Vector4 end, bool relative)
{
    Vector4MemberProperty* p = NewProperty<Vector4MemberProperty>();
    p->Construct(relative);
    p->memberName = member;
    p->configuredEndValue = end;
    return p;
}

bool Vector4MemberProperty::ValidateTarget(mrt::Object* candidate)
{
    setter = MemberSetterFor<Vector4>(candidate, memberName);
    return setter != nullptr;
}

void Vector4MemberProperty::PrepareForUse()
{
    CaptureValues(configuredEndValue, ReadMember<Vector4>(OwnerTarget(), memberName), OwnerIsFrom(), isRelative,
                  startValue, endValue, changeValue,
                  [](Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); });
}

void Vector4MemberProperty::Tick(float elapsed)
{
    // The same fraction is used for the four parts; a change of 0 in one of them leaves it at its
    // start.
    const float e = EasedFraction(elapsed);
    CheckedAccessor(setter)->Set<Vector4>(Vector4(startValue.x + e * changeValue.x, startValue.y + e * changeValue.y,
                                                  startValue.z + e * changeValue.z, startValue.w + e * changeValue.w));
}

ColorMemberProperty* ColorMemberProperty::New(mrt::String* member, Color end, bool relative)
{
    ColorMemberProperty* p = NewProperty<ColorMemberProperty>();
    // Names the plain TweenProperty step outright; the configured end is then stored by hand
    // below.
    p->TweenProperty::Construct(relative);
    p->memberName = member;
    p->configuredEndValue = end;
    return p;
}

bool ColorMemberProperty::ValidateTarget(mrt::Object* candidate)
{
    setter = MemberSetterFor<Color>(candidate, memberName);
    return setter != nullptr;
}

void ColorMemberProperty::PrepareForUse()
{
    // Does the swap of CaptureValues by hand, because the change is left to ComputeChange and not
    // worked out here. In from-mode the configured colour becomes the start and the present one
    // the end.
    endValue = configuredEndValue;
    const Color current = ReadMember<Color>(OwnerTarget(), memberName);
    if (OwnerIsFrom())
    {
        startValue = endValue;
        endValue = current;
    }
    else
        startValue = current;
    ComputeChange();
}

void ColorMemberProperty::Tick(float elapsed)
{
    const float e = EasedFraction(elapsed);
    // Alpha is eased like the other channels. Nothing is clamped here, so a fraction above 1
    // carries a channel past its end value.
    CheckedAccessor(setter)->Set<Color>(Color(startValue.r + e * changeValue.r, startValue.g + e * changeValue.g,
                                              startValue.b + e * changeValue.b, startValue.a + e * changeValue.a));
}

// ---------------------------------------------------------------------------
// Single axes of a Vector3

namespace
{
// Returns a reference into the vector, so the result can be assigned to as well as read. An index
// other than 0 or 1 means z.
float& Axis(Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
} // namespace

void Vector3XMemberProperty::ConstructAxis(mrt::String* member, float end, bool relative)
{
    // Shared by the x, y and z classes. The end is a single float with fields of its own; the
    // vector values of the base class are not filled in here.
    TweenProperty::Construct(relative);
    memberName = member;
    axisConfiguredEndValue = end;
}

Vector3XMemberProperty* Vector3XMemberProperty::New(mrt::String* member, float end, bool relative)
{
    Vector3XMemberProperty* p = NewProperty<Vector3XMemberProperty>();
    p->ConstructAxis(member, end, relative);
    return p;
}

Vector3YMemberProperty* Vector3YMemberProperty::New(mrt::String* member, float end, bool relative)
{
    Vector3YMemberProperty* p = NewProperty<Vector3YMemberProperty>();
    p->ConstructAxis(member, end, relative);
    return p;
}

Vector3ZMemberProperty* Vector3ZMemberProperty::New(mrt::String* member, float end, bool relative)
{
    Vector3ZMemberProperty* p = NewProperty<Vector3ZMemberProperty>();
    p->ConstructAxis(member, end, relative);
    return p;
}

bool Vector3XMemberProperty::ValidateTarget(mrt::Object* candidate)
{
    // The accessor is for the whole Vector3, although the configured end is a float: the member is
    // written as a unit even when one axis moves.
    setter = MemberSetterFor<Vector3>(candidate, memberName);
    return setter != nullptr;
}

void Vector3XMemberProperty::PrepareForUse() { PrepareAxis(0); }
void Vector3XMemberProperty::Tick(float elapsed) { TickAxis(0, elapsed); }

void Vector3XMemberProperty::PrepareAxis(int axis)
{
    // This getter is kept, because TickAxis has to read the vector again on each tick.
    getter = MemberGetterFor<Vector3>(OwnerTarget(), memberName);
    Vector3 current = CheckedAccessor(getter)->Get<Vector3>();
    CaptureValues(axisConfiguredEndValue, Axis(current, axis), OwnerIsFrom(), isRelative, axisStartValue, axisEndValue,
                  axisChangeValue, [](float a, float b) { return a - b; });
}

void Vector3XMemberProperty::TickAxis(int axis, float elapsed)
{
    // Reads the present vector afresh, so changes made to the other two axes in the meantime
    // survive. With (1, 2, 3) in the member and an eased y of 5, (1, 5, 3) is written. Two tweens
    // on different axes of one member can therefore run side by side.
    Vector3 current = CheckedAccessor(getter)->Get<Vector3>();
    Axis(current, axis) = Ease(easeFunction, elapsed, axisStartValue, axisChangeValue, ownerTween->duration);
    CheckedAccessor(setter)->Set<Vector3>(current);
}

// ---------------------------------------------------------------------------
// Vector3PathMemberProperty

Vector3PathMemberProperty* Vector3PathMemberProperty::New(mrt::String* member, Spline* path, bool relative)
{
    Vector3PathMemberProperty* p = NewProperty<Vector3PathMemberProperty>();
    p->Construct(relative);
    p->memberName = member;
    // The spline is held by pointer, not copied, so the preparation below works on the caller's
    // object.
    p->path = path;
    return p;
}

bool Vector3PathMemberProperty::ValidateTarget(mrt::Object* candidate)
{
    setter = MemberSetterFor<Vector3>(candidate, memberName);
    return setter != nullptr;
}

void Vector3PathMemberProperty::PrepareForUse()
{
    const bool from = OwnerIsFrom();
    // The path is made ready first, so that LastNode below is asked of the prepared path.
    PreparePathForOwner(path, from);
    // This is the offset for a relative path: its last node in from-mode, otherwise the member's
    // present value.
    startValue = from ? path->LastNode() : ReadMember<Vector3>(OwnerTarget(), memberName);
}

void Vector3PathMemberProperty::Tick(float elapsed)
{
    if (path == nullptr)
        mrt::RaiseNullReference();
    Vector3 p = path->GetPointOnPath(EasedFraction(elapsed));
    // A relative path is shifted by the start: with start (1, 0, 0), a path point of (2, 3, 0) is
    // written as (3, 3, 0). An absolute path is written as it is, and the start plays no part.
    if (isRelative)
        p = Vector3(p.x + startValue.x, p.y + startValue.y, p.z + startValue.z);
    CheckedAccessor(setter)->Set<Vector3>(p);
}

// ---------------------------------------------------------------------------
// Registration

MRT_INTERFACE(NamedMemberProperty, GameLiterals::kImage, "", "NamedMemberProperty")
{
    // MemberNameGetter looks this method up by the same text, so the two must be changed together.
    c.AbstractMethod<mrt::String*()>("get_memberName");
    c.AbstractMethod<void(mrt::String*)>("set_memberName");
}

// Registers the five methods that the member properties share. The macro expects the registration
// object under the name c and is undefined again after the last class.
#define GAME_MEMBER_ACCESSOR_METHODS(T)                                                                                \
    c.Method<&T::get_memberName>("get_memberName", kInterfaceImpl);                                                   \
    c.Method<&T::set_memberName>("set_memberName", kInterfaceImpl);                                                   \
    c.Method<&T::ValidateTarget>("ValidateTarget", kOverride);                                                         \
    c.Method<&T::PrepareForUse>("PrepareForUse", kOverride);                                                           \
    c.Method<&T::Tick>("Tick", kOverride);

MRT_CLASS(FloatMemberProperty, TweenProperty, GameLiterals::kImage, "", "FloatMemberProperty")
{
    // Without this entry Implements would answer false for the class, and MemberNameOf would give
    // null.
    c.Implements<NamedMemberProperty>();
    c.Field("memberName", &FloatMemberProperty::memberName, mrt::kFieldPrivate);
    c.Field("setter", &FloatMemberProperty::setter, mrt::kFieldPrivate);
    c.Field("configuredEndValue", &FloatMemberProperty::configuredEndValue, mrt::kFieldPrivate);
    c.Field("startValue", &FloatMemberProperty::startValue, mrt::kFieldPrivate);
    c.Field("endValue", &FloatMemberProperty::endValue, mrt::kFieldPrivate);
    c.Field("changeValue", &FloatMemberProperty::changeValue, mrt::kFieldPrivate);
    GAME_MEMBER_ACCESSOR_METHODS(FloatMemberProperty)
}

MRT_CLASS(IntMemberProperty, TweenProperty, GameLiterals::kImage, "", "IntMemberProperty")
{
    c.Implements<NamedMemberProperty>();
    c.Field("memberName", &IntMemberProperty::memberName, mrt::kFieldPrivate);
    c.Field("setter", &IntMemberProperty::setter, mrt::kFieldPrivate);
    c.Field("configuredEndValue", &IntMemberProperty::configuredEndValue, mrt::kFieldPrivate);
    c.Field("startValue", &IntMemberProperty::startValue, mrt::kFieldPrivate);
    c.Field("endValue", &IntMemberProperty::endValue, mrt::kFieldPrivate);
    c.Field("changeValue", &IntMemberProperty::changeValue, mrt::kFieldPrivate);
    GAME_MEMBER_ACCESSOR_METHODS(IntMemberProperty)
}

MRT_CLASS(Vector2MemberProperty, TweenProperty, GameLiterals::kImage, "", "Vector2MemberProperty")
{
    c.Implements<NamedMemberProperty>();
    c.Field("memberName", &Vector2MemberProperty::memberName, mrt::kFieldPrivate);
    c.Field("setter", &Vector2MemberProperty::setter, mrt::kFieldPrivate);
    c.Field("configuredEndValue", &Vector2MemberProperty::configuredEndValue, mrt::kFieldPrivate);
    c.Field("startValue", &Vector2MemberProperty::startValue, mrt::kFieldPrivate);
    c.Field("endValue", &Vector2MemberProperty::endValue, mrt::kFieldPrivate);
    c.Field("changeValue", &Vector2MemberProperty::changeValue, mrt::kFieldPrivate);
    GAME_MEMBER_ACCESSOR_METHODS(Vector2MemberProperty)
}

// The start, end and change values are absent from this list because they belong to the base
// class, Vector3TweenProperty.
MRT_CLASS(Vector3MemberProperty, Vector3TweenProperty, GameLiterals::kImage, "", "Vector3MemberProperty")
{
    c.Implements<NamedMemberProperty>();
    c.Field("memberName", &Vector3MemberProperty::memberName, mrt::kFieldPrivate);
    c.Field("setter", &Vector3MemberProperty::setter, mrt::kFieldPrivate);
    GAME_MEMBER_ACCESSOR_METHODS(Vector3MemberProperty)
}

MRT_CLASS(Vector4MemberProperty, TweenProperty, GameLiterals::kImage, "", "Vector4MemberProperty")
{
    c.Implements<NamedMemberProperty>();
    c.Field("memberName", &Vector4MemberProperty::memberName, mrt::kFieldPrivate);
    c.Field("setter", &Vector4MemberProperty::setter, mrt::kFieldPrivate);
    c.Field("configuredEndValue", &Vector4MemberProperty::configuredEndValue, mrt::kFieldPrivate);
    c.Field("startValue", &Vector4MemberProperty::startValue, mrt::kFieldPrivate);
    c.Field("endValue", &Vector4MemberProperty::endValue, mrt::kFieldPrivate);
    c.Field("changeValue", &Vector4MemberProperty::changeValue, mrt::kFieldPrivate);
    GAME_MEMBER_ACCESSOR_METHODS(Vector4MemberProperty)
}

MRT_CLASS(ColorMemberProperty, ColorTweenProperty, GameLiterals::kImage, "", "ColorMemberProperty")
{
    c.Implements<NamedMemberProperty>();
    c.Field("memberName", &ColorMemberProperty::memberName, mrt::kFieldPrivate);
    c.Field("setter", &ColorMemberProperty::setter, mrt::kFieldPrivate);
    GAME_MEMBER_ACCESSOR_METHODS(ColorMemberProperty)
}

MRT_CLASS(Vector3XMemberProperty, Vector3TweenProperty, GameLiterals::kImage, "", "Vector3XMemberProperty")
{
    c.Implements<NamedMemberProperty>();
    // These fields are open to derived classes, not private as in the other classes, because the y
    // and z properties build on this one.
    c.Field("memberName", &Vector3XMemberProperty::memberName, mrt::kFieldFamily);
    c.Field("setter", &Vector3XMemberProperty::setter, mrt::kFieldFamily);
    c.Field("getter", &Vector3XMemberProperty::getter, mrt::kFieldFamily);
    c.Field("axisConfiguredEndValue", &Vector3XMemberProperty::axisConfiguredEndValue, mrt::kFieldFamily);
    c.Field("axisStartValue", &Vector3XMemberProperty::axisStartValue, mrt::kFieldFamily);
    c.Field("axisEndValue", &Vector3XMemberProperty::axisEndValue, mrt::kFieldFamily);
    c.Field("axisChangeValue", &Vector3XMemberProperty::axisChangeValue, mrt::kFieldFamily);
    GAME_MEMBER_ACCESSOR_METHODS(Vector3XMemberProperty)
}

// Derives from the x property and registers just the two methods that depend on the axis. The name
// accessors, the setter check and the interface are inherited.
MRT_CLASS(Vector3YMemberProperty, Vector3XMemberProperty, GameLiterals::kImage, "", "Vector3YMemberProperty")
{
    c.Method<&Vector3YMemberProperty::PrepareForUse>("PrepareForUse", kOverride);
    c.Method<&Vector3YMemberProperty::Tick>("Tick", kOverride);
}

MRT_CLASS(Vector3ZMemberProperty, Vector3XMemberProperty, GameLiterals::kImage, "", "Vector3ZMemberProperty")
{
    c.Method<&Vector3ZMemberProperty::PrepareForUse>("PrepareForUse", kOverride);
    c.Method<&Vector3ZMemberProperty::Tick>("Tick", kOverride);
}

MRT_CLASS(Vector3PathMemberProperty, TweenProperty, GameLiterals::kImage, "", "Vector3PathMemberProperty")
{
    c.Implements<NamedMemberProperty>();
    c.Field("setter", &Vector3PathMemberProperty::setter, mrt::kFieldPrivate);
    c.Field("path", &Vector3PathMemberProperty::path, mrt::kFieldPrivate);
    // There is no end or change field here, since the path itself tells where the value goes.
    c.Field("startValue", &Vector3PathMemberProperty::startValue, mrt::kFieldPrivate);
    c.Field("memberName", &Vector3PathMemberProperty::memberName, mrt::kFieldPrivate);
    GAME_MEMBER_ACCESSOR_METHODS(Vector3PathMemberProperty)
}
#undef GAME_MEMBER_ACCESSOR_METHODS
} // namespace Game
