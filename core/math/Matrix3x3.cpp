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

bool Matrix3x3f::Invert()
{
    Matrix4x4f wide;
    wide.FromMatrix3x3(*this);
    const bool ok = wide.Invert(wide);
    FromMatrix4x4(wide);
    return ok;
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
