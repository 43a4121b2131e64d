#pragma once
// Test expectations on rotations and directions of the humanoid tests.
#include "GaitworkBuilder.h"
#include "animator/gaitwork/Float4.h"
#include <gtest/gtest.h>
#include <cmath>

namespace gaitworktest
{
// The same rotation: q or -q.
inline void ExpectSameRotation(const gaitwork::float4& a, const gaitwork::float4& b, float eps = 1e-5f)
{
    ExpectNear4(a, gaitwork::dot(a, b) < 0.0f ? -b : b, eps);
}

// Angle in radians between two rotations.
inline float RotationAngle(const gaitwork::float4& a, const gaitwork::float4& b)
{
    const float d = std::fabs(gaitwork::dot(a, b));
    return 2.0f * std::acos(d > 1.0f ? 1.0f : d);
}

// Angle in radians between two directions.
inline float DirectionAngle(const gaitwork::float4& a, const gaitwork::float4& b)
{
    const float d = (a.x * b.x + a.y * b.y + a.z * b.z) /
                    (std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) * std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
    return std::acos(d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d));
}
} // namespace gaitworktest
