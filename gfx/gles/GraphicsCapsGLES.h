#pragma once
#include <cstdint>

// The OpenGL ES part of the capability record, filled by the OpenGL ES
// device's capability detection (GLESCaps::Detect). Constructed all zero,
// except maxSamples 1.
struct GraphicsCapsGLES
{
    int32_t deviceLevel = 0;             // the effective GfxDeviceLevel
    int32_t maxVertexAttributes = 0;     // at most 11
    int32_t maxVaryingVectors = 0;
    int32_t maxSamples = 1;
    int32_t maxVertexTextureUnits = 0;
    int32_t maxUniformBufferBindings = 0;     // at most 64
    int32_t maxTransformFeedbackBuffers = 0;  // at most 4
    int32_t maxShaderStorageBufferBindings = 0;   // at most 24
    int32_t maxAtomicCounterBufferBindings = 0;   // at most 24
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t glslVersion = 0;        // 100, 300 or 310; -1 for no known level
    int32_t esMajorVersion = 0;     // from a version string "OpenGL ES N..."
    const char* platformTags[10] = {};
    int32_t platformTagCount = 0;
    int32_t defaultRenderTextureFormat = 0;
    uint32_t maxSamplesQuery = 0;
    uint32_t halfFloatVertexType = 0;
    uint32_t srgbAlphaInternalFormat = 0;
    uint32_t srgbInternalFormat = 0;
    uint32_t etcInternalFormat = 0;

    // GPU families (from the renderer string; PowerVR is assumed everywhere).
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isAMD = false;
    bool isVivante = false;
    bool isPowerVROrAdreno = false;
    bool invalidateDontCareAttachments = false;  // invalidate contents-not-needed attachments when a target is bound
    bool clearDontCareAttachments = false;       // clear them instead
    bool isES2MaliOrPowerVR = false;

    bool hasSRGB = false;
    bool hasSRGBDecode = false;
    bool hasNVsRGBFormats = false;
    bool hasPVRTCsRGB = false;
    bool useBinaryProgramCache = false;
    bool hasGeometryShaders = false;
    bool hasTessellation = false;
    bool hasUniformBuffers = false;
    bool useUniformBuffersForSkinning = false;
    bool enableDebugOutputState = false;
    bool useDebugOutput = false;
    bool hasDebugLabel = false;
    bool hasFramebufferBlit = false;
    bool hasMultisampleBlitScaled = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDrawBuffers = false;
    bool needsDrawBufferNone = false;
    bool hasReadBuffer = false;
    bool hasDepth24 = false;
    bool hasTextureStorage = false;
    bool isES3OrDesktop = false;
    bool hasSeamlessCubeMap = false;
    bool useSizedAlphaLuminance = false;
    bool hasTextureMultisample = false;
    bool useSizedInternalFormats = false;
    bool hasSamplerObjects = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasQueryBufferObject = false;
    bool hasCopyBuffer = false;
    bool hasIndirectParameters = false;
    bool useVertexArrayObjects = false;
    bool hasDrawIndirect = false;
    bool hasMultiDrawIndirect = false;
    bool hasDrawBaseVertex = false;
    bool hasStencilTexturing = false;
    // Workarounds no detection rule sets (see where each is consulted).
    bool rebindSameProgram = false;
    bool useHighpInFragment = false;
    bool powerVRCubeLodWorkaround = false;
    bool unbindAfterUpload = false;
    bool finishBeforeTextureUpload = false;
    bool blendInsteadOfColorMask = false;
    // A Greater alpha test at a reference of 0.01 or less is dropped from the
    // blend state (it would discard next to nothing).
    bool dropTinyGreaterAlphaTest = false;
    bool disableUniformBuffers = false;
    bool hasHalfFloatLinear = false;
    bool noBinaryCacheWithGeometry = false;
    bool applyRenderTargetsImmediately = false;
    bool hasPolygonMode = false;
    bool hasDisjointTimerQuery = false;
    bool hasSeparateReadDrawFramebuffers = false;
    bool hasInternalFormatQuery = false;
    bool hasQcomAlphaTest = false;
    bool hasDepthNonlinear = false;
    bool hasAppleMultisample = false;
    bool hasNVMultisampleBlit = false;
    bool hasMultisampledRenderToTexture = false;
    bool hasCoverageSample = false;
    // Programs written for one OpenGL ES version may run at another level.
    bool hasES2Compatibility = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    bool renderToMipLevels = false;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;
};

// The OpenGL ES part of the capability record that detection filled last;
// null before the first detection.
GraphicsCapsGLES* GetGraphicsCapsGLES();
