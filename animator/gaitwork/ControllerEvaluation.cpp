// The top of one Animator's controller evaluation: every layer mixed into
// the avatar output, the velocities, the pivot between the feet and the
// avatar's next transform; and the motion applied to the avatar's transform.
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/ControllerEvaluationInternal.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/RootMotion.h"
#include "animator/gaitwork/ValueArray.h"
#include <algorithm>

namespace gaitwork
{
// Mixes a controller's layers from the bottom up into one output and turns the blended motion into
// the avatar's next transform. EvaluateControllerLayers runs each layer into a shared layer
// result, then mixes its values, root motion and human pose before the next layer reuses that
// result. A mask of slots still at their default travels through the loop and decides at the end
// which values are filled from the defaults. For a humanoid the feet then correct the motion
// around a pivot kept from the previous evaluation. ApplyRootMotionToAvatar later commits the
// motion from the output's velocities.
void MixLayerRootMotion(const RootMotionRecord& layer, uint32_t layerIndex, bool additive, RootMotionRecord& output,
                        bool motionParts, bool humanoid, const HumanPoseMask& mask, float weight)
{
    if (layerIndex == 0)
        output = layer;
    else if (weight > 0.0f && !additive)
        BlendRootMotionRecords(output, layer, motionParts, humanoid, mask, weight);
}

// Layer 0 is copied through its mask at full strength, whatever its weight or mode. Higher layers
// are mixed into the full pose, but reach the body pose only when their mask includes the root, so
// a layer for the arms alone leaves the body pose untouched.
void MixLayerHumanPose(const Human& human, const HumanPose& layer, const HumanPoseMask& mask, uint32_t layerIndex,
                       bool additive, HumanPose& fullPose, HumanPose& bodyPose, float weight)
{
    if (layerIndex == 0)
    {
        HumanPoseMaskedCopy(bodyPose, layer, mask);
        HumanPoseMaskedCopy(fullPose, layer, mask);
        return;
    }
    // Written as a negated comparison so that a NaN weight is turned away as well.
    if (!(weight > 0.0f))
        return;
    // The mask is copied because the hand bits are cleared for this avatar only; a hand the avatar
    // does not have must not be mixed.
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
    // Each slot starts out as still default, and the layers clear the slots they write.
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
        // The smaller count is used, as the weights live in the memory block and the layers in the
        // constant.
        for (uint32_t i = 0; i < std::min(controller->m_LayerCount, memory->m_LayerCount); ++i)
        {
            const LayerConstant* layer = LayerAt(*controller, i);
            if (layer->m_StateMachineIndex == kNoStateMachine || layer->m_StateMachineIndex >= memory->m_StateMachineCount)
                continue;
            // The base layer plays at full weight and its stored weight is not read. Above it, the
            // layer weight is multiplied by the automatic weight of its motion set: 0.5 and 0.8
            // give 0.4. A motion set the memory does not have gives 0.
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
            // Runs even when the weight is 0. Only layer 0 is offered the final value output, so
            // only it can come back as direct, with its values already in place.
            const uint32_t leaves = EvaluateLayer(bindings, input, i, result, avatarMemory, avatarWorkspace,
                                                  i == 0 ? output.m_DynamicValuesOutput : nullptr, clipMemories, direct);
            // This has to happen before the mask is used below, so that slots the layer may not
            // write count as untouched.
            if (animationSet != nullptr && animationSet->m_LayerValueMasks != nullptr && i < animationSet->m_LayerCount &&
                animationSet->m_LayerValueMasks[i] != nullptr)
                AndValueArrayMask(workspace->m_LayerMask, animationSet->m_LayerValueMasks[i]);
            const bool additive = layer->m_LayerBlendingMode == kLayerBlendingModeAdditive;
            if (i == 0 && direct)
            {
                // No blend is needed, so the default mask is simply the opposite of the layer
                // mask: slots written 1, 0, 1 leave 0, 1, 0 still default.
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
                // Without a table of flags each layer may contribute its motion parts. They are
                // mixed in generic mode only; humanoid mode goes by the body mask instead.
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
                    // The poses are not reset before the loop, so without this they would still
                    // show the previous evaluation.
                    HumanPoseClear(*output.m_HumanPoseOutput);
                    HumanPoseClear(*output.m_HumanPoseBaseOutput);
                }
            }
        }
        // Runs after the last layer, since any layer may still claim a slot, and before the
        // gather, which reads the finished values into the controller's parameters.
        ValueArrayMaskedCopy(bindings.m_DefaultValues, output.m_DynamicValuesOutput, workspace->m_StillDefaultMask);
        if (animationSet != nullptr && animationSet->m_ParameterMap != nullptr)
            ValueArrayGather(bindings.m_BoundValues, output.m_DynamicValuesOutput, controller->m_Values.Get(),
                             memory->m_Values.Get(), animationSet->m_ParameterMap);
    }

    if (motion == nullptr)
        return;
    motion->m_DeltaTime = input.m_DeltaTime;
    // The record holds the motion of the whole step at this point and is turned into a rate: 0.1
    // in 0.02 seconds becomes 5 per second. A step of zero length gives zero velocity instead of a
    // division by zero.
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
    // Moves the avatar so that last time's pivot stays where it was. The drift is measured against
    // the same point between the feet in their previous position, and only x and z are corrected,
    // so height is left alone. The first evaluation has no stored pivot to compare with.
    if (!avatarMemory.m_FirstEval)
    {
        const float4 between = motion->m_PrevLeftFootX.t +
                               (motion->m_PrevRightFootX.t - motion->m_PrevLeftFootX.t) * avatarMemory.m_PivotWeight;
        const float4 drift = avatarMemory.m_Pivot - between;
        const float c = input.m_PivotScale * motion->m_PivotXZWeight;
        delta.t = delta.t + quatRotate(delta.q, float4(drift.x * c, 0.0f, drift.z * c, 0.0f) * delta.s);
        // Stores the correction in the velocities too, because ApplyRootMotionToAvatar rebuilds
        // its step from them.
        VelocityFromDisplacement(*motion, delta.t);
    }
    // The pivot leans towards the slower foot. Speeds of 3 left and 1 right give a share of 0.75
    // and d = 0.25, so at full pivot weight the pivot lies three quarters of the way to the right
    // foot. With both feet still it sits in the middle.
    const float sum = left + right;
    float d = 0.0f;
    if (sum > 0.0f)
    {
        const float share = std::max(left / sum, 0.0f);
        d = share > 1.0f ? 0.5f : share - 0.5f;
    }
    // Must follow the drift correction above, which needs the weight and pivot of the previous
    // evaluation.
    avatarMemory.m_PivotWeight = 0.5f + d * motion->m_PivotXZWeight;
    avatarMemory.m_Pivot = leftGoal.t + (rightGoal.t - leftGoal.t) * avatarMemory.m_PivotWeight;

    const float k = bindings.m_Avatar->isHuman() ? bindings.m_Avatar->m_Human->m_Scale : 1.0f;
    const xform& x = avatarMemory.m_AvatarX;
    // The result goes to the workspace; the transform in the memory stays as it was until the
    // motion is applied.
    avatarWorkspace.m_AvatarX.t = x.t + quatRotate(x.q, delta.t * k * x.s);
    avatarWorkspace.m_AvatarX.q = quatNormalize(quatMul(x.q, delta.q));
    avatarWorkspace.m_AvatarX.s = x.s * delta.s;
}

// Does nothing without a motion output. Each call advances the stored transform by one step, so
// calling it twice for one evaluation moves the avatar twice.
void ApplyRootMotionToAvatar(const AvatarConstant* avatar, const AvatarInput*, const AvatarOutput& output,
                             AvatarMemory& avatarMemory, const AvatarWorkspace*)
{
    if (output.m_MotionOutput == nullptr)
        return;
    const xform delta = DeltaFromVelocities(*output.m_MotionOutput);
    const float k = avatar != nullptr && avatar->isHuman() ? avatar->m_Human->m_Scale : 1.0f;
    xform& x = avatarMemory.m_AvatarX;
    // Translation is worked out from the old rotation and scale, so it has to come before both are
    // updated. A step of 0.1 with human scale 0.9 and avatar scale 2 moves 0.18.
    const float4 t = delta.t * k * x.s;
    x.t = x.t + quatRotate(x.q, t);
    x.q = quatNormalize(quatMul(x.q, delta.q));
    x.s = x.s * delta.s;
}
} // namespace gaitwork
