/*
 * Checks that JPEG and PNG data load into a texture and that images are written out as PNG.
 * Loading goes from a byte vector through Load to LoadImageFromMemory, and the result is read back
 * with PixelAt; data that cannot be decoded must leave a fixed placeholder picture in the texture.
 * Stored rows run from the bottom of the picture to the top while image files run from the top
 * down, so both directions involve a flip. Encoded files are decoded again with libpng itself, so
 * the encoder is not judged by the loader tested here.
 */
#include "ImageFileFixtures.h"
#include "TextureTestSupport.h"
#include "files/FileSystem.h"
#include "render/textures/Image.h"
#include "render/textures/ImageDecoder.h"
#include "render/textures/PNGEncoder.h"
#include "tests/support/FileSizeLimit.h"
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace rendertest;
using namespace imagefixtures;

namespace
{
typedef std::array<uint8_t, 4> Pixel4;

class ImageCodecTest : public TextureTest
{
protected:
    bool Load(Texture2D& texture, const std::vector<uint8_t>& bytes, bool compress = false, bool nonReadable = false)
    {
        // An empty vector is passed as a null pointer with size 0, so the case without any bytes
        // does not depend on what data() returns for it.
        return texture.LoadImageFromMemory(bytes.empty() ? nullptr : bytes.data(), bytes.size(), compress, nonReadable);
    }
    // The bytes of the pixel (x, y) counted from the top left of the picture.
    static std::vector<uint8_t> PixelAt(const Texture2D& texture, int x, int y)
    {
        const SharedTextureData& data = *texture.GetTexData();
        const int bytes = GetBytesFromTextureFormat(data.GetFormat());
        // Turns the row over: in a picture 8 high, row 0 from the top is stored row 7. The image
        // data must still be in memory.
        const uint8_t* p = data.GetData() + (size_t(data.GetHeight() - 1 - y) * size_t(data.GetWidth()) + size_t(x)) * bytes;
        return std::vector<uint8_t>(p, p + bytes);
    }
    void ExpectPlaceholder(const Texture2D& texture)
    {
        ASSERT_NE(texture.GetTexData(), nullptr);
        EXPECT_EQ(texture.GetDataWidth(), 8);
        EXPECT_EQ(texture.GetDataHeight(), 8);
        EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
        // A red question mark on white, listed from the top row down. R stands for the bytes 255,
        // 0, 0 and a dot for 255, 255, 255.
        const char* picture[8] = {"..RRRR..", ".RR..RR.", ".RR..RR.", "....RR..",
                                  "...RR...", "........", "...RR...", "...RR..."};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const bool red = picture[y][x] == 'R';
                EXPECT_EQ(PixelAt(texture, x, y), (std::vector<uint8_t>{255, uint8_t(red ? 0 : 255), uint8_t(red ? 0 : 255)}))
                    << x << ", " << y;
            }
    }
};

TEST_F(ImageCodecTest, DataThatDoesNotDecodeShowsThePlaceholderAndFails)
{
    // The first two begin like the real formats and then differ: a JPEG starts with 0xFF 0xD8, and
    // the fourth byte of a PNG is G and not X. The third is the start of a GIF.
    std::vector<uint8_t> notJpeg = {0xFF, 0x00, 0x12, 0x34, 0x56};
    std::vector<uint8_t> notPng = {0x89, 'P', 'N', 'X', 0, 0, 0, 0};
    std::vector<uint8_t> other = {'G', 'I', 'F', '8', '9', 'a'};
    for (const std::vector<uint8_t>* bytes : {&notJpeg, &notPng, &other})
    {
        // Starts with a size and format unlike the placeholder's, so finding 8 x 8 RGB24
        // afterwards proves that the texture was replaced.
        Texture2D* texture = MakeCounting(16, 16, kTexFormatRGBA32, 0);
        EXPECT_FALSE(Load(*texture, *bytes));
        ExpectPlaceholder(*texture);
        // The placeholder reaches the device even though the load returned false.
        EXPECT_EQ(UploadsTo(texture->GetTextureID()).size(), 1u);
    }
    // No bytes only ask for the placeholder.
    Texture2D* empty = Make<Texture2D>();
    EXPECT_TRUE(Load(*empty, {}));
    ExpectPlaceholder(*empty);
    // A size of 0 counts as no bytes even when the pointer is valid, so the malformed data behind
    // it is not looked at and the result is true.
    EXPECT_TRUE(empty->LoadImageFromMemory(notJpeg.data(), 0, false, false));
    ExpectPlaceholder(*empty);
    scenetest::ClearLog();
}

TEST_F(ImageCodecTest, AJpegReusesATextureOfItsSizeAndReCreatesAnyOther)
{
    const uint8_t red[3] = {250, 10, 10}, blue[3] = {10, 10, 250};
    const std::vector<uint8_t> square = MakeJpeg(512, 512, TwoBands(512, 512, red, blue));
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(512, 512, kTexFormatRGB24, 0));
    // Remembered as an address: if the load built new image data, the comparison after it would
    // fail.
    const SharedTextureData* block = texture->GetTexData();
    ASSERT_TRUE(Load(*texture, square));
    EXPECT_EQ(texture->GetTexData(), block) << "the texture's image data is reused";
    // The top of the picture is the last stored row.
    const std::vector<uint8_t> top = PixelAt(*texture, 3, 3);
    const std::vector<uint8_t> bottom = PixelAt(*texture, 3, 508);
    // JPEG is lossy, so the colours are compared with a tolerance of 4. The sample points lie well
    // away from the border between the bands, where the colours could bleed into each other.
    EXPECT_NEAR(top[0], 250, 4);
    EXPECT_NEAR(top[2], 10, 4);
    EXPECT_NEAR(bottom[0], 10, 4);
    EXPECT_NEAR(bottom[2], 250, 4);
    EXPECT_EQ(UploadsTo(texture->GetTextureID()).size(), 1u);

    // The same byte count in another shape is no reuse: the rows would not fit.
    Texture2D* tall = Make<Texture2D>();
    // 256 * 1024 and 512 * 512 are both 262144 pixels, so a check of the byte count alone would
    // wrongly reuse this texture.
    ASSERT_TRUE(tall->InitTexture(256, 1024, kTexFormatRGB24, 0));
    ASSERT_TRUE(Load(*tall, square));
    EXPECT_EQ(tall->GetDataWidth(), 512);
    EXPECT_EQ(tall->GetDataHeight(), 512);
    EXPECT_NEAR(PixelAt(*tall, 3, 3)[0], 250, 4);

    const std::vector<uint8_t> wide = MakeJpeg(640, 480, TwoBands(640, 480, red, blue));
    ASSERT_TRUE(Load(*texture, wide));
    // Neither 640 nor 480 is a power of two, and the texture takes the picture's size unchanged.
    EXPECT_EQ(texture->GetDataWidth(), 640);
    EXPECT_EQ(texture->GetDataHeight(), 480);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_NEAR(PixelAt(*texture, 600, 2)[0], 250, 4);

    // A texture with mip maps keeps them, and a grey JPEG arrives as grey RGB.
    Texture2D* mipped = MakeCounting(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    const uint8_t grey[3] = {128, 128, 128};
    ASSERT_TRUE(Load(*mipped, MakeJpeg(16, 8, TwoBands(16, 8, grey, grey)), false, true));
    EXPECT_TRUE(mipped->HasMipMap());
    EXPECT_EQ(mipped->GetDataWidth(), 16);
    EXPECT_FALSE(mipped->IsReadable());
    EXPECT_EQ(mipped->GetTexData(), nullptr) << "marked non-readable: no CPU copy after the upload";
    // A 16 x 8 picture has the levels 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1. The count comes from
    // the upload, because the texture no longer has its pixels.
    EXPECT_EQ(UploadsTo(mipped->GetTextureID()).back().mipCount, 5);
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(ImageCodecTest, ATruncatedJpegDecodesAsFarAsItsDataGo)
{
    const uint8_t red[3] = {250, 10, 10}, blue[3] = {10, 10, 250};
    // Noise in both bands, so that the coded rows make up most of the file.
    std::vector<uint8_t> rgb = TwoBands(64, 64, red, blue);
    // A fixed start value makes the noise, and so the length of the file and the place of the cut,
    // the same on each run.
    uint32_t state = 12345;
    for (uint8_t& b : rgb)
    {
        state = state * 1664525u + 1013904223u;
        // The top three bits add 0 to 7 to low bytes and take as much from high ones. Nothing
        // wraps around, 250 stays at 243 or more and 10 at 17 or less, so the bands keep their
        // colours.
        b = uint8_t(b < 128 ? b + (state >> 29) : b - (state >> 29));
    }
    const std::vector<uint8_t> whole = MakeJpeg(64, 64, rgb);
    // Keeps the first 60 percent of the file, which leaves the headers whole and ends within the
    // coded rows.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() * 6 / 10));
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(Load(*texture, cut));
    EXPECT_EQ(texture->GetDataWidth(), 64) << "not the placeholder";
    EXPECT_EQ(texture->GetDataHeight(), 64);
    // The rows that arrived hold the picture's top band.
    int reddish = 0;
    for (int x = 0; x < 64; ++x)
    {
        const std::vector<uint8_t> top = PixelAt(*texture, x, 2);
        // Wide limits instead of exact colours, since noise and lossy coding both move the values.
        // Row 2 is near the top and so was coded before the cut.
        reddish += top[0] > 200 && top[2] < 60;
    }
    EXPECT_EQ(reddish, 64);
    scenetest::ClearLog();
}

TEST_F(ImageCodecTest, APngArrivesAsARGB32ThroughTheReadTransforms)
{
    // PNG stores 16-bit samples with the high byte first, so 0x1234 becomes the bytes 0x12, 0x34.
    auto rows16 = [](std::initializer_list<uint16_t> values) {
        std::vector<uint8_t> bytes;
        for (uint16_t v : values)
        {
            bytes.push_back(uint8_t(v >> 8));
            bytes.push_back(uint8_t(v & 0xFF));
        }
        return bytes;
    };
    // The exponent is 1 / 0.9091, about 1.1, which takes 128 to about 119.5. The case that uses
    // this allows a difference of 1 for rounding.
    const uint8_t gammaExpected = uint8_t(std::lround(255.0 * std::pow(128.0 / 255.0, 1.0 / (0.45455 * 2.0))));
    struct Case
    {
        const char* name;
        PngSpec spec;
        std::vector<Pixel4> expected; // A, R, G, B from the top left, row by row
        int tolerance;
    };
    std::vector<Case> cases;
    {
        PngSpec s;
        s.width = 2, s.height = 2, s.colorType = PNG_COLOR_TYPE_RGB;
        s.rows = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
        cases.push_back({"rgb", s, {{255, 10, 20, 30}, {255, 40, 50, 60}, {255, 70, 80, 90}, {255, 100, 110, 120}}, 0});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 2, s.colorType = PNG_COLOR_TYPE_GRAY;
        s.rows = {5, 6, 7, 8};
        cases.push_back({"grey", s, {{255, 5, 5, 5}, {255, 6, 6, 6}, {255, 7, 7, 7}, {255, 8, 8, 8}}, 0});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 2, s.colorType = PNG_COLOR_TYPE_GRAY, s.bitDepth = 1;
        // Each row starts a new byte and the highest bit is the leftmost pixel, so 0x80 is white
        // then black and 0x40 is black then white.
        s.rows = {0x80, 0x40};
        cases.push_back({"grey 1-bit", s, {{255, 255, 255, 255}, {255, 0, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 255}}, 0});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 1, s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {5, 100, 6, 101};
        cases.push_back({"grey alpha", s, {{100, 5, 5, 5}, {101, 6, 6, 6}}, 0});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 2, s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        // There are two entries for three colours. A palette colour without an entry is opaque, so
        // index 2 is expected with alpha 255.
        s.transparency = {0, 128};
        s.rows = {0, 1, 2, 0};
        cases.push_back({"palette with transparency", s, {{0, 255, 0, 0}, {128, 0, 255, 0}, {255, 0, 0, 255}, {0, 255, 0, 0}}, 0});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 1, s.colorType = PNG_COLOR_TYPE_RGB_ALPHA, s.bitDepth = 16;
        // Two pixels of four samples each. The high byte of a sample is what arrives, 0x1234 as
        // 0x12, and alpha moves from last in the file to first in the texture.
        s.rows = rows16({0x1234, 0x5678, 0x9ABC, 0xDEF0, 0xFFFF, 0x0001, 0x7F80, 0x8000});
        cases.push_back({"16-bit RGBA", s, {{0xDE, 0x12, 0x56, 0x9A}, {0x80, 0xFF, 0x00, 0x7F}}, 0});
    }
    {
        PngSpec s;
        // Interlacing works in blocks of 8 x 8, so a 9 x 9 picture also covers the incomplete
        // blocks at the right and bottom edges.
        s.width = 9, s.height = 9, s.colorType = PNG_COLOR_TYPE_RGB, s.interlaced = true;
        std::vector<Pixel4> expected;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
            {
                const uint8_t r = uint8_t(x * 20), g = uint8_t(y * 25), b = uint8_t(x * y);
                s.rows.insert(s.rows.end(), {r, g, b});
                expected.push_back({255, r, g, b});
            }
        cases.push_back({"interlaced", s, expected, 0});
    }
    {
        PngSpec s;
        s.width = 1, s.height = 1, s.colorType = PNG_COLOR_TYPE_RGB, s.gamma = 0.45455;
        // A power curve leaves 0 and 255 where they are, so the first sample is the one that shows
        // the correction.
        s.rows = {128, 0, 255};
        cases.push_back({"gamma", s, {{255, gammaExpected, 0, 255}}, 1});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = MakePng(c.spec);
        ASSERT_FALSE(file.empty());
        // Whatever the texture held before, a PNG makes it ARGB32.
        Texture2D* texture = MakeCounting(c.spec.width, c.spec.height, kTexFormatRGB24, 0);
        ASSERT_TRUE(Load(*texture, file));
        ASSERT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
        ASSERT_EQ(texture->GetDataWidth(), c.spec.width);
        ASSERT_EQ(texture->GetDataHeight(), c.spec.height);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            // The expected pixels are listed row by row: with a width of 2, entry 3 is x = 1, y =
            // 1.
            const std::vector<uint8_t> got = PixelAt(*texture, int(i) % c.spec.width, int(i) / c.spec.width);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[size_t(k)], c.expected[i][size_t(k)], c.tolerance) << "pixel " << i << " byte " << k;
        }
    }
    // Compression is asked for where a texture held DXT data: the image
    // still arrives uncompressed and is uploaded.
    Texture2D* compressed = MakeCounting(8, 8, kTexFormatDXT5, 0);
    ASSERT_TRUE(Load(*compressed, MakePng(cases[0].spec), true));
    EXPECT_EQ(compressed->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(UploadsTo(compressed->GetTextureID()).back().format, kTexFormatARGB32);
    // A PNG whose data stop early shows the placeholder.
    std::vector<uint8_t> cut = MakePng(cases.back().spec);
    // The closing chunk of a PNG takes 12 bytes, so removing 20 also damages the chunk before it.
    cut.resize(cut.size() - 20);
    EXPECT_FALSE(Load(*compressed, cut));
    ExpectPlaceholder(*compressed);
    scenetest::ClearLog();
}

// Decodes a PNG with libpng's simplified reader: RGBA rows from the top, and
// the stored colour type.
std::vector<uint8_t> ReadPngRGBA(const std::vector<uint8_t>& file, int& width, int& height, int& colorType)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // The simplified reader wants the structure zeroed and the version set before the first call,
    // otherwise it refuses to read.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    width = int(image.width);
    height = int(image.height);
    // Read from the file itself, because the structure describes the converted output. The
    // signature is 8 bytes, the chunk's length and type 8 more, the size 8 and the bit depth 1,
    // which puts the colour type at byte 25.
    colorType = file.size() > 25 ? file[25] : -1;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows from the top down. A failure returns an empty
    // vector, so the callers' size checks catch it.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

TEST_F(ImageCodecTest, EncodedPngsShowTheLastRowAtTheTopInRGBOrRGBA)
{
    // 2 x 3 images whose rows differ; row 0 is the bottom of the picture.
    Image rgb(2, 3, kTexFormatRGB24);
    Image argb(2, 3, kTexFormatARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
        {
            uint8_t* p = rgb.GetRowPtr(y) + x * 3;
            p[0] = uint8_t(10 * y + x), p[1] = uint8_t(100 + y), p[2] = 200;
            uint8_t* q = argb.GetRowPtr(y) + x * 4;
            // The same colours as in the RGB image, but with an alpha of 50 + y in front. That
            // value differs from row to row, so a channel out of order or a row out of place shows
            // up.
            q[0] = uint8_t(50 + y), q[1] = uint8_t(10 * y + x), q[2] = uint8_t(100 + y), q[3] = 200;
        }
    const struct
    {
        const Image* image;
        int colorType;
        bool alpha;
    } cases[] = {{&rgb, PNG_COLOR_TYPE_RGB, false}, {&argb, PNG_COLOR_TYPE_RGB_ALPHA, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.colorType);
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        ASSERT_TRUE(ConvertImageToPNG(*c.image, buffer));
        int width = 0, height = 0, colorType = -1;
        const std::vector<uint8_t> pixels = ReadPngRGBA(std::vector<uint8_t>(buffer.begin(), buffer.end()), width, height,
                                                        colorType);
        // Also catches a failed decode, which gives an empty vector, before the loops below index
        // into it.
        ASSERT_EQ(pixels.size(), 2u * 3u * 4u);
        EXPECT_EQ(colorType, c.colorType);
        for (int fileRow = 0; fileRow < 3; ++fileRow)
            for (int x = 0; x < 2; ++x)
            {
                // The top row of the file, 0, must show stored row 2, and the bottom row of the
                // file stored row 0.
                const int y = 2 - fileRow;
                const uint8_t* p = &pixels[size_t(fileRow * 2 + x) * 4];
                EXPECT_EQ(p[0], 10 * y + x);
                EXPECT_EQ(p[1], 100 + y);
                EXPECT_EQ(p[2], 200);
                // The RGB file has no alpha, and the reader fills in 255 when it is asked for
                // RGBA.
                EXPECT_EQ(p[3], c.alpha ? 50 + y : 255);
            }
    }

    // To a file; an image without pixels gives nothing.
    const std::string path = Path("shot.png");
    ASSERT_TRUE(ImageToPNGFile(rgb, path));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    int width = 0, height = 0, colorType = -1;
    EXPECT_EQ(ReadPngRGBA(written, width, height, colorType).size(), 24u);
    EXPECT_FALSE(ImageToPNGFile(Image(), Path("none.png")));
    dynamic_array<uint8_t> none(kMemTempAlloc);
    // Zero where the width of 2 belongs: the call must fail although the pixel pointer is valid.
    EXPECT_FALSE(EncodeImageToPNG(rgb.GetImageData(), 0, 3, rgb.GetRowBytes(), kTexFormatRGB24, &none, nullptr));
}

// The screenshot a script asks for is stored through ImageToPNGFile: a store
// that fails half-way (here the file size limit fails the write, as a full
// disk would) leaves the previous screenshot whole and no copy beside it.
TEST_F(ImageCodecTest, AScreenshotWhoseStoreFailsLeavesThePreviousFileWhole)
{
    Image noise(96, 96, kTexFormatRGB24);
    uint32_t state = 12345;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96 * 3; ++x)
        {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte of the state, as the low bits of such a generator repeat after
            // short periods. The noise must not compress well: the image has 96 * 96 * 3 = 27648
            // bytes, and its PNG has to exceed the 4096 byte limit below.
            noise.GetRowPtr(y)[x] = uint8_t(state >> 24);
        }
    const std::string path = Path("shot.png");
    const std::string previous(20000, 'p');
    // The temporary stream is closed at the end of this statement, so the old file is complete on
    // disk before the limit applies.
    std::ofstream(path, std::ios::binary) << previous;
    {
        // Lives in a block of its own, so that the reading and the second store further down
        // happen outside its scope.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(ImageToPNGFile(noise, path));
    }
    std::ifstream file(path, std::ios::binary);
    // Compares the whole content and not just the length, so a file overwritten in its first bytes
    // would be noticed too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), previous);
    // The same image and path succeed without the limit, which shows that the limit caused the
    // failure and that the failed attempt does not block a later one.
    ASSERT_TRUE(ImageToPNGFile(noise, path));
    std::ifstream replaced(path, std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(replaced), std::istreambuf_iterator<char>()};
    int width = 0, height = 0, colorType = -1;
    EXPECT_EQ(ReadPngRGBA(written, width, height, colorType).size(), 96u * 96u * 4u);
}
} // namespace
