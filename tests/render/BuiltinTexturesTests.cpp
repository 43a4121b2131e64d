/*
 * Checks the set of built-in textures: which ones are created under given device capabilities,
 * what their pixels hold, which device slots they fill and when they are destroyed. Each test
 * chooses the capabilities, lets BuiltinTextures::Create or the RenderSettings class hooks build
 * the set, then looks the textures up by name and reads their bytes or what the recording device
 * received. The graphics capabilities and the texture set are shared by the whole process, so the
 * fixture resets the set around each test and restores the two capabilities that the tests change.
 * Pixel tests recompute the expected values from the formulas in place of stored images.
 */
#include "TextureTestSupport.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "render/lighting/RenderSettings.h"
#include "render/shaders/TexEnv.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture3D.h"
#include <bit>
#include <cmath>

using namespace rendertest;

namespace
{
const char* const kNames[] = {"QuarnNormalMap",     "QuarnWhite",       "QuarnBlack",       "QuarnRandomRotation",
                              "QuarnRed",           "QuarnGrey",        "QuarnGrayscaleRamp", "QuarnHalo",
                              "QuarnAttenuation",   "QuarnBlackCube",   "QuarnDefault2D",   "QuarnDefault3D",
                              "QuarnDefaultCube",   "QuarnDitherMask2D", "QuarnDitherMask3D", "QuarnNHxRoughness"};

class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_Saved = GetGraphicsCaps();
        BuiltinTextures::Reset();
    }
    void TearDown() override
    {
        // The textures are destroyed before the set is reset, since this search by name does not
        // need the set's own pointers and leaves no named texture behind for the next test.
        DestroyBuiltins();
        BuiltinTextures::Reset();
        GetGraphicsCaps().has3DTextures = m_Saved.has3DTextures;
        GetGraphicsCaps().supportsTextureFormat[kTexFormatLuminanceAlpha16] =
            m_Saved.supportsTextureFormat[kTexFormatLuminanceAlpha16];
        TextureTest::TearDown();
    }
    void CreateWith(bool volumes, bool format9)
    {
        GetGraphicsCaps().has3DTextures = volumes;
        GetGraphicsCaps().supportsTextureFormat[kTexFormatLuminanceAlpha16] = format9;
        BuiltinTextures::Create();
    }
    static Texture* Find(const char* name)
    {
        return static_cast<Texture*>(scenetest::FindNamedObject(ClassID::Texture, name));
    }
    static Texture2D* Find2D(const char* name)
    {
        Object* object = scenetest::FindNamedObject(ClassID::Texture2D, name);
        // Cubemap derives from Texture2D, so a search for Texture2D can also yield a cubemap. The
        // exact class check turns that into null instead of a wrong match.
        return object != nullptr && object->GetClassID() == ClassID::Texture2D ? static_cast<Texture2D*>(object) : nullptr;
    }
    static int CountBuiltins()
    {
        int count = 0;
        // Counts names, not objects: two textures with the same name still add one. A test for
        // duplicates has to walk the objects itself.
        for (const char* name : kNames)
            count += Find(name) != nullptr;
        return count;
    }
    static void DestroyBuiltins()
    {
        // The inner loop searches again after each deletion, so duplicates of a name go as well,
        // and a name with no texture is passed over.
        for (const char* name : kNames)
            while (Object* object = scenetest::FindNamedObject(ClassID::Texture, name))
                DestroySingleObject(object);
    }
    // Level 0 of a 2-D texture as bytes.
    static const uint8_t* PixelBytes(const char* name, int x, int y)
    {
        const SharedTextureData* data = Find2D(name)->GetTexData();
        // Rows are stored one after another without padding, so pixel (3, 1) of a texture 8 wide
        // is number 11, multiplied by the bytes per pixel. The texture must exist and still have
        // its pixels.
        return data->GetData() + (size_t(y) * size_t(data->GetWidth()) + size_t(x)) * GetBytesFromTextureFormat(data->GetFormat());
    }
    static uint16_t Pixel16(const char* name, int x, int y)
    {
        const uint8_t* p = PixelBytes(name, x, y);
        // Puts the low byte first, so the bytes 0x07 0x00 read as 7.
        return uint16_t(p[0] | (p[1] << 8));
    }
    GraphicsCaps m_Saved;
};

// The specular lookup of the texture, evaluated here in single precision.
float ExpectedNHxRoughness(int x, int y)
{
    const float n = std::pow(float(x) / 255.0f, 0.25f);
    // Dividing by 63.5 and not by 63 keeps the last row, 63, at about 0.992. The argument of the
    // logarithm below therefore stays a little above 0.03.
    const float r = float(y) / 63.5f;
    const float l = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    // The logarithm is negative for these arguments, and squaring removes the sign. Row 0 gives
    // log2(0.998), about -0.0029, and so an exponent of about 3 million; the clamp below then
    // holds the large result at 1 where n is 1.
    const float p = l * l * 0.25f;
    float v = std::fmin(std::fmax((p + 2.0f) / 6.2831855f * std::pow(n, p) / 445.72195f, 0.0f), 1.0f);
    // The sRGB curve: a straight line for very small values and a power above them. Exactly 0 and
    // exactly 1 match neither branch and stay as they are.
    if (v > 0.0f && v <= 0.0031308f)
        v *= 12.92f;
    else if (v > 0.0031308f && v < 1.0f)
        v = std::pow(v, 0.41666f) * 1.055f - 0.055f;
    // Fades the last column out towards row 0. Row 2 has r of about 0.0315 and keeps about 63
    // percent, row 0 becomes 0, and from row 4 on r is above 0.05 and nothing changes.
    if (x == 255 && r <= 0.05f)
        v *= r / 0.05f;
    return v;
}

TEST_F(BuiltinTexturesTest, CreateMakesEveryTextureOnceAndFillsTheDefaults)
{
    CreateWith(true, true);
    EXPECT_EQ(CountBuiltins(), 16);
    for (const char* name : kNames)
    {
        SCOPED_TRACE(name);
        Texture* texture = Find(name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetHideFlags(), 61);
        EXPECT_LT(texture->GetInstanceID(), 0);
    }
    BuiltinTextures::Create();
    EXPECT_EQ(CountBuiltins(), 16) << "a second call creates nothing";
    int sameName = 0;
    // CountBuiltins would still say 16 if a name existed twice, so this walks all the objects and
    // counts one name directly.
    ForEachObjectInInstanceIDMap([&](Object* object) { sameName += std::string(object->GetName()) == "QuarnWhite"; });
    EXPECT_EQ(sameName, 1);

    EXPECT_EQ(BuiltinTextures::GetWhiteTexture(), Find("QuarnWhite"));
    EXPECT_EQ(BuiltinTextures::GetHaloTexture(), Find("QuarnHalo"));
    EXPECT_EQ(BuiltinTextures::GetBlackCubeTexture(), Find("QuarnBlackCube"));
    EXPECT_EQ(BuiltinTextures::GetBlackTextureID(), Find("QuarnBlack")->GetTextureID());
    // Dimension 5 falls back to the 2-D default, while 0 and 1 below have no default and give the
    // null ID.
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureIDByDimension(5), Find("QuarnDefault2D")->GetTextureID());
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureIDByDimension(2), Find("QuarnDefault2D")->GetTextureID());
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureIDByDimension(3), Find("QuarnDefault3D")->GetTextureID());
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureIDByDimension(4), Find("QuarnDefaultCube")->GetTextureID());
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureIDByDimension(1), TextureID());
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureIDByDimension(0), TextureID());

    // Kinds, sizes, formats, colour spaces, wrap and upload.
    EXPECT_EQ(Find("QuarnBlackCube")->GetDimension(), 4);
    EXPECT_EQ(Find("QuarnDefault3D")->GetDimension(), 3);
    EXPECT_EQ(Find2D("QuarnRed")->CountMipmaps(), 3);
    EXPECT_EQ(Find2D("QuarnRed")->GetStoredColorSpace(), 1);
    EXPECT_EQ(Find2D("QuarnNormalMap")->GetStoredColorSpace(), 0);
    EXPECT_EQ(Find2D("QuarnAttenuation")->GetTextureFormat(), kTexFormatLuminanceAlpha16);
    EXPECT_EQ(Find2D("QuarnNHxRoughness")->GetTextureFormat(), kTexFormatLuminanceAlpha16);
    for (const char* clamped : {"QuarnGrayscaleRamp", "QuarnHalo", "QuarnAttenuation", "QuarnBlackCube", "QuarnDefaultCube",
                                "QuarnNHxRoughness"})
        EXPECT_EQ(Find(clamped)->GetSettings().m_WrapMode, 1) << clamped;
    EXPECT_EQ(Find("QuarnWhite")->GetSettings().m_WrapMode, 0);
    EXPECT_EQ(Find("QuarnDitherMask2D")->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(Find("QuarnDitherMask3D")->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(UploadsTo(Find("QuarnWhite")->GetTextureID()).size(), 1u);
    // The two cubes are the black cube and the default cube; the two volumes below are the 3-D
    // default and the 3-D dither mask.
    EXPECT_EQ(m_Device->cubeUploads.size(), 2u);
    EXPECT_EQ(m_Device->volumeUploads.size(), 2u);
    EXPECT_EQ(PixelBytes("QuarnNormalMap", 3, 3)[2], 255);
    EXPECT_EQ(PixelBytes("QuarnGrayscaleRamp", 200, 1)[3], 200);
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(BuiltinTexturesTest, GeneratedPixelsFollowTheirFormulas)
{
    CreateWith(true, true);
    // The first random-rotation pixel: one xorshift128 step from the seed-0 state.
    uint32_t x = 0, w = 0x714ACB3Fu;
    // With x at 0 this is 0 too, so the first step reduces to w ^ (w >> 19).
    const uint32_t t = x ^ (x << 11);
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    // The low 23 bits are scaled by a factor just above 2 to the power -23, which spreads them
    // from 0 up to 1, and then by a full turn in radians.
    const float angle = float(w & 0x7FFFFF) * std::bit_cast<float>(0x34000001u) * 6.2831855f;
    // Clamps first, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5, which is 128.
    auto toByte = [](float v) { return v < 0.0f ? 0 : v > 1.0f ? 255 : int(v * 255.0f + 0.5f); };
    const uint8_t* first = PixelBytes("QuarnRandomRotation", 0, 0);
    // The four bytes are a 2 x 2 rotation matrix, cos, -sin, sin, cos, moved from the range -1 to
    // 1 into 0 to 1. That is why the last byte equals the first.
    EXPECT_EQ(first[0], toByte(std::cos(angle) * 0.5f + 0.5f));
    EXPECT_EQ(first[1], toByte(-std::sin(angle) * 0.5f + 0.5f));
    EXPECT_EQ(first[2], toByte(std::sin(angle) * 0.5f + 0.5f));
    EXPECT_EQ(first[3], first[0]);
    // Kept as a copy, because the texture is destroyed and created again further down and must
    // then come out the same.
    const std::vector<uint8_t> rotation = Pixels(*Find2D("QuarnRandomRotation"));

    // Halo disc.
    const struct
    {
        int x, y;
    } haloPoints[] = {{32, 32}, {0, 0}, {48, 40}, {10, 30}, {63, 32}};
    for (const auto& p : haloPoints)
    {
        const float dx = float(p.x - 32) / 32.0f, dy = float(p.y - 32) / 32.0f;
        // This is the squared distance from the centre (32, 32), with no square root. The point
        // (48, 40) gives 0.25 + 0.0625 = 0.3125 and so the byte 175; the corner (0, 0) gives 2,
        // lies outside the disc and is 0.
        const float r = dx * dx + dy * dy;
        EXPECT_EQ(*PixelBytes("QuarnHalo", p.x, p.y), r > 1.0f ? 0 : int(std::floor(255.0f * (1.0f - r) + 0.5f)))
            << p.x << ", " << p.y;
    }
    // Attenuation in 16 bits.
    for (int ax : {0, 1, 100, 655, 700, 1023})
    {
        const float tt = float(ax) / 1024.0f;
        float a = 1.0f / (1.0f + 25.0f * tt);
        // From 0.64 on, a straight line takes the curve down so that it would reach 0 at 1. Column
        // 655 is at about 0.6396 and is the last one without the fade.
        if (tt >= 0.64f)
            a *= (tt - 0.64f) / -0.36f + 1.0f;
        EXPECT_EQ(Pixel16("QuarnAttenuation", ax, 0), int(std::floor(a * 65535.0f + 0.5f))) << ax;
    }
    // A worked check of the formula: 1 / 25.98 is about 0.0385, the fade leaves about 0.0027 of
    // it, and the product times 65535 is about 6.84, which rounds to 7.
    EXPECT_EQ(Pixel16("QuarnAttenuation", 1023, 0), 7);
    // Specular lookup in 16 bits.
    const struct
    {
        int x, y;
    } nhxPoints[] = {{128, 10}, {255, 0}, {255, 2}, {255, 30}, {0, 30}, {200, 63}, {250, 5}};
    for (const auto& p : nhxPoints)
        EXPECT_EQ(Pixel16("QuarnNHxRoughness", p.x, p.y), int(std::floor(ExpectedNHxRoughness(p.x, p.y) * 65535.0f + 0.5f)))
            << p.x << ", " << p.y;
    // Dither levels: level k has k pixels set up to 7, level 8 has 9, the
    // 3-D mask holds the same bytes.
    const std::vector<uint8_t> dither = Pixels(*Find2D("QuarnDitherMask2D"));
    ASSERT_EQ(dither.size(), 256u);
    auto setIn = [&](int level) {
        int count = 0;
        // The 256 bytes are sixteen levels of sixteen, one level after another.
        for (int j = 0; j < 16; ++j)
            count += dither[size_t(level * 16 + j)] == 255;
        return count;
    };
    EXPECT_EQ(setIn(0), 0);
    EXPECT_EQ(setIn(7), 7);
    EXPECT_EQ(setIn(8), 9);
    EXPECT_EQ(setIn(15), 16);
    const Texture3D* mask3D = static_cast<const Texture3D*>(Find("QuarnDitherMask3D"));
    EXPECT_EQ(std::vector<uint8_t>(mask3D->GetImageData(), mask3D->GetImageData() + 256), dither);

    // Without format 9 the ramps are Alpha8 with the same curves; without
    // volume textures neither 3-D texture exists. The random pattern is the
    // same as before.
    DestroyBuiltins();
    // Create makes nothing while the set exists, so the textures are destroyed and the set is
    // reset before it is built under other capabilities.
    BuiltinTextures::Reset();
    CreateWith(false, false);
    EXPECT_EQ(CountBuiltins(), 14);
    EXPECT_EQ(Find2D("QuarnAttenuation")->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(Find2D("QuarnNHxRoughness")->GetTextureFormat(), kTexFormatAlpha8);
    // The same column that holds 7 in 16 bits is about 0.03 in 8 bits and rounds to 0.
    EXPECT_EQ(*PixelBytes("QuarnAttenuation", 1023, 0), 0);
    EXPECT_EQ(*PixelBytes("QuarnAttenuation", 100, 0), int(std::floor(255.0f / (1.0f + 25.0f * 100.0f / 1024.0f) + 0.5f)));
    for (const auto& p : nhxPoints)
        EXPECT_EQ(*PixelBytes("QuarnNHxRoughness", p.x, p.y), int(std::floor(ExpectedNHxRoughness(p.x, p.y) * 255.0f + 0.5f)));
    EXPECT_EQ(Pixels(*Find2D("QuarnRandomRotation")), rotation);
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureIDByDimension(3), TextureID());
    // Slot 15 is the place of the 3-D dither mask, which does not exist here, so the slot keeps
    // the ID 0.
    EXPECT_EQ(m_Device->GetBuiltinTexEnv(15).textureID, 0);
}

TEST_F(BuiltinTexturesTest, TheDeviceSlotsGetTheirDefaultsAndVectors)
{
    BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    const Vector4f untouched = {-7.0f, -7.0f, -7.0f, -7.0f};
    // Marks the whole range before the textures are made. An index that still holds -7 afterwards
    // was not written.
    for (int index = 100; index < 150; ++index)
        values.SetVectorParam(index, untouched);
    CreateWith(true, true);
    // One row per device slot. The texel size index runs from 106 to 119 for slots 0 to 13, slot
    // 14 shares 119 with slot 13, and slot 15 goes on at 122. The decode index is the texel size
    // index plus 21 in each row.
    const struct
    {
        const char* texture;
        int texelSizeIndex, decodeIndex;
    } slots[20] = {
        {"QuarnWhite", 106, 127},         {"QuarnBlack", 107, 128},         {"QuarnRed", 108, 129},
        {"QuarnGrey", 109, 130},          {"QuarnGrey", 110, 131},          {"QuarnGrayscaleRamp", 111, 132},
        {"QuarnGrayscaleRamp", 112, 133}, {"QuarnNormalMap", 113, 134},     {"QuarnBlackCube", 114, 135},
        {"QuarnBlack", 115, 136},         {"QuarnBlack", 116, 137},         {"QuarnBlack", 117, 138},
        {"QuarnBlack", 118, 139},         {"QuarnBlack", 119, 140},         {"QuarnBlack", 119, 140},
        {"QuarnDitherMask3D", 122, 143},  {"QuarnDitherMask2D", 123, 144},  {"QuarnRandomRotation", 124, 145},
        {"QuarnNHxRoughness", 125, 146},  {"QuarnBlackCube", 126, 147},
    };
    for (int slot = 0; slot < 20; ++slot)
    {
        SCOPED_TRACE(slot);
        const Texture* texture = Find(slots[slot].texture);
        ASSERT_NE(texture, nullptr);
        const Lumaform::TexEnv& env = m_Device->GetBuiltinTexEnv(slot);
        EXPECT_EQ(env.textureID, texture->GetTextureID().GetID());
        EXPECT_EQ(env.textureDimension, texture->GetDimension());
        // The vector holds 1 / width in x, and the width and height in z and w.
        const Vector4f& size = values.GetVectorParam(slots[slot].texelSizeIndex);
        EXPECT_EQ(size.z, float(texture->GetDataWidth()));
        EXPECT_EQ(size.w, float(texture->GetDataHeight()));
        EXPECT_EQ(size.x, 1.0f / float(texture->GetDataWidth()));
        EXPECT_NE(values.GetVectorParam(slots[slot].decodeIndex).x, -7.0f);
    }
    // These are the gaps between slots 14 and 15 in both index ranges, so they must still carry
    // the mark.
    for (int index : {120, 121, 141, 142})
        EXPECT_EQ(values.GetVectorParam(index).x, -7.0f) << index;
}

TEST_F(BuiltinTexturesTest, TheRenderSettingsPostInitializerCreatesThemOnceTheDeviceExists)
{
    GetGraphicsCaps().has3DTextures = false;
    // No device yet: nothing is made, and the call after it exists makes them.
    SetGfxDevice(nullptr);
    RenderSettings::PostInitializeClass();
    EXPECT_EQ(CountBuiltins(), 0);
    SetGfxDevice(m_Device);
    // This time the hook is reached through the run over the registered classes and not by a
    // direct call, so the test also covers its registration.
    RunClassPostInitializers();
    EXPECT_EQ(CountBuiltins(), 14);
    EXPECT_NE(BuiltinTextures::GetAttenuationTexture(), nullptr);
}

// The class clean-up destroys what is left of the set, skipping textures
// destroyed already, and resets it: the device's defaults are gone and a
// later start-up creates the textures again.
TEST_F(BuiltinTexturesTest, TheRenderSettingsCleanupDestroysThemAndResetsTheSet)
{
    CreateWith(false, true);
    ASSERT_EQ(CountBuiltins(), 14);
    DestroySingleObject(Find("QuarnWhite"));
    DestroySingleObject(Find("QuarnDefaultCube"));
    // Taken after the two deletions, so the clean-up has 14 - 2 = 12 textures left to remove.
    const size_t objects = GetInstanceIDMapSize();
    RenderSettings::CleanupClass();
    EXPECT_EQ(CountBuiltins(), 0);
    EXPECT_EQ(GetInstanceIDMapSize(), objects - 12);
    // The getters must give null after the clean-up, since the objects they pointed to are gone.
    EXPECT_EQ(BuiltinTextures::GetHaloTexture(), nullptr);
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureIDByDimension(2), TextureID());
    RenderSettings::CleanupClass();
    EXPECT_EQ(GetInstanceIDMapSize(), objects - 12) << "a second clean-up finds nothing";

    RenderSettings::PostInitializeClass();
    EXPECT_EQ(CountBuiltins(), 14);
    EXPECT_NE(BuiltinTextures::GetWhiteTexture(), nullptr);
}
} // namespace
