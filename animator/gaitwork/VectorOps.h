#pragma once
// Three-lane vector operations on float4 (w ignored, 0 in results) shared by
// the humanoid code.
#include "animator/gaitwork/Float4.h"
#include <cmath>

namespace gaitwork
{
inline float dot3(const float4& a, const float4& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

inline float4 cross3(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

inline float length3(const float4& v) { return std::sqrt(dot3(v, v)); }

// Unit length; a vector too short to have a direction gives zero rather than
// non-finite lanes.
inline float4 normalize3(const float4& v)
{
    const float length = length3(v);
    if (!(length > 1e-30f))
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    return float4(v.x / length, v.y / length, v.z / length, 0.0f);
}

// The shortest rotation turning u onto v: normalise(u × v, u · v + |u||v|).
// Opposite vectors have no single such rotation: the zero quaternion
// normalises to the identity.
inline float4 quatFromTo(const float4& u, const float4& v)
{
    const float4 c = cross3(u, v);
    return quatNormalize(float4(c.x, c.y, c.z, dot3(u, v) + length3(u) * length3(v)));
}
} // namespace gaitwork
