// The graphics settings: defaults, stored form, and the warm-up of the
// preloaded shader variant collections on the recording device.
#include "render/camera/GraphicsSettings.h"
#include "render/shaders/ShaderTags.h"
#include "tests/render/shaders/ShaderBuildSupport.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "serialize/PPtrRemapVisitor.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using shadertest::PassWith;

// Checks graphics settings objects from three sides: their values after creation and reset, their
// serialized form, and the warm-up of the collections they list. The first test writes one filled
// object to bytes, reads them back both directly and through the type tree, and then walks the
// same object's references. The warm-up test builds a real shader through the base fixture and
// judges the result by the draws the device recorded and by an empty log. Collections made through
// the fixture are remembered there and destroyed before the base class tears down.
class GraphicsSettingsTest : public shadertest::ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        // Passes bind their programs directly, as the player's device does.
        m_Device->takesMainThreadShaders = true;
    }
    void TearDown() override
    {
        for (Object* object : m_Collections)
            DestroySingleObject(object);
        ShaderBuildTest::TearDown();
    }
    ShaderVariantCollection* MakeCollection()
    {
        // Created directly and not through Produce, so the fixture has to destroy it in TearDown.
        ShaderVariantCollection* collection = ShaderVariantCollection::Create();
        m_Collections.push_back(collection);
        return collection;
    }
    // One line per node: depth, type, name, meta flags.
    static std::vector<std::string> Outline(const TypeTree& tree)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < int(tree.Nodes().size()); ++i)
        {
            const TypeTreeCursor node(&tree, i);
            // One leading space per level, so a field inside a slot at level 1 starts with two
            // spaces. The mask drops bits 0x4000 and 0x8000, and the expected lines hold only the
            // remaining flags.
            lines.push_back(std::string(node.GetNode().m_Level, ' ') + node.Type() + " " + node.Name() + " " +
                            std::to_string(node.MetaFlags() & ~0xC000u));
        }
        return lines;
    }

    std::vector<Object*> m_Collections;
};

// Records the instance IDs the remap visitor hands over, in visiting order. Returning the same ID
// leaves the visited references as they were.
class CollectIDs : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, uint32_t) override
    {
        ids.push_back(instanceID);
        return instanceID;
    }
    std::vector<int> ids;
};

// A new manager has both modes 1, no shaders and empty lists (a reset sets
// the modes again); version 3 stores the two slots (mode, then shader), the
// always-included shaders and the preloaded collections, without meta flags;
// the stored form round-trips and the remap visits every reference in order.
TEST_F(GraphicsSettingsTest, DefaultsStoredFormAndReferences)
{
    GraphicsSettings* settings = Produce<GraphicsSettings>();
    EXPECT_EQ(settings->GetDeferred().m_Mode, 1);
    EXPECT_TRUE(settings->GetLegacyDeferred().m_Shader.IsNull());
    EXPECT_TRUE(settings->GetAlwaysIncludedShaders().empty());
    EXPECT_TRUE(settings->GetPreloadedShaders().empty());
    // Both values differ from the default of 1, so the checks below can only pass if the reset
    // really writes the modes.
    settings->GetDeferred().m_Mode = 0;
    settings->GetLegacyDeferred().m_Mode = 2;
    settings->ResetToDefaults();
    EXPECT_EQ(settings->GetDeferred().m_Mode, 1);
    EXPECT_EQ(settings->GetLegacyDeferred().m_Mode, 1);

    // The tree is generated while both lists are empty; it still describes their element type
    // through the data node.
    const TypeTree tree = serializetest::GenerateTree(*settings);
    EXPECT_EQ(tree.Nodes()[0].m_Version, 3);
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{
                                 "GraphicsSettings Base 0",
                                 " BuiltinShaderSettings m_Deferred 0",
                                 "  int m_Mode 0",
                                 "  PPtr<Shader> m_Shader 0",
                                 "   int m_FileID 1",
                                 "   SInt64 m_PathID 1",
                                 " BuiltinShaderSettings m_LegacyDeferred 0",
                                 "  int m_Mode 0",
                                 "  PPtr<Shader> m_Shader 0",
                                 "   int m_FileID 1",
                                 "   SInt64 m_PathID 1",
                                 " vector m_AlwaysIncludedShaders 0",
                                 "  Array Array 0",
                                 "   int size 0",
                                 "   PPtr<Shader> data 0",
                                 "    int m_FileID 1",
                                 "    SInt64 m_PathID 1",
                                 " vector m_PreloadedShaders 0",
                                 "  Array Array 0",
                                 "   int size 0",
                                 "   PPtr<ShaderVariantCollection> data 0",
                                 "    int m_FileID 1",
                                 "    SInt64 m_PathID 1",
                             }));

    // Each reference gets its own ID, so a swapped or skipped field shows up in the checks below.
    // The legacy mode is left at 1 from the reset.
    settings->GetDeferred() = BuiltinShaderSettings{4, PPtr<Shader>(-102)};
    settings->GetLegacyDeferred().m_Shader = PPtr<Shader>(-104);
    settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(-106));
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(-108));
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(-110));
    const serializetest::Bytes bytes = serializetest::WriteValue(*settings);
    // A slot takes 16 bytes: 4 for the mode and 12 for the reference (4 for the file ID, 8 for the
    // path ID). Two slots give 32, the list with one shader 4 + 12 = 16 and the list with two
    // collections 4 + 24 = 28, so 76 bytes in total.
    EXPECT_EQ(bytes.size(), 2u * 16u + 4u + 12u + 4u + 2u * 12u);
    int32_t mode = 0;
    std::memcpy(&mode, bytes.data(), 4);
    EXPECT_EQ(mode, 4) << "the mode comes before the shader";

    GraphicsSettings* read = Produce<GraphicsSettings>();
    // The return value is the number of bytes consumed; matching the full size shows that nothing
    // was left unread.
    EXPECT_EQ(serializetest::ReadValue<false>(*read, bytes), bytes.size());
    EXPECT_EQ(read->GetDeferred().m_Mode, 4);
    EXPECT_EQ(read->GetDeferred().m_Shader.GetInstanceID(), -102);
    EXPECT_EQ(read->GetLegacyDeferred().m_Mode, 1);
    EXPECT_EQ(read->GetLegacyDeferred().m_Shader.GetInstanceID(), -104);
    ASSERT_EQ(read->GetPreloadedShaders().size(), 2u);
    EXPECT_EQ(read->GetPreloadedShaders()[1].GetInstanceID(), -110);

    // The second reader gets the type tree along with the bytes, and has to arrive at the same
    // references.
    GraphicsSettings* safe = Produce<GraphicsSettings>();
    serializetest::SafeReadValue(*safe, tree, bytes);
    EXPECT_EQ(safe->GetAlwaysIncludedShaders()[0].GetInstanceID(), -106);
    EXPECT_EQ(safe->GetPreloadedShaders()[0].GetInstanceID(), -108);

    CollectIDs functor;
    PPtrRemapVisitor remap(functor, false);
    remap.Transfer(*settings, "Base");
    EXPECT_EQ(functor.ids, (std::vector<int>{-102, -104, -106, -108, -110}));
}

// Each preloaded collection is warmed up once, in list order, however often
// it is listed; references to nothing, to a destroyed collection or to an
// object of another kind are skipped without a message.
TEST_F(GraphicsSettingsTest, WarmupPreloadedShadersWarmsEachCollectionOnce)
{
    Shader* shader = MakeShader("Shader \"Warm\" { SubShader { " + PassWith("") + " } }");
    ASSERT_NE(shader->GetParsedForm(), nullptr);
    ShaderVariantCollection* first = MakeCollection();
    ShaderVariantCollection* second = MakeCollection();
    // Only the first collection holds a variant. The second stays empty, so it must count as
    // warmed up without adding a draw.
    EXPECT_TRUE(first->AddVariant(shader, ShaderKeywordSet(), kPassAlways));
    ShaderVariantCollection* gone = ShaderVariantCollection::Create();
    // The ID is taken while the collection still exists, since the object cannot be asked for it
    // after it is destroyed.
    const int goneID = gone->GetInstanceID();
    DestroySingleObject(gone);

    GraphicsSettings* settings = Produce<GraphicsSettings>();
    settings->ResetToDefaults();
    // Seven entries, of which only the first and the last two name live collections, and one of
    // those is a repeat. The second collection comes last, so it is reached only if the entries
    // before it are skipped without ending the loop.
    for (int id : {first->GetInstanceID(), 0, goneID, -123456, shader->GetInstanceID(), first->GetInstanceID(),
                   second->GetInstanceID()})
        settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(id));
    // Drops whatever building the shader may have logged, so that the check at the end sees
    // messages from the warm-up only.
    scenetest::ClearLog();
    settings->WarmupPreloadedShaders();
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(second->IsWarmedUp());
    ASSERT_NE(m_Device->lastDynamicVBO, nullptr);
    // A reference and not a copy, so the count after the second warm-up below looks at the live
    // list again.
    const std::vector<std::string>& calls = m_Device->lastDynamicVBO->calls;
    // One variant with one pass gives one draw, although its collection is listed twice.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawChunk"), 1);
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        ADD_FAILURE() << entry.message;

    // Nothing listed: nothing to do.
    GraphicsSettings* empty = Produce<GraphicsSettings>();
    empty->WarmupPreloadedShaders();
    // Still the single draw from before, so the warm-up of empty settings added none.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawChunk"), 1);
}
} // namespace
