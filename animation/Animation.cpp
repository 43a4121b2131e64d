// The legacy animation component's manager, which steps every listed
// component once a frame, and the component's class hooks, life cycle and
// states. Playback is in AnimationPlayback.cpp, the frame step and sampling in
// AnimationSampling.cpp, the curve bindings in AnimationCurveBinding.cpp and
// culling in AnimationCulling.cpp.
#include "animation/Animation.h"
#include "animation/AnimationStateNetworkProvider.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include "serialize/SafeReadVisitor.h"

namespace
{
AnimationManager* g_AnimationManager = nullptr;
} // namespace

double GetAnimationEngineTime()
{
    Object* manager = GetManagerPtrFromTable(kTimeManagerSlot);
    return manager != nullptr ? static_cast<TimeManager*>(manager)->GetCurTime() : 0.0;
}

// ---------------------------------------------------------------------------
// Animation manager

void AnimationManager::Create()
{
    // A second call returns before anything is allocated, so the existing lists and the components
    // linked in them stay as they are.
    if (g_AnimationManager != nullptr)
        return;
    g_AnimationManager = QuarnNew<AnimationManager>(kMemAnimation);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.slots[kAnimationUpdatePlayerLoopSlot] = &AnimationManager::UpdateEntry;
    loop.slots[kAnimationFixedAndFramePlayerLoopSlot] = &AnimationManager::UpdateEntry;
    CreateAnimationStateNetworkProvider();
}

void AnimationManager::Destroy()
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // A slot is cleared only while it still holds this entry, so a callback that another module
    // put there stays. This comes before the null test below, so the slots are cleared even when
    // no manager exists.
    for (int slot : {int(kAnimationUpdatePlayerLoopSlot), int(kAnimationFixedAndFramePlayerLoopSlot)})
        if (loop.slots[slot] == &AnimationManager::UpdateEntry)
            loop.slots[slot] = nullptr;
    DestroyAnimationStateNetworkProvider();
    if (g_AnimationManager == nullptr)
        return;
    // Components still linked are unlinked so that none points at the freed heads.
    while (!g_AnimationManager->m_FrameList.IsEmpty())
        g_AnimationManager->m_FrameList.Begin()->RemoveFromList();
    while (!g_AnimationManager->m_FixedList.IsEmpty())
        g_AnimationManager->m_FixedList.Begin()->RemoveFromList();
    QuarnDelete(g_AnimationManager, kMemAnimation);
    g_AnimationManager = nullptr;
}

void AnimationManager::UpdateEntry()
{
    if (g_AnimationManager != nullptr)
        g_AnimationManager->Update();
}

AnimationManager* AnimationManager::Get() { return g_AnimationManager; }

// Steps one of the two lists in a way that lets components join, leave or change lists from inside
// a step. The current time is read once, so the whole pass runs at the same time.
void AnimationManager::Update()
{
    Object* timeManager = GetManagerPtrFromTable(kTimeManagerSlot);
    const double now = GetAnimationEngineTime();
    const bool fixed = timeManager != nullptr && static_cast<TimeManager*>(timeManager)->IsUsingFixedTimeStep();
    List<Animation>& list = fixed ? m_FixedList : m_FrameList;
    // The list is first emptied into a local one. With A, B, C listed, suppose A's step disables B
    // and adds D: B drops out of running unstepped, D lands in list, and C is stepped last,
    // leaving A, D, C.
    List<Animation> running;
    while (!list.IsEmpty())
        running.PushBack(*list.Begin());
    while (!running.IsEmpty())
    {
        ListNode<Animation>& node = *running.Begin();
        // The node goes back into its lasting list before the step, so that whatever the step does
        // to its membership is final. Moving it also shortens running, which is what ends the
        // loop.
        list.PushBack(node);
        node.GetOwner()->UpdateAnimation(now);
    }
}

// ---------------------------------------------------------------------------
// Class hooks and life cycle

Animation::Animation(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_UpdateNode(this) {}

// After ReleaseBeforeDelete the states, bindings and queue are already gone, and Cleanup then
// finds little to do. It does the full work for a component destroyed without that call.
Animation::~Animation()
{
    Cleanup();
}

void Animation::InitializeClass()
{
    SetAnimationClipChangedHook(&AnimationState::OnClipChanged);
    SetAnimationEventDispatch(&DispatchLegacyAnimationEvent);
    AnimationManager::Create();
    // Values stored under the first name are read into the field of the second.
    // m_AnimateOnlyIfVisible is itself read only from version 2 or older data, where Transfer
    // turns it into m_CullingType.
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    SetAnimationClipChangedHook(nullptr);
    SetAnimationEventDispatch(nullptr);
    AnimationManager::Destroy();
}

void Animation::Cleanup()
{
    ClearCullingRenderers();
    DeleteStates();
    DropBindings();
    m_PlayQueue.clear();
    m_UpdateNode.RemoveFromList();
}

void Animation::ReleaseBeforeDelete()
{
    // Everything the component shares with the main thread goes here, on the
    // destroying thread: the destructor may run on the batch-delete thread
    // while the main thread goes on with the clips (a clip deleted next walks
    // the states on its list), the renderers and the managed handles.
    LeaveUpdateManagers();
    ClearCullingRenderers();
    // Queue entries hold raw pointers to states that m_States owns, so the queue must never
    // outlive the states.
    m_PlayQueue.clear();
    DeleteStates();
    DropBindings();
    Super::ReleaseBeforeDelete();
}

void Animation::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    // The renderers are dropped and collected again because loading may have changed the culling
    // type. Without states nothing is set up here; RebuildStates does it once it has made them.
    ClearCullingRenderers();
    if (m_CullingType == kCullBasedOnRenderers && !m_States.empty())
        SetupCulling();
    Quarn::GameObject* owner = GetGameObjectPtr();
    // Automatic play needs bit 0, 2 or 3 in loadMode: 1 or 8 can start the default clip, while 2
    // alone gives 0 under the mask and starts nothing.
    if (m_PlayAutomatically && (loadMode & 0xD) != 0 && owner != nullptr && owner->IsActiveInHierarchy() && IsInPlayMode())
        PlayDefaultClip(kPlayStopAll);
}

void Animation::DropBindings()
{
    if (m_Bindings.empty())
        return;
    m_Bindings.clear();
    // The flag is raised only when bindings were really dropped; with an empty list the early
    // return leaves m_DirtyFlags as it was.
    m_DirtyFlags |= kDirtyRebind;
}

void Animation::Deactivate(Quarn::DeactivateOperation operation)
{
    StopAll();
    DropBindings();
    Super::Deactivate(operation);
}

// Works out the component's list membership from scratch. It unlinks first, so it can be called
// again after a change of visibility, m_AnimatePhysics or the states, and each early return leaves
// the component unlisted.
void Animation::JoinUpdateManagers()
{
    m_UpdateNode.RemoveFromList();
    AnimationManager* manager = AnimationManager::Get();
    Quarn::GameObject* owner = GetGameObjectPtr();
    if (manager == nullptr || owner == nullptr || !owner->IsActiveInHierarchy())
        return;
    if (IsInPlayMode())
    {
        // A component without states has nothing to step and stays out; RebuildStates calls this
        // method again after building them. Outside play mode neither these conditions nor
        // m_AnimatePhysics count, and the frame list is used.
        if (!GetEnabled() || (!m_IsVisible && m_CullingType != kCullAlways) || m_States.empty())
            return;
        (m_AnimatePhysics ? manager->GetFixedList() : manager->GetFrameList()).PushBack(m_UpdateNode);
    }
    else
        manager->GetFrameList().PushBack(m_UpdateNode);
}

void Animation::LeaveUpdateManagers() { m_UpdateNode.RemoveFromList(); }

// ---------------------------------------------------------------------------
// States

void Animation::DeleteState(AnimationState* state) { QuarnDelete(state, kMemAnimation); }

void Animation::DeleteStates()
{
    for (AnimationState* state : m_States)
        DeleteState(state);
    m_States.clear();
    // m_ActiveStates holds state pointers too, so its count must fall to zero together with the
    // deletion.
    m_ActiveStateCount = 0;
}

AnimationClip* Animation::CheckLegacyClip(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // The cast is unchecked: a non-null object must be an AnimationClip.
    AnimationClip* clip = static_cast<AnimationClip*>(object);
    if (clip->IsLegacy())
        return clip;
    const std::string message =
        FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                     clip->GetName(), GetName());
    LogOutput(message.c_str(), 0, "", 1901, LogModeWarning, clip->GetInstanceID(), 0);
    return nullptr;
}

// Builds the states lazily, on the first query that needs them. A filled m_States is left alone,
// so later changes to m_Animations show only after the states are deleted. If every clip is
// refused, the list stays empty and the next query tries again.
void Animation::RebuildStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    DeleteStates();
    m_States.reserve(m_Animations.size());
    const double now = GetAnimationEngineTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = CheckLegacyClip(reference.DereferenceChecked());
        if (clip == nullptr)
            continue;
        AnimationState* state = QuarnNew<AnimationState>(kMemAnimation);
        m_States.push_back(state);
        // The clip's own wrap mode wins unless it is 0: a clip with 0 on a component with 2 gives
        // a state with 2.
        state->Init(clip->GetName(), clip, clip->m_WrapMode != 0 ? clip->m_WrapMode : m_WrapMode, false, now);
    }
    // Culling is set up before JoinUpdateManagers, which reads m_IsVisible to decide on the
    // listing.
    if (m_CullingType == kCullBasedOnRenderers)
        SetupCulling();
    m_DirtyFlags |= kDirtyRebind;
    JoinUpdateManagers();
}

// When several states share a name, the first in list order is returned. The pointer belongs to
// m_States and dies with DeleteStates.
AnimationState* Animation::GetState(const std::string& name)
{
    RebuildStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateWithClip(const AnimationClip* clip)
{
    RebuildStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// Clones made for queued plays are in m_States as well, so the count can exceed the number of
// clips.
int Animation::GetStateCount()
{
    RebuildStates();
    return int(m_States.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    RebuildStates();
    if (index < 0 || index >= int(m_States.size()))
        return nullptr;
    return m_States[size_t(index)];
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Animation)
