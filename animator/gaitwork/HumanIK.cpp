/*
 * Moves a skeleton pose toward its look-at target and limb goals by turning one joint at a time in
 * global space and writing the result back as local rotations. HumanIK runs the look-at first,
 * because turning the spine carries the arms with it, then places the limbs, and only then sets
 * the foot and hand rotations, since placing a limb also turns its end bone. The local pose
 * carries the result, while the global pose is working state that goes stale below a turned joint.
 * Chains are therefore recomputed from the locals between steps, and a new step must do the same
 * before it reads a global.
 */
#include "animator/gaitwork/HumanIK.h"
#include "animator/gaitwork/Angles.h"
#include "animator/gaitwork/HumanTwist.h"
#include "animator/gaitwork/MuscleSpace.h"
#include "animator/gaitwork/VectorOps.h"
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace gaitwork
{
namespace
{
// Goal rotations take the twist off the middle bone in one pass once it
// reaches this many degrees.
const float kGoalTwistStopDegrees = 0.05f;
const float kHintThresholdFactor = 0.05f;

// A NaN fails both comparisons and comes out unchanged, so callers test weights as greater than
// zero, which a NaN fails too.
float ClampUnit(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Fast base-2 logarithm from the exponent bits and a cubic in the mantissa.
float IKLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    // Zero has no exponent or mantissa bits and gives -127 instead of minus infinity, which
    // TwoBoneIK relies on at full weight. The sign bit is masked off, so a negative input gives
    // the logarithm of its magnitude.
    const int e = int((bits >> 23) & 0xFFu);
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, 4);
    m -= 1.0f;
    // For x = 6 the exponent part is 2 and m is 0.5, giving about 2.585. The cubic runs from 0 at
    // m = 0 to about 1 at m = 1, so the result does not jump at a power of two.
    return float(e - 127) + m * (1.4379071f + m * (-0.6322882f + 0.19438113f * m));
}

// Fast power of two: a quadratic in the fraction times 2^floor(y) built from
// the exponent bits (0 below 2^-126).
float IKExp2(float y)
{
    const float i = std::floor(y);
    const float f = y - i;
    int e = int(i) + 127;
    // Exponent bits of 255 would encode infinity and bits of 0 encode zero, so large inputs stop
    // at 2^127 and small ones end at exactly 0.
    e = e < 0 ? 0 : (e > 254 ? 254 : e);
    const uint32_t bits = uint32_t(e) << 23;
    float power;
    std::memcpy(&power, &bits, 4);
    // For y = -1.5 the floor is -2 and f is 0.5, so this is about 1.4206 * 0.25 = 0.355, against a
    // true value of 0.354.
    return ((1.0f + 0.6822701f * f) + 0.31772992f * (f * f)) * power;
}

// The argument has to lie in -1 to 1; TwoBoneIK clamps its cosines before calling.
float IKAcos(float x) { return kHalfPi - ApproxAsin(x); }

// v turned by q with v + 2w(q × v) + 2q × (q × v), which is a rotation only
// for a unit q.
float4 IKRotateVector(const float4& q, const float4& v)
{
    const float4 c = cross3(q, v);
    const float4 cc = cross3(q, c);
    return float4(v.x + 2.0f * (q.w * c.x) + 2.0f * cc.x, v.y + 2.0f * (q.w * c.y) + 2.0f * cc.y,
                  v.z + 2.0f * (q.w * c.z) + 2.0f * cc.z, 0.0f);
}

// The global rotation of pivot turned by rotation, and its local rotation
// recomputed from the globals.
void TurnPivot(const Skeleton* skeleton, int32_t pivot, const float4& rotation, SkeletonPose* local, SkeletonPose* global)
{
    // Only the pivot's own entries change. The globals of its descendants keep their old values
    // until the caller recomputes the chain.
    float4& q = global->m_X[pivot].q;
    q = quatNormalize(quatMul(rotation, q));
    SkeletonPoseComputeLocalRotationChain(skeleton, global, local, pivot, pivot);
}

// The state shared by the spine, chest, neck and head turns. Frames and origins are read from the
// global pose at each call, so a turn lower down is seen only once the chain up to the head has
// been recomputed.
struct LookAtContext
{
    const Human& human;
    const Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
    int32_t head;
    bool eyes;

    float4 HeadFrame() const
    {
        // The node's global rotation times its post rotation is the muscle frame in global space.
        // The axes are used without a null test, so the head must carry a muscle frame, as
        // CheckHuman demands.
        return quatNormalize(quatMul(global->m_X[head].q, NodeAxes(skeleton, head)->m_PostQ));
    }
    // The head position, moved to between the eyes when the head has both.
    float4 AimOrigin() const
    {
        const xform& h = global->m_X[head];
        if (!eyes)
            return h.t;
        const SkeletonPose* rest = human.m_SkeletonPose.Get();
        // The eye offsets come from the default local pose, so eyes already turned or moved in the
        // current pose do not shift the origin. The head's scale and rotation are applied on the
        // next line.
        const float4 between = (rest->m_X[human.m_HumanBoneIndex[kLeftEye]].t + rest->m_X[human.m_HumanBoneIndex[kRightEye]].t) * 0.5f;
        return h.t + quatRotate(h.q, between * h.s);
    }
    void Turn(int32_t pivot, const float4& origin, const float4& target, float weight)
    {
        // Whatever the pivot, the aim is the head's: the rotation is the one about the pivot that
        // brings the head's aim onto the target.
        const float4 r = LookAtRotation(global->m_X[pivot].t, origin, HeadFrame(), float4(0.0f, 1.0f, 0.0f, 0.0f), target,
                                        float4::Splat(weight));
        TurnPivot(skeleton, pivot, r, local, global);
    }
};

void HumanLookAt(const Human& human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global)
{
    const float4 w(ClampUnit(pose.m_LookAtWeight.x), ClampUnit(pose.m_LookAtWeight.y), ClampUnit(pose.m_LookAtWeight.z),
                   ClampUnit(pose.m_LookAtWeight.w));
    // The x weight gates the whole look-at: at zero the body, head and eye weights have no effect.
    if (!(w.x > 0.0f))
        return;
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t* bones = human.m_HumanBoneIndex;
    LookAtContext look{human, skeleton, local, global, bones[kHead], bones[kLeftEye] >= 0 && bones[kRightEye] >= 0};

    // Keep the target within a cone about the current aim.
    const float4 origin = look.AimOrigin();
    const float4 toTarget = pose.m_LookAtPosition - origin;
    // The head looks along the negative Y axis of its muscle frame. The aim is given the target's
    // distance so that it can be turned into a target position below.
    const float4 aim = -quatRotate(look.HeadFrame(), float4(0.0f, 1.0f, 0.0f, 0.0f)) * length3(toTarget);
    float4 q = quatFromTo(aim, toTarget);
    // For a unit q, q.w is the cosine of half the turn, so k sets the largest turn left alone.
    // With w.x = 0.5, k is about 0.707 and turns above 90 degrees are pulled in; a larger w.x
    // narrows the cone.
    const float k = ApproxCos((1.0f - w.x) * kHalfPi);
    const float absW = std::fabs(q.w);
    if (absW < k)
    {
        const float t = (k - absW) / k;
        const float s = std::copysign(1.0f, q.w);
        q = float4(s * q.x * (1.0f - t), s * q.y * (1.0f - t), s * q.z * (1.0f - t), k + (1.0f - k) * t);
    }
    const float4 target = origin + IKRotateVector(q, aim);

    const int32_t spine = bones[kSpine];
    const int32_t chest = bones[kChest];
    if (w.y > 0.0f)
    {
        // With a chest present the spine takes half the weight and the chest then turns with the
        // full weight on what remains. The chain is recomputed between them so that the chest sees
        // the head where the spine left it.
        look.Turn(spine, global->m_X[look.head].t, target, chest >= 0 ? w.y * 0.5f : w.y);
        if (chest >= 0)
        {
            SkeletonPoseComputeGlobalChain(skeleton, local, global, look.head, spine);
            look.Turn(chest, global->m_X[look.head].t, target, w.y);
        }
    }
    if (w.z > 0.0f)
    {
        SkeletonPoseComputeGlobalChain(skeleton, local, global, look.head, spine);
        const int32_t neck = bones[kNeck];
        if (neck >= 0)
            look.Turn(neck, look.AimOrigin(), target, w.z * 0.5f);
        // The first head turn starts from the head's global transform as it
        // was before the neck turned.
        for (int i = 0; i < 3; ++i)
        {
            // The origin and frame are read again on each pass, because turning the head also
            // moves the point between the eyes. The squared weight applies per pass, so 0.5 gives
            // 0.25 three times over.
            look.Turn(look.head, look.AimOrigin(), target, w.z * w.z);
            SkeletonPoseComputeGlobalChain(skeleton, local, global, look.head, look.head);
        }
    }
    if (w.w > 0.0f)
    {
        for (int bone : {kLeftEye, kRightEye})
        {
            const int32_t eye = bones[bone];
            if (eye < 0)
                continue;
            // The turns above may have left the eye's global stale, so the whole chain from the
            // spine is rebuilt for each eye.
            SkeletonPoseComputeGlobalChain(skeleton, local, global, eye, spine);
            const xform& x = global->m_X[eye];
            const float4 frame = quatNormalize(quatMul(x.q, NodeAxes(skeleton, eye)->m_PostQ));
            // Pivot and origin are the same point here, since an eye turns about itself. The
            // negative X axis passed in makes the aim positive X of the eye's frame.
            const float4 r = LookAtRotation(x.t, x.t, frame, float4(-1.0f, 0.0f, 0.0f, 0.0f), target, float4::Splat(w.w));
            TurnPivot(skeleton, eye, r, local, global);
        }
    }
}
} // namespace

float4 LookAtRotation(const float4& c, const float4& b, const float4& d, const float4& r, const float4& a,
                      const float4& e)
{
    const float dist = length3(a - b);
    // The aim runs opposite to axis r, hence the subtraction. Both vectors are taken from the
    // pivot, not from the origin, because the pivot is what turns.
    const float4 u = (b - quatRotate(d, r * dist)) - c;
    const float4 f = a - c;
    const float4 q = quatFromTo(u, f);
    // Scaling only the vector part scales the tangent of the half angle, not the angle itself: a
    // 90 degree turn at weight 0.5 becomes about 53 degrees.
    return quatNormalize(float4(e.x * q.x, e.x * q.y, e.x * q.z, q.w));
}

void LimbStretch(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float4& target,
                 const float4& stretch, SkeletonPose* local, SkeletonPose* global)
{
    (void)skeleton;
    const float4 t = global->m_X[top].t;
    const float4 m = global->m_X[middle].t;
    const float4 e = global->m_X[end].t;
    const float ratio = length3(target - t) / (length3(m - t) + length3(e - m));
    const float s = stretch.x;
    if (!(ratio > 1.0f - s))
        return;
    // The stretch eases in from ratio 1 - s to 1 + s. With s = 0.1, a ratio of 1.0 gives f = 0.5
    // and k = 1.025, and a ratio of 1.1 gives the full 1.1. With s = 0 and a ratio above 1 the
    // division yields infinity, f clamps to 1 and k stays 1.
    const float f = ClampUnit((ratio - (1.0f - s)) / (2.0f * s));
    const float k = 1.0f + s * (f * f);
    local->m_X[middle].t = local->m_X[middle].t * k;
    local->m_X[end].t = local->m_X[end].t * k;
}

void TwoBoneIK(const float4& weight, const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end,
               const float4& goal, SkeletonPose* local, SkeletonPose* global)
{
    // Taken before the pre-shape, because the blends at the end start from the pose as it came in.
    const float4 topStart = local->m_X[top].q;
    const float4 middleStart = local->m_X[middle].q;

    // Pre-shape: a little less bend, no sideways muscle, so that the bend
    // has a plane.
    const float4 m = RotationToMuscles(skeleton, local, middle) * float4(1.0f, 0.0f, 0.9f, 0.0f);
    MusclesToRotation(skeleton, local, m, middle);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);

    const float4 t = global->m_X[top].t;
    const float4 mid = global->m_X[middle].t;
    const float4 e = global->m_X[end].t;
    const float4 upper = mid - t;
    const float4 lower = e - mid;
    const float a = length3(upper);
    const float b = length3(lower);
    const float twoAB = 2.0f * a * b;
    if (!(twoAB > 0.0f))
    {
        // A bone of no length has no bend to solve.
        local->m_X[middle].q = middleStart;
        return;
    }
    const float c = length3(e - t);
    const float d = length3(goal - t);
    // Law of cosines for the angle at the middle joint. The clamp covers goals out of reach: one
    // farther than a + b gives -1, a straight limb.
    const float cosCurrent = std::fmax(-1.0f, std::fmin(1.0f, (a * a + b * b - c * c) / twoAB));
    const float cosGoal = std::fmax(-1.0f, std::fmin(1.0f, (a * a + b * b - d * d) / twoAB));
    // Positive when the goal is nearer than the end, which bends the joint further. With a = b =
    // 1, c * c = 3 and d * d = 2, the angles are 120 and 90 degrees and delta is about 30.
    const float delta = IKAcos(cosCurrent) - IKAcos(cosGoal);

    // A straight limb has no bend axis: the bend is then left out.
    const float4 n = normalize3(cross3(upper, lower));
    const float half = delta * 0.5f;
    const float sinHalf = ApproxSin(half);
    const float4 bend(n.x * sinHalf, n.y * sinHalf, n.z * sinHalf, ApproxCos(half));
    global->m_X[middle].q = quatNormalize(quatMul(bend, global->m_X[middle].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, middle, middle);

    float4 solved = local->m_X[middle].q;
    // q and -q are the same rotation; flipping the sign makes the blend take the shorter way.
    if (dot(middleStart, solved) < 0.0f)
        solved = -solved;
    local->m_X[middle].q = quatNormalize(middleStart + (solved - middleStart) * weight.x);
    // The aim below has to start from where the end lands with the blended bend, not with the
    // fully solved one.
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);

    const float4 aimed = quatFromTo(global->m_X[end].t - t, goal - t);
    global->m_X[top].q = quatNormalize(quatMul(aimed, global->m_X[top].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, top, top);

    // The top follows faster than the weight: about 1 - (1 - w)^4 of the way.
    const float keep = IKExp2(std::fmax(4.0f * IKLog2(1.0f - weight.x), -127.0f));
    // At weight 1 the logarithm is -127, the clamp holds the exponent there and keep is exactly 0.
    // At weight 0.5, keep is about 0.06.
    const float4 q1 = local->m_X[top].q;
    float4 q0 = topStart;
    if (dot(q0, q1) < 0.0f)
        q0 = -q0;
    local->m_X[top].q = quatNormalize(q1 + (q0 - q1) * keep);
}

void LimbHint(float weight, float factor, const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end,
              const float4& hint, SkeletonPose* local, SkeletonPose* global)
{
    const float4 t = global->m_X[top].t;
    const float4 m = global->m_X[middle].t;
    const float4 e = global->m_X[end].t;
    // Turning about the line from top to end leaves the end where it is, so a hint does not undo
    // the position solution.
    const float4 axis = e - t;
    const float length = length3(axis);
    if (!(length > 0.0f))
        return;
    const float4 n = axis * (1.0f / length);
    const float4 toMiddle = m - t;
    const float4 bendOut = toMiddle - n * dot3(toMiddle, n);
    const float k = length3(bendOut);
    if (!(k > 0.0f))
        return;
    const float4 toHint = hint - t;
    const float4 hintOut = toHint - n * dot3(n, toHint);
    const float hintLength = length3(hintOut);
    if (!(hintLength > 0.0f))
        return;
    const float lim = (length3(toMiddle) + length3(e - m)) * factor;
    if (!(k > lim))
        return;
    // Fades in between lim and 2 * lim so that a nearly straight limb does not snap round. For a
    // limb of length 1 and factor 0.05, a middle joint 0.075 off the axis gets half the weight.
    const float s = weight * (k > 2.0f * lim ? 1.0f : 1.0f - (2.0f * lim - k) / (2.0f * lim - lim));
    const float4 c = cross3(bendOut, hintOut) * s;
    // The product of lengths plus the dot product, beside the cross product, forms the
    // unnormalized rotation from bendOut to hintOut without any trigonometry.
    const float4 q = quatNormalize(float4(c.x, c.y, c.z, k * hintLength + dot3(bendOut, hintOut)));
    global->m_X[top].q = quatNormalize(quatMul(q, global->m_X[top].q));
    SkeletonPoseComputeLocalChain(skeleton, global, local, top, top);
}

void ApplyGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose* local, SkeletonPose* global,
                       SkeletonPose* scratch)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const HumanGoalBones& bones = HumanGoalInfo(goal);
    const int32_t end = human.m_HumanBoneIndex[bones.endBone];
    const int32_t parent = skeleton->m_Node[end].m_ParentId;
    // The parent's global must be current, or the local rotation will not reproduce the wanted
    // one. HumanIK rebuilds the chain from the hips just before.
    const float4 parentQ = parent >= 0 ? global->m_X[parent].q : kQuatIdentity;
    local->m_X[end].q = quatNormalize(quatMul(quatConj(parentQ), rotation));
    TwistCorrect(human, local, scratch, bones.middleBone, bones.endBone, 1, kGoalTwistStopDegrees);
}

void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global, SkeletonPose* scratch)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t* bones = human.m_HumanBoneIndex;
    const int32_t hips = bones[kHips];

    HumanLookAt(human, pose, local, global);

    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const HumanGoalBones& info = HumanGoalInfo(g);
        const int32_t top = bones[info.topBone];
        const int32_t middle = bones[info.middleBone];
        const int32_t end = bones[info.endBone];
        if (goal.m_WeightT > 0.0f)
        {
            const float w = ClampUnit(goal.m_WeightT);
            SkeletonPoseComputeGlobalChain(skeleton, local, global, end, hips);
            const float4 endT = global->m_X[end].t;
            // Only the stretch sees this partly moved target. TwoBoneIK takes the full goal and
            // applies the weight itself, so passing it this target would weight twice.
            const float4 target = endT + (goal.m_X.t - endT) * w;
            const float stretch = w * (g < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch);
            LimbStretch(skeleton, top, middle, end, target, float4::Splat(stretch), local, global);
            // The stretch changed local positions only, and TwoBoneIK measures the bone lengths
            // from the globals.
            SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
            TwoBoneIK(float4::Splat(w), skeleton, top, middle, end, goal.m_X.t, local, global);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            const float h = ClampUnit(goal.m_HintWeightT);
            // TwoBoneIK leaves the limb's globals stale, and the hint measures its bend from them.
            SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
            LimbHint(h, kHintThresholdFactor, skeleton, top, middle, end, goal.m_HintT, local, global);
        }
    }

    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0.0f))
            continue;
        const float w = ClampUnit(goal.m_WeightR);
        const int32_t end = bones[HumanGoalInfo(g).endBone];
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, hips);
        const float4 post = NodeAxes(skeleton, end)->m_PostQ;
        // The goal rotation is in the end bone's muscle frame, so the blend is made there and the
        // post rotation is taken off again before the rotation is applied.
        const float4 current = quatNormalize(quatMul(global->m_X[end].q, post));
        float4 wanted = goal.m_X.q;
        if (dot(current, wanted) < 0.0f)
            wanted = -wanted;
        const float4 r = quatNormalize(current + (wanted - current) * w);
        ApplyGoalRotation(human, quatNormalize(quatMul(r, quatConj(post))), g, local, global, scratch);
    }
}
} // namespace gaitwork
