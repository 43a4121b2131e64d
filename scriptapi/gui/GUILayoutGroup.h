#pragma once
// QuarnEngine.GUILayoutGroup: a layout item holding an ordered list of items,
// stacked top to bottom (vertical) or side by side (horizontal). Measuring
// runs bottom-up (children first), arranging top-down. On the events after
// layout the group is also the cursor through which controls take their
// items back in registration order.
//
// QuarnEngine.GUIScrollLayoutGroup: a group that may be smaller than its
// content; it keeps the content at full size (the client size the scroll
// view scrolls) and decides which scroll bars take room.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/gui/GUILayoutItem.h"
#include <cstdint>

namespace QuarnEngine
{
using GUILayoutItemList = mrt::corlib::List<GUILayoutItem*>;

struct GUILayoutGroup : GUILayoutItem
{
    GUILayoutItemList* items;
    bool isVertical;
    bool resetCoords;
    float spacing;
    bool isWindow;
    int32_t windowID;
    int32_t cursor;
    int32_t stretchableCountX;
    int32_t stretchableCountY;
    bool heightOptionsGiven;
    bool widthOptionsGiven;
    float childMinWidth;
    float childMaxWidth;
    float childMinHeight;
    float childMaxHeight;
    RectOffset* ownMargin;

    void Constructor();

    void Add(GUILayoutItem* item);
    // The item at the cursor, which then moves on; past the end raises
    // ArgumentException.
    GUILayoutItem* NextItem();
    void RewindCursor() { cursor = 0; }

    int32_t Count() const { return items->size; }
    GUILayoutItem* At(int32_t index) const { return items->items->Items()[index]; }

    // Overrides of the item's operations.
    RectOffset* get_margin() { return ownMargin; }
    void ApplyStyle(GUIStyle* inStyle);
    void ApplyOptions(GUILayoutOptionArray* options);
    void MeasureWidth();
    void MeasureHeight();
    void ArrangeHorizontal(float x, float width);
    void ArrangeVertical(float y, float height);
    mrt::String* ToString();
};

struct GUIScrollLayoutGroup : GUILayoutGroup
{
    float measuredMinWidth;
    float measuredMaxWidth;
    float measuredMinHeight;
    float measuredMaxHeight;
    float clientWidth;
    float clientHeight;
    bool scrollsHorizontally;
    bool scrollsVertically;
    bool showsHorizontalBar;
    bool showsVerticalBar;
    GUIStyle* horizontalBarStyle;
    GUIStyle* verticalBarStyle;

    // The largest minimum size the group reports in a direction it scrolls.
    static constexpr float kMinScrollSize = 32.0f;

    void Constructor();
    void MeasureWidth();
    void MeasureHeight();
    void ArrangeHorizontal(float x, float width);
    void ArrangeVertical(float y, float height);
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GUILayoutGroup, items) == 64 && offsetof(GUILayoutGroup, isVertical) == 72);
#pragma GCC diagnostic pop
} // namespace QuarnEngine
