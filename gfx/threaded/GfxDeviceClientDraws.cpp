/*
 * Turns buffer, draw and immediate-mode calls into stream commands, or into direct calls on the
 * real device. Callers hold proxy buffers: the direct path unwraps them to their real objects,
 * while the stream carries the proxy's address, because the real buffer may not exist yet when the
 * command is written. Creation therefore returns at once, and stream order guarantees that a
 * creation runs before later uses. The fields of a command have to be written in the order its
 * reader expects them. Data written between a begin and an end call is staged in client memory
 * while serialising and copied into the stream at the end.
 */
#include "gfx/threaded/GfxDeviceClient.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/threaded/GfxDeviceClientInternal.h"

// The device client's vertex and index buffers, draws and immediate mode.

// ---------------------------------------------------------------------------
// Buffers and draws

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    // Allocated under kMemGfxThread, the same label that the delete path passes to QuarnDelete;
    // the two must stay the same.
    ThreadedIndexBuffer* proxy = QuarnNew<ThreadedIndexBuffer>(kMemGfxThread);
    RegisterIndexBuffer(proxy);
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateIndexBuffer);
        // The worker fills in the real buffer through this pointer, so the proxy has to stay alive
        // until the command has run. Deletion while serialising goes through the stream as well
        // and thus comes later.
        writer.WriteValue<ThreadedIndexBuffer*>(proxy);
        writer.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        // Without serialising the real buffer exists on return. If there is no real device either,
        // the caller still gets a usable proxy and not null.
        proxy->real = m_RealDevice->CreateIndexBuffer();
    }
    return proxy;
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* proxy = QuarnNew<ThreadedVertexBuffer>(kMemGfxThread);
    RegisterVertexBuffer(proxy);
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateVertexBuffer);
        writer.WriteValue<ThreadedVertexBuffer*>(proxy);
        writer.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        // Direct counterpart of the command above: the proxy is complete before the caller sees
        // it.
        proxy->real = m_RealDevice->CreateVertexBuffer();
    }
    return proxy;
}

namespace
{
// 10108 / 10112: the record, then the data block when data is given. A block
// passed by reference (bit 0 of the flags) stays the caller's memory until the
// worker has run the command.
void WriteBufferUpdate(GfxCommandWriter writer, GfxCommand command, void* proxy, int usage, int mode, size_t size,
                       const void* data, uint32_t flags)
{
    writer.WriteCommand(command);
    // The last field tells the reader whether a data block follows. With null data it is 0 and the
    // command ends here, so the size alone must not be taken as a sign that bytes are present.
    writer.WriteRecord(GfxCmdUpdateBuffer{proxy, usage, mode, uint64_t(size), flags, data != nullptr ? 1u : 0u});
    if (data != nullptr)
        writer.WriteBufferData(data, size, (flags & 1u) != 0);
}

// BeginWriteIndices / BeginWriteVertices while serialising: client memory the
// size of the write (offset and size 0: the whole buffer).
template<class Buffer>
void* StageWrite(ThreadedBuffer<Buffer>* proxy, size_t offset, size_t size)
{
    // Only the pair 0 and 0 means the whole buffer: for a buffer of 4096 bytes it stages 4096. An
    // offset of 256 with size 0 stays an empty write. The size comes from the proxy, so the worker
    // need not be asked.
    if (offset == 0 && size == 0)
        size = proxy->GetBufferSize();
    // An empty write still allocates one byte, so the caller gets a pointer it can tell from a
    // failed begin. The block is uninitialised: the caller has to fill each byte that it later
    // reports as written.
    proxy->stagingData = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemGfxThread, size != 0 ? size : 1, 32));
    // The end call receives no offset, so it is remembered here for the command.
    proxy->stagingOffset = offset;
    proxy->stagingSize = size;
    return proxy->stagingData;
}

// EndWriteIndices / EndWriteVertices while serialising: the written bytes go
// into the stream copied; the staging is freed in every case.
template<class Buffer>
void EndStagedWrite(GfxCommandWriter writer, GfxCommand command, ThreadedBuffer<Buffer>* proxy, size_t bytesWritten)
{
    // Only the first bytesWritten bytes are sent. After a begin with offset 256 and size 1024, an
    // end with 600 sends staging bytes 0 to 599 for buffer offset 256. The count must not exceed
    // the staged size. With 0 no command is written, which makes it the way to abandon a write.
    if (bytesWritten != 0 && proxy->stagingData != nullptr)
    {
        writer.WriteCommand(command);
        writer.WriteRecord(GfxCmdEndWriteBuffer{proxy, uint64_t(proxy->stagingOffset), uint64_t(bytesWritten)});
        // The false asks for a copy, which is what allows the staging block to be freed directly
        // afterwards.
        writer.WriteBufferData(proxy->stagingData, bytesWritten, false);
    }
    if (proxy->stagingData != nullptr)
        QUARN_FREE(kMemGfxThread, proxy->stagingData);
    // Cleared so that a second end without a new begin finds no staging, writes nothing and frees
    // nothing.
    proxy->stagingData = nullptr;
    proxy->stagingOffset = 0;
    proxy->stagingSize = 0;
}
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags)
{
    ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    // The proxy's description is set before the paths divide, so it is right in both modes.
    // BeginWriteIndices with offset and size 0 relies on the buffer size the proxy reports.
    proxy->SetDescription(usage, mode, size);
    if (!m_Serialize)
        return QUARN_FORWARD(UpdateIndexBuffer(proxy->real, usage, mode, size, data, flags));
    // The proxy itself goes into the record, not proxy->real, which the worker may not have filled
    // in yet.
    WriteBufferUpdate(GetWriter(), kGfxCmd_UpdateIndexBuffer, proxy, usage, mode, size, data, flags);
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags)
{
    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    // As for index buffers, the description is kept on the client's side, so a later whole-buffer
    // write can find its size without the worker.
    proxy->SetDescription(usage, mode, size);
    if (!m_Serialize)
        return QUARN_FORWARD(UpdateVertexBuffer(proxy->real, usage, mode, size, data, flags));
    WriteBufferUpdate(GetWriter(), kGfxCmd_UpdateVertexBuffer, proxy, usage, mode, size, data, flags);
}

void* GfxDeviceClient::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(buffer);
    if (proxy == nullptr)
        return nullptr;
    // The direct path hands out the real device's own memory without staging, so the returned
    // pointer may be null when there is no real device.
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->BeginWriteIndices(proxy->real, offset, size) : nullptr;
    return StageWrite(proxy, offset, size);
}

void GfxDeviceClient::EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten)
{
    ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    if (!m_Serialize)
        return QUARN_FORWARD(EndWriteIndices(proxy->real, bytesWritten));
    // Uses the offset stored at the begin. Both calls should see the same serialising mode, since
    // the staging exists only if the begin went through StageWrite.
    EndStagedWrite(GetWriter(), kGfxCmd_EndWriteIndices, proxy, bytesWritten);
}

void* GfxDeviceClient::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    if (proxy == nullptr)
        return nullptr;
    // Same choice as for indices: real memory when calls are direct, a staging block while
    // serialising.
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->BeginWriteVertices(proxy->real, offset, size) : nullptr;
    return StageWrite(proxy, offset, size);
}

void GfxDeviceClient::EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten)
{
    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    if (!m_Serialize)
        return QUARN_FORWARD(EndWriteVertices(proxy->real, bytesWritten));
    EndStagedWrite(GetWriter(), kGfxCmd_EndWriteVertices, proxy, bytesWritten);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    // Unregistering comes first, while the proxy is surely alive. Once the delete command is
    // submitted the worker may free it at any moment, so nothing may touch the proxy after that.
    UnregisterIndexBuffer(proxy);
    if (m_Serialize)
    {
        // The worker deletes the real buffer and frees the proxy.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DeleteIndexBuffer);
        writer.WriteValue<ThreadedIndexBuffer*>(proxy);
        writer.Submit();
        return;
    }
    // The real buffer goes before the proxy, because proxy->real is the only way to it here.
    QUARN_FORWARD(DeleteIndexBuffer(proxy->real));
    QuarnDelete(proxy, kMemGfxThread);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    // As with index buffers, this has to happen before the command that lets the worker free the
    // proxy.
    UnregisterVertexBuffer(proxy);
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DeleteVertexBuffer);
        writer.WriteValue<ThreadedVertexBuffer*>(proxy);
        writer.Submit();
        return;
    }
    QUARN_FORWARD(DeleteVertexBuffer(proxy->real));
    QuarnDelete(proxy, kMemGfxThread);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    ThreadedVertexDeclaration* record = static_cast<ThreadedVertexDeclaration*>(m_DeclarationCache.GetVertexDeclaration(layout));
    // A record that is already created needs no further request. The first call for a layout
    // passes this test and asks for the real declaration; later calls that find the same record
    // return here.
    if (record == nullptr || record->created)
        return record;
    if (m_Threaded)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_GetVertexDeclaration);
        writer.WriteValue<ThreadedVertexDeclaration*>(record);
        // The layout is written by value, so the caller's object may go out of scope before the
        // worker reads it.
        writer.WriteRecord(layout);
        writer.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        record->real = m_RealDevice->GetVertexDeclaration(layout);
    }
    // Means that creation has been requested, not that the real declaration exists: on the
    // threaded path the worker may still have the command ahead of it. Client code must not read
    // record->real on the strength of this mark.
    record->created = true;
    return record;
}

void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels)
{
    // The upper limit protects the fixed array of kGfxMaxDrawStreams entries used below, and the
    // negative tests keep the later conversion of the range count to size_t from giving a huge
    // size.
    if (streamCount < 0 || streamCount > kGfxMaxDrawStreams || rangeCount < 0)
    {
        ReportError(LogModeError, __LINE__, "DrawBuffers: %d vertex streams and %d ranges; at most %d streams are supported",
                    streamCount, rangeCount, int(kGfxMaxDrawStreams));
        return;
    }
    ThreadedVertexDeclaration* record = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr)
            return;
        // The caller's stream array is const and names proxies, so the entries are copied and the
        // copies get the real buffers; offsets and other fields pass through unchanged.
        VertexStreamSource real[kGfxMaxDrawStreams];
        for (int i = 0; i < streamCount; ++i)
        {
            real[i] = streams[i];
            real[i].buffer = GfxDeviceClientInternal::RealBuffer(streams[i].buffer);
        }
        m_RealDevice->DrawBuffers(GfxDeviceClientInternal::RealBuffer(indexBuffer), real, streamCount, ranges, rangeCount, GetRealObject(record), channels);
        return;
    }
    // Done before the draw command is written, for both the colour and the depth surfaces bound at
    // this point.
    if (m_SurfaceTracking)
        SetBoundRestoreState(ThreadedRenderSurface::kRestoreDrawn, true, true);
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DrawBuffers);
    // Carries both counts ahead of the variable part, so the reader knows how many stream records
    // and ranges follow. The index buffer and the declaration stay proxies here, unlike on the
    // direct path.
    writer.WriteRecord(GfxCmdDrawBuffers{indexBuffer, streamCount, rangeCount, declaration, channels, 0});
    for (int i = 0; i < streamCount; ++i)
        writer.WriteRecord(streams[i]);
    // The ranges go in as one block after the streams. With 3 streams and 2 ranges, the command
    // holds the record, 3 stream records and then 2 * sizeof(DrawBuffersRange) bytes.
    void* at = writer.GetStream().GetWriteDataPointer(sizeof(DrawBuffersRange) * size_t(rangeCount), 4);
    // The count is tested because ranges may be null when there are none, and memcpy must not be
    // given a null pointer even for zero bytes.
    if (at != nullptr && rangeCount != 0)
        memcpy(at, ranges, sizeof(DrawBuffersRange) * size_t(rangeCount));
    writer.Submit();
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DrawNullGeometry(topology, vertexCount, instanceCount));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DrawNullGeometry);
    // The enum is written as a 32-bit integer, so its size in the stream does not depend on the
    // compiler's choice for the type.
    writer.WriteValue<int32_t>(topology);
    writer.WriteValue<int32_t>(vertexCount);
    writer.WriteValue<int32_t>(instanceCount);
}

void GfxDeviceClient::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetVertexBufferName(GfxDeviceClientInternal::RealBuffer(buffer), name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetVertexBufferName);
    // The address of the proxy serves as the object's identity in the command; the direct path
    // above passes the real buffer instead.
    writer.WriteName(reinterpret_cast<uint64_t>(buffer), name);
}

void GfxDeviceClient::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetIndexBufferName(GfxDeviceClientInternal::RealBuffer(buffer), name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetIndexBufferName);
    writer.WriteName(reinterpret_cast<uint64_t>(buffer), name);
}

// ---------------------------------------------------------------------------
// Immediate mode

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateVertex(x, y, z));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateVertex);
    // The three floats travel as one vector record, the same form that normals and texture
    // coordinates use.
    writer.WriteRecord(Vector3f(x, y, z));
    writer.Submit();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateNormal(x, y, z));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateNormal);
    writer.WriteRecord(Vector3f(x, y, z));
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateColor(r, g, b, a));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateColor);
    writer.WriteRecord(ColorRGBAf(r, g, b, a));
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateTexCoordAll(x, y, z));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateTexCoordAll);
    writer.WriteRecord(Vector3f(x, y, z));
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateTexCoord(unit, x, y, z));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateTexCoord);
    // The unit comes before the coordinates, which is the one difference in layout from the
    // command that sets all units.
    writer.WriteValue<int32_t>(unit);
    writer.WriteRecord(Vector3f(x, y, z));
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateBegin(topology, channels));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    writer.WriteValue<int32_t>(topology);
    // Tells the reader whether a channel record follows: a null pointer writes 0 and nothing more,
    // any other writes 1 and then the record. The channels are written by value, so the caller's
    // object need not outlive this call.
    writer.WriteValue<int32_t>(channels != nullptr ? 1 : 0);
    if (channels != nullptr)
        writer.WriteRecord(*channels);
    writer.Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateEnd());
    // Runs before the end command so that whatever state it writes stands ahead of the draw in the
    // stream. The direct path does not call it here and returns above.
    BeforeDrawCall();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateEnd);
    writer.Submit();
}

