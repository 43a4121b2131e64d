#include "scriptapi/gui/GUILayoutItem.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUILayoutInternal.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/math/QuarnString.h"
#include "scripting/ScriptingExceptions.h"
#include <string>

namespace QuarnEngine
{
// ---------------------------------------------------------------------------
// Shared helpers

namespace layout
{
int32_t CurrentEventType() { return Event::CurrentOrRaise()->get_type(); }

int32_t CurrentRawEventType() { return Event::CurrentOrRaise()->get_rawType(); }

namespace
{
::RectOffset* Record(QuarnEngine::RectOffset* offset)
{
    if (offset == nullptr || offset->m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    return static_cast<::RectOffset*>(offset->m_Ptr);
}

GUIStyle* CheckStyle(GUIStyle* style)
{
    if (style == nullptr)
        mrt::RaiseNullReference();
    return style;
}
} // namespace

::RectOffset Offsets(QuarnEngine::RectOffset* offset) { return *Record(offset); }

void SetOffsets(QuarnEngine::RectOffset* offset, const ::RectOffset& values) { *Record(offset) = values; }

QuarnEngine::RectOffset* NewOffset()
{
    QuarnEngine::RectOffset* offset = NewOrRaise<QuarnEngine::RectOffset>();
    offset->Constructor();
    return offset;
}

::RectOffset Padding(GUIStyle* style) { return Offsets(CheckStyle(style)->get_padding()); }

::RectOffset Margin(GUIStyle* style) { return Offsets(CheckStyle(style)->get_margin()); }

void RaiseArgument(const char* message)
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", message);
}

void RaiseInvalidCast()
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidCastException", "Specified cast is not valid.");
}
} // namespace layout

// ---------------------------------------------------------------------------
// GUILayoutOption

void GUILayoutOption::Constructor(Type inType, mrt::Object* inValue)
{
    type = inType;
    value = inValue;
}

GUILayoutOption* GUILayoutOption::NewFloat(Type type, float value)
{
    GUILayoutOption* option = NewOrRaise<GUILayoutOption>();
    option->Constructor(type, mrt::Box(mrt::GetClass<float>(), &value));
    return option;
}

GUILayoutOption* GUILayoutOption::NewInt(Type type, int32_t value)
{
    GUILayoutOption* option = NewOrRaise<GUILayoutOption>();
    option->Constructor(type, mrt::Box(mrt::GetClass<int32_t>(), &value));
    return option;
}

float GUILayoutOption::FloatValue() const
{
    if (value == nullptr)
        mrt::RaiseNullReference();
    if (value->klass != mrt::GetClass<float>())
        layout::RaiseInvalidCast();
    return *static_cast<float*>(mrt::Unbox(value));
}

int32_t GUILayoutOption::IntValue() const
{
    if (value == nullptr)
        mrt::RaiseNullReference();
    if (value->klass != mrt::GetClass<int32_t>())
        layout::RaiseInvalidCast();
    return *static_cast<int32_t*>(mrt::Unbox(value));
}

MRT_ENUM(GUILayoutOption::Type, kQuarnEngineImage, "QuarnEngine", "GUILayoutOption/Type") {}

MRT_CLASS(GUILayoutOption, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUILayoutOption")
{
    c.Field("type", &GUILayoutOption::type, mrt::kFieldPublic);
    c.Field("value", &GUILayoutOption::value, mrt::kFieldPublic);
    c.Method<&GUILayoutOption::Constructor>(".ctor", kManagedSpecial);
}

// ---------------------------------------------------------------------------
// GUILayoutItem

namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;

// The item's declaration of a virtual operation, found once.
const mrt::MethodInfo* ItemMethod(const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<GUILayoutItem>(), name, parameterCount, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}

#define LAYOUT_ITEM_METHOD(name, count)                                                                                \
    static const mrt::MethodInfo* s_Method = ItemMethod(name, count);                                                  \
    return s_Method;

const mrt::MethodInfo* MarginMethod() { LAYOUT_ITEM_METHOD("get_margin", 0) }
const mrt::MethodInfo* MeasureWidthMethod() { LAYOUT_ITEM_METHOD("MeasureWidth", 0) }
const mrt::MethodInfo* MeasureHeightMethod() { LAYOUT_ITEM_METHOD("MeasureHeight", 0) }
const mrt::MethodInfo* ArrangeHorizontalMethod() { LAYOUT_ITEM_METHOD("ArrangeHorizontal", 2) }
const mrt::MethodInfo* ArrangeVerticalMethod() { LAYOUT_ITEM_METHOD("ArrangeVertical", 2) }
const mrt::MethodInfo* ApplyStyleMethod() { LAYOUT_ITEM_METHOD("ApplyStyle", 1) }
const mrt::MethodInfo* ApplyOptionsMethod() { LAYOUT_ITEM_METHOD("ApplyOptions", 1) }
#undef LAYOUT_ITEM_METHOD

const mrt::MethodInfo* ToStringMethod()
{
    static const mrt::MethodInfo* s_Method = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "ToString", 0, 1);
    return s_Method;
}
} // namespace

RectOffset* GUILayoutItem::CallMargin(GUILayoutItem* item)
{
    return mrt::CallVirtual<RectOffset*>(MarginMethod(), item);
}
void GUILayoutItem::CallMeasureWidth(GUILayoutItem* item) { mrt::CallVirtual<void>(MeasureWidthMethod(), item); }
void GUILayoutItem::CallMeasureHeight(GUILayoutItem* item) { mrt::CallVirtual<void>(MeasureHeightMethod(), item); }
void GUILayoutItem::CallArrangeHorizontal(GUILayoutItem* item, float x, float width)
{
    mrt::CallVirtual<void>(ArrangeHorizontalMethod(), item, x, width);
}
void GUILayoutItem::CallArrangeVertical(GUILayoutItem* item, float y, float height)
{
    mrt::CallVirtual<void>(ArrangeVerticalMethod(), item, y, height);
}
void GUILayoutItem::CallApplyStyle(GUILayoutItem* item, GUIStyle* style)
{
    mrt::CallVirtual<void>(ApplyStyleMethod(), item, style);
}
void GUILayoutItem::CallApplyOptions(GUILayoutItem* item, GUILayoutOptionArray* options)
{
    mrt::CallVirtual<void>(ApplyOptionsMethod(), item, options);
}
mrt::String* GUILayoutItem::CallToString(GUILayoutItem* item)
{
    return mrt::CallVirtual<mrt::String*>(ToStringMethod(), item);
}

GUILayoutItemStatics* GUILayoutItem::Statics()
{
    return mrt::StaticFields<GUILayoutItemStatics>(mrt::GetClass<GUILayoutItem>());
}

void GUILayoutItem::StaticConstructor()
{
    GUILayoutItemStatics* s = Statics();
    s->kDummyRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    s->indent = 0;
}

void GUILayoutItem::Constructor(GUIStyle* inStyle, float inMinWidth, float inMaxWidth, float inMinHeight,
                                float inMaxHeight)
{
    rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    minWidth = inMinWidth;
    maxWidth = inMaxWidth;
    minHeight = inMinHeight;
    maxHeight = inMaxHeight;
    set_style(inStyle != nullptr ? inStyle : GUIStyle::get_none());
}

void GUILayoutItem::ConstructorWithOptions(float inMinWidth, float inMaxWidth, float inMinHeight, float inMaxHeight,
                                           GUIStyle* inStyle, GUILayoutOptionArray* options)
{
    rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    minWidth = inMinWidth;
    maxWidth = inMaxWidth;
    minHeight = inMinHeight;
    maxHeight = inMaxHeight;
    set_style(inStyle);
    CallApplyOptions(this, options);
}

void GUILayoutItem::set_style(GUIStyle* value)
{
    style = value;
    CallApplyStyle(this, value);
}

RectOffset* GUILayoutItem::get_margin()
{
    if (style == nullptr)
        mrt::RaiseNullReference();
    return style->get_margin();
}

void GUILayoutItem::ArrangeHorizontal(float x, float width)
{
    rect.m_X = x;
    rect.m_Width = width;
}

void GUILayoutItem::ArrangeVertical(float y, float height)
{
    rect.m_Y = y;
    rect.m_Height = height;
}

void GUILayoutItem::ApplyStyle(GUIStyle* inStyle)
{
    if (inStyle == nullptr)
        mrt::RaiseNullReference();
    stretchWidth = (inStyle->get_fixedWidth() == 0.0f && inStyle->get_stretchWidth()) ? 1 : 0;
    stretchHeight = (inStyle->get_fixedHeight() == 0.0f && inStyle->get_stretchHeight()) ? 1 : 0;
    style = inStyle;
}

void GUILayoutItem::ApplyOptions(GUILayoutOptionArray* options)
{
    if (options == nullptr)
        return;
    for (int32_t i = 0; i < options->Length(); ++i)
    {
        GUILayoutOption* option = options->Items()[i];
        if (option == nullptr)
            mrt::RaiseNullReference();
        switch (option->type)
        {
            case GUILayoutOption::fixedWidth:
                minWidth = maxWidth = option->FloatValue();
                stretchWidth = 0;
                break;
            case GUILayoutOption::fixedHeight:
                minHeight = maxHeight = option->FloatValue();
                stretchHeight = 0;
                break;
            case GUILayoutOption::minWidth:
                minWidth = option->FloatValue();
                if (maxWidth < minWidth)
                    maxWidth = minWidth;
                break;
            case GUILayoutOption::maxWidth:
                maxWidth = option->FloatValue();
                if (minWidth > maxWidth)
                    minWidth = maxWidth;
                stretchWidth = 0;
                break;
            case GUILayoutOption::minHeight:
                minHeight = option->FloatValue();
                if (maxHeight < minHeight)
                    maxHeight = minHeight;
                break;
            case GUILayoutOption::maxHeight:
                maxHeight = option->FloatValue();
                if (minHeight > maxHeight)
                    minHeight = maxHeight;
                stretchHeight = 0;
                break;
            case GUILayoutOption::stretchWidth:
                stretchWidth = option->IntValue();
                break;
            case GUILayoutOption::stretchHeight:
                stretchHeight = option->IntValue();
                break;
            default:
                break;
        }
    }
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

namespace
{
// A managed string made of the prefix's units followed by the text's.
mrt::String* Prefixed(const std::u16string& prefix, mrt::String* text)
{
    std::u16string units = prefix;
    if (text != nullptr)
        units.append(text->chars, static_cast<size_t>(text->length));
    return mrt::StringNewUtf16(units.data(), static_cast<int32_t>(units.size()));
}
} // namespace

mrt::String* GUILayoutItem::ToString()
{
    const int32_t depth = Statics()->indent;
    mrt::String* styleName = style != nullptr ? style->get_name() : mrt::StringNew("(no style)");
    mrt::String* typeName = mrt::StringNew(klass->name);
    mrt::String* text = FormatValues("{1} \"{0}\": x {2} to {3}, y {4} to {5}; width {6}-{7}{8}, height {9}-{10}{11}",
                                     styleName, typeName, rect.m_X, rect.get_xMax(), rect.m_Y, rect.get_yMax(),
                                     minWidth, maxWidth, mrt::StringNew(stretchWidth != 0 ? " (stretch)" : ""),
                                     minHeight, maxHeight, mrt::StringNew(stretchHeight != 0 ? " (stretch)" : ""));
    return Prefixed(std::u16string(static_cast<size_t>(depth > 0 ? depth : 0), u' '), text);
}

MRT_CLASS(GUILayoutItem, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUILayoutItem")
{
    c.Field("minWidth", &GUILayoutItem::minWidth);
    c.Field("maxWidth", &GUILayoutItem::maxWidth);
    c.Field("minHeight", &GUILayoutItem::minHeight);
    c.Field("maxHeight", &GUILayoutItem::maxHeight);
    c.Field("rect", &GUILayoutItem::rect);
    c.Field("stretchWidth", &GUILayoutItem::stretchWidth);
    c.Field("stretchHeight", &GUILayoutItem::stretchHeight);
    c.Field("style", &GUILayoutItem::style, mrt::kFieldPrivate);
    c.StaticField("kDummyRect", &GUILayoutItemStatics::kDummyRect, mrt::kFieldPublic | mrt::kFieldInitOnly);
    c.StaticField("indent", &GUILayoutItemStatics::indent, mrt::kFieldFamily);
    c.StaticConstructor<&GUILayoutItem::StaticConstructor>();
    c.Method<&GUILayoutItem::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GUILayoutItem::ConstructorWithOptions>(".ctor", kManagedSpecial);
    c.Method<&GUILayoutItem::get_style>("get_style", kManagedSpecial);
    c.Method<&GUILayoutItem::set_style>("set_style", kManagedSpecial);
    c.Method<&GUILayoutItem::get_margin>("get_margin", kNewVirtual | mrt::kMethodSpecialName);
    c.Method<&GUILayoutItem::MeasureWidth>("MeasureWidth", kNewVirtual);
    c.Method<&GUILayoutItem::MeasureHeight>("MeasureHeight", kNewVirtual);
    c.Method<&GUILayoutItem::ArrangeHorizontal>("ArrangeHorizontal", kNewVirtual);
    c.Method<&GUILayoutItem::ArrangeVertical>("ArrangeVertical", kNewVirtual);
    c.Method<&GUILayoutItem::ApplyStyle>("ApplyStyle", kNewVirtual);
    c.Method<&GUILayoutItem::ApplyOptions>("ApplyOptions", kNewVirtual);
    c.Method<&GUILayoutItem::ToString>("ToString", kManagedOverride);
}

// ---------------------------------------------------------------------------
// GUIWrappedTextItem

void GUIWrappedTextItem::Constructor(GUIStyle* inStyle, GUIContent* inContent, GUILayoutOptionArray* options)
{
    GUILayoutItem::Constructor(inStyle, 0.0f, 0.0f, 0.0f, 0.0f);
    GUIContent* copy = NewOrRaise<GUIContent>();
    copy->Constructor(inContent);
    content = copy;
    GUILayoutItem::ApplyOptions(options);
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

void GUIWrappedTextItem::MeasureWidth()
{
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    if (style == nullptr)
        mrt::RaiseNullReference();
    float measuredMin = 0.0f;
    float measuredMax = 0.0f;
    style->CalcMinMaxWidth(content, &measuredMin, &measuredMax);
    if (minWidth == 0.0f)
        minWidth = measuredMin;
    if (maxWidth == 0.0f)
        maxWidth = measuredMax;
}

void GUIWrappedTextItem::MeasureHeight()
{
    if (forcedMinHeight != 0.0f && forcedMaxHeight != 0.0f)
        return;
    if (style == nullptr)
        mrt::RaiseNullReference();
    const float height = style->CalcHeight(content, rect.m_Width);
    minHeight = forcedMinHeight != 0.0f ? forcedMinHeight : height;
    maxHeight = forcedMaxHeight != 0.0f ? forcedMaxHeight : height;
}

MRT_CLASS(GUIWrappedTextItem, GUILayoutItem, kQuarnEngineImage, "QuarnEngine", "GUIWrappedTextItem")
{
    c.Field("content", &GUIWrappedTextItem::content, mrt::kFieldPrivate);
    c.Field("forcedMinHeight", &GUIWrappedTextItem::forcedMinHeight, mrt::kFieldPrivate);
    c.Field("forcedMaxHeight", &GUIWrappedTextItem::forcedMaxHeight, mrt::kFieldPrivate);
    c.Method<&GUIWrappedTextItem::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GUIWrappedTextItem::MeasureWidth>("MeasureWidth", kManagedOverride);
    c.Method<&GUIWrappedTextItem::MeasureHeight>("MeasureHeight", kManagedOverride);
}
} // namespace QuarnEngine
