#pragma once
// Windows of the immediate-mode GUI: draggable, overlapping panels whose
// contents a script draws in a window function. A script's OnGUI declares
// each window once per event (IMGUI::DoWindow); the declaration only records
// the window's rectangle, title, style, skin and function. The window layer
// calls each window's function itself: during layout for every window, during
// repaint for every window from back to front, and during input for the one
// window the event is for (the window under the pointer, or the focused
// window for keyboard events). Pressing on a window brings it to the front
// and focuses it; windows not declared during a layout event disappear.
// Main thread only.
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/memory/DynamicArray.h"
#include "gui/GUIContent.h"
#include "gui/GUIState.h"
#include "scripting/ScriptingTypes.h"

struct GUIEventRecord;

class GUIWindow
{
public:
    GUIWindow() { m_Matrix.SetIdentity(); }
    ~GUIWindow() { ReleaseReferences(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // Releases the strong references to the function, skin and style.
    void ReleaseReferences();
    // Replaces the references with new ones to the given objects.
    void TakeReferences(ScriptingObjectPtr function, ScriptingObjectPtr skin, ScriptingObjectPtr style);

    ScriptingObjectPtr GetFunction() const;
    ScriptingObjectPtr GetSkin() const;
    ScriptingObjectPtr GetStyle() const;

    int32_t m_ID = 0;
    ObjectGUIState m_ObjectGUIState; // control IDs of the window's contents
    Rectf m_Position;
    int32_t m_Depth = -1; // 0 is front-most; -1 new or just raised
    UTF16String m_Title;
    UTF16String m_Tooltip;
    int32_t m_Image = 0;
    bool m_Used = false;  // declared since the last layout event
    bool m_Moved = false; // moved by MoveWindow since the last declaration
    bool m_ForceRect = false;
    ScriptingGCHandle m_Function = 0;
    ScriptingGCHandle m_Skin = 0;
    ScriptingGCHandle m_Style = 0;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_ContentColor{1.0f, 1.0f, 1.0f, 1.0f};
    Matrix4x4f m_Matrix;
    bool m_Enabled = true;
};

class GUIWindowSet
{
public:
    GUIWindowSet();
    ~GUIWindowSet();
    GUIWindowSet(const GUIWindowSet&) = delete;
    GUIWindowSet& operator=(const GUIWindowSet&) = delete;

    // The window with the ID among the ordinary windows, or null.
    GUIWindow* FindWindow(int windowID) const;
    // Sorts by ascending depth when a window was added, removed or raised;
    // the depths become the positions 0, 1, 2, ...
    void SortIfNeeded();
    // The front-most window whose rect contains the absolute pointer seen
    // through the window's matrix (each window's matrix is installed on the
    // GUI state's clip stack while it is tested), or null. The modal window,
    // when there is one, lies in front of all others.
    GUIWindow* FindWindowUnderPointer(GUIState& state, GUIEventRecord& event);
    // Releases every window's references.
    void ReleaseReferences();

    dynamic_array<GUIWindow*> m_Windows; // front first once sorted
    GUIWindow* m_ModalWindow = nullptr;  // the one modal window, or null
    int32_t m_FocusedWindow = -1;        // ID of the window with keyboard focus
    bool m_NeedsSort = false;
    GUIWindow* m_CurrentWindow = nullptr; // the window whose function runs
};

// A new, empty window set, and its deletion with its windows (null allowed).
GUIWindowSet* NewGUIWindowSet();
void DeleteGUIWindowSet(GUIWindowSet* windows);

namespace IMGUI
{
// Gives an event to the windows, inside a fresh clip stack of its own (begun
// and closed here; the event's pointer is absolute again afterwards): a press focuses
// and raises the window under the pointer and calls it; other pointer events
// go to the focused window while a control is hot, else to the window under
// the pointer; key and command events go to the focused window; a repaint
// only records whether a window lies under the pointer; a layout marks every
// window unused.
void RouteEventToWindows(GUIState& state, GUIEventRecord& event);
// After the GUI behaviours had the event: a repaint draws every window back
// to front; a layout drops the windows not declared since the last layout
// and lays the rest out. Every other event then releases the windows'
// references. The caller runs it inside a fresh clip stack (begin before,
// end with the balance check after).
void FinishWindows(GUIState& state, GUIEventRecord& event);
// Releases the managed references held by the windows of the state's set,
// or of the given set (null: nothing).
void ReleaseWindowReferences(GUIState& state);
void ReleaseWindowReferences(GUIWindowSet* windows);
// The control-ID list of the focused window, null when no window is focused.
ObjectGUIState* GetFocusedWindowGUIState(GUIState& state);
// Calls one window's function with the state's current event.
void CallWindow(GUIState& state, GUIWindow& window);
} // namespace IMGUI
