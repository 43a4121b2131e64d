// Resolving the 20 vector and 20 texture properties of one property sheet
// (FindVectorValue, FindTexEnv), next to a binary search over a sorted vector
// holding the same keys. Compare items_per_second (resolutions per second).
#include "BenchSheets.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
const int kPropertyCount = 20;

struct Fixture : BenchSheets
{
    std::vector<FastPropertyName> vectors;
    std::vector<FastPropertyName> textures;

    Fixture()
    {
        for (int i = 0; i < kPropertyCount; ++i)
        {
            const std::string base = "_BenchProperty" + std::to_string(i);
            FastPropertyName vector(FastPropertyName::GetOrRegisterIndex((base + "Color").c_str()));
            FastPropertyName texture(FastPropertyName::GetOrRegisterIndex((base + "Tex").c_str()));
            sheet->SetVector(vector, Vector4f(float(i), 0, 0, 1));
            sheet->SetTextureWithPlacement(texture, TextureID(100 + i), 64, 64, 1.0f / 64, 1.0f / 64, 1, 1);
            vectors.push_back(vector);
            textures.push_back(texture);
        }
    }
};

Fixture& GetFixture() { return GetBenchFixture<Fixture>(); }

void BM_SheetFindVectorValue(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        for (FastPropertyName name : f.vectors)
        {
            Lumaform::WhereFound where;
            benchmark::DoNotOptimize(&Lumaform::PropertySheet::FindVectorValue(f.sheet, f.global, name, where));
        }
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}
BENCHMARK(BM_SheetFindVectorValue);

void BM_SheetFindTexEnv(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        for (FastPropertyName name : f.textures)
        {
            Lumaform::WhereFound where;
            benchmark::DoNotOptimize(Lumaform::PropertySheet::FindTexEnv(f.sheet, f.global, name, Lumaform::kTexDim2D, where));
        }
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}
BENCHMARK(BM_SheetFindTexEnv);

// Baseline: the sheet's vector keys (derived texture vectors included) in
// one sorted vector, searched with lower_bound.
void BM_SortedVectorBinarySearch(benchmark::State& state)
{
    Fixture& f = GetFixture();
    std::vector<std::pair<int32_t, Vector4f>> sorted;
    for (const auto& [name, value] : f.sheet->GetVectors())
        sorted.emplace_back(name.index, value);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto _ : state)
        for (FastPropertyName name : f.vectors)
        {
            auto found = std::lower_bound(sorted.begin(), sorted.end(), name.index,
                                          [](const auto& entry, int32_t key) { return entry.first < key; });
            benchmark::DoNotOptimize(found != sorted.end() && found->first == name.index ? &found->second : nullptr);
        }
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}
BENCHMARK(BM_SortedVectorBinarySearch);
}  // namespace

BENCHMARK_MAIN();
