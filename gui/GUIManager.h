#pragma once

// The immediate-mode GUI's manager: the GUI behaviours and the per-frame
// dispatch of input and repaint events to them. Main thread only. It exists
// between CreateGUIManager and DestroyGUIManager.
//
// The GUI behaviours' list is not kept yet (it comes with the GUI's
// behaviours): there are none, so no event reaches any behaviour.
class GUIManager
{
public:
    // Dispatches this frame's queued input events to the GUI behaviours.
    // With no GUI behaviours nothing receives them; the queue is left to its
    // own end of frame.
    void ProcessQueuedEvents() {}
    // Sends a repaint event to all GUI behaviours; there are none.
    void Repaint() {}

    // Set while the GUI consumed the mouse this frame; passed to the managed
    // mouse-event dispatch.
    bool mouseUsed = false;
};

// The manager, or null before CreateGUIManager / after DestroyGUIManager.
GUIManager* GetGUIManagerPtr();
GUIManager& GetGUIManager();
void CreateGUIManager();
void DestroyGUIManager();
