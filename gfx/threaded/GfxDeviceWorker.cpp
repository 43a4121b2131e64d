/*
 * Owns the real graphics device and runs the commands the client wrote, usually on its own thread.
 * Run reads an id from m_CurrentReader, and Execute reads that command's payload, swaps client
 * records for real objects and calls the device. A display list call points m_CurrentReader at the
 * list's bytes until its end command, so nested lists form a stack above the live stream.
 * Semaphores, a fence counter and a locked copy of the statistics carry results back. Each handler
 * must consume exactly its own payload, or the next id is read from the wrong place.
 */
#include "gfx/threaded/GfxDeviceWorker.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/threaded/GfxCommandStream.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/ThreadedDisplayList.h"
#include "gfx/threaded/ThreadedResources.h"
#include <cstdlib>
#include <string>
#include <new>

namespace
{
// The id of the most recently dispatched command, for the unknown-command
// message. Only the worker thread (or the thread running a list at once)
// dispatches.
thread_local int gLastCommand = 0;

// Rejects ids outside the command range and the gaps inside it, before any payload is read.
// Passing does not promise a case in Execute: an id that finds none there goes to
// ExecuteResourceCommand, and is reported if that declines it.
bool IsKnownCommandId(uint32_t id)
{
    if (id < kGfxCmd_First || id > kGfxCmd_Last)
        return false;
    switch (id)
    {
    case 10002: case 10008: case 10083: case 10104: case 10157: case 10158: return false;
    default: break;
    }
    // Two blocks of ids are gaps as well, with both ends included: 10121 and 10126 are rejected,
    // while 10127 and 10128 between the blocks pass this test.
    return !(id >= 10121 && id <= 10126) && !(id >= 10129 && id <= 10137);
}

template<class T>
T ReadValue(StreamRingBuffer& reader)
{
    return reader.ReadValueType<T>();
}

// Consumes four bytes, matching the 32-bit word the client writes for a flag.
bool ReadBool(StreamRingBuffer& reader) { return reader.ReadValueType<uint32_t>() != 0; }

// Hands out a reference to the record instead of a copy, so it may be used until the handler
// releases the data. Handlers that release or read further before they are done with the record
// copy it into a local value.
template<class T>
const T& ReadRecord(StreamRingBuffer& reader)
{
    const T* record = ReadGfxRecord<T>(reader);
    if (record == nullptr)
        abort();   // StreamRingBuffer reported why; nothing after it can be read.
    return *record;
}

// Turns the proxy address a command carries into the device's buffer, and null into null. The
// argument is untyped, so the caller must name the right buffer type. The real pointer is read
// here, on the executing thread, after the create command has filled it in.
template<class Buffer>
Buffer* RealBuffer(const void* proxy)
{
    return proxy != nullptr ? static_cast<const ThreadedBuffer<Buffer>*>(proxy)->real : nullptr;
}

// An empty handle comes back as an empty handle, which SetRenderTargets uses to fall back to the
// back buffer.
RenderSurfaceHandle RealSurface(const RenderSurfaceHandle& record)
{
    return record.object != nullptr ? static_cast<ThreadedRenderSurface*>(record.object)->real : RenderSurfaceHandle();
}
}

// Prepares one reader and one list slot per nesting level, so levelCount is the deepest nesting of
// display lists. Reading starts on the live stream, at depth 0.
GfxDeviceWorker::GfxDeviceWorker(int levelCount, StreamRingBuffer* liveStream)
    : m_TempBuffer(kMemDynamicArray), m_RealDevice(nullptr), m_Thread(nullptr), m_CurrentReader(liveStream),
      m_LiveStream(liveStream), m_Depth(0), m_Count(levelCount), m_PassedFence(0), m_Quit(false)
{
    m_PresentSemaphore.Create();
    m_FenceSemaphore.Create();
    m_ReplySemaphore.Create();
    m_Readers = static_cast<StreamRingBuffer*>(QUARN_MALLOC_ALIGNED(kMemGfxThread, sizeof(StreamRingBuffer) * m_Count, 64));
    // The array is raw aligned memory, so the readers are constructed in place. The destructor
    // accordingly destroys them one by one before freeing the block.
    for (int i = 0; i < m_Count; ++i)
        new (&m_Readers[i]) StreamRingBuffer();
    m_DisplayLists = static_cast<ThreadedDisplayList**>(QUARN_MALLOC(kMemGfxThread, sizeof(ThreadedDisplayList*) * m_Count));
    for (int i = 0; i < m_Count; ++i)
        m_DisplayLists[i] = nullptr;
}

// Ends the thread first, then destroys the device, then the readers and semaphores the thread was
// using. The wait ends when Run returns, which happens once the quit command has set m_Quit.
GfxDeviceWorker::~GfxDeviceWorker()
{
    // Remembered now because m_Thread is cleared before the answer is needed. Without a worker
    // thread Startup never released the device, so there is no ownership to take back.
    const bool threadRan = m_Thread != nullptr;
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        QuarnDelete(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        if (threadRan)
            m_RealDevice->AcquireThreadOwnership();
        // Registered again so that the calling thread is the device thread
        // and this worker's own device is the one destroyed.
        SetRealGfxDevice(m_RealDevice);
        DestroyRealGfxDevice();
        m_RealDevice = nullptr;
    }
    for (int i = 0; i < m_Count; ++i)
        m_Readers[i].~StreamRingBuffer();
    QUARN_FREE(kMemGfxThread, m_Readers);
    QUARN_FREE(kMemGfxThread, m_DisplayLists);
    m_PresentSemaphore.Destroy();
    m_FenceSemaphore.Destroy();
    m_ReplySemaphore.Destroy();
}

// Creates the device and, if asked, the thread that runs it. Returns null without storing anything
// when creation fails. Without a thread the calling thread keeps ownership and uses the returned
// device itself.
GfxDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool startThread, bool deviceOption)
{
    GfxDevice* device = CreateRealGfxDeviceWithFactory(renderer, deviceOption);
    if (device == nullptr)
        return nullptr;
    // Has to be set before the thread runs, since ThreadEntry reads it at once.
    m_RealDevice = device;
    SetRealGfxDevice(device);
    if (!startThread)
        return device;

    m_Thread = QuarnNew<Thread>(kMemGfxThread);
    m_Thread->SetName("QuarnGfxDeviceWorker");
    // The worker thread takes the device over.
    device->ReleaseThreadOwnership();
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessor());
    m_Thread->SetPriority(GetThreadPriority());
    return device;
}

// Brackets the command loop with ownership of the device: taken before the first command, given up
// after the last, so the destructor can take it on another thread.
void* GfxDeviceWorker::ThreadEntry(void* data)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(data);
    worker->m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThread(Thread::GetCurrentThreadID());
    // The hook runs after ownership and the thread id are in place and before the first command.
    // Devices that do not implement GfxThreadableDevice go without it.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(worker->m_RealDevice))
        threadable->OnWorkerThreadStarted();
    worker->Run();
    // The device goes back to the thread that destroys the worker.
    worker->m_RealDevice->ReleaseThreadOwnership();
    return nullptr;
}

void GfxDeviceWorker::Run()
{
    // m_CurrentReader is looked up again for each command, because a command may have opened or
    // closed a display list. The quit flag is tested between commands, so the quit command itself
    // always finishes.
    while (!m_Quit)
        RunCommand(*m_CurrentReader);
}

void GfxDeviceWorker::RunCommand(StreamRingBuffer& reader)
{
    const uint32_t id = reader.ReadValueType<uint32_t>();
    if (!IsKnownCommandId(id))
        HandleUnknownCommand(gLastCommand, int(id), reader);
    else
        Execute(id, reader);
    // Updated after execution, so an error raised while a command runs reports the one before it
    // as the last command.
    gLastCommand = int(id);
}

void GfxDeviceWorker::HandleUnknownCommand(int lastCommand, int id, StreamRingBuffer&)
{
    ReportError(LogModeError, 1848, "Gfx command not handled: %d (Last command: %d)", id, lastCommand);
    // The payload's layout is unknown: reading on would call the device with
    // whatever bytes follow.
    abort();
}

// Ends the process, so callers have no recovery path after it and rely on it not returning.
void GfxDeviceWorker::BrokenStream(const char* what, int value)
{
    ReportError(LogModeError, __LINE__, "Gfx command stream broken: %s %d (Last command: %d)", what, value, gLastCommand);
    abort();
}

// Returns size bytes of payload by one of three routes: an address taken from the stream, a copy
// gathered in m_TempBuffer, or a pointer into the stream. Each route may release what was read
// before, so callers copy their record by value first. The choice has to agree with how the client
// wrote the block.
const void* GfxDeviceWorker::ReadDataBlock(StreamRingBuffer& reader, uint32_t size, bool byReference)
{
    if (byReference)
    {
        // Only the address is in the stream, so the memory behind it has to stay valid until the
        // device has used it. The size is not needed on this route.
        const void* address = reader.ReadValueType<const void*>();
        reader.ReadReleaseData();
        return address;
    }
    // A block above the inline limit arrives in chunks and has to be gathered in one piece. Inside
    // a display list, at depth above 0, the bytes are already complete in the list, so even large
    // blocks are read in place.
    if (size > reader.GetMaxInlineSize() && m_Depth == 0)
    {
        m_TempBuffer.resize_uninitialized(size);
        reader.ReadStreamingData(m_TempBuffer.data(), size, kGfxStreamingAlignment, kGfxStreamingChunkSize);
        // Stays valid until the buffer is next resized or cleared, so the caller must finish with
        // it before reading another large block.
        return m_TempBuffer.data();
    }
    // The release covers what was read earlier, not the block fetched next, which stays readable
    // for the caller.
    reader.ReadReleaseData();
    return reader.GetReadDataPointer(size, 4);
}

// Blocks the calling thread until the worker has passed the given fence.
void GfxDeviceWorker::WaitForCPUFence(uint32_t fence)
{
    // The signed difference keeps the order right when the counter wraps. With fence 5 and 3
    // passed it is 2, so the caller waits; with fence 1 and 0xFFFFFFFF passed it is again 2.
    // Fences must be less than half the 32-bit range apart. The loop tests again after each wake,
    // since a signal may belong to an earlier fence.
    while (int32_t(fence - m_PassedFence.load(std::memory_order_acquire)) > 0)
        m_FenceSemaphore.WaitForSignal();
}

// Copies the figures published by the last kGfxCmd_SynchronizeStats, so they can be older than
// what the device is counting now. The lock keeps that command from changing them halfway through
// the copy.
void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& out)
{
    Mutex::AutoLock lock(m_StatsLock);
    out.CopyDrawStatsFrom(m_PublishedStats);
}

// Runs a whole list on the calling thread before returning. The reference taken here is dropped
// when the list's end command closes its level. The loop runs until depth 0, so lists called from
// within this one are finished too, and it is meant to start with no list open.
void GfxDeviceWorker::CallImmediate(ThreadedDisplayList* list)
{
    list->AddRef();
    OpenDisplayListLevel(list);
    while (m_Depth > 0)
        RunCommand(*m_CurrentReader);
}

// Pushes a list: its bytes become the source of the next command. The caller must already hold a
// reference for this level, because closing the level releases one.
void GfxDeviceWorker::OpenDisplayListLevel(ThreadedDisplayList* list)
{
    // m_Depth is the index of the next free level, so it must be below m_Count. With two levels,
    // depths 0 and 1 can be opened and a third nested list stops the process here.
    if (m_Depth >= m_Count)
        BrokenStream("display lists nested deeper than", m_Count);
    m_DisplayLists[m_Depth] = list;
    StreamRingBuffer& level = m_Readers[m_Depth];
    level.CreateReadOnly(list->GetCommands().GetBytes().data(), list->GetCommands().GetBytes().size());
    m_CurrentReader = &level;
    ++m_Depth;
}

// Pops the innermost list and resumes its caller exactly where that reader stopped.
void GfxDeviceWorker::CloseDisplayListLevel()
{
    if (m_Depth <= 0)
        BrokenStream("end of a display list outside a list, depth", m_Depth);
    --m_Depth;
    ThreadedDisplayList* list = m_DisplayLists[m_Depth];
    m_DisplayLists[m_Depth] = nullptr;
    // Closing the outermost list returns to the live stream. Going from depth 2 to 1 returns to
    // m_Readers[0], the list that made the call.
    m_CurrentReader = m_Depth == 0 ? m_LiveStream : &m_Readers[m_Depth - 1];
    // Released last, once no reader in use points at the list's bytes, since this may be the final
    // reference.
    list->Release();
}

// Carries out a buffer write that the client collected: the data is in the stream, and mapping,
// copying and unmapping all happen here.
void GfxDeviceWorker::ExecuteEndWrite(StreamRingBuffer& reader, bool indices)
{
    const GfxCmdEndWriteBuffer record = ReadRecord<GfxCmdEndWriteBuffer>(reader);
    // Read before the checks below, so that a rejected write still leaves the stream at the next
    // command.
    const void* data = ReadDataBlock(reader, uint32_t(record.size), false);
    GfxDevice& device = *m_RealDevice;
    GfxBuffer* buffer = indices ? static_cast<GfxBuffer*>(RealBuffer<IndexBuffer>(record.buffer))
                                : static_cast<GfxBuffer*>(RealBuffer<VertexBuffer>(record.buffer));
    const size_t bufferSize = buffer != nullptr ? buffer->GetBufferSize() : 0;
    // Offset and size are first compared alone, so a huge value is caught without relying on the
    // sum. For a buffer of 100 bytes, offset 70 with size 30 is accepted, and offset 80 with size
    // 30 is refused because 110 exceeds 100.
    if (buffer == nullptr || bufferSize < record.offset || bufferSize < record.size || bufferSize < record.offset + record.size)
    {
        if (indices)
            ReportError(LogModeError, 1394, "Illegal offset/size in BeginWriteIndices()");
        else
            ReportError(LogModeError, 1436, "Illegal offset/size in BeginWriteVertices()");
        return;
    }
    if (indices)
    {
        IndexBuffer* ib = static_cast<IndexBuffer*>(buffer);
        // When the device returns no mapping the write is skipped, and no matching end call is
        // made.
        if (void* mapped = device.BeginWriteIndices(ib, record.offset, record.size))
        {
            memcpy(mapped, data, record.size);
            device.EndWriteIndices(ib, record.size);
        }
    }
    else
    {
        VertexBuffer* vb = static_cast<VertexBuffer*>(buffer);
        if (void* mapped = device.BeginWriteVertices(vb, record.offset, record.size))
        {
            memcpy(mapped, data, record.size);
            device.EndWriteVertices(vb, record.size);
        }
    }
}

// Decodes one command and calls the device. Each case reads its values in the order the client
// wrote them. References and pointers into the stream may be used until ReadReleaseData, so a
// release follows the device call wherever the call still reads them.
void GfxDeviceWorker::Execute(uint32_t id, StreamRingBuffer& reader)
{
    GfxDevice& device = *m_RealDevice;
    switch (id)
    {
    // --- State ---
    case kGfxCmd_InvalidateState: device.InvalidateState(); break;
    case kGfxCmd_SetDeviceIntParam: device.SetDeviceIntParam(ReadValue<int32_t>(reader)); break;
    case kGfxCmd_Clear:
    {
        // Used in place, so the release has to wait until Clear has returned.
        const GfxCmdClear& clear = ReadRecord<GfxCmdClear>(reader);
        device.Clear(clear.clearFlags, clear.color, clear.depth, clear.stencil);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetUserBackfaceMode: device.SetUserBackfaceMode(ReadBool(reader)); break;
    case kGfxCmd_SetForceCullMode: device.SetForceCullMode(ReadValue<int32_t>(reader)); break;
    case kGfxCmd_SetInvertProjectionMatrix: device.SetInvertProjectionMatrix(ReadBool(reader)); break;
    case kGfxCmd_BlendBarrier: device.BlendBarrier(); break;
    case kGfxCmd_CreateBlendState:
    {
        ThreadedBlendState* record = ReadValue<ThreadedBlendState*>(reader);
        // Fills in the real half of the record the client has already handed out. The description
        // comes from the record, not from the stream, so the record must still be unchanged and
        // alive.
        record->real = device.CreateBlendState(record->description.sourceState);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        ThreadedDepthState* record = ReadValue<ThreadedDepthState*>(reader);
        record->real = device.CreateDepthState(record->description.sourceState);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        ThreadedStencilState* record = ReadValue<ThreadedStencilState*>(reader);
        record->real = device.CreateStencilState(record->description.sourceState);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        ThreadedRasterState* record = ReadValue<ThreadedRasterState*>(reader);
        record->real = device.CreateRasterState(record->description.sourceState);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        const ThreadedBlendState* record = ReadValue<const ThreadedBlendState*>(reader);
        const float alphaRef = ReadValue<float>(reader);
        // The real object is looked up at this point, after any earlier create command in the
        // stream has set it.
        device.SetBlendState(GetRealObject(record), alphaRef);
        break;
    }
    case kGfxCmd_SetDepthState: device.SetDepthState(GetRealObject(ReadValue<const ThreadedDepthState*>(reader))); break;
    case kGfxCmd_SetStencilState:
    {
        const ThreadedStencilState* record = ReadValue<const ThreadedStencilState*>(reader);
        // Read into a local so that the order is fixed: record first, then reference.
        const int32_t ref = ReadValue<int32_t>(reader);
        device.SetStencilState(GetRealObject(record), ref);
        break;
    }
    case kGfxCmd_SetRasterState: device.SetRasterState(GetRealObject(ReadValue<const ThreadedRasterState*>(reader))); break;
    case kGfxCmd_SetWireframe: device.SetWireframe(ReadBool(reader)); break;
    case kGfxCmd_SetWorldMatrix: device.SetWorldMatrix(ReadRecord<Matrix4x4f>(reader)); break;
    case kGfxCmd_SetViewMatrix: device.SetViewMatrix(ReadRecord<Matrix4x4f>(reader)); break;
    case kGfxCmd_SetProjectionMatrix: device.SetProjectionMatrix(ReadRecord<Matrix4x4f>(reader)); break;
    case kGfxCmd_SetLODFade: device.SetLODFade(ReadValue<float>(reader)); break;
    case kGfxCmd_SetScaleOffsetVector: device.SetScaleOffsetVector(ReadRecord<Vector4f>(reader)); break;
    case kGfxCmd_SetInvertFrontFace:
        // Only byte 0 carries the flag.
        device.SetInvertFrontFace((ReadValue<uint32_t>(reader) & 0xFFu) != 0);
        break;
    case kGfxCmd_SetStateFlags:
    {
        const GfxCmdStateFlags& flags = ReadRecord<GfxCmdStateFlags>(reader);
        // The flags arrive as single bytes and become bool here; colorMaterial is passed on as a
        // number.
        device.SetStateFlags(flags.lighting != 0, flags.separateSpecular != 0, flags.colorMaterial);
        break;
    }
    case kGfxCmd_SetMaterial: device.SetMaterial(ReadRecord<GfxMaterialParams>(reader)); break;
    case kGfxCmd_SetColor: device.SetColor(ReadRecord<ColorRGBAf>(reader)); break;
    case kGfxCmd_SetViewport: device.SetViewport(ReadRecord<RectInt>(reader)); break;
    case kGfxCmd_SetScissorRect: device.SetScissorRect(ReadRecord<RectInt>(reader)); break;
    case kGfxCmd_DisableScissor: device.DisableScissor(); break;
    case kGfxCmd_SetTexture:
    {
        // Textures travel as values that go straight to the device. There is no record to
        // translate, unlike surfaces and buffers.
        const GfxCmdSetTexture& t = ReadRecord<GfxCmdSetTexture>(reader);
        device.SetTexture(ShaderType(t.stage), t.unit, t.samplerUnit, t.texture, t.dimension, t.mipBias);
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        const GfxCmdSetTextureParams& p = ReadRecord<GfxCmdSetTextureParams>(reader);
        device.SetTextureParams(p.texture, p.dimension, p.filterMode, p.wrapMode, p.anisoLevel, p.hasMipMaps != 0, p.colorSpace);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_DisableLights: device.DisableLights(ReadValue<int32_t>(reader)); break;
    case kGfxCmd_SetLight:
    {
        // The index needs its own statement. C++ does not fix the order in which function
        // arguments are evaluated, so two reads inside one call could swap index and record.
        const int32_t index = ReadValue<int32_t>(reader);
        device.SetLight(index, ReadRecord<GfxVertexLight>(reader));
        break;
    }
    case kGfxCmd_SetAmbient: device.SetAmbient(ReadRecord<ColorRGBAf>(reader)); break;
    case kGfxCmd_EnableFog: device.EnableFog(ReadRecord<GfxFogParams>(reader)); break;
    case kGfxCmd_DisableFog: device.DisableFog(); break;
    case kGfxCmd_SetGlobalDepthBias:
    {
        // Read separately for the same reason: the bias must leave the stream before the slope
        // bias.
        const float bias = ReadValue<float>(reader);
        device.SetGlobalDepthBias(bias, ReadValue<float>(reader));
        break;
    }
    case kGfxCmd_SetSRGBWrite: device.SetSRGBWrite(ReadBool(reader)); break;
    case kGfxCmd_SetCameraFlags: device.SetCameraFlags(ReadValue<uint32_t>(reader)); break;

    // --- Programs ---
    case kGfxCmd_CreateGpuProgram:
    {
        // The reply and output pointers lead to memory outside the stream, which must stay valid
        // until the reply semaphore has been signalled.
        const GfxCmdCreateGpuProgram create = ReadRecord<GfxCmdCreateGpuProgram>(reader);
        const std::string source(create.source);
        *create.reply = device.CreateGpuProgram(source.c_str(), *create.output);
        // The semaphore orders the reply before the client's read of it.
        m_ReplySemaphore.Signal();
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetShaders:
    {
        const GfxCmdSetShaders record = ReadRecord<GfxCmdSetShaders>(reader);
        const uint8_t* values[kShaderTypeCount] = {};
        // The value blocks follow the record in stage order, and a stage without values has no
        // block and keeps a null pointer. Sizes 64, 0, 32 give a block for stage 0, null for stage
        // 1 and the next block for stage 2. The blocks are read even if the device takes no
        // threaded shaders, so the stream stays in step.
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            if (record.valueSizes[stage] > 0)
                values[stage] = static_cast<const uint8_t*>(reader.GetReadDataPointer(size_t(record.valueSizes[stage]), 4));
        // The value blocks stay in the stream, unreleased, while the device uses them.
        if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
            threadable->SetShadersThreadable(record.programs, record.params, values);
        break;
    }

    // --- Render surfaces ---
    case kGfxCmd_CreateRenderColorSurface:
    {
        // The record's address comes first, then the parameters. The new surface goes into the
        // record, where RealSurface finds it for later commands.
        ThreadedRenderSurface* record = ReadValue<ThreadedRenderSurface*>(reader);
        const GfxCmdCreateColorSurface& c = ReadRecord<GfxCmdCreateColorSurface>(reader);
        record->real = device.CreateRenderColorSurface(c.texture, c.width, c.height, c.samples, c.depth, c.dimension,
                                                       c.colorFormat, c.createFlags);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_CreateRenderDepthSurface:
    {
        ThreadedRenderSurface* record = ReadValue<ThreadedRenderSurface*>(reader);
        const GfxCmdCreateDepthSurface& d = ReadRecord<GfxCmdCreateDepthSurface>(reader);
        record->real = device.CreateRenderDepthSurface(d.texture, d.width, d.height, d.samples, d.dimension, d.depthFormat,
                                                       d.createFlags);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_DestroyRenderSurface:
    {
        ThreadedRenderSurface* record = ReadValue<ThreadedRenderSurface*>(reader);
        device.DestroyRenderSurface(record->real);
        // The worker deletes the record, because commands earlier in the stream may still have
        // needed it. It goes after the real surface, whose handle it holds, and the client must
        // not use it in later commands.
        delete record;
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_DiscardContents:
    {
        ThreadedRenderSurface* record = ReadValue<ThreadedRenderSurface*>(reader);
        device.DiscardContents(record->real);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetRenderTargets:
    {
        // A copy, because the client handles in it are overwritten with real ones below.
        RenderTargetSetup setup = ReadRecord<RenderTargetSetup>(reader);
        for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        {
            setup.color[i] = RealSurface(setup.color[i]);
            // An empty handle, or a record whose real surface is invalid, selects the back
            // buffer's color surface. Depth is treated the same way below.
            if (!setup.color[i].IsValid())
                setup.color[i] = device.GetBackBufferColorSurface();
        }
        setup.depth = RealSurface(setup.depth);
        if (!setup.depth.IsValid())
            setup.depth = device.GetBackBufferDepthSurface();
        device.SetRenderTargets(setup);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    {
        // Two statements keep the order fixed: source first, then destination.
        const RenderSurfaceHandle source(ReadValue<RenderSurfaceBase*>(reader));
        const RenderSurfaceHandle destination(ReadValue<RenderSurfaceBase*>(reader));
        device.ResolveColorSurface(RealSurface(source), RealSurface(destination));
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetRenderSurfaceName:
    {
        const GfxCmdNameHeader& header = ReadRecord<GfxCmdNameHeader>(reader);
        // The device receives just a pointer, so the length written by the client has to include
        // the terminating zero.
        const char* name = static_cast<const char*>(reader.GetReadDataPointer(header.length, 4));
        device.SetRenderSurfaceName(RealSurface(RenderSurfaceHandle(reinterpret_cast<RenderSurfaceBase*>(header.object))), name);
        break;
    }

    // --- Textures ---
    case kGfxCmd_UploadTexture2D:
    {
        // Copied by value, because ReadDataBlock may release the stream data before the fields are
        // used.
        const GfxCmdUploadTexture2D u = ReadRecord<GfxCmdUploadTexture2D>(reader);
        // Bit 0 of the upload flags says that the stream holds an address instead of the pixels
        // themselves.
        const void* data = ReadDataBlock(reader, uint32_t(u.dataSize), (u.uploadFlags & 1u) != 0);
        device.UploadTexture2D(u.texture, u.dimension, static_cast<const uint8_t*>(data), size_t(u.dataSize), u.width, u.height,
                               u.format, u.mipCount, u.uploadFlags, u.usageMode, u.colorSpace);
        reader.ReadReleaseData();
        // Gives the memory back after the upload, so one large texture does not leave a buffer of
        // its size behind. This has to come after the device call, which may be reading from it.
        m_TempBuffer.clear_dealloc();
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const GfxCmdUploadTextureSubData2D u = ReadRecord<GfxCmdUploadTextureSubData2D>(reader);
        // Partial uploads carry their pixels in the stream and are not passed by reference.
        const void* data = ReadDataBlock(reader, uint32_t(u.dataSize), false);
        device.UploadTextureSubData2D(u.texture, static_cast<const uint8_t*>(data), size_t(u.dataSize), u.mipLevel, u.x, u.y,
                                      u.width, u.height, u.format, u.colorSpace);
        reader.ReadReleaseData();
        m_TempBuffer.clear_dealloc();
        break;
    }
    case kGfxCmd_DeleteTexture: device.DeleteTexture(ReadValue<TextureID>(reader)); break;
    case kGfxCmd_SetTextureName:
    {
        const GfxCmdNameHeader& header = ReadRecord<GfxCmdNameHeader>(reader);
        const char* name = static_cast<const char*>(reader.GetReadDataPointer(header.length, 4));
        // Here the object field holds the texture's id itself, not an address as it does for
        // surfaces and buffers.
        device.SetTextureName(TextureID(int32_t(header.object)), name);
        break;
    }

    // --- Frames, fences, statistics, ownership ---
    case kGfxCmd_BeginFrame: device.BeginFrame(); break;
    case kGfxCmd_EndFrame: device.EndFrame(); break;
    case kGfxCmd_PresentToDisplay:
    {
        // Bit 0 of hasRecord tells whether a block of kGfxPresentRecordSize bytes follows. Bit 0
        // of signal tells whether to signal the present semaphore, which happens after the device
        // has presented.
        const GfxCmdPresent present = ReadRecord<GfxCmdPresent>(reader);
        if ((present.hasRecord & 1u) != 0)
            device.PresentToDisplay(reader.GetReadDataPointer(kGfxPresentRecordSize, 4));
        else
            device.PresentFrame();
        if ((present.signal & 1u) != 0)
            m_PresentSemaphore.Signal();
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_FinishRendering:
        device.FinishRendering();
        // Signalled after the device call returns, so a client waiting on the reply knows the
        // rendering is finished.
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmd_CaptureScreenshot:
    {
        const GfxCmdCaptureScreenshot capture = ReadRecord<GfxCmdCaptureScreenshot>(reader);
        *capture.reply = device.CaptureScreenshot(capture.x, capture.y, capture.width, capture.height, capture.destination) ? 1 : 0;
        reader.ReadReleaseData();
        // The result was stored through the reply pointer before this signal, so a woken client
        // reads the finished value.
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmd_InsertCPUFence:
        reader.ReadReleaseData();
        // Counted up before the signal. In the other order a waiter could wake, still see the old
        // count and go back to sleep with no signal left. The increment pairs with the acquire
        // load in WaitForCPUFence, so work done before the fence is visible to the waiter.
        m_PassedFence.fetch_add(1, std::memory_order_acq_rel);
        m_FenceSemaphore.Signal();
        break;
    case kGfxCmd_ResetFrameStats: device.ResetFrameStats(); break;
    // The frame time counts only the time spent executing: the time blocked
    // waiting for the client's commands is taken off.
    case kGfxCmd_BeginFrameStats:
        device.BeginFrameStats();
        // Starts the wait total afresh, so the end command subtracts just this frame's waiting. A
        // frame of 16 ms with 5 ms spent waiting is reported as 11 ms.
        reader.ResetReaderWaitTotal();
        break;
    case kGfxCmd_EndFrameStats:
        device.EndFrameStats();
        device.GetFrameStats().SubtractFrameTime(reader.GetReaderWaitTotal());
        break;
    case kGfxCmd_SaveDrawStats: device.SaveDrawStats(); break;
    case kGfxCmd_RestoreDrawStats: device.RestoreDrawStats(); break;
    case kGfxCmd_SynchronizeStats:
    {
        // The same lock as in GetLastFrameStats, which reads this copy from another thread.
        Mutex::AutoLock lock(m_StatsLock);
        m_PublishedStats.CopyDrawStatsFrom(device.GetFrameStats());
        break;
    }
    case kGfxCmd_Quit:
        // Run sees the flag when this handler returns, so no further command is read.
        m_Quit = true;
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        // The client has given the device back: the worker holds it again.
        device.AcquireThreadOwnership();
        // The registered device thread must follow ownership, so the worker enters itself again.
        SetRealGfxDeviceThread(Thread::GetCurrentThreadID());
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmd_AcquireThreadOwnership:
        // The client takes the device: the worker lets it go.
        device.ReleaseThreadOwnership();
        // Sent after the release, so a client woken by it finds the device free to take.
        m_ReplySemaphore.Signal();
        break;

    // --- Immediate mode ---
    case kGfxCmd_ImmediateVertex:
    {
        // The vector is read in place, hence the release after the call.
        const Vector3f& v = ReadRecord<Vector3f>(reader);
        device.ImmediateVertex(v.x, v.y, v.z);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_ImmediateNormal:
    {
        const Vector3f& v = ReadRecord<Vector3f>(reader);
        device.ImmediateNormal(v.x, v.y, v.z);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        const ColorRGBAf& c = ReadRecord<ColorRGBAf>(reader);
        device.ImmediateColor(c.r, c.g, c.b, c.a);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_ImmediateTexCoordAll:
    {
        const Vector3f& v = ReadRecord<Vector3f>(reader);
        device.ImmediateTexCoordAll(v.x, v.y, v.z);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        const int32_t unit = ReadValue<int32_t>(reader);
        const Vector3f& v = ReadRecord<Vector3f>(reader);
        device.ImmediateTexCoord(unit, v.x, v.y, v.z);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_ImmediateBegin:
    {
        const GfxPrimitiveType topology = GfxPrimitiveType(ReadValue<int32_t>(reader));
        const bool hasChannels = ReadValue<int32_t>(reader) != 0;
        // The channel record is in the stream only when the preceding number is not zero. Reading
        // it regardless would swallow the next command.
        const ChannelAssigns* channels = hasChannels ? &ReadRecord<ChannelAssigns>(reader) : nullptr;
        device.ImmediateBegin(topology, channels);
        break;
    }
    case kGfxCmd_ImmediateEnd:
        device.ImmediateEnd();
        reader.ReadReleaseData();
        break;

    // --- Buffers and draws ---
    case kGfxCmd_CreateIndexBuffer:
    {
        ThreadedIndexBuffer* proxy = ReadValue<ThreadedIndexBuffer*>(reader);
        // The client already holds the proxy; later commands name it, and RealBuffer finds the
        // buffer stored here.
        proxy->real = device.CreateIndexBuffer();
        break;
    }
    case kGfxCmd_CreateVertexBuffer:
    {
        ThreadedVertexBuffer* proxy = ReadValue<ThreadedVertexBuffer*>(reader);
        proxy->real = device.CreateVertexBuffer();
        break;
    }
    case kGfxCmd_UpdateIndexBuffer:
    case kGfxCmd_UpdateVertexBuffer:
    {
        const GfxCmdUpdateBuffer u = ReadRecord<GfxCmdUpdateBuffer>(reader);
        // Without data nothing more is read and the device gets a null pointer. Bit 0 of the flags
        // means the data is passed by address. Unlike the texture uploads, this case does not free
        // m_TempBuffer, so later updates can reuse its memory.
        const void* data = u.dataFollows != 0 ? ReadDataBlock(reader, uint32_t(u.size), (u.flags & 1u) != 0) : nullptr;
        if (id == kGfxCmd_UpdateIndexBuffer)
            device.UpdateIndexBuffer(RealBuffer<IndexBuffer>(u.buffer), u.usage, u.mode, size_t(u.size), data, u.flags);
        else
            device.UpdateVertexBuffer(RealBuffer<VertexBuffer>(u.buffer), u.usage, u.mode, size_t(u.size), data, u.flags);
        break;
    }
    case kGfxCmd_EndWriteIndices: ExecuteEndWrite(reader, true); break;
    case kGfxCmd_EndWriteVertices: ExecuteEndWrite(reader, false); break;
    case kGfxCmd_DeleteIndexBuffer:
    {
        ThreadedIndexBuffer* proxy = ReadValue<ThreadedIndexBuffer*>(reader);
        device.DeleteIndexBuffer(proxy->real);
        // The worker frees the proxy, after the real buffer it points to, so the client must send
        // nothing that names it after this command.
        QuarnDelete(proxy, kMemGfxThread);
        break;
    }
    case kGfxCmd_DeleteVertexBuffer:
    {
        ThreadedVertexBuffer* proxy = ReadValue<ThreadedVertexBuffer*>(reader);
        device.DeleteVertexBuffer(proxy->real);
        QuarnDelete(proxy, kMemGfxThread);
        break;
    }
    case kGfxCmd_SetIndexBufferName:
    case kGfxCmd_SetVertexBufferName:
    {
        const GfxCmdNameHeader& header = ReadRecord<GfxCmdNameHeader>(reader);
        const char* name = static_cast<const char*>(reader.GetReadDataPointer(header.length, 4));
        // The header's number is the proxy's address, which RealBuffer translates for the buffer
        // type chosen by the command id.
        const void* proxy = reinterpret_cast<const void*>(header.object);
        if (id == kGfxCmd_SetIndexBufferName)
            device.SetIndexBufferName(RealBuffer<IndexBuffer>(proxy), name);
        else
            device.SetVertexBufferName(RealBuffer<VertexBuffer>(proxy), name);
        break;
    }
    case kGfxCmd_GetVertexDeclaration:
    {
        ThreadedVertexDeclaration* record = ReadValue<ThreadedVertexDeclaration*>(reader);
        // The layout follows the record's address in the stream and is used there directly.
        record->real = device.GetVertexDeclaration(ReadRecord<VertexChannelsLayout>(reader));
        break;
    }
    case kGfxCmd_DrawBuffers:
    {
        // The payload is this record, then streamCount stream sources, then rangeCount ranges.
        const GfxCmdDrawBuffers draw = ReadRecord<GfxCmdDrawBuffers>(reader);
        // The count is checked because it fills an array of fixed size on the stack. A value out
        // of range means the stream cannot be trusted, so the process stops.
        if (draw.streamCount < 0 || draw.streamCount > kGfxMaxDrawStreams)
            BrokenStream("vertex stream count", draw.streamCount);
        VertexStreamSource streams[kGfxMaxDrawStreams];
        for (int i = 0; i < draw.streamCount; ++i)
        {
            streams[i] = ReadRecord<VertexStreamSource>(reader);
            // The copied source still names the client's proxy, which the device cannot use.
            streams[i].buffer = RealBuffer<VertexBuffer>(streams[i].buffer);
        }
        // The ranges are not copied; the device reads them from the stream, so the release comes
        // after the draw.
        const DrawBuffersRange* ranges = static_cast<const DrawBuffersRange*>(
            reader.GetReadDataPointer(sizeof(DrawBuffersRange) * size_t(draw.rangeCount), 4));
        device.DrawBuffers(RealBuffer<IndexBuffer>(draw.indexBuffer), streams, draw.streamCount, ranges, draw.rangeCount,
                           GetRealObject(static_cast<ThreadedVertexDeclaration*>(draw.declaration)), draw.channels);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_DrawNullGeometry:
    {
        const GfxPrimitiveType topology = GfxPrimitiveType(ReadValue<int32_t>(reader));
        const int32_t vertexCount = ReadValue<int32_t>(reader);
        // This third read happens after the two statements above, so the order stays fixed.
        device.DrawNullGeometry(topology, vertexCount, ReadValue<int32_t>(reader));
        break;
    }

    // --- Dynamic geometry and display lists ---
    case kGfxCmd_DynamicVBOReleaseChunk:
    {
        const GfxCmdDynamicVBOChunk chunk = ReadRecord<GfxCmdDynamicVBOChunk>(reader);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        DynamicVBO& vbo = device.GetDynamicVBO();
        // Asks the device's own dynamic buffer for room to receive what the client wrote into its
        // chunk.
        const bool ok = vbo.GetChunk(chunk.stride, chunk.verticesWritten, chunk.indicesWritten, GfxPrimitiveType(chunk.topology),
                                     &vertices, &indices);
        // When no chunk was available the target is null, but the bytes are still read past, so
        // the next command is found. A stride of 32 with 100 vertices makes 3200 bytes.
        reader.ReadStreamingData(ok ? vertices : nullptr, size_t(chunk.stride) * chunk.verticesWritten, kGfxStreamingAlignment,
                                 kGfxStreamingChunkSize);
        // Index data is in the stream only if indices were written, two bytes for each: 150
        // indices take 300 bytes.
        if (chunk.indicesWritten != 0)
            reader.ReadStreamingData(ok ? indices : nullptr, size_t(chunk.indicesWritten) * 2, kGfxStreamingAlignment,
                                     kGfxStreamingChunkSize);
        if (ok)
            vbo.ReleaseChunk(chunk.verticesWritten, chunk.indicesWritten);
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_DynamicVBODrawChunk:
    {
        const GfxCmdDynamicVBODraw draw = ReadRecord<GfxCmdDynamicVBODraw>(reader);
        // Draws from the device's dynamic buffer, so the chunk's release command has to come first
        // in the stream.
        device.GetDynamicVBO().DrawChunk(draw.channels, GetRealObject(static_cast<ThreadedVertexDeclaration*>(draw.declaration)));
        reader.ReadReleaseData();
        break;
    }
    case kGfxCmd_CallDisplayList:
    {
        ThreadedDisplayList* list = ReadValue<ThreadedDisplayList*>(reader);
        // A call replayed from a list's own bytes takes the reference its end
        // command drops; the client took it for calls in the live stream.
        if (m_Depth > 0)
            list->AddRef();
        // Given the reader of the calling stream, and run before the level is opened, while that
        // reader is still the current one.
        list->Replay(reader);
        // Does not run the list. It switches the reader, and the list's commands follow one by one
        // as the loop goes on.
        OpenDisplayListLevel(list);
        break;
    }
    case kGfxCmd_EndDisplayList: CloseDisplayListLevel(); break;

    default:
        // Returns true when it has handled the command, which ends the case here.
        if (ExecuteResourceCommand(id, reader))
            break;
        // An id this build's writer never produces.
        HandleUnknownCommand(gLastCommand, int(id), reader);
        break;
    }
}
