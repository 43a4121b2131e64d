#pragma once
// Float helpers shared by the API value types' equality and hash codes.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace QuarnEngine
{
// Equality of Equals: NaN equals NaN; otherwise ordinary comparison (+0 == -0).
inline bool FloatEquals(float a, float b)
{
    if (std::isnan(a))
        return std::isnan(b);
    return a == b;
}

// Hash of a float: its bit pattern as a signed 32-bit integer.
inline int32_t FloatHash(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The tolerance of the vector-like == operators: 1e-10 in single precision.
inline constexpr float kValueEqualityTolerance = 9.9999994e-11f;
// Length at or below which a vector normalises to zero.
inline constexpr float kNormalizeThreshold = 1e-5f;

inline float Clamp01(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}
} // namespace QuarnEngine
