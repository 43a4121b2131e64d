/*
 * Checks the screen memory estimate and the per-frame counters of GfxDeviceStats. The first two
 * tests drive a bare stats object, whose total is width * height * (front + max(samples, 1) *
 * (back + depth)). The last one goes through a recording device with a hand-set clock, and its
 * steps build on each other: time a frame, count a batch, save, reset, count more, restore.
 */
#include "GfxTestHelpers.h"

TEST(GfxDeviceStats, ScreenParamsTotals)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.GetScreenStats().totalBytes, 49152);
    EXPECT_EQ(stats.GetScreenStats().width, 64);

    // Back and depth are multiplied by the samples, front is not: 786432 * (4 + 4 * (4 + 4)) =
    // 28311552. Sample counts 0 and 1 give the same total.
    const struct { int w, h, back, front, depth, samples, total; } cases[] = {
        {1024, 768, 4, 4, 4, 0, 9437184},
        {1024, 768, 4, 4, 4, 4, 28311552},
        {1024, 768, 4, 4, 4, 1, 9437184},
        {640, 480, 2, 4, 2, 0, 640 * 480 * 8},
    };
    for (const auto& c : cases)
    {
        stats.SetScreenParams(c.w, c.h, c.back, c.front, c.depth, c.samples);
        EXPECT_EQ(stats.GetScreenStats().totalBytes, c.total) << c.w << "x" << c.h << " samples " << c.samples;
    }
}

TEST(GfxDeviceStats, NegativeScreenFiguresKeepTheEarlierOnes)
{
    GfxDeviceStats stats;
    stats.SetScreenParams(1024, 768, 4, 2, 3, 4);
    stats.SetScreenParams(100, 10, -1, -1, -1, -1);
    const GfxDeviceStats::ScreenStats& screen = stats.GetScreenStats();
    EXPECT_EQ(screen.width, 100);
    EXPECT_EQ(screen.height, 10);
    EXPECT_EQ(screen.backBytesPerPixel, 4);
    EXPECT_EQ(screen.frontBytesPerPixel, 2);
    EXPECT_EQ(screen.depthBytesPerPixel, 3);
    EXPECT_EQ(screen.samples, 4);
    EXPECT_EQ(screen.totalBytes, 100 * 10 * (2 + 4 * (4 + 3)));

    // A surface too large for 32 bits saturates instead of wrapping.
    stats.SetScreenParams(16384, 16384, 4, 4, 4, 8);
    // 268435456 pixels * (4 + 8 * 8) bytes is about 18 billion, far past INT32_MAX.
    EXPECT_EQ(stats.GetScreenStats().totalBytes, INT32_MAX);
}

namespace
{
double gNow = 0.0;
double TestClock() { return gNow; }
}  // namespace

TEST(GfxDeviceStats, FrameTimingSaveRestoreAndReset)
{
    ScopedRecordingDevice device;
    SetGfxStatsClock(&TestClock);
    gNow = 10.0;
    device->BeginFrameStats();
    EXPECT_TRUE(device->GetFrameStats().IsInsideFrame());
    EXPECT_EQ(device->GetFrameStats().GetFrameStartTime(), 10.0);
    gNow = 10.25;
    device->EndFrameStats();
    EXPECT_FALSE(device->GetFrameStats().IsInsideFrame());
    EXPECT_FLOAT_EQ(device->GetFrameStats().GetAccumulatedFrameTime(), 0.25f);

    device->GetFrameStats().SetScreenParams(320, 200, 4, 4, 4, 0);
    device->AddBatchStats(3, 9, 1);
    device->GetFrameStats().SetCopiedValue(42);
    device->SaveDrawStats();
    device->ResetFrameStats();
    EXPECT_EQ(device->GetFrameStats().GetDrawStats().draws, 0);
    EXPECT_EQ(device->GetFrameStats().GetScreenStats().width, 320);   // not reset
    // These two go to the current stats only: the saved copy keeps its single draw, and the
    // restore below discards them.
    device->AddBatchStats(1, 1, 1);
    device->AddBatchStats(1, 1, 1);
    EXPECT_EQ(device->GetSavedFrameStats().GetDrawStats().draws, 1);

    device->RestoreDrawStats();
    const GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(stats.GetDrawStats().draws, 1);
    EXPECT_EQ(stats.GetDrawStats().vertices, 9);
    EXPECT_EQ(stats.GetCopiedValue(), 42);
    EXPECT_FLOAT_EQ(stats.GetAccumulatedFrameTime(), 0.25f);
    // gNow stands still at 10.25, so TestClock must not stay installed for later tests.
    SetGfxStatsClock(nullptr);
}
