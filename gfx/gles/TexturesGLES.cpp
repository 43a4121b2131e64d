/*
 * Uploads texture data and allocates render surface textures through the GL function table, and
 * keeps the per-texture records that are reached by TextureID. An upload binds the texture, picks
 * a format the device can sample, allocates immutable storage where possible, and then sends each
 * face and level either as it is, converted or decoded in a temporary buffer. The helpers that
 * take a target act on whatever texture is bound there, so binding has to come first. Allocation
 * and level upload both test hasTextureStorage together with CanUseTextureStorage; the two tests
 * must agree, because immutable textures accept only sub-image updates.
 */
#include "gfx/gles/TexturesGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/TextureIdMap.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/gles/TextureFormatsGLES.h"
#include "render/textures/Image.h"
#include "render/textures/TextureDecompression.h"
#include "render/textures/TextureFormat.h"
#include <algorithm>
#include <cstring>

namespace
{
// A temporary pixel buffer under the temporary label, freed when it goes.
class TemporaryPixels
{
public:
    TemporaryPixels() = default;
    ~TemporaryPixels() { Release(); }
    // The object owns a raw allocation, so a copy would free the same pointer twice.
    TemporaryPixels(const TemporaryPixels&) = delete;
    TemporaryPixels& operator=(const TemporaryPixels&) = delete;

    // Returns a buffer of at least that many bytes, or null when the allocation fails. A larger
    // request frees the old block before allocating, so earlier contents are lost and earlier
    // pointers become invalid. A smaller one returns the same block, which lets the shrinking
    // levels of a mip chain share one allocation.
    uint8_t* Get(size_t size)
    {
        if (size > m_Size)
        {
            Release();
            m_Data = static_cast<uint8_t*>(QUARN_MALLOC(kMemTempAlloc, size));
            m_Size = m_Data != nullptr ? size : 0;
        }
        return m_Data;
    }
    void Release()
    {
        if (m_Data != nullptr)
            QUARN_FREE(kMemTempAlloc, m_Data);
        m_Data = nullptr;
        m_Size = 0;
    }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

GLESApi& Api() { return *GetGLESApi(); }

uint32_t TargetOf(int dimension) { return Api().GetTranslation().TextureTarget(dimension); }

// Moves the top-left width x height pixels of an image whose rows are
// fullWidth pixels long to the start of the buffer, rows packed.
void RepackTopLeft(uint8_t* pixels, int fullWidth, int width, int height, int bytesPerPixel)
{
    // Rows are already packed when the widths match. This is the usual case for levels at least as
    // wide as the format's minimum size.
    if (fullWidth == width)
        return;
    // Row 0 is already in place. Going downwards is what makes the in-place move work, as a
    // destination never lies beyond its source and so overwrites no row still to be moved; memmove
    // is needed because the two can overlap. With fullWidth 4, width 2 and 4 bytes per pixel, row
    // 1 moves from byte 16 to byte 8.
    for (int row = 1; row < height; ++row)
        std::memmove(pixels + size_t(row) * width * bytesPerPixel, pixels + size_t(row) * fullWidth * bytesPerPixel,
                     size_t(width) * bytesPerPixel);
}

// Decodes one compressed level into RGBA32 pixels of decodeWidth x
// decodeHeight; a format the decoder cannot read leaves transparent black.
bool DecodeLevel(int format, int decodeWidth, int decodeHeight, const uint8_t* source, size_t sourceSize, uint8_t* pixels)
{
    const size_t bytes = size_t(decodeWidth) * decodeHeight * 4;
    if (DecompressNativeTextureFormat(format, decodeWidth, decodeHeight, source, sourceSize, decodeWidth, decodeHeight, pixels))
        return true;
    // The buffer may hold uninitialised memory or the previous level, so it is cleared in full
    // before the caller uploads it. The false result only tells the caller to report; the upload
    // still goes ahead.
    std::memset(pixels, 0, bytes);
    return false;
}

void ReportUndecodable(int format)
{
    ReportError(LogModeWarning, __LINE__,
                "OpenGL ES device: texture format %d can neither be sampled nor decoded here; it is uploaded as transparent black",
                format);
}
}  // namespace

TextureRecordGLES* FindTextureRecordGLES(TextureID texture)
{
    if (!texture.IsValid())
        return nullptr;
    // The map stores the record's address as a 64-bit integer. A slot still holding 0 turns into a
    // null pointer, the same answer as a missing id.
    uint64_t* value = GetTextureIdMap().Find(texture.GetID());
    return value != nullptr ? reinterpret_cast<TextureRecordGLES*>(uintptr_t(*value)) : nullptr;
}

TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID texture)
{
    if (!texture.IsValid())
        return nullptr;
    uint64_t* value = GetTextureIdMap().InsertOrFind(texture.GetID());
    if (value == nullptr)
        return nullptr;
    // A value of 0 marks a slot that has no record yet, so the record is created on first use and
    // later calls return the same one.
    if (*value == 0)
        *value = uint64_t(uintptr_t(QuarnNew<TextureRecordGLES>(kMemGfxDevice)));
    return reinterpret_cast<TextureRecordGLES*>(uintptr_t(*value));
}

void RemoveTextureRecordGLES(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // The id leaves the map before the record is deleted, so no later lookup can return the freed
    // address. Record pointers that callers obtained earlier are invalid after this call.
    GetTextureIdMap().Remove(texture.GetID());
    QuarnDelete(record, kMemGfxDevice);
}

bool NeedsSoftwareDecompression(int format)
{
    const bool compressed = (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 41 && format <= 59);
    // The order of the test matters: the capability array is indexed only once the format is known
    // to lie in one of the compressed ranges, which bounds the index to 10 to 59.
    if (!compressed || GetGraphicsCaps().supportsTextureFormat[format])
        return false;
    // A true answer has a side effect, since formats 10 to 12 and 30 to 36 print a warning on the
    // call. Formats 41 to 59 return true silently.
    if (format >= 30 && format <= 33)
        PrintConsole("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (format >= 10 && format <= 12)
        PrintConsole("WARNING: DXT texture format is not supported, decompressing texture\n");
    else if (format == 34)
        PrintConsole("WARNING: ETC texture format is not supported, decompressing texture\n");
    else if (format == 35 || format == 36)
        PrintConsole("WARNING: ATC texture format is not supported, decompressing texture\n");
    return true;
}

// Picks the format that is really sent to GL. A result different from the input tells the upload
// functions that the pixels must first be decoded or converted.
int GetUploadTextureFormat(int format)
{
    if (NeedsSoftwareDecompression(format))
        return 4;
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (format)
    {
        // Both formats map to GL_RGBA4, yet their pixels are not interchangeable here: data in
        // format 2 goes through ConvertTextureImage to become 13.
        case 2: return 13;
        case 5: return 4;
        case 6: return caps.supportsTextureFormat[6] ? 6 : 4;
        case 8: return 3;
        case 14: return caps.supportsTextureFormat[14] ? 14 : 4;
        default: return format;
    }
}

// Works on the texture currently bound to the dimension's target and returns how many levels the
// caller should upload. Where immutable storage cannot be used nothing is allocated, and the full
// mipCount comes back for glTexImage calls to define.
int AllocateTextureStorageGLES(int dimension, uint32_t internalFormat, int width, int height, int depth, int mipCount)
{
    if (!GetGraphicsCaps().gles.hasTextureStorage || !CanUseTextureStorage(internalFormat))
        return mipCount;
    GLESApi& api = Api();
    const uint32_t target = TargetOf(dimension);
    GLint immutable = 0;
    api.gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    // Immutable storage can be specified only once; a second glTexStorage call on the same texture
    // is a GL error. Uploading again to an existing texture therefore reuses its storage.
    if (immutable == 1)
        return mipCount;
    int levels = mipCount;
    if (mipCount >= 2)
    {
        // The last uploaded level is not smaller than the format's blocks.
        const int block = GetMinimumBlockSize(dimension, internalFormat);
        const int blockMips = CalculateMipMapCount3D(block, block, std::max(depth, 1));
        // For a 256 x 256 texture with 9 levels and a block edge of 4, the 4 x 4 chain has 3
        // levels, so 9 - 3 + 1 = 7 are kept and the last is 4 x 4. With an edge of 16 the result
        // is 9 - 5 + 1 = 5. A chain shorter than the block's own keeps just the base level.
        levels = blockMips > mipCount ? 1 : mipCount - blockMips + 1;
    }
    if (dimension == 3)
        api.gl.glTexStorage3D(target, std::max(mipCount, 1), internalFormat, width, height, std::max(depth, 1));
    else
        api.gl.glTexStorage2D(target, std::max(mipCount, 1), internalFormat, width, height);
    // Storage is allocated for the whole mipCount, but levels past the kept ones get no data.
    // Limiting the maximum level keeps the sampler from reading them.
    if (GetGraphicsCaps().hasMipMaxLevel)
        api.gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    return levels;
}

void UploadTextureSubLevel(int dimension, uint32_t target, uint32_t internalFormat, int level, int x, int y, int width,
                           int height, int depth, const uint8_t* data)
{
    GLESApi& api = Api();
    if (IsCompressedGLESFormat(internalFormat))
    {
        // GL rejects a compressed upload whose byte count does not match the region exactly, so
        // the size is computed from the format and not taken from the caller.
        const int64_t size = CalculateImageSize(width, height, GetTextureFormatFromGLES(internalFormat));
        api.gl.glCompressedTexSubImage2D(target, level, x, y, width, height, internalFormat, GLsizei(size), data);
    }
    else if (dimension == 3)
        api.gl.glTexSubImage3D(target, level, x, y, 0, width, height, depth, GetGLESExternalFormat(internalFormat),
                               GetGLESPixelType(internalFormat), data);
    else
        api.gl.glTexSubImage2D(target, level, x, y, width, height, GetGLESExternalFormat(internalFormat),
                               GetGLESPixelType(internalFormat), data);
}

void UploadTextureLevel(int dimension, uint32_t target, int format, bool sRGB, int level, int width, int height, int depth,
                        const uint8_t* data)
{
    const uint32_t internal = GetGLESInternalFormat(format, sRGB);
    // Immutable storage already defines every level, and glTexImage calls on such a texture are
    // errors, so only the contents are replaced. In the other case the calls below define the
    // level and fill it at once.
    if (GetGraphicsCaps().gles.hasTextureStorage && CanUseTextureStorage(internal))
    {
        UploadTextureSubLevel(dimension, target, internal, level, 0, 0, width, height, depth, data);
        return;
    }
    GLESApi& api = Api();
    if (IsCompressedGLESFormat(internal))
    {
        const int64_t size = CalculateImageSize(width, height, GetTextureFormatFromGLES(internal));
        api.gl.glCompressedTexImage2D(target, level, internal, width, height, 0, GLsizei(size), data);
    }
    else if (dimension == 3)
    {
        // Without 3D texture support the level is skipped silently.
        if (GetGraphicsCaps().has3DTextures)
            api.gl.glTexImage3D(target, level, GLint(GetGLESTexImageInternalFormat(internal)), width, height, depth, 0,
                                GetGLESExternalFormat(internal), GetGLESPixelType(internal), data);
    }
    else
        api.gl.glTexImage2D(target, level, GLint(GetGLESTexImageInternalFormat(internal)), width, height, 0,
                            GetGLESExternalFormat(internal), GetGLESPixelType(internal), data);
}

void ConvertTextureImage(int sourceFormat, int destinationFormat, int width, int height, int depth, const uint8_t* source,
                         uint8_t* destination)
{
    const int sourceRow = int(GetRowBytesFromWidthAndFormat(width, sourceFormat));
    const int destinationRow = int(GetRowBytesFromWidthAndFormat(width, destinationFormat));
    // The blit handles one 2D image at a time, so a volume is converted slice by slice. Slices lie
    // back to back with packed rows in both buffers, and a depth of 0 counts as one slice.
    for (int slice = 0; slice < std::max(depth, 1); ++slice)
    {
        // ImageReference takes a writable pointer, hence the cast; the source serves only as the
        // input of the copy.
        const ImageReference from(width, height, sourceRow, sourceFormat,
                                  const_cast<uint8_t*>(source) + size_t(slice) * sourceRow * height);
        const ImageReference to(width, height, destinationRow, destinationFormat,
                                destination + size_t(slice) * destinationRow * height);
        ImageReference::BlitSameSize(from, to, ImageReference::kBlitCopy);
    }
}

// Returns the number of source bytes used by the levels sent, which can be less than dataSize when
// the tail of a mip chain is dropped or an upload stops early. Levels sent before a failure stay
// in the texture.
size_t UploadTextureGLES(GfxDeviceGLES& device, uint32_t texture, int dimension, int format, const uint8_t* data,
                         size_t dataSize, size_t faceSize, int width, int height, int depth, int mipCount, int colorSpace)
{
    if (dimension < 2 || dimension > 4 || data == nullptr)
        return 0;
    mipCount = std::max(mipCount, 1);
    // 1.
    device.BindTextureGLES(texture, dimension, 0, 4);
    const bool sRGB = colorSpace == 1 || colorSpace == 2;
    // 2.
    const int uploadFormat = GetUploadTextureFormat(format);
    // When this is true, uploadFormat is 4. The storage made from internal then matches the RGBA32
    // pixels that the decoding branch sends.
    const bool decompress = NeedsSoftwareDecompression(format);
    const uint32_t internal = GetGLESInternalFormat(uploadFormat, sRGB);
    const int levels = AllocateTextureStorageGLES(dimension, internal, width, height, depth, mipCount);

    // 3.
    const int faces = dimension == 4 ? 6 : 1;
    const int minimum = GetMinimumTextureSizeForFormat(format);
    size_t consumed = 0;
    bool undecodableReported = false;
    for (int face = 0; face < faces; ++face)
    {
        TemporaryPixels temporary;
        // Each face starts at a multiple of faceSize and not where the previous one stopped.
        // Levels dropped at the end of one face's chain therefore do not shift the next face.
        const size_t faceStart = size_t(face) * faceSize;
        size_t offset = faceStart;
        const uint32_t target = dimension == 4 ? uint32_t(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : TargetOf(dimension);
        for (int level = 0; level < levels; ++level)
        {
            // Shifting a 32-bit int by 32 or more is undefined in C++, so the shift is capped. The
            // maximum with 1 below keeps the smaller edges of non-square textures valid: 8 x 2 at
            // level 2 is 2 x 1.
            const int shift = std::min(level, 31);
            const int w = std::max(width >> shift, 1);
            const int h = std::max(height >> shift, 1);
            const int d = std::max(depth >> shift, 1);
            const int64_t levelSize = CalculateImageSize(w, h, format);
            const int64_t sourceSize = int64_t(d) * levelSize;
            // Testing offset against dataSize first keeps the unsigned subtraction from wrapping
            // round to a huge value, which would let the last comparison pass.
            if (levelSize <= 0 || offset > dataSize || uint64_t(sourceSize) > dataSize - offset)
            {
                // The data ends before this level: never read past it.
                ReportError(LogModeError, __LINE__,
                            "OpenGL ES device: texture data of %zu bytes ends before level %d of face %d", dataSize, level, face);
                return consumed;
            }
            const uint8_t* source = data + offset;
            if (decompress)
            {
                // Block decoders write whole blocks, so a small level needs a larger buffer than
                // its own size. With a minimum of 4, a 1 x 1 level is decoded as 4 x 4 into 64
                // bytes, and RepackTopLeft then keeps its single pixel.
                const int decodeWidth = std::max(w, minimum);
                const int decodeHeight = std::max(h, minimum);
                uint8_t* pixels = temporary.Get(size_t(decodeWidth) * decodeHeight * 4);
                if (pixels == nullptr)
                    return consumed;
                // The flag lives outside both loops, so an undecodable format is reported once per
                // upload and not for each level and face.
                if (!DecodeLevel(format, decodeWidth, decodeHeight, source, size_t(levelSize), pixels) && !undecodableReported)
                {
                    ReportUndecodable(format);
                    undecodableReported = true;
                }
                if (format == 11 || format == 12)
                {
                    for (size_t i = 0; i < size_t(decodeWidth) * decodeHeight; ++i)
                        std::reverse(pixels + i * 4, pixels + i * 4 + 4);
                }
                // Only the level's own pixels, from the top-left of the decoded block.
                RepackTopLeft(pixels, decodeWidth, w, h, 4);
                UploadTextureLevel(dimension, target, 4, sRGB, level, w, h, 1, pixels);
            }
            else if (uploadFormat == format)
                UploadTextureLevel(dimension, target, format, sRGB, level, w, h, d, source);
            else
            {
                const size_t size = size_t(GetRowBytesFromWidthAndFormat(w, uploadFormat)) * h * d;
                uint8_t* converted = temporary.Get(size);
                if (converted == nullptr)
                    return consumed;
                ConvertTextureImage(format, uploadFormat, w, h, d, source, converted);
                UploadTextureLevel(dimension, target, uploadFormat, sRGB, level, w, h, d, converted);
            }
            // The offset advances by the size in the source format, whatever size the converted or
            // decoded pixels had.
            offset += size_t(sourceSize);
            consumed += size_t(sourceSize);
        }
    }
    // 4.
    return consumed;
}

// Replaces a region of a 2D level that must already exist. Nothing is allocated here, and the
// format and colour space should lead to the same internal format as the one the texture was
// created with.
void UploadTextureSubData2DGLES(GfxDeviceGLES& device, uint32_t texture, int level, int x, int y, int width, int height,
                                int format, const uint8_t* data, size_t dataSize, int colorSpace)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return;
    const bool sRGB = colorSpace == 1 || colorSpace == 2;
    const int uploadFormat = GetUploadTextureFormat(format);
    const uint32_t internal = GetGLESInternalFormat(uploadFormat, sRGB);
    device.BindTextureGLES(texture, 2, 0, 4);
    const int64_t sourceSize = CalculateImageSize(width, height, format);
    if (sourceSize <= 0 || uint64_t(sourceSize) > dataSize)
    {
        ReportError(LogModeError, __LINE__, "OpenGL ES device: %zu bytes do not hold a %d x %d region of texture format %d",
                    dataSize, width, height, format);
        return;
    }
    if (uploadFormat == format)
    {
        UploadTextureSubLevel(2, GL_TEXTURE_2D, internal, level, x, y, width, height, 1, data);
        return;
    }
    const int minimum = GetMinimumTextureSizeForFormat(format);
    const int bufferWidth = std::max(width, minimum);
    const int bufferHeight = std::max(height, minimum);
    TemporaryPixels temporary;
    const int bytesPerPixel = GetBytesFromTextureFormat(uploadFormat);
    // At least 4 bytes per pixel are reserved because decoded blocks are RGBA32, while a converted
    // format may need fewer or more. The minimum edges leave room for whole blocks when the region
    // is smaller than one.
    uint8_t* pixels = temporary.Get(size_t(bufferWidth) * bufferHeight * std::max(bytesPerPixel, 4));
    if (pixels == nullptr)
        return;
    // Compressed data gets this far only when the device cannot sample it, since a supported
    // format is uploaded unchanged above.
    if (IsCompressedTextureFormat(format))
    {
        if (!DecodeLevel(format, bufferWidth, bufferHeight, data, size_t(sourceSize), pixels))
            ReportUndecodable(format);
        RepackTopLeft(pixels, bufferWidth, width, height, 4);
    }
    else
        ConvertTextureImage(format, uploadFormat, width, height, 1, data, pixels);
    UploadTextureSubLevel(2, GL_TEXTURE_2D, internal, level, x, y, width, height, 1, pixels);
}

// Allocates a surface without contents for the texture that the caller has bound. With immutable
// storage the first call below creates the whole mip chain; otherwise level 0 is defined here with
// null data and the remaining levels follow from glGenerateMipmap.
void AllocateRenderSurfaceTexture(int dimension, uint32_t internalFormat, int width, int height, int depth, bool mipmapped,
                                  int samples)
{
    const int mipCount = mipmapped ? CalculateMipMapCount3D(width, height, std::max(depth, 1)) : 1;
    AllocateTextureStorageGLES(dimension, internalFormat, width, height, depth, mipCount);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.gles.hasTextureStorage && CanUseTextureStorage(internalFormat))
        return;
    GLESApi& api = Api();
    const GLint texImageFormat = GLint(GetGLESTexImageInternalFormat(internalFormat));
    const uint32_t format = GetGLESExternalFormat(internalFormat);
    const uint32_t type = GetGLESPixelType(internalFormat);
    if (dimension == 4)
    {
        // glTexImage2D defines a single cube face per call, unlike glTexStorage2D, which allocates
        // all six at once.
        for (int face = 0; face < 6; ++face)
            api.gl.glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, texImageFormat, width, height, 0, format, type,
                                nullptr);
    }
    else if (dimension == 3)
    {
        // The entry point is null on contexts that lack 3D textures, and the surface then stays
        // unallocated.
        if (api.gl.glTexImage3D != nullptr)
            api.gl.glTexImage3D(GL_TEXTURE_3D, 0, texImageFormat, width, height, std::max(depth, 1), 0, format, type, nullptr);
    }
    else if (samples > 1 && caps.gles.hasTextureMultisample && api.gl.glTexStorage2DMultisample != nullptr)
        api.gl.glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, internalFormat, width, height, GL_TRUE);
    else
        api.gl.glTexImage2D(GL_TEXTURE_2D, 0, texImageFormat, width, height, 0, format, type, nullptr);
    if (mipmapped)
        api.gl.glGenerateMipmap(TargetOf(dimension));
}
