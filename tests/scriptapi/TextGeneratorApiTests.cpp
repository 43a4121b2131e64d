/*
 * Checks the script-side text generator, its settings record, the font wrapper and the character
 * info against a small static font. A test fills a settings record, passes it to Populate with a
 * string, and then reads counts, lists and arrays back from the engine object behind m_Ptr.
 * Populate remembers its last string and settings, so what a call does depends on the calls before
 * it. After Dispose the engine object is gone and access raises a managed exception. The numeric
 * expectations follow from the three-letter text and from values set in the tests themselves.
 */
#include "CoreApiTestSupport.h"
#include "scriptapi/text/TextGeneratorBindings.h"
#include "tests/text/StaticTestFont.h"
#include "text/Font.h"
#include "text/TextGenerator.h"

namespace QE = QuarnEngine;
using sat::Raised;

namespace
{
// Gives each test an engine font filled as a static one, that is, with a fixed set of characters.
class TextGeneratorApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        CoreApiTest::SetUp();
        m_Font = Produce<Font>();
        FillStaticTestFont(*m_Font);
    }
    // Creates the managed object and then runs the constructor that takes a capacity, since
    // allocation alone does not run it.
    QE::TextGenerator* NewGenerator(int capacity)
    {
        auto* generator = static_cast<QE::TextGenerator*>(mrt::ObjectNew(mrt::GetClass<QE::TextGenerator>()));
        generator->ConstructorWithCapacity(capacity);
        return generator;
    }
    // Baseline settings, built anew on every call so that a test can change one field without
    // touching the others. The empty initialiser leaves the rest at zero or false, among them
    // fontSize, pivot, updateBounds and best fit.
    QE::TextGenerationOptions Options()
    {
        QE::TextGenerationOptions o = {};
        o.font = WrapperOf<QE::Font>(m_Font);
        o.color = QE::Color(1, 1, 1, 1);
        o.lineSpacing = 1.0f;
        o.richText = true;
        o.scaleFactor = 1.0f;
        o.resizeTextMinSize = 10;
        o.resizeTextMaxSize = 40;
        o.generationExtents = QE::Vector2(500, 100);
        return o;
    }
    static ::TextGenerator& Engine(QE::TextGenerator* g) { return *static_cast<::TextGenerator*>(g->m_Ptr); }

    Font* m_Font = nullptr;
};

TEST_F(TextGeneratorApiTest, PopulateLaysOutOnlyWhenStringOrSettingsChange)
{
    // The capacity only sizes the lists in advance: room for 0 + 1 characters and four vertices
    // for each of them, while the line list starts at 20.
    QE::TextGenerator* generator = NewGenerator(0);
    EXPECT_EQ(generator->m_Verts->items->Length(), 4);
    EXPECT_EQ(generator->m_Characters->items->Length(), 1);
    EXPECT_EQ(generator->m_Lines->items->Length(), 20);

    mrt::String* text = sat::Str("abc");
    ASSERT_TRUE(generator->Populate(text, Options()));
    // Four vertices per character and one character more than the text has: (3 + 1) * 4 = 16. The
    // characters list below has 4 entries for the same reason, while the visible count stays at 3.
    EXPECT_EQ(generator->get_vertexCount(), 16);
    // Reading the property is what fills the managed list and marks it as current; the flag is
    // checked two lines down.
    EXPECT_EQ(generator->get_verts()->size, 16);
    EXPECT_EQ(generator->get_characterCountVisible(), 3);
    EXPECT_TRUE(generator->m_CachedVerts);
    // Equal settings: no new layout, so the filled list stays current.
    EXPECT_TRUE(generator->Populate(sat::Str("abc"), Options()));
    EXPECT_TRUE(generator->m_CachedVerts);
    // A changed colour is enough for a new layout. It clears the flag, and the vertices read next
    // carry the new colour, with green at 0.
    QE::TextGenerationOptions red = Options();
    red.color = QE::Color(1, 0, 0, 1);
    EXPECT_TRUE(generator->Populate(text, red));
    EXPECT_FALSE(generator->m_CachedVerts);
    EXPECT_EQ(generator->GetVerticesArray()->Items()[0].color.g, 0);
    EXPECT_EQ(generator->get_characters()->size, 4);
    EXPECT_EQ(generator->get_lines()->size, 1);
    EXPECT_EQ(generator->GetLinesArray()->Length(), 1);

    // The text does not fit a height of 1: nothing written, nothing visible.
    QE::TextGenerationOptions flat = Options();
    flat.generationExtents = QE::Vector2(500, 1);
    generator->Populate(text, flat);
    EXPECT_EQ(generator->get_characterCountVisible(), 0);
    // The extents come from the settings, so the height is the requested 1 even though no text was
    // placed.
    EXPECT_EQ(generator->get_rectExtents().m_Height, 1.0f);
}

TEST_F(TextGeneratorApiTest, SettingsEquality)
{
    struct Case
    {
        // The lambdas capture nothing and so convert to plain function pointers.
        void (*change)(QE::TextGenerationOptions&);
        bool equal;
    };
    // Each row changes one field of the baseline. Colours compare as bytes: red 1.0001 is clamped
    // to 255 like 1, while 0.99 gives 252. For the extents, 500.0001 is off by about 2e-7 relative
    // and passes, 500.001 by 2e-6 and does not.
    const Case cases[] = {
        {[](QE::TextGenerationOptions&) {}, true},
        {[](QE::TextGenerationOptions& o) { o.color.r = 1.0001f; }, true},   // clamped to the same byte
        {[](QE::TextGenerationOptions& o) { o.color.r = 0.99f; }, false},
        {[](QE::TextGenerationOptions& o) { o.lineSpacing = 1.0000001f; }, true},
        {[](QE::TextGenerationOptions& o) { o.lineSpacing = 1.001f; }, false},
        {[](QE::TextGenerationOptions& o) { o.generationExtents.x = 500.0001f; }, true}, // within 1e-6 relative
        {[](QE::TextGenerationOptions& o) { o.generationExtents.x = 500.001f; }, false},
        {[](QE::TextGenerationOptions& o) { o.pivot.y = 0.5f; }, false},
        {[](QE::TextGenerationOptions& o) { o.fontSize = 1; }, false},
        {[](QE::TextGenerationOptions& o) { o.updateBounds = true; }, false},
        {[](QE::TextGenerationOptions& o) { o.font = nullptr; }, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        // Starts from fresh settings each time, so the changes of the rows do not add up.
        QE::TextGenerationOptions changed = Options();
        cases[i].change(changed);
        EXPECT_EQ(Options().Equals(changed), cases[i].equal) << i;
    }
}

TEST_F(TextGeneratorApiTest, StaticFontsRefuseSizeStyleAndBestFit)
{
    QE::TextGenerator* generator = NewGenerator(50);
    QE::TextGenerationOptions o = Options();
    // Both requests need a font that can render other sizes. The static font refuses them with one
    // warning each, and Populate still succeeds.
    o.fontSize = 24;
    o.resizeTextForBestFit = true;
    // Empties the log first, so that the counts below include only what this Populate writes.
    scenetest::ClearLog();
    ASSERT_TRUE(generator->Populate(sat::Str("abc"), o));
    EXPECT_EQ(scenetest::CountLog(QE::kTextGeneratorSizeStyleWarning), 1);
    EXPECT_EQ(scenetest::CountLog(QE::kTextGeneratorBestFitWarning), 1);
    EXPECT_EQ(generator->get_fontSizeUsedForBestFit(), 0);
    // The remembered settings keep the size as requested, 24, although the layout did not use it.
    EXPECT_EQ(generator->m_LastSettings.fontSize, 24);
}

TEST_F(TextGeneratorApiTest, ErrorsAndDisposal)
{
    QE::TextGenerator* generator = NewGenerator(4);
    ASSERT_TRUE(generator->Populate(sat::Str("ab"), Options()));
    EXPECT_EQ(Raised([&] { generator->GetVertices(nullptr); }),
              std::make_pair(std::string("ArgumentException"), std::string("The results list cannot be null")));
    // A list shorter than the engine array gets an array of exactly its size.
    auto* lines = static_cast<mrt::corlib::List<QE::UILineInfo>*>(
        mrt::ObjectNew(mrt::GetClass<mrt::corlib::List<QE::UILineInfo>>()));
    lines->Constructor();
    // Taken before the call: GetLines has to raise the list's version by one, which is how a List
    // makes running enumerators notice a change.
    const int version = lines->version;
    generator->GetLines(lines);
    EXPECT_EQ(lines->items->Length(), 1);
    EXPECT_EQ(lines->size, 1);
    EXPECT_EQ(lines->version, version + 1);
    EXPECT_EQ(lines->items->Items()[0].height, 16);

    generator->Dispose();
    EXPECT_EQ(generator->m_Ptr, nullptr);
    generator->Dispose(); // frees nothing the second time
    // With m_Ptr null, the getter raises a managed NullReferenceException with the message
    // "GetRef" and does not reach into freed memory.
    EXPECT_EQ(Raised([&] { generator->get_vertexCount(); }),
              std::make_pair(std::string("NullReferenceException"), std::string("GetRef")));
    EXPECT_EQ(Raised([&] { generator->Invalidate(), generator->Populate(sat::Str("x"), Options()); }),
              std::make_pair(std::string("NullReferenceException"), std::string("GetRef")));
}

TEST_F(TextGeneratorApiTest, FontMembersAndCharacterInfo)
{
    QE::Font* font = WrapperOf<QE::Font>(m_Font);
    EXPECT_FALSE(font->get_dynamic());
    EXPECT_TRUE(font->HasCharacter(u'A'));
    // A static font knows only the characters it was filled with, and é is not among them.
    EXPECT_FALSE(font->HasCharacter(u'\u00e9'));
    Font* dynamicFont = Produce<Font>();
    // This value of m_ConvertCase is what marks a font as dynamic. Such a font reports é as
    // present without a glyph having been added here, but still refuses the control character
    // 0x1f.
    dynamicFont->m_ConvertCase = Font::kDynamicFont;
    QE::Font* dynamic = WrapperOf<QE::Font>(dynamicFont);
    EXPECT_TRUE(dynamic->get_dynamic());
    EXPECT_TRUE(dynamic->HasCharacter(u'\u00e9'));
    EXPECT_FALSE(dynamic->HasCharacter(u'\x1f'));

    QE::CharacterInfo info = {};
    info.uv = QE::Rect(0.25f, 0.5f, 0.125f, 0.0625f);
    // Fractions are chosen so that truncation shows, and the height is negative, as the vertical
    // extent runs downwards. Width 9.9 gives 9 and height -12.5 gives 12. The right edge is added
    // before truncating: 1.7 + 9.9 = 11.6, so 11.
    info.vert = QE::Rect(1.7f, -2.0f, 9.9f, -12.5f);
    info.width = 10.9f;
    info.ascent = 14;
    EXPECT_EQ(info.get_advance(), 10);
    EXPECT_EQ(info.get_glyphWidth(), 9);
    EXPECT_EQ(info.get_glyphHeight(), 12);
    EXPECT_EQ(info.get_bearing(), 1);
    EXPECT_EQ(info.get_minX(), 1);
    EXPECT_EQ(info.get_maxX(), 11);
    EXPECT_EQ(info.get_minY(), 0); // 14 − 2 − 12.5 = −0.5, truncated
    EXPECT_EQ(info.get_maxY(), 12);
    // The corners follow from the uv rectangle: right is 0.25 + 0.125 = 0.375 and top is 0.5 +
    // 0.0625 = 0.5625. These are sums of powers of two, exact in a float, so the comparison below
    // needs no tolerance.
    const QE::Vector2 bl(0.25f, 0.5f), br(0.375f, 0.5f), tr(0.375f, 0.5625f), tl(0.25f, 0.5625f);
    auto same = [](QE::Vector2 a, QE::Vector2 b) { return a.x == b.x && a.y == b.y; };
    EXPECT_TRUE(same(info.get_uvBottomLeftUnFlipped(), bl));
    EXPECT_TRUE(same(info.get_uvBottomRightUnFlipped(), br));
    EXPECT_TRUE(same(info.get_uvTopRightUnFlipped(), tr));
    EXPECT_TRUE(same(info.get_uvTopLeftUnFlipped(), tl));
    EXPECT_TRUE(same(info.get_uvBottomRight(), br));
    EXPECT_TRUE(same(info.get_uvTopLeft(), tl));
    // For a flipped glyph the bottom right and top left corners trade places, while bottom left
    // and top right stay. The UnFlipped getters above give the plain corners of the rectangle.
    info.flipped = true;
    EXPECT_TRUE(same(info.get_uvBottomLeft(), bl));
    EXPECT_TRUE(same(info.get_uvBottomRight(), tl));
    EXPECT_TRUE(same(info.get_uvTopRight(), tr));
    EXPECT_TRUE(same(info.get_uvTopLeft(), br));
}
} // namespace
