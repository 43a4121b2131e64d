#pragma once
// What the Animator's source files share and nothing else includes: the
// conversions between the engine's vectors and the animation library's.
#include "animator/gaitwork/Float4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

namespace animatorimpl
{
inline gaitwork::float4 ToFloat4(const Vector3f& v, float w) { return gaitwork::float4(v.x, v.y, v.z, w); }
inline gaitwork::float4 ToFloat4(const Quaternionf& q) { return gaitwork::float4(q.x, q.y, q.z, q.w); }
inline Vector3f ToVector3(const gaitwork::float4& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf ToQuaternion(const gaitwork::float4& q) { return Quaternionf{q.x, q.y, q.z, q.w}; }
} // namespace animatorimpl
