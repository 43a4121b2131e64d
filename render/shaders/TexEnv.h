#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include <cstdint>

class Texture;
struct Vector4f;

namespace Lumaform
{
class PropertySheet;

// Texture dimension values shared with textures and GPU programs.
enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5,
    kTexDimCount = 6,
};

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "NONE" outside the range.
const char* GetTextureDimensionName(int dimension);

// What the device receives for one texture of a draw.
struct TextureBinding
{
    int64_t textureID = 0;
    float mipBias = 0.0f;
    uint8_t dimension = 0;   // low four bits: the texture dimension
};

// The value of one texture property: the bound texture, the dimension the
// property was declared with, tiling, the texture's own UV scale and mip
// bias, and the default texture used while nothing is bound.
struct TexEnv
{
    int32_t textureDimension;
    int32_t declaredDimension;
    int64_t textureID;           // what the property was set to; 0 unset
    int64_t resolvedTextureID;   // what is bound
    Texture* registeredTexture;  // the texture whose user list holds this
    int64_t registrationIndex;
    PropertySheet* owner;
    Vector4f* scaleOffsetTarget; // the "_ST" vector to keep up to date
    float uvScale[2];
    float mipBias;
    float scale[2];
    float offset[2];
    int32_t defaultTextureName;  // -1: none

    // The default state of a dimension: nothing bound, tiling (1,1) + (0,0),
    // UV scale (1,1), no bias, no default texture.
    explicit TexEnv(int dimension = kTexDimAny)
        : textureDimension(dimension)
        , declaredDimension(dimension)
        , textureID(0)
        , resolvedTextureID(0)
        , registeredTexture(nullptr)
        , registrationIndex(0)
        , owner(nullptr)
        , scaleOffsetTarget(nullptr)
        , uvScale{1.0f, 1.0f}
        , mipBias(0.0f)
        , scale{1.0f, 1.0f}
        , offset{0.0f, 0.0f}
        , defaultTextureName(-1)
    {
    }
    // A declared texture property: its dimension and the name of its
    // default texture ("white", "bump" ...; empty for none).
    TexEnv(int dimension, const char* defaultTexture);
    // Copies the values; a copy of a registered environment registers with
    // the same texture. Owner and "_ST" target start empty.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv();

    // Binds a texture (or only an identifier when texture is null). With
    // nothing bound the default texture name resolves what is bound. A
    // texture whose dimension differs from the declared one (unless that is
    // "any") is reported and stays bound.
    void AssignTexture(TextureID id, int dimension, Texture* texture, Vector4f* scaleOffset);

    // Tiling within 1e-6 of (1,1) / offsets within 1e-6 of (0,0) are stored
    // exactly.
    void SetTextureScale(float x, float y);
    void SetTextureOffset(float x, float y);
    // 0 scale.x, 1 scale.y, 2 offset.x, 3 offset.y; stored as given.
    void SetScaleOffsetComponent(int index, float value);

    // The texture's mip bias / UV scale changed; the owning material hears of it.
    void SetMipBias(float bias);
    void SetUVScale(float x, float y);
    // Binds a raw device texture (render loops); leaves the texture's list.
    void SetTextureHandle(TextureID handle, float uvScaleX, float uvScaleY);

    // Fills the device's record; with nothing resolved, the default texture
    // of the declared dimension is bound (as a 2-D texture when the
    // dimension is none or any).
    void PrepareTextureBinding(TextureBinding& out);

    // Fills a device built-in texture slot: the texture, its texel size
    // (1/w, 1/h, w, h) and its HDR decode values, each written to the given
    // vector and to the device's built-in vector of the given index (-1: not).
    void SetBuiltinTexture(Texture* texture, Vector4f* texelSize, int texelSizeIndex, Vector4f* hdr, int hdrIndex);

private:
    void Unregister();
    void MarkOwnerChanged();
};

// The six default environments, one per dimension, created on first use.
// Creation also fixes the global maximum shader LOD.
void InitializeDefaultTexEnvs();
void CleanupDefaultTexEnvs();
TexEnv& GetDefaultTexEnv(int dimension);
}  // namespace Lumaform

// The largest shader LOD subshaders may have; the largest int32 once the
// default environments exist.
int GetGlobalMaximumLOD();

// Binds the texture (its texture ID and dimension) to the device's built-in
// texture slot and writes its texel-size vector (1/w, 1/h, w, h) and decode
// vector to the device's built-in vector parameters of the given indexes. A
// null texture empties the slot and writes no vector. Nothing without a
// device or for a slot outside the device's built-in texture slots.
void SetBuiltinTextureSlot(int slot, Texture* texture, int texelSizeIndex, int decodeIndex);
