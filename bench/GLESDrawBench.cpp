// The per-draw path of the OpenGL ES device (BeforeDrawCall and DrawBuffers
// with one GLSL program, the world matrix changed before each draw) against
// the bare GL calls the same draw needs, both through the counting entry-point
// table, on surfaceless EGL: the difference is the engine's own overhead.
#include "tests/gfx/gles/CountingEntryPoints.h"
#include "tests/support/SmallScreenHost.h"
#include "bench/BenchGLES.h"
#include "core/memory/MemoryLabels.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "render/mesh/VertexData.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include <benchmark/benchmark.h>

namespace
{
const char* const kProgramText =
    "!!GLES3\n"
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "in highp vec4 _glesVertex;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision mediump float;\n"
    "uniform vec4 _Tint;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = _Tint; }\n"
    "#endif\n";

// One device at level 2 drawing into an 8 x 8 target, with a bound program
// and a quad; made once for the program.
struct DrawSetup
{
    TempFolder folder;
    GfxDeviceGLES* device = nullptr;
    GpuProgram* program = nullptr;
    GpuProgramCreationOutput output;
    VertexBuffer* vertices = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexStreamSource stream;
    bool ready = false;

    DrawSetup()
    {
        InitializeMemoryLabelIDs();
        SetConsoleOutputHook(&SilenceBenchConsole);
        device = StartBenchGLESDevice(folder);
        if (device == nullptr)
            return;

        const float quad[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        vertices = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vertices, 0, 0, sizeof(quad), quad, 0);
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        declaration = device->GetVertexDeclaration(layout);
        stream.buffer = vertices;
        stream.stride = 12;

        program = device->CreateGpuProgram(kProgramText, output);
        if (program == nullptr || !program->IsSupported())
            return;
        static const float tint[4] = {1, 0, 1, 1};
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* values[kShaderTypeCount] = {};
        programs[kShaderVertex] = program;
        params[kShaderVertex] = output.parameters;
        values[kShaderVertex] = reinterpret_cast<const uint8_t*>(tint);
        device->SetShadersThreadable(programs, params, values);
        ready = true;
    }
};

DrawSetup& GetSetup()
{
    static DrawSetup* setup = new DrawSetup();
    return *setup;
}

void BM_EngineDraw(benchmark::State& state)
{
    DrawSetup& s = GetSetup();
    if (!s.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    CountingEntryPoints counting(s.device->GetApi());
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    range.vertexCount = 4;
    Matrix4x4f world;
    world.SetIdentity();
    float x = 0.0f;
    for (auto _ : state)
    {
        world.Get(0, 3) = x;
        x = x > 0.5f ? 0.0f : x + 0.001f;
        s.device->SetWorldMatrix(world);
        s.device->DrawBuffers(nullptr, &s.stream, 1, &range, 1, s.declaration, *s.output.channelAssigns);
    }
    s.device->GetApi().gl.glFinish();
    state.counters["draws_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gl_calls_per_draw"] = double(counting.Total()) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_EngineDraw);

// What the same draw needs of GL when everything but the matrix is bound
// already: the new mvp matrix and the draw.
void BM_BareGLDraw(benchmark::State& state)
{
    DrawSetup& s = GetSetup();
    if (!s.ready)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    // One engine draw leaves the program, buffer and attributes bound.
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    range.vertexCount = 4;
    s.device->DrawBuffers(nullptr, &s.stream, 1, &range, 1, s.declaration, *s.output.channelAssigns);
    GLESApi& api = s.device->GetApi();
    CountingEntryPoints counting(api);
    const GLint location = s.output.parameters->GetBuiltinMatrixSlot(kShaderInstanceMatMVP).location;
    Matrix4x4f world, projection, mvp;
    world.SetIdentity();
    projection.SetIdentity();
    float x = 0.0f;
    for (auto _ : state)
    {
        world.Get(0, 3) = x;
        x = x > 0.5f ? 0.0f : x + 0.001f;
        MultiplyMatrices4x4(&projection, &world, &mvp);
        api.gl.glUniformMatrix4fv(location, 1, GL_FALSE, mvp.m_Data);
        api.gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    api.gl.glFinish();
    state.counters["draws_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gl_calls_per_draw"] = double(counting.Total()) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_BareGLDraw);
}  // namespace

BENCHMARK_MAIN();
