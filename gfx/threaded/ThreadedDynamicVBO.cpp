/*
 * Passes per-frame geometry from the calling thread to a device. On the serialising path, GetChunk
 * sizes two staging arrays, ReleaseChunk sends the filled part of them and decides whether the
 * chunk can be drawn, and DrawChunk queues a draw only while that verdict holds. Each of the three
 * asks the client anew whether it serialises, and the staging state is touched only when it does.
 */
#include "gfx/threaded/ThreadedDynamicVBO.h"
#include "gfx/threaded/GfxCommandStream.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/ThreadedResources.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client), m_Vertices(kMemTempAlloc), m_Indices(kMemTempAlloc), m_VertexCount(0), m_IndexCount(0), m_Stride(0),
      m_Topology(kPrimitiveTriangles), m_ChunkOpen(false), m_ChunkValid(false)
{
}

DynamicVBO* ThreadedDynamicVBO::GetRealVBO() const
{
    GfxDevice* real = m_Client.GetRealDevice();
    return real != nullptr ? &real->GetDynamicVBO() : nullptr;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                                  void** outVertices, uint16_t** outIndices)
{
    if (!m_Client.IsSerializing())
    {
        DynamicVBO* real = GetRealVBO();
        return real != nullptr && real->GetChunk(stride, maxVertices, maxIndices, topology, outVertices, outIndices);
    }
    m_ChunkOpen = true;
    m_Stride = stride;
    m_Topology = topology;
    if (!m_Vertices.resize_uninitialized(size_t(stride) * maxVertices))
        return false;
    *outVertices = m_Vertices.data();
    // Emptied first, so that ReleaseChunk can tell from a non-empty array that indices were asked
    // for. With maxIndices 0 the caller's index pointer is left unwritten.
    m_Indices.clear();
    if (maxIndices != 0)
    {
        if (!m_Indices.resize_uninitialized(maxIndices))
            return false;
        *outIndices = m_Indices.data();
    }
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!m_Client.IsSerializing())
    {
        if (DynamicVBO* real = GetRealVBO())
            real->ReleaseChunk(verticesWritten, indicesWritten);
        return;
    }
    m_VertexCount = verticesWritten;
    m_IndexCount = indicesWritten;
    m_ChunkOpen = false;
    // A chunk that asked for indices but wrote none has nothing to draw; one that never asked is
    // valid with vertices alone.
    if (verticesWritten == 0 || (!m_Indices.empty() && indicesWritten == 0))
    {
        m_ChunkValid = false;
    }
    else
    {
        m_ChunkValid = true;
        GfxCommandWriter writer = m_Client.GetWriter();
        writer.WriteCommand(kGfxCmd_DynamicVBOReleaseChunk);
        writer.WriteRecord(GfxCmdDynamicVBOChunk{m_Stride, verticesWritten, indicesWritten, uint32_t(m_Topology)});
        // Sizes follow the counts written, not the maxima asked for: 4 vertices of stride 24 send
        // 96 bytes, and 6 indices send 12.
        writer.WriteStreamingData(m_Vertices.data(), size_t(verticesWritten) * m_Stride);
        if (indicesWritten != 0)
            writer.WriteStreamingData(m_Indices.data(), size_t(indicesWritten) * 2);
        writer.Submit();
    }
    m_Vertices.clear_dealloc();
    m_Indices.clear_dealloc();
}

void ThreadedDynamicVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    ThreadedVertexDeclaration* record = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (!m_Client.IsSerializing())
    {
        if (DynamicVBO* real = GetRealVBO())
            real->DrawChunk(channels, GetRealObject(record));
        return;
    }
    if (!m_ChunkValid)
        return;
    m_Client.BeforeDrawCall();
    GfxCommandWriter writer = m_Client.GetWriter();
    writer.WriteCommand(kGfxCmd_DynamicVBODrawChunk);
    // The record itself is sent, as its real declaration may not be made yet; the direct path
    // above needs the real object at once.
    writer.WriteRecord(GfxCmdDynamicVBODraw{channels, 0, declaration});
    writer.Submit();
}
