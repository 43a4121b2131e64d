// The Animator's recording and playback of its run-time state, and the
// animated pose it hands out.
#include "animator/Animator.h"
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Skeleton.h"
#include "animator/gaitwork/StateBlob.h"

using namespace gaitwork;

// Hands out the pose only once WriteBack has marked it ready, which it does when it builds the
// pose in memory instead of writing to transforms. The returned pose belongs to the output, so
// callers must not release it.
const SkeletonPose* Animator::GetSkeletonPose() const
{
    const AnimatorBindingSet& set = m_BindingSet;
    if (set.avatarMemory == nullptr || !set.avatarMemory->m_SkeletonPoseOutputReady || set.output == nullptr)
        return nullptr;
    return set.output->m_SkeletonPoseOutput;
}

// Falls back to a default pose in temporary memory when no evaluated pose is ready. The caller
// passes temporary to ReleaseSkeletonPose afterwards; it stays null when the returned pose is the
// output's own.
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
    // The root takes the avatar's current transform before the global pass, so that every
    // descendant node inherits it.
    if (temporary->m_Count > 0)
        temporary->m_X.Get()[0] = set.avatarMemory->m_AvatarX;
    SkeletonPoseComputeGlobal(skeleton, temporary, temporary);
    return temporary;
}

void Animator::ReleaseSkeletonPose(SkeletonPose* temporary)
{
    if (temporary == nullptr)
        return;
    // The allocator must carry the same label the pose was created with in GetSkeletonPose.
    gaitwork::memory::GaitworkAllocator temp(kMemTempAlloc);
    DestroySkeletonPose(temporary, temp);
}

// ---------------------------------------------------------------------------
// Recording and playback

void Animator::RecordFrame(float delta)
{
    // A negative speed rewinds through the recorder, so those frames are not recorded again. The
    // recorded time is scaled: speed 2 and a delta of 0.1 record 0.2.
    if (m_RecorderMode == kRecorderRecording && m_Speed >= 0.0f && m_BindingSet.avatarMemory != nullptr)
        m_Recorder.RecordFrame(*m_BindingSet.avatarMemory, m_Speed * delta);
}

// Turns separately allocated state into one contiguous block; a nonzero memorySize marks that
// form.
void Animator::MakeStateSingleBlock()
{
    AnimatorBindingSet& set = m_BindingSet;
    if (set.avatarMemory == nullptr || set.memorySize != 0)
        return;
    if (!set.bindingFence.IsEmpty())
        SyncFence(set.bindingFence);
    size_t size = 0;
    // The copy comes before anything is freed, so a failed allocation leaves the old state in use.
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
        // Tries to overwrite the existing block first; only when the frame does not fit is a new
        // block allocated and the old one freed.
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
    // The remainder is the time from the found frame to t; SetDeltaTime uses it as the next delta.
    if (copied)
        m_PlaybackRemainder = t - frameTime;
    else
        m_PlaybackRemainder = m_PlaybackTime = 0.0f;
}
