#pragma once
// The immediate-mode GUI's manager: the GUI behaviours (every behaviour whose
// script has OnGUI) and the dispatch of events to them. Once per frame,
// before the scripts' Update, the input events queued during the frame are
// dispatched front to back, stopping at the first behaviour that uses one;
// once per rendered frame, after all cameras, a repaint event goes back to
// front so that the behaviours draw over the scene. Every dispatch first runs
// a layout pass over all GUI behaviours, which also orders them by GUI depth.
// Windows take their turn between the behaviours, and the tab key moves the
// keyboard focus. Main thread only; it exists between CreateGUIManager and
// DestroyGUIManager.
#include "core/memory/DynamicArray.h"
#include "gui/GUIBehaviourLink.h"
#include "gui/GUIEventRecord.h"
#include <cstddef>

class GUIWindowSet;

// One GUI object of the current frame's layout pass, with the GUI depth its
// layout call left in the GUI state.
struct GUIObjectEntry
{
    int32_t depth;
    void* object;
    int32_t instanceID; // 0 when the object is not an engine object
    GUICallFunction guiCall;
    GUIObjectStateFunction objectStateCall;
};

// The GUI behaviours' keyboard state between dispatches; handed to the GUI
// state while a dispatch runs.
struct GUISavedFocusState
{
    int32_t keyboardControl = 0;
    int32_t hasFocus = 1;
    GUIWindowSet* windows = nullptr; // created on the first window declaration
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Links the behaviour at the tail of the list (unlinked first when it is
    // in a list). Removal is the link's own RemoveFromList.
    void AddGUIBehaviour(GUIBehaviourLink& link);
    size_t GetGUIBehaviourCount() const;

    // Dispatches this frame's queued input events (not the pointer moves),
    // each front to back, and removes from the queue those a behaviour used.
    void ProcessQueuedEvents();
    // Dispatches a repaint event made from the frame's last queued event,
    // back to front.
    void Repaint();
    // Dispatches one event: a layout pass, then the event itself. On return
    // the event holds the resulting type (used when a behaviour used it).
    void DispatchEvent(GUIEventRecord& event, bool frontToBack);

    // The last event queued this frame: the template of the repaint event.
    const GUIEventRecord& GetLastEvent() const { return m_LastEvent; }
    const GUISavedFocusState& GetSavedFocusState() const { return m_FocusState; }
    // The GUI objects of the last layout pass, ordered by depth.
    const dynamic_array<GUIObjectEntry>& GetGUIObjects() const { return m_GUIObjects; }

    // Set while the last dispatch ended with the pointer over, or consumed
    // by, the GUI; passed to the managed mouse-event dispatch.
    bool mouseUsed = false;

private:
    bool IsAlive(const GUIObjectEntry& entry) const;
    bool CallObject(const GUIObjectEntry& entry);
    void SortGUIObjects();
    void TakeFocusStateBack();
    void FinishWindowsInFreshClip(GUIEventRecord& event);

    GUIBehaviourLink m_Head; // the list's head: its own neighbours when empty
    dynamic_array<GUIObjectEntry> m_GUIObjects;
    dynamic_array<GUIObjectEntry> m_SortScratch;
    dynamic_array<GUIObjectEntry> m_Callers;
    dynamic_array<ObjectGUIState*> m_TabLists;
    GUIEventRecord m_LastEvent;
    GUISavedFocusState m_FocusState;
};

// The manager, or null before CreateGUIManager / after DestroyGUIManager.
GUIManager* GetGUIManagerPtr();
GUIManager& GetGUIManager();
// Creates the manager and then the GUI state; destroys the GUI state first.
void CreateGUIManager();
void DestroyGUIManager();
