/*
 * Provides the boxed comparison and text form of the four-float value and registers it with the
 * managed runtime. The arithmetic it registers is inline in the header.
 */
#include "scriptapi/math/Vector4.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"

namespace QuarnEngine
{
bool Vector4::Equals(mrt::Object* other) const
{
    if (mrt::IsInstance(other, mrt::GetClass<Vector4>()) == nullptr)
        return false;
    // Unboxing relies on the type check above, since the cast checks nothing. EqualsValue applies
    // no distance tolerance, unlike op_Equality.
    return EqualsValue(*static_cast<const Vector4*>(mrt::Unbox(other)));
}

mrt::String* Vector4::ToString() const
{
    // F1 prints one decimal, so a component of 2 reads 2.0.
    return FormatValues("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
}

MRT_VALUETYPE(Vector4, kQuarnEngineImage, "QuarnEngine", "Vector4")
{
    c.Field("x", &Vector4::x);
    c.Field("y", &Vector4::y);
    c.Field("z", &Vector4::z);
    c.Field("w", &Vector4::w);
    c.Method<&Vector4::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Vector4::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Vector4::Equals>("Equals", kManagedOverride);
    c.Method<&Vector4::Dot>("Dot");
    c.Method<&Vector4::SqrMagnitude>("SqrMagnitude");
    c.Method<&Vector4::op_Subtraction>("op_Subtraction", kManagedSpecial);
    c.Method<&Vector4::op_Equality>("op_Equality", kManagedSpecial);
    c.Method<static_cast<mrt::String* (Vector4::*)() const>(&Vector4::ToString)>("ToString", kManagedOverride);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkVector4Class() {}
} // namespace QuarnEngine
