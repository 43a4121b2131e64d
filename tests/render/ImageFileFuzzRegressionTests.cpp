/*
 * Replays a fixed set of generated images through the fuzz entry as an ordinary test. Each file is
 * built in memory, expanded into damaged copies under five selectors, handed to the seed writer
 * and then run. Set-up comes from the TextureTest fixture, as ImageFileFuzzInitialize is not
 * called here.
 */
#include "ImageFileFixtures.h"
#include "ImageFileFuzzEntry.h"
#include "TextureTestSupport.h"
#include "tests/support/FuzzSeeds.h"

using namespace rendertest;
using namespace imagefixtures;

namespace
{
class ImageFileFuzzRegression : public TextureTest
{
};

// The image-file fuzz entry over fixed inputs: small PNGs of every colour
// type (palette with transparency, interlaced, 16-bit) and JPEGs (baseline
// and progressive), and damaged and cut copies of each, under several
// selectors.
TEST_F(ImageFileFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::vector<uint8_t>> files;
    PngSpec rgb;
    rgb.width = 3, rgb.height = 2;
    rgb.rows = std::vector<uint8_t>(18, 77);
    files.push_back(MakePng(rgb));
    PngSpec palette;
    palette.width = 4, palette.height = 2, palette.colorType = PNG_COLOR_TYPE_PALETTE, palette.bitDepth = 2;
    palette.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Covers the first two palette entries; PNG treats the third as opaque.
    palette.transparency = {0, 200};
    // Two bits a pixel, leftmost pixel in the high bits: 0x1B is indices 0, 1, 2, 3 and 0xE4 the
    // reverse.
    palette.rows = {0x1B, 0xE4};
    files.push_back(MakePng(palette));
    PngSpec interlaced;
    interlaced.width = 9, interlaced.height = 9, interlaced.colorType = PNG_COLOR_TYPE_GRAY_ALPHA, interlaced.bitDepth = 16;
    interlaced.interlaced = true;
    interlaced.gamma = 0.45455;
    // Two 16-bit samples make 4 bytes a pixel, so a row is 36 bytes.
    interlaced.rows = std::vector<uint8_t>(9 * 9 * 4, 0x5A);
    files.push_back(MakePng(interlaced));
    const uint8_t red[3] = {250, 10, 10}, blue[3] = {10, 10, 250};
    files.push_back(MakeJpeg(16, 16, TwoBands(16, 16, red, blue), 80));
    files.push_back(MakeJpeg(24, 8, TwoBands(24, 8, red, blue), 50, true));

    std::vector<std::string> inputs;
    for (const std::vector<uint8_t>& file : files)
    {
        ASSERT_FALSE(file.empty());
        const std::string bytes(file.begin(), file.end());
        // Only 0x93 and 0xF6 have bit 7 set and decode directly as PNG; the others use the JPEG
        // decoder.
        for (const uint8_t selector : {0x00, 0x05, 0x0A, 0x93, 0xF6})
            AppendWithDamagedCopies(inputs, bytes, 1, 7, 0, char(0x41), std::string(1, char(selector)));
    }
    inputs.push_back(std::string());
    // A selector with no file bytes: the empty-file case, sent to the PNG decoder.
    inputs.push_back(std::string(1, char(0x80)));
    WriteFuzzSeeds("image_file", inputs);
    for (const std::string& input : inputs)
        ImageFileFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    scenetest::ClearLog();
}
} // namespace
