/*
 * Generates the engine's small built-in textures in code, keeps them findable by instance ID and
 * binds them to the built-in shader slots. Each builder produces an object, lets a fill function
 * write its pixels through a raw pointer and then uploads it. Create runs the builders once a
 * graphics device exists, records the IDs in s_Builtin and fills the table of defaults by
 * dimension. The getters look the objects up from those IDs at each call. Destroy removes the
 * objects and ends in Reset, which also rewinds the random generator, so the next Create draws the
 * same rotation pattern.
 */
#include "render/textures/BuiltinTextures.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/lighting/LightAttenuation.h"
#include "render/shaders/TexEnv.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture2D.h"
#include "render/textures/Texture3D.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/PPtr.h"
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
const int kBuiltinHideFlags = 61;

// The generator of the random-rotation pattern: xorshift128 from the
// expansion of seed 0.
struct BuiltinTextureRandomState
{
    // x is the oldest word and w the latest output; each draw shifts the words down by one. The
    // state must not become all zero, or each further draw would be zero too.
    uint32_t x, y, z, w;
};
const BuiltinTextureRandomState kBuiltinTextureRandomSeed = {0, 1, 0x6C078966u, 0x714ACB3Fu};
BuiltinTextureRandomState BuiltinTextureRandom = kBuiltinTextureRandomSeed;

// The first draw after a reset has x = 0, so t is 0 and the result is w ^ (w >> 19) = 0x714ACB3F ^
// 0xE29 = 0x714AC516.
uint32_t NextBuiltinTextureRandom()
{
    BuiltinTextureRandomState& r = BuiltinTextureRandom;
    const uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    return r.w;
}

struct BuiltinTextureState
{
    // Instance IDs instead of pointers, so a texture destroyed elsewhere leaves no dangling
    // pointer here. 0 means that no texture was made, as for the 3-D ones on a device without 3-D
    // textures.
    int normalMap, white, black, randomRotation, red, grey, grayscaleRamp, halo, attenuation, blackCube, default2D,
        default3D, defaultCube, ditherMask2D, ditherMask3D, nhxRoughness;
    // Indexed by texture dimension. Create fills entries 2 to 5; 0 and 1 keep an empty TextureID
    // unless SetDefaultTextureIDByDimension sets them.
    TextureID defaults[6];
    bool created;
};
BuiltinTextureState s_Builtin = {};

template<class T>
T* Deref(int instanceID)
{
    return PPtr<T>(instanceID).DereferenceChecked();
}

int IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

TextureID TextureIDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

// A value in 0..1 as a byte: clamped, x 255, + 0.5, truncated.
uint8_t ToByte(float value)
{
    if (value < 0.0f)
        return 0;
    if (value > 1.0f)
        return 255;
    return uint8_t(value * 255.0f + 0.5f);
}

// The colour is a template argument so that each instance is a plain function whose address fits
// the builders' fill parameter; position and size are ignored.
template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillColor(uint8_t* pixel, int, int, int, int)
{
    pixel[0] = R;
    pixel[1] = G;
    pixel[2] = B;
    pixel[3] = A;
}

template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillCubeColor(uint8_t* pixel, float, float, float)
{
    FillColor<R, G, B, A>(pixel, 0, 0, 0, 0);
}

template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillVoxelColor(uint8_t* pixel, int, int, int, int, int, int)
{
    FillColor<R, G, B, A>(pixel, 0, 0, 0, 0);
}

// Stores a 2 x 2 rotation matrix as cos, -sin, sin, cos, each moved from -1..1 to 0..1. Angle 0
// gives the bytes 255, 128, 128, 255. Each pixel takes one draw, so the pattern depends on the
// order in which pixels are filled.
void FillRandomRotation(uint8_t* pixel, int, int, int, int)
{
    // The low 23 bits become a fraction. The factor is the float just above 2^-23, which makes the
    // largest value, 0x7FFFFF, come out as 1.0 after rounding, so the angle spans 0 to a full
    // turn.
    const float angle = float(NextBuiltinTextureRandom() & 0x7FFFFF) * std::bit_cast<float>(0x34000001u) * 6.2831855f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    pixel[0] = ToByte(c * 0.5f + 0.5f);
    pixel[1] = ToByte(-s * 0.5f + 0.5f);
    pixel[2] = ToByte(s * 0.5f + 0.5f);
    pixel[3] = ToByte(c * 0.5f + 0.5f);
}

// The column number is the value, which matches a width of 256: column 0 is black and column 255
// white. A wider texture would wrap around to 0.
void FillGrayscaleRamp(uint8_t* pixel, int x, int, int, int)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = uint8_t(x);
}

// Falls off with the squared distance from the centre, so no square root is needed. At 64 x 64,
// pixel (32, 32) is 255, pixel (48, 32) has r = 0.25 and gets 191, and pixel (0, 32) has r = 1 and
// gets 0. The corners lie beyond 1 and are cut to 0.
void FillHalo(uint8_t* pixel, int x, int y, int width, int height)
{
    const int cx = width / 2;
    const int cy = height / 2;
    const float dx = float(x - cx) / float(cx);
    const float dy = float(y - cy) / float(cy);
    const float r = dx * dx + dy * dy;
    *pixel = r > 1.0f ? 0 : uint8_t(std::floor(255.0f * (1.0f - r) + 0.5f));
}

// Divides by the width, not by width - 1, so the last of 1024 texels samples 1023/1024 and the end
// of the range itself is not stored.
float AttenuationAt(int x, int width)
{
    return CalculateLightAttenuation(float(x) / float(width));
}

void FillAttenuation8(uint8_t* pixel, int x, int, int width, int)
{
    *pixel = uint8_t(std::floor(AttenuationAt(x, width) * 255.0f + 0.5f));
}

void FillAttenuation16(uint16_t* pixel, int x, int, int width, int)
{
    *pixel = uint16_t(std::floor(AttenuationAt(x, width) * 65535.0f + 0.5f));
}

// The specular lookup: a normalised Blinn-Phong lobe of N.H against
// roughness, gamma-encoded.
float NHxRoughnessAt(int x, int y, int width, int height)
{
    // The fourth root spends most columns on N.H near 1, where the lobe changes fastest: column
    // 128 of 256 already stands for about 0.84.
    const float n = std::pow(float(x) / float(width - 1), 0.25f);
    // The half row keeps r below 1: in 64 rows the last one is 63 / 63.5, about 0.992.
    const float r = float(y) / (float(height) - 0.5f);
    // The argument of the logarithm stays between 0.03 and 0.998, so the result is never zero and
    // the division is defined. It is negative, which the squaring in the exponent cancels. Row 0
    // gives an exponent of about three million, a very tight highlight.
    const float l = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float p = l * l * 0.25f;
    float value = (p + 2.0f) / 6.2831855f * std::pow(n, p) / 445.72195f;
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // The usual sRGB curve with its linear foot; exactly 0 and 1 pass through unchanged.
    if (value > 0.0f && value <= 0.0031308f)
        value *= 12.92f;
    else if (value > 0.0031308f && value < 1.0f)
        value = std::pow(value, 0.41666f) * 1.055f - 0.055f;
    // In the last column N.H is 1 and the lobe of a smooth surface is clamped to 1. The peak is
    // faded out towards roughness 0: with 64 rows this touches rows 0 to 3, where row 0 becomes 0
    // and row 1 about 0.31.
    if (x == width - 1 && r <= 0.05f)
        value *= r / 0.05f;
    return value;
}

void FillNHxRoughness8(uint8_t* pixel, int x, int y, int width, int height)
{
    *pixel = uint8_t(std::floor(NHxRoughnessAt(x, y, width, height) * 255.0f + 0.5f));
}

void FillNHxRoughness16(uint16_t* pixel, int x, int y, int width, int height)
{
    *pixel = uint16_t(std::floor(NHxRoughnessAt(x, y, width, height) * 65535.0f + 0.5f));
}

// Where the device has the 16-bit format (9), the two ramps use it.
Texture2D* CreateRamp(const char* name, int width, int height, BuiltinPixelFill8 fill8, BuiltinPixelFill16 fill16)
{
    // The fill must match the pixel size of the format, so both are chosen together; the 16-bit
    // one keeps finer steps in the smooth falloff.
    if (GetGraphicsCaps().supportsTextureFormat[kTexFormatLuminanceAlpha16])
        return CreateBuiltinTexture2D(name, width, height, kTexFormatLuminanceAlpha16, fill16, 0, false);
    return CreateBuiltinTexture2D(name, width, height, kTexFormatAlpha8, fill8, 0, false);
}

// Accepts null, so a builder's result can be passed on without a check.
void SetWrapClamp(Texture* texture)
{
    if (texture == nullptr)
        return;
    texture->GetSettings().m_WrapMode = 1;
    texture->ApplySettings();
}

// Makes the object and its storage but no pixels. The data is unshared last, before a caller
// writes into it, and the caller has to finish with FinishTexture2D or an upload of its own.
Texture2D* ProduceTexture2D(const char* name, int width, int height, TextureFormat format, int colorSpace, bool mipMaps)
{
    Texture2D* texture =
        static_cast<Texture2D*>(ProduceObject(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AfterLoad(4);
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->InitTexture(width, height, format, mipMaps ? uint32_t(Texture2D::kMipmapMask) : 0u, 1, 0);
    texture->SetStoredColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    texture->UnshareTextureData();
    return texture;
}

// The smaller levels are computed from the filled pixels, so this comes after the fill and before
// the upload.
void FinishTexture2D(Texture2D& texture, bool mipMaps)
{
    if (mipMaps)
        texture.RebuildMipMap();
    texture.UploadTexture(false);
}

// Writes the top level only, row by row from the start of the data. Without texture data it does
// nothing, and the texture stays as it was initialised.
template<class Pixel, class Fill>
void FillTexture2D(Texture2D& texture, Fill fill)
{
    SharedTextureData* data = texture.GetTexData();
    if (data == nullptr)
        return;
    const int width = data->GetWidth();
    const int height = data->GetHeight();
    // 16-bit pixels step by the bytes per pixel rounded down to an even count.
    int step = GetBytesFromTextureFormat(data->GetFormat());
    if (sizeof(Pixel) == 2)
        step &= ~1;
    uint8_t* pixel = data->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += step)
            fill(reinterpret_cast<Pixel*>(pixel), x, y, width, height);
}

// The ordered-dither masks: 16 levels of 4 x 4 pixels, level k in rows 4k to
// 4k + 3 of the 2-D mask and in slice k of the 3-D one.
void CreateDitherMaskTextures()
{
    Texture2D* mask2D = ProduceTexture2D("QuarnDitherMask2D", 4, 64, kTexFormatAlpha8, 0, false);
    // Recorded before the data check, so that Destroy still finds a mask that has no data.
    s_Builtin.ditherMask2D = IDOf(mask2D);
    if (mask2D == nullptr || mask2D->GetTexData() == nullptr)
        return;
    mask2D->GetSettings().m_FilterMode = 0;
    uint8_t* levels = mask2D->GetTexData()->GetData();
    // The rank at which a pixel switches on. Levels run only to k = 7, so the pixels ranked 7 or 9
    // stay off in the lower half and appear through the inverted levels.
    static const int kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 16; ++j)
        {
            // Level k has k pixels set, and level 15 - k is its inverse with 16 - k. Level 1 has
            // one pixel and level 14 has fifteen; level 7 has seven and level 8 has nine, so no
            // level has exactly eight.
            const uint8_t value = kOrder[j] < k ? 255 : 0;
            levels[k * 16 + j] = value;
            levels[(15 - k) * 16 + j] = uint8_t(255 - value);
        }
    if (GetGraphicsCaps().has3DTextures)
    {
        Texture3D* mask3D = CreateTexture3DObject(kMemTexture, 4);
        if (mask3D != nullptr)
        {
            mask3D->SetHideFlags(kBuiltinHideFlags);
            mask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false);
            mask3D->SetName("QuarnDitherMask3D");
            mask3D->GetSettings().m_FilterMode = 0;
            mask3D->GetSettings().m_Aniso = 0;
            // Both masks hold 16 levels of 16 one-byte pixels in the same order, so the 256 bytes
            // copy straight across. levels points into the 2-D mask's data, which is why that
            // texture is uploaded after this.
            if (mask3D->GetImageData() != nullptr)
                std::memcpy(mask3D->GetImageData(), levels, 256);
            mask3D->Apply(false);
            s_Builtin.ditherMask3D = IDOf(mask3D);
        }
    }
    mask2D->UploadTexture(false);
}

Texture* SlotTexture(int instanceID)
{
    return Deref<Texture>(instanceID);
}

// The built-in texture slots' defaults: texture and the indexes of its
// texel-size and decode vectors.
void BindBuiltinTextureDefaults()
{
    const BuiltinTextureState& b = s_Builtin;
    // The row number is the slot number, so rows must not be reordered. In each row the decode
    // index is the texel-size index plus 21.
    const struct
    {
        int texture;
        int texelSizeIndex;
        int decodeIndex;
    } slots[20] = {
        {b.white, 106, 127},         {b.black, 107, 128},         {b.red, 108, 129},
        {b.grey, 109, 130},          {b.grey, 110, 131},          {b.grayscaleRamp, 111, 132},
        {b.grayscaleRamp, 112, 133}, {b.normalMap, 113, 134},     {b.blackCube, 114, 135},
        {b.black, 115, 136},         {b.black, 116, 137},         {b.black, 117, 138},
        {b.black, 118, 139},         {b.black, 119, 140},         {b.black, 119, 140},
        {b.ditherMask3D, 122, 143},  {b.ditherMask2D, 123, 144},  {b.randomRotation, 124, 145},
        {b.nhxRoughness, 125, 146},  {b.blackCube, 126, 147},
    };
    for (int slot = 0; slot < 20; ++slot)
        SetBuiltinTextureSlot(slot, SlotTexture(slots[slot].texture), slots[slot].texelSizeIndex, slots[slot].decodeIndex);
}
} // namespace

// --- Builders ---

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinPixelFill8 fill,
                                  int colorSpace, bool mipMaps)
{
    Texture2D* texture = ProduceTexture2D(name, width, height, format, colorSpace, mipMaps);
    if (texture == nullptr)
        return nullptr;
    FillTexture2D<uint8_t>(*texture, fill);
    FinishTexture2D(*texture, mipMaps);
    return texture;
}

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinPixelFill16 fill,
                                  int colorSpace, bool mipMaps)
{
    Texture2D* texture = ProduceTexture2D(name, width, height, format, colorSpace, mipMaps);
    if (texture == nullptr)
        return nullptr;
    FillTexture2D<uint16_t>(*texture, fill);
    FinishTexture2D(*texture, mipMaps);
    return texture;
}

// Returns the cubemap without storage; the caller still has to call InitTexture. Null when the
// object could not be produced.
Cubemap* CreateCubemapObject(MemLabelIdentifier label, int loadMode)
{
    Cubemap* cubemap = static_cast<Cubemap*>(ProduceObject(ClassID::Cubemap, 0, label, kCreateObjectDefault));
    if (cubemap == nullptr)
        return nullptr;
    cubemap->ResetToDefaults();
    cubemap->AfterLoad(loadMode);
    return cubemap;
}

Texture3D* CreateTexture3DObject(MemLabelIdentifier label, int loadMode)
{
    Texture3D* texture = static_cast<Texture3D*>(ProduceObject(ClassID::Texture3D, 0, label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AfterLoad(loadMode);
    return texture;
}

// Hands the fill a direction for each pixel instead of a position. The direction is not
// normalised: its largest component is 1 or -1.
Cubemap* CreateBuiltinCubemap(const char* name, int edge, TextureFormat format, BuiltinCubePixelFill fill, int colorSpace)
{
    Cubemap* cubemap = CreateCubemapObject(kMemTexture, 4);
    if (cubemap == nullptr)
        return nullptr;
    cubemap->SetHideFlags(kBuiltinHideFlags);
    cubemap->InitTexture(edge, edge, format, 0, 6, 0);
    cubemap->SetStoredColorSpaceNoApply(colorSpace);
    cubemap->SetName(name);
    cubemap->UnshareTextureData();
    if (SharedTextureData* data = cubemap->GetTexData())
    {
        const int bytesPerPixel = GetBytesFromTextureFormat(format);
        for (int face = 0; face < 6; ++face)
        {
            // Faces lie one after another, GetImageSize bytes apart. The 64-bit product keeps the
            // offset from overflowing an int.
            uint8_t* pixel = data->GetData() + int64_t(face) * data->GetImageSize();
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x, pixel += bytesPerPixel)
                {
                    // Samples the pixel's lower edge, not its centre: with an edge of 4, u takes
                    // -1, -0.5, 0 and 0.5. An edge of 1 gives only -1.
                    const float u = 2.0f * float(x) / float(edge) - 1.0f;
                    const float v = 2.0f * float(y) / float(edge) - 1.0f;
                    // Faces run +X, -X, +Y, -Y, +Z, -Z, and the signs of u and v turn each face to
                    // the cubemap orientation.
                    switch (face)
                    {
                    case 0: fill(pixel, 1.0f, -v, -u); break;
                    case 1: fill(pixel, -1.0f, -v, u); break;
                    case 2: fill(pixel, u, 1.0f, v); break;
                    case 3: fill(pixel, u, -1.0f, -v); break;
                    case 4: fill(pixel, u, -v, 1.0f); break;
                    default: fill(pixel, -u, -v, -1.0f); break;
                    }
                }
        }
    }
    cubemap->UploadTexture(false);
    SetWrapClamp(cubemap);
    return cubemap;
}

// The fill gets voxels with x running fastest, then y, then z, matching the single pointer that
// steps through the data. If there is no image data, the fill is skipped and the texture is still
// applied and returned.
Texture3D* CreateBuiltinTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                  BuiltinVoxelFill fill, int colorSpace)
{
    Texture3D* texture = CreateTexture3DObject(kMemTexture, 4);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->InitTexture(width, height, depth, format, false);
    texture->SetStoredColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    if (uint8_t* voxel = texture->GetImageData())
    {
        const int bytesPerPixel = GetBytesFromTextureFormat(format);
        for (int z = 0; z < depth; ++z)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, voxel += bytesPerPixel)
                    fill(voxel, x, y, z, width, height, depth);
    }
    texture->Apply(false);
    return texture;
}

// --- The set ---

void BuiltinTextures::Create()
{
    // The textures are device textures: they wait for the device.
    if (s_Builtin.created || !IsGfxDevice())
        return;
    // Set before anything is built, so a texture that fails is not tried again until Reset clears
    // the flag. Returning early for a missing device leaves it unset, and a later call can still
    // do the work.
    s_Builtin.created = true;
    BuiltinTextureState& b = s_Builtin;
    b.normalMap = IDOf(CreateBuiltinTexture2D("QuarnNormalMap", 4, 4, kTexFormatRGBA32, &FillColor<127, 127, 255, 127>, 0, false));
    b.white = IDOf(CreateBuiltinTexture2D("QuarnWhite", 4, 4, kTexFormatRGBA32, &FillColor<255, 255, 255, 255>, 1, false));
    b.black = IDOf(CreateBuiltinTexture2D("QuarnBlack", 4, 4, kTexFormatRGBA32, &FillColor<0, 0, 0, 0>, 1, false));
    b.randomRotation = IDOf(CreateBuiltinTexture2D("QuarnRandomRotation", 16, 16, kTexFormatRGBA32, &FillRandomRotation, 0, false));
    b.red = IDOf(CreateBuiltinTexture2D("QuarnRed", 4, 4, kTexFormatRGBA32, &FillColor<255, 0, 0, 0>, 1, true));
    b.grey = IDOf(CreateBuiltinTexture2D("QuarnGrey", 4, 4, kTexFormatRGBA32, &FillColor<127, 127, 127, 127>, 1, false));
    Texture2D* ramp = CreateBuiltinTexture2D("QuarnGrayscaleRamp", 256, 2, kTexFormatRGBA32, &FillGrayscaleRamp, 0, false);
    SetWrapClamp(ramp);
    b.grayscaleRamp = IDOf(ramp);
    Texture2D* halo = CreateBuiltinTexture2D("QuarnHalo", 64, 64, kTexFormatAlpha8, &FillHalo, 0, false);
    SetWrapClamp(halo);
    b.halo = IDOf(halo);
    Texture2D* attenuation = CreateRamp("QuarnAttenuation", 1024, 1, &FillAttenuation8, &FillAttenuation16);
    SetWrapClamp(attenuation);
    b.attenuation = IDOf(attenuation);
    b.blackCube = IDOf(CreateBuiltinCubemap("QuarnBlackCube", 1, kTexFormatRGBA32, &FillCubeColor<0, 0, 0, 0>, 1));
    b.default2D = IDOf(CreateBuiltinTexture2D("QuarnDefault2D", 16, 16, kTexFormatRGBA32, &FillColor<128, 128, 128, 128>, 1, false));
    // Without 3-D textures the ID stays 0.
    if (GetGraphicsCaps().has3DTextures)
        b.default3D = IDOf(CreateBuiltinTexture3D("QuarnDefault3D", 1, 1, 1, kTexFormatRGBA32, &FillVoxelColor<128, 128, 128, 128>, 1));
    b.defaultCube = IDOf(CreateBuiltinCubemap("QuarnDefaultCube", 1, kTexFormatRGBA32, &FillCubeColor<128, 128, 128, 128>, 1));
    CreateDitherMaskTextures();
    Texture2D* nhx = CreateRamp("QuarnNHxRoughness", 256, 64, &FillNHxRoughness8, &FillNHxRoughness16);
    SetWrapClamp(nhx);
    b.nhxRoughness = IDOf(nhx);

    // The IDs are read back through the objects, so this has to follow the builders. Dimension 5
    // shares the 2-D default.
    b.defaults[2] = TextureIDOf(Deref<Texture>(b.default2D));
    b.defaults[3] = TextureIDOf(Deref<Texture>(b.default3D));
    b.defaults[4] = TextureIDOf(Deref<Texture>(b.defaultCube));
    b.defaults[5] = b.defaults[2];
    // Comes last because the slot table copies the instance IDs that the builders have just
    // stored.
    BindBuiltinTextureDefaults();
}

void BuiltinTextures::Destroy()
{
    const BuiltinTextureState& b = s_Builtin;
    const int ids[] = {b.normalMap, b.white,     b.black,        b.randomRotation, b.red,
                       b.grey,      b.grayscaleRamp, b.halo,     b.attenuation,    b.blackCube,
                       b.default2D, b.default3D, b.defaultCube,  b.ditherMask2D,   b.ditherMask3D,
                       b.nhxRoughness};
    // Run-time objects live in the map only (nothing to load); the class
    // check keeps a stale ID from reaching anything but a texture.
    for (int id : ids)
    {
        Object* object = id != 0 ? FindObjectInInstanceIDMap(id) : nullptr;
        if (object != nullptr && object->IsDerivedFromClassID(ClassID::Texture))
            DestroySingleObject(object);
    }
    Reset();
}

// Forgets the IDs without destroying the objects, so textures that are still alive can no longer
// be reached from here; Destroy removes them first. Create may run again afterwards.
void BuiltinTextures::Reset()
{
    s_Builtin = BuiltinTextureState();
    BuiltinTextureRandom = kBuiltinTextureRandomSeed;
}

Texture2D* BuiltinTextures::GetWhiteTexture()
{
    return Deref<Texture2D>(s_Builtin.white);
}

Texture2D* BuiltinTextures::GetBlackTexture()
{
    return Deref<Texture2D>(s_Builtin.black);
}

Texture2D* BuiltinTextures::GetAttenuationTexture()
{
    return Deref<Texture2D>(s_Builtin.attenuation);
}

Texture2D* BuiltinTextures::GetHaloTexture()
{
    return Deref<Texture2D>(s_Builtin.halo);
}

Cubemap* BuiltinTextures::GetBlackCubeTexture()
{
    return Deref<Cubemap>(s_Builtin.blackCube);
}

TextureID BuiltinTextures::GetBlackTextureID()
{
    return TextureIDOf(GetBlackTexture());
}

TextureID BuiltinTextures::GetBlackCubeTextureID()
{
    return TextureIDOf(GetBlackCubeTexture());
}

// A dimension outside 0 to 5 yields an empty TextureID instead of reading past the table.
TextureID BuiltinTextures::GetDefaultTextureIDByDimension(int dimension)
{
    return dimension >= 0 && dimension < 6 ? s_Builtin.defaults[dimension] : TextureID();
}

// Replaces one default until the next Reset or Create; a dimension outside 0 to 5 is ignored. The
// texture behind the former ID is left alone.
void BuiltinTextures::SetDefaultTextureIDByDimension(int dimension, TextureID id)
{
    if (dimension >= 0 && dimension < 6)
        s_Builtin.defaults[dimension] = id;
}
