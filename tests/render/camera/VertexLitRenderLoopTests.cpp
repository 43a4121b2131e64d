// The vertex-lit loop: the two sort orders, the pass filter, the light lists
// and the drawing of both lists of a vertex-lit camera.
#include "RenderLoopSupport.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/VertexLitRenderLoop.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/ObjectLighting.h"
#include "render/shaders/ShaderTags.h"
#include <cstring>

namespace
{
using namespace renderlooptest;

RenderObject BaseObject()
{
    RenderObject object;
    // Clears all fields at once, so two base objects compare equal until a case changes one. The
    // cast to void* keeps compilers from warning about clearing a class type this way.
    memset(static_cast<void*>(&object), 0, sizeof(object));
    object.queue = 2000;
    object.sortingKey = 0x80008000u;
    // Both 16-bit halves are 0xFFFF, which is no lightmap. The low half is the static index and
    // the high half the dynamic one.
    object.lightmapIndices = 0xFFFFFFFFu;
    return object;
}

struct SortCase
{
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(RenderObject& a, RenderObject& b);
    // Which of the two sorts first in each order: 0 a, 1 b.
    int opaqueFirst;
    int transparentFirst;
};

TEST(VertexLitSortTest, OrdersCompareFieldByField)
{
    const SortCase cases[] = {
        {"sorting key", [](RenderObject& a, RenderObject& b) { a.sortingKey = 2; b.sortingKey = 1; }, 1, 1},
        {"queue", [](RenderObject& a, RenderObject& b) { a.queue = 2001; b.queue = 2000; }, 1, 1},
        // Front to back when opaque, back to front when transparent.
        {"distance", [](RenderObject& a, RenderObject& b) { a.sortDistance = -1; b.sortDistance = -9; }, 0, 1},
        // Only the static lightmap index counts.
        {"static lightmap", [](RenderObject& a, RenderObject& b) { a.lightmapIndices = 5; b.lightmapIndices = 4; }, 1, 1},
        {"dynamic lightmap only",
         [](RenderObject& a, RenderObject& b) { a.lightmapIndices = 0x00050004; b.lightmapIndices = 0x00040004; }, 1, 1},
        // Unlike the forward loop, the smaller renderer order key first.
        {"order key", [](RenderObject& a, RenderObject& b) { a.rendererOrderKey = 2; b.rendererOrderKey = 1; }, 1, 1},
        {"distance sorting order",
         [](RenderObject& a, RenderObject& b) { a.distanceSortingOrder = 1; b.distanceSortingOrder = 2; }, 1, 0},
        {"material index", [](RenderObject& a, RenderObject& b) { a.materialIndex = 1; b.materialIndex = 0; }, 0, 1},
        {"distance over lightmap",
         [](RenderObject& a, RenderObject& b) {
             // In the opaque order a wins by lightmap and by distance alike, so that half cannot
             // tell which one counts. The transparent order can: b is farther and comes first
             // although its lightmap index is larger.
             a.lightmapIndices = 4; b.lightmapIndices = 5;
             a.sortDistance = -1; b.sortDistance = -9;
         },
         0, 1},
    };
    for (const SortCase& c : cases)
    {
        // Fresh objects for each case, so that a change made by one row does not reach the next.
        RenderObject objects[2] = {BaseObject(), BaseObject()};
        c.change(objects[0], objects[1]);
        // The arguments used here are the object index, the pass and whether it is the first pass.
        // The entry refers to its object by index only, so the comparators also need the array.
        const VertexLitPassEntry a = MakeVertexLitPassEntry(0, 0, true, false);
        const VertexLitPassEntry b = MakeVertexLitPassEntry(1, 0, true, false);
        const VertexLitOpaqueLess opaque{objects, false};
        const VertexLitTransparentLess transparent{objects};
        if (strcmp(c.what, "dynamic lightmap only") == 0)
        {
            // Equal static indices: the object index decides.
            EXPECT_TRUE(opaque(a, b)) << c.what;
            EXPECT_TRUE(transparent(a, b)) << c.what;
            continue;
        }
        // Each order is tested in both directions. If a field were ignored, the object index would
        // put a first, and the rows expecting b would fail.
        EXPECT_EQ(opaque(a, b), c.opaqueFirst == 0) << c.what;
        EXPECT_EQ(opaque(b, a), c.opaqueFirst == 1) << c.what;
        EXPECT_EQ(transparent(a, b), c.transparentFirst == 0) << c.what;
        EXPECT_EQ(transparent(b, a), c.transparentFirst == 1) << c.what;
    }
    // Equal objects: first passes first, then by pass, then by index; strict.
    RenderObject same[2] = {BaseObject(), BaseObject()};
    const VertexLitOpaqueLess opaque{same, false};
    const VertexLitTransparentLess transparent{same};
    // The first-pass flag outranks the rest: object 1 with pass 1 precedes object 0 with pass 0
    // because only the former is marked as first.
    EXPECT_TRUE(opaque(MakeVertexLitPassEntry(1, 1, true, false), MakeVertexLitPassEntry(0, 0, false, false)));
    EXPECT_TRUE(transparent(MakeVertexLitPassEntry(1, 1, true, false), MakeVertexLitPassEntry(0, 0, false, false)));
    // With the flag equal the lower pass wins, even though its object index is the higher one.
    EXPECT_TRUE(opaque(MakeVertexLitPassEntry(1, 0, false, false), MakeVertexLitPassEntry(0, 1, false, false)));
    EXPECT_TRUE(opaque(MakeVertexLitPassEntry(0, 0, true, false), MakeVertexLitPassEntry(1, 0, true, false)));
    // An entry must not sort before itself. The standard sort algorithms require this of a
    // comparator, and breaking it is undefined behaviour.
    EXPECT_FALSE(opaque(MakeVertexLitPassEntry(0, 0, true, false), MakeVertexLitPassEntry(0, 0, true, false)));
    EXPECT_FALSE(transparent(MakeVertexLitPassEntry(0, 0, true, false), MakeVertexLitPassEntry(0, 0, true, false)));

    // Distance grouping puts the top byte of the distance before the
    // lightmap index.
    RenderObject grouped[2] = {BaseObject(), BaseObject()};
    // The two keys pull in opposite directions: object 0 has the smaller lightmap index, object 1
    // the greater distance value, which is the nearer one. As floats, -1 begins with byte 0xBF and
    // 1 with 0x3F, so the top bytes differ.
    grouped[0].lightmapIndices = 1;
    grouped[0].sortDistance = -1.0f;
    grouped[1].lightmapIndices = 2;
    grouped[1].sortDistance = 1.0f;
    const VertexLitPassEntry a = MakeVertexLitPassEntry(0, 0, true, false);
    const VertexLitPassEntry b = MakeVertexLitPassEntry(1, 0, true, false);
    // Without grouping the lightmap index decides and object 0 comes first. With grouping the
    // distance byte is compared before it and object 1 does.
    EXPECT_TRUE((VertexLitOpaqueLess{grouped, false}(a, b)));
    EXPECT_TRUE((VertexLitOpaqueLess{grouped, true}(b, a)));
}

TEST(VertexLitSortTest, PassFilter)
{
    struct Case
    {
        int mode;
        bool lightmapped, rgbm, used;
    };
    // The always pass is used whatever the flags say. The vertex pass needs an object without a
    // lightmap, and the two lightmap passes need one and divide the work by the rgbm flag.
    const Case cases[] = {
        {kPassAlways, false, false, true},        {kPassAlways, true, true, true},
        {kPassVertex, false, false, true},        {kPassVertex, true, false, false},
        {kPassVertexLM, true, false, true},       {kPassVertexLM, true, true, false},
        {kPassVertexLM, false, false, false},     {kPassVertexLMRGBM, true, true, true},
        {kPassVertexLMRGBM, true, false, false},  {kPassVertexLMRGBM, false, true, false},
        {kPassForwardBase, false, false, false},  {kPassForwardAdd, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVertexLitPassUsed(0, 0, c.mode, c.lightmapped, c.rgbm), c.used)
            << c.mode << c.lightmapped << c.rgbm;
    // A lightmapped object takes exactly one of the two lightmap passes.
    for (bool rgbm : {false, true})
        EXPECT_NE(IsVertexLitPassUsed(0, 0, kPassVertexLM, true, rgbm),
                  IsVertexLitPassUsed(0, 0, kPassVertexLMRGBM, true, rgbm));
    // The always pass was accepted above with 0, 0 and is refused with 0, 1, then accepted again
    // with 1, 1. The first two arguments can therefore rule a pass out whatever its mode.
    EXPECT_FALSE(IsVertexLitPassUsed(0, 1, kPassAlways, false, false));
    EXPECT_TRUE(IsVertexLitPassUsed(1, 1, kPassAlways, false, false));
}

TEST(VertexLitLightListTest, AtMostEightLightsOrTheDeviceSlots)
{
    ActiveLights active(kMemRenderer);
    for (int i = 0; i < 9; ++i)
        active.Add();
    ObjectLightPair pairs[9];
    // The pairs name the lights in reverse, with importance falling from 9 to 1. The list
    // therefore has to follow the pairs; one built in the order of the lights would fail.
    for (int i = 0; i < 9; ++i)
    {
        pairs[i].lightIndex = 8 - i;
        pairs[i].importance = float(9 - i);
    }
    RenderNode node;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global, so the old limit is kept here and put back at the end for later
    // tests.
    const int savedMax = caps.maxLights;
    struct Case
    {
        int count, deviceMax, expected;
    };
    // The expected count is the smallest of the pair count, the device limit and 8. Nine pairs
    // give 8 on a device with 16 slots and 3 on one with 3.
    const Case cases[] = {{9, 8, 8}, {9, 16, 8}, {9, 3, 3}, {2, 8, 2}, {0, 8, 0}};
    for (const Case& c : cases)
    {
        caps.maxLights = c.deviceMax;
        dynamic_array<uint8_t, 8> buffer(kMemDynamicArray);
        buffer.push_back(0xAA);   // a list starts where the buffer ends
        // Padding to 8 bytes puts the new list at an offset that suits the pointers in it, and
        // shows that the builder appends instead of overwriting from the start.
        buffer.resize_uninitialized(8);
        BuildVertexLitLightList(buffer, c.count > 0 ? pairs : nullptr, c.count, active, node);
        const VertexLitLightList& list = *reinterpret_cast<const VertexLitLightList*>(buffer.data() + 8);
        ASSERT_EQ(list.count, c.expected) << c.count << " " << c.deviceMax;
        // The list is a header followed by one pointer for each light kept. Lights beyond the
        // limit take no space.
        EXPECT_EQ(buffer.size(), 8 + sizeof(VertexLitLightList) + sizeof(void*) * size_t(c.expected));
        for (int i = 0; i < list.count; ++i)
            EXPECT_EQ(list.GetLights()[i], &active.lights[size_t(8 - i)]) << i;
    }
    caps.maxLights = savedMax;
}

class VertexLitLoopTest : public RenderLoopTest
{
};

TEST_F(VertexLitLoopTest, BothListsAreDrawnTheTransparentOneBackToFront)
{
    Camera& camera = MakeCamera();
    Shader* shader = MakeUnlitShader("T/Unlit");
    LogRenderer& opaqueNear = MakeRenderer("on", {MakeMaterial(shader)});
    LogRenderer& opaqueFar = MakeRenderer("of", {MakeMaterial(shader)});
    LogRenderer& near = MakeRenderer("tn", {MakeMaterial(shader, 3000)});
    LogRenderer& far = MakeRenderer("tf", {MakeMaterial(shader, 3000)});
    CullResults results;
    // The nodes are added in an order that matches neither expected sequence, so the result has to
    // come from sorting. Objects lie along negative z, which makes -9 the far one.
    AddNode(results, near, Vector3f(0, 0, -3));
    AddNode(results, opaqueFar, Vector3f(0, 0, -9));
    AddNode(results, far, Vector3f(0, 0, -9));
    AddNode(results, opaqueNear, Vector3f(0, 0, -3));
    // Drops the calls logged during setup, so the DisableLights entry found below comes from the
    // render itself.
    m_LoopDevice->calls.clear();
    Render(camera, results, Camera::kRenderPathVertexLit);
    // Opaque front to back, transparent back to front.
    EXPECT_EQ(draws, (std::vector<std::string>{"draw on 0", "draw of 0", "draw tf 0", "draw tn 0"}));
    // Without lights every fixed-function slot is off.
    EXPECT_NE(std::find(m_LoopDevice->calls.begin(), m_LoopDevice->calls.end(), "DisableLights 0"),
              m_LoopDevice->calls.end());
    // No renderer has a lightmap: the default scale-offset every time.
    ASSERT_FALSE(m_LoopDevice->scaleOffsets.empty());
    for (const Vector4f& v : m_LoopDevice->scaleOffsets)
        EXPECT_EQ(v, Vector4f(1, 1, 0, 0));

    // A lightmapped renderer sends its tiling unless asked for the defaults.
    opaqueNear.SetLightmapIndices(0, 0xFFFF);
    // Four different numbers make a swapped component visible.
    opaqueNear.SetLightmapTilingOffset(0, Vector4f(2, 3, 4, 5));
    m_LoopDevice->scaleOffsets.clear();
    // The three calls cover the choices: the renderer's own values, the defaults forced by the
    // last argument, and the defaults for a renderer without a lightmap.
    SetLightmapTextureTransform(*m_LoopDevice, opaqueNear, false);
    SetLightmapTextureTransform(*m_LoopDevice, opaqueNear, true);
    SetLightmapTextureTransform(*m_LoopDevice, opaqueFar, false);
    EXPECT_EQ(m_LoopDevice->scaleOffsets,
              (std::vector<Vector4f>{Vector4f(2, 3, 4, 5), Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)}));
}

TEST_F(VertexLitLoopTest, AShaderWithoutVertexLitSubShaderDrawsNothing)
{
    Camera& camera = MakeCamera();
    Shader* forwardOnly = MakeShader("Shader \"T/Base\" { SubShader { " +
                                     PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") + " } }");
    LogRenderer& renderer = MakeRenderer("r", {MakeMaterial(forwardOnly)});
    CullResults results;
    AddNode(results, renderer, Vector3f(0, 0, -3));
    Render(camera, results, Camera::kRenderPathVertexLit);
    EXPECT_TRUE(draws.empty());
    // The same node draws on the forward path, so the empty result before it is due to the
    // vertex-lit path finding no usable pass, not to a broken scene.
    Render(camera, results, Camera::kRenderPathForward);
    EXPECT_EQ(draws, std::vector<std::string>{"draw r 0"});
}
} // namespace
