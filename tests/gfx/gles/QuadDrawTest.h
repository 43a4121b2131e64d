#pragma once
#include "GLESTestSupport.h"
#include "gfx/device/ChannelAssigns.h"
#include "render/mesh/VertexData.h"
#include <cstdlib>

// Draws a full-screen quad into an 8 x 8 target of the device's own and reads
// back the pixel in its middle.
// A full-screen strip of four vertices: position (3 floats) and colour (4 bytes).
struct QuadVertex
{
    float x, y, z;
    uint8_t color[4];
};

class QuadDrawTest : public GLESDeviceTest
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
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        if (vertexColors)
            channels.Bind(kShaderChannelColor, 1);
        DrawAndRead(device, channels, pixel, topology);
    }
    // The same with the shader inputs a program asks for.
    void DrawAndRead(GfxDeviceGLES& device, const ChannelAssigns& channels, uint8_t (&pixel)[4],
                     int topology = kPrimitiveTriangleStrip)
    {
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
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

using FixedFunctionDrawTest = QuadDrawTest;
