#include "animator/Animator.h"
#include "animation/AnimationClip.h"
#include "animation/AnimationEvent.h"
#include "animator/AnimatorAssets.h"
#include "animator/AnimatorManager.h"
#include "animator/gaitwork/ControllerEvaluation.h"
#include "animator/gaitwork/HumanNames.h"
#include "animator/gaitwork/MuscleCurveNames.h"
#include "animator/gaitwork/NameHash.h"
#include "animator/gaitwork/StateBlob.h"
#include "animator/gaitwork/StateMachine.h"
#include "render/mesh/Renderer.h"
#include "scene/ClassIDs.h"
#include "scene/CloneObject.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Object.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/MessageIdentifier.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/CommonScriptingClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <cmath>
#include <new>

using namespace gaitwork;

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Animator)

namespace animatorimpl
{
std::vector<std::string>* g_MuscleDisplayNames = nullptr;
std::vector<std::string>* g_BoneDisplayNames = nullptr;

// Messages a script component answers (its message mask).
enum
{
    kScriptReceivesAnimatorMove = 0x40,
    kScriptReceivesAnimatorIK = 0x80,
};

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(int(data.intValue));
}

void ClearBindingsHandler(Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearBindings(); }

void DidAddComponentHandler(Object* receiver, int, MessageData& data)
{
    Object* added = static_cast<Object*>(data.pointerValue);
    if (added != nullptr && added->IsDerivedFromClassID(ClassID::Renderer))
        static_cast<Animator*>(receiver)->RefreshRenderers();
}

float4 ToFloat4(const Vector3f& v, float w) { return float4(v.x, v.y, v.z, w); }
float4 ToFloat4(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }
Vector3f ToVector3(const float4& v) { return Vector3f(v.x, v.y, v.z); }
Quaternionf ToQuaternion(const float4& q) { return Quaternionf{q.x, q.y, q.z, q.w}; }

bool SignBit(float f) { return std::signbit(f); }

const BehaviourRangeMap& EmptyRangeMap()
{
    static const BehaviourRangeMap* empty = new BehaviourRangeMap();
    return *empty;
}
} // namespace animatorimpl

using namespace animatorimpl;

// ---------------------------------------------------------------------------
// Class hooks

Animator::Animator(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_AvatarUserNode(this), m_ControllerUserNode(this)
{
}

Animator::~Animator()
{
    ReleaseBindingBlocks();
    ClearRenderers();
    m_GenericBindingBlock.Reset();
}

void Animator::InitializeClass()
{
    RegisterMessageCallback(ClassID::Animator, kTransformChanged, &TransformChangedHandler, 100000);
    RegisterMessageCallback(ClassID::Animator, kDidModifyAnimatorController, &ClearBindingsHandler, 0);
    RegisterMessageCallback(ClassID::Animator, kDidModifyMotion, &ClearBindingsHandler, 0);
    RegisterMessageCallback(ClassID::Animator, kDidModifyAvatar, &ClearBindingsHandler, 0);
    RegisterMessageCallback(ClassID::Animator, kDidAddComponent, &DidAddComponentHandler, 2);
    AnimatorManager::Create();
    RegisterControllerConstantRenames();
    RegisterAvatarConstantRenames();
    RegisterStateConstantRenames();
    InitMuscleCurveNames();
    StaticInitialize();
}

void Animator::CleanupClass()
{
    AnimatorManager::Destroy();
    StaticDestroy();
}

void Animator::StaticInitialize()
{
    StaticDestroy();
    g_MuscleDisplayNames = new std::vector<std::string>();
    g_MuscleDisplayNames->reserve(92);
    for (int i = 0; i < kHumanMuscleCount; ++i)
        g_MuscleDisplayNames->push_back(HumanMuscleName(i));
    for (const char* side : {"Left ", "Right "})
        for (int finger = 0; finger < kFingerCount; ++finger)
            for (int muscle = 0; muscle < kFingerMuscleCount; ++muscle)
                g_MuscleDisplayNames->push_back(std::string(side) + FingerName(finger) + " " + FingerMuscleName(muscle));
    g_BoneDisplayNames = new std::vector<std::string>();
    g_BoneDisplayNames->reserve(54);
    for (int i = 0; i < kHumanBoneCount; ++i)
        g_BoneDisplayNames->push_back(HumanBoneName(i));
    for (const char* side : {"Left ", "Right "})
        for (int finger = 0; finger < kFingerCount; ++finger)
            for (int phalange = 0; phalange < kPhalangeCount; ++phalange)
                g_BoneDisplayNames->push_back(std::string(side) + FingerName(finger) + " " + PhalangeName(phalange));
}

void Animator::StaticDestroy()
{
    delete g_MuscleDisplayNames;
    delete g_BoneDisplayNames;
    g_MuscleDisplayNames = nullptr;
    g_BoneDisplayNames = nullptr;
}

const std::vector<std::string>* Animator::GetMuscleDisplayNames() { return g_MuscleDisplayNames; }
const std::vector<std::string>* Animator::GetBoneDisplayNames() { return g_BoneDisplayNames; }

// ---------------------------------------------------------------------------
// Life cycle

void Animator::ReleaseBeforeDelete()
{
    m_AvatarUserNode.Clear();
    m_ControllerUserNode.Clear();
    Super::ReleaseBeforeDelete();
}

void Animator::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_CullingMode = kCullNone;
    m_ApplyRootMotion = false;
    m_UpdateMode = kUpdateNormal;
    m_HasTransformHierarchy = true;
}

void Animator::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    const bool inRightList = m_UpdateMode == kUpdatePhysics ? m_PhysicsListIndex != -1 : m_FrameListIndex != -1;
    if (!inRightList)
        LeaveUpdateManagers();
    Rebind();
    RefreshRenderers();
    UpdateManagerMembership();
}

void Animator::Deactivate(Quarn::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    for (Renderer* renderer : m_AnimatedRenderers)
        renderer->ReleaseCustomProperties();
    m_AnimatedRenderers.clear();
    ClearBindings();
    ClearRenderers();
}

void Animator::JoinUpdateManagers()
{
    if (AnimatorManager* manager = AnimatorManager::Get())
        manager->AddAnimator(*this);
}

void Animator::LeaveUpdateManagers()
{
    if (AnimatorManager* manager = AnimatorManager::Get())
        manager->RemoveAnimator(*this);
}

void Animator::UpdateManagerMembership()
{
    const bool belongs = HasController() && IsAddedToManager();
    const bool listed = m_FrameListIndex != -1 || m_PhysicsListIndex != -1;
    if (listed && !belongs)
        LeaveUpdateManagers();
    else if (!listed && belongs)
        JoinUpdateManagers();
}

void Animator::OnTransformChanged(int flags)
{
    AvatarMemory* memory = m_BindingSet.avatarMemory;
    Quarn::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    if (memory == nullptr || transform == nullptr)
        return;
    if ((flags & Transform::kPositionChanged) != 0)
        memory->m_AvatarX.t = ToFloat4(transform->GetPosition(), 0.0f);
    if ((flags & Transform::kRotationChanged) != 0)
        memory->m_AvatarX.q = ToFloat4(transform->GetRotation());
    if ((flags & Transform::kScaleChanged) != 0)
        memory->m_AvatarX.s = ToFloat4(transform->GetWorldScaleLossy(), 1.0f);
}

// ---------------------------------------------------------------------------
// Renderers and visibility

void Animator::ClearRenderers()
{
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEventCallback(&Animator::OnRendererEvent, this);
    m_Renderers.clear();
}

void Animator::CollectRenderers(Transform& transform)
{
    if (Quarn::GameObject* owner = transform.GetGameObjectPtr())
        if (Object* renderer = owner->QueryComponentByClass(ClassID::Renderer))
        {
            m_Renderers.push_back(static_cast<Renderer*>(renderer));
            renderer->AddEventCallback(&Animator::OnRendererEvent, this);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(transform.GetChild(i));
}

void Animator::RefreshRenderers()
{
    Quarn::GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr || !owner->IsActiveInHierarchy())
        return;
    ClearRenderers();
    if (m_CullingMode == kCullNone)
    {
        m_Visible = true;
        return;
    }
    if (Transform* transform = owner->GetTransformPtr())
        CollectRenderers(*transform);
    if (m_Renderers.empty())
        m_Visible = false;
}

bool Animator::AnyRendererVisible() const
{
    for (const Renderer* renderer : m_Renderers)
        if (renderer->GetSceneHandle() != -1 && renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::OnRendererEvent(void* userData, Object* renderer, int event)
{
    Animator& self = *static_cast<Animator*>(userData);
    switch (event)
    {
    case 0:
        self.SetVisible(true);
        break;
    case 1:
        self.SetVisible(self.AnyRendererVisible());
        break;
    case kObjectEventWillDestroy:
    {
        dynamic_array<Renderer*>& list = self.m_Renderers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == renderer)
            {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        self.SetVisible(self.AnyRendererVisible());
        break;
    }
    default:
        break;
    }
}

void Animator::SetVisible(bool visible)
{
    const bool wasVisible = m_Visible;
    m_Visible = visible;
    if (!visible || wasVisible || !IsInPlayMode())
        return;
    Object* timeManager = GetManagerPtrFromTable(kTimeManagerSlot);
    const float delta = timeManager != nullptr ? static_cast<TimeManager*>(timeManager)->GetDeltaTime() : 0.0f;
    if (delta == 0.0f || (m_FrameListIndex == -1 && m_PhysicsListIndex == -1) || !Prepare())
        return;
    AvatarMemory* memory = m_BindingSet.avatarMemory;
    const bool controllerStep = m_CullingMode == kCullAll || memory->m_FirstEval;
    memory->m_FirstEval = true;
    memory->m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    AnimatorManager::UpdatePass(&self, 1, controllerStep, true, delta, 0.0f);
}

// ---------------------------------------------------------------------------
// State

bool Animator::IsInitialized() const
{
    return m_BindingSet.avatarMemory != nullptr && !m_BindingSet.avatarMemory->m_ControllerMemory.IsNull();
}

Avatar* Animator::GetAvatar() const
{
    Object* object = PPtr<Object>(m_Avatar.GetInstanceID()).Dereference();
    return object != nullptr && object->IsDerivedFromClassID(Avatar::kClassID) ? static_cast<Avatar*>(object) : nullptr;
}

RuntimeAnimatorController* Animator::GetController() const
{
    Object* object = PPtr<Object>(m_Controller.GetInstanceID()).Dereference();
    return object != nullptr && object->IsDerivedFromClassID(RuntimeAnimatorController::kClassID)
               ? static_cast<RuntimeAnimatorController*>(object)
               : nullptr;
}

const AvatarConstant* Animator::GetAvatarConstantBound()
{
    if (m_BindingSet.avatarMemory == nullptr)
        Rebind();
    return m_BindingSet.avatarConstant;
}

bool Animator::IsHumanoid() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman();
}

uint32_t Animator::GetLayerCount() const
{
    return m_BindingSet.controllerConstant != nullptr ? m_BindingSet.controllerConstant->m_LayerCount : 0;
}

const BehaviourRangeMap& Animator::GetBehaviourRangeMap() const
{
    if (const RuntimeAnimatorController* controller = GetController())
        return controller->GetBehaviourRangeMap();
    return EmptyRangeMap();
}

// ---------------------------------------------------------------------------
// Binding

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
        avatar->GetUserList().AddUser(m_AvatarUserNode);
    }
    BindAvatar(avatarConstant);
    RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr)
        return;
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

void Animator::BindAvatar(const AvatarConstant* constant)
{
    AnimatorBindingSet& set = m_BindingSet;
    set.avatarConstant = constant;
    if (constant == nullptr)
    {
        set.avatarConstant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), m_Allocator);
        set.ownsAvatarConstant = true;
    }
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
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransformPtr() : nullptr)
    {
        set.avatarMemory->m_AvatarX.t = ToFloat4(transform->GetPosition(), 0.0f);
        set.avatarMemory->m_AvatarX.q = ToFloat4(transform->GetRotation());
        set.avatarMemory->m_AvatarX.s = ToFloat4(transform->GetWorldScaleLossy(), 1.0f);
    }
}

void Animator::BindGeneric(const ControllerConstant* controller, const AnimationSetBindings* animationSet)
{
    AnimatorBindingSet& set = m_BindingSet;
    set.controllerConstant = controller;
    set.animationSet = animationSet;
    m_AvatarRoot = FindAvatarRoot();
    if (m_AvatarRoot == nullptr)
        return;
    const AvatarConstant* avatar = set.avatarConstant;
    if (m_HasTransformHierarchy)
        set.controllerBindings = AnimatorBinder::CreateGenericBindings(
            *animationSet, *m_AvatarRoot, avatar, controller, m_AllowConstantClipSamplingOptimization, m_Allocator);
    else
        set.controllerBindings = AnimatorBinder::BindGenericCurves(*animationSet, *m_AvatarRoot, avatar, controller,
                                                                      *set.avatarBindings,
                                                                      m_AllowConstantClipSamplingOptimization, m_Allocator);
    const AnimationSet* clips = animationSet->animationSet;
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
    m_ClipConstants.clear();
    if (clips != nullptr)
        for (uint32_t i = 0; i < clips->m_ClipCount; ++i)
            m_ClipConstants.push_back(clips->m_Clips[i].m_Clip);
}

void Animator::ReleaseBindingBlocks()
{
    AnimatorBindingSet& set = m_BindingSet;
    if (!set.bindingFence.IsEmpty())
        SyncFence(set.bindingFence);
    DestroyClipMemorySet(set.clipMemories, m_Allocator);
    AnimatorBinder::DestroyGenericBindingSet(set.controllerBindings, m_Allocator);
    AnimatorBinder::DestroyAvatarBindingSet(set.avatarBindings, m_Allocator);
    if (set.avatarWorkspace != nullptr)
        DestroyControllerWorkspace(set.avatarWorkspace->m_ControllerWorkspace, m_Allocator);
    DestroyAvatarOutput(set.output, m_Allocator);
    DestroyAvatarInput(set.input, m_Allocator);
    if (set.memorySize == 0 && set.avatarMemory != nullptr && !set.avatarMemory->m_ControllerMemory.IsNull())
        DestroyControllerMemory(set.avatarMemory->m_ControllerMemory.Get(), m_Allocator);
    FreeBlock(set.avatarMemory, m_Allocator);
    DestroyAvatarWorkspace(set.avatarWorkspace, m_Allocator);
    if (set.ownsAvatarConstant)
        DestroyAvatarConstant(const_cast<AvatarConstant*>(set.avatarConstant), m_Allocator);
    set = AnimatorBindingSet();
    m_ClipConstants.clear();
    m_AvatarRoot = nullptr;
}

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
    for (uint32_t j = uint32_t(std::max(parentNode, 0)); j < skeleton.m_Count; ++j)
    {
        if (nodes[j].m_ParentId != parentNode)
            continue;
        for (int k = 0; k < childCount; ++k)
        {
            Transform& child = transform.GetChild((matched + k) % childCount);
            const uint32_t reg = AppendPathHash(parentRegister, child.GetName());
            ++comparisons;
            if (PathIdentifier(reg) == ids[j])
            {
                matched += 1;
                matched += MatchSkeletonBelow(child, skeleton, int32_t(j), reg, comparisons);
                break;
            }
        }
    }
    return matched;
}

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
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
    }
    g_LastRootSearchComparisons = comparisons;
    return best;
}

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
    for (size_t i = 0; i < references.size(); ++i)
        m_Clips[i] = references[i].GetInstanceID() != 0 ? references[i].DereferenceChecked() : nullptr;
}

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
    m_Behaviours.clear();
    for (const PPtr<MonoBehaviour>& prototype : controller->GetBehaviourPrototypes())
        m_Behaviours.push_back(prototype);
    m_EvaluateOnWorker = controller->CanEvaluateOnWorker();
    for (PPtr<MonoBehaviour>& entry : m_Behaviours)
    {
        Object* prototype = PPtr<Object>(entry.GetInstanceID()).Dereference();
        if (prototype == nullptr || prototype->GetClassID() != ClassID::MonoBehaviour ||
            static_cast<MonoBehaviour*>(prototype)->GetClass() == nullptr || IsSharedBehaviour(prototype))
            continue;
        Object* clone = CloneObject(*prototype);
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
        if (record.targetObject != previous && record.targetObject->IsDerivedFromClassID(ClassID::Renderer))
            m_AnimatedRenderers.push_back(static_cast<Renderer*>(record.targetObject));
        previous = record.targetObject;
    }
}

// ---------------------------------------------------------------------------
// The update pass

bool Animator::Prepare()
{
    if (!IsInitialized())
        Rebind();
    return IsInitialized();
}

void Animator::SetDeltaTime(float delta)
{
    AvatarInput* input = m_BindingSet.input;
    const bool rewinding = m_RecorderMode == kRecorderRecording && m_Speed < 0.0f;
    if (rewinding)
        SeekPlayback(m_Recorder.CurrentFrameTime() + m_Speed * delta);
    else
        input->m_DeltaTime = m_Speed * delta;
    if (m_RecorderMode == kRecorderPlayback || rewinding)
    {
        input->m_DeltaTime = m_PlaybackRemainder;
        m_PlaybackRemainder = 0.0f;
    }
    ControllerMemory* memory = m_BindingSet.avatarMemory->m_ControllerMemory.Get();
    if (memory != nullptr && memory->m_FirstEval == 0 && delta != 0.0f)
        memory->m_FirstEval = 1;
    input->m_LinearVelocityBlending = m_LinearVelocityBlending;
}

void Animator::EvaluateStateMachines()
{
    AnimatorBindingSet& set = m_BindingSet;
    StateMachineBehaviourDispatch dispatch(*this);
    set.input->m_BehaviourDispatch = &dispatch;
    gaitwork::EvaluateStateMachines(set.avatarConstant, *set.input, set.output, *set.avatarMemory, *set.avatarWorkspace,
                                    set.controllerConstant, m_ClipConstants.data());
    set.input->m_BehaviourDispatch = nullptr;
}

void Animator::EvaluateController()
{
    AnimatorBindingSet& set = m_BindingSet;
    m_DeltaPosition = float4(0, 0, 0, 0);
    m_Velocity = float4(0, 0, 0, 0);
    m_AngularVelocity = float4(0, 0, 0, 0);
    m_DeltaRotation = kQuatIdentity;
    if (!IsInitialized() || set.controllerBindings == nullptr)
        return;
    if (m_EvaluateOnWorker)
        gaitwork::EvaluateStateMachines(set.avatarConstant, *set.input, set.output, *set.avatarMemory,
                                        *set.avatarWorkspace, set.controllerConstant, m_ClipConstants.data());
    EvaluateControllerLayers(set.controllerBindings->valueMask, *set.input, *set.output, *set.avatarMemory,
                             *set.avatarWorkspace, *set.clipMemories);

    const AvatarConstant* avatar = set.avatarConstant;
    RootMotionRecord* motion = set.output->m_MotionOutput;
    const bool humanoid = avatar->isHuman() && avatar->m_Human->m_Skeleton->m_Count > 0;
    const AnimationSet* clips = set.animationSet != nullptr ? set.animationSet->animationSet : nullptr;
    const bool generic = !humanoid && (avatar->m_RootMotionBoneIndex != -1 || (clips != nullptr && clips->m_HasRootMotionCurves));
    if (motion == nullptr || (!humanoid && !generic))
        return;
    const xform& avatarX = set.avatarMemory->m_AvatarX;
    const float4 q = quatNormalize(avatarX.q);
    const float4 s = avatarX.s;
    const float h = humanoid ? avatar->m_Human->m_Scale : 1.0f;
    float4 dp = DisplacementFromVelocity(*motion);
    float4 dq = RotationFromAngularVelocity(*motion);
    if (humanoid)
    {
        motion->m_TargetX.t = motion->m_TargetX.t * h;
        MatchTarget(q, s, h, dp, dq);
        m_MatchInterrupted = false;
    }
    m_DeltaPosition = quatRotate(q, dp * s * h);
    m_DeltaRotation = quatNormalize(dq);
    m_Velocity = quatRotate(q, motion->m_Velocity * s * h);
    m_AngularVelocity = quatRotate(q, motion->m_AngularVelocity);
    ApplyRootMotionToAvatar(avatar, set.input, *set.output, *set.avatarMemory, set.avatarWorkspace);
    if (humanoid)
    {
        const xform& x = set.avatarMemory->m_AvatarX;
        m_BodyPosition = x.t + quatRotate(x.q, motion->m_TargetX.t * x.s);
        m_BodyRotation = quatNormalize(quatNormalize(quatMul(x.q, motion->m_TargetX.q)));
        m_PivotPosition = x.t + quatRotate(x.q, x.s * (set.avatarMemory->m_Pivot * h));
    }
}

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
        if (!memory->m_InTransition)
            return false;
        index = memory->m_NextStateIndex;
        time = memory->m_NextStatePreviousTime;
        length = memory->m_NextStateDuration;
        break;
    case 2:
        index = memory->m_ExitStateIndex;
        time = 1.0f;
        length = memory->m_ExitStateDuration;
        break;
    default:
        return false;
    }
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

bool Animator::GetLayerStateInfoMatching(int layer, uint32_t stateID, QuarnEngine::AnimatorStateInfo& info) const
{
    for (int which = 0; which < 3; ++which)
        if (GetLayerStateInfo(layer, which, info) && uint32_t(info.m_FullPath) == stateID)
            return true;
    return false;
}

void Animator::FireAnimationEvents()
{
    if (!m_FireEvents)
        return;
    if (m_Clips.empty())
        FillClipList();
    for (uint32_t i = 0; IsInitialized(); ++i)
    {
        const ControllerWorkspace* workspace = m_BindingSet.avatarWorkspace->m_ControllerWorkspace;
        if (workspace == nullptr || i >= workspace->m_FiredClipCount)
            break;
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
        clip->FireAnimationEvents(*this, &info, &clipInfo, record.m_FirstFrame != 0, SignBit(record.m_Direction),
                                  record.m_PreviousTime, record.m_CurrentTime);
    }
}

bool Animator::SendStateMachineBehaviourMessages(int32_t mask)
{
    if (m_Behaviours.empty() || !IsInitialized())
        return false;
    const ControllerMemory* memory = m_BindingSet.avatarMemory->m_ControllerMemory.Get();
    if (memory->m_FirstEval == 0)
        return false;
    StateMachineBehaviourDispatch dispatch(*this);
    bool sent = false;
    const ControllerConstant* controller = m_BindingSet.controllerConstant;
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
                const int32_t bits = state->m_MessageBits == kStateMessagesUndecided ? 0 : (state->m_MessageBits & mask);
                QuarnEngine::AnimatorStateInfo info = {};
                if (bits == 0 || !GetLayerStateInfoMatching(int(j), state->m_ID, info))
                    continue;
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

void Animator::MatchTarget(const float4& q, const float4& s, float h, float4& dp, float4& dq)
{
    if (IsMatchInterrupted())
        m_MatchInterrupted = true;
    if (!IsInitialized() || m_MatchStartTime < 0.0f)
        return;
    AnimatorBindingSet& set = m_BindingSet;
    RootMotionRecord& motion = *set.output->m_MotionOutput;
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
    const float c = remaining == 0.0f ? 1.0f : (length != 0.0f ? (set.input->m_DeltaTime / length) / remaining : 1.0f);
    const float w = m_MatchInterrupted ? 1.0f : std::min(std::max(c, 0.0f), 1.0f);

    const int part = set.input->m_TargetIndex;
    float4 g = motion.m_TargetX.t;
    float4 hq = motion.m_TargetX.q;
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
    if (part >= 2 && part <= 5)
        hq = quatNormalize(quatMul(hq, GoalAxisRotation(part - 2)));

    const float4 local = quatRotate(quatConj(t), m_MatchPosition - p);
    float4 d = float4((local.x / s.x - g.x) / h, (local.y / s.y - g.y) / h, (local.z / s.z - g.z) / h, 0.0f);
    d = d * m_MatchPositionWeights * w;
    d.w = 0.0f;
    dp = dp + quatRotate(dq, d);

    float4 y = quatNormalize(quatMul(quatConj(hq), quatNormalize(quatMul(quatConj(t), m_MatchRotation))));
    if (y.w < 0.0f)
        y = -y;
    const float4 x = quatNormalize(kQuatIdentity + (y - kQuatIdentity) * (w * m_MatchRotationWeight));
    dq = quatNormalize(quatMul(dq, x));
    VelocityFromDisplacement(motion, dp);
    AngularVelocityFromRotation(motion, dq);
    if (w >= 1.0f)
    {
        m_MatchStartTime = -1.0f;
        m_MatchStateID = 0xFFFFFFFFu;
    }
}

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
        if (bindings != nullptr && values != nullptr && m_AvatarRoot != nullptr &&
            AnimatorBinder::HasRootTransformCurves(*bindings, m_ApplyRootMotion))
            AnimatorBinder::WriteRootTransformValues(*bindings, *values, *m_AvatarRoot, m_ApplyRootMotion);
        return;
    }
    m_EvaluationPhase |= kPhaseRootMotion;
    bool handled = false;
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
    if (AvatarMemory* memory = m_BindingSet.avatarMemory)
    {
        memory->m_AvatarX.t = ToFloat4(transform->GetPosition(), 0.0f);
        memory->m_AvatarX.q = ToFloat4(transform->GetRotation());
    }
    m_EvaluationPhase &= ~kPhaseRootMotion;
}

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
    const float4 position = memory != nullptr ? memory->m_AvatarX.t : float4(0, 0, 0, 0);
    const float4 rotation = memory != nullptr ? quatNormalize(memory->m_AvatarX.q) : kQuatIdentity;
    transform->SetPositionAndRotation(ToVector3(position), ToQuaternion(rotation));
}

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
    EvaluateSkeletonPose(set.avatarConstant, set.input, *set.output, *set.avatarMemory, *set.avatarWorkspace,
                         set.controllerConstant);
}

void Animator::WriteBack()
{
    AnimatorBindingSet& set = m_BindingSet;
    if (!IsInitialized())
        return;
    ControllerWorkspace* workspace = set.avatarWorkspace->m_ControllerWorkspace;
    if (workspace == nullptr || !workspace->m_WriteBackPending)
        return;
    workspace->m_WriteBackPending = false;
    ++m_WriteBackCount;
    const AvatarConstant* avatar = set.avatarConstant;
    const ValueArray* values = set.output->m_DynamicValuesOutput;
    if (m_HasTransformHierarchy)
    {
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
    const int32_t* humanNodes = avatar->isHuman() ? avatar->m_HumanSkeletonReverseIndexArray.Get() : nullptr;
    ValuesToSkeletonPose(skeleton, avatar->m_AvatarSkeletonPose.Get(), values,
                         set.controllerBindings->valueMask.m_NodeSlots, pose, humanNodes, 0);
    if (!avatar->isHuman() && pose->m_Count > 0)
        pose->m_X.Get()[0] = set.avatarMemory->m_AvatarX;
    SkeletonPoseComputeGlobal(skeleton, pose, pose);
    set.avatarMemory->m_SkeletonPoseOutputReady = true;
}

const SkeletonPose* Animator::GetSkeletonPose() const
{
    const AnimatorBindingSet& set = m_BindingSet;
    if (set.avatarMemory == nullptr || !set.avatarMemory->m_SkeletonPoseOutputReady || set.output == nullptr)
        return nullptr;
    return set.output->m_SkeletonPoseOutput;
}

const SkeletonPose* Animator::GetSkeletonPose(SkeletonPose*& temporary)
{
    temporary = nullptr;
    const AnimatorBindingSet& set = m_BindingSet;
    if (set.output == nullptr || set.output->m_SkeletonPoseOutput == nullptr || set.avatarMemory == nullptr)
        return nullptr;
    if (set.avatarMemory->m_SkeletonPoseOutputReady)
        return set.output->m_SkeletonPoseOutput;
    const AvatarConstant* avatar = set.avatarConstant;
    const Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return nullptr;
    gaitwork::memory::GaitworkAllocator temp(kMemTempAlloc);
    temporary = CreateSkeletonPose(skeleton, temp);
    if (const SkeletonPose* defaults = avatar->m_AvatarSkeletonPose.Get())
        SkeletonPoseCopy(defaults, temporary);
    if (temporary->m_Count > 0)
        temporary->m_X.Get()[0] = set.avatarMemory->m_AvatarX;
    SkeletonPoseComputeGlobal(skeleton, temporary, temporary);
    return temporary;
}

void Animator::ReleaseSkeletonPose(SkeletonPose* temporary)
{
    if (temporary == nullptr)
        return;
    gaitwork::memory::GaitworkAllocator temp(kMemTempAlloc);
    DestroySkeletonPose(temporary, temp);
}

// ---------------------------------------------------------------------------
// Recording and playback

void Animator::RecordFrame(float delta)
{
    if (m_RecorderMode == kRecorderRecording && m_Speed >= 0.0f && m_BindingSet.avatarMemory != nullptr)
        m_Recorder.RecordFrame(*m_BindingSet.avatarMemory, m_Speed * delta);
}

void Animator::MakeStateSingleBlock()
{
    AnimatorBindingSet& set = m_BindingSet;
    if (set.avatarMemory == nullptr || set.memorySize != 0)
        return;
    if (!set.bindingFence.IsEmpty())
        SyncFence(set.bindingFence);
    size_t size = 0;
    AvatarMemory* block = CopyAvatarMemoryBlob(*set.avatarMemory, m_Allocator, size);
    if (block == nullptr)
        return;
    if (!set.avatarMemory->m_ControllerMemory.IsNull())
        DestroyControllerMemory(set.avatarMemory->m_ControllerMemory.Get(), m_Allocator);
    FreeBlock(set.avatarMemory, m_Allocator);
    set.avatarMemory = block;
    set.memorySize = uint32_t(size);
}

void Animator::SeekPlayback(float t)
{
    float frameTime = 0.0f;
    const AvatarMemory* frame = m_Recorder.FindFrame(t, frameTime);
    if (frame == nullptr || m_BindingSet.avatarMemory == nullptr)
    {
        m_PlaybackRemainder = m_PlaybackTime = 0.0f;
        return;
    }
    AnimatorBindingSet& set = m_BindingSet;
    // Jobs may still read the state that is replaced or overwritten.
    if (!set.bindingFence.IsEmpty())
        SyncFence(set.bindingFence);
    MakeStateSingleBlock();
    m_PlaybackTime = t;
    bool copied = false;
    if (set.memorySize != 0)
    {
        gaitwork::memory::InPlaceAllocator inPlace(set.avatarMemory, set.memorySize);
        size_t needed = 0;
        AvatarMemory* copy = CopyAvatarMemoryBlob(*frame, inPlace, needed);
        copied = copy != nullptr;
        if (copy == nullptr)
        {
            AvatarMemory* block = CopyAvatarMemoryBlob(*frame, m_Allocator, needed);
            if (block != nullptr)
            {
                FreeBlock(set.avatarMemory, m_Allocator);
                set.avatarMemory = block;
                set.memorySize = uint32_t(needed);
                copied = true;
            }
        }
    }
    if (copied)
        m_PlaybackRemainder = t - frameTime;
    else
        m_PlaybackRemainder = m_PlaybackTime = 0.0f;
}
