// The human pose and its operations.
#include "GaitworkBuilder.h"
#include "animator/gaitwork/HumanPose.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace gaitwork;
using gaitworktest::ExpectNear4;
using gaitworktest::AxisAngle;
using gaitworktest::MakePose;

namespace
{
// Compares exactly, for operations that copy or keep a transform. Results that are computed go
// through ExpectNear4 instead.
void ExpectSameXform(const xform& a, const xform& b)
{
    EXPECT_EQ(a.t, b.t);
    EXPECT_EQ(a.q, b.q);
    EXPECT_EQ(a.s, b.s);
}

// A default xform is the identity: zero position, no rotation and a scale of one.
void ExpectIdentity(const xform& x)
{
    ExpectSameXform(x, xform());
}

// Everything the operations never touch: look-at, goal weights and hints,
// grab fields.
void ExpectSameExtras(const HumanPose& a, const HumanPose& b)
{
    EXPECT_EQ(a.m_LookAtPosition, b.m_LookAtPosition);
    EXPECT_EQ(a.m_LookAtWeight, b.m_LookAtWeight);
    // The goal transform m_X is left out on purpose of this check, since the operations do change
    // it; only the weights and hints around it must stay.
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        EXPECT_EQ(a.m_GoalArray[g].m_WeightT, b.m_GoalArray[g].m_WeightT);
        EXPECT_EQ(a.m_GoalArray[g].m_WeightR, b.m_GoalArray[g].m_WeightR);
        EXPECT_EQ(a.m_GoalArray[g].m_HintT, b.m_GoalArray[g].m_HintT);
        EXPECT_EQ(a.m_GoalArray[g].m_HintWeightT, b.m_GoalArray[g].m_HintWeightT);
    }
    EXPECT_EQ(a.m_LeftHandPose.m_Grab, b.m_LeftHandPose.m_Grab);
    EXPECT_EQ(a.m_RightHandPose.m_Override, b.m_RightHandPose.m_Override);
    ExpectSameXform(a.m_LeftHandPose.m_GrabX, b.m_LeftHandPose.m_GrabX);
}

// The bits are laid out as root 0, muscles 1 to 52, goals 53 to 56, left fingers 57 and right
// fingers 58.
TEST(HumanPoseTest, ANewPoseIsNeutralAndTheFullMaskHas59Bits)
{
    HumanPose pose;
    ExpectIdentity(pose.m_RootX);
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        ExpectIdentity(goal.m_X);
        EXPECT_EQ(goal.m_WeightT, 0.0f);
        EXPECT_EQ(goal.m_HintT, float4(0, 0, 0, 0));
    }
    for (float v : pose.m_DoFArray)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.0f);
    ExpectIdentity(pose.m_LeftHandPose.m_GrabX);

    const HumanPoseMask full = FullHumanPoseMask();
    EXPECT_EQ(full.word[0], 0xFFFFFFFFu);
    // The first word holds 32 bits and this one the remaining 27, which makes 59. The bits above
    // them stay clear.
    EXPECT_EQ(full.word[1], 0x07FFFFFFu);
    EXPECT_TRUE(HumanPoseMaskHasLeftFootGoal(full));
    HumanPoseMask noRightFoot = full;
    // Bit 54 is 53 + 1, the second goal. Clearing it must not affect the left foot at bit 53.
    noRightFoot.set(54, false);
    EXPECT_FALSE(HumanPoseMaskHasRightFootGoal(noRightFoot));
    EXPECT_TRUE(HumanPoseMaskHasLeftFootGoal(noRightFoot));

    // Starts from a filled pose, so that a neutral value afterwards can only come from the clear.
    HumanPose cleared = MakePose(0.1f);
    const HumanPose before = cleared;
    HumanPoseClear(cleared);
    ExpectIdentity(cleared.m_RootX);
    ExpectIdentity(cleared.m_GoalArray[3].m_X);
    EXPECT_EQ(cleared.m_DoFArray[40], 0.0f);
    EXPECT_EQ(cleared.m_LeftHandPose.m_DoFArray[7], 0.0f);
    ExpectSameExtras(cleared, before);
}

// A part the mask leaves out is reset to neutral rather than kept. This is what sets the masked
// copy apart from the override layer, which leaves such parts alone.
TEST(HumanPoseTest, MaskedCopyTakesTheSelectedPartsAndNeutralElsewhere)
{
    const HumanPose src = MakePose(0.2f);
    // The full mask copies goal transforms unchanged and leaves the weights.
    HumanPose dst = MakePose(0.9f);
    const HumanPose dstBefore = dst;
    HumanPoseMaskedCopy(dst, src, FullHumanPoseMask());
    for (int g = 0; g < kHumanGoalCount; ++g)
        ExpectSameXform(dst.m_GoalArray[g].m_X, src.m_GoalArray[g].m_X);
    ExpectSameXform(dst.m_RootX, src.m_RootX);
    EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[5], src.m_LeftHandPose.m_DoFArray[5]);
    // Compared with the destination's former state, not with src: the copy takes goal transforms
    // but not the weights that go with them.
    ExpectSameExtras(dst, dstBefore);

    // Without bit 57 the left fingers are 0; without bit 54 the right foot
    // goal is identity; without bit 1 muscle 0 is 0; without bit 0 the root
    // is identity.
    HumanPoseMask mask = FullHumanPoseMask();
    for (int bit : {57, 54, 1, 0})
        mask.set(bit, false);
    // Filled with values other than src's, so a part that was wrongly kept would show up as
    // neither neutral nor copied.
    HumanPose partial = MakePose(0.9f);
    HumanPoseMaskedCopy(partial, src, mask);
    for (float v : partial.m_LeftHandPose.m_DoFArray)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(partial.m_RightHandPose.m_DoFArray[3], src.m_RightHandPose.m_DoFArray[3]);
    ExpectIdentity(partial.m_GoalArray[kRightFootGoal].m_X);
    ExpectSameXform(partial.m_GoalArray[kLeftFootGoal].m_X, src.m_GoalArray[kLeftFootGoal].m_X);
    // Bit 0 is the root, so muscle i has bit i + 1: clearing bit 1 resets muscle 0, and muscle 1
    // is still copied.
    EXPECT_EQ(partial.m_DoFArray[0], 0.0f);
    EXPECT_EQ(partial.m_DoFArray[1], src.m_DoFArray[1]);
    ExpectIdentity(partial.m_RootX);

    // Copy with muscles only keeps the transforms.
    HumanPose muscles = MakePose(0.9f);
    // Saved first, as the copy writes into muscles itself.
    const xform root = muscles.m_RootX;
    HumanPoseCopy(muscles, src, true);
    ExpectSameXform(muscles.m_RootX, root);
    EXPECT_EQ(muscles.m_DoFArray[51], src.m_DoFArray[51]);
    EXPECT_EQ(muscles.m_RightHandPose.m_DoFArray[19], src.m_RightHandPose.m_DoFArray[19]);
}

// Mirroring swaps the left and right limbs and negates the central muscles that point to a side.
// Doing either twice cancels out, so the second call must restore the start.
TEST(HumanPoseTest, MirroringTwiceGivesThePoseBack)
{
    const HumanPose start = MakePose(0.3f);
    HumanPose pose = start;
    HumanPoseMirror(pose);
    // Once: arms and legs and the goals trade sides, the eyes do not.
    EXPECT_EQ(pose.m_DoFArray[12], start.m_DoFArray[12]);
    // Of the muscles checked here, 1 and 13 change sign in place while 12 and 14 keep their value.
    EXPECT_EQ(pose.m_DoFArray[13], -start.m_DoFArray[13]);
    EXPECT_EQ(pose.m_DoFArray[14], start.m_DoFArray[14]);
    EXPECT_EQ(pose.m_DoFArray[1], -start.m_DoFArray[1]);
    // Muscles 18 to 25 belong to the left leg and 26 to 33 to the right, so a muscle's partner is
    // eight places away. For the arms, from 34 and 43, it is nine.
    EXPECT_EQ(pose.m_DoFArray[18], start.m_DoFArray[26]);
    EXPECT_EQ(pose.m_DoFArray[43], start.m_DoFArray[34]);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[0], start.m_RightHandPose.m_DoFArray[0]);
    // A goal trades sides and has its position reflected across the plane x = 0, hence both the
    // other foot's index and the minus sign.
    EXPECT_EQ(pose.m_GoalArray[kLeftFootGoal].m_X.t.x, -start.m_GoalArray[kRightFootGoal].m_X.t.x);
    EXPECT_EQ(pose.m_RootX.t.x, -start.m_RootX.t.x);
    EXPECT_EQ(pose.m_RootX.q.y, -start.m_RootX.q.y);

    HumanPoseMirror(pose);
    // Exact equality, since swapping values and changing signs loses no precision.
    for (int i = 0; i < kHumanMuscleCount; ++i)
        EXPECT_EQ(pose.m_DoFArray[i], start.m_DoFArray[i]) << i;
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[i], start.m_LeftHandPose.m_DoFArray[i]);
        EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[i], start.m_RightHandPose.m_DoFArray[i]);
    }
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        EXPECT_EQ(pose.m_GoalArray[g].m_X.t, start.m_GoalArray[g].m_X.t) << g;
        // The goal rotations are held to a tolerance only, unlike the root's below.
        ExpectNear4(pose.m_GoalArray[g].m_X.q, start.m_GoalArray[g].m_X.q);
    }
    EXPECT_EQ(pose.m_RootX.t, start.m_RootX.t);
    EXPECT_EQ(pose.m_RootX.q, start.m_RootX.q);
    ExpectSameExtras(pose, start);
}

// Whatever weight is missing from 1 goes to the neutral pose. At 0.5 this halves positions and
// muscles and brings rotations halfway to identity.
TEST(HumanPoseTest, BlendingOnePoseAtHalfWeightGoesHalfway)
{
    const HumanPose p = MakePose(0.4f);
    const HumanPose* poses[] = {&p};
    const float weights[] = {0.5f};
    // Filled beforehand to show that the blend replaces the destination and does not mix it in.
    HumanPose dst = MakePose(0.8f);
    HumanPoseBlend(dst, poses, weights, 1);
    // Half of q plus half of the identity (0, 0, 0, 1), normalized again because the sum of two
    // unit quaternions is generally shorter than 1.
    auto halfway = [](const float4& q) { return quatNormalize(q * 0.5f + float4(0, 0, 0, 0.5f)); };
    ExpectNear4(dst.m_RootX.q, halfway(p.m_RootX.q));
    ExpectNear4(dst.m_RootX.t, p.m_RootX.t * 0.5f);
    // Scale is not blended: the result has scale one whatever the input's scale.
    EXPECT_EQ(dst.m_RootX.s, float4(1, 1, 1, 1));
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        ExpectNear4(dst.m_GoalArray[g].m_X.q, halfway(p.m_GoalArray[g].m_X.q));
        ExpectNear4(dst.m_GoalArray[g].m_X.t, p.m_GoalArray[g].m_X.t * 0.5f);
    }
    for (int i = 0; i < kHumanMuscleCount; ++i)
        EXPECT_FLOAT_EQ(dst.m_DoFArray[i], 0.5f * p.m_DoFArray[i]);
    EXPECT_FLOAT_EQ(dst.m_RightHandPose.m_DoFArray[4], 0.5f * p.m_RightHandPose.m_DoFArray[4]);
    // The angle halves: the rotation is halfway from identity.
    const float full = 2.0f * std::acos(p.m_RootX.q.w);
    EXPECT_NEAR(2.0f * std::acos(dst.m_RootX.q.w), 0.5f * full, 1e-4f);

    // Two poses summing to 1: the weighted mix, no identity share.
    const HumanPose r = MakePose(1.4f);
    const HumanPose* two[] = {&p, &r};
    const float mix[] = {0.25f, 0.75f};
    HumanPoseBlend(dst, two, mix, 2);
    EXPECT_FLOAT_EQ(dst.m_DoFArray[7], 0.25f * p.m_DoFArray[7] + 0.75f * r.m_DoFArray[7]);
    // Rebuilds the expected rotation by adding the poses in the order in which they were passed to
    // the blend.
    float4 acc(0, 0, 0, 0);
    quatAccumulateAligned(acc, p.m_RootX.q, 0.25f);
    quatAccumulateAligned(acc, r.m_RootX.q, 0.75f);
    ExpectNear4(dst.m_RootX.q, quatNormalize(acc));
}

TEST(HumanPoseTest, OverrideLayerAtFullWeightCopiesAndAtZeroChangesNothing)
{
    const HumanPose src = MakePose(0.5f);
    // Starts with no bits set. The loop selects the root, muscle 10, goal 2 and the right fingers;
    // each has an unselected neighbor below that must keep its value.
    HumanPoseMask mask;
    for (int bit : {0, 1 + 10, 53 + 2, 58})
        mask.set(bit);
    HumanPose dst = MakePose(1.1f);
    const HumanPose before = dst;
    HumanPoseLayerOverride(dst, src, mask, 1.0f);
    ExpectSameXform(dst.m_RootX, src.m_RootX); // scale included
    ExpectSameXform(dst.m_GoalArray[2].m_X, src.m_GoalArray[2].m_X);
    ExpectSameXform(dst.m_GoalArray[1].m_X, before.m_GoalArray[1].m_X);
    EXPECT_EQ(dst.m_DoFArray[10], src.m_DoFArray[10]);
    EXPECT_EQ(dst.m_DoFArray[11], before.m_DoFArray[11]);
    EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[12], src.m_RightHandPose.m_DoFArray[12]);
    EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[12], before.m_LeftHandPose.m_DoFArray[12]);
    ExpectSameExtras(dst, before);

    // A weight that is zero, negative or not a number must have no effect. NaN needs its own case
    // because every ordered comparison with it is false, so a plain check for weight <= 0 would
    // let it through.
    for (float weight : {0.0f, -1.0f, std::nanf("")})
    {
        HumanPose same = before;
        HumanPoseLayerOverride(same, src, FullHumanPoseMask(), weight);
        ExpectSameXform(same.m_RootX, before.m_RootX);
        EXPECT_EQ(same.m_DoFArray[10], before.m_DoFArray[10]);
    }

    // In between: the linear mix, rotations by aligned interpolation.
    HumanPose mid = before;
    HumanPoseLayerOverride(mid, src, mask, 0.25f);
    // At weight 0.25 three quarters of the destination remain and a quarter comes from src.
    EXPECT_FLOAT_EQ(mid.m_DoFArray[10], 0.75f * before.m_DoFArray[10] + 0.25f * src.m_DoFArray[10]);
    ExpectNear4(mid.m_RootX.q, quatLerpAligned(before.m_RootX.q, src.m_RootX.q, 0.25f));
    // Here scale is mixed like the position, whereas HumanPoseBlend sets it to one.
    ExpectNear4(mid.m_RootX.s, before.m_RootX.s + (src.m_RootX.s - before.m_RootX.s) * 0.25f);
}

// The layer is added on top of the destination, so identity transforms and zero muscles must leave
// it unchanged at full weight too.
TEST(HumanPoseTest, AdditiveLayerOfANeutralPoseChangesNothing)
{
    HumanPose neutral; // identity goals and root, zero positions and muscles
    HumanPose dst = MakePose(0.6f);
    const HumanPose before = dst;
    HumanPoseLayerAdditive(dst, neutral, FullHumanPoseMask(), 1.0f);
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        ExpectNear4(dst.m_GoalArray[g].m_X.t, before.m_GoalArray[g].m_X.t);
        ExpectNear4(dst.m_GoalArray[g].m_X.q, before.m_GoalArray[g].m_X.q);
        // Exact, while position and rotation are computed anew and may round.
        EXPECT_EQ(dst.m_GoalArray[g].m_X.s, before.m_GoalArray[g].m_X.s);
    }
    ExpectNear4(dst.m_RootX.q, before.m_RootX.q);
    for (int i = 0; i < kHumanMuscleCount; ++i)
        EXPECT_EQ(dst.m_DoFArray[i], before.m_DoFArray[i]);

    // A turn and a step in the destination's own frame, scaled by it.
    HumanPose step;
    step.m_RootX.t = float4(1, 0, 0, 0);
    step.m_RootX.q = AxisAngle(0, 0, 1, 0.5f);
    step.m_DoFArray[3] = 0.5f;
    HumanPose base;
    base.m_RootX.q = AxisAngle(0, 0, 1, 3.14159265f * 0.5f);
    base.m_RootX.s = float4(2, 2, 2, 1);
    base.m_DoFArray[3] = 0.25f;
    HumanPoseMask rootAndMuscle3;
    rootAndMuscle3.set(0);
    // Bit 4 stands for muscle 3, as bit 0 is the root.
    rootAndMuscle3.set(4);
    HumanPoseLayerAdditive(base, step, rootAndMuscle3, 1.0f);
    // The step (1, 0, 0) is doubled by the base's scale to (2, 0, 0) and then turned by its
    // quarter turn about z to (0, 2, 0). Added to the base's zero position it stays so.
    ExpectNear4(base.m_RootX.t, float4(0, 2, 0, 0));
    // Both turns are about z, so their angles simply add up: a quarter turn plus 0.5 radians.
    ExpectNear4(base.m_RootX.q, AxisAngle(0, 0, 1, 3.14159265f * 0.5f + 0.5f));
    EXPECT_EQ(base.m_RootX.s, float4(2, 2, 2, 1));
    EXPECT_FLOAT_EQ(base.m_DoFArray[3], 0.75f);
}

TEST(HumanPoseTest, ArithmeticOnWholePoses)
{
    const HumanPose a = MakePose(0.7f);
    const HumanPose b = MakePose(0.2f);
    // a - b, then b + (a - b), gives a back.
    HumanPose d;
    // The difference has scale one, whatever the scales of a and b.
    HumanPoseSub(d, a, b);
    EXPECT_EQ(d.m_RootX.s, float4(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(d.m_DoFArray[9], a.m_DoFArray[9] - b.m_DoFArray[9]);
    HumanPose back;
    // A copy of b with every scale set to one, so that the sum below brings back positions and
    // rotations without b's scale entering into it.
    HumanPose unitB = b;
    for (xform* x : {&unitB.m_RootX, &unitB.m_GoalArray[0].m_X, &unitB.m_GoalArray[1].m_X, &unitB.m_GoalArray[2].m_X,
                     &unitB.m_GoalArray[3].m_X})
        x->s = float4(1, 1, 1, 1);
    HumanPoseAdd(back, unitB, d);
    ExpectNear4(back.m_RootX.t, a.m_RootX.t);
    ExpectNear4(back.m_RootX.q, a.m_RootX.q);
    ExpectNear4(back.m_GoalArray[3].m_X.t, a.m_GoalArray[3].m_X.t);
    // Subtracting and adding again rounds twice, so the muscles come back only to within a
    // tolerance.
    EXPECT_NEAR(back.m_DoFArray[9], a.m_DoFArray[9], 1e-6f);
    EXPECT_NEAR(back.m_LeftHandPose.m_DoFArray[2], a.m_LeftHandPose.m_DoFArray[2], 1e-6f);

    // Weighting, in place.
    HumanPose w = a;
    // Source and destination are the same object, so the function must not read a value after
    // overwriting it. The results are checked against a, which stays unchanged.
    HumanPoseWeight(w, w, 0.5f);
    ExpectNear4(w.m_RootX.t, a.m_RootX.t * 0.5f);
    ExpectNear4(w.m_RootX.q, quatNormalize(quatWeight(a.m_RootX.q, 0.5f)));
    // Weighting also sets the scale to one instead of scaling it by the weight.
    EXPECT_EQ(w.m_RootX.s, float4(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(w.m_DoFArray[0], 0.5f * a.m_DoFArray[0]);
    ExpectSameExtras(w, a);
}
} // namespace
