#include "QuadDrawTest.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/StateValue.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
GfxDevice* CreateES3Device(GfxDeviceRenderer, bool) { return CreateGfxDeviceGLES(kGfxLevelES3); }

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
std::vector<uint8_t> DrawScene(GfxDevice& device, const ColorRGBAf& tint, void (*tinted)(GfxDevice&, const ColorRGBAf&))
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
        SetRealGfxDeviceFactory(&CreateES3Device);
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

TEST_F(ThreadedDeviceGLESTest, TheSceneReadsBackTheSameThroughTheThreadedClientAndARecordedList)
{
    const ColorRGBAf tint(0.25f, 0.75f, 0.5f, 1);
    GfxDeviceGLES& direct = CreateDevice(kGfxLevelES3);
    ASSERT_GE(GetGraphicsCaps().gles.maxSamples, 4);
    const std::vector<uint8_t> expected = DrawScene(direct, tint, &TintDirectly);
    // The tint shows: the same scene with another tint differs.
    EXPECT_NE(DrawScene(direct, ColorRGBAf(1, 0, 0, 1), &TintDirectly), expected);
    DestroyDevice();

    {
        GfxDeviceClient& threaded = MakeClient(kGfxCreateThreaded);
        ASSERT_TRUE(threaded.GetWorker()->HasThread());
        EXPECT_EQ(DrawScene(threaded, tint, &TintDirectly), expected);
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
        EXPECT_EQ(DrawScene(client, tint, &TintFromList), expected);
        list->Release();
        DestroyClient();
    }
}
