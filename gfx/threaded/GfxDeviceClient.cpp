/*
 * Runs the client end of a graphics device, which either writes operations into a command stream
 * for a worker or calls the real device on the calling thread. m_Serialize picks the path: it
 * starts true for a threaded client, turns false while the calling thread owns the real device,
 * and is true during a recording. Operations that need an answer submit the stream first and then
 * wait for the worker's signal. A recording redirects m_CurrentContext to a second stream, whose
 * bytes EndRecording turns into a display list and plays once the live context is back.
 */
#include "gfx/threaded/GfxDeviceClient.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include "gfx/threaded/GfxDeviceClientInternal.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedDynamicVBO.h"
#include <new>

// The device client's creation and destruction, frames, fences, thread
// ownership, statistics, dynamic geometry and recording. Its states, shaders,
// buffers and draws, and render targets and textures are each in a
// GfxDeviceClient*.cpp of their own (GfxDeviceClientSlots.cpp has the
// batching, skinning, compute and plugin operations).

GfxDevice* CreateRealGfxDeviceWithFactory(GfxDeviceRenderer renderer, bool option);

// ---------------------------------------------------------------------------
// Creation and destruction

GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags)
{
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Mode 1 means a worker takes the commands, 2 that calls are forwarded; a failed startup below
    // puts it back to 0.
    SetGfxThreadingMode(threaded ? 1 : 2);
    const bool noWorker = (flags & kGfxCreateNoWorker) != 0;
    // The client is constructed in place in 32-byte aligned memory, so it has to go away through
    // DeleteDevice, not a plain delete.
    void* memory = QUARN_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GfxDeviceClient), 32);
    GfxDeviceClient* client = new (memory) GfxDeviceClient(threaded, noWorker);
    // Without a worker there is nothing to start: m_RealDevice stays null for the client's whole
    // life, and the constructor has already filled in the values Startup would have read.
    if (noWorker)
        return client;
    if (!client->Startup(renderer, flags))
    {
        SetGfxThreadingMode(0);
        client->DeleteDevice();
        return nullptr;
    }
    return client;
}

GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker)
    : m_Worker(nullptr), m_RealDevice(nullptr), m_Threaded(threaded), m_Serialize(threaded), m_RecordingDepth(0),
      m_CurrentContext(&m_Contexts[0]), m_BlendStates(LabelledAllocator<std::pair<const GfxBlendState, ThreadedBlendState*>>(kMemGfxDevice)),
      m_DepthStates(LabelledAllocator<std::pair<const GfxDepthState, ThreadedDepthState*>>(kMemGfxDevice)),
      m_StencilStates(LabelledAllocator<std::pair<const GfxStencilState, ThreadedStencilState*>>(kMemGfxDevice)),
      m_RasterStates(LabelledAllocator<std::pair<const GfxRasterState, ThreadedRasterState*>>(kMemGfxDevice)),
      m_MatrixDirty(7), m_ScissorState(-1), m_ActiveColorCount(1), m_CurrentTargetWidth(0), m_CurrentTargetHeight(0),
      m_BackBufferWidth(0), m_BackBufferHeight(0), m_OwnershipCount(0), m_CPUFence(0), m_FrameIndex(0), m_PresentCount(0),
      m_PresentPending(false), m_SRGBWrite(false), m_Wireframe(false), m_SurfaceTracking(true)
{
    m_WorldView.SetIdentity();
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_ViewProjection.SetIdentity();
    if (threaded)
        StreamRingBufferCreate(*m_Contexts[0].stream, StreamRingBuffer::kModeThreaded, kGfxLiveStreamSize);
    // Created in both modes, unlike the live ring above, because a recording writes commands even
    // when the client otherwise forwards its calls.
    StreamRingBufferCreate(*m_Contexts[1].stream, StreamRingBuffer::kModeGrowing, 0);
    m_Contexts[1].stream->SetGrowStep(kGfxRecordingGrowStep);
    // Needed by an unthreaded client too, since Startup creates the real device through the worker
    // object.
    if (!noWorker)
        m_Worker = QuarnNew<GfxDeviceWorker>(kMemGfxThread, int(kGfxDisplayListLevels), m_Contexts[0].stream);

    // The client keeps its own records for the two back buffers from the start, so presenting and
    // frame statistics can write their restore states without a null check. The destructor deletes
    // both.
    ThreadedRenderSurface* color = new ThreadedRenderSurface();
    color->samples = 1;
    color->dimension = 2;
    color->colorSurface = true;
    color->backBuffer = true;
    ThreadedRenderSurface* depth = new ThreadedRenderSurface();
    depth->samples = 1;
    depth->dimension = 2;
    depth->colorSurface = false;
    depth->backBuffer = true;
    SetBackBufferColorSurface(RenderSurfaceHandle(color));
    SetBackBufferDepthSurface(RenderSurfaceHandle(depth));
    if (noWorker)
    {
        m_Renderer = kGfxRendererNone;
        m_UsesOpenGLClipSpace = true;
        m_SecondClipFlag = false;
        m_DeviceIntParam = 1;
    }
}

// Creates the real device through the worker and copies the properties the client keeps. On
// failure m_RealDevice is null, which makes the destructor skip the quit command and its wait.
bool GfxDeviceClient::Startup(GfxDeviceRenderer renderer, uint32_t flags)
{
    // A threaded client can still be asked not to start its thread; its commands then stay in the
    // stream until something runs the worker, at the latest the destructor.
    const bool startThread = m_Threaded && (flags & kGfxCreateWorkerNotStarted) == 0;
    m_RealDevice = m_Worker->Startup(renderer, startThread, (flags & kGfxCreateRealDeviceOption) != 0);
    if (m_RealDevice == nullptr)
        return false;
    m_Renderer = m_RealDevice->GetRenderer();
    m_UsesOpenGLClipSpace = m_RealDevice->UsesOpenGLClipSpace();
    m_TakesPreparedParameters = m_RealDevice->TakesPreparedParameters();
    m_DeviceIntParam = m_RealDevice->GetDeviceIntParam();
    m_FrameIndex = m_RealDevice->GetFrameIndex();
    // The worker has not run a command yet: the real device's back buffer
    // can be read here.
    if (RenderSurfaceBase* backBuffer = m_RealDevice->GetBackBufferColorSurface().object)
    {
        m_BackBufferWidth = backBuffer->width;
        m_BackBufferHeight = backBuffer->height;
    }
    // The pair leaves the ownership count at 0 and m_Serialize true again. Both calls wait for a
    // signal, so Startup returns only after the running worker has answered them.
    if (m_Worker->HasThread())
    {
        AcquireThreadOwnership();
        ReleaseThreadOwnership();
    }
    return true;
}

// Dynamic geometry goes first, while the stream and worker still exist. The worker is then told to
// quit, and its object is freed last.
GfxDeviceClient::~GfxDeviceClient()
{
    DestroyDynamicVBO();
    DestroyImmediateModeData();
    if (m_Threaded && m_RealDevice != nullptr)
    {
        GfxCommandWriter writer(GetLiveStream(), false);
        writer.WriteCommand(kGfxCmd_Quit);
        writer.Submit();
        // A worker whose thread was never started runs what was written on
        // this thread, so the records handed over in the stream are freed.
        if (!m_Worker->HasThread())
            m_Worker->Run();
        // The deletions below depend on this wait: until the worker has finished, queued commands
        // may still refer to the client's records.
        m_Worker->WaitForSignal();
    }
    delete GfxDeviceClientInternal::SurfaceRecord(GetBackBufferColorSurface());
    delete GfxDeviceClientInternal::SurfaceRecord(GetBackBufferDepthSurface());
    m_DeclarationCache.Clear();
    for (auto& entry : m_BlendStates)
        QuarnDelete(entry.second, kMemGfxThread);
    for (auto& entry : m_DepthStates)
        QuarnDelete(entry.second, kMemGfxThread);
    for (auto& entry : m_StencilStates)
        QuarnDelete(entry.second, kMemGfxThread);
    for (auto& entry : m_RasterStates)
        QuarnDelete(entry.second, kMemGfxThread);
    if (m_Worker != nullptr)
        QuarnDelete(m_Worker, kMemGfxThread);
}

// ---------------------------------------------------------------------------
// Frames, fences and ownership

bool GfxDeviceClient::IsDeviceReady() const
{
    // A threaded client answers at once instead of stopping to ask the worker.
    if (m_Threaded)
        return true;
    return m_RealDevice != nullptr && m_RealDevice->IsDeviceReady();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (m_Serialize)
    {
        // The worker may fall at most one present behind.
        if (m_PresentPending && m_Worker != nullptr)
        {
            m_Worker->WaitForPresent();
            m_PresentPending = false;
        }
        GetWriter().WriteCommand(kGfxCmd_BeginFrame);
    }
    else
    {
        QUARN_FORWARD(BeginFrame());
    }
    if (m_RealDevice != nullptr)
        m_FrameIndex = m_RealDevice->GetFrameIndex();
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without a matching BeginFrame is dropped, so two in a row send one command.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_EndFrame, EndFrame());
}

void GfxDeviceClient::PresentToDisplay(const void* presentDescription)
{
    // Done before the two paths split, so both modes forget what was drawn to the back buffers
    // once they are presented.
    GfxDeviceClientInternal::SurfaceRecord(GetBackBufferColorSurface())->restoreState = ThreadedRenderSurface::kRestoreNothing;
    GfxDeviceClientInternal::SurfaceRecord(GetBackBufferDepthSurface())->restoreState = ThreadedRenderSurface::kRestoreNothing;
    if (!m_Serialize)
    {
        // A null description selects PresentFrame here; on the stream path the same case is sent
        // as hasRecord 0 with no record after it.
        if (presentDescription != nullptr)
            QUARN_FORWARD(PresentToDisplay(presentDescription));
        else
            QUARN_FORWARD(PresentFrame());
        return;
    }
    // A signal is requested only when no present is already pending, so that one wait in
    // BeginFrame matches one signal. Two presents without a BeginFrame between them carry signal 1
    // and then 0; after BeginFrame has waited, the next carries 1 again.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_PresentToDisplay);
    writer.WriteRecord(GfxCmdPresent{uint8_t(wasPending ? 0 : 1), uint8_t(presentDescription != nullptr ? 1 : 0), {0, 0},
                                     m_PresentCount});
    if (presentDescription != nullptr)
    {
        // The description is copied into the stream because the worker reads it later, when the
        // caller's memory may be gone.
        void* at = writer.GetStream().GetWriteDataPointer(kGfxPresentRecordSize, 4);
        if (at != nullptr)
            memcpy(at, presentDescription, kGfxPresentRecordSize);
    }
    writer.Submit();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

void GfxDeviceClient::FinishRendering()
{
    if (!SyncThroughWorker())
        return QUARN_FORWARD(FinishRendering());
    GfxCommandWriter writer = SyncWriter();
    writer.WriteCommand(kGfxCmd_FinishRendering);
    // Without this submit the worker might not see the command, and the wait below would not end.
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
}

// The command carries no number: a fence is identified by its place among the fence commands, so
// this must stay the only place that advances m_CPUFence. The first fence is 1; an unthreaded
// client returns 0.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_InsertCPUFence);
    writer.Submit();
    return ++m_CPUFence;
}

// Gives the number the next InsertCPUFence will return, without inserting anything. With 4 fences
// written it returns 5, which WaitOnCPUFence rejects until that fence is inserted.
uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? m_CPUFence + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    // The signed difference keeps the order right when the counter wraps. With m_CPUFence at 3,
    // fence 5 gives 2 and is refused, as it was never inserted and could block forever. With the
    // counter wrapped to 1, fence 0xFFFFFFFF gives -2 and counts as older.
    if (int32_t(fence - m_CPUFence) > 0)
    {
        ReportError(LogModeError, 2359, "CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitForCPUFence(fence);
}

// Hands the real device to the calling thread, after which operations are forwarded directly.
// Calls nest, and only the outermost one performs the handover; each needs its own
// ReleaseThreadOwnership.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount++ > 0)
        return;
    // Goes to the live stream by name, since that is the one the worker reads, whichever context
    // is current.
    GfxCommandWriter writer(GetLiveStream(), false);
    writer.WriteCommand(kGfxCmd_AcquireThreadOwnership);
    writer.Submit();
    // The worker has to let go of the device before this thread takes it, so the signal must come
    // before the calls below.
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
    if (m_RealDevice != nullptr)
    {
        m_RealDevice->AcquireThreadOwnership();
        SetRealGfxDeviceThread(Thread::GetCurrentThreadID());
    }
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    // The old count is tested: releasing from 2 leaves 1 and returns, while releasing from 1
    // leaves 0 and gives the device back.
    if (m_OwnershipCount-- >= 2)
        return;
    // The reverse order of acquiring: this thread lets go first, and only then is the worker told
    // to take the device up.
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    GfxCommandWriter writer(GetLiveStream(), false);
    writer.WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
}

// Marks the bound surfaces as drawn to, which presenting and BeginFrameStats undo for the back
// buffers.
void GfxDeviceClient::BeforeDrawCall()
{
    if (m_SurfaceTracking)
        SetBoundRestoreState(ThreadedRenderSurface::kRestoreDrawn, true, true);
}

void GfxDeviceClient::RecreateAfterContextLoss()
{
    // Nothing on the client: a lost device is recovered through
    // HandleInvalidState, which hands the real device to the calling thread.
}

// ---------------------------------------------------------------------------
// Statistics

void GfxDeviceClient::ResetFrameStats()
{
    // The base class keeps the client's own figures, and the command does the same for the real
    // device at the matching point in the stream. The other statistics methods follow this
    // pattern.
    GfxDevice::ResetFrameStats();
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_ResetFrameStats, ResetFrameStats());
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDeviceClientInternal::SurfaceRecord(GetBackBufferColorSurface())->restoreState = ThreadedRenderSurface::kRestoreNothing;
    GfxDeviceClientInternal::SurfaceRecord(GetBackBufferDepthSurface())->restoreState = ThreadedRenderSurface::kRestoreNothing;
    GfxDevice::BeginFrameStats();
    // The client's frame time leaves out the time it is blocked on a full
    // stream, as the worker's leaves out the time it waits for commands.
    if (m_Serialize)
        GetLiveStream().ResetWriterWaitTotal();
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_BeginFrameStats, BeginFrameStats());
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    // Pairs with the reset in BeginFrameStats, so only waits from within this frame are
    // subtracted.
    if (m_Serialize)
        GetFrameStats().SubtractFrameTime(GetLiveStream().GetWriterWaitTotal());
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_EndFrameStats, EndFrameStats());
}

void GfxDeviceClient::SaveDrawStats()
{
    GfxDevice::SaveDrawStats();
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_SaveDrawStats, SaveDrawStats());
}

void GfxDeviceClient::RestoreDrawStats()
{
    GfxDevice::RestoreDrawStats();
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_RestoreDrawStats, RestoreDrawStats());
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_Stats.CopyDrawStatsFrom(m_RealDevice->GetFrameStats());
        return;
    }
    // Takes the figures the worker last made available and does not wait for newer ones. The
    // command queued afterwards serves a later call, so threaded statistics run behind the client.
    if (m_Worker != nullptr)
        m_Worker->GetLastFrameStats(m_Stats);
    GetWriter().WriteCommand(kGfxCmd_SynchronizeStats);
}

// ---------------------------------------------------------------------------
// Dynamic geometry and recording

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return QuarnNew<ThreadedDynamicVBO>(kMemGfxDevice, *this);
}

bool GfxDeviceClient::BeginRecording()
{
    // There is one recording context, so recordings cannot nest; a second attempt fails and leaves
    // the first one running.
    if (m_RecordingDepth != 0)
    {
        ReportError(LogModeError, __LINE__, "BeginRecording: a display list is already being recorded");
        return false;
    }
    DisplayListContext& previous = *m_CurrentContext;
    DisplayListContext& recording = m_Contexts[1];
    m_RecordingDepth = 1;
    m_IsRecording = true;
    // The recording inherits the active stages from the context it interrupts, but starts with no
    // shaders set and a stencil reference of 0.
    for (int i = 0; i < kShaderTypeCount; ++i)
        recording.stageActive[i] = previous.stageActive[i];
    recording.shadersSet = false;
    recording.stencilRef = 0;
    m_CurrentContext = &recording;
    // Forces the stream path even for a client that normally forwards, so that the calls that
    // follow become bytes in the recording.
    m_Serialize = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const Lumaform::PropertySheet* properties)
{
    if (m_RecordingDepth == 0)
    {
        ReportError(LogModeError, __LINE__, "EndRecording: no display list is being recorded");
        *outList = nullptr;
        return false;
    }
    DisplayListContext& recording = m_Contexts[1];
    // The end marker has to be written before the list is built, so that the size passed on
    // includes it.
    GfxCommandWriter(*recording.stream, true).WriteCommand(kGfxCmd_EndDisplayList);
    void* memory = QUARN_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList), alignof(ThreadedDisplayList));
    // Built from the recording's buffer, size and context, so it must come before the Reset below.
    ThreadedDisplayList* list =
        new (memory) ThreadedDisplayList(*this, recording.stream->GetBuffer(), recording.stream->GetCurrentSize(), recording);
    // Read before Reset, while the flag still belongs to this recording.
    const bool reusable = !recording.notReusable;
    recording.Reset();
    // The live context and mode must be back before the list is played, or playing it would write
    // into the recording stream again.
    m_RecordingDepth = 0;
    m_IsRecording = false;
    m_Serialize = m_Threaded;
    m_CurrentContext = &m_Contexts[0];
    // The recorded state takes effect now.
    list->Call(properties);
    if (!reusable)
    {
        // A list that cannot be reused has still been played once, so false with a null list does
        // not mean that its commands were dropped.
        list->Release();
        *outList = nullptr;
        return false;
    }
    *outList = list;
    return true;
}

// Writes to the current context: flags set during a recording stay with the recording and leave
// the live context's flags as they were.
void GfxDeviceClient::SetActiveStageFlags(const bool active[kShaderTypeCount])
{
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_CurrentContext->stageActive[i] = active[i];
}

GfxDevice* CreateRealGfxDeviceWithFactory(GfxDeviceRenderer renderer, bool option)
{
    // An installed factory takes precedence over the built-in creation, and both receive the same
    // arguments.
    RealGfxDeviceFactory factory = GetRealGfxDeviceFactory();
    return factory != nullptr ? factory(renderer, option) : CreateRealGfxDevice(renderer, option);
}
