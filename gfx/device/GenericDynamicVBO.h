#pragma once
#include "core/memory/DynamicArray.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxBuffer.h"
#include <cstddef>
#include <cstdint>

class GfxDevice;

// The new size for a dynamic buffer asked to hold request bytes, or 0 to keep
// it as it is. Usages 1 and 4 follow every change of size exactly; any other
// usage grows to the next power of two at or above the request, and only
// when the capacity falls short.
size_t ComputeDynamicBufferSize(size_t request, size_t capacity, int usage);

// Writes the triangles (i0, i1, i2), (i0, i2, i3) of each whole quad of count
// indices into destination (count / 4 × 6 indices). Without source indices
// the quads are the consecutive vertices 4k to 4k + 3.
void ExpandQuadIndices(uint16_t* destination, const uint16_t* source, uint32_t count);

// The dynamic VBO over one device vertex buffer and one device index buffer.
// With usage 2 the buffers are rings: chunks follow one another and the
// storage is renewed when the end is reached; with other usages every chunk
// starts at offset 0. Devices without native quads get quad chunks expanded
// into indexed triangles when the chunk is released.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int bufferUsage, size_t vertexBufferBytes, size_t indexBufferBytes);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

    VertexBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    IndexBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    uint32_t GetChunkVertexStart() const { return m_ChunkVertexStart; }
    uint32_t GetChunkIndexStart() const { return m_ChunkIndexStart; }
    uint32_t GetVertexWritePos() const { return m_VertexWritePos; }
    // Places the next chunk's vertices (ring buffers only); for tests.
    void SetVertexWritePos(uint32_t position) { m_VertexWritePos = position; }

private:
    bool EnsureVertexBufferSize(uint64_t bytes);
    bool EnsureIndexBufferSize(uint64_t bytes);
    bool ReserveSpace(uint64_t vertexBytes, uint32_t stride, uint64_t indexBytes);
    bool ReserveIndexSpace(uint64_t indexBytes);
    void ExpandQuadChunk();
    bool ExpandsQuads() const;

    GfxDevice& m_Device;
    int m_BufferUsage;
    VertexBuffer* m_VertexBuffer = nullptr;
    IndexBuffer* m_IndexBuffer = nullptr;
    uint32_t m_VertexWritePos = 0;
    uint32_t m_ChunkVertexStart = 0;
    uint32_t m_IndexWritePos = 0;
    uint32_t m_ChunkIndexStart = 0;
    uint32_t m_Stride = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_RequestedVertices = 0;
    uint32_t m_RequestedIndices = 0;
    int m_Topology = 0;
    uint8_t m_Indexed = 0;
    uint8_t m_ChunkOpen = 0;
    dynamic_array<uint16_t> m_QuadIndices;
};
