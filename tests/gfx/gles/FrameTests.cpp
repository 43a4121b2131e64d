/*
 * Runs frames, render target changes and context switches on a real GL ES device and checks them
 * through read-back pixels, counted GL calls, cached state and error reports. The tests that clear
 * the display share one order: create the device, let NotifyGraphicsInited make the main surface,
 * hand its colour and depth buffers to QuarnStartFrame, then clear and capture between BeginFrame
 * and EndFrame. The other two need no display surface and work on the device directly. Where the
 * device caches a GL state, the cache and the context are asked separately, because the two can
 * differ.
 */
#include "GLESTestSupport.h"
#include "gfx/gles/FramebufferGLES.h"
#include "shell/Classes/Quarn/GlesHelper.h"
#include "shell/player/RenderingGlue.h"
#include <GLES3/gl3.h>
#include <cstdlib>

namespace
{
// Compares all four channels, alpha included, and allows one step of difference because a float
// colour can round either way: 0.5 * 255 = 127.5 may be stored as 127 or 128, and both match 128.
// The pixel pointer must have four readable bytes.
bool NearColor(const uint8_t* pixel, const uint8_t (&expected)[4])
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(pixel[i]) - int(expected[i])) > 1)
            return false;
    return true;
}

TEST_F(GLESDeviceTest, ClearedBackBufferReadsBackAndPresentsTheClearColour)
{
    GfxDeviceGLES& device = CreateDevice(2);
    // Graphics are up: the main view makes its surface; the frame starts on
    // the engine surfaces over the system framebuffer.
    NotifyGraphicsInited();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->systemFramebuffer, 0u);
    EXPECT_TRUE(IsPackedDepthStencilSupportedGLES());
    EXPECT_EQ(surface->depthFormat, uint32_t(GL_DEPTH24_STENCIL8));
    EXPECT_EQ(surface->allowScreenshot, 1);
    // Both requests have to be in place before PresentFrame, since the checks after it read the
    // kept frame and the PNG.
    surface->layer->SetKeepsPresentedFrames(true);
    surface->layer->CaptureNextFrameToPNG(m_Folder / "frame.png");

    // Counting begins before the frame does, so the single glClear expected below also shows that
    // starting the frame issues no clear of its own.
    CountingEntryPoints counting(device.GetApi());
    QuarnStartFrame(surface->engineColorBuffer, surface->engineDepthBuffer);
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    // Asks GL itself which framebuffer is bound: the frame was started with the engine's buffers,
    // yet the clear must land in the system framebuffer.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), surface->systemFramebuffer);
    EXPECT_EQ(counting.Count("glClear"), 1);

    // The clear colour in bytes: 0.25 * 255 = 63.75 gives 64, 0.5 gives 127.5 and so 128, 0.75
    // gives 191.25 and so 191.
    const uint8_t expected[4] = {64, 128, 191, 255};
    uint8_t pixels[2 * 2 * 4] = {};
    ASSERT_TRUE(device.CaptureScreenshot(10, 7, 2, 2, pixels));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(NearColor(pixels + i * 4, expected)) << int(pixels[i * 4]) << " " << int(pixels[i * 4 + 1]) << " "
                                                          << int(pixels[i * 4 + 2]) << " " << int(pixels[i * 4 + 3]);

    // Drops the counts of the clear and the capture, so that the next check sees only what
    // EndFrame sends.
    counting.Reset();
    device.EndFrame();
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(counting.Count("glInvalidateFramebuffer"), 1);   // depth and stencil of the back buffer
    device.PresentFrame();
    EXPECT_EQ(surface->layer->PresentedFrameCount(), 1u);
    const std::vector<uint8_t>& frame = surface->layer->LastFrame();
    // The presented frame is 24 by 16 pixels of four bytes, 1536 in all. The loop steps one pixel
    // at a time and stops at the first wrong one.
    ASSERT_EQ(frame.size(), size_t(24 * 16 * 4));
    for (size_t i = 0; i < frame.size(); i += 4)
        ASSERT_TRUE(NearColor(&frame[i], expected)) << "pixel " << i / 4;
    std::string reason;
    ASSERT_TRUE(surface->layer->LastCaptureSucceeded(&reason)) << reason;
    std::vector<uint8_t> png;
    int width = 0, height = 0;
    ASSERT_TRUE(ios::ReadPNGFile(m_Folder / "frame.png", &png, &width, &height, &reason)) << reason;
    // PNG is lossless, so the file must equal the kept frame byte for byte, with no tolerance, and
    // in the same row and channel order.
    EXPECT_EQ(png, frame);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// While the device discards pixels, clears and draws fill none; its own use
// of the rasteriser's discard (the skinning pass turns it on and off) keeps
// its cached state, and the context discards while either wants it.
TEST_F(GLESDeviceTest, WhileTheDeviceDiscardsPixelsNoneIsFilledAndItsOwnDiscardStaysApart)
{
    GfxDeviceGLES& device = CreateDevice(2);
    NotifyGraphicsInited();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    QuarnStartFrame(surface->engineColorBuffer, surface->engineDepthBuffer);
    device.BeginFrame();
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    // Reads one pixel and also gives false when the capture itself fails. It can be used while
    // discarding, as rasteriser discard stops draws and clears but not reading pixels.
    auto shows = [&](const uint8_t (&expected)[4]) {
        uint8_t pixel[4] = {};
        return device.CaptureScreenshot(3, 3, 1, 1, pixel) && NearColor(pixel, expected);
    };
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device.SetDiscardsPixels(true);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(shows(red)) << "a clear filled pixels while they were discarded";

    GLESApi& api = device.GetApi();
    enum Step { kOwnOn, kOwnOff, kDiscard, kFill };
    // Each row starts from the state the row before left, so their order matters; the device
    // already discards when the first one runs. The context's value is the OR of the two wishes.
    // In row 3 kFill ends the device's discarding but its own use is still on, so the context
    // stays on; only kOwnOff in row 4 turns it off.
    const struct
    {
        Step step;
        bool own;      // the device's own discard, as its cache reports it
        bool context;  // the context's discard
    } steps[] = {
        {kOwnOn, true, true},   {kOwnOff, false, true}, {kOwnOn, true, true},  {kFill, true, true},
        {kOwnOff, false, false}, {kDiscard, false, true}, {kFill, false, false},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        switch (steps[i].step)
        {
            case kOwnOn: api.Enable(kGLESCapRasterizerDiscard); break;
            case kOwnOff: api.Disable(kGLESCapRasterizerDiscard); break;
            case kDiscard: device.SetDiscardsPixels(true); break;
            case kFill: device.SetDiscardsPixels(false); break;
        }
        // IsEnabled answers from the device's cache and glIsEnabled from the context, which is how
        // the two columns can be told apart.
        EXPECT_EQ(api.IsEnabled(kGLESCapRasterizerDiscard), steps[i].own) << "step " << i;
        EXPECT_EQ(api.gl.glIsEnabled(GL_RASTERIZER_DISCARD) == GL_TRUE, steps[i].context) << "step " << i;
    }
    // A reset of the cached state while discarding keeps the discard.
    device.SetDiscardsPixels(true);
    api.ResetState();
    EXPECT_EQ(api.gl.glIsEnabled(GL_RASTERIZER_DISCARD), GLboolean(GL_TRUE));
    // The discard that outlives the reset must not show up in the cache as the device's own.
    EXPECT_FALSE(api.IsEnabled(kGLESCapRasterizerDiscard));
    device.SetDiscardsPixels(false);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(shows(blue)) << "pixels are not filled again";
    device.EndFrame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// OpenGL ES 2 has no rasteriser discard: while pixels are discarded its
// draws and clears are not sent, and it fills pixels again after.
TEST_F(GLESDeviceTest, AnES2DeviceDiscardsPixelsBySendingNoDrawOrClear)
{
    GfxDeviceGLES& device = CreateDevice(1);
    NotifyGraphicsInited();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    QuarnStartFrame(surface->engineColorBuffer, surface->engineDepthBuffer);
    device.BeginFrame();
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    auto shows = [&](const uint8_t (&expected)[4]) {
        uint8_t pixel[4] = {};
        return device.CaptureScreenshot(3, 3, 1, 1, pixel) && NearColor(pixel, expected);
    };
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device.SetDiscardsPixels(true);
    // No draw is made here, so the flag is checked for draws, while the pixel below shows that the
    // clear was held back.
    EXPECT_TRUE(device.GetApi().DrawsAreSkipped());
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(shows(red)) << "a clear filled pixels while they were discarded";
    device.SetDiscardsPixels(false);
    EXPECT_FALSE(device.GetApi().DrawsAreSkipped());
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(shows(blue)) << "pixels are not filled again";
    device.EndFrame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLESDeviceTest, FramebufferFailuresAreReported)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GLESApi& api = device.GetApi();
    // A framebuffer with nothing attached is incomplete by GL's rules, which gives a failure to
    // probe without making any surface.
    GLuint empty = 0;
    api.gl.glGenFramebuffers(1, &empty);
    EXPECT_FALSE(api.CheckFramebufferStatus(empty, 0));
    EXPECT_TRUE(m_Log->reports.empty());   // a probe asks without a report
    EXPECT_FALSE(api.CheckFramebufferStatus(empty, 1));
    EXPECT_TRUE(ReportContains("OPENGL ERROR, framebuffer fail: INCOMPLETE_MISSING_ATTACHMENT\nDetailed description:\n"));
    EXPECT_STREQ(GLESApi::GetFramebufferStatusName(0x8CD8), "unknown error");
    api.gl.glDeleteFramebuffers(1, &empty);

    // A target the device builds from surfaces GL cannot render into.
    RenderSurfaceHandle broken = device.CreateRenderColorSurface(TextureID(), 0, 0, 1, 1, 2, 0, 0);
    RenderSurfaceHandle noDepth = device.CreateRenderDepthSurface(TextureID(), 0, 0, 1, 2, 0, 0);
    // The handle is valid although the surface is 0 by 0. The failure appears only when
    // SetRenderTargets puts the surfaces into a framebuffer.
    ASSERT_TRUE(broken.IsValid());
    RenderTargetSetup setup;
    setup.color[0] = broken;
    setup.colorCount = 1;
    setup.depth = noDepth;
    // The probe above already logged the same "framebuffer fail" text; without this clear the
    // check below could pass on that old report.
    m_Log->reports.clear();
    device.SetRenderTargets(setup);
    // The report must name the failing attachment by its GL object, so the expected text is built
    // from the renderbuffer name inside the surface.
    const std::string attachment =
        "GL_COLOR_ATTACHMENT0 Type:GL_RENDERBUFFER Value:" + std::to_string(static_cast<RenderSurfaceGLES*>(broken.object)->renderbuffer);
    EXPECT_TRUE(ReportContains("OPENGL ERROR, framebuffer fail: ")) << (m_Log->reports.empty() ? "" : m_Log->reports[0].message);
    EXPECT_TRUE(ReportContains(attachment));

    // A good target: chosen once (a change is counted once), cleared, read back.
    RenderSurfaceHandle color = device.CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), 8, 8, 1, 2, 2, 0);
    // The setup is reused: colorCount is still 1 and only the two surfaces are replaced.
    setup.color[0] = color;
    setup.depth = depth;
    m_Log->reports.clear();
    // Taken as a starting value, so target changes made earlier in the test do not affect the
    // count. The second, identical call must add nothing.
    const int changes = device.GetFrameStats().GetDrawStats().renderTargetChanges;
    device.SetRenderTargets(setup);
    device.SetRenderTargets(setup);
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().renderTargetChanges, changes + 1);
    EXPECT_TRUE(m_Log->reports.empty());
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), color);
    device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device.CaptureScreenshot(4, 4, 1, 1, pixel));
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_TRUE(NearColor(pixel, red));

    // Destroying the target in use falls back to the back buffer, with a warning.
    device.DestroyRenderSurface(color);
    // Destroying a surface also invalidates the caller's handle.
    EXPECT_FALSE(color.IsValid());
    EXPECT_TRUE(ReportContains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(device.GetActiveRenderColorSurface(0).object, &FramebufferGLES::BackBufferColor());
    // The colour surface had to go first, while it was the active target, to cause the fallback.
    // The remaining surfaces are released with the back buffer active, and no GL error may result.
    device.DestroyRenderSurface(depth);
    device.DestroyRenderSurface(broken);
    device.DestroyRenderSurface(noDepth);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The device keeps one record for each native context, because vertex array objects are not shared
// between contexts. Going back to a known context must find its old record again.
TEST_F(GLESDeviceTest, EachNativeContextGetsItsOwnRecordAndVertexArray)
{
    GfxDeviceGLES& device = CreateDevice(3);
    ios::GLContext* main = ios::GLContext::Current();
    ASSERT_NE(main, nullptr);
    ContextGLES* first = device.GetContext()->GetDefault();
    ASSERT_NE(first->vertexArray, 0u);

    std::unique_ptr<ios::GLContext> other(ios::GLContext::Create(ios::kGLRenderingAPIOpenGLES3, main));
    ASSERT_NE(other, nullptr);
    // The native context is made current before the device is told of it: GL calls act on the
    // thread's current context, so a vertex array made in the other order would belong to the main
    // one.
    ASSERT_TRUE(ios::GLContext::SetCurrent(other.get()));
    device.SetExternalContext(other.get());
    ContextGLES* second = device.GetContext()->GetCurrent();
    EXPECT_NE(second, first);
    EXPECT_NE(second->vertexArray, 0u);
    EXPECT_EQ(device.GetContext()->GetCount(), 2u);
    EXPECT_EQ(device.GetApi().GetShellContext(), other.get());

    ASSERT_TRUE(ios::GLContext::SetCurrent(main));
    // The pointer value 1 is a marker for the default context, not the address of an object.
    device.SetExternalContext(reinterpret_cast<void*>(uintptr_t(1)));   // the default
    EXPECT_EQ(device.GetContext()->GetCurrent(), first);
    ASSERT_TRUE(ios::GLContext::SetCurrent(other.get()));
    device.SetExternalContext(other.get());
    EXPECT_EQ(device.GetContext()->GetCurrent(), second);
    // Still two records, the default and the other one: returning did not add a third.
    EXPECT_EQ(device.GetContext()->GetCount(), 2u);

    // Main must be current again before the ownership check, which expects it back. It also means
    // the other context is no longer current when its unique_ptr destroys it at the end of the
    // test.
    ASSERT_TRUE(ios::GLContext::SetCurrent(main));
    device.SetExternalContext(reinterpret_cast<void*>(uintptr_t(1)));
    // Thread ownership moves the main context.
    device.ReleaseThreadOwnership();
    // After the release this thread has no current context, so GL must not be used until ownership
    // is acquired again.
    EXPECT_EQ(ios::GLContext::Current(), nullptr);
    device.AcquireThreadOwnership();
    EXPECT_EQ(ios::GLContext::Current(), main);
}
}  // namespace
