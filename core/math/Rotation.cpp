/*
 * Converts rotations between matrices, quaternions and Euler angles, and interpolates vectors and
 * quaternions along arcs. The matrix is the hub: QuaternionToEuler goes through one, and
 * LookRotationToQuaternion builds one from two directions before extracting the quaternion.
 * EulerToQuaternion skips it and multiplies half-angle terms directly. The functions share no
 * mutable state.
 */
#include "core/math/Rotation.h"
#include "core/math/Matrix4x4.h"
#include <cmath>

namespace
{
const float kPi = 3.14159265f;
const float kTwoPi = 6.2831855f;

// Shifts by at most one turn, which is enough for asin and atan2 results within ±π: -π/2 becomes
// about 4.712389. Values from -0.0001 up to 0 pass unchanged, so rounding noise does not jump to
// nearly a full turn.
float WrapAngle(float a)
{
    if (a < -0.0001f)
        return a + kTwoPi;
    if (a > 6.2830853f)
        return a - kTwoPi;
    return a;
}
} // namespace

Vector3f PerpendicularUnitVector(const Vector3f& v)
{
    // For a unit v, this choice keeps the squared length under the root at 0.5 or more, so the
    // division stays well conditioned.
    if (std::fabs(v.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(v.y * v.y + v.z * v.z);
        return Vector3f(0.0f, -v.z * k, v.y * k);
    }
    const float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
    return Vector3f(-v.y * k, v.x * k, 0.0f);
}

Vector3f NormalizeStable(const Vector3f& v, float& invLength)
{
    float c[3] = {v.x, v.y, v.z};
    for (float& e : c)
        if (std::fabs(e) <= 1e-5f)
            e = 0.0f;
    const float X = std::fabs(c[0]), Y = std::fabs(c[1]), Z = std::fabs(c[2]);
    int major;
    if (Y > X)
        major = Z > Y ? 2 : 1;
    else
        major = Z > X ? 2 : 0;

    // A zero vector always ends up with major 0, since neither strict comparison above can
    // succeed.
    if (major == 0 && X == 0.0f)
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component keeps the squares from overflowing. For (3, 0, 4), M = 4,
    // a = 0.75 and b = 0 give s = 0.8, so the result is (0.6, 0, 0.8) and invLength is 0.2.
    const float M = std::fabs(c[major]);
    const float a = c[(major + 1) % 3] / M;
    const float b = c[(major + 2) % 3] / M;
    const float s = float(1.0 / std::sqrt(1.0 + double(a * a) + double(b * b)));
    float r[3];
    r[major] = c[major] < 0.0f ? -s : s;
    r[(major + 1) % 3] = a * s;
    r[(major + 2) % 3] = b * s;
    invLength = s / M;
    return Vector3f(r[0], r[1], r[2]);
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return a * (1.0f - t) + b * t;
    const float c = Dot(a, b) / (la * lb);
    // Nearly parallel vectors have a cross product too short to give a reliable axis.
    if (c > 0.99999f)
        return a * (1.0f - t) + b * t;
    const Vector3f d = a / la;
    Matrix3x3f r;
    // Opposite vectors define no single plane, so any perpendicular axis serves for the half turn.
    if (c < -0.99999f)
        r.SetAxisAngle(PerpendicularUnitVector(d), t * kPi);
    else
        r.SetAxisAngle(Normalize(Cross(a, b)), t * std::acos(c));
    return r.MultiplyVector3(d) * ((1.0f - t) * la + t * lb);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // With a trace of 0 or less, w may be near 0 and unfit as a divisor, so the largest
        // diagonal element picks the component to extract first. For diag(1, -1, -1), i = 0 and s
        // = 2, giving (1, 0, 0, 0).
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    return Normalize(q);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const float sx = std::sin(euler.x * 0.5f), cx = std::cos(euler.x * 0.5f);
    const float sy = std::sin(euler.y * 0.5f), cy = std::cos(euler.y * 0.5f);
    const float sz = std::sin(euler.z * 0.5f), cz = std::cos(euler.z * 0.5f);
    // P = qY ⊗ qX, then P ⊗ qZ.
    const Quaternionf p(sx * cy, cx * sy, -sx * sy, cx * cy);
    // The terms multiplied by the zero x and y of qZ are left out.
    return Quaternionf(p.x * cz + p.y * sz, p.y * cz - p.x * sz, p.w * sz + p.z * cz, p.w * cz - p.z * sz);
}

bool MatrixToEulerAngles(const Matrix3x3f& m, Vector3f& euler)
{
    const float m12 = m.Get(1, 2);
    if (m12 > -0.999f && m12 < 0.999f)
    {
        euler.x = WrapAngle(std::asin(-m12));
        euler.y = WrapAngle(std::atan2(m.Get(0, 2), m.Get(2, 2)));
        euler.z = WrapAngle(std::atan2(m.Get(1, 0), m.Get(1, 1)));
        return true;
    }
    // Near x = 90° the y and z turns share an axis and only y - z can be recovered, so z is set to
    // 0 and y takes it all. In the opposite case below, the recoverable angle is y + z.
    if (m12 <= -0.999f)
    {
        euler.x = kPi * 0.5f;
        euler.y = WrapAngle(std::atan2(m.Get(0, 1), m.Get(0, 0)));
        euler.z = 0.0f;
        return false;
    }
    euler.x = 4.712389f;
    euler.y = WrapAngle(std::atan2(-m.Get(0, 1), m.Get(0, 0)));
    euler.z = 0.0f;
    return false;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEulerAngles(m, euler);
    return euler;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& m)
{
    const float l = Magnitude(view);
    if (l < 1e-5f)
    {
        m.SetIdentity();
        return false;
    }
    const Vector3f z = view / l;
    Vector3f x = Cross(up, z);
    const float lx = Magnitude(x);
    x = x / lx;
    const Vector3f y = Cross(z, x);
    // lx was taken before the division, so a view parallel to up returns here and no infinity or
    // NaN from x reaches m.
    if (lx < 1e-5f)
    {
        m.SetIdentity();
        return false;
    }
    if (std::fabs(Dot(y, y) - 1.0f) > 1e-6f)
        return false;
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = x[r];
        m.Get(r, 1) = y[r];
        m.Get(r, 2) = z[r];
    }
    return true;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, m))
        return false;
    q = MatrixToQuaternion(m);
    return true;
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    if (d < 0.0f)
    {
        q2 = -q2;
        d = -d;
    }
    // Above this limit (about 18° between the quaternions) the sine divisor gets small, so a
    // normalised linear blend replaces it.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float s = std::sin(angle);
        return (q1 * std::sin((1.0f - t) * angle) + q2 * std::sin(t * angle)) / s;
    }
    return Normalize(q1 + (q2 - q1) * t);
}
