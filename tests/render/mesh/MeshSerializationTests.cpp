/*
 * Checks how a Mesh is stored by writing it to a byte image or a serialized file, reading the
 * result into a fresh mesh and comparing the two. Much of the checking rests on rewriting: if the
 * mesh read back writes the same bytes as the source, the fields nobody compares by hand have
 * survived too. Other tests fix the stored layout itself, through the generated type tree or
 * through byte patterns searched for in an image. The last test damages a mesh in memory before
 * writing it, then checks what the reader repairs and reports. The event list, the log and the
 * data fault record are shared state, so tests clear them just before the read they observe.
 */
#include "MeshFuzzEntry.h"
#include "MeshTestSupport.h"
#include "render/mesh/CompressedMesh.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/SerializedFile.h"
#include "serialize/SerializedFileWriter.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/FileDataRead.h"
#include <sstream>

using namespace meshtest;

namespace
{
// A std::vector, so that whole images can be compared with EXPECT_EQ and EXPECT_NE and searched
// with the standard algorithms.
typedef std::vector<uint8_t> Bytes;

// Copies the image out of the temporary-memory array, so the result may be kept for the whole
// test. The flags go to the writer unchanged and decide the byte order and which form of the mesh
// is stored.
Bytes WriteImage(Mesh& mesh, uint32_t flags)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(mesh, image, flags);
    return Bytes(image.begin(), image.end());
}

// The swapped argument must match the byte order the image was written in, and extraFlags must
// repeat the flags that change its content: an image written with kTransferInMemoryCopy is read
// with it as well.
void ReadImage(Mesh& mesh, const Bytes& bytes, bool swapped, bool typeTree, uint32_t extraFlags = 0)
{
    ReadMeshImage(mesh, bytes.data(), bytes.size(), swapped, typeTree, extraFlags);
}

// One node per line: depth, type, name, byte size, meta flags (hex) and,
// when not 1, the version.
std::string Dump(const TypeTreeCursor& node, int depth = 0)
{
    // Each call has a stream of its own and returns the finished text of its subtree, so the
    // parent only has to append it.
    std::ostringstream out;
    // Only the meta flags are hexadecimal. Without the switch back to decimal, a version of 10 or
    // more would be printed in hexadecimal too.
    out << std::string(size_t(depth) * 2, ' ') << node.Type() << " " << node.Name() << " " << node.ByteSize() << " 0x"
        << std::hex << node.MetaFlags() << std::dec;
    if (node.GetNode().m_Version != 1)
        out << " v" << node.GetNode().m_Version;
    out << "\n";
    // Children follow their parent, two spaces deeper for each level, so the text shows both the
    // order and the nesting of the nodes.
    for (TypeTreeCursor c = node.FirstChild(); c.IsValid(); c = c.Next())
        out << Dump(c, depth + 1);
    return out.str();
}

// Meshes come from MakeMesh, which tracks them for destruction in TearDown, so the tests create as
// many as they need and delete none.
class MeshSerializationTest : public MeshTest
{
protected:
    // Every channel, two sub-meshes, skin, bind poses, bone hashes and a
    // blend shape.
    Mesh* MakeRichMesh()
    {
        // Six vertices give sub-mesh 0 the four triangles 0 1 2, 1 2 3, 2 3 4 and 3 4 5, which is
        // 12 indices.
        Mesh* mesh = MakeFullMesh(6, ChannelFormat{kChannelFormatColor, 4});
        mesh->SetName("rich");
        MeshTestAccess::Shared(*mesh)->m_VertexData.Resize(6, 0, 0, kSkinnedStreamMasks, kDefaultChannelFormats);
        // Descending indices, unlike the ascending ones of sub-mesh 0, so a test that reads
        // sub-mesh 1 cannot be satisfied by a triangle of the first.
        const uint32_t second[] = {5, 4, 3};
        mesh->SetSubMeshCount(2, false);
        mesh->SetTriangles(second, 3, 1);
        // One influence per vertex, with weights that add up to 1. Even vertices use bones 0 and
        // 1, odd ones bone 1 twice, so the two bind poses added below cover every bone index.
        dynamic_array<BoneInfluence>& skin = MeshTestAccess::Skin(*mesh);
        for (int v = 0; v < 6; ++v)
            skin.push_back(BoneInfluence{{0.75f, 0.25f, 0, 0}, {v % 2, 1, 0, 0}});
        Matrix4x4f pose;
        // Sixteen different values, 0.5 to 15.5, all exact as floats: an element read into the
        // wrong place changes the bytes when the mesh is written again.
        for (int i = 0; i < 16; ++i)
            pose.m_Data[i] = float(i) + 0.5f;
        MeshTestAccess::Shared(*mesh)->m_BindPose.push_back(pose);
        MeshTestAccess::Shared(*mesh)->m_BindPose.push_back(pose);
        // The four bytes of this hash all differ, so a missing or doubled byte swap shows.
        MeshTestAccess::BoneNameHashes(*mesh).push_back(0xAABBCCDDu);
        MeshTestAccess::BoneNameHashes(*mesh).push_back(7);
        MeshTestAccess::SetRootBoneNameHash(*mesh, 0x1234);
        // The parts have to agree with each other: the shape covers the two vertices from 0 on,
        // their last fields, 2 and 5, stay below the vertex count of 6, and the one channel has
        // one frame and one full weight.
        BlendShapeData& shapes = mesh->GetBlendShapeData();
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(1, 0, 0), 2});
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0), 5});
        shapes.shapes.push_back(MeshBlendShape{0, 2, true, false});
        MeshBlendShapeChannel channel;
        channel.name.Assign("smile", kMemDynamicArray);
        channel.nameHash = 99;
        channel.frameIndex = 0;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
        mesh->SetMeshUsageFlags(2);
        mesh->RecalculateBounds();
        return mesh;
    }
};

// The mesh is written and read back byte for byte through every back end:
// native, swapped, and type-tree matched in both byte orders. A swapped
// file holds the same indices, positions and colors.
TEST_F(MeshSerializationTest, RoundTripsInBothByteOrdersWithAndWithoutTypeTrees)
{
    Mesh* mesh = MakeRichMesh();
    const Bytes native = WriteImage(*mesh, 0);
    const Bytes swapped = WriteImage(*mesh, kTransferSwapEndianess);
    // Guards the loop below: if the swap flag had no effect, both images would be equal and the
    // swapped cases would prove nothing.
    EXPECT_NE(native, swapped);
    for (bool swap : {false, true})
        for (bool typeTree : {false, true})
        {
            Mesh* back = MakeMesh();
            // Cleared right before the read, so that a message found afterwards comes from reading
            // this image.
            scenetest::ClearLog();
            ReadImage(*back, swap ? swapped : native, swap, typeTree);
            EXPECT_TRUE(scenetest::TakeLog().empty());
            EXPECT_STREQ(back->GetName(), "rich");
            EXPECT_EQ(back->GetVertexCount(), 6u);
            EXPECT_EQ(back->GetAvailableChannels(), mesh->GetAvailableChannels());
            EXPECT_EQ(back->GetSubMeshCount(), 2);
            EXPECT_EQ(IndicesOf(*back, 1), (std::vector<uint16_t>{5, 4, 3}));
            EXPECT_EQ(MeshTestAccess::Skin(*back).size(), 6u);
            EXPECT_EQ(back->GetBlendShapeData().channels.size(), 1u);
            EXPECT_STREQ(back->GetBlendShapeData().channels[0].name.c_str(), "smile");
            EXPECT_EQ(Channel(*back, kShaderChannelVertex, 3), Channel(*mesh, kShaderChannelVertex, 3));
            EXPECT_EQ(Channel(*back, kShaderChannelColor, 4), Channel(*mesh, kShaderChannelColor, 4));
            // Covers what has no check of its own above, such as the bone name hashes, the root
            // bone hash and the usage flags. On failure the two digits name the case: 01 is native
            // order with a type tree.
            EXPECT_EQ(WriteImage(*back, 0), native) << swap << typeTree;
            EXPECT_EQ(WriteImage(*back, kTransferSwapEndianess), swapped) << swap << typeTree;
        }
}

// Through serialized files: the oldest and newest format versions, both
// byte orders, with and without type trees; the mesh read from each file
// writes the same bytes as the original.
TEST_F(MeshSerializationTest, RoundTripsThroughSerializedFiles)
{
    // The test creates a file system only when there is none, and at the end destroys only one it
    // created itself.
    const bool ownFileSystem = GetFileSystem() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    // Created after the file system and destroyed before it, so the file system is there for as
    // long as the manager exists.
    CreateAsyncReadManager();
    TempFolder folder;
    Mesh* mesh = MakeRichMesh();
    const Bytes native = WriteImage(*mesh, 0);
    // Numbers the files, so the eight combinations write mesh0 to mesh7 and no case reads the file
    // of another.
    int count = 0;
    // The cast gives both list elements the type int, which a braced list in a range-based for
    // loop requires.
    for (int version : {9, int(kSerializedFileNewestVersion)})
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.version = version;
                options.bigEndian = bigEndian;
                options.typeTrees = typeTrees;
                SerializedFileWriter writer(options);
                // The object is stored under the identifier 4, and the read below has to ask for
                // the same one.
                ASSERT_TRUE(writer.AddObject(*mesh, 4));
                const std::string path = folder / ("mesh" + std::to_string(count++));
                ASSERT_TRUE(writer.WriteToFile(path.c_str()));
                SerializedFileReader* reader = new SerializedFileReader();
                ASSERT_EQ(reader->InitializeRead(path.c_str(), ResourceImageGroup(), kSerializedFileCacheBlockSize, 0, 0, -1),
                          kSerializedFileLoadSuccess);
                Mesh* back = MakeMesh();
                // Starts as null and is expected to stay null when the file was written without
                // type trees.
                const TypeTree* stored = nullptr;
                bool differs = true;
                scenetest::ClearLog();
                ReadSerializedObject(*reader, 4, 0, false, stored, differs, *back);
                // The reader is released before the results are checked. From here on the stored
                // tree pointer is only compared with null, not followed, and the mesh has to write
                // its bytes without the reader.
                reader->Release();
                EXPECT_TRUE(scenetest::TakeLog().empty());
                EXPECT_EQ(stored != nullptr, typeTrees);
                EXPECT_EQ(WriteImage(*back, 0), native) << version << " " << bigEndian << " " << typeTrees;
            }
    DestroyAsyncReadManager();
    if (ownFileSystem)
        DestroyFileSystem();
}

// The generated tree, node by node: 18 top-level fields with their types,
// byte sizes (-1 for variable sizes), meta flags with the alignment marks
// (0x4000 after the field, 0x8000 on the ancestors of one) and versions.
TEST_F(MeshSerializationTest, TypeTreeMatchesTheNodeDump)
{
    // An empty mesh is enough: the expected dumps below contain the element nodes of arrays that
    // hold no elements.
    Mesh* mesh = MakeMesh();
    TypeTree tree;
    GenerateTypeTreeForObject(*mesh, tree, 0);
    TypeTreeCursor root(tree);
    std::vector<std::string> top;
    // Walks only the direct children of the root. The order counts as well, because the whole list
    // is compared.
    for (TypeTreeCursor c = root.FirstChild(); c.IsValid(); c = c.Next())
        top.push_back(std::string(c.Type()) + " " + c.Name());
    EXPECT_EQ(top, (std::vector<std::string>{"string m_Name", "vector m_SubMeshes", "BlendShapeData m_Shapes",
                                             "vector m_BindPose", "vector m_BoneNameHashes",
                                             "unsigned int m_RootBoneNameHash", "UInt8 m_MeshCompression",
                                             "bool m_IsReadable", "bool m_KeepVertices", "bool m_KeepIndices",
                                             "vector m_IndexBuffer", "vector m_Skin", "VertexData m_VertexData",
                                             "CompressedMesh m_CompressedMesh", "AABB m_LocalAABB",
                                             "int m_MeshUsageFlags", "vector m_BakedConvexCollisionMesh",
                                             "vector m_BakedTriangleCollisionMesh"}));
    EXPECT_EQ(root.GetNode().m_Version, 8);

    // Fixed sizes add up: the box is two vectors of 12 bytes, 24 in all, and with five 4-byte
    // fields the record comes to 44. The array and the vector around it have no fixed size and
    // show -1.
    const std::string expectedSubMeshes = "vector m_SubMeshes -1 0x1\n"
                                          "  Array Array -1 0x1\n"
                                          "    int size 4 0x1\n"
                                          "    SubMesh data 44 0x1 v2\n"
                                          "      unsigned int firstByte 4 0x1\n"
                                          "      unsigned int indexCount 4 0x1\n"
                                          "      int topology 4 0x1\n"
                                          "      unsigned int firstVertex 4 0x1\n"
                                          "      unsigned int vertexCount 4 0x1\n"
                                          "      AABB localAABB 24 0x1\n"
                                          "        Vector3f m_Center 12 0x200001\n"
                                          "          float x 4 0x200001\n"
                                          "          float y 4 0x200001\n"
                                          "          float z 4 0x200001\n"
                                          "        Vector3f m_Extent 12 0x200001\n"
                                          "          float x 4 0x200001\n"
                                          "          float y 4 0x200001\n"
                                          "          float z 4 0x200001\n";
    EXPECT_EQ(Dump(root.FindChild("m_SubMeshes")), expectedSubMeshes);
    // The flags 0xc001 combine both alignment marks with 0x1: the field is aligned after itself,
    // and its descendant m_DataSize carries 0x4001. A variable-size member also makes the size of
    // the whole struct -1.
    const std::string expectedVertexData = "VertexData m_VertexData -1 0xc001\n"
                                           "  unsigned int m_CurrentChannels 4 0x1\n"
                                           "  unsigned int m_VertexCount 4 0x1\n"
                                           "  vector m_Channels -1 0x1\n"
                                           "    Array Array -1 0x1\n"
                                           "      int size 4 0x1\n"
                                           "      ChannelInfo data 4 0x1\n"
                                           "        UInt8 stream 1 0x1\n"
                                           "        UInt8 offset 1 0x1\n"
                                           "        UInt8 format 1 0x1\n"
                                           "        UInt8 dimension 1 0x1\n"
                                           "  TypelessData m_DataSize -1 0x4001\n"
                                           "    int size 4 0x1\n"
                                           "    UInt8 data 1 0x1\n";
    EXPECT_EQ(Dump(root.FindChild("m_VertexData")), expectedVertexData);
    // The record's size counts its fields; the alignment after them (12
    // bytes per stored record) is in the marks.
    const std::string expectedShapes = "MeshBlendShape data 10 0x8001\n"
                                       "  unsigned int firstVertex 4 0x1\n"
                                       "  unsigned int vertexCount 4 0x1\n"
                                       "  bool hasNormals 1 0x1\n"
                                       "  bool hasTangents 1 0x4001\n";
    // A path names every level, including the Array and data nodes between a vector and the fields
    // of its elements. The size 10 is 4 + 4 + 1 + 1, without the two padding bytes.
    EXPECT_EQ(Dump(root.FindChild("m_Shapes.shapes.Array.data")), expectedShapes);
    // Four weights and four bone indices of 4 bytes each.
    EXPECT_EQ(root.FindChild("m_Skin.Array.data").ByteSize(), 32);
    // Three vectors of 12 bytes and a 4-byte index.
    EXPECT_EQ(root.FindChild("m_Shapes.vertices.Array.data").ByteSize(), 40);
    EXPECT_EQ(root.FindChild("m_BindPose.Array.data").ByteSize(), 64);
    EXPECT_STREQ(root.FindChild("m_BindPose.Array.data").FirstChild().Next().Name(), "e01");
    EXPECT_STREQ(root.FindChild("m_Shapes.channels.Array.data.name").Type(), "string");
    EXPECT_STREQ(root.FindChild("m_CompressedMesh.m_Vertices").Type(), "PackedBitVector");
    EXPECT_STREQ(root.FindChild("m_CompressedMesh.m_UVInfo").Type(), "unsigned int");
    const uint32_t kAlignedAfter = 0x4000;
    for (const char* aligned : {"m_KeepIndices", "m_IndexBuffer", "m_VertexData", "m_BakedConvexCollisionMesh",
                                "m_BakedTriangleCollisionMesh", "m_CompressedMesh.m_Vertices.m_Data",
                                "m_CompressedMesh.m_Vertices.m_BitSize"})
        EXPECT_NE(root.FindChild(aligned).MetaFlags() & kAlignedAfter, 0u) << aligned;
    // A run of small fields is aligned once, after its last member: m_IsReadable is followed by
    // two more bools, and the mark sits on m_KeepIndices.
    for (const char* notAligned : {"m_IsReadable", "m_Skin", "m_MeshUsageFlags"})
        EXPECT_EQ(root.FindChild(notAligned).MetaFlags() & kAlignedAfter, 0u) << notAligned;
}

// Matrix "e01" (row 0, column 1) is the second value stored and the fifth
// float in memory; the written mesh ends with two empty baked arrays.
TEST_F(MeshSerializationTest, BindPoseOrderAndEmptyBakedArrays)
{
    Mesh* mesh = MakeMesh(Line(3), {0, 1, 2});
    Matrix4x4f pose;
    for (int i = 0; i < 16; ++i)
        pose.m_Data[i] = 0.0f;
    // Columns lie one after another in memory, so row 0, column 1 is element 0 + 1 * 4 = 4.
    pose.Get(0, 1) = 42.0f;
    EXPECT_EQ(pose.m_Data[4], 42.0f);
    MeshTestAccess::Shared(*mesh)->m_BindPose.push_back(pose);
    const Bytes image = WriteImage(*mesh, 0);
    // The first two stored values of the pose, searched for as eight consecutive bytes at any
    // offset of the image.
    const float stored[2] = {0.0f, 42.0f};
    EXPECT_NE(std::search(image.begin(), image.end(), reinterpret_cast<const uint8_t*>(stored),
                          reinterpret_cast<const uint8_t*>(stored) + 8),
              image.end());
    // Each empty array is stored as a 4-byte count of zero, which makes eight zero bytes at the
    // very end.
    EXPECT_EQ(Bytes(image.end() - 8, image.end()), Bytes(8, 0));

    // Stored baked bytes go to the physics module when there is one.
    RecordingPhysics physics;
    SetIPhysics(&physics);
    // Drops the two empty counts, so the tail below can take their place.
    Bytes baked(image.begin(), image.end() - 8);
    // Two arrays, each a 4-byte count with the low byte first, then the data padded to a multiple
    // of four: count 3, bytes 1 2 3 and one pad byte, then count 2, bytes 9 9 and two pad bytes.
    const uint8_t tail[] = {3, 0, 0, 0, 1, 2, 3, 0, 2, 0, 0, 0, 9, 9, 0, 0};
    baked.insert(baked.end(), tail, tail + sizeof(tail));
    Mesh* back = MakeMesh();
    scenetest::Events().clear();
    ReadImage(*back, baked, false, false);
    // The sizes are the stored counts, 3 and 2, without the padding, and the convex mesh comes
    // first as it does in the image.
    EXPECT_EQ(scenetest::Events(), (std::vector<std::string>{"baked convex 3", "baked triangle 2"}));
    EXPECT_NE(back->GetCollisionData().GetConvexMesh(), nullptr);
}

// At a compression level the file holds empty raw fields and a filled
// compressed mesh; a clone holds the raw fields and an empty compressed
// mesh. Read back, the compressed form decodes within the level's step.
TEST_F(MeshSerializationTest, CompressedMeshesInFilesAndClones)
{
    Mesh* mesh = MakeFullMesh(30, ChannelFormat{kChannelFormatColor, 4});
    mesh->SetMeshCompression(2);
    // The same mesh is written twice and only the flags differ, so any difference between the
    // images comes from the form they select.
    const Bytes file = WriteImage(*mesh, 1);
    const Bytes clone = WriteImage(*mesh, kTransferInMemoryCopy);
    EXPECT_LT(file.size(), clone.size());

    Mesh* fromFile = MakeMesh();
    ReadImage(*fromFile, file, false, false);
    Mesh* fromClone = MakeMesh();
    ReadImage(*fromClone, clone, false, false, kTransferInMemoryCopy);
    for (Mesh* back : {fromFile, fromClone})
    {
        EXPECT_EQ(back->GetVertexCount(), 30u);
        EXPECT_EQ(back->GetAvailableChannels(), mesh->GetAvailableChannels());
        EXPECT_EQ(IndicesOf(*back, 0), IndicesOf(*mesh, 0));
        // The positions are 5 times a sine, so an axis spans at most 10 units. The tolerance is
        // that span divided into 65535 steps, about 0.00015. The clone passes the same bound
        // although it is not compressed.
        const std::vector<float> want = Channel(*mesh, kShaderChannelVertex, 3);
        const std::vector<float> got = Channel(*back, kShaderChannelVertex, 3);
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 10.0f / 65535.0f) << i;
    }
    // Exact equality is asked of the clone alone, since the compressed form in the file is only
    // close to the source.
    EXPECT_EQ(Channel(*fromClone, kShaderChannelTexCoord1, 3), Channel(*mesh, kShaderChannelTexCoord1, 3));

    // The file stores index and skin counts 0 and an empty VertexData (no
    // channels, no vertices, eight zero records, no bytes); the clone stores
    // a compressed mesh whose every count, range, start, bit size and
    // m_UVInfo is zero (five float vectors of 20 bytes, five integer vectors
    // of 12, the info word).
    Bytes emptyRaw(20 + 32 + 4, 0);
    // The count of channel records stands at byte 16, after four 4-byte values: index count, skin
    // count, channel mask and vertex count. The 32 bytes of records and the 4-byte data size
    // follow, 56 bytes in all.
    emptyRaw[16] = 8;
    // 100 + 60 + 4 makes a run of 164 zero bytes.
    const Bytes emptyCompressed(5 * 20 + 5 * 12 + 4, 0);
    // Searches the whole image, so the test need not know how many bytes the fields before the
    // pattern take up.
    auto holds = [](const Bytes& image, const Bytes& part) {
        return std::search(image.begin(), image.end(), part.begin(), part.end()) != image.end();
    };
    EXPECT_TRUE(holds(file, emptyRaw));
    EXPECT_FALSE(holds(file, emptyCompressed));
    EXPECT_FALSE(holds(clone, emptyRaw));
    EXPECT_TRUE(holds(clone, emptyCompressed));

    // A level without compression bits is stored raw (encoding with no bits
    // would lose the vertices) and reads back exactly.
    mesh->SetMeshCompression(7);
    // The level itself has to survive as 7, although the data is stored raw.
    Mesh* unknownLevel = MakeMesh();
    ReadImage(*unknownLevel, WriteImage(*mesh, 1), false, false);
    EXPECT_EQ(unknownLevel->GetMeshCompression(), 7);
    EXPECT_EQ(Channel(*unknownLevel, kShaderChannelVertex, 3), Channel(*mesh, kShaderChannelVertex, 3));
}
} // namespace

// A data file's sub-mesh whose topology is no primitive of the device (the
// quad mesh's 0 stored as 99) is named, noted as damaged data and reads as
// triangles; a sub-mesh whose indices reach past the vertices is emptied
// with its own line and noted as well.
TEST_F(MeshSerializationTest, ADataFileMeshWithATopologyPastItsValuesOrIndicesPastItsVerticesIsNoted)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*damage)(Mesh&);
        // Only the end of the message. The part naming the file and the object is the same for all
        // cases and is added in the comparison.
        const char* fault;
        int topology;
        uint32_t indexCount;
    };
    // The two bad topologies lie on either side of the accepted range, -2 being the first value
    // below it, and leave the index count at 6. The third case claims 4000 indices where the quad
    // has 6, and the sub-mesh is expected to come back with none.
    const Case cases[] = {
        {"topology 99", [](Mesh& m) { MeshTestAccess::SubMeshes(m)[0].topology = 99; },
         "field topology, the value 99, which is none of its values -1 to 5: it reads as 0", kPrimitiveTriangles, 6},
        {"topology -2", [](Mesh& m) { MeshTestAccess::SubMeshes(m)[0].topology = -2; },
         "field topology, the value -2, which is none of its values -1 to 5: it reads as 0", kPrimitiveTriangles, 6},
        {"indices past the vertices", [](Mesh& m) { MeshTestAccess::SubMeshes(m)[0].indexCount = 4000; },
         "field m_SubMeshes, mesh data that does not agree with itself: the mesh 'Quad' is drawn without it",
         kPrimitiveTriangles, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* quad = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)},
                              {0, 1, 2, 0, 2, 3});
        quad->SetName("Quad");
        // The damage is done in memory before writing, so the image is well formed and only the
        // chosen value is wrong.
        c.damage(*quad);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*quad, image, 0);
        // Reset after the write and right before the read, so that the count below covers this
        // read alone.
        ResetDataFaults();
        Mesh* read = MakeMesh();
        testsupport::ReadObjectAsFileData(*read, image, 0, "quarn default resources");
        EXPECT_EQ(read->GetSubMeshRecord(0).topology, c.topology);
        EXPECT_EQ(read->GetSubMeshRecord(0).indexCount, c.indexCount);
        // One damaged value has to be noted exactly once, not again by a later check of the same
        // sub-mesh.
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault(), std::string("the file 'quarn default resources' has in object 0, ") + c.fault);
        // Leaves no fault behind for the next case or for other tests.
        ResetDataFaults();
    }
}
