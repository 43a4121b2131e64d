#pragma once
// QuarnEngine.GUILayoutItem: what a layout control registers on the layout
// event (its size limits and stretch weights) and where the layout places it
// (`rect`); QuarnEngine.GUIWrappedTextItem: an item whose height follows the
// width it is given (word-wrapped text).
//
// The seven layout operations are managed virtual methods; engine code calls
// them through the Call* helpers, which dispatch to the override of the
// object's class (a group measures and arranges its children).
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/gui/GUILayoutOption.h"
#include "scriptapi/math/Rect.h"
#include <cstdint>

namespace QuarnEngine
{
struct GUIStyle;
struct GUIContent;
struct RectOffset;

struct GUILayoutItemStatics
{
    Rect kDummyRect;     // (0, 0, 1, 1)
    int32_t indent;      // nesting depth of the text form
};

struct GUILayoutItem : mrt::Object
{
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    Rect rect;
    int32_t stretchWidth;
    int32_t stretchHeight;
    GUIStyle* style;

    static GUILayoutItemStatics* Statics();
    static void StaticConstructor();

    // (style, limits): a null style becomes GUIStyle.none; the style is applied.
    void Constructor(GUIStyle* inStyle, float inMinWidth, float inMaxWidth, float inMinHeight, float inMaxHeight);
    // (limits, style, options): the style is applied (a null one raises), then the options.
    void ConstructorWithOptions(float inMinWidth, float inMaxWidth, float inMinHeight, float inMaxHeight,
                                GUIStyle* inStyle, GUILayoutOptionArray* options);

    GUIStyle* get_style() { return style; }
    // Stores the style and applies it (through the virtual ApplyStyle).
    void set_style(GUIStyle* value);

    // This class's own implementations of the virtual operations.
    RectOffset* get_margin();
    void MeasureWidth() {}
    void MeasureHeight() {}
    void ArrangeHorizontal(float x, float width);
    void ArrangeVertical(float y, float height);
    void ApplyStyle(GUIStyle* inStyle);
    void ApplyOptions(GUILayoutOptionArray* options);
    mrt::String* ToString();

    // Virtual dispatch to the override of the object's class.
    static RectOffset* CallMargin(GUILayoutItem* item);
    static void CallMeasureWidth(GUILayoutItem* item);
    static void CallMeasureHeight(GUILayoutItem* item);
    static void CallArrangeHorizontal(GUILayoutItem* item, float x, float width);
    static void CallArrangeVertical(GUILayoutItem* item, float y, float height);
    static void CallApplyStyle(GUILayoutItem* item, GUIStyle* style);
    static void CallApplyOptions(GUILayoutItem* item, GUILayoutOptionArray* options);
    static mrt::String* CallToString(GUILayoutItem* item);
};

struct GUIWrappedTextItem : GUILayoutItem
{
    GUIContent* content;
    float forcedMinHeight;
    float forcedMaxHeight;

    // The item with a copy of the content; the options are applied and the
    // heights they fixed are kept as the forced heights.
    void Constructor(GUIStyle* inStyle, GUIContent* inContent, GUILayoutOptionArray* options);
    void MeasureWidth();
    void MeasureHeight();
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GUILayoutItem, minWidth) == 16 && offsetof(GUILayoutItem, rect) == 32 &&
              offsetof(GUILayoutItem, stretchWidth) == 48 && offsetof(GUILayoutItem, style) == 56);
static_assert(offsetof(GUIWrappedTextItem, content) == 64);
#pragma GCC diagnostic pop
} // namespace QuarnEngine
