// The small service pieces: the services root's children, the operating
// system's version numbers, clones placed under a parent, number widths,
// the captured log lines and the components that bind shared textures.
#include "AudioTestSupport.h"
#include "files/ResourceManager.h"
#include "game/services/DebugConsole.h"
#include "game/services/GameResourceManager.h"
#include "game/services/HazardBox.h"
#include "game/services/InstanceUtils.h"
#include "game/services/ServiceRoot.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture2D.h"
#include "scene/ObjectRegistry.h"
#include "scriptapi/app/Debug.h"
#include "text/TextMesh.h"

namespace servicetest
{
namespace
{
// Fixture that adds the class-wide state of the services root and the resource manager to what the
// audio fixture resets. Both are cleared before and after each test, so no test sees an instance
// left by another. A test that installs a ResourceManager or makes assets itself records them in
// the members, and TearDown undoes them.
class ServiceHelperTest : public GameAudioTest
{
protected:
    void SetUp() override
    {
        GameAudioTest::SetUp();
        ServiceRoot::Statics() = ServiceRootStatics{};
        GameResourceManager::Statics().Instance = nullptr;
    }
    void TearDown() override
    {
        ServiceRoot::Statics() = ServiceRootStatics{};
        GameResourceManager::Statics().Instance = nullptr;
        // Only a test that filled the manager slot empties it, and it does so before the assets
        // the manager's container refers to are destroyed.
        if (m_Resources != nullptr)
            SetManagerInTable(kResourceManagerSlot, nullptr);
        for (int id : m_AssetIds)
            DestroyObjectByInstanceID(id);
        GameAudioTest::TearDown();
    }
    static std::vector<int32_t> Version(mrt::ArrayOf<int32_t>* parts)
    {
        // Copies the managed array into a vector so that it compares by value; parts must not be
        // null.
        return std::vector<int32_t>(parts->Items(), parts->Items() + parts->Length());
    }
    // Builds the managed array a prefab field takes, keeping the order and any null entries, which
    // the root has to cope with.
    static mrt::ArrayOf<QE::GameObject*>* Prefabs(std::initializer_list<QE::GameObject*> prefabs)
    {
        auto* array = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), int64_t(prefabs.size()));
        int64_t i = 0;
        for (QE::GameObject* p : prefabs)
            array->Items()[i++] = p;
        return array;
    }

    ResourceManager* m_Resources = nullptr;
    // Instance ids of assets a test produced itself, destroyed in TearDown.
    std::vector<int> m_AssetIds;
};

// Five entries in two lists give three children: the common prefabs come first, then the
// platform's, and the null and the destroyed one leave no gap.
TEST_F(ServiceHelperTest, ServiceRootMakesItsChildrenInOrderSkippingMissingPrefabs)
{
    QE::GameObject* files = NewObject("Files");
    QE::GameObject* social = NewObject("Social");
    QE::GameObject* ads = NewObject("Ads");
    QE::GameObject* gone = NewObject("Gone");
    QE::Object::Destroy(gone);
    // The frame lets the destruction take effect, so the list below holds a reference to a
    // destroyed object, a different case from the plain null beside it.
    RunFrame();

    // Made inactive so that both prefab lists are in place before the root wakes; activating it is
    // what makes the children.
    QE::GameObject* object = NewObject("Services", false);
    auto* root = object->AddComponent<ServiceRoot>();
    root->CommonPrefabs = Prefabs({files, nullptr, social, gone});
    root->PlatformPrefabs = static_cast<ServicePrefabSet*>(mrt::ObjectNew(mrt::GetClass<ServicePrefabSet>()));
    root->PlatformPrefabs->Prefabs = Prefabs({ads});
    // Drops earlier messages, so the count at the end covers the activation alone.
    scenetest::ClearLog();
    object->SetActive(true);

    EXPECT_EQ(ServiceRoot::get_Instance(), root);
    QE::Transform* transform = root->get_transform();
    ASSERT_EQ(transform->get_childCount(), 3);
    const char* names[] = {"Files", "Social", "Ads"};
    for (int i = 0; i < 3; ++i)
    {
        QE::GameObject* child = transform->GetChild(i)->get_gameObject();
        m_Managed.push_back(child);
        EXPECT_EQ(U(child->get_name()), names[i]);
    }
    const std::vector<std::string> messages = Messages();
    // One message for the null entry and one for the destroyed prefab.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), GameLiterals::kServicePrefabMissing), 2);
}

// Numbers missing from the text count as 0, so the result has three parts for every input here. In
// "OS 99999999999.2" the first number is beyond the int32 maximum of 2147483647 and gives 0, while
// the 2 after it still lands in second place.
TEST_F(ServiceHelperTest, OsVersionReadsUpToThreeNumbers)
{
    const struct
    {
        const char* text;
        std::vector<int32_t> expected;
    } cases[] = {
        {"iPhone OS 9.1", {9, 1, 0}},
        {"iPhone OS 8.4.1", {8, 4, 1}},
        {"iPhone OS 10", {10, 0, 0}},
        {"iPhone OS", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"OS 99999999999.2", {0, 2, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Version(OsVersion::ParseText(S(c.text))), c.expected) << c.text;
    // Null text is accepted and reads like text without numbers.
    EXPECT_EQ(Version(OsVersion::ParseText(nullptr)), (std::vector<int32_t>{0, 0, 0}));
    // The host's emulated system: "iPhone OS 9.0".
    EXPECT_EQ(Version(OsVersion::Parse()), (std::vector<int32_t>{9, 0, 0}));
}

TEST_F(ServiceHelperTest, ClonesArePlacedAsChildrenOfTheParent)
{
    QE::GameObject* parentObject = NewObject("Parent");
    QE::Transform* parent = parentObject->get_transform();
    // The parent is both moved and turned, so a clone that ignored either would end up in the
    // wrong place.
    parent->set_position(QE::Vector3(5.0f, 5.0f, 0.0f));
    parent->set_rotation(QE::Quaternion::Euler(QE::Vector3(0.0f, 0.0f, 90.0f)));
    QE::GameObject* prefab = NewObject("Prefab");
    prefab->get_transform()->set_localPosition(QE::Vector3(1.0f, 0.0f, 0.0f));

    // With false the clone is placed as if it were a child but gets no parent. The prefab's local
    // (1, 0, 0) turned by 90 degrees about z is (0, 1, 0), and adding the parent's (5, 5, 0) gives
    // the (5, 6, 0) checked below.
    QE::GameObject* loose = InstanceUtils::InstantiateUnderWith(prefab, parent, false);
    ASSERT_NE(loose, nullptr);
    m_Managed.push_back(loose);
    const QE::Vector3 p = loose->get_transform()->get_position();
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.y, 6.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_EQ(loose->get_transform()->get_parent(), nullptr);

    QE::GameObject* attached = InstanceUtils::InstantiateUnderReset(prefab, parent);
    m_Managed.push_back(attached);
    EXPECT_EQ(attached->get_transform()->get_parent(), parent);
    // Here the clone stays attached and keeps the prefab's local position instead of having it
    // turned into a world position.
    EXPECT_NEAR(attached->get_transform()->get_localPosition().x, 1.0f, 1e-4f);
    // A null prefab gives null rather than a failure; the cast only gives the null its pointer
    // type.
    EXPECT_EQ(InstanceUtils::InstantiateUnder(static_cast<QE::GameObject*>(nullptr), parent, true, false), nullptr);

    // Paths and roots.
    attached->set_name(S("Child"));
    // The path runs from the topmost parent down, joined by slashes, and an object without a
    // parent is just its own name.
    EXPECT_EQ(U(InstanceUtils::GetPath(attached->get_transform())), "Parent/Child");
    EXPECT_EQ(U(InstanceUtils::GetPath(parent)), "Parent");
    EXPECT_EQ(InstanceUtils::GetRoot(attached->get_transform()), parent);
    // A transform without a parent is its own root, so the result is not null.
    EXPECT_EQ(InstanceUtils::GetRoot(parent), parent);
}

// At character size 1 each digit adds 5 and each thousands group after the first adds 2.5: 1000
// gives 4 * 5 + 2.5 = 22.5, and 1000000 gives 7 * 5 + 2 * 2.5 = 40. Zero and the negative -42 both
// come out as wide as one digit.
TEST_F(ServiceHelperTest, NumberWidthsCountDigitsAndThousandsGroups)
{
    QE::GameObject* object = NewObject("Label");
    auto* mesh = object->AddComponent<QE::TextMesh>();
    ASSERT_NE(mesh, nullptr);
    mesh->set_characterSize(1.0f);
    const std::pair<int32_t, float> cases[] = {{999, 15.0f}, {1000, 22.5f}, {1000000, 40.0f}, {7, 5.0f},
                                               {0, 5.0f},    {-42, 5.0f}};
    for (const auto& [value, width] : cases)
        EXPECT_FLOAT_EQ(TextWidth::NumberWidth(mesh, value), width) << value;
    mesh->set_characterSize(0.5f);
    // The width scales with the character size: 22.5 * 0.5 = 11.25.
    EXPECT_FLOAT_EQ(TextWidth::NumberWidth(mesh, 1000), 11.25f);
}

TEST_F(ServiceHelperTest, DebugConsoleKeepsTheLastThousandWarningsAndErrors)
{
    // This is the console's own list, not a copy, so clearing it here empties the console and
    // later messages appear in it.
    TextList* lines = DebugConsole::get_Lines();
    ListClear(lines);
    // Goes through the engine's log call, which shows that the console is hooked up; the messages
    // below are handed to its handler directly.
    QE::Debug::LogWarning(S("captured"));
    ASSERT_EQ(ListCount(lines), 1);
    EXPECT_EQ(U(ListAt(lines, 0)), "captured");
    EXPECT_NE(DebugConsole::get_LastLogTime(), 0);

    ListClear(lines);
    // Fills the list to exactly its limit, so the next kept message is the first that has to push
    // one out.
    for (int i = 0; i < 1000; ++i)
        DebugConsole::OnLogMessage(S("line " + std::to_string(i)), nullptr, QE::LogType::Error);
    EXPECT_EQ(ListCount(lines), 1000);
    // A plain log message is not kept, and it must not push out an old line either.
    DebugConsole::OnLogMessage(S("plain"), nullptr, QE::LogType::Log);
    EXPECT_EQ(ListCount(lines), 1000);
    EXPECT_EQ(U(ListAt(lines, 0)), "line 0");
    DebugConsole::OnLogMessage(S("newest"), nullptr, QE::LogType::Warning);
    EXPECT_EQ(ListCount(lines), 1000);
    EXPECT_EQ(U(ListAt(lines, 0)), "line 1");
    EXPECT_EQ(U(ListAt(lines, 999)), "newest");
    // Leaves the shared list empty for whatever runs next.
    ListClear(lines);
    EXPECT_EQ(DebugConsole::get_Platform(), 1);
}

// Follows one texture through both components by its reference count: the binder's load makes it
// 1, the loader's makes it 2, the binder's unload brings it back to 1 and a fresh load to 2.
TEST_F(ServiceHelperTest, TextureComponentsWaitForTheResourceManager)
{
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetName("flake");
    // The texture is produced directly, so its id is noted for TearDown to destroy it.
    m_AssetIds.push_back(texture->GetInstanceID());
    auto* flake = static_cast<QE::Texture*>(GetOrCreateScriptingObject(texture));
    Quarn::Material* engineMaterial = Produce<Quarn::Material>();
    // The index is used for its side effect: it adds the _MainTex entry to the new material,
    // giving the main texture a slot to be bound to.
    engineMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName(QE::Shader::PropertyToID(S("_MainTex")))];
    auto* material = static_cast<QE::Material*>(GetOrCreateScriptingObject(engineMaterial));

    // Without a resource manager nothing is bound.
    QE::GameObject* object = NewObject("Binder", false);
    auto* binder = object->AddComponent<TextureBinder>();
    auto* entry = static_cast<MaterialTextureEntry*>(mrt::ObjectNew(mrt::GetClass<MaterialTextureEntry>()));
    entry->BoundMaterial = material;
    entry->TextureName = S("flake");
    binder->Bindings = mrt::ArrayNewOf<MaterialTextureEntry*>(mrt::GetClass<MaterialTextureEntry>(), 1);
    binder->Bindings->Items()[0] = entry;
    auto* loader = object->AddComponent<MaterialTextureLoader>();
    loader->Material = material;
    loader->TextureName = S("");
    object->SetActive(true);
    RunFrame();
    // Loaded has to stay false after the failed attempt, or the later Load would take the texture
    // as already bound.
    EXPECT_FALSE(binder->Loaded);
    EXPECT_EQ(material->get_mainTexture(), nullptr);

    // With one: a later Load binds, once per loaded cycle.
    m_Resources = Produce<ResourceManager>();
    SetManagerInTable(kResourceManagerSlot, m_Resources);
    // The key is made of the pack's name in lower case, the quality folder and the texture's name;
    // "Snow" at low quality with "flake" has to lead here.
    m_Resources->SetContainer({{"snow/low/flake", PPtr<Object>(texture->GetInstanceID())}});
    // With the setting at 0 the low variant is used, the only one the container has a path for.
    QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), 0);
    auto* manager = NewObject("Resources")->AddComponent<GameResourceManager>();
    auto* definition = QE::ScriptableObject::CreateInstance<AssetPackDefinition>();
    definition->set_name(S("Snow"));
    definition->Sources = NewList<PlatformSources>();
    auto* sources = static_cast<PlatformSources*>(mrt::ObjectNew(mrt::GetClass<PlatformSources>()));
    // Matches the platform number that DebugConsole::get_Platform answers in the test above.
    sources->Platform = 1;
    sources->Low = static_cast<AssetVariant*>(mrt::ObjectNew(mrt::GetClass<AssetVariant>()));
    sources->High = static_cast<AssetVariant*>(mrt::ObjectNew(mrt::GetClass<AssetVariant>()));
    ListAdd(definition->Sources, sources);
    // The source must be registered before the loads below, which find the texture by its bare
    // name.
    GameResourceManager::RegisterSource(AssetPack::Create(definition));

    loader->LoadTexture(); // empty name: nothing
    EXPECT_EQ(material->get_mainTexture(), nullptr);
    binder->Load();
    EXPECT_TRUE(binder->Loaded);
    EXPECT_EQ(material->get_mainTexture(), flake);
    // A second Load while Loaded is set must not take another reference, which the count of 1
    // below confirms.
    binder->Load();
    SharedAssetEntry* shared = nullptr;
    // The entry is looked up once and the pointer kept; the later checks read the changing count
    // through it.
    ASSERT_TRUE(manager->SharedAssets->TryGetValue(S("flake"), shared));
    EXPECT_EQ(shared->RefCount, 1);
    loader->TextureName = S("flake");
    loader->LoadTexture();
    // The loader takes a reference of its own, although the same texture is already bound to the
    // same material.
    EXPECT_EQ(shared->RefCount, 2);

    // Gives back only the binder's reference, yet clears the material's texture even though the
    // loader still holds one.
    binder->Unload();
    EXPECT_EQ(material->get_mainTexture(), nullptr);
    EXPECT_EQ(shared->RefCount, 1);
    // Ends the loaded cycle, so the next Load binds again and raises the count from 1 to 2.
    binder->MarkUnloaded();
    binder->Load();
    EXPECT_EQ(shared->RefCount, 2);
}
} // namespace
} // namespace servicetest

namespace servicetest
{
namespace
{
// The box is centred on the object at (10, 5), and half sizes of 0.5 make it span 9.5 to 10.5 by
// 4.5 to 5.5. The edges count as inside, as both corner points show, while 10.51 and 4.49 lie just
// outside.
TEST_F(ServiceHelperTest, HazardBoxCoversItsRectangleAtAnyDepth)
{
    QE::GameObject* object = NewObject("Hazard");
    object->get_transform()->set_position(QE::Vector3(10.0f, 5.0f, 3.0f));
    auto* box = object->AddComponent<HazardBox>();
    // The test sets no size, so this is the half of the default one, ready as soon as the
    // component is added.
    EXPECT_FLOAT_EQ(box->HalfSize.x, 0.5f);
    const std::pair<QE::Vector3, bool> cases[] = {
        {QE::Vector3(10.0f, 5.0f, 0.0f), true},   {QE::Vector3(10.5f, 5.5f, -40.0f), true},
        {QE::Vector3(9.5f, 4.5f, 0.0f), true},    {QE::Vector3(10.51f, 5.0f, 3.0f), false},
        {QE::Vector3(10.0f, 4.49f, 3.0f), false},
    };
    // Depth plays no part: the point at z -40 is inside although the object stands at z 3.
    for (const auto& [point, inside] : cases)
        EXPECT_EQ(box->Contains(point), inside) << point.x << "," << point.y;
    // No player: the frame does nothing.
    RunFrame();
}
} // namespace
} // namespace servicetest
