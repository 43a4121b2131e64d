// Natives of the API value types and Gizmos, and their registration.
#include "scriptapi/math/MathBindings.h"
#include "core/log/LogOutput.h"
#include "core/math/AABB.h"
#include "core/math/Matrix3x3.h"
#include "core/math/Rotation.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/math/Bounds.h"
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Matrix4x4.h"
#include "scriptapi/math/Quaternion.h"
#include <cmath>
#include <cstring>
#include <string>

namespace QuarnEngine
{
// These functions are declared here and defined beside the classes they keep linked.
void LinkVector2Class();
void LinkVector3Class();
void LinkVector4Class();
void LinkQuaternionClass();
void LinkMatrix4x4Class();
void LinkRectClass();
void LinkBoundsClass();
void LinkColorClass();
void LinkMathfClass();
void LinkGizmosClass();
void LinkUIVertexClass();
void LinkResolutionClass();
void LinkBoneWeightClass();
void LinkGUIStateObjectCacheClass();
void LinkQuarnStringClass();
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
// NaN fails both comparisons and is returned unchanged; 1.7 gives 1 and -0.2 gives 0.
float ClampUnit(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

Vector3 Vector3_INTERNAL_CALL_Slerp(Vector3& a, Vector3& b, float t)
{
    return FromEngine(Slerp(ToEngine(a), ToEngine(b), ClampUnit(t)));
}

// Takes the angle in degrees and an axis of any usable length.
Quaternion Quaternion_INTERNAL_CALL_AngleAxis(float angle, Vector3& axis)
{
    const float m = Vector3::Magnitude(axis);
    // The negated form also catches a NaN length. Without this exit a zero axis would lead to a
    // division by zero below.
    if (!(m > 1e-6f))
        return Quaternion::get_identity();
    // Degrees to half the angle in radians: 90 gives 0.25 * 2 * pi * 0.5, about 0.785.
    const float h = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    // Dividing by the length normalises the axis in the same step. For axis (0, 2, 0) and 90
    // degrees, s is about 0.354, so y is 0.707 and w is 0.707.
    const float s = std::sin(h) / m;
    return Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

// Tries three results in turn: a rotation built from both vectors, one from the forward vector
// alone, and finally identity with a log message.
Quaternion Quaternion_INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& upwards)
{
    const Vector3f f = ToEngine(forward);
    Quaternionf q;
    if (LookRotationToQuaternion(f, ToEngine(upwards), q))
        return FromEngine(q);
    const float length = Magnitude(f);
    // Reached when the two vectors gave no rotation. A forward vector of usable length still gets
    // the turn that takes +Z onto it, with upwards ignored; f is divided by its length first.
    if (length > 1e-5f)
    {
        Matrix3x3f m;
        m.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), f / length);
        return FromEngine(MatrixToQuaternion(m));
    }
    ReportError(LogModeLog, 71, "Look rotation viewing vector is zero");
    return Quaternion::get_identity();
}

Quaternion Quaternion_INTERNAL_CALL_Slerp(Quaternion& a, Quaternion& b, float t)
{
    return FromEngine(Slerp(ToEngine(a), ToEngine(b), ClampUnit(t)));
}

Quaternion Quaternion_INTERNAL_CALL_Lerp(Quaternion& a, Quaternion& b, float t)
{
    t = ClampUnit(t);
    const Quaternionf qa = ToEngine(a);
    const Quaternionf qb = ToEngine(b);
    // The shorter arc: interpolate towards -b when the two point apart.
    const Quaternionf r = Dot(qa, qb) < 0.0f ? qa + (-qb - qa) * t : qa + (qb - qa) * t;
    // A straight mix of two unit quaternions is shorter than 1 between the ends: halfway between
    // two at right angles in four dimensions it is about 0.707 long. The division restores unit
    // length.
    return FromEngine(r / Magnitude(r));
}

Vector3 Quaternion_INTERNAL_CALL_Internal_ToEulerRad(Quaternion& rotation)
{
    Quaternionf q = ToEngine(rotation);
    const float length = Magnitude(q);
    // Scales to unit length before the conversion; a quaternion too short to divide by is replaced
    // with identity.
    q = length < 1e-5f ? Quaternionf::identity() : q / length;
    return FromEngine(QuaternionToEuler(q));
}

Quaternion Quaternion_INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler)
{
    return FromEngine(EulerToQuaternion(ToEngine(euler)));
}

Matrix4x4 Matrix4x4_INTERNAL_CALL_Inverse(Matrix4x4& m)
{
    Matrix4x4f result = ToEngine(m);
    // The same matrix is source and destination, so Invert has to cope with overwriting its input.
    result.Invert(result); // a singular matrix inverts to all zeros
    return FromEngine(result);
}

Matrix4x4 Matrix4x4_INTERNAL_CALL_Transpose(Matrix4x4& m)
{
    Matrix4x4f result = ToEngine(m);
    result.Transpose();
    return FromEngine(result);
}

int32_t Matrix4x4_INTERNAL_CALL_Invert(Matrix4x4& inMatrix, Matrix4x4& dest)
{
    Matrix4x4f result;
    // The return value tells whether the inversion worked; dest is written either way, so callers
    // must check the result and not the matrix.
    const bool inverted = ToEngine(inMatrix).Invert(result);
    dest = FromEngine(result);
    return inverted ? 1 : 0;
}

int32_t Matrix4x4_get_isIdentity(Matrix4x4* self)
{
    // Compares with a tolerance of 1e-5, so small rounding errors still count as identity.
    return ToEngine(*self).IsIdentity(1e-5f) ? 1 : 0;
}

Matrix4x4 Matrix4x4_INTERNAL_CALL_TRS(Vector3& pos, Quaternion& q, Vector3& s)
{
    Matrix4x4f result;
    result.SetTRS(ToEngine(pos), ToEngine(q), ToEngine(s));
    return FromEngine(result);
}

Matrix4x4 Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetOrtho(left, right, bottom, top, zNear, zFar);
    return FromEngine(result);
}

Matrix4x4 Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetPerspective(fov, aspect, zNear, zFar);
    return FromEngine(result);
}

int32_t Bounds_INTERNAL_CALL_Internal_Contains(Bounds& m, Vector3& point)
{
    return ToEngine(m).ContainsPoint(ToEngine(point)) ? 1 : 0;
}

float Bounds_INTERNAL_CALL_Internal_SqrDistance(Bounds& m, Vector3& point)
{
    // The engine function takes the point first and the box second, the reverse of this native.
    return CalculateSqrDistancePointAABB(ToEngine(point), ToEngine(m));
}

int32_t Bounds_INTERNAL_CALL_Internal_IntersectRay(Ray& ray, Bounds& bounds, float& distance)
{
    // Starts at 0 so that distance receives a defined value even if the ray misses.
    float entry = 0.0f;
    const bool hit = IntersectRayAABB(ToEngine(ray.m_Origin), ToEngine(ray.m_Direction), ToEngine(bounds), entry);
    distance = entry;
    return hit ? 1 : 0;
}

Vector3 Bounds_INTERNAL_CALL_Internal_GetClosestPoint(Bounds& bounds, Vector3& point)
{
    Vector3f closest;
    // Required by the engine call as an output, then dropped.
    float sqrDistance;
    ClosestPointOnAABB(ToEngine(point), ToEngine(bounds), closest, sqrDistance);
    return FromEngine(closest);
}

// The player draws no gizmos: every call is accepted and nothing is kept.
void Gizmos_INTERNAL_CALL_DrawLine(Vector3&, Vector3&) {}
void Gizmos_INTERNAL_CALL_DrawWireSphere(Vector3&, float) {}
void Gizmos_INTERNAL_CALL_DrawSphere(Vector3&, float) {}
void Gizmos_INTERNAL_CALL_DrawWireCube(Vector3&, Vector3&) {}
void Gizmos_INTERNAL_CALL_DrawCube(Vector3&, Vector3&) {}
// Reports opaque white whatever was set before, because the setter below stores nothing.
void Gizmos_INTERNAL_get_color(Color& value) { value = Color(1.0f, 1.0f, 1.0f, 1.0f); }
void Gizmos_INTERNAL_set_color(Color&) {}
void Gizmos_INTERNAL_set_matrix(Matrix4x4&) {}

// Registration key: the full name less its argument list.
void RegisterByKey(const char* fullName, const void* function)
{
    // Cuts at the first parenthesis: A.B::C(D) is registered as A.B::C. Overloads that differ only
    // in their arguments would end up under the same key.
    const char* paren = std::strchr(fullName, '(');
    const std::string key = paren != nullptr ? std::string(fullName, paren) : std::string(fullName);
    ScriptingRegisterInternalCall(key.c_str(), function);
}
} // namespace

// Links the classes first, then registers each entry of the list from MathBindings.h under its
// shortened name.
void RegisterMathInternalCalls()
{
    // Every class of these files is registered with the runtime when the
    // natives are; the calls keep their object files in the link.
    LinkVector2Class();
    LinkVector3Class();
    LinkVector4Class();
    LinkQuaternionClass();
    LinkMatrix4x4Class();
    LinkRectClass();
    LinkBoundsClass();
    LinkColorClass();
    LinkMathfClass();
    LinkGizmosClass();
    LinkUIVertexClass();
    LinkResolutionClass();
    LinkBoneWeightClass();
    LinkGUIStateObjectCacheClass();
    LinkQuarnStringClass();
// The cast erases the native's type, so its signature and the pointer type used by the calling
// wrapper must be kept in step by hand. The id argument is not used in this expansion.
#define QUARN_MATH_REGISTER(id, name, native) RegisterByKey(name, reinterpret_cast<const void*>(&native));
    QUARN_MATH_INTERNAL_CALLS(QUARN_MATH_REGISTER)
#undef QUARN_MATH_REGISTER
}
