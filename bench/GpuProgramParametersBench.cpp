// Packing the values of one program with 16 vectors, 4 matrices and 4
// textures (GpuProgramParameters::PrepareValues, half the values from the
// material's sheet and half from the global sheet), next to a plain copy of
// a block of the same size. Compare items_per_second (blocks per second).
#include "gfx/device/GpuProgramParameters.h"
#include "BenchSheets.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Fixture : BenchSheets
{
    GpuProgramParameters params;
    std::vector<uint8_t> block;
    std::vector<uint8_t> source;

    Fixture()
    {
        // The location runs on from the vectors (0 to 15) to the matrices (16 to 19); the textures
        // are numbered by their own index.
        int location = 0;
        for (int i = 0; i < 16; ++i)
        {
            const std::string name = "_BenchPackVector" + std::to_string(i);
            // Even vectors go to the material's sheet and odd ones to the global sheet:
            // _BenchPackVector3 is global and holds (3, 1, 2, 3). The matrices and textures below
            // are all in the material's sheet.
            Lumaform::PropertySheet* owner = i % 2 == 0 ? sheet : global;
            owner->SetVector(FastPropertyName(FastPropertyName::GetOrRegisterIndex(name.c_str())), Vector4f(float(i), 1, 2, 3));
            params.AddVectorParam(location++, 0, 4, name.c_str(), -1, nullptr);
        }
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_BenchPackMatrix" + std::to_string(i);
            Matrix4x4f matrix;
            matrix.SetIdentity();
            matrix.Get(0, 3) = float(i);
            sheet->SetMatrix(FastPropertyName(FastPropertyName::GetOrRegisterIndex(name.c_str())), matrix);
            params.AddMatrixParam(location++, 0, name.c_str(), 4, 4, -1, nullptr);
        }
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_BenchPackTex" + std::to_string(i);
            sheet->SetTextureWithPlacement(FastPropertyName(FastPropertyName::GetOrRegisterIndex(name.c_str())),
                                           TextureID(100 + i), 64, 64, 1.0f / 64, 1.0f / 64, 1, 1);
            params.AddTextureParam(i, i, name.c_str(), 2, nullptr);
        }
        // This comes after the last parameter is added and before the size is asked for, since the
        // buffers are sized from the finished set.
        params.MakeReady();
        block.resize(size_t(params.GetValuesSize()));
        source.resize(block.size());
        // The source is packed once here, so that the baseline copies the same values that
        // PrepareValues writes.
        params.PrepareValues(sheet, global, source.data());
    }
};

Fixture& GetFixture() { return GetBenchFixture<Fixture>(); }

void BM_PrepareValues(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        // The block was sized by GetValuesSize, which matters because PrepareValues gets only a
        // bare pointer. ClobberMemory makes the compiler treat the written bytes as read.
        benchmark::DoNotOptimize(f.params.PrepareValues(f.sheet, f.global, f.block.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(f.block.size()));
}
BENCHMARK(BM_PrepareValues);

void BM_CopyValueBlock(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        // Both buffers have the same size, and the destination is the one PrepareValues writes to,
        // so the two benchmarks differ only in how the bytes are produced.
        std::memcpy(f.block.data(), f.source.data(), f.source.size());
        benchmark::DoNotOptimize(f.block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(f.block.size()));
}
BENCHMARK(BM_CopyValueBlock);
}  // namespace

BENCHMARK_MAIN();
