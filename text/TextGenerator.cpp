/*
 * Lays out a UTF-8 text with TextMeshGenerator and keeps the vertices, cursor positions, advances
 * and lines. Populate runs one round at a fixed size or, with best fit, a binary search over sizes
 * and a final round at the chosen one. That last layout is shifted by anchor and pivot and flipped
 * to y up. Populate clears m_Valid first and sets it last, so the flag tells whether the stored
 * results are complete.
 */
#include "text/TextGenerator.h"
#include "core/utility/ConvertUTF.h"
#include <algorithm>
#include <cmath>

namespace
{
const float kUnbounded = 3.4028235e38f;
const int kMaxFontSize = 1000;

// The product is cut to a whole number, then capped: 15 at scale 1.5 gives 22.
int ScaledSize(int size, float scale) { return std::min(int(float(size) * scale), kMaxFontSize); }
} // namespace

TextGenerator::TextGenerator(MemLabelIdentifier label)
    : m_Vertices(label), m_Characters(label), m_Lines(label), m_TriedSizes(label)
{
}

void TextGenerator::ResizeVertices(int count)
{
    // Only vertices beyond the old size get the defaults below; earlier ones keep their previous
    // contents.
    const size_t old = m_Vertices.size();
    m_Vertices.resize_uninitialized(size_t(std::max(count, 0)));
    for (size_t i = old; i < m_Vertices.size(); ++i)
    {
        TextVertex& v = m_Vertices[i];
        v.position = Vector3f(0, 0, 0);
        v.normal = Vector3f(0, 0, -1);
        v.color = ColorRGBA32(255, 255, 255, 255);
        v.uv0 = Vector2f(0, 0);
        v.uv1 = Vector2f(0, 0);
        v.tangent = Vector4f(1, 0, 0, -1);
    }
}

void TextGenerator::ResizeCharactersAndLines(int lines, int characters)
{
    m_Lines.resize_uninitialized(size_t(std::max(lines, 0)));
    m_Characters.resize_uninitialized(size_t(std::max(characters, 0)));
}

bool TextGenerator::Populate(const char* utf8, size_t byteCount, Font* font, const Settings& s)
{
    m_Valid = false;
    if (font == nullptr)
        return false;
    m_TriedSizes.clear();

    dynamic_array<char16_t> text(m_Vertices.get_memory_label());
    // UTF-16 never needs more units than UTF-8 has bytes, so byteCount bounds the converted
    // length.
    text.resize_uninitialized(byteCount + 1);
    size_t length = 0;
    if (utf8 != nullptr)
        UTF8ToUTF16(utf8, byteCount, text.data(), &length);

    // Anchor 5 gives column 2 and row 1; anchors outside 0 to 8 count as 0.
    const int column = s.anchor >= 0 && s.anchor <= 8 ? s.anchor % 3 : 0;
    int row = s.anchor >= 0 && s.anchor <= 8 ? s.anchor / 3 : 0;
    // The small addition leaves room for rounding when a text is exactly as large as the box.
    float widthLimit = s.extents.x * s.scaleFactor + 0.0001f;
    float heightLimit = s.extents.y * s.scaleFactor + 0.0001f;
    if (s.horizontalOverflow == 1)
        widthLimit = kUnbounded;
    if (s.verticalOverflow == 1)
        heightLimit = kUnbounded;

    const int fontSize = ScaledSize(s.fontSize, s.scaleFactor);
    const int minimum = ScaledSize(s.minimumSize, s.scaleFactor);
    // Taking the larger value keeps the range from being inverted when the maximum is below the
    // minimum.
    const int maximum = ScaledSize(std::max(s.minimumSize, s.maximumSize), s.scaleFactor);
    const int start = s.bestFit ? std::min(std::max(fontSize, minimum), maximum) : fontSize;

    ResizeVertices(int(4 * length + 4));

    int size = start;
    int lastFit = start;
    int low = minimum;
    int high = maximum;
    bool finalRound = false;
    // Example with range 10 to 20, start 14 and 15 the largest fit: 14 fits, 17 fails, 15 fits, 16
    // fails, then 15 is laid out again. The midpoint rounds up so that it lies above low and the
    // range shrinks each time.
    for (;;)
    {
        m_TriedSizes.push_back(size);
        TextMeshGenerator::Settings settings;
        settings.text = text.data();
        settings.length = int(length);
        settings.font = font;
        settings.color = s.color;
        settings.fontSize = start;
        settings.widthLimit = widthLimit;
        settings.heightLimit = heightLimit;
        settings.richText = s.richText;
        settings.style = s.style;
        settings.scaleFactor = s.scaleFactor;
        settings.lineSpacing = s.lineSpacing;
        // The font size stays at start and the tried size goes in as a ratio, 15 / 14 in the
        // example; the test avoids dividing by zero.
        settings.sizeRatio = start != 0 ? float(size) / float(start) : 1.0f;
        settings.alignment = column;
        settings.tabSize = 4;
        settings.pixelCorrect = true;
        settings.keepGoing = s.keepGoing;
        settings.vertices = m_Vertices.data();
        settings.vertexCapacity = int(m_Vertices.size());
        TextMeshGenerator generator(settings);
        bool fits = generator.Prepare();
        if (fits)
            fits = generator.Generate();

        // Past the search the fit result is not consulted: a text that overflows is still placed,
        // and Populate still returns true.
        if (s.bestFit && !finalRound)
        {
            if (fits)
            {
                lastFit = size;
                low = size;
            }
            else
                high = size - 1;
            // Happens when the first try is at the minimum and fails, leaving high at minimum - 1;
            // making both equal ends the search.
            if (low > high)
                low = high = minimum;
            if (low == high)
            {
                // The vertices hold the last size tried, which may have failed, so lastFit needs a
                // round of its own.
                finalRound = true;
                size = lastFit;
            }
            else
                size = low + (high - low + 1) / 2;
            continue;
        }

        // Finish: place the block by the anchor and the pivot, y up.
        m_FontSizeUsedForBestFit = size;
        // A line higher than the limit is placed from the top, whatever row the anchor asked for.
        if (generator.GetCurrentLineHeight() > heightLimit)
            row = 0;
        const Rectf bounds = generator.GetBounds();
        const float textHeight = bounds.height;
        const float W = s.horizontalOverflow == 1 && s.updateBounds ? bounds.width : s.extents.x * s.scaleFactor;
        const float V = s.verticalOverflow == 1 && s.updateBounds ? bounds.height : s.extents.y * s.scaleFactor;
        m_RectExtents = Vector2f(W, V);
        const float columnX[3] = {0.0f, std::floor(W / 2 + 0.5f), std::floor(W + 0.5f)};
        const float rowY[3] = {0.0f, std::floor((V - textHeight) / 2 + 0.5f), std::floor(V - textHeight + 0.5f)};
        // With anchor 4, pivot (0.5, 0.5), a 100 by 40 box and text 20 high, X is 50 - 50 = 0 and
        // Y is 10 - 20 = -10. A y of 0 then becomes 10 and a y of 20 becomes -10, centred on the
        // pivot.
        const float X = columnX[column] - s.pivot.x * W;
        const float Y = rowY[row] - (1.0f - s.pivot.y) * V;

        m_VertexCount = generator.GetVertexCount();
        for (int i = 0; i < m_VertexCount; ++i)
        {
            Vector3f& p = m_Vertices[size_t(i)].position;
            p.x += X;
            p.y = -(Y + p.y);
        }
        const dynamic_array<Vector2f>& positions = generator.GetCursorPositions();
        const dynamic_array<float>& advances = generator.GetAdvances();
        const dynamic_array<int>& lineStarts = generator.GetLineStarts();
        const dynamic_array<float>& lineHeights = generator.GetLineHeights();
        ResizeCharactersAndLines(int(lineStarts.size()), int(positions.size()));
        for (size_t i = 0; i < positions.size(); ++i)
        {
            m_Characters[i].cursorPosition = Vector2f(positions[i].x + X, -(Y + positions[i].y));
            // Cursor positions beyond the last advance get 0.
            m_Characters[i].advance = i < advances.size() ? advances[i] : 0.0f;
        }
        for (size_t i = 0; i < lineStarts.size(); ++i)
            m_Lines[i] = LineRecord{lineStarts[i], int(lineHeights[i])};
        m_Valid = true;
        return true;
    }
}
