// Canvases drawn on the OpenGL ES device over surfaceless EGL into an 8 x 8
// target whose pixels are read back: an overlay canvas drawn by its
// player-loop step, and a world-space canvas whose one-frame renderers a
// camera culls and draws.
#include "CanvasTestSupport.h"
#include "core/threads/JobScheduler.h"
#include "files/BuiltinResources.h"
#include "render/camera/CullResults.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "tests/gfx/gles/ShaderFileSupport.h"
#include "tests/gfx/gles/TextureDrawTest.h"
#include <string>

using namespace canvastest;
using UI::Canvas;

namespace
{
class CanvasGLESTest : public EngineObjectsOnGLESTest
{
protected:
    void SetUp() override
    {
        EngineObjectsOnGLESTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StartCanvasClasses();
        m_Classes = true;
        CreateDevice(kGfxLevelES3);
        BindSmallTarget(*m_Device, m_Color, m_Depth);
        // The error shader is the default shader, from the built-in resources.
        Shader* error = Produce<Shader>();
        m_Objects.pop_back();  // the resource table destroys it
        error->SetScriptText(ReadShaderFile("Internal-ErrorShader.shader"));
        s_ErrorShaderID = error->GetInstanceID();
        GetBuiltinResourceTable().RegisterBuiltinResources(&ResourceInstanceID);
        SetScreenSize(8, 8);
        m_VertexColor = Produce<Shader>();
        m_VertexColor->SetScriptText(ReadShaderFile("Unlit-VertexColor.shader"));
    }
    void TearDown() override
    {
        m_Hierarchy.DestroyAll();
        if (m_Device != nullptr)
        {
            GetRendererScene().ClearIntermediateRenderers();
            DestroyShaderTestObjects(m_Objects);
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        if (m_Classes)
            StopCanvasClasses();
        EngineObjectsOnGLESTest::TearDown();
    }
    static int ResourceInstanceID(const std::string&, int64_t localID)
    {
        return localID == 17 ? s_ErrorShaderID : int(0x3FFF0000 + localID);
    }

    Quarn::Material* MakeMaterial()
    {
        Quarn::Material* material = Quarn::Material::CreateMaterial(m_VertexColor, 0);
        m_Objects.push_back(material);
        return material;
    }
    std::vector<uint8_t> ReadTarget()
    {
        std::vector<uint8_t> pixels(8 * 8 * 4, 0);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 8, 8, pixels.data()));
        return pixels;
    }
    // Every pixel of the columns [x0, x1) is the colour.
    static void ExpectColumns(const std::vector<uint8_t>& pixels, int x0, int x1, int r, int g, int b)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint8_t* p = &pixels[size_t(y * 8 + x) * 4];
                EXPECT_TRUE(std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2)
                    << x << "," << y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
            }
    }

    static int s_ErrorShaderID;
    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
    Shader* m_VertexColor = nullptr;
    Hierarchy m_Hierarchy;
    bool m_Classes = false;
};
int CanvasGLESTest::s_ErrorShaderID = 0;

TEST_F(CanvasGLESTest, OverlayCanvasDrawsTheLaterOfTwoOverlappingItemsOnTop)
{
    Canvas& canvas = m_Hierarchy.MakeCanvas("overlay", Canvas::kScreenSpaceOverlay);
    TestItem& under = m_Hierarchy.MakeItem("under", OwnerOf(canvas));
    TestItem& over = m_Hierarchy.MakeItem("over", OwnerOf(canvas));
    // Canvas space is centred on the screen: the first quad covers it all,
    // the second its left half.
    under.AddQuad(-4, -4, 8, 8, ColorRGBA32(255, 0, 0, 255));
    over.AddQuad(-4, -4, 4, 8, ColorRGBA32(0, 255, 0, 255));
    under.SetMaterial(MakeMaterial()->GetInstanceID());
    over.SetMaterial(MakeMaterial()->GetInstanceID());
    canvas.SetHierarchyDirty();

    UI::UpdateCanvasRectTransforms();
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    UI::RenderOverlayCanvases();
    const std::vector<uint8_t> pixels = ReadTarget();
    ExpectColumns(pixels, 0, 4, 0, 255, 0);
    ExpectColumns(pixels, 4, 8, 255, 0, 0);
    EXPECT_EQ(canvas.GetBatchGroups().at(0).GetBatchCount(), 2);
}

TEST_F(CanvasGLESTest, WorldCanvasIsDrawnThroughACameraAsOneFrameRenderers)
{
    CreateJobScheduler(0);
    Camera& camera = m_Hierarchy.MakeCamera("cam");
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(4.0f);
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    Canvas& canvas = m_Hierarchy.MakeCanvas("world", Canvas::kWorldSpace);
    TestItem& item = m_Hierarchy.MakeItem("item", OwnerOf(canvas));
    // The canvas and its item 5 in front of the camera.
    canvas.GetGameObjectPtr()->GetTransformPtr()->SetPosition(Vector3f(0, 0, 5));
    item.AddQuad(-4, -4, 4, 8, ColorRGBA32(0, 0, 255, 255));
    item.SetMaterial(MakeMaterial()->GetInstanceID());
    canvas.SetHierarchyDirty();

    UI::RenderWorldCanvases();
    ASSERT_EQ(GetRendererScene().GetIntermediateRenderers().size(), 1u);
    CullResults results;
    camera.Cull(results);
    results.WaitForJobs();
    ASSERT_EQ(results.nodes.size(), 1u);
    const RenderNode& node = results.nodes[0];
    ASSERT_EQ(node.renderer, GetRendererScene().GetIntermediateRenderers().GetEntries()[0].renderer);

    // What the forward loop does with a node: the camera's matrices, the
    // node's world matrix, the material's pass, the renderer's draw.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    m_Device->SetProjectionMatrix(camera.GetProjectionMatrix());
    m_Device->SetViewMatrix(camera.GetWorldToCameraMatrix());
    m_Device->SetWorldMatrix(node.worldMatrix);
    Quarn::Material* material = node.renderer->GetMaterial(0).DereferenceChecked();
    ASSERT_NE(material, nullptr);
    const ChannelAssigns* channels = material->SetPass(0, GetGlobalShaderProperties(), 0);
    ASSERT_NE(channels, nullptr);
    node.renderer->Render(node.renderer->GetSubsetIndex(0), *channels);
    const std::vector<uint8_t> pixels = ReadTarget();
    ExpectColumns(pixels, 0, 4, 0, 0, 255);
    ExpectColumns(pixels, 4, 8, 0, 0, 0);

    GetRendererScene().ClearIntermediateRenderers();
    DestroyJobScheduler();
}
} // namespace
