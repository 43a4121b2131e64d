// The character table of a font and the dynamic glyph texture: lookups,
// caching the glyphs of a text, packing glyphs into cells of the texture,
// growing and rebuilding it.
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Texture2D.h"
#include "render/shaders/FastPropertyName.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/ClassRegistry.h"
#include "scene/TimeManager.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "platform/ios/ShownText.h"
#include "serialize/ObjectDataFaults.h"
#include "text/Font.h"
#include "text/TextMesh.h"
#include "text/TextRenderingModule.h"
#include <algorithm>
#include <cstring>

namespace
{
const char* const kOverrideMessage = "Font size and style overrides are only supported for dynamic fonts.";
// The zero fill of a reset uses a buffer on the stack up to this size.
const size_t kZeroFillStackBytes = 1984;

// The smallest power of two >= factor x size, in 64 bits (sizes come from
// data and rich-text tags), clamped to the largest font texture.
unsigned PackingCellFor(int64_t size, int64_t factor)
{
    const uint64_t wanted = uint64_t(std::max<int64_t>(size, 0)) * uint64_t(factor);
    uint64_t p = 1;
    while (p < wanted && p < Font::kMaxTextureSize)
        p <<= 1;
    return unsigned(p);
}

// Padding and spacing come from data: negative values would make packed
// glyphs overlap, and anything above the texture limit can never fit.
int ClampPackingGap(int value)
{
    return std::clamp(value, 0, int(Font::kMaxTextureSize));
}
} // namespace

int Font::CharacterToIndex(unsigned int character) const
{
    int c = int(character);
    if (m_ConvertCase == 2)
    {
        c = int(int8_t(uint8_t(character & 0xFF)));
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
    }
    else if (m_ConvertCase == 1)
    {
        c = int(int8_t(uint8_t(character & 0xFF)));
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
    }
    return c - m_AsciiStartOffset;
}

bool Font::CharacterLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

bool Font::CheckStaticOverride(int& size, unsigned int& style) const
{
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ReportError(LogModeError, __LINE__, "%s", kOverrideMessage);
        size = 0;
        style = 0;
        return false;
    }
    return true;
}

CharacterInfo* Font::FindCharacter(unsigned int character, int size, unsigned int style)
{
    const unsigned index = unsigned(CharacterToIndex(character));
    if (index < 256 && size == 0 && style == 0)
        return &m_AsciiCharacters[index];
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = int(style);
    auto it = std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), key, &Font::CharacterLess);
    if (it != m_SortedCharacters.end() && !CharacterLess(key, *it))
        return &*it;
    return nullptr;
}

bool Font::GetCharacterRenderInfo(unsigned int character, int size, unsigned int style, Rectf& uv, Rectf& vert,
                                  bool& flipped)
{
    CheckStaticOverride(size, style);
    const CharacterInfo* info = FindCharacter(character, size, style);
    if (info == nullptr || info->index == 0xFFFFFFFFu)
    {
        uv = Rectf();
        vert = Rectf();
        flipped = false;
        return false;
    }
    uv = info->uv;
    vert = info->vert;
    flipped = info->flipped;
    return true;
}

bool Font::HasCharacterInTexture(unsigned int character, int size, unsigned int style)
{
    CheckStaticOverride(size, style);
    const unsigned index = unsigned(CharacterToIndex(character));
    CharacterInfo* info = nullptr;
    if (index < 256 && size == 0 && style == 0)
    {
        // An ASCII entry without advance is present only when packing it
        // was tried since the last reset: a character that cannot be drawn
        // is not packed again (and given another square) on every request.
        if (m_AsciiCharacters[index].width != 0.0f || m_AsciiTried[index])
            info = &m_AsciiCharacters[index];
    }
    else
        info = FindCharacter(character, size, style);
    if (info == nullptr)
        return false;
    info->lastUsedFrame = GetTextFrameCount();
    return true;
}

float Font::GetCharacterAdvance(unsigned int character, int size, unsigned int style)
{
    CheckStaticOverride(size, style);
    const CharacterInfo* info = FindCharacter(character, size, style);
    if (info == nullptr || info->index == 0xFFFFFFFFu)
        return 0.0f;
    return info->width * m_Kerning;
}

bool Font::HasCharacter(unsigned int character)
{
    if (IsDynamic())
        return character > 31;
    return HasCharacterInTexture(character, 0, 0);
}

Texture* Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return texture;
    if (Quarn::Material* material = m_DefaultMaterial)
    {
        FastPropertyName name;
        name.Init("_MainTex");
        const auto& envs = material->GetSavedProperties().m_TexEnvs;
        auto it = envs.find(name);
        if (it != envs.end())
            return it->second.m_Texture;
    }
    return nullptr;
}

float Font::GetFontSizeForLineHeight(float lineHeight) const
{
    if (m_LineSpacing == 0.0f)
        return 0.0f;
    return float(m_FontSize) * lineHeight / m_LineSpacing;
}

void Font::AddCharacterInfo(const CharacterInfo& info)
{
    if (info.index < 256 && info.size == 0 && info.style == 0)
    {
        m_AsciiCharacters[info.index] = info;
        return;
    }
    auto it = std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), info, &Font::CharacterLess);
    if (it != m_SortedCharacters.end() && !CharacterLess(info, *it))
        return;
    m_SortedCharacters.insert(it, info);
}

void Font::RebuildCharacterLookup()
{
    for (CharacterInfo& entry : m_AsciiCharacters)
        entry = CharacterInfo();
    m_AsciiTried.reset();
    m_SortedCharacters.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& entry = m_CharacterRects[i];
        if (entry.index == 0xFFFFFFFFu)
            entry.index = unsigned(i);
        if (entry.index < 256 && entry.size == 0 && entry.style == 0)
            m_AsciiCharacters[entry.index] = entry;
        else
            m_SortedCharacters.push_back(entry);
    }
    // Sorted once rather than inserted one by one (a stored table may be
    // long); of equal keys the first in the list stays, as an insert of a
    // key already present keeps the old entry.
    std::stable_sort(m_SortedCharacters.begin(), m_SortedCharacters.end(), &Font::CharacterLess);
    m_SortedCharacters.erase(std::unique(m_SortedCharacters.begin(), m_SortedCharacters.end(),
                                         [](const CharacterInfo& a, const CharacterInfo& b) {
                                             return !CharacterLess(a, b) && !CharacterLess(b, a);
                                         }),
                             m_SortedCharacters.end());
}

bool Font::TextureCannotGrow() const
{
    const unsigned limit = std::min(unsigned(std::max(GetGraphicsCaps().maxTextureSize, 1)), unsigned(kMaxTextureSize));
    return m_TexWidth >= limit && m_TexHeight >= limit;
}

void Font::CollectCharactersInUse(const char16_t* characters, int count, dynamic_array<char16_t>& chars,
                                  dynamic_array<int>& sizes, dynamic_array<int>& styles)
{
    const int frame = GetTextFrameCount();
    for (int i = 0; i < count; ++i)
    {
        chars.push_back(characters[i]);
        sizes.push_back(-1);
        styles.push_back(-1);
    }
    auto add = [&](const CharacterInfo& entry) {
        if (entry.index == 0xFFFFFFFFu || entry.lastUsedFrame != frame)
            return;
        chars.push_back(char16_t(entry.index + unsigned(m_AsciiStartOffset)));
        sizes.push_back(entry.size);
        styles.push_back(entry.style);
    };
    for (const CharacterInfo& entry : m_AsciiCharacters)
        add(entry);
    for (const CharacterInfo& entry : m_SortedCharacters)
        add(entry);
}

bool Font::CacheCharacters(const char16_t* characters, int count, int size, int style, const FormatChanges& changes)
{
    if (!IsDynamic())
        return true;
    if (GetTexture() == nullptr && !ResetTexture())
        return false;
    if (characters == nullptr || count <= 0)
        return true;

    dynamic_array<char16_t> inUse(kMemFont);
    dynamic_array<int> inUseSizes(kMemFont);
    dynamic_array<int> inUseStyles(kMemFont);
    bool collected = false;
    bool reset = false;
    // Within this font's own rebuilt notification, a text that does not fit
    // once the texture can grow no more is cached without the glyphs that
    // find no room: another reset could hold no more, and would only lay
    // every text out again, inside this one, without end.
    bool overflowed = m_RebuildNesting > 0 && (TextureCannotGrow() || m_RebuildNesting >= kMaxRebuildNesting);
    bool packed = false;
    const char16_t* chars = characters;
    int total = count;
    int largest = 0;

    TextFormat first;
    first.style = style;
    first.color = ColorRGBA32(255, 255, 255, 255);
    first.size = size;

restart:
    TextFormatStack stack(first);
    size_t nextChange = 0;
    for (int c = 0; c < total;)
    {
        while (nextChange < changes.size() && changes[nextChange].position <= c)
        {
            stack.Apply(changes[nextChange]);
            c += changes[nextChange].length;
            ++nextChange;
        }
        if (c >= total)
            break;

        // A size of 0 or less (from a tag or from data) is the font's own.
        int charSize = stack.Top().size > 0 ? stack.Top().size : m_FontSize;
        int charStyle = stack.Top().style;
        if (collected)
        {
            if (inUseSizes[size_t(c)] != -1)
                charSize = inUseSizes[size_t(c)];
            if (inUseStyles[size_t(c)] != -1)
                charStyle = inUseStyles[size_t(c)];
        }
        largest = std::max(largest, charSize);

        const char16_t ch = chars[c];
        bool present = ch < 32 || HasCharacterInTexture(ch, charSize, unsigned(charStyle));
        if (!present && PackGlyph(ch, charSize, charStyle))
            present = packed = true;
        if (present || overflowed)
        {
            // After an overflow a glyph without room stays missing.
            ++c;
            continue;
        }

        // The texture is full: rebuild it with what is in use, larger when
        // most of what it holds is still needed.
        if (collected)
            GrowTexture(largest);
        else
        {
            const int cachedCount = int(m_CharacterRects.size());
            CollectCharactersInUse(characters, count, inUse, inUseSizes, inUseStyles);
            collected = true;
            if (float(inUse.size()) > 0.8f * float(cachedCount))
                GrowTexture(largest);
        }
        if (!ResetTexture())
        {
            // Too large for the device: the texture was clamped to the
            // limit. Start it again at that size and keep what fits.
            if (GetTexture() == nullptr || !ResetTexture())
                return false;
            overflowed = true;
            if (!m_ReportedOverflow)
            {
                m_ReportedOverflow = true;
                ReportObjectDataFault(*this, "the font '" + ios::ShownText(GetName()) +
                                                 "' whose characters in use do not fit onto its largest texture (" +
                                                 std::to_string(m_TexWidth) + " x " + std::to_string(m_TexHeight) +
                                                 "); they are drawn without those that find no room");
            }
        }
        reset = true;
        chars = inUse.data();
        total = int(inUse.size());
        goto restart;
    }

    // Glyphs written into the CPU image reach the device in one upload.
    if (packed && GetGraphicsCaps().fontTexturesUseCPUImage)
        if (Texture2D* texture = GetGlyphTexture())
            texture->UpdateImageDataAndUpload(false, false);

    if (reset)
    {
        ++m_RebuildNesting;
        NotifyTextureRebuilt();
        --m_RebuildNesting;
        if (m_RebuildNesting == 0 && !m_InRebuiltCallback)
        {
            m_InRebuiltCallback = true;
            InvokeTextureRebuiltCallback();
            m_InRebuiltCallback = false;
        }
    }
    return !overflowed;
}

int Font::GetCharacterIndexAtWidth(const char16_t* characters, int count, int size, int style, float width)
{
    CacheCharacters(characters, count, size, style, FormatChanges());
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float advance = GetCharacterAdvance(characters[i], size, unsigned(style));
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return count;
}

void Font::GrowTexture(int size)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, PackingCellFor(size, 4)));
}

bool Font::ResetTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterLookup();

    const unsigned limit = std::min(unsigned(std::max(GetGraphicsCaps().maxTextureSize, 1)), unsigned(kMaxTextureSize));
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        ReportError(LogModeError, __LINE__,
                    "Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                    "single texture. Try using less text or a smaller font size.");
        m_TexWidth = limit;
        m_TexHeight = limit;
        return false;
    }
    Texture2D* texture = GetGlyphTexture();
    if (texture == nullptr)
        return false;

    const bool cpuImage = GetGraphicsCaps().fontTexturesUseCPUImage;
    if (cpuImage)
        texture->SetIsReadable(true);
    else
        texture->SetIsUnreloadable(true);

    // A texture of another size, not on the device yet, or without the
    // Alpha8 image the chosen path writes into is made anew.
    const int width = int(m_TexWidth);
    const int height = int(m_TexHeight);
    const bool sameSize = texture->GetDataWidth() == width && texture->GetDataHeight() == height;
    const bool usableImage = texture->GetTexData() != nullptr ? texture->GetTextureFormat() == kTexFormatAlpha8 : !cpuImage;
    if (!sameSize || !texture->IsUploaded() || !usableImage)
    {
        if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1))
            return false;
        texture->UpdateImageDataAndUpload(false, false);
    }

    // Clear the whole texture.
    if (cpuImage)
    {
        texture->UnshareTextureData();
        std::memset(texture->GetTexData()->GetData(), 0, size_t(width) * size_t(height));
        texture->UpdateImageDataAndUpload(false, false);
    }
    else
    {
        const size_t bytes = size_t(width) * size_t(height);
        uint8_t stackZeros[kZeroFillStackBytes];
        uint8_t* zeros = stackZeros;
        if (bytes > sizeof(stackZeros))
            zeros = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemFont, bytes, 16));
        std::memset(zeros, 0, bytes);
        UploadGlyphPixels(*texture, 0, 0, width, height, zeros);
        if (zeros != stackZeros)
            QUARN_FREE(kMemFont, zeros);
    }

    m_PlacedRects.clear();
    m_FreeCorners.clear();
    m_FreeCorners.insert(Corner{0, 0});
    m_CurrentCorner = m_FreeCorners.begin();
    m_CellIndex = 0;
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, PackingCellFor(m_FontSize, 8)));
    return true;
}

bool Font::IsFree(int x, int y, int w, int h) const
{
    const int64_t cell = m_CellSize;
    if (x < 0 || y < 0 || int64_t(x) + w > cell || int64_t(y) + h > cell)
        return false;
    for (const PackedRect& r : m_PlacedRects)
        if (x < r.x + r.width && r.x < x + w && y < r.y + r.height && r.y < y + h)
            return false;
    return true;
}

Texture2D* Font::GetGlyphTexture() const
{
    Texture* texture = m_Texture;
    if (texture == nullptr || !texture->IsDerivedFromClassID(ClassID::Texture2D))
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

void Font::UploadGlyphPixels(Texture2D& texture, int x, int y, int w, int h, const uint8_t* pixels)
{
    if (!IsGfxDevice())
        return;
    GetGfxDevice().UploadTextureSubData2D(texture.GetTextureID(), pixels, size_t(w) * size_t(h), 0, x, y, w, h,
                                          kTexFormatAlpha8, texture.GetSRGBFlag());
}

void Font::WriteTexturePixels(int x, int y, int w, int h, const uint8_t* pixels)
{
    Texture2D* texture = GetGlyphTexture();
    if (texture == nullptr || pixels == nullptr || w <= 0 || h <= 0)
        return;
    // Only rectangles inside the texture are written.
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    if (x < 0 || y < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
        return;
    if (!GetGraphicsCaps().fontTexturesUseCPUImage)
    {
        UploadGlyphPixels(*texture, x, y, w, h, pixels);
        return;
    }
    texture->UnshareTextureData();
    SharedTextureData* image = texture->GetTexData();
    if (image == nullptr || image->GetFormat() != kTexFormatAlpha8)
        return;
    for (int row = 0; row < h; ++row)
        std::memcpy(image->GetData() + size_t(y + row) * size_t(width) + size_t(x), pixels + size_t(row) * size_t(w),
                    size_t(w));
}

bool Font::PackGlyph(unsigned int character, int size, int style)
{
    RenderedGlyph glyph;
    const bool rendered = RenderGlyph(character, size, style | int(m_DefaultStyle), glyph);
    if (!rendered)
        glyph = RenderedGlyph();

    // Glyphs are stored upright: a glyph wider than tall is transposed.
    int width = glyph.width;
    int rows = glyph.rows;
    bool flipped = false;
    dynamic_array<uint8_t> bitmap(kMemFont);
    if (rendered && glyph.pixels != nullptr)
    {
        bitmap.resize_initialized(size_t(width) * size_t(rows), 0);
        if (rows < width)
        {
            flipped = true;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x)
                    bitmap[size_t(width - 1 - x) * size_t(rows) + size_t(rows - 1 - y)] =
                        glyph.pixels[ptrdiff_t(y) * glyph.pitch + x];
            std::swap(width, rows);
        }
        else
        {
            for (int y = 0; y < rows; ++y)
                std::memcpy(bitmap.data() + size_t(y) * size_t(width), glyph.pixels + ptrdiff_t(y) * glyph.pitch,
                            size_t(width));
        }
    }

    const int p = ClampPackingGap(m_CharacterPadding);
    const int s = ClampPackingGap(m_CharacterSpacing);
    Rectf vert = glyph.rect;
    vert.x -= float(p);
    vert.y += float(p);
    vert.width += float(2 * p);
    vert.height -= float(2 * p);

    int w = width + s + 2 * p;
    int h = rows + s + 2 * p;
    // Cells grow with the sizes in use up to four times the size, within the
    // largest texture. A glyph larger than that (a damaged font's outline can
    // reach far past its size) could never be placed: it is kept without its
    // pixels, so that the text still lays out and the texture is not rebuilt
    // for it again and again.
    const unsigned limit = std::min(unsigned(std::max(GetGraphicsCaps().maxTextureSize, 1)), unsigned(kMaxTextureSize));
    const unsigned reachable = std::max(m_CellSize, std::min(limit, PackingCellFor(size, 4)));
    if (unsigned(w) > reachable || unsigned(h) > reachable)
    {
        bitmap.clear();
        width = rows = 0;
        flipped = false;
        vert = Rectf(glyph.rect.x - float(p), glyph.rect.y + float(p), float(2 * p), -float(2 * p));
        w = s + 2 * p;
        h = s + 2 * p;
    }
    // Spacing and padding that leave no room in the largest cell the font can
    // ever pack into (rebuilding the texture would never make room): the
    // character is kept with its advance but without a place on the
    // texture, so that the text lays out and is drawn without it.
    const unsigned largestCell =
        std::min(limit, std::max({m_CellSize, PackingCellFor(m_FontSize, 8), PackingCellFor(size, 4)}));
    const bool noRoom = unsigned(w) > largestCell || unsigned(h) > largestCell;
    if (noRoom && !m_ReportedNoRoom)
    {
        m_ReportedNoRoom = true;
        ReportObjectDataFault(*this, "the font '" + ios::ShownText(GetName()) + "' whose spacing " + std::to_string(s) +
                                         " and padding " + std::to_string(p) + " leave no room for a glyph in its " +
                                         std::to_string(largestCell) + "-texel packing cells; its characters are "
                                         "drawn without their glyphs");
    }
    // The character's entry, at the end of the table and in the lookup.
    const auto keep = [&](const Rectf& uv, const Rectf& quad, bool isFlipped) {
        CharacterInfo info;
        info.index = character - unsigned(m_AsciiStartOffset);
        info.uv = uv;
        info.vert = quad;
        info.width = float(glyph.advance);
        info.size = size == m_FontSize ? 0 : size;
        info.style = style;
        info.lastUsedFrame = GetTextFrameCount();
        info.flipped = isFlipped;
        m_CharacterRects.push_back(info);
        AddCharacterInfo(info);
        if (info.index < 256 && info.size == 0 && info.style == 0)
            m_AsciiTried.set(info.index);
        return true;
    };
    if (noRoom)
        return keep(Rectf(), Rectf(glyph.rect.x, glyph.rect.y, 0.0f, 0.0f), false);

    std::set<Corner>::iterator used = m_FreeCorners.end();
    for (;;)
    {
        if (m_CurrentCorner == m_FreeCorners.end())
            m_CurrentCorner = m_FreeCorners.begin();
        for (auto it = m_CurrentCorner; it != m_FreeCorners.end() && used == m_FreeCorners.end(); ++it)
            if (IsFree(it->x, it->y, w, h))
                used = it;
        if (used == m_FreeCorners.end() && m_CurrentCorner != m_FreeCorners.begin())
            for (auto it = m_FreeCorners.begin(); it != m_FreeCorners.end() && used == m_FreeCorners.end(); ++it)
                if (IsFree(it->x, it->y, w, h))
                    used = it;
        if (used != m_FreeCorners.end())
            break;

        // This cell is full: go on in the next one.
        ++m_CellIndex;
        const unsigned cells = m_CellSize != 0 ? (m_TexWidth / m_CellSize) * (m_TexHeight / m_CellSize) : 0;
        if (m_CellIndex >= cells)
            return false;
        m_PlacedRects.clear();
        m_FreeCorners.clear();
        m_FreeCorners.insert(Corner{0, 0});
        m_CurrentCorner = m_FreeCorners.begin();
    }

    int x = used->x;
    int y = used->y;
    while (x >= 1 && IsFree(x - 1, y, w, h))
        --x;
    while (y >= 1 && IsFree(x, y - 1, w, h))
        --y;
    m_PlacedRects.push_back(PackedRect{x, y, w, h});
    m_CurrentCorner = std::next(used);
    m_FreeCorners.erase(used);
    m_FreeCorners.insert(Corner{x + w, y});
    m_FreeCorners.insert(Corner{x, y + h});

    const unsigned cellOffset = m_CellIndex * m_CellSize;
    const int X = x + int(cellOffset % m_TexWidth);
    const int Y = y + int(m_CellSize * (cellOffset / m_TexWidth));
    WriteTexturePixels(X + p, Y + p, width, rows, bitmap.data());

    return keep(Rectf(float(X) / float(m_TexWidth), float(Y + rows + 2 * p) / float(m_TexHeight),
                      float(width + 2 * p) / float(m_TexWidth), -float(rows + 2 * p) / float(m_TexHeight)),
                vert, flipped);
}

void Font::NotifyTextureRebuilt()
{
    // Cached layouts point into the old texture: drop them all, then let
    // every text label lay itself out again.
    FlushTextMeshCache();
    std::vector<Object*> labels;
    CollectObjectsOfClassVector(ClassID::TextMesh, &labels, false);
    for (Object* object : labels)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

void Font::InvokeTextureRebuiltCallback()
{
    ScriptingObjectPtr wrapper = GetCachedScriptingObject();
    MonoManager* manager = GetScriptingManagerPtr();
    if (wrapper == nullptr || manager == nullptr)
        return;
    ScriptingMethodPtr method = manager->GetCommonClasses().invokeTextureRebuilt;
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(wrapper);
    invocation.Invoke();
}

void Font::ResetAllFontTextures()
{
    std::vector<Object*> fonts;
    CollectObjectsOfClassVector(Font::kClassID, &fonts, false);
    for (Object* object : fonts)
    {
        Font* font = static_cast<Font*>(object);
        // The device textures are being made again and a glyph texture is
        // never reloaded by the texture system: drop it, so that the reset
        // makes it anew rather than writing into a texture the device lost.
        if (Texture2D* texture = font->IsDynamic() ? font->GetGlyphTexture() : nullptr)
            texture->UnloadFromGfxDevice(true);
        font->ResetTexture();
        font->NotifyTextureRebuilt();
    }
}
