/*
 * Builds and destroys skeletons and their poses, matches the nodes of two skeletons by ID, and
 * converts poses between parent-relative and root space. A skeleton is created only if each parent
 * comes before its children, and the full global pass relies on that order to finish in one
 * forward sweep. The chain functions update just the path from a node up to a chosen top node,
 * either as whole transforms or as rotations alone. Memory comes from the allocator passed in, so
 * the matching destroy call needs the same one.
 */
#include "animator/gaitwork/Skeleton.h"
#include "core/log/LogOutput.h"
#include <cstring>
#include <new>
#include <string>

namespace gaitwork
{
namespace
{
// The logged line number is the one inside this helper, the same for every fault, so the message
// text has to identify the node and the bad value.
void ReportSkeletonFault(const std::string& message)
{
    LogOutput(message.c_str(), 0, "", __LINE__, LogModeError, 0, 0);
}

// Null when the allocator has no room.
template<class T>
T* SkeletonCopyArray(const T* source, uint32_t count, size_t alignment, memory::Allocator& alloc)
{
    T* copy = static_cast<T*>(alloc.Allocate(sizeof(T) * count, alignment));
    if (copy != nullptr)
        std::memcpy(static_cast<void*>(copy), source, sizeof(T) * count);
    return copy;
}
} // namespace

// Stops at the first fault, logs it and returns false. An empty skeleton passes with null arrays.
bool CheckSkeleton(const Skeleton& skeleton)
{
    const SkeletonNode* nodes = skeleton.m_Node.Get();
    if (skeleton.m_Count != 0 && (nodes == nullptr || skeleton.m_ID.Get() == nullptr))
    {
        ReportSkeletonFault("Skeleton has nodes but no node array");
        return false;
    }
    if (skeleton.m_AxesCount != 0 && skeleton.m_AxesArray.Get() == nullptr)
    {
        ReportSkeletonFault("Skeleton has axes but no axes array");
        return false;
    }
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = nodes[i].m_ParentId;
        // Node 3 may have parent 2 but not 3 or 5, and node 0 can only be a root (-1). This also
        // rules out cycles, so walks toward the root end.
        if (parent != -1 && (parent < 0 || uint32_t(parent) >= i))
        {
            ReportSkeletonFault("Skeleton node " + std::to_string(i) + " has parent " + std::to_string(parent) +
                                ", which does not precede it");
            return false;
        }
        const int32_t axes = nodes[i].m_AxesId;
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one. With no axes, only -1 passes.
        if (axes != -1 && (axes < 0 || uint32_t(axes) >= skeleton.m_AxesCount))
        {
            ReportSkeletonFault("Skeleton node " + std::to_string(i) + " has axes " + std::to_string(axes) + " of " +
                                std::to_string(skeleton.m_AxesCount));
            return false;
        }
    }
    return true;
}

// Copies the three arrays, so the caller keeps ownership of its own. Returns null for a refused
// description or when an allocation fails.
Skeleton* CreateSkeleton(const SkeletonNode* nodes, const uint32_t* ids, uint32_t nodeCount, const Axes* axes,
                         uint32_t axesCount, memory::Allocator& alloc)
{
    // Checked on the caller's arrays first, so a refused description
    // allocates nothing.
    Skeleton probe;
    probe.m_Count = nodeCount;
    // The casts only let the probe hold the caller's const arrays; the check reads through them
    // and writes nothing.
    probe.m_Node.Set(const_cast<SkeletonNode*>(nodes));
    probe.m_ID.Set(const_cast<uint32_t*>(ids));
    probe.m_AxesCount = axesCount;
    probe.m_AxesArray.Set(const_cast<Axes*>(axes));
    if (!CheckSkeleton(probe))
        return nullptr;

    void* block = alloc.Allocate(sizeof(Skeleton), alignof(Skeleton));
    if (block == nullptr)
        return nullptr;
    Skeleton* skeleton = new (block) Skeleton();
    skeleton->m_Count = nodeCount;
    skeleton->m_AxesCount = axesCount;
    if (nodeCount != 0)
    {
        skeleton->m_Node.Set(SkeletonCopyArray(nodes, nodeCount, alignof(SkeletonNode), alloc));
        skeleton->m_ID.Set(SkeletonCopyArray(ids, nodeCount, alignof(uint32_t), alloc));
    }
    if (axesCount != 0)
        skeleton->m_AxesArray.Set(SkeletonCopyArray(axes, axesCount, alignof(Axes), alloc));
    // An allocator that ran out leaves no half-made skeleton behind.
    if ((nodeCount != 0 && (skeleton->m_Node.IsNull() || skeleton->m_ID.IsNull())) ||
        (axesCount != 0 && skeleton->m_AxesArray.IsNull()))
    {
        DestroySkeleton(skeleton, alloc);
        return nullptr;
    }
    return skeleton;
}

// Accepts null, and also a partly built skeleton, because arrays that were not allocated are
// skipped. The skeleton block goes last, as the array pointers are read from it.
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& alloc)
{
    if (skeleton == nullptr)
        return;
    if (skeleton->m_AxesArray.Get() != nullptr)
        alloc.Deallocate(skeleton->m_AxesArray.Get());
    if (skeleton->m_ID.Get() != nullptr)
        alloc.Deallocate(skeleton->m_ID.Get());
    if (skeleton->m_Node.Get() != nullptr)
        alloc.Deallocate(skeleton->m_Node.Get());
    alloc.Deallocate(skeleton);
}

// The pose gets one default-constructed transform per skeleton node, not a copy of any stored
// pose. With no nodes it has a count of 0 and no array. Null means an allocation failed, and
// nothing stays allocated.
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc)
{
    void* block = alloc.Allocate(sizeof(SkeletonPose), alignof(SkeletonPose));
    if (block == nullptr)
        return nullptr;
    SkeletonPose* pose = new (block) SkeletonPose();
    pose->m_Count = skeleton->m_Count;
    if (pose->m_Count != 0)
    {
        xform* x = static_cast<xform*>(alloc.Allocate(sizeof(xform) * pose->m_Count, alignof(xform)));
        if (x == nullptr)
        {
            alloc.Deallocate(pose);
            return nullptr;
        }
        for (uint32_t i = 0; i < pose->m_Count; ++i)
            new (x + i) xform();
        pose->m_X.Set(x);
    }
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& alloc)
{
    if (pose == nullptr)
        return;
    if (pose->m_X.Get() != nullptr)
        alloc.Deallocate(pose->m_X.Get());
    alloc.Deallocate(pose);
}

// Copies by index up to the smaller count; further destination nodes keep their values. The two
// arrays must not overlap, because memcpy is used.
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination)
{
    const uint32_t count = source->m_Count < destination->m_Count ? source->m_Count : destination->m_Count;
    if (count != 0)
        std::memcpy(static_cast<void*>(destination->m_X.Get()), source->m_X.Get(), sizeof(xform) * count);
}

// map is indexed by source node and holds destination indices. Destination nodes that no entry
// names keep their values, and if two entries name the same node the later one wins.
void SkeletonPoseCopyToIndices(const SkeletonPose* source, SkeletonPose* destination, uint32_t count, const int32_t* map)
{
    const xform* from = source->m_X.Get();
    xform* to = destination->m_X.Get();
    // A node without a counterpart (-1) has nowhere to go.
    for (uint32_t i = 0; i < count && i < source->m_Count; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < destination->m_Count)
            to[map[i]] = from[i];
}

// Linear search: the first match wins when an ID occurs twice, and -1 means not found.
int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton->m_ID.Get();
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (ids[i] == id)
            return int32_t(i);
    return -1;
}

// map needs room for one entry per node of a. Nodes whose ID is absent from b get -1.
void SkeletonBuildNodeMap(int32_t* map, const Skeleton* a, const Skeleton* b)
{
    const uint32_t* ids = a->m_ID.Get();
    for (uint32_t i = 0; i < a->m_Count; ++i)
        map[i] = SkeletonFindNode(b, ids[i]);
}

// Inverts a map made by SkeletonBuildNodeMap for the same pair; out needs one entry per node of b.
// With three nodes on each side, forward {1, -1, 0} gives out {2, 0, -1}. If several nodes of a
// map to one node of b, the last is kept.
void SkeletonBuildReverseMap(int32_t* out, const int32_t* forward, const Skeleton* a, const Skeleton* b)
{
    for (uint32_t j = 0; j < b->m_Count; ++j)
        out[j] = -1;
    for (uint32_t i = 0; i < a->m_Count; ++i)
        if (forward[i] != -1)
            out[forward[i]] = int32_t(i);
}

xform SkeletonComposeX(const xform& parent, const xform& child) { return xformMul(parent, child); }

// Expresses global relative to parent: the offset is rotated into the parent's frame first and
// divided by its scale afterwards, since that scale applies along the parent's own axes. With an
// unrotated parent at x = 2 and scale 2, a global x of 6 becomes a local x of 2. All four
// components of parent.s are divisors, w included.
xform SkeletonLocalX(const xform& parent, const xform& global)
{
    xform r;
    const float4 inverse = quatConj(parent.q);
    const float4 t = quatRotate(inverse, global.t - parent.t);
    r.t = float4(t.x / parent.s.x, t.y / parent.s.y, t.z / parent.s.z, t.w / parent.s.w);
    r.q = quatNormalize(quatMul(inverse, global.q));
    r.s = float4(global.s.x / parent.s.x, global.s.y / parent.s.y, global.s.z / parent.s.z, global.s.w / parent.s.w);
    return r;
}

// Both poses need at least as many transforms as the skeleton has nodes.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    if (skeleton->m_Count == 0)
        return;
    const SkeletonNode* nodes = skeleton->m_Node.Get();
    const xform* l = local->m_X.Get();
    xform* g = global->m_X.Get();
    g[0] = l[0];
    // Going upward through the indices means g[parent] is already final when a child reads it.
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
    {
        // A further root (parent -1) stands in root space, as in the chain
        // operations.
        const int32_t parent = nodes[i].m_ParentId;
        g[i] = parent < 0 ? l[i] : xformMul(g[parent], l[i]);
    }
}

// Recomputes globals from top down to node, both included. The global of top's parent is read as
// it stands, so it must be current: in a chain 0, 1, 2, 3 with node 3 and top 2, g[1] is input
// while g[2] and g[3] are written. If top is not on the path, the recursion runs up to the root.
void SkeletonPoseComputeGlobalChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                    int32_t node, int32_t top)
{
    const int32_t parent = skeleton->m_Node[node].m_ParentId;
    xform* g = global->m_X.Get();
    if (parent < 0)
    {
        g[node] = local->m_X[node];
        return;
    }
    if (node != top)
        SkeletonPoseComputeGlobalChain(skeleton, local, global, parent, top);
    g[node] = xformMul(g[parent], local->m_X[node]);
}

// Same walk as SkeletonPoseComputeGlobalChain, but only q is written, so translations and scales
// in global keep their earlier values. Normalising at each step keeps rounding error from building
// up along the chain.
void SkeletonPoseComputeGlobalRotationChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                            int32_t node, int32_t top)
{
    const int32_t parent = skeleton->m_Node[node].m_ParentId;
    xform* g = global->m_X.Get();
    if (parent < 0)
    {
        g[node].q = local->m_X[node].q;
        return;
    }
    if (node != top)
        SkeletonPoseComputeGlobalRotationChain(skeleton, local, global, parent, top);
    g[node].q = quatNormalize(quatMul(g[parent].q, local->m_X[node].q));
}

// Rewrites locals from node up to top, both included, or up to the root if top is not met. Globals
// must be valid along that path and for top's parent.
void SkeletonPoseComputeLocalChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                                   int32_t node, int32_t top)
{
    const SkeletonNode* nodes = skeleton->m_Node.Get();
    const xform* g = global->m_X.Get();
    xform* l = local->m_X.Get();
    for (int32_t n = node;;)
    {
        const int32_t parent = nodes[n].m_ParentId;
        if (parent < 0)
        {
            l[n] = g[n];
            return;
        }
        // Working from child to parent means g[parent] is read before the parent's own entry is
        // written, so the result holds even when local and global are the same pose.
        l[n] = SkeletonLocalX(g[parent], g[n]);
        if (n == top)
            return;
        n = parent;
    }
}

// Rotation-only counterpart of SkeletonPoseComputeLocalChain: the translations and scales in local
// stay untouched, and parent scale plays no part.
void SkeletonPoseComputeLocalRotationChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                                           int32_t node, int32_t top)
{
    const SkeletonNode* nodes = skeleton->m_Node.Get();
    const xform* g = global->m_X.Get();
    xform* l = local->m_X.Get();
    for (int32_t n = node;;)
    {
        const int32_t parent = nodes[n].m_ParentId;
        if (parent < 0)
        {
            l[n].q = g[n].q;
            return;
        }
        l[n].q = quatNormalize(quatMul(quatConj(g[parent].q), g[n].q));
        if (n == top)
            return;
        n = parent;
    }
}
} // namespace gaitwork
