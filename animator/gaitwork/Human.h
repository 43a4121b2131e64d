#pragma once
// The human description of a humanoid avatar and the body-level
// computations between it, a skeleton pose of its humanoid skeleton and a
// human pose: the body transform, muscle values to bone rotations, the
// folding of muscles of absent optional bones into their neighbours, the
// goal tables, and the human pose turned into a skeleton pose.
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/HumanNames.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/OffsetPtr.h"
#include "animator/gaitwork/Skeleton.h"
#include <cstdint>

namespace gaitwork
{
// The skeleton nodes of a hand's finger bones, finger-major: finger f
// (thumb 0 to little 4), phalange p (proximal, intermediate, distal) at
// f * 3 + p; -1 for an absent bone.
struct Hand
{
    enum { kBoneCount = kFingerCount * kPhalangeCount };
    int32_t m_HandBoneIndex[kBoneCount] = {};
};

// Reached from the avatar constant. Fields in their stored order; the
// description's fields that the humanoid computations do not read come with
// the avatar constant's reader.
struct Human
{
    Human() = default;
    // Its references are relative to where it lies: it is built in place.
    Human(const Human&) = delete;
    Human& operator=(const Human&) = delete;

    xform m_RootX;                         // reference root transform
    OffsetPtr<Skeleton> m_Skeleton;        // the humanoid skeleton
    OffsetPtr<SkeletonPose> m_SkeletonPose; // its default local pose
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    int32_t m_HumanBoneIndex[kHumanBoneCount] = {}; // skeleton node per human bone, -1 absent
    float m_HumanBoneMass[kHumanBoneCount] = {};
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.0f; // upper arm
    float m_ForeArmTwist = 0.0f;
    float m_UpperLegTwist = 0.0f;
    float m_LegTwist = 0.0f;
    float m_ArmStretch = 0.0f;
    float m_LegStretch = 0.0f;
    float m_FeetSpacing = 0.0f; // foot offset
    uint8_t m_HasLeftHand = 0;
    uint8_t m_HasRightHand = 0;
};

// Checks what the humanoid operations take on trust: the humanoid skeleton
// (CheckSkeleton) with a default pose of one transform per node; every node
// index of the bone index array and of the hands -1 or inside the skeleton;
// the bones every humanoid has present (hips, spine, head, upper and lower
// legs, feet, upper and lower arms, hands); the arm and leg bones, the head
// and any eye carrying a muscle frame; a hand record for each hand flag.
// Reports the first fault through the error log and answers false.
bool CheckHuman(const Human& human);

// The bone's skeleton node, or -1.
inline int32_t HumanBoneNode(const Human& human, int bone) { return human.m_HumanBoneIndex[bone]; }

// t = centre of mass of the present bones, q = body orientation, s = 1. A
// human whose bones carry no mass takes the hips position.
xform HumanComputeBodyTransform(const Human& human, const SkeletonPose* global);
float4 HumanBoneCenter(const Human& human, const SkeletonPose* global, int bone);
float4 HumanBodyOrientation(const Human& human, const SkeletonPose* global);
// Folds the muscles of an absent neck, chest and shoulders into the next
// bone and clears them.
void HumanAdjustForMissingBones(const Human& human, HumanPose& pose);
// Local rotations of the present human bones (hips excluded) and of the
// finger bones of the hands the human has.
void HumanPoseToSkeletonRotations(const Human& human, const HumanPose& pose, SkeletonPose* local);
// The fixed axis rotation of goal 0-3.
float4 GoalAxisRotation(int goal);
// Position of the goal's knee or elbow.
float4 GoalHintPosition(const Human& human, const SkeletonPose* global, int goal);

// Brings the root and the goals of source into avatar space through x and
// the human's scale (output), builds the local pose of the humanoid skeleton
// from the muscles and places the hips so that the body of the pose is the
// root. With a second pose the goals and bone rotations come from it while
// the hips follow the source's body. The global pose holds the pose before
// the hips were placed.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& source, const HumanPose* second, const xform& x,
                             HumanPose& output, SkeletonPose* local, SkeletonPose* global);
} // namespace gaitwork
