/*
 * Advances one state machine by one time step. It evaluates the current state, then looks for a
 * state change, either requested by identifier or found by testing transitions, and while a
 * transition runs it also evaluates the destination state and computes the blend factor. The
 * constant data is read and not changed; the memory carries state indices, times and transition
 * progress from one step to the next, while the output's left and right sides receive the current
 * and the next state. Both states use the same blend tree blocks, so the leaves of the first are
 * copied to its output before the second is evaluated. Behaviour messages sent on the way can end
 * the evaluation early.
 */
#include "animator/gaitwork/StateMachine.h"
#include "animator/StateMachineBehaviourDispatch.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace gaitwork
{
namespace
{
// A destination that names no state; ResolveDestination turns it into state 0.
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

// Keeps the sign, because it truncates toward zero: 2.75 gives 0.75 and -0.25 stays -0.25.
float Fraction(float x)
{
    return x - std::trunc(x);
}

// Null for a negative index, an index past the array or an empty slot, so callers can pass indices
// from the memory unchecked.
const StateConstant* GetState(const StateMachineConstant& constant, int32_t index)
{
    if (index < 0 || uint32_t(index) >= constant.m_StateConstantCount)
        return nullptr;
    return constant.m_StateConstantArray.Get()[index].Get();
}

// The smaller count keeps loops over motion sets inside both the output and the constant.
uint32_t MotionSetCountOf(const StateMachineOutput& output, const StateMachineConstant& constant)
{
    return std::min(output.m_MotionSetCount, constant.m_MotionSetCount);
}

// Resets the counts alone; old entries stay in the arrays but lie beyond the count.
void ClearLeafCounts(StateOutput& state, uint32_t motionSets)
{
    if (state.m_LeafLists == nullptr)
        return;
    for (uint32_t i = 0; i < motionSets; ++i)
        state.m_LeafLists[i].m_Count = 0;
}

bool LeafListEmpty(const StateOutput& state, uint32_t i)
{
    return state.m_LeafLists == nullptr || state.m_LeafLists[i].m_Count == 0;
}

const ValueConstant* FindParameter(const ValueArrayConstant* parameters, uint32_t id)
{
    const int32_t found = FindValueIndexByID(parameters, id);
    return found < 0 ? nullptr : &parameters->m_ValueArray.Get()[found];
}

// The count is 0 and the list null for a missing state, so such a state simply offers no
// transitions.
const OffsetPtr<TransitionConstant>* StateTransitions(const StateConstant* state, uint32_t& count)
{
    count = state != nullptr ? state->m_TransitionConstantCount : 0;
    return count != 0 ? state->m_TransitionConstantArray.Get() : nullptr;
}
} // namespace

// Without a sender the evaluation cannot be aborted. With one, a message may switch it off, so the
// code tests this again after the calls that can send messages.
bool IsEvaluationAborted(const StateMachineInput& input)
{
    return input.m_BehaviourSender != nullptr && !input.m_BehaviourSender->IsSenderActive();
}

// Tests one condition against the current parameter values. The identifier leads to a record,
// whose type selects the value array and whose index selects the element. Whatever cannot be
// tested counts as not met: missing values, an unknown parameter, an index past the array, or a
// mode that the type does not support.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters,
                       const ValueArray* values)
{
    const uint32_t mode = condition.m_ConditionMode;
    if (mode == 0 || mode == 5 || mode > kConditionModeNotEqual || values == nullptr)
        return false;
    const ValueConstant* record = FindParameter(parameters, condition.m_EventID);
    if (record == nullptr)
        return false;
    switch (record->m_Type)
    {
    case kBoolType:
    case kTriggerType:
    {
        if (record->m_Index >= values->m_BoolCount)
            return false;
        // Triggers are read like booleans here; marking them for reset is left to ConsumeTriggers,
        // which runs when a transition is taken.
        const bool set = values->m_BoolValues.Get()[record->m_Index];
        if (mode == kConditionModeIf)
            return set;
        if (mode == kConditionModeIfNot)
            return !set;
        return false;
    }
    case kIntType:
    {
        if (record->m_Index >= values->m_IntCount)
            return false;
        // Integers are compared as floats, so large values lose precision: 16777217 becomes
        // 16777216 and equals that threshold.
        const float value = float(values->m_IntValues.Get()[record->m_Index]);
        switch (mode)
        {
        case kConditionModeEquals: return value == condition.m_EventThreshold;
        case kConditionModeNotEqual: return value != condition.m_EventThreshold;
        case kConditionModeGreater: return value > condition.m_EventThreshold;
        case kConditionModeLess: return value < condition.m_EventThreshold;
        default: return false;
        }
    }
    case kFloatType:
    {
        if (record->m_Index >= values->m_FloatCount)
            return false;
        const float value = values->m_FloatValues.Get()[record->m_Index];
        // Floats support the two ordering tests; the equality modes answer false.
        if (mode == kConditionModeGreater)
            return value > condition.m_EventThreshold;
        if (mode == kConditionModeLess)
            return value < condition.m_EventThreshold;
        return false;
    }
    default:
        return false;
    }
}

// All conditions must hold, and the loop stops at the first that does not. A selector transition
// without conditions is therefore taken, unlike a plain transition with neither conditions nor an
// exit time.
bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters,
                                const ValueArray* values)
{
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionConstantArray.Get();
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        if (condition == nullptr || !EvaluateCondition(*condition, parameters, values))
            return false;
    }
    return true;
}

// Marks the triggers that let a transition fire. The parameter values themselves are not changed,
// so another test against the same values still sees the trigger set.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                     const ValueArrayConstant* parameters, StateMachineWorkspace& workspace)
{
    if (workspace.m_ResetTriggers == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        // A trigger tested for being unset did not fire the transition, so it is not marked.
        if (condition == nullptr || condition->m_ConditionMode != kConditionModeIf)
            continue;
        const ValueConstant* record = FindParameter(parameters, condition->m_EventID);
        // The flags are indexed like the boolean values, in which triggers live, so the flag array
        // must reach the highest trigger index.
        if (record != nullptr && record->m_Type == kTriggerType)
            workspace.m_ResetTriggers[record->m_Index] = 1;
    }
}

// Any of the three identifiers matches and the lowest state index wins. If state 1 has the name
// identifier 7 and state 3 the full path identifier 7, the answer for 7 is 1.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant* state = constant.m_StateConstantArray.Get()[i].Get();
        if (state != nullptr && (state->m_FullPathID == id || state->m_NameID == id || state->m_PathID == id))
            return int32_t(i);
    }
    return -1;
}

// Finds the running transition again from the list owner and the position kept in the memory. Null
// when no transition runs, and also for one requested by identifier, which has no entry in a list
// and stores -1.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    uint32_t count = 0;
    const OffsetPtr<TransitionConstant>* list = nullptr;
    // A source of -1 stands for the any-state list instead of a state's own list.
    if (memory.m_TransitionSourceStateIndex == -1)
    {
        count = constant.m_AnyStateTransitionConstantCount;
        list = constant.m_AnyStateTransitionConstantArray.Get();
    }
    else
        list = StateTransitions(GetState(constant, memory.m_TransitionSourceStateIndex), count);
    if (list == nullptr || uint32_t(memory.m_TransitionIndex) >= count)
        return nullptr;
    return list[memory.m_TransitionIndex].Get();
}

// Follows a destination through selectors until it names a state. The result is a state index
// within range, or 0 when the chain breaks, loops, finds no passing transition or is aborted.
// Since 0 is also a regular answer, the caller has to test for an abort itself.
int32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* parameters,
                           const ValueArray* values, uint32_t destination, const StateMachineInput& input,
                           StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // Every hop passes a selector: a chain longer than the selector table
    // can only be a loop, which ends in state 0.
    for (uint32_t hops = 0; hops <= constant.m_SelectorStateConstantCount; ++hops)
    {
        // With two selectors the loop runs at most three times: two hops through selectors and one
        // to accept the final state.
        if (IsEvaluationAborted(input) || destination == kNoDestination)
            return 0;
        if (destination < kSelectorStateEncoding)
            return destination < constant.m_StateConstantCount ? int32_t(destination) : 0;
        // Values from kSelectorStateEncoding upward are selector numbers with that constant added.
        const uint32_t index = destination - kSelectorStateEncoding;
        if (index >= constant.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant* selector = constant.m_SelectorStateConstantArray.Get()[index].Get();
        if (selector == nullptr)
            return 0;
        // Bits are added, not assigned, so the type records both kinds when a chain passes entry
        // and exit selectors.
        memory.m_TransitionType |= selector->m_IsEntry ? kTransitionEntrySelector : kTransitionExitSelector;
        if (input.m_BehaviourSender != nullptr)
        {
            // The message goes out before the selector's transitions are tested, and the receiver
            // may deactivate the sender, hence the test right after it.
            input.m_BehaviourSender->SendStateMachineMessage(
                int32_t(selector->m_FullPathID), input.m_LayerIndex,
                selector->m_IsEntry ? kStateMachineEnter : kStateMachineExit);
            if (IsEvaluationAborted(input))
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        const OffsetPtr<SelectorTransitionConstant>* list = selector->m_TransitionConstantArray.Get();
        for (uint32_t i = 0; i < selector->m_TransitionConstantCount; ++i)
        {
            const SelectorTransitionConstant* transition = list[i].Get();
            // The first passing transition in list order is taken; later ones are not looked at.
            if (transition != nullptr && EvaluateSelectorTransition(*transition, parameters, values))
            {
                taken = transition;
                break;
            }
        }
        if (taken == nullptr)
            return 0;
        // Triggers are marked at each hop, even when a later hop fails and the chain ends in state
        // 0.
        ConsumeTriggers(taken->m_ConditionConstantArray.Get(), taken->m_ConditionConstantCount, parameters,
                        workspace);
        destination = taken->m_Destination;
    }
    return 0;
}

// Decides whether one transition fires in this step. An exit time must be crossed between the
// previous and the current time, and then every condition must hold as well. The start time output
// is how far, in loops of the current state, the step went past the exit time.
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& tInput, TransitionOutput& tOutput,
                        const TransitionWorkspace& tWorkspace)
{
    // Without an exit time, a transition that has no conditions does not fire.
    tOutput.m_DoTransition = transition.m_ConditionConstantCount != 0;
    tOutput.m_NextStateStartTime = 0.0f;
    if (transition.m_HasExitTime)
    {
        tOutput.m_DoTransition = false;
        const float e = transition.m_ExitTime;
        const float t = tInput.m_CurrentStateTime;
        const float p = tInput.m_CurrentStatePreviousTime;
        bool fires = false;
        // An exit time above 1 is compared with the unwrapped time, so it is crossed in one
        // particular loop. With 2.5, a step from 2.25 to 2.75 fires and leaves 0.25.
        if (e > 1.0f)
        {
            if (p < e && t >= e)
            {
                fires = true;
                tOutput.m_NextStateStartTime = t - e;
            }
        }
        else
        {
            // An exit time up to 1 can be met in every loop, so the fractions are compared. A step
            // from 0.9 to 1.1 gives 0.9 and 0.1, which counts as wrapped, and the step is tested
            // twice: as -0.1 to 0.1 and as 0.9 to 1.1. An exit time of 0.05 passes the first test
            // and leaves 0.05; 0.95 passes the second and leaves 0.15.
            const float f = Fraction(p), g = Fraction(t);
            const bool wrapped = f > g;
            const float fw = wrapped ? f - 1.0f : f;
            const float gw = wrapped ? g + 1.0f : g;
            if (fw < e && g >= e)
            {
                fires = true;
                tOutput.m_NextStateStartTime = g - e;
            }
            else if (f < e && gw >= e)
            {
                fires = true;
                tOutput.m_NextStateStartTime = gw - e;
            }
        }
        if (!fires)
            return;
        tOutput.m_DoTransition = true;
    }
    // Each condition overwrites the decision and the first failure ends the loop. With no
    // conditions, the decision made above stands.
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionConstantArray.Get();
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        tOutput.m_DoTransition =
            condition != nullptr && EvaluateCondition(*condition, tWorkspace.m_Parameters, tInput.m_Values);
        if (!tOutput.m_DoTransition)
            break;
    }
}

// Starts the first transition in the list that fires and answers 1; 0 means that none started or
// that the evaluation was aborted. On success the memory describes the new transition and the
// right output announces its destination. The destination state itself is evaluated later by
// EvaluateStateMachine.
int32_t EvaluateTransitionList(const OffsetPtr<TransitionConstant>* list, uint32_t count, const TransitionInput& tInput,
                               TransitionOutput& tOutput, const TransitionWorkspace& tWorkspace,
                               const StateMachineConstant& constant, const StateMachineInput& input,
                               StateMachineOutput& output, StateMachineMemory& memory,
                               StateMachineWorkspace& workspace, int32_t sourceStateIndex, uint32_t considered)
{
    if (list == nullptr)
        return 0;
    // The caller shortens the list this way when an ordered transition may be interrupted just by
    // those before it.
    count = std::min(count, considered);
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = list[i].Get();
        if (transition == nullptr)
            continue;
        EvaluateTransition(*transition, tInput, tOutput, tWorkspace);
        if (!tOutput.m_DoTransition)
            continue;
        // Applies while no transition runs, and compares the destination as stored, before
        // selectors are followed. A selector's number does not equal a state index, so a chain
        // that leads back to the current state is not stopped here.
        if (!transition->m_CanTransitionToSelf && !memory.m_InTransition &&
            transition->m_DestinationState == uint32_t(memory.m_CurrentStateIndex))
        {
            tOutput.m_DoTransition = false;
            tOutput.m_NextStateStartTime = 0.0f;
            continue;
        }
        ConsumeTriggers(transition->m_ConditionConstantArray.Get(), transition->m_ConditionConstantCount,
                        tWorkspace.m_Parameters, workspace);
        // Must read m_InTransition before the next line sets it: a transition already running is
        // what makes the new one an interruption.
        memory.m_InInterruptedTransition = memory.m_InTransition;
        memory.m_InTransition = true;
        // Assigned before ResolveDestination, which adds its selector bits to this value.
        memory.m_TransitionType = kTransitionStarted;
        memory.m_NextStateIndex = ResolveDestination(constant, tWorkspace.m_Parameters, tInput.m_Values,
                                                     transition->m_DestinationState, input, memory, workspace);
        // By now the memory already names the new destination, but the transition's position and
        // timing are not yet stored.
        if (IsEvaluationAborted(input))
            return 0;
        // Position and source are stored together, as GetActiveTransition needs both to find the
        // transition in the next step.
        memory.m_TransitionIndex = int32_t(i);
        memory.m_TransitionSourceStateIndex = sourceStateIndex;
        memory.m_TransitionDuration = transition->m_TransitionDuration;
        memory.m_TransitionOffset = transition->m_TransitionOffset;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionStartTime =
            transition->m_HasExitTime ? transition->m_ExitTime : tInput.m_CurrentStateTime;
        // Together with the identifier 0 below, this tells EvaluateState to start the destination
        // from the request. A request with a nonzero identifier is handled by
        // EvaluateStateMachine.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition->m_HasFixedDuration;
        if (GotoStateRequest* request = input.m_GotoStateInfo)
        {
            request->m_StateID = 0;
            request->m_NormalizedTime = transition->m_TransitionOffset;
            // Converts the overshoot from loops into time: 0.1 of a loop lasting 2 gives 0.2. A
            // state that stands still has an infinite duration, and 0 times infinity would not be
            // a number, so it passes 0.
            request->m_DenormalizedTimeOffset =
                std::isinf(memory.m_CurrentStateDuration)
                    ? 0.0f
                    : tOutput.m_NextStateStartTime * memory.m_CurrentStateDuration;
        }
        const StateConstant* next = GetState(constant, memory.m_NextStateIndex);
        output.m_Right.m_ID = next != nullptr ? next->m_FullPathID : 0;
        output.m_Right.m_MessageBits = kStateMessagesEnter;
        return 1;
    }
    return 0;
}

// Evaluates the state's blend tree for each motion set, appends the resulting leaves to the
// output's leaf lists and returns the combined duration before speed is applied. The caller must
// have cleared the list counts, since entries are added behind those present.
float EvaluateStateMotions(const StateConstant& state, StateOutput& output, BlendTreeBlockSet& blocks,
                           const ValueArrayConstant* parameters, const StateMachineInput& input, float weight,
                           const ClipMuscleConstant* const* clips)
{
    bool mirror = state.m_Mirror;
    float value = 0.0f;
    // A parameter, when it can be read, replaces the constant's mirror setting; the cycle offset
    // below works alike.
    if (state.m_MirrorParamID != 0 && ReadBlendParameter(parameters, input.m_Values, state.m_MirrorParamID, value))
        mirror = value != 0.0f;
    float cycle = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0 &&
        ReadBlendParameter(parameters, input.m_Values, state.m_CycleOffsetParamID, value))
        cycle = value;
    // Clamped before the half cycle is added, so the offset stored for a leaf can exceed 1.
    cycle = std::min(std::max(cycle, 0.0f), 1.0f);
    // Mirroring the state shifts its leaves by half a cycle; a leaf's own mirror flag does not.
    const float half = mirror ? 0.5f : 0.0f;

    // The smallest of the three counts keeps every index inside the tree indices, the leaf infos
    // and the blocks.
    const uint32_t sets = std::min({state.m_BlendTreeConstantIndexCount, state.m_LeafInfoCount, blocks.m_Count});
    const int32_t* treeIndices = state.m_BlendTreeConstantIndexArray.Get();
    const LeafInfoConstant* leafInfos = state.m_LeafInfoArray.Get();
    for (uint32_t i = 0; i < sets; ++i)
    {
        const int32_t index = treeIndices[i];
        // A negative or too large index means that the state has no tree for this motion set.
        if (index < 0 || uint32_t(index) >= state.m_BlendTreeCount)
            continue;
        const BlendTreeConstant* tree = state.m_BlendTreeConstantArray.Get()[index].Get();
        if (tree == nullptr)
            continue;
        BlendTreeInput& treeInput = *blocks.m_Inputs[i];
        BlendTreeOutput& treeOutput = *blocks.m_Outputs[i];
        treeInput.m_Parameters = parameters;
        treeInput.m_Values = input.m_Values;
        const LeafInfoConstant& info = leafInfos[i];
        // The block is overwritten by the next state evaluated, so the leaves are copied out in
        // the loop below.
        EvaluateBlendTree(*tree, treeInput, treeOutput, *blocks.m_Workspaces[i], clips, info.m_IndexOffset);
        if (output.m_LeafLists == nullptr)
            continue;
        LeafList& list = output.m_LeafLists[i];
        const uint32_t* ids = info.m_IDArray.Get();
        uint32_t searchFrom = 0;
        for (uint32_t l = 0; l < treeOutput.m_LeafCount; ++l)
        {
            const BlendTreeLeaf& leaf = treeOutput.m_Leaves[l];
            // The first leaf without a clip ends the list, as does a full output list.
            if (leaf.m_ClipID == kNoClip || list.m_Count >= list.m_Capacity)
                break;
            const uint32_t at = list.m_Count;
            list.m_WeightArray[at] = leaf.m_Weight * weight;
            list.m_SpeedArray[at] = state.m_Speed * leaf.m_TimeScale;
            // Two mirrors cancel each other: the clip is mirrored when exactly one of state and
            // leaf asks for it.
            list.m_MirrorArray[at] = uint8_t(mirror != ((leaf.m_Mirror & 0xFF) != 0));
            list.m_CycleOffsetArray[at] = cycle + leaf.m_CycleOffset + half;
            // The search resumes behind the last match, so repeated clips get separate entries:
            // with identifiers 10, 20, 10, two leaves with clip 10 map to positions 0 and 2. This
            // requires the leaves to come in the order of the identifiers; a leaf not found
            // further on ends the list.
            uint32_t k = searchFrom;
            while (k < info.m_Count && ids[k] != leaf.m_ClipID)
                ++k;
            if (k >= info.m_Count)
                break;
            list.m_ClipIndexArray[at] = info.m_IndexOffset + k;
            // The count grows last, so a leaf abandoned after its first values were written does
            // not become visible.
            list.m_Count = at + 1;
            searchFrom = k + 1;
        }
    }

    // Later motion sets cover earlier ones: each duration is scaled by its own weight and by 1
    // minus the weight of every later set with a tree. Durations 1 and 2 with weights 1 and 0.25
    // give 0.75 + 0.5 = 1.25. Without a weight array all weights are 1, and the last set with a
    // tree decides alone.
    float duration = 0.0f;
    for (uint32_t i = 0; i < sets; ++i)
    {
        const int32_t index = treeIndices[i];
        if (index < 0 || uint32_t(index) >= state.m_BlendTreeCount || state.m_BlendTreeConstantArray.Get()[index].IsNull())
            continue;
        const float* weights = input.m_MotionSetTimingWeightArray;
        float term = blocks.m_Outputs[i]->m_Duration * (weights != nullptr ? weights[i] : 1.0f);
        for (uint32_t j = i + 1; j < sets; ++j)
        {
            const int32_t later = treeIndices[j];
            if (later < 0 || uint32_t(later) >= state.m_BlendTreeCount ||
                state.m_BlendTreeConstantArray.Get()[later].IsNull())
                continue;
            term *= 1.0f - (weights != nullptr ? weights[j] : 1.0f);
        }
        duration += term;
    }
    return duration;
}

void EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& memory, StateResult& result, BlendTreeBlockSet& blocks, bool isCurrent,
                   const ClipMuscleConstant* const* clips, bool gotoStarted)
{
    StateOutput& output = *result.m_Output;
    ClearLeafCounts(output, std::min(blocks.m_Count, state.m_BlendTreeConstantIndexCount));
    output.m_IKOnFeet = state.m_IKOnFeet;
    output.m_WriteDefaultValues = state.m_WriteDefaultValues;

    float d = EvaluateStateMotions(state, output, blocks, parameters, input, 1.0f, clips);
    // A state without motion length counts as lasting 1, which keeps the divisions below finite.
    if (d == 0.0f)
        d = 1.0f;
    float s = 1.0f;
    if (state.m_SpeedParamID != 0)
    {
        float value = 0.0f;
        if (ReadBlendParameter(parameters, input.m_Values, state.m_SpeedParamID, value))
            s = value;
    }
    // The sign of the state's own speed is dropped, while a negative speed parameter runs time
    // backward. With a length of 4, a speed of 2 and a parameter of -0.5, v is -1, the duration is
    // 4, and a time step of 0.1 moves the state by -0.025.
    const float v = s * std::fabs(state.m_Speed);
    // A state that does not move never finishes a loop, hence the infinite duration. Code that
    // multiplies by a duration has to allow for this.
    const float duration = v == 0.0f ? std::numeric_limits<float>::infinity() : d / std::fabs(v);
    const float delta = v * input.m_DeltaTime / d;

    GotoStateRequest* request = input.m_GotoStateInfo;
    float time, previous;
    // A state can take its time from three places: a transition's request, a request by identifier
    // that began in this step, or its own stored time. In the first two cases the time is given
    // and the previous time is derived from it, so the interval still spans one step.
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0)
    {
        time = request->m_NormalizedTime + request->m_DenormalizedTimeOffset / d;
        // Clearing the flag and the time offset keeps the same start from being applied again in
        // the next step.
        previous = time - delta;
        memory.m_ActiveGotoState = false;
        request->m_DenormalizedTimeOffset = 0.0f;
    }
    else if (gotoStarted && request != nullptr)
    {
        // EvaluateStateMachine has just stored the requested start in m_NextStatePreviousTime,
        // because this kind of request keeps its nonzero identifier and misses the branch above.
        time = memory.m_NextStatePreviousTime + request->m_DenormalizedTimeOffset / d;
        previous = time - delta;
        request->m_DenormalizedTimeOffset = 0.0f;
    }
    else
    {
        previous = isCurrent ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
        time = previous + delta;
    }
    if (isCurrent)
    {
        memory.m_CurrentStatePreviousTime = time;
        memory.m_CurrentStateDuration = duration;
    }
    else
    {
        memory.m_NextStatePreviousTime = time;
        memory.m_NextStateDuration = duration;
    }
    if (result.m_Duration != nullptr)
        *result.m_Duration = duration;
    output.m_NormalizedTime = time;
    output.m_PreviousNormalizedTime = previous;
    output.m_SpeedParameter = s;
    output.m_ID = state.m_FullPathID;
    // Message bits set when a transition started are kept; just the undecided ones are filled in
    // here.
    if (output.m_MessageBits == kStateMessagesUndecided)
        output.m_MessageBits = input.m_FirstEval == 1 ? kStateMessagesEnter : kStateMessagesUpdate;
}

// Runs one step in a fixed order: the current state, a request by identifier, the transition
// lists, the progress of the transition, the destination state, and finally the change of state
// when the transition is complete. The lists are tested with the times that the first evaluation
// produced, so the order matters.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          const ClipMuscleConstant* const* clips)
{
    const uint32_t sets = MotionSetCountOf(output, constant);
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    const uint32_t autoCount = autoWeights != nullptr ? std::min(memory.m_MotionSetCount, sets) : 0;
    output.m_BlendFactor = 0.0f;
    output.m_Interrupted = false;
    ClearLeafCounts(output.m_Left, sets);
    ClearLeafCounts(output.m_Right, sets);
    const StateConstant* current = GetState(constant, memory.m_CurrentStateIndex);
    // With nothing to evaluate, both sides keep empty leaf lists and the motion sets get weight 0.
    if (constant.m_StateConstantCount == 0 || current == nullptr || workspace.m_BlendTreeBlocks == nullptr)
    {
        for (uint32_t i = 0; i < memory.m_MotionSetCount && autoWeights != nullptr; ++i)
            autoWeights[i] = 0.0f;
        return;
    }
    BlendTreeBlockSet& blocks = *workspace.m_BlendTreeBlocks;
    const ValueArrayConstant* parameters = workspace.m_Parameters;

    // Undecided bits let EvaluateState choose between enter and update unless a transition sets
    // them first.
    output.m_Left.m_MessageBits = kStateMessagesUndecided;
    output.m_Right.m_MessageBits = kStateMessagesUndecided;
    StateResult currentResult{&memory.m_CurrentStateDuration, &output.m_Left};
    EvaluateState(parameters, *current, input, memory, currentResult, blocks, true, clips, false);

    TransitionInput tInput{input.m_Values, output.m_Left.m_PreviousNormalizedTime, output.m_Left.m_NormalizedTime};
    TransitionOutput tOutput;
    const TransitionWorkspace tWorkspace{parameters};
    // Kept from before the search, since starting a transition sets m_InTransition and would hide
    // whether another one was interrupted.
    const bool wasInTransition = memory.m_InTransition;

    // Starting weights: 1 for a motion set in which the current state has leaves, otherwise 0. The
    // loop after the destination's evaluation adjusts them during a transition.
    for (uint32_t i = 0; i < autoCount; ++i)
        autoWeights[i] = LeafListEmpty(output.m_Left, i) ? 0.0f : 1.0f;

    bool gotoHappened = false;
    GotoStateRequest* request = input.m_GotoStateInfo;
    // A nonzero identifier marks a request for a particular state. If no state has it, the memory
    // stays as it is and the transition lists are searched as usual.
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID != 0)
    {
        const int32_t target = FindStateIndex(constant, request->m_StateID);
        if (target >= 0)
        {
            gotoHappened = true;
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = target;
            // A requested transition belongs to no list, so GetActiveTransition must find nothing
            // for it.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_NormalizedTime;
            memory.m_TransitionTime = request->m_TransitionTime;
            memory.m_FixedTransition = request->m_TransitionFixedDuration;
            // The state starts at the requested position plus the time by which the transition is
            // already advanced; EvaluateState reads this value through its gotoStarted case.
            memory.m_NextStatePreviousTime = request->m_NormalizedTime + request->m_TransitionTime;
            memory.m_InInterruptedTransition = wasInTransition;
            output.m_Interrupted = wasInTransition;
            output.m_Right.m_ID = request->m_StateID;
            output.m_Right.m_MessageBits = kStateMessagesEnter;
        }
    }

    bool started = false;
    const TransitionConstant* active = GetActiveTransition(constant, memory);
    // A transition made by request is not interrupted by the lists, neither in the step that
    // starts it nor later.
    if (!gotoHappened && !memory.m_InDynamicTransition)
    {
        // Pass 0 searches the any-state list, and later passes search a state's own list. With no
        // running transition, two passes cover the any-state list and the current state.
        uint32_t passes = 2;
        const uint32_t source = active != nullptr ? active->m_InterruptionSource : kInterruptionSourceNone;
        if (active != nullptr)
        {
            switch (source)
            {
            case kInterruptionSourceSource:
            case kInterruptionSourceDestination: passes = 2; break;
            case kInterruptionSourceSourceThenDestination:
            case kInterruptionSourceDestinationThenSource: passes = 3; break;
            // A running transition without an interruption source gets no passes and runs to its
            // end.
            default: passes = 0; break;
            }
        }
        // Ordered interruption: the pass that holds the running transition's
        // own list considers only the transitions before it, later passes
        // none.
        const uint32_t kNoPass = 0xFFFFFFFFu;
        uint32_t limitedPass = kNoPass;
        bool limitBeforeIndex = false;
        if (wasInTransition && active != nullptr && active->m_OrderedInterruption)
        {
            const int32_t s = memory.m_TransitionSourceStateIndex;
            const bool same = s == memory.m_CurrentStateIndex;
            if (s == -1)
                limitedPass = 0;
            else
                switch (source)
                {
                // If the current state owns the running transition at position 2 and the source is
                // source then destination, pass 0 sees the whole any-state list, pass 1 the first
                // two transitions, and pass 2 none.
                case kInterruptionSourceSource: limitedPass = same ? 1 : kNoPass; break;
                case kInterruptionSourceDestination: limitedPass = same ? kNoPass : 1; break;
                case kInterruptionSourceSourceThenDestination: limitedPass = same ? 1 : 2; break;
                case kInterruptionSourceDestinationThenSource: limitedPass = same ? 2 : 1; break;
                default: break;
                }
            // The position has meaning just within the list that owns the transition. When the
            // owner is neither the any-state list nor the current state, the limited pass sees its
            // whole list, but the passes after it stay closed.
            limitBeforeIndex = s == -1 || same;
        }
        for (uint32_t pass = 0; pass < passes; ++pass)
        {
            int32_t listSource = -1;
            if (pass != 0)
            {
                // Chooses whose list this pass reads: the next state's or the current state's, in
                // the order given by the interruption source.
                bool next = false;
                if (active != nullptr)
                    next = source == kInterruptionSourceDestination ||
                           (source == kInterruptionSourceSourceThenDestination && pass == 2) ||
                           (source == kInterruptionSourceDestinationThenSource && pass == 1);
                listSource = next ? memory.m_NextStateIndex : memory.m_CurrentStateIndex;
            }
            uint32_t count = 0;
            const OffsetPtr<TransitionConstant>* list = nullptr;
            if (listSource == -1)
            {
                count = constant.m_AnyStateTransitionConstantCount;
                list = constant.m_AnyStateTransitionConstantArray.Get();
            }
            else
                list = StateTransitions(GetState(constant, listSource), count);
            uint32_t considered = 0xFFFFFFFFu;
            if (limitedPass != kNoPass)
            {
                if (pass > limitedPass)
                    considered = 0;
                else if (pass == limitedPass && limitBeforeIndex)
                    considered = uint32_t(std::max(memory.m_TransitionIndex, 0));
            }
            const int32_t result = EvaluateTransitionList(list, count, tInput, tOutput, tWorkspace, constant, input,
                                                          output, memory, workspace, listSource, considered);
            // Tested separately because an aborted search also answers 0.
            if (IsEvaluationAborted(input))
                return;
            output.m_Interrupted = result != 0 && wasInTransition;
            if (result != 0)
            {
                started = true;
                break;
            }
            if (memory.m_InDynamicTransition)
                break;
        }
    }

    // Without a transition the left side is the whole result and the blend factor stays 0.
    if (!memory.m_InTransition)
        return;

    // Looked up again, since the search may have replaced the running transition.
    active = GetActiveTransition(constant, memory);
    // A fixed transition measures its length in time, any other in loops of the current state.
    const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    const float c = memory.m_CurrentStateDuration;
    const float overshoot = started ? tOutput.m_NextStateStartTime : 0.0f;
    // In the step that starts a transition no time step is added; what counts is the overshoot
    // past the exit time.
    const float step =
        (started || gotoHappened) ? 0.0f : input.m_DeltaTime / ((fixed || c == 0.0f) ? 1.0f : c);
    // A length of 0 completes the transition in this very step.
    float increment = 1.0f;
    if (memory.m_TransitionDuration != 0.0f)
    {
        // The overshoot is in loops, so a fixed transition needs it multiplied by the state's
        // duration: 0.1 of a loop lasting 2 is 0.2, which advances a length of 0.5 by 0.4. The
        // test for 0 avoids multiplying 0 by an infinite duration, which would not be a number.
        const float carried = overshoot != 0.0f ? overshoot * (fixed ? c : 1.0f) : 0.0f;
        increment = (step + carried) / memory.m_TransitionDuration;
    }
    memory.m_TransitionTime += increment;
    output.m_BlendFactor = std::min(std::max(memory.m_TransitionTime, 0.0f), 1.0f);

    if (const StateConstant* next = GetState(constant, memory.m_NextStateIndex))
    {
        // Reuses the blend tree blocks of the current state, whose leaves are already in the left
        // output.
        StateResult nextResult{&memory.m_NextStateDuration, &output.m_Right};
        EvaluateState(parameters, *next, input, memory, nextResult, blocks, false, clips,
                      gotoHappened && memory.m_InDynamicTransition);
    }

    // A motion set that just one side animates fades with that side: at a blend factor of 0.25 the
    // left alone gets 0.75 and the right alone 0.25. If both sides have leaves it keeps 1, if
    // neither has it keeps 0.
    for (uint32_t i = 0; i < autoCount; ++i)
    {
        const bool left = !LeafListEmpty(output.m_Left, i);
        const bool right = !LeafListEmpty(output.m_Right, i);
        if (left && !right)
            autoWeights[i] = 1.0f - output.m_BlendFactor;
        else if (right && !left)
            autoWeights[i] = output.m_BlendFactor;
    }

    if (memory.m_TransitionTime >= 1.0f)
    {
        // The state being left must be saved before the current fields are overwritten below.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        output.m_Left.m_MessageBits = kStateMessagesExit;
        memory.m_InTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        memory.m_TransitionOffset = 0.0f;
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_InInterruptedTransition = false;
        memory.m_InDynamicTransition = false;
        // The new current state continues from the time reached here, so the next step advances it
        // without a jump.
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        // The leaves of the new current state are on the right side in this step, so the blend
        // factor selects that side fully.
        output.m_BlendFactor = 1.0f;
    }
}
} // namespace gaitwork
