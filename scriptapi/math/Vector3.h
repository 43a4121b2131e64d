/*
 * Defines the three-float value used by scripts, with its arithmetic inline, and the conversions
 * to and from the engine's own vector. Static functions take their operands by value and return
 * new vectors; the instance forms of length and normalization forward to them. The C++ operators
 * likewise forward to the op_ functions that the managed registration exposes. Equality through
 * the operators uses a tolerance on the squared distance, whereas Equals compares the components.
 */
#pragma once
// QuarnEngine.Vector3: three floats (x, y, z), 12 bytes, the layout of the
// engine's Vector3f.
#include "core/math/Vector3.h"
#include "platform/runtime/Mrt.h"
#include "scriptapi/math/FloatValue.h"
#include <cmath>

namespace QuarnEngine
{
struct Vector3
{
    float x;
    float y;
    float z;

    Vector3() = default;
    constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // The two-argument form places the vector in the z = 0 plane.
    constexpr Vector3(float inX, float inY) : x(inX), y(inY), z(0.0f) {}
    // C++ cannot take the address of a constructor, so these two ordinary methods stand in for the
    // constructors where the registration needs a member pointer.
    void Constructor(float inX, float inY, float inZ) { *this = Vector3(inX, inY, inZ); }
    void Constructor2(float inX, float inY) { *this = Vector3(inX, inY); }

    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        // Clamped before use, so t cannot push the result beyond a or b. Components are blended
        // separately, so the length is not preserved: halfway between (1, 0, 0) and (0, 1, 0) lies
        // (0.5, 0.5, 0).
        t = Clamp01(t);
        return Vector3((b.x - a.x) * t + a.x, (b.y - a.y) * t + a.y, (b.z - a.z) * t + a.z);
    }
    // Spherical interpolation through the engine (t clamped to [0, 1]).
    static Vector3 Slerp(Vector3 a, Vector3 b, float t) { return INTERNAL_CALL_Slerp(a, b, t); }
    // Takes references, but Slerp passes its own by-value parameters, so the vectors of Slerp's
    // caller stay untouched.
    static Vector3 INTERNAL_CALL_Slerp(Vector3& a, Vector3& b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        // The order of operands sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and
        // swapping them gives (0, 0, -1).
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    // The components are shifted by different amounts so that equal hashes do not simply cancel in
    // the XOR, and so that swapping two components tends to change the result.
    int32_t GetHashCode() const { return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2); }
    bool Equals(mrt::Object* other) const;
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
    // Each component first turned into text with the number format.
    mrt::String* ToString(mrt::String* format) const;
    static Vector3 Normalize(Vector3 v)
    {
        const float m = Magnitude(v);
        // Vectors at or below the threshold length, and those whose length is NaN, skip the
        // division and become zero. Callers such as Angle therefore have to cope with a zero
        // direction.
        if (m > kNormalizeThreshold)
            return op_Division(v, m);
        return get_zero();
    }
    void Normalize() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Degrees between the two directions; a zero-length input gives 90.
    static float Angle(Vector3 from, Vector3 to);
    static float Distance(Vector3 a, Vector3 b)
    {
        const Vector3 d(a.x - b.x, a.y - b.y, a.z - b.z);
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    static float Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    float get_magnitude() const { return Magnitude(*this); }
    // Leaves out the square root, which is enough for comparing lengths: (1, 2, 2) gives 9 here
    // and 3 from Magnitude.
    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    static Vector3 Min(Vector3 a, Vector3 b)
    {
        // Picks per component, so the result can mix both inputs: (1, 5, 0) and (2, 3, 0) give (1,
        // 3, 0). If either component is NaN the comparison is false and b's component is taken.
        return Vector3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
    }
    static Vector3 Max(Vector3 a, Vector3 b)
    {
        return Vector3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
    }
    static Vector3 get_zero() { return Vector3(0.0f, 0.0f, 0.0f); }
    static Vector3 get_one() { return Vector3(1.0f, 1.0f, 1.0f); }
    static Vector3 get_forward() { return Vector3(0.0f, 0.0f, 1.0f); }
    static Vector3 get_back() { return Vector3(0.0f, 0.0f, -1.0f); }
    static Vector3 get_up() { return Vector3(0.0f, 1.0f, 0.0f); }
    static Vector3 get_down() { return Vector3(0.0f, -1.0f, 0.0f); }
    static Vector3 get_right() { return Vector3(1.0f, 0.0f, 0.0f); }

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
    static Vector3 op_UnaryNegation(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
    static Vector3 op_Multiply(Vector3 a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
    static Vector3 op_Multiply(float d, Vector3 a) { return Vector3(a.x * d, a.y * d, a.z * d); }
    static Vector3 op_Division(Vector3 a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
    // Ordered comparisons: a NaN component makes both false.
    static bool op_Equality(Vector3 a, Vector3 b) { return SqrMagnitude(op_Subtraction(a, b)) < kValueEqualityTolerance; }
    // Written out and not as the negation of op_Equality, so with a NaN component !(a == b) is
    // true while a != b is false.
    static bool op_Inequality(Vector3 a, Vector3 b) { return SqrMagnitude(op_Subtraction(a, b)) >= kValueEqualityTolerance; }
};

static_assert(sizeof(Vector3) == 12 && alignof(Vector3) == 4);
// Compares sizes alone; a reordering of the engine's fields would pass unnoticed here.
static_assert(sizeof(Vector3) == sizeof(Vector3f));

// Both conversions copy by component name and so do not depend on the two types sharing a memory
// layout.
inline Vector3f ToEngine(const Vector3& v) { return Vector3f(v.x, v.y, v.z); }
inline Vector3 FromEngine(const Vector3f& v) { return Vector3(v.x, v.y, v.z); }

inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3::op_Addition(a, b); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3::op_Subtraction(a, b); }
inline Vector3 operator-(Vector3 a) { return Vector3::op_UnaryNegation(a); }
inline Vector3 operator*(Vector3 a, float d) { return Vector3::op_Multiply(a, d); }
inline Vector3 operator*(float d, Vector3 a) { return Vector3::op_Multiply(d, a); }
inline Vector3 operator/(Vector3 a, float d) { return Vector3::op_Division(a, d); }
inline bool operator==(Vector3 a, Vector3 b) { return Vector3::op_Equality(a, b); }
inline bool operator!=(Vector3 a, Vector3 b) { return Vector3::op_Inequality(a, b); }
} // namespace QuarnEngine
