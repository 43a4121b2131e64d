/*
 * Supplies the out-of-line part of Quaternion: boxed comparison, vector rotation, text, the
 * wrappers over the engine's internal calls, and the table that exposes the type to managed code.
 * The inline members in the header convert or copy their arguments and then enter the wrappers
 * here. Each wrapper owns one static slot and calls the native through it. Rotating a vector and
 * comparing need no internal call.
 */
#include "scriptapi/math/Quaternion.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"
#include "scriptapi/frame/InternalCallSlot.h"
#include "scriptapi/math/MathBindings.h"

namespace QuarnEngine
{
// Compares with a boxed value. The type test has to come before the unboxing, because the cast
// after it reads the object's data as a Quaternion whatever the object really is.
bool Quaternion::Equals(mrt::Object* other) const
{
    if (mrt::IsInstance(other, mrt::GetClass<Quaternion>()) == nullptr)
        return false;
    const Quaternion& o = *static_cast<const Quaternion*>(mrt::Unbox(other));
    // Compares component by component, so q and -q count as different although they describe the
    // same rotation.
    return FloatEquals(x, o.x) && FloatEquals(y, o.y) && FloatEquals(z, o.z) && FloatEquals(w, o.w);
}

Vector3 Quaternion::op_Multiply(Quaternion q, Vector3 v)
{
    // Doubling x, y and z first puts the factor 2 of the rotation matrix into every product below,
    // so none of the matrix terms has to repeat it.
    const float X = q.x * 2.0f, Y = q.y * 2.0f, Z = q.z * 2.0f;
    const float xx = q.x * X, yy = q.y * Y, zz = q.z * Z;
    const float xy = q.x * Y, xz = q.x * Z, yz = q.y * Z;
    const float wx = q.w * X, wy = q.w * Y, wz = q.w * Z;
    // Each line is one matrix row times v. For a quarter turn about z, q = (0, 0, 0.7071, 0.7071)
    // gives zz = 1 and wz = 1, so v = (1, 0, 0) becomes (0, 1, 0). A q that is not of unit length
    // also changes the length of v: (0, 0, 1, 1) turns the same v into (-1, 2, 0).
    return Vector3((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                   (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                   (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

Quaternion Quaternion::INTERNAL_CALL_AngleAxis(float angle, Vector3& axis)
{
    // The slot is a function-local static, constructed on the first call and reused by later ones.
    static InternalCallSlot slot(kIcallQuaternionAngleAxis);
    // The function pointer type written here decides how the arguments are passed, so it must
    // match the signature of the native behind the slot. The same holds for the wrappers below.
    return InternalCallFunction<Quaternion (*)(float, Vector3&)>(slot)(angle, axis);
}

Quaternion Quaternion::INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& upwards)
{
    static InternalCallSlot slot(kIcallQuaternionLookRotation);
    return InternalCallFunction<Quaternion (*)(Vector3&, Vector3&)>(slot)(forward, upwards);
}

Quaternion Quaternion::INTERNAL_CALL_Slerp(Quaternion& a, Quaternion& b, float t)
{
    static InternalCallSlot slot(kIcallQuaternionSlerp);
    return InternalCallFunction<Quaternion (*)(Quaternion&, Quaternion&, float)>(slot)(a, b, t);
}

Quaternion Quaternion::INTERNAL_CALL_Lerp(Quaternion& a, Quaternion& b, float t)
{
    static InternalCallSlot slot(kIcallQuaternionLerp);
    return InternalCallFunction<Quaternion (*)(Quaternion&, Quaternion&, float)>(slot)(a, b, t);
}

// The result is in radians; get_eulerAngles turns it into degrees.
Vector3 Quaternion::INTERNAL_CALL_Internal_ToEulerRad(Quaternion& q)
{
    static InternalCallSlot slot(kIcallQuaternionToEulerRad);
    return InternalCallFunction<Vector3 (*)(Quaternion&)>(slot)(q);
}

// Expects radians, which is why both Euler overloads scale their input before they get here.
Quaternion Quaternion::INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler)
{
    static InternalCallSlot slot(kIcallQuaternionFromEulerRad);
    return InternalCallFunction<Quaternion (*)(Vector3&)>(slot)(euler);
}

// The same text as Vector4's.
mrt::String* Quaternion::ToString() const
{
    // F1 rounds to one decimal, so different rotations can give the same text. The identity prints
    // as (0.0, 0.0, 0.0, 1.0) where the decimal separator is a point.
    return FormatValues("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
}

MRT_VALUETYPE(Quaternion, kQuarnEngineImage, "QuarnEngine", "Quaternion")
{
    c.Field("x", &Quaternion::x);
    c.Field("y", &Quaternion::y);
    c.Field("z", &Quaternion::z);
    c.Field("w", &Quaternion::w);
    // C++ cannot take the address of a constructor, so the ordinary member Constructor is
    // registered under the managed constructor name.
    c.Method<&Quaternion::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Quaternion::get_identity>("get_identity", kManagedSpecial);
    c.Method<&Quaternion::AngleAxis>("AngleAxis");
    // The cast picks one overload; without it the address of LookRotation would be ambiguous. Both
    // overloads share one managed name and differ only in their parameters.
    c.Method<static_cast<Quaternion (*)(Vector3, Vector3)>(&Quaternion::LookRotation)>("LookRotation");
    c.Method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::LookRotation)>("LookRotation");
    c.Method<&Quaternion::Slerp>("Slerp");
    c.Method<&Quaternion::Lerp>("Lerp");
    c.Method<&Quaternion::get_eulerAngles>("get_eulerAngles", kManagedSpecial);
    c.Method<static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler)>("Euler");
    c.Method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::Euler)>("Euler");
    c.Method<&Quaternion::Internal_ToEulerRad>("Internal_ToEulerRad", kManagedPrivate);
    c.Method<&Quaternion::Internal_FromEulerRad>("Internal_FromEulerRad", kManagedPrivate);
    c.Method<&Quaternion::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Quaternion::Equals>("Equals", kManagedOverride);
    c.Method<static_cast<Quaternion (*)(Quaternion, Quaternion)>(&Quaternion::op_Multiply)>("op_Multiply", kManagedSpecial);
    // This overload also returns a different type: a rotated Vector3 instead of a combined
    // Quaternion.
    c.Method<static_cast<Vector3 (*)(Quaternion, Vector3)>(&Quaternion::op_Multiply)>("op_Multiply", kManagedSpecial);
    c.Method<&Quaternion::INTERNAL_CALL_AngleAxis>("INTERNAL_CALL_AngleAxis", kManagedPrivate);
    c.Method<&Quaternion::INTERNAL_CALL_LookRotation>("INTERNAL_CALL_LookRotation", kManagedPrivate);
    c.Method<&Quaternion::INTERNAL_CALL_Slerp>("INTERNAL_CALL_Slerp", kManagedPrivate);
    c.Method<&Quaternion::INTERNAL_CALL_Lerp>("INTERNAL_CALL_Lerp", kManagedPrivate);
    c.Method<&Quaternion::INTERNAL_CALL_Internal_ToEulerRad>("INTERNAL_CALL_Internal_ToEulerRad", kManagedPrivate);
    c.Method<&Quaternion::INTERNAL_CALL_Internal_FromEulerRad>("INTERNAL_CALL_Internal_FromEulerRad", kManagedPrivate);
    c.Method<static_cast<mrt::String* (Quaternion::*)() const>(&Quaternion::ToString)>("ToString", kManagedOverride);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkQuaternionClass() {}
} // namespace QuarnEngine
