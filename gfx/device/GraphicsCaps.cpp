#include "gfx/device/GraphicsCaps.h"
#include "core/device/ApplicationQueries.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/GfxDevice.h"
#include <cstring>

GraphicsCaps::GraphicsCaps()
{
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 21;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        supportsRenderTextureFormat[i] = i == 7 || i == 9;
        supportsRandomWriteFormat[i] = false;
        renderTextureSampleCounts[i] = renderTextureSampleCountsSRGB[i] = 1u << 1;
    }
    for (uint32_t& counts : depthSampleCounts)
        counts = 1u << 1;
    memset(reservedTable, 0xFF, sizeof(reservedTable));
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

void AdjustGraphicsCaps(GraphicsCaps& caps)
{
    AdjustGraphicsCaps(caps, GetPhysicalMemoryMB());
}

void AdjustGraphicsCaps(GraphicsCaps& caps, int physicalMemoryMB)
{
    const bool enoughMemory = physicalMemoryMB > 449 || physicalMemoryMB == 0;
    caps.hasDeferredLighting = caps.shaderCapsLevel >= 30 && caps.hasRenderTextures &&
                               caps.supportsRenderTextureFormat[kRenderTextureFormatDepth] &&
                               caps.hasDepthStencilTextures && caps.hasPackedDepthStencilAlt && enoughMemory;
    caps.hasDeferredShading = false;
}

std::string CheckGraphicsRequirements(const GraphicsCaps& caps)
{
    const int renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNone;
    const int level = caps.gles.deviceLevel;
    const int major = caps.gles.glMajorVersion;
    const int minor = caps.gles.glMinorVersion;
    const int version = major * 10 + minor;
    const char* name = caps.rendererString.c_str();

    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        if (level >= 3 && level <= 5 && version <= 30)
            return FormatString("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
        if (level == 1 && version <= 19)
            return FormatString("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
        if (level == 2 && version == 0)
            return FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
        if (level == 2 && version > 0 && version <= 29)
            return FormatString("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
    }
    else if (renderer == kGfxRendererOpenGLCore && version <= 31)
        return FormatString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name, major, minor);
    return std::string();
}
