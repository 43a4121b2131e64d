// The shared-asset table: counted loads and releases, type mismatches, the
// quality variants of the source packs, the pack resource paths, material
// and sound setters, and the quality settled from the device generation.
#include "GameResourceTestSupport.h"
#include <sstream>

namespace servicetest
{
namespace
{
// Each Load adds one reference and each Release takes one, so the count runs 1, 2, 1 and the entry
// then disappears together with the texture.
TEST_F(GameResourceTest, LoadsAreCountedAndTheLastReleaseUnloads)
{
    QE::Texture* flake = NewTexture("flake");
    SetResources({{"snow/low/flake", flake}});
    EXPECT_EQ(GameResourceManager::Load<QE::Texture>(S("flake")), flake);
    EXPECT_EQ(GameResourceManager::Load<QE::Texture>(S("flake")), flake);
    EXPECT_EQ(Count("flake"), 2);
    GameResourceManager::Release<QE::Texture>(flake);
    EXPECT_EQ(Count("flake"), 1);
    EXPECT_TRUE(Alive(flake));
    GameResourceManager::Release<QE::Texture>(flake);
    // ContainsKey is asked here because Count would give 0 for an entry left behind without
    // references too.
    EXPECT_FALSE(m_Manager->SharedAssets->ContainsKey(S("flake")));
    EXPECT_FALSE(Alive(flake));

    // Never counted: unloaded at once.
    QE::Texture* stray = NewTexture("stray");
    GameResourceManager::Release<QE::Texture>(stray);
    EXPECT_FALSE(Alive(stray));

    // No name, or nothing found: none (the latter with an error).
    EXPECT_EQ(GameResourceManager::Load<QE::Texture>(S("")), nullptr);
    EXPECT_EQ(GameResourceManager::Load<QE::Texture>(S("missing")), nullptr);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), std::string(GameLiterals::kSharedAssetNotFound) + "missing"));
}

TEST_F(GameResourceTest, TheRegistryMakesItsBuiltInPacksSourcesAtItsWake)
{
    // Marked as a source, another platform's, and unmarked: only the first
    // pack's assets are found by name.
    auto definition = [&](const char* name, int32_t platform, bool source) {
        AssetPack* pack = NewPack(name, AssetVariantKind::BuiltIn, AssetVariantKind::BuiltIn);
        // Changed on the definition before the registry's object is activated, since the registry
        // reads both the mark and the platform when it wakes.
        pack->Definition->RegisterAsSource = source;
        ListAt(pack->Definition->Sources, 0)->Platform = platform;
        return pack->Definition;
    };
    QE::Texture* page = NewTexture("page");
    QE::Texture* other = NewTexture("other");
    QE::Texture* hidden = NewTexture("hidden");
    SetResources({{"help/low/page", page}, {"away/low/other", other}, {"quiet/low/hidden", hidden}});
    // Drops the fixture's Snow pack, so that the single source counted below can only come from
    // the registry.
    ListClear(m_Manager->SourcePacks);
    // Created inactive so that the component does not wake before its definitions are filled in;
    // SetActive(true) further down starts it.
    QE::GameObject* object = NewObject("Packs", false);
    AssetPackRegistry* registry = object->AddComponent<AssetPackRegistry>();
    registry->definitions = NewList<AssetPackDefinition>();
    ListAdd(registry->definitions, definition("help", 1, true));
    ListAdd(registry->definitions, definition("away", 99, true));
    ListAdd(registry->definitions, definition("quiet", 1, false));
    object->SetActive(true);
    EXPECT_EQ(AssetPackRegistry::get_Instance(), registry);
    // Three definitions give two packs, help and quiet: away has sources for platform 99 only. Of
    // these two, only help is marked as a source, which leaves one entry in SourcePacks.
    EXPECT_EQ(ListCount(registry->packs), 2) << "no pack without sources for this platform";
    EXPECT_EQ(ListCount(m_Manager->SourcePacks), 1);
    EXPECT_EQ(GameResourceManager::Load<QE::Texture>(S("page")), page);
    // Both textures do stand in the resource container, so the null results come from the packs
    // not being searched and not from absent resources.
    EXPECT_EQ(GameResourceManager::Load<QE::Texture>(S("other")), nullptr);
    EXPECT_EQ(GameResourceManager::Load<QE::Texture>(S("hidden")), nullptr);
    GameResourceManager::Release<QE::Texture>(page);
    // The fixture's TearDown clears the manager's instance but not this one, so the test has to do
    // it before the next one runs.
    AssetPackRegistry::Statics().Instance = nullptr;
}

TEST_F(GameResourceTest, AnEntryOfAnotherTypeIsReportedAndKept)
{
    QE::Texture* flake = NewTexture("flake");
    SetResources({{"snow/low/flake", flake}});
    GameResourceManager::Load<QE::Texture>(S("flake"));
    scenetest::ClearLog();
    // The entry is looked up by name alone and its type compared afterwards, so asking for a clip
    // meets the texture's entry. The failed load must add no reference: the count stays at 1.
    EXPECT_EQ(GameResourceManager::Load<QE::AudioClip>(S("flake")), nullptr);
    const std::string expected =
        std::string(GameLiterals::kSharedAssetTypeMismatch) + "flake" + GameLiterals::kSharedAssetFoundType;
    EXPECT_TRUE(HasMessageStartingWith(Messages(), expected));
    EXPECT_EQ(Count("flake"), 1);
    // A release of another type changes nothing either.
    QE::AudioClip* clip = NewSharedClip("flake");
    // Unlike an asset whose name has no entry, which a release unloads at once, this clip shares
    // its name with the texture's entry. The release must neither lower that entry's count nor
    // unload the clip.
    GameResourceManager::Release<QE::AudioClip>(clip);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), expected));
    EXPECT_EQ(Count("flake"), 1);
    EXPECT_TRUE(Alive(flake));
    EXPECT_TRUE(Alive(clip));
}

TEST_F(GameResourceTest, HighQualityPrefersTheHighVariantAndFallsBackToTheNormalOne)
{
    // Both textures carry the same name, so only the low or high part of the path decides which
    // one is found.
    QE::Texture* low = NewTexture("flake");
    QE::Texture* high = NewTexture("flake");
    QE::AudioClip* wind = NewSharedClip("wind");
    SetResources({{"snow/low/flake", low}, {"snow/high/flake", high}, {"snow/low/wind", wind}});
    EXPECT_FALSE(GameResourceManager::get_HighQuality());
    EXPECT_EQ(GameResourceManager::Find<QE::Texture>(S("flake")), low);
    // The preference is written directly, without the setter, and the getters must follow it:
    // quality is read from the stored key.
    QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), 1);
    EXPECT_EQ(GameResourceManager::get_QualityLevel(), 1);
    EXPECT_EQ(GameResourceManager::Find<QE::Texture>(S("flake")), high);
    // No high-quality variant of the clip: the normal one.
    EXPECT_EQ(GameResourceManager::Load<QE::AudioClip>(S("wind")), wind);

    // A pack whose high variant is not built in answers only at low quality.
    AssetPack* bundled = NewPack("Snow", AssetVariantKind::BuiltIn, AssetVariantKind::BundleFile);
    // The container still holds snow/high/flake, so the null comes from the variant's kind.
    // LoadBuiltIn does not turn to the low variant here, although that one is built in.
    EXPECT_EQ(bundled->LoadBuiltIn<QE::Texture>(S("flake"), 1), nullptr);
    EXPECT_EQ(bundled->LoadBuiltIn<QE::Texture>(S("flake"), 0), low);
    // A pack has variants for qualities 0 and 1; another number gives none instead of falling back
    // to one of them.
    EXPECT_EQ(bundled->LoadBuiltIn<QE::Texture>(S("flake"), 2), nullptr);
}

TEST_F(GameResourceTest, PackResourcePathsStayInsideTheirPack)
{
    QE::Texture* flake = NewTexture("flake");
    // The secret entry lies outside the pack's folder and gives the names with parent steps below
    // a real resource to aim at.
    SetResources({{"snow/low/flake", flake}, {"secret", flake}});
    // Loaded at high quality with only a low resource: the low one, with the
    // pack's references.
    m_Pack->LoadedQuality = AssetQuality::High;
    // The number is the count of references taken by this one call, so a single load brings the
    // entry straight to 3 while the pack lists the asset once.
    EXPECT_EQ(m_Pack->LoadFromResources<QE::Texture>(S("flake"), 3), flake);
    EXPECT_EQ(Count("flake"), 3);
    EXPECT_EQ(ListCount(m_Pack->LoadedAssets), 1);
    SharedAssetEntry* entry = nullptr;
    ASSERT_TRUE(m_Manager->SharedAssets->TryGetValue(S("flake"), entry));
    // Loading through a pack records it as the entry's owner, which the memory report later sorts
    // by.
    EXPECT_EQ(entry->Owner, m_Pack);

    scenetest::ClearLog();
    // Separators of both kinds and a bare parent step are refused by both ways of loading.
    for (const char* name : {"../secret", "a/b", "a\\b", ".."})
    {
        EXPECT_EQ(m_Pack->LoadFromResources<QE::Texture>(S(name), 1), nullptr) << name;
        EXPECT_EQ(m_Pack->LoadBuiltIn<QE::Texture>(S(name), 0), nullptr) << name;
    }
    // The definition's name becomes part of the path as well, so the pack name has to pass the
    // same check as the asset name.
    AssetPack* escaping = NewPack("../Snow", AssetVariantKind::BuiltIn, AssetVariantKind::BuiltIn);
    EXPECT_EQ(escaping->LoadBuiltIn<QE::Texture>(S("flake"), 0), nullptr);
    const std::vector<std::string> messages = Messages();
    // Four names through two loads make 8 refusals, and the pack with the parent step in its name
    // adds the ninth.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind(GameLiterals::kPackPathRefused, 0) == 0; }),
              9);
    // The refused loads asked for one reference each under other names and must leave the earlier
    // 3 untouched.
    EXPECT_EQ(Count("flake"), 3);

    // Shared releases: more than held removes and unloads.
    GameResourceManager::ReleaseShared(S("flake"), 2);
    EXPECT_EQ(Count("flake"), 1);
    // One reference is left and five are given back: the entry is removed instead of the count
    // going to -4.
    GameResourceManager::ReleaseShared(S("flake"), 5);
    EXPECT_FALSE(m_Manager->SharedAssets->ContainsKey(S("flake")));
    EXPECT_FALSE(Alive(flake));
}

TEST_F(GameResourceTest, MaterialsAndSoundsShareTexturesAndClipsByName)
{
    QE::Texture* flake = NewTexture("flake");
    QE::AudioClip* wind = NewSharedClip("wind");
    SetResources({{"snow/low/flake", flake}, {"snow/low/wind", wind}});
    QE::Material* a = NewMaterial();
    QE::Material* b = NewMaterial();
    GameResourceManager::SetMaterialTextureByName(a, S("flake"));
    GameResourceManager::SetMaterialTextureByName(b, S("flake"));
    // One reference per material, not per texture, so that each material can let go of it
    // separately.
    EXPECT_EQ(Count("flake"), 2);
    // The name it already shows: unchanged.
    GameResourceManager::SetMaterialTextureByName(a, S("flake"));
    EXPECT_EQ(Count("flake"), 2);
    // Takes the count from 2 to 1; the texture has to survive because the other material still
    // shows it. Clearing that one reaches 0 and unloads it.
    GameResourceManager::ClearMaterialTexture(a);
    EXPECT_EQ(a->get_mainTexture(), nullptr);
    EXPECT_TRUE(Alive(flake));
    GameResourceManager::ClearMaterialTexture(b);
    EXPECT_FALSE(Alive(flake));

    // Starts without a clip, so the count of 1 below comes from the new clip alone.
    SoundAsset* sound = NewSound(nullptr);
    GameResourceManager::SetSoundClip(sound, S("wind"));
    EXPECT_EQ(sound->Clip, wind);
    EXPECT_EQ(Count("wind"), 1);
    GameResourceManager::LogMemoryReport();
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kMemoryReportTotal));
}

TEST_F(GameResourceTest, TheMemoryReportListsOwnedEntriesByOwnerThenNameAndUnownedLast)
{
    // The name sorts before all the others, so finding it last shows that entries without an owner
    // are placed after the owned ones regardless of name.
    QE::Texture* loose = NewTexture("aaa loose");
    SetResources({{"snow/low/aaa loose", loose}});
    ASSERT_EQ(GameResourceManager::Load<QE::Texture>(S("aaa loose")), loose);
    // Beta is made before Alpha, and powder is added before ice, so neither the order of creation
    // nor that of adding could produce the expected list.
    AssetPack* beta = NewPack("Beta", AssetVariantKind::BuiltIn, AssetVariantKind::BuiltIn);
    AssetPack* alpha = NewPack("Alpha", AssetVariantKind::BuiltIn, AssetVariantKind::BuiltIn);
    // References can be added to an asset directly, with an owner, and no resource path is needed
    // for it.
    GameResourceManager::AddReferences(NewTexture("moguls"), beta, 2);
    GameResourceManager::AddReferences(NewTexture("powder"), alpha, 1);
    GameResourceManager::AddReferences(NewTexture("ice"), alpha, 1);
    scenetest::ClearLog();
    GameResourceManager::LogMemoryReport();
    std::string report;
    for (const std::string& message : Messages())
        if (message.rfind(GameLiterals::kMemoryReportTotal, 0) == 0)
            report = message;
    ASSERT_FALSE(report.empty());
    // The lines after the total: owner, type, name, count, mark, size.
    std::vector<std::string> order;
    // Skips the total on the first line. Without a line break, find gives npos, npos + 1 wraps to
    // 0, and the total line itself would be read as a row.
    std::istringstream lines(report.substr(report.find('\n') + 1));
    for (std::string line; std::getline(lines, line);)
    {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        // Owner and name are fields 0 and 2, so a shorter row must stop the test before it is
        // indexed.
        ASSERT_GE(fields.size(), 3u) << line;
        order.push_back(fields[0] + "/" + fields[2]);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha/ice", "Alpha/powder", "Beta/moguls",
                                               std::string(GameLiterals::kMemoryReportNoOwner) + "/aaa loose"}));
}

// Texture sets over the shared table: what each switch loads and releases.
class TextureSetTest : public GameResourceTest
{
protected:
    void SetUp() override
    {
        GameResourceTest::SetUp();
        m_Switcher = NewObject("Styles")->AddComponent<TextureSetSwitcher>();
    }
    // Each material or sound listed under a name stands for one reference: flake with two
    // materials is counted twice.
    TextureSet* NewSet(std::vector<std::pair<const char*, std::vector<QE::Material*>>> textures,
                       std::vector<std::pair<const char*, std::vector<SoundAsset*>>> clips = {})
    {
        auto* set = QE::ScriptableObject::CreateInstance<TextureSet>();
        for (auto& [name, materials] : textures)
        {
            auto* entry = static_cast<TextureEntry*>(mrt::ObjectNew(mrt::GetClass<TextureEntry>()));
            entry->Name = S(name);
            entry->Materials = NewList<QE::Material>();
            for (QE::Material* material : materials)
                ListAdd(entry->Materials, material);
            ListAdd(set->Textures, entry);
        }
        for (auto& [name, sounds] : clips)
        {
            auto* entry = static_cast<ClipEntry*>(mrt::ObjectNew(mrt::GetClass<ClipEntry>()));
            entry->Name = S(name);
            entry->Sounds = NewList<SoundAsset>();
            for (SoundAsset* sound : sounds)
                ListAdd(entry->Sounds, sound);
            ListAdd(set->Clips, entry);
        }
        return set;
    }
    static void AddColor(TextureSet* set, QE::Material* material, QE::Color color)
    {
        auto* entry = static_cast<ColorEntry*>(mrt::ObjectNew(mrt::GetClass<ColorEntry>()));
        entry->Material = material;
        entry->Color = color;
        ListAdd(set->Colors, entry);
    }

    TextureSetSwitcher* m_Switcher = nullptr;
};

TEST_F(TextureSetTest, TheSameSetAgainKeepsEveryTextureAndClip)
{
    QE::Texture* flake = NewTexture("flake");
    QE::AudioClip* wind = NewSharedClip("wind");
    SetResources({{"snow/low/flake", flake}, {"snow/low/wind", wind}});
    QE::Material* a = NewMaterial();
    QE::Material* b = NewMaterial();
    SoundAsset* sound = NewSound(nullptr);
    TextureSet* set = NewSet({{"flake", {a, b}}}, {{"wind", {sound}}});
    // Round 1 switches from the set to itself. Releasing first, as a switch between different sets
    // does, would take flake from 2 to 0 and unload it before it could be loaded again.
    for (int round = 0; round < 2; ++round)
    {
        m_Switcher->ApplyTextureSet(set);
        EXPECT_TRUE(Alive(flake)) << round;
        EXPECT_EQ(a->get_mainTexture(), flake);
        EXPECT_EQ(b->get_mainTexture(), flake);
        EXPECT_EQ(Count("flake"), 2);
        EXPECT_EQ(sound->Clip, wind);
        EXPECT_EQ(Count("wind"), 1);
    }
    EXPECT_EQ(m_Switcher->CurrentSet, set);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TextureSetTest, ASwitchReleasesTheOldNamesBeforeTheNewLoadAndSetsColours)
{
    // Both names resolve to the dawn picture: the dusk load can only find it
    // while the old set has not let it go yet.
    QE::Texture* dawn = NewTexture("dawn");
    SetResources({{"snow/low/dawn", dawn}, {"snow/low/dusk", dawn}});
    QE::Material* slope = NewMaterial();
    // Gives the native material a slot for the colour property, as NewMaterial only makes the
    // texture slot.
    static_cast<Quarn::Material*>(slope->m_CachedPtr)
        ->GetSavedProperties()
        .m_Colors[FastPropertyName(QE::Shader::PropertyToID(S(GameLiterals::kTextureSetColorProperty)))];
    m_Switcher->ApplyTextureSet(NewSet({{"dawn", {slope}}}));
    EXPECT_EQ(slope->get_mainTexture(), dawn);

    TextureSet* evening = NewSet({{"dusk", {slope}}});
    // These fractions are exact in binary, so the colour can be compared for equality after its
    // way through the material.
    const QE::Color tint{0.25f, 0.5f, 0.75f, 1.0f};
    AddColor(evening, slope, tint);
    m_Switcher->ApplyTextureSet(evening);
    EXPECT_FALSE(Alive(dawn));
    // A failed load leaves the material without a texture and creates no counted entry, yet the
    // set's colour is still applied.
    EXPECT_EQ(slope->get_mainTexture(), nullptr);
    EXPECT_EQ(Count("dawn"), 0);
    EXPECT_EQ(Count("dusk"), 0);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), std::string(GameLiterals::kSharedAssetNotFound) + "dusk"));
    const QE::Color shown = slope->GetColor(S(GameLiterals::kTextureSetColorProperty));
    EXPECT_EQ(shown.b, tint.b);
    EXPECT_EQ(shown.g, tint.g);
}

TEST_F(TextureSetTest, AMaterialUnderTwoEntriesShowsTheLaterAndNoSetReleasesBoth)
{
    QE::Texture* ice = NewTexture("ice");
    QE::Texture* powder = NewTexture("powder");
    SetResources({{"snow/low/ice", ice}, {"snow/low/powder", powder}});
    QE::Material* slope = NewMaterial();
    // An empty material slot still counts, so the release stays balanced.
    m_Switcher->ApplyTextureSet(NewSet({{"ice", {slope, nullptr}}, {"powder", {slope}}}));
    // Slope is listed under both names and the entries are applied in order. Counts follow the
    // set's slots and not what is shown: ice keeps 2, for slope and the empty slot, though no
    // material displays it.
    EXPECT_EQ(slope->get_mainTexture(), powder);
    EXPECT_EQ(Count("ice"), 2);
    EXPECT_EQ(Count("powder"), 1);

    // No set: the old set's references go and none is current.
    m_Switcher->ApplyTextureSet(nullptr);
    EXPECT_EQ(m_Switcher->CurrentSet, nullptr);
    EXPECT_EQ(slope->get_mainTexture(), nullptr);
    EXPECT_FALSE(Alive(ice));
    EXPECT_FALSE(Alive(powder));
    // With no set current there is nothing to release, and a repeated switch to none must stay
    // silent.
    m_Switcher->ApplyTextureSet(nullptr);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(GameResourceTest, QualityIsSettledFromTheDeviceGeneration)
{
    // Without a key the device alone decides. A stored 1 drops to 0 on a device that does not
    // qualify (iPhone4,1) and stays on one that does (iPad4,1), while a stored 0 is kept even
    // there.
    const struct
    {
        const char* model;
        int32_t stored; // -1: no key
        int32_t expected;
    } cases[] = {
        {"iPhone5,2", -1, 0}, {"iPad3,1", -1, 1}, {"iPhone4,1", 1, 0}, {"iPad4,1", 0, 0},
        {"iPad4,1", 1, 1},    {"iPhone7,2", -1, 1}, {"iPod5,1", -1, 0}, {"iPhone9,9", -1, 0},
    };
    for (const auto& c : cases)
    {
        // Removes the result of the previous case, which would otherwise count as a stored choice.
        QE::PlayerPrefs::DeleteKey(S(GameLiterals::kHighQualityKey));
        if (c.stored >= 0)
            QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), c.stored);
        GameResourceManager::SettleQuality(int32_t(DeviceGenerationForModel(c.model)));
        // The default of -1 matches no expected value, so a key that was never written fails the
        // check instead of passing as 0.
        EXPECT_EQ(QE::PlayerPrefs::GetInt(S(GameLiterals::kHighQualityKey), -1), c.expected) << c.model;
    }
    // Setting the current quality again changes nothing.
    QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), 0);
    GameResourceManager::set_HighQuality(false);
    EXPECT_EQ(QE::PlayerPrefs::GetInt(S(GameLiterals::kHighQualityKey), -1), 0);
    GameResourceManager::set_HighQuality(true);
    EXPECT_TRUE(GameResourceManager::get_HighQuality());
}
} // namespace
} // namespace servicetest
