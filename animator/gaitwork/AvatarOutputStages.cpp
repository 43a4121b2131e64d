// The output stages of a humanoid avatar (the retarget with the feet's
// stabilisation, the IK and the skeleton pose) and the two converters between
// a skeleton pose and generic values.
#include "animator/gaitwork/Angles.h"
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/ControllerEvaluationInternal.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/HumanIK.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/HumanTwist.h"
#include "animator/gaitwork/RootMotion.h"
#include "animator/gaitwork/Skeleton.h"
#include "animator/gaitwork/VectorOps.h"
#include <algorithm>
#include <cmath>

namespace gaitwork
{
namespace
{
// Only the weights are zeroed; goal transforms and hint positions stay. A goal therefore acts in
// EvaluateIK only if its weight is raised again after the last clear.
void ClearGoalWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

// Shared guard of the three stages. When it is false, as for an avatar without a human, they
// return before writing anything.
bool HasHumanPoses(const AvatarConstant* avatar, const AvatarOutput& output, const AvatarWorkspace& workspace)
{
    return avatar != nullptr && avatar->isHuman() && output.m_HumanPoseOutput != nullptr &&
           output.m_HumanPoseBaseOutput != nullptr && workspace.m_BodySkeletonPoseA != nullptr;
}

// A rotation vector component wrapped into -pi..pi (keeping its sign),
// halved and limited, turned into its tangent with the library's polynomial.
float HalfTangent(float angle) { return PolyHalfTangent(WrapAngleByRemainder(angle)); }
} // namespace

// Poses the humanoid skeleton in workspace pose A. EvaluateIK then adjusts A and
// EvaluateSkeletonPose carries it over to the avatar's nodes, so the stages must run in that
// order.
void EvaluateRetarget(const AvatarConstant* avatar, const AvatarInput& input, AvatarOutput& output,
                      AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, const ControllerConstant* controller)
{
    if (controller == nullptr || !HasHumanPoses(avatar, output, avatarWorkspace))
        return;
    const Human& human = *avatar->m_Human;
    const xform x = avatarMemory.m_AvatarX;
    HumanPose neutral;
    const HumanPose* second = nullptr;
    // A full-pose retarget passes no second pose. Otherwise one is passed only with two or more
    // layers; it points at the local above, so it is valid only during the call below.
    if (input.m_FullPoseRetarget)
    {
        HumanPoseCopy(*output.m_HumanPoseBaseOutput, *output.m_HumanPoseOutput);
    }
    else if (controller->m_LayerCount >= 2)
    {
        HumanPoseCopy(neutral, *output.m_HumanPoseOutput);
        second = &neutral;
    }
    HumanPoseToSkeletonPose(human, *output.m_HumanPoseBaseOutput, second, x, *output.m_HumanPoseOutput,
                            avatarWorkspace.m_BodySkeletonPoseA, avatarWorkspace.m_BodySkeletonPoseB);
    // This must come before the feet: StabilizeFoot sets its goal's weights to 1, and a later
    // clear would switch those goals off before EvaluateIK sees them.
    ClearGoalWeights(*output.m_HumanPoseOutput);
    if (avatarWorkspace.m_FeetCorrection)
    {
        StabilizeFoot(1, avatar, input, avatarMemory, avatarWorkspace, output);
        StabilizeFoot(0, avatar, input, avatarMemory, avatarWorkspace, output);
    }
}

// Moves the remembered foot towards its goal by no more than the speed limits allow, then makes
// the result the new goal. Foot 1 is the left one; another value means the right.
void StabilizeFoot(int foot, const AvatarConstant* avatar, const AvatarInput& input, AvatarMemory& avatarMemory,
                   AvatarWorkspace& avatarWorkspace, AvatarOutput& output)
{
    if (output.m_HumanPoseOutput == nullptr || avatar == nullptr || !avatar->isHuman())
        return;
    const bool left = foot == 1;
    HumanGoal& goal = output.m_HumanPoseOutput->m_GoalArray[left ? kLeftFootGoal : kRightFootGoal];
    xform& f = left ? avatarMemory.m_LeftFootX : avatarMemory.m_RightFootX;
    // The four limits are packed as x and y for the left foot's linear and angular speed, z and w
    // for the right foot's.
    const float linearMax = left ? avatarWorkspace.m_FootSpeedMax.x : avatarWorkspace.m_FootSpeedMax.z;
    const float angularMax = left ? avatarWorkspace.m_FootSpeedMax.y : avatarWorkspace.m_FootSpeedMax.w;
    const xform& x = avatarMemory.m_AvatarX;
    const xform& next = avatarWorkspace.m_AvatarX;
    // The avatar's own move and turn in this frame. Their speeds are added to the foot limits
    // below, so a foot can keep up with a travelling body.
    const float4 u = quatRotate(quatConj(x.q), next.t - x.t);
    const float4 a = TangentRotationVector(quatNormalize(quatMul(quatConj(x.q), next.q)));

    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    const float dt = input.m_DeltaTime;
    // The first evaluation has no earlier foot to limit against, and a zero delta time would
    // divide by 0. The goal then gets only the spacing offset.
    if (input.m_FeetStabilisation && !avatarMemory.m_FirstEval && dt > 0.0f)
    {
        float4 d = quatRotate(quatConj(f.q), goal.m_X.t - f.t);
        const float h = length3(d);
        float4 r = quatNormalize(quatMul(quatConj(f.q), goal.m_X.q));
        if (h > 0.0f)
        {
            // A limit up to 0.1 pins the foot and one above 1 is doubled. With a limit of 1.2, a
            // distance of 0.1 and a delta time of 0.02, v becomes 2.4 against 5 needed, so the
            // foot covers 0.48 of the way.
            float v = length3(u) / dt + linearMax;
            if (v <= 0.1f)
                v = 0.0f;
            else if (v > 1.0f)
                v *= 2.0f;
            // The speed that would reach the goal within this frame. Taking the smaller of the two
            // keeps the factor at 1 or less, so the foot cannot overshoot.
            const float allowed = h / dt;
            d = d * (std::min(v, allowed) / allowed);
        }
        float4 m = TangentRotationVector(r);
        const float q = length3(m);
        if (q > 0.0f)
        {
            // The same scheme for the turn, in radians per second: 10 degrees or less holds the
            // foot's rotation, and above 100 degrees the limit doubles.
            float o = length3(a) / dt + angularMax;
            if (o <= 0.17453292f)
                o = 0.0f;
            else if (o > 1.7453293f)
                o *= 2.0f;
            const float allowed = q / dt;
            m = m * (std::min(o, allowed) / allowed);
            // Half-angle tangents with w = 1 normalise to a unit quaternion; for a turn about one
            // axis that gives the sine and cosine of the half angle.
            r = quatNormalize(float4(HalfTangent(m.x), HalfTangent(m.y), HalfTangent(m.z), 1.0f));
        }
        // The step d is expressed in the old foot's frame, so the position must be updated before
        // the rotation changes.
        f.t = f.t + quatRotate(f.q, d * f.s);
        f.q = quatNormalize(quatMul(f.q, r));
        goal.m_X.t = f.t;
        goal.m_X.q = f.q;
        goal.m_X.s = f.s;
    }
    // Spreads the feet along the goal's own z axis, left negative and right positive. Clearing y
    // leaves the goal's y as it was, even for a tilted foot.
    const float side = left ? -1.0f : 1.0f;
    float4 offset = quatRotate(goal.m_X.q, float4(0.0f, 0.0f, side * avatar->m_Human->m_Scale * avatar->m_Human->m_FeetSpacing, 0.0f));
    offset.y = 0.0f;
    goal.m_X.t = goal.m_X.t + x.s * offset;
}

void EvaluateIK(const AvatarConstant* avatar, const AvatarInput*, AvatarOutput& output, AvatarMemory& avatarMemory,
                AvatarWorkspace& avatarWorkspace, const ControllerConstant* controller, bool firstPass)
{
    if (controller == nullptr || !HasHumanPoses(avatar, output, avatarWorkspace))
        return;
    const Human& human = *avatar->m_Human;
    HumanPose& full = *output.m_HumanPoseOutput;
    // Without a positive weight the solver is skipped, but the root, the remembered feet and the
    // hints are still handled.
    bool needed = full.m_LookAtWeight.x > 0.0f || full.m_LookAtWeight.y > 0.0f || full.m_LookAtWeight.z > 0.0f ||
                  full.m_LookAtWeight.w > 0.0f;
    for (const HumanGoal& goal : full.m_GoalArray)
        needed = needed || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    SkeletonPose* a = avatarWorkspace.m_BodySkeletonPoseA;
    SkeletonPose* b = avatarWorkspace.m_BodySkeletonPoseB;
    SkeletonPose* c = avatarWorkspace.m_BodySkeletonPoseC;
    const Skeleton* skeleton = human.m_Skeleton.Get();
    // The root has to be in A before the global pose is computed from it, or the solver would work
    // from the old root.
    a->m_X.Get()[0] = full.m_RootX;
    if (needed)
    {
        SkeletonPoseComputeGlobal(skeleton, a, b);
        HumanIK(human, full, a, b, c);
    }
    // StabilizeFoot starts from these transforms in the next frame. Each pass stores them, so the
    // last one wins.
    avatarMemory.m_LeftFootX = full.m_GoalArray[kLeftFootGoal].m_X;
    avatarMemory.m_RightFootX = full.m_GoalArray[kRightFootGoal].m_X;
    if (firstPass)
    {
        // B may be out of step with A after the solver, or not computed at all if it was skipped,
        // so it is rebuilt before the hints are taken from it.
        SkeletonPoseComputeGlobal(skeleton, a, b);
        for (int g = 0; g < int(kHumanGoalCount); ++g)
            full.m_GoalArray[g].m_HintT = GoalHintPosition(human, b, g);
    }
    ClearGoalWeights(full);
}

// Builds the avatar's pose from its reference pose and lays the humanoid nodes over it through the
// node map.
void EvaluateSkeletonPose(const AvatarConstant* avatar, const AvatarInput*, AvatarOutput& output,
                          AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, const ControllerConstant*)
{
    if (!HasHumanPoses(avatar, output, avatarWorkspace) || output.m_SkeletonPoseOutput == nullptr ||
        avatar->m_AvatarSkeleton.IsNull() || avatar->m_AvatarSkeletonPose.IsNull() ||
        avatar->m_HumanSkeletonIndexArray.IsNull())
        return;
    const Human& human = *avatar->m_Human;
    const Skeleton* body = human.m_Skeleton.Get();
    const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    SkeletonPose* a = avatarWorkspace.m_BodySkeletonPoseA;
    SkeletonPose* b = avatarWorkspace.m_BodySkeletonPoseB;
    SkeletonPose* c = avatarWorkspace.m_BodySkeletonPoseC;
    SkeletonPose* out = output.m_SkeletonPoseOutput;
    const int32_t* map = avatar->m_HumanSkeletonIndexArray.Get();
    const int32_t node = map[0];

    // The twist works on the copy, which leaves A as the IK stage left it.
    SkeletonPoseCopy(a, b);
    HumanTwist(human, b, c);
    // Avatar nodes without a humanoid counterpart keep their reference transform from here.
    SkeletonPoseCopy(avatar->m_AvatarSkeletonPose.Get(), out);
    out->m_X.Get()[0] = avatarMemory.m_AvatarX;
    const bool placed = node >= 0 && uint32_t(node) < out->m_Count && body->m_Count > 1;
    if (placed)
    {
        // Moves body node 1 under the avatar node that humanoid node 0 maps to, keeping its global
        // place. Without rotation or scale, a node 1 at height 1.2 under an avatar node at height
        // 1 gets a local height of 0.2.
        SkeletonPoseComputeGlobalChain(skeleton, out, out, node, 0);
        SkeletonPoseComputeGlobalChain(body, b, b, 1, 1);
        b->m_X.Get()[0] = out->m_X.Get()[node];
        SkeletonPoseComputeLocalChain(skeleton, out, out, node, 0);
        SkeletonPoseComputeLocalChain(body, b, b, 1, 1);
        // The out chain is local again here, so the copy below gives this avatar node back its own
        // local transform instead of a global one.
        b->m_X.Get()[0] = out->m_X.Get()[node];
    }
    SkeletonPoseCopyToIndices(b, out, std::min(body->m_Count, avatar->m_HumanSkeletonIndexCount), map);
}

void ValuesToSkeletonPose(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                          const int32_t* nodeSlots, SkeletonPose* pose, const int32_t* nodeMap, uint32_t firstNode)
{
    if (skeleton == nullptr || pose == nullptr || values == nullptr || nodeSlots == nullptr)
        return;
    const uint32_t count = std::min(skeleton->m_Count, pose->m_Count);
    for (uint32_t n = firstNode; n < count; ++n)
    {
        // A mapped node is skipped and keeps what the pose already holds. With the
        // avatar-to-humanoid map, that leaves the humanoid nodes to EvaluateSkeletonPose.
        if (nodeMap != nullptr && nodeMap[n] != -1)
            continue;
        // Each node owns three consecutive slots, so node 4 uses entries 12 to 14.
        const int32_t* slots = nodeSlots + size_t(n) * 3;
        xform x;
        // The default is loaded before the slots are read, so it is the value ReadNodeSlots starts
        // from.
        if (defaultPose != nullptr && n < defaultPose->m_Count)
            x = defaultPose->m_X.Get()[n];
        ReadNodeSlots(values, slots, x);
        pose->m_X.Get()[n] = x;
    }
}

// The reverse of ValuesToSkeletonPose with the same slot layout, but for all nodes from 0 and
// without a node map.
void SkeletonPoseToValues(const Skeleton* skeleton, const SkeletonPose* pose, const int32_t* nodeSlots,
                          ValueArray* values)
{
    if (skeleton == nullptr || pose == nullptr || values == nullptr || nodeSlots == nullptr)
        return;
    const uint32_t count = std::min(skeleton->m_Count, pose->m_Count);
    for (uint32_t n = 0; n < count; ++n)
    {
        const int32_t* slots = nodeSlots + size_t(n) * 3;
        WriteNodeSlots(values, slots, pose->m_X.Get()[n]);
    }
}
} // namespace gaitwork
