/*
 * Checks a humanoid record, measures its body transform from a global skeleton pose, and turns a
 * muscle pose into a local skeleton pose. CheckHuman comes first: the other functions index nodes
 * and read muscle frames without testing them again. The conversion folds the muscles of absent
 * bones into neighbours, writes bone and finger rotations over the default pose, and derives the
 * global pose. From that it measures the mass centre and orientation, and re-expresses the hips
 * relative to them so that node 0 can carry the root transform. No state is kept between calls;
 * results go to the caller's poses.
 */
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/MuscleSpace.h"
#include "animator/gaitwork/VectorOps.h"
#include "core/log/LogOutput.h"
#include <cmath>
#include <string>

namespace gaitwork
{
namespace
{
// Muscles a, b, c of each human bone (-1 none); its muscle vector is
// (c, b, a).
const int8_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1},
    {31, 32, -1}, {0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1},
    {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40}, {48, -1, 49}, {41, 42, -1},
    {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1},
};

// The bones every humanoid has.
const int kRequiredHumanBones[] = {kHips,        kLeftUpperLeg,  kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg,
                                   kLeftFoot,    kRightFoot,     kSpine,         kHead,         kLeftUpperArm,
                                   kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand,    kRightHand};
// The bones whose muscle frame the twist, the inverse kinematics and the
// foot goals read.
const int kFramedHumanBones[] = {kLeftUpperLeg,  kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot,
                                 kHead,          kLeftUpperArm,  kRightUpperArm, kLeftLowerArm, kRightLowerArm,
                                 kLeftHand,      kRightHand};

// Indexed by goal and handed out as stored by GoalAxisRotation, with no range check.
const float4 kGoalAxisRotations[kHumanGoalCount] = {
    float4(0.5f, -0.5f, 0.5f, 0.5f),
    float4(0.5f, -0.5f, 0.5f, 0.5f),
    float4(0.7071070f, 0.0f, 0.7071070f, 0.0f),
    float4(0.0f, 0.7071070f, 0.0f, 0.7071070f),
};

// __LINE__ expands here, so every report carries the same line number and only the message text
// tells the faults apart.
void ReportHumanFault(const std::string& message) { LogOutput(message.c_str(), 0, "", __LINE__, LogModeError, 0, 0); }

bool HumanHasBone(const Human& human, int bone) { return human.m_HumanBoneIndex[bone] >= 0; }

// The bone must be present: an index of -1 would read before the pose array. Optional bones need
// HumanHasBone first; the required ones are covered by CheckHuman.
float4 HumanBonePosition(const Human& human, const SkeletonPose* global, int bone)
{
    return global->m_X[human.m_HumanBoneIndex[bone]].t;
}

// Muscle vector (c, b, a) of a bone from the pose's muscles.
float4 HumanBoneMuscles(const HumanPose& pose, int bone)
{
    float4 m;
    for (int k = 0; k < 3; ++k)
    {
        // The index runs backwards, so a lands in z and c in x. The row {21, -1, 22} gives x =
        // muscle 22, y = 0, z = muscle 21.
        const int muscle = kBoneMuscles[bone][2 - k];
        m[k] = muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
    }
    return m;
}

void HandToSkeletonRotations(const Skeleton* skeleton, const Hand& hand, const HandPose& values, SkeletonPose* local)
{
    for (int f = 0; f < kFingerCount; ++f)
    {
        const float* v = values.m_DoFArray + f * kFingerMuscleCount;
        // The first phalanx takes two muscles, v[1] in y and v[0] in z; the other two take one
        // each, in z.
        const float4 phalanges[kPhalangeCount] = {float4(0.0f, v[1], v[0], 0.0f), float4(0.0f, 0.0f, v[2], 0.0f),
                                                  float4(0.0f, 0.0f, v[3], 0.0f)};
        for (int p = 0; p < kPhalangeCount; ++p)
        {
            const int32_t node = hand.m_HandBoneIndex[f * kPhalangeCount + p];
            // An absent finger bone is skipped and its muscle is dropped; fingers have no folding
            // like that of the body bones.
            if (node >= 0)
                MusclesToRotation(skeleton, local, phalanges[p], node);
        }
    }
}

// Folds muscles from..from + count - 1 into into.. with the given factors and
// clears them.
void FoldHumanMuscles(HumanPose& pose, int from, int into, int count, const float* factors)
{
    for (int i = 0; i < count; ++i)
    {
        pose.m_DoFArray[into + i] += pose.m_DoFArray[from + i] * factors[i];
        pose.m_DoFArray[from + i] = 0.0f;
    }
}

// x applied to a goal or root transform whose position is scaled by k.
xform HumanAvatarSpaceX(const xform& x, const xform& source, float k)
{
    // Works on a copy because only the position is scaled by k; the source's own scale passes
    // through. With k = 1.2 and x the identity, a height of 1.0 becomes 1.2.
    xform scaled = source;
    scaled.t = scaled.t * k;
    return xformMul(x, scaled);
}

bool CheckHumanNodeIndex(int32_t node, uint32_t count, const char* what, int index)
{
    // -1 is legal and means absent. With 50 nodes, 49 passes while 50 and -2 are reported. The
    // sign is tested before the unsigned comparison.
    if (node == -1 || (node >= 0 && uint32_t(node) < count))
        return true;
    ReportHumanFault(std::string("Human ") + what + " " + std::to_string(index) + " refers to node " +
                     std::to_string(node) + " of " + std::to_string(count));
    return false;
}
} // namespace

// Stops at the first fault, reports it and returns false. The order matters: node indices are
// range-checked before any of them is used to look up a muscle frame.
bool CheckHuman(const Human& human)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const SkeletonPose* pose = human.m_SkeletonPose.Get();
    if (skeleton == nullptr || pose == nullptr)
    {
        ReportHumanFault("Human has no skeleton or no default pose");
        return false;
    }
    if (!CheckSkeleton(*skeleton))
        return false;
    if (pose->m_Count != skeleton->m_Count)
    {
        ReportHumanFault("Human default pose has " + std::to_string(pose->m_Count) + " transforms for " +
                         std::to_string(skeleton->m_Count) + " nodes");
        return false;
    }
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
        if (!CheckHumanNodeIndex(human.m_HumanBoneIndex[bone], skeleton->m_Count, "bone", bone))
            return false;
    const struct
    {
        uint8_t flag;
        const Hand* hand;
    } hands[2] = {{human.m_HasLeftHand, human.m_LeftHand.Get()}, {human.m_HasRightHand, human.m_RightHand.Get()}};
    for (const auto& h : hands)
    {
        if (h.flag != 0 && h.hand == nullptr)
        {
            ReportHumanFault("Human has a hand without its hand record");
            return false;
        }
        // A hand record is checked whenever it exists, even if its flag is clear; a set flag
        // without a record has already failed above.
        if (h.hand != nullptr)
            for (int i = 0; i < Hand::kBoneCount; ++i)
                if (!CheckHumanNodeIndex(h.hand->m_HandBoneIndex[i], skeleton->m_Count, "finger bone", i))
                    return false;
    }
    for (int bone : kRequiredHumanBones)
    {
        if (!HumanHasBone(human, bone))
        {
            ReportHumanFault(std::string("Human has no ") + HumanBoneName(bone));
            return false;
        }
    }
    // Eyes are optional, but one that is present must have a muscle frame.
    for (int bone : {kLeftEye, kRightEye})
        if (HumanHasBone(human, bone) && NodeAxes(skeleton, human.m_HumanBoneIndex[bone]) == nullptr)
        {
            ReportHumanFault(std::string("Human bone ") + HumanBoneName(bone) + " has no muscle frame");
            return false;
        }
    // Each bone in this list is also in the required list, so its index cannot be -1 here.
    for (int bone : kFramedHumanBones)
        if (NodeAxes(skeleton, human.m_HumanBoneIndex[bone]) == nullptr)
        {
            ReportHumanFault(std::string("Human bone ") + HumanBoneName(bone) + " has no muscle frame");
            return false;
        }
    return true;
}

// Approximates where a bone's mass sits, mostly halfway to the next joint. The bone itself must be
// present; bones without a case, such as the head and feet, use their own joint.
float4 HumanBoneCenter(const Human& human, const SkeletonPose* global, int bone)
{
    auto pos = [&](int b) { return HumanBonePosition(human, global, b); };
    switch (bone)
    {
        case kHips: return ((pos(kLeftUpperLeg) + pos(kRightUpperLeg)) + pos(kSpine)) * 0.33333334f;
        case kLeftUpperLeg: return (pos(kLeftUpperLeg) + pos(kLeftLowerLeg)) * 0.5f;
        case kRightUpperLeg: return (pos(kRightUpperLeg) + pos(kRightLowerLeg)) * 0.5f;
        case kLeftLowerLeg: return (pos(kLeftLowerLeg) + pos(kLeftFoot)) * 0.5f;
        case kRightLowerLeg: return (pos(kRightLowerLeg) + pos(kRightFoot)) * 0.5f;
        case kSpine:
            if (HumanHasBone(human, kChest))
                return (pos(kSpine) + pos(kChest)) * 0.5f;
            // Without a chest the spine stands for the whole trunk, so the centre moves up toward
            // the arms. The weights sum to one: spine at height 1.0 and both arms at 1.4 give 0.1
            // + 1.26 = 1.36.
            return pos(kSpine) * 0.1f + (pos(kLeftUpperArm) + pos(kRightUpperArm)) * 0.45f;
        case kChest:
            if (HumanHasBone(human, kNeck) && HumanHasBone(human, kLeftShoulder) && HumanHasBone(human, kRightShoulder))
                return (((pos(kChest) + pos(kNeck)) + pos(kLeftShoulder)) + pos(kRightShoulder)) * 0.25f;
            return ((pos(kChest) + pos(kLeftUpperArm)) + pos(kRightUpperArm)) * 0.33333334f;
        case kNeck: return (pos(kNeck) + pos(kHead)) * 0.5f;
        case kLeftShoulder: return (pos(kLeftShoulder) + pos(kLeftUpperArm)) * 0.5f;
        case kRightShoulder: return (pos(kRightShoulder) + pos(kRightUpperArm)) * 0.5f;
        case kLeftUpperArm: return (pos(kLeftUpperArm) + pos(kLeftLowerArm)) * 0.5f;
        case kRightUpperArm: return (pos(kRightUpperArm) + pos(kRightLowerArm)) * 0.5f;
        // From the upper arm to the hand on the left, unlike the right side:
        // authored retargeting depends on it.
        case kLeftLowerArm: return (pos(kLeftUpperArm) + pos(kLeftHand)) * 0.5f;
        case kRightLowerArm: return (pos(kRightLowerArm) + pos(kRightHand)) * 0.5f;
        default: return pos(bone);
    }
}

// Builds a body frame from the four limb roots alone, so bending the spine or turning the head
// matters only as far as it moves the upper arms.
float4 HumanBodyOrientation(const Human& human, const SkeletonPose* global)
{
    auto pos = [&](int b) { return HumanBonePosition(human, global, b); };
    const float4 up = normalize3((pos(kLeftUpperArm) + pos(kRightUpperArm)) * 0.5f -
                                 (pos(kLeftUpperLeg) + pos(kRightUpperLeg)) * 0.5f);
    const float4 right = normalize3((pos(kRightUpperLeg) - pos(kLeftUpperLeg)) + (pos(kRightUpperArm) - pos(kLeftUpperArm)));
    const float4 z = cross3(right, up);
    // This is right with its part along up removed, so up is kept exactly and right gives way when
    // the two are not perpendicular.
    const float4 x = cross3(up, z);
    // Rows x, up, z.
    const float m00 = x.x, m01 = x.y, m02 = x.z;
    const float m10 = up.x, m11 = up.y, m12 = up.z;
    const float m20 = z.x, m21 = z.y, m22 = z.z;
    float4 f;
    // Each branch computes the quaternion component whose diagonal sum is at least 1 for a unit
    // frame, which keeps the normalisation away from zero. For a half turn about up, m00 = -1, m11
    // = 1 and m22 = -1 give f = (0, 4, 0, 0), normalised to (0, 1, 0, 0).
    if (m00 < 0.0f)
    {
        if (m11 - m22 >= 0.0f)
            f = float4(m01 + m10, ((1.0f - m00) + m11) - m22, m12 + m21, m20 - m02);
        else
            f = float4(m20 + m02, m12 + m21, ((1.0f - m00) - m11) + m22, m01 - m10);
    }
    else
    {
        if (m11 + m22 >= 0.0f)
            f = float4(m12 - m21, m20 - m02, m01 - m10, ((1.0f + m00) + m11) + m22);
        else
            f = float4(((1.0f + m00) - m11) - m22, m01 + m10, m20 + m02, m12 - m21);
    }
    f = quatNormalize(f);
    // Measures the rotation against m_RootX: a frame equal to m_RootX.q yields the identity.
    return quatNormalize(quatMul(f, quatConj(human.m_RootX.q)));
}

xform HumanComputeBodyTransform(const Human& human, const SkeletonPose* global)
{
    float mass = 0.0f;
    float4 centre(0.0f, 0.0f, 0.0f, 0.0f);
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!HumanHasBone(human, bone))
            continue;
        mass += human.m_HumanBoneMass[bone];
        centre += HumanBoneCenter(human, global, bone) * human.m_HumanBoneMass[bone];
    }
    xform body;
    // Dividing by the mass of the present bones keeps absent ones from pulling the centre toward
    // the origin. Masses 2 and 1 at heights 1.0 and 1.6 give 3.6 / 3 = 1.2. With no mass at all
    // the hips position stands in.
    if (mass > 0.0f)
        body.t = float4(centre.x / mass, centre.y / mass, centre.z / mass, centre.w / mass);
    else
        body.t = HumanBonePosition(human, global, kHips);
    body.q = HumanBodyOrientation(human, global);
    body.s = kScaleOne;
    return body;
}

// Must run before the rotations are written, since absent bones are skipped there and their
// muscles would be lost. The source muscles are cleared, so a second run on the same pose adds
// nothing. For a missing shoulder, 0.4 on muscle 34 adds 0.06 to muscle 36.
void HumanAdjustForMissingBones(const Human& human, HumanPose& pose)
{
    static const float kWhole[3] = {1.0f, 1.0f, 1.0f};
    static const float kShoulder[2] = {0.15f, 0.28125f};
    if (!HumanHasBone(human, kNeck))
        FoldHumanMuscles(pose, 6, 9, 3, kWhole);
    if (!HumanHasBone(human, kChest))
        FoldHumanMuscles(pose, 3, 0, 3, kWhole);
    if (!HumanHasBone(human, kLeftShoulder))
        FoldHumanMuscles(pose, 34, 36, 2, kShoulder);
    if (!HumanHasBone(human, kRightShoulder))
        FoldHumanMuscles(pose, 43, 45, 2, kShoulder);
}

void HumanPoseToSkeletonRotations(const Human& human, const HumanPose& pose, SkeletonPose* local)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    // Starts at 1 because bone 0 has no muscles in the table.
    for (int bone = 1; bone < kHumanBoneCount; ++bone)
        if (HumanHasBone(human, bone))
            MusclesToRotation(skeleton, local, HumanBoneMuscles(pose, bone), human.m_HumanBoneIndex[bone]);
    if (human.m_HasLeftHand != 0)
        HandToSkeletonRotations(skeleton, *human.m_LeftHand, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand != 0)
        HandToSkeletonRotations(skeleton, *human.m_RightHand, pose.m_RightHandPose, local);
}

float4 GoalAxisRotation(int goal) { return kGoalAxisRotations[goal]; }

float4 GoalHintPosition(const Human& human, const SkeletonPose* global, int goal)
{
    return HumanBonePosition(human, global, HumanGoalInfo(goal).middleBone);
}

// The root always comes from source; goals and final muscles come from second when given. output
// is overwritten before second is read, so the two must be different objects. output ends with its
// muscles folded, and global keeps the pose computed before the hips and root are rewritten in
// local.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& source, const HumanPose* second, const xform& x,
                             HumanPose& output, SkeletonPose* local, SkeletonPose* global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const float k = human.m_Scale;
    HumanPoseCopy(output, source);
    output.m_RootX = HumanAvatarSpaceX(x, source.m_RootX, k);
    const HumanPose& goals = second != nullptr ? *second : source;
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        xform& goal = output.m_GoalArray[g].m_X;
        goal = HumanAvatarSpaceX(x, goals.m_GoalArray[g].m_X, k);
        if (g == kLeftFootGoal || g == kRightFootGoal)
        {
            const int32_t foot = human.m_HumanBoneIndex[HumanGoalInfo(g).endBone];
            const float length = NodeAxes(skeleton, foot)->m_Length;
            // Moves a foot goal back along its own x axis by the foot's length, scaled with the
            // goal. With length 0.1, unit scale and no rotation, x = 0.5 becomes 0.4.
            goal.t = goal.t - quatRotate(goal.q, float4(goal.s.x * length, 0.0f, 0.0f, 0.0f));
        }
    }

    // The default pose supplies whatever the muscles do not write, including nodes that belong to
    // no human bone.
    SkeletonPoseCopy(human.m_SkeletonPose.Get(), local);
    HumanAdjustForMissingBones(human, output);
    HumanPoseToSkeletonRotations(human, output, local);
    SkeletonPoseComputeGlobal(skeleton, local, global);

    const xform body = HumanComputeBodyTransform(human, global);
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const xform& hipsX = global->m_X[hips];
    const float4 inverse = quatConj(body.q);
    xform& hipsLocal = local->m_X[hips];
    // Puts the hips in the body's frame, so that node 0 as parent places the body centre on the
    // root. With no rotation, hips at height 1.0 and centre at 1.1 give -0.1; a root at 2.0 then
    // puts the hips at 1.9.
    hipsLocal.t = quatRotate(inverse, hipsX.t - body.t);
    hipsLocal.q = quatNormalize(quatMul(inverse, hipsX.q));
    hipsLocal.s = hipsX.s;

    if (second != nullptr)
    {
        // Only the muscle rotations are redone. The body transform is not measured again, so the
        // hips offset still reflects source.
        HumanPoseCopy(output, *second, true);
        HumanAdjustForMissingBones(human, output);
        HumanPoseToSkeletonRotations(human, output, local);
    }
    // Comes last because the global pose and the body measurement above need the default transform
    // in node 0.
    local->m_X[0] = output.m_RootX;
}
} // namespace gaitwork
