/*
 * Checks what a mesh sends to the graphics device, using a recording device whose buffers keep
 * their bytes for comparison. The tests build a mesh, trigger an upload through GetDrawBuffers,
 * UploadMeshData or AfterLoad, and then compare buffer contents, live buffer counts and the mesh's
 * own data. They cover repeated draws, topology conversion, dropped CPU data, vertex formats, skin
 * data and a record shared with a device thread. Device and capabilities belong to the fixture, so
 * each test starts with its own.
 */
#include "MeshTestSupport.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <thread>

using namespace meshtest;

namespace
{
class MeshGpuTest : public MeshTest
{
protected:
    // Recording is switched on before the test body runs, so the first buffer made there already
    // keeps its bytes.
    MeshGpuTest() { device->recordBuffers = true; }
    // The meshes are gone (TearDown); the formats' declarations belong to
    // this test's device.
    ~MeshGpuTest() override { DestroyMeshVertexFormatManager(); }

    // The cast is unchecked: it holds only for buffers made by the recording device.
    static std::vector<uint8_t> BytesOf(VertexBuffer* buffer)
    {
        return static_cast<RecordingVertexBuffer*>(buffer)->bytes;
    }
    // Reads the bytes as 16-bit indices; an odd last byte would be left out by the division.
    static std::vector<uint16_t> IndicesIn(IndexBuffer* buffer)
    {
        const std::vector<uint8_t>& bytes = static_cast<RecordingIndexBuffer*>(buffer)->bytes;
        std::vector<uint16_t> out(bytes.size() / 2);
        memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }
    // Sets the skin of a mesh, one record per vertex.
    static void SetSkin(Mesh& mesh, const std::vector<BoneInfluence>& skin)
    {
        // Unsharing comes first, so that a record also held elsewhere is not written to. The cache
        // is cleared last, because bone index results kept from the former skin would otherwise
        // still be answered.
        mesh.UnshareMeshData();
        dynamic_array<BoneInfluence>& records = MeshTestAccess::Skin(mesh);
        records.assign(skin.data(), skin.data() + skin.size());
        mesh.ClearSkinCache();
    }

    ScopedRecordingDevice device;
    ScopedGraphicsCaps caps;
};

const uint32_t kPositionsOnly = 1u << kShaderChannelVertex;

// GetDrawBuffers uploads by itself when the mesh is dirty, so no explicit upload is made here; the
// second call must find nothing to send.
TEST_F(MeshGpuTest, FirstDrawUploadsOnceAndClearsTheFlags)
{
    Mesh* mesh = MakeMesh(Line(3), {0, 1, 2});
    mesh->SetName("tri");
    MeshDrawBuffers buffers;
    ASSERT_TRUE(mesh->GetDrawBuffers(buffers, kPositionsOnly, nullptr));
    ASSERT_NE(buffers.indexBuffer, nullptr);
    ASSERT_EQ(buffers.streamCount, 1u);
    EXPECT_EQ(buffers.streams[0].stride, 12u);
    EXPECT_NE(buffers.declaration, nullptr);
    EXPECT_FALSE(mesh->AreVerticesDirty());
    EXPECT_FALSE(mesh->AreIndicesDirty());
    EXPECT_EQ(IndicesIn(buffers.indexBuffer), (std::vector<uint16_t>{0, 1, 2}));
    // Three vertices of 12 bytes each, the stride checked above.
    std::vector<uint8_t> expected(36);
    mesh->GetVertices(reinterpret_cast<Vector3f*>(expected.data()));
    EXPECT_EQ(BytesOf(buffers.streams[0].buffer), expected);
    EXPECT_EQ(static_cast<RecordingVertexBuffer*>(buffers.streams[0].buffer)->name, "tri");

    const int uploads = device->vertexUploads + device->indexUploads;
    MeshDrawBuffers again;
    ASSERT_TRUE(mesh->GetDrawBuffers(again, kPositionsOnly, nullptr));
    EXPECT_EQ(device->vertexUploads + device->indexUploads, uploads);
    EXPECT_EQ(again.declaration, buffers.declaration);

    // Clearing leaves no index: the next upload deletes the index buffer.
    mesh->Clear(true);
    mesh->UploadMeshData();
    EXPECT_EQ(mesh->GetGpuBuffers().indexBuffer, nullptr);
    EXPECT_EQ(device->indexBuffersLive, 0);
    // The struct still holds the stream of the earlier draw, so a count of 0 shows that a failed
    // call resets its output.
    EXPECT_FALSE(mesh->GetDrawBuffers(again, kPositionsOnly, nullptr));
    EXPECT_EQ(again.streamCount, 0u);
}

TEST_F(MeshGpuTest, StripsAndQuadsAreAppendedAsTriangleLists)
{
    Mesh* mesh = MakeMesh(Line(9));
    mesh->SetSubMeshCount(2, false);
    // Four triangles in strip form: (0,1,2), (1,2,3), (2,3,3) and (3,3,4). The last two repeat an
    // index and are dropped; the second is turned to (2,1,3) to keep its winding.
    const uint16_t strip[6] = {0, 1, 2, 3, 3, 4};
    // Nine indices make two whole quads, and the ninth is left over. Quad 0,1,2,3 becomes the
    // triangles 0,1,2 and 0,2,3.
    const uint16_t quads[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(mesh->SetIndices(strip, 6, 0, kPrimitiveTriangleStrip, kMeshIndices16Bit));
    ASSERT_TRUE(mesh->SetIndices(quads, 9, 1, kPrimitiveQuads, kMeshIndices16Bit));
    mesh->UploadMeshData();
    const std::vector<uint16_t> uploaded = IndicesIn(mesh->GetGpuBuffers().indexBuffer);
    // The mesh's own 6 + 9 indices come first, then 6 converted from the strip and 12 from the
    // quads.
    ASSERT_EQ(uploaded.size(), 15u + 6u + 12u);
    EXPECT_EQ(std::vector<uint16_t>(uploaded.begin() + 15, uploaded.begin() + 21),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(std::vector<uint16_t>(uploaded.begin() + 21, uploaded.end()),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Offsets are in bytes: 15 indices of 2 bytes put the strip's list at 30, and its 6 indices
    // put the quads' list at 42.
    EXPECT_EQ(mesh->GetSubMeshRecord(0).convertedFirstByte, 30u);
    EXPECT_EQ(mesh->GetSubMeshRecord(0).convertedIndexCount, 6u);
    EXPECT_EQ(mesh->GetSubMeshRecord(1).convertedFirstByte, 42u);
    EXPECT_EQ(mesh->GetSubMeshRecord(1).convertedIndexCount, 12u);
    // The mesh's own indices are untouched.
    EXPECT_EQ(mesh->GetSharedMeshData().m_IndexBuffer.size(), 30u);
}

TEST_F(MeshGpuTest, NonReadableMeshDropsItsDataAfterLoadAndStillDraws)
{
    // Indices can be kept separately from vertices: the three indices leave 6 bytes when kept and
    // none otherwise, while the vertex bytes go in both cases.
    for (bool keepIndices : {false, true})
    {
        Mesh* mesh = MakeMesh(Line(3), {0, 1, 2});
        mesh->SetIsReadable(false);
        MeshTestAccess::SetKeepIndices(*mesh, keepIndices);
        mesh->AfterLoad(0);
        EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), 3u);
        EXPECT_EQ(mesh->GetSharedMeshData().m_IndexBuffer.size(), keepIndices ? 6u : 0u);
        MeshDrawBuffers buffers;
        // The draw must rely on buffers filled during AfterLoad, as no vertex bytes are left to
        // upload from.
        EXPECT_TRUE(mesh->GetDrawBuffers(buffers, kPositionsOnly, nullptr));
        EXPECT_EQ(buffers.streamCount, 1u);
        EXPECT_NE(buffers.indexBuffer, nullptr);
    }
    // A skinned mesh keeps its data.
    Mesh* skinned = MakeMesh(Line(3), {0, 1, 2});
    SetSkin(*skinned, std::vector<BoneInfluence>(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}}));
    skinned->SetIsReadable(false);
    skinned->AfterLoad(0);
    EXPECT_NE(skinned->GetVertexData().GetDataPtr(), nullptr);
}

TEST_F(MeshGpuTest, ChannelFormatsTheDeviceCannotReadBecomeFloat)
{
    Mesh* mesh = MakeMesh();
    ChannelFormat formats[kShaderChannelCount] = {};
    formats[kShaderChannelVertex] = {kChannelFormatFloat16, 4};
    formats[kShaderChannelNormal] = {kChannelFormatByte, 4};
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    mesh->ResizeVerticesWithFormats(2, channels, channels, formats);
    // Half floats: 0x3C00 is 1, 0x4000 is 2, 0x3800 is 0.5 and 0xBC00 is -1. The fourth component
    // is storage only, since GetVertices answers three.
    const uint16_t half[2][4] = {{0x3C00, 0x4000, 0x3800, 0x3C00}, {0x0000, 0xBC00, 0x3C00, 0x3C00}};
    const int8_t normals[2][4] = {{127, 0, 0, 127}, {0, -127, 0, 127}};
    for (int v = 0; v < 2; ++v)
    {
        memcpy(mesh->GetVertexData().MakeChannelIterator(kShaderChannelVertex, v).pointer, half[v], 8);
        memcpy(mesh->GetVertexData().MakeChannelIterator(kShaderChannelNormal, v).pointer, normals[v], 4);
    }
    // The capabilities are changed before AfterLoad, which is where the formats are converted.
    caps->hasHalfFloatVertices = false;
    caps->hasByteVertices = false;
    mesh->AfterLoad(0);
    const ChannelInfo& position = mesh->GetVertexData().GetChannel(kShaderChannelVertex);
    const ChannelInfo& normal = mesh->GetVertexData().GetChannel(kShaderChannelNormal);
    EXPECT_EQ(position.format, kChannelFormatFloat);
    EXPECT_EQ(normal.format, kChannelFormatFloat);
    // Conversion also drops the fourth component of the byte normal, so the 12 bytes copied below
    // are the whole normal.
    EXPECT_EQ(normal.dimension, 3);
    Vector3f read[2];
    mesh->GetVertices(read);
    EXPECT_EQ(read[0], Vector3f(1, 2, 0.5f));
    EXPECT_EQ(read[1], Vector3f(0, -1, 1));
    float n[3];
    memcpy(n, mesh->GetVertexData().MakeChannelIterator(kShaderChannelNormal, 1).pointer, 12);
    // Signed bytes are normalized: -127 / 127 gives -1.
    EXPECT_FLOAT_EQ(n[1], -1.0f);

    // A device that reads both formats keeps them.
    Mesh* kept = MakeMesh();
    kept->ResizeVerticesWithFormats(2, channels, channels, formats);
    caps->hasHalfFloatVertices = true;
    caps->hasByteVertices = true;
    kept->AfterLoad(0);
    EXPECT_EQ(kept->GetVertexData().GetChannel(kShaderChannelVertex).format, kChannelFormatFloat16);
    EXPECT_EQ(kept->GetVertexData().GetChannel(kShaderChannelNormal).format, kChannelFormatByte);
}

TEST_F(MeshGpuTest, BoneIndicesAndInfluences)
{
    Mesh* mesh = MakeMesh(Line(2), {0, 1, 1});
    SetSkin(*mesh, {BoneInfluence{{0.6f, 0.2f, 0.2f, 0}, {5, 1, 2, 0}}, BoneInfluence{{0, 0, 0.5f, 0.5f}, {3, 4, 0, 1}}});
    // The highest index used is 5, so six bones are enough and five are not.
    EXPECT_TRUE(mesh->VerifyBoneIndices(6));
    EXPECT_FALSE(mesh->VerifyBoneIndices(5));
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 5);

    const TwoBoneInfluence* two = static_cast<const TwoBoneInfluence*>(mesh->GetBoneInfluences(2));
    ASSERT_NE(two, nullptr);
    // Cutting to two bones rescales the weights to a sum of 1: 0.6 / (0.6 + 0.2) is 0.75 and 0.2 /
    // 0.8 is 0.25.
    EXPECT_FLOAT_EQ(two[0].weight0, 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight1, 0.25f);
    EXPECT_EQ(two[0].index0, 5);
    // First two weights zero: the first bone takes the vertex.
    EXPECT_EQ(two[1].weight0, 1.0f);
    EXPECT_EQ(two[1].weight1, 0.0f);
    const int32_t* one = static_cast<const int32_t*>(mesh->GetBoneInfluences(1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[1], 3);
    EXPECT_EQ(mesh->GetBoneInfluences(3), nullptr);
    // Four influences are the stored form, so the skin array itself is returned and no converted
    // copy is made.
    EXPECT_EQ(mesh->GetBoneInfluences(4), MeshTestAccess::Skin(*mesh).data());

    // A negative index fails, and fails again without a rescan.
    SetSkin(*mesh, {BoneInfluence{{1, 0, 0, 0}, {0, -1, 0, 0}}, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}}});
    EXPECT_FALSE(mesh->VerifyBoneIndices(6));
    EXPECT_EQ(mesh->GetMaxBoneIndex(), -2);
    // This write goes around SetSkin and leaves the cache in place, so the check below still fails
    // although the skin is now valid. Code that edits the skin has to call ClearSkinCache.
    MeshTestAccess::Skin(*mesh)[0].boneIndex[1] = 0;
    EXPECT_FALSE(mesh->VerifyBoneIndices(6));

    Mesh* bare = MakeMesh(Line(3), {0, 1, 2});
    EXPECT_EQ(bare->GetBoneInfluences(2), nullptr);
    // Without a skin there is no index to refuse.
    EXPECT_TRUE(bare->VerifyBoneIndices(1));
}

TEST_F(MeshGpuTest, SkinBufferMadeOnRequestAndDroppedByUploads)
{
    std::vector<uint32_t> triangles;
    // The last start is 96, giving 33 triangles over vertices 0 to 98.
    for (uint32_t i = 0; i + 2 < 100; i += 3)
        triangles.insert(triangles.end(), {i, i + 1, i + 2});
    Mesh* mesh = MakeMesh(Line(100), triangles);
    SetSkin(*mesh, std::vector<BoneInfluence>(100, BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}));
    VertexBuffer* buffer = mesh->GetSkinInfluenceBuffer(2);
    ASSERT_NE(buffer, nullptr);
    // 100 vertices of 16 bytes, two weights and two indices each.
    EXPECT_EQ(buffer->GetBufferSize(), 1600u);
    EXPECT_EQ(mesh->GetSkinInfluenceBuffer(2), buffer);
    const int live = device->vertexBuffersLive;

    mesh->SetVertices(Line(100).data(), 100);
    mesh->UploadMeshData();
    // One buffer fewer: the skin buffer is gone, while the vertex buffer count is otherwise
    // unchanged. The next request makes the skin buffer again and restores the count.
    EXPECT_EQ(device->vertexBuffersLive, live - 1);
    VertexBuffer* again = mesh->GetSkinInfluenceBuffer(2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetBufferSize(), 1600u);
    EXPECT_EQ(device->vertexBuffersLive, live);
}

TEST_F(MeshGpuTest, DeferredReleaseKeepsTheUploadedRecordUnchanged)
{
    // Deferral has to be on before the upload, which is what hands the shared record to the
    // device.
    device->deferSharedMeshDataRelease = true;
    Mesh* mesh = MakeMesh(Line(3), {0, 1, 2});
    const size_t pending = device->pendingSharedMeshData.size();
    mesh->UploadMeshData();
    ASSERT_EQ(device->pendingSharedMeshData.size(), pending + 1);
    SharedMeshData* handed = device->pendingSharedMeshData.back();
    // The device holds the mesh's own record, not a copy, so a later edit must not write into it.
    EXPECT_EQ(handed, MeshTestAccess::Shared(*mesh));
    std::vector<uint8_t> before(handed->m_VertexData.GetDataPtr(), handed->m_VertexData.GetDataPtr() + 36);

    // A device thread reads the record while the main thread edits the mesh.
    std::vector<uint8_t> seen;
    // Only the reader thread writes this vector, and the main thread looks at it after the join,
    // so the test adds no race of its own.
    std::thread reader([&] {
        for (int i = 0; i < 100; ++i)
            seen.assign(handed->m_VertexData.GetDataPtr(), handed->m_VertexData.GetDataPtr() + 36);
    });
    const std::vector<Vector3f> moved = {Vector3f(9, 9, 9), Vector3f(8, 8, 8), Vector3f(7, 7, 7)};
    // The edit has to give the mesh a new record; writing in place would change the bytes under
    // the reader.
    mesh->SetVertices(moved.data(), 3);
    reader.join();
    EXPECT_NE(MeshTestAccess::Shared(*mesh), handed);
    EXPECT_EQ(seen, before);
    EXPECT_EQ(std::vector<uint8_t>(handed->m_VertexData.GetDataPtr(), handed->m_VertexData.GetDataPtr() + 36), before);
    // The mesh has let go of the old record, so the pending list holds the one remaining reference
    // until the flush.
    EXPECT_EQ(handed->GetRefCount(), 1);
    device->FlushSharedMeshData();
}
} // namespace
