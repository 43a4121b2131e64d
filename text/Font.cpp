#include "text/Font.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/FastPropertyName.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

int FontSizeFromStoredFloat(float size)
{
    if (std::isnan(size))
        return 0;
    if (size >= 2147483648.0f)
        return INT_MAX;
    if (size <= -2147483648.0f)
        return INT_MIN;
    return int(size);
}

Font::Font(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_FontData(kMemFont), m_FaceData(kMemFont)
{
    m_FreeCorners.insert(Corner{0, 0});
    m_CurrentCorner = m_FreeCorners.begin();
}

Font::~Font() { ReleaseFaces(); }

void Font::ResetToDefaults()
{
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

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
    m_PixelScale = -float(countX);

    std::vector<std::pair<int, float>> perCharacterKerning;
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");

    // Counts come from the data: a grid without cells or larger than any
    // real font texture adds nothing.
    if (countX <= 0 || countY <= 0 || int64_t(countX) * int64_t(countY) > kMaxGridCells)
        return;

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
        const float x = float(column) * cellWidth;
        const float top = 1.0f - float(row) * cellHeight;
        const float y = top - cellHeight;
        const float right = cellWidth + x;
        info.uv = Rectf(x, y, right - x, top - y);
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.width = 1.0f;
        for (const std::pair<int, float>& advance : perCharacterKerning)
            if (int64_t(advance.first) - int64_t(m_AsciiStartOffset) == i)
                info.width = advance.second;
        m_CharacterRects.push_back(info);
    }
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Font)
