// A human pose turned into a pose of the humanoid skeleton: root and goals
// in avatar space, bones from muscles, hips placed under the body.
#include "GaitworkBuilder.h"
#include "HumanoidBuilder.h"
#include "RotationExpect.h"
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/MuscleSpace.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace gaitwork;
using gaitworktest::AxisAngle;
using gaitworktest::ExpectNear4;
using gaitworktest::ExpectSameRotation;
using gaitworktest::Humanoid;

namespace
{
// Moderate muscles and goals around a standing body.
HumanPose StandingPose(float seed)
{
    HumanPose pose;
    pose.m_RootX.t = float4(0.2f * seed, 0.95f, -0.4f * seed, 0.0f);
    pose.m_RootX.q = AxisAngle(0.1f, 1.0f, 0.2f, 0.6f * seed);
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        goal.m_X.t = float4(0.3f * float(g) - 0.5f, 0.1f + 0.4f * float(g), 0.2f * seed, 0.0f);
        goal.m_X.q = AxisAngle(1.0f, float(g), -seed, 0.3f + 0.2f * float(g));
        goal.m_X.s = float4(1.0f + 0.1f * float(g), 1.0f, 1.2f, 1.0f);
        goal.m_WeightT = 0.25f * float(g);
        goal.m_HintT = float4(float(g), 1.0f, 2.0f, 0.0f);
    }
    for (int i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = std::sin(float(i) * 1.7f + seed) * 0.6f;
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = std::cos(float(i) + seed) * 0.5f;
        pose.m_RightHandPose.m_DoFArray[i] = std::sin(float(i) - seed) * 0.5f;
    }
    return pose;
}

struct HumanSkeletonPoseFixture : ::testing::Test
{
    Humanoid humanoid;
    SkeletonPose* local = humanoid.NewPose();
    SkeletonPose* global = humanoid.NewPose();

    float FootLength(int bone) const { return NodeAxes(humanoid.skeleton(), humanoid.node(bone))->m_Length; }
};

TEST_F(HumanSkeletonPoseFixture, IdentityPlacementKeepsRootAndGoalsAndPutsTheBodyOnTheRoot)
{
    const HumanPose source = StandingPose(0.5f);
    // The copy takes transforms and muscles: the output's own weights and
    // hints stay.
    HumanPose output;
    for (HumanGoal& goal : output.m_GoalArray)
    {
        goal.m_WeightT = 0.9f;
        goal.m_HintT = float4(7, 7, 7, 0);
    }
    HumanPoseToSkeletonPose(humanoid.human(), source, nullptr, xform(), output, local, global);

    ExpectNear4(output.m_RootX.t, source.m_RootX.t, 1e-6f);
    ExpectNear4(output.m_RootX.q, source.m_RootX.q, 1e-6f);
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        const xform& in = source.m_GoalArray[g].m_X;
        const xform& out = output.m_GoalArray[g].m_X;
        ExpectNear4(out.q, in.q, 1e-6f);
        EXPECT_EQ(out.s, in.s);
        EXPECT_EQ(output.m_GoalArray[g].m_WeightT, 0.9f);
        EXPECT_EQ(output.m_GoalArray[g].m_HintT, float4(7, 7, 7, 0));
        float4 expected = in.t;
        if (g < kLeftHandGoal) // the feet move back along their own X axis by the foot's length
            expected = in.t - quatRotate(in.q, float4(in.s.x * FootLength(g == 0 ? kLeftFoot : kRightFoot), 0, 0, 0));
        ExpectNear4(out.t, expected, 1e-5f);
    }

    // The skeleton root is the output root; the body of the finished pose
    // stands on it. The body rotation is taken from a frame that is not
    // orthonormal when the legs and arms are not square to the spine, so it
    // turns with the pose only approximately; a symmetric pose keeps it
    // exactly.
    EXPECT_EQ(local->m_X[0].t, output.m_RootX.t);
    SkeletonPoseComputeGlobal(humanoid.skeleton(), local, global);
    const xform body = HumanComputeBodyTransform(humanoid.human(), global);
    ExpectNear4(body.t, output.m_RootX.t, 1e-5f);
    ExpectSameRotation(body.q, output.m_RootX.q, 1e-3f);
    HumanPose symmetric = source;
    for (float& m : symmetric.m_DoFArray)
        m = 0.0f;
    HumanPose placed;
    HumanPoseToSkeletonPose(humanoid.human(), symmetric, nullptr, xform(), placed, local, global);
    SkeletonPoseComputeGlobal(humanoid.skeleton(), local, global);
    const xform symmetricBody = HumanComputeBodyTransform(humanoid.human(), global);
    ExpectNear4(symmetricBody.t, source.m_RootX.t, 1e-5f);
    ExpectSameRotation(symmetricBody.q, source.m_RootX.q, 1e-5f);
    // And its bones carry the pose's muscles.
    HumanPoseToSkeletonPose(humanoid.human(), source, nullptr, xform(), output, local, global);
    const float4 knee = RotationToMuscles(humanoid.skeleton(), local, humanoid.node(kLeftLowerLeg));
    EXPECT_NEAR(knee.z, source.m_DoFArray[21], 5e-4f);
    EXPECT_NEAR(knee.x, source.m_DoFArray[22], 5e-4f);
}

TEST_F(HumanSkeletonPoseFixture, HumanScaleStretchesPositionsBeforeThePlacement)
{
    humanoid.human().m_Scale = 2.0f;
    xform x;
    x.t = float4(5.0f, 0.0f, -3.0f, 0.0f);
    x.q = AxisAngle(0.0f, 1.0f, 0.0f, 1.2f);
    x.s = float4(1.5f, 1.5f, 1.5f, 1.0f);
    const HumanPose source = StandingPose(-0.7f);
    HumanPose output;
    HumanPoseToSkeletonPose(humanoid.human(), source, nullptr, x, output, local, global);

    auto distance = [&](const float4& t) {
        const float4 d = t - x.t;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    auto norm = [](const float4& t) { return std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z); };
    EXPECT_NEAR(distance(output.m_RootX.t), 1.5f * 2.0f * norm(source.m_RootX.t), 1e-4f);
    for (int g = kLeftHandGoal; g <= kRightHandGoal; ++g)
        EXPECT_NEAR(distance(output.m_GoalArray[g].m_X.t), 1.5f * 2.0f * norm(source.m_GoalArray[g].m_X.t), 1e-4f);
    for (int g = 0; g < kHumanGoalCount; ++g)
        ExpectNear4(output.m_GoalArray[g].m_X.s, x.s * source.m_GoalArray[g].m_X.s, 1e-6f); // x's scale, not k
    EXPECT_EQ(output.m_RootX.s, x.s);
}

TEST_F(HumanSkeletonPoseFixture, SecondPoseGivesBonesAndGoalsWhileTheHipsFollowTheFirst)
{
    const HumanPose first = StandingPose(0.4f);
    const HumanPose second = StandingPose(-1.1f);
    xform x;
    x.t = float4(1, 0, 2, 0);
    HumanPose both, onlyFirst, onlySecond;
    SkeletonPose* localFirst = humanoid.NewPose();
    SkeletonPose* localSecond = humanoid.NewPose();
    HumanPoseToSkeletonPose(humanoid.human(), first, &second, x, both, local, global);
    HumanPoseToSkeletonPose(humanoid.human(), first, nullptr, x, onlyFirst, localFirst, global);
    HumanPoseToSkeletonPose(humanoid.human(), second, nullptr, x, onlySecond, localSecond, global);

    const int32_t hips = humanoid.node(kHips);
    EXPECT_EQ(local->m_X[hips].t, localFirst->m_X[hips].t);
    EXPECT_EQ(local->m_X[hips].q, localFirst->m_X[hips].q);
    EXPECT_NE(local->m_X[hips].q, localSecond->m_X[hips].q);
    EXPECT_EQ(local->m_X[0].t, localFirst->m_X[0].t); // the first pose's root
    for (uint32_t i = 1; i < humanoid.skeleton()->m_Count; ++i)
    {
        if (int32_t(i) != hips)
        {
            EXPECT_EQ(local->m_X[i].q, localSecond->m_X[i].q) << i;
        }
    }
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        EXPECT_EQ(both.m_GoalArray[g].m_X.t, onlySecond.m_GoalArray[g].m_X.t);
    }
    for (int i = 0; i < kHumanMuscleCount; ++i)
        EXPECT_EQ(both.m_DoFArray[i], onlySecond.m_DoFArray[i]);
}
} // namespace
