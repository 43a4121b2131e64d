#include "TextureTestSupport.h"
#include "core/threads/Mutex.h"
#include "render/textures/TextureDecompression.h"
#include "serialize/ObjectImage.h"
#include <atomic>
#include <thread>

using namespace rendertest;

namespace
{
class Texture2DUploadTest : public TextureTest
{
};

// The master texture limit skips top levels, but never below 8 pixels in
// either direction.
TEST_F(Texture2DUploadTest, MasterTextureLimitSkipsTopLevels)
{
    struct Case
    {
        int width, height;
        bool mips;
        int limit;
        int uploadWidth, uploadHeight, levels;
    };
    const Case cases[] = {
        {256, 256, true, 2, 64, 64, 7},  {16, 16, true, 2, 8, 8, 4},    {8, 8, true, 2, 8, 8, 4},
        {4096, 16, true, 1, 2048, 8, 12}, {4096, 16, true, 2, 2048, 8, 12}, {256, 256, false, 2, 256, 256, 1},
    };
    ScopedTextureCaps caps(2, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " limit " << c.limit);
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, kTexFormatAlpha8, c.mips ? Texture2D::kMipmapMask : 0, 1));
        m_Device->uploads.clear();
        texture->UploadTexture(false);
        ASSERT_EQ(m_Device->uploads.size(), 1u);
        const TextureRecordingDevice::Upload& upload = m_Device->uploads[0];
        EXPECT_EQ(upload.width, c.uploadWidth);
        EXPECT_EQ(upload.height, c.uploadHeight);
        EXPECT_EQ(upload.mipCount, c.levels);
        const int64_t skipped = texture->GetTexData()->GetImageSize() - int64_t(upload.dataSize);
        int skippedLevels = 0;
        while (CalculateImageMipMapSize(c.width, c.height, kTexFormatAlpha8, skippedLevels) < skipped)
            ++skippedLevels;
        EXPECT_EQ(CalculateImageMipMapSize(c.width, c.height, kTexFormatAlpha8, skippedLevels), skipped)
            << "the data starts at the first uploaded level";
        Destroy(texture);
    }
}

// The device counts the bytes it was given for each texture, once per
// texture: a new upload replaces the figure, destroying the texture removes
// it.
TEST_F(Texture2DUploadTest, TheDeviceCountsTheBytesOfEachUploadedTexture)
{
    ScopedTextureCaps caps(2, false);
    Texture::SetMasterTextureLimit(0, false);
    const int64_t before = m_Device->GetTextureMemory();
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(16, 8, kTexFormatRGBA32, 0, 1));
    texture->UploadTexture(false);
    EXPECT_EQ(before + 16 * 8 * 4, m_Device->GetTextureMemory());
    texture->UploadTexture(true);
    EXPECT_EQ(before + 16 * 8 * 4, m_Device->GetTextureMemory());
    Destroy(texture);
    EXPECT_EQ(before, m_Device->GetTextureMemory());
}

// Levels above the device's maximum size are skipped while there are
// smaller levels; a texture without them becomes one opaque pixel.
TEST_F(Texture2DUploadTest, TexturesLargerThanTheDeviceStartAtItsMaximum)
{
    ScopedTextureCaps caps(2, false, 4096);
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8192, 8192, kTexFormatDXT1, Texture2D::kMipmapMask | Texture2D::kNoInitialization, 1));
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].width, 4096);
    EXPECT_EQ(m_Device->uploads[0].height, 4096);
    EXPECT_EQ(m_Device->uploads[0].mipCount, 13);
    EXPECT_EQ(int64_t(m_Device->uploads[0].dataSize), CalculateImageSizeWithMipMaps(4096, 4096, kTexFormatDXT1));

    m_Device->uploads.clear();
    ASSERT_TRUE(texture->InitTexture(8192, 8192, kTexFormatDXT1, Texture2D::kNoInitialization, 1));
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    const TextureRecordingDevice::Upload& fallback = m_Device->uploads[0];
    EXPECT_EQ(fallback.width, 1);
    EXPECT_EQ(fallback.height, 1);
    EXPECT_EQ(fallback.mipCount, 1);
    EXPECT_EQ(fallback.format, kTexFormatARGB32);
    EXPECT_EQ(fallback.bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

// Without non-power-of-two support a 100 x 60 ETC2 texture gets a decoded,
// stretched 128 x 64 RGBA32 main texture and a 128 x 64 ETC2 unscaled one
// holding its blocks in the corner, zeros elsewhere.
TEST_F(Texture2DUploadTest, CompressedNonPowerOfTwoTextureIsStretchedAndPadded)
{
    ScopedTextureCaps caps(0, false);
    Texture2D* texture = MakeCounting(100, 60, kTexFormatETC2_RGB, 0);
    texture->UploadTexture(false);
    const std::vector<TextureRecordingDevice::Upload> main = UploadsTo(texture->GetTextureID());
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].width, 128);
    EXPECT_EQ(main[0].height, 64);
    EXPECT_EQ(main[0].format, kTexFormatRGBA32);
    EXPECT_EQ(main[0].flags, 3u | 16u);
    ASSERT_TRUE(texture->IsUnscaledUploaded());
    const std::vector<TextureRecordingDevice::Upload> unscaled = UploadsTo(texture->GetUnscaledTextureID());
    ASSERT_EQ(unscaled.size(), 1u);
    EXPECT_EQ(unscaled[0].width, 128);
    EXPECT_EQ(unscaled[0].height, 64);
    EXPECT_EQ(unscaled[0].format, kTexFormatETC2_RGB);
    EXPECT_EQ(unscaled[0].flags, 3u);

    // Unscaled: block rows of 32 blocks; the first 25 blocks of the first 15
    // rows are the source's, everything else zero.
    const uint8_t* source = texture->GetTexData()->GetData();
    const std::vector<uint8_t>& blocks = unscaled[0].bytes;
    ASSERT_EQ(blocks.size(), size_t(32 * 16 * 8));
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 32; ++column)
        {
            const uint8_t* block = blocks.data() + (row * 32 + column) * 8;
            for (int i = 0; i < 8; ++i)
            {
                const uint8_t expected = row < 15 && column < 25 ? source[(row * 25 + column) * 8 + i] : 0;
                ASSERT_EQ(block[i], expected) << "block " << column << ", " << row;
            }
        }

    // Main: the decoded picture stretched bilinearly.
    std::vector<uint8_t> decoded(100 * 60 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 100, 60, source, texture->GetTexData()->GetDataSize(),
                                              100, 60, decoded.data()));
    std::vector<uint8_t> stretched(128 * 64 * 4);
    ImageReference::BlitSameSize(ImageReference(100, 60, 400, kTexFormatRGBA32, decoded.data()),
                                 ImageReference(128, 64, 512, kTexFormatRGBA32, stretched.data()),
                                 ImageReference::kBlitBilinear);
    EXPECT_EQ(main[0].bytes, stretched);
}

// A compressed level the software decoder cannot read shows as the fallback
// colour in the stretched main texture; a texture whose data has its GL size
// uploads only the main texture.
TEST_F(Texture2DUploadTest, UndecodableLevelsAndDirectUploads)
{
    ScopedTextureCaps caps(0, false);
    Texture2D* dxt = MakeCounting(12, 12, kTexFormatDXT5, 0);
    dxt->UploadTexture(false);
    const std::vector<TextureRecordingDevice::Upload> main = UploadsTo(dxt->GetTextureID());
    ASSERT_EQ(main.size(), 1u);
    ASSERT_EQ(main[0].bytes.size(), size_t(16 * 16 * 4));
    for (size_t i = 0; i < main[0].bytes.size(); i += 4)
        ASSERT_EQ(std::vector<uint8_t>(main[0].bytes.begin() + i, main[0].bytes.begin() + i + 4),
                  (std::vector<uint8_t>{0x80, 0x80, 0xFF, 0xFF}));

    m_Device->uploads.clear();
    Texture2D* direct = MakeCounting(16, 8, kTexFormatRGBA32, Texture2D::kMipmapMask);
    direct->UploadTexture(false);
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].id, direct->GetTextureID().GetID());
    EXPECT_EQ(m_Device->uploads[0].bytes, Pixels(*direct)) << "the texture's own block, unchanged";
    EXPECT_FALSE(direct->IsUnscaledUploaded());
    EXPECT_EQ(direct->GetUnscaledTextureID(), direct->GetTextureID());
    EXPECT_EQ(Texture::FindTextureByID(direct->GetTextureID()), direct);
    EXPECT_EQ(direct->GetTexData()->GetRefCount(), 1) << "the device released its references";

    // A later upload updates the device texture; a forced one recreates it.
    direct->UploadTexture(false);
    direct->UploadTexture(true);
    ASSERT_EQ(m_Device->uploads.size(), 3u);
    EXPECT_EQ(m_Device->uploads[1].flags, 1u | 16u);
    EXPECT_EQ(m_Device->uploads[2].flags, 3u | 16u);
}

// A non-padded RGBA32 texture on a device without support: the main texture
// is stretched, the unscaled one keeps the picture in its corner with the
// edges repeated.
TEST_F(Texture2DUploadTest, UncompressedNonPowerOfTwoTextureIsStretchedAndPadded)
{
    ScopedTextureCaps caps(0, false);
    Texture2D* texture = MakeCounting(3, 2, kTexFormatAlpha8, 0);
    const std::vector<uint8_t> source = Pixels(*texture); // 1 8 15 / 22 29 36
    texture->UploadTexture(false);
    const std::vector<TextureRecordingDevice::Upload> unscaled = UploadsTo(texture->GetUnscaledTextureID());
    ASSERT_EQ(unscaled.size(), 1u);
    EXPECT_EQ(unscaled[0].bytes, (std::vector<uint8_t>{1, 8, 15, 15, 22, 29, 36, 36}));
    const std::vector<TextureRecordingDevice::Upload> main = UploadsTo(texture->GetTextureID());
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].width, 4);
    EXPECT_EQ(main[0].height, 2);
    EXPECT_EQ(main[0].bytes.front(), 1);
}

// A texture that is not readable drops its CPU copy after uploading; a
// plain upload then has nothing to send, while UploadToGfxDevice reloads it
// from its file.
TEST_F(Texture2DUploadTest, NonReadableTextureReloadsFromDisk)
{
    ScopedTextureCaps caps(2, false);
    Texture2D* original = MakeCounting(4, 4, kTexFormatRGBA32, 0);
    original->SetIsReadable(false);
    const std::vector<uint8_t> pixels = Pixels(*original);
    Texture2D* loaded = WriteAndLoad(*original, "unreadable");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(UploadsTo(loaded->GetTextureID()).size(), 1u);
    EXPECT_EQ(UploadsTo(loaded->GetTextureID())[0].bytes, pixels);
    EXPECT_EQ(UploadsTo(loaded->GetTextureID())[0].flags, 3u) << "not readable: no flag 16";
    EXPECT_EQ(loaded->GetTexData(), nullptr);

    loaded->UploadTexture(false);
    EXPECT_EQ(scenetest::CountLog("No texture data available to upload"), 1);
    EXPECT_EQ(UploadsTo(loaded->GetTextureID()).size(), 1u);

    loaded->GetSettings().m_FilterMode = 0;
    loaded->UploadToGfxDevice();
    ASSERT_EQ(UploadsTo(loaded->GetTextureID()).size(), 2u);
    EXPECT_EQ(UploadsTo(loaded->GetTextureID())[1].bytes, pixels);
    EXPECT_EQ(loaded->GetSettings().m_FilterMode, 0) << "the settings survive the reload";
    EXPECT_EQ(m_Device->params[loaded->GetTextureID().GetID()].filterMode, 0);
    EXPECT_EQ(loaded->GetTexData(), nullptr);
    Texture2D::ProcessPendingList();

    // Dropped for good by the scripts' apply: nothing reloads it.
    Texture2D* applied = MakeCounting(4, 4, kTexFormatRGBA32, 0);
    applied->UpdateImageDataAndUpload(false, true);
    EXPECT_TRUE(applied->IsUnreloadable());
    EXPECT_EQ(applied->GetTexData(), nullptr);
    m_Device->uploads.clear();
    m_Device->deleted.clear();
    applied->UnloadFromGfxDevice(false);
    applied->UploadToGfxDevice();
    EXPECT_TRUE(m_Device->uploads.empty());
    EXPECT_TRUE(m_Device->deleted.empty());
    applied->UnloadFromGfxDevice(true);
    EXPECT_EQ(m_Device->deleted, std::vector<int>{applied->GetTextureID().GetID()});
}

// A new master texture limit with reload unloads and re-uploads every
// texture; ReloadAllTextures does either step on request.
TEST_F(Texture2DUploadTest, MasterTextureLimitAndReloadReachEveryTexture)
{
    ScopedTextureCaps caps(2, false);
    Texture2D* a = MakeCounting(64, 64, kTexFormatRGBA32, Texture2D::kMipmapMask);
    Texture2D* b = MakeCounting(32, 32, kTexFormatRGBA32, Texture2D::kMipmapMask);
    a->UploadTexture(false);
    b->UploadTexture(false);
    m_Device->uploads.clear();
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_EQ(m_Device->uploads.size(), 2u);
    EXPECT_EQ(UploadsTo(a->GetTextureID())[0].width, 32);
    EXPECT_EQ(UploadsTo(b->GetTextureID())[0].width, 16);
    EXPECT_EQ(m_Device->deleted.size(), 2u);
    m_Device->uploads.clear();
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_TRUE(m_Device->uploads.empty()) << "the same limit changes nothing";

    m_Device->deleted.clear();
    Texture::ReloadAllTextures(true, false);
    EXPECT_EQ(m_Device->deleted.size(), 2u);
    EXPECT_FALSE(a->IsUploaded());
    EXPECT_TRUE(m_Device->uploads.empty());
    Texture::ReapplyAllTextureSettings(false, true);
    EXPECT_EQ(m_Device->uploads.size(), 2u);
    EXPECT_TRUE(a->IsUploaded());
}

// The camera capture's hook: the record takes the frame's handle and flag,
// and the device binds the handle to the record's texture ID.
TEST_F(Texture2DUploadTest, WebCamUpdateBindsTheNativeTexture)
{
    WebCamTextureRecord record;
    record.textureID = TextureID(77);
    const intptr_t fakeHandle = 0x5eed;
    WebCamUpdateNativeTexture(fakeHandle, &record);
    EXPECT_EQ(record.nativeTexture, fakeHandle);
    EXPECT_EQ(record.frameUpdated, 1);
    ASSERT_EQ(m_Device->natives.size(), 1u);
    EXPECT_EQ(m_Device->natives[0], std::make_pair(77, fakeHandle));
    WebCamUpdateNativeTexture(fakeHandle, nullptr);
    EXPECT_EQ(m_Device->natives.size(), 1u);
}

// --- Pending-upload list ---

// Uploads above 512 KiB of queued data keep the list locked (another thread
// cannot take it); below, the list is free during the uploads.
TEST_F(Texture2DUploadTest, PendingListHoldsItsMutexThroughLargeUploads)
{
    struct LockProbeDevice : TextureRecordingDevice
    {
        void UploadTexture2D(TextureID t, int d, const uint8_t* p, size_t s, int w, int h, int f, int m, uint32_t fl,
                             int l, int c) override
        {
            TextureRecordingDevice::UploadTexture2D(t, d, p, s, w, h, f, m, fl, l, c);
            bool taken = false;
            std::thread probe([&] {
                taken = Texture2D::GetPendingListMutex().TryLock();
                if (taken)
                    Texture2D::GetPendingListMutex().Unlock();
            });
            probe.join();
            lockedDuringUpload.push_back(!taken);
        }
        std::vector<bool> lockedDuringUpload;
    };
    LockProbeDevice* device = QuarnNew<LockProbeDevice>(kMemGfxDevice);
    SetGfxDevice(device);
    ScopedTextureCaps caps(2, false);
    // 2 x 256 KiB + 4 bytes is above the limit; 2 x 256 KiB is not.
    for (const auto& [height, locked] : std::vector<std::pair<int, bool>>{{256, false}, {257, true}})
    {
        SCOPED_TRACE(height);
        Texture2D* a = MakeCounting(256, 256, kTexFormatRGBA32, 0);
        Texture2D* b = MakeCounting(256, height, kTexFormatRGBA32, 0);
        a->AfterLoadOnWorker();
        b->AfterLoadOnWorker();
        device->lockedDuringUpload.clear();
        Texture2D::ProcessPendingList();
        EXPECT_EQ(device->lockedDuringUpload, std::vector<bool>(2, locked));
        Destroy(a);
        Destroy(b);
    }
    SetGfxDevice(m_Device);
    device->DeleteDevice();
}

// A texture released while queued leaves a null entry that processing skips.
TEST_F(Texture2DUploadTest, ReleasedTextureInThePendingListIsSkipped)
{
    ScopedTextureCaps caps(2, false);
    Texture2D* released = MakeCounting(4, 4, kTexFormatRGBA32, 0);
    Texture2D* kept = MakeCounting(4, 4, kTexFormatRGBA32, 0);
    released->AfterLoadOnWorker();
    kept->AfterLoadOnWorker();
    released->AfterLoadOnWorker();
    const int releasedID = released->GetTextureID().GetID();
    Destroy(released);
    Texture2D::ProcessPendingList();
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].id, kept->GetTextureID().GetID());
    EXPECT_NE(m_Device->uploads[0].id, releasedID);
    Texture2D::ProcessPendingList();
    EXPECT_EQ(m_Device->uploads.size(), 1u) << "the list was emptied";
}

// A loading thread appends while the main thread processes: every texture
// is uploaded once it was queued, none twice per append.
TEST_F(Texture2DUploadTest, LoadingThreadAppendsWhileTheMainThreadProcesses)
{
    ScopedTextureCaps caps(2, false);
    const int kCount = 24;
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kCount; ++i)
        textures.push_back(MakeCounting(i % 2 == 0 ? 512 : 4, 256, kTexFormatRGBA32, 0));
    std::atomic<int> appended{0};
    std::thread loader([&] {
        for (Texture2D* texture : textures)
        {
            texture->AfterLoadOnWorker();
            appended.fetch_add(1);
        }
    });
    for (int rounds = 0; rounds < 100000 && m_Device->uploads.size() < size_t(kCount); ++rounds)
        Texture2D::ProcessPendingList();
    loader.join();
    Texture2D::ProcessPendingList();
    EXPECT_EQ(appended.load(), kCount);
    ASSERT_EQ(m_Device->uploads.size(), size_t(kCount));
    for (Texture2D* texture : textures)
        EXPECT_EQ(UploadsTo(texture->GetTextureID()).size(), 1u);
}

// A write while the device still holds a queued upload copies the block
// first: the upload keeps the old pixels.
TEST_F(Texture2DUploadTest, WriteAfterQueuedUploadKeepsTheUploadedPixels)
{
    ScopedTextureCaps caps(2, false);
    m_Device->holdUploads = true;
    Texture2D* texture = MakeCounting(4, 4, kTexFormatRGBA32, 0);
    const std::vector<uint8_t> before = Pixels(*texture);
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device->held.size(), 2u);
    SharedTextureData* queued = m_Device->held[0];
    EXPECT_EQ(queued, texture->GetTexData());
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_NE(texture->GetTexData(), queued);
    EXPECT_EQ(std::vector<uint8_t>(queued->GetData(), queued->GetData() + queued->GetDataSize()), before);
    const std::vector<uint8_t> after = Pixels(*texture);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 4), std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 4, after.end()), std::vector<uint8_t>(before.begin() + 4, before.end()));
}

// A stored byte count larger than the block: what fits is read, the rest
// skipped (the fields after stay in step) and reported.
TEST_F(Texture2DUploadTest, StoredImageBytesBeyondTheBlockAreSkipped)
{
    Texture2D* original = MakeCounting(2, 1, kTexFormatAlpha8, 0);
    original->SetName("long");
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*original, image, 0);
    // The stored count is the last int32 before the two data bytes and the
    // alignment: grow it by 9 and append 9 more bytes.
    const size_t countOffset = image.size() - 4 - 4;
    int32_t count = 0;
    std::memcpy(&count, image.data() + countOffset, 4);
    ASSERT_EQ(count, 2);
    count = 11;
    std::memcpy(image.data() + countOffset, &count, 4);
    image.resize_initialized(countOffset + 4 + 12, 0);
    const uint8_t stored[11] = {5, 6, 7, 1, 1, 1, 1, 1, 1, 1, 1};
    std::memcpy(image.data() + countOffset + 4, stored, sizeof(stored));
    Texture2D* loaded = Make<Texture2D>();
    ReadObjectFromMemory(*loaded, image, 0);
    ASSERT_NE(loaded->GetTexData(), nullptr);
    EXPECT_EQ(Pixels(*loaded), (std::vector<uint8_t>{5, 6}));
    EXPECT_EQ(loaded->GetTexData()->GetData()[2], 7) << "the spare pixel takes what fits";
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Texture 'long' stores 11 bytes of image data, more than its 3 bytes; the rest is skipped");
    EXPECT_EQ(log[0].instanceID, loaded->GetInstanceID());
}
} // namespace
