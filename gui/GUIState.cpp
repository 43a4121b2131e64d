/*
 * Keeps the state shared by GUI calls and gives each control an ID that lasts from one event to
 * the next. BeginOnGUI installs an object's ID list and rewinds its cursor; the ID lookups that
 * follow walk that list in call order and, on a key-down event, also note which focusable controls
 * lie around the keyboard control. CycleKeyboardFocus reads those notes, so it must run after the
 * GUI calls of that event and before another BeginOnGUI resets them. The current event is either
 * owned or borrowed, and one flag decides whether it is freed here.
 */
#include "gui/GUIState.h"
#include "core/memory/MemoryMacros.h"
#include "gui/GUIBehaviourLink.h"
#include "gui/GUIWindows.h"
#include "core/memory/MemoryManager.h"
#include <algorithm>

namespace
{
GUIState* g_GUIState = nullptr;

// Pointer events that only count with the pointer inside the current clip.
bool NeedsPointerInClip(int type)
{
    // Drags are absent, so while the GUI is enabled a drag that leaves the clip still reads as a
    // drag.
    return type == kGUIMouseDown || type == kGUIMouseUp || type == kGUIDropUpdate || type == kGUIDropApply ||
           type == kGUIPointerMenu;
}
} // namespace

GUIState::GUIState()
{
    m_ControlState = QuarnNew<GUIControlState>(kMemManager);
    m_CurrentEvent = NewGUIEventRecord();
    m_OwnsCurrentEvent = true;
}

GUIState::~GUIState()
{
    // A window set is only held here while a dispatch runs.
    DeleteGUIWindowSet(m_Windows);
    m_Windows = nullptr;
    // A borrowed record is left to its owner.
    if (m_OwnsCurrentEvent)
        DeleteGUIEventRecord(m_CurrentEvent);
    m_CurrentEvent = nullptr;
    m_ClipState.Clear();
    QuarnDelete(m_ControlState, kMemManager);
    m_ControlState = nullptr;
}

void GUIState::BeginOnGUI(ObjectGUIState& objectState)
{
    m_ObjectGUIState = &objectState;
    color = backgroundColor = contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    enabled = 1;
    changed = 0;
    // An object whose GUI code sets no depth keeps 1, the value the manager reads after the layout
    // call and sorts by.
    m_Depth = 1;
    objectState.BeginOnGUI();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

void GUIState::SetCurrentEvent(GUIEventRecord* record)
{
    // Every GUI call reads the current event: there is always one.
    if (record == nullptr || record == m_CurrentEvent)
        return;
    // The early return above matters here: setting the owned record again would otherwise free the
    // very record being made current.
    if (m_OwnsCurrentEvent)
        DeleteGUIEventRecord(m_CurrentEvent);
    m_CurrentEvent = record;
    m_OwnsCurrentEvent = false;
}

void GUIState::ForgetEvent(const GUIEventRecord* record)
{
    if (record == nullptr || record != m_CurrentEvent || m_OwnsCurrentEvent)
        return;
    // The old record is not freed, since its owner is about to do that; the replacement keeps the
    // current event non-null.
    m_CurrentEvent = NewGUIEventRecord();
    m_OwnsCurrentEvent = true;
}

int GUIState::GetEventType(const GUIEventRecord& record) const
{
    const int type = record.type;
    if (enabled != 0)
    {
        if (!m_ClipState.IsPointerInClip() && NeedsPointerInClip(type))
            return kGUIIgnore;
        return type;
    }
    switch (type)
    {
        case kGUIRepaint:
        case kGUILayout:
        case kGUIUsed:
            return type;
        default:
            return kGUIIgnore;
    }
}

int GUIState::GetEventTypeForControl(const GUIEventRecord& record, int controlID) const
{
    const int hot = m_ControlState->hotControl;
    const int type = record.type;
    // Negative types leave here, so the upper-bound test for pointer types below sees only values
    // from 0 up.
    if (hot == 0 || type < 0)
        return GetEventType(record);
    const bool inClip = m_ClipState.IsPointerInClip();
    if (type >= kGUIKeyDown && type <= kGUIScrollWheel)
    {
        if (enabled == 0)
            return kGUIIgnore;
        return inClip || controlID == hot || controlID == m_KeyboardControl ? type : kGUIIgnore;
    }
    if (type <= kGUIMouseDrag)
    {
        if (enabled == 0)
            return kGUIIgnore;
        return inClip || controlID == hot ? type : kGUIIgnore;
    }
    // Types in neither range pass unchanged, with no look at the clip or the enabled flag.
    return type;
}

int GUIState::GetControlID(int hint, int focusType)
{
    return LookUpControlID(hint, IsKeyboardFocusable(focusType), nullptr);
}

int GUIState::GetControlIDWithRect(int hint, int focusType, const Rectf& rect)
{
    return LookUpControlID(hint, IsKeyboardFocusable(focusType), &rect);
}

int GUIState::LookUpControlID(int hint, bool focusable, const Rectf* rect)
{
    ObjectGUIState* list = m_ObjectGUIState;
    if (list == nullptr)
        return m_ControlState->nextID++;
    const int type = m_CurrentEvent->type;
    if (type == kGUIUsed)
        return -1;

    dynamic_array<GUIControlIDEntry>& ids = list->m_IDs;
    const size_t count = ids.size();
    size_t index = count;
    // The search never goes back before the cursor, so repeated hints get separate entries: with
    // hints 7, 7, 9 in the list, two requests for 7 return the first and then the second entry.
    for (size_t i = size_t(std::max(list->m_Cursor, 0)); i < count; ++i)
    {
        if (ids[i].hint == hint)
        {
            index = i;
            break;
        }
    }
    int id = 0;
    if (index < count)
    {
        list->m_Cursor = int32_t(index + 1);
        id = ids[index].id;
    }
    // 0 can stand for "no entry" because the counter starts at 1.
    if (id == 0)
    {
        id = m_ControlState->nextID++;
        GUIControlIDEntry entry;
        entry.hint = hint;
        entry.id = id;
        entry.focusable = focusable;
        entry.rect = Rectf(-1.0f, -1.0f, -1.0f, -1.0f);
        ids.push_back(entry);
        index = ids.size() - 1;
        // The cursor now stands past the end, so later requests in this GUI call append too. With
        // hints 5, 8 in the list, a request for 6 becomes the third entry, and a following 8
        // becomes a fourth with a new ID.
        list->m_Cursor = int32_t(ids.size());
    }

    if (type == kGUIKeyDown && enabled == 1 && focusable)
    {
        GUIFocusScan& scan = list->m_FocusScan;
        // Tested before the other phase, so the keyboard control is never its own successor. For
        // IDs 3, 4, 5 with keyboard control 4 the scan ends with first 3, previous 3, next 5, last
        // 5.
        if (scan.phase == GUIFocusScan::kRightAfterKeyboardControl)
        {
            scan.next = id;
            scan.phase = GUIFocusScan::kLater;
        }
        else if (scan.phase == GUIFocusScan::kBeforeKeyboardControl)
        {
            if (scan.first == -1)
                scan.first = id;
            if (id == m_KeyboardControl)
            {
                scan.phase = GUIFocusScan::kRightAfterKeyboardControl;
                scan.found = true;
            }
            else
                scan.previous = id;
        }
        scan.last = id;
    }

    // A layout event leaves the rect from an earlier event in place.
    if (rect != nullptr && type != kGUILayout && focusable)
        ids[index].rect = *rect;
    return id;
}

void GUIState::CycleKeyboardFocus(ObjectGUIState* const* lists, size_t count, bool forward)
{
    int result = 0;
    size_t current = count;
    for (size_t i = 0; i < count; ++i)
    {
        if (lists[i] != nullptr && lists[i]->m_FocusScan.found)
        {
            current = i;
            break;
        }
    }
    const bool hasCurrent = current < count;
    if (forward)
    {
        // With one list of IDs 3, 4, 5 and the focus on 5, next is -1; the search below wraps to
        // the same list and takes its first, 3.
        if (hasCurrent && lists[current]->m_FocusScan.next != -1)
            result = lists[current]->m_FocusScan.next;
        else if (count > 0)
        {
            // From the list after the current one round to the current one
            // itself (or over all lists from the first).
            const size_t start = hasCurrent ? current + 1 : 0;
            for (size_t step = 0; step < count; ++step)
            {
                const ObjectGUIState* list = lists[(start + step) % count];
                if (list != nullptr && list->m_FocusScan.first != -1)
                {
                    result = list->m_FocusScan.first;
                    break;
                }
            }
        }
    }
    else
    {
        if (hasCurrent && lists[current]->m_FocusScan.previous != -1)
            result = lists[current]->m_FocusScan.previous;
        else if (count > 0)
        {
            // From the list before the current one down round to the current
            // one itself (or over all lists from the last).
            const size_t start = hasCurrent ? current + count - 1 : count - 1;
            for (size_t step = 0; step < count; ++step)
            {
                // Adding count keeps the unsigned subtraction from going below zero. With three
                // lists and the current one at 0, start is 2 and the visits go 2, 1, 0.
                const ObjectGUIState* list = lists[(start + count - step) % count];
                if (list != nullptr && list->m_FocusScan.last != -1)
                {
                    result = list->m_FocusScan.last;
                    break;
                }
            }
        }
    }
    m_KeyboardControl = result;
}

GUIState* GetGUIStatePtr() { return g_GUIState; }

GUIState& GetGUIState()
{
    if (g_GUIState == nullptr)
        CreateGUIState();
    return *g_GUIState;
}

void CreateGUIState()
{
    if (g_GUIState == nullptr)
        g_GUIState = QuarnNew<GUIState>(kMemManager);
}

void DestroyGUIState()
{
    QuarnDelete(g_GUIState, kMemManager);
    // Cleared so that CreateGUIState can build a new state later.
    g_GUIState = nullptr;
}

ObjectGUIStateHolder::~ObjectGUIStateHolder()
{
    QuarnDelete(m_State, kMemManager);
    m_State = nullptr;
}

ObjectGUIState& ObjectGUIStateHolder::Get()
{
    // Built on first request and then kept, so the IDs collected in it carry over between events.
    if (m_State == nullptr)
        m_State = QuarnNew<ObjectGUIState>(kMemManager);
    return *m_State;
}
