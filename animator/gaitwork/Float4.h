#pragma once
#include <cmath>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace gaitwork
{
// Four floats handled as one unit: positions carry w = 0, scales w = 1,
// quaternions are (x, y, z, w). The library is compiled without contraction
// (every product and sum rounds on its own), so its results do not depend on
// the compiler's choice of fused operations.
struct alignas(16) float4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr float4() = default;
    constexpr float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr float4 Splat(float f) { return float4(f, f, f, f); }

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

inline float4 operator+(const float4& a, const float4& b) { return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline float4 operator-(const float4& a, const float4& b) { return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline float4 operator*(const float4& a, const float4& b) { return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline float4 operator*(const float4& a, float s) { return float4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline float4 operator*(float s, const float4& a) { return a * s; }
inline float4 operator-(const float4& a) { return float4(-a.x, -a.y, -a.z, -a.w); }
inline float4& operator+=(float4& a, const float4& b) { return a = a + b; }
inline float4& operator-=(float4& a, const float4& b) { return a = a - b; }
inline bool operator==(const float4& a, const float4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator!=(const float4& a, const float4& b) { return !(a == b); }

inline float dot(const float4& a, const float4& b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }

// A transform: position, rotation, scale.
struct xform
{
    float4 t = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 s = float4(1.0f, 1.0f, 1.0f, 1.0f);

    static xform Identity() { return xform(); }
};

inline constexpr float4 kQuatIdentity(0.0f, 0.0f, 0.0f, 1.0f);
inline constexpr float4 kScaleOne(1.0f, 1.0f, 1.0f, 1.0f);

// The Hamilton product a·b.
inline float4 quatMul(const float4& a, const float4& b)
{
    return float4(((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y,
                  ((a.w * b.y - a.x * b.z) + a.y * b.w) + a.z * b.x,
                  ((a.w * b.z + a.x * b.y) - a.y * b.x) + a.z * b.w,
                  ((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z);
}

inline float4 quatConj(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }

// The vector part of q·(v, 0)·conj(q); w of the result is 0.
inline float4 quatRotate(const float4& q, const float4& v)
{
    const float4 r = quatMul(quatMul(q, float4(v.x, v.y, v.z, 0.0f)), quatConj(q));
    return float4(r.x, r.y, r.z, 0.0f);
}

// Scales the vector part: not normalised.
inline float4 quatWeight(const float4& q, float x) { return float4(x * q.x, x * q.y, x * q.z, q.w); }

// Reciprocal square root: the processor's estimate refined by two
// Newton-Raphson steps (the last bits follow the hardware's estimate).
inline float RsqrtRefined(float d)
{
#if defined(__SSE__)
    float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(d)));
#else
    float y = 1.0f / std::sqrt(d);
#endif
    y = y * (1.5f - (0.5f * d) * (y * y));
    y = y * (1.5f - (0.5f * d) * (y * y));
    return y;
}

// q scaled to unit length. A quaternion whose squared length is too small to
// invert (zero, or below the smallest normal float, where the estimate is
// infinite) has no direction: it gives the identity instead of non-finite
// values.
inline float4 quatNormalize(const float4& q)
{
    const float d = dot(q, q);
    if (!(d >= 1.17549435e-38f))
        return d != d ? q * d : kQuatIdentity; // NaN stays NaN
    return q * RsqrtRefined(d);
}

// acc += w·q, with q turned to acc's hemisphere (negated when the sign bit of
// their dot product is set).
inline void quatAccumulateAligned(float4& acc, const float4& q, float w)
{
    const float4 aligned = std::signbit(dot(acc, q)) ? -q : q;
    acc = acc + aligned * w;
}

// Normalised linear interpolation on the shorter arc.
inline float4 quatLerpAligned(const float4& a, const float4& b, float x)
{
    const float4 bb = std::signbit(dot(a, b)) ? -b : b;
    return quatNormalize(a + (bb - a) * x);
}

// The transform b applied inside a.
inline xform xformMul(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + quatRotate(a.q, a.s * b.t);
    r.q = quatNormalize(quatMul(a.q, b.q));
    r.s = a.s * b.s;
    return r;
}
} // namespace gaitwork
