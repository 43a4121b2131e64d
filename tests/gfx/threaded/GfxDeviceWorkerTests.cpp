/*
 * Feeds hand-written commands to a GfxDeviceWorker on the test's own thread and checks the calls
 * that arrive at a recording device. A test writes an id, its record and any data block with a
 * GfxCommandWriter; RunOne then submits them and executes one command, while Run loops until the
 * quit command. Nobody else writes to the stream, so a command has to be complete before it is
 * run, or the worker would wait forever.
 */
#include "ThreadedTestSupport.h"

namespace
{
int ConsoleToStderr(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 1;
}

// A worker without a thread over the live ring: the test writes commands and
// runs them on its own thread.
class WorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        // Startup obtains the device through this factory, so it has to be installed first.
        SetRealGfxDeviceFactory(&ThreadedClientTest_Factory);
        StreamRingBufferCreate(m_Stream, StreamRingBuffer::kModeThreaded, kGfxLiveStreamSize);
        m_Worker = new GfxDeviceWorker(kGfxDisplayListLevels, &m_Stream);
        ASSERT_NE(m_Worker->Startup(kGfxRendererOpenGLES3x, false, false), nullptr);
        m_Device = static_cast<ThreadedTestDevice*>(m_Worker->GetRealDevice());
    }
    void TearDown() override
    {
        // The worker was given the address of m_Stream, so it is deleted here, while that member
        // still exists.
        delete m_Worker;
        SetRealGfxDeviceFactory(nullptr);
    }
    static GfxDevice* ThreadedClientTest_Factory(GfxDeviceRenderer, bool) { return QuarnNew<ThreadedTestDevice>(kMemGfxDevice); }

    GfxCommandWriter Writer() { return GfxCommandWriter(m_Stream, false); }
    void RunOne()
    {
        // Submits everything written so far but executes a single command. When a test has queued
        // two, the second needs its own RunCommand.
        m_Stream.WriteSubmitData();
        m_Worker->RunCommand(m_Stream);
    }
    size_t ReadPosition() { return static_cast<const uint8_t*>(m_Stream.GetReadDataPointer(0, 4)) - Bytes(); }
    const uint8_t* Bytes() { return static_cast<const uint8_t*>(m_Stream.GetBuffer()); }
    bool InStream(const void* p) { return p >= Bytes() && p < Bytes() + kGfxLiveStreamSize; }

    void WriteUpload(const std::vector<uint8_t>& data, uint32_t flags)
    {
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_UploadTexture2D);
        writer.WriteRecord(GfxCmdUploadTexture2D{TextureID(5), 2, int32_t(data.size()), 4, 4, 4, 1, flags, 0, 0, 0});
        // Bit 0 of the flags travels in the record and also picks the form of the block, so reader
        // and writer agree on it. When it is set the stream carries a pointer, and the data has to
        // stay alive until the command has run.
        writer.WriteBufferData(data.data(), data.size(), (flags & 1u) != 0);
    }

    StreamRingBuffer m_Stream;
    GfxDeviceWorker* m_Worker = nullptr;
    ThreadedTestDevice* m_Device = nullptr;
};
}

TEST_F(WorkerTest, DataBlocksAreReadInlineStreamedOrByReference)
{
    std::vector<uint8_t> data(kGfxLiveStreamSize / 2 + 1);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13);

    // Exactly half the ring: used in place in the stream.
    std::vector<uint8_t> half(data.begin(), data.end() - 1);
    WriteUpload(half, 0);
    RunOne();
    EXPECT_TRUE(InStream(m_Device->uploadData));
    EXPECT_EQ(m_Device->uploadBytes, half);

    // One byte more: streamed through the temporary buffer.
    m_Stream.ResetPositions(0);
    WriteUpload(data, 0);
    RunOne();
    EXPECT_FALSE(InStream(m_Device->uploadData));
    EXPECT_EQ(m_Device->uploadBytes, data);

    // By reference: 8 bytes in the stream, the caller's memory read.
    m_Stream.ResetPositions(0);
    WriteUpload(data, 1);
    RunOne();
    EXPECT_EQ(m_Device->uploadData, data.data());
    EXPECT_EQ(ReadPosition(), 4u + 4u + sizeof(GfxCmdUploadTexture2D) + 8u);
}

TEST_F(WorkerTest, BufferUpdatesAndMappedWritesReachTheRealBuffers)
{
    ThreadedIndexBuffer proxy;
    proxy.real = m_Device->CreateIndexBuffer();

    // Without data: null data and no block read.
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UpdateIndexBuffer);
    writer.WriteRecord(GfxCmdUpdateBuffer{&proxy, 1, 0, 40, 0, 0});
    // Queued before the first command runs, this exposes a worker that wrongly looks for a data
    // block: it would swallow this id and the invalidate would never be counted.
    writer.WriteCommand(kGfxCmd_InvalidateState);
    RunOne();
    EXPECT_EQ(proxy.real->GetBufferSize(), 40u);
    EXPECT_EQ(m_Device->indexUploads, 1);
    m_Worker->RunCommand(m_Stream);
    EXPECT_EQ(m_Device->invalidateCount, 1) << "the next command follows the record directly";

    // A mapped write outside the 40-byte buffer is refused; inside it is copied.
    std::vector<uint8_t> bytes(32, 0x5A);
    struct Case { uint64_t offset; bool accepted; };
    // 16 + 32 = 48 runs past the 40 bytes, while 8 + 32 = 40 ends exactly at the limit and is
    // allowed. The refused command still has to consume its data block, because the second case
    // continues in the same stream without a reset.
    for (Case c : {Case{16, false}, Case{8, true}})
    {
        LogCapture log;
        writer.WriteCommand(kGfxCmd_EndWriteIndices);
        writer.WriteRecord(GfxCmdEndWriteBuffer{&proxy, c.offset, bytes.size()});
        writer.WriteBufferData(bytes.data(), bytes.size(), false);
        // Cleared so that the check for no calls covers this command alone, not the buffer
        // creation and update above.
        m_Device->calls.clear();
        RunOne();
        if (c.accepted)
        {
            EXPECT_TRUE(log.reports.empty());
            EXPECT_TRUE(m_Device->Called("EndWriteIndices 32"));
            const std::vector<uint8_t>& stored = static_cast<RecordingIndexBuffer*>(proxy.real)->bytes;
            EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 8, stored.end()), bytes);
        }
        else
        {
            ASSERT_EQ(log.reports.size(), 1u);
            EXPECT_EQ(log.reports[0].message, "Illegal offset/size in BeginWriteIndices()");
            EXPECT_TRUE(m_Device->calls.empty());
        }
    }
    m_Device->DeleteIndexBuffer(proxy.real);
}

TEST_F(WorkerTest, RenderTargetsWithoutRealSurfacesBindTheBackBuffer)
{
    // Three ways of having no real surface are covered: an empty handle, a proxy whose real
    // surface was never created, and a depth handle left at its default.
    ThreadedRenderSurface noReal;
    RenderTargetSetup setup;
    setup.colorCount = 2;
    setup.color[0] = RenderSurfaceHandle();
    setup.color[1] = RenderSurfaceHandle(&noReal);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetRenderTargets);
    writer.WriteRecord(setup);
    RunOne();
    EXPECT_EQ(m_Device->lastTargets.color[0], m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->lastTargets.color[1], m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->lastTargets.depth, m_Device->GetBackBufferDepthSurface());
}

TEST_F(WorkerTest, APresentWithoutTheSignalBitPresentsAndTheQuitCommandEndsTheLoop)
{
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_PresentToDisplay);
    writer.WriteRecord(GfxCmdPresent{0, 0, {0, 0}, 2});
    writer.WriteCommand(kGfxCmd_Quit);
    writer.WriteCommand(kGfxCmd_InvalidateState);
    m_Stream.WriteSubmitData();
    // Runs on the test's thread and returns because the quit command is in the stream; without it
    // the loop would wait for more commands.
    m_Worker->Run();
    EXPECT_EQ(m_Device->presents, 1);
    EXPECT_TRUE(m_Worker->IsQuitting());
    EXPECT_EQ(m_Device->invalidateCount, 0) << "nothing is read after the quit command";
    // Returns because handling the quit command raised the signal. The present before it did not
    // ask for one, so a missing answer would make this call hang.
    m_Worker->WaitForSignal();   // the quit command answered
}

TEST_F(WorkerTest, FencesPassInStreamOrder)
{
    m_Worker->WaitForCPUFence(0);   // passed already: returns at once
    GfxCommandWriter writer = Writer();
    // The command carries no number. The worker counts the fences it passes, starting from 1,
    // which matches the numbers InsertCPUFence hands out as long as commands are run in the order
    // they were written.
    writer.WriteCommand(kGfxCmd_InsertCPUFence);
    RunOne();
    EXPECT_EQ(m_Worker->GetPassedFence(), 1u);
    m_Worker->WaitForCPUFence(1);
}

TEST_F(WorkerTest, AnUnknownCommandIdIsReportedAndEndsTheProcess)
{
    GfxCommandWriter writer = Writer();
    // Run first so that the report has a known previous command to name: its id is the 10001 in
    // the expected text.
    writer.WriteCommand(kGfxCmd_InvalidateState);
    RunOne();
    writer.WriteValue<uint32_t>(10002);
    // The report goes to the console (stdout); the death test reads stderr.
    EXPECT_DEATH({
        SetConsoleOutputHook(&ConsoleToStderr);
        RunOne();
    }, "Gfx command not handled: 10002 \\(Last command: 10001\\)");
}
