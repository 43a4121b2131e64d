#pragma once
// QuarnEngine.GUISkin: a scriptable object bundling the styles of the
// standard controls, a default font, custom styles and text-editing
// settings, with a table that finds a style by name (case ignored). The
// current skin's font is the default font of styles without one.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Color.h"
#include <cstdint>

namespace QuarnEngine
{
struct Font;
struct GUIStyle;

// Text-editing settings of a skin.
struct GUISkinSettings : mrt::Object
{
    bool m_DoubleClickSelectsWord;  // true
    bool m_TripleClickSelectsLine;  // true
    Color m_CursorColor;            // (1, 1, 1, 1)
    float m_CursorFlashSpeed;       // -1
    Color m_SelectionColor;         // (0.5, 0.5, 1, 1)

    void Constructor();
    bool get_doubleClickSelectsWord() const { return m_DoubleClickSelectsWord; }
    bool get_tripleClickSelectsLine() const { return m_TripleClickSelectsLine; }
    Color get_cursorColor() const { return m_CursorColor; }
    float get_cursorFlashSpeed() const { return m_CursorFlashSpeed; }
    Color get_selectionColor() const { return m_SelectionColor; }
};

// The name-to-style table of a skin: keys compare ordinally without regard
// to case; a later entry with an equal key replaces the earlier one.
struct GUISkinStyleTable : mrt::Object
{
    mrt::ArrayOf<mrt::String*>* m_Keys;
    mrt::ArrayOf<GUIStyle*>* m_Values;
    int32_t m_Count;

    static GUISkinStyleTable* New();
    void Set(mrt::String* key, GUIStyle* style);
    // Null when missing; a null key raises ArgumentNullException.
    GUIStyle* Find(mrt::String* key) const;
};

// Enumerates the styles of a skin's table in registration order.
struct GUISkinStyleEnumerator : mrt::Object
{
    GUISkinStyleTable* m_Table;
    int32_t m_Index;

    bool MoveNext();
    mrt::Object* get_Current();
    void Reset();
};

struct GUISkin : ScriptableObject
{
    // Called with no arguments when a skin becomes current.
    struct SkinChangedCallback : mrt::MulticastDelegate
    {
        void Invoke();
    };

    Font* m_Font;
    GUIStyle* m_Box;
    GUIStyle* m_Button;
    GUIStyle* m_Toggle;
    GUIStyle* m_Label;
    GUIStyle* m_TextField;
    GUIStyle* m_TextArea;
    GUIStyle* m_Window;
    GUIStyle* m_HorizontalSlider;
    GUIStyle* m_HorizontalSliderThumb;
    GUIStyle* m_VerticalSlider;
    GUIStyle* m_VerticalSliderThumb;
    GUIStyle* m_HorizontalScrollbar;
    GUIStyle* m_HorizontalScrollbarThumb;
    GUIStyle* m_HorizontalScrollbarLeftButton;
    GUIStyle* m_HorizontalScrollbarRightButton;
    GUIStyle* m_VerticalScrollbar;
    GUIStyle* m_VerticalScrollbarThumb;
    GUIStyle* m_VerticalScrollbarUpButton;
    GUIStyle* m_VerticalScrollbarDownButton;
    GUIStyle* m_ScrollView;
    mrt::ArrayOf<GUIStyle*>* m_CustomStyles;
    GUISkinSettings* m_Settings;
    GUISkinStyleTable* m_Styles; // null until first built

    // Settings, the scriptable-object constructor, then one null custom style.
    void Constructor();
    // Sent when the skin object is enabled: Apply.
    void OnEnable();

    Font* get_font() const { return m_Font; }
    // Stores the font (the default font of the styles when this skin is
    // current), then Apply.
    void set_font(Font* value);
#define QUARN_GUISKIN_STYLE_ACCESSORS(field, property)                                                                 \
    GUIStyle* get_##property() const { return field; }                                                                 \
    void set_##property(GUIStyle* value)                                                                               \
    {                                                                                                                  \
        field = value;                                                                                                 \
        Apply();                                                                                                       \
    }
    QUARN_GUISKIN_STYLE_ACCESSORS(m_Box, box)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_Button, button)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_Toggle, toggle)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_Label, label)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_TextField, textField)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_TextArea, textArea)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_Window, window)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_HorizontalSlider, horizontalSlider)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_HorizontalSliderThumb, horizontalSliderThumb)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_VerticalSlider, verticalSlider)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_VerticalSliderThumb, verticalSliderThumb)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_HorizontalScrollbar, horizontalScrollbar)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_HorizontalScrollbarThumb, horizontalScrollbarThumb)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_HorizontalScrollbarLeftButton, horizontalScrollbarLeftButton)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_HorizontalScrollbarRightButton, horizontalScrollbarRightButton)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_VerticalScrollbar, verticalScrollbar)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_VerticalScrollbarThumb, verticalScrollbarThumb)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_VerticalScrollbarUpButton, verticalScrollbarUpButton)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_VerticalScrollbarDownButton, verticalScrollbarDownButton)
    QUARN_GUISKIN_STYLE_ACCESSORS(m_ScrollView, scrollView)
#undef QUARN_GUISKIN_STYLE_ACCESSORS
    mrt::ArrayOf<GUIStyle*>* get_customStyles() const { return m_CustomStyles; }
    void set_customStyles(mrt::ArrayOf<GUIStyle*>* value);
    GUISkinSettings* get_settings() const { return m_Settings; }

    // Logs when customStyles is null, then rebuilds the style table.
    void Apply();
    void RebuildStyleTable();
    // The style registered under the name, else null; a destroyed skin logs
    // an error and answers null.
    GUIStyle* FindStyle(mrt::String* styleName);
    // As FindStyle, but a missing style logs a warning and answers the error
    // style.
    GUIStyle* GetStyle(mrt::String* styleName);
    // The current skin := this; its font becomes the styles' default font;
    // the skin-changed callback runs when set.
    void MakeCurrent();
    // Enumerates the styles of the table, building it first when needed.
    mrt::corlib::IEnumerator* GetEnumerator();

    // The shared error style, made on first use.
    static GUIStyle* get_error();
    // The skin made current last (null before any).
    static GUISkin* GetCurrent();
};

struct GUISkinStatics
{
    GUIStyle* ms_Error;
    GUISkin::SkinChangedCallback* m_SkinChanged;
    GUISkin* current;
};
GUISkinStatics* GetGUISkinStatics();
// Links this file into programs that register the internal calls.
void LinkGUISkinClass();
} // namespace QuarnEngine
