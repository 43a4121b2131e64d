/*
 * Records display lists through GfxDeviceClient, replays them and checks the outcome, then does
 * the same for chunks of dynamic geometry. Record wraps a few client calls in BeginRecording and
 * EndRecording and returns the list; the test replays it with Call and gives it up with Release.
 * Results are read from the client's fog mirror, from the call log of the test device or straight
 * from the bytes of the live stream. In threaded tests FinishRendering has to come before the
 * device's log is read or cleared, because the worker replays the calls in its own time.
 */
#include "ThreadedTestSupport.h"
#include "gfx/threaded/ThreadedDynamicVBO.h"
#include "render/shaders/lumaform/PropertySheet.h"

namespace
{
// Takes a plain function pointer, so only lambdas without captures fit. It uses EXPECT because the
// ASSERT macros cannot leave a function that returns a value; after a failed recording the caller
// may get null and has to check for it.
GfxDisplayList* Record(GfxDeviceClient& client, void (*commands)(GfxDeviceClient&))
{
    EXPECT_TRUE(client.BeginRecording());
    commands(client);
    GfxDisplayList* list = nullptr;
    EXPECT_TRUE(client.EndRecording(&list, nullptr));
    return list;
}
}

TEST_F(ThreadedClientTest, DisplayListsSetTheFogMirrorOnlyWhenTheyTouchedFog)
{
    GfxDeviceClient& client = MakeClient(0);
    GfxDisplayList* withoutFog = Record(client, [](GfxDeviceClient& c) { c.SetInvertFrontFace(true); });
    GfxDisplayList* disabling = Record(client, [](GfxDeviceClient& c) { c.DisableFog(); });
    GfxDisplayList* enabling = Record(client, [](GfxDeviceClient& c) {
        GfxFogParams fog;
        fog.mode = 3;
        fog.density = 0.5f;
        c.EnableFog(fog);
    });
    ASSERT_NE(withoutFog, nullptr);
    ASSERT_NE(disabling, nullptr);
    ASSERT_NE(enabling, nullptr);

    GfxFogParams mirror;
    mirror.mode = 2;
    client.SetFogMirror(mirror);
    // This list holds no fog command, so the mirror must keep the 2 set by hand instead of falling
    // back to some default.
    withoutFog->Call(nullptr);
    EXPECT_EQ(client.GetFogParams().mode, 2);
    disabling->Call(nullptr);
    EXPECT_EQ(client.GetFogParams().mode, 0);
    // Puts 2 back first; otherwise the 0 left by the first call would let the check pass even if
    // the second call did nothing.
    client.SetFogMirror(mirror);
    disabling->Call(nullptr);
    EXPECT_EQ(client.GetFogParams().mode, 0) << "on every call";
    enabling->Call(nullptr);
    EXPECT_EQ(client.GetFogParams().mode, 3);
    EXPECT_EQ(client.GetFogParams().density, 0.5f);

    for (GfxDisplayList* list : {withoutFog, disabling, enabling})
        list->Release();
}

TEST_F(ThreadedClientTest, TheFogStateBlockTakesThePatchesInsideTheFogRecord)
{
    GfxDeviceClient& client = MakeClient(0);
    // Recorded bytes with a fog record at p = 8 and patches at p + 4 (its
    // colour) and p + 32 (the next item); the recording ends with 10120.
    DisplayListContext context;
    StreamRingBufferCreate(*context.stream, StreamRingBuffer::kModeGrowing, 0);
    GfxCommandWriter writer(*context.stream, true);
    // Two commands of 4 bytes each come first, which is why the fog record starts at 8.
    writer.WriteCommand(kGfxCmd_InvalidateState);
    writer.WriteCommand(kGfxCmd_EnableFog);
    GfxFogParams fog;
    fog.mode = 1;
    writer.WriteRecord(fog);
    writer.WriteCommand(kGfxCmd_SetColor);
    writer.WriteRecord(ColorRGBAf(0, 0, 0, 0));
    writer.WriteCommand(kGfxCmd_EndDisplayList);
    // The patches keep a pointer to this colour, so it has to live until the list has been called.
    const Vector4f fogColor(0.25f, 0.5f, 0.75f, 1.0f);
    context.patches.vectors().push_back(GfxPatch{7, &fogColor, 12});
    context.patches.vectors().push_back(GfxPatch{8, &fogColor, 44});
    context.fogPosition = 8;

    void* memory = QUARN_MALLOC(kMemGfxThread, sizeof(ThreadedDisplayList));
    ThreadedDisplayList* list =
        new (memory) ThreadedDisplayList(client, context.stream->GetBuffer(), context.stream->GetCurrentSize(), context);
    // The state block holds the fog record alone, so the position is 0 there, not the 8 of the
    // whole recording. The patch at 12 becomes 12 - 8 = 4, and the one at 44 lies past the record
    // and is left out.
    EXPECT_EQ(list->GetFogPosition(), 0);
    const GfxPatchInfo& state = list->GetStateBlock().GetPatches();
    ASSERT_EQ(state.values[GfxPatchInfo::kVector].size(), 1u);
    EXPECT_EQ(state.values[GfxPatchInfo::kVector][0].offset, 4u);
    EXPECT_EQ(list->GetStateBlock().GetBytes().size(), sizeof(GfxFogParams));

    list->Call(nullptr);
    EXPECT_EQ(memcmp(&client.GetFogParams().color, &fogColor, sizeof(fogColor)), 0) << "the mirror takes the patched record";
    list->Release();
}

TEST_F(ThreadedClientTest, PatchesWithoutSourceOrPropertyWriteTheirDefaults)
{
    MakeClient(0);
    PatchableData data;
    // The float takes bytes 0 to 3 and the matrix bytes 4 to 67. The 0xEE filling makes a default
    // that was never written show up.
    std::vector<uint8_t> bytes(4 + 64, 0xEE);
    data.AppendRange(bytes.data(), bytes.size());
    data.GetPatches().floats().push_back(GfxPatch{12345, nullptr, 0});
    data.GetPatches().matrices().push_back(GfxPatch{12346, nullptr, 4});
    Lumaform::PropertySheet empty;
    data.ApplyPatches(&empty);
    float value;
    memcpy(&value, data.GetBytes().data(), 4);
    EXPECT_EQ(value, 0.0f);
    Matrix4x4f matrix;
    memcpy(&matrix, data.GetBytes().data() + 4, 64);
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_EQ(memcmp(&matrix, &identity, 64), 0);

    Lumaform::PropertySheet sheet;
    sheet.SetFloat(FastPropertyName(12345), 2.5f);
    // Applying again works on the same bytes: the patches stay in place, and the float goes from
    // the default 0 to the sheet's 2.5.
    data.ApplyPatches(&sheet);
    memcpy(&value, data.GetBytes().data(), 4);
    EXPECT_EQ(value, 2.5f);
}

TEST_F(ThreadedClientTest, AListCalledInsideARecordingReplaysAsASecondLevel)
{
    for (uint32_t flags : {0u, uint32_t(kGfxCreateThreaded)})
    {
        GfxDeviceClient& client = MakeClient(flags);
        // The inner list is finished before the outer recording begins, as one client records one
        // list at a time here.
        GfxDisplayList* inner = Record(client, [](GfxDeviceClient& c) { c.SetColor(ColorRGBAf(1, 0, 0, 1)); });
        ASSERT_TRUE(client.BeginRecording());
        client.SetInvertFrontFace(true);
        inner->Call(nullptr);
        client.SetInvertFrontFace(false);
        GfxDisplayList* outer = nullptr;
        ASSERT_TRUE(client.EndRecording(&outer, nullptr));
        // Lets the worker drain what is pending, so that no late call lands in the log after it is
        // cleared.
        client.FinishRendering();
        Device().calls.clear();

        outer->Call(nullptr);
        client.FinishRendering();
        EXPECT_EQ(Device().calls,
                  (std::vector<std::string>{"SetInvertFrontFace true", "SetColor", "SetInvertFrontFace false"}))
            << flags;
        // Both levels must have been left again once the replay is over.
        EXPECT_EQ(client.GetWorker()->GetDepth(), 0);
        outer->Release();
        inner->Release();
        DestroyClient();
    }
}

TEST_F(ThreadedClientTest, ListsNestAtMostFourLevelsDeep)
{
    GfxDeviceClient& client = MakeClient(0);
    std::vector<GfxDisplayList*> lists;
    // Level one. Each turn of the loop records a list whose sole content is a call of the list
    // before it.
    lists.push_back(Record(client, [](GfxDeviceClient& c) { c.SetColor(ColorRGBAf(1, 1, 1, 1)); }));
    for (int level = 2; level <= 5; ++level)
    {
        LogCapture log;
        ASSERT_TRUE(client.BeginRecording());
        lists.back()->Call(nullptr);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(&list, nullptr));
        lists.push_back(list);
        // Levels 2 to 4 record silently. At level 5 the call of lists[3] is dropped with one
        // report, yet EndRecording still succeeds and returns a list.
        if (level <= 4)
        {
            EXPECT_TRUE(log.reports.empty()) << level;
        }
        else
        {
            ASSERT_EQ(log.reports.size(), 1u);
            EXPECT_EQ(log.reports[0].message, "Display list call not recorded: display lists nest at most 4 deep");
        }
    }
    Device().calls.clear();
    lists[3]->Call(nullptr);
    EXPECT_EQ(Device().calls, std::vector<std::string>{"SetColor"}) << "four levels replay";
    // Goes from the outermost list inwards, so a list is released before the one it calls.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
        (*it)->Release();
}

// --- Dynamic geometry ---

TEST_F(ThreadedClientTest, ChunksAreSentOnlyWhenTheyHoldGeometry)
{
    // The worker is not started, so nothing consumes the stream and its bytes can be checked at
    // fixed offsets.
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded | kGfxCreateWorkerNotStarted);
    DynamicVBO& vbo = client.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;

    // No indices asked, 10 vertices: the chunk goes without index data.
    const size_t start = WritePosition();
    ASSERT_TRUE(vbo.GetChunk(12, 10, 0, kPrimitiveTriangles, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    memset(vertices, 0x11, 120);
    vbo.ReleaseChunk(10, 0);
    // The command is followed by stride, vertex count and index count. The size 120 (12 * 10)
    // stands at 20, the vertices fill 24 to 143, and a closing number at 144 ends the item at 148.
    EXPECT_EQ(At<uint32_t>(start), uint32_t(kGfxCmd_DynamicVBOReleaseChunk));
    EXPECT_EQ(At<uint32_t>(start + 4), 12u);
    EXPECT_EQ(At<uint32_t>(start + 8), 10u);
    EXPECT_EQ(At<uint32_t>(start + 12), 0u);
    EXPECT_EQ(At<int32_t>(start + 20), 120) << "the vertex bytes, streamed";
    EXPECT_EQ(At<int32_t>(start + 24 + 120), 1234);
    EXPECT_EQ(WritePosition(), start + 24 + 120 + 4) << "no index data";

    // Indices asked but none written: nothing is sent, and the draw neither.
    const size_t before = WritePosition();
    ASSERT_TRUE(vbo.GetChunk(12, 10, 6, kPrimitiveTriangles, &vertices, &indices));
    EXPECT_NE(indices, nullptr);
    vbo.ReleaseChunk(10, 0);
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    // No vertices: nothing, whatever the index count.
    ASSERT_TRUE(vbo.GetChunk(12, 10, 6, kPrimitiveTriangles, &vertices, &indices));
    vbo.ReleaseChunk(0, 6);
    EXPECT_EQ(WritePosition(), before);
}

TEST_F(ThreadedClientTest, AChunkReachesTheRealDynamicVBOThroughTheWorker)
{
    GfxDeviceClient& client = MakeClient(kGfxCreateThreaded);
    DynamicVBO& vbo = client.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(8, 3, 3, kPrimitiveTriangles, &vertices, &indices));
    // 3 vertices of 8 bytes make 24 bytes, each with its own value so that a shifted copy is
    // noticed.
    for (int i = 0; i < 24; ++i)
        static_cast<uint8_t*>(vertices)[i] = uint8_t(i);
    indices[0] = 2;
    indices[1] = 1;
    indices[2] = 0;
    vbo.ReleaseChunk(3, 3);
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    // A released chunk can be drawn more than once: the real object gets one GetChunk and one
    // ReleaseChunk, but two draws.
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    client.FinishRendering();

    RecordingDynamicVBO* real = Device().lastDynamicVBO;
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->calls, (std::vector<std::string>{"GetChunk 8 3 3 0", "ReleaseChunk 3 3", "DrawChunk", "DrawChunk"}));
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(real->vertices[size_t(i)], uint8_t(i));
    EXPECT_EQ(real->indices, (std::vector<uint16_t>{2, 1, 0}));
}
