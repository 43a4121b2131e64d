#pragma once
#include "core/math/Color.h"
#include <cstdint>
#include <vector>

// Rich-text markup: each tag of a text becomes one FormatChange; layout and
// glyph caching walk the text and the change list together, keeping a stack
// of TextFormat entries. The tag characters stay in the text and take their
// places in the layout as empty quads.

enum FormatChangeFlags
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatQuad = 32,
    kFormatPop = 0x8000,
};

// One rich-text tag (eleven 32-bit words).
struct FormatChange
{
    int position = 0;  // index of the tag's '<' in the text
    int length = 0;    // characters from '<' to '>' inclusive; 0 for the closing change a quad adds
    int reserved = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    float x = 0.0f, y = 0.0f;          // quad texture rectangle origin
    float width = 1.0f, height = 1.0f; // quad texture rectangle size
    int flags = 0;                     // FormatChangeFlags
};
static_assert(sizeof(FormatChange) == 44, "FormatChange is eleven words");

typedef std::vector<FormatChange> FormatChanges;

// One entry of the format stack.
struct TextFormat
{
    int style = 0; // bit 0 bold, bit 1 italic
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;  // 0: the generator's size
    int material = 0;
    int reserved0 = 0, reserved1 = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
};

// The format stack: a push copies the top with the change applied (bold and
// italic OR into the style; colour, size and material replace when their
// flag is set); a closing change pops. The first entry is never popped.
class TextFormatStack
{
public:
    explicit TextFormatStack(const TextFormat& first) : m_First(first) {}

    const TextFormat& Top() const { return m_Pushed.empty() ? m_First : m_Pushed.back(); }
    size_t Depth() const { return 1 + m_Pushed.size(); }
    void Apply(const FormatChange& change);

private:
    // The first format is held in place, so that a text without tags
    // allocates nothing; the tags' formats go above it.
    TextFormat m_First;
    std::vector<TextFormat> m_Pushed;
};

// A colour value of a tag: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of
// the named colours (case-insensitive); anything else gives white.
ColorRGBA32 ParseRichTextColor(const char16_t* value, int length);
