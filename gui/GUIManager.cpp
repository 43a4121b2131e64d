#include "gui/GUIManager.h"
#include "core/memory/MemoryMacros.h"
#include "gui/GUIEventQueue.h"
#include "gui/GUIState.h"
#include "gui/GUIWindows.h"
#include "scene/Object.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "input/ScreenManager.h"
#include <algorithm>
#include <utility>

namespace
{
GUIManager* g_GUIManager = nullptr;

// Every GUI call of a dispatch runs with layout type 1 and skin mode 0.
const int kLayoutType = 1;
const int kSkinMode = 0;

// The managed Event's master event becomes current (and with it its record
// the GUI state's current event). Exceptions are discarded.
void MakeMasterEventCurrent()
{
    MonoManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr)
        return;
    ScriptingMethodPtr method = scripting->GetCommonClasses().makeMasterEventCurrent;
    if (!method)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.logsException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// No user-authorisation request can be pending in this player, so there is
// never an authorisation behaviour that would take the GUI alone.
const GUIBehaviourLink* GetUserAuthorizationBehaviour() { return nullptr; }
} // namespace

GUIManager::GUIManager()
    : m_GUIObjects(kMemManager), m_SortScratch(kMemManager), m_Callers(kMemManager), m_TabLists(kMemManager)
{
    m_Head.prev = m_Head.next = &m_Head;
}

GUIManager::~GUIManager()
{
    // Unlink every behaviour still registered, so that none points back here.
    while (m_Head.next != &m_Head)
        m_Head.next->RemoveFromList();
    m_Head.prev = m_Head.next = nullptr;
    DeleteGUIWindowSet(m_FocusState.windows);
    m_FocusState.windows = nullptr;
}

void GUIManager::AddGUIBehaviour(GUIBehaviourLink& link)
{
    if (&link == &m_Head)
        return;
    link.RemoveFromList();
    link.prev = m_Head.prev;
    link.next = &m_Head;
    m_Head.prev->next = &link;
    m_Head.prev = &link;
}

size_t GUIManager::GetGUIBehaviourCount() const
{
    size_t count = 0;
    for (const GUIBehaviourLink* link = m_Head.next; link != &m_Head; link = link->next)
        ++count;
    return count;
}

void GUIManager::ProcessQueuedEvents()
{
    GUIEventQueue& queue = GetGUIEventQueue();
    const size_t count = queue.GetCount();
    if (count == 0)
        return;
    m_LastEvent = queue.GetEvent(count - 1);

    dynamic_array<size_t> usedPositions(kMemManager);
    for (size_t i = 0; i < count && i < queue.GetCount(); ++i)
    {
        GUIEventRecord event = queue.GetEvent(i);
        if (event.type == kGUIMouseMove)
            continue;
        DispatchEvent(event, true);
        if (event.type == kGUIUsed)
            usedPositions.push_back(i);
    }
    for (size_t i = usedPositions.size(); i-- > 0;)
        queue.RemoveEvent(usedPositions[i]);
}

void GUIManager::Repaint()
{
    // The input manager keeps no per-frame GUI flag in this player; nothing
    // to clear there.
    GUIEventRecord event = m_LastEvent;
    event.type = kGUIRepaint;
    DispatchEvent(event, false);
}

bool GUIManager::IsAlive(const GUIObjectEntry& entry) const
{
    if (entry.instanceID == 0)
        return true;
    return FindObjectInInstanceIDMap(entry.instanceID) == static_cast<Object*>(entry.object);
}

bool GUIManager::CallObject(const GUIObjectEntry& entry)
{
    if (entry.guiCall == nullptr || !IsAlive(entry))
        return false;
    return entry.guiCall(entry.object, kLayoutType, kSkinMode);
}

void GUIManager::FinishWindowsInFreshClip(GUIEventRecord& event)
{
    GUIState& state = GetGUIState();
    state.m_ClipState.BeginOnGUI(event);
    IMGUI::FinishWindows(state, event);
    state.m_ClipState.EndOnGUI(event);
}

void GUIManager::TakeFocusStateBack()
{
    GUIState& state = GetGUIState();
    m_FocusState.keyboardControl = state.m_KeyboardControl;
    m_FocusState.hasFocus = state.m_HasFocus;
    m_FocusState.windows = state.m_Windows;
    state.m_Windows = nullptr;
    IMGUI::ReleaseWindowReferences(m_FocusState.windows);
}

// Stable bottom-up merge sort by ascending depth: objects of equal depth keep
// their layout order. The scratch array keeps its capacity between passes.
void GUIManager::SortGUIObjects()
{
    const size_t count = m_GUIObjects.size();
    if (count < 2)
        return;
    m_SortScratch.resize_uninitialized(count);
    GUIObjectEntry* from = m_GUIObjects.data();
    GUIObjectEntry* to = m_SortScratch.data();
    for (size_t width = 1; width < count; width *= 2)
    {
        for (size_t left = 0; left < count; left += 2 * width)
        {
            const size_t middle = std::min(left + width, count);
            const size_t right = std::min(left + 2 * width, count);
            size_t a = left, b = middle, out = left;
            while (a < middle && b < right)
                to[out++] = from[b].depth < from[a].depth ? from[b++] : from[a++];
            while (a < middle)
                to[out++] = from[a++];
            while (b < right)
                to[out++] = from[b++];
        }
        std::swap(from, to);
    }
    if (from != m_GUIObjects.data())
        std::copy(from, from + count, m_GUIObjects.data());
}

void GUIManager::DispatchEvent(GUIEventRecord& event, bool frontToBack)
{
    GUIState& state = GetGUIState();

    // 1. The master event becomes current; the event is copied into it.
    // GUI code may make another record current, so the current event is
    // looked up afresh after every call.
    MakeMasterEventCurrent();
    auto current = [&state]() -> GUIEventRecord& { return state.GetCurrentEvent(); };
    current() = event;

    // 2. The saved focus state moves into the GUI state.
    state.m_KeyboardControl = m_FocusState.keyboardControl;
    state.m_HasFocus = m_FocusState.hasFocus;
    if (m_FocusState.windows != nullptr)
    {
        if (state.m_Windows != nullptr && state.m_Windows != m_FocusState.windows)
            DeleteGUIWindowSet(state.m_Windows);
        state.m_Windows = m_FocusState.windows;
        m_FocusState.windows = nullptr;
    }

    // 3, 4. Nobody to dispatch to.
    const GUIBehaviourLink* authorization = GetUserAuthorizationBehaviour();
    if (m_Head.next == &m_Head && authorization == nullptr)
    {
        TakeFocusStateBack();
        mouseUsed = false;
        return;
    }

    // 5. A locked cursor points nowhere.
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        if (screen->GetCursorLockMode() == 1)
            current().mousePosition = Vector2f(-10000.0f, -10000.0f);
    }

    // 6. Tab key (characters 9 and 25): shift moves backwards.
    const int incomingType = current().type;
    int tabDirection = 0;
    if (incomingType == kGUIKeyDown && (current().character | 0x10) == 25)
        tabDirection = (current().modifiers & kGUIModifierShift) != 0 ? -1 : 1;

    // 7. The callers: every registered behaviour in list order. Each visited
    // link moves to the tail, so a behaviour may leave or join during its own
    // call without breaking a later walk.
    m_Callers.clear();
    if (authorization != nullptr)
    {
        m_Callers.push_back(GUIObjectEntry{0, authorization->owner, authorization->instanceID, authorization->guiCall,
                                           authorization->objectStateCall});
    }
    else
    {
        const size_t count = GetGUIBehaviourCount();
        m_Callers.reserve(count);
        for (size_t i = 0; i < count && m_Head.next != &m_Head; ++i)
        {
            GUIBehaviourLink* link = m_Head.next;
            AddGUIBehaviour(*link);
            m_Callers.push_back(GUIObjectEntry{0, link->owner, link->instanceID, link->guiCall, link->objectStateCall});
        }
    }

    // 8. The last pass's objects are dropped.
    m_GUIObjects.clear();

    // 9. Layout pass: fixes the objects and their depths.
    if (!m_Callers.empty())
    {
        current().type = kGUILayout;
        IMGUI::RouteEventToWindows(state, current());
        for (const GUIObjectEntry& caller : m_Callers)
        {
            CallObject(caller);
            GUIObjectEntry entry = caller;
            entry.depth = state.m_Depth;
            m_GUIObjects.push_back(entry);
        }
        FinishWindowsInFreshClip(current());
        SortGUIObjects();
        current().type = incomingType;
    }

    bool used = false;
    const size_t objectCount = m_GUIObjects.size();
    if (frontToBack)
    {
        // 10. Input: front to back until an object uses the event. Objects
        // of depth below 1 see it before the windows.
        state.mouseUsed = mouseUsed ? 1 : 0;
        bool windowsHadEvent = false;
        for (size_t i = 0; i < objectCount && !used; ++i)
        {
            const GUIObjectEntry entry = m_GUIObjects[i];
            bool finishWindows = false;
            if (!windowsHadEvent && (i + 1 == objectCount || entry.depth >= 1))
            {
                IMGUI::RouteEventToWindows(state, current());
                windowsHadEvent = true;
                finishWindows = true;
            }
            used = CallObject(entry);
            if (finishWindows)
                FinishWindowsInFreshClip(current());
        }
        if (incomingType == kGUIMouseDown && !used)
            state.m_KeyboardControl = 0;
        if ((incomingType == kGUIMouseDown || incomingType == kGUIMouseUp) && used)
            state.mouseUsed = 1;
    }
    else
    {
        // 11. Repaint: back to front; the windows are drawn after the objects
        // of depth 1 and above, under those of depth below 1.
        state.mouseUsed = 0;
        mouseUsed = false;
        IMGUI::RouteEventToWindows(state, current());
        bool windowsDrawn = false;
        for (size_t position = 1; position <= objectCount; ++position)
        {
            const size_t i = objectCount - position;
            CallObject(m_GUIObjects[i]);
            if (!windowsDrawn && (position == objectCount || m_GUIObjects[i - 1].depth < 1))
            {
                FinishWindowsInFreshClip(current());
                windowsDrawn = true;
            }
        }
    }

    // 12. Tab navigation among the focused window's controls, or else among
    // all objects' controls front to back.
    if (tabDirection != 0 && !used && objectCount != 0)
    {
        m_TabLists.clear();
        if (ObjectGUIState* window = IMGUI::GetFocusedWindowGUIState(state))
            m_TabLists.push_back(window);
        else
        {
            for (size_t i = 0; i < m_GUIObjects.size(); ++i)
            {
                const GUIObjectEntry& entry = m_GUIObjects[i];
                if (entry.objectStateCall != nullptr && IsAlive(entry))
                    m_TabLists.push_back(&entry.objectStateCall(entry.object));
            }
        }
        state.CycleKeyboardFocus(m_TabLists.data(), m_TabLists.size(), tabDirection > 0);
    }

    // 13-16. Focus state back, window references released, results out.
    TakeFocusStateBack();
    mouseUsed = state.mouseUsed != 0;
    event.type = state.GetCurrentEvent().type;
}

GUIManager* GetGUIManagerPtr() { return g_GUIManager; }
GUIManager& GetGUIManager() { return *g_GUIManager; }

void CreateGUIManager()
{
    if (g_GUIManager != nullptr)
        return;
    g_GUIManager = QuarnNew<GUIManager>(kMemManager);
    CreateGUIState();
}

void DestroyGUIManager()
{
    if (g_GUIManager == nullptr)
        return;
    DestroyGUIState();
    QuarnDelete(g_GUIManager, kMemManager);
    g_GUIManager = nullptr;
}
