#include "core/math/Matrix4x4.h"
#include "core/math/Matrix3x3.h"
#include "core/math/Simd4f.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    m.Get(1, 0) = 2.0f * (x * y + w * z);
    m.Get(2, 0) = 2.0f * (x * z - w * y);
    m.Get(0, 1) = 2.0f * (x * y - w * z);
    m.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    m.Get(2, 1) = 2.0f * (y * z + w * x);
    m.Get(0, 2) = 2.0f * (x * z + w * y);
    m.Get(1, 2) = 2.0f * (y * z - w * x);
    m.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix(q, r);
    m.FromMatrix3x3(r);
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& other)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = other.Get(r, c);
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            const float expected = r == c ? 1.0f : 0.0f;
            // Written so that a NaN element fails the test.
            if (!(std::fabs(Get(r, c) - expected) <= epsilon))
                return false;
        }
    return true;
}

double Matrix4x4f::GetDeterminant() const
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // Leibniz expansion: the 24 signed products over the permutations of the columns.
    static const int kPermutations[24][5] = {
        {0, 1, 2, 3, +1}, {0, 1, 3, 2, -1}, {0, 2, 1, 3, -1}, {0, 2, 3, 1, +1}, {0, 3, 1, 2, +1}, {0, 3, 2, 1, -1},
        {1, 0, 2, 3, -1}, {1, 0, 3, 2, +1}, {1, 2, 0, 3, +1}, {1, 2, 3, 0, -1}, {1, 3, 0, 2, -1}, {1, 3, 2, 0, +1},
        {2, 0, 1, 3, +1}, {2, 0, 3, 1, -1}, {2, 1, 0, 3, -1}, {2, 1, 3, 0, +1}, {2, 3, 0, 1, +1}, {2, 3, 1, 0, -1},
        {3, 0, 1, 2, -1}, {3, 0, 2, 1, +1}, {3, 1, 0, 2, +1}, {3, 1, 2, 0, -1}, {3, 2, 0, 1, -1}, {3, 2, 1, 0, +1},
    };
    double det = 0.0;
    for (const auto& p : kPermutations)
        det += p[4] * m[0][p[0]] * m[1][p[1]] * m[2][p[2]] * m[3][p[3]];
    return det;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& rhs)
{
    Matrix4x4f temp;
    MultiplyMatrices4x4(this, &rhs, &temp);
    *this = temp;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = x[r];
        Get(r, 1) = y[r];
        Get(r, 2) = z[r];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisRows(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetBasis(x, y, z);
    for (int r = 0; r < 3; ++r)
        Get(r, 3) = position[r];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    SetTR(t, q);
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetInverseOfTR(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(Quaternionf(-q.x, -q.y, -q.z, q.w), *this);
    return Translate(-t);
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    const float halfAngle = fovy * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -(2.0f * zFar * zNear) / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

ScaleKind Matrix4x4f::GetScaleKind(float epsilon) const
{
    const float lx = Magnitude(GetAxisX());
    const float ly = Magnitude(GetAxisY());
    const float lz = Magnitude(GetAxisZ());
    const double lmin = std::min(lx, std::min(ly, lz));
    const double lmax = std::max(lx, std::max(ly, lz));
    const double eps = epsilon;
    if (lmin >= 1.0 - eps && lmax <= 1.0 + eps)
        return ScaleKind::None;
    if (lmin != 0.0 && lmax / lmin < 1.0 + eps)
        return ScaleKind::Uniform;
    return ScaleKind::NonUniform;
}

bool Matrix4x4f::Invert(Matrix4x4f& out) const
{
    // Augmented rows [m(i,0..3) | identity row i]; copied first so that out may be this.
    float rows[4][8];
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            rows[i][j] = Get(i, j);
            rows[i][4 + j] = i == j ? 1.0f : 0.0f;
        }
    }
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    auto fail = [&out]() {
        out.SetZero();
        return false;
    };

    // Column 0. Strict comparisons: on a tie the upper row stays.
    if (std::fabs(r3[0]) > std::fabs(r2[0])) std::swap(r3, r2);
    if (std::fabs(r2[0]) > std::fabs(r1[0])) std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0])) std::swap(r1, r0);
    if (r0[0] == 0.0f)
        return fail();
    for (float* rk : {r1, r2, r3})
    {
        const float f = rk[0] / r0[0];
        for (int j = 1; j < 4; ++j)
            rk[j] -= f * r0[j];
        for (int j = 4; j < 8; ++j)
            if (r0[j] != 0.0f)
                rk[j] -= f * r0[j];
    }

    // Column 1.
    if (std::fabs(r3[1]) > std::fabs(r2[1])) std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1])) std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();
    for (float* rk : {r2, r3})
    {
        const float f = rk[1] / r1[1];
        for (int j = 2; j < 4; ++j)
            rk[j] -= f * r1[j];
        for (int j = 4; j < 8; ++j)
            if (r1[j] != 0.0f)
                rk[j] -= f * r1[j];
    }

    // Column 2.
    if (std::fabs(r3[2]) > std::fabs(r2[2])) std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    {
        const float f = r3[2] / r2[2];
        for (int j = 3; j < 8; ++j)
            r3[j] -= f * r2[j];
    }

    if (r3[3] == 0.0f)
        return fail();

    // Back substitution on the right half.
    const float s3 = 1.0f / r3[3];
    const float s2 = 1.0f / r2[2];
    const float s1 = 1.0f / r1[1];
    const float s0 = 1.0f / r0[0];
    for (int j = 4; j < 8; ++j)
    {
        r3[j] *= s3;
        r2[j] = (r2[j] - r2[3] * r3[j]) * s2;
        r1[j] -= r1[3] * r3[j];
        r1[j] = (r1[j] - r1[2] * r2[j]) * s1;
        r0[j] -= r0[3] * r3[j];
        r0[j] -= r0[2] * r2[j];
        r0[j] = (r0[j] - r0[1] * r1[j]) * s0;
    }

    const float* result[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.Get(i, j) = result[i][4 + j];
    return true;
}

bool Matrix4x4f::InvertAffine(Matrix4x4f& out) const
{
    const float m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2), m03 = Get(0, 3);
    const float m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2), m13 = Get(1, 3);
    const float m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2), m23 = Get(2, 3);

    // Positive and negative terms summed apart, then combined.
    float positive = 0.0f, negative = 0.0f;
    const float terms[6] = {
        m00 * m11 * m22, m10 * m21 * m02, m20 * m01 * m12,
        -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12,
    };
    for (float t : terms)
    {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    }
    const float det = positive + negative;
    const float det2 = det * det;
    if (double(det2) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    const float s = 1.0f / det;
    Matrix4x4f r;
    r.Get(0, 0) = s * (m11 * m22 - m21 * m12);
    r.Get(0, 1) = -s * (m01 * m22 - m21 * m02);
    r.Get(0, 2) = s * (m01 * m12 - m11 * m02);
    r.Get(1, 0) = -s * (m10 * m22 - m20 * m12);
    r.Get(1, 1) = s * (m00 * m22 - m20 * m02);
    r.Get(1, 2) = -s * (m00 * m12 - m10 * m02);
    r.Get(2, 0) = s * (m10 * m21 - m20 * m11);
    r.Get(2, 1) = -s * (m00 * m21 - m20 * m01);
    r.Get(2, 2) = s * (m00 * m11 - m10 * m01);
    for (int i = 0; i < 3; ++i)
        r.Get(i, 3) = -(r.Get(i, 0) * m03 + r.Get(i, 1) * m13 + r.Get(i, 2) * m23);
    r.Get(3, 0) = 0.0f;
    r.Get(3, 1) = 0.0f;
    r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    Matrix4x4f r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r.Get(i, j) = lhs.Get(i, 0) * rhs.Get(0, j) + lhs.Get(i, 1) * rhs.Get(1, j) + lhs.Get(i, 2) * rhs.Get(2, j);
        r.Get(i, 3) = lhs.Get(i, 3) + lhs.Get(i, 0) * rhs.Get(0, 3) + lhs.Get(i, 1) * rhs.Get(1, 3) + lhs.Get(i, 2) * rhs.Get(2, 3);
    }
    r.Get(3, 0) = 0.0f;
    r.Get(3, 1) = 0.0f;
    r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
}

void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = m.MultiplyVector3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}

void TransformPointArrayStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = m.MultiplyPoint3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}

// ---- Leaf 4x4 routines ----

namespace
{
struct Columns
{
    Simd4f c0, c1, c2, c3;
};

inline Columns LoadColumns(const float* m)
{
    return Columns{Simd4fLoad(m), Simd4fLoad(m + 4), Simd4fLoad(m + 8), Simd4fLoad(m + 12)};
}

inline void StoreColumns(float* m, const Columns& c)
{
    Simd4fStore(m, c.c0);
    Simd4fStore(m + 4, c.c1);
    Simd4fStore(m + 8, c.c2);
    Simd4fStore(m + 12, c.c3);
}

// lhs·column: one multiply, three multiply-adds.
inline Simd4f Combine(const Columns& lhs, Simd4f column)
{
    Simd4f r = Simd4fMul(lhs.c0, Simd4fSplatLane<0>(column));
    r = Simd4fMulAdd(r, lhs.c1, Simd4fSplatLane<1>(column));
    r = Simd4fMulAdd(r, lhs.c2, Simd4fSplatLane<2>(column));
    r = Simd4fMulAdd(r, lhs.c3, Simd4fSplatLane<3>(column));
    return r;
}

inline Columns Multiply(const Columns& lhs, const Columns& rhs)
{
    return Columns{Combine(lhs, rhs.c0), Combine(lhs, rhs.c1), Combine(lhs, rhs.c2), Combine(lhs, rhs.c3)};
}
} // namespace

void CopyMatrix4x4(const float* src, float* dst)
{
    StoreColumns(dst, LoadColumns(src));
}

void TransposeMatrix4x4(const float* src, float* dst)
{
    Columns c = LoadColumns(src);
    Simd4fTranspose(c.c0, c.c1, c.c2, c.c3);
    StoreColumns(dst, c);
}

void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    // Both inputs are in registers before out (possibly one of them) is written.
    const Columns l = LoadColumns(lhs->m_Data);
    const Columns r = LoadColumns(rhs->m_Data);
    StoreColumns(out->m_Data, Multiply(l, r));
}

void MultiplyMatrixPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyMatrices4x4(&a[i], &b[i], &out[i]);
}

void MultiplyBaseByMatrixPairs4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    const Columns baseColumns = LoadColumns(base->m_Data);
    for (int i = 0; i < count; ++i)
    {
        // a[i] and b[i] are read before out[i] (possibly a[i]) is written.
        const Columns ba = Multiply(baseColumns, LoadColumns(a[i].m_Data));
        StoreColumns(out[i].m_Data, Multiply(ba, LoadColumns(b[i].m_Data)));
    }
}
