/*
 * Checks the table that maps manager slots to manager objects: which class each slot expects, how
 * empty slots are filled, and when slots are cleared. FillGlobalManagerSlots asks a finder for
 * each global manager and creates the missing ones from code, while AssignLoadedManagersToTable
 * places loaded scene managers. The tests read the outcome from the table, the log and the console
 * text.
 */
#include "ManagerTestSupport.h"
#include "scene/ClassRegistry.h"
#include "scene/DelayedCallManager.h"
#include "scene/LevelGameManager.h"
#include "scene/TimeManager.h"

using namespace scenetest;

namespace
{
class ManagerTableTest : public ManagerTest
{
};

TEST_F(ManagerTableTest, SlotsTakeTheClassIDsOfTheirClassNamesAndUnknownClassesStayEmpty)
{
    // A class ID of -1 marks a slot whose class name is not registered. Such a slot has nothing to
    // create, so it stays empty after both filling steps below.
    const struct
    {
        int slot;
        int classID;
    } cases[] = {
        {kPlayerSettingsSlot, 129}, {kTagManagerSlot, 78},        {kScriptingManagerSlot, 116},
        {kTimeManagerSlot, 5},      {kDelayedCallManagerSlot, 98}, {kBuildSettingsSlot, 141},
        {kResourceManagerSlot, 147}, {kRuntimeInitializeOnLoadManagerSlot, 300},
        {kCloudWebServicesManagerSlot, 301}, {kRenderSettingsSlot, 104}, {kHaloManagerSlot, 127},
        {kLightmapSettingsSlot, 157}, {kNavMeshAreasSlot, -1}, {kPhysics2DSettingsSlot, -1},
        {kSceneSettingsSlot, -1},   {kNavMeshSettingsSlot, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetManagerTable().classIDs[c.slot], c.classID) << GetManagerSlotClassName(c.slot);

    FillGlobalManagerSlots(nullptr, nullptr);
    AssignLoadedManagersToTable();
    for (int slot : {15, 16, 19, 23})
        EXPECT_FALSE(IsManagerSetInTable(slot)) << slot;
}

TEST_F(ManagerTableTest, DestroyingAManagerClearsItsSlots)
{
    TimeManager* time = Produce<TimeManager>();
    DelayedCallManager* calls = Produce<DelayedCallManager>();
    SetManagerInTable(kTimeManagerSlot, time);
    SetManagerInTable(kDelayedCallManagerSlot, calls);
    // A manager set in two slots leaves both.
    SetManagerInTable(kPlayerSettingsSlot, time);

    // Destroying one manager may clear only the slots that hold it, so the time manager is still
    // in place until its own turn, when both of its slots empty.
    Destroy(calls);
    EXPECT_EQ(GetManagerPtrFromTable(kDelayedCallManagerSlot), nullptr);
    EXPECT_EQ(GetManagerPtrFromTable(kTimeManagerSlot), time);
    Destroy(time);
    EXPECT_EQ(GetManagerPtrFromTable(kTimeManagerSlot), nullptr);
    EXPECT_EQ(GetManagerPtrFromTable(kPlayerSettingsSlot), nullptr);
}

// The finder answers one loaded time manager; every other global manager is
// created from code with the message naming its class ID.
Object* FindLoadedTimeManager(int classID, void* userData)
{
    // The user data carries the loaded manager. A null answer for any other class makes the filler
    // create that manager from code.
    return classID == ClassID::TimeManager ? static_cast<Object*>(userData) : nullptr;
}

TEST_F(ManagerTableTest, MissingGlobalManagersAreCreatedFromCodeWithTheirMessage)
{
    TimeManager* loaded = Produce<TimeManager>();
    FillGlobalManagerSlots(&FindLoadedTimeManager, loaded);

    EXPECT_EQ(GetManagerPtrFromTable(kTimeManagerSlot), loaded);
    const std::vector<std::string> console = TakeConsole();
    EXPECT_EQ(console.size(), 16u); // 19 global slots, two unregistered, one loaded
    EXPECT_NE(std::find(console.begin(), console.end(), "Loading manager failed, creating from code 141\n"), console.end());

    Object* settings = GetManagerPtrFromTable(kBuildSettingsSlot);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetClassID(), ClassID::BuildSettings);
    EXPECT_STREQ(settings->GetName(), "BuildSettings");
    // A manager created from code is a run-time object and so has a negative ID, unlike loaded
    // ones.
    EXPECT_LT(settings->GetInstanceID(), 0);
}

TEST_F(ManagerTableTest, ATimeManagerCreatedFromCodeHasItsDefaultStep)
{
    Object* created = CreateGameManagerFromCode(ClassID::TimeManager, true);
    ASSERT_NE(created, nullptr);
    EXPECT_FLOAT_EQ(static_cast<TimeManager*>(created)->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Loading manager failed, creating from code 5\n"});
    EXPECT_EQ(CreateGameManagerFromCode(ClassID::GameManager, false), nullptr); // abstract
}

TEST_F(ManagerTableTest, TheTableCheckRefusesMissingAndDuplicateGlobalManagers)
{
    FillGlobalManagerSlots(nullptr, nullptr);
    std::string error;
    CheckManagerTableAgainstLoadedObjects(error);
    EXPECT_EQ(error, "");
    EXPECT_NE(GetManagerPtrFromTable(kTimeManagerSlot), nullptr);
    EXPECT_EQ(GetManagerPtrFromTable(kRenderSettingsSlot), nullptr); // level slots: no message

    // This second time manager is not in the table; its mere existence makes the class ambiguous.
    // Destroying the build settings empties their slot, which gives the second fault.
    Produce<TimeManager>();
    DestroySingleObject(GetManagerPtrFromTable(kBuildSettingsSlot));
    CheckManagerTableAgainstLoadedObjects(error);
    EXPECT_EQ(error, " Too many instances of TimeManager Missing BuildSettings");
    // The check also clears the slot of a duplicated manager, although the object it held still
    // exists. Slots without a fault keep theirs.
    EXPECT_EQ(GetManagerPtrFromTable(kTimeManagerSlot), nullptr);
    EXPECT_EQ(GetManagerPtrFromTable(kBuildSettingsSlot), nullptr);
    EXPECT_NE(GetManagerPtrFromTable(kPlayerSettingsSlot), nullptr);
}

TEST_F(ManagerTableTest, SceneManagersAreAssignedAndDuplicatesReportedOnce)
{
    Object* a = ProduceObject(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = ProduceObject(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault);
    ClearLog();

    AssignLoadedManagersToTable();
    EXPECT_EQ(CountLog("Multiple managers are loaded of type: RenderSettings"), 1);
    // Of two candidates the one at the lower address is taken. Comparing pointers here keeps the
    // test independent of the order in which the allocator hands out memory.
    EXPECT_EQ(GetManagerPtrFromTable(kRenderSettingsSlot), std::min(a, b));
    ASSERT_NE(GetManagerPtrFromTable(kHaloManagerSlot), nullptr); // created from code
    for (const std::string& line : TakeConsole())
        EXPECT_EQ(line.find("Loading manager failed"), std::string::npos); // no message for scene managers

    std::vector<int> ids;
    CollectLevelGameManagerIDs(ids, true);
    // One ID comes from each filled level slot; the duplicate render settings are not among them.
    EXPECT_EQ(ids.size(), 3u);

    // Only objects held in level slots are destroyed. The global managers stay, and so does the
    // render settings object that lost the slot, because the table never referred to it.
    DestroyLevelGameManagers();
    for (int slot = kFirstLevelManagerSlot; slot < kManagerSlotCount; ++slot)
        EXPECT_FALSE(IsManagerSetInTable(slot)) << slot;
    EXPECT_TRUE(IsManagerSetInTable(kTimeManagerSlot));
    EXPECT_NE(FindObjectInInstanceIDMap(std::max(a, b)->GetInstanceID()), nullptr); // not in the table
}
} // namespace
