/*
 * Sets a font's starting values and brings loaded ones into bounds. ReadOldGridFont turns old data
 * that describes a grid of equal cells into entries of m_CharacterRects; a grid it refuses is left
 * as text in m_RefusedGrid for CheckLoadedFields to name. CheckLoadedFields therefore has to run
 * after the reading. It replaces or drops bad values instead of rejecting the font, and gathers
 * what it found into one report.
 */
#include "text/Font.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/FastPropertyName.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "platform/ios/ShownText.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "text/LoadedFieldChecks.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// Converting a float outside int's range is undefined in C++, so NaN and both ends are handled
// before the cast, which drops the fraction: 16.9 gives 16.
int FontSizeFromStoredFloat(float size)
{
    if (std::isnan(size))
        return 0;
    // The bound is 2^31 because INT_MAX itself has no exact float; the largest float below 2^31
    // still fits an int.
    if (size >= 2147483648.0f)
        return INT_MAX;
    if (size <= -2147483648.0f)
        return INT_MIN;
    return int(size);
}

Font::Font(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_FontData(kMemFont), m_FaceData(kMemFont)
{
    // Packing starts from one free corner at the origin. It has to be inserted before begin() is
    // taken, or m_CurrentCorner would not point at an element.
    m_FreeCorners.insert(Corner{0, 0});
    m_CurrentCorner = m_FreeCorners.begin();
}

Font::~Font() { ReleaseFaces(); }

// Only these four fields are set here; others, such as m_PixelScale, keep what they held.
void Font::ResetToDefaults()
{
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

// Compares the keys alone, and the stable sort leaves pairs with the same key in their stored
// order.
void Font::SortKerningValues()
{
    std::stable_sort(m_KerningValues.begin(), m_KerningValues.end(),
                     [](const KerningValues::value_type& a, const KerningValues::value_type& b) { return a.first < b.first; });
}

void Font::ReadOldGridFont(SafeReadVisitor& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;

    int countX = 0;
    int countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    // Set before the grid is judged, so a refused grid changes the scale too.
    m_PixelScale = -float(countX);

    std::vector<std::pair<int, float>> perCharacterKerning;
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");

    // Counts come from the data: a grid without cells or larger than any
    // real font texture adds nothing (and is named after the load).
    if (countX <= 0 || countY <= 0 || int64_t(countX) * int64_t(countY) > kMaxGridCells)
    {
        m_RefusedGrid = std::to_string(countX) + " x " + std::to_string(countY);
        return;
    }

    // The product was bounded in 64 bits above, so it cannot overflow here.
    const int cells = countX * countY;
    const float cellWidth = 1.0f / float(countX);
    const float cellHeight = 1.0f / float(countY);
    m_CharacterRects.reserve(m_CharacterRects.size() + size_t(cells));
    for (int i = 0; i < cells; ++i)
    {
        const int16_t column = int16_t(i % countX);
        const int16_t row = int16_t(i / countX);
        CharacterInfo info;
        info.index = unsigned(i);
        // Rows count down from the top of the texture while v grows upwards. In a 16 x 16 grid,
        // cell 17 is column 1, row 1: x is 0.0625, top 0.9375 and y 0.875.
        const float x = float(column) * cellWidth;
        const float top = 1.0f - float(row) * cellHeight;
        const float y = top - cellHeight;
        const float right = cellWidth + x;
        info.uv = Rectf(x, y, right - x, top - y);
        // Every cell is a unit square hanging down from the line, with an advance of 1 unless a
        // stored pair replaces it.
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.width = 1.0f;
        // Keys are character codes, cells count from m_AsciiStartOffset: with an offset of 32, key
        // 65 sets cell 33. Of several pairs for one cell the last wins. The 64-bit difference
        // keeps extreme stored values from overflowing.
        for (const std::pair<int, float>& advance : perCharacterKerning)
            if (int64_t(advance.first) - int64_t(m_AsciiStartOffset) == i)
                info.width = advance.second;
        m_CharacterRects.push_back(info);
    }
}

namespace
{
bool IsFiniteRect(const Rectf& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
} // namespace

void Font::CheckLoadedFields()
{
    LoadedFieldChecks checks;
    checks.Within("m_AsciiStartOffset", m_AsciiStartOffset, -kMaxCharacterCode, kMaxCharacterCode,
                  "-1114111 to 1114111", 0);
    // -2 a dynamic font, else the case its characters are looked up in (-1
    // and 0 as typed, 1 upper, 2 lower); a font with a font file of its own
    // is a dynamic one.
    checks.Within("m_ConvertCase", m_ConvertCase, -2, 2, "-2 to 2", m_FontData.empty() ? 0 : int(kDynamicFont));
    // Both multiply into every glyph's place.
    checks.Bounded("m_Kerning", m_Kerning, kMaxTextSpacing, "a finite number of at most 1e+06", 1.0f);
    checks.Bounded("m_LineSpacing", m_LineSpacing, kMaxTextSpacing, "a finite number of at most 1e+06", 0.1f);
    // Spacing and padding reserve texels around every packed glyph.
    checks.Within("m_CharacterSpacing", m_CharacterSpacing, 0, kMaxTextureSize, "0 to 4096", 1);
    checks.Within("m_CharacterPadding", m_CharacterPadding, 0, kMaxTextureSize, "0 to 4096", 0);
    // Text meshes scale their layout by it; negative marks a converted grid.
    if (!std::isfinite(m_PixelScale) || m_PixelScale == 0.0f || std::fabs(m_PixelScale) > kMaxTextSpacing)
    {
        checks.Fault("m_PixelScale", LoadedFieldChecks::Text(m_PixelScale),
                     "a finite number other than 0 of at most 1e+06");
        // A grid with 0 columns arrives as -0.0, which compares equal to 0, and leaves with 0.1.
        m_PixelScale = 0.1f;
    }
    // A dynamic font rasterises its glyphs at this size into its texture.
    if (IsDynamic())
        checks.Within("m_FontSize", m_FontSize, 1, kMaxTextureSize, "1 to 4096", 0);
    else
        checks.Within("m_FontSize", m_FontSize, 0, kMaxTextureSize, "0 to 4096", 0);
    checks.Finite("m_Ascent", m_Ascent, 0.0f);
    // The fallback keeps the two known bits: a stored 6 gives 2, italic.
    checks.Within("m_DefaultStyle", m_DefaultStyle, 0, 3, "0 to 3: bold 1, italic 2", m_DefaultStyle & 3u);
    checks.Within("m_FontRenderingMode", m_FontRenderingMode, 0, 3, "0 to 3", 0);
    if (m_FontNames.size() > size_t(kMaxFontNames))
    {
        // Recorded before the resize, while the size still tells how many names were stored.
        checks.Fault("m_FontNames", std::to_string(m_FontNames.size()) + " names", "at most 64, the first kept");
        m_FontNames.resize(size_t(kMaxFontNames));
    }
    if (m_FallbackFonts.size() > size_t(kMaxFallbackFonts))
    {
        checks.Fault("m_FallbackFonts", std::to_string(m_FallbackFonts.size()) + " fonts", "at most 64, the first kept");
        m_FallbackFonts.resize(size_t(kMaxFallbackFonts));
    }
    // Kept so the report can tell how many entries went: 100 before and 97 after are 3 dropped.
    // The entries that stay keep their order.
    const size_t characters = m_CharacterRects.size();
    m_CharacterRects.erase(std::remove_if(m_CharacterRects.begin(), m_CharacterRects.end(),
                                          [](const CharacterInfo& info) {
                                              return !IsFiniteRect(info.uv) || !IsFiniteRect(info.vert) ||
                                                     !std::isfinite(info.width);
                                          }),
                           m_CharacterRects.end());
    if (m_CharacterRects.size() != characters)
        checks.Fault("m_CharacterRects", std::to_string(characters - m_CharacterRects.size()) + " entries",
                     "finite rectangles and advances; dropped");
    const size_t pairs = m_KerningValues.size();
    m_KerningValues.erase(std::remove_if(m_KerningValues.begin(), m_KerningValues.end(),
                                         [](const KerningValues::value_type& pair) { return !std::isfinite(pair.second); }),
                          m_KerningValues.end());
    if (m_KerningValues.size() != pairs)
        checks.Fault("m_KerningValues", std::to_string(pairs - m_KerningValues.size()) + " pairs",
                     "finite advances; dropped");
    if (!m_RefusedGrid.empty())
    {
        checks.Fault("m_FontCountX x m_FontCountY", m_RefusedGrid, "1 to 65536 cells; no cells made");
        // Cleared so that another check of the same font does not report the grid again.
        m_RefusedGrid.clear();
    }
    // The glyphs of a dynamic font are packed into a 2D texture of its own.
    if (IsDynamic())
    {
        // A missing or wrong texture is only reported; m_Texture is left as it is.
        Texture* texture = m_Texture;
        if (texture == nullptr)
            checks.Fault("m_Texture", "none", "a 2D texture for the glyphs");
        else if (!texture->IsDerivedFromClassID(ClassID::Texture2D))
            checks.Fault("m_Texture", ClassNameOfID(texture->GetClassID()), "a 2D texture for the glyphs");
    }
    checks.Report(*this, "the font '" + ios::ShownText(GetName()) + "'");
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Font)
