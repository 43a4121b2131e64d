/*
 * Carries out a Metal-style graphics interface in ordinary memory: textures are byte vectors, and
 * encoders append each call to their command buffer's log. Clears, resolves, blits and mipmaps
 * change texture bytes at the moment they are encoded, while state settings and draws leave a log
 * entry and touch no pixels. Committing a buffer therefore has no work left to do: it presents the
 * drawables, marks the buffer completed and passes it to its queue. The queue either holds the
 * buffer back or posts it to one background thread shared by all queues, which runs the completion
 * handlers in posting order. Objects made from descriptors copy them, so a later change to a
 * descriptor does not reach the object.
 */
#include "platform/metal/Metal.h"
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <regex>
#include <thread>
#include <utility>

namespace mtl
{
// ---------------------------------------------------------------- pixel formats

PixelFormatInfo GetPixelFormatInfo(PixelFormat f)
{
    // An uncompressed format is treated as a block format with 1 x 1 blocks, so the size functions
    // need no separate path for it.
    auto plain = [](int bytes) { return PixelFormatInfo{true, 1, 1, bytes, 1, 1}; };
    switch (f)
    {
    case PixelFormatA8Unorm:
    case PixelFormatR8Unorm:
    case PixelFormatR8Unorm_sRGB:
    case PixelFormatStencil8:
        return plain(1);
    case PixelFormatR16Unorm:
    case PixelFormatR16Float:
    case PixelFormatB5G6R5Unorm:
    case PixelFormatABGR4Unorm:
    case PixelFormatBGR5A1Unorm:
        return plain(2);
    case PixelFormatRG16Float:
    case PixelFormatR32Float:
    case PixelFormatRGBA8Unorm:
    case PixelFormatRGBA8Unorm_sRGB:
    case PixelFormatRGB10A2Unorm:
    case PixelFormatRG11B10Float:
    case PixelFormatBGRA8Unorm:
    case PixelFormatBGRA8Unorm_sRGB:
    case PixelFormatDepth32Float:
    case PixelFormatR32Sint:
        return plain(4);
    case PixelFormatRG32Sint:
    case PixelFormatRG32Float:
    case PixelFormatRGBA16Float:
        return plain(8);
    case PixelFormatRGBA32Float:
    case PixelFormatRGBA32Sint:
        return plain(16);
    case PixelFormatPVRTC_RGB_2BPP:
    case PixelFormatPVRTC_RGB_2BPP_sRGB:
    case PixelFormatPVRTC_RGBA_2BPP:
    case PixelFormatPVRTC_RGBA_2BPP_sRGB:
        // The last two numbers are the smallest width and height that storage is reckoned for. A 1
        // x 1 level counts as 16 x 8 here, which is 2 x 2 blocks of 8 bytes, or 32 bytes; the 4
        // bit formats below reach the same 32 bytes from 8 x 8.
        return PixelFormatInfo{true, 8, 4, 8, 16, 8};
    case PixelFormatPVRTC_RGB_4BPP:
    case PixelFormatPVRTC_RGB_4BPP_sRGB:
    case PixelFormatPVRTC_RGBA_4BPP:
    case PixelFormatPVRTC_RGBA_4BPP_sRGB:
        return PixelFormatInfo{true, 4, 4, 8, 8, 8};
    case PixelFormatEAC_R11Unorm:
    case PixelFormatEAC_R11Snorm:
    case PixelFormatETC2_RGB8:
    case PixelFormatETC2_RGB8_sRGB:
    case PixelFormatETC2_RGB8A1:
    case PixelFormatETC2_RGB8A1_sRGB:
        return PixelFormatInfo{true, 4, 4, 8, 4, 4};
    case PixelFormatEAC_RG11Unorm:
    case PixelFormatEAC_RG11Snorm:
    case PixelFormatEAC_RGBA8:
    case PixelFormatEAC_RGBA8_sRGB:
        return PixelFormatInfo{true, 4, 4, 16, 4, 4};
    default:
        return PixelFormatInfo{};
    }
}

// A range test: it depends on the PVRTC values standing together in the enum, from the first to
// the last named here. A format given a value between them would be treated as PVRTC by the
// texture copies.
static bool IsPVRTC(PixelFormat f)
{
    return f >= PixelFormatPVRTC_RGB_2BPP && f <= PixelFormatPVRTC_RGBA_4BPP_sRGB;
}

// Bytes in one row of blocks, rounded up to whole blocks. An ETC2_RGB8 row 5 pixels wide takes (5
// + 3) / 4 = 2 blocks, so 16 bytes. An unknown format gives 0.
size_t GetRowBytes(PixelFormat format, int width)
{
    const PixelFormatInfo info = GetPixelFormatInfo(format);
    if (!info.valid)
        return 0;
    const size_t w = size_t(std::max(width, info.minWidth));
    return (w + info.blockWidth - 1) / info.blockWidth * info.bytesPerBlock;
}

// Bytes of one tightly packed depth plane of one slice and sample; callers multiply by the depth
// themselves. An ETC2_RGB8 image of 5 x 5 has 2 block rows of 16 bytes, so 32 bytes.
size_t GetImageBytes(PixelFormat format, int width, int height)
{
    const PixelFormatInfo info = GetPixelFormatInfo(format);
    if (!info.valid)
        return 0;
    const size_t h = size_t(std::max(height, info.minHeight));
    return GetRowBytes(format, width) * ((h + info.blockHeight - 1) / info.blockHeight);
}

// Half-precision conversion for clear values and mip averaging.
static uint16_t FloatToHalf(float value)
{
    uint32_t x;
    std::memcpy(&x, &value, 4);
    const uint32_t sign = (x >> 16) & 0x8000;
    // Moves the exponent from the float bias of 127 to the half bias of 15. The result picks the
    // case below: 31 and up overflows, 1 to 30 is a normal half, 0 and down is subnormal or zero.
    const int exp = int((x >> 23) & 0xFF) - 127 + 15;
    uint32_t mant = x & 0x7FFFFF;
    // Infinity and NaN share this exponent. A NaN gets a mantissa bit set explicitly, since
    // shifting its own bits down could leave zero and turn it into infinity.
    if (((x >> 23) & 0xFF) == 0xFF)
        return uint16_t(sign | 0x7C00 | (mant ? 0x200 : 0));
    if (exp >= 31)
        return uint16_t(sign | 0x7C00);
    if (exp <= 0)
    {
        if (exp < -10)
            return uint16_t(sign);
        // A subnormal half has no implied leading one, so the float's implied bit is written out
        // before shifting. For 2^-24, exp is -9 and shift is 23, which leaves 1, the smallest
        // half. The last bit shifted out rounds the result up, so 2^-25 becomes 1 as well, and
        // anything below that has already returned as a signed zero.
        mant |= 0x800000;
        const int shift = 14 - exp;
        uint32_t h = mant >> shift;
        if ((mant >> (shift - 1)) & 1)
            ++h;
        return uint16_t(sign | h);
    }
    uint32_t h = sign | (uint32_t(exp) << 10) | (mant >> 13);
    // The carry may run out of the mantissa into the exponent, and that is the right result: 65520
    // gives 0x7BFF, the largest finite half, and the carry makes it 0x7C00, infinity.
    if (mant & 0x1000)
        ++h;
    return uint16_t(h);
}

static float HalfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    int exp = (h >> 10) & 0x1F;
    uint32_t mant = h & 0x3FF;
    uint32_t x;
    if (exp == 0)
    {
        if (mant == 0)
            x = sign;
        else
        {
            // Shifts a subnormal's mantissa up until its leading one reaches the implied position,
            // lowering the exponent by one each time. For h = 1 that is ten shifts, exp ends at -9
            // and the float exponent field becomes 103, which is 2^-24. Every half has an exact
            // float, so nothing is rounded here.
            exp = 1;
            while (!(mant & 0x400))
            {
                mant <<= 1;
                --exp;
            }
            mant &= 0x3FF;
            x = sign | (uint32_t(exp - 15 + 127) << 23) | (mant << 13);
        }
    }
    else if (exp == 31)
        x = sign | 0x7F800000 | (mant << 13);
    else
        x = sign | (uint32_t(exp - 15 + 127) << 23) | (mant << 13);
    float f;
    std::memcpy(&f, &x, 4);
    return f;
}

static uint8_t Unorm8(double v)
{
    // Values outside 0 to 1 are clamped first, as the cast to a byte would not keep them in range.
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5, so 128.
    v = std::clamp(v, 0.0, 1.0);
    return uint8_t(v * 255.0 + 0.5);
}

// Writes the bytes of one pixel in the format's memory order, which FillPattern then repeats over
// a texture. For a format not listed it returns false and leaves the vector empty, so the caller
// has to supply its own value.
bool EncodeColor(PixelFormat format, const ClearColor& c, std::vector<uint8_t>* out)
{
    out->clear();
    auto f32 = [&](double v) {
        const float f = float(v);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
        out->insert(out->end(), p, p + 4);
    };
    auto f16 = [&](double v) {
        const uint16_t h = FloatToHalf(float(v));
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
        out->insert(out->end(), p, p + 2);
    };
    switch (format)
    {
    case PixelFormatRGBA8Unorm:
    case PixelFormatRGBA8Unorm_sRGB:
        *out = {Unorm8(c.red), Unorm8(c.green), Unorm8(c.blue), Unorm8(c.alpha)};
        return true;
    case PixelFormatBGRA8Unorm:
    case PixelFormatBGRA8Unorm_sRGB:
        *out = {Unorm8(c.blue), Unorm8(c.green), Unorm8(c.red), Unorm8(c.alpha)};
        return true;
    case PixelFormatA8Unorm:
        *out = {Unorm8(c.alpha)};
        return true;
    case PixelFormatR8Unorm:
        *out = {Unorm8(c.red)};
        return true;
    case PixelFormatR16Float:
        f16(c.red);
        return true;
    case PixelFormatRG16Float:
        f16(c.red), f16(c.green);
        return true;
    case PixelFormatRGBA16Float:
        f16(c.red), f16(c.green), f16(c.blue), f16(c.alpha);
        return true;
    case PixelFormatR32Float:
        f32(c.red);
        return true;
    case PixelFormatRG32Float:
        f32(c.red), f32(c.green);
        return true;
    case PixelFormatRGBA32Float:
        f32(c.red), f32(c.green), f32(c.blue), f32(c.alpha);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- descriptors and bundle

Ref<TextureDescriptor> TextureDescriptor::copy() const
{
    // Copies field by field into a new object. A field added to the descriptor has to be added
    // here and in the Texture constructor, which copies by hand in the same way.
    Ref<TextureDescriptor> d = MakeRef<TextureDescriptor>();
    d->textureType = textureType;
    d->pixelFormat = pixelFormat;
    d->width = width, d->height = height, d->depth = depth;
    d->mipmapLevelCount = mipmapLevelCount;
    d->sampleCount = sampleCount;
    d->arrayLength = arrayLength;
    d->usage = usage;
    return d;
}

// Fills every slot with an object. RenderPipelineState relies on this when it writes through the
// slots of the descriptor it has just made without testing them for null.
VertexDescriptor::VertexDescriptor()
{
    for (auto& a : attributes)
        a = MakeRef<VertexAttributeDescriptor>();
    for (auto& l : layouts)
        l = MakeRef<VertexBufferLayoutDescriptor>();
}

namespace
{
// One instance per type gives functions of the same signature, so the table below can hold them as
// plain pointers.
template <class T>
Object* MakeObject()
{
    return new T();
}

// Maps class names to constructors for lookups by string. The table lives as long as the program,
// so classNamed can hand out pointers into it.
const Class kClasses[] = {
    {"MTLDepthStencilDescriptor", &MakeObject<DepthStencilDescriptor>},
    {"MTLStencilDescriptor", &MakeObject<StencilDescriptor>},
    {"MTLRenderPipelineDescriptor", &MakeObject<RenderPipelineDescriptor>},
    {"MTLRenderPipelineColorAttachmentDescriptor", &MakeObject<RenderPipelineColorAttachmentDescriptor>},
    {"MTLRenderPassDescriptor", &MakeObject<RenderPassDescriptor>},
    {"MTLRenderPassAttachmentDescriptor", &MakeObject<RenderPassAttachmentDescriptor>},
    {"MTLRenderPassColorAttachmentDescriptor", &MakeObject<RenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassDepthAttachmentDescriptor", &MakeObject<RenderPassDepthAttachmentDescriptor>},
    {"MTLRenderPassStencilAttachmentDescriptor", &MakeObject<RenderPassStencilAttachmentDescriptor>},
    {"MTLSamplerDescriptor", &MakeObject<SamplerDescriptor>},
    {"MTLVertexDescriptor", &MakeObject<VertexDescriptor>},
    {"MTLVertexAttributeDescriptor", &MakeObject<VertexAttributeDescriptor>},
    {"MTLVertexBufferLayoutDescriptor", &MakeObject<VertexBufferLayoutDescriptor>},
    {"MTLTextureDescriptor", &MakeObject<TextureDescriptor>},
};
} // namespace

const Bundle* Bundle::Framework()
{
    static const Bundle bundle;
    return &bundle;
}

// Compares whole names, with case, and returns null for a name that is not in the table.
const Class* Bundle::classNamed(const std::string& name) const
{
    for (const Class& c : kClasses)
        if (name == c.name())
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------- textures

Texture::Texture(const TextureDescriptor& d)
{
    // Raises sizes and counts to at least one, so that each texture has a slice, a level and a
    // sample to index. Device::newTextureWithDescriptor refuses bad sizes before it gets here, so
    // they are not silently raised on that path.
    m_Desc.textureType = d.textureType;
    m_Desc.pixelFormat = d.pixelFormat;
    m_Desc.width = std::max(1, d.width);
    m_Desc.height = std::max(1, d.height);
    m_Desc.depth = std::max(1, d.depth);
    m_Desc.mipmapLevelCount = std::max(1, d.mipmapLevelCount);
    m_Desc.sampleCount = std::max(1, d.sampleCount);
    m_Desc.arrayLength = std::max(1, d.arrayLength);
    m_Desc.usage = d.usage;
    const int slices = sliceCount(), levels = m_Desc.mipmapLevelCount, samples = m_Desc.sampleCount;
    // One byte vector for each combination of slice, level and sample, with the sample varying
    // fastest and the slice slowest. With 3 levels and 1 sample, level 1 of slice 2 is entry (2 *
    // 3 + 1) * 1 + 0 = 7. storage() must use the same formula. The depth planes of a level lie one
    // after another inside its vector, and all bytes start at zero.
    m_Storage.resize(size_t(slices) * levels * samples);
    for (int s = 0; s < slices; ++s)
        for (int l = 0; l < levels; ++l)
            for (int m = 0; m < samples; ++m)
                m_Storage[(size_t(s) * levels + l) * samples + m].assign(
                    GetImageBytes(m_Desc.pixelFormat, levelWidth(l), levelHeight(l)) * levelDepth(l), 0);
}

// A cube has six faces for each array element, so an array length of 2 gives 12 slices.
int Texture::sliceCount() const
{
    return m_Desc.textureType == TextureTypeCube ? 6 * m_Desc.arrayLength : m_Desc.arrayLength;
}

// Each level halves the size, rounding down but stopping at one: a width of 10 goes 10, 5, 2, 1,
// 1.
int Texture::levelWidth(int level) const { return std::max(1, m_Desc.width >> level); }
int Texture::levelHeight(int level) const { return std::max(1, m_Desc.height >> level); }
// Depth shrinks with the level in 3D textures; other types count as one plane whatever depth their
// descriptor gives.
int Texture::levelDepth(int level) const
{
    return m_Desc.textureType == TextureType3D ? std::max(1, m_Desc.depth >> level) : 1;
}

// Returns null for an index out of range. CheckRegion uses that as its test of level and slice,
// and FillAttachment to skip an attachment that names no existing level. The vectors keep the size
// the constructor gave them, and the copies reckon their offsets from that size.
std::vector<uint8_t>* Texture::storage(int level, int slice, int sample)
{
    if (level < 0 || level >= m_Desc.mipmapLevelCount || slice < 0 || slice >= sliceCount() || sample < 0 ||
        sample >= m_Desc.sampleCount)
        return nullptr;
    return &m_Storage[(size_t(slice) * m_Desc.mipmapLevelCount + level) * m_Desc.sampleCount + sample];
}

const std::vector<uint8_t>* Texture::storage(int level, int slice, int sample) const
{
    // Shares the range check and index formula with the other overload. The lookup changes
    // nothing, and the result goes back out as const.
    return const_cast<Texture*>(this)->storage(level, slice, sample);
}

// Both copy functions call this before they work out any offsets, and their pointer arithmetic
// depends on it. The bounds are those of the level, not of the whole texture: in a texture 64
// wide, a region in level 1 may reach x = 32 at most. Empty regions are refused.
bool Texture::CheckRegion(const Region& r, int level, int slice) const
{
    if (!storage(level, slice))
        return false;
    const PixelFormatInfo info = GetPixelFormatInfo(m_Desc.pixelFormat);
    if (!info.valid)
        return false;
    const int w = levelWidth(level), h = levelHeight(level), d = levelDepth(level);
    if (r.origin.x < 0 || r.origin.y < 0 || r.origin.z < 0 || r.size.width <= 0 || r.size.height <= 0 ||
        r.size.depth <= 0 || r.origin.x + r.size.width > w || r.origin.y + r.size.height > h ||
        r.origin.z + r.size.depth > d)
        return false;
    // Block formats take whole blocks (a region may end at the level's edge).
    if (r.origin.x % info.blockWidth || r.origin.y % info.blockHeight)
        return false;
    // With 4 x 4 blocks and a level 10 wide, x = 8 with width 2 passes because it ends at 10,
    // while x = 4 with width 2 would cut a block in half and is refused.
    if ((r.origin.x + r.size.width) % info.blockWidth && r.origin.x + r.size.width != w)
        return false;
    if ((r.origin.y + r.size.height) % info.blockHeight && r.origin.y + r.size.height != h)
        return false;
    return true;
}

// Copies block rows from the caller's memory into the level. The caller's buffer has to cover all
// rows and planes at the given strides, as its size is not passed and cannot be checked.
bool Texture::replaceRegion(const Region& r, int level, int slice, const void* bytes, size_t bytesPerRow,
                            size_t bytesPerImage)
{
    if (!bytes || !CheckRegion(r, level, slice))
        return false;
    const PixelFormat f = m_Desc.pixelFormat;
    const int w = levelWidth(level), h = levelHeight(level);
    if (IsPVRTC(f))
    {
        // PVRTC is taken as a whole level and the strides are not used. GetRowBytes gives at least
        // two blocks for these formats, which is more than a small region covers, so the row copy
        // below would not fit. A 4 x 4 level of a 4 bit format is copied as its full 32 bytes.
        if (r.origin.x || r.origin.y || r.size.width != w || r.size.height != h)
            return false;
        std::vector<uint8_t>& s = *storage(level, slice);
        std::memcpy(s.data() + GetImageBytes(f, w, h) * r.origin.z, bytes, GetImageBytes(f, w, h) * r.size.depth);
        return true;
    }
    const PixelFormatInfo info = GetPixelFormatInfo(f);
    const size_t rowCopy = GetRowBytes(f, r.size.width);
    const size_t rows = size_t(r.size.height + info.blockHeight - 1) / info.blockHeight;
    // A stride of zero means tightly packed. For block formats a row is a row of blocks, so an
    // image 8 pixels high in 4 x 4 blocks has 2 rows, not 8.
    if (bytesPerRow == 0)
        bytesPerRow = rowCopy;
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * rows;
    const size_t dstRow = GetRowBytes(f, w);
    const size_t dstImage = GetImageBytes(f, w, h);
    // Offsets count blocks, which is exact because CheckRegion has made sure that the origin lies
    // on a block corner. For ETC2_RGB8, x = 8 is block 2, so 16 bytes into the row.
    const size_t dstX = size_t(r.origin.x / info.blockWidth) * info.bytesPerBlock;
    const size_t dstY = size_t(r.origin.y / info.blockHeight);
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    // An upload gives each sample of a pixel the same value, so that a resolve afterwards returns
    // what was uploaded.
    for (int m = 0; m < m_Desc.sampleCount; ++m)
    {
        std::vector<uint8_t>& s = *storage(level, slice, m);
        for (int z = 0; z < r.size.depth; ++z)
            for (size_t y = 0; y < rows; ++y)
                std::memcpy(s.data() + dstImage * (r.origin.z + z) + dstRow * (dstY + y) + dstX,
                            src + bytesPerImage * z + bytesPerRow * y, rowCopy);
    }
    return true;
}

// The reverse of replaceRegion, with the same rules for regions, strides and PVRTC. It reads the
// first sample, so a multisampled texture has to be resolved to see the mean.
bool Texture::getBytes(void* out, size_t bytesPerRow, size_t bytesPerImage, const Region& r, int level,
                       int slice) const
{
    if (!out || !CheckRegion(r, level, slice))
        return false;
    const PixelFormat f = m_Desc.pixelFormat;
    const PixelFormatInfo info = GetPixelFormatInfo(f);
    const int w = levelWidth(level), h = levelHeight(level);
    const size_t rowCopy = GetRowBytes(f, r.size.width);
    const size_t rows = size_t(r.size.height + info.blockHeight - 1) / info.blockHeight;
    if (IsPVRTC(f))
    {
        if (r.origin.x || r.origin.y || r.size.width != w || r.size.height != h)
            return false;
        std::memcpy(out, storage(level, slice)->data() + GetImageBytes(f, w, h) * r.origin.z,
                    GetImageBytes(f, w, h) * r.size.depth);
        return true;
    }
    if (bytesPerRow == 0)
        bytesPerRow = rowCopy;
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * rows;
    const size_t srcRow = GetRowBytes(f, w);
    const size_t srcImage = GetImageBytes(f, w, h);
    const size_t srcX = size_t(r.origin.x / info.blockWidth) * info.bytesPerBlock;
    const size_t srcY = size_t(r.origin.y / info.blockHeight);
    const std::vector<uint8_t>& s = *storage(level, slice);
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (int z = 0; z < r.size.depth; ++z)
        for (size_t y = 0; y < rows; ++y)
            std::memcpy(dst + bytesPerImage * z + bytesPerRow * y,
                        s.data() + srcImage * (r.origin.z + z) + srcRow * (srcY + y) + srcX, rowCopy);
    return true;
}

// ---------------------------------------------------------------- states and libraries

SamplerState::SamplerState(const SamplerDescriptor& d)
{
    // Copied member by member, so the state stays as it was when made even if the caller reuses
    // the descriptor for another sampler.
    descriptor.minFilter = d.minFilter;
    descriptor.magFilter = d.magFilter;
    descriptor.mipFilter = d.mipFilter;
    descriptor.maxAnisotropy = d.maxAnisotropy;
    descriptor.sAddressMode = d.sAddressMode;
    descriptor.tAddressMode = d.tAddressMode;
    descriptor.rAddressMode = d.rAddressMode;
    descriptor.lodMinClamp = d.lodMinClamp;
    descriptor.lodMaxClamp = d.lodMaxClamp;
    descriptor.compareFunction = d.compareFunction;
    descriptor.label = d.label;
}

// Makes a separate object, since sharing the Ref would let a later change to the caller's stencil
// descriptor alter a finished state. Null stays null.
static Ref<StencilDescriptor> CopyStencil(const Ref<StencilDescriptor>& s)
{
    if (!s)
        return nullptr;
    Ref<StencilDescriptor> c = MakeRef<StencilDescriptor>();
    c->stencilCompareFunction = s->stencilCompareFunction;
    c->stencilFailureOperation = s->stencilFailureOperation;
    c->depthFailureOperation = s->depthFailureOperation;
    c->depthStencilPassOperation = s->depthStencilPassOperation;
    c->readMask = s->readMask;
    c->writeMask = s->writeMask;
    return c;
}

DepthStencilState::DepthStencilState(const DepthStencilDescriptor& d)
{
    descriptor.depthCompareFunction = d.depthCompareFunction;
    descriptor.depthWriteEnabled = d.depthWriteEnabled;
    descriptor.frontFaceStencil = CopyStencil(d.frontFaceStencil);
    descriptor.backFaceStencil = CopyStencil(d.backFaceStencil);
    descriptor.label = d.label;
}

RenderPipelineState::RenderPipelineState(const RenderPipelineDescriptor& d)
{
    // The functions are shared by reference, while the vertex descriptor and colour attachments
    // are copied into new objects.
    descriptor.vertexFunction = d.vertexFunction;
    descriptor.fragmentFunction = d.fragmentFunction;
    if (d.vertexDescriptor)
    {
        descriptor.vertexDescriptor = MakeRef<VertexDescriptor>();
        for (int i = 0; i < VertexDescriptor::kMaxEntries; ++i)
        {
            // An empty slot in the caller's descriptor leaves the default object that the
            // VertexDescriptor constructor put here.
            if (d.vertexDescriptor->attributes[i])
            {
                auto& a = *descriptor.vertexDescriptor->attributes[i];
                a.format = d.vertexDescriptor->attributes[i]->format;
                a.offset = d.vertexDescriptor->attributes[i]->offset;
                a.bufferIndex = d.vertexDescriptor->attributes[i]->bufferIndex;
            }
            if (d.vertexDescriptor->layouts[i])
            {
                auto& l = *descriptor.vertexDescriptor->layouts[i];
                l.stride = d.vertexDescriptor->layouts[i]->stride;
                l.stepFunction = d.vertexDescriptor->layouts[i]->stepFunction;
                l.stepRate = d.vertexDescriptor->layouts[i]->stepRate;
            }
        }
    }
    for (int i = 0; i < RenderPipelineDescriptor::kMaxColorAttachments; ++i)
    {
        if (!d.colorAttachments[i])
            continue;
        Ref<RenderPipelineColorAttachmentDescriptor> c = MakeRef<RenderPipelineColorAttachmentDescriptor>();
        const auto& s = *d.colorAttachments[i];
        c->pixelFormat = s.pixelFormat;
        c->blendingEnabled = s.blendingEnabled;
        c->sourceRGBBlendFactor = s.sourceRGBBlendFactor;
        c->destinationRGBBlendFactor = s.destinationRGBBlendFactor;
        c->rgbBlendOperation = s.rgbBlendOperation;
        c->sourceAlphaBlendFactor = s.sourceAlphaBlendFactor;
        c->destinationAlphaBlendFactor = s.destinationAlphaBlendFactor;
        c->alphaBlendOperation = s.alphaBlendOperation;
        c->writeMask = s.writeMask;
        descriptor.colorAttachments[i] = c;
    }
    descriptor.depthAttachmentPixelFormat = d.depthAttachmentPixelFormat;
    descriptor.stencilAttachmentPixelFormat = d.stencilAttachmentPixelFormat;
    descriptor.sampleCount = d.sampleCount;
    descriptor.label = d.label;
}

Library::Library(std::string source) : m_Source(std::move(source))
{
    // Finds entry points in the raw text, without compiling it: the word vertex or fragment, a
    // return type with an optional template list, a name and an opening parenthesis. From "vertex
    // VertexOut vsMain(" it takes vsMain as a vertex function. Being static, the pattern is built
    // once for all libraries.
    static const std::regex kEntry(R"(\b(vertex|fragment)\s+[A-Za-z_][\w:]*(?:<[^>]*>)?\s+([A-Za-z_]\w*)\s*\()");
    for (auto it = std::sregex_iterator(m_Source.begin(), m_Source.end(), kEntry); it != std::sregex_iterator(); ++it)
        m_Entries.emplace_back((*it)[2].str(), (*it)[1].str() == "vertex" ? FunctionTypeVertex : FunctionTypeFragment);
    // Collects the attribute indices of the whole source, not of one function, each once and in
    // order of first appearance.
    static const std::regex kAttribute(R"(\[\[\s*attribute\s*\(\s*(\d+)\s*\)\s*\]\])");
    for (auto it = std::sregex_iterator(m_Source.begin(), m_Source.end(), kAttribute); it != std::sregex_iterator();
         ++it)
    {
        // Six digits at most keep std::stoi within the range of int, which would otherwise throw
        // on a very long number. An index that is too large for the vertex descriptor is refused
        // later, when a pipeline is made.
        const int index = std::stoi((*it)[1].str().substr(0, 6));
        if (std::find(m_Attributes.begin(), m_Attributes.end(), index) == m_Attributes.end())
            m_Attributes.push_back(index);
    }
}

// Makes a new Function on each call. A name that the source scan did not find gives null.
Ref<Function> Library::newFunctionWithName(const std::string& name)
{
    for (const auto& e : m_Entries)
        if (e.first == name)
            return MakeRef<Function>(this, e.first, e.second);
    return nullptr;
}

std::vector<std::string> Library::functionNames() const
{
    std::vector<std::string> names;
    for (const auto& e : m_Entries)
        names.push_back(e.first);
    return names;
}

// A vertex function reports the attributes of its whole library, so pipeline creation asks for a
// description of each of them. Other functions share one static empty list, which lets this return
// a reference in both cases.
const std::vector<int>& Function::attributesInUse() const
{
    static const std::vector<int> kNone;
    return m_Type == FunctionTypeVertex ? m_Library->attributes() : kNone;
}

// ---------------------------------------------------------------- the layer's completion thread

namespace
{
// Runs completion handlers after commit, as a GPU's driver thread would.
class CompletionThread
{
public:
    // Run leaves its loop when the queue is empty, even after m_Stop is set, so buffers already
    // posted still get their handlers before the join returns.
    ~CompletionThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Starts the thread on the first post, so a program that commits nothing has none. The new
    // thread blocks on m_Mutex until this returns. The queue's Ref keeps the buffer alive until
    // its handlers have run, even if the caller drops it straight after commit.
    void Post(Ref<CommandBuffer> buffer)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
        m_Queue.push_back(std::move(buffer));
        ++m_Posted;
        m_Wake.notify_all();
    }
    // Waits for the buffers posted before the call; later ones do not prolong it. With 5 posted
    // and 3 finished it waits for the count to reach 5, even if a sixth arrives meanwhile. It must
    // not be called from a completion handler: that handler's buffer is counted as finished after
    // the handler returns, so the thread would wait for itself.
    void Drain()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const uint64_t target = m_Posted;
        m_Done.wait(lock, [&] { return m_Finished >= target; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [&] { return m_Stop || !m_Queue.empty(); });
            // Woken with an empty queue means that m_Stop is set, so this is the way out of the
            // thread.
            if (m_Queue.empty())
                return;
            Ref<CommandBuffer> b = std::move(m_Queue.front());
            m_Queue.pop_front();
            // Handlers run without the lock, so a handler may commit another buffer, which comes
            // back into Post on this same thread.
            lock.unlock();
            b->RunHandlersFromLayer();
            // Drops the reference before the buffer is counted as finished. If it was the last
            // one, the buffer is destroyed outside the lock and before a waiting Drain returns.
            b.reset();
            lock.lock();
            ++m_Finished;
            m_Done.notify_all();
        }
    }
    std::mutex m_Mutex;
    // m_Wake tells the thread of new work or of the stop; m_Done tells Drain that the finished
    // count has moved.
    std::condition_variable m_Wake, m_Done;
    std::deque<Ref<CommandBuffer>> m_Queue;
    // Both counts only grow and are guarded by m_Mutex. One thread takes the buffers in order, so
    // m_Finished reaching n means that the first n posted are done.
    uint64_t m_Posted = 0, m_Finished = 0;
    bool m_Stop = false;
    std::thread m_Thread;
};

// Built on first use and destroyed at program exit, where the destructor waits for handlers still
// in the queue.
CompletionThread& Completions()
{
    static CompletionThread thread;
    return thread;
}
} // namespace

// ---------------------------------------------------------------- encoders

void CommandEncoder::Record(std::string call, std::vector<double> args, std::vector<Ref<Object>> objects)
{
    // The log holds the objects by Ref, so a buffer or texture used in a call stays alive as long
    // as the log entry does.
    m_Buffer->Record(Command{std::move(call), std::move(args), std::move(objects)});
}

// Fill for attachment contents that have no defined value, after a don't-care load or when the
// pass does not store them. A reader of such contents gets this pattern and not plausible old
// pixels.
static const std::vector<uint8_t> kMarker = {0xCD};

// Repeats the value from the first byte on. The storage is a whole number of pixels, so a value
// one pixel long stays aligned: with 4 bytes, byte 6 gets value[2], the third channel of the
// second pixel. An empty value is refused because it would make the modulo divide by zero.
static void FillPattern(std::vector<uint8_t>* storage, const std::vector<uint8_t>& value)
{
    if (value.empty())
        return;
    for (size_t i = 0; i < storage->size(); ++i)
        (*storage)[i] = value[i % value.size()];
}

static void FillAttachment(const RenderPassAttachmentDescriptor& a, const std::vector<uint8_t>& value)
{
    for (int m = 0; m < a.texture->sampleCount(); ++m)
        if (std::vector<uint8_t>* s = a.texture->storage(a.level, a.slice, m))
            FillPattern(s, value);
}

// Picks the clear value by the attachment's dynamic type, since the colour, depth and stencil
// values are members of the derived descriptors. A colour format that EncodeColor does not know is
// cleared to zero bytes.
static void ClearValue(const RenderPassAttachmentDescriptor& a, std::vector<uint8_t>* value)
{
    const PixelFormat f = a.texture->pixelFormat();
    if (auto* c = dynamic_cast<const RenderPassColorAttachmentDescriptor*>(&a))
    {
        if (!EncodeColor(f, c->clearColor, value))
            value->assign(1, 0);
    }
    else if (auto* d = dynamic_cast<const RenderPassDepthAttachmentDescriptor*>(&a))
    {
        const float depth = float(d->clearDepth);
        value->resize(4);
        std::memcpy(value->data(), &depth, 4);
    }
    else if (auto* s = dynamic_cast<const RenderPassStencilAttachmentDescriptor*>(&a))
        value->assign(1, uint8_t(s->clearStencil));
}

// Averages the samples of the attachment's level into the resolve texture.
static void Resolve(const RenderPassAttachmentDescriptor& a)
{
    Texture* src = a.texture.get();
    Texture* dst = a.resolveTexture.get();
    std::vector<uint8_t>* out = dst->storage(a.resolveLevel, a.resolveSlice);
    // Nothing is written when the resolve level does not exist or the formats differ, as the bytes
    // of one format mean nothing in another.
    if (!out || src->pixelFormat() != dst->pixelFormat())
        return;
    const int samples = src->sampleCount();
    const PixelFormat f = src->pixelFormat();
    const std::vector<uint8_t>& first = *src->storage(a.level, a.slice, 0);
    const size_t n = std::min(first.size(), out->size());
    // Float channels have to be averaged as numbers, because a mean of their separate bytes would
    // mix exponent and mantissa bits. The other formats go byte by byte.
    const bool f32 = f == PixelFormatR32Float || f == PixelFormatRG32Float || f == PixelFormatRGBA32Float ||
                     f == PixelFormatDepth32Float;
    const bool f16 = f == PixelFormatR16Float || f == PixelFormatRG16Float || f == PixelFormatRGBA16Float;
    if (f32)
        for (size_t i = 0; i + 4 <= n; i += 4)
        {
            float sum = 0, v;
            for (int m = 0; m < samples; ++m)
                std::memcpy(&v, src->storage(a.level, a.slice, m)->data() + i, 4), sum += v;
            sum /= float(samples);
            std::memcpy(out->data() + i, &sum, 4);
        }
    else if (f16)
        for (size_t i = 0; i + 2 <= n; i += 2)
        {
            float sum = 0;
            uint16_t h;
            for (int m = 0; m < samples; ++m)
                std::memcpy(&h, src->storage(a.level, a.slice, m)->data() + i, 2), sum += HalfToFloat(h);
            h = FloatToHalf(sum / float(samples));
            std::memcpy(out->data() + i, &h, 2);
        }
    else
        for (size_t i = 0; i < n; ++i)
        {
            // Adding half the sample count rounds to nearest: samples 10, 11, 11 and 11 sum to 43,
            // and (43 + 2) / 4 is 11, where plain division would give 10.
            int sum = 0;
            for (int m = 0; m < samples; ++m)
                sum += (*src->storage(a.level, a.slice, m))[i];
            (*out)[i] = uint8_t((sum + samples / 2) / samples);
        }
}

// Copies the part that all attachment kinds share. The clear values belong to the derived types,
// so the encoder's constructor copies them after each call.
static void CopyAttachment(const Ref<RenderPassAttachmentDescriptor>& from, Ref<RenderPassAttachmentDescriptor> to)
{
    to->texture = from->texture;
    to->level = from->level;
    to->slice = from->slice;
    to->depthPlane = from->depthPlane;
    to->loadAction = from->loadAction;
    to->storeAction = from->storeAction;
    to->resolveTexture = from->resolveTexture;
    to->resolveLevel = from->resolveLevel;
    to->resolveSlice = from->resolveSlice;
}

// Lists the attachments that have a texture, colours first, then depth, then stencil. Callers use
// a->texture without a test because of this filter.
static std::vector<Ref<RenderPassAttachmentDescriptor>> Attachments(const RenderPassDescriptor& p)
{
    std::vector<Ref<RenderPassAttachmentDescriptor>> all;
    for (const auto& c : p.colorAttachments)
        if (c && c->texture)
            all.emplace_back(c);
    if (p.depthAttachment && p.depthAttachment->texture)
        all.emplace_back(p.depthAttachment);
    if (p.stencilAttachment && p.stencilAttachment->texture)
        all.emplace_back(p.stencilAttachment);
    return all;
}

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* buffer, const RenderPassDescriptor& pass)
    : CommandEncoder(buffer), m_Pass(MakeRef<RenderPassDescriptor>())
{
    // The pass is copied because endEncoding reads its store actions much later, when the caller
    // may already have changed the descriptor for the next pass. The textures are shared, as they
    // are the targets.
    for (int i = 0; i < RenderPassDescriptor::kMaxColorAttachments; ++i)
        if (pass.colorAttachments[i])
        {
            auto c = MakeRef<RenderPassColorAttachmentDescriptor>();
            CopyAttachment(pass.colorAttachments[i], c);
            c->clearColor = pass.colorAttachments[i]->clearColor;
            m_Pass->colorAttachments[i] = c;
        }
    if (pass.depthAttachment)
    {
        m_Pass->depthAttachment = MakeRef<RenderPassDepthAttachmentDescriptor>();
        CopyAttachment(pass.depthAttachment, m_Pass->depthAttachment);
        m_Pass->depthAttachment->clearDepth = pass.depthAttachment->clearDepth;
    }
    if (pass.stencilAttachment)
    {
        m_Pass->stencilAttachment = MakeRef<RenderPassStencilAttachmentDescriptor>();
        CopyAttachment(pass.stencilAttachment, m_Pass->stencilAttachment);
        m_Pass->stencilAttachment->clearStencil = pass.stencilAttachment->clearStencil;
    }
    std::vector<Ref<Object>> objects;
    objects.emplace_back(m_Pass);
    Record("renderCommandEncoder", {}, std::move(objects));
    std::vector<uint8_t> value;
    // Load actions take effect here, when the encoder is made, and not at commit. Attachments with
    // neither of these two actions keep their contents.
    for (const auto& a : Attachments(*m_Pass))
    {
        if (a->loadAction == LoadActionClear)
        {
            ClearValue(*a, &value);
            FillAttachment(*a, value);
        }
        else if (a->loadAction == LoadActionDontCare)
            FillAttachment(*a, kMarker);
    }
}

// The setters below check nothing and log their arguments as doubles, in a fixed order that
// readers of the log depend on. Enum values and 32 bit integers are exact in a double, and sizes
// are up to 2^53.
void RenderCommandEncoder::setRenderPipelineState(RenderPipelineState* s) { Record("setRenderPipelineState", {}, {Ref<Object>(s)}); }
void RenderCommandEncoder::setDepthStencilState(DepthStencilState* s) { Record("setDepthStencilState", {}, {Ref<Object>(s)}); }
void RenderCommandEncoder::setStencilReferenceValue(uint32_t v) { Record("setStencilReferenceValue", {double(v)}); }
void RenderCommandEncoder::setCullMode(CullMode m) { Record("setCullMode", {double(m)}); }
void RenderCommandEncoder::setFrontFacingWinding(Winding w) { Record("setFrontFacingWinding", {double(w)}); }
void RenderCommandEncoder::setDepthBias(float b, float s, float c) { Record("setDepthBias", {b, s, c}); }
void RenderCommandEncoder::setTriangleFillMode(TriangleFillMode m) { Record("setTriangleFillMode", {double(m)}); }
void RenderCommandEncoder::setViewport(const Viewport& v)
{
    Record("setViewport", {v.originX, v.originY, v.width, v.height, v.znear, v.zfar});
}
void RenderCommandEncoder::setScissorRect(const ScissorRect& r)
{
    Record("setScissorRect", {double(r.x), double(r.y), double(r.width), double(r.height)});
}
void RenderCommandEncoder::setVertexBuffer(Buffer* b, size_t offset, int index)
{
    Record("setVertexBuffer", {double(offset), double(index)}, {Ref<Object>(b)});
}
void RenderCommandEncoder::setVertexBufferOffset(size_t offset, int index)
{
    // The entry names no buffer: a reader of the log has to take it from the last setVertexBuffer
    // with the same index.
    Record("setVertexBufferOffset", {double(offset), double(index)});
}
void RenderCommandEncoder::setFragmentBuffer(Buffer* b, size_t offset, int index)
{
    Record("setFragmentBuffer", {double(offset), double(index)}, {Ref<Object>(b)});
}
void RenderCommandEncoder::setVertexTexture(Texture* t, int index) { Record("setVertexTexture", {double(index)}, {Ref<Object>(t)}); }
void RenderCommandEncoder::setFragmentTexture(Texture* t, int index) { Record("setFragmentTexture", {double(index)}, {Ref<Object>(t)}); }
void RenderCommandEncoder::setVertexSamplerState(SamplerState* s, int index)
{
    Record("setVertexSamplerState", {double(index)}, {Ref<Object>(s)});
}
void RenderCommandEncoder::setFragmentSamplerState(SamplerState* s, int index)
{
    Record("setFragmentSamplerState", {double(index)}, {Ref<Object>(s)});
}
void RenderCommandEncoder::drawPrimitives(PrimitiveType type, size_t start, size_t count, size_t instances)
{
    // Logged and not rasterised, so the attachments still hold their load contents after a draw.
    Record("drawPrimitives", {double(type), double(start), double(count), double(instances)});
}
void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType,
                                                 Buffer* indexBuffer, size_t indexOffset)
{
    Record("drawIndexedPrimitives", {double(type), double(indexCount), double(indexType), double(indexOffset)},
           {Ref<Object>(indexBuffer)});
}

void RenderCommandEncoder::endEncoding()
{
    // A second call does nothing. Without this test the log would get a second entry and the store
    // actions would run again, resolving samples that are already overwritten with the marker.
    if (m_Ended)
        return;
    m_Ended = true;
    Record("endEncoding");
    for (const auto& a : Attachments(*m_Pass))
    {
        // The resolve has to come before the fill, since it reads the samples that the fill
        // overwrites. A resolve action with no resolve texture falls through to the second branch
        // and the contents are marked as lost.
        if (a->storeAction == StoreActionMultisampleResolve && a->resolveTexture)
        {
            Resolve(*a);
            FillAttachment(*a, kMarker); // the multisampled contents are not kept
        }
        else if (a->storeAction != StoreActionStore)
            FillAttachment(*a, kMarker);
    }
}

void BlitCommandEncoder::copyFromTexture(Texture* src, int srcSlice, int srcLevel, Origin srcOrigin, Size size,
                                         Texture* dst, int dstSlice, int dstLevel, Origin dstOrigin)
{
    // Logged before the checks, so a copy that is then refused still shows in the log. The source
    // comes first in the object list.
    Record("copyFromTexture", {double(srcSlice), double(srcLevel), double(srcOrigin.x), double(srcOrigin.y),
                               double(size.width), double(size.height), double(dstSlice), double(dstLevel),
                               double(dstOrigin.x), double(dstOrigin.y)},
           {Ref<Object>(src), Ref<Object>(dst)});
    if (!src || !dst || src->pixelFormat() != dst->pixelFormat())
        return;
    const Region from{srcOrigin, size};
    // The copy goes through a temporary buffer, so source and target may be overlapping regions of
    // one texture. Zero strides on both sides mean the same tight packing. A size below one still
    // gives a valid allocation here, and getBytes then refuses the region.
    std::vector<uint8_t> bytes(GetImageBytes(src->pixelFormat(), size.width, size.height) * std::max(1, size.depth));
    if (src->getBytes(bytes.data(), 0, 0, from, srcLevel, srcSlice))
        dst->replaceRegion(Region{dstOrigin, size}, dstLevel, dstSlice, bytes.data(), 0, 0);
}

void BlitCommandEncoder::generateMipmapsForTexture(Texture* t)
{
    Record("generateMipmapsForTexture", {}, {Ref<Object>(t)});
    if (!t)
        return;
    const PixelFormat f = t->pixelFormat();
    const PixelFormatInfo info = GetPixelFormatInfo(f);
    // Pixels inside compressed blocks cannot be averaged byte by byte, so block formats keep the
    // levels they have.
    if (!info.valid || info.blockWidth != 1)
        return;
    const bool f32 = f == PixelFormatR32Float || f == PixelFormatRG32Float || f == PixelFormatRGBA32Float;
    const bool f16 = f == PixelFormatR16Float || f == PixelFormatRG16Float || f == PixelFormatRGBA16Float;
    const int bpp = info.bytesPerBlock;
    for (int s = 0; s < t->sliceCount(); ++s)
        for (int l = 1; l < t->mipmapLevelCount(); ++l)
        {
            // Each level is made from the one just above it, so the levels have to be done in
            // rising order.
            const std::vector<uint8_t>& up = *t->storage(l - 1, s);
            std::vector<uint8_t>& down = *t->storage(l, s);
            const int uw = t->levelWidth(l - 1), uh = t->levelHeight(l - 1);
            const int w = t->levelWidth(l), h = t->levelHeight(l);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // The clamp matters once a side has shrunk to one pixel: with uw = 1 both
                    // entries are 0, so the same column counts twice and the divisor of four stays
                    // right.
                    const int xs[2] = {std::min(2 * x, uw - 1), std::min(2 * x + 1, uw - 1)};
                    const int ys[2] = {std::min(2 * y, uh - 1), std::min(2 * y + 1, uh - 1)};
                    uint8_t* out = down.data() + (size_t(y) * w + x) * bpp;
                    auto at = [&](int i, int j) { return up.data() + (size_t(ys[j]) * uw + xs[i]) * bpp; };
                    if (f32)
                        for (int c = 0; c < bpp; c += 4)
                        {
                            float sum = 0, v;
                            // k runs over the 2 x 2 source pixels: the low bit chooses the column
                            // and the high bit the row.
                            for (int k = 0; k < 4; ++k)
                                std::memcpy(&v, at(k & 1, k >> 1) + c, 4), sum += v;
                            sum *= 0.25f;
                            std::memcpy(out + c, &sum, 4);
                        }
                    else if (f16)
                        for (int c = 0; c < bpp; c += 2)
                        {
                            float sum = 0;
                            uint16_t v;
                            for (int k = 0; k < 4; ++k)
                                std::memcpy(&v, at(k & 1, k >> 1) + c, 2), sum += HalfToFloat(v);
                            v = FloatToHalf(sum * 0.25f);
                            std::memcpy(out + c, &v, 2);
                        }
                    else
                        for (int c = 0; c < bpp; ++c)
                            out[c] = uint8_t((at(0, 0)[c] + at(1, 0)[c] + at(0, 1)[c] + at(1, 1)[c] + 2) / 4);
                }
        }
}

void BlitCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    // No store step is needed, as the blits were carried out when they were encoded.
    m_Ended = true;
    Record("endEncoding");
}

// ---------------------------------------------------------------- command buffers and queues

CommandBuffer::CommandBuffer(CommandQueue* queue) : m_Queue(queue) {}
CommandBuffer::~CommandBuffer() = default;

Ref<RenderCommandEncoder> CommandBuffer::renderCommandEncoderWithDescriptor(RenderPassDescriptor* pass)
{
    // A buffer takes no new encoders once it has been committed; the caller gets null and has to
    // test for it.
    if (!pass || status() != CommandBufferStatusNotEnqueued)
        return nullptr;
    return MakeRef<RenderCommandEncoder>(this, *pass);
}

Ref<BlitCommandEncoder> CommandBuffer::blitCommandEncoder()
{
    if (status() != CommandBufferStatusNotEnqueued)
        return nullptr;
    // The start of a blit is logged here, while a render encoder logs its own start because the
    // entry carries its copy of the pass.
    Record(Command{"blitCommandEncoder", {}, {}});
    return MakeRef<BlitCommandEncoder>(this);
}

void CommandBuffer::presentDrawable(Drawable* drawable)
{
    // Record locks m_Mutex itself, so it has to be called before the lock below is taken. The
    // drawable is only noted here and is presented at commit.
    Record(Command{"presentDrawable", {}, {Ref<Object>(drawable)}});
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Drawables.emplace_back(drawable);
}

void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer*)> handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Handlers run once, in the order they were added. They have to be added before commit,
    // because the completion thread takes the whole list as soon as it reaches the buffer.
    m_Handlers.push_back(std::move(handler));
}

void CommandBuffer::Record(Command command)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.push_back(std::move(command));
}

// Returns a copy made under the lock, so the caller can read it while another thread goes on
// recording.
std::vector<Command> CommandBuffer::log() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Log;
}

void CommandBuffer::commit()
{
    // The exchange lets exactly one commit through. A repeated call, or the loser of two threads,
    // returns without presenting or running handlers again.
    CommandBufferStatus expected = CommandBufferStatusNotEnqueued;
    if (!m_Status.compare_exchange_strong(expected, CommandBufferStatusCommitted))
        return;
    Record(Command{"commit", {}, {}});
    // The work was carried out as it was encoded: the buffer is done now and
    // its drawables are shown.
    {
        // The drawables are presented with m_Mutex held, so present() must not call back into a
        // member of this buffer that locks it.
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto& d : m_Drawables)
            d->present();
    }
    // Set before the queue gets the buffer, so that handlers on the completion thread find it
    // completed.
    m_Status = CommandBufferStatusCompleted;
    m_Queue->Completed(this);
}

// The status is already completed when commit returns, so what is left to wait for is the
// handlers. Drain waits for buffers of other queues too. When the queue holds completions back, or
// the buffer was not committed, this returns at once.
void CommandBuffer::waitUntilCompleted()
{
    bool hold;
    {
        std::lock_guard<std::mutex> lock(m_Queue->m_Mutex);
        hold = m_Queue->m_Hold;
    }
    if (status() == CommandBufferStatusCompleted && !hold)
        Completions().Drain();
}

namespace
{
// With QUARN_METAL_TRACE set in the environment, the layer writes a line to
// standard error for each command buffer it has completed, so that a whole
// program's frames can be followed from outside.
bool TraceCompletions()
{
    // Read once, on the first completion; later changes to the environment have no effect. An
    // empty value or "0" counts as off.
    static const bool on = [] {
        const char* value = std::getenv("QUARN_METAL_TRACE");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return on;
}
} // namespace

void CommandBuffer::RunHandlersFromLayer()
{
    // The list is taken out under the lock and run without it, so a handler may call log() or
    // addCompletedHandler(), which lock the same mutex.
    std::vector<std::function<void(CommandBuffer*)>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        handlers.swap(m_Handlers);
    }
    for (auto& h : handlers)
        h(this);
    // Set after the last handler has returned, so it does not become true while one is still
    // running.
    m_HandlersRan = true;
    if (TraceCompletions())
    {
        size_t commands = 0, presented = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The count includes the commit entry: a buffer with one empty render pass and a
            // present has renderCommandEncoder, endEncoding, presentDrawable and commit, so 4.
            commands = m_Log.size();
            for (const Ref<Drawable>& d : m_Drawables)
                presented += d->presented() ? 1 : 0;
        }
        std::fprintf(stderr, "Metal layer: command buffer \"%s\" committed and completed: %zu commands, %zu drawables presented\n",
                     label.c_str(), commands, presented);
    }
}

Ref<CommandBuffer> CommandQueue::commandBuffer() { return MakeRef<CommandBuffer>(this); }

// Turning the hold off does not let go of buffers already held; they wait for ReleaseCompletions.
void CommandQueue::SetHoldCompletions(bool hold)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Hold = hold;
}

void CommandQueue::Completed(CommandBuffer* buffer)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Hold)
        {
            // The Ref keeps the buffer alive while it is held, even if the program has dropped its
            // own.
            m_Held.emplace_back(buffer);
            return;
        }
    }
    // Posted after the queue's lock is released, so the queue's mutex and the completion thread's
    // are not held together.
    Completions().Post(Ref<CommandBuffer>(buffer));
}

// Posts the held buffers in the order they were committed, waits until their handlers have run and
// returns how many there were. The hold itself stays as set. Because it drains, it must not be
// called from a completion handler.
int CommandQueue::ReleaseCompletions()
{
    std::vector<Ref<CommandBuffer>> held;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        held.swap(m_Held);
    }
    for (auto& b : held)
        Completions().Post(b);
    Completions().Drain();
    return int(held.size());
}

void CommandQueue::DrainCompletions() { Completions().Drain(); }

// ---------------------------------------------------------------- device

Ref<CommandQueue> Device::newCommandQueue() { return MakeRef<CommandQueue>(); }

Ref<Buffer> Device::newBufferWithLength(size_t length, uint32_t)
{
    // A length of zero gives null, as does the switch that makes creation fail. The options are
    // accepted but have no effect.
    if (m_FailCreation || length == 0)
        return nullptr;
    return MakeRef<Buffer>(length);
}

Ref<Buffer> Device::newBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    Ref<Buffer> b = newBufferWithLength(length, options);
    // With null bytes the buffer is still returned, without anything copied into it.
    if (b && bytes)
        std::memcpy(b->contents(), bytes, length);
    return b;
}

Ref<Texture> Device::newTextureWithDescriptor(TextureDescriptor* d)
{
    // These limits have to be tested here, since the Texture constructor would raise a zero size
    // to one and accept it.
    if (m_FailCreation || !d || !GetPixelFormatInfo(d->pixelFormat).valid || d->width <= 0 || d->height <= 0 ||
        d->width > 16384 || d->height > 16384 || d->depth > 2048 || d->mipmapLevelCount < 1 || d->sampleCount < 1)
        return nullptr;
    // Multiple samples and the multisample type go together, and such a texture has a single
    // level.
    if (d->textureType == TextureType2DMultisample && d->mipmapLevelCount != 1)
        return nullptr;
    if (d->textureType != TextureType2DMultisample && d->sampleCount != 1)
        return nullptr;
    // Counts the levels down to one pixel along the longest side; depth counts for 3D textures
    // alone. For 640 x 480 the sizes 640, 320, 160, 80, 40, 20, 10, 5, 2 and 1 make 10 levels, so
    // asking for 11 gives null.
    int maxLevels = 1;
    for (int e = std::max({d->width, d->height, d->textureType == TextureType3D ? d->depth : 1}); e > 1; e >>= 1)
        ++maxLevels;
    if (d->mipmapLevelCount > maxLevels)
        return nullptr;
    return MakeRef<Texture>(*d);
}

Ref<SamplerState> Device::newSamplerStateWithDescriptor(SamplerDescriptor* d)
{
    if (m_FailCreation || !d)
        return nullptr;
    return MakeRef<SamplerState>(*d);
}

Ref<DepthStencilState> Device::newDepthStencilStateWithDescriptor(DepthStencilDescriptor* d)
{
    if (m_FailCreation || !d)
        return nullptr;
    return MakeRef<DepthStencilState>(*d);
}

// An error object can come back with a working library, when it carries warnings, so callers have
// to judge success by the returned library. The count includes attempts that fail.
Ref<Library> Device::newLibraryWithSource(const std::string& source, Ref<Error>* error)
{
    ++m_CompileCount;
    if (error)
        error->reset();
    if (!m_CompileError.empty())
    {
        // The prepared error text fails one call and is then used up. The clear below does the
        // same when the caller passed no error pointer.
        if (error)
            *error = MakeRef<Error>("Compilation failed", std::exchange(m_CompileError, std::string()));
        m_CompileError.clear();
        return nullptr;
    }
    if (!m_CompileWarning.empty() && error)
        *error = MakeRef<Error>("Compilation succeeded with warnings", m_CompileWarning);
    m_CompileWarning.clear();
    return MakeRef<Library>(source);
}

Ref<RenderPipelineState> Device::newRenderPipelineStateWithDescriptor(RenderPipelineDescriptor* d, Ref<Error>* error)
{
    // Each refusal returns null and, if the caller asked for it, an error with the reason.
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = MakeRef<Error>("Render pipeline creation failed", reason);
        return Ref<RenderPipelineState>();
    };
    if (error)
        error->reset();
    if (!d)
        return fail("no descriptor");
    if (!d->vertexFunction)
        return fail("Vertex function is not set");
    if (d->vertexFunction->functionType() != FunctionTypeVertex)
        return fail("The vertex function is not a vertex function");
    // A null fragment function is allowed, for passes that write depth alone.
    if (d->fragmentFunction && d->fragmentFunction->functionType() != FunctionTypeFragment)
        return fail("The fragment function is not a fragment function");
    // Follows each attribute the shader reads to its description, then to the buffer index that
    // names and on to that buffer's layout. If attribute 2 reads buffer 1, layout 1 must exist
    // with a stride other than zero.
    for (int index : d->vertexFunction->attributesInUse())
    {
        const std::string at = "Vertex attribute " + std::to_string(index);
        if (!d->vertexDescriptor)
            return fail(at + " is not described");
        if (index < 0 || index >= VertexDescriptor::kMaxEntries || !d->vertexDescriptor->attributes[index] ||
            d->vertexDescriptor->attributes[index]->format == VertexFormatInvalid)
            return fail(at + " has an invalid format");
        const int bufferIndex = d->vertexDescriptor->attributes[index]->bufferIndex;
        if (bufferIndex < 0 || bufferIndex >= VertexDescriptor::kMaxEntries ||
            !d->vertexDescriptor->layouts[bufferIndex] || d->vertexDescriptor->layouts[bufferIndex]->stride == 0)
            return fail(at + " reads buffer " + std::to_string(bufferIndex) + ", which has no layout");
    }
    // Tested last, so that a faulty descriptor is reported with its own reason even while creation
    // is set to fail.
    if (m_FailCreation)
        return fail("the device cannot make more objects");
    return MakeRef<RenderPipelineState>(*d);
}

Ref<Device> CreateSystemDefaultDevice()
{
    // One device for the whole process: each call returns the same object, so settings made on it
    // are seen by all its users.
    static Ref<Device> device = MakeRef<Device>("Quarn Metal Layer GPU");
    return device;
}

// ---------------------------------------------------------------- layer

Ref<Drawable> MetalLayer::nextDrawable()
{
    // Callers have to test twice, for a null drawable and for a drawable without a texture. The
    // second happens on request through m_NoTexture, and also when the device refuses the texture,
    // as with a drawable size of zero. Both kinds of drawable count in m_Made.
    if (m_NoDrawable || !device)
        return nullptr;
    ++m_Made;
    if (m_NoTexture)
        return MakeRef<Drawable>(this, nullptr);
    Ref<TextureDescriptor> d = MakeRef<TextureDescriptor>();
    d->textureType = TextureType2D;
    d->pixelFormat = pixelFormat;
    d->width = drawableWidth;
    d->height = drawableHeight;
    return MakeRef<Drawable>(this, device->newTextureWithDescriptor(d.get()));
}
} // namespace mtl
