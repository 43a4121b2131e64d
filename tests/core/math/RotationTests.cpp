/*
 * Checks conversions between quaternions, matrices and Euler angles, together with interpolation,
 * look rotations and the vector helpers they resemble. Inputs are chosen to reach the special
 * branches: gimbal lock, opposite vectors, negative traces and lengths near zero. A local
 * axis-angle constructor supplies expected quaternions independently of the tested conversions.
 * Where a failing call has a defined effect on its output, the output starts with a recognisable
 * value.
 */
#include "MathTestHelpers.h"
#include "core/math/Rotation.h"

namespace
{
const float kPi = 3.14159265f;

// Expects a unit axis and an angle in radians. The vector part is axis·sin(angle/2) and w is
// cos(angle/2), so a quarter turn about z gives z = w = 0.7071.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. A caller that cannot predict the sign has to settle it first.
void ExpectQuaternionNear(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}
} // namespace

TEST(Rotation, EulerAngles)
{
    ExpectVectorNear(QuaternionToEuler(Quaternionf(0, 0, 0, 1)), Vector3f(0, 0, 0), 1e-6f);
    // A negative angle comes back wrapped into the positive range: -π/2 becomes 2π - π/2 =
    // 4.712389.
    ExpectVectorNear(QuaternionToEuler(AxisAngle(Vector3f(0, 1, 0), -0.5f * kPi)), Vector3f(0, 4.712389f, 0), 1e-5f);

    // Round trip through the Euler order Ry·Rx·Rz.
    const Vector3f euler(0.3f, 1.2f, 2.5f);
    // The angles are already in the positive range and x is below π/2, so the round trip returns
    // the same triple and not an equivalent one.
    const Quaternionf q = EulerToQuaternion(euler);
    const Quaternionf composed = AxisAngle(Vector3f(0, 1, 0), euler.y) * AxisAngle(Vector3f(1, 0, 0), euler.x) *
                                 AxisAngle(Vector3f(0, 0, 1), euler.z);
    ExpectQuaternionNear(q, composed, 1e-6f);
    ExpectVectorNear(QuaternionToEuler(q), euler, 1e-5f);
}

TEST(Rotation, EulerGimbalBranches)
{
    struct Case { float m12; bool expectedOk; float expectedX; };
    // The cut-off lies between 0.9989 and 0.999 in magnitude. Near +1 the pitch is -π/2, reported
    // as 4.712389. expectedX is read only for the failing rows, so the -1.0f is never compared.
    const Case cases[] = {
        {0.999f, false, 4.712389f},
        {0.9989f, true, -1.0f},
        {-0.999f, false, 0.5f * kPi},
        {-1.0f, false, 0.5f * kPi},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        m.SetIdentity();
        m.Get(1, 2) = c.m12;
        Vector3f e;
        EXPECT_EQ(MatrixToEulerAngles(m, e), c.expectedOk) << c.m12;
        if (!c.expectedOk)
        {
            // A false result still fills in the angles: x is set to the pole and z to zero.
            EXPECT_FLOAT_EQ(e.x, c.expectedX);
            EXPECT_EQ(e.z, 0.0f);
        }
    }
}

TEST(Rotation, QuaternionSlerp)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
    // q and -q are the same rotation, so the path between them must have no length. Without
    // flipping one sign, the midpoint would be the zero quaternion.
    ExpectQuaternionNear(Slerp(q, -q, 0.5f), q, 1e-6f);

    const Quaternionf a(0, 0, 0, 1), b = AxisAngle(Vector3f(0, 0, 1), kPi * 0.5f);
    ExpectQuaternionNear(Slerp(a, b, 0.5f), AxisAngle(Vector3f(0, 0, 1), kPi * 0.25f), 1e-6f);
    // Close rotations take the normalised lerp.
    const Quaternionf c = AxisAngle(Vector3f(0, 0, 1), 0.1f);
    // Without normalisation the squared length would be 1 - 0.42·(1 - cos 0.05), leaving the
    // result about 2.6e-4 short, far outside the tolerance.
    EXPECT_NEAR(Magnitude(Slerp(a, c, 0.3f)), 1.0f, 1e-6f);
}

TEST(Rotation, LookRotation)
{
    Quaternionf q(1, 2, 3, 4);
    // With forward parallel to up, or of zero length, no sideways axis can be formed. The
    // quaternion form then leaves its output as it was.
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));

    Matrix3x3f m;
    m.SetScale(Vector3f(5, 5, 5));
    // The matrix form behaves differently on failure: it overwrites its output, so the 5 becomes
    // 1.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), m));
    EXPECT_EQ(m.Get(0, 0), 1.0f);

    // Forward need not be a unit vector; its length of 3 has no effect.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, 3), Vector3f(0, 1, 0), q));
    ExpectQuaternionNear(q, Quaternionf(0, 0, 0, 1), 1e-6f);
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 1, 0), m));
    ExpectVectorNear(m.MultiplyVector3(Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-6f);
}

TEST(Rotation, MatrixToQuaternionBranches)
{
    Matrix3x3f m;
    // These half turns have a trace of -1, so the conversion has to start from the largest
    // diagonal element: x here, then y, then z.
    m.SetScale(Vector3f(1, -1, -1));
    ExpectQuaternionNear(MatrixToQuaternion(m), Quaternionf(1, 0, 0, 0), 0.0f);
    m.SetScale(Vector3f(-1, 1, -1));
    ExpectQuaternionNear(MatrixToQuaternion(m), Quaternionf(0, 1, 0, 0), 0.0f);
    m.SetScale(Vector3f(-1, -1, 1));
    ExpectQuaternionNear(MatrixToQuaternion(m), Quaternionf(0, 0, 1, 0), 0.0f);

    // The trace is 1 + 2·cos(angle): about 2.53 for 0.7 and -0.98 for 3.0, so both signs are
    // covered.
    for (const Quaternionf& q : {AxisAngle(Normalize(Vector3f(1, 2, 3)), 0.7f), AxisAngle(Normalize(Vector3f(-3, 1, 2)), 3.0f)})
    {
        QuaternionToMatrix(q, m);
        // q and -q are the same rotation; compare up to sign.
        const Quaternionf back = MatrixToQuaternion(m);
        ExpectQuaternionNear(Dot(back, q) < 0 ? -back : back, q, 1e-6f);
    }
}

TEST(Rotation, FromToRotation)
{
    struct Case { Vector3f from, to; };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, Normalize(Vector3f(1, 1, 1))},
        {{1, 0, 0}, {1, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}},   // opposite, along x: uses the y-axis cross product
        {{0, 1, 0}, {0, -1, 0}},
        {Normalize(Vector3f(1, 2, 2)), Normalize(Vector3f(-1, -2, -2))},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        // The vectors must be unit length. Opposite vectors allow many valid rotations, so the
        // checks test properties instead of one fixed matrix.
        m.SetFromToRotation(c.from, c.to);
        ExpectVectorNear(m.MultiplyVector3(c.from), c.to, 1e-5f);
        // A rotation: orthonormal columns.
        const Vector3f x(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)), y(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
        EXPECT_NEAR(Dot(x, y), 0.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(x), 1.0f, 1e-5f);
    }
}

TEST(Rotation, VectorHelpers)
{
    // Many perpendiculars exist; zero tolerance pins the particular one chosen.
    ExpectVectorNear(PerpendicularUnitVector(Vector3f(0, 0, 1)), Vector3f(0, -1, 0), 0.0f);
    ExpectVectorNear(PerpendicularUnitVector(Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 0.0f);
    const Vector3f p = PerpendicularUnitVector(Vector3f(3, -4, 1));
    EXPECT_NEAR(Dot(p, Vector3f(3, -4, 1)), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);

    struct Case { Vector3f in, out; float invLength; };
    // Lengths that are too small give the fixed direction (0, 1, 0) and an inverse length of 0.
    // For (3, 4, 0) the length is 5, hence 0.2.
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, 0.0f},
        {{1e-6f, 0, 0}, {0, 1, 0}, 0.0f},
        {{3, 4, 0}, {0.6f, 0.8f, 0}, 0.2f},
        {{0, 0, -2}, {0, 0, -1}, 0.5f},
        {{-5, 1e-6f, 0}, {-1, 0, 0}, 0.2f},
    };
    for (const Case& c : cases)
    {
        float inv = -1;
        ExpectVectorNear(NormalizeStable(c.in, inv), c.out, 1e-6f);
        EXPECT_NEAR(inv, c.invLength, 1e-7f);
    }
}

TEST(Rotation, VectorSlerp)
{
    // Opposite vectors define no plane, so an axis must be chosen. A quarter turn about +y carries
    // x to -z.
    ExpectVectorNear(Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f), Vector3f(0, 0, -1), 1e-6f);
    // Direction turns, length interpolates.
    const Vector3f r = Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    // The lengths 2 and 4 average to 3 and the direction is at 45°, so x = y = 3·0.7071 = 2.1213.
    ExpectVectorNear(r, Vector3f(3 * std::sqrt(0.5f), 3 * std::sqrt(0.5f), 0), 1e-5f);
    // Tiny or parallel inputs take the linear interpolation.
    ExpectVectorNear(Slerp(Vector3f(0, 0, 0), Vector3f(0, 2, 0), 0.25f), Vector3f(0, 0.5f, 0), 0.0f);
    ExpectVectorNear(Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0), 0.0f);
}
