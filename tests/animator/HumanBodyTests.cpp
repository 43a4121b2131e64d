// Body-level computations of a humanoid: centres and body transform, body
// orientation, muscles of absent bones, muscles to bone rotations, the goal
// tables and the checks on a human description.
#include "GaitworkBuilder.h"
#include "HumanoidBuilder.h"
#include "RotationExpect.h"
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/MuscleSpace.h"
#include "tests/support/LogCapture.h"
#include <gtest/gtest.h>
#include <cmath>
#include <array>
#include <vector>

using namespace gaitwork;
using gaitworktest::AxisAngle;
using gaitworktest::ExpectNear4;
using gaitworktest::ExpectSameRotation;
using gaitworktest::Humanoid;
using gaitworktest::HumanoidOptions;

namespace
{

TEST(HumanBody, MusclesOfAbsentBonesFoldIntoTheirNeighbours)
{
    // Each case drops at most one optional bone, so a wrong fold can be traced to that bone.
    struct Case
    {
        const char* what;
        HumanoidOptions options;
        // (from, into, factor) triples; the from muscles become 0.
        std::vector<std::array<float, 3>> folds;
    };
    HumanoidOptions noNeck, noChest, noLeft, noRight;
    noNeck.neck = false;
    noChest.chest = false;
    noLeft.leftShoulder = false;
    noRight.rightShoulder = false;
    const Case cases[] = {
        {"every bone", HumanoidOptions(), {}},
        {"no neck", noNeck, {{6, 9, 1}, {7, 10, 1}, {8, 11, 1}}},
        {"no chest", noChest, {{3, 0, 1}, {4, 1, 1}, {5, 2, 1}}},
        {"no left shoulder", noLeft, {{34, 36, 0.15f}, {35, 37, 0.28125f}}},
        {"no right shoulder", noRight, {{43, 45, 0.15f}, {44, 46, 0.28125f}}},
    };
    for (const Case& c : cases)
    {
        Humanoid humanoid(c.options);
        const HumanPose before = gaitworktest::MakePose(0.3f);
        HumanPose pose = before;
        HumanAdjustForMissingBones(humanoid.human(), pose);
        // The expectation starts as a full copy, so muscles that no fold names are checked to be
        // unchanged.
        float expected[kHumanMuscleCount];
        for (int i = 0; i < kHumanMuscleCount; ++i)
            expected[i] = before.m_DoFArray[i];
        for (const auto& f : c.folds)
        {
            // The source value comes from the untouched pose. Without a neck, muscle 9 becomes its
            // own value plus all of muscle 6, and 6 becomes 0; without a left shoulder, muscle 36
            // gains only 0.15 of muscle 34.
            expected[int(f[1])] += before.m_DoFArray[int(f[0])] * f[2];
            expected[int(f[0])] = 0.0f;
        }
        for (int i = 0; i < kHumanMuscleCount; ++i)
            EXPECT_FLOAT_EQ(pose.m_DoFArray[i], expected[i]) << c.what << " muscle " << HumanMuscleName(i);
    }
}

TEST(HumanBody, OrientationFollowsTheBodyAndUndoesTheReferenceRotation)
{
    const float pi = 3.14159265f;
    // The four forms of the frame rotation: no turn, half turns about Y, Z
    // and X, and a turn in general.
    const float4 turns[] = {kQuatIdentity, AxisAngle(0, 1, 0, pi), AxisAngle(0, 0, 1, pi), AxisAngle(1, 0, 0, pi),
                            AxisAngle(0.3f, 1.0f, -0.6f, 2.2f)};
    // The second reference is a real turn, because with the identity alone a forgotten or
    // unconjugated reference would go unnoticed.
    const float4 references[] = {kQuatIdentity, AxisAngle(0, 1, 0, 0.8f)};
    for (const float4& g : references)
    {
        HumanoidOptions options;
        options.referenceRotation = g;
        Humanoid humanoid(options);
        SkeletonPose *local, *global;
        humanoid.NewDefaultPoses(local, global);
        // Legs along -x and +x, arms above them, facing +z.
        ExpectSameRotation(HumanBodyOrientation(humanoid.human(), global), quatConj(g));
        for (const float4& r : turns)
        {
            // Only the root's local transform changes; the whole body follows through the global
            // pose. The offset must not affect the orientation.
            local->m_X[0].q = r;
            local->m_X[0].t = float4(3, -1, 2, 0);
            // The orientation is read from the global pose, which stays at the previous turn until
            // it is computed again.
            SkeletonPoseComputeGlobal(humanoid.skeleton(), local, global);
            // The undone reference stands on the right, so it applies before the root turn. With
            // no root turn this reduces to the conjugate checked above.
            ExpectSameRotation(HumanBodyOrientation(humanoid.human(), global), quatNormalize(quatMul(r, quatConj(g))));
        }
    }
}

TEST(HumanBody, BodyTransformIsTheCentreOfMassWithUnitScale)
{
    Humanoid humanoid;
    const Human& human = humanoid.human();
    SkeletonPose *local, *global;
    humanoid.NewDefaultPoses(local, global);
    // Reads the global pose at the time of the call, so positions wanted from the default pose
    // must be taken before the root is changed below.
    auto pos = [&](int bone) { return global->m_X[humanoid.node(bone)].t; };

    // The left lower arm's centre lies between the upper arm and the hand,
    // the right one's between the lower arm and the hand.
    ExpectNear4(HumanBoneCenter(human, global, kLeftLowerArm), (pos(kLeftUpperArm) + pos(kLeftHand)) * 0.5f);
    ExpectNear4(HumanBoneCenter(human, global, kRightLowerArm), (pos(kRightLowerArm) + pos(kRightHand)) * 0.5f);
    // The hips' centre is the mean of the three joints around them; the hips' own position does
    // not enter.
    ExpectNear4(HumanBoneCenter(human, global, kHips), (pos(kLeftUpperLeg) + pos(kRightUpperLeg) + pos(kSpine)) * (1.0f / 3.0f));
    ExpectNear4(HumanBoneCenter(human, global, kChest),
                (pos(kChest) + pos(kNeck) + pos(kLeftShoulder) + pos(kRightShoulder)) * 0.25f);
    // The head's centre is simply its own joint.
    ExpectNear4(HumanBoneCenter(human, global, kHead), pos(kHead));

    // Everything else being symmetric, only that difference moves the centre
    // off the middle plane.
    float mass = 0.0f;
    for (float m : human.m_HumanBoneMass)
        mass += m;
    // One arm's mass serves for both sides, as the masses are taken to be symmetric.
    const float armMass = human.m_HumanBoneMass[kLeftLowerArm];
    const xform body = HumanComputeBodyTransform(human, global);
    // The left arm's centre is at x = -0.44 and the right one's at 0.575. They leave 0.135 instead
    // of cancelling, weighted by one lower arm's share of the total mass.
    EXPECT_NEAR(body.t.x, armMass * ((-0.18f - 0.7f) * 0.5f + (0.45f + 0.7f) * 0.5f) / mass, 1e-5f);
    EXPECT_EQ(body.s, kScaleOne);
    ExpectSameRotation(body.q, kQuatIdentity);

    // A scaled, turned and moved root carries the body along; the scale
    // stays 1.
    local->m_X[0].t = float4(1, 2, 3, 0);
    local->m_X[0].q = AxisAngle(0, 1, 0, 0.5f);
    local->m_X[0].s = float4(2, 2, 2, 1);
    SkeletonPoseComputeGlobal(humanoid.skeleton(), local, global);
    const xform moved = HumanComputeBodyTransform(human, global);
    EXPECT_EQ(moved.s, kScaleOne);
    // The centre is a weighted mean of joint positions with weights that sum to 1, so scaling,
    // turning and moving every joint moves the centre by the same transform.
    ExpectNear4(moved.t, xformMul(local->m_X[0], body).t, 1e-5f);
    ExpectSameRotation(moved.q, local->m_X[0].q);

    // Without a chest and a neck the spine and chest centres use the arms.
    HumanoidOptions trunk;
    trunk.chest = false;
    trunk.neck = false;
    Humanoid lean(trunk);
    SkeletonPose *leanLocal, *leanGlobal;
    lean.NewDefaultPoses(leanLocal, leanGlobal);
    auto leanPos = [&](int bone) { return leanGlobal->m_X[lean.node(bone)].t; };
    // The weights 0.1, 0.45 and 0.45 sum to 1, so the centre stays a true mean that follows the
    // body wherever it moves.
    ExpectNear4(HumanBoneCenter(lean.human(), leanGlobal, kSpine),
                leanPos(kSpine) * 0.1f + (leanPos(kLeftUpperArm) + leanPos(kRightUpperArm)) * 0.45f);
}

TEST(HumanBody, WithoutBoneMassesTheBodyStandsAtTheHips)
{
    HumanoidOptions options;
    // With no masses there is no total to divide by, and a plain weighted mean would give NaN.
    options.masses = false;
    Humanoid humanoid(options);
    SkeletonPose *local, *global;
    humanoid.NewDefaultPoses(local, global);
    local->m_X[0].t = float4(0.5f, 0, -2, 0);
    SkeletonPoseComputeGlobal(humanoid.skeleton(), local, global);
    const xform body = HumanComputeBodyTransform(humanoid.human(), global);
    // Compared exactly, because the hips' position is taken over as it is and not averaged.
    EXPECT_EQ(body.t, global->m_X[humanoid.node(kHips)].t);
    EXPECT_TRUE(std::isfinite(body.q.x) && std::isfinite(body.q.w));
}

TEST(HumanBody, MusclesSetTheRotationsOfTheirBonesAndFingers)
{
    Humanoid humanoid;
    const Human& human = humanoid.human();
    SkeletonPose* local = humanoid.NewPose();
    SkeletonPose* rest = humanoid.NewPose();
    // An untouched copy of the default pose, used to reset the working pose and to compare the
    // hips with.
    SkeletonPoseCopy(humanoid.defaultPose(), rest);

    // One muscle at a time: its bone alone turns, in the lane the bone's
    // muscle table gives it.
    struct Case
    {
        int muscle, bone, lane;
    };
    // The cases reach all three lanes. Muscle 21 at 0.3, for example, has to read back from the
    // left lower leg as (0, 0, 0.3), and muscle 22 as (0.3, 0, 0).
    const Case cases[] = {{21, kLeftLowerLeg, 2}, {22, kLeftLowerLeg, 0}, {19, kLeftUpperLeg, 1}, {24, kLeftFoot, 1},
                          {8, kNeck, 0},         {44, kRightShoulder, 1}, {51, kRightHand, 1},  {25, kLeftToes, 2}};
    for (const Case& c : cases)
    {
        HumanPose pose;
        pose.m_DoFArray[c.muscle] = 0.3f;
        // Resetting for each case keeps the rotations of the previous one out of the result.
        SkeletonPoseCopy(rest, local);
        HumanPoseToSkeletonRotations(human, pose, local);
        // Converts the rotation back to muscle values, so the test checks a round trip and needs
        // no expected quaternions. The tolerance leaves room for the rounding of both conversions.
        const float4 m = RotationToMuscles(humanoid.skeleton(), local, humanoid.node(c.bone));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m[k], k == c.lane ? 0.3f : 0.0f, 2e-4f) << HumanMuscleName(c.muscle) << " lane " << k;
        // The hips are never set: they keep the rest pose.
        EXPECT_EQ(local->m_X[humanoid.node(kHips)].q, rest->m_X[humanoid.node(kHips)].q);
    }

    // Fingers: proximal (0, spread, 1 stretched), intermediate and distal
    // (0, 0, 2 and 3 stretched).
    HumanPose pose;
    // The two hands use different patterns, with periods 7 and 5 against four values per finger,
    // so swapped hands or shifted fingers show up. On the left, finger 0 starts at -0.1 and finger
    // 1 at 0.1.
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.05f * float(i % 7) - 0.1f;
        pose.m_RightHandPose.m_DoFArray[i] = 0.1f - 0.03f * float(i % 5);
    }
    HumanPoseToSkeletonRotations(human, pose, local);
    for (int side = 0; side < 2; ++side)
    {
        const Hand& hand = side == 0 ? *human.m_LeftHand : *human.m_RightHand;
        const float* v = side == 0 ? pose.m_LeftHandPose.m_DoFArray : pose.m_RightHandPose.m_DoFArray;
        for (int f = 0; f < kFingerCount; ++f)
        {
            // Each finger owns four consecutive values. For finger 1, v[5] is the spread in lane 1
            // and v[4] the stretch in lane 2 of the proximal bone; v[6] and v[7] stretch the other
            // two.
            const float4 expected[3] = {float4(0, v[f * 4 + 1], v[f * 4 + 0], 0), float4(0, 0, v[f * 4 + 2], 0),
                                        float4(0, 0, v[f * 4 + 3], 0)};
            // Bones are stored three to a finger, so finger 1 uses entries 3, 4 and 5.
            for (int p = 0; p < kPhalangeCount; ++p)
                ExpectNear4(RotationToMuscles(humanoid.skeleton(), local, hand.m_HandBoneIndex[f * 3 + p]), expected[p], 2e-4f);
        }
    }
}

TEST(HumanBody, GoalTables)
{
    EXPECT_EQ(GoalAxisRotation(0), float4(0.5f, -0.5f, 0.5f, 0.5f));
    EXPECT_EQ(GoalAxisRotation(1), float4(0.5f, -0.5f, 0.5f, 0.5f));
    const float stored = 0.7071070f; // the stored value, not sqrt(0.5)
    EXPECT_EQ(GoalAxisRotation(2), float4(stored, 0.0f, stored, 0.0f));
    EXPECT_EQ(GoalAxisRotation(3), float4(0.0f, stored, 0.0f, stored));
    // The two constants differ by only about 2e-7, yet that is more than one float step, so a
    // computed root in the table would fail these exact comparisons.
    EXPECT_NE(GoalAxisRotation(2).x, std::sqrt(0.5f));

    Humanoid humanoid;
    SkeletonPose *local, *global;
    humanoid.NewDefaultPoses(local, global);
    // In goal order: the hint of a foot or hand goal is the joint in the middle of its limb, the
    // knee or the elbow.
    const int middles[4] = {kLeftLowerLeg, kRightLowerLeg, kLeftLowerArm, kRightLowerArm};
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(GoalHintPosition(humanoid.human(), global, g), global->m_X[humanoid.node(middles[g])].t);
}

TEST(HumanBody, RefusesDescriptionsWithOutOfRangeOrMissingBones)
{
    {
        // The inner scope ends this capture before the cases below open their own.
        LogCapture log;
        Humanoid humanoid;
        EXPECT_TRUE(CheckHuman(humanoid.human()));
        EXPECT_TRUE(log.reports.empty());
    }
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since none of the lambdas captures anything.
        void (*spoil)(Humanoid&);
    };
    // Each entry breaks one rule. A bone index equal to the node count is the first one out of
    // range; -1 means absent, which the head and left foot may not be, while -3 is never valid.
    // Index 0 for the arm is in range but names a node without a muscle frame. Finger entry 14 is
    // finger 4, phalanx 2.
    const Case cases[] = {
        {"bone index past the nodes", [](Humanoid& h) { h.human().m_HumanBoneIndex[kJaw] = int32_t(h.skeleton()->m_Count); }},
        {"bone index below -1", [](Humanoid& h) { h.human().m_HumanBoneIndex[kNeck] = -3; }},
        {"finger past the nodes", [](Humanoid& h) { h.human().m_RightHand->m_HandBoneIndex[14] = 1000; }},
        {"no head", [](Humanoid& h) { h.human().m_HumanBoneIndex[kHead] = -1; }},
        {"no left foot", [](Humanoid& h) { h.human().m_HumanBoneIndex[kLeftFoot] = -1; }},
        {"arm without muscle frame", [](Humanoid& h) { h.human().m_HumanBoneIndex[kLeftUpperArm] = 0; }},
        {"hand flag without record", [](Humanoid& h) { h.human().m_LeftHand.Set(nullptr); }},
        {"short default pose", [](Humanoid& h) { const_cast<SkeletonPose*>(h.defaultPose())->m_Count -= 1; }},
        {"no skeleton", [](Humanoid& h) { h.human().m_Skeleton.Set(nullptr); }},
    };
    for (const Case& c : cases)
    {
        // Spoiling changes the description in place, so every case needs a fresh humanoid.
        Humanoid humanoid;
        c.spoil(humanoid);
        // Capturing starts after the spoiling, so only reports made by the check are counted.
        LogCapture log;
        EXPECT_FALSE(CheckHuman(humanoid.human())) << c.what;
        // Exactly one report is expected for each bad description. The assertion stops the test
        // here if there is none, because the next line reads the first entry.
        ASSERT_EQ(log.reports.size(), 1u) << c.what;
        EXPECT_EQ(log.reports[0].mode, LogModeError);
    }
    // Optional bones may be absent.
    HumanoidOptions few;
    // Switches off every optional part at once, so the check has to accept all these absences
    // together.
    few.chest = few.neck = few.leftShoulder = few.rightShoulder = few.eyes = few.jaw = few.toes = few.hands = false;
    Humanoid sparse(few);
    EXPECT_TRUE(CheckHuman(sparse.human()));
}
} // namespace
