#include "gui/IMGUIUtils.h"
#include "gui/GUIContent.h"
#include "gui/GUIState.h"
#include "gui/GUIStyle.h"

namespace
{
// Left and top edges inside, right and bottom edges outside.
bool RectContains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

// The logic the button and the toggle share, for control ID c: the press
// inside takes the pointer, the release while it is held completes a click
// when inside, drags while held are used, the space key clicks while the
// control has keyboard focus, and the repaint draws the style. True when a
// click completed on this event.
bool DoButtonLogic(GUIState& state, const Rectf& position, int controlID, bool on, const GUIContent& content,
                   const GUIStyle& style)
{
    GUIEventRecord& event = state.GetCurrentEvent();
    int& hotControl = state.m_ControlState->hotControl;
    switch (state.GetEventTypeForControl(event, controlID))
    {
        case kGUIMouseDown:
            if (RectContains(position, event.mousePosition))
            {
                hotControl = controlID;
                event.type = kGUIUsed;
            }
            break;
        case kGUIMouseUp:
            if (hotControl == controlID)
            {
                hotControl = 0;
                event.type = kGUIUsed;
                if (RectContains(position, event.mousePosition))
                {
                    state.changed = 1;
                    return true;
                }
            }
            break;
        case kGUIMouseDrag:
            if (hotControl == controlID)
                event.type = kGUIUsed;
            break;
        case kGUIKeyDown:
            if (event.character == ' ' && state.m_KeyboardControl == controlID)
            {
                event.type = kGUIUsed;
                state.changed = 1;
                return true;
            }
            break;
        case kGUIRepaint:
            style.DrawForControl(state, position, content, controlID, on);
            break;
        default:
            break;
    }
    return false;
}
} // namespace

namespace IMGUI
{
void DoLabel(GUIState& state, const Rectf& position, const GUIContent& content, const GUIStyle& style)
{
    if (state.GetCurrentEvent().type == kGUIRepaint)
        style.Draw(state, position, content, false, false, false, false);
}

bool DoButton(GUIState& state, const Rectf& position, const GUIContent& content, const GUIStyle& style)
{
    const int controlID = state.GetControlIDWithRect(kButtonHint, kGUIFocusNative, position);
    return DoButtonLogic(state, position, controlID, false, content, style);
}

bool DoToggle(GUIState& state, const Rectf& position, int controlID, bool value, const GUIContent& content,
              const GUIStyle& style)
{
    return DoButtonLogic(state, position, controlID, value, content, style) ? !value : value;
}
} // namespace IMGUI
