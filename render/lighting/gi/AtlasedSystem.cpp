/*
 * Lets a lighting system write its outputs straight into textures that it shares with the other
 * systems of its atlas. AllocateOutput asks GetAtlasOutputPointer for an address inside the atlas;
 * that function finds or makes the atlas record in the runtime manager, creates missing textures
 * and counts one reference for the address. CommitOutputs turns the updated outputs into dirty
 * flags on the record, which the manager later reads to upload the textures. References go back
 * when an output is allocated again or the system is destroyed, and the manager frees a record
 * once its count is zero.
 */
#include "render/lighting/gi/AtlasedSystem.h"
#include "render/lighting/gi/GICommands.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "render/textures/Image.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "scene/PPtr.h"
#include <algorithm>
#include <cstring>

// The empty braces zero the arrays. The destructor and AllocateOutput take a non-null pointer as a
// held reference, so these must start null.
AtlasedSystem::AtlasedSystem() : m_AtlasRecord(nullptr), m_OutputPointers{}, m_OutputPitches{}, m_OutputUpdated{} {}

AtlasedSystem::~AtlasedSystem()
{
    for (int i = 0; i < kOutputCount; ++i)
    {
        // One reference belongs to each non-null address, not to the system as a whole. Outputs
        // that got no address give nothing back.
        if (m_OutputPointers[i] != nullptr && m_AtlasRecord != nullptr)
            m_AtlasRecord->referenceCount.fetch_sub(1, std::memory_order_acq_rel);
        m_OutputPointers[i] = nullptr;
        m_OutputPitches[i] = 0;
        m_OutputUpdated[i] = 0;
    }
}

void* AtlasedSystem::AllocateOutput(int32_t output)
{
    if (output < 0 || output >= kOutputCount)
        return nullptr;
    const Hash128 guid = ToHash128(GetGuid());
    // An output given again gives back the reference of its old address.
    if (m_OutputPointers[output] != nullptr && m_AtlasRecord != nullptr)
        m_AtlasRecord->referenceCount.fetch_sub(1, std::memory_order_acq_rel);
    // Cleared because its reference has just been returned; keeping the old address would let the
    // destructor return it twice.
    m_OutputPointers[output] = nullptr;
    GIAtlasTextures* record = nullptr;
    // The pitch and the address both derive from the atlas size of the same guid, so the two have
    // to be refreshed together.
    m_OutputPitches[output] = GetAtlasRowPitch(guid);
    m_OutputPointers[output] =
        GetAtlasOutputPointer(GetEnlightenRuntimeManager(), guid, output, GetOutputWidth(), GetOutputHeight(), &record);
    // When no record comes back the old one is kept, since the other outputs may still hold
    // references on it.
    if (record != nullptr)
        m_AtlasRecord = record;
    return m_OutputPointers[output];
}

void* AtlasedSystem::GetOutputPointer(int32_t output)
{
    return output >= 0 && output < kOutputCount ? m_OutputPointers[output] : nullptr;
}

int32_t AtlasedSystem::GetOutputPitch(int32_t output)
{
    return output >= 0 && output < kOutputCount ? m_OutputPitches[output] : 0;
}

void AtlasedSystem::SetOutputUpdated(int32_t output, int32_t value)
{
    if (output >= 0 && output < kOutputCount)
        m_OutputUpdated[output] = value;
}

void AtlasedSystem::CommitOutputs()
{
    for (int i = 0; i < kOutputCount; ++i)
    {
        if (m_OutputUpdated[i] == 0)
            continue;
        m_OutputUpdated[i] = 0;
        // Outputs 0, 2, 3 and 4 all mark texture 0 and output 1 marks texture 1. The flag stays up
        // until the manager uploads the texture.
        if (m_AtlasRecord != nullptr)
            m_AtlasRecord->dirty[i < 2 ? i : 0] = true;
    }
}

namespace
{
const int kGITextureHideFlags = 61;

const EnlightenSceneMapping* GetSceneMapping()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

bool TextureResolves(int32_t instanceID)
{
    // An ID can outlive its texture, so a non-zero ID is not enough: the object itself is looked
    // up, and the caller makes a new texture if it is gone.
    return instanceID != 0 && PPtr<Texture2D>(instanceID).DereferenceChecked() != nullptr;
}

// A new GI texture's instance ID, 0 when it could not be made.
int32_t CreateGITextureID(int size, int lightmapFormat, const char* name)
{
    Texture2D* texture = CreateGITexture(size, size, kTexFormatRGBA32, lightmapFormat, name);
    return texture != nullptr ? texture->GetInstanceID() : 0;
}
} // namespace

Texture2D* CreateGITexture(int width, int height, TextureFormat format, int lightmapFormat, const char* name)
{
    Texture2D* texture = static_cast<Texture2D*>(ProduceObject(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AfterLoad(4);
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, format, 0, 1))
    {
        // The object already exists at this point, so a failed initialisation has to destroy it
        // before returning null.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    texture->SetLightmapFormat(lightmapFormat);
    // The texture gets pixel data of its own before the memset, so the zeros do not land in data
    // shared with another texture. The upload comes last so that the device starts from the zeroed
    // pixels too.
    texture->UnshareTextureData();
    if (SharedTextureData* data = texture->GetTexData())
        std::memset(data->GetData(), 0, static_cast<size_t>(data->GetDataSize()));
    texture->UploadTexture(true);
    return texture;
}

int32_t GetAtlasRowPitch(const Hash128& systemGuid)
{
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    if (mapping == nullptr)
        return 0;
    const EnlightenSystemAtlasInformation* atlas = mapping->GetSystemAtlas(systemGuid);
    // An atlas of 1024 texels gives 4096 bytes. GetAtlasOutputPointer steps over rows with the
    // same product.
    return atlas != nullptr && atlas->atlasSize > 0 ? atlas->atlasSize * 4 : 0;
}

void* GetAtlasOutputPointer(EnlightenRuntimeManager* manager, const Hash128& systemGuid, int32_t output,
                            int32_t outputWidth, int32_t outputHeight, GIAtlasTextures** recordOut)
{
    if (recordOut != nullptr)
        *recordOut = nullptr;
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    if (manager == nullptr || mapping == nullptr || output < 0 || output >= AtlasedSystem::kOutputCount)
        return nullptr;
    const EnlightenSystemInformation* system = mapping->GetSystem(systemGuid);
    const EnlightenSystemAtlasInformation* atlas = system != nullptr ? mapping->GetSystemAtlas(system) : nullptr;
    if (atlas == nullptr)
        return nullptr;
    // Offsets and sizes come from scene data: the system's rectangle must lie
    // inside the atlas, or the kit would write outside the texture.
    const int64_t size = atlas->atlasSize;
    const int64_t x = system->atlasOffsetX, y = system->atlasOffsetY;
    // The values are 64-bit, so the sums cannot overflow. With a size of 1024, an offset of 1000
    // and a width of 24 just fit, while a width of 25 is refused.
    if (size <= 0 || size > 16384 || x < 0 || y < 0 || outputWidth < 0 || outputHeight < 0 ||
        x + outputWidth > size || y + outputHeight > size)
        return nullptr;

    std::map<Hash128, GIAtlasTextures*, GIKeyCompare>& records = manager->GetAtlasTextures();
    GIAtlasTextures* record = nullptr;
    const auto found = records.find(atlas->atlasHash);
    if (found == records.end() || found->second == nullptr)
    {
        // A new record starts with a count of 1, which already stands for the address given now,
        // so just the other branch adds one.
        record = new GIAtlasTextures();
        records[atlas->atlasHash] = record;
    }
    else
    {
        record = found->second;
        record->referenceCount.fetch_add(1, std::memory_order_acq_rel);
    }
    if (recordOut != nullptr)
        *recordOut = record;

    const int slot = output < 2 ? output : 0;
    if (!TextureResolves(record->textures[slot]))
    {
        record->textures[slot] = CreateGITextureID(int(size), 2, "Quarn GI SystemTex RGBM");
        record->dirty[slot] = true;
    }
    if (output == 1)
    {
        if (!TextureResolves(record->textures[2]))
            record->textures[2] = CreateGITextureID(int(size), 0, "Quarn GI SystemTex Directionality");
        Texture2D* directionality = PPtr<Texture2D>(record->textures[2]).DereferenceChecked();
        const RadiosityData* data = manager->GetDataStore().FindSystemData(system->radiositySystemHash);
        const RadiosityNormalTexture* normals = data != nullptr ? data->normalTexture : nullptr;
        ImageReference destination;
        if (directionality != nullptr && normals != nullptr && normals->texels != nullptr &&
            directionality->GetImageReference(destination, 0, 0))
        {
            // Only the system's own rectangle of the atlas is written.
            const int width = std::min<int>(normals->width, outputWidth);
            // The copy is cropped to the smaller of the normal texture and the system's rectangle,
            // while the source pitch below stays that of the full row, normals->width * 4.
            const int height = std::min<int>(normals->height, outputHeight);
            if (width > 0 && height > 0)
            {
                const ImageReference source(width, height, normals->width * 4, kTexFormatRGBA32, normals->texels);
                ImageReference::BlitImageRect(destination, int(x), int(y), source);
            }
            record->dirty[2] = true;
        }
    }

    Texture2D* texture = PPtr<Texture2D>(record->textures[slot]).DereferenceChecked();
    ImageReference pixels;
    if (texture == nullptr || !texture->GetImageReference(pixels, 0, 0) || pixels.GetImageData() == nullptr)
    {
        // No address is given, so the system holds no reference for it.
        record->referenceCount.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    // Four bytes per texel: in an atlas of 1024, the offset (128, 2) gives 512 + 8192 = 8704 bytes
    // from the start.
    return pixels.GetImageData() + x * 4 + y * size * 4;
}
