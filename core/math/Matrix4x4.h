#pragma once
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"

class Matrix3x3f;

// How a transform scales, from the lengths of its first three columns.
enum class ScaleKind
{
    None = 0,
    Uniform = 1,
    NonUniform = 2,
};

// 4x4 float matrix, column-major: the element of row r and column c is at
// index 4c + r. Columns 0-2 are the images of the x, y and z axes, column 3 the
// translation; an affine matrix has the bottom row (0, 0, 0, 1). Vectors are
// column vectors (p' = M·p) and in A·B the matrix B applies first.
//
// Serialized, the 16 elements are "e00", "e01", "e02", "e03", "e10", ... "e33"
// (eRC = row R, column C): stored row by row, while memory is column by column.
class Matrix4x4f
{
public:
    float m_Data[16];

    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[4][4] = {{"e00", "e01", "e02", "e03"},
                                                 {"e10", "e11", "e12", "e13"},
                                                 {"e20", "e21", "e22", "e23"},
                                                 {"e30", "e31", "e32", "e33"}};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row][column]);
    }

    Matrix4x4f() = default;

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    const float* GetPtr() const { return m_Data; }
    float* GetPtr() { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    // Upper 3x3 copied, translation 0, bottom row (0, 0, 0, 1).
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& other);

    // True when every element is within epsilon of the identity's; NaN gives false.
    bool IsIdentity(float epsilon = 1e-5f) const;
    // Full 4x4 determinant, evaluated in double precision.
    double GetDeterminant() const;

    // this = this·rhs.
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);

    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisRows(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& s);
    // this = this·S(s).
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    // this = this·T(t).
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    // Inverse of T(t)·R(q) for a unit quaternion.
    Matrix4x4f& SetInverseOfTR(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& Transpose();

    // Projections for a view space looking down -z; depth maps to [-1, +1].
    // fovy is the full vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Note the order: top before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

    ScaleKind GetScaleKind(float epsilon) const;

    // General inverse (Gauss-Jordan with partial pivoting); out may be this.
    // A pivot of exactly zero fails: out is then all zeros and the result false.
    bool Invert(Matrix4x4f& out) const;
    // Inverse of an affine matrix (the bottom row is not read). Fails, with a
    // zero output, when the squared determinant of the upper 3x3 is below 1e-25.
    bool InvertAffine(Matrix4x4f& out) const;

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    // Rows 0-2 of M·(p, 1): translation applied, no divide.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // Upper 3x3 times v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        Vector4f r;
        for (int i = 0; i < 4; ++i)
            r[i] = m_Data[i] * v.x + m_Data[4 + i] * v.y + m_Data[8 + i] * v.z + m_Data[12 + i] * v.w;
        return r;
    }
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is 16 packed floats");

// Rotation matrix of a quaternion, used as given (not normalised).
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
// The same with translation 0 and bottom row (0, 0, 0, 1).
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);

// Product of two affine matrices (rows 0-2; bottom rows not read, out's bottom
// row set to (0, 0, 0, 1)).
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);

// Array transforms. Strides are in bytes; a count of 0 or less does nothing.
void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count);
void TransformPointArrayStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count);

// Leaf 4x4 routines over whole 16-byte columns. Each output column is
// lhs.col0·rhs(0,j) + lhs.col1·rhs(1,j) + lhs.col2·rhs(2,j) + lhs.col3·rhs(3,j),
// one multiply and three multiply-adds in that order.
void CopyMatrix4x4(const float* src, float* dst);
// All of src is read before dst is written.
void TransposeMatrix4x4(const float* src, float* dst);
// out = lhs·rhs; out may be either input.
void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);
// out[i] = a[i]·b[i] for i in [0, count); a count of 0 or less does nothing.
void MultiplyMatrixPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = (base·a[i])·b[i] for i in [0, count); out may be the same array as a
// (skinning multiplies its bone matrices in place). A count of 0 or less does
// nothing; no element at or beyond count is read or written.
void MultiplyBaseByMatrixPairs4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
