/*
 * Checks how mesh renderers and mesh filters are stored and read back. Objects are given chosen
 * values through their setters, then written to memory, to a serialized file or as a type tree,
 * and the result is compared with hand-built bytes, field lists or the getters of a second object.
 * The later tests cover stored forms that are changed on reading, the rules of sorting keys,
 * lightmap indexes and subset lists, and arrays that refer to a resource image. The tests share
 * the fixture's managers and the scene log, so log checks depend on what was logged before them.
 */
#include "RenderTestSupport.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/textures/Texture2D.h"
#include "scene/Transform.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/TypeTree.h"
#include <cstring>
#include <tuple>

using namespace rendertest;

namespace
{
// Writes the object to memory with flags 0 and copies the temporary array into a std::vector, the
// type ExpectedBytes holds, so that both sides compare with EXPECT_EQ.
std::vector<uint8_t> Image(Object& object)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(object, image, 0);
    return std::vector<uint8_t>(image.begin(), image.end());
}

// Built on RenderTest, not RenderComponentTest, so the class hooks do not run in SetUp; a test
// that needs one calls it itself.
class RendererSerializationTest : public RenderTest
{
};

// Nearly every field gets a value other than its default, and neighbours get different ones, so
// two swapped fields change the bytes. Fields left alone show the defaults.
TEST_F(RendererSerializationTest, MeshRendererAndMeshFilterFieldOrder)
{
    Quarn::GameObject* go = MakeGameObject("g");
    MeshRenderer* renderer = Make<MeshRenderer>();
    MeshFilter* filter = Make<MeshFilter>();
    go->AttachComponent(*renderer);
    go->AttachComponent(*filter);
    renderer->SetEnabledFlag(false);
    renderer->SetCastShadows(2);
    renderer->SetReceiveShadows(false);
    // The second argument picks the slot: 0 is stored as m_LightmapIndex, 1 as
    // m_LightmapIndexDynamic. Slot 1 is left unset here, while the tiling offset below sets slot 1
    // and leaves slot 0.
    renderer->SetLightmapIndex(3, 0);
    renderer->SetLightmapTilingOffset(1, Vector4f(0.5f, 0.25f, 0.125f, 2.0f));
    // The count has to come first, because it creates the slots that the next calls fill. It also
    // gives each slot its own number as subset index, so setting slot 1 to 7 leaves {0, 7}.
    renderer->SetMaterialCount(2);
    renderer->SetMaterialID(0, 101);
    renderer->SetMaterialID(1, 102);
    renderer->SetSubsetIndex(1, 7);
    // The IDs 101 to 106 are plain numbers that are never dereferenced here; the test only looks
    // for them in the bytes.
    renderer->SetStaticBatchRoot(PPtr<Transform>(103));
    renderer->SetReflectionProbeUsage(3);
    renderer->SetProbeAnchor(PPtr<Transform>(104));
    renderer->SetSortingLayerID(-5);
    renderer->SetSortingOrder(-2);
    renderer->SetAdditionalVertexStreams(PPtr<Mesh>(105));
    filter->SetSharedMeshID(PPtr<Mesh>(106));

    ExpectedBytes r;
    // The reference takes 12 bytes and the enabled flag one, so three zero bytes follow and the
    // next field starts at offset 16.
    r.Ref(go->GetInstanceID()).Put<uint8_t>(0).Align();
    // The two shadow bytes share one four-byte word; padding comes after the second, not between
    // them.
    r.Put<uint8_t>(2).Put<uint8_t>(0).Align();
    // An unset lightmap index is stored as 0xFFFF, which the getter reports as -1.
    r.Put<uint16_t>(3).Put<uint16_t>(0xFFFF);
    r.Put(1.0f).Put(1.0f).Put(0.0f).Put(0.0f);
    r.Put(0.5f).Put(0.25f).Put(0.125f).Put(2.0f);
    r.Put<int32_t>(2).Ref(101).Ref(102);
    r.Put<int32_t>(2).Put<uint32_t>(0).Put<uint32_t>(7);
    r.Ref(103);
    r.Put<uint8_t>(1).Align();
    r.Put<int32_t>(3).Ref(104);
    // The 16-bit sorting order is padded to four bytes before the last reference. That reference
    // starts at offset 136, so the whole image is 148 bytes.
    r.Put<int32_t>(-5).Put<int16_t>(-2).Align();
    r.Ref(105);
    EXPECT_EQ(Image(*renderer), r.bytes);

    ExpectedBytes f;
    f.Ref(go->GetInstanceID()).Ref(106);
    EXPECT_EQ(Image(*filter), f.bytes);

    const uint32_t kLightmap = 0x800001, kVector = 0x200000;
    // The entries stand in stored order, matching the bytes above. TopFields has cleared the
    // 0xC000 bits, so these flags leave out the alignment marks.
    const std::vector<Field> rendererFields = {
        {"m_GameObject", "PPtr<GameObject>", 65601},
        {"m_Enabled", "bool", 1},
        {"m_CastShadows", "UInt8", 0},
        {"m_ReceiveShadows", "bool", 0},
        {"m_LightmapIndex", "UInt16", kLightmap},
        {"m_LightmapIndexDynamic", "UInt16", kLightmap},
        {"m_LightmapTilingOffset", "Vector4f", kLightmap | kVector},
        {"m_LightmapTilingOffsetDynamic", "Vector4f", kLightmap | kVector},
        {"m_Materials", "vector", 0},
        {"m_SubsetIndices", "vector", 1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 1},
        {"m_UseLightProbes", "bool", 0},
        {"m_ReflectionProbeUsage", "int", 0},
        {"m_ProbeAnchor", "PPtr<Transform>", 0},
        {"m_SortingLayerID", "int", 1},
        {"m_SortingOrder", "SInt16", 1},
        {"m_AdditionalVertexStreams", "PPtr<Mesh>", 1},
    };
    EXPECT_EQ(TopFields(*renderer), rendererFields);
    const std::vector<Field> filterFields = {{"m_GameObject", "PPtr<GameObject>", 65601}, {"m_Mesh", "PPtr<Mesh>", 0x800}};
    EXPECT_EQ(TopFields(*filter), filterFields);

    TypeTree tree;
    GenerateTypeTreeForObject(*renderer, tree, 0);
    EXPECT_STREQ(TypeTreeCursor(tree).Type(), "MeshRenderer");
    // TopFields lists direct children only, so the element types of the two arrays are looked up
    // by path.
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_Materials.Array.data").Type(), "PPtr<Material>");
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_SubsetIndices.Array.data").Type(), "unsigned int");
}

// Written into a serialized file (native, with type trees, other byte order)
// and loaded through the persistent manager, every stored field comes back;
// references resolve to the objects of the file.
TEST_F(RendererSerializationTest, RenderComponentsRoundTripThroughSerializedFiles)
{
    for (const auto& [name, options] : SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        Quarn::GameObject* go = MakeGameObject("g");
        Transform* transform = Make<Transform>();
        transform->ResetToDefaults();
        go->AttachComponent(*transform);
        MeshRenderer* renderer = Make<MeshRenderer>();
        MeshFilter* filter = Make<MeshFilter>();
        go->AttachComponent(*renderer);
        go->AttachComponent(*filter);
        Mesh* mesh = Make<Mesh>();
        Mesh* streams = Make<Mesh>();
        Quarn::Material* material = Make<Quarn::Material>();
        renderer->SetCastShadows(3);
        // Only slot 1 is set, so slot 0 must come back as -1; mixed-up slots would show.
        renderer->SetLightmapIndex(70, 1);
        renderer->SetLightmapTilingOffset(0, Vector4f(2.0f, 3.0f, -1.0f, 0.5f));
        renderer->SetMaterialCount(3);
        // Slots 0 and 2 share one material and slot 1 stays null, which covers a repeated and an
        // empty reference in one array.
        renderer->SetMaterialID(0, material->GetInstanceID());
        renderer->SetMaterialID(2, material->GetInstanceID());
        renderer->SetSubsetIndex(2, 4);
        renderer->SetStaticBatchRoot(PPtr<Transform>(transform));
        renderer->SetProbeAnchor(PPtr<Transform>(transform));
        // The default is 1, so reading 0 back shows that the value came from the file.
        renderer->SetLightProbeUsage(0);
        renderer->SetSortingOrder(9);
        renderer->SetAdditionalVertexStreams(PPtr<Mesh>(streams));
        filter->SetSharedMeshID(PPtr<Mesh>(mesh));

        SerializedFileWriter writer(options);
        // The numbers 1 to 7 are the local IDs that Load and InstanceIDAt use below. Every object
        // the components refer to is added too, since the references are expected to resolve
        // within the file.
        writer.AddObject(*go, 1);
        writer.AddObject(*transform, 2);
        writer.AddObject(*renderer, 3);
        writer.AddObject(*filter, 4);
        writer.AddObject(*mesh, 5);
        writer.AddObject(*streams, 6);
        writer.AddObject(*material, 7);
        // Each variant has its own file name, so a lookup by path cannot return an object loaded
        // for an earlier variant.
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));

        // Load gives null both when nothing is found and when the class differs, hence the
        // assertions before the pointers are used.
        MeshRenderer* loaded = Load<MeshRenderer>(path, 3);
        MeshFilter* loadedFilter = Load<MeshFilter>(path, 4);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loadedFilter, nullptr);
        // Loaded objects have instance IDs of their own, so references are compared with the IDs
        // found for this path, not with those of the source objects.
        const int loadedTransform = InstanceIDAt(path, 2), loadedMaterial = InstanceIDAt(path, 7);
        EXPECT_EQ(loaded->GetGameObjectInstanceID(), InstanceIDAt(path, 1));
        EXPECT_TRUE(loaded->GetEnabled());
        EXPECT_EQ(loaded->GetCastShadows(), 3);
        EXPECT_EQ(loaded->GetLightmapIndex(0), -1);
        EXPECT_EQ(loaded->GetLightmapIndex(1), 70);
        EXPECT_EQ(loaded->GetLightmapTilingOffset(0), Vector4f(2.0f, 3.0f, -1.0f, 0.5f));
        ASSERT_EQ(loaded->GetMaterialCount(), 3);
        EXPECT_EQ(loaded->GetMaterial(0).GetInstanceID(), loadedMaterial);
        EXPECT_EQ(loaded->GetMaterial(1).GetInstanceID(), 0);
        EXPECT_EQ(loaded->GetMaterial(2).GetInstanceID(), loadedMaterial);
        EXPECT_EQ(std::vector<uint32_t>(loaded->GetSubsetIndices().begin(), loaded->GetSubsetIndices().end()),
                  (std::vector<uint32_t>{0, 1, 4}));
        EXPECT_EQ(loaded->GetStaticBatchRoot().GetInstanceID(), loadedTransform);
        EXPECT_EQ(loaded->GetProbeAnchor().GetInstanceID(), loadedTransform);
        EXPECT_EQ(loaded->GetLightProbeUsage(), 0);
        EXPECT_EQ(loaded->GetReflectionProbeUsage(), 1);
        EXPECT_EQ(loaded->GetSortingOrder(), 9);
        // The key is not among the stored fields, so it has to be rebuilt from the loaded ones.
        // Layer value 0 and order 9 give 0x80008009.
        EXPECT_EQ(loaded->GetSortingKey(), Renderer::ComputeSortingKey(0, 9));
        EXPECT_EQ(loaded->GetRendererType(), int(kRendererMesh));
        EXPECT_EQ(loaded->GetAdditionalVertexStreamsID().GetInstanceID(), InstanceIDAt(path, 6));
        EXPECT_EQ(loadedFilter->GetSharedMeshID().GetInstanceID(), InstanceIDAt(path, 5));
        EXPECT_TRUE(scenetest::TakeLog().empty());
    }
}

namespace
{
// Answers every reference with itself.
struct IdentityIDs : GenerateIDFunctor
{
    // Because IDs stay the same, a change seen after the remap comes from the transfer itself.
    int GenerateInstanceID(int id, uint32_t) override { return id; }
};
}  // namespace

// The light-probe flag keeps only "sample at the anchor"; a stored filter
// that names its mesh "m_LodMesh" reads it as "m_Mesh"; a stored renderer
// without subset indices leaves the list empty.
TEST_F(RendererSerializationTest, StoredFormsReadBackAsSpecified)
{
    MeshRenderer* source = Make<MeshRenderer>();
    MeshRenderer* target = Make<MeshRenderer>();
    // Pairs of the value set and the value read. The 2 matters: it must become 0, not 1 as any
    // nonzero value would in a plain conversion to bool.
    const std::vector<std::pair<int, int>> usage = {{0, 0}, {1, 1}, {2, 0}};
    for (const auto& [stored, read] : usage)
    {
        source->SetLightProbeUsage(stored);
        // 7 is none of the expected results, so a read that skipped the field would fail.
        target->SetLightProbeUsage(7);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*source, image, 0);
        ReadObjectFromMemory(*target, image, 0);
        EXPECT_EQ(target->GetLightProbeUsage(), read) << stored;
        // The reference remap folds the value the same way, with or without
        // write-back.
        for (bool writeBack : {false, true})
        {
            IdentityIDs identity;
            PPtrRemapVisitor remap(identity, writeBack);
            // The pass before has already folded the value in place, so it is set again.
            source->SetLightProbeUsage(stored);
            source->VirtualTransferRemap(remap);
            EXPECT_EQ(source->GetLightProbeUsage(), read) << stored << " " << writeBack;
        }
    }

    // The safe read against a stored tree whose fields carry other names.
    TypeTree tree;
    MeshFilter* filter = Make<MeshFilter>();
    filter->SetSharedMeshID(PPtr<Mesh>(77));
    GenerateTypeTreeForObject(*filter, tree, 0);
    TypeTreeCursor mesh = TypeTreeCursor(tree).FindChild("m_Mesh");
    ASSERT_TRUE(mesh.IsValid());
    // Only the tree changes. The image holds no field names, so its bytes now pass for data stored
    // under the other name.
    tree.SetFieldName(mesh.GetIndex(), "m_LodMesh");
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*filter, image, 0);
    // The fixture does not run class hooks, so this one is run by hand before the safe read has to
    // match "m_LodMesh" to "m_Mesh".
    MeshFilter::InitializeClass();
    MeshFilter* readFilter = Make<MeshFilter>();
    {
        // The transfer keeps a pointer to this reader, so the reader is declared first and
        // destroyed last.
        MemoryCacheReader source(image);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(image.size()), 0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, image.size());
        readFilter->VirtualTransferSafeRead(transfer);
    }
    EXPECT_EQ(readFilter->GetSharedMeshID().GetInstanceID(), 77);
}

TEST_F(RendererSerializationTest, RendererRecordRules)
{
    // Sorting keys order by layer value, then by order, compared unsigned.
    const std::vector<std::tuple<int16_t, int16_t, uint32_t>> keys = {
        {0, 0, 0x80008000u}, {-1, -1, 0x7FFF7FFFu}, {1, -32768, 0x80010000u}, {-32768, 32767, 0x0000FFFFu}};
    // Each half is the value plus 0x8000, layer in the high 16 bits: layer 1 gives 0x8001 and
    // order -32768 gives 0x0000, together 0x80010000. The offset makes negative values sort below
    // positive ones in an unsigned comparison.
    for (const auto& [layer, order, key] : keys)
        EXPECT_EQ(Renderer::ComputeSortingKey(layer, order), key) << layer << " " << order;

    MeshRenderer* renderer = Make<MeshRenderer>();
    EXPECT_EQ(renderer->GetSortingKey(), 0x80008000u);
    EXPECT_EQ(renderer->GetLightProbeUsage(), 1);
    EXPECT_EQ(renderer->GetReflectionProbeUsage(), 1);
    renderer->SetSortingOrder(-1);
    // After loading, layer value 0 gives 0x8000 and order -1 gives 0x7FFF.
    renderer->AfterLoad(4);
    EXPECT_EQ(renderer->GetSortingKey(), 0x80007FFFu);

    // Lightmap indexes: -1 and 65535 are none without a message; larger
    // values and other negative ones are none with the error.
    const std::vector<std::tuple<int, int, int>> indexes = {{-1, -1, 0}, {0, 0, 0}, {65534, 65534, 0}, {65535, -1, 0}, {65536, -1, 1}, {-2, -1, 1}};
    for (const auto& [value, read, errors] : indexes)
    {
        // Cleared for each value, so the count covers this call alone.
        scenetest::ClearLog();
        renderer->SetLightmapIndex(value, 0);
        // 65534 is the largest index kept. 65535 follows it in the table, so reading -1 there
        // shows that the old index was replaced.
        EXPECT_EQ(renderer->GetLightmapIndex(0), read) << value;
        EXPECT_EQ(scenetest::CountLog("Lightmap index must be less than 65535"), errors) << value;
    }

    // Subset indices follow the material count; an index past the list is ignored.
    renderer->SetMaterialCount(3);
    // With three slots, index 5 neither changes an entry nor lengthens the list.
    renderer->SetSubsetIndex(5, 2);
    EXPECT_EQ(std::vector<uint32_t>(renderer->GetSubsetIndices().begin(), renderer->GetSubsetIndices().end()),
              (std::vector<uint32_t>{0, 1, 2}));
    renderer->SetSubsetIndex(1, 6);
    // Growing keeps the 6 set in slot 1 and gives the new slot its own number, 3.
    renderer->SetMaterialCount(4);
    EXPECT_EQ(std::vector<uint32_t>(renderer->GetSubsetIndices().begin(), renderer->GetSubsetIndices().end()),
              (std::vector<uint32_t>{0, 6, 2, 3}));
    EXPECT_EQ(renderer->GetSubsetIndex(1), 6);
    renderer->ClearSubsetIndices();
    // With an empty list a slot falls back to its own number.
    EXPECT_EQ(renderer->GetSubsetIndex(3), 3);
}
// A streamed read that finds the two renderer arrays in a resource image
// (the stream holds their count and byte offset).
struct ImageArrayReader : StreamReadVisitor
{
    ImageArrayReader(ResourceImage& image) : StreamReadVisitor(0, kMemTempAlloc), m_Image(image) {}
    // A template cannot be virtual, so this hides the base method and is reached only where the
    // caller knows the visitor by this type.
    template<class T>
    void Transfer(T& value, const char* name, uint32_t flags = 0)
    {
        // The image is set right before the base class reads the array, so that the count and
        // offset in the stream are resolved against it.
        if (std::strcmp(name, "m_Materials") == 0 || std::strcmp(name, "m_SubsetIndices") == 0)
            GetCachedReader().SetActiveResourceImage(&m_Image);
        StreamReadVisitor::Transfer(value, name, flags);
    }
    ResourceImage& m_Image;
};

// Arrays read from a resource image are referenced, not owned; they are
// copied into storage of their own when they grow, and the image is left
// as it was.
TEST_F(RendererSerializationTest, ArraysFromAResourceImageAreCopiedWhenTheyGrow)
{
    // The first two words are material IDs, the last two subset indices, which therefore start at
    // byte 8.
    const uint32_t words[4] = {101, 102, 1, 0};
    ResourceImage image("archive:/r.resS", reinterpret_cast<const uint8_t*>(words), sizeof(words));
    ExpectedBytes r;
    PutDefaultRendererHead(r);
    r.Put<uint32_t>(2).Put<uint32_t>(0);  // m_Materials: two IDs at offset 0
    r.Put<uint32_t>(2).Put<uint32_t>(8);  // m_SubsetIndices: two values at offset 8
    PutDefaultMeshRendererTail(r);

    MeshRenderer* renderer = Make<MeshRenderer>();
    MemoryCacheReader source(r.bytes.data(), r.bytes.size());
    ImageArrayReader transfer(image);
    transfer.GetCachedReader().Init(&source, 0, r.bytes.size());
    // Called directly with the derived visitor, so its Transfer sees the field names.
    renderer->Transfer(transfer);
    // These are references to the renderer's own arrays, so the checks after the growth below see
    // their new state.
    const dynamic_array<PPtr<Quarn::Material>>& materials = renderer->GetMaterialArray();
    const dynamic_array<uint32_t>& subsets = renderer->GetSubsetIndices();
    ASSERT_EQ(materials.size(), 2u);
    ASSERT_EQ(subsets.size(), 2u);
    EXPECT_EQ(static_cast<const void*>(materials.data()), image.GetData());
    EXPECT_EQ(static_cast<const void*>(subsets.data()), image.GetData() + 8);
    EXPECT_FALSE(materials.owns_data());
    EXPECT_FALSE(subsets.owns_data());
    EXPECT_EQ(renderer->GetMaterial(1).GetInstanceID(), 102);
    EXPECT_EQ(renderer->GetSubsetIndex(0), 1);

    // Growing from two slots to three moves both arrays into owned storage. The new material slot
    // is null and the new subset entry is its slot number, giving {1, 0, 2}.
    renderer->SetMaterialCount(3);
    EXPECT_TRUE(materials.owns_data());
    EXPECT_TRUE(subsets.owns_data());
    EXPECT_EQ(renderer->GetMaterial(1).GetInstanceID(), 102);
    EXPECT_EQ(renderer->GetMaterial(2).GetInstanceID(), 0);
    EXPECT_EQ(std::vector<uint32_t>(subsets.begin(), subsets.end()), (std::vector<uint32_t>{1, 0, 2}));
    renderer->SetSubsetIndex(0, 5);
    // The write of 5 to slot 0 went to the copy; in the image the word at byte 8 is still 1.
    EXPECT_EQ(std::memcmp(image.GetData(), words, sizeof(words)), 0);
}
} // namespace
