#include "FontSceneFuzzEntry.h"
#include "TextFuzzEntry.h"
#include "render/mesh/MeshRenderer.h"
#include "render/textures/Texture2D.h"
#include "scene/GameObject.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "text/Font.h"
#include "text/TextMesh.h"
#include "tests/support/FuzzSeeds.h"
#include <string>
#include <vector>

namespace
{
class TextFuzzRegression : public scenetest::SceneTest
{
};

void Put16(std::string& out, int value)
{
    out += char((value >> 8) & 0xFF);
    out += char(value & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, int(value >> 16));
    Put16(out, int(value & 0xFFFF));
}

// A TrueType font of three glyphs: an empty ".notdef", a box for 'A' and a
// box for 'g'; family "Fuzz". Checksums are left zero (FreeType does not
// check them).
std::string TinyTrueTypeFont()
{
    std::string box;
    Put16(box, 1); // one contour
    for (int v : {100, 0, 500, 700})
        Put16(box, v);
    Put16(box, 3);  // last point of the contour
    Put16(box, 0);  // no instructions
    box += std::string(4, '\x01'); // four on-curve points, 16-bit deltas
    for (int dx : {100, 0, 400, 0})
        Put16(box, dx);
    for (int dy : {0, 700, 0, -700})
        Put16(box, dy);

    std::string glyf = box + box;
    std::string loca;
    for (int offset : {0, 0, int(box.size()), int(2 * box.size())})
        Put16(loca, offset / 2);

    std::string head;
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);
    Put32(head, 0x5F0F3CF5);
    Put16(head, 0x000B);
    Put16(head, 1000);
    head += std::string(16, '\0'); // created, modified
    for (int v : {0, 0, 600, 800, 0, 8, 2, 0, 0}) // bounds, style, smallest size, direction, short loca, format
        Put16(head, v);

    std::string hhea;
    Put32(hhea, 0x00010000);
    for (int v : {800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0, 3})
        Put16(hhea, v);

    std::string maxp;
    Put32(maxp, 0x00010000);
    for (int v : {3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0})
        Put16(maxp, v);

    std::string hmtx;
    for (int v : {600, 0, 600, 100, 600, 100})
        Put16(hmtx, v);

    std::string cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3);
    Put16(cmap, 1);
    Put32(cmap, 12);
    for (int v : {4, 40, 0, 6, 4, 1, 2}) // format 4: three segments
        Put16(cmap, v);
    for (int v : {0x41, 0x67, 0xFFFF, 0, 0x41, 0x67, 0xFFFF, (1 - 0x41) & 0xFFFF, (2 - 0x67) & 0xFFFF, 1, 0, 0, 0})
        Put16(cmap, v);

    std::string name;
    for (int v : {0, 1, 18, 3, 1, 0x409, 1, 8, 0})
        Put16(name, v);
    for (char c : std::string("Fuzz"))
        Put16(name, c);

    std::string post;
    Put32(post, 0x00030000);
    post += std::string(28, '\0');

    const std::vector<std::pair<const char*, std::string>> tables = {
        {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
        {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
    std::string font;
    Put32(font, 0x00010000);
    for (int v : {int(tables.size()), 128, 3, int(tables.size()) * 16 - 128})
        Put16(font, v);
    uint32_t offset = uint32_t(12 + 16 * tables.size());
    std::string data;
    for (const auto& table : tables)
    {
        font += table.first;
        Put32(font, 0);
        Put32(font, offset + uint32_t(data.size()));
        Put32(font, uint32_t(table.second.size()));
        data += table.second;
        data.resize((data.size() + 3) & ~size_t(3), '\0');
    }
    return font + data;
}

const char kTinyBitmapFont[] = "STARTFONT 2.1\n"
                               "FONT -fuzz-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                               "SIZE 8 75 75\n"
                               "FONTBOUNDINGBOX 8 8 0 0\n"
                               "STARTPROPERTIES 3\n"
                               "FAMILY_NAME \"Tiny\"\n"
                               "FONT_ASCENT 8\n"
                               "FONT_DESCENT 0\n"
                               "ENDPROPERTIES\n"
                               "CHARS 1\n"
                               "STARTCHAR A\n"
                               "ENCODING 65\n"
                               "SWIDTH 500 0\n"
                               "DWIDTH 8 0\n"
                               "BBX 8 8 0 0\n"
                               "BITMAP\n"
                               "FF\n81\n81\nFF\n81\n81\n81\n81\n"
                               "ENDCHAR\n"
                               "ENDFONT\n";

std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text)
    {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}
} // namespace

// The text fuzz entry over fixed inputs: a small outline font and a small
// bitmap font at several sizes and rendering modes, damaged and cut copies of
// them, and rich text with good, unbalanced and malformed tags, laid out with
// and without wrapping and cached in a dynamic font through either upload
// path, on small textures too.
TEST_F(TextFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> seeds;
    const std::string outline = TinyTrueTypeFont();
    for (char selector : {char(0x10), char(0x4E), char(0x86)})
    {
        seeds.push_back(selector + outline);
        seeds.push_back(selector + std::string(kTinyBitmapFont));
    }
    for (const char16_t* text :
         {u"<b>bold</b> and <i>italic</i>", u"<color=#ff000080>red</color> <size=30>big</size>",
          u"<material=2>m</material><quad material=1 size=20 x=0.1 y=0.1 width=0.5 height=0.5>",
          u"<b><i>crossed</b></i>", u"<color=red>unclosed", u"</b>", u"<size=-5>x</size><size=99999999999>y</size>",
          u"a\tb\nc <color=#12>d</color> \u00e9\U0001F600", u"<size=120>ABCDEFGHIJKLMNOP</size>\u4E00\x7F"})
        for (char selector : {char(1), char(3), char(0x41), char(0xC5)})
            seeds.push_back(selector + Utf16(text));
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(1, '\1')};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed, 1, 1, 8, 0x15);
    for (const std::string& input : inputs)
        EXPECT_EQ(TextFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("text", seeds);
}

namespace
{
class FontSceneFuzzRegression : public rendertest::RenderComponentTest
{
};

// A scene of two fonts and their labels, written by the engine: a dynamic
// font over the small outline font (its glyph texture, padding 1, fallback to
// the static one) and a static font with a character table and kerning pairs.
std::vector<uint8_t> WriteFontScene(bool bigEndian, bool typeTrees)
{
    SceneFuzzObjects objects;
    Texture2D* texture = static_cast<Texture2D*>(objects.Make(ClassID::Texture2D));
    texture->SetName("Glyphs");
    texture->InitTexture(8, 8, kTexFormatAlpha8, 0, 1);

    Font* fixed = static_cast<Font*>(objects.Make(ClassID::Font));
    fixed->SetName("Boxes");
    fixed->m_FontSize = 12;
    fixed->m_LineSpacing = 14.0f;
    fixed->m_AsciiStartOffset = 32;
    for (unsigned c = 0; c < 4; ++c)
    {
        CharacterInfo info;
        info.index = c + 33;
        info.uv = Rectf(0.25f * float(c), 0.0f, 0.25f, 1.0f);
        info.vert = Rectf(0.0f, 0.0f, 8.0f, -10.0f);
        info.width = 9.0f;
        fixed->m_CharacterRects.push_back(info);
    }
    fixed->m_KerningValues = {{{65, 86}, -1.5f}};
    fixed->m_Texture = PPtr<Texture>(texture->GetInstanceID());

    Font* dynamic = static_cast<Font*>(objects.Make(ClassID::Font));
    dynamic->SetName("Fuzz");
    dynamic->m_ConvertCase = Font::kDynamicFont;
    dynamic->m_FontSize = 16;
    dynamic->m_CharacterPadding = 1;
    dynamic->m_FontNames = {"Fuzz"};
    const std::string bytes = TinyTrueTypeFont();
    dynamic->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    dynamic->m_FallbackFonts = {PPtr<Font>(fixed->GetInstanceID())};

    for (Font* font : {dynamic, fixed})
    {
        Quarn::GameObject* label = objects.MakeGameObject(font->GetName());
        MeshRenderer* renderer = static_cast<MeshRenderer*>(objects.Make(ClassID::MeshRenderer));
        renderer->SetMaterialCount(1);
        label->AppendComponent(*renderer);
        TextMesh* text = static_cast<TextMesh*>(objects.Make(ClassID::TextMesh));
        text->ResetToDefaults();
        text->m_Text = "Ag <size=40>A</size>";
        text->m_Font = PPtr<Font>(font);
        label->AppendComponent(*text);
        label->SetActive(true);
    }
    // Given after the labels laid out here, so that the texture is stored at
    // its own small size rather than the font's.
    dynamic->m_Texture = PPtr<Texture>(texture->GetInstanceID());
    return SceneFuzzWriteObjects(objects.made, bigEndian, typeTrees);
}
} // namespace

// The font scene in both byte orders, with and without type trees, damaged
// copies of it and garbage: each loads or is refused, caches and lays out its
// texts and is destroyed without fault. The undamaged scene's dynamic font
// reads its embedded outline font.
TEST_F(FontSceneFuzzRegression, WrittenAndDamagedFontScenesRunClean)
{
    const std::vector<uint8_t> scene = WriteFontScene(false, true);
    const std::vector<int> ids = SceneFuzzLoadAndAwake(scene.data(), scene.size());
    int fonts = 0, labels = 0;
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
        {
            if (object->GetClassID() == ClassID::Font && static_cast<Font*>(object)->IsDynamic())
            {
                ++fonts;
                Font* font = static_cast<Font*>(object);
                EXPECT_EQ(font->m_FontNames.front(), "Fuzz");
                EXPECT_EQ(font->m_CharacterPadding, 1);
                EXPECT_NE(font->FindFaceForCharacter(0, 'A'), nullptr);
            }
            labels += object->GetClassID() == ClassID::TextMesh ? 1 : 0;
        }
    EXPECT_EQ(fonts, 1);
    EXPECT_EQ(labels, 2);
    SceneFuzzMessageAndDestroy(ids);

    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(64, '\0')};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = WriteFontScene(big, trees);
            AppendWithDamagedCopies(inputs, std::string(file.begin(), file.end()), 0, 11, 64, char(0xA5));
        }
    for (const std::string& input : inputs)
        FontSceneFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    WriteFuzzSeeds("font-scene-seed", inputs);
}
