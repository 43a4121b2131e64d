#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"
#include <cmath>
#include <utility>

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& other)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = other.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float u = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + u * x * x;
    Get(1, 0) = u * x * y + s * z;
    Get(2, 0) = u * x * z - s * y;
    Get(0, 1) = u * x * y - s * z;
    Get(1, 1) = c + u * y * y;
    Get(2, 1) = u * y * z + s * x;
    Get(0, 2) = u * x * z + s * y;
    Get(1, 2) = u * y * z - s * x;
    Get(2, 2) = c + u * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

namespace
{
bool InvertThroughFourByFour(Matrix3x3f& m)
{
    Matrix4x4f wide;
    wide.FromMatrix3x3(m);
    const bool ok = wide.Invert(wide);
    m.FromMatrix4x4(wide);
    return ok;
}

bool IsFinite(float value) { return std::isfinite(value); }
} // namespace

// The 4x4 inverse of the matrix widened with the identity's fourth row and
// column, done on the three rows alone. That inverse never takes the fourth
// row as a pivot (its entries are zeros, never larger), gives the three rows
// the same eliminations and pivots as here, and while every multiplier and
// every pivot-row entry is finite it leaves their fourth column at +0 and the
// fourth row at (0 0 0 1 | 0 0 0 1), so its back substitution reduces to the
// one below bit for bit (x - (+0)·y is x). When some value on the way is not
// finite the 4x4 path gives the result; a zero pivot fails the same way in
// both.
bool Matrix3x3f::Invert()
{
    float rows[3][6];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            rows[i][j] = Get(i, j);
            rows[i][3 + j] = i == j ? 1.0f : 0.0f;
        }
    }
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];

    // Column 0. Strict comparisons: on a tie the upper row stays.
    if (std::fabs(r2[0]) > std::fabs(r1[0])) std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0])) std::swap(r1, r0);
    if (r0[0] == 0.0f)
    {
        SetZero();
        return false;
    }
    float multipliers[3];
    int m = 0;
    for (float* rk : {r1, r2})
    {
        const float f = rk[0] / r0[0];
        multipliers[m++] = f;
        for (int j = 1; j < 3; ++j)
            rk[j] -= f * r0[j];
        for (int j = 3; j < 6; ++j)
            if (r0[j] != 0.0f)
                rk[j] -= f * r0[j];
    }

    // Column 1.
    if (std::fabs(r2[1]) > std::fabs(r1[1])) std::swap(r2, r1);
    if (r1[1] == 0.0f)
    {
        SetZero();
        return false;
    }
    {
        const float f = r2[1] / r1[1];
        multipliers[m++] = f;
        r2[2] -= f * r1[2];
        for (int j = 3; j < 6; ++j)
            if (r1[j] != 0.0f)
                r2[j] -= f * r1[j];
    }

    // Column 2.
    if (r2[2] == 0.0f)
    {
        SetZero();
        return false;
    }

    bool finite = IsFinite(multipliers[0]) && IsFinite(multipliers[1]) && IsFinite(multipliers[2]) && IsFinite(r1[1]) &&
                  IsFinite(r1[2]) && IsFinite(r2[2]);
    for (int j = 0; j < 6 && finite; ++j)
        finite = IsFinite(r0[j]) && (j < 3 || (IsFinite(r1[j]) && IsFinite(r2[j])));
    if (!finite)
        return InvertThroughFourByFour(*this);

    // Back substitution on the right half.
    const float s2 = 1.0f / r2[2];
    const float s1 = 1.0f / r1[1];
    const float s0 = 1.0f / r0[0];
    for (int j = 3; j < 6; ++j)
    {
        r2[j] = r2[j] * s2;
        r1[j] = (r1[j] - r1[2] * r2[j]) * s1;
        r0[j] -= r0[2] * r2[j];
        r0[j] = (r0[j] - r0[1] * r1[j]) * s0;
    }

    const float* result[3] = {r0, r1, r2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Get(i, j) = result[i][3 + j];
    return true;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    if (double(e) > 0.999999)
        return SetIdentity();

    if (double(e) < -0.999999)
    {
        // Opposite directions: the half-turn about an axis perpendicular to from.
        Vector3f n(0.0f, from.z, -from.y); // from x (1, 0, 0)
        if (double(from.y) * from.y + double(from.z) * from.z < 1e-6)
            n = Vector3f(-from.z, 0.0f, from.x); // from x (0, 1, 0)
        n = Normalize(n);
        const Vector3f p = Cross(n, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                Get(r, c) = p[r] * p[c] - from[r] * from[c] - n[r] * n[c];
        return *this;
    }

    const Vector3f v = Cross(from, to);
    const float h = (1.0f - e) / Dot(v, v);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = h * v[r] * v[c] + (r == c ? e : 0.0f);
    Get(0, 1) -= v.z;
    Get(1, 0) += v.z;
    Get(0, 2) += v.y;
    Get(2, 0) -= v.y;
    Get(1, 2) -= v.x;
    Get(2, 1) += v.x;
    return *this;
}
