#pragma once
// One Animator frame of the library: the state machine step, the
// evaluation of each layer from the leaves of its current and next state,
// the sampling of those leaves, and the mixing of the layers into the
// avatar output with the character's motion.
#include "animator/gaitwork/AnimationSet.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include <cstdint>

namespace gaitwork
{
// --- root motion records (LayerEvaluation.cpp) ---
// Zero speeds and weights, identity transforms from m_MotionX to m_TargetX;
// m_DeltaTime 0; m_PrevMotionX stays.
void ResetRootMotionRecord(RootMotionRecord& record);
// The parts the flags and the mask select; never m_DeltaTime nor m_PrevMotionX.
void CopyRootMotionRecordParts(RootMotionRecord& dst, const RootMotionRecord& src, bool generic, bool humanoid,
                               const HumanPoseMask& mask);
// Weighted sum of the selected parts; missing weight pulls rotations toward
// the identity.
void WeightedBlendRootMotionRecords(RootMotionRecord& dst, const RootMotionRecord* const* records, const float* weights,
                                    uint32_t count, bool generic, bool humanoid, const HumanPoseMask& mask);

// --- the state machine step (LayerEvaluation.cpp) ---
void EvaluateStateMachines(const AvatarConstant* avatar, const AvatarInput& input, AvatarOutput* output,
                           AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace,
                           const ControllerConstant* controller, const ClipMuscleConstant* const* clips);

// --- layers (LayerEvaluation.cpp) ---
uint32_t EvaluateLayer(const ControllerBindings& bindings, const AvatarInput& input, uint32_t layerIndex,
                       BlendingState& layerResult, AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace,
                       ValueArray* firstLeafOutput, ClipMemorySet& clipMemories, bool& singleLeafDirect);
void FreezeBlendingState(const BlendingState& source, BlendingState& destination, bool generic, bool humanoid,
                         const HumanPoseMask& mask);
void AddBlendingStateLeaf(const BlendingState& state, const ControllerBindings& bindings, uint32_t layerIndex,
                          uint32_t& leafCounter, AvatarWorkspace& avatarWorkspace, ValueArray* firstLeafOutput,
                          float weight);
bool BlendLeafValues(const ValueArray* defaults, const ValueArrayMask* layerMask, ValueArray** leafValues,
                     const float* weights, uint32_t count, ValueArray* result, ValueArray* stateValues,
                     ValueArrayMask* stateMask, ValueArray* firstLeafOutput, bool additive);
void BlendLeafRootMotion(RootMotionRecord* const* leaves, const float* weights, uint32_t count, RootMotionRecord& result,
                         RootMotionRecord* stateRecord, bool generic, bool humanoid, const HumanPoseMask& mask);
void BlendLeafHumanPoses(HumanPose* const* leaves, const float* weights, uint32_t count, HumanPose& result,
                         HumanPose* statePose);

// --- leaves (LeafEvaluation.cpp) ---
void EvaluateStateLeaves(const ControllerBindings& bindings, const AvatarInput& input, uint32_t layerIndex,
                         bool additive, bool nextState, uint32_t& leafCounter, ControllerMemory& controllerMemory,
                         AvatarWorkspace& avatarWorkspace, float stateWeight, ValueArray* firstLeafOutput,
                         ClipMemorySet& clipMemories);
void CopyClipValues(const ValueArray* defaults, const ClipOutput& sampled, const AnimationSetClip& clip,
                    uint32_t objectIDStride, ValueArray* destination, ValueArrayMask* leafMask, bool defaultFlag);
void FillClipStartStopValues(const ClipMuscleConstant& constant, const AnimationSetClip& clip,
                             const ValueArrayMask* leafMask, ValueArray* start, ValueArray* stop);
void ExtractRootMotionBoneMotion(const ControllerBindings& bindings, RootMotionRecord& record, ValueArray* values,
                                 AvatarWorkspace& avatarWorkspace);
void RebaseRootMotionBone(const ControllerBindings& bindings, const xform& motion, ValueArray* values, SkeletonPose* a,
                          SkeletonPose* b);

// --- the controller (ControllerEvaluation.cpp) ---
void EvaluateControllerLayers(const ControllerBindings& bindings, const AvatarInput& input, AvatarOutput& output,
                              AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, ClipMemorySet& clipMemories);
void MixLayerRootMotion(const RootMotionRecord& layer, uint32_t layerIndex, bool additive, RootMotionRecord& output,
                        bool motionParts, bool humanoid, const HumanPoseMask& mask, float weight);
void MixLayerHumanPose(const Human& human, const HumanPose& layer, const HumanPoseMask& mask, uint32_t layerIndex,
                       bool additive, HumanPose& fullPose, HumanPose& bodyPose, float weight);
void ApplyRootMotionToAvatar(const AvatarConstant* avatar, const AvatarInput* input, const AvatarOutput& output,
                             AvatarMemory& avatarMemory, const AvatarWorkspace* avatarWorkspace);

// --- the output stages of a humanoid avatar (AvatarOutputStages.cpp) ---
// The body and full poses into the world-space pose of the humanoid
// skeleton (full pose) and its local and global skeleton poses (workspace
// poses A and B); then the feet correction when a state asked for it.
void EvaluateRetarget(const AvatarConstant* avatar, const AvatarInput& input, AvatarOutput& output,
                      AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace, const ControllerConstant* controller);
// foot: 1 the left foot, 0 the right.
void StabilizeFoot(int foot, const AvatarConstant* avatar, const AvatarInput& input, AvatarMemory& avatarMemory,
                   AvatarWorkspace& avatarWorkspace, AvatarOutput& output);
void EvaluateIK(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput& output, AvatarMemory& avatarMemory,
                AvatarWorkspace& avatarWorkspace, const ControllerConstant* controller, bool firstPass);
void EvaluateSkeletonPose(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput& output,
                          AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace,
                          const ControllerConstant* controller);
// Generic values into a skeleton pose for nodes from firstNode that the map
// (when given) leaves to the values (entry -1); a -1 slot takes the default
// pose's part.
void ValuesToSkeletonPose(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                          const int32_t* nodeSlots, SkeletonPose* pose, const int32_t* nodeMap, uint32_t firstNode);
void SkeletonPoseToValues(const Skeleton* skeleton, const SkeletonPose* pose, const int32_t* nodeSlots,
                          ValueArray* values);
} // namespace gaitwork
