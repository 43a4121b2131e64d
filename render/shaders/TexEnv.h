#pragma once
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
};

// The value of one texture property: the bound texture, the dimension the
// property was declared with, tiling, and the texture's own UV scale and mip
// bias. (Only the record and its default state so far; the operations come
// with the shader system.)
struct TexEnv
{
    int32_t textureDimension;
    int32_t declaredDimension;
    int64_t textureID;           // what the property was set to; 0 unset
    int64_t resolvedTextureID;   // what is bound
    Texture* registeredTexture;
    int64_t registrationIndex;
    PropertySheet* owner;
    Vector4f* scaleOffsetTarget;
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
};
}  // namespace Lumaform
