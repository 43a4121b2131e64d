/*
 * Moves twist between a limb bone a and the bone b below it. Both ways of doing so record b's
 * rotation relative to a's parent, change a's local rotation, aim a's axis back where it pointed
 * and then solve b's local rotation so that b keeps its orientation. The local pose receives the
 * result, while the scratch pose carries the chain rotations between these steps.
 */
#include "animator/gaitwork/HumanTwist.h"
#include "animator/gaitwork/MuscleSpace.h"
#include "animator/gaitwork/VectorOps.h"
#include <cmath>

namespace gaitwork
{
namespace
{
const float kTwistDegreesPerRadian = 57.29578f;

// The scratch pose holds a's rotation and that of a's descendants down to b
// relative to a's parent (whose scratch rotation becomes the identity).
void TwistChainFromParent(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* scratch, int32_t nodeA,
                          int32_t nodeB)
{
    const int32_t parent = skeleton->m_Node[nodeA].m_ParentId;
    // RestoreTwistChild relies on this entry staying the identity, so this function has to run
    // first for each pair.
    if (parent >= 0)
        scratch->m_X[parent].q = kQuatIdentity;
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, nodeB, nodeA);
}

// b's local rotation from a's current one and b's kept rotation g relative to
// a's parent: b's orientation does not change.
void RestoreTwistChild(const Skeleton* skeleton, SkeletonPose* local, SkeletonPose* scratch, int32_t nodeA, int32_t nodeB,
                       const float4& g)
{
    // a has changed since the chain was last computed, so the rotations down to b are refreshed
    // before b's is replaced by g. The last call converts b alone; bones between a and b keep
    // their local rotations and move with a.
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, nodeB, nodeA);
    scratch->m_X[nodeB].q = g;
    SkeletonPoseComputeLocalRotationChain(skeleton, scratch, local, nodeB, nodeB);
}

// The twist component of a bone's rotation in its frame (the split of the
// twist-then-swing decomposition), in radians.
float MeasuredTwist(const Axes& axes, const float4& q)
{
    const float4 u = quatNormalize(quatMul(quatMul(quatConj(axes.m_PreQ), q), axes.m_PostQ));
    // Avoids a division by zero at a half turn. The result lies between -pi and pi: u.x = 0.5 and
    // u.w = 0.866 give 2 * atan(0.577), about 1.047 radians or 60 degrees.
    const float w = u.w == 0.0f ? 0.000001f : u.w;
    return 2.0f * std::atan(u.x / w);
}
} // namespace

void AlignBoneAxis(const Skeleton* skeleton, const float4& old, float4& next, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 unitX(1.0f, 0.0f, 0.0f, 0.0f);
    const float4 oldAxis = quatRotate(quatNormalize(quatMul(old, axes->m_PostQ)), unitX);
    const float4 newAxis = quatRotate(quatNormalize(quatMul(next, axes->m_PostQ)), unitX);
    // The correction is multiplied on the left because both axes were measured in the parent's
    // frame.
    next = quatNormalize(quatMul(quatFromTo(newAxis, oldAxis), next));
}

void TwistDistribute(const Human& human, SkeletonPose* local, SkeletonPose* scratch, int a, int b, const float4& amount)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t nodeA = human.m_HumanBoneIndex[a];
    const int32_t nodeB = human.m_HumanBoneIndex[b];
    const Axes& axes = *NodeAxes(skeleton, nodeA);

    TwistChainFromParent(skeleton, local, scratch, nodeA, nodeB);
    const float4 g = scratch->m_X[nodeB].q;
    const float4 old = local->m_X[nodeA].q;

    const float4 u = quatNormalize(quatMul(quatMul(quatConj(axes.m_PreQ), old), axes.m_PostQ));
    float4 m = FrameRotationToMuscles(axes, u);
    // With an amount of 0.25, a twist value of 0.8 becomes 0.2. The restore at the end makes b
    // take up the difference.
    m.x = amount.x * m.x;
    float4 next = MusclesToLocalRotation(axes, m);
    AlignBoneAxis(skeleton, old, next, nodeA);
    local->m_X[nodeA].q = next;

    RestoreTwistChild(skeleton, local, scratch, nodeA, nodeB, g);
}

void TwistCorrect(const Human& human, SkeletonPose* local, SkeletonPose* scratch, int a, int b, int iterations,
                  float stopDegrees)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t nodeA = human.m_HumanBoneIndex[a];
    const int32_t nodeB = human.m_HumanBoneIndex[b];
    const Axes& axesA = *NodeAxes(skeleton, nodeA);
    const Axes& axesB = *NodeAxes(skeleton, nodeB);

    TwistChainFromParent(skeleton, local, scratch, nodeA, nodeB);
    const float4 old = local->m_X[nodeA].q;
    const float4 g = scratch->m_X[nodeB].q;
    // This rotation turns the product in MeasuredTwist into the identity, so it stands for no
    // twist and no swing.
    const float4 zeroA = quatNormalize(quatMul(axesA.m_PreQ, quatConj(axesA.m_PostQ)));
    const float4 zeroB = quatNormalize(quatMul(axesB.m_PreQ, quatConj(axesB.m_PostQ)));

    float previous = 360.0f;
    for (int i = 0; i < iterations; ++i)
    {
        const float twist = MeasuredTwist(axesB, local->m_X[nodeB].q);
        const float degrees = std::fabs(twist * kTwistDegreesPerRadian);
        // Twist is measured before each step, so i = 2 is the first pass that can judge a
        // half-twist step; the pass at i = 0 replaces a's rotation outright.
        if (degrees < stopDegrees || (i >= 2 && degrees > previous))
            break;
        previous = degrees;
        if (i == 0)
        {
            // a loses its twist: its zero-muscle rotation, re-aimed below.
            local->m_X[nodeA].q = zeroA;
            local->m_X[nodeB].q = zeroB;
        }
        else
        {
            // Half of b's remaining twist moves into a: a turns about b's
            // axis (seen from a), and b, kept in place below, untwists by
            // as much.
            const float4 axisB = quatRotate(quatNormalize(quatMul(local->m_X[nodeB].q, axesB.m_PostQ)),
                                            float4(1.0f, 0.0f, 0.0f, 0.0f));
            // A quaternion holds half its angle, so turning by half of the twist takes a quarter
            // of it: a twist of 1.2 radians gives 0.3 here and a turn of 0.6.
            const float half = twist * 0.25f;
            const float s = ApproxSin(half);
            const float4 turn(axisB.x * s, axisB.y * s, axisB.z * s, ApproxCos(half));
            local->m_X[nodeA].q = quatNormalize(quatMul(local->m_X[nodeA].q, turn));
        }
        SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, nodeB, nodeA);
        // Turning about b's axis also swings a when the limb is bent, so a is aimed again before b
        // is solved from it.
        AlignBoneAxis(skeleton, old, local->m_X[nodeA].q, nodeA);
        RestoreTwistChild(skeleton, local, scratch, nodeA, nodeB, g);
    }
}

void HumanTwist(const Human& human, SkeletonPose* local, SkeletonPose* scratch)
{
    const struct
    {
        int a, b;
        float amount;
    } pairs[] = {
        {kLeftLowerArm, kLeftHand, human.m_ForeArmTwist},    {kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist},
        {kRightLowerArm, kRightHand, human.m_ForeArmTwist},  {kRightUpperArm, kRightLowerArm, human.m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, human.m_LegTwist},        {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, human.m_LegTwist},      {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist},
    };
    // Each lower bone comes before its upper bone. The upper step hands its leftover twist to the
    // lower bone, and in the other order the lower step would scale that leftover along with the
    // bone's own twist.
    for (const auto& pair : pairs)
        TwistDistribute(human, local, scratch, pair.a, pair.b, float4::Splat(pair.amount));
}
} // namespace gaitwork
