// A 100-character label asked for once per frame through the text-mesh
// cache, as the game's labels and the GUI ask for their text. items_per_second
// is labels per second: a cache hit (a linear search and a key compare), a
// fresh layout of the same label (generator, mesh build, entry teardown) with
// its glyphs already in the font's texture, and a baseline that only memcpys
// the label's vertex bytes (position, colour, uv: 24 bytes × 404 vertices)
// in the same run.
#include "bench/BenchEngine.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "tests/text/StaticTestFont.h"
#include "text/TextRenderingModule.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kLabelLength = 100;

Font& BenchFont()
{
    static Font* font = nullptr;
    if (font == nullptr)
    {
        StartBenchEngine();
        font = static_cast<Font*>(ProduceObject(ClassID::Font, 0, kMemBaseObject, kCreateObjectDefault));
        FillStaticTestFont(*font);
    }
    return *font;
}

std::u16string Label()
{
    std::u16string text;
    for (int i = 0; i < kLabelLength; ++i)
        text.push_back(i % 9 == 8 ? u' ' : char16_t('A' + i % 26));
    return text;
}

TextMeshCacheEntry* Ask(Font& font, const std::u16string& text, ColorRGBA32 color)
{
    return GetCachedTextMesh(text.data(), int(text.size()), &font, 0, 0, true, false, color, 0, 0.0f, 4.0f, 1.0f, 0);
}

void BM_CacheHit(benchmark::State& state)
{
    Font& font = BenchFont();
    const std::u16string text = Label();
    Ask(font, text, ColorRGBA32(255, 255, 255, 255));
    for (auto _ : state)
        benchmark::DoNotOptimize(Ask(font, text, ColorRGBA32(255, 255, 255, 255)));
    state.SetItemsProcessed(state.iterations());
    FlushTextMeshCache();
}
BENCHMARK(BM_CacheHit);

void BM_FreshLayout(benchmark::State& state)
{
    Font& font = BenchFont();
    const std::u16string text = Label();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Ask(font, text, ColorRGBA32(255, 255, 255, 255)));
        FlushTextMeshCache();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreshLayout);

void BM_MemcpyVertexBytes(benchmark::State& state)
{
    const size_t bytes = size_t(4 * kLabelLength + 4) * 24;
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyVertexBytes);
} // namespace

BENCHMARK_MAIN();
