// The Animator's root motion and target matching, the state information
// they and the behaviour callbacks read, and the callbacks themselves: the
// move and IK messages to scripts and state machine behaviours.
#include "animator/Animator.h"
#include "animator/AnimatorInternal.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/RootMotion.h"
#include "animator/gaitwork/StateMachine.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/MessageIdentifier.h"
#include "scene/Object.h"
#include "scene/Transform.h"
#include "scriptapi/engine/EngineClasses.h"
#include <algorithm>

using namespace gaitwork;
using namespace animatorimpl;

namespace
{
// Messages a script component answers (its message mask).
enum
{
    // Tested against the game object's supported messages before the move message is delivered; a
    // set bit also suppresses the built-in move in ApplyRootMotion.
    kScriptReceivesAnimatorMove = 0x40,
    kScriptReceivesAnimatorIK = 0x80,
};
} // namespace

// ---------------------------------------------------------------------------
// The controller step and the state information

void Animator::EvaluateController()
{
    AnimatorBindingSet& set = m_BindingSet;
    // Cleared before the early returns, so an animator without a controller or without root motion
    // reports no movement instead of the last frame's values.
    m_DeltaPosition = float4(0, 0, 0, 0);
    m_Velocity = float4(0, 0, 0, 0);
    m_AngularVelocity = float4(0, 0, 0, 0);
    m_DeltaRotation = kQuatIdentity;
    if (!IsInitialized() || set.controllerBindings == nullptr)
        return;
    // With this flag the state machines run here, ahead of the layers, and no behaviour dispatch
    // is installed. Animator::EvaluateStateMachines is the variant that installs one for the
    // duration of the call.
    if (m_EvaluateOnWorker)
        gaitwork::EvaluateStateMachines(set.avatarConstant, *set.input, set.output, *set.avatarMemory,
                                        *set.avatarWorkspace, set.controllerConstant, m_ClipConstants.data());
    EvaluateControllerLayers(set.controllerBindings->valueMask, *set.input, *set.output, *set.avatarMemory,
                             *set.avatarWorkspace, *set.clipMemories);

    const AvatarConstant* avatar = set.avatarConstant;
    RootMotionRecord* motion = set.output->m_MotionOutput;
    const bool humanoid = avatar->isHuman() && avatar->m_Human->m_Skeleton->m_Count > 0;
    const AnimationSet* clips = set.animationSet != nullptr ? set.animationSet->animationSet : nullptr;
    // A non-human avatar has root motion if it names a root motion bone or if its clips carry root
    // motion curves; otherwise the deltas stay zero.
    const bool generic = !humanoid && (avatar->m_RootMotionBoneIndex != -1 || (clips != nullptr && clips->m_HasRootMotionCurves));
    if (motion == nullptr || (!humanoid && !generic))
        return;
    const xform& avatarX = set.avatarMemory->m_AvatarX;
    // Rotation and scale are copied here because avatarX is a reference into the state that
    // ApplyRootMotionToAvatar receives below. The deltas must use the orientation from the start
    // of the frame.
    const float4 q = quatNormalize(avatarX.q);
    const float4 s = avatarX.s;
    const float h = humanoid ? avatar->m_Human->m_Scale : 1.0f;
    float4 dp = DisplacementFromVelocity(*motion);
    float4 dq = RotationFromAngularVelocity(*motion);
    if (humanoid)
    {
        // The target's translation is brought to the avatar's size before MatchTarget reads it.
        // The later body position relies on the same scaled value and therefore does not multiply
        // by h again.
        motion->m_TargetX.t = motion->m_TargetX.t * h;
        MatchTarget(q, s, h, dp, dq);
        m_MatchInterrupted = false;
    }
    // The displacement is kept in unscaled avatar units until here. With dp.x = 0.5, a scale of 2
    // and h = 0.9, the local step is 0.9, which q then turns into world space.
    m_DeltaPosition = quatRotate(q, dp * s * h);
    m_DeltaRotation = quatNormalize(dq);
    m_Velocity = quatRotate(q, motion->m_Velocity * s * h);
    m_AngularVelocity = quatRotate(q, motion->m_AngularVelocity);
    ApplyRootMotionToAvatar(avatar, set.input, *set.output, *set.avatarMemory, set.avatarWorkspace);
    if (humanoid)
    {
        // Read again after the root motion was applied, so body and pivot are expressed relative
        // to the avatar's updated transform, not the one the deltas started from.
        const xform& x = set.avatarMemory->m_AvatarX;
        m_BodyPosition = x.t + quatRotate(x.q, motion->m_TargetX.t * x.s);
        m_BodyRotation = quatNormalize(quatNormalize(quatMul(x.q, motion->m_TargetX.q)));
        m_PivotPosition = x.t + quatRotate(x.q, x.s * (set.avatarMemory->m_Pivot * h));
    }
}

// Maps a layer to its state machine through the layer's machine index. Returns null for an
// uninitialized animator or an index out of range, and writes constant only when all checks pass,
// so callers preset it to null. They also test both pointers, since an array entry itself may be
// null.
const StateMachineMemory* Animator::LayerMachineMemory(int layer, const StateMachineConstant** constant) const
{
    const AnimatorBindingSet& set = m_BindingSet;
    if (!IsInitialized() || set.controllerConstant == nullptr || layer < 0 ||
        uint32_t(layer) >= set.controllerConstant->m_LayerCount)
        return nullptr;
    const LayerConstant* layerConstant = set.controllerConstant->m_LayerArray.Get()[layer].Get();
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= set.controllerConstant->m_StateMachineCount)
        return nullptr;
    const ControllerMemory* memory = set.avatarMemory->m_ControllerMemory.Get();
    if (layerConstant->m_StateMachineIndex >= memory->m_StateMachineCount)
        return nullptr;
    *constant = set.controllerConstant->m_StateMachineArray.Get()[layerConstant->m_StateMachineIndex].Get();
    return memory->m_StateMachineMemory.Get()[layerConstant->m_StateMachineIndex].Get();
}

// Reads one of a layer's states: which is 0 for the current state, 1 for the next and 2 for the
// exit state. Returns false without touching info when that state does not exist.
bool Animator::GetLayerStateInfo(int layer, int which, QuarnEngine::AnimatorStateInfo& info) const
{
    const StateMachineConstant* machine = nullptr;
    const StateMachineMemory* memory = LayerMachineMemory(layer, &machine);
    if (memory == nullptr || machine == nullptr)
        return false;
    int32_t index;
    float time;
    float length;
    switch (which)
    {
    case 0:
        index = memory->m_CurrentStateIndex;
        time = memory->m_CurrentStatePreviousTime;
        length = memory->m_CurrentStateDuration;
        break;
    case 1:
        // A next state has meaning only during a transition; outside one its fields must not be
        // reported.
        if (!memory->m_InTransition)
            return false;
        index = memory->m_NextStateIndex;
        time = memory->m_NextStatePreviousTime;
        length = memory->m_NextStateDuration;
        break;
    case 2:
        index = memory->m_ExitStateIndex;
        // No running time is read for the exit state; it is reported as having played exactly once
        // through.
        time = 1.0f;
        length = memory->m_ExitStateDuration;
        break;
    default:
        return false;
    }
    // The index is signed and may be negative for "no state", so that is tested before the
    // unsigned comparison with the state count.
    if (index < 0 || uint32_t(index) >= machine->m_StateConstantCount)
        return false;
    const StateConstant* state = machine->m_StateConstantArray.Get()[index].Get();
    if (state == nullptr)
        return false;
    info.m_Name = int32_t(state->m_NameID);
    info.m_Path = int32_t(state->m_PathID);
    info.m_FullPath = int32_t(state->m_FullPathID);
    info.m_NormalizedTime = time;
    info.m_Length = length;
    info.m_Tag = int32_t(state->m_TagID);
    info.m_Loop = state->m_Loop ? 1 : 0;
    return true;
}

// Tries current, next and exit state in that order and stops at the first whose full path ID
// equals stateID. If the same state is both current and next, as in a transition to itself, the
// current one's time is reported.
bool Animator::GetLayerStateInfoMatching(int layer, uint32_t stateID, QuarnEngine::AnimatorStateInfo& info) const
{
    for (int which = 0; which < 3; ++which)
        if (GetLayerStateInfo(layer, which, info) && uint32_t(info.m_FullPath) == stateID)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Behaviour callbacks

bool Animator::SendStateMachineBehaviourMessages(int32_t mask)
{
    if (m_Behaviours.empty() || !IsInitialized())
        return false;
    const ControllerMemory* memory = m_BindingSet.avatarMemory->m_ControllerMemory.Get();
    // Nothing is sent until SetDeltaTime has seen a nonzero delta and set this flag.
    if (memory->m_FirstEval == 0)
        return false;
    StateMachineBehaviourDispatch dispatch(*this);
    bool sent = false;
    const ControllerConstant* controller = m_BindingSet.controllerConstant;
    // A behaviour may tear down or rebind the animator, so initialization is checked again in each
    // loop and the workspace is fetched anew for each machine.
    for (uint32_t i = 0; IsInitialized(); ++i)
    {
        const ControllerWorkspace* workspace = m_BindingSet.avatarWorkspace->m_ControllerWorkspace;
        if (workspace == nullptr || i >= workspace->m_StateMachineCount)
            break;
        const StateMachineOutput& output = *workspace->m_StateMachineOutput[i];
        for (uint32_t j = 0; j < controller->m_LayerCount && IsInitialized(); ++j)
        {
            const LayerConstant* layer = controller->m_LayerArray.Get()[j].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != i)
                continue;
            for (const StateOutput* state : {&output.m_Left, &output.m_Right})
            {
                // An undecided state counts as wanting no message, because its marker value is not
                // a set of bits to be masked.
                const int32_t bits = state->m_MessageBits == kStateMessagesUndecided ? 0 : (state->m_MessageBits & mask);
                QuarnEngine::AnimatorStateInfo info = {};
                // The state is looked up by ID in the layer's memory, so an output whose state is
                // no longer current, next or exit gets no callback.
                if (bits == 0 || !GetLayerStateInfoMatching(int(j), state->m_ID, info))
                    continue;
                // Each requested bit is delivered as its own message, from the lowest up to
                // kStateIK.
                for (int32_t bit = 1; bit <= kStateIK; bit <<= 1)
                    if ((bits & bit) != 0 && IsInitialized())
                        sent = dispatch.SendStateMessage(info, int32_t(j), bit) || sent;
            }
        }
    }
    return sent;
}

// ---------------------------------------------------------------------------
// Root motion and target matching

void Animator::SetTarget(uint32_t stateID, float startTime, float endTime, int part, const Vector3f& position,
                         const Quaternionf& rotation, const Vector3f& positionWeights, float rotationWeight)
{
    m_MatchStateID = stateID;
    m_MatchStartTime = startTime;
    m_MatchPosition = ToFloat4(position, 0.0f);
    m_MatchRotation = ToFloat4(rotation);
    m_MatchPositionWeights = ToFloat4(positionWeights, 0.0f);
    m_MatchRotationWeight = rotationWeight;
    if (m_BindingSet.input != nullptr)
    {
        m_BindingSet.input->m_TargetNormalizedTime = endTime;
        m_BindingSet.input->m_TargetIndex = part;
    }
}

// A match counts as interrupted once layer 0 starts a transition, leaves the requested state or
// has no readable state. The request may name the state by its name, path or full path ID, so all
// three are compared. Without an active match the answer is false.
bool Animator::IsMatchInterrupted() const
{
    if (m_MatchStartTime < 0.0f)
        return false;
    const StateMachineConstant* machine = nullptr;
    const StateMachineMemory* memory = LayerMachineMemory(0, &machine);
    if (memory == nullptr || machine == nullptr)
        return true;
    if (memory->m_InTransition)
        return true;
    const int32_t index = memory->m_CurrentStateIndex;
    if (index < 0 || uint32_t(index) >= machine->m_StateConstantCount)
        return true;
    const StateConstant* state = machine->m_StateConstantArray.Get()[index].Get();
    return state == nullptr || (state->m_NameID != m_MatchStateID && state->m_PathID != m_MatchStateID &&
                                state->m_FullPathID != m_MatchStateID);
}

// Bends this frame's displacement dp and rotation dq so that the chosen body part reaches the
// requested position and rotation at the end time. Both are in the units EvaluateController uses
// before scaling, and both stay unchanged while the match has not started.
void Animator::MatchTarget(const float4& q, const float4& s, float h, float4& dp, float4& dq)
{
    // The flag is only raised here, never lowered, so one set earlier still counts;
    // EvaluateController clears it after this call.
    if (IsMatchInterrupted())
        m_MatchInterrupted = true;
    if (!IsInitialized() || m_MatchStartTime < 0.0f)
        return;
    AnimatorBindingSet& set = m_BindingSet;
    RootMotionRecord& motion = *set.output->m_MotionOutput;
    // t and p are the rotation and position the avatar would have after this frame without
    // matching. The error is measured from there, so the clip's own motion is not corrected twice.
    const float4 t = quatNormalize(quatMul(q, dq));
    const float4 p = set.avatarMemory->m_AvatarX.t + quatRotate(q, dp * h * s);
    float n = 0.0f;
    float length = 1.0f;
    const StateMachineConstant* machine = nullptr;
    if (const StateMachineMemory* memory = LayerMachineMemory(0, &machine))
    {
        n = memory->m_CurrentStatePreviousTime;
        length = memory->m_CurrentStateDuration;
    }
    if (n < m_MatchStartTime)
        return;
    const float remaining = std::max(set.input->m_TargetNormalizedTime - n, 0.0f);
    // The share of the remaining error to remove this frame. With end time 0.8, current time 0.6,
    // a length of 2 seconds and a delta of 0.1, the step is 0.05 of the remaining 0.2, so c is
    // 0.25. At or past the end time, or for a state of zero length, the whole error is removed at
    // once.
    const float c = remaining == 0.0f ? 1.0f : (length != 0.0f ? (set.input->m_DeltaTime / length) / remaining : 1.0f);
    // An interrupted match has no later frames to spread over, so it finishes in this one.
    const float w = m_MatchInterrupted ? 1.0f : std::min(std::max(c, 0.0f), 1.0f);

    const int part = set.input->m_TargetIndex;
    float4 g = motion.m_TargetX.t;
    float4 hq = motion.m_TargetX.q;
    // An interrupted match aims with the pose as it is now instead of the motion record's target:
    // part 0 is the avatar's own origin, part 1 the pose's root, and parts 2 to 5 are goals 0 to
    // 3. If no pose exists, the record's target is kept.
    if (m_MatchInterrupted)
    {
        const HumanPose* pose = set.output->m_HumanPoseOutput;
        if (part == 0)
        {
            g = float4(0, 0, 0, 0);
            hq = kQuatIdentity;
        }
        else if (part == 1 && pose != nullptr)
        {
            g = pose->m_RootX.t;
            hq = pose->m_RootX.q;
        }
        else if (part >= 2 && part <= 5 && pose != nullptr)
        {
            g = pose->m_GoalArray[part - 2].m_X.t;
            hq = pose->m_GoalArray[part - 2].m_X.q;
        }
    }
    // Goals carry an axis rotation of their own, which must be included before their rotation is
    // compared with the requested one.
    if (part >= 2 && part <= 5)
        hq = quatNormalize(quatMul(hq, GoalAxisRotation(part - 2)));

    const float4 local = quatRotate(quatConj(t), m_MatchPosition - p);
    // The gap is divided by scale and h because EvaluateController multiplies dp by both
    // afterwards. With local.x = 1.5, g.x = 0.5, scale 1 and h = 2, d.x is 0.5, which becomes the
    // missing 1.0 again. The weights then limit it per axis.
    float4 d = float4((local.x / s.x - g.x) / h, (local.y / s.y - g.y) / h, (local.z / s.z - g.z) / h, 0.0f);
    d = d * m_MatchPositionWeights * w;
    d.w = 0.0f;
    // The correction was measured in the frame after dq, so it is rotated by dq before being added
    // to dp, which is in the frame before it.
    dp = dp + quatRotate(dq, d);

    float4 y = quatNormalize(quatMul(quatConj(hq), quatNormalize(quatMul(quatConj(t), m_MatchRotation))));
    // A quaternion and its negative are the same rotation; a positive w makes the blend from
    // identity take the shorter way.
    if (y.w < 0.0f)
        y = -y;
    // Blends linearly from identity and normalizes: a zero weight leaves dq alone, a full one
    // applies the entire correction.
    const float4 x = quatNormalize(kQuatIdentity + (y - kQuatIdentity) * (w * m_MatchRotationWeight));
    dq = quatNormalize(quatMul(dq, x));
    // The record is updated as well, because EvaluateController derives its velocities from it and
    // passes the output on to ApplyRootMotionToAvatar.
    VelocityFromDisplacement(motion, dp);
    AngularVelocityFromRotation(motion, dq);
    if (w >= 1.0f)
    {
        // A full step ends the request, so the following frames play without correction.
        m_MatchStartTime = -1.0f;
        m_MatchStateID = 0xFFFFFFFFu;
    }
}

// Moves the transform by this frame's motion, letting scripts and behaviours take over. Afterwards
// the avatar state adopts whatever transform resulted.
void Animator::ApplyRootMotion()
{
    Quarn::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    if (m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecording && m_Speed < 0.0f))
    {
        // Playing back: the transform comes from the restored state, not
        // from this frame's motion.
        const AvatarMemory* memory = m_BindingSet.avatarMemory;
        if (m_ApplyRootMotion)
        {
            const float4 position = memory != nullptr ? memory->m_AvatarX.t : float4(0, 0, 0, 0);
            const float4 rotation = memory != nullptr ? quatNormalize(memory->m_AvatarX.q) : kQuatIdentity;
            transform->SetPositionAndRotation(ToVector3(position), ToQuaternion(rotation));
        }
        GenericBindingSet* bindings = m_BindingSet.controllerBindings;
        const ValueArray* values = m_BindingSet.output != nullptr ? m_BindingSet.output->m_DynamicValuesOutput : nullptr;
        // Root transform curves are written after the position and rotation, so where they animate
        // the root they have the last word.
        if (bindings != nullptr && values != nullptr && m_AvatarRoot != nullptr &&
            AnimatorBinder::HasRootTransformCurves(*bindings, m_ApplyRootMotion))
            AnimatorBinder::WriteRootTransformValues(*bindings, *values, *m_AvatarRoot, m_ApplyRootMotion);
        return;
    }
    // BuiltinMove does nothing outside this phase; the bit is set before the messages so that a
    // handler can call it.
    m_EvaluationPhase |= kPhaseRootMotion;
    bool handled = false;
    // A script that receives the move message owns the movement, even if it then leaves the
    // transform alone.
    if ((owner->GetSupportedMessages() & kScriptReceivesAnimatorMove) != 0)
    {
        owner->DeliverMessage(kAnimatorMove);
        handled = true;
    }
    {
        ImmediateDestroyForbiddenScope forbid;
        if (SendStateMachineBehaviourMessages(kStateMove))
            handled = true;
    }
    // A callback may have uninitialized the animator, and the bindings are read only after this
    // check for the same reason.
    if (!handled && IsInitialized())
    {
        if (m_ApplyRootMotion)
            BuiltinMove();
        GenericBindingSet* bindings = m_BindingSet.controllerBindings;
        const ValueArray* values = m_BindingSet.output != nullptr ? m_BindingSet.output->m_DynamicValuesOutput : nullptr;
        if (bindings != nullptr && values != nullptr && m_AvatarRoot != nullptr &&
            AnimatorBinder::HasRootTransformCurves(*bindings, m_ApplyRootMotion))
            AnimatorBinder::WriteRootTransformValues(*bindings, *values, *m_AvatarRoot, m_ApplyRootMotion);
    }
    // Reading the transform back makes the next frame start from the object's real place,
    // including moves by a script or another component.
    if (AvatarMemory* memory = m_BindingSet.avatarMemory)
    {
        memory->m_AvatarX.t = ToFloat4(transform->GetPosition(), 0.0f);
        memory->m_AvatarX.q = ToFloat4(transform->GetRotation());
    }
    m_EvaluationPhase &= ~kPhaseRootMotion;
}

// Offers the move to other components of the object first and sets the transform itself only if
// none of them marks the record as handled.
void Animator::BuiltinMove()
{
    if ((m_EvaluationPhase & kPhaseRootMotion) == 0 || m_RecorderMode != 0)
        return;
    Quarn::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    const AvatarMemory* memory = m_BindingSet.avatarMemory;
    const RootMotionRecord* motion = m_BindingSet.output != nullptr ? m_BindingSet.output->m_MotionOutput : nullptr;
    AnimatorMoveBuiltinData record;
    record.deltaPosition = ToVector3(m_DeltaPosition);
    record.rotation = ToQuaternion(memory != nullptr ? quatNormalize(memory->m_AvatarX.q) : kQuatIdentity);
    record.gravityWeight = motion != nullptr ? motion->m_GravityWeight : 0.0f;
    record.handled = false;
    MessageData data;
    data.type = kMessageDataAnimatorMove;
    data.pointerValue = &record;
    owner->DeliverMessage(kAnimatorMoveBuiltin, data);
    if (record.handled)
        return;
    // This is an absolute placement from the avatar's transform; m_DeltaPosition is not added on
    // top.
    const float4 position = memory != nullptr ? memory->m_AvatarX.t : float4(0, 0, 0, 0);
    const float4 rotation = memory != nullptr ? quatNormalize(memory->m_AvatarX.q) : kQuatIdentity;
    transform->SetPositionAndRotation(ToVector3(position), ToQuaternion(rotation));
}

// Lets scripts and then state machine behaviours set IK goals for a layer while the IK phase bit
// is set. Unlike the move message, neither answer is used to skip a later step.
void Animator::OnAnimatorIK(int layer)
{
    m_EvaluationPhase |= kPhaseIK;
    Quarn::GameObject* owner = GetGameObjectPtr();
    if (owner != nullptr && (owner->GetSupportedMessages() & kScriptReceivesAnimatorIK) != 0)
    {
        MessageData data = MessageData::Int(layer);
        owner->DeliverMessage(kAnimatorIK, data);
    }
    {
        ImmediateDestroyForbiddenScope forbid;
        SendStateMachineBehaviourMessages(kStateIK);
    }
    m_EvaluationPhase &= ~kPhaseIK;
}
