/*
 * Checks how a material's fields are written, read back, edited, copied and tracked, down to exact
 * bytes and fault messages. Most cases start from the fixture's filled material, push it through
 * memory images or serialized files, and compare the saved maps by property name. Other cases
 * drive the class-wide state: the list of built materials, the default and standard materials and
 * the tag registry, which exist between the class's initialise and clean-up hooks or grow with the
 * order of lookups. The last two cases store values outside their bounds, read them as file data
 * and check both the reported fault and the value used in its place.
 */
#include "RenderTestSupport.h"
#include "core/math/ColorSpace.h"
#include "render/shaders/Material.h"
#include "render/shaders/ShaderTags.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassRegistry.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/TypeTree.h"
#include "serialize/DataFaults.h"
#include "tests/support/FileDataRead.h"
#include "tests/support/HeldBatchDelete.h"
#include <limits>
#include <string>
#include <tuple>

using namespace rendertest;
using Quarn::Material;

namespace
{
// Initialising the name registers it if it is new, so the order of the first calls decides the
// identifiers that the names get.
int PropertyID(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

// Saved maps by name text (independent of identifiers).
struct SavedByName
{
    // The tuple holds the texture's instance ID, then scale x and y, then offset x and y.
    std::map<std::string, std::tuple<int, float, float, float, float>> texEnvs;
    std::map<std::string, float> floats;
    std::map<std::string, std::vector<float>> colors;

    // Floats are compared exactly, with no tolerance, so two snapshots match only if the values
    // came through unchanged.
    bool operator==(const SavedByName& o) const { return texEnvs == o.texEnvs && floats == o.floats && colors == o.colors; }
};

// Copies the saved maps into ordinary maps keyed by text. Textures are reduced to their instance
// IDs, so a comparison covers which object is referenced, not what that object contains.
SavedByName ByName(const Material& material)
{
    SavedByName result;
    const Quarn::QuarnPropertySheet& saved = material.GetSavedProperties();
    for (const auto& [id, env] : saved.m_TexEnvs)
        result.texEnvs[id.GetName()] = {env.m_Texture.GetInstanceID(), env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y};
    for (const auto& [id, value] : saved.m_Floats)
        result.floats[id.GetName()] = value;
    for (const auto& [id, c] : saved.m_Colors)
        result.colors[id.GetName()] = {c.r, c.g, c.b, c.a};
    return result;
}

class MaterialTest : public RenderTest
{
protected:
    // A material whose names are registered in non-alphabetical order, so
    // that identifier order and name order differ.
    Material* MakeFilledMaterial(int shaderID, int mainTexID, int bumpMapID)
    {
        Material* material = Make<Material>();
        material->SetName("mat");
        material->SetShaderPPtr(PPtr<Shader>(shaderID));
        material->SetShaderKeywords("A B");
        // The value 3 differs from the 5 that the default material and an instantiated copy
        // report, so a test can tell flags that were carried over from flags that were reset.
        material->SetLightmapFlags(3);
        // Any queue other than -1 serves here, as -1 is what a material without a queue of its own
        // reports.
        material->SetCustomRenderQueue(2450);
        material->SetTag(ShaderTagNameToID("RenderType"), ShaderTagNameToID("Opaque"));
        material->SetTag(kShaderTagIgnoreProjector, kShaderTagTrue);
        Quarn::QuarnPropertySheet& saved = material->GetSavedProperties();
        Quarn::QuarnTexEnv& mainTex = saved.m_TexEnvs[FastPropertyName(PropertyID("_MainTex"))];
        mainTex.m_Texture = PPtr<Texture>(mainTexID);
        mainTex.m_Scale = Vector2f(2.0f, 3.0f);
        mainTex.m_Offset = Vector2f(0.5f, 0.25f);
        // Only the texture is set, so this entry keeps the default scale (1, 1) and offset (0, 0),
        // which the byte test expects to find written out.
        saved.m_TexEnvs[FastPropertyName(PropertyID("_BumpMap"))].m_Texture = PPtr<Texture>(bumpMapID);
        saved.m_Floats[FastPropertyName(PropertyID("_Glossiness"))] = 0.5f;
        saved.m_Floats[FastPropertyName(PropertyID("_Cutoff"))] = 0.25f;
        saved.m_Colors[FastPropertyName(PropertyID("_Color"))] = Quarn::QuarnSavedColor{1.0f, 0.5f, 0.25f, 1.0f};
        return material;
    }
};

// Compares the whole image with bytes built by hand, then checks that the type tree describes the
// same fields in the same order.
TEST_F(MaterialTest, FieldOrderAndAlphabeticalSavedValues)
{
    Material* material = MakeFilledMaterial(55, 11, 12);
    // The helper registered _MainTex before _BumpMap, while the alphabet puts them the other way
    // round. Without this precondition the byte check below could not tell sorting by name from
    // sorting by identifier.
    ASSERT_LT(PropertyID("_MainTex"), PropertyID("_BumpMap"));

    ExpectedBytes b;
    b.Text("mat").Ref(55).Text("A B").Put<uint32_t>(3).Put<int32_t>(2450);
    // Tags are stored as text for both key and value, after a count, because identifiers handed
    // out at run time mean nothing to another process.
    b.Put<int32_t>(2).Text("IGNOREPROJECTOR").Text("true").Text("RenderType").Text("Opaque");
    b.Put<int32_t>(2);
    // Each texture entry is its name, the reference, scale x and y, then offset x and y. _BumpMap
    // comes first although it was inserted second.
    b.Text("_BumpMap").Ref(12).Put(1.0f).Put(1.0f).Put(0.0f).Put(0.0f);
    b.Text("_MainTex").Ref(11).Put(2.0f).Put(3.0f).Put(0.5f).Put(0.25f);
    // _Glossiness was inserted first, but the sorted output starts with _Cutoff.
    b.Put<int32_t>(2).Text("_Cutoff").Put(0.25f).Text("_Glossiness").Put(0.5f);
    b.Put<int32_t>(1).Text("_Color").Put(1.0f).Put(0.5f).Put(0.25f).Put(1.0f);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*material, image, 0);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), b.bytes);

    TypeTree tree;
    GenerateTypeTreeForObject(*material, tree, 0);
    const TypeTreeCursor root(tree);
    EXPECT_STREQ(root.Type(), "Material");
    EXPECT_EQ(root.GetNode().m_Version, 6);
    std::vector<std::pair<std::string, std::string>> fields;
    // The walk goes over direct children only, so the list compared below holds the top-level
    // fields in stored order and nothing nested.
    for (TypeTreeCursor c = root.FirstChild(); c.IsValid(); c = c.Next())
        fields.emplace_back(c.Name(), c.Type());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_Name", "string"}, {"m_Shader", "PPtr<Shader>"}, {"m_ShaderKeywords", "string"},
        {"m_LightmapFlags", "unsigned int"}, {"m_CustomRenderQueue", "int"}, {"stringTagMap", "map"},
        {"m_SavedProperties", "QuarnPropertySheet"}};
    EXPECT_EQ(fields, expected);
    const TypeTreeCursor saved = root.FindChild("m_SavedProperties");
    EXPECT_EQ(saved.GetNode().m_Version, 2);
    // The third value is the expected state of the 0x200000 bit in the node's meta flags. Among
    // these nodes only the scale and offset vectors carry it; the colour and its components do
    // not.
    const std::vector<std::tuple<const char*, const char*, uint32_t>> nodes = {
        {"m_SavedProperties.m_TexEnvs", "map", 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.first", "FastPropertyName", 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.first.name", "string", 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.second", "QuarnTexEnv", 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Texture", "PPtr<Texture>", 0},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Scale", "Vector2f", 0x200000},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Offset", "Vector2f", 0x200000},
        {"m_SavedProperties.m_Floats.Array.data.second", "float", 0},
        {"m_SavedProperties.m_Colors.Array.data.second", "ColorRGBA", 0},
        {"m_SavedProperties.m_Colors.Array.data.second.a", "float", 0},
        {"stringTagMap.Array.data.second", "string", 0},
    };
    for (const auto& [path, type, meta] : nodes)
    {
        const TypeTreeCursor node = root.FindChild(path);
        // This must stop the test on a bad path, since the checks after it read from the node.
        ASSERT_TRUE(node.IsValid()) << path;
        EXPECT_STREQ(node.Type(), type) << path;
        // The mask leaves the other meta flags out of the comparison, so they may differ without
        // failing the test.
        EXPECT_EQ(node.MetaFlags() & 0x200000u, meta) << path;
    }
}

// Through a serialized file in every byte order, with and without type
// trees: the saved maps, keywords, queue, flags and tag overrides come back;
// references resolve to the file's objects.
TEST_F(MaterialTest, RoundTripsThroughSerializedFiles)
{
    for (const auto& [name, options] : SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        Shader* shader = Make<Shader>();
        Texture2D* mainTex = Make<Texture2D>();
        Texture2D* bumpMap = Make<Texture2D>();
        Material* material = MakeFilledMaterial(shader->GetInstanceID(), mainTex->GetInstanceID(), bumpMap->GetInstanceID());
        SerializedFileWriter writer(options);
        // The numbers 1 to 4 are the objects' identifiers in the file. The checks below use them
        // to find the instance IDs that the loaded references must resolve to.
        writer.AddObject(*material, 1);
        writer.AddObject(*shader, 2);
        writer.AddObject(*mainTex, 3);
        writer.AddObject(*bumpMap, 4);
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));

        Material* loaded = Load<Material>(path, 1);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->GetName(), "mat");
        EXPECT_EQ(loaded->GetShaderPPtr().GetInstanceID(), InstanceIDAt(path, 2));
        EXPECT_EQ(loaded->GetShaderKeywords(), "A B");
        EXPECT_EQ(loaded->GetLightmapFlags(), 3u);
        EXPECT_EQ(loaded->GetCustomRenderQueue(), 2450);
        EXPECT_EQ(loaded->GetTags(), material->GetTags());
        // The loaded textures are the file's own objects, with instance IDs that differ from those
        // of the originals. The expected snapshot is therefore taken from the source material and
        // only its two texture IDs are replaced.
        SavedByName expected = ByName(*material);
        std::get<0>(expected.texEnvs["_MainTex"]) = InstanceIDAt(path, 3);
        std::get<0>(expected.texEnvs["_BumpMap"]) = InstanceIDAt(path, 4);
        EXPECT_TRUE(ByName(*loaded) == expected);
        // The stand-in shader has no text: the file's copy does not parse,
        // which is named as the file's damage, and that alone is reported.
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            EXPECT_NE(entry.message.find("' has the shader '' whose text does not parse"), std::string::npos)
                << entry.message;
    }
}

// Reading replaces the saved maps and the tag overrides; the first entry of
// a property name wins; tag keys that differ only in case are one override,
// the later in byte order winning; data without the fields (safe read)
// keeps the saved maps and leaves no tag overrides.
TEST_F(MaterialTest, ReadingRules)
{
    // Starting from a filled material matters: its textures, colours and second tag must all be
    // gone after the read, which an empty one could not show.
    Material* material = MakeFilledMaterial(0, 0, 0);
    ExpectedBytes b;
    b.Text("read").Ref(9).Text("").Put<uint32_t>(5).Put<int32_t>(-1);
    // Two entries are stored, but the keys differ only in case, so one override remains and its
    // value is the later "Transparent".
    b.Put<int32_t>(2).Text("RenderType").Text("Opaque").Text("rendertype").Text("Transparent");
    // A stored count of zero empties the map; it does not leave the old textures in place.
    b.Put<int32_t>(0);
    // _X is stored as 1.0 and then 2.0, and the first is kept, so the result is _A = 3.0 and _X =
    // 1.0. This is the opposite of the tags above, where the later entry wins.
    b.Put<int32_t>(3).Text("_X").Put(1.0f).Text("_X").Put(2.0f).Text("_A").Put(3.0f);
    b.Put<int32_t>(0);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    image.assign(b.bytes.data(), b.bytes.data() + b.bytes.size());
    ReadObjectFromMemory(*material, image, 0);
    EXPECT_STREQ(material->GetName(), "read");
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), 9);
    EXPECT_TRUE(material->GetSavedProperties().m_TexEnvs.empty());
    EXPECT_TRUE(material->GetSavedProperties().m_Colors.empty());
    EXPECT_EQ(ByName(*material).floats, (std::map<std::string, float>{{"_A", 3.0f}, {"_X", 1.0f}}));
    // A size of one also shows that the IgnoreProjector override set by the helper did not
    // survive.
    ASSERT_EQ(material->GetTags().size(), 1u);
    EXPECT_EQ(material->GetTag(ShaderTagNameToID("RENDERTYPE")), ShaderTagNameToID("Transparent"));
    // -1 is the answer for a tag the material does not override.
    EXPECT_EQ(material->GetTag(kShaderTagQueue), -1);

    // Stored data with only a name (another class's tree).
    Material* filled = MakeFilledMaterial(0, 0, 0);
    const SavedByName before = ByName(*filled);
    Texture2D* other = Make<Texture2D>();
    other->SetName("renamed");
    TypeTree tree;
    GenerateTypeTreeForObject(*other, tree, 0);
    WriteObjectToMemory(*other, image, 0);
    MemoryCacheReader source(image);
    SafeReadVisitor transfer;
    // The visitor is given the tree that the data was written with, not the material's own, so
    // fields are matched against what was really stored. Its reader must be pointed at the image
    // before the transfer starts.
    transfer.Init(TypeTreeCursor(tree), 0, int64_t(image.size()), 0, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, image.size());
    filled->VirtualTransferSafeRead(transfer);
    EXPECT_STREQ(filled->GetName(), "renamed");
    EXPECT_TRUE(ByName(*filled) == before);
    EXPECT_EQ(filled->GetCustomRenderQueue(), 2450);
    // The tag overrides are cleared even though the data has no tag map, while the saved maps,
    // equally absent, stay as they were.
    EXPECT_TRUE(filled->GetTags().empty());
}

// Covers the two directions of the registry, and what a clean-up does to names with fixed and with
// assigned identifiers.
TEST_F(MaterialTest, TagRegistry)
{
    // These names have fixed identifiers and are looked up without regard to case: "LIGHTMODE" and
    // "LightMode" both give 0.
    const std::vector<std::pair<const char*, int>> fixed = {
        {"LIGHTMODE", 0}, {"LightMode", 0}, {"shadowcaster", 1}, {"VertexLMRGBM", 5}, {"true", 6}, {"SHADOWSUPPORT", 11}};
    for (const auto& [name, id] : fixed)
        EXPECT_EQ(ShaderTagNameToID(name), id) << name;
    // The fixed names take 0 to 11, so the first new name gets 12. This holds only if no other new
    // tag name has been looked up since the registry was last empty.
    EXPECT_EQ(ShaderTagNameToID("RenderType"), 12);
    EXPECT_EQ(ShaderTagNameToID("RENDERTYPE"), 12);
    // The spelling of the first lookup is kept, so the later "RENDERTYPE" does not change the name
    // that comes back.
    EXPECT_EQ(ShaderTagIDToName(12), "RenderType");
    EXPECT_EQ(ShaderTagIDToName(3), "Vertex");
    EXPECT_EQ(ShaderTagIDToName(13), "<unknown tag>");
    CleanupShaderTags();
    // After the clean-up even a fixed identifier has no name, and asking by identifier does not
    // fill the registry again.
    EXPECT_EQ(ShaderTagIDToName(0), "<unknown tag>");
    // Looking up by name does fill it: the fixed names take their places again and numbering
    // restarts, so "Opaque" now gets the 12 that "RenderType" had.
    EXPECT_EQ(ShaderTagNameToID("Opaque"), 12);
}

// A material deleted on the batch-delete thread leaves the built list (the
// main thread's, which goes on linking the materials it builds) on the
// destroying thread, before that thread (held here until the test has
// looked) runs its destructor.
TEST_F(MaterialTest, ADeletedMaterialLeavesTheBuiltListBeforeTheDeletingThreadRuns)
{
    RunClassInitializers();
    Quarn::MaterialListNode* head = Material::GetBuiltMaterialList();
    ASSERT_NE(head, nullptr);
    Material* material = Make<Material>();
    material->LinkToBuiltMaterialList();
    ASSERT_EQ(head->next->owner, material);
    // The identifier is taken while the material is alive, because the pointer must not be used
    // once the batch delete has it.
    const int id = material->GetInstanceID();

    testsupport::HeldBatchDelete thread;
    Forget(material); // the batch delete frees it
    BatchDeleteObjects(&id, 1);
    // The list is circular with the head as its sentinel, so it is empty when both of the head's
    // links point back to itself. These two checks have to come before the release, while the
    // deleting thread is still held.
    EXPECT_EQ(head->next, head);
    EXPECT_EQ(head->prev, head);
    thread.Release();
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    Material::CleanupClass();
}

// The class hooks: the built-material list lives from the initialise hook
// to the clean-up hook, which also forgets the default material (without
// destroying it).
TEST_F(MaterialTest, ClassHooksOwnTheBuiltListAndForgetTheDefaultMaterial)
{
    // Needs the class state to be uninitialised on entry, which is why tests that run the
    // initialisers end with CleanupClass.
    EXPECT_EQ(Material::GetBuiltMaterialList(), nullptr);
    RunClassInitializers();
    Quarn::MaterialListNode* head = Material::GetBuiltMaterialList();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->next, head);
    Material* first = Make<Material>();
    Material* second = Make<Material>();
    first->LinkToBuiltMaterialList();
    second->LinkToBuiltMaterialList();
    EXPECT_TRUE(first->IsInBuiltMaterialList());
    // New materials go in at the tail: the first one linked follows the head and the last one
    // linked precedes it.
    EXPECT_EQ(head->next->owner, first);
    EXPECT_EQ(head->prev->owner, second);
    // Dropping the built data unlinks the materials but keeps the list itself, so a material can
    // be linked again afterwards.
    Material::DropBuiltDataOfAllMaterials();
    EXPECT_FALSE(first->IsInBuiltMaterialList());
    EXPECT_FALSE(second->IsInBuiltMaterialList());
    EXPECT_EQ(head->next, head);
    // Linked again so that the clean-up below has a member to unlink.
    second->LinkToBuiltMaterialList();

    Material* defaultMaterial = Material::GetDefaultMaterial();
    ASSERT_NE(defaultMaterial, nullptr);
    // The clean-up hook only forgets this material, so the fixture has to take over destroying it.
    Track(defaultMaterial);
    EXPECT_EQ(Material::GetDefaultMaterial(), defaultMaterial);
    EXPECT_EQ(defaultMaterial->GetHideFlags(), 61);
    EXPECT_TRUE(defaultMaterial->GetShaderPPtr().IsNull());
    EXPECT_EQ(defaultMaterial->GetCustomRenderQueue(), -1);
    EXPECT_EQ(defaultMaterial->GetLightmapFlags(), 5u);
    EXPECT_LT(defaultMaterial->GetInstanceID(), 0);

    Material::CleanupClass();
    EXPECT_EQ(Material::GetBuiltMaterialList(), nullptr);
    // The material outlives the list, so it must have been unlinked; otherwise it would keep links
    // into a head that is gone.
    EXPECT_FALSE(second->IsInBuiltMaterialList());
    EXPECT_EQ(Material::GetStandardMaterial(), nullptr);
    // The old default is still registered under its identifier, which shows that it was forgotten
    // and not destroyed. The next request therefore makes a second, different object.
    EXPECT_EQ(FindObjectInInstanceIDMap(defaultMaterial->GetInstanceID()), defaultMaterial);
    Material* again = Material::GetDefaultMaterial();
    Track(again);
    EXPECT_NE(again, defaultMaterial);
    Material::CleanupClass();
}
} // namespace

namespace
{
int LinearColorSpace()
{
    return 1;
}

// Switches the active colour space for a scope, and resets it even when a failed assertion leaves
// the test early. The end of the scope clears the source instead of restoring an earlier one, so
// these scopes must not be nested.
struct ScopedLinearColorSpace
{
    ScopedLinearColorSpace() { SetActiveColorSpaceSource(&LinearColorSpace); }
    ~ScopedLinearColorSpace() { SetActiveColorSpaceSource(nullptr); }
};

// In linear colour space, without a property sheet, the saved values hold
// what the user sees: a gamma colour reads back unchanged and setters store
// the value as given, in existing entries only.
TEST_F(MaterialTest, PropertyAccessOnTheSavedValues)
{
    ScopedLinearColorSpace linear;
    Material* material = MakeFilledMaterial(0, 0, 0);
    const FastPropertyName color(PropertyID("_Color"));
    const FastPropertyName glossiness(PropertyID("_Glossiness"));
    const FastPropertyName mainTex(PropertyID("_MainTex"));
    const FastPropertyName missing(PropertyID("_NotSaved"));
    Quarn::QuarnPropertySheet& saved = material->GetSavedProperties();

    // Written straight into the map, past the setters, so the check below sees only what the
    // getter does. A conversion to linear would turn 0.5 into about 0.214.
    saved.m_Colors[color] = Quarn::QuarnSavedColor{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(material->GetColor(color) == (Quarn::QuarnSavedColor{0.5f, 0.5f, 0.5f, 0.5f}));
    material->SetColorComponent(color, 3, 0.75f);
    // Components run from 0 to 3, so index 4 is ignored and the colour keeps its other values,
    // with only alpha changed to 0.75.
    material->SetColorComponent(color, 4, 9.0f);
    EXPECT_TRUE(material->GetColor(color) == (Quarn::QuarnSavedColor{0.5f, 0.5f, 0.5f, 0.75f}));
    material->SetFloat(glossiness, 2.0f);
    EXPECT_EQ(saved.m_Floats[glossiness], 2.0f);
    EXPECT_EQ(material->GetFloat(glossiness), 2.0f);
    EXPECT_TRUE(material->ArePropertiesChanged());

    material->SetFloat(missing, 1.0f);
    material->SetColor(missing, Quarn::QuarnSavedColor{1.0f, 1.0f, 1.0f, 1.0f});
    material->SetTextureOffset(missing, Vector2f(1.0f, 1.0f));
    // Counting is deliberate here: indexing the map would insert the very entry whose absence is
    // being checked.
    EXPECT_EQ(saved.m_Floats.count(missing), 0u);
    EXPECT_EQ(saved.m_Colors.count(missing), 0u);
    EXPECT_EQ(saved.m_TexEnvs.count(missing), 0u);
    // Getters answer an unsaved property with a zero, a default colour or null and do not fail.
    EXPECT_EQ(material->GetFloat(missing), 0.0f);
    EXPECT_TRUE(material->GetColor(missing) == Quarn::QuarnSavedColor());
    EXPECT_EQ(material->GetTextureOffset(missing).x, 0.0f);
    EXPECT_EQ(material->GetTexture(missing), nullptr);
    // The colour is among the saved values and can be read, yet the answer is false: saved values
    // alone do not make a property count as present.
    EXPECT_FALSE(material->HasProperty(color));

    material->SetTextureOffset(mainTex, Vector2f(0.125f, 0.5f));
    material->SetTextureScale(mainTex, Vector2f(4.0f, 5.0f));
    // Component 1 is scale y and component 3 is offset y. Scale (4, 5) thus becomes (4, 6), and
    // offset (0.125, 0.5) becomes (0.125, 0.75).
    material->SetTextureScaleOffsetComponent(mainTex, 3, 0.75f);
    material->SetTextureScaleOffsetComponent(mainTex, 1, 6.0f);
    const Quarn::QuarnTexEnv& env = saved.m_TexEnvs[mainTex];
    EXPECT_EQ(env.m_Scale.x, 4.0f);
    EXPECT_EQ(env.m_Scale.y, 6.0f);
    EXPECT_EQ(env.m_Offset.x, 0.125f);
    EXPECT_EQ(env.m_Offset.y, 0.75f);
    EXPECT_EQ(material->GetTextureOffset(mainTex).y, 0.75f);

    // A texture that goes away leaves the property without texture.
    Texture2D* texture = Make<Texture2D>();
    material->SetTexture(mainTex, texture);
    EXPECT_EQ(material->GetTexture(mainTex), texture);
    Destroy(texture);
    EXPECT_EQ(material->GetTexture(mainTex), nullptr);
    // Destroying the texture only made the lookup give null; setting null clears the stored
    // reference itself.
    material->SetTexture(mainTex, nullptr);
    EXPECT_TRUE(saved.m_TexEnvs[mainTex].m_Texture.IsNull());
}

// The colour-space rules of material values, with their stored exponents.
TEST(MaterialColorSpace, ConversionsKeepTheirExponents)
{
    // 0.04045 is the end of the straight part of the curve, where the value is divided by 12.92.
    // Above 1 a plain power applies: 2 to the power 2.2 is about 4.5948.
    const std::vector<std::tuple<float, float>> toLinear = {
        {0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {0.5f, 0.21404114f}, {1.0f, 1.0f}, {2.0f, 4.5947934f}};
    for (const auto& [in, out] : toLinear)
        EXPECT_NEAR(GammaToLinearSpace(in), out, 1e-6f) << in;
    // Negative input is clamped to 0, and 0.002 lies on the straight part: 0.002 * 12.92 =
    // 0.02584. The middle range uses the rounded exponent 0.41666, and values above 1 use the
    // plain power 0.45454547.
    const std::vector<std::tuple<float, float>> toGamma = {
        {-1.0f, 0.0f}, {0.002f, 0.02584f}, {0.21404114f, 1.055f * std::pow(0.21404114f, 0.41666f) - 0.055f},
        {1.0f, 1.0f}, {4.0f, std::pow(4.0f, 0.45454547f)}};
    for (const auto& [in, out] : toGamma)
        EXPECT_NEAR(LinearToGammaSpace(in), out, 1e-6f) << in;
    // The tolerance is wider than above because 0.41666 is not exactly 1 / 2.4, so the two
    // functions are not exact inverses.
    EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(0.5f)), 0.5f, 1e-4f);
}

// The per-renderer copy: made once per renderer, named "... (Instance)",
// with the saved values, keywords and queue but no tag overrides.
TEST_F(MaterialTest, InstantiatedMaterialIsMadeOncePerRenderer)
{
    Material* shared = MakeFilledMaterial(0, 0, 0);
    Quarn::GameObject* renderer = MakeGameObject("renderer");
    Quarn::GameObject* other = MakeGameObject("other");

    Material* copy = Material::GetInstantiatedMaterial(shared, renderer, 0);
    ASSERT_NE(copy, nullptr);
    Track(copy);
    EXPECT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "mat (Instance)");
    EXPECT_EQ(copy->GetInstantiatedForRenderer(), renderer->GetInstanceID());
    EXPECT_TRUE(copy->GetTags().empty());
    EXPECT_EQ(copy->GetLightmapFlags(), 5u);
    EXPECT_EQ(copy->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(copy->GetShaderKeywords(), "A B");
    EXPECT_TRUE(ByName(*copy) == ByName(*shared));
    // The copy records the renderer it was made for. Asking again with the copy and the same
    // renderer finds a match and returns it, so repeated access does not pile up copies.
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, renderer, 0), copy);

    // The recorded renderer does not match this one, so a copy of the copy is made and the name
    // suffix is added a second time.
    Material* second = Material::GetInstantiatedMaterial(copy, other, 1);
    Track(second);
    EXPECT_NE(second, copy);
    EXPECT_STREQ(second->GetName(), "mat (Instance) (Instance)");

    // Nothing stands for the "Standard" material, made once with hide flags 61.
    Material* standardCopy = Material::GetInstantiatedMaterial(nullptr, renderer, 0);
    Track(standardCopy);
    // The call above created the standard material as a side effect, so it already exists here and
    // CreateWithStandardShader hands back the same object.
    Material* standard = Material::GetStandardMaterial();
    ASSERT_NE(standard, nullptr);
    Track(standard);
    EXPECT_EQ(Material::CreateWithStandardShader(), standard);
    EXPECT_EQ(standard->GetHideFlags(), 61);
    EXPECT_EQ(standardCopy->GetInstantiatedForRenderer(), renderer->GetInstanceID());
    Material::CleanupClass();
}
} // namespace

// A data file's material whose render queue is past the last one, whose
// saved colour is no colour (a component not finite or past the brightest
// HDR colour) or whose saved float is not a number or lies past any scene is
// named with the field (and the property) and reads as the shader's own: the
// queue as -1, the property dropped. Values at the bounds are kept.
TEST_F(MaterialTest, StoredValuesPastTheirBoundsAreNamedAndReadAsTheShadersOwn)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int32_t queue;
        float green;
        float cutoff;
        const char* named;  // null: kept
    };
    // Each faulty row breaks a single field, which is why one fault is expected from it. The last
    // row puts all three fields at their bounds at once and must be kept without a fault.
    const Case cases[] = {
        {16777216, 1.0f, 0.5f, "field m_CustomRenderQueue, the value 16777216, which is none of its values -1 to 5000"},
        {-2, 1.0f, 0.5f, "field m_CustomRenderQueue, the value -2, "},
        {2000, inf, 0.5f, "field m_SavedProperties.m_Colors _Color, the colour (0.5, inf, 0.25, 1), "},
        {2000, -1e8f, 0.5f, "field m_SavedProperties.m_Colors _Color, the colour (0.5, -1e+08, 0.25, 1), "},
        {2000, 1.0f, std::numeric_limits<float>::quiet_NaN(), "field m_SavedProperties.m_Floats _Cutoff, the value nan, "},
        {2000, 1.0f, -1e30f, "field m_SavedProperties.m_Floats _Cutoff, the value -1e+30, "},
        {Quarn::kMaxStoredRenderQueue, kMaxStoredColorComponent, -kMaxStoredCoordinate, nullptr},
    };
    FastPropertyName color, cutoff;
    color.Init("_Color");
    cutoff.Init("_Cutoff");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named != nullptr ? c.named : "kept");
        Material* stored = Make<Material>();
        stored->SetCustomRenderQueue(c.queue);
        stored->GetSavedProperties().m_Colors[color] = Quarn::QuarnSavedColor{0.5f, c.green, 0.25f, 1.0f};
        stored->GetSavedProperties().m_Floats[cutoff] = c.cutoff;
        dynamic_array<uint8_t> image(kMemTempAlloc);
        // Writing stores the values as they are, so the image carries the damage and it is the
        // read that has to catch it.
        WriteObjectToMemory(*stored, image, 0);
        // The fault count and the first fault are shared state, so they are cleared just before
        // the read to make them describe this case alone.
        ResetDataFaults();
        Material* read = Make<Material>();
        testsupport::ReadObjectAsFileData(*read, image, 0, "quarn default resources");
        const Quarn::QuarnPropertySheet& saved = read->GetSavedProperties();
        if (c.named == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u);
            EXPECT_EQ(read->GetCustomRenderQueue(), c.queue);
            ASSERT_EQ(saved.m_Colors.count(color), 1u);
            EXPECT_EQ(saved.m_Colors.at(color).g, c.green);
            ASSERT_EQ(saved.m_Floats.count(cutoff), 1u);
            EXPECT_EQ(saved.m_Floats.at(cutoff), c.cutoff);
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(GetFirstDataFault().rfind("the file 'quarn default resources' has in object 0, " + std::string(c.named), 0),
                  0u)
            << GetFirstDataFault();
        EXPECT_EQ(read->GetCustomRenderQueue(), c.queue == 2000 ? 2000 : -1);
        // Only the faulty property is dropped. A row with a bad colour still has its float, and
        // the reverse.
        EXPECT_EQ(saved.m_Colors.count(color), c.green == 1.0f ? 1u : 0u);
        // Not-a-number compares unequal to 0.5, so that row also expects the float to be gone.
        EXPECT_EQ(saved.m_Floats.count(cutoff), c.cutoff == 0.5f ? 1u : 0u);
    }
    ResetDataFaults();
}

// A saved texture's scale or offset that is not a number or lies past any
// scene is named and reads as a whole texture's; one at the bound is kept.
TEST_F(MaterialTest, AStoredTextureScaleOrOffsetPastAnySceneIsNamedAndReadsAsAWholeTexture)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector2f scale, offset;
        const char* named; // null: kept
    };
    // Scale and offset are judged as a pair and both appear in the message, even when only one of
    // them is out of bounds.
    const Case cases[] = {
        {Vector2f(-1e8f, 1.0f), Vector2f(0.0f, 0.0f), "the scale (-1e+08, 1) and offset (0, 0), which place no texel"},
        {Vector2f(1.0f, 1.0f), Vector2f(0.0f, -inf), "the scale (1, 1) and offset (0, -inf), which place no texel"},
        {Vector2f(2.0f, kMaxStoredCoordinate), Vector2f(-kMaxStoredCoordinate, 0.5f), nullptr},
    };
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named != nullptr ? c.named : "kept");
        Material* stored = Make<Material>();
        Quarn::QuarnTexEnv env;
        env.m_Scale = c.scale;
        env.m_Offset = c.offset;
        stored->GetSavedProperties().m_TexEnvs[mainTex] = env;
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*stored, image, 0);
        ResetDataFaults();
        Material* read = Make<Material>();
        testsupport::ReadObjectAsFileData(*read, image, 0, "quarn default resources");
        // Unlike a faulty colour or float, the entry itself stays in the map, so this lookup must
        // succeed in all the cases.
        const Quarn::QuarnTexEnv& got = read->GetSavedProperties().m_TexEnvs.at(mainTex);
        if (c.named == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u);
            EXPECT_EQ(got.m_Scale, c.scale);
            EXPECT_EQ(got.m_Offset, c.offset);
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault().rfind("the file 'quarn default resources' has in object 0, field "
                                            "m_SavedProperties.m_TexEnvs _MainTex m_Scale m_Offset, " +
                                                std::string(c.named),
                                            0),
                  0u)
            << GetFirstDataFault();
        // Scale 1 and offset 0 show the texture once, unshifted, and replace the value that was
        // out of bounds.
        EXPECT_EQ(got.m_Scale, Vector2f(1.0f, 1.0f));
        EXPECT_EQ(got.m_Offset, Vector2f(0.0f, 0.0f));
    }
    ResetDataFaults();
}
