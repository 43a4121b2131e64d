#pragma once
// How the twist of a limb is shared between its bones: each upper and lower
// arm or leg bone keeps a fraction of its own twist and the next bone down
// takes up the rest, its orientation unchanged.
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/Skeleton.h"
#include <cstdint>

namespace gaitwork
{
// Turns next (a local rotation of node) so that the node's bone axis points
// where it points under old. A node without a muscle frame keeps next.
void AlignBoneAxis(const Skeleton* skeleton, const float4& old, float4& next, int32_t node);

// Bones a and b are human bones (b a child of a, both with muscle frames).
// The scratch pose is overwritten. Scales a's twist by amount.x; b keeps its
// orientation relative to a's parent.
void TwistDistribute(const Human& human, SkeletonPose* local, SkeletonPose* scratch, int a, int b, const float4& amount);
// While b's own twist measures at least stopDegrees, takes a's twist about its
// axis away (at most iterations times, stopping when the twist grows again
// from the third on); b keeps its orientation and a the direction of its axis.
void TwistCorrect(const Human& human, SkeletonPose* local, SkeletonPose* scratch, int a, int b, int iterations,
                  float stopDegrees);
// TwistDistribute over the eight arm and leg pairs with the human's amounts.
void HumanTwist(const Human& human, SkeletonPose* local, SkeletonPose* scratch);
} // namespace gaitwork
