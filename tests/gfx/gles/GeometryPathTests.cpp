/*
 * Draws small shapes through the OpenGL ES device's geometry paths (immediate vertices, debug
 * shapes, custom indices, dynamic and static batches, vertex write jobs) and checks them by
 * pixels, buffer contents, draw counts and statistics. The tests call Start first, which creates
 * the device and binds and clears an 8 x 8 target. Drawing then goes through the device itself or
 * through RenderDynamicBatch, and results come back by ReadPixels or by mapping a buffer found
 * through its size. Statistics are running counters, so several checks compare a value taken
 * before the draw with one taken after. One test swaps in a recording device to look at batch
 * indices without GL.
 */
#include "TextureDrawTest.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/utility/HandleTable.h"
#include "core/threads/JobScheduler.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicBatching.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "tests/render/mesh/MeshTestSupport.h"
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Room for 768 vertices of 88 bytes, 67584 bytes in all. A vertex is 22 floats: position 3, normal
// 3, colour 4 and four texture coordinates of 3. FindBuffer looks the buffer up by this exact
// size, so a change to the device's vertex layout or capacity must be repeated here.
const int kImmediateBufferBytes = 768 * 88;

// The device's geometry paths drawn into an 8 x 8 target with depth test and
// culling off; pixels are read back row 0 first.
class GeometryPathTest : public EngineObjectsOnGLESTest
{
protected:
    // Target first, states next, clear last: the clear has to land in the 8 x 8 surfaces, and its
    // opaque black is what the tests later expect where nothing was drawn. With identity matrices,
    // vertex positions are clip coordinates, so -1 to 1 spans the eight pixels and one pixel is
    // 0.25 wide.
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& device = CreateDevice(2);
        BindSmallTarget(device, m_Color, m_Depth);
        GfxRasterState raster;
        device.SetRasterState(device.CreateRasterState(raster));
        GfxDepthState depth;
        depth.depthFunc = 8;
        device.SetDepthState(device.CreateDepthState(depth));
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        return device;
    }
    // The surfaces are destroyed through the device, so this must come before the base teardown.
    // The device is null when the fixture was skipped or Start never ran, and then there are no
    // surfaces to release.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        EngineObjectsOnGLESTest::TearDown();
    }

    std::vector<uint8_t> ReadPixels(GfxDeviceGLES& device)
    {
        std::vector<uint8_t> pixels(8 * 8 * 4);
        // A failed capture is reported but does not stop the test; the buffer then keeps its
        // initial zeros, and comparisons with 255 fail as well.
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, 8, 8, pixels.data()));
        return pixels;
    }
    // Four bytes a pixel with red first: pixel (1, 1) is at (1 * 8 + 1) * 4 = 36.
    static uint8_t Red(const std::vector<uint8_t>& pixels, int x, int y) { return pixels[(y * 8 + x) * 4]; }

    // Callers subtract an earlier reading from a later one, because the counter also holds what
    // was drawn before.
    int Primitives(GfxDeviceGLES& device) { return device.GetFrameStats().GetDrawStats().rangePrimitives; }

    // A device buffer of exactly that size from the device's lists.
    template<class Buffer>
    static Buffer* FindBuffer(const GfxBufferListNode& list, size_t size)
    {
        // The list is circular and its head is no buffer, so the walk starts behind the head and
        // ends on coming back to it; an empty list ends at once. The first buffer of the size
        // wins. The cast is unchecked: Buffer must match the kind of list passed in.
        for (GfxBufferListNode* node = list.GetNext(); node != &list; node = node->GetNext())
            if (static_cast<Buffer*>(node)->GetBufferSize() == size)
                return static_cast<Buffer*>(node);
        return nullptr;
    }
    // Offset and length are in bytes. Without a data buffer or a mapping the result is all zeros,
    // so callers should expect non-zero contents to tell a real read from a failed one.
    static std::vector<uint8_t> ReadBack(VertexBuffer* buffer, size_t offset, size_t length)
    {
        std::vector<uint8_t> bytes(length, 0);
        DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
        if (data == nullptr)
            return bytes;
        // The copy-read binding point takes no part in drawing, so mapping here leaves the
        // device's vertex and index bindings as they were.
        glBindBuffer(GL_COPY_READ_BUFFER, data->GetGLName());
        const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, GLintptr(offset), GLsizeiptr(length), GL_MAP_READ_BIT);
        if (mapped != nullptr)
            memcpy(bytes.data(), mapped, length);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return bytes;
    }

    // A readable mesh of one sub-mesh with positions and vertex colours.
    // Three immediate vertices of a triangle, the end of the primitive, and
    // the three 88-byte vertices read back from the immediate buffer (none
    // without it).
    std::vector<uint8_t> EndImmediateTriangle(GfxDeviceGLES& device)
    {
        // The caller must have opened a triangle primitive. The vertices take whatever normal,
        // colour and texture coordinates are current at this moment, which is what the callers set
        // up beforehand.
        device.ImmediateVertex(0.5f, -0.5f, 0);
        device.ImmediateVertex(0.5f, 0.5f, 0);
        device.ImmediateVertex(-0.5f, 0.5f, 0);
        device.ImmediateEnd();
        // Looked up after the end of the primitive, when the vertices have been handed to the
        // buffer. Reading from offset 0 expects this triangle at the buffer's start, as with the
        // first primitive of a fresh device.
        VertexBuffer* buffer = FindBuffer<VertexBuffer>(device.GetVertexBufferList(), kImmediateBufferBytes);
        return buffer != nullptr ? ReadBack(buffer, 0, 3 * 88) : std::vector<uint8_t>();
    }
    // The one colour is repeated for each position, since the colour array runs parallel to the
    // vertices. The indices become sub-mesh 0; tests that need a second one raise the sub-mesh
    // count afterwards.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices, ColorRGBA32 color,
                   int topology = kPrimitiveTriangles)
    {
        Mesh* mesh = Produce<Mesh>();
        dynamic_array<Vector3f> vertices(kMemTempAlloc);
        dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
        for (const Vector3f& p : positions)
        {
            vertices.push_back(p);
            colors.push_back(color);
        }
        // Empty arrays mean the mesh gets no such channel; the same one serves both texture
        // coordinate sets.
        dynamic_array<Vector2f> none(kMemTempAlloc);
        dynamic_array<Vector4f> noTangents(kMemTempAlloc);
        dynamic_array<Vector3f> noNormals(kMemTempAlloc);
        mesh->SetVertexArrays(vertices, none, none, noTangents, noNormals, colors);
        EXPECT_TRUE(mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, topology));
        return mesh;
    }

    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
};

TEST_F(GeometryPathTest, ImmediateStripsContinueAcrossTheFlushAndTrianglesDoNot)
{
    GfxDeviceGLES& device = Start();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    {
        // Only the triangle of vertices 767 to 769 (counting from 1) covers the
        // target: the first two come from the first flush, the third from the
        // second.
        CountingEntryPoints counting(device.GetApi());
        const int before = Primitives(device);
        device.ImmediateBegin(kPrimitiveTriangleStrip, &channels);
        for (int i = 0; i < 1000; ++i)
        {
            // Counting from 0, vertices 766, 767 and 768 are (-1, -1), (3, -1) and (-1, 3), a
            // triangle large enough to hold the whole square. Vertex 769 repeats 768, so the next
            // two triangles have no area, and the rest of the strip collapses into one corner.
            if (i == 767)
                device.ImmediateVertex(3, -1, 0);
            else if (i == 768 || i == 769)
                device.ImmediateVertex(-1, 3, 0);
            else
                device.ImmediateVertex(-1, -1, 0);
        }
        device.ImmediateEnd();
        EXPECT_EQ(counting.Count("glDrawArrays"), 2);
        // The first flush holds 768 vertices, giving 768 - 2 = 766 triangles. The second holds the
        // remaining 232 plus the two carried over, 234 - 2 = 232. The sum 998 equals 1000 - 2, as
        // for one unbroken strip; without the carry it would be 996.
        EXPECT_EQ(Primitives(device) - before, 766 + 232);
        const std::vector<uint8_t> pixels = ReadPixels(device);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(Red(pixels, x, y), 255) << x << "," << y;
    }
    {
        CountingEntryPoints counting(device.GetApi());
        const int before = Primitives(device);
        device.ImmediateBegin(kPrimitiveTriangles, &channels);
        for (int i = 0; i < 769; ++i)
            device.ImmediateVertex(0, 0, 0);
        // The first 768 vertices make 256 whole triangles and go out in one draw; vertex 769 is
        // left waiting.
        EXPECT_EQ(counting.Count("glDrawArrays"), 1);
        EXPECT_EQ(Primitives(device) - before, 256);
        // A single leftover vertex makes no triangle, so ending the primitive must add neither a
        // draw nor a primitive.
        device.ImmediateEnd();
        EXPECT_EQ(counting.Count("glDrawArrays"), 1);
        EXPECT_EQ(Primitives(device) - before, 256);
        // A vertex without an open primitive is ignored.
        device.ImmediateVertex(0, 0, 0);
        device.ImmediateEnd();
        EXPECT_EQ(counting.Count("glDrawArrays"), 1);
    }
    // GL keeps an error flag until it is read, so one query at the end also catches errors from
    // earlier calls whose flag nobody has read yet.
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GeometryPathTest, ImmediateVerticesHoldEveryChannelAndUnitFourIsIgnored)
{
    GfxDeviceGLES& device = Start();
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    device.ImmediateNormal(0, 0, 1);
    device.ImmediateColor(0.5f, 0.25f, 0, 1);
    // Fills all four units, after which unit 3 alone is overwritten. Units 4 and -1 lie on either
    // side of the valid range 0 to 3; their value 5 occurs nowhere in the expected vertex, so a
    // stray write would show.
    device.ImmediateTexCoordAll(1, 2, 3);
    device.ImmediateTexCoord(3, 7, 8, 9);
    device.ImmediateTexCoord(4, 5, 5, 5);
    device.ImmediateTexCoord(-1, 5, 5, 5);
    const std::vector<uint8_t> bytes = EndImmediateTriangle(device);
    ASSERT_EQ(bytes.size(), 3u * 88u);
    float vertex[22];
    // The second vertex, at byte 88, is compared: its position (0.5, 0.5, 0) differs from both
    // neighbours, so a wrong stride would be noticed too.
    memcpy(vertex, bytes.data() + 88, 88);
    // In order: position, normal, colour, then units 0 to 2 with 1, 2, 3 and unit 3 with 7, 8, 9.
    const float expected[22] = {0.5f, 0.5f, 0, 0, 0, 1, 0.5f, 0.25f, 0, 1, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 8, 9};
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(vertex[i], expected[i]) << i;
}

// Invalidating the state also resets the current immediate vertex: the
// vertices after it are white with normal 0.
TEST_F(GeometryPathTest, InvalidateStateResetsTheImmediateVertex)
{
    GfxDeviceGLES& device = Start();
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    device.ImmediateNormal(0, 0, 1);
    device.ImmediateColor(1, 0, 0, 1);
    // Called while the primitive is open. The three vertices that follow must still reach the
    // buffer, but without the normal and the red set above.
    device.InvalidateState();
    const std::vector<uint8_t> bytes = EndImmediateTriangle(device);
    ASSERT_EQ(bytes.size(), 3u * 88u);
    for (int v = 0; v < 3; ++v)
    {
        float vertex[22];
        memcpy(vertex, bytes.data() + v * 88, 88);
        // Floats 3 to 5 are the normal and 6 to 9 the colour. A normal left over would show as 1
        // in float 5, a red left over as 0 in floats 7 and 8.
        for (int i = 3; i < 6; ++i)
            EXPECT_EQ(vertex[i], 0.0f) << "normal, vertex " << v;
        for (int i = 6; i < 10; ++i)
            EXPECT_EQ(vertex[i], 1.0f) << "colour, vertex " << v;
    }
}

TEST_F(GeometryPathTest, DebugShapesDrawTheCubeThroughQuadIndicesAndTheDodecahedron)
{
    GfxDeviceGLES& device = Start();
    {
        CountingEntryPoints counting(device.GetApi());
        const int before = Primitives(device);
        device.ImmediateShape(0, 0, 0, 0, 0.5f);
        EXPECT_EQ(counting.Count("glDrawElements"), 1);
        EXPECT_EQ(counting.Count("glDrawArrays"), 0);
        // Six faces of two triangles each.
        EXPECT_EQ(Primitives(device) - before, 12);
        const std::vector<uint8_t> pixels = ReadPixels(device);
        EXPECT_EQ(Red(pixels, 4, 4), 255);
        EXPECT_EQ(Red(pixels, 0, 0), 0);
        // The shared quad indices cover a full immediate buffer: 768 vertices are 192 quads, at 6
        // indices of 2 bytes each 2304 bytes.
        IndexBuffer* quads = FindBuffer<IndexBuffer>(device.GetIndexBufferList(), 2304);
        EXPECT_NE(quads, nullptr);
    }
    // Without this clear the cube's white centre would still be there and the second shape's pixel
    // check would prove nothing.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    {
        CountingEntryPoints counting(device.GetApi());
        const int before = Primitives(device);
        device.ImmediateShape(1, 0, 0, 0, 0.5f);
        EXPECT_EQ(counting.Count("glDrawArrays"), 1);
        // Twelve five-sided faces, each split into three triangles, drawn without indices.
        EXPECT_EQ(Primitives(device) - before, 36);
        const std::vector<uint8_t> pixels = ReadPixels(device);
        EXPECT_EQ(Red(pixels, 4, 4), 255);
        EXPECT_EQ(Red(pixels, 0, 0), 0);
    }
    // An unknown shape number must end in a logged report and leave no GL error behind.
    device.ImmediateShape(2, 0, 0, 0, 1);
    EXPECT_TRUE(ReportContains("Unknown ImmediateShape"));
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GeometryPathTest, CustomIndicesDrawThroughAPowerOfTwoScratchBuffer)
{
    GfxDeviceGLES& device = Start();
    const float positions[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    VertexBuffer* vertices = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    VertexStreamSource stream;
    stream.buffer = vertices;
    stream.stride = 12;
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    // The vertices carry positions alone, so the white has to come from the device's current
    // colour.
    device.SetColor(ColorRGBAf(1, 1, 1, 1));
    CountingEntryPoints counting(device.GetApi());
    const uint16_t indices[3] = {0, 1, 2};
    device.DrawCustomIndexed(indices, 3, &stream, 1, 0, 4, device.GetVertexDeclaration(layout), channels);
    EXPECT_EQ(counting.Count("glDrawElements"), 1);
    // Three 16-bit indices take 6 bytes, and the next power of two is 8.
    EXPECT_NE(FindBuffer<IndexBuffer>(device.GetIndexBufferList(), 8), nullptr);
    const std::vector<uint8_t> pixels = ReadPixels(device);
    // The triangle fills the half of the target below the diagonal from (-1, 1) to (1, -1). Pixel
    // (1, 1) has its centre at (-0.625, -0.625), inside; pixel (6, 6) at (0.625, 0.625), outside.
    // Vertex 3 is not indexed.
    EXPECT_EQ(Red(pixels, 1, 1), 255);
    EXPECT_EQ(Red(pixels, 6, 6), 0);
    device.DeleteVertexBuffer(vertices);
}

TEST_F(GeometryPathTest, BatchLimitsAndStripJoins)
{
    Start();
    struct Case
    {
        int vertices;
        uint32_t mask;
        bool batchable;
    };
    // The cases sit on both sides of 900 vertices times channels: 300 * 3 and 225 * 4 reach it
    // exactly and pass, 301 * 3 = 903 and 226 * 4 = 904 do not. So 226 vertices are refused with
    // four channels although 300 are fine with three.
    const Case cases[] = {{300, 0x7, true}, {301, 0x7, false}, {226, 0xF, false}, {225, 0xF, true}};
    for (const Case& c : cases)
    {
        std::vector<Vector3f> positions(size_t(c.vertices), Vector3f(0, 0, 0));
        Mesh* mesh = MakeMesh(positions, {0, 1, 2}, ColorRGBA32{255, 255, 255, 255});
        EXPECT_EQ(CanDynamicBatch(*mesh, c.mask, c.vertices), c.batchable) << c.vertices;
    }

    uint16_t indices[16] = {9, 9, 3};
    const uint16_t strip[3] = {0, 1, 2};
    // Three indices become six: the 3 already in place is repeated, then the new strip's first
    // index 4, which joins the strips by triangles without area. After that come 4, 5, 6, and a
    // second 6 that makes the added count even.
    EXPECT_EQ(CopyIndicesWithOffset(indices + 3, strip, 3, 0, 4, 3, true), 6);
    const uint16_t joined[9] = {9, 9, 3, 3, 4, 4, 5, 6, 6};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(indices[i], joined[i]) << i;
    // Offsets wrap at 16 bits; triangle lists get no joins.
    uint16_t list[3];
    const uint16_t source[3] = {10, 11, 12};
    // The fourth argument is subtracted from an index and the fifth added: 10 - 12 + 0 = -2 is
    // stored as 65534, and 12 - 12 as 0.
    EXPECT_EQ(CopyIndicesWithOffset(list, source, 3, 12, 0, 0, false), 3);
    EXPECT_EQ(list[0], 65534);
    EXPECT_EQ(list[2], 0);
}

// A dynamic VBO whose index chunk follows guard values.
class GuardedDynamicVBO : public RecordingDynamicVBO
{
public:
    static constexpr uint16_t kGuard = 0xBEEF;
    // The base class records the call and may refuse it; its index pointer is then replaced by one
    // into the guarded vector. That pointer holds until the next call, which refills the vector.
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                  void** outVertices, uint16_t** outIndices) override
    {
        if (!RecordingDynamicVBO::GetChunk(stride, maxVertices, maxIndices, topology, outVertices, outIndices))
            return false;
        // Four guards lie before the chunk, so code that reads the index before the first one gets
        // 0xBEEF and copies it into the result. The 0xABAB filling marks places that were never
        // written.
        guarded.assign(4, kGuard);
        guarded.resize(4 + maxIndices, 0xABAB);
        *outIndices = guarded.data() + 4;
        return true;
    }
    std::vector<uint16_t> guarded;
};
class GuardedBatchDevice : public RecordingGfxDevice
{
public:
    GuardedBatchDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x) {}
    // Keeps a plain pointer to the object handed out so the test can inspect it. It stays null
    // until a dynamic VBO is asked for, and must not be used once the device is deleted.
    DynamicVBO* CreateDynamicVBO() override { return vbo = new GuardedDynamicVBO(); }
    GuardedDynamicVBO* vbo = nullptr;
};

// A strip joins only an index written before it in the same batch: after a
// mesh that brought vertices but no index there is nothing to repeat (the
// place before the chunk is not the batch's).
TEST_F(GeometryPathTest, AStripAfterAMeshWithoutIndicesJoinsNothing)
{
    Start();
    const std::vector<Vector3f> quad = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    Mesh* mesh = MakeMesh(quad, {0, 1, 2}, ColorRGBA32{255, 255, 255, 255});
    const uint32_t mask = 1u << kShaderChannelVertex;
    BatchSourceLayout layout;
    ASSERT_TRUE(GetBatchSourceLayout(mesh->GetVertexData(), mask, layout));
    GuardedBatchDevice& device = *QuarnNew<GuardedBatchDevice>(kMemGfxDevice);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    const uint16_t strip[3] = {0, 1, 2};
    device.BeginDynamicBatching(channels, mask, layout.vertexStride, nullptr, 8, 8, kPrimitiveTriangleStrip);
    // Brings four vertices and no index: the index count stays 0 while the vertex base for the
    // next mesh moves to 4.
    device.DynamicBatchMesh(identity, *data, 0, 4, strip, 0, 0);
    device.DynamicBatchMesh(identity, *data, 0, 4, strip, 3, 0);
    device.EndDynamicBatching(0);
    device.ReleaseSharedMeshData(data);
    ASSERT_NE(device.vbo, nullptr);
    EXPECT_EQ(device.vbo->calls.back(), "DrawChunk");
    // Eight vertices, and four indices rather than six: the three of the strip plus the repeated
    // last one, with no join in front. The chunk is released before it is drawn, hence the second
    // to last call.
    EXPECT_EQ(device.vbo->calls[device.vbo->calls.size() - 2], "ReleaseChunk 8 4");
    // Indices 0, 1, 2 are moved past the first mesh's four vertices. A join would have put 0xBEEF,
    // the guard, in first place.
    EXPECT_EQ(std::vector<uint16_t>(device.vbo->guarded.begin() + 4, device.vbo->guarded.begin() + 8),
              (std::vector<uint16_t>{4, 5, 6, 6}));
    // This device is separate from the fixture's own, so the test has to delete it itself, after
    // the last look at its VBO.
    device.DeleteDevice();
}

// The same through the batched draw of a loaded mesh whose first strip
// sub-mesh has four vertices and no index: it draws what the unbatched
// draws do.
TEST_F(GeometryPathTest, AStripSubMeshWithoutIndicesBatchesCleanly)
{
    GfxDeviceGLES& device = Start();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    const std::vector<Vector3f> quad = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, 1, 0)};
    Mesh* mesh = MakeMesh(quad, {0, 1, 2}, ColorRGBA32{255, 0, 0, 255}, kPrimitiveTriangleStrip);
    mesh->SetSubMeshCount(2, false);
    const uint32_t second[3] = {1, 3, 2};
    ASSERT_TRUE(mesh->SetTriangles(second, 3, 1, kPrimitiveTriangleStrip));
    // Edited directly, after both sub-meshes are set up, to get a state with vertices but no
    // index. The second sub-mesh keeps its strip 1, 3, 2, the upper right half of the target.
    SubMesh& first = MeshTestAccess::SubMeshes(*mesh)[0];
    first.indexCount = 0;
    first.firstVertex = 0;
    first.vertexCount = 4;
    // The instances hold plain pointers to these renderers, so the vector must live until the last
    // draw.
    std::vector<std::unique_ptr<MeshIntermediateRenderer>> renderers;
    BatchInstance instances[2];
    for (int i = 0; i < 2; ++i)
    {
        renderers.push_back(std::make_unique<MeshIntermediateRenderer>());
        Matrix4x4f matrix;
        matrix.SetIdentity();
        renderers.back()->Initialize(matrix, mesh, mesh->GetLocalAABB(), PPtr<Quarn::Material>(), 0, 0, false, i);
        instances[i].worldMatrix = matrix;
        instances[i].renderer = renderers.back().get();
        instances[i].subsetIndex = i;
    }
    RenderNodeRun run;
    run.instances = instances;
    run.count = 2;
    run.dynamicBatching = true;
    RenderDynamicBatch(run, channels);
    // Proves that the batched path was really taken; otherwise the comparison below would set two
    // unbatched draws against each other.
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().batches, 1);
    const std::vector<uint8_t> batched = ReadPixels(device);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    run.dynamicBatching = false;
    RenderDynamicBatch(run, channels);
    EXPECT_EQ(ReadPixels(device), batched);
    EXPECT_EQ(Red(batched, 7, 7), 255);  // the second sub-mesh's triangle
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GeometryPathTest, DynamicBatchesDrawTheSamePixelsAsSingleDraws)
{
    GfxDeviceGLES& device = Start();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    const std::vector<Vector3f> quad = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0),
                                        Vector3f(0.5f, 0.5f, 0)};
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    // The quads are 1 wide, so these offsets put one in each quarter of the target. The last one
    // reaches up to y = 1.25 and is cut at the edge, which brings clipping into the comparison.
    const float offsets[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.75f}};
    std::vector<MeshIntermediateRenderer*> renderers;
    BatchInstance instances[4];
    for (int i = 0; i < 4; ++i)
    {
        Mesh* mesh = MakeMesh(quad, {0, 1, 2, 2, 1, 3}, colors[i]);
        MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
        Matrix4x4f matrix;
        matrix.SetIdentity();
        // Column 3 holds the translation. A batch has to apply it to the vertices, since four
        // matrices share one draw.
        matrix.Get(0, 3) = offsets[i][0];
        matrix.Get(1, 3) = offsets[i][1];
        renderer->Initialize(matrix, mesh, mesh->GetLocalAABB(), PPtr<Quarn::Material>(), 0, 0, false, 0);
        renderers.push_back(renderer);
        instances[i].worldMatrix = matrix;
        instances[i].renderer = renderer;
    }

    RenderNodeRun run;
    run.instances = instances;
    run.count = 4;
    run.dynamicBatching = true;
    std::vector<uint8_t> batched;
    {
        CountingEntryPoints counting(device.GetApi());
        RenderDynamicBatch(run, channels);
        EXPECT_EQ(counting.Count("glDrawElements"), 1);
        batched = ReadPixels(device);
    }
    // A reference to the live counters, not a snapshot: the check of batches after the later draws
    // reads the current value through it. Four quads give 4 * 4 = 16 vertices and 4 * 2 = 8
    // triangles.
    const GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDraws, 4);
    EXPECT_EQ(stats.batchedVertices, 16);
    EXPECT_EQ(stats.batchedPrimitives, 8);

    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    run.dynamicBatching = false;
    {
        CountingEntryPoints counting(device.GetApi());
        RenderDynamicBatch(run, channels);
        EXPECT_EQ(counting.Count("glDrawElements"), 4);
    }
    EXPECT_EQ(ReadPixels(device), batched);
    EXPECT_EQ(Red(batched, 1, 1), 255);   // the red quad, moved by its matrix
    EXPECT_EQ(Red(batched, 6, 1), 0);     // the green one

    // A single eligible node is drawn without a batch; a mirrored one is
    // never batched.
    run.dynamicBatching = true;
    run.count = 1;
    {
        CountingEntryPoints counting(device.GetApi());
        RenderDynamicBatch(run, channels);
        EXPECT_EQ(counting.Count("glDrawElements"), 1);
    }
    instances[1].transformType = 4;
    run.count = 2;
    RenderDynamicBatch(run, channels);
    // Still the one batch from the start: neither the single node nor the pair with the mirrored
    // instance has added another.
    EXPECT_EQ(stats.batches, 1);
    for (MeshIntermediateRenderer* renderer : renderers)
        delete renderer;
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GeometryPathTest, StaticBatchRunsAreOneDrawOfTheirSubMeshes)
{
    GfxDeviceGLES& device = Start();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    // Two separate triangles, one for each sub-mesh, in the lower left and upper right quarters.
    // Pixels (1, 1) and (4, 4) fall inside one each, while (7, 7), centred at (0.875, 0.875), lies
    // beyond the second one's slanted edge.
    const std::vector<Vector3f> positions = {Vector3f(-1, -1, 0), Vector3f(0, -1, 0), Vector3f(-1, 0, 0),
                                             Vector3f(0, 0, 0),   Vector3f(1, 0, 0),  Vector3f(0, 1, 0)};
    Mesh* mesh = MakeMesh(positions, {0, 1, 2}, ColorRGBA32{255, 255, 255, 255});
    mesh->SetSubMeshCount(2, false);
    const uint32_t second[3] = {3, 4, 5};
    ASSERT_TRUE(mesh->SetTriangles(second, 3, 1));
    BatchInstance instances[2];
    for (int i = 0; i < 2; ++i)
    {
        MeshRenderer* renderer = Produce<MeshRenderer>();
        renderer->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        renderer->SetMaterialCount(1);
        renderer->SetSubsetIndex(0, i);
        // Both renderers must report the same static batch, here the mesh's instance ID, or the
        // run could not be merged; the assertion stops the test before the counts below mislead.
        ASSERT_EQ(renderer->GetStaticBatchIndex(), mesh->GetInstanceID());
        instances[i].worldMatrix.SetIdentity();
        instances[i].renderer = renderer;
        instances[i].subsetIndex = i;
    }
    RenderNodeRun run;
    run.instances = instances;
    run.count = 2;
    run.dynamicBatching = true;
    const GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    const int calls = stats.calls;
    const int ranges = stats.ranges;
    RenderDynamicBatch(run, channels);
    // One call with two ranges, one for each sub-mesh. Batches stays 0 although dynamic batching
    // is allowed for the run, so the static path takes precedence.
    EXPECT_EQ(stats.calls - calls, 1);
    EXPECT_EQ(stats.ranges - ranges, 2);
    EXPECT_EQ(stats.batches, 0);
    const std::vector<uint8_t> pixels = ReadPixels(device);
    EXPECT_EQ(Red(pixels, 1, 1), 255);
    EXPECT_EQ(Red(pixels, 4, 4), 255);
    EXPECT_EQ(Red(pixels, 7, 7), 0);
}

// The device knows a job's data only as an untyped pointer, yet stores the mapped address in it.
// So mapped has to stay the first member.
struct WriteJob
{
    uint8_t* mapped;   // filled by the device
    uint8_t value;
    uint32_t size;
};

// Runs on a worker and touches nothing but its own job and mapped range, so the two jobs need no
// lock. A null address means there was nothing to map, and the job writes nothing.
void FillJob(void* userData)
{
    WriteJob* job = static_cast<WriteJob*>(userData);
    if (job->mapped != nullptr)
        memset(job->mapped, job->value, job->size);
}

TEST_F(GeometryPathTest, VertexWriteJobsFillBuffersOnWorkers)
{
    GfxDeviceGLES& device = Start();
    CreateJobScheduler(2);
    std::vector<uint8_t> initial(64, 0x11);
    VertexBuffer* buffers[2] = {device.CreateVertexBuffer(), device.CreateVertexBuffer()};
    for (VertexBuffer* buffer : buffers)
        device.UpdateVertexBuffer(buffer, 0, 0, initial.size(), initial.data(), 0);
    // The workers use these through plain pointers, so they must outlive the waits below. The
    // first job rewrites a whole buffer, the second 16 bytes from offset 32.
    WriteJob jobs[2] = {{nullptr, 0xA0, 64}, {nullptr, 0xB0, 16}};
    VertexWriteJobRecord records[2];
    HandleTable& handles = device.GetVertexWriteJobHandles();
    for (int i = 0; i < 2; ++i)
    {
        records[i].jobHandle = handles.Allocate();
        records[i].userData = &jobs[i];
        records[i].buffer = buffers[i];
        records[i].offset = i == 0 ? 0 : 32;
        records[i].size = jobs[i].size;
    }
    device.ScheduleVertexWriteJobs(&FillJob, records, 2);
    // The addresses are already set when the scheduling call returns, before any wait.
    EXPECT_NE(jobs[0].mapped, nullptr);
    EXPECT_NE(jobs[1].mapped, nullptr);
    device.WaitOnVertexWriteJob(records[0].jobHandle);
    // Waiting gives back the handle waited for and leaves the other one valid.
    EXPECT_FALSE(handles.IsValid(records[0].jobHandle));
    EXPECT_TRUE(handles.IsValid(records[1].jobHandle));
    // Waiting twice on one handle does nothing more.
    device.WaitOnVertexWriteJob(records[0].jobHandle);
    device.WaitOnAllVertexWriteJobs();
    EXPECT_FALSE(handles.IsValid(records[1].jobHandle));
    // Read after the waits, because GL refuses to map a buffer that is still mapped.
    EXPECT_EQ(ReadBack(buffers[0], 0, 64), std::vector<uint8_t>(64, 0xA0));
    // Bytes 0 to 31 and 48 to 63 must keep 0x11: writing a part of the buffer may not disturb the
    // rest.
    std::vector<uint8_t> expected(64, 0x11);
    memset(expected.data() + 32, 0xB0, 16);
    EXPECT_EQ(ReadBack(buffers[1], 0, 64), expected);
    // Comes after all jobs have been waited for, so no worker is still writing when the scheduler
    // goes.
    DestroyJobScheduler();
    for (VertexBuffer* buffer : buffers)
        device.DeleteVertexBuffer(buffer);
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}
} // namespace
