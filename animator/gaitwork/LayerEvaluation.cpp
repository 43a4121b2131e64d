// The state machine step and the evaluation of one layer from the leaves of
// its current and next state, with the root-motion record operations the
// layer blend uses.
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/ControllerEvaluationInternal.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/StateMachine.h"
#include "animator/gaitwork/ValueArray.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace gaitwork
{
namespace
{
const xform kIdentityX;

void ResetX(xform& x) { x = kIdentityX; }

bool IsSingleFullLeaf(uint32_t count, const float* weights)
{
    // The count is tested first, so weights is not read for an empty set. The tolerance takes in a
    // weight that rounding leaves just beside 1.
    return count == 1 && std::fabs(weights[0] - 1.0f) <= 1e-6f;
}
} // namespace

// --- root motion records ---

void ResetRootMotionRecord(RootMotionRecord& record)
{
    // Neutral here means identity transforms, unlike the all-zero rotations from which
    // WeightedBlendRootMotionRecords accumulates.
    record.m_DeltaTime = 0.0f;
    record.m_Velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    record.m_AngularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    ResetX(record.m_MotionX);
    ResetX(record.m_MotionStartX);
    ResetX(record.m_MotionStopX);
    ResetX(record.m_PrevRootX);
    ResetX(record.m_PrevLeftFootX);
    ResetX(record.m_PrevRightFootX);
    ResetX(record.m_TargetX);
    record.m_GravityWeight = 0.0f;
    record.m_PivotXZWeight = 0.0f;
}

// Copies the selected parts and leaves the rest of dst alone, m_DeltaTime included. Generic motion
// ignores the mask. For humanoid motion the root bit governs the speeds, gravity weight, root and
// target, each foot bit its own foot, and the pivot weight is copied whatever the mask says.
void CopyRootMotionRecordParts(RootMotionRecord& dst, const RootMotionRecord& src, bool generic, bool humanoid,
                               const HumanPoseMask& mask)
{
    if (!generic && !humanoid)
        return;
    const bool root = mask.test(HumanPoseMask::kRootBit);
    if (generic || root)
    {
        dst.m_Velocity = src.m_Velocity;
        dst.m_AngularVelocity = src.m_AngularVelocity;
        dst.m_GravityWeight = src.m_GravityWeight;
    }
    if (generic)
    {
        dst.m_MotionX = src.m_MotionX;
        dst.m_MotionStartX = src.m_MotionStartX;
        dst.m_MotionStopX = src.m_MotionStopX;
    }
    if (humanoid)
    {
        if (root)
        {
            dst.m_PrevRootX = src.m_PrevRootX;
            dst.m_TargetX = src.m_TargetX;
        }
        if (HumanPoseMaskHasLeftFootGoal(mask))
            dst.m_PrevLeftFootX = src.m_PrevLeftFootX;
        if (HumanPoseMaskHasRightFootGoal(mask))
            dst.m_PrevRightFootX = src.m_PrevRightFootX;
        dst.m_PivotXZWeight = src.m_PivotXZWeight;
    }
}

// Wipes dst and then sums the selected parts by weight, so dst must not be among the records.
// Unlike CopyRootMotionRecordParts, it leaves unselected parts at zero or identity instead of
// their old values. m_DeltaTime is not written.
void WeightedBlendRootMotionRecords(RootMotionRecord& dst, const RootMotionRecord* const* records, const float* weights,
                                    uint32_t count, bool generic, bool humanoid, const HumanPoseMask& mask)
{
    const bool root = mask.test(HumanPoseMask::kRootBit);
    const bool speeds = generic || (humanoid && root);
    const bool left = humanoid && HumanPoseMaskHasLeftFootGoal(mask);
    const bool right = humanoid && HumanPoseMaskHasRightFootGoal(mask);
    const bool body = humanoid && root;

    dst.m_Velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    dst.m_AngularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    xform* transforms[] = {&dst.m_MotionX,     &dst.m_MotionStartX,   &dst.m_MotionStopX, &dst.m_PrevRootX,
                           &dst.m_PrevLeftFootX, &dst.m_PrevRightFootX, &dst.m_TargetX};
    for (xform* x : transforms)
    {
        x->t = float4(0.0f, 0.0f, 0.0f, 0.0f);
        x->q = float4(0.0f, 0.0f, 0.0f, 0.0f);
        x->s = kScaleOne;
    }
    dst.m_GravityWeight = 0.0f;
    dst.m_PivotXZWeight = 0.0f;
    // Runs in step with transforms and sources: entries 0-2 are the generic motion, 3 and 6 follow
    // the root bit, 4 and 5 the feet. A new entry must go into all three arrays and into the loop
    // bounds of 7.
    const bool selected[] = {generic, generic, generic, body, left, right, body};

    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RootMotionRecord& src = *records[i];
        const float w = weights[i];
        sum += w;
        if (speeds)
        {
            dst.m_Velocity += src.m_Velocity * w;
            dst.m_AngularVelocity += src.m_AngularVelocity * w;
            dst.m_GravityWeight += src.m_GravityWeight * w;
        }
        const xform* sources[] = {&src.m_MotionX,     &src.m_MotionStartX,   &src.m_MotionStopX, &src.m_PrevRootX,
                                  &src.m_PrevLeftFootX, &src.m_PrevRightFootX, &src.m_TargetX};
        for (int k = 0; k < 7; ++k)
        {
            if (!selected[k])
                continue;
            transforms[k]->t += sources[k]->t * w;
            quatAccumulateAligned(transforms[k]->q, sources[k]->q, w);
        }
        if (humanoid)
            dst.m_PivotXZWeight += src.m_PivotXZWeight * w;
    }
    // Gravity and pivot weights become averages, while velocities stay plain sums. With two
    // weights of 0.25, gravity weights 1 and 0 give 0.25 / 0.5 = 0.5, but speeds 2 and 0 give 0.5
    // undivided. A sum of zero skips the division.
    if (sum > 0.0f)
    {
        if (speeds)
            dst.m_GravityWeight /= sum;
        if (humanoid)
            dst.m_PivotXZWeight /= sum;
    }
    // As in HumanPoseBlend, the weight missing from 1 goes to the identity rotation, so an empty
    // set gives identity rotations rather than a zero quaternion to normalize.
    const float4 residual(0.0f, 0.0f, 0.0f, std::min(std::max(1.0f - sum, 0.0f), 1.0f));
    for (int k = 0; k < 7; ++k)
    {
        if (selected[k])
            transforms[k]->q = quatNormalize(transforms[k]->q + residual);
        else
            transforms[k]->q = kQuatIdentity;
    }
}

// --- the state machine step ---

void EvaluateStateMachines(const AvatarConstant*, const AvatarInput& input, AvatarOutput*, AvatarMemory& avatarMemory,
                           AvatarWorkspace& avatarWorkspace, const ControllerConstant* controller,
                           const ClipMuscleConstant* const* clips)
{
    if (controller == nullptr)
        return;
    ControllerMemory* memory = avatarMemory.m_ControllerMemory.Get();
    ControllerWorkspace* workspace = avatarWorkspace.m_ControllerWorkspace;
    if (memory == nullptr || workspace == nullptr)
        return;
    ValueArray* values = memory->m_Values.Get();
    // Limited to the bool values that exist, so the reset loop at the end cannot write past them.
    // Without values the count is 0 and that loop does not touch the null pointer.
    const uint32_t flags = std::min(TriggerResetFlagCount(controller), values != nullptr ? values->m_BoolCount : 0u);
    // Cleared before the loop because the machines can only raise it: a current or next state with
    // foot IK in one machine is enough.
    avatarWorkspace.m_FeetCorrection = false;
    if (workspace->m_TriggerResetFlags != nullptr)
        std::memset(workspace->m_TriggerResetFlags, 0, flags);

    const uint32_t machines = std::min(controller->m_StateMachineCount, workspace->m_StateMachineCount);
    for (uint32_t i = 0; i < machines; ++i)
    {
        StateMachineInput smInput;
        smInput.m_DeltaTime = input.m_DeltaTime;
        smInput.m_Values = values;
        smInput.m_MotionSetTimingWeightArray = workspace->m_MotionSetWeights;
        smInput.m_FirstEval = memory->m_FirstEval;
        smInput.m_BehaviourSender = input.m_BehaviourDispatch;
        const StateMachineConstant& machine = *controller->m_StateMachineArray.Get()[i];
        for (uint32_t j = 0; j < controller->m_LayerCount; ++j)
        {
            const LayerConstant* layer = LayerAt(*controller, j);
            // Keeps the layers this machine drives. A motion set index outside the machine's range
            // is passed over, since it also addresses the weight array below.
            if (layer->m_StateMachineIndex != i || layer->m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
                continue;
            float weight = 0.0f;
            if (layer->m_StateMachineMotionSetIndex == 0)
            {
                // The layer on motion set 0 leads the machine: it supplies the state change
                // request and the layer index, and it counts fully for timing.
                smInput.m_GotoStateInfo = input.m_GotoStateInfos != nullptr ? &input.m_GotoStateInfos[j] : nullptr;
                smInput.m_LayerIndex = int32_t(j);
                weight = 1.0f;
            }
            else if (layer->m_SyncedLayerAffectsTiming)
            {
                // A synced layer counts by its layer weight, or by 0 if it does not affect timing.
                // A leading layer plus a synced one on set 1 with weight 0.4 gives the weights 1
                // and 0.4.
                weight = memory->m_LayerWeights.Get()[j];
            }
            // The machines share this array, so the entries have to be filled again right before
            // each machine is evaluated.
            workspace->m_MotionSetWeights[layer->m_StateMachineMotionSetIndex] = weight;
        }
        StateMachineWorkspace& smWorkspace = *workspace->m_StateMachineWorkspace[i];
        smWorkspace.m_Parameters = controller->m_Values.Get();
        smWorkspace.m_ResetTriggers = workspace->m_TriggerResetFlags;
        StateMachineOutput& output = *workspace->m_StateMachineOutput[i];
        EvaluateStateMachine(machine, smInput, output, *memory->m_StateMachineMemory.Get()[i], smWorkspace, clips);
        // An abort leaves at once: later machines do not run, and triggers flagged so far are not
        // cleared below.
        if (IsEvaluationAborted(smInput))
            return;
        if (output.m_Left.m_IKOnFeet || output.m_Right.m_IKOnFeet)
            avatarWorkspace.m_FeetCorrection = true;
    }
    // Clearing waits until the machines have run, so a trigger used by the first is not taken away
    // here before the others have been evaluated.
    for (uint32_t b = 0; b < flags; ++b)
        if (workspace->m_TriggerResetFlags[b] != 0)
            values->m_BoolValues.Get()[b] = false;
}

// --- layers ---

void FreezeBlendingState(const BlendingState& source, BlendingState& destination, bool generic, bool humanoid,
                         const HumanPoseMask& mask)
{
    // The mask limits only the root motion; the values and the human pose are copied without it.
    // Parts that either side has no storage for are skipped.
    ValueArrayCopy(source.m_DynamicValuesBlending.Get(), destination.m_DynamicValuesBlending.Get());
    CopyValueArrayMask(destination.m_DynamicValuesBlendingMask.Get(), source.m_DynamicValuesBlendingMask.Get());
    if ((generic || humanoid) && !source.m_MotionBlending.IsNull() && !destination.m_MotionBlending.IsNull())
        CopyRootMotionRecordParts(*destination.m_MotionBlending, *source.m_MotionBlending, generic, humanoid, mask);
    if (humanoid && !source.m_HumanPoseBlending.IsNull() && !destination.m_HumanPoseBlending.IsNull())
        HumanPoseCopy(*destination.m_HumanPoseBlending, *source.m_HumanPoseBlending);
}

void AddBlendingStateLeaf(const BlendingState& state, const ControllerBindings& bindings, uint32_t layerIndex,
                          uint32_t& leafCounter, AvatarWorkspace& avatarWorkspace, ValueArray* firstLeafOutput,
                          float weight)
{
    ControllerWorkspace& workspace = *avatarWorkspace.m_ControllerWorkspace;
    LeafResultSet& leaves = *workspace.m_LeafResults;
    const uint32_t k = leafCounter;
    // Once the leaf set is full the state is left out, and neither the counter nor the layer mask
    // changes.
    if (k >= leaves.m_Count)
        return;
    const MotionMode mode = GetMotionMode(bindings);
    const LayerConstant* layer = LayerAt(*bindings.m_Controller, layerIndex);
    // The first leaf can go straight to the caller's buffer, which lets BlendLeafValues skip a
    // copy when that leaf stands alone at full weight.
    ValueArray* target = firstLeafOutput != nullptr && k == 0 ? firstLeafOutput : leaves.m_Values[k];
    ValueArrayCopy(state.m_DynamicValuesBlending.Get(), target);
    CopyValueArrayMask(workspace.m_LeafMask, state.m_DynamicValuesBlendingMask.Get());
    if (mode != kNoMotion && leaves.m_RootMotions != nullptr && !state.m_MotionBlending.IsNull())
        CopyRootMotionRecordParts(*leaves.m_RootMotions[k], *state.m_MotionBlending, mode == kGenericMotion,
                                  mode == kHumanoidMotion, layer->m_BodyMask);
    OrValueArrayMask(workspace.m_LayerMask, workspace.m_LeafMask);
    if (mode == kHumanoidMotion && leaves.m_HumanPoses != nullptr && !state.m_HumanPoseBlending.IsNull())
        HumanPoseCopy(*leaves.m_HumanPoses[k], *state.m_HumanPoseBlending);
    leaves.m_Weights[k] = weight;
    leafCounter = k + 1;
}

// Returns true when the values were left in firstLeafOutput; result is then not written, and the
// caller must read them there. Otherwise result receives, within layerMask, the defaults for no
// leaves, a copy of a lone full leaf, or a weighted blend.
bool BlendLeafValues(const ValueArray* defaults, const ValueArrayMask* layerMask, ValueArray** leafValues,
                     const float* weights, uint32_t count, ValueArray* result, ValueArray* stateValues,
                     ValueArrayMask* stateMask, ValueArray* firstLeafOutput, bool additive)
{
    bool direct = false;
    if (count == 0)
    {
        ValueArrayMaskedCopy(defaults, result, layerMask);
    }
    else if (IsSingleFullLeaf(count, weights))
    {
        if (firstLeafOutput != nullptr)
            direct = true;
        else
            ValueArrayMaskedCopy(leafValues[0], result, layerMask);
    }
    else
    {
        // With firstLeafOutput given, leaf 0's values lie there and not in its usual slot. The
        // pointer is exchanged just for the blend and put back, because the array belongs to the
        // caller and outlives this call.
        ValueArray* first = leafValues[0];
        if (firstLeafOutput != nullptr)
            leafValues[0] = firstLeafOutput;
        ValueArrayBlend(additive ? nullptr : defaults, result, leafValues, weights, count, layerMask);
        leafValues[0] = first;
    }
    if (stateValues != nullptr)
    {
        // The kept state is made complete, with defaults outside the mask and the result inside
        // it, so its own mask can be set to 1 throughout. A snapshot frozen from it then supplies
        // all values.
        ValueArrayInverseMaskedCopy(defaults, stateValues, layerMask);
        ValueArrayMaskedCopy(direct ? firstLeafOutput : result, stateValues, layerMask);
        SetValueArrayMask(stateMask, 1);
    }
    return direct;
}

void BlendLeafRootMotion(RootMotionRecord* const* leaves, const float* weights, uint32_t count, RootMotionRecord& result,
                         RootMotionRecord* stateRecord, bool generic, bool humanoid, const HumanPoseMask& mask)
{
    // With no leaves, both result and the kept record stay as they were. BlendLeafHumanPoses does
    // the same.
    if (count == 0)
        return;
    if (IsSingleFullLeaf(count, weights))
        CopyRootMotionRecordParts(result, *leaves[0], generic, humanoid, mask);
    else
        WeightedBlendRootMotionRecords(result, leaves, weights, count, generic, humanoid, mask);
    if (stateRecord != nullptr)
        CopyRootMotionRecordParts(*stateRecord, result, generic, humanoid, mask);
}

void BlendLeafHumanPoses(HumanPose* const* leaves, const float* weights, uint32_t count, HumanPose& result,
                         HumanPose* statePose)
{
    if (count == 0)
        return;
    if (IsSingleFullLeaf(count, weights))
        HumanPoseCopy(result, *leaves[0]);
    else
        HumanPoseBlend(result, leaves, weights, count);
    if (statePose != nullptr)
        HumanPoseCopy(*statePose, result);
}

// Gathers leaves from the current state, or from the frozen snapshot in an interrupted transition,
// then from the next state, and blends them into layerResult. The outcome is also kept in the
// layer's own blending state, for a later interruption to freeze. EvaluateStateMachines has to run
// first, since the blend factor and leaf lists come from its output. Returns the leaf count; an
// out-of-range machine index returns 0 and leaves layerResult untouched.
uint32_t EvaluateLayer(const ControllerBindings& bindings, const AvatarInput& input, uint32_t layerIndex,
                       BlendingState& layerResult, AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace,
                       ValueArray* firstLeafOutput, ClipMemorySet& clipMemories, bool& singleLeafDirect)
{
    singleLeafDirect = false;
    const ControllerConstant& controller = *bindings.m_Controller;
    ControllerMemory& memory = *avatarMemory.m_ControllerMemory;
    ControllerWorkspace& workspace = *avatarWorkspace.m_ControllerWorkspace;
    const LayerConstant* layer = LayerAt(controller, layerIndex);
    const uint32_t machine = layer->m_StateMachineIndex;
    if (machine >= memory.m_StateMachineCount || machine >= workspace.m_StateMachineCount)
        return 0;
    const StateMachineMemory& smMemory = *memory.m_StateMachineMemory.Get()[machine];
    const StateMachineOutput& smOutput = *workspace.m_StateMachineOutput[machine];
    const uint32_t set = layer->m_StateMachineMotionSetIndex;
    const MotionMode mode = GetMotionMode(bindings);
    const bool generic = mode == kGenericMotion;
    const bool humanoid = mode == kHumanoidMotion;
    BlendingState& blending = memory.m_BlendingStateArray.Get()[layerIndex];
    BlendingState& interrupted = memory.m_InteruptedTransitionsBlendingStateArray.Get()[layerIndex];
    uint32_t leaves = 0;
    // Leaves add their masks to this one, so what an earlier layer left there must go first.
    SetValueArrayMask(workspace.m_LayerMask, 0);

    // Has to come before the blending below, which overwrites this state; until then it still
    // holds the result of the previous evaluation.
    if (smOutput.m_Interrupted)
        FreezeBlendingState(blending, interrupted, generic, humanoid, layer->m_BodyMask);

    auto leafCount = [&](const StateOutput& state) {
        return state.m_LeafLists != nullptr && set < smOutput.m_MotionSetCount ? state.m_LeafLists[set].m_Count : 0u;
    };
    const float factor = smOutput.m_BlendFactor;
    const bool additive = layer->m_LayerBlendingMode == kLayerBlendingModeAdditive;
    // The snapshot takes the place of the current state and its share: a factor of 0.3 gives it
    // 0.7.
    if (smMemory.m_InInterruptedTransition)
    {
        AddBlendingStateLeaf(interrupted, bindings, layerIndex, leaves, avatarWorkspace, firstLeafOutput, 1.0f - factor);
    }
    else
    {
        // A next state that writes defaults but has no leaves adds nothing to the blend, so fading
        // the current leaves would only lose weight. With a factor of 0.3 they get 1.0 instead of
        // 0.7.
        const bool nextHolds = smOutput.m_Right.m_WriteDefaultValues && leafCount(smOutput.m_Right) == 0;
        EvaluateStateLeaves(bindings, input, layerIndex, additive, false, leaves, memory, avatarWorkspace,
                            nextHolds ? 1.0f : 1.0f - factor, firstLeafOutput, clipMemories);
    }
    // The same rule for an empty current state, except in an interrupted transition: the snapshot
    // already holds 1 - factor there, and with a factor of 0.3 a full next state would bring the
    // sum to 1.7.
    const bool currentHolds = smOutput.m_Left.m_WriteDefaultValues && leafCount(smOutput.m_Left) == 0 &&
                              !smMemory.m_InInterruptedTransition;
    EvaluateStateLeaves(bindings, input, layerIndex, additive, true, leaves, memory, avatarWorkspace,
                        currentHolds ? 1.0f : factor, firstLeafOutput, clipMemories);

    LeafResultSet& set_ = *workspace.m_LeafResults;
    singleLeafDirect = BlendLeafValues(bindings.m_DefaultValues, workspace.m_LayerMask, set_.m_Values, set_.m_Weights,
                                       leaves, layerResult.m_DynamicValuesBlending.Get(),
                                       blending.m_DynamicValuesBlending.Get(), blending.m_DynamicValuesBlendingMask.Get(),
                                       firstLeafOutput, additive);
    if (mode != kNoMotion && set_.m_RootMotions != nullptr && !layerResult.m_MotionBlending.IsNull())
        BlendLeafRootMotion(set_.m_RootMotions, set_.m_Weights, leaves, *layerResult.m_MotionBlending,
                            blending.m_MotionBlending.Get(), generic, humanoid, layer->m_BodyMask);
    if (humanoid && set_.m_HumanPoses != nullptr && !layerResult.m_HumanPoseBlending.IsNull())
        BlendLeafHumanPoses(set_.m_HumanPoses, set_.m_Weights, leaves, *layerResult.m_HumanPoseBlending,
                            blending.m_HumanPoseBlending.Get());
    return leaves;
}
} // namespace gaitwork
