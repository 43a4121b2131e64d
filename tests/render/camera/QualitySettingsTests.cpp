/*
 * Checks that quality levels come out right however they reach the manager: defaults, raw bytes,
 * older stored layouts, a damaged object image or plain setters. Older layouts are written by
 * small structs whose Transfer lists the former fields, and the fixture's Load reads them by type
 * tree and then runs the consistency check a load would run. Other tests set levels directly and
 * call the check, AfterLoad or ApplySettings themselves. The texture settings, level-of-detail
 * manager, preferences and recorded data faults are shared by the whole process, so tests that
 * touch them restore or reset what later ones could notice.
 */
#include "core/utility/PlayerPrefs.h"
#include <cmath>
#include "render/camera/QualitySettings.h"
#include "render/mesh/LODGroupManager.h"
#include "render/textures/Texture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "tests/support/TestHost.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FileDataRead.h"
#include <string>

namespace
{
// The manager as versions 3 and 4 stored it: the levels as an array (4) or as
// six named fields (3), then the four default indices.
struct StoredQuality
{
    // Selects the layout at run time: 4 and up writes the array, 3 and below the six named fields.
    // For the latter, levels must already hold at least six entries, because Transfer indexes 0 to
    // 5 without checking.
    int version = 4;
    int m_CurrentQuality = 0;
    std::vector<QualitySetting> levels;
    int m_DefaultMobileQuality = 2;
    // False drops the field from the type tree and the bytes alike, since both are produced by the
    // same Transfer.
    bool writeMobile = true;
    int m_StrippedMaximumLODLevel = 0;

    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        if (version >= 4)
            transfer.Transfer(levels, "m_QualitySettings");
        // One value serves the three other defaults. It is 3, which the loads below never expect
        // as the current index, so picking the wrong default would show.
        int other = 3;
        transfer.Transfer(other, "m_DefaultStandaloneQuality");
        transfer.Transfer(other, "m_DefaultWebPlayerQuality");
        if (writeMobile)
            transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality");
        transfer.Transfer(other, "m_EditorQuality");
        if (version <= 3)
        {
            static const char* const kNames[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
            for (int i = 0; i < 6; ++i)
                transfer.Transfer(levels[i], kNames[i]);
        }
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
};

// A version-1 level: the sync flag after the raycast budget.
struct StoredLevelV1
{
    QualitySetting level;
    bool syncToVBL = true;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        level.Transfer(transfer);
        // Set after the level's own Transfer, so that 1 replaces any version that call may have
        // set.
        transfer.SetVersion(1);
        transfer.Transfer(syncToVBL, "syncToVBL");
    }
};

QualitySettings::QualitySettingVector::allocator_type Alloc()
{
    return QualitySettings::QualitySettingVector::allocator_type(kMemTempAlloc);
}

// Fields other than the name and the sample count keep the values of a new QualitySetting.
QualitySetting Level(const char* name, int antiAliasing = 0)
{
    QualitySetting level;
    level.name = name;
    level.antiAliasing = antiAliasing;
    return level;
}

class QualitySettingsTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The converters are registered before any test reads through a type tree; TearDown clears
        // them again before the scene goes.
        RegisterBuiltinTypeConverters();
        m_Quality = Produce<QualitySettings>();
    }
    void TearDown() override
    {
        ClearTypeConverters();
        SceneTest::TearDown();
    }
    // Reads through the type tree, then repairs like a load.
    template<class T>
    void Load(T& stored)
    {
        // The tree describes the layout of the stored struct, not of the manager, so fields are
        // matched against what the older version really wrote.
        serializetest::SafeReadValue(*m_Quality, serializetest::GenerateTree(stored),
                                     serializetest::WriteValue(stored));
        m_Quality->CheckConsistency();
    }

    QualitySettings* m_Quality = nullptr;
};

TEST_F(QualitySettingsTest, DefaultsAndAnEmptyListThatLoadsAsGood)
{
    m_Quality->ResetToDefaults();
    ASSERT_EQ(m_Quality->GetLevels().size(), 6u);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    EXPECT_EQ(m_Quality->GetCurrent().name, "Fantastic");
    EXPECT_EQ(m_Quality->GetCurrent().particleRaycastBudget, 4096);
    EXPECT_TRUE(m_Quality->GetLevels()[4].softParticles);
    EXPECT_FALSE(m_Quality->GetLevels()[3].softParticles);
    EXPECT_FLOAT_EQ(m_Quality->GetLevels()[0].shadowCascade4Split.z, 0.46666667f);

    // The stored form with no level at all.
    QualitySettings* empty = Produce<QualitySettings>();
    // Twelve bytes in the manager's current layout, read without a type tree. The stored index 4
    // points past the single level the read creates, so the index 0 expected below also shows that
    // it is brought back into range.
    serializetest::Bytes bytes(kMemTempAlloc);
    {
        const int32_t values[3] = {4, 0, 0}; // current index, level count, stripped level
        bytes.assign(reinterpret_cast<const uint8_t*>(values), reinterpret_cast<const uint8_t*>(values) + 12);
    }
    // The read itself repairs it, so that a level exists before the
    // consistency check runs (loading may apply the level first).
    serializetest::ReadValue<false>(*empty, bytes);
    ASSERT_EQ(empty->GetLevels().size(), 1u);
    EXPECT_EQ(empty->GetCurrent().name, "Good");
    EXPECT_EQ(empty->GetCurrent().pixelLightCount, 2);
    EXPECT_FLOAT_EQ(empty->GetCurrent().shadowDistance, 40.0f);
    EXPECT_EQ(empty->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, LoadedLevelsAreClamped)
{
    struct Case
    {
        int stored;
        int cascades;
        int antiAliasing;
    };
    // Values between two steps go down to the lower one: 3 gives 2 cascades and 2 samples, 5 gives
    // 4 and 4, 9 gives 4 and 8. The floors differ: 0 and below become 1 cascade but 0 samples, and
    // 1 sample becomes 0.
    const Case cases[] = {{3, 2, 2}, {0, 1, 0}, {-4, 1, 0}, {9, 4, 8}, {1, 1, 0}, {5, 4, 4}, {16, 4, 8}, {2, 2, 2}};
    for (const Case& c : cases)
    {
        QualitySettings::QualitySettingVector levels(1, Level("x", c.stored), Alloc());
        levels[0].shadowCascades = c.stored;
        m_Quality->SetLevels(levels, 0);
        m_Quality->CheckConsistency();
        EXPECT_EQ(m_Quality->GetCurrent().shadowCascades, c.cascades) << c.stored;
        EXPECT_EQ(m_Quality->GetCurrent().antiAliasing, c.antiAliasing) << c.stored;
    }
    // NaN needs its own row because each ordered comparison with it is false, so a plain "less
    // than 0" test would let it through.
    const float biases[][2] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {NAN, 0.0f}, {1.5f, 1.5f}};
    for (const auto& b : biases)
    {
        QualitySettings::QualitySettingVector levels(1, Level("x"), Alloc());
        levels[0].lodBias = b[0];
        m_Quality->SetLevels(levels, 0);
        m_Quality->CheckConsistency();
        EXPECT_EQ(m_Quality->GetCurrent().lodBias, b[1]) << b[0];
    }

    // A negative shadow distance is stored as 0.
    m_Quality->SetShadowDistance(-5.0f);
    // No consistency check runs in between, so the setter itself must do the clamping.
    EXPECT_EQ(m_Quality->GetShadowDistance(), 0.0f);
}

TEST_F(QualitySettingsTest, ThePreferenceChoosesTheCurrentLevel)
{
    TempFolder folder;
    std::string error;
    // The host runs over the temporary folder while preferences are written. It is shut down by
    // hand at the end, before the folder is destroyed.
    ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(folder), &error), nullptr) << error;
    QualitySettings::QualitySettingVector levels(Alloc());
    levels.push_back(Level("a"));
    levels.push_back(Level("b"));
    levels.push_back(Level("c"));
    struct Case
    {
        bool set;
        int preference;
        int storedIndex;
        // A preference wins over the stored index and is clamped to the three levels: 99 gives 2,
        // and -1 gives 0 although 2 was stored. In the last row the preference number is unused,
        // because the key is deleted.
        int expected;
    };
    // Absent: the stored index (clamped on load before).
    const Case cases[] = {{true, 99, 0, 2}, {true, -1, 2, 0}, {true, 1, 0, 1}, {false, 0, 1, 1}};
    for (const Case& c : cases)
    {
        if (c.set)
            PlayerPrefs::SetInt("QuarnGraphicsQuality", c.preference);
        else
            PlayerPrefs::DeleteKey("QuarnGraphicsQuality");
        // SetLevels puts the stored index back for each case, as AfterLoad has replaced the
        // current one in the case before.
        m_Quality->SetLevels(levels, c.storedIndex);
        m_Quality->AfterLoad(0);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.expected) << c.preference << " set " << c.set;
    }
    ios::Host::Shutdown();
}

TEST_F(QualitySettingsTest, ApplyPushesTexturesAndLevelOfDetail)
{
    QualitySettings::QualitySettingVector levels(1, Level("x"), Alloc());
    levels[0].maximumLODLevel = 1;
    levels[0].lodBias = 0.7f;
    levels[0].anisotropicTextures = 2;
    levels[0].textureQuality = 3;
    m_Quality->SetLevels(levels, 0);
    m_Quality->SetStrippedMaximumLODLevel(2);
    LODGroupManager* lod = GetLODGroupManager();
    // These four values outlive the test, so they are saved before ApplySettings and put back
    // below. The checks in between are EXPECTs, which do not return, so a failure still reaches
    // the restoring lines.
    const float oldBias = lod->GetLODBias();
    const int oldMaximum = lod->GetMaximumLODLevel();
    const int oldMode = Texture::GetAnisotropicFilteringMode();
    const int oldLimit = Texture::GetMasterTextureLimit();
    m_Quality->ApplySettings();
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 3);
    EXPECT_FLOAT_EQ(lod->GetLODBias(), 0.7f);
    EXPECT_EQ(lod->GetMaximumLODLevel(), 2); // the stripped level is finer than the level's 1
    lod->SetLODBias(oldBias);
    lod->SetMaximumLODLevel(oldMaximum);
    m_Quality->SetStrippedMaximumLODLevel(0);
    // The larger of the two numbers wins: 2 over the level's 1 above, and the level's 1 once the
    // stripped level is 0.
    EXPECT_EQ(m_Quality->CalculateMaximumLODLevel(), 1);
    Texture::SetAnisotropicFilteringMode(oldMode, false);
    Texture::SetMasterTextureLimit(oldLimit, false);
}

TEST_F(QualitySettingsTest, StoredFormAndOlderVersions)
{
    // Current form: version 5, the level list, the stripped level.
    m_Quality->ResetToDefaults();
    const TypeTree tree = serializetest::GenerateTree(*m_Quality);
    EXPECT_EQ(tree.Nodes()[0].m_Version, 5);
    EXPECT_TRUE(TypeTreeCursor(tree).FindChild("m_StrippedMaximumLODLevel").IsValid());
    EXPECT_FALSE(TypeTreeCursor(tree).FindChild("m_DefaultMobileQuality").IsValid());
    // The two bits of 0xC000 are left out of the comparison; each other flag must be clear.
    EXPECT_EQ(TypeTreeCursor(tree).FindChild("m_StrippedMaximumLODLevel").MetaFlags() & ~0xC000u, 0u);

    // Version 4: the current level is the mobile default; six levels are renamed.
    StoredQuality v4;
    // Differs from the mobile default 2, so the index shows which of the two fields the load used.
    v4.m_CurrentQuality = 0;
    for (int i = 0; i < 6; ++i)
        v4.levels.push_back(Level("unnamed"));
    Load(v4);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 2);
    // The name comes from the position in the list, as all six were stored as "unnamed".
    EXPECT_EQ(m_Quality->GetCurrent().name, "Simple");
    // Without the mobile field the default 2 stands.
    StoredQuality noMobile = v4;
    noMobile.writeMobile = false;
    // Three levels keep index 2 in range, and since there are no longer six, the stored names must
    // survive.
    noMobile.levels.resize(3);
    Load(noMobile);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 2);
    EXPECT_EQ(m_Quality->GetCurrent().name, "unnamed");

    // Version 3: six named fields, each over its default.
    StoredQuality v3;
    v3.version = 3;
    v3.m_DefaultMobileQuality = 4;
    QualitySetting defaults[6];
    QualitySettings::GetDefaultLevels(defaults);
    v3.levels.assign(defaults, defaults + 6);
    // Differs from the default levels, so finding 7 after the load proves the named field was read
    // and not just filled in.
    v3.levels[4].pixelLightCount = 7;
    Load(v3);
    ASSERT_EQ(m_Quality->GetLevels().size(), 6u);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 4);
    EXPECT_EQ(m_Quality->GetCurrent().name, "Beautiful");
    EXPECT_EQ(m_Quality->GetCurrent().pixelLightCount, 7);
    EXPECT_EQ(m_Quality->GetCurrent().shadowProjection, 1);
    // Version 2 and older also clear the shadow projection.
    v3.version = 2;
    // Same data as before with only the version number changed, so the projection going from 1 to
    // 0 is due to the version alone.
    Load(v3);
    EXPECT_EQ(m_Quality->GetCurrent().shadowProjection, 0);

    // A version-1 level converts its sync flag; without the flag the count stays.
    for (bool sync : {true, false})
    {
        StoredLevelV1 old;
        old.syncToVBL = sync;
        QualitySetting read;
        // The target starts at 2, which neither case expects, so the 1 or 0 found afterwards must
        // come from the load.
        read.vSyncCount = 2;
        serializetest::SafeReadValue(read, serializetest::GenerateTree(old), serializetest::WriteValue(old));
        EXPECT_EQ(read.vSyncCount, sync ? 1 : 0);
    }
}
// A data file's quality level whose settings are none of their values or
// past their bounds (lights, shadow modes, cascades and splits, distances,
// samples, blanks, level-of-detail levels, raycasts) is named with the field
// and reads as a new level's value; values at the bounds are kept.
TEST_F(QualitySettingsTest, AStoredLevelWithSettingsPastTheirBoundsIsNamed)
{
    struct Case
    {
        const char* field;  // null: kept
        void (*damage)(QualitySetting&);
        bool (*read)(const QualitySetting&);
    };
    // A bad value is replaced by that of a new level, not moved to the nearest bound: 3 cascades
    // become 1 here, while the consistency check above turns them into 2.
    const Case cases[] = {
        {"pixelLightCount", [](QualitySetting& l) { l.pixelLightCount = INT32_MAX; },
         [](const QualitySetting& l) { return l.pixelLightCount == 0; }},
        {"shadows", [](QualitySetting& l) { l.shadows = 3; }, [](const QualitySetting& l) { return l.shadows == 0; }},
        {"shadowCascades", [](QualitySetting& l) { l.shadowCascades = 3; },
         [](const QualitySetting& l) { return l.shadowCascades == 1; }},
        {"shadowDistance", [](QualitySetting& l) { l.shadowDistance = -1e8f; },
         [](const QualitySetting& l) { return l.shadowDistance == 15.0f; }},
        {"shadowCascade2Split", [](QualitySetting& l) { l.shadowCascade2Split = 1e8f; },
         [](const QualitySetting& l) { return l.shadowCascade2Split == 1.0f / 3.0f; }},
        {"shadowCascade4Split", [](QualitySetting& l) { l.shadowCascade4Split.y = NAN; },
         [](const QualitySetting& l) { return l.shadowCascade4Split.y == 0.2f; }},
        {"blendWeights", [](QualitySetting& l) { l.blendWeights = 3; },
         [](const QualitySetting& l) { return l.blendWeights == 1; }},
        {"antiAliasing", [](QualitySetting& l) { l.antiAliasing = 16777216; },
         [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"vSyncCount", [](QualitySetting& l) { l.vSyncCount = -1; }, [](const QualitySetting& l) { return l.vSyncCount == 0; }},
        {"lodBias", [](QualitySetting& l) { l.lodBias = 1e30f; }, [](const QualitySetting& l) { return l.lodBias == 0.3f; }},
        {"maximumLODLevel", [](QualitySetting& l) { l.maximumLODLevel = 8; },
         [](const QualitySetting& l) { return l.maximumLODLevel == 0; }},
        {"particleRaycastBudget", [](QualitySetting& l) { l.particleRaycastBudget = INT32_MAX; },
         [](const QualitySetting& l) { return l.particleRaycastBudget == 4; }},
        {nullptr,
         [](QualitySetting& l) {
             // The limits are inclusive, so this level must come back unchanged and with no fault
             // recorded.
             l.pixelLightCount = kMaxStoredPixelLights;
             l.vSyncCount = kMaxStoredVSyncCount;
             l.maximumLODLevel = kMaxStoredLODLevel;
             l.particleRaycastBudget = kMaxStoredRaycastBudget;
             l.antiAliasing = 8;
             l.shadowCascades = 4;
         },
         [](const QualitySetting& l) {
             return l.pixelLightCount == kMaxStoredPixelLights && l.vSyncCount == kMaxStoredVSyncCount &&
                    l.maximumLODLevel == kMaxStoredLODLevel && l.particleRaycastBudget == kMaxStoredRaycastBudget &&
                    l.antiAliasing == 8 && l.shadowCascades == 4;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field != nullptr ? c.field : "kept");
        QualitySettings::QualitySettingVector levels(1, Level("x"), Alloc());
        c.damage(levels[0]);
        // No consistency check follows, so the damaged value reaches the image as it is.
        m_Quality->SetLevels(levels, 0);
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*m_Quality, image, 0);
        // Cleared after writing and before reading, so that the faults checked below come from
        // this read alone.
        ResetDataFaults();
        QualitySettings* read = Produce<QualitySettings>();
        testsupport::ReadObjectAsFileData(*read, image, 0, "mainData");
        // Stops the test before the next line would index an empty list.
        ASSERT_FALSE(read->GetLevels().empty());
        EXPECT_TRUE(c.read(read->GetLevels()[0]));
        testsupport::ExpectNothingOrTheFieldNamed("mainData", c.field);
    }
    ResetDataFaults();
}
} // namespace
