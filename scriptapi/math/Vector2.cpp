/*
 * Holds the Vector2 members that need more than the header offers: boxed equality, the conversions
 * to and from Vector3, and text. The rest of the file registers the type, binding these and the
 * inline members to their managed names.
 */
#include "scriptapi/math/Vector2.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"
#include "scriptapi/math/Vector3.h"

namespace QuarnEngine
{
bool Vector2::Equals(mrt::Object* other) const
{
    if (mrt::IsInstance(other, mrt::GetClass<Vector2>()) == nullptr)
        return false;
    // Valid only after the type test above, since the cast itself checks nothing.
    const Vector2& o = *static_cast<const Vector2*>(mrt::Unbox(other));
    return FloatEquals(x, o.x) && FloatEquals(y, o.y);
}

// Drops z, and the reverse conversion fills in 0, so (1, 2, 3) comes back from a round trip as (1,
// 2, 0).
Vector2 Vector2::op_Implicit(Vector3 v) { return Vector2(v.x, v.y); }
Vector3 Vector2::op_Implicit(Vector2 v) { return Vector3(v.x, v.y, 0.0f); }

// One decimal per component: (1, 2.5) prints as (1.0, 2.5) where the decimal separator is a point.
mrt::String* Vector2::ToString() const { return FormatValues("({0:F1}, {1:F1})", x, y); }

MRT_VALUETYPE(Vector2, kQuarnEngineImage, "QuarnEngine", "Vector2")
{
    c.Field("x", &Vector2::x);
    c.Field("y", &Vector2::y);
    c.Method<&Vector2::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Vector2::Lerp>("Lerp");
    c.Method<&Vector2::Normalize>("Normalize");
    c.Method<&Vector2::get_normalized>("get_normalized", kManagedSpecial);
    c.Method<&Vector2::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Vector2::Equals>("Equals", kManagedOverride);
    c.Method<&Vector2::get_magnitude>("get_magnitude", kManagedSpecial);
    c.Method<&Vector2::get_sqrMagnitude>("get_sqrMagnitude", kManagedSpecial);
    c.Method<&Vector2::SqrMagnitude>("SqrMagnitude");
    c.Method<&Vector2::Min>("Min");
    c.Method<&Vector2::Max>("Max");
    c.Method<&Vector2::get_zero>("get_zero", kManagedSpecial);
    c.Method<&Vector2::op_Addition>("op_Addition", kManagedSpecial);
    c.Method<&Vector2::op_Subtraction>("op_Subtraction", kManagedSpecial);
    c.Method<&Vector2::op_Multiply>("op_Multiply", kManagedSpecial);
    c.Method<&Vector2::op_Division>("op_Division", kManagedSpecial);
    c.Method<&Vector2::op_Equality>("op_Equality", kManagedSpecial);
    // Both conversions share the managed name op_Implicit, so the cast selects each one by its
    // parameter and return type.
    c.Method<static_cast<Vector2 (*)(Vector3)>(&Vector2::op_Implicit)>("op_Implicit", kManagedSpecial);
    c.Method<static_cast<Vector3 (*)(Vector2)>(&Vector2::op_Implicit)>("op_Implicit", kManagedSpecial);
    c.Method<static_cast<mrt::String* (Vector2::*)() const>(&Vector2::ToString)>("ToString", kManagedOverride);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkVector2Class() {}
} // namespace QuarnEngine
