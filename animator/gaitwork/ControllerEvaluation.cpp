// The frame evaluation of one Animator's controller: state machines, layers
// from the leaves of their states, the leaves' clip sampling, and the mix of
// the layers into the avatar output with the character's motion.
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/Angles.h"
#include "animator/gaitwork/HumanIK.h"
#include "animator/gaitwork/HumanTwist.h"
#include "animator/gaitwork/VectorOps.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace gaitwork
{
namespace
{
enum MotionMode
{
    kNoMotion,
    kGenericMotion,
    kHumanoidMotion,
};

MotionMode GetMotionMode(const ControllerBindings& bindings)
{
    const AvatarConstant* avatar = bindings.m_Avatar;
    if (avatar != nullptr && avatar->isHuman())
        return kHumanoidMotion;
    const bool rootMotionBone = avatar != nullptr && avatar->m_RootMotionBoneIndex != -1;
    const bool curves = bindings.m_AnimationSet != nullptr && bindings.m_AnimationSet->m_HasRootMotionCurves;
    return rootMotionBone || curves ? kGenericMotion : kNoMotion;
}

const LayerConstant* LayerAt(const ControllerConstant& controller, uint32_t i)
{
    return controller.m_LayerArray.Get()[i].Get();
}

const xform kIdentityX;

void ResetX(xform& x) { x = kIdentityX; }

// The rotation vector of a unit quaternion through the half-angle tangents.
float4 RotationVector(const float4& q)
{
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    return float4(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f);
}

float FootLinearSpeed(const xform& delta, const xform& goal, const xform& previous, float deltaTime)
{
    const float4 p = delta.t + quatRotate(delta.q, goal.t * delta.s);
    const float4 local = quatRotate(quatConj(previous.q), p - previous.t);
    const float4 s = previous.s;
    const float4 scaled(s.x != 0.0f ? local.x / s.x : 0.0f, s.y != 0.0f ? local.y / s.y : 0.0f,
                        s.z != 0.0f ? local.z / s.z : 0.0f, 0.0f);
    return length3(scaled) / deltaTime;
}

float FootAngularSpeed(const xform& delta, const xform& goal, const xform& previous, float deltaTime)
{
    const float4 r = quatMul(quatConj(previous.q), quatMul(delta.q, goal.q));
    return length3(RotationVector(r)) / deltaTime;
}

bool IsSingleFullLeaf(uint32_t count, const float* weights)
{
    return count == 1 && std::fabs(weights[0] - 1.0f) <= 1e-6f;
}

// The object identifier at a sampled int value; the slot's default when the
// value names no entry of the table.
bool ObjectIDAt(const AnimationSetClip& clip, uint32_t stride, float sampled, int32_t& id)
{
    if (!(sampled >= 0.0f) || !(sampled < float(clip.m_ObjectIDCount)) || clip.m_ObjectIDs == nullptr || stride < 4)
        return false;
    std::memcpy(&id, clip.m_ObjectIDs + size_t(uint32_t(sampled)) * stride, sizeof(id));
    return true;
}
} // namespace

// --- root motion records ---

void ResetRootMotionRecord(RootMotionRecord& record)
{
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
    if (sum > 0.0f)
    {
        if (speeds)
            dst.m_GravityWeight /= sum;
        if (humanoid)
            dst.m_PivotXZWeight /= sum;
    }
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
    const uint32_t flags = std::min(TriggerResetFlagCount(controller), values != nullptr ? values->m_BoolCount : 0u);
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
            if (layer->m_StateMachineIndex != i || layer->m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
                continue;
            float weight = 0.0f;
            if (layer->m_StateMachineMotionSetIndex == 0)
            {
                smInput.m_GotoStateInfo = input.m_GotoStateInfos != nullptr ? &input.m_GotoStateInfos[j] : nullptr;
                smInput.m_LayerIndex = int32_t(j);
                weight = 1.0f;
            }
            else if (layer->m_SyncedLayerAffectsTiming)
            {
                weight = memory->m_LayerWeights.Get()[j];
            }
            workspace->m_MotionSetWeights[layer->m_StateMachineMotionSetIndex] = weight;
        }
        StateMachineWorkspace& smWorkspace = *workspace->m_StateMachineWorkspace[i];
        smWorkspace.m_Parameters = controller->m_Values.Get();
        smWorkspace.m_ResetTriggers = workspace->m_TriggerResetFlags;
        StateMachineOutput& output = *workspace->m_StateMachineOutput[i];
        EvaluateStateMachine(machine, smInput, output, *memory->m_StateMachineMemory.Get()[i], smWorkspace, clips);
        if (IsEvaluationAborted(smInput))
            return;
        if (output.m_Left.m_IKOnFeet || output.m_Right.m_IKOnFeet)
            avatarWorkspace.m_FeetCorrection = true;
    }
    for (uint32_t b = 0; b < flags; ++b)
        if (workspace->m_TriggerResetFlags[b] != 0)
            values->m_BoolValues.Get()[b] = false;
}

// --- layers ---

void FreezeBlendingState(const BlendingState& source, BlendingState& destination, bool generic, bool humanoid,
                         const HumanPoseMask& mask)
{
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
    if (k >= leaves.m_Count)
        return;
    const MotionMode mode = GetMotionMode(bindings);
    const LayerConstant* layer = LayerAt(*bindings.m_Controller, layerIndex);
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
        ValueArray* first = leafValues[0];
        if (firstLeafOutput != nullptr)
            leafValues[0] = firstLeafOutput;
        ValueArrayBlend(additive ? nullptr : defaults, result, leafValues, weights, count, layerMask);
        leafValues[0] = first;
    }
    if (stateValues != nullptr)
    {
        ValueArrayInverseMaskedCopy(defaults, stateValues, layerMask);
        ValueArrayMaskedCopy(direct ? firstLeafOutput : result, stateValues, layerMask);
        SetValueArrayMask(stateMask, 1);
    }
    return direct;
}

void BlendLeafRootMotion(RootMotionRecord* const* leaves, const float* weights, uint32_t count, RootMotionRecord& result,
                         RootMotionRecord* stateRecord, bool generic, bool humanoid, const HumanPoseMask& mask)
{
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
    SetValueArrayMask(workspace.m_LayerMask, 0);

    if (smOutput.m_Interrupted)
        FreezeBlendingState(blending, interrupted, generic, humanoid, layer->m_BodyMask);

    auto leafCount = [&](const StateOutput& state) {
        return state.m_LeafLists != nullptr && set < smOutput.m_MotionSetCount ? state.m_LeafLists[set].m_Count : 0u;
    };
    const float factor = smOutput.m_BlendFactor;
    const bool additive = layer->m_LayerBlendingMode == kLayerBlendingModeAdditive;
    if (smMemory.m_InInterruptedTransition)
    {
        AddBlendingStateLeaf(interrupted, bindings, layerIndex, leaves, avatarWorkspace, firstLeafOutput, 1.0f - factor);
    }
    else
    {
        const bool nextHolds = smOutput.m_Right.m_WriteDefaultValues && leafCount(smOutput.m_Right) == 0;
        EvaluateStateLeaves(bindings, input, layerIndex, additive, false, leaves, memory, avatarWorkspace,
                            nextHolds ? 1.0f : 1.0f - factor, firstLeafOutput, clipMemories);
    }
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

// --- leaves ---

void CopyClipValues(const ValueArray* defaults, const ClipOutput& sampled, const AnimationSetClip& clip,
                    uint32_t objectIDStride, ValueArray* destination, ValueArrayMask* leafMask, bool defaultFlag)
{
    const float* v = sampled.m_Values;
    const uint32_t n = sampled.m_Count;
    // A curve index whose curves the sampling does not give counts as none.
    auto curve = [&](const int16_t* map, uint32_t j, uint32_t width) -> int32_t {
        if (map == nullptr || map[j] < 0 || uint32_t(map[j]) + width > n)
            return -1;
        return map[j];
    };
    auto flag = [&](OffsetPtr<uint8_t>& flags, uint32_t count, uint32_t j, bool on) {
        if (j < count && !flags.IsNull())
            flags.Get()[j] = on ? 1 : 0;
    };
    auto part4 = [&](uint32_t count, OffsetPtr<float4>& out, const OffsetPtr<float4>* def, uint32_t defCount,
                     const int16_t* map, OffsetPtr<uint8_t>& flags, uint32_t flagCount, int kind) {
        for (uint32_t j = 0; j < count; ++j)
        {
            const uint32_t width = kind == 1 ? 4 : 3;
            const int32_t c = curve(map, j, width);
            if (c < 0)
            {
                if (def != nullptr && j < defCount)
                    out.Get()[j] = def->Get()[j];
                flag(flags, flagCount, j, defaultFlag);
                continue;
            }
            const float w = kind == 1 ? v[c + 3] : (kind == 2 ? 1.0f : 0.0f);
            out.Get()[j] = float4(v[c], v[c + 1], v[c + 2], w);
            flag(flags, flagCount, j, true);
        }
    };
    ValueArray* d = destination;
    ValueArrayMask* m = leafMask;
    part4(d->m_PositionCount, d->m_PositionValues, defaults ? &defaults->m_PositionValues : nullptr,
          defaults ? defaults->m_PositionCount : 0, clip.m_PositionIndex, m->m_PositionValues, m->m_PositionCount, 0);
    part4(d->m_QuaternionCount, d->m_QuaternionValues, defaults ? &defaults->m_QuaternionValues : nullptr,
          defaults ? defaults->m_QuaternionCount : 0, clip.m_QuaternionIndex, m->m_QuaternionValues,
          m->m_QuaternionCount, 1);
    part4(d->m_ScaleCount, d->m_ScaleValues, defaults ? &defaults->m_ScaleValues : nullptr,
          defaults ? defaults->m_ScaleCount : 0, clip.m_ScaleIndex, m->m_ScaleValues, m->m_ScaleCount, 2);
    for (uint32_t j = 0; j < d->m_FloatCount; ++j)
    {
        const int32_t c = curve(clip.m_FloatIndex, j, 1);
        if (c < 0)
        {
            if (defaults != nullptr && j < defaults->m_FloatCount)
                d->m_FloatValues.Get()[j] = defaults->m_FloatValues.Get()[j];
            flag(m->m_FloatValues, m->m_FloatCount, j, defaultFlag);
            continue;
        }
        d->m_FloatValues.Get()[j] = v[c];
        flag(m->m_FloatValues, m->m_FloatCount, j, true);
    }
    for (uint32_t j = 0; j < d->m_IntCount; ++j)
    {
        const int32_t c = curve(clip.m_IntIndex, j, 1);
        int32_t id = 0;
        if (c >= 0 && ObjectIDAt(clip, objectIDStride, v[c], id))
        {
            d->m_IntValues.Get()[j] = id;
            flag(m->m_IntValues, m->m_IntCount, j, true);
            continue;
        }
        if (defaults != nullptr && j < defaults->m_IntCount)
            d->m_IntValues.Get()[j] = defaults->m_IntValues.Get()[j];
        // A driven slot whose sample names no object keeps the default but
        // is still the clip's.
        flag(m->m_IntValues, m->m_IntCount, j, c >= 0 ? true : defaultFlag);
    }
}

void FillClipStartStopValues(const ClipMuscleConstant& constant, const AnimationSetClip& clip,
                             const ValueArrayMask* leafMask, ValueArray* start, ValueArray* stop)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    const uint32_t n = deltas != nullptr ? constant.m_ValueArrayDeltaCount : 0;
    auto curve = [&](const int16_t* map, uint32_t j, uint32_t width) -> int32_t {
        if (map == nullptr || map[j] < 0 || uint32_t(map[j]) + width > n)
            return -1;
        return map[j];
    };
    auto masked = [](const OffsetPtr<uint8_t>& flags, uint32_t count, uint32_t j) {
        return j < count && !flags.IsNull() && flags.Get()[j] != 0;
    };
    auto part4 = [&](uint32_t count, const int16_t* map, const OffsetPtr<uint8_t>& flags, uint32_t flagCount, int kind,
                     OffsetPtr<float4> ValueArray::*values) {
        const uint32_t width = kind == 1 ? 4 : 3;
        for (uint32_t j = 0; j < count; ++j)
        {
            const int32_t c = curve(map, j, width);
            if (c < 0 || !masked(flags, flagCount, j))
                continue;
            const float wStart = kind == 1 ? deltas[c + 3].m_Start : (kind == 2 ? 1.0f : 0.0f);
            const float wStop = kind == 1 ? deltas[c + 3].m_Stop : (kind == 2 ? 1.0f : 0.0f);
            (start->*values).Get()[j] = float4(deltas[c].m_Start, deltas[c + 1].m_Start, deltas[c + 2].m_Start, wStart);
            (stop->*values).Get()[j] = float4(deltas[c].m_Stop, deltas[c + 1].m_Stop, deltas[c + 2].m_Stop, wStop);
        }
    };
    part4(std::min(start->m_PositionCount, stop->m_PositionCount), clip.m_PositionIndex, leafMask->m_PositionValues,
          leafMask->m_PositionCount, 0, &ValueArray::m_PositionValues);
    part4(std::min(start->m_QuaternionCount, stop->m_QuaternionCount), clip.m_QuaternionIndex,
          leafMask->m_QuaternionValues, leafMask->m_QuaternionCount, 1, &ValueArray::m_QuaternionValues);
    part4(std::min(start->m_ScaleCount, stop->m_ScaleCount), clip.m_ScaleIndex, leafMask->m_ScaleValues,
          leafMask->m_ScaleCount, 2, &ValueArray::m_ScaleValues);
    const uint32_t floats = std::min(start->m_FloatCount, stop->m_FloatCount);
    for (uint32_t j = 0; j < floats; ++j)
    {
        const int32_t c = curve(clip.m_FloatIndex, j, 1);
        if (c < 0 || !masked(leafMask->m_FloatValues, leafMask->m_FloatCount, j))
            continue;
        start->m_FloatValues.Get()[j] = deltas[c].m_Start;
        stop->m_FloatValues.Get()[j] = deltas[c].m_Stop;
    }
}

namespace
{
const int32_t* NodeSlots(const ControllerBindings& bindings, int32_t avatarNode)
{
    if (bindings.m_NodeSlots == nullptr || avatarNode < 0)
        return nullptr;
    return bindings.m_NodeSlots + size_t(avatarNode) * 3;
}

// The chain from node down to (not including) stop, each local part from
// the values where the node has a slot, else from the avatar's pose.
void LoadChainPose(const ControllerBindings& bindings, const ValueArray* values, SkeletonPose* pose, int32_t node,
                   int32_t stop)
{
    const AvatarConstant& avatar = *bindings.m_Avatar;
    const Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    const int32_t* map = avatar.m_RootMotionSkeletonIndexArray.Get();
    const SkeletonPose* defaults = avatar.m_AvatarSkeletonPose.Get();
    for (int32_t n = node; n > stop && n >= 0 && uint32_t(n) < chain->m_Count;
         n = chain->m_Node.Get()[n].m_ParentId)
    {
        const int32_t m = map != nullptr && uint32_t(n) < avatar.m_RootMotionSkeletonIndexCount ? map[n] : -1;
        xform x;
        if (defaults != nullptr && m >= 0 && uint32_t(m) < defaults->m_Count)
            x = defaults->m_X.Get()[m];
        if (const int32_t* slots = NodeSlots(bindings, m))
        {
            if (slots[0] >= 0 && uint32_t(slots[0]) < values->m_PositionCount)
                x.t = values->m_PositionValues.Get()[slots[0]];
            if (slots[1] >= 0 && uint32_t(slots[1]) < values->m_QuaternionCount)
                x.q = values->m_QuaternionValues.Get()[slots[1]];
            if (slots[2] >= 0 && uint32_t(slots[2]) < values->m_ScaleCount)
                x.s = values->m_ScaleValues.Get()[slots[2]];
        }
        pose->m_X.Get()[n] = x;
    }
}

void StoreChainPose(const ControllerBindings& bindings, ValueArray* values, const SkeletonPose* pose, int32_t node,
                    int32_t stop)
{
    const AvatarConstant& avatar = *bindings.m_Avatar;
    const Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    const int32_t* map = avatar.m_RootMotionSkeletonIndexArray.Get();
    for (int32_t n = node; n > stop && n >= 0 && uint32_t(n) < chain->m_Count;
         n = chain->m_Node.Get()[n].m_ParentId)
    {
        const int32_t m = map != nullptr && uint32_t(n) < avatar.m_RootMotionSkeletonIndexCount ? map[n] : -1;
        const int32_t* slots = NodeSlots(bindings, m);
        if (slots == nullptr)
            continue;
        const xform& x = pose->m_X.Get()[n];
        if (slots[0] >= 0 && uint32_t(slots[0]) < values->m_PositionCount)
            values->m_PositionValues.Get()[slots[0]] = x.t;
        if (slots[1] >= 0 && uint32_t(slots[1]) < values->m_QuaternionCount)
            values->m_QuaternionValues.Get()[slots[1]] = x.q;
        if (slots[2] >= 0 && uint32_t(slots[2]) < values->m_ScaleCount)
            values->m_ScaleValues.Get()[slots[2]] = x.s;
    }
}
} // namespace

void RebaseRootMotionBone(const ControllerBindings& bindings, const xform& motion, ValueArray* values, SkeletonPose* a,
                          SkeletonPose* b)
{
    const AvatarConstant& avatar = *bindings.m_Avatar;
    const Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    if (chain == nullptr || chain->m_Count == 0 || a == nullptr || b == nullptr || a->m_Count < chain->m_Count ||
        b->m_Count < chain->m_Count || values == nullptr)
        return;
    const int32_t bone = int32_t(chain->m_Count) - 1;
    LoadChainPose(bindings, values, a, bone, 0);
    SkeletonPoseComputeGlobal(chain, a, b);
    a->m_X.Get()[0] = motion;
    if (bone > 0)
    {
        // The root now carries the motion: the chain above the bone follows
        // it while the bone keeps its global transform.
        SkeletonPoseComputeGlobalChain(chain, a, b, bone - 1, 0);
        SkeletonPoseComputeLocalChain(chain, b, a, bone, bone);
    }
    a->m_X.Get()[0] = xform();
    StoreChainPose(bindings, values, a, bone, 0);
}

void ExtractRootMotionBoneMotion(const ControllerBindings& bindings, RootMotionRecord& record, ValueArray* values,
                                 AvatarWorkspace& avatarWorkspace)
{
    ControllerWorkspace& workspace = *avatarWorkspace.m_ControllerWorkspace;
    SkeletonPose* a = avatarWorkspace.m_RootMotionSkeletonPoseWsA;
    SkeletonPose* b = avatarWorkspace.m_RootMotionSkeletonPoseWsB;
    RebaseRootMotionBone(bindings, record.m_MotionStartX, workspace.m_ClipStartValues, a, b);
    RebaseRootMotionBone(bindings, record.m_MotionStopX, workspace.m_ClipStopValues, a, b);
    RebaseRootMotionBone(bindings, record.m_MotionX, values, a, b);
}

void EvaluateStateLeaves(const ControllerBindings& bindings, const AvatarInput& input, uint32_t layerIndex,
                         bool additive, bool nextState, uint32_t& leafCounter, ControllerMemory& controllerMemory,
                         AvatarWorkspace& avatarWorkspace, float stateWeight, ValueArray* firstLeafOutput,
                         ClipMemorySet& clipMemories)
{
    const ControllerConstant& controller = *bindings.m_Controller;
    ControllerWorkspace& workspace = *avatarWorkspace.m_ControllerWorkspace;
    const LayerConstant* layer = LayerAt(controller, layerIndex);
    const uint32_t machine = layer->m_StateMachineIndex;
    if (machine >= workspace.m_StateMachineCount || machine >= controllerMemory.m_StateMachineCount)
        return;
    const StateMachineOutput& smOutput = *workspace.m_StateMachineOutput[machine];
    const StateMachineMemory& smMemory = *controllerMemory.m_StateMachineMemory.Get()[machine];
    const StateOutput& state = nextState ? smOutput.m_Right : smOutput.m_Left;
    const uint32_t set = layer->m_StateMachineMotionSetIndex;
    const LeafList* list = state.m_LeafLists != nullptr && set < smOutput.m_MotionSetCount ? &state.m_LeafLists[set] : nullptr;
    const uint32_t count = list != nullptr ? list->m_Count : 0;
    const AnimationSet* animationSet = bindings.m_AnimationSet;
    const MotionMode mode = GetMotionMode(bindings);
    LeafResultSet& leaves = *workspace.m_LeafResults;
    BlendingState& last = controllerMemory.m_BlendingStateArray.Get()[layerIndex];
    const bool writeDefaults = state.m_WriteDefaultValues;
    const AvatarConstant* avatar = bindings.m_Avatar;
    const uint32_t firedCapacity = controller.m_LayerCount * (animationSet != nullptr ? animationSet->m_ClipCount : 0);

    for (uint32_t i = 0; i < count && animationSet != nullptr; ++i)
    {
        const uint32_t clipIndex = list->m_ClipIndexArray[i];
        if (clipIndex >= animationSet->m_ClipCount || clipIndex >= clipMemories.m_Count)
            continue;
        const AnimationSetClip& entry = animationSet->m_Clips[clipIndex];
        ClipMemory* clipMemory = clipMemories.m_ClipMemory[clipIndex];
        if (entry.m_Clip == nullptr || entry.m_Clip->m_Clip.IsNull() || clipMemory == nullptr)
            continue;
        const uint32_t k = leafCounter;
        if (k >= leaves.m_Count)
            return;
        const ClipMuscleConstant& clip = *entry.m_Clip;
        const float speed = list->m_SpeedArray[i];
        const float cycleOffset = list->m_CycleOffsetArray[i];
        RootMotionRecord* record = leaves.m_RootMotions != nullptr ? leaves.m_RootMotions[k] : nullptr;
        HumanPose* pose = leaves.m_HumanPoses != nullptr ? leaves.m_HumanPoses[k] : nullptr;
        const bool humanoid = mode == kHumanoidMotion && record != nullptr && pose != nullptr;
        const bool generic = mode == kGenericMotion && record != nullptr;

        ClipMotionInput motionInput;
        motionInput.m_CurrentTime = state.m_NormalizedTime;
        motionInput.m_PreviousTime = state.m_PreviousNormalizedTime;
        motionInput.m_TargetIndex = 0;
        motionInput.m_TargetTime = 1.0f;
        motionInput.m_Speed = speed;
        motionInput.m_Mirror = list->m_MirrorArray[i];
        motionInput.m_CycleOffset = cycleOffset;
        if (humanoid)
            PrimePreviousTransforms(clip, motionInput, *record, *clipMemory);
        else if (generic)
            EvaluateGenericRootMotion(clip, motionInput, *record, *clipMemory);

        ValueArray* target = firstLeafOutput != nullptr && k == 0 ? firstLeafOutput : leaves.m_Values[k];
        float position = 0.0f;
        const float offset = clip.m_CycleOffset + cycleOffset;
        const float time = ClipTimeFromNormalized(clip.m_LoopTime, state.m_NormalizedTime, clip.m_StartTime,
                                                  clip.m_StopTime, offset, speed, state.m_NormalizedTime < 0.0f,
                                                  &position, nullptr);
        ClipOutput& sampled = *clipMemories.m_ClipOutput;
        EvaluateClip(*clip.m_Clip, time, *clipMemory, sampled);

        const ValueArray* defaults = writeDefaults ? bindings.m_DefaultValues : last.m_DynamicValuesBlending.Get();
        CopyClipValues(defaults, sampled, entry, animationSet->m_ObjectIDStride, target, workspace.m_LeafMask,
                       !writeDefaults);
        OrValueArrayMask(workspace.m_LayerMask, workspace.m_LeafMask);
        const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
        if (additive || loopBlend)
            FillClipStartStopValues(clip, entry, workspace.m_LeafMask, workspace.m_ClipStartValues,
                                    workspace.m_ClipStopValues);

        if (humanoid || generic)
        {
            if (humanoid)
            {
                ClipMotionInput humanInput = motionInput;
                humanInput.m_TargetIndex = std::min(std::max(input.m_TargetIndex, 0), 5);
                humanInput.m_TargetTime = input.m_TargetNormalizedTime;
                EvaluateHumanRootMotion(clip, humanInput, sampled.m_Values, sampled.m_Count, *record, *pose, *clipMemory);
                if (additive && avatarWorkspace.m_HumanPoseWs != nullptr)
                {
                    HumanPose& start = *avatarWorkspace.m_HumanPoseWs;
                    FillStartPose(clip, start);
                    if (clip.m_Mirror)
                        HumanPoseMirror(start);
                    const xform& m = record->m_MotionX;
                    start.m_RootX.t = m.t + quatRotate(m.q, start.m_RootX.t * m.s);
                    start.m_RootX.q = quatNormalize(quatMul(m.q, start.m_RootX.q));
                    start.m_RootX.s = m.s * start.m_RootX.s;
                    HumanPoseSub(*pose, *pose, start);
                    for (HumanGoal& goal : pose->m_GoalArray)
                        goal.m_X = xform();
                    ResetRootMotionRecord(*record);
                }
                if (input.m_FeetStabilisation && record->m_DeltaTime != 0.0f)
                {
                    const xform delta = DeltaFromVelocities(*record);
                    const float dt = record->m_DeltaTime;
                    float4& maxima = avatarWorkspace.m_FootSpeedMax;
                    const xform& leftGoal = pose->m_GoalArray[kLeftFootGoal].m_X;
                    const xform& rightGoal = pose->m_GoalArray[kRightFootGoal].m_X;
                    maxima.x = std::max(maxima.x, FootLinearSpeed(delta, leftGoal, record->m_PrevLeftFootX, dt));
                    maxima.y = std::max(maxima.y, FootAngularSpeed(delta, leftGoal, record->m_PrevLeftFootX, dt));
                    maxima.z = std::max(maxima.z, FootLinearSpeed(delta, rightGoal, record->m_PrevRightFootX, dt));
                    maxima.w = std::max(maxima.w, FootAngularSpeed(delta, rightGoal, record->m_PrevRightFootX, dt));
                }
            }
            const bool rootMotionBone = avatar != nullptr && avatar->m_RootMotionBoneIndex != -1;
            if (generic && rootMotionBone)
            {
                if (!additive)
                    ExtractRootMotionBoneMotion(bindings, *record, target, avatarWorkspace);
                else
                    ResetRootMotionRecord(*record);
            }
            const int32_t gravity = animationSet->m_GravityWeightIndex;
            const ValueArrayMask* leafMask = workspace.m_LeafMask;
            if (gravity >= 0 && uint32_t(gravity) < target->m_FloatCount && uint32_t(gravity) < leafMask->m_FloatCount &&
                leafMask->m_FloatValues.Get()[gravity] != 0)
                record->m_GravityWeight = target->m_FloatValues.Get()[gravity];
            else if (humanoid || rootMotionBone)
                record->m_GravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
            else
                record->m_GravityWeight = 1.0f;
            if (!input.m_LinearVelocityBlending)
            {
                record->m_Velocity = record->m_Velocity * record->m_DeltaTime;
                record->m_AngularVelocity = record->m_AngularVelocity * record->m_DeltaTime;
            }
        }
        if (additive)
            ValueArraySub(workspace.m_ClipStartValues, target, workspace.m_LeafMask);
        if (loopBlend)
            ValueArrayAddWeightedDifference(workspace.m_ClipStartValues, workspace.m_ClipStopValues, target,
                                            workspace.m_LeafMask, position);
        leaves.m_Weights[k] = list->m_WeightArray[i] * stateWeight;

        if (workspace.m_FiredClips != nullptr && workspace.m_FiredClipCount < firedCapacity)
        {
            FiredClipRecord& fired = workspace.m_FiredClips[workspace.m_FiredClipCount++];
            fired.m_ClipIndex = entry.m_ClipIndex;
            fired.m_LayerIndex = int32_t(layerIndex);
            fired.m_Weight = leaves.m_Weights[k];
            fired.m_PreviousTime = ClipTimeFromNormalized(clip.m_LoopTime, state.m_PreviousNormalizedTime,
                                                          clip.m_StartTime, clip.m_StopTime, offset, speed,
                                                          state.m_NormalizedTime < 0.0f, nullptr, nullptr);
            fired.m_CurrentTime = time;
            fired.m_Direction = speed * state.m_SpeedParameter;
            fired.m_StateID = state.m_ID;
            fired.m_FirstFrame = controllerMemory.m_FirstEval == 1 ? 1 : 0;
            if ((state.m_MessageBits & kStateEnter) != 0 && fired.m_CurrentTime == 0.0f)
                fired.m_PreviousTime = -0.000001f;
            else if ((state.m_MessageBits & kStateEnter) != 0 && fired.m_CurrentTime == 1.0f)
                fired.m_PreviousTime = 1.000001f;
            else if ((state.m_MessageBits & kStateExit) != 0 && clip.m_LoopTime)
            {
                const float end = smMemory.m_TransitionStartTime +
                                  smMemory.m_TransitionDuration *
                                      (smMemory.m_FixedTransition ? 1.0f : smMemory.m_CurrentStateDuration);
                const float e = ClipTimeFromNormalized(clip.m_LoopTime, end, clip.m_StartTime, clip.m_StopTime, offset,
                                                       speed, end < 0.0f, nullptr, nullptr);
                if (e <= clip.m_StopTime)
                {
                    fired.m_CurrentTime = e;
                    fired.m_PreviousTime = std::min(fired.m_PreviousTime, e);
                }
            }
        }
        leafCounter = k + 1;
    }
    if (!writeDefaults && count == 0 && stateWeight > 0.0f)
        AddBlendingStateLeaf(last, bindings, layerIndex, leafCounter, avatarWorkspace, firstLeafOutput, stateWeight);
}

// --- the controller ---

void MixLayerRootMotion(const RootMotionRecord& layer, uint32_t layerIndex, bool additive, RootMotionRecord& output,
                        bool motionParts, bool humanoid, const HumanPoseMask& mask, float weight)
{
    if (layerIndex == 0)
        output = layer;
    else if (weight > 0.0f && !additive)
        BlendRootMotionRecords(output, layer, motionParts, humanoid, mask, weight);
}

void MixLayerHumanPose(const Human& human, const HumanPose& layer, const HumanPoseMask& mask, uint32_t layerIndex,
                       bool additive, HumanPose& fullPose, HumanPose& bodyPose, float weight)
{
    if (layerIndex == 0)
    {
        HumanPoseMaskedCopy(bodyPose, layer, mask);
        HumanPoseMaskedCopy(fullPose, layer, mask);
        return;
    }
    if (!(weight > 0.0f))
        return;
    HumanPoseMask effective = mask;
    if (human.m_HasLeftHand == 0)
        effective.set(HumanPoseMask::kLeftHandBit, false);
    if (human.m_HasRightHand == 0)
        effective.set(HumanPoseMask::kRightHandBit, false);
    auto mix = [&](HumanPose& dst) {
        if (additive)
            HumanPoseLayerAdditive(dst, layer, effective, weight);
        else
            HumanPoseLayerOverride(dst, layer, effective, weight);
    };
    mix(fullPose);
    if (effective.test(HumanPoseMask::kRootBit))
        mix(bodyPose);
}

void EvaluateControllerLayers(const ControllerBindings& bindings, const AvatarInput& input, AvatarOutput& output,
                              AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, ClipMemorySet& clipMemories)
{
    ControllerWorkspace* workspace = avatarWorkspace.m_ControllerWorkspace;
    ControllerMemory* memory = avatarMemory.m_ControllerMemory.Get();
    const ControllerConstant* controller = bindings.m_Controller;
    if (workspace == nullptr || memory == nullptr)
        return;
    const MotionMode mode = GetMotionMode(bindings);
    const bool humanoid = mode == kHumanoidMotion && output.m_HumanPoseOutput != nullptr &&
                          output.m_HumanPoseBaseOutput != nullptr;
    RootMotionRecord* motion = mode != kNoMotion ? output.m_MotionOutput : nullptr;
    SetValueArrayMask(workspace->m_StillDefaultMask, 1);
    workspace->m_FiredClipCount = 0;
    if (motion != nullptr)
        ResetRootMotionRecord(*motion);
    if (mode == kHumanoidMotion)
        avatarWorkspace.m_FootSpeedMax = float4(0.0f, 0.0f, 0.0f, 0.0f);

    const AnimationSet* animationSet = bindings.m_AnimationSet;
    if (controller != nullptr && memory->m_StateMachineCount > 0)
    {
        BlendingState& result = workspace->m_LayerResult;
        for (uint32_t i = 0; i < std::min(controller->m_LayerCount, memory->m_LayerCount); ++i)
        {
            const LayerConstant* layer = LayerAt(*controller, i);
            if (layer->m_StateMachineIndex == kNoStateMachine || layer->m_StateMachineIndex >= memory->m_StateMachineCount)
                continue;
            float weight = 1.0f;
            if (i > 0)
            {
                const StateMachineMemory& sm = *memory->m_StateMachineMemory.Get()[layer->m_StateMachineIndex];
                const float autoWeight = layer->m_StateMachineMotionSetIndex < sm.m_MotionSetCount
                                             ? sm.m_MotionSetAutoWeightArray.Get()[layer->m_StateMachineMotionSetIndex]
                                             : 0.0f;
                weight = memory->m_LayerWeights.Get()[i] * autoWeight;
            }
            bool direct = false;
            const uint32_t leaves = EvaluateLayer(bindings, input, i, result, avatarMemory, avatarWorkspace,
                                                  i == 0 ? output.m_DynamicValuesOutput : nullptr, clipMemories, direct);
            if (animationSet != nullptr && animationSet->m_LayerValueMasks != nullptr && i < animationSet->m_LayerCount &&
                animationSet->m_LayerValueMasks[i] != nullptr)
                AndValueArrayMask(workspace->m_LayerMask, animationSet->m_LayerValueMasks[i]);
            const bool additive = layer->m_LayerBlendingMode == kLayerBlendingModeAdditive;
            if (i == 0 && direct)
            {
                CopyValueArrayMask(workspace->m_StillDefaultMask, workspace->m_LayerMask);
                InvertValueArrayMask(workspace->m_StillDefaultMask);
            }
            else
            {
                ValueArrayLayerBlend(bindings.m_DefaultValues, result.m_DynamicValuesBlending.Get(), workspace->m_LayerMask,
                                     additive, output.m_DynamicValuesOutput, workspace->m_StillDefaultMask, weight);
            }
            // A layer above 0 whose states gave no leaf (no clip and no
            // stored result) still holds the layer result of the layer below:
            // it adds no root motion and leaves the poses as they are.
            const bool contributes = leaves > 0;
            if (motion != nullptr && !result.m_MotionBlending.IsNull())
            {
                const bool layerRootMotion = bindings.m_LayerRootMotion == nullptr || bindings.m_LayerRootMotion[i] != 0;
                if (contributes)
                    MixLayerRootMotion(*result.m_MotionBlending, i, additive, *motion,
                                       mode == kGenericMotion && layerRootMotion, mode == kHumanoidMotion,
                                       layer->m_BodyMask, weight);
                else if (i == 0)
                    ResetRootMotionRecord(*motion);
            }
            if (humanoid && !result.m_HumanPoseBlending.IsNull())
            {
                if (contributes)
                    MixLayerHumanPose(*bindings.m_Avatar->m_Human, *result.m_HumanPoseBlending, layer->m_BodyMask, i,
                                      additive, *output.m_HumanPoseOutput, *output.m_HumanPoseBaseOutput, weight);
                else if (i == 0)
                {
                    HumanPoseClear(*output.m_HumanPoseOutput);
                    HumanPoseClear(*output.m_HumanPoseBaseOutput);
                }
            }
        }
        ValueArrayMaskedCopy(bindings.m_DefaultValues, output.m_DynamicValuesOutput, workspace->m_StillDefaultMask);
        if (animationSet != nullptr && animationSet->m_ParameterMap != nullptr)
            ValueArrayGather(bindings.m_BoundValues, output.m_DynamicValuesOutput, controller->m_Values.Get(),
                             memory->m_Values.Get(), animationSet->m_ParameterMap);
    }

    if (motion == nullptr)
        return;
    motion->m_DeltaTime = input.m_DeltaTime;
    if (!input.m_LinearVelocityBlending)
    {
        if (input.m_DeltaTime == 0.0f)
        {
            motion->m_Velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
            motion->m_AngularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
        }
        else
        {
            motion->m_Velocity = motion->m_Velocity * (1.0f / input.m_DeltaTime);
            motion->m_AngularVelocity = motion->m_AngularVelocity * (1.0f / input.m_DeltaTime);
        }
    }
    if (!humanoid)
        return;

    xform delta = DeltaFromVelocities(*motion);
    const HumanPose& full = *output.m_HumanPoseOutput;
    const xform& leftGoal = full.m_GoalArray[kLeftFootGoal].m_X;
    const xform& rightGoal = full.m_GoalArray[kRightFootGoal].m_X;
    float left = 0.0f;
    float right = 0.0f;
    if (motion->m_DeltaTime != 0.0f)
    {
        left = FootLinearSpeed(delta, leftGoal, motion->m_PrevLeftFootX, motion->m_DeltaTime);
        right = FootLinearSpeed(delta, rightGoal, motion->m_PrevRightFootX, motion->m_DeltaTime);
    }
    if (!avatarMemory.m_FirstEval)
    {
        const float4 between = motion->m_PrevLeftFootX.t +
                               (motion->m_PrevRightFootX.t - motion->m_PrevLeftFootX.t) * avatarMemory.m_PivotWeight;
        const float4 drift = avatarMemory.m_Pivot - between;
        const float c = input.m_PivotScale * motion->m_PivotXZWeight;
        delta.t = delta.t + quatRotate(delta.q, float4(drift.x * c, 0.0f, drift.z * c, 0.0f) * delta.s);
        VelocityFromDisplacement(*motion, delta.t);
    }
    const float sum = left + right;
    float d = 0.0f;
    if (sum > 0.0f)
    {
        const float share = std::max(left / sum, 0.0f);
        d = share > 1.0f ? 0.5f : share - 0.5f;
    }
    avatarMemory.m_PivotWeight = 0.5f + d * motion->m_PivotXZWeight;
    avatarMemory.m_Pivot = leftGoal.t + (rightGoal.t - leftGoal.t) * avatarMemory.m_PivotWeight;

    const float k = bindings.m_Avatar->isHuman() ? bindings.m_Avatar->m_Human->m_Scale : 1.0f;
    const xform& x = avatarMemory.m_AvatarX;
    avatarWorkspace.m_AvatarX.t = x.t + quatRotate(x.q, delta.t * k * x.s);
    avatarWorkspace.m_AvatarX.q = quatNormalize(quatMul(x.q, delta.q));
    avatarWorkspace.m_AvatarX.s = x.s * delta.s;
}

void ApplyRootMotionToAvatar(const AvatarConstant* avatar, const AvatarInput*, const AvatarOutput& output,
                             AvatarMemory& avatarMemory, const AvatarWorkspace*)
{
    if (output.m_MotionOutput == nullptr)
        return;
    const xform delta = DeltaFromVelocities(*output.m_MotionOutput);
    const float k = avatar != nullptr && avatar->isHuman() ? avatar->m_Human->m_Scale : 1.0f;
    xform& x = avatarMemory.m_AvatarX;
    const float4 t = delta.t * k * x.s;
    x.t = x.t + quatRotate(x.q, t);
    x.q = quatNormalize(quatMul(x.q, delta.q));
    x.s = x.s * delta.s;
}

// --- the output stages of a humanoid avatar ---

namespace
{
void ClearGoalWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

bool HasHumanPoses(const AvatarConstant* avatar, const AvatarOutput& output, const AvatarWorkspace& workspace)
{
    return avatar != nullptr && avatar->isHuman() && output.m_HumanPoseOutput != nullptr &&
           output.m_HumanPoseBaseOutput != nullptr && workspace.m_BodySkeletonPoseA != nullptr;
}

// A rotation vector component wrapped into -pi..pi (keeping its sign),
// halved and limited, turned into its tangent with the library's polynomial.
float HalfTangent(float angle)
{
    float a = std::fmod(angle, kTwoPi);
    if (a > kPi)
        a -= kTwoPi;
    else if (a < -kPi)
        a += kTwoPi;
    float half = a * 0.5f;
    half = std::min(std::max(half, -1.5707954f), 1.5707954f);
    const float turns = half * kInverseTwoPi;
    return PolySin2Pi(turns) / PolyCos2Pi(turns);
}
} // namespace

void EvaluateRetarget(const AvatarConstant* avatar, const AvatarInput& input, AvatarOutput& output,
                      AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, const ControllerConstant* controller)
{
    if (controller == nullptr || !HasHumanPoses(avatar, output, avatarWorkspace))
        return;
    const Human& human = *avatar->m_Human;
    const xform x = avatarMemory.m_AvatarX;
    HumanPose neutral;
    const HumanPose* second = nullptr;
    if (input.m_FullPoseRetarget)
    {
        HumanPoseCopy(*output.m_HumanPoseBaseOutput, *output.m_HumanPoseOutput);
    }
    else if (controller->m_LayerCount >= 2)
    {
        HumanPoseCopy(neutral, *output.m_HumanPoseOutput);
        second = &neutral;
    }
    HumanPoseToSkeletonPose(human, *output.m_HumanPoseBaseOutput, second, x, *output.m_HumanPoseOutput,
                            avatarWorkspace.m_BodySkeletonPoseA, avatarWorkspace.m_BodySkeletonPoseB);
    ClearGoalWeights(*output.m_HumanPoseOutput);
    if (avatarWorkspace.m_FeetCorrection)
    {
        StabilizeFoot(1, avatar, input, avatarMemory, avatarWorkspace, output);
        StabilizeFoot(0, avatar, input, avatarMemory, avatarWorkspace, output);
    }
}

void StabilizeFoot(int foot, const AvatarConstant* avatar, const AvatarInput& input, AvatarMemory& avatarMemory,
                   AvatarWorkspace& avatarWorkspace, AvatarOutput& output)
{
    if (output.m_HumanPoseOutput == nullptr || avatar == nullptr || !avatar->isHuman())
        return;
    const bool left = foot == 1;
    HumanGoal& goal = output.m_HumanPoseOutput->m_GoalArray[left ? kLeftFootGoal : kRightFootGoal];
    xform& f = left ? avatarMemory.m_LeftFootX : avatarMemory.m_RightFootX;
    const float linearMax = left ? avatarWorkspace.m_FootSpeedMax.x : avatarWorkspace.m_FootSpeedMax.z;
    const float angularMax = left ? avatarWorkspace.m_FootSpeedMax.y : avatarWorkspace.m_FootSpeedMax.w;
    const xform& x = avatarMemory.m_AvatarX;
    const xform& next = avatarWorkspace.m_AvatarX;
    const float4 u = quatRotate(quatConj(x.q), next.t - x.t);
    const float4 a = RotationVector(quatNormalize(quatMul(quatConj(x.q), next.q)));

    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    const float dt = input.m_DeltaTime;
    if (input.m_FeetStabilisation && !avatarMemory.m_FirstEval && dt > 0.0f)
    {
        float4 d = quatRotate(quatConj(f.q), goal.m_X.t - f.t);
        const float h = length3(d);
        float4 r = quatNormalize(quatMul(quatConj(f.q), goal.m_X.q));
        if (h > 0.0f)
        {
            float v = length3(u) / dt + linearMax;
            if (v <= 0.1f)
                v = 0.0f;
            else if (v > 1.0f)
                v *= 2.0f;
            const float allowed = h / dt;
            d = d * (std::min(v, allowed) / allowed);
        }
        float4 m = RotationVector(r);
        const float q = length3(m);
        if (q > 0.0f)
        {
            float o = length3(a) / dt + angularMax;
            if (o <= 0.17453292f)
                o = 0.0f;
            else if (o > 1.7453293f)
                o *= 2.0f;
            const float allowed = q / dt;
            m = m * (std::min(o, allowed) / allowed);
            r = quatNormalize(float4(HalfTangent(m.x), HalfTangent(m.y), HalfTangent(m.z), 1.0f));
        }
        f.t = f.t + quatRotate(f.q, d * f.s);
        f.q = quatNormalize(quatMul(f.q, r));
        goal.m_X.t = f.t;
        goal.m_X.q = f.q;
        goal.m_X.s = f.s;
    }
    const float side = left ? -1.0f : 1.0f;
    float4 offset = quatRotate(goal.m_X.q, float4(0.0f, 0.0f, side * avatar->m_Human->m_Scale * avatar->m_Human->m_FeetSpacing, 0.0f));
    offset.y = 0.0f;
    goal.m_X.t = goal.m_X.t + x.s * offset;
}

void EvaluateIK(const AvatarConstant* avatar, const AvatarInput*, AvatarOutput& output, AvatarMemory& avatarMemory,
                AvatarWorkspace& avatarWorkspace, const ControllerConstant* controller, bool firstPass)
{
    if (controller == nullptr || !HasHumanPoses(avatar, output, avatarWorkspace))
        return;
    const Human& human = *avatar->m_Human;
    HumanPose& full = *output.m_HumanPoseOutput;
    bool needed = full.m_LookAtWeight.x > 0.0f || full.m_LookAtWeight.y > 0.0f || full.m_LookAtWeight.z > 0.0f ||
                  full.m_LookAtWeight.w > 0.0f;
    for (const HumanGoal& goal : full.m_GoalArray)
        needed = needed || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    SkeletonPose* a = avatarWorkspace.m_BodySkeletonPoseA;
    SkeletonPose* b = avatarWorkspace.m_BodySkeletonPoseB;
    SkeletonPose* c = avatarWorkspace.m_BodySkeletonPoseC;
    const Skeleton* skeleton = human.m_Skeleton.Get();
    a->m_X.Get()[0] = full.m_RootX;
    if (needed)
    {
        SkeletonPoseComputeGlobal(skeleton, a, b);
        HumanIK(human, full, a, b, c);
    }
    avatarMemory.m_LeftFootX = full.m_GoalArray[kLeftFootGoal].m_X;
    avatarMemory.m_RightFootX = full.m_GoalArray[kRightFootGoal].m_X;
    if (firstPass)
    {
        SkeletonPoseComputeGlobal(skeleton, a, b);
        for (int g = 0; g < int(kHumanGoalCount); ++g)
            full.m_GoalArray[g].m_HintT = GoalHintPosition(human, b, g);
    }
    ClearGoalWeights(full);
}

void EvaluateSkeletonPose(const AvatarConstant* avatar, const AvatarInput*, AvatarOutput& output,
                          AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, const ControllerConstant*)
{
    if (!HasHumanPoses(avatar, output, avatarWorkspace) || output.m_SkeletonPoseOutput == nullptr ||
        avatar->m_AvatarSkeleton.IsNull() || avatar->m_AvatarSkeletonPose.IsNull() ||
        avatar->m_HumanSkeletonIndexArray.IsNull())
        return;
    const Human& human = *avatar->m_Human;
    const Skeleton* body = human.m_Skeleton.Get();
    const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    SkeletonPose* a = avatarWorkspace.m_BodySkeletonPoseA;
    SkeletonPose* b = avatarWorkspace.m_BodySkeletonPoseB;
    SkeletonPose* c = avatarWorkspace.m_BodySkeletonPoseC;
    SkeletonPose* out = output.m_SkeletonPoseOutput;
    const int32_t* map = avatar->m_HumanSkeletonIndexArray.Get();
    const int32_t node = map[0];

    SkeletonPoseCopy(a, b);
    HumanTwist(human, b, c);
    SkeletonPoseCopy(avatar->m_AvatarSkeletonPose.Get(), out);
    out->m_X.Get()[0] = avatarMemory.m_AvatarX;
    const bool placed = node >= 0 && uint32_t(node) < out->m_Count && body->m_Count > 1;
    if (placed)
    {
        SkeletonPoseComputeGlobalChain(skeleton, out, out, node, 0);
        SkeletonPoseComputeGlobalChain(body, b, b, 1, 1);
        b->m_X.Get()[0] = out->m_X.Get()[node];
        SkeletonPoseComputeLocalChain(skeleton, out, out, node, 0);
        SkeletonPoseComputeLocalChain(body, b, b, 1, 1);
        b->m_X.Get()[0] = out->m_X.Get()[node];
    }
    SkeletonPoseCopyToIndices(b, out, std::min(body->m_Count, avatar->m_HumanSkeletonIndexCount), map);
}

void ValuesToSkeletonPose(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                          const int32_t* nodeSlots, SkeletonPose* pose, const int32_t* nodeMap, uint32_t firstNode)
{
    if (skeleton == nullptr || pose == nullptr || values == nullptr || nodeSlots == nullptr)
        return;
    const uint32_t count = std::min(skeleton->m_Count, pose->m_Count);
    for (uint32_t n = firstNode; n < count; ++n)
    {
        if (nodeMap != nullptr && nodeMap[n] != -1)
            continue;
        const int32_t* slots = nodeSlots + size_t(n) * 3;
        xform x;
        if (defaultPose != nullptr && n < defaultPose->m_Count)
            x = defaultPose->m_X.Get()[n];
        if (slots[0] >= 0 && uint32_t(slots[0]) < values->m_PositionCount)
            x.t = values->m_PositionValues.Get()[slots[0]];
        if (slots[1] >= 0 && uint32_t(slots[1]) < values->m_QuaternionCount)
            x.q = values->m_QuaternionValues.Get()[slots[1]];
        if (slots[2] >= 0 && uint32_t(slots[2]) < values->m_ScaleCount)
            x.s = values->m_ScaleValues.Get()[slots[2]];
        pose->m_X.Get()[n] = x;
    }
}

void SkeletonPoseToValues(const Skeleton* skeleton, const SkeletonPose* pose, const int32_t* nodeSlots,
                          ValueArray* values)
{
    if (skeleton == nullptr || pose == nullptr || values == nullptr || nodeSlots == nullptr)
        return;
    const uint32_t count = std::min(skeleton->m_Count, pose->m_Count);
    for (uint32_t n = 0; n < count; ++n)
    {
        const int32_t* slots = nodeSlots + size_t(n) * 3;
        const xform& x = pose->m_X.Get()[n];
        if (slots[0] >= 0 && uint32_t(slots[0]) < values->m_PositionCount)
            values->m_PositionValues.Get()[slots[0]] = x.t;
        if (slots[1] >= 0 && uint32_t(slots[1]) < values->m_QuaternionCount)
            values->m_QuaternionValues.Get()[slots[1]] = x.q;
        if (slots[2] >= 0 && uint32_t(slots[2]) < values->m_ScaleCount)
            values->m_ScaleValues.Get()[slots[2]] = x.s;
    }
}
} // namespace gaitwork
