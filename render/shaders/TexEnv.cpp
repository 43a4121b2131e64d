/*
 * Keeps the state of one texture property from assignment to draw. AssignTexture picks the
 * identifier to bind and puts the environment on the texture's user list, and SetMipBias and
 * SetUVScale take in the texture's later changes; PrepareTextureBinding then copies the outcome
 * into the device's record. Unbound properties fall back in two steps: to the default texture name
 * at assignment, then to the built-in texture of the declared dimension at draw. The default
 * environments are a static array built on first use, and building it also raises the global LOD
 * limit.
 */
#include "render/shaders/TexEnv.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/math/Vector4.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Texture.h"
#include <climits>
#include <cmath>

namespace Lumaform
{
namespace
{
TexEnv* s_DefaultTexEnvs = nullptr;
// Stays 0 until InitializeDefaultTexEnvs first runs; CleanupDefaultTexEnvs leaves the raised value
// in place.
int s_GlobalMaximumLOD = 0;

const char* const kDimensionNames[kTexDimCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
}  // namespace

const char* GetTextureDimensionName(int dimension)
{
    return dimension >= 0 && dimension < kTexDimCount ? kDimensionNames[dimension] : kDimensionNames[0];
}

// A null or empty name leaves defaultTextureName at the -1 set by the delegated constructor, which
// AssignTexture reads as no default.
TexEnv::TexEnv(int dimension, const char* defaultTexture) : TexEnv(dimension)
{
    if (defaultTexture != nullptr && defaultTexture[0] != 0)
        defaultTextureName = FastPropertyName::GetOrRegisterIndex(defaultTexture);
}

TexEnv::TexEnv(const TexEnv& other)
    : textureDimension(other.textureDimension)
    , declaredDimension(other.declaredDimension)
    , textureID(other.textureID)
    , resolvedTextureID(other.resolvedTextureID)
    , registeredTexture(nullptr)
    , registrationIndex(0)
    , owner(nullptr)
    , scaleOffsetTarget(nullptr)
    , uvScale{other.uvScale[0], other.uvScale[1]}
    , mipBias(other.mipBias)
    , scale{other.scale[0], other.scale[1]}
    , offset{other.offset[0], other.offset[1]}
    , defaultTextureName(other.defaultTextureName)
{
    // The copy needs its own place on the list, because its destructor removes it by its own
    // registrationIndex; taking over the other's fields would make it remove the original's entry.
    if (other.registeredTexture != nullptr)
        other.registeredTexture->AddUser(this);
}

TexEnv::~TexEnv()
{
    Unregister();
}

void TexEnv::Unregister()
{
    if (registeredTexture != nullptr)
        registeredTexture->RemoveUser(this, static_cast<size_t>(registrationIndex));
}

void TexEnv::MarkOwnerChanged()
{
    if (owner != nullptr && owner->GetOwner() != nullptr)
        owner->GetOwner()->SetPropertiesChanged();
}

void TexEnv::AssignTexture(TextureID id, int dimension, Texture* texture, Vector4f* scaleOffset)
{
    scaleOffsetTarget = scaleOffset;
    textureID = id.m_ID;
    resolvedTextureID = textureID;
    if (resolvedTextureID == 0 && defaultTextureName != -1)
    {
        // A tagged name refers to a built-in slot of the device, with the slot in the index bits;
        // any other name is looked up in the global sheet. Either way the identifier is copied as
        // it stands now, so a later change at that source is not followed until the next
        // AssignTexture.
        if ((defaultTextureName & kFastPropertyTagMask) != 0)
        {
            if (IsGfxDevice())
                resolvedTextureID = GetGfxDevice().GetBuiltinTexEnv(defaultTextureName & kFastPropertyIndexMask).resolvedTextureID;
        }
        else if (const PropertySheet::TexEnvEntry* entry =
                     GetGlobalShaderProperties().GetSheet().FindTexEnvEntry(FastPropertyName(defaultTextureName)))
            resolvedTextureID = entry->texEnv->resolvedTextureID;
    }
    textureDimension = dimension;
    uvScale[0] = uvScale[1] = 1.0f;
    mipBias = 0.0f;

    // An environment stays on the list of the texture it shows, and only that one.
    if (registeredTexture != texture)
    {
        Unregister();
        if (texture != nullptr)
            texture->AddUser(this);
    }
    if (texture == nullptr)
        return;
    uvScale[0] = texture->GetUVScaleX();
    uvScale[1] = texture->GetUVScaleY();
    mipBias = texture->GetMipBias();
    if (declaredDimension != kTexDimAny && texture->GetDimension() != declaredDimension)
        ReportError(LogModeError, __LINE__, "Error assigning %s texture to %s texture property: Dimensions must match",
                    GetTextureDimensionName(texture->GetDimension()), GetTextureDimensionName(declaredDimension));
}

void TexEnv::SetTextureScale(float x, float y)
{
    // Both components must be near 1 to snap: (1.0000005, 1) becomes (1, 1), while (1.0000005, 2)
    // is stored as given.
    if (fabsf(x - 1.0f) <= 1e-6f && fabsf(y - 1.0f) <= 1e-6f)
        x = y = 1.0f;
    scale[0] = x;
    scale[1] = y;
}

void TexEnv::SetTextureOffset(float x, float y)
{
    if (fabsf(x) <= 1e-6f && fabsf(y) <= 1e-6f)
        x = y = 0.0f;
    offset[0] = x;
    offset[1] = y;
}

void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    if (index == 0 || index == 1)
        scale[index] = value;
    else if (index == 2 || index == 3)
        offset[index - 2] = value;
}

void TexEnv::SetMipBias(float bias)
{
    mipBias = bias;
    MarkOwnerChanged();
}

void TexEnv::SetUVScale(float x, float y)
{
    uvScale[0] = x;
    uvScale[1] = y;
    // Tiling is multiplied by the UV scale and the offset is passed unscaled: tiling 2 with a UV
    // scale of 0.5 writes 1.
    if (scaleOffsetTarget != nullptr)
        *scaleOffsetTarget = Vector4f(scale[0] * x, scale[1] * y, offset[0], offset[1]);
    MarkOwnerChanged();
}

void TexEnv::SetTextureHandle(TextureID handle, float uvScaleX, float uvScaleY)
{
    // textureID keeps what the property was set to; what is bound changes.
    resolvedTextureID = handle.m_ID;
    mipBias = 0.0f;
    Unregister();
    uvScale[0] = uvScaleX;
    uvScale[1] = uvScaleY;
    // With the target dropped, a later SetUVScale no longer writes to the vector of the earlier
    // assignment.
    scaleOffsetTarget = nullptr;
}

void TexEnv::PrepareTextureBinding(TextureBinding& out)
{
    if (resolvedTextureID == 0)
    {
        // The fallback is stored, so later draws reuse it until the property is assigned again.
        resolvedTextureID = BuiltinTextures::GetDefaultTextureIDByDimension(declaredDimension).m_ID;
        if (textureDimension == kTexDimNone || textureDimension == kTexDimAny)
            textureDimension = kTexDim2D;
    }
    out.textureID = resolvedTextureID;
    out.mipBias = mipBias;
    // The upper four bits belong to the caller: 0xA5 with a cubemap (4) becomes 0xA4.
    out.dimension = uint8_t((out.dimension & 0xF0) | (textureDimension & 0x0F));
}

void TexEnv::SetBuiltinTexture(Texture* texture, Vector4f* texelSize, int texelSizeIndex, Vector4f* hdr, int hdrIndex)
{
    if (texture == nullptr)
    {
        AssignTexture(TextureID(), kTexDimNone, nullptr, nullptr);
        return;
    }
    AssignTexture(texture->GetTextureID(), texture->GetDimension(), texture, nullptr);
    const Vector4f size(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                        float(texture->GetDataHeight()));
    const bool srgb = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    const Vector4f decode = GetTextureDecodeValues(texture->GetLightmapFormat(), srgb, 1.0f);
    if (texelSize != nullptr)
        *texelSize = size;
    if (hdr != nullptr)
        *hdr = decode;
    if (IsGfxDevice())
    {
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        if (texelSizeIndex >= 0 && texelSizeIndex < kBuiltinVectorParamCount)
            values.SetVectorParam(texelSizeIndex, size);
        if (hdrIndex >= 0 && hdrIndex < kBuiltinVectorParamCount)
            values.SetVectorParam(hdrIndex, decode);
    }
}

void InitializeDefaultTexEnvs()
{
    if (s_DefaultTexEnvs != nullptr)
        return;
    // Raw memory with placement new gives each element its own dimension; the clean-up therefore
    // runs the destructors itself before freeing the block.
    TexEnv* envs = static_cast<TexEnv*>(QUARN_MALLOC(kMemShader, sizeof(TexEnv) * kTexDimCount));
    for (int d = 0; d < kTexDimCount; ++d)
        new (&envs[d]) TexEnv(d);
    s_DefaultTexEnvs = envs;
    s_GlobalMaximumLOD = INT_MAX;
}

void CleanupDefaultTexEnvs()
{
    if (s_DefaultTexEnvs == nullptr)
        return;
    for (int d = 0; d < kTexDimCount; ++d)
        s_DefaultTexEnvs[d].~TexEnv();
    QUARN_FREE(kMemShader, s_DefaultTexEnvs);
    s_DefaultTexEnvs = nullptr;
}

TexEnv& GetDefaultTexEnv(int dimension)
{
    InitializeDefaultTexEnvs();
    // An index outside the range gets the environment of kTexDimNone. The reference is to the
    // shared object, so a write through it is seen by later callers too.
    return s_DefaultTexEnvs[dimension >= 0 && dimension < kTexDimCount ? dimension : kTexDimNone];
}
}  // namespace Lumaform

int GetGlobalMaximumLOD()
{
    return Lumaform::s_GlobalMaximumLOD;
}

void SetBuiltinTextureSlot(int slot, Texture* texture, int texelSizeIndex, int decodeIndex)
{
    if (!IsGfxDevice() || slot < 0 || slot >= kBuiltinTextureCount)
        return;
    GetGfxDevice().GetBuiltinTexEnv(slot).SetBuiltinTexture(texture, nullptr, texelSizeIndex, nullptr, decodeIndex);
}
