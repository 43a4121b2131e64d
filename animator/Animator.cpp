// The Animator component: its class hooks, life cycle, renderers and
// visibility, and the state it reports. The binding (AnimatorBinding.cpp), the
// update pass (AnimatorUpdate.cpp), root motion with target matching and the
// behaviour callbacks (AnimatorRootMotion.cpp), and recording with playback
// (AnimatorRecording.cpp) are in files of their own.
#include "animator/Animator.h"
#include "animator/AnimatorAssets.h"
#include "animator/AnimatorInternal.h"
#include "animator/AnimatorManager.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include "animator/gaitwork/HumanNames.h"
#include "animator/gaitwork/MuscleCurveNames.h"
#include "animator/gaitwork/StateMachine.h"
#include "render/mesh/Renderer.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/MessageIdentifier.h"
#include "scene/Object.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <string>
#include <vector>

using namespace gaitwork;

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Animator)

namespace animatorimpl
{
// Both lists belong to StaticInitialize and StaticDestroy and are null outside that span. The
// getters hand out these raw pointers, so a caller must not keep one across either call.
std::vector<std::string>* g_MuscleDisplayNames = nullptr;
std::vector<std::string>* g_BoneDisplayNames = nullptr;

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(int(data.intValue));
}

void ClearBindingsHandler(Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearBindings(); }

void DidAddComponentHandler(Object* receiver, int, MessageData& data)
{
    Object* added = static_cast<Object*>(data.pointerValue);
    // The class test also accepts classes derived from Renderer. Other components leave the
    // renderer list as it is, which spares a walk of the hierarchy.
    if (added != nullptr && added->IsDerivedFromClassID(ClassID::Renderer))
        static_cast<Animator*>(receiver)->RefreshRenderers();
}

const BehaviourRangeMap& EmptyRangeMap()
{
    // Allocated once and never deleted, so references handed out by GetBehaviourRangeMap stay
    // valid even while statics are destroyed at exit.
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
    // The renderers hold this object as raw callback data, so the callbacks have to go before the
    // memory does.
    ClearRenderers();
    m_GenericBindingBlock.Reset();
}

void Animator::InitializeClass()
{
    RegisterMessageCallback(ClassID::Animator, kTransformChanged, &TransformChangedHandler, 100000);
    // The three asset messages only drop the bindings. Nothing is rebound here;
    // GetAvatarConstantBound, for one, calls Rebind when it finds no avatar memory.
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
    // Frees the lists of an earlier call, so initializing twice does not leak.
    StaticDestroy();
    g_MuscleDisplayNames = new std::vector<std::string>();
    g_MuscleDisplayNames->reserve(92);
    for (int i = 0; i < kHumanMuscleCount; ++i)
        g_MuscleDisplayNames->push_back(HumanMuscleName(i));
    // Finger names follow the body names, the whole left hand before the right, finger by finger.
    // Left finger f with muscle m sits at kHumanMuscleCount + f * kFingerMuscleCount + m; the
    // right hand adds kFingerCount * kFingerMuscleCount. Changing the loop order would shift these
    // indices.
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
    // Null again, so a repeated call deletes nothing and the getters report that there is no list.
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
    // Loading can change m_UpdateMode while the Animator is already listed. Say it has frame index
    // 3 and the loaded mode is kUpdatePhysics: the physics index is -1, so it leaves, and
    // UpdateManagerMembership below can add it anew. kUpdateUnscaled shares the frame list with
    // kUpdateNormal.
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
    // Has to run before the list is cleared, as the list is what tells which renderers still carry
    // custom properties.
    for (Renderer* renderer : m_AnimatedRenderers)
        renderer->ReleaseCustomProperties();
    m_AnimatedRenderers.clear();
    ClearBindings();
    // Ends the visibility events while inactive. RefreshRenderers does nothing for an inactive
    // object, so the list stays empty until a refresh after activation.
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
    // HasController looks only at the instance ID, so a reference that no longer resolves to an
    // object still counts. Acting only when the two flags differ makes repeated calls harmless: an
    // Animator is not added twice.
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
    // Without bound avatar memory there is nowhere to store the change, so it is dropped.
    if (memory == nullptr || transform == nullptr)
        return;
    // Copies only the flagged parts of the world transform. The fourth component is 0 for a
    // position and 1 for a scale: position (1, 2, 3) becomes (1, 2, 3, 0), scale (2, 2, 2) becomes
    // (2, 2, 2, 1).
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
    // Calls into every listed renderer, so the list must hold live ones only. The destroy case of
    // OnRendererEvent keeps that true by taking a dying renderer out.
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEventCallback(&Animator::OnRendererEvent, this);
    m_Renderers.clear();
}

// Walks depth-first, parent before children, and takes at most one renderer per game object. It
// does not check for duplicates: callers clear the list first, or a renderer would be listed and
// registered twice.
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
    // Without culling no visibility events are needed, so no callbacks are registered. The flag is
    // set directly rather than through SetVisible, which could start an update pass.
    if (m_CullingMode == kCullNone)
    {
        m_Visible = true;
        return;
    }
    if (Transform* transform = owner->GetTransformPtr())
        CollectRenderers(*transform);
    // With no renderer, no event could ever report a change, so a culled Animator counts as
    // invisible. If some were found, the old flag stands until the next event.
    if (m_Renderers.empty())
        m_Visible = false;
}

bool Animator::AnyRendererVisible() const
{
    // The handle test comes first, so a renderer that is not in a scene is never asked for its
    // visibility.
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
    // One visible renderer is enough, so event 0 needs no look at the others. Event 1 does: if one
    // of two renderers reports it while the other is still visible, the Animator stays visible.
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
                // Order does not matter here, so the last entry fills the gap: destroying A in [A,
                // B, C] leaves [C, B]. This precedes the visibility check so that the dying
                // renderer is not asked.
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
    // Only a change from invisible to visible in play mode goes on to the update below; repeated
    // events just store the flag.
    if (!visible || wasVisible || !IsInPlayMode())
        return;
    Object* timeManager = GetManagerPtrFromTable(kTimeManagerSlot);
    const float delta = timeManager != nullptr ? static_cast<TimeManager*>(timeManager)->GetDeltaTime() : 0.0f;
    // A missing time manager gives a delta of 0 and ends here too. Prepare comes last so that it
    // runs only when the cheaper tests pass, and the code below relies on its success for a
    // non-null avatar memory.
    if (delta == 0.0f || (m_FrameListIndex == -1 && m_PhysicsListIndex == -1) || !Prepare())
        return;
    AvatarMemory* memory = m_BindingSet.avatarMemory;
    // Must be read before m_FirstEval is set on the next line; afterwards the condition would hold
    // in every culling mode. With kCullOutput the step is thus requested only if a first
    // evaluation was already pending.
    const bool controllerStep = m_CullingMode == kCullAll || memory->m_FirstEval;
    memory->m_FirstEval = true;
    memory->m_SkeletonPoseOutputReady = false;
    // UpdatePass takes an array of Animator pointers; this local serves as an array of one.
    Animator* self = this;
    AnimatorManager::UpdatePass(&self, 1, controllerStep, true, delta, 0.0f);
}

// ---------------------------------------------------------------------------
// State

bool Animator::IsInitialized() const
{
    // An avatar bound without a controller has avatar memory but no controller memory, and so does
    // not count as initialized.
    return m_BindingSet.avatarMemory != nullptr && !m_BindingSet.avatarMemory->m_ControllerMemory.IsNull();
}

Avatar* Animator::GetAvatar() const
{
    // Resolved as a plain Object and then checked by class, so a reference to an object of another
    // class yields null instead of a bad cast. GetController does the same.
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
    // Binds on demand, so this getter can change the whole binding set. The result is whatever the
    // set holds afterwards; check it for null.
    if (m_BindingSet.avatarMemory == nullptr)
        Rebind();
    return m_BindingSet.avatarConstant;
}

bool Animator::IsHumanoid() const
{
    // Asks the assigned asset, not the bound constant, so it works before any binding.
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsHuman();
}

uint32_t Animator::GetLayerCount() const
{
    // Counts the layers of the bound controller: 0 until binding, even if a controller is
    // assigned.
    return m_BindingSet.controllerConstant != nullptr ? m_BindingSet.controllerConstant->m_LayerCount : 0;
}

const BehaviourRangeMap& Animator::GetBehaviourRangeMap() const
{
    if (const RuntimeAnimatorController* controller = GetController())
        return controller->GetBehaviourRangeMap();
    return EmptyRangeMap();
}
