// Canvases drawn on the OpenGL ES device over surfaceless EGL into an 8 x 8
// target whose pixels are read back: an overlay canvas drawn by its
// player-loop step, and canvases of every mode drawn in player-loop frames,
// world and camera canvases by the camera as one-frame renderers.
#include "CanvasTestSupport.h"
#include "core/threads/JobScheduler.h"
#include "files/BuiltinResources.h"
#include "render/camera/CullResults.h"
#include "render/camera/RenderTexture.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "shell/player/PlayerLoop.h"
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
        m_VertexColor->SetScriptText(CanvasShaderText());
        // Cameras draw into the back buffer: here the small target.
        m_Device->SetBackBufferColorSurface(m_Color);
        m_Device->SetBackBufferDepthSurface(m_Depth);
        GetRenderManager().SetWindowRect(Rectf(0, 0, 8, 8));
        GetGraphicsCaps().clearHonoursViewport = true;
        m_Time = Produce<TimeManager>();
        SetManagerInTable(kTimeManagerSlot, m_Time);
        CreateJobScheduler(0);
    }
    void TearDown() override
    {
        m_Hierarchy.DestroyAll();
        if (m_Device != nullptr)
        {
            DestroyJobScheduler();
            ClearManagerTable();
            RenderTexture::SetActive(nullptr);
            m_Device->SetBackBufferColorSurface(RenderSurfaceHandle());
            m_Device->SetBackBufferDepthSurface(RenderSurfaceHandle());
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

    // The vertex-colour shader as a user-interface shader has it: the depth
    // test the canvas steps choose (always for overlays), no depth writes,
    // both faces.
    static std::string CanvasShaderText()
    {
        std::string text = ReadShaderFile("Unlit-VertexColor.shader");
        const std::string name = "\"Unlit/Vertex Color\"", pass = " Pass {\n";
        const size_t at = text.find(name);
        if (at != std::string::npos)
            text.replace(at, name.size(), "\"Test/Canvas Vertex Color\"");
        const size_t passAt = text.find(pass);
        if (passAt != std::string::npos)
            text.insert(passAt + pass.size(), "  ZTest [quarn_GUIZTestMode] ZWrite Off Cull Off\n");
        return text;
    }
    Quarn::Material* MakeMaterial()
    {
        Quarn::Material* material = Quarn::Material::CreateMaterial(m_VertexColor, 0);
        m_Objects.push_back(material);
        return material;
    }
    // An orthographic camera at the origin looking along +z whose view is
    // the 8 x 8 target, one unit a pixel, cleared to grey.
    Camera& MakeFrameCamera()
    {
        Camera& camera = m_Hierarchy.MakeCamera("cam");
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(4.0f);
        camera.SetNear(0.5f);
        camera.SetFar(100.0f);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
        return camera;
    }
    // One player-loop frame, then the target's pixels. The frame ends with
    // the device's own back buffer bound: the target is bound again to be read.
    std::vector<uint8_t> DrawFrame()
    {
        PlayerLoop(false, true, nullptr);
        RenderTexture::SetActive(nullptr);
        m_Device->ApplyCurrentTarget();
        return ReadTarget();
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
    TimeManager* m_Time = nullptr;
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

TEST_F(CanvasGLESTest, WorldCanvasIsDrawnByItsCameraInAPlayerLoopFrame)
{
    Camera& camera = MakeFrameCamera();
    Canvas& canvas = m_Hierarchy.MakeCanvas("world", Canvas::kWorldSpace);
    TestItem& item = m_Hierarchy.MakeItem("item", OwnerOf(canvas));
    // The canvas and its item 5 in front of the camera, covering the left half.
    canvas.GetGameObjectPtr()->GetTransformPtr()->SetPosition(Vector3f(0, 0, 5));
    item.AddQuad(-4, -4, 4, 8, ColorRGBA32(0, 0, 255, 255));
    item.SetMaterial(MakeMaterial()->GetInstanceID());
    canvas.SetHierarchyDirty();

    // The canvas's batch is a one-frame renderer of the scene, which the
    // camera culls like any other.
    UI::RenderWorldCanvases();
    ASSERT_EQ(GetRendererScene().GetIntermediateRenderers().size(), 1u);
    CullResults results;
    camera.Cull(results);
    results.WaitForJobs();
    ASSERT_EQ(results.nodes.size(), 1u);
    EXPECT_EQ(results.nodes[0].renderer, GetRendererScene().GetIntermediateRenderers().GetEntries()[0].renderer);
    GetRendererScene().ClearIntermediateRenderers();

    std::vector<uint8_t> pixels = DrawFrame();
    ExpectColumns(pixels, 0, 4, 0, 0, 255);
    ExpectColumns(pixels, 4, 8, 64, 64, 64);
    EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().size(), 0u) << "the frame's renderers end with it";
    // The next frame batches nothing anew and draws the same.
    pixels = DrawFrame();
    ExpectColumns(pixels, 0, 4, 0, 0, 255);
    ExpectColumns(pixels, 4, 8, 64, 64, 64);
}

// A camera canvas is drawn by its camera; an overlay canvas is drawn after
// every camera, over what the cameras drew.
TEST_F(CanvasGLESTest, CameraCanvasIsDrawnByItsCameraAndAnOverlayCanvasOnTopInAPlayerLoopFrame)
{
    Camera& camera = MakeFrameCamera();
    Canvas& onCamera = m_Hierarchy.MakeCanvas("camera canvas", Canvas::kScreenSpaceCamera);
    onCamera.SetCameraReference(PPtr<Camera>(camera.GetInstanceID()));
    onCamera.SetPlaneDistance(10.0f);
    TestItem& whole = m_Hierarchy.MakeItem("whole", OwnerOf(onCamera));
    whole.AddQuad(-4, -4, 8, 8, ColorRGBA32(255, 0, 0, 255));
    whole.SetMaterial(MakeMaterial()->GetInstanceID());
    onCamera.SetHierarchyDirty();

    Canvas& overlay = m_Hierarchy.MakeCanvas("overlay", Canvas::kScreenSpaceOverlay);
    TestItem& left = m_Hierarchy.MakeItem("left", OwnerOf(overlay));
    left.AddQuad(-4, -4, 4, 8, ColorRGBA32(0, 255, 0, 255));
    left.SetMaterial(MakeMaterial()->GetInstanceID());
    overlay.SetHierarchyDirty();

    const std::vector<uint8_t> pixels = DrawFrame();
    ExpectColumns(pixels, 0, 4, 0, 255, 0);
    ExpectColumns(pixels, 4, 8, 255, 0, 0);
    // The frame placed the camera canvas on the camera's plane.
    const Vector3f position = onCamera.GetGameObjectPtr()->GetTransformPtr()->GetPosition();
    EXPECT_NEAR(position.z, 10.0f, 1e-4f);
    EXPECT_NEAR(onCamera.GetGameObjectPtr()->GetTransformPtr()->GetLocalScale().x, 1.0f, 1e-5f);
}
} // namespace
