// Uploads of every texture format family through the device's upload slots,
// checked by sampling the texture with a GLSL program and reading back what
// it drew.
#include "TextureDrawTest.h"
#include "render/textures/Image.h"
#include "render/textures/TextureDecompression.h"
#include "render/textures/TextureFormat.h"
#include <random>

namespace
{
// p is the pixel being drawn. texelFetch bypasses filtering and wrapping, so a drawn pixel is
// exactly one texel and can be compared byte for byte.
const char kFetch2D[] = "texelFetch(_MainTex, p, 0)";

// An RGBA32 pattern of size x size pixels, every pixel different.
std::vector<uint8_t> Pattern(int width, int height, uint32_t seed)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // The standard fixes the output of mt19937 for a given seed, so a failing pixel shows up again
    // on the next run.
    std::mt19937 random(seed);
    for (uint8_t& b : pixels)
        b = uint8_t(random());
    return pixels;
}

// The pattern converted into a format with the image blitter, and back into
// RGBA32 (what sampling the uploaded texture gives, up to rounding).
void Convert(const std::vector<uint8_t>& rgba, int width, int height, int format, std::vector<uint8_t>& data,
             std::vector<uint8_t>& roundTrip)
{
    // Rows are packed without padding, so the converted data has the size the upload expects for
    // the level.
    const int row = int(GetRowBytesFromWidthAndFormat(width, format));
    data.assign(size_t(row) * height, 0);
    roundTrip.assign(rgba.size(), 0);
    // ImageReference takes a writable pointer, but this one is only the source of a blit, so the
    // caller's const pixels are not written.
    const ImageReference source(width, height, width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba.data()));
    const ImageReference converted(width, height, row, format, data.data());
    ImageReference::BlitSameSize(source, converted, ImageReference::kBlitCopy);
    const ImageReference back(width, height, width * 4, kTexFormatRGBA32, roundTrip.data());
    // Converting back puts the format's own loss of precision into the expected pixels, so the
    // comparison covers the upload and not the bits the format cannot hold.
    ImageReference::BlitSameSize(converted, back, ImageReference::kBlitCopy);
}

using TextureUploadTest = TextureDrawTest;
}  // namespace

TEST_F(TextureUploadTest, UncompressedFormatsSampleAsTheirPixels)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    const int size = 8;
    const std::vector<uint8_t> pattern = Pattern(size, size, 7);
    const struct
    {
        int format;
        // The largest difference allowed in a channel. A 4-bit value v widens to exactly v * 17,
        // so those formats need none, while a 5-bit step is 255 / 31, about 8.23, and the driver
        // and the blitter may round it differently. Half and float values are turned back into
        // bytes and get the same allowance.
        int tolerance;
    } cases[] = {
        {kTexFormatAlpha8, 0}, {kTexFormatRGB24, 0}, {kTexFormatRGBA32, 0}, {kTexFormatARGB32, 0},
        {kTexFormatARGB4444, 0}, {kTexFormatRGBA4444, 0}, {kTexFormatRGB565, 1}, {kTexFormatRGBAHalf, 1},
        {kTexFormatRGBAFloat, 1}, {kTexFormatBGRA32, 0}, {kTexFormatBGR24, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<uint8_t> data, expected;
        // The expected pixels are rebuilt for each format, since what survives the conversion
        // differs from one to the next.
        Convert(pattern, size, size, c.format, data, expected);
        if (c.format == kTexFormatAlpha8)
        {
            // An alpha texture samples black with its alpha.
            for (size_t i = 0; i < expected.size(); i += 4)
                expected[i] = expected[i + 1] = expected[i + 2] = 0;
        }
        const TextureID texture = NewTexture();
        device.SetTextureParams(texture, 2, 0, 1, 0, false, 0);
        device.UploadTexture2D(texture, 2, data.data(), data.size(), size, size, c.format, 1, 0, 0, 0);
        const std::vector<uint8_t> drawn = Sample(texture, 2, kFetch2D, size, size);
        const int mismatch = FirstMismatch(drawn, expected, c.tolerance);
        // FirstMismatch gives -1 when the images agree. The message is evaluated only on failure,
        // so Pixel is not asked for index -1.
        EXPECT_EQ(mismatch, -1) << "drawn " << Pixel(drawn, mismatch) << " expected " << Pixel(expected, mismatch);
    }
    // ARGB32 goes to GL converted into RGBA32, ARGB 4-4-4-4 as RGBA 4-4-4-4.
    EXPECT_EQ(GetUploadTextureFormat(kTexFormatARGB32), kTexFormatRGBA32);
    EXPECT_EQ(GetUploadTextureFormat(kTexFormatARGB4444), kTexFormatRGBA4444);
    // The index into reports is evaluated only when the check fails, that is, when there is at
    // least one report to show.
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

TEST_F(TextureUploadTest, CompressedFormatsTheDriverSamples)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    // Solid blocks of known colours, and ETC blocks against the software decoder.
    const uint8_t dxt1Red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const uint8_t dxt5RedHalf[16] = {0x80, 0x80, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const uint8_t eacR[8] = {128, 0x00, 0, 0, 0, 0, 0, 0};
    const uint8_t astcVoid[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x80, 0xFF, 0xFF};
    std::mt19937 random(70);
    // An ETC1 block takes 8 bytes and an ETC2 block with alpha 16. Both are filled from one
    // generator, so changing the order of the two fills changes both blocks.
    std::vector<uint8_t> etc1(8), etc2(16);
    for (uint8_t& b : etc1)
        b = uint8_t(random());
    // In the differential mode, random base colours could overflow, which ETC2 reads as a sign of
    // its additional modes. The expected pixels come from the ETC2 decoder, so without this line
    // they could differ from an ETC1 reading of the same block.
    etc1[3] &= ~2;   // individual mode: an ETC1 block decodes the same as ETC2
    for (uint8_t& b : etc2)
        b = uint8_t(random());
    std::vector<uint8_t> etc1Pixels(64), etc2Pixels(64);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 4, 4, etc1.data(), etc1.size(), 4, 4, etc1Pixels.data()));
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, 4, 4, etc2.data(), etc2.size(), 4, 4, etc2Pixels.data()));
    // One 4 x 4 block as RGBA32 is 16 pixels of 4 bytes, hence 64 bytes.
    auto solid = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> pixels(64);
        for (size_t i = 0; i < 64; i += 4)
        {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = a;
        }
        return pixels;
    };
    const struct
    {
        int format;
        std::vector<uint8_t> data;
        std::vector<uint8_t> expected;
        // EAC and ASTC decode to more than 8 bits per channel, so the last step down to a byte may
        // round either way; the other formats must match exactly.
        int tolerance;
    } cases[] = {
        {kTexFormatDXT1, {dxt1Red, dxt1Red + 8}, solid(255, 0, 0, 255), 0},
        {kTexFormatDXT5, {dxt5RedHalf, dxt5RedHalf + 16}, solid(255, 0, 0, 128), 0},
        {kTexFormatETC_RGB4, etc1, etc1Pixels, 0},
        {kTexFormatETC2_RGBA8, etc2, etc2Pixels, 0},
        {kTexFormatEAC_R, {eacR, eacR + 8}, solid(128, 0, 0, 255), 1},
        {kTexFormatASTC_RGBA_4x4, {astcVoid, astcVoid + 16}, solid(255, 0, 128, 255), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        // An unsupported format would take the software path and could still draw the right pixels
        // without the driver decoding anything, so the test stops here.
        ASSERT_TRUE(GetGraphicsCaps().supportsTextureFormat[c.format]);
        const TextureID texture = NewTexture();
        device.SetTextureParams(texture, 2, 0, 1, 0, false, 0);
        device.UploadTexture2D(texture, 2, c.data.data(), c.data.size(), 4, 4, c.format, 1, 0, 0, 0);
        const std::vector<uint8_t> drawn = Sample(texture, 2, kFetch2D, 4, 4);
        const int mismatch = FirstMismatch(drawn, c.expected, c.tolerance);
        EXPECT_EQ(mismatch, -1) << "drawn " << Pixel(drawn, mismatch) << " expected " << Pixel(c.expected, mismatch);
    }
    // Nothing was decompressed in software.
    EXPECT_FALSE(ConsoleContains("decompressing texture"));
}

TEST_F(TextureUploadTest, PVRTCIsDecodedInSoftwareWithItsWarnings)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    // On a driver that samples PVRTC nothing would be decoded or warned about, and the counts
    // below would not apply.
    ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatPVRTC_RGBA4]);
    const std::string warning = "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    // The captured console keeps growing across both formats, so callers compare the count before
    // and after an upload rather than its absolute value.
    auto warnings = [&] { return std::count(m_Log->console.begin(), m_Log->console.end(), warning); };
    for (int format : {kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGBA4})
    {
        SCOPED_TRACE(format);
        // 16 x 16 with its second level (8 x 8, below the 2 bpp minimum of 16).
        const int64_t level0 = CalculateImageSize(16, 16, format);
        const int64_t level1 = CalculateImageSize(8, 8, format);
        // Pattern makes 4 bytes per pixel, so asking for one pixel per needed byte gives four
        // times too many; the next line cuts the vector to the exact size of the two levels.
        std::vector<uint8_t> data = Pattern(int(level0 + level1), 1, uint32_t(format));
        data.resize(size_t(level0 + level1));
        // Both buffers have room for 16 x 16 pixels, since the second level may have to be decoded
        // at the minimum size instead of its own 8 x 8.
        std::vector<uint8_t> expected0(16 * 16 * 4), decoded1(16 * 16 * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, 16, 16, data.data(), size_t(level0), 16, 16, expected0.data()));
        // A level smaller than the format's minimum is still stored as a full minimum block. At a
        // minimum of 16 the 8 x 8 level is decoded as 16 x 16, then cropped.
        const int minimum = GetMinimumTextureSizeForFormat(format);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, std::max(8, minimum), std::max(8, minimum), data.data() + level0,
                                                  size_t(level1), std::max(8, minimum), std::max(8, minimum), decoded1.data()));
        // The small level is the top-left 8 x 8 of its decoded block.
        std::vector<uint8_t> expected1(8 * 8 * 4);
        // The two strides differ when the level was decoded larger: at 16 pixels wide a source row
        // is 64 bytes, of which the first 32 are kept.
        for (int y = 0; y < 8; ++y)
            std::memcpy(&expected1[size_t(y) * 32], &decoded1[size_t(y) * std::max(8, minimum) * 4], 32);

        const size_t before = warnings();
        const TextureID texture = NewTexture();
        device.SetTextureParams(texture, 2, 0, 1, 0, true, 0);
        device.UploadTexture2D(texture, 2, data.data(), data.size(), 16, 16, format, 2, 0, 0, 0);
        // The warning is given for each decoded level, so two levels make two.
        EXPECT_EQ(warnings() - before, 2u);
        const std::vector<uint8_t> drawn0 = Sample(texture, 2, kFetch2D, 16, 16);
        int mismatch = FirstMismatch(drawn0, expected0, 0);
        EXPECT_EQ(mismatch, -1) << "level 0 drawn " << Pixel(drawn0, mismatch) << " expected " << Pixel(expected0, mismatch);
        // The second level is fetched explicitly, because drawing level 0 would not show whether
        // the small level was cropped correctly.
        const std::vector<uint8_t> drawn1 = Sample(texture, 2, "texelFetch(_MainTex, p, 1)", 8, 8);
        mismatch = FirstMismatch(drawn1, expected1, 0);
        EXPECT_EQ(mismatch, -1) << "level 1 drawn " << Pixel(drawn1, mismatch) << " expected " << Pixel(expected1, mismatch);

        // A sub-rectangle upload warns once.
        const size_t beforeSub = warnings();
        // The same level 0 data is sent again over the whole texture. That is one decode and one
        // warning, and the picture must not change.
        device.UploadTextureSubData2D(texture, data.data(), size_t(level0), 0, 0, 0, 16, 16, format, 0);
        EXPECT_EQ(warnings() - beforeSub, 1u);
        const std::vector<uint8_t> again = Sample(texture, 2, kFetch2D, 16, 16);
        EXPECT_EQ(FirstMismatch(again, expected0, 0), -1);
    }
}

TEST_F(TextureUploadTest, AFormatNothingCanDecodeUploadsTransparentBlackAndSaysSoOnce)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    // The driver must lack the format, or it would sample the blocks itself and the fallback would
    // not be reached.
    ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatATC_RGBA8]);
    // 8 x 8 with three levels of blocks that are not zero.
    const size_t size = size_t(CalculateImageMipMapSize(8, 8, kTexFormatATC_RGBA8, 3));
    // Bytes other than zero make sure the transparent black seen below comes from the fallback and
    // not from the input passing through.
    const std::vector<uint8_t> data(size, 0xA5);
    const TextureID texture = NewTexture();
    device.SetTextureParams(texture, 2, 0, 1, 0, true, 0);
    device.UploadTexture2D(texture, 2, data.data(), data.size(), 8, 8, kTexFormatATC_RGBA8, 3, 0, 0, 0);
    // The reports are searched by text and counted, since three levels fail to decode but the
    // complaint is expected a single time.
    int undecodable = 0;
    for (const LogCapture::Report& report : m_Log->reports)
        undecodable += report.message.find("can neither be sampled nor decoded") != std::string::npos;
    EXPECT_EQ(undecodable, 1);
    const std::vector<uint8_t> drawn = Sample(texture, 2, kFetch2D, 8, 8);
    EXPECT_EQ(FirstMismatch(drawn, std::vector<uint8_t>(drawn.size(), 0), 0), -1);

    // Data that ends inside a level: the levels before it are uploaded, nothing is read past it.
    m_Log->reports.clear();
    const TextureID shortTexture = NewTexture();
    const std::vector<uint8_t> pattern = Pattern(4, 4, 3);
    // The 4 x 4 level needs 64 bytes and 63 are offered, so the report has to name level 0 as the
    // one that is cut short.
    device.UploadTexture2D(shortTexture, 2, pattern.data(), pattern.size() - 1, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_TRUE(ReportContains("ends before level 0"));
}

TEST_F(TextureUploadTest, SubRectanglesCubeFacesAndVolumes)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    // A 4 x 2 region at (2, 3) of an 8 x 8 texture, once as it is, once converted.
    for (int format : {kTexFormatRGBA32, kTexFormatARGB32})
    {
        SCOPED_TRACE(format);
        // Base and region use different seeds, so a region that was never written, or was written
        // to the wrong place, shows up as a mismatch.
        const std::vector<uint8_t> base = Pattern(8, 8, 1);
        const std::vector<uint8_t> region = Pattern(4, 2, 2);
        std::vector<uint8_t> regionData, regionPixels;
        Convert(region, 4, 2, format, regionData, regionPixels);
        const TextureID texture = NewTexture();
        device.SetTextureParams(texture, 2, 0, 1, 0, false, 0);
        // The texture is RGBA32 in both passes and only the region's format varies, so the ARGB32
        // pass checks that a partial upload is converted to fit what the texture already holds.
        device.UploadTexture2D(texture, 2, base.data(), base.size(), 8, 8, kTexFormatRGBA32, 1, 0, 0, 0);
        device.UploadTextureSubData2D(texture, regionData.data(), regionData.size(), 0, 2, 3, 4, 2, format, 0);
        // The expected image is the base with the region's two rows pasted in. They start at
        // pixels 3 * 8 + 2 = 26 and 4 * 8 + 2 = 34, and each is 4 pixels or 16 bytes long. Pixels
        // outside the region must keep their base values.
        std::vector<uint8_t> expected = base;
        for (int y = 0; y < 2; ++y)
            std::memcpy(&expected[(size_t(y + 3) * 8 + 2) * 4], &regionPixels[size_t(y) * 16], 16);
        const std::vector<uint8_t> drawn = Sample(texture, 2, kFetch2D, 8, 8);
        const int mismatch = FirstMismatch(drawn, expected, 0);
        EXPECT_EQ(mismatch, -1) << "drawn " << Pixel(drawn, mismatch) << " expected " << Pixel(expected, mismatch);
    }

    // Six solid faces; pixel i samples the middle of face i.
    {
        std::vector<uint8_t> faces(6 * 4 * 4 * 4);
        std::vector<uint8_t> expected(6 * 4);
        for (int face = 0; face < 6; ++face)
        {
            // The factors keep the channels within a byte, with face 5 at (200, 105, 85), and give
            // each face its own colour, so swapped faces are noticed.
            const uint8_t colour[4] = {uint8_t(40 * face), uint8_t(255 - 30 * face), uint8_t(17 * face), 255};
            for (int i = 0; i < 16; ++i)
                std::memcpy(&faces[size_t(face * 16 + i) * 4], colour, 4);
            std::memcpy(&expected[size_t(face) * 4], colour, 4);
        }
        const TextureID cube = NewTexture();
        device.SetTextureParams(cube, 4, 0, 1, 0, false, 0);
        // The faces lie one after another, 4 * 4 * 4 = 64 bytes apart, which is the face size
        // passed here.
        device.UploadTextureCube(cube, faces.data(), faces.size(), 64, 4, kTexFormatRGBA32, 1, 0, 0);
        // Each direction points along an axis and so hits the middle of a face. They run in GL's
        // face order of +X, -X, +Y, -Y, +Z, -Z, matching the order of the data.
        const std::vector<uint8_t> drawn =
            Sample(cube, 4,
                   "texture(_MainTex, p.x == 0 ? vec3(1, 0, 0) : p.x == 1 ? vec3(-1, 0, 0) : p.x == 2 ? vec3(0, 1, 0) : "
                   "p.x == 3 ? vec3(0, -1, 0) : p.x == 4 ? vec3(0, 0, 1) : vec3(0, 0, -1))",
                   6, 1);
        const int mismatch = FirstMismatch(drawn, expected, 0);
        EXPECT_EQ(mismatch, -1) << "face " << mismatch << " drawn " << Pixel(drawn, mismatch);
    }

    // A 4 x 4 x 2 volume drawn slice above slice.
    {
        // Two 4 x 4 slices stored one after the other have the same layout as a 4 x 8 image, so
        // the drawn pixels compare directly with the uploaded bytes.
        const std::vector<uint8_t> volume = Pattern(4, 8, 9);
        const TextureID texture = NewTexture();
        device.SetTextureParams(texture, 3, 0, 1, 0, false, 0);
        device.UploadTexture3D(texture, volume.data(), volume.size(), 4, 4, 2, kTexFormatRGBA32, 1, 0);
        // Row p.y reads slice p.y / 4 at row p.y % 4: row 5 is row 1 of slice 1.
        const std::vector<uint8_t> drawn = Sample(texture, 3, "texelFetch(_MainTex, ivec3(p.x, p.y % 4, p.y / 4), 0)", 4, 8);
        const int mismatch = FirstMismatch(drawn, volume, 0);
        EXPECT_EQ(mismatch, -1) << "drawn " << Pixel(drawn, mismatch) << " expected " << Pixel(volume, mismatch);
    }
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture2D.h"

namespace
{
// Engine textures on the real device.
class Texture2DOnGLESTest : public EngineObjectsOnGLESTest
{
protected:
    Texture2D* m_Texture = nullptr;
};
}  // namespace

// A PVRTC texture the driver cannot sample is decoded on upload: drawn from
// its device texture it shows the decoded pixels.
TEST_F(Texture2DOnGLESTest, PVRTCTextureIsDecodedOnUploadAndReadsBack)
{
    CreateDevice(kGfxLevelES3);
    // The driver must not sample the format itself, or the upload would have nothing to decode.
    ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatPVRTC_RGBA4]);
    m_Texture = Produce<Texture2D>();
    ASSERT_NE(m_Texture, nullptr);
    ASSERT_TRUE(m_Texture->InitTexture(16, 16, kTexFormatPVRTC_RGBA4, 0));
    SharedTextureData* data = m_Texture->GetTexData();
    ASSERT_NE(data, nullptr);
    // Pattern returns four bytes for each byte of image data asked for here, and the copy below
    // takes just the first GetImageSize() of them.
    const std::vector<uint8_t> blocks = Pattern(int(data->GetImageSize()), 1, 31);
    std::memcpy(data->GetData(), blocks.data(), size_t(data->GetImageSize()));
    std::vector<uint8_t> expected(16 * 16 * 4);
    // The expected pixels are decoded from the texture's own data before the upload, so they do
    // not depend on what the upload does with that data afterwards.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 16, 16, data->GetData(), size_t(data->GetImageSize()),
                                              16, 16, expected.data()));
    m_Texture->UploadTexture(true);
    ASSERT_TRUE(m_Texture->IsUploaded());
    // Sampling goes through the texture's device ID, so it checks what reached GL rather than the
    // copy held in memory.
    const std::vector<uint8_t> drawn = Sample(m_Texture->GetTextureID(), 2, kFetch2D, 16, 16);
    const int mismatch = FirstMismatch(drawn, expected, 0);
    EXPECT_EQ(mismatch, -1) << "drawn " << Pixel(drawn, mismatch) << " expected " << Pixel(expected, mismatch);
}
