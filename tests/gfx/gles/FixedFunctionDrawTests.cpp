/*
 * Draws quads with the device's fixed-function state and checks the pixel read back, the frame's
 * draw statistics and the GL calls sent. A test creates a device, calls Prepare with the vertex
 * colour, sets its state, draws through DrawAndRead or straight through DrawBuffers, and ends with
 * Release. State set on the device carries over from one draw to the next inside a test, so the
 * order of the steps matters. Tests that loop over levels 1 and 2 expect the same pixels from
 * both.
 */
#include "QuadDrawTest.h"
#include "ScopedBrokenShaders.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "gfx/device/ChannelAssigns.h"
#include "render/mesh/VertexData.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

TEST_F(FixedFunctionDrawTest, UnlitQuadsTakeTheVertexOrTheConstantColour)
{
    // Level 1 runs the generated shaders as GLSL 100 and level 2 as GLSL 300, so one expectation
    // covers both texts.
    for (int level : {1, 2})
    {
        SCOPED_TRACE(level);
        GfxDeviceGLES& device = CreateDevice(level);
        const uint8_t green[4] = {0, 255, 0, 255};
        Prepare(device, green);
        uint8_t pixel[4] = {};

        // With true the vertex colour channel is bound, and the green handed to Prepare has to
        // arrive.
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 0, 255, 0)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);

        // Without a colour channel the constant colour stands in.
        device.SetColor(ColorRGBAf(1, 0, 1, 1));
        DrawAndRead(device, false, pixel);
        EXPECT_TRUE(Near(pixel, 255, 0, 255)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);

        // An alpha test that never passes draws nothing.
        GfxBlendState blend;
        // All four channel bits stay on, so that the black pixel below comes from the alpha test
        // and not from masked colour writes.
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        blend.alphaTest = 1;
        device.SetBlendState(device.CreateBlendState(blend), 0.5f);
        // The black is what the target holds before the quad is drawn, so the 255, 0, 255 of the
        // previous draw must be gone as well.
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
    // This refers to the live counters, so the values to compare with have to be copied out before
    // a draw.
    GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    // Counts add up for as long as this object lives, which is why the expected number of
    // glDrawArrays calls goes from 1 to 2 further down.
    CountingEntryPoints counting(device.GetApi());

    uint8_t pixel[4] = {};
    const int calls = stats.calls;
    const int primitives = stats.rangePrimitives;
    DrawAndRead(device, true, pixel);
    EXPECT_EQ(stats.calls, calls + 1);
    // The quad goes out as two triangles: two primitives for one call.
    EXPECT_EQ(stats.rangePrimitives, primitives + 2);
    EXPECT_EQ(stats.rangePrimitivesAlt, stats.rangePrimitives);
    EXPECT_EQ(counting.Count("glDrawArrays"), 1);

    // A quad range is neither drawn nor counted.
    m_Log->reports.clear();
    // The target is still cleared and read back, so the pixel turns from white to black although
    // no draw reaches GL. The log was emptied just before, so exactly this one report may be in
    // it.
    DrawAndRead(device, true, pixel, kPrimitiveQuads);
    EXPECT_EQ(stats.calls, calls + 1);
    EXPECT_EQ(stats.rangePrimitives, primitives + 2);
    EXPECT_EQ(counting.Count("glDrawArrays"), 1);
    EXPECT_TRUE(Near(pixel, 0, 0, 0));
    ASSERT_EQ(m_Log->reports.size(), 1u);
    EXPECT_EQ(m_Log->reports[0].message, "OpenGL ES device: quad ranges cannot be drawn");

    // A quad range beside a triangle range: one range sent, and counted with
    // the triangles' primitives and vertices.
    {
        // The quad's four vertices must not leak into the sums. Expected are one call, one range,
        // 3 / 3 = 1 primitive and 3 vertices.
        DrawBuffersRange ranges[2];
        ranges[0].topology = kPrimitiveQuads;
        ranges[0].vertexCount = 4;
        ranges[1].topology = kPrimitiveTriangles;
        ranges[1].vertexCount = 3;
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        // This has to be a copy, because the reference changes during the call.
        const GfxDeviceStats::DrawStats before = stats;
        device.DrawBuffers(nullptr, &m_Stream, 1, ranges, 2, m_Declaration, channels);
        EXPECT_EQ(stats.calls, before.calls + 1);
        EXPECT_EQ(stats.ranges, before.ranges + 1);
        EXPECT_EQ(stats.rangePrimitives, before.rangePrimitives + 1);
        EXPECT_EQ(stats.rangeVertices, before.rangeVertices + 3);
        EXPECT_EQ(counting.Count("glDrawArrays"), 2);
    }

    // Without a declaration nothing is drawn or counted.
    DrawBuffersRange range;
    range.vertexCount = 3;
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    // The stream, the range and the channels are of the kind that drew above, so the null
    // declaration alone must stop the draw, and before the counters move.
    const int before = stats.calls;
    device.DrawBuffers(nullptr, &m_Stream, 1, &range, 1, nullptr, channels);
    EXPECT_EQ(stats.calls, before);
    EXPECT_EQ(counting.Count("glDrawArrays"), 2);
    Release(device);
}

TEST_F(FixedFunctionDrawTest, AKeyWithoutAProgramDrawsNothing)
{
    GfxDeviceGLES& device = CreateDevice(2);
    const uint8_t white[4] = {255, 255, 255, 255};
    Prepare(device, white);
    GLESApi& api = device.GetApi();
    {
        // While this object lives shaders fail to compile, so the key built from the device state
        // gets no program. The counter is created after it and therefore ends before it, and both
        // are gone when Release runs.
        ScopedBrokenShaders broken(api, 0);
        CountingEntryPoints counting(api);
        uint8_t pixel[4] = {};
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 0, 0, 0));
        EXPECT_EQ(counting.Count("glDrawArrays"), 0);
        // The first draw tries one vertex and one fragment shader. The count is still 2 after the
        // second draw because the failure is remembered; otherwise every draw with this key would
        // compile again.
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
        // Half of white plus half of red is (1, 0.5, 0.5), read back as 255, 128, 128.
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 255, 128, 128)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        // Start equal to end: the factor is 0 and the fog colour replaces the colour.
        fog.start = fog.end = 0.5f;
        // end - start is 0 here, so the factor cannot come from the usual division. With factor 0
        // the result is 0 x white + 1 x red.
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

    // This test calls DrawBuffers itself, so it has to clear the target on its own before it can
    // judge the pixel.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    // indexCount serves the indexed draws and vertexCount the draw without an index buffer at the
    // end. A strip of n indices makes n - 2 triangles, so 4 indices count as 2 primitives.
    range.indexCount = 4;
    range.vertexCount = 4;
    const int primitives = stats.rangePrimitives;
    device.DrawBuffers(indices, &m_Stream, 1, &range, 1, m_Declaration, channels);
    EXPECT_EQ(stats.rangePrimitives, primitives + 2);
    EXPECT_EQ(counting.Count("glDrawElements"), 1);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device.CaptureScreenshot(4, 4, 1, 1, pixel));
    EXPECT_TRUE(Near(pixel, 255, 255, 255));

    // More than one instance moves the same range to the instanced entry points: with an index
    // buffer to glDrawElementsInstanced, with a null one to glDrawArraysInstanced.
    range.instanceCount = 3;
    device.DrawBuffers(indices, &m_Stream, 1, &range, 1, m_Declaration, channels);
    EXPECT_EQ(counting.Count("glDrawElementsInstanced"), 1);
    device.DrawBuffers(nullptr, &m_Stream, 1, &range, 1, m_Declaration, channels);
    EXPECT_EQ(counting.Count("glDrawArraysInstanced"), 1);
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    device.DeleteIndexBuffer(indices);
    Release(device);
}

TEST_F(FixedFunctionDrawTest, CombinerStagesTakeTheirConstantColoursAndWords)
{
    for (int level : {1, 2})
    {
        SCOPED_TRACE(level);
        GfxDeviceGLES& device = CreateDevice(level);
        const uint8_t white[4] = {255, 255, 255, 255};
        Prepare(device, white);
        // Stage 0: previous (the vertex colour) times the constant colour;
        // stage 1 passes the previous colour on.
        ParsedTextureStage stages[2];
        stages[0].colorCombiner = stages[0].alphaCombiner = 0x01000102u;
        stages[1].colorCombiner = stages[1].alphaCombiner = 0x01000000u;
        // Only stage 1 sets this flag, so the mask checked below has just bit 1 set: 1 << 1 = 2.
        stages[1].usesLightmapMatrix = true;
        TextureCombinersHandle combiners = device.CreateTextureCombiners(2, stages, nullptr, true, false);
        ASSERT_NE(combiners.object, nullptr);
        const Lumaform::TextureBinding bindings[2];
        const Vector4f texel[2] = {Vector4f(2, 2, 0.5f, 0.5f), Vector4f(1, 1, 0, 0)};
        // Stage 1 gets green so that a mix-up of the two constants would show: white x (1, 0, 1)
        // from stage 0 must reach the target unchanged.
        const Vector4f colors[2] = {Vector4f(1, 0, 1, 1), Vector4f(0, 1, 0, 1)};
        device.SetTextureCombinersThreadable(combiners, bindings, texel, colors);

        const DeviceStateGLES& state = *GetDeviceStateGLES();
        EXPECT_EQ(state.usedUnitCount, 2);
        EXPECT_EQ(state.lightmapMask, 2u);
        EXPECT_EQ(state.textures[0].colorCombiner, 0x01000102u);
        EXPECT_EQ(state.textures[0].scaleOffset.x, 2.0f);
        uint8_t pixel[4] = {};
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 255, 0, 255)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        device.DeleteTextureCombiners(combiners);
        Release(device);
    }
}

TEST_F(FixedFunctionDrawTest, ADirectionalLightLightsTheQuadAsTheFormulasGive)
{
    for (int level : {1, 2})
    {
        SCOPED_TRACE(level);
        GfxDeviceGLES& device = CreateDevice(level);
        const uint8_t white[4] = {255, 255, 255, 255};
        Prepare(device, white);
        // Emission + material ambient x ambient + N.L x diffuse x half the light colour.
        device.SetStateFlags(true, false, 0);
        // Each term has a colour channel to itself: emission 0.1 in red gives 26, ambient 0.5 x
        // 0.4 = 0.2 in green gives 51, and diffuse 1 x 0.8 x 0.5 = 0.4 in blue gives 102. A wrong
        // term thus shows which one it is.
        device.SetMaterial(GfxMaterialParams{Vector4f(0, 0.5f, 0, 1), Vector4f(0, 0, 0.8f, 1), Vector4f(0, 0, 0, 1),
                                             Vector4f(0.1f, 0, 0, 1), 0.0f});
        device.SetAmbient(ColorRGBAf(0, 0.4f, 0, 1));
        GfxVertexLight light;
        light.type = kGfxLightDirectional;
        light.position = Vector4f(0, 0, -1, 0);   // shining along -z, onto the quad's +z normal
        light.color = Vector4f(0, 0, 1, 1);
        device.SetLight(0, light);
        device.DisableLights(1);
        // The quad has no normal channel: the generic value of the normal input stands in.
        device.GetApi().gl.glVertexAttrib4f(2, 0, 0, 1, 0);
        uint8_t pixel[4] = {};
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 26, 51, 102)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);

        // Without lights only emission and ambient remain.
        device.DisableLights(0);
        DrawAndRead(device, true, pixel);
        EXPECT_TRUE(Near(pixel, 26, 51, 0)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        device.SetStateFlags(false, false, 0);
        Release(device);
    }
}
