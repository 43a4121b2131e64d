// The device client's batching, skinning, vertex-write job, compute, native
// object, device-loss and plugin operations: each forwards to the real device
// or is written into the command stream (the other GfxDeviceClient*.cpp have
// the rest).
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/HandleTable.h"
#include "gfx/gles/ComputeGLES.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceClientInternal.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "render/mesh/SharedMeshData.h"
#include <algorithm>

namespace
{
// Unwraps the proxy that CreateGPUSkinPoseBuffer handed out. Use it only on the direct path: in
// threaded mode the worker fills in `real` at its own time, so the calling thread can't rely on
// it.
GPUSkinPoseBuffer* RealPoses(GPUSkinPoseBuffer* proxy)
{
    return proxy != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(proxy)->real : nullptr;
}

// An empty handle gives an empty handle back, so callers needn't test for one first. A proxy whose
// real program hasn't been created also gives whatever its `real` holds, not an error.
ComputeProgramHandle RealProgram(ComputeProgramHandle handle)
{
    return handle.object != nullptr ? static_cast<ThreadedComputeProgram*>(handle.object)->real : ComputeProgramHandle();
}

// UpdateComputeResources unwraps its whole list through this, and an empty slot stays empty at the
// same position.
ConstantBufferHandle RealConstantBuffer(ConstantBufferHandle handle)
{
    return handle.object != nullptr ? static_cast<ThreadedConstantBuffer*>(handle.object)->real : ConstantBufferHandle();
}

// A counted list longer than the fixed tables both ends use is refused.
bool ExceedsComputeTable(const char* operation, int count)
{
    // The limit itself is allowed: a count equal to kGfxMaxComputeEntries passes and one more is
    // refused. Zero and negative counts pass too, so callers must reject or clamp those themselves
    // before they loop or write.
    if (count <= int(kGfxMaxComputeEntries))
        return false;
    ReportError(LogModeError, __LINE__, "%s: %d entries; at most %d are supported", operation, count, int(kGfxMaxComputeEntries));
    return true;
}
}

// Writes the command and then one 32-bit value, the whole layout of the wait, plugin event and
// stereo commands. It tests no mode flag and calls no Submit, so callers decide first whether the
// stream is the right path.
void GfxDeviceClient::WriteCommandValue(GfxCommand command, int32_t value)
{
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(command);
    writer.WriteValue<int32_t>(value);
}

// ---------------------------------------------------------------------------
// Vertex-write jobs. The caller takes job handles from the client's handle
// table; the real device runs the jobs in its own job table, whose entries
// the handles' indices name.

void GfxDeviceClient::ScheduleVertexWriteJobs(VertexWriteJobFunction function, const VertexWriteJobRecord* jobs, int jobCount)
{
    // A zero or negative count must stop here, because jobCount is converted to size_t below and a
    // negative one would turn into an enormous byte size.
    if (jobCount <= 0)
        return;
    if (m_Threaded)
    {
        // The layout is the command, the function pointer, the count and then the records as one
        // raw block aligned to 8 bytes. Buffers inside the records are still client proxies at
        // this point; only the direct path below translates them.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_ScheduleVertexWriteJobs);
        writer.WriteValue<VertexWriteJobFunction>(function);
        writer.WriteValue<int32_t>(jobCount);
        // The job records carry the caller's user data and client proxies; the
        // user data stays the caller's until the job has been waited on.
        void* at = writer.GetStream().GetWriteDataPointer(sizeof(VertexWriteJobRecord) * size_t(jobCount), 8);
        if (at != nullptr)
            memcpy(at, jobs, sizeof(VertexWriteJobRecord) * size_t(jobCount));
        writer.Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The caller's records are const and name client buffers, so the direct path works on a copy
    // and swaps just the `buffer` field of each record. The copy lives until this method returns.
    LabelledVector<VertexWriteJobRecord> real{LabelledAllocator<VertexWriteJobRecord>(kMemGfxThread)};
    real.assign(jobs, jobs + jobCount);
    for (VertexWriteJobRecord& job : real)
        job.buffer = GfxDeviceClientInternal::RealBuffer(job.buffer);
    // The qualified name calls the GfxDevice version itself, without virtual dispatch, on the real
    // device object. The override of a derived device isn't reached this way.
    m_RealDevice->GfxDevice::ScheduleVertexWriteJobs(function, real.data(), jobCount);
}

// Gives the handle back to the client's table and then waits for the job it names, through the
// stream or directly. The two tables are separate: freeing the handle here does nothing to the
// real device's job entry.
void GfxDeviceClient::WaitOnVertexWriteJob(uint32_t jobHandle)
{
    HandleTable& handles = GetVertexWriteJobHandles();
    // Only a handle that is still valid is freed, so waiting a second time on the same handle
    // doesn't free it twice.
    if (handles.IsValid(jobHandle))
        handles.Free(jobHandle);
    // Only the low 24 bits, the index, are sent; the top eight bits have a meaning for the
    // client's table alone. For example, handle 0x02000005 is sent as 5. The direct path gets the
    // index from HandleTable::IndexOf instead.
    if (m_Threaded)
        return WriteCommandValue(kGfxCmd_WaitOnVertexWriteJob, int32_t(jobHandle & 0x00FFFFFFu));
    if (m_RealDevice != nullptr)
        m_RealDevice->WaitOnVertexWriteJobEntry(HandleTable::IndexOf(jobHandle));
}

void GfxDeviceClient::WaitOnAllVertexWriteJobs()
{
    // Every handle given out so far becomes invalid in one step, before the wait itself is made.
    // Callers mustn't keep handles across this call.
    GetVertexWriteJobHandles().FreeAll();
    if (m_Threaded)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_WaitOnAllVertexWriteJobs);
        writer.Submit();
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->GfxDevice::WaitOnAllVertexWriteJobs();
}

// ---------------------------------------------------------------------------
// Batching and statistics of batches

namespace
{
// The stream holds no field names, so the reader must take the three values in exactly this order.
// Both batch statistics commands share the layout and differ only in the command.
void WriteThreeValues(GfxCommandWriter writer, GfxCommand command, int a, int b, int c)
{
    writer.WriteCommand(command);
    writer.WriteValue<int32_t>(a);
    writer.WriteValue<int32_t>(b);
    writer.WriteValue<int32_t>(c);
}
}

void GfxDeviceClient::AddBatchStats(int primitives, int vertices, int subMeshes)
{
    if (!m_Threaded)
        return QUARN_FORWARD(AddBatchStats(primitives, vertices, subMeshes));
    WriteThreeValues(GetWriter(), kGfxCmd_AddBatchStats, primitives, vertices, subMeshes);
}

void GfxDeviceClient::AddStaticBatchStats(int primitives, int vertices, int subMeshes)
{
    if (!m_Threaded)
        return QUARN_FORWARD(AddStaticBatchStats(primitives, vertices, subMeshes));
    WriteThreeValues(GetWriter(), kGfxCmd_AddStaticBatchStats, primitives, vertices, subMeshes);
}

void GfxDeviceClient::IncrementSetPassCount()
{
    if (!m_Threaded)
        return QUARN_FORWARD(IncrementSetPassCount());
    GetWriter().WriteCommand(kGfxCmd_IncrementSetPassCount);
}

// Opens a batch that the DynamicBatch* methods append to and EndDynamicBatching closes and draws.
// These methods all choose their path by m_Threaded, so the whole sequence goes the same way as
// long as that flag doesn't change in between.
void GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t availableChannels, int stride,
                                           VertexDeclaration* declaration, int maxVertices, int maxIndices,
                                           GfxPrimitiveType topology)
{
    ThreadedVertexDeclaration* record = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (!m_Threaded)
    {
        // The batch is process-wide: opened here over the client's dynamic
        // VBO (which forwards to the real one) with the real declaration, and
        // drawn by the real device's EndDynamicBatching.
        GfxDevice::BeginDynamicBatching(shaderChannels, availableChannels, stride, GetRealObject(record), maxVertices, maxIndices,
                                        topology);
        return;
    }
    // The threaded record carries the client's declaration as it is, not the real one, since the
    // real object belongs to the worker's side. The two limits are widened to 64 bits in the
    // record, and the zeros fill its remaining fields.
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_BeginDynamicBatching);
    writer.WriteRecord(GfxCmdBeginDynamicBatching{shaderChannels, availableChannels, stride, 0, declaration, int64_t(maxVertices),
                                                  int64_t(maxIndices), int32_t(topology), 0});
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const SharedMeshData& vertexData, int firstVertex,
                                       int vertexCount, const uint16_t* indices, int indexCount, uint32_t transformType)
{
    if (!m_Threaded)
        return QUARN_FORWARD(DynamicBatchMesh(matrix, vertexData, firstVertex, vertexCount, indices, indexCount, transformType));
    // The mesh data is held by one more reference until the worker has
    // appended it (the worker drops it); the indices stay the caller's until
    // the batch has been ended.
    SharedMeshData& held = const_cast<SharedMeshData&>(vertexData);
    // The reference must be taken before the command is submitted. Once the worker can see the
    // record it may append the mesh and drop its reference at any moment, and the caller may
    // release its own as soon as this method returns. The const_cast is needed because counting
    // changes the object.
    held.AddRef();
    GfxCmdDynamicBatchMesh record = {};
    record.matrix = matrix;
    const SharedMeshData* heldPointer = &held;
    // What is copied is the pointer's own bytes, not the mesh: the record's field is raw storage,
    // and sizeof(heldPointer) is the size of a pointer. The reader has to take it out the same
    // way.
    memcpy(record.vertexData, &heldPointer, sizeof(heldPointer));
    record.firstVertex = firstVertex;
    record.vertexCount = vertexCount;
    record.indices = indices;
    record.indexCount = indexCount;
    record.transformType = transformType;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DynamicBatchMesh);
    writer.WriteRecord(record);
    // Submitting at once lets the worker start on this mesh while the caller goes on to prepare
    // the next one.
    writer.Submit();
}

// Ends the period in which the caller must keep the indices, vertices and sprite records alive. In
// threaded mode the command is only submitted here, with no wait for the worker, so returning from
// this call doesn't itself mean the worker has read them.
void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    if (!m_Threaded)
        return QUARN_FORWARD(EndDynamicBatching(transformType));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_EndDynamicBatching);
    writer.WriteValue<uint32_t>(transformType);
    writer.Submit();
}

void GfxDeviceClient::DynamicBatchSprites(const SpriteRenderData* const* sprites, int spriteCount, const uint32_t* values,
                                          int valueCount)
{
    if (!m_Threaded)
        return QUARN_FORWARD(DynamicBatchSprites(sprites, spriteCount, values, valueCount));
    // Negative counts become 0, so that the count written always matches the number of entries
    // that follow. A count of -1 written as it stands would have no entries behind it, and the
    // reader would lose its place in the stream.
    spriteCount = std::max(spriteCount, 0);
    valueCount = std::max(valueCount, 0);
    // Each list is preceded by its own count. Two sprites and three values are written as 2,
    // sprite 0, sprite 1, 3, value 0, value 1, value 2. The sprites go as pointers, while the
    // values themselves are copied and can be reused by the caller after this returns.
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DynamicBatchSprites);
    writer.WriteValue<int32_t>(spriteCount);
    // The sprite records stay the caller's until the batch has been ended.
    for (int i = 0; i < spriteCount; ++i)
        writer.WriteValue<const SpriteRenderData*>(sprites[i]);
    writer.WriteValue<int32_t>(valueCount);
    for (int i = 0; i < valueCount; ++i)
        writer.WriteValue<uint32_t>(values[i]);
}

void GfxDeviceClient::DynamicBatchMeshIndexed(const Matrix4x4f& matrix, const void* vertices, int vertexCount,
                                              const uint16_t* indices, int indexCount, uint32_t color)
{
    if (!m_Threaded)
        return QUARN_FORWARD(DynamicBatchMeshIndexed(matrix, vertices, vertexCount, indices, indexCount, color));
    // The vertices and indices are passed by reference: they stay the
    // caller's until the batch has been ended.
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DynamicBatchMeshIndexed);
    writer.WriteRecord(GfxCmdDynamicBatchMeshIndexed{matrix, vertices, vertexCount, 0, indices, indexCount, color});
    writer.Submit();
}

// In threaded mode the release takes its place in the stream behind the commands written before
// it, so the mesh data isn't let go ahead of earlier commands that use it. This is separate from
// the extra reference that DynamicBatchMesh takes for the worker.
void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (!m_Threaded)
        return QUARN_FORWARD(ReleaseSharedMeshData(data));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ReleaseSharedMeshData);
    writer.WriteValue<SharedMeshData*>(data);
}

// Ordered in the same way as ReleaseSharedMeshData: the pointer is written, and the caller's claim
// on the data ends with this call although the release itself may come later.
void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (!m_Threaded)
        return QUARN_FORWARD(ReleaseSharedTextureData(data));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ReleaseSharedTextureData);
    writer.WriteValue<SharedTextureData*>(data);
}

// Tests m_Serialize where the batching methods above test m_Threaded. The two flags are not
// interchangeable, so keep the test each method has when copying one as a pattern.
void GfxDeviceClient::CreateConstantBuffer(int name, int size)
{
    if (!m_Serialize)
        return QUARN_FORWARD(CreateConstantBuffer(name, size));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_CreateConstantBuffer);
    writer.WriteValue<int32_t>(name);
    writer.WriteValue<int32_t>(size);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr || m_RealDevice == nullptr)
        return;
    // No command is written here: the real device is called from this thread, between taking and
    // giving back its ownership. Any return added between the two calls would leave the ownership
    // taken.
    AcquireThreadOwnership();
    m_RealDevice->DestroyGpuProgram(program);
    ReleaseThreadOwnership();
}

// ---------------------------------------------------------------------------
// GPU skinning (tested on the threaded flag)

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    // The proxy is made on the calling thread in both modes, so the caller has something to pass
    // on at once. In threaded mode its `real` is filled in later by the worker; without a real
    // device it stays without one.
    ThreadedGPUSkinPoseBuffer* proxy = QuarnNew<ThreadedGPUSkinPoseBuffer>(kMemGfxThread);
    if (m_Threaded)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateGPUSkinPoseBuffer);
        writer.WriteValue<ThreadedGPUSkinPoseBuffer*>(proxy);
        writer.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        proxy->real = m_RealDevice->CreateGPUSkinPoseBuffer();
    }
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    if (m_Threaded)
    {
        // The worker deletes the real buffer and frees the proxy.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
        writer.WriteValue<ThreadedGPUSkinPoseBuffer*>(proxy);
        writer.Submit();
        return;
    }
    // A proxy created while there was no real device has nothing to delete behind it. The real
    // buffer must go first, because the proxy holds the pointer to it.
    if (proxy->real != nullptr)
        QUARN_FORWARD(DeleteGPUSkinPoseBuffer(proxy->real));
    QuarnDelete(proxy, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // A negative bone count is refused because the byte size below is computed in size_t. A count
    // of 0 is accepted and writes an empty block.
    if (proxy == nullptr || boneCount < 0)
        return;
    // Stored on the calling thread in both modes, so the client's proxy knows its bone count
    // before the worker has seen the update.
    proxy->boneCount = uint32_t(boneCount);
    if (!m_Threaded)
        return QUARN_FORWARD(UpdateSkinPoseBuffer(proxy->real, bones, boneCount));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    writer.WriteValue<ThreadedGPUSkinPoseBuffer*>(proxy);
    writer.WriteValue<int32_t>(boneCount);
    // The matrices are copied into the stream, so the caller may change its bone array as soon as
    // this returns. The reader finds the size from the count written just before: with 64-byte
    // matrices, 50 bones make 3200 bytes.
    writer.WriteBufferData(bones, size_t(boneCount) * sizeof(Matrix4x4f), false);
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* poses,
                                VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush)
{
    if (!m_Threaded)
    {
        // `source` is const and names a client buffer, so a copy takes the real one. The
        // influences, poses and destination are each unwrapped as well; a proxy that reached the
        // real device would be read as an object of the wrong type.
        VertexStreamSource real = source;
        real.buffer = GfxDeviceClientInternal::RealBuffer(source.buffer);
        return QUARN_FORWARD(SkinOnGPU(real, GfxDeviceClientInternal::RealBuffer(influences), RealPoses(poses), GfxDeviceClientInternal::RealBuffer(destination), vertexCount,
                                       bonesPerVertex, channelMask, flush));
    }
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SkinOnGPU);
    // Here the proxies are recorded unresolved. The pose buffer's creation and update may still be
    // waiting in the stream ahead of this command, so its real object can't be looked up yet.
    writer.WriteRecord(GfxCmdSkinOnGPU{source, influences, poses, destination, vertexCount, bonesPerVertex, channelMask,
                                       uint8_t(flush ? 1 : 0), {0, 0, 0}});
    writer.Submit();
}

// ---------------------------------------------------------------------------
// Textures and surfaces

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ResolveDepthIntoTexture(GfxDeviceClientInternal::RealSurface(color), GfxDeviceClientInternal::RealSurface(depth)));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
    // Only the object pointers of the two surface handles are stored, still the client's ones; the
    // direct path above resolves them before forwarding.
    writer.WriteRecord(GfxCmdResolveDepth{color.object, depth.object});
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (!m_Serialize)
        return QUARN_FORWARD(RegisterNativeTexture(texture, nativeTexture));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_RegisterNativeTexture);
    writer.WriteRecord(GfxCmdRegisterNativeTexture{texture, uint64_t(nativeTexture), 0, {}});
    writer.Submit();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (!m_Serialize)
        return QUARN_FORWARD(UnregisterNativeTexture(texture));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UnregisterNativeTexture);
    writer.WriteValue<TextureID>(texture);
    writer.Submit();
}

void GfxDeviceClient::GetTextureUploadInfo(int width, int height, int depth, int format, int mipCount, int flags, int* outA,
                                           int* outB)
{
    // The answer goes back to the caller now and can't be produced again by replaying a recording,
    // so a recording in progress is marked as not reusable.
    if (m_RecordingDepth != 0)
        MarkNotReusable();
    // These are the answers when there is neither a worker path nor a real device: both outputs
    // become 1.
    int32_t reply[2] = {1, 1};
    if (SyncThroughWorker())
    {
        GfxCommandWriter writer = SyncWriter();
        writer.WriteCommand(kGfxCmd_GetTextureUploadInfo);
        // The record points at `reply`, which lives on this thread's stack. The wait below is
        // therefore essential: returning earlier would let the worker write into a dead stack
        // frame, and the values read after it wouldn't be the answer.
        writer.WriteRecord(GfxCmdGetTextureUploadInfo{int64_t(width), {height, depth, format, mipCount, flags}, 0, reply});
        writer.Submit();
        if (m_Worker != nullptr)
            m_Worker->WaitForSignal();
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->GetTextureUploadInfo(width, height, depth, format, mipCount, flags, &reply[0], &reply[1]);
    }
    // Either output may be null when the caller wants only the other value.
    if (outA != nullptr)
        *outA = reply[0];
    if (outB != nullptr)
        *outB = reply[1];
}

void GfxDeviceClient::UploadTextureArray(TextureID texture, int width, int height, int depth, const uint8_t* data,
                                         size_t dataSize, int format)
{
    if (!m_Serialize)
        return QUARN_FORWARD(UploadTextureArray(texture, width, height, depth, data, dataSize, format));
    MarkNotReusable();
    // Without data no block follows, and the record says so with size 0.
    const size_t carried = data != nullptr ? dataSize : 0;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTextureArray);
    // For example, null data with a dataSize of 4096 is recorded with size 0, so the reader
    // doesn't look for 4096 bytes that were never written.
    writer.WriteRecord(GfxCmdUploadTextureArray{texture, width, height, depth, int32_t(carried), format, 0});
    // Only the branch without data calls Submit itself; the other ends with the data block written
    // behind the record.
    if (carried != 0)
        writer.WriteBufferData(data, carried, false);
    else
        writer.Submit();
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetGpuProgramName(program, name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetGpuProgramName);
    // The program's address is widened to 64 bits and written with the name as a pair. The address
    // identifies the program to the reader and isn't dereferenced here.
    writer.WriteName(reinterpret_cast<uint64_t>(program), name);
}

// ---------------------------------------------------------------------------
// Device loss, native objects, plugins and stereo

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    ReloadGraphicsResources(kReloadRenderTextures);
    // The state has to be remembered before EndFrame is called, since afterwards IsInsideFrame can
    // no longer tell whether a frame must be reopened.
    const bool insideFrame = IsInsideFrame();
    if (insideFrame)
        EndFrame();
    AcquireThreadOwnership();
    // Having no real device counts as handled: the test short-circuits, so the pointer isn't used
    // and the answer is true.
    const bool answer = m_RealDevice == nullptr || m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (insideFrame && answer)
    {
        BeginFrame();
        return true;
    }
    return answer;
}

void GfxDeviceClient::ResetDeviceResources()
{
    // The registered real device; never this client itself.
    if (m_RealDevice == nullptr)
        return;
    GfxDevice& real = GetRealGfxDevice();
    // If the registered device were this client, the call would enter this same method again and
    // never end.
    if (&real != this)
        real.ResetDeviceResources();
}

// This and the two lookups below call the real device directly while holding the thread ownership,
// and return its answer at once. The result is kept in a local so that ownership is given back
// before returning.
void* GfxDeviceClient::GetNativeGfxDevice()
{
    if (m_RealDevice == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeGfxDevice();
    ReleaseThreadOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    if (m_RealDevice == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return native;
}

// Returns 0 when there is no real device, where the two pointer lookups above return null.
uint32_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    if (m_RealDevice == nullptr)
        return 0;
    AcquireThreadOwnership();
    const uint32_t native = m_RealDevice->GetNativeTextureID(texture);
    ReleaseThreadOwnership();
    return native;
}

void GfxDeviceClient::InsertPluginEvent(int eventID)
{
    if (!m_Serialize)
        return QUARN_FORWARD(InsertPluginEvent(eventID));
    // The event is written among the other commands, so it keeps its position relative to the
    // rendering commands issued before and after it.
    WriteCommandValue(kGfxCmd_InsertPluginEvent, eventID);
}

void GfxDeviceClient::SetExternalContext(void* context)
{
    // Changing the context isn't left pending in the stream: on the worker path the method submits
    // the command and, when there is a worker, waits for its signal before returning.
    if (!SyncThroughWorker())
        return QUARN_FORWARD(SetExternalContext(context));
    GfxCommandWriter writer = SyncWriter();
    writer.WriteCommand(kGfxCmd_SetExternalContext);
    writer.WriteValue<void*>(context);
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
}

// The stereo setters share one pattern: forward the value when not serializing, otherwise write it
// as a single 32-bit value. None of them checks the range of what it is given.
void GfxDeviceClient::SetStereoTarget(int target)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetStereoTarget(target));
    WriteCommandValue(kGfxCmd_SetStereoTarget, target);
}

void GfxDeviceClient::SetStereoParamA(int value)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetStereoParamA(value));
    WriteCommandValue(kGfxCmd_SetStereoParamA, value);
}

void GfxDeviceClient::SetStereoParamB(int value)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetStereoParamB(value));
    WriteCommandValue(kGfxCmd_SetStereoParamB, value);
}

void GfxDeviceClient::SetStereoParamC(int value)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetStereoParamC(value));
    WriteCommandValue(kGfxCmd_SetStereoParamC, value);
}

// ---------------------------------------------------------------------------
// Compute

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetComputeBufferData(buffer, data, size));
    // The bytes belong to this one call, so a recording that contains them is marked as not
    // reusable. The size is written ahead of them as 64 bits, since the reader needs it to know
    // how much follows.
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetComputeBufferData);
    writer.WriteValue<ComputeBufferID>(buffer);
    writer.WriteValue<uint64_t>(uint64_t(size));
    writer.WriteStreamingData(data, size);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    if (!SyncThroughWorker())
        return QUARN_FORWARD(GetComputeBufferData(buffer, destination, size));
    // The worker writes into the caller's memory before it answers.
    GfxCommandWriter writer = SyncWriter();
    writer.WriteCommand(kGfxCmd_GetComputeBufferData);
    // The record holds the caller's pointer itself. `destination` must have room for `size` bytes
    // and stay valid until this returns, which the wait below delays until the worker has
    // signalled.
    writer.WriteRecord(GfxCmdGetComputeBufferData{buffer, uint64_t(size), destination});
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    if (!m_Serialize)
        return QUARN_FORWARD(CopyComputeBufferCount(source, destination, destinationOffset));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_CopyComputeBufferCount);
    writer.WriteValue<ComputeBufferID>(source);
    writer.WriteValue<ComputeBufferID>(destination);
    writer.WriteValue<uint32_t>(destinationOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetRandomWriteTargetTexture(index, texture));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    writer.WriteValue<int32_t>(index);
    writer.WriteValue<TextureID>(texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetRandomWriteTargetBuffer(index, buffer));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
    writer.WriteValue<int32_t>(index);
    writer.WriteValue<ComputeBufferID>(buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    if (!m_Serialize)
        return QUARN_FORWARD(ClearRandomWriteTargets());
    GetWriter().WriteCommand(kGfxCmd_ClearRandomWriteTargets);
}

// Returns a usable handle immediately in every mode. When serializing, the real program is created
// later from the code carried in the stream, so a failure there can't be seen from the returned
// handle; without a real device the handle has no program behind it.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    ThreadedComputeProgram* handle = QuarnNew<ThreadedComputeProgram>(kMemGfxThread);
    if (m_Serialize)
    {
        MarkNotReusable();
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateComputeProgram);
        writer.WriteValue<ThreadedComputeProgram*>(handle);
        writer.WriteValue<uint64_t>(uint64_t(codeSize));
        writer.WriteStreamingData(code, codeSize);
    }
    else if (m_RealDevice != nullptr)
    {
        handle->real = m_RealDevice->CreateComputeProgram(code, codeSize);
    }
    return ComputeProgramHandle(handle);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ThreadedComputeProgram* handle = static_cast<ThreadedComputeProgram*>(program.object);
    // The caller's handle is emptied on every path, after its object has been saved above.
    // Destroying through the same variable again then finds null and does nothing.
    program.Reset();
    if (handle == nullptr)
        return;
    if (m_Serialize)
    {
        // The worker destroys the real program and frees the handle.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DestroyComputeProgram);
        writer.WriteValue<ThreadedComputeProgram*>(handle);
        return;
    }
    QUARN_FORWARD(DestroyComputeProgram(handle->real));
    // The proxy is freed only after its real program was passed on, as `handle->real` is read from
    // it.
    QuarnDelete(handle, kMemGfxThread);
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    // When the count is refused nothing is written to outBuffers, so the caller's handles keep the
    // contents they had.
    if (count <= 0 || ExceedsComputeTable("CreateComputeConstantBuffers", count))
        return;
    ThreadedConstantBuffer* handles[kGfxMaxComputeEntries] = {};
    for (int i = 0; i < count; ++i)
    {
        handles[i] = QuarnNew<ThreadedConstantBuffer>(kMemGfxThread);
        // The size is kept in the proxy. The serialized command below writes no sizes, just the
        // count and the proxies, so it has to be set before the command is written.
        handles[i]->size = sizes[i];
        outBuffers[i].object = handles[i];
    }
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
        writer.WriteValue<int32_t>(count);
        for (int i = 0; i < count; ++i)
            writer.WriteValue<ThreadedConstantBuffer*>(handles[i]);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The real device fills an array of plain handles, which are then moved one by one into the
    // proxies the caller already holds. Without a real device those proxies stay allocated but
    // have nothing behind them, and must still be destroyed.
    ConstantBufferHandle real[kGfxMaxComputeEntries] = {};
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, real);
    for (int i = 0; i < count; ++i)
        handles[i]->real = real[i];
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers)
{
    if (count <= 0 || ExceedsComputeTable("DestroyComputeConstantBuffers", count))
        return;
    if (m_Serialize)
    {
        // The worker destroys the real buffers and frees the handles.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        writer.WriteValue<int32_t>(count);
        for (int i = 0; i < count; ++i)
            writer.WriteValue<void*>(buffers[i].object);
    }
    else
    {
        // Null entries are skipped but keep their place as an empty handle, so the count and
        // positions passed on are unchanged. With the second of three handles null, the device
        // gets a list of three whose second is empty. A proxy may appear only once in the list, as
        // each is deleted when met.
        ConstantBufferHandle real[kGfxMaxComputeEntries] = {};
        for (int i = 0; i < count; ++i)
        {
            if (ThreadedConstantBuffer* handle = static_cast<ThreadedConstantBuffer*>(buffers[i].object))
            {
                // The real handle must be copied out before the next line frees the proxy that
                // contains it.
                real[i] = handle->real;
                QuarnDelete(handle, kMemGfxThread);
            }
        }
        QUARN_FORWARD(DestroyComputeConstantBuffers(count, real));
    }
    // On both paths the proxies are gone or handed over to the worker by now, so the caller's
    // handles are cleared to keep them from being used again.
    for (int i = 0; i < count; ++i)
        buffers[i].object = nullptr;
}

// The buffer is named by an id the caller supplies, so no proxy is made here, unlike for programs
// and constant buffers. Count and stride are written as 64 bits whatever the width of size_t.
void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    if (!m_Serialize)
        return QUARN_FORWARD(CreateComputeBuffer(buffer, count, stride, flags));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_CreateComputeBuffer);
    writer.WriteValue<ComputeBufferID>(buffer);
    writer.WriteValue<uint64_t>(uint64_t(count));
    writer.WriteValue<uint64_t>(uint64_t(stride));
    writer.WriteValue<uint32_t>(flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DestroyComputeBuffer(buffer));
    // Only the stream path drops an invalid id, so that no command is written for it; the direct
    // path has already forwarded the id as given.
    if (!buffer.IsValid())
        return;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DestroyComputeBuffer);
    writer.WriteValue<ComputeBufferID>(buffer);
}

void GfxDeviceClient::UpdateComputeResources(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask,
                                             const ComputeConstantBufferData& data)
{
    if (count <= 0 || ExceedsComputeTable("UpdateComputeResources", count))
        return;
    if (!m_Serialize)
    {
        if (m_RealDevice == nullptr)
            return;
        // The device needs its own handles, so the list is unwrapped into a local array. The size
        // check at the top is what keeps this loop inside it.
        ConstantBufferHandle real[kGfxMaxComputeEntries] = {};
        for (int i = 0; i < count; ++i)
            real[i] = RealConstantBuffer(buffers[i]);
        m_RealDevice->UpdateComputeResources(count, real, dirtyMask, data);
        return;
    }
    // The CPU data the buffers take their bytes from: up to the end of the
    // furthest buffer.
    size_t dataSize = 0;
    // Takes the furthest end, not the sum, as buffers may overlap or leave gaps. With offsets 0
    // and 256 and sizes 64 and 128 the ends are 64 and 384, so 384 bytes are sent. The offsets
    // then stay right without change, because the block is carried from its start. If either list
    // is missing the size stays 0.
    for (int i = 0; i < count; ++i)
        if (data.sizes != nullptr && data.offsets != nullptr)
            dataSize = std::max(dataSize, size_t(data.offsets[i]) + size_t(data.sizes[i]));
    // Without source data the size must be 0 as well, since the write at the end would otherwise
    // read from a null pointer.
    if (data.data == nullptr)
        dataSize = 0;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UpdateComputeResources);
    writer.WriteValue<int32_t>(count);
    writer.WriteValue<uint32_t>(dirtyMask);
    // Each buffer takes four values, even when a list wasn't supplied: size and offset then become
    // 0 and the bind point -1. The entry's length stays constant, which the reader depends on.
    for (int i = 0; i < count; ++i)
    {
        writer.WriteValue<void*>(buffers[i].object);
        writer.WriteValue<uint32_t>(data.sizes != nullptr ? data.sizes[i] : 0);
        writer.WriteValue<uint32_t>(data.offsets != nullptr ? data.offsets[i] : 0);
        writer.WriteValue<int32_t>(data.bindPoints != nullptr ? data.bindPoints[i] : -1);
    }
    writer.WriteValue<uint64_t>(uint64_t(dataSize));
    writer.WriteStreamingData(data.data, dataSize);
}

void GfxDeviceClient::BindComputeImages(const ComputeResourceBindings& bindings)
{
    const int textureCount = std::max(bindings.textureCount, 0);
    const int bufferCount = std::max(bindings.bufferCount, 0);
    const int randomWriteCount = std::max(bindings.randomWriteCount, 0);
    // Checking the largest of the three counts covers them all, and it comes before the mode test
    // so that both paths refuse the same input. If one list is too long, none is bound.
    if (ExceedsComputeTable("BindComputeImages", std::max({textureCount, bufferCount, randomWriteCount})))
        return;
    // The direct path passes the caller's bindings on as they are; the counts clamped above are
    // used only for the check and the stream.
    if (!m_Serialize)
        return QUARN_FORWARD(BindComputeImages(bindings));
    // The four lists: the textures with their unit and sampler kind, the
    // textures' dimensions, the buffers with their binding and counter
    // points, and the random-write resources (texture, buffer, binding,
    // counter point and a zero word).
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_BindComputeImages);
    // Empty lists are still written as a count of 0, so a call with no resources at all produces a
    // complete command. With two textures, no buffers and one random write, the counts in the
    // stream are 2, 2, 0 and 1.
    writer.WriteValue<int32_t>(textureCount);
    for (int i = 0; i < textureCount; ++i)
    {
        writer.WriteValue<TextureID>(bindings.textures[i].texture);
        writer.WriteValue<int32_t>(bindings.textures[i].unit);
        writer.WriteValue<int32_t>(bindings.textures[i].samplerKind);
    }
    // The count is repeated because the dimensions form a list of their own, read separately from
    // the texture entries.
    writer.WriteValue<int32_t>(textureCount);
    for (int i = 0; i < textureCount; ++i)
        writer.WriteValue<int32_t>(bindings.textures[i].dimension);
    writer.WriteValue<int32_t>(bufferCount);
    for (int i = 0; i < bufferCount; ++i)
    {
        writer.WriteValue<ComputeBufferID>(bindings.buffers[i].buffer);
        writer.WriteValue<int32_t>(bindings.buffers[i].binding);
        writer.WriteValue<int32_t>(bindings.buffers[i].counterPoint);
    }
    writer.WriteValue<int32_t>(randomWriteCount);
    for (int i = 0; i < randomWriteCount; ++i)
    {
        writer.WriteValue<TextureID>(bindings.randomWrites[i].texture);
        writer.WriteValue<ComputeBufferID>(bindings.randomWrites[i].buffer);
        writer.WriteValue<int32_t>(bindings.randomWrites[i].binding);
        writer.WriteValue<int32_t>(bindings.randomWrites[i].counterPoint);
        writer.WriteValue<int32_t>(0);
    }
}

void GfxDeviceClient::ComputeReservedHook(ComputeProgramHandle program)
{
    // An invalid handle is dropped before either path, so no command is written for it.
    if (!program.IsValid())
        return;
    if (!m_Serialize)
        return QUARN_FORWARD(ComputeReservedHook(RealProgram(program)));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ComputeReservedHook);
    writer.WriteValue<void*>(program.object);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, int groupsX, int groupsY, int groupsZ)
{
    if (!program.IsValid())
        return;
    if (!m_Serialize)
        return QUARN_FORWARD(DispatchComputeProgram(RealProgram(program), groupsX, groupsY, groupsZ));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DispatchComputeProgram);
    // The proxy is sent instead of its real program, because the command that creates that program
    // may still be ahead of this one in the stream. The worker can resolve it when it gets here.
    writer.WriteValue<void*>(program.object);
    writer.WriteValue<int32_t>(groupsX);
    writer.WriteValue<int32_t>(groupsY);
    writer.WriteValue<int32_t>(groupsZ);
}

// The draw's counts aren't among the parameters: they come from the arguments buffer, starting at
// argumentsOffset. Writing the command in stream order keeps it behind earlier dispatches that
// fill that buffer.
void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DrawNullGeometryIndirect(topology, arguments, argumentsOffset));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DrawNullGeometryIndirect);
    writer.WriteValue<int32_t>(topology);
    writer.WriteValue<ComputeBufferID>(arguments);
    writer.WriteValue<uint32_t>(argumentsOffset);
}
