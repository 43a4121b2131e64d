#include "files/BuiltinResources.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Texture2D.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/DefaultResources.h"
#include "tests/support/TempFolder.h"
#include "tests/text/GlyphTextureDevice.h"
#include "text/Font.h"
#include "text/SystemFonts.h"
#include "serialize/DataFaults.h"
#include "text/TextMesh.h"
#include "text/TextMeshGenerator.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
using scenetest::ClearLog;
using scenetest::CountLog;
using scenetest::TakeLog;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Dynamic DejaVu fonts whose glyph textures go to a device that keeps their
// texels; the upload path is the test's choice.
class FontTextureTest : public rendertest::RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().fontTexturesUseCPUImage = false;
        m_Device = QuarnNew<GlyphTextureDevice>(kMemGfxDevice);
        SetGfxDevice(m_Device);
        Texture::InitializeClass();
        m_Bytes = ReadFile(GetSystemFontPath("DejaVu Sans", false, false));
        if (m_Bytes.empty())
            GTEST_SKIP() << "no DejaVu Sans font installed";
    }
    void TearDown() override
    {
        // Objects loaded from files go with the persistent manager.
        GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
        ClearManagerTable();
        RenderTest::TearDown();
        Texture::CleanupClass();
        SetGfxDevice(nullptr);
        m_Device->DeleteDevice();
        GetGraphicsCaps() = m_SavedCaps;
    }

    Font* MakeFont(const std::string& bytes, int fontSize, int padding = 0)
    {
        Font* font = Make<Font>();
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontSize = fontSize;
        font->m_CharacterPadding = padding;
        font->m_FontNames = {"Arial"};
        font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        font->m_Texture = PPtr<Texture>(Make<Texture2D>()->GetInstanceID());
        font->AfterLoad(0);
        return font;
    }
    bool Cache(Font& font, const std::u16string& text, int size = 0)
    {
        FormatChanges changes;
        TextMeshGenerator::ParseRichText(text.data(), int(text.size()), changes);
        return font.CacheCharacters(text.data(), int(text.size()), size, 0, changes);
    }
    int IDOf(const Font& font) const { return font.GetGlyphTexture()->GetTextureID().GetID(); }
    const GlyphTextureDevice::Texels& DeviceTexels(const Font& font) { return m_Device->textures[IDOf(font)]; }
    static bool AllZero(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes)
            if (b != 0)
                return false;
        return true;
    }

    GlyphTextureDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::string m_Bytes;
};

// A glyph's rectangle in texels (x, y of its top row, width, height), from
// its uv rectangle.
struct TexelRect
{
    long x, y, width, height;
};
TexelRect GlyphRect(Font& font, unsigned int character)
{
    Rectf uv, vert;
    bool flipped = false;
    EXPECT_TRUE(font.GetCharacterRenderInfo(character, 0, 0, uv, vert, flipped));
    const float w = float(font.GetTextureWidth()), h = float(font.GetTextureHeight());
    return TexelRect{std::lround(uv.x * w), std::lround((uv.y + uv.height) * h), std::lround(uv.width * w),
                     std::lround(-uv.height * h)};
}

// The sub-image path uploads each glyph's rectangle at its padded position;
// the CPU-image path uploads the whole texture once per caching. The device
// ends up with the same texels either way.
TEST_F(FontTextureTest, BothUploadPathsLeaveTheSameTexels)
{
    const int padding = 2;
    std::vector<uint8_t> texels[2];
    for (int cpuImage = 0; cpuImage < 2; ++cpuImage)
    {
        SCOPED_TRACE(cpuImage);
        GetGraphicsCaps().fontTexturesUseCPUImage = cpuImage != 0;
        Font* font = MakeFont(m_Bytes, 16, padding);
        const int id = IDOf(*font);
        const int fullUploads = m_Device->fullUploads[id];
        m_Device->subUploads.clear();
        ASSERT_TRUE(Cache(*font, u"Hello"));
        if (cpuImage)
        {
            EXPECT_EQ(m_Device->fullUploads[id], fullUploads + 1);
            EXPECT_TRUE(m_Device->subUploads.empty());
            EXPECT_TRUE(font->GetGlyphTexture()->IsReadable());
        }
        else
        {
            EXPECT_EQ(m_Device->fullUploads[id], fullUploads);
            ASSERT_EQ(m_Device->subUploads.size(), 4u); // "l" is packed once
            const char16_t glyphs[] = u"Helo";
            for (int i = 0; i < 4; ++i)
            {
                const GlyphTextureDevice::SubUpload& upload = m_Device->subUploads[size_t(i)];
                const TexelRect rect = GlyphRect(*font, glyphs[i]);
                EXPECT_EQ(upload.id, id);
                EXPECT_EQ(upload.format, kTexFormatAlpha8);
                EXPECT_EQ(upload.colorSpace, 0);
                EXPECT_EQ(upload.x, rect.x + padding) << char(glyphs[i]);
                EXPECT_EQ(upload.y, rect.y + padding) << char(glyphs[i]);
                EXPECT_EQ(upload.width, rect.width - 2 * padding) << char(glyphs[i]);
                EXPECT_EQ(upload.height, rect.height - 2 * padding) << char(glyphs[i]);
            }
        }
        EXPECT_EQ(m_Device->faults, 0);
        texels[cpuImage] = DeviceTexels(*font).bytes;
        EXPECT_FALSE(AllZero(texels[cpuImage]));
    }
    EXPECT_EQ(texels[0], texels[1]);
}

// A reset at the size the texture has keeps the device texture and clears
// it; at a new size the texture is made anew as Alpha8 without mip maps.
TEST_F(FontTextureTest, AResetReinitialisesOnlyANewSizeAndClearsTheTexture)
{
    const struct
    {
        bool cpuImage;
        int sameSizeUploads; // whole uploads of a reset at the same size
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cpuImage);
        GetGraphicsCaps().fontTexturesUseCPUImage = c.cpuImage;
        Font* font = MakeFont(m_Bytes, 16);
        Texture2D* texture = font->GetGlyphTexture();
        const int id = IDOf(*font);
        EXPECT_EQ(texture->IsUnreloadable(), !c.cpuImage);
        ASSERT_TRUE(Cache(*font, u"Hello"));
        ASSERT_FALSE(AllZero(DeviceTexels(*font).bytes));

        const int uploads = m_Device->fullUploads[id];
        ASSERT_TRUE(font->ResetTexture());
        EXPECT_EQ(m_Device->fullUploads[id], uploads + c.sameSizeUploads);
        EXPECT_TRUE(AllZero(DeviceTexels(*font).bytes));
        EXPECT_FALSE(font->HasCharacterInTexture('H', 0, 0));

        ASSERT_TRUE(Cache(*font, u"Hello"));
        font->GrowTexture(16);
        ASSERT_TRUE(font->ResetTexture());
        EXPECT_EQ(texture->GetDataWidth(), 256);
        EXPECT_EQ(texture->GetDataHeight(), 512);
        EXPECT_FALSE(texture->HasMipMap());
        EXPECT_EQ(texture->GetImageCount(), 1);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
        EXPECT_EQ(DeviceTexels(*font).width, 256);
        EXPECT_EQ(DeviceTexels(*font).height, 512);
        EXPECT_TRUE(AllZero(DeviceTexels(*font).bytes));
        if (c.cpuImage)
        {
            const SharedTextureData* image = texture->GetTexData();
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(AllZero(std::vector<uint8_t>(image->GetData(), image->GetData() + 256 * 512)));
        }
        EXPECT_EQ(m_Device->faults, 0);
    }
}

// When the device resources are made again every glyph texture is made
// anew: the texture system never reloads it.
TEST_F(FontTextureTest, ResettingAllFontTexturesMakesTheDeviceTexturesAnew)
{
    Font* font = MakeFont(m_Bytes, 16);
    ASSERT_TRUE(Cache(*font, u"Hello"));
    const int id = IDOf(*font);
    const int uploads = m_Device->fullUploads[id];
    m_Device->textures.erase(id); // what a lost device forgets
    Font::ResetAllFontTextures();
    EXPECT_EQ(m_Device->fullUploads[id], uploads + 1);
    ASSERT_EQ(m_Device->textures.count(id), 1u);
    EXPECT_TRUE(AllZero(DeviceTexels(*font).bytes));
    EXPECT_FALSE(font->HasCharacterInTexture('H', 0, 0));
    ASSERT_TRUE(Cache(*font, u"Hello"));
    EXPECT_FALSE(AllZero(DeviceTexels(*font).bytes));
    EXPECT_EQ(m_Device->faults, 0);
}

// A texture full of entries is rebuilt with what is in use; it grows first
// only when more than 80 % of its entries are needed again. Glyphs larger
// than any texture are not drawn, so each entry reserves just its padded
// square: 25 × 25 texels, 25 to a 128-texel cell, 100 in the texture.
TEST_F(FontTextureTest, AFullTextureGrowsOnlyWhenMostOfItIsInUse)
{
    const int kUndrawable = Font::kMaxTextureSize + 1;
    const struct
    {
        int inUse;
        unsigned height;
    } cases[] = {{90, 512u}, {80, 256u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.inUse);
        TimeManager* time = Make<TimeManager>();
        SetManagerInTable(kTimeManagerSlot, time);
        Font* font = MakeFont(m_Bytes, 16, 12);
        ASSERT_EQ(font->GetPackingCellSize(), 128u);
        std::u16string first;
        for (int i = 0; i < 100; ++i)
            first += char16_t(0x100 + i);
        ASSERT_TRUE(Cache(*font, first, kUndrawable));
        ASSERT_EQ(font->m_CharacterRects.size(), 100u);
        ASSERT_EQ(font->GetTextureHeight(), 256u);

        time->Update(); // a new frame: nothing cached is in use
        std::u16string next;
        for (int i = 0; i < c.inUse; ++i)
            next += char16_t(0x200 + i);
        EXPECT_TRUE(Cache(*font, next, kUndrawable));
        EXPECT_EQ(font->GetTextureWidth(), 256u);
        EXPECT_EQ(font->GetTextureHeight(), c.height);
        EXPECT_EQ(font->m_CharacterRects.size(), size_t(c.inUse));
        EXPECT_TRUE(font->HasCharacterInTexture(0x200, kUndrawable, 0));
        EXPECT_FALSE(font->HasCharacterInTexture(0x100, kUndrawable, 0));
    }
}

// A character of the ASCII table that no face draws gets one entry (and one
// square) until the next reset, however often it is asked for.
TEST_F(FontTextureTest, AnUndrawableAsciiCharacterIsPackedOncePerReset)
{
    Font* font = MakeFont(m_Bytes, 16);
    if (font->FindFaceForCharacter(0, 0x7F) != nullptr)
        GTEST_SKIP() << "an installed font draws U+007F";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Cache(*font, u"\x7F"));
    EXPECT_EQ(font->m_CharacterRects.size(), 1u);
    EXPECT_TRUE(font->HasCharacterInTexture(0x7F, 0, 0));
    EXPECT_EQ(font->GetCharacterAdvance(0x7F, 0, 0), 0.0f);

    ASSERT_TRUE(font->ResetTexture());
    EXPECT_FALSE(font->HasCharacterInTexture(0x7F, 0, 0));
    ASSERT_TRUE(Cache(*font, u"\x7F\x7F"));
    EXPECT_EQ(font->m_CharacterRects.size(), 1u);
}

// Sizes of 0 or less are the font's own; sizes beyond any texture are not
// drawn; the packing cell of huge sizes is computed without wrapping.
TEST_F(FontTextureTest, GlyphSizesAreBounded)
{
    Font* font = MakeFont(m_Bytes, 16);
    RenderedGlyph own, zero, negative, huge;
    ASSERT_TRUE(font->RenderGlyph('A', 16, 0, own));
    const int ownAdvance = own.advance;
    ASSERT_TRUE(font->RenderGlyph('A', 0, 0, zero));
    EXPECT_EQ(zero.advance, ownAdvance);
    ASSERT_TRUE(font->RenderGlyph('A', -3, 0, negative));
    EXPECT_EQ(negative.advance, ownAdvance);
    EXPECT_FALSE(font->RenderGlyph('A', Font::kMaxTextureSize + 1, 0, huge));
    EXPECT_FALSE(font->RenderGlyph('A', INT_MAX, 0, huge));

    // A negative size tag caches the glyph at the font's size.
    ASSERT_TRUE(Cache(*font, u"<size=-5>A</size>"));
    ASSERT_EQ(font->m_CharacterRects.size(), 1u);
    EXPECT_EQ(font->m_CharacterRects[0].size, 0);
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance('A', 0, 0), float(ownAdvance));

    // 4 × size and 8 × font size would wrap in 32 bits: the cell becomes
    // the texture's width instead of staying small.
    for (int size : {1 << 30, INT_MAX})
    {
        Font* grown = MakeFont(m_Bytes, 16);
        grown->GrowTexture(size);
        EXPECT_EQ(grown->GetPackingCellSize(), grown->GetTextureWidth()) << size;
    }
    Font* large = MakeFont(m_Bytes, 16);
    large->m_FontSize = 1 << 29;
    ASSERT_TRUE(large->ResetTexture());
    EXPECT_EQ(large->GetPackingCellSize(), 256u);
}

// A damaged font whose glyph reaches far past its size (one byte of the
// outline of '2' in DejaVu Sans changed, as a damaged default resources file
// had it: the glyph is some 265 pixels tall at size 16) could never be placed
// in a packing cell. It is cached without its pixels at its advance, beside
// the glyphs that fit, and the texture is neither grown nor rebuilt for it.
TEST_F(FontTextureTest, AGlyphNoPackingCellCouldHoldIsCachedWithoutItsPixels)
{
    std::string damaged = m_Bytes;
    const size_t kOutlineByte = 59563;
    ASSERT_GT(damaged.size(), kOutlineByte);
    damaged[kOutlineByte] = char(247);
    Font* font = MakeFont(damaged, 16);
    RenderedGlyph glyph;
    ASSERT_TRUE(font->RenderGlyph('2', 16, 0, glyph));
    if (glyph.rows <= 4 * 16)
        GTEST_SKIP() << "the installed DejaVu Sans keeps that glyph elsewhere";
    const unsigned width = font->GetTextureWidth();
    const unsigned height = font->GetTextureHeight();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Cache(*font, u"12"));
    EXPECT_TRUE(font->HasCharacterInTexture('1', 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('2', 0, 0));
    EXPECT_EQ(font->m_CharacterRects.size(), 2u);
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance('2', 0, 0), float(glyph.advance));
    EXPECT_EQ(font->GetTextureWidth(), width);
    EXPECT_EQ(font->GetTextureHeight(), height);
}

// ---------------------------------------------------------------------------
// The font engine on DejaVu.

TEST_F(FontTextureTest, TheFaceFamilyLeadsTheNamesAndObliqueFacesAreNotShearedAgain)
{
    Font* regular = MakeFont(m_Bytes, 16);
    EXPECT_EQ(regular->m_FontNames, (std::vector<std::string>{"DejaVu Sans", "Arial"}));

    const std::string obliqueBytes = ReadFile(GetSystemFontPath("DejaVu Sans", false, true));
    Font* oblique = MakeFont(obliqueBytes, 16);
    FT_FaceRec_* face = oblique->FindFace(FontFaceKey("DejaVu Sans", 2));
    if (face == nullptr || (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0)
        GTEST_SKIP() << "no oblique DejaVu Sans installed";

    // Italic shears a regular face, widening an upright stroke; an oblique
    // face is drawn as it is.
    RenderedGlyph upright, sheared, obliqueUpright, obliqueItalic;
    ASSERT_TRUE(regular->RenderGlyph('l', 48, 0, upright));
    ASSERT_TRUE(regular->RenderGlyph('l', 48, 2, sheared));
    EXPECT_GT(sheared.width, upright.width + 4);
    ASSERT_TRUE(oblique->RenderGlyph('l', 48, 0, obliqueUpright));
    ASSERT_TRUE(oblique->RenderGlyph('l', 48, 2, obliqueItalic));
    EXPECT_EQ(obliqueItalic.width, obliqueUpright.width);
}

TEST_F(FontTextureTest, SystemFontsAreEnumeratedOnceAndMissesAreRemembered)
{
    // Fonts without bytes of their own find their faces on the system.
    Font* first = MakeFont(std::string(), 16);
    Font* second = MakeFont(std::string(), 16);
    const Font::SystemFontLookupCounts& counts = Font::GetSystemFontLookupCounts();
    const Font::SystemFontLookupCounts before = counts;
    ASSERT_NE(first->FindFace(FontFaceKey("DejaVu Sans", 0)), nullptr);
    ASSERT_NE(first->FindFace(FontFaceKey("DejaVu Sans", 1)), nullptr);
    EXPECT_EQ(counts.pathQueries, before.pathQueries + 2);
    EXPECT_EQ(counts.filesEnumerated, before.filesEnumerated + 2);
    ASSERT_NE(second->FindFace(FontFaceKey("DejaVu Sans", 0)), nullptr);
    ASSERT_NE(second->FindFace(FontFaceKey("DejaVu Sans", 1)), nullptr);
    EXPECT_EQ(counts.pathQueries, before.pathQueries + 2);
    EXPECT_EQ(counts.filesEnumerated, before.filesEnumerated + 2);

    for (Font* font : {first, second, first})
        EXPECT_EQ(font->FindFace(FontFaceKey("Quarn No Such Family", 0)), nullptr);
    EXPECT_EQ(counts.pathQueries, before.pathQueries + 3);
    EXPECT_EQ(counts.filesEnumerated, before.filesEnumerated + 2);
}

TEST_F(FontTextureTest, ACharacterNoFaceHasComesFromTheBuiltinFont)
{
    Font* lacking = MakeFont(std::string(), 16);
    lacking->m_FontNames = {"Quarn No Such Family"};
    RenderedGlyph glyph;
    if (lacking->RenderGlyph('A', 16, 0, glyph))
        GTEST_SKIP() << "a fallback family is installed";

    static int s_BuiltinID;
    s_BuiltinID = MakeFont(m_Bytes, 16)->GetInstanceID();
    GetBuiltinResourceTable().RegisterBuiltinResources(
        [](const std::string&, int64_t localID) { return localID == 10102 ? s_BuiltinID : 0; });
    ASSERT_TRUE(lacking->RenderGlyph('A', 16, 0, glyph));
    EXPECT_NE(glyph.pixels, nullptr);
}

// Modes 0, 1 and 3 render anti-aliased grey levels.
TEST_F(FontTextureTest, GreyRenderingModesAndTheLevelExpansion)
{
    Font* font = MakeFont(m_Bytes, 16);
    for (int mode : {0, 1, 3})
    {
        font->m_FontRenderingMode = mode;
        RenderedGlyph glyph;
        ASSERT_TRUE(font->RenderGlyph('W', 24, 0, glyph)) << mode;
        ASSERT_NE(glyph.pixels, nullptr);
        int partial = 0;
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x)
                partial += glyph.pixels[y * glyph.pitch + x] > 0 && glyph.pixels[y * glyph.pitch + x] < 255;
        EXPECT_GT(partial, 0) << mode;
    }

    const struct
    {
        int levels;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {4, {0, 1, 2, 3}, {0, 85, 170, 255}},
        {2, {0, 1}, {0, 255}},
        {16, {0, 15, 7}, {0, 255, 119}},
        {256, {0, 7, 255}, {0, 7, 255}},
        {1, {0, 1}, {0, 1}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = c.in;
        ExpandGreyLevels(bytes.data(), bytes.size(), c.levels);
        EXPECT_EQ(bytes, c.out) << c.levels;
    }
}

// A text that cannot fit onto the largest texture the device allows: the
// cache rebuilds the texture at its limit and lays every text mesh out again,
// and the text meshes' caching within that rebuild packs what finds room
// without rebuilding once more (each such rebuild laid the text meshes out
// again, inside the last, until the stack ran out). The overflow is said once.
TEST_F(FontTextureTest, ATextMeshWhoseTextCannotFitIsDrawnWithoutTheRestAndNamedOnce)
{
    GetGraphicsCaps().maxTextureSize = 256;
    Font* font = MakeFont(m_Bytes, 48);
    std::string text;
    for (int i = 0; i < 160; ++i)
    {
        const unsigned c = 0x410 + unsigned(i); // Cyrillic letters and more
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    }
    ClearLog();
    TextMesh* labels[2] = {Make<TextMesh>(), Make<TextMesh>()};
    for (TextMesh* label : labels)
    {
        label->ResetToDefaults();
        label->SetFont(PPtr<Font>(font));
    }
    labels[0]->SetText(text);
    labels[1]->SetText(text.substr(40));
    EXPECT_EQ(font->GetTextureWidth(), 256u);
    EXPECT_EQ(font->GetTextureHeight(), 256u);
    EXPECT_GT(font->m_CharacterRects.size(), 0u);
    EXPECT_LE(labels[0]->GetRebuildCount(), 4);
    EXPECT_GE(CountLog("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                       "single texture. Try using less text or a smaller font size."),
              1);
    EXPECT_LE(CountLog("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                       "single texture. Try using less text or a smaller font size."),
              2);
    EXPECT_EQ(CountLog("Damaged data: the font '' whose characters in use do not fit onto its largest texture (256 x "
                       "256); they are drawn without those that find no room"),
              1);
    EXPECT_EQ(m_Device->faults, 0);
}

// A font file whose outline of 'A' is damaged (its contour count far past
// the glyph's data): the face opens, but the glyph does not load. The font's
// own file failing is its damage, said once; 'A' is cached without pixels and
// the other characters are drawn.
TEST_F(FontTextureTest, AGlyphOfTheFontsOwnFileThatDoesNotLoadIsNamedOnce)
{
    auto be16 = [](const std::string& b, size_t at) { return (unsigned(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]); };
    auto be32 = [&](const std::string& b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); };
    // The tables of the file: tag -> offset.
    std::map<std::string, size_t> tables;
    const unsigned count = be16(m_Bytes, 4);
    for (unsigned i = 0; i < count; ++i)
        tables[m_Bytes.substr(12 + 16 * i, 4)] = be32(m_Bytes, 12 + 16 * i + 8);
    ASSERT_TRUE(tables.count("head") && tables.count("loca") && tables.count("glyf"));
    Font* probe = MakeFont(m_Bytes, 16);
    FT_Face face = probe->FindFaceForCharacter(0, 'A');
    ASSERT_NE(face, nullptr);
    const FT_UInt glyph = FT_Get_Char_Index(face, 'A');
    const bool longOffsets = be16(m_Bytes, tables["head"] + 50) != 0;
    const size_t outline = tables["glyf"] + (longOffsets ? be32(m_Bytes, tables["loca"] + 4 * glyph)
                                                         : 2 * size_t(be16(m_Bytes, tables["loca"] + 2 * glyph)));
    std::string damaged = m_Bytes;
    damaged[outline] = '\x7f';
    damaged[outline + 1] = '\xff';

    ClearLog();
    Font* font = MakeFont(damaged, 16);
    RenderedGlyph rendered;
    EXPECT_FALSE(font->RenderGlyph('A', 16, 0, rendered));
    EXPECT_FALSE(font->RenderGlyph('A', 20, 0, rendered));
    EXPECT_TRUE(Cache(*font, u"ABA"));
    EXPECT_TRUE(font->HasCharacterInTexture('A', 0, 0));
    EXPECT_GT(font->GetCharacterAdvance('B', 0, 0), 0.0f);
    int reports = 0;
    std::string report;
    for (const scenetest::LogEntry& entry : TakeLog())
        if (entry.message.rfind("Damaged data: the font '' whose font file (", 0) == 0 && reports++ == 0)
            report = entry.message;
    EXPECT_EQ(reports, 1);
    EXPECT_NE(report.find(" bytes) cannot be read: the outline of U+0041 gave FreeType error "), std::string::npos)
        << report;
}

// ---------------------------------------------------------------------------
// The default data's built-in font.

// The default resources as the data builder writes them, with the fields of
// the built-in font changed before they are read. The font's stored form:
// its name "Arial.ttf", then m_AsciiStartOffset at +16, m_Kerning +20,
// m_LineSpacing +24, m_CharacterSpacing +28, m_CharacterPadding +32,
// m_ConvertCase +36, ..., m_PixelScale +72, the count of m_FontData +76 and
// its bytes from +80; after them m_FontSize, m_Ascent, m_DefaultStyle, one
// font name ("Arial", 12 bytes with its length), the count of fallback fonts (0) and
// m_FontRenderingMode.
class DamagedDefaultFontTest : public FontTextureTest
{
protected:
    void TearDown() override
    {
        FontTextureTest::TearDown();
        ResetDataFaults();
    }
    struct Layout
    {
        size_t start = 0;      // the font's name
        size_t dataSize = 0;   // bytes of m_FontData
        size_t After(size_t offset) const { return start + 80 + dataSize + offset; }
    };

    // Writes the default data, lets the change edit the resources file and
    // answers the built-in font read from it (null on failure).
    Font* LoadDamaged(const std::function<void(std::string& bytes, const Layout& layout)>& change)
    {
        const std::string folder = m_Folder / "Data";
        const ProgramRun made = RunProgram(ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " " + ShellQuote(folder));
        EXPECT_EQ(made.status, 0) << made.output;
        const std::string path = folder + "/quarn default resources";
        std::string bytes = ReadFile(path);
        const std::string fields = std::string("\x09\x00\x00\x00" "Arial.ttf\x00\x00\x00" "\x00\x00\x00\x00"
                                               "\x00\x00\x80\x3f" "\xcd\xcc\xcc\x3d" "\x01\x00\x00\x00"
                                               "\x00\x00\x00\x00" "\xfe\xff\xff\xff",
                                               40);
        Layout layout;
        layout.start = bytes.find(fields);
        EXPECT_NE(layout.start, std::string::npos) << "the built-in font's fields are not where they were";
        EXPECT_EQ(bytes.find(fields, layout.start + 1), std::string::npos);
        if (layout.start == std::string::npos)
            return nullptr;
        uint32_t count = 0;
        std::memcpy(&count, bytes.data() + layout.start + 76, 4);
        layout.dataSize = count;
        change(bytes, layout);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

        ResetDataFaults();
        ClearLog();
        GetPersistentManager()->SetPathRemap("Library/quarn default resources", path.c_str());
        InitializeBuiltinResources();
        return GetBuiltinResourceTable().GetResource<Font>("Arial.ttf");
    }
    static void Put(std::string& bytes, size_t at, const void* value, size_t size)
    {
        bytes.replace(at, size, static_cast<const char*>(value), size);
    }
    static void PutInt(std::string& bytes, size_t at, int32_t value) { Put(bytes, at, &value, 4); }
    static void PutFloat(std::string& bytes, size_t at, float value) { Put(bytes, at, &value, 4); }
    // The reports naming the resources file, and what the first one says.
    std::string DamageReports(int& count)
    {
        const std::string prefix = "The file 'Library/quarn default resources' has ";
        std::string first;
        count = 0;
        for (const scenetest::LogEntry& entry : TakeLog())
            if (entry.message.rfind(prefix, 0) == 0 && count++ == 0)
                first = entry.message.substr(prefix.size());
        return first;
    }

    TempFolder m_Folder;
};

// Every size, count and enumeration of the font that its uses cannot take:
// named in one report that names the file, read as its default, and noted as
// damaged data; the font goes on to draw its text.
TEST_F(DamagedDefaultFontTest, FieldsOutOfTheirRangeAreNamedOnceAndReadAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Font* font = LoadDamaged([&](std::string& bytes, const Layout& at) {
        PutInt(bytes, at.start + 16, INT_MIN);
        PutFloat(bytes, at.start + 20, nan);
        PutFloat(bytes, at.start + 24, inf);
        PutInt(bytes, at.start + 28, -1);
        PutInt(bytes, at.start + 32, INT_MAX);
        PutFloat(bytes, at.start + 72, 0.0f);
        PutFloat(bytes, at.After(4), -inf);
        PutInt(bytes, at.After(8), 0x80);
        PutInt(bytes, at.After(32), 99);
    });
    ASSERT_NE(font, nullptr);
    int reports = 0;
    const std::string report = DamageReports(reports);
    EXPECT_EQ(reports, 1) << report;
    EXPECT_EQ(report, "the font 'Arial.ttf' with values out of their range: m_AsciiStartOffset -2147483648 (-1114111 to "
                      "1114111), m_Kerning nan (a finite number of at most 1e+06), m_LineSpacing inf (a finite number "
                      "of at most 1e+06), m_CharacterSpacing -1 (0 to 4096), m_CharacterPadding 2147483647 (0 to 4096), "
                      "m_PixelScale 0 (a finite number other than 0 of at most 1e+06), m_Ascent -inf (a finite number), "
                      "m_DefaultStyle 128 (0 to 3: bold "
                      "1, italic 2), m_FontRenderingMode 99 (0 to 3); they are read as their defaults");
    EXPECT_EQ(GetDataFaultCount(), 1u);
    EXPECT_EQ(GetFirstDataFault().rfind("the file 'Library/quarn default resources' has the font 'Arial.ttf' with", 0),
              0u);
    EXPECT_EQ(font->m_AsciiStartOffset, 0);
    EXPECT_EQ(font->m_Kerning, 1.0f);
    EXPECT_EQ(font->m_CharacterSpacing, 1);
    EXPECT_EQ(font->m_CharacterPadding, 0);
    EXPECT_EQ(font->m_PixelScale, 0.1f);
    EXPECT_EQ(font->m_DefaultStyle, 0u);
    EXPECT_EQ(font->m_FontRenderingMode, 0);
    // The ascent and line spacing come from the face again.
    EXPECT_GT(font->m_Ascent, 10.0f);
    EXPECT_TRUE(std::isfinite(font->m_LineSpacing));
    ASSERT_TRUE(Cache(*font, u"Hello"));
    EXPECT_GT(font->GetCharacterAdvance('H', 0, 0), 0.0f);
    EXPECT_EQ(CountLog("Unknown font rendering mode."), 0);

    // The font size on its own: a dynamic font rasterises at no size of 0,
    // nor beyond the largest texture; its text lays out without glyphs.
    for (float size : {0.0f, -48.0f, 1e9f, nan})
    {
        SCOPED_TRACE(size);
        GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
        ClearManagerTable();
        RenderTest::TearDown();
        RenderTest::SetUp();
        SetGfxDevice(m_Device);
        Font* sized = LoadDamaged([&](std::string& bytes, const Layout& at) { PutFloat(bytes, at.After(0), size); });
        ASSERT_NE(sized, nullptr);
        EXPECT_NE(DamageReports(reports).find("m_FontSize "), std::string::npos);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(sized->m_FontSize, 0);
        Cache(*sized, u"Hi");
    }
}

// The damaged field that crashed the player: a padding of 1000 texels
// leaves no room for any glyph in the cells a font of size 48 packs into. The
// characters keep their advances without a place on the texture; the text
// lays out without their glyphs, the texture is neither grown nor rebuilt,
// and the font is named once, however often its text is asked for.
TEST_F(DamagedDefaultFontTest, APaddingThatLeavesNoRoomDrawsTheTextWithoutGlyphsAndIsNamedOnce)
{
    for (int padding : {1000, 4096})
    {
        SCOPED_TRACE(padding);
        if (padding != 1000)
        {
            GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
            ClearManagerTable();
            RenderTest::TearDown();
            RenderTest::SetUp();
            SetGfxDevice(m_Device);
        }
        Font* font = LoadDamaged([&](std::string& bytes, const Layout& at) { PutInt(bytes, at.start + 32, padding); });
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->m_CharacterPadding, padding);
        TextMesh* label = Make<TextMesh>();
        label->ResetToDefaults();
        label->SetFont(PPtr<Font>(font));
        label->SetText("Slope 1");
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Cache(*font, u"Hello, slope"));
        EXPECT_GT(font->GetCharacterAdvance('H', 0, 0), 0.0f);
        Rectf uv, vert;
        bool flipped = false;
        EXPECT_TRUE(font->GetCharacterRenderInfo('H', 0, 0, uv, vert, flipped));
        EXPECT_EQ(uv.width, 0.0f);
        EXPECT_EQ(font->GetTextureWidth(), 256u);
        EXPECT_EQ(font->GetTextureHeight(), 256u);
        EXPECT_EQ(label->GetRebuildCount(), 2);
        int reports = 0;
        EXPECT_EQ(DamageReports(reports),
                  "the font 'Arial.ttf' whose spacing 1 and padding " + std::to_string(padding) +
                      " leave no room for a glyph in its 512-texel packing cells; its characters are drawn without "
                      "their glyphs");
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(GetDataFaultCount(), 1u);
    }
}

// The font's own font file, zeroed or random in place: FreeType cannot open
// it. Said as the Part's line and named once as damaged data of the file.
TEST_F(DamagedDefaultFontTest, AFontFileThatCannotBeReadIsNamedOnce)
{
    for (const bool random : {false, true})
    {
        SCOPED_TRACE(random);
        if (random)
        {
            GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
            ClearManagerTable();
            RenderTest::TearDown();
            RenderTest::SetUp();
            SetGfxDevice(m_Device);
        }
        Font* font = LoadDamaged([&](std::string& bytes, const Layout& at) {
            uint32_t state = 12345;
            for (size_t i = 0; i < at.dataSize; ++i)
            {
                state = state * 1103515245u + 12345u;
                bytes[at.start + 80 + i] = random ? char(state >> 24) : '\0';
            }
        });
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(CountLog("Failed to load font from memory"), 1);
        int reports = 0;
        const std::string report = DamageReports(reports);
        EXPECT_EQ(report.rfind("the font 'Arial.ttf' whose font file (", 0), 0u) << report;
        EXPECT_NE(report.find(" bytes) cannot be read: FreeType error "), std::string::npos) << report;
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(GetDataFaultCount(), 1u);
        Cache(*font, u"Hello");
        EXPECT_EQ(GetDataFaultCount(), 1u);
    }
}

TEST_F(FontTextureTest, TheDefaultResourcesHoldADynamicBuiltinFontWithItsTexture)
{
    TempFolder folder;
    const ProgramRun made = UseDefaultResourcesOf(QUARN_MAKE_DATA_PROGRAM, folder / "Data");
    ASSERT_EQ(made.status, 0) << made.output;

    Font* font = GetBuiltinResourceTable().GetResource<Font>("Arial.ttf");
    ASSERT_NE(font, nullptr);
    Texture2D* texture = GetBuiltinResourceTable().GetResource<Texture2D>("Arial.ttf");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(font->IsDynamic());
    // Rasterised at 48 pixels, about the size the game draws its texts.
    EXPECT_EQ(font->m_FontSize, 48);
    EXPECT_EQ(std::string(font->m_FontData.begin(), font->m_FontData.end()),
              ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_EQ(font->m_FontNames, (std::vector<std::string>{"DejaVu Sans", "Arial"}));
    EXPECT_EQ(font->GetGlyphTexture(), texture);
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetDataHeight(), 256);
    EXPECT_GT(font->m_Ascent, 10.0f);

    ASSERT_TRUE(Cache(*font, u"Hello"));
    EXPECT_GT(font->GetCharacterAdvance('H', 0, 0), 0.0f);
    EXPECT_FALSE(AllZero(DeviceTexels(*font).bytes));
    EXPECT_EQ(m_Device->faults, 0);
}
} // namespace
