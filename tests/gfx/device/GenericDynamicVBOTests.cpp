/*
 * Runs GenericDynamicVBO against a device that records its buffers and draws, and checks byte
 * positions, buffer sizes and the draws that come out. A chunk is taken with GetChunk, filled,
 * given back with ReleaseChunk together with the counts really written, and then drawn with
 * DrawChunk, in that order. Usage 1 fits the buffer to each request and starts at byte 0. Usage 2
 * is a ring that appends chunk after chunk and starts over with a renewed buffer when the next one
 * doesn't fit.
 */
#include "gfx/device/GenericDynamicVBO.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <gtest/gtest.h>

namespace
{
// The recording must be switched on before a GenericDynamicVBO is built, because its constructor
// already asks the device for buffers. The cast in Vertices relies on those buffers being
// recording ones.
struct DynamicVBOFixture : ::testing::Test
{
    DynamicVBOFixture() { device->recordBuffers = true; }

    RecordingVertexBuffer& Vertices(GenericDynamicVBO& vbo)
    {
        return *static_cast<RecordingVertexBuffer*>(vbo.GetVertexBuffer());
    }
    // Takes, fills with zeros and releases one chunk.
    bool Chunk(GenericDynamicVBO& vbo, uint32_t stride, uint32_t vertices, uint32_t indices = 0,
               GfxPrimitiveType topology = kPrimitiveTriangles)
    {
        void* v = nullptr;
        uint16_t* i = nullptr;
        if (!vbo.GetChunk(stride, vertices, indices, topology, &v, &i))
            return false;
        // Widened before multiplying, so the size doesn't wrap at 32 bits.
        memset(v, 0, size_t(stride) * vertices);
        for (uint32_t k = 0; k < indices; ++k)
            i[k] = uint16_t(k);
        vbo.ReleaseChunk(vertices, indices);
        return true;
    }

    ScopedRecordingDevice device;
    ScopedGraphicsCaps caps;
    ChannelAssigns channels;
};
} // namespace

TEST(DynamicBufferSize, FollowsTheUsage)
{
    // A result of 0 means that the present buffer stays. Usages 1 and 4 take the exact size, and
    // usage 1 also shrinks, from 2000 to 1000. Usage 2 only grows and rounds up, so 4097 and 5000
    // both become 8192, while 1000 fits in 4096 and changes nothing.
    struct Case { size_t request, capacity; int usage; size_t expected; };
    const Case cases[] = {
        {3000, 2000, 1, 3000}, {1000, 2000, 1, 1000}, {2000, 2000, 1, 0}, {0, 2000, 1, 0}, {500, 0, 4, 500},
        {1000, 4096, 2, 0},    {5000, 4096, 2, 8192}, {4097, 0, 2, 8192},  {0, 0, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeDynamicBufferSize(c.request, c.capacity, c.usage), c.expected)
            << c.request << " " << c.capacity << " " << c.usage;
}

TEST_F(DynamicVBOFixture, RingRenewsAtTheEndAndAlignsToTheStride)
{
    GenericDynamicVBO vbo(*device, 2, 0x400000, 0x10000);
    EXPECT_EQ(Vertices(vbo).GetBufferSize(), 0x400000u);

    // The buffer holds 4194304 bytes, so 304 are left, but 125 vertices of 8 bytes need 1000. The
    // chunk moves to byte 0 of a renewed buffer and the write position ends at 1000.
    vbo.SetVertexWritePos(4194000);
    ASSERT_TRUE(Chunk(vbo, 8, 125));
    EXPECT_EQ(vbo.GetChunkVertexStart(), 0u);
    EXPECT_EQ(Vertices(vbo).renewCount, 1);
    EXPECT_EQ(vbo.GetVertexWritePos(), 1000u);

    // Position 100 is rounded up to 120, the next multiple of 24. The start is then a whole number
    // of vertices, here 120 / 24 = 5, as a draw needs it.
    vbo.SetVertexWritePos(100);
    ASSERT_TRUE(Chunk(vbo, 24, 10));
    EXPECT_EQ(vbo.GetChunkVertexStart(), 120u);
    EXPECT_EQ(Vertices(vbo).renewCount, 1);

    // Consecutive chunks follow one another.
    ASSERT_TRUE(Chunk(vbo, 24, 10));
    // The chunk before took 10 * 24 = 240 bytes from 120 on.
    EXPECT_EQ(vbo.GetChunkVertexStart(), 360u);
}

TEST_F(DynamicVBOFixture, SizingByUsage)
{
    GenericDynamicVBO exact(*device, 1, 0, 0);
    ASSERT_TRUE(Chunk(exact, 20, 100));
    EXPECT_EQ(Vertices(exact).GetBufferSize(), 2000u);
    EXPECT_EQ(exact.GetChunkVertexStart(), 0u);
    // Needs 150 * 20 = 3000 bytes; the exact usage replaces the buffer of 2000 and starts at 0
    // again.
    ASSERT_TRUE(Chunk(exact, 20, 150));
    EXPECT_EQ(Vertices(exact).GetBufferSize(), 3000u);
    EXPECT_EQ(exact.GetChunkVertexStart(), 0u);

    GenericDynamicVBO ring(*device, 2, 4096, 1024);
    // 5000 bytes don't fit into 4096, so the ring itself grows, instead of only starting over.
    ASSERT_TRUE(Chunk(ring, 10, 500));
    EXPECT_EQ(Vertices(ring).GetBufferSize(), 8192u);
}

TEST_F(DynamicVBOFixture, QuadsBecomeTrianglesWithoutNativeQuads)
{
    caps->hasNativeQuads = false;
    GenericDynamicVBO vbo(*device, 1, 0, 0);
    // Eight vertices without indices are two quads. Each becomes two triangles, so 2 * 6 = 12
    // indices are generated.
    ASSERT_TRUE(Chunk(vbo, 12, 8, 0, kPrimitiveQuads));
    vbo.DrawChunk(channels, nullptr);
    ASSERT_EQ(device->draws.size(), 1u);
    const RecordedDraw& draw = device->draws[0];
    ASSERT_NE(draw.indexBuffer, nullptr);
    EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(draw.ranges[0].indexCount, 12u);
    EXPECT_EQ(draw.ranges[0].vertexCount, 8u);
    const RecordingIndexBuffer& ib = *static_cast<RecordingIndexBuffer*>(draw.indexBuffer);
    std::vector<uint16_t> indices(12);
    // Twelve indices of two bytes. A quad a, b, c, d is split into a, b, c and a, c, d.
    memcpy(indices.data(), ib.bytes.data(), 24);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // Indexed quads: only whole quads are drawn.
    void* v = nullptr;
    uint16_t* i = nullptr;
    ASSERT_TRUE(vbo.GetChunk(12, 8, 6, kPrimitiveQuads, &v, &i));
    // Six indices hold one whole quad, 7, 6, 5, 4; the remaining 3 and 2 are dropped. The result
    // is 7, 6, 5 and 7, 5, 4.
    const uint16_t source[6] = {7, 6, 5, 4, 3, 2};
    memcpy(i, source, sizeof(source));
    vbo.ReleaseChunk(8, 6);
    vbo.DrawChunk(channels, nullptr);
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_EQ(device->draws[1].ranges[0].indexCount, 6u);
    // ib still refers to the index buffer of the first draw, so the second chunk must have been
    // written to the start of that same buffer.
    memcpy(indices.data(), ib.bytes.data(), 12);
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{7, 6, 5, 7, 5, 4}));
}

TEST_F(DynamicVBOFixture, NativeQuadsPassThrough)
{
    caps->hasNativeQuads = true;
    GenericDynamicVBO vbo(*device, 1, 0, 0);
    ASSERT_TRUE(Chunk(vbo, 12, 8, 0, kPrimitiveQuads));
    vbo.DrawChunk(channels, nullptr);
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].indexBuffer, nullptr);
    EXPECT_EQ(device->draws[0].ranges[0].topology, kPrimitiveQuads);
    EXPECT_EQ(device->draws[0].ranges[0].vertexCount, 8u);
}

TEST_F(DynamicVBOFixture, DrawRangeOfIndexedAndUnindexedChunks)
{
    GenericDynamicVBO vbo(*device, 2, 4096, 1024);
    // Never drawn, but its 4 vertices still take up room, so the next chunk begins at vertex 4. It
    // has no indices and leaves the index position at 0.
    ASSERT_TRUE(Chunk(vbo, 16, 4));
    ASSERT_TRUE(Chunk(vbo, 16, 4, 6));
    vbo.DrawChunk(channels, nullptr);
    ASSERT_TRUE(Chunk(vbo, 16, 3));
    vbo.DrawChunk(channels, nullptr);
    ASSERT_EQ(device->draws.size(), 2u);
    const DrawBuffersRange& indexed = device->draws[0].ranges[0];
    // An indexed chunk puts its start into baseVertex, so that its indices can count from 0. An
    // unindexed one, below, puts it into firstVertex: 4 + 4 = 8.
    EXPECT_EQ(indexed.baseVertex, 4u);
    EXPECT_EQ(indexed.firstVertex, 0u);
    EXPECT_EQ(indexed.indexCount, 6u);
    EXPECT_EQ(indexed.firstIndexByte, 0u);
    EXPECT_EQ(device->draws[0].streams[0].stride, 16u);
    const DrawBuffersRange& plain = device->draws[1].ranges[0];
    EXPECT_EQ(device->draws[1].indexBuffer, nullptr);
    EXPECT_EQ(plain.firstVertex, 8u);
    EXPECT_EQ(plain.baseVertex, 0u);
    EXPECT_EQ(plain.vertexCount, 3u);
}

TEST_F(DynamicVBOFixture, RefusedChunksDrawNothing)
{
    GenericDynamicVBO vbo(*device, 1, 0, 0);
    void* v = nullptr;
    uint16_t* i = nullptr;
    EXPECT_FALSE(vbo.GetChunk(12, 0, 0, kPrimitiveTriangles, &v, &i));
    // Sizes beyond the 32-bit positions.
    EXPECT_FALSE(vbo.GetChunk(0x10000, 0x10000, 0, kPrimitiveTriangles, &v, &i));
    // At two bytes per index this is 2^32 bytes. Like the product above, it would wrap to 0 in 32
    // bits and pass for an empty request if the size weren't checked in a wider type.
    EXPECT_FALSE(vbo.GetChunk(12, 3, 0x80000000u, kPrimitiveTriangles, &v, &i));
    // The vertices are mapped before the indices, so when the index mapping fails the vertex write
    // must be ended, with 0 bytes, before GetChunk returns false.
    device->failIndexMapping = true;
    EXPECT_FALSE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &v, &i));
    EXPECT_TRUE(device->Called("EndWriteVertices 0"));
    device->failIndexMapping = false;

    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &v, &i));
    // A chunk released with nothing written is valid, and drawing it does nothing.
    vbo.ReleaseChunk(0, 0);
    vbo.DrawChunk(channels, nullptr);
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(DynamicVBOFixture, DeletesItsBuffers)
{
    {
        // The inner scope destroys the object before the counts are read. The device has to
        // outlive it, since both buffers go back to the device.
        GenericDynamicVBO vbo(*device, 2, 64, 64);
        EXPECT_EQ(device->vertexBuffersLive, 1);
        EXPECT_EQ(device->indexBuffersLive, 1);
    }
    EXPECT_EQ(device->vertexBuffersLive, 0);
    EXPECT_EQ(device->indexBuffersLive, 0);
}
