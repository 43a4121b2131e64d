/*
 * Keeps the GUI windows that scripts declare and runs their managed functions at the right point
 * of an event. DoWindow only records a declaration in the state's GUIWindowSet.
 * RouteEventToWindows then delivers input to one window, and FinishWindows runs the functions for
 * repaint and layout. Both go through CallWindow, which installs the recorded colours, matrix,
 * focus and clip around the managed call. The set is searched front to back, so SortIfNeeded has
 * to run after a depth changes and before the order is relied on.
 */
#include "gui/GUIWindows.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "gui/GUIEventRecord.h"
#include "gui/GUIStyle.h"
#include "gui/IMGUIUtils.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scripting/CommonScriptingClasses.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>

namespace
{
// Left and top edges inside, right and bottom edges outside.
bool RectContains(const Rectf& rect, const Vector2f& point)
{
    // With x 10 and width 100, 10 is inside and 110 is not, so two rects sharing an edge never
    // both claim a point. A zero width or height contains nothing.
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

// Zero stands for "no object" in all three handle fields, so a null object gets no handle and the
// two helpers below test for zero first.
ScriptingGCHandle NewHandle(ScriptingObjectPtr object)
{
    return object != nullptr ? ScriptingGCHandleNew(object) : 0;
}

void FreeHandle(ScriptingGCHandle& handle)
{
    if (handle != 0)
        ScriptingGCHandleFree(handle);
    // Zeroing through the reference makes a repeated release harmless, as when the destructor runs
    // after ReleaseReferences.
    handle = 0;
}

ScriptingObjectPtr HandleTarget(ScriptingGCHandle handle)
{
    return handle != 0 ? ScriptingGCHandleGetTarget(handle) : nullptr;
}

// The colours, enabled flag and GUI matrix a window step restores when done.
struct SavedGUIState
{
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;
    Matrix4x4f matrix;

    explicit SavedGUIState(GUIState& state)
        : color(state.color), backgroundColor(state.backgroundColor), contentColor(state.contentColor),
          enabled(state.enabled), matrix(state.m_ClipState.GetMatrix())
    {
    }

    // Needed because FindWindowUnderPointer and CallWindow leave a window's matrix installed, and
    // CallWindow also leaves its colours and enabled flag.
    void Restore(GUIState& state, GUIEventRecord& event) const
    {
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
        state.m_ClipState.SetMatrix(event, matrix);
    }
};

ScriptingMethodPtr GetCallWindowDelegateMethod()
{
    MonoManager* scripting = GetMonoManager();
    return scripting != nullptr ? scripting->GetCommonClasses().callGUIWindowDelegate : ScriptingMethodPtr();
}

ScriptingMethodPtr GetEndGUIFromExceptionMethod()
{
    static ScriptingMethodPtr s_Method =
        FindScriptMethod("QuarnEngine.dll", "QuarnEngine", "GUIUtility", "EndGUIFromException");
    // The static initialiser runs once. If that lookup found nothing, it is repeated on later
    // calls until the method exists.
    if (!s_Method)
        s_Method = FindScriptMethod("QuarnEngine.dll", "QuarnEngine", "GUIUtility", "EndGUIFromException");
    return s_Method;
}

// Runs the managed window function through GUI.CallWindowDelegate. An
// exception goes to GUIUtility.EndGUIFromException and is logged unless that
// handles it.
void InvokeWindowFunction(const GUIWindow& window)
{
    ScriptingMethodPtr method = GetCallWindowDelegateMethod();
    if (!method)
        return;
    ScriptingInvocation invocation(method);
    // Logging is held back here because the exception is first offered to EndGUIFromException,
    // which may handle it.
    invocation.logsException = false;
    // The arguments are positional: function, ID, skin, force flag as 1 or 0, width, height,
    // style. Their order has to agree with the managed method's parameters.
    invocation.arguments.AddObject(window.GetFunction());
    invocation.arguments.AddInt(window.m_ID);
    invocation.arguments.AddObject(window.GetSkin());
    invocation.arguments.AddInt(window.m_ForceRect ? 1 : 0);
    invocation.arguments.AddFloat(window.m_Position.width);
    invocation.arguments.AddFloat(window.m_Position.height);
    invocation.arguments.AddObject(window.GetStyle());
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception == nullptr)
        return;

    // Stays false when EndGUIFromException cannot be found, so the exception is still logged.
    bool handled = false;
    if (ScriptingMethodPtr endGUI = GetEndGUIFromExceptionMethod())
    {
        ScriptingInvocation end(endGUI);
        end.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
        handled = end.InvokeReturningBool();
    }
    if (!handled)
        LogScriptingException(exception, 0, "");
}

// Answers the native style behind the managed object. A null answer makes CallWindow skip the
// frame and title but still run the function.
const ::GUIStyle* NativeStyle(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return nullptr;
    return static_cast<const ::GUIStyle*>(reinterpret_cast<QuarnEngine::GUIStyle*>(style)->m_Ptr);
}

GUIWindow* FindIn(const dynamic_array<GUIWindow*>& windows, int windowID)
{
    for (GUIWindow* window : windows)
        if (window->m_ID == windowID)
            return window;
    return nullptr;
}

// A zero function handle means the window was declared without a function, or its references were
// released and it has not been declared since. Such a window is skipped.
void CallIfItHasAFunction(GUIState& state, GUIWindow* window)
{
    if (window != nullptr && window->m_Function != 0)
        IMGUI::CallWindow(state, *window);
}

GUIWindow* FindFocusedWindow(const GUIWindowSet& set)
{
    if (set.m_FocusedWindow == -1)
        return nullptr;
    // The modal window is not in m_Windows, so FindWindow cannot see it. It is tested first and
    // wins if an ordinary window has the same ID.
    if (set.m_ModalWindow != nullptr && set.m_ModalWindow->m_ID == set.m_FocusedWindow)
        return set.m_ModalWindow;
    return set.FindWindow(set.m_FocusedWindow);
}
} // namespace

// ---------------------------------------------------------------------------
// GUIWindow

void GUIWindow::ReleaseReferences()
{
    FreeHandle(m_Function);
    FreeHandle(m_Skin);
    FreeHandle(m_Style);
}

void GUIWindow::TakeReferences(ScriptingObjectPtr function, ScriptingObjectPtr skin, ScriptingObjectPtr style)
{
    // The old handles must be freed before the fields are overwritten, or each new declaration
    // would leak them.
    ReleaseReferences();
    m_Function = NewHandle(function);
    m_Skin = NewHandle(skin);
    m_Style = NewHandle(style);
}

ScriptingObjectPtr GUIWindow::GetFunction() const { return HandleTarget(m_Function); }
ScriptingObjectPtr GUIWindow::GetSkin() const { return HandleTarget(m_Skin); }
ScriptingObjectPtr GUIWindow::GetStyle() const { return HandleTarget(m_Style); }

// ---------------------------------------------------------------------------
// GUIWindowSet

GUIWindowSet::GUIWindowSet() : m_Windows(kMemManager) {}

// The set owns its windows, including the modal one. m_CurrentWindow merely points at one of them
// and is not deleted.
GUIWindowSet::~GUIWindowSet()
{
    for (GUIWindow* window : m_Windows)
        QuarnDelete(window, kMemManager);
    m_Windows.clear();
    QuarnDelete(m_ModalWindow, kMemManager);
    m_ModalWindow = nullptr;
}

GUIWindow* GUIWindowSet::FindWindow(int windowID) const { return FindIn(m_Windows, windowID); }

void GUIWindowSet::SortIfNeeded()
{
    if (!m_NeedsSort)
        return;
    // Raised and new windows carry depth -1 and so move ahead of 0. If depths 0, 1, 2 become 0, 1,
    // -1, the third window comes first and the loop below renumbers them 0, 1, 2. The sort is
    // stable, so of two new windows the one declared first ends up in front.
    std::stable_sort(m_Windows.begin(), m_Windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->m_Depth < b->m_Depth; });
    for (size_t i = 0; i < m_Windows.size(); ++i)
        m_Windows[i]->m_Depth = static_cast<int32_t>(i);
    m_NeedsSort = false;
}

GUIWindow* GUIWindowSet::FindWindowUnderPointer(GUIState& state, GUIEventRecord& event)
{
    GUIClipState& clip = state.m_ClipState;
    // The pointer is taken back through the inverse of the window's matrix, so a scaled or rotated
    // window is tested in the space its rect is given in. The matrix stays installed afterwards;
    // callers undo that with SavedGUIState.
    auto contains = [&](GUIWindow* window) {
        clip.SetMatrix(event, window->m_Matrix);
        const Vector2f pointer = GUIClipState::ProjectPoint(clip.GetInverseMatrix(), clip.GetAbsolutePointer());
        return RectContains(window->m_Position, pointer);
    };
    if (m_ModalWindow != nullptr && contains(m_ModalWindow))
        return m_ModalWindow;
    // The first hit is the front-most window only while the array is sorted, so callers run
    // SortIfNeeded beforehand.
    for (GUIWindow* window : m_Windows)
        if (contains(window))
            return window;
    return nullptr;
}

void GUIWindowSet::ReleaseReferences()
{
    for (GUIWindow* window : m_Windows)
        window->ReleaseReferences();
    if (m_ModalWindow != nullptr)
        m_ModalWindow->ReleaseReferences();
}

GUIWindowSet* NewGUIWindowSet() { return QuarnNew<GUIWindowSet>(kMemManager); }

void DeleteGUIWindowSet(GUIWindowSet* windows) { QuarnDelete(windows, kMemManager); }

// ---------------------------------------------------------------------------
// Declarations

namespace IMGUI
{
Rectf DoWindow(GUIState& state, int windowID, const Rectf& clientRect, ScriptingObjectPtr function,
               const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRectOnLayout,
               bool isModal)
{
    if (state.m_Windows == nullptr)
        state.m_Windows = NewGUIWindowSet();
    GUIWindowSet& set = *state.m_Windows;
    // m_CurrentWindow is set only while CallWindow runs. Refusing here also keeps m_Windows from
    // growing while FinishWindows walks it.
    if (set.m_CurrentWindow != nullptr)
    {
        ReportError(LogModeError, __LINE__, "%s",
                    "GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a "
                    "OnGUI code path.");
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }

    GUIWindow* window = nullptr;
    if (isModal)
    {
        // m_Used tells a rival from a leftover. If modal window 5 was declared since the last
        // layout, declaring 7 is refused; if not, 5 is deleted below and 7 replaces it.
        if (set.m_ModalWindow != nullptr && set.m_ModalWindow->m_ID != windowID && set.m_ModalWindow->m_Used)
        {
            ReportError(LogModeError, __LINE__, "%s", "You cannot show two modal windows at once");
            return clientRect;
        }
        if (set.m_ModalWindow != nullptr && set.m_ModalWindow->m_ID != windowID)
        {
            // The previous modal window was not declared since the last
            // layout: the new one takes its place.
            QuarnDelete(set.m_ModalWindow, kMemManager);
            set.m_ModalWindow = nullptr;
        }
        if (set.m_ModalWindow == nullptr)
        {
            set.m_ModalWindow = QuarnNew<GUIWindow>(kMemManager);
            set.m_ModalWindow->m_ID = windowID;
        }
        window = set.m_ModalWindow;
    }
    else
    {
        window = set.FindWindow(windowID);
        if (window == nullptr)
        {
            window = QuarnNew<GUIWindow>(kMemManager);
            window->m_ID = windowID;
            // Sorts a new window in front of the existing ones, whose depths start at 0.
            window->m_Depth = -1;
            set.m_Windows.push_back(window);
            set.m_NeedsSort = true;
        }
    }

    // A rect set by MoveWindow outranks the caller's for one declaration. If the window was moved
    // to x 40 and the script still passes 10, this call keeps and returns 40; the next follows
    // whatever the script passes.
    if (window->m_Moved)
        window->m_Moved = false;
    else
        window->m_Position = clientRect;
    window->m_Title = title.m_Text;
    window->m_Tooltip = title.m_Tooltip;
    window->m_Image = title.m_Image;
    window->TakeReferences(function, skin, style);
    // Saves the window from being deleted by FinishWindows at the end of a layout.
    window->m_Used = true;
    // The function runs later, when the state may hold other values, so the ones in force at the
    // declaration are kept for CallWindow.
    window->m_Enabled = state.enabled != 0;
    window->m_Color = state.color;
    window->m_BackgroundColor = state.backgroundColor;
    window->m_ContentColor = state.contentColor;
    window->m_Matrix = state.m_ClipState.GetMatrix();
    window->m_ForceRect = forceRectOnLayout;
    return window->m_Position;
}

namespace
{
GUIWindow* FindAnyWindow(GUIState& state, int windowID)
{
    if (state.m_Windows == nullptr)
        return nullptr;
    GUIWindowSet& set = *state.m_Windows;
    if (GUIWindow* window = set.FindWindow(windowID))
        return window;
    if (set.m_ModalWindow != nullptr && set.m_ModalWindow->m_ID == windowID)
        return set.m_ModalWindow;
    return nullptr;
}
} // namespace

Rectf GetWindowRect(GUIState& state, int windowID)
{
    const GUIWindow* window = FindAnyWindow(state, windowID);
    return window != nullptr ? window->m_Position : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void MoveWindow(GUIState& state, int windowID, const Rectf& rect)
{
    GUIWindow* window = FindAnyWindow(state, windowID);
    // An unchanged rect must not set m_Moved, or the next declaration would ignore the rect the
    // script passes.
    if (window == nullptr || window->m_Position == rect)
        return;
    window->m_Position = rect;
    window->m_Moved = true;
}

// ---------------------------------------------------------------------------
// Window steps

void CallWindow(GUIState& state, GUIWindow& window)
{
    // The state must already have a window set. The colours, enabled flag and matrix changed below
    // are left for the caller to restore.
    GUIWindowSet& set = *state.m_Windows;
    GUIEventRecord& event = state.GetCurrentEvent();
    GUIClipState& clip = state.m_ClipState;

    state.color = window.m_Color;
    state.backgroundColor = window.m_BackgroundColor;
    state.contentColor = window.m_ContentColor;
    state.enabled = window.m_Enabled ? 1 : 0;
    clip.SetMatrix(event, window.m_Matrix);

    set.m_CurrentWindow = &window;
    const bool isRepaint = event.type == kGUIRepaint;
    const bool pointerInside = RectContains(window.m_Position, event.mousePosition);
    if (isRepaint && pointerInside)
        state.mouseUsed = 1;

    const bool focused = set.m_FocusedWindow == window.m_ID;
    const int32_t savedHasFocus = state.m_HasFocus;
    // The frame is drawn as focused only if the surrounding GUI has focus too. Inside the
    // function, further down, the window's own focus alone decides.
    state.m_HasFocus = (savedHasFocus != 0 && focused) ? 1 : 0;

    // Drawn before the window's clip is pushed, so the rect is still in the outer coordinates and
    // the contents land on top of the frame.
    if (isRepaint)
        if (const ::GUIStyle* style = NativeStyle(window.GetStyle()))
        {
            GUIContent title;
            title.m_Text.Borrow(window.m_Title.text, window.m_Title.length);
            title.m_Tooltip.Borrow(window.m_Tooltip.text, window.m_Tooltip.length);
            title.m_Image = window.m_Image;
            style->Draw(state, window.m_Position, title, pointerInside, false, focused, false);
        }

    // Taken before the push so that the loop after the call can unwind to it. With a count of 1
    // here and two clips left open by the function, the count is 4 and three are popped.
    const size_t clipCount = clip.GetCount();
    clip.Push(event, window.m_Position, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    // The window's controls use its own ID list. The outer list is put back after the call so that
    // the surrounding GUI carries on with its own.
    ObjectGUIState* savedIDList = state.m_ObjectGUIState;
    state.BeginOnGUI(window.m_ObjectGUIState);
    state.m_HasFocus = focused ? 1 : 0;

    InvokeWindowFunction(window);

    state.EndOnGUI();
    state.m_ObjectGUIState = savedIDList;
    // A function that ended with an exception may leave clips open: the
    // window's own clip and everything above it are taken off.
    while (clip.GetCount() > clipCount && clip.GetCount() > 1)
        clip.Pop(event);
    // Allows DoWindow again.
    set.m_CurrentWindow = nullptr;
    state.m_HasFocus = savedHasFocus;
}

void RouteEventToWindows(GUIState& state, GUIEventRecord& event)
{
    GUIWindowSet* set = state.m_Windows;
    if (set == nullptr)
        return;
    GUIClipState& clip = state.m_ClipState;
    // Comes after the null check so that it stays paired with EndOnGUI at the bottom. The state is
    // saved after it and restored before the end, within the same clip stack.
    clip.BeginOnGUI(event);
    const SavedGUIState saved(state);
    set->SortIfNeeded();

    GUIWindow* modal = set->m_ModalWindow;
    switch (event.type)
    {
        case kGUIMouseDown:
        {
            // Cleared first, so a press outside all windows leaves none focused. While a modal
            // window exists it takes the press wherever the pointer is.
            set->m_FocusedWindow = -1;
            GUIWindow* window = modal != nullptr ? modal : set->FindWindowUnderPointer(state, event);
            if (window != nullptr)
            {
                if (window != modal)
                {
                    window->m_Depth = -1;
                    set->m_NeedsSort = true;
                }
                set->m_FocusedWindow = window->m_ID;
                // Sorting at once puts the raised window at depth 0 before its function runs. The
                // array holds pointers, so the local one stays valid.
                set->SortIfNeeded();
                CallIfItHasAFunction(state, window);
            }
            break;
        }
        case kGUIMouseUp:
        case kGUIMouseMove:
        case kGUIMouseDrag:
            // While a control is hot, the focused window keeps receiving the pointer, so a drag
            // continues after leaving its rect. With no focused window, nothing is called.
            if (modal != nullptr)
                CallIfItHasAFunction(state, modal);
            else if (state.m_ControlState->hotControl != 0)
                CallIfItHasAFunction(state, FindFocusedWindow(*set));
            else
                CallIfItHasAFunction(state, set->FindWindowUnderPointer(state, event));
            break;
        case kGUIScrollWheel:
        case kGUIDropUpdate:
        case kGUIDropApply:
        case kGUIDropEnd:
            CallIfItHasAFunction(state, modal != nullptr ? modal : set->FindWindowUnderPointer(state, event));
            break;
        case kGUIRepaint:
            // Concerns GUI drawn outside the windows: it may show hover only where no window
            // covers the pointer. FinishWindows sets the flag again per window.
            state.m_ControlState->hoverAllowed = set->FindWindowUnderPointer(state, event) == nullptr;
            break;
        case kGUILayout:
            // First half of dropping stale windows: DoWindow sets the mark again on declaration,
            // and FinishWindows deletes those still unmarked.
            for (GUIWindow* window : set->m_Windows)
                window->m_Used = false;
            if (modal != nullptr)
                modal->m_Used = false;
            break;
        default:
            CallIfItHasAFunction(state, modal != nullptr ? modal : FindFocusedWindow(*set));
            break;
    }

    saved.Restore(state, event);
    clip.EndOnGUI(event);
}

void FinishWindows(GUIState& state, GUIEventRecord& event)
{
    GUIWindowSet* set = state.m_Windows;
    if (set == nullptr)
        return;
    const SavedGUIState saved(state);
    set->SortIfNeeded();

    // Input events match neither branch, since RouteEventToWindows has already delivered them.
    if (event.type == kGUIRepaint)
    {
        GUIWindow* under = set->FindWindowUnderPointer(state, event);
        // Index 0 is the front, so it is drawn last. The decrement inside the condition gives 2,
        // 1, 0 for three windows and no pass for an empty array, without wrapping the unsigned
        // index.
        for (size_t i = set->m_Windows.size(); i-- > 0;)
        {
            GUIWindow* window = set->m_Windows[i];
            // Keeps a window covered by another at the pointer from showing hover.
            state.m_ControlState->hoverAllowed = window == under;
            CallIfItHasAFunction(state, window);
        }
        if (set->m_ModalWindow != nullptr)
        {
            state.m_ControlState->hoverAllowed = set->m_ModalWindow == under;
            CallIfItHasAFunction(state, set->m_ModalWindow);
        }
        state.m_ControlState->hoverAllowed = true;
    }
    else if (event.type == kGUILayout)
    {
        dynamic_array<GUIWindow*>& windows = set->m_Windows;
        // Compacts in place, preserving order. For A used, B unused, C used, B is deleted, C moves
        // to slot 1 and the array shrinks to 2.
        size_t kept = 0;
        for (size_t i = 0; i < windows.size(); ++i)
        {
            if (windows[i]->m_Used)
                windows[kept++] = windows[i];
            else
            {
                QuarnDelete(windows[i], kMemManager);
                // Forces renumbering, so remaining depths 0 and 2 become 0 and 1.
                set->m_NeedsSort = true;
            }
        }
        windows.resize_uninitialized(kept);
        if (set->m_ModalWindow != nullptr && !set->m_ModalWindow->m_Used)
        {
            QuarnDelete(set->m_ModalWindow, kMemManager);
            set->m_ModalWindow = nullptr;
        }
        // Has to follow the deletions. Otherwise a later window with the same ID would inherit the
        // focus of the one that is gone.
        if (FindFocusedWindow(*set) == nullptr)
            set->m_FocusedWindow = -1;
        set->SortIfNeeded();
        for (size_t i = 0; i < windows.size(); ++i)
            CallIfItHasAFunction(state, windows[i]);
        CallIfItHasAFunction(state, set->m_ModalWindow);
    }

    saved.Restore(state, event);
    // After a layout the references are kept, because RouteEventToWindows may call the functions
    // for the next event before they are declared again.
    if (event.type != kGUILayout)
        ReleaseWindowReferences(set);
}

void ReleaseWindowReferences(GUIState& state) { ReleaseWindowReferences(state.m_Windows); }

void ReleaseWindowReferences(GUIWindowSet* windows)
{
    if (windows != nullptr)
        windows->ReleaseReferences();
}

// The answer points into the window itself, so it must not be kept past a layout, which may delete
// that window.
ObjectGUIState* GetFocusedWindowGUIState(GUIState& state)
{
    if (state.m_Windows == nullptr)
        return nullptr;
    GUIWindow* window = FindFocusedWindow(*state.m_Windows);
    return window != nullptr ? &window->m_ObjectGUIState : nullptr;
}
} // namespace IMGUI
