/*
 * Checks how build settings turn scene indices into data file and level names, which defaults they
 * take, and how they survive serialization. Each test fills a produced object's fields directly,
 * and calls AfterLoad before asking for level file names. The round trip writes one object and
 * reads the bytes back in two ways, plainly and against a type tree.
 */
#include "files/BuildSettings.h"
#include "core/utility/StringUtility.h"
#include "scene/ManagerContext.h"
#include "tests/scene/ManagerTestSupport.h"
#include "tests/serialize/SerializeTestSupport.h"

using namespace serializetest;

namespace
{
class BuildSettingsTest : public scenetest::ManagerTest
{
};

TEST_F(BuildSettingsTest, ScenesNameTheirFilesAndAreFoundWithoutCase)
{
    BuildSettings* settings = Produce<BuildSettings>();
    settings->scenes = {"Scenes/Menu.scene", "Scenes/Slope.scene", "Menu", "Scenes/Lift.v2.scene"};
    settings->AfterLoad(3);

    // Index 0 is "mainData" and index n is "level" followed by n - 1. Level names lose the folder
    // and only the last extension, so "Scenes/Lift.v2.scene" gives "Lift.v2". Indices outside the
    // list give empty strings.
    const struct
    {
        int index;
        const char* fileName;
        const char* levelName;
    } cases[] = {
        {0, "mainData", "Menu"}, {1, "level0", "Slope"}, {2, "level1", "Menu"},
        {3, "level2", "Lift.v2"}, {4, "", ""},          {-1, "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(settings->GetLevelFileName(c.index), c.fileName) << c.index;
        EXPECT_EQ(settings->GetLevelName(c.index), c.levelName) << c.index;
    }
    EXPECT_EQ(settings->GetLevelIndex("SLOPE"), 1);
    EXPECT_EQ(settings->GetLevelIndex("menu"), 0); // the first of two
    EXPECT_EQ(settings->GetLevelIndex("Other"), -1);
}

TEST_F(BuildSettingsTest, ABuildWithoutScenesHasOneEmptySceneInMainData)
{
    BuildSettings* settings = Produce<BuildSettings>();
    // Before AfterLoad there is no scene to search, so any name gives -1.
    EXPECT_EQ(settings->GetLevelIndex("anything"), -1);
    settings->AfterLoad(3);
    EXPECT_EQ(settings->GetLevelCount(), 1);
    EXPECT_EQ(settings->GetLevelFileName(0), "mainData");
    EXPECT_EQ(settings->GetLevelName(0), "");
    EXPECT_EQ(settings->m_Version, "1.6.0");
}

TEST_F(BuildSettingsTest, StoredSettingsRoundTripAndHashesAreLookedUp)
{
    BuildSettings* settings = Produce<BuildSettings>();
    settings->scenes = {"A.scene", "B.scene"};
    settings->preloadedPlugins = {"libsnow"};
    settings->hasClusterRendering = true;
    settings->m_Version = "5.1.3p2";
    // A negative key is included because lookup must not be limited to positive IDs.
    settings->runtimeClassHashes = {{-4, Hash128(9, 9)}, {4, Hash128(1, 2)}, {28, Hash128(3, 4)}};
    settings->scriptHashes = {{Hash128(1, 5), Hash128(7, 7)}, {Hash128(2, 0), Hash128(8, 8)}};
    settings->m_GraphicsAPIs = {8, 11};
    const Bytes bytes = WriteValue(*settings);

    BuildSettings* read = Produce<BuildSettings>();
    // The count read must equal the whole buffer, so a field left out or read at the wrong width
    // shows up here.
    EXPECT_EQ(ReadValue<false>(*read, bytes), bytes.size());
    read->AfterLoad(3);
    EXPECT_EQ(read->GetLevelFileName(1), "level0");
    EXPECT_EQ(read->preloadedPlugins, settings->preloadedPlugins);
    EXPECT_TRUE(read->hasClusterRendering);
    EXPECT_EQ(read->GetParsedVersion(), ParseVersionString("5.1.3p2"));
    EXPECT_EQ(read->m_GraphicsAPIs, settings->m_GraphicsAPIs);
    EXPECT_EQ(read->GetRuntimeClassHash(4), Hash128(1, 2));
    EXPECT_EQ(read->GetRuntimeClassHash(-4), Hash128(9, 9));
    // An unknown key yields a default Hash128 rather than an error.
    EXPECT_EQ(read->GetRuntimeClassHash(5), Hash128());
    EXPECT_EQ(read->GetScriptHash(Hash128(2, 0)), Hash128(8, 8));
    // Differs from the stored key (1, 5) only in its second half, so both halves must take part in
    // the comparison.
    EXPECT_EQ(read->GetScriptHash(Hash128(1, 6)), Hash128());

    // The same data read against its type tree.
    BuildSettings* safe = Produce<BuildSettings>();
    // The tree comes from the object that was written, so it describes the layout of these bytes.
    SafeReadValue(*safe, GenerateTree(*settings), bytes);
    EXPECT_EQ(safe->GetScriptHash(Hash128(1, 5)), Hash128(7, 7));
    EXPECT_EQ(safe->m_Version, "5.1.3p2");
}

TEST_F(BuildSettingsTest, TheTableSlotAnswersTheSettings)
{
    // The pointer form can be asked before the slot is filled; the reference form is used only
    // afterwards.
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
    BuildSettings* settings = Produce<BuildSettings>();
    SetManagerInTable(kBuildSettingsSlot, settings);
    EXPECT_EQ(&GetBuildSettings(), settings);
}
} // namespace
