/*
 * Interns vertex channel layouts and makes the device declarations that let a draw combine a
 * mesh's own streams, those of a second mesh and scratch streams. The manager hands out one
 * MeshVertexFormat per layout, and each format caches its declarations by channel mask and second
 * layout. Streams are numbered in a fixed order: own, second, scratch. A drawer has to fill
 * MeshDrawBuffers in that same order, with AddDefaultVertexStreams last, or the declaration would
 * point at the wrong buffers.
 */
#include "render/mesh/MeshVertexFormat.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/InitializeAndCleanup.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include <algorithm>
#include <cstring>

namespace
{
LazyStaticObject<MeshVertexFormatManager> s_Manager(kMemGeometry, "Managers", "MeshVertexFormatManager",
                                                    kLazyCreateAtInitialize);

// The texture coordinate channels, always accepted in a declaration.
const uint32_t kTexCoordChannels = 0x78;

bool IsTexCoordChannel(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

uint32_t RequiredChannels()
{
    return GetGraphicsCaps().requiredVertexChannels;
}
} // namespace

MeshVertexFormat::MeshVertexFormat(int id, const VertexLayoutKey& layout, bool useRealDevice)
    : m_ID(id), m_AvailableChannels(0), m_DeclarationCache(LabelledAllocator<std::pair<uint64_t, VertexDeclaration*>>(kMemGeometry)),
      m_UseRealDevice(useRealDevice)
{
    memcpy(m_Channels, layout.channels, sizeof(m_Channels));
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (m_Channels[i].dimension != 0)
            m_AvailableChannels |= 1u << i;
}

int MeshVertexFormat::GetStreamCount() const
{
    int highest = 0;
    for (const ChannelInfo& channel : m_Channels)
        if (channel.dimension != 0)
            highest = std::max(highest, int(channel.stream));
    // Gaps count too: channels in streams 0 and 2 give 3, so the streams of a second layout start
    // after the highest index in use.
    return highest + 1;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* second)
{
    // Dropping channels that play no part lets masks that differ only in those share one cached
    // declaration.
    channelMask &= m_AvailableChannels | RequiredChannels() | kTexCoordChannels;
    // The mask fills the low half and the second layout's ID the high half: mask 0x9 with ID 2
    // gives 0x200000009. The manager numbers formats from 1, which leaves 0 free for no second
    // layout.
    const uint64_t key = uint64_t(channelMask) | (uint64_t(uint32_t(second != nullptr ? second->m_ID : 0)) << 32);
    auto it = std::lower_bound(m_DeclarationCache.begin(), m_DeclarationCache.end(), key,
                               [](const std::pair<uint64_t, VertexDeclaration*>& entry, uint64_t k) { return entry.first < k; });
    if (it != m_DeclarationCache.end() && it->first == key)
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(channelMask, second);
    // The search position is still valid, as creating a declaration does not touch the cache, and
    // inserting there keeps the entries sorted for the next binary search.
    m_DeclarationCache.insert(it, std::make_pair(key, declaration));
    return declaration;
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* second) const
{
    int streams = GetStreamCount();
    ChannelInfo secondChannels[kShaderChannelCount] = {};
    if (second != nullptr)
    {
        memcpy(secondChannels, second->m_Channels, sizeof(secondChannels));
        // Moves the second layout's streams behind the own ones: with 2 own streams, its stream 0
        // becomes 2. Absent channels stay zero, which marks them as absent below.
        for (ChannelInfo& channel : secondChannels)
            if (channel.dimension != 0)
                channel.stream = uint8_t(channel.stream + streams);
        streams += second->GetStreamCount();
    }
    const uint32_t required = RequiredChannels();
    VertexChannelsLayout output = {};
    int slotStream[2] = {-1, -1};
    ChannelInfo lastTexCoord = {};
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= channelMask; ++i)
    {
        // Where both layouts have a channel, the second one's wins.
        ChannelInfo channel = secondChannels[i].dimension != 0 ? secondChannels[i] : m_Channels[i];
        // Noted before the mask test, so a set the pass did not ask for can still stand in for a
        // later one that is missing.
        if (IsTexCoordChannel(i) && channel.dimension != 0)
            lastTexCoord = channel;
        if ((channelMask & (1u << i)) == 0)
            continue;
        if (channel.dimension != 0)
            output.channels[i] = channel;
        else if (IsTexCoordChannel(i) && lastTexCoord.dimension != 0)
            output.channels[i] = lastTexCoord;
        else if ((required & (1u << i)) != 0)
        {
            // A slot gets its stream number at first use, and later channels of the same slot
            // share it. Within a slot the offsets keep channels apart: normal sits at 4 beside
            // tangent at 0, color at 4 beside the others at 0.
            int& slot = slotStream[GetDefaultStreamSlot(i)];
            if (slot < 0)
                slot = streams++;
            const bool atFour = i == kShaderChannelNormal || i == kShaderChannelColor;
            output.channels[i] = ChannelInfo{uint8_t(slot), uint8_t(atFour ? 4 : 0), kChannelFormatColor, 4};
        }
    }
    GfxDevice& device = m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice();
    return device.GetVertexDeclaration(output);
}

MeshVertexFormatManager::MeshVertexFormatManager()
    : m_Formats(VertexLayoutKeyLess(), LabelledAllocator<std::pair<const VertexLayoutKey, MeshVertexFormat*>>(kMemGeometry)),
      m_LastID(0)
{
}

// Formats belong to the manager, so pointers it gave out end with it.
MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Formats)
        QuarnDelete(entry.second, kMemGeometry);
    m_Formats.clear();
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexLayoutKey& layout)
{
    auto it = m_Formats.find(layout);
    if (it != m_Formats.end())
        return it->second;
    MeshVertexFormat* format = QuarnNew<MeshVertexFormat>(kMemGeometry, m_LastID + 1, layout, false);
    if (format == nullptr)
        return nullptr;
    // Counted up only after the format exists, so a failed allocation uses up no ID.
    ++m_LastID;
    m_Formats.emplace(layout, format);
    return format;
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormatForChannels(uint32_t channelMask)
{
    // Starts zeroed so that absent channels have defined values in the key and equal masks find
    // the same format.
    VertexLayoutKey layout = {};
    BuildChannelOffsets(channelMask & ((1u << kShaderChannelCount) - 1), kDefaultChannelFormats, layout.channels);
    return GetMeshVertexFormat(layout);
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return *s_Manager.GetOrCreate();
}

void DestroyMeshVertexFormatManager()
{
    s_Manager.Destroy();
}

bool AddDefaultVertexStreams(MeshDrawBuffers& buffers, uint32_t vertexCount, uint32_t wantedChannels,
                             uint32_t availableChannels)
{
    const uint32_t missing = wantedChannels & ~availableChannels & RequiredChannels();
    bool slotNeeded[2] = {false, false};
    int slotsInOrder[2];
    int slotCount = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if ((missing & (1u << i)) == 0)
            continue;
        // Slots are listed in the order the rising channel numbers first need them, the way
        // CreateVertexDeclaration numbers them; the two walks have to stay alike.
        const int slot = GetDefaultStreamSlot(i);
        if (!slotNeeded[slot])
        {
            slotNeeded[slot] = true;
            slotsInOrder[slotCount++] = slot;
        }
    }
    // Tested before anything is appended, so a refusal leaves the record as it was: 3 bound
    // streams and 2 slots make 5, one too many.
    if (buffers.streamCount + slotCount > kMaxVertexStreams)
        return false;
    GfxDevice& device = GetGfxDevice();
    for (int k = 0; k < slotCount; ++k)
        buffers.streams[buffers.streamCount++] = device.GetChunkVertexBuffer(slotsInOrder[k], int(std::min<uint32_t>(vertexCount, INT32_MAX)));
    return true;
}

bool AddDefaultVertexStreams(MeshDrawBuffers& buffers, const DrawBuffersRange& range, uint32_t wantedChannels,
                             uint32_t availableChannels)
{
    // Vertices are fetched by absolute position, so the scratch buffers must reach the end of the
    // range, not just its length: base 100, first 20 and count 30 need 150. The sum is 64 bits
    // wide and then capped, so it cannot wrap to a small count.
    const uint64_t count = uint64_t(range.baseVertex) + range.firstVertex + range.vertexCount;
    return AddDefaultVertexStreams(buffers, uint32_t(std::min<uint64_t>(count, UINT32_MAX)), wantedChannels,
                                   availableChannels);
}
