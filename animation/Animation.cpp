#include "animation/Animation.h"
#include "animation/AnimationStateNetworkProvider.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "core/math/Quaternion.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "scene/ObjectRegistry.h"
#include "scripting/MonoScript.h"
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
    SetAnimationEventDispatch(&DispatchLegacyAnimationEvent);
    AnimationManager::Create();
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

void Animation::DropBindings()
{
    if (m_Bindings.empty())
        return;
    m_Bindings.clear();
    m_DirtyFlags |= kDirtyRebind;
}

void Animation::Deactivate(Quarn::DeactivateOperation operation)
{
    StopAll();
    DropBindings();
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

namespace
{
// Scratch storage of one value per state: on the stack up to 1999 bytes,
// from the temporary allocator beyond.
template<class T>
class ScratchArray
{
public:
    explicit ScratchArray(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count * sizeof(T) <= sizeof(m_Stack))
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
    }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    T m_Stack[1999 / sizeof(T)];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

// The normalised weights of n states in list order: the higher layers take
// their share first, a layer leaves 1 minus its weight sum to the layers
// after it, and the result is renormalised to sum 1. A state that is not
// included weighs 0 but still counts as the previous state for grouping.
template<class StateAt, class Included>
void ComputeLayerWeightsOf(int n, StateAt stateAt, Included included, float* out)
{
    if (n == 0)
        return;
    ScratchArray<int> groupOf{size_t(n)};
    ScratchArray<float> groupSum{size_t(n) + 1};
    int group = 0;
    int previousLayer = stateAt(0)->GetLayer();
    groupSum[0] = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        const AnimationState* state = stateAt(k);
        if (included(k))
        {
            if (state->GetLayer() != previousLayer)
            {
                ++group;
                groupSum[size_t(group)] = 0.0f;
            }
            groupSum[size_t(group)] += state->GetWeight();
            groupOf[size_t(k)] = group;
            out[k] = state->GetWeight();
        }
        else
        {
            out[k] = 0.0f;
            groupOf[size_t(k)] = 0;
        }
        previousLayer = state->GetLayer();
    }
    // Each group's scale replaces its sum.
    float remaining = 1.0f;
    for (int g = 0; g <= group; ++g)
    {
        const float sum = groupSum[size_t(g)];
        groupSum[size_t(g)] = remaining / std::max(sum, 1.0f);
        remaining = std::max(remaining - remaining * sum, 0.0f);
    }
    float total = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        out[k] *= groupSum[size_t(groupOf[size_t(k)])];
        total += out[k];
    }
    for (int k = 0; k < n; ++k)
        out[k] = total > kWeightEpsilon ? out[k] / total : 0.0f;
}

bool IsAdditive(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon &&
           state.GetBlendMode() == kBlendModeAdditive;
}

bool BlendsNormally(const AnimationState& state)
{
    return ContributesToSample(state) && state.GetBlendMode() == kBlendModeBlend;
}

Vector3f EvaluateVector3(const void* curve, float time)
{
    return static_cast<AnimationCurveVec3*>(const_cast<void*>(curve))->EvaluateClamp(time);
}

Quaternionf EvaluateQuaternion(const void* curve, float time)
{
    return static_cast<AnimationCurveQuat*>(const_cast<void*>(curve))->EvaluateClamp(time);
}

float EvaluateFloat(const void* curve, float time)
{
    return static_cast<AnimationCurve*>(const_cast<void*>(curve))->EvaluateClamp(time);
}

// Sign-aligned accumulation into acc.
void AccumulateQuaternion(Quaternionf& acc, const Quaternionf& q, float weight)
{
    const float sign = Dot(q, acc) < 0.0f ? -1.0f : 1.0f;
    const float w = weight * sign;
    acc.x += w * q.x;
    acc.y += w * q.y;
    acc.z += w * q.z;
    acc.w += w * q.w;
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    if (length < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Tells a component whose fields sampling wrote about the change, once per
// run of bindings on the same object.
class FieldChangeBatch
{
public:
    void Wrote(const AnimationBinding& binding)
    {
        if (binding.GetKind() != kLegacyFloatField && binding.GetKind() != kLegacyBoolField)
            return;
        if (binding.targetObject != m_Object)
        {
            Flush();
            m_Object = binding.targetObject;
        }
    }
    void Flush()
    {
        if (m_Object != nullptr)
            m_Object->AfterLoad(0);
        m_Object = nullptr;
    }

private:
    Object* m_Object = nullptr;
};

void WriteScale(const AnimationBinding& binding, const Vector3f& value)
{
    *static_cast<Vector3f*>(binding.location) = value;
    static_cast<Transform*>(binding.targetObject)->UpdateScaleType();
}
} // namespace

void Animation::SampleInternal()
{
    // A written value can reach back into the component (a field's change
    // handler that steps it): the bindings being walked stay as they are.
    if (m_Sampling)
        return;
    m_Sampling = true;
    SampleBindings();
    m_Sampling = false;
}

void Animation::SampleBindings()
{
    ValidateBindings();
    if ((m_DirtyFlags & kDirtyRebind) != 0)
        RebindCurves();
    if ((m_DirtyFlags & kDirtyResort) != 0)
    {
        std::sort(m_States.begin(), m_States.end(), CompareStatesByLayerAndName);
        m_DirtyFlags &= ~uint32_t(kDirtyResort);
        m_ActiveStateCount = 0;
    }
    if (m_Bindings.empty())
        return;
    if (!UpdateActiveStates())
        BlendAllStates();
    else if (m_ActiveStateCount > 0)
        BlendActiveStates();
    BlendAdditive();
    NotifyBoundTransforms();
}

bool Animation::UpdateActiveStates()
{
    int found = 0;
    bool changed = false;
    size_t i = 0;
    for (; i < m_States.size() && found < kMaxActiveStates; ++i)
    {
        AnimationState* state = m_States[i];
        if (!BlendsNormally(*state))
            continue;
        if (m_ActiveStates[found] != state)
        {
            m_ActiveStates[found] = state;
            changed = true;
        }
        ++found;
    }
    if (i < m_States.size())
    {
        // Too many states blend for the masks; the count is stale from here.
        m_ActiveStateCount = 0;
        return false;
    }
    if (!changed && found == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = found;
    for (size_t j = 0; j < m_Bindings.size(); ++j)
    {
        uint32_t mask = 0;
        for (int k = 0; k < found; ++k)
            if (m_ActiveStates[k]->GetCurve(int(j)) != nullptr)
                mask |= 1u << k;
        m_Bindings[j].stateMask = mask;
    }
    return true;
}

void Animation::BlendActiveStates()
{
    const int count = m_ActiveStateCount;
    float weights[kMaxActiveStates];
    uint32_t weightsMask = 0;
    bool haveWeights = false;
    FieldChangeBatch batch;
    for (size_t j = 0; j < m_Bindings.size(); ++j)
    {
        AnimationBinding& binding = m_Bindings[j];
        const uint32_t mask = binding.stateMask;
        if (!haveWeights || mask != weightsMask)
        {
            ComputeLayerWeightsOf(
                count, [&](int k) { return m_ActiveStates[k]; }, [&](int k) { return (mask & (1u << k)) != 0; }, weights);
            weightsMask = mask;
            haveWeights = true;
        }
        if (mask == 0)
            continue;
        const int j32 = int(j);
        switch (binding.GetKind())
        {
        case kLegacyUnbound:
            break;
        case kLegacyLocalPosition:
        case kLegacyLocalScale:
        {
            Vector3f value(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < count; ++k)
                if ((mask & (1u << k)) != 0)
                    value += EvaluateVector3(m_ActiveStates[k]->GetCurve(j32), m_ActiveStates[k]->GetWrappedTime()) * weights[k];
            if (binding.GetKind() == kLegacyLocalPosition)
                *static_cast<Vector3f*>(binding.location) = value;
            else
                WriteScale(binding, value);
            break;
        }
        case kLegacyLocalRotation:
        {
            Quaternionf& target = *static_cast<Quaternionf*>(binding.location);
            target = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
            for (int k = 0; k < count; ++k)
                if ((mask & (1u << k)) != 0)
                    AccumulateQuaternion(target, EvaluateQuaternion(m_ActiveStates[k]->GetCurve(j32), m_ActiveStates[k]->GetWrappedTime()),
                                         weights[k]);
            target = NormalizeOrIdentity(target);
            break;
        }
        default:
        {
            float value = 0.0f;
            for (int k = 0; k < count; ++k)
                if ((mask & (1u << k)) != 0)
                    value += weights[k] * EvaluateFloat(m_ActiveStates[k]->GetCurve(j32), m_ActiveStates[k]->GetWrappedTime());
            batch.Wrote(binding);
            WriteBoundFloat(binding, value);
            break;
        }
        }
    }
    batch.Flush();
}

void Animation::BlendAllStates()
{
    const int n = int(m_States.size());
    ScratchArray<float> weights{size_t(n)};
    FieldChangeBatch batch;
    for (size_t j = 0; j < m_Bindings.size(); ++j)
    {
        AnimationBinding& binding = m_Bindings[j];
        const int j32 = int(j);
        ComputeLayerWeightsOf(
            n, [&](int k) { return m_States[size_t(k)]; },
            [&](int k) { return BlendsNormally(*m_States[size_t(k)]) && m_States[size_t(k)]->GetCurve(j32) != nullptr; },
            &weights[0]);
        if (binding.GetKind() == kLegacyUnbound)
            continue;
        bool contributed = false;
        Vector3f vector(0.0f, 0.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 0.0f);
        float value = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const AnimationState& state = *m_States[size_t(k)];
            const void* curve = state.GetCurve(j32);
            const float w = weights[size_t(k)];
            if (curve == nullptr || !(w > kWeightEpsilon))
                continue;
            contributed = true;
            switch (binding.GetKind())
            {
            case kLegacyLocalPosition:
            case kLegacyLocalScale: vector += EvaluateVector3(curve, state.GetWrappedTime()) * w; break;
            case kLegacyLocalRotation: AccumulateQuaternion(rotation, EvaluateQuaternion(curve, state.GetWrappedTime()), w); break;
            default: value += w * EvaluateFloat(curve, state.GetWrappedTime()); break;
            }
        }
        if (!contributed)
            continue;
        switch (binding.GetKind())
        {
        case kLegacyLocalPosition: *static_cast<Vector3f*>(binding.location) = vector; break;
        case kLegacyLocalScale: WriteScale(binding, vector); break;
        case kLegacyLocalRotation: *static_cast<Quaternionf*>(binding.location) = NormalizeOrIdentity(rotation); break;
        default:
            batch.Wrote(binding);
            WriteBoundFloat(binding, value);
            break;
        }
    }
    batch.Flush();
}

void Animation::BlendAdditive()
{
    bool any = false;
    for (const AnimationState* state : m_States)
        any = any || IsAdditive(*state);
    if (!any)
        return;
    for (size_t j = 0; j < m_Bindings.size(); ++j)
    {
        AnimationBinding& binding = m_Bindings[j];
        const int kind = binding.GetKind();
        if (kind != kLegacyLocalPosition && kind != kLegacyLocalScale && kind != kLegacyLocalRotation)
            continue;
        const int j32 = int(j);
        bool touched = false;
        Vector3f vector(0.0f, 0.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        if (kind == kLegacyLocalRotation)
            rotation = *static_cast<const Quaternionf*>(binding.location);
        else
            vector = *static_cast<const Vector3f*>(binding.location);
        for (const AnimationState* state : m_States)
        {
            if (!IsAdditive(*state))
                continue;
            const void* curve = state->GetCurve(j32);
            if (curve == nullptr)
                continue;
            touched = true;
            const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
            if (kind == kLegacyLocalRotation)
            {
                const AnimationCurveQuat& quat = *static_cast<const AnimationCurveQuat*>(curve);
                Quaternionf d = Conjugate(quat.GetKey(0).value) * EvaluateQuaternion(curve, state->GetWrappedTime());
                if (d.w < 0.0f)
                    d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                const Quaternionf weighted = NormalizeOrIdentity(Quaternionf(w * d.x, w * d.y, w * d.z, 1.0f + w * (d.w - 1.0f)));
                rotation = rotation * weighted;
            }
            else
            {
                const AnimationCurveVec3& vec = *static_cast<const AnimationCurveVec3*>(curve);
                vector += (EvaluateVector3(curve, state->GetWrappedTime()) - vec.GetKey(0).value) * w;
            }
        }
        if (!touched)
            continue;
        if (kind == kLegacyLocalRotation)
            *static_cast<Quaternionf*>(binding.location) = NormalizeOrIdentity(rotation);
        else if (kind == kLegacyLocalPosition)
            *static_cast<Vector3f*>(binding.location) = vector;
        else
            WriteScale(binding, vector);
    }
}

void Animation::NotifyBoundTransforms()
{
    int mask = m_AnimatedChannels;
    if (m_AnimatePhysics)
        mask |= Transform::kAnimatedChange;
    for (Transform* transform : m_BoundTransforms)
        transform->NotifyTransformChanged(mask);
}

// ---------------------------------------------------------------------------
// Curve binding

void Animation::ValidateBindings()
{
    for (const AnimationBinding& binding : m_Bindings)
    {
        if (binding.targetInstanceID == 0 && binding.targetObject == nullptr)
            continue;
        if (FindObjectInInstanceIDMap(binding.targetInstanceID) != binding.targetObject)
        {
            m_Bindings.clear();
            m_DirtyFlags |= kDirtyRebind;
            return;
        }
    }
}

namespace
{
const std::string kRotationAttribute = "m_LocalRotation";
const std::string kPositionAttribute = "m_LocalPosition";
const std::string kScaleAttribute = "m_LocalScale";

template<class Curve>
CurveKey TransformCurveKey(const Curve& curve, const std::string& attribute)
{
    CurveKey key;
    key.path = &curve.path;
    key.classID = ClassID::Transform;
    key.attribute = &attribute;
    if (curve.hash == 0)
    {
        key.ComputeHash();
        curve.hash = key.hash;
    }
    key.hash = curve.hash;
    return key;
}

CurveKey FloatCurveKey(const FloatCurve& curve)
{
    CurveKey key;
    key.path = &curve.path;
    key.classID = curve.classID;
    key.attribute = &curve.attribute;
    key.script = curve.script.Dereference();
    if (curve.hash == 0)
    {
        key.ComputeHash();
        curve.hash = key.hash;
    }
    key.hash = curve.hash;
    return key;
}

bool HasPrefix(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }
} // namespace

void Animation::CollectClipCurveKeys(CurveKeySet& keys, AnimationClip& clip)
{
    for (const QuaternionCurve& curve : clip.m_RotationCurves)
        keys.FindOrAdd(TransformCurveKey(curve, kRotationAttribute));
    for (const Vector3Curve& curve : clip.m_PositionCurves)
        keys.FindOrAdd(TransformCurveKey(curve, kPositionAttribute));
    for (const Vector3Curve& curve : clip.m_ScaleCurves)
        keys.FindOrAdd(TransformCurveKey(curve, kScaleAttribute));
    for (const FloatCurve& curve : clip.m_FloatCurves)
        keys.FindOrAdd(FloatCurveKey(curve));
}

void Animation::BuildBindings(LegacyTypeTreeCache& cache, const CurveKeySet& keys, Transform& root)
{
    m_Bindings.resize_initialized(size_t(keys.GetCount()));
    m_BoundTransforms.clear();
    m_AnimatedChannels = 0;
    ClearBoundTransformFlags(root);
    keys.ForEach([&](const CurveKey& key, int index) {
        AnimationBinding& entry = m_Bindings[size_t(index)];
        entry = AnimationBinding{0, nullptr, 0, 0, nullptr};
        const std::string& path = *key.path;
        Transform* transform = path.empty() ? &root : FindTransformByPath(&root, path.c_str(), false);
        if (transform == nullptr)
            return;
        Quarn::GameObject* owner = transform->GetGameObjectPtr();
        if (owner == nullptr)
            return;
        MonoScript* script = key.script != nullptr && key.script->IsDerivedFromClassID(ClassID::MonoScript)
                                 ? static_cast<MonoScript*>(key.script)
                                 : nullptr;
        Object* target = nullptr;
        if (key.classID == ClassID::GameObject)
            target = owner;
        else if (key.classID == ClassID::Material)
            target = owner->GetComponentByClassAndScript(ClassID::Renderer, script);
        else if (key.classID == kSkinnedMeshRendererClassID)
            // The skinned mesh renderer answers its base's class ID.
            target = dynamic_cast<SkinnedMeshRenderer*>(owner->QueryComponentByClass(ClassID::Renderer));
        else
            target = owner->GetComponentByClassAndScript(key.classID, script);
        if (target == nullptr)
            return;
        void* location = nullptr;
        uint32_t kind = 0;
        if (!BindAnimatedProperty(cache, key.classID, *target, *key.attribute, location, kind))
            return;
        if (key.classID == ClassID::Transform)
        {
            transform->SetBoundTransformMark(true);
            const std::string& attribute = *key.attribute;
            if (HasPrefix(attribute, kRotationAttribute))
                m_AnimatedChannels |= Transform::kRotationChanged;
            if (HasPrefix(attribute, kPositionAttribute))
                m_AnimatedChannels |= Transform::kPositionChanged;
            if (HasPrefix(attribute, kScaleAttribute))
                m_AnimatedChannels |= Transform::kScaleChanged;
        }
        entry = AnimationBinding{target->GetInstanceID(), location, kind, 0, target};
    });
    CollectMarkedTransforms(root, m_BoundTransforms);
}

void Animation::AttachCurve(const CurveKeySet& keys, const CurveKey& key, const void* curve, AnimationState& state)
{
    const int index = keys.Find(key);
    if (index < 0)
        return;
    const AnimationBinding& binding = m_Bindings[size_t(index)];
    const int kind = binding.GetKind();
    if ((kind == kLegacyLocalPosition || kind == kLegacyLocalRotation || kind == kLegacyLocalScale) &&
        !state.ShouldMixTransform(*static_cast<Transform*>(binding.targetObject)))
        return;
    state.SetCurve(index, curve);
}

void Animation::RebindCurves()
{
    CurveKeySet keys(1024);
    Quarn::GameObject* owner = GetGameObjectPtr();
    Transform* root = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    if (root != nullptr)
    {
        for (AnimationState* state : m_States)
            if (AnimationClip* clip = state->GetClip())
                CollectClipCurveKeys(keys, *clip);
        BuildBindings(GetLegacyTypeTreeCache(), keys, *root);
        for (AnimationState* state : m_States)
        {
            state->FreeCurves();
            state->AllocateCurves(keys.GetCount());
        }
        for (AnimationState* state : m_States)
        {
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            for (const QuaternionCurve& curve : clip->m_RotationCurves)
                if (curve.curve.GetKeyCount() > 0)
                    AttachCurve(keys, TransformCurveKey(curve, kRotationAttribute), &curve.curve, *state);
            for (const Vector3Curve& curve : clip->m_PositionCurves)
                if (curve.curve.GetKeyCount() > 0)
                    AttachCurve(keys, TransformCurveKey(curve, kPositionAttribute), &curve.curve, *state);
            for (const Vector3Curve& curve : clip->m_ScaleCurves)
                if (curve.curve.GetKeyCount() > 0)
                    AttachCurve(keys, TransformCurveKey(curve, kScaleAttribute), &curve.curve, *state);
            for (const FloatCurve& curve : clip->m_FloatCurves)
                if (curve.curve.GetKeyCount() > 0)
                    AttachCurve(keys, FloatCurveKey(curve), &curve.curve, *state);
        }
    }
    else
    {
        // Without a hierarchy nothing is bound, and no state keeps a curve
        // table sized for bindings that are gone.
        m_Bindings.clear();
        m_BoundTransforms.clear();
        m_AnimatedChannels = 0;
        for (AnimationState* state : m_States)
            state->FreeCurves();
    }
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~uint32_t(kDirtyRebind);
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
