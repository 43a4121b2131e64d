/*
 * Keeps one device texture filled from three sources: a one-pixel placeholder, pixels stored with
 * the object, or images rendered for its material. Loading picks stored pixels when they cover
 * their declared size and the placeholder otherwise; a generated image replaces either.
 * m_UploadState records which source is on the device, and kDeviceTextureExists tells the release
 * code whether there is something to delete. The size, mip count and format of the last real
 * upload are remembered, so a matching generated image goes into the existing texture. Reading
 * pixels back works from the copy in memory, not from the device.
 */
#include "render/textures/procedural/ProceduralTexture.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/Image.h"
#include "render/textures/SubstanceSystem.h"
#include "render/textures/Texture2D.h"
#include "render/textures/procedural/ProceduralMaterial.h"
#include "scene/ObjectRegistry.h"
#include "serialize/PersistentManager.h"
#include <cstdio>

ProceduralTexture::ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
}

ProceduralTexture::~ProceduralTexture()
{
}

// The new object has an instance ID and default settings but no device texture yet; AfterLoad has
// to run before it has something to show, as CreateCopy does.
ProceduralTexture* ProceduralTexture::CreateObject()
{
    ProceduralTexture* texture = QuarnNew<ProceduralTexture>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    texture->AssignNewInstanceID();
    texture->ResetToDefaults();
    return texture;
}

int ProceduralTexture::GetInstanceIDOf(const ProceduralMaterial* material)
{
    return material->GetInstanceID();
}

void ProceduralTexture::ReleaseBeforeDelete()
{
    ProceduralMaterial* material = m_Material;
    if (material == nullptr)
    {
        // Without a resolved pointer the material is looked up by instance ID, and its class ID is
        // checked before the cast because the map holds objects of other classes too.
        Object* object = FindObjectInInstanceIDMap(m_SubstanceMaterial.GetInstanceID());
        if (object != nullptr && object->GetClassID() == ProceduralMaterial::kClassID)
            material = static_cast<ProceduralMaterial*>(object);
    }
    if (material != nullptr)
        if (SubstanceSystem* system = GetSubstanceSystem())
        {
            // The removal may wait for the worker, which may need to create objects.
            UnlockObjectCreation();
            system->RemoveMaterial(material);
            LockObjectCreation();
        }
    ReleaseDeviceTexture();
    Texture::ReleaseBeforeDelete();
}

// Tells whether the stored bytes cover every mip level the parameters declare. UploadBakedData
// divides by the size and hands the buffer on, so its callers check this first. A 4x4 RGBA32 image
// with one level needs 64 bytes: 64 or more pass, 63 fail. Surplus bytes are accepted.
bool ProceduralTexture::BakedDataFits() const
{
    const TextureParameters& p = m_BakedParameters;
    if (p.width <= 0 || p.height <= 0 || p.width > 16384 || p.height > 16384 || p.mipLevels < 1 ||
        !IsValidTextureFormat(p.textureFormat) || p.mipLevels > CalculateMipMapCount3D(p.width, p.height, 1))
        return false;
    const int64_t size = CalculateImageMipMapSize(p.width, p.height, p.textureFormat, p.mipLevels);
    return size > 0 && size <= int64_t(m_BakedData.size());
}

void ProceduralTexture::AfterLoad(int loadMode)
{
    // The result is dropped, so the call matters only for what resolving the reference does. Load
    // modes with bit 2 set skip it; mode 4, used by CreateCopy, does not.
    if ((loadMode & 2) == 0)
        (void)m_SubstanceMaterial.Dereference();
    // Stored pixels that do not cover their own size are shown as missing.
    if (m_BakedParameters.width != 0 && !m_BakedData.empty() && BakedDataFits())
    {
        // A generated image already on the device is left alone, so loading again does not put
        // older stored pixels over it.
        if (m_UploadState == kUploadedNothing || m_UploadState == kUploadedPlaceholder)
            UploadBakedData();
    }
    else if (m_UploadState == kUploadedNothing)
        UploadPlaceholder();
    ChooseFormat();
}

void ProceduralTexture::ChooseFormat()
{
    // Only 0 and 2 have no bits outside 0x2, so they select the compressed formats: 0 the one with
    // alpha, 2 the one without. Values such as 1 or 3 give RGBA32, which CopyBakedPixels32 depends
    // on.
    if ((m_Format & ~0x2) != 0)
        m_TextureFormat = kTexFormatRGBA32;
    else
        m_TextureFormat = m_Format == 0 ? kTexFormatPVRTC_RGBA4 : kTexFormatPVRTC_RGB4;
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
}

// Every upload path has to end up here: ReleaseDeviceTexture returns early while the flag is
// clear, and the device texture would then never be deleted.
void ProceduralTexture::RegisterUploaded()
{
    Texture::RegisterTextureID(m_TexID, this);
    m_DeviceFlags |= kDeviceTextureExists;
}

void ProceduralTexture::UploadPlaceholder()
{
    ReleaseDeviceTexture();
    // The bytes are in ARGB order: alpha 255, red 0, green 0, blue 255.
    static const uint8_t kOpaqueBlue[4] = {255, 0, 0, 255};
    GetGfxDevice().UploadTexture2D(m_TexID, 2, kOpaqueBlue, 4, 1, 1, kTexFormatARGB32, 1, 1, m_LightmapFormat, 0);
    GetGfxDevice().SetTextureMemory(m_TexID, 4);
    RegisterUploaded();
    m_UploadState = kUploadedPlaceholder;
    m_TextureSettings.Apply(m_TexID, 2, false, 0);
}

void ProceduralTexture::UploadBakedData()
{
    ReleaseDeviceTexture();
    m_TexelSizeX = 1.0f / float(m_BakedParameters.width);
    m_TexelSizeY = 1.0f / float(m_BakedParameters.height);
    const int srgb = GetSRGBFlag();
    UploadTexture2DData(m_TexID, m_BakedData.data(), m_BakedData.size(), m_BakedParameters.width,
                        m_BakedParameters.height, m_BakedParameters.mipLevels,
                        TextureFormat(m_BakedParameters.textureFormat), 2, m_LightmapFormat, srgb,
                        Texture::GetMasterTextureLimit());
    RegisterUploaded();
    m_UploadState = kUploadedBakedData;
    m_TextureSettings.Apply(m_TexID, 2, m_BakedParameters.mipLevels != 1, srgb);
    // ApplyGeneratedOutput compares these four values with the next image to decide whether this
    // device texture can be kept.
    m_UploadedWidth = m_BakedParameters.width;
    m_UploadedHeight = m_BakedParameters.height;
    m_UploadedMipCount = m_BakedParameters.mipLevels;
    m_UploadedFormat = m_BakedParameters.textureFormat;
    // The pixels live on the device now; the parameters stay.
    m_BakedData.clear_dealloc();
}

// Puts a rendered image on the device. The image must have a non-zero width and height, since both
// are divisors here, and its data must cover all its mip levels in m_TextureFormat.
void ProceduralTexture::ApplyGeneratedOutput(SubstanceGeneratedImage image)
{
    if (image.mipCount == 0)
        image.mipCount = uint8_t(CalculateMipMapCount3D(image.width, image.height, 1));
    uint32_t uploadFlags = 0;
    // Any difference in size, mip count or format means the existing storage cannot take the
    // image, so the texture is deleted and uploaded anew. If all four match, the flags stay 0 and
    // the texture is updated in place.
    if (image.width != m_UploadedWidth || image.height != m_UploadedHeight || image.mipCount != m_UploadedMipCount ||
        m_TextureFormat != m_UploadedFormat)
    {
        ReleaseDeviceTexture();
        uploadFlags = 2;
    }
    m_TexelSizeX = 1.0f / float(image.width);
    m_TexelSizeY = 1.0f / float(image.height);
    const int srgb = GetSRGBFlag();
    const int64_t size = CalculateImageMipMapSize(image.width, image.height, m_TextureFormat, image.mipCount);
    UploadTexture2DData(m_TexID, image.data, size_t(size), image.width, image.height, image.mipCount, m_TextureFormat,
                        uploadFlags, m_LightmapFormat, srgb, Texture::GetMasterTextureLimit());
    RegisterUploaded();
    m_UploadedWidth = image.width;
    m_UploadedHeight = image.height;
    m_UploadedMipCount = image.mipCount;
    m_UploadedFormat = m_TextureFormat;
    if (m_Material != nullptr && (m_Material->GetFlags() & ProceduralMaterial::kFlagReadable) != 0 &&
        (m_TextureFormat == kTexFormatRGBA32 || m_TextureFormat == kTexFormatARGB32))
    {
        // Only the first mip level is kept, at four bytes per pixel: a 256x256 image keeps 262144
        // bytes. That is all CopyBakedPixels32 reads. The size_t cast comes first so that the
        // product is not computed in int.
        m_BakedData.assign(image.data, image.data + size_t(image.width) * image.height * 4);
        m_BakedParameters = TextureParameters{image.width, image.height, image.mipCount, m_TextureFormat};
    }
    // A copy made by CreateCopy takes its place in the material only here, once it has real
    // pixels.
    if ((m_DeviceFlags & kBindAtNextUpload) != 0)
        BindToMaterial();
    m_TextureSettings.Apply(m_TexID, 2, image.mipCount != 1, srgb);
    m_UploadState = kUploadedGenerated;
}

void ProceduralTexture::BindToMaterial()
{
    if (m_Material != nullptr)
    {
        m_Material->BuildProperties();
        if (const Lumaform::PropertySheet* sheet = m_Material->GetPropertiesIfBuilt())
        {
            // The names are gathered first and set afterwards, so the sheet is not being walked
            // while SetTexture changes the material. An entry matches when it still shows the
            // texture this one was copied from.
            std::vector<FastPropertyName> names;
            for (const auto& entry : sheet->GetTexEnvs())
                if (entry.second.texEnv != nullptr && entry.second.texEnv->textureID == m_SourceTextureID.GetID())
                    names.push_back(entry.first);
            for (FastPropertyName name : names)
                m_Material->SetTexture(name, this);
        }
    }
    // Cleared even when nothing matched or there is no material, so the binding is tried once per
    // copy.
    m_DeviceFlags &= ~uint32_t(kBindAtNextUpload);
}

void ProceduralTexture::ReleaseDeviceTexture()
{
    if ((m_DeviceFlags & kDeviceTextureExists) == 0)
        return;
    GetGfxDevice().ForgetTextureMemory(m_TexID);
    GetGfxDevice().DeleteTexture(m_TexID);
    m_DeviceFlags &= ~uint32_t(kDeviceTextureExists);
    m_UploadState = kUploadedNothing;
}

void ProceduralTexture::ReloadBakedData()
{
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        // UploadBakedData frees the pixels after sending them, so an empty buffer with a known
        // size means they have to be read from disk again. Nothing is uploaded here in that case.
        if (PersistentManager* manager = GetPersistentManager())
            manager->ReloadFromDisk(this);
        return;
    }
    if (BakedDataFits())
        UploadBakedData();
}

// With a remembered width of 0, the next generated image cannot match and gets a newly created
// device texture.
void ProceduralTexture::ResetUploadedSize()
{
    m_UploadedWidth = 0;
    m_UploadedHeight = 0;
    m_UploadedMipCount = 0;
    m_UploadedFormat = 60;
}

const char* ProceduralTexture::MaterialName() const
{
    return m_Material != nullptr ? m_Material->GetName() : GetName();
}

// Copies the first mip level from memory into the destination. Settings that rule this out are
// logged as warnings; missing pixels, another format or a short buffer just return false, and
// ExtractImage logs its own error.
bool ProceduralTexture::CopyBakedPixels32(const ImageReference& destination) const
{
    char message[512];
    if (m_Format != 1)
    {
        std::snprintf(message, sizeof(message),
                      "Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.",
                      MaterialName());
        LogOutput(message, 0, "", __LINE__, LogModeWarning, 0, 0);
        return false;
    }
    // The readable flag is tested only when a material is set; without one, the kept pixels alone
    // decide.
    if (m_Material != nullptr && (m_Material->GetFlags() & ProceduralMaterial::kFlagReadable) == 0)
    {
        std::snprintf(message, sizeof(message),
                      "The isReadable property of Substance %s should be set to true in order to use GetPixels32 on "
                      "its texture outputs.",
                      MaterialName());
        LogOutput(message, 0, "", __LINE__, LogModeWarning, 0, 0);
        return false;
    }
    if (m_BakedData.empty() ||
        (m_BakedParameters.textureFormat != kTexFormatRGBA32 && m_BakedParameters.textureFormat != kTexFormatARGB32))
        return false;
    // The copy never reads past the kept pixels, whatever the parameters say.
    const int64_t needed = int64_t(m_BakedParameters.width) * m_BakedParameters.height * 4;
    if (m_BakedParameters.width <= 0 || m_BakedParameters.height <= 0 || needed > int64_t(m_BakedData.size()))
        return false;
    // Rows are tightly packed, so the stride is width times 4. The const_cast only satisfies the
    // constructor, as the blit reads from this image.
    ImageReference source(m_BakedParameters.width, m_BakedParameters.height, m_BakedParameters.width * 4,
                          m_BakedParameters.textureFormat, const_cast<uint8_t*>(m_BakedData.data()));
    ImageReference::BlitSameSize(source, destination, ImageReference::kBlitCopy);
    return true;
}

bool ProceduralTexture::ExtractImage(const ImageReference& view, int image) const
{
    (void)image;
    Image temporary;
    const ImageReference* target = &view;
    if (view.GetFormat() != kTexFormatRGBA32)
    {
        // A view in another format needs an RGBA32 image in between. It is limited to 2^26 pixels,
        // which is 8192x8192 or 256 MiB; beyond that the temporary is never given a size, and the
        // HasData test below turns the request into an error.
        if (m_BakedParameters.width > 0 && m_BakedParameters.height > 0 &&
            int64_t(m_BakedParameters.width) * m_BakedParameters.height <= (int64_t(1) << 26))
            temporary.ReformatImage(m_BakedParameters.width, m_BakedParameters.height, kTexFormatRGBA32, true);
        target = &temporary;
    }
    bool copied = target->HasData() && CopyBakedPixels32(*target);
    if (!copied)
    {
        LogOutput("Texture data not accessible.", 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        return false;
    }
    if (target != &view)
        ImageReference::BlitSameSize(temporary, view, ImageReference::kBlitBilinear);
    return true;
}

ProceduralTexture* ProceduralTexture::CreateCopy(const ProceduralTexture& source, ProceduralMaterial* material)
{
    ProceduralTexture* copy = CreateObject();
    // Runs while the fields still hold defaults, so it gives the copy its own placeholder. The
    // format it chooses is overwritten below by the source's.
    copy->AfterLoad(4);
    copy->SetMaterial(material);
    copy->m_SubstanceTextureUID = source.m_SubstanceTextureUID;
    copy->m_Type = source.m_Type;
    copy->m_AlphaSource = source.m_AlphaSource;
    copy->m_AlphaSourceUID = source.m_AlphaSourceUID;
    copy->m_AlphaSourceIsGrayscale = source.m_AlphaSourceIsGrayscale;
    copy->m_AlphaSourceIsInverted = source.m_AlphaSourceIsInverted;
    copy->m_Mipmaps = source.m_Mipmaps;
    copy->m_Format = source.m_Format;
    copy->m_TextureFormat = source.m_TextureFormat;
    // Remembers the source's device texture, not its pixels. BindToMaterial uses this ID to find
    // which material entries to take over.
    copy->m_SourceTextureID = source.m_TexID;
    copy->SetName(source.GetName());
    copy->m_DeviceFlags |= kBindAtNextUpload;
    copy->SetLightmapFormat(source.GetLightmapFormat());
    copy->SetStoredColorSpace(source.GetStoredColorSpace());
    return copy;
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(ProceduralTexture)
