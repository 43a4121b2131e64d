/*
 * Provides fixtures that draw with a texture and hand the resulting pixels back for comparison.
 * Sample() builds a program around a fetch expression, draws a quad created on first use, reads
 * the target and releases what it bound, while the static helpers find and print the first wrong
 * pixel. Vertex buffer and texture IDs live in members until TearDown(), which must run while the
 * device still exists. NewTexture() and Sample() use m_Device without a check, so a test has to
 * create its device first. The derived fixture puts engine objects on top and takes them down
 * before the device.
 */
#pragma once
#include "GLESTestSupport.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/TextureIdMap.h"
#include "gfx/gles/FramebufferGLES.h"
#include "gfx/gles/TexturesGLES.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/mesh/VertexData.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "tests/support/EngineObjectRegistry.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Samples textures the way a material does: a GLSL program with one sampler
// "_MainTex" draws a full-screen quad through the device's draw path into a
// texture-backed render surface, whose pixels are then read back (row 0
// first, RGBA bytes).
class TextureDrawTest : public GLESDeviceTest
{
protected:
    // Tests may force capabilities: the record is put back after each.
    void SetUp() override
    {
        // Copied before the base SetUp(), so changes made there are undone as well.
        m_SavedCaps = GetGraphicsCaps();
        GLESDeviceTest::SetUp();
    }
    void TearDown() override
    {
        // The device is null when a test never created one, and then there is nothing to delete.
        if (m_Device != nullptr)
        {
            if (m_Vertices != nullptr)
                m_Device->DeleteVertexBuffer(m_Vertices);
            for (TextureID texture : m_Textures)
                m_Device->DeleteTexture(texture);
        }
        m_Vertices = nullptr;
        m_Textures.clear();
        GLESDeviceTest::TearDown();
        // Comes last, so the base TearDown() still sees the capabilities the test ran with.
        GetGraphicsCaps() = m_SavedCaps;
    }

    // The ID stays in m_Textures and is deleted in TearDown(), so a test should not delete it
    // itself.
    TextureID NewTexture()
    {
        m_Textures.push_back(m_Device->CreateTextureID());
        return m_Textures.back();
    }

    // The fragment colour is `fetch`, an expression over _MainTex (of the
    // sampler type) and the integer pixel position p.
    std::vector<uint8_t> Sample(TextureID texture, int dimension, const std::string& fetch, int width, int height)
    {
        GfxDeviceGLES& device = *m_Device;
        // 4 gives a cube sampler, 3 a 3D one and any other value a 2D one. The same number goes
        // into the texture entry below, so shader and binding agree.
        const char* sampler = dimension == 4 ? "samplerCube" : dimension == 3 ? "sampler3D" : "sampler2D";
        // One text holds both stages, picked by the VERTEX and FRAGMENT macros. Positions pass
        // through unchanged, so the quad is given in clip space. gl_FragCoord lies at pixel
        // centres: (3.5, 0.5) becomes p = (3, 0), and a 2D fetch could be "texelFetch(_MainTex, p,
        // 0)".
        const std::string text = std::string("!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                             "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                                             "precision highp float;\nuniform highp ") +
                                 sampler + " _MainTex;\nout vec4 color;\nvoid main() {\n  ivec2 p = ivec2(gl_FragCoord.xy);\n"
                                 "  color = " + fetch + ";\n}\n#endif\n";
        GpuProgramCreationOutput output;
        GpuProgram* program = device.CreateGpuProgram(text.c_str(), output);
        // Sized up front, so a caller gets width * height * 4 bytes even on failure, all zero
        // then. The cast makes the product size_t from the start.
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
        // An EXPECT, because ASSERT macros cannot be used in a function that returns a value. The
        // early return below still frees the program, if there is one, and the creation output.
        EXPECT_TRUE(program != nullptr && program->IsSupported()) << text;
        if (program == nullptr || !program->IsSupported())
        {
            if (program != nullptr)
                device.DestroyGpuProgram(program);
            DestroyCreationOutput(output);
            return pixels;
        }
        EnsureQuad(device);
        const TextureID targetTexture = device.CreateTextureID();
        RenderSurfaceHandle target = device.CreateRenderColorSurface(targetTexture, width, height, 1, 1, 2, 0, 0);
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt(0, 0, width, height));
        // The render states are all set here, so those left by an earlier draw do not affect the
        // result.
        GfxRasterState raster;
        device.SetRasterState(device.CreateRasterState(raster));
        GfxDepthState depth;
        device.SetDepthState(device.CreateDepthState(depth));
        GfxBlendState blend;   // opaque
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        blend.dstBlend = blend.dstBlendAlpha = 0;
        device.SetBlendState(device.CreateBlendState(blend), 0.0f);

        // Values: no plain uniforms, then the sampler's texture entry.
        uint8_t values[GpuProgramParameters::kTexturePackedSize] = {};
        const int32_t id = texture.GetID();
        const uint32_t dimensionWord = uint32_t(dimension);
        std::memcpy(values, &id, sizeof(id));
        std::memcpy(values + 12, &dimensionWord, sizeof(dimensionWord));
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* valuePointers[kShaderTypeCount] = {};
        // Only the vertex slot is filled, since this one program contains both stages. The other
        // slots stay null.
        programs[kShaderVertex] = program;
        params[kShaderVertex] = output.parameters;
        valuePointers[kShaderVertex] = values;
        device.SetShadersThreadable(programs, params, valuePointers);

        // Grey makes gaps visible: a pixel the quad missed reads about 128 in each channel, unlike
        // the zeros of a readback that wrote nothing.
        device.Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), 1.0f, 0);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangleStrip;
        range.vertexCount = 4;
        device.DrawBuffers(nullptr, &m_Stream, 1, &range, 1, m_Declaration, *output.channelAssigns);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, width, height, pixels.data()));

        // The program is taken out of its slot before it is destroyed. Likewise the render target
        // is switched away from the surface before that goes.
        programs[kShaderVertex] = nullptr;
        device.SetShadersThreadable(programs, params, valuePointers);
        device.DestroyGpuProgram(program);
        DestroyCreationOutput(output);
        device.SetRenderTargets(RenderTargetSetup{{}, {}, 1});
        device.DestroyRenderSurface(target);
        return pixels;
    }

    // The tolerance is inclusive and applies to each channel alone: 10 against 12 passes with 2
    // and fails with 1.
    static bool Near(const uint8_t* a, const uint8_t* b, int tolerance)
    {
        for (int i = 0; i < 4; ++i)
            if (std::abs(int(a[i]) - int(b[i])) > tolerance)
                return false;
        return true;
    }
    // The first pixel that differs by more than the tolerance, or -1.
    static int FirstMismatch(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance)
    {
        // Only whole pixels present in both buffers are compared. A difference in bytes 8 to 11 is
        // reported as pixel 2.
        for (size_t i = 0; i + 4 <= actual.size() && i + 4 <= expected.size(); i += 4)
            if (!Near(&actual[i], &expected[i], tolerance))
                return int(i / 4);
        // Buffers of unequal size whose common part matches report pixel 0, so a short result
        // cannot pass as equal.
        return actual.size() == expected.size() ? -1 : 0;
    }
    static std::string Pixel(const std::vector<uint8_t>& pixels, int index)
    {
        // Accepts the -1 of FirstMismatch() and an index past the end, so a failure message can
        // pass its result straight in.
        if (index < 0 || size_t(index) * 4 + 4 > pixels.size())
            return "none";
        const uint8_t* p = &pixels[size_t(index) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
    }

    // The quad is made once per test and reused, with m_Vertices serving as the flag.
    void EnsureQuad(GfxDeviceGLES& device)
    {
        if (m_Vertices != nullptr)
            return;
        // Four corners in strip order, z = 0. Three floats make the stride of 12 bytes, and GL
        // supplies w = 1 for the missing component.
        const float vertices[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        m_Vertices = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(m_Vertices, 0, 0, sizeof(vertices), vertices, 0);
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        m_Declaration = device.GetVertexDeclaration(layout);
        m_Stream.buffer = m_Vertices;
        m_Stream.stride = 12;
    }

    VertexBuffer* m_Vertices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    VertexStreamSource m_Stream;
    std::vector<TextureID> m_Textures;
    GraphicsCaps m_SavedCaps;
};

// Engine objects on the real device: the object registry and classes set up
// over the fixture. Objects made with Produce are destroyed, newest first,
// before the registry goes.
class EngineObjectsOnGLESTest : public TextureDrawTest
{
protected:
    void SetUp() override
    {
        TextureDrawTest::SetUp();
        // TearDown() also runs for a skipped test, so m_Registry stays false to show that there is
        // no registry to stop.
        if (IsSkipped())
            return;
        StartEngineObjectRegistry();
        m_Registry = true;
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        m_Objects.clear();
        // The meshes' vertex declarations belong to this test's device: a
        // later test's device must not be handed them.
        DestroyMeshVertexFormatManager();
        if (m_Registry)
            StopEngineObjectRegistry();
        // The device goes last, so the objects above are destroyed while it still exists.
        TextureDrawTest::TearDown();
    }

    template<class T>
    T* Produce()
    {
        // The cast is unchecked and relies on T::kClassID naming T's own class. The object belongs
        // to the fixture from here on, so a test must not destroy it.
        Object* object = ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return static_cast<T*>(object);
    }

    std::vector<Object*> m_Objects;
    bool m_Registry = false;
};
