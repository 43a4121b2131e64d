#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/LabelledAllocator.h"
#include "render/mesh/VertexData.h"
#include <cstdint>
#include <utility>

class VertexDeclaration;

// What a drawer binds for one mesh draw: the index buffer, up to four vertex
// streams (the mesh's own, those of an additional-streams mesh and scratch
// streams for channels neither has) and the declaration naming them.
struct MeshDrawBuffers
{
    IndexBuffer* indexBuffer = nullptr;
    uint32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams];
    VertexDeclaration* declaration = nullptr;

    void Clear() { *this = MeshDrawBuffers(); }
};

// One interned vertex channel layout with its small integer ID and the
// declarations made for it, per requested channel mask and second layout.
class MeshVertexFormat
{
public:
    MeshVertexFormat(int id, const VertexLayoutKey& layout, bool useRealDevice);

    // The declaration for the channels a pass reads (mask), with the streams
    // of second (or null) following this layout's own streams. A channel the
    // device requires and neither layout has reads a scratch stream numbered
    // after those streams; a missing texture coordinate set reads the
    // previous set.
    VertexDeclaration* GetVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* second);
    // The highest stream index among present channels plus 1 (1 without any).
    int GetStreamCount() const;

    int GetID() const { return m_ID; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    size_t GetCachedDeclarationCount() const { return m_DeclarationCache.size(); }

private:
    VertexDeclaration* CreateVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* second) const;

    int32_t m_ID;
    uint32_t m_AvailableChannels;
    ChannelInfo m_Channels[kShaderChannelCount];
    LabelledVector<std::pair<uint64_t, VertexDeclaration*>> m_DeclarationCache;
    bool m_UseRealDevice;
};

// The registry of interned layouts: every distinct layout exists once.
// Main thread only.
class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    // The format of exactly this layout, made with the next ID on first request.
    MeshVertexFormat* GetMeshVertexFormat(const VertexLayoutKey& layout);
    // The format of the standard single-stream layout of the channels.
    MeshVertexFormat* GetMeshVertexFormatForChannels(uint32_t channelMask);

    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    LabelledMap<VertexLayoutKey, MeshVertexFormat*, VertexLayoutKeyLess> m_Formats;
    int32_t m_LastID;
};

// The global manager (exists between engine start-up and clean-up; made on
// first use otherwise).
MeshVertexFormatManager& GetMeshVertexFormatManager();
// Frees the global manager with every format and cached declaration, for a
// device that goes away while no mesh holds a format any more.
void DestroyMeshVertexFormatManager();

// The scratch-stream slot of a channel: 1 for normal and tangent, else 0.
inline int GetDefaultStreamSlot(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
}

// Appends, for the channels wanted but not available that the device
// requires, the device's scratch vertex buffers (one per slot, in channel
// order) sized for vertexCount vertices. False, with the record unchanged,
// when those streams do not fit the record's four.
bool AddDefaultVertexStreams(MeshDrawBuffers& buffers, uint32_t vertexCount, uint32_t wantedChannels,
                             uint32_t availableChannels);
// The same for a sub-mesh draw range: base vertex + first vertex + vertex count vertices.
bool AddDefaultVertexStreams(MeshDrawBuffers& buffers, const DrawBuffersRange& range, uint32_t wantedChannels,
                             uint32_t availableChannels);
