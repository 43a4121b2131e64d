/*
 * Keeps a 2-D texture's pixels in a reference-counted CPU block and uploads them as one or two
 * device textures: a main one, normally stretched to a size the device accepts, and an unstretched
 * one where the sizes differ. InitTexture or CreateLoadedData checks the sizes and makes the
 * block. UploadTexture has PrepareUploadImages share or build the images, sends them, and drops
 * the block unless the texture is readable. Textures loaded on worker threads wait in a
 * mutex-guarded list that ProcessPendingList drains. Once the block is gone, UploadToGfxDevice
 * rebuilds the device textures by reading the object from disk again.
 */
#include "render/textures/Texture2D.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "core/threads/Thread.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Image.h"
#include "render/textures/ImagePadding.h"
#include "render/textures/TextureDecompression.h"
#include "render/textures/blit/BlitSurface.h"
#include "serialize/CachedStreamReader.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/PersistentManager.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
bool IsPowerOfTwoSize(int x)
{
    // Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, while 12 & 11 is 8. The
    // first test keeps out 0, which would otherwise pass.
    return x > 0 && (x & (x - 1)) == 0;
}

int NextPowerOfTwoSize(int x)
{
    int p = 1;
    // Stops at 2^30, since one more doubling would overflow int. 5 gives 8, 8 stays 8, and 0 or
    // less gives 1.
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

// Reverses the bytes of every whole word of the data.
template<class Word>
void SwapWords(uint8_t* data, size_t size)
{
    // The memcpy calls cope with data not aligned for Word. Bytes after the last whole word stay
    // as they are: of 7 bytes read as 16-bit words, 6 are swapped.
    for (size_t i = 0; i + sizeof(Word) <= size; i += sizeof(Word))
    {
        Word v;
        std::memcpy(&v, data + i, sizeof(Word));
        SwapEndianBytes(v);
        std::memcpy(data + i, &v, sizeof(Word));
    }
}

// Textures read on loading threads, waiting for their upload on the main
// thread; entries of released textures are null.
Mutex s_PendingListMutex;
// The list does not own its textures. Hold s_PendingListMutex for any access, as loading threads
// add to it.
dynamic_array<Texture2D*> s_PendingList(kMemTexture);

// Queued image data above which the main thread keeps the list locked
// through the uploads.
const int64_t kPendingUploadLockBytes = 512 * 1024;
} // namespace

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Texture2D)

Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    // A second ID for the unscaled texture; the base constructor has taken the main one.
    if (IsGfxDevice())
        m_UnscaledTexID = GetGfxDevice().CreateTextureID();
}

Texture2D::~Texture2D()
{
    // Device textures and IDs are not given back here, so ReleaseBeforeDelete has to run first.
    ReleaseTexData();
}

MemLabelIdentifier Texture2D::GetImageDataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

void Texture2D::ReleaseTexData()
{
    if (m_TexData == nullptr)
        return;
    m_TexData->Release();
    m_TexData = nullptr;
}

void Texture2D::ReleaseBeforeDelete()
{
    // Deleting the device textures needs both IDs, so these are freed afterwards, the main one by
    // the base class. The pending entry must go too, or ProcessPendingList would reach a deleted
    // object.
    DestroyDeviceTextures();
    FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = TextureID();
    RemoveFromPendingList();
    Super::ReleaseBeforeDelete();
}

void Texture2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings = GLTextureSettings();
}

bool Texture2D::HasNonPowerOfTwoSupport() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // npotTextures is read as 0 for no support, 1 for support without mipmaps and 2 for full
    // support. At 1, a compressed format can still demand powers of two.
    if (caps.npotTextures == 0)
        return false;
    if (caps.npotTextures == 1 && caps.compressedTexturesNeedPowerOfTwo && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    return m_HasMipMaps ? caps.npotTextures == 2 : caps.npotTextures > 0;
}

void Texture2D::ApplySettings()
{
    const int srgb = GetSRGBFlag();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), srgb);
    // The unscaled texture has sampler state of its own; sending a change to the main one alone
    // would leave the two sampling differently.
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), HasMipMap(), srgb);
    NotifyMipBiasUsers();
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount,
                            intptr_t nativeTexture)
{
    // The cast turns a negative width into a huge one, so one comparison rejects both ends. Zero
    // sizes pass.
    if (uint32_t(width) > uint32_t(kMaxTextureSize) || height < 0 || height > kMaxTextureSize)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Texture has out of range width / height");
        LogOutput(message, 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ReportError(LogModeError, __LINE__, "TextureFormat is invalid!");
        return false;
    }
    const int64_t imageSize = (flags & kMipmapMask) != 0 ? CalculateImageSizeWithMipMaps(width, height, format)
                                                          : CalculateImageSize(width, height, format);
    // The order matters: once one image is known to fit 32 bits, multiplying by the int count
    // cannot overflow 64. The last test adds the format's spare bytes to the total.
    if (imageCount < 0 || !ImageSizeFitsInt32(imageSize) || !ImageSizeFitsInt32(imageSize * imageCount) ||
        !ImageSizeFitsInt32(imageSize * imageCount + SharedTextureData::GetSpareBytes(format)))
        return false;
    if (nativeTexture != 0)
    {
        if (IsGfxDevice())
            GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture);
        flags |= kNoCPUData;
    }
    InitTextureInternal(width, height, format, int(imageSize), flags, imageCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, int imageSize, uint32_t flags,
                                    int imageCount)
{
    // The old CPU block goes either way; kKeepDeviceTextures spares only the device textures.
    if ((flags & kKeepDeviceTextures) != 0)
        ReleaseTexData();
    else
        DestroyTexture();
    if ((flags & kNoCPUData) == 0)
        m_TexData = QuarnNew<SharedTextureData>(GetImageDataLabel(), GetImageDataLabel(), width, height, format, imageSize,
                                                imageCount, (flags & kMipmapMask) != 0, (flags & kNoInitialization) == 0);
    m_TextureDimension = 2;
    m_InitFlags = flags;
    SetSizesFromData(width, height, (flags & kMipmapMask) != 0);
}

void Texture2D::SetSizesFromData(int width, int height, bool hasMipMaps)
{
    m_DataWidth = width;
    m_DataHeight = height;
    m_HasMipMaps = hasMipMaps;
    const TextureFormat format = GetTextureFormat();
    // Texel sizes follow the device size, not the data size. In a format with single-pixel blocks,
    // 100 x 60 with npotTextures 0 becomes 128 x 64, with texels of 1/128 and 1/64. An empty
    // texture can get device size 0, hence the guarded divisions.
    m_GLWidth = GetNextAllowedTextureSize(width, hasMipMaps, format);
    m_GLHeight = GetNextAllowedTextureSize(height, hasMipMaps, format);
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
    UpdatePowerOfTwoFlag();
}

void Texture2D::UnshareTextureData()
{
    // A count of 1 means this texture is the sole holder and may write in place. Otherwise the
    // private copy is made before the shared reference is given up, since that block is its
    // source.
    if (m_TexData == nullptr || m_TexData->GetRefCountAcquire() == 1)
        return;
    const MemLabelIdentifier label = m_TexData->GetMemoryLabel();
    SharedTextureData* copy = QuarnNew<SharedTextureData>(label, label, *m_TexData);
    m_TexData->Release();
    m_TexData = copy;
}

void Texture2D::DestroyTexture()
{
    ReleaseTexData();
    DestroyDeviceTextures();
}

void Texture2D::DestroyDeviceTextures()
{
    if (!IsGfxDevice())
        return;
    // The flags tell which IDs have a device texture behind them. Clearing them makes a repeated
    // call do nothing and the next upload count as a first one.
    if (m_Uploaded)
    {
        GetGfxDevice().ForgetTextureMemory(m_TexID);
        GetGfxDevice().DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_UnscaledUploaded)
    {
        GetGfxDevice().ForgetTextureMemory(GetUnscaledTextureID());
        GetGfxDevice().DeleteTexture(GetUnscaledTextureID());
        m_UnscaledUploaded = false;
    }
}

int Texture2D::CountMipmaps() const
{
    // Uses the device size, where CountDataMipmaps uses the data size. With chains down to 1 x 1,
    // a mipmapped 100 x 60 image held as 128 x 64 has 8 levels here but 7 in the data.
    return m_HasMipMaps ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

int Texture2D::CountDataMipmaps() const
{
    return m_HasMipMaps ? CalculateMipMapCount3D(m_DataWidth, m_DataHeight, 1) : 1;
}

void Texture2D::UpdatePowerOfTwoFlag()
{
    m_IsPowerOfTwo = IsPowerOfTwoSize(m_DataWidth) && IsPowerOfTwoSize(m_DataHeight);
    // At this support level the wrap mode is overwritten with clamp in the settings themselves, so
    // a later power-of-two size does not bring repeat back.
    if (!m_IsPowerOfTwo && GetGraphicsCaps().npotTextures == 1 && !m_HasMipMaps)
        m_TextureSettings.m_WrapMode = 1;
}

int Texture2D::GetNextAllowedTextureSize(int size, bool hasMipMaps, TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int block = GetTextureBlockSize(format);
    // Rounds up to whole blocks first: 10 with a block of 4 gives 12, which becomes 16 where a
    // power of two is needed.
    int s = (size + block - 1) / block * block;
    if (IsCompressedTextureFormat(format) && caps.npotTextures < 2 && caps.compressedTexturesNeedPowerOfTwo)
        s = NextPowerOfTwoSize(s);
    // The same rule as in HasNonPowerOfTwoSupport. Change both together, because
    // PrepareUploadImages picks its path by that one and sizes its images by this one.
    const bool allowed = hasMipMaps ? caps.npotTextures == 2 : caps.npotTextures > 0;
    return allowed ? s : NextPowerOfTwoSize(s);
}

bool Texture2D::CreateLoadedData(int width, int height, int format, int imageSize, int imageCount, bool hasMipMaps,
                                 int32_t byteCount, const CacheReaderBase* source)
{
    // The old data goes even if the new fields prove invalid, so a failed load leaves the texture
    // empty instead of showing stale pixels.
    DestroyTexture();
    // The stored fields come from outside: every size is checked before a
    // byte is allocated or indexed.
    const bool noData = width == 0 && height == 0 && format == 0 && imageSize == 0 && imageCount == 0 && byteCount == 0;
    // Six zero fields count as an empty texture, which returns false without an error. Format and
    // dimensions are checked here so that the size calculation below gets only known formats and
    // bounded sizes.
    bool valid = !noData && IsValidTextureFormat(format) && width >= 0 && width <= kMaxTextureSize && height >= 0 &&
                 height <= kMaxTextureSize && (imageCount == 1 || imageCount == 6);
    int64_t total = 0;
    if (valid)
    {
        const int64_t computed = hasMipMaps ? CalculateImageSizeWithMipMaps(width, height, format)
                                            : CalculateImageSize(width, height, format);
        // The stored image size must equal the computed one, while surplus bytes are accepted. At
        // 16384 bytes per image, six images need 98304: 98303 stored bytes fail, 98305 pass.
        total = computed * imageCount;
        valid = imageSize == computed && ImageSizeFitsInt32(total + SharedTextureData::GetSpareBytes(TextureFormat(format))) &&
                byteCount >= total;
    }
    if (!valid)
    {
        if (!noData)
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "Texture '%s' has invalid image data (size %d x %d, format %d, m_MipMap %d, %d images of %d bytes, "
                          "%d bytes stored); it stays empty",
                          GetName(), width, height, format, hasMipMaps ? 1 : 0, imageCount, imageSize, byteCount);
            LogOutput(message, 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
            // Said above; a data file's texture drawn empty is damaged data,
            // named by the stored fields that do not agree.
            std::string fields;
            // Names the first field that is wrong by itself. The last branch is for fields that
            // are each in range but do not fit together, or whose total exceeds 32 bits.
            if (!IsValidTextureFormat(format))
                fields = "m_TextureFormat " + std::to_string(format) + ", which is no format";
            else if (imageCount != 1 && imageCount != 6)
                fields = "m_ImageCount " + std::to_string(imageCount) + ", which is neither 1 nor 6";
            else if (width < 0 || width > kMaxTextureSize || height < 0 || height > kMaxTextureSize)
                fields = "m_Width " + std::to_string(width) + " or m_Height " + std::to_string(height) + ", past 0 to " +
                         std::to_string(kMaxTextureSize);
            else
                fields = "m_Width " + std::to_string(width) + ", m_Height " + std::to_string(height) + ", m_TextureFormat " +
                         std::to_string(format) + ", m_MipMap " + (hasMipMaps ? "1" : "0") +
                         ": these do not agree with m_CompleteImageSize " + std::to_string(imageSize) + " and the " +
                         std::to_string(byteCount) + " bytes of image data";
            ReportDamagedStoredValue(source, "image data", fields + ": the texture '" + std::string(GetName()) + "' stays empty",
                                     false);
        }
        SetSizesFromData(0, 0, false);
        return false;
    }
    m_TexData = QuarnNew<SharedTextureData>(GetImageDataLabel(), GetImageDataLabel(), width, height, TextureFormat(format),
                                            imageSize, imageCount, hasMipMaps, true);
    SetSizesFromData(width, height, hasMipMaps);
    return true;
}

void Texture2D::SwapLoadedBytes()
{
    if (m_TexData == nullptr)
        return;
    uint8_t* data = m_TexData->GetData();
    const size_t size = size_t(m_TexData->GetDataSize());
    // The swap unit is the format's stored word: a whole 16-bit pixel, or one 32-bit float.
    // Formats not listed keep their bytes as read.
    switch (m_TexData->GetFormat())
    {
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatRGBA4444:
        SwapWords<uint16_t>(data, size);
        break;
    case kTexFormatARGBFloat:
        SwapWords<uint32_t>(data, size);
        break;
    default:
        break;
    }
}

void Texture2D::ReportSkippedImageBytes(int64_t stored, int64_t read)
{
    char message[256];
    std::snprintf(message, sizeof(message),
                  "Texture '%s' stores %lld bytes of image data, more than its %lld bytes; the rest is skipped",
                  GetName(), static_cast<long long>(stored), static_cast<long long>(read));
    LogOutput(message, 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
}

// --- Pending-upload list ---

Mutex& Texture2D::GetPendingListMutex()
{
    return s_PendingListMutex;
}

void Texture2D::AfterLoadOnWorker()
{
    s_PendingListMutex.Lock();
    // Only queues the texture; ProcessPendingList uploads it. The pause follows the unlock so that
    // it does not hold up others waiting for the list.
    s_PendingList.push_back(this);
    s_PendingListMutex.Unlock();
    Thread::Sleep(0.001);
}

void Texture2D::RemoveFromPendingList()
{
    Mutex::AutoLock lock(s_PendingListMutex);
    // Entries are nulled, not erased, and ProcessPendingList skips them. The whole list is
    // searched because queuing does not check for duplicates.
    for (Texture2D*& entry : s_PendingList)
        if (entry == this)
            entry = nullptr;
}

void Texture2D::ProcessPendingList()
{
    s_PendingListMutex.Lock();
    // Works on a copy and empties the shared list, so a texture queued during the uploads waits
    // for the next call and does not disturb the loop.
    dynamic_array<Texture2D*> pending(kMemTempAlloc);
    pending.assign(s_PendingList.begin(), s_PendingList.end());
    s_PendingList.clear();

    int64_t queuedBytes = 0;
    for (Texture2D* texture : pending)
        if (texture != nullptr && texture->m_TexData != nullptr)
            queuedBytes += texture->m_TexData->GetImageSize();
    // Above 524288 bytes the mutex stays locked until the uploads end, and loading threads that
    // want to queue a texture wait. At exactly 524288 it is released first.
    const bool holdLock = !pending.empty() && queuedBytes > kPendingUploadLockBytes;
    if (!holdLock)
        s_PendingListMutex.Unlock();
    for (Texture2D* texture : pending)
        if (texture != nullptr && texture->m_TexData != nullptr)
            texture->UploadTexture(false);
    if (holdLock)
        s_PendingListMutex.Unlock();
}

void Texture2D::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    // No upload happens if the mode has bit 0x20, if there are no pixels, or if the mode has bit 2
    // and the main texture is already uploaded.
    if ((loadMode & 0x20) != 0 || m_TexData == nullptr || ((loadMode & 2) != 0 && m_Uploaded))
        return;
    UploadTexture(false);
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // UploadToGfxDevice returns at once for such a texture and would not restore it, so its device
    // textures stay unless the caller forces the unload.
    if (m_IsUnreloadable && !force)
        return;
    DestroyDeviceTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // Passing true makes the upload count as a first one even where the texture is still marked as
    // uploaded.
    if (m_TexData != nullptr || m_IsReadable)
    {
        UploadTexture(true);
        return;
    }
    // The CPU copy was dropped after the last upload: the file has it.
    const GLTextureSettings settings = m_TextureSettings;
    // The sampler settings are saved around the reload so that values changed at run time survive
    // it, then pushed to the device again.
    if (PersistentManager* manager = GetPersistentManager())
        manager->ReloadFromDisk(this);
    m_TextureSettings = settings;
    ApplySettings();
}

// --- Device upload ---

namespace
{
// Mip levels a block holds.
int BlockLevelCount(const SharedTextureData& data)
{
    return data.HasMipMaps() ? CalculateMipMapCount3D(data.GetWidth(), data.GetHeight(), 1) : 1;
}

int LevelSize(int size, int level)
{
    // The short side of a narrow image reaches 1 early: 8 x 2 is 2 x 1 at level 2, where 2 >> 2
    // alone would give 0.
    return std::max(size >> level, 1);
}

// The upload of a texture too large for the device: one opaque pixel,
// bytes A, R, G, B.
const uint8_t kTooLargeFallbackPixel[4] = {0xFF, 0x80, 0x80, 0xFF};

void ReleaseUploadImage(SharedTextureData* image)
{
    if (image == nullptr)
        return;
    // Gives back one reference, through the device when there is one. Null is accepted so that a
    // failure path can release both images without testing them.
    if (IsGfxDevice())
        GetGfxDevice().ReleaseSharedTextureData(image);
    else
        image->Release();
}
} // namespace

bool GetSharedTextureImageReference(const SharedTextureData& data, ImageReference& view, int image, int level)
{
    const int format = data.GetFormat();
    if (IsCompressedTextureFormat(format) || image < 0 || image >= data.GetImageCount() || level < 0 ||
        level >= BlockLevelCount(data))
        return false;
    const int width = LevelSize(data.GetWidth(), level);
    const int height = LevelSize(data.GetHeight(), level);
    // Images follow one another, each with its whole mip chain. For tightly packed 8 x 4 images of
    // 4-byte pixels a chain takes 128 + 32 + 8 + 4 = 172 bytes, so level 1 of image 1 starts at
    // 172 + 128 = 300.
    const int64_t offset = int64_t(image) * data.GetImageSize() +
                           CalculateImageMipMapSize(data.GetWidth(), data.GetHeight(), format, level);
    const int64_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    if (offset + rowBytes * height > int64_t(data.GetAllocatedSize()))
        return false;
    // The view points into the block, which must outlive it. The const_cast makes it writable, so
    // write through it only when the block may be changed.
    view.SetImage(width, height, int(rowBytes), format, const_cast<uint8_t*>(data.GetData()) + offset);
    return true;
}

bool ExtractSharedTextureImage(const SharedTextureData& source, const ImageReference& view, bool stretch, int image)
{
    if (image < 0 || image >= source.GetImageCount() || !view.HasData())
        return false;
    const int format = source.GetFormat();
    // Picks the stored level by the view's size, clamped to the last one the block holds, which is
    // level 0 without mipmaps.
    const int level = std::min(CalculateMipLevelForSize(source.GetWidth(), source.GetHeight(), view.GetWidth(),
                                                        view.GetHeight()),
                               BlockLevelCount(source) - 1);
    const int levelWidth = LevelSize(source.GetWidth(), level);
    const int levelHeight = LevelSize(source.GetHeight(), level);

    Image decoded;
    ImageReference levelView;
    if (IsCompressedTextureFormat(format))
    {
        const int64_t offset = int64_t(image) * source.GetImageSize() +
                               CalculateImageMipMapSize(source.GetWidth(), source.GetHeight(), format, level);
        const int64_t available = int64_t(source.GetAllocatedSize()) - offset;
        // A level cut short by the end of the allocation is passed on with the bytes that remain;
        // only when none remain does it fail here.
        const int64_t levelBytes = std::min(CalculateImageSize(levelWidth, levelHeight, format), available);
        if (levelBytes <= 0)
            return false;
        // Decoding covers whole 4 x 4 blocks: a 10 x 6 level is decoded as 12 x 8 and then clipped
        // to 10 x 6, so the extra pixels are not used as image content.
        const int blockWidth = (levelWidth + 3) & ~3;
        const int blockHeight = (levelHeight + 3) & ~3;
        decoded.ReformatImage(blockWidth, blockHeight, kTexFormatRGBA32, true);
        if (!decoded.HasData() ||
            !DecompressNativeTextureFormat(format, levelWidth, levelHeight, source.GetData() + offset, size_t(levelBytes),
                                           blockWidth, blockHeight, decoded.GetImageData()))
            return false;
        levelView = decoded.ClipImage(0, 0, levelWidth, levelHeight);
    }
    else if (!GetSharedTextureImageReference(source, levelView, image, level))
    {
        return false;
    }

    // Stretching scales the level over the whole view. Otherwise it lands at 0, 0 in its own size,
    // and the area around it is left to PadImageEdges.
    if (stretch)
    {
        ImageReference::BlitSameSizeIfData(view, levelView, ImageReference::kBlitBilinear);
    }
    else
    {
        ImageReference::BlitImageRect(view, 0, 0, levelView);
        PadImageEdges(view, levelWidth, levelHeight);
    }
    return true;
}

void CopyBlocksIntoUploadImage(const SharedTextureData& source, uint8_t* destination, int levelWidth, int levelHeight,
                               int image)
{
    if (image < 0 || image >= source.GetImageCount())
        return;
    const int format = source.GetFormat();
    const int level = std::min(CalculateMipLevelForSize(source.GetWidth(), source.GetHeight(), levelWidth, levelHeight),
                               BlockLevelCount(source) - 1);
    const int sourceWidth = LevelSize(source.GetWidth(), level);
    const int sourceHeight = LevelSize(source.GetHeight(), level);
    const int64_t offset = int64_t(image) * source.GetImageSize() +
                           CalculateImageMipMapSize(source.GetWidth(), source.GetHeight(), format, level);
    // The whole level must be present, because PadCompressedImage gets no source byte count. On
    // failure the destination keeps its contents. Only the source's format is passed, so the
    // destination must have been made in the same one.
    if (offset + CalculateImageSize(sourceWidth, sourceHeight, format) > int64_t(source.GetAllocatedSize()))
        return;
    PadCompressedImage(format, source.GetData() + offset, sourceWidth, sourceHeight, destination, levelWidth, levelHeight,
                       true);
}

void CopyImageIntoUploadImage(const SharedTextureData& source, SharedTextureData& destination, int image, int level,
                              bool blockCopy, bool stretch)
{
    if (source.GetWidth() == 0 || source.GetHeight() == 0)
        return;
    if (image < 0 || image >= destination.GetImageCount() || level < 0 || level >= BlockLevelCount(destination))
        return;
    const int format = destination.GetFormat();
    const int levelWidth = LevelSize(destination.GetWidth(), level);
    const int levelHeight = LevelSize(destination.GetHeight(), level);
    // An uncompressed destination ignores blockCopy and takes the pixel path below, which decodes
    // a compressed source.
    if (blockCopy && IsCompressedTextureFormat(format))
    {
        const int64_t offset = int64_t(image) * destination.GetImageSize() +
                               CalculateImageMipMapSize(destination.GetWidth(), destination.GetHeight(), format, level);
        CopyBlocksIntoUploadImage(source, destination.GetData() + offset, levelWidth, levelHeight, image);
        return;
    }
    // If extraction fails, the clear below picks the fallback bytes by index 1, 2, 3, 0, because
    // they are stored A, R, G, B and ColorRGBA32 takes alpha last.
    ImageReference view;
    if (!GetSharedTextureImageReference(destination, view, image, level))
        return;
    // A compressed level the software decoder cannot read shows as the
    // neutral fallback colour rather than uninitialised memory.
    if (!ExtractSharedTextureImage(source, view, stretch, image))
        view.ClearImage(ColorRGBA32{kTooLargeFallbackPixel[1], kTooLargeFallbackPixel[2], kTooLargeFallbackPixel[3],
                                    kTooLargeFallbackPixel[0]},
                        blit::kClearAll);
}

void UploadTexture2DData(TextureID id, const uint8_t* data, size_t dataSize, int width, int height, int levels,
                         TextureFormat format, uint32_t uploadFlags, int lightmapFormat, int srgb, int limit)
{
    if (!IsGfxDevice())
        return;
    // The limit neither drops the last level nor skips to a side below 8. For 64 x 16 with 7
    // levels and limit 3, skipping 3 gives 8 x 2 and skipping 2 gives 16 x 4, so it settles on 1,
    // which gives 32 x 8.
    int skip = std::max(std::min(limit, levels - 1), 0);
    while (skip >= 1 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    int skipped = 0;
    size_t offset = 0;
    // The offset has to grow by the current level's size before width and height are halved, or it
    // would point into the middle of that level.
    auto skipLevel = [&]() {
        offset += size_t(std::max<int64_t>(CalculateImageSize(width, height, format), 0));
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
        ++skipped;
    };
    while (skipped < skip)
        skipLevel();
    // Levels beyond the device maximum go as well, whatever the limit says: 4096 x 4096 with a
    // maximum of 2048 loses one level if it has mipmaps.
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    while (skipped < levels - 1 && (width > maxSize || height > maxSize))
        skipLevel();
    // Still too large here means there was no smaller level to fall back on. The one-pixel image
    // is sent then, and also when the skipped levels run past the data.
    if (width > maxSize || height > maxSize || offset > dataSize)
    {
        GetGfxDevice().UploadTexture2D(id, 2, kTooLargeFallbackPixel, sizeof(kTooLargeFallbackPixel), 1, 1,
                                       kTexFormatARGB32, 1, uploadFlags, lightmapFormat, srgb);
        GetGfxDevice().SetTextureMemory(id, int64_t(sizeof(kTooLargeFallbackPixel)));
        return;
    }
    GetGfxDevice().UploadTexture2D(id, 2, data + offset, dataSize - offset, width, height, format, levels - skipped,
                                   uploadFlags, lightmapFormat, srgb);
    GetGfxDevice().SetTextureMemory(id, int64_t(dataSize - offset));
}

SharedTextureData* Texture2D::CreateUploadImage(TextureFormat format) const
{
    const int width = GetNextAllowedTextureSize(m_DataWidth, m_HasMipMaps, format);
    const int height = GetNextAllowedTextureSize(m_DataHeight, m_HasMipMaps, format);
    const int64_t imageSize = m_HasMipMaps ? CalculateImageSizeWithMipMaps(width, height, format)
                                           : CalculateImageSize(width, height, format);
    const int imageCount = GetImageCount();
    // Rounding up or decoding can make the image larger than its source, so the 32-bit limit is
    // tested again. Null makes PrepareUploadImages give up.
    if (!ImageSizeFitsInt32(imageSize) ||
        !ImageSizeFitsInt32(imageSize * imageCount + SharedTextureData::GetSpareBytes(format)))
        return nullptr;
    return QuarnNew<SharedTextureData>(GetImageDataLabel(), GetImageDataLabel(), width, height, format, int(imageSize),
                                       imageCount, m_HasMipMaps, true);
}

bool Texture2D::PrepareUploadImages(SharedTextureData*& mainOut, SharedTextureData*& unscaledOut)
{
    mainOut = unscaledOut = nullptr;
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;
    const TextureFormat format = m_TexData != nullptr ? m_TexData->GetFormat() : kTexFormatARGB32;
    const int block = GetTextureBlockSize(format);
    if (m_TexData == nullptr)
        return false;

    // The block can go to the device as it is. Both outputs name it, and it takes two references
    // because UploadTexture releases each output separately.
    if (m_DataWidth % block == 0 && m_DataHeight % block == 0 && (m_IsPowerOfTwo || HasNonPowerOfTwoSupport()))
    {
        m_TexData->AddRef();
        m_TexData->AddRef();
        mainOut = unscaledOut = m_TexData;
        m_TexelSizeX = m_DataWidth > 0 ? 1.0f / float(m_DataWidth) : 1.0f;
        m_TexelSizeY = m_DataHeight > 0 ? 1.0f / float(m_DataHeight) : 1.0f;
        return true;
    }

    const bool lightmapPadding = m_LightmapFormat == 6;
    // The main image is filled by stretching, which needs plain pixels, so a compressed source is
    // decoded to RGBA32. Lightmap format 6 is not stretched and gets only the padded image.
    if (!lightmapPadding)
        mainOut = CreateUploadImage(IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    unscaledOut = CreateUploadImage(format);
    if ((!lightmapPadding && mainOut == nullptr) || unscaledOut == nullptr)
    {
        ReleaseUploadImage(mainOut);
        ReleaseUploadImage(unscaledOut);
        mainOut = unscaledOut = nullptr;
        return false;
    }
    const int levels = CountMipmaps();
    // Each level is made from the source directly and not from the level above it. The flags
    // request stretched pixels for the main image, and padding at original size, by blocks if
    // compressed, for the unscaled one.
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
        for (int level = 0; level < levels; ++level)
        {
            if (!lightmapPadding)
                CopyImageIntoUploadImage(*m_TexData, *mainOut, image, level, false, true);
            CopyImageIntoUploadImage(*m_TexData, *unscaledOut, image, level, true, false);
        }
    // The padded copy becomes the main image, and the original block fills the other slot with a
    // reference of its own, so the caller can still release both.
    if (lightmapPadding)
    {
        mainOut = unscaledOut;
        m_TexData->AddRef();
        unscaledOut = m_TexData;
    }
    return true;
}

void Texture2D::UploadImage(TextureID id, SharedTextureData& image, uint32_t flags, int srgb)
{
    // The device texture never gets more levels than the image holds.
    const int levels = std::min(CountMipmaps(), BlockLevelCount(image));
    UploadTexture2DData(id, image.GetData(), size_t(image.GetDataSize()), image.GetWidth(), image.GetHeight(), levels,
                        image.GetFormat(), flags, m_LightmapFormat, srgb, GetMasterTextureLimit());
    // Both device IDs are registered this way, so FindTextureByID leads from either one to this
    // texture.
    RegisterTextureID(id, this);
    m_TextureSettings.Apply(id, GetDimension(), image.HasMipMaps(), srgb);
}

void Texture2D::UploadTexture(bool force)
{
    if (m_TexData == nullptr)
    {
        LogOutput("No texture data available to upload", 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        return;
    }
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
        return;
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    if (!PrepareUploadImages(main, unscaled))
        return;
    // The padded image can be larger than the data, so the device and texel sizes are taken from
    // what is really uploaded.
    if (m_LightmapFormat == 6)
    {
        m_GLWidth = main->GetWidth();
        m_GLHeight = main->GetHeight();
        m_TexelSizeX = 1.0f / float(m_GLWidth);
        m_TexelSizeY = 1.0f / float(m_GLHeight);
    }
    const int srgb = GetSRGBFlag();
    const uint32_t sharedFlags = (m_InitFlags & kUploadFlag4) != 0 ? 4u : 0u;
    // A first or forced upload sends 3 and a repeat sends 1, so m_Uploaded must be read before it
    // is set below. A readable texture's first upload without the shared flag sends 3 | 16 = 19.
    uint32_t flags = ((force || !m_Uploaded) ? 3u : 1u) | sharedFlags;
    if (m_IsReadable)
        flags |= 16u;
    UploadImage(m_TexID, *main, flags, srgb);
    m_Uploaded = true;
    ReleaseUploadImage(main);

    // At equal sizes the main texture already shows the image unstretched, and format 6 uses the
    // padded one alone, so no second device texture is made. The reference must still be given
    // back.
    if ((m_DataWidth == m_GLWidth && m_DataHeight == m_GLHeight) || m_LightmapFormat == 6)
    {
        ReleaseUploadImage(unscaled);
    }
    else
    {
        const uint32_t unscaledFlags = ((force || !m_UnscaledUploaded) ? 3u : 1u) | sharedFlags;
        // Set only once the flags are computed, as they depend on the old value.
        m_UnscaledUploaded = true;
        UploadImage(GetUnscaledTextureID(), *unscaled, unscaledFlags, srgb);
        ReleaseUploadImage(unscaled);
    }
    if (IsGfxDevice())
        GetGfxDevice().SetTextureName(m_TexID, GetName());
    // The upload images held their own references, so this drops just the texture's. Later calls
    // to UploadToGfxDevice then have to go to disk.
    if (!m_IsReadable)
        ReleaseTexData();
}

void WebCamUpdateNativeTexture(intptr_t nativeTexture, WebCamTextureRecord* record)
{
    if (record == nullptr)
        return;
    // The record takes the new pointer and frame mark even when there is no device to register the
    // texture with.
    record->nativeTexture = nativeTexture;
    record->frameUpdated = 1;
    if (IsGfxDevice())
        GetGfxDevice().RegisterNativeTexture(record->textureID, nativeTexture);
}
