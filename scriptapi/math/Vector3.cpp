/*
 * Implements the parts of the three-float type that need the runtime or longer math, and registers
 * the type with the managed runtime. Slerp leaves through an internal call slot, while MoveTowards
 * and Angle are computed here from the header's inline helpers. The registration at the end ties
 * managed names to the C++ members, including those defined inline in the header.
 */
#include "scriptapi/math/Vector3.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"
#include "scriptapi/frame/InternalCallSlot.h"
#include "scriptapi/math/MathBindings.h"

namespace QuarnEngine
{
bool Vector3::Equals(mrt::Object* other) const
{
    // The type check must come before Unbox, because the static_cast below verifies nothing. An
    // object of another type compares as unequal and raises no exception.
    if (mrt::IsInstance(other, mrt::GetClass<Vector3>()) == nullptr)
        return false;
    const Vector3& o = *static_cast<const Vector3*>(mrt::Unbox(other));
    // Compares component by component without the distance tolerance of op_Equality, so two nearly
    // identical vectors can be equal under == and still differ here.
    return FloatEquals(x, o.x) && FloatEquals(y, o.y) && FloatEquals(z, o.z);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
{
    const Vector3 diff = op_Subtraction(target, current);
    const float dist = diff.get_magnitude();
    // A target within reach is returned as it is, so the result does not overshoot. The zero test
    // matters for a negative maxDistanceDelta, where the first test fails and the division below
    // would be by 0. From (0, 0, 0) towards (10, 0, 0), a delta of 3 gives (3, 0, 0) and a delta
    // of 12 gives the target.
    if (dist <= maxDistanceDelta || dist == 0.0f)
        return target;
    return op_Addition(op_Multiply(op_Division(diff, dist), maxDistanceDelta), current);
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    float d = Dot(from.get_normalized(), to.get_normalized());
    // Rounding can leave the dot product of two unit vectors slightly outside [-1, 1], for which
    // acos returns NaN.
    d = d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d);
    // The factor turns radians into degrees: a dot product of 0 gives about 1.5708 radians, which
    // is 90 degrees.
    return static_cast<float>(std::acos(static_cast<double>(d))) * 57.29578f;
}

Vector3 Vector3::INTERNAL_CALL_Slerp(Vector3& a, Vector3& b, float t)
{
    // The static slot is constructed on the first call and reused afterwards. The function type on
    // the next line is written by hand and has to match the native behind the slot.
    static InternalCallSlot slot(kIcallVector3Slerp);
    return InternalCallFunction<Vector3 (*)(Vector3&, Vector3&, float)>(slot)(a, b, t);
}

mrt::String* Vector3::ToString() const { return FormatValues("({0:F1}, {1:F1}, {2:F1})", x, y, z); }

mrt::String* Vector3::ToString(mrt::String* format) const
{
    // The outer text has bare placeholders because the components arrive already formatted.
    return FormatValues("({0}, {1}, {2})", FloatText(x, format), FloatText(y, format), FloatText(z, format));
}

MRT_VALUETYPE(Vector3, kQuarnEngineImage, "QuarnEngine", "Vector3")
{
    c.Field("x", &Vector3::x);
    c.Field("y", &Vector3::y);
    c.Field("z", &Vector3::z);
    c.Method<&Vector3::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Vector3::Constructor2>(".ctor", kManagedSpecial);
    c.Method<&Vector3::Lerp>("Lerp");
    c.Method<&Vector3::Slerp>("Slerp");
    c.Method<&Vector3::INTERNAL_CALL_Slerp>("INTERNAL_CALL_Slerp", kManagedPrivate);
    c.Method<&Vector3::MoveTowards>("MoveTowards");
    c.Method<&Vector3::Cross>("Cross");
    c.Method<&Vector3::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Vector3::Equals>("Equals", kManagedOverride);
    // Overloaded members need the cast to select one of them. Both share a managed name and differ
    // in their signature: one returns a normalized copy, the other changes the receiver.
    c.Method<static_cast<Vector3 (*)(Vector3)>(&Vector3::Normalize)>("Normalize");
    c.Method<static_cast<void (Vector3::*)()>(&Vector3::Normalize)>("Normalize");
    c.Method<&Vector3::get_normalized>("get_normalized", kManagedSpecial);
    c.Method<&Vector3::Dot>("Dot");
    c.Method<&Vector3::Angle>("Angle");
    c.Method<&Vector3::Distance>("Distance");
    c.Method<&Vector3::Magnitude>("Magnitude");
    c.Method<&Vector3::get_magnitude>("get_magnitude", kManagedSpecial);
    c.Method<&Vector3::SqrMagnitude>("SqrMagnitude");
    c.Method<&Vector3::get_sqrMagnitude>("get_sqrMagnitude", kManagedSpecial);
    c.Method<&Vector3::Min>("Min");
    c.Method<&Vector3::Max>("Max");
    c.Method<&Vector3::get_zero>("get_zero", kManagedSpecial);
    c.Method<&Vector3::get_one>("get_one", kManagedSpecial);
    c.Method<&Vector3::get_forward>("get_forward", kManagedSpecial);
    c.Method<&Vector3::get_back>("get_back", kManagedSpecial);
    c.Method<&Vector3::get_up>("get_up", kManagedSpecial);
    c.Method<&Vector3::get_down>("get_down", kManagedSpecial);
    c.Method<&Vector3::get_right>("get_right", kManagedSpecial);
    c.Method<&Vector3::op_Addition>("op_Addition", kManagedSpecial);
    c.Method<&Vector3::op_Subtraction>("op_Subtraction", kManagedSpecial);
    c.Method<&Vector3::op_UnaryNegation>("op_UnaryNegation", kManagedSpecial);
    c.Method<static_cast<Vector3 (*)(Vector3, float)>(&Vector3::op_Multiply)>("op_Multiply", kManagedSpecial);
    c.Method<static_cast<Vector3 (*)(float, Vector3)>(&Vector3::op_Multiply)>("op_Multiply", kManagedSpecial);
    c.Method<&Vector3::op_Division>("op_Division", kManagedSpecial);
    c.Method<&Vector3::op_Equality>("op_Equality", kManagedSpecial);
    c.Method<&Vector3::op_Inequality>("op_Inequality", kManagedSpecial);
    c.Method<static_cast<mrt::String* (Vector3::*)() const>(&Vector3::ToString)>("ToString", kManagedOverride);
    c.Method<static_cast<mrt::String* (Vector3::*)(mrt::String*) const>(&Vector3::ToString)>("ToString", kManagedPublicMethod);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkVector3Class() {}
} // namespace QuarnEngine
