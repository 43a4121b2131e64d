#pragma once
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/Avatar.h"
#include <cstdint>
#include <vector>

// The Animator's recorder: one copy of the whole run-time state per recorded
// frame with the frame's time, either appended (capacity 0) or in a ring of
// capacity frames. Capacity -1 means no frame storage was prepared and
// recording fails.
class AvatarPlayback
{
public:
    struct Frame
    {
        gaitwork::AvatarMemory* state = nullptr;
        float time = 0.0f;
    };

    AvatarPlayback();
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // Prepares the frame storage: -1 none, 0 unlimited, n > 0 a ring of n
    // empty frames. Frames recorded before are freed.
    void SetCapacity(int capacity);
    int GetCapacity() const { return m_Capacity; }

    void RecordFrame(const gaitwork::AvatarMemory& state, float delta);
    // The frame for time t (the last one not later than t, clamped to the
    // recorded range), made current; null when nothing was recorded.
    const gaitwork::AvatarMemory* FindFrame(float t, float& frameTime);
    // Time of the current frame, -1 when there is none.
    float CurrentFrameTime() const;

    int GetFirstIndex() const { return m_FirstIndex; }
    int GetLastIndex() const { return m_LastIndex; }
    int GetCurrentIndex() const { return m_CurrentIndex; }
    const std::vector<Frame>& GetFrames() const { return m_Frames; }

private:
    void FreeFrames();
    int Wrap(int index) const { return m_Capacity > 0 ? index % m_Capacity : index; }

    std::vector<Frame> m_Frames;
    int m_Capacity = -1;
    int m_FirstIndex = -1;
    int m_LastIndex = -1;
    int m_CurrentIndex = -1;
    gaitwork::memory::GaitworkAllocator m_Allocator{kMemAnimation};
};
