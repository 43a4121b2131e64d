// Sliders, scrollbars and the scroller of the managed GUI.
#include "scriptapi/gui/GUISlider.h"
#include "gui/GUIEventRecord.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/EngineClock.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/math/Mathf.h"
#include <cstring>
#include <vector>

namespace QuarnEngine
{
namespace
{

// Delay before a held trough or arrow button repeats, and between repeats.
constexpr int64_t kFirstRepeatDelayTicks = 250 * kDateTimeTicksPerMillisecond;
constexpr int64_t kRepeatIntervalTicks = 30 * kDateTimeTicksPerMillisecond;
// A thumb is grabbed within at least this many pixels around its centre.
constexpr float kMinimumThumbSelectionSize = 12.0f;

// Suffixes of a scrollbar style's name that name its parts in the skin.
constexpr const char* kThumbSuffix = "thumb";
constexpr const char* kLeftButtonSuffix = "leftbutton";
constexpr const char* kRightButtonSuffix = "rightbutton";
constexpr const char* kUpButtonSuffix = "upbutton";
constexpr const char* kDownButtonSuffix = "downbutton";

Vector2 MouseInGUI() { return Event::CurrentOrRaise()->get_mousePosition(); }

// The style's name followed by an ASCII suffix (a null name reads as empty).
mrt::String* NameWithSuffix(GUIStyle* style, const char* suffix)
{
    mrt::String* name = NotNull(style)->get_name();
    const int32_t nameLength = name != nullptr ? name->length : 0;
    const int32_t suffixLength = static_cast<int32_t>(std::strlen(suffix));
    std::vector<char16_t> units(static_cast<size_t>(nameLength + suffixLength));
    for (int32_t i = 0; i < nameLength; ++i)
        units[static_cast<size_t>(i)] = name->chars[i];
    for (int32_t i = 0; i < suffixLength; ++i)
        units[static_cast<size_t>(nameLength + i)] = static_cast<char16_t>(suffix[i]);
    return mrt::StringNewUtf16(units.data(), nameLength + suffixLength);
}
} // namespace

// --- SliderControl ---------------------------------------------------------

float SliderControl::MousePosition()
{
    const Vector2 mouse = MouseInGUI();
    return horiz ? mouse.x - position.m_X : mouse.y - position.m_Y;
}

float SliderControl::ThumbSize()
{
    GUIStyle* style = NotNull(thumb);
    if (horiz)
    {
        const float fixed = style->get_fixedWidth();
        return fixed != 0.0f ? fixed : static_cast<float>(NotNull(style->get_padding())->get_horizontal());
    }
    const float fixed = style->get_fixedHeight();
    return fixed != 0.0f ? fixed : static_cast<float>(NotNull(style->get_padding())->get_vertical());
}

float SliderControl::PixelsPerValue()
{
    RectOffset* padding = NotNull(NotNull(slider)->get_padding());
    if (horiz)
        return (position.m_Width - static_cast<float>(padding->get_horizontal()) - ThumbSize()) / (end - start);
    return (position.m_Height - static_cast<float>(padding->get_vertical()) - ThumbSize()) / (end - start);
}

float SliderControl::MinValue() const { return Mathf::Min(start, end); }
float SliderControl::MaxValue() const { return Mathf::Max(start, end) - size; }

float SliderControl::Clamp(float value) const { return Mathf::Clamp(value, MinValue(), MaxValue()); }

float SliderControl::ClampedCurrentValue() const { return Clamp(currentValue); }

Rect SliderControl::ThumbRect()
{
    const float k = PixelsPerValue();
    const float c = ClampedCurrentValue();
    const float t = ThumbSize();
    RectOffset* p = NotNull(NotNull(slider)->get_padding());
    const float left = static_cast<float>(p->get_left());
    const float top = static_cast<float>(p->get_top());
    if (horiz)
    {
        if (start < end)
            return Rect(k * (c - start) + position.m_X + left, position.m_Y + top, k * size + t,
                        position.m_Height - static_cast<float>(p->get_vertical()));
        return Rect(k * (c + size - start) + position.m_X + left, position.m_Y, t - k * size, position.m_Height);
    }
    const float width = position.m_Width - static_cast<float>(p->get_horizontal());
    if (start < end)
        return Rect(position.m_X + left, k * (c - start) + position.m_Y + top, width, k * size + t);
    return Rect(position.m_X + left, k * (c + size - start) + position.m_Y + top, width, t - k * size);
}

Rect SliderControl::ThumbSelectionRect()
{
    Rect r = ThumbRect();
    if (r.m_Width < kMinimumThumbSelectionSize)
    {
        r.m_X -= (kMinimumThumbSelectionSize - r.m_Width) / 2.0f;
        r.m_Width = kMinimumThumbSelectionSize;
    }
    if (r.m_Height < kMinimumThumbSelectionSize)
    {
        r.m_Y -= (kMinimumThumbSelectionSize - r.m_Height) / 2.0f;
        r.m_Height = kMinimumThumbSelectionSize;
    }
    return r;
}

bool SliderControl::IsEmptySlider() const { return start == end; }

bool SliderControl::SupportsPageMovements() const { return size != 0.0f && GUI::get_usePageScrollbars(); }

float SliderControl::ValueForCurrentMousePosition()
{
    const Rect r = ThumbRect();
    const float half = (horiz ? r.m_Width : r.m_Height) * 0.5f;
    return (MousePosition() - half) / PixelsPerValue() + start - size * 0.5f;
}

float SliderControl::PageUpMovementBound()
{
    const Rect r = ThumbRect();
    return horiz ? r.get_xMax() - position.m_X : r.get_yMax() - position.m_Y;
}

float SliderControl::PageMovementValue()
{
    const float step = size * 0.9f * (start > end ? -1.0f : 1.0f);
    if (MousePosition() > PageUpMovementBound())
        return Clamp(currentValue + step);
    return Clamp(currentValue - step);
}

int32_t SliderControl::CurrentScrollTroughSide()
{
    const Vector2 mouse = MouseInGUI();
    const Rect r = ThumbRect();
    const float pointer = horiz ? mouse.x : mouse.y;
    const float thumbEdge = horiz ? r.m_X : r.m_Y;
    return pointer > thumbEdge ? 1 : -1;
}

SliderDragState* SliderControl::SliderState() { return GUIUtility::GetStateObject<SliderDragState>(id); }

void SliderControl::StartDraggingWithValue(float dragStartValue)
{
    SliderDragState* state = SliderState();
    state->dragStartPos = MousePosition();
    state->dragStartValue = dragStartValue;
    state->isDragging = true;
}

float SliderControl::Handle()
{
    if (slider == nullptr || thumb == nullptr)
        return currentValue;
    switch (Event::CurrentOrRaise()->GetTypeForControl(id))
    {
        case kGUIMouseDown:
            return OnMouseDown();
        case kGUIMouseDrag:
            return OnMouseDrag();
        case kGUIMouseUp:
            return OnMouseUp();
        case kGUIRepaint:
            return OnRepaint();
        default:
            return currentValue;
    }
}

float SliderControl::OnMouseDown()
{
    Event* current = Event::CurrentOrRaise();
    if (!position.Contains(current->get_mousePosition()) || IsEmptySlider())
        return currentValue;
    GUIStatics* s = GUI::Statics();
    s->scrollTroughSide = 0;
    GUIUtility::set_hotControl(id);
    current->Use();
    if (ThumbSelectionRect().Contains(current->get_mousePosition()))
    {
        StartDraggingWithValue(ClampedCurrentValue());
        return currentValue;
    }
    GUI::set_changed(true);
    if (SupportsPageMovements())
    {
        SliderState()->isDragging = false;
        s->nextScrollStepTime = DateTimeAddTicks(EngineClock::get_now(), kFirstRepeatDelayTicks);
        s->scrollTroughSide = CurrentScrollTroughSide();
        return PageMovementValue();
    }
    const float value = ValueForCurrentMousePosition();
    StartDraggingWithValue(value);
    return Clamp(value);
}

float SliderControl::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    SliderDragState* state = SliderState();
    if (!state->isDragging)
        return currentValue;
    GUI::set_changed(true);
    Event::CurrentOrRaise()->Use();
    return Clamp(state->dragStartValue + (MousePosition() - state->dragStartPos) / PixelsPerValue());
}

float SliderControl::OnMouseUp()
{
    if (GUIUtility::get_hotControl() == id)
    {
        Event::CurrentOrRaise()->Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

float SliderControl::OnRepaint()
{
    GUIContent* none = GUIContent::get_none();
    slider->Draw(position, none, id);
    if (!IsEmptySlider())
        thumb->Draw(ThumbRect(), none, id);

    const Vector2 mouse = MouseInGUI();
    if (GUIUtility::get_hotControl() != id || !position.Contains(mouse) || IsEmptySlider())
        return currentValue;
    GUIStatics* s = GUI::Statics();
    if (ThumbRect().Contains(mouse))
    {
        // Paging that has reached the thumb stops.
        if (s->scrollTroughSide != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    GUI::InternalRepaintEditorWindow();
    const mrt::corlib::DateTime now = EngineClock::get_now();
    if (DateTimeTicks(now) < DateTimeTicks(s->nextScrollStepTime) || CurrentScrollTroughSide() != s->scrollTroughSide)
        return currentValue;
    s->nextScrollStepTime = DateTimeAddTicks(now, kRepeatIntervalTicks);
    if (SupportsPageMovements())
    {
        SliderState()->isDragging = false;
        GUI::set_changed(true);
        return PageMovementValue();
    }
    return ClampedCurrentValue();
}

// --- GUI members -------------------------------------------------------------

float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle* slider,
                            GUIStyle* thumb)
{
    const int32_t id = GUIUtility::GetControlID(Statics()->sliderHint, FocusType::Native, position);
    return Slider(position, value, 0.0f, leftValue, rightValue, slider, thumb, true, id);
}

float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb,
                  bool horiz, int32_t id)
{
    GUIUtility::CheckOnGUI();
    SliderControl control{position, value, size, start, end, slider, thumb, horiz, id};
    return control.Handle();
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               GUIStyle* style)
{
    GUISkin* skin = NotNull(get_skin());
    GUIStyle* thumb = skin->GetStyle(NameWithSuffix(style, kThumbSuffix));
    GUIStyle* leftButton = skin->GetStyle(NameWithSuffix(style, kLeftButtonSuffix));
    GUIStyle* rightButton = skin->GetStyle(NameWithSuffix(style, kRightButtonSuffix));
    return Scroller(position, value, size, leftValue, rightValue, style, thumb, leftButton, rightButton, true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                             GUIStyle* style)
{
    GUISkin* skin = NotNull(get_skin());
    GUIStyle* thumb = skin->GetStyle(NameWithSuffix(style, kThumbSuffix));
    GUIStyle* upButton = skin->GetStyle(NameWithSuffix(style, kUpButtonSuffix));
    GUIStyle* downButton = skin->GetStyle(NameWithSuffix(style, kDownButtonSuffix));
    return Scroller(position, value, size, topValue, bottomValue, style, thumb, upButton, downButton, false);
}

float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider,
                    GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton, bool horiz)
{
    GUIUtility::CheckOnGUI();
    GUIStatics* s = Statics();
    const int32_t id = GUIUtility::GetControlID(s->sliderHint, FocusType::Passive, position);

    Rect sliderRect;
    Rect minRect;
    Rect maxRect;
    if (horiz)
    {
        const float leftWidth = NotNull(leftButton)->get_fixedWidth();
        const float rightWidth = NotNull(rightButton)->get_fixedWidth();
        sliderRect = Rect(position.m_X + leftWidth, position.m_Y, position.m_Width - leftWidth - rightWidth,
                          position.m_Height);
        minRect = Rect(position.m_X, position.m_Y, leftWidth, position.m_Height);
        maxRect = Rect(position.get_xMax() - rightWidth, position.m_Y, rightWidth, position.m_Height);
    }
    else
    {
        const float topHeight = NotNull(leftButton)->get_fixedHeight();
        const float bottomHeight = NotNull(rightButton)->get_fixedHeight();
        sliderRect = Rect(position.m_X, position.m_Y + topHeight, position.m_Width,
                          position.m_Height - topHeight - bottomHeight);
        minRect = Rect(position.m_X, position.m_Y, position.m_Width, topHeight);
        maxRect = Rect(position.m_X, position.get_yMax() - bottomHeight, position.m_Width, bottomHeight);
    }

    value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horiz, id);

    const bool wasMouseUp = Event::CurrentOrRaise()->get_type() == kGUIMouseUp;
    const float step = s->scrollStepSize * (leftValue < rightValue ? 1.0f : -1.0f);
    if (ScrollerRepeatButton(id, minRect, leftButton))
        value -= step;
    if (ScrollerRepeatButton(id, maxRect, rightButton))
        value += step;
    if (wasMouseUp && Event::CurrentOrRaise()->get_type() == kGUIUsed)
        s->scrollRepeatControl = 0;

    if (rightValue > leftValue)
        return Mathf::Clamp(value, leftValue, rightValue - size);
    return Mathf::Clamp(value, rightValue, leftValue - size);
}

bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style)
{
    if (!DoRepeatButton(rect, GUIContent::get_none(), style, FocusType::Passive))
        return false;
    GUIStatics* s = Statics();
    const bool firstClick = s->scrollRepeatControl != scrollerID;
    s->scrollRepeatControl = scrollerID;
    const mrt::corlib::DateTime now = EngineClock::get_now();
    bool result = false;
    if (firstClick)
    {
        result = true;
        s->nextScrollStepTime = DateTimeAddTicks(now, kFirstRepeatDelayTicks);
    }
    else if (DateTimeTicks(now) >= DateTimeTicks(s->nextScrollStepTime))
    {
        result = true;
        s->nextScrollStepTime = DateTimeAddTicks(now, kRepeatIntervalTicks);
    }
    if (Event::CurrentOrRaise()->get_type() == kGUIRepaint)
        InternalRepaintEditorWindow();
    return result;
}

MRT_CLASS(SliderDragState, mrt::Object, kQuarnEngineImage, "QuarnEngine", "SliderDragState")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic);
    c.Field("dragStartPos", &SliderDragState::dragStartPos);
    c.Field("dragStartValue", &SliderDragState::dragStartValue);
    c.Field("isDragging", &SliderDragState::isDragging);
}

MRT_VALUETYPE(SliderControl, kQuarnEngineImage, "QuarnEngine", "SliderControl")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("position", &SliderControl::position);
    c.Field("currentValue", &SliderControl::currentValue);
    c.Field("size", &SliderControl::size);
    c.Field("start", &SliderControl::start);
    c.Field("end", &SliderControl::end);
    c.Field("slider", &SliderControl::slider);
    c.Field("thumb", &SliderControl::thumb);
    c.Field("horiz", &SliderControl::horiz);
    c.Field("id", &SliderControl::id);
    c.Method<&SliderControl::Handle>("Handle");
}
} // namespace QuarnEngine
