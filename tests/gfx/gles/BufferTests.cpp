#include "GLESTestSupport.h"
#include "gfx/gles/DrawBufferGLES.h"
#include <GLES3/gl3.h>
#include <numeric>

namespace
{
// The recycler's frame rules need no GL: buffers get storage only when written.
class BufferManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeMemoryLabelIDs(); }
    void TearDown() override { manager.InvalidateAll(); }

    void Advance(int frames)
    {
        for (int i = 0; i < frames; ++i)
            manager.AdvanceFrame();
    }
    // A buffer of the size drawn from now and handed back.
    DataBufferGLES* DrawAndRelease(int size, int usage = kDataBufferDynamicVertex)
    {
        DataBufferGLES* buffer = manager.AcquireBuffer(size, usage);
        buffer->RecordRender();
        buffer->Release();
        return buffer;
    }

    BufferManagerGLES manager;
};

TEST_F(BufferManagerTest, BuffersDrawnFromAreReusedOnlyFourFramesLater)
{
    Advance(10);
    DataBufferGLES* drawn = DrawAndRelease(256);
    EXPECT_EQ(manager.GetPendingCount(), 1u);
    for (int frame = 0; frame < 3; ++frame)
    {
        DataBufferGLES* other = manager.AcquireBuffer(256, kDataBufferDynamicVertex);
        EXPECT_NE(other, drawn) << frame;
        other->RecordRender();
        other->Release();
        manager.AdvanceFrame();
    }
    manager.AdvanceFrame();   // four frames after the draw
    EXPECT_EQ(manager.AcquireBuffer(256, kDataBufferDynamicVertex), drawn);
    drawn->Release();
    // Another usage class has its own free list.
    EXPECT_NE(manager.AcquireBuffer(256, kDataBufferDynamicIndex), drawn);
}

TEST_F(BufferManagerTest, ReuseTakesTheSmallestFreeBufferBelowTwiceTheRequest)
{
    Advance(10);
    DataBufferGLES* large = DrawAndRelease(1000);
    DataBufferGLES* medium = DrawAndRelease(700);
    Advance(4);
    EXPECT_EQ(manager.GetFreeCount(kDataBufferDynamicVertex), 2u);
    // 700 is the smallest free buffer of at least 400, and below 800: taken.
    DataBufferGLES* first = manager.AcquireBuffer(400, kDataBufferDynamicVertex);
    EXPECT_EQ(first, medium);
    // 1000 is not below 800: a new buffer instead.
    DataBufferGLES* fresh = manager.AcquireBuffer(400, kDataBufferDynamicVertex);
    EXPECT_NE(fresh, large);
    EXPECT_EQ(fresh->GetSize(), 400);
    EXPECT_FALSE(fresh->HasStorage());
    // 1000 is below 1200.
    EXPECT_EQ(manager.AcquireBuffer(600, kDataBufferDynamicVertex), large);
    for (DataBufferGLES* buffer : {first, fresh, large})
        buffer->Release();
}

// An entry that left a free list is made again for the next buffer that
// becomes free: it holds that buffer under its own size, in its own usage
// class, after the entries of an equal size.
TEST_F(BufferManagerTest, AFreeListEntryMadeAgainHoldsTheNewBuffer)
{
    Advance(10);
    DataBufferGLES* small = DrawAndRelease(100);
    Advance(4);
    EXPECT_EQ(manager.AcquireBuffer(100, kDataBufferDynamicVertex), small);
    DataBufferGLES* firstLarge = DrawAndRelease(1000, kDataBufferDynamicIndex);
    DataBufferGLES* secondLarge = DrawAndRelease(1000, kDataBufferDynamicIndex);
    Advance(4);
    EXPECT_EQ(manager.GetFreeCount(kDataBufferDynamicVertex), 0u);
    EXPECT_EQ(manager.GetFreeCount(kDataBufferDynamicIndex), 2u);
    EXPECT_EQ(manager.AcquireBuffer(600, kDataBufferDynamicIndex), firstLarge);
    EXPECT_EQ(manager.AcquireBuffer(600, kDataBufferDynamicIndex), secondLarge);
    EXPECT_EQ(manager.GetFreeCount(), 0u);
    for (DataBufferGLES* buffer : {small, firstLarge, secondLarge})
        buffer->Release();
}

TEST_F(BufferManagerTest, FreeBuffersAgeOutFasterWhenLarge)
{
    // Unused for fewer than 59 frames less the size weight (size / 6000,
    // at most 50) a buffer stays; pruning runs every tenth frame.
    const struct { int size; uint32_t keptUntil; uint32_t prunedAt; } cases[] = {
        {0, 58, 60},
        {60000, 48, 50},
        {300000, 8, 10},
        {3000000, 8, 10},
    };
    for (const auto& c : cases)
    {
        BufferManagerGLES local;
        local.AdvanceFrame();   // counter 1: nothing in use from the start
        DataBufferGLES* buffer = local.AcquireBuffer(c.size, kDataBufferStaticVertex);
        const uint32_t drawnAt = 100;
        while (local.GetFrameCounter() < drawnAt)
            local.AdvanceFrame();
        buffer->RecordRender();
        buffer->Release();
        while (local.GetFrameCounter() < drawnAt + c.keptUntil)
            local.AdvanceFrame();
        EXPECT_EQ(local.GetFreeCount(), 1u) << c.size;
        while (local.GetFrameCounter() < drawnAt + c.prunedAt - 1)
            local.AdvanceFrame();
        EXPECT_EQ(local.GetFreeCount(), 1u) << c.size << " before the pruning frame";
        local.AdvanceFrame();
        EXPECT_EQ(local.GetFreeCount(), 0u) << c.size;
    }
}

TEST_F(BufferManagerTest, AnUnknownUsageIsReportedAndNeverReachesAFreeList)
{
    LogCapture log;
    DataBufferGLES* buffer = manager.AcquireBuffer(64, 9);
    EXPECT_EQ(buffer->GetGLUsage(), uint32_t(GL_DYNAMIC_DRAW));
    ASSERT_FALSE(log.console.empty());
    EXPECT_EQ(log.console.back(), "ERROR: Invalid DataBufferGLES usage: 9");
    Advance(5);
    buffer->Release();
    EXPECT_EQ(manager.GetFreeCount(), 0u);
    EXPECT_EQ(manager.GetPendingCount(), 0u);
}

// Reads a buffer's bytes back through a read mapping.
std::vector<uint8_t> ReadBuffer(GLuint buffer, int offset, int length)
{
    std::vector<uint8_t> bytes(size_t(length), 0);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    const void* data = glMapBufferRange(GL_COPY_READ_BUFFER, offset, length, GL_MAP_READ_BIT);
    if (data != nullptr)
        memcpy(bytes.data(), data, bytes.size());
    glUnmapBuffer(GL_COPY_READ_BUFFER);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return bytes;
}

TEST_F(GLESDeviceTest, VertexBuffersWriteAtAnOffsetFromTheRightBytes)
{
    // Level 1 without extensions writes through the system-memory copy;
    // level 2 maps the GL buffer.
    static const char* const noExtensions[] = {"test", "-no-extensions"};
    static const char* const plain[] = {"test"};
    for (int level : {1, 2})
    {
        if (level == 1)
            ParseCommandLineSwitches(2, noExtensions);
        GfxDeviceGLES& device = CreateDevice(level);
        ParseCommandLineSwitches(1, plain);
        GetBufferManagerGLES().InvalidateAll();
        const bool mapped = GetGraphicsCaps().gles.hasMapBufferRange;
        EXPECT_EQ(mapped, level == 2);

        VertexBuffer* buffer = device.CreateVertexBuffer();
        std::vector<uint8_t> initial(64);
        std::iota(initial.begin(), initial.end(), uint8_t(0));
        device.UpdateVertexBuffer(buffer, 1, 0, initial.size(), initial.data(), 0);
        auto* gles = static_cast<VertexBufferGLES*>(buffer);
        ASSERT_NE(gles->GetDataBuffer(), nullptr);
        EXPECT_EQ(ReadBuffer(gles->GetDataBuffer()->GetGLName(), 0, 64), initial);

        uint8_t* write = static_cast<uint8_t*>(device.BeginWriteVertices(buffer, 16, 8));
        ASSERT_NE(write, nullptr) << level;
        for (int i = 0; i < 8; ++i)
            write[i] = uint8_t(0xA0 + i);
        device.EndWriteVertices(buffer, 8);
        const std::vector<uint8_t> expected = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
        EXPECT_EQ(ReadBuffer(gles->GetDataBuffer()->GetGLName(), 16, 8), expected) << "level " << level;

        // A write past the end is refused.
        EXPECT_EQ(device.BeginWriteVertices(buffer, 60, 8), nullptr);
        EXPECT_TRUE(ReportContains("outside the buffer"));
        device.DeleteVertexBuffer(buffer);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLESDeviceTest, DrawBuffersKeepIdleStorageAndChangeItWithTheUsage)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GetBufferManagerGLES().InvalidateAll();
    for (int frame = 0; frame < 4; ++frame)
        device.EndFrame();   // nothing counts as drawn from at the start
    IndexBuffer* buffer = device.CreateIndexBuffer();
    EXPECT_EQ(device.GetIndexBufferList().GetNext(), buffer);
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 3, 0};
    device.UpdateIndexBuffer(buffer, 1, 0, indices.size() * 2, indices.data(), 0);
    auto* gles = static_cast<IndexBufferGLES*>(buffer);
    DataBufferGLES* first = gles->GetDataBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetUsage(), kDataBufferDynamicIndex);
    const GLuint name = first->GetGLName();

    // Idle and large enough: overwritten in place.
    device.UpdateIndexBuffer(buffer, 1, 0, indices.size() * 2, indices.data(), 0);
    EXPECT_EQ(gles->GetDataBuffer(), first);
    EXPECT_EQ(first->GetGLName(), name);

    // Drawn from this frame: the next write goes to another buffer.
    gles->RecordRender();
    device.UpdateIndexBuffer(buffer, 1, 0, indices.size() * 2, indices.data(), 0);
    EXPECT_NE(gles->GetDataBuffer(), first);
    EXPECT_EQ(GetBufferManagerGLES().GetPendingCount(), 1u);

    // Another usage always starts from another data buffer.
    DataBufferGLES* dynamic = gles->GetDataBuffer();
    device.UpdateIndexBuffer(buffer, 0, 0, indices.size() * 2, indices.data(), 0);
    EXPECT_NE(gles->GetDataBuffer(), dynamic);
    EXPECT_EQ(gles->GetDataBuffer()->GetUsage(), kDataBufferStaticIndex);

    // Four frames on the drawn buffer is free again; the device's frames drive the clock.
    for (int frame = 0; frame < 4; ++frame)
        device.EndFrame();
    EXPECT_EQ(GetBufferManagerGLES().GetPendingCount(), 0u);
    EXPECT_GE(GetBufferManagerGLES().GetFreeCount(kDataBufferDynamicIndex), 1u);
    device.DeleteIndexBuffer(buffer);
    EXPECT_EQ(device.GetIndexBufferList().GetNext(), &device.GetIndexBufferList());
}
}  // namespace
