// The Animator's part of the update pass: preparing, the frame's time, the
// state machines, the animation events, and the output stages (retarget, IK
// and the write-back).
#include "animator/Animator.h"
#include "animation/AnimationClip.h"
#include "animation/AnimationEvent.h"
#include "animator/AnimatorInternal.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/Skeleton.h"
#include "scriptapi/engine/EngineClasses.h"
#include <cmath>

using namespace gaitwork;
using namespace animatorimpl;

namespace
{
// Unlike a comparison with zero, this is also true for -0.0, so a direction of negative zero still
// counts as backwards.
bool SignBit(float f) { return std::signbit(f); }
} // namespace

// Binds on first use or after the bindings were dropped. A false result means the animator still
// cannot be evaluated, and the later stages must skip it.
bool Animator::Prepare()
{
    if (!IsInitialized())
        Rebind();
    return IsInitialized();
}

// Sets the time step of the evaluation, and while playing back or rewinding restores recorded
// state first. Needs an initialized animator, since input and avatarMemory are used without a
// check.
void Animator::SetDeltaTime(float delta)
{
    AvatarInput* input = m_BindingSet.input;
    const bool rewinding = m_RecorderMode == kRecorderRecording && m_Speed < 0.0f;
    // Recording at a negative speed walks back through the recorded frames: from time 2.0 at speed
    // -1, a delta of 0.1 seeks to 1.9.
    if (rewinding)
        SeekPlayback(m_Recorder.CurrentFrameTime() + m_Speed * delta);
    else
        input->m_DeltaTime = m_Speed * delta;
    if (m_RecorderMode == kRecorderPlayback || rewinding)
    {
        // The restored frame may lie before the wanted time, so only the gap is evaluated: a frame
        // at 1.88 for a seek to 1.9 leaves 0.02. It is then cleared so that it is used once.
        input->m_DeltaTime = m_PlaybackRemainder;
        m_PlaybackRemainder = 0.0f;
    }
    // Fetched after the seek, which can replace the whole avatar memory.
    ControllerMemory* memory = m_BindingSet.avatarMemory->m_ControllerMemory.Get();
    if (memory != nullptr && memory->m_FirstEval == 0 && delta != 0.0f)
        memory->m_FirstEval = 1;
    input->m_LinearVelocityBlending = m_LinearVelocityBlending;
}

void Animator::EvaluateStateMachines()
{
    AnimatorBindingSet& set = m_BindingSet;
    StateMachineBehaviourDispatch dispatch(*this);
    // The dispatch lives on this stack frame, so the pointer must be cleared again before
    // returning.
    set.input->m_BehaviourDispatch = &dispatch;
    gaitwork::EvaluateStateMachines(set.avatarConstant, *set.input, set.output, *set.avatarMemory, *set.avatarWorkspace,
                                    set.controllerConstant, m_ClipConstants.data());
    set.input->m_BehaviourDispatch = nullptr;
}

// Fires the events of each clip the evaluation recorded, with the state and weight the clip was
// played with.
void Animator::FireAnimationEvents()
{
    if (!m_FireEvents)
        return;
    if (m_Clips.empty())
        FillClipList();
    // An event can run script code that tears the animator down, so initialization and the
    // workspace are checked again for each record.
    for (uint32_t i = 0; IsInitialized(); ++i)
    {
        const ControllerWorkspace* workspace = m_BindingSet.avatarWorkspace->m_ControllerWorkspace;
        if (workspace == nullptr || i >= workspace->m_FiredClipCount)
            break;
        // Copied, because the handlers called below may release the workspace that holds it.
        const FiredClipRecord record = workspace->m_FiredClips[i];
        if (record.m_ClipIndex < 0 || size_t(record.m_ClipIndex) >= m_Clips.size())
            continue;
        AnimationClip* clip = m_Clips[size_t(record.m_ClipIndex)];
        if (clip == nullptr || !clip->HasEvents())
            continue;
        QuarnEngine::AnimatorStateInfo info = {};
        GetLayerStateInfoMatching(record.m_LayerIndex, record.m_StateID, info);
        AnimatorClipInfo clipInfo;
        clipInfo.clipInstanceID = clip->GetInstanceID();
        clipInfo.weight = record.m_Weight;
        // The sign of the direction tells the clip whether the interval from previous to current
        // time was played backwards.
        clip->FireAnimationEvents(*this, &info, &clipInfo, record.m_FirstFrame != 0, SignBit(record.m_Direction),
                                  record.m_PreviousTime, record.m_CurrentTime);
    }
}

// ---------------------------------------------------------------------------
// Output stages

void Animator::RunRetarget()
{
    AnimatorBindingSet& set = m_BindingSet;
    if (!IsInitialized())
        return;
    EvaluateRetarget(set.avatarConstant, *set.input, *set.output, *set.avatarMemory, *set.avatarWorkspace,
                     set.controllerConstant);
}

// Runs after the goals have been set by callbacks, and only if the workspace marks IK as pending.
void Animator::RunIK()
{
    AnimatorBindingSet& set = m_BindingSet;
    if (!IsInitialized())
        return;
    ControllerWorkspace* workspace = set.avatarWorkspace->m_ControllerWorkspace;
    if (workspace == nullptr || !workspace->m_IKPending)
        return;
    EvaluateIK(set.avatarConstant, set.input, *set.output, *set.avatarMemory, *set.avatarWorkspace,
               set.controllerConstant, workspace->m_IKFirstPass);
    // IK changes the human pose, so the skeleton pose is derived from it once more before
    // WriteBack reads it.
    EvaluateSkeletonPose(set.avatarConstant, set.input, *set.output, *set.avatarMemory, *set.avatarWorkspace,
                         set.controllerConstant);
}

// Puts the evaluated values into the scene's transforms, or into a skeleton pose in memory if
// there is no transform hierarchy.
void Animator::WriteBack()
{
    AnimatorBindingSet& set = m_BindingSet;
    if (!IsInitialized())
        return;
    ControllerWorkspace* workspace = set.avatarWorkspace->m_ControllerWorkspace;
    if (workspace == nullptr || !workspace->m_WriteBackPending)
        return;
    // Cleared up front, so a second call without a new evaluation writes nothing.
    workspace->m_WriteBackPending = false;
    ++m_WriteBackCount;
    const AvatarConstant* avatar = set.avatarConstant;
    const ValueArray* values = set.output->m_DynamicValuesOutput;
    if (m_HasTransformHierarchy)
    {
        // The humanoid skeleton goes first and the curve values second, so a transform bound by
        // both ends with the curve's value.
        if (avatar->isHuman() && set.avatarBindings != nullptr && set.output->m_SkeletonPoseOutput != nullptr)
            AnimatorBinder::WriteSkeletonPose(*set.avatarBindings, *set.output->m_SkeletonPoseOutput);
        if (set.controllerBindings != nullptr && values != nullptr)
            AnimatorBinder::WriteTransformValues(*set.controllerBindings, *values, m_AvatarRoot);
        return;
    }
    const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    SkeletonPose* pose = set.output->m_SkeletonPoseOutput;
    if (skeleton == nullptr || pose == nullptr || values == nullptr || set.controllerBindings == nullptr)
        return;
    // For a human avatar the nodes of the human skeleton are passed along as a map; other avatars
    // pass none.
    const int32_t* humanNodes = avatar->isHuman() ? avatar->m_HumanSkeletonReverseIndexArray.Get() : nullptr;
    ValuesToSkeletonPose(skeleton, avatar->m_AvatarSkeletonPose.Get(), values,
                         set.controllerBindings->valueMask.m_NodeSlots, pose, humanNodes, 0);
    // A non-human root takes the avatar's transform before the global pass carries it down to the
    // children.
    if (!avatar->isHuman() && pose->m_Count > 0)
        pose->m_X.Get()[0] = set.avatarMemory->m_AvatarX;
    SkeletonPoseComputeGlobal(skeleton, pose, pose);
    // Set last, when the pose is complete, as both GetSkeletonPose overloads return it directly
    // from then on.
    set.avatarMemory->m_SkeletonPoseOutputReady = true;
}
