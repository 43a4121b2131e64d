// The skeletal animation library's hot loops: value-array and human-pose
// blends per call, and the chained allocator against the C library's malloc
// in the same run (compare items_per_second).
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/ValueArray.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>
#include <vector>

using namespace gaitwork;

namespace
{
// A controller-sized set of values: 64 floats, 32 positions, 32 rotations,
// 32 scales, 8 ints.
struct ValueSet
{
    // Everything the pointers below refer to comes from this allocator and is never freed piece by
    // piece, so it must not be reset while the set is in use.
    memory::ChainedAllocator alloc{64 * 1024};
    ValueArrayConstant* constant = nullptr;
    ValueArray* inputs[4] = {};
    ValueArray* defaults = nullptr;
    ValueArray* output = nullptr;
    ValueArrayMask* mask = nullptr;

    ValueSet()
    {
        const uint32_t kinds[][2] = {{kFloatType, 64}, {kPositionType, 32}, {kQuaternionType, 32}, {kScaleType, 32}, {kIntType, 8}};
        std::vector<ValueConstant> records;
        // The first field runs on over all kinds while the last restarts with each kind: the first
        // position is record 64 with index 0. In all there are 64 + 32 + 32 + 32 + 8 = 168
        // records.
        for (const auto& kind : kinds)
            for (uint32_t i = 0; i < kind[1]; ++i)
                records.push_back(ValueConstant{uint32_t(records.size()), 0, kind[0], i});
        constant = new (alloc.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
        // The records vector ends with the constructor, so the constant has to point to a copy in
        // the allocator.
        ValueConstant* stored = static_cast<ValueConstant*>(alloc.Allocate(records.size() * sizeof(ValueConstant), 4));
        std::copy(records.begin(), records.end(), stored);
        constant->m_Count = uint32_t(records.size());
        constant->m_ValueArray.Set(stored);
        // The loop variable is a reference to the pointer, so the assignment fills the member
        // array. The constant describes the layout and has to be complete by now.
        for (ValueArray*& in : inputs)
            in = CreateValueArray(constant, alloc);
        // Only the rotations get values that differ between inputs. Rotation 8 of input 2, for
        // example, is (0.2, 0.2, 0.05, 1) before it is normalized.
        for (int j = 0; j < 4; ++j)
            for (uint32_t k = 0; k < inputs[j]->m_QuaternionCount; ++k)
                inputs[j]->m_QuaternionValues[k] = quatNormalize(float4(0.1f * float(j), 0.2f, 0.05f * float(k % 7), 1.0f));
        defaults = CreateValueArray(constant, alloc);
        output = CreateValueArray(constant, alloc);
        mask = CreateValueArrayMask(constant, alloc);
        SetValueArrayMask(mask, 1);
    }
};

void BM_ValueArrayBlend4(benchmark::State& state)
{
    ValueSet set;
    // These weights add up to 0.8, so the blend is measured with less than full weight; the
    // human-pose weights add up to 1.
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.2f};
    for (auto _ : state)
    {
        ValueArrayBlend(set.defaults, set.output, set.inputs, weights, 4, set.mask);
        benchmark::DoNotOptimize(set.output->m_FloatValues.Get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueArrayBlend4);

void BM_ValueArrayLayerBlend(benchmark::State& state)
{
    ValueSet set;
    ValueArrayMask* fresh = CreateValueArrayMask(set.constant, set.alloc);
    for (auto _ : state)
    {
        // The blend gets this mask as an argument it may write to, so it is set back to 1 in each
        // round to give every iteration the same start. The timing includes this reset.
        SetValueArrayMask(fresh, 1);
        ValueArrayLayerBlend(set.defaults, set.inputs[0], set.mask, false, set.output, fresh, 0.4f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueArrayLayerBlend);

void BM_HumanPoseBlend4(benchmark::State& state)
{
    HumanPose poses[4];
    for (int j = 0; j < 4; ++j)
    {
        poses[j].m_RootX.q = quatNormalize(float4(0.1f * float(j), 0.3f, 0.0f, 1.0f));
        for (float& f : poses[j].m_DoFArray)
            f = 0.01f * float(j);
    }
    const HumanPose* inputs[4] = {&poses[0], &poses[1], &poses[2], &poses[3]};
    const float weights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    HumanPose out;
    for (auto _ : state)
    {
        HumanPoseBlend(out, inputs, weights, 4);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HumanPoseBlend4);

// 256 small allocations of mixed sizes, freed together.
const size_t kSizes[] = {24, 16, 64, 8, 144, 32, 16, 48};

void BM_ChainedAllocator256(benchmark::State& state)
{
    // The eight sizes take 368 bytes when each is rounded up to 16, so 256 allocations need 32 *
    // 368 = 11776 bytes, less than the 16384 given here.
    memory::ChainedAllocator alloc(16 * 1024);
    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
            benchmark::DoNotOptimize(alloc.Allocate(kSizes[i % 8], 16));
        // One reset stands against the 256 single calls to free in the baseline; without it the
        // memory in use would grow with every iteration.
        alloc.Reset();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ChainedAllocator256);

void BM_Malloc256Baseline(benchmark::State& state)
{
    void* blocks[256];
    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
        {
            blocks[i] = std::malloc(kSizes[i % 8]);
            // Letting the pointer escape keeps the compiler from removing the malloc and free pair
            // as unused.
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (void* p : blocks)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Malloc256Baseline);
} // namespace

BENCHMARK_MAIN();
