#pragma once
#include <vector>

// One input event for the immediate-mode GUI.
struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
    };

    int type = kMouseMove;
    // Screen pixels, y measured from the top of the screen.
    float mousePositionX = 0.0f;
    float mousePositionY = 0.0f;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    int button = 0;
    int clickCount = 1;
};

// The queue of input events the GUI takes at the start of its frame. Main
// thread only. The GUI's consumption of the events comes with the GUI.
class GUIEventQueue
{
public:
    void QueueEvent(const InputEvent& event) { m_Events.push_back(event); }
    const std::vector<InputEvent>& GetEvents() const { return m_Events; }
    void Clear() { m_Events.clear(); }
    // The queue's end of frame: the GUI has not taken events yet, so what was
    // queued stays for it.
    void EndFrame() {}

private:
    std::vector<InputEvent> m_Events;
};

GUIEventQueue& GetGUIEventQueue();
