#include "MeshFuzzEntry.h"
#include "MeshTestSupport.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"

using namespace meshtest;

namespace
{
typedef std::vector<uint8_t> Bytes;

// The sub-mesh of version 1: "isTriStrip" after the bounds (or, for the
// oldest writers, no topology at all).
template<bool kHasTriStrip>
struct LegacySubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint32_t isTriStrip = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        if (kHasTriStrip)
            transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// A mesh as version 5 stored it: six vertex arrays in place of the vertex
// data, nothing after them.
template<bool kHasTriStrip>
struct LegacyMesh
{
    std::string m_Name = "old";
    dynamic_array<LegacySubMesh<kHasTriStrip>> m_SubMeshes{kMemTempAlloc};
    dynamic_array<uint8_t> m_IndexBuffer{kMemTempAlloc};
    dynamic_array<BoneInfluence> m_Skin{kMemTempAlloc};
    dynamic_array<Vector3f> m_Vertices{kMemTempAlloc};
    dynamic_array<Vector2f> m_UV{kMemTempAlloc};
    dynamic_array<Vector2f> m_UV1{kMemTempAlloc};
    dynamic_array<Vector4f> m_Tangents{kMemTempAlloc};
    dynamic_array<Vector3f> m_Normals{kMemTempAlloc};
    dynamic_array<ColorRGBA32> m_Colors{kMemTempAlloc};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_SubMeshes, "m_SubMeshes");
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(m_Skin, "m_Skin");
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_UV1, "m_UV1");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Colors, "m_Colors");
    }

    // Its type tree and its bytes, as a file of that version holds them.
    void Store(TypeTree& tree, Bytes& bytes)
    {
        TypeTreeGenerateVisitor generate(tree, 0);
        generate.BeginTransfer("Base", "Mesh", nullptr, 0);
        Transfer(generate);
        generate.EndTransfer();
        dynamic_array<uint8_t> image(kMemTempAlloc);
        MemoryCacheWriter sink(image);
        StreamWriteVisitor write(0);
        write.GetCachedWriter().Init(&sink);
        Transfer(write);
        write.GetCachedWriter().End();
        bytes.assign(image.begin(), image.end());
    }
};

class MeshLoadingRulesTest : public MeshTest
{
protected:
    template<class Legacy>
    Mesh* Load(Legacy& legacy)
    {
        TypeTree tree;
        Bytes bytes;
        legacy.Store(tree, bytes);
        Mesh* mesh = MakeMesh();
        ReadMeshImage(*mesh, bytes.data(), bytes.size(), false, true, 0, &tree);
        return mesh;
    }

    static Bytes WriteImage(Mesh& mesh)
    {
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(mesh, image, 0);
        return Bytes(image.begin(), image.end());
    }
    Mesh* Read(const Bytes& bytes)
    {
        Mesh* mesh = MakeMesh();
        ReadMeshImage(*mesh, bytes.data(), bytes.size(), false, false);
        return mesh;
    }
};

// Version 5: 4 vertices, 4 normals and 2 texture coordinate pairs give four
// vertices with Vertex, Normal and TexCoord0; the coordinates the array does
// not reach are zero. Sub-meshes of version 1 take their topology from
// "isTriStrip" (1 a strip, 0 or absent triangles).
TEST_F(MeshLoadingRulesTest, Version5ArraysAndVersion1SubMeshes)
{
    LegacyMesh<true> legacy;
    for (int i = 0; i < 4; ++i)
    {
        legacy.m_Vertices.push_back(Vector3f(float(i), 1, 2));
        legacy.m_Normals.push_back(Vector3f(0, 1, 0));
    }
    legacy.m_UV.push_back(Vector2f(0.25f, 0.5f));
    legacy.m_UV.push_back(Vector2f(0.75f, 1.0f));
    const uint16_t indices[] = {0, 1, 2, 3, 2, 1};
    legacy.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 12);
    legacy.m_SubMeshes.resize_initialized(2);
    legacy.m_SubMeshes[0] = {0, 3, 0, 3, AABB(), 1};
    legacy.m_SubMeshes[1] = {6, 3, 1, 3, AABB(), 0};
    // The mesh the file is read into had other geometry.
    scenetest::ClearLog();
    Mesh* mesh = Load(legacy);
    EXPECT_TRUE(scenetest::TakeLog().empty());
    EXPECT_STREQ(mesh->GetName(), "old");
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(mesh->GetAvailableChannels(), 1u << kShaderChannelVertex | 1u << kShaderChannelNormal | 1u << kShaderChannelTexCoord0);
    EXPECT_EQ(Channel(*mesh, kShaderChannelVertex, 3)[9], 3.0f);
    EXPECT_EQ(Channel(*mesh, kShaderChannelTexCoord0, 2), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 0, 0, 0, 0}));
    ASSERT_EQ(mesh->GetSubMeshCount(), 2);
    EXPECT_EQ(mesh->GetSubMeshRecord(0).topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(mesh->GetSubMeshRecord(1).topology, kPrimitiveTriangles);
    EXPECT_EQ(IndicesOf(*mesh, 1), (std::vector<uint16_t>{3, 2, 1}));

    LegacyMesh<false> noField;
    noField.m_Vertices = legacy.m_Vertices;
    noField.m_Colors.push_back(ColorRGBA32(10, 20, 30, 40));
    noField.m_IndexBuffer = legacy.m_IndexBuffer;
    noField.m_SubMeshes.resize_initialized(1);
    noField.m_SubMeshes[0].indexCount = 3;
    Mesh* other = Load(noField);
    EXPECT_EQ(other->GetSubMeshRecord(0).topology, kPrimitiveTriangles);
    // Colors past the array are white.
    const std::vector<float> colors = Channel(*other, kShaderChannelColor, 4);
    EXPECT_NEAR(colors[1], 20.0f / 255.0f, 1e-6f);
    EXPECT_EQ(colors[4], 1.0f);
}

// The stored channel records: eight as they are, six of the older set, none
// (the default formats of the stored mask), any other count reported.
// Records naming no stream, format or dimension, and a block smaller than
// its layout, leave the vertex data empty; a larger block is kept.
TEST_F(MeshLoadingRulesTest, StoredChannelRecords)
{
    const StoredChannelInfo vertex{0, 0, kChannelFormatFloat, 3};
    const StoredChannelInfo normal{0, 12, kChannelFormatFloat, 3};
    const StoredChannelInfo color1{0, 24, kChannelFormatColor, 1};
    const StoredChannelInfo none{};
    struct Case
    {
        const char* name;
        std::vector<StoredChannelInfo> records;
        uint32_t storedChannels;
        int32_t size;
        int result;
        uint32_t channels;
        uint32_t dataSize;
    };
    const Case cases[] = {
        {"six", {vertex, normal, color1, none, none, none}, 0x7, 2 * 28, kStoredVertexDataOk, 0x7, 56},
        {"none", {}, 0x23, 2 * 40, kStoredVertexDataOk, 0x83, 80},
        {"larger block kept", {vertex, none, none, none, none, none, none, none}, 1, 64, kStoredVertexDataOk, 1, 64},
        {"block too small", {vertex, none, none, none, none, none, none, none}, 1, 23, kStoredVertexDataTooSmall, 0, 0},
        {"negative size", {vertex, none, none, none, none, none, none, none}, 1, -4, kStoredVertexDataTooSmall, 0, 0},
        {"stream 4", {{4, 0, 0, 3}, none, none, none, none, none, none, none}, 1, 24, kStoredVertexDataBadChannel, 0, 0},
        {"format 5", {{0, 0, 5, 3}, none, none, none, none, none, none, none}, 1, 24, kStoredVertexDataBadChannel, 0, 0},
        {"dimension 5", {{0, 0, 0, 5}, none, none, none, none, none, none, none}, 1, 40, kStoredVertexDataBadChannel, 0, 0},
    };
    for (const Case& c : cases)
    {
        VertexData data;
        const int result = data.LoadStoredLayout(c.storedChannels, 2, c.records.data(), c.records.size(), c.size);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(data.GetChannelMask(), c.channels) << c.name;
        EXPECT_EQ(data.GetDataSize(), c.dataSize) << c.name;
        EXPECT_EQ(data.GetDataPtr() != nullptr, c.result == kStoredVertexDataOk) << c.name;
    }
    VertexData six;
    six.LoadStoredLayout(0x7, 2, cases[0].records.data(), 6, 56);
    EXPECT_EQ(six.GetChannel(kShaderChannelColor).dimension, 4);
    VertexData defaults;
    defaults.LoadStoredLayout(0x23, 2, nullptr, 0, 80);
    EXPECT_EQ(defaults.GetChannel(kShaderChannelTangent).offset, 24);
    EXPECT_EQ(defaults.GetStream(0).channelMask, 0x83u);

    scenetest::ClearLog();
    VertexData seven;
    const std::vector<StoredChannelInfo> records(7, vertex);
    seven.LoadStoredLayout(1, 2, records.data(), records.size(), 24);
    EXPECT_EQ(scenetest::CountLog("Unknown shader channel count"), 1);
}

// A mesh read with damaged vertex records, sub-meshes or blend shapes
// reports it, naming the mesh, and keeps only what is inside its data.
TEST_F(MeshLoadingRulesTest, LoadedDataIsCheckedAgainstItself)
{
    Mesh* mesh = MakeMesh(Line(4), {0, 1, 2});
    mesh->SetName("damaged");
    const ChannelInfo& record = mesh->GetVertexData().GetChannel(kShaderChannelVertex);
    Bytes image = WriteImage(*mesh);
    // The vertex record follows the count 8 of the channel array.
    const uint8_t pattern[] = {8, 0, 0, 0, record.stream, record.offset, record.format, record.dimension};
    auto at = std::search(image.begin(), image.end(), pattern, pattern + sizeof(pattern));
    ASSERT_NE(at, image.end());
    Bytes badStream = image;
    badStream[size_t(at - image.begin()) + 4] = 7;
    scenetest::ClearLog();
    Mesh* read = Read(badStream);
    EXPECT_EQ(read->GetVertexCount(), 0u);
    std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 2u);  // the vertex data, then the sub-mesh that now reaches past it
    EXPECT_NE(log[0].message.find("Mesh 'damaged'"), std::string::npos) << log[0].message;
    EXPECT_EQ(read->GetSubMeshRecord(0).indexCount, 0u);

    // Sub-meshes outside the index buffer or reaching past the vertices:
    // reported once, emptied.
    const uint32_t second[] = {3, 2, 1};
    mesh->SetSubMeshCount(3, false);
    mesh->SetTriangles(second, 3, 1);
    mesh->SetTriangles(second, 3, 2);
    MeshTestAccess::SubMeshes(*mesh)[1].indexCount = 40;
    const uint16_t beyond = 9;
    std::memcpy(MeshTestAccess::Shared(*mesh)->m_IndexBuffer.data() + 12, &beyond, 2);
    scenetest::ClearLog();
    read = Read(WriteImage(*mesh));
    EXPECT_EQ(scenetest::TakeLog().size(), 1u);
    EXPECT_EQ(read->GetSubMeshRecord(0).indexCount, 3u);
    for (int s = 1; s < 3; ++s)
    {
        EXPECT_EQ(read->GetSubMeshRecord(s).indexCount, 0u) << s;
        EXPECT_EQ(read->GetSubMeshRecord(s).vertexCount, 0u) << s;
    }

    // Blend shapes: a record of a vertex that does not exist, a shape whose
    // range is outside the records and a channel whose frames are outside
    // the shapes are dropped.
    Mesh* shaped = MakeMesh(Line(4), {0, 1, 2});
    BlendShapeData& shapes = shaped->GetBlendShapeData();
    for (uint32_t index : {1u, 9u, 3u})
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0), index});
    shapes.shapes.push_back(MeshBlendShape{0, 3, false, false});
    shapes.shapes.push_back(MeshBlendShape{2, 5, false, false});
    shapes.fullWeights.push_back(100.0f);
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel good;
    good.frameIndex = 0;
    good.frameCount = 2;
    MeshBlendShapeChannel outside = good;
    outside.frameIndex = 1;
    shapes.channels = {good, outside};
    scenetest::ClearLog();
    read = Read(WriteImage(*shaped));
    EXPECT_EQ(scenetest::TakeLog().size(), 1u);
    const BlendShapeData& loaded = read->GetBlendShapeData();
    ASSERT_EQ(loaded.vertices.size(), 2u);
    EXPECT_EQ(loaded.vertices[1].index, 3u);
    EXPECT_EQ(loaded.shapes[0].vertexCount, 2u);
    EXPECT_EQ(loaded.shapes[1].vertexCount, 0u);
    EXPECT_EQ(loaded.channels.size(), 1u);
}
} // namespace
