/*
 * Keeps the lists of active animators and drives them from four player loop slots, two for physics
 * steps and two for frames. In each pair one slot runs the controller half of UpdatePass (state
 * machines, evaluation, events, root motion) and the other the output half (retargeting, IK,
 * writing to the scene). Work that can run in parallel goes through JobArray, which waits for its
 * group, while script callbacks run between the groups on the calling thread. Callbacks may change
 * the lists or drop a binding, so passes walk a copy and ask IsInitialized again after them. An
 * animator stores its own list index, which must change together with the list.
 */
#include "animator/AnimatorManager.h"
#include "animation/GenericAnimationBinding.h"
#include "animator/Animator.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/Object.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>

namespace animatormanagerimpl
{
AnimatorManager* g_AnimatorManager = nullptr;
// Only counts up, once for each JobArray that did not fit on the stack; GetHeapJobArrayCount reads
// it.
int g_HeapJobArrays = 0;

// The loop slots hold plain function pointers, so these four entries find the manager through the
// global and do nothing while there is none. Destroy also compares their addresses to recognise
// its own slots.
void PhysicsOutputEntry()
{
    if (g_AnimatorManager != nullptr)
        g_AnimatorManager->UpdatePhysicsOutput();
}
void FrameOutputEntry()
{
    if (g_AnimatorManager != nullptr)
        g_AnimatorManager->UpdateFrameOutput();
}
void FrameControllerEntry()
{
    if (g_AnimatorManager != nullptr)
        g_AnimatorManager->UpdateFrameController();
}
void PhysicsControllerEntry()
{
    if (g_AnimatorManager != nullptr)
        g_AnimatorManager->UpdatePhysicsController();
}

// Looked up anew on each call and can be null, which the update methods test directly or through
// CanUpdate.
TimeManager* Time()
{
    return static_cast<TimeManager*>(GetManagerPtrFromTable(kTimeManagerSlot));
}

// The job entries of one pass: on the stack up to 1,999 bytes, else from
// the heap at 16-byte alignment.
class JobArray
{
public:
    // count is the capacity: a list given to Run must not have more animators that pass than this.
    explicit JobArray(int count)
    {
        // The 15 extra bytes leave room for rounding the start up to a multiple of 16. With
        // 16-byte entries, 124 animators need 1984 + 15 = 1999 bytes and stay on the stack, while
        // 125 need 2015 and go to the heap.
        const size_t bytes = size_t(count) * sizeof(JobArrayEntry) + 15;
        if (bytes <= 1999)
            m_Entries = reinterpret_cast<JobArrayEntry*>((reinterpret_cast<uintptr_t>(m_Stack) + 15) & ~uintptr_t(15));
        else
        {
            m_Heap = QUARN_MALLOC_ALIGNED(kMemTempAlloc, size_t(count) * sizeof(JobArrayEntry), 16);
            m_Entries = static_cast<JobArrayEntry*>(m_Heap);
            ++g_HeapJobArrays;
        }
    }
    ~JobArray()
    {
        if (m_Heap != nullptr)
            QUARN_FREE(kMemTempAlloc, m_Heap);
    }
    // A copy would point into the other object's stack buffer or free its heap block a second
    // time.
    JobArray(const JobArray&) = delete;
    JobArray& operator=(const JobArray&) = delete;

    // One job per animator that passes the filter; the group is waited on.
    // Animators nested in another listed animator's hierarchy share bound
    // transforms with it and are written one after the other here instead.
    template<class Filter>
    void Run(const dynamic_array<Animator*>& animators, JobFunc* function, Filter filter,
             const dynamic_array<uint8_t>* serial = nullptr)
    {
        int count = 0;
        for (size_t i = 0; i < animators.size(); ++i)
            if (filter(*animators[i]) && (serial == nullptr || (*serial)[i] == 0))
                m_Entries[count++] = JobArrayEntry{function, animators[i]};
        JobFence fence;
        if (count > 0)
            ScheduleJobsFromArray(fence, m_Entries, count, JobFence());
        // Runs on the calling thread while the group is still working. That is possible because
        // MarkNested marks both animators of a nested pair, so neither of them is in the group.
        if (serial != nullptr)
            for (size_t i = 0; i < animators.size(); ++i)
                if ((*serial)[i] != 0 && filter(*animators[i]))
                    function(animators[i]);
        // The wait ends before the return, so the next Run can reuse the entries and sees the
        // finished results of this one.
        if (count > 0)
            SyncFence(fence);
    }

private:
    alignas(16) unsigned char m_Stack[2000];
    void* m_Heap = nullptr;
    JobArrayEntry* m_Entries = nullptr;
};

void EvaluateControllerJob(void* data) { static_cast<Animator*>(data)->EvaluateController(); }
void RetargetJob(void* data) { static_cast<Animator*>(data)->RunRetarget(); }
void IKJob(void* data) { static_cast<Animator*>(data)->RunIK(); }
void WriteBackJob(void* data) { static_cast<Animator*>(data)->WriteBack(); }

// The filter for the job groups. Run asks it afresh each time, so an animator that lost its
// binding in a callback drops out of the following groups.
bool Initialized(const Animator& animator) { return animator.IsInitialized(); }

// Null without an avatar workspace or before a controller is bound. Fetch it again after a
// callback, since a rebind frees the old one.
gaitwork::ControllerWorkspace* Workspace(Animator& animator)
{
    AnimatorBindingSet& set = animator.GetBindingSet();
    return set.avatarWorkspace != nullptr ? set.avatarWorkspace->m_ControllerWorkspace : nullptr;
}

// Per animator: 1 when another listed animator sits in its parent chain or
// below it (their write-backs would touch the same transforms).
void MarkNested(const dynamic_array<Animator*>& animators, dynamic_array<uint8_t>& serial)
{
    // Walks up from each animator and marks both it and any listed animator found above it. With A
    // on a root, B two levels below it and C in another tree, the result is 1, 1, 0. An Animator
    // in the parent chain that is not in the list marks nothing.
    serial.resize_initialized(animators.size(), 0);
    for (size_t i = 0; i < animators.size(); ++i)
    {
        Quarn::GameObject* owner = animators[i]->GetGameObjectPtr();
        Transform* transform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
        if (transform == nullptr)
            continue;
        for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
        {
            Quarn::GameObject* parentObject = parent->GetGameObjectPtr();
            Object* other = parentObject != nullptr ? parentObject->QueryComponentByClass(ClassID::Animator) : nullptr;
            if (other == nullptr)
                continue;
            for (size_t j = 0; j < animators.size(); ++j)
                if (animators[j] == other)
                {
                    serial[i] = 1;
                    serial[j] = 1;
                }
        }
    }
}
} // namespace animatormanagerimpl

using namespace animatormanagerimpl;

// A second call changes nothing, not even slots that have since been given to another callback.
void AnimatorManager::Create()
{
    if (g_AnimatorManager != nullptr)
        return;
    g_AnimatorManager = QuarnNew<AnimatorManager>(kMemAnimation);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.slots[kAnimatorPhysicsOutputPlayerLoopSlot] = &PhysicsOutputEntry;
    loop.slots[kAnimatorFrameOutputPlayerLoopSlot] = &FrameOutputEntry;
    loop.slots[kAnimatorFrameControllerPlayerLoopSlot] = &FrameControllerEntry;
    loop.slots[kAnimatorPhysicsControllerPlayerLoopSlot] = &PhysicsControllerEntry;
}

void AnimatorManager::Destroy()
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    const PlayerLoopCallback ours[] = {&PhysicsOutputEntry, &FrameOutputEntry, &FrameControllerEntry,
                                       &PhysicsControllerEntry};
    const int slots[] = {kAnimatorPhysicsOutputPlayerLoopSlot, kAnimatorFrameOutputPlayerLoopSlot,
                         kAnimatorFrameControllerPlayerLoopSlot, kAnimatorPhysicsControllerPlayerLoopSlot};
    // Empties a slot only if it still holds this manager's entry, so a callback that somebody else
    // put there stays. This happens even when no manager exists.
    for (int i = 0; i < 4; ++i)
        if (loop.slots[slots[i]] == ours[i])
            loop.slots[slots[i]] = nullptr;
    if (g_AnimatorManager == nullptr)
        return;
    // Animators still listed forget their places.
    for (Animator* animator : g_AnimatorManager->m_FrameList)
        animator->SetFrameListIndex(-1);
    for (Animator* animator : g_AnimatorManager->m_PhysicsList)
        animator->SetPhysicsListIndex(-1);
    QuarnDelete(g_AnimatorManager, kMemAnimation);
    g_AnimatorManager = nullptr;
}

AnimatorManager* AnimatorManager::Get() { return g_AnimatorManager; }

int AnimatorManager::GetHeapJobArrayCount() { return g_HeapJobArrays; }

// Puts the animator into the list for its update mode if it is enabled, active and has a
// controller. An animator that is already listed is taken out first, so adding it again after a
// change of m_UpdateMode moves it to the other list.
void AnimatorManager::AddAnimator(Animator& animator)
{
    Quarn::GameObject* owner = animator.GetGameObjectPtr();
    if (!animator.GetEnabled() || owner == nullptr || !owner->IsActiveInHierarchy() || !animator.HasController())
        return;
    if (animator.GetFrameListIndex() != -1 || animator.GetPhysicsListIndex() != -1)
        RemoveAnimator(animator);
    if (animator.m_UpdateMode == Animator::kUpdatePhysics)
    {
        animator.SetPhysicsListIndex(int(m_PhysicsList.size()));
        m_PhysicsList.push_back(&animator);
    }
    else
    {
        animator.SetFrameListIndex(int(m_FrameList.size()));
        m_FrameList.push_back(&animator);
    }
}

// Fills the gap with the last entry instead of shifting, so the order of the list is not kept.
// Removing B from A, B, C, D gives A, D, C, and D's stored index becomes 1.
void AnimatorManager::RemoveFrom(dynamic_array<Animator*>& list, Animator& animator, bool physics)
{
    const int index = physics ? animator.GetPhysicsListIndex() : animator.GetFrameListIndex();
    // Also covers an animator that is not in this list, whose index is -1, and an index that no
    // longer points at it.
    if (index < 0 || size_t(index) >= list.size() || list[size_t(index)] != &animator)
        return;
    Animator* moved = list.back();
    list[size_t(index)] = moved;
    list.pop_back();
    if (moved != &animator)
        physics ? moved->SetPhysicsListIndex(index) : moved->SetFrameListIndex(index);
}

void AnimatorManager::RemoveAnimator(Animator& animator)
{
    // Both removals read the stored indices, so these are reset only afterwards.
    RemoveFrom(m_FrameList, animator, false);
    RemoveFrom(m_PhysicsList, animator, true);
    animator.SetFrameListIndex(-1);
    animator.SetPhysicsListIndex(-1);
}

bool AnimatorManager::CanUpdate()
{
    const TimeManager* time = Time();
    if (time == nullptr)
        return false;
    // True when scaled time advances, or when the time scale is practically zero and real time
    // advances. A paused game with time scale 0 and an unscaled step of 0.016 still updates, so
    // that animators on unscaled time can move; a delta of 0 at time scale 1 does not.
    return time->GetDeltaTime() > 0.0f ||
           (std::fabs(time->GetTimeScale()) <= 1e-6f && float(time->GetUnscaledDeltaTime()) > 0.0f);
}

void AnimatorManager::UpdatePhysicsController()
{
    const TimeManager* time = Time();
    if (m_PhysicsList.empty() || time == nullptr || time->GetFixedDeltaTime() == 0.0f)
        return;
    // No unscaled step is needed: AddAnimator puts only animators in kUpdatePhysics mode into this
    // list, and they take the fixed delta.
    RunPass(m_PhysicsList, true, false, time->GetFixedDeltaTime(), 0.0f);
}

void AnimatorManager::UpdatePhysicsOutput()
{
    const TimeManager* time = Time();
    if (m_PhysicsList.empty() || time == nullptr || time->GetFixedDeltaTime() == 0.0f)
        return;
    RunPass(m_PhysicsList, false, true, time->GetFixedDeltaTime(), 0.0f);
}

void AnimatorManager::UpdateFrameController()
{
    if (m_FrameList.empty() || !CanUpdate())
        return;
    const TimeManager* time = Time();
    RunPass(m_FrameList, true, false, time->GetDeltaTime(), float(time->GetUnscaledDeltaTime()));
}

void AnimatorManager::UpdateFrameOutput()
{
    if (m_FrameList.empty() || !CanUpdate())
        return;
    const TimeManager* time = Time();
    RunPass(m_FrameList, false, true, time->GetDeltaTime(), float(time->GetUnscaledDeltaTime()));
}

// Walks a copy because callbacks inside the pass can add or remove animators, which would reorder
// or reallocate the list itself. The kept copy reuses its storage from pass to pass.
void AnimatorManager::RunPass(const dynamic_array<Animator*>& list, bool controllerStep, bool outputStep, float delta,
                              float unscaledDelta)
{
    // A pass that starts while another one walks the kept copy (from inside
    // its callbacks) copies into an array of its own.
    if (m_PassListInUse)
    {
        dynamic_array<Animator*> copy(list);
        UpdatePass(copy.data(), int(copy.size()), controllerStep, outputStep, delta, unscaledDelta);
        return;
    }
    m_PassListInUse = true;
    m_PassList.assign(list.begin(), list.end());
    UpdatePass(m_PassList.data(), int(m_PassList.size()), controllerStep, outputStep, delta, unscaledDelta);
    m_PassListInUse = false;
}

// Runs one or both halves for the given animators. Within a half the steps go through the whole
// list one after another, so the callbacks of one animator come after the evaluation job of every
// animator collected.
void AnimatorManager::UpdatePass(Animator* const* animators, int count, bool controllerStep, bool outputStep,
                                 float delta, float unscaledDelta)
{
    if (count <= 0)
        return;
    // Sized for the full count. The lists made below are subsets of the input, so one array serves
    // all the job groups of the pass.
    JobArray jobs(count);
    const bool playing = IsInPlayMode();
    // Outside play mode animators on unscaled time get the normal delta too. In play mode at time
    // scale 0 they get, say, 0.016 while the others get 0.
    auto effectiveDelta = [&](const Animator& animator) {
        return animator.m_UpdateMode == Animator::kUpdateUnscaled && playing ? unscaledDelta : delta;
    };

    if (controllerStep)
    {
        dynamic_array<Animator*> collected(kMemTempAlloc);
        collected.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            Animator& animator = *animators[i];
            if (!animator.Prepare())
                continue;
            const gaitwork::AvatarMemory* memory = animator.GetBindingSet().avatarMemory;
            // A culled animator skips evaluation while it is not visible, except for its first
            // one, so that it has been evaluated once before culling starts to apply.
            if (animator.m_CullingMode == Animator::kCullAll && !memory->m_FirstEval && !animator.IsVisible())
                continue;
            collected.push_back(&animator);
        }
        for (Animator* animator : collected)
        {
            animator->SetDeltaTime(effectiveDelta(*animator));
            AnimatorBindingSet& set = animator->GetBindingSet();
            // An earlier job may still use the binding, so it is waited for before the memory is
            // changed and new jobs are scheduled.
            if (!set.bindingFence.IsEmpty())
                SyncFence(set.bindingFence);
            // The pose from the last evaluation no longer counts as ready, since a new one is
            // about to be made.
            set.avatarMemory->m_SkeletonPoseOutputReady = false;
        }
        // Animators whose state machines may not run in a job evaluate them here, before the jobs
        // start. Such an evaluation can drop a binding, which the filter of the next group then
        // notices.
        for (Animator* animator : collected)
            if (!animator->EvaluatesStateMachinesOnWorker() && animator->IsInitialized())
                animator->EvaluateStateMachines();
        jobs.Run(collected, &EvaluateControllerJob, Initialized);
        {
            // The loop holds plain Animator pointers while scripts run, so immediate destruction
            // is forbidden until it ends.
            ImmediateDestroyForbiddenScope forbid;
            for (Animator* animator : collected)
            {
                if (animator->IsInitialized())
                    animator->FireAnimationEvents();
                // Asked again because an event handler may just have dropped the binding.
                if (animator->IsInitialized())
                    animator->SendStateMachineBehaviourMessages(gaitwork::kStateEnter | gaitwork::kStateExit |
                                                                gaitwork::kStateUpdate);
            }
        }
        for (Animator* animator : collected)
        {
            if (!animator->IsInitialized())
                continue;
            animator->ApplyRootMotion();
            // Applying root motion can also end the binding, so the controller memory is read only
            // after another check. m_FirstEval goes from 1 to 2 here, after the root motion of
            // that first evaluation has been applied; other values stay.
            if (animator->IsInitialized())
            {
                gaitwork::ControllerMemory* memory = animator->GetBindingSet().avatarMemory->m_ControllerMemory.Get();
                if (memory->m_FirstEval == 1)
                    memory->m_FirstEval = 2;
            }
        }
    }

    if (outputStep)
    {
        dynamic_array<Animator*> listA(kMemTempAlloc);
        dynamic_array<Animator*> listB(kMemTempAlloc);
        listA.reserve(size_t(count));
        listB.reserve(size_t(count));
        uint32_t largestLayerCount = 0;
        for (int i = 0; i < count; ++i)
        {
            Animator& animator = *animators[i];
            // Prepare runs again because this half is usually a separate pass, and the binding may
            // have changed since the controller half. Animators that are not visible write
            // nothing, whatever their culling mode.
            if (!animator.Prepare() || !animator.IsVisible())
                continue;
            listA.push_back(&animator);
            if (animator.IsInitialized())
                largestLayerCount = std::max(largestLayerCount, animator.GetLayerCount());
            gaitwork::ControllerWorkspace* workspace = Workspace(animator);
            // Humanoids are in both lists: listB takes them through retargeting and the IK passes,
            // listA through the final write-back with the others.
            if (animator.IsHumanoid())
            {
                listB.push_back(&animator);
                if (workspace != nullptr)
                    workspace->m_IKFirstPass = workspace->m_IKPending = true;
            }
            if (workspace != nullptr)
                workspace->m_WriteBackPending = true;
        }
        dynamic_array<uint8_t> serialA(kMemTempAlloc);
        dynamic_array<uint8_t> serialB(kMemTempAlloc);
        MarkNested(listA, serialA);
        MarkNested(listB, serialB);
        if (!listB.empty())
        {
            // Three groups with a wait after each: IK needs the finished retargeted pose, and the
            // write-back needs the result of IK. Only the write-back touches transforms, so only
            // it keeps nested animators out of the group.
            jobs.Run(listB, &RetargetJob, Initialized);
            jobs.Run(listB, &IKJob, Initialized);
            jobs.Run(listB, &WriteBackJob, Initialized, &serialB);
        }
        for (uint32_t layer = 0; layer < largestLayerCount; ++layer)
        {
            for (Animator* animator : listB)
            {
                if (!animator->IsInitialized())
                    continue;
                gaitwork::ControllerWorkspace* workspace = Workspace(*animator);
                const gaitwork::ControllerConstant* controller = animator->GetBindingSet().controllerConstant;
                // The loop runs up to the largest layer count, so an animator with fewer layers
                // gets null here. With 1 and 3 layers, the first one has both flags cleared for
                // layers 1 and 2.
                const gaitwork::LayerConstant* constant =
                    layer < animator->GetLayerCount() ? controller->m_LayerArray.Get()[layer].Get() : nullptr;
                if (constant != nullptr && constant->m_IKPass)
                {
                    animator->OnAnimatorIK(int(layer));
                    // The IK callback runs scripts that may rebind the animator, so the workspace
                    // from before the call must not be used again.
                    workspace = Workspace(*animator);
                    if (workspace != nullptr)
                        workspace->m_IKPending = workspace->m_WriteBackPending = true;
                }
                else if (workspace != nullptr)
                    workspace->m_IKPending = workspace->m_WriteBackPending = false;
                // Set before the first IK group above and cleared here, so the IK jobs of the
                // layer loop run as later passes.
                if (workspace != nullptr)
                    workspace->m_IKFirstPass = false;
            }
            jobs.Run(listB, &IKJob, Initialized);
            jobs.Run(listB, &WriteBackJob, Initialized, &serialB);
        }
        jobs.Run(listA, &WriteBackJob, Initialized, &serialA);

        ImmediateDestroyForbiddenScope forbid;
        for (Animator* animator : listA)
        {
            Quarn::GameObject* owner = animator->GetGameObjectPtr();
            // Scripts have run since listA was filled, so the owner is checked again before
            // anything is written to its objects.
            if (owner == nullptr || !owner->IsActiveInHierarchy())
                continue;
            AnimatorBindingSet& set = animator->GetBindingSet();
            if (set.controllerBindings != nullptr && set.output != nullptr && set.output->m_DynamicValuesOutput != nullptr)
                AnimatorBinder::WriteFloatValues(*set.controllerBindings, *set.output->m_DynamicValuesOutput);
            // The binding is checked and fetched again after the float values, since writing them
            // to their targets may have changed it.
            if (animator->IsInitialized())
            {
                AnimatorBindingSet& bound = animator->GetBindingSet();
                if (bound.controllerBindings != nullptr && bound.output->m_DynamicValuesOutput != nullptr)
                    AnimatorBinder::WriteObjectReferenceValues(*bound.controllerBindings,
                                                                  *bound.output->m_DynamicValuesOutput);
                if (animator->m_HasTransformHierarchy)
                {
                    if (Transform* transform = owner->GetTransformPtr())
                        AnimatorBinder::FlushTransformChanges(*transform);
                }
                else
                {
                    gaitwork::SkeletonPose* temporary = nullptr;
                    // The pose may lie in the temporary block, so that block is released only
                    // after the exposed transforms have been written.
                    const gaitwork::SkeletonPose* pose = animator->GetSkeletonPose(temporary);
                    if (pose != nullptr && bound.avatarConstant != nullptr && bound.avatarBindings != nullptr &&
                        bound.controllerBindings != nullptr)
                        AnimatorBinder::WriteExposedTransforms(*bound.avatarBindings, *bound.controllerBindings,
                                                                  *pose);
                    Animator::ReleaseSkeletonPose(temporary);
                }
            }
            animator->RecordFrame(effectiveDelta(*animator));
            // Tests the pass's own delta and not the animator's effective one. A pass with a delta
            // of 0 leaves the flag set, so an animator culled by kCullAll still gets its first
            // evaluation afterwards.
            if (delta != 0.0f && animator->GetBindingSet().avatarMemory != nullptr)
                animator->GetBindingSet().avatarMemory->m_FirstEval = false;
        }
    }
}
