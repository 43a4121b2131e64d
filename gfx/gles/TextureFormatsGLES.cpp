#include "gfx/gles/TextureFormatsGLES.h"
#include "gfx/device/GraphicsCaps.h"
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

namespace
{
enum : uint32_t
{
    kGL_BGRA8_EXT = 0x93A1,
    kGL_BGRA_EXT = 0x80E1,
    kGL_ALPHA8 = 0x803C,
    kGL_LUMINANCE8_ALPHA8 = 0x8045,
    kGL_DEPTH_COMPONENT16_NONLINEAR_NV = 0x8E2C,
};

const uint32_t kRenderTextureFormats[21] = {
    GL_RGBA8, 0, GL_RGBA16F, 0, GL_RGB565, GL_RGBA4, GL_RGB5_A1, 0, GL_RGB10_A2, GL_R11F_G11F_B10F, 0,
    GL_RGBA32F, GL_RG32F, GL_RG16F, GL_R32F, GL_R16F, GL_R8, GL_RGBA32I, GL_RG32I, GL_R32I, kGL_BGRA8_EXT};
}  // namespace

uint32_t GetRenderTextureInternalFormat(int renderTextureFormat)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= 21)
        return 0;
    return kRenderTextureFormats[renderTextureFormat];
}

int GetRenderTextureFormatFromGLES(uint32_t internalFormat)
{
    for (int format = 0; format < 21; ++format)
    {
        const bool inverted = format == 2 || format == 4 || format == 5 || format == 6 || format == 8 || format >= 11;
        if (inverted && kRenderTextureFormats[format] == internalFormat)
            return format;
    }
    return 0;
}

uint32_t GetGLESExternalFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
        case GL_ALPHA: case kGL_ALPHA8: return GL_ALPHA;
        case GL_LUMINANCE_ALPHA: case kGL_LUMINANCE8_ALPHA8: return GL_LUMINANCE_ALPHA;
        case GL_RGB8: case GL_RGB565: case GL_R11F_G11F_B10F: case GL_SRGB_EXT: case GL_SRGB8: return GL_RGB;
        case GL_RGBA8: case GL_RGBA4: case GL_RGB5_A1: case GL_RGB10_A2: case GL_RGBA16F: case GL_RGBA32F:
        case GL_SRGB_ALPHA_EXT: case GL_SRGB8_ALPHA8: return GL_RGBA;
        case GL_R8: case GL_R16F: case GL_R32F: return GL_RED;
        case GL_RG16F: case GL_RG32F: return GL_RG;
        case GL_R32I: return GL_RED_INTEGER;
        case GL_RG32I: return GL_RG_INTEGER;
        case GL_RGBA32I: return GL_RGBA_INTEGER;
        case GL_DEPTH_COMPONENT16: case kGL_DEPTH_COMPONENT16_NONLINEAR_NV: case GL_DEPTH_COMPONENT24: return GL_DEPTH_COMPONENT;
        case GL_DEPTH24_STENCIL8: case GL_DEPTH_STENCIL: return GL_DEPTH_STENCIL;
        case kGL_BGRA8_EXT: return kGL_BGRA_EXT;
        default: return 0;
    }
}

uint32_t GetGLESPixelType(uint32_t internalFormat)
{
    const uint32_t halfType = GetGraphicsCaps().gles.halfFloatVertexType != 0 ? GetGraphicsCaps().gles.halfFloatVertexType
                                                                             : uint32_t(GL_HALF_FLOAT);
    switch (internalFormat)
    {
        case GL_ALPHA: case kGL_ALPHA8: case GL_LUMINANCE_ALPHA: case kGL_LUMINANCE8_ALPHA8: case GL_RGB8: case GL_RGBA8:
        case GL_R8: case GL_SRGB_EXT: case GL_SRGB8: case GL_SRGB_ALPHA_EXT: case GL_SRGB8_ALPHA8: case kGL_BGRA8_EXT:
            return GL_UNSIGNED_BYTE;
        case GL_RGB565: return GL_UNSIGNED_SHORT_5_6_5;
        case GL_RGBA4: return GL_UNSIGNED_SHORT_4_4_4_4;
        case GL_RGB5_A1: return GL_UNSIGNED_SHORT_5_5_5_1;
        case GL_RGB10_A2: return GL_UNSIGNED_INT_2_10_10_10_REV;
        case GL_RGBA16F: case GL_R16F: case GL_RG16F: return halfType;
        case GL_RGBA32F: case GL_R32F: case GL_RG32F: return GL_FLOAT;
        case GL_R32I: case GL_RG32I: case GL_RGBA32I: return GL_INT;
        case GL_R11F_G11F_B10F: return GL_UNSIGNED_INT_10F_11F_11F_REV;
        case GL_DEPTH_COMPONENT16: case kGL_DEPTH_COMPONENT16_NONLINEAR_NV: return GL_UNSIGNED_SHORT;
        case GL_DEPTH_COMPONENT24: return GL_UNSIGNED_INT;
        case GL_DEPTH24_STENCIL8: case GL_DEPTH_STENCIL: return GL_UNSIGNED_INT_24_8;
        default: return 0;
    }
}

uint32_t GetGLESTexImageInternalFormat(uint32_t internalFormat)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (gles.useSizedInternalFormats)
        return internalFormat;
    if (internalFormat == kGL_BGRA8_EXT && !gles.hasTextureStorage)
        return GL_RGBA;
    return GetGLESExternalFormat(internalFormat);
}
