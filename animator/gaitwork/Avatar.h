#pragma once
// The avatar constant (skeleton, its reference pose, an optional human and
// an optional root-motion bone, with the node maps between them) and the
// per-Animator blocks around it: the frame input, the persistent memory,
// the scratch workspace, the output, and the sampling memories of the
// controller's clips.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/AnimationSet.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/MuscleClip.h"
#include "animator/gaitwork/OffsetPtr.h"
#include "animator/gaitwork/RootMotion.h"
#include "animator/gaitwork/Skeleton.h"
#include "animator/gaitwork/StateMachine.h"
#include "animator/gaitwork/ValueArray.h"
#include <cstdint>

class StateMachineBehaviourDispatch;

namespace gaitwork
{
struct ControllerMemory;
struct ControllerWorkspace;

struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose; // stored, not read by the evaluation
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray; // humanoid node -> avatar node, -1 none
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray; // avatar node -> humanoid node, -1 none
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray; // root-motion node -> avatar node

    bool isHuman() const { return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->m_Count > 0; }
};

struct AvatarInput
{
    GotoStateRequest* m_GotoStateInfos = nullptr; // one per layer, owned
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetNormalizedTime = 1.0f;
    float m_PivotScale = 1.0f;
    bool m_FeetStabilisation = false;
    bool m_FullPoseRetarget = false;
    bool m_LinearVelocityBlending = false;
    StateMachineBehaviourDispatch* m_BehaviourDispatch = nullptr; // not owned
};

struct alignas(16) AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

struct alignas(16) AvatarWorkspace
{
    // The humanoid skeleton poses A, B and C.
    SkeletonPose* m_BodySkeletonPoseA = nullptr;
    SkeletonPose* m_BodySkeletonPoseB = nullptr;
    SkeletonPose* m_BodySkeletonPoseC = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseWsA = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseWsB = nullptr;
    HumanPose* m_HumanPoseWs = nullptr;
    ControllerWorkspace* m_ControllerWorkspace = nullptr;
    void* m_Reserved = nullptr;
    xform m_AvatarX; // the avatar transform moved by this frame's root motion
    float4 m_FootSpeedMax = float4(0.0f, 0.0f, 0.0f, 0.0f);
    bool m_FeetCorrection = false;
};

struct AvatarOutput
{
    ValueArray* m_DynamicValuesOutput = nullptr;
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    RootMotionRecord* m_MotionOutput = nullptr;
    HumanPose* m_HumanPoseBaseOutput = nullptr; // body pose
    HumanPose* m_HumanPoseOutput = nullptr;     // full pose
};

struct ClipMemorySet
{
    uint32_t m_Count = 0;
    ClipMemory** m_ClipMemory = nullptr;
    ClipOutput* m_ClipOutput = nullptr;
};

AvatarConstant* NewAvatarConstant(memory::Allocator& alloc);
// Any part may be null. The node maps are derived here.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& alloc);
// Frees the node maps and the constant; the parts are not owned.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc);

// Checks what the evaluation takes on trust of a constant that came from
// outside: the skeletons and the human, the skeleton poses against their
// skeletons, every node-map entry and the root-motion bone index. A bad
// record is dropped (its pointer cleared, or the entry set to -1) and
// reported as a warning with the instance ID. Answers the number dropped.
uint32_t ValidateAvatarConstant(AvatarConstant& constant, int instanceID);

AvatarInput* CreateAvatarInput(const AvatarConstant* constant, memory::Allocator& alloc);
AvatarInput* NewAvatarInput(memory::Allocator& alloc, size_t alignment);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& alloc);

AvatarMemory* CreateAvatarMemory(const AvatarConstant* constant, memory::Allocator& alloc);
AvatarMemory* NewAvatarMemory(memory::Allocator& alloc, size_t alignment);
void FreeBlock(void* block, memory::Allocator& alloc);

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc);

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy, memory::Allocator& alloc);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc);

ClipMemorySet* CreateClipMemorySet(const AnimationSet* set, bool useBoundCurveCounts, memory::Allocator& alloc);
void DestroyClipMemorySet(ClipMemorySet* set, memory::Allocator& alloc);

// Old data named m_AvatarSkeleton "m_Skeleton" and m_AvatarSkeletonPose
// "m_SkeletonPose".
void RegisterAvatarConstantRenames();
} // namespace gaitwork
