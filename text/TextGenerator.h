#pragma once
#include "core/memory/DynamicArray.h"
#include "core/math/Vector2.h"
#include "text/TextMeshGenerator.h"

class Font;

// The native side of the scripting API's text generator: lays a string out
// inside a rectangle for interface text with best-fit sizing, overflow
// modes, placement by anchor and pivot, and y pointing up. Main thread only.
class TextGenerator
{
public:
    // A character's cursor position and advance (12 bytes).
    struct CharacterRecord
    {
        Vector2f cursorPosition;
        float advance;
    };
    // A line's first character and height (8 bytes).
    struct LineRecord
    {
        int start;
        int height;
    };

    struct Settings
    {
        ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
        int fontSize = 0;
        int style = 0;
        bool richText = true;
        bool bestFit = false;
        float scaleFactor = 1.0f;
        float lineSpacing = 1.0f;
        int minimumSize = 10;
        int maximumSize = 40;
        int verticalOverflow = 0;   // 1: unbounded height
        int horizontalOverflow = 0; // 1: unbounded width, no wrapping
        bool updateBounds = false;
        int anchor = kUpperLeft;
        Vector2f extents = Vector2f(0, 0);
        Vector2f pivot = Vector2f(0, 0);
        bool keepGoing = false;
    };

    explicit TextGenerator(MemLabelIdentifier label = kMemFont);

    // Lays the UTF-8 text out; a null font leaves the generator invalid and
    // its arrays as they were. Answers the valid flag.
    bool Populate(const char* utf8, size_t byteCount, Font* font, const Settings& settings);

    // Grows the vertex array to count, new vertices getting the defaults:
    // position 0, normal (0, 0, −1), white, uv (0, 0), tangent (1, 0, 0, −1).
    void ResizeVertices(int count);
    void ResizeCharactersAndLines(int lines, int characters);

    const dynamic_array<TextVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<CharacterRecord>& GetCharacters() const { return m_Characters; }
    const dynamic_array<LineRecord>& GetLines() const { return m_Lines; }
    Vector2f GetRectExtents() const { return m_RectExtents; }
    int GetVertexCount() const { return m_VertexCount; }
    int GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }
    bool IsValid() const { return m_Valid; }
    // The font sizes of every layout round of the last Populate (for tests).
    const dynamic_array<int>& GetTriedSizes() const { return m_TriedSizes; }

private:
    dynamic_array<TextVertex> m_Vertices;
    dynamic_array<CharacterRecord> m_Characters;
    dynamic_array<LineRecord> m_Lines;
    dynamic_array<int> m_TriedSizes;
    Vector2f m_RectExtents = Vector2f(0, 0);
    int m_VertexCount = 0;
    int m_FontSizeUsedForBestFit = 0;
    bool m_Valid = false;
};
static_assert(sizeof(TextGenerator::CharacterRecord) == 12, "character record");
static_assert(sizeof(TextGenerator::LineRecord) == 8, "line record");
