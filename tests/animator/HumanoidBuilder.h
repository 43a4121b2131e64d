#pragma once
// Skeletons and a humanoid for the tests and benchmarks of the animation
// library's humanoid code (no test framework needed here).
//
// Units and axes of the humanoid: metres; Y up; the body faces +Z; its left
// side lies toward -X and its right side toward +X (legs along -X and +X,
// arms stretched out sideways at shoulder height: a T-pose). The default
// pose has every local rotation the identity, so local and global rotations
// of the T-pose agree, and node 0 is a root at the origin above which the
// hips stand 1 m high.
//
// Muscle frames: each bone's frame X axis runs along the bone (toward its
// child), its Z axis is the main bend axis; the head's -Y axis and the eyes'
// X axis point forward (+Z). All muscles 0 give the T-pose except at the
// knees and elbows, whose zero is bent by 80 degrees (muscle +1 stretches
// them straight, -1 bends them by 160 degrees), so that the limbs of a
// neutral human pose have a bend plane.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/Skeleton.h"
#include <cstdint>
#include <vector>

namespace gaitworktest
{
// A skeleton from plain arrays through CreateSkeleton (null when refused).
gaitwork::Skeleton* BuildSkeleton(gaitwork::memory::Allocator& alloc, const std::vector<gaitwork::SkeletonNode>& nodes,
                                  const std::vector<uint32_t>& ids, const std::vector<gaitwork::Axes>& axes = {});

// The rotation whose X axis is x and Z axis is z (perpendicular unit
// vectors; Y = Z × X).
gaitwork::float4 FrameRotation(const gaitwork::float4& x, const gaitwork::float4& z);

// Which of the optional bones the humanoid has, and its other choices.
struct HumanoidOptions
{
    bool chest = true;
    bool neck = true;
    bool leftShoulder = true;
    bool rightShoulder = true;
    bool eyes = true;
    bool jaw = true;
    bool toes = true;
    bool hands = true;   // finger bones and hand records
    bool masses = true;  // false: every bone mass 0
    gaitwork::float4 referenceRotation = gaitwork::kQuatIdentity;
};

// The 24 human bones (those the options keep) with masses, muscle frames
// and limits, the two hands of 15 finger bones each, its default T-pose and
// the human description, all in one chained allocator.
class Humanoid
{
public:
    explicit Humanoid(const HumanoidOptions& options = HumanoidOptions());
    Humanoid(const Humanoid&) = delete;
    Humanoid& operator=(const Humanoid&) = delete;

    gaitwork::Human& human() { return *m_Human; }
    const gaitwork::Human& human() const { return *m_Human; }
    const gaitwork::Skeleton* skeleton() const { return m_Human->m_Skeleton.Get(); }
    const gaitwork::SkeletonPose* defaultPose() const { return m_Human->m_SkeletonPose.Get(); }
    // Skeleton node of a human bone (-1 when absent).
    int32_t node(int bone) const { return m_Human->m_HumanBoneIndex[bone]; }
    // A new pose of the skeleton (identity transforms), alive as long as the
    // humanoid.
    gaitwork::SkeletonPose* NewPose();
    // A new local pose holding the default pose and its global pose.
    void NewDefaultPoses(gaitwork::SkeletonPose*& local, gaitwork::SkeletonPose*& global);
    gaitwork::memory::ChainedAllocator& allocator() { return m_Alloc; }

private:
    gaitwork::memory::ChainedAllocator m_Alloc;
    gaitwork::Human* m_Human = nullptr;
};
} // namespace gaitworktest
