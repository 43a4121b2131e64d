/*
 * Checks how a Texture2D's pixels are written, read back, copied from a render target and rebuilt
 * into mip levels, and which message each refusal logs. Fresh textures hold a known byte pattern,
 * either 0xCD throughout or a running count, so a test can tell written bytes from bytes left
 * alone. The device only records uploads and readbacks, and the tests compare those records with
 * the texture's own data. Log messages are taken as they are checked, so a leftover message would
 * show up in the next check.
 */
#include "TextureTestSupport.h"
#include "render/camera/RenderTexture.h"

using namespace rendertest;

namespace
{
// Helpers for looking at raw level data and at the log. They read the CPU copy, so the texture
// must still have its data.
class Texture2DPixelTest : public TextureTest
{
protected:
    // RGBA32 bytes of pixel (x, y) of level 0.
    static std::vector<uint8_t> PixelAt(const Texture2D& texture, int x, int y)
    {
        // Rows are as wide as the data, not the GL size, and pixels are 4 bytes: pixel (3, 0) of a
        // 4 wide texture starts at byte 12.
        const uint8_t* p = texture.GetTexData()->GetData() + (y * texture.GetDataWidth() + x) * 4;
        return std::vector<uint8_t>(p, p + 4);
    }
    // Counts bytes, not pixels, that still hold the 0xCD fill. A written colour must not contain
    // 0xCD itself or it counts as untouched.
    static int CountUntouched(const Texture2D& texture)
    {
        const std::vector<uint8_t> pixels = Pixels(texture);
        return int(std::count(pixels.begin(), pixels.end(), 0xCD));
    }
    // Takes the log, so each call judges the messages since the last one. With none or several,
    // the result starts with their number and lists them all, which fails the comparison and shows
    // what was logged.
    static std::string OnlyMessage()
    {
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (log.size() == 1)
            return log[0].message;
        std::string all = "<" + std::to_string(log.size()) + " messages>";
        for (const scenetest::LogEntry& entry : log)
            all += " | " + entry.message;
        return all;
    }
};

// Outside coordinates wrap around in repeat mode and clamp in clamp mode;
// an image the texture does not have is refused.
TEST_F(Texture2DPixelTest, SetPixelFollowsTheWrapMode)
{
    // Column -1 of a 4 wide texture lands in column 3 when mode 0 repeats and in column 0 when
    // mode 1 clamps.
    for (const auto& [wrapMode, column] : std::vector<std::pair<int, int>>{{0, 3}, {1, 0}})
    {
        SCOPED_TRACE(wrapMode);
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
        texture->GetSettings().m_WrapMode = wrapMode;
        texture->SetPixel(0, -1, 0, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(PixelAt(*texture, column, 0), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
        // One of 16 pixels is written, and its bytes are 0xFF or 0, so 60 bytes keep the fill.
        EXPECT_EQ(CountUntouched(*texture), 15 * 4);
        Destroy(texture);
    }

    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // The first argument is the image index. The texture has one image, so index 1 is refused and
    // all 64 bytes stay as they were.
    texture->SetPixel(1, 0, 0, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(OnlyMessage(), "SetPixel called on an undefined image (valid values are 0 - 0");
    EXPECT_EQ(CountUntouched(*texture), 16 * 4);

    // The same object is set up again in a block compressed format, where a single pixel write is
    // refused.
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, 0, 1));
    texture->SetPixel(0, 0, 0, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(OnlyMessage(),
              "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats");
}

// An empty block succeeds without writing or logging, while a level or image out of range fails
// with its own message.
TEST_F(Texture2DPixelTest, GetPixels32ChecksBlockLevelAndImage)
{
    ScopedTextureCaps caps(2, false);
    // 256 x 256 halves down to 1 x 1 in 9 levels, 0 to 8, so level 9 below is the first invalid
    // one.
    Texture2D* texture = MakeCounting(256, 256, kTexFormatRGBA32, Texture2D::kMipmapMask);
    ColorRGBA32 out[4] = {};
    const ColorRGBA32 untouched{9, 9, 9, 9};
    std::fill(std::begin(out), std::end(out), untouched);
    EXPECT_TRUE(texture->GetPixels32(0, 0, 0, 0, 5, 0, out));
    EXPECT_EQ(out[0].r, 9);
    EXPECT_TRUE(scenetest::TakeLog().empty());

    EXPECT_FALSE(texture->GetPixels32(0, 0, 0, 1, 1, 9, out));
    EXPECT_EQ(OnlyMessage(), "Invalid mip level");
    EXPECT_FALSE(texture->GetPixels32(1, 0, 0, 1, 1, 0, out));
    EXPECT_EQ(OnlyMessage(), "GetPixels called on an undefined image (valid values are 0 - 0");

    // Level 8 is the 1 x 1 level: the last bytes of the chain.
    ASSERT_TRUE(texture->GetPixels32(0, 0, 0, 1, 1, 8, out));
    const std::vector<uint8_t> pixels = Pixels(*texture);
    EXPECT_EQ(out[0].r, pixels[pixels.size() - 4]);
    EXPECT_EQ(out[0].a, pixels[pixels.size() - 1]);

    // A level the GL size has but the data does not: 100 x 60 has 7 data
    // levels, its 128 x 64 GL size 8.
    ScopedTextureCaps noSupport(0, false);
    Texture2D* padded = MakeCounting(100, 60, kTexFormatRGBA32, Texture2D::kMipmapMask);
    // The count follows the GL size, 128 down to 1. The data goes 100, 50, 25, 12, 6, 3, 1, so
    // level 7 is within the count but has no pixels.
    ASSERT_EQ(padded->CountMipmaps(), 8);
    EXPECT_FALSE(padded->GetPixels32(0, 0, 0, 1, 1, 7, out));
    EXPECT_EQ(OnlyMessage(), "Invalid mip level");
    ImageReference view;
    EXPECT_FALSE(padded->GetImageReference(view, 0, 7));
    EXPECT_FALSE(padded->GetImageReference(view, 1, 0));
    EXPECT_FALSE(padded->GetImageReference(view, -1, 0));
    ASSERT_TRUE(padded->GetImageReference(view, 0, 6));
    EXPECT_EQ(view.GetWidth(), 1);
    // The view points into the texture's own block: level 6 is one 4 byte pixel and ends exactly
    // where the data ends.
    EXPECT_EQ(view.GetImageData() + 4, padded->GetTexData()->GetData() + padded->GetTexData()->GetDataSize());
}

// A colour count that differs from the level's pixel count, too small or too large, is ignored
// without a message.
TEST_F(Texture2DPixelTest, SetAllPixels32NeedsTheLevelsPixelCount)
{
    Texture2D* texture = MakeCounting(2, 2, kTexFormatRGB24, Texture2D::kMipmapMask);
    const std::vector<uint8_t> before = Pixels(*texture);
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // Level 0 has 4 pixels and level 1 has one, so 3 and 4 colours are both wrong here.
    texture->SetAllPixels32(0, colors, 3);
    texture->SetAllPixels32(1, colors, 4);
    EXPECT_EQ(Pixels(*texture), before);
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // Level 1 goes first, so the later write of level 0 would show if it ran over into level 1.
    texture->SetAllPixels32(1, colors, 1);
    texture->SetAllPixels32(0, colors, 4);
    // RGB24 drops the alpha: 12 bytes of level 0, then 3 bytes of level 1.
    std::vector<uint8_t> expected = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 1, 2, 3};
    EXPECT_EQ(Pixels(*texture), expected);
}

// Reading the active render target: the rectangle is clipped to the
// frame buffer's origin and the texture's data.
TEST_F(Texture2DPixelTest, ReadPixelsClipsTheRectangle)
{
    RenderTexture* target = Make<RenderTexture>();
    // With a render texture active, reading outside a frame logs no warning.
    m_Device->SetActiveRenderTexture(target);
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatARGB32, 0, 1));
    texture->ReadPixels(0, -20, 0, 100, 100, 0, 0, false, false);
    ASSERT_EQ(m_Device->readbacks.size(), 1u);
    // Used only before the next read, which may move the vector's elements.
    const TextureRecordingDevice::Readback& read = m_Device->readbacks[0];
    EXPECT_EQ(std::vector<int>({read.x, read.y, read.width, read.height, read.destX, read.destY}),
              std::vector<int>({0, 0, 64, 64, 0, 0}));
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // Clipped empty: nothing read, nothing flipped.
    const std::vector<uint8_t> before = Pixels(*texture);
    // From x -30, a width of 20 ends at -10, left of the origin, so nothing remains. The flip is
    // requested to show that it is skipped too.
    texture->ReadPixels(0, -30, 0, 20, 10, 0, 0, true, false);
    texture->ReadPixels(0, 0, 0, 0, 10, 5, 5, true, false);
    EXPECT_EQ(m_Device->readbacks.size(), 1u);
    EXPECT_EQ(Pixels(*texture), before);

    // A flip turns the read rectangle upside down in place: the read row 0
    // ends at destination row 5 of the 6 read.
    texture->ReadPixels(0, 2, 3, 4, 6, 10, 20, true, false);
    ASSERT_EQ(m_Device->readbacks.size(), 2u);
    // Rows 20 to 25 are written, so read row 0 lands in row 25: pixel 25 * 64 + 10 = 1610, byte
    // 6440.
    const uint8_t* pixel = texture->GetTexData()->GetData() + (25 * 64 + 10) * 4;
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0xFF, 2, 3, 7})) << "ARGB of (2, 3)";

    // Columns run from 0 to 63. A destination outside them is refused, not clipped as the source
    // rectangle is.
    const std::pair<const char*, int> refused[] = {
        {"Trying to read pixels out of bounds", 64}, {"Trying to read pixels out of bounds", -1}};
    for (const auto& [message, destX] : refused)
    {
        texture->ReadPixels(0, 0, 0, 4, 4, destX, 0, false, false);
        EXPECT_EQ(OnlyMessage(), message);
    }
    // A negative size is an error, unlike the zero width above, which is passed over quietly.
    texture->ReadPixels(0, 0, 0, -4, 4, 0, 0, false, false);
    EXPECT_EQ(OnlyMessage(), "Negative read pixels rectangle width|height");
    texture->ReadPixels(2, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(OnlyMessage(), "ReadPixels called on undefined image 2 (valid values are 0 - 0");
    EXPECT_EQ(m_Device->readbacks.size(), 2u);
    m_Device->SetActiveRenderTexture(nullptr);
}

// Formats ReadPixels writes into; Alpha8 only where the renderer reads it
// back (OpenGL ES 2 and 3, Metal).
TEST_F(Texture2DPixelTest, ReadPixelsFormatsByRenderer)
{
    struct Case
    {
        TextureFormat format;
        GfxDeviceRenderer renderer;
        bool accepted;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, kGfxRendererOpenGLES3x, false}, {kTexFormatRGB24, kGfxRendererOpenGLCore, true},
        {kTexFormatARGB32, kGfxRendererOpenGLES3x, true},  {kTexFormatRGBAHalf, kGfxRendererOpenGLES3x, true},
        {kTexFormatRGBAFloat, kGfxRendererMetal, true},    {kTexFormatARGBFloat, kGfxRendererOpenGLES3x, true},
        {kTexFormatAlpha8, kGfxRendererOpenGLES20, true},  {kTexFormatAlpha8, kGfxRendererOpenGLES3x, true},
        {kTexFormatAlpha8, kGfxRendererMetal, true},       {kTexFormatAlpha8, kGfxRendererOpenGLCore, false},
    };
    RenderTexture* target = Make<RenderTexture>();
    m_Device->SetActiveRenderTexture(target);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " renderer " << c.renderer);
        m_Device->SetRenderer(c.renderer);
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(4, 4, c.format, 0, 1));
        // Emptied for each case, so the count below belongs to this read alone.
        m_Device->readbacks.clear();
        texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
        EXPECT_EQ(m_Device->readbacks.size(), c.accepted ? 1u : 0u);
        // (The recording device cannot write ARGBFloat pixels and says so.)
        if (c.format == kTexFormatARGBFloat)
            scenetest::ClearLog();
        if (!c.accepted)
        {
            EXPECT_EQ(OnlyMessage(), "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat "
                                     "or RGBAHalf");
        }
        Destroy(texture);
    }
    m_Device->SetActiveRenderTexture(nullptr);
}

// Reading the frame buffer outside a frame warns and still reads; the
// mip levels are rebuilt on request.
TEST_F(Texture2DPixelTest, ReadPixelsOutsideAFrameWarnsAndReads)
{
    // No render texture is active and no frame has begun, so the read comes from the system frame
    // buffer.
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32, Texture2D::kMipmapMask, 1));
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, true);
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    EXPECT_EQ(log[0].mode, LogModeWarning);
    EXPECT_EQ(m_Device->readbacks.size(), 1u);
    // The 1 x 1 level is the average of the 4 x 4 read: it is no longer 0xCD.
    const std::vector<uint8_t> pixels = Pixels(*texture);
    EXPECT_NE(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), std::vector<uint8_t>(4, 0xCD));

    // The same read inside a frame logs nothing.
    m_Device->BeginFrame();
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(scenetest::TakeLog().empty());
    m_Device->EndFrame();
}

// Apply rebuilds mip levels only for formats it can rebuild; making the
// texture unreadable drops its pixels for good.
TEST_F(Texture2DPixelTest, ApplyRebuildsMipsWhereItCan)
{
    ScopedTextureCaps caps(2, false);
    for (const auto& [format, rebuilds] : std::vector<std::pair<TextureFormat, bool>>{
             {kTexFormatDXT5, false}, {kTexFormatASTC_RGBA_4x4, false}, {kTexFormatRGBA32, true}})
    {
        SCOPED_TRACE(format);
        // The running count fills the lower levels as well, and those bytes are not averages of
        // level 0, so a rebuild has to change them.
        Texture2D* texture = MakeCounting(8, 8, format, Texture2D::kMipmapMask);
        const std::vector<uint8_t> before = Pixels(*texture);
        m_Device->uploads.clear();
        texture->UpdateImageDataAndUpload(true, false);
        // The texture is uploaded once whether or not its levels could be rebuilt.
        EXPECT_EQ(m_Device->uploads.size(), 1u);
        const std::vector<uint8_t> after = Pixels(*texture);
        // Level 0 must survive in each format: 256 bytes for RGBA32, 64 for the two compressed
        // ones, which store 4 blocks of 16 bytes.
        const size_t level0 = size_t(CalculateImageSize(8, 8, format));
        EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + level0),
                  std::vector<uint8_t>(before.begin(), before.begin() + level0));
        EXPECT_EQ(after != before, rebuilds);
        EXPECT_TRUE(scenetest::TakeLog().empty());
        Destroy(texture);
    }

    // Asked directly, compressed mip levels are refused.
    Texture2D* dxt = MakeCounting(8, 8, kTexFormatDXT5, Texture2D::kMipmapMask);
    dxt->RebuildMipMap();
    EXPECT_EQ(OnlyMessage(), "Rebuilding mipmaps of compressed textures is not supported");

    Texture2D* texture = MakeCounting(4, 4, kTexFormatRGBA32, 0);
    texture->SetName("gone");
    texture->UpdateImageDataAndUpload(false, true);
    EXPECT_EQ(texture->GetTexData(), nullptr);
    EXPECT_FALSE(texture->IsReadable());
    // The pixels are gone, so the write must stop at the readability check and log the texture's
    // name.
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(OnlyMessage(), "Texture 'gone' is not readable, the texture memory can not be accessed from scripts. You "
                             "can make the texture readable in the Texture Import Settings.");
}

// A texture never set up and one with a zero dimension are told apart by their messages.
TEST_F(Texture2DPixelTest, ReadChecksAndExtraction)
{
    Texture2D* empty = Make<Texture2D>();
    empty->SetName("empty");
    EXPECT_FALSE(empty->CheckReadAllowedAndWarn());
    EXPECT_EQ(OnlyMessage(), "Texture 'empty' has no data");
    Image out(2, 2, kTexFormatRGBA32);
    EXPECT_FALSE(empty->ExtractImage(out));
    EXPECT_EQ(OnlyMessage(), "Texture is not accessible.");
    // Setting up a zero width succeeds; only the read check reports it.
    ASSERT_TRUE(empty->InitTexture(0, 3, kTexFormatRGBA32, 0, 1));
    EXPECT_FALSE(empty->CheckReadAllowedAndWarn());
    EXPECT_EQ(OnlyMessage(), "Texture 'empty' is degenerate (dimensions 0x3)");

    // Extraction scales the level nearest the view's size into it.
    Texture2D* texture = MakeCounting(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    ASSERT_TRUE(texture->ExtractImage(out));
    // Level 1 is 2 x 2, the size of the target, so its 16 bytes arrive unscaled. It starts after
    // the 64 bytes of level 0.
    const uint8_t* level1 = texture->GetTexData()->GetData() + CalculateImageSize(4, 4, kTexFormatRGBA32);
    EXPECT_EQ(std::vector<uint8_t>(out.GetImageData(), out.GetImageData() + 16), std::vector<uint8_t>(level1, level1 + 16));
}
} // namespace
