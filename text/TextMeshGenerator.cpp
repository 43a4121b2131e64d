#include "text/TextMeshGenerator.h"
#include "core/log/LogOutput.h"
#include "core/math/FloatConversion.h"
#include "text/Font.h"
#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
inline float RoundPixel(float v) { return std::floor(v + 0.5f); }

TextFormat FirstFormat(const TextMeshGenerator::Settings& settings, int pixelSize)
{
    TextFormat format;
    format.style = settings.style;
    format.color = settings.color;
    format.size = pixelSize;
    format.material = 0;
    return format;
}

int ResolveFontSize(const TextMeshGenerator::Settings& settings)
{
    if (settings.fontSize != 0 || settings.font == nullptr)
        return settings.fontSize;
    return settings.font->m_FontSize;
}
} // namespace

Vector2f CalcTextAnchorOffset(int anchor, bool pixelCorrect, float textHeight, const Rectf& rect)
{
    if (anchor < 0 || anchor > 8)
        return Vector2f{0.0f, 0.0f};
    float x = rect.x;
    switch (anchor % 3)
    {
        case 1: x = rect.x + rect.width * 0.5f; break;
        case 2: x = rect.x + rect.width; break;
        default: break;
    }
    float y = rect.y;
    switch (anchor / 3)
    {
        case 1: y = (2.0f * rect.y + rect.height - textHeight) * 0.5f; break;
        case 2: y = rect.y + rect.height - textHeight; break;
        default: break;
    }
    if (pixelCorrect)
    {
        x = RoundPixel(x);
        y = RoundPixel(y);
    }
    return Vector2f{x, y};
}

TextMeshGenerator::TextMeshGenerator(const Settings& settings)
    : m_Settings(settings)
    , m_Font(settings.font)
    , m_PixelSize(ClampedFloatToInt(std::floor(float(ResolveFontSize(settings)) * settings.sizeRatio + 0.5f)))
    , m_NextChange(0)
    , m_FormatStack(FirstFormat(settings, m_PixelSize))
    , m_PreviousChar(-1)
    , m_LineStart(0)
    , m_WordStart(0)
    , m_CursorX(0.0f)
    , m_CursorY(0.0f)
    , m_CurrentLineHeight(0.0f)
    , m_DefaultLineHeight(0.0f)
    , m_LineWidth(0.0f)
    , m_WordWidth(0.0f)
    , m_SpaceStartX(0.0f)
    , m_WordStartX(0.0f)
    , m_PendingSpaceWidth(0.0f)
    , m_PendingSpaceCount(0)
    , m_MaxLineWidth(0.0f)
    , m_TabWidth(0.0f)
    , m_MaterialCount(1)
    , m_CharacterLimit(0)
    , m_Fits(true)
    , m_Prepared(false)
    , m_LineHeightNeeds(settings.scratchLabel)
    , m_CursorPositions(settings.scratchLabel)
    , m_Advances(settings.scratchLabel)
    , m_LineStarts(settings.scratchLabel)
    , m_LineHeights(settings.scratchLabel)
    , m_OwnVertices(settings.scratchLabel)
    , m_Vertices(settings.vertices)
    , m_VertexCapacity(settings.vertexCapacity)
    , m_VertexWritePosition(0)
{
    for (dynamic_array<uint16_t>& indices : m_Indices)
        indices.set_memory_label(settings.scratchLabel);
    if (m_Settings.text == nullptr || m_Settings.length < 0)
    {
        m_Settings.text = nullptr;
        m_Settings.length = 0;
    }
    if (m_Vertices == nullptr)
    {
        TextVertex blank;
        blank.position = Vector3f{0.0f, 0.0f, 0.0f};
        blank.normal = Vector3f{0.0f, 0.0f, -1.0f};
        blank.color = ColorRGBA32(255, 255, 255, 255);
        blank.uv0 = Vector2f{0.0f, 0.0f};
        blank.uv1 = Vector2f{0.0f, 0.0f};
        blank.tangent = Vector4f{1.0f, 0.0f, 0.0f, -1.0f};
        const int length = std::min(m_Settings.length, int(kMaxCharacters) + 1);
        m_OwnVertices.resize_initialized(size_t(length) * 4 + 4, blank);
        m_Vertices = m_OwnVertices.data();
        m_VertexCapacity = int(m_OwnVertices.size());
    }
}

float TextMeshGenerator::Round(float v) const { return m_Settings.pixelCorrect ? RoundPixel(v) : v; }

float TextMeshGenerator::LineHeightFor(int size) const
{
    if (m_Font == nullptr)
        return 0.0f;
    float h = m_Font->m_LineSpacing;
    if (size != 0 && m_Font->m_FontSize != 0)
        h = float(size) * m_Font->m_LineSpacing / float(m_Font->m_FontSize);
    return Round(h * m_Settings.lineSpacing);
}

bool TextMeshGenerator::Prepare()
{
    m_Prepared = true;
    if (m_Settings.richText)
        ParseRichText(m_Settings.text, m_Settings.length, m_FormatChanges);

    m_MaterialCount = 1;
    int smallestChanged = INT_MAX;
    for (FormatChange& change : m_FormatChanges)
    {
        if (change.flags & kFormatPop)
            continue;
        if (change.flags & kFormatSize)
        {
            // A size of 0 or less (a negative size never reaches the font)
            // takes the generator's size.
            if (change.size > 0)
                change.size = ClampedFloatToInt(float(change.size) * m_Settings.scaleFactor * m_Settings.sizeRatio);
            else
                change.size = ClampedFloatToInt(float(m_PixelSize) * m_Settings.scaleFactor);
            smallestChanged = std::min(smallestChanged, change.size);
        }
        if (change.flags & (kFormatMaterial | kFormatQuad))
        {
            if (change.material >= kMaxMaterials || change.material < 0)
            {
                ReportError(LogModeWarning, __LINE__, "Only %d materials are allowed per TextMesh.", int(kMaxMaterials));
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }
    const int smallest = std::min(m_PixelSize, smallestChanged);

    const bool dynamicFont = m_Font != nullptr && m_Font->IsDynamic();
    float spaceAdvance = 0.0f;
    if (m_Font != nullptr)
    {
        if (dynamicFont)
        {
            static const char16_t kSpace[] = u" ";
            m_Font->CacheCharacters(kSpace, 1, m_PixelSize, m_Settings.style, FormatChanges());
            m_Font->CacheCharacters(m_Settings.text, m_Settings.length, m_PixelSize, m_Settings.style, m_FormatChanges);
            spaceAdvance = m_Font->GetCharacterAdvance(' ', m_PixelSize, unsigned(m_Settings.style));
        }
        else
            spaceAdvance = m_Font->GetCharacterAdvance(' ', 0, 0);
    }
    m_TabWidth = float(ClampedFloatToInt((spaceAdvance != 0.0f ? spaceAdvance : 4.0f) * float(m_Settings.tabSize)));

    m_DefaultLineHeight = LineHeightFor(smallest);
    m_CurrentLineHeight = m_DefaultLineHeight;

    int limit = m_VertexCapacity >= 4 ? std::min((m_VertexCapacity - 4) / 4, m_Settings.length) : 0;
    if (4 * int64_t(limit) + 4 >= 65536)
    {
        ReportError(LogModeError, __LINE__, "String too long for TextMeshGenerator. Cutting off characters.");
        limit = kMaxCharacters;
    }
    m_CharacterLimit = limit;
    m_LineHeightNeeds.resize_initialized(size_t(limit) + 1, 0.0f);
    m_CursorPositions.resize_initialized(size_t(limit) + 1, Vector2f{0.0f, 0.0f});
    m_Advances.resize_initialized(size_t(limit) + 1, 0.0f);

    m_Fits = m_DefaultLineHeight <= m_Settings.heightLimit;
    return m_Fits;
}

void TextMeshGenerator::WriteDegenerateQuad(int n)
{
    const TextFormat& top = m_FormatStack.Top();
    TextVertex* v = m_Vertices + 4 * n;
    for (int i = 0; i < 4; ++i)
    {
        v[i].position = Vector3f{m_CursorX, m_CursorY, 0.0f};
        v[i].color = top.color;
        v[i].uv0 = Vector2f{0.0f, 0.0f};
    }
    m_VertexWritePosition = std::max(m_VertexWritePosition, 4 * n + 4);
}

float TextMeshGenerator::MaxNeed(int from, int to) const
{
    float h = 0.0f;
    for (int i = std::max(from, 0); i < to && i <= m_CharacterLimit; ++i)
        h = std::max(h, m_LineHeightNeeds[size_t(i)]);
    return h;
}

void TextMeshGenerator::MoveCharacters(int start, int end, float dx, float dy)
{
    end = std::min(end, m_CharacterLimit + 1);
    for (int i = std::max(start, 0); i < end; ++i)
    {
        m_CursorPositions[size_t(i)].x += dx;
        m_CursorPositions[size_t(i)].y += dy;
        if (4 * i + 4 > m_VertexWritePosition)
            continue;
        TextVertex* v = m_Vertices + 4 * i;
        for (int k = 0; k < 4; ++k)
        {
            v[k].position.x += dx;
            v[k].position.y += dy;
        }
    }
}

void TextMeshGenerator::AlignLine(int start, int end, float width)
{
    float dx = 0.0f;
    if (m_Settings.alignment == kCenter)
        dx = -Round(width * 0.5f);
    else if (m_Settings.alignment == kRight)
        dx = -width;
    if (dx != 0.0f)
        MoveCharacters(start, end, dx, 0.0f);
}

float TextMeshGenerator::GetLineBaselineOffset(float height) const
{
    if (m_Font == nullptr)
        return 0.0f;
    if (m_Font->IsDynamic())
    {
        const float unit = m_Settings.lineSpacing * m_Font->m_LineSpacing;
        const float h = unit != 0.0f ? height / unit : 0.0f;
        return Round(m_Font->m_Ascent * (h - 1.0f));
    }
    return height - m_DefaultLineHeight;
}

bool TextMeshGenerator::ApplyFormatChanges(int& n)
{
    while (m_NextChange < m_FormatChanges.size() && m_FormatChanges[m_NextChange].position <= n)
    {
        const FormatChange& change = m_FormatChanges[m_NextChange];
        if (n + change.length > m_CharacterLimit)
        {
            // A tag cut off by the limit: its characters stay empty quads.
            for (; n < m_CharacterLimit; ++n)
            {
                m_CursorPositions[size_t(n)] = Vector2f{m_CursorX, m_CursorY};
                WriteDegenerateQuad(n);
                m_LineHeightNeeds[size_t(n)] = m_CurrentLineHeight;
            }
            m_LineHeightNeeds[size_t(n)] = m_CurrentLineHeight;
            m_NextChange = m_FormatChanges.size();
            return false;
        }
        for (int i = 0; i < change.length; ++i)
        {
            m_CursorPositions[size_t(n + i)] = Vector2f{m_CursorX, m_CursorY};
            m_Advances[size_t(n + i)] = 0.0f;
            WriteDegenerateQuad(n + i);
            m_LineHeightNeeds[size_t(n + i)] = m_CurrentLineHeight;
        }
        n += change.length;
        m_FormatStack.Apply(change);
        if ((change.flags & (kFormatQuad | kFormatPop)) == kFormatQuad && change.length > 0)
            AddQuadTag(n - 1, change);
        ++m_NextChange;
    }
    m_LineHeightNeeds[size_t(n)] = LineHeightFor(m_FormatStack.Top().size);
    return true;
}

void TextMeshGenerator::AddQuadTag(int last, const FormatChange& change)
{
    const TextFormat& top = m_FormatStack.Top();
    float qh = 0.0f;
    float ascent = 0.0f;
    if (m_Font != nullptr)
    {
        ascent = m_Font->m_Ascent;
        qh = ascent;
        if (m_Font->m_FontSize != 0)
            qh = ascent * float(top.size != 0 ? top.size : m_Font->m_FontSize) / float(m_Font->m_FontSize);
    }
    const float qw = change.height != 0.0f ? qh * change.width / change.height : 0.0f;
    const float cx = m_CursorX;
    const float cy = m_CursorY;
    TextVertex* v = m_Vertices + 4 * last;
    v[0].position = Vector3f{cx, cy + ascent - qh, 0.0f};
    v[1].position = Vector3f{cx + qw, cy + ascent - qh, 0.0f};
    v[2].position = Vector3f{cx + qw, cy + ascent, 0.0f};
    v[3].position = Vector3f{cx, cy + ascent, 0.0f};
    v[0].uv0 = Vector2f{change.x, change.y + change.height};
    v[1].uv0 = Vector2f{change.x + change.width, change.y + change.height};
    v[2].uv0 = Vector2f{change.x + change.width, change.y};
    v[3].uv0 = Vector2f{change.x, change.y};
    for (int k = 0; k < 4; ++k)
        v[k].color = top.color;
    const uint16_t b = uint16_t(4 * last);
    const uint16_t quad[6] = {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b};
    dynamic_array<uint16_t>& indices = m_Indices[std::clamp(top.material, 0, int(kMaxMaterials) - 1)];
    indices.insert(indices.end(), quad, quad + 6);
    m_Advances[size_t(last)] = Round(qw);
    m_CursorX += Round(qw);
    m_LineWidth = m_CursorX;
    m_CurrentLineHeight = std::max(m_CurrentLineHeight, qh);
}

bool TextMeshGenerator::Generate()
{
    if (!m_Prepared)
        Prepare();
    if (m_VertexCapacity < 4)
        return m_Fits;
    for (int n = 0; n <= m_CharacterLimit; ++n)
    {
        ApplyFormatChanges(n);
        const char16_t c = n < m_CharacterLimit ? m_Settings.text[n] : u'\n';
        m_CursorPositions[size_t(n)] = Vector2f{m_CursorX, m_CursorY};
        if (c == u'\t')
        {
            if (!AddTab(n))
                return false;
        }
        else if (c == u' ')
            AddSpace(n);
        else if (c == u'\n')
        {
            if (!NewLine(n))
            {
                m_Fits = m_Fits && n == m_CharacterLimit;
                if (!m_Settings.keepGoing)
                    return m_Fits;
            }
        }
        else if (!AddCharacter(n, c))
            return false;
    }
    return m_Fits;
}

bool TextMeshGenerator::AddCharacter(int n, char16_t c)
{
    const TextFormat& top = m_FormatStack.Top();
    // Static fonts have one size and style: overrides are not looked up.
    const bool dynamicFont = m_Font != nullptr && m_Font->IsDynamic();
    const int size = dynamicFont ? top.size : 0;
    const unsigned style = dynamicFont ? unsigned(top.style) : 0u;
    Rectf uv, vert;
    bool flipped = false;
    float advance = 0.0f;
    if (m_Font != nullptr)
    {
        m_Font->GetCharacterRenderInfo(c, size, style, uv, vert, flipped);
        advance = m_Font->GetCharacterAdvance(c, size, style);
    }
    if (m_Settings.pixelCorrect)
    {
        advance = RoundPixel(advance);
        vert.x = RoundPixel(vert.x);
        vert.y = RoundPixel(vert.y);
        vert.width = RoundPixel(vert.width);
        vert.height = RoundPixel(vert.height);
    }
    m_Advances[size_t(n)] = advance;

    if (m_Font != nullptr && !m_Font->m_KerningValues.empty() && m_PreviousChar != -1)
    {
        const Font::KerningPair key{uint16_t(m_PreviousChar), uint16_t(c)};
        const Font::KerningValues& values = m_Font->m_KerningValues;
        auto it = std::lower_bound(values.begin(), values.end(), key,
                                   [](const Font::KerningValues::value_type& e, const Font::KerningPair& k) { return e.first < k; });
        if (it != values.end() && it->first == key)
        {
            float k = it->second;
            if (m_PixelSize != 0 && m_Font->m_FontSize != 0)
            {
                k = k * float(m_PixelSize) / float(m_Font->m_FontSize);
                k = Round(k);
            }
            m_CursorX += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    const float cx = m_CursorX;
    const float cy = m_CursorY;
    TextVertex* v = m_Vertices + 4 * n;
    v[0].position = Vector3f{cx + vert.x, cy - vert.y, 0.0f};
    v[1].position = Vector3f{cx + vert.x + vert.width, cy - vert.y, 0.0f};
    v[2].position = Vector3f{cx + vert.x + vert.width, cy - vert.y - vert.height, 0.0f};
    v[3].position = Vector3f{cx + vert.x, cy - vert.y - vert.height, 0.0f};
    if (!flipped)
    {
        v[0].uv0 = Vector2f{uv.x, uv.y + uv.height};
        v[1].uv0 = Vector2f{uv.x + uv.width, uv.y + uv.height};
        v[2].uv0 = Vector2f{uv.x + uv.width, uv.y};
        v[3].uv0 = Vector2f{uv.x, uv.y};
    }
    else
    {
        v[0].uv0 = Vector2f{uv.x + uv.width, uv.y};
        v[1].uv0 = Vector2f{uv.x + uv.width, uv.y + uv.height};
        v[2].uv0 = Vector2f{uv.x, uv.y + uv.height};
        v[3].uv0 = Vector2f{uv.x, uv.y};
    }
    for (int k = 0; k < 4; ++k)
        v[k].color = top.color;
    m_VertexWritePosition = std::max(m_VertexWritePosition, 4 * n + 4);

    const uint16_t b = uint16_t(4 * n);
    const uint16_t quad[6] = {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b};
    dynamic_array<uint16_t>& indices = m_Indices[std::clamp(top.material, 0, int(kMaxMaterials) - 1)];
    indices.insert(indices.end(), quad, quad + 6);

    m_CurrentLineHeight = std::max(m_CurrentLineHeight, m_LineHeightNeeds[size_t(n)]);

    if (m_Settings.widthLimit > 0.0f && m_CursorX + advance > m_Settings.widthLimit && !WrapLine(n, advance))
    {
        // The glyph that did not fit is dropped.
        indices.resize_uninitialized(indices.size() - 6);
        for (int k = 0; k < 4; ++k)
            v[k].position = Vector3f{cx, cy, 0.0f};
        return false;
    }

    m_WordWidth += advance;
    m_CursorX += advance;
    m_LineWidth += advance + m_PendingSpaceWidth;
    m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;
    m_PreviousChar = c;
    return true;
}

bool TextMeshGenerator::WrapLine(int n, float advance)
{
    (void)advance;
    // A character alone at the start of a line cannot move to another line.
    if (n == m_LineStart)
        return true;
    if (m_WordStart <= m_LineStart)
    {
        // The word fills the line on its own: it breaks before this character.
        m_WordStart = n;
        m_WordWidth = 0.0f;
        m_WordStartX = m_CursorX;
        m_SpaceStartX = m_CursorX;
    }

    float finishedHeight = MaxNeed(m_LineStart, m_WordStart);
    const float newHeight = std::max(m_DefaultLineHeight, MaxNeed(m_WordStart, n + 1));

    if (m_CursorY + finishedHeight + newHeight > m_Settings.heightLimit)
    {
        m_Fits = false;
        if (!m_Settings.keepGoing)
        {
            finishedHeight = std::max(finishedHeight, MaxNeed(m_WordStart, n));
            const float offset = GetLineBaselineOffset(finishedHeight);
            if (offset != 0.0f)
                MoveCharacters(m_LineStart, n, 0.0f, offset);
            m_LineStarts.push_back(m_LineStart);
            m_LineHeights.push_back(finishedHeight);
            AlignLine(m_LineStart, n - m_PendingSpaceCount, m_CursorX - m_PendingSpaceWidth);
            m_MaxLineWidth = std::max(m_MaxLineWidth, m_CursorX);
            m_CursorY += finishedHeight;
            return false;
        }
    }

    const float offset = GetLineBaselineOffset(finishedHeight);
    if (offset != 0.0f)
        MoveCharacters(m_LineStart, m_WordStart, 0.0f, offset);
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(finishedHeight);

    AlignLine(m_LineStart, m_WordStart, m_SpaceStartX);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    m_CursorY += finishedHeight;
    MoveCharacters(m_WordStart, n + 1, -m_WordStartX, finishedHeight);
    m_CursorX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_WordStartX = 0.0f;
    m_CurrentLineHeight = newHeight;
    return true;
}

void TextMeshGenerator::AddSpace(int n)
{
    WriteDegenerateQuad(n);
    const TextFormat& top = m_FormatStack.Top();
    float advance = 0.0f;
    if (m_Font != nullptr)
    {
        const bool dynamicFont = m_Font->IsDynamic();
        advance = m_Font->GetCharacterAdvance(' ', dynamicFont ? top.size : 0, dynamicFont ? unsigned(top.style) : 0u);
    }
    m_Advances[size_t(n)] = advance;
    if (m_PendingSpaceCount == 0)
        m_SpaceStartX = m_CursorX;
    m_PendingSpaceWidth += advance;
    ++m_PendingSpaceCount;
    m_WordStart = n + 1;
    m_WordStartX = m_CursorX + advance;
    m_WordWidth = 0.0f;
    m_CursorX += advance;
}

bool TextMeshGenerator::EndLine(int n, float width, float height)
{
    AlignLine(m_LineStart, n + 1, width);
    const float offset = GetLineBaselineOffset(height);
    if (offset != 0.0f)
        MoveCharacters(m_LineStart, n + 1, 0.0f, offset);
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(height);
    m_MaxLineWidth = std::max(m_MaxLineWidth, width);
    m_CursorY += height;
    // Room for the next line?
    const bool room = m_CursorY + m_LineHeightNeeds[size_t(n)] <= m_Settings.heightLimit;
    if (!room && !m_Settings.keepGoing)
        return false;
    m_CurrentLineHeight = m_DefaultLineHeight;
    m_CursorX = 0.0f;
    m_LineWidth = 0.0f;
    m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;
    m_LineStart = n + 1;
    m_WordStart = n + 1;
    m_WordStartX = 0.0f;
    m_WordWidth = 0.0f;
    m_PreviousChar = -1;
    return room;
}

bool TextMeshGenerator::NewLine(int n)
{
    WriteDegenerateQuad(n);
    m_Advances[size_t(n)] = 0.0f;
    return EndLine(n, m_LineWidth, m_CurrentLineHeight);
}

bool TextMeshGenerator::AddTab(int n)
{
    if (m_PendingSpaceCount == 0)
        m_SpaceStartX = m_CursorX;
    m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;
    const float stop = m_TabWidth > 0.0f ? m_TabWidth * (std::floor(m_CursorX / m_TabWidth) + 1.0f) : m_CursorX;
    if (m_Settings.widthLimit <= 0.0f || stop <= m_Settings.widthLimit)
    {
        WriteDegenerateQuad(n);
        m_Advances[size_t(n)] = stop - m_CursorX;
        m_CursorX = stop;
        m_LineWidth = stop;
        m_WordStart = n + 1;
        m_WordStartX = m_CursorX;
        m_WordWidth = 0.0f;
        return true;
    }
    WriteDegenerateQuad(n);
    m_Advances[size_t(n)] = 0.0f;
    if (!EndLine(n, m_LineWidth, m_CurrentLineHeight))
    {
        m_Fits = false;
        if (!m_Settings.keepGoing)
            return false;
    }
    else if (m_CursorY + m_LineHeightNeeds[size_t(n)] > m_Settings.heightLimit)
        m_Fits = false;
    return true;
}

Rectf TextMeshGenerator::GetBounds() const
{
    float w = m_MaxLineWidth;
    const float h = m_CursorY;
    float x = 0.0f;
    if (m_Settings.pixelCorrect)
        w = RoundPixel(w);
    if (m_Settings.alignment == kCenter)
        x = m_Settings.pixelCorrect ? -RoundPixel(w * 0.5f) : -w * 0.5f;
    else if (m_Settings.alignment == kRight)
        x = -w;
    return Rectf(x, 0.0f, w, h);
}
