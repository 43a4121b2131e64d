/*
 * Checks the text mesh cache, the cursor and width queries and the TextMesh component against a
 * static font whose letters are 10 wide and whose lines are 16 high, so that expected values can
 * be worked out by hand. The base fixture starts the module, puts a time manager into the manager
 * table and sends cache requests through one helper with fixed defaults. Cache tests compare entry
 * pointers, since equal settings must give the same entry, and follow entries until frames or a
 * flush end them. The geometry fixture builds on it with labels whose fields are set by hand and
 * then applied to their mesh.
 */
#include "core/math/AABB.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/ModuleInterfaces.h"
#include "files/BuiltinResources.h"
#include "gfx/device/GfxDeviceCallbacks.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/text/StaticTestFont.h"
#include "text/TextMesh.h"
#include "text/TextRenderingModule.h"
#include <cmath>
#include <limits>
#include <vector>

namespace
{

const char* const kOverrideWarning = "Font size and style overrides are only supported for dynamic fonts.";

// The module installed over a scene with the static test font (letters 10
// wide, lines 16 high) and a time manager whose frames the tests step.
class TextRenderingTest : public rendertest::RenderComponentTest
{
protected:
    void SetUp() override
    {
        RenderComponentTest::SetUp();
        TextRenderingModuleCallbacks::Startup();
        m_Module = GetITextRendering();
        m_Font = Make<Font>();
        FillStaticTestFont(*m_Font);
        m_Time = Make<TimeManager>();
        SetManagerInTable(kTimeManagerSlot, m_Time);
    }
    // Undoes SetUp in reverse: the objects go while the module and the time manager still exist,
    // then the module, then the manager table. It also runs after a test that has called Shutdown
    // itself, so a second Shutdown must do no harm.
    void TearDown() override
    {
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        TextRenderingModuleCallbacks::Shutdown();
        ClearManagerTable();
        RenderComponentTest::TearDown();
    }

    // Settings that the tests here do not vary are constants, so two calls with equal arguments
    // form the same cache key. A null font stands for the test font, and 4.0f is the tab size.
    TextMeshCacheEntry* Get(const char* text, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), int anchor = 0,
                            int alignment = 0, int size = 0, Font* font = nullptr)
    {
        const std::u16string u = U(text);
        return m_Module->GetTextMesh(u.data(), int(u.size()), font != nullptr ? font : m_Font, anchor, alignment,
                                     true, false, color, size, 0.0f, 4.0f, 1.0f, 0);
    }
    // Advances all frames first and runs the maintenance once at the end, so an entry's age is
    // judged after count frames, not after each one.
    void StepFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Time->Update();
        MaintainTextMeshCache();
    }

    // A null component leaves the object with just its Transform. The object is remembered because
    // TearDown destroys it.
    Quarn::GameObject& NewGameObject(const char* component)
    {
        Quarn::GameObject& go = CreateGameObjectWithComponents("label", "Transform", component, nullptr);
        m_GameObjects.push_back(&go);
        return go;
    }

    ITextRendering* m_Module = nullptr;
    Font* m_Font = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<Quarn::GameObject*> m_GameObjects;
};

TEST_F(TextRenderingTest, EntriesAreSharedByEqualSettingsAndKeyedOnTheRest)
{
    ASSERT_NE(m_Module, nullptr);
    TextMeshCacheEntry* first = Get("ABC");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Get("ABC"), first);
    ASSERT_NE(first->GetMesh(), nullptr);
    // Four vertices for each of the 3 characters and four for the end of the text: (3 + 1) × 4 =
    // 16.
    EXPECT_EQ(first->GetMesh()->GetVertexCount(), 16u);
    EXPECT_EQ(first->GetMesh()->GetHideFlags(), 61);
    EXPECT_EQ(first->bounds.width, 30.0f);
    EXPECT_EQ(first->bounds.height, 16.0f);
    EXPECT_EQ(GetTextMeshCacheSize(), 1);

    TextMeshCacheEntry* red = Get("ABC", ColorRGBA32(255, 0, 0, 255));
    EXPECT_NE(red, first);
    EXPECT_NE(red->GetMesh(), first->GetMesh());
    // Anchor 9 takes whatever is cached; other anchors are part of the key.
    TextMeshCacheEntry* centred = Get("XY", ColorRGBA32(255, 255, 255, 255), 4, 1);
    EXPECT_EQ(Get("XY", ColorRGBA32(255, 255, 255, 255), 9, 0), centred);
    EXPECT_NE(Get("XY", ColorRGBA32(255, 255, 255, 255), 4, 2), centred);
    // Alignment 3 takes the anchor's column.
    EXPECT_EQ(Get("XY", ColorRGBA32(255, 255, 255, 255), 4, 3), centred);
    // White ABC, red ABC, and XY with alignments 1 and 2; the lookups with anchor 9 and alignment
    // 3 added nothing.
    EXPECT_EQ(GetTextMeshCacheSize(), 4);

    // A static font ignores a size: one warning per new entry, its own size.
    scenetest::ClearLog();
    TextMeshCacheEntry* sized = Get("Big", ColorRGBA32(255, 255, 255, 255), 0, 0, 20);
    EXPECT_EQ(Get("Big", ColorRGBA32(255, 255, 255, 255), 0, 0, 20), sized);
    // The refused size is stored as 0, so a request without a size finds the entry made for size
    // 20.
    EXPECT_EQ(Get("Big"), sized);
    EXPECT_EQ(scenetest::CountLog(kOverrideWarning), 1);
    EXPECT_EQ(sized->size, 0);
    EXPECT_EQ(sized->bounds.height, 16.0f);
}

// Tab sizes come from stored labels: huge, infinite and NaN ones lay the
// text out with clamped, defined tab widths (no tab stop for NaN and
// negative ones).
TEST_F(TextRenderingTest, HugeAndNaNTabSizesGiveDefinedLayouts)
{
    const std::u16string text = U("A\tB");
    const float sizes[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::nanf("")};
    for (float tabSize : sizes)
    {
        TextMeshCacheEntry* entry = m_Module->GetTextMesh(text.data(), int(text.size()), m_Font, 0, 0, true, false,
                                                          ColorRGBA32(255, 255, 255, 255), 0, 0.0f, tabSize, 1.0f, 0);
        ASSERT_NE(entry, nullptr) << tabSize;
        ASSERT_NE(entry->GetMesh(), nullptr) << tabSize;
        EXPECT_TRUE(std::isfinite(entry->bounds.width)) << tabSize;
        // Written as a negated comparison so that NaN lands here too: with no tab stop just the
        // two letters count, 2 × 10 = 20.
        if (!(tabSize > 0.0f))
            EXPECT_EQ(entry->bounds.width, 20.0f) << tabSize;
    }
}

// The first entry is last used at frame 0. It outlives five frames and goes with its mesh at the
// sixth, while the entry requested one frame earlier survives, which leaves the size at 1.
TEST_F(TextRenderingTest, EntriesExpireSixFramesAfterTheirLastUse)
{
    TextMeshCacheEntry* entry = Get("ABC");
    // The ID is taken while the entry lives. After expiry the entry pointer must not be followed,
    // but the ID can still be looked up.
    const int meshID = entry->GetMesh()->GetInstanceID();
    StepFrames(5);
    EXPECT_EQ(GetTextMeshCacheSize(), 1);
    Get("kept");
    StepFrames(1);
    EXPECT_EQ(GetTextMeshCacheSize(), 1);
    EXPECT_EQ(FindObjectInInstanceIDMap(meshID), nullptr);
    EXPECT_EQ(Get("kept")->text, U("kept"));
}

TEST_F(TextRenderingTest, CursorQueries)
{
    // "AB\nCD": A (0, 0), B (10, 0), newline (20, 0), C (0, 16), D (10, 16), end (20, 16).
    const TextMeshCacheEntry& entry = *Get("AB\nCD");
    const Rectf rect(0, 0, 100, 100);
    struct Case
    {
        Vector2f point;
        int index;
    };
    // The line is picked by y, then the nearest position by x: 11 is closer to 10 than to 20 and
    // gives index 1, while 16 on the second line is closer to 20 and gives the end, 5.
    const Case cases[] = {
        {Vector2f(-5, 20), 3},   // left of the second line's first character
        {Vector2f(500, 5), 2},   // beyond the first line's end: its last position
        {Vector2f(500, 20), 5},  // beyond the last line's end
        {Vector2f(-5, 5), 0},
        {Vector2f(11, 5), 1},
        {Vector2f(16, 20), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Module->GetCursorIndexAtPosition(entry, rect, c.point), c.index) << c.point.x << "," << c.point.y;

    Vector2f layout;
    // Index 100 is clamped to the end of the text. The layout position (20, 16) comes back through
    // the pointer; the returned one adds the rectangle's origin, (20 + 5, 16 + 7).
    const Vector2f end = m_Module->GetCursorPosition(entry, Rectf(5, 7, 100, 100), 100, &layout);
    EXPECT_EQ(layout, Vector2f(20, 16));
    EXPECT_EQ(end, Vector2f(25, 23));
    // Negative indices are clamped to 0, and the layout pointer may be null.
    EXPECT_EQ(m_Module->GetCursorPosition(entry, rect, -3, nullptr), Vector2f(0, 0));
    EXPECT_EQ(m_Module->GetCursorPosition(entry, rect, 3, nullptr), Vector2f(0, 16));

    const std::u16string abc = U("ABC");
    const std::u16string unknown = U("A\x01");
    // The result counts the characters that fit whole: B ends at 20 and C at 30, so 25 gives 2. An
    // exact fit counts, so 30 gives 3. A character the font lacks gives −1.
    EXPECT_EQ(m_Module->GetCharacterIndexAtWidth(m_Font, abc.data(), 3, 0, 0, 25.0f), 2);
    EXPECT_EQ(m_Module->GetCharacterIndexAtWidth(m_Font, abc.data(), 3, 0, 0, 30.0f), 3);
    EXPECT_EQ(m_Module->GetCharacterIndexAtWidth(m_Font, unknown.data(), 2, 0, 0, 100.0f), -1);
}

TEST_F(TextRenderingTest, FlushedAtLevelTearDownDeviceCallbackAndFontRebuild)
{
    // Each event has to empty the cache and destroy the mesh by itself, so the loop makes a new
    // entry for each round.
    const std::vector<void (*)(Font*)> flushes = {
        [](Font*) { GlobalCallbacks::Get().didUnloadScene.Invoke(); },
        [](Font*) { InvokeGfxDeviceResourceCallbacks(); },
        [](Font* font) { font->NotifyTextureRebuilt(); },
    };
    for (size_t i = 0; i < flushes.size(); ++i)
    {
        const int meshID = Get("ABC")->GetMesh()->GetInstanceID();
        ASSERT_EQ(GetTextMeshCacheSize(), 1);
        flushes[i](m_Font);
        EXPECT_EQ(GetTextMeshCacheSize(), 0) << i;
        EXPECT_EQ(FindObjectInInstanceIDMap(meshID), nullptr) << i;
    }
    TextRenderingModuleCallbacks::Shutdown();
    EXPECT_EQ(GetITextRendering(), nullptr);
    const std::u16string abc = U("ABC");
    // The free function still fills the cache with the module gone. That entry shows whether the
    // scene callback is still connected, and the explicit flush at the end keeps it from reaching
    // a later test.
    GetCachedTextMesh(abc.data(), 3, m_Font, 0, 0, true, false, ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 4.0f, 1.0f, 0);
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    EXPECT_EQ(GetTextMeshCacheSize(), 1); // no longer hooked in
    FlushTextMeshCache();
}

// ---------------------------------------------------------------------------
// TextMesh geometry: e = character size × the font's pixel scale.

class TextMeshGeometryTest : public TextRenderingTest
{
protected:
    // The fields are written directly, so the mesh reflects them after ApplyToMesh has run.
    TextMesh* MakeLabel(const char* text, int anchor, int alignment, float characterSize = 1.0f)
    {
        Quarn::GameObject& go = NewGameObject("MeshRenderer");
        TextMesh* label = static_cast<TextMesh*>(AddComponentByName(go, "TextMesh", nullptr));
        label->m_Font = PPtr<Font>(m_Font);
        label->m_Anchor = int16_t(anchor);
        label->m_Alignment = int16_t(alignment);
        label->m_CharacterSize = characterSize;
        label->m_Text = text;
        label->ApplyToMesh();
        return label;
    }
    // Element 4 × i + k is corner k of character i; the corners go upper left, upper right, lower
    // right, lower left.
    static std::vector<Vector3f> Vertices(const Mesh& mesh)
    {
        std::vector<Vector3f> out(mesh.GetVertexCount());
        mesh.GetVertices(out.data());
        return out;
    }
};

TEST_F(TextMeshGeometryTest, AnchorAlignmentAndScalePlaceTheText)
{
    m_Font->m_PixelScale = 0.1f;
    // Middle centre, centred: the box is centred on the origin.
    const Mesh& centred = *MakeLabel("AB", 4, 1)->GetMesh();
    // AB is 20 × 16 pixels, so at 0.1 it measures 2 × 1.6 and has half extents of 1 and 0.8.
    EXPECT_NEAR(centred.GetLocalAABB().m_Center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centred.GetLocalAABB().m_Center.y, 0.0f, 1e-5f);
    EXPECT_NEAR(centred.GetLocalAABB().m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(centred.GetLocalAABB().m_Extent.y, 0.8f, 1e-5f);

    // Upper left, right-aligned: every line ends at x = w × e, y points up.
    const Mesh& right = *MakeLabel("AB\nC", 0, 2)->GetMesh();
    const std::vector<Vector3f> v = Vertices(right);
    ASSERT_EQ(v.size(), 20u);
    EXPECT_NEAR(v[4 * 1 + 1].x, 2.0f, 1e-5f); // B's right edge
    EXPECT_NEAR(v[4 * 3 + 1].x, 2.0f, 1e-5f); // C's right edge
    EXPECT_NEAR(v[4 * 3 + 0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(v[4 * 3 + 0].y, -1.6f, 1e-5f); // second line top, below the origin

    // Character size 0.1 × pixel scale 0.1: a 10-pixel glyph is 0.1 wide.
    const std::vector<Vector3f> small = Vertices(*MakeLabel("A", 0, 0, 0.1f)->GetMesh());
    EXPECT_NEAR(small[1].x - small[0].x, 0.1f, 1e-6f);
    // The glyph is 12 pixels tall, 12 × 0.01 = 0.12, and its upper corner has the larger y.
    EXPECT_NEAR(small[0].y - small[3].y, 0.12f, 1e-6f);
}

TEST_F(TextMeshGeometryTest, RebuildsOnFontTextureRebuildAndHandsItsMeshToTheRenderer)
{
    TextMesh* label = MakeLabel("AB", 0, 0);
    const int before = label->GetRebuildCount();
    m_Font->NotifyTextureRebuilt();
    // Exactly one more: a label registered twice with its font would rebuild twice here.
    EXPECT_EQ(label->GetRebuildCount(), before + 1);
    EXPECT_EQ(label->GetMesh()->GetVertexCount(), 12u);

    Quarn::GameObject& go = NewGameObject(nullptr);
    TextMesh* late = static_cast<TextMesh*>(AddComponentByName(go, "TextMesh", nullptr));
    ASSERT_NE(late, nullptr);
    // The text mesh brings its renderer along; the added-component message
    // hands the renderer the text's mesh.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(go.QueryComponentExactClass(ClassID::MeshRenderer));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMeshID().GetInstanceID(), late->GetMesh()->GetInstanceID());
}
} // namespace
