/*
 * Supplies a two-float value type whose arithmetic is inline and works on copies, apart from
 * Constructor and Normalize, which change the receiver. The op_ functions hold the arithmetic, and
 * the C++ operators at the end forward to them, so both spellings give the same result. The length
 * functions feed Normalize and op_Equality, which compare against the shared thresholds.
 */
#pragma once
// QuarnEngine.Vector2: two floats (x, y), 8 bytes.
#include "platform/runtime/Mrt.h"
#include "scriptapi/math/FloatValue.h"
#include <cmath>

namespace QuarnEngine
{
struct Vector3;

struct Vector2
{
    float x;
    float y;

    // Defaulted, so a plain local declaration leaves x and y indeterminate, while Vector2() or
    // Vector2{} zeroes them.
    Vector2() = default;
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}
    void Constructor(float inX, float inY) { x = inX; y = inY; }

    static Vector2 Lerp(Vector2 a, Vector2 b, float t)
    {
        // Clamping first keeps the result between a and b. With a.x = 2, b.x = 6 and t = 0.25, x
        // becomes 3.
        t = Clamp01(t);
        return Vector2((b.x - a.x) * t + a.x, (b.y - a.y) * t + a.y);
    }
    void Normalize()
    {
        const float m = get_magnitude();
        // (3, 4) has length 5 and becomes (0.6, 0.8). A length at or below the threshold, or a NaN
        // length, fails this test and gives zero, which avoids dividing by a tiny number.
        if (m > kNormalizeThreshold)
            *this = op_Division(*this, m);
        else
            *this = get_zero();
    }
    Vector2 get_normalized() const
    {
        Vector2 v = *this;
        v.Normalize();
        return v;
    }
    // Without the shift the two hashes would cancel to 0 whenever x equals y.
    int32_t GetHashCode() const { return FloatHash(x) ^ (FloatHash(y) << 2); }
    bool Equals(mrt::Object* other) const;
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
    float get_magnitude() const { return std::sqrt(x * x + y * y); }
    float get_sqrMagnitude() const { return x * x + y * y; }
    static float SqrMagnitude(Vector2 a) { return a.x * a.x + a.y * a.y; }
    static Vector2 Min(Vector2 a, Vector2 b) { return Vector2(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y); }
    static Vector2 Max(Vector2 a, Vector2 b) { return Vector2(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y); }
    static Vector2 get_zero() { return Vector2(0.0f, 0.0f); }

    static Vector2 op_Addition(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
    static Vector2 op_Multiply(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
    static Vector2 op_Division(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
    // The tolerance applies to the squared distance, so no root is needed. Such equality is not
    // transitive: a == b and b == c do not imply a == c.
    static bool op_Equality(Vector2 a, Vector2 b) { return SqrMagnitude(op_Subtraction(a, b)) < kValueEqualityTolerance; }
    // Conversions: z is dropped, or z = 0.
    static Vector2 op_Implicit(Vector3 v);
    static Vector3 op_Implicit(Vector2 v);
};

static_assert(sizeof(Vector2) == 8 && alignof(Vector2) == 4);

inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2::op_Addition(a, b); }
inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2::op_Subtraction(a, b); }
inline Vector2 operator*(Vector2 a, float d) { return Vector2::op_Multiply(a, d); }
inline Vector2 operator/(Vector2 a, float d) { return Vector2::op_Division(a, d); }
inline bool operator==(Vector2 a, Vector2 b) { return Vector2::op_Equality(a, b); }
} // namespace QuarnEngine
