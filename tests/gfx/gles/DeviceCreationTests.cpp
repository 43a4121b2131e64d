/*
 * Creates the OpenGL ES device at several levels and compares the capabilities and entry points it
 * ends up with against direct GL queries or fixed expectations. The fixture tests get a device
 * from the shell's own start-up call or from CreateDevice, then read the global GraphicsCaps,
 * which is filled anew when another level is created. Direct queries work because the device's
 * context is current once it has been created. Two plain tests need no device: one feeds fixed
 * strings and levels to the parsing helpers, the other expects creation to fail when the shell has
 * no context. The command-line switches are process state, so the test that sets one parses a
 * clean line at its end.
 */
#include "GLESTestSupport.h"
#include "gfx/gles/BinaryProgramCacheGLES.h"
#include "gfx/gles/GLESCaps.h"
#include "render/camera/RenderManager.h"
#include "gfx/gles/PlatformHooksGLES.h"
#include <GLES3/gl32.h>
#include <filesystem>

namespace
{
// A rejected query writes nothing, so the result is then 0 and the error flag stays set until
// glGetError reads it.
int GLInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// glGetString returns null on an error, and building a std::string from null is undefined, so null
// becomes an empty string.
std::string GLString(GLenum name)
{
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

TEST_F(GLESDeviceTest, ShellChoiceCreatesTheDeviceAtLevelTwoAndLogsTheRenderer)
{
    // The render manager comes first because creating the device through the shell sets its window
    // rectangle, which is checked further down.
    CreateRenderManager();
    ASSERT_TRUE(InitializeGfxDevice(apiOpenGLES3));
    // The downcast relies on the global device being the GLES device itself; the next check
    // confirms that no other device stands in front of the real one.
    m_Device = static_cast<GfxDeviceGLES*>(&GetGfxDevice());
    EXPECT_EQ(&GetRealGfxDevice(), &GetGfxDevice());
    EXPECT_EQ(m_Device->GetDeviceLevel(), 2);
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_TRUE(m_Device->UsesOpenGLClipSpace());

    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(ConsoleContains("Renderer: " + caps.rendererString)) << caps.rendererString;
    // Ties the test to Mesa's software rasteriser: on a machine with another driver this check
    // fails even if the device is sound.
    EXPECT_NE(caps.rendererString.find("llvmpipe"), std::string::npos) << caps.rendererString;
    EXPECT_TRUE(ConsoleContains("GLES:     3"));
    EXPECT_TRUE(ConsoleContains("OPENGL LOG: Creating OpenGL ES 3.2 graphics device"));

    // The shell made the main display's context current and set the window
    // rectangle to the rendering size (the test screen is 24 x 16 pixels).
    EXPECT_EQ(ios::GLContext::Current(), GetMainDisplayGLESContext());
    EXPECT_EQ(GetCurrentGLESContext(), GetMainDisplayGLESContext());
    EXPECT_EQ(GetMasterGLESContext(), GetMainEAGLContextForAPI());
    EXPECT_EQ(GetMainDisplayGLESContext()->ShareGroup(), GetMainEAGLContextForAPI()->ShareGroup());
    EXPECT_EQ(GetRenderManager().GetWindowRect(), Rectf(0, 0, 24, 16));
    EXPECT_TRUE(ConsoleContains("Requesting Resolution: 24x16"));
    EXPECT_TRUE(IsGLESStateValid());
    // Starts as true so that the check for false also proves that the recovery call wrote its
    // result.
    bool lost = true;
    EXPECT_TRUE(RecoverGLESState(&lost));
    EXPECT_FALSE(lost);
    EXPECT_TRUE(m_Device->HandleInvalidState());
    DestroyRenderManager();
}

TEST_F(GLESDeviceTest, HigherLevelsComeFromTheSameContext)
{
    // Both levels share the GLSL version, shader level and features; what tells them apart in the
    // loop is glPatchParameteri.
    const struct { int level; int glsl; int shaderLevel; bool vertexArrays; bool compute; } cases[] = {
        {3, 310, 50, true, true},
        {4, 310, 50, true, true},
    };
    for (const auto& c : cases)
    {
        GfxDeviceGLES& device = CreateDevice(c.level);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(device.GetDeviceLevel(), c.level);
        EXPECT_EQ(caps.gles.deviceLevel, c.level);
        EXPECT_EQ(caps.gles.glslVersion, c.glsl);
        EXPECT_EQ(caps.shaderCapsLevel, c.shaderLevel);
        EXPECT_EQ(caps.gles.useVertexArrayObjects, c.vertexArrays);
        EXPECT_EQ(caps.hasCompute, c.compute);
        EXPECT_NE(device.GetContext()->GetDefault()->vertexArray, 0u);
        EXPECT_NE(device.GetApi().gl.glDispatchCompute, nullptr);
        // Compares presence with the level: at 3 the pointer must be null, at 4 it must be set.
        EXPECT_EQ(device.GetApi().gl.glPatchParameteri != nullptr, c.level >= 4);
    }
}

TEST_F(GLESDeviceTest, CapabilitiesMatchWhatTheDriverReports)
{
    GfxDeviceGLES& device = CreateDevice(2);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& gles = caps.gles;

    EXPECT_EQ(caps.rendererString, GLString(GL_RENDERER));
    EXPECT_EQ(caps.vendorString, GLString(GL_VENDOR));
    EXPECT_EQ(caps.versionString, GLString(GL_VERSION));
    // The expected driver version comes from the same parser, so this shows that the capabilities
    // were filled from the version string; the parsing itself is tested with fixed strings in
    // GLESCapsText.
    const GLESCaps::VersionText version = GLESCaps::ParseVersionString(caps.versionString.c_str());
    EXPECT_EQ(caps.fullVersionString, caps.versionString);
    EXPECT_EQ(caps.driverVersionString, version.driverVersion);
    EXPECT_EQ(gles.esMajorVersion, GLInteger(GL_MAJOR_VERSION));
    // Joins both parts into one number, so a 3.2 context gives 32 on either side.
    EXPECT_EQ(gles.glMajorVersion * 10 + gles.glMinorVersion, GLInteger(GL_MAJOR_VERSION) * 10 + GLInteger(GL_MINOR_VERSION));

    EXPECT_EQ(caps.maxTextureSize, GLInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(caps.maxCubeMapSize, GLInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
    EXPECT_EQ(caps.maxRenderTextureSize, GLInteger(GL_MAX_RENDERBUFFER_SIZE));
    // Some limits are capped by the engine: a driver reporting 96 units must give 32, one
    // reporting 16 must give 16. The uncapped limits are compared as they are.
    EXPECT_EQ(caps.maxTexUnits, std::min(32, GLInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)));
    EXPECT_EQ(caps.maxMRTs, std::min(8, GLInteger(GL_MAX_COLOR_ATTACHMENTS)));
    EXPECT_EQ(gles.maxVertexAttributes, std::min(11, GLInteger(GL_MAX_VERTEX_ATTRIBS)));
    EXPECT_EQ(gles.maxUniformBufferBindings, std::min(64, GLInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS)));
    EXPECT_EQ(gles.maxUniformBlockSize, GLInteger(GL_MAX_UNIFORM_BLOCK_SIZE));
    EXPECT_EQ(gles.maxVaryingVectors, GLInteger(GL_MAX_VARYING_VECTORS));
    EXPECT_EQ(gles.maxVertexUniformComponents, GLInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS));
    EXPECT_EQ(gles.maxSamples, GLInteger(GL_MAX_SAMPLES));
    EXPECT_EQ(gles.maxTransformFeedbackBuffers, 1);
    EXPECT_EQ(gles.glslVersion, 300);
    EXPECT_EQ(caps.shaderCapsLevel, 40);
    EXPECT_TRUE(caps.hasMultiSampleRT);

    // Features that follow the driver's extension list, matched by whole name.
    auto advertised = [](const char* name) {
        // The indexed query returns one name at a time, so strcmp cannot be misled by a longer
        // name that merely begins with the wanted one.
        for (GLint i = 0; i < GLInteger(GL_NUM_EXTENSIONS); ++i)
            if (strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))), name) == 0)
                return true;
        return false;
    };
    const bool anisotropic = advertised("GL_EXT_texture_filter_anisotropic");
    EXPECT_EQ(caps.hasAnisoFilter, anisotropic);
    // The limit is queried only if the extension is advertised. An enum unknown to the driver
    // would leave an error behind and fail the glGetError check at the end of this test.
    EXPECT_EQ(caps.maxAnisoLevel, anisotropic ? GLInteger(0x84FF) : 1);
    EXPECT_EQ(caps.hasBlendAdvanced, advertised("GL_KHR_blend_equation_advanced"));
    EXPECT_EQ(caps.hasS3TCCompression, advertised("GL_EXT_texture_compression_s3tc"));
    EXPECT_EQ(caps.supportsTextureFormat[48], advertised("GL_KHR_texture_compression_astc_ldr"));
    EXPECT_EQ(gles.hasTessellation, advertised("GL_EXT_tessellation_shader"));
    EXPECT_EQ(gles.hasDisjointTimerQuery, advertised("GL_EXT_disjoint_timer_query"));
    EXPECT_EQ(gles.hasDrawBaseVertex, advertised("GL_EXT_draw_elements_base_vertex") || advertised("GL_OES_draw_elements_base_vertex"));
    EXPECT_FALSE(gles.hasQcomAlphaTest);

    // Level rules and the platform's GPU family.
    EXPECT_TRUE(gles.isPowerVR);
    // These family flags are fixed expectations and do not follow the renderer string, which names
    // a software rasteriser in the first test.
    EXPECT_TRUE(caps.isTileBasedGPU);
    EXPECT_TRUE(gles.clearDontCareAttachments);
    EXPECT_FALSE(gles.invalidateDontCareAttachments);
    EXPECT_TRUE(gles.hasCopyBuffer);
    EXPECT_TRUE(gles.hasMapBufferRange);
    EXPECT_TRUE(gles.hasSamplerObjects);
    // Stays off at this level although vertex array objects are core in OpenGL ES 3.0; levels 3
    // and 4 expect it on.
    EXPECT_FALSE(gles.useVertexArrayObjects);
    EXPECT_TRUE(gles.hasInvalidateFramebuffer);
    EXPECT_EQ(gles.platformTagCount, 1);
    // The trailing space is part of the tag, as it is in the tag of level 1.
    EXPECT_STREQ(gles.platformTags[0], "gles3 ");
    for (int format : {34, 41, 45, 47})
        EXPECT_TRUE(caps.supportsTextureFormat[format]) << format;
    for (int format : {2, 5, 6, 8, 9})
        EXPECT_FALSE(caps.supportsTextureFormat[format]) << format;
    // Render-texture formats are probed with real framebuffers.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    EXPECT_EQ(caps.supportsRenderTextureFormat[11], advertised("GL_EXT_color_buffer_float"));
    EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
    // The default HDR format depends on the probe: format 2 where the driver can render to it,
    // otherwise format 0.
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), caps.supportsRenderTextureFormat[2] ? 2 : 0);

    // The binary program cache lives under the host's caches folder.
    EXPECT_TRUE(gles.useBinaryProgramCache);
    EXPECT_NE(GetBinaryProgramCacheFolder().find("/QuarnShaderCache/"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(GetBinaryProgramCacheFolder()));

    // Extension entry points are taken only for advertised extensions:
    // eglGetProcAddress would answer for the vendor ones too.
    const GLESEntryPoints& gl = device.GetApi().gl;
    EXPECT_EQ(gl.glAlphaFuncQCOM, nullptr);
    EXPECT_EQ(gl.glResolveMultisampleFramebufferAPPLE, nullptr);
    EXPECT_EQ(gl.glFramebufferTexture2DMultisampleEXT, nullptr);
    EXPECT_EQ(gl.glDebugMessageCallbackKHR != nullptr, advertised("GL_KHR_debug"));
    EXPECT_EQ(gl.glPolygonMode, nullptr);   // desktop only
    // Also covers the direct queries made above: one that GL rejected would show up here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLESDeviceTest, LevelOneMatchesExtensionsByWholeName)
{
    GfxDeviceGLES& device = CreateDevice(1);
    const GLESApi& api = device.GetApi();
    EXPECT_EQ(device.GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(api.GetVersion(), 20);
    // The driver lists GL_EXT_sRGB_write_control but not GL_EXT_sRGB.
    ASSERT_TRUE(api.HasExtension("GL_EXT_sRGB_write_control"));
    // Both names are beginnings of the listed extension, so a substring search would report them.
    // The assertion before keeps these checks from passing merely because the longer name is
    // absent.
    EXPECT_FALSE(api.HasExtension("GL_EXT_sRGB"));
    EXPECT_FALSE(api.HasExtension("GL_EXT_sRGB_write"));
    EXPECT_FALSE(GetGraphicsCaps().gles.hasSRGB);
    EXPECT_EQ(GetGraphicsCaps().gles.glslVersion, 100);
    EXPECT_EQ(GetGraphicsCaps().gles.halfFloatVertexType, 0x8D61u);
    EXPECT_STREQ(GetGraphicsCaps().gles.platformTags[0], "gles ");
    // OpenGL ES 3 entry points come from extensions at this level.
    EXPECT_EQ(api.gl.glBindVertexArray != nullptr, api.HasExtension("GL_OES_vertex_array_object"));
    // Holds with or without the extension: pointer and name must be present together or absent
    // together.
    EXPECT_EQ(api.gl.glMapBufferRange != nullptr, api.HasExtension("GL_EXT_map_buffer_range"));
}

TEST_F(GLESDeviceTest, NoExtensionsSwitchLeavesOnlyTheCoreOfTheLevel)
{
    static const char* const arguments[] = {"test", "-no-extensions"};
    // Has to run before the device is created, since the extension list is taken into account
    // during creation.
    ParseCommandLineSwitches(2, arguments);
    GfxDeviceGLES& level1 = CreateDevice(1);
    // A reference, not a copy: after CreateDevice(2) below it shows the values of the new level,
    // so hasMapBufferRange goes from false to true.
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_FALSE(level1.GetApi().HasExtension("GL_OES_vertex_array_object"));
    EXPECT_EQ(level1.GetApi().gl.glBindVertexArray, nullptr);
    EXPECT_EQ(level1.GetApi().gl.glDebugMessageCallbackKHR, nullptr);
    EXPECT_FALSE(caps.gles.useVertexArrayObjects);
    EXPECT_FALSE(caps.hasMultiSampleRT);
    EXPECT_EQ(caps.gles.maxSamples, 1);
    EXPECT_FALSE(caps.gles.useDebugOutput);
    EXPECT_FALSE(caps.gles.hasMapBufferRange);
    EXPECT_FALSE(caps.has3DTextures);

    // Level 2 keeps what its core has.
    CreateDevice(2);
    EXPECT_TRUE(caps.gles.hasCopyBuffer);
    EXPECT_TRUE(caps.gles.hasMapBufferRange);
    EXPECT_TRUE(caps.supportsTextureFormat[45]);
    EXPECT_TRUE(caps.has3DTextures);
    // Anisotropic filtering comes from an extension even at level 2, so it stays off.
    EXPECT_FALSE(caps.hasAnisoFilter);
    // Clears the switch for later tests in the same process. Failed EXPECT checks do not end the
    // test, so they cannot keep this from running.
    static const char* const none[] = {"test"};
    ParseCommandLineSwitches(1, none);
}

TEST(GLESCapsText, VersionStringsAndShaderLevels)
{
    // Text without the "OpenGL ES" prefix yields major version 0 and gets "OpenGL " put in front,
    // so an empty string becomes just that prefix. The driver is the first word after the version
    // number, or "n/a" if there is none: "3.0 Apple A7 GPU" gives "Apple".
    const struct { const char* text; int es; const char* driver; const char* full; } versions[] = {
        {"OpenGL ES 3.0 Apple A7 GPU - 75.9.3", 3, "Apple", "OpenGL ES 3.0 Apple A7 GPU - 75.9.3"},
        {"2.1 Mesa", 0, "n/a", "OpenGL 2.1 Mesa"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const auto& v : versions)
    {
        const GLESCaps::VersionText text = GLESCaps::ParseVersionString(v.text);
        EXPECT_EQ(text.esMajorVersion, v.es) << v.text;
        EXPECT_EQ(text.driverVersion, v.driver) << v.text;
        EXPECT_EQ(text.fullVersion, v.full) << v.text;
    }
    // Indexed by device level, with 16 entries for levels 0 to 15, so table and loop bound must
    // change together. Level 2 gives 40 and levels 3 and 4 give 50, as the device tests expect;
    // the values do not rise steadily, for level 6 is back at 30.
    const int levels[] = {30, 30, 40, 50, 50, 50, 30, 40, 40, 40, 40, 40, 50, 50, 50, 50};
    for (int level = 0; level <= 15; ++level)
        EXPECT_EQ(GetShaderCapabilityLevel(level), levels[level]) << level;
}

TEST(GLESDeviceWithoutShell, CreationFailsWithoutAContextFromTheShell)
{
    // Needs a process in which no rendering API was chosen (ctest runs every
    // test in a process of its own).
    if (QuarnSelectedRenderingAPI() != apiNone)
        GTEST_SKIP() << "a rendering API was chosen earlier in this process";
    // This test has no fixture, so it sets up the memory labels itself before calling engine code.
    InitializeMemoryLabelIDs();
    // Must exist before the creation call so that its error report is captured.
    LogCapture log;
    EXPECT_EQ(CreateGfxDeviceGLES(2), nullptr);
    bool reported = false;
    // Looks through all reports for the message, so other log output around it does not matter.
    for (const LogCapture::Report& report : log.reports)
        reported |= report.message.find("the shell has no GL context") != std::string::npos;
    EXPECT_TRUE(reported);
    // The failed creation must not leave a global API object behind.
    EXPECT_EQ(GetGLESApi(), nullptr);
    DestroyMainDisplay();
}
}  // namespace
