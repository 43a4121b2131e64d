// The sampling of one state's leaf clips into leaf results: the values a
// clip writes or leaves to a default, the additive and loop-blend corrections,
// the feet's speeds, the root motion bone of a generic avatar and the fired-clip
// records of the animation events.
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/ControllerEvaluationInternal.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/MuscleClip.h"
#include "animator/gaitwork/RootMotion.h"
#include "animator/gaitwork/Skeleton.h"
#include "animator/gaitwork/ValueArray.h"
#include <algorithm>
#include <cstring>

namespace gaitwork
{
namespace
{
// The object identifier at a sampled int value; the slot's default when the
// value names no entry of the table.
bool ObjectIDAt(const AnimationSetClip& clip, uint32_t stride, float sampled, int32_t& id)
{
    // The negated comparisons also turn away NaN, which would pass a plain range test written the
    // other way round. A fraction is cut off, so 2.7 picks entry 2. On failure id is left
    // untouched and the caller picks the fallback.
    if (!(sampled >= 0.0f) || !(sampled < float(clip.m_ObjectIDCount)) || clip.m_ObjectIDs == nullptr || stride < 4)
        return false;
    // Entries lie stride bytes apart and the identifier is their first four bytes. Copying the
    // bytes avoids any alignment demand on the table, and the stride test above keeps the read
    // within one entry.
    std::memcpy(&id, clip.m_ObjectIDs + size_t(uint32_t(sampled)) * stride, sizeof(id));
    return true;
}
} // namespace

// Fills each slot of the destination from its curve if the clip has one, else from defaults, and
// records in leafMask which slots count as written. With defaultFlag set, slots without a curve
// count as written too. Without defaults, or past their end, such a slot keeps what it already
// held. The mask describes one leaf at a time, so it has to be used before the next call
// overwrites it.
void CopyClipValues(const ValueArray* defaults, const ClipOutput& sampled, const AnimationSetClip& clip,
                    uint32_t objectIDStride, ValueArray* destination, ValueArrayMask* leafMask, bool defaultFlag)
{
    const float* v = sampled.m_Values;
    const uint32_t n = sampled.m_Count;
    // A curve index whose curves the sampling does not give counts as none.
    auto curve = [&](const int16_t* map, uint32_t j, uint32_t width) -> int32_t {
        // The whole run of curves must fit, not just its first one: index 5 with width 4 needs
        // curves 5 to 8, so a sample of 8 values gives -1 and the slot falls back to its default.
        if (map == nullptr || map[j] < 0 || uint32_t(map[j]) + width > n)
            return -1;
        return map[j];
    };
    // A mask may be shorter than the value array or have no flags at all; the value is then still
    // written and just the flag is dropped.
    auto flag = [&](OffsetPtr<uint8_t>& flags, uint32_t count, uint32_t j, bool on) {
        if (j < count && !flags.IsNull())
            flags.Get()[j] = on ? 1 : 0;
    };
    // The kind selects the layout: 0 is a position, 1 a quaternion and 2 a scale. Quaternions take
    // four curves, the other two take three.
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
            // The fourth component comes from a curve for quaternions alone. Positions get 0 and
            // scales 1, so the unused lane holds a fixed value instead of a neighbouring curve's
            // sample.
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
        // An int slot's curve carries an index into the clip's identifier table, so the stored
        // value is the looked-up identifier and not the sampled number.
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

// Writes the clip's values at its start and at its stop into two arrays with the same slot layout
// as the leaf. It reads the mask that CopyClipValues has just built, so it must run after it for
// the same clip. Int slots are passed over, as identifiers cannot be subtracted or blended.
void FillClipStartStopValues(const ClipMuscleConstant& constant, const AnimationSetClip& clip,
                             const ValueArrayMask* leafMask, ValueArray* start, ValueArray* stop)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    // Without a delta table the count is 0, so every lookup below yields -1 and both arrays stay
    // as they are.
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
            // The fixed fourth components match those CopyClipValues gives, so the difference
            // between a sampled position or scale and its start value is 0 in that lane.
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
    // Each avatar node owns three consecutive entries, so node 4 starts at entry 12. The result is
    // a pointer to that triple, or null when the node has no table to look in.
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
    // The walk goes from child to parent. With stop at 0 the root's own entry is not loaded, which
    // leaves RebaseRootMotionBone in charge of it. The upper bound also ends the walk on an index
    // outside the skeleton.
    for (int32_t n = node; n > stop && n >= 0 && uint32_t(n) < chain->m_Count;
         n = chain->m_Node.Get()[n].m_ParentId)
    {
        // Chain nodes and avatar nodes are numbered separately. A chain node without a counterpart
        // maps to -1, which gives it a default-constructed transform and no slots.
        const int32_t m = map != nullptr && uint32_t(n) < avatar.m_RootMotionSkeletonIndexCount ? map[n] : -1;
        xform x;
        if (defaults != nullptr && m >= 0 && uint32_t(m) < defaults->m_Count)
            x = defaults->m_X.Get()[m];
        // The avatar's pose is put in x first, so parts for which the node has no slot keep that
        // pose.
        if (const int32_t* slots = NodeSlots(bindings, m))
            ReadNodeSlots(values, slots, x);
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
        // A node without slots has nowhere to be stored; its local transform stays in the pose
        // alone.
        if (slots == nullptr)
            continue;
        WriteNodeSlots(values, slots, pose->m_X.Get()[n]);
    }
}
} // namespace

// Rewrites the bone chain's local values so that they are relative to the given motion while the
// bone stays where it was in global space. The bone is the last node of the root motion skeleton.
// Both poses are scratch space and must hold at least as many nodes as that skeleton, otherwise
// nothing is changed.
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
    // The bone's global transform has to be captured in b before the root is replaced, since it is
    // the target that the new local transform must reproduce.
    SkeletonPoseComputeGlobal(chain, a, b);
    a->m_X.Get()[0] = motion;
    if (bone > 0)
    {
        // The root now carries the motion: the chain above the bone follows
        // it while the bone keeps its global transform.
        SkeletonPoseComputeGlobalChain(chain, a, b, bone - 1, 0);
        // The global entry of the bone in b is still the old one, as the step above stopped at its
        // parent. With a bone directly under the root at global x 5 and a motion of x 2, its new
        // local x becomes 3.
        SkeletonPoseComputeLocalChain(chain, b, a, bone, bone);
    }
    // The next call with the same scratch pose computes its globals from this root, so it must be
    // back at identity by then. Storing stops short of node 0, so the reset does not reach the
    // values.
    a->m_X.Get()[0] = xform();
    StoreChainPose(bindings, values, a, bone, 0);
}

// Each set of values is rebased against the motion that belongs to its own moment: the clip's
// start, its stop and the sampled time. The loop-blend correction later combines all three, so
// they have to be relative to the root motion in the same way.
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

// Samples the clips of one state into consecutive leaf results, starting at leafCounter and
// advancing it, so that several states can share one result set. For each clip the order is root
// motion, sampling, value copy, pose and velocity corrections, value corrections, then the event
// record. The sample buffer, leaf mask and start and stop values are shared by the leaves and hold
// one clip's data at a time.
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
    // A state without leaf lists, or a motion set past their number, acts as an empty list, which
    // the blending-state step at the end can still handle.
    const LeafList* list = state.m_LeafLists != nullptr && set < smOutput.m_MotionSetCount ? &state.m_LeafLists[set] : nullptr;
    const uint32_t count = list != nullptr ? list->m_Count : 0;
    const AnimationSet* animationSet = bindings.m_AnimationSet;
    const MotionMode mode = GetMotionMode(bindings);
    LeafResultSet& leaves = *workspace.m_LeafResults;
    BlendingState& last = controllerMemory.m_BlendingStateArray.Get()[layerIndex];
    const bool writeDefaults = state.m_WriteDefaultValues;
    const AvatarConstant* avatar = bindings.m_Avatar;
    // There is room for one record per clip and layer, so 2 layers and 10 clips allow 20. Once
    // that is reached further leaves are still evaluated but leave no record.
    const uint32_t firedCapacity = controller.m_LayerCount * (animationSet != nullptr ? animationSet->m_ClipCount : 0);

    for (uint32_t i = 0; i < count && animationSet != nullptr; ++i)
    {
        const uint32_t clipIndex = list->m_ClipIndexArray[i];
        // Skipped clips do not advance leafCounter, so the results stay packed: if the second of
        // three clips is skipped, the third takes the second place.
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
        // The target is neutral for this first pass. The caller's match target enters later
        // through a copy of this input, for humanoid clips alone.
        motionInput.m_TargetIndex = 0;
        motionInput.m_TargetTime = 1.0f;
        motionInput.m_Speed = speed;
        motionInput.m_Mirror = list->m_MirrorArray[i];
        motionInput.m_CycleOffset = cycleOffset;
        if (humanoid)
            PrimePreviousTransforms(clip, motionInput, *record, *clipMemory);
        else if (generic)
            EvaluateGenericRootMotion(clip, motionInput, *record, *clipMemory);

        // The very first leaf can be written straight into the caller's array. The later steps
        // must therefore use target and not leaves.m_Values[k].
        ValueArray* target = firstLeafOutput != nullptr && k == 0 ? firstLeafOutput : leaves.m_Values[k];
        float position = 0.0f;
        const float offset = clip.m_CycleOffset + cycleOffset;
        const float time = ClipTimeFromNormalized(clip.m_LoopTime, state.m_NormalizedTime, clip.m_StartTime,
                                                  clip.m_StopTime, offset, speed, state.m_NormalizedTime < 0.0f,
                                                  &position, nullptr);
        ClipOutput& sampled = *clipMemories.m_ClipOutput;
        EvaluateClip(*clip.m_Clip, time, *clipMemory, sampled);

        // A state that writes defaults fills undriven slots from the bindings and leaves them
        // unmasked. One that does not fills them from the layer's last blending values and masks
        // them as written, which is why the flag passed below is inverted.
        const ValueArray* defaults = writeDefaults ? bindings.m_DefaultValues : last.m_DynamicValuesBlending.Get();
        CopyClipValues(defaults, sampled, entry, animationSet->m_ObjectIDStride, target, workspace.m_LeafMask,
                       !writeDefaults);
        // The layer mask gathers the slots of every leaf, while the leaf mask is overwritten by
        // the next clip, so the merge has to happen inside the loop.
        OrValueArrayMask(workspace.m_LayerMask, workspace.m_LeafMask);
        const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
        // The start and stop values are read back by the additive and loop-blend steps further
        // down; other leaves skip the work.
        if (additive || loopBlend)
            FillClipStartStopValues(clip, entry, workspace.m_LeafMask, workspace.m_ClipStartValues,
                                    workspace.m_ClipStopValues);

        if (humanoid || generic)
        {
            if (humanoid)
            {
                ClipMotionInput humanInput = motionInput;
                // The target index is clamped to 0 through 5, so -1 becomes 0 and 9 becomes 5.
                humanInput.m_TargetIndex = std::min(std::max(input.m_TargetIndex, 0), 5);
                humanInput.m_TargetTime = input.m_TargetNormalizedTime;
                EvaluateHumanRootMotion(clip, humanInput, sampled.m_Values, sampled.m_Count, *record, *pose, *clipMemory);
                if (additive && avatarWorkspace.m_HumanPoseWs != nullptr)
                {
                    HumanPose& start = *avatarWorkspace.m_HumanPoseWs;
                    FillStartPose(clip, start);
                    if (clip.m_Mirror)
                        HumanPoseMirror(start);
                    // The start pose's root is carried into the frame of the current motion, scale
                    // first, then rotation, then translation. With no rotation, scale 1 and a
                    // motion of (1, 0, 0), a start root at (0, 1, 0) moves to (1, 1, 0). The
                    // subtraction then compares two roots in one frame.
                    const xform& m = record->m_MotionX;
                    start.m_RootX.t = m.t + quatRotate(m.q, start.m_RootX.t * m.s);
                    start.m_RootX.q = quatNormalize(quatMul(m.q, start.m_RootX.q));
                    start.m_RootX.s = m.s * start.m_RootX.s;
                    HumanPoseSub(*pose, *pose, start);
                    // An additive leaf carries differences of root and muscles. Its goals are set
                    // to identity and its root motion record is reset, so neither adds a place or
                    // a movement of its own.
                    for (HumanGoal& goal : pose->m_GoalArray)
                        goal.m_X = xform();
                    ResetRootMotionRecord(*record);
                }
                if (input.m_FeetStabilisation && record->m_DeltaTime != 0.0f)
                {
                    const xform delta = DeltaFromVelocities(*record);
                    const float dt = record->m_DeltaTime;
                    // The lanes are left linear, left angular, right linear and right angular
                    // speed. They keep the highest value seen over the leaves, without regard to
                    // weight, and are not cleared here.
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
            // The gravity weight is taken from the target before the additive and loop-blend steps
            // change that array. The mask decides whether the slot counts, and for a state that
            // does not write defaults this includes a value carried over from the last blending.
            // Without such a slot the clip's vertical loop setting decides, or 1 for a generic
            // avatar without a root motion bone.
            const int32_t gravity = animationSet->m_GravityWeightIndex;
            const ValueArrayMask* leafMask = workspace.m_LeafMask;
            if (gravity >= 0 && uint32_t(gravity) < target->m_FloatCount && uint32_t(gravity) < leafMask->m_FloatCount &&
                leafMask->m_FloatValues.Get()[gravity] != 0)
                record->m_GravityWeight = target->m_FloatValues.Get()[gravity];
            else if (humanoid || rootMotionBone)
                record->m_GravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
            else
                record->m_GravityWeight = 1.0f;
            // Without velocity blending the record carries the movement of this step instead of a
            // rate: 3 units per second over 0.02 seconds becomes 0.06. The foot speeds above read
            // the record before this scaling, so the order matters.
            if (!input.m_LinearVelocityBlending)
            {
                record->m_Velocity = record->m_Velocity * record->m_DeltaTime;
                record->m_AngularVelocity = record->m_AngularVelocity * record->m_DeltaTime;
            }
        }
        if (additive)
            ValueArraySub(workspace.m_ClipStartValues, target, workspace.m_LeafMask);
        // The weight is the position reported with the clip time, so the correction follows the
        // sampled point. It must come after the root motion bone has been rebased in the start and
        // stop values.
        if (loopBlend)
            ValueArrayAddWeightedDifference(workspace.m_ClipStartValues, workspace.m_ClipStopValues, target,
                                            workspace.m_LeafMask, position);
        // The clip's share within the state is scaled by the state's share: 0.5 in a state of
        // weight 0.4 gives 0.2.
        leaves.m_Weights[k] = list->m_WeightArray[i] * stateWeight;

        if (workspace.m_FiredClips != nullptr && workspace.m_FiredClipCount < firedCapacity)
        {
            FiredClipRecord& fired = workspace.m_FiredClips[workspace.m_FiredClipCount++];
            fired.m_ClipIndex = entry.m_ClipIndex;
            fired.m_LayerIndex = int32_t(layerIndex);
            fired.m_Weight = leaves.m_Weights[k];
            // The previous time is mapped with the same offset, speed and sign test as the current
            // one. The sign is that of the current normalized time, so both ends of the interval
            // follow one direction.
            fired.m_PreviousTime = ClipTimeFromNormalized(clip.m_LoopTime, state.m_PreviousNormalizedTime,
                                                          clip.m_StartTime, clip.m_StopTime, offset, speed,
                                                          state.m_NormalizedTime < 0.0f, nullptr, nullptr);
            fired.m_CurrentTime = time;
            // The product of both speeds gives the direction of play: a clip speed of 1 in a state
            // with speed parameter -1 yields -1.
            fired.m_Direction = speed * state.m_SpeedParameter;
            fired.m_StateID = state.m_ID;
            fired.m_FirstFrame = controllerMemory.m_FirstEval == 1 ? 1 : 0;
            // On entry exactly at an end of the clip the previous time is moved just outside it.
            // The interval from -0.000001 to 0 then has a length and contains time 0; the next
            // case does the same at 1 for an entry at the far end.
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
                // On leaving a looping clip the interval ends where the transition ends, if that
                // lies within the clip. The minimum keeps the previous time from passing the new
                // end: a previous time of 0.9 with an end of 0.25 gives 0.25 for both.
                if (e <= clip.m_StopTime)
                {
                    fired.m_CurrentTime = e;
                    fired.m_PreviousTime = std::min(fired.m_PreviousTime, e);
                }
            }
        }
        leafCounter = k + 1;
    }
    // An empty state that does not write defaults still has a weight to account for, so the
    // layer's last blending values are used for its leaf. The test is on the list's length; a list
    // whose clips were all skipped does not come here.
    if (!writeDefaults && count == 0 && stateWeight > 0.0f)
        AddBlendingStateLeaf(last, bindings, layerIndex, leafCounter, avatarWorkspace, firstLeafOutput, stateWeight);
}
} // namespace gaitwork
