/*
 * Checks script-side rotations against known directions, component values and log text.
 * Quaternions are built from Euler angles, an axis with an angle, or a viewing direction, then
 * applied to a vector, read back as angles or blended. Two comparison styles matter: one is strict
 * about the sign of the components, the other takes q and -q as the same rotation.
 */
#include "ScriptApiTestSupport.h"
#include "scriptapi/math/Quaternion.h"
#include <cmath>

using namespace QuarnEngine;

namespace
{
// A tolerance of 0 demands equal components, which the identity and zero cases below rely on.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Sign-sensitive: q and -q fail here although they rotate alike, so use it where the result's sign
// is part of the expectation.
void ExpectNear(Quaternion actual, Quaternion expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// The same rotation: q or -q.
void ExpectSameRotation(Quaternion a, Quaternion b)
{
    // For unit quaternions the dot product is the cosine of half the angle between them. The 1e-5
    // tolerance therefore lets through about 0.5 degrees of difference, much looser than it looks.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}
} // namespace

class QuaternionTest : public sat::ScriptApiTest
{
};

TEST_F(QuaternionTest, EulerTurnsZThenXThenY)
{
    // The single-axis cases fix the turning direction: a positive Y turn takes +Z to +X, a
    // positive X turn takes +Z down to -Y. They can't reveal the order of turns.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3(0, 0, 1), Vector3(1, 0, 0), 1e-6f);
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3(0, 0, 1), Vector3(0, -1, 0), 1e-6f);
    // z first: (1,0,0) turned 90 about Z is (0,1,0), then 90 about X gives (0,0,1).
    ExpectNear(Quaternion::Euler(90, 0, 90) * Vector3(1, 0, 0), Vector3(0, 0, 1), 1e-6f);
    ExpectNear(Quaternion::Euler(Vector3(0, 90, 0)) * Vector3(0, 0, 1), Vector3(1, 0, 0), 1e-6f);
}

TEST_F(QuaternionTest, EulerAnglesReadBackWrappedAndSnappedAtThePoles)
{
    struct Case
    {
        Vector3 in;
        Vector3 out;
        // Set per case, because asin is steep near the poles and small float errors in the sine
        // grow there.
        float tolerance;
    };
    // The pole limit lies near 87.44 degrees: sin(87) is 0.9986 and reads back unchanged, sin(88)
    // is 0.9994 and snaps to 90. At the upper pole z is taken off y (20 - 10), at the lower one it
    // is added (20 + 10), and z reads 0.
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}, 1e-3f},
        {{-10, 0, 0}, {350, 0, 0}, 1e-3f},
        {{0, 0, 0}, {0, 0, 0}, 0.0f},
        {{87, 20, 10}, {87, 20, 10}, 2e-3f},
        {{88, 20, 10}, {90, 9.99f, 0}, 0.02f}, // within asin(0.999) of the pole: z folds into y
        {{-90, 20, 10}, {270, 30, 0}, 2e-3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        ExpectNear(Quaternion::Euler(c.in).get_eulerAngles(), c.out, c.tolerance);
    }
    // Between -1e-4 radians and 0 an angle is not wrapped and reads slightly negative.
    EXPECT_LT(Quaternion::Euler(-0.003f, 0, 0).get_eulerAngles().x, 0.0f);
    // A rotation of length 0 reads as the identity.
    ExpectNear(Quaternion(0, 0, 0, 0).get_eulerAngles(), Vector3(0, 0, 0), 0.0f);
    // Not normalised: a scaled rotation reads the same.
    ExpectNear(Quaternion::op_Multiply(Quaternion::Euler(30, 45, 60), Quaternion(0, 0, 0, 3)).get_eulerAngles(),
               Vector3(30, 45, 60), 1e-3f);
}

TEST_F(QuaternionTest, AngleAxisAcceptsAnyAxisLengthAndZeroAxisGivesIdentity)
{
    ExpectNear(Quaternion::AngleAxis(90, Vector3(0, 0, 0)), Quaternion::get_identity(), 0.0f);
    // An axis this short counts as zero although it still has a direction.
    ExpectNear(Quaternion::AngleAxis(90, Vector3(0, 1e-7f, 0)), Quaternion::get_identity(), 0.0f);
    // The axis is normalised first, so length 2 gives the same quaternion as length 1.
    ExpectNear(Quaternion::AngleAxis(90, Vector3(0, 2, 0)), Quaternion::AngleAxis(90, Vector3(0, 1, 0)));
    // Components hold the half angle: sin 45 = cos 45 = 0.7071.
    ExpectNear(Quaternion::AngleAxis(90, Vector3(0, 1, 0)), Quaternion(0, 0.70710677f, 0, 0.70710677f));
}

TEST_F(QuaternionTest, LookRotationFallsBackAndLogsOnlyForAZeroDirection)
{
    {
        // Each block has its own capture, so the messages of the first can't reach the emptiness
        // check of the second.
        sat::LogCapture log;
        ExpectNear(Quaternion::LookRotation(Vector3(0, 0, 0)), Quaternion::get_identity(), 0.0f);
        // Fatal on purpose, since the next line indexes the first message.
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "Look rotation viewing vector is zero");
        Quaternion::LookRotation(Vector3(0, 0, 0));
        EXPECT_EQ(log.Messages().size(), 2u); // once per call
    }
    {
        sat::LogCapture log;
        // Forward parallel to up: the shortest arc from +Z.
        ExpectNear(Quaternion::LookRotation(Vector3(0, 1, 0), Vector3(0, 1, 0)),
                   Quaternion(-0.70710677f, 0, 0, 0.70710677f));
        // Zero up vector: the same fallback.
        ExpectNear(Quaternion::LookRotation(Vector3(0, 0, 5), Vector3(0, 0, 0)), Quaternion::get_identity());
        EXPECT_TRUE(log.Messages().empty());
    }
    // The direction has length 1.414 and is normalised: each part becomes 1 / 1.414 = 0.7071. It
    // lies in the XZ plane, so the up axis must stay where it is.
    const Quaternion q = Quaternion::LookRotation(Vector3(1, 0, 1));
    ExpectNear(q * Vector3(0, 0, 1), Vector3(0.70710677f, 0, 0.70710677f), 1e-6f);
    ExpectNear(q * Vector3(0, 1, 0), Vector3(0, 1, 0), 1e-6f);
}

TEST_F(QuaternionTest, InterpolationClampsAndTakesTheShorterArc)
{
    // The two rotations are 160 degrees apart, so an unclamped factor of 5 or -5 would land far
    // from either end.
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    const Quaternion b = Quaternion::Euler(0, 170, 0);
    ExpectSameRotation(Quaternion::Lerp(a, b, 5), b);
    ExpectSameRotation(Quaternion::Slerp(a, b, 5), b);
    ExpectSameRotation(Quaternion::Lerp(a, b, -5), a);
    ExpectSameRotation(Quaternion::Slerp(a, b, -5), a);

    // Unit length: 0.01 + 0.04 + 0.09 + 0.86 = 1. Without a sign flip, halfway between q and -q
    // would be the zero quaternion, which has no direction to normalise.
    const Quaternion q(0.1f, 0.2f, 0.3f, 0.927362f);
    const Quaternion negated(-q.x, -q.y, -q.z, -q.w);
    ExpectNear(Quaternion::Lerp(q, negated, 0.5f), q, 1e-5f);

    // Halfway between 0 and 90 degrees about Y is 45 degrees (spherical branch).
    const Quaternion mid = Quaternion::Slerp(Quaternion::get_identity(), Quaternion::Euler(0, 90, 0), 0.5f);
    // The ends have a dot product of cos 45 = 0.707.
    ExpectNear(mid.get_eulerAngles(), Vector3(0, 45, 0), 1e-3f);
}

TEST_F(QuaternionTest, EqualsIsExactAndHashUsesTheFourComponents)
{
    const Quaternion q(1, 2, 3, 4);
    Quaternion copy = q;
    // Equals takes an object, so the value is boxed with its class first.
    EXPECT_TRUE(q.Equals(mrt::Box(mrt::GetClass<Quaternion>(), &copy)));
    // This literal rounds to the next float above 1, the smallest upward change there is; a
    // comparison with a tolerance would miss it.
    Quaternion other(1.0000001f, 2, 3, 4);
    EXPECT_FALSE(q.Equals(mrt::Box(mrt::GetClass<Quaternion>(), &other)));
    EXPECT_NE(q.GetHashCode(), other.GetHashCode());
}
