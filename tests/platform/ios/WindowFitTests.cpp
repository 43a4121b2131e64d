// How a window fits the game's frames on displays of several sizes: the
// room it takes, its size, the mapping of its positions back to points and
// the scaled-down frame.
#include "platform/ios/WindowFit.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

namespace
{
TEST(WindowFit, TheWindowFitsTheDisplayKeepingTheAspectAndNeverGrows)
{
    struct Case
    {
        int displayWidth, displayHeight;
        int frameWidth, frameHeight;
        int width, height;  // the window
    };
    const Case cases[] = {
        // The device's 750 x 1334 frames (375 x 667 points at twice the pixels).
        {1280, 800, 750, 1334, 414, 736},
        {1920, 1080, 750, 1334, 571, 1016},
        {1366, 768, 750, 1334, 396, 704},
        {2560, 1440, 750, 1334, 750, 1334},   // room enough: the frame's own size
        {3840, 2160, 750, 1334, 750, 1334},   // never larger than the frame
        {640, 480, 16, 24, 16, 24},
        // A landscape frame on a portrait display: the width limits.
        {800, 1280, 1334, 750, 768, 432},
        // A tiny display: the margin takes at most an eighth of it.
        {64, 48, 750, 1334, 24, 42},
        {1, 1, 750, 1334, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.displayWidth) + " x " + std::to_string(c.displayHeight));
        const ios::WindowSize room = ios::WindowRoom(c.displayWidth, c.displayHeight);
        EXPECT_LE(room.width, c.displayWidth);
        EXPECT_LE(room.height, c.displayHeight);
        const ios::WindowSize window = ios::FitWindowToRoom(c.frameWidth, c.frameHeight, room);
        EXPECT_EQ(window.width, c.width);
        EXPECT_EQ(window.height, c.height);
        EXPECT_LE(window.width, room.width);
        EXPECT_LE(window.height, room.height);
        // The aspect holds to within a pixel's rounding.
        if (window.width > 1)
        {
            EXPECT_NEAR(double(window.height) / window.width, double(c.frameHeight) / c.frameWidth,
                        2.0 / window.width);
        }
    }
}

TEST(WindowFit, PositionsInTheWindowMapBackToTheGamesPoints)
{
    // The 414 x 736 window of the 375 x 667 points screen.
    struct Case
    {
        double position;
        int windowSize;
        double points;
        double expected;
    };
    const Case cases[] = {
        {0, 414, 375, 0},
        {207, 414, 375, 187.5},    // the middle
        {414, 414, 375, 375},
        {368, 736, 667, 333.5},
        {600, 736, 667, 600 * 667.0 / 736},
        {30, 60, 30, 15},          // a window at the device's own scale of 2
        {5, 0, 30, 0},             // no window
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ios::WindowToPoints(c.position, c.windowSize, c.points), c.expected) << c.position;
}

TEST(WindowFit, AScaledFrameIsTheMeanOfThePixelsEachWindowPixelCovers)
{
    // A 4 x 2 frame of four columns, black, white, red and blue: each pixel
    // of a 2 x 1 window covers two columns of two rows.
    const uint8_t k = 0, w = 255;
    const std::vector<uint8_t> frame = {
        k, k, k, w, w, w, w, w, w, 0, 0, w, 0, 0, w, w,
        k, k, k, w, w, w, w, w, w, 0, 0, w, 0, 0, w, w,
    };
    std::vector<uint8_t> out;
    ios::ScaleFrameDown(frame.data(), 4, 2, 2, 1, &out);
    EXPECT_EQ(out, (std::vector<uint8_t>{128, 128, 128, 255, 128, 0, 128, 255}));

    // The same size copies; a 3 -> 2 column scale still covers every column.
    ios::ScaleFrameDown(frame.data(), 4, 2, 4, 2, &out);
    EXPECT_EQ(out, frame);
    const std::vector<uint8_t> three = {0, 0, 0, 255, 90, 90, 90, 255, 200, 200, 200, 255};
    ios::ScaleFrameDown(three.data(), 3, 1, 2, 1, &out);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 255, 145, 145, 145, 255}));
}
} // namespace
