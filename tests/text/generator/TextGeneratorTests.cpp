/*
 * Tests text layout in layers: the rich-text parser on its own, then the mesh generator over a
 * static font with round metrics, then dynamic fonts that render real glyphs through FreeType, and
 * last the interface text generator with its best-fit search. Generator tests fill a Settings,
 * call Prepare, then Generate, and read positions, vertices, indices and bounds after that. The
 * fixtures build on one another: each calls its parent's SetUp first if it has its own, and adds a
 * font, a system font's bytes or a generator. Some tests clear the log on purpose, since the
 * static font warns about sizes it does not support.
 */
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Texture2D.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/text/StaticTestFont.h"
#include "text/Font.h"
#include "text/TextGenerator.h"
#include "text/TextMeshGenerator.h"
#include "text/SystemFonts.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

using namespace scenetest;

namespace
{

// ---------------------------------------------------------------------------
// Rich-text markup

struct ParseCase
{
    const char* text;
    // A position is the index of the tag's opening bracket in the full text, markup included. The
    // flags are 1 for b, 2 for i, 4 for color, 8 for size, 16 for material and 32 for quad; a
    // closing change adds 0x8000.
    std::vector<std::pair<int, int>> changes; // (position, flags); empty: no valid tags
};

TEST(RichText, TagsBecomeChangesAndUnbalancedTagsStayText)
{
    // In the color=red case the opening tag covers indices 1 to 11 and b is 12, so the closing tag
    // is at 13. A quad has no closing tag of its own and gets both changes at the same position.
    const ParseCase cases[] = {
        {"<b>x</b>", {{0, 1}, {4, 0x8001}}},
        {"<B>x</b>", {{0, 1}, {4, 0x8001}}},
        {"<b><i>x</i></b>", {{0, 1}, {3, 2}, {7, 0x8002}, {11, 0x8001}}},
        {"a<color=red>b</color>", {{1, 4}, {13, 0x8004}}},
        {"<size=20>x</size>", {{0, 8}, {10, 0x8008}}},
        {"<quad material=1 x=0.5>", {{0, 32 | 16}, {0, 0x8020}}},
        {"<b>x</i>", {}},
        {"<b>x", {}},
        {"x</b>", {}},
        {"<x>", {}},
        {"<color=red", {}},
        {"<br>a < b", {}},
        {"", {}},
    };
    for (const ParseCase& c : cases)
    {
        const std::u16string text = U(c.text);
        FormatChanges changes;
        TextMeshGenerator::ParseRichText(text.data(), int(text.size()), changes);
        // A fatal check, because the loop below indexes both lists with one counter and would run
        // past the expected one if the parser returned more changes.
        ASSERT_EQ(changes.size(), c.changes.size()) << c.text;
        for (size_t i = 0; i < changes.size(); ++i)
        {
            EXPECT_EQ(changes[i].position, c.changes[i].first) << c.text << " #" << i;
            EXPECT_EQ(changes[i].flags, c.changes[i].second) << c.text << " #" << i;
        }
    }
}

TEST(RichText, TagValuesAndLengths)
{
    const std::u16string text = U("<color='lime'>x</color><size=abc>y</size><quad size=20 x=0.25 y=0.5 width=2 height=4>");
    FormatChanges changes;
    TextMeshGenerator::ParseRichText(text.data(), int(text.size()), changes);
    ASSERT_EQ(changes.size(), 6u);
    // The length covers the whole tag: 7 characters up to the equals sign, 6 for the quoted name
    // and 1 for the closing bracket make 14.
    EXPECT_EQ(changes[0].length, 14);
    EXPECT_EQ(changes[0].color, ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(changes[1].length, 8);
    EXPECT_EQ(changes[2].size, 0); // no digits
    EXPECT_EQ(changes[4].flags, kFormatQuad | kFormatSize);
    EXPECT_EQ(changes[4].size, 20);
    EXPECT_FLOAT_EQ(changes[4].x, 0.25f);
    EXPECT_FLOAT_EQ(changes[4].y, 0.5f);
    EXPECT_FLOAT_EQ(changes[4].width, 2.0f);
    EXPECT_FLOAT_EQ(changes[4].height, 4.0f);
    // The closing change of a quad stands for no characters of the text, so it has nothing to
    // skip.
    EXPECT_EQ(changes[5].length, 0);
}

// Short forms double each digit: in #f80, f becomes ff = 255 and 8 becomes 88 = 136. Names ignore
// case. A wrong number of digits, a digit that is not hexadecimal, an unknown name and an empty
// value all give opaque white.
TEST(RichText, Colours)
{
    const std::pair<const char*, ColorRGBA32> cases[] = {
        {"#f80", ColorRGBA32(255, 136, 0, 255)},     {"#ff8800", ColorRGBA32(255, 136, 0, 255)},
        {"#F808", ColorRGBA32(255, 136, 0, 136)},    {"#01020304", ColorRGBA32(1, 2, 3, 4)},
        {"lime", ColorRGBA32(0, 255, 0, 255)},       {"DarkBlue", ColorRGBA32(0, 0, 160, 255)},
        {"#12345", ColorRGBA32(255, 255, 255, 255)}, {"#ggg", ColorRGBA32(255, 255, 255, 255)},
        {"chartreuse", ColorRGBA32(255, 255, 255, 255)}, {"", ColorRGBA32(255, 255, 255, 255)},
    };
    for (const auto& c : cases)
    {
        const std::u16string value = U(c.first);
        EXPECT_EQ(ParseRichTextColor(value.data(), int(value.size())), c.second) << c.first;
    }
}

// ---------------------------------------------------------------------------
// Layout with a static font: every letter advances 10 and is 12 tall, a
// space advances 5, lines are 16 high.

class GeneratorTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        m_Font = Produce<Font>();
        FillStaticTestFont(*m_Font);
    }

    // Stores a pointer into the caller's string, not a copy, so that string has to stay alive as
    // long as the settings are in use. Passing a temporary would leave the pointer dangling.
    TextMeshGenerator::Settings Settings(const std::u16string& text)
    {
        TextMeshGenerator::Settings s;
        s.text = text.data();
        s.length = int(text.size());
        s.font = m_Font;
        return s;
    }

    // Besides one position for each character there is one for the end of the text, so i may equal
    // the text length.
    static Vector2f Pos(const TextMeshGenerator& g, int i) { return g.GetCursorPositions()[size_t(i)]; }

    Font* m_Font = nullptr;
};

// The do-while wrapper turns the two checks into one statement, so the macro can be used like a
// function call, even in an unbraced if. Both checks print the character index on failure.
#define EXPECT_POS(g, i, ex, ey)                        \
    do                                                  \
    {                                                   \
        EXPECT_FLOAT_EQ(Pos(g, i).x, ex) << "char " << i; \
        EXPECT_FLOAT_EQ(Pos(g, i).y, ey) << "char " << i; \
    } while (0)

TEST_F(GeneratorTest, LinesQuadsAndCursorPositions)
{
    const std::u16string text = U("ab\ncd");
    TextMeshGenerator g(Settings(text));
    EXPECT_TRUE(g.Prepare());
    EXPECT_TRUE(g.Generate());
    EXPECT_POS(g, 0, 0.0f, 0.0f);
    EXPECT_POS(g, 1, 10.0f, 0.0f);
    EXPECT_POS(g, 2, 20.0f, 0.0f);
    EXPECT_POS(g, 3, 0.0f, 16.0f);
    EXPECT_POS(g, 5, 20.0f, 16.0f); // end of the text
    ASSERT_EQ(g.GetLineStarts().size(), 2u);
    // Line starts are character indices: the second line begins right after the newline, which is
    // index 2.
    EXPECT_EQ(g.GetLineStarts()[1], 3);
    EXPECT_FLOAT_EQ(g.GetLineHeights()[0], 16.0f);
    const Rectf bounds = g.GetBounds();
    EXPECT_FLOAT_EQ(bounds.width, 20.0f);
    EXPECT_FLOAT_EQ(bounds.height, 32.0f);

    // Character i owns vertices 4i..4i+3; the quad of 'd' (index 4) on line 2.
    EXPECT_EQ(g.GetVertexCount(), 24);
    const TextVertex* v = g.GetVertices() + 16;
    EXPECT_FLOAT_EQ(v[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(v[0].position.y, 16.0f);
    EXPECT_FLOAT_EQ(v[2].position.x, 20.0f);
    EXPECT_FLOAT_EQ(v[2].position.y, 28.0f);
    // The newline and the end of the text own vertices but no indices, so the count is 4 letters ×
    // 6.
    EXPECT_EQ(g.GetIndices(0).size(), 24u); // four glyphs
}

TEST_F(GeneratorTest, AlignmentIgnoresTrailingSpaces)
{
    const std::u16string text = U("ab  \nabcd");
    // alignment, x of 'a' on line 1, x of 'a' on line 2, bounds x
    const struct
    {
        int alignment;
        float first, second, boundsX;
    } cases[] = {{kLeft, 0.0f, 0.0f, 0.0f}, {kCenter, -10.0f, -20.0f, -20.0f}, {kRight, -20.0f, -40.0f, -40.0f}};
    for (const auto& c : cases)
    {
        TextMeshGenerator::Settings s = Settings(text);
        s.alignment = c.alignment;
        TextMeshGenerator g(s);
        g.Prepare();
        g.Generate();
        EXPECT_FLOAT_EQ(Pos(g, 0).x, c.first) << c.alignment;
        EXPECT_FLOAT_EQ(Pos(g, 5).x, c.second) << c.alignment;
        EXPECT_FLOAT_EQ(g.GetBounds().x, c.boundsX) << c.alignment;
        EXPECT_FLOAT_EQ(g.GetBounds().width, 40.0f) << c.alignment;
    }
}

TEST_F(GeneratorTest, WordWrapMovesWordsAndBreaksLongWords)
{
    {
        const std::u16string text = U("aa bb");
        TextMeshGenerator::Settings s = Settings(text);
        s.widthLimit = 35.0f;
        TextMeshGenerator g(s);
        g.Prepare();
        EXPECT_TRUE(g.Generate());
        EXPECT_POS(g, 3, 0.0f, 16.0f);
        EXPECT_POS(g, 4, 10.0f, 16.0f);
        EXPECT_EQ(g.GetLineStarts()[1], 3);
        EXPECT_FLOAT_EQ(g.GetBounds().height, 32.0f);
    }
    {
        // A word longer than the limit breaks before the first character
        // that crosses it.
        const std::u16string text = U("aaaaa");
        TextMeshGenerator::Settings s = Settings(text);
        // Two letters end at 20 and a third would end at 30, so the breaks fall before indices 2
        // and 4 and give three lines.
        s.widthLimit = 25.0f;
        TextMeshGenerator g(s);
        g.Prepare();
        g.Generate();
        EXPECT_POS(g, 1, 10.0f, 0.0f);
        EXPECT_POS(g, 2, 0.0f, 16.0f);
        EXPECT_POS(g, 4, 0.0f, 32.0f);
        EXPECT_EQ(g.GetLineStarts().size(), 3u);
    }
    {
        // A glyph wider than the limit stays alone on its line: no empty lines.
        const std::u16string text = U("ab");
        TextMeshGenerator::Settings s = Settings(text);
        s.widthLimit = 5.0f;
        TextMeshGenerator g(s);
        g.Prepare();
        g.Generate();
        EXPECT_POS(g, 0, 0.0f, 0.0f);
        EXPECT_POS(g, 1, 0.0f, 16.0f);
        // If a break were allowed before the first glyph of a line, the too-wide glyphs would
        // leave empty lines and this count would be higher.
        EXPECT_EQ(g.GetLineStarts().size(), 2u);
    }
}

TEST_F(GeneratorTest, TabsStopAtMultiplesOfTheTabWidth)
{
    // Tab width = space advance 5 × tab size 4 = 20.
    const std::u16string text = U("a\tb\t\tc");
    TextMeshGenerator g(Settings(text));
    g.Prepare();
    g.Generate();
    EXPECT_POS(g, 2, 20.0f, 0.0f); // from 10 to 20
    EXPECT_POS(g, 4, 40.0f, 0.0f); // from 30 to 40
    // The second of the two tabs starts exactly on a stop and still has to advance, by a whole tab
    // width.
    EXPECT_POS(g, 5, 60.0f, 0.0f); // from 40 to 60
}

TEST_F(GeneratorTest, HeightLimitStopsGeneration)
{
    const std::u16string text = U("a\nb\nc");
    TextMeshGenerator::Settings s = Settings(text);
    // The three lines end at 16, 32 and 48, so a limit of 40 leaves room for two.
    s.heightLimit = 40.0f;
    {
        TextMeshGenerator g(s);
        EXPECT_TRUE(g.Prepare());
        EXPECT_FALSE(g.Generate());
        EXPECT_EQ(g.GetLineStarts().size(), 2u);
        EXPECT_EQ(g.GetVertexCount(), 16); // "a\nb\n": 'c' is not written
    }
    {
        // With keepGoing the rest is laid out past the limit, yet Generate still returns false to
        // report that the text does not fit.
        s.keepGoing = true;
        TextMeshGenerator g(s);
        g.Prepare();
        EXPECT_FALSE(g.Generate());
        EXPECT_POS(g, 4, 0.0f, 32.0f);
        EXPECT_EQ(g.GetLineStarts().size(), 3u);
    }
    {
        // Exactly three lines fit: the final line break needs no room after it.
        s.keepGoing = false;
        s.heightLimit = 48.0f;
        TextMeshGenerator g(s);
        g.Prepare();
        // The height test has to be inclusive: 3 × 16 is equal to the limit of 48.
        EXPECT_TRUE(g.Generate());
    }
}

TEST_F(GeneratorTest, RichTextTagsTakeNoSpaceAndPickMaterials)
{
    // Character indices run through the tags: a is 3, the material tag covers 8 to 19, b is 20,
    // and the colour tag starts at 32, which is where the search for c begins.
    const std::u16string text = U("<b>a</b><material=2>b</material><color=#ff0000>c</color>");
    TextMeshGenerator::Settings s = Settings(text);
    s.richText = true;
    TextMeshGenerator g(s);
    g.Prepare();
    g.Generate();
    // The count is the highest material index in use plus one, so material 1 is counted although
    // no glyph uses it.
    EXPECT_EQ(g.GetMaterialCount(), 3);
    EXPECT_FLOAT_EQ(Pos(g, 3).x, 0.0f);  // 'a' after "<b>"
    EXPECT_FLOAT_EQ(Pos(g, 20).x, 10.0f); // 'b' after "<material=2>"
    EXPECT_EQ(g.GetIndices(0).size(), 12u);
    ASSERT_EQ(g.GetIndices(2).size(), 6u);
    // Vertex numbers follow the character index, not the place within the material's list. The
    // quad of b therefore starts at vertex 80 although it is the first and only one for material
    // 2.
    EXPECT_EQ(g.GetIndices(2)[2], 80); // b = 4 × 20
    const size_t c = text.find(u'>', 32) + 1; // 'c'
    EXPECT_EQ(g.GetVertices()[4 * c].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_FLOAT_EQ(g.GetBounds().width, 30.0f);

    // Without rich text the tags are laid out as characters.
    s.richText = false;
    TextMeshGenerator plain(s);
    plain.Prepare();
    plain.Generate();
    // The three characters of the first tag now advance 10 each, which puts a at 30.
    EXPECT_FLOAT_EQ(Pos(plain, 3).x, 30.0f);
}

TEST_F(GeneratorTest, MaterialIndexOfEightOrMoreWarnsAndUsesMaterialZero)
{
    const std::u16string text = U("<material=9>a</material>");
    TextMeshGenerator::Settings s = Settings(text);
    s.richText = true;
    TextMeshGenerator g(s);
    g.Prepare();
    g.Generate();
    // The index 9 is reported once and the glyph is kept: its six indices land in the list of
    // material 0, and the material count stays at 1.
    EXPECT_EQ(CountLog("Only 8 materials are allowed per TextMesh."), 1);
    EXPECT_EQ(g.GetMaterialCount(), 1);
    EXPECT_EQ(g.GetIndices(0).size(), 6u);
}

TEST_F(GeneratorTest, KerningPairsMoveTheNextCharacter)
{
    // Pairs are ordered: b after a moves by −3, while a after b has no entry and stays where it
    // is.
    m_Font->m_KerningValues = {{{'a', 'b'}, -3.0f}};
    const std::u16string text = U("abab");
    TextMeshGenerator g(Settings(text));
    g.Prepare();
    g.Generate();
    // The cursor position is taken before kerning, at 10, while the glyph itself is placed at 10 −
    // 3 = 7. The width loses 3 for each of the two kerned pairs, 40 − 6 = 34.
    EXPECT_FLOAT_EQ(Pos(g, 1).x, 10.0f);
    EXPECT_FLOAT_EQ(g.GetVertices()[4].position.x, 7.0f);
    EXPECT_FLOAT_EQ(g.GetBounds().width, 34.0f);
}

TEST_F(GeneratorTest, KerningIsScaledToThePixelSizeAndRounded)
{
    m_Font->m_KerningValues = {{{'a', 'b'}, 3.0f}};
    const std::u16string text = U("ab");
    TextMeshGenerator::Settings s = Settings(text);
    s.sizeRatio = 1.5f; // pixel size 24: k × 24 / 16 = 4.5
    for (bool pixelCorrect : {false, true})
    {
        s.pixelCorrect = pixelCorrect;
        TextMeshGenerator g(s);
        g.Prepare();
        g.Generate();
        // The static font's advance stays 10, so just the kerning grows with the size: 10 + 4.5 =
        // 14.5. With pixelCorrect the half is rounded up and gives 15.
        EXPECT_FLOAT_EQ(g.GetVertices()[4].position.x, pixelCorrect ? 15.0f : 14.5f);
    }
    ClearLog(); // the static font refuses the larger size
}

TEST_F(GeneratorTest, QuadTagPlacesItsImageAtTheAscent)
{
    m_Font->m_Ascent = 12.0f;
    const std::u16string text = U("<quad x=0.25 y=0.5 width=0.125 height=0.25>A");
    // Index of A, the character right after the tag. The image's quad is stored under the tag's
    // last character, tag − 1.
    const int tag = int(text.size()) - 1;
    TextMeshGenerator::Settings s = Settings(text);
    s.richText = true;
    TextMeshGenerator g(s);
    g.Prepare();
    g.Generate();
    // Height 12 (the ascent at the font's own size), width 12 × 0.125 / 0.25.
    const TextVertex* quad = g.GetVertices() + 4 * (tag - 1);
    const Vector3f corners[] = {{0, 0, 0}, {6, 0, 0}, {6, 12, 0}, {0, 12, 0}};
    // The v axis runs against y: the top corners take 0.5 + 0.25 = 0.75 and the bottom ones 0.5.
    // Across, u goes from 0.25 to 0.25 + 0.125 = 0.375.
    const Vector2f uvs[] = {{0.25f, 0.75f}, {0.375f, 0.75f}, {0.375f, 0.5f}, {0.25f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quad[i].position, corners[i]) << i;
        EXPECT_EQ(quad[i].uv0, uvs[i]) << i;
    }
    // A starts where the image, 6 wide, ends; its own 10 bring the total width to 16.
    EXPECT_FLOAT_EQ(Pos(g, tag).x, 6.0f);
    EXPECT_FLOAT_EQ(g.GetBounds().width, 16.0f);
}

// The second line is 30 for ABC, 5 for the space and 10 for D, 45 in all. Its centred start of
// −22.5 shows that half pixels are kept when pixelCorrect is off.
TEST_F(GeneratorTest, CentreAndRightBoundsWithoutPixelCorrect)
{
    const std::u16string text = U("AB\nABC D");
    TextMeshGenerator::Settings s = Settings(text);
    s.pixelCorrect = false;
    const std::pair<int, Rectf> cases[] = {
        {kLeft, Rectf(0, 0, 45, 32)}, {kCenter, Rectf(-22.5f, 0, 45, 32)}, {kRight, Rectf(-45, 0, 45, 32)}};
    for (const auto& c : cases)
    {
        s.alignment = c.first;
        TextMeshGenerator g(s);
        g.Prepare();
        g.Generate();
        const Rectf b = g.GetBounds();
        // Compared as one tuple, so a failure prints all four values of the rectangle together.
        EXPECT_EQ(std::make_tuple(b.x, b.y, b.width, b.height),
                  std::make_tuple(c.second.x, c.second.y, c.second.width, c.second.height))
            << c.first;
        // Each line is centred on 0 or ends at 0.
        const float firstLineStart = g.GetVertices()[0].position.x;
        EXPECT_FLOAT_EQ(firstLineStart, c.first == kLeft ? 0.0f : c.first == kCenter ? -10.0f : -20.0f) << c.first;
    }
}

// A size tag of 0 or less takes the generator's size; a negative size never
// reaches the font or the line heights.
TEST_F(GeneratorTest, SizeTagsOfZeroOrLessUseTheGeneratorSize)
{
    for (const char* tagged : {"<size=0>a</size>", "<size=-5>a</size>"})
    {
        const std::u16string text = U(tagged);
        TextMeshGenerator::Settings s = Settings(text);
        s.richText = true;
        TextMeshGenerator g(s);
        g.Prepare();
        g.Generate();
        // Read after the run: the change list then holds the size in force, 16, and no longer the
        // 0 or −5 written in the tag.
        EXPECT_EQ(g.GetFormatChanges()[0].size, 16) << tagged;
        EXPECT_FLOAT_EQ(g.GetDefaultLineHeight(), 16.0f) << tagged;
        EXPECT_FLOAT_EQ(g.GetBounds().height, 16.0f) << tagged;
        EXPECT_FLOAT_EQ(g.GetBounds().width, 10.0f) << tagged;
    }
    ClearLog();
}

// With a text height of 10 in a rectangle 50 high, the middle row starts at 20 + (50 − 10) / 2 =
// 40 and the lower one at 20 + 50 − 10 = 60. In x the offset is just the left edge, centre or
// right edge, because aligned lines are already centred on 0 or end at 0. Anchor 9 gives no
// offset, not even the rectangle's origin.
TEST_F(GeneratorTest, AnchorOffsets)
{
    const Rectf rect(10.0f, 20.0f, 100.0f, 50.0f);
    const std::pair<int, Vector2f> cases[] = {
        {kUpperLeft, {10.0f, 20.0f}},   {kMiddleCenter, {60.0f, 40.0f}}, {kLowerRight, {110.0f, 60.0f}},
        {kUpperCenter, {60.0f, 20.0f}}, {9, {0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        const Vector2f offset = CalcTextAnchorOffset(c.first, true, 10.0f, rect);
        EXPECT_FLOAT_EQ(offset.x, c.second.x) << c.first;
        EXPECT_FLOAT_EQ(offset.y, c.second.y) << c.first;
    }
}

TEST_F(GeneratorTest, LongTextIsCutAt16382Characters)
{
    const std::u16string text(20000, u'a');
    TextMeshGenerator g(Settings(text));
    g.Prepare();
    g.Generate();
    EXPECT_EQ(CountLog("String too long for TextMeshGenerator. Cutting off characters."), 1);
    EXPECT_EQ(g.GetCharacterLimit(), 16382);
    // With the end of the text the limit allows (16382 + 1) × 4 = 65532 vertices, so a vertex
    // number still fits into 16 bits.
    EXPECT_LE(g.GetVertexCount(), 65532);
}

TEST_F(GeneratorTest, StaticFontOverridesAreRefused)
{
    Rectf uv, vert;
    bool flipped = false;
    EXPECT_TRUE(m_Font->GetCharacterRenderInfo('a', 16, 0, uv, vert, flipped)); // its own size counts as 0
    EXPECT_EQ(CountLog("Font size and style overrides are only supported for dynamic fonts."), 0);
    // A foreign size or style is reported once and then ignored: the advance is still the one the
    // font has at its own size.
    EXPECT_FLOAT_EQ(m_Font->GetCharacterAdvance('a', 20, 1), 10.0f);
    EXPECT_EQ(CountLog("Font size and style overrides are only supported for dynamic fonts."), 1);
    EXPECT_FALSE(m_Font->GetCharacterRenderInfo(0x4E00, 0, 0, uv, vert, flipped));

    m_Font->m_ConvertCase = 2;
    EXPECT_EQ(m_Font->CharacterToIndex('A'), m_Font->CharacterToIndex('a'));
}

// ---------------------------------------------------------------------------
// Dynamic fonts over FreeType with a system font found through fontconfig.

class DynamicFontTest : public GeneratorTest
{
protected:
    // The old capabilities are saved before the point where a test may be skipped. GTEST_SKIP
    // returns from SetUp but TearDown still runs, and without the saved values it would write back
    // 0 and false.
    void SetUp() override
    {
        GeneratorTest::SetUp();
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        m_SavedCPUImage = GetGraphicsCaps().fontTexturesUseCPUImage;
        GetGraphicsCaps().maxTextureSize = 4096;
        // The glyphs are read back from the texture's CPU image.
        GetGraphicsCaps().fontTexturesUseCPUImage = true;
        m_Path = GetSystemFontPath("DejaVu Sans", false, false);
        if (m_Path.empty())
            GTEST_SKIP() << "no DejaVu Sans font installed";
        std::ifstream file(m_Path, std::ios::binary);
        m_Bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The capabilities outlive the fixture, so changed values would leak into later tests. Tests
    // here lower maxTextureSize further and rely on this to restore it.
    void TearDown() override
    {
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
        GetGraphicsCaps().fontTexturesUseCPUImage = m_SavedCPUImage;
        GeneratorTest::TearDown();
    }

    // The fields have to be set before AfterLoad, which loads the font from them and reports bad
    // data. Without data the font depends on finding its faces in the system by name.
    Font* MakeDynamicFont(int fontSize, bool withData = true)
    {
        Font* font = Produce<Font>();
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontSize = fontSize;
        font->m_FontNames = {"DejaVu Sans"};
        if (withData)
            font->m_FontData.assign(m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
        font->m_Texture = Produce<Texture2D>();
        font->AfterLoad(0);
        return font;
    }

    // The texels of a font's glyph texture (Alpha8, row 0 first).
    static const uint8_t* Texels(const Font& font)
    {
        // Null means there is no texture or no CPU image of it, so callers assert on the result
        // before reading.
        Texture2D* texture = font.GetGlyphTexture();
        return texture != nullptr && texture->GetTexData() != nullptr ? texture->GetTexData()->GetData() : nullptr;
    }

    int m_SavedMaxTextureSize = 0;
    bool m_SavedCPUImage = false;
    std::string m_Path;
    std::string m_Bytes;
};

TEST_F(DynamicFontTest, GlyphMetricsThroughTheFontEngine)
{
    Font* font = MakeDynamicFont(16);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_GT(font->m_Ascent, 10.0f);
    EXPECT_LT(font->m_Ascent, 17.0f);
    EXPECT_GT(font->m_LineSpacing, 16.0f);
    EXPECT_EQ(font->GetPackingCellSize(), 128u); // 8 × 16 rounded up to a power of two

    RenderedGlyph small, large;
    ASSERT_TRUE(font->RenderGlyph('H', 16, 0, small));
    const int smallAdvance = small.advance, smallRows = small.rows;
    ASSERT_TRUE(font->RenderGlyph('H', 32, 0, large));
    // Twice the size gives twice the advance and rows only up to a small tolerance, since both are
    // whole pixels at either size.
    EXPECT_NEAR(large.advance, 2 * smallAdvance, 1);
    EXPECT_NEAR(large.rows, 2 * smallRows, 2);
    EXPECT_NE(large.pixels, nullptr);
    // The glyph's top sits near the baseline's distance from the line top.
    EXPECT_NEAR(large.rect.y, float(large.rows) - font->m_Ascent, 1.0f);

    // A space has an advance and no pixels.
    RenderedGlyph space;
    ASSERT_TRUE(font->RenderGlyph(' ', 16, 0, space));
    EXPECT_GT(space.advance, 0);
    EXPECT_EQ(space.pixels, nullptr);

    // Cached glyphs answer their advance and sit in the texture.
    const std::u16string text = U("Hi H");
    ASSERT_TRUE(font->CacheCharacters(text.data(), int(text.size()), 16, 0, FormatChanges()));
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance('H', 16, 0), float(smallAdvance));
    // Size 0 stands for the font's own size, 16 here, and finds the same cached glyph.
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance('H', 0, 0), float(smallAdvance));
    EXPECT_GT(font->GetCharacterAdvance(' ', 16, 0), 0.0f);
    Rectf uv, vert;
    bool flipped = true;
    ASSERT_TRUE(font->GetCharacterRenderInfo('H', 16, 0, uv, vert, flipped));
    EXPECT_FALSE(flipped);
    // The quad's height is negative; its magnitude is the number of pixel rows.
    EXPECT_FLOAT_EQ(vert.height, -float(smallRows));
    int inked = 0;
    const uint8_t* image = Texels(*font);
    ASSERT_NE(image, nullptr);
    const unsigned w = font->GetTextureWidth();
    // The glyph's first texel row lies at uv.y + uv.height and its first column at uv.x, so the
    // loop counts upwards from there. The threshold of 10 texels is loose: it shows that something
    // was drawn without tying the test to the exact shape.
    const int x0 = int(uv.x * float(w)), y0 = int((uv.y + uv.height) * float(font->GetTextureHeight()));
    for (int y = 0; y < smallRows; ++y)
        for (int x = 0; x < int(uv.width * float(w)); ++x)
            inked += image[size_t(y0 + y) * w + size_t(x0 + x)] != 0;
    EXPECT_GT(inked, 10);

    // Bold widens a regular face; the larger size is cached apart.
    RenderedGlyph bold;
    ASSERT_TRUE(font->RenderGlyph('H', 32, 1, bold));
    EXPECT_GT(bold.width, large.width);
    EXPECT_TRUE(font->HasCharacter(0x4E00)); // any code above 31
    // Size 20 was never cached. Being present at size 16 must not make a glyph count as present at
    // another size.
    EXPECT_FALSE(font->HasCharacterInTexture('H', 20, 0));
}

TEST_F(DynamicFontTest, GeneratedTextWrapsAtWordsWithRealGlyphs)
{
    Font* font = MakeDynamicFont(16);
    const std::u16string text = U("Hello world again");
    TextMeshGenerator::Settings s = Settings(text);
    s.font = font;
    TextMeshGenerator wide(s);
    wide.Prepare();
    ASSERT_TRUE(wide.Generate());
    // Measured rather than written as a constant, because the metrics come from the installed
    // font. Index 11 is the space after the second word, so its position is where that word ends.
    const float helloWorld = Pos(wide, 11).x; // end of "Hello world"
    EXPECT_FLOAT_EQ(Pos(wide, 6).y, 0.0f);

    s.widthLimit = helloWorld + 1.0f;
    TextMeshGenerator g(s);
    g.Prepare();
    ASSERT_TRUE(g.Generate());
    // Line heights are whole pixels, so the font's spacing is rounded the same way before
    // comparing.
    const float lineHeight = std::floor(font->m_LineSpacing + 0.5f);
    EXPECT_FLOAT_EQ(Pos(g, 6).y, 0.0f);   // "world" still fits
    EXPECT_FLOAT_EQ(Pos(g, 12).x, 0.0f);  // "again" starts line 2
    EXPECT_FLOAT_EQ(Pos(g, 12).y, lineHeight);
    EXPECT_FLOAT_EQ(g.GetBounds().height, 2.0f * lineHeight);
    // Glyph quads stand below the line top.
    const TextVertex* h = g.GetVertices();
    EXPECT_GE(h[0].position.y, 0.0f);
    EXPECT_LE(h[2].position.y, lineHeight);
}

TEST_F(DynamicFontTest, SystemFacesByFamilyAndStyleNames)
{
    // No font data: the faces come from the system by family name; "Bold"
    // in a name that is no family is read as the bold style.
    Font* font = MakeDynamicFont(16, false);
    // The names are replaced after AfterLoad, so this relies on the lookup reading m_FontNames at
    // the time of the call. An unknown family must give null, not some substitute face.
    font->m_FontNames = {"No Such Family Bold"};
    EXPECT_EQ(font->FindFaceForCharacter(0, 'A'), nullptr);
    font->m_FontNames = {"DejaVu Sans Bold"};
    FT_FaceRec_* face = font->FindFaceForCharacter(0, 'A');
    ASSERT_NE(face, nullptr);
    RenderedGlyph glyph;
    EXPECT_TRUE(font->RenderGlyph('A', 16, 0, glyph));
    // A code no installed face shows gives no glyph; packing still records it.
    EXPECT_FALSE(font->RenderGlyph(0x10FFF, 16, 0, glyph));
}

TEST_F(DynamicFontTest, BoldOnlyFileAndMonochromeRendering)
{
    const std::string boldPath = GetSystemFontPath("DejaVu Sans", true, false);
    std::ifstream file(boldPath, std::ios::binary);
    // The braces make this a variable; with parentheses the line would declare a function. If no
    // bold file is found, the stream does not open and the string stays empty, which leads to the
    // skip below.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        GTEST_SKIP() << "no bold DejaVu Sans installed";
    Font* font = Produce<Font>();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 16;
    font->m_FontNames = {"DejaVu Sans"};
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font->m_Texture = Produce<Texture2D>();
    font->AfterLoad(0);
    // The file's only face is bold; style 0 is answered by the family's
    // regular entry made from the same bytes, not by the system.
    FT_Face regular = font->FindFace(FontFaceKey("DejaVu Sans", 0));
    ASSERT_NE(regular, nullptr);
    // The bold flag is the evidence: style 0 was requested, so a regular face from the system
    // would not carry it.
    EXPECT_NE(regular->style_flags & FT_STYLE_FLAG_BOLD, 0);

    // Monochrome rendering: two grey levels become 0 and 255.
    font->m_FontRenderingMode = 2;
    RenderedGlyph glyph;
    ASSERT_TRUE(font->RenderGlyph('W', 24, 0, glyph));
    ASSERT_NE(glyph.pixels, nullptr);
    int full = 0;
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
        {
            // Rows are pitch bytes apart, which need not equal the width, so the row offset uses
            // pitch.
            const uint8_t v = glyph.pixels[y * glyph.pitch + x];
            EXPECT_TRUE(v == 0 || v == 255) << int(v);
            full += v == 255;
        }
    // Needed besides the check for two levels, which a completely empty bitmap would pass as well.
    EXPECT_GT(full, 0);
}

TEST_F(DynamicFontTest, BadFontDataAndRenderingModeAreReported)
{
    Font* font = Produce<Font>();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 16;
    font->m_FontData.assign("not a font", "not a font" + 10);
    font->m_Texture = Produce<Texture2D>();
    font->AfterLoad(0);
    // No names were set, so the font reports that and falls back to Arial. The unreadable data
    // gives a separate message, and each is expected exactly once.
    EXPECT_EQ(CountLog("Font does not contain font names!"), 1);
    EXPECT_EQ(CountLog("Failed to load font from memory"), 1);
    EXPECT_EQ(font->m_FontNames, std::vector<std::string>{"Arial"});

    Font* good = MakeDynamicFont(16);
    // An unknown mode is reported but must not stop the glyph from being rendered.
    good->m_FontRenderingMode = 7;
    RenderedGlyph glyph;
    EXPECT_TRUE(good->RenderGlyph('x', 16, 0, glyph));
    EXPECT_EQ(CountLog("Unknown font rendering mode."), 1);
}

TEST_F(DynamicFontTest, PackingPaddingTranspositionAndOverflow)
{
    Font* font = Produce<Font>();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 16;
    // Two empty texels on each side of a glyph, hence the + 4 on both dimensions below.
    font->m_CharacterPadding = 2;
    font->m_FontNames = {"DejaVu Sans"};
    font->m_FontData.assign(m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
    font->m_Texture = Produce<Texture2D>();
    font->AfterLoad(0);

    // '_' is wider than tall: stored transposed.
    RenderedGlyph glyph;
    ASSERT_TRUE(font->RenderGlyph('_', 16, 0, glyph));
    const int width = glyph.width, rows = glyph.rows;
    // The rest of the test depends on a glyph that is wider than tall, so it stops here if the
    // installed font draws the underscore differently.
    ASSERT_LT(rows, width);
    ASSERT_TRUE(font->PackGlyph('_', 16, 0));
    Rectf uv, vert;
    bool flipped = false;
    ASSERT_TRUE(font->GetCharacterRenderInfo('_', 16, 0, uv, vert, flipped));
    EXPECT_TRUE(flipped);
    const float tw = float(font->GetTextureWidth()), th = float(font->GetTextureHeight());
    EXPECT_FLOAT_EQ(uv.width * tw, float(rows + 4));    // stored width = rows, padded
    EXPECT_FLOAT_EQ(-uv.height * th, float(width + 4)); // stored height = width, padded
    EXPECT_FLOAT_EQ(vert.width, float(width + 4));      // the quad stays upright
    // The padding border is empty; the glyph lies inside it.
    const uint8_t* image = Texels(*font);
    ASSERT_NE(image, nullptr);
    // The row is rounded because the float product can come out just below a whole number, and
    // truncation would then start one row too early.
    const int x0 = int(uv.x * tw), y0 = int(std::lround((uv.y + uv.height) * th));
    int border = 0, inside = 0;
    // The bounds are swapped against the upright glyph: the stored image has width + 4 rows of
    // rows + 4 texels each.
    for (int y = 0; y < width + 4; ++y)
        for (int x = 0; x < rows + 4; ++x)
        {
            const bool inner = x >= 2 && x < rows + 2 && y >= 2 && y < width + 2;
            (inner ? inside : border) += image[size_t(y0 + y) * size_t(tw) + size_t(x0 + x)] != 0;
        }
    EXPECT_EQ(border, 0);
    EXPECT_GT(inside, 0);

    // A texture above the device limit is refused and clamped.
    GetGraphicsCaps().maxTextureSize = 1024;
    // Growing does not stop at the device limit, so six steps take the width past 1024.
    // ResetTexture enforces the limit: it returns false when it has to clamp the size, and true on
    // the next call, when the size already fits.
    for (int i = 0; i < 6; ++i)
        font->GrowTexture(16);
    EXPECT_GT(font->GetTextureWidth(), 1024u);
    ClearLog();
    EXPECT_FALSE(font->ResetTexture());
    EXPECT_EQ(CountLog("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                       "single texture. Try using less text or a smaller font size."),
              1);
    EXPECT_EQ(font->GetTextureWidth(), 1024u);
    EXPECT_EQ(font->GetTextureHeight(), 1024u);
    EXPECT_TRUE(font->ResetTexture());
}

TEST_F(DynamicFontTest, FullTextureIsRebuiltWithTheCharactersInUse)
{
    // Lowered before the font exists, so that the small limit already applies when its texture is
    // first set up.
    GetGraphicsCaps().maxTextureSize = 256;
    Font* font = MakeDynamicFont(64);
    // Many large glyphs do not fit 256 × 256: the cache rebuilds, then gives up.
    std::u16string text;
    for (char16_t c = 'A'; c <= 'Z'; ++c)
        text.push_back(c);
    for (char16_t c = 'a'; c <= 'z'; ++c)
        text.push_back(c);
    for (char16_t c = '0'; c <= '9'; ++c)
        text.push_back(c);
    // The 62 characters share 256 × 256 = 65536 texels, about 1057 each or roughly 32 × 32, which
    // is too little at size 64.
    EXPECT_FALSE(font->CacheCharacters(text.data(), int(text.size()), 64, 0, FormatChanges()));
    EXPECT_GE(CountLog("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                       "single texture. Try using less text or a smaller font size."),
              1);
    // What fits is kept; the texture stays at the limit and is usable.
    EXPECT_EQ(font->GetTextureWidth(), 256u);
    EXPECT_GT(font->GetCharacterAdvance('A', 64, 0), 0.0f);
    const std::u16string few = U("AB");
    // A failed request must not leave the font unusable: two characters fit, so this one succeeds.
    EXPECT_TRUE(font->CacheCharacters(few.data(), 2, 64, 0, FormatChanges()));
    EXPECT_GT(font->GetCharacterAdvance('A', 64, 0), 0.0f);
}

TEST_F(DynamicFontTest, ATallerLineOfADynamicFontGetsItsBaselineOffset)
{
    Font* font = MakeDynamicFont(16);
    const std::u16string text = U("a<size=32>b</size>");
    TextMeshGenerator::Settings s = Settings(text);
    s.font = font;
    s.richText = true;
    TextMeshGenerator g(s);
    g.Prepare();
    g.Generate();
    // The line is as high as its tallest size; it moves down by
    // ascent × (height / line spacing − 1).
    const float height = std::floor(32.0f * font->m_LineSpacing / 16.0f + 0.5f);
    ASSERT_EQ(g.GetLineHeights().size(), 1u);
    EXPECT_FLOAT_EQ(g.GetLineHeights()[0], height);
    // For example, with a line spacing of 19 and an ascent of 15, the height is 38 and the offset
    // 15 × (38 / 19 − 1) = 15. Index 0, checked below, is the small letter: it has to move down
    // with the rest of the line although its own size is unchanged.
    const float offset = std::floor(font->m_Ascent * (height / font->m_LineSpacing - 1.0f) + 0.5f);
    EXPECT_GT(offset, 0.0f);
    EXPECT_FLOAT_EQ(Pos(g, 0).y, offset);
}

// ---------------------------------------------------------------------------
// The interface text generator. With the static test font a line is as high
// as the pixel size, so a height limit of 12 fits sizes up to 12.

class UITextGeneratorTest : public GeneratorTest
{
protected:
    // The log is cleared before returning, so tests that go through this helper cannot count font
    // warnings afterwards.
    bool Populate(const char* text, const TextGenerator::Settings& settings, Font* font)
    {
        const bool valid = m_Generator.Populate(text, std::strlen(text), font, settings);
        ClearLog(); // the static font refuses the size overrides of best fit
        return valid;
    }
    // Lives for the whole test, so repeated calls reuse one generator and can show what a failed
    // call leaves behind.
    TextGenerator m_Generator{kMemFont};
};

TEST_F(UITextGeneratorTest, BestFitSearchesTheSizeRange)
{
    TextGenerator::Settings s;
    s.bestFit = true;
    s.fontSize = 40;
    s.minimumSize = 10;
    s.maximumSize = 40;
    s.extents = Vector2f(500, 12);
    ASSERT_TRUE(Populate("A", s, m_Font));
    // After the start size come midpoints, rounded down. A size that fails lowers the upper end
    // and one that fits raises the lower end: (10 + 40) / 2 = 25, (10 + 25) / 2 = 17, then 13 and
    // 11, which fits, then (11 + 13) / 2 = 12. The final 12 is the last layout with the size that
    // was found.
    const std::vector<int> tried(m_Generator.GetTriedSizes().begin(), m_Generator.GetTriedSizes().end());
    EXPECT_EQ(tried, (std::vector<int>{40, 25, 17, 13, 11, 12, 12}));
    EXPECT_EQ(m_Generator.GetFontSizeUsedForBestFit(), 12);

    // Not even 11 fits: the last round goes back to the start size.
    s.extents = Vector2f(500, 10.5f);
    ASSERT_TRUE(Populate("A", s, m_Font));
    const std::vector<int> none(m_Generator.GetTriedSizes().begin(), m_Generator.GetTriedSizes().end());
    EXPECT_EQ(none, (std::vector<int>{40, 25, 17, 13, 11, 40}));
    EXPECT_EQ(m_Generator.GetFontSizeUsedForBestFit(), 40);
}

TEST_F(UITextGeneratorTest, HorizontalOverflowNeverWrapsAndBoundsFollowTheText)
{
    TextGenerator::Settings s;
    // AB and its space already reach 25, so the next letter crosses the limit and each pair gets
    // its own line.
    s.extents = Vector2f(25, 100);
    ASSERT_TRUE(Populate("AB CD EF", s, m_Font));
    EXPECT_EQ(m_Generator.GetLines().size(), 3u);
    s.horizontalOverflow = 1;
    ASSERT_TRUE(Populate("AB CD EF", s, m_Font));
    EXPECT_EQ(m_Generator.GetLines().size(), 1u);
    // Without updateBounds the extents are the requested ones, even though the text sticks out.
    // With it the width follows the text, 20 + 5 + 20 + 5 + 20 = 70, and the height stays 100.
    EXPECT_EQ(m_Generator.GetRectExtents(), Vector2f(25, 100));
    s.updateBounds = true;
    ASSERT_TRUE(Populate("AB CD EF", s, m_Font));
    EXPECT_EQ(m_Generator.GetRectExtents(), Vector2f(70, 100));
}

TEST_F(UITextGeneratorTest, MiddleCentreAnchorWithCentredPivotCentresTheText)
{
    TextGenerator::Settings s;
    s.anchor = kMiddleCenter;
    // A pivot of one half puts the origin in the middle of the rectangle, so centred text has
    // equal parts on both sides of 0.
    s.pivot = Vector2f(0.5f, 0.5f);
    s.extents = Vector2f(200, 100);
    ASSERT_TRUE(Populate("AB", s, m_Font));
    const dynamic_array<TextVertex>& v = m_Generator.GetVertices();
    EXPECT_EQ(m_Generator.GetVertexCount(), 12);
    // Line 16 high, glyphs 12: the line spans y 8 .. −8, the text x −10 .. 10.
    EXPECT_EQ(v[0].position, Vector3f(-10, 8, 0));
    // Lower right corner of B: its right edge is at 10, and its bottom lies 12 below the line top,
    // 8 − 12 = −4.
    EXPECT_EQ(v[6].position, Vector3f(10, -4, 0));
    EXPECT_EQ(m_Generator.GetCharacters()[0].cursorPosition, Vector2f(-10, 8));
    EXPECT_EQ(m_Generator.GetCharacters()[1].advance, 10.0f);
    ASSERT_EQ(m_Generator.GetLines().size(), 1u);
    EXPECT_EQ(m_Generator.GetLines()[0].start, 0);
    EXPECT_EQ(m_Generator.GetLines()[0].height, 16);
}

TEST_F(UITextGeneratorTest, NullFontAndVertexDefaults)
{
    TextGenerator::Settings s;
    s.extents = Vector2f(200, 100);
    ASSERT_TRUE(Populate("A", s, m_Font));
    const TextVertex& written = m_Generator.GetVertices()[0];
    EXPECT_EQ(written.normal, Vector3f(0, 0, -1));
    EXPECT_EQ(written.uv1, Vector2f(0, 0));
    EXPECT_EQ(written.tangent, Vector4f(1, 0, 0, -1));

    // Without a font the call fails, marks the generator invalid and leaves the earlier output in
    // place: A and the end of the text make 2 characters and 8 vertices, where six letters would
    // have made 7 and 28.
    EXPECT_FALSE(Populate("ABCDEF", s, nullptr));
    EXPECT_FALSE(m_Generator.IsValid());
    EXPECT_EQ(m_Generator.GetVertices().size(), 8u);
    EXPECT_EQ(m_Generator.GetCharacters().size(), 2u);

    // Growing may move the array, so a reference taken earlier must not be used after this call;
    // the new vertex is looked up again. Added vertices get defaults, here position 0, opaque
    // white and the same tangent as written ones.
    m_Generator.ResizeVertices(12);
    const TextVertex& grown = m_Generator.GetVertices()[11];
    EXPECT_EQ(grown.position, Vector3f(0, 0, 0));
    EXPECT_EQ(grown.color, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(grown.uv0, Vector2f(0, 0));
    EXPECT_EQ(grown.tangent, Vector4f(1, 0, 0, -1));
}
} // namespace
