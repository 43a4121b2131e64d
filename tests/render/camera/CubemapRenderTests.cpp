// Rendering a camera into the faces of a cube map: the textures it refuses
// with their messages, an empty face mask, and the camera restored.
#include "RenderLoopSupport.h"
#include "core/utility/GlobalCallbacks.h"
#include "render/camera/ImageFilters.h"
#include "render/shaders/ScriptMapper.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/textures/Cubemap.h"

namespace
{
using namespace renderlooptest;

class CubemapRenderTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        CreateRenderBufferManager();
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedCaps[0] = caps.hasRenderTextures;
        m_SavedCaps[1] = caps.hasRenderToCubemap;
        caps.hasRenderTextures = true;
        caps.hasRenderToCubemap = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps().hasRenderTextures = m_SavedCaps[0];
        GetGraphicsCaps().hasRenderToCubemap = m_SavedCaps[1];
        // The pool keeps the scratch textures the renders gave back.
        GetRenderBufferManagerPtr()->Cleanup();
        DestroyRenderBufferManager();
        RenderLoopTest::TearDown();
    }
    Cubemap* MakeCubemap(TextureFormat format, bool readable = true)
    {
        Cubemap* cubemap = Produce<Cubemap>();
        m_Assets.push_back(cubemap);
        EXPECT_TRUE(cubemap->InitTexture(16, 16, format, 0, 6));
        cubemap->SetIsReadable(readable);
        return cubemap;
    }
    RenderTexture* MakeRenderTexture(int dimension)
    {
        RenderTexture* texture = Produce<RenderTexture>();
        m_Assets.push_back(texture);
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->SetDimension(dimension);
        return texture;
    }
    bool m_SavedCaps[2] = {};
};

TEST_F(CubemapRenderTest, TexturesItCannotRenderIntoAreReported)
{
    Camera& camera = MakeCamera();
    Texture2D* plain = Produce<Texture2D>();
    m_Assets.push_back(plain);
    struct Case
    {
        Texture* texture;
        const char* message;
    };
    const Case cases[] = {
        {MakeCubemap(kTexFormatRGBA32), "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {MakeCubemap(kTexFormatARGB32, false), "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {MakeRenderTexture(2), "Render texture must be a cubemap"},
        {plain, "A valid Cubemap texture or render texture must be provided"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        ClearLogOutputOnceSet();
        EXPECT_FALSE(camera.RenderToCubemap(c.texture, 0x3F)) << c.message;
        const std::vector<std::string> reports = Reports();
        ASSERT_EQ(reports.size(), 1u) << c.message;
        EXPECT_NE(reports[0].find(c.message), std::string::npos) << reports[0];
    }
    // Without cube render-texture support: false without a message.
    GetGraphicsCaps().hasRenderToCubemap = false;
    ClearLogOutputOnceSet();
    EXPECT_FALSE(camera.RenderToCubemap(MakeCubemap(kTexFormatARGB32), 0x3F));
    EXPECT_TRUE(Reports().empty());
}

// The rendering path of each camera render, seen as it begins.
std::vector<int> s_RenderedPaths;
void RecordRenderingPath(void* camera, float, float, float) { s_RenderedPaths.push_back(static_cast<Camera*>(camera)->GetRenderingPath()); }

// A deferred camera renders one forward image per face of the mask (none
// for mask 0) and is left as it was.
TEST_F(CubemapRenderTest, TheCameraIsRestoredAfterAnyFaceMask)
{
    GlobalCallbacks::Get().beforeCameraRender.Register(RecordRenderingPath);
    // Faces of a cube render texture are copied with the blit copy material.
    ProvideBlitCopyShader();
    Camera& camera = MakeCamera();
    camera.SetFov(45);
    camera.SetAspect(2);
    GetGraphicsCaps().hasDeferredShading = true;
    camera.SetRenderingPath(Camera::kRenderPathDeferred);
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    Shader* shader = MakeUnlitShader("T/Unlit");
    MakeRenderer("r", {MakeMaterial(shader)});
    for (int mask : {0, 0x3F})
    {
        for (Texture* texture : {static_cast<Texture*>(MakeCubemap(kTexFormatARGB32)),
                                 static_cast<Texture*>(MakeRenderTexture(4))})
        {
            ClearLogOutputOnceSet();
            s_RenderedPaths.clear();
            EXPECT_TRUE(camera.RenderToCubemap(texture, mask)) << mask;
            const std::vector<std::string> reports = Reports();
            EXPECT_TRUE(reports.empty()) << mask << ": " << reports[0];
            EXPECT_EQ(s_RenderedPaths, std::vector<int>(mask == 0 ? 0 : 6, Camera::kRenderPathForward)) << mask;
            EXPECT_EQ(camera.GetFov(), 45.0f);
            EXPECT_EQ(camera.GetAspect(), 2.0f);
            EXPECT_FALSE(camera.IsAspectImplicit());
            EXPECT_EQ(camera.GetRenderingPathField(), Camera::kRenderPathDeferred);
            EXPECT_EQ(camera.GetTargetTexture(), nullptr);
            // The view follows the camera's transform again.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(camera.GetWorldToCameraMatrix()[i], worldToCamera[i]) << i;
        }
    }
    GetGraphicsCaps().hasDeferredShading = false;
    GlobalCallbacks::Get().beforeCameraRender.Unregister(RecordRenderingPath);
    ForgetBlitCopyShader();
}
} // namespace
