/*
 * Checks 2D textures from creation through storage and loading to the settings the device
 * receives. A texture is built in memory, written to a byte image or a serialized file, read back
 * and compared field by field with its source or with hand-built stored bytes. Further tests
 * change settings or global state and look at the parameters the recording device kept or at the
 * material bindings registered with the texture. Log entries, data faults, device capabilities,
 * anisotropy limits and the active colour space are shared state, so tests take, reset or scope
 * them around the step they measure.
 */
#include "TextureTestSupport.h"
#include "core/math/ColorSpace.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/TexEnv.h"
#include "render/textures/Texture2D.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/DataFaults.h"
#include "serialize/TypeTree.h"
#include "tests/support/FileDataRead.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

using namespace rendertest;

namespace
{
// A texture whose device texture exists, so its settings reach the device.
class DeviceTexture : public Texture
{
public:
    DeviceTexture() : Texture(kMemTexture, kCreateObjectDefault) {}
    int GetDimension() const override { return 2; }
    int GetDataWidth() const override { return 4; }
    int GetDataHeight() const override { return 4; }
};

// Supplies the two sides of a storage comparison: MakeFilled gives a texture whose settings differ
// from a new one's, so a field lost on the way shows up, and StoredTexture spells out the stored
// bytes by hand, independently of the writer.
class TextureTest : public rendertest::TextureTest
{
protected:
    // A 4 x 2 RGBA32 texture with mip levels whose bytes count up.
    Texture2D* MakeFilled(const char* name, TextureFormat format = kTexFormatRGBA32, int width = 4, int height = 2)
    {
        Texture2D* texture = MakeCounting(width, height, format, Texture2D::kMipmapMask);
        texture->SetName(name);
        GLTextureSettings& settings = texture->GetSettings();
        // Filter 2 and wrap 1 are the highest values that loading lets through, as
        // LoadingClampsFilterAndWrapModes shows, so these settings come back from a file
        // unchanged.
        settings.m_FilterMode = 2;
        settings.m_Aniso = 3;
        settings.m_MipBias = -0.5f;
        settings.m_WrapMode = 1;
        texture->SetLightmapFormat(4);
        texture->SetStoredColorSpace(1);
        return texture;
    }

    static void ExpectSameTexture(const Texture2D& loaded, const Texture2D& original)
    {
        EXPECT_STREQ(loaded.GetName(), original.GetName());
        EXPECT_EQ(loaded.GetDataWidth(), original.GetDataWidth());
        EXPECT_EQ(loaded.GetDataHeight(), original.GetDataHeight());
        EXPECT_EQ(loaded.GetTextureFormat(), original.GetTextureFormat());
        EXPECT_EQ(loaded.HasMipMap(), original.HasMipMap());
        EXPECT_EQ(loaded.GetImageCount(), original.GetImageCount());
        EXPECT_EQ(loaded.GetDimension(), original.GetDimension());
        EXPECT_EQ(loaded.GetSettings().m_FilterMode, original.GetSettings().m_FilterMode);
        EXPECT_EQ(loaded.GetSettings().m_Aniso, original.GetSettings().m_Aniso);
        // Exact comparison is right here, since the float is stored and read back bit for bit and
        // no arithmetic touches it.
        EXPECT_EQ(loaded.GetSettings().m_MipBias, original.GetSettings().m_MipBias);
        EXPECT_EQ(loaded.GetSettings().m_WrapMode, original.GetSettings().m_WrapMode);
        EXPECT_EQ(loaded.GetLightmapFormat(), original.GetLightmapFormat());
        EXPECT_EQ(loaded.GetStoredColorSpace(), original.GetStoredColorSpace());
        EXPECT_EQ(loaded.IsReadable(), original.IsReadable());
        EXPECT_EQ(Pixels(loaded), Pixels(original));
    }

    // The stored bytes of a texture without type trees, field by field.
    static ExpectedBytes StoredTexture(int width, int height, int imageSize, int format, bool mipMap, int imageCount,
                                       int32_t byteCount, const std::vector<uint8_t>& pixels)
    {
        // The order of the Put calls is the format. It must match the field list in
        // StoredLayoutAndTypeTree, and a field added to the texture has to be added at the same
        // place here.
        ExpectedBytes b;
        b.Text("t").Put<int32_t>(width).Put<int32_t>(height).Put<int32_t>(imageSize).Put<int32_t>(format);
        // These are m_MipMap, m_IsReadable and m_ReadAllowed, one byte each; the three bytes need
        // padding before the next int can follow.
        b.Put<uint8_t>(mipMap).Put<uint8_t>(1).Put<uint8_t>(1).Align();
        // After the image count comes the texture dimension, fixed at 2.
        b.Put<int32_t>(imageCount).Put<int32_t>(2);
        // The settings of a new texture: filter 1, aniso 1, mip bias 0 and wrap 0. The line after
        // adds lightmap format 0 and colour space 0.
        b.Put<int32_t>(1).Put<int32_t>(1).Put(0.0f).Put<int32_t>(0);
        b.Put<int32_t>(0).Put<int32_t>(0);
        // The count comes from the argument and not from the vector, so a caller chooses what the
        // file claims. Callers here pass as many pixels as they claim.
        b.Put<int32_t>(byteCount);
        b.bytes.insert(b.bytes.end(), pixels.begin(), pixels.end());
        return b.Align();
    }

};

// Each row expects either one exact message or silence. 16384 is the largest side accepted, and
// both sides are tested one above it and below zero.
TEST_F(TextureTest, InitTextureChecksSizeAndFormat)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        uint32_t flags;
        bool result;
        const char* message;
    };
    // The first row shows that the largest size passes when the format is small: DXT1 takes half a
    // byte a pixel, so 16384 x 16384 is 128 MiB. The last row has the same size at 16 bytes a
    // pixel, exactly 2^32 bytes, which a 32-bit size would wrap to 0.
    const Case cases[] = {
        {16384, 16384, kTexFormatDXT1, Texture2D::kNoInitialization, true, nullptr},
        {16385, 1, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {1, -1, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {-1, 1, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {1, 16385, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {4, 4, TextureFormat(23), 0, false, "TextureFormat is invalid!"},
        {4, 4, TextureFormat(0), 0, false, "TextureFormat is invalid!"},
        // 4 GiB of floats: refused without a message.
        {16384, 16384, kTexFormatRGBAFloat, 0, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.format);
        Texture2D* texture = Make<Texture2D>();
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, c.flags, 1), c.result);
        // Taking the log also empties it, so the count below covers this row alone.
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (c.message != nullptr)
        {
            // Fatal on purpose, because the next line indexes the first entry.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].message, c.message);
        }
        else
        {
            EXPECT_TRUE(log.empty());
        }
        if (!c.result)
        {
            // A refused size or format must not leave a half-made block behind.
            EXPECT_EQ(texture->GetTexData(), nullptr);
        }
        Destroy(texture);
    }
}

// A new block is 0xCD throughout, sized for all images plus one spare pixel;
// the sizes, texel size and dimension follow.
TEST_F(TextureTest, InitTextureSizesTheData)
{
    // Non-power-of-two support 2 lets a mipmapped 3 x 5 texture keep its size; with 0 or 1 the
    // device height would be rounded up and the height check below would fail.
    ScopedTextureCaps caps(2, false);
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(3, 5, kTexFormatRGB24, Texture2D::kMipmapMask, 6));
    const SharedTextureData* data = texture->GetTexData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetImageSize(), CalculateImageSizeWithMipMaps(3, 5, kTexFormatRGB24));
    // The 3 is one RGB24 pixel, the spare one, added once after the six images and not once per
    // image.
    EXPECT_EQ(data->GetAllocatedSize(), size_t(data->GetImageSize() * 6 + 3));
    // Asserting inside the loop stops at the first wrong byte instead of reporting a whole block
    // of them.
    for (size_t i = 0; i < data->GetAllocatedSize(); ++i)
        ASSERT_EQ(data->GetData()[i], 0xCD) << i;
    EXPECT_EQ(texture->GetImageCount(), 6);
    EXPECT_EQ(texture->GetDataWidth(), 3);
    EXPECT_EQ(texture->GetGLHeight(), 5);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 3.0f);
    // The levels are 3 x 5, 1 x 2 and 1 x 1: sides halve, round down and stay at least 1.
    EXPECT_EQ(texture->CountMipmaps(), 3);
    EXPECT_FALSE(texture->IsPowerOfTwo());
    // The dimension stays 2 even though the texture holds six images.
    EXPECT_EQ(texture->GetDimension(), 2);
}

// The device size is worked out from the non-power-of-two support, the format and the mip flag,
// while the data size stays as given. At 0 sides round up to a power of two, at 1 only mipmapped
// textures do, and at 2 sizes are kept.
TEST_F(TextureTest, GLSizeFollowsTheDeviceSupport)
{
    struct Case
    {
        int npot;
        bool compressedPow2;
        int width, height;
        TextureFormat format;
        bool mips;
        int glWidth, glHeight;
        int wrapMode;
    };
    // ETC data comes in 4 x 4 blocks, so 6 x 6 becomes 8 x 8 even with full support, while 12 x 12
    // already fits and grows to 16 x 16 only when compressed textures must be powers of two.
    // Support 1 without mips also turns wrap mode 0 into 1, as the first row shows.
    const Case cases[] = {
        {1, false, 100, 60, kTexFormatRGBA32, false, 100, 60, 1},
        {1, false, 100, 60, kTexFormatRGBA32, true, 128, 64, 0},
        {0, false, 100, 60, kTexFormatRGBA32, false, 128, 64, 0},
        {0, false, 100, 60, kTexFormatRGBA32, true, 128, 64, 0},
        {2, false, 100, 60, kTexFormatRGBA32, true, 100, 60, 0},
        {0, false, 6, 6, kTexFormatETC_RGB4, false, 8, 8, 0},
        {2, false, 6, 6, kTexFormatETC_RGB4, true, 8, 8, 0},
        {1, true, 6, 6, kTexFormatETC_RGB4, false, 8, 8, 1},
        {1, true, 12, 12, kTexFormatETC_RGB4, false, 16, 16, 1},
        {1, false, 12, 12, kTexFormatETC_RGB4, false, 12, 12, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "npot " << c.npot << " " << c.width << " x " << c.height << " mips " << c.mips);
        // The capabilities have to be in place before the texture is initialized and stay so until
        // its sizes are read, hence a scope of one row.
        ScopedTextureCaps caps(c.npot, c.compressedPow2);
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, c.mips ? Texture2D::kMipmapMask : 0, 1));
        EXPECT_EQ(texture->GetGLWidth(), c.glWidth);
        EXPECT_EQ(texture->GetGLHeight(), c.glHeight);
        EXPECT_EQ(texture->GetSettings().m_WrapMode, c.wrapMode);
        Destroy(texture);
    }
}

// Through a serialized file in every byte order, with and without type
// trees, and through the type-tree matched reader.
TEST_F(TextureTest, RoundTripsThroughEveryReader)
{
    // One source serves every variant, so a difference in a loaded copy comes from the file
    // options alone.
    Texture2D* original = MakeFilled("tex");
    for (const auto& [name, options] : SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        SerializedFileWriter writer(options);
        // The 1 is the object's identifier in the file; Load below asks for the same number.
        writer.AddObject(*original, 1);
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        Texture2D* loaded = Load<Texture2D>(path, 1);
        ASSERT_NE(loaded, nullptr);
        ExpectSameTexture(*loaded, *original);
        EXPECT_TRUE(loaded->IsUploaded()) << "loading uploads the texture";
    }

    // The second half skips files: the object's own type tree and byte image are handed straight
    // to the reader that matches fields by tree.
    TypeTree tree;
    GenerateTypeTreeForObject(*original, tree, 0);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*original, image, 0);
    Texture2D* safe = Make<Texture2D>();
    // Declared ahead of the visitor, which is given its address, so it is destroyed after it.
    MemoryCacheReader source(image);
    SafeReadVisitor transfer;
    // The visitor first learns the tree and the size of the data, then its cached reader is
    // pointed at the bytes; the transfer needs both.
    transfer.Init(TypeTreeCursor(tree), 0, int64_t(image.size()), 0, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, image.size());
    safe->VirtualTransferSafeRead(transfer);
    ExpectSameTexture(*safe, *original);
    // Transferring fills the fields and pixels but uploads nothing, unlike Load above.
    EXPECT_FALSE(safe->IsUploaded());
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

// Pins the stored format from both ends, the raw bytes and the type tree that describes them. A
// change to either makes existing files read differently.
TEST_F(TextureTest, StoredLayoutAndTypeTree)
{
    Texture2D* texture = Make<Texture2D>();
    texture->SetName("t");
    // Pixels can be written only after this call, since a new texture has no data block.
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatAlpha8, 0, 1));
    texture->GetTexData()->GetData()[0] = 5;
    texture->GetTexData()->GetData()[1] = 6;
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*texture, image, 0);
    // The block in memory has three bytes, two pixels and a spare one, but the stored count is 2:
    // the spare pixel is not written.
    const ExpectedBytes expected = StoredTexture(2, 1, 2, kTexFormatAlpha8, false, 1, 2, {5, 6});
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), expected.bytes);

    TypeTree tree;
    GenerateTypeTreeForObject(*texture, tree, 0);
    const TypeTreeCursor root(tree);
    EXPECT_STREQ(root.Type(), "Texture2D");
    std::vector<std::tuple<std::string, std::string, uint32_t>> fields;
    // Walks the direct children only, so the members of m_TextureSettings are not listed. The mask
    // keeps bits 1 and 16 of the meta flags, and other bits may change without failing the test.
    for (TypeTreeCursor c = root.FirstChild(); c.IsValid(); c = c.Next())
        fields.emplace_back(c.Name(), c.Type(), c.MetaFlags() & 0x11u);
    // Order matters as much as the names: this is the sequence in which StoredTexture puts its
    // values.
    const std::vector<std::tuple<std::string, std::string, uint32_t>> names = {
        {"m_Name", "string", 1},           {"m_Width", "int", 16},         {"m_Height", "int", 16},
        {"m_CompleteImageSize", "int", 16}, {"m_TextureFormat", "int", 1},  {"m_MipMap", "bool", 16},
        {"m_IsReadable", "bool", 0},       {"m_ReadAllowed", "bool", 16},  {"m_ImageCount", "int", 16},
        {"m_TextureDimension", "int", 1},  {"m_TextureSettings", "GLTextureSettings", 0},
        {"m_LightmapFormat", "int", 0},    {"m_ColorSpace", "int", 0},     {"image data", "TypelessData", 0}};
    EXPECT_EQ(fields, names);
}

// Stored sizes are checked before anything indexes them: a bad value leaves
// the texture empty with one report.
TEST_F(TextureTest, InvalidStoredImageDataLeavesTheTextureEmpty)
{
    struct Case
    {
        const char* what;
        int width, height, imageSize, format, imageCount;
        int32_t byteCount;
        const char* named; // the stored fields the fault names
        // Defaulted so that only the row about the mip flag has to name it.
        bool mipMap = false;
    };
    // Each text ends with the character that follows the number, so "m_ImageCount 2," cannot match
    // a count of 20. The rows reach the check by different ways: image count 2 brings bytes for
    // both images and is still refused, 2 x 2 RGBA32 needs 16 bytes and gets 12, and width
    // 2147483647 would overflow a 32-bit size once multiplied. The 694 x 787 row has 2184712
    // bytes, exactly its first level, which is too few for a chain.
    const Case cases[] = {
        {"invalid format", 2, 1, 2, 23, 1, 2, "m_TextureFormat 23,"},
        {"format 0", 2, 1, 2, 0, 1, 2, "m_TextureFormat 0,"},
        {"width above 16384", 16385, 1, 16385, kTexFormatAlpha8, 1, 2, "m_Width 16385 "},
        {"negative width", -2, 1, 2, kTexFormatAlpha8, 1, 2, "m_Width -2 "},
        {"negative height", 2, -1, 2, kTexFormatAlpha8, 1, 2, "m_Height -1,"},
        {"image count 2", 2, 1, 2, kTexFormatAlpha8, 2, 4, "m_ImageCount 2,"},
        {"image count 0", 2, 1, 2, kTexFormatAlpha8, 0, 0, "m_ImageCount 0,"},
        {"image size too small for the format", 2, 2, 2, kTexFormatRGBA32, 1, 16, "m_CompleteImageSize 2 "},
        {"image size too large", 2, 1, 64, kTexFormatAlpha8, 1, 64, "m_CompleteImageSize 64 "},
        {"data shorter than the images", 2, 2, 16, kTexFormatRGBA32, 1, 12, "the 12 bytes of image data"},
        {"format 9999", 4, 4, 64, 9999, 1, 64, "m_TextureFormat 9999,"},
        {"format 12", 4, 4, 64, 12, 1, 64, "m_TextureFormat 12,"},
        {"format 20", 4, 4, 64, 20, 1, 64, "m_TextureFormat 20,"},
        {"width 0", 0, 4, 64, kTexFormatRGBA32, 1, 64, "m_Width 0,"},
        {"width 0x7fffffff", 0x7fffffff, 4, 64, kTexFormatRGBA32, 1, 64, "m_Width 2147483647 "},
        {"image count 0 with data", 4, 4, 64, kTexFormatRGBA32, 0, 64, "m_ImageCount 0,"},
        // One level's data under the flag of a mip chain.
        {"mip flag on one level", 694, 787, 694 * 787 * 4, kTexFormatRGBA32, 1, 694 * 787 * 4, ", m_MipMap 1: ", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from a texture with pixels, so the empty result proves that a failed read drops
        // the old data and not merely that nothing was loaded.
        Texture2D* texture = MakeFilled("t");
        // The lower bound of 0 keeps a negative count from becoming a huge unsigned size.
        const std::vector<uint8_t> pixels(size_t(std::max(c.byteCount, 0)), 9);
        const ExpectedBytes stored = StoredTexture(c.width, c.height, c.imageSize, c.format, c.mipMap, c.imageCount, c.byteCount, pixels);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        image.assign(stored.bytes.data(), stored.bytes.data() + stored.bytes.size());
        ReadObjectFromMemory(*texture, image, 0);
        EXPECT_EQ(texture->GetTexData(), nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 0);
        EXPECT_EQ(texture->GetImageCount(), 0);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].message.find("invalid image data"), std::string::npos);
        // The report states the mip flag in both directions, so the value is checked for rows
        // without mips too.
        EXPECT_NE(log[0].message.find(c.mipMap ? ", m_MipMap 1, " : ", m_MipMap 0, "), std::string::npos) << log[0].message;
        EXPECT_EQ(log[0].instanceID, texture->GetInstanceID());

        // From a data file's bytes the same line is all that is said, and
        // the file is noted as damaged (a headless run then ends with 3).
        ResetDataFaults();
        // The first texture is empty by now; a fresh filled one is needed to show again that old
        // pixels go away.
        Texture2D* fromFile = MakeFilled("t");
        testsupport::ReadObjectAsFileData(*fromFile, image, 0, "sharedassets1.assets");
        EXPECT_EQ(fromFile->GetTexData(), nullptr);
        EXPECT_EQ(scenetest::TakeLog().size(), 1u);
        EXPECT_EQ(GetDataFaultCount(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(GetFirstDataFault().rfind("the file 'sharedassets1.assets' has in object 0, field image data, ", 0), 0u)
            << GetFirstDataFault();
        EXPECT_NE(GetFirstDataFault().find(c.named), std::string::npos) << GetFirstDataFault();
        EXPECT_NE(GetFirstDataFault().find(": the texture 't' stays empty"), std::string::npos) << GetFirstDataFault();
        // The fault record outlives the textures, and a leftover entry would be counted by
        // whatever reads it next.
        ResetDataFaults();
    }

    // A texture without data stores zeros and reads back empty, silently;
    // one spare pixel after the images is accepted.
    Texture2D* empty = Make<Texture2D>();
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*empty, image, 0);
    // Filled first, so that the null data afterwards is the work of the read.
    Texture2D* filled = MakeFilled("t");
    ReadObjectFromMemory(*filled, image, 0);
    EXPECT_EQ(filled->GetTexData(), nullptr);
    // Two Alpha8 pixels make two bytes and the stored count is 3; the extra byte is the spare
    // pixel, and Pixels below returns only the first two.
    const ExpectedBytes spare = StoredTexture(2, 1, 2, kTexFormatAlpha8, false, 1, 3, {1, 2, 3});
    image.assign(spare.bytes.data(), spare.bytes.data() + spare.bytes.size());
    ReadObjectFromMemory(*filled, image, 0);
    EXPECT_EQ(Pixels(*filled), (std::vector<uint8_t>{1, 2}));
    // Covers both reads, the empty one and the one with a spare pixel.
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

// From a big-endian file, 16-bit formats get every word swapped, ARGBFloat
// every 32-bit word; half and float formats stay as stored.
TEST_F(TextureTest, ByteSwappedLoadSwapsSixteenBitPixelsOnly)
{
    SerializedFileWriterOptions bigEndian;
    bigEndian.bigEndian = true;
    // The number is the size in bytes of the word that gets reversed; 0 marks formats whose bytes
    // stay as they are.
    const std::vector<std::pair<TextureFormat, int>> formats = {
        {kTexFormatRGB565, 2}, {kTexFormatARGB4444, 2}, {kTexFormatRGBA4444, 2}, {kTexFormatARGBFloat, 4},
        {kTexFormatRGBAFloat, 0}, {kTexFormatRGBAHalf, 0}, {kTexFormatRGBA32, 0}};
    int index = 0;
    for (const auto& [format, word] : formats)
    {
        SCOPED_TRACE(format);
        // The writer stores pixel bytes as they lie in memory, whatever the byte order of the
        // file, so the swap done on loading shows in the result instead of cancelling out.
        Texture2D* original = MakeFilled("swap", format, 2, 2);
        SerializedFileWriter writer(bigEndian);
        writer.AddObject(*original, 1);
        const std::string path = Path("swap" + std::to_string(index++) + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        Texture2D* loaded = Load<Texture2D>(path, 1);
        ASSERT_NE(loaded, nullptr);
        std::vector<uint8_t> expected = Pixels(*original);
        // With word 2 the bytes a b c d become b a d c, with word 4 they become d c b a. The test
        // for 0 must stay in the condition, because a step of 0 would never end the loop.
        for (size_t i = 0; word != 0 && i + word <= expected.size(); i += word)
            std::reverse(expected.begin() + i, expected.begin() + i + word);
        EXPECT_EQ(Pixels(*loaded), expected);
    }
}

// Values beyond the known modes come down to the highest one on loading, 5 to filter 2 and 3 to
// wrap 1, so later code can rely on the range.
TEST_F(TextureTest, LoadingClampsFilterAndWrapModes)
{
    Texture2D* original = MakeFilled("clamp");
    // Set through the settings directly, after MakeFilled, to get values out of range into the
    // file.
    original->GetSettings().m_FilterMode = 5;
    original->GetSettings().m_WrapMode = 3;
    SerializedFileWriter writer{SerializedFileWriterOptions()};
    writer.AddObject(*original, 1);
    const std::string path = Path("clamp.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    Texture2D* loaded = Load<Texture2D>(path, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetSettings().m_FilterMode, 2);
    EXPECT_EQ(loaded->GetSettings().m_WrapMode, 1);
}

// The level sent to the device depends on the global mode as well as on the texture: the mode
// gives a lower and an upper limit, and the texture's own value is fitted between them unless its
// filter mode is 0, which gives 1.
TEST_F(TextureTest, AnisotropicFiltering)
{
    struct Case
    {
        int mode;
        int filterMode, aniso;
        int expected;
    };
    // In mode 1 the limits are 1 and 16, so 0 becomes 1 and 20 becomes 16. Mode 2 raises the lower
    // limit to 9, so 1 becomes 9 and 12 stays. Mode 0 holds everything at 1.
    const Case cases[] = {
        {1, 1, 0, 1}, {1, 0, 4, 1}, {1, 1, 4, 4}, {1, 1, 20, 16}, {2, 1, 1, 9}, {2, 2, 12, 12}, {0, 1, 8, 1},
    };
    DeviceTexture texture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " filter " << c.filterMode << " aniso " << c.aniso);
        Texture::SetAnisotropicFilteringMode(c.mode, true);
        texture.GetSettings().m_FilterMode = c.filterMode;
        texture.GetSettings().m_Aniso = c.aniso;
        texture.ApplySettings();
        EXPECT_EQ(m_Device->params[texture.GetTextureID().GetID()].aniso, c.expected);
    }

    // Limits by mode; the same mode without force touches no texture.
    int minimum = 0, maximum = 0;
    // Mode 1 comes last on purpose: the step after the loop sets mode 1 again and needs it to be
    // the current one.
    const std::vector<std::tuple<int, int, int>> limits = {{0, 1, 1}, {2, 9, 16}, {1, 1, 16}};
    for (const auto& [mode, low, high] : limits)
    {
        Texture::SetAnisotropicFilteringMode(mode, false);
        Texture::GetAnisoLimits(minimum, maximum);
        EXPECT_EQ(minimum, low);
        EXPECT_EQ(maximum, high);
    }
    Texture2D* registered = Make<Texture2D>();
    registered->GetSettings().m_MipBias = 0.5f;
    Lumaform::TexEnv user(Lumaform::kTexDim2D);
    user.AssignTexture(registered->GetTextureID(), 2, registered, nullptr);
    // Clearing the binding's copy by hand turns it into a marker: it becomes 0.5 again only if the
    // texture's settings are applied anew.
    user.mipBias = 0.0f;
    Texture::SetAnisotropicFilteringMode(1, false);
    EXPECT_EQ(user.mipBias, 0.0f);
    // A real change of mode goes through the textures and applies their settings, which hands the
    // mip bias to the binding.
    Texture::SetAnisotropicFilteringMode(2, false);
    EXPECT_EQ(user.mipBias, 0.5f);

    // Limits outside 1 to 16 are reported, one message each, but stored as given, so the getter
    // returns 0 and 17.
    Texture::SetAnisoLimits(0, 17);
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 17);
    EXPECT_EQ(scenetest::CountLog("gUserMinAniso < 1"), 1);
    EXPECT_EQ(scenetest::CountLog("gUserMaxAniso > 16"), 1);
}

// Given to SetActiveColorSpaceSource below; 1 is linear rendering and lets a texture's stored
// colour space reach the device, while the 0 of the function after it suppresses it.
int LinearColorSpace()
{
    return 1;
}
int GammaColorSpace()
{
    return 0;
}

// Applying settings pushes filter, wrap, effective anisotropy and mip flag to
// the device; the sRGB flag is the stored colour space only while rendering
// is linear. The mip bias goes to the users, never to the sampler.
TEST_F(TextureTest, ApplySettingsReachesTheDeviceAndTheUsers)
{
    Texture2D* texture = MakeCounting(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask);
    texture->SetStoredColorSpaceNoApply(1);
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 2;
    settings.m_WrapMode = 1;
    // Above the upper limit, so the device must receive 16 while the texture keeps its own 20.
    settings.m_Aniso = 20;
    settings.m_MipBias = -1.5f;
    Lumaform::TexEnv user(Lumaform::kTexDim2D);
    user.AssignTexture(texture->GetTextureID(), 2, texture, nullptr);

    for (const auto& [source, srgb] : std::vector<std::pair<ActiveColorSpaceSource, int>>{{&LinearColorSpace, 1},
                                                                                          {&GammaColorSpace, 0}})
    {
        SetActiveColorSpaceSource(source);
        // Reset in each pass, so that the bias found afterwards was pushed by this pass and not by
        // the previous one.
        user.mipBias = 0.0f;
        texture->ApplySettings();
        const TextureRecordingDevice::Params& params = m_Device->params[texture->GetTextureID().GetID()];
        EXPECT_EQ(params.filterMode, 2);
        EXPECT_EQ(params.wrapMode, 1);
        EXPECT_EQ(params.aniso, 16);
        EXPECT_TRUE(params.hasMipMaps);
        EXPECT_EQ(params.srgb, srgb);
        EXPECT_EQ(user.mipBias, -1.5f);
    }
    // The source is global; clearing it keeps the choice made here out of later tests.
    SetActiveColorSpaceSource(nullptr);
}

// The decode values of each lightmap format, with and without sRGB data in
// linear rendering.
TEST_F(TextureTest, DecodeValuesByLightmapFormat)
{
    // Rows give a format, whether the data is sRGB in linear rendering, and an intensity; the test
    // compares the four decode values they lead to.
    struct Case
    {
        int format;
        bool srgb;
        float intensity;
        Vector4f expected;
    };
    const float linearHalf = GammaToLinearSpace(0.5f);
    // Format 0 passes the intensity through, made linear for sRGB data. Formats 1, 3, 6 and 7
    // double it in either case. Formats 2 and 5 multiply by 5, or for sRGB data by 34.493244,
    // which is 5 to the power 2.2, with 2.2 as second value: intensity 2 then gives 34.493244 x
    // 4.5948, about 158.5. Only format 4 sets the third value.
    const Case cases[] = {
        {0, false, 0.5f, {0.5f, 0.01f, 0, 0}},  {0, true, 0.5f, {linearHalf, 0.01f, 0, 0}},
        {1, true, 0.5f, {1.0f, 0.01f, 0, 0}},   {7, false, 2.0f, {4.0f, 0.01f, 0, 0}},
        {2, false, 0.5f, {2.5f, 1.0f, 0, 0}},   {5, true, 0.5f, {34.493244f * linearHalf, 2.2f, 0, 0}},
        {2, true, 2.0f, {34.493244f * std::pow(2.0f, 2.2f), 2.2f, 0, 0}},
        {4, true, 0.5f, {2.0f, 0.01f, -1.0f, 0}}, {3, false, 0.5f, {1.0f, 0.01f, 0, 0}},
        {6, true, 0.5f, {1.0f, 0.01f, 0, 0}},
    };
    // Several expectations are built from this conversion, so it is checked against a fixed number
    // first; otherwise an error in it could cancel out.
    EXPECT_NEAR(linearHalf, 0.21404f, 1e-4f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " srgb " << c.srgb << " x " << c.intensity);
        const Vector4f v = GetTextureDecodeValues(c.format, c.srgb, c.intensity);
        // The tolerance grows with the value: 1e-4 up to 1, about 0.016 for the largest row at
        // 158.5.
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f * std::max(1.0f, c.expected.x));
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.z, c.expected.z);
        EXPECT_FLOAT_EQ(v.w, c.expected.w);
    }
}

// Release returns the texture IDs, forgets the ID map entries and leaves
// material bindings with no texture.
TEST_F(TextureTest, ReleaseDetachesUsersAndIDs)
{
    Texture2D* texture = Make<Texture2D>();
    // Kept as a copy because the lookup after Destroy still needs it, when the texture can no
    // longer be asked.
    const TextureID id = texture->GetTextureID();
    ASSERT_TRUE(id.IsValid());
    EXPECT_NE(texture->GetUnscaledTextureID(), TextureID());
    Texture::RegisterTextureID(id, texture);
    EXPECT_EQ(Texture::FindTextureByID(id), texture);

    Lumaform::TexEnv users[3] = {Lumaform::TexEnv(Lumaform::kTexDim2D), Lumaform::TexEnv(Lumaform::kTexDim2D),
                                 Lumaform::TexEnv(Lumaform::kTexDim2D)};
    for (Lumaform::TexEnv& user : users)
        user.AssignTexture(id, 2, texture, nullptr);
    // Removal fills the gap with the last user instead of shifting the rest: users 0, 1, 2 become
    // 2, 1, so the third binding now has index 0. Its stored index must follow, or its own removal
    // would take out the wrong entry.
    texture->RemoveUser(&users[0], 0);
    EXPECT_EQ(users[2].registrationIndex, 0);
    EXPECT_EQ(users[0].registeredTexture, nullptr);
    EXPECT_EQ(texture->GetUserCount(), 2u);

    Destroy(texture);
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    // Includes the first binding, which was detached by hand and must simply stay that way.
    for (const Lumaform::TexEnv& user : users)
        EXPECT_EQ(user.registeredTexture, nullptr);
}

// A block another holder still references is copied before a write; the
// other holder keeps the old bytes.
TEST_F(TextureTest, UnshareCopiesABlockStillHeldElsewhere)
{
    Texture2D* texture = MakeFilled("shared");
    SharedTextureData* queued = texture->GetTexData();
    // Plays the other holder: the block now has two references, so the texture may not write to it
    // in place.
    queued->AddRef();
    const std::vector<uint8_t> before = Pixels(*texture);
    texture->UnshareTextureData();
    ASSERT_NE(texture->GetTexData(), queued);
    // Flipping all bits changes the byte whatever its value was, so a block that is still shared
    // could not go unnoticed.
    texture->GetTexData()->GetData()[0] ^= 0xFF;
    EXPECT_EQ(std::vector<uint8_t>(queued->GetData(), queued->GetData() + queued->GetDataSize()), before);
    // Both counts are 1: the texture gave up its reference to the old block when it took the copy.
    EXPECT_EQ(texture->GetTexData()->GetRefCount(), 1);
    EXPECT_EQ(queued->GetRefCount(), 1);
    // This was the last reference to the old block, so the pointer must not be used after it.
    queued->Release();
    SharedTextureData* own = texture->GetTexData();
    // With a single holder there is nothing to copy, and the same block stays in place.
    texture->UnshareTextureData();
    EXPECT_EQ(texture->GetTexData(), own);
}
} // namespace
