// Textures, samplers, render surfaces and read-back of the Metal device.
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/TextureIdMap.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "gfx/metal/NativeTexturePool.h"
#include "render/textures/Image.h"
#include "render/textures/TextureFormat.h"
#include <algorithm>
#include <vector>

namespace
{
// What a texture id names on the Metal device.
struct NativeTextureMetal
{
    mtl::Ref<mtl::Texture> texture;
    // Fills the low 32 bits of the sampler key and stays 0, so the filter mode begins at bit 32.
    uint32_t zero = 0;
    // The sampler key: the zero word above and these four bytes.
    uint8_t filterMode = 0; // 0 point, 1 bilinear, 2 trilinear
    uint8_t wrapMode = 0;   // 0 repeat, 1 clamp
    uint8_t anisoLevel = 0;
    uint8_t flags = 0;      // bit 0 set by SetTextureParams; 2 when registered as native
};
// The texture reference takes 8 bytes, the zero word 4 and the four small fields 4, which makes
// 16. A further field would run into the next record of the pool block.
static_assert(sizeof(NativeTextureMetal) == NativeTexturePool::kRecordSize, "a record fills one pool slot");

// The id map holds each record's address as a 64-bit integer. The result is null for an invalid id
// and for an id that has no entry.
NativeTextureMetal* FindRecord(TextureID id)
{
    if (!id.IsValid())
        return nullptr;
    uint64_t* value = GetTextureIdMap().Find(id.GetID());
    return value != nullptr ? reinterpret_cast<NativeTextureMetal*>(*value) : nullptr;
}

// Releases the record's texture and returns its slot to the pool.
void FreeRecord(NativeTextureMetal* record)
{
    // The destructor has to run first, because Deallocate writes its free-list link over the
    // record's first byte, which is part of the texture reference. The id map is not touched here,
    // so a caller whose record is already mapped must remove the entry as well.
    record->~NativeTextureMetal();
    GetNativeTexturePool().Deallocate(record);
}

mtl::PixelFormat Srgb(mtl::PixelFormat linear, mtl::PixelFormat srgb, bool wantSrgb) { return wantSrgb ? srgb : linear; }

// The Metal pixel format of an engine texture format and the format the data
// must be converted to first (the same format when none is needed).
mtl::PixelFormat GetMetalTextureFormat(int format, bool srgb, int* uploadFormat)
{
    using namespace mtl;
    *uploadFormat = format;
    // uploadFormat already equals format here. The cases that change it make UploadTextureImpl
    // convert the data: format 3, for example, is stored as RGBA8 and its pixels are first
    // converted to format 4.
    switch (format)
    {
    case 1: return PixelFormatA8Unorm;
    case 2: *uploadFormat = 13; return PixelFormatABGR4Unorm;
    case 13: return PixelFormatABGR4Unorm;
    case 3: case 5: case 8: *uploadFormat = 4; return Srgb(PixelFormatRGBA8Unorm, PixelFormatRGBA8Unorm_sRGB, srgb);
    case 4: return Srgb(PixelFormatRGBA8Unorm, PixelFormatRGBA8Unorm_sRGB, srgb);
    case 6: case 20: return PixelFormatRGBA32Float;
    case 7: return PixelFormatB5G6R5Unorm;
    case 9: return PixelFormatR16Unorm;
    case 14: return Srgb(PixelFormatBGRA8Unorm, PixelFormatBGRA8Unorm_sRGB, srgb);
    case 15: return PixelFormatR16Float;
    case 16: return PixelFormatRG16Float;
    case 17: return PixelFormatRGBA16Float;
    case 18: return PixelFormatR32Float;
    case 19: return PixelFormatRG32Float;
    case 30: return Srgb(PixelFormatPVRTC_RGB_2BPP, PixelFormatPVRTC_RGB_2BPP_sRGB, srgb);
    case 31: return Srgb(PixelFormatPVRTC_RGBA_2BPP, PixelFormatPVRTC_RGBA_2BPP_sRGB, srgb);
    case 32: return Srgb(PixelFormatPVRTC_RGB_4BPP, PixelFormatPVRTC_RGB_4BPP_sRGB, srgb);
    case 33: return Srgb(PixelFormatPVRTC_RGBA_4BPP, PixelFormatPVRTC_RGBA_4BPP_sRGB, srgb);
    case 41: return PixelFormatEAC_R11Unorm;
    case 42: return PixelFormatEAC_R11Snorm;
    case 43: return PixelFormatEAC_RG11Unorm;
    case 44: return PixelFormatEAC_RG11Snorm;
    case 45: return Srgb(PixelFormatETC2_RGB8, PixelFormatETC2_RGB8_sRGB, srgb);
    case 46: return Srgb(PixelFormatETC2_RGB8A1, PixelFormatETC2_RGB8A1_sRGB, srgb);
    case 47: return Srgb(PixelFormatEAC_RGBA8, PixelFormatEAC_RGBA8_sRGB, srgb);
    default: return PixelFormatInvalid;
    }
}

// These numbers are a different set from those in GetMetalTextureFormat: 4 means B5G6R5 here but
// RGBA8 there, so a format number must not be passed from one function to the other. The srgb flag
// matters just for the cases that go through Srgb.
mtl::PixelFormat GetMetalRenderTextureFormat(int format, bool srgb)
{
    using namespace mtl;
    switch (format)
    {
    case 0: case 20: return Srgb(PixelFormatBGRA8Unorm, PixelFormatBGRA8Unorm_sRGB, srgb);
    case 2: return PixelFormatRGBA16Float;
    case 4: return PixelFormatB5G6R5Unorm;
    case 5: return PixelFormatABGR4Unorm;
    case 6: return PixelFormatBGR5A1Unorm;
    case 7: return Srgb(PixelFormatRGBA8Unorm, PixelFormatRGBA8Unorm_sRGB, srgb);
    case 8: return PixelFormatRGB10A2Unorm;
    case 9: return PixelFormatRG11B10Float;
    case 11: return PixelFormatRGBA32Float;
    case 12: return PixelFormatRG32Float;
    case 13: return PixelFormatRG16Float;
    case 14: return PixelFormatR32Float;
    case 15: return PixelFormatR16Float;
    case 16: return Srgb(PixelFormatR8Unorm, PixelFormatR8Unorm_sRGB, srgb);
    case 17: return PixelFormatRGBA32Sint;
    case 18: return PixelFormatRG32Sint;
    case 19: return PixelFormatR32Sint;
    default: return PixelFormatInvalid;
    }
}

// Counts the levels down to 1x1 by halving the longer edge: 256x64 gives 9 and 1x1 gives 1.
int MipCount(int width, int height)
{
    int count = 1;
    for (int e = std::max(width, height); e > 1; e >>= 1)
        ++count;
    return count;
}

bool IsPVRTCUpload(int format) { return format >= 30 && format <= 33; }
} // namespace

// ---------------------------------------------------------------- texture records

void GfxDeviceMetal::SetNativeTextureImpl(TextureID id, mtl::Texture* texture, bool native)
{
    if (!id.IsValid())
        return;
    // An id that already has a record keeps it, along with its filter, wrap and anisotropy
    // settings, and just the texture is exchanged. This lets an upload replace a texture without
    // the parameters being set again.
    if (NativeTextureMetal* record = FindRecord(id))
    {
        record->texture = texture;
        return;
    }
    void* storage = GetNativeTexturePool().Allocate();
    if (storage == nullptr)
        return;
    // The pool's storage is raw and still holds a free-list link, so the record must be
    // constructed before its texture is assigned. Construction also zeroes the fields that make up
    // the sampler key.
    NativeTextureMetal* record = new (storage) NativeTextureMetal();
    record->texture = texture;
    record->flags = native ? 2 : 0;
    uint64_t* slot = GetTextureIdMap().InsertOrFind(id.GetID());
    // Without a map entry nothing could find the record again, so it goes straight back to the
    // pool.
    if (slot == nullptr)
    {
        FreeRecord(record);
        return;
    }
    *slot = reinterpret_cast<uint64_t>(record);
}

void GfxDeviceMetal::RemoveNativeTexture(TextureID id)
{
    // Both steps are needed. An entry left in the map would point at a pool slot that the next
    // Allocate may give to another texture.
    if (NativeTextureMetal* record = FindRecord(id))
        FreeRecord(record);
    if (id.IsValid())
        GetTextureIdMap().Remove(id.GetID());
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    SetNativeTextureImpl(texture, reinterpret_cast<mtl::Texture*>(nativeTexture), false);
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture) { RemoveNativeTexture(texture); }
void GfxDeviceMetal::DeleteTexture(TextureID texture) { RemoveNativeTexture(texture); }

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    NativeTextureMetal* record = FindRecord(texture);
    return record != nullptr ? record->texture.get() : nullptr;
}

mtl::Texture* GfxDeviceMetal::GetTexture(TextureID texture) const
{
    NativeTextureMetal* record = FindRecord(texture);
    return record != nullptr ? record->texture.get() : nullptr;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (mtl::Texture* t = GetTexture(texture))
        t->label = name != nullptr ? name : "";
}

// ---------------------------------------------------------------- samplers and binding

mtl::SamplerState* GfxDeviceMetal::GetSamplerState(uint64_t key)
{
    // Samplers are made once per key and kept in m_Samplers. A failed creation is not stored, so
    // the next bind with that key tries again.
    auto it = m_Samplers.find(key);
    if (it != m_Samplers.end())
        return it->second.get();
    // Undoes the packing in BindTextureAndSampler, so the shifts in both places must agree. Filter
    // 2, wrap 1 and anisotropy 4 with no flags make the key 0x0004010200000000, which unpacks to
    // the same three values.
    const uint8_t filter = uint8_t(key >> 32), wrap = uint8_t(key >> 40), aniso = uint8_t(key >> 48);
    // Index 9 is kClassSamplerDescriptor in MetalClass, so reordering that enum would break this
    // lookup.
    mtl::Ref<mtl::SamplerDescriptor> d = m_Classes[9] != nullptr ? m_Classes[9]->make<mtl::SamplerDescriptor>()
                                                                 : mtl::Ref<mtl::SamplerDescriptor>();
    if (!d)
        return nullptr;
    // Bilinear and trilinear filter alike within a level. They differ in the next statement, where
    // trilinear alone blends between two mip levels.
    d->minFilter = d->magFilter = filter == 0 ? mtl::SamplerMinMagFilterNearest : mtl::SamplerMinMagFilterLinear;
    d->mipFilter = filter == 2 ? mtl::SamplerMipFilterLinear : mtl::SamplerMipFilterNearest;
    // Metal accepts 1 to 16 here. Zero leaves the descriptor's default in place, and larger values
    // are cut to 16.
    if (aniso != 0)
        d->maxAnisotropy = std::min<int>(aniso, 16);
    d->rAddressMode = d->tAddressMode = d->sAddressMode =
        wrap == 0 ? mtl::SamplerAddressModeRepeat : mtl::SamplerAddressModeClampToEdge;
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", int(filter), int(wrap));
    d->label = label;
    mtl::Ref<mtl::SamplerState> state = m_Device->newSamplerStateWithDescriptor(d.get());
    if (!state)
    {
        ReportError(LogModeError, __LINE__, "Metal: could not create sampler state %s", label);
        return nullptr;
    }
    return m_Samplers.emplace(key, state).first->second.get();
}

bool GfxDeviceMetal::BindTextureAndSampler(ShaderType stage, int unit, int samplerUnit, TextureID texture)
{
    // An id without a record returns false, which keeps SetTexture from noting it as bound.
    NativeTextureMetal* record = FindRecord(texture);
    if (record == nullptr)
        return false;
    // Each one-byte field is widened before its shift, since shifting a plain int by 32 or more is
    // undefined.
    const uint64_t key = uint64_t(record->zero) | uint64_t(record->filterMode) << 32 |
                         uint64_t(record->wrapMode) << 40 | uint64_t(record->anisoLevel) << 48 |
                         uint64_t(record->flags) << 56;
    mtl::SamplerState* sampler = GetSamplerState(key);
    if (m_Encoder)
    {
        if (stage == kShaderFragment)
        {
            m_Encoder->setFragmentTexture(record->texture.get(), unit);
            m_Encoder->setFragmentSamplerState(sampler, samplerUnit);
        }
        else if (stage == kShaderVertex)
        {
            m_Encoder->setVertexTexture(record->texture.get(), unit);
            m_Encoder->setVertexSamplerState(sampler, samplerUnit);
        }
    }
    return true;
}

void GfxDeviceMetal::SetTexture(ShaderType stage, int unit, int samplerUnit, TextureID texture, int, float)
{
    // Stage and unit index m_BoundTextures below, so they are checked before it is read.
    if (stage < 0 || stage >= kShaderTypeCount || unit < 0 || unit >= 32)
        return;
    // A texture already noted for this stage and unit is not bound again. After a failed bind the
    // note keeps its old value, so the same request is tried again next time.
    if (m_BoundTextures[stage][unit] != texture && BindTextureAndSampler(stage, unit, samplerUnit, texture))
        m_BoundTextures[stage][unit] = texture;
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, int, int filterMode, int wrapMode, int anisoLevel,
                                      bool hasMipMaps, int)
{
    // The settings are just written to the record; the matching sampler is looked up or made when
    // the texture is next bound. An id without a record is ignored, so the texture has to be
    // registered or uploaded first.
    if (NativeTextureMetal* record = FindRecord(texture))
    {
        record->filterMode = uint8_t(filterMode);
        record->wrapMode = uint8_t(wrapMode);
        record->anisoLevel = uint8_t(anisoLevel);
        // Changes bit 0 alone, so the mark for a native texture in bit 1 survives.
        record->flags = hasMipMaps ? (record->flags | 1) : (record->flags & ~1);
    }
}

// ---------------------------------------------------------------- uploads

void GfxDeviceMetal::UploadTextureImpl(TextureID id, int kind, int format, const uint8_t* data, size_t dataSize,
                                       size_t sliceSize, int width, int height, int depth, int mipCount, int colorSpace)
{
    // A kind of 4 means a cube and 3 a volume; other values make a plain 2D texture. The data
    // holds the levels of a slice one after another, largest first.
    if (data == nullptr || width <= 0 || height <= 0)
        return;
    int uploadFormat = format;
    const mtl::PixelFormat pixelFormat = GetMetalTextureFormat(format, colorSpace == 1, &uploadFormat);
    // The mip chain stops at the smallest edge the format allows. With a minimum of 4, MipCount
    // gives 3 and two levels are dropped, so a 256x256 texture with 9 levels keeps 7 and ends at
    // 4x4. With a minimum of 16 it keeps 5. At least one level is kept.
    const int minEdge = kind == 4 && (uploadFormat == 32 || uploadFormat == 33) ? 16 : GetMinimumTextureSizeForFormat(uploadFormat);
    const int m = MipCount(minEdge, minEdge);
    const int levels = mipCount > m - 1 ? mipCount - (m - 1) : 1;
    const int slices = kind == 4 ? 6 : 1;

    // An existing texture of another size, format or level count is replaced,
    // never written past.
    mtl::Texture* texture = GetTexture(id);
    // The last test compares cube with cube, so a change in either direction, from cube to 2D or
    // from 2D to cube, also forces a new texture.
    if (texture != nullptr &&
        (texture->width() != width || texture->height() != height || texture->pixelFormat() != pixelFormat ||
         texture->mipmapLevelCount() != levels || (kind == 3 && texture->depth() != depth) ||
         (kind == 4) != (texture->textureType() == mtl::TextureTypeCube)))
        texture = nullptr;
    if (texture == nullptr)
    {
        // Index 13 is kClassTextureDescriptor in MetalClass. If the class was not found, the
        // descriptor stays empty and the code ends in the same error path as a failed creation.
        mtl::Ref<mtl::TextureDescriptor> d = m_Classes[13] != nullptr ? m_Classes[13]->make<mtl::TextureDescriptor>()
                                                                      : mtl::Ref<mtl::TextureDescriptor>();
        mtl::Ref<mtl::Texture> created;
        if (d)
        {
            d->textureType = kind == 3 ? mtl::TextureType3D : kind == 4 ? mtl::TextureTypeCube : mtl::TextureType2D;
            d->width = width;
            d->height = height;
            d->depth = depth;
            d->pixelFormat = pixelFormat;
            d->arrayLength = 1;
            d->mipmapLevelCount = levels;
            created = m_Device->newTextureWithDescriptor(d.get());
        }
        if (!created)
        {
            ReportError(LogModeError, __LINE__, "Metal: could not create a %ix%i texture of format %i", width, height, format);
            // The id may still name the old texture, whose size or format no longer matches, so
            // its record is dropped too.
            RemoveNativeTexture(id);
            return;
        }
        SetNativeTextureImpl(id, created.get(), false);
        texture = created.get();
    }

    const bool convert = uploadFormat != format;
    for (int i = 0; i < slices; ++i)
    {
        // Every cube face starts at its own offset, so the data of levels left out above is
        // skipped. The other kinds have a single slice, starting at 0.
        const uint8_t* src = data + size_t(i) * sliceSize;
        std::vector<uint8_t> converted;
        // Sized for level 0, the largest, and reused for the smaller levels and for each depth
        // layer.
        if (convert)
            converted.resize(size_t(CalculateImageSize(width, height, uploadFormat)) + GetImagePadding());
        for (int u = 0; u < levels; ++u)
        {
            // Edges halve per level but stop at 1: level 7 of a 256x64 texture is 2x1.
            const int w = std::max(1, width >> u), h = std::max(1, height >> u);
            const int d = kind == 3 ? std::max(1, depth >> u) : 1;
            // Measured in the source format, because src walks through the unconverted data.
            const size_t srcImage = size_t(CalculateImageSize(w, h, format));
            // The layers of a volume level lie one after another and are uploaded singly, each at
            // its own z.
            for (int z = 0; z < d; ++z)
            {
                // Checked before each image, so nothing is read past the end of the data. The
                // levels uploaded before this point stay in the texture.
                if (src + srcImage > data + dataSize)
                {
                    ReportError(LogModeError, __LINE__, "Metal: texture data ends before level %i", u);
                    return;
                }
                const uint8_t* bytes = src;
                if (convert)
                {
                    // The cast is needed because ImageReference takes a writable pointer; this one
                    // serves just as the source of the blit.
                    ImageReference from(w, h, int(GetRowBytesFromWidthAndFormat(w, format)), format, const_cast<uint8_t*>(src));
                    ImageReference to(w, h, int(GetRowBytesFromWidthAndFormat(w, uploadFormat)), uploadFormat, converted.data());
                    ImageReference::BlitSameSize(from, to, ImageReference::kBlitCopy);
                    bytes = converted.data();
                }
                // Metal requires a row and image stride of 0 for PVRTC data, which is not laid out
                // in rows.
                const bool pvrtc = IsPVRTCUpload(uploadFormat);
                texture->replaceRegion(mtl::Region{{0, 0, z}, {w, h, 1}}, u, i, bytes,
                                       pvrtc ? 0 : size_t(CalculateImageSize(w, 1, uploadFormat)),
                                       pvrtc ? 0 : size_t(CalculateImageSize(w, h, uploadFormat)));
                src += srcImage;
            }
        }
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                     int height, int format, int mipCount, uint32_t, int, int colorSpace)
{
    if (width != 0 && height != 0)
        UploadTextureImpl(texture, dimension, format, data, dataSize, 0, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize,
                                       int size, int format, int mipCount, uint32_t, int colorSpace)
{
    // faceDataSize is the distance from one cube face to the next, not the size of a single level.
    UploadTextureImpl(texture, 4, format, data, dataSize, size_t(faceDataSize), size, size, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                     int depth, int format, int mipCount, uint32_t)
{
    // Passing 0 for the colour space means that volume textures get the linear pixel format.
    UploadTextureImpl(texture, 3, format, data, dataSize, 0, width, height, depth, mipCount, 0);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel,
                                            int x, int y, int width, int height, int format, int)
{
    mtl::Texture* t = GetTexture(texture);
    if (t == nullptr || data == nullptr)
        return;
    // The pixels go into the texture unconverted, so the caller has to supply them in the layout
    // the texture is stored in.
    const size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(width, format));
    // replaceRegion stands last in the condition, so it runs just when the level, the rectangle
    // and the data size have passed. A failure of the call itself is reported by the same message.
    if (mipLevel < 0 || mipLevel >= t->mipmapLevelCount() || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        x + width > t->levelWidth(mipLevel) || y + height > t->levelHeight(mipLevel) || rowBytes * height > dataSize ||
        !t->replaceRegion(mtl::Region::Make2D(x, y, width, height), mipLevel, data, rowBytes))
        ReportError(LogModeError, __LINE__, "Metal: sub-image %i,%i %ix%i does not fit level %i of the texture", x, y,
                    width, height, mipLevel);
}

// ---------------------------------------------------------------- render surfaces

RenderSurfaceMetal* GfxDeviceMetal::CreateSurfaceRecord(bool color, TextureID texture, int width, int height,
                                                        int samples, uint32_t flags)
{
    RenderSurfaceMetal* s = QuarnNew<RenderSurfaceMetal>(kMemGfxDevice);
    s->colorSurface = color;
    s->width = width;
    s->height = height;
    // A surface without storage keeps neither the texture id nor the other flags. The create
    // functions then make no texture for it, and DestroyRenderSurface leaves the id's record
    // alone.
    if (flags & RenderSurfaceMetal::kFlagNoStorage)
    {
        s->samples = 1;
        s->flags = RenderSurfaceMetal::kFlagNoStorage;
        return s;
    }
    // Requests outside 1 to 4 are pulled into that range: 0 becomes 1 and 8 becomes 4.
    s->samples = std::clamp(samples, 1, 4);
    s->flags = flags;
    s->textureID = texture;
    return s;
}

mtl::Ref<mtl::TextureDescriptor> GfxDeviceMetal::CreateSurfaceTexture(RenderSurfaceMetal& s, int dimension,
                                                                       mtl::PixelFormat format)
{
    mtl::Ref<mtl::TextureDescriptor> d = m_Classes[13] != nullptr ? m_Classes[13]->make<mtl::TextureDescriptor>()
                                                                  : mtl::Ref<mtl::TextureDescriptor>();
    // The descriptor is returned so that callers can copy it for a second texture of the same
    // size. An empty result means that no descriptor could be made; a failed texture still returns
    // its descriptor and leaves s.texture empty.
    if (!d)
        return d;
    d->textureType = dimension == 4 ? mtl::TextureTypeCube
                     : s.samples <= 1 ? mtl::TextureType2D
                                      : mtl::TextureType2DMultisample;
    d->width = s.width;
    d->height = s.height;
    d->depth = 1;
    d->pixelFormat = format;
    d->arrayLength = 1;
    // A full chain down to 1x1 when the surface is mipmapped: 512x256 gets 10 levels.
    d->mipmapLevelCount = (s.flags & RenderSurfaceMetal::kFlagMipmapped) ? MipCount(s.width, s.height) : 1;
    d->sampleCount = std::min(s.samples, 4);
    // Once created, the texture is also registered under the surface's id, if it has one, so
    // shaders can sample it through SetTexture.
    s.texture = m_Device->newTextureWithDescriptor(d.get());
    if (!s.texture)
        ReportError(LogModeError, __LINE__, "Metal: could not create a %ix%i render surface", s.width, s.height);
    else if (s.textureID.IsValid())
        SetNativeTextureImpl(s.textureID, s.texture.get(), false);
    return d;
}

RenderSurfaceHandle GfxDeviceMetal::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                             int, int dimension, int colorFormat, uint32_t createFlags)
{
    RenderSurfaceMetal* s = CreateSurfaceRecord(true, texture, width, height, samples, createFlags);
    s->format = colorFormat;
    if (!(s->flags & RenderSurfaceMetal::kFlagNoStorage))
    {
        const mtl::PixelFormat format =
            GetMetalRenderTextureFormat(colorFormat, (createFlags & RenderSurfaceMetal::kFlagSRGB) != 0);
        mtl::Ref<mtl::TextureDescriptor> d = CreateSurfaceTexture(*s, dimension, format);
        // A multisampled surface gets a second, single-sample texture of the same size and format.
        // ReadbackSurface and ResolveColorSurface take their pixels from it.
        if (d && s->samples > 1)
        {
            mtl::Ref<mtl::TextureDescriptor> single = d->copy();
            single->sampleCount = 1;
            single->textureType = mtl::TextureType2D;
            s->secondTexture = m_Device->newTextureWithDescriptor(single.get());
            if (!s->secondTexture)
                ReportError(LogModeError, __LINE__, "Metal: could not create a resolve texture");
        }
    }
    return RenderSurfaceHandle(s);
}

RenderSurfaceHandle GfxDeviceMetal::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                             int dimension, int depthFormat, uint32_t createFlags)
{
    RenderSurfaceMetal* s = CreateSurfaceRecord(false, texture, width, height, samples, createFlags);
    s->format = depthFormat;
    if (!(s->flags & RenderSurfaceMetal::kFlagNoStorage))
    {
        // Formats 1 and 2 both store depth as 32-bit float; they differ in the stencil texture
        // made below.
        const mtl::PixelFormat format = depthFormat != 0 ? mtl::PixelFormatDepth32Float : mtl::PixelFormatInvalid;
        mtl::Ref<mtl::TextureDescriptor> d = CreateSurfaceTexture(*s, dimension, format);
        // Depth32Float has no stencil bits, so format 2 keeps stencil in a texture of its own. For
        // a depth surface secondTexture is therefore the stencil, while for a colour surface it is
        // the resolve target. The copied descriptor keeps the sample count, which has to match
        // between the attachments of a pass.
        if (d && depthFormat == 2)
        {
            mtl::Ref<mtl::TextureDescriptor> stencil = d->copy();
            stencil->pixelFormat = mtl::PixelFormatStencil8;
            s->secondTexture = m_Device->newTextureWithDescriptor(stencil.get());
            if (!s->secondTexture)
                ReportError(LogModeError, __LINE__, "Metal: could not create a stencil texture");
        }
    }
    return RenderSurfaceHandle(s);
}

void GfxDeviceMetal::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface.object);
    // Back-buffer surfaces are not destroyed here, and the caller's handle is left as it was.
    if (s == nullptr || s->backBuffer)
        return;
    // The current setup may still point at this surface, so those pointers are cleared before the
    // record is deleted. The id's record is removed next, while s->textureID can still be read.
    ForgetSurface(s);
    if (s->textureID.IsValid())
        RemoveNativeTexture(s->textureID);
    QuarnDelete(s, kMemGfxDevice);
    surface.Reset();
}

void GfxDeviceMetal::ForgetSurface(const RenderSurfaceMetal* s)
{
    // A bound surface is forgotten so that no pass opens on a freed record.
    for (RenderSurfaceMetal*& c : m_Setup.color)
        if (c == s)
            c = nullptr;
    if (m_Setup.depth == s)
        m_Setup.depth = nullptr;
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface.object);
    if (s == nullptr || (s->flags & RenderSurfaceMetal::kFlagNoStorage))
        return;
    for (mtl::Texture* t : {s->texture.get(), s->secondTexture.get()})
        if (t != nullptr)
            t->label = name != nullptr ? name : "";
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    RenderSurfaceMetal* src = static_cast<RenderSurfaceMetal*>(source.object);
    RenderSurfaceMetal* dst = static_cast<RenderSurfaceMetal*>(destination.object);
    // Single-sample colour surfaces have no second texture, so for them the call does nothing.
    if (src == nullptr || dst == nullptr || !src->secondTexture)
        return;
    // No pixels are copied: the destination takes over a reference to the source's resolve
    // texture. Its id is then pointed at the same texture, so sampling by id agrees with the
    // surface.
    dst->texture = src->secondTexture;
    SetNativeTextureImpl(dst->textureID, dst->texture.get(), false);
}

// ---------------------------------------------------------------- read-back

void GfxDeviceMetal::ClearLoadFlagsForReadback()
{
    // The flag is held both on the surface and in m_Setup, and the two are cleared together. Of
    // the colour targets just the first is touched.
    if (m_Setup.depth != nullptr)
        m_Setup.depth->loadFlag = 0;
    if (m_Setup.color[0] != nullptr)
        m_Setup.color[0]->loadFlag = 0;
    m_Setup.depthLoad = 0;
    m_Setup.colorLoad[0] = 0;
}

bool GfxDeviceMetal::ReadbackSurface(RenderSurfaceMetal* surface, int x, int y, int width, int height,
                                     std::vector<uint8_t>& pixels, int* format)
{
    ClearLoadFlagsForReadback();
    // Metal requires an encoder to be ended before its command buffer is committed.
    if (m_PassState == 1 && m_Encoder)
    {
        m_Encoder->endEncoding();
        m_Encoder.reset();
    }
    if (m_CommandBuffer)
    {
        // The CPU reads the texture below, so the GPU must have finished drawing into it. The
        // command buffer is gone afterwards, even when the function then returns false, and the
        // caller has to make a new one before the frame goes on.
        m_CommandBuffer->commit();
        m_CommandBuffer->waitUntilCompleted();
        m_CommandBuffer.reset();
    }
    if (surface == nullptr)
        return false;
    // For a multisampled colour surface this picks the resolve texture, since getBytes cannot read
    // multisampled storage.
    mtl::Texture* source = surface->secondTexture ? surface->secondTexture.get() : surface->texture.get();
    if (source == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > source->width() ||
        y + height > source->height())
        return false;
    // Translates to the engine's format numbers, the same as in GetMetalTextureFormat: 4 is RGBA8,
    // 17 half float, 20 full float and 14 BGRA8.
    switch (source->pixelFormat())
    {
    case mtl::PixelFormatRGBA8Unorm:
    case mtl::PixelFormatRGBA8Unorm_sRGB: *format = 4; break;
    case mtl::PixelFormatRGBA16Float: *format = 17; break;
    case mtl::PixelFormatRGBA32Float: *format = 20; break;
    default: *format = 14; break;
    }
    const size_t rowBytes = size_t(width) * GetBytesFromTextureFormat(*format);
    pixels.assign(rowBytes * height + GetImagePadding(), 0);
    // The caller's y counts from the bottom, while Metal's row 0 is at the top. With a source 100
    // high, y 10 and height 20 start at row 70 and cover rows 70 to 89. The rows arrive top first,
    // so callers that want them bottom first flip the image.
    return source->getBytes(pixels.data(), rowBytes,
                            mtl::Region::Make2D(x, source->height() - y - height, width, height), 0);
}

void GfxDeviceMetal::ContinueFrameAfterReadback()
{
    // The frame goes on in a new command buffer. State set on the ended encoder does not carry
    // over to the next one, so the pass state is reset and the device's cached state invalidated.
    EnsureCommandBuffer();
    m_PassState = 0;
    InvalidateState();
}

bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    std::vector<uint8_t> pixels;
    int format = 0;
    // A null rgba32 skips the read-back altogether, but the frame is still continued below.
    const bool read = rgba32 != nullptr &&
                      ReadbackSurface(&m_BackBufferColorSurface, x, y, width, height, pixels, &format);
    if (read)
    {
        ImageReference image(width, height, int(size_t(width) * GetBytesFromTextureFormat(format)), format, pixels.data());
        image.FlipVertical();
        // The output is tightly packed RGBA8, so rgba32 must hold width * height * 4 bytes:
        // 640x480 needs 1,228,800.
        ImageReference::BlitSameSize(image, ImageReference(width, height, width * 4, 4, rgba32), ImageReference::kBlitCopy);
    }
    ContinueFrameAfterReadback();
    return read;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    ClearLoadFlagsForReadback();
    std::vector<uint8_t> pixels;
    int format = 0;
    // The read-back runs before the image is tested, so the command buffer is submitted even if
    // the image has no data. ContinueFrameAfterReadback is therefore called on both outcomes.
    const bool read = ReadbackSurface(m_Setup.color[0], x, y, width, height, pixels, &format) && image.HasData();
    if (read)
    {
        ImageReference source(width, height, int(size_t(width) * GetBytesFromTextureFormat(format)), format, pixels.data());
        source.FlipVertical();
        ImageReference::BlitImageRect(image, destX, destY, source);
    }
    m_PassState = 0;
    ContinueFrameAfterReadback();
    return read;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                           int height)
{
    RenderSurfaceMetal* dst = static_cast<RenderSurfaceMetal*>(color.object);
    // Leaves the pass untouched when no encoder is open, no first colour target is bound or the
    // destination has no texture.
    if (!m_Encoder || m_Setup.color[0] == nullptr || dst == nullptr || !dst->texture)
        return;
    RenderSurfaceMetal* target = m_Setup.color[0];
    mtl::Texture* source = target->secondTexture ? target->secondTexture.get() : target->texture.get();
    ClearLoadFlagsForReadback();
    // With equal pixel formats the GPU copies the rectangle inside the current command buffer and
    // nothing waits. Otherwise the pixels go through the CPU, which submits the buffer and waits
    // for it.
    if (source != nullptr && source->pixelFormat() == dst->texture->pixelFormat())
    {
        // A command buffer can have one open encoder at a time, so the render encoder must end
        // before the blit encoder is made.
        m_Encoder->endEncoding();
        m_Encoder.reset();
        if (mtl::Ref<mtl::BlitCommandEncoder> blit = m_CommandBuffer->blitCommandEncoder())
        {
            blit->copyFromTexture(source, 0, 0, {x, y, 0}, {width, height, 1}, dst->texture.get(), 0, 0, {0, 0, 0});
            blit->endEncoding();
        }
    }
    else
    {
        std::vector<uint8_t> pixels;
        int format = 0;
        if (ReadbackSurface(target, x, y, width, height, pixels, &format))
        {
            // Format 17 is half-float RGBA, 8 bytes a pixel, so a row of 64 pixels holds 512 bytes
            // of data. The upload below takes its stride from the image itself.
            Image half(width, height, 17);
            if (half.HasData())
            {
                ImageReference::BlitSameSize(
                    ImageReference(width, height, int(size_t(width) * GetBytesFromTextureFormat(format)), format, pixels.data()),
                    half, ImageReference::kBlitCopy);
                dst->texture->replaceRegion(mtl::Region::Make2D(0, 0, width, height), 0, 0, half.GetImageData(),
                                            size_t(half.GetRowBytes()), size_t(half.GetRowBytes()) * height);
            }
        }
        // ReadbackSurface has submitted and dropped the command buffer, whether or not it read any
        // pixels, so a new one is needed in both cases.
        EnsureCommandBuffer();
    }
    // Both ways interrupt the render pass, so later drawing has to open a new one and set its
    // state again.
    m_PassState = 0;
    InvalidateState();
}
