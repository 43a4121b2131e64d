#pragma once
// Small fixtures for the optional particle modules: hand-made particle
// buffers, emitter frames and curves.
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystemState.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>

namespace particletest
{
// n particles at the origin, at rest, white, size 1, lifetime 1 and half of
// it lived unless ages says otherwise; seeds 1, 2, 3, ...
inline ParticleBuffer Particles(size_t n, float age = 0.5f, float life = 1.0f)
{
    ParticleBuffer buffer;
    buffer.array_resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        buffer.position[i] = Vector3f(0, 0, 0);
        buffer.velocity[i] = Vector3f(0, 0, 0);
        buffer.animatedVelocity[i] = Vector3f(0, 0, 0);
        buffer.rotation[i] = 0.0f;
        buffer.size[i] = 1.0f;
        buffer.color[i] = ColorRGBA32(255, 255, 255, 255);
        buffer.randomSeed[i] = uint32_t(i + 1);
        buffer.startLifetime[i] = life;
        buffer.lifetime[i] = life - age * life;
    }
    return buffer;
}

// A rotation of degrees about the unit axis.
inline Quaternionf AxisRotation(const Vector3f& axis, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half));
}

// A run state whose emitter is rotated, and the settings simulating in
// world space (or in local space).
inline void SetEmitter(ParticleSystemState& state, ParticleSystemRunState& runState, const Quaternionf& rotation, bool worldSimulation)
{
    state.moveWithTransform = !worldSimulation;
    runState.localToWorld.SetTR(Vector3f(0, 0, 0), rotation);
    runState.localToWorld.InvertAffine(runState.worldToLocal);
}

inline void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMinMaxScalar;
    curve.scalar = value;
    curve.RebuildCache();
}

inline void SetTwoConstants(MinMaxCurve& curve, float lo, float hi)
{
    curve.minMaxState = kMinMaxTwoConstants;
    curve.scalar = 1.0f;
    curve.minCurve = AnimationCurve();
    curve.minCurve.AddKey(Keyframe(0.0f, lo));
    curve.maxCurve = AnimationCurve();
    curve.maxCurve.AddKey(Keyframe(0.0f, hi));
    curve.RebuildCache();
}

// A straight curve from a at 0 to b at 1 (state 1).
inline void SetLine(MinMaxCurve& curve, float a, float b)
{
    curve.minMaxState = kMinMaxCurve;
    curve.scalar = 1.0f;
    curve.maxCurve = AnimationCurve();
    Keyframe k0(0.0f, a), k1(1.0f, b);
    k0.outSlope = k1.inSlope = b - a;
    k0.inSlope = k1.outSlope = b - a;
    curve.maxCurve.AddKey(k0);
    curve.maxCurve.AddKey(k1);
    curve.RebuildCache();
}

inline bool Near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// A module through the write, read, swapped read and safe read back ends.
template<class Module, class Check>
void RoundTrip(Module& module, Check&& check)
{
    using namespace serializetest;
    const Bytes bytes = WriteValue(module);
    Module native;
    EXPECT_EQ(ReadValue<false>(native, bytes), bytes.size());
    check(native);
    const Bytes swapped = WriteValue(module, kTransferSwapEndianess);
    Module swappedBack;
    EXPECT_EQ(ReadValue<true>(swappedBack, swapped), swapped.size());
    check(swappedBack);
    Module safe;
    SafeReadValue(safe, GenerateTree(module), bytes);
    check(safe);
}
} // namespace particletest
