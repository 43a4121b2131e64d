/*
 * Keeps timed copies of an Animator's run-time state and finds the copy that belongs to a given
 * time. Recording and lookup share one current index, so the next recording follows the frame
 * found last and adds its delta to that frame's time. The state blocks come from the member
 * allocator and go back to it when their slot is reused or the frames are freed.
 */
#include "animator/AvatarPlayback.h"
#include "animator/gaitwork/StateBlob.h"
#include "core/log/LogOutput.h"

AvatarPlayback::AvatarPlayback() = default;

AvatarPlayback::~AvatarPlayback()
{
    FreeFrames();
}

void AvatarPlayback::FreeFrames()
{
    for (Frame& frame : m_Frames)
        if (frame.state != nullptr)
            m_Allocator.Deallocate(frame.state);
    m_Frames.clear();
}

void AvatarPlayback::SetCapacity(int capacity)
{
    FreeFrames();
    m_Capacity = capacity;
    m_FirstIndex = m_LastIndex = m_CurrentIndex = -1;
    if (capacity > 0)
        m_Frames.resize(size_t(capacity));
}

void AvatarPlayback::RecordFrame(const gaitwork::AvatarMemory& state, float delta)
{
    if (m_Capacity == -1)
    {
        LogOutput("Could not record Animator. Frame allocation has failed.", 0, "", __LINE__, LogModeWarning, 0, 0);
        return;
    }
    const float time = m_CurrentIndex == -1 ? 0.0f : m_Frames[size_t(m_CurrentIndex)].time + delta;
    size_t size = 0;
    // The copy is made before any index moves, so a failed allocation leaves the recording as it
    // was.
    gaitwork::AvatarMemory* block = gaitwork::CopyAvatarMemoryBlob(state, m_Allocator, size);
    if (block == nullptr)
    {
        LogOutput("Could not record Animator. Frame allocation has failed.", 0, "", __LINE__, LogModeWarning, 0, 0);
        return;
    }
    m_CurrentIndex = Wrap(m_CurrentIndex + 1);
    // With capacity 3, the fourth frame lands in slot 0, where the oldest one was, so the first
    // index steps to 1.
    if (m_CurrentIndex == m_FirstIndex || m_FirstIndex == -1)
        m_FirstIndex = Wrap(m_FirstIndex + 1);
    m_LastIndex = m_CurrentIndex;
    if (m_Capacity == 0)
    {
        m_Frames.push_back(Frame{block, time});
        return;
    }
    Frame& slot = m_Frames[size_t(m_CurrentIndex)];
    if (slot.state != nullptr)
        m_Allocator.Deallocate(slot.state);
    slot = Frame{block, time};
}

const gaitwork::AvatarMemory* AvatarPlayback::FindFrame(float t, float& frameTime)
{
    if (m_FirstIndex == -1)
        return nullptr;
    int answer = m_LastIndex;
    int previous = -1;
    for (int index = m_FirstIndex;; index = Wrap(index + 1))
    {
        // With times 0, 0.1 and 0.2, t = 0.15 stops at 0.2 and answers 0.1.
        if (m_Frames[size_t(index)].time > t)
        {
            answer = previous == -1 ? index : previous;
            break;
        }
        if (index == m_LastIndex)
            break;
        previous = index;
    }
    m_CurrentIndex = answer;
    frameTime = m_Frames[size_t(answer)].time;
    return m_Frames[size_t(answer)].state;
}

float AvatarPlayback::CurrentFrameTime() const
{
    if (m_CurrentIndex == -1)
        return -1.0f;
    return m_Frames[size_t(m_CurrentIndex)].time;
}
