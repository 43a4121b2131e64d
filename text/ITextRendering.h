#pragma once
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"

class Font;
struct TextMeshCacheEntry;

// How the rest of the engine reaches text layout without depending on the
// font classes: the text rendering module implements it and stores itself in
// the module interface record (GetITextRendering, null while the module is
// absent). Main thread only.
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;

    // The cached layout of a text, made when none matches. No font means the
    // built-in "Arial.ttf". Anchor 9 matches any cached anchor and alignment
    // (new entries get anchor 0); alignment 3 takes the anchor's column.
    virtual TextMeshCacheEntry* GetTextMesh(const char16_t* text, int length, Font* font, int anchor, int alignment,
                                            bool richText, bool pixelCorrect, ColorRGBA32 color, int size,
                                            float wrapWidth, float tabSize, float lineSpacing, int style) = 0;
    // The cursor before character index inside the rectangle; layoutPosition
    // (may be null) gets its position in layout space.
    virtual Vector2f GetCursorPosition(const TextMeshCacheEntry& entry, const Rectf& rect, int index,
                                       Vector2f* layoutPosition) = 0;
    // The cursor index nearest to a point inside the rectangle.
    virtual int GetCursorIndexAtPosition(const TextMeshCacheEntry& entry, const Rectf& rect, Vector2f point) = 0;
    // Destroys every entry and its mesh.
    virtual void FlushTextMeshCache() = 0;
    // The first character after which the sum of advances exceeds the width;
    // −1 at a character without advance; count when the width is never
    // exceeded.
    virtual int GetCharacterIndexAtWidth(Font* font, const char16_t* characters, int count, int size, int style,
                                         float width) = 0;
};
