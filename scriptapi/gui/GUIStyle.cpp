/*
 * Bridges the managed GUIStyle object and the native style that holds its data. Managed methods
 * call through QUARN_ICALL slots into the icall functions, which turn a handle or raw pointer into
 * a native reference, raise on null, convert arguments and let the native style do the work. The
 * constructor creates the native value and the finalizer releases it, so an object needs its
 * constructor run before use. State and offset handles are made lazily and cached in adjacent
 * fields reached by index, which ties field order to native order. The last part describes the
 * types to the runtime and registers the natives.
 */
#include "scriptapi/gui/GUIStyle.h"
#include "core/memory/MemoryManager.h"
#include "gui/GUIContent.h"
#include "gui/GUIState.h"
#include "gui/GUIStyle.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/frame/OwnedNativeValue.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyleState.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/text/FontBindings.h"
#include "text/Font.h"
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// The style of a handle; a null handle or record raises "GetRef".
::GUIStyle& GetRef(QuarnEngine::GUIStyle* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    // m_Ptr is untyped, so this cast is unchecked: the field must hold the address of a native
    // ::GUIStyle and nothing else.
    return *static_cast<::GUIStyle*>(self->m_Ptr);
}

// The style behind a native pointer argument; null raises "GetRef".
::GUIStyle& StyleAt(void* style)
{
    if (style == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<::GUIStyle*>(style);
}

Rectf ToRectf(const QuarnEngine::Rect& r) { return Rectf(r.m_X, r.m_Y, r.m_Width, r.m_Height); }

// Accepts 0 to count - 1. With a count of 4, index 3 passes while 4 and -1 raise; the index is
// signed, so the lower bound needs its own test.
void CheckIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        mrt::RaiseIndexOutOfRange();
}
} // namespace

namespace icall
{
// Creates the native value that GetRef later finds through m_Ptr. GUIStyle_Cleanup is its
// counterpart and names the same native type, which has to stay so for creation and release to
// match.
void GUIStyle_Init(QuarnEngine::GUIStyle* self) { CreateOwnedNativeValue<::GUIStyle>(self); }

void GUIStyle_Cleanup(QuarnEngine::GUIStyle* self) { FreeOwnedNativeValue<::GUIStyle>(self); }

mrt::String* GUIStyle_get_name(QuarnEngine::GUIStyle* self)
{
    // Bound by reference, so the native string is not copied before the managed one is built from
    // it.
    const std::string& name = GetRef(self).m_Name;
    // The length is passed along, so the result does not depend on a terminator.
    return mrt::StringNewLen(name.data(), name.size());
}

void GUIStyle_set_name(QuarnEngine::GUIStyle* self, mrt::String* value)
{
    ::GUIStyle& style = GetRef(self);
    // Null and empty are stored as the same empty name, so a later get_name cannot tell which one
    // was set. This branch also keeps a null value from being dereferenced below.
    if (value == nullptr || value->length <= 0)
    {
        style.SetName("", 0);
        return;
    }
    // Four bytes per UTF-16 unit is an upper bound: one unit needs at most three bytes in UTF-8,
    // and a surrogate pair needs four for its two units. "Größe" has 5 units, so the buffer gets
    // 20 bytes and 7 are used.
    std::string utf8(size_t(value->length) * 4, '\0');
    const size_t bytes = mrt::Utf16ToUtf8(value->chars, size_t(value->length), utf8.data());
    // Passes the converted byte count, not utf8.size(), which would carry the unused zero bytes
    // into the name.
    style.SetName(utf8.data(), bytes);
}

void* GUIStyle_GetStyleStatePtr(QuarnEngine::GUIStyle* self, int32_t index)
{
    ::GUIStyle& style = GetRef(self);
    // Checked after GetRef, so a null handle with a bad index raises the null reference, not the
    // index error.
    CheckIndex(index, ::GUIStyle::kStateCount);
    // Hands out an address inside the native style, not a copy. It is usable only while that style
    // exists, which is why GUIStyle::GetState also gives the new handle its owning style.
    return &style.GetState(index);
}

void* GUIStyle_GetRectOffsetPtr(QuarnEngine::GUIStyle* self, int32_t index)
{
    ::GUIStyle& style = GetRef(self);
    CheckIndex(index, ::GUIStyle::kOffsetCount);
    // Like the state pointer, this aims into the style's own record, so writes through it change
    // the style directly.
    return &style.GetOffset(index);
}

void GUIStyle_AssignRectOffset(QuarnEngine::GUIStyle* self, int32_t index, void* offset)
{
    ::GUIStyle& style = GetRef(self);
    CheckIndex(index, ::GUIStyle::kOffsetCount);
    if (offset == nullptr)
        RaiseNullReferenceException("GetRef");
    // Copies by value into the existing record. The record's address stays the same, so an offset
    // handle already cached by GUIStyle::GetOffset keeps pointing at the right place and the
    // source offset stays independent.
    style.GetOffset(index) = *static_cast<const ::RectOffset*>(offset);
}

// Enum properties cross this boundary as plain int32 values; the managed wrappers cast to and from
// the enum type.
int32_t GUIStyle_get_imagePosition(QuarnEngine::GUIStyle* self) { return GetRef(self).m_ImagePosition; }
int32_t GUIStyle_get_alignment(QuarnEngine::GUIStyle* self) { return GetRef(self).m_Alignment; }
void GUIStyle_set_alignment(QuarnEngine::GUIStyle* self, int32_t value) { GetRef(self).m_Alignment = value; }
// Booleans cross as int32. The getter reduces a nonzero field to exactly 1, and the setter stores
// only the result of the comparison, so passing 5 reads back as 1. The stretch flags follow the
// same rule.
int32_t GUIStyle_get_wordWrap(QuarnEngine::GUIStyle* self) { return GetRef(self).m_WordWrap != 0 ? 1 : 0; }
void GUIStyle_set_wordWrap(QuarnEngine::GUIStyle* self, int32_t value) { GetRef(self).m_WordWrap = value != 0; }
float GUIStyle_get_fixedWidth(QuarnEngine::GUIStyle* self) { return GetRef(self).m_FixedWidth; }
void GUIStyle_set_fixedWidth(QuarnEngine::GUIStyle* self, float value) { GetRef(self).m_FixedWidth = value; }
float GUIStyle_get_fixedHeight(QuarnEngine::GUIStyle* self) { return GetRef(self).m_FixedHeight; }
void GUIStyle_set_fixedHeight(QuarnEngine::GUIStyle* self, float value) { GetRef(self).m_FixedHeight = value; }
int32_t GUIStyle_get_stretchWidth(QuarnEngine::GUIStyle* self) { return GetRef(self).m_StretchWidth != 0 ? 1 : 0; }
void GUIStyle_set_stretchWidth(QuarnEngine::GUIStyle* self, int32_t value)
{
    GetRef(self).m_StretchWidth = value != 0;
}
int32_t GUIStyle_get_stretchHeight(QuarnEngine::GUIStyle* self) { return GetRef(self).m_StretchHeight != 0 ? 1 : 0; }
void GUIStyle_set_stretchHeight(QuarnEngine::GUIStyle* self, int32_t value)
{
    GetRef(self).m_StretchHeight = value != 0;
}
void GUIStyle_set_fontSize(QuarnEngine::GUIStyle* self, int32_t value) { GetRef(self).m_FontSize = value; }
void GUIStyle_set_fontStyle(QuarnEngine::GUIStyle* self, int32_t value) { GetRef(self).m_FontStyle = value; }

// Takes the native address instead of the managed object, so the null check is StyleAt's and
// covers only the pointer, not a handle.
float GUIStyle_Internal_GetLineHeight(void* style) { return StyleAt(style).GetLineHeight(); }

void GUIStyle_Internal_Draw(QuarnEngine::GUIContent* content, QuarnEngine::Internal_DrawArguments* arguments)
{
    // The block is checked before its target is read. A null block therefore raises from
    // CheckNotNullOrRaise, and a null target from StyleAt.
    const QuarnEngine::Internal_DrawArguments& a = *CheckNotNullOrRaise(arguments);
    const ::GUIStyle& style = StyleAt(a.target);
    const ::GUIContent& native = MonoGUIContentToTempNative(content);
    // The int32 flags become bools here; any nonzero value counts as set.
    style.Draw(GetGUIState(), ToRectf(a.position), native, a.isHover != 0, a.isActive != 0, a.on != 0,
               a.hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, QuarnEngine::Rect* position, QuarnEngine::GUIContent* content,
                                           int32_t controlID, int32_t on)
{
    // Style and position are checked before the content is converted, so a null in either raises
    // before any conversion work.
    const ::GUIStyle& s = StyleAt(style);
    const Rectf rect = ToRectf(*CheckNotNullOrRaise(position));
    const ::GUIContent& native = MonoGUIContentToTempNative(content);
    // Unlike GUIStyle_Internal_Draw, no hover, active or focus flags are passed: the native side
    // gets the control ID and the GUI state, and only `on` is given by the caller.
    s.DrawForControl(GetGUIState(), rect, native, controlID, on != 0);
}

// Applies to the native style class as a whole and not to one instance, hence no style argument
// and no GetRef.
void GUIStyle_SetDefaultFont(QuarnEngine::Font* font) { ::GUIStyle::SetDefaultFont(UnwrapOrNull<::Font>(font)); }

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, QuarnEngine::Rect* position,
                                                            QuarnEngine::GUIContent* content, int32_t cursorStringIndex,
                                                            QuarnEngine::Vector2* result)
{
    const ::GUIStyle& s = StyleAt(style);
    const Rectf rect = ToRectf(*CheckNotNullOrRaise(position));
    const ::GUIContent& native = MonoGUIContentToTempNative(content);
    // The position is computed first and stored afterwards, so a null result pointer raises only
    // once the native work is done.
    const Vector2f p = s.GetCursorPixelPosition(rect, native, cursorStringIndex);
    *CheckNotNullOrRaise(result) = QuarnEngine::Vector2(p.x, p.y);
}

void GUIStyle_Internal_CalcSize(void* style, QuarnEngine::GUIContent* content, QuarnEngine::Vector2* result)
{
    const ::GUIStyle& s = StyleAt(style);
    // The native size is held in a local because the native and managed vectors are different
    // types; it is rebuilt as a managed Vector2 for the caller.
    const Vector2f size = s.CalcSize(MonoGUIContentToTempNative(content));
    *CheckNotNullOrRaise(result) = QuarnEngine::Vector2(size.x, size.y);
}

float GUIStyle_Internal_CalcHeight(void* style, QuarnEngine::GUIContent* content, float width)
{
    const ::GUIStyle& s = StyleAt(style);
    return s.CalcHeight(MonoGUIContentToTempNative(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(void* style, QuarnEngine::GUIContent* content, float* minWidth, float* maxWidth)
{
    const ::GUIStyle& s = StyleAt(style);
    // Both outputs are checked before measuring, so if either is null the call raises with neither
    // value written.
    float* minOut = CheckNotNullOrRaise(minWidth);
    float* maxOut = CheckNotNullOrRaise(maxWidth);
    s.CalcMinMaxWidth(MonoGUIContentToTempNative(content), minOut, maxOut);
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

// The statics belong to the runtime class, not to a C++ global, so they are looked up through the
// class on each call.
GUIStyleStatics* GetGUIStyleStatics() { return mrt::StaticFields<GUIStyleStatics>(mrt::GetClass<GUIStyle>()); }

void GUIStyle::Constructor() { QUARN_ICALL(GUIStyle_Init)(this); }

void GUIStyle::Finalize()
{
    // The native cleanup is passed as a callback, which leaves its order relative to the rest of
    // finalization to FinalizeAfterCleanup.
    FinalizeAfterCleanup(this, [this] { QUARN_ICALL(GUIStyle_Cleanup)(this); });
}

GUIStyle* GUIStyle::New()
{
    // Allocation and construction are separate steps: NewOrRaise only provides the object, and
    // Constructor attaches the native style. Nothing here clears the cached handle slots, so the
    // null tests in GetState and GetOffset rely on the new object starting with null fields.
    GUIStyle* style = NewOrRaise<GUIStyle>();
    style->Constructor();
    return style;
}

// Every caller gets the same object, so changing a property on it changes the empty style for all
// of its users.
GUIStyle* GUIStyle::get_none()
{
    GUIStyleStatics* s = GetGUIStyleStatics();
    if (s->s_None == nullptr)
        s->s_None = New();
    // The static field is what holds the style between calls; a second call finds it set and
    // creates nothing.
    return s->s_None;
}

mrt::String* GUIStyle::get_name() { return QUARN_ICALL(GUIStyle_get_name)(this); }
void GUIStyle::set_name(mrt::String* value) { QUARN_ICALL(GUIStyle_set_name)(this, value); }

GUIStyleState* GUIStyle::GetState(int index)
{
    // Steps from m_Normal through the adjacent handle fields: index 5 lands on m_OnHover. The
    // native state index is the same number, so reordering the fields would cache a handle under
    // the wrong name. The index is not checked here before the slot is read; the getters pass
    // constants 0 to 7.
    GUIStyleState** slot = &m_Normal + index;
    if (*slot == nullptr)
    {
        // The record is fetched and the handle constructed before the slot is written. If one of
        // these steps raises, the slot stays null and the next access tries again instead of
        // returning a half-built handle.
        void* record = QUARN_ICALL(GUIStyle_GetStyleStatePtr)(this, index);
        GUIStyleState* state = NewOrRaise<GUIStyleState>();
        state->Constructor(this, record);
        *slot = state;
    }
    return *slot;
}

RectOffset* GUIStyle::GetOffset(int index)
{
    // Same scheme as GetState, starting at m_Border: index 2 is m_Padding. The getters pass
    // constants 0 to 3.
    RectOffset** slot = &m_Border + index;
    if (*slot == nullptr)
    {
        // The handle is built over the style's own native offset, so edits made through it reach
        // the style without a setter call.
        void* record = QUARN_ICALL(GUIStyle_GetRectOffsetPtr)(this, index);
        RectOffset* offset = NewOrRaise<RectOffset>();
        offset->Constructor(this, record);
        *slot = offset;
    }
    return *slot;
}

void GUIStyle::AssignOffset(int index, RectOffset* value)
{
    // Needed because value->m_Ptr is read just below. A non-null offset whose m_Ptr is null gets
    // past this test and raises "GetRef" in the native instead.
    if (value == nullptr)
        mrt::RaiseNullReference();
    QUARN_ICALL(GUIStyle_AssignRectOffset)(this, index, value->m_Ptr);
}

// The cast does not validate. A number with no enumerator is kept as it is, which C++ allows
// because the enum has a fixed int32 type.
ImagePosition GUIStyle::get_imagePosition() { return ImagePosition(QUARN_ICALL(GUIStyle_get_imagePosition)(this)); }
TextAnchor GUIStyle::get_alignment() { return TextAnchor(QUARN_ICALL(GUIStyle_get_alignment)(this)); }
void GUIStyle::set_alignment(TextAnchor value) { QUARN_ICALL(GUIStyle_set_alignment)(this, int32_t(value)); }
bool GUIStyle::get_wordWrap() { return QUARN_ICALL(GUIStyle_get_wordWrap)(this) != 0; }
// ScriptingBool turns the C++ bool into the int32 form that the native takes.
void GUIStyle::set_wordWrap(bool value) { QUARN_ICALL(GUIStyle_set_wordWrap)(this, ScriptingBool(value)); }
float GUIStyle::get_fixedWidth() { return QUARN_ICALL(GUIStyle_get_fixedWidth)(this); }
void GUIStyle::set_fixedWidth(float value) { QUARN_ICALL(GUIStyle_set_fixedWidth)(this, value); }
float GUIStyle::get_fixedHeight() { return QUARN_ICALL(GUIStyle_get_fixedHeight)(this); }
void GUIStyle::set_fixedHeight(float value) { QUARN_ICALL(GUIStyle_set_fixedHeight)(this, value); }
bool GUIStyle::get_stretchWidth() { return QUARN_ICALL(GUIStyle_get_stretchWidth)(this) != 0; }
void GUIStyle::set_stretchWidth(bool value) { QUARN_ICALL(GUIStyle_set_stretchWidth)(this, ScriptingBool(value)); }
bool GUIStyle::get_stretchHeight() { return QUARN_ICALL(GUIStyle_get_stretchHeight)(this) != 0; }
void GUIStyle::set_stretchHeight(bool value) { QUARN_ICALL(GUIStyle_set_stretchHeight)(this, ScriptingBool(value)); }
void GUIStyle::set_fontSize(int32_t value) { QUARN_ICALL(GUIStyle_set_fontSize)(this, value); }
void GUIStyle::set_fontStyle(FontStyle value) { QUARN_ICALL(GUIStyle_set_fontStyle)(this, int32_t(value)); }

// For example, a native height of 12.5 gives 12 and 13.5 gives 14, while 13.2 gives 13.
float GUIStyle::get_lineHeight()
{
    // Halves go to the even neighbour (the default rounding mode).
    return std::nearbyint(QUARN_ICALL(GUIStyle_Internal_GetLineHeight)(m_Ptr));
}

bool GUIStyle::get_heightDependsOnWidth()
{
    // A fixed height of 0 stands for "not fixed". Height 20 gives false at once, without the other
    // two native calls; height 0 with word wrap on and ImageAbove gives true. With ImageOnly the
    // answer is false even when wrapping is on.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != ImagePosition::ImageOnly;
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    // The native writes through the pointer to this local. The content is passed on unchecked, so
    // handling a null content is up to the native conversion.
    Vector2 result(0.0f, 0.0f);
    QUARN_ICALL(GUIStyle_Internal_CalcSize)(m_Ptr, content, &result);
    return result;
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    return QUARN_ICALL(GUIStyle_Internal_CalcHeight)(m_Ptr, content, width);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth)
{
    // The caller's pointers go straight through; the native does the null checks on them.
    QUARN_ICALL(GUIStyle_Internal_CalcMinMaxWidth)(m_Ptr, content, minWidth, maxWidth);
}

// Static, with the style given as a native address, so the flag-based Draw overloads share this
// one route and no managed style object is needed.
void GUIStyle::Internal_Draw(void* target, GUIContent* content, Rect position, bool isHover, bool isActive, bool on,
                             bool hasKeyboardFocus)
{
    // The struct has no member initialisers, so each field has to be assigned before the call; a
    // field added to it needs a line here as well.
    Internal_DrawArguments arguments;
    arguments.target = target;
    arguments.position = position;
    arguments.isHover = ScriptingBool(isHover);
    arguments.isActive = ScriptingBool(isActive);
    arguments.on = ScriptingBool(on);
    arguments.hasKeyboardFocus = ScriptingBool(hasKeyboardFocus);
    QUARN_ICALL(GUIStyle_Internal_Draw)(content, &arguments);
}

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // Uses the shared empty content instead of null, so the native always receives a content
    // object on this path.
    Internal_Draw(m_Ptr, GUIContent::get_none(), position, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, mrt::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // Text is wrapped in a GUIContent first, because the native draw accepts only that type. The
    // image overload does the same.
    Internal_Draw(m_Ptr, GUIContent::Temp(text), position, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Internal_Draw(m_Ptr, GUIContent::Temp(image), position, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // A null content is not filtered here, in contrast to the control ID overloads below.
    Internal_Draw(m_Ptr, content, position, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    // Tested before the native call, so this case ends in a log entry and a normal return, and the
    // caller's GUI code keeps running.
    if (content == nullptr)
    {
        Debug::LogError(mrt::StringNew("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    // `position` is a by-value parameter, so its address refers to this call's own copy and is
    // valid only until the call returns.
    QUARN_ICALL(GUIStyle_INTERNAL_CALL_Internal_Draw2)(m_Ptr, &position, content, controlID, ScriptingBool(on));
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Vector2 result(0.0f, 0.0f);
    // The style goes in as m_Ptr. If that is null, StyleAt raises before the rectangle or the
    // content is looked at.
    QUARN_ICALL(GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition)(m_Ptr, &position, content, cursorStringIndex,
                                                                         &result);
    return result;
}

mrt::String* GUIStyle::ToString()
{
    // A style named "button" gives GUIStyle 'button'. A null or empty name skips the conversion
    // and gives GUIStyle ''.
    mrt::String* name = get_name();
    std::string text = "GUIStyle '";
    if (name != nullptr && name->length > 0)
    {
        std::string utf8(size_t(name->length) * 4, '\0');
        // The argument is evaluated before resize runs, so the conversion still sees the full
        // buffer and the string is then cut to the bytes written. For six ASCII characters it
        // shrinks from 24 to 6; without the cut, zero bytes would end up inside the quotes.
        utf8.resize(mrt::Utf16ToUtf8(name->chars, size_t(name->length), utf8.data()));
        text += utf8;
    }
    text += "'";
    return mrt::StringNewLen(text.data(), text.size());
}

GUIStyle* GUIStyle::op_Implicit(mrt::String* str)
{
    // The lookup depends on whichever skin is current at the time of the conversion, so the same
    // name can give different styles at different moments.
    GUISkin* current = GUISkin::GetCurrent();
    if (current == nullptr)
    {
        Debug::LogError(mrt::StringNew("Unable to use a named GUIStyle without a current skin. Most likely you need "
                                       "to move your GUIStyle initialization code to OnGUI"));
        // The error is logged and a style is still returned, so the failed conversion does not
        // raise here.
        return GUISkin::get_error();
    }
    // What an unknown or null name gives is decided by the skin's GetStyle.
    return current->GetStyle(str);
}

void GUIStyle::SetDefaultFont(Font* font) { QUARN_ICALL(GUIStyle_SetDefaultFont)(font); }

void GUIStyle::InternalOnAfterDeserialize()
{
    // Walks the eight state slots by address, relying on the adjacency asserted in the header. The
    // bound is inclusive so that m_OnFocused is covered, and it must stop there because m_Border,
    // a RectOffset pointer, comes next. Null slots are skipped: a handle that was never made has
    // no cached background to replace.
    for (GUIStyleState** slot = &m_Normal; slot <= &m_OnFocused; ++slot)
        if (*slot != nullptr)
            (*slot)->m_Background = QUARN_ICALL(GUIStyleState_GetBackgroundInternal)(*slot);
}

namespace
{
void GUIStyleStaticConstructor()
{
    // Writes to the class's static block directly instead of going through GetGUIStyleStatics.
    // s_None is not set here; get_none creates it on first use.
    static_cast<GUIStyleStatics*>(mrt::GetClass<GUIStyle>()->staticFields)->showKeyboardFocus = true;
}

// Flag sets for the static methods registered below: the first extends kManagedSpecial for
// property getters and operators, the second is for non-public static methods.
const uint16_t kStaticSpecial = kManagedSpecial | mrt::kMethodStatic;
const uint16_t kStaticInternal = mrt::kMethodFamily | mrt::kMethodStatic | mrt::kMethodHideBySig;
} // namespace

MRT_ENUM(TextAnchor, kQuarnEngineImage, "QuarnEngine", "TextAnchor") {}
MRT_ENUM(FontStyle, kQuarnEngineImage, "QuarnEngine", "FontStyle") {}
MRT_ENUM(ImagePosition, kQuarnEngineImage, "QuarnEngine", "ImagePosition") {}
MRT_ENUM(TextClipping, kQuarnEngineImage, "QuarnEngine", "TextClipping") {}

// The names and types registered here describe the same struct that Internal_Draw fills and passes
// by address, so a change to its fields must be made in both places. The flags are int32 fields,
// not booleans.
MRT_VALUETYPE(Internal_DrawArguments, kQuarnEngineImage, "QuarnEngine", "Internal_DrawArguments")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("target", &Internal_DrawArguments::target);
    c.Field("position", &Internal_DrawArguments::position);
    c.Field("isHover", &Internal_DrawArguments::isHover);
    c.Field("isActive", &Internal_DrawArguments::isActive);
    c.Field("on", &Internal_DrawArguments::on);
    c.Field("hasKeyboardFocus", &Internal_DrawArguments::hasKeyboardFocus);
}

using DrawFlags = void (GUIStyle::*)(Rect, bool, bool, bool, bool);
using DrawText = void (GUIStyle::*)(Rect, mrt::String*, bool, bool, bool, bool);
using DrawImage = void (GUIStyle::*)(Rect, Texture*, bool, bool, bool, bool);
using DrawContent = void (GUIStyle::*)(Rect, GUIContent*, bool, bool, bool, bool);
using DrawControl = void (GUIStyle::*)(Rect, GUIContent*, int32_t);
using DrawControlOn = void (GUIStyle::*)(Rect, GUIContent*, int32_t, bool);

// Makes the fields and methods known to the runtime under their managed names. The strings are
// what managed lookups see, so renaming a C++ member does not rename it there.
MRT_CLASS(GUIStyle, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIStyle")
{
    c.Field("m_Ptr", &GUIStyle::m_Ptr, kFieldPrivate);
    c.Field("m_Normal", &GUIStyle::m_Normal, kFieldPrivate);
    c.Field("m_Hover", &GUIStyle::m_Hover, kFieldPrivate);
    c.Field("m_Active", &GUIStyle::m_Active, kFieldPrivate);
    c.Field("m_Focused", &GUIStyle::m_Focused, kFieldPrivate);
    c.Field("m_OnNormal", &GUIStyle::m_OnNormal, kFieldPrivate);
    c.Field("m_OnHover", &GUIStyle::m_OnHover, kFieldPrivate);
    c.Field("m_OnActive", &GUIStyle::m_OnActive, kFieldPrivate);
    c.Field("m_OnFocused", &GUIStyle::m_OnFocused, kFieldPrivate);
    c.Field("m_Border", &GUIStyle::m_Border, kFieldPrivate);
    c.Field("m_Margin", &GUIStyle::m_Margin, kFieldPrivate);
    c.Field("m_Padding", &GUIStyle::m_Padding, kFieldPrivate);
    c.Field("m_Overflow", &GUIStyle::m_Overflow, kFieldPrivate);
    c.StaticField("showKeyboardFocus", &GUIStyleStatics::showKeyboardFocus);
    c.StaticField("s_None", &GUIStyleStatics::s_None, kFieldPrivate);
    // Ties the initialiser that turns showKeyboardFocus on to the class.
    c.StaticConstructor<&GUIStyleStaticConstructor>();
    c.Method<&GUIStyle::Constructor>(".ctor", kManagedSpecial);
    // Virtual and family-visible, matching Object.Finalize in .NET, which a finalizer overrides.
    c.Method<&GUIStyle::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&GUIStyle::get_none>("get_none", kStaticSpecial);
    c.Method<&GUIStyle::get_name>("get_name", kManagedSpecial);
    c.Method<&GUIStyle::set_name>("set_name", kManagedSpecial);
    c.Method<&GUIStyle::get_normal>("get_normal", kManagedSpecial);
    c.Method<&GUIStyle::get_hover>("get_hover", kManagedSpecial);
    c.Method<&GUIStyle::get_active>("get_active", kManagedSpecial);
    c.Method<&GUIStyle::get_focused>("get_focused", kManagedSpecial);
    c.Method<&GUIStyle::get_onNormal>("get_onNormal", kManagedSpecial);
    c.Method<&GUIStyle::get_onHover>("get_onHover", kManagedSpecial);
    c.Method<&GUIStyle::get_onActive>("get_onActive", kManagedSpecial);
    c.Method<&GUIStyle::get_onFocused>("get_onFocused", kManagedSpecial);
    c.Method<&GUIStyle::get_border>("get_border", kManagedSpecial);
    c.Method<&GUIStyle::set_border>("set_border", kManagedSpecial);
    c.Method<&GUIStyle::get_margin>("get_margin", kManagedSpecial);
    c.Method<&GUIStyle::set_margin>("set_margin", kManagedSpecial);
    c.Method<&GUIStyle::get_padding>("get_padding", kManagedSpecial);
    c.Method<&GUIStyle::set_padding>("set_padding", kManagedSpecial);
    c.Method<&GUIStyle::get_overflow>("get_overflow", kManagedSpecial);
    c.Method<&GUIStyle::set_overflow>("set_overflow", kManagedSpecial);
    c.Method<&GUIStyle::get_imagePosition>("get_imagePosition", kManagedSpecial);
    c.Method<&GUIStyle::get_alignment>("get_alignment", kManagedSpecial);
    c.Method<&GUIStyle::set_alignment>("set_alignment", kManagedSpecial);
    c.Method<&GUIStyle::get_wordWrap>("get_wordWrap", kManagedSpecial);
    c.Method<&GUIStyle::set_wordWrap>("set_wordWrap", kManagedSpecial);
    c.Method<&GUIStyle::get_fixedWidth>("get_fixedWidth", kManagedSpecial);
    c.Method<&GUIStyle::set_fixedWidth>("set_fixedWidth", kManagedSpecial);
    c.Method<&GUIStyle::get_fixedHeight>("get_fixedHeight", kManagedSpecial);
    c.Method<&GUIStyle::set_fixedHeight>("set_fixedHeight", kManagedSpecial);
    c.Method<&GUIStyle::get_stretchWidth>("get_stretchWidth", kManagedSpecial);
    c.Method<&GUIStyle::set_stretchWidth>("set_stretchWidth", kManagedSpecial);
    c.Method<&GUIStyle::get_stretchHeight>("get_stretchHeight", kManagedSpecial);
    c.Method<&GUIStyle::set_stretchHeight>("set_stretchHeight", kManagedSpecial);
    c.Method<&GUIStyle::set_fontSize>("set_fontSize", kManagedSpecial);
    c.Method<&GUIStyle::set_fontStyle>("set_fontStyle", kManagedSpecial);
    c.Method<&GUIStyle::get_lineHeight>("get_lineHeight", kManagedSpecial);
    c.Method<&GUIStyle::get_heightDependsOnWidth>("get_heightDependsOnWidth", kManagedSpecial);
    c.Method<&GUIStyle::CalcSize>("CalcSize");
    c.Method<&GUIStyle::CalcHeight>("CalcHeight");
    c.Method<&GUIStyle::CalcMinMaxWidth>("CalcMinMaxWidth");
    // Draw has six overloads, so &GUIStyle::Draw alone is ambiguous as a template argument. The
    // casts to the aliases above pick one signature each; a new overload needs its own alias and
    // line.
    c.Method<static_cast<DrawFlags>(&GUIStyle::Draw)>("Draw");
    c.Method<static_cast<DrawText>(&GUIStyle::Draw)>("Draw");
    c.Method<static_cast<DrawImage>(&GUIStyle::Draw)>("Draw");
    c.Method<static_cast<DrawContent>(&GUIStyle::Draw)>("Draw");
    c.Method<static_cast<DrawControl>(&GUIStyle::Draw)>("Draw");
    c.Method<static_cast<DrawControlOn>(&GUIStyle::Draw)>("Draw");
    // Registered with the static flag because the C++ function has no object argument; the style
    // comes in as the target pointer.
    c.Method<&GUIStyle::Internal_Draw>("Internal_Draw", kStaticInternal);
    c.Method<&GUIStyle::GetCursorPixelPosition>("GetCursorPixelPosition");
    c.Method<&GUIStyle::ToString>("ToString", kManagedOverride);
    c.Method<&GUIStyle::op_Implicit>("op_Implicit", kStaticSpecial);
    c.Method<&GUIStyle::SetDefaultFont>("SetDefaultFont", kStaticInternal);
    // Registered as private although the C++ member is public, so it is not part of the class's
    // public managed interface.
    c.Method<&GUIStyle::InternalOnAfterDeserialize>("InternalOnAfterDeserialize",
                                                    mrt::kMethodPrivate | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

void RegisterGUIStyleInternalCalls()
{
    // Expands the header's list once per native. The same list declares the slots, so a new entry
    // is picked up in both places but still needs its icall function.
    QUARN_GUISTYLE_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
    RegisterGUIStyleStateInternalCalls();
}
