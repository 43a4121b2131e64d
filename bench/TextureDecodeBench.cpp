// Software decoding of compressed textures: a 1024 x 1024 image of random
// blocks decoded into RGBA32, next to a memcpy of the same 4 MiB result in the
// same run. items_per_second is pixels per second.
#include "render/textures/TextureDecompression.h"
#include "render/textures/TextureFormat.h"
#include "BenchData.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

namespace
{
const int kSize = 1024;
const size_t kPixelBytes = size_t(kSize) * kSize * 4;

void Decode(benchmark::State& state, int format)
{
    const std::vector<uint8_t> data = RandomBytes(size_t(CalculateImageSize(kSize, kSize, format)));
    std::vector<uint8_t> pixels(kPixelBytes);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, kSize, kSize, data.data(), data.size(), kSize, kSize, pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void BM_DecodePVRTC_RGBA4(benchmark::State& state) { Decode(state, kTexFormatPVRTC_RGBA4); }
void BM_DecodePVRTC_RGBA2(benchmark::State& state) { Decode(state, kTexFormatPVRTC_RGBA2); }
void BM_DecodeETC2_RGBA8(benchmark::State& state) { Decode(state, kTexFormatETC2_RGBA8); }
void BM_DecodeETC2_RGB(benchmark::State& state) { Decode(state, kTexFormatETC2_RGB); }

// The baseline: copying the decoded result.
void BM_MemcpyResult(benchmark::State& state)
{
    const std::vector<uint8_t> source = RandomBytes(kPixelBytes);
    std::vector<uint8_t> pixels(kPixelBytes);
    for (auto _ : state)
    {
        std::memcpy(pixels.data(), source.data(), kPixelBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}
} // namespace

BENCHMARK(BM_DecodePVRTC_RGBA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePVRTC_RGBA2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeETC2_RGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeETC2_RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyResult)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
