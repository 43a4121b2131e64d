// Steady-state draws of the Metal device over the layer (one pipeline, the
// world matrix changed before each draw) against a plain loop that does the
// least such a draw needs: copy one constant section forward and write one
// matrix. The layer records the draws; it does not rasterise them.
#include "bench/BenchEngine.h"
#include "core/memory/MemoryLabels.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "platform/ios/Host.h"
#include "render/mesh/VertexData.h"
#include "render/shaders/FastPropertyName.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "gfx/metal/PlatformHooksMetal.h"
#include "tests/support/TempFolder.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
// Starts a simulated host and a Metal device once, then times draws that differ in their world
// matrix. MetalSetup owns what the draws need and opens the first frame; Draw needs an open frame,
// which NextFrame closes and reopens. The second benchmark uses no device: it writes a matrix and
// copies a section through a plain buffer, and both report draws_per_s so the two can be compared.
const char kVertexText[] = "metal_vs\nstruct A { float4 p [[attribute(0)]]; };\n"
                           "vertex float4 xlatMtlMain(A in [[stage_in]]) { return in.p; }\n";
const char kFragmentText[] = "metal_fs\nfragment half4 xlatMtlMain() { return half4(1); }\n";
// Draws between two calls of NextFrame, which bounds how much one command buffer's log can hold.
constexpr int kDrawsPerFrame = 2048;

struct MetalSetup
{
    TempFolder folder;
    GfxDeviceMetal* device = nullptr;
    RenderSurfaceHandle color, depth;
    GpuProgram* programs[kShaderTypeCount] = {};
    GpuProgramParameters vertexParams, fragmentParams;
    VertexBuffer* vertices = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexStreamSource stream;
    ChannelAssigns channels;
    bool ready = false;

    // An early return leaves ready false, and the benchmark then skips instead of drawing. The
    // order matters: host, API choice, device, then the resources made through that device, and
    // StartFrame last because it uses the surfaces, programs and parameters.
    MetalSetup()
    {
        InitializeMemoryLabelIDs();
        SetConsoleOutputHook(&SilenceBenchConsole);
        ios::HostOptions options;
        options.dataHome = folder / "home";
        options.bundleRoot = folder.Path();
        options.virtualTime = true;
        options.profilePath = folder / "bench.profile";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Host::Start is given its path. The extra settings follow the default
        // text.
        std::ofstream(options.profilePath) << ios::DeviceProfile::DefaultText()
                                           << "\nscreen.size = 24 x 16\nscreen.scale = 1\nscreen.native_scale = 1\n"
                                           << "metal.framework = true\nmetal.device = true\n";
        std::string error;
        if (ios::Host::Start(options, &error) == nullptr)
            return;
        const int preferences[] = {apiMetal};
        SelectRenderingAPI(preferences, 1);
        device = static_cast<GfxDeviceMetal*>(GfxDeviceMetal::Create());
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        color = device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, 2, 0, 0);
        depth = device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, 2, 2, 0);
        GpuProgramCreationOutput output;
        programs[kShaderVertex] = GpuProgram::CreateFromSource(kVertexText, output);
        programs[kShaderFragment] = GpuProgram::CreateFromSource(kFragmentText, output);
        // The 80 bytes are a 64-byte matrix at offset 0 followed by a four-float vector at offset
        // 64.
        const int cb = vertexParams.AddConstantBuffer(FastPropertyName::GetOrRegisterIndex("VGlobals"), 80, 0);
        vertexParams.AddMatrixParam(0, 0, "glstate_matrix_mvp", 4, 4, cb, nullptr);
        vertexParams.AddVectorParam(64, 0, 4, "_Tint", cb, nullptr);
        vertexParams.MakeReady();
        vertices = device->CreateVertexBuffer();
        // Twelve floats are four vertices of three floats, 48 bytes, matching the stride of 12 and
        // the four-vertex strip in Draw. All positions are zero, which is enough as nothing is
        // rasterised.
        std::vector<float> quad(12, 0.0f);
        device->UpdateVertexBuffer(vertices, 0, 0, quad.size() * 4, quad.data(), 0);
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        declaration = device->GetVertexDeclaration(layout);
        stream.buffer = vertices;
        stream.stride = 12;
        channels.Bind(kShaderChannelVertex, 12);
        StartFrame();
        ready = true;
    }

    void StartFrame()
    {
        device->StartFrame(color.object, depth.object);
        const float tint[4] = {1, 1, 1, 1};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &vertexParams, &fragmentParams};
        // The array has kShaderTypeCount slots; those after the second are null through partial
        // initialisation.
        const uint8_t* values[kShaderTypeCount] = {nullptr, reinterpret_cast<const uint8_t*>(tint)};
        device->SetShadersThreadable(programs, params, values);
    }

    // Ends the frame's command buffer (its log holds every draw) and starts the next.
    void NextFrame()
    {
        device->PresentFrame();
        // The reference can be empty, so commit runs only when a command buffer was handed back.
        if (mtl::Ref<mtl::CommandBuffer> buffer = device->EndFrameCommandBuffer())
            buffer->commit();
        // Binds the targets and shaders again, so the next Draw can follow directly.
        StartFrame();
    }

    void Draw(int i)
    {
        Matrix4x4f world;
        world.SetIdentity();
        // Cycles the x translation through 0 to 63, so consecutive draws never carry the same
        // matrix: draw 63 gets 63, draw 64 gets 0.
        world.Get(0, 3) = float(i & 63);
        device->SetWorldMatrix(world);
        DrawBuffersRange range;
        range.vertexCount = 4;
        range.topology = kPrimitiveTriangleStrip;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, channels);
    }
};

MetalSetup& Setup()
{
    // Built on the first call and kept, since the library may run a benchmark function several
    // times while it settles the iteration count.
    static MetalSetup setup;
    return setup;
}

void BM_MetalDraw(benchmark::State& state)
{
    MetalSetup& s = Setup();
    if (!s.ready)
    {
        state.SkipWithError("no Metal device over the layer");
        return;
    }
    // Warm-up: the pipeline exists before measuring.
    s.Draw(0);
    int i = 0;
    long objects = 0;
    for (auto _ : state)
    {
        // First true at iteration 2048. The frame change is untimed, and that iteration still
        // makes its draw afterwards.
        if (++i % kDrawsPerFrame == 0)
        {
            state.PauseTiming();
            s.NextFrame();
            state.ResumeTiming();
        }
        // Sampled after any frame change, so objects made by NextFrame are not charged to the
        // draws.
        const long before = mtl::Object::createdCount();
        s.Draw(i);
        objects += mtl::Object::createdCount() - before;
    }
    state.counters["draws_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["layer_objects_per_draw"] = double(objects) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_MetalDraw);

// The floor: one 128-byte section copied forward and one matrix written per
// draw, in a 512 KB buffer that wraps.
void BM_PlainSectionCopy(benchmark::State& state)
{
    std::vector<uint8_t> buffer(524288);
    size_t offset = 0;
    const size_t section = 128;
    Matrix4x4f m;
    m.SetIdentity();
    int i = 0;
    for (auto _ : state)
    {
        m.Get(0, 3) = float(++i & 63);
        std::memcpy(buffer.data() + offset, m.GetPtr(), 64);
        // Wraps when the next section would not fit whole. From 524,032 the next offset is
        // 524,160, the last of 4,096 sections; from there 524,416 exceeds 524,288 and the offset
        // returns to 0.
        const size_t next = offset + section + section > buffer.size() ? 0 : offset + section;
        // Carries all 128 bytes forward, the fresh matrix included; the next pass then overwrites
        // the first 64 of them.
        std::memmove(buffer.data() + next, buffer.data() + offset, section);
        offset = next;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["draws_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSectionCopy);
} // namespace

BENCHMARK_MAIN();
