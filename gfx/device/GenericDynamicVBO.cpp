/*
 * Streams short-lived geometry through one vertex and one index buffer. GetChunk reserves space
 * and maps it, ReleaseChunk unmaps it and fixes the chunk's start and counts, and DrawChunk draws
 * from those, so the three must be called in that order. The write positions carry over from chunk
 * to chunk when the buffers are rings. Quads on devices without native support take a detour:
 * their indices wait in a CPU array and become triangles at release.
 */
#include "gfx/device/GenericDynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include <cstring>

namespace
{
// Chunk positions are 32-bit byte offsets.
const uint64_t kMaxChunkPosition = UINT32_MAX;

// If the shift overflows to zero, the value itself is returned instead of looping forever. A value
// of 5 gives 8, and 8 stays 8.
size_t NextPowerOfTwo(size_t value)
{
    size_t result = 1;
    while (result < value && result != 0)
        result <<= 1;
    return result == 0 ? value : result;
}
} // namespace

// A request of 0 yields 0 under either rule, so a chunk without index bytes leaves the index
// buffer as it is.
size_t ComputeDynamicBufferSize(size_t request, size_t capacity, int usage)
{
    if (usage == 1 || usage == 4)
        return request != capacity ? request : 0;
    if (request <= capacity)
        return 0;
    return NextPowerOfTwo(request);
}

void ExpandQuadIndices(uint16_t* destination, const uint16_t* source, uint32_t count)
{
    // Leftover indices are dropped: 10 give two quads and 12 output indices. Without a source, the
    // second quad writes 4, 5, 6, 4, 6, 7 from destination[6].
    const uint32_t quads = count / 4;
    for (uint32_t q = 0; q < quads; ++q)
    {
        uint16_t i[4];
        for (uint32_t k = 0; k < 4; ++k)
            i[k] = source != nullptr ? source[4 * q + k] : uint16_t(4 * q + k);
        uint16_t* out = destination + 6 * q;
        out[0] = i[0];
        out[1] = i[1];
        out[2] = i[2];
        out[3] = i[0];
        out[4] = i[2];
        out[5] = i[3];
    }
}

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int bufferUsage, size_t vertexBufferBytes,
                                     size_t indexBufferBytes)
    : m_Device(device), m_BufferUsage(bufferUsage), m_QuadIndices(kMemDynamicGeometry)
{
    // If the device returns no buffer, the size call below just fails and construction still
    // completes; GetChunk then refuses each request.
    m_IndexBuffer = m_Device.CreateIndexBuffer();
    EnsureIndexBufferSize(indexBufferBytes);
    m_VertexBuffer = m_Device.CreateVertexBuffer();
    EnsureVertexBufferSize(vertexBufferBytes);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    if (m_IndexBuffer != nullptr)
        m_Device.DeleteIndexBuffer(m_IndexBuffer);
    if (m_VertexBuffer != nullptr)
        m_Device.DeleteVertexBuffer(m_VertexBuffer);
    m_QuadIndices.clear_dealloc();
}

bool GenericDynamicVBO::ExpandsQuads() const
{
    return m_Topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads;
}

// The buffer is resized without contents, then its actual size is read back, so a resize that did
// not take effect is reported as false.
bool GenericDynamicVBO::EnsureVertexBufferSize(uint64_t bytes)
{
    if (m_VertexBuffer == nullptr || bytes > kMaxChunkPosition)
        return false;
    const size_t size = ComputeDynamicBufferSize(size_t(bytes), m_VertexBuffer->GetBufferSize(), m_BufferUsage);
    if (size != 0)
        m_Device.UpdateVertexBuffer(m_VertexBuffer, m_BufferUsage, 1, size, nullptr, 0);
    return m_VertexBuffer->GetBufferSize() >= bytes;
}

bool GenericDynamicVBO::EnsureIndexBufferSize(uint64_t bytes)
{
    if (m_IndexBuffer == nullptr || bytes > kMaxChunkPosition)
        return false;
    const size_t size = ComputeDynamicBufferSize(size_t(bytes), m_IndexBuffer->GetBufferSize(), m_BufferUsage);
    if (size != 0)
        m_Device.UpdateIndexBuffer(m_IndexBuffer, m_BufferUsage, 1, size, nullptr, 0);
    return m_IndexBuffer->GetBufferSize() >= bytes;
}

bool GenericDynamicVBO::ReserveIndexSpace(uint64_t indexBytes)
{
    if (!EnsureIndexBufferSize(indexBytes))
        return false;
    if (m_BufferUsage != 2)
    {
        m_IndexWritePos = 0;
        return true;
    }
    // An exact fit also wraps: at position 1000 in a 1024-byte buffer, 24 bytes renew the storage
    // and start at 0.
    if (uint64_t(m_IndexWritePos) + indexBytes >= m_IndexBuffer->GetBufferSize())
    {
        m_IndexBuffer->RenewStorage();
        m_IndexWritePos = 0;
    }
    return true;
}

bool GenericDynamicVBO::ReserveSpace(uint64_t vertexBytes, uint32_t stride, uint64_t indexBytes)
{
    // Both buffers are sized before either position moves, so a failure here leaves the ring
    // positions untouched.
    if (!EnsureVertexBufferSize(vertexBytes) || !EnsureIndexBufferSize(indexBytes))
        return false;
    if (m_BufferUsage != 2)
    {
        m_VertexWritePos = 0;
        m_IndexWritePos = 0;
        return true;
    }
    uint64_t position = m_VertexWritePos;
    // The start is rounded up to a whole vertex, because DrawChunk turns it into a vertex number.
    // Position 100 with stride 24 becomes 120, which is vertex 5; unrounded, the draw would begin
    // inside a vertex.
    if (stride != 0)
        position = (position + stride - 1) / stride * stride;
    if (position + vertexBytes >= m_VertexBuffer->GetBufferSize())
    {
        m_VertexBuffer->RenewStorage();
        position = 0;
    }
    m_VertexWritePos = uint32_t(position);
    return ReserveIndexSpace(indexBytes);
}

bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                                 void** outVertices, uint16_t** outIndices)
{
    *outVertices = nullptr;
    *outIndices = nullptr;
    if (vertexCount == 0)
        return false;
    m_Stride = stride;
    m_Topology = topology;
    m_Indexed = indexCount != 0;
    m_RequestedVertices = vertexCount;
    m_RequestedIndices = indexCount;
    // Sizes in 64 bits: a chunk that does not fit the 32-bit positions is refused.
    const uint64_t vertexBytes = uint64_t(stride) * vertexCount;
    uint64_t indexBytes = 2 * uint64_t(indexCount);
    uint16_t* quadIndices = nullptr;
    if (m_Indexed && ExpandsQuads())
    {
        // Four quad indices become six, so the caller can't write them straight into the index
        // buffer. They go to this array, and index space is reserved only at release, when the
        // written count is known.
        if (!m_QuadIndices.resize_uninitialized(indexCount))
            return false;
        quadIndices = m_QuadIndices.data();
        indexBytes = 0;
    }
    if (!ReserveSpace(vertexBytes, stride, indexBytes))
        return false;
    void* vertices = m_Device.BeginWriteVertices(m_VertexBuffer, m_VertexWritePos, size_t(vertexBytes));
    if (vertices == nullptr)
        return false;
    uint16_t* indices = quadIndices;
    if (indexBytes != 0)
    {
        indices = static_cast<uint16_t*>(m_Device.BeginWriteIndices(m_IndexBuffer, m_IndexWritePos, size_t(indexBytes)));
        if (indices == nullptr)
        {
            // The vertices are already mapped, so they must be closed with nothing written before
            // giving up.
            m_Device.EndWriteVertices(m_VertexBuffer, 0);
            return false;
        }
    }
    *outVertices = vertices;
    *outIndices = indices;
    m_ChunkOpen = 1;
    return true;
}

// The chunk's start is recorded before the write position moves on. Positions advance by what was
// written, not by what was requested, so unused space is available to the next chunk.
void GenericDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!m_ChunkOpen)
    {
        // Nothing is mapped: the chunk draws nothing.
        m_VertexCount = 0;
        m_IndexCount = 0;
        return;
    }
    m_ChunkOpen = 0;
    // More than was reserved cannot have been written.
    verticesWritten = verticesWritten < m_RequestedVertices ? verticesWritten : m_RequestedVertices;
    indicesWritten = indicesWritten < m_RequestedIndices ? indicesWritten : m_RequestedIndices;
    m_VertexCount = verticesWritten;
    m_IndexCount = indicesWritten;
    const uint32_t vertexBytes = verticesWritten * m_Stride;
    m_Device.EndWriteVertices(m_VertexBuffer, vertexBytes);
    m_ChunkVertexStart = m_VertexWritePos;
    m_VertexWritePos += vertexBytes;
    if (ExpandsQuads())
    {
        ExpandQuadChunk();
        m_QuadIndices.clear();
    }
    else if (m_Indexed)
    {
        const uint32_t indexBytes = 2 * indicesWritten;
        m_Device.EndWriteIndices(m_IndexBuffer, indexBytes);
        m_ChunkIndexStart = m_IndexWritePos;
        m_IndexWritePos += indexBytes;
    }
}

// Turns the released quad chunk into an indexed triangle chunk by changing topology, index flag
// and count, so DrawChunk needs no quad case.
void GenericDynamicVBO::ExpandQuadChunk()
{
    const uint32_t count = m_Indexed ? m_IndexCount : m_VertexCount;
    if (count == 0)
        return;
    const uint32_t quads = count / 4;
    // Six 16-bit indices take 12 bytes per quad, so 10 vertices give two quads and 24 bytes.
    const uint64_t indexBytes = uint64_t(quads) * 12;
    const uint16_t* source = m_Indexed ? m_QuadIndices.data() : nullptr;
    m_Topology = kPrimitiveTriangles;
    m_Indexed = 1;
    m_IndexCount = quads * 6;
    if (quads == 0)
        return;
    uint16_t* indices = nullptr;
    if (ReserveIndexSpace(indexBytes))
        indices = static_cast<uint16_t*>(m_Device.BeginWriteIndices(m_IndexBuffer, m_IndexWritePos, size_t(indexBytes)));
    // With no index memory both counts are cleared, which makes DrawChunk skip the chunk.
    if (indices == nullptr)
    {
        m_VertexCount = 0;
        m_IndexCount = 0;
        return;
    }
    ExpandQuadIndices(indices, source, count);
    m_Device.EndWriteIndices(m_IndexBuffer, size_t(indexBytes));
    m_ChunkIndexStart = m_IndexWritePos;
    m_IndexWritePos += uint32_t(indexBytes);
}

void GenericDynamicVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    // An indexed chunk with vertices but no indices is skipped too, as happens when fewer than
    // four quad vertices were written.
    if (m_VertexCount == 0 || (m_Indexed && m_IndexCount == 0))
        return;
    const uint32_t startVertex = m_Stride != 0 ? m_ChunkVertexStart / m_Stride : 0;
    DrawBuffersRange range;
    range.topology = m_Topology;
    if (m_Indexed)
    {
        range.firstIndexByte = m_ChunkIndexStart;
        range.indexCount = m_IndexCount;
        // Indices count from the chunk's own first vertex, so its place in the buffer is added as
        // the base vertex. Without indices the same number is the first vertex to draw.
        range.baseVertex = startVertex;
    }
    else
    {
        range.firstVertex = startVertex;
    }
    range.vertexCount = m_VertexCount;
    range.instanceCount = 0;
    VertexStreamSource stream;
    stream.buffer = m_VertexBuffer;
    stream.stride = m_Stride;
    m_Device.DrawBuffers(m_Indexed ? m_IndexBuffer : nullptr, &stream, 1, &range, 1, declaration, channels);
}
