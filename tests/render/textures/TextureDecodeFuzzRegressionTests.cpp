/*
 * Replays a fixed set of fuzz inputs as an ordinary unit test and hands the seeds on to
 * WriteFuzzSeeds. Each seed is a header plus pseudo-random payload, and also runs cut to half its
 * length. The return value is 0 on every path, so the real check is that no input crashes or trips
 * a sanitizer.
 */
#include "TextureDecodeFuzzEntry.h"
#include "core/memory/MemoryLabels.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/LogCapture.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
// Header bytes of one input (see TextureDecodeFuzzEntry.h).
std::string Header(int formatIndex, int width, int height, int destinationWidth, int destinationHeight, int x, int y,
                   int rectWidth, int rectHeight, int flags, int cut)
{
    const int bytes[] = {formatIndex, width, height, destinationWidth, destinationHeight, x, y, rectWidth, rectHeight,
                         flags, cut};
    std::string header;
    // Negative values survive the trip: -1 is stored as 0xFF and read back through int8_t as -1.
    for (int b : bytes)
        header += char(uint8_t(b));
    return header;
}

TEST(TextureDecodeFuzzRegression, FixedInputsRunClean)
{
    InitializeMemoryLabelIDs();
    LogCapture quiet;
    // The constant seed gives the same payloads on every run.
    std::mt19937 random(17);
    auto randomBytes = [&](size_t count) {
        std::string bytes(count, '\0');
        for (char& b : bytes)
            b = char(random());
        return bytes;
    };
    std::vector<std::string> seeds;
    // Every format of the list: whole images, tiny and odd sizes, rectangles
    // inside and outside, data cut short.
    for (int format = 0; format < 23; ++format)
    {
        seeds.push_back(Header(format, 16, 16, 16, 16, 5, 6, 2, 2, 0, 0) + randomBytes(256));
        // The 6 x 6 image is smaller than its 8 x 8 destination.
        seeds.push_back(Header(format, 6, 6, 8, 8, 0, 3, 6, 3, 0, 0) + randomBytes(18));
        seeds.push_back(Header(format, 4, 4, 4, 4, 3, 3, 1, 1, 2, 0) + randomBytes(32));
        // The rectangle starts left of the image, and 40 of the 128 bytes are cut, leaving 88.
        seeds.push_back(Header(format, 32, 8, 5, 3, -1, 0, 4, 4, 0, 40) + randomBytes(128));
        seeds.push_back(Header(format, 13, 7, 20, 20, 12, 6, 1, 1, 1, 0) + randomBytes(64));
    }
    // A negative width and a destination of 200 x 0, with no payload.
    seeds.push_back(Header(3, -4, 100, 200, 0, 0, 0, 0, 0, 0, 0));
    std::vector<std::string> inputs = {"", std::string(10, '\0'), std::string(11, '\0')};
    for (const std::string& seed : seeds)
    {
        inputs.push_back(seed);
        inputs.push_back(seed.substr(0, seed.size() / 2));
    }
    for (const std::string& input : inputs)
        EXPECT_EQ(TextureDecodeFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("texture_decode", seeds);
}
} // namespace
