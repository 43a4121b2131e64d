// Muscle values of a bone to and from its local rotation, and the fixed
// approximations they use.
#include "GaitworkBuilder.h"
#include "HumanoidBuilder.h"
#include "RotationExpect.h"
#include "animator/gaitwork/MuscleSpace.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace gaitwork;
using gaitworktest::AxisAngle;
using gaitworktest::BuildSkeleton;
using gaitworktest::ExpectNear4;
using gaitworktest::ExpectSameRotation;

namespace
{
const float kMuscleDeg = 0.0174532925f;
const float kMusclePiF = 3.14159265f;

// One node without axes and one with the given axes.
struct MuscleFixture : ::testing::Test
{
    // The builders take this allocator, and both pointers stay null until Make has run.
    memory::ChainedAllocator alloc{4096};
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;

    // Node 0 is the root and has no axes; node 1 is its child and uses the given axes. Call this
    // before Measure or Apply, which both go through pose. A second call swaps in a new skeleton
    // and pose, so nothing written to the earlier pose carries over.
    void Make(const Axes& axes)
    {
        skeleton = BuildSkeleton(alloc, {{-1, -1}, {0, 0}}, {1, 2}, {axes});
        pose = CreateSkeletonPose(skeleton, alloc);
    }
    // Overwrites the rotation of node 1 before measuring it, so a result never depends on an
    // earlier Apply.
    float4 Measure(const float4& q)
    {
        pose->m_X[1].q = q;
        return RotationToMuscles(skeleton, pose, 1);
    }
    float4 Apply(const float4& m)
    {
        MusclesToRotation(skeleton, pose, m, 1);
        return pose->m_X[1].q;
    }
    // Limits are in radians and the same in every lane. The other fields keep their defaults, so a
    // test that needs frames or signs sets them itself.
    static Axes Limited(float lo, float hi, int type = 0)
    {
        Axes a;
        a.m_LimitMin = float4::Splat(lo);
        a.m_LimitMax = float4::Splat(hi);
        a.m_Type = type;
        return a;
    }
};


TEST_F(MuscleFixture, BoneWithoutAxesUsesHalfAngleTangents)
{
    Make(Axes());
    // Normalizing keeps the ratio z / w at 0.5, and that ratio is the tangent of half the angle,
    // so the expected muscle is 0.5 for a turn of about 53 degrees.
    const float4 q = quatNormalize(float4(0.0f, 0.0f, 0.5f, 1.0f));
    pose->m_X[0].q = q;
    const float4 m = RotationToMuscles(skeleton, pose, 0);
    ExpectNear4(m, float4(0.0f, 0.0f, 0.5f, 0.0f), 1e-6f);
    // The identity wipes the measured rotation, so the comparison below can only pass if
    // MusclesToRotation writes it again. The position serves as a marker that must survive.
    pose->m_X[0].q = kQuatIdentity;
    pose->m_X[0].t = float4(1, 2, 3, 0);
    MusclesToRotation(skeleton, pose, m, 0);
    ExpectNear4(pose->m_X[0].q, q, 1e-6f);
    EXPECT_EQ(pose->m_X[0].t, float4(1, 2, 3, 0)); // position stays

    // w = 0 divides by 0.000001: large, finite.
    pose->m_X[0].q = float4(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 half = RotationToMuscles(skeleton, pose, 0);
    EXPECT_TRUE(std::isfinite(half.y));
    EXPECT_NEAR(half.y, 1e6f, 1.0f);
    EXPECT_EQ(half.w, 0.0f);
}

TEST_F(MuscleFixture, LimitsAndSignsMapAnglesToMuscles)
{
    // Limits and angle are in degrees here and turned into radians in the loop; muscle is the
    // expected value in the tested lane.
    struct Case
    {
        const char* what;
        float lo, hi, sign, degrees, muscle;
    };
    // An angle is first given its sign, then divided by the size of the limit on its side: -20 /
    // 40 = -0.5, 30 / 60 = 0.5, and with sign -1, 30 becomes -30 and -30 / 40 = -0.75. The -0 case
    // shows that the sign bit decides, since multiplying by -0 would give 0. A muscle of 0 has
    // lost its angle, so those two cases skip the way back.
    const Case cases[] = {
        {"below, by the lower limit", -40, 60, 1, -20, -0.5f},
        {"above, by the upper limit", -40, 60, 1, 30, 0.5f},
        {"an upper limit of 0", -40, 0, 1, 30, 0.0f},
        {"a lower limit of 0", 0, 60, 1, -20, 0.0f},
        {"a positive lower limit keeps the angle", 10, 60, 1, -20, -20 * kMuscleDeg},
        {"a negative upper limit keeps the angle", -40, -10, 1, 30, 30 * kMuscleDeg},
        {"sign -1 flips", -40, 60, -1, 30, -0.75f},
        {"sign -0 flips too", -40, 60, -0.0f, 30, -0.75f},
    };
    for (const Case& c : cases)
    {
        // Turning about one axis at a time keeps the order in which the axes combine out of the
        // result, and the two other lanes must read 0.
        for (int lane = 0; lane < 3; ++lane)
        {
            Axes axes = Limited(c.lo * kMuscleDeg, c.hi * kMuscleDeg);
            axes.m_Sgn[lane] = c.sign;
            Make(axes);
            const float4 axis(lane == 0 ? 1.0f : 0.0f, lane == 1 ? 1.0f : 0.0f, lane == 2 ? 1.0f : 0.0f, 0.0f);
            const float4 m = Measure(AxisAngle(axis.x, axis.y, axis.z, c.degrees * kMuscleDeg));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(m[k], k == lane ? c.muscle : 0.0f, 1e-5f) << c.what << " lane " << lane;
            // And back: the same rotation, the sign undone.
            if (c.muscle != 0.0f)
                ExpectSameRotation(Apply(m), AxisAngle(axis.x, axis.y, axis.z, c.degrees * kMuscleDeg), 1e-4f);
        }
    }
}

TEST_F(MuscleFixture, MusclesRoundTripThroughEveryFramedType)
{
    const float4 pre = AxisAngle(0.3f, 1.0f, -0.2f, 0.7f);
    const float4 post = AxisAngle(-1.0f, 0.4f, 0.5f, 1.1f);
    const float4 muscles[] = {float4(0.3f, -0.6f, 0.8f, 0.0f), float4(-0.9f, 0.2f, -0.4f, 0.0f),
                              float4(0.0f, 0.0f, 0.0f, 0.0f)};
    // Type 7 has to round-trip just as 0, 1 and 2 do. Type 3 is left out because its two
    // directions are not inverse in general, as the next test shows.
    for (int type : {0, 1, 2, 7})
    {
        Axes axes;
        axes.m_PreQ = pre;
        axes.m_PostQ = post;
        // Lane y carries the flipped sign and each lane has unequal limits, so a mixed-up side or
        // sign shows. The first muscles (0.3, -0.6, 0.8) stand for 0.3 * 80 = 24, -0.6 * 50 = -30
        // flipped to 30, and 0.8 * 90 = 72 degrees.
        axes.m_Sgn = float4(1.0f, -1.0f, 1.0f, 1.0f);
        axes.m_LimitMin = float4(-60 * kMuscleDeg, -50 * kMuscleDeg, -70 * kMuscleDeg, 0.0f);
        axes.m_LimitMax = float4(80 * kMuscleDeg, 40 * kMuscleDeg, 90 * kMuscleDeg, 0.0f);
        axes.m_Type = type;
        Make(axes);
        for (const float4& m : muscles)
            ExpectNear4(Measure(Apply(m)), m, 5e-4f);
        // Zero muscles give pre·conj(post).
        ExpectSameRotation(Apply(float4()), quatNormalize(quatMul(pre, quatConj(post))), 1e-6f);
    }
    // Types 1 and 2 split the same rotation differently.
    Axes one = Limited(-kMusclePiF, kMusclePiF, 1), two = Limited(-kMusclePiF, kMusclePiF, 2);
    // With limits of +-pi a muscle is simply its angle over pi. Both types agree on x but not on
    // y, so muscles measured under one type must be applied under the same one.
    Make(one);
    const float4 q = AxisAngle(1.0f, 0.5f, 0.5f, 1.0f);
    const float4 m1 = Measure(q);
    Make(two);
    const float4 m2 = Measure(q);
    EXPECT_NEAR(m1.x, m2.x, 1e-6f);
    EXPECT_GT(std::fabs(m1.y - m2.y), 0.01f);
}

TEST_F(MuscleFixture, EulerTypeMeasuresByTheLimitsButAppliesRadians)
{
    const float4 q = quatNormalize(quatMul(AxisAngle(0, 0, 1, 0.4f), quatMul(AxisAngle(0, 1, 0, -0.3f), AxisAngle(1, 0, 0, 0.6f))));
    // Limits of +-1 radian: measuring gives the angles, which apply back.
    Make(Limited(-1.0f, 1.0f, 3));
    // The tolerance is as wide as the error ApproxAtan2 is allowed in the last test.
    const float4 angles = Measure(q);
    ExpectNear4(angles, float4(0.6f, -0.3f, 0.4f, 0.0f), 6e-3f);
    ExpectSameRotation(Apply(angles), q, 4e-3f);
    // Limits of +-0.5: the measured values are twice the angles, and applied
    // as radians they turn twice as far.
    Make(Limited(-0.5f, 0.5f, 3));
    // The values come out near (1.2, -0.6, 0.8), the angles divided by 0.5.
    const float4 doubled = Measure(q);
    ExpectNear4(doubled, angles * 2.0f, 1e-5f);
    // The absolute value is taken because q and -q are the same rotation. A dot product below 0.97
    // means the two are more than 28 degrees apart.
    EXPECT_LT(std::fabs(dot(Apply(doubled), q)), 0.97f);
}

TEST_F(MuscleFixture, EulerTypeTakesTheSingularFormsAtTheVerticalPitch)
{
    Make(Limited(-1.0f, 1.0f, 3));
    // At a vertical pitch, roll and yaw turn about the same axis, so the whole turn is reported in
    // x and z is 0.
    for (float roll : {0.0f, 0.5f, -1.0f})
    {
        // Pitch straight down, then straight up: t = +0.5 and -0.5.
        const float4 down = quatMul(AxisAngle(0, 1, 0, -kMusclePiF / 2), AxisAngle(1, 0, 0, roll));
        const float4 a = Measure(down);
        // Exact equality holds because the singular form returns a fixed pitch; going through
        // ApproxAsin would give 1.57046 instead. Limits of +-1 leave the value undivided.
        EXPECT_EQ(a.y, -1.57079633f) << roll;
        EXPECT_EQ(a.z, 0.0f) << roll;
        EXPECT_NEAR(a.x, roll, 5e-3f);

        const float4 up = quatMul(AxisAngle(0, 1, 0, kMusclePiF / 2), AxisAngle(1, 0, 0, roll));
        const float4 b = Measure(up);
        EXPECT_EQ(b.y, 1.57079633f) << roll;
        EXPECT_EQ(b.z, 0.0f) << roll;
    }
    // Just inside the switch the general form runs.
    const float4 near = Measure(quatMul(AxisAngle(0, 1, 0, -kMusclePiF / 2 + 0.01f), AxisAngle(1, 0, 0, 0.3f)));
    // The singular form would give exactly this constant, so any other value shows that 0.01
    // radian from the vertical is already outside it.
    EXPECT_NE(near.y, -1.57079633f);
}

TEST_F(MuscleFixture, AnglesBeyondPiWrapBeforeHalving)
{
    // A muscle of 1 now means 4 radians. Wrapped it is about -2.283 and halved about -1.142, which
    // yields the expected quaternion with all signs reversed, still the same rotation. A muscle of
    // 0.5 gives 2 radians and needs no wrap.
    Make(Limited(-4.0f, 4.0f));
    // 4 radians about X is the same rotation as 4 - 2 pi.
    ExpectSameRotation(Apply(float4(1.0f, 0.0f, 0.0f, 0.0f)), float4(std::sin(2.0f), 0.0f, 0.0f, std::cos(2.0f)), 5e-4f);
    ExpectSameRotation(Apply(float4(0.0f, -1.0f, 0.0f, 0.0f)), float4(0.0f, -std::sin(2.0f), 0.0f, std::cos(2.0f)), 5e-4f);
    ExpectSameRotation(Apply(float4(0.5f, 0.0f, 0.0f, 0.0f)), AxisAngle(1, 0, 0, 2.0f), 5e-4f);
}

TEST(MuscleApproximations, StayCloseToTheirFunctions)
{
    // The step of 0.125 is exact in binary, so the loop does reach 3. Staying inside +-pi lets
    // ApproxAtan2 return x itself rather than x shifted by a full turn.
    for (float x = -3.0f; x <= 3.0f; x += 0.125f)
    {
        // The fixed polynomials' own error, not rounding.
        EXPECT_NEAR(ApproxSin(x), std::sin(x), 5e-4f) << x;
        EXPECT_NEAR(ApproxCos(x), std::cos(x), 5e-4f) << x;
        EXPECT_NEAR(ApproxAtan2(std::sin(x), std::cos(x)), x, 6e-3f) << x;
    }
    // This step is exact as well, so both ends, -1 and 1, are tested.
    for (float s = -1.0f; s <= 1.0f; s += 0.0625f)
        EXPECT_NEAR(ApproxAsin(s), std::asin(s), 1e-3f) << s;
    // Both arguments 0 must give 0, not the NaN of 0 / 0.
    EXPECT_EQ(ApproxAtan2(0.0f, 0.0f), 0.0f);
    // Pins the polynomial's own value at the end of its range, about 0.0003 below pi / 2.
    EXPECT_EQ(ApproxAsin(1.0f), 1.57046f);
}
} // namespace
