/*
 * Holds a layer's static graph apart from the state that changes while it plays.
 * StateMachineConstant is the root: its tables lead to states, transitions, conditions and blend
 * trees, and evaluation takes it as const. EvaluateStateMachine receives that graph with one
 * frame's input, carries indices and times between frames in StateMachineMemory, uses the
 * workspace for scratch blocks and trigger marks, and fills the left and right state outputs.
 * Memory, workspace and output must therefore be created from the constant before the first
 * evaluation. ValidateStateMachineConstant edits the constant in place, so it belongs before
 * evaluation too.
 */
#pragma once
// The state machine of one controller layer: its constants, its per-layer
// memory, workspace and output, the frame evaluation that advances states
// and transitions, and the blocks' creation.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/BlendTree.h"
#include "animator/gaitwork/OffsetPtr.h"
#include "animator/gaitwork/ValueArray.h"
#include <cstdint>

// Declared at global scope on purpose: inside gaitwork the name would become a different class. A
// forward declaration is enough because StateMachineInput only stores a pointer to it.
class StateMachineBehaviourDispatch;

namespace gaitwork
{
// Destinations at and above this name a selector (destination - base).
constexpr uint32_t kSelectorStateEncoding = 30000;

// The values are stored as plain uint32_t in ConditionConstant, so renumbering would change the
// meaning of existing data. 5 is unassigned, and 0, the default of m_ConditionMode, matches no
// mode either.
enum ConditionMode : uint32_t
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7,
};

// Compare these as whole values, not as bits. SourceThenDestination (3) happens to equal Source |
// Destination, but DestinationThenSource (4) contains neither bit; the last two differ only in
// order.
enum InterruptionSource : uint32_t
{
    kInterruptionSourceNone = 0,
    kInterruptionSourceSource = 1,
    kInterruptionSourceDestination = 2,
    kInterruptionSourceSourceThenDestination = 3,
    kInterruptionSourceDestinationThenSource = 4,
};

// Separate bits, so one transition can carry several: started through an entry selector is 1 | 2 =
// 3.
enum TransitionTypeBits : int32_t
{
    kTransitionStarted = 1,
    kTransitionEntrySelector = 2,
    kTransitionExitSelector = 4,
};

// Behaviour message bits of a state output.
enum StateMessageBits : int32_t
{
    kStateEnter = 1,
    kStateExit = 2,
    kStateUpdate = 4,
    kStateMove = 8,
    kStateIK = 16,
    kStateMachineEnter = 32,
    kStateMachineExit = 64,
    // Lies outside the combined masks below, so a fresh StateOutput, which starts with this bit,
    // can be told from one whose messages have been chosen, even if the choice is 0.
    kStateMessagesUndecided = 128,
    // Move and IK accompany enter, exit and update alike: enter is 1 + 8 + 16 = 25, exit 26,
    // update 28. To find out which phase applies, test the low three bits, since 8 and 16 are
    // common to the three masks.
    kStateMessagesEnter = kStateEnter | kStateMove | kStateIK,
    kStateMessagesExit = kStateExit | kStateMove | kStateIK,
    kStateMessagesUpdate = kStateUpdate | kStateMove | kStateIK,
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 0;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    // Reached in two hops: the array holds offset pointers, and each of those leads to a
    // condition. m_ConditionConstantCount bounds the outer array.
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // Either a state index or an encoded selector. 12 means state 12, while 30002 means selector
    // 30002 - 30000 = 2, so state indices have to stay below kSelectorStateEncoding.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.0f;
    // Kept apart from m_ExitTime because 0.0 is itself a possible time and cannot double as "no
    // exit time".
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    uint32_t m_InterruptionSource = kInterruptionSourceNone;
    bool m_OrderedInterruption = false;
    bool m_CanTransitionToSelf = false;
};

struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0;
    // Entries index m_BlendTreeConstantArray, so with m_BlendTreeCount 2 only 0 and 1 name a tree.
    // Several entries may name the same tree, which is why the two counts are separate.
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_LeafInfoCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0; // the identifier the state reports
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    // Defaults to 1, and m_WriteDefaultValues below to true, so a zero-filled block is not equal
    // to a default-constructed state.
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    // The stored scalar fields (StateConstantTransfer.h).
    static const char* GetTypeString() { return "StateConstant"; }
    // Only declared here; code that instantiates it needs the definition in view.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SelectorTransitionConstant
{
    // Uses the same encoding as TransitionConstant::m_DestinationState, so a selector can lead to
    // another selector before a state is reached.
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
};

struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
};

// Persists between frames. Clearing it with zeros does not restore the initial state: the two
// transition indices start at -1 and m_TransitionType at 1.
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    int32_t m_CurrentStateIndex = 0;
    int32_t m_NextStateIndex = 0;
    int32_t m_ExitStateIndex = 0;
    // -1 means no entry, because 0 is the first valid index.
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    int32_t m_TransitionType = kTransitionStarted;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
};

struct GotoStateRequest
{
    // Since 0 is taken as a marker, a state whose identifier is 0 cannot be requested through this
    // record.
    uint32_t m_StateID = 0; // 0: the record carries a transition start
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_DenormalizedTimeOffset = 0.0f; // seconds already past the start
    bool m_TransitionFixedDuration = false;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetTimingWeightArray = nullptr;
    // Not const, unlike the timing weights above, so evaluation may write to the request as well
    // as read it.
    GotoStateRequest* m_GotoStateInfo = nullptr;
    int32_t m_FirstEval = 0;
    StateMachineBehaviourDispatch* m_BehaviourSender = nullptr;
    int32_t m_LayerIndex = 0;
};

struct BlendTreeBlockSet
{
    uint32_t m_Count = 0;
    // The three arrays run in parallel: index i in each belongs to the same blend tree evaluation,
    // and m_Count bounds them all.
    BlendTreeInput** m_Inputs = nullptr;
    BlendTreeOutput** m_Outputs = nullptr;
    BlendTreeWorkspace** m_Workspaces = nullptr;
};

struct StateMachineWorkspace
{
    BlendTreeBlockSet* m_BlendTreeBlocks = nullptr;
    const ValueArrayConstant* m_Parameters = nullptr;
    // One byte per bool slot: set when a transition used the trigger there.
    uint8_t* m_ResetTriggers = nullptr;
};

// The arrays share one index, so leaf i is described by entry i of each. m_Count is how many
// entries are in use and must not exceed m_Capacity.
struct LeafList
{
    uint32_t m_Count = 0;
    uint32_t* m_ClipIndexArray = nullptr;
    float* m_WeightArray = nullptr;
    float* m_SpeedArray = nullptr;
    uint8_t* m_MirrorArray = nullptr;
    float* m_CycleOffsetArray = nullptr;
    // Entries every array holds (not part of the stored record).
    uint32_t m_Capacity = 0;
};

struct StateOutput
{
    // Points to an array of lists whose length is not recorded here;
    // StateMachineOutput::m_MotionSetCount sits beside the two outputs instead.
    LeafList* m_LeafLists = nullptr;
    float m_NormalizedTime = 0.0f;
    float m_PreviousNormalizedTime = 0.0f;
    float m_SpeedParameter = 0.0f;
    uint32_t m_ID = 0;
    int32_t m_MessageBits = kStateMessagesUndecided;
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = true;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0.0f;
    StateOutput m_Left;  // the current state
    StateOutput m_Right; // the next state
    bool m_Interrupted = false;
    uint32_t m_MotionSetCount = 0;
};

struct TransitionInput
{
    const ValueArray* m_Values = nullptr;
    // Together with m_CurrentStateTime this describes an interval, not just an instant, so a test
    // can see what was passed during the step.
    float m_CurrentStatePreviousTime = 0.0f;
    float m_CurrentStateTime = 0.0f;
};

struct TransitionOutput
{
    bool m_DoTransition = false;
    float m_NextStateStartTime = 0.0f;
};

struct TransitionWorkspace
{
    const ValueArrayConstant* m_Parameters = nullptr;
};

// Where a state's duration goes and the state output it fills.
struct StateResult
{
    // The pointers let one EvaluateState call serve either side, for instance
    // m_CurrentStateDuration with m_Left, or m_NextStateDuration with m_Right. Both start null and
    // are the caller's to set.
    float* m_Duration = nullptr;
    StateOutput* m_Output = nullptr;
};

// --- evaluation ---
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          const ClipMuscleConstant* const* clips);
// Receives the parameters and blocks separately, not the whole workspace, so evaluating a state
// has no route to the trigger marks.
void EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& memory, StateResult& result, BlendTreeBlockSet& blocks, bool isCurrent,
                   const ClipMuscleConstant* const* clips, bool gotoStarted);
float EvaluateStateMotions(const StateConstant& state, StateOutput& output, BlendTreeBlockSet& blocks,
                           const ValueArrayConstant* parameters, const StateMachineInput& input, float weight,
                           const ClipMuscleConstant* const* clips);
// Any-state transitions and a state's own transitions have the same element type, so this one
// function can walk both lists.
int32_t EvaluateTransitionList(const OffsetPtr<TransitionConstant>* list, uint32_t count, const TransitionInput& tInput,
                               TransitionOutput& tOutput, const TransitionWorkspace& tWorkspace,
                               const StateMachineConstant& constant, const StateMachineInput& input,
                               StateMachineOutput& output, StateMachineMemory& memory,
                               StateMachineWorkspace& workspace, int32_t sourceStateIndex,
                               uint32_t considered = 0xFFFFFFFFu);
// Has no access to the memory or the trigger marks and reports only through tOutput, so testing a
// transition does not start it.
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& tInput, TransitionOutput& tOutput,
                        const TransitionWorkspace& tWorkspace);
// Takes no time, so the result depends on the condition and the parameter values alone.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters,
                       const ValueArray* values);
bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters,
                                const ValueArray* values);
// Memory and workspace are mutable here, unlike in the condition tests, because following
// selectors can leave traces in both. Do not call it merely to look up a destination.
int32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* parameters,
                           const ValueArray* values, uint32_t destination, const StateMachineInput& input,
                           StateMachineMemory& memory, StateMachineWorkspace& workspace);
// Receives no ValueArray, so it can only mark bytes in m_ResetTriggers; the trigger values
// themselves remain set until other code applies the marks.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                     const ValueArrayConstant* parameters, StateMachineWorkspace& workspace);
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id);
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
bool IsEvaluationAborted(const StateMachineInput& input);

// --- blocks ---
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& alloc);
// Pass the allocator that created the block; the same holds for the other Destroy functions.
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCapacity,
                                                   memory::Allocator& alloc);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc);
// One set has to fit whichever state is playing, so nodeCount should cover the largest tree, as
// GetMaxBlendTreeNodeCount reports it.
BlendTreeBlockSet* CreateBlendTreeBlockSet(uint32_t motionSetCount, uint32_t nodeCount, uint32_t leafCapacity,
                                           memory::Allocator& alloc);
void DestroyBlendTreeBlockSet(BlendTreeBlockSet* set, memory::Allocator& alloc);
// Gets neither the constant nor a leaf capacity, so it cannot size leaf lists;
// CreateStateMachineOutput has both.
StateMachineOutput* NewStateMachineOutput(memory::Allocator& alloc, size_t alignment);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t leafCapacity,
                                             memory::Allocator& alloc);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc);
// The largest node count of a blend tree that some state plays in some
// motion set (0 when none).
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant);

// Old data stored the state's path identifier as "m_ID".
void RegisterStateConstantRenames();

// Drops the records of a state machine constant that would lead evaluation
// outside its tables: transition and selector destinations that name no
// state or selector, blend-tree indices outside the state's trees, and
// blend-tree child indices that do not name a later node. Each drop is
// reported as a warning with the instance ID. Answers the number dropped.
uint32_t ValidateStateMachineConstant(StateMachineConstant& constant, int instanceID);
} // namespace gaitwork
