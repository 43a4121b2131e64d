#pragma once
#include "gfx/gles/GraphicsCapsGLES.h"
#include <cstdint>
#include <string>

enum
{
    kTextureFormatCount = 60,
    kRenderTextureFormatCount = 22,
    kRenderTextureFormatDepth = 1,
};

// What the graphics device can do. One process-wide record, given its
// defaults at static initialisation, filled by the back end while the device
// is created, adjusted once by AdjustGraphicsCaps and then only read.
struct GraphicsCaps
{
    GraphicsCaps();

    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string fullVersionString;
    std::string driverVersionString;
    int32_t reservedValues[2] = {0, 0};

    int32_t shaderCapsLevel = 20;
    uint32_t requiredVertexChannels = 4;   // ShaderChannel bits every declaration includes
    float videoMemoryMB = 16.0f;
    int32_t reservedValue = 0;

    int32_t maxLights = 8;
    int32_t maxAnisoLevel = 1;
    int32_t maxCombinedTextureUnits = 8;
    int32_t maxTextureUnitsAlt = 1;
    int32_t maxTexUnits = 1;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxMRTs = 1;

    bool hasMixedBitDepthMRT = false;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasMultiSampleRT = false;
    bool hasBlendMinMax = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasS3TCCompression = false;
    bool hasTimerQuery = false;
    bool hasFixedFunction = false;
    bool hasBlendSrcDstColor = false;      // SrcColor, OneMinusSrcColor, DstColor, OneMinusDstColor factors
    bool hasSeparateAlphaBlend = false;
    bool hasBlendSub = false;              // subtract and reverse subtract
    bool hasBlendLogicOps = false;

    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool supportsRandomWriteFormat[kRenderTextureFormatCount];
    uint8_t reservedTable[188];

    bool isGLES = false;
    bool hasNativeQuads = false;
    bool has3DTextures = false;
    int32_t npotTextures = 0;          // 1 restricted, 2 full
    int32_t npotRenderTextures = 0;
    bool compressedTexturesNeedPowerOfTwo = false;   // while npotTextures is below 2
    bool hasCompute = false;
    bool hasInstancing = false;
    bool hasRenderTextures = false;
    bool hasRenderToCubemap = false;
    bool hasRandomWrite3DTextures = false;
    bool hasPackedDepthStencil = false;
    bool hasNativeShadowMapsAlt = true;
    bool hasDepthStencilTextures = false;
    bool hasDepthTextures = false;
    bool hasDepthStencilTexturesAlt = false;
    bool hasNativeShadowMaps = false;
    bool isTileBasedGPU = false;
    bool isPowerVRGPU = false;
    bool hasPackedDepthStencilAlt = false;
    bool isDesktopGL = true;
    bool hasTransformFeedback = false;
    bool hasHalfFloatVertices = false;
    bool hasByteVertices = true;           // signed normalized byte vertex components
    bool useDynamicVBOForImmediate = false;
    bool hasDeferredLighting = false;
    bool hasDeferredShading = false;
    bool isGLES2 = false;
    // Font textures are written into their CPU image and uploaded whole
    // after a batch of glyphs, instead of one sub-image upload per glyph.
    bool fontTexturesUseCPUImage = false;

    // Render textures beyond the basic flags above.
    bool hasRenderTo3D = false;                     // rendering into volume textures
    bool hasMipMappedRenderTextures = false;
    bool hasBrokenMipMappedCubeRenderTextures = false;
    bool hasBrokenMipMappedVolumeRenderTextures = false;
    bool hasMultiSampleAutoResolve = false;         // multisampled surfaces resolve without a resolve surface
    bool hasSampleableRenderTextureDepth = false;   // a render texture's depth buffer can be sampled
    bool hasBrokenRenderTextureDepthSampling = false;
    bool hasFilterableHalfFloatRenderTextures = false;
    bool hasFilterableDepthRenderTextures = false;
    bool needsHalfTexelOffset = false;              // pixel centres sit half a texel off
    bool flipBackBufferViewport = false;            // back-buffer rectangles count y from the top
    bool clearHonoursViewport = false;              // Clear touches only the viewport
    // Supported sample counts (bit n set: n samples) per colour format in
    // linear and sRGB form, and per depth format (0 none, 1 16-bit, 2 24-bit).
    uint32_t renderTextureSampleCounts[kRenderTextureFormatCount];
    uint32_t renderTextureSampleCountsSRGB[kRenderTextureFormatCount];
    uint32_t depthSampleCounts[3];

    // Directional shadows are collected into a screen-space texture (which
    // needs the camera's depth texture in the forward path).
    bool hasScreenSpaceShadowCollection = false;
    // The deferred paths supply "_CameraDepthTexture" themselves.
    bool canSampleDepthTexture = false;
    // The opaque order of the deferred paths leaves out distance grouping
    // unless the camera asks for it.
    bool skipDistanceGrouping = false;
    // A directional light's screen-space shadows may be kept for the forward
    // objects drawn after the deferred ones.
    bool reuseDirectionalScreenShadows = false;
    // The first two geometry targets of deferred shading are linear.
    bool linearGBufferTargets = false;
    // Depth drawn before the deferred lights needs a global depth bias.
    bool depthBiasForDepthPass = false;
    // Shadow maps: soft shadows cannot be used; point-light shadow maps
    // pack the distance into 8-bit RGBA; native shadow maps are always
    // filtered, or never.
    bool softShadowsUnusable = false;
    bool pointLightShadowsNeedRGBA = false;
    bool alwaysFilterNativeShadowMaps = false;
    bool noFilterNativeShadowMaps = false;

    GraphicsCapsGLES gles;
};

// The process-wide capability record.
GraphicsCaps& GetGraphicsCaps();

// Derives the deferred-path flags once the device exists: deferred lighting
// needs shader level 30, render textures, depth render textures, depth-stencil
// textures, packed depth-stencil and more than 449 MB of memory (or an
// unknown amount, 0); deferred shading is off. The first form asks the
// platform for the memory size.
void AdjustGraphicsCaps(GraphicsCaps& caps);
void AdjustGraphicsCaps(GraphicsCaps& caps, int physicalMemoryMB);

// The message for the player when the current device falls short of the API
// version its renderer needs; empty when it is good enough.
std::string CheckGraphicsRequirements(const GraphicsCaps& caps);
