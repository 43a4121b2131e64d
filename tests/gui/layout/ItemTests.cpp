// Layout items and their options.
#include "LayoutTestSupport.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUILayout.h"

namespace layouttest
{

namespace
{
// Both the starting state and the expected result of a case use this layout. Brace initializers
// rely on the field order, so a new field belongs at the end.
struct Limits
{
    float minWidth, maxWidth, minHeight, maxHeight;
    int32_t stretchWidth, stretchHeight;
};

// Short enough to keep each row of the case table on one line.
GUILayoutOption* F(GUILayoutOption::Type type, float value) { return FloatOption(type, value); }
} // namespace

TEST_F(LayoutTest, OptionsApplyInOrderAndFixUpNonZeroMaxima)
{
    // The backing array of each options list lives as long as the cases array, because aggregate
    // initialization extends its lifetime. A Case copied out of this scope would point at a dead
    // array.
    struct Case
    {
        const char* name;
        Limits start;
        std::initializer_list<GUILayoutOption*> options;
        Limits expected;
    };
    using T = GUILayoutOption;
    // Fixed and maximum options clear the stretch weight of their axis, while minimum options
    // leave it. In "later option wins", fixedWidth 50 makes both widths 50 and drops the weight
    // from 1 to 0; minWidth 80 then sets the minimum and lifts the maximum to 80. A maximum of 0
    // stays 0 even under a minimum of 50, but 40 under a minimum of 60 becomes 60.
    const Case cases[] = {
        {"no options keep a zero maximum", {50, 0, 5, 0, 0, 0}, {}, {50, 0, 5, 0, 0, 0}},
        {"a non-zero maximum below the minimum is raised", {60, 40, 30, 20, 0, 0}, {}, {60, 60, 30, 30, 0, 0}},
        {"later option wins", {10, 20, 0, 0, 1, 0}, {F(T::fixedWidth, 50), F(T::minWidth, 80)}, {80, 80, 0, 0, 0, 0}},
        {"max width pulls the minimum down", {50, 90, 0, 0, 1, 0}, {F(T::maxWidth, 30)}, {30, 30, 0, 0, 0, 0}},
        {"min width pushes the maximum up", {10, 40, 0, 0, 1, 0}, {F(T::minWidth, 80)}, {80, 80, 0, 0, 1, 0}},
        {"fixed height", {0, 0, 5, 9, 0, 1}, {F(T::fixedHeight, 12)}, {0, 0, 12, 12, 0, 0}},
        {"min height keeps a larger maximum", {0, 0, 20, 30, 0, 1}, {F(T::minHeight, 5)}, {0, 0, 5, 30, 0, 1}},
        {"max height", {0, 0, 20, 30, 0, 1}, {F(T::maxHeight, 10)}, {0, 0, 10, 10, 0, 0}},
        {"stretch weights", {0, 0, 0, 0, 0, 0}, {IntOption(T::stretchWidth, 3), IntOption(T::stretchHeight, 2)},
         {0, 0, 0, 0, 3, 2}},
        {"other codes are ignored", {1, 2, 3, 4, 0, 0}, {IntOption(static_cast<T::Type>(9), 7)}, {1, 2, 3, 4, 0, 0}},
    };
    for (const Case& c : cases)
    {
        GUILayoutItem* item = NewItem(c.start.minWidth, c.start.maxWidth, c.start.minHeight, c.start.maxHeight,
                                      GUIStyle::get_none());
        // NewItem has no stretch parameters, and construction takes the weights from the style, so
        // the starting weights must be written after it and before the options are applied.
        item->stretchWidth = c.start.stretchWidth;
        item->stretchHeight = c.start.stretchHeight;
        // A case without options still passes an array, of length 0, and the fix-up of the maxima
        // runs for it too.
        GUILayoutItem::CallApplyOptions(item, Options(c.options));
        EXPECT_EQ(item->minWidth, c.expected.minWidth) << c.name;
        EXPECT_EQ(item->maxWidth, c.expected.maxWidth) << c.name;
        EXPECT_EQ(item->minHeight, c.expected.minHeight) << c.name;
        EXPECT_EQ(item->maxHeight, c.expected.maxHeight) << c.name;
        EXPECT_EQ(item->stretchWidth, c.expected.stretchWidth) << c.name;
        EXPECT_EQ(item->stretchHeight, c.expected.stretchHeight) << c.name;
    }
}

TEST_F(LayoutTest, BadOptionsRaise)
{
    GUILayoutItem* item = NewItem(0, 0, 0, 0, GUIStyle::get_none());
    using T = GUILayoutOption;
    // The option holds an int, but a fixed width is read as a float. The mismatch raises instead
    // of converting 5 to 5.0.
    EXPECT_EQ(Raised([&] { item->ApplyOptions(Options({IntOption(T::fixedWidth, 5)})); }).first,
              "InvalidCastException");
    // The reverse mismatch: stretch weights are read as ints, so a float of 1.0 raises as well.
    EXPECT_EQ(Raised([&] { item->ApplyOptions(Options({F(T::stretchWidth, 1.0f)})); }).first, "InvalidCastException");
    // A null element raises, unlike a null array, which NewItem passes by default.
    EXPECT_EQ(Raised([&] { item->ApplyOptions(Options({nullptr})); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([&] { NewItem(1, 2, 3, 4, nullptr); }).first, "NullReferenceException");
    // The first constructor replaces a null style with the shared empty one.
    GUILayoutItem* plain = NewOrRaise<GUILayoutItem>();
    plain->Constructor(nullptr, 1, 2, 3, 4);
    EXPECT_EQ(plain->style, GUIStyle::get_none());
    // No arrange pass has run, so the rectangle is still 0 wide although the limits are 1 to 2.
    EXPECT_EQ(plain->rect.m_Width, 0.0f);
}

TEST_F(LayoutTest, StyleStretchesOnlyWithoutFixedSize)
{
    StyleParams fixedParams;
    // Only the width is fixed. The 20 overrides the stretchWidth flag and gives weight 0, while
    // the height, with a fixed size of 0, keeps its flag and gets weight 1.
    fixedParams.fixedWidth = 20;
    fixedParams.stretchWidth = true;
    fixedParams.stretchHeight = true;
    GUILayoutItem* fixed = NewItem(0, 0, 0, 0, NewStyle(fixedParams));
    EXPECT_EQ(fixed->stretchWidth, 0);
    EXPECT_EQ(fixed->stretchHeight, 1);

    GUIStyle* plain = NewStyle(StyleParams{});
    GUILayoutItem* item = NewItem(0, 0, 0, 0, plain);
    EXPECT_EQ(item->stretchWidth, 0);
    // Setting the style applies it.
    item->set_style(NewStyle(fixedParams));
    EXPECT_EQ(item->stretchHeight, 1);
    EXPECT_EQ(GUILayoutItem::CallMargin(item), item->style->get_margin());
}

TEST_F(LayoutTest, WrappedTextKeepsForcedHeight)
{
    StyleParams params;
    GUIStyle* style = NewStyle(params);
    // StyleParams has no word wrap field, so the flag is set directly in the native record.
    Native(style).m_WordWrap = 1;
    GUIWrappedTextItem* item = NewOrRaise<GUIWrappedTextItem>();
    GUIContent* content = GUIContent::New(mrt::StringNew("some words that wrap"));
    item->Constructor(style, content, Options({GUILayout::Height(30)}));
    EXPECT_NE(item->content, content); // a copy
    EXPECT_EQ(item->forcedMinHeight, 30.0f);
    // Text wraps differently at 10 and at 500, so equal heights show that the forced 30 wins over
    // the text. Arranging comes first because the measured height depends on the arranged width.
    for (float width : {10.0f, 500.0f})
    {
        item->ArrangeHorizontal(0, width);
        GUILayoutItem::CallMeasureHeight(item);
        EXPECT_EQ(item->minHeight, 30.0f);
        EXPECT_EQ(item->maxHeight, 30.0f);
    }

    // Without a forced height the height is the style's at the arranged width.
    GUIWrappedTextItem* free = NewOrRaise<GUIWrappedTextItem>();
    free->Constructor(style, content, nullptr);
    free->ArrangeHorizontal(0, 77);
    GUILayoutItem::CallMeasureHeight(free);
    EXPECT_EQ(free->minHeight, style->CalcHeight(content, 77));
    EXPECT_EQ(free->maxHeight, free->minHeight);
}

TEST_F(LayoutTest, TextFormNestsGroups)
{
    GUILayoutGroup* group = NewGroup(true);
    group->Add(NewItem(1, 2, 3, 4, GUIStyle::get_none()));
    const std::string text = [&] {
        mrt::String* s = GUILayoutItem::CallToString(group);
        std::string out;
        // Narrowing each character to char is enough here, since the expected class names are
        // ASCII.
        for (int32_t i = 0; i < s->length; ++i)
            out.push_back(static_cast<char>(s->chars[i]));
        return out;
    }();
    EXPECT_NE(text.find("GUILayoutGroup"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    GUILayoutItem"), std::string::npos) << text;
    // The indent is static state shared by nested calls. It has to be back at 0, or the next text
    // form would start indented.
    EXPECT_EQ(GUILayoutItem::Statics()->indent, 0);
}
} // namespace layouttest
