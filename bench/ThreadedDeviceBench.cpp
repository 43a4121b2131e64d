// A frame of 10,000 state and draw commands (world matrix and fixed-function
// draw, 5,000 times) written by the threaded device client and run by its
// worker thread, against the same calls made directly on the OpenGL ES
// device, both over a real device with the counting entry-point table on
// surfaceless EGL: the difference is the cost of the command stream.
#include "tests/gfx/gles/CountingEntryPoints.h"
#include "bench/BenchGLES.h"
#include "core/memory/MemoryLabels.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "render/mesh/VertexData.h"
#include <benchmark/benchmark.h>

namespace
{
const int kDrawsPerFrame = 5000;
const int kCommandsPerFrame = 2 * kDrawsPerFrame;

GfxDevice* CreateES2Device(GfxDeviceRenderer, bool) { return CreateGfxDeviceGLES(2); }

// The host once per process; devices per benchmark.
bool StartHost()
{
    static TempFolder* folder = nullptr;
    static bool started = false;
    if (folder != nullptr)
        return started;
    InitializeMemoryLabelIDs();
    SetConsoleOutputHook(&SilenceBenchConsole);
    folder = new TempFolder();
    if (!ios::IsGLAvailable(nullptr))
        return false;
    std::string error;
    if (StartSmallScreenHost(*folder, "24 x 16", &error) == nullptr)
        return false;
    const int preferences[] = {apiOpenGLES3};
    SelectRenderingAPI(preferences, 1);
    started = true;
    return true;
}

// An 8 x 8 target, fixed-function state and a quad, made through the device's
// interface (the client's or the real one's).
struct Scene
{
    explicit Scene(GfxDevice& d) : device(d)
    {
        color = device.CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, 2, 0, 0);
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt(0, 0, 8, 8));
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        const float quad[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        vertices = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(vertices, 0, 0, sizeof(quad), quad, 0);
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        declaration = device.GetVertexDeclaration(layout);
        stream = {vertices, 12};
        channels.Bind(kShaderChannelVertex, 0);
        range.topology = kPrimitiveTriangleStrip;
        range.vertexCount = 4;
    }
    ~Scene()
    {
        device.DeleteVertexBuffer(vertices);
        device.DestroyRenderSurface(color);
    }
    void Frame()
    {
        Matrix4x4f world;
        world.SetIdentity();
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            world.Get(0, 3) = float(i % 64) * 0.01f;
            device.SetWorldMatrix(world);
            device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, channels);
        }
        // The frame is done once the device has run it.
        device.FinishRendering();
    }

    GfxDevice& device;
    RenderSurfaceHandle color;
    VertexBuffer* vertices = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexStreamSource stream;
    ChannelAssigns channels;
    DrawBuffersRange range;
};

void Report(benchmark::State& state, const CountingEntryPoints& counting)
{
    state.counters["commands_per_s"] =
        benchmark::Counter(double(state.iterations()) * kCommandsPerFrame, benchmark::Counter::kIsRate);
    state.counters["gl_calls_per_frame"] = double(counting.Total()) / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_DirectDeviceFrame(benchmark::State& state)
{
    if (!StartHost())
        return state.SkipWithError("no EGL display");
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(2));
    if (device == nullptr)
        return state.SkipWithError("no OpenGL ES device");
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    {
        Scene scene(*device);
        CountingEntryPoints counting(device->GetApi());
        for (auto _ : state)
            scene.Frame();
        Report(state, counting);
    }
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    device->DeleteDevice();
}
BENCHMARK(BM_DirectDeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreadedClientFrame(benchmark::State& state)
{
    if (!StartHost())
        return state.SkipWithError("no EGL display");
    SetRealGfxDeviceFactory(&CreateES2Device);
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
    SetRealGfxDeviceFactory(nullptr);
    if (client == nullptr)
        return state.SkipWithError("no OpenGL ES device");
    SetGfxDevice(client);
    {
        Scene scene(*client);
        client->FinishRendering();   // the worker is idle while the table is swapped
        CountingEntryPoints counting(static_cast<GfxDeviceGLES*>(client->GetRealDevice())->GetApi());
        for (auto _ : state)
            scene.Frame();
        Report(state, counting);
    }
    SetGfxDevice(nullptr);
    client->DeleteDevice();
}
BENCHMARK(BM_ThreadedClientFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
