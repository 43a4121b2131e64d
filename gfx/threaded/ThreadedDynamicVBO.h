#pragma once
#include "core/memory/DynamicArray.h"
#include "gfx/device/DynamicVBO.h"
#include <cstdint>

class GfxDeviceClient;

// The per-frame geometry of the threaded client: the caller writes into
// memory of this object; committing sends the written bytes through the
// command stream into the real device's own DynamicVBO, and drawing sends a
// draw of that chunk. Order of use: GetChunk, fill, ReleaseChunk, then any
// number of DrawChunk before the next GetChunk. While the client does not
// serialise, every call goes to the real device's DynamicVBO.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology, void** outVertices,
                  uint16_t** outIndices) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

private:
    DynamicVBO* GetRealVBO() const;

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_Vertices;
    dynamic_array<uint16_t> m_Indices;
    uint32_t m_VertexCount;
    uint32_t m_IndexCount;
    uint32_t m_Stride;
    GfxPrimitiveType m_Topology;
    bool m_ChunkOpen;
    bool m_ChunkValid;
};
