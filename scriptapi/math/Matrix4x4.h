/*
 * Declares the script-side matrix as plain data and defines its short methods inline. Most public
 * operations take matrices by value and pass them on, either to element access, which holds the
 * only index check, or to the extern wrappers that call the engine. Conversions to and from the
 * engine type are raw copies, so the member order and size here are a contract with the engine's
 * matrix. The C++ operators at the end forward to the op_ methods, giving native and managed
 * callers the same results.
 */
#pragma once
// QuarnEngine.Matrix4x4: sixteen floats, column-major (element (row r, column c)
// at index r + 4c), the layout of the engine's Matrix4x4f.
#include "core/math/Matrix4x4.h"
#include "scriptapi/math/Quaternion.h"
#include "scriptapi/math/Vector3.h"
#include "scriptapi/math/Vector4.h"

namespace QuarnEngine
{
struct Matrix4x4
{
    // Each source line is one column in memory. The last one holds the translation in m03, m13 and
    // m23.
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    // Element access; an index outside 0..15 raises IndexOutOfRangeException.
    // Row and column are not checked one by one: (5, 0) is index 5.
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(row + column * 4, value); }
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    int32_t GetHashCode() const;
    bool Equals(mrt::Object* other) const;
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
    // Each component first turned into text with the number format.
    mrt::String* ToString(mrt::String* format) const;
    // The parameter is a copy, so the reference handed to the extern points at that copy and not
    // at the caller's matrix. Transpose, Invert and TRS do the same for their inputs.
    static Matrix4x4 Inverse(Matrix4x4 m) { return INTERNAL_CALL_Inverse(m); }
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    static Matrix4x4 Transpose(Matrix4x4 m) { return INTERNAL_CALL_Transpose(m); }
    Matrix4x4 get_transpose() const { return Transpose(*this); }
    // False, with dest all zeros, for a singular matrix.
    static bool Invert(Matrix4x4 inMatrix, Matrix4x4& dest) { return INTERNAL_CALL_Invert(inMatrix, dest); }
    bool get_isIdentity();
    // A column is four neighbouring elements: column 1 is indices 4 to 7.
    Vector4 GetColumn(int32_t i) const
    {
        return Vector4(get_Item(i * 4), get_Item(i * 4 + 1), get_Item(i * 4 + 2), get_Item(i * 4 + 3));
    }
    // A row is spread out in steps of four: row 1 is indices 1, 5, 9 and 13.
    Vector4 GetRow(int32_t i) const { return Vector4(get_Item(i), get_Item(i + 4), get_Item(i + 8), get_Item(i + 12)); }
    void SetColumn(int32_t i, Vector4 v)
    {
        set_Item(i * 4, v.x);
        set_Item(i * 4 + 1, v.y);
        set_Item(i * 4 + 2, v.z);
        set_Item(i * 4 + 3, v.w);
    }
    void SetRow(int32_t i, Vector4 v)
    {
        set_Item(i, v.x);
        set_Item(i + 4, v.y);
        set_Item(i + 8, v.z);
        set_Item(i + 12, v.w);
    }
    // No guard for w = 0.
    Vector3 MultiplyPoint(Vector3 v) const;
    // Leaves out the bottom row and the division, so it matches MultiplyPoint only when that row
    // is 0, 0, 0, 1.
    Vector3 MultiplyPoint3x4(Vector3 v) const
    {
        return Vector3(m00 * v.x + m01 * v.y + m02 * v.z + m03, m10 * v.x + m11 * v.y + m12 * v.z + m13,
                       m20 * v.x + m21 * v.y + m22 * v.z + m23);
    }
    // Also leaves out the translation column, as suits directions: with m03 = 5 on an identity
    // matrix, (1, 0, 0) stays as it is, while MultiplyPoint3x4 gives (6, 0, 0).
    Vector3 MultiplyVector(Vector3 v) const
    {
        return Vector3(m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                       m20 * v.x + m21 * v.y + m22 * v.z);
    }
    static Matrix4x4 Scale(Vector3 v);
    static Matrix4x4 get_zero() { return Matrix4x4{}; }
    static Matrix4x4 get_identity();
    // Replaces all sixteen elements; nothing of the earlier matrix is kept.
    void SetTRS(Vector3 pos, Quaternion q, Vector3 s) { *this = TRS(pos, q, s); }
    static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s) { return INTERNAL_CALL_TRS(pos, q, s); }
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    static Matrix4x4 op_Multiply(Matrix4x4 a, Matrix4x4 b);
    static Vector4 op_Multiply(Matrix4x4 a, Vector4 v);
    static bool op_Equality(Matrix4x4 a, Matrix4x4 b);
    // Defined as the negation, so the two operators cannot disagree.
    static bool op_Inequality(Matrix4x4 a, Matrix4x4 b) { return !op_Equality(a, b); }

    // The extern wrappers.
    static Matrix4x4 INTERNAL_CALL_Inverse(Matrix4x4& m);
    static Matrix4x4 INTERNAL_CALL_Transpose(Matrix4x4& m);
    static bool INTERNAL_CALL_Invert(Matrix4x4& inMatrix, Matrix4x4& dest);
    static Matrix4x4 INTERNAL_CALL_TRS(Vector3& pos, Quaternion& q, Vector3& s);
};

// Sixteen floats of 4 bytes with no padding. ToEngine, FromEngine and the flat indexing rely on
// this; the check covers size only, not the order of the elements.
static_assert(sizeof(Matrix4x4) == 64 && sizeof(Matrix4x4) == sizeof(Matrix4x4f));

Matrix4x4f ToEngine(const Matrix4x4& m);
Matrix4x4 FromEngine(const Matrix4x4f& m);

// As in op_Multiply, the right-hand matrix is the one applied first to a vector.
inline Matrix4x4 operator*(Matrix4x4 a, Matrix4x4 b) { return Matrix4x4::op_Multiply(a, b); }
inline Vector4 operator*(Matrix4x4 a, Vector4 v) { return Matrix4x4::op_Multiply(a, v); }
inline bool operator==(Matrix4x4 a, Matrix4x4 b) { return Matrix4x4::op_Equality(a, b); }
inline bool operator!=(Matrix4x4 a, Matrix4x4 b) { return Matrix4x4::op_Inequality(a, b); }
} // namespace QuarnEngine
