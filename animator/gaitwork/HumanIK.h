#pragma once
// Inverse kinematics of a humanoid skeleton pose: the spine, chest, neck,
// head and eyes turned toward the look-at position, the four limbs driven
// toward their goal positions (stretch, two-bone solution, knee or elbow
// hint), then the feet and hands set to their goal rotations.
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/Skeleton.h"
#include <cstdint>

namespace gaitwork
{
// The rotation about pivot c that turns the aim (from origin b along axis r
// of frame d, at the target's distance) toward target a, its angle weighted
// by e.x. A unit quaternion.
float4 LookAtRotation(const float4& c, const float4& b, const float4& d, const float4& r, const float4& a,
                      const float4& e);
// Lengthens the limb (the middle and end local positions) toward target when
// it lies beyond 1 - stretch.x of the limb's length.
void LimbStretch(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float4& target,
                 const float4& stretch, SkeletonPose* local, SkeletonPose* global);
// Bends the middle joint and turns the top so that the end reaches goal,
// blended with the rotations before by weight.x. The globals are left stale.
void TwoBoneIK(const float4& weight, const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end,
               const float4& goal, SkeletonPose* local, SkeletonPose* global);
// Turns the top about the limb axis so that the middle joint points toward
// hint, by weight; nothing for a middle joint within factor of the limb's
// length from the axis.
void LimbHint(float weight, float factor, const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end,
              const float4& hint, SkeletonPose* local, SkeletonPose* global);
// Sets the end bone of goal to the global rotation and takes its twist off
// the middle bone.
void ApplyGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose* local, SkeletonPose* global,
                       SkeletonPose* scratch);
// Look-at, position goals and rotation goals, in place on the two poses
// (consistent on entry); the caller recomputes the globals afterwards.
void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global,
             SkeletonPose* scratch);
} // namespace gaitwork
