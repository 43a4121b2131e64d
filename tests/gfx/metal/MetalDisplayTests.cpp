/*
 * Checks the way from the engine's render surfaces to the layer's drawable: which textures exist
 * for a given sample count, size and sRGB setting, and what a present encodes. A typical test
 * re-creates the main display surface with its own parameters, draws a frame cleared to one colour
 * and then reads texels or the frame's command log. The surface pointer is shared through the
 * fixture and stays the same across re-creations, while the textures behind it change.
 */
#include "shell/Classes/Quarn/MetalHelper.h"
#include "shell/player/RenderingGlue.h"
#include "render/textures/Screenshot.h"
#include "tests/support/TempFolder.h"
#include <filesystem>
#include "tests/gfx/metal/MetalDeviceFixture.h"

namespace
{
// The main display's Metal surfaces over the layer, with the device drawing
// into them.
class MetalDisplayTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        CreateDevice();
        InitRenderingMTL();
        m_Surface = GetMainDisplaySurfaceMTL();
        ASSERT_NE(m_Surface, nullptr);
        ASSERT_TRUE(m_Surface->layer);
        // Preparing the display started a frame; between frames the layer is
        // configured on every re-creation.
        DisplayManager::Instance()->endFrameRendering();
    }
    void TearDown() override
    {
        // The display's rendering state goes first, while the device and the host it was built on
        // still exist.
        ResetRenderingMTLForTests();
        MetalDeviceTest::TearDown();
    }
    void Recreate(int msaa, int width = -1, int height = -1, int srgb = 0, int noDepth = 0)
    {
        // A width and height of -1 keep the screen's 24 x 16, which needs no separate colour
        // target. A size such as 12 x 8 makes the surface get a targetColorRT.
        DisplayManager::Instance()->mainDisplay()->recreateSurface(RenderingSurfaceParams{msaa, width, height, srgb, noDepth, 0});
    }
    // One frame cleared to the colour, presented; the frame's command buffer is returned uncommitted.
    mtl::Ref<mtl::CommandBuffer> DrawFrame(const ColorRGBAf& color)
    {
        StartFrameRendering();
        QuarnStartFrame(m_Surface->engineColorBuffer, m_Surface->engineDepthBuffer);
        m_Device->Clear(kGfxClearAll, color, 1.0f, 0);
        m_Device->PresentFrame();
        // Taken before present() adds its commands to the same buffer. The reference keeps the log
        // readable after the frame is committed.
        mtl::Ref<mtl::CommandBuffer> buffer = m_Device->GetCurrentCommandBuffer();
        DisplayManager::Instance()->mainDisplay()->present();
        return buffer;
    }
    static bool HasCall(const mtl::CommandBuffer* buffer, const std::string& call)
    {
        for (const mtl::Command& c : buffer->log())
            if (c.call == call)
                return true;
        return false;
    }
    // The channel is a byte index into a BGRA texel: 0 is blue, 1 green, 2 red and 3 alpha.
    static uint8_t FirstTexel(mtl::Texture* texture, int channel) { return (*texture->storage(0))[channel]; }

    QuarnDisplaySurfaceMTL* m_Surface = nullptr;
};

TEST_F(MetalDisplayTest, SRGBFormatsForTheLayerAndBothTargets)
{
    // Four samples and a size other than the screen's are asked for together, since each alone
    // would leave one of the two colour targets out.
    Recreate(4, 12, 8, 1);
    EXPECT_EQ(m_Surface->layer->pixelFormat, mtl::PixelFormatBGRA8Unorm_sRGB);
    EXPECT_FALSE(m_Surface->layer->framebufferOnly);
    EXPECT_TRUE(m_Surface->layer->drawsAsynchronously);
    ASSERT_TRUE(m_Surface->targetColorRT);
    ASSERT_TRUE(m_Surface->targetAAColorRT);
    EXPECT_EQ(m_Surface->targetColorRT->pixelFormat(), mtl::PixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(m_Surface->targetAAColorRT->pixelFormat(), mtl::PixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(m_Surface->targetAAColorRT->sampleCount(), 4);
    EXPECT_EQ(m_Surface->targetColorRT->label, "targetColorRT");
    EXPECT_EQ(m_Surface->targetAAColorRT->label, "targetAAColorRT");
    // Metal wants one sample count for all attachments of a pass, so the depth texture follows the
    // multisampled target and not the layer.
    EXPECT_EQ(m_Surface->depthTexture->sampleCount(), 4);
}

TEST_F(MetalDisplayTest, MultisamplingWithoutResizeResolvesIntoTheDrawable)
{
    Recreate(4);
    EXPECT_FALSE(m_Surface->targetColorRT);
    ASSERT_TRUE(m_Surface->targetAAColorRT);
    EXPECT_EQ(m_Surface->systemColorBuffer, nullptr);
    mtl::Ref<mtl::CommandBuffer> buffer = DrawFrame(ColorRGBAf(1, 0, 0, 1));
    ASSERT_TRUE(m_Surface->drawable);
    mtl::Texture* drawableTexture = m_Surface->drawable->texture();
    const RenderSurfaceMetal* engine = static_cast<RenderSurfaceMetal*>(m_Surface->engineColorBuffer);
    // The multisampled texture is what the engine draws into; the second texture is where the pass
    // resolves to, here the drawable itself.
    EXPECT_EQ(engine->texture.get(), m_Surface->targetAAColorRT.get());
    EXPECT_EQ(engine->secondTexture.get(), drawableTexture);
    // BGRA: red lands in the third byte of the resolved texel.
    EXPECT_EQ(FirstTexel(drawableTexture, 2), 255);
    EXPECT_EQ(FirstTexel(drawableTexture, 0), 0);
    EXPECT_TRUE(HasCall(buffer.get(), "presentDrawable"));
    QuarnCommitFrame();
    EXPECT_NE(buffer->status(), mtl::CommandBufferStatusNotEnqueued);
    // The fixture holds completions, so the commit alone need not have finished the buffer. The
    // drawable is asked about only after the release.
    m_Queue->ReleaseCompletions();
    EXPECT_TRUE(m_Surface->drawable->presented());
}

TEST_F(MetalDisplayTest, ASmallerTargetIsBlitIntoTheDrawableAtPresent)
{
    Recreate(0, 12, 8);
    ASSERT_TRUE(m_Surface->targetColorRT);
    EXPECT_EQ(m_Surface->targetColorRT->width(), 12);
    ASSERT_NE(m_Surface->systemColorBuffer, nullptr);
    mtl::Ref<mtl::CommandBuffer> buffer = DrawFrame(ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(m_Surface->engineColorBuffer)->texture.get(), m_Surface->targetColorRT.get());
    EXPECT_EQ(FirstTexel(m_Surface->targetColorRT.get(), 1), 255) << "the engine drew into the target";
    // The last pass before the present draws the quad into the drawable's texture.
    mtl::Texture* drawn = nullptr;
    bool quad = false;
    for (const mtl::Command& c : buffer->log())
    {
        // Each new encoder replaces drawn and clears quad, so after the loop both describe the
        // last pass: a quad drawn in an earlier pass does not count. The comma keeps both
        // assignments under the if.
        if (c.call == "renderCommandEncoder")
            drawn = static_cast<mtl::RenderPassDescriptor*>(c.objects[0].get())->colorAttachments[0]->texture.get(), quad = false;
        if (c.call == "drawIndexedPrimitives")
            quad = true;
    }
    EXPECT_EQ(drawn, m_Surface->drawable->texture());
    EXPECT_TRUE(quad);
    EXPECT_TRUE(HasCall(buffer.get(), "presentDrawable"));
}

TEST_F(MetalDisplayTest, DepthAndStencilAreMadeEvenWhenDisabled)
{
    // The last argument asks for no depth, yet both textures are expected, as two separate formats
    // and not one packed format.
    Recreate(0, -1, -1, 0, 1);
    ASSERT_TRUE(m_Surface->depthTexture);
    ASSERT_TRUE(m_Surface->stencilTexture);
    EXPECT_EQ(m_Surface->depthTexture->pixelFormat(), mtl::PixelFormatDepth32Float);
    EXPECT_EQ(m_Surface->stencilTexture->pixelFormat(), mtl::PixelFormatStencil8);
}

TEST_F(MetalDisplayTest, MissingDrawablesAndSystemBuffers)
{
    Recreate(0);
    // With no drawable to be had, the frame must still clear, present and commit; just the
    // presentDrawable call is left out.
    m_Surface->layer->SetNoDrawable(true);
    mtl::Ref<mtl::CommandBuffer> buffer = DrawFrame(ColorRGBAf(0, 0, 1, 1));
    EXPECT_FALSE(m_Surface->drawable);
    EXPECT_FALSE(HasCall(buffer.get(), "presentDrawable"));
    QuarnCommitFrame();
    DisplayManager::Instance()->endFrameRendering();

    m_Surface->layer->SetNoDrawable(false);
    // The next stage of failure: a drawable arrives but has no texture. The system colour texture
    // stays empty, and ending the frame has to let go of the drawable.
    m_Surface->layer->SetDrawableWithoutTexture(true);
    RenderSurfaceBase* engine = m_Surface->engineColorBuffer;
    StartFrameRendering();
    EXPECT_FALSE(m_Surface->systemColorTexture);
    EXPECT_EQ(m_Surface->engineColorBuffer, engine) << "the buffers are left to DisableRenderBuffers";
    DisplayManager::Instance()->endFrameRendering();
    EXPECT_FALSE(m_Surface->drawable);

    // An off-screen target without system buffers: reported, no blit.
    m_Surface->layer->SetDrawableWithoutTexture(false);
    Recreate(0, 12, 8);
    // The reported condition needs both system buffers, so taking away one is enough to stop the
    // blit. The pointer is cleared so that the destroyed surface is not used again.
    DestroyRenderSurface(m_Surface->systemDepthBuffer);
    m_Surface->systemDepthBuffer = nullptr;
    // Drops what earlier steps reported, so that reports[0] belongs to the frame drawn next.
    m_Log->reports.clear();
    buffer = DrawFrame(ColorRGBAf(0, 0, 1, 1));
    ASSERT_FALSE(m_Log->reports.empty());
    EXPECT_EQ(m_Log->reports[0].message, "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
    EXPECT_FALSE(HasCall(buffer.get(), "drawIndexedPrimitives"));
}

// A screenshot requested before a frame is taken by the Metal present step
// from the engine's colour target and written as a PNG file; a surface that
// does not allow screenshots leaves the request pending.
TEST_F(MetalDisplayTest, APresentServesARequestedScreenshot)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/shot.png";
    Screenshot::Request(path, 1);
    ASSERT_TRUE(Screenshot::IsPending());
    // The surface does not allow screenshots yet, so this frame passes the request by and the next
    // one serves it.
    DrawFrame(ColorRGBAf(0, 1, 0, 1));
    EXPECT_TRUE(Screenshot::IsPending());
    // The application controller allows screenshots on the main surface.
    m_Surface->allowScreenshot = 1;
    DrawFrame(ColorRGBAf(0, 1, 0, 1));
    EXPECT_FALSE(Screenshot::IsPending());
    // The request stops being pending before the file is sure to be complete, as a thread of its
    // own writes it. The join has to come before the size is read.
    JoinScreenshotThread();
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(path, error), 0u) << error.message();
}
} // namespace
