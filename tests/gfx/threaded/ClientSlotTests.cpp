// The device client's less common operations reach the real device with
// their arguments and real objects, whether the client forwards them or the
// worker runs them from the stream; and the limits both sides check.
#include "ThreadedTestSupport.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/HandleTable.h"
#include "render/mesh/SharedMeshData.h"
#include "render/shaders/FastPropertyName.h"
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
// Puts x at Get(0, 3) of an identity matrix, so that a single number identifies the matrix in a
// recorded call, such as the 5.000000 of UpdateSkinPoseBuffer.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    return m;
}

// Each line gets a newline and two spaces in front, so the list hangs indented below an
// assertion's message. An empty list gives an empty string.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// Compares just the beginning of each recorded call, for calls whose last fields a test leaves
// open.
bool CalledWithPrefix(const ThreadedTestDevice& device, const std::string& prefix)
{
    for (const std::string& line : device.calls)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// One row of the operation table: call issues operations on the client, and expected holds the
// lines the recording device must have afterwards. Each line is looked up by itself, so neither
// the order of the calls nor additional calls are checked. The function may capture the test's
// locals by reference and must not outlive them.
struct SlotCase
{
    const char* name;
    std::function<void(GfxDeviceClient&)> call;
    std::vector<std::string> expected;
};

// Zero makes the client call the real device directly; kGfxCreateThreaded makes it write commands
// to a stream that a worker runs. Tests loop over both values to hold the two paths to the same
// expectations.
const uint32_t kPaths[] = {0u, uint32_t(kGfxCreateThreaded)};
const char* PathName(uint32_t flags) { return flags != 0 ? "threaded" : "forwarded"; }
}

TEST_F(ThreadedClientTest, CarriedOperationsReachTheRealDeviceWithRealObjectsOnBothPaths)
{
    for (uint32_t flags : kPaths)
    {
        SCOPED_TRACE(PathName(flags));
        GfxDeviceClient& client = MakeClient(flags);
        // The widths differ so that the recorded calls can tell the surfaces apart: w16 is the
        // colour surface and w8 the depth surface.
        RenderSurfaceHandle color = client.CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, 2, 0, 0);
        RenderSurfaceHandle depth = client.CreateRenderDepthSurface(TextureID(), 8, 8, 1, 2, 0, 0);
        const std::vector<uint8_t> bytes = {9, 8, 7, 6, 5};
        std::vector<uint8_t> image(24, 3);
        // The last byte differs from the rest and closes the recorded upload lines as 200, which
        // shows that a block arrived up to its end.
        image.back() = 200;
        ParsedTextureStage stage;
        stage.hasConstantColor = true;
        for (Lumaform::StateValue& component : stage.constantColor.components)
            component = Lumaform::StateValue(0.25f, -1);
        // The device keeps a pointer to this local stage, so the worker has to be done with the
        // combiners before the loop body ends. The FinishRendering calls below see to that.
        Device().combinerStages = &stage;

        const SlotCase cases[] = {
            {"plugin event and stereo values",
             [](GfxDeviceClient& c) {
                 // Each setter gets a number of its own, so a value delivered to the wrong setter
                 // would show.
                 c.InsertPluginEvent(7);
                 c.SetStereoTarget(1);
                 c.SetStereoParamA(2);
                 c.SetStereoParamB(3);
                 c.SetStereoParamC(4);
             },
             {"InsertPluginEvent 7", "SetStereoTarget 1", "SetStereoParamA 2", "SetStereoParamB 3", "SetStereoParamC 4"}},
            {"random-write targets",
             [](GfxDeviceClient& c) {
                 c.SetRandomWriteTargetTexture(2, TextureID(5));
                 c.SetRandomWriteTargetBuffer(3, ComputeBufferID(6));
                 c.ClearRandomWriteTargets();
             },
             {"SetRandomWriteTargetTexture 2 T5", "SetRandomWriteTargetBuffer 3 B6", "ClearRandomWriteTargets"}},
            {"compute buffers",
             [&](GfxDeviceClient& c) {
                 c.CreateComputeBuffer(ComputeBufferID(9), 16, 4, 1);
                 c.CopyComputeBufferCount(ComputeBufferID(9), ComputeBufferID(10), 12);
                 // Five bytes do not fill whole words, so a streamed copy has to carry the exact
                 // size as well. The expected B9 5 9 5 ends with the size, the first byte and the
                 // last byte.
                 c.SetComputeBufferData(ComputeBufferID(9), bytes.data(), bytes.size());
                 c.DrawNullGeometryIndirect(kPrimitiveLines, ComputeBufferID(9), 16);
                 uint8_t read[4] = {};
                 // The array is read on the next line with no FinishRendering between, so with a
                 // worker this call has to block until the answer is there.
                 c.GetComputeBufferData(ComputeBufferID(9), read, sizeof(read));
                 EXPECT_EQ(std::vector<uint8_t>(read, read + 4), (std::vector<uint8_t>{1, 2, 3, 4})) << "read back before the call returns";
                 c.DestroyComputeBuffer(ComputeBufferID(9));
             },
             {"CreateComputeBuffer B9 16 4 1", "CopyComputeBufferCount B9 B10 12", "SetComputeBufferData B9 5 9 5",
              "DrawNullGeometryIndirect 3 B9 16", "GetComputeBufferData B9 4", "DestroyComputeBuffer B9"}},
            {"compute programs",
             [](GfxDeviceClient& c) {
                 const char code[] = "kernel";
                 // A length of 6 leaves out the terminating zero. The code is a local array that
                 // ends with the lambda, so the bytes must be used or copied before then.
                 ComputeProgramHandle program = c.CreateComputeProgram(reinterpret_cast<const uint8_t*>(code), 6);
                 ASSERT_TRUE(program.IsValid());
                 c.DispatchComputeProgram(program, 3, 2, 1);
                 c.ComputeReservedHook(program);
                 c.DispatchComputeProgram(ComputeProgramHandle(), 9, 9, 9);   // ignored
                 // The handle is passed by reference and is invalid as soon as the call returns,
                 // even if the worker has yet to destroy the program.
                 c.DestroyComputeProgram(program);
                 EXPECT_FALSE(program.IsValid());
             },
             {"CreateComputeProgram kernel", "DispatchComputeProgram program 3 2 1", "ComputeReservedHook program",
              "DestroyComputeProgram program"}},
            {"compute constant buffers",
             [](GfxDeviceClient& c) {
                 ConstantBufferHandle buffers[2];
                 const uint32_t sizes[2] = {16, 32};
                 c.CreateComputeConstantBuffers(2, sizes, buffers);
                 // Both payloads share this array: the first takes 16 bytes from offset 0, the
                 // second 32 bytes from offset 16, which ends at 48, the array's size. The first
                 // bytes, 11 and 22, reappear in cb0/16@0:0=11 and cb1/32@16:3=22, so each offset
                 // was applied to the right buffer.
                 uint8_t data[48] = {};
                 data[0] = 11;
                 data[16] = 22;
                 const uint32_t offsets[2] = {0, 16};
                 const int32_t bindPoints[2] = {0, 3};
                 ComputeConstantBufferData cpu;
                 cpu.data = data;
                 cpu.sizes = sizes;
                 cpu.offsets = offsets;
                 cpu.bindPoints = bindPoints;
                 c.UpdateComputeResources(2, buffers, 3, cpu);
                 c.UpdateComputeResources(0, buffers, 3, cpu);   // nothing
                 c.DestroyComputeConstantBuffers(2, buffers);
                 EXPECT_EQ(buffers[0].object, nullptr);
                 EXPECT_EQ(buffers[1].object, nullptr);
             },
             {"CreateComputeConstantBuffers 2 16 32", "UpdateComputeResources 2 3 cb0/16@0:0=11 cb1/32@16:3=22",
              "DestroyComputeConstantBuffers 2 cb0 cb1"}},
            {"compute bindings",
             [](GfxDeviceClient& c) {
                 ComputeResourceBindings::Texture texture{TextureID(5), 3, 1, 4};
                 ComputeResourceBindings::Buffer buffer{ComputeBufferID(6), 2, -1};
                 // Has both a texture and a buffer ID, so that T7+B8 in the recorded call shows
                 // both fields arriving.
                 ComputeResourceBindings::RandomWrite write{TextureID(7), ComputeBufferID(8), 1, -1};
                 ComputeResourceBindings bindings;
                 // The bindings hold pointers to locals of this lambda. With a worker, the entries
                 // must have been copied by the time BindComputeImages returns.
                 bindings.textures = &texture;
                 bindings.textureCount = 1;
                 bindings.buffers = &buffer;
                 bindings.bufferCount = 1;
                 bindings.randomWrites = &write;
                 bindings.randomWriteCount = 1;
                 c.BindComputeImages(bindings);
             },
             {"BindComputeImages T5/3/1/4 B6/2/-1 T7+B8/1/-1"}},
            {"native textures",
             [](GfxDeviceClient& c) {
                 c.RegisterNativeTexture(TextureID(5), 77);
                 // The expected value is the recording device's own answer and not the 77
                 // registered above, so it shows that the question reached that device.
                 EXPECT_EQ(c.GetNativeTextureID(TextureID(5)), 105u) << "asked with the device handed over";
                 c.UnregisterNativeTexture(TextureID(5));
             },
             {"RegisterNativeTexture T5 77", "UnregisterNativeTexture T5"}},
            {"surfaces",
             [&](GfxDeviceClient& c) {
                 c.ResolveDepthIntoTexture(color, depth);
                 // Invalid surface handles are not dropped: the device gets the call with null for
                 // both. An invalid compute program, by contrast, is ignored.
                 c.ResolveDepthIntoTexture(RenderSurfaceHandle(), RenderSurfaceHandle());
                 c.ConfigureRenderSurface(color, 1, 2, 3);
                 c.GrabIntoRenderTexture(color, depth, 1, 2, 3, 4);
             },
             {"ResolveDepthIntoTexture w16 w8", "ResolveDepthIntoTexture null null", "ConfigureRenderSurface w16 1 2",
              "GrabIntoRenderTexture w16 w8 1 2 3 4"}},
            {"cube, volume and array uploads",
             [&](GfxDeviceClient& c) {
                 c.UploadTextureCube(TextureID(5), image.data(), image.size(), 4, 1, 4, 1, 0, 1);
                 c.UploadTexture3D(TextureID(6), image.data(), image.size(), 2, 3, 4, 4, 1, 0);
                 c.UploadTextureArray(TextureID(7), 2, 2, 2, image.data(), image.size(), 4);
                 // A null pointer with a size that is not zero: the call must still go through,
                 // with no attempt to read the block.
                 c.UploadTextureArray(TextureID(8), 2, 2, 2, nullptr, image.size(), 4);
                 // This row reads the device's calls itself, ahead of the loop's own wait, so the
                 // worker has to be finished here already.
                 c.FinishRendering();
                 // Without data no block is carried.
                 const ThreadedTestDevice& device = *static_cast<ThreadedTestDevice*>(c.GetRealDevice());
                 EXPECT_TRUE(CalledWithPrefix(device, "UploadTextureArray T8 2 2 2 ")) << Join(device.calls);
             },
             {"UploadTextureCube T5 24 4 1 4 1 0 1 200", "UploadTexture3D T6 24 2 3 4 4 1 0 200",
              "UploadTextureArray T7 2 2 2 24 4 200"}},
            {"answered queries",
             [](GfxDeviceClient& c) {
                 int a = 0, b = 0;
                 // The answers come back through pointers to locals, so the call must return only
                 // once they are filled in. The locals start at zero, which tells an answer of 7
                 // and 9 from no answer.
                 c.GetTextureUploadInfo(1, 2, 3, 4, 5, 6, &a, &b);
                 EXPECT_EQ(a, 7);
                 EXPECT_EQ(b, 9);
                 int image = 0;
                 // The int merely supplies an address for the reference; nothing on the way to the
                 // device may read it as an image.
                 EXPECT_TRUE(c.ReadbackImage(*reinterpret_cast<ImageReference*>(&image), 1, 2, 3, 4, 5, 6));
             },
             {"GetTextureUploadInfo 1 2 3 4 5 6", "ReadbackImage 1 2 3 4 5 6"}},
            {"names, constant buffers and statistics",
             [](GfxDeviceClient& c) {
                 c.SetGpuProgramName(nullptr, "skin");
                 c.CreateConstantBuffer(3, 64);
                 c.IncrementSetPassCount();
                 c.AddBatchStats(1, 2, 3);
                 c.AddStaticBatchStats(4, 5, 6);
             },
             {"SetGpuProgramName skin", "CreateConstantBuffer 3 64", "IncrementSetPassCount", "AddBatchStats 1 2 3",
              "AddStaticBatchStats 4 5 6"}},
            {"GPU skinning",
             [](GfxDeviceClient& c) {
                 GPUSkinPoseBuffer* poses = c.CreateGPUSkinPoseBuffer();
                 ASSERT_NE(poses, nullptr);
                 // The recorded 5.000000 belongs to the second bone, which shows that the array
                 // was carried to its end and not just its first matrix.
                 const Matrix4x4f bones[2] = {Translation(1), Translation(5)};
                 c.UpdateSkinPoseBuffer(poses, bones, 2);
                 // Asked right after the update with no wait, so the capacity has to be known on
                 // the client's side by now.
                 EXPECT_EQ(poses->GetBoneCapacity(), 2u);
                 VertexBuffer* vertices = c.CreateVertexBuffer();
                 c.UpdateVertexBuffer(vertices, 0, 0, 64, nullptr, 0);
                 // One vertex buffer fills three of the places, and the pose buffer the fourth.
                 // Each has to reach the device as its real object, hence the four times "real" in
                 // the expected line.
                 c.SkinOnGPU(VertexStreamSource{vertices, 12}, vertices, poses, vertices, 4, 2, 7, true);
                 c.DeleteGPUSkinPoseBuffer(poses);
                 c.DeleteVertexBuffer(vertices);
             },
             {"CreateGPUSkinPoseBuffer", "UpdateSkinPoseBuffer real 2 5.000000", "SkinOnGPU real 12 real real real 4 2 7 1",
              "DeleteGPUSkinPoseBuffer real"}},
            {"texture combiners",
             [&](GfxDeviceClient& c) {
                 TextureCombinersHandle combiners = c.CreateTextureCombiners(1, &stage, nullptr, true, false);
                 ASSERT_TRUE(combiners.IsValid());
                 c.SetTextureCombiners(combiners, nullptr, nullptr);
                 c.DeleteTextureCombiners(combiners);
                 EXPECT_FALSE(combiners.IsValid());
                 c.SetTextureCombiners(TextureCombinersHandle(), nullptr, nullptr);   // ignored
             },
             {"CreateTextureCombiners 1 " + std::to_string(int(stage.colorCombiner)) + " 1 0",
              "SetTextureCombiners real 0 1.000000 0.250000", "DeleteTextureCombiners real"}},
            {"property blocks and sub-programs",
             [](GfxDeviceClient& c) {
                 MaterialPropertyBlock block;
                 block.AddPropertyFloat(FastPropertyName(FastPropertyName::GetOrRegisterIndex("_SlotTestFloat")), 2.5f);
                 c.ApplyShaderProperties(block);
                 int subProgram = 0;
                 c.DestroySubProgram(reinterpret_cast<Lumaform::SubProgram*>(&subProgram));
             },
             {"ApplyShaderProperties 1 2.500000", "DestroySubProgram"}},
            {"device loss and context",
             [](GfxDeviceClient& c) {
                 c.SetExternalContext(nullptr);
                 c.ResetDeviceResources();
                 EXPECT_TRUE(c.HandleInvalidState()) << "a valid device needs nothing";
                 static_cast<ThreadedTestDevice*>(c.GetRealDevice())->valid = false;
                 EXPECT_TRUE(c.HandleInvalidState());
                 // Later steps share this device, so it is made valid again before the row ends.
                 static_cast<ThreadedTestDevice*>(c.GetRealDevice())->valid = true;
             },
             {"SetExternalContext", "ResetDeviceResources", "HandleInvalidState"}},
        };
        for (const SlotCase& slot : cases)
        {
            // Cleared for each row, so that a line recorded by an earlier row cannot satisfy this
            // one.
            Device().calls.clear();
            slot.call(client);
            // With a worker, the recorded calls are complete only after this wait; looking them up
            // earlier would race with the thread that appends them.
            client.FinishRendering();
            for (const std::string& expected : slot.expected)
                EXPECT_TRUE(Device().Called(expected)) << slot.name << ": \"" << expected << "\" among" << Join(Device().calls);
        }
        client.DestroyRenderSurface(color);
        client.DestroyRenderSurface(depth);
        EXPECT_FALSE(color.IsValid());
        EXPECT_FALSE(depth.IsValid());
        client.FinishRendering();
        // Two for this path alone, so the count has to start afresh with each MakeClient. It is
        // compared after the wait, while the handles above are invalid at once.
        EXPECT_EQ(Device().surfacesDestroyed, 2);
    }
}

TEST_F(ThreadedClientTest, DynamicBatchesKeepTheMeshDataAliveUntilTheWorkerHasAppendedIt)
{
    for (uint32_t flags : kPaths)
    {
        SCOPED_TRACE(PathName(flags));
        GfxDeviceClient& client = MakeClient(flags);
        VertexChannelsLayout layout = {};
        layout.channels[0].dimension = 3;
        VertexDeclaration* declaration = client.GetVertexDeclaration(layout);
        // Allocated on the heap under a memory label and not as a local, because releasing the
        // last reference frees the object.
        SharedMeshData* mesh = new (NewWithLabel(sizeof(SharedMeshData), kMemVertexData, true, 16, "", __LINE__)) SharedMeshData();
        // The first index, 3, and the first vertex byte, 42, serve as marks:
        // DynamicBatchMeshIndexed 42 4 3 6 255 shows both arrays arriving, along with the 4
        // vertices and 6 indices.
        const uint16_t indices[6] = {3, 1, 2, 0, 1, 2};
        const uint8_t vertices[80] = {42};
        // The second sprite is just an address inside a byte array, so neither the client nor the
        // device may read it as a sprite.
        const SpriteRenderData* sprites[2] = {nullptr, reinterpret_cast<const SpriteRenderData*>(&vertices)};
        const uint32_t values[2] = {1, 2};

        client.BeginDynamicBatching(ChannelAssigns(), 5, 24, declaration, 10, 12, kPrimitiveTriangles);
        client.DynamicBatchMesh(Translation(2), *mesh, 1, 3, indices, 6, 1);
        client.DynamicBatchMeshIndexed(Translation(0), vertices, 4, indices, 6, 255);
        client.DynamicBatchSprites(sprites, 2, values, 2);
        client.EndDynamicBatching(2);
        // Called before the wait: with a worker, the batch may still sit unread in the stream, so
        // the mesh has to survive its caller letting go. Freed too early, its data would be gone
        // when the worker appends it.
        client.ReleaseSharedMeshData(mesh);   // the caller's reference: the last one once the worker is done
        client.FinishRendering();

        ThreadedTestDevice& device = Device();
        // Without a worker thread the batch opens on the client over the
        // forwarding dynamic VBO; threaded, the worker opens it.
        EXPECT_EQ(device.Called("BeginDynamicBatching 5 24 real 10 12 0"), flags != 0) << Join(device.calls);
        for (const char* expected : {"DynamicBatchMesh 2.000000 1 3 3 6 1", "DynamicBatchMeshIndexed 42 4 3 6 255",
                                     "DynamicBatchSprites 2 set 2 2", "EndDynamicBatching 2", "ReleaseSharedMeshData"})
            EXPECT_TRUE(device.Called(expected)) << expected << " among" << Join(device.calls);
    }
}

namespace
{
// The data of one write job. The mapping starts as null and is stored here before the job runs, so
// the record is written from outside the test and must stay at its address until the wait.
struct FillJob
{
    void* mapped = nullptr;   // the job record's first field receives the mapping
    uint8_t value = 0;
    uint32_t size = 0;
};
// Runs as a scheduled job, possibly on another thread, so it touches nothing but its own record
// and mapping. A null mapping makes it do nothing.
void Fill(void* data)
{
    FillJob* job = static_cast<FillJob*>(data);
    if (job->mapped != nullptr)
        memset(job->mapped, job->value, job->size);
}
}

TEST_F(ThreadedClientTest, VertexWriteJobsFillTheRealBuffersAndEndOnTheirWait)
{
    // One scheduler serves both paths. It is destroyed after the loop, when the clients that
    // schedule on it are gone.
    CreateJobScheduler(2);
    for (uint32_t flags : kPaths)
    {
        SCOPED_TRACE(PathName(flags));
        GfxDeviceClient& client = MakeClient(flags);
        VertexBuffer* buffers[2] = {client.CreateVertexBuffer(), client.CreateVertexBuffer()};
        // Gives each buffer 32 bytes without contents, so the jobs have storage to write into.
        for (VertexBuffer* buffer : buffers)
            client.UpdateVertexBuffer(buffer, 0, 0, 32, nullptr, 0);
        // The first job fills all 32 bytes of its buffer. The second writes 16 bytes from offset
        // 16 and so ends exactly at byte 32 of its own.
        FillJob jobs[2] = {{nullptr, 0xA0, 32}, {nullptr, 0xB0, 16}};
        VertexWriteJobRecord records[2];
        HandleTable& handles = client.GetVertexWriteJobHandles();
        for (int i = 0; i < 2; ++i)
        {
            // The handle has to exist before scheduling, since the waits below refer to a job by
            // it. A completed wait makes it invalid.
            records[i].jobHandle = handles.Allocate();
            records[i].userData = &jobs[i];
            records[i].buffer = buffers[i];
            records[i].offset = i == 0 ? 0 : 16;
            records[i].size = jobs[i].size;
        }
        // The job records stay alive until the jobs have been waited on.
        client.ScheduleVertexWriteJobs(&Fill, records, 2);
        // Waiting on one job must retire its handle alone: the second stays valid, even if that
        // job has already run, until the wait for all of them.
        client.WaitOnVertexWriteJob(records[0].jobHandle);
        EXPECT_FALSE(handles.IsValid(records[0].jobHandle));
        EXPECT_TRUE(handles.IsValid(records[1].jobHandle));
        client.WaitOnAllVertexWriteJobs();
        EXPECT_FALSE(handles.IsValid(records[1].jobHandle));
        client.FinishRendering();
        EXPECT_TRUE(Device().Called("EndWriteVertices 32")) << "the first job's writes ended" << Join(Device().calls);
        EXPECT_TRUE(Device().Called("EndWriteVertices 16")) << Join(Device().calls);
        // Goes from the client's buffer object to the real one behind it. Called after
        // FinishRendering, because with a worker the real buffer's contents are not settled
        // earlier.
        const auto bytesOf = [](VertexBuffer* proxy) {
            return static_cast<RecordingVertexBuffer*>(static_cast<ThreadedVertexBuffer*>(proxy)->real)->bytes;
        };
        EXPECT_EQ(bytesOf(buffers[0]), std::vector<uint8_t>(32, 0xA0));
        std::vector<uint8_t> second = bytesOf(buffers[1]);
        // Fatal on a mismatch, because begin() + 16 would step outside a shorter vector. Just the
        // upper half is compared, as no job wrote the first 16 bytes.
        ASSERT_EQ(second.size(), 32u);
        EXPECT_EQ(std::vector<uint8_t>(second.begin() + 16, second.end()), std::vector<uint8_t>(16, 0xB0));
        for (VertexBuffer* buffer : buffers)
            client.DeleteVertexBuffer(buffer);
        // Done inside the loop while the jobs and records are still in scope, and ahead of the
        // scheduler's destruction after the last pass.
        DestroyClient();
    }
    DestroyJobScheduler();
}

TEST_F(ThreadedClientTest, CustomIndexedDrawsGoThroughTheClientsOwnIndexBuffer)
{
    for (uint32_t flags : kPaths)
    {
        SCOPED_TRACE(PathName(flags));
        GfxDeviceClient& client = MakeClient(flags);
        VertexBuffer* vertices = client.CreateVertexBuffer();
        client.UpdateVertexBuffer(vertices, 0, 0, 48, nullptr, 0);
        VertexChannelsLayout layout = {};
        layout.channels[0].dimension = 3;
        VertexDeclaration* declaration = client.GetVertexDeclaration(layout);
        const uint16_t indices[3] = {2, 1, 0};
        VertexStreamSource stream = {vertices, 12};
        // The indices are a plain array in memory, while the recorded draw needs an index buffer,
        // so the client has to copy them into one first.
        client.DrawCustomIndexed(indices, 3, &stream, 1, 0, 3, declaration, ChannelAssigns());
        client.FinishRendering();
        ASSERT_EQ(Device().draws.size(), 1u);
        const RecordedDraw& draw = Device().draws[0];
        // The dynamic cast proves the type, which the static cast below relies on; a mismatch or a
        // null buffer stops the test here.
        ASSERT_NE(dynamic_cast<RecordingIndexBuffer*>(draw.indexBuffer), nullptr) << "the real index buffer";
        const std::vector<uint8_t>& stored = static_cast<RecordingIndexBuffer*>(draw.indexBuffer)->bytes;
        // The client's buffer may be larger than this draw, so the size has just a lower bound:
        // three 16-bit indices need 6 bytes. They are expected at the very start, as this is the
        // client's first such draw.
        ASSERT_GE(stored.size(), sizeof(indices));
        EXPECT_EQ(memcmp(stored.data(), indices, sizeof(indices)), 0);
        EXPECT_EQ(draw.ranges[0].indexCount, 3u);
        EXPECT_EQ(draw.streams[0].buffer, static_cast<ThreadedVertexBuffer*>(vertices)->real);
        client.DeleteVertexBuffer(vertices);
    }
}

TEST_F(ThreadedClientTest, CountsBeyondTheFixedTablesAreRefusedWithoutWriting)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    // The worker is not started, so nothing else uses the stream and the position moves only
    // through this test's own calls.
    const size_t before = WritePosition();
    // Every table here is one entry over its limit: nine streams against 8, and seventeen buffers
    // or textures against 16.
    VertexStreamSource streams[9] = {};
    DrawBuffersRange range;
    ConstantBufferHandle buffers[17];
    const uint32_t sizes[17] = {};
    ComputeResourceBindings::Texture textures[17];
    ComputeResourceBindings bindings;
    bindings.textures = textures;
    bindings.textureCount = 17;
    LogCapture log;
    client.DrawBuffers(nullptr, streams, 9, &range, 1, nullptr, ChannelAssigns());
    client.CreateComputeConstantBuffers(17, sizes, buffers);
    client.BindComputeImages(bindings);
    // A refusal has to come before the first byte is written. Half a command left in the stream
    // would make the worker misread everything behind it.
    EXPECT_EQ(WritePosition(), before);
    ASSERT_EQ(log.reports.size(), 3u);
    EXPECT_EQ(log.reports[0].message, "DrawBuffers: 9 vertex streams and 1 ranges; at most 8 streams are supported");
    EXPECT_EQ(log.reports[1].message, "CreateComputeConstantBuffers: 17 entries; at most 16 are supported");

    // Forwarding refuses the same draw: the real device sees none.
    GfxDeviceClient& direct = MakeClient(0);
    direct.DrawBuffers(nullptr, streams, 9, &range, 1, nullptr, ChannelAssigns());
    EXPECT_TRUE(Device().draws.empty());
}

TEST_F(ThreadedClientTest, AnIndexUpdateWithoutDataIsNotSubmittedUntilTheNextSubmit)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    StreamRingBuffer& stream = client.GetLiveStream();
    GfxDeviceWorker& worker = *client.GetWorker();
    IndexBuffer* indices = client.CreateIndexBuffer();
    // The test's thread acts as the worker and consumes the creation, so the update becomes the
    // next command in the stream.
    worker.RunCommand(stream);   // the creation, submitted

    const size_t at = WritePosition();
    client.UpdateIndexBuffer(indices, 1, 0, 40, nullptr, 0);
    client.EndWriteIndices(indices, 0);
    // The record starts 8 bytes after the command ID, so one command without a block takes 8 plus
    // the record's size. The same 8 is added below to find dataFollows.
    EXPECT_EQ(WritePosition(), at + 8 + sizeof(GfxCmdUpdateBuffer)) << "one record, no block, nothing for the empty write";
    EXPECT_EQ(At<uint32_t>(at), uint32_t(kGfxCmd_UpdateIndexBuffer));
    EXPECT_EQ(At<uint32_t>(at + 8 + offsetof(GfxCmdUpdateBuffer, dataFollows)), 0u);

    // A reader finds nothing published: it waits until the test submits.
    static std::atomic<bool> s_ReaderWaited;
    // The callback captures nothing and is passed as a plain function, so it can reach just a
    // static flag. A static keeps its value if the test is repeated in one process, hence the
    // reset.
    s_ReaderWaited = false;
    stream.SetWaitCallbacks([](int waiting, double, double) { if (waiting != 0) s_ReaderWaited = true; }, nullptr);
    std::thread reader([&] { worker.RunCommand(stream); });
    // Had the update been published early, the reader would return without waiting and the flag
    // would stay false. The deadline turns that into a failed expectation after five seconds and
    // not an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!s_ReaderWaited && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(s_ReaderWaited) << "the update was published without a submit";
    // Publishes the update and so lets the reader go on. Joining before this would block for good.
    stream.WriteSubmitData();
    reader.join();
    // Removed after the join, since the reader may call the callback up to that point.
    stream.SetWaitCallbacks(nullptr, nullptr);
    // The size of 40 shows that the update was carried out, although it brought no data.
    EXPECT_EQ(static_cast<ThreadedIndexBuffer*>(indices)->real->GetBufferSize(), 40u);
    client.DeleteIndexBuffer(indices);
}

TEST_F(ThreadedClientTest, ALargeBlockInsideARecordingIsCopiedInlineAndReadInlineOnReplay)
{
    // One byte more than half the live stream, large enough to tell a copy in one piece from a
    // transfer in chunks.
    std::vector<uint8_t> pixels(kGfxLiveStreamSize / 2 + 1);
    // The values run 3, 10, 17 and so on and repeat only after 256 bytes, so a lost or shifted
    // piece shows in the comparison unless it is a multiple of that length.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + 3);
    for (uint32_t flags : kPaths)
    {
        SCOPED_TRACE(PathName(flags));
        GfxDeviceClient& client = MakeClient(flags);
        ASSERT_TRUE(client.BeginRecording());
        // While recording, the context's stream is the one being recorded, so the difference in
        // its size is what the upload added. The block's part is rounded up to a multiple of 4: 5
        // bytes would take 8, and 8 would stay 8.
        const size_t start = client.GetCurrentContext().stream->GetCurrentSize();
        client.UploadTexture2D(TextureID(3), 2, pixels.data(), pixels.size(), 4, 4, 4, 1, 0, 0, 0);
        // Id, record, the block rounded to words: no chunk markers.
        EXPECT_EQ(client.GetCurrentContext().stream->GetCurrentSize() - start,
                  8 + sizeof(GfxCmdUploadTexture2D) + ((pixels.size() + 3) & ~size_t(3)));
        GfxDisplayList* list = nullptr;
        // False means there is no list to keep, but the recorded commands are still run, which is
        // how the device comes to have the bytes checked below.
        EXPECT_FALSE(client.EndRecording(&list, nullptr)) << "an upload cannot be replayed later";
        client.FinishRendering();
        // The worker read the block in place from the list's bytes, not as
        // chunks: the device got the bytes unchanged.
        EXPECT_EQ(Device().uploadBytes, pixels);
    }
}

TEST_F(ThreadedClientTest, AFenceWaitBlocksUntilTheWorkerHasRunThatFence)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    GfxDeviceWorker& worker = *client.GetWorker();
    // Returns although no worker runs, since 0 counts as passed from the start; the first fence
    // inserted is number 1.
    worker.WaitForCPUFence(0);   // passed already
    EXPECT_EQ(client.InsertCPUFence(), 1u);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        worker.WaitForCPUFence(1);
        returned = true;
    });
    // The waiter cannot return before the fence command has run.
    for (int i = 0; i < 1000 && !returned; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(returned);
    // The test's thread runs the fence command in the worker's place. This raises the passed fence
    // to 1 and releases the waiter, so it has to come before the join.
    worker.RunCommand(client.GetLiveStream());
    waiter.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(worker.GetPassedFence(), 1u);
}

namespace
{
// Sends console output to stderr, because a death test matches its pattern against what the dying
// process wrote there.
int ConsoleToStderr(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 1;
}
}

TEST_F(ThreadedClientTest, AWorkerGivenMoreThanEightDrawStreamsEndsTheProcess)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    // The client itself refuses nine streams, so the command is written by hand to get past it and
    // reach the worker's own check.
    GfxCommandWriter writer(client.GetLiveStream(), false);
    writer.WriteCommand(kGfxCmd_DrawBuffers);
    // The count says 9, but no stream entries follow the record. The worker has to check the count
    // before it reads any entry or fills its table of eight.
    writer.WriteRecord(GfxCmdDrawBuffers{nullptr, 9, 0, nullptr, ChannelAssigns(), 0});
    writer.Submit();
    // The statement runs in a child process, so the hook and the advanced read position exist
    // there alone, and this process's stream still holds the command.
    EXPECT_DEATH({
        SetConsoleOutputHook(&ConsoleToStderr);
        client.GetWorker()->RunCommand(client.GetLiveStream());
    }, "Gfx command stream broken: vertex stream count 9");
    // The command stays unread here: the client is dropped without running it.
    client.GetLiveStream().ResetPositions(0);
}

TEST_F(ThreadedClientTest, StreamedComputeDataInsideARecordingRunsOnceWhenTheRecordingEnds)
{
    const std::vector<uint8_t> bytes = {4, 3, 2, 1};
    for (uint32_t flags : kPaths)
    {
        SCOPED_TRACE(PathName(flags));
        GfxDeviceClient& client = MakeClient(flags);
        ASSERT_TRUE(client.BeginRecording());
        const char code[] = "recorded";
        // A length of 8 again leaves out the terminating zero. The handle can be used in the
        // dispatch below although, with a worker, the program has not been created yet.
        ComputeProgramHandle program = client.CreateComputeProgram(reinterpret_cast<const uint8_t*>(code), 8);
        client.SetComputeBufferData(ComputeBufferID(3), bytes.data(), bytes.size());
        client.DispatchComputeProgram(program, 1, 1, 1);
        GfxDisplayList* list = nullptr;
        EXPECT_FALSE(client.EndRecording(&list, nullptr)) << "streamed compute data cannot be replayed later";
        // Comes after the recording has ended, so it follows the recorded dispatch in order;
        // destroyed earlier, the program would be gone when the dispatch runs.
        client.DestroyComputeProgram(program);
        client.FinishRendering();
        // In the expected B3 4 4 1 the numbers are the size, the first byte and the last byte of
        // the data, so the block came through the recording whole.
        for (const char* expected : {"CreateComputeProgram recorded", "SetComputeBufferData B3 4 4 1", "DispatchComputeProgram program 1 1 1",
                                     "DestroyComputeProgram program"})
            EXPECT_TRUE(Device().Called(expected)) << expected << " among" << Join(Device().calls);
    }
}
