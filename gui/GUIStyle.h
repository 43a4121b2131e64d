#pragma once
// The look of an immediate-mode GUI control: per-state backgrounds and text
// colours, four edge offsets, font and text settings, fixed sizes and stretch
// flags. Script fields of the managed GUIStyle hold one of these natively.
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "gui/GUIContent.h"
#include "gui/RectOffset.h"
#include "scene/PPtr.h"
#include <cstddef>
#include <cstdint>
#include <string>

class Texture2D;
class Font;
class PPtrRemapVisitor;
class MonoBehaviour;
class GUIState;
namespace Quarn
{
class Material;
}

// One visual state of a style: background texture and text colour.
struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};

    // The background texture when it resolves to a live texture, else null.
    Texture2D* GetBackground() const;
    bool HasBackground() const { return GetBackground() != nullptr; }

    static const char* GetTypeString() { return "GUIStyleState"; }
    // m_Background ("PPtr<Texture2D>"), m_TextColor ("ColorRGBA" of four floats).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class GUIStyle
{
public:
    enum { kStateCount = 8, kOffsetCount = 4 };

    std::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    PPtr<Font> m_Font;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    // Stored as "bool" bytes, kept as read.
    uint8_t m_WordWrap = 0;
    uint8_t m_RichText = 1;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    uint8_t m_StretchWidth = 1;
    uint8_t m_StretchHeight = 0;

    // Every state with text colour (0, 0, 0, 1) and no background, offsets
    // zero, rich text and stretch width on, everything else zero or empty.
    GUIStyle() = default;

    void SetName(const char* utf8, size_t length) { m_Name.assign(utf8, length); }

    // --- Drawing (main thread, inside a GUI pass; the GUI state gives the
    // colours, the enabled flag and the visible rect) ---

    // The state shown for the flags: a state other than m_Normal (or
    // m_OnNormal when on) only when it has a background; a disabled GUI shows
    // the normal state.
    const GUIStyleState& ChooseState(bool enabled, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    // Draws background and content snapped to whole pixels; a rect wholly
    // above or below the visible rect draws nothing.
    void Draw(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    // Draws with hover, active and keyboard focus taken from the control ID,
    // the hot control and the keyboard control.
    void DrawForControl(GUIState& state, const Rectf& position, const GUIContent& content, int controlID,
                        bool on) const;
    void DrawWithControlID(GUIState& state, const Rectf& position, const GUIContent& content, int controlID,
                           bool on) const
    {
        DrawForControl(state, position, content, controlID, on);
    }

    // --- Measuring (main thread) ---

    // Content size with padding; fixed sizes replace measured ones.
    Vector2f CalcSize(const GUIContent& content) const;
    // Content height wrapped at the width, with padding; a fixed height wins.
    float CalcHeight(const GUIContent& content, float width) const;
    // Minimum and maximum width with padding; a fixed width gives both.
    void CalcMinMaxWidth(const GUIContent& content, float* minWidth, float* maxWidth) const;
    // Pixel position of the text cursor at a UTF-16 index of the content's
    // text laid out in the rect; (0, 0) when the text cannot be laid out.
    Vector2f GetCursorPixelPosition(const Rectf& position, const GUIContent& content, int cursorIndex) const;
    // The current font's line spacing scaled to m_FontSize; 0 without a font.
    float GetLineHeight() const;

    // The style's own font when it resolves, else the default GUI font, else
    // the built-in font; null (after "Couldn't load default font or font
    // material!") when none resolves.
    Font* GetCurrentFont() const;
    // The default font of styles without a font of their own (null: none).
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();
    // The built-in "Arial.ttf", looked up once and kept; null when missing.
    static Font* GetBuiltinFont();

    // Places image and text inside the content rect (image scaled down to
    // fit, never up); answers the total content size.
    static Vector2f LayoutContent(const Rectf& contentRect, const Vector2f& imageSize, const Vector2f& textSize,
                                  int imagePosition, int alignment, const Vector2f& contentOffset, Rectf* imageRect,
                                  Rectf* textRect);

    // State 0 is m_Normal, in the order of the serialized form.
    GUIStyleState& GetState(int index) { return (&m_Normal)[index]; }
    const GUIStyleState& GetState(int index) const { return (&m_Normal)[index]; }
    // Offset 0 is m_Border, 1 m_Margin, 2 m_Padding, 3 m_Overflow.
    RectOffset& GetOffset(int index) { return (&m_Border)[index]; }
    const RectOffset& GetOffset(int index) const { return (&m_Border)[index]; }

    static const char* GetTypeString() { return "GUIStyle"; }
    // The serialized form, in order: m_Name (aligned), the eight states
    // m_Normal .. m_OnFocused, m_Border, m_Margin, m_Padding, m_Overflow,
    // m_Font, m_FontSize, m_FontStyle, m_Alignment, m_WordWrap, m_RichText
    // (aligned), m_TextClipping, m_ImagePosition, m_ContentOffset,
    // m_FixedWidth, m_FixedHeight, m_StretchWidth, m_StretchHeight (aligned).
    // Instantiated for the engine's transfer visitors.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Passes the eight backgrounds (state order) and then the font through
    // the visitor's functor, with metaFlags pushed when not 0; with write-back
    // the answers replace the references.
    void RemapReferences(PPtrRemapVisitor& visitor, uint32_t metaFlags);
};
// The built-in default skin object (loaded from the built-in resources on
// first need; skin mode 0 is the only one ever loaded); null when missing.
MonoBehaviour* GetDefaultGUISkin(int skinMode = 0);
// Forgets the cached default font, built-in font, default skin and clipping
// materials (tests and shutdown).
void ResetGUIStyleGlobals();
// The clipping materials styles draw with: for textures (from the built-in
// "Internal-GUITextureClip.shader") and for text (from
// "Internal-GUITextureClipText.shader"), each made on first need with hide
// flags 61, together with the clip texture, and kept; null while its shader
// is not among the built-in resources.
Quarn::Material* GetGUITextureClipMaterial();
Quarn::Material* GetGUITextClipMaterial();

static_assert(sizeof(GUIStyleState) * GUIStyle::kStateCount ==
                  offsetof(GUIStyle, m_OnFocused) + sizeof(GUIStyleState) - offsetof(GUIStyle, m_Normal),
              "the eight states lie next to each other");
static_assert(offsetof(GUIStyle, m_Overflow) - offsetof(GUIStyle, m_Border) == 3 * sizeof(RectOffset),
              "the four offsets lie next to each other");
