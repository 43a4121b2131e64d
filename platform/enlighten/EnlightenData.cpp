/*
 * Reads fields from the raw headers of lighting cores, frees block-based objects, and repaints the
 * texels of one instance in albedo and emission textures. Header fields sit at fixed byte offsets,
 * and the signature tells whether they can be trusted to mean what the getters return. A repaint
 * uses two workspace blocks: block 0 lists instance GUIDs, and block 1 maps each texel to an entry
 * of that list. The caller first asks CalcMaterialGuidsLookupWorkspaceSize for the scratch size,
 * then passes that memory to UpdateMaterialInAlbedoTextures.
 */
#include "platform/enlighten/EnlightenData.h"
#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
// Copies the bytes, so the offset needs no alignment. There is no length here, so the caller must
// know that four bytes are readable at the offset.
int32_t ReadInt(const uint8_t* header, size_t offset)
{
    int32_t value;
    std::memcpy(&value, header + offset, sizeof value);
    return value;
}

// The blocks go first because the object holds their pointers. No destructor runs, so both must
// come from the Geo allocator.
template<class T>
void FreeBlocksAndObject(T* object)
{
    if (object == nullptr)
        return;
    for (DataBlock& block : object->m_Blocks)
    {
        Geo::Free(block.m_Data);
        block.m_Data = nullptr;
    }
    Geo::Free(object);
}
} // namespace

// Either output may be null, and neither is touched when the result is false. The header must have
// at least 24 readable bytes.
bool ReadCoreHeader(const uint8_t* header, Geo::GeoGuid* guid, int32_t* environmentResolution)
{
    if (header == nullptr || static_cast<uint32_t>(ReadInt(header, 20)) != kCoreSignature)
        return false;
    if (guid != nullptr)
        std::memcpy(guid, header, sizeof *guid);
    if (environmentResolution != nullptr)
        *environmentResolution = ReadInt(header, 16);
    return true;
}

// The three core types share their first 24 header bytes: GUID at 0, environment resolution at 16,
// signature at 20. GetGuid and GetEnvironmentResolution do not test the signature, so call
// HasSignature first on unknown data.
#define QUARN_CORE_COMMON(Type)                                                                     \
    Geo::GeoGuid Type::GetGuid() const                                                              \
    {                                                                                               \
        Geo::GeoGuid guid;                                                                          \
        std::memcpy(&guid, m_Header, sizeof guid);                                                  \
        return guid;                                                                                \
    }                                                                                               \
    int32_t Type::GetEnvironmentResolution() const { return ReadInt(m_Header, 16); }                \
    bool Type::HasSignature() const { return static_cast<uint32_t>(ReadInt(m_Header, 20)) == kCoreSignature; }

QUARN_CORE_COMMON(RadSystemCore)
QUARN_CORE_COMMON(RadProbeSetCore)
QUARN_CORE_COMMON(RadCubeMapCore)
#undef QUARN_CORE_COMMON

int32_t RadSystemCore::GetOutputWidth() const { return ReadInt(m_Header, 24); }
int32_t RadSystemCore::GetOutputHeight() const { return ReadInt(m_Header, 28); }
// From offset 24 on, the layout depends on the type: the same bytes are an output width, a probe
// count or a face resolution.
int32_t RadProbeSetCore::GetProbeCount() const { return ReadInt(m_Header, 24); }
int32_t RadCubeMapCore::GetFaceResolution() const { return ReadInt(m_Header, 24); }

void FreeRadSystemCore(RadSystemCore* core) { FreeBlocksAndObject(core); }
void FreeInputWorkspace(InputWorkspace* workspace) { FreeBlocksAndObject(workspace); }
void FreeTextureAlbedoWorkspace(TextureAlbedoWorkspaceMaterialData* workspace) { FreeBlocksAndObject(workspace); }
void FreeRadProbeSetCore(RadProbeSetCore* core) { FreeBlocksAndObject(core); }
void FreeRadCubeMapCore(RadCubeMapCore* core) { FreeBlocksAndObject(core); }

bool GetTextureAlbedoSize(const RadSystemCore* core, int32_t& width, int32_t& height)
{
    width = -1;
    // Both sizes are -1 whenever the result is false.
    height = -1;
    if (core == nullptr || !core->HasSignature())
        return false;
    width = ReadInt(core->m_Header, 32);
    height = ReadInt(core->m_Header, 36);
    return true;
}

namespace
{
// The instance count of block 0, or -1 when the block cannot hold it.
int32_t InstanceCount(const TextureAlbedoWorkspaceMaterialData* workspace)
{
    if (workspace == nullptr)
        return -1;
    const DataBlock& table = workspace->m_Blocks[0];
    if (table.m_Data == nullptr || table.m_Length < 4)
        return -1;
    int32_t count = ReadInt(static_cast<const uint8_t*>(table.m_Data), 0);
    // Four bytes of count are followed by 16 bytes per GUID. A block of 52 bytes has room for 3
    // entries, so a count of 3 passes and 4 is refused.
    if (count < 0 || (static_cast<int64_t>(table.m_Length) - 4) / 16 < count)
        return -1;
    return count;
}
} // namespace

// One scratch byte per table entry. An empty table and an unusable one both give 0, and the update
// refuses both.
uint32_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* workspace)
{
    int32_t count = InstanceCount(workspace);
    return count <= 0 ? 0u : static_cast<uint32_t>(count);
}

bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* workspace, uint8_t* albedo,
                                    uint8_t* emission, int32_t width, int32_t height, const Geo::GeoGuid& instance,
                                    const Geo::GeoGuid& mesh, const Geo::GeoGuid& material,
                                    const float emissiveScale[4], const float colour[4], void* scratch)
{
    int32_t count = InstanceCount(workspace);
    if (count <= 0 || scratch == nullptr || width <= 0 || height <= 0)
        return false;
    // Matching works by instance alone, so a request that names a mesh or a material is refused.
    if (mesh != Geo::GeoGuid::Invalid() || material != Geo::GeoGuid::Invalid())
        return false;
    // The first three scales are divisors below. The negated test also turns NaN away.
    for (int i = 0; i < 4; ++i)
        if (!(emissiveScale[i] > 0.0f))
            return false;
    const DataBlock& map = workspace->m_Blocks[1];
    const int64_t texels = static_cast<int64_t>(width) * height;
    // The map is two 4-byte sizes and then a 2-byte index per texel, so 4 by 2 texels need 24
    // bytes.
    if (map.m_Data == nullptr || map.m_Length < 8 + texels * 2)
        return false;
    const uint8_t* mapBytes = static_cast<const uint8_t*>(map.m_Data);
    if (ReadInt(mapBytes, 0) != width || ReadInt(mapBytes, 4) != height)
        return false;

    // Mark the table entries of the instance in the scratch memory.
    uint8_t* matches = static_cast<uint8_t*>(scratch);
    const uint8_t* table = static_cast<const uint8_t*>(workspace->m_Blocks[0].m_Data) + 4;
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
    {
        // Every entry is compared, so an instance listed more than once has all its entries
        // marked.
        matches[i] = std::memcmp(table + 16 * i, &instance, 16) == 0 ? 1 : 0;
        any = any || matches[i] != 0;
    }
    if (!any)
        return false;

    uint8_t bytes[4];
    for (int c = 0; c < 3; ++c)
    {
        // A colour of 1 with a scale of 2 gives 0.5, stored as 128; a colour of 3 gives 1.5 and is
        // clamped to 255. The fourth byte is 255 whatever the colour's alpha.
        float v = colour[c] / emissiveScale[c];
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        bytes[c] = static_cast<uint8_t>(std::lround(v * 255.0f));
    }
    bytes[3] = 255;
    for (int64_t t = 0; t < texels; ++t)
    {
        uint16_t index;
        std::memcpy(&index, mapBytes + 8 + 2 * t, 2);
        // 0xFFFF is skipped even if the table is long enough to have such an entry. The range test
        // must come before the scratch read, which has just count bytes.
        if (index == 0xFFFF || index >= count || matches[index] == 0)
            continue;
        if (emission != nullptr)
            std::memcpy(emission + 4 * t, bytes, 4);
        if (albedo != nullptr)
            std::memcpy(albedo + 4 * t, bytes, 4);
    }
    return true;
}
} // namespace Enlighten
