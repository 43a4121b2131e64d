#pragma once
#include "animation/GenericAnimationBinding.h"
#include "animator/AvatarPlayback.h"
#include "animator/StateMachineBehaviourDispatch.h"
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include "core/memory/DynamicArray.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "serialize/ObjectTransfers.h"
#include <type_traits>
#include "core/threads/JobScheduler.h"
#include "scene/Behaviour.h"
#include "scene/PPtr.h"
#include "scene/UserList.h"
#include <string>
#include <vector>

class AnimationClip;
class Avatar;
class MonoBehaviour;
class Renderer;
class RuntimeAnimatorController;
class Transform;

namespace QuarnEngine
{
struct AnimatorStateInfo;
}

// The transform that plays the avatar's root: the first of the best-scoring
// candidates (depth-first) under and including start; null when none scores.
Transform* SearchAvatarRoot(const gaitwork::Skeleton& skeleton, Transform& start, bool fullHierarchy);
// Child comparisons made by the last root search (diagnostics).
int GetLastAvatarRootSearchComparisons();

// The record of "OnAnimatorMoveBuiltin": a receiver that moves the object
// itself (a physics body) sets handled.
struct AnimatorMoveBuiltinData
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight;
    bool handled;
};

// The run-time blocks of an Animator bound to its avatar and controller.
struct AnimatorBindingSet
{
    const gaitwork::AvatarConstant* avatarConstant = nullptr;
    gaitwork::AvatarInput* input = nullptr;
    gaitwork::AvatarOutput* output = nullptr;
    gaitwork::AvatarMemory* avatarMemory = nullptr;
    gaitwork::AvatarWorkspace* avatarWorkspace = nullptr;
    const gaitwork::ControllerConstant* controllerConstant = nullptr;
    gaitwork::ClipMemorySet* clipMemories = nullptr;
    GenericBindingSet* controllerBindings = nullptr;
    AvatarBindingSet* avatarBindings = nullptr;
    const AnimationSetBindings* animationSet = nullptr;
    uint32_t memorySize = 0;
    bool ownsAvatarConstant = false;
    JobFence bindingFence;
};

// Drives a game object's transform hierarchy and bound properties from a
// controller asset and an optional avatar, evaluated by the skeletal
// animation library in job groups of the animator manager.
class Animator : public Behaviour, public IStateMachineBehaviourSender
{
    QUARN_DECLARE_OBJECT(Animator, Behaviour)
public:
    enum { kTransferVersion = 3 };
    enum AnimatorCullingMode
    {
        kCullNone = 0,
        kCullOutput = 1,
        kCullAll = 2,
    };
    enum AnimatorUpdateMode
    {
        kUpdateNormal = 0,
        kUpdatePhysics = 1,
        kUpdateUnscaled = 2,
    };
    enum
    {
        kPhaseRootMotion = 2,
        kPhaseIK = 4,
    };
    // Event the Animator sends through its own event callbacks when its
    // bindings go away.
    enum { kEventBindingsCleared = 3 };

    Animator(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Animator() override;

    // Class hooks: message handlers, the animator manager, the library's name
    // tables and the display-name lists.
    static void InitializeClass();
    static void CleanupClass();
    // The humanoid display-name lists (92 muscle names, 54 bone names).
    static void StaticInitialize();
    static void StaticDestroy();
    static const std::vector<std::string>* GetMuscleDisplayNames();
    static const std::vector<std::string>* GetBoneDisplayNames();

    void ReleaseBeforeDelete() override;
    void AfterLoad(int loadMode) override;
    void CheckConsistency() override {}
    void ResetToDefaults() override;
    void Deactivate(Quarn::DeactivateOperation operation) override;
    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // --- life cycle and messages ---
    void OnTransformChanged(int flags);
    void UpdateManagerMembership();
    void RefreshRenderers();
    static void OnRendererEvent(void* userData, Object* renderer, int event);
    bool AnyRendererVisible() const;
    // Stores the visibility; an Animator that becomes visible while the world
    // plays is updated at once.
    void SetVisible(bool visible);

    // --- state ---
    bool IsInitialized() const;
    bool HasController() const { return m_Controller.GetInstanceID() != 0; }
    Avatar* GetAvatar() const;
    RuntimeAnimatorController* GetController() const;
    const gaitwork::AvatarConstant* GetAvatarConstantBound();
    bool IsHumanoid() const;
    // Culling mode 0 always counts as visible.
    bool IsVisible() const { return m_Visible || m_CullingMode == kCullNone; }
    bool EvaluatesStateMachinesOnWorker() const { return m_EvaluateOnWorker; }
    int GetFrameListIndex() const { return m_FrameListIndex; }
    int GetPhysicsListIndex() const { return m_PhysicsListIndex; }
    void SetFrameListIndex(int index) { m_FrameListIndex = index; }
    void SetPhysicsListIndex(int index) { m_PhysicsListIndex = index; }
    AnimatorBindingSet& GetBindingSet() { return m_BindingSet; }
    const dynamic_array<Renderer*>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<Renderer*>& GetAnimatedRenderers() const { return m_AnimatedRenderers; }
    const dynamic_array<AnimationClip*>& GetClips() const { return m_Clips; }
    int GetEvaluationPhase() const { return m_EvaluationPhase; }
    // How often a write-back job wrote this Animator's values (diagnostics).
    uint32_t GetWriteBackCount() const { return m_WriteBackCount; }
    uint32_t GetLayerCount() const;
    Transform* GetAvatarRoot() const { return m_AvatarRoot; }

    // --- binding ---
    void Rebind();
    void ClearBindings();
    void BindAvatar(const gaitwork::AvatarConstant* constant);
    void BindGeneric(const gaitwork::ControllerConstant* controller, const AnimationSetBindings* animationSet);
    void UnbindAll();
    Transform* FindAvatarRoot();
    void FillClipList();
    void CreateStateMachineBehaviours();
    void ReleaseStateMachineBehaviours();
    void CollectAnimatedRenderers();

    // --- the update pass ---
    bool Prepare();
    void SetDeltaTime(float delta);
    void EvaluateStateMachines();
    void EvaluateController();
    void FireAnimationEvents();
    void ApplyRootMotion();
    void BuiltinMove();
    void OnAnimatorIK(int layer);
    void RunRetarget();
    void RunIK();
    void WriteBack();
    // The avatar output's skeleton pose once the write-back made it ready.
    const gaitwork::SkeletonPose* GetSkeletonPose() const;
    // The ready pose (temporary null); without a ready one but with a pose
    // output, a temporary pose of the skeleton's default pose placed at the
    // avatar transform (also handed out as temporary); null without output.
    const gaitwork::SkeletonPose* GetSkeletonPose(gaitwork::SkeletonPose*& temporary);
    static void ReleaseSkeletonPose(gaitwork::SkeletonPose* temporary);
    // The animated-pose job: fills an AnimatedPoseJobRecord's matrices, drops
    // its skin-data reference and frees it.
    static void ComputeAnimatedPose(void* record);

    // --- recording and playback ---
    enum { kRecorderNone = 0, kRecorderPlayback = 1, kRecorderRecording = 2 };
    // Records the state with speed x delta while recording forwards.
    void RecordFrame(float delta);
    // Restores the recorded state of time t; the rest up to t becomes the
    // delta of the next evaluation.
    void SeekPlayback(float t);
    // Turns a state of separate blocks into one block.
    void MakeStateSingleBlock();
    AvatarPlayback& GetRecorder() { return m_Recorder; }
    int GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderMode(int mode) { m_RecorderMode = mode; }
    float GetPlaybackTime() const { return m_PlaybackTime; }
    float GetPlaybackRemainder() const { return m_PlaybackRemainder; }
    bool SendStateMachineBehaviourMessages(int32_t mask);
    bool GetLayerStateInfo(int layer, int which, QuarnEngine::AnimatorStateInfo& info) const;
    bool GetLayerStateInfoMatching(int layer, uint32_t stateID, QuarnEngine::AnimatorStateInfo& info) const;

    // --- root motion and target matching ---
    void MatchTarget(const gaitwork::float4& q, const gaitwork::float4& s, float h, gaitwork::float4& deltaPosition,
                     gaitwork::float4& deltaRotation);
    bool IsMatchInterrupted() const;
    // Arms target matching: the body part reaches the target by endTime in
    // the state with stateID (state time units of layer 0).
    void SetTarget(uint32_t stateID, float startTime, float endTime, int part, const Vector3f& position,
                   const Quaternionf& rotation, const Vector3f& positionWeights, float rotationWeight);
    bool IsMatching() const { return m_MatchStartTime >= 0.0f; }

    // IStateMachineBehaviourSender
    bool IsSenderActive() const override { return IsInitialized(); }
    const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const BehaviourRangeMap& GetBehaviourRangeMap() const override;
    Object* GetSenderObject() const override { return const_cast<Animator*>(this); }
    Animator* GetAnimator() { return this; }

    // Root-motion results of the last controller step.
    gaitwork::float4 m_DeltaPosition = gaitwork::float4(0, 0, 0, 0);
    gaitwork::float4 m_DeltaRotation = gaitwork::kQuatIdentity;
    gaitwork::float4 m_Velocity = gaitwork::float4(0, 0, 0, 0);
    gaitwork::float4 m_AngularVelocity = gaitwork::float4(0, 0, 0, 0);
    gaitwork::float4 m_PivotPosition = gaitwork::float4(0, 0, 0, 0);
    gaitwork::float4 m_BodyPosition = gaitwork::float4(0, 0, 0, 0);
    gaitwork::float4 m_BodyRotation = gaitwork::kQuatIdentity;

    // Stored fields.
    int m_CullingMode = kCullNone;
    int m_UpdateMode = kUpdateNormal;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    float m_Speed = 1.0f;
    bool m_FireEvents = true;

private:
    void ClearRenderers();
    void CollectRenderers(Transform& transform);
    void ReleaseBindingBlocks();
    bool IsSharedBehaviour(Object* object) const;
    const gaitwork::StateMachineMemory* LayerMachineMemory(int layer, const gaitwork::StateMachineConstant** constant) const;

    int m_FrameListIndex = -1;
    int m_PhysicsListIndex = -1;
    bool m_Visible = false;
    int m_EvaluationPhase = 0;
    uint32_t m_WriteBackCount = 0;
    gaitwork::memory::GaitworkAllocator m_Allocator{kMemAnimation};
    AnimatorBindingSet m_BindingSet;
    gaitwork::memory::ChainedAllocator m_GenericBindingBlock{0x40000};
    Transform* m_AvatarRoot = nullptr;
    std::vector<const gaitwork::ClipMuscleConstant*> m_ClipConstants;

    // Target matching.
    float m_MatchStartTime = -1.0f;
    uint32_t m_MatchStateID = 0xFFFFFFFFu;
    gaitwork::float4 m_MatchPosition = gaitwork::float4(0, 0, 0, 0);
    gaitwork::float4 m_MatchRotation = gaitwork::kQuatIdentity;
    gaitwork::float4 m_MatchPositionWeights = gaitwork::float4(1, 1, 1, 0);
    float m_MatchRotationWeight = 0.0f;
    bool m_MatchInterrupted = false;

    dynamic_array<Renderer*> m_Renderers{kMemAnimation};
    dynamic_array<Renderer*> m_AnimatedRenderers{kMemAnimation};
    dynamic_array<PPtr<MonoBehaviour>> m_Behaviours{kMemAnimation};
    bool m_EvaluateOnWorker = true;
    UserListNode m_AvatarUserNode;
    UserListNode m_ControllerUserNode;
    int m_RecorderMode = 0;
    AvatarPlayback m_Recorder;
    float m_PlaybackTime = 0.0f;
    float m_PlaybackRemainder = 0.0f;
    dynamic_array<AnimationClip*> m_Clips{kMemAnimation};
};

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", 0x800000);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
    {
        // Version 2 stored whether the Animator steps with physics.
        if (transfer.IsVersionAtMost(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kUpdatePhysics : kUpdateNormal;
        }
    }
}
