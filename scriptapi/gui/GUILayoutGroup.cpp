/*
 * Sizes and places a tree of layout items one axis at a time. Measuring goes from the children up,
 * turning their sizes, margins and stretch weights into the group's minimum and maximum; arranging
 * goes back down, splitting a given extent among the children. The passes must run as measure
 * width, arrange width, measure height, arrange height, because a scroll group decides on its
 * horizontal bar while arranging widths and reads that decision while measuring heights. Items are
 * added in call order, and a cursor hands them out again in that same order. The scroll group
 * reuses the plain group's passes but keeps the content's size apart from its own visible size.
 */
#include "scriptapi/gui/GUILayoutGroup.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/GUILayoutInternal.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/math/Mathf.h"
#include "scriptapi/math/QuarnString.h"
#include <algorithm>
#include <string>

namespace QuarnEngine
{
namespace
{
::RectOffset MarginOf(GUILayoutItem* item) { return layout::Offsets(GUILayoutItem::CallMargin(item)); }

// Raises the runtime's null reference exception for an item without a style, so callers can use
// the result unchecked.
GUIStyle* CheckedStyle(GUILayoutItem* item)
{
    if (item->style == nullptr)
        mrt::RaiseNullReference();
    return item->style;
}

// In CLI metadata, virtual without a new-slot flag marks a method that overrides an inherited one.
constexpr uint16_t kItemOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
} // namespace

// ---------------------------------------------------------------------------
// GUILayoutGroup

void GUILayoutGroup::Constructor()
{
    items = NewOrRaise<GUILayoutItemList>();
    items->items = mrt::ArrayNewOf<GUILayoutItem*>(mrt::GetClass<GUILayoutItem>(), 4);
    items->size = 0;
    items->version = 0;
    isVertical = true;
    resetCoords = false;
    spacing = 0.0f;
    isWindow = false;
    // Goes with isWindow being false: a new group belongs to no window.
    windowID = -1;
    cursor = 0;
    stretchableCountX = 100;
    stretchableCountY = 100;
    heightOptionsGiven = false;
    widthOptionsGiven = false;
    // The measure methods return early for an empty group and leave these as they are. Being
    // equal, they make ArrangeAlong skip its division.
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100.0f;
    // ApplyStyle and the measure methods write into this object instead of replacing it, so it has
    // to exist before a style is applied.
    ownMargin = layout::NewOffset();
    GUILayoutItem::Constructor(GUIStyle::get_none(), 0.0f, 0.0f, 0.0f, 0.0f);
}

// Appends to the managed list by hand. A full array is replaced by one twice as long, so 4 slots
// become 8, and an array of length 0 becomes one of 4. The doubling is done in 64 bits so that it
// cannot overflow an int32_t.
void GUILayoutGroup::Add(GUILayoutItem* item)
{
    mrt::ArrayOf<GUILayoutItem*>* array = items->items;
    if (items->size == array->Length())
    {
        mrt::ArrayOf<GUILayoutItem*>* grown =
            mrt::ArrayNewOf<GUILayoutItem*>(mrt::GetClass<GUILayoutItem>(), std::max<int64_t>(4, 2 * int64_t(array->Length())));
        std::copy(array->Items(), array->Items() + items->size, grown->Items());
        items->items = grown;
    }
    // Goes through items->items and not through array, which still names the old, full array after
    // growth.
    items->items->Items()[items->size++] = item;
    ++items->version;
}

// Returns the item at the cursor and moves on by one, so the calls of a later event must come in
// the same order and number as those that added the items. Running past the end raises an argument
// error instead of returning null.
GUILayoutItem* GUILayoutGroup::NextItem()
{
    if (cursor < Count())
        return At(cursor++);
    // The index is zero-based: a fourth request in a group of three reports item 3 of only 3
    // items.
    std::string message = "Layout item " + std::to_string(cursor) + " was asked for in a group of only " +
                          std::to_string(Count()) + " items during event type " +
                          std::to_string(layout::CurrentRawEventType()) +
                          "; the GUI calls of this event differ from those of the layout event.";
    layout::RaiseArgument(message.c_str());
}

// Copies the style's margin into the group's own offsets. The copy matters because measuring an
// unstyled group overwrites those offsets with its children's margins, which must not reach the
// shared style.
void GUILayoutGroup::ApplyStyle(GUIStyle* inStyle)
{
    GUILayoutItem::ApplyStyle(inStyle);
    layout::SetOffsets(ownMargin, layout::Margin(inStyle));
}

// The base class takes in the sizes first; this pass then records which axes were given sizes and
// picks up the spacing. A null array changes nothing.
void GUILayoutGroup::ApplyOptions(GUILayoutOptionArray* options)
{
    if (options == nullptr)
        return;
    GUILayoutItem::ApplyOptions(options);
    for (int32_t i = 0; i < options->Length(); ++i)
    {
        GUILayoutOption* option = options->Items()[i];
        switch (option->type)
        {
            case GUILayoutOption::fixedWidth:
            case GUILayoutOption::minWidth:
            case GUILayoutOption::maxWidth:
                widthOptionsGiven = true;
                break;
            case GUILayoutOption::fixedHeight:
            case GUILayoutOption::minHeight:
            case GUILayoutOption::maxHeight:
                heightOptionsGiven = true;
                break;
            case GUILayoutOption::spacing:
                spacing = static_cast<float>(option->IntValue());
                break;
            default:
                break;
        }
    }
}

// Measures each child, then combines the results: a vertical group is as wide as its widest child,
// a horizontal one as wide as the sum of its children and the gaps between them. Leaves the
// children's totals in childMinWidth, childMaxWidth and stretchableCountX for ArrangeHorizontal.
void GUILayoutGroup::MeasureWidth()
{
    GUIStyle* ownStyle = CheckedStyle(this);
    const ::RectOffset padding = layout::Padding(ownStyle);
    if (Count() == 0)
    {
        // An empty group is as wide as its padding; the return also passes over given sizes and
        // the style's fixed width.
        minWidth = maxWidth = static_cast<float>(padding.GetHorizontal());
        return;
    }
    childMinWidth = childMaxWidth = 0.0f;
    stretchableCountX = 0;
    int32_t left = 0;
    int32_t right = 0;
    bool first = true;
    GUIStyle* space = GUILayoutUtility::get_spaceStyle();
    if (isVertical)
    {
        for (int32_t i = 0; i < Count(); ++i)
        {
            GUILayoutItem* item = At(i);
            // Measuring a nested group can rewrite its ownMargin, so the margin is read after this
            // call and not before.
            CallMeasureWidth(item);
            const ::RectOffset margin = MarginOf(item);
            // Spaces add nothing to the width or margins of a vertical group, but their stretch
            // weight still counts below.
            if (item->style != space)
            {
                if (first)
                {
                    left = margin.m_Left;
                    right = margin.m_Right;
                }
                else
                {
                    // The group's side margin is the smallest one among its children; a child with
                    // a larger margin is inset by the difference.
                    left = std::min(margin.m_Left, left);
                    right = std::min(margin.m_Right, right);
                }
                childMinWidth = std::max(childMinWidth, item->minWidth + static_cast<float>(margin.GetHorizontal()));
                childMaxWidth = std::max(childMaxWidth, item->maxWidth + static_cast<float>(margin.GetHorizontal()));
                first = false;
            }
            stretchableCountX += item->stretchWidth;
        }
        // Takes the shared margin out again, as it is added back as padding or as ownMargin. Two
        // children 100 wide with side margins of 4 and 10 need 108 and 120; the larger less 4 + 4
        // gives 112.
        childMinWidth -= static_cast<float>(left + right);
        childMaxWidth -= static_cast<float>(left + right);
    }
    else
    {
        int32_t previousRight = 0;
        for (int32_t i = 0; i < Count(); ++i)
        {
            GUILayoutItem* item = At(i);
            CallMeasureWidth(item);
            const ::RectOffset margin = MarginOf(item);
            if (item->style != space)
            {
                // Neighbouring margins overlap instead of adding up: a right margin of 4 next to a
                // left margin of 6 makes a gap of 6. A space in between leaves previousRight
                // alone, so its width comes on top of that gap. ArrangeAlong places children by
                // the same rule, and the two must stay in step.
                const int32_t gap = first ? 0 : std::max(previousRight, margin.m_Left);
                childMinWidth += static_cast<float>(gap) + (item->minWidth + spacing);
                childMaxWidth += static_cast<float>(gap) + (item->maxWidth + spacing);
                previousRight = margin.m_Right;
                first = false;
            }
            else
            {
                childMinWidth += item->minWidth;
                childMaxWidth += item->maxWidth;
            }
            stretchableCountX += item->stretchWidth;
        }
        // The loop added spacing after each child, and the last one needs none.
        childMinWidth -= spacing;
        childMaxWidth -= spacing;
        // The first child's gap was counted as 0 and the last child's right margin was not counted
        // at all; both go to the outside of the group here.
        left = MarginOf(At(0)).m_Left;
        right = previousRight;
    }

    float leftPadding = 0.0f;
    float rightPadding = 0.0f;
    if (ownStyle != GUIStyle::get_none() || heightOptionsGiven)
    {
        // Padding and the outer margins overlap too: a padding of 8 and a margin of 4 inset the
        // children by 8, not 12.
        leftPadding = static_cast<float>(std::max(padding.m_Left, left));
        rightPadding = static_cast<float>(std::max(padding.m_Right, right));
    }
    else
    {
        ::RectOffset own = layout::Offsets(ownMargin);
        // Here the children's outer margins become the group's own, so the parent can overlap them
        // with those of its neighbours. The padding stays 0, and ArrangeAcross widens the extent
        // again by the same amounts.
        own.m_Left = left;
        own.m_Right = right;
        layout::SetOffsets(ownMargin, own);
    }
    // A minimum set earlier, for example by an option, acts as a floor and is not replaced.
    minWidth = std::max(minWidth, childMinWidth + leftPadding + rightPadding);
    // Zero means that no maximum was given: the group then takes its children's maximum and
    // stretches by the sum of their weights, plus one if its style stretches. A given maximum
    // stops it from stretching.
    if (maxWidth == 0.0f)
    {
        stretchWidth += stretchableCountX + (ownStyle->get_stretchWidth() ? 1 : 0);
        maxWidth = childMaxWidth + leftPadding + rightPadding;
    }
    else
        stretchWidth = 0;
    maxWidth = std::max(maxWidth, minWidth);
    // A fixed width in the style overrides the options and the children alike.
    const float fixedWidth = ownStyle->get_fixedWidth();
    if (fixedWidth != 0.0f)
    {
        minWidth = maxWidth = fixedWidth;
        stretchWidth = 0;
    }
}

// The counterpart of MeasureWidth with the directions exchanged: here the vertical group adds its
// children up and the horizontal one takes the largest. It runs after the widths are arranged.
void GUILayoutGroup::MeasureHeight()
{
    GUIStyle* ownStyle = CheckedStyle(this);
    const ::RectOffset padding = layout::Padding(ownStyle);
    if (Count() == 0)
    {
        minHeight = maxHeight = static_cast<float>(padding.GetVertical());
        return;
    }
    childMinHeight = childMaxHeight = 0.0f;
    stretchableCountY = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    bool first = true;
    GUIStyle* space = GUILayoutUtility::get_spaceStyle();
    if (isVertical)
    {
        int32_t previousBottom = 0;
        for (int32_t i = 0; i < Count(); ++i)
        {
            GUILayoutItem* item = At(i);
            CallMeasureHeight(item);
            const ::RectOffset margin = MarginOf(item);
            if (item->style != space)
            {
                // Same overlap as between widths: a bottom margin of 5 above a top margin of 3
                // leaves a gap of 5.
                const int32_t gap = first ? 0 : std::max(previousBottom, margin.m_Top);
                childMinHeight += static_cast<float>(gap) + (item->minHeight + spacing);
                childMaxHeight += static_cast<float>(gap) + (item->maxHeight + spacing);
                previousBottom = margin.m_Bottom;
                first = false;
            }
            else
            {
                childMinHeight += item->minHeight;
                childMaxHeight += item->maxHeight;
            }
            stretchableCountY += item->stretchHeight;
        }
        childMinHeight -= spacing;
        childMaxHeight -= spacing;
        top = MarginOf(At(0)).m_Top;
        bottom = previousBottom;
    }
    else
    {
        for (int32_t i = 0; i < Count(); ++i)
        {
            GUILayoutItem* item = At(i);
            CallMeasureHeight(item);
            const ::RectOffset margin = MarginOf(item);
            if (item->style != space)
            {
                if (first)
                {
                    top = margin.m_Top;
                    bottom = margin.m_Bottom;
                }
                else
                {
                    top = std::min(margin.m_Top, top);
                    bottom = std::min(margin.m_Bottom, bottom);
                }
                // The tallest child sets the height. Margins are not added in here; they count
                // through top and bottom, the smallest of each.
                childMinHeight = std::max(item->minHeight, childMinHeight);
                childMaxHeight = std::max(item->maxHeight, childMaxHeight);
                first = false;
            }
            stretchableCountY += item->stretchHeight;
        }
    }

    float topPadding = 0.0f;
    float bottomPadding = 0.0f;
    if (ownStyle != GUIStyle::get_none() || widthOptionsGiven)
    {
        topPadding = static_cast<float>(std::max(padding.m_Top, top));
        bottomPadding = static_cast<float>(std::max(padding.m_Bottom, bottom));
    }
    else
    {
        ::RectOffset own = layout::Offsets(ownMargin);
        own.m_Top = top;
        own.m_Bottom = bottom;
        layout::SetOffsets(ownMargin, own);
    }
    minHeight = std::max(minHeight, childMinHeight + topPadding + bottomPadding);
    if (maxHeight == 0.0f)
    {
        stretchHeight += stretchableCountY + (ownStyle->get_stretchHeight() ? 1 : 0);
        maxHeight = childMaxHeight + topPadding + bottomPadding;
    }
    else
        stretchHeight = 0;
    maxHeight = std::max(maxHeight, minHeight);
    const float fixedHeight = ownStyle->get_fixedHeight();
    if (fixedHeight != 0.0f)
    {
        minHeight = maxHeight = fixedHeight;
        stretchHeight = 0;
    }
}

namespace
{
// One axis of arranging, so that the horizontal and vertical passes share the
// rules: "near" is left or top, "far" right or bottom.
// The engine's offsets record, named once (QuarnEngine has a RectOffset of its own).
typedef ::RectOffset EngineRectOffset;

// Pointers to members let one function body serve both axes.
struct Axis
{
    float GUILayoutItem::*min;
    float GUILayoutItem::*max;
    int32_t GUILayoutItem::*stretch;
    int32_t EngineRectOffset::*nearEdge;
    int32_t EngineRectOffset::*farEdge;
    // Takes the child, its position and its size, in that order.
    void (*arrange)(GUILayoutItem*, float, float);
};

// The entries follow the field order of Axis. Minimum and maximum have the same type, as do the
// two edges, so a swapped pair would still compile.
const Axis kHorizontal{&GUILayoutItem::minWidth,      &GUILayoutItem::maxWidth,  &GUILayoutItem::stretchWidth,
                       &::RectOffset::m_Left,         &::RectOffset::m_Right,    &GUILayoutItem::CallArrangeHorizontal};
const Axis kVertical{&GUILayoutItem::minHeight,      &GUILayoutItem::maxHeight, &GUILayoutItem::stretchHeight,
                     &::RectOffset::m_Top,           &::RectOffset::m_Bottom,   &GUILayoutItem::CallArrangeVertical};

// An item without stretch weight keeps within its own limits: offered 200 with limits of 50 and
// 80, it takes 80. One that stretches takes the full 200.
float ClampUnlessStretching(GUILayoutItem* item, const Axis& axis, float size)
{
    if (item->*axis.stretch != 0)
        return size;
    return Mathf::Clamp(size, item->*axis.min, item->*axis.max);
}

// Children across the axis: each gets the group's whole extent less margins
// and padding.
void ArrangeAcross(GUILayoutGroup* group, const Axis& axis, float position, float extent)
{
    GUIStyle* style = group->style;
    if (style != GUIStyle::get_none())
    {
        const ::RectOffset padding = layout::Padding(style);
        for (int32_t i = 0; i < group->Count(); ++i)
        {
            GUILayoutItem* item = group->At(i);
            const ::RectOffset margin = MarginOf(item);
            // The larger of margin and padding counts on each side, as in measuring. With an
            // extent of 200, padding 8 and margins 4, a child starts 8 in and is offered 184.
            const int32_t nearGap = std::max(margin.*axis.nearEdge, padding.*axis.nearEdge);
            const int32_t farGap = std::max(margin.*axis.farEdge, padding.*axis.farEdge);
            const float size = ClampUnlessStretching(item, axis, extent - static_cast<float>(farGap) - static_cast<float>(nearGap));
            axis.arrange(item, position + static_cast<float>(nearGap), size);
        }
    }
    else
    {
        const ::RectOffset own = layout::Offsets(group->ownMargin);
        // Measuring moved the smallest margins out into ownMargin, so the extent is widened by
        // them before each child takes off its own. With position 10, extent 112 and own margins
        // of 4, start is 6 and total 120; a child with margins of 10 lands at 16 with 100 to fill.
        const float start = position - static_cast<float>(own.*axis.nearEdge);
        const float total = extent + static_cast<float>(own.*axis.nearEdge + own.*axis.farEdge);
        for (int32_t i = 0; i < group->Count(); ++i)
        {
            GUILayoutItem* item = group->At(i);
            const ::RectOffset margin = MarginOf(item);
            const float size =
                ClampUnlessStretching(item, axis, total - static_cast<float>(margin.*axis.nearEdge + margin.*axis.farEdge));
            axis.arrange(item, start + static_cast<float>(margin.*axis.nearEdge), size);
        }
    }
}

// Children along the axis: the space between the children's minimum and
// maximum sizes is shared out in proportion, what is left over goes to the
// stretching children by weight.
void ArrangeAlong(GUILayoutGroup* group, const Axis& axis, float position, float extent, float childMin, float childMax,
                  int32_t stretchableCount)
{
    const int32_t count = group->Count();
    if (group->style != GUIStyle::get_none())
    {
        const ::RectOffset padding = layout::Padding(group->style);
        int32_t nearPad = padding.*axis.nearEdge;
        int32_t farPad = padding.*axis.farEdge;
        if (count != 0)
        {
            // The outer margins of the first and last child overlap the padding, matching what the
            // measure pass reserved.
            nearPad = std::max(nearPad, MarginOf(group->At(0)).*axis.nearEdge);
            farPad = std::max(farPad, MarginOf(group->At(count - 1)).*axis.farEdge);
        }
        position += static_cast<float>(nearPad);
        extent -= static_cast<float>(farPad + nearPad);
    }
    // There is one spacing fewer than there are children: three children spaced by 5 give up 10.
    const float available = extent - group->spacing * static_cast<float>(count - 1);
    float t = 0.0f;
    // How far children grow from minimum to maximum. With totals of 100 and 200 and 150 available,
    // t is 0.5. With too little room t is clamped to 0, so children keep their minimum and run
    // past the extent. Equal totals leave t at 0 and avoid dividing by zero.
    if (childMin != childMax)
        t = Mathf::Clamp((available - childMin) / (childMax - childMin), 0.0f, 1.0f);
    float extra = 0.0f;
    // The room beyond all maximums, per unit of weight: 260 available, a maximum of 200 and a
    // total weight of 3 give 20, so a child of weight 2 gets 40 more.
    if (available > childMax && stretchableCount >= 1)
        extra = (available - childMax) / static_cast<float>(stretchableCount);

    GUIStyle* space = GUILayoutUtility::get_spaceStyle();
    int32_t previousFar = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutItem* item = group->At(i);
        const float size = Mathf::Lerp(item->*axis.min, item->*axis.max, t) + extra * static_cast<float>(item->*axis.stretch);
        if (item->style != space)
        {
            const ::RectOffset margin = MarginOf(item);
            // The first child's near margin is already part of the padding or of the group's own
            // margin, so counting it here would shift all children.
            const int32_t nearMargin = first ? 0 : margin.*axis.nearEdge;
            first = false;
            position += static_cast<float>(std::max(previousFar, nearMargin));
            previousFar = margin.*axis.farEdge;
        }
        // Only the values handed out are rounded; position itself keeps its fraction so that
        // errors do not build up. Children 10.4 wide start at 0, 10 and 21, not at 0, 10 and 20.
        axis.arrange(item, Mathf::Round(position), Mathf::Round(size));
        position += size + group->spacing;
    }
}
} // namespace

void GUILayoutGroup::ArrangeHorizontal(float x, float width)
{
    GUILayoutItem::ArrangeHorizontal(x, width);
    // Called for its null check alone; the arranging helpers use the style without one.
    CheckedStyle(this);
    // Done after the base call, which needs the position within the parent. From here on x
    // concerns the children, whose coordinates then start at the group's own corner.
    if (resetCoords)
        x = 0.0f;
    // Widths run across a vertical group and along a horizontal one. ArrangeVertical has the two
    // the other way round.
    if (isVertical)
        ArrangeAcross(this, kHorizontal, x, width);
    else
        ArrangeAlong(this, kHorizontal, x, width, childMinWidth, childMaxWidth, stretchableCountX);
}

void GUILayoutGroup::ArrangeVertical(float y, float height)
{
    GUILayoutItem::ArrangeVertical(y, height);
    // There are no children to place, so the group keeps just what the base call gave it, and its
    // style is not checked.
    if (Count() == 0)
        return;
    CheckedStyle(this);
    if (resetCoords)
        y = 0.0f;
    if (isVertical)
        ArrangeAlong(this, kVertical, y, height, childMinHeight, childMaxHeight, stretchableCountY);
    else
        ArrangeAcross(this, kVertical, y, height);
}

// Builds the group's own line, then one line per child between brackets. The indent is shared
// static state, raised by 4 around the children so that nested groups sit deeper, and it must be
// lowered again before the closing bracket is placed.
mrt::String* GUILayoutGroup::ToString()
{
    GUILayoutItemStatics* statics = GUILayoutItem::Statics();
    std::u16string text;
    auto append = [&text](mrt::String* s) {
        if (s != nullptr)
            text.append(s->chars, static_cast<size_t>(s->length));
    };
    append(GUILayoutItem::ToString());
    append(FormatValues(" (children's minimum height {0}) [\n", childMinHeight));
    statics->indent += 4;
    for (int32_t i = 0; i < Count(); ++i)
    {
        append(CallToString(At(i)));
        text.push_back(u'\n');
    }
    statics->indent -= 4;
    // A negative indent cast to size_t would become a huge count, hence the floor of 0.
    text.append(static_cast<size_t>(std::max(statics->indent, 0)), u' ');
    text.push_back(u']');
    return mrt::StringNewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

MRT_LIST_INSTANCE(QuarnEngine::GUILayoutItem*)

MRT_CLASS(GUILayoutGroup, GUILayoutItem, kQuarnEngineImage, "QuarnEngine", "GUILayoutGroup")
{
    c.Field("items", &GUILayoutGroup::items);
    c.Field("isVertical", &GUILayoutGroup::isVertical);
    c.Field("resetCoords", &GUILayoutGroup::resetCoords);
    c.Field("spacing", &GUILayoutGroup::spacing);
    c.Field("isWindow", &GUILayoutGroup::isWindow);
    c.Field("windowID", &GUILayoutGroup::windowID);
    c.Field("cursor", &GUILayoutGroup::cursor);
    // Family is the CLI's word for protected access.
    c.Field("stretchableCountX", &GUILayoutGroup::stretchableCountX, mrt::kFieldFamily);
    c.Field("stretchableCountY", &GUILayoutGroup::stretchableCountY, mrt::kFieldFamily);
    c.Field("heightOptionsGiven", &GUILayoutGroup::heightOptionsGiven, mrt::kFieldFamily);
    c.Field("widthOptionsGiven", &GUILayoutGroup::widthOptionsGiven, mrt::kFieldFamily);
    c.Field("childMinWidth", &GUILayoutGroup::childMinWidth, mrt::kFieldFamily);
    c.Field("childMaxWidth", &GUILayoutGroup::childMaxWidth, mrt::kFieldFamily);
    c.Field("childMinHeight", &GUILayoutGroup::childMinHeight, mrt::kFieldFamily);
    c.Field("childMaxHeight", &GUILayoutGroup::childMaxHeight, mrt::kFieldFamily);
    c.Field("ownMargin", &GUILayoutGroup::ownMargin, mrt::kFieldPrivate);
    // The CLI names instance constructors .ctor.
    c.Method<&GUILayoutGroup::Constructor>(".ctor", kManagedSpecial);
    // The special-name flag is how CLI metadata marks property accessors.
    c.Method<&GUILayoutGroup::get_margin>("get_margin", kItemOverride | mrt::kMethodSpecialName);
    c.Method<&GUILayoutGroup::ApplyOptions>("ApplyOptions", kItemOverride);
    c.Method<&GUILayoutGroup::ApplyStyle>("ApplyStyle", kItemOverride);
    c.Method<&GUILayoutGroup::Add>("Add");
    c.Method<&GUILayoutGroup::NextItem>("NextItem");
    c.Method<&GUILayoutGroup::RewindCursor>("RewindCursor");
    c.Method<&GUILayoutGroup::MeasureWidth>("MeasureWidth", kItemOverride);
    c.Method<&GUILayoutGroup::MeasureHeight>("MeasureHeight", kItemOverride);
    c.Method<&GUILayoutGroup::ArrangeHorizontal>("ArrangeHorizontal", kItemOverride);
    c.Method<&GUILayoutGroup::ArrangeVertical>("ArrangeVertical", kItemOverride);
    c.Method<&GUILayoutGroup::ToString>("ToString", kItemOverride);
}

// ---------------------------------------------------------------------------
// GUIScrollLayoutGroup

namespace
{
// Room a scroll bar takes: the horizontal bar its fixed height and top
// margin, the vertical bar its fixed width and left margin.
float HorizontalBarRoom(GUIStyle* style)
{
    // Reached only where a horizontal bar takes up room, so a missing style raises there and not
    // earlier. A bar 15 high with a top margin of 3 takes 18.
    if (style == nullptr)
        mrt::RaiseNullReference();
    return style->get_fixedHeight() + static_cast<float>(layout::Margin(style).m_Top);
}

float VerticalBarRoom(GUIStyle* style)
{
    if (style == nullptr)
        mrt::RaiseNullReference();
    return style->get_fixedWidth() + static_cast<float>(layout::Margin(style).m_Left);
}
} // namespace

void GUIScrollLayoutGroup::Constructor()
{
    scrollsHorizontally = true;
    scrollsVertically = true;
    GUILayoutGroup::Constructor();
}

// Sets the given limits aside, lets the base measure the content freely, keeps that result in the
// measured fields, and then gives the group limits of its own. When it does not scroll sideways,
// the base result stands.
void GUIScrollLayoutGroup::MeasureWidth()
{
    const float givenMin = minWidth;
    const float givenMax = maxWidth;
    if (scrollsHorizontally)
    {
        // A maximum of 0 tells the base that none was given, so the result reflects the content
        // and not the limits.
        minWidth = 0.0f;
        maxWidth = 0.0f;
    }
    GUILayoutGroup::MeasureWidth();
    measuredMinWidth = minWidth;
    measuredMaxWidth = maxWidth;
    if (scrollsHorizontally)
    {
        // A scrolling group may be narrower than its content, so the content's minimum is cut down
        // to kMinScrollSize. A given minimum then replaces even that.
        if (minWidth > kMinScrollSize)
            minWidth = kMinScrollSize;
        if (givenMin != 0.0f)
            minWidth = givenMin;
        if (givenMax != 0.0f)
        {
            maxWidth = givenMax;
            stretchWidth = 0;
        }
    }
}

// Decides whether the content fits and so whether the horizontal bar shows, which MeasureHeight
// and ArrangeVertical read afterwards.
void GUIScrollLayoutGroup::ArrangeHorizontal(float x, float width)
{
    float usable = width;
    if (showsVerticalBar)
        usable = width - VerticalBarRoom(verticalBarStyle);
    if (scrollsHorizontally && usable < measuredMinWidth)
    {
        // The content is laid out at its minimum width while the group keeps the visible one: with
        // a width of 200 and content of 300, the children are spread over 300, rect is 200 wide
        // and clientWidth is 300.
        showsHorizontalBar = true;
        minWidth = measuredMinWidth;
        maxWidth = measuredMaxWidth;
        GUILayoutGroup::ArrangeHorizontal(x, measuredMinWidth);
        // Must follow the base call, which was handed the content's width and not the visible one.
        rect.m_Width = width;
        clientWidth = measuredMinWidth;
    }
    else
    {
        showsHorizontalBar = false;
        if (scrollsHorizontally)
        {
            minWidth = measuredMinWidth;
            maxWidth = measuredMaxWidth;
        }
        GUILayoutGroup::ArrangeHorizontal(x, usable);
        rect.m_Width = width;
        clientWidth = usable;
    }
}

void GUIScrollLayoutGroup::MeasureHeight()
{
    const float givenMin = minHeight;
    const float givenMax = maxHeight;
    if (scrollsVertically)
    {
        minHeight = 0.0f;
        maxHeight = 0.0f;
    }
    GUILayoutGroup::MeasureHeight();
    // Kept before the bar's room is added, so the measured heights describe the content alone.
    measuredMinHeight = minHeight;
    measuredMaxHeight = maxHeight;
    if (showsHorizontalBar)
    {
        // The horizontal bar takes its room from the height, which is why the widths have to be
        // arranged before this method runs.
        const float room = HorizontalBarRoom(horizontalBarStyle);
        minHeight += room;
        maxHeight += room;
    }
    if (scrollsVertically)
    {
        if (minHeight > kMinScrollSize)
            minHeight = kMinScrollSize;
        if (givenMin != 0.0f)
            minHeight = givenMin;
        if (givenMax != 0.0f)
        {
            maxHeight = givenMax;
            stretchHeight = 0;
        }
    }
}

// Mirrors ArrangeHorizontal, but content that is too tall may also have to be narrowed, which can
// change its height.
void GUIScrollLayoutGroup::ArrangeVertical(float y, float height)
{
    float usable = height;
    if (showsHorizontalBar)
        usable = height - HorizontalBarRoom(horizontalBarStyle);
    if (scrollsVertically && usable < measuredMinHeight)
    {
        if (!showsHorizontalBar && !showsVerticalBar)
        {
            // The content does not fit: narrow it for a vertical bar and
            // measure its height again at that width.
            clientWidth = rect.m_Width - VerticalBarRoom(verticalBarStyle);
            // Without this floor the arranging below would find the content too wide and turn the
            // horizontal bar on. With a rect of 200, a bar of 18 and content of 190, 182 is raised
            // to 190.
            if (clientWidth < measuredMinWidth)
                clientWidth = measuredMinWidth;
            // Arranging at the narrower width also narrows rect, so the visible width is kept here
            // and put back afterwards.
            const float width = rect.m_Width;
            CallArrangeHorizontal(this, rect.m_X, clientWidth);
            // Refreshes measuredMinHeight, which the code below uses, since narrower content may
            // need more height.
            CallMeasureHeight(this);
            rect.m_Width = width;
        }
        // The content's limits apply just for the base call; the group's own limits are restored
        // after it.
        const float keptMin = minHeight;
        const float keptMax = maxHeight;
        minHeight = measuredMinHeight;
        maxHeight = measuredMaxHeight;
        GUILayoutGroup::ArrangeVertical(y, measuredMinHeight);
        minHeight = keptMin;
        maxHeight = keptMax;
        rect.m_Height = height;
        // The full content height, larger than rect here: 400 of content in a height of 100 gives
        // a clientHeight of 400.
        clientHeight = measuredMinHeight;
    }
    else
    {
        if (scrollsVertically)
        {
            minHeight = measuredMinHeight;
            maxHeight = measuredMaxHeight;
        }
        GUILayoutGroup::ArrangeVertical(y, usable);
        rect.m_Height = height;
        clientHeight = usable;
    }
}

MRT_CLASS(GUIScrollLayoutGroup, GUILayoutGroup, kQuarnEngineImage, "QuarnEngine", "GUIScrollLayoutGroup")
{
    c.Field("measuredMinWidth", &GUIScrollLayoutGroup::measuredMinWidth);
    c.Field("measuredMaxWidth", &GUIScrollLayoutGroup::measuredMaxWidth);
    c.Field("measuredMinHeight", &GUIScrollLayoutGroup::measuredMinHeight);
    c.Field("measuredMaxHeight", &GUIScrollLayoutGroup::measuredMaxHeight);
    // The client sizes are the extents the children were arranged in; they exceed rect on an axis
    // where the content does not fit.
    c.Field("clientWidth", &GUIScrollLayoutGroup::clientWidth);
    c.Field("clientHeight", &GUIScrollLayoutGroup::clientHeight);
    c.Field("scrollsHorizontally", &GUIScrollLayoutGroup::scrollsHorizontally);
    c.Field("scrollsVertically", &GUIScrollLayoutGroup::scrollsVertically);
    c.Field("showsHorizontalBar", &GUIScrollLayoutGroup::showsHorizontalBar);
    c.Field("showsVerticalBar", &GUIScrollLayoutGroup::showsVerticalBar);
    c.Field("horizontalBarStyle", &GUIScrollLayoutGroup::horizontalBarStyle);
    c.Field("verticalBarStyle", &GUIScrollLayoutGroup::verticalBarStyle);
    c.Method<&GUIScrollLayoutGroup::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GUIScrollLayoutGroup::MeasureWidth>("MeasureWidth", kItemOverride);
    c.Method<&GUIScrollLayoutGroup::MeasureHeight>("MeasureHeight", kItemOverride);
    c.Method<&GUIScrollLayoutGroup::ArrangeHorizontal>("ArrangeHorizontal", kItemOverride);
    c.Method<&GUIScrollLayoutGroup::ArrangeVertical>("ArrangeVertical", kItemOverride);
}
} // namespace QuarnEngine
