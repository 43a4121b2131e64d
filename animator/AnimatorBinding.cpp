// The Animator's binding to its avatar, its controller and the scene: the
// run-time blocks, the generic bindings, the search for the avatar's root, the
// clip list, the state machine behaviours and the animated renderers.
#include "animator/Animator.h"
#include "animation/AnimationClip.h"
#include "animator/AnimatorAssets.h"
#include "animator/AnimatorInternal.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/NameHash.h"
#include "render/mesh/Renderer.h"
#include "scene/ClassIDs.h"
#include "scene/CloneObject.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Object.h"
#include "scene/Transform.h"
#include "scripting/CommonScriptingClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <new>
#include <vector>

using namespace gaitwork;
using namespace animatorimpl;

// Drops the old binding and builds a new one, first against the avatar, then against the
// controller. An inactive or missing owner returns before ClearBindings, so an existing binding is
// left as it is. The order matters: BindGeneric reads the avatar constant, memory and workspace
// that BindAvatar makes, and the renderer list reads the curve records that BindGeneric makes.
void Animator::Rebind()
{
    Quarn::GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr || !owner->IsActiveInHierarchy())
        return;
    ClearBindings();
    const AvatarConstant* avatarConstant = nullptr;
    if (Avatar* avatar = GetAvatar())
    {
        avatarConstant = avatar->GetConstant();
        // Registers for the avatar's change message even if its constant is null, so that a
        // constant set later is still announced here. ClearBindings takes the node out again.
        avatar->GetUserList().AddUser(m_AvatarUserNode);
    }
    BindAvatar(avatarConstant);
    RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr)
        return;
    // Added before the constants are checked, so a controller that is still empty can announce
    // when it gets filled.
    controller->GetUserList().AddUser(m_ControllerUserNode);
    const ControllerConstant* constant = controller->GetControllerConstant();
    const AnimationSetBindings* animationSet = controller->GetAnimationSetBindings();
    // Without its constant or its animation set there is nothing to evaluate.
    if (animationSet == nullptr || constant == nullptr)
        return;
    BindGeneric(constant, animationSet);
    CollectAnimatedRenderers();
    CreateStateMachineBehaviours();
    FillClipList();
}

// Makes the blocks that depend on the avatar alone. They exist after this call even without a
// controller, and even when there is no transform to bind.
void Animator::BindAvatar(const AvatarConstant* constant)
{
    AnimatorBindingSet& set = m_BindingSet;
    set.avatarConstant = constant;
    // Without a constant an empty one is made, so the code below and BindGeneric can read
    // set.avatarConstant without a null check. ownsAvatarConstant makes ReleaseBindingBlocks
    // destroy it; a constant that came from the Avatar asset is left alone.
    if (constant == nullptr)
    {
        set.avatarConstant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), m_Allocator);
        set.ownsAvatarConstant = true;
    }
    // Zero says that the controller memory is a separate allocation, which ReleaseBindingBlocks
    // then frees on its own.
    set.memorySize = 0;
    set.avatarMemory = CreateAvatarMemory(set.avatarConstant, m_Allocator);
    set.input = CreateAvatarInput(set.avatarConstant, m_Allocator);
    set.avatarWorkspace = CreateAvatarWorkspace(set.avatarConstant, m_Allocator);
    set.output = CreateAvatarOutput(set.avatarConstant, m_HasTransformHierarchy, m_Allocator);
    m_AvatarRoot = FindAvatarRoot();
    if (m_AvatarRoot != nullptr)
        set.avatarBindings = m_HasTransformHierarchy
                                 ? AnimatorBinder::CreateSkeletonBindings(*m_AvatarRoot, set.avatarConstant, m_Allocator)
                                 : AnimatorBinder::CreateTransformBindings(*m_AvatarRoot, set.avatarConstant, m_Allocator);
    // Starts the avatar's transform at the object's present world position, rotation and scale
    // rather than at the origin. The fourth component is 0 for the position and 1 for the scale.
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransformPtr() : nullptr)
    {
        set.avatarMemory->m_AvatarX.t = ToFloat4(transform->GetPosition(), 0.0f);
        set.avatarMemory->m_AvatarX.q = ToFloat4(transform->GetRotation());
        set.avatarMemory->m_AvatarX.s = ToFloat4(transform->GetWorldScaleLossy(), 1.0f);
    }
}

// Binds the animation set's curves below the avatar root and makes the controller's memory,
// workspace and value arrays to fit the values that were bound. BindAvatar must have run before:
// its avatar memory, workspace, input and output blocks are filled in here.
void Animator::BindGeneric(const ControllerConstant* controller, const AnimationSetBindings* animationSet)
{
    AnimatorBindingSet& set = m_BindingSet;
    set.controllerConstant = controller;
    set.animationSet = animationSet;
    m_AvatarRoot = FindAvatarRoot();
    // Without a root the constants stay set, but no curve bindings, controller memory or
    // controller workspace are made.
    if (m_AvatarRoot == nullptr)
        return;
    const AvatarConstant* avatar = set.avatarConstant;
    // With a transform hierarchy the curves are bound from the root down. Without one they are
    // bound through the avatar bindings, which BindAvatar made for the root it found.
    if (m_HasTransformHierarchy)
        set.controllerBindings = AnimatorBinder::CreateGenericBindings(
            *animationSet, *m_AvatarRoot, avatar, controller, m_AllowConstantClipSamplingOptimization, m_Allocator);
    else
        set.controllerBindings = AnimatorBinder::BindGenericCurves(*animationSet, *m_AvatarRoot, avatar, controller,
                                                                      *set.avatarBindings,
                                                                      m_AllowConstantClipSamplingOptimization, m_Allocator);
    const AnimationSet* clips = animationSet->animationSet;
    // One of three reasons is enough. An avatar that is not human, with bone index -1 and clips
    // without root motion curves, gives false and so gets no motion output record below.
    const bool rootMotion =
        avatar->isHuman() || avatar->m_RootMotionBoneIndex != -1 || (clips != nullptr && clips->m_HasRootMotionCurves);
    const ValueArrayConstant* bound = set.controllerBindings->valueMask.m_BoundValues;
    ControllerMemory* memory = CreateControllerMemory(controller, avatar, clips, bound, rootMotion, m_Allocator);
    set.avatarMemory->m_ControllerMemory = memory;
    set.clipMemories = CreateClipMemorySet(clips, false, m_Allocator);
    set.avatarWorkspace->m_ControllerWorkspace =
        CreateControllerWorkspace(controller, avatar, clips, bound, rootMotion, m_Allocator);
    if (rootMotion)
        set.output->m_MotionOutput = new (m_Allocator.Allocate(sizeof(RootMotionRecord), 16)) RootMotionRecord();
    set.output->m_DynamicValuesOutput = bound != nullptr ? CreateValueArray(bound, m_Allocator) : nullptr;
    set.input->m_GotoStateInfos = memory::NewZeroedArray<GotoStateRequest>(m_Allocator, controller->m_LayerCount, 4);
    const ValueArray* defaults = set.controllerBindings->valueMask.m_DefaultValues;
    // The defaults go into the output and into both kinds of blending state of each layer, so a
    // value that no clip has written yet starts from its default instead of from whatever the new
    // array holds. The array for interrupted transitions is optional and is tested by itself.
    if (defaults != nullptr)
    {
        ValueArrayCopy(defaults, set.output->m_DynamicValuesOutput);
        for (uint32_t i = 0; i < memory->m_LayerCount; ++i)
        {
            ValueArrayCopy(defaults, memory->m_BlendingStateArray.Get()[i].m_DynamicValuesBlending.Get());
            if (!memory->m_InteruptedTransitionsBlendingStateArray.IsNull())
                ValueArrayCopy(defaults,
                               memory->m_InteruptedTransitionsBlendingStateArray.Get()[i].m_DynamicValuesBlending.Get());
        }
    }
    // Keeps the order of the animation set, so index i here is clip i there.
    m_ClipConstants.clear();
    if (clips != nullptr)
        for (uint32_t i = 0; i < clips->m_ClipCount; ++i)
            m_ClipConstants.push_back(clips->m_Clips[i].m_Clip);
}

// Frees what BindAvatar and BindGeneric made and puts the set back to its empty state. Blocks that
// hang from another block must go first, because their pointers are read from that other block.
void Animator::ReleaseBindingBlocks()
{
    AnimatorBindingSet& set = m_BindingSet;
    // A job may still be using these blocks, so nothing is freed until the fence has been reached.
    if (!set.bindingFence.IsEmpty())
        SyncFence(set.bindingFence);
    DestroyClipMemorySet(set.clipMemories, m_Allocator);
    AnimatorBinder::DestroyGenericBindingSet(set.controllerBindings, m_Allocator);
    AnimatorBinder::DestroyAvatarBindingSet(set.avatarBindings, m_Allocator);
    if (set.avatarWorkspace != nullptr)
        DestroyControllerWorkspace(set.avatarWorkspace->m_ControllerWorkspace, m_Allocator);
    DestroyAvatarOutput(set.output, m_Allocator);
    DestroyAvatarInput(set.input, m_Allocator);
    // Must come before the avatar memory is freed, since the pointer to the controller memory
    // lives in it. With a nonzero memorySize the controller memory is not freed separately.
    if (set.memorySize == 0 && set.avatarMemory != nullptr && !set.avatarMemory->m_ControllerMemory.IsNull())
        DestroyControllerMemory(set.avatarMemory->m_ControllerMemory.Get(), m_Allocator);
    FreeBlock(set.avatarMemory, m_Allocator);
    DestroyAvatarWorkspace(set.avatarWorkspace, m_Allocator);
    if (set.ownsAvatarConstant)
        DestroyAvatarConstant(const_cast<AvatarConstant*>(set.avatarConstant), m_Allocator);
    // Resets the pointers, the ownership flag and the fence together, so that a later call does
    // not free the same blocks twice.
    set = AnimatorBindingSet();
    m_ClipConstants.clear();
    m_AvatarRoot = nullptr;
}

// Undoes Rebind. The callbacks run while the blocks still exist, but after the clip list has been
// emptied. Clearing the user nodes ends the change messages from the old avatar and controller.
void Animator::ClearBindings()
{
    m_Clips.clear();
    InvokeEventCallbacks(kEventBindingsCleared);
    ReleaseBindingBlocks();
    m_ControllerUserNode.Clear();
    m_AvatarUserNode.Clear();
    UnbindAll();
    ReleaseStateMachineBehaviours();
}

void Animator::UnbindAll() { m_GenericBindingBlock.Reset(); }

namespace animatorimpl
{
// The number of skeleton nodes matched below transform by path, children
// searched from the position of the last match on (cyclically).
int MatchSkeletonBelow(Transform& transform, const Skeleton& skeleton, int32_t parentNode, uint32_t parentRegister,
                       int& comparisons)
{
    int matched = 0;
    const int childCount = transform.GetChildrenCount();
    if (childCount == 0)
        return 0;
    const SkeletonNode* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    // Starts at the parent's own index, which relies on nodes being stored after their parents. A
    // negative parent starts at 0.
    for (uint32_t j = uint32_t(std::max(parentNode, 0)); j < skeleton.m_Count; ++j)
    {
        if (nodes[j].m_ParentId != parentNode)
            continue;
        for (int k = 0; k < childCount; ++k)
        {
            // matched also counts matches further down, so the starting child is a guess that pays
            // off when both sides have the same order. The modulo still reaches each child: with 3
            // children and 4 matches so far the order is 1, 2, 0.
            Transform& child = transform.GetChild((matched + k) % childCount);
            const uint32_t reg = AppendPathHash(parentRegister, child.GetName());
            ++comparisons;
            if (PathIdentifier(reg) == ids[j])
            {
                matched += 1;
                // Goes deeper only below a matched child, passing on its path hash, so a node
                // counts only if its whole path from the candidate matches.
                matched += MatchSkeletonBelow(child, skeleton, int32_t(j), reg, comparisons);
                break;
            }
        }
    }
    return matched;
}

// Lists a parent before its children and keeps each subtree in one unbroken run. The early stop in
// SearchAvatarRoot depends on this order.
void CollectHierarchy(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectHierarchy(transform.GetChild(i), out);
}

int g_LastRootSearchComparisons = 0;
} // namespace animatorimpl

// The number of child comparisons of the last root search (for tests).
int GetLastAvatarRootSearchComparisons() { return g_LastRootSearchComparisons; }

// Scores start and each transform below it by how well the skeleton fits, and returns the best
// one, or null if nothing matched. The full search compares whole paths; the other one compares
// only the names of direct children with the skeleton's ids and leaves the comparison count at 0.
Transform* SearchAvatarRoot(const Skeleton& skeleton, Transform& start, bool fullHierarchy)
{
    std::vector<Transform*> candidates;
    candidates.reserve(size_t(skeleton.m_Count) * 2);
    CollectHierarchy(start, candidates);
    int comparisons = 0;
    int bestScore = 0;
    Transform* best = nullptr;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // The subtree of candidate i lies within the entries from i on, so with unique ids its
        // score stays below their number. With 10 candidates and a best score of 6, the search
        // ends at i = 4, where 6 entries remain and at most 5 of them are descendants.
        if (bestScore >= int(candidates.size() - i))
            break;
        int score = 0;
        if (fullHierarchy)
        {
            // Node 0 is the skeleton's root: its children are the top nodes below the candidate.
            score = MatchSkeletonBelow(*candidates[i], skeleton, 0, kEmptyPathRegister, comparisons);
        }
        else
        {
            for (int c = 0; c < candidates[i]->GetChildrenCount(); ++c)
            {
                const uint32_t id = NameHash(candidates[i]->GetChild(c).GetName());
                for (uint32_t n = 0; n < skeleton.m_Count; ++n)
                    if (skeleton.m_ID.Get()[n] == id)
                        ++score;
            }
        }
        // The strict comparison lets the earlier candidate win a tie, so a parent is preferred to
        // its own descendants.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
    }
    g_LastRootSearchComparisons = comparisons;
    return best;
}

// Looks at the Avatar asset and not at the bound constant, so the empty constant made by
// BindAvatar does not start a search. Without a skeleton or a match the Animator's own transform
// is the root.
Transform* Animator::FindAvatarRoot()
{
    Quarn::GameObject* owner = GetGameObjectPtr();
    Transform* own = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    if (own == nullptr)
        return nullptr;
    const Avatar* avatar = GetAvatar();
    const AvatarConstant* constant = avatar != nullptr ? avatar->GetConstant() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return own;
    Transform* found = SearchAvatarRoot(*constant->m_AvatarSkeleton, *own, m_HasTransformHierarchy);
    return found != nullptr ? found : own;
}

void Animator::FillClipList()
{
    m_Clips.clear();
    const RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr)
        return;
    const dynamic_array<PPtr<AnimationClip>>& references = controller->GetClipReferences();
    m_Clips.resize_initialized(references.size(), nullptr);
    // A reference with instance ID 0 keeps its place as null, so indices still agree with the
    // controller's clip references.
    for (size_t i = 0; i < references.size(); ++i)
        m_Clips[i] = references[i].GetInstanceID() != 0 ? references[i].DereferenceChecked() : nullptr;
}

// Tells whether the behaviour's class carries the attribute for sharing between animators.
// Creation and release both ask this, so a shared prototype is neither cloned nor destroyed.
bool Animator::IsSharedBehaviour(Object* object) const
{
    if (object == nullptr || object->GetClassID() != ClassID::MonoBehaviour)
        return false;
    MonoManager* mono = GetMonoManager();
    ScriptingClassPtr shared = mono != nullptr ? mono->GetCommonClasses().sharedBetweenAnimatorsAttribute : nullptr;
    ScriptingClassPtr klass = static_cast<MonoBehaviour*>(object)->GetClass();
    return shared != nullptr && klass != nullptr && ScriptingClassHasAttribute(klass, shared);
}

void Animator::CreateStateMachineBehaviours()
{
    const RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr)
        return;
    // Forgets the entries without destroying them. Clones from an earlier binding must already be
    // gone, which ClearBindings sees to in Rebind.
    m_Behaviours.clear();
    for (const PPtr<MonoBehaviour>& prototype : controller->GetBehaviourPrototypes())
        m_Behaviours.push_back(prototype);
    m_EvaluateOnWorker = controller->CanEvaluateOnWorker();
    // The list starts out with the controller's prototypes, and those that are not shared are then
    // replaced in place by clones of their own. Positions do not change, so the controller's
    // behaviour ranges still fit.
    for (PPtr<MonoBehaviour>& entry : m_Behaviours)
    {
        Object* prototype = PPtr<Object>(entry.GetInstanceID()).Dereference();
        if (prototype == nullptr || prototype->GetClassID() != ClassID::MonoBehaviour ||
            static_cast<MonoBehaviour*>(prototype)->GetClass() == nullptr || IsSharedBehaviour(prototype))
            continue;
        Object* clone = CloneObject(*prototype);
        // A failed clone leaves ID 0 instead of the prototype's ID; otherwise the release would
        // destroy the controller's own object.
        entry = PPtr<MonoBehaviour>(clone != nullptr && clone->GetClassID() == ClassID::MonoBehaviour ? clone->GetInstanceID() : 0);
        if (clone != nullptr)
            clone->SetHideFlags(61);
    }
}

void Animator::ReleaseStateMachineBehaviours()
{
    for (const PPtr<MonoBehaviour>& entry : m_Behaviours)
    {
        Object* object = PPtr<Object>(entry.GetInstanceID()).Dereference();
        // The same tests as at creation: what was skipped there is still a prototype that belongs
        // to the controller and must not be destroyed here.
        if (object != nullptr && object->GetClassID() == ClassID::MonoBehaviour &&
            static_cast<MonoBehaviour*>(object)->GetClass() != nullptr && !IsSharedBehaviour(object))
            DestroyObjectWithChecks(object, false);
    }
    m_Behaviours.clear();
}

void Animator::CollectAnimatedRenderers()
{
    m_AnimatedRenderers.clear();
    const GenericBindingSet* bindings = m_BindingSet.controllerBindings;
    if (bindings == nullptr)
        return;
    Object* previous = nullptr;
    for (uint64_t i = 0; i < bindings->floatCount; ++i)
    {
        const BoundCurve& record = bindings->floatRecords[i];
        if (record.customType != 22 || record.targetObject == nullptr)
            continue;
        // Compares with the preceding matching record only. Targets A, A, B give A, B, while A, B,
        // A would list A twice, so the list is free of repeats when the curves of one target lie
        // together.
        if (record.targetObject != previous && record.targetObject->IsDerivedFromClassID(ClassID::Renderer))
            m_AnimatedRenderers.push_back(static_cast<Renderer*>(record.targetObject));
        previous = record.targetObject;
    }
}
