#pragma once
#include "core/math/Vector4.h"
#include "core/memory/LabelledAllocator.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "scene/NamedObject.h"
#include "serialize/StoredValueChecks.h"
#include <algorithm>
#include <cstddef>
#include <vector>

namespace Lumaform
{
struct TexEnv;
}
class ImageReference;
class SharedTextureData;

// Sampler settings of a texture.
struct GLTextureSettings
{
    int m_FilterMode = 1;   // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;        // 0 switches anisotropic filtering off
    float m_MipBias = 0.0f; // reaches shaders through the texture's users
    int m_WrapMode = 0;     // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        // Modes past their values read as the nearest one, as the texture's
        // consistency check clamps them; from a file they are damage.
        CheckStoredEnumeration(transfer, m_FilterMode, "m_FilterMode", 0, 2, std::clamp(m_FilterMode, 0, 2));
        CheckStoredEnumeration(transfer, m_WrapMode, "m_WrapMode", 0, 1, std::clamp(m_WrapMode, 0, 1));
        CheckStoredFloat(transfer, m_MipBias, "m_MipBias", 1e6f, 0.0f);
    }

    // The anisotropy the device samples with under the current limits: 1
    // when anisotropy or filtering is off, else m_Aniso clamped to them.
    int GetEffectiveAniso() const;
    // Pushes the sampler state (not the mip bias) to the device.
    void Apply(TextureID texture, int dimension, bool hasMipMaps, int srgb) const;
};

// Base of every texture (abstract): the sampler settings, the device's
// texture ID (taken from the device at construction, returned at release),
// the colour-space and lightmap-format values, the texel size and UV scale
// shaders read, and the material texture environments that show it.
class Texture : public NamedObject
{
    QUARN_DECLARE_OBJECT(Texture, NamedObject)
public:
    Texture(MemLabelIdentifier label, ObjectCreationMode mode);
    // Users still listed forget the texture.
    ~Texture() override;

    // Drops the texture ID (from the ID map and the device) and detaches
    // every user.
    void ReleaseBeforeDelete() override;
    // Filter mode clamped to 0..2, wrap mode to 0..1.
    void CheckConsistency() override;
    // Lightmap format and colour space 0.
    void ResetToDefaults() override;
    // The unused-asset collector does not follow a texture's references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // 2 for 2-D textures, 3 for volume textures, 4 for cubemaps.
    virtual int GetDimension() const = 0;
    // The device's identifier of the texture (0 while no device gave one).
    TextureID GetTextureID() const { return m_TexID; }
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    // Width and height of the texture's data: every texture class gives its own.
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool HasNonPowerOfTwoSupport() const { return false; }
    // The size used for sampling equals the data size unless a class says otherwise.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    // Whether the image lies in the corner of a larger device texture
    // (GetGLWidth x GetGLHeight) that is sampled as it is.
    virtual bool IsImagePaddedInDeviceTexture() const { return false; }
    virtual bool HasMipMap() const { return m_HasMipMaps; }
    // Mip levels the device texture has (1 for a class without a chain).
    virtual int CountMipmaps() const { return 1; }
    // Copies image `image` into the view, scaled to its size. A class that
    // keeps no pixels on the CPU has nothing to copy and answers false.
    virtual bool ExtractImage(const ImageReference& view, int image = 0) const;
    // Pushes the sampler state to the device, then gives the users the mip bias.
    virtual void ApplySettings();
    // Deletes / recreates the device textures (device loss, a new master
    // texture limit). A class that makes no device textures of its own from
    // CPU data (render targets, textures drawn from elsewhere) has nothing
    // to do here.
    virtual void UnloadFromGfxDevice(bool force) { (void)force; }
    virtual void UploadToGfxDevice() {}

    // Values shaders read through the texture's users.
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipBias() const { return m_TextureSettings.m_MipBias; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    // The HDR usage mode of the texture's data.
    int GetLightmapFormat() const { return m_LightmapFormat; }
    // 1: the texel data is sRGB-encoded; 0: linear.
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // 1 when the texel data is sRGB and rendering is linear, else 0.
    int GetSRGBFlag() const;

    // Each stores the value and applies the settings only when it changed.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetLightmapFormat(int format);
    void SetStoredColorSpace(int colorSpace);
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }

    // The texture environments that show the texture. A user records the
    // texture and its index in the list; removal moves the last user into
    // the freed index, so it takes constant time.
    void AddUser(Lumaform::TexEnv* user);
    void RemoveUser(Lumaform::TexEnv* user, size_t index);
    void AddToList(Lumaform::TexEnv* user) { AddUser(user); }
    void RemoveFromList(Lumaform::TexEnv* user, size_t index) { RemoveUser(user, index); }
    size_t GetUserCount() const { return m_Users.size(); }
    // Every user takes the texture's mip bias / UV scale.
    void NotifyMipBiasUsers();
    void NotifyUVScaleUsers();
    void NotifyTexelSizeUsers() { NotifyUVScaleUsers(); }
    // The usage mode other code speaks of is the lightmap format.
    void SetUsageMode(int mode) { SetLightmapFormat(mode); }

    // Process-wide anisotropic filtering: mode 0 off, 1 per texture, 2
    // forced. A new mode (or force) sets the limits (1, 1), (1, 16) or
    // (9, 16) and applies the settings of every live texture.
    static void SetAnisotropicFilteringMode(int mode, bool force);
    static int GetAnisotropicFilteringMode();
    // Limits below 1 or above 16 are reported and kept.
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
    // The number of top mip levels uploads skip. A new limit with reload
    // unloads and re-uploads every texture (procedural ones excepted) so
    // that it takes effect.
    static void SetMasterTextureLimit(int limit, bool reload);
    static int GetMasterTextureLimit();
    // Device-loss recovery: unloads and/or uploads every live texture
    // (procedural ones excepted).
    static void ReloadAllTextures(bool unload, bool upload);
    static void ReapplyAllTextureSettings(bool unload, bool upload) { ReloadAllTextures(unload, upload); }

    // The texture whose upload registered the ID, or null.
    static Texture* FindTextureByID(TextureID id);
    // Uploads register their device IDs with the texture.
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id);

    // Class hooks run by the class registry: the texture-ID map lives from
    // the initialise hook to the clean-up hook.
    static void InitializeClass();
    static void CleanupClass();

protected:
    // Returns a device texture ID taken at construction.
    static void FreeTextureID(TextureID id);

    TextureID m_TexID;
    GLTextureSettings m_TextureSettings;
    SharedTextureData* m_TexData = nullptr; // subclass image data
    int m_LightmapFormat = 0;
    int m_ColorSpace = 0;
    int m_UnusedValue = 0;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    bool m_HasMipMaps = false;

private:
    void DetachUsers();

    std::vector<Lumaform::TexEnv*, LabelledAllocator<Lumaform::TexEnv*>> m_Users;
};

// The HDR decode values shaders use for a texture of the given lightmap
// format; srgb: the texture holds sRGB data and rendering is linear. Format 0
// at intensity 1 gives the values of a texture without HDR encoding.
Vector4f GetTextureDecodeValues(int lightmapFormat, bool srgb, float intensity);
