/*
 * Draws a small mesh and freshly written dynamic vertices through the OpenGL ES device and checks
 * the buffers and GL calls behind them. Each test creates a device, calls Prepare for the target
 * and the vertex channel, draws, and calls Release for the surfaces. The mesh test reads its
 * buffers back by GL name and compares them with the source data, while the dynamic test checks
 * where each chunk starts and how large its buffer is.
 */
#include "GLESTestSupport.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GenericDynamicVBO.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "render/mesh/Mesh.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "shell/player/RegisterAllClasses.h"
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Reads a GL buffer's bytes back through a read mapping.
std::vector<uint8_t> ReadBack(GLuint buffer, size_t length)
{
    // If the mapping fails the bytes stay zero, so the comparison with the mesh data fails instead
    // of reading through a null pointer.
    std::vector<uint8_t> bytes(length, 0);
    // The copy-read target takes no part in drawing, so the vertex and index buffer bindings are
    // left as they were.
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    const void* data = glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(length), GL_MAP_READ_BIT);
    if (data != nullptr)
        memcpy(bytes.data(), data, length);
    // GL refuses to draw from a buffer that is still mapped, and the test draws from these
    // afterwards.
    glUnmapBuffer(GL_COPY_READ_BUFFER);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return bytes;
}

// 0 stands for a missing data buffer; GL does not use it as the name of a buffer object. The cast
// needs a buffer made by the OpenGL ES device.
GLuint NameOf(VertexBuffer* buffer)
{
    DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
    return data != nullptr ? data->GetGLName() : 0;
}
GLuint NameOf(IndexBuffer* buffer)
{
    DataBufferGLES* data = static_cast<IndexBufferGLES*>(buffer)->GetDataBuffer();
    return data != nullptr ? data->GetGLName() : 0;
}

class MeshDrawGLESTest : public GLESDeviceTest
{
protected:
    // A small target and identity matrices, so the fixed-function path draws.
    void Prepare(GfxDeviceGLES& device)
    {
        BindSmallTarget(device, m_Color, m_Depth);
        m_Channels.Bind(kShaderChannelVertex, 0);
    }
    void Release(GfxDeviceGLES& device)
    {
        device.DestroyRenderSurface(m_Color);
        device.DestroyRenderSurface(m_Depth);
    }

    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
    ChannelAssigns m_Channels;
};

TEST_F(MeshDrawGLESTest, FirstDrawBuffersHoldTheMeshBytes)
{
    GfxDeviceGLES& device = CreateDevice(2);
    Prepare(device);
    // The classes are registered before their registry is built, and the mesh is created after
    // both. It is destroyed again before the cleanups below.
    InitializeObjectRegistry();
    RegisterAllClasses();
    BuildClassRegistry();
    {
        Mesh* mesh = CreateMeshFromCode();
        ASSERT_NE(mesh, nullptr);
        const Vector3f positions[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(positions, 4);
        const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
        ASSERT_TRUE(mesh->SetTriangles(triangles, 6, 0));

        CountingEntryPoints counting(device.GetApi());
        MeshDrawBuffers buffers;
        // Only the position channel is asked for, so a single stream is enough.
        ASSERT_TRUE(mesh->GetDrawBuffers(buffers, 1u << kShaderChannelVertex, nullptr));
        // One vertex buffer (positions) and one index buffer.
        ASSERT_EQ(buffers.streamCount, 1u);
        ASSERT_NE(NameOf(buffers.streams[0].buffer), 0u);
        ASSERT_NE(NameOf(buffers.indexBuffer), 0u);
        EXPECT_NE(NameOf(buffers.streams[0].buffer), NameOf(buffers.indexBuffer));
        // A position is three 4-byte floats, 12 bytes, and four of them make 48. The six indices
        // take 2 bytes each, 12 in all.
        EXPECT_EQ(buffers.streams[0].stride, 12u);
        EXPECT_EQ(buffers.streams[0].buffer->GetBufferSize(), 48u);
        EXPECT_EQ(buffers.indexBuffer->GetBufferSize(), 12u);
        std::vector<uint8_t> vertexBytes(48);
        memcpy(vertexBytes.data(), positions, 48);
        EXPECT_EQ(ReadBack(NameOf(buffers.streams[0].buffer), 48), vertexBytes);
        // SetTriangles takes 32-bit indices but the buffer holds 16-bit ones, so the expected
        // bytes come from a 16-bit copy.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        std::vector<uint8_t> indexBytes(12);
        memcpy(indexBytes.data(), indices, 12);
        EXPECT_EQ(ReadBack(NameOf(buffers.indexBuffer), 12), indexBytes);

        const DrawBuffersRange range = mesh->GetSubMesh(0, true);
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, int(buffers.streamCount), &range, 1,
                           buffers.declaration, m_Channels);
        EXPECT_EQ(counting.Count("glDrawElements"), 1);
        // GL keeps an error until it is asked for, so this also covers the buffer creation and the
        // read mappings above.
        EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
        DestroySingleObject(mesh);
    }
    RunClassCleanups();
    CleanupObjectRegistry();
    DestroyMeshVertexFormatManager();
    Release(device);
}

TEST_F(MeshDrawGLESTest, DynamicChunksStartAtZeroAndDraw)
{
    GfxDeviceGLES& device = CreateDevice(2);
    Prepare(device);
    auto& vbo = static_cast<GenericDynamicVBO&>(device.GetDynamicVBO());
    VertexChannelsLayout layout = {};
    // Three floats for each vertex, matching the stride of 12 passed to GetChunk.
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    CountingEntryPoints counting(device.GetApi());
    // One triangle, then two. The buffer is expected to hold 3 * 12 = 36 bytes and then 6 * 12 =
    // 72, not 108, so the second chunk replaces the first and does not follow it.
    for (uint32_t vertices : {3u, 6u})
    {
        void* out = nullptr;
        uint16_t* indices = nullptr;
        // No indices are requested, which is why the chunks are drawn with glDrawArrays.
        ASSERT_TRUE(vbo.GetChunk(12, vertices, 0, kPrimitiveTriangles, &out, &indices));
        std::vector<float> data(vertices * 3, 0.5f);
        memcpy(out, data.data(), data.size() * 4);
        // Ends the writing and states how many vertices were filled in; it has to come before the
        // draw.
        vbo.ReleaseChunk(vertices, 0);
        EXPECT_EQ(vbo.GetChunkVertexStart(), 0u);
        EXPECT_EQ(vbo.GetVertexBuffer()->GetBufferSize(), size_t(vertices) * 12);
        vbo.DrawChunk(m_Channels, declaration);
    }
    EXPECT_EQ(counting.Count("glDrawArrays"), 2);
    EXPECT_EQ(device.GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    Release(device);
}
} // namespace
