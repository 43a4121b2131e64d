/*
 * Gives the math tests matrix construction, comparison within a tolerance or bit for bit, a
 * reference product and repeatable test data. Each new TestValues starts from the same state, so
 * the values depend only on the order of calls.
 */
#pragma once
#include "core/math/Matrix4x4.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

inline Matrix4x4f MatrixFromRows(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float v : rowMajor)
    {
        // Takes at most 16 values; value 6 goes to row 1, column 2.
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The same float bit for bit; any two NaNs count as the same.
inline bool SameBits(float a, float b) { return (std::isnan(a) && std::isnan(b)) || FloatBits(a) == FloatBits(b); }

inline void ExpectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i << " (row " << i % 4 << ", column " << i / 4 << ")";
}

inline void ExpectMatrixBitsEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Stricter than float equality: 0 and -0 differ here.
    EXPECT_EQ(0, std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)));
}

inline void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Product in double precision, as the reference for the single-precision routines.
inline Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += double(a.Get(i, k)) * b.Get(k, j);
            r.Get(i, j) = float(s);
        }
    return r;
}

// Deterministic pseudo-random values in [-1, 1) for test data.
struct TestValues
{
    uint32_t state = 12345u;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. Dividing by 2^23 gives 0 up to just below 2, so
        // the result never reaches 1.
        return float(state >> 8) / float(1u << 23) - 1.0f;
    }
    Matrix4x4f NextMatrix()
    {
        Matrix4x4f m;
        for (float& e : m.m_Data)
            e = Next() * 2.0f;
        return m;
    }
};
