// Building and sorting the shadow-caster items of one shadow map for 10,000
// caster parts (two-sidedness, material hash, mesh key and depth packed into
// the 64-bit key, then sorted with their caster and part indices), next to a
// plain std::sort of the bare 64-bit keys in the same run; compare the
// items_per_second.
#include "render/lighting/Shadows.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
const int kPartCount = 10000;

struct PartSource
{
    bool twoSided;
    uint32_t materialHash;
    uint32_t meshKey;
    float depth;
};

std::vector<PartSource> MakeParts()
{
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::vector<PartSource> parts(kPartCount);
    for (PartSource& part : parts)
    {
        part.twoSided = (next() & 15u) == 0;
        // A few dozen materials and a few hundred meshes, as in a scene.
        part.materialHash = 0x9E3779B1u * (next() % 40u);
        part.meshKey = next() % 300u;
        part.depth = float(next() >> 8) / float(1u << 24);
    }
    return parts;
}

void BuildAndSortCasterItems(benchmark::State& state)
{
    const std::vector<PartSource> parts = MakeParts();
    std::vector<ShadowCasterSortItem> items;
    items.reserve(parts.size());
    for (auto _ : state)
    {
        items.clear();
        for (int i = 0; i < kPartCount; ++i)
        {
            const PartSource& p = parts[size_t(i)];
            items.push_back({MakeShadowCasterSortKey(p.twoSided, p.materialHash, p.meshKey, p.depth), i, 0});
        }
        SortShadowCasterItems(items.data(), int(items.size()));
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPartCount);
}
BENCHMARK(BuildAndSortCasterItems);

void SortBareKeys(benchmark::State& state)
{
    const std::vector<PartSource> parts = MakeParts();
    std::vector<int64_t> source;
    for (const PartSource& p : parts)
        source.push_back(MakeShadowCasterSortKey(p.twoSided, p.materialHash, p.meshKey, p.depth));
    std::vector<int64_t> keys(source.size());
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), keys.begin());
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPartCount);
}
BENCHMARK(SortBareKeys);
} // namespace

BENCHMARK_MAIN();
