#include "QuadDrawTest.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "shell/player/PlayerLoop.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/gles/ComputeGLES.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "render/shaders/lumaform/StateValue.h"
#include "render/textures/TextureFormat.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The level of the real device the client's worker makes.
int gRealDeviceLevel = kGfxLevelES3;
GfxDevice* CreateRealDevice(GfxDeviceRenderer, bool) { return CreateGfxDeviceGLES(gRealDeviceLevel); }

// Samples a 2x2 texture by pixel position.
const char kTexturedProgram[] =
    "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nprecision highp float;\nuniform highp sampler2D _MainTex;\nout vec4 color;\nvoid main() {\n"
    "  ivec2 p = ivec2(gl_FragCoord.xy);\n  color = texelFetch(_MainTex, ivec2(p.x % 2, p.y % 2), 0);\n}\n#endif\n";

// Binds the program with the texture for its sampler, or unbinds with null.
typedef void (*BindProgram)(GfxDevice& device, GpuProgram* program, const GpuProgramParameters* params, TextureID texture);

// The real device takes the program with its values packed by the caller.
void BindOnRealDevice(GfxDevice& device, GpuProgram* program, const GpuProgramParameters* params, TextureID texture)
{
    static uint8_t values[GpuProgramParameters::kTexturePackedSize];
    memset(values, 0, sizeof(values));
    const int32_t id = texture.GetID();
    const uint32_t dimension = 2;
    memcpy(values, &id, sizeof(id));
    memcpy(values + 12, &dimension, sizeof(dimension));
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* paramSets[kShaderTypeCount] = {};
    const uint8_t* valueBlocks[kShaderTypeCount] = {};
    programs[kShaderVertex] = program;
    paramSets[kShaderVertex] = params;
    valueBlocks[kShaderVertex] = values;
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, paramSets, valueBlocks);
}

// The client takes it as a pass does: a sub-program whose values come from
// the property sheet.
void BindThroughSubProgram(GfxDevice& device, GpuProgram* program, const GpuProgramParameters* params, TextureID texture)
{
    static Lumaform::SubProgram* s_SubProgram = nullptr;
    Lumaform::SubProgram* programs[kShaderTypeCount] = {};
    if (program == nullptr)
    {
        device.SetShadersMainThread(programs, nullptr, nullptr);
        // A threaded client's worker may not have bound the sub-program's
        // parameters yet: they stay the sub-program's until it has.
        device.WaitOnCPUFence(device.InsertCPUFence());
        if (s_SubProgram != nullptr)
            s_SubProgram->SetGpuProgram(nullptr);   // the scene destroys the program itself
        delete s_SubProgram;
        s_SubProgram = nullptr;
        return;
    }
    s_SubProgram = new Lumaform::SubProgram("", nullptr);
    s_SubProgram->SetGpuProgram(program);
    s_SubProgram->GetParams() = *params;
    Lumaform::PropertySheet sheet;
    sheet.SetTextureWithPlacement(FastPropertyName(FastPropertyName::GetOrRegisterIndex("_MainTex")), texture, 2, 2, 0.5f, 0.5f,
                                  1, 1);
    programs[kShaderVertex] = s_SubProgram;
    device.SetShadersMainThread(programs, &sheet, nullptr);
}

const int kSize = 8;

// The part of the scene a display list can carry on a client that does not
// run threaded: a constant colour from a shader property and an
// immediate-mode triangle drawn with it.
void DrawTintedTriangle(GfxDevice& device)
{
    ChannelAssigns positionOnly;
    positionOnly.Bind(kShaderChannelVertex, 0);
    device.ImmediateBegin(kPrimitiveTriangles, &positionOnly);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(0, 1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateEnd();
}

// A scene through the device's own interface: a multisampled target resolved
// into a second one, a cleared background, a vertex-buffer quad, an
// immediate-mode triangle in the fixed-function constant colour and a
// dynamic-VBO chunk. tinted draws the constant-colour triangle (the caller may
// draw it another way). Returns the resolved pixels.
std::vector<uint8_t> DrawScene(GfxDevice& device, const ColorRGBAf& tint, void (*tinted)(GfxDevice&, const ColorRGBAf&),
                               BindProgram bindProgram)
{
    RenderSurfaceHandle multisampled = device.CreateRenderColorSurface(TextureID(), kSize, kSize, 4, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), kSize, kSize, 4, 2, 2, 0);
    const TextureID resolvedTexture = device.CreateTextureID();
    RenderSurfaceHandle resolved = device.CreateRenderColorSurface(resolvedTexture, kSize, kSize, 1, 1, 2, 0, 0);
    RenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = multisampled;
    setup.depth = depth;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt(0, 0, kSize, kSize));
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    GfxRasterState raster;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depthState;
    depthState.depthFunc = 8;
    device.SetDepthState(device.CreateDepthState(depthState));
    device.Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.2f, 0.3f, 1), 1.0f, 0);

    // A vertex-buffer quad over the right half, one colour per vertex.
    const QuadVertex quad[4] = {
        {0, -1, 0, {255, 0, 0, 255}}, {1, -1, 0, {0, 255, 0, 255}}, {0, 1, 0, {0, 0, 255, 255}}, {1, 1, 0, {255, 255, 0, 255}}};
    VertexBuffer* vertices = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(vertices, 0, 0, sizeof(quad), quad, 0);
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    ChannelAssigns colored;
    colored.Bind(kShaderChannelVertex, 0);
    colored.Bind(kShaderChannelColor, 1);
    VertexStreamSource stream = {vertices, sizeof(QuadVertex)};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    range.vertexCount = 4;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, colored);

    // A 2x2 texture sampled by a GLSL program over the top half.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const TextureID texture = device.CreateTextureID();
    device.SetTextureParams(texture, 2, 0, 1, 0, false, 0);
    device.UploadTexture2D(texture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    GpuProgramCreationOutput output;
    GpuProgram* program = device.CreateGpuProgram(kTexturedProgram, output);
    EXPECT_TRUE(program != nullptr && program->IsSupported());
    const QuadVertex top[4] = {{-1, 0, 0, {0, 0, 0, 255}}, {1, 0, 0, {0, 0, 0, 255}}, {-1, 1, 0, {0, 0, 0, 255}}, {1, 1, 0, {0, 0, 0, 255}}};
    VertexBuffer* topVertices = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(topVertices, 0, 0, sizeof(top), top, 0);
    if (program != nullptr && output.parameters != nullptr && output.channelAssigns != nullptr)
    {
        bindProgram(device, program, output.parameters, texture);
        VertexStreamSource topStream = {topVertices, sizeof(QuadVertex)};
        device.DrawBuffers(nullptr, &topStream, 1, &range, 1, declaration, *output.channelAssigns);
        bindProgram(device, nullptr, nullptr, TextureID());
    }

    tinted(device, tint);

    // A dynamic-VBO chunk: an indexed triangle at the bottom left.
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* chunkVertices = nullptr;
    uint16_t* chunkIndices = nullptr;
    if (vbo.GetChunk(sizeof(QuadVertex), 3, 3, kPrimitiveTriangles, &chunkVertices, &chunkIndices))
    {
        const QuadVertex triangle[3] = {{-1, -1, 0, {255, 0, 255, 255}}, {0, -1, 0, {255, 0, 255, 255}}, {-1, 0, 0, {0, 255, 255, 255}}};
        memcpy(chunkVertices, triangle, sizeof(triangle));
        chunkIndices[0] = 0;
        chunkIndices[1] = 1;
        chunkIndices[2] = 2;
        vbo.ReleaseChunk(3, 3);
        vbo.DrawChunk(colored, declaration);
    }

    device.ResolveColorSurface(multisampled, resolved);
    RenderTargetSetup resolvedSetup;
    resolvedSetup.colorCount = 1;
    resolvedSetup.color[0] = resolved;
    device.SetRenderTargets(resolvedSetup);
    device.Clear(0, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);   // binds the target for the read
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));

    device.DeleteVertexBuffer(vertices);
    device.DeleteVertexBuffer(topVertices);
    device.DestroyGpuProgram(program);
    DestroyCreationOutput(output);
    device.DeleteTexture(texture);
    device.DestroyRenderSurface(multisampled);
    device.DestroyRenderSurface(depth);
    device.DestroyRenderSurface(resolved);
    device.DeleteTexture(resolvedTexture);
    return pixels;
}

void TintDirectly(GfxDevice& device, const ColorRGBAf& tint)
{
    device.SetColor(tint);
    DrawTintedTriangle(device);
}

// The display list of the current test, called in place of the direct calls.
GfxDisplayList* gTintList = nullptr;
const Lumaform::PropertySheet* gTintProperties = nullptr;
void TintFromList(GfxDevice&, const ColorRGBAf&) { gTintList->Call(gTintProperties); }

class ThreadedDeviceGLESTest : public QuadDrawTest
{
protected:
    void SetUp() override
    {
        QuadDrawTest::SetUp();
        gRealDeviceLevel = kGfxLevelES3;
        SetRealGfxDeviceFactory(&CreateRealDevice);
    }
    void TearDown() override
    {
        if (m_Client != nullptr)
            DestroyClient();
        SetRealGfxDeviceFactory(nullptr);
        QuadDrawTest::TearDown();
    }
    GfxDeviceClient& MakeClient(uint32_t flags)
    {
        m_Client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, flags));
        EXPECT_NE(m_Client, nullptr);
        SetGfxDevice(m_Client);   // the engine publishes the client as its device
        return *m_Client;
    }
    void DestroyClient()
    {
        SetGfxDevice(nullptr);
        m_Client->DeleteDevice();
        m_Client = nullptr;
    }
    GfxDeviceClient* m_Client = nullptr;
};
}

// The frame loop asks the device client whether frames are presented right
// after drawing; over the OpenGL ES device they are, threaded or not.
TEST_F(ThreadedDeviceGLESTest, TheClientPresentsRightAfterDrawingLikeItsDevice)
{
    for (uint32_t flags : {0u, uint32_t(kGfxCreateThreaded)})
    {
        GfxDeviceClient& client = MakeClient(flags);
        EXPECT_EQ(client.IsThreaded(), flags != 0);
        EXPECT_TRUE(client.GetRealDevice()->IsDeviceReady());
        EXPECT_EQ(GetDevicePresentMode(), 1) << flags;
        DestroyClient();
    }
}

TEST_F(ThreadedDeviceGLESTest, TheSceneReadsBackTheSameThroughTheThreadedClientAndARecordedList)
{
    const ColorRGBAf tint(0.25f, 0.75f, 0.5f, 1);
    GfxDeviceGLES& direct = CreateDevice(kGfxLevelES3);
    ASSERT_GE(GetGraphicsCaps().gles.maxSamples, 4);
    const std::vector<uint8_t> expected = DrawScene(direct, tint, &TintDirectly, &BindOnRealDevice);
    // The tint shows: the same scene with another tint differs.
    EXPECT_NE(DrawScene(direct, ColorRGBAf(1, 0, 0, 1), &TintDirectly, &BindOnRealDevice), expected);
    // The texture shows in the top row's right end: texels (0, 1) blue and
    // (1, 1) white.
    const uint8_t* topRight = &expected[((kSize - 1) * kSize + kSize - 2) * 4];
    EXPECT_EQ(std::vector<uint8_t>(topRight, topRight + 8), (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 255}));
    DestroyDevice();

    {
        GfxDeviceClient& threaded = MakeClient(kGfxCreateThreaded);
        ASSERT_TRUE(threaded.GetWorker()->HasThread());
        EXPECT_EQ(DrawScene(threaded, tint, &TintDirectly, &BindThroughSubProgram), expected);
        DestroyClient();
    }
    {
        // The tint comes from a property of the global sheet, recorded as a
        // patch with another value and changed before the list is called.
        GfxDeviceClient& client = MakeClient(0);
        Lumaform::PropertySheet global;
        const int32_t name = FastPropertyName::GetOrRegisterIndex("_ThreadedSceneTint");
        global.SetVector(FastPropertyName(name), Vector4f(1, 0, 0, 1));
        Lumaform::StateVector color;
        color.name = FastPropertyName(name);
        ASSERT_TRUE(client.BeginRecording());
        client.RecordSetColor(color, nullptr, &global);
        DrawTintedTriangle(client);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(&list, nullptr));
        global.SetVector(FastPropertyName(name), Vector4f(tint.r, tint.g, tint.b, tint.a));
        gTintList = list;
        gTintProperties = &global;
        EXPECT_EQ(DrawScene(client, tint, &TintFromList, &BindThroughSubProgram), expected);
        list->Release();
        DestroyClient();
    }
}

namespace
{
// Doubles each value and adds its index.
const char kDoubleKernel[] =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 1) buffer Values { uint values[]; };\n"
    "void main() {\n"
    "  uint i = gl_GlobalInvocationID.x;\n"
    "  values[i] = values[i] * 2u + i;\n"
    "}\n";

std::vector<uint32_t> RunDoubleKernel(GfxDevice& device)
{
    ComputeProgramHandle kernel =
        device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kDoubleKernel), sizeof(kDoubleKernel) - 1);
    EXPECT_TRUE(kernel.IsValid());
    const ComputeBufferID buffer = device.CreateComputeBufferID();
    device.CreateComputeBuffer(buffer, 8, 4, 0);
    const uint32_t initial[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    device.SetComputeBufferData(buffer, initial, sizeof(initial));
    ComputeResourceBindings::RandomWrite write;
    write.buffer = buffer;
    write.binding = 1;
    ComputeResourceBindings bindings;
    bindings.randomWrites = &write;
    bindings.randomWriteCount = 1;
    device.BindComputeImages(bindings);
    device.DispatchComputeProgram(kernel, 2, 1, 1);
    std::vector<uint32_t> values(8, 0xDEADu);
    device.GetComputeBufferData(buffer, values.data(), values.size() * 4);
    device.DestroyComputeBuffer(buffer);
    device.DestroyComputeProgram(kernel);
    return values;
}
}

TEST_F(ThreadedDeviceGLESTest, AComputeKernelFillsTheSameBytesThroughTheThreadedClient)
{
    GfxDeviceGLES& direct = CreateDevice(kGfxLevelES31);
    ASSERT_TRUE(GetGraphicsCaps().hasCompute);
    const std::vector<uint32_t> expected = RunDoubleKernel(direct);
    EXPECT_EQ(expected, (std::vector<uint32_t>{20, 41, 62, 83, 104, 125, 146, 167}));
    DestroyDevice();

    gRealDeviceLevel = kGfxLevelES31;
    GfxDeviceClient& threaded = MakeClient(kGfxCreateThreaded);
    ASSERT_TRUE(threaded.GetWorker()->HasThread());
    EXPECT_EQ(RunDoubleKernel(threaded), expected);
}
