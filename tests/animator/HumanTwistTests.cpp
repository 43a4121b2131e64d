// Twist shared between the bones of a limb: distribution by the human's
// amounts and the correction after goal rotations.
#include "GaitworkBuilder.h"
#include "HumanoidBuilder.h"
#include "RotationExpect.h"
#include "animator/gaitwork/HumanTwist.h"
#include "animator/gaitwork/MuscleSpace.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace gaitwork;
using gaitworktest::AxisAngle;
using gaitworktest::DirectionAngle;
using gaitworktest::ExpectNear4;
using gaitworktest::ExpectSameRotation;
using gaitworktest::Humanoid;

namespace
{
struct TwistFixture : ::testing::Test
{
    Humanoid humanoid;
    SkeletonPose* local = humanoid.NewPose();
    SkeletonPose* global = humanoid.NewPose();
    SkeletonPose* scratch = humanoid.NewPose();

    void SetUp() override
    {
        // Bent, swung and twisted arms and legs.
        HumanPose pose;
        const int muscles[] = {18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32,
                               36, 37, 38, 39, 40, 41, 42, 45, 46, 47, 48, 49, 50, 51};
        float v = 0.35f;
        for (int m : muscles)
        {
            pose.m_DoFArray[m] = v;
            v = -v * 1.13f;
            if (std::fabs(v) > 0.8f)
                v *= 0.4f;
        }
        SkeletonPoseCopy(humanoid.defaultPose(), local);
        HumanPoseToSkeletonRotations(humanoid.human(), pose, local);
        Globals();
    }
    void Globals() { SkeletonPoseComputeGlobal(humanoid.skeleton(), local, global); }
    const Axes& AxesOf(int bone) const { return *NodeAxes(humanoid.skeleton(), humanoid.node(bone)); }
    float4 GlobalQ(int bone) const { return global->m_X[humanoid.node(bone)].q; }
    float4 LocalQ(int bone) const { return local->m_X[humanoid.node(bone)].q; }
    // Direction of the bone's axis in avatar space.
    float4 BoneAxis(int bone) const
    {
        return quatRotate(quatNormalize(quatMul(GlobalQ(bone), AxesOf(bone).m_PostQ)), float4(1, 0, 0, 0));
    }
    float4 Muscles(int bone) const { return RotationToMuscles(humanoid.skeleton(), local, humanoid.node(bone)); }
};

TEST_F(TwistFixture, DistributeKeepsTheChildAndScalesTheParentsTwist)
{
    // Amount 1: both bones stay.
    const float4 a0 = LocalQ(kLeftLowerArm), b0 = LocalQ(kLeftHand);
    TwistDistribute(humanoid.human(), local, scratch, kLeftLowerArm, kLeftHand, float4::Splat(1.0f));
    ExpectSameRotation(LocalQ(kLeftLowerArm), a0, 5e-4f);
    ExpectSameRotation(LocalQ(kLeftHand), b0, 5e-4f);

    // Amount 0: the upper arm loses its twist about its axis; the lower arm
    // takes it up and keeps its orientation.
    SetUp();
    const float4 before = Muscles(kLeftUpperArm);
    ASSERT_GT(std::fabs(before.x), 0.1f);
    const float4 lowerArm = GlobalQ(kLeftLowerArm);
    const float4 axis = BoneAxis(kLeftUpperArm);
    const float4 localLower = LocalQ(kLeftLowerArm);
    TwistDistribute(humanoid.human(), local, scratch, kLeftUpperArm, kLeftLowerArm, float4::Splat(0.0f));
    Globals();
    EXPECT_NEAR(Muscles(kLeftUpperArm).x, 0.0f, 0.01f);
    EXPECT_LT(DirectionAngle(BoneAxis(kLeftUpperArm), axis), 1e-3f);
    ExpectSameRotation(GlobalQ(kLeftLowerArm), lowerArm, 1e-5f);
    EXPECT_GT(gaitworktest::RotationAngle(LocalQ(kLeftLowerArm), localLower), 0.05f);
}

TEST_F(TwistFixture, HumanTwistKeepsEveryHandAndFoot)
{
    const int ends[] = {kLeftHand, kRightHand, kLeftFoot, kRightFoot};
    float4 before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = GlobalQ(ends[i]);
    const float upperArmTwist = Muscles(kRightUpperArm).x;
    const float4 upperArmAxis = BoneAxis(kRightUpperArm);

    HumanTwist(humanoid.human(), local, scratch);
    Globals();
    for (int i = 0; i < 4; ++i)
        ExpectSameRotation(GlobalQ(ends[i]), before[i], 2e-5f);
    // The upper arm keeps half of its twist (the human's amount) and its axis.
    EXPECT_NEAR(Muscles(kRightUpperArm).x, 0.5f * upperArmTwist, 0.02f);
    EXPECT_LT(DirectionAngle(BoneAxis(kRightUpperArm), upperArmAxis), 1e-3f);
}

TEST_F(TwistFixture, CorrectActsOnlyFromTheStopAngle)
{
    const int32_t hand = humanoid.node(kLeftHand);
    const Axes& handAxes = AxesOf(kLeftHand);
    auto twistHand = [&](float degrees) {
        SetUp();
        local->m_X[hand].q = quatNormalize(quatMul(handAxes.m_PreQ, quatMul(AxisAngle(1, 0, 0, degrees * 0.0174532925f),
                                                                            quatConj(handAxes.m_PostQ))));
        Globals();
    };

    // 0.04 degrees: below the stop angle, nothing moves.
    twistHand(0.04f);
    SkeletonPose* kept = humanoid.NewPose();
    SkeletonPoseCopy(local, kept);
    TwistCorrect(humanoid.human(), local, scratch, kLeftLowerArm, kLeftHand, 1, 0.05f);
    for (uint32_t i = 0; i < humanoid.skeleton()->m_Count; ++i)
        EXPECT_EQ(local->m_X[i].q, kept->m_X[i].q) << i;

    // 20 degrees: the lower arm loses its twist, the hand keeps its
    // orientation and the lower arm its axis.
    for (int iterations : {1, 3})
    {
        twistHand(20.0f);
        const float4 handQ = GlobalQ(kLeftHand);
        const float4 axis = BoneAxis(kLeftLowerArm);
        ASSERT_GT(std::fabs(Muscles(kLeftLowerArm).x), 0.1f);
        TwistCorrect(humanoid.human(), local, scratch, kLeftLowerArm, kLeftHand, iterations, 0.05f);
        Globals();
        ExpectSameRotation(GlobalQ(kLeftHand), handQ, 1e-5f);
        EXPECT_LT(DirectionAngle(BoneAxis(kLeftLowerArm), axis), 1e-3f) << iterations;
        if (iterations == 1)
        {
            EXPECT_NEAR(Muscles(kLeftLowerArm).x, 0.0f, 0.01f);
        }
    }
}
} // namespace
