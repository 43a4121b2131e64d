// The worker's side of the batching, skinning, vertex-write job, combiner,
// texture, read-back, compute, plugin and stereo commands
// (GfxDeviceWorker.cpp runs the rest).
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/HandleTable.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/gles/ComputeGLES.h"
#include "gfx/threaded/GfxCommandStream.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedResources.h"
#include "render/mesh/SharedMeshData.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include <cstdlib>
#include <vector>

namespace
{
// Takes the next value off the reader, so calls must follow the order and the exact types in which
// the writer put them. One skipped or mistyped read shifts everything behind it, including the
// next command's id.
template<class T>
T ReadValue(StreamRingBuffer& reader)
{
    return reader.ReadValueType<T>();
}

// Returns a reference to the record where ReadGfxRecord found it, not a copy. A case that wants to
// change a field, or to hold the fields apart from the reader, binds the result to a value
// instead.
template<class T>
const T& ReadRecord(StreamRingBuffer& reader)
{
    const T* record = ReadGfxRecord<T>(reader);
    if (record == nullptr)
        abort();   // StreamRingBuffer reported why; nothing after it can be read.
    return *record;
}

// Null is accepted only for a size of zero, so callers with a possible count of 0 may get a null
// pointer and must pass it on together with that count. For any other size, null ends the process.
const void* ReadBlock(StreamRingBuffer& reader, size_t size, size_t alignment)
{
    const void* block = reader.GetReadDataPointer(size, alignment);
    if (block == nullptr && size != 0)
        abort();
    return block;
}

// Turns the client's proxy into the real device's buffer, passing null through. The argument is
// untyped, so the cast is unchecked: the caller must name the Buffer type that the proxy was made
// for. The result is also null while the proxy's real pointer is.
template<class Buffer>
Buffer* RealBuffer(const void* proxy)
{
    return proxy != nullptr ? static_cast<const ThreadedBuffer<Buffer>*>(proxy)->real : nullptr;
}

// A null record becomes a default-constructed handle, so commands may leave out a colour or depth
// surface without a special case.
RenderSurfaceHandle RealSurface(const void* record)
{
    return record != nullptr ? static_cast<const ThreadedRenderSurface*>(record)->real : RenderSurfaceHandle();
}

ComputeProgramHandle RealProgram(const void* handle)
{
    return handle != nullptr ? static_cast<const ThreadedComputeProgram*>(handle)->real : ComputeProgramHandle();
}
}

// Gathers streamed data into one contiguous block. All callers share m_TempBuffer, so the returned
// pointer holds only until the buffer is next resized or cleared; use the bytes before reading
// another block this way. The old contents are not kept for the caller, since the read fills all
// size bytes.
uint8_t* GfxDeviceWorker::ReadStreamingIntoTemp(StreamRingBuffer& reader, size_t size)
{
    m_TempBuffer.resize_uninitialized(size);
    reader.ReadStreamingData(m_TempBuffer.data(), size, kGfxStreamingAlignment, kGfxStreamingChunkSize);
    return m_TempBuffer.data();
}

// The limit itself is allowed: with a limit of 4, counts 0 to 4 pass, while 5 and -1 end the
// process. Callers use the count to index fixed arrays on the stack, so this check must come
// before the first entry is read.
int GfxDeviceWorker::ReadTableCount(StreamRingBuffer& reader, int limit)
{
    const int32_t count = ReadValue<int32_t>(reader);
    if (count < 0 || count > limit)
        BrokenStream("table count", count);
    return count;
}

// Runs one command whose id has already been read. Each case must consume its whole payload, even
// when it has no use for part of it, because the next id is read from wherever the reader stops.
// Pointers in payloads name the client's proxies, which are swapped here for real objects before
// the device sees them. Cases that call ReadReleaseData do so after their last use of memory
// obtained from the reader.
bool GfxDeviceWorker::ExecuteResourceCommand(uint32_t id, StreamRingBuffer& reader)
{
    GfxDevice& device = *m_RealDevice;
    switch (id)
    {
    // --- Combiners and shader properties ---
    case kGfxCmd_CreateTextureCombiners:
    {
        // The stages are reached through the record and are not part of the payload, so the record
        // and its stages must stay alive and unchanged until this command has run. The real handle
        // is stored in the record, where later commands find it.
        ThreadedTextureCombiners* record = ReadValue<ThreadedTextureCombiners*>(reader);
        const GfxCmdCreateTextureCombiners create = ReadRecord<GfxCmdCreateTextureCombiners>(reader);
        record->real = device.CreateTextureCombiners(create.stageCount, record->stages, nullptr, create.hasVertexColorOrLighting != 0,
                                                     create.hasSeparateSpecular != 0);
        return true;
    }
    case kGfxCmd_DeleteTextureCombiners:
    {
        ThreadedTextureCombiners* record = ReadValue<ThreadedTextureCombiners*>(reader);
        // The record is deleted even when it never got a valid real handle. No command behind this
        // one in the stream may name the record again.
        if (record->real.IsValid())
            device.DeleteTextureCombiners(record->real);
        DeleteThreadedTextureCombiners(record);
        return true;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        const ThreadedTextureCombiners* record = ReadValue<const ThreadedTextureCombiners*>(reader);
        // The size of the payload is not in the stream but follows from the record, so the writer
        // must have arrived at the same count. With a count of 0 nothing more is read.
        const int count = GetStreamedCombinerCount(*record);
        if (count > 0)
        {
            // One block holds two equal halves: first the texture bindings, then the texel
            // parameters. With a count of 3 the block is 6 * kGfxTextureBindingSize bytes and
            // texelParams starts 3 * kGfxTextureBindingSize in. The colours follow as a block of
            // their own, with 3 vectors.
            const uint8_t* block = static_cast<const uint8_t*>(ReadBlock(reader, size_t(count) * 2 * kGfxTextureBindingSize, 16));
            const Vector4f* colors = static_cast<const Vector4f*>(ReadBlock(reader, size_t(count) * sizeof(Vector4f), 4));
            const Vector4f* texelParams = reinterpret_cast<const Vector4f*>(block + size_t(count) * kGfxTextureBindingSize);
            GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device);
            // The validity test comes after both blocks are read. Testing earlier and leaving
            // would strand their bytes in the stream, to be taken for the next command. The cast
            // yields null for a device without the threadable interface, and the command then does
            // nothing.
            if (record->real.IsValid() && threadable != nullptr)
                threadable->SetTextureCombinersThreadable(record->real, block, texelParams, colors);
        }
        return true;
    }
    case kGfxCmd_ApplyShaderProperties:
    {
        const GfxCmdShaderProperties counts = ReadRecord<GfxCmdShaderProperties>(reader);
        // The property block is built over the two arrays just read: the property records, then
        // the 32-bit values. The const_cast is there because the records are handed over as a
        // non-const pointer.
        MaterialPropertyBlock::Property* records = static_cast<MaterialPropertyBlock::Property*>(
            const_cast<void*>(ReadBlock(reader, size_t(counts.propertyCount) * sizeof(MaterialPropertyBlock::Property), 4)));
        const uint32_t* values = static_cast<const uint32_t*>(ReadBlock(reader, size_t(counts.valueCount) * 4, 4));
        MaterialPropertyBlock block(records, counts.propertyCount, values, counts.valueCount);
        device.ApplyShaderProperties(block);
        return true;
    }
    case kGfxCmd_DestroySubProgram: device.DestroySubProgram(ReadValue<Lumaform::SubProgram*>(reader)); return true;
    case kGfxCmd_CreateConstantBuffer:
    {
        // The name is read in a statement of its own because C++ does not fix the order in which
        // arguments are evaluated. Two reads inside one call could swap name and size. Cases below
        // follow the same pattern, leaving at most the last read inside the call.
        const int32_t name = ReadValue<int32_t>(reader);
        device.CreateConstantBuffer(name, ReadValue<int32_t>(reader));
        return true;
    }

    // --- Vertex-write jobs: the real device's own job steps ---
    case kGfxCmd_WaitOnAllVertexWriteJobs:
        // The qualified name calls GfxDevice's own version and bypasses an override in the
        // device's class. A plain call would go through virtual dispatch if the method is virtual.
        device.GfxDevice::WaitOnAllVertexWriteJobs();
        reader.ReadReleaseData();
        return true;
    case kGfxCmd_WaitOnVertexWriteJob:
        // The stream carries a handle, while the device waits by table entry, so the index part is
        // taken out first.
        device.WaitOnVertexWriteJobEntry(HandleTable::IndexOf(ReadValue<uint32_t>(reader)));
        return true;
    case kGfxCmd_ScheduleVertexWriteJobs:
    {
        const VertexWriteJobFunction function = ReadValue<VertexWriteJobFunction>(reader);
        const int32_t count = ReadValue<int32_t>(reader);
        // Must precede the conversion to size_t below, where -1 would turn into an enormous block
        // size.
        if (count < 0)
            BrokenStream("vertex-write job count", count);
        const VertexWriteJobRecord* jobs =
            static_cast<const VertexWriteJobRecord*>(ReadBlock(reader, sizeof(VertexWriteJobRecord) * size_t(count), 8));
        // The records arrive with proxies in their buffer field and the block is read-only, so
        // they are copied and each copy gets the real vertex buffer. The copies also leave the
        // device call independent of the stream's memory.
        std::vector<VertexWriteJobRecord> real(jobs, jobs + count);
        for (VertexWriteJobRecord& job : real)
            job.buffer = RealBuffer<VertexBuffer>(job.buffer);
        device.GfxDevice::ScheduleVertexWriteJobs(function, real.data(), count);
        reader.ReadReleaseData();
        return true;
    }

    // --- Batching ---
    case kGfxCmd_AddBatchStats:
    case kGfxCmd_AddStaticBatchStats:
    {
        // Both commands share one payload layout, so it is read once and only the device call
        // depends on the id.
        const int32_t primitives = ReadValue<int32_t>(reader);
        const int32_t vertices = ReadValue<int32_t>(reader);
        const int32_t subMeshes = ReadValue<int32_t>(reader);
        if (id == kGfxCmd_AddBatchStats)
            device.AddBatchStats(primitives, vertices, subMeshes);
        else
            device.AddStaticBatchStats(primitives, vertices, subMeshes);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        // The declaration in the record is the client's proxy and is resolved to the real object
        // here. The topology and the limits are converted back from the types the record stores
        // them in.
        const GfxCmdBeginDynamicBatching b = ReadRecord<GfxCmdBeginDynamicBatching>(reader);
        device.BeginDynamicBatching(b.channels, b.availableChannels, b.stride,
                                    GetRealObject(static_cast<ThreadedVertexDeclaration*>(b.declaration)), int(b.maxVertices),
                                    int(b.maxIndices), GfxPrimitiveType(b.topology));
        return true;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        const GfxCmdDynamicBatchMesh& m = ReadRecord<GfxCmdDynamicBatchMesh>(reader);
        SharedMeshData* mesh = nullptr;
        // The bytes at vertexData hold a pointer to the shared mesh data, not vertices. memcpy
        // takes the pointer out without assuming alignment or breaking the aliasing rules. The
        // mesh is dereferenced without a test, so the writer must never send null here.
        memcpy(&mesh, m.vertexData, sizeof(mesh));
        device.DynamicBatchMesh(m.matrix, *mesh, m.firstVertex, m.vertexCount, m.indices, m.indexCount, m.transformType);
        // The client held the mesh data for this command.
        mesh->Release(kMemVertexData);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DynamicBatchSprites:
    {
        // Two lists follow each other, each behind its own count. For 2 sprites and 3 values the
        // stream holds 2, two pointers, 3, three values. The second count can only be found once
        // every sprite pointer has been read.
        const int32_t spriteCount = ReadValue<int32_t>(reader);
        if (spriteCount < 0)
            BrokenStream("sprite count", spriteCount);
        // Only the pointers are copied, not the sprite data, so the data they name must live until
        // this command has run.
        std::vector<const SpriteRenderData*> sprites(static_cast<size_t>(spriteCount));
        for (const SpriteRenderData*& sprite : sprites)
            sprite = ReadValue<const SpriteRenderData*>(reader);
        const int32_t valueCount = ReadValue<int32_t>(reader);
        if (valueCount < 0)
            BrokenStream("sprite value count", valueCount);
        std::vector<uint32_t> values(static_cast<size_t>(valueCount));
        for (uint32_t& value : values)
            value = ReadValue<uint32_t>(reader);
        device.DynamicBatchSprites(sprites.data(), spriteCount, values.data(), valueCount);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DynamicBatchMeshIndexed:
    {
        const GfxCmdDynamicBatchMeshIndexed& m = ReadRecord<GfxCmdDynamicBatchMeshIndexed>(reader);
        device.DynamicBatchMeshIndexed(m.matrix, m.vertices, m.vertexCount, m.indices, m.indexCount, m.color);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_EndDynamicBatching:
        // The argument is read before the call and the release follows it, so this value must be
        // the whole payload.
        device.EndDynamicBatching(ReadValue<uint32_t>(reader));
        reader.ReadReleaseData();
        return true;
    case kGfxCmd_IncrementSetPassCount: device.IncrementSetPassCount(); return true;
    case kGfxCmd_ReleaseSharedMeshData: device.ReleaseSharedMeshData(ReadValue<SharedMeshData*>(reader)); return true;
    case kGfxCmd_ReleaseSharedTextureData: device.ReleaseSharedTextureData(ReadValue<SharedTextureData*>(reader)); return true;

    // --- GPU skinning ---
    case kGfxCmd_CreateGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = ReadValue<ThreadedGPUSkinPoseBuffer*>(reader);
        // The client already holds the proxy, and only its real pointer is filled in here.
        // Commands that use the proxy come later in the stream and therefore find the pointer set.
        proxy->real = device.CreateGPUSkinPoseBuffer();
        return true;
    }
    case kGfxCmd_DeleteGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = ReadValue<ThreadedGPUSkinPoseBuffer*>(reader);
        // The proxy goes away whether or not the device ever made a buffer for it. It is freed on
        // this side of the stream because commands written earlier may still have needed it until
        // now.
        if (proxy->real != nullptr)
            device.DeleteGPUSkinPoseBuffer(proxy->real);
        QuarnDelete(proxy, kMemGfxThread);
        return true;
    }
    case kGfxCmd_UpdateSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = ReadValue<ThreadedGPUSkinPoseBuffer*>(reader);
        const int32_t boneCount = ReadValue<int32_t>(reader);
        if (boneCount < 0)
            BrokenStream("bone count", boneCount);
        // The block's size is derived from the bone count, one Matrix4x4f for each, so 30 bones
        // mean 30 * sizeof(Matrix4x4f) bytes. The writer must send exactly that many.
        const void* bones = ReadDataBlock(reader, uint32_t(size_t(boneCount) * sizeof(Matrix4x4f)), false);
        device.UpdateSkinPoseBuffer(proxy->real, static_cast<const Matrix4x4f*>(bones), boneCount);
        return true;
    }
    case kGfxCmd_SkinOnGPU:
    {
        // Taken by value because the source's buffer field is overwritten with the real buffer on
        // the next line; the record itself stays as it was written.
        GfxCmdSkinOnGPU s = ReadRecord<GfxCmdSkinOnGPU>(reader);
        s.source.buffer = RealBuffer<VertexBuffer>(s.source.buffer);
        GPUSkinPoseBuffer* poses = s.poses != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(s.poses)->real : nullptr;
        // Influences, destination and poses may each be null and reach the device as null. Only
        // bit 0 of flush counts: 1 and 3 both ask for a flush, 2 does not.
        device.SkinOnGPU(s.source, RealBuffer<VertexBuffer>(s.influences), poses, RealBuffer<VertexBuffer>(s.destination),
                         s.vertexCount, s.bonesPerVertex, s.channelMask, (s.flush & 1u) != 0);
        reader.ReadReleaseData();
        return true;
    }

    // --- Surfaces and textures ---
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        const GfxCmdResolveDepth& r = ReadRecord<GfxCmdResolveDepth>(reader);
        // Either surface may be null in the record and then arrives as a default handle.
        device.ResolveDepthIntoTexture(RealSurface(r.color), RealSurface(r.depth));
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_ConfigureRenderSurface:
    {
        const GfxCmdConfigureSurface& c = ReadRecord<GfxCmdConfigureSurface>(reader);
        // The third value is not carried; the back ends ignore the operation.
        device.ConfigureRenderSurface(RealSurface(c.surface), c.a, c.b, 0);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_RegisterNativeTexture:
    {
        const GfxCmdRegisterNativeTexture& r = ReadRecord<GfxCmdRegisterNativeTexture>(reader);
        device.RegisterNativeTexture(r.texture, intptr_t(r.nativeTexture));
        return true;
    }
    case kGfxCmd_UnregisterNativeTexture: device.UnregisterNativeTexture(ReadValue<TextureID>(reader)); return true;
    case kGfxCmd_UploadTextureCube:
    case kGfxCmd_UploadTexture3D:
    {
        const GfxCmdUploadTextureVolume u = ReadRecord<GfxCmdUploadTextureVolume>(reader);
        const bool cube = id == kGfxCmd_UploadTextureCube;
        // The two commands share a record but not the meaning of its values: the flags sit at
        // index 4 for a cube and at index 5 for a 3D texture. Bit 0 of the flags says that the
        // data is carried by reference, so reading the wrong index would misread the block that
        // follows.
        const uint32_t uploadFlags = uint32_t(cube ? u.values[4] : u.values[5]);
        const uint8_t* data = static_cast<const uint8_t*>(ReadDataBlock(reader, uint32_t(u.dataSize), (uploadFlags & 1u) != 0));
        // Points into the local copy of the record, so the values do not depend on the reader
        // after the data block has been read.
        const int32_t* v = u.values;
        if (cube)
            device.UploadTextureCube(u.texture, data, size_t(u.dataSize), v[0], v[1], v[2], v[3], uint32_t(v[4]), v[5]);
        else
            device.UploadTexture3D(u.texture, data, size_t(u.dataSize), v[0], v[1], v[2], v[3], v[4], uint32_t(v[5]));
        reader.ReadReleaseData();
        // Emptied only after the device call, so that bytes held in the temporary buffer last
        // through the upload. A big texture also does not leave the buffer at its size.
        m_TempBuffer.clear_dealloc();
        return true;
    }
    case kGfxCmd_GetTextureUploadInfo:
    {
        const GfxCmdGetTextureUploadInfo g = ReadRecord<GfxCmdGetTextureUploadInfo>(reader);
        // The device writes both answers straight into the memory that reply points to, which must
        // hold at least two entries and outlive the command.
        device.GetTextureUploadInfo(int(g.width), g.values[0], g.values[1], g.values[2], g.values[3], g.values[4], &g.reply[0],
                                    &g.reply[1]);
        reader.ReadReleaseData();
        // Signalled last, once the answers are in place, because the thread in WaitForSignal may
        // go on at once and read them. Each reply command must signal exactly once: a missing
        // signal leaves the waiter blocked, and an extra one lets a later wait return before its
        // own answer exists.
        m_ReplySemaphore.Signal();
        return true;
    }
    case kGfxCmd_UploadTextureArray:
    {
        const GfxCmdUploadTextureArray u = ReadRecord<GfxCmdUploadTextureArray>(reader);
        // With a size of 0 no block is read and the device gets null, so the writer must not send
        // a block in that case either. Array data is read as carried in the stream, never by
        // reference.
        const uint8_t* data =
            u.dataSize != 0 ? static_cast<const uint8_t*>(ReadDataBlock(reader, uint32_t(u.dataSize), false)) : nullptr;
        device.UploadTextureArray(u.texture, u.width, u.height, u.depth, data, size_t(u.dataSize), u.format);
        reader.ReadReleaseData();
        m_TempBuffer.clear_dealloc();
        return true;
    }
    case kGfxCmd_ReadbackImage:
    {
        // The image and the reply are the client's own objects, used through pointers while the
        // client waits. The result is stored as 1 or 0 before the signal; afterwards neither
        // pointer may be touched.
        const GfxCmdReadbackImage r = ReadRecord<GfxCmdReadbackImage>(reader);
        *r.reply = device.ReadbackImage(*r.image, r.x, r.y, r.width, r.height, r.destX, r.destY) ? 1 : 0;
        m_ReplySemaphore.Signal();
        return true;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GfxCmdGrabIntoRenderTexture& g = ReadRecord<GfxCmdGrabIntoRenderTexture>(reader);
        device.GrabIntoRenderTexture(RealSurface(g.color), RealSurface(g.depth), g.x, g.y, g.width, g.height);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetExternalContext:
        device.SetExternalContext(ReadValue<void*>(reader));
        // No value is returned here. The signal only tells the waiting thread that the context
        // call is over.
        m_ReplySemaphore.Signal();
        return true;
    case kGfxCmd_SetGpuProgramName:
    {
        // The header gives the length of the name that follows it as a separate block, so the two
        // must be read in this order.
        const GfxCmdNameHeader& header = ReadRecord<GfxCmdNameHeader>(reader);
        const char* name = static_cast<const char*>(ReadBlock(reader, header.length, 4));
        device.SetGpuProgramName(reinterpret_cast<GpuProgram*>(header.object), name);
        return true;
    }

    // --- Plugins and stereo ---
    case kGfxCmd_InsertPluginEvent: device.InsertPluginEvent(ReadValue<int32_t>(reader)); return true;
    case kGfxCmd_SetStereoTarget: device.SetStereoTarget(ReadValue<int32_t>(reader)); return true;
    case kGfxCmd_SetStereoParamA: device.SetStereoParamA(ReadValue<int32_t>(reader)); return true;
    case kGfxCmd_SetStereoParamB: device.SetStereoParamB(ReadValue<int32_t>(reader)); return true;
    case kGfxCmd_SetStereoParamC: device.SetStereoParamC(ReadValue<int32_t>(reader)); return true;

    // --- Compute ---
    case kGfxCmd_SetComputeBufferData:
    {
        const ComputeBufferID buffer = ReadValue<ComputeBufferID>(reader);
        // Sizes travel as 64 bits and are narrowed to size_t here, which keeps the payload layout
        // the same whatever the width of size_t.
        const size_t size = size_t(ReadValue<uint64_t>(reader));
        const uint8_t* data = ReadStreamingIntoTemp(reader, size);
        device.SetComputeBufferData(buffer, data, size);
        return true;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const GfxCmdGetComputeBufferData g = ReadRecord<GfxCmdGetComputeBufferData>(reader);
        // The device writes directly into the client's destination, which must have room for size
        // bytes and stay alive until the signal below.
        device.GetComputeBufferData(g.buffer, g.destination, size_t(g.size));
        reader.ReadReleaseData();
        m_ReplySemaphore.Signal();
        return true;
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        const ComputeBufferID source = ReadValue<ComputeBufferID>(reader);
        const ComputeBufferID destination = ReadValue<ComputeBufferID>(reader);
        device.CopyComputeBufferCount(source, destination, ReadValue<uint32_t>(reader));
        return true;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        // The index has to be read first, on its own, since the target follows it in the stream.
        const int32_t index = ReadValue<int32_t>(reader);
        device.SetRandomWriteTargetTexture(index, ReadValue<TextureID>(reader));
        return true;
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const int32_t index = ReadValue<int32_t>(reader);
        device.SetRandomWriteTargetBuffer(index, ReadValue<ComputeBufferID>(reader));
        return true;
    }
    case kGfxCmd_ClearRandomWriteTargets: device.ClearRandomWriteTargets(); return true;
    case kGfxCmd_CreateComputeProgram:
    {
        ThreadedComputeProgram* handle = ReadValue<ThreadedComputeProgram*>(reader);
        const size_t size = size_t(ReadValue<uint64_t>(reader));
        // The code lies in the shared temporary buffer, so it is good only for this one call. The
        // handle then receives the real program, which later dispatches look up through it.
        const uint8_t* code = ReadStreamingIntoTemp(reader, size);
        handle->real = device.CreateComputeProgram(code, size);
        return true;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        ThreadedComputeProgram* handle = ReadValue<ThreadedComputeProgram*>(reader);
        // The real program is destroyed first, since its handle is stored in the proxy that the
        // next line frees.
        device.DestroyComputeProgram(handle->real);
        QuarnDelete(handle, kMemGfxThread);
        return true;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    {
        const int count = ReadTableCount(reader, kGfxMaxComputeEntries);
        ThreadedConstantBuffer* handles[kGfxMaxComputeEntries] = {};
        uint32_t sizes[kGfxMaxComputeEntries] = {};
        for (int i = 0; i < count; ++i)
        {
            // The stream carries only the proxies; the size of each buffer comes from its proxy.
            // No entry may be null, as each is dereferenced at once.
            handles[i] = ReadValue<ThreadedConstantBuffer*>(reader);
            sizes[i] = handles[i]->size;
        }
        ConstantBufferHandle results[kGfxMaxComputeEntries] = {};
        // The device creates the buffers in one call and answers in an array, so a second pass
        // hands the results back to the proxies by the same index.
        device.CreateComputeConstantBuffers(count, sizes, results);
        for (int i = 0; i < count; ++i)
            handles[i]->real = results[i];
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        const int count = ReadTableCount(reader, kGfxMaxComputeEntries);
        ConstantBufferHandle real[kGfxMaxComputeEntries] = {};
        for (int i = 0; i < count; ++i)
        {
            // A null entry keeps its place with a default handle, so the count still matches. For
            // entries A, null, B the device gets three handles, the middle one default. The real
            // handle is copied out before the proxy is deleted.
            if (ThreadedConstantBuffer* handle = ReadValue<ThreadedConstantBuffer*>(reader))
            {
                real[i] = handle->real;
                QuarnDelete(handle, kMemGfxThread);
            }
        }
        device.DestroyComputeConstantBuffers(count, real);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        const ComputeBufferID buffer = ReadValue<ComputeBufferID>(reader);
        const uint64_t count = ReadValue<uint64_t>(reader);
        const uint64_t stride = ReadValue<uint64_t>(reader);
        device.CreateComputeBuffer(buffer, size_t(count), size_t(stride), ReadValue<uint32_t>(reader));
        return true;
    }
    case kGfxCmd_DestroyComputeBuffer: device.DestroyComputeBuffer(ReadValue<ComputeBufferID>(reader)); return true;
    case kGfxCmd_UpdateComputeResources:
    {
        const int count = ReadTableCount(reader, kGfxMaxComputeEntries);
        const uint32_t dirtyMask = ReadValue<uint32_t>(reader);
        ConstantBufferHandle real[kGfxMaxComputeEntries] = {};
        uint32_t sizes[kGfxMaxComputeEntries] = {};
        uint32_t offsets[kGfxMaxComputeEntries] = {};
        int32_t bindPoints[kGfxMaxComputeEntries] = {};
        for (int i = 0; i < count; ++i)
        {
            // A null proxy leaves a default handle, but its size, offset and bind point are still
            // in the stream and must be read, or the next entry would start in the wrong place.
            if (const ThreadedConstantBuffer* handle = ReadValue<const ThreadedConstantBuffer*>(reader))
                real[i] = handle->real;
            sizes[i] = ReadValue<uint32_t>(reader);
            offsets[i] = ReadValue<uint32_t>(reader);
            bindPoints[i] = ReadValue<int32_t>(reader);
        }
        const size_t size = size_t(ReadValue<uint64_t>(reader));
        ComputeConstantBufferData data;
        // The contents of all the buffers come as one block after the table. It sits in the
        // temporary buffer, and the three tables are local arrays, so the whole description ends
        // with this case.
        data.data = ReadStreamingIntoTemp(reader, size);
        data.sizes = sizes;
        data.offsets = offsets;
        data.bindPoints = bindPoints;
        device.UpdateComputeResources(count, real, dirtyMask, data);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_ComputeReservedHook: device.ComputeReservedHook(RealProgram(ReadValue<const void*>(reader))); return true;
    case kGfxCmd_BindComputeImages:
    {
        // Fixed arrays on the stack: only the first count entries of each are filled, and the
        // bindings built below pass the counts along so that the rest is not looked at.
        ComputeResourceBindings::Texture textures[kGfxMaxComputeEntries];
        ComputeResourceBindings::Buffer buffers[kGfxMaxComputeEntries];
        ComputeResourceBindings::RandomWrite randomWrites[kGfxMaxComputeEntries];
        const int textureCount = ReadTableCount(reader, kGfxMaxComputeEntries);
        for (int i = 0; i < textureCount; ++i)
        {
            textures[i].texture = ReadValue<TextureID>(reader);
            textures[i].unit = ReadValue<int32_t>(reader);
            textures[i].samplerKind = ReadValue<int32_t>(reader);
        }
        const int dimensionCount = ReadTableCount(reader, kGfxMaxComputeEntries);
        // Dimensions come in a second list, apart from the textures they belong to, and are
        // matched by index. With 3 textures and 2 dimensions the third texture would have none, so
        // unequal counts end the process.
        if (dimensionCount != textureCount)
            BrokenStream("texture dimension count", dimensionCount);
        for (int i = 0; i < dimensionCount; ++i)
            textures[i].dimension = ReadValue<int32_t>(reader);
        const int bufferCount = ReadTableCount(reader, kGfxMaxComputeEntries);
        for (int i = 0; i < bufferCount; ++i)
        {
            buffers[i].buffer = ReadValue<ComputeBufferID>(reader);
            buffers[i].binding = ReadValue<int32_t>(reader);
            buffers[i].counterPoint = ReadValue<int32_t>(reader);
        }
        const int randomWriteCount = ReadTableCount(reader, kGfxMaxComputeEntries);
        for (int i = 0; i < randomWriteCount; ++i)
        {
            // Each entry carries both a texture and a buffer id, and both are passed on as they
            // come; the choice between them is not made here.
            randomWrites[i].texture = ReadValue<TextureID>(reader);
            randomWrites[i].buffer = ReadValue<ComputeBufferID>(reader);
            randomWrites[i].binding = ReadValue<int32_t>(reader);
            randomWrites[i].counterPoint = ReadValue<int32_t>(reader);
            // The fifth value of the entry is read and dropped. Without this read the next entry's
            // texture would be taken from it.
            ReadValue<int32_t>(reader);
        }
        ComputeResourceBindings bindings;
        bindings.textures = textures;
        bindings.textureCount = textureCount;
        bindings.buffers = buffers;
        bindings.bufferCount = bufferCount;
        bindings.randomWrites = randomWrites;
        bindings.randomWriteCount = randomWriteCount;
        // The bindings point at the local arrays above, which last only until this case returns.
        device.BindComputeImages(bindings);
        reader.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DispatchComputeProgram:
    {
        // A null program pointer gives a default program handle, and the three group counts are
        // still read, so the reader ends in the right place either way.
        const ComputeProgramHandle program = RealProgram(ReadValue<const void*>(reader));
        const int32_t x = ReadValue<int32_t>(reader);
        const int32_t y = ReadValue<int32_t>(reader);
        device.DispatchComputeProgram(program, x, y, ReadValue<int32_t>(reader));
        return true;
    }
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        // The topology travels as a 32-bit integer and is cast back without a range check, so the
        // writer must send a valid GfxPrimitiveType.
        const GfxPrimitiveType topology = GfxPrimitiveType(ReadValue<int32_t>(reader));
        const ComputeBufferID arguments = ReadValue<ComputeBufferID>(reader);
        device.DrawNullGeometryIndirect(topology, arguments, ReadValue<uint32_t>(reader));
        return true;
    }
    // Nothing has been read for such an id, so the reader still stands at the start of its payload
    // when the caller gets false.
    default: return false;
    }
}
