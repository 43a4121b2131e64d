// Creation and release of the avatar constant and of the avatar's runtime
// blocks, and the check of a constant read from outside.
#include "animator/gaitwork/Avatar.h"
#include "core/log/LogOutput.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cstdio>
#include <new>

namespace gaitwork
{
namespace
{
// Raises the alignment to at least T's own and constructs with T(). The create functions below
// rely on T's initial values for the members they leave unset.
template<class T>
T* NewBlock(memory::Allocator& alloc, size_t alignment = alignof(T))
{
    return new (alloc.Allocate(sizeof(T), std::max(alignment, alignof(T)))) T();
}

// Returns null for a count of zero, which callers use to skip filling a map. The items are
// assigned into raw memory without being constructed, so T must be a plain type such as an index
// or a pointer.
template<class T>
T* NewArray(uint32_t count, T fill, memory::Allocator& alloc)
{
    if (count == 0)
        return nullptr;
    T* p = static_cast<T*>(alloc.Allocate(sizeof(T) * count, alignof(T)));
    std::fill(p, p + count, fill);
    return p;
}

// Releases the memory only and runs no destructor; blocks nested in p have to be released by the
// caller first.
void FreeIfSet(void* p, memory::Allocator& alloc)
{
    if (p != nullptr)
        alloc.Deallocate(p);
}

void Report(int instanceID, const char* what, unsigned a, unsigned b)
{
    char message[200];
    std::snprintf(message, sizeof(message), "Avatar constant: %s (%u, %u); the record is dropped", what, a, b);
    LogOutput(message, 0, "", __LINE__, 512, instanceID, 0);
}

// An empty pose passes with or without a skeleton. Otherwise it needs storage and at least one
// entry per node: for 50 nodes, 50 or 60 entries pass and 49 fail. Without a skeleton only the
// storage is required.
bool PoseFits(const SkeletonPose* pose, const Skeleton* skeleton)
{
    return pose->m_Count == 0 || (!pose->m_X.IsNull() && (skeleton == nullptr || pose->m_Count >= skeleton->m_Count));
}

// Entries outside [-1, limit) become -1.
uint32_t ClampMap(int32_t* map, uint32_t count, uint32_t limit, const char* what, int instanceID)
{
    uint32_t dropped = 0;
    for (uint32_t i = 0; map != nullptr && i < count; ++i)
    {
        // The sign is tested before the cast to unsigned. With a limit of 10, -1 and 9 stay while
        // -2 and 10 become -1; with a limit of 0, every entry that is not negative is cleared.
        if (map[i] < -1 || (map[i] >= 0 && uint32_t(map[i]) >= limit))
        {
            // Reported before the overwrite so that the message shows the rejected value; a
            // negative one appears as a large unsigned number, -2 as 4294967294 with a 32-bit int.
            Report(instanceID, what, i, unsigned(map[i]));
            map[i] = -1;
            ++dropped;
        }
    }
    return dropped;
}
} // namespace

AvatarConstant* NewAvatarConstant(memory::Allocator& alloc)
{
    return NewBlock<AvatarConstant>(alloc, 16);
}

// Stores the given skeletons, poses and human by pointer and allocates only the constant and its
// node maps. A human takes precedence: the root motion map is built only when there is no human
// and a root motion bone is set.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& alloc)
{
    AvatarConstant* constant = NewAvatarConstant(alloc);
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = skeletonPose;
    constant->m_DefaultPose = defaultPose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;

    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        const uint32_t n = humanSkeleton != nullptr ? humanSkeleton->m_Count : 0;
        const uint32_t m = skeleton != nullptr ? skeleton->m_Count : 0;
        // The forward map has one entry per humanoid node and holds avatar node indices; the
        // reverse map is the opposite. Both start at -1, so without an avatar skeleton the forward
        // map says that no node matches.
        int32_t* forward = NewArray<int32_t>(n, -1, alloc);
        int32_t* reverse = NewArray<int32_t>(m, -1, alloc);
        if (forward != nullptr && skeleton != nullptr)
            SkeletonBuildNodeMap(forward, humanSkeleton, skeleton);
        // Runs second because it takes the finished forward map as input. Both maps being non-null
        // already implies that both skeletons exist and have nodes.
        if (reverse != nullptr && forward != nullptr)
            SkeletonBuildReverseMap(reverse, forward, humanSkeleton, skeleton);
        constant->m_HumanSkeletonIndexCount = n;
        constant->m_HumanSkeletonIndexArray = forward;
        constant->m_HumanSkeletonReverseIndexCount = m;
        constant->m_HumanSkeletonReverseIndexArray = reverse;
    }
    else if (rootMotionBoneIndex != -1)
    {
        const uint32_t n = rootMotionSkeleton != nullptr ? rootMotionSkeleton->m_Count : 0;
        int32_t* map = NewArray<int32_t>(n, -1, alloc);
        if (map != nullptr && skeleton != nullptr)
            SkeletonBuildNodeMap(map, rootMotionSkeleton, skeleton);
        constant->m_RootMotionSkeletonIndexCount = n;
        constant->m_RootMotionSkeletonIndexArray = map;
    }
    return constant;
}

// Frees what CreateAvatarConstant allocated, so it needs the same allocator. The skeletons, poses
// and human are not freed here and remain the business of whoever supplied them.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    FreeIfSet(constant->m_HumanSkeletonIndexArray.Get(), alloc);
    FreeIfSet(constant->m_HumanSkeletonReverseIndexArray.Get(), alloc);
    FreeIfSet(constant->m_RootMotionSkeletonIndexArray.Get(), alloc);
    alloc.Deallocate(constant);
}

// Repairs the constant in place and returns how many records or map entries it dropped, 0 when
// nothing changed. Dropping clears a pointer or resets an index and frees nothing. The order
// matters: skeletons are checked before the poses, maps and indices that are measured against
// their node counts.
uint32_t ValidateAvatarConstant(AvatarConstant& constant, int instanceID)
{
    uint32_t dropped = 0;
    if (!constant.m_AvatarSkeleton.IsNull() && !CheckSkeleton(*constant.m_AvatarSkeleton))
    {
        Report(instanceID, "bad avatar skeleton", constant.m_AvatarSkeleton->m_Count, 0);
        constant.m_AvatarSkeleton = nullptr;
        ++dropped;
    }
    // Read after the check above, so a dropped skeleton counts as zero nodes in every later
    // comparison with m.
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const uint32_t m = skeleton != nullptr ? skeleton->m_Count : 0;
    // Holds the addresses of the two fields, so clearing through the loop variable clears the
    // constant's own pointer.
    OffsetPtr<SkeletonPose>* poses[] = {&constant.m_AvatarSkeletonPose, &constant.m_DefaultPose};
    for (OffsetPtr<SkeletonPose>* pose : poses)
    {
        // A pose is read node by node of the avatar skeleton.
        if (!pose->IsNull() && (skeleton == nullptr ? (*pose)->m_Count != 0 && (*pose)->m_X.IsNull()
                                                    : !PoseFits(pose->Get(), skeleton)))
        {
            // Has to come before the pointer is cleared, since the message reads the pose's count.
            Report(instanceID, "avatar skeleton pose shorter than the skeleton", (*pose)->m_Count, m);
            *pose = nullptr;
            ++dropped;
        }
    }
    if (!constant.m_Human.IsNull() && !CheckHuman(*constant.m_Human))
    {
        Report(instanceID, "bad human description", 0, 0);
        constant.m_Human = nullptr;
        ++dropped;
    }
    const Human* human = constant.m_Human.Get();
    // A dropped human leaves n at 0. The reverse map is then still long enough, but each of its
    // entries that is not negative is cleared and counted below: 55 mapped nodes add 55 to the
    // result.
    const uint32_t n = human != nullptr && !human->m_Skeleton.IsNull() ? human->m_Skeleton->m_Count : 0;
    // The maps are read once per node of their skeleton: a map that does
    // not cover it is dropped whole.
    if (constant.m_HumanSkeletonIndexArray.IsNull() ? constant.m_HumanSkeletonIndexCount != 0
                                                    : constant.m_HumanSkeletonIndexCount < n)
    {
        Report(instanceID, "human node map shorter than the humanoid skeleton", constant.m_HumanSkeletonIndexCount, n);
        constant.m_HumanSkeletonIndexArray = nullptr;
        constant.m_HumanSkeletonIndexCount = 0;
        ++dropped;
    }
    // The map is as long as the humanoid skeleton but its values index the avatar skeleton, hence
    // the limit m. After a drop just above, the array is null and this does nothing.
    dropped += ClampMap(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount, m,
                        "human node map entry past the avatar skeleton", instanceID);
    // A null array with a count of 0 is accepted as an absent map, whatever the skeleton's size; a
    // null array with any other count is dropped.
    if (constant.m_HumanSkeletonReverseIndexArray.IsNull() ? constant.m_HumanSkeletonReverseIndexCount != 0
                                                           : constant.m_HumanSkeletonReverseIndexCount < m)
    {
        Report(instanceID, "avatar node map shorter than the avatar skeleton", constant.m_HumanSkeletonReverseIndexCount, m);
        constant.m_HumanSkeletonReverseIndexArray = nullptr;
        constant.m_HumanSkeletonReverseIndexCount = 0;
        ++dropped;
    }
    // The limit is n here because this map's values index the humanoid skeleton.
    dropped += ClampMap(constant.m_HumanSkeletonReverseIndexArray.Get(), constant.m_HumanSkeletonReverseIndexCount, n,
                        "avatar node map entry past the humanoid skeleton", instanceID);

    if (!constant.m_RootMotionSkeleton.IsNull() && !CheckSkeleton(*constant.m_RootMotionSkeleton))
    {
        Report(instanceID, "bad root motion skeleton", constant.m_RootMotionSkeleton->m_Count, 0);
        constant.m_RootMotionSkeleton = nullptr;
        ++dropped;
    }
    // Taken after the skeleton check, so a dropped root motion skeleton no longer demands any
    // length from its pose or its node map.
    const uint32_t r = constant.m_RootMotionSkeleton.IsNull() ? 0 : constant.m_RootMotionSkeleton->m_Count;
    if (!constant.m_RootMotionSkeletonPose.IsNull() &&
        !PoseFits(constant.m_RootMotionSkeletonPose.Get(), constant.m_RootMotionSkeleton.Get()))
    {
        Report(instanceID, "root motion skeleton pose shorter than its skeleton", constant.m_RootMotionSkeletonPose->m_Count, r);
        constant.m_RootMotionSkeletonPose = nullptr;
        ++dropped;
    }
    if (constant.m_RootMotionSkeletonIndexArray.IsNull() ? constant.m_RootMotionSkeletonIndexCount != 0
                                                         : constant.m_RootMotionSkeletonIndexCount < r)
    {
        Report(instanceID, "root motion node map shorter than its skeleton", constant.m_RootMotionSkeletonIndexCount, r);
        constant.m_RootMotionSkeletonIndexArray = nullptr;
        constant.m_RootMotionSkeletonIndexCount = 0;
        ++dropped;
    }
    // Values index the avatar skeleton, not the root motion skeleton, so an entry can be cleared
    // even when the map's length is right.
    dropped += ClampMap(constant.m_RootMotionSkeletonIndexArray.Get(), constant.m_RootMotionSkeletonIndexCount, m,
                        "root motion node map entry past the avatar skeleton", instanceID);
    // -1 means no bone and is kept. Without an avatar skeleton m is 0, so any other index is reset
    // to -1.
    if (constant.m_RootMotionBoneIndex < -1 ||
        (constant.m_RootMotionBoneIndex >= 0 && uint32_t(constant.m_RootMotionBoneIndex) >= m))
    {
        Report(instanceID, "root motion bone past the avatar skeleton", unsigned(constant.m_RootMotionBoneIndex), m);
        constant.m_RootMotionBoneIndex = -1;
        ++dropped;
    }
    // Zeroing the count makes it agree with the null array, so a loop bounded by the count does
    // not run.
    if (constant.m_SkeletonNameIDArray.IsNull() && constant.m_SkeletonNameIDCount != 0)
    {
        Report(instanceID, "skeleton name IDs without storage", constant.m_SkeletonNameIDCount, 0);
        constant.m_SkeletonNameIDCount = 0;
        ++dropped;
    }
    return dropped;
}

// The constant plays no part in the layout; the block is the same for every avatar.
AvatarInput* CreateAvatarInput(const AvatarConstant*, memory::Allocator& alloc)
{
    return NewAvatarInput(alloc, 8);
}

AvatarInput* NewAvatarInput(memory::Allocator& alloc, size_t alignment)
{
    return NewBlock<AvatarInput>(alloc, alignment);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& alloc)
{
    if (input == nullptr)
        return;
    // The array is reached through the input block, so it goes first.
    FreeIfSet(input->m_GotoStateInfos, alloc);
    alloc.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant*, memory::Allocator& alloc)
{
    return NewAvatarMemory(alloc, 16);
}

AvatarMemory* NewAvatarMemory(memory::Allocator& alloc, size_t alignment)
{
    return NewBlock<AvatarMemory>(alloc, alignment);
}

// Gives other code the null-tolerant release used here. It frees just the block itself, so it
// suits blocks that own no further allocations.
void FreeBlock(void* block, memory::Allocator& alloc)
{
    FreeIfSet(block, alloc);
}

// Allocates scratch poses for one kind of avatar: three humanoid skeleton poses and a human pose
// for a human, or two root motion poses for an avatar with a root motion bone and skeleton. A
// human never gets the root motion pair, and an avatar of neither kind gets a bare workspace.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc)
{
    AvatarWorkspace* workspace = NewBlock<AvatarWorkspace>(alloc, 16);
    if (constant->isHuman())
    {
        // A human without an avatar skeleton gets the workspace with none of its poses, so users
        // must test the pointers.
        if (constant->m_AvatarSkeleton.IsNull())
            return workspace;
        const Skeleton* humanSkeleton = constant->m_Human->m_Skeleton.Get();
        workspace->m_BodySkeletonPoseA = CreateSkeletonPose(humanSkeleton, alloc);
        workspace->m_BodySkeletonPoseB = CreateSkeletonPose(humanSkeleton, alloc);
        workspace->m_BodySkeletonPoseC = CreateSkeletonPose(humanSkeleton, alloc);
        workspace->m_HumanPoseWs = NewBlock<HumanPose>(alloc, 16);
        return workspace;
    }
    if (constant->m_RootMotionBoneIndex != -1 && !constant->m_RootMotionSkeleton.IsNull())
    {
        workspace->m_RootMotionSkeletonPoseWsA = CreateSkeletonPose(constant->m_RootMotionSkeleton.Get(), alloc);
        workspace->m_RootMotionSkeletonPoseWsB = CreateSkeletonPose(constant->m_RootMotionSkeleton.Get(), alloc);
    }
    return workspace;
}

// Goes through both groups of poses although a workspace is created with at most one of them. The
// workspace itself is freed last, because the pointers are read from it.
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    DestroySkeletonPose(workspace->m_BodySkeletonPoseC, alloc);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseB, alloc);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseA, alloc);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseWsB, alloc);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseWsA, alloc);
    FreeIfSet(workspace->m_HumanPoseWs, alloc);
    alloc.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy, memory::Allocator& alloc)
{
    AvatarOutput* output = NewBlock<AvatarOutput>(alloc, 8);
    // A human gets the skeleton pose even with a transform hierarchy; any other avatar gets it
    // only without one. In both cases the avatar skeleton must have at least one node.
    if ((!hasTransformHierarchy || !constant->m_Human.IsNull()) && !constant->m_AvatarSkeleton.IsNull() &&
        constant->m_AvatarSkeleton->m_Count > 0)
        output->m_SkeletonPoseOutput = CreateSkeletonPose(constant->m_AvatarSkeleton.Get(), alloc);
    if (!constant->m_Human.IsNull())
    {
        output->m_HumanPoseBaseOutput = NewBlock<HumanPose>(alloc, 16);
        output->m_HumanPoseOutput = NewBlock<HumanPose>(alloc, 16);
    }
    return output;
}

// Also releases the dynamic values and the motion output, which CreateAvatarOutput leaves unset.
// Whoever attaches them hands over ownership and must have taken them from this same allocator.
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_DynamicValuesOutput, alloc);
    DestroySkeletonPose(output->m_SkeletonPoseOutput, alloc);
    FreeIfSet(output->m_MotionOutput, alloc);
    FreeIfSet(output->m_HumanPoseOutput, alloc);
    FreeIfSet(output->m_HumanPoseBaseOutput, alloc);
    alloc.Deallocate(output);
}

// Builds one memory per clip, at the clip's index in the set, and a single output shared by all of
// them. A null set gives a count of 0 and no memory array, but still an output.
ClipMemorySet* CreateClipMemorySet(const AnimationSet* set, bool useBoundCurveCounts, memory::Allocator& alloc)
{
    ClipMemorySet* memories = NewBlock<ClipMemorySet>(alloc, 8);
    const uint32_t count = set != nullptr ? set->m_ClipCount : 0;
    memories->m_Count = count;
    memories->m_ClipMemory = NewArray<ClipMemory*>(count, nullptr, alloc);
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimationSetClip& entry = set->m_Clips[i];
        // The slot stays null instead of being skipped over, so indices into m_ClipMemory keep
        // matching those of m_Clips.
        if (entry.m_Clip == nullptr || entry.m_Clip->m_Clip.IsNull())
            continue;
        // The same count sizes both the clip's memory and its share in the maximum, so the flag
        // must match how the clips will be evaluated.
        const uint32_t curves = useBoundCurveCounts ? entry.m_BoundCurveCount : ClipCurveCount(*entry.m_Clip);
        memories->m_ClipMemory[i] = CreateClipMemory(*entry.m_Clip->m_Clip, curves, alloc);
        largest = std::max(largest, curves);
    }
    // Sized for the largest clip so that it can serve each in turn: clips of 12, 40 and 7 curves
    // give an output for 40.
    memories->m_ClipOutput = CreateClipOutput(largest, alloc);
    return memories;
}

// Visits every slot, including those left null for clips that did not load. The memories go before
// the array that holds their pointers, and the set goes last.
void DestroyClipMemorySet(ClipMemorySet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->m_Count; ++i)
        DestroyClipMemory(set->m_ClipMemory[i], alloc);
    FreeIfSet(set->m_ClipMemory, alloc);
    DestroyClipOutput(set->m_ClipOutput, alloc);
    alloc.Deallocate(set);
}

// In each call the last name is the field as AvatarConstant declares it, and the one before it is
// the other name to be accepted for that field. Renaming either field means changing its entry
// here too.
void RegisterAvatarConstantRenames()
{
    RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
} // namespace gaitwork
