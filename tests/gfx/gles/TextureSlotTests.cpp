// GLES texture formats, storage allocation and the device's texture and
// sampler slots.
#include "TextureDrawTest.h"
#include "gfx/gles/TextureFormatsGLES.h"
#include "render/textures/TextureFormat.h"

namespace
{
// Stand-ins that record the arguments of the storage calls.
struct StorageCalls
{
    // The -1 defaults tell "never called" apart from a recorded 0, which matters for maxLevel,
    // where 0 is a real result in the two-level upload below.
    int storage2D = 0;
    int levels = -1;
    uint32_t internalFormat = 0;
    int maxLevel = -1;
    int subUploads = 0;
    int lastSubLevel = -1;
};
// GL entry points are bare function pointers with no user data, so the recorders reach their
// results through this global. It has to be reset before an upload whose counts are checked.
StorageCalls gCalls;
void GL_APIENTRY RecordStorage2D(GLenum, GLsizei levels, GLenum internalFormat, GLsizei, GLsizei)
{
    ++gCalls.storage2D;
    gCalls.levels = levels;
    gCalls.internalFormat = internalFormat;
}
// Other parameter names are dropped, and if the maximum level is set more than once the last value
// stays.
void GL_APIENTRY RecordParameter(GLenum, GLenum name, GLint value)
{
    if (name == GL_TEXTURE_MAX_LEVEL)
        gCalls.maxLevel = value;
}
void GL_APIENTRY RecordCompressedSub(GLenum, GLint level, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei, const void*)
{
    ++gCalls.subUploads;
    gCalls.lastSubLevel = level;
}
// Answers any parameter query with 0, so a check for immutable storage reads GL_FALSE and the
// texture looks as if it still needs its storage.
void GL_APIENTRY NotImmutable(GLenum, GLenum, GLint* value) { *value = 0; }

class TextureSlotTest : public TextureDrawTest
{
protected:
    // The query reads whatever 2D texture is bound, so the texture is bound first. The binding is
    // left behind, which callers that count binds have to allow for.
    GLint TextureParameter(uint32_t texture, GLenum name)
    {
        GLESApi& api = m_Device->GetApi();
        api.BindTexture(0, texture, 2);
        GLint value = 0;
        api.gl.glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
};
}  // namespace

TEST_F(TextureSlotTest, FormatTablesAndTheirInverses)
{
    CreateDevice(kGfxLevelES3);
    // A reference, not a copy: the format functions consult the device's live capabilities, so
    // changing these flags switches the answers between the two halves of the test.
    GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    gles.useSizedAlphaLuminance = false;
    // With the sRGB flags off, asking for sRGB (second argument true) still gives the linear
    // format: format 4 yields 0x8058 here and GL_SRGB8_ALPHA8 once the flags are set further down.
    gles.hasSRGB = gles.hasNVsRGBFormats = gles.hasPVRTCsRGB = false;
    const struct
    {
        int format;
        uint32_t internal;
        // Formats can share an internal format, and the way back can name just one of them: 2 and
        // 13 both map to 0x8056, which returns 2, and 6 and 20 both map to 0x8814, which returns
        // 20.
        int inverse;   // the format GetTextureFormatFromGLES gives back
    } cases[] = {
        {1, 0x1906, 1}, {2, 0x8056, 2}, {13, 0x8056, 2}, {3, 0x8051, 3}, {4, 0x8058, 4}, {6, 0x8814, 20}, {20, 0x8814, 20},
        {7, 0x8D62, 7}, {9, 0x190A, 9}, {10, 0x83F0, 10}, {11, 0x83F2, 11}, {12, 0x83F3, 12}, {14, 0x93A1, 14},
        {15, 0x822D, 15}, {16, 0x822F, 16}, {17, 0x881A, 17}, {18, 0x822E, 18}, {19, 0x8230, 19}, {30, 0x8C01, 30},
        {31, 0x8C03, 31}, {32, 0x8C00, 32}, {33, 0x8C02, 33}, {35, 0x8C92, 35}, {36, 0x87EE, 36}, {41, 0x9270, 41},
        {44, 0x9273, 44}, {45, 0x9274, 45}, {46, 0x9276, 46}, {47, 0x9278, 47}, {48, 0x93B0, 48}, {53, 0x93BD, 53},
        {54, 0x93B0, 48}, {59, 0x93BD, 53}, {5, 0, 4}, {21, 0, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(GetGLESInternalFormat(c.format, true), c.internal);
        // Formats 5 and 21 have no internal format, so there is nothing to look up in the other
        // direction.
        if (c.internal != 0)
        {
            EXPECT_EQ(GetTextureFormatFromGLES(c.internal), c.inverse);
        }
    }
    // Format 34 is checked apart from the table because its internal format comes from the
    // capabilities rather than from a constant.
    EXPECT_EQ(GetGLESInternalFormat(34, false), gles.etcInternalFormat);
    EXPECT_TRUE(IsCompressedGLESFormat(0x8D64));
    EXPECT_FALSE(IsCompressedGLESFormat(0x8058));
    // The minimum depends on the dimension as well as the format: 0x8C00 needs 8 for a 2D texture
    // (2) but 16 for a cube (4). The uncompressed 0x8058 has no block, so its minimum is 1.
    EXPECT_EQ(GetMinimumBlockSize(2, 0x8C01), 16);
    EXPECT_EQ(GetMinimumBlockSize(2, 0x8C00), 8);
    EXPECT_EQ(GetMinimumBlockSize(4, 0x8C00), 16);
    EXPECT_EQ(GetMinimumBlockSize(2, 0x9274), 4);
    EXPECT_EQ(GetMinimumBlockSize(2, 0x8058), 1);
    // Immutable storage takes sized formats. Format 1 gets 0x1906 while useSizedAlphaLuminance is
    // off, which is refused, and 0x803C once it is on, which is accepted below.
    EXPECT_FALSE(CanUseTextureStorage(0x1906));

    // The sRGB variants, under capabilities that have them.
    gles.useSizedAlphaLuminance = true;
    gles.hasPVRTCsRGB = true;
    gles.hasNVsRGBFormats = true;
    gles.hasSRGB = true;
    gles.srgbAlphaInternalFormat = GL_SRGB8_ALPHA8;
    EXPECT_EQ(GetGLESInternalFormat(31, true), 0x8A56u);
    EXPECT_EQ(GetGLESInternalFormat(32, true), 0x8A55u);
    EXPECT_EQ(GetGLESInternalFormat(32, false), 0x8C00u);
    EXPECT_EQ(GetGLESInternalFormat(10, true), 0x8C4Cu);
    EXPECT_EQ(GetGLESInternalFormat(4, true), uint32_t(GL_SRGB8_ALPHA8));
    EXPECT_EQ(GetGLESInternalFormat(1, false), 0x803Cu);
    // The way back drops the sRGB distinction: 0x8A56 gives format 31, just as its linear
    // counterpart 0x8C03 does in the table.
    EXPECT_EQ(GetTextureFormatFromGLES(0x8A56), 31);
    EXPECT_EQ(GetTextureFormatFromGLES(0x8C4F), 12);
    EXPECT_TRUE(CanUseTextureStorage(0x803C));

    // Render-texture formats and back.
    for (int format : {2, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        EXPECT_EQ(GetRenderTextureFormatFromGLES(GetRenderTextureInternalFormat(format)), format) << format;
    for (int format : {1, 3, 7, 10})
        EXPECT_EQ(GetRenderTextureInternalFormat(format), 0u) << format;
}

TEST_F(TextureSlotTest, StorageStopsAtTheSmallestBlockAndUnknownDimensionsUploadNothing)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    GLESApi& api = device.GetApi();
    GraphicsCaps& caps = GetGraphicsCaps();
    // The expected counts rest on both immutable storage and the maximum mip level, so a context
    // lacking either ends the test here instead of failing on numbers that cannot apply.
    ASSERT_TRUE(caps.gles.hasTextureStorage);
    ASSERT_TRUE(caps.hasMipMaxLevel);
    // A device that samples PVRTC, seen through recording stand-ins.
    caps.supportsTextureFormat[kTexFormatPVRTC_RGB4] = true;
    // The whole table is saved because the later part of the test uploads to a real texture and
    // needs the driver's functions back.
    const GLESEntryPoints saved = api.gl;
    api.gl.glTexStorage2D = &RecordStorage2D;
    api.gl.glTexParameteri = &RecordParameter;
    api.gl.glCompressedTexSubImage2D = &RecordCompressedSub;
    api.gl.glGetTexParameteriv = &NotImmutable;
    // The recorders ignore the contents, so zeros will do; the size must still cover the full
    // chain, or the upload could run out of data before the block limit stops it.
    const std::vector<uint8_t> data(size_t(CalculateImageSizeWithMipMaps(16, 16, kTexFormatPVRTC_RGB4)), 0);

    gCalls = StorageCalls();
    const TextureID full = NewTexture();
    device.UploadTexture2D(full, 2, data.data(), data.size(), 16, 16, kTexFormatPVRTC_RGB4, 5, 0, 0, 0);
    // The five levels are 16, 8, 4, 2 and 1 pixels wide. Storage is allocated for all five, but
    // the smallest block is 8, so levels 0 and 1 are uploaded and the maximum level becomes 1.
    EXPECT_EQ(gCalls.storage2D, 1);
    EXPECT_EQ(gCalls.levels, 5);
    EXPECT_EQ(gCalls.internalFormat, 0x8C00u);
    EXPECT_EQ(gCalls.maxLevel, 1);
    EXPECT_EQ(gCalls.subUploads, 2);
    EXPECT_EQ(gCalls.lastSubLevel, 1);

    gCalls = StorageCalls();
    const TextureID two = NewTexture();
    device.UploadTexture2D(two, 2, data.data(), data.size(), 16, 16, kTexFormatPVRTC_RGB4, 2, 0, 0, 0);
    // Asked for two levels, the device allocates both but uploads level 0 alone. A maximum level
    // of 0 keeps sampling away from the level that received no data.
    EXPECT_EQ(gCalls.levels, 2);
    EXPECT_EQ(gCalls.maxLevel, 0);
    EXPECT_EQ(gCalls.subUploads, 1);
    api.gl = saved;

    // Dimension 1 is no texture: nothing reaches GL and nothing is consumed.
    {
        CountingEntryPoints counting(api);
        // The result is the number of bytes consumed, so 0 tells the caller that its data pointer
        // must not advance.
        EXPECT_EQ(UploadTextureGLES(device, 0, 1, kTexFormatRGBA32, data.data(), data.size(), data.size(), 4, 4, 1, 1, 0), 0u);
        EXPECT_EQ(counting.Total(), 0) << counting.Called();
    }
    // A full 2D chain consumes every level's bytes.
    const std::vector<uint8_t> rgba(size_t(CalculateImageSizeWithMipMaps(8, 8, kTexFormatRGBA32)), 0x40);
    const TextureID chain = NewTexture();
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(chain);
    // Calling UploadTextureGLES directly skips the device's upload slot, so the record and its GL
    // name are set up by hand first.
    record->name = api.CreateTexture(2);
    // Levels of 8, 4, 2 and 1 pixels hold 64 + 16 + 4 + 1 = 85 pixels, which is 340 bytes at 4
    // bytes each.
    EXPECT_EQ(UploadTextureGLES(device, record->name, 2, kTexFormatRGBA32, rgba.data(), rgba.size(), rgba.size(), 8, 8, 1, 4, 0),
              rgba.size());
}

TEST_F(TextureSlotTest, ParametersBindingsAndDeletion)
{
    GfxDeviceGLES& device = CreateDevice(kGfxLevelES3);
    GLESApi& api = device.GetApi();

    // Trilinear filtering without mipmaps minifies linearly.
    const TextureID plain = NewTexture();
    device.SetTextureParams(plain, 2, 2, 0, 0, false, 0);
    const uint32_t plainName = device.GetNativeTextureID(plain);
    // Setting parameters is enough to create the GL texture; no upload has happened yet.
    ASSERT_NE(plainName, 0u);
    // A mipmap filter on a texture without its mip levels would make it incomplete in GL, and it
    // would sample as black.
    EXPECT_EQ(TextureParameter(plainName, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(plainName, GL_TEXTURE_WRAP_S), GL_REPEAT);
    const TextureID mipmapped = NewTexture();
    device.SetTextureParams(mipmapped, 2, 2, 1, 0, true, 0);
    EXPECT_EQ(TextureParameter(device.GetNativeTextureID(mipmapped), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TextureParameter(device.GetNativeTextureID(mipmapped), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    // One texture bound twice on unit 3 is sent once; unit 4 raises the count of used units.
    device.InvalidateState();
    {
        CountingEntryPoints counting(api);
        device.SetTexture(kShaderFragment, 3, 3, plain, 2, 0.0f);
        device.SetTexture(kShaderFragment, 3, 3, plain, 2, 0.0f);
        EXPECT_EQ(counting.Count("glBindTexture"), 1);
        // The count is the highest used unit plus one, so unit 3 alone gives 4.
        EXPECT_EQ(device.GetState().usedUnitCount, 4);
        device.SetTexture(kShaderFragment, 4, 4, plain, 2, 0.0f);
        EXPECT_EQ(device.GetState().usedUnitCount, 5);
        EXPECT_EQ(counting.Count("glBindTexture"), 2);
    }

    // Deleting a texture bound on units 0 and 2 unbinds it there; unit 1 stays active.
    device.SetTexture(kShaderFragment, 0, 0, plain, 2, 0.0f);
    device.SetTexture(kShaderFragment, 2, 2, plain, 2, 0.0f);
    // Unit 1 is bound last to make it the active unit, which the deletion then has to preserve
    // while it clears units 0 and 2.
    device.SetTexture(kShaderFragment, 1, 1, mipmapped, 2, 0.0f);
    device.DeleteTexture(plain);
    EXPECT_EQ(device.GetNativeTextureID(plain), 0u);
    GLint active = 0;
    api.gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    for (int unit : {0, 2})
    {
        api.gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        // A binding query does not return -1, so a query that fails cannot pass for an unbound
        // unit.
        GLint bound = -1;
        api.gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << unit;
    }
    // The loop switched units with raw GL calls the device does not see, so the unit it left
    // active is restored.
    api.gl.glActiveTexture(GL_TEXTURE1);

    // A native texture stays when its ID is unregistered.
    GLuint native = 0;
    api.gl.glGenTextures(1, &native);
    const TextureID registered = device.CreateTextureID();
    device.RegisterNativeTexture(registered, intptr_t(native));
    EXPECT_EQ(device.GetNativeTextureID(registered), native);
    EXPECT_EQ(device.GetNativeTexturePointer(registered), reinterpret_cast<void*>(uintptr_t(native)));
    {
        CountingEntryPoints counting(api);
        // Unregistering forgets the record but leaves the GL name to whoever made it, here the
        // test, which deletes it at the end.
        device.UnregisterNativeTexture(registered);
        EXPECT_EQ(counting.Count("glDeleteTextures"), 0);
    }
    EXPECT_EQ(device.GetNativeTextureID(registered), 0u);
    EXPECT_EQ(FindTextureRecordGLES(registered), nullptr);
    api.gl.glDeleteTextures(1, &native);
}

TEST_F(TextureSlotTest, SamplerObjectsOnlyWithCompute)
{
    // ES 3.0 has sampler objects too, yet the device is expected to use them just where compute is
    // available, so both levels run the same binds.
    for (int level : {kGfxLevelES3, kGfxLevelES31})
    {
        SCOPED_TRACE(level);
        GfxDeviceGLES& device = CreateDevice(level);
        const TextureID texture = NewTexture();
        device.SetTextureParams(texture, 2, 1, 1, 0, false, 0);
        const uint32_t name = device.GetNativeTextureID(texture);
        CountingEntryPoints counting(device.GetApi());
        for (int kind = 0; kind < 4; ++kind)
            device.BindTextureGLES(name, 2, kind, kind);
        device.BindTextureGLES(name, 2, 5, 0);   // kind 0 again: its sampler exists
        device.BindTextureGLES(name, 2, 6, 4);   // no kind: no sampler
        // With compute, kinds 0 to 3 create four samplers. Unit 5 reuses the one for kind 0,
        // giving five binds, and kind 4 adds neither a sampler nor a bind.
        const int expected = GetGraphicsCaps().hasCompute ? 4 : 0;
        EXPECT_EQ(level == kGfxLevelES31, GetGraphicsCaps().hasCompute);
        EXPECT_EQ(counting.Count("glGenSamplers"), expected);
        EXPECT_EQ(counting.Count("glBindSampler"), GetGraphicsCaps().hasCompute ? 5 : 0);
        device.DeleteTexture(texture);
        // The next pass makes a new device, so the IDs kept from this one are dropped along with
        // it.
        m_Textures.clear();
    }
}
