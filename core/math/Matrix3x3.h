#pragma once
#include "core/math/Vector3.h"

class Matrix4x4f;

// 3x3 float matrix, column-major: the element of row r and column c is at
// index 3c + r. Vectors are column vectors (p' = M·p).
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    // The upper-left 3x3 of a 4x4 matrix.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& other);
    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Diagonal (s.x, s.y, s.z), zeros elsewhere.
    Matrix3x3f& SetScale(const Vector3f& s);
    // Rotation by angle (radians) about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // The rotation that turns the unit vector from into the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    Matrix3x3f& Transpose();

    // Inverse through the 4x4 inverse; on failure the matrix is all zeros and
    // the result false.
    bool Invert();
    // Invert, then transpose (also after a failed inversion): the normal matrix.
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
};
