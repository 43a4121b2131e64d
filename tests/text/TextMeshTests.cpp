/*
 * Drives TextMesh through three paths: writing it to a serialized file and loading it back,
 * changing it through its setters, and adding it to a game object that already has a mesh
 * renderer. The file tests write a font under ID 1 and a label under ID 2, then load the label by
 * path and ID. Those on damaged values also read the fault counter and the log, which are shared
 * state and so are cleared just before each load. The built-in resource table is shared too: the
 * last test fills it and the fixture empties it afterwards.
 */
#include "files/BuiltinResources.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scene/GameObjectUtility.h"
#include "serialize/ObjectImage.h"
#include "tests/render/RenderTestSupport.h"
#include "text/Font.h"
#include "text/LoadedFieldChecks.h"
#include "text/TextMesh.h"
#include "serialize/DataFaults.h"
#include <climits>
#include <limits>
#include <tuple>

namespace
{
class TextMeshTest : public rendertest::RenderComponentTest
{
protected:
    void TearDown() override
    {
        // The registered lookup hands out the ID of one test's font, so it is withdrawn before the
        // base teardown and cannot answer for a later test. Passing null is also done after tests
        // that registered nothing.
        GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
        TextMesh::CleanupClass();
        RenderComponentTest::TearDown();
    }
    // Registers a font as the built-in "Arial.ttf".
    void RegisterBuiltinFont(Font* font)
    {
        // The lambda below captures nothing, so it can read the ID only from static storage. The
        // assignment is a separate statement because a static initializer would run once and keep
        // the first font for later calls.
        static int s_FontID;
        s_FontID = font->GetInstanceID();
        GetBuiltinResourceTable().RegisterBuiltinResources(
            [](const std::string&, int64_t localID) { return localID == 10102 ? s_FontID : 0; });
        // Shows that the class and name resolve to local ID 10102, since the lookup answers 0 for
        // other IDs. A failing ASSERT here leaves only this helper, and the calling test runs on.
        ASSERT_EQ(GetBuiltinResourceTable().FindInstanceID(ClassID::Font, "Arial.ttf"), s_FontID);
    }
};

TEST_F(TextMeshTest, StoredFormRoundTripsThroughSerializedFiles)
{
    TextMesh* text = Make<TextMesh>();
    TypeTree tree;
    GenerateTypeTreeForObject(*text, tree, 0);
    EXPECT_EQ(TypeTreeCursor(tree).GetNode().m_Version, 3);
    std::vector<std::pair<std::string, std::string>> fields;
    // Visits only the direct children of the root, so the inner nodes of strings, references and
    // the colour do not appear in the list.
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
        fields.emplace_back(c.Name(), c.Type());
    // The comparison covers order as well as names and types: a field that is added, moved or
    // retyped fails here.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Text", "string"},       {"m_OffsetZ", "float"},
        {"m_CharacterSize", "float"},         {"m_LineSpacing", "float"}, {"m_Anchor", "SInt16"},
        {"m_Alignment", "SInt16"},            {"m_TabSize", "float"},     {"m_FontSize", "int"},
        {"m_FontStyle", "int"},               {"m_RichText", "bool"},     {"m_Font", "PPtr<Font>"},
        {"m_Color", "ColorRGBA"}};
    EXPECT_EQ(fields, expected);

    for (const auto& [name, options] : rendertest::SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        Font* font = Make<Font>();
        TextMesh* label = Make<TextMesh>();
        // Each value set here differs from the default the other tests show (sizes and spacings 1,
        // tab 4, rich text on, white), so a field skipped on reading would be noticed.
        label->m_Text = "Score: 12\ttime";
        label->m_OffsetZ = -0.5f;
        label->m_CharacterSize = 0.1f;
        label->m_LineSpacing = 1.25f;
        label->m_Anchor = 4;
        label->m_Alignment = 1;
        label->m_TabSize = 8.0f;
        label->m_FontSize = 24;
        label->m_FontStyle = 1;
        label->m_RichText = false;
        label->m_Font = PPtr<Font>(font);
        label->m_Color = ColorRGBA32(1, 2, 3, 4);
        SerializedFileWriter writer(options);
        writer.AddObject(*font, 1);
        writer.AddObject(*label, 2);
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        TextMesh* loaded = Load<TextMesh>(path, 2);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetText(), "Score: 12\ttime");
        // The floats are compared exactly, so 0.1f has to come back with the very value that was
        // stored.
        EXPECT_EQ(std::make_tuple(loaded->GetOffsetZ(), loaded->GetCharacterSize(), loaded->GetLineSpacing(),
                                  loaded->GetTabSize()),
                  std::make_tuple(-0.5f, 0.1f, 1.25f, 8.0f));
        EXPECT_EQ(std::make_tuple(loaded->GetAnchor(), loaded->GetAlignment(), loaded->GetFontSize(),
                                  loaded->GetFontStyle(), loaded->GetRichText()),
                  std::make_tuple(4, 1, 24, 1, false));
        EXPECT_EQ(loaded->GetColor().GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());
        // The font is identified by its file and ID 1 there, so the check follows the stored
        // reference and does not rely on the instance ID of the font made above.
        EXPECT_EQ(loaded->GetFont()->GetInstanceID(), InstanceIDAt(path, 1));
    }
}

// Stored values the layout cannot take are named once with their file and
// read as their defaults: sizes and spacings that are not finite, an anchor or
// alignment of no row or column, a size no glyph texture holds, style bits
// beyond bold and italic. The file counts as damaged data.
TEST_F(TextMeshTest, StoredValuesOutOfTheirRangeAreNamedOnceAndReadAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Font* font = Make<Font>();
    TextMesh* label = Make<TextMesh>();
    label->m_Text = "12";
    label->m_OffsetZ = nan;
    label->m_CharacterSize = std::numeric_limits<float>::infinity();
    label->m_LineSpacing = nan;
    label->m_TabSize = -std::numeric_limits<float>::infinity();
    // The integers sit just outside their ranges: 9 follows the last anchor 8, -1 precedes
    // alignment 0, and style 4 is the first bit above bold plus italic (1 + 2 = 3).
    label->m_Anchor = 9;
    label->m_Alignment = -1;
    label->m_FontSize = INT_MAX;
    label->m_FontStyle = 4;
    label->m_Font = PPtr<Font>(font);
    SerializedFileWriter writer(rendertest::SerializedFileVariants().front().second);
    writer.AddObject(*font, 1);
    writer.AddObject(*label, 2);
    const std::string path = Path("damaged.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    // Cleared after the write and right before the load, so the count and the message below come
    // from reading alone.
    ResetDataFaults();
    scenetest::ClearLog();
    TextMesh* loaded = Load<TextMesh>(path, 2);
    ASSERT_NE(loaded, nullptr);
    // NaN equals nothing, itself included, so a NaN that slipped through would fail against these
    // defaults.
    EXPECT_EQ(std::make_tuple(loaded->GetOffsetZ(), loaded->GetCharacterSize(), loaded->GetLineSpacing(),
                              loaded->GetTabSize()),
              std::make_tuple(0.0f, 1.0f, 1.0f, 4.0f));
    EXPECT_EQ(std::make_tuple(loaded->GetAnchor(), loaded->GetAlignment(), loaded->GetFontSize(), loaded->GetFontStyle()),
              std::make_tuple(0, 0, 0, 0));
    // Eight fields are bad, yet they add up to one fault, in step with the single message that
    // lists them all.
    EXPECT_EQ(GetDataFaultCount(), 1u);
    // The text is matched whole, so the order of the fields matters. It is not the stored order:
    // m_TabSize is named before m_Anchor, though it is stored after m_Alignment.
    EXPECT_EQ(scenetest::CountLog("The file '" + path +
                                  "' has the text mesh of '' with values out of their range: m_OffsetZ nan (a finite "
                                  "number of at most 1e+06), m_CharacterSize inf (a finite number of at most 1e+06), m_LineSpacing "
                                  "nan (a finite number of at most 1e+06), m_TabSize -inf (a finite number of at "
                                  "most 1e+06), m_Anchor 9 (0 to 8), m_Alignment -1 (0 to 2), m_FontSize 2147483647 (0 to 4096), m_FontStyle 4 (0 to 3: bold 1, italic "
                                  "2); they are read as their defaults"),
              1);
    // Leaves the shared counter at zero, so the damage provoked here is not counted in a later
    // test.
    ResetDataFaults();
}

// A depth offset past any scene and a font size below 0 (no size: 0 is the
// font's own) or past any glyph texture are damage, named with the field and
// read as the defaults; values at the bounds are kept.
TEST_F(TextMeshTest, StoredOffsetsAndFontSizesPastTheirBoundsAreDamage)
{
    struct Case
    {
        const char* name;
        float offsetZ;
        int fontSize;
        const char* fault;  // null: kept
    };
    // Rows at a bound expect no fault, which makes the bounds inclusive: 4096 is kept and 4097 is
    // refused. The messages spell the numbers out, so a change to Font::kMaxTextureSize needs
    // these strings edited too.
    const Case cases[] = {
        {"depth offset 1e7", 1e7f, 0, "m_OffsetZ 1e+07 (a finite number of at most 1e+06)"},
        {"depth offset -1e7", -1e7f, 0, "m_OffsetZ -1e+07 (a finite number of at most 1e+06)"},
        {"depth offset at the bound", -kMaxTextOffset, 0, nullptr},
        {"font size INT_MIN", 0.0f, INT_MIN, "m_FontSize -2147483648 (0 to 4096)"},
        {"font size -1", 0.0f, -1, "m_FontSize -1 (0 to 4096)"},
        {"font size past the bound", 0.0f, Font::kMaxTextureSize + 1, "m_FontSize 4097 (0 to 4096)"},
        {"font size at the bound", 0.0f, Font::kMaxTextureSize, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Font* font = Make<Font>();
        TextMesh* label = Make<TextMesh>();
        label->m_Text = "12";
        label->m_OffsetZ = c.offsetZ;
        label->m_FontSize = c.fontSize;
        label->m_Font = PPtr<Font>(font);
        SerializedFileWriter writer(rendertest::SerializedFileVariants().front().second);
        writer.AddObject(*font, 1);
        writer.AddObject(*label, 2);
        // The row's index names the file, from bounds0.assets to bounds6.assets, so each message
        // can be told apart by its path. The subtraction works only because c is a reference into
        // the array; a copy would have an unrelated address.
        const std::string path = Path(std::string("bounds") + std::to_string(&c - cases) + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        ResetDataFaults();
        scenetest::ClearLog();
        TextMesh* loaded = Load<TextMesh>(path, 2);
        ASSERT_NE(loaded, nullptr);
        if (c.fault == nullptr)
        {
            EXPECT_EQ(std::make_tuple(loaded->GetOffsetZ(), loaded->GetFontSize()), std::make_tuple(c.offsetZ, c.fontSize));
            EXPECT_EQ(GetDataFaultCount(), 0u);
            continue;
        }
        // Each damaged row has one bad field and leaves the other at 0, so both read as defaults.
        EXPECT_EQ(std::make_tuple(loaded->GetOffsetZ(), loaded->GetFontSize()), std::make_tuple(0.0f, 0));
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(scenetest::CountLog("The file '" + path + "' has the text mesh of '' with values out of their range: " +
                                      c.fault + "; they are read as their defaults"),
                  1);
    }
    ResetDataFaults();
}

// Setters store changed values and rebuild; equal values do nothing.
TEST_F(TextMeshTest, SettersRebuildOnlyOnChange)
{
    TextMesh* text = Make<TextMesh>();
    text->ResetToDefaults();
    EXPECT_EQ(std::make_tuple(text->GetCharacterSize(), text->GetLineSpacing(), text->GetTabSize()),
              std::make_tuple(1.0f, 1.0f, 4.0f));
    EXPECT_TRUE(text->GetRichText());
    EXPECT_EQ(text->GetColor().GetUInt32(), 0xFFFFFFFFu);
    Font* font = Make<Font>();
    text->SetText("GO!");
    text->SetFont(PPtr<Font>(font));
    text->SetAnchor(8);
    text->SetAlignment(2);
    text->SetCharacterSize(0.25f);
    text->SetLineSpacing(2.0f);
    text->SetTabSize(3.0f);
    // Seven setters each changed a value, giving seven rebuilds, and ResetToDefaults added none.
    // The values must differ from the defaults for this to hold: SetTabSize(4.0f) would change
    // nothing and leave the count at 6.
    EXPECT_EQ(text->GetRebuildCount(), 7);
    EXPECT_EQ(text->GetText(), "GO!");
    EXPECT_EQ(text->GetFont(), font);
    EXPECT_EQ(std::make_tuple(text->GetAnchor(), text->GetAlignment()), std::make_tuple(8, 2));
    EXPECT_EQ(std::make_tuple(text->GetCharacterSize(), text->GetLineSpacing(), text->GetTabSize()),
              std::make_tuple(0.25f, 2.0f, 3.0f));
    // The same seven calls with the values now held, so the count has to stay at 7.
    text->SetText("GO!");
    text->SetFont(PPtr<Font>(font));
    text->SetAnchor(8);
    text->SetAlignment(2);
    text->SetCharacterSize(0.25f);
    text->SetLineSpacing(2.0f);
    text->SetTabSize(3.0f);
    EXPECT_EQ(text->GetRebuildCount(), 7);
}

// Without a font of its own the mesh uses the built-in "Arial.ttf", the same
// object every time; the font's material fills an empty first material slot
// of the mesh renderer, which also gets the text's own mesh.
TEST_F(TextMeshTest, BuiltinFontAndRendererHandOver)
{
    TextMesh* lone = Make<TextMesh>();
    scenetest::ClearLog();
    // Nothing is registered yet, so there is no font to fall back on. This miss must not be
    // remembered, because the same object has to find the font registered below.
    EXPECT_EQ(lone->GetFont(), nullptr);
    Font* arial = Make<Font>();
    Quarn::Material* fontMaterial = Make<Quarn::Material>();
    arial->m_DefaultMaterial = PPtr<Quarn::Material>(fontMaterial);
    RegisterBuiltinFont(arial);
    EXPECT_EQ(lone->GetFont(), arial);
    EXPECT_EQ(lone->GetFont(), arial);

    for (bool ownMaterial : {false, true})
    {
        // The renderer and its material slot are prepared before the text mesh is added, because
        // the hand-over is checked right after the component joins the object.
        Quarn::GameObject& go = CreateGameObjectWithComponents("label", "Transform", "MeshRenderer", nullptr);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go.QueryComponentExactClass(ClassID::MeshRenderer));
        renderer->SetMaterialCount(1);
        Quarn::Material* own = Make<Quarn::Material>();
        // On the first pass slot 0 stays empty and must receive the font's material; on the second
        // it already holds one, which must not be replaced.
        if (ownMaterial)
            renderer->SetMaterialID(0, own->GetInstanceID());
        TextMesh* text = static_cast<TextMesh*>(AddComponentByName(go, "TextMesh", nullptr));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), (ownMaterial ? own : fontMaterial)->GetInstanceID());
        Mesh* mesh = text->GetMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(renderer->GetSharedMeshID().GetInstanceID(), mesh->GetInstanceID());
        EXPECT_EQ(mesh->GetHideFlags(), 61);
        // A second call has to return the same mesh, otherwise the renderer would be left pointing
        // at an earlier one.
        EXPECT_EQ(text->GetMesh(), mesh);
        DestroyObjectWithChecks(&go, true);
    }
}
} // namespace
