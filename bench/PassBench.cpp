// Pass application paths:
// - Program::GetSubProgram with a warm variant cache over 64 keyword sets,
//   next to std::unordered_map lookups of the same 128-bit keys;
// - PassState::ApplyState with a prepared key on the recording device, next
//   to calling the device's set-up operations directly with the same objects.
// Compare items_per_second (lookups or applies per second).
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PassState.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <benchmark/benchmark.h>
#include <unordered_map>
#include <vector>

namespace
{
const int kKeywordSetCount = 64;

struct KeyHash
{
    size_t operator()(const ShaderKeywordSet& s) const { return std::hash<uint64_t>()(s.words[0] * 31 + s.words[1]); }
};

struct Fixture
{
    RecordingGfxDevice* device;
    Lumaform::Program* program;
    std::vector<ShaderKeywordSet> requests;
    std::unordered_map<ShaderKeywordSet, Lumaform::SubProgram*, KeyHash> reference;
    Lumaform::PassState state;

    Fixture()
    {
        InitializeMemoryLabelIDs();
        device = RecordingGfxDevice::Create();
        device->programCreation = RecordingGfxDevice::kCreateSupported;
        device->takesMainThreadShaders = true;
        SetGfxDevice(device);
        GetGlobalShaderProperties().keywordWordCount = 2;

        program = QuarnNew<Lumaform::Program>(kMemShader, kKeywordSetCount, 1);
        for (int i = 0; i < kKeywordSetCount; ++i)
        {
            ShaderKeywordSet set;
            set.Enable(i % 40);
            set.Enable(64 + i / 40);
            Lumaform::SubProgram* sub = QuarnNew<Lumaform::SubProgram>(kMemShader, "text", nullptr);
            sub->GetKeywords() = set;
            program->AddSubProgram(sub);
            set.Enable(100);   // requests carry one keyword no variant has
            requests.push_back(set);
        }
        for (const ShaderKeywordSet& r : requests)
        {
            ShaderKeywordSet used;
            int status;
            reference[r] = program->GetSubProgram(nullptr, nullptr, r, used, status);
        }
        state.GetOrCreateStateObjects(0, nullptr, &GetGlobalShaderProperties().GetSheet());
    }
};

Fixture& GetFixture()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_GetSubProgramWarmCache(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        for (const ShaderKeywordSet& r : f.requests)
        {
            ShaderKeywordSet used;
            int status;
            benchmark::DoNotOptimize(f.program->GetSubProgram(nullptr, nullptr, r, used, status));
        }
    state.SetItemsProcessed(state.iterations() * kKeywordSetCount);
}
BENCHMARK(BM_GetSubProgramWarmCache);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        for (const ShaderKeywordSet& r : f.requests)
            benchmark::DoNotOptimize(f.reference.find(r)->second);
    state.SetItemsProcessed(state.iterations() * kKeywordSetCount);
}
BENCHMARK(BM_UnorderedMapLookup);

void BM_ApplyStatePreparedKey(benchmark::State& state)
{
    Fixture& f = GetFixture();
    GlobalShaderProperties& props = GetGlobalShaderProperties();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.state.ApplyState(0, nullptr, props, nullptr, nullptr));
        f.device->calls.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyStatePreparedKey);

void BM_DeviceSetupDirect(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const Lumaform::PassState::StateObjects& objects = f.state.GetStateObjects().front();
    Lumaform::SubProgram* programs[kShaderTypeCount] = {};
    GfxDevice& device = *f.device;
    for (auto _ : state)
    {
        device.SetShadersMainThread(programs, nullptr, nullptr);
        device.DisableFog();
        device.SetStateFlags(false, false, 0);
        device.SetColor(ColorRGBAf(0, 0, 0, 1));
        device.SetBlendState(objects.blend, 0.0f);
        device.SetDepthState(objects.depth);
        device.SetRasterState(objects.raster);
        device.SetStencilState(objects.stencil, 0);
        f.device->calls.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceSetupDirect);
}  // namespace

BENCHMARK_MAIN();
