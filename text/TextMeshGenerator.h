#pragma once
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "core/memory/DynamicArray.h"
#include "text/TextFormat.h"
#include <cstdint>

class Font;

// Text anchors (0 upper left ... 8 lower right: rows upper, middle, lower of
// columns left, centre, right) and paragraph alignments.
enum TextAnchor
{
    kUpperLeft = 0, kUpperCenter, kUpperRight,
    kMiddleLeft, kMiddleCenter, kMiddleRight,
    kLowerLeft, kLowerCenter, kLowerRight,
};
enum TextAlignment
{
    kLeft = 0,
    kCenter = 1,
    kRight = 2,
};

// One generated vertex, 60 bytes. The generator writes position, colour and
// uv0; the caller owns the other channels.
struct TextVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(TextVertex) == 60, "TextVertex is 60 bytes");

// Where the origin of a text block of height textHeight goes inside the
// rectangle (x, y, width, height) for an anchor (layout space: y grows
// downward). Pixel correct rounds to whole pixels; anchors above 8 give (0, 0).
Vector2f CalcTextAnchorOffset(int anchor, bool pixelCorrect, float textHeight, const Rectf& rect);

// Lays out one UTF-16 string with one font into glyph quads: four vertices
// and six 16-bit indices per character (character i owns vertices 4i..4i+3,
// tags, spaces and newlines included), index lists per material (up to 8),
// per-character cursor positions and advances, per-line start indices and
// heights, and the text's bounds. Lines break at newlines, at tab stops
// beyond the width limit and by word wrap inside it; layout space has y
// growing downward from 0 at the first line's top.
//
// Use: construct, Prepare, then Generate; read the results afterwards. A
// generator is a short-lived object of one call. The text must outlive it.
class TextMeshGenerator
{
public:
    enum
    {
        kMaxMaterials = 8,
        // 16-bit indices: 4 × limit + 4 vertices must stay below 65536.
        kMaxCharacters = 16382,
    };

    struct Settings
    {
        const char16_t* text = nullptr;
        int length = 0;
        Font* font = nullptr;
        ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
        int fontSize = 0;            // 0: the font's own size
        float widthLimit = 0.0f;     // <= 0: no wrapping
        float heightLimit = 3.4028235e38f;
        bool richText = false;
        int style = 0;               // 1 bold, 2 italic
        float scaleFactor = 1.0f;
        float lineSpacing = 1.0f;    // multiplier of the font's line spacing
        float sizeRatio = 1.0f;
        int alignment = kLeft;       // TextAlignment
        int tabSize = 4;             // in spaces
        bool pixelCorrect = true;
        bool keepGoing = false;      // go on beyond the height limit
        // Output storage; without it (null) the generator keeps its own
        // storage of 4 × length + 4 vertices.
        TextVertex* vertices = nullptr;
        int vertexCapacity = 0;
        // The label of the generator's own arrays (indices, line and cursor
        // data, its own vertices): a caller done with the generator before
        // it returns can pass the thread's temporary allocator.
        MemLabelIdentifier scratchLabel = kMemFont;
    };

    explicit TextMeshGenerator(const Settings& settings);

    // Parses the tags, caches the glyphs, sets the line heights and the
    // character limit. Answers whether one line fits the height limit.
    bool Prepare();
    // Writes the quads of every character up to the limit. Answers whether
    // the text fits the height limit (false when it stopped early).
    bool Generate();
    // (x, y, width, height) of the laid-out text: x is 0, −width/2 or
    // −width for left, centre and right alignment; height is the total line
    // height.
    Rectf GetBounds() const;

    // The tags of a text as changes, in text order; empty when the tags do
    // not balance (they then show as plain text).
    static void ParseRichText(const char16_t* text, int length, FormatChanges& changes);
    static bool ValidateFormatChanges(const FormatChanges& changes);

    // --- Results ---
    const FormatChanges& GetFormatChanges() const { return m_FormatChanges; }
    // Characters laid out (the text length, capped by the vertex capacity and 16382).
    int GetCharacterLimit() const { return m_CharacterLimit; }
    // Vertices written (4 per character laid out, plus the final newline's quad).
    int GetVertexCount() const { return m_VertexWritePosition; }
    const TextVertex* GetVertices() const { return m_Vertices; }
    int GetMaterialCount() const { return m_MaterialCount; }
    const dynamic_array<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    // One per character plus one for the end of the text; layout space.
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<int>& GetLineStarts() const { return m_LineStarts; }
    const dynamic_array<float>& GetLineHeights() const { return m_LineHeights; }
    float GetDefaultLineHeight() const { return m_DefaultLineHeight; }
    float GetCurrentLineHeight() const { return m_CurrentLineHeight; }
    float GetMaxLineWidth() const { return m_MaxLineWidth; }
    int GetPixelSize() const { return m_PixelSize; }
    bool Fits() const { return m_Fits; }

private:
    bool ApplyFormatChanges(int& n);
    float LineHeightFor(int size) const;
    bool AddCharacter(int n, char16_t c);
    void AddSpace(int n);
    bool AddTab(int n);
    bool NewLine(int n);
    bool EndLine(int n, float width, float height);
    bool WrapLine(int n, float advance);
    void AlignLine(int start, int end, float width);
    float GetLineBaselineOffset(float height) const;
    void MoveCharacters(int start, int end, float dx, float dy);
    void WriteDegenerateQuad(int n);
    void AddQuadTag(int n, const FormatChange& change);
    float MaxNeed(int from, int to) const;
    float Round(float v) const;

    Settings m_Settings;
    Font* m_Font;
    int m_PixelSize;

    FormatChanges m_FormatChanges;
    size_t m_NextChange;
    dynamic_array<uint16_t> m_Indices[kMaxMaterials];
    TextFormatStack m_FormatStack;

    int m_PreviousChar;
    int m_LineStart;
    int m_WordStart;
    float m_CursorX;
    float m_CursorY;
    float m_CurrentLineHeight;
    float m_DefaultLineHeight;
    float m_LineWidth;
    float m_WordWidth;
    float m_SpaceStartX;
    float m_WordStartX;
    float m_PendingSpaceWidth;
    int m_PendingSpaceCount;
    float m_MaxLineWidth;
    float m_TabWidth;
    int m_MaterialCount;
    int m_CharacterLimit;
    bool m_Fits;
    bool m_Prepared;

    dynamic_array<float> m_LineHeightNeeds;
    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<float> m_Advances;
    dynamic_array<int> m_LineStarts;
    dynamic_array<float> m_LineHeights;

    dynamic_array<TextVertex> m_OwnVertices;
    TextVertex* m_Vertices;
    int m_VertexCapacity;
    int m_VertexWritePosition;
};
