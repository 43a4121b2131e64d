#include "SceneGraphTestSupport.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/TypeTree.h"
#include "tests/support/FileDataRead.h"
#include <gtest/gtest.h>
#include <cstring>
#include <limits>

using namespace scenetest;

// The scene graph's classes go through the real serialization back ends.
class SceneTransferTest : public SceneGraphTest {};

TEST_F(SceneTransferTest, TransformRoundTripsThroughAnObjectImage)
{
    Quarn::GameObject* go = MakeGameObject("Mover");
    Transform* t = T(go);
    const Vector3f position(1.5f, -2.0f, 3.25f);
    const Quaternionf rotation(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    const Vector3f scale(2.0f, 2.0f, 0.5f);
    t->SetLocalPositionRotationScale(position, rotation, scale);

    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*t, image, 0x4000);
    EXPECT_FALSE(image.empty());

    t->SetLocalPositionRotationScale(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    ReadObjectFromMemory(*t, image, 0x4000);
    EXPECT_TRUE(Near(t->GetLocalPosition(), position));
    EXPECT_TRUE(NearRotation(t->GetLocalRotation(), rotation));
    EXPECT_TRUE(Near(t->GetLocalScale(), scale));
}

TEST_F(SceneTransferTest, TypeTreesNameTheSerializedFields)
{
    Quarn::GameObject* go = MakeGameObject("Named");
    TypeTree transformTree;
    GenerateTypeTreeForObject(*T(go), transformTree, 0);
    TypeTree gameObjectTree;
    GenerateTypeTreeForObject(*go, gameObjectTree, 0);

    std::vector<char> buffer(16384);
    transformTree.Dump(buffer.data(), buffer.size());
    const std::string transformDump = buffer.data();
    for (const char* field : {"Transform Base", "m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale",
                              "m_Children", "m_Father"})
        EXPECT_NE(transformDump.find(field), std::string::npos) << field;

    gameObjectTree.Dump(buffer.data(), buffer.size());
    const std::string gameObjectDump = buffer.data();
    for (const char* field : {"GameObject Base", "m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"})
        EXPECT_NE(gameObjectDump.find(field), std::string::npos) << field;
}

// A data file's transform whose values would break the matrices built from
// them (not numbers, beyond any scene, a rotation not of length 1, a flat
// scale) is named with the field and noted as damaged data; the values read
// as the consistency check makes them. The same values written by the
// engine into memory (a copy) are not noted.
TEST_F(SceneTransferTest, ATransformOfADataFileWithValuesThatBreakTheMathsIsNamed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        size_t offset;  // in the whole form, after the game object reference (12 bytes), which 0x4000 leaves out
        float stored;
        const char* field;
        Vector3f position;  // as read
        Vector3f scale;
        Quaternionf rotation;
    };
    const Quaternionf identity(0, 0, 0, 1);
    const Case cases[] = {
        {"a position of NaN", 28, nan, "m_LocalPosition", Vector3f(0, 2, 3), Vector3f(1, 1, 1), identity},
        {"a position of 3e38", 32, 3e38f, "m_LocalPosition", Vector3f(1, 0, 3), Vector3f(1, 1, 1), identity},
        {"an infinite position", 36, -inf, "m_LocalPosition", Vector3f(1, 2, 0), Vector3f(1, 1, 1), identity},
        {"a scale of 0", 40, 0.0f, "m_LocalScale", Vector3f(1, 2, 3), Vector3f(0, 1, 1), identity},
        {"a scale of NaN", 44, nan, "m_LocalScale", Vector3f(1, 2, 3), Vector3f(1, 0, 1), identity},
        {"a rotation of length 2", 24, 2.0f, "m_LocalRotation", Vector3f(1, 2, 3), Vector3f(1, 1, 1), identity},
        {"a rotation of NaN", 12, nan, "m_LocalRotation", Vector3f(1, 2, 3), Vector3f(1, 1, 1), identity},
    };
    Quarn::GameObject* go = MakeGameObject("Mover");
    Transform* t = T(go);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        t->SetLocalPositionRotationScale(Vector3f(1, 2, 3), identity, Vector3f(1, 1, 1));
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*t, image, 0x4000);
        ASSERT_EQ(image.size(), 40u);
        std::memcpy(image.data() + c.offset - 12, &c.stored, 4);
        for (const bool fromAFile : {true, false})
        {
            ResetDataFaults();
            ClearLog();
            if (fromAFile)
                testsupport::ReadObjectAsFileData(*t, image, 0x4000, "level0");
            else
                ReadObjectFromMemory(*t, image, 0x4000);
            EXPECT_EQ(t->GetLocalPosition(), c.position);
            EXPECT_EQ(t->GetLocalScale(), c.scale);
            EXPECT_EQ(t->GetLocalRotation(), c.rotation);
            const std::vector<LogEntry> log = TakeLog();
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].message.find(std::string("field ") + c.field), std::string::npos) << log[0].message;
            EXPECT_EQ(GetDataFaultCount(), fromAFile ? 1u : 0u);
        }
    }
    ResetDataFaults();
}

// A data file's game object that lists no transform (its stored list, or a
// layout its list does not read from) is named and noted; its layer, a bit
// of 32-bit masks, is checked against them.
TEST_F(SceneTransferTest, AGameObjectOfADataFileWithoutATransformOrWithALayerPast31IsNamed)
{
    Quarn::GameObject* bare = Produce<Quarn::GameObject>();
    bare->SetName("Bare");
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*bare, image, 0);
    ResetDataFaults();
    ClearLog();
    Quarn::GameObject* read = Produce<Quarn::GameObject>();
    testsupport::ReadObjectAsFileData(*read, image, 0, "level0");
    std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "The file 'level0' has in object 0, field m_Component, a list of 0 components without a "
                              "transform: the game object 'Bare' is not whole");
    EXPECT_EQ(GetDataFaultCount(), 1u);

    Quarn::GameObject* layered = MakeGameObject("Layered");
    layered->SetLayer(5);
    WriteObjectToMemory(*layered, image, 0x4000);
    // The component list is left out (0x4000): the layer comes first.
    const uint32_t layer = 40;
    ASSERT_GE(image.size(), 4u);
    std::memcpy(image.data(), &layer, 4);
    ResetDataFaults();
    ClearLog();
    testsupport::ReadObjectAsFileData(*layered, image, 0x4000, "level0");
    EXPECT_EQ(layered->GetLayer(), 0u);
    log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].message.find("field m_Layer, the value 40, which is none of its values 0 to 31: it reads as 0"),
              std::string::npos)
        << log[0].message;
    EXPECT_EQ(GetDataFaultCount(), 1u);
    ResetDataFaults();
}

// The game object's stored layout replaced by a chain of 10,000 nodes (each
// a component list nested in the one before, as deep as depths go, the rest
// side by side at the deepest): the read of a data file's game object finds
// no component list it can read, and says so, so that a run which then
// never leaves its first scene ends saying its data is damaged.
TEST_F(SceneTransferTest, AGameObjectReadThroughAChainOfTenThousandStoredNodesIsNamed)
{
    Quarn::GameObject* stored = MakeGameObject("Boot Intro");
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*stored, image, 0);
    TypeTree chain;
    chain.SetTypeName(0, "GameObject");
    chain.SetFieldName(0, "Base");
    int parent = 0;
    for (int i = 1; i < 10000; ++i)
    {
        const int node = chain.AddChildNode(parent);
        chain.SetTypeName(node, "vector");
        chain.SetFieldName(node, "m_Component");
        if (chain.Nodes()[size_t(node)].m_Level < 255)
            parent = node;
    }
    ResetDataFaults();
    ClearLog();
    Quarn::GameObject* read = Produce<Quarn::GameObject>();
    SingleBlockCacheReader source(image.data(), image.size(), "level0", true);
    SafeReadVisitor transfer;
    transfer.Init(TypeTreeCursor(chain), 0, int64_t(image.size()), 0, kMemBaseObject);
    transfer.GetCachedReader().Init(&source, 0, image.size());
    read->VirtualTransferSafeRead(transfer);
    transfer.GetCachedReader().End();
    EXPECT_EQ(CountLog("The file 'level0' has in object 0, field m_Component, a list of 0 components without a "
                       "transform: the game object '' is not whole"),
              1);
    // The list's node holds another list where its items would be: the
    // layout of a list without its array is named too.
    EXPECT_EQ(CountLog("The file 'level0' has in object 0, field m_Component.Array, no place in its stored layout, "
                       "though that layout is of the version (1) that holds the field (a name in the type tree is "
                       "damaged): it reads as its default"),
              1);
    EXPECT_EQ(GetDataFaultCount(), 2u);
    ResetDataFaults();
}
