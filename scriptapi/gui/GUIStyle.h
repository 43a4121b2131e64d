#pragma once
// QuarnEngine.GUIStyle: the look of a GUI control; its data is the engine style it points at.
// The address of the engine value is the first instance field, right after
// the object header (script-field serialization reads and writes the value
// through it). The parameterless constructor creates the engine value
// ("Init"); the finalizer frees it ("Cleanup"). State and offset handles are
// made on first access, point into the style's own record and are kept for
// the style's lifetime.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/Vector2.h"
#include <cstddef>
#include <cstdint>

namespace QuarnEngine
{
struct Font;
struct GUIContent;
struct GUIStyleState;
struct RectOffset;

// The style enums (32-bit values).
enum class TextAnchor : int32_t
{
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight,
};
enum class FontStyle : int32_t
{
    Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3,
};
enum class ImagePosition : int32_t
{
    ImageLeft = 0, ImageAbove = 1, ImageOnly = 2, TextOnly = 3,
};
enum class TextClipping : int32_t
{
    Overflow = 0, Clip = 1,
};

// Passed by reference to the native draw: target style, position and the
// four state flags (0 or 1 each).
struct Internal_DrawArguments
{
    void* target;
    Rect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

struct GUIStyle : mrt::Object
{
    void* m_Ptr;
    // Cached handles, null until first asked for, in the order of the
    // style's records.
    GUIStyleState* m_Normal;
    GUIStyleState* m_Hover;
    GUIStyleState* m_Active;
    GUIStyleState* m_Focused;
    GUIStyleState* m_OnNormal;
    GUIStyleState* m_OnHover;
    GUIStyleState* m_OnActive;
    GUIStyleState* m_OnFocused;
    RectOffset* m_Border;
    RectOffset* m_Margin;
    RectOffset* m_Padding;
    RectOffset* m_Overflow;

    void Constructor();
    void Finalize();

    // The shared empty style, made on first use.
    static GUIStyle* get_none();
    // A new style (constructor run).
    static GUIStyle* New();

    mrt::String* get_name();
    void set_name(mrt::String* value);

    GUIStyleState* get_normal() { return GetState(0); }
    GUIStyleState* get_hover() { return GetState(1); }
    GUIStyleState* get_active() { return GetState(2); }
    GUIStyleState* get_focused() { return GetState(3); }
    GUIStyleState* get_onNormal() { return GetState(4); }
    GUIStyleState* get_onHover() { return GetState(5); }
    GUIStyleState* get_onActive() { return GetState(6); }
    GUIStyleState* get_onFocused() { return GetState(7); }

    RectOffset* get_border() { return GetOffset(0); }
    RectOffset* get_margin() { return GetOffset(1); }
    RectOffset* get_padding() { return GetOffset(2); }
    RectOffset* get_overflow() { return GetOffset(3); }
    // Copies the four values of the given offset into the style's own; a
    // null offset raises NullReferenceException.
    void set_border(RectOffset* value) { AssignOffset(0, value); }
    void set_margin(RectOffset* value) { AssignOffset(1, value); }
    void set_padding(RectOffset* value) { AssignOffset(2, value); }
    void set_overflow(RectOffset* value) { AssignOffset(3, value); }

    ImagePosition get_imagePosition();
    TextAnchor get_alignment();
    void set_alignment(TextAnchor value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    void set_fontSize(int32_t value);
    void set_fontStyle(FontStyle value);
    // The native line height rounded half to even.
    float get_lineHeight();
    // Fixed height 0, word wrap on and image position not "image only".
    bool get_heightDependsOnWidth();

    Vector2 CalcSize(QuarnEngine::GUIContent* content);
    float CalcHeight(QuarnEngine::GUIContent* content, float width);
    void CalcMinMaxWidth(QuarnEngine::GUIContent* content, float* minWidth, float* maxWidth);

    // Draws the shared empty content with the four flags.
    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, mrt::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, QuarnEngine::GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // Draws with the states the control ID selects; content none logs an
    // error and draws nothing.
    void Draw(Rect position, QuarnEngine::GUIContent* content, int32_t controlID);
    void Draw(Rect position, QuarnEngine::GUIContent* content, int32_t controlID, bool on);
    static void Internal_Draw(void* target, QuarnEngine::GUIContent* content, Rect position, bool isHover, bool isActive, bool on,
                              bool hasKeyboardFocus);
    Vector2 GetCursorPixelPosition(Rect position, QuarnEngine::GUIContent* content, int32_t cursorStringIndex);

    mrt::String* ToString();
    // The current skin's style of that name; no current skin: an error and
    // the error style.
    static GUIStyle* op_Implicit(mrt::String* str);

    static void SetDefaultFont(Font* font);

    // Run by script-field serialization after it wrote the record: the
    // cached state handles take the backgrounds of the new record.
    void InternalOnAfterDeserialize();

private:
    GUIStyleState* GetState(int index);
    RectOffset* GetOffset(int index);
    void AssignOffset(int index, RectOffset* value);
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GUIStyle, m_Ptr) == 16, "the engine value's address is the first instance field");
static_assert(offsetof(GUIStyle, m_OnFocused) - offsetof(GUIStyle, m_Normal) == 7 * sizeof(void*) &&
                  offsetof(GUIStyle, m_Overflow) - offsetof(GUIStyle, m_Border) == 3 * sizeof(void*),
              "the cached handles lie next to each other in record order");
#pragma GCC diagnostic pop

struct GUIStyleStatics
{
    bool showKeyboardFocus; // true after the class initialiser
    GUIStyle* s_None;
};
GUIStyleStatics* GetGUIStyleStatics();
} // namespace QuarnEngine

#define QUARN_GUISTYLE_INTERNAL_CALLS(X)                                                                               \
    X(GUIStyle_Init, "QuarnEngine.GUIStyle::Init()")                                                                   \
    X(GUIStyle_Cleanup, "QuarnEngine.GUIStyle::Cleanup()")                                                             \
    X(GUIStyle_get_name, "QuarnEngine.GUIStyle::get_name()")                                                           \
    X(GUIStyle_set_name, "QuarnEngine.GUIStyle::set_name(System.String)")                                              \
    X(GUIStyle_GetStyleStatePtr, "QuarnEngine.GUIStyle::GetStyleStatePtr(System.Int32)")                               \
    X(GUIStyle_GetRectOffsetPtr, "QuarnEngine.GUIStyle::GetRectOffsetPtr(System.Int32)")                               \
    X(GUIStyle_AssignRectOffset, "QuarnEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)")                 \
    X(GUIStyle_get_imagePosition, "QuarnEngine.GUIStyle::get_imagePosition()")                                         \
    X(GUIStyle_get_alignment, "QuarnEngine.GUIStyle::get_alignment()")                                                 \
    X(GUIStyle_set_alignment, "QuarnEngine.GUIStyle::set_alignment(QuarnEngine.TextAnchor)")                           \
    X(GUIStyle_get_wordWrap, "QuarnEngine.GUIStyle::get_wordWrap()")                                                   \
    X(GUIStyle_set_wordWrap, "QuarnEngine.GUIStyle::set_wordWrap(System.Boolean)")                                     \
    X(GUIStyle_get_fixedWidth, "QuarnEngine.GUIStyle::get_fixedWidth()")                                               \
    X(GUIStyle_set_fixedWidth, "QuarnEngine.GUIStyle::set_fixedWidth(System.Single)")                                  \
    X(GUIStyle_get_fixedHeight, "QuarnEngine.GUIStyle::get_fixedHeight()")                                             \
    X(GUIStyle_set_fixedHeight, "QuarnEngine.GUIStyle::set_fixedHeight(System.Single)")                                \
    X(GUIStyle_get_stretchWidth, "QuarnEngine.GUIStyle::get_stretchWidth()")                                           \
    X(GUIStyle_set_stretchWidth, "QuarnEngine.GUIStyle::set_stretchWidth(System.Boolean)")                             \
    X(GUIStyle_get_stretchHeight, "QuarnEngine.GUIStyle::get_stretchHeight()")                                         \
    X(GUIStyle_set_stretchHeight, "QuarnEngine.GUIStyle::set_stretchHeight(System.Boolean)")                           \
    X(GUIStyle_set_fontSize, "QuarnEngine.GUIStyle::set_fontSize(System.Int32)")                                       \
    X(GUIStyle_set_fontStyle, "QuarnEngine.GUIStyle::set_fontStyle(QuarnEngine.FontStyle)")                            \
    X(GUIStyle_Internal_GetLineHeight, "QuarnEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)")                  \
    X(GUIStyle_Internal_Draw, "QuarnEngine.GUIStyle::Internal_Draw(QuarnEngine.GUIContent,QuarnEngine.Internal_DrawArguments&)") \
    X(GUIStyle_INTERNAL_CALL_Internal_Draw2,                                                                           \
      "QuarnEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,QuarnEngine.Rect&,QuarnEngine.GUIContent,System.Int32,System.Boolean)") \
    X(GUIStyle_SetDefaultFont, "QuarnEngine.GUIStyle::SetDefaultFont(QuarnEngine.Font)")                               \
    X(GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition,                                                          \
      "QuarnEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,QuarnEngine.Rect&,QuarnEngine.GUIContent,System.Int32,QuarnEngine.Vector2&)") \
    X(GUIStyle_Internal_CalcSize, "QuarnEngine.GUIStyle::Internal_CalcSize(System.IntPtr,QuarnEngine.GUIContent,QuarnEngine.Vector2&)") \
    X(GUIStyle_Internal_CalcHeight, "QuarnEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,QuarnEngine.GUIContent,System.Single)") \
    X(GUIStyle_Internal_CalcMinMaxWidth,                                                                               \
      "QuarnEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,QuarnEngine.GUIContent,System.Single&,System.Single&)")

namespace icall
{

void GUIStyle_Init(QuarnEngine::GUIStyle* self);
void GUIStyle_Cleanup(QuarnEngine::GUIStyle* self);
mrt::String* GUIStyle_get_name(QuarnEngine::GUIStyle* self);
void GUIStyle_set_name(QuarnEngine::GUIStyle* self, mrt::String* value);
// Index checked: outside 0..7 (states) or 0..3 (offsets) raises
// IndexOutOfRangeException.
void* GUIStyle_GetStyleStatePtr(QuarnEngine::GUIStyle* self, int32_t index);
void* GUIStyle_GetRectOffsetPtr(QuarnEngine::GUIStyle* self, int32_t index);
void GUIStyle_AssignRectOffset(QuarnEngine::GUIStyle* self, int32_t index, void* offset);
int32_t GUIStyle_get_imagePosition(QuarnEngine::GUIStyle* self);
int32_t GUIStyle_get_alignment(QuarnEngine::GUIStyle* self);
void GUIStyle_set_alignment(QuarnEngine::GUIStyle* self, int32_t value);
int32_t GUIStyle_get_wordWrap(QuarnEngine::GUIStyle* self);
void GUIStyle_set_wordWrap(QuarnEngine::GUIStyle* self, int32_t value);
float GUIStyle_get_fixedWidth(QuarnEngine::GUIStyle* self);
void GUIStyle_set_fixedWidth(QuarnEngine::GUIStyle* self, float value);
float GUIStyle_get_fixedHeight(QuarnEngine::GUIStyle* self);
void GUIStyle_set_fixedHeight(QuarnEngine::GUIStyle* self, float value);
int32_t GUIStyle_get_stretchWidth(QuarnEngine::GUIStyle* self);
void GUIStyle_set_stretchWidth(QuarnEngine::GUIStyle* self, int32_t value);
int32_t GUIStyle_get_stretchHeight(QuarnEngine::GUIStyle* self);
void GUIStyle_set_stretchHeight(QuarnEngine::GUIStyle* self, int32_t value);
void GUIStyle_set_fontSize(QuarnEngine::GUIStyle* self, int32_t value);
void GUIStyle_set_fontStyle(QuarnEngine::GUIStyle* self, int32_t value);
// The natives below take the style as its native pointer; a null pointer
// raises NullReferenceException "GetRef".
float GUIStyle_Internal_GetLineHeight(void* style);
void GUIStyle_Internal_Draw(QuarnEngine::GUIContent* content, QuarnEngine::Internal_DrawArguments* arguments);
void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, QuarnEngine::Rect* position, QuarnEngine::GUIContent* content,
                                           int32_t controlID, int32_t on);
void GUIStyle_SetDefaultFont(QuarnEngine::Font* font);
void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, QuarnEngine::Rect* position,
                                                            QuarnEngine::GUIContent* content, int32_t cursorStringIndex,
                                                            QuarnEngine::Vector2* result);
void GUIStyle_Internal_CalcSize(void* style, QuarnEngine::GUIContent* content, QuarnEngine::Vector2* result);
float GUIStyle_Internal_CalcHeight(void* style, QuarnEngine::GUIContent* content, float width);
void GUIStyle_Internal_CalcMinMaxWidth(void* style, QuarnEngine::GUIContent* content, float* minWidth, float* maxWidth);
} // namespace icall

QUARN_GUISTYLE_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterGUIStyleInternalCalls();
