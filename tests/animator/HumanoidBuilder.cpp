/*
 * Turns a table of T-pose bones into a humanoid skeleton with muscle frames, a rest pose and the
 * human record that ties them together. The constructor walks the table once, adding a node for
 * each kept bone, then hangs the finger chains on the hands. Only after that does it create the
 * skeleton, since node numbers, path hashes and axes are gathered along the way. The rest pose
 * then follows from the gathered positions. Skeleton, rest pose, human and hands all live in
 * m_Alloc, which also supplies the poses handed out later.
 */
#include "HumanoidBuilder.h"
#include "animator/gaitwork/NameHash.h"
#include <cmath>
#include <new>
#include <string>

namespace gaitworktest
{
using namespace gaitwork;

namespace
{
// Radians in one degree: the bone table is written in degrees, while Axes holds its limits in
// radians.
const float kDegrees = 0.0174532925f;

// Scales a vector to length 1 with w 0. The input must not be the zero vector, since its length is
// the divisor.
float4 Unit(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return float4(x / length, y / length, z / length, 0.0f);
}

float4 CrossOf(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

// One bone of the humanoid: its place in the T-pose, its frame and limits.
struct BoneDesc
{
    int bone;
    // A bone number, not a node number; it is looked up in boneNode when the bone is added.
    int parent; // human bone, -1 for the skeleton root
    // Measured from the skeleton root, not from the parent; the constructor subtracts the parent's
    // position for the rest pose.
    float4 position;
    float4 axisX;
    // Must be a unit vector perpendicular to axisX, as FrameRotation expects. A positive turn
    // about it bends the lower arm forward and the lower leg backward.
    float4 axisZ;
    float length;
    float mass;
    // Limits in degrees of the lanes (twist, second, first muscle); 0 for a
    // lane without muscle.
    float twist, second, first;
    // Knee and elbow: their muscle zero is bent by this many degrees about
    // the frame's Z axis, and the first muscle straightens them.
    float bentZero;
    // The two frames of a left and right pair share their Y axis, so equal turns about it would
    // swing both limbs the same way. For the arms Y is +Z: a positive turn lowers the left arm but
    // raises the right one. The flipped sign makes equal muscles mirror each other.
    bool mirrored; // right side: the second lane's sign flips
};

const float4 kLeft(-1.0f, 0.0f, 0.0f, 0.0f);
const float4 kRight(1.0f, 0.0f, 0.0f, 0.0f);
const float4 kUp(0.0f, 1.0f, 0.0f, 0.0f);
const float4 kDown(0.0f, -1.0f, 0.0f, 0.0f);
const float4 kForward(0.0f, 0.0f, 1.0f, 0.0f);
const float4 kBack(0.0f, 0.0f, -1.0f, 0.0f);

// Parents must stand before their children here, because the constructor resolves a parent from
// the nodes added so far. A child listed too early would be hung on a more distant ancestor. Arms
// swap their Z axis between the sides so that both bend forward, while the legs share kRight
// because both bend about the same axis.
std::vector<BoneDesc> HumanoidBones()
{
    // The foot slopes from the ankle at y 0.08, z 0 to the toes at y 0.02, z 0.14: the step is (0,
    // -0.06, 0.14), about 0.152 long.
    const float4 foot = Unit(0.0f, -0.06f, 0.14f);
    const float footLength = std::sqrt(0.06f * 0.06f + 0.14f * 0.14f);
    return {
        {kHips, -1, float4(0, 1.0f, 0, 0), kUp, kLeft, 0.1f, 0.14f, 0, 0, 0, 0, false},
        {kLeftUpperLeg, kHips, float4(-0.1f, 0.95f, 0, 0), kDown, kRight, 0.43f, 0.12f, 60, 60, 90, 0, false},
        {kRightUpperLeg, kHips, float4(0.1f, 0.95f, 0, 0), kDown, kRight, 0.43f, 0.12f, 60, 60, 90, 0, true},
        {kLeftLowerLeg, kLeftUpperLeg, float4(-0.1f, 0.52f, 0, 0), kDown, kRight, 0.44f, 0.05f, 90, 0, 80, 80, false},
        {kRightLowerLeg, kRightUpperLeg, float4(0.1f, 0.52f, 0, 0), kDown, kRight, 0.44f, 0.05f, 90, 0, 80, 80, true},
        {kLeftFoot, kLeftLowerLeg, float4(-0.1f, 0.08f, 0, 0), foot, kRight, footLength, 0.01f, 0, 30, 50, 0, false},
        {kRightFoot, kRightLowerLeg, float4(0.1f, 0.08f, 0, 0), foot, kRight, footLength, 0.01f, 0, 30, 50, 0, true},
        {kSpine, kHips, float4(0, 1.1f, 0, 0), kUp, kLeft, 0.2f, 0.1f, 40, 40, 40, 0, false},
        {kChest, kSpine, float4(0, 1.3f, 0, 0), kUp, kLeft, 0.2f, 0.15f, 40, 40, 40, 0, false},
        {kNeck, kChest, float4(0, 1.5f, 0, 0), kUp, kLeft, 0.1f, 0.01f, 40, 40, 40, 0, false},
        {kHead, kNeck, float4(0, 1.6f, 0, 0), kUp, kLeft, 0.15f, 0.07f, 40, 40, 40, 0, false},
        {kLeftShoulder, kChest, float4(-0.05f, 1.45f, 0, 0), kLeft, kUp, 0.13f, 0.01f, 0, 15, 15, 0, false},
        {kRightShoulder, kChest, float4(0.05f, 1.45f, 0, 0), kRight, kDown, 0.13f, 0.01f, 0, 15, 15, 0, true},
        {kLeftUpperArm, kLeftShoulder, float4(-0.18f, 1.45f, 0, 0), kLeft, kUp, 0.27f, 0.025f, 90, 100, 100, 0, false},
        {kRightUpperArm, kRightShoulder, float4(0.18f, 1.45f, 0, 0), kRight, kDown, 0.27f, 0.025f, 90, 100, 100, 0, true},
        {kLeftLowerArm, kLeftUpperArm, float4(-0.45f, 1.45f, 0, 0), kLeft, kUp, 0.25f, 0.015f, 90, 0, 80, 80, false},
        {kRightLowerArm, kRightUpperArm, float4(0.45f, 1.45f, 0, 0), kRight, kDown, 0.25f, 0.015f, 90, 0, 80, 80, true},
        {kLeftHand, kLeftLowerArm, float4(-0.7f, 1.45f, 0, 0), kLeft, kForward, 0.08f, 0.005f, 0, 40, 80, 0, false},
        {kRightHand, kRightLowerArm, float4(0.7f, 1.45f, 0, 0), kRight, kBack, 0.08f, 0.005f, 0, 40, 80, 0, true},
        {kLeftToes, kLeftFoot, float4(-0.1f, 0.02f, 0.14f, 0), kForward, kRight, 0.05f, 0.002f, 0, 0, 50, 0, false},
        {kRightToes, kRightFoot, float4(0.1f, 0.02f, 0.14f, 0), kForward, kRight, 0.05f, 0.002f, 0, 0, 50, 0, true},
        {kLeftEye, kHead, float4(-0.03f, 1.7f, 0.08f, 0), kForward, kRight, 0.02f, 0.0f, 0, 20, 10, 0, false},
        {kRightEye, kHead, float4(0.03f, 1.7f, 0.08f, 0), kForward, kRight, 0.02f, 0.0f, 0, 20, 10, 0, true},
        {kJaw, kHead, float4(0, 1.62f, 0.06f, 0), kForward, kRight, 0.08f, 0.0f, 0, 10, 10, 0, false},
    };
}

// Bones without an option fall to the default and are kept. The hands are among them, so the
// finger chains find a hand node even when the shoulders are left out.
bool Kept(const HumanoidOptions& o, int bone)
{
    switch (bone)
    {
        case kChest: return o.chest;
        case kNeck: return o.neck;
        case kLeftShoulder: return o.leftShoulder;
        case kRightShoulder: return o.rightShoulder;
        case kLeftEye:
        case kRightEye: return o.eyes;
        case kJaw: return o.jaw;
        case kLeftToes:
        case kRightToes: return o.toes;
        default: return true;
    }
}

Axes MakeAxes(const float4& x, const float4& z, float length, float twist, float second, float first, float bentZero,
              bool mirrored, int type)
{
    Axes axes;
    const float4 frame = FrameRotation(x, z);
    // With both rotations equal, a zero muscle rotation between them cancels to the identity,
    // which is the T-pose.
    axes.m_PostQ = frame;
    axes.m_PreQ = frame;
    axes.m_Sgn = float4(1.0f, mirrored ? -1.0f : 1.0f, 1.0f, 1.0f);
    // Moves the muscle zero away from the T-pose by turning m_PreQ alone about the frame's Z axis.
    // For 80 degrees the half angle is 40, giving sin 0.643 and cos 0.766. The negative sign makes
    // a positive muscle undo the bend: with a limit of 80, +1 gives 80 - 80 = 0 degrees and -1
    // gives 80 + 80 = 160.
    if (bentZero != 0.0f)
    {
        const float h = bentZero * kDegrees * 0.5f;
        axes.m_PreQ = quatNormalize(quatMul(frame, float4(0.0f, 0.0f, std::sin(h), std::cos(h))));
        axes.m_Sgn.z = -1.0f;
    }
    // Limits are symmetric about the muscle zero, so a bent zero shifts the whole range. A lane
    // given 0 has no range at all.
    axes.m_LimitMin = float4(-twist * kDegrees, -second * kDegrees, -first * kDegrees, 0.0f);
    axes.m_LimitMax = float4(twist * kDegrees, second * kDegrees, first * kDegrees, 0.0f);
    axes.m_Length = length;
    axes.m_Type = type;
    return axes;
}
} // namespace

Skeleton* BuildSkeleton(memory::Allocator& alloc, const std::vector<SkeletonNode>& nodes, const std::vector<uint32_t>& ids,
                        const std::vector<Axes>& axes)
{
    // The count comes from nodes alone, so ids must hold one entry per node. Skeletons without
    // axes pass null and a count of 0.
    return CreateSkeleton(nodes.data(), ids.data(), uint32_t(nodes.size()), axes.empty() ? nullptr : axes.data(),
                          uint32_t(axes.size()), alloc);
}

float4 FrameRotation(const float4& x, const float4& z)
{
    // The order z, x matters: x cross z would point Y the other way and give a reflection, which
    // no quaternion can express.
    const float4 y = CrossOf(z, x);
    // Columns x, y, z of the rotation matrix.
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    float4 q;
    // Each branch divides by a quaternion component that is large enough, as the trace form alone
    // breaks down at half turns. The left upper arm has X = (-1, 0, 0) and Z = (0, 1, 0), so the
    // trace is -1 and that form would divide by 0. The last branch takes it with s = 2.83 and
    // yields (0, 0.707, 0.707, 0).
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = float4((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s);
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = float4(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    else if (m11 > m22)
    {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = float4((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = float4((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
    }
    return quatNormalize(q);
}

Humanoid::Humanoid(const HumanoidOptions& options) : m_Alloc(16 * 1024)
{
    std::vector<SkeletonNode> nodes;
    std::vector<uint32_t> ids;
    std::vector<Axes> axes;
    std::vector<float4> positions;
    std::vector<std::string> paths;
    // Node of each human bone, -1 until the bone is added; bones left out by the options keep -1
    // up to the human record.
    int32_t boneNode[kHumanBoneCount];
    for (int32_t& n : boneNode)
        n = -1;

    // Appends to nodes, ids, positions and paths together, so one index fits all four; axes has
    // its own numbering, since not every node has a frame. The parent must already be added
    // because its path is read here. The hash covers the whole path with slashes, and a child of
    // the root starts its path without one.
    auto addNode = [&](int32_t parent, const float4& position, const std::string& name, const Axes* frame) {
        SkeletonNode node;
        node.m_ParentId = parent;
        if (frame != nullptr)
        {
            node.m_AxesId = int32_t(axes.size());
            axes.push_back(*frame);
        }
        const std::string path = parent < 0 ? std::string() : (paths[parent].empty() ? name : paths[parent] + "/" + name);
        paths.push_back(path);
        ids.push_back(NameHash(path.c_str()));
        nodes.push_back(node);
        positions.push_back(position);
        return int32_t(nodes.size() - 1);
    };

    // The root has to come first: bones without a parent, such as the hips, refer to it as node 0.
    addNode(-1, float4(0, 0, 0, 0), "", nullptr);
    const std::vector<BoneDesc> bones = HumanoidBones();
    // The nearest kept ancestor stands in for an absent parent.
    auto parentNode = [&](int bone) {
        // Starts at the wanted bone itself and climbs the table until it meets one with a node.
        // With chest and neck both left out, the head asks for the neck, passes the chest and
        // lands on the spine.
        for (int b = bone; b >= 0;)
        {
            if (boneNode[b] >= 0)
                return boneNode[b];
            int parent = -1;
            for (const BoneDesc& d : bones)
                if (d.bone == b)
                    parent = d.parent;
            b = parent;
        }
        return int32_t(0);
    };
    for (const BoneDesc& d : bones)
    {
        if (!Kept(options, d.bone))
            continue;
        // The hips are placed by the body and not by muscles, so the frame computed for them below
        // is dropped.
        const bool framed = d.bone != kHips;
        // Legs and arms twist then swing, the trunk and head per axis.
        const bool limb = d.bone != kSpine && d.bone != kChest && d.bone != kNeck && d.bone != kHead;
        const Axes frame = MakeAxes(d.axisX, d.axisZ, d.length, d.twist, d.second, d.first, d.bentZero, d.mirrored,
                                    limb ? 1 : 0);
        boneNode[d.bone] = addNode(d.parent < 0 ? 0 : parentNode(d.parent), d.position, HumanBoneName(d.bone),
                                   framed ? &frame : nullptr);
    }

    Hand hands[2];
    if (options.hands)
    {
        for (int side = 0; side < 2; ++side)
        {
            const int handBone = side == 0 ? kLeftHand : kRightHand;
            const float sx = side == 0 ? -1.0f : 1.0f;
            const float4 along = side == 0 ? kLeft : kRight;
            // Fingers curl toward -Y.
            const float4 curl = side == 0 ? kForward : kBack;
            for (int f = 0; f < kFingerCount; ++f)
            {
                // Every finger starts again at the hand, then each phalange becomes the parent of
                // the next.
                int32_t parent = boneNode[handBone];
                for (int p = 0; p < kPhalangeCount; ++p)
                {
                    // The first phalange sits at the hand's tip, 0.7 + 0.08 = 0.78 from the
                    // middle, and the next ones follow one bone length of 0.03 apart. Finger 2,
                    // phalange 1 on the right lands at x 0.81, z 0.
                    const float4 position(sx * (0.78f + 0.03f * float(p)), 1.45f, 0.04f - 0.02f * float(f), 0.0f);
                    const Axes frame = MakeAxes(along, curl, 0.03f, 0, 20, 60, 0, side == 1, 0);
                    const std::string name = std::string(side == 0 ? "Left" : "Right") + FingerName(f) + PhalangeName(p);
                    parent = addNode(parent, position, name, &frame);
                    hands[side].m_HandBoneIndex[f * kPhalangeCount + p] = parent;
                }
            }
        }
    }

    Skeleton* skeleton = BuildSkeleton(m_Alloc, nodes, ids, axes);
    SkeletonPose* rest = CreateSkeletonPose(skeleton, m_Alloc);
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const int32_t parent = nodes[i].m_ParentId;
        // Plain subtraction gives the local translation only because every rest rotation is the
        // identity. The left lower arm gets x -0.45 + 0.18 = -0.27, the length of the upper arm.
        rest->m_X[i].t = parent < 0 ? positions[i] : positions[i] - positions[parent];
    }

    m_Human = new (m_Alloc.Allocate(sizeof(Human), alignof(Human))) Human();
    Human& h = *m_Human;
    // The reference rotation is stored here and nowhere else; the bones and the rest pose do not
    // turn with it.
    h.m_RootX.q = options.referenceRotation;
    h.m_Skeleton.Set(skeleton);
    h.m_SkeletonPose.Set(rest);
    for (int b = 0; b < kHumanBoneCount; ++b)
    {
        h.m_HumanBoneIndex[b] = boneNode[b];
        h.m_HumanBoneMass[b] = 0.0f;
    }
    // Masses come from the whole table, so a bone left out by the options has a mass beside its
    // index of -1.
    if (options.masses)
        for (const BoneDesc& d : bones)
            h.m_HumanBoneMass[d.bone] = d.mass;
    if (options.hands)
    {
        for (int side = 0; side < 2; ++side)
        {
            // The records in hands end with the constructor, so the human points at copies in the
            // allocator.
            Hand* hand = new (m_Alloc.Allocate(sizeof(Hand), alignof(Hand))) Hand(hands[side]);
            (side == 0 ? h.m_LeftHand : h.m_RightHand).Set(hand);
        }
        h.m_HasLeftHand = 1;
        h.m_HasRightHand = 1;
    }
    // Scale 1 keeps pose positions at their own size. A twist amount of 1 leaves the twist in its
    // bone and 0 hands it all to the next, so 0.5 splits it in half.
    h.m_Scale = 1.0f;
    h.m_ArmTwist = 0.5f;
    h.m_ForeArmTwist = 0.5f;
    h.m_UpperLegTwist = 0.5f;
    h.m_LegTwist = 0.5f;
    h.m_ArmStretch = 0.05f;
    h.m_LegStretch = 0.05f;
}

SkeletonPose* Humanoid::NewPose() { return CreateSkeletonPose(skeleton(), m_Alloc); }

// The global pose is computed once from the copied local pose. After a change to local, it must be
// computed again.
void Humanoid::NewDefaultPoses(SkeletonPose*& local, SkeletonPose*& global)
{
    local = NewPose();
    global = NewPose();
    SkeletonPoseCopy(defaultPose(), local);
    SkeletonPoseComputeGlobal(skeleton(), local, global);
}
} // namespace gaitworktest
