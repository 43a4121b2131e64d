/*
 * Drives whole blits on tiny images whose bytes can be worked out by hand, so a wrong sample
 * position, blend or clip shows up as a wrong byte. Test images made without pixel data are
 * expected to start as 0xCD, and that value left in a destination marks bytes the blit did not
 * write. The cases go from unscaled copies through horizontal and vertical scaling to empty input,
 * placement at an offset and rows too wide for 16-bit positions. Apart from two direct checks of
 * the axis walk and two of rectangle clipping, results are read back from the destination pixels.
 */
#include "BlitTestSupport.h"
#include "render/textures/blit/BlitConverter.h"
#include <gtest/gtest.h>

using namespace blit;

namespace
{
// A one-row luminance image makes every sampled source pixel visible.
std::vector<uint8_t> ScaleRow(const std::vector<uint8_t>& row, uint64_t width, BlitMode mode)
{
    // Source and destination are both one row high, so only the horizontal walk can change the
    // result.
    TestImage src(row.size(), 1, layouts::Luminance8(), row);
    TestImage dst(width, 1, layouts::Luminance8());
    BlitSurfaces(dst.surface, src.surface, mode);
    return dst.Pixels();
}

TEST(BlitWalk, ModeNoneCopiesOnlyTheSharedRegion)
{
    std::vector<uint8_t> pixels(16);
    for (int i = 0; i < 16; ++i)
        pixels[i] = uint8_t(i);
    // Each byte is y * 4 + x, so the 2 x 3 destination below must take 0, 1 from row 0, 4, 5 from
    // row 1 and 8, 9 from row 2.
    TestImage big(4, 4, layouts::Luminance8(), pixels);

    TestImage small(2, 3, layouts::Luminance8());
    BlitSurfaces(small.surface, big.surface, kBlitModeNone);
    EXPECT_EQ(small.Pixels(), (std::vector<uint8_t>{0, 1, 4, 5, 8, 9}));

    // With the smaller image as source, only its 2 x 2 area is written and the other 16 - 4 = 12
    // bytes keep 0xCD.
    TestImage target(4, 4, layouts::Luminance8());
    TestImage corner(2, 2, layouts::Luminance8(), {1, 2, 3, 4});
    BlitSurfaces(target.surface, corner.surface, kBlitModeNone);
    const std::vector<uint8_t> out = target.Pixels();
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), (std::vector<uint8_t>{1, 2, 0xCD, 0xCD, 3, 4}));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xCD), 12);

    // Equal sizes in any mode are a plain copy; a row stride is honoured.
    TestImage strided(2, 2, layouts::Luminance8(), RowBytes{5});
    // Rows are 5 bytes apart but hold 2 pixels; the pixels read back leave out the padding.
    BlitSurfaces(strided.surface, corner.surface, kBlitModeBilinear);
    EXPECT_EQ(strided.Pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(BlitWalk, NearestAndBilinearSamplePositions)
{
    // Nearest samples at destination pixel centres: for 4 -> 2 the centres fall on 0.5 * 2 = 1 and
    // 1.5 * 2 = 3, giving 20 and 40. For 2 -> 4 they fall on 0.25, 0.75, 1.25 and 1.75, so each
    // source pixel appears twice.
    EXPECT_EQ(ScaleRow({10, 20, 30, 40}, 2, kBlitModeNearest), (std::vector<uint8_t>{20, 40}));
    EXPECT_EQ(ScaleRow({10, 20}, 4, kBlitModeNearest), (std::vector<uint8_t>{10, 10, 20, 20}));
    // 4 -> 2 samples 0.5 and 2.5; averages truncate (10 and 13 give 11).
    EXPECT_EQ(ScaleRow({10, 13, 100, 200}, 2, kBlitModeBilinear), (std::vector<uint8_t>{11, 150}));
    // 2 -> 3 samples 0, 0.5 and 1.0.
    EXPECT_EQ(ScaleRow({0, 200}, 3, kBlitModeBilinear), (std::vector<uint8_t>{0, 100, 200}));
    // A single source pixel has no right neighbour to blend with, so each output must repeat it
    // without reading past the row.
    EXPECT_EQ(ScaleRow({77}, 1, kBlitModeBilinear), (std::vector<uint8_t>{77}));
    EXPECT_EQ(ScaleRow({77}, 3, kBlitModeBilinear), (std::vector<uint8_t>{77, 77, 77}));

    // Positions are fixed point with 16 fraction bits: the first sample of 4 -> 2 is at 0.5, and
    // 0.5 * 65536 = 32768. A 1 -> 1 axis has nowhere to move, hence a step of 0.
    EXPECT_EQ(BilinearAxisWalk(1, 1).step, 0u);
    EXPECT_EQ(BilinearAxisWalk(4, 2).start, 32768u);
}

TEST(BlitWalk, VerticalWalkBlendsRowsAndClampsTheLastRow)
{
    // 1 x 2 -> 1 x 3: rows 0, the middle of 0 and 1, and 1.
    TestImage src(1, 2, layouts::Luminance8(), {0, 200});
    // The last destination row lands exactly on source row 1, which has no row below it to blend
    // with.
    TestImage dst(1, 3, layouts::Luminance8());
    BlitSurfaces(dst.surface, src.surface, kBlitModeBilinear);
    EXPECT_EQ(dst.Pixels(), (std::vector<uint8_t>{0, 100, 200}));

    // A one-row source blends nothing vertically.
    TestImage row(2, 1, layouts::Luminance8(), {40, 80});
    TestImage tall(2, 3, layouts::Luminance8());
    BlitSurfaces(tall.surface, row.surface, kBlitModeBilinear);
    EXPECT_EQ(tall.Pixels(), (std::vector<uint8_t>{40, 80, 40, 80, 40, 80}));
}

TEST(BlitWalk, EmptySurfacesLeaveTheDestinationAlone)
{
    TestImage dst(2, 2, layouts::RGBA32());
    TestImage src(2, 2, layouts::BGRA32());
    // Three sources that must be ignored: a zero width, a null pixel pointer and a default format
    // descriptor. The destination is valid each time, so its 16 bytes must still be 0xCD.
    BlitSurface empty;
    empty.InitView(0, 2, 0, layouts::BGRA32(), src.Row(0));
    BlitSurfaces(dst.surface, empty, kBlitModeNearest);
    BlitSurface noData;
    noData.InitView(2, 2, 8, layouts::BGRA32(), nullptr);
    BlitSurfaces(dst.surface, noData, kBlitModeNone);
    BlitSurface unsupported;
    unsupported.InitView(2, 2, 8, PixelFormatDescriptor{}, src.Row(0));
    BlitSurfaces(dst.surface, unsupported, kBlitModeNone);
    EXPECT_EQ(dst.Pixels(), std::vector<uint8_t>(16, 0xCD));
}

TEST(BlitWalk, BlitSurfaceAtClipsToTheDestination)
{
    TestImage src(3, 3, layouts::Luminance8(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    TestImage dst(2, 2, layouts::Luminance8());
    // At offset (-1, -1) source pixel (1, 1), value 5, lands on destination (0, 0); the first
    // source row and column are cut off.
    BlitSurfaceAt(dst.surface, -1, -1, src.surface);
    EXPECT_EQ(dst.Pixels(), (std::vector<uint8_t>{5, 6, 8, 9}));

    TestImage untouched(2, 2, layouts::Luminance8());
    // Both placements only touch the destination's edge: x = 2 starts just past the last column,
    // and three rows from y = -3 end just above row 0.
    BlitSurfaceAt(untouched.surface, 2, 0, src.surface);
    BlitSurfaceAt(untouched.surface, 0, -3, src.surface);
    EXPECT_EQ(untouched.Pixels(), std::vector<uint8_t>(4, 0xCD));

    // Placed with a conversion, never scaled.
    TestImage wide(4, 1, layouts::RGBA32());
    TestImage one(1, 1, layouts::Luminance8(), std::vector<uint8_t>{9});
    BlitSurfaceAt(wide.surface, 3, 0, one.surface);
    EXPECT_EQ(wide.Pixels(), (std::vector<uint8_t>{0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD,
                                                   0xCD, 0xCD, 9, 9, 9, 0xFF}));

    BlitRect out{};
    // The second rectangle's right edge, x + width, exceeds INT32_MAX; it must not wrap round into
    // a false overlap.
    EXPECT_FALSE(IntersectBlitRects(out, BlitRect{0, 0, 2, 2}, BlitRect{INT32_MAX - 1, 0, 100, 1}));
    // Across, 2..7 is cut to 2..4; down, -1..1 is cut to 0..1. That leaves {2, 0, 2, 1}.
    EXPECT_TRUE(IntersectBlitRects(out, BlitRect{0, 0, 4, 4}, BlitRect{2, -1, 5, 2}));
    EXPECT_EQ((std::vector<int>{out.x, out.y, out.width, out.height}), (std::vector<int>{2, 0, 2, 1}));
}

TEST(BlitWalk, SurfacesWiderThan16BitsWalkIn64Bits)
{
    const uint64_t width = 70000;
    // Neighbouring ramp values differ by 2 or 3 before wrapping at 256, so a sample that is one
    // pixel off is caught.
    std::vector<uint8_t> ramp(width);
    for (uint64_t i = 0; i < width; ++i)
        ramp[i] = uint8_t(i * 7 / 3);
    TestImage src(width, 1, layouts::Luminance8(), ramp);

    TestImage half(width / 2, 1, layouts::Luminance8());
    BlitSurfaces(half.surface, src.surface, kBlitModeNearest);
    const std::vector<uint8_t> nearest = half.Pixels();
    // At a step of 2 the centre of pixel j falls on 2 * j + 1, so the last one, 34999, reads
    // source pixel 69999.
    for (uint64_t j = 0; j < width / 2; ++j)
        ASSERT_EQ(nearest[j], ramp[2 * j + 1]) << j;

    // Growing to 2 x width - 1 puts every even pixel on a source pixel.
    TestImage doubled(2 * width - 1, 1, layouts::Luminance8());
    BlitSurfaces(doubled.surface, src.surface, kBlitModeBilinear);
    const std::vector<uint8_t> bilinear = doubled.Pixels();
    for (uint64_t j = 0; j < width; ++j)
        ASSERT_EQ(bilinear[2 * j], ramp[j]) << j;
}
} // namespace
