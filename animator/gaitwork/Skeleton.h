#pragma once
// A bone hierarchy (parent links, node identifiers, muscle frames) and poses
// of it: arrays of transforms, one per node, either local (relative to the
// parent) or global (relative to the skeleton's root space).
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/OffsetPtr.h"
#include <cstdint>

namespace gaitwork
{
// The muscle frame of a bone: the local rotation is decomposed in the frame
// (pre-rotation on the parent side, post-rotation on the bone side) into up
// to three angles, and the limits map the angles to muscle values of -1 to 1.
// The bone's axis is the frame's X axis.
struct Axes
{
    float4 m_PreQ = kQuatIdentity;
    float4 m_PostQ = kQuatIdentity;
    // Only the sign bits are read: a negative lane (-0 included) flips.
    float4 m_Sgn = kScaleOne;
    // Radians per lane; normally negative below and positive above.
    float4 m_LimitMin = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 m_LimitMax = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_Length = 0.0f;
    // 1 and 2: twist followed by a swing (two variants); 3: Euler angles;
    // 0 and any other value: per-axis half-angle tangents.
    int32_t m_Type = 0;
};

struct SkeletonNode
{
    int32_t m_ParentId = -1; // -1 for a root
    int32_t m_AxesId = -1;   // -1 when the bone has no muscle frame
};

// Read-only once made. Parents precede their children: the global pass is
// one forward sweep.
struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonNode> m_Node;
    OffsetPtr<uint32_t> m_ID; // path hash of each node
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X; // 16-byte aligned, m_Count entries
};

// Checks what the operations below take on trust: node 0 and every node
// whose parent index is -1 is a root, every other parent index is below its
// node's index (so the chain walks end), and every axes index is -1 or inside
// the axes array. Reports the first fault through the error log and answers
// false.
bool CheckSkeleton(const Skeleton& skeleton);

// A skeleton with nodes, identifiers and axes copied from the given arrays
// (axes may be null when axesCount is 0). A description that fails
// CheckSkeleton is refused: reported, and null returned. Null too when the
// allocator runs out (nothing stays allocated).
Skeleton* CreateSkeleton(const SkeletonNode* nodes, const uint32_t* ids, uint32_t nodeCount, const Axes* axes,
                         uint32_t axesCount, memory::Allocator& alloc);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& alloc);

// One identity transform per node; no array for a skeleton without nodes.
// Null when the allocator runs out.
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& alloc);

// The first min(source count, destination count) transforms.
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination);
// destination[map[i]] = source[i] for i below count; entries of -1 (and
// any outside the destination) are skipped.
void SkeletonPoseCopyToIndices(const SkeletonPose* source, SkeletonPose* destination, uint32_t count, const int32_t* map);

// The first node with the identifier; -1 when none.
int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id);
// map[i] = node of b with the identifier of a's node i, or -1 (a's count).
void SkeletonBuildNodeMap(int32_t* map, const Skeleton* a, const Skeleton* b);
// out[j] = -1 for every node of b, then out[forward[i]] = i for every node i
// of a that maps (a later i wins).
void SkeletonBuildReverseMap(int32_t* out, const int32_t* forward, const Skeleton* a, const Skeleton* b);

// The transform of a child in its parent's space and back: parent ∘ child,
// and the child's local transform from two globals.
xform SkeletonComposeX(const xform& parent, const xform& child);
xform SkeletonLocalX(const xform& parent, const xform& global);

// global[0] = local[0], then every node from its parent in index order.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
// The chain operations recompute a node and its ancestors up to and
// including top (an ancestor of the node, or the node itself). The global
// variants read the global of top's parent as it is; the local variants
// read the globals of the chain and of top's parent.
void SkeletonPoseComputeGlobalChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                    int32_t node, int32_t top);
void SkeletonPoseComputeGlobalRotationChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                            int32_t node, int32_t top);
void SkeletonPoseComputeLocalChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                                   int32_t node, int32_t top);
void SkeletonPoseComputeLocalRotationChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                                           int32_t node, int32_t top);
} // namespace gaitwork
