/*
 * Checks how a cubemap is sized, rebuilds its mip maps, uploads its six faces and is stored in a
 * file. The faces lie one after another in one block of image data, each with its complete mip
 * chain, so face i starts at i times GetImageSize(). MakeFaces gives each face its own byte value,
 * which makes a mix-up between faces visible. Uploads are checked against the recording device,
 * and failures against the captured log, which the tests take or clear between steps so that
 * messages are not counted twice.
 */
#include "TextureTestSupport.h"
#include "render/textures/Cubemap.h"
#include "serialize/ObjectImage.h"
#include <cstring>

using namespace rendertest;

namespace
{
class CubemapTest : public TextureTest
{
protected:
    // A cubemap whose face i is filled with the byte 10 * (i + 1).
    Cubemap* MakeFaces(int edge, TextureFormat format, uint32_t flags)
    {
        Cubemap* cubemap = Make<Cubemap>();
        cubemap->SetName("sky");
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return a pointer.
        EXPECT_TRUE(cubemap->InitTexture(edge, edge, format, flags, 6));
        SharedTextureData& data = *cubemap->GetTexData();
        // Fills the mip levels along with the first level, as GetImageSize covers the face's whole
        // chain. The values run from 10 to 60.
        for (int face = 0; face < 6; ++face)
            std::memset(data.GetData() + int64_t(face) * data.GetImageSize(), 10 * (face + 1), size_t(data.GetImageSize()));
        return cubemap;
    }
};

TEST_F(CubemapTest, InitTextureWantsSquarePowerOfTwoFacesAndAlwaysMakesSix)
{
    const struct
    {
        // The 64 x 48 case breaks both rules and expects the power of two message, which fixes the
        // order of the checks. The 64 x 64 case asks for a single image and still gets six.
        int width, height, imageCount;
        const char* message; // null: accepted
    } cases[] = {
        {64, 32, 6, "Cubemap faces must be square"},
        {48, 48, 6, "Texture has non-power of two size"},
        {64, 48, 6, "Texture has non-power of two size"},
        {64, 64, 1, nullptr},
        {16, 16, 6, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // A new cubemap for each case, so that null image data after a rejection cannot be
        // confused with data from an earlier success.
        Cubemap* cubemap = Make<Cubemap>();
        const bool accepted = cubemap->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, c.imageCount);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (c.message != nullptr)
        {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(cubemap->GetTexData(), nullptr);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].message, c.message);
            EXPECT_EQ(log[0].instanceID, cubemap->GetInstanceID());
            continue;
        }
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(cubemap->GetImageCount(), 6);
        // For the 16 x 16 case this is 16 * 16 * 4 * 6 = 6144 bytes.
        EXPECT_EQ(cubemap->GetTexData()->GetDataSize(), int64_t(c.width) * c.width * 4 * 6);
        EXPECT_EQ(cubemap->GetDimension(), 4);
    }
}

TEST_F(CubemapTest, RebuildMipMapWorksFaceByFaceAndLeavesCompressedDataAlone)
{
    // Each face's chain comes from its own first level.
    Cubemap* faces = MakeFaces(4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    SharedTextureData& data = *faces->GetTexData();
    // The first level is 4 * 4 * 4 = 64 bytes. Clearing the 20 bytes of the smaller levels behind
    // it means that correct values there can come from the rebuild alone.
    for (int face = 0; face < 6; ++face)
        std::memset(data.GetData() + int64_t(face) * data.GetImageSize() + 64, 0, size_t(data.GetImageSize() - 64));
    faces->RebuildMipMap();
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* start = faces->GetTexData()->GetData() + int64_t(face) * data.GetImageSize();
        // Averaging a face of one value gives that value again, so a different byte means that
        // another face or the cleared data got in.
        for (int i = 64; i < data.GetImageSize(); ++i)
            ASSERT_EQ(start[i], 10 * (face + 1)) << "face " << face << " byte " << i;
    }

    // Compressed with mip maps: reported, nothing changes. Without mip maps:
    // nothing at all, even for a compressed format.
    for (const uint32_t flags : {uint32_t(Texture2D::kMipmapMask), 0u})
    {
        SCOPED_TRACE(flags);
        Cubemap* compressed = MakeFaces(8, kTexFormatDXT1, flags);
        const std::vector<uint8_t> before = Pixels(*compressed);
        compressed->RebuildMipMap();
        EXPECT_EQ(Pixels(*compressed), before);
        EXPECT_EQ(scenetest::CountLog("Rebuilding mipmaps of compressed textures is not supported"), flags != 0 ? 1 : 0);
        // Each pass counts its own messages, and the check after the loop expects an empty log.
        scenetest::ClearLog();
    }
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(CubemapTest, UploadHandsTheDeviceSixFacesWithClampedEdges)
{
    Cubemap* cubemap = MakeFaces(8, kTexFormatRGBA32, Texture2D::kMipmapMask);
    // Set to a value other than 1 on purpose, so the checks below show that the upload itself
    // changes it, both in the settings and on the device.
    cubemap->GetSettings().m_WrapMode = 0;
    cubemap->UploadTexture(false);
    ASSERT_EQ(m_Device->cubeUploads.size(), 1u);
    const TextureRecordingDevice::CubeUpload& upload = m_Device->cubeUploads[0];
    const int faceSize = cubemap->GetTexData()->GetImageSize();
    EXPECT_EQ(upload.id, cubemap->GetTextureID().GetID());
    // One face with its chain is (64 + 16 + 4 + 1) * 4 = 340 bytes, and all six are 2040.
    EXPECT_EQ(upload.faceDataSize, faceSize);
    EXPECT_EQ(upload.dataSize, size_t(faceSize) * 6);
    EXPECT_EQ(upload.size, 8);
    EXPECT_EQ(upload.format, kTexFormatRGBA32);
    EXPECT_EQ(upload.mipCount, 4);
    // The first upload has the flags 3. A plain second upload has 1, and passing true brings back
    // 3, as the last checks of this test show.
    EXPECT_EQ(upload.flags, 3u);
    EXPECT_EQ(upload.bytes, Pixels(*cubemap));
    EXPECT_EQ(cubemap->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(m_Device->params[upload.id].wrapMode, 1);
    EXPECT_EQ(m_Device->names[upload.id], "sky");
    EXPECT_EQ(Texture::FindTextureByID(cubemap->GetTextureID()), cubemap);
    EXPECT_TRUE(cubemap->IsUploaded());
    // A readable cubemap keeps its pixels; the next upload is an update.
    ASSERT_NE(cubemap->GetTexData(), nullptr);
    cubemap->UploadTexture(false);
    EXPECT_EQ(m_Device->cubeUploads.back().flags, 1u);
    cubemap->UploadTexture(true);
    EXPECT_EQ(m_Device->cubeUploads.back().flags, 3u);
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(CubemapTest, ANonReadableCubemapDropsItsPixelsAfterUploadAndThenHasNoFaces)
{
    Cubemap* cubemap = MakeFaces(4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    cubemap->SetIsReadable(false);
    cubemap->UploadTexture(false);
    EXPECT_EQ(m_Device->cubeUploads.size(), 1u);
    EXPECT_EQ(cubemap->GetTexData(), nullptr);
    // Without pixels there are no faces to work on, so the call must report this and return
    // instead of reading the missing data.
    cubemap->RebuildMipMap();
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Cubemap must have 6 faces");
    EXPECT_EQ(log[0].instanceID, cubemap->GetInstanceID());
}

TEST_F(CubemapTest, ImageDataThatIsNotSixFacesIsReportedAndNotUploaded)
{
    // Without data, and with one image (as the 2-D sizing makes it).
    Cubemap* empty = Make<Cubemap>();
    Cubemap* single = Make<Cubemap>();
    // The qualified call goes around Cubemap's own InitTexture, which would turn the one image
    // into six.
    ASSERT_TRUE(single->Texture2D::InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    for (Cubemap* cubemap : {empty, single})
    {
        cubemap->UploadTexture(false);
        EXPECT_EQ(scenetest::CountLog("GetGLWidth() != GetGLHeight() || GetImageCount() != 6"), 1);
        scenetest::ClearLog();
        // A refused cubemap must not count as uploaded, and after the loop the device must have
        // seen no cube at all.
        EXPECT_FALSE(cubemap->IsUploaded());
    }
    EXPECT_TRUE(m_Device->cubeUploads.empty());
}

TEST_F(CubemapTest, SourceTexturesAreStoredAfterTheTextureFieldsAndRoundTrip)
{
    Cubemap* fresh = Make<Cubemap>();
    const std::vector<Field> fields = TopFields(*fresh);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(std::get<0>(fields.back()), "m_SourceTextures");
    EXPECT_EQ(std::get<1>(fields.back()), "vector");
    // Six null references close the stored bytes.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*fresh, image, 0);
    ExpectedBytes tail;
    // The array is stored as its length followed by its elements, so an untouched cubemap ends in
    // the number 6 and six null references.
    tail.Put<int32_t>(6);
    for (int i = 0; i < 6; ++i)
        tail.Ref(0);
    // Has to hold before the next line, which steps back from the end of the buffer by this many
    // bytes.
    ASSERT_GE(image.size(), tail.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(image.end() - tail.bytes.size(), image.end()), tail.bytes);

    // Through a file, with references to a texture stored beside it, in
    // every file form.
    Texture2D* source = MakeCounting(4, 4, kTexFormatRGBA32, 0);
    Cubemap* original = MakeFaces(4, kTexFormatRGBA32, 0);
    original->GetSourceTextures()[2] = PPtr<Texture2D>(source);
    // Adds a seventh entry that refers to the source and leaves the first six alone. Entries 2 and
    // 6 are therefore set and the others null, which also shows that a length other than six
    // survives.
    original->GetSourceTextures().resize_initialized(7, PPtr<Texture2D>(source));
    for (const auto& [name, options] : SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        SerializedFileWriter writer(options);
        writer.AddObject(*source, 1);
        writer.AddObject(*original, 2);
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        Cubemap* loaded = Load<Cubemap>(path, 2);
        ASSERT_NE(loaded, nullptr);
        // The loaded references point to the texture read from this file, not to the one in
        // memory, so the expected ID is looked up by its place in the file.
        const int sourceID = InstanceIDAt(path, 1);
        ASSERT_EQ(loaded->GetSourceTextures().size(), 7u);
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(loaded->GetSourceTextures()[i].GetInstanceID(), i == 2 || i == 6 ? sourceID : 0) << i;
        EXPECT_EQ(Pixels(*loaded), Pixels(*original));
        EXPECT_EQ(loaded->GetImageCount(), 6);
    }
    EXPECT_TRUE(scenetest::TakeLog().empty());
}
} // namespace
