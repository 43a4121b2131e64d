/*
 * Does arithmetic on humanoid poses: clearing, copying, adding, subtracting, scaling, mirroring,
 * blending and layering one pose over another. The whole-pose operations hand a small function to
 * helpers that walk the muscle and finger values and the root and goal transforms, while the
 * masked ones pick the same parts by bit number. Plain values combine linearly; rotations are
 * multiplied or accumulated and then normalized. No state is kept between calls, so the order of
 * operations is up to the caller.
 */
#include "animator/gaitwork/HumanPose.h"
#include <utility>

namespace gaitwork
{
namespace
{
// Applies f(dstValue, aValue, bValue) to every muscle and finger value.
template<class F>
void ForEachDoF(HumanPose& dst, const HumanPose& a, const HumanPose& b, F f)
{
    // Each result is computed from index i before dst's index i is written, and no other index is
    // read, so dst may be a or b.
    for (int i = 0; i < kHumanMuscleCount; ++i)
        dst.m_DoFArray[i] = f(a.m_DoFArray[i], b.m_DoFArray[i]);
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = f(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
        dst.m_RightHandPose.m_DoFArray[i] = f(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    }
}

// Applies f to the root transform and every goal transform.
template<class F>
void ForEachTransform(HumanPose& dst, const HumanPose& a, const HumanPose& b, F f)
{
    dst.m_RootX = f(a.m_RootX, b.m_RootX);
    for (int g = 0; g < kHumanGoalCount; ++g)
        dst.m_GoalArray[g].m_X = f(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
}

// The finger values of one hand, by the mask bit that selects them.
float* HandValues(HumanPose& pose, int bit)
{
    return bit == HumanPoseMask::kLeftHandBit ? pose.m_LeftHandPose.m_DoFArray : pose.m_RightHandPose.m_DoFArray;
}
const float* HandValues(const HumanPose& pose, int bit)
{
    return bit == HumanPoseMask::kLeftHandBit ? pose.m_LeftHandPose.m_DoFArray : pose.m_RightHandPose.m_DoFArray;
}

// The transform selected by a root or goal bit.
xform& TransformOf(HumanPose& pose, int bit)
{
    // Goal bits start at 53, so bit 55 gives 55 - 53 = goal 2, the left hand. Only the root bit
    // and the four goal bits may be passed; another bit would index outside the goals.
    return bit == HumanPoseMask::kRootBit ? pose.m_RootX : pose.m_GoalArray[bit - HumanPoseMask::kFirstGoalBit].m_X;
}
const xform& TransformOf(const HumanPose& pose, int bit)
{
    return bit == HumanPoseMask::kRootBit ? pose.m_RootX : pose.m_GoalArray[bit - HumanPoseMask::kFirstGoalBit].m_X;
}

const int kTransformBits[] = {HumanPoseMask::kRootBit, HumanPoseMask::kFirstGoalBit, HumanPoseMask::kFirstGoalBit + 1,
                              HumanPoseMask::kFirstGoalBit + 2, HumanPoseMask::kFirstGoalBit + 3};
const int kHandBits[] = {HumanPoseMask::kLeftHandBit, HumanPoseMask::kRightHandBit};

// Calls f(dst value, src value) for every muscle and finger value the mask
// selects.
template<class F>
void ForEachMaskedDoF(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, F f)
{
    for (int i = 0; i < kHumanMuscleCount; ++i)
        if (mask.test(HumanPoseMask::kFirstMuscleBit + i))
            f(dst.m_DoFArray[i], src.m_DoFArray[i]);
    for (int bit : kHandBits)
    {
        if (!mask.test(bit))
            continue;
        float* to = HandValues(dst, bit);
        const float* from = HandValues(src, bit);
        for (int i = 0; i < kHandDoFCount; ++i)
            f(to[i], from[i]);
    }
}

void MirrorTransform(xform& x)
{
    // Reflects in the plane x = 0: the sideways offset changes sign, and so do the y and z parts
    // of the quaternion. A turn about x survives the reflection, while turns about y and z
    // reverse.
    x.t = x.t * float4(-1.0f, 1.0f, 1.0f, 1.0f);
    x.q = x.q * float4(1.0f, -1.0f, -1.0f, 1.0f);
}
} // namespace

void HandPoseCopyDoF(const HandPose& src, HandPose& dst)
{
    for (int i = 0; i < kHandDoFCount; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i];
}

void HumanPoseClear(HumanPose& pose)
{
    pose.m_RootX = xform();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = xform();
    ForEachDoF(pose, pose, pose, [](float, float) { return 0.0f; });
}

void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly)
{
    if (!musclesOnly)
        ForEachTransform(dst, src, src, [](const xform& s, const xform&) { return s; });
    ForEachDoF(dst, src, src, [](float s, float) { return s; });
}

void HumanPoseMaskedCopy(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    // A full mask would select the same parts below; the plain copy just skips the per-bit tests.
    if (mask == FullHumanPoseMask())
    {
        HumanPoseCopy(dst, src, false);
        return;
    }
    for (int i = 0; i < kHumanMuscleCount; ++i)
        dst.m_DoFArray[i] = mask.test(HumanPoseMask::kFirstMuscleBit + i) ? src.m_DoFArray[i] : 0.0f;
    for (int bit : kHandBits)
    {
        float* to = HandValues(dst, bit);
        const float* from = HandValues(src, bit);
        const bool on = mask.test(bit);
        for (int i = 0; i < kHandDoFCount; ++i)
            to[i] = on ? from[i] : 0.0f;
    }
    for (int g = 0; g < kHumanGoalCount; ++g)
        dst.m_GoalArray[g].m_X = mask.test(HumanPoseMask::kFirstGoalBit + g) ? src.m_GoalArray[g].m_X : xform();
    dst.m_RootX = mask.test(HumanPoseMask::kRootBit) ? src.m_RootX : xform();
}

void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(dst, a, b, [](const xform& x, const xform& y) { return xformMul(x, y); });
    ForEachDoF(dst, a, b, [](float x, float y) { return x + y; });
}

void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(dst, a, b, [](const xform& x, const xform& y) {
        xform r;
        // The difference is expressed in y's frame, so the offset is rotated back by y. The
        // conjugate is the inverse only for a unit quaternion. With y turned 90 degrees about z
        // and x.t - y.t = (2, 0, 0), r.t is (0, -2, 0).
        const float4 inverse = quatConj(y.q);
        r.t = quatRotate(inverse, x.t - y.t);
        r.q = quatNormalize(quatMul(inverse, x.q));
        r.s = kScaleOne;
        return r;
    });
    ForEachDoF(dst, a, b, [](float x, float y) { return x - y; });
}

void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float weight)
{
    ForEachTransform(dst, src, src, [weight](const xform& x, const xform&) {
        xform r;
        r.t = x.t * weight;
        r.q = quatNormalize(quatWeight(x.q, weight));
        r.s = kScaleOne;
        return r;
    });
    ForEachDoF(dst, src, src, [weight](float x, float) { return weight * x; });
}

void HumanPoseMirror(HumanPose& pose)
{
    // Spine, chest, neck, head, eyes and jaw: the sideways and twisting
    // values change sign. The eyes keep their sides.
    static const float kTrunkSigns[6] = {1.0f, -1.0f, -1.0f, 1.0f, -1.0f, -1.0f};
    static const float kHeadSigns[12] = {1.0f, -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    for (int i = 0; i < 6; ++i)
        pose.m_DoFArray[i] *= kTrunkSigns[i];
    for (int i = 0; i < 12; ++i)
        pose.m_DoFArray[6 + i] *= kHeadSigns[i];
    // Left arm with right arm, left leg with right leg.
    for (int i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[34 + i], pose.m_DoFArray[43 + i]);
    // The 52 muscles lie as trunk 0-5, head 6-17, left leg 18-25, right leg 26-33, left arm 34-42
    // and right arm 43-51. Limb values swap sides without a change of sign.
    for (int i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[18 + i], pose.m_DoFArray[26 + i]);

    std::swap(pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
    std::swap(pose.m_GoalArray[kLeftHandGoal].m_X, pose.m_GoalArray[kRightHandGoal].m_X);
    for (HumanGoal& goal : pose.m_GoalArray)
        MirrorTransform(goal.m_X);
    // Turn the mirrored foot and hand frames back to their own handedness.
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        // These quaternions are half turns, about y for a foot and about z for a hand. Multiplying
        // on the right applies them in the goal's own frame. Mirroring twice cancels them and
        // gives the first pose back, apart from rounding.
        const float4 turn = g < kLeftHandGoal ? float4(0.0f, 1.0f, 0.0f, 0.0f) : float4(0.0f, 0.0f, 1.0f, 0.0f);
        float4& q = pose.m_GoalArray[g].m_X.q;
        q = quatNormalize(quatMul(q, turn));
    }
    MirrorTransform(pose.m_RootX);

    for (int i = 0; i < kHandDoFCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
}

void HumanPoseBlend(HumanPose& dst, const HumanPose* const* poses, const float* weights, uint32_t count)
{
    // The rotations start at all zeros, not at the identity, because they are sums that get
    // normalized at the end. dst is wiped before the poses are read, which is why it cannot be one
    // of them.
    const xform start = {float4(0.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 0.0f), kScaleOne};
    dst.m_RootX = start;
    for (HumanGoal& goal : dst.m_GoalArray)
        goal.m_X = start;
    ForEachDoF(dst, dst, dst, [](float, float) { return 0.0f; });

    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
    {
        const HumanPose& p = *poses[j];
        const float w = weights[j];
        ForEachDoF(dst, dst, p, [w](float acc, float v) { return acc + w * v; });
        for (int bit : kTransformBits)
        {
            xform& to = TransformOf(dst, bit);
            const xform& from = TransformOf(p, bit);
            to.t += from.t * w;
            quatAccumulateAligned(to.q, from.q, w);
        }
        sum += w;
    }
    // Weight missing from 1 counts as identity rotation: weights 0.25 and 0.5 leave 0.25 to add to
    // w. With count 0 the rest is 1 and every rotation becomes the identity. Offsets, muscles and
    // finger values are not divided by the sum, so a smaller sum draws them toward zero.
    float rest = 1.0f - sum;
    rest = rest < 0.0f ? 0.0f : (rest > 1.0f ? 1.0f : rest);
    for (int bit : kTransformBits)
    {
        xform& to = TransformOf(dst, bit);
        to.q = quatNormalize(to.q + float4(0.0f, 0.0f, 0.0f, rest));
    }
}

void HumanPoseLayerOverride(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight)
{
    // The negated test also returns for a NaN weight, which a plain weight <= 0 would let through.
    if (!(weight > 0.0f))
        return;
    const float x = weight;
    // Weights above 1 act as 1, and src is then taken exactly, without rounding. Below that, d =
    // 0.2, s = 0.8 and x = 0.25 give 0.15 + 0.2 = 0.35.
    const bool full = x >= 1.0f;
    ForEachMaskedDoF(dst, src, mask, [x, full](float& d, float s) { d = full ? s : (1.0f - x) * d + x * s; });
    for (int bit : kTransformBits)
    {
        if (!mask.test(bit))
            continue;
        xform& d = TransformOf(dst, bit);
        const xform& s = TransformOf(src, bit);
        if (full)
        {
            d = s;
            continue;
        }
        d.t = d.t + (s.t - d.t) * x;
        d.q = quatLerpAligned(d.q, s.q, x);
        d.s = d.s + (s.s - d.s) * x;
    }
}

void HumanPoseLayerAdditive(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0.0f))
        return;
    const float x = weight;
    ForEachMaskedDoF(dst, src, mask, [x](float& d, float s) { d += x * s; });
    for (int bit : kTransformBits)
    {
        if (!mask.test(bit))
            continue;
        xform& d = TransformOf(dst, bit);
        const xform& s = TransformOf(src, bit);
        // The offset of s is scaled and rotated by d before it is added, so it must be applied
        // while d.q still holds the old rotation. The weight has no upper limit here, and d.s
        // stays as it is.
        d.t += quatRotate(d.q, s.t * x * d.s);
        d.q = quatNormalize(quatMul(d.q, quatNormalize(quatWeight(s.q, x))));
    }
}
} // namespace gaitwork
