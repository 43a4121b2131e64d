/*
 * Checks how a mesh keeps the indices of its sub-meshes as consecutive 16-bit ranges in one byte
 * buffer. The tests set, resize and empty ranges through SetIndices, SetTriangles and
 * SetSubMeshCount, then compare the records' offsets with the buffer's size, because changing one
 * range shifts those behind it. Refused input must leave the indices as they were and log one
 * message. Further tests cover bounds, notifications and records that do not fit the buffer.
 */
#include "MeshTestSupport.h"

using namespace meshtest;
using scenetest::TakeLog;

namespace
{
// The log is emptied before the first case and taken after each one, so every case sees only its
// own message.
TEST_F(MeshTest, SetIndicesRefusalsAndTheirTexts)
{
    Mesh* mesh = MakeMesh(Line(4), {0, 1, 2});
    TakeLog();
    const uint32_t seven[7] = {0, 1, 2, 3, 0, 1, 2};
    // With four vertices the last valid index is 3, so 4 is the first one outside.
    const uint32_t outside[3] = {0, 1, 4};
    struct Case { const void* indices; uint32_t count; int subMesh; int topology; const char* text; };
    const Case cases[] = {
        {nullptr, 3, 0, kPrimitiveTriangles, "failed setting triangles. triangles is NULL"},
        {seven, 3, 1, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {seven, 3, -1, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {seven, 7, 0, kPrimitiveTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {outside, 3, 0, kPrimitiveTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
    };
    for (const Case& c : cases)
    {
        // Flags of 0 mean 32-bit input; 16-bit arrays need kMeshIndices16Bit.
        EXPECT_FALSE(mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology, 0)) << c.text;
        const std::vector<scenetest::LogEntry> log = TakeLog();
        ASSERT_EQ(log.size(), 1u) << c.text;
        EXPECT_EQ(log[0].message, c.text);
        EXPECT_EQ(log[0].instanceID, mesh->GetInstanceID());
        EXPECT_EQ(IndicesOf(*mesh, 0), (std::vector<uint16_t>{0, 1, 2}));
    }
    // Any count for other topologies; 32-bit indices past 65535 never pass
    // the vertex check.
    EXPECT_TRUE(mesh->SetIndices(seven, 7, 0, kPrimitiveTriangleStrip, 0));
    // Cut to 16 bits, 65536 would become 0, a valid vertex, so the check has to see the full
    // value.
    const uint32_t wide[3] = {0, 1, 65536};
    EXPECT_FALSE(mesh->SetTriangles(wide, 3, 0));
    // A null array with no indices empties the sub-mesh.
    EXPECT_TRUE(mesh->SetIndices(nullptr, 0, 0, kPrimitiveTriangles, 0));
    const SubMesh& emptied = mesh->GetSubMeshRecord(0);
    EXPECT_EQ(emptied.indexCount, 0u);
    EXPECT_EQ(emptied.firstVertex + emptied.vertexCount, 0u);
    EXPECT_EQ(emptied.localAABB.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(MeshTest, RangesMoveInsideTheOneBuffer)
{
    Mesh* mesh = MakeMesh(Line(12));
    mesh->SetSubMeshCount(2, false);
    ASSERT_TRUE(mesh->SetTriangles(std::vector<uint32_t>{0, 1, 2, 3, 4, 5}.data(), 6, 0));
    ASSERT_TRUE(mesh->SetTriangles(std::vector<uint16_t>{7, 8, 9}.data(), 3, 1));
    // Six indices of 2 bytes lie in front of the second range.
    EXPECT_EQ(mesh->GetSubMeshRecord(1).firstByte, 12u);

    // Growing the first range to 12 indices moves the second to byte 24, and its 6 bytes bring the
    // buffer to 30. Its index values stay the same, as only their place changes.
    ASSERT_TRUE(mesh->SetTriangles(std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}.data(), 12, 0));
    EXPECT_EQ(mesh->GetSubMeshRecord(1).firstByte, 24u);
    EXPECT_EQ(IndicesOf(*mesh, 1), (std::vector<uint16_t>{7, 8, 9}));
    EXPECT_EQ(mesh->GetSharedMeshData().m_IndexBuffer.size(), 30u);

    ASSERT_TRUE(mesh->SetTriangles(static_cast<const uint32_t*>(nullptr), 0, 0));
    EXPECT_EQ(mesh->GetSubMeshRecord(1).firstByte, 0u);
    EXPECT_EQ(IndicesOf(*mesh, 1), (std::vector<uint16_t>{7, 8, 9}));
    EXPECT_EQ(mesh->GetSharedMeshData().m_IndexBuffer.size(), 6u);

    ASSERT_TRUE(mesh->SetIndices(std::vector<uint16_t>{5, 2, 9}.data(), 3, 0, kPrimitiveTriangles, kMeshIndices16Bit));
    EXPECT_EQ(mesh->GetSubMeshRecord(0).firstVertex, 2u);
    // The range runs from the lowest to the highest index, used or not: 9 - 2 + 1 is 8.
    EXPECT_EQ(mesh->GetSubMeshRecord(0).vertexCount, 8u);
    EXPECT_EQ(IndicesOf(*mesh, 1), (std::vector<uint16_t>{7, 8, 9}));

    // No data: the range grows by zeros for the caller to write; nothing is copied.
    ASSERT_TRUE(mesh->SetIndices(nullptr, 6, 1, kPrimitiveTriangles, kMeshIndicesNoData));
    EXPECT_EQ(IndicesOf(*mesh, 1), (std::vector<uint16_t>{7, 8, 9, 0, 0, 0}));
}

TEST_F(MeshTest, SetSubMeshCountGrowsCutsAndEmpties)
{
    Mesh* mesh = MakeMesh(Line(6), {0, 1, 2, 3, 4, 5});
    mesh->SetSubMeshCount(3, true);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ(mesh->GetSubMeshRecord(i).topology, kPrimitiveTriangles);
        // New sub-meshes are empty and start at the end of the existing six indices.
        EXPECT_EQ(mesh->GetSubMeshRecord(i).firstByte, 12u);
        EXPECT_EQ(mesh->GetSubMeshRecord(i).indexCount, 0u);
    }
    mesh->SetTriangles(std::vector<uint32_t>{1, 2, 3}.data(), 3, 2);
    mesh->SetSubMeshCount(1, true);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    // Cutting the count also removes the third sub-mesh's 6 bytes, taking the buffer from 18 back
    // to 12.
    EXPECT_EQ(mesh->GetSharedMeshData().m_IndexBuffer.size(), 12u);
    mesh->SetSubMeshCount(0, true);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0);
    EXPECT_TRUE(mesh->GetSharedMeshData().m_IndexBuffer.empty());
}

TEST_F(MeshTest, KeepBoundsFlagUpdatesOnlyTheVertexRange)
{
    Mesh* mesh = MakeMesh(Line(6), {0, 1, 2});
    AddUser(*mesh, "a");
    // Taken as a copy, since the record itself is changed by the next call.
    const AABB before = mesh->GetSubMeshRecord(0).localAABB;
    ASSERT_TRUE(mesh->SetIndices(std::vector<uint32_t>{3, 4, 5}.data(), 3, 0, kPrimitiveTriangles, kMeshIndicesKeepBounds));
    EXPECT_EQ(mesh->GetSubMeshRecord(0).localAABB.m_Center, before.m_Center);
    EXPECT_EQ(mesh->GetSubMeshRecord(0).firstVertex, 3u);
    // With the bounds kept, users hear only of the mesh change; the plain call below also reports
    // the bounds, and does so first.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDidModifyMesh a"}));
    Events().clear();
    ASSERT_TRUE(mesh->SetTriangles(std::vector<uint32_t>{3, 4, 5}.data(), 3, 0));
    // Vertices 3 to 5 of the line are centred on 4.
    EXPECT_EQ(mesh->GetSubMeshRecord(0).localAABB.m_Center, Vector3f(4, 0, 0));
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDidModifyMeshBounds a", "OnDidModifyMesh a"}));
}

TEST_F(MeshTest, SubMeshIndicesNeedTheWholeRangeInsideTheBuffer)
{
    Mesh* mesh = MakeMesh(Line(4), {0, 1, 2});
    EXPECT_NE(mesh->GetSubMeshIndices16(0), nullptr);
    // The record is edited directly, because SetIndices would not leave a range that disagrees
    // with the buffer.
    SubMesh& record = const_cast<SubMesh&>(mesh->GetSubMeshRecord(0));
    record.indexCount = 4; // one index past the end of the buffer
    EXPECT_EQ(mesh->GetSubMeshIndices16(0), nullptr);
    record.indexCount = 3;
    // Three indices need 6 bytes, but the buffer is 6 bytes long and the range now starts at its
    // end.
    record.firstByte = 6;
    EXPECT_EQ(mesh->GetSubMeshIndices16(0), nullptr);
}
} // namespace
