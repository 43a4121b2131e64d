// The GUI element set, the GUI layer's drawing order and hit test, and the
// geometry of GUI texture draws.
#include "MouseTestSupport.h"
#include "gui/DrawGUITexture.h"
#include "gui/GUILayer.h"
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using mousetest::ElementTest;
using mousetest::TestElement;

namespace
{
std::vector<int32_t> Ids(const GUIElementSet::Elements& elements) { return {elements.begin(), elements.end()}; }
std::vector<int32_t> Sorted(std::vector<int32_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(ElementTest, PendingChangesApplyInCallOrderWhenALayerRenders)
{
    GUIElementSet& set = *GetGUIElementSetPtr();
    TestElement* a = AddElement("A");
    TestElement* b = AddElement("B");
    EXPECT_TRUE(set.GetElements().empty()) << "changes wait for a render";
    EXPECT_EQ(set.GetPending().size(), 2u);

    // Enabled then disabled before the next render: left out. Disabled then
    // enabled again: kept.
    TestElement* c = AddElement("C");
    c->SetEnabled(false);
    GUILayer::RenderElements(~0u, Rectf(0, 0, 100, 100));
    EXPECT_EQ(Ids(set.GetElements()), Sorted({a->GetInstanceID(), b->GetInstanceID()}));
    EXPECT_TRUE(set.GetPending().empty());

    b->SetEnabled(false);
    b->SetEnabled(true);
    a->GetGameObject().SetActive(false);
    GUILayer::RenderElements(~0u, Rectf(0, 0, 100, 100));
    EXPECT_EQ(Ids(set.GetElements()), (std::vector<int32_t>{b->GetInstanceID()}));

    // Repeated adds and removes of one ID are harmless.
    set.RecordAdd(b->GetInstanceID());
    set.RecordRemove(a->GetInstanceID());
    set.ApplyPendingChanges();
    EXPECT_EQ(Ids(set.GetElements()), (std::vector<int32_t>{b->GetInstanceID()}));
}

TEST_F(ElementTest, ElementsDrawInAscendingZOnlyOnCulledLayers)
{
    TestElement* back = AddElement("Back", Rectf(), 1.0f);
    TestElement* front = AddElement("Front", Rectf(), 5.0f);
    TestElement* middle = AddElement("Middle", Rectf(), -2.0f);
    TestElement* hidden = AddElement("Hidden", Rectf(), 0.0f, 3);
    TestElement* ignoreRaycast = AddElement("IgnoreRaycast", Rectf(), 9.0f, 2);
    // A NaN z keeps the order well defined: such an element comes first.
    TestElement* nan = AddElement("NaN", Rectf(), std::numeric_limits<float>::quiet_NaN());
    (void)back, (void)front, (void)middle, (void)hidden, (void)ignoreRaycast, (void)nan;

    const Rectf pixelRect(10, 20, 300, 200);
    GUILayer::RenderElements(~(1u << 3), pixelRect);
    EXPECT_EQ(mousetest::TakeDraws(), (std::vector<std::string>{"NaN", "Middle", "Back", "Front", "IgnoreRaycast"}));
    EXPECT_EQ(mousetest::LastDrawRect(), pixelRect);

    // A destroyed element is skipped.
    DestroyElement(front);
    GUILayer::RenderElements(1u, pixelRect);
    EXPECT_EQ(mousetest::TakeDraws(), (std::vector<std::string>{"NaN", "Middle", "Back"}));
}

TEST_F(ElementTest, HitTestFindsTheTopmostElementUnderThePoint)
{
    // Screen point p is the window point ((p.x - 100) * 2, (p.y - 50) * 2).
    const Rectf camera(100, 50, 200, 100);
    const Vector2f window(400, 200);
    auto hit = [&](float x, float y, uint32_t mask = ~0u) {
        return GUILayer::HitTestElements(Vector2f(x, y), mask, camera, window);
    };
    TestElement* low = AddElement("Low", Rectf(0, 0, 200, 100), 1.0f);
    EXPECT_EQ(hit(150, 75), nullptr) << "not found before a layer has rendered";
    GUILayer::RenderElements(~0u, camera);
    mousetest::TakeDraws();

    struct Case
    {
        float x, y;
        bool hit;
    } cases[] = {
        {100, 50, true},        // window (0, 0): the left and bottom edges are inside
        {199.5f, 99.5f, true},  // window (199, 99)
        {200, 60, false},       // window x 200: the right edge is outside
        {150, 100, false},      // window y 100: the top edge is outside
        {99.9f, 60, false},     // outside the viewport
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit(c.x, c.y) == low, c.hit) << c.x << ", " << c.y;

    // The largest local z wins; of equal z the first in ID order stays.
    TestElement* high = AddElement("High", Rectf(50, 40, 100, 100), 3.0f);
    TestElement* tie = AddElement("Tie", Rectf(50, 40, 100, 100), 3.0f);
    TestElement* ignoreRaycast = AddElement("IgnoreRaycast", Rectf(0, 0, 400, 200), 10.0f, 2);
    TestElement* other = AddElement("Other", Rectf(0, 0, 400, 200), 9.0f, 4);
    GUILayer::RenderElements(~0u, camera);
    EXPECT_EQ(mousetest::TakeDraws().size(), 5u) << "layer 2 is drawn";
    EXPECT_EQ(hit(150, 75), other) << "layer 2 never hits";
    GUIElement* firstOfTie = high->GetInstanceID() < tie->GetInstanceID() ? high : tie;
    EXPECT_EQ(hit(150, 75, ~(1u << 4)), firstOfTie);
    // Outside the viewport nothing is hit, even where an element would cover.
    EXPECT_EQ(hit(300, 75), nullptr) << "viewport x 1";
    EXPECT_EQ(hit(150, 150), nullptr) << "viewport y 1";
    EXPECT_EQ(hit(99, 75), nullptr);

    ignoreRaycast->SetEnabled(false);
    other->SetEnabled(false);
    EXPECT_EQ(hit(150, 75), other) << "pending changes are not applied by the hit test";

    // Elements that no longer resolve are skipped.
    DestroyElement(high);
    DestroyElement(tie);
    EXPECT_EQ(hit(150, 75, ~(1u << 4)), low);
    // An empty camera rectangle hits nothing.
    EXPECT_EQ(GUILayer::HitTestElements(Vector2f(0, 0), ~0u, Rectf(0, 0, 0, 0), window), nullptr);
}

// The vertex positions and texture coordinates, in order.
std::vector<float> Corners(const GUITextureGeometry& g)
{
    std::vector<float> values;
    for (int i = 0; i < g.vertexCount; ++i)
    {
        values.push_back(g.vertices[i].position.x);
        values.push_back(g.vertices[i].position.y);
        values.push_back(g.vertices[i].uv.x);
        values.push_back(g.vertices[i].uv.y);
    }
    return values;
}

TEST(GUITextureGeometry, QuadWithoutBordersSnapsToPixels)
{
    GUITextureGeometry g;
    const ColorRGBA32 color{10, 20, 30, 40};
    BuildGUITextureGeometry(Rectf(10.4f, 20.5f, 99.2f, 50.0f), 64, 32, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 0, 0, 0, 0,
                            color, g);
    ASSERT_EQ(g.vertexCount, 4);
    ASSERT_EQ(g.indexCount, 6);
    // left 10, right floor(110.1) = 110, top 21, bottom floor(71) = 71.
    EXPECT_EQ(Corners(g), (std::vector<float>{10, 71, 0.25f, 0.5f, 110, 71, 0.75f, 0.5f, 10, 21, 0.25f, 0.75f, 110, 21,
                                              0.75f, 0.75f}));
    EXPECT_EQ(std::vector<uint16_t>(g.indices, g.indices + 6), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g.vertices[i].position.z, 0.0f);
        EXPECT_EQ(g.vertices[i].color.GetUInt32(), color.GetUInt32());
    }
}

TEST(GUITextureGeometry, AnyBorderGivesTheNineCellGrid)
{
    GUITextureGeometry g;
    // Only the left border is set: still the full grid.
    BuildGUITextureGeometry(Rectf(0, 0, 100, 60), 50, 20, Rectf(0, 0, 1, 1), 5, 0, 0, 0, ColorRGBA32{}, g);
    EXPECT_EQ(g.vertexCount, 16);
    EXPECT_EQ(g.indexCount, 54);

    BuildGUITextureGeometry(Rectf(0, 0, 100, 60), 50, 20, Rectf(0, 0, 1, 1), 5, 10, 4, 2, ColorRGBA32{}, g);
    const float xs[4] = {0, 5, 90, 100};
    const float us[4] = {0, 0.1f, 0.8f, 1};
    const float ys[4] = {60, 58, 4, 0};  // bottom edge row first
    const float vs[4] = {0, 0.1f, 0.8f, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUITextureVertex& v = g.vertices[row * 4 + column];
            EXPECT_EQ(v.position.x, xs[column]);
            EXPECT_EQ(v.position.y, ys[row]);
            EXPECT_FLOAT_EQ(v.uv.x, us[column]);
            EXPECT_FLOAT_EQ(v.uv.y, vs[row]);
        }
    // Cell (row 1, column 2): lower-left vertex 6.
    EXPECT_EQ(std::vector<uint16_t>(g.indices + 30, g.indices + 36), (std::vector<uint16_t>{6, 10, 7, 7, 10, 11}));
    EXPECT_EQ(std::vector<uint16_t>(g.indices, g.indices + 6), (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    EXPECT_EQ(g.indices[53], 15);
}

TEST_F(ElementTest, DrawGUITextureRefusesANullTexture)
{
    EXPECT_FALSE(DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32{}, nullptr));
    EXPECT_EQ(scenetest::CountLog("DrawGUITexture: texture is null"), 1);
}
} // namespace
