// GUIText: its stored form, its font and material look-up, and where its
// text goes on the screen, laid out with the static test font (letters 10
// wide, lines 16 high, glyphs 12 tall).
#include "core/log/LogOutput.h"
#include "files/BuiltinResources.h"
#include "gui/GUILayer.h"
#include "render/camera/RenderManager.h"
#include "render/shaders/Material.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/text/StaticTestFont.h"
#include "text/Font.h"
#include "text/GUIText.h"
#include "text/LoadedFieldChecks.h"
#include "text/TextMesh.h"
#include "text/TextRenderingModule.h"
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
using Quarn::Material;

// Fixture with a static test font, its material, a time manager and a 640 x 480 window. The tests
// build labels with MakeText, which share m_Font, and read the captured log through TakeReports.
class GUITextTest : public rendertest::RenderComponentTest
{
protected:
    void SetUp() override
    {
        RenderComponentTest::SetUp();
        TextRenderingModuleCallbacks::Startup();
        m_Font = Make<Font>();
        FillStaticTestFont(*m_Font);
        m_Material = Make<Material>();
        m_Font->m_DefaultMaterial = PPtr<Material>(m_Material);
        SetManagerInTable(kTimeManagerSlot, Make<TimeManager>());
        CreateRenderManager();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
        // The capture starts last, so messages logged during the set-up do not count as a test's
        // reports.
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        // The capture ends first, which keeps messages from the clean-up below out of it. The game
        // objects go next, while the managers and the text module still exist.
        m_Log.reset();
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        // The registered function is removed so that the font ID of this test does not answer
        // look-ups in a later one.
        GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
        TextMesh::CleanupClass();
        TextRenderingModuleCallbacks::Shutdown();
        DestroyRenderManager();
        ClearManagerTable();
        RenderComponentTest::TearDown();
    }
    // An active game object at the position with an enabled GUIText.
    GUIText* MakeText(const char* text, const Vector3f& position, int anchor = 0)
    {
        // The null pointer ends the variable list of component names.
        Quarn::GameObject& go = CreateGameObjectWithComponents("label", "Transform", "GUIText", nullptr);
        m_GameObjects.push_back(&go);
        // x and y are fractions of the viewport, not pixels: 0.5 is the middle of the window. z
        // decides which element lies in front in the layer's hit test.
        go.QueryComponent<Transform>()->SetPosition(position);
        GUIText* label = go.QueryComponent<GUIText>();
        label->m_Text = text;
        // m_Material stays unset, so the label takes its material from the font unless a test
        // assigns one.
        label->m_Font = PPtr<Font>(m_Font);
        label->m_Anchor = int16_t(anchor);
        return label;
    }
    void RegisterBuiltinFont(Font* font)
    {
        // The lambda captures nothing and reads this static instead, so the ID outlives the call.
        // A later call also changes the answer of a function registered earlier. With a null font
        // the ID is 0, and the look-up finds nothing for any local ID.
        static int s_FontID;
        s_FontID = font != nullptr ? font->GetInstanceID() : 0;
        GetBuiltinResourceTable().RegisterBuiltinResources(
            [](const std::string&, int64_t localID) { return localID == 10102 ? s_FontID : 0; });
    }
    // Hands over the reports collected so far and clears them, so a second call returns only what
    // was logged in between. A test that compares the whole list must therefore empty it before
    // the step it checks.
    std::vector<std::pair<std::string, int>> TakeReports()
    {
        std::vector<std::pair<std::string, int>> reports;
        for (const LogCapture::Report& report : m_Log->reports)
            reports.emplace_back(report.message, report.mode);
        m_Log->reports.clear();
        return reports;
    }

    Font* m_Font = nullptr;
    Material* m_Material = nullptr;
    std::unique_ptr<LogCapture> m_Log;
    std::vector<Quarn::GameObject*> m_GameObjects;
};

TEST_F(GUITextTest, StoredFormRoundTripsThroughSerializedFiles)
{
    GUIText* text = Make<GUIText>();
    TypeTree tree;
    GenerateTypeTreeForObject(*text, tree, 0);
    // Version and fields are compared in stored order. A renamed, retyped or moved field fails
    // here even if writing and reading still agree with each other.
    EXPECT_EQ(TypeTreeCursor(tree).GetNode().m_Version, 3);
    std::vector<std::pair<std::string, std::string>> fields;
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
        fields.emplace_back(c.Name(), c.Type());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Enabled", "UInt8"},         {"m_Text", "string"},
        {"m_Anchor", "SInt16"},               {"m_Alignment", "SInt16"},      {"m_PixelOffset", "Vector2f"},
        {"m_LineSpacing", "float"},           {"m_TabSize", "float"},         {"m_Font", "PPtr<Font>"},
        {"m_Material", "PPtr<Material>"},     {"m_FontSize", "int"},          {"m_FontStyle", "int"},
        {"m_Color", "ColorRGBA"},             {"m_PixelCorrect", "bool"},     {"m_RichText", "bool"}};
    EXPECT_EQ(fields, expected);

    // Runs the same round trip for each file variant, with new objects and a file named after the
    // variant.
    for (const auto& [name, options] : rendertest::SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        Font* font = Make<Font>();
        Material* material = Make<Material>();
        GUIText* label = Make<GUIText>();
        label->m_Text = "FPS: 60";
        // Anchor, alignment, line spacing, tab size and pixel correctness all differ from the
        // defaults checked at the end of this test, so a field that was not read cannot pass by
        // chance.
        label->m_Anchor = 8;
        label->m_Alignment = 2;
        label->m_PixelOffset = Vector2f(3.5f, -2.0f);
        label->m_LineSpacing = 1.5f;
        label->m_TabSize = 2.0f;
        label->m_Font = PPtr<Font>(font);
        label->m_Material = PPtr<Material>(material);
        label->m_FontSize = 20;
        label->m_FontStyle = 2;
        label->m_Color = ColorRGBA32(10, 20, 30, 40);
        label->m_PixelCorrect = false;
        label->m_RichText = false;
        SerializedFileWriter writer(options);
        // The numbers are the local IDs inside the file. The label's references to the font and
        // the material are stored through them, which is why all three objects go into the same
        // writer.
        writer.AddObject(*font, 1);
        writer.AddObject(*material, 2);
        writer.AddObject(*label, 3);
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        GUIText* loaded = Load<GUIText>(path, 3);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetText(), "FPS: 60");
        EXPECT_EQ(std::make_tuple(loaded->m_Anchor, loaded->m_Alignment, loaded->m_FontSize, loaded->m_FontStyle,
                                  loaded->m_PixelCorrect, loaded->m_RichText),
                  std::make_tuple(int16_t(8), int16_t(2), 20, 2, false, false));
        EXPECT_EQ(std::make_tuple(loaded->m_PixelOffset.x, loaded->m_PixelOffset.y, loaded->m_LineSpacing,
                                  loaded->m_TabSize),
                  std::make_tuple(3.5f, -2.0f, 1.5f, 2.0f));
        EXPECT_EQ(loaded->m_Color.GetUInt32(), ColorRGBA32(10, 20, 30, 40).GetUInt32());
        // A loaded reference points to the object in the file, not to the font that was written,
        // so it is compared with the instance ID for the file and local ID 1.
        EXPECT_EQ(loaded->m_Font.GetInstanceID(), InstanceIDAt(path, 1));
        EXPECT_EQ(loaded->m_Material.GetInstanceID(), InstanceIDAt(path, 2));
    }

    // The defaults.
    text->m_PixelCorrect = false;
    text->m_LineSpacing = 3.0f;
    text->ResetToDefaults();
    EXPECT_TRUE(text->m_PixelCorrect);
    EXPECT_EQ(std::make_tuple(text->m_Anchor, text->m_Alignment, text->m_LineSpacing, text->m_TabSize),
              std::make_tuple(int16_t(0), int16_t(0), 1.0f, 4.0f));
}

// Stored values the layout cannot take are named once with their file and
// read as their defaults; the file counts as damaged data.
TEST_F(GUITextTest, StoredValuesOutOfTheirRangeAreNamedOnceAndReadAsTheirDefaults)
{
    GUIText* label = Make<GUIText>();
    label->m_Text = "FPS";
    label->m_Anchor = -3;
    label->m_Alignment = 7;
    // Only x is damaged. The components are judged one by one, so y must come back as the stored
    // 1.0 while x becomes 0.
    label->m_PixelOffset = Vector2f(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    label->m_TabSize = std::numeric_limits<float>::infinity();
    label->m_FontSize = 5000;
    label->m_FontStyle = -1;
    SerializedFileWriter writer(rendertest::SerializedFileVariants().front().second);
    writer.AddObject(*label, 1);
    const std::string path = Path("damaged.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    // The counter and the log are cleared after writing, so what is checked below comes from the
    // load alone.
    ResetDataFaults();
    m_Log->reports.clear();
    GUIText* loaded = Load<GUIText>(path, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::make_tuple(loaded->m_Anchor, loaded->m_Alignment, loaded->m_FontSize, loaded->m_FontStyle),
              std::make_tuple(int16_t(0), int16_t(0), 0, 0));
    EXPECT_EQ(std::make_tuple(loaded->m_PixelOffset.x, loaded->m_PixelOffset.y, loaded->m_TabSize),
              std::make_tuple(0.0f, 1.0f, 4.0f));
    // Six bad fields in one object count as one fault and give one message that lists them all in
    // stored order.
    EXPECT_EQ(GetDataFaultCount(), 1u);
    ASSERT_EQ(m_Log->reports.size(), 1u);
    EXPECT_EQ(m_Log->reports[0].message,
              "The file '" + path +
                  "' has the GUI text of '' with values out of their range: m_Anchor -3 (0 to 8), m_Alignment 7 (0 "
                  "to 2), m_PixelOffset.x nan (a finite number of at most 1e+06), m_TabSize inf (a finite number of at most "
                  "1e+06), m_FontSize 5000 (0 to 4096), m_FontStyle -1 (0 to 3: bold 1, italic 2); they are read as their defaults");
    ResetDataFaults();
}

// A pixel offset past any screen and a font size below 0 are damage, named
// with the field and read as the defaults; values at the bounds are kept.
TEST_F(GUITextTest, StoredOffsetsAndFontSizesPastTheirBoundsAreDamage)
{
    struct Case
    {
        const char* name;
        Vector2f offset;
        int fontSize;
        const char* fault;  // null: kept
    };
    const Case cases[] = {
        {"offset x 1e7", Vector2f(1e7f, 2.0f), 0, "m_PixelOffset.x 1e+07 (a finite number of at most 1e+06)"},
        {"offset y -1e8", Vector2f(2.0f, -1e8f), 0, "m_PixelOffset.y -1e+08 (a finite number of at most 1e+06)"},
        {"offsets at the bound", Vector2f(kMaxTextOffset, -kMaxTextOffset), 0, nullptr},
        {"font size INT_MIN", Vector2f(2.0f, 2.0f), INT_MIN, "m_FontSize -2147483648 (0 to 4096)"},
        {"font size -1", Vector2f(2.0f, 2.0f), -1, "m_FontSize -1 (0 to 4096)"},
        {"font size at the bound", Vector2f(2.0f, 2.0f), Font::kMaxTextureSize, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIText* label = Make<GUIText>();
        label->m_Text = "FPS";
        label->m_PixelOffset = c.offset;
        label->m_FontSize = c.fontSize;
        SerializedFileWriter writer(rendertest::SerializedFileVariants().front().second);
        writer.AddObject(*label, 1);
        // The index of the case, found by pointer subtraction, gives each case a file of its own.
        const std::string path = Path(std::string("bounds") + std::to_string(&c - cases) + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        ResetDataFaults();
        m_Log->reports.clear();
        GUIText* loaded = Load<GUIText>(path, 1);
        ASSERT_NE(loaded, nullptr);
        if (c.fault == nullptr)
        {
            EXPECT_EQ(std::make_tuple(loaded->m_PixelOffset.x, loaded->m_PixelOffset.y, loaded->m_FontSize),
                      std::make_tuple(c.offset.x, c.offset.y, c.fontSize));
            EXPECT_EQ(GetDataFaultCount(), 0u);
            continue;
        }
        // Holds for the offset cases too, since they store a font size of 0.
        EXPECT_EQ(loaded->m_FontSize, 0);
        // One check serves all the damaged cases: a bad component reads as its default and the
        // other one keeps its stored 2.
        EXPECT_TRUE(std::fabs(loaded->m_PixelOffset.x) <= kMaxTextOffset && std::fabs(loaded->m_PixelOffset.y) <= kMaxTextOffset);
        EXPECT_EQ(GetDataFaultCount(), 1u);
        ASSERT_EQ(m_Log->reports.size(), 1u);
        EXPECT_EQ(m_Log->reports[0].message, "The file '" + path + "' has the GUI text of '' with values out of their range: " +
                                                 c.fault + "; they are read as their defaults");
    }
    ResetDataFaults();
}

// "AB" is 20 wide and 16 high. Pixel correct at (0.5, 0.5) of the 640 x 480
// window the anchor point is (320, 240) plus the pixel offset; the anchor
// places the block around it (y up on screen).
TEST_F(GUITextTest, ThePixelCorrectScreenRectangleSitsAtTheAnchorPoint)
{
    struct Case
    {
        int anchor;
        Rectf expected;
    };
    const Case cases[] = {
        {0, Rectf(323, 222, 20, 16)},  // upper left: the block hangs right of and below the point
        {4, Rectf(313, 230, 20, 16)},  // middle centre: centred on it
        {8, Rectf(303, 238, 20, 16)},  // lower right: the block ends at the point on both axes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        GUIText* label = MakeText("AB", Vector3f(0.5f, 0.5f, 0), c.anchor);
        label->m_PixelOffset = Vector2f(3, -2);
        const Rectf rect = label->ScreenRectInCamera(Rectf(0, 0, 640, 480));
        EXPECT_EQ(std::make_tuple(rect.x, rect.y, rect.width, rect.height),
                  std::make_tuple(c.expected.x, c.expected.y, c.expected.width, c.expected.height));
    }

    // Scaled with the viewport: the font's pixel scale 0.1 × 0.05 per pixel
    // of layout, times the window size.
    GUIText* scaled = MakeText("AB", Vector3f(0.25f, 0.5f, 0));
    scaled->m_PixelCorrect = false;
    const Rectf rect = scaled->ScreenRectInCamera(Rectf(0, 0, 640, 480));
    EXPECT_FLOAT_EQ(rect.x, 160.0f);
    // 20 * 0.005 * 640 = 64 wide, and below 16 * 0.005 * 480 = 38.4 high. Each axis scales with
    // its own window size, so the text stretches with the shape of the window.
    EXPECT_FLOAT_EQ(rect.width, 20 * 0.005f * 640);
    EXPECT_FLOAT_EQ(rect.height, 16 * 0.005f * 480);
    // Anchor 0 hangs the block below the point at 240, so its lower edge is at 240 - 38.4 = 201.6.
    EXPECT_FLOAT_EQ(rect.y, 240.0f - rect.height);

    // An empty text covers nothing.
    EXPECT_EQ(MakeText("", Vector3f(0.5f, 0.5f, 0))->ScreenRectInCamera(Rectf(0, 0, 640, 480)), Rectf(0, 0, 0, 0));
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(GUITextTest, FontAndMaterialFallBackToTheFontsAndTheBuiltinFont)
{
    GUIText* label = MakeText("AB", Vector3f(0.5f, 0.5f, 0));
    Font* font = nullptr;
    Material* material = nullptr;
    // A font and no material: the font's material.
    label->GetFontAndMaterial(font, material);
    EXPECT_EQ(font, m_Font);
    EXPECT_EQ(material, m_Material);
    // Its own material wins.
    Material* own = Make<Material>();
    label->m_Material = PPtr<Material>(own);
    label->GetFontAndMaterial(font, material);
    EXPECT_EQ(material, own);

    // No font, no built-in font: logged as a plain message, nothing found,
    // and the text covers nothing.
    label->m_Font = PPtr<Font>();
    RegisterBuiltinFont(nullptr);
    // The label still has its own material here, yet both results are null: without a font the
    // material is not handed out. The pointers hold values from the calls above, so this also
    // shows that a failed look-up overwrites them.
    label->GetFontAndMaterial(font, material);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(label->ScreenRectInCamera(Rectf(0, 0, 640, 480)), Rectf(0, 0, 0, 0));
    // (The resource table reports the missing resource first.)
    const auto reports = TakeReports();
    ASSERT_FALSE(reports.empty());
    // Only the last report is compared, because other messages come before it. Taking them all
    // here also leaves the list empty for the exact comparison further down.
    EXPECT_EQ(reports.back(), std::make_pair(std::string("Couldn't load default font!"), int(LogModeLog)));

    // The built-in font without a material.
    Font* builtin = Make<Font>();
    FillStaticTestFont(*builtin);
    TextMesh::CleanupClass();
    RegisterBuiltinFont(builtin);
    // The label's own material is removed, so the only possible source left is the built-in font's
    // material.
    label->m_Material = PPtr<Material>();
    label->GetFontAndMaterial(font, material);
    // The built-in font is found but has no material, and then neither is returned. A caller gets
    // both or none.
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(TakeReports(), (std::vector<std::pair<std::string, int>>{
                                 {"Couldn't load default font material!", int(LogModeLog)}}));
    // With its material, the built-in font fills in both.
    builtin->m_DefaultMaterial = PPtr<Material>(own);
    label->GetFontAndMaterial(font, material);
    EXPECT_EQ(font, builtin);
    EXPECT_EQ(material, own);
}

// The layer's hit test asks each element for its screen rectangle.
TEST_F(GUITextTest, TheScreenRectangleFeedsTheLayersHitTest)
{
    GUIText* low = MakeText("AB", Vector3f(0.5f, 0.5f, 0));
    // "ABCD" is 40 wide and "AB" 20, so from x = 320 they reach to 360 and 340. Both span y from
    // 224 to 240.
    GUIText* high = MakeText("ABCD", Vector3f(0.5f, 0.5f, 1));
    GUILayer::RenderElements(0u, Rectf(0, 0, 640, 480));
    const Rectf camera(0, 0, 640, 480);
    const Vector2f window(640, 480);
    // Both cover (325, 230); only the longer one covers (350, 230).
    EXPECT_EQ(GUILayer::HitTestElements(Vector2f(325, 230), ~0u, camera, window), high);
    EXPECT_EQ(GUILayer::HitTestElements(Vector2f(350, 230), ~0u, camera, window), high);
    // With z = -1 the longer text now lies behind. The next hit test must use the changed
    // transform, as nothing is registered again in between.
    high->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0.5f, -1));
    EXPECT_EQ(GUILayer::HitTestElements(Vector2f(325, 230), ~0u, camera, window), low);
    // x = 345 is past the short text's end at 340, so the element behind is hit although the other
    // one is in front.
    EXPECT_EQ(GUILayer::HitTestElements(Vector2f(345, 230), ~0u, camera, window), high);
    // y = 250 is above the anchor point at 240, and both blocks hang below it.
    EXPECT_EQ(GUILayer::HitTestElements(Vector2f(325, 250), ~0u, camera, window), nullptr);
}
} // namespace
