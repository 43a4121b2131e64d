// Clipping groups and scroll views of the managed GUI: each pushes a clip on
// the GUI's clip stack; a scroll view also lays out its scrollbars and keeps
// its state (position, visible area, pending wheel scroll) across frames.
#include "platform/runtime/MrtCorlib.h"
#include "gui/GUIEventRecord.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUIClip.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/math/Mathf.h"

namespace QuarnEngine
{
namespace
{
// Pixels scrolled per unit of wheel delta.
constexpr float kWheelScrollSpeed = 20.0f;

// The control IDs of one scrollbar that is not shown: its scroller and its two
// arrow buttons, so that later controls keep their IDs.
void SkipScrollbarIDs(GUIStatics* s)
{
    GUIUtility::GetControlID(s->sliderHint, FocusType::Passive);
    GUIUtility::GetControlID(s->repeatButtonHint, FocusType::Passive);
    GUIUtility::GetControlID(s->repeatButtonHint, FocusType::Passive);
}
} // namespace

void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // Taken before the event type is looked at, so the group uses one ID whichever branch follows.
    const int32_t id = GUIUtility::GetControlID(Statics()->groupHint, FocusType::Passive);
    // Compared by pointer: with the shared none content and none style together, the group is a
    // plain clip that neither draws nor claims the mouse.
    if (content != GUIContent::get_none() || style != GUIStyle::get_none())
    {
        Event* current = Event::CurrentOrRaise();
        if (current->get_type() == kGUIRepaint)
            NotNull(style)->Draw(position, content, id, false);
        else if (position.Contains(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    GUIClip::Push(position, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), false);
}

void GUI::EndGroup() { QUARN_ICALL(GUIClip_Pop)(); }

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar,
                             GUIStyle* background)
{
    GUIUtility::CheckOnGUI();
    GUIStatics* s = Statics();
    const int32_t id = GUIUtility::GetControlID(s->scrollViewHint, FocusType::Passive);
    GUIScrollState* state = GUIUtility::GetStateObject<GUIScrollState>(id);
    // A wheel scroll stored by EndScrollView replaces the caller's position once. The caller has
    // to keep the returned value, since the next call starts again from the position it passes in.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = Rect(viewRect.m_X, viewRect.m_Y, position.m_Width, position.m_Height);
    // EndScrollView finds the state on this stack, which also lets scroll views nest. The changes
    // made to visibleRect below reach it through the same reference.
    s->scrollViewStates->Push(state);

    Rect clip = position;
    Event* current = Event::CurrentOrRaise();
    const int32_t type = current->get_type();
    if (type == kGUILayout)
    {
        // No bar is handled on layout, but the IDs of both are still used up, six in all, to keep
        // the numbering in step with later events.
        SkipScrollbarIDs(s);
        SkipScrollbarIDs(s);
    }
    else if (type != kGUIUsed)
    {
        GUIStyle* none = GUIStyle::get_none();
        bool needHorizontal = alwaysShowHorizontal;
        bool needVertical = alwaysShowVertical;
        // Takes the bar's height and top margin off the position: a height of 100 with a bar of 15
        // and a margin of 1 leaves 84.
        auto reserveHorizontal = [&] {
            const float room = NotNull(horizontalScrollbar)->get_fixedHeight() +
                               static_cast<float>(NotNull(horizontalScrollbar->get_margin())->get_top());
            state->visibleRect.m_Height = position.m_Height - room;
            clip.m_Height = position.m_Height - room;
            needHorizontal = true;
        };
        if (needHorizontal || viewRect.m_Width > position.m_Width)
            reserveHorizontal();
        // Tested against the clip height, which the horizontal bar may already have reduced.
        if (needVertical || viewRect.m_Height > clip.m_Height)
        {
            const float room = NotNull(verticalScrollbar)->get_fixedWidth() +
                               static_cast<float>(NotNull(verticalScrollbar->get_margin())->get_left());
            state->visibleRect.m_Width = position.m_Width - room;
            clip.m_Width -= room;
            needVertical = true;
            // The vertical bar may have made the content too wide. For a 200 by 100 position, a
            // 190 by 150 view and bars taking 16, the first width test fails, the vertical bar
            // leaves 184, and 190 > 184 now brings in the horizontal bar.
            if (!needHorizontal && viewRect.m_Width > clip.m_Width)
                reserveHorizontal();
        }

        if (type == kGUIRepaint && background != none)
            NotNull(background)->Draw(position, position.Contains(current->get_mousePosition()), false,
                                      needHorizontal && needVertical, false);

        if (needHorizontal && horizontalScrollbar != none)
        {
            const float height = NotNull(horizontalScrollbar)->get_fixedHeight();
            scrollPosition.x = HorizontalScrollbar(
                Rect(position.m_X, position.m_Y + position.m_Height - height, clip.m_Width, height), scrollPosition.x,
                clip.m_Width, 0.0f, viewRect.m_Width, horizontalScrollbar);
        }
        else
        {
            // With a real style, no bar means that the content fits, so the position returns to 0.
            // With none as the style the view can still be scrolled by its caller, within the
            // excess: content 500 wide in 200 allows 0 to 300.
            SkipScrollbarIDs(s);
            scrollPosition.x = horizontalScrollbar != none
                                   ? 0.0f
                                   : Mathf::Clamp(scrollPosition.x, 0.0f,
                                                  Mathf::Max(viewRect.m_Width - position.m_Width, 0.0f));
        }

        if (needVertical && verticalScrollbar != none)
        {
            // The margin lies between clip and bar: with x at 100, a clip 184 wide and a margin of
            // 1, the bar starts at 285.
            const float left = static_cast<float>(NotNull(NotNull(verticalScrollbar)->get_margin())->get_left());
            scrollPosition.y = VerticalScrollbar(
                Rect(clip.m_Width + position.m_X + left, position.m_Y, verticalScrollbar->get_fixedWidth(),
                     clip.m_Height),
                scrollPosition.y, clip.m_Height, 0.0f, viewRect.m_Height, verticalScrollbar);
        }
        else
        {
            SkipScrollbarIDs(s);
            scrollPosition.y = verticalScrollbar != none
                                   ? 0.0f
                                   : Mathf::Clamp(scrollPosition.y, 0.0f,
                                                  Mathf::Max(viewRect.m_Height - position.m_Height, 0.0f));
        }
    }

    // The offset is rounded to whole pixels while the returned position keeps its fraction: a
    // scroll of 30.4 with a view origin of 10 gives -40.
    GUIClip::Push(clip,
                  Vector2(Mathf::Round(-scrollPosition.x - viewRect.m_X), Mathf::Round(-scrollPosition.y - viewRect.m_Y)),
                  Vector2(0.0f, 0.0f), false);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    mrt::corlib::Stack* states = Statics()->scrollViewStates;
    GUIScrollState* state =
        static_cast<GUIScrollState*>(mrt::CastClass(states->Peek(), mrt::GetClass<GUIScrollState>()));
    GUIUtility::CheckOnGUI();
    // The view's position was given before its clip was pushed, so the clip is popped before the
    // mouse is tested against it.
    GUIClip::Pop();
    states->Pop();

    if (!handleScrollWheel)
        return;
    Event* current = Event::CurrentOrRaise();
    if (current->get_type() != kGUIScrollWheel || !state->position.Contains(current->get_mousePosition()))
        return;
    const Vector2 delta = current->get_delta();
    // With content 500 wide and 100 visible, a position of 30 and a delta of 3 give 90, and a
    // large delta stops at 400.
    state->scrollPosition.x = Mathf::Clamp(state->scrollPosition.x + delta.x * kWheelScrollSpeed, 0.0f,
                                           state->viewRect.m_Width - state->visibleRect.m_Width);
    state->scrollPosition.y = Mathf::Clamp(state->scrollPosition.y + delta.y * kWheelScrollSpeed, 0.0f,
                                           state->viewRect.m_Height - state->visibleRect.m_Height);
    // This pass has already returned its position, so the new one waits for the next
    // BeginScrollView with the same control ID.
    state->apply = true;
    // An enclosing scroll view ends later and, with the event used, does not scroll as well.
    current->Use();
}
} // namespace QuarnEngine
