// Canvas batching: the overlap depths, the batches and their groups, the
// batched meshes' contents, the element list the canvas builds from its
// items and the renderers the batches become.
#include "CanvasTestSupport.h"
#include "core/math/ColorSpace.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/Mesh.h"
#include "tests/scene/SceneTestSupport.h"

using namespace canvastest;
using UI::Canvas;
using UI::CanvasElement;

namespace
{
// TEST_F names the suite after the fixture type, so the alias gives these tests a suite of their
// own while they share the common canvas fixture.
typedef CanvasFixture CanvasBatchingTest;

// Quads for elements that only need geometry.
std::vector<UI::CanvasVertex> MakeQuads(size_t quads, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
{
    // Four vertices per quad and no indices; the batching code adds those when it fills a mesh.
    std::vector<UI::CanvasVertex> vertices(quads * 4);
    for (size_t q = 0; q < quads; ++q)
    {
        // The corners run around the square, as the index pattern 0, 1, 2, 2, 3, 0 expects. Every
        // quad lies on the same unit square, because overlap is decided by the element's rectangle
        // and not by its vertices.
        const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)};
        for (int c = 0; c < 4; ++c)
        {
            UI::CanvasVertex& v = vertices[q * 4 + c];
            v = UI::CanvasVertex{};
            v.position = corners[c];
            v.normal = Vector3f(0, 0, -1);
            v.color = color;
            v.uv0 = Vector2f(float(c), 0.5f);
            v.tangent = Vector4f(1, 0, 0, -1);
        }
    }
    return vertices;
}

CanvasElement MakeElement(const Rectf& rect, int material, const std::vector<UI::CanvasVertex>& vertices,
                          int texture = 0)
{
    CanvasElement element;
    element.rect = rect;
    element.material = material;
    element.texture = texture;
    // The element only points at the vertices, so the vector passed in must outlive it. An empty
    // vector gives a count of 0, which makes an element that is not drawn.
    element.vertices = vertices.data();
    element.vertexCount = int32_t(vertices.size());
    return element;
}

// Answers one depth per element, in the order given; -1 marks an element that is not drawn.
std::vector<int> Depths(const std::vector<CanvasElement>& elements)
{
    std::vector<int> depths(elements.size());
    UI::ComputeCanvasElementDepths(elements.data(), elements.size(), depths.data());
    return depths;
}

// The batches' materials in drawing order (0 for a placeholder).
std::vector<int> BatchMaterials(const std::vector<CanvasElement>& elements)
{
    dynamic_array<CanvasElement> sorted(kMemTempAlloc);
    // Grouping works through the elements in the order it is given, so they have to be sorted
    // first. The sorted array must also stay alive while the batches' first elements are read.
    UI::SortCanvasElements(elements.data(), elements.size(), sorted);
    dynamic_array<UI::CanvasBatch> batches(kMemTempAlloc);
    UI::GroupCanvasBatches(sorted.data(), sorted.size(), batches);
    std::vector<int> materials;
    for (const UI::CanvasBatch& batch : batches)
        materials.push_back(batch.geometry != 0 ? batch.first->material : 0);
    return materials;
}

std::vector<int> GroupMaterials(const UI::CanvasBatchGroup& group)
{
    // Copied into a standard vector so that it can be compared with a literal list and printed on
    // failure.
    return std::vector<int>(group.materialIDs.begin(), group.materialIDs.end());
}

TEST(CanvasDepthTest, OverlapDecidesDepthAndMaterialAndTextureDecideBatches)
{
    const std::vector<UI::CanvasVertex> quad = MakeQuads(1);
    const std::vector<UI::CanvasVertex> none;
    // The second rectangle covers 5 to 15 on both axes and the third begins exactly at the first
    // one's right edge, x 10, which tests the border case. The last is clear of all the others.
    const Rectf a(0, 0, 10, 10), overlapping(5, 5, 10, 10), touching(10, 0, 10, 10), apart(50, 50, 10, 10);
    const struct
    {
        const char* name;
        std::vector<CanvasElement> elements;
        std::vector<int> depths;
        std::vector<int> batches;
    } cases[] = {
        {"same material over each other: one batch", {MakeElement(a, 7, quad), MakeElement(overlapping, 7, quad)}, {0, 0}, {7}},
        {"another material on top goes deeper", {MakeElement(a, 7, quad), MakeElement(overlapping, 3, quad)}, {0, 1}, {7, 3}},
        {"touching borders overlap", {MakeElement(a, 7, quad), MakeElement(touching, 3, quad)}, {0, 1}, {7, 3}},
        {"apart: both at depth 0, by material", {MakeElement(a, 7, quad), MakeElement(apart, 3, quad)}, {0, 0}, {3, 7}},
        {"another texture is another batch", {MakeElement(a, 7, quad, 1), MakeElement(overlapping, 7, quad, 2)}, {0, 1}, {7, 7}},
        {"no material or no vertices: not drawn",
         {MakeElement(a, 0, quad), MakeElement(a, 7, none), MakeElement(a, 7, quad)}, {-1, -1, 0}, {7}},
        {"depth is the deepest overlapped",
         {MakeElement(a, 1, quad), MakeElement(a, 2, quad), MakeElement(apart, 3, quad), MakeElement(a, 1, quad)},
         {0, 1, 0, 2}, {1, 3, 2, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // In the last case the fourth element has the material of the first but also covers the
        // second, which is at depth 1 with another material, so it goes to depth 2. Sorted by
        // depth and then material, the batches are 1 and 3, then 2, then 1.
        EXPECT_EQ(Depths(c.elements), c.depths);
        EXPECT_EQ(BatchMaterials(c.elements), c.batches);
    }
}

TEST(CanvasDepthTest, SkippedBlocksDoNotHideAnOverlap)
{
    // 40 elements far apart; the last overlaps only element 2 (first block)
    // and element 20 (second block) after a block that misses it.
    const std::vector<UI::CanvasVertex> quad = MakeQuads(1);
    std::vector<CanvasElement> elements;
    for (int i = 0; i < 39; ++i)
        elements.push_back(MakeElement(Rectf(float(i) * 100.0f, 0, 10, 10), 5, quad));
    // With its own material and the place of element 2, this element goes to depth 1.
    elements[20].material = 6;
    elements[20].rect = Rectf(200, 0, 10, 10);  // over element 2
    elements.push_back(MakeElement(Rectf(205, 5, 10, 10), 7, quad));
    const std::vector<int> depths = Depths(elements);
    EXPECT_EQ(depths[2], 0);
    EXPECT_EQ(depths[20], 1);
    // Depth 2 needs element 20 to be found. Had its block been passed over and only element 2
    // seen, the answer would be 1.
    EXPECT_EQ(depths[39], 2);
}

TEST_F(CanvasBatchingTest, VertexLimitLogsAndEmptiesTheGroupOrSplitsIntoTheNextGroup)
{
    // 16385 quads make 65540 vertices, just over the limit of 65535.
    const std::vector<UI::CanvasVertex> tooMany = MakeQuads(16385);
    UI::CanvasBatchGroupMap groups;
    std::vector<CanvasElement> elements = {MakeElement(Rectf(0, 0, 1, 1), 4, tooMany)};
    scenetest::ClearLog();
    UI::BuildBatches(elements.data(), elements.size(), groups, 1.0f);
    EXPECT_EQ(scenetest::CountLog("Canvas element contains more than 65535 vertices. This is not supported"), 1);
    ASSERT_EQ(groups.size(), 1u);
    // The group stays, and keeps its material, but its mesh is empty: an element that is too large
    // is left out as a whole, not cut short.
    EXPECT_EQ(groups.at(0).mesh->GetVertexCount(), 0u);
    EXPECT_EQ(GroupMaterials(groups.at(0)), std::vector<int>{4});

    // 16383 quads make 65532 vertices, which fit on their own. The 8 of the second element would
    // bring the sum to 65540, so they have to start a new group.
    const std::vector<UI::CanvasVertex> almostFull = MakeQuads(16383);
    const std::vector<UI::CanvasVertex> two = MakeQuads(2);
    // The rectangles are apart, so both elements are at depth 0 and the material decides the
    // order: 4 before 9.
    elements = {MakeElement(Rectf(0, 0, 1, 1), 4, almostFull), MakeElement(Rectf(50, 50, 1, 1), 9, two)};
    scenetest::ClearLog();
    // Builds into the map used above; the new groups replace what the first build left there.
    UI::BuildBatches(elements.data(), elements.size(), groups, 1.0f);
    EXPECT_EQ(scenetest::CountLog("Canvas element contains more than 65535 vertices. This is not supported"), 0);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(GroupMaterials(groups.at(0)), std::vector<int>{4});
    EXPECT_EQ(groups.at(0).mesh->GetVertexCount(), 65532u);
    EXPECT_EQ(GroupMaterials(groups.at(1)), std::vector<int>{9});
    EXPECT_EQ(groups.at(1).mesh->GetVertexCount(), 8u);
    // Each group's mesh: 6 indices per quad, counted from the group's own vertices.
    const Mesh& second = *groups.at(1).mesh;
    ASSERT_EQ(second.GetSubMeshCount(), 1);
    EXPECT_EQ(second.GetSubMeshRecord(0).indexCount, 12u);
    const uint16_t* indices = second.GetSubMeshIndices16(0);
    ASSERT_NE(indices, nullptr);
    // The numbers start again at 0 in the second group, as 16-bit indices can only address
    // vertices of their own mesh. The second quad's are the first's plus 4.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_STREQ(second.GetName(), "BatchedMesh");
    EXPECT_EQ(second.GetHideFlags(), 61u);
    // The test built these groups itself, with no canvas to own them, so it has to free each one.
    for (auto& entry : groups)
        entry.second.Free();
}

int g_ColorSpace = 0;
// Installed as the source of the active colour space, so a case switches spaces just by changing
// the variable.
int TestColorSpace() { return g_ColorSpace; }

TEST_F(CanvasBatchingTest, FilledMeshQuantisesAlphaConvertsLinearColoursAndTransformsVertices)
{
    // Read before the source is replaced, since afterwards the answer comes from the test's own
    // variable.
    const int saved = GetActiveColorSpace();
    SetActiveColorSpaceSource(&TestColorSpace);
    const std::vector<UI::CanvasVertex> white = MakeQuads(1);
    const std::vector<UI::CanvasVertex> grey = MakeQuads(1, ColorRGBA32(128, 128, 128, 255));
    const struct
    {
        int colorSpace;
        const std::vector<UI::CanvasVertex>* vertices;
        float elementRed;
        float alpha;
        int red;
        int alphaByte;
    } cases[] = {
        {0, &white, 1.0f, 0.5f, 255, 128},  // alpha 0.5 is 128 / 255
        {0, &white, 1.0f, 1.0f, 255, 255},
        {0, &grey, 1.0f, 1.0f, 128, 255},
        {1, &grey, 1.0f, 1.0f, 55, 255},    // 128 in linear space is about 0.2158
        {1, &white, 0.5f, 1.0f, 55, 255},   // so is the element colour 0.5
    };
    // Colours are stored as bytes: alpha 0.5 is 127.5 of 255 and rounds to 128. In linear space
    // grey 128 becomes about 0.2158, or 55 of 255, and white vertices under an element colour of
    // 0.5 come to 55 as well.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.red);
        g_ColorSpace = c.colorSpace;
        CanvasElement element = MakeElement(Rectf(0, 0, 1, 1), 3, *c.vertices);
        // Only red varies, so the first channel alone shows how vertex and element colour combine.
        element.color = ColorRGBAf(c.elementRed, 1.0f, 1.0f, 1.0f);
        UI::CanvasBatchGroupMap groups;
        UI::BuildBatches(&element, 1, groups, c.alpha);
        const Mesh& mesh = *groups.at(0).mesh;
        ASSERT_EQ(mesh.GetVertexCount(), 4u);
        // Four floats for each of the four vertices: index 0 is the first vertex's red and index 3
        // its alpha.
        std::vector<float> colors(16);
        mesh.GetColors(colors.data());
        EXPECT_NEAR(colors[0] * 255.0f, float(c.red), 0.01f);
        EXPECT_NEAR(colors[3] * 255.0f, float(c.alphaByte), 0.01f);
        // Frees the mesh that the reference above points to, so it must come after the last read.
        groups.at(0).Free();
    }
    EXPECT_NEAR(GammaToLinearSpace(128.0f / 255.0f), 0.2158f, 1e-4f);
    // The test's source is still installed for the rest of the test, so it now answers the space
    // that was active at the start.
    g_ColorSpace = saved;

    // Positions through the matrix; normals and tangents through its rotation only.
    CanvasElement element = MakeElement(Rectf(0, 0, 1, 1), 3, white);
    // Scales by 2 and then moves by (10, 20, 0), so the corner (1, 1, 0) ends at (12, 22, 0).
    element.matrix.SetTRS(Vector3f(10, 20, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    element.alpha = 0.5f;
    UI::CanvasBatchGroupMap groups;
    UI::BuildBatches(&element, 1, groups, 1.0f);
    const Mesh& mesh = *groups.at(0).mesh;
    std::vector<Vector3f> positions(4);
    mesh.GetVertices(positions.data());
    EXPECT_EQ(positions[2], Vector3f(12, 22, 0));
    const ChannelIterator normals = mesh.GetVertexData().MakeChannelIterator(kShaderChannelNormal, 0);
    Vector3f normal;
    memcpy(&normal, normals.pointer, sizeof(normal));
    // The length is still 1 despite the scale of 2, because the matrix's scale is kept out of
    // normals.
    EXPECT_EQ(normal, Vector3f(0, 0, -1));
    std::vector<float> colors(16);
    mesh.GetColors(colors.data());
    EXPECT_NEAR(colors[3] * 255.0f, 128.0f, 0.01f);  // the element's inherited alpha
    const AABB& bounds = mesh.GetLocalAABB();
    // The square now runs from (10, 20) to (12, 22): its centre is (11, 21) and its half size is
    // 1.
    EXPECT_EQ(bounds.m_Center, Vector3f(11, 21, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(1, 1, 0));
    groups.at(0).Free();
    // Removes the test's source, so later tests do not read the colour space from this file's
    // variable.
    SetActiveColorSpaceSource(nullptr);
}

TEST_F(CanvasBatchingTest, ItemsBatchByOverlapAndMaterialInTheirCanvas)
{
    Canvas& canvas = m_Objects.MakeCanvas("canvas", Canvas::kWorldSpace);
    TestItem& first = m_Objects.MakeItem("first", OwnerOf(canvas));
    TestItem& second = m_Objects.MakeItem("second", OwnerOf(canvas));
    first.AddQuad(0, 0, 10, 10);
    second.AddQuad(5, 5, 10, 10);
    first.SetMaterial(11);
    second.SetMaterial(11);
    // The canvas gathers its items when its hierarchy is dirty, so this comes after the items have
    // been set up.
    canvas.SetHierarchyDirty();
    EXPECT_TRUE(canvas.PrepareBatches());
    ASSERT_EQ(canvas.GetBatchGroups().size(), 1u);
    EXPECT_EQ(GroupMaterials(canvas.GetBatchGroups().at(0)), std::vector<int>{11});
    // Both quads share one material and overlap, so their 4 + 4 vertices land in a single batch.
    EXPECT_EQ(canvas.GetBatchGroups().at(0).mesh->GetVertexCount(), 8u);

    // Changing the material is enough by itself: the next PrepareBatches rebuilds without the
    // hierarchy being marked again.
    second.SetMaterial(12);
    EXPECT_TRUE(canvas.PrepareBatches());
    EXPECT_EQ(GroupMaterials(canvas.GetBatchGroups().at(0)), (std::vector<int>{11, 12}));

    // Bounds: the union of the batched meshes.
    const AABBMinMax bounds = canvas.GetCanvasBounds();
    EXPECT_EQ(bounds.min, Vector3f(0, 0, 0));
    // The second quad starts at 5 and is 10 wide, so the union ends at 15.
    EXPECT_EQ(bounds.max, Vector3f(15, 15, 0));
    // Asking for the bounds also brings them up to date.
    EXPECT_FALSE(canvas.AreBoundsDirty());
}

TEST_F(CanvasBatchingTest, InheritedAlphaMultipliesGroupsAndZeroBuildsNoBatches)
{
    Canvas& canvas = m_Objects.MakeCanvas("canvas", Canvas::kWorldSpace);
    Quarn::GameObject& panel = m_Objects.MakeObject("panel", &OwnerOf(canvas));
    TestItem& item = m_Objects.MakeItem("item", panel);
    item.AddQuad(0, 0, 10, 10);
    item.SetMaterial(5);
    // The cast relies on this class ID creating a TestAlphaGroup in the test setup, whose fields
    // are then set directly.
    auto* canvasGroup = static_cast<TestAlphaGroup*>(
        AddComponent(OwnerOf(canvas), UI::CanvasAlphaGroup::kClassID, nullptr, nullptr, nullptr));
    auto* panelGroup =
        static_cast<TestAlphaGroup*>(AddComponent(panel, UI::CanvasAlphaGroup::kClassID, nullptr, nullptr, nullptr));
    panelGroup->m_Alpha = 0.5f;
    canvasGroup->m_Alpha = 0.25f;
    Transform* itemTransform = OwnerOf(item).GetTransformPtr();
    // Both groups multiply to 0.5 * 0.25 = 0.125. Ignoring the parents leaves only the panel's
    // 0.5, and a disabled panel group leaves only the canvas's 0.25. All of these are exact in
    // binary, so no tolerance is needed.
    const struct { bool ignoreParent; bool panelEnabled; float expected; } cases[] = {
        {false, true, 0.125f}, {true, true, 0.5f}, {false, false, 0.25f}};
    for (const auto& c : cases)
    {
        panelGroup->m_IgnoreParentGroups = c.ignoreParent;
        panelGroup->SetEnabled(c.panelEnabled);
        EXPECT_EQ(UI::GetInheritedAlpha(itemTransform, nullptr, 1.0f), c.expected);
    }
    // The item's own alpha stops at its canvas; the canvas's covers the canvas.
    panelGroup->SetEnabled(true);
    panelGroup->m_IgnoreParentGroups = false;
    // The walk upwards stops before the given transform, so the canvas's own 0.25 is left out. It
    // is applied once for the whole canvas instead, and counting it here would apply it twice.
    EXPECT_EQ(UI::GetInheritedAlpha(itemTransform, OwnerOf(canvas).GetTransformPtr(), 1.0f), 0.5f);
    EXPECT_EQ(canvas.GetInheritedAlpha(), 0.25f);

    canvas.SetHierarchyDirty();
    EXPECT_TRUE(canvas.PrepareBatches());
    canvasGroup->m_Alpha = 0.0f;
    // Writing the field marks nothing, so the canvas has to be told that its batches are out of
    // date.
    canvas.SetBatchesDirty();
    // With an alpha of 0 nothing would be visible, so there is nothing to draw and the answer is
    // false. The group remains in the map with no batches in it.
    EXPECT_FALSE(canvas.PrepareBatches());
    ASSERT_EQ(canvas.GetBatchGroups().size(), 1u);
    EXPECT_EQ(canvas.GetBatchGroups().at(0).GetBatchCount(), 0);
}

TEST_F(CanvasBatchingTest, NestedCanvasPlaceholderKeepsItsPlaceBetweenTheParentsBatches)
{
    Canvas& canvas = m_Objects.MakeCanvas("canvas", Canvas::kWorldSpace);
    TestItem& below = m_Objects.MakeItem("below", OwnerOf(canvas));
    Canvas& nested = m_Objects.MakeCanvas("nested", Canvas::kWorldSpace, &OwnerOf(canvas));
    UI::RectTransform& nestedRect = RectOf(nested);
    // With both anchors at one point the size delta is the full size, so the nested canvas gets a
    // 10 by 10 rectangle, which overlaps the quads of its parent's items.
    nestedRect.SetAnchorMin(Vector2f(0.5f, 0.5f));
    nestedRect.SetAnchorMax(Vector2f(0.5f, 0.5f));
    nestedRect.SetSizeDelta(Vector2f(10, 10));
    TestItem& inside = m_Objects.MakeItem("inside", OwnerOf(nested));
    TestItem& above = m_Objects.MakeItem("above", OwnerOf(canvas));
    below.AddQuad(-4, -4, 8, 8);
    above.AddQuad(-3, -3, 6, 6);
    inside.AddQuad(-2, -2, 4, 4);
    // The items below and above share material 1 and would make one batch if nothing lay between
    // them.
    below.SetMaterial(1);
    above.SetMaterial(1);
    inside.SetMaterial(2);
    canvas.SetHierarchyDirty();
    // Each canvas keeps its own dirty state, so both have to be marked and each is prepared by its
    // own call.
    nested.SetHierarchyDirty();
    ASSERT_EQ(nested.GetParentCanvas(), &canvas);

    EXPECT_TRUE(canvas.PrepareBatches());
    EXPECT_TRUE(nested.PrepareBatches());
    // Elements: below, the nested canvas's placeholder, above.
    ASSERT_EQ(canvas.GetElements().size(), 3u);
    // The nested canvas's item is not among the parent's elements; a single element stands in for
    // everything inside it.
    EXPECT_EQ(canvas.GetElements()[1].nestedCanvas, 1);
    EXPECT_EQ(nested.GetSortIndex(), 0.0f);
    EXPECT_EQ(inside.m_Canvas, &nested);
    const UI::CanvasBatchGroup& group = canvas.GetBatchGroups().at(0);
    // The placeholder has material 0 and splits material 1 into two batches, which leaves room to
    // draw the nested canvas between them. The flags checked next run parallel to this list.
    EXPECT_EQ(GroupMaterials(group), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(std::vector<uint8_t>(group.notGeometry.begin(), group.notGeometry.end()),
              (std::vector<uint8_t>{0, 1, 0}));
    // Drawing numbers run through the nested canvas at its place.
    EXPECT_EQ(below.m_DrawOrder, 0);
    EXPECT_EQ(inside.m_DrawOrder, 1);
    EXPECT_EQ(above.m_DrawOrder, 2);

    // Without the nested canvas its item is the parent's own.
    nested.SetEnabled(false);
    // Disabling the nested canvas is enough for the parent to gather its elements again; the test
    // does not mark it dirty.
    EXPECT_TRUE(canvas.PrepareBatches());
    EXPECT_EQ(inside.m_Canvas, &canvas);
    // The item inside overlaps both neighbours and has another material, so it still separates
    // them, now as a batch of the parent.
    EXPECT_EQ(GroupMaterials(canvas.GetBatchGroups().at(0)), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(inside.m_DrawOrder, 1);
}

TEST_F(CanvasBatchingTest, ItemsWithClosingElementsAreClosedAfterTheirDescendants)
{
    Canvas& canvas = m_Objects.MakeCanvas("canvas", Canvas::kWorldSpace);
    TestItem& pair = m_Objects.MakeItem("pair", OwnerOf(canvas));
    TestItem& child = m_Objects.MakeItem("child", OwnerOf(pair));
    TestItem& sibling = m_Objects.MakeItem("sibling", OwnerOf(canvas));
    // Such an item adds two elements, one before its descendants and one after them.
    pair.m_HasClosingElement = true;
    // The element's kind picks the material: 31 for the opening element and 32 for the closing
    // one. Entry 30 belongs to the plain kind and so must not appear below.
    pair.m_Materials[0] = 30;
    pair.m_Materials[1] = 31;
    pair.m_Materials[2] = 32;
    for (TestItem* item : {&pair, &child, &sibling})
        item->AddQuad(0, 0, 1, 1);
    child.SetMaterial(40);
    sibling.SetMaterial(41);
    canvas.SetHierarchyDirty();
    canvas.PrepareBatches();

    const dynamic_array<CanvasElement>& elements = canvas.GetElements();
    ASSERT_EQ(elements.size(), 4u);
    // The closing element takes place 2 in the list of registered items but keeps the order index
    // of its opening element, 0. That is why the sibling's index jumps to 3.
    const struct { int kind, material, orderIndex; } expected[] = {{1, 31, 0}, {0, 40, 1}, {2, 32, 0}, {0, 41, 3}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(elements[i].kind, expected[i].kind);
        EXPECT_EQ(elements[i].material, expected[i].material);
        EXPECT_EQ(elements[i].orderIndex, expected[i].orderIndex);
    }
    EXPECT_EQ(canvas.GetRegisteredItems()[2], &pair);
    EXPECT_EQ(pair.m_ClosingIndex, 2);
    EXPECT_EQ(pair.m_DrawOrder, 0);
    EXPECT_EQ(child.m_DrawOrder, 1);
    // The closing element gets no drawing number of its own, so the sibling is number 2 here
    // although its order index is 3.
    EXPECT_EQ(sibling.m_DrawOrder, 2);
}

TEST_F(CanvasBatchingTest, OnlyDirtyBitsCauseWork)
{
    Canvas& canvas = m_Objects.MakeCanvas("canvas", Canvas::kWorldSpace);
    TestItem& item = m_Objects.MakeItem("item", OwnerOf(canvas));
    item.AddQuad(0, 0, 2, 2);
    item.SetMaterial(8);
    canvas.SetHierarchyDirty();
    canvas.PrepareBatches();
    EXPECT_EQ(item.m_DirtyBits, 0);
    // A rebuild makes a new mesh with a new instance ID, so an unchanged ID shows that no batches
    // were built.
    const int built = canvas.GetBatchGroups().at(0).mesh->GetInstanceID();

    canvas.PrepareBatches();
    EXPECT_EQ(canvas.GetBatchGroups().at(0).mesh->GetInstanceID(), built);
    const UI::CanvasManager::ItemSet* dirty = Manager().GetDirtyItems(&canvas);
    // No set and an empty set both mean that nothing is waiting for this canvas.
    EXPECT_TRUE(dirty == nullptr || dirty->empty());

    // A colour change reaches the element and rebuilds the batches.
    item.m_Color = ColorRGBAf(1, 0, 0, 1);
    item.SetDirty(UI::kCanvasItemDirtyColor);
    // Marking an item only records the change; the element keeps its old colour until the batches
    // are prepared.
    EXPECT_EQ(canvas.GetElements()[0].color.g, 1.0f);
    canvas.PrepareBatches();
    EXPECT_EQ(canvas.GetElements()[0].color.g, 0.0f);
    const int rebuilt = canvas.GetBatchGroups().at(0).mesh->GetInstanceID();
    EXPECT_NE(rebuilt, built);

    // An inactive item waits with its bits unless it may update while inactive.
    OwnerOf(item).Deactivate(Quarn::kNormalDeactivate);
    item.m_Color = ColorRGBAf(0, 0, 1, 1);
    item.SetDirty(UI::kCanvasItemDirtyColor);
    canvas.PrepareBatches();
    EXPECT_EQ(item.m_DirtyBits, UI::kCanvasItemDirtyColor);
    EXPECT_EQ(canvas.GetElements()[0].color.b, 0.0f);
    // A dirty item that has to wait must not cause a rebuild either.
    EXPECT_EQ(canvas.GetBatchGroups().at(0).mesh->GetInstanceID(), rebuilt);
    // Added to the colour bit that is still waiting, it lets the held-back change through; both
    // bits are then cleared.
    item.SetDirty(UI::kCanvasItemUpdateWhileInactive);
    canvas.PrepareBatches();
    EXPECT_EQ(item.m_DirtyBits, 0);
    EXPECT_EQ(canvas.GetElements()[0].color.b, 1.0f);
}

TEST_F(CanvasBatchingTest, AnItemThatGoesAwayLeavesItsCanvas)
{
    Canvas& canvas = m_Objects.MakeCanvas("canvas", Canvas::kWorldSpace);
    TestItem& kept = m_Objects.MakeItem("kept", OwnerOf(canvas));
    TestItem& gone = m_Objects.MakeItem("gone", OwnerOf(canvas));
    kept.AddQuad(0, 0, 1, 1);
    gone.AddQuad(0, 0, 1, 1);
    kept.SetMaterial(1);
    gone.SetMaterial(2);
    canvas.SetHierarchyDirty();
    canvas.PrepareBatches();
    ASSERT_EQ(canvas.GetRegisteredItems().size(), 2u);
    // The item is destroyed while it is waiting in the dirty set. It has to leave that set too, or
    // the next PrepareBatches would reach a destroyed object.
    gone.SetDirty(UI::kCanvasItemDirtyColor);
    DestroyObjectWithChecks(&OwnerOf(gone), true);
    // Losing an item marks the hierarchy, so the canvas gathers its items again without being
    // told.
    EXPECT_TRUE(canvas.IsHierarchyDirty());
    canvas.PrepareBatches();
    EXPECT_EQ(canvas.GetRegisteredItems().size(), 1u);
    EXPECT_EQ(GroupMaterials(canvas.GetBatchGroups().at(0)), std::vector<int>{1});

    // A disabled canvas lets go of its items.
    canvas.SetEnabled(false);
    EXPECT_EQ(kept.m_Canvas, nullptr);
    // An index of -1 means that the item is registered with no canvas.
    EXPECT_EQ(kept.m_MainIndex, -1);
    EXPECT_TRUE(canvas.GetBatchGroups().empty());
}

TEST_F(CanvasBatchingTest, BatchesBecomeOneFrameRenderersForCameras)
{
    Camera& camera = m_Objects.MakeCamera("cam");
    Canvas& world = MakeSorted("world", Canvas::kWorldSpace, 4);
    OwnerOf(world).SetLayer(5);
    TestItem& a = m_Objects.MakeItem("a", OwnerOf(world));
    TestItem& b = m_Objects.MakeItem("b", OwnerOf(world));
    a.AddQuad(0, 0, 10, 10);
    b.AddQuad(5, 5, 10, 10);
    a.SetMaterial(21);
    b.SetMaterial(22);
    world.SetHierarchyDirty();
    // Moves only the canvas: the mesh stays in the canvas's own space and the renderer's world
    // matrix carries the position.
    TransformOf(world).SetPosition(Vector3f(0, 0, 50));

    IntermediateRenderers& global = GetRendererScene().GetIntermediateRenderers();
    // Starts from an empty list, so that the count below covers only this canvas's renderers.
    global.Clear(0);
    UI::RenderWorldCanvases();
    // One renderer per batch: the quads overlap with different materials, so there are two. The
    // test did not prepare the batches itself; the render call did.
    ASSERT_EQ(global.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const auto* renderer =
            static_cast<const MeshIntermediateRendererWithDistanceSortingOrder*>(global.GetEntries()[i].renderer);
        // Numbered from 1 in drawing order, so renderers that share a sorting key still draw in
        // the order of their batches.
        EXPECT_EQ(renderer->GetCustomSortingOrder(), uint16_t(i + 1));
        EXPECT_EQ(renderer->GetSortingKey(), Canvas::MakeSortingKey(0, 4));
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), int(21 + i));
        // Both renderers use the same mesh; the subset picks the part of it that belongs to the
        // batch.
        EXPECT_EQ(renderer->GetSubsetIndex(0), int(i));
        EXPECT_EQ(renderer->GetLayer(), 5);
        EXPECT_EQ(renderer->GetMesh(), world.GetBatchGroups().at(0).mesh);
        EXPECT_EQ(renderer->GetWorldMatrix().GetPosition(), Vector3f(0, 0, 50));
        // The bounds are those of the whole mesh, 0 to 15, for both renderers, even though the
        // second quad alone covers only 5 to 15.
        EXPECT_EQ(renderer->GetLocalAABB().m_Center, Vector3f(7.5f, 7.5f, 0));
        EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(7.5f, 7.5f, 0));
    }
    global.Clear(0);

    // A camera canvas goes to its camera's list, and not for a disabled camera.
    Canvas& screen = m_Objects.MakeCanvas("screen", Canvas::kScreenSpaceCamera);
    screen.SetCameraReference(PPtr<Camera>(camera.GetInstanceID()));
    TestItem& c = m_Objects.MakeItem("c", OwnerOf(screen));
    c.AddQuad(0, 0, 1, 1);
    c.SetMaterial(23);
    screen.SetHierarchyDirty();
    UI::RenderCameraCanvases();
    EXPECT_EQ(camera.GetIntermediateRenderers().size(), 1u);
    EXPECT_EQ(global.size(), 0u);
    // The list keeps its entries until it is cleared, so without this the check for a disabled
    // camera would still find the first renderer.
    camera.GetIntermediateRenderers().Clear(0);
    camera.SetEnabled(false);
    UI::RenderCameraCanvases();
    EXPECT_EQ(camera.GetIntermediateRenderers().size(), 0u);
    camera.SetEnabled(true);

    // A camera rendered on its own gets the world canvases and its own.
    UI::RenderCanvasesForCamera(&camera);
    // Two batches of the world canvas and one of the camera's own canvas.
    EXPECT_EQ(camera.GetIntermediateRenderers().size(), 3u);
    camera.GetIntermediateRenderers().Clear(0);
}
} // namespace

namespace
{
TEST_F(CanvasBatchingTest, AnItemMovedToAnotherCanvasStaysThereWhenTheOldOneRebuilds)
{
    Canvas& first = m_Objects.MakeCanvas("first", Canvas::kWorldSpace);
    Canvas& second = m_Objects.MakeCanvas("second", Canvas::kWorldSpace);
    TestItem& item = m_Objects.MakeItem("item", OwnerOf(first));
    item.AddQuad(0, 0, 1, 1);
    item.SetMaterial(3);
    first.SetHierarchyDirty();
    first.PrepareBatches();
    ASSERT_EQ(item.m_Canvas, &first);

    // The first canvas has not been rebuilt yet and still lists the item when the second one takes
    // it over.
    TransformOf(item).SetParent(&TransformOf(second));
    second.SetHierarchyDirty();
    second.PrepareBatches();
    EXPECT_EQ(item.m_Canvas, &second);
    first.SetHierarchyDirty();
    // When the first canvas drops its old items it must leave alone those that now belong to
    // another canvas, or it would clear the link that the second one has just set.
    first.PrepareBatches();
    EXPECT_EQ(item.m_Canvas, &second);
    // This is the item's place in the second canvas, which the rebuild of the first must not
    // reset.
    EXPECT_EQ(item.m_MainIndex, 0);
    EXPECT_TRUE(first.GetElements().empty());
    EXPECT_EQ(GroupMaterials(second.GetBatchGroups().at(0)), std::vector<int>{3});
}
} // namespace
