/*
 * Defines the scripting API's quaternion value, its inline arithmetic and its conversions to and
 * from the engine's type. Composition, hashing and the degree scaling of Euler angles are computed
 * here, while interpolation, look rotations and the Euler conversions themselves go on to internal
 * calls. The public members take their arguments by value and pass those copies on by reference,
 * so a caller's variables are not exposed to the native side.
 */
#pragma once
// QuarnEngine.Quaternion: four floats (x, y, z, w), 16 bytes, the layout of the
// engine's Quaternionf. Angles are degrees at this API and radians across its
// internal calls.
#include "core/math/Quaternion.h"
#include "scriptapi/math/Vector3.h"

namespace QuarnEngine
{
// Pi / 180, and below it the inverse 180 / pi, both rounded to float; a round trip through the two
// can therefore differ in the last digits.
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

struct Quaternion
{
    float x;
    float y;
    float z;
    float w;

    // Leaves the fields unset in a plain declaration, while Quaternion{} gives all zeros, which is
    // not the identity.
    Quaternion() = default;
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    void Constructor(float inX, float inY, float inZ, float inW) { *this = Quaternion(inX, inY, inZ, inW); }

    static Quaternion get_identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
    // The angle is passed on exactly as given; unlike Euler, no scaling to radians happens here.
    static Quaternion AngleAxis(float angle, Vector3 axis) { return INTERNAL_CALL_AngleAxis(angle, axis); }
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards) { return INTERNAL_CALL_LookRotation(forward, upwards); }
    static Quaternion LookRotation(Vector3 forward)
    {
        // Needs a named variable, since the internal call takes a non-const reference and that
        // cannot bind to a temporary.
        Vector3 up = Vector3::get_up();
        return INTERNAL_CALL_LookRotation(forward, up);
    }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return INTERNAL_CALL_Slerp(a, b, t); }
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return INTERNAL_CALL_Lerp(a, b, t); }
    Vector3 get_eulerAngles() const { return Vector3::op_Multiply(Internal_ToEulerRad(*this), kRadToDeg); }
    static Quaternion Euler(float ex, float ey, float ez)
    {
        // Euler(90, 0, 0) passes about (1.5708, 0, 0) to the internal call.
        return Internal_FromEulerRad(Vector3::op_Multiply(Vector3(ex, ey, ez), kDegToRad));
    }
    static Quaternion Euler(Vector3 euler) { return Internal_FromEulerRad(Vector3::op_Multiply(euler, kDegToRad)); }
    static Vector3 Internal_ToEulerRad(Quaternion q) { return INTERNAL_CALL_Internal_ToEulerRad(q); }
    static Quaternion Internal_FromEulerRad(Vector3 euler) { return INTERNAL_CALL_Internal_FromEulerRad(euler); }
    int32_t GetHashCode() const
    {
        // The differing shifts make the hash depend on which component holds a value, so swapping
        // x and y normally changes it.
        return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
    }
    bool Equals(mrt::Object* other) const;
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
    // Hamilton product: b applies first, then a.
    static Quaternion op_Multiply(Quaternion a, Quaternion b)
    {
        // The order of the operands matters: (1, 0, 0, 0) times (0, 1, 0, 0) gives (0, 0, 1, 0),
        // and swapping them gives (0, 0, -1, 0).
        return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    }
    // v turned by the rotation matrix of q (q is not normalised).
    static Vector3 op_Multiply(Quaternion q, Vector3 v);

    // The extern wrappers.
    static Quaternion INTERNAL_CALL_AngleAxis(float angle, Vector3& axis);
    static Quaternion INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& upwards);
    static Quaternion INTERNAL_CALL_Slerp(Quaternion& a, Quaternion& b, float t);
    static Quaternion INTERNAL_CALL_Lerp(Quaternion& a, Quaternion& b, float t);
    static Vector3 INTERNAL_CALL_Internal_ToEulerRad(Quaternion& q);
    static Quaternion INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler);
};

// Checks the size only. A change in field order would still compile, though the conversions below
// copy by name and would keep working.
static_assert(sizeof(Quaternion) == 16 && sizeof(Quaternion) == sizeof(Quaternionf));

inline Quaternionf ToEngine(const Quaternion& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
inline Quaternion FromEngine(const Quaternionf& q) { return Quaternion(q.x, q.y, q.z, q.w); }

inline Quaternion operator*(Quaternion a, Quaternion b) { return Quaternion::op_Multiply(a, b); }
inline Vector3 operator*(Quaternion q, Vector3 v) { return Quaternion::op_Multiply(q, v); }
} // namespace QuarnEngine
