/*
 * Builds the managed styles, items, groups and option arrays the layout tests work on, and runs
 * the measure and arrange passes over a group. A style is created first and then filled through
 * its native record. Items and groups are allocated and then given an explicit constructor call,
 * so the builders hand back objects ready for use. Single options are packed by Options into the
 * array that item construction and ApplyOptions take.
 */
#include "LayoutTestSupport.h"
#include "tests/scriptapi/ScriptApiTestSupport.cpp"
#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/GUILayout.h"
#include <vector>

namespace layouttest
{
void StartRuntime() { sat::StartRuntime(); }

GUIStyle* NewStyle(const StyleParams& params)
{
    GUIStyle* style = GUIStyle::New();
    ::GUIStyle& native = Native(style);
    native.m_Margin = params.margin;
    native.m_Padding = params.padding;
    native.m_FixedWidth = params.fixedWidth;
    native.m_FixedHeight = params.fixedHeight;
    native.m_StretchWidth = params.stretchWidth ? 1 : 0;
    native.m_StretchHeight = params.stretchHeight ? 1 : 0;
    return style;
}

GUIStyle* MarginStyle(int32_t margin)
{
    StyleParams params;
    params.margin = ::RectOffset{margin, margin, margin, margin};
    return NewStyle(params);
}

GUILayoutItem* NewItem(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                       GUILayoutOptionArray* options)
{
    GUILayoutItem* item = NewOrRaise<GUILayoutItem>();
    item->ConstructorWithOptions(minWidth, maxWidth, minHeight, maxHeight, style, options);
    return item;
}

GUILayoutGroup* NewGroup(bool vertical, GUIStyle* style)
{
    GUILayoutGroup* group = NewOrRaise<GUILayoutGroup>();
    group->Constructor();
    group->isVertical = vertical;
    // A null style leaves the group with whatever Constructor gave it.
    if (style != nullptr)
        group->set_style(style);
    return group;
}

GUIScrollLayoutGroup* NewScrollGroup()
{
    GUIScrollLayoutGroup* group = NewOrRaise<GUIScrollLayoutGroup>();
    group->Constructor();
    return group;
}

GUILayoutOptionArray* Options(std::initializer_list<GUILayoutOption*> options)
{
    // An empty list gives an array of length 0, not null, and null entries are stored as they are.
    GUILayoutOptionArray* array =
        mrt::ArrayNewOf<GUILayoutOption*>(mrt::GetClass<GUILayoutOption>(), static_cast<int64_t>(options.size()));
    int32_t i = 0;
    for (GUILayoutOption* option : options)
        array->Items()[i++] = option;
    return array;
}

GUILayoutOption* FloatOption(GUILayoutOption::Type type, float value) { return GUILayoutOption::NewFloat(type, value); }
GUILayoutOption* IntOption(GUILayoutOption::Type type, int32_t value) { return GUILayoutOption::NewInt(type, value); }

void Layout(GUILayoutGroup* group, float x, float y, float width, float height)
{
    // Widths are settled before heights are measured, because the height of wrapped text depends
    // on its arranged width.
    GUILayoutItem::CallMeasureWidth(group);
    GUILayoutItem::CallArrangeHorizontal(group, x, width);
    GUILayoutItem::CallMeasureHeight(group);
    GUILayoutItem::CallArrangeVertical(group, y, height);
}
} // namespace layouttest
