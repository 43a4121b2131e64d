// Measuring and arranging horizontal, vertical and scrolling groups.
#include "LayoutTestSupport.h"
#include "scriptapi/gui/GUILayout.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUILayoutInternal.h"
#include "scriptapi/gui/RectOffset.h"
#include <vector>

namespace layouttest
{

namespace
{
// Builds small layout groups, measures and arranges them, and compares the resulting sizes and
// rectangles with worked numbers. Measuring comes before arranging in each test, because arranging
// shares out space by the limits that measuring stored. Children are described along the stacking
// axis, so one table can serve both rows and columns. Scroll groups get their own helpers and
// table, since they may give their content more room than they have themselves.
struct Child
{
    float minSize, maxSize;
    int32_t margin;
    // A weight, not a flag: a group adds up the weights of its children.
    int32_t stretch = 0;
    // Takes the shared space style, in which case the margin above is not read.
    bool space = false;
};

// Expected result along the stacking axis, measured from the group's own edge because the table's
// groups are laid out at 0, 0.
struct Placed
{
    float position, size;
};

// A group of children along its stacking axis, each 10 across.
GUILayoutGroup* GroupOf(bool vertical, const std::vector<Child>& children, GUIStyle* style, float spacing)
{
    GUILayoutGroup* group = NewGroup(vertical, style);
    group->spacing = spacing;
    for (const Child& c : children)
    {
        GUIStyle* childStyle = c.space ? GUILayoutUtility::get_spaceStyle() : MarginStyle(c.margin);
        // NewItem takes the width limits first and then the height limits, so the child's range
        // goes into the second pair for a column and the first for a row.
        GUILayoutItem* item = vertical ? NewItem(10, 10, c.minSize, c.maxSize, childStyle)
                                       : NewItem(c.minSize, c.maxSize, 10, 10, childStyle);
        (vertical ? item->stretchHeight : item->stretchWidth) = c.stretch;
        group->Add(item);
    }
    return group;
}
} // namespace

TEST_F(LayoutTest, ChildrenAlongTheAxisShareSpaceAndStretch)
{
    StyleParams padded;
    padded.padding = ::RectOffset{5, 5, 5, 5};
    struct Case
    {
        const char* name;
        std::vector<Child> children;
        bool padStyle;
        float spacing;
        float given;
        // Sum of the children with the gaps between them, without the group's padding or the outer
        // margins. With padding 5 and margins 2 and 8 it is 40 + 8 + 40 = 88: the larger of two
        // facing margins is the gap.
        float childMin, childMax;
        std::vector<Placed> placed;
    };
    // In the first row 100 lies 16 of 40 above the minimum 84, so each child gets 40 + 0.4 * 20 =
    // 48 and the second starts at 48 + 4 = 52. Past the maximum, the surplus goes to stretching
    // children: 200 - 120 = 80 makes 60 into 140. A space adds no gap of its own, so its
    // neighbours' margin of 4 is counted once, after it: 40 + 10 + 4 = 54. In the last row the
    // exact edges 10.5 and 11.5 become 10 and 12.
    const Case cases[] = {
        {"margins collapse between children", {{40, 60, 4}, {40, 60, 4}}, false, 0, 100, 84, 124, {{0, 48}, {52, 48}}},
        {"extra goes to stretching children", {{40, 60, 0}, {40, 60, 0, 1}}, false, 0, 200, 80, 120,
         {{0, 60}, {60, 140}}},
        {"no stretching child leaves the rest empty", {{40, 60, 0}, {40, 60, 0}}, false, 0, 200, 80, 120,
         {{0, 60}, {60, 60}}},
        {"spacing between children", {{40, 60, 0}, {40, 60, 0}}, false, 10, 150, 90, 130, {{0, 60}, {70, 60}}},
        {"padding and outer margins", {{40, 40, 2}, {40, 40, 8}}, true, 0, 100, 88, 88, {{5, 40}, {53, 40}}},
        {"spaces take no margin", {{40, 40, 4}, {10, 10, 0, 0, true}, {40, 40, 4}}, false, 0, 94, 94, 94,
         {{0, 40}, {40, 10}, {54, 40}}},
        {"one fixed child gets its minimum and its extra", {{30, 30, 0, 2}}, false, 0, 50, 30, 30, {{0, 50}}},
        {"positions round half to even", {{10.5f, 10.5f, 0}, {1, 1, 0}, {3, 3, 0}}, false, 0, 14.5f, 14.5f, 14.5f,
         {{0, 10}, {10, 1}, {12, 3}}},
    };
    // Items and styles are built anew for each axis, so no measured size carries over from the row
    // to the column.
    for (bool vertical : {false, true})
        for (const Case& c : cases)
        {
            GUIStyle* style = c.padStyle ? NewStyle(padded) : nullptr;
            GUILayoutGroup* group = GroupOf(vertical, c.children, style, c.spacing);
            if (vertical)
            {
                // The 10 across matches the children's own size, which leaves the stacking axis as
                // the one under test.
                Layout(group, 0, 0, 10, c.given);
                EXPECT_EQ(group->childMinHeight, c.childMin) << c.name;
                EXPECT_EQ(group->childMaxHeight, c.childMax) << c.name;
            }
            else
            {
                Layout(group, 0, 0, c.given, 10);
                EXPECT_EQ(group->childMinWidth, c.childMin) << c.name;
                EXPECT_EQ(group->childMaxWidth, c.childMax) << c.name;
            }
            // Stops the test on a wrong count, because the loop below indexes children by the
            // expected list.
            ASSERT_EQ(group->Count(), static_cast<int32_t>(c.placed.size()));
            for (size_t i = 0; i < c.placed.size(); ++i)
            {
                const Rect r = group->At(static_cast<int32_t>(i))->rect;
                EXPECT_EQ(vertical ? r.m_Y : r.m_X, c.placed[i].position) << c.name << " child " << i << " v " << vertical;
                EXPECT_EQ(vertical ? r.m_Height : r.m_Width, c.placed[i].size) << c.name << " child " << i << " v " << vertical;
            }
        }
}

TEST_F(LayoutTest, UnstyledGroupHandsOuterMarginsToItsParent)
{
    GUILayoutGroup* row = GroupOf(false, {{40, 60, 4}, {40, 60, 4}}, nullptr, 0);
    GUILayoutItem::CallMeasureWidth(row);
    GUILayoutItem::CallMeasureHeight(row);
    const ::RectOffset own = layout::Offsets(GUILayoutItem::CallMargin(row));
    EXPECT_EQ(own.m_Left, 4);
    EXPECT_EQ(own.m_Right, 4);
    EXPECT_EQ(own.m_Top, 4);
    EXPECT_EQ(own.m_Bottom, 4);
    // 40 + 4 + 40: the outer margins of 4 are left out because the group now reports them as its
    // own margin. Counting them here too would add them twice.
    EXPECT_EQ(row->minWidth, 84.0f);
    EXPECT_EQ(row->maxWidth, 124.0f);
    // In a row the children's top and bottom margins are not added to the height.
    EXPECT_EQ(row->minHeight, 10.0f);
}

TEST_F(LayoutTest, ChildrenAcrossTheAxisGetTheWholeExtent)
{
    // A column: margins count in the width, the smallest outer margins move out.
    GUILayoutGroup* column = NewGroup(true);
    column->Add(NewItem(40, 60, 10, 10, MarginStyle(4)));
    column->Add(NewItem(50, 70, 10, 10, MarginStyle(6)));
    GUILayoutItem* stretching = NewItem(20, 30, 10, 10, MarginStyle(4));
    stretching->stretchWidth = 1;
    column->Add(stretching);
    GUILayoutItem::CallMeasureWidth(column);
    EXPECT_EQ(column->childMinWidth, 54.0f); // 50 + 12 - (4 + 4)
    EXPECT_EQ(column->minWidth, 54.0f);
    GUILayoutItem::CallArrangeHorizontal(column, 100, 100);
    EXPECT_EQ(column->At(0)->rect.m_X, 100.0f);
    EXPECT_EQ(column->At(0)->rect.m_Width, 60.0f); // clamped to its maximum
    // Its margin of 6 exceeds the 4 that moved out by 2, so it starts 2 further in. The other two
    // have margin 4 and start at the column's edge.
    EXPECT_EQ(column->At(1)->rect.m_X, 102.0f);
    EXPECT_EQ(column->At(1)->rect.m_Width, 70.0f);
    EXPECT_EQ(column->At(2)->rect.m_Width, 100.0f); // stretching: not clamped

    // A styled column keeps children inside the larger of padding and margin.
    StyleParams params;
    // Each side takes the larger value: left is 10 against margin 4, right is margin 4 against 2.
    // That leaves 100 - 10 - 4 = 86, and the child's maximum of 500 keeps clamping out of the
    // result.
    params.padding = ::RectOffset{10, 2, 0, 0};
    GUILayoutGroup* styled = NewGroup(true, NewStyle(params));
    styled->Add(NewItem(10, 500, 10, 10, MarginStyle(4)));
    GUILayoutItem::CallMeasureWidth(styled);
    GUILayoutItem::CallArrangeHorizontal(styled, 0, 100);
    EXPECT_EQ(styled->At(0)->rect.m_X, 10.0f);
    EXPECT_EQ(styled->At(0)->rect.m_Width, 86.0f);
}

TEST_F(LayoutTest, GroupSizeRules)
{
    StyleParams fixedParams;
    // The fixed width beats the child's 300 to 400 and also switches off stretching, although both
    // the style and the child ask for it.
    fixedParams.fixedWidth = 200;
    fixedParams.stretchWidth = true;
    GUILayoutGroup* fixed = GroupOf(false, {{300, 400, 0, 1}}, NewStyle(fixedParams), 0);
    GUILayoutItem::CallMeasureWidth(fixed);
    EXPECT_EQ(fixed->minWidth, 200.0f);
    EXPECT_EQ(fixed->maxWidth, 200.0f);
    EXPECT_EQ(fixed->stretchWidth, 0);

    // An empty group is its padding.
    StyleParams padParams;
    // Order is left, right, top, bottom, so the width is 1 + 2 and the height 3 + 4.
    padParams.padding = ::RectOffset{1, 2, 3, 4};
    GUILayoutGroup* empty = NewGroup(true, NewStyle(padParams));
    GUILayoutItem::CallMeasureWidth(empty);
    GUILayoutItem::CallMeasureHeight(empty);
    EXPECT_EQ(empty->minWidth, 3.0f);
    EXPECT_EQ(empty->maxHeight, 7.0f);

    // Stretch weights add up; a width option ends stretching.
    GUILayoutGroup* stretchy = GroupOf(false, {{10, 20, 0, 1}, {10, 20, 0, 2}}, nullptr, 0);
    GUILayoutItem::CallMeasureWidth(stretchy);
    EXPECT_EQ(stretchy->stretchableCountX, 3);
    const int32_t ownFlag = GUIStyle::get_none()->get_stretchWidth() ? 1 : 0; // applied once, added once more
    EXPECT_EQ(stretchy->stretchWidth, ownFlag + 3 + ownFlag);
    GUILayoutGroup* capped = GroupOf(false, {{10, 20, 0, 1}}, nullptr, 0);
    // Options go in before measuring, which has to respect them: the maximum drops from the
    // child's 20 to 15, while the minimum still comes from the child.
    GUILayoutItem::CallApplyOptions(capped, Options({FloatOption(GUILayoutOption::maxWidth, 15)}));
    EXPECT_TRUE(capped->widthOptionsGiven);
    GUILayoutItem::CallMeasureWidth(capped);
    EXPECT_EQ(capped->stretchWidth, 0);
    EXPECT_EQ(capped->minWidth, 10.0f);
    EXPECT_EQ(capped->maxWidth, 15.0f);

    // The spacing option.
    GUILayoutGroup* spaced = NewGroup(false);
    GUILayoutItem::CallApplyOptions(spaced, Options({IntOption(GUILayoutOption::spacing, 6)}));
    EXPECT_EQ(spaced->spacing, 6.0f);
}

TEST_F(LayoutTest, CursorHandsOutItemsInOrder)
{
    GUILayoutGroup* group = NewGroup(true);
    GUILayoutItem* a = NewItem(1, 1, 1, 1, GUIStyle::get_none());
    GUILayoutItem* b = NewItem(1, 1, 1, 1, GUIStyle::get_none());
    group->Add(a);
    group->Add(b);
    EXPECT_EQ(group->NextItem(), a);
    EXPECT_EQ(group->NextItem(), b);
    // Moves just the cursor. The items stay in the group, so the first one comes out again.
    group->RewindCursor();
    EXPECT_EQ(group->NextItem(), a);
}

namespace
{
// Only left and top margins are set, the sides on which a bar at the right or bottom edge faces
// the content.
GUIStyle* BarStyle(float fixedWidth, float fixedHeight, int32_t marginLeft, int32_t marginTop)
{
    StyleParams params;
    params.fixedWidth = fixedWidth;
    params.fixedHeight = fixedHeight;
    params.margin = ::RectOffset{marginLeft, 0, marginTop, 0};
    return NewStyle(params);
}

GUIScrollLayoutGroup* ScrollOver(float contentWidth, float contentHeight)
{
    GUIScrollLayoutGroup* group = NewScrollGroup();
    // The bars take 15 + 1 = 16 from the height and 16 + 2 = 18 from the width, the numbers behind
    // the tables below.
    group->horizontalBarStyle = BarStyle(0, 15, 0, 1);
    group->verticalBarStyle = BarStyle(16, 0, 2, 0);
    // Minimum equals maximum, so the content cannot shrink and any difference in client size comes
    // from the scroll group.
    group->Add(NewItem(contentWidth, contentWidth, contentHeight, contentHeight, GUIStyle::get_none()));
    return group;
}
} // namespace

TEST_F(LayoutTest, ScrollGroupKeepsContentAtFullSize)
{
    struct Case
    {
        const char* name;
        float contentWidth, contentHeight;
        bool showsVerticalBar;
        float width, height;
        bool horizontalBar;
        float clientWidth, clientHeight;
    };
    // Content wider than the group keeps its 300 and brings up the horizontal bar; 150 is widened
    // to fill 200. A vertical bar leaves 200 - 18 = 182. The last row reaches the same 182 without
    // the flag, because content 300 tall does not fit in 100.
    const Case cases[] = {
        {"wider content scrolls", 300, 50, false, 200, 100, true, 300, 50 + 0},
        {"narrower content is widened", 150, 50, false, 200, 100, false, 200, 100},
        {"a shown vertical bar takes its width and margin", 100, 50, true, 200, 100, false, 182, 100},
        {"taller content narrows for the vertical bar", 100, 300, false, 200, 100, false, 182, 300},
    };
    for (const Case& c : cases)
    {
        GUIScrollLayoutGroup* group = ScrollOver(c.contentWidth, c.contentHeight);
        // Set before the layout, as the width left for the content depends on it.
        group->showsVerticalBar = c.showsVerticalBar;
        Layout(group, 0, 0, c.width, c.height);
        EXPECT_EQ(group->showsHorizontalBar, c.horizontalBar) << c.name;
        // The group itself keeps the size it was given; only the client area follows the content.
        EXPECT_EQ(group->rect.m_Width, c.width) << c.name;
        EXPECT_EQ(group->rect.m_Height, c.height) << c.name;
        EXPECT_EQ(group->clientWidth, c.clientWidth) << c.name;
        // With a horizontal bar the expected height is worked out here and the table's
        // clientHeight is not used: 100 - 16 = 84 for the first row.
        if (c.horizontalBar)
            EXPECT_EQ(group->clientHeight, c.height - 16) << c.name; // less the bar's 15 + 1
        else
            EXPECT_EQ(group->clientHeight, c.clientHeight) << c.name;
    }
}

TEST_F(LayoutTest, ScrollGroupReportsASmallMinimum)
{
    GUIScrollLayoutGroup* group = ScrollOver(300, 400);
    GUILayoutItem::CallMeasureWidth(group);
    GUILayoutItem::CallMeasureHeight(group);
    // The content can scroll, so a parent may squeeze the group down to 32. The content's real
    // minimum of 300 is kept apart in measuredMinWidth, and the maximum still follows the content.
    EXPECT_EQ(group->minWidth, 32.0f);
    EXPECT_EQ(group->maxWidth, 300.0f);
    EXPECT_EQ(group->measuredMinWidth, 300.0f);
    EXPECT_EQ(group->minHeight, 32.0f);

    GUIScrollLayoutGroup* sized = ScrollOver(300, 400);
    GUILayoutItem::CallApplyOptions(sized, Options({GUILayout::Width(120), FloatOption(GUILayoutOption::maxHeight, 90)}));
    // Set after the options were applied, so the zeros checked below must come from measuring.
    sized->stretchWidth = sized->stretchHeight = 1;
    GUILayoutItem::CallMeasureWidth(sized);
    GUILayoutItem::CallMeasureHeight(sized);
    // A width option sets both limits, replacing the small minimum as well as the content's 300.
    // The height option is a maximum alone, yet it ends stretching on its axis too.
    EXPECT_EQ(sized->minWidth, 120.0f);
    EXPECT_EQ(sized->maxWidth, 120.0f);
    EXPECT_EQ(sized->stretchWidth, 0);
    EXPECT_EQ(sized->maxHeight, 90.0f);
    EXPECT_EQ(sized->stretchHeight, 0);
}
} // namespace layouttest
