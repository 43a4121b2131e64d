// Software blitter throughput. Each operation is measured next to a memcpy of
// the same destination bytes in the same run; compare items_per_second
// (pixels or values per second) or the times.
#include "render/textures/blit/BlitConverter.h"
#include "render/textures/blit/HalfFloat.h"
#include "BenchData.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

using namespace blit;

namespace
{
// Together with the halved output of the scaling runs, this keeps every destination image at 1024
// x 1024, so conversion and scaling write the same number of pixels.
const uint64_t kConvertSize = 1024;   // 1024 x 1024 pixels converted
const uint64_t kScaleSize = 2048;     // 2048 x 2048 scaled to 1024 x 1024
// 4,194,304 values: 16 MiB of floats read and 8 MiB of halves written per pass.
const size_t kHalfCount = size_t(4) << 20;

// The surface is a view into the heap buffer of `pixels`, so that vector must not be resized while
// the surface is in use, and a copied Image would still view the buffer of the one it was copied
// from.
struct Image
{
    Image(uint64_t width, uint64_t height, const PixelFormatDescriptor& format)
        : pixels(RandomBytes(width * height * format.BytesPerPixel()))
    {
        // Rows are tightly packed: 1024 pixels of a 4-byte format give a pitch of 4096 bytes,
        // which matches the size allocated above.
        surface.InitView(width, height, width * format.BytesPerPixel(), format, pixels.data());
    }
    std::vector<uint8_t> pixels;
    BlitSurface surface;
};

// Both images are made before the timed loop. The destination is filled with random bytes too, so
// its memory has already been written once when timing starts.
void Convert(benchmark::State& state, const PixelFormatDescriptor& from, const PixelFormatDescriptor& to,
             BlitPathChoice paths)
{
    Image src(kConvertSize, kConvertSize, from);
    Image dst(kConvertSize, kConvertSize, to);
    for (auto _ : state)
    {
        BlitIntegerSurfaces(dst.surface, src.surface, kBlitConvert, paths);
        // Tells the compiler that memory may be read here, so the pass's writes cannot be put off
        // or merged with those of the next pass.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kConvertSize * kConvertSize));
}

// The same layout is used on both sides, so the time holds filtering without a change of format.
void ScaleHalf(benchmark::State& state, const PixelFormatDescriptor& layout, BlitPathChoice paths)
{
    Image src(kScaleSize, kScaleSize, layout);
    Image dst(kScaleSize / 2, kScaleSize / 2, layout);
    for (auto _ : state)
    {
        BlitIntegerSurfaces(dst.surface, src.surface, kBlitScaleBilinear, paths);
        benchmark::ClobberMemory();
    }
    // Counts source pixels: 4,194,304 per pass, although only 1,048,576 are written. A baseline
    // must use the same count to be comparable.
    state.SetItemsProcessed(int64_t(state.iterations() * kScaleSize * kScaleSize));
}

// memcpy of `bytes` destination bytes, counted as `items` items per copy.
void Memcpy(benchmark::State& state, size_t bytes, uint64_t items)
{
    const std::vector<uint8_t> src = RandomBytes(bytes);
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * items));
}

void BM_ConvertRGBA32ToRGB565(benchmark::State& state)
{
    Convert(state, layouts::RGBA32(), layouts::RGB565(), kBlitAllowFastPaths);
}
void BM_ConvertBGRA32ToRGB565(benchmark::State& state)
{
    Convert(state, layouts::BGRA32(), layouts::RGB565(), kBlitAllowFastPaths);
}
void BM_ConvertBGRA32ToRGB565Generic(benchmark::State& state)
{
    Convert(state, layouts::BGRA32(), layouts::RGB565(), kBlitGenericOnly);
}
void BM_MemcpyRGB565Image(benchmark::State& state)
{
    // RGB565 takes 2 bytes per pixel, so 2 MiB are copied per pass and counted as 1,048,576
    // pixels, as in Convert.
    Memcpy(state, kConvertSize * kConvertSize * 2, kConvertSize * kConvertSize);
}

void BM_BilinearHalveBGRA32FastPath(benchmark::State& state)
{
    ScaleHalf(state, layouts::BGRA32(), kBlitAllowFastPaths);
}
void BM_BilinearHalveBGRA32Generic(benchmark::State& state)
{
    ScaleHalf(state, layouts::BGRA32(), kBlitGenericOnly);
}
void BM_BilinearHalveRGBA32Generic(benchmark::State& state)
{
    ScaleHalf(state, layouts::RGBA32(), kBlitAllowFastPaths);
}
void BM_MemcpyHalvedRGBA32Image(benchmark::State& state)
{
    // Copies the 4 MiB of the halved image but counts the pixels of the full-size source, matching
    // the item count of ScaleHalf.
    Memcpy(state, (kScaleSize / 2) * (kScaleSize / 2) * 4, kScaleSize * kScaleSize);
}

void BM_FloatToHalf(benchmark::State& state)
{
    // The fixed seed repeats the same inputs in every run, and the range stays far below the
    // largest finite half (65504), so no input overflows to infinity.
    std::mt19937 random(2);
    std::uniform_real_distribution<float> values(-2.0f, 2.0f);
    std::vector<float> src(kHalfCount);
    for (float& v : src)
        v = values(random);
    std::vector<uint16_t> dst(kHalfCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kHalfCount; ++i)
            dst[i] = ConvertFloatToHalf(src[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kHalfCount));
}
void BM_MemcpyHalfValues(benchmark::State& state)
{
    // Two bytes per half value, so the copy covers the same 8 MiB that the conversion writes.
    Memcpy(state, kHalfCount * 2, kHalfCount);
}
} // namespace

// The unit changes only how times are printed; items_per_second stays per second.
BENCHMARK(BM_ConvertRGBA32ToRGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertBGRA32ToRGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertBGRA32ToRGB565Generic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRGB565Image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearHalveBGRA32FastPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearHalveBGRA32Generic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearHalveRGBA32Generic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyHalvedRGBA32Image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatToHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyHalfValues)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
