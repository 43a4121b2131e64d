// Creation and destruction of a state machine's per-layer blocks, the old
// field names of its stored state constant, and the check that drops
// records pointing outside the constant's tables.
#include "animator/gaitwork/StateMachine.h"
#include "core/log/LogOutput.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cstdio>
#include <new>

namespace gaitwork
{
namespace
{
// Teardown goes through here because an array pointer can still be null, for example in a leaf
// list made with capacity 0. Such a pointer is skipped and never reaches the allocator.
void FreeIfSet(void* p, memory::Allocator& alloc)
{
    if (p != nullptr)
        alloc.Deallocate(p);
}

// Makes one list per motion set, each with five parallel arrays in which one position describes
// one leaf. With 2 motion sets and capacity 8 that is one block of 2 lists plus 10 arrays of 8
// elements. The caller owns the result and has to remember motionSets, since the block does not
// store it.
LeafList* CreateLeafLists(uint32_t motionSets, uint32_t capacity, memory::Allocator& alloc)
{
    LeafList* lists = memory::NewZeroedArray<LeafList>(alloc, motionSets, 8);
    // With capacity 0 the loop body never runs: the lists exist, but their capacity stays 0 and
    // their array pointers stay null from the zero fill.
    for (uint32_t i = 0; i < motionSets && capacity != 0; ++i)
    {
        LeafList& list = lists[i];
        list.m_Capacity = capacity;
        list.m_ClipIndexArray = memory::NewZeroedArray<uint32_t>(alloc, capacity, 4);
        list.m_WeightArray = memory::NewZeroedArray<float>(alloc, capacity, 4);
        list.m_SpeedArray = memory::NewZeroedArray<float>(alloc, capacity, 4);
        list.m_MirrorArray = memory::NewZeroedArray<uint8_t>(alloc, capacity, 1);
        list.m_CycleOffsetArray = memory::NewZeroedArray<float>(alloc, capacity, 4);
    }
    return lists;
}

// motionSets must be the count given to CreateLeafLists; a larger one would read pointers past the
// block, a smaller one would leave arrays allocated. A null block is accepted.
void DestroyLeafLists(LeafList* lists, uint32_t motionSets, memory::Allocator& alloc)
{
    if (lists == nullptr)
        return;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        FreeIfSet(lists[i].m_ClipIndexArray, alloc);
        FreeIfSet(lists[i].m_WeightArray, alloc);
        FreeIfSet(lists[i].m_SpeedArray, alloc);
        FreeIfSet(lists[i].m_MirrorArray, alloc);
        FreeIfSet(lists[i].m_CycleOffsetArray, alloc);
    }
    // The block goes last because the array pointers freed above are stored in it.
    alloc.Deallocate(lists);
}

// The format must take its values as at most two unsigned arguments, in the order a, b; an unused
// one is ignored. Every caller shares the same __LINE__, so only the text and the instance ID tell
// the messages apart.
void Report(int instanceID, const char* format, unsigned a, unsigned b)
{
    char message[160];
    // snprintf cuts a longer message to 159 characters and still ends it with a zero.
    std::snprintf(message, sizeof(message), format, a, b);
    LogOutput(message, 0, "", __LINE__, 512, instanceID, 0);
}

// Removes entry k of an array of self-relative pointers: each later entry
// is pointed again at its own target from its new place.
template<class T>
void RemoveAt(OffsetPtr<T>* list, uint32_t& count, uint32_t k)
{
    // Copying an entry's raw bytes would keep an offset measured from the old place, hence the Get
    // and Set pair. With count 4 and k 1, entry 1 takes the target of 2, entry 2 that of 3, entry
    // 3 becomes null and count ends at 3. The caller must ensure k < count, which also rules out
    // an empty list. The removed target is only unlinked, not freed.
    for (uint32_t i = k; i + 1 < count; ++i)
        list[i].Set(list[i + 1].Get());
    list[count - 1].Set(nullptr);
    --count;
}

// Destinations share one number range: values below kSelectorStateEncoding index the states,
// values from there on index the selectors after the encoding is subtracted.
// kSelectorStateEncoding + 2 is thus valid only with at least 3 selectors.
bool DestinationValid(const StateMachineConstant& constant, uint32_t destination)
{
    // This value is accepted whatever the tables hold. It has to be tested first, or the range
    // checks below would treat it as an index.
    if (destination == 0xFFFFFFFFu)
        return true;
    if (destination < kSelectorStateEncoding)
        return destination < constant.m_StateConstantCount;
    return destination - kSelectorStateEncoding < constant.m_SelectorStateConstantCount;
}

// Works on the constant in place: count is a reference to the constant's own field, so the list is
// shorter for every later reader. Returns how many entries were removed.
uint32_t DropBadTransitions(const StateMachineConstant& constant, OffsetPtr<OffsetPtr<TransitionConstant>>& array,
                            uint32_t& count, int instanceID)
{
    uint32_t dropped = 0;
    OffsetPtr<TransitionConstant>* list = array.Get();
    // k moves on only past a kept entry. After a removal the next entry has slid into place k and
    // must be checked there, so an increment in the loop header would skip it.
    for (uint32_t k = 0; k < count;)
    {
        const TransitionConstant* transition = list[k].Get();
        if (transition != nullptr && DestinationValid(constant, transition->m_DestinationState))
        {
            ++k;
            continue;
        }
        // The k printed is the position in the list as shortened so far: if entries 1 and 2 of the
        // stored list are both dropped, both are reported as 1. A null entry is reported with
        // destination 0.
        Report(instanceID, "State machine transition %u dropped: its destination %u names no state or selector", k,
               transition != nullptr ? transition->m_DestinationState : 0u);
        RemoveAt(list, count, k);
        ++dropped;
    }
    return dropped;
}

// Requires each child to have a higher index than its parent. That rules out cycles, so a walk
// from parent to child must end. Nodes themselves are never removed, because that would shift the
// indices other nodes use.
uint32_t DropBadBlendTreeChildren(BlendTreeConstant& tree, int instanceID)
{
    uint32_t dropped = 0;
    OffsetPtr<BlendTreeNodeConstant>* nodes = tree.m_NodeArray.Get();
    for (uint32_t k = 0; k < tree.m_NodeCount && nodes != nullptr; ++k)
    {
        BlendTreeNodeConstant* node = nodes[k].Get();
        if (node == nullptr || node->m_ChildCount == 0)
            continue;
        const uint32_t* children = node->m_ChildIndices.Get();
        bool bad = children == nullptr;
        // In a tree of 5 nodes, node 2 may have children 3 and 4; child 2 (itself), child 1
        // (earlier) or child 5 (past the end) spoils the list. The loop stops at the first bad
        // child, and a missing index array counts as bad from the start.
        for (uint32_t c = 0; c < node->m_ChildCount && !bad; ++c)
            bad = children[c] <= k || children[c] >= tree.m_NodeCount;
        if (!bad)
            continue;
        // The per-child data of the node is laid out by child position:
        // without a sound child list the node blends nothing.
        Report(instanceID, "Blend tree node %u dropped its %u children: a child index names no later node", k,
               node->m_ChildCount);
        // Cleared after the report, which prints the old count.
        node->m_ChildCount = 0;
        ++dropped;
    }
    return dropped;
}
} // namespace

// The caller owns the result and releases it with DestroyStateMachineMemory. The default state is
// taken over unchecked, so ValidateStateMachineConstant should have run on the constant before.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& alloc)
{
    StateMachineMemory* memory =
        new (alloc.Allocate(sizeof(StateMachineMemory), alignof(StateMachineMemory))) StateMachineMemory();
    memory->m_CurrentStateIndex = int32_t(constant.m_DefaultState);
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    // Zero-filled, so that an evaluation stopped before the machine ran
    // reads no weight.
    memory->m_MotionSetAutoWeightArray.Set(memory::NewZeroedArray<float>(alloc, constant.m_MotionSetCount, 4));
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    // The weight array is reached through a pointer inside the memory block, so it is freed before
    // that block.
    FreeIfSet(memory->m_MotionSetAutoWeightArray.Get(), alloc);
    alloc.Deallocate(memory);
}

// Gives the node count that is enough for any tree a state refers to, so one workspace per motion
// set can serve all states. Only trees named by an index count: with trees of 3, 7 and 20 nodes
// and the last one unreferenced, the result is 7. Without any usable tree it is 0.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray.Get()[s].Get();
        if (state == nullptr)
            continue;
        const int32_t* indices = state->m_BlendTreeConstantIndexArray.Get();
        for (uint32_t i = 0; i < state->m_BlendTreeConstantIndexCount; ++i)
        {
            const int32_t index = indices[i];
            // Skips -1, the mark for no motion, and out-of-range indices. The sign test comes
            // first, since a negative value turns into a huge one in the unsigned comparison.
            if (index < 0 || uint32_t(index) >= state->m_BlendTreeCount)
                continue;
            if (const BlendTreeConstant* tree = state->m_BlendTreeConstantArray.Get()[index].Get())
                largest = std::max(largest, tree->m_NodeCount);
        }
    }
    return largest;
}

// Builds an input, an output and a workspace for each motion set; the same position in the three
// pointer arrays belongs to the same motion set. Every workspace gets the same nodeCount, so it
// must cover the largest tree that will be evaluated.
BlendTreeBlockSet* CreateBlendTreeBlockSet(uint32_t motionSetCount, uint32_t nodeCount, uint32_t leafCapacity,
                                           memory::Allocator& alloc)
{
    BlendTreeBlockSet* set =
        new (alloc.Allocate(sizeof(BlendTreeBlockSet), alignof(BlendTreeBlockSet))) BlendTreeBlockSet();
    // Stored because DestroyBlendTreeBlockSet has only this count to walk the three arrays.
    set->m_Count = motionSetCount;
    set->m_Inputs = memory::NewZeroedArray<BlendTreeInput*>(alloc, motionSetCount, 8);
    set->m_Outputs = memory::NewZeroedArray<BlendTreeOutput*>(alloc, motionSetCount, 8);
    set->m_Workspaces = memory::NewZeroedArray<BlendTreeWorkspace*>(alloc, motionSetCount, 8);
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        set->m_Inputs[i] = CreateBlendTreeInput(alloc);
        set->m_Outputs[i] = CreateBlendTreeOutput(leafCapacity, alloc);
        set->m_Workspaces[i] = CreateBlendTreeWorkspace(nodeCount, alloc);
    }
    return set;
}

void DestroyBlendTreeBlockSet(BlendTreeBlockSet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    // Three levels are released from the inside out: the blocks, then the arrays that point to
    // them, then the set that holds the arrays.
    for (uint32_t i = 0; i < set->m_Count; ++i)
    {
        DestroyBlendTreeInput(set->m_Inputs[i], alloc);
        DestroyBlendTreeOutput(set->m_Outputs[i], alloc);
        DestroyBlendTreeWorkspace(set->m_Workspaces[i], alloc);
    }
    FreeIfSet(set->m_Inputs, alloc);
    FreeIfSet(set->m_Outputs, alloc);
    FreeIfSet(set->m_Workspaces, alloc);
    alloc.Deallocate(set);
}

// Sizes are taken from the constant once, here. If a state is later pointed at a larger tree, the
// workspace has to be created again. ValidateStateMachineConstant only takes trees away, so
// running it cannot make the workspace too small.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCapacity,
                                                   memory::Allocator& alloc)
{
    StateMachineWorkspace* workspace =
        new (alloc.Allocate(sizeof(StateMachineWorkspace), alignof(StateMachineWorkspace))) StateMachineWorkspace();
    workspace->m_BlendTreeBlocks =
        CreateBlendTreeBlockSet(constant.m_MotionSetCount, GetMaxBlendTreeNodeCount(constant), leafCapacity, alloc);
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    DestroyBlendTreeBlockSet(workspace->m_BlendTreeBlocks, alloc);
    alloc.Deallocate(workspace);
}

// Only allocates and constructs; the leaf lists and the motion set count are left for the caller
// to fill in. The alignment must suit StateMachineOutput.
StateMachineOutput* NewStateMachineOutput(memory::Allocator& alloc, size_t alignment)
{
    StateMachineOutput* output = new (alloc.Allocate(sizeof(StateMachineOutput), alignment)) StateMachineOutput();
    return output;
}

// Allocates separate leaf lists for the left and right side, each with one list per motion set and
// the same capacity.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t leafCapacity,
                                             memory::Allocator& alloc)
{
    StateMachineOutput* output = NewStateMachineOutput(alloc, 8);
    // DestroyStateMachineOutput passes this count to DestroyLeafLists for both sides, so it must
    // not change while the output lives.
    output->m_MotionSetCount = constant.m_MotionSetCount;
    output->m_Left.m_LeafLists = CreateLeafLists(constant.m_MotionSetCount, leafCapacity, alloc);
    output->m_Right.m_LeafLists = CreateLeafLists(constant.m_MotionSetCount, leafCapacity, alloc);
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    DestroyLeafLists(output->m_Left.m_LeafLists, output->m_MotionSetCount, alloc);
    DestroyLeafLists(output->m_Right.m_LeafLists, output->m_MotionSetCount, alloc);
    alloc.Deallocate(output);
}

void RegisterStateConstantRenames()
{
    // Applies to the type named StateConstant only: data stored under m_ID is accepted for the
    // field m_PathID.
    RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID");
}

// Repairs the constant in place and returns the number of repairs of all kinds together, each
// reported under instanceID. State and selector tables keep their sizes, so a destination found
// valid early stays valid to the end. A second run on the same constant returns 0. Null states and
// selectors are passed over, not removed.
uint32_t ValidateStateMachineConstant(StateMachineConstant& constant, int instanceID)
{
    uint32_t dropped = 0;
    // With no states at all there is no index to fall back to, so the default state is left as it
    // is.
    if (constant.m_StateConstantCount != 0 && constant.m_DefaultState >= constant.m_StateConstantCount)
    {
        Report(instanceID, "State machine default state %u names no state; state %u is used", constant.m_DefaultState,
               0u);
        constant.m_DefaultState = 0;
        ++dropped;
    }
    dropped += DropBadTransitions(constant, constant.m_AnyStateTransitionConstantArray,
                                  constant.m_AnyStateTransitionConstantCount, instanceID);
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        StateConstant* state = constant.m_StateConstantArray.Get()[s].Get();
        if (state == nullptr)
            continue;
        dropped += DropBadTransitions(constant, state->m_TransitionConstantArray, state->m_TransitionConstantCount,
                                      instanceID);
        int32_t* indices = state->m_BlendTreeConstantIndexArray.Get();
        for (uint32_t i = 0; i < state->m_BlendTreeConstantIndexCount; ++i)
        {
            // -1 is a legal entry meaning no motion and is not counted. Any other index must lie
            // in the state's tree table and lead to a tree that is not null. With 2 trees, 0 and 1
            // can pass, while 2 and -5 are replaced by -1.
            if (indices[i] == -1 || (indices[i] >= 0 && uint32_t(indices[i]) < state->m_BlendTreeCount &&
                                     !state->m_BlendTreeConstantArray.Get()[indices[i]].IsNull()))
                continue;
            Report(instanceID, "State %u dropped the motion of motion set %u: its blend tree index names no tree", s, i);
            // The entry is overwritten, not removed, because its position is the motion set
            // number.
            indices[i] = -1;
            ++dropped;
        }
        // Goes over the whole tree table, including trees no index names.
        for (uint32_t t = 0; t < state->m_BlendTreeCount; ++t)
            if (BlendTreeConstant* tree = state->m_BlendTreeConstantArray.Get()[t].Get())
                dropped += DropBadBlendTreeChildren(*tree, instanceID);
    }
    for (uint32_t k = 0; k < constant.m_SelectorStateConstantCount; ++k)
    {
        SelectorStateConstant* selector = constant.m_SelectorStateConstantArray.Get()[k].Get();
        if (selector == nullptr)
            continue;
        OffsetPtr<SelectorTransitionConstant>* list = selector->m_TransitionConstantArray.Get();
        // The same in-place removal as in DropBadTransitions, written out for the selector's own
        // transition type: i stays put after a removal so the entry that moved up is checked too.
        for (uint32_t i = 0; i < selector->m_TransitionConstantCount;)
        {
            const SelectorTransitionConstant* transition = list[i].Get();
            if (transition != nullptr && DestinationValid(constant, transition->m_Destination))
            {
                ++i;
                continue;
            }
            Report(instanceID, "Selector %u dropped a transition: its destination %u names no state or selector", k,
                   transition != nullptr ? transition->m_Destination : 0u);
            RemoveAt(list, selector->m_TransitionConstantCount, i);
            ++dropped;
        }
    }
    return dropped;
}
} // namespace gaitwork
