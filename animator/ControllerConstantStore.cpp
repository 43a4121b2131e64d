// Mirrors of the avatar and controller constants and their rebuilding from
// what a transfer read.
#include "animator/ControllerConstantStore.h"
#include <algorithm>
#include <cstring>
#include <new>

namespace controllerstore
{
using namespace gaitwork;

namespace
{
using muscleclipstore::In;
using muscleclipstore::Out;

// Replaces the stored list with a copy of the array. The old content goes even when data is null,
// and a null array gives an empty list whatever count says, so a reused container keeps nothing
// from an earlier call.
template<class Container, class T>
void Mirror(const T* data, uint32_t count, Container& stored)
{
    stored.clear();
    for (uint32_t i = 0; data != nullptr && i < count; ++i)
        stored.push_back(data[i]);
}

// Allocations of one rebuild; the first failure makes the whole read fail
// (what was made stays in the allocator, which owns it).
class Rebuilder
{
public:
    // Keeps a reference to the allocator, so the allocator has to outlive this object. The rebuilt
    // constants live in its memory and outlast the Rebuilder itself.
    explicit Rebuilder(memory::Allocator& alloc) : m_Alloc(alloc) {}

    // Null has two meanings here: a count of 0, which is normal and leaves m_Failed alone, or a
    // failed allocation, which sets it. Callers therefore turn a null array into a count of 0 and
    // leave it to Failed() to tell the two apart. After a failure the allocator isn't asked again,
    // so later calls fall through quickly.
    template<class T>
    T* New(size_t count = 1, size_t alignment = alignof(T))
    {
        if (count == 0 || m_Failed)
            return nullptr;
        // The alignment argument can raise the alignment but not lower it below what T needs:
        // asking for 1 for a uint32_t array still gives alignof(uint32_t).
        void* p = m_Alloc.Allocate(sizeof(T) * count, std::max<size_t>(alignment, alignof(T)));
        if (p == nullptr)
        {
            m_Failed = true;
            return nullptr;
        }
        // The allocator hands out raw memory, so each element is constructed in place. T() also
        // sets plain numbers to zero, which a bare new (t + i) T would not do.
        T* t = static_cast<T*>(p);
        for (size_t i = 0; i < count; ++i)
            new (t + i) T();
        return t;
    }

    // A counted array of plain numbers.
    template<class T, class Container>
    void Numbers(const Container& stored, uint32_t& count, OffsetPtr<T>& array)
    {
        // The count follows the allocation and not the stored size, so count and pointer agree:
        // three stored numbers give 3 and an array, while an empty list or a failed allocation
        // gives 0 and null. The loop needs no null test of its own for that reason.
        T* p = New<T>(stored.size());
        count = p != nullptr ? uint32_t(stored.size()) : 0;
        for (uint32_t i = 0; i < count; ++i)
            p[i] = T(stored[i]);
        array = p;
    }

    // A counted array of references, each rebuilt by make (a null entry
    // where make answers null).
    template<class T, class S, class Make>
    void References(const std::vector<StoredOffsetPtr<S>>& stored, uint32_t& count, OffsetPtr<OffsetPtr<T>>& array,
                    Make make)
    {
        // Entries keep their position, since other constants refer to them by index. When make
        // answers null for entry 1 of 3, the count is still 3 and entry 1 is a null reference, so
        // code that walks the array has to expect null.
        OffsetPtr<T>* p = New<OffsetPtr<T>>(stored.size(), 8);
        count = p != nullptr ? uint32_t(stored.size()) : 0;
        array = p;
        for (uint32_t i = 0; i < count; ++i)
            p[i] = make(stored[i].data);
    }

    // Asked once, at the end of each FromStored. The In functions in between may return null or an
    // object with empty arrays after a failure, and needn't report it themselves.
    bool Failed() const { return m_Failed; }

private:
    memory::Allocator& m_Alloc;
    bool m_Failed = false;
};

// --- avatar ---

void Out(const Skeleton* skeleton, StoredSkeleton& s)
{
    // The reset comes before the null test, so a null skeleton leaves an empty node list. That
    // empty list is what In takes as the sign that there is no skeleton.
    s = StoredSkeleton();
    if (skeleton == nullptr)
        return;
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const SkeletonNode& n = skeleton->m_Node.Get()[i];
        s.m_Node.push_back(StoredSkeletonNode{n.m_ParentId, n.m_AxesId});
    }
    // The identifiers share the node count, so a skeleton written here has two lists of equal
    // length unless its identifier array is null, which gives an empty list.
    Mirror(skeleton->m_ID.Get(), skeleton->m_Count, s.m_ID);
    for (uint32_t i = 0; i < skeleton->m_AxesCount; ++i)
    {
        const Axes& a = skeleton->m_AxesArray.Get()[i];
        StoredAxes sa;
        // The one-argument Out calls are the converters taken from muscleclipstore, which return
        // the stored value. The overloads defined here fill a second argument instead.
        sa.m_PreQ = Out(a.m_PreQ);
        sa.m_PostQ = Out(a.m_PostQ);
        sa.m_Sgn = Out(a.m_Sgn);
        sa.m_LimitMin = Out(a.m_LimitMin);
        sa.m_LimitMax = Out(a.m_LimitMax);
        sa.m_Length = a.m_Length;
        sa.m_Type = a.m_Type;
        s.m_AxesArray.push_back(sa);
    }
}

// A stored skeleton without nodes comes back as null, so a skeleton with a node count of 0 does
// not survive the round trip as an object. Five nodes with four identifiers give a skeleton of
// four nodes.
Skeleton* In(const StoredSkeleton& s, Rebuilder& r)
{
    if (s.m_Node.empty())
        return nullptr;
    Skeleton* skeleton = r.New<Skeleton>();
    if (skeleton == nullptr)
        return nullptr;
    // Identifiers are read per node: the node count is the smaller one.
    const uint32_t count = uint32_t(std::min(s.m_Node.size(), s.m_ID.size()));
    SkeletonNode* nodes = r.New<SkeletonNode>(count);
    uint32_t* ids = r.New<uint32_t>(count);
    for (uint32_t i = 0; nodes != nullptr && ids != nullptr && i < count; ++i)
    {
        nodes[i].m_ParentId = s.m_Node[i].m_ParentId;
        nodes[i].m_AxesId = s.m_Node[i].m_AxesId;
        ids[i] = s.m_ID[i];
    }
    // Both arrays are indexed by the one count, so it may be non-zero only when both exist. If the
    // identifiers fail after the nodes were made, the count is 0 although m_Node is set.
    skeleton->m_Count = nodes != nullptr && ids != nullptr ? count : 0;
    skeleton->m_Node = nodes;
    skeleton->m_ID = ids;
    // Axes are independent of the nodes here: their count comes from their own list, and a
    // skeleton with no axes gets a count of 0 and a null array.
    Axes* axes = r.New<Axes>(s.m_AxesArray.size(), 16);
    skeleton->m_AxesCount = axes != nullptr ? uint32_t(s.m_AxesArray.size()) : 0;
    for (uint32_t i = 0; i < skeleton->m_AxesCount; ++i)
    {
        const StoredAxes& sa = s.m_AxesArray[i];
        axes[i].m_PreQ = In(sa.m_PreQ);
        axes[i].m_PostQ = In(sa.m_PostQ);
        axes[i].m_Sgn = In(sa.m_Sgn);
        axes[i].m_LimitMin = In(sa.m_LimitMin);
        axes[i].m_LimitMax = In(sa.m_LimitMax);
        axes[i].m_Length = sa.m_Length;
        axes[i].m_Type = sa.m_Type;
    }
    skeleton->m_AxesArray = axes;
    return skeleton;
}

// m_Present tells a null pose from a pose without transforms. The list alone could not, because it
// is empty in both cases.
void Out(const SkeletonPose* pose, StoredSkeletonPose& s)
{
    s = StoredSkeletonPose();
    if (pose == nullptr)
        return;
    s.m_Present = 1;
    for (uint32_t i = 0; !pose->m_X.IsNull() && i < pose->m_Count; ++i)
        s.m_X.push_back(Out(pose->m_X.Get()[i]));
}

SkeletonPose* In(const StoredSkeletonPose& s, Rebuilder& r)
{
    if (s.m_Present == 0)
        return nullptr;
    // Both allocations are requested before the test. That is harmless when the first one fails,
    // because New then answers null for the second. A null x on its own may just mean an empty
    // pose, so only a null pose ends the function.
    SkeletonPose* pose = r.New<SkeletonPose>(1, 16);
    xform* x = r.New<xform>(s.m_X.size(), 16);
    if (pose == nullptr)
        return nullptr;
    pose->m_Count = x != nullptr ? uint32_t(s.m_X.size()) : 0;
    for (uint32_t i = 0; i < pose->m_Count; ++i)
        x[i] = In(s.m_X[i]);
    pose->m_X = x;
    return pose;
}

// The bone array sits inside Hand and has a fixed length, so an empty list can stand for a null
// hand and no separate flag is stored.
void Out(const Hand* hand, StoredHand& s)
{
    s = StoredHand();
    if (hand != nullptr)
        Mirror(hand->m_HandBoneIndex, Hand::kBoneCount, s.m_HandBoneIndex);
}

Hand* In(const StoredHand& s, Rebuilder& r)
{
    if (s.m_HandBoneIndex.empty())
        return nullptr;
    Hand* hand = r.New<Hand>();
    if (hand == nullptr)
        return nullptr;
    // The stored list may be shorter or longer than the fixed array. Slots it does not reach stay
    // at -1, and entries past kBoneCount are ignored: a list of 3 fills slots 0 to 2 and leaves
    // the others at -1.
    std::fill(hand->m_HandBoneIndex, hand->m_HandBoneIndex + Hand::kBoneCount, -1);
    for (size_t i = 0; i < s.m_HandBoneIndex.size() && i < size_t(Hand::kBoneCount); ++i)
        hand->m_HandBoneIndex[i] = s.m_HandBoneIndex[i];
    return hand;
}

// A null human leaves the bone index list empty after the reset, while a real one writes
// kHumanBoneCount entries. In relies on that difference to decide whether a human exists.
void Out(const Human* human, StoredHuman& s)
{
    s = StoredHuman();
    if (human == nullptr)
        return;
    s.m_RootX = Out(human->m_RootX);
    // The nested parts may each be null. Their Out overloads reset the stored part in that case,
    // so no test is needed here.
    Out(human->m_Skeleton.Get(), s.m_Skeleton.data);
    Out(human->m_SkeletonPose.Get(), s.m_SkeletonPose.data);
    Out(human->m_LeftHand.Get(), s.m_LeftHand.data);
    Out(human->m_RightHand.Get(), s.m_RightHand.data);
    Mirror(human->m_HumanBoneIndex, kHumanBoneCount, s.m_HumanBoneIndex);
    Mirror(human->m_HumanBoneMass, kHumanBoneCount, s.m_HumanBoneMass);
    s.m_Scale = human->m_Scale;
    s.m_ArmTwist = human->m_ArmTwist;
    s.m_ForeArmTwist = human->m_ForeArmTwist;
    s.m_UpperLegTwist = human->m_UpperLegTwist;
    s.m_LegTwist = human->m_LegTwist;
    s.m_ArmStretch = human->m_ArmStretch;
    s.m_LegStretch = human->m_LegStretch;
    s.m_FeetSpacing = human->m_FeetSpacing;
    s.m_HasLeftHand = human->m_HasLeftHand != 0;
    s.m_HasRightHand = human->m_HasRightHand != 0;
}

Human* In(const StoredHuman& s, Rebuilder& r)
{
    // Presence hangs on this list alone. A stored human with a skeleton and scale but no bone
    // indices is rebuilt as null, and its other fields are dropped.
    if (s.m_HumanBoneIndex.empty())
        return nullptr;
    Human* human = r.New<Human>(1, 16);
    if (human == nullptr)
        return nullptr;
    human->m_RootX = In(s.m_RootX);
    // The nested results go in unchecked: null is right for a part that was not stored, and a null
    // from a failed allocation is caught by the Failed() test in FromStored.
    human->m_Skeleton = In(s.m_Skeleton.data, r);
    human->m_SkeletonPose = In(s.m_SkeletonPose.data, r);
    human->m_LeftHand = In(s.m_LeftHand.data, r);
    human->m_RightHand = In(s.m_RightHand.data, r);
    // Bones without a stored index get -1 and not 0, as 0 is a usable index. The mass loop below
    // has no such fill, so masses that were not stored keep the value they got from construction.
    std::fill(human->m_HumanBoneIndex, human->m_HumanBoneIndex + kHumanBoneCount, -1);
    for (size_t i = 0; i < s.m_HumanBoneIndex.size() && i < size_t(kHumanBoneCount); ++i)
        human->m_HumanBoneIndex[i] = s.m_HumanBoneIndex[i];
    for (size_t i = 0; i < s.m_HumanBoneMass.size() && i < size_t(kHumanBoneCount); ++i)
        human->m_HumanBoneMass[i] = s.m_HumanBoneMass[i];
    human->m_Scale = s.m_Scale;
    human->m_ArmTwist = s.m_ArmTwist;
    human->m_ForeArmTwist = s.m_ForeArmTwist;
    human->m_UpperLegTwist = s.m_UpperLegTwist;
    human->m_LegTwist = s.m_LegTwist;
    human->m_ArmStretch = s.m_ArmStretch;
    human->m_LegStretch = s.m_LegStretch;
    human->m_FeetSpacing = s.m_FeetSpacing;
    human->m_HasLeftHand = s.m_HasLeftHand ? 1 : 0;
    human->m_HasRightHand = s.m_HasRightHand ? 1 : 0;
    return human;
}

// --- controller ---

void Out(const ConditionConstant& c, StoredCondition& s)
{
    // This overload does no reset and simply assigns every field it handles. OutList calls it on
    // an element it has just appended.
    s.m_ConditionMode = c.m_ConditionMode;
    s.m_EventID = c.m_EventID;
    s.m_EventThreshold = c.m_EventThreshold;
    s.m_ExitTime = c.m_ExitTime;
}

ConditionConstant* In(const StoredCondition& s, Rebuilder& r)
{
    ConditionConstant* c = r.New<ConditionConstant>();
    if (c == nullptr)
        return nullptr;
    c->m_ConditionMode = s.m_ConditionMode;
    c->m_EventID = s.m_EventID;
    c->m_EventThreshold = s.m_EventThreshold;
    c->m_ExitTime = s.m_ExitTime;
    return c;
}

// These declarations must stay ahead of OutList. A call inside a template finds functions of an
// unnamed namespace only if they are declared before the template, since argument-dependent lookup
// does not look into that namespace. A new constant type stored through OutList needs its Out
// declared here or above.
void Out(const TransitionConstant& t, StoredTransition& s);
void Out(const BlendTreeNodeConstant& n, StoredBlendTreeNode& s);
void Out(const BlendTreeConstant& t, StoredBlendTree& s);
void Out(const StateConstant& c, StoredState& s);
void Out(const SelectorTransitionConstant& t, StoredSelectorTransition& s);
void Out(const SelectorStateConstant& c, StoredSelector& s);
void Out(const StateMachineConstant& m, StoredStateMachine& s);
void Out(const LayerConstant& l, StoredLayer& s);

// The writing counterpart of Rebuilder::References. A null array gives an empty list whatever
// count says. A null entry still gets an element, left in its default state, so the entries after
// it keep their index.
template<class T, class S>
void OutList(const OffsetPtr<OffsetPtr<T>>& array, uint32_t count, std::vector<StoredOffsetPtr<S>>& stored)
{
    stored.clear();
    for (uint32_t i = 0; !array.IsNull() && i < count; ++i)
    {
        stored.emplace_back();
        if (const T* item = array.Get()[i].Get())
            Out(*item, stored.back().data);
    }
}

void Out(const TransitionConstant& t, StoredTransition& s)
{
    // The conditions go through their own list with its own length, so the count isn't stored as a
    // separate field. In derives it again from the rebuilt array.
    OutList(t.m_ConditionConstantArray, t.m_ConditionConstantCount, s.m_ConditionConstantArray);
    s.m_DestinationState = t.m_DestinationState;
    s.m_FullPathID = t.m_FullPathID;
    s.m_ID = t.m_ID;
    s.m_UserID = t.m_UserID;
    s.m_TransitionDuration = t.m_TransitionDuration;
    s.m_TransitionOffset = t.m_TransitionOffset;
    s.m_ExitTime = t.m_ExitTime;
    s.m_HasExitTime = t.m_HasExitTime;
    s.m_HasFixedDuration = t.m_HasFixedDuration;
    s.m_InterruptionSource = t.m_InterruptionSource;
    s.m_OrderedInterruption = t.m_OrderedInterruption;
    s.m_CanTransitionToSelf = t.m_CanTransitionToSelf;
}

TransitionConstant* In(const StoredTransition& s, Rebuilder& r)
{
    TransitionConstant* t = r.New<TransitionConstant>();
    if (t == nullptr)
        return nullptr;
    // The lambda is needed because In is an overloaded name and cannot be passed as a template
    // argument by itself. It also carries the Rebuilder along, so that a failure deep in the tree
    // reaches the same flag.
    r.References(s.m_ConditionConstantArray, t->m_ConditionConstantCount, t->m_ConditionConstantArray,
                 [&](const StoredCondition& c) { return In(c, r); });
    t->m_DestinationState = s.m_DestinationState;
    t->m_FullPathID = s.m_FullPathID;
    t->m_ID = s.m_ID;
    t->m_UserID = s.m_UserID;
    t->m_TransitionDuration = s.m_TransitionDuration;
    t->m_TransitionOffset = s.m_TransitionOffset;
    t->m_ExitTime = s.m_ExitTime;
    t->m_HasExitTime = s.m_HasExitTime;
    t->m_HasFixedDuration = s.m_HasFixedDuration;
    t->m_InterruptionSource = s.m_InterruptionSource;
    t->m_OrderedInterruption = s.m_OrderedInterruption;
    t->m_CanTransitionToSelf = s.m_CanTransitionToSelf;
    return t;
}

void Out(const BlendTreeNodeConstant& n, StoredBlendTreeNode& s)
{
    s.m_BlendType = n.m_BlendType;
    s.m_BlendEventID = n.m_BlendEventID;
    s.m_BlendEventYID = n.m_BlendEventYID;
    Mirror(n.m_ChildIndices.Get(), n.m_ChildCount, s.m_ChildIndices);
    // Each of the three data blocks is optional and has its own m_Present. Nothing is written for
    // a null block, so this relies on s being a fresh element whose flags are still in their
    // default state.
    if (const Blend1dDataConstant* d = n.m_Blend1dData.Get())
    {
        s.m_Blend1dData.data.m_Present = 1;
        Mirror(d->m_ChildThresholdArray.Get(), d->m_ChildCount, s.m_Blend1dData.data.m_ChildThresholdArray);
    }
    if (const Blend2dDataConstant* d = n.m_Blend2dData.Get())
    {
        StoredBlend2d& b = s.m_Blend2dData.data;
        b.m_Present = 1;
        // The count is in positions but the array is flat floats, two for each position, so 3
        // positions mirror 6 floats. The pair vectors below work the same way, while magnitudes
        // have one float per entry.
        Mirror(d->m_ChildPositionArray.Get(), d->m_ChildPositionCount * 2, b.m_ChildPositionArray);
        Mirror(d->m_ChildMagnitudeArray.Get(), d->m_ChildMagnitudeCount, b.m_ChildMagnitudeArray);
        Mirror(d->m_ChildPairVectorArray.Get(), d->m_ChildPairVectorCount * 2, b.m_ChildPairVectorArray);
        Mirror(d->m_ChildPairAvgMagInvArray.Get(), d->m_ChildPairAvgMagInvCount, b.m_ChildPairAvgMagInvArray);
        for (uint32_t i = 0; !d->m_ChildNeighborListArray.IsNull() && i < d->m_ChildNeighborListCount; ++i)
        {
            const BlendNeighbourList& list = d->m_ChildNeighborListArray.Get()[i];
            // The list element is appended first and then filled through back(), so a neighbour
            // list without entries still takes its place and the lists stay lined up by index.
            b.m_ChildNeighborListArray.emplace_back();
            Mirror(list.m_NeighbourArray.Get(), list.m_Count, b.m_ChildNeighborListArray.back().m_NeighbourArray);
        }
    }
    if (const BlendDirectDataConstant* d = n.m_BlendDirectData.Get())
    {
        s.m_BlendDirectData.data.m_Present = 1;
        Mirror(d->m_ChildBlendEventIDArray.Get(), d->m_ChildCount, s.m_BlendDirectData.data.m_ChildBlendEventIDArray);
        s.m_BlendDirectData.data.m_NormalizedBlendValues = d->m_NormalizedBlendValues;
    }
    s.m_ClipID = n.m_ClipID;
    s.m_Duration = n.m_Duration;
    s.m_CycleOffset = n.m_CycleOffset;
    s.m_Mirror = n.m_Mirror;
}

// Pairs of floats: the count of whole pairs.
void Pairs(const NumberArray<float>& stored, uint32_t& count, OffsetPtr<float>& array, Rebuilder& r)
{
    // Integer division drops a lone last float: 7 stored floats give 3 pairs, of which 6 floats
    // are copied and the count is 3. The copy loop must run over pairs * 2 and not over count.
    const size_t pairs = stored.size() / 2;
    float* p = r.New<float>(pairs * 2);
    count = p != nullptr ? uint32_t(pairs) : 0;
    for (size_t i = 0; p != nullptr && i < pairs * 2; ++i)
        p[i] = stored[i];
    array = p;
}

BlendTreeNodeConstant* In(const StoredBlendTreeNode& s, Rebuilder& r)
{
    BlendTreeNodeConstant* n = r.New<BlendTreeNodeConstant>();
    if (n == nullptr)
        return nullptr;
    n->m_BlendType = s.m_BlendType;
    n->m_BlendEventID = s.m_BlendEventID;
    n->m_BlendEventYID = s.m_BlendEventYID;
    r.Numbers(s.m_ChildIndices, n->m_ChildCount, n->m_ChildIndices);
    // The block is made only when it was marked as present, so an absent one stays a null
    // reference and a present one with empty arrays remains an object with counts of 0.
    if (s.m_Blend1dData.data.m_Present != 0)
    {
        if (Blend1dDataConstant* d = r.New<Blend1dDataConstant>())
        {
            r.Numbers(s.m_Blend1dData.data.m_ChildThresholdArray, d->m_ChildCount, d->m_ChildThresholdArray);
            n->m_Blend1dData = d;
        }
    }
    if (s.m_Blend2dData.data.m_Present != 0)
    {
        if (Blend2dDataConstant* d = r.New<Blend2dDataConstant>())
        {
            const StoredBlend2d& b = s.m_Blend2dData.data;
            // Positions and pair vectors go through Pairs because their counts are in pairs. Using
            // Numbers here would set a count twice as large as the number of vectors in the array.
            Pairs(b.m_ChildPositionArray, d->m_ChildPositionCount, d->m_ChildPositionArray, r);
            r.Numbers(b.m_ChildMagnitudeArray, d->m_ChildMagnitudeCount, d->m_ChildMagnitudeArray);
            Pairs(b.m_ChildPairVectorArray, d->m_ChildPairVectorCount, d->m_ChildPairVectorArray, r);
            r.Numbers(b.m_ChildPairAvgMagInvArray, d->m_ChildPairAvgMagInvCount, d->m_ChildPairAvgMagInvArray);
            // The outer array is allocated first and each list then gets its own array. If one of
            // those fails, that list has a count of 0 and a null array, and the ones after it end
            // up the same way.
            BlendNeighbourList* lists = r.New<BlendNeighbourList>(b.m_ChildNeighborListArray.size());
            d->m_ChildNeighborListCount = lists != nullptr ? uint32_t(b.m_ChildNeighborListArray.size()) : 0;
            for (uint32_t i = 0; i < d->m_ChildNeighborListCount; ++i)
                r.Numbers(b.m_ChildNeighborListArray[i].m_NeighbourArray, lists[i].m_Count, lists[i].m_NeighbourArray);
            d->m_ChildNeighborListArray = lists;
            n->m_Blend2dData = d;
        }
    }
    if (s.m_BlendDirectData.data.m_Present != 0)
    {
        if (BlendDirectDataConstant* d = r.New<BlendDirectDataConstant>())
        {
            r.Numbers(s.m_BlendDirectData.data.m_ChildBlendEventIDArray, d->m_ChildCount, d->m_ChildBlendEventIDArray);
            d->m_NormalizedBlendValues = s.m_BlendDirectData.data.m_NormalizedBlendValues;
            n->m_BlendDirectData = d;
        }
    }
    n->m_ClipID = s.m_ClipID;
    n->m_Duration = s.m_Duration;
    n->m_CycleOffset = s.m_CycleOffset;
    n->m_Mirror = s.m_Mirror;
    return n;
}

void Out(const BlendTreeConstant& t, StoredBlendTree& s) { OutList(t.m_NodeArray, t.m_NodeCount, s.m_NodeArray); }

BlendTreeConstant* In(const StoredBlendTree& s, Rebuilder& r)
{
    BlendTreeConstant* t = r.New<BlendTreeConstant>();
    // A tree without nodes is still an object, with a node count of 0. Null comes back only when
    // the tree itself could not be allocated.
    if (t != nullptr)
        r.References(s.m_NodeArray, t->m_NodeCount, t->m_NodeArray, [&](const StoredBlendTreeNode& n) { return In(n, r); });
    return t;
}

void Out(const StateConstant& c, StoredState& s)
{
    OutList(c.m_TransitionConstantArray, c.m_TransitionConstantCount, s.m_TransitionConstantArray);
    Mirror(c.m_BlendTreeConstantIndexArray.Get(), c.m_BlendTreeConstantIndexCount, s.m_BlendTreeConstantIndexArray);
    // The leaf lists are plain elements and not references, so OutList doesn't fit and the
    // clearing it would do is done by hand.
    s.m_LeafInfoArray.clear();
    for (uint32_t i = 0; !c.m_LeafInfoArray.IsNull() && i < c.m_LeafInfoCount; ++i)
    {
        const LeafInfoConstant& info = c.m_LeafInfoArray.Get()[i];
        s.m_LeafInfoArray.emplace_back();
        Mirror(info.m_IDArray.Get(), info.m_Count, s.m_LeafInfoArray.back().m_IDArray);
        s.m_LeafInfoArray.back().m_IndexOffset = info.m_IndexOffset;
    }
    OutList(c.m_BlendTreeConstantArray, c.m_BlendTreeCount, s.m_BlendTreeConstantArray);
    // The scalar fields, through the table they are stored by.
    size_t count = 0;
    // The same offset is applied to m_Scalars and to the constant, so every field in the table
    // must lie at the same place in both. The In function below walks the same table, and a scalar
    // missing from it would be copied in neither direction.
    const StateConstantField* fields = GetStateConstantFields(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Just two sizes are known: kBool takes sizeof(bool) and any other kind takes 4 bytes. A
        // field of another width needs a change here and in the matching loop of In.
        const size_t size = fields[i].kind == StateConstantField::kBool ? sizeof(bool) : 4;
        std::memcpy(reinterpret_cast<char*>(&s.m_Scalars) + fields[i].offset,
                    reinterpret_cast<const char*>(&c) + fields[i].offset, size);
    }
}

StateConstant* In(const StoredState& s, Rebuilder& r)
{
    StateConstant* c = r.New<StateConstant>();
    if (c == nullptr)
        return nullptr;
    size_t count = 0;
    const StateConstantField* fields = GetStateConstantFields(count);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t size = fields[i].kind == StateConstantField::kBool ? sizeof(bool) : 4;
        // This copies raw bytes, so after the loop a bool field may hold a byte that is neither 0
        // nor 1. The lines that follow put this right and have to stay after it.
        std::memcpy(reinterpret_cast<char*>(c) + fields[i].offset,
                    reinterpret_cast<const char*>(&s.m_Scalars) + fields[i].offset, size);
    }
    // A stored bool is a byte: only 0 and 1 are bools.
    c->m_IKOnFeet = reinterpret_cast<const uint8_t&>(s.m_Scalars.m_IKOnFeet) & 1;
    // The byte is read as uint8_t, because reading it as a bool would be undefined for values
    // other than 0 and 1. Only the lowest bit counts: a stored 2 becomes false and a stored 3
    // becomes true. The flags are named one by one, so a new bool in the table needs its own line
    // here.
    c->m_WriteDefaultValues = reinterpret_cast<const uint8_t&>(s.m_Scalars.m_WriteDefaultValues) & 1;
    c->m_Loop = reinterpret_cast<const uint8_t&>(s.m_Scalars.m_Loop) & 1;
    c->m_Mirror = reinterpret_cast<const uint8_t&>(s.m_Scalars.m_Mirror) & 1;
    r.References(s.m_TransitionConstantArray, c->m_TransitionConstantCount, c->m_TransitionConstantArray,
                 [&](const StoredTransition& t) { return In(t, r); });
    r.Numbers(s.m_BlendTreeConstantIndexArray, c->m_BlendTreeConstantIndexCount, c->m_BlendTreeConstantIndexArray);
    // The infos must exist before their identifier arrays, since Numbers writes the count and
    // pointer straight into each element.
    LeafInfoConstant* infos = r.New<LeafInfoConstant>(s.m_LeafInfoArray.size());
    c->m_LeafInfoCount = infos != nullptr ? uint32_t(s.m_LeafInfoArray.size()) : 0;
    for (uint32_t i = 0; i < c->m_LeafInfoCount; ++i)
    {
        r.Numbers(s.m_LeafInfoArray[i].m_IDArray, infos[i].m_Count, infos[i].m_IDArray);
        infos[i].m_IndexOffset = s.m_LeafInfoArray[i].m_IndexOffset;
    }
    c->m_LeafInfoArray = infos;
    r.References(s.m_BlendTreeConstantArray, c->m_BlendTreeCount, c->m_BlendTreeConstantArray,
                 [&](const StoredBlendTree& t) { return In(t, r); });
    return c;
}

void Out(const SelectorTransitionConstant& t, StoredSelectorTransition& s)
{
    s.m_Destination = t.m_Destination;
    OutList(t.m_ConditionConstantArray, t.m_ConditionConstantCount, s.m_ConditionConstantArray);
}

// Conditions have the same stored form as those of state transitions, so both kinds of transition
// rebuild them through the same In overload.
SelectorTransitionConstant* In(const StoredSelectorTransition& s, Rebuilder& r)
{
    SelectorTransitionConstant* t = r.New<SelectorTransitionConstant>();
    if (t == nullptr)
        return nullptr;
    t->m_Destination = s.m_Destination;
    r.References(s.m_ConditionConstantArray, t->m_ConditionConstantCount, t->m_ConditionConstantArray,
                 [&](const StoredCondition& c) { return In(c, r); });
    return t;
}

void Out(const SelectorStateConstant& c, StoredSelector& s)
{
    OutList(c.m_TransitionConstantArray, c.m_TransitionConstantCount, s.m_TransitionConstantArray);
    s.m_FullPathID = c.m_FullPathID;
    s.m_IsEntry = c.m_IsEntry;
}

SelectorStateConstant* In(const StoredSelector& s, Rebuilder& r)
{
    SelectorStateConstant* c = r.New<SelectorStateConstant>();
    if (c == nullptr)
        return nullptr;
    // Makes a three-level rebuild: the selector makes its transitions, and each of those makes its
    // conditions, all with the one Rebuilder.
    r.References(s.m_TransitionConstantArray, c->m_TransitionConstantCount, c->m_TransitionConstantArray,
                 [&](const StoredSelectorTransition& t) { return In(t, r); });
    c->m_FullPathID = s.m_FullPathID;
    c->m_IsEntry = s.m_IsEntry;
    return c;
}

void Out(const StateMachineConstant& m, StoredStateMachine& s)
{
    // The three lists are independent and each may be empty. Order inside the state list matters,
    // because m_DefaultState is copied as a bare number and is not remapped.
    OutList(m.m_StateConstantArray, m.m_StateConstantCount, s.m_StateConstantArray);
    OutList(m.m_AnyStateTransitionConstantArray, m.m_AnyStateTransitionConstantCount, s.m_AnyStateTransitionConstantArray);
    OutList(m.m_SelectorStateConstantArray, m.m_SelectorStateConstantCount, s.m_SelectorStateConstantArray);
    s.m_DefaultState = m.m_DefaultState;
    s.m_MotionSetCount = m.m_MotionSetCount;
}

StateMachineConstant* In(const StoredStateMachine& s, Rebuilder& r)
{
    StateMachineConstant* m = r.New<StateMachineConstant>();
    if (m == nullptr)
        return nullptr;
    // Most of the recursion starts here: a state brings its transitions, leaf infos and blend
    // trees, and the trees bring their nodes. The depth is fixed by the types, so stored data can
    // make the lists longer but not the nesting deeper.
    r.References(s.m_StateConstantArray, m->m_StateConstantCount, m->m_StateConstantArray,
                 [&](const StoredState& st) { return In(st, r); });
    r.References(s.m_AnyStateTransitionConstantArray, m->m_AnyStateTransitionConstantCount,
                 m->m_AnyStateTransitionConstantArray, [&](const StoredTransition& t) { return In(t, r); });
    r.References(s.m_SelectorStateConstantArray, m->m_SelectorStateConstantCount, m->m_SelectorStateConstantArray,
                 [&](const StoredSelector& t) { return In(t, r); });
    m->m_DefaultState = s.m_DefaultState;
    m->m_MotionSetCount = s.m_MotionSetCount;
    return m;
}

void Out(const LayerConstant& l, StoredLayer& s)
{
    s.m_StateMachineIndex = l.m_StateMachineIndex;
    s.m_StateMachineMotionSetIndex = l.m_StateMachineMotionSetIndex;
    s.m_BodyMaskWord0 = l.m_BodyMask.word[0];
    s.m_BodyMaskWord1 = l.m_BodyMask.word[1];
    // The mask is reset first, so a layer with a null mask and one with an empty mask are stored
    // alike, as an empty list.
    s.m_SkeletonMask.data = StoredSkeletonMask();
    if (const SkeletonMask* mask = l.m_SkeletonMask.Get())
        for (uint32_t i = 0; !mask->m_Data.IsNull() && i < mask->m_Count; ++i)
            s.m_SkeletonMask.data.m_Data.push_back({mask->m_Data.Get()[i].m_PathHash, mask->m_Data.Get()[i].m_Weight});
    s.m_Binding = l.m_Binding;
    s.m_LayerBlendingMode = l.m_LayerBlendingMode;
    s.m_DefaultWeight = l.m_DefaultWeight;
    s.m_IKPass = l.m_IKPass;
    s.m_SyncedLayerAffectsTiming = l.m_SyncedLayerAffectsTiming;
}

LayerConstant* In(const StoredLayer& s, Rebuilder& r)
{
    LayerConstant* l = r.New<LayerConstant>();
    // The mask is made for every layer, even when no elements were stored. A rebuilt layer thus
    // has a non-null m_SkeletonMask, possibly with a count of 0.
    SkeletonMask* mask = r.New<SkeletonMask>();
    if (l == nullptr || mask == nullptr)
        return nullptr;
    l->m_StateMachineIndex = s.m_StateMachineIndex;
    l->m_StateMachineMotionSetIndex = s.m_StateMachineMotionSetIndex;
    l->m_BodyMask.word[0] = s.m_BodyMaskWord0;
    // Bits of the second word that lie past kBitCount are cleared. If kBitCount were 40, the shift
    // would be 8 and the mask 255, keeping the low 8 bits. The expression needs kBitCount to be
    // from 32 to 63, as a 32-bit shift must stay below 32. The first word is used in full.
    l->m_BodyMask.word[1] = s.m_BodyMaskWord1 & ((1u << (HumanPoseMask::kBitCount - 32)) - 1u);
    SkeletonMaskElement* elements = r.New<SkeletonMaskElement>(s.m_SkeletonMask.data.m_Data.size());
    mask->m_Count = elements != nullptr ? uint32_t(s.m_SkeletonMask.data.m_Data.size()) : 0;
    for (uint32_t i = 0; i < mask->m_Count; ++i)
    {
        elements[i].m_PathHash = s.m_SkeletonMask.data.m_Data[i].m_PathHash;
        elements[i].m_Weight = s.m_SkeletonMask.data.m_Data[i].m_Weight;
    }
    mask->m_Data = elements;
    l->m_SkeletonMask = mask;
    l->m_Binding = s.m_Binding;
    l->m_LayerBlendingMode = s.m_LayerBlendingMode;
    l->m_DefaultWeight = s.m_DefaultWeight;
    l->m_IKPass = s.m_IKPass;
    l->m_SyncedLayerAffectsTiming = s.m_SyncedLayerAffectsTiming;
    return l;
}

// A null array is stored just like one with no values at all, with no flag to tell them apart.
void Out(const ValueArray* v, StoredValueArray& s)
{
    s = StoredValueArray();
    if (v == nullptr)
        return;
    // Bools are written as the numbers 0 and 1, the form that In reads back through the lowest
    // bit.
    for (uint32_t i = 0; !v->m_BoolValues.IsNull() && i < v->m_BoolCount; ++i)
        s.m_BoolValues.push_back(v->m_BoolValues.Get()[i] ? 1 : 0);
    Mirror(v->m_IntValues.Get(), v->m_IntCount, s.m_IntValues);
    Mirror(v->m_FloatValues.Get(), v->m_FloatCount, s.m_FloatValues);
    for (uint32_t i = 0; !v->m_PositionValues.IsNull() && i < v->m_PositionCount; ++i)
        s.m_PositionValues.push_back(Out(v->m_PositionValues.Get()[i]));
    for (uint32_t i = 0; !v->m_QuaternionValues.IsNull() && i < v->m_QuaternionCount; ++i)
        s.m_QuaternionValues.push_back(Out(v->m_QuaternionValues.Get()[i]));
    for (uint32_t i = 0; !v->m_ScaleValues.IsNull() && i < v->m_ScaleCount; ++i)
        s.m_ScaleValues.push_back(Out(v->m_ScaleValues.Get()[i]));
}

ValueArray* In(const StoredValueArray& s, Rebuilder& r)
{
    // An object is made even when every list is empty, so a null source comes back as an array
    // whose counts are all 0.
    ValueArray* v = r.New<ValueArray>();
    if (v == nullptr)
        return nullptr;
    bool* bools = r.New<bool>(s.m_BoolValues.size());
    v->m_BoolCount = bools != nullptr ? uint32_t(s.m_BoolValues.size()) : 0;
    // As with the state flags, only the lowest bit decides: 1 and 3 give true, 0 and 2 give false.
    for (uint32_t i = 0; i < v->m_BoolCount; ++i)
        bools[i] = (s.m_BoolValues[i] & 1) != 0;
    v->m_BoolValues = bools;
    r.Numbers(s.m_IntValues, v->m_IntCount, v->m_IntValues);
    r.Numbers(s.m_FloatValues, v->m_FloatCount, v->m_FloatValues);
    // Numbers cannot serve here: the elements need a conversion through In and storage aligned to
    // 16 bytes. The rule for an empty or failed array is the same, count 0 and null.
    auto vectors = [&](const std::vector<StoredFloat4>& stored, uint32_t& count, OffsetPtr<float4>& array) {
        float4* p = r.New<float4>(stored.size(), 16);
        count = p != nullptr ? uint32_t(stored.size()) : 0;
        for (uint32_t i = 0; i < count; ++i)
            p[i] = In(stored[i]);
        array = p;
    };
    vectors(s.m_PositionValues, v->m_PositionCount, v->m_PositionValues);
    vectors(s.m_QuaternionValues, v->m_QuaternionCount, v->m_QuaternionValues);
    vectors(s.m_ScaleValues, v->m_ScaleCount, v->m_ScaleValues);
    return v;
}
} // namespace

// Each assignment, Mirror or nested Out replaces what its field held before, so s may be reused
// for another avatar without clearing it first.
void ToStored(const AvatarConstant& c, StoredAvatarConstant& s)
{
    Out(c.m_AvatarSkeleton.Get(), s.m_AvatarSkeleton.data);
    Out(c.m_AvatarSkeletonPose.Get(), s.m_AvatarSkeletonPose.data);
    Out(c.m_DefaultPose.Get(), s.m_DefaultPose.data);
    Mirror(c.m_SkeletonNameIDArray.Get(), c.m_SkeletonNameIDCount, s.m_SkeletonNameIDArray);
    Out(c.m_Human.Get(), s.m_Human.data);
    Mirror(c.m_HumanSkeletonIndexArray.Get(), c.m_HumanSkeletonIndexCount, s.m_HumanSkeletonIndexArray);
    Mirror(c.m_HumanSkeletonReverseIndexArray.Get(), c.m_HumanSkeletonReverseIndexCount, s.m_HumanSkeletonReverseIndexArray);
    s.m_RootMotionBoneIndex = c.m_RootMotionBoneIndex;
    s.m_RootMotionBoneX = Out(c.m_RootMotionBoneX);
    Out(c.m_RootMotionSkeleton.Get(), s.m_RootMotionSkeleton.data);
    Out(c.m_RootMotionSkeletonPose.Get(), s.m_RootMotionSkeletonPose.data);
    Mirror(c.m_RootMotionSkeletonIndexArray.Get(), c.m_RootMotionSkeletonIndexCount, s.m_RootMotionSkeletonIndexArray);
}

// Returns null when any allocation failed, even if the top object was made. The instance ID plays
// no part in the rebuilding and is just handed to the validation.
AvatarConstant* FromStored(const StoredAvatarConstant& s, memory::Allocator& alloc, int instanceID)
{
    Rebuilder r(alloc);
    AvatarConstant* c = r.New<AvatarConstant>(1, 16);
    if (c == nullptr)
        return nullptr;
    c->m_AvatarSkeleton = In(s.m_AvatarSkeleton.data, r);
    c->m_AvatarSkeletonPose = In(s.m_AvatarSkeletonPose.data, r);
    c->m_DefaultPose = In(s.m_DefaultPose.data, r);
    r.Numbers(s.m_SkeletonNameIDArray, c->m_SkeletonNameIDCount, c->m_SkeletonNameIDArray);
    c->m_Human = In(s.m_Human.data, r);
    r.Numbers(s.m_HumanSkeletonIndexArray, c->m_HumanSkeletonIndexCount, c->m_HumanSkeletonIndexArray);
    r.Numbers(s.m_HumanSkeletonReverseIndexArray, c->m_HumanSkeletonReverseIndexCount, c->m_HumanSkeletonReverseIndexArray);
    c->m_RootMotionBoneIndex = s.m_RootMotionBoneIndex;
    c->m_RootMotionBoneX = In(s.m_RootMotionBoneX);
    c->m_RootMotionSkeleton = In(s.m_RootMotionSkeleton.data, r);
    c->m_RootMotionSkeletonPose = In(s.m_RootMotionSkeletonPose.data, r);
    r.Numbers(s.m_RootMotionSkeletonIndexArray, c->m_RootMotionSkeletonIndexCount, c->m_RootMotionSkeletonIndexArray);
    // One test covers all the steps above. It has to come before the validation, because a failed
    // part looks like an empty one, with count 0 and null, and the result would pass for a smaller
    // avatar.
    if (r.Failed())
        return nullptr;
    ValidateAvatarConstant(*c, instanceID);
    return c;
}

void ToStored(const ControllerConstant& c, StoredControllerConstant& s)
{
    // The layer count is stored as a number of its own besides the length of the layer list, so
    // after a transfer the two can disagree. FromStored settles that.
    s.m_LayerCount = c.m_LayerCount;
    OutList(c.m_LayerArray, c.m_LayerCount, s.m_LayerArray);
    OutList(c.m_StateMachineArray, c.m_StateMachineCount, s.m_StateMachineArray);
    // The reset is needed because the loop below only appends. Without it, a second call on the
    // same s would add the new records behind the old ones.
    s.m_Values.data = StoredValueArrayConstant();
    if (const ValueArrayConstant* values = c.m_Values.Get())
        for (uint32_t i = 0; !values->m_ValueArray.IsNull() && i < values->m_Count; ++i)
        {
            const ValueConstant& v = values->m_ValueArray.Get()[i];
            s.m_Values.data.m_ValueArray.push_back({v.m_ID, v.m_TypeID, v.m_Type, v.m_Index});
        }
    Out(c.m_DefaultValues.Get(), s.m_DefaultValues.data);
}

ControllerConstant* FromStored(const StoredControllerConstant& s, uint32_t clipCount, memory::Allocator& alloc,
                               int instanceID)
{
    Rebuilder r(alloc);
    ControllerConstant* c = r.New<ControllerConstant>();
    if (c == nullptr)
        return nullptr;
    r.References(s.m_LayerArray, c->m_LayerCount, c->m_LayerArray, [&](const StoredLayer& l) { return In(l, r); });
    // References has set the count to the list length, and the stored number may only lower it: 4
    // layers with a stored count of 3 give 3, while a stored count of 9 gives 4. The count thus
    // never runs past the array.
    c->m_LayerCount = std::min(c->m_LayerCount, s.m_LayerCount);
    r.References(s.m_StateMachineArray, c->m_StateMachineCount, c->m_StateMachineArray,
                 [&](const StoredStateMachine& m) { return In(m, r); });
    // Made even when no records were stored, so a constant that is returned has a non-null
    // m_Values. Should it fail, the Failed() test below rejects the whole result.
    ValueArrayConstant* values = r.New<ValueArrayConstant>();
    if (values != nullptr)
    {
        const auto& stored = s.m_Values.data.m_ValueArray;
        ValueConstant* records = r.New<ValueConstant>(stored.size());
        values->m_Count = records != nullptr ? uint32_t(stored.size()) : 0;
        // The braces fill ValueConstant in member order, so the order ID, type ID, type, index has
        // to match its declaration. ToStored lists the same four in the same order for the stored
        // record.
        for (uint32_t i = 0; i < values->m_Count; ++i)
            records[i] = ValueConstant{stored[i].m_ID, stored[i].m_TypeID, stored[i].m_Type, stored[i].m_Index};
        values->m_ValueArray = records;
    }
    c->m_Values = values;
    c->m_DefaultValues = In(s.m_DefaultValues.data, r);
    if (r.Failed())
        return nullptr;
    // clipCount is used only by this call, which comes last so that it gets a fully built constant
    // and never a partly allocated one.
    ValidateControllerConstant(*c, clipCount, instanceID);
    return c;
}
} // namespace controllerstore
