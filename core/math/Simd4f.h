#pragma once
#include <cstring>

// Four-lane float arithmetic for the hot matrix and vertex loops.
//
// Every product-sum in these loops is formed as one multiply followed by
// multiply-adds in a fixed order. A multiply-add here is always a separate
// multiply and add, each rounded to single precision: the x86-64 baseline has
// no fused form, and the portable lane-by-lane form below rounds the same way,
// so both builds give bit-identical results. (Against a fused unit the last bit
// may differ.)
//
// Loads and stores work on unaligned addresses and never touch bytes outside
// the floats named.

#if defined(__SSE2__) && !defined(QUARN_MATH_SCALAR)
#include <emmintrin.h>
#define QUARN_SIMD4F_SSE 1

struct Simd4f
{
    __m128 v;
};

inline Simd4f Simd4fLoad(const void* p) { return Simd4f{_mm_loadu_ps(static_cast<const float*>(p))}; }
inline Simd4f Simd4fSplat(float f) { return Simd4f{_mm_set1_ps(f)}; }
inline Simd4f Simd4fSet(float x, float y, float z, float w) { return Simd4f{_mm_setr_ps(x, y, z, w)}; }
inline Simd4f Simd4fMul(Simd4f a, Simd4f b) { return Simd4f{_mm_mul_ps(a.v, b.v)}; }
inline Simd4f Simd4fAdd(Simd4f a, Simd4f b) { return Simd4f{_mm_add_ps(a.v, b.v)}; }
// acc + a * b (multiply, then add).
inline Simd4f Simd4fMulAdd(Simd4f acc, Simd4f a, Simd4f b) { return Simd4f{_mm_add_ps(acc.v, _mm_mul_ps(a.v, b.v))}; }
inline void Simd4fStore(void* p, Simd4f a) { _mm_storeu_ps(static_cast<float*>(p), a.v); }
// Stores lanes 0-2 only (12 bytes).
inline void Simd4fStore3(void* p, Simd4f a)
{
    float* f = static_cast<float*>(p);
    _mm_storel_pi(reinterpret_cast<__m64*>(f), a.v);
    _mm_store_ss(f + 2, _mm_movehl_ps(a.v, a.v));
}
inline void Simd4fTranspose(Simd4f& a, Simd4f& b, Simd4f& c, Simd4f& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }
// All four lanes = lane N of a.
template<int N> inline Simd4f Simd4fSplatLane(Simd4f a) { return Simd4f{_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(N, N, N, N))}; }

#else

struct Simd4f
{
    float v[4];
};

inline Simd4f Simd4fLoad(const void* p) { Simd4f r; std::memcpy(r.v, p, 16); return r; }
inline Simd4f Simd4fSplat(float f) { return Simd4f{{f, f, f, f}}; }
inline Simd4f Simd4fSet(float x, float y, float z, float w) { return Simd4f{{x, y, z, w}}; }
inline Simd4f Simd4fMul(Simd4f a, Simd4f b) { return Simd4f{{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
inline Simd4f Simd4fAdd(Simd4f a, Simd4f b) { return Simd4f{{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline Simd4f Simd4fMulAdd(Simd4f acc, Simd4f a, Simd4f b) { return Simd4fAdd(acc, Simd4fMul(a, b)); }
inline void Simd4fStore(void* p, Simd4f a) { std::memcpy(p, a.v, 16); }
inline void Simd4fStore3(void* p, Simd4f a) { std::memcpy(p, a.v, 12); }
template<int N> inline Simd4f Simd4fSplatLane(Simd4f a) { return Simd4fSplat(a.v[N]); }
inline void Simd4fTranspose(Simd4f& a, Simd4f& b, Simd4f& c, Simd4f& d)
{
    Simd4f r0{{a.v[0], b.v[0], c.v[0], d.v[0]}};
    Simd4f r1{{a.v[1], b.v[1], c.v[1], d.v[1]}};
    Simd4f r2{{a.v[2], b.v[2], c.v[2], d.v[2]}};
    Simd4f r3{{a.v[3], b.v[3], c.v[3], d.v[3]}};
    a = r0; b = r1; c = r2; d = r3;
}

#endif

// Reads one float from a byte address of any alignment.
inline float LoadFloatUnaligned(const void* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}
