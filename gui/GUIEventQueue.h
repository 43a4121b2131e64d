#pragma once
// The queue of input events the immediate-mode GUI takes once per frame. The
// pointer emulation from touches fills it during the frame, the GUI manager
// processes it before the scripts' Update (and removes the records a control
// used), and the player loop empties it at the end of the frame. It lives in
// the global named "GUIEventManager", created at engine start-up and
// destroyed at clean-up. Main thread only; no lock.
#include "core/memory/LabelledAllocator.h"
#include "gui/GUIEventRecord.h"
#include <cstddef>
#include <deque>

class GUIEventQueue
{
public:
    GUIEventQueue();

    // Appends a copy of the record. Records of type ignore (11) and 16 are
    // never queued and are dropped here.
    void QueueEvent(const GUIEventRecord& event);

    size_t GetCount() const { return m_Events.size(); }
    bool IsEmpty() const { return m_Events.empty(); }
    // The record at the position (0 is the oldest); the position must be
    // below GetCount.
    const GUIEventRecord& GetEvent(size_t index) const { return m_Events[index]; }
    // Removes the record at the position; a position past the end is ignored.
    void RemoveEvent(size_t index);
    void Clear() { m_Events.clear(); }
    // The player loop's end of frame: the queue is emptied.
    void EndFrame() { Clear(); }

private:
    std::deque<GUIEventRecord, LabelledAllocator<GUIEventRecord>> m_Events;
};

// The queue; created on first use when start-up has not created it yet.
GUIEventQueue& GetGUIEventQueue();
