#pragma once
// The look of an immediate-mode GUI control: per-state backgrounds and text
// colours, four edge offsets, font and text settings, fixed sizes and stretch
// flags. Script fields of the managed GUIStyle hold one of these natively.
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "gui/RectOffset.h"
#include "scene/PPtr.h"
#include <cstddef>
#include <cstdint>
#include <string>

class Texture2D;
class Font;
class PPtrRemapVisitor;

// One visual state of a style: background texture and text colour.
struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};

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
    uint8_t m_RichText = 0;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    uint8_t m_StretchWidth = 0;
    uint8_t m_StretchHeight = 0;

    // Every state with text colour (0, 0, 0, 1) and no background, offsets
    // zero, everything else zero or empty.
    GUIStyle() = default;

    // State 0 is m_Normal, in the order of the serialized form.
    GUIStyleState& GetState(int index) { return (&m_Normal)[index]; }
    const GUIStyleState& GetState(int index) const { return (&m_Normal)[index]; }
    // Offset 0 is m_Border, 1 m_Margin, 2 m_Padding, 3 m_Overflow.
    RectOffset& GetOffset(int index) { return (&m_Border)[index]; }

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
static_assert(sizeof(GUIStyleState) * GUIStyle::kStateCount ==
                  offsetof(GUIStyle, m_OnFocused) + sizeof(GUIStyleState) - offsetof(GUIStyle, m_Normal),
              "the eight states lie next to each other");
static_assert(offsetof(GUIStyle, m_Overflow) - offsetof(GUIStyle, m_Border) == 3 * sizeof(RectOffset),
              "the four offsets lie next to each other");
