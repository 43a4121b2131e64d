/*
 * Edits meshes through their public setters and checks the vertex layout, values, bounds, log
 * texts and messages to users that result. Expected values depend on the order of calls: a setter
 * can add channels, move existing data to a new stride or keep old bounds, and later checks in a
 * test build on that state. Tests that count log entries or events empty the log or event list
 * first where earlier steps could have added to it. Some bounds cases write into the shared mesh
 * data directly to reach states the setters do not produce.
 */
#include "MeshTestSupport.h"
#include <cmath>
#include <cstring>

using namespace meshtest;
using scenetest::CountLog;
using scenetest::TakeLog;

namespace
{
const uint32_t kV = 1u << kShaderChannelVertex, kN = 1u << kShaderChannelNormal, kC = 1u << kShaderChannelColor,
               kT0 = 1u << kShaderChannelTexCoord0, kT1 = 1u << kShaderChannelTexCoord1, kTan = 1u << kShaderChannelTangent;

// The comparison is exact, so test positions should have centers and half sizes that floats
// represent exactly. The extent is half the box size: a box from 0 to 2 has center 1 and extent 1.
void ExpectBounds(const AABB& box, const Vector3f& center, const Vector3f& extent)
{
    EXPECT_EQ(box.m_Center, center) << box.m_Center.x << " " << box.m_Center.y << " " << box.m_Center.z;
    EXPECT_EQ(box.m_Extent, extent) << box.m_Extent.x << " " << box.m_Extent.y << " " << box.m_Extent.z;
}

// Writes three floats per vertex into a channel through the mesh's iterator.
void WriteChannel(Mesh& mesh, int channel, int dimension, const std::vector<std::vector<float>>& values)
{
    ChannelIterator it = mesh.GetChannelIterator(channel, kChannelFormatFloat, dimension);
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the channel
    // unwritten.
    ASSERT_NE(it.pointer, nullptr);
    for (const std::vector<float>& value : values)
    {
        std::memcpy(it.pointer, value.data(), value.size() * sizeof(float));
        it.pointer += it.stride;
    }
}

TEST_F(MeshTest, SetVerticesLimitsAndTheirTexts)
{
    Mesh* mesh = MakeMesh();
    // The accepted maximum is 65535 vertices, one less than this array holds, while the message
    // text speaks of 65000. A refused call leaves the mesh unchanged.
    const std::vector<Vector3f> many(65536, Vector3f(1, 2, 3));
    mesh->SetVertices(many.data(), 65536);
    EXPECT_EQ(CountLog("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."), 1);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    mesh->SetVertices(many.data(), 65535);
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);

    // The highest index is 5, so 6 is the smallest vertex count that keeps the triangle valid: 4
    // is refused and 6 is accepted.
    Mesh* referenced = MakeMesh(Line(8), {0, 5, 1});
    TakeLog();
    referenced->SetVertices(Line(4).data(), 4);
    const std::vector<scenetest::LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                              "referenced by the triangles array.");
    EXPECT_EQ(log[0].instanceID, referenced->GetInstanceID());
    EXPECT_EQ(referenced->GetVertexCount(), 8u);
    referenced->SetVertices(Line(6).data(), 6);
    EXPECT_EQ(referenced->GetVertexCount(), 6u);
}

TEST_F(MeshTest, SetVerticesLaysOutPositionsAndSendsBoundsAfterModify)
{
    Mesh* mesh = MakeMesh();
    AddUser(*mesh, "a");
    mesh->SetVertices(std::vector<Vector3f>{{0, 0, 0}, {2, 4, -2}, {1, 1, -1}, {0, 2, 0}}.data(), 4);
    const VertexData& data = mesh->GetVertexData();
    EXPECT_EQ(data.GetChannelMask(), kV);
    EXPECT_EQ(data.GetChannel(kShaderChannelVertex).format, kChannelFormatFloat);
    EXPECT_EQ(data.GetStream(0).stride, 12);
    // The corners are (0, 0, -2) and (2, 4, 0). Their midpoint is (1, 2, -1) and half their
    // difference is (1, 2, 1).
    ExpectBounds(mesh->GetLocalAABB(), Vector3f(1, 2, -1), Vector3f(1, 2, 1));
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDidModifyMesh a", "OnDidModifyMeshBounds a"}));

    // The same count keeps the old bounds and sends no bounds message.
    Events().clear();
    mesh->SetVertices(Line(4).data(), 4);
    ExpectBounds(mesh->GetLocalAABB(), Vector3f(1, 2, -1), Vector3f(1, 2, 1));
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDidModifyMesh a"}));
    std::vector<Vector3f> back(4);
    mesh->GetVertices(back.data());
    EXPECT_EQ(back, Line(4));
}

TEST_F(MeshTest, GrownVerticesGetDefaultValuesAlsoFromZero)
{
    Mesh* mesh = MakeMesh(Line(4));
    mesh->ResizeVertices(4, kV | kC);
    // The old vertices get a color other than the default, so the 1.0 expected below cannot come
    // from copying an existing vertex.
    const ChannelIterator colors4 = mesh->GetChannelIterator(kShaderChannelColor, kChannelFormatColor, 4);
    for (int v = 0; v < 4; ++v)
        std::memset(colors4.pointer + v * colors4.stride, 0x10, 4);
    mesh->SetVertices(Line(6).data(), 6);
    std::vector<float> colors(6 * 4);
    mesh->GetColors(colors.data());
    for (int v = 4; v < 6; ++v)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(colors[v * 4 + k], 1.0f) << v;

    // Cleared with its layout kept, the mesh has Vertex and Color but no
    // vertices; growing from 0 fills the colours too.
    mesh->Clear(true);
    EXPECT_EQ(mesh->GetAvailableChannels(), kV | kC);
    mesh->SetVertices(Line(3).data(), 3);
    // The buffer still holds the 0x10 colors of the first four vertices in its first 16 floats, so
    // the 12 values compared must have been written by this call.
    mesh->GetColors(colors.data());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(colors[i], 1.0f) << i;
}

TEST_F(MeshTest, SetUvStoresRemovesAndReportsWithTheSetName)
{
    Mesh* mesh = MakeMesh(Line(3));
    const std::vector<float> uv = {0, 1, 2, 3, 4, 5};
    mesh->SetUv(0, uv.data(), 3);
    EXPECT_EQ(mesh->GetVertexData().GetStream(0).stride, 20);
    std::vector<float> back(6);
    mesh->GetUv(0, back.data(), 2);
    EXPECT_EQ(back, uv);

    const std::vector<float> three(3 * 3, 0.5f);
    mesh->SetUv(1, three.data(), 3, 3);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, 3);

    // Two entries do not fit three vertices, so both calls are refused with a message and set 1
    // keeps its three components. The name in the text depends on the set: set 1 is reported as
    // uv2, set 2 as plain uv.
    mesh->SetUv(1, uv.data(), 2);
    mesh->SetUv(2, uv.data(), 2);
    const char* tail = " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
    EXPECT_EQ(CountLog(std::string("Mesh.uv2") + tail), 1);
    EXPECT_EQ(CountLog(std::string("Mesh.uv") + tail), 1);
    mesh->SetUv(4, uv.data(), 3); // silently ignored
    mesh->SetUv(0, uv.data(), 3, 5);
    EXPECT_EQ(TakeLog().size(), 2u);

    // A null array with count 0 removes the set. The stride becomes 24: 12 bytes of position and
    // 12 for the three floats of set 1.
    mesh->SetUv(0, nullptr, 0);
    EXPECT_EQ(mesh->GetAvailableChannels(), kV | kT1);
    EXPECT_EQ(mesh->GetVertexData().GetStream(0).stride, 24);
}

TEST_F(MeshTest, SkinnedArrangementIsKeptByEverySetter)
{
    Mesh* mesh = MakeMesh(Line(3));
    // A single blend shape channel is enough to make the mesh use the two-stream arrangement.
    mesh->GetBlendShapeData().channels.emplace_back();
    const auto expectSkinned = [&](const char* step) {
        const VertexData& data = mesh->GetVertexData();
        // The two masks do not overlap and together cover bits 0 to 7, so a channel must sit in
        // exactly the stream its bit assigns it to, whichever setter added it.
        EXPECT_EQ(data.GetStream(0).channelMask, data.GetChannelMask() & 0x83) << step;
        EXPECT_EQ(data.GetStream(1).channelMask, data.GetChannelMask() & 0x7C) << step;
    };
    const std::vector<float> uv(6, 0.25f);
    mesh->SetUv(0, uv.data(), 3);
    expectSkinned("SetUv");
    mesh->ResizeVertices(3, kV | kN | kC | kT0 | kTan);
    expectSkinned("ResizeVertices");
    mesh->SetVertices(Line(5).data(), 5);
    expectSkinned("SetVertices");
    mesh->SetUv(1, std::vector<float>(10, 1.0f).data(), 5);
    expectSkinned("SetUv 1");
    EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), kV | kN | kC | kT0 | kT1 | kTan);
    std::vector<float> back(10);
    mesh->GetUv(0, back.data(), 2);
    EXPECT_EQ(back[5], 0.25f); // vertex 2 kept its coordinates through the moves
    EXPECT_EQ(back[8], 0.0f);  // grown vertices are zero
}

TEST_F(MeshTest, BoundsCases)
{
    Mesh* mesh = MakeMesh();
    // Without vertices the box must collapse to zero, not stay at the inverted start values of a
    // minimum and maximum search.
    mesh->RecalculateBounds();
    ExpectBounds(mesh->GetLocalAABB(), Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    mesh->SetVertices(std::vector<Vector3f>{{0, 0, 0}, {2, 4, -2}, {1, 1, -1}}.data(), 3);
    mesh->SetSubMeshCount(2, false);
    mesh->SetTriangles(std::vector<uint32_t>{1, 2, 2}.data(), 3, 1);
    mesh->RecalculateBounds();
    ExpectBounds(mesh->GetLocalAABB(), Vector3f(1, 2, -1), Vector3f(1, 2, 1));
    ExpectBounds(mesh->GetSubMeshRecord(0).localAABB, Vector3f(0, 0, 0), Vector3f(0, 0, 0)); // no indices
    // Triangle 1, 2, 2 uses just the vertices (2, 4, -2) and (1, 1, -1), so this box is smaller
    // than the mesh's.
    ExpectBounds(mesh->GetSubMeshRecord(1).localAABB, Vector3f(1.5f, 2.5f, -1.5f), Vector3f(0.5f, 1.5f, 0.5f));

    // A shape offset counts whatever its weight.
    BlendShapeVertex offset = {};
    // Vertex 0 at the origin moves to (0, 10, 0), which stretches y from 0..4 to 0..10: center 5,
    // extent 5.
    offset.vertex = Vector3f(0, 10, 0);
    offset.index = 0;
    mesh->GetBlendShapeData().vertices.push_back(offset);
    mesh->RecalculateBounds();
    ExpectBounds(mesh->GetLocalAABB(), Vector3f(1, 5, -1), Vector3f(1, 5, 1));

    // Indices dropped after upload: zero bounds; indices past the vertices are
    // not folded.
    SharedMeshData& record = const_cast<SharedMeshData&>(mesh->GetSharedMeshData());
    record.m_IndexBuffer.clear();
    mesh->RecalculateSubMeshBounds(1);
    ExpectBounds(mesh->GetSubMeshRecord(1).localAABB, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The mesh has three vertices, so index 9 is skipped and the box shrinks to vertex 2 alone,
    // with no extent. The submesh is pointed at byte 0 because the new buffer holds nothing but
    // these three indices.
    const uint16_t stale[3] = {2, 9, 2};
    record.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(stale), reinterpret_cast<const uint8_t*>(stale) + 6);
    const_cast<SubMesh&>(mesh->GetSubMeshRecord(1)).firstByte = 0;
    mesh->RecalculateSubMeshBounds(1);
    ExpectBounds(mesh->GetSubMeshRecord(1).localAABB, Vector3f(1, 1, -1), Vector3f(0, 0, 0));
}

TEST_F(MeshTest, CopyTransformedUnderAScaleOfTwo)
{
    Mesh* source = MakeMesh(std::vector<Vector3f>{{1, 2, 3}, {0, 0, 0}}, {});
    source->ResizeVertices(2, kV | kN | kT0 | kTan);
    // The unit normal must stay at length 1 under the scale, and the zero normal must stay zero,
    // where a plain division by its length would give NaN.
    WriteChannel(*source, kShaderChannelNormal, 3, {{0, 1, 0}, {0, 0, 0}});
    WriteChannel(*source, kShaderChannelTangent, 4, {{1, 0, 0, -1}, {0, 0, 1, 1}});
    WriteChannel(*source, kShaderChannelTexCoord0, 2, {{0.5f, 0.25f}, {1, 1}});
    source->SetSubMeshCount(1, false);
    source->SetTriangles(std::vector<uint32_t>{0, 1, 1}.data(), 3, 0);
    // These bounds do not match the positions on purpose: the copy must take them over as they
    // are, neither scaled nor recomputed.
    source->SetBounds(AABB(Vector3f(7, 7, 7), Vector3f(1, 1, 1)));

    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    Mesh* copy = MakeMesh();
    copy->CopyTransformed(*source, scale);
    std::vector<Vector3f> positions(2);
    copy->GetVertices(positions.data());
    EXPECT_EQ(positions[0], Vector3f(2, 4, 6));
    const ChannelIterator normals = copy->GetChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
    Vector3f n0, n1;
    std::memcpy(&n0, normals.pointer, 12);
    std::memcpy(&n1, normals.pointer + normals.stride, 12);
    EXPECT_EQ(n0, Vector3f(0, 1, 0));
    EXPECT_EQ(n1, Vector3f(0, 0, 0));
    const ChannelIterator tangents = copy->GetChannelIterator(kShaderChannelTangent, kChannelFormatFloat, 4);
    float t0[4];
    std::memcpy(t0, tangents.pointer, 16);
    EXPECT_EQ(std::vector<float>(t0, t0 + 4), (std::vector<float>{1, 0, 0, -1}));
    std::vector<float> uv(4);
    copy->GetUv(0, uv.data(), 2);
    EXPECT_EQ(uv, (std::vector<float>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(IndicesOf(*copy, 0), (std::vector<uint16_t>{0, 1, 1}));
    ExpectBounds(copy->GetLocalAABB(), Vector3f(7, 7, 7), Vector3f(1, 1, 1));
}
} // namespace
