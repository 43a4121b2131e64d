#pragma once
#include "core/math/Vector4.h"
#include "core/memory/LabelledAllocator.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "scene/NamedObject.h"
#include <cstddef>
#include <vector>

namespace Lumaform
{
struct TexEnv;
}

// Sampler settings of a texture.
struct GLTextureSettings
{
    int m_FilterMode = 1;   // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;
    float m_MipBias = 0.0f; // reaches shaders through the texture's users
    int m_WrapMode = 0;     // 0 repeat, 1 clamp
};

// Base of every texture. Registered with its class ID and base class as an
// abstract class. The sampler settings, the device texture, the users list and
// the class hooks come with the texture subsystem; what is here are the
// default bodies every texture class inherits.
class Texture : public NamedObject
{
    QUARN_DECLARE_OBJECT(Texture, NamedObject)
public:
    Texture(MemLabelIdentifier label, ObjectCreationMode mode)
        : NamedObject(label, mode), m_Users(LabelledAllocator<Lumaform::TexEnv*>(kMemDynamicArray)) {}
    // Users still listed forget the texture.
    ~Texture() override;

    // The unused-asset collector does not follow a texture's references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // 2 for 2-D textures, 3 for volume textures, 4 for cubemaps.
    virtual int GetDimension() const = 0;
    // The device's identifier of the texture (0 while the texture has none).
    TextureID GetTextureID() const { return m_TexID; }
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    // Width and height of the texture's data: every texture class gives its own.
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool HasNonPowerOfTwoSupport() const { return false; }
    // The size used for sampling equals the data size unless a class says otherwise.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }

    // Values shaders read through the texture's users.
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipBias() const { return m_TextureSettings.m_MipBias; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    // The HDR usage mode of the texture's data.
    int GetLightmapFormat() const { return m_LightmapFormat; }
    // 1: the texel data is sRGB-encoded; 0: linear.
    int GetStoredColorSpace() const { return m_ColorSpace; }

    // The texture environments that show the texture. A user records the
    // texture and its index in the list; removal moves the last user into
    // the freed index, so it takes constant time.
    void AddUser(Lumaform::TexEnv* user);
    void RemoveUser(Lumaform::TexEnv* user, size_t index);
    size_t GetUserCount() const { return m_Users.size(); }
    // Every user takes the texture's mip bias / UV scale.
    void NotifyMipBiasUsers();
    void NotifyUVScaleUsers();

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

protected:
    TextureID m_TexID;
    GLTextureSettings m_TextureSettings;
    int m_LightmapFormat = 0;
    int m_ColorSpace = 0;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;

private:
    std::vector<Lumaform::TexEnv*, LabelledAllocator<Lumaform::TexEnv*>> m_Users;
};

// The HDR decode values shaders use for a texture of the given lightmap
// format; srgb: the texture holds sRGB data and rendering is linear. Format 0
// at intensity 1 gives the values of a texture without HDR encoding.
Vector4f GetTextureDecodeValues(int lightmapFormat, bool srgb, float intensity);
