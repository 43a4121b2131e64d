#pragma once
#include "render/textures/Texture.h"
#include "render/textures/TextureFormat.h"
#include "scene/PPtr.h"
#include "serialize/SerializeTraits.h"
#include <cstdint>

class ProceduralMaterial;
struct SubstanceGeneratedImage;

// Size, mip count and format of baked pixels.
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60; // 60 names no format

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// One texture output of a procedural material. Until the generation worker
// delivers an image it shows a one-texel placeholder or the baked pixels
// stored with it; each generated image is uploaded (replacing the pixels
// when the size and format stay), and a readable material keeps a copy of
// the top level. It records the UIDs of its output in the package (high
// half) and in the current linked data (low half).
// It has no class-registry entry: the procedural code creates its objects.
class ProceduralTexture : public Texture
{
public:
    typedef Texture Super;
    static constexpr int kClassID = 186;
    static const char* GetClassStringStatic() { return "ProceduralTexture"; }
    int GetClassID() const override { return kClassID; }

    enum
    {
        kDeviceTextureExists = 0x2,
        kBindAtNextUpload = 0x4,
    };
    enum UploadState
    {
        kUploadedNothing = 0,
        kUploadedPlaceholder = 1,
        kUploadedBakedData = 3,
        kUploadedGenerated = 4,
    };

    ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    // A new texture object (BaseObject label, run-time instance ID) reset to
    // its defaults, nothing loaded.
    static ProceduralTexture* CreateObject();

    // Leaves the system's queues (for its whole material), deletes the device
    // texture, then the base release.
    void ReleaseBeforeDelete() override;
    // Makes sure the material is loaded, uploads the baked data or the
    // placeholder, and chooses the format.
    void AfterLoad(int loadMode) override;
    void AfterLoadOnWorker() override { ChooseFormat(); }
    bool IgnoreInGarbageTracking() const override { return false; }

    int GetDimension() const override { return 2; }
    bool ExtractImage(const ImageReference& view, int image = 0) const override;
    int GetDataWidth() const override { return m_UploadedWidth; }
    int GetDataHeight() const override { return m_UploadedHeight; }
    bool HasMipMap() const override { return m_UploadedMipCount != 1; }
    int CountMipmaps() const override { return m_UploadedMipCount; }
    void UnloadFromGfxDevice(bool force) override
    {
        (void)force;
        ReleaseDeviceTexture();
    }
    void UploadToGfxDevice() override { ReloadBakedData(); }

    // RGBA32 for formats 1 and 3, PVRTC RGBA4 for 0, PVRTC RGB4 for 2; a
    // lightmap format of 3 becomes 4.
    void ChooseFormat();
    void UploadPlaceholder();
    void UploadBakedData();
    void ApplyGeneratedOutput(SubstanceGeneratedImage image);
    void ReleaseDeviceTexture();
    // Uploads the baked data again, reloading it from the file when its
    // pixels were handed to the device.
    void ReloadBakedData();
    void ResetUploadedSize();
    // Points the material's texture properties that showed the source
    // texture at this one.
    void BindToMaterial();
    // A new output for the material, copied from the source's settings.
    static ProceduralTexture* CreateCopy(const ProceduralTexture& source, ProceduralMaterial* material);

    void SetMaterialIfUnset(ProceduralMaterial* material)
    {
        if (m_Material == nullptr)
            m_Material = material;
    }
    ProceduralMaterial* GetMaterial() const { return m_Material; }
    // A material going away leaves no pointer to itself behind.
    void ForgetMaterial(const ProceduralMaterial* material)
    {
        if (m_Material == material)
            m_Material = nullptr;
    }
    void SetMaterial(ProceduralMaterial* material)
    {
        m_Material = material;
        m_SubstanceMaterial = PPtr<ProceduralMaterial>(material != nullptr ? GetInstanceIDOf(material) : 0);
    }

    // UID halves.
    uint32_t GetPackageUID() const { return uint32_t(m_SubstanceTextureUID >> 32); }
    uint32_t GetLinkedUID() const { return uint32_t(m_SubstanceTextureUID); }
    void SetLinkedUID(uint32_t uid) { m_SubstanceTextureUID = (m_SubstanceTextureUID & ~uint64_t(0xFFFFFFFF)) | uid; }
    uint32_t GetAlphaPackageUID() const { return uint32_t(m_AlphaSourceUID >> 32); }
    uint32_t GetAlphaLinkedUID() const { return uint32_t(m_AlphaSourceUID); }
    void SetAlphaLinkedUID(uint32_t uid) { m_AlphaSourceUID = (m_AlphaSourceUID & ~uint64_t(0xFFFFFFFF)) | uid; }
    void SetAlphaPackageUID(uint32_t uid) { m_AlphaSourceUID = (m_AlphaSourceUID & 0xFFFFFFFFull) | uint64_t(uid) << 32; }

    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetUploadState() const { return m_UploadState; }
    uint32_t GetDeviceFlags() const { return m_DeviceFlags; }
    const dynamic_array<uint8_t>& GetBakedData() const { return m_BakedData; }
    void SetBakedData(const uint8_t* data, size_t count, const TextureParameters& parameters)
    {
        m_BakedData.assign(data, data + count);
        m_BakedParameters = parameters;
    }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    uint64_t m_SubstanceTextureUID = 0;
    uint32_t m_OutputUIDToSelect = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    bool m_AlphaSourceIsInverted = false;
    int32_t m_Mipmaps = 0;
    int32_t m_Format = 0;

private:
    static int GetInstanceIDOf(const ProceduralMaterial* material);
    bool CopyBakedPixels32(const ImageReference& destination) const;
    // The baked pixels hold every level their parameters name.
    bool BakedDataFits() const;
    void RegisterUploaded();
    const char* MaterialName() const;

    ProceduralMaterial* m_Material = nullptr;
    uint32_t m_DeviceFlags = 0;
    int32_t m_UploadState = kUploadedNothing;
    TextureFormat m_TextureFormat = kTexFormatPVRTC_RGBA4;
    int32_t m_UploadedWidth = 0;
    int32_t m_UploadedHeight = 0;
    int32_t m_UploadedMipCount = 0;
    int32_t m_UploadedFormat = 60;
    dynamic_array<uint8_t> m_BakedData{kMemTexture};
    TextureParameters m_BakedParameters;
    TextureID m_SourceTextureID;
};

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    if (transfer.IsRemapping())
    {
        if (uint32_t(m_Format) > 3)
            m_Format = 0;
        return;
    }
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Align();
    transfer.Transfer(m_AlphaSourceIsInverted, "m_AlphaSourceIsInverted");
    transfer.Align();
    transfer.Transfer(m_Mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Format, "Format");
    if (uint32_t(m_Format) > 3)
        m_Format = 0;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}
