// Inverse kinematics of the humanoid: look-at with its clamp, limb goals
// (stretch, two-bone solution, hint) and goal rotations.
#include "GaitworkBuilder.h"
#include "HumanoidBuilder.h"
#include "RotationExpect.h"
#include "animator/gaitwork/HumanIK.h"
#include "animator/gaitwork/MuscleSpace.h"
#include "animator/gaitwork/VectorOps.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using namespace gaitwork;
using gaitworktest::AxisAngle;
using gaitworktest::DirectionAngle;
using gaitworktest::ExpectNear4;
using gaitworktest::ExpectSameRotation;
using gaitworktest::Humanoid;
using gaitworktest::HumanoidOptions;
using gaitworktest::RotationAngle;

namespace
{
// Pi / 180. Multiplying by it turns degrees into radians (90 gives about 1.5708), dividing turns a
// measured angle back into degrees.
const float kToRadians = 0.0174532925f;

// Only x, y and z count. The w component is ignored, so the length does not depend on what a
// position carries there.
float LimbLength(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A neutral human pose (knees and elbows bent, see the builder) standing at
// the origin, as the controller hands it to the inverse kinematics.
struct HumanIKFixture : ::testing::Test
{
    std::unique_ptr<Humanoid> humanoid;
    // Rotations and positions relative to the parent node. HumanIK works on this pose, and global
    // is derived from it.
    SkeletonPose* local = nullptr;
    // Goes stale as soon as local changes. Pos, Frame, HeadAim and EyeMiddle all read it, so
    // Globals has to run first.
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    HumanPose pose;

    void SetUp() override { Make(HumanoidOptions()); }
    // Also serves as the reset between cases: the humanoid, the three skeleton poses and the human
    // pose are all replaced, so no goal, look-at weight or solved rotation carries over. Pointers
    // and positions taken before the call belong to the former humanoid.
    void Make(const HumanoidOptions& options)
    {
        humanoid = std::make_unique<Humanoid>(options);
        local = humanoid->NewPose();
        global = humanoid->NewPose();
        scratch = humanoid->NewPose();
        pose = HumanPose();
        pose.m_RootX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
        HumanPose placed;
        HumanPoseToSkeletonPose(humanoid->human(), pose, nullptr, xform(), placed, local, global);
        // Derives global from the local pose just written, so that the two agree before a test
        // reads its first position.
        Globals();
    }
    void Globals() { SkeletonPoseComputeGlobal(humanoid->skeleton(), local, global); }
    // Applies whatever goals, hints and look-at the test has put into pose, then refreshes global.
    // A value needed for a before-and-after comparison must be read before this call.
    void Solve()
    {
        HumanIK(humanoid->human(), pose, local, global, scratch);
        Globals();
    }
    int32_t Node(int bone) const { return humanoid->node(bone); }
    float4 Pos(int bone) const { return global->m_X[Node(bone)].t; }
    // The bone must have axes, since the returned pointer is dereferenced directly.
    const Axes& AxesOf(int bone) const { return *NodeAxes(humanoid->skeleton(), Node(bone)); }
    // The node's global rotation followed by its axes' post-rotation. Goal rotations are given in
    // this frame, not in that of the bare node, which is why the goal rotation test builds its
    // targets from it.
    float4 Frame(int bone) const { return quatNormalize(quatMul(global->m_X[Node(bone)].q, AxesOf(bone).m_PostQ)); }
    // The aim is the negative y axis of the head's frame. In the starting pose this comes to +z,
    // which the look-at clamp test confirms before relying on it.
    float4 HeadAim() const { return -quatRotate(Frame(kHead), float4(0, 1, 0, 0)); }
    // Needs a humanoid built with both eyes. The test that builds one without them uses the head's
    // position instead.
    float4 EyeMiddle() const { return (Pos(kLeftEye) + Pos(kRightEye)) * 0.5f; }
};

// In m_LookAtWeight x is the clamp weight, y the body's and z the head's. Only the head turns
// here, so its aim alone shows what the clamp does.
TEST_F(HumanIKFixture, LookAtClampPullsTargetsTowardTheAimByItsWeight)
{
    const float4 startAim = HeadAim();
    ExpectNear4(startAim, float4(0, 0, 1, 0), 1e-5f);
    const float4 origin = EyeMiddle();
    struct Case
    {
        // At 1 the head must stop short of the target; close to 0 it must reach it, even at 150
        // degrees.
        float clampWeight;
        float degrees; // target's angle from the aim, to the left
    };
    const Case cases[] = {{1.0f, 90.0f}, {1.0f, 150.0f}, {1e-4f, 45.0f}, {1e-4f, 90.0f}, {1e-4f, 150.0f}};
    for (const Case& c : cases)
    {
        // Starts each case from the untouched pose. Since the pose is rebuilt the same way,
        // startAim and origin stay valid.
        SetUp();
        const float a = c.degrees * kToRadians;
        // Turns +z toward -x by the angle: 90 degrees gives (-1, 0, 0), and 150 gives about (-0.5,
        // 0, -0.87), which is behind the head.
        const float4 direction(-std::sin(a), 0.0f, std::cos(a), 0.0f);
        pose.m_LookAtPosition = origin + direction * 6.0f;
        pose.m_LookAtWeight = float4(c.clampWeight, 0.0f, 1.0f, 0.0f);
        Solve();
        const float turned = DirectionAngle(HeadAim(), startAim) / kToRadians;
        // Measured from where the eyes are after solving. Turning the head moves them, so the line
        // from the old origin would no longer be the line of sight.
        const float miss = DirectionAngle(HeadAim(), pose.m_LookAtPosition - EyeMiddle()) / kToRadians;
        if (c.clampWeight == 1.0f)
        {
            // Held back well short of the target.
            EXPECT_LT(turned, c.degrees - 20.0f) << c.degrees;
            // Both sides are checked: for the target at 90 degrees the head may turn less than 70
            // and must still miss by more than 20.
            EXPECT_GT(miss, 20.0f) << c.degrees;
        }
        else
        {
            EXPECT_LT(miss, 2.0f) << c.degrees;
        }
    }
}

// With the target exactly opposite the aim there is no single shortest turn, as any axis across
// the aim would do. The solver must then leave every node's rotation as it was.
TEST_F(HumanIKFixture, LookAtATargetRightBehindKeepsTheAim)
{
    // The body aims from the head and the head from between the eyes: with
    // eyes the head alone, without them body and head.
    for (bool eyes : {true, false})
    {
        HumanoidOptions options;
        options.eyes = eyes;
        Make(options);
        // Copied before solving, as Solve changes local in place.
        SkeletonPose* before = humanoid->NewPose();
        SkeletonPoseCopy(local, before);
        const float4 origin = eyes ? EyeMiddle() : Pos(kHead);
        pose.m_LookAtPosition = origin - HeadAim() * 5.0f;
        // The target is exactly opposite only as seen from origin. With eyes that is the point
        // between them, so the body, which aims from the head, gets weight 0; without eyes both
        // aim from the head and both can take part.
        pose.m_LookAtWeight = float4(0.5f, eyes ? 0.0f : 1.0f, 1.0f, 0.0f);
        Solve();
        for (uint32_t i = 0; i < humanoid->skeleton()->m_Count; ++i)
            ExpectSameRotation(local->m_X[i].q, before->m_X[i].q, 1e-4f);
    }
}

TEST_F(HumanIKFixture, WithoutAChestTheSpineTakesTheWholeBodyWeight)
{
    // Indexed by chest: 0 holds the turn without a chest, 1 the turn with one.
    float spineTurn[2];
    for (int chest = 0; chest < 2; ++chest)
    {
        HumanoidOptions options;
        options.chest = chest == 1;
        Make(options);
        const float4 spineBefore = local->m_X[Node(kSpine)].q;
        const float a = 60.0f * kToRadians;
        pose.m_LookAtPosition = Pos(kHead) + float4(std::sin(a), 0.0f, std::cos(a), 0.0f) * 10.0f;
        // Body weight only, with hardly any clamp, so the head's aim can change only through the
        // bones below it.
        pose.m_LookAtWeight = float4(1e-4f, 1.0f, 0.0f, 0.0f);
        Solve();
        // The body alone brings the head's aim onto the target.
        EXPECT_LT(DirectionAngle(HeadAim(), pose.m_LookAtPosition - Pos(kHead)) / kToRadians, 1.0f) << chest;
        spineTurn[chest] = RotationAngle(local->m_X[Node(kSpine)].q, spineBefore);
    }
    // The target lies 60 degrees to the side, and without a chest the spine has to make that whole
    // turn alone.
    EXPECT_NEAR(spineTurn[0] / kToRadians, 60.0f, 2.0f);
    // With a chest the spine turns about half way and the chest the rest.
    EXPECT_NEAR(spineTurn[1] / spineTurn[0], 0.5f, 0.1f);
}

TEST_F(HumanIKFixture, LimbsReachTheirGoalsAndStraightenAtFullLength)
{
    // a and b are the bone lengths of the upper and lower arm; their sum is the reach of the
    // straight, unstretched arm.
    const float a = LimbLength(Pos(kLeftLowerArm) - Pos(kLeftUpperArm));
    const float b = LimbLength(Pos(kLeftHand) - Pos(kLeftLowerArm));
    ASSERT_LT(LimbLength(Pos(kLeftHand) - Pos(kLeftUpperArm)), 0.9f * (a + b)); // bent to start with
    // (-1, -1, 0.5) has length sqrt(2.25) = 1.5, so the factor makes it a unit vector and the
    // distances below hold exactly.
    const float4 direction = float4(-1.0f, -1.0f, 0.5f, 0.0f) * (1.0f / 1.5f);
    struct Case
    {
        // distance is where the goal lies and length where the hand must end up, both as multiples
        // of a + b. With a stretch of 0.05 and a goal at 1.5 the hand stops at 1.05.
        float stretch, distance, length;
    };
    const Case cases[] = {
        {0.0f, 0.8f, 0.8f},    // within reach: reached
        {0.0f, 1.0f, 1.0f},    // at full length: straight
        {0.0f, 1.5f, 1.0f},    // beyond: straight toward it, no longer
        {0.05f, 1.5f, 1.05f},  // stretch lengthens both bones
    };
    for (const Case& c : cases)
    {
        SetUp();
        // Has to follow SetUp, which builds a new humanoid.
        humanoid->human().m_ArmStretch = c.stretch;
        const float4 top = Pos(kLeftUpperArm);
        HumanGoal& goal = pose.m_GoalArray[kLeftHandGoal];
        goal.m_X.t = top + direction * ((a + b) * c.distance);
        goal.m_WeightT = 1.0f;
        Solve();
        const float4 reach = Pos(kLeftHand) - top;
        EXPECT_NEAR(LimbLength(reach), (a + b) * c.length, 1e-3f) << c.distance << " " << c.stretch;
        EXPECT_LT(DirectionAngle(reach, direction), 1e-3f) << c.distance;
        // The shoulder is the fixed end of the limb: even a goal out of reach must not drag it
        // along.
        ExpectNear4(Pos(kLeftUpperArm), top, 1e-6f);
    }

    // Both feet at once, the hands left alone.
    SetUp();
    const float4 leftFoot = Pos(kLeftFoot) + float4(-0.05f, 0.15f, 0.2f, 0.0f);
    const float4 rightFoot = Pos(kRightFoot) + float4(0.02f, 0.05f, -0.15f, 0.0f);
    const float4 hand = Pos(kRightHand);
    pose.m_GoalArray[kLeftFootGoal].m_X.t = leftFoot;
    pose.m_GoalArray[kLeftFootGoal].m_WeightT = 1.0f;
    pose.m_GoalArray[kRightFootGoal].m_X.t = rightFoot;
    pose.m_GoalArray[kRightFootGoal].m_WeightT = 1.0f;
    Solve();
    ExpectNear4(Pos(kLeftFoot), leftFoot, 2e-3f);
    ExpectNear4(Pos(kRightFoot), rightFoot, 2e-3f);
    // Zero tolerance: with the hands' goal weights at 0, solving the feet must not change the hand
    // at all.
    ExpectNear4(Pos(kRightHand), hand, 0.0f);
}

TEST_F(HumanIKFixture, HalfWeightMovesTheMiddleHalfWayAndTheTopMostOfTheWay)
{
    const Skeleton* skeleton = humanoid->skeleton();
    const int32_t top = Node(kRightUpperArm), middle = Node(kRightLowerArm), end = Node(kRightHand);
    const float4 goal = Pos(kRightUpperArm) + float4(0.2f, -0.3f, 0.25f, 0.0f);
    const float4 top0 = local->m_X[top].q, middle0 = local->m_X[middle].q;

    SkeletonPose* full = humanoid->NewPose();
    SkeletonPose* fullGlobal = humanoid->NewPose();
    SkeletonPoseCopy(local, full);
    SkeletonPoseCopy(global, fullGlobal);
    // The reference solution at full weight, made on copies so that local still holds the starting
    // pose for the half-weight run.
    TwoBoneIK(float4::Splat(1.0f), skeleton, top, middle, end, goal, full, fullGlobal);
    const float4 solved = full->m_X[middle].q;
    // The elbow must turn noticeably at full weight, or the halfway checks below would pass
    // without showing anything.
    ASSERT_GT(RotationAngle(solved, middle0), 0.1f);

    TwoBoneIK(float4::Splat(0.5f), skeleton, top, middle, end, goal, local, global);
    const float4 half = local->m_X[middle].q;
    EXPECT_NEAR(RotationAngle(middle0, half), RotationAngle(half, solved), 1e-3f);
    ExpectSameRotation(half, quatLerpAligned(middle0, solved, 0.5f), 1e-5f);

    // The top's full turn from where it started, with the middle as it is now.
    SkeletonPose* aimed = humanoid->NewPose();
    SkeletonPoseCopy(local, aimed);
    aimed->m_X[top].q = top0;
    // Overwrites global with the aimed pose. From here on it no longer matches local, which keeps
    // the half-weight result.
    SkeletonPoseComputeGlobal(skeleton, aimed, global);
    // The shortest turn that brings the line from shoulder to hand onto the line from shoulder to
    // goal.
    const float4 turn = quatFromTo(global->m_X[end].t - global->m_X[top].t, goal - global->m_X[top].t);
    const float4 parent = global->m_X[skeleton->m_Node[top].m_ParentId].q;
    // Applies the turn in global space, then takes the parent's rotation off again, which gives a
    // local rotation comparable with local->m_X[top].q.
    const float4 fullTop = quatNormalize(quatMul(quatConj(parent), quatMul(turn, global->m_X[top].q)));
    // 0.0625 is 0.5 to the fourth power: at half weight one sixteenth of the start remains and the
    // top covers fifteen sixteenths of its turn.
    ExpectSameRotation(local->m_X[top].q, quatLerpAligned(fullTop, top0, 0.0625f), 1e-5f);
    EXPECT_NEAR(RotationAngle(top0, local->m_X[top].q) / RotationAngle(top0, fullTop), 0.9375f, 0.01f);
}

TEST_F(HumanIKFixture, HintTurnsTheElbowTowardItUnlessTheLimbIsStraight)
{
    const Skeleton* skeleton = humanoid->skeleton();
    const int32_t top = Node(kLeftUpperArm), middle = Node(kLeftLowerArm), end = Node(kLeftHand);

    // Straight arm (the T-pose): the elbow lies on the limb axis.
    SkeletonPoseCopy(humanoid->defaultPose(), local);
    Globals();
    SkeletonPose* before = humanoid->NewPose();
    SkeletonPoseCopy(local, before);
    // Called directly first, then again through Solve by way of the goal's hint. Neither may
    // change anything, since an elbow on the axis has no side that could be turned toward the
    // hint.
    LimbHint(1.0f, 0.05f, skeleton, top, middle, end, Pos(kLeftUpperArm) + float4(0, -1, 0, 0), local, global);
    pose.m_GoalArray[kLeftHandGoal].m_HintT = Pos(kLeftLowerArm) + float4(0, -1, 0, 0);
    pose.m_GoalArray[kLeftHandGoal].m_HintWeightT = 1.0f;
    Solve();
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        // Exact equality: the straight limb must be left alone, not turned by a tiny amount.
        EXPECT_EQ(local->m_X[i].q, before->m_X[i].q) << i;
        EXPECT_EQ(local->m_X[i].t, before->m_X[i].t) << i;
    }

    // Bent arm: the elbow turns about the shoulder-hand axis toward the hint.
    SetUp();
    const float4 shoulder = Pos(kLeftUpperArm), hand = Pos(kLeftHand);
    const float4 axis = (hand - shoulder) * (1.0f / LimbLength(hand - shoulder));
    // Takes away the part of the offset that runs along the axis and leaves the part pointing away
    // from it. With axis (1, 0, 0) an offset of (2, 3, 0) becomes (0, 3, 0). Comparing these parts
    // gives the angle of turn about the axis.
    auto outward = [&](const float4& p) {
        const float4 d = p - shoulder;
        const float along = d.x * axis.x + d.y * axis.y + d.z * axis.z;
        return d - axis * along;
    };
    const float4 hint = Pos(kLeftLowerArm) + float4(0.0f, -0.5f, 0.0f, 0.0f);
    const float startAngle = DirectionAngle(outward(Pos(kLeftLowerArm)), outward(hint));
    // About 17 degrees at least, so that ending below 0.01 radians shows a real turn.
    ASSERT_GT(startAngle, 0.3f);
    pose.m_GoalArray[kLeftHandGoal].m_HintT = hint;
    // The goal's position weight stays 0, so the hint has to work without a hand target.
    pose.m_GoalArray[kLeftHandGoal].m_HintWeightT = 1.0f;
    Solve();
    EXPECT_LT(DirectionAngle(outward(Pos(kLeftLowerArm)), outward(hint)), 0.01f);
    ExpectNear4(Pos(kLeftHand), hand, 1e-4f); // turned about the axis: the hand stays
}

TEST_F(HumanIKFixture, GoalRotationsSetTheEndFrameAndKeepTheMiddleAxis)
{
    // The extra turn is multiplied on the left, so it is made in global space on top of the foot's
    // present frame.
    const float4 wanted = quatNormalize(quatMul(AxisAngle(0.2f, 1.0f, 0.3f, 0.9f), Frame(kLeftFoot)));
    const float4 kneeAxis = quatRotate(Frame(kLeftLowerLeg), float4(1, 0, 0, 0));
    pose.m_GoalArray[kLeftFootGoal].m_X.q = wanted;
    pose.m_GoalArray[kLeftFootGoal].m_WeightR = 1.0f;
    const float4 halfWanted = quatNormalize(quatMul(AxisAngle(1.0f, 0.0f, 0.0f, 0.6f), Frame(kRightHand)));
    // Read before solving, as the start of the half-weight blend checked at the end.
    const float4 handBefore = Frame(kRightHand);
    pose.m_GoalArray[kRightHandGoal].m_X.q = halfWanted;
    pose.m_GoalArray[kRightHandGoal].m_WeightR = 0.5f;
    Solve();
    ExpectSameRotation(Frame(kLeftFoot), wanted, 1e-4f);
    // The lower leg may take up part of the foot's turn, but only by twisting in a way that leaves
    // its x axis, the knee's hinge, where it was.
    EXPECT_LT(DirectionAngle(quatRotate(Frame(kLeftLowerLeg), float4(1, 0, 0, 0)), kneeAxis), 1e-3f);
    // The goal is 0.6 radians away, so at half weight the hand ends 0.3 radians from where it
    // began.
    ExpectSameRotation(Frame(kRightHand), quatLerpAligned(handBefore, halfWanted, 0.5f), 1e-4f);
}
} // namespace
