/*
 * Drives GfxDeviceClient through its public calls and checks what reaches the command stream, the
 * client's mirrored state and the device behind it. The flags given to MakeClient choose the path:
 * 0 forwards calls directly, kGfxCreateThreaded queues them for a worker thread, and adding
 * kGfxCreateWorkerNotStarted leaves the commands in the stream, where WritePosition and At can
 * inspect them. With a running worker the device's records are filled in on another thread, so
 * FinishRendering or a fence wait has to come before queued results are read.
 */
#include "ThreadedTestSupport.h"
#include "core/math/Matrix4x4.h"
#include "gfx/device/GpuProgram.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include <chrono>
#include <thread>

namespace
{
// Puts x in row 0, column 3, the element the tests read back, so that combined translations show
// up as a plain sum.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    return m;
}

size_t AlignUp8(size_t position) { return (position + 7) & ~size_t(7); }

// The comparison is bitwise: a negative zero would count as different, so this suits matrices that
// were set to identity, not ones computed to be close to it.
bool IsIdentity(const Matrix4x4f& m)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return memcmp(&m, &identity, sizeof(m)) == 0;
}
}

// --- Client ---

TEST_F(ThreadedClientTest, CreationForwardsOrStartsTheWorkerAndFailsWithoutARealDevice)
{
    GfxDeviceClient& direct = MakeClient(0);
    EXPECT_FALSE(direct.IsThreaded());
    EXPECT_EQ(GetGfxThreadingMode(), 2);
    EXPECT_FALSE(direct.GetWorker()->HasThread());
    direct.SetViewport(RectInt(1, 2, 3, 4));
    EXPECT_EQ(Device().GetViewport(), RectInt(1, 2, 3, 4)) << "a non-threaded client forwards";

    GfxDeviceClient& threaded = MakeClient(kGfxCreateThreaded);
    EXPECT_EQ(GetGfxThreadingMode(), 1);
    EXPECT_TRUE(threaded.GetWorker()->HasThread());
    EXPECT_TRUE(threaded.IsDeviceReady());

    GfxDeviceClient& alone = MakeClient(kGfxCreateNoWorker);
    // Without a worker there is no real device to forward to, yet the frame and fence calls still
    // have to return. BeginFrame leaves the frame index at 0 here.
    EXPECT_EQ(alone.GetRealDevice(), nullptr);
    alone.BeginFrame();
    alone.WaitOnCPUFence(alone.InsertCPUFence());
    EXPECT_EQ(alone.GetFrameIndex(), 0u);

    DestroyClient();
    // The factory is consulted while a client is created, so it is replaced between clients. When
    // it yields null, creation fails as a whole: the result is null and the threading mode reads
    // 0, not the 1 of a threaded client.
    SetRealGfxDeviceFactory([](GfxDeviceRenderer, bool) -> GfxDevice* { return nullptr; });
    EXPECT_EQ(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxCreateThreaded), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), 0);
}

TEST_F(ThreadedClientTest, FencesOfANonThreadedClientAreZeroAndThreadedOnesWaitForTheWorker)
{
    GfxDeviceClient& direct = MakeClient(0);
    EXPECT_EQ(direct.InsertCPUFence(), 0u);
    EXPECT_EQ(direct.GetNextCPUFence(), 0u);
    direct.WaitOnCPUFence(0);

    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded);
    for (uint32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(client.InsertCPUFence(), i);
    // Fences are numbered from 1, and this returns the number the next insertion would get without
    // inserting it. Fence 4 is therefore not in the stream and the worker could never pass it; the
    // client reports the wait and returns instead of blocking.
    EXPECT_EQ(client.GetNextCPUFence(), 4u);
    {
        LogCapture log;
        client.WaitOnCPUFence(4);
        ASSERT_EQ(log.reports.size(), 1u);
        EXPECT_EQ(log.reports[0].message, "CPU fence is invalid or very old!");
    }
    client.WaitOnCPUFence(3);
    EXPECT_GE(client.GetWorker()->GetPassedFence(), 3u);
}

TEST_F(ThreadedClientTest, APresentOutstandingIsWaitedForOnceAtTheNextFrame)
{
    // The worker thread is not started: the stream shows what the client wrote.
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    // A position taken just before a call is where that call's id lands. The present record needs
    // 4-byte alignment only, so it follows the id directly: its flag byte is at +4 and, after
    // padding, its counter word is at +8.
    const size_t first = WritePosition();
    client.PresentToDisplay(nullptr);
    const size_t second = WritePosition();
    client.PresentFrame();
    EXPECT_EQ(At<uint32_t>(first), uint32_t(kGfxCmd_PresentToDisplay));
    EXPECT_EQ(At<uint8_t>(first + 4), 1) << "no present was outstanding";
    EXPECT_EQ(At<uint32_t>(first + 8), 1u);
    EXPECT_EQ(At<uint8_t>(second + 4), 0) << "the first present is still outstanding";
    EXPECT_EQ(At<uint32_t>(second + 8), 2u);

    // With the worker running the next BeginFrame waits once, the one after not at all.
    GfxDeviceClient& running = MakeClient(kGfxCreateThreaded);
    running.PresentFrame();
    running.PresentFrame();
    running.BeginFrame();
    running.EndFrame();
    running.BeginFrame();
    // The worker may still be behind at this point. Finishing makes it reach both presents before
    // the counters are read, and accounts for the one finish expected below.
    running.FinishRendering();
    EXPECT_EQ(Device().presents, 2);
    EXPECT_EQ(Device().finishes, 1);
}

TEST_F(ThreadedClientTest, NestedOwnershipHandsTheDeviceOverOnce)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded);
    // Creating the client may already have moved these counters, so the checks at the end compare
    // differences and not totals.
    const int acquires = Device().acquires;
    const int releases = Device().releases;
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());
    client.SetViewport(RectInt(0, 0, 8, 8));
    EXPECT_EQ(Device().GetViewport(), RectInt(0, 0, 8, 8)) << "the owning thread calls the device directly";
    // The inner release just undoes one level of nesting. The device stays with this thread, and
    // calls keep bypassing the stream, until the second release.
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsSerializing());
    // One 10128 (the worker releases) and one 10127 (the worker acquires), plus
    // the client's own acquire and release of the device.
    EXPECT_EQ(Device().acquires - acquires, 2);
    EXPECT_EQ(Device().releases - releases, 2);
}

TEST_F(ThreadedClientTest, MirroredStateAnswersWithoutTheWorker)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    // Since no worker runs, the getters below can answer only from the client's own copies; one
    // that waited for the worker would hang the test.
    const size_t before = WritePosition();
    client.SetInvertProjectionMatrix(false);
    EXPECT_EQ(WritePosition(), before) << "the current value writes nothing";
    client.SetInvertProjectionMatrix(true);
    EXPECT_EQ(At<uint32_t>(before), uint32_t(kGfxCmd_SetInvertProjectionMatrix));

    // Setting the view matrix resets the world matrix to identity, so the translation of 3 is
    // dropped and the product holds 5 alone. The new world matrix then gives 5 + 2 = 7. Code that
    // sets both has to set the view first.
    client.SetWorldMatrix(Translation(3));
    client.SetViewMatrix(Translation(5));
    EXPECT_TRUE(IsIdentity(client.GetWorldMatrix()));
    EXPECT_EQ(client.GetWorldViewMatrix().Get(0, 3), 5.0f);
    client.SetWorldMatrix(Translation(2));
    EXPECT_EQ(client.GetWorldViewMatrix().Get(0, 3), 7.0f);

    client.SetScissorRect(RectInt(1, 1, 2, 2));
    EXPECT_TRUE(client.IsScissorEnabled());
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());

    // 10024 writes its whole word: the flag, then zeros.
    const size_t at = WritePosition();
    client.SetInvertFrontFace(true);
    EXPECT_EQ(At<uint32_t>(at + 4), 1u);
}

TEST_F(ThreadedClientTest, ARecordingWithATextureUploadYieldsNoList)
{
    GfxDeviceClient& client = MakeClient(0);
    ASSERT_TRUE(client.BeginRecording());
    std::vector<uint8_t> pixels(64, 9);
    client.UploadTexture2D(TextureID(3), 2, pixels.data(), pixels.size(), 4, 4, 4, 1, 0, 0, 0);
    // A non-null dummy address, never dereferenced here. It makes the null check below prove that
    // EndRecording wrote to the pointer even though it returned false.
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(&client);
    // A false result does not mean the commands were dropped: by the time the call returns, the
    // recorded upload has reached the device. A caller must not issue it again.
    EXPECT_FALSE(client.EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(Device().uploadBytes, pixels) << "the recorded commands ran once";
    EXPECT_FALSE(client.IsSerializing());
}

TEST_F(ThreadedClientTest, ProgramsAreCreatedThroughTheStreamAndBoundWithTheirStages)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded);
    Device().programCreation = RecordingGfxDevice::kCreateSupported;
    GpuProgramCreationOutput output;
    // The returned program comes out of work done by the worker, so the call has to wait for it.
    // That is why programsCreated can be read next without finishing first.
    GpuProgram* created = client.CreateGpuProgram("!!GLES3\n", output);
    EXPECT_NE(created, nullptr);
    EXPECT_EQ(Device().programsCreated, 1);
    delete created;

    RecordingGfxDevice::TestGpuProgram vertex(true, kShaderVertex);
    RecordingGfxDevice::TestGpuProgram both(true, kShaderVertexFragment);
    Lumaform::SubProgram first("", nullptr);
    Lumaform::SubProgram second("", nullptr);
    first.SetGpuProgram(&vertex);
    second.SetGpuProgram(&both);
    Lumaform::SubProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = &first;
    client.SetShadersMainThread(programs, nullptr, nullptr);
    EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
    EXPECT_FALSE(client.IsShaderActive(kShaderFragment));
    // The program still sits in the vertex slot. The fragment stage becomes active because of the
    // program's own type, not because of the array index it was passed at.
    programs[kShaderVertex] = &second;
    client.SetShadersMainThread(programs, nullptr, nullptr);
    EXPECT_TRUE(client.IsShaderActive(kShaderFragment)) << "a program of both stages activates both";
    // The worker appends to the device's call list, so it has to be idle before the loop below
    // walks that list.
    client.FinishRendering();
    int bound = 0;
    for (const std::string& call : Device().calls)
        bound += call == "SetShadersThreadable";
    EXPECT_EQ(bound, 2);
    // Both GPU programs are locals of this test. Detaching them leaves the sub-programs'
    // destructors with no pointer to them.
    first.SetGpuProgram(nullptr);
    second.SetGpuProgram(nullptr);
}

// --- Proxies and client caches ---

TEST_F(ThreadedClientTest, StateDescriptionsAreCachedByTheirBytes)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    GfxBlendState blend;
    blend.srcBlend = 2;
    const size_t before = WritePosition();
    // A pointer comes back although no worker runs, so it is an object of the client's own. Equal
    // descriptions have to give the same pointer, which lets callers compare states by address.
    const DeviceBlendState* a = client.CreateBlendState(blend);
    const size_t afterFirst = WritePosition();
    EXPECT_EQ(client.CreateBlendState(blend), a);
    EXPECT_EQ(WritePosition(), afterFirst) << "one command for one description";
    EXPECT_EQ(At<uint32_t>(before), uint32_t(kGfxCmd_CreateBlendState));

    GfxDepthState depth;
    depth.depthWrite = 1;
    depth.depthFunc = 2;
    // The copy differs in a single field, which has to be enough for a separate cache entry.
    GfxDepthState other = depth;
    other.depthFunc = 3;
    EXPECT_NE(client.CreateDepthState(depth), client.CreateDepthState(other));
}

TEST_F(ThreadedClientTest, AMappedWriteStagesTheWholeBufferAndAnEmptyOneWritesNothing)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    VertexBuffer* buffer = client.CreateVertexBuffer();
    const size_t beforeUpdate = WritePosition();
    client.UpdateVertexBuffer(buffer, 1, 0, 96, nullptr, 0);
    EXPECT_EQ(At<uint32_t>(beforeUpdate), uint32_t(kGfxCmd_UpdateVertexBuffer));
    // The id takes 4 bytes and the record, which holds a pointer, starts at the next multiple of
    // 8. An id at 8 ends at 12 and its record starts at 16. With null data the command ends where
    // the record does.
    EXPECT_EQ(At<uint32_t>(AlignUp8(beforeUpdate + 4) + offsetof(GfxCmdUpdateBuffer, dataFollows)), 0u);
    EXPECT_EQ(WritePosition(), AlignUp8(beforeUpdate + 4) + sizeof(GfxCmdUpdateBuffer)) << "no data block";

    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    // A range of 0, 0 asks for the whole buffer. The 96 bytes come from the update above, so the
    // client has to remember the size even when no data was supplied.
    EXPECT_NE(client.BeginWriteVertices(buffer, 0, 0), nullptr);
    EXPECT_EQ(proxy->stagingSize, 96u);
    const size_t before = WritePosition();
    // Reporting 0 bytes written drops the staging memory and queues nothing. The pointer from
    // BeginWriteVertices must not be used after this.
    client.EndWriteVertices(buffer, 0);
    EXPECT_EQ(WritePosition(), before);
    EXPECT_EQ(proxy->stagingData, nullptr);

    client.DeleteVertexBuffer(buffer);
}

TEST_F(ThreadedClientTest, RenderTargetsMirrorSizesAndRestoreStates)
{
    GfxDeviceClient& client = MakeClient(0);
    RenderSurfaceHandle a = client.CreateRenderColorSurface(TextureID(1), 64, 32, 1, 1, 2, 0, 0);
    RenderSurfaceHandle b = client.CreateRenderColorSurface(TextureID(2), 64, 32, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = client.CreateRenderDepthSurface(TextureID(3), 16, 16, 1, 2, 1, 0);

    {
        LogCapture log;
        RenderTargetSetup backBuffer;
        // The counted slot keeps its default handle, which stands for the back buffer. The client
        // then takes the target size from it, 320 by 200 on the test device.
        backBuffer.colorCount = 1;
        client.SetRenderTargets(backBuffer);
        EXPECT_EQ(client.GetCurrentTargetWidth(), 320);
        EXPECT_EQ(client.GetCurrentTargetHeight(), 200);
        EXPECT_TRUE(log.reports.empty());
        EXPECT_EQ(Device().lastTargets.color[0], Device().GetBackBufferColorSurface());

        RenderTargetSetup mismatched;
        mismatched.colorCount = 1;
        mismatched.color[0] = a;
        mismatched.depth = depth;
        // A 64x32 color surface with a 16x16 depth surface is reported once but still bound, and
        // the mirrored width follows the color surface.
        client.SetRenderTargets(mismatched);
        ASSERT_EQ(log.reports.size(), 1u);
        EXPECT_EQ(log.reports[0].message, "Dimensions of color surface does not match dimensions of depth surface");
        EXPECT_EQ(client.GetCurrentTargetWidth(), 64);
    }

    RenderTargetSetup both;
    both.colorCount = 2;
    both.color[0] = a;
    both.color[1] = b;
    client.SetRenderTargets(both);
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RenderTargetSetup onlyA;
    onlyA.colorCount = 1;
    onlyA.color[0] = a;
    // After the clear, b drops out of the bound set and ends in restore state 3, while a stays
    // bound and ends in state 1.
    client.SetRenderTargets(onlyA);
    EXPECT_EQ(static_cast<ThreadedRenderSurface*>(b.object)->restoreState, 3);
    EXPECT_EQ(static_cast<ThreadedRenderSurface*>(a.object)->restoreState, 1);

    // Destroying a surface also clears the handle passed in. Looping over pointers makes that
    // happen to a, b and depth themselves; a loop over copies would leave them valid.
    for (RenderSurfaceHandle* surface : {&a, &b, &depth})
    {
        client.DestroyRenderSurface(*surface);
        EXPECT_FALSE(surface->IsValid());
    }
    EXPECT_EQ(Device().surfacesDestroyed, 3);
    TextureCombinersHandle none;
    client.DeleteTextureCombiners(none);
    EXPECT_FALSE(none.IsValid());
}

TEST_F(ThreadedClientTest, ThreadedResourcesReachTheRealDeviceThroughTheWorker)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded);
    RenderSurfaceHandle surface = client.CreateRenderColorSurface(TextureID(1), 8, 8, 1, 1, 2, 0, 0);
    IndexBuffer* indices = client.CreateIndexBuffer();
    const uint16_t data[4] = {0, 1, 2, 3};
    client.UpdateIndexBuffer(indices, 1, 0, sizeof(data), data, 0);
    VertexBuffer* vertices = client.CreateVertexBuffer();
    client.UpdateVertexBuffer(vertices, 1, 0, 48, nullptr, 0);
    VertexChannelsLayout layout = {};
    layout.channels[0].dimension = 3;
    VertexDeclaration* declaration = client.GetVertexDeclaration(layout);
    VertexStreamSource stream = {vertices, 12};
    DrawBuffersRange range;
    range.indexCount = 4;
    client.DrawBuffers(indices, &stream, 1, &range, 1, declaration, ChannelAssigns());
    // The handle is cleared at once on the client's side, while the destruction is queued behind
    // the draw. The device's count of destroyed surfaces is therefore checked only after
    // finishing.
    client.DestroyRenderSurface(surface);
    EXPECT_FALSE(surface.IsValid());
    client.FinishRendering();

    ThreadedTestDevice& device = Device();
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordedDraw& draw = device.draws[0];
    // The client hands out proxies, and the draw has to arrive with the real objects behind them.
    // The worker fills in those real pointers, so they can be compared only once it has caught up.
    EXPECT_EQ(draw.indexBuffer, static_cast<ThreadedIndexBuffer*>(indices)->real);
    EXPECT_EQ(static_cast<RecordingIndexBuffer*>(draw.indexBuffer)->bytes.size(), sizeof(data));
    EXPECT_EQ(draw.streams[0].buffer, static_cast<ThreadedVertexBuffer*>(vertices)->real);
    EXPECT_EQ(draw.declaration, static_cast<ThreadedVertexDeclaration*>(declaration)->real);
    EXPECT_EQ(draw.ranges[0].indexCount, 4u);
    EXPECT_EQ(device.surfacesDestroyed, 1);
    client.DeleteIndexBuffer(indices);
    client.DeleteVertexBuffer(vertices);
    // Deletions are queued like other commands, so a second finish is needed before the live
    // counts drop to 0.
    client.FinishRendering();
    EXPECT_EQ(device.indexBuffersLive, 0);
    EXPECT_EQ(device.vertexBuffersLive, 0);
}

// --- Frame time ---

namespace
{
// Plug-in event 1 keeps the worker busy for 100 ms.
class SlowEventDevice : public ThreadedTestDevice
{
public:
    void InsertPluginEvent(int id) override
    {
        if (id == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ThreadedTestDevice::InsertPluginEvent(id);
    }
};
} // namespace

// Both sides' frame times count only their own work: the worker leaves out
// the time it waits for the client's commands, the client the time it is
// blocked on a full stream.
TEST_F(ThreadedClientTest, FrameTimesLeaveOutTheTimeBlockedOnTheStream)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded);
    client.BeginFrameStats();
    // Waiting here ensures that the worker has begun its frame before the client sleeps. Otherwise
    // the idle time could fall outside the worker's frame, and its limit of 30 ms would hold even
    // if waiting were counted.
    client.WaitOnCPUFence(client.InsertCPUFence());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.EndFrameStats();
    // The worker closes its frame when it reaches the queued command, so its time is complete only
    // after this second fence.
    client.WaitOnCPUFence(client.InsertCPUFence());
    EXPECT_LT(Device().GetFrameStats().GetAccumulatedFrameTime(), 0.030f);
    EXPECT_GE(client.GetFrameStats().GetAccumulatedFrameTime(), 0.050f) << "the client itself was not blocked";

    // The worker is busy while the client writes more than the ring holds.
    SetRealGfxDeviceFactory([](GfxDeviceRenderer, bool) -> GfxDevice* { return QuarnNew<SlowEventDevice>(kMemGfxDevice); });
    GfxDeviceClient& blocked = MakeClient(kGfxCreateThreaded);
    // One megabyte more than the ring holds: the upload cannot finish until the worker frees
    // space, and it frees none while it handles the event queued just before. If that wait were
    // counted, the client's frame time would exceed the 0.6 second limit.
    const std::vector<uint8_t> bytes(kGfxLiveStreamSize + 1024 * 1024, 7);
    blocked.BeginFrameStats();
    blocked.InsertPluginEvent(1);
    blocked.SetComputeBufferData(ComputeBufferID(9), bytes.data(), bytes.size());
    blocked.EndFrameStats();
    // Margins leave room for a loaded machine: the block lasts a second.
    EXPECT_LT(blocked.GetFrameStats().GetAccumulatedFrameTime(), 0.600f);
    // The worker's busy time is its work and stays in its frame time.
    blocked.WaitOnCPUFence(blocked.InsertCPUFence());
    EXPECT_GE(Device().GetFrameStats().GetAccumulatedFrameTime(), 1.0f);
}
