/*
 * Fills GraphicsCaps from a live GL context, using its strings, extension list, limits and small
 * render-target probes. Detect has to run before DetectTextureFormats, which reads flags it sets,
 * as does the probe in CanRenderToFormat. The level number steers many of the choices: 1 is OpenGL
 * ES 2, 2 is OpenGL ES 3.0, 3 to 5 are the levels with compute, and the core levels are desktop
 * GL. On level 1 a feature often depends on an extension that later levels have built in. The
 * probes change bindings through GLESApi, so its cached state stays in step.
 */
#include "gfx/gles/GLESCaps.h"
#include "core/device/ApplicationQueries.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/BinaryProgramCacheGLES.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/TextureFormatsGLES.h"
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Points into the GraphicsCaps object passed to Detect, not at a copy, so that object must outlive
// every use of GetGraphicsCapsGLES. It is null until Detect has run.
GraphicsCapsGLES* gCapsGLES = nullptr;

enum : uint32_t
{
    kGL_MAX_SAMPLES_IMG = 0x9135,
    kGL_MAX_COLOR_TEXTURE_SAMPLES = 0x910E,
    kGL_MAX_TEXTURE_MAX_ANISOTROPY_EXT = 0x84FF,
    kGL_ETC1_RGB8_OES = 0x8D64,
    kGL_MAX_TRANSFORM_FEEDBACK_BUFFERS = 0x8E70,
};

// Both ends are included: InRange(level, 3, 5) accepts 3, 4 and 5.
bool InRange(int level, int low, int high) { return level >= low && level <= high; }

int GetInteger(GLESApi& api, GLenum name)
{
    // GL writes nothing when it does not know the name, so an unsupported limit reads as 0. The
    // callers' lower clamps and std::max calls rely on that.
    GLint value = 0;
    api.gl.glGetIntegerv(name, &value);
    return value;
}

// Rounds up and leaves exact powers alone: 3000 gives 4096, and 4096 stays. Detect takes a quarter
// of that, so 3000 MB of memory yields 1024 MB of video memory. Doubling stops at 1 << 30 to keep
// int from overflowing, so a larger value comes back as 1 << 30.
int NextPowerOfTwo(int value)
{
    if (value <= 0)
        return 0;
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Drops errors the probes left behind, so that later checks see their own.
void ClearGLErrors(GLESApi& api)
{
    // GL can hold several error flags and returns one per call, hence the loop. The limit of 32
    // ends it when a context keeps reporting an error, as a lost one may.
    for (int i = 0; i < 32 && api.gl.glGetError() != GL_NO_ERROR; ++i)
    {
    }
}
}  // namespace

GraphicsCapsGLES* GetGraphicsCapsGLES() { return gCapsGLES; }

// A level that neither range test names, level 1 among them, falls through to 30.
int GetShaderCapabilityLevel(int level)
{
    if (InRange(level, 3, 5) || InRange(level, 12, 15))
        return 50;
    if (level == 2 || InRange(level, 7, 11))
        return 40;
    return 30;
}

// Immutable texture storage is part of OpenGL ES from 3.0, so levels 2 to 5 need no extension.
// Detect stores the answer in hasTextureStorage, which selects the allocation call in
// CanRenderToFormat.
bool HasTextureStorage(const GLESApi& api)
{
    const int level = api.GetLevel();
    if (InRange(level, 2, 5))
        return true;
    if (level == 1)
        return api.HasExtension("GL_EXT_texture_storage");
    if (IsGfxLevelCore(level))
        return api.HasExtension("GL_ARB_texture_storage");
    return false;
}

// Only level 1 has to prove support. An Adreno must also list the cube map depth extension, so
// isAdreno has to be set before this is called; Detect does so in its step 4.
bool HasDepthStencilTextures(const GLESApi& api, const GraphicsCaps& caps)
{
    if (api.GetLevel() != 1)
        return true;
    return api.HasExtension("GL_OES_packed_depth_stencil") &&
           (!caps.gles.isAdreno || api.HasExtension("GL_OES_depth_texture_cube_map"));
}

// Splits the text at spaces, where a run of spaces yields no empty words, and reads the words by
// position. Null is treated as empty text.
GLESCaps::VersionText GLESCaps::ParseVersionString(const char* version)
{
    VersionText result;
    const std::string text = version != nullptr ? version : "";
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // For "OpenGL ES 3.0 abc" the third word gives major version 3, since atoi stops at the dot,
    // and the fourth gives driver version "abc". Further words are left out of driverVersion but
    // remain in fullVersion.
    if (words.size() > 2 && words[0] == "OpenGL" && words[1] == "ES")
    {
        result.esMajorVersion = atoi(words[2].c_str());
        if (words.size() > 3)
            result.driverVersion = words[3];
    }
    // Makes the text start with "OpenGL" in every case: a desktop string such as "4.5 abc" becomes
    // "OpenGL 4.5 abc".
    result.fullVersion = !words.empty() && words[0] == "OpenGL" ? text : "OpenGL " + text;
    return result;
}

// Attaches a 16 by 16 texture of the format to a temporary framebuffer and asks GL whether that is
// complete. Afterwards the earlier draw framebuffer is bound again, while texture unit 0 is left
// with no 2D texture, whatever it held before.
bool CanRenderToFormat(GLESApi& api, int renderTextureFormat)
{
    const uint32_t internalFormat = GetRenderTextureInternalFormat(renderTextureFormat);
    // Zero means the format has no GL counterpart, so the answer is no without touching the
    // context.
    if (internalFormat == 0)
        return false;
    GLuint framebuffer = 0;
    GLuint texture = 0;
    api.gl.glGenFramebuffers(1, &framebuffer);
    api.gl.glGenTextures(1, &texture);
    api.BindTexture(0, texture, 2);
    // glTexStorage2D needs just the sized internal format. glTexImage2D also wants an external
    // format and a pixel type that agree with it, so all three are looked up from the same value.
    if (GetGraphicsCaps().gles.hasTextureStorage && api.gl.glTexStorage2D != nullptr)
        api.gl.glTexStorage2D(GL_TEXTURE_2D, 1, internalFormat, 16, 16);
    else
        api.gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(GetGLESTexImageInternalFormat(internalFormat)), 16, 16, 0,
                            GetGLESExternalFormat(internalFormat), GetGLESPixelType(internalFormat), nullptr);
    // Must be read before the next line, because BindFramebuffer overwrites the cached binding.
    const uint32_t previous = api.GetFramebufferBinding(0);
    api.BindFramebuffer(0, framebuffer);
    // The target must match the binding point that was just bound, or the texture would be
    // attached to some other framebuffer.
    api.gl.glFramebufferTexture2D(api.GetTranslation().values[GLESTranslation::kDrawFramebuffer], GL_COLOR_ATTACHMENT0,
                                  GL_TEXTURE_2D, texture, 0);
    const bool complete = api.CheckFramebufferStatus(framebuffer, 0);
    api.BindFramebuffer(0, previous);
    uint32_t name = framebuffer;
    api.DeleteFramebuffer(name);
    // The texture is deleted by a direct GL call, which the cache does not see. Unbinding it
    // through BindTexture first keeps the cache from holding a dead name.
    api.BindTexture(0, 0, 2);
    api.gl.glDeleteTextures(1, &texture);
    ClearGLErrors(api);
    return complete;
}

// The order of the steps matters. The GPU family flags of step 4 feed the depth-stencil and
// uniform buffer choices, hasTextureStorage feeds the sized-format choice, and step 8 overrides
// multisampling defaults written in step 6.
void GLESCaps::Detect(GLESApi& api, GraphicsCaps& caps, int level)
{
    GraphicsCapsGLES& gles = caps.gles;
    auto has = [&api](const char* name) { return api.HasExtension(name); };
    const bool es = IsGfxLevelES(level);
    const bool core = IsGfxLevelCore(level);
    const bool es3Up = InRange(level, 2, 5);

    // 1.
    gCapsGLES = &gles;
    // The version packs both digits into one number: 31 gives major 3 and minor 1.
    gles.glMajorVersion = api.GetVersion() / 10;
    gles.glMinorVersion = api.GetVersion() % 10;
    caps.shaderCapsLevel = GetShaderCapabilityLevel(level);
    gles.deviceLevel = level;

    // 2.
    caps.vendorString = api.GetString(0);
    caps.rendererString = api.GetString(1);
    caps.versionString = api.GetString(2);
    const VersionText version = ParseVersionString(caps.versionString.c_str());
    gles.esMajorVersion = version.esMajorVersion;
    caps.driverVersionString = version.driverVersion;
    caps.fullVersionString = version.fullVersion;

    // 3.
    gles.defaultRenderTextureFormat = 0;
    const GLESApi::FramebufferBits bits = api.QueryFramebufferBits();
    if (bits.red == 5 && bits.green == 6 && bits.blue == 5)
        gles.defaultRenderTextureFormat = 4;

    // 4. GPU families; this platform's GPU is treated as PowerVR whatever the
    // renderer string says.
    const std::string& renderer = caps.rendererString;
    auto named = [&renderer](const char* text) { return renderer.find(text) != std::string::npos; };
    // Holds what the renderer string really says and is used only for isES2MaliOrPowerVR; the
    // isPowerVR flag below is set without looking at it.
    const bool powerVR = named("PowerVR");
    gles.isMali = named("Mali");
    gles.isAdreno = named("Adreno");
    gles.isTegra = named("Tegra");
    gles.isIntel = named("Intel");
    gles.isAMD = named("AMD") || named("ATI");
    gles.isVivante = named("Vivante");
    gles.isPowerVR = true;
    caps.isTileBasedGPU = true;
    caps.isPowerVRGPU = true;
    // Follows the renderer string alone. The next two flags also test isPowerVR, which was just
    // set to true, so they are true for every renderer.
    gles.invalidateDontCareAttachments = gles.isAdreno;
    gles.clearDontCareAttachments = gles.isPowerVR || gles.isMali;
    gles.isPowerVROrAdreno = gles.isPowerVR || gles.isAdreno;
    gles.isES2MaliOrPowerVR = gles.esMajorVersion == 2 && (gles.isMali || powerVR);

    // 5.
    caps.videoMemoryMB = float(NextPowerOfTwo(GetPhysicalMemoryMB())) / 4.0f;

    // 6. Extensions and limits.
    if (has("GL_EXT_texture_filter_anisotropic") || has("WEBKIT_EXT_texture_filter_anisotropic"))
    {
        // The limit is queried only when an extension is listed, since its enum is an error
        // elsewhere. The other branch stores 1, the value for no anisotropy.
        caps.hasAnisoFilter = true;
        caps.maxAnisoLevel = GetInteger(api, kGL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    }
    else
    {
        caps.hasAnisoFilter = false;
        caps.maxAnisoLevel = 1;
    }
    // A context reporting 80 units gives 32, and a query that failed and read 0 gives 1, so there
    // is always at least one unit. GLESApi::DeleteTexture uses maxTexUnits to bound its search.
    const int units = std::clamp(GetInteger(api, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 1, 32);
    caps.maxCombinedTextureUnits = units;
    caps.maxTextureUnitsAlt = units;
    caps.maxTexUnits = units;
    caps.maxTextureSize = GetInteger(api, GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = GetInteger(api, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = GetInteger(api, GL_MAX_RENDERBUFFER_SIZE);

    // The two NV extensions count only as a pair: one supplies the call that selects draw buffers,
    // the other the additional colour attachments.
    gles.hasDrawBuffers = level == 1 ? (has("WEBGL_draw_buffers") || (has("GL_NV_draw_buffers") && has("GL_NV_fbo_color_attachments")))
                                     : true;
    // Sixteen reported attachments become 8. Without draw buffers the limit is not queried and
    // stays 1.
    caps.maxMRTs = gles.hasDrawBuffers ? std::clamp(GetInteger(api, GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.hasMipLevelBias = level == 1 ? has("GL_EXT_texture_lod_bias") : true;
    caps.hasMipMaxLevel = level == 1 ? has("GL_APPLE_texture_max_level") : true;
    // The value is 1 only on level 1 with both extensions absent; either extension, or any other
    // level, gives 2.
    const int npot = level == 1 && !has("GL_OES_texture_npot") && !has("GL_ARB_texture_non_power_of_two") ? 1 : 2;
    caps.npotTextures = npot;
    caps.npotRenderTextures = npot;
    caps.has3DTextures = level == 1 ? has("GL_OES_texture_3D") : true;
    // A compute shader returns its results through images or storage buffers, so a core context
    // must list those two extensions as well. This flag also decides whether the storage and
    // atomic counter limits are queried in step 10.
    caps.hasCompute = InRange(level, 3, 5) ||
                      (core && has("GL_ARB_compute_shader") && has("GL_ARB_shader_image_load_store") &&
                       has("GL_ARB_shader_storage_buffer_object"));
    caps.hasRandomWrite3DTextures = caps.has3DTextures && caps.hasCompute;
    caps.hasInstancing = es3Up || core || (level == 1 && (has("GL_NV_draw_instanced") || has("GL_EXT_draw_instanced")));
    caps.hasPackedDepthStencil = level == 1 ? has("GL_OES_packed_depth_stencil") : true;
    caps.hasPackedDepthStencilAlt = caps.hasPackedDepthStencil;
    caps.hasDepthStencilTextures = HasDepthStencilTextures(api, caps);
    caps.hasDepthStencilTexturesAlt = caps.hasDepthStencilTextures;
    caps.hasDepthTextures = level == 1 ? (has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture") || has("WEBGL_depth_texture") ||
                                          has("GL_WEBGL_depth_texture") || has("GL_ARB_depth_texture"))
                                       : true;
    caps.hasNativeShadowMaps = level == 1 ? has("GL_EXT_shadow_samplers") : true;
    caps.hasNativeShadowMapsAlt = caps.hasNativeShadowMaps;
    caps.hasTransformFeedback = level != 1;
    caps.hasHalfFloatVertices = level == 1 ? has("GL_OES_vertex_half_float") : true;
    caps.hasBlendMinMax = level == 1 ? has("GL_EXT_blend_minmax") : true;
    caps.hasBlendAdvanced = has("GL_KHR_blend_equation_advanced") || has("GL_NV_blend_equation_advanced");
    caps.hasBlendAdvancedCoherent = has("GL_KHR_blend_equation_advanced_coherent") || has("GL_NV_blend_equation_advanced_coherent");
    caps.hasTimerQuery = core ? has("GL_ARB_timer_query")
                              : es && (has("GL_NV_timer_query") || has("GL_EXT_disjoint_timer_query") || has("GL_INTEL_timer_query"));
    caps.isGLES = es;
    caps.isGLES2 = level == 1;
    // Screen-space shadow collection: OpenGL ES 2 and 3.0, not the 3.1 level.
    caps.hasScreenSpaceShadowCollection = es && (level == 1 || level == 2);
    caps.isDesktopGL = core;

    gles.maxVaryingVectors = GetInteger(api, GL_MAX_VARYING_VECTORS);
    gles.maxVertexTextureUnits = GetInteger(api, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
    gles.glslVersion = level == 1 ? 100 : level == 2 ? 300 : InRange(level, 3, 5) ? 310 : core ? 300 : -1;
    // On level 1 half floats, sRGB and ETC come from extensions with enum values of their own.
    // These four fields hold the value that fits the context, so use them instead of a fixed
    // constant.
    gles.halfFloatVertexType = level == 1 ? 0x8D61u : 0x140Bu;
    gles.srgbAlphaInternalFormat = level == 1 ? 0x8C42u : 0x8C43u;
    gles.srgbInternalFormat = level == 1 ? 0x8C40u : 0x8C41u;
    gles.etcInternalFormat = level == 1 ? uint32_t(kGL_ETC1_RGB8_OES) : 0x9274u;
    gles.hasSRGB = level == 1 ? has("GL_EXT_sRGB") : (es3Up || core);
    gles.hasSRGBDecode = has("GL_EXT_texture_sRGB_decode");
    gles.hasNVsRGBFormats = has("GL_NV_sRGB_formats");
    gles.hasPVRTCsRGB = has("GL_EXT_pvrtc_sRGB");
    gles.hasDebugLabel = has("GL_EXT_debug_label");
    gles.hasFramebufferBlit = level == 1 ? has("GL_NV_framebuffer_blit") : true;
    gles.hasMultisampleBlitScaled = has("GL_EXT_framebuffer_multisample_blit_scaled");
    gles.hasInvalidateFramebuffer = es3Up ? true : level == 1 ? has("GL_EXT_discard_framebuffer")
                                                              : core && has("GL_ARB_invalidate_subdata");
    gles.hasES2Compatibility = core && has("GL_ARB_ES2_compatibility");
    gles.hasES3Compatibility = core && has("GL_ARB_ES3_compatibility");
    gles.hasES31Compatibility = core && has("GL_ARB_ES3_1_compatibility");
    // The conditional applies last, so this reads as (no ES2 compatibility or Intel) ? true :
    // isAMD. A core context therefore needs it when the extension is missing or the GPU is Intel
    // or AMD.
    gles.needsDrawBufferNone = core ? (!has("GL_ARB_ES2_compatibility") || gles.isIntel ? true : gles.isAMD) : false;
    gles.hasReadBuffer = level == 1 ? has("GL_NV_read_buffer") : true;
    gles.hasDepth24 = level == 1 ? has("GL_OES_depth24") : true;
    gles.hasTextureStorage = HasTextureStorage(api);
    gles.isES3OrDesktop = level != 1;
    gles.hasSeamlessCubeMap = core;
    // Reads hasTextureStorage, so it must stay below that assignment. glTexStorage2D accepts only
    // sized formats, which is why level 1 follows that flag.
    gles.useSizedAlphaLuminance = core ? true : level == 1 ? gles.hasTextureStorage : false;
    gles.useSizedInternalFormats = level != 1;
    gles.hasSamplerObjects = core ? has("GL_ARB_sampler_objects") : es3Up;
    gles.hasMapBuffer = core || es3Up ? true : level == 1 && has("GL_OES_mapbuffer");
    gles.hasMapBufferRange = core || es3Up ? true : level == 1 && has("GL_EXT_map_buffer_range");
    gles.hasQueryBufferObject = level == 15 ? (has("GL_ARB_query_buffer_object") || has("GL_AMD_query_buffer_object"))
                                            : InRange(level, 13, 14);
    gles.hasCopyBuffer = core || es3Up;
    gles.hasIndirectParameters = level == 15 && has("GL_ARB_indirect_parameters");
    gles.useVertexArrayObjects = InRange(level, 3, 5) || core;
    gles.hasDrawIndirect = InRange(level, 3, 5) ? true : core && has("GL_ARB_draw_indirect");
    gles.hasMultiDrawIndirect = core ? has("GL_ARB_multi_draw_indirect") : es && has("GL_EXT_multi_draw_indirect");
    gles.hasDrawBaseVertex = core ? true : es && (has("GL_EXT_draw_elements_base_vertex") || has("GL_OES_draw_elements_base_vertex"));
    gles.hasStencilTexturing = InRange(level, 3, 5) ? true : core && has("GL_ARB_stencil_texturing");
    gles.useHighpInFragment = level == 1 ? (gles.isTegra || gles.isAdreno) : true;
    gles.disableUniformBuffers = false;
    gles.hasHalfFloatLinear = level == 1 ? has("GL_OES_texture_half_float_linear") : true;
    gles.hasPolygonMode = core;
    gles.hasDisjointTimerQuery = es && has("GL_EXT_disjoint_timer_query");
    // GLESApi::BindFramebuffer depends on this: when false it binds drawing and reading together
    // through GL_FRAMEBUFFER.
    gles.hasSeparateReadDrawFramebuffers = level != 1 || has("GL_NV_framebuffer_blit") || has("GL_APPLE_framebuffer_multisample");
    gles.hasInternalFormatQuery = level == 15 ? has("GL_ARB_internalformat_query2") : InRange(level, 12, 14);
    gles.hasQcomAlphaTest = has("GL_QCOM_alpha_test");
    gles.hasDepthNonlinear = has("GL_NV_depth_nonlinear");
    gles.hasCoverageSample = has("GL_NV_coverage_sample");
    // Cleared here because step 8 only ever turns these four on. Without the reset, a repeated
    // detection could keep a flag from an earlier context.
    gles.hasTextureMultisample = false;
    gles.hasAppleMultisample = false;
    gles.hasNVMultisampleBlit = false;
    gles.hasMultisampledRenderToTexture = false;
    gles.renderToMipLevels = true;
    gles.enableDebugOutputState = false;
    gles.useDebugOutput = false;

    // 7.
    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.versionString.c_str());
    PrintConsole("GLES:     %d\n", gles.esMajorVersion);
    const std::string extensions = api.GetExtensionString();
    if (extensions.empty())
        PrintConsole("glGetString(GL_EXTENSIONS) - failure");
    else
        PrintConsoleLines(extensions.c_str(), -1);

    // 8. Multisampling.
    gles.maxSamplesQuery = GL_MAX_SAMPLES;
    // Each block from here on may replace maxSamplesQuery, so the last one that applies decides
    // which limit is read into maxSamples.
    if (has("GL_ARB_texture_multisample"))
    {
        gles.hasTextureMultisample = true;
        gles.maxSamplesQuery = kGL_MAX_COLOR_TEXTURE_SAMPLES;
    }
    if (has("GL_APPLE_framebuffer_multisample"))
    {
        // A driver can list an extension without supplying its functions, so the flag needs both.
        if (api.gl.glRenderbufferStorageMultisample != nullptr && api.gl.glResolveMultisampleFramebufferAPPLE != nullptr)
        {
            gles.hasAppleMultisample = true;
            gles.maxSamplesQuery = GL_MAX_SAMPLES;
        }
        else
        {
            // Both pointers are cleared together so that later null tests agree with the flag.
            // This also rules out the next two blocks, which require
            // glRenderbufferStorageMultisample.
            api.gl.glRenderbufferStorageMultisample = nullptr;
            api.gl.glResolveMultisampleFramebufferAPPLE = nullptr;
        }
    }
    if (has("GL_NV_framebuffer_multisample") && has("GL_NV_framebuffer_blit") && api.gl.glRenderbufferStorageMultisample != nullptr)
    {
        gles.hasNVMultisampleBlit = true;
        gles.maxSamplesQuery = GL_MAX_SAMPLES;
    }
    const bool img = has("GL_IMG_multisampled_render_to_texture");
    if (img || has("GL_EXT_multisampled_render_to_texture"))
    {
        if (api.gl.glRenderbufferStorageMultisample != nullptr && api.gl.glFramebufferTexture2DMultisampleEXT != nullptr)
        {
            gles.hasMultisampledRenderToTexture = true;
            // The IMG variant has a limit enum of its own, and it takes precedence when both
            // extensions are listed.
            gles.maxSamplesQuery = img ? uint32_t(kGL_MAX_SAMPLES_IMG) : uint32_t(GL_MAX_SAMPLES);
        }
        else
        {
            api.gl.glRenderbufferStorageMultisample = nullptr;
            api.gl.glFramebufferTexture2DMultisampleEXT = nullptr;
        }
    }
    // On level 1 one of the three multisampling paths found above is required;
    // hasTextureMultisample alone does not count.
    const bool multisampleRT = es3Up || core ||
                               (level == 1 && (gles.hasAppleMultisample || gles.hasMultisampledRenderToTexture || gles.hasNVMultisampleBlit));
    caps.hasMultiSampleRT = multisampleRT;
    // A failed query reads 0, which is raised to 1 so that single-sampled rendering remains
    // available.
    gles.maxSamples = multisampleRT ? std::max(1, GetInteger(api, gles.maxSamplesQuery)) : 1;

    // Render textures: framebuffer objects are part of every OpenGL ES level;
    // rendering into mip levels needs OpenGL ES 3. A multisampled surface is
    // resolved into a separate surface. Every format and depth format takes
    // the power-of-two sample counts up to the context's maximum.
    caps.hasRenderTextures = true;
    caps.hasRenderToCubemap = true;
    caps.hasMipMappedRenderTextures = level != 1;
    caps.hasMultiSampleAutoResolve = false;
    caps.hasSampleableRenderTextureDepth = caps.hasDepthTextures;
    // The bit position is the sample count itself. With maxSamples 4 the loop sets bits 1, 2 and
    // 4, giving 2 + 4 + 16 = 22. It stops at 8 samples even if the driver offers more.
    uint32_t sampleCounts = 0;
    for (int samples = 1; samples <= std::max(1, gles.maxSamples) && samples <= 8; samples *= 2)
        sampleCounts |= 1u << samples;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        caps.renderTextureSampleCounts[i] = caps.renderTextureSampleCountsSRGB[i] = sampleCounts;
    for (uint32_t& counts : caps.depthSampleCounts)
        counts = sampleCounts;

    // 9. Shader platform tags.
    gles.platformTagCount = 0;
    for (const char*& tag : gles.platformTags)
        tag = nullptr;
    // Appends without a bounds check, so platformTags needs room for the longest case, a core
    // context that gets three tags. Each tag ends in a space that is part of its text.
    auto addTag = [&gles](const char* tag) { gles.platformTags[gles.platformTagCount++] = tag; };
    if (core)
    {
        addTag("glcore ");
        if (has("GL_ARB_ES2_compatibility"))
            addTag("gles ");
        if (has("GL_ARB_ES3_compatibility"))
            addTag("gles3 ");
    }
    else if (level == 1)
        addTag("gles ");
    else if (es3Up)
        addTag("gles3 ");

    // 10.
    gles.useBinaryProgramCache = es3Up ? InitBinaryProgramCache()
                                       : level == 1 && has("GL_OES_get_program_binary") ? InitBinaryProgramCache() : false;
    gles.hasGeometryShaders = has("GL_ARB_geometry_shader4") || has("GL_EXT_geometry_shader");
    gles.hasTessellation = has("GL_ARB_tessellation_shader") || has("GL_EXT_tessellation_shader");
    gles.hasUniformBuffers = level != 1 && !gles.disableUniformBuffers;
    gles.useUniformBuffersForSkinning = gles.hasUniformBuffers && !gles.isAdreno;
    // Without uniform buffers the limit is 0 and is not queried; otherwise it is at most 64.
    gles.maxUniformBufferBindings = gles.hasUniformBuffers ? std::min(GetInteger(api, GL_MAX_UNIFORM_BUFFER_BINDINGS), 64) : 0;
    gles.maxUniformBlockSize = gles.hasUniformBuffers ? GetInteger(api, GL_MAX_UNIFORM_BLOCK_SIZE) : 0;
    // Level 1 keeps whatever the field already held. Levels 2 to 5 use one buffer without asking
    // the driver, and core levels take the driver's limit up to 4.
    gles.maxTransformFeedbackBuffers = level == 1 ? gles.maxTransformFeedbackBuffers
                                       : es3Up    ? 1
                                       : core     ? std::min(GetInteger(api, kGL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4)
                                                  : gles.maxTransformFeedbackBuffers;
    // Without compute these enums may be unknown to the context, so the queries are skipped and
    // both fields keep their earlier values.
    if (caps.hasCompute)
    {
        gles.maxShaderStorageBufferBindings = std::min(GetInteger(api, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(GetInteger(api, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 24);
    }
    // OpenGL ES 2 reports this limit in vectors of four components and later versions in
    // components. Multiplying gives one unit throughout: 128 vectors become 512.
    gles.maxVertexUniformComponents = level == 1 ? GetInteger(api, GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                                 : GetInteger(api, GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // A driver that reports 16 attributes gives 11.
    gles.maxVertexAttributes = std::min(GetInteger(api, GL_MAX_VERTEX_ATTRIBS), 11);
    // A limit that the context does not know leaves an error flag behind; these must not surface
    // in a later, unrelated check.
    ClearGLErrors(api);
}

// Fills the support tables, which are indexed by format number. It relies on Detect for the depth,
// shadow map, Intel and texture storage flags, and entries it does not assign keep their earlier
// value.
void GLESCaps::DetectTextureFormats(GLESApi& api, GraphicsCaps& caps)
{
    const int level = api.GetLevel();
    auto has = [&api](const char* name) { return api.HasExtension(name); };
    bool* texture = caps.supportsTextureFormat;
    bool* render = caps.supportsRenderTextureFormat;

    // 1.
    const bool rg = level == 1 ? has("GL_EXT_texture_rg") : true;
    // This flag, the one above and the one below are reused in steps 6 and 9, so a missing level 1
    // extension switches off both the texture formats and the render targets built on it.
    const bool floats = level == 1 ? has("GL_OES_texture_float") : true;
    const bool halves = level == 1 ? has("GL_OES_texture_half_float") : true;

    // 2. DXT.
    const bool s3tc = has("GL_EXT_texture_compression_s3tc") || has("WEBGL_compressed_texture_s3tc") ||
                      has("WEBKIT_WEBGL_compressed_texture_s3tc");
    caps.hasS3TCCompression = s3tc;
    // A full S3TC extension covers all three formats, while the others listed here each add a
    // single one. A context can therefore offer DXT1 alone while hasS3TCCompression stays false.
    texture[10] = s3tc || has("GL_EXT_texture_compression_dxt1") || has("GL_ANGLE_texture_compression_dxt1");
    texture[11] = s3tc || has("GL_CHROMIUM_texture_compression_dxt3") || has("GL_ANGLE_texture_compression_dxt3");
    texture[12] = s3tc || has("GL_CHROMIUM_texture_compression_dxt5") || has("GL_ANGLE_texture_compression_dxt5");

    // 3. PVRTC, ATC, ASTC.
    const bool pvrtc = has("GL_IMG_texture_compression_pvrtc") || has("WEBGL_compressed_texture_pvrtc");
    for (int format = 30; format <= 33; ++format)
        texture[format] = pvrtc;
    const bool atc = has("GL_AMD_compressed_ATC_texture") || has("GL_ATI_texture_compression_atitc") ||
                     has("WEBGL_compressed_texture_atc");
    texture[35] = atc;
    texture[36] = atc;
    const bool astc = has("GL_KHR_texture_compression_astc_ldr");
    for (int format = 48; format <= 59; ++format)
        texture[format] = astc;

    // 4. ETC, EAC and ETC2.
    if (level == 2 || level == 3)
    {
        for (int format = 41; format <= 47; ++format)
            texture[format] = true;
        texture[34] = true;
    }
    else
    {
        const bool es3Compatible = has("GL_ARB_ES3_compatibility");
        for (int format = 41; format <= 44; ++format)
            texture[format] = es3Compatible;
        for (int format = 45; format <= 47; ++format)
            texture[format] = es3Compatible;
        // ETC1 data is valid ETC2 data, so ES3 compatibility alone is enough for this format even
        // when no ETC1 extension is listed.
        texture[34] = es3Compatible || has("GL_OES_compressed_ETC1_RGB8_texture") || has("WEBGL_compressed_texture_etc1");
    }

    // 5.
    texture[14] = has("GL_APPLE_texture_format_BGRA8888") || has("GL_EXT_texture_format_BGRA8888") ||
                  has("GL_IMG_texture_format_BGRA8888");
    // 6.
    texture[17] = halves && !(level == 1 && caps.gles.isIntel);
    // These two build on entry 17 and must follow its assignment; its exclusion of Intel on level
    // 1 carries over to them.
    texture[15] = texture[17] && rg;
    texture[16] = texture[17] && rg;
    texture[20] = floats;
    texture[18] = rg && floats;
    texture[19] = rg && floats;
    // 7. Converted on upload.
    for (int format : {2, 5, 6, 8, 9})
        texture[format] = false;

    // 8.
    render[0] = true;
    // This entry and the next follow the flags from Detect; no test framebuffer is built for them.
    render[1] = caps.hasDepthTextures;
    render[3] = caps.hasNativeShadowMaps;

    // 9. Probed render-texture formats.
    render[4] = CanRenderToFormat(api, 4);
    render[5] = CanRenderToFormat(api, 5);
    render[6] = CanRenderToFormat(api, 6);
    // Listing an extension is necessary but not sufficient: the probe must succeed too. As the
    // flag is tested first, a context without the extension never has the probe textures created.
    const bool floatTargets = floats && (has("GL_EXT_color_buffer_float") || has("GL_ARB_texture_float"));
    render[11] = floatTargets && CanRenderToFormat(api, 11);
    render[12] = floatTargets && rg && CanRenderToFormat(api, 12);
    render[14] = floatTargets && rg && CanRenderToFormat(api, 14);
    const bool halfTargets = halves && (has("GL_EXT_color_buffer_half_float") || has("GL_ARB_texture_float"));
    render[2] = halfTargets && CanRenderToFormat(api, 2);
    render[13] = halfTargets && rg && CanRenderToFormat(api, 13);
    render[15] = halfTargets && rg && CanRenderToFormat(api, 15);
    if (level == 1)
    {
        // The packed type needs its extension on level 1, so the probe runs only when that is
        // listed. Formats 17 to 19 are refused there without a probe.
        render[8] = has("GL_EXT_texture_type_2_10_10_10_REV") && CanRenderToFormat(api, 8);
        render[17] = render[18] = render[19] = false;
    }
    else
    {
        render[8] = CanRenderToFormat(api, 8);
        render[17] = CanRenderToFormat(api, 17);
        render[18] = CanRenderToFormat(api, 18);
        render[19] = CanRenderToFormat(api, 19);
    }
    render[16] = rg;
    render[10] = false;

    // 10. Random-write formats.
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        caps.supportsRandomWriteFormat[format] = false;
    // The table was cleared just above, so a level outside both branches, such as 1 or 2, supports
    // no random writes at all.
    if (InRange(level, 3, 5))
    {
        // OpenGL ES allows fewer image formats than desktop GL. Each entry here also appears in
        // the core list below.
        for (int format : {0, 2, 11, 14, 17, 19})
            caps.supportsRandomWriteFormat[format] = true;
    }
    else if (IsGfxLevelCore(level))
    {
        for (int format : {0, 2, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
            caps.supportsRandomWriteFormat[format] = true;
    }
}
