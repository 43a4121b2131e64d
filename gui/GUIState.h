#pragma once
// The one native record that every immediate-mode GUI call reads and writes
// while a behaviour's OnGUI runs: the current event, the GUI colours and
// flags, the control-ID allocator with the per-object ID lists, the hot and
// keyboard controls, tab navigation and the filtering of event types.
//
// Control IDs stay the same from one event to the next as long as an object
// asks for them in the same order with the same hints; that lets controls
// keep their state between the layout, input and repaint events of a frame.
// Main thread only.
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/memory/DynamicArray.h"
#include "gui/GUIClip.h"
#include "gui/GUIEventRecord.h"
#include <cstddef>
#include <cstdint>

class GUIWindowSet;

// Focus types of a control ID request.
enum GUIFocusType
{
    kGUIFocusNative = 0,   // the engine's own buttons and toggles
    kGUIFocusKeyboard = 1, // may take keyboard focus
    kGUIFocusPassive = 2,  // never takes keyboard focus
};

// A focus type takes keyboard focus when it is neither 0 nor 2 (read as
// unsigned: every other value counts).
inline bool IsKeyboardFocusable(int focusType)
{
    return focusType != kGUIFocusNative && focusType != kGUIFocusPassive;
}

struct GUIControlIDEntry
{
    int32_t hint;
    int32_t id;
    bool focusable;
    Rectf rect; // (-1, -1, -1, -1) until a rect is recorded
};

// Keyboard-focus bookkeeping of an object's controls during a key event:
// the focusable controls around the keyboard control.
struct GUIFocusScan
{
    enum Phase
    {
        kBeforeKeyboardControl = 1,
        kRightAfterKeyboardControl = 2,
        kLater = 3,
    };

    int32_t phase = kBeforeKeyboardControl;
    int32_t first = -1;
    int32_t last = -1;
    int32_t previous = -1;
    int32_t next = -1;
    bool found = false;

    void Reset() { *this = GUIFocusScan(); }
};

// The control-ID list of one GUI behaviour or window. Entries are never
// removed: the list only grows while its owner lives.
class ObjectGUIState
{
public:
    ObjectGUIState() : m_IDs(kMemDynamicArray) {}

    GUIFocusScan m_FocusScan;
    dynamic_array<GUIControlIDEntry> m_IDs;
    int32_t m_Cursor = 0; // where the next lookup starts

    // New GUI call: focus scan reset, cursor 0.
    void BeginOnGUI()
    {
        m_FocusScan.Reset();
        m_Cursor = 0;
    }
};

// The ID counter and the hot control, shared by all GUI calls.
struct GUIControlState
{
    int32_t nextID = 1;    // increases by 1 per new ID, never reused
    int32_t hotControl = 0; // the control that owns the pointer; 0 none
    bool hoverAllowed = true; // controls may show their hover look
};

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // --- one GUI call (a behaviour's OnGUI or a window function) ---

    // Current ID list := objectState; colours (1, 1, 1, 1), enabled 1,
    // changed 0, depth 1; the object's focus scan and cursor reset; call
    // depth + 1.
    void BeginOnGUI(ObjectGUIState& objectState);
    // Current ID list := null; call depth - 1.
    void EndOnGUI();

    // --- current event ---

    // Makes the record the current event. The record already current, or
    // null: no change. Otherwise an owned current event is destroyed and
    // freed first; the given record is not owned.
    void SetCurrentEvent(GUIEventRecord* record);
    GUIEventRecord& GetCurrentEvent() { return *m_CurrentEvent; }
    GUIEventRecord* GetCurrentEventPtr() const { return m_CurrentEvent; }
    bool OwnsCurrentEvent() const { return m_OwnsCurrentEvent; }
    // A record about to be freed by its owner: when it is the current event,
    // the state takes a fresh record of its own instead.
    void ForgetEvent(const GUIEventRecord* record);

    // --- event types as scripts see them ---

    // Enabled: the type itself, except that pointer types that need the
    // pointer in the clip (0, 1, 9, 10, 16) read as ignore when it is not.
    // Disabled: repaint, layout and used pass, everything else reads as
    // ignore.
    int GetEventType(const GUIEventRecord& record) const;
    // As GetEventType without a hot control; with one, key events reach
    // only the hot control, the keyboard control (or any with the pointer
    // in the clip) and pointer events only the hot control (or any with the
    // pointer in the clip), both only while enabled.
    int GetEventTypeForControl(const GUIEventRecord& record, int controlID) const;

    // --- control IDs ---

    // A control ID: outside any GUI call a fresh one from the counter;
    // inside one the entry of the current ID list found by hint in call
    // order (a new entry and ID when none matches); -1 during a used event.
    int GetControlID(int hint, int focusType);
    // The same, recording the rect with a focusable control outside the
    // layout and used events.
    int GetControlIDWithRect(int hint, int focusType, const Rectf& rect);

    // Moves the keyboard control to the next focusable control in the
    // direction, over the lists in order (their scans of the current key
    // event); 0 when no list has a focusable control.
    void CycleKeyboardFocus(ObjectGUIState* const* lists, size_t count, bool forward);

    // --- fields ---

    int32_t m_KeyboardControl = 0;        // control with keyboard focus; 0 none
    GUIWindowSet* m_Windows = nullptr;    // present only while a dispatch runs
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t m_Depth = 0;                  // GUI depth of the object whose GUI code runs
    int32_t m_HasFocus = 1;               // whether the keyboard focus is shown
    ObjectGUIState* m_ObjectGUIState = nullptr; // the current ID list, null outside GUI code
    GUIClipState m_ClipState;
    int32_t mouseUsed = 0;
    GUIControlState* m_ControlState;      // created with the state
    int32_t m_OnGUIDepth = 0;             // GUI calls currently running

private:
    int LookUpControlID(int hint, bool focusable, const Rectf* rect);

    GUIEventRecord* m_CurrentEvent;
    bool m_OwnsCurrentEvent;
};

// The GUI state. Created by the GUI manager at start-up (and on first use by
// code that runs without one); never null afterwards until DestroyGUIState.
GUIState& GetGUIState();
GUIState* GetGUIStatePtr();
void CreateGUIState();
void DestroyGUIState();
