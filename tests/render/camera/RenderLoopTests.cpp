// The render loop driver: render objects per material slot of the visible
// nodes, the split at queue 2500, the sort keys, replacement shaders, the
// rendering-path dispatch and the device's sRGB-write state.
#include "RenderLoopSupport.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/RenderBufferManager.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include <cmath>

namespace
{
using namespace renderlooptest;
using Quarn::Material;

// Draws small hand-built cull results through a camera's render loop and compares the object
// lists, the draw log and the device state with expected values. Most tests make a camera,
// materials and logging renderers, place nodes with AddNode, call Render and then read the opaque
// and transparent lists or draws. Two tests do without Render: one drives SetupMatrices with an
// image effect, the other asks for the subshader choice directly. Process-wide state such as the
// default material, the colour space source and the render buffer manager outlives a camera, so
// tests that touch it put it back before they end.
class DoRenderLoopTest : public RenderLoopTest
{
};

// Only its registration in the filter list matters. The test looks at the targets set up before
// the scene is drawn, so the callback can leave both textures alone.
void NoEffect(Quarn::Component*, RenderTexture*, RenderTexture*) {}

// A camera with image effects and a target texture draws into the effects'
// first texture; it copies its target texture there first only when its
// clear flags keep the old contents (3 depth only, 4 nothing). The other
// values clear colour, so nothing is copied.
TEST_F(DoRenderLoopTest, OnlyCamerasThatKeepTheirContentsCopyTheTargetIntoTheEffectsTexture)
{
    CreateRenderBufferManager();
    ProvideBlitCopyShader();
    Camera& camera = MakeCamera();
    RenderTexture* target = DescribeRenderTexture(Produce<RenderTexture>(), 64, 32);
    m_Assets.push_back(target);
    camera.SetTargetTexture(target);
    GetRenderManager().SetCurrentCamera(&camera);
    ImageFilters& filters = camera.GetRenderLoop().GetImageFilters();
    filters.AddImageFilter(ImageFilter{&camera.GetGameObject().GetComponentAtIndex(0), &NoEffect, false, false});

    // Clear flags 0 and 5 lie outside the named range 1 to 4 and are expected to behave like the
    // clearing values, with no copy.
    const struct
    {
        uint32_t clearFlags;
        int copies;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 0}};
    for (const auto& c : cases)
    {
        camera.SetClearFlags(c.clearFlags);
        // Setups recorded for the previous clear flags have to go, or the count below would add up
        // over the cases.
        m_LoopDevice->setups.clear();
        camera.SetupMatrices(GetGlobalShaderProperties(), camera.GetRenderMatrices(), Camera::kSetupPrepareImageFilters);
        // Asked for again in each round, after SetupMatrices, because the checks below need the
        // texture this call prepared.
        RenderTexture* first = filters.GetFirstTarget();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(camera.GetCurrentTargetTexture(), first) << c.clearFlags;
        int copies = 0;
        // A copy shows up as a target setup whose first colour surface is the effects' texture.
        // With flags 3 one setup names it and the count is 1; with flags 2 none does and it stays
        // 0. The IsValid test keeps an empty handle from counting as a match.
        for (const RenderTargetSetup& setup : m_LoopDevice->setups)
            copies += setup.color[0].IsValid() && setup.color[0] == first->GetColorSurfaceHandle() ? 1 : 0;
        EXPECT_EQ(copies, c.copies) << c.clearFlags;
    }
    EXPECT_TRUE(Reports().empty());
    ForgetBlitCopyShader();
    GetRenderBufferManager().Cleanup();
    DestroyRenderBufferManager();
}

// The boundary is inclusive on the opaque side: 2500 is still opaque and 2501 is the first
// transparent queue. The third material has no queue of its own and takes 3000 from its shader's
// Queue tag.
TEST_F(DoRenderLoopTest, CustomQueuesSplitAtTwentyFiveHundred)
{
    Camera& camera = MakeCamera();
    Shader* shader = MakeUnlitShader("T/Unlit");
    Material* at2500 = MakeMaterial(shader, 2500);
    Material* at2501 = MakeMaterial(shader, 2501);
    Material* fromShader = MakeMaterial(MakeUnlitShader("T/Transparent", "Tags { \"Queue\"=\"Transparent\" }"));
    LogRenderer& a = MakeRenderer("a", {at2500});
    LogRenderer& b = MakeRenderer("b", {at2501});
    LogRenderer& c = MakeRenderer("c", {fromShader});
    CullResults results;
    AddNode(results, a, Vector3f(0, 0, 5));
    AddNode(results, b, Vector3f(0, 0, 6));
    AddNode(results, c, Vector3f(0, 0, 7));
    Render(camera, results);

    RenderLoop& loop = camera.GetRenderLoop();
    ASSERT_EQ(loop.GetOpaqueObjects().size(), 1u);
    EXPECT_EQ(loop.GetOpaqueObjects()[0].material, at2500);
    EXPECT_EQ(loop.GetOpaqueObjects()[0].queue, 2500);
    ASSERT_EQ(loop.GetTransparentObjects().size(), 2u);
    EXPECT_EQ(loop.GetTransparentObjects()[0].queue, 2501);
    EXPECT_EQ(loop.GetTransparentObjects()[1].queue, 3000);
    // Opaque first, then the transparent list by queue.
    EXPECT_EQ(draws, (std::vector<std::string>{"draw a 0", "draw b 0", "draw c 0"}));
    // The per-render context is cleared afterwards.
    EXPECT_EQ(loop.GetCullResults(), nullptr);
}

TEST_F(DoRenderLoopTest, EveryMaterialSlotGivesAnObjectAndAnEmptySlotTheDefaultMaterial)
{
    Camera& camera = MakeCamera();
    Shader* shader = MakeUnlitShader("T/Unlit");
    Material* first = MakeMaterial(shader);
    Material* third = MakeMaterial(shader);
    // The empty slot sits in the middle, so skipping it instead of substituting a material would
    // shift the third object's indices from 2 to 1.
    LogRenderer& renderer = MakeRenderer("r", {first, nullptr, third});
    // Shadows-only renderers give nothing.
    LogRenderer& shadowsOnly = MakeRenderer("s", {first});
    shadowsOnly.SetCastShadows(3);
    CullResults results;
    AddNode(results, renderer, Vector3f(0, 0, 5));
    AddNode(results, shadowsOnly, Vector3f(0, 0, 5));
    Render(camera, results);

    const RenderObjectList& objects = camera.GetRenderLoop().GetOpaqueObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].material, first);
    EXPECT_EQ(objects[1].material, Material::GetDefaultMaterial());
    EXPECT_EQ(objects[2].material, third);
    // List position, material slot and subset agree here because a single renderer supplies all
    // three objects. An object from the shadows-only renderer would fail the size check or the
    // renderer comparison.
    for (size_t i = 0; i < objects.size(); ++i)
    {
        EXPECT_EQ(objects[i].materialIndex, i);
        EXPECT_EQ(objects[i].subsetIndex, int(i));
        EXPECT_EQ(objects[i].node->renderer, &renderer);
    }
    // The default material lives as long as the process; this one goes with
    // the test.
    Material* defaultMaterial = Material::GetDefaultMaterial();
    // The old pointer is fetched before the class is cleaned up, and the object itself is
    // destroyed separately at the end. InitializeClass in between sets the class up again for the
    // tests that follow.
    Material::CleanupClass();
    Material::InitializeClass();
    DestroySingleObject(defaultMaterial);
}

TEST_F(DoRenderLoopTest, AReplacementShaderWithoutAMatchingTagDrawsNothingButTheImageEffectsRun)
{
    Camera& camera = MakeCamera();
    Material* opaque = MakeMaterial(MakeUnlitShader("T/Tagged", "Tags { \"RenderType\"=\"Opaque\" }"));
    LogRenderer& renderer = MakeRenderer("r", {opaque});
    Shader* replacement = MakeUnlitShader("T/Replacement", "Tags { \"RenderType\"=\"Special\" }");
    Shader* matching = MakeUnlitShader("T/Matching", "Tags { \"RenderType\"=\"Opaque\" }");

    // The opaque image-effect stage runs the camera's events 12 and 13.
    for (int event : {12, 13})
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        buffer->SetName(("event" + std::to_string(event)).c_str());
        // Command code 99 makes the buffer report an error under its own name when it is executed.
        // That report is the evidence that the event ran, since nothing is drawn here.
        const uint32_t unknown = 99;
        buffer->GetCommands().assign(reinterpret_cast<const uint8_t*>(&unknown),
                                     reinterpret_cast<const uint8_t*>(&unknown) + 4);
        camera.GetCommandBuffers().GetList(event).push_back(buffer);
    }
    CullResults results;
    AddNode(results, renderer, Vector3f(0, 0, 5));
    // The material's RenderType is Opaque and this replacement offers only Special, so no
    // subshader fits and the node yields no object.
    results.replacementShader = replacement;
    results.replacementTagID = ShaderTagNameToID("RenderType");
    Render(camera, results);
    EXPECT_TRUE(camera.GetRenderLoop().GetOpaqueObjects().empty());
    EXPECT_TRUE(camera.GetRenderLoop().GetTransparentObjects().empty());
    EXPECT_TRUE(draws.empty());
    std::vector<std::string> reports;
    // Reports from other sources are filtered out, so the two that remain show both that the
    // events ran and that 12 came before 13.
    for (const std::string& report : Reports())
        if (report.find("RenderingCommandBuffer") != std::string::npos)
            reports.push_back(report);
    ASSERT_EQ(reports.size(), 2u) << ::testing::PrintToString(reports);
    EXPECT_NE(reports[0].find("in event12"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("in event13"), std::string::npos) << reports[1];

    // A replacement whose subshader matches draws with it.
    results.replacementShader = matching;
    // The same cull results are used again with only the shader exchanged. The first render left
    // draws empty, so the list needs no clearing before the single expected entry.
    Render(camera, results);
    ASSERT_EQ(camera.GetRenderLoop().GetOpaqueObjects().size(), 1u);
    EXPECT_EQ(camera.GetRenderLoop().GetOpaqueObjects()[0].shader, matching);
    // Only the bits under kSubShaderMask are compared; they hold index 0, the matching shader's
    // sole subshader.
    EXPECT_EQ(camera.GetRenderLoop().GetOpaqueObjects()[0].subShader & RenderObject::kSubShaderMask, 0);
    EXPECT_EQ(draws, std::vector<std::string>{"draw r 0"});
}

TEST_F(DoRenderLoopTest, TransparencySortModeChoosesViewDepthOrSquaredDistance)
{
    // Mode 0 follows the projection: view depth for orthographic, distance for perspective. Mode 1
    // selects distance even for an orthographic camera, and mode 2 selects view depth even for a
    // perspective one.
    struct Case
    {
        bool orthographic;
        int mode;
        bool byViewDepth;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}, {false, 2, true}};
    Camera& camera = MakeCamera();
    Material* material = MakeMaterial(MakeUnlitShader("T/Unlit"));
    LogRenderer& renderer = MakeRenderer("r", {material});
    // The camera looks along +z from the origin: the node is 4 in front and
    // 3 to the side.
    const Vector3f center(3, 0, 4);
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetTransparencySortMode(c.mode);
        CullResults results;
        AddNode(results, renderer, center);
        Render(camera, results);
        RenderLoop& loop = camera.GetRenderLoop();
        EXPECT_EQ(loop.GetSortByViewDepth(), c.byViewDepth) << c.orthographic << " " << c.mode;
        ASSERT_EQ(loop.GetOpaqueObjects().size(), 1u);
        const RenderObject& object = loop.GetOpaqueObjects()[0];
        // View depth gives -4. Squared distance gives -(3 * 3 + 4 * 4) = -25. The sideways offset
        // of 3 is what keeps the two from being mere powers of the same number.
        EXPECT_NEAR(object.sortDistance, c.byViewDepth ? -4.0f : -25.0f, 1e-4f);
        // This value stays 4 in each case, whichever sort mode is chosen.
        EXPECT_NEAR(object.negativeViewDepth, 4.0f, 1e-4f);
    }
}

TEST_F(DoRenderLoopTest, VertexLitPathsTakeBothLists)
{
    Camera& camera = MakeCamera();
    Shader* shader = MakeUnlitShader("T/Unlit");
    LogRenderer& opaque = MakeRenderer("o", {MakeMaterial(shader)});
    LogRenderer& transparent = MakeRenderer("t", {MakeMaterial(shader, 3000)});
    for (int path : {0, 1, 7})
    {
        // The draw log grows over renders, so it is emptied for each path.
        draws.clear();
        CullResults results;
        AddNode(results, opaque, Vector3f(0, 0, 5));
        // Both nodes share one centre, so distance cannot decide the order; the queue alone puts t
        // in the transparent list, which is drawn second.
        AddNode(results, transparent, Vector3f(0, 0, 5));
        Render(camera, results, path);
        // The forward and the vertex-lit loops both draw the unlit shader.
        EXPECT_EQ(draws, (std::vector<std::string>{"draw o 0", "draw t 0"})) << path;
    }
}

int LinearSpace() { return 1; }
int GammaSpace() { return 0; }

TEST_F(DoRenderLoopTest, TheSRGBWriteStateIsKeptInBothColorSpaces)
{
    Camera& camera = MakeCamera();
    LogRenderer& renderer = MakeRenderer("r", {MakeMaterial(MakeUnlitShader("T/Unlit"))});
    // All four combinations run, so in two of them drawing needs the opposite of the earlier
    // state. With gamma space and a state of true, writes are off during the draw and must be on
    // again afterwards.
    for (ActiveColorSpaceSource source : {&LinearSpace, &GammaSpace})
        for (bool before : {false, true})
        {
            SetActiveColorSpaceSource(source);
            m_LoopDevice->srgbWrite = before;
            CullResults results;
            AddNode(results, renderer, Vector3f(0, 0, 5));
            Render(camera, results);
            EXPECT_EQ(m_LoopDevice->srgbWrite, before);
            // While drawing: on in linear space, off in gamma space.
            EXPECT_EQ(renderer.srgbAtDraw, source == &LinearSpace);
        }
    // Removes the test's source, which would otherwise stay installed for later tests.
    SetActiveColorSpaceSource(nullptr);
}

TEST_F(DoRenderLoopTest, SubShaderChoiceUnderAReplacementShader)
{
    Shader* material = MakeShader("Shader \"T/M\" { SubShader { Tags { \"RenderType\"=\"Cutout\" } " + PassWith("") +
                                  " } }");
    // Subshader 0 is tagged Opaque and subshader 1 Cutout, so a result of 1 can come only from
    // matching the tag and not from falling back to the first.
    Shader* replacement = MakeShader("Shader \"T/R\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } " +
                                     PassWith("") + " } SubShader { Tags { \"RenderType\"=\"Cutout\" } " +
                                     PassWith("") + " } }");
    const int tag = ShaderTagNameToID("RenderType");
    // Without a replacement: the material shader's active subshader.
    EXPECT_EQ(Shader::GetSubShaderIndexForReplacement(material, nullptr, tag, -1), 0);
    // The material shader's value, or the material's own.
    EXPECT_EQ(Shader::GetSubShaderIndexForReplacement(material, replacement, tag, -1), 1);
    // The last argument is the material's own tag value, with -1 for none. Opaque overrides the
    // shader's Cutout and gives 0; None matches no subshader and gives -1, without a second try
    // using the shader's value.
    EXPECT_EQ(Shader::GetSubShaderIndexForReplacement(material, replacement, tag, ShaderTagNameToID("Opaque")), 0);
    EXPECT_EQ(Shader::GetSubShaderIndexForReplacement(material, replacement, tag, ShaderTagNameToID("None")), -1);
    // No tag: the replacement's active subshader.
    EXPECT_EQ(Shader::GetSubShaderIndexForReplacement(material, replacement, -1, -1), 0);
    // A material shader without the tag matches nothing.
    Shader* untagged = MakeUnlitShader("T/U");
    EXPECT_EQ(Shader::GetSubShaderIndexForReplacement(untagged, replacement, tag, -1), -1);
}
} // namespace
