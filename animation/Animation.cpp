#include "animation/Animation.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "render/mesh/Renderer.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

namespace
{
AnimationManager* g_AnimationManager = nullptr;

const float kWeightEpsilon = 0.0001f;

bool ContributesToSample(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon;
}

void ReportStateNotFound(Animation& component, const std::string& name, int line)
{
    const std::string message = FormatString(
        "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip "
        "with the name '%s' or call this function only for existing animations.",
        name.c_str(), name.c_str());
    LogOutput(message.c_str(), 0, "", line, LogModeError, component.GetInstanceID(), 0);
}

void ReportStateNotAttached(Animation& component, const std::string& name, int line)
{
    const std::string message = FormatString(
        "The animation state %s could not be played because it is not attached to the animation component!\nYou have "
        "to provide an animation state that is attached to the same animation component.",
        name.c_str());
    LogOutput(message.c_str(), 0, "", line, LogModeError, component.GetInstanceID(), 0);
}

// Layer first (higher first), then name in descending byte order.
bool CompareStatesByLayerAndName(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return b->GetName() < a->GetName();
}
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
    if (g_AnimationManager == nullptr)
        g_AnimationManager = QuarnNew<AnimationManager>(kMemAnimation);
}

void AnimationManager::Destroy()
{
    QuarnDelete(g_AnimationManager, kMemAnimation);
    g_AnimationManager = nullptr;
}

AnimationManager* AnimationManager::Get() { return g_AnimationManager; }

void AnimationManager::Update()
{
    Object* timeManager = GetManagerPtrFromTable(kTimeManagerSlot);
    const double now = GetAnimationEngineTime();
    const bool fixed = timeManager != nullptr && static_cast<TimeManager*>(timeManager)->IsUsingFixedTimeStep();
    List<Animation>& list = fixed ? m_FixedList : m_FrameList;
    List<Animation> running;
    while (!list.IsEmpty())
        running.PushBack(*list.Begin());
    while (!running.IsEmpty())
    {
        ListNode<Animation>& node = *running.Begin();
        list.PushBack(node);
        node.GetOwner()->UpdateAnimation(now);
    }
}

// ---------------------------------------------------------------------------
// Class hooks and life cycle

Animation::Animation(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_UpdateNode(this) {}

Animation::~Animation()
{
    Cleanup();
}

void Animation::InitializeClass()
{
    SetAnimationClipChangedHook(&AnimationState::OnClipChanged);
    AnimationManager::Create();
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    SetAnimationClipChangedHook(nullptr);
    AnimationManager::Destroy();
}

void Animation::Cleanup()
{
    ClearCullingRenderers();
    DeleteStates();
    m_PlayQueue.clear();
    m_UpdateNode.RemoveFromList();
}

void Animation::ReleaseBeforeDelete()
{
    LeaveUpdateManagers();
    Super::ReleaseBeforeDelete();
}

void Animation::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    ClearCullingRenderers();
    if (m_CullingType == kCullBasedOnRenderers && !m_States.empty())
        SetupCulling();
    Quarn::GameObject* owner = GetGameObjectPtr();
    if (m_PlayAutomatically && (loadMode & 0xD) != 0 && owner != nullptr && owner->IsActiveInHierarchy() && IsInPlayMode())
        PlayDefaultClip(kPlayStopAll);
}

void Animation::Deactivate(Quarn::DeactivateOperation operation)
{
    StopAll();
    Super::Deactivate(operation);
}

void Animation::JoinUpdateManagers()
{
    m_UpdateNode.RemoveFromList();
    AnimationManager* manager = AnimationManager::Get();
    Quarn::GameObject* owner = GetGameObjectPtr();
    if (manager == nullptr || owner == nullptr || !owner->IsActiveInHierarchy())
        return;
    if (IsInPlayMode())
    {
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
    m_ActiveStateCount = 0;
}

AnimationClip* Animation::CheckLegacyClip(Object* object)
{
    if (object == nullptr)
        return nullptr;
    AnimationClip* clip = static_cast<AnimationClip*>(object);
    if (clip->IsLegacy())
        return clip;
    const std::string message =
        FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                     clip->GetName(), GetName());
    LogOutput(message.c_str(), 0, "", 1901, LogModeWarning, clip->GetInstanceID(), 0);
    return nullptr;
}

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
        state->Init(clip->GetName(), clip, clip->m_WrapMode != 0 ? clip->m_WrapMode : m_WrapMode, false, now);
    }
    if (m_CullingType == kCullBasedOnRenderers)
        SetupCulling();
    m_DirtyFlags |= kDirtyRebind;
    JoinUpdateManagers();
}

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

// ---------------------------------------------------------------------------
// Playback

bool Animation::Play(const std::string& name, int mode)
{
    if (mode == kPlayQueued)
        PlayQueuedByName(name);
    else
        PlayByName(name, mode, 0.0f);
    return true;
}

void Animation::PlayByName(const std::string& name, int mode, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        PlayState(*state, mode, true, fadeLength);
    else
        ReportStateNotFound(*this, name, 421);
}

void Animation::PlayQueuedByName(const std::string& name)
{
    if (AnimationState* state = GetState(name))
        QueueState(*state, false, 0, 0.0f);
    else
        ReportStateNotFound(*this, name, 430);
}

void Animation::PlayStateWithMode(AnimationState& state, int mode)
{
    if (mode == kPlayQueued)
        QueueState(state, false, 0, 0.0f);
    else
        PlayState(state, mode, true, 0.0f);
}

void Animation::PlayState(AnimationState& target, int mode, bool dropQueued, float fadeLength)
{
    const bool allLayers = (mode & kPlayStopAll) != 0;
    bool found = false;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState& state = *m_States[i];
        if (!allLayers && state.GetLayer() != target.GetLayer())
            continue;
        if (&state == &target)
        {
            state.SetEnabled(true);
            if (fadeLength > 0.001f)
                state.StartFade(false, 1.0f, fadeLength);
            else
                state.SetWeightImmediate(false, 1.0f);
            state.SetFadeOutLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001f)
            state.StartFade(true, 0.0f, fadeLength);
        else
        {
            state.Stop();
            state.SetWeight(0.0f);
        }
    }
    if (dropQueued)
    {
        for (size_t i = 0; i < m_PlayQueue.size();)
        {
            AnimationState& queued = *m_PlayQueue[i].state;
            if (!allLayers && queued.GetLayer() != target.GetLayer())
            {
                ++i;
                continue;
            }
            queued.Stop();
            queued.SetFlags(AnimationState::kDestroyWhenStopped | AnimationState::kMarkedForDeletion);
            m_PlayQueue.erase(m_PlayQueue.begin() + i);
        }
    }
    if (!found)
        ReportStateNotAttached(*this, target.GetName(), 516);
}

AnimationState* Animation::CloneStateForQueue(AnimationState& state)
{
    RebuildStates();
    if (std::find(m_States.begin(), m_States.end(), &state) == m_States.end())
        return nullptr;
    AnimationState* clone = QuarnNew<AnimationState>(kMemAnimation);
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), true, GetAnimationEngineTime());
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    clone->ShareCurvesOf(state);
    clone->ClearStateDirty();
    m_States.push_back(clone);
    m_DirtyFlags |= kDirtyResort;
    return clone;
}

AnimationState* Animation::QueueState(AnimationState& state, bool playNow, int mode, float fadeLength)
{
    AnimationState* clone = CloneStateForQueue(state);
    if (clone == nullptr)
    {
        ReportStateNotAttached(*this, state.GetName(), 524);
        return nullptr;
    }
    clone->SetFlags(AnimationState::kDestroyWhenStopped);
    if (playNow)
        PlayState(*clone, mode, true, fadeLength);
    else
    {
        QueuedPlayback entry;
        entry.mode = mode;
        entry.fadeLength = fadeLength;
        entry.state = clone;
        m_PlayQueue.push_back(entry);
    }
    return clone;
}

void Animation::PlayDefaultClip(int mode)
{
    AnimationClip* clip = m_Animation.DereferenceChecked();
    if (clip == nullptr)
        return;
    if (AnimationState* state = GetStateWithClip(clip))
        PlayStateWithMode(*state, mode);
    else
        LogOutput("Default clip could not be found in attached animations list.", 0, "", 400, LogModeLog,
                  GetInstanceID(), 0);
}

void Animation::StopAll()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_PlayQueue.clear();
}

std::pair<float, float> Animation::GetRemainingPlayTime(int layer) const
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    float all = 0.0f;
    float onLayer = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled())
            continue;
        const bool sameLayer = state->GetLayer() == layer;
        if (state->GetWrapMode() == kWrapModeDefault || state->GetWrapMode() == kWrapModeOnce)
        {
            const float left = state->GetClipRange().second - float(state->GetTime());
            all = std::max(all, left);
            if (sameLayer)
                onLayer = std::max(onLayer, left);
        }
        else
        {
            all = kInfinity;
            if (sameLayer)
                onLayer = kInfinity;
        }
    }
    return {all, onLayer};
}

void Animation::ProcessQueue(bool& sampleNeeded)
{
    float remainingAll = -1.0f;
    float remainingLayer = -1.0f;
    int cachedLayer = -1;
    for (size_t i = 0; i < m_PlayQueue.size();)
    {
        const QueuedPlayback entry = m_PlayQueue[i];
        const int layer = entry.state->GetLayer();
        float remaining;
        if ((entry.mode & kPlayStopAll) != 0)
        {
            if (remainingAll < 0.0f)
            {
                std::tie(remainingAll, remainingLayer) = GetRemainingPlayTime(layer);
                cachedLayer = layer;
            }
            remaining = remainingAll;
        }
        else
        {
            if (cachedLayer != layer || remainingLayer < 0.0f)
            {
                std::tie(remainingAll, remainingLayer) = GetRemainingPlayTime(layer);
                cachedLayer = layer;
            }
            remaining = remainingLayer;
        }
        if (entry.fadeLength >= remaining)
        {
            m_PlayQueue.erase(m_PlayQueue.begin() + i);
            PlayState(*entry.state, entry.mode, false, entry.fadeLength);
            sampleNeeded = true;
            remainingAll = remainingLayer = -1.0f;
        }
        else
            ++i;
    }
}

void Animation::SyncLayerTime(int layer)
{
    float speedSum = 0.0f;
    float timeSum = 0.0f;
    float weightSum = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const float stop = state->GetClipRange().second;
        // A clip without length cannot be synced by its stop time.
        if (stop == 0.0f)
            continue;
        const float w = std::max(state->GetWeight(), 0.0f);
        speedSum += w * (state->GetSpeed() / stop);
        timeSum += w * float(state->GetTime() / double(stop));
        weightSum += w;
    }
    if (!(weightSum > kWeightEpsilon))
        return;
    for (AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const float stop = state->GetClipRange().second;
        if (stop == 0.0f)
            continue;
        state->SetEffectiveSpeed((speedSum / weightSum) * stop);
        state->SetTime((timeSum / weightSum) * stop);
    }
}

// ---------------------------------------------------------------------------
// Frame step and sampling

void Animation::UpdateAnimation(double time)
{
    for (int layer : m_SyncLayers)
        SyncLayerTime(layer);

    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    stopped.reserve(m_States.size());
    bool sampleNeeded = false;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled() && state->UpdateTime(*this, time) && !state->IsMarkedForDeletion())
            stopped.push_back(state);
        if (ContributesToSample(*state))
            sampleNeeded = true;
        m_DirtyFlags |= state->GetStateDirty();
        state->ClearStateDirty();
        if (state->IsMarkedForDeletion())
        {
            DeleteState(state);
            m_DirtyFlags |= kDirtyResort;
            m_States.erase(m_States.begin() + i);
            m_ActiveStateCount = 0;
        }
        else
            ++i;
    }

    ProcessQueue(sampleNeeded);

    if (!stopped.empty())
    {
        for (AnimationState* state : stopped)
            state->BeginFinalSample();
        SampleInternal();
        for (AnimationState* state : stopped)
            state->EndFinalSample();
    }
    else if (sampleNeeded)
        SampleInternal();
}

void Animation::Sample()
{
    bool contributes = false;
    for (AnimationState* state : m_States)
    {
        m_DirtyFlags |= state->GetStateDirty();
        state->ClearStateDirty();
        if (ContributesToSample(*state))
            contributes = true;
    }
    if (contributes)
        SampleInternal();
}

void Animation::SampleInternal()
{
    // The order of the states is settled here; curves are not bound to the
    // hierarchy yet, so nothing is written and the re-bind request stays.
    if ((m_DirtyFlags & kDirtyResort) != 0)
    {
        std::sort(m_States.begin(), m_States.end(), CompareStatesByLayerAndName);
        m_DirtyFlags &= ~uint32_t(kDirtyResort);
        m_ActiveStateCount = 0;
    }
}

// ---------------------------------------------------------------------------
// Culling

void Animation::SetupCulling()
{
    ClearCullingRenderers();
    if (Quarn::GameObject* owner = GetGameObjectPtr())
        if (Transform* transform = owner->GetTransformPtr())
            CollectCullingRenderers(*transform);
    UpdateVisibilityFromRenderers();
}

void Animation::ClearCullingRenderers()
{
    for (Object* renderer : m_CullingRenderers)
        renderer->RemoveEventCallback(&Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animation::CollectCullingRenderers(Transform& transform)
{
    if (Quarn::GameObject* owner = transform.GetGameObjectPtr())
    {
        if (Object* renderer = owner->QueryComponentByClass(ClassID::Renderer))
        {
            m_CullingRenderers.push_back(renderer);
            renderer->AddEventCallback(&Animation::OnRendererEvent, this);
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectCullingRenderers(transform.GetChild(i));
}

void Animation::UpdateVisibilityFromRenderers()
{
    bool visible = false;
    for (Object* renderer : m_CullingRenderers)
        if (static_cast<Renderer*>(renderer)->IsVisibleInScene())
            visible = true;
    SetVisible(visible);
}

void Animation::OnRendererEvent(void* userData, Object* renderer, int event)
{
    Animation& self = *static_cast<Animation*>(userData);
    switch (event)
    {
    case 0:
        self.SetVisible(true);
        break;
    case 1:
        self.UpdateVisibilityFromRenderers();
        break;
    case 2:
    {
        dynamic_array<Object*>& list = self.m_CullingRenderers;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i] == renderer)
            {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        }
        self.UpdateVisibilityFromRenderers();
        break;
    }
    default:
        break;
    }
}

void Animation::SetVisible(bool visible)
{
    m_IsVisible = visible;
    if (!IsInPlayMode())
        return;
    const bool wasListed = m_UpdateNode.IsInList();
    JoinUpdateManagers();
    if (m_UpdateNode.IsInList() && !wasListed)
        UpdateAnimation(GetAnimationEngineTime());
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Animation)
