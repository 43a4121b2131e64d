/*
 * Runs the GLES state wrappers and render state setters against a real context and counts the GL
 * entry points each call reaches. The tests share one pattern: reset the counter, apply a value
 * and expect calls, then reset, apply the same value again and expect none. InvalidateState()
 * empties the cache between rounds, so the second round shows that the values are sent afresh. The
 * other checks read the device's own state, to see which state object, reference or matrix is
 * really in effect after the setters have adjusted it.
 */
#include "GLESTestSupport.h"
#include "gfx/gles/BlitShaderGLES.h"
#include "gfx/gles/FixedFunctionProgramGLES.h"
#include "gfx/gles/FramebufferGLES.h"
#include "gfx/gles/PlatformHooksGLES.h"
#include <functional>

namespace
{
// One wrapper call paired with a GL function it must reach. The lambdas capture the test's locals
// by reference, so a case is usable only while that test body runs.
struct WrapperCase
{
    const char* entryPoint;
    std::function<void()> apply;
};

TEST_F(GLESDeviceTest, EveryStateWrapperSkipsUnchangedValuesUntilInvalidateState)
{
    GfxDeviceGLES& device = CreateDevice(4);
    GLESApi& api = device.GetApi();
    GLuint buffer = 0, framebuffers[2] = {}, texture = 0, sampler = 0, vertexArray = 0;
    api.gl.glGenBuffers(1, &buffer);
    api.gl.glGenFramebuffers(2, framebuffers);
    api.gl.glGenTextures(1, &texture);
    api.gl.glGenSamplers(1, &sampler);
    api.gl.glGenVertexArrays(1, &vertexArray);
    // Borrows the blitter's program, so the test needs no shader of its own. A name of 0 is no
    // program in GL, hence the ASSERT that ends the test.
    const uint32_t program = GetGLESBlitter()->program;
    ASSERT_NE(program, 0u);
    GfxStencilState stencilDescription;
    stencilDescription.stencilEnable = 1;
    stencilDescription.readMask = stencilDescription.writeMask = 255;
    stencilDescription.stencilFuncFront = stencilDescription.stencilFuncBack = 3;
    // The cast is needed because ApplyStencilState() is called on the GLES layer directly and not
    // through the device's SetStencilState().
    auto stencil = static_cast<const DeviceStencilStateGLES*>(device.CreateStencilState(stencilDescription));

    // Captured by reference and read when a case runs, so the framebuffer case binds
    // framebuffers[0] in the first round and framebuffers[1] in the second. After the loop it is
    // 2, past the end of the array, so the cases must not be run there.
    int round = 0;
    // The order counts: attribute 2 is enabled by one case and disabled by the next, which gives
    // the disable something to change. A new case must differ from the value the cache holds after
    // a reset, or its first call sends nothing.
    const std::vector<WrapperCase> cases = {
        {"glEnable", [&] { api.Enable(kGLESCapDepthTest); }},
        {"glDisable", [&] { api.Disable(kGLESCapDither); }},
        {"glUseProgram", [&] { api.UseProgram(program, false); }},
        // Framebuffer bindings are read back from GL when the cache is reset,
        // so each round binds another one.
        {"glBindFramebuffer", [&] { api.BindFramebuffer(1, framebuffers[round]); }},
        {"glBindBuffer", [&] { api.BindBuffer(kGLESBufferArray, buffer); }},
        {"glBindBuffer", [&] { api.BindElementBuffer(buffer); }},
        {"glBindBuffer", [&] { api.BindUploadBuffer(buffer); }},
        {"glBindBuffer", [&] { api.BindDrawIndirectBuffer(buffer); }},
        {"glBindBufferBase", [&] { api.BindUniformBuffer(63, buffer); }},
        {"glBindBufferBase", [&] { api.BindTransformFeedbackBuffer(0, buffer); }},
        {"glBindBufferBase", [&] { api.BindShaderStorageBuffer(2, buffer); }},
        {"glBindBufferBase", [&] { api.BindAtomicCounterBuffer(1, buffer); }},
        {"glBindVertexArray", [&] { api.BindVertexArray(vertexArray); }},
        {"glVertexAttribPointer", [&] { api.EnableVertexAttribute(2, buffer, kGLESAttributeFloat, 3, 0, 12, 4); }},
        {"glDisableVertexAttribArray", [&] { api.DisableVertexAttribute(2); }},
        {"glPatchParameteri", [&] { api.SetPatchVertices(3); }},
        {"glCullFace", [&] { api.SetCullMode(1); }},
        {"glActiveTexture", [&] { api.ActiveTexture(5); }},
        {"glBindTexture", [&] { api.BindTexture(4, texture, 2); }},
        {"glBindSampler", [&] { api.BindSampler(3, sampler); }},
        {"glStencilFuncSeparate", [&] { api.ApplyStencilState(stencil, 7); }},
    };

    CountingEntryPoints counting(api);
    for (round = 0; round < 2; ++round)
    {
        for (const WrapperCase& c : cases)
        {
            counting.Reset();
            c.apply();
            // At least one call, not exactly one, because a wrapper may need further GL calls to
            // reach its state. The repeat below is stricter: no counted entry point at all may be
            // reached.
            EXPECT_GE(counting.Count(c.entryPoint), 1) << "round " << round << ": " << c.entryPoint;
            counting.Reset();
            c.apply();
            EXPECT_EQ(counting.Total(), 0) << "round " << round << ", repeated " << c.entryPoint << ": " << counting.Called();
        }
        // Forgets every cache: the defaults are sent, and then every value
        // above differs from the cache again.
        counting.Reset();
        device.InvalidateState();
        EXPECT_GT(counting.Total(), 0);
        EXPECT_TRUE(api.IsCacheValid());
    }
    // The cache is compared with the state GL really has.
    GLint bound = 0;
    // Asks GL directly and not through the wrappers, so a cache that only agrees with itself would
    // not pass.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), api.GetBufferBinding(kGLESBufferArray));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &bound);
    EXPECT_EQ(bound, GL_TEXTURE0);   // the reset leaves unit 0 active
    EXPECT_EQ(api.GetActiveTextureUnit(), 0);

    // Deleting a buffer forgets every binding that held it.
    api.BindUniformBuffer(63, buffer);
    // The loop ended with a reset, so both bindings are made again here to give DeleteBuffer()
    // something to forget.
    api.BindBuffer(kGLESBufferArray, buffer);
    // DeleteBuffer() overwrites the variable it is given, so it gets a copy. The bindings that
    // held the name read 0 afterwards.
    uint32_t name = buffer;
    api.DeleteBuffer(name);
    EXPECT_EQ(name, kGLESNoName);
    EXPECT_EQ(api.GetUniformBufferBinding(63), 0u);
    EXPECT_EQ(api.GetBufferBinding(kGLESBufferArray), 0u);
    api.gl.glDeleteFramebuffers(2, framebuffers);
    api.gl.glDeleteTextures(1, &texture);
    api.gl.glDeleteSamplers(1, &sampler);
    api.gl.glDeleteVertexArrays(1, &vertexArray);
    // GL keeps an error until it is read, so this can also report one raised by an earlier call in
    // the test.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Two capability bytes that no detection sets change what reaches GL: one
// binds a program that is already current again (through program 0), one
// drops a Greater alpha test at a reference of 0.01 or less.
TEST_F(GLESDeviceTest, WorkaroundBytesRebindTheSameProgramAndDropTinyAlphaTests)
{
    GfxDeviceGLES& device = CreateDevice(2);
    // A reference into the global capability record, so writing a byte here changes what the
    // device sees at once. Both bytes are put back to false after use.
    GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const uint32_t program = GetGLESBlitter()->program;
    ASSERT_NE(program, 0u);
    CountingEntryPoints counting(device.GetApi());
    for (bool rebind : {false, true})
    {
        gles.rebindSameProgram = rebind;
        // Makes the program current, so that the counted call below is a true repeat in both
        // passes.
        UseProgramGLES(device.GetState(), program, false, 0);
        counting.Reset();
        UseProgramGLES(device.GetState(), program, false, 0);
        // With the byte set, the repeat binds 0 and then the program, which makes 2 calls; without
        // it the cache skips both. The program must be current either way.
        EXPECT_EQ(counting.Count("glUseProgram"), rebind ? 2 : 0) << rebind;
        EXPECT_EQ(device.GetApi().GetCurrentProgram(), program);
    }
    gles.rebindSameProgram = false;

    GfxBlendState greater;
    greater.alphaTest = 5;
    const DeviceBlendState* blend = device.CreateBlendState(greater);
    const struct
    {
        bool drop;
        float reference;
        // The alphaTest expected in the state in effect: 5 when the test is kept, 0 when it is
        // dropped. The limit is inclusive, so with the byte set 0.01 is dropped and 0.02 is kept,
        // while 0.005 is kept when the byte is clear.
        int alphaTest;
    } cases[] = {{false, 0.005f, 5}, {true, 0.005f, 0}, {true, 0.01f, 0}, {true, 0.02f, 5}};
    for (const auto& c : cases)
    {
        gles.dropTinyGreaterAlphaTest = c.drop;
        // Each case sets the same blend object, so the cache is emptied first to keep the case
        // before from deciding the result.
        device.InvalidateState();
        device.SetBlendState(blend, c.reference);
        EXPECT_EQ(device.GetState().blendState->sourceState.alphaTest, c.alphaTest) << c.drop << " " << c.reference;
        // The reference is stored as given even when the alpha test is dropped.
        EXPECT_EQ(device.GetState().alphaTestReference, c.reference);
    }
    gles.dropTinyGreaterAlphaTest = false;
}

TEST_F(GLESDeviceTest, RenderStatesAreInternedAndSendOnlyWhatChanged)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GLESApi& api = device.GetApi();
    device.SetViewport(RectInt(0, 0, 24, 16));

    GfxBlendState alphaBlend;
    alphaBlend.renderTargetWriteMask = 15;
    alphaBlend.srcBlend = 5;
    alphaBlend.dstBlend = 10;
    alphaBlend.srcBlendAlpha = 1;
    alphaBlend.dstBlendAlpha = 10;
    const DeviceBlendState* blend = device.CreateBlendState(alphaBlend);
    // Equal descriptions give the same pointer, so states can be compared by address. One
    // differing field is enough for another object.
    EXPECT_EQ(device.CreateBlendState(alphaBlend), blend);
    GfxBlendState oneByteOff = alphaBlend;
    oneByteOff.blendOpAlpha = 1;
    EXPECT_NE(device.CreateBlendState(oneByteOff), blend);
    GfxDepthState lessWrite;
    lessWrite.depthWrite = 1;
    lessWrite.depthFunc = 2;
    const DeviceDepthState* depth = device.CreateDepthState(lessWrite);
    EXPECT_EQ(device.CreateDepthState(lessWrite), depth);
    GfxRasterState cullFront;
    cullFront.cullMode = 1;
    const DeviceRasterState* raster = device.CreateRasterState(cullFront);
    EXPECT_EQ(device.CreateRasterState(cullFront), raster);
    GfxRasterState negativeZeroBias = cullFront;
    negativeZeroBias.depthBias = -0.0f;   // compared by bits, as the description's bytes
    EXPECT_NE(device.CreateRasterState(negativeZeroBias), raster);
    GfxStencilState stencilDescription;
    stencilDescription.stencilEnable = 1;
    stencilDescription.readMask = stencilDescription.writeMask = 255;
    stencilDescription.stencilFuncFront = stencilDescription.stencilFuncBack = 8;
    const DeviceStencilState* stencil = device.CreateStencilState(stencilDescription);

    CountingEntryPoints counting(api);
    const struct
    {
        const char* name;
        std::function<void()> apply;
        // Entry points that must be called exactly once. The list need not be complete, since
        // other calls are not checked on the first apply.
        std::vector<const char*> expected;
    } cases[] = {
        {"blend", [&] { device.SetBlendState(blend, 0.0f); }, {"glEnable", "glBlendFuncSeparate", "glBlendEquationSeparate"}},
        {"depth", [&] { device.SetDepthState(depth); }, {"glEnable", "glDepthFunc", "glDepthMask"}},
        {"raster", [&] { device.SetRasterState(raster); }, {"glCullFace"}},
        {"stencil", [&] { device.SetStencilState(stencil, 3); }, {"glStencilMask"}},
        {"viewport", [&] { device.SetViewport(RectInt(1, 2, 3, 4)); }, {"glViewport"}},
        {"scissor", [&] { device.SetScissorRect(RectInt(2, 2, 5, 5)); }, {"glEnable", "glScissor"}},
        {"front face", [&] { device.SetUserBackfaceMode(true); }, {"glFrontFace"}},
        {"forced cull", [&] { device.SetForceCullMode(0); }, {"glDisable"}},
    };
    // Done before the first Reset(), so GL calls made for the target are not charged to a case.
    device.ApplyCurrentTarget();
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& c : cases)
        {
            counting.Reset();
            c.apply();
            for (const char* entry : c.expected)
                EXPECT_EQ(counting.Count(entry), 1) << "round " << round << ", " << c.name << ": " << counting.Called();
            counting.Reset();
            c.apply();
            EXPECT_EQ(counting.Total(), 0) << "round " << round << ", repeated " << c.name << ": " << counting.Called();
        }
        // Another alpha reference alone touches nothing without the vendor alpha test.
        counting.Reset();
        device.SetBlendState(blend, 0.5f);
        EXPECT_EQ(counting.Total(), 0) << counting.Called();
        // Undoes the front face, forced cull and scissor settings, so that these cases have a
        // change to send again in the next round.
        device.SetUserBackfaceMode(false);
        device.SetForceCullMode(-1);
        device.DisableScissor();
        device.InvalidateState();
    }

    // A blend state that writes no colour becomes the no-colour-write state.
    GfxBlendState noWrite = alphaBlend;
    noWrite.renderTargetWriteMask = 0;
    counting.Reset();
    device.SetBlendState(device.CreateBlendState(noWrite), 0.0f);
    EXPECT_EQ(counting.Count("glColorMask"), 1);
    // The description still carries blend factors, yet blending is not enabled: the shared
    // no-colour-write state is applied in place of the one created.
    EXPECT_EQ(counting.Count("glEnable"), 0);
    EXPECT_EQ(device.GetState().blendState, device.GetState().noColorWriteBlendState);

    // The global depth bias goes into the raster state applied.
    device.SetGlobalDepthBias(1.0f, 2.0f);
    counting.Reset();
    device.SetRasterState(raster);
    EXPECT_EQ(counting.Count("glPolygonOffset"), 1);
    // The bias is read from the state in effect. The object behind raster is not the one to look
    // at, as it was created without the global bias.
    EXPECT_EQ(device.GetState().rasterState->sourceState.depthBias, 1.0f);
    EXPECT_EQ(device.GetState().rasterState->sourceState.slopeScaledDepthBias, 2.0f);
    device.SetGlobalDepthBias(0.0f, 0.0f);

    // View changes reset the world matrix; world-view follows.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f world;
    world.SetTranslate(Vector3f(5, 0, 0));
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    EXPECT_TRUE(device.GetWorldMatrix().IsIdentity());
    // The earlier world translation (5, 0, 0) must be gone: world-view holds (1, 2, 3) and not (6,
    // 2, 3). All 16 floats are compared by their bits.
    EXPECT_EQ(memcmp(device.GetWorldViewMatrix().GetPtr(), view.GetPtr(), sizeof(float) * 16), 0);
    // Checked after GetWorldViewMatrix(), by which time the two lowest dirty bits must be clear.
    EXPECT_EQ(device.GetState().transformDirty & 3u, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
}  // namespace
