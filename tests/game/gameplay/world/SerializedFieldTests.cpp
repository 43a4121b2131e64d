// The stored form of the world's components: their settings in field order
// after the behaviour's own fields; run-time state is not stored. Lists of
// records are stored under their record type, which needs the records to be
// serializable.
#include "SpawnerTestSupport.h"
#include "game/gameplay/world/AmbientSpawner.h"
#include "game/gameplay/world/ClearanceMarker.h"
#include "game/gameplay/world/CoinTrailSpawner.h"
#include "game/gameplay/world/ItemGate.h"
#include "game/gameplay/world/PropSpawnPoint.h"
#include "game/gameplay/world/RowPlacer.h"
#include "game/gameplay/world/SlopeScatter.h"
#include "game/services/AchievementConditions.h"
#include "game/services/ItemKinds.h"

namespace spawnertest
{
namespace
{
// Reads the stored fields of a world component back as a list of names and compares that list,
// order included, with the expected one. StoredNames turns each field into a string whose suffix
// shows how it is stored, and the test calls it once per component type on a fresh instance.
// Renaming, adding, removing or reordering a stored setting therefore fails the matching line.
template<class T>
std::vector<std::string> StoredNames(T* component)
{
    std::vector<std::string> names;
    // m_CachedPtr leads from the script-side wrapper to the native behaviour, whose fields are the
    // ones listed.
    for (const auto& [name, type] : gametest::ScriptFields(*static_cast<MonoBehaviour*>(component->m_CachedPtr)))
    {
        // Only these four record types get a type suffix. A field of another record type comes out
        // as its bare name, so a new record has to be added here before a test can check its type.
        const bool record = type == "ViewSpawnerEntry" || type == "ScheduleStage" || type == "WeightedRule" ||
                            type == "ScrollBand";
        // A field Prefabs of type "vector" becomes "Prefabs[]", Stages of type ScheduleStage
        // becomes "Stages:ScheduleStage", and a plain Chance stays "Chance".
        names.push_back(type == "vector" ? name + "[]" : record ? name + ":" + type : name);
    }
    return names;
}

using Names = std::vector<std::string>;
} // namespace

TEST_F(SpawnerTest, WorldComponentsStoreTheirSettingsInOrder)
{
    // The argument is a typed null pointer that only carries T and is never dereferenced; Add
    // creates the real instance.
    auto inactive = [&](auto* typeTag) {
        using T = std::remove_pointer_t<decltype(typeTag)>;
        return Add<T>("Stored", nullptr, false);
    };
    EXPECT_EQ(StoredNames(inactive((ViewSpawner*)nullptr)),
              (Names{"Entries:ViewSpawnerEntry", "SpawnAhead", "DespawnDistance", "HeightOffset", "DepthOffset"}));
    EXPECT_EQ(StoredNames(inactive((PropScheduler*)nullptr)), (Names{"Rule", "Stages:ScheduleStage"}));
    EXPECT_EQ(StoredNames(inactive((PropSpawnPoint*)nullptr)), (Names{"Rules:WeightedRule", "SkipFlags"}));
    EXPECT_EQ(StoredNames(inactive((ClearanceMarker*)nullptr)), (Names{"Length"}));
    // A component without settings of its own has to give an empty list, so the behaviour's own
    // fields must not show up in the names.
    EXPECT_EQ(StoredNames(inactive((EmptyMarker*)nullptr)), (Names{}));
    EXPECT_EQ(StoredNames(inactive((CoinTrailSpawner*)nullptr)),
              (Names{"CoinPrefab", "Capacity", "DespawnDistance", "Lead", "Horizon", "ShortGapChance", "ShortGap",
                     "MinJump", "MaxJump", "MinRise", "MaxRise", "SlopeIndex", "HoverHeight"}));
    EXPECT_EQ(StoredNames(inactive((RowPlacer*)nullptr)), (Names{"Rule", "Flags", "SlopeIndex", "MaxCount"}));
    EXPECT_EQ(StoredNames(inactive((PropRow*)nullptr)), (Names{"Rule", "Flags", "Length", "Chance"}));
    EXPECT_EQ(StoredNames(inactive((SlopeScatter*)nullptr)),
              (Names{"SlopeIndex", "Prefabs[]", "MaxCount", "DespawnBehind", "AheadMin", "AheadMax", "MinStep", "MaxStep",
                     "MinAngle", "MaxAngle", "AlignToSurface", "HeightOffset"}));
    EXPECT_EQ(StoredNames(inactive((AmbientSpawner*)nullptr)),
              (Names{"Prefabs[]", "MaxCount", "DespawnDistance", "MinOffset", "MaxOffset", "MinStep", "MaxStep"}));
    EXPECT_EQ(StoredNames(inactive((ItemGate*)nullptr)), (Names{"Item", "Chance", "Shown", "Alternative"}));
    EXPECT_EQ(StoredNames(inactive((BackgroundRig*)nullptr)), (Names{"HeightFactor", "Parallax", "Bands:ScrollBand", "Layers[]"}));
    EXPECT_EQ(StoredNames(inactive((RankAchievement*)nullptr)), (Names{"Id", "Threshold"}));
    EXPECT_EQ(StoredNames(inactive((ItemGroupAchievement*)nullptr)), (Names{"Id", "GroupName"}));
    EXPECT_EQ(StoredNames(inactive((ItemSeenAchievement*)nullptr)), (Names{"Id", "GroupName"}));
    const Names spawnerItem = StoredNames(inactive((SpawnerItem*)nullptr));
    // back() on an empty vector is undefined, so the test stops here if nothing is stored.
    ASSERT_FALSE(spawnerItem.empty());
    // Only the last name is fixed for this type; the fields before it may change without failing
    // the test.
    EXPECT_EQ(spawnerItem.back(), "Prefab");
}
} // namespace spawnertest
