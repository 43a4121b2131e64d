// Creation and release of the controller blocks, the old field names of the
// stored controller constant, and the check of a constant read from outside.
#include "animator/gaitwork/Controller.h"
#include "core/log/LogOutput.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cstdio>
#include <new>

namespace gaitwork
{
namespace
{
// Allocates and releases the blocks that evaluating a controller needs, and checks and repairs the
// constant they are built from. The create functions take their sizes from the constant, the clip
// count and the bound values, and follow its state machine pointers without a null check, so
// ValidateControllerConstant has to run first on a constant from outside. Each block stores its
// own counts, and the destroy functions go by those rather than by the constant, so a release
// still matches when the constant has changed since. A block owns what its arrays point to and
// goes back to the allocator that made it.
void FreeIfSet(void* p, memory::Allocator& alloc)
{
    if (p != nullptr)
        alloc.Deallocate(p);
}

RootMotionRecord* NewRootMotionRecord(memory::Allocator& alloc)
{
    return memory::NewZeroedArray<RootMotionRecord>(alloc, 1, 16);
}

HumanPose* NewHumanPose(memory::Allocator& alloc)
{
    return memory::NewZeroedArray<HumanPose>(alloc, 1, 16);
}

// Values and mask are both laid out by the bound values, so a slot number means the same in each
// state built here. Root motion and human pose stay null when they are not wanted, which
// ReleaseBlendingState accepts.
void FillBlendingState(BlendingState& state, const ValueArrayConstant* boundValues, bool rootMotion, bool human,
                       memory::Allocator& alloc)
{
    state.m_DynamicValuesBlending = CreateValueArray(boundValues, alloc);
    state.m_DynamicValuesBlendingMask = CreateValueArrayMask(boundValues, alloc);
    state.m_MotionBlending = rootMotion ? NewRootMotionRecord(alloc) : nullptr;
    state.m_HumanPoseBlending = human ? NewHumanPose(alloc) : nullptr;
}

// Frees what the state points to but not the state itself, which is an element of an array that
// the caller frees afterwards.
void ReleaseBlendingState(BlendingState& state, memory::Allocator& alloc)
{
    DestroyValueArray(state.m_DynamicValuesBlending.Get(), alloc);
    DestroyValueArrayMask(state.m_DynamicValuesBlendingMask.Get(), alloc);
    FreeIfSet(state.m_MotionBlending.Get(), alloc);
    FreeIfSet(state.m_HumanPoseBlending.Get(), alloc);
}

// Needs i below the machine count. The entry itself can be null in an unchecked constant, and the
// callers here dereference the result at once.
const StateMachineConstant* MachineAt(const ControllerConstant& constant, uint32_t i)
{
    return constant.m_StateMachineArray.Get()[i].Get();
}

// Takes exactly two numbers. A message with only one ends in "%.0u" and passes 0 for it: a zero
// printed with precision 0 gives no characters, so the text stays clean. Longer messages are cut
// at 199 characters.
void Report(int instanceID, const char* format, unsigned a, unsigned b)
{
    char message[200];
    std::snprintf(message, sizeof(message), format, a, b);
    LogOutput(message, 0, "", __LINE__, 512, instanceID, 0);
}

// Closes the gap at k by pointing each later slot at its successor's target; the objects
// themselves neither move nor get freed. With four entries and k = 1, entries 2 and 3 move to
// slots 1 and 2 and the count becomes 3. The caller must look at index k again, since it now holds
// the next entry.
template<class T>
void RemoveAt(OffsetPtr<T>* list, uint32_t& count, uint32_t k)
{
    for (uint32_t i = k; i + 1 < count; ++i)
        list[i].Set(list[i + 1].Get());
    --count;
}

// The slots the part of a value's kind holds, or 0 for a kind without one.
uint32_t PartCount(const ValueArray& values, uint32_t type)
{
    switch (type)
    {
    case kFloatType: return values.m_FloatCount;
    case kIntType: return values.m_IntCount;
    // Triggers are stored as bools, so both kinds are checked against the same part.
    case kBoolType:
    case kTriggerType: return values.m_BoolCount;
    case kPositionType: return values.m_PositionCount;
    case kQuaternionType: return values.m_QuaternionCount;
    case kScaleType: return values.m_ScaleCount;
    // The largest count lets a record of an unknown kind pass the slot check whatever its index,
    // except for 0xFFFFFFFF itself, which is not below it.
    default: return 0xFFFFFFFFu; // no storage: every operation skips it
    }
}

// Counts the clips a tree will ask for when it is evaluated: nodes with a clip ID, skipping null
// nodes and inner nodes, which carry kNoClip.
uint32_t ClipLeafCount(const BlendTreeConstant& tree)
{
    uint32_t leaves = 0;
    for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray.Get()[n].Get();
        if (node != nullptr && node->m_ClipID != kNoClip)
            ++leaves;
    }
    return leaves;
}

// Takes a motion away from a state when its leaves would index past the clip list. A motion's
// clips are a run that starts at its leaf info's offset, so comparing the end of that run with
// clipCount covers the whole run.
uint32_t DropLeavesPastClipList(StateMachineConstant& machine, uint32_t machineIndex, uint32_t clipCount, int instanceID)
{
    uint32_t dropped = 0;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        StateConstant* state = machine.m_StateConstantArray.Get()[s].Get();
        if (state == nullptr)
            continue;
        int32_t* indices = state->m_BlendTreeConstantIndexArray.Get();
        const LeafInfoConstant* infos = state->m_LeafInfoArray.Get();
        for (uint32_t i = 0; i < state->m_BlendTreeConstantIndexCount; ++i)
        {
            // A negative or too large index names no tree, so there are no leaves to check.
            if (indices[i] < 0 || uint32_t(indices[i]) >= state->m_BlendTreeCount)
                continue;
            const BlendTreeConstant* tree = state->m_BlendTreeConstantArray.Get()[indices[i]].Get();
            if (tree == nullptr)
                continue;
            // Entry i of the index array pairs with entry i of the leaf infos; a motion without
            // its info has no known start in the clip list and is dropped too.
            bool fits = i < state->m_LeafInfoCount;
            if (fits)
            {
                const LeafInfoConstant& info = infos[i];
                // The larger count decides, because the leaf info and the tree can disagree and
                // evaluation counts leaves from the tree. Offset 10, info count 3 and five leaves
                // in the tree end at 15, which does not fit 14 clips. The sum is 64 bits wide so
                // that a huge offset cannot wrap round to a small end.
                const uint64_t end = uint64_t(info.m_IndexOffset) + std::max(info.m_Count, ClipLeafCount(*tree));
                fits = end <= clipCount && (info.m_Count == 0 || !info.m_IDArray.IsNull());
            }
            if (fits)
                continue;
            Report(instanceID, "State machine %u dropped a motion of a state: its clips lie past the clip list (state %u)",
                   machineIndex, s);
            // A negative index is what the loop above passes over, so a second check does not
            // count this motion again. The tree stays in place, as another entry may name it.
            indices[i] = -1;
            ++dropped;
        }
    }
    return dropped;
}
} // namespace

// Two layouts meet here: the blending states follow the bound values, while m_Values follows the
// controller's own parameters. The state machine entries must not be null; a null layer is
// accepted and gets weight 0.
ControllerMemory* CreateControllerMemory(const ControllerConstant* constant, const AvatarConstant* avatar,
                                         const AnimationSet*, const ValueArrayConstant* boundValues,
                                         bool hasRootMotion, memory::Allocator& alloc)
{
    ControllerMemory* memory = memory::NewZeroedArray<ControllerMemory>(alloc, 1, 16);
    memory->m_StateMachineCount = constant->m_StateMachineCount;
    memory->m_LayerCount = constant->m_LayerCount;
    memory->m_StateMachineMemory = memory::NewZeroedArray<OffsetPtr<StateMachineMemory>>(alloc, constant->m_StateMachineCount, 8);
    BlendingState* interrupted = memory::NewZeroedArray<BlendingState>(alloc, constant->m_LayerCount, 8);
    BlendingState* blending = memory::NewZeroedArray<BlendingState>(alloc, constant->m_LayerCount, 8);
    float* weights = memory::NewZeroedArray<float>(alloc, constant->m_LayerCount, 4);
    memory->m_InteruptedTransitionsBlendingStateArray = interrupted;
    memory->m_BlendingStateArray = blending;
    memory->m_LayerWeights = weights;

    ValueArray* values = CreateValueArray(constant->m_Values.Get(), alloc);
    // The Animator gets its own copy of the defaults, because evaluation writes animated
    // parameters back into m_Values and the constant must keep its starting values.
    ValueArrayCopy(constant->m_DefaultValues.Get(), values);
    memory->m_Values = values;

    const bool human = avatar != nullptr && avatar->isHuman();
    for (uint32_t i = 0; i < constant->m_LayerCount; ++i)
    {
        const LayerConstant* layer = constant->m_LayerArray.Get()[i].Get();
        weights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0f;
        // Each layer has two full sets of blended results, one for interrupted transitions and one
        // for the normal blend, so memory grows with twice the layer count.
        FillBlendingState(interrupted[i], boundValues, hasRootMotion, human, alloc);
        FillBlendingState(blending[i], boundValues, hasRootMotion, human, alloc);
    }
    for (uint32_t i = 0; i < constant->m_StateMachineCount; ++i)
        memory->m_StateMachineMemory.Get()[i] = CreateStateMachineMemory(*MachineAt(*constant, i), alloc);
    return memory;
}

// Accepts null. The contents go before the arrays that hold their pointers, and the block itself
// goes last because its counts and pointers are read until then.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->m_LayerCount; ++i)
    {
        ReleaseBlendingState(memory->m_InteruptedTransitionsBlendingStateArray.Get()[i], alloc);
        ReleaseBlendingState(memory->m_BlendingStateArray.Get()[i], alloc);
    }
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(memory->m_StateMachineMemory.Get()[i].Get(), alloc);
    DestroyValueArray(memory->m_Values.Get(), alloc);
    FreeIfSet(memory->m_LayerWeights.Get(), alloc);
    FreeIfSet(memory->m_InteruptedTransitionsBlendingStateArray.Get(), alloc);
    FreeIfSet(memory->m_BlendingStateArray.Get(), alloc);
    FreeIfSet(memory->m_StateMachineMemory.Get(), alloc);
    alloc.Deallocate(memory);
}

// Makes only the pointer arrays, with null entries; the caller fills in the blocks. The optional
// arrays stay null when the avatar has no human or no root motion, so test the array before
// indexing it.
LeafResultSet* CreateLeafResultSet(uint32_t capacity, bool hasHuman, bool hasRootMotion, memory::Allocator& alloc)
{
    LeafResultSet* set = memory::NewZeroedArray<LeafResultSet>(alloc, 1, 8);
    set->m_Values = memory::NewZeroedArray<ValueArray*>(alloc, capacity, 8);
    set->m_Weights = memory::NewZeroedArray<float>(alloc, capacity, 4);
    if (hasRootMotion)
        set->m_RootMotions = memory::NewZeroedArray<RootMotionRecord*>(alloc, capacity, 8);
    if (hasHuman)
        set->m_HumanPoses = memory::NewZeroedArray<HumanPose*>(alloc, capacity, 8);
    set->m_Count = capacity;
    return set;
}

// Also frees the blocks the caller put into the arrays, so these must come from the same allocator
// and must not be shared between entries. A set filled only in part can be released as well: null
// entries of root motions and poses are skipped.
void DestroyLeafResultSet(LeafResultSet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->m_Count; ++i)
    {
        if (set->m_Values != nullptr)
            DestroyValueArray(set->m_Values[i], alloc);
        if (set->m_RootMotions != nullptr)
            FreeIfSet(set->m_RootMotions[i], alloc);
        if (set->m_HumanPoses != nullptr)
            FreeIfSet(set->m_HumanPoses[i], alloc);
    }
    FreeIfSet(set->m_Values, alloc);
    FreeIfSet(set->m_RootMotions, alloc);
    FreeIfSet(set->m_HumanPoses, alloc);
    FreeIfSet(set->m_Weights, alloc);
    alloc.Deallocate(set);
}

FiredClipRecord* NewFiredClipRecords(memory::Allocator& alloc, uint32_t count, size_t alignment)
{
    return memory::NewZeroedArray<FiredClipRecord>(alloc, count, alignment);
}

// Builds the scratch for one evaluation at full size, so that it need not grow with the clips that
// play. A null animation set counts as zero clips.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* constant, const AvatarConstant* avatar,
                                               const AnimationSet* set, const ValueArrayConstant* boundValues,
                                               bool hasRootMotion, memory::Allocator& alloc)
{
    ControllerWorkspace* workspace = memory::NewZeroedArray<ControllerWorkspace>(alloc, 1, 16);
    const uint32_t machines = constant->m_StateMachineCount;
    const uint32_t clipCount = set != nullptr ? set->m_ClipCount : 0;
    const bool human = avatar != nullptr && avatar->isHuman();
    workspace->m_StateMachineCount = machines;
    if (machines != 0)
    {
        workspace->m_StateMachineWorkspace = memory::NewZeroedArray<StateMachineWorkspace*>(alloc, machines, 8);
        workspace->m_StateMachineOutput = memory::NewZeroedArray<StateMachineOutput*>(alloc, machines, 8);
        // One weight array serves the machines in turn, so it is sized for the machine with the
        // most motion sets: machines with 1, 4 and 2 sets share an array of 4.
        uint32_t largest = 0;
        for (uint32_t i = 0; i < machines; ++i)
            largest = std::max(largest, MachineAt(*constant, i)->m_MotionSetCount);
        workspace->m_MotionSetWeights = memory::NewZeroedArray<float>(alloc, largest, 4);
    }
    for (uint32_t i = 0; i < machines; ++i)
    {
        const StateMachineConstant& machine = *MachineAt(*constant, i);
        workspace->m_StateMachineOutput[i] = CreateStateMachineOutput(machine, clipCount, alloc);
        workspace->m_StateMachineWorkspace[i] = CreateStateMachineWorkspace(machine, clipCount, alloc);
    }

    // One result slot per clip of the animation set, as a leaf count cannot be bounded by the
    // layers alone.
    LeafResultSet* leaves = CreateLeafResultSet(clipCount, human, hasRootMotion, alloc);
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        leaves->m_Values[i] = CreateValueArray(boundValues, alloc);
        if (hasRootMotion)
            leaves->m_RootMotions[i] = NewRootMotionRecord(alloc);
        if (human)
            leaves->m_HumanPoses[i] = NewHumanPose(alloc);
    }
    workspace->m_LeafResults = leaves;

    // The layer result's own mask stays null; the mask that goes with it is m_LayerMask, allocated
    // below.
    workspace->m_LayerResult.m_DynamicValuesBlending = CreateValueArray(boundValues, alloc);
    workspace->m_LayerResult.m_MotionBlending = hasRootMotion ? NewRootMotionRecord(alloc) : nullptr;
    workspace->m_LayerResult.m_HumanPoseBlending = human ? NewHumanPose(alloc) : nullptr;

    workspace->m_ClipStartValues = CreateValueArray(boundValues, alloc);
    workspace->m_ClipStopValues = CreateValueArray(boundValues, alloc);
    // Room for each layer to fire each clip once: 3 layers and 20 clips give 60 records.
    workspace->m_FiredClips = NewFiredClipRecords(alloc, constant->m_LayerCount * clipCount, 4);
    workspace->m_LeafMask = CreateValueArrayMask(boundValues, alloc);
    workspace->m_LayerMask = CreateValueArrayMask(boundValues, alloc);
    workspace->m_StillDefaultMask = CreateValueArrayMask(boundValues, alloc);

    workspace->m_TriggerResetFlags = memory::NewZeroedArray<uint8_t>(alloc, TriggerResetFlagCount(constant), 1);
    return workspace;
}

// Sizes the flag array by the larger of two numbers, the bool and trigger records and the highest
// slot they use plus one. Two records at slots 0 and 5 give 6 flags; three records that share slot
// 0 give 3. A null constant or one without parameters gives 0.
uint32_t TriggerResetFlagCount(const ControllerConstant* constant)
{
    // The state machines mark a consumed trigger at its bool slot, so the
    // flags reach the highest such slot even where records share slots or
    // leave gaps.
    uint32_t records = 0;
    uint32_t slots = 0;
    const ValueArrayConstant* parameters = constant != nullptr ? constant->m_Values.Get() : nullptr;
    for (uint32_t i = 0; parameters != nullptr && i < parameters->m_Count; ++i)
    {
        const ValueConstant& record = parameters->m_ValueArray.Get()[i];
        if (record.m_Type != kBoolType && record.m_Type != kTriggerType)
            continue;
        ++records;
        // The largest index is left out because adding one would wrap it to 0.
        if (record.m_Index != 0xFFFFFFFFu)
            slots = std::max(slots, record.m_Index + 1);
    }
    return std::max(records, slots);
}

// Accepts null. With no state machines the two machine arrays are null, but the stored count is
// then 0 and the loop does not touch them.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutput[i], alloc);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[i], alloc);
    }
    DestroyLeafResultSet(workspace->m_LeafResults, alloc);
    DestroyValueArray(workspace->m_LayerResult.m_DynamicValuesBlending.Get(), alloc);
    FreeIfSet(workspace->m_LayerResult.m_MotionBlending.Get(), alloc);
    FreeIfSet(workspace->m_LayerResult.m_HumanPoseBlending.Get(), alloc);
    FreeIfSet(workspace->m_FiredClips, alloc);
    FreeIfSet(workspace->m_MotionSetWeights, alloc);
    FreeIfSet(workspace->m_StateMachineOutput, alloc);
    FreeIfSet(workspace->m_StateMachineWorkspace, alloc);
    DestroyValueArray(workspace->m_ClipStartValues, alloc);
    DestroyValueArray(workspace->m_ClipStopValues, alloc);
    DestroyValueArrayMask(workspace->m_LeafMask, alloc);
    DestroyValueArrayMask(workspace->m_LayerMask, alloc);
    DestroyValueArrayMask(workspace->m_StillDefaultMask, alloc);
    FreeIfSet(workspace->m_TriggerResetFlags, alloc);
    alloc.Deallocate(workspace);
}

// The two names belong together: validation drops the layers of a constant that arrives with a
// layer count but no layer array.
void RegisterControllerConstantRenames()
{
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

// Repairs the constant in place, and the order of the steps matters: counts without storage go to
// zero before any loop reads the arrays, null layers and machines go before the loops that
// dereference them, and layer indices are checked last, against the final machine and motion set
// counts. The blocks must be created after this, since they are sized by the counts that remain.
uint32_t ValidateControllerConstant(ControllerConstant& constant, uint32_t clipCount, int instanceID)
{
    uint32_t dropped = 0;
    if (constant.m_StateMachineArray.IsNull() && constant.m_StateMachineCount != 0)
    {
        Report(instanceID, "Controller dropped %u state machines without storage%.0u", constant.m_StateMachineCount, 0);
        dropped += constant.m_StateMachineCount;
        constant.m_StateMachineCount = 0;
    }
    if (constant.m_LayerArray.IsNull() && constant.m_LayerCount != 0)
    {
        Report(instanceID, "Controller dropped %u layers without storage%.0u", constant.m_LayerCount, 0);
        dropped += constant.m_LayerCount;
        constant.m_LayerCount = 0;
    }

    // The index advances only past an entry that is kept, because a removal brings the next entry
    // to the same position. Two nulls in a row are both caught this way.
    for (uint32_t l = 0; l < constant.m_LayerCount;)
    {
        if (!constant.m_LayerArray.Get()[l].IsNull())
        {
            ++l;
            continue;
        }
        Report(instanceID, "Controller dropped layer %u: it is missing%.0u", l, 0);
        RemoveAt(constant.m_LayerArray.Get(), constant.m_LayerCount, l);
        ++dropped;
    }

    // A missing state machine leaves a hole that layer indices would name:
    // it becomes a machine with no states, which evaluates to nothing.
    for (uint32_t i = 0; i < constant.m_StateMachineCount;)
    {
        if (!constant.m_StateMachineArray.Get()[i].IsNull())
        {
            ++i;
            continue;
        }
        Report(instanceID, "Controller dropped state machine %u: it is missing%.0u", i, 0);
        // The entry is taken out rather than replaced, so the machines after it change their index
        // and the layers have to follow at once, before the next removal shifts them again.
        RemoveAt(constant.m_StateMachineArray.Get(), constant.m_StateMachineCount, i);
        ++dropped;
        // Layers past the removed machine move down with it; the ones that
        // named it lose their machine.
        for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
        {
            // With machine 1 of three missing, layers naming 0, 1 and 2 end up with 0, none and 1.
            // A layer without a machine is skipped, as kNoStateMachine is the largest number and
            // would otherwise be decremented into an ordinary index.
            LayerConstant* layer = constant.m_LayerArray.Get()[l].Get();
            if (layer == nullptr || layer->m_StateMachineIndex == kNoStateMachine)
                continue;
            if (layer->m_StateMachineIndex == i)
                layer->m_StateMachineIndex = kNoStateMachine;
            else if (layer->m_StateMachineIndex > i)
                --layer->m_StateMachineIndex;
        }
    }
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        StateMachineConstant& machine = *constant.m_StateMachineArray.Get()[i];
        // Every motion set costs blocks per Animator (weights, leaf lists and
        // blend-tree blocks), and one layer plays one: far more than any
        // controller has layers is cut.
        if (machine.m_MotionSetCount > kMaxMotionSets)
        {
            // The cut adds one to the result, however many sets are lost. It comes before the
            // machine's own check, which then sees the reduced count, and before the layer check
            // below, so a layer that named a cut set loses its machine there.
            Report(instanceID, "State machine %u has more motion sets than a controller can play; %u are kept", i,
                   kMaxMotionSets);
            machine.m_MotionSetCount = kMaxMotionSets;
            ++dropped;
        }
        dropped += ValidateStateMachineConstant(machine, instanceID);
        dropped += DropLeavesPastClipList(machine, i, clipCount, instanceID);
    }

    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        LayerConstant* layer = constant.m_LayerArray.Get()[l].Get();
        // A layer with a bad index stays in the list and merely plays nothing, so the layers above
        // it keep their numbers. The range test has to come before the motion set test, which uses
        // the index to look up the machine.
        if (layer->m_StateMachineIndex != kNoStateMachine)
        {
            if (layer->m_StateMachineIndex >= constant.m_StateMachineCount)
            {
                Report(instanceID, "Controller layer %u names state machine %u, which does not exist; the layer plays none",
                       l, layer->m_StateMachineIndex);
                layer->m_StateMachineIndex = kNoStateMachine;
                ++dropped;
            }
            else if (layer->m_StateMachineMotionSetIndex >=
                     constant.m_StateMachineArray.Get()[layer->m_StateMachineIndex]->m_MotionSetCount)
            {
                Report(instanceID, "Controller layer %u names motion set %u, which its state machine lacks; the layer plays none",
                       l, layer->m_StateMachineMotionSetIndex);
                layer->m_StateMachineIndex = kNoStateMachine;
                ++dropped;
            }
        }
        SkeletonMask* mask = layer->m_SkeletonMask.Get();
        if (mask != nullptr && mask->m_Count != 0 && mask->m_Data.IsNull())
        {
            Report(instanceID, "Controller layer %u dropped a skeleton mask of %u entries without storage", l, mask->m_Count);
            mask->m_Count = 0;
            ++dropped;
        }
    }

    // Parameter records index the default values' part of their kind.
    ValueArrayConstant* parameters = constant.m_Values.Get();
    const ValueArray* defaults = constant.m_DefaultValues.Get();
    if (parameters != nullptr && parameters->m_ValueArray.IsNull() && parameters->m_Count != 0)
    {
        Report(instanceID, "Controller dropped %u parameters without storage%.0u", parameters->m_Count, 0);
        dropped += parameters->m_Count;
        parameters->m_Count = 0;
    }
    // Without default values there is no part to compare slots with, and the loop below
    // dereferences them for each record.
    if (parameters != nullptr && parameters->m_Count != 0 && defaults == nullptr)
    {
        Report(instanceID, "Controller dropped %u parameters: there are no default values%.0u", parameters->m_Count, 0);
        dropped += parameters->m_Count;
        parameters->m_Count = 0;
    }
    for (uint32_t i = 0; parameters != nullptr && i < parameters->m_Count;)
    {
        ValueConstant* records = parameters->m_ValueArray.Get();
        // A slot must lie below the count of its kind's part: with three floats, slot 2 is kept
        // and slot 3 is dropped.
        if (records[i].m_Index < PartCount(*defaults, records[i].m_Type))
        {
            ++i;
            continue;
        }
        Report(instanceID, "Controller dropped parameter %u: its slot %u lies past the default values", i,
               records[i].m_Index);
        // The records after the dropped one move down a place, so their position among the
        // parameters changes while their slots stay the same.
        for (uint32_t k = i; k + 1 < parameters->m_Count; ++k)
            records[k] = records[k + 1];
        --parameters->m_Count;
        ++dropped;
    }
    return dropped;
}
} // namespace gaitwork
