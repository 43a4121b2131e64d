// Material pass set-up on the common path (sheet built, hashes clean) on the
// recording device, next to Shader::ApplyPass with the same state key and
// sheet: the difference is the material's own work (keyword scope, lazy
// checks, the set-pass count). Compare items_per_second (set-ups per second).
#include "bench/BenchEngine.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <benchmark/benchmark.h>
#include <string>

namespace
{
struct Fixture
{
    RecordingGfxDevice* device = nullptr;
    Shader* shader = nullptr;
    Quarn::Material* material = nullptr;

    Fixture()
    {
        StartBenchEngine();
        // The device is published and the caps are filled in before the shader text is set and the
        // first pass is applied, so that work runs against the final configuration.
        device = RecordingGfxDevice::Create(kGfxRendererOpenGLES3x);
        device->programCreation = RecordingGfxDevice::kCreateSupported;
        SetGfxDevice(device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasFixedFunction = false;
        caps.gles.platformTagCount = 1;
        // Trailing space included, this is the tag that the SubProgram blocks in the shader text
        // below carry.
        caps.gles.platformTags[0] = "gles ";
        GetGlobalShaderProperties().keywordWordCount = 2;
        GetGlobalShaderProperties().keywords.Enable(3);

        shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        const std::string programs =
            R"(Program "vp" { SubProgram "gles " { "v" } } Program "fp" { SubProgram "gles " { "f" } })";
        // Cull takes its value from the _Cull property, 2 by default, so the pass state depends on
        // a material property.
        shader->SetScriptText("Shader \"Bench\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) "
                              "_Cull (\"cull\", Float) = 2 _MainTex (\"t\", 2D) = \"white\" {} } "
                              "SubShader { Pass { Cull [_Cull] " + programs + " } } }");
        material = Quarn::Material::CreateMaterial(shader, 0);
        material->SetShaderKeywords("BENCH_A BENCH_B");
        // Warm: variants chosen, state objects prepared, hashes clean.
        material->SetPass(0, GetGlobalShaderProperties(), 0);
        // Drops the calls recorded during warm-up, so the first loop starts with an empty log.
        device->calls.clear();
    }
};

// Built on first use and shared by both benchmarks. The library may call a benchmark function
// several times, and the static keeps the set-up to one run. The fixture is never deleted, so
// nothing of it is torn down at exit.
Fixture& GetFixture()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_MaterialSetPass(benchmark::State& state)
{
    Fixture& f = GetFixture();
    GlobalShaderProperties& context = GetGlobalShaderProperties();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.material->SetPass(0, context, 0));
        // The log would otherwise grow with the iterations. The clear is timed, but the other loop
        // does the same, so it largely drops out of the comparison.
        f.device->calls.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialSetPass);

void BM_ShaderApplyPassSameKeyAndSheet(benchmark::State& state)
{
    Fixture& f = GetFixture();
    GlobalShaderProperties& context = GetGlobalShaderProperties();
    // Key and sheet are read after the fixture's warm-up SetPass and before the loop, so ApplyPass
    // gets the material's own values and fetching them is not timed.
    const int32_t key = int32_t(f.material->GetStateKey());
    const Lumaform::PropertySheet* sheet = f.material->GetPropertiesIfBuilt();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.shader->ApplyPass(0, 0, key, sheet, context));
        f.device->calls.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderApplyPassSameKeyAndSheet);
}  // namespace

BENCHMARK_MAIN();
