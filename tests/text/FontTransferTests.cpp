/*
 * Checks how a Font is written, read back and converted from older layouts. The tests write a
 * font, or a struct that mimics an older layout, to bytes and read them back either directly in
 * the current field order or through a type tree that describes the stored layout. The old-layout
 * structs take only the second path, because their fields differ from the current ones in order,
 * type and version. Grid fonts need two stages: the read adds table entries measured in cells, and
 * AfterLoad, once a texture is assigned, turns them into pixels.
 */
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture2D.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "text/Font.h"
#include <cmath>
#include <limits>

using namespace serializetest;

namespace
{
class FontTransferTest : public SerializeTest
{
protected:
    // Two calls give fonts of equal stored size, which the dynamic-font test relies on when it
    // compares byte counts. Fields that are not set here keep Font's own defaults.
    Font* MakeFont()
    {
        Font* font = Produce<Font>();
        font->SetName("Snow");
        font->m_AsciiStartOffset = 32;
        font->m_LineSpacing = 18.0f;
        font->m_FontSize = 13;
        CharacterInfo glyph;
        glyph.index = 65;
        glyph.uv = Rectf(0.5f, 0.25f, 0.125f, 0.0625f);
        glyph.vert = Rectf(0.0f, -1.0f, 9.0f, -11.0f);
        glyph.width = 8.0f;
        glyph.flipped = true;
        font->m_CharacterRects = {glyph};
        // The pair (65, 86) goes in before (65, 84), so the order after a read shows whether the
        // pairs were sorted.
        font->m_KerningValues = {{{65, 86}, -1.5f}, {{65, 84}, -0.5f}};
        // Five bytes, without the terminating zero. As 5 is not a multiple of 4, the stored form
        // needs padding behind them.
        font->m_FontData.assign("abcde", "abcde" + 5);
        font->m_FontNames = {"Arial", "Helvetica"};
        // The font is its own fallback, which gives a non-null reference without a second object.
        font->m_FallbackFonts = {PPtr<Font>(font->GetInstanceID())};
        font->m_FontRenderingMode = 2;
        return font;
    }
    static std::vector<uint8_t> ToVector(const Bytes& bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }
};

// A stored font of an older layout: the fields of the old grid fonts, an
// explicit stored version, and character entries of version 1.
struct StoredCharacterInfo
{
    unsigned int index = 0;
    Rectf uv;
    // The quad is 9 wide while the stored width is 2, so the value after a read tells which of the
    // two the reader used.
    Rectf vert = Rectf(0.0f, 0.0f, 9.0f, -12.0f);
    float width = 2.0f;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

struct StoredOldFont
{
    // For versions 1 to 3 the set m_GridFont flag makes the read add cells; at version 4 the same
    // flag adds none.
    int version = 3;
    int m_AsciiStartOffset = 32;
    float m_LineSpacing = 10.0f;
    int m_ConvertCase = 0;
    std::vector<StoredCharacterInfo> m_CharacterRects;
    float m_PixelScale = 1.0f;
    bool m_GridFont = true;
    int m_FontCountX = 16;
    int m_FontCountY = 8;
    // Character 65 advances by 0.5 of a cell. With m_AsciiStartOffset 32 it belongs to table entry
    // 65 - 32 = 33.
    std::vector<std::pair<int, float>> m_PerCharacterKerning = {{65, 0.5f}};
    float m_FontSize = 12.7f;

    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Both the bytes and the generated type tree come from this method, so they agree on
        // version and field order. A field moved or renamed here changes the layout the reader is
        // asked to convert.
        transfer.SetVersion(version);
        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_ConvertCase, "m_ConvertCase");
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
        transfer.Transfer(m_PixelScale, "m_PixelScale");
        transfer.Transfer(m_GridFont, "m_GridFont");
        // Pads the one-byte flag so that m_FontCountX starts on a multiple of 4.
        transfer.Align();
        transfer.Transfer(m_FontCountX, "m_FontCountX");
        transfer.Transfer(m_FontCountY, "m_FontCountY");
        transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
        transfer.Transfer(m_FontSize, "m_FontSize");
    }
};

TEST_F(FontTransferTest, AFontRoundTripsThroughTheStreamedAndSafeReads)
{
    Font* font = MakeFont();
    const Bytes bytes = WriteValue(*font);

    Font* read = Produce<Font>();
    // The read returns the bytes it consumed. Equality with the size means that no field was
    // skipped or read twice at the end.
    EXPECT_EQ(ReadValue<false>(*read, bytes), bytes.size());
    EXPECT_STREQ(read->GetName(), "Snow");
    ASSERT_EQ(read->m_CharacterRects.size(), 1u);
    EXPECT_EQ(read->m_CharacterRects[0].vert, font->m_CharacterRects[0].vert);
    EXPECT_TRUE(read->m_CharacterRects[0].flipped);
    EXPECT_EQ(read->m_CharacterRects[0].width, 8.0f);
    // Kerning pairs come back sorted by pair.
    ASSERT_EQ(read->m_KerningValues.size(), 2u);
    EXPECT_EQ(read->m_KerningValues[0].first, Font::KerningPair(65, 84));
    EXPECT_EQ(read->m_FontSize, 13);
    EXPECT_EQ(read->m_FontNames, font->m_FontNames);
    EXPECT_EQ(read->m_FallbackFonts, font->m_FallbackFonts);

    Font* safe = Produce<Font>();
    SafeReadValue(*safe, GenerateTree(*font), bytes);
    EXPECT_EQ(safe->m_LineSpacing, 18.0f); // the current version is not raised
    EXPECT_EQ(safe->m_FontRenderingMode, 2);
    EXPECT_EQ(std::string(safe->m_FontData.begin(), safe->m_FontData.end()), "abcde");
    ASSERT_EQ(safe->m_CharacterRects.size(), 1u);
    EXPECT_EQ(safe->m_CharacterRects[0].width, 8.0f);
}

TEST_F(FontTransferTest, CompoundFieldsAreFoundByNameWhateverTheirStoredTypeName)
{
    Font* font = MakeFont();
    const Bytes bytes = WriteValue(*font);
    TypeTree tree = GenerateTree(*font);
    // Older writers gave these compound fields other type names.
    const struct
    {
        const char* path;
        const char* storedType;
    } renamed[] = {{"m_CharacterRects", "staticvector"},
                   {"m_CharacterRects.Array.data", "CharInfo"},
                   {"m_CharacterRects.Array.data.uv", "Rect"},
                   {"m_Texture", "PPtr<Texture2D>"},
                   {"m_KerningValues", "hash_map"}};
    for (const auto& r : renamed)
    {
        // The dots walk down the tree, and Array.data is the node that describes one array
        // element. Only type names are replaced; field names, order and bytes stay the same, so a
        // field that fails to load can only have been rejected for its type name.
        TypeTreeCursor node = TypeTreeCursor(tree).FindChild(r.path);
        ASSERT_TRUE(node.IsValid()) << r.path;
        tree.SetTypeName(node.GetIndex(), r.storedType);
    }
    Font* safe = Produce<Font>();
    SafeReadValue(*safe, tree, bytes);
    ASSERT_EQ(safe->m_CharacterRects.size(), 1u);
    EXPECT_EQ(safe->m_CharacterRects[0].uv, font->m_CharacterRects[0].uv);
    EXPECT_EQ(safe->m_CharacterRects[0].width, 8.0f);
    EXPECT_EQ(safe->m_KerningValues.size(), 2u);
    EXPECT_EQ(safe->m_Texture.GetInstanceID(), font->m_Texture.GetInstanceID());
}

TEST_F(FontTransferTest, StreamedFormHasItsSizesAndPadding)
{
    Font* empty = Produce<Font>();
    EXPECT_EQ(WriteValue(*empty).size(), 4u + 88u); // empty name, then 88 bytes

    Font* font = Produce<Font>();
    font->m_FontData.assign("abcde", "abcde" + 5);
    font->m_FontSize = 13;
    const Bytes bytes = WriteValue(*font);
    // ... pixel scale, data count 5, "abcde", 3 bytes of padding, 13.0f ...
    const size_t data = 4 + 60 + 4;
    // The extra 8 bytes are the five data bytes and their padding. The data count is already among
    // the 88, since an empty array stores its count too.
    ASSERT_EQ(bytes.size(), 4u + 88u + 8u);
    EXPECT_EQ(std::string(bytes.begin() + data, bytes.begin() + data + 5), "abcde");
    EXPECT_EQ(ToVector(bytes)[data + 5] | ToVector(bytes)[data + 6] | ToVector(bytes)[data + 7], 0);
    float size = 0.0f;
    std::memcpy(&size, bytes.data() + data + 8, 4);
    EXPECT_EQ(size, 13.0f);
}

TEST_F(FontTransferTest, ADynamicFontKeepsItsTableOutOfTheStoredData)
{
    Font* font = MakeFont();
    font->m_ConvertCase = Font::kDynamicFont;
    Font* plain = MakeFont();
    // One entry takes 4 (index) + 16 (uv) + 16 (vert) + 4 (width) + 1 (flipped) + 3 (padding) = 44
    // bytes.
    EXPECT_EQ(WriteValue(*font).size(), WriteValue(*plain).size() - 44u); // count 0, no entry

    // Stored data of a dynamic font that still has an entry.
    Bytes bytes = WriteValue(*plain);
    // The 20 bytes are five fields of four bytes each. Patching the value in place leaves the
    // entry in the bytes, a state that writing a dynamic font does not produce.
    const size_t convertCase = 4 + 4 + 20; // name "Snow", then the sixth field
    const int32_t dynamic = Font::kDynamicFont;
    std::memcpy(bytes.data() + convertCase, &dynamic, 4);

    Font* read = Produce<Font>();
    CharacterInfo mine;
    mine.index = 7;
    read->m_CharacterRects = {mine};
    // The stored entry must still be consumed although it is dropped, or the fields behind it
    // would be read from the wrong offset. The table keeps the entry it had, index 7, and not the
    // stored 65.
    EXPECT_EQ(ReadValue<false>(*read, bytes), bytes.size());
    ASSERT_EQ(read->m_CharacterRects.size(), 1u);
    EXPECT_EQ(read->m_CharacterRects[0].index, 7u);
    EXPECT_TRUE(read->IsDynamic());
}

TEST_F(FontTransferTest, StoredFontSizesAreTruncatedTowardZero)
{
    const struct
    {
        float stored;
        int size;
    } cases[] = {
        {12.7f, 12}, {-3.5f, -3}, {13.0f, 13}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e20f, std::numeric_limits<int>::max()}, {-1e20f, std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontSizeFromStoredFloat(c.stored), c.size) << c.stored;

    StoredOldFont stored;
    stored.version = 4;
    stored.m_GridFont = false;
    Font* font = Produce<Font>();
    SafeReadValue(*font, GenerateTree(stored), WriteValue(stored));
    EXPECT_EQ(font->m_FontSize, 12);
}

TEST_F(FontTransferTest, OlderVersionsAreConvertedByTheSafeRead)
{
    const struct
    {
        int version;
        float lineSpacing;
        // The 129 entries are the one stored entry plus 16 * 8 = 128 cells. Only version 1 has its
        // line spacing raised, from 10 to 11.
        size_t entries;
    } cases[] = {{1, 11.0f, 129}, {2, 10.0f, 129}, {3, 10.0f, 129}, {4, 10.0f, 1}};
    for (const auto& c : cases)
    {
        StoredOldFont stored;
        stored.version = c.version;
        stored.m_CharacterRects.resize(1);
        Font* font = Produce<Font>();
        SafeReadValue(*font, GenerateTree(stored), WriteValue(stored));
        EXPECT_EQ(font->m_LineSpacing, c.lineSpacing) << c.version;
        ASSERT_EQ(font->m_CharacterRects.size(), c.entries) << c.version;
        // Entry 0 is the stored one, so the cells are appended behind it; a cell would have width
        // 1 here.
        EXPECT_EQ(font->m_CharacterRects[0].width, 9.0f); // a version-1 entry: the quad's width
    }
}

TEST_F(FontTransferTest, AGridFontGainsOneEntryPerCell)
{
    StoredOldFont stored;
    Font* font = Produce<Font>();
    SafeReadValue(*font, GenerateTree(stored), WriteValue(stored));
    ASSERT_EQ(font->m_CharacterRects.size(), 128u);
    // The read leaves minus the column count here. The positive scale appears once AfterLoad has a
    // texture to work with.
    EXPECT_EQ(font->m_PixelScale, -16.0f);
    for (size_t i = 0; i < 128; ++i)
    {
        EXPECT_EQ(font->m_CharacterRects[i].index, i);
        EXPECT_EQ(font->m_CharacterRects[i].width, i == 33 ? 0.5f : 1.0f) << i;
    }
    // Cell 0 is the top left one. With 8 rows and v pointing up, its lower edge is at 1 - 1/8 =
    // 0.875; its size is 1/16 by 1/8.
    EXPECT_EQ(font->m_CharacterRects[0].uv, Rectf(0.0f, 0.875f, 0.0625f, 0.125f));
    // Cell 17 is row 1, column 1 (17 - 16), so x is 1/16.
    EXPECT_EQ(font->m_CharacterRects[17].uv.x, 0.0625f);
    EXPECT_EQ(font->m_CharacterRects[0].vert, Rectf(0.0f, 0.0f, 1.0f, -1.0f));
}

TEST_F(FontTransferTest, GridCountsFromDataMustDescribeARealGrid)
{
    const struct
    {
        int x, y;
        // The product alone cannot decide: -4 * -4 is a positive 16, and 65536 * 65536 is 2^32,
        // which wraps to 0 in 32 bits. 256 * 256 = 65536 cells is the largest grid accepted here;
        // 257 * 256 = 65792 adds no entries.
        size_t entries;
    } cases[] = {{0, 8, 0}, {16, 0, 0}, {-4, -4, 0}, {256, 256, 65536}, {257, 256, 0}, {65536, 65536, 0}};
    for (const auto& c : cases)
    {
        StoredOldFont stored;
        stored.m_FontCountX = c.x;
        stored.m_FontCountY = c.y;
        Font* font = Produce<Font>();
        SafeReadValue(*font, GenerateTree(stored), WriteValue(stored));
        EXPECT_EQ(font->m_CharacterRects.size(), c.entries) << c.x << "x" << c.y;
        // The scale is set from the column count even when the grid is refused.
        EXPECT_EQ(font->m_PixelScale, -float(c.x));
        Destroy(font);
    }
}
// A version-3 grid font of 16 × 16 cells over a 256-texel texture: after
// loading, a cell is 16 pixels, and the advances and the line spacing are
// in pixels.
TEST_F(FontTransferTest, AGridFontIsScaledToItsTextureAfterLoading)
{
    StoredOldFont stored;
    stored.m_FontCountY = 16;
    Font* font = Produce<Font>();
    SafeReadValue(*font, GenerateTree(stored), WriteValue(stored));
    ASSERT_EQ(font->m_CharacterRects.size(), 256u);
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(256, 256, kTexFormatAlpha8, 0));
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());
    // The texture has to be assigned before this call, because the cell size comes from it: 256
    // texels / 16 columns = 16 pixels. The line spacing of 10 cells then becomes 160.
    font->AfterLoad(1);
    EXPECT_FLOAT_EQ(font->m_PixelScale, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(font->m_LineSpacing, 160.0f);
    EXPECT_EQ(font->m_CharacterRects[0].vert, Rectf(0.0f, 0.0f, 16.0f, -16.0f));
    EXPECT_FLOAT_EQ(font->m_CharacterRects[0].width, 16.0f);
    EXPECT_FLOAT_EQ(font->m_CharacterRects[33].width, 8.0f); // stored advance 0.5
    // The advance is asked for by character code: 32 less the start offset 32 is entry 0, a full
    // cell.
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance(32, 0, 0), 16.0f);
}

// Without a texture of its own the font shows its material's "_MainTex".
TEST_F(FontTransferTest, WithoutATextureTheMaterialsMainTextureIsUsed)
{
    Font* font = Produce<Font>();
    EXPECT_EQ(font->GetTexture(), nullptr);
    Quarn::Material* material = Produce<Quarn::Material>();
    font->m_DefaultMaterial = PPtr<Quarn::Material>(material->GetInstanceID());
    // A material without a "_MainTex" entry gives null, just as having no material does.
    EXPECT_EQ(font->GetTexture(), nullptr);
    Texture2D* texture = Produce<Texture2D>();
    FastPropertyName name;
    name.Init("_MainTex");
    material->GetSavedProperties().m_TexEnvs[name].m_Texture = PPtr<Texture>(texture->GetInstanceID());
    EXPECT_EQ(font->GetTexture(), texture);
    Texture2D* own = Produce<Texture2D>();
    font->m_Texture = PPtr<Texture>(own->GetInstanceID());
    // The material still has its texture, so this shows that the font's own one takes precedence.
    EXPECT_EQ(font->GetTexture(), own);
}
} // namespace
