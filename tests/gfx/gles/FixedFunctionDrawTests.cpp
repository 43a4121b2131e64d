#include "GLESTestSupport.h"
#include "ScopedBrokenShaders.h"
#include "gfx/device/ChannelAssigns.h"
#include "render/mesh/VertexData.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

namespace
{
// A full-screen strip of four vertices: position (3 floats) and colour (4 bytes).
struct QuadVertex
{
    float x, y, z;
    uint8_t color[4];
};

class FixedFunctionDrawTest : public GLESDeviceTest
{
protected:
    void Prepare(GfxDeviceGLES& device, const uint8_t (&color)[4])
    {
        BindSmallTarget(device, m_Color, m_Depth);
        GfxRasterState raster;   // no culling
        device.SetRasterState(device.CreateRasterState(raster));
        GfxDepthState depth;
        depth.depthFunc = 8;     // always
        device.SetDepthState(device.CreateDepthState(depth));
        const QuadVertex vertices[4] = {
            {-1, -1, 0, {color[0], color[1], color[2], color[3]}},
            {1, -1, 0, {color[0], color[1], color[2], color[3]}},
            {-1, 1, 0, {color[0], color[1], color[2], color[3]}},
            {1, 1, 0, {color[0], color[1], color[2], color[3]}},
        };
        m_Vertices = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(m_Vertices, 0, 0, sizeof(vertices), vertices, 0);
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
        m_Declaration = device.GetVertexDeclaration(layout);
        m_Stream.buffer = m_Vertices;
        m_Stream.stride = sizeof(QuadVertex);
    }

    // Clears to black, draws the strip (with or without its colour channel)
    // and reads the pixel in the middle.
    void DrawAndRead(GfxDeviceGLES& device, bool vertexColors, uint8_t (&pixel)[4], int topology = kPrimitiveTriangleStrip)
    {
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        if (vertexColors)
            channels.Bind(kShaderChannelColor, 1);
        DrawBuffersRange range;
        range.topology = topology;
        range.vertexCount = 4;
        device.DrawBuffers(nullptr, &m_Stream, 1, &range, 1, m_Declaration, channels);
        ASSERT_TRUE(device.CaptureScreenshot(4, 4, 1, 1, pixel));
    }

    static bool Near(const uint8_t (&pixel)[4], int r, int g, int b)
    {
        return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2;
    }

    void Release(GfxDeviceGLES& device)
    {
        if (m_Vertices != nullptr)
            device.DeleteVertexBuffer(m_Vertices);
        m_Vertices = nullptr;
        device.DestroyRenderSurface(m_Color);
        device.DestroyRenderSurface(m_Depth);
    }

    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
    VertexBuffer* m_Vertices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    VertexStreamSource m_Stream;
};
}  // namespace

TEST_F(FixedFunctionDrawTest, UnlitQuadsTakeTheVertexOrTheConstantColour)
{
    for (int level : {1, 2})
    {
        SCOPED_TRACE(level);
        GfxDeviceGLES& device = CreateDevice(level);
        const uint8_t green[4] = {0, 255, 0, 255};
        Prepare(device, green);
        uint8_t pixel[4] = {};

        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 0, 255, 0)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);

        // Without a colour channel the constant colour stands in.
        device.SetColor(ColorRGBAf(1, 0, 1, 1));
        DrawAndRead(device, false, pixel);
        EXPECT_TRUE(Near(pixel, 255, 0, 255)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);

        // An alpha test that never passes draws nothing.
        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        blend.alphaTest = 1;
        device.SetBlendState(device.CreateBlendState(blend), 0.5f);
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 0, 0, 0)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
        Release(device);
    }
}

TEST_F(FixedFunctionDrawTest, RangesAreCountedAndQuadsAreNotSentToGL)
{
    GfxDeviceGLES& device = CreateDevice(2);
    const uint8_t white[4] = {255, 255, 255, 255};
    Prepare(device, white);
    GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    CountingEntryPoints counting(device.GetApi());

    uint8_t pixel[4] = {};
    const int calls = stats.calls;
    const int primitives = stats.rangePrimitives;
    DrawAndRead(device, true, pixel);
    EXPECT_EQ(stats.calls, calls + 1);
    EXPECT_EQ(stats.rangePrimitives, primitives + 2);
    EXPECT_EQ(stats.rangePrimitivesAlt, stats.rangePrimitives);
    EXPECT_EQ(counting.Count("glDrawArrays"), 1);

    // A quad range is counted (4 vertices: 2 triangles) but not drawn.
    m_Log->reports.clear();
    DrawAndRead(device, true, pixel, kPrimitiveQuads);
    EXPECT_EQ(stats.rangePrimitives, primitives + 4);
    EXPECT_EQ(counting.Count("glDrawArrays"), 1);
    EXPECT_TRUE(Near(pixel, 0, 0, 0));
    ASSERT_EQ(m_Log->reports.size(), 1u);
    EXPECT_EQ(m_Log->reports[0].message, "OpenGL ES device: quad ranges cannot be drawn");

    // Without a declaration nothing is drawn or counted.
    DrawBuffersRange range;
    range.vertexCount = 3;
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    const int before = stats.calls;
    device.DrawBuffers(nullptr, &m_Stream, 1, &range, 1, nullptr, channels);
    EXPECT_EQ(stats.calls, before);
    EXPECT_EQ(counting.Count("glDrawArrays"), 1);
    Release(device);
}

TEST_F(FixedFunctionDrawTest, AKeyWithoutAProgramDrawsNothing)
{
    GfxDeviceGLES& device = CreateDevice(2);
    const uint8_t white[4] = {255, 255, 255, 255};
    Prepare(device, white);
    GLESApi& api = device.GetApi();
    {
        ScopedBrokenShaders broken(api, 0);
        CountingEntryPoints counting(api);
        uint8_t pixel[4] = {};
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 0, 0, 0));
        EXPECT_EQ(counting.Count("glDrawArrays"), 0);
        EXPECT_EQ(counting.Count("glCompileShader"), 2);
        DrawAndRead(device, true, pixel);
        EXPECT_EQ(counting.Count("glCompileShader"), 2);
    }
    Release(device);
}

TEST_F(FixedFunctionDrawTest, LinearFogBlendsTowardsTheFogColour)
{
    for (int level : {1, 2})
    {
        SCOPED_TRACE(level);
        GfxDeviceGLES& device = CreateDevice(level);
        const uint8_t white[4] = {255, 255, 255, 255};
        Prepare(device, white);
        // At depth 0 the linear factor is end / (end - start) = 0.5.
        GfxFogParams fog;
        fog.mode = 1;
        fog.color = Vector4f(1, 0, 0, 1);
        fog.start = -1.0f;
        fog.end = 1.0f;
        fog.density = 0.0f;
        device.EnableFog(fog);
        uint8_t pixel[4] = {};
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 255, 128, 128)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        // Start equal to end: the factor is 0 and the fog colour replaces the colour.
        fog.start = fog.end = 0.5f;
        device.EnableFog(fog);
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 255, 0, 0)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        device.DisableFog();
        Release(device);
    }
}

TEST_F(FixedFunctionDrawTest, IndexedStripsAndInstances)
{
    GfxDeviceGLES& device = CreateDevice(2);
    const uint8_t white[4] = {255, 255, 255, 255};
    Prepare(device, white);
    IndexBuffer* indices = device.CreateIndexBuffer();
    const uint16_t strip[4] = {0, 1, 2, 3};
    device.UpdateIndexBuffer(indices, 0, 0, sizeof(strip), strip, 0);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    CountingEntryPoints counting(device.GetApi());

    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    range.indexCount = 4;
    range.vertexCount = 4;
    const int primitives = stats.rangePrimitives;
    device.DrawBuffers(indices, &m_Stream, 1, &range, 1, m_Declaration, channels);
    EXPECT_EQ(stats.rangePrimitives, primitives + 2);
    EXPECT_EQ(counting.Count("glDrawElements"), 1);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device.CaptureScreenshot(4, 4, 1, 1, pixel));
    EXPECT_TRUE(Near(pixel, 255, 255, 255));

    range.instanceCount = 3;
    device.DrawBuffers(indices, &m_Stream, 1, &range, 1, m_Declaration, channels);
    EXPECT_EQ(counting.Count("glDrawElementsInstanced"), 1);
    device.DrawBuffers(nullptr, &m_Stream, 1, &range, 1, m_Declaration, channels);
    EXPECT_EQ(counting.Count("glDrawArraysInstanced"), 1);
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    device.DeleteIndexBuffer(indices);
    Release(device);
}
