// Render targets of the OpenGL ES device backed by textures: framebuffers,
// resolves, grabs, read-backs, screenshots, automatic mipmaps, clears and the
// blit program.
#include "TextureDrawTest.h"
#include "gfx/gles/BlitShaderGLES.h"
#include "gfx/gles/GlslGpuProgramGLES.h"
#include "gfx/gles/RenderSurfaceGLES.h"
#include "shell/player/RenderingGlue.h"
#include "render/textures/Image.h"
#include "render/textures/TextureFormat.h"

namespace
{
// Recording stand-ins for entry points whose arguments the tests look at;
// each calls the real entry point saved in gReal.
GLESEntryPoints gReal;
// Entry points are plain function pointers without room for test state, so the recordings live in
// globals. They outlast a test, so a test that counts or lists calls empties its global first.
std::vector<GLbitfield> gClearMasks;
const void* gReadDestination = nullptr;
int gPreferRGBA = 0;
int gMultisampleEXT = 0;
int gAppleResolves = 0;
void GL_APIENTRY RecordClear(GLbitfield mask)
{
    gClearMasks.push_back(mask);
    gReal.glClear(mask);
}
void GL_APIENTRY RecordReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
{
    gReadDestination = pixels;
    gReal.glReadPixels(x, y, w, h, format, type, pixels);
}
// GL prefers RGBA bytes for read-backs (Mesa prefers BGRA).
void GL_APIENTRY PreferRGBA(GLenum name, GLint* value)
{
    // Only the two read-back queries are answered here, and only while gPreferRGBA is set; the
    // rest go to the driver, since the device may query other state in between.
    if (gPreferRGBA != 0 && name == GL_IMPLEMENTATION_COLOR_READ_FORMAT)
        *value = GL_RGBA;
    else if (gPreferRGBA != 0 && name == GL_IMPLEMENTATION_COLOR_READ_TYPE)
        *value = GL_UNSIGNED_BYTE;
    else
        gReal.glGetIntegerv(name, value);
}
void GL_APIENTRY RecordMultisampleEXT(GLenum, GLenum, GLenum, GLuint, GLint, GLsizei) { ++gMultisampleEXT; }
void GL_APIENTRY RecordAppleResolve() { ++gAppleResolves; }

class RenderTargetTest : public TextureDrawTest
{
protected:
    // Selects a setup with one colour slot; default handles stand for the back buffer. GL's own
    // binding can lag behind until ApplyCurrentTarget or a clear, so tests that look at the bound
    // framebuffer make one of those calls first.
    void UseTarget(RenderSurfaceHandle color, RenderSurfaceHandle depth, int mipLevel = 0)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        setup.mipLevel = mipLevel;
        m_Device->SetRenderTargets(setup);
    }
    void UseBackBuffer() { UseTarget(RenderSurfaceHandle(), RenderSurfaceHandle()); }
    std::vector<uint8_t> Solid(int count, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        std::vector<uint8_t> pixels(size_t(count) * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = a;
        }
        return pixels;
    }
    // Asks about the framebuffer bound for drawing, so the target must have been applied. If the
    // query fails, name stays -1 and the result, 0xFFFFFFFF, matches no object the tests compare
    // it with.
    uint32_t Attachment(GLenum attachment)
    {
        GLint name = -1;
        m_Device->GetApi().gl.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        return uint32_t(name);
    }
};

// texelFetch reads one texel of level 0 without filtering or wrapping, so the drawn bytes can be
// compared exactly.
const char kFetch[] = "texelFetch(_MainTex, p, 0)";
}  // namespace

TEST_F(RenderTargetTest, ColourAndDepthTexturesRenderAndReadBack)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    const TextureID colorTexture = NewTexture();
    const TextureID depthTexture = NewTexture();
    RenderSurfaceHandle color = device.CreateRenderColorSurface(colorTexture, 4, 4, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(depthTexture, 4, 4, 1, 2, 2, 0);
    ASSERT_NE(device.GetNativeTextureID(colorTexture), 0u);
    ASSERT_NE(device.GetNativeTextureID(depthTexture), 0u);
    UseTarget(color, depth);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 0.25f, 0);
    // One packed storage for depth and stencil.
    EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT), device.GetNativeTextureID(depthTexture));
    EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT), device.GetNativeTextureID(depthTexture));
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0), device.GetNativeTextureID(colorTexture));

    Image image(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    const std::vector<uint8_t> green = Solid(16, 0, 255, 0, 255);
    EXPECT_EQ(std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + 64), green);

    // Both textures sample what was rendered.
    UseBackBuffer();
    // The target was left first, because sampling a texture that is attached to the framebuffer
    // being drawn into is undefined in GL.
    EXPECT_EQ(FirstMismatch(Sample(colorTexture, 2, kFetch, 4, 4), green, 0), -1);
    device.SetTextureParams(depthTexture, 2, 0, 1, 0, false, 0);
    // The clear depth of 0.25 becomes 0.25 * 255 = 63.75, hence 64 with a tolerance of 1.
    EXPECT_EQ(FirstMismatch(Sample(depthTexture, 2, "vec4(texelFetch(_MainTex, p, 0).r)", 4, 4), Solid(16, 64, 64, 64, 64), 1),
              -1);

    // A packed renderbuffer too.
    RenderSurfaceHandle packed = device.CreateRenderDepthSurface(TextureID(), 4, 4, 1, 2, 2, 0);
    UseTarget(color, packed);
    // No clear follows here, so the target is applied by hand; otherwise Attachment could look at
    // the framebuffer bound before. The empty TextureID made this surface a renderbuffer.
    device.ApplyCurrentTarget();
    const uint32_t renderbuffer = static_cast<RenderSurfaceGLES*>(packed.object)->renderbuffer;
    EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT), renderbuffer);
    EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT), renderbuffer);
    UseBackBuffer();
    // The packed surface and color leave the current target before they go. Destroying an active
    // one logs a warning, and this test ends by checking that there are no reports.
    device.DestroyRenderSurface(packed);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    // The surfaces took their textures with them.
    EXPECT_EQ(FindTextureRecordGLES(colorTexture), nullptr);
    EXPECT_EQ(FindTextureRecordGLES(depthTexture), nullptr);
    EXPECT_TRUE(m_Log->reports.empty()) << m_Log->reports[0].message;
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, SetupsMipLevelsDestructionAndDiscards)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    FramebufferGLES& framebuffer = device.GetFramebuffer();
    RenderSurfaceHandle color =
        device.CreateRenderColorSurface(NewTexture(), 8, 8, 1, 1, 2, 0, RenderSurfaceGLES::kMipmapped);
    const int changes = device.GetFrameStats().GetDrawStats().renderTargetChanges;
    const size_t cached = framebuffer.GetCachedCount();
    UseTarget(color, RenderSurfaceHandle());
    UseTarget(color, RenderSurfaceHandle());
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().renderTargetChanges, changes + 1);
    UseTarget(color, RenderSurfaceHandle(), 1);
    // One framebuffer per distinct setup: one for level 0, shared by the two equal calls, and one
    // for level 1.
    EXPECT_EQ(framebuffer.GetCachedCount(), cached + 2);
    device.ApplyCurrentTarget();
    // Level 1 is 4 texels wide, but the viewport keeps the 8 of level 0.
    EXPECT_EQ(framebuffer.GetViewport().width, 8);

    // Without rendering to mip levels level 0 is attached, with a warning.
    GetGraphicsCaps().gles.renderToMipLevels = false;
    UseTarget(color, RenderSurfaceHandle(), 2);
    EXPECT_TRUE(ReportContains("Warning: Rendering to mipmap levels other than zero is not supported on this device"));
    GetGraphicsCaps().gles.renderToMipLevels = true;

    // A discard on a surface that is not rendered into only marks its load action.
    RenderSurfaceHandle other = device.CreateRenderColorSurface(NewTexture(), 8, 8, 1, 1, 2, 0, 0);
    GetGraphicsCaps().gles.invalidateDontCareAttachments = true;
    device.DiscardContents(other);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(other.object)->loadAction, RenderSurfaceGLES::kLoadDontCare);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(other.object)->storeAction, RenderSurfaceGLES::kStoreKeep);
    // color is in the current target, unlike other, so its discard also changes the store action,
    // which stayed at keep for other.
    device.DiscardContents(color);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(color.object)->storeAction, RenderSurfaceGLES::kStoreInvalidate);

    // Destroying the bound texture surface leaves the back buffer bound.
    device.ApplyCurrentTarget();
    m_Log->reports.clear();
    device.DestroyRenderSurface(color);
    EXPECT_TRUE(ReportContains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    // The current setup is what was asked for, the bound one what GL has. Destruction switches the
    // first at once; the second is checked only after ApplyCurrentTarget has carried the switch
    // over to GL.
    EXPECT_TRUE(framebuffer.GetCurrentSetup() == framebuffer.GetBackBufferSetup());
    device.ApplyCurrentTarget();
    EXPECT_EQ(device.GetApi().GetFramebufferBinding(0), framebuffer.GetCurrentFramebuffer());
    EXPECT_TRUE(framebuffer.GetBoundSetup() == framebuffer.GetBackBufferSetup());
    device.DestroyRenderSurface(other);
}

TEST_F(RenderTargetTest, MultisampledTargetsResolveAndGrabIntoTextures)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasFramebufferBlit);
    ASSERT_GE(GetGraphicsCaps().gles.maxSamples, 4);
    RenderSurfaceHandle multisampled = device.CreateRenderColorSurface(TextureID(), 4, 4, 4, 1, 2, 0, 0);
    ASSERT_EQ(static_cast<RenderSurfaceGLES*>(multisampled.object)->samples, 4);
    const TextureID resolvedTexture = NewTexture();
    RenderSurfaceHandle resolved = device.CreateRenderColorSurface(resolvedTexture, 4, 4, 1, 1, 2, 0, 0);

    // A resolve by framebuffer blit.
    UseTarget(multisampled, RenderSurfaceHandle());
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    {
        CountingEntryPoints counting(device.GetApi());
        device.ResolveColorSurface(multisampled, resolved);
        EXPECT_EQ(counting.Count("glBlitFramebuffer"), 1);
    }
    // The multisampled surface is still the target after the resolve. Turning it blue while the
    // texture must stay red shows that the resolve made a copy, and gives the grab below a new
    // colour to bring over.
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    const RenderSurfaceHandle target = multisampled;
    UseBackBuffer();
    EXPECT_EQ(FirstMismatch(Sample(resolvedTexture, 2, kFetch, 4, 4), Solid(16, 255, 0, 0, 255), 0), -1);

    // A grab of the whole multisampled target resolves straight into the destination.
    UseTarget(target, RenderSurfaceHandle());
    // Applied before counting starts, so that binding the target adds no calls to the counts of
    // the grab.
    device.ApplyCurrentTarget();
    {
        CountingEntryPoints counting(device.GetApi());
        device.GrabIntoRenderTexture(resolved, RenderSurfaceHandle(), 0, 0, 4, 4);
        EXPECT_EQ(counting.Count("glGenRenderbuffers"), 0);
        EXPECT_EQ(counting.Count("glCopyTexSubImage2D"), 0);
        EXPECT_EQ(counting.Count("glBlitFramebuffer"), 1);
    }
    UseBackBuffer();
    EXPECT_EQ(FirstMismatch(Sample(resolvedTexture, 2, kFetch, 4, 4), Solid(16, 0, 0, 255, 255), 0), -1);

    // Part of it goes through a temporary single-sampled copy.
    UseTarget(target, RenderSurfaceHandle());
    device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    {
        CountingEntryPoints counting(device.GetApi());
        // OpenGL ES 3.0 requires equal source and destination rectangles when a multisampled
        // framebuffer is blitted. The 2 x 2 piece at (1, 1) goes to (0, 0), so it is resolved into
        // a temporary renderbuffer and copied to the texture from there.
        device.GrabIntoRenderTexture(resolved, RenderSurfaceHandle(), 1, 1, 2, 2);
        EXPECT_EQ(counting.Count("glGenRenderbuffers"), 1);
        EXPECT_EQ(counting.Count("glDeleteRenderbuffers"), 1);
        EXPECT_EQ(counting.Count("glCopyTexSubImage2D"), 1);
    }
    UseBackBuffer();
    std::vector<uint8_t> expected = Solid(16, 0, 0, 255, 255);
    // The piece lands at the origin of the texture: with four texels a row, that is 0 and 1 in the
    // first row and 4 and 5 in the second. The others keep the blue of the grab before.
    for (int i : {0, 1, 4, 5})
    {
        expected[size_t(i) * 4] = 0;
        expected[size_t(i) * 4 + 1] = 255;
        expected[size_t(i) * 4 + 2] = 0;
    }
    const std::vector<uint8_t> drawn = Sample(resolvedTexture, 2, kFetch, 4, 4);
    EXPECT_EQ(FirstMismatch(drawn, expected, 0), -1) << Pixel(drawn, FirstMismatch(drawn, expected, 0));

    // The warnings of resolves that cannot be made.
    device.ResolveColorSurface(resolved, RenderSurfaceHandle());
    EXPECT_TRUE(ReportContains("RenderTexture: Resolving non-color surfaces."));
    device.ResolveColorSurface(resolved, resolved);
    EXPECT_TRUE(ReportContains("RenderTexture: Resolving NULL buffers."));
    device.DestroyRenderSurface(multisampled);
    device.DestroyRenderSurface(resolved);
}

TEST_F(RenderTargetTest, ReadBacksAndScreenshotsStayInsideTheirRectangles)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    GLESApi& api = device.GetApi();
    RenderSurfaceHandle color = device.CreateRenderColorSurface(NewTexture(), 4, 4, 1, 1, 2, 0, 0);
    UseTarget(color, RenderSurfaceHandle());
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);

    // The screenshot slot returns the cleared colour; a rectangle past the
    // target reads nothing.
    std::vector<uint8_t> shot(64, 7);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, 4, 4, shot.data()));
    EXPECT_EQ(shot, Solid(16, 255, 0, 255, 255));
    // Filled with 7, which the clear colour does not contain, so a byte written by a refused
    // capture would show. The rectangles fail in turn by 1 + 4 = 5 past the width of 4, by a
    // negative y, by zero width, and by 3 + 2 = 5 past the width.
    std::vector<uint8_t> untouched(64, 7);
    for (const RectInt& r : {RectInt(1, 0, 4, 4), RectInt(0, -1, 2, 2), RectInt(0, 0, 0, 4), RectInt(3, 3, 2, 1)})
        EXPECT_FALSE(device.CaptureScreenshot(r.x, r.y, r.width, r.height, untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 7));

    gReal = api.gl;
    api.gl.glReadPixels = &RecordReadPixels;
    api.gl.glGetIntegerv = &PreferRGBA;
    gPreferRGBA = 1;
    // A region as wide as the image is read straight into it.
    Image same(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(device.ReadbackImage(same, 0, 0, 4, 4, 0, 0));
    // The same address means that GL wrote into the image itself, with no copy in between. This
    // relies on GL preferring RGBA bytes, which match the image's format.
    EXPECT_EQ(gReadDestination, same.GetImageData());
    // A narrower one goes through a temporary buffer and lands at its position.
    Image wide(8, 4, kTexFormatRGBA32);
    std::memset(wide.GetImageData(), 0x11, size_t(wide.GetRowBytes()) * 4);
    // The last two arguments place the region in the image: four texels at x = 2 fill columns 2 to
    // 5 of 8, and the 0x11 around them must survive.
    ASSERT_TRUE(device.ReadbackImage(wide, 0, 0, 4, 4, 2, 0));
    EXPECT_TRUE(gReadDestination < wide.GetImageData() || gReadDestination >= wide.GetImageData() + wide.GetRowBytes() * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = wide.GetRowPtr(y) + x * 4;
            const bool inside = x >= 2 && x < 6;
            EXPECT_EQ(p[0], inside ? 255 : 0x11) << x << "," << y;
            EXPECT_EQ(p[1], inside ? 0 : 0x11) << x << "," << y;
        }
    // Mesa's own preference (BGRA) takes the temporary buffer as well.
    gPreferRGBA = 0;
    Image converted(4, 4, kTexFormatRGB24);
    ASSERT_TRUE(device.ReadbackImage(converted, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(converted.GetImageData()[0], 255);
    EXPECT_EQ(converted.GetImageData()[1], 0);
    EXPECT_EQ(converted.GetImageData()[2], 255);
    api.gl = gReal;

    // Rectangles outside the target or the image, and formats without a
    // read-back, read nothing and fail.
    Image small(2, 2, kTexFormatRGBA32);
    std::memset(small.GetImageData(), 0x22, 16);
    // Each call breaks a different bound: 4 x 4 does not fit into a 2 x 2 image, then 1 + 2 = 3
    // exceeds the image's width of 2, then 3 + 2 = 5 exceeds the target's 4. The luminance image
    // fits, so only its format stands in the way.
    EXPECT_FALSE(device.ReadbackImage(small, 0, 0, 4, 4, 0, 0));
    EXPECT_FALSE(device.ReadbackImage(small, 0, 0, 2, 2, 1, 0));
    EXPECT_FALSE(device.ReadbackImage(small, 3, 3, 2, 2, 0, 0));
    Image luminance(2, 2, kTexFormatLuminanceAlpha16);
    EXPECT_FALSE(device.ReadbackImage(luminance, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(small.GetImageData(), small.GetImageData() + 16), std::vector<uint8_t>(16, 0x22));
    UseBackBuffer();
    device.DestroyRenderSurface(color);
}

// A half-float target is read as floats whatever the image's format: into
// float texels as they are (above 1 too), into bytes clamped.
TEST_F(RenderTargetTest, AHalfFloatTargetReadsBackIntoFloatAndByteImages)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    if (!GetGraphicsCaps().supportsRenderTextureFormat[2])
        GTEST_SKIP() << "no half-float render targets";
    RenderSurfaceHandle color = device.CreateRenderColorSurface(NewTexture(), 4, 4, 1, 1, 2, 2, 0);
    UseTarget(color, RenderSurfaceHandle());
    device.Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 2.0f, 1.0f), 1.0f, 0);

    Image floats(4, 4, kTexFormatARGBFloat);
    ASSERT_TRUE(device.ReadbackImage(floats, 0, 0, 4, 4, 0, 0));
    // Row 2, texel 3, four floats a texel. The format puts alpha first, so the clear colour (0.25,
    // 0.5, 2, 1) is read as 1, 0.25, 0.5, 2; half floats hold all of these exactly.
    const float* texel = reinterpret_cast<const float*>(floats.GetRowPtr(2)) + 3 * 4;
    EXPECT_EQ(texel[0], 1.0f);
    EXPECT_EQ(texel[1], 0.25f);
    EXPECT_EQ(texel[2], 0.5f);
    EXPECT_EQ(texel[3], 2.0f);
    Image bytes(4, 4, kTexFormatARGB32);
    ASSERT_TRUE(device.ReadbackImage(bytes, 0, 0, 4, 4, 0, 0));
    const uint8_t* p = bytes.GetRowPtr(1) + 2 * 4;
    EXPECT_EQ(p[0], 255);
    // 0.25 * 255 = 63.75 and 0.5 * 255 = 127.5 may be rounded up or down, hence the tolerance of
    // 1; the blue of 2.0 is clamped to 255.
    EXPECT_NEAR(p[1], 64, 1);
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_EQ(p[3], 255);
    UseBackBuffer();
    device.DestroyRenderSurface(color);
}

TEST_F(RenderTargetTest, LeavingAnAutomaticallyMipmappedTargetBuildsItsMips)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    const TextureID texture = NewTexture();
    RenderSurfaceHandle color = device.CreateRenderColorSurface(
        texture, 4, 4, 1, 1, 2, 0, RenderSurfaceGLES::kMipmapped | RenderSurfaceGLES::kAutoMipmaps);
    UseTarget(color, RenderSurfaceHandle());
    device.Clear(kGfxClearColor, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    UseBackBuffer();
    {
        CountingEntryPoints counting(device.GetApi());
        // Leaving the target takes effect here, not in UseBackBuffer, so the counting starts after
        // that call and still sees the one mipmap generation.
        device.ApplyCurrentTarget();
        EXPECT_EQ(counting.Count("glGenerateMipmap"), 1);
    }
    device.SetTextureParams(texture, 2, 0, 1, 0, true, 0);
    // A 4 x 4 texture has a 2 x 2 level 1 and a 1 x 1 level 2. Averaging one colour gives the same
    // colour, so both are compared exactly.
    EXPECT_EQ(FirstMismatch(Sample(texture, 2, "texelFetch(_MainTex, p, 1)", 2, 2), Solid(4, 255, 255, 0, 255), 0), -1);
    EXPECT_EQ(FirstMismatch(Sample(texture, 2, "texelFetch(_MainTex, p, 2)", 1, 1), Solid(1, 255, 255, 0, 255), 0), -1);
    device.DestroyRenderSurface(color);
}

TEST_F(RenderTargetTest, ClearsTakeOnlyTheBuffersTheTargetHas)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    GLESApi& api = device.GetApi();
    RenderSurfaceHandle color = device.CreateRenderColorSurface(NewTexture(), 4, 4, 1, 1, 2, 0, 0);
    // This depth surface has no stencil, as the first mask below shows: kGfxClearAll comes out as
    // colour and depth only.
    RenderSurfaceHandle depthOnly = device.CreateRenderDepthSurface(TextureID(), 4, 4, 1, 2, 1, 0);
    // It fills the colour slot without having pixels, so a clear has to look at the storage and
    // not just at whether a colour surface is set.
    RenderSurfaceHandle noColor = device.CreateRenderColorSurface(TextureID(), 4, 4, 1, 1, 2, 0, RenderSurfaceGLES::kNoStorage);
    gReal = api.gl;
    api.gl.glClear = &RecordClear;
    gClearMasks.clear();
    UseTarget(color, depthOnly);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    UseTarget(noColor, depthOnly);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.gl = gReal;
    ASSERT_EQ(gClearMasks.size(), 2u);
    EXPECT_EQ(gClearMasks[0], GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    EXPECT_EQ(gClearMasks[1], GLbitfield(GL_DEPTH_BUFFER_BIT));
    UseBackBuffer();
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depthOnly);
    device.DestroyRenderSurface(noColor);
}

TEST_F(RenderTargetTest, TheBlitProgramCopiesATextureToTheBackBuffer)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    NotifyGraphicsInited();
    QuarnDisplaySurfaceGLES* surface = GetMainDisplaySurfaceGLES();
    ASSERT_NE(surface, nullptr);
    QuarnStartFrame(surface->engineColorBuffer, surface->engineDepthBuffer);
    device.BeginFrame();
    const TextureID texture = NewTexture();
    // Four texels: bottom-left red, bottom-right green, top-left blue, top-right white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    device.SetTextureParams(texture, 2, 0, 1, 0, false, 0);
    device.UploadTexture2D(texture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    const RenderSurfaceGLES& back = FramebufferGLES::BackBufferColor();
    // The corners below are given for a back buffer of 24 x 16, where each of the 2 x 2 texels
    // covers 12 x 8 pixels.
    ASSERT_EQ(back.width, 24);
    auto expectCorners = [&](const char* what) {
        const struct
        {
            int x, y;
            uint8_t r, g, b;
        } corners[] = {{0, 0, 255, 0, 0}, {23, 0, 0, 255, 0}, {0, 15, 0, 0, 255}, {23, 15, 255, 255, 255}};
        for (const auto& c : corners)
        {
            uint8_t pixel[4] = {};
            ASSERT_TRUE(device.CaptureScreenshot(c.x, c.y, 1, 1, pixel));
            EXPECT_EQ(pixel[0], c.r) << what << " " << c.x << "," << c.y;
            EXPECT_EQ(pixel[1], c.g) << what << " " << c.x << "," << c.y;
            EXPECT_EQ(pixel[2], c.b) << what << " " << c.x << "," << c.y;
        }
    };
    BlitShaderGLES blitter;
    ASSERT_TRUE(blitter.Create(device));
    // None of the four corners is black, so a draw that does nothing cannot pass; the screen is
    // cleared again before the second copy for the same reason.
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    blitter.Draw(device, texture);
    expectCorners("draw");
    blitter.Destroy();

    // The shell's copy of its own texture to the screen goes the same way.
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RenderSurfaceDescription description;
    description.width = 2;
    description.height = 2;
    RenderSurfaceGLES* shellTexture =
        CreateRenderSurfaceRecordGLES(nullptr, true, device.GetNativeTextureID(texture), 0, GL_RGBA8, description);
    BlitToSystemBuffers(shellTexture, surface->engineColorBuffer, surface->engineDepthBuffer);
    expectCorners("shell");
    ASSERT_TRUE(shellTexture->textureID.IsValid());
    // Copied out because the record is gone after the next call. Destroying it must remove the
    // TextureID it carried but not the GL texture, which still belongs to the device's own ID.
    const TextureID shellID = shellTexture->textureID;
    DestroyRenderSurfaceRecordGLES(shellTexture);
    EXPECT_EQ(FindTextureRecordGLES(shellID), nullptr);
    EXPECT_NE(device.GetNativeTextureID(texture), 0u);
    device.EndFrame();
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, ExtensionPathsUnderForcedCapabilities)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    GLESApi& api = device.GetApi();
    // The capabilities are switched by hand to reach paths the driver may not offer, and each is
    // switched back before the next case.
    GraphicsCaps& caps = GetGraphicsCaps();
    gReal = api.gl;

    // Multisampled render-to-texture: the texture itself is attached multisampled.
    caps.gles.hasMultisampledRenderToTexture = true;
    api.gl.glFramebufferTexture2DMultisampleEXT = &RecordMultisampleEXT;
    gMultisampleEXT = 0;
    RenderSurfaceHandle onTexture = device.CreateRenderColorSurface(NewTexture(), 4, 4, 4, 1, 2, 0, 0);
    EXPECT_FALSE(IsGLESName(static_cast<RenderSurfaceGLES*>(onTexture.object)->renderbuffer));
    UseTarget(onTexture, RenderSurfaceHandle());
    // The framebuffer is put together as soon as the target is set, so the attachment is counted
    // without a clear or draw.
    EXPECT_EQ(gMultisampleEXT, 1);
    caps.gles.hasMultisampledRenderToTexture = false;

    // The APPLE resolve where framebuffer blits are missing.
    RenderSurfaceHandle multisampled = device.CreateRenderColorSurface(TextureID(), 4, 4, 4, 1, 2, 0, 0);
    RenderSurfaceHandle destination = device.CreateRenderColorSurface(NewTexture(), 4, 4, 1, 1, 2, 0, 0);
    // Both surfaces exist before blits are switched off, so they are made in the usual way and
    // only the target setup and the resolve see the forced capabilities.
    caps.gles.hasFramebufferBlit = false;
    caps.gles.hasAppleMultisample = true;
    api.gl.glResolveMultisampleFramebufferAPPLE = &RecordAppleResolve;
    gAppleResolves = 0;
    UseTarget(multisampled, RenderSurfaceHandle());
    device.ResolveColorSurface(multisampled, destination);
    EXPECT_EQ(gAppleResolves, 1);
    caps.gles.hasFramebufferBlit = true;
    caps.gles.hasAppleMultisample = false;
    api.gl = gReal;

    // Non-linear depth.
    caps.gles.hasDepthNonlinear = true;
    RenderSurfaceHandle nonlinear = device.CreateRenderDepthSurface(TextureID(), 4, 4, 1, 2, 1, 0);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(nonlinear.object)->glFormat, 0x8E2Cu);
    caps.gles.hasDepthNonlinear = false;
    // glGetError returns one recorded error at a time, so it is called until none is left. The
    // forced format may be unknown to the driver, and an error from it must not reach a later
    // check.
    while (api.gl.glGetError() != GL_NO_ERROR)
    {
    }
    UseBackBuffer();
    for (RenderSurfaceHandle* surface : {&onTexture, &multisampled, &destination, &nonlinear})
        device.DestroyRenderSurface(*surface);
}

// Debug labels: a surface with a texture is labelled as that texture, one
// without as its renderbuffer, a program as its GL program.
TEST_F(RenderTargetTest, SurfacesAndProgramsTakeDebugLabels)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    GLESApi& api = device.GetApi();
    // The entry points are null where the driver has no KHR_debug labels, and calling them would
    // crash.
    if (api.gl.glObjectLabelKHR == nullptr || api.gl.glGetObjectLabelKHR == nullptr)
        GTEST_SKIP() << "no object labels";
    RenderSurfaceHandle color = device.CreateRenderColorSurface(NewTexture(), 4, 4, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), 4, 4, 1, 2, 2, 0);
    device.SetRenderSurfaceName(color, "LabelColour");
    device.SetRenderSurfaceName(depth, "LabelDepth");
    const RenderSurfaceGLES& colorRecord = *static_cast<const RenderSurfaceGLES*>(color.object);
    const RenderSurfaceGLES& depthRecord = *static_cast<const RenderSurfaceGLES*>(depth.object);
    // Name 0 is no object in GL, so both names are checked before labels are asked for. The depth
    // surface was made without a texture and so has a renderbuffer.
    ASSERT_NE(GetSurfaceTextureGLES(colorRecord), 0u);
    ASSERT_NE(depthRecord.renderbuffer, 0u);
    EXPECT_EQ(api.GetObjectLabel(kGLESObjectTexture, GetSurfaceTextureGLES(colorRecord), 64), "LabelColour");
    EXPECT_EQ(api.GetObjectLabel(kGLESObjectRenderbuffer, depthRecord.renderbuffer, 64), "LabelDepth");

    // One text holds both stages: each is compiled with VERTEX or FRAGMENT defined and sees only
    // its own part.
    const char* text = "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                       "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                       "out lowp vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n";
    GpuProgramCreationOutput output;
    GpuProgram* program = device.CreateGpuProgram(text, output);
    ASSERT_NE(program, nullptr);
    device.SetGpuProgramName(program, "LabelProgram");
    const uint32_t name = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    EXPECT_EQ(api.GetObjectLabel(kGLESObjectProgram, name, 64), "LabelProgram");
    device.DestroyGpuProgram(program);
    DestroyCreationOutput(output);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    // Neither surface was ever a render target, so destroying them logs no warning about an active
    // one.
    EXPECT_EQ(m_Log->reports.size(), 0u);
}
