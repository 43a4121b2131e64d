/*
 * Translates between the engine's integer texture format numbers and OpenGL ES enums, using switch
 * tables and the capability flags from GetGraphicsCaps, and makes no GL calls itself.
 * GetGLESInternalFormat turns an engine format into an internal format, and that value is then the
 * key for the external format, pixel type, compression, block size and storage queries. Several
 * answers depend on the capabilities, so those must be filled in before the first call. The tables
 * have to agree with one another: an internal format added to one usually needs an entry in the
 * others too.
 */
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

// ASTC 4x4, 5x5, 6x6, 8x8, 10x10, 12x12 (RGB and RGBA share them).
const uint32_t kASTC[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};

// Indexed by the engine's render-texture format, so the order of the entries is fixed by that
// numbering. The two functions below repeat the length 21 in their bounds and must change together
// with it.
const uint32_t kRenderTextureFormats[21] = {
    GL_RGBA8, 0, GL_RGBA16F, 0, GL_RGB565, GL_RGBA4, GL_RGB5_A1, 0, GL_RGB10_A2, GL_R11F_G11F_B10F, 0,
    GL_RGBA32F, GL_RG32F, GL_RG16F, GL_R32F, GL_R16F, GL_R8, GL_RGBA32I, GL_RG32I, GL_R32I, kGL_BGRA8_EXT};
}  // namespace

uint32_t GetRenderTextureInternalFormat(int renderTextureFormat)
{
    // The check covers negative numbers as well as ones past the table. A result of 0 therefore
    // means either an unknown number or a format whose slot holds 0.
    if (renderTextureFormat < 0 || renderTextureFormat >= 21)
        return 0;
    return kRenderTextureFormats[renderTextureFormat];
}

int GetRenderTextureFormatFromGLES(uint32_t internalFormat)
{
    for (int format = 0; format < 21; ++format)
    {
        // Slots holding 0 are all left out of this list, so an internalFormat of 0 cannot match
        // one of them. A result of 0 is ambiguous: it is the number of the GL_RGBA8 entry and also
        // the answer for no match.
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
        // Integer textures need the _INTEGER pixel formats; GL refuses GL_RED, GL_RG or GL_RGBA as
        // the transfer format for them.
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
    // The half-float token differs between core ES 3 (GL_HALF_FLOAT) and the OES half-float
    // extensions, so the value from the capabilities wins when it is set and the core one is the
    // fallback.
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
    // BGRA textures are specified with the unsized BGRA format: core texture
    // storage and sized glTexImage both refuse GL_BGRA8_EXT.
    if (internalFormat == kGL_BGRA8_EXT)
        return gles.hasTextureStorage ? uint32_t(kGL_BGRA_EXT) : uint32_t(GL_RGBA);
    if (gles.useSizedInternalFormats)
        return internalFormat;
    // ES 2 style glTexImage wants the internal format to equal the pixel format. GL_RGB565 then
    // goes in as GL_RGB, and only the type from GetGLESPixelType, GL_UNSIGNED_SHORT_5_6_5, still
    // tells the layout.
    return GetGLESExternalFormat(internalFormat);
}

uint32_t GetGLESInternalFormat(int textureFormat, bool sRGB)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // sRGB support is tested per family: one flag for the plain RGB and RGBA formats, one for
    // formats 10 to 12 and one for 30 to 33. Where the flag is missing the linear format is
    // returned without notice.
    const bool srgb = sRGB && gles.hasSRGB;
    const bool nvSRGB = sRGB && gles.hasNVsRGBFormats;
    const bool pvrtcSRGB = sRGB && gles.hasPVRTCsRGB;
    switch (textureFormat)
    {
        // CanUseTextureStorage tests the same flag, so the sized name chosen here is also the one
        // that may get immutable storage. The two have to stay in step.
        case 1: return gles.useSizedAlphaLuminance ? uint32_t(kGL_ALPHA8) : uint32_t(GL_ALPHA);
        case 2: case 13: return GL_RGBA4;
        // The capabilities may report sRGB support yet hold 0 for this format; the linear format
        // is then used, so 0 is not passed on to GL.
        case 3: return srgb && gles.srgbInternalFormat != 0 ? gles.srgbInternalFormat : GL_RGB8;
        case 4: return srgb && gles.srgbAlphaInternalFormat != 0 ? gles.srgbAlphaInternalFormat : GL_RGBA8;
        case 6: case 20: return GL_RGBA32F;
        case 7: return GL_RGB565;
        case 9: return gles.useSizedAlphaLuminance ? uint32_t(kGL_LUMINANCE8_ALPHA8) : uint32_t(GL_LUMINANCE_ALPHA);
        case 10: return nvSRGB ? 0x8C4Cu : 0x83F0u;
        case 11: return nvSRGB ? 0x8C4Eu : 0x83F2u;
        case 12: return nvSRGB ? 0x8C4Fu : 0x83F3u;
        case 14: return kGL_BGRA8_EXT;
        case 15: return GL_R16F;
        case 16: return GL_RG16F;
        case 17: return GL_RGBA16F;
        case 18: return GL_R32F;
        case 19: return GL_RG32F;
        case 30: return pvrtcSRGB ? 0x8A54u : 0x8C01u;
        case 31: return pvrtcSRGB ? 0x8A56u : 0x8C03u;
        case 32: return pvrtcSRGB ? 0x8A55u : 0x8C00u;
        case 33: return pvrtcSRGB ? 0x8A57u : 0x8C02u;
        case 34: return gles.etcInternalFormat;
        case 35: return 0x8C92u;
        case 36: return 0x87EEu;
        default: break;
    }
    if (textureFormat >= 41 && textureFormat <= 47)
    {
        static const uint32_t kEAC[7] = {0x9270, 0x9271, 0x9272, 0x9273, 0x9274, 0x9276, 0x9278};
        return kEAC[textureFormat - 41];
    }
    // Two runs of six formats share the same six GL values. Format 49 gives index 1, and format 55
    // gives (55 - 48) % 6 = 1 as well, so both yield 0x93B2.
    if (textureFormat >= 48 && textureFormat <= 59)
        return kASTC[(textureFormat - 48) % 6];
    return 0;
}

// This is not an exact inverse of GetGLESInternalFormat. sRGB variants of the compressed formats
// fold onto the linear number, GL_RGBA4 comes back as 2 even when it was made from 13, and
// GL_RGBA32F as 20 even when made from 6. The upload code uses the result to size compressed data,
// so each format that IsCompressedGLESFormat accepts needs an entry here; otherwise it would be
// sized as format 4.
int GetTextureFormatFromGLES(uint32_t internalFormat)
{
    switch (internalFormat)
    {
        case GL_ALPHA: case kGL_ALPHA8: return 1;
        case GL_LUMINANCE_ALPHA: case kGL_LUMINANCE8_ALPHA8: return 9;
        case GL_RGB8: return 3;
        case GL_RGBA4: return 2;
        case GL_RGB565: return 7;
        case GL_R16F: return 15;
        case GL_RG16F: return 16;
        case GL_RGBA16F: return 17;
        case GL_R32F: return 18;
        case GL_RG32F: return 19;
        case GL_RGBA32F: return 20;
        case 0x83F0: case 0x8C4C: return 10;
        case 0x83F2: case 0x8C4E: return 11;
        case 0x83F3: case 0x8C4F: return 12;
        case 0x8C01: case 0x8A54: return 30;
        case 0x8C03: case 0x8A56: return 31;
        case 0x8C00: case 0x8A55: return 32;
        case 0x8C02: case 0x8A57: return 33;
        case 0x8D64: return 34;
        case 0x8C92: return 35;
        case 0x87EE: return 36;
        case 0x9270: return 41;
        case 0x9271: return 42;
        case 0x9272: return 43;
        case 0x9273: return 44;
        case 0x9274: return 45;
        case 0x9276: return 46;
        case 0x9278: return 47;
        case kGL_BGRA8_EXT: return 14;
        default: break;
    }
    // The lower of the two runs is returned: a texture created as format 55 is reported as 49.
    for (int i = 0; i < 6; ++i)
        if (kASTC[i] == internalFormat)
            return 48 + i;
    return 4;
}

bool IsCompressedGLESFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
        case 0x83F0: case 0x83F2: case 0x83F3: case 0x8C4C: case 0x8C4E: case 0x8C4F:
        case 0x8C00: case 0x8C01: case 0x8C02: case 0x8C03: case 0x8A54: case 0x8A55: case 0x8A56: case 0x8A57:
        case 0x87EE: case 0x8C92: case 0x8D64:
        case 0x9270: case 0x9271: case 0x9272: case 0x9273: case 0x9274: case 0x9276: case 0x9278:
            return true;
        default: break;
    }
    for (uint32_t astc : kASTC)
        if (astc == internalFormat)
            return true;
    return false;
}

// AllocateTextureStorageGLES uses this edge to decide how many levels of a mip chain are kept.
// Uncompressed formats give 1, which sets no limit on the edge, and some compressed formats need a
// larger edge when the texture is not 2D (dimension 2).
int GetMinimumBlockSize(int dimension, uint32_t internalFormat)
{
    switch (internalFormat)
    {
        case 0x8C01: case 0x8C03: case 0x8A54: case 0x8A56: return 16;
        case 0x8C00: case 0x8C02: case 0x8A55: case 0x8A57: return dimension == 2 ? 8 : 16;
        default: return IsCompressedGLESFormat(internalFormat) ? 4 : 1;
    }
}

bool CanUseTextureStorage(uint32_t internalFormat)
{
    // glTexStorage accepts sized formats only, so the alpha and luminance formats qualify only
    // when the capabilities choose their sized names.
    const bool alphaOrLuminance = internalFormat == GL_ALPHA || internalFormat == kGL_ALPHA8 ||
                                  internalFormat == GL_LUMINANCE_ALPHA || internalFormat == kGL_LUMINANCE8_ALPHA8;
    if (internalFormat == kGL_BGRA8_EXT)
        return false;
    return !alphaOrLuminance || GetGraphicsCaps().gles.useSizedAlphaLuminance;
}
