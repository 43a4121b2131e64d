/*
 * Checks volume textures from sizing through upload to storage, on a recording device and with the
 * 3D capability forced on. Textures are built with InitTexture, and their raw bytes are compared
 * with what the device received or what a written file gives back. Rejected input is judged by its
 * log, so the refusal loops take the log once per case and expect a single message.
 */
#include "TextureTestSupport.h"
#include "render/textures/Texture3D.h"
#include "serialize/ObjectImage.h"
#include <cstring>

using namespace rendertest;

namespace
{
class Texture3DTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The capabilities outlive a test, so the old value is kept here and put back in TearDown.
        m_Saved3D = GetGraphicsCaps().has3DTextures;
        GetGraphicsCaps().has3DTextures = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps().has3DTextures = m_Saved3D;
        TextureTest::TearDown();
    }
    static std::vector<uint8_t> Bytes(const Texture3D& texture, size_t count)
    {
        return std::vector<uint8_t>(texture.GetImageData(), texture.GetImageData() + count);
    }
    bool m_Saved3D = false;
};

TEST_F(Texture3DTest, InitTextureSizesTheLevelChainAndRefusesWhatAVolumeCannotHold)
{
    Texture3D* texture = Make<Texture3D>();
    ASSERT_TRUE(texture->InitTexture(32, 32, 32, kTexFormatRGBA32, true));
    // Six levels from 32 cubed down to 1 hold 32768 + 4096 + 512 + 64 + 8 + 1 = 37449 pixels, at 4
    // bytes each.
    EXPECT_EQ(texture->GetImageDataSize(), 149796u);
    EXPECT_EQ(texture->CountMipmaps(), 6);
    // Fresh data is filled with 0xCD, including 4 spare bytes, one RGBA32 pixel, that lie behind
    // the chain and are not part of the reported size.
    EXPECT_EQ(Bytes(*texture, 149796 + 4), std::vector<uint8_t>(149796 + 4, 0xCD));
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 149796);

    // (8, 2, 1): 8 x 2 x 1, 4 x 1 x 1, 2 x 1 x 1, 1 x 1 x 1.
    Texture3D* small = Make<Texture3D>();
    ASSERT_TRUE(small->InitTexture(8, 2, 1, kTexFormatAlpha8, true));
    EXPECT_EQ(small->CountMipmaps(), 4);
    EXPECT_EQ(small->GetImageDataSize(), 16u + 4 + 2 + 1);
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // The first two rows separate the size rules: 12 is not a power of two, while 4096 is one and
    // fails on range. The last two have power-of-two sizes and fail on the format.
    const struct
    {
        int width, height, depth;
        TextureFormat format;
        const char* message;
    } refused[] = {
        {16, 16, 12, kTexFormatRGBA32, "Texture3D has non-power of two size"},
        {4096, 1, 1, kTexFormatRGBA32, "Texture3D has out of range width / height / depth"},
        {4, 4, 4, kTexFormatDXT1, "Invalid texture format for Texture3D"},
        {4, 4, 4, kTexFormatRGBAHalf, "Invalid texture format for Texture3D"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(small->InitTexture(c.width, c.height, c.depth, c.format, false));
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message, c.message);
        EXPECT_EQ(log[0].instanceID, small->GetInstanceID());
        // The texture stays as it was.
        EXPECT_EQ(small->GetDataWidth(), 8);
        EXPECT_EQ(small->GetImageDataSize(), 23u);
    }
}

TEST_F(Texture3DTest, UploadCarriesEveryLevelWhereTheDeviceHasVolumeTextures)
{
    Texture3D* texture = Make<Texture3D>();
    texture->SetName("volume");
    ASSERT_TRUE(texture->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    // Level 0 takes 4 * 4 * 2 * 4 = 128 bytes, so byte 128 is the first of level 1. The smaller
    // levels are not written here and must come from the rebuild in Apply(true).
    for (uint32_t i = 0; i < 4 * 4 * 2 * 4; ++i)
        texture->GetImageData()[i] = uint8_t(i);
    texture->Apply(true);
    ASSERT_EQ(m_Device->volumeUploads.size(), 1u);
    const TextureRecordingDevice::VolumeUpload& upload = m_Device->volumeUploads[0];
    EXPECT_EQ(upload.id, texture->GetTextureID().GetID());
    EXPECT_EQ(upload.dataSize, size_t(texture->GetImageDataSize()));
    EXPECT_EQ(upload.width, 4);
    EXPECT_EQ(upload.height, 4);
    EXPECT_EQ(upload.depth, 2);
    EXPECT_EQ(upload.mipCount, 3);
    EXPECT_EQ(upload.flags, 2u);
    EXPECT_EQ(upload.bytes, Bytes(*texture, texture->GetImageDataSize()));
    // The rebuilt levels are in the upload, not the 0xCD fill.
    EXPECT_NE(upload.bytes[128], 0xCD);
    EXPECT_EQ(m_Device->names[upload.id], "volume");
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    // A second upload, without the rebuild, which shows as flags 0 instead of 2. It also accounts
    // for the count of 2 that must stay unchanged further down.
    texture->Apply(false);
    EXPECT_EQ(m_Device->volumeUploads.back().flags, 0u);

    // Without volume textures: nothing reaches the device, nothing is said.
    GetGraphicsCaps().has3DTextures = false;
    Texture3D* other = Make<Texture3D>();
    ASSERT_TRUE(other->InitTexture(2, 2, 2, kTexFormatAlpha8, false));
    other->Apply(true);
    other->UploadTexture(true);
    EXPECT_EQ(m_Device->volumeUploads.size(), 2u);
    EXPECT_FALSE(other->IsUploaded());
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(Texture3DTest, StoredFormRoundTripsAndDataThatDisagreesWithItsSizesStaysOut)
{
    Texture3D* original = Make<Texture3D>();
    original->SetName("fog");
    ASSERT_TRUE(original->InitTexture(4, 2, 2, kTexFormatAlpha8, true));
    // The chain has 16 + 2 + 1 = 19 bytes, so the values run from 1 to 55 without a repeat and a
    // shifted byte shows in the comparison.
    for (uint32_t i = 0; i < original->GetImageDataSize(); ++i)
        original->GetImageData()[i] = uint8_t(i * 3 + 1);
    original->GetSettings().m_WrapMode = 1;
    std::vector<Field> fields = TopFields(*original);
    // Bits 0x01 and 0x10 are kept and the other flags dropped, so the expected list needs just 1,
    // 16 or 0 per field.
    for (Field& field : fields)
        std::get<2>(field) &= 0x11u;
    EXPECT_EQ(fields,
              (std::vector<Field>{{"m_Name", "string", 1},
                                  {"m_Width", "int", 16},
                                  {"m_Height", "int", 16},
                                  {"m_Depth", "int", 16},
                                  {"m_Format", "int", 0},
                                  {"m_MipMap", "bool", 16},
                                  {"m_DataSize", "unsigned int", 16},
                                  {"m_TextureSettings", "GLTextureSettings", 0},
                                  {"image data", "TypelessData", 0}}));
    for (const auto& [name, options] : SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        SerializedFileWriter writer(options);
        writer.AddObject(*original, 1);
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        Texture3D* loaded = Load<Texture3D>(path, 1);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->GetName(), "fog");
        EXPECT_EQ(loaded->GetDepth(), 2);
        EXPECT_EQ(loaded->CountMipmaps(), 3);
        EXPECT_EQ(loaded->GetSettings().m_WrapMode, 1);
        ASSERT_EQ(loaded->GetImageDataSize(), original->GetImageDataSize());
        EXPECT_EQ(Bytes(*loaded, loaded->GetImageDataSize()), Bytes(*original, original->GetImageDataSize()));
        EXPECT_TRUE(loaded->IsUploaded()) << "loading uploads the texture";
    }

    // Stored sizes that do not describe the stored bytes (or break the
    // sizing rules) leave the texture empty, reported, and never uploaded.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*original, image, 0);
    const size_t widthAt = 8; // after the name "fog" (count, 3 bytes, aligned)
    ASSERT_EQ(image[widthAt], 4);
    // Counted from the width, depth lies at +8 and format at +12. Width 8 would need 32 + 4 + 2 +
    // 1 = 39 bytes where 19 are stored; width 3 is no power of two, DXT1 is no volume format and
    // depth 4096 is out of range.
    const struct
    {
        size_t offset;
        int32_t value;
    } damaged[] = {{widthAt, 8}, {widthAt, 3}, {widthAt + 12, kTexFormatDXT1}, {widthAt + 8, 4096}};
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(testing::Message() << d.offset << " = " << d.value);
        dynamic_array<uint8_t> bad(image, kMemTempAlloc);
        std::memcpy(bad.data() + d.offset, &d.value, 4);
        Texture3D* loaded = Make<Texture3D>();
        // The loads above have already uploaded, so the check compares with the count before this
        // case instead of with zero.
        const size_t uploads = m_Device->volumeUploads.size();
        ReadObjectFromMemory(*loaded, bad, 0);
        loaded->AfterLoad(0);
        EXPECT_EQ(loaded->GetImageData(), nullptr);
        EXPECT_EQ(loaded->GetImageDataSize(), 0u);
        // Apply on the empty texture must stay silent too: the single log entry expected below
        // covers the read, the after-load call and this one.
        loaded->Apply(true);
        EXPECT_EQ(m_Device->volumeUploads.size(), uploads);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].message.find("has invalid image data"), std::string::npos) << log[0].message;
        EXPECT_EQ(log[0].instanceID, loaded->GetInstanceID());
    }
}
} // namespace
