/*
 * Checks how the tag manager registers tags, layers and sorting layers when it reads stored
 * fields, and what it writes back. The fixture produces one manager per test and feeds it through
 * a FieldStoreTransfer, so a test chooses which fields exist and which version they claim. Lookups
 * by name and by number are checked separately, because a clash can leave the two directions
 * disagreeing. The captured log shows which clashes were reported.
 */
#include "SceneTestSupport.h"
#include "scene/TagManager.h"

using namespace scenetest;

namespace
{
class TagManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        m_Manager = Produce<TagManager>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without checking it.
        ASSERT_NE(m_Manager, nullptr);
    }

    // Stored data of the current version with the given fields.
    void Read(const std::vector<std::string>* tags, const std::vector<std::string>* layers,
              const std::vector<SortingLayerEntry>* sortingLayers, int version = 2)
    {
        FieldStoreTransfer reader(true);
        reader.m_StoredVersion = version;
        // A null list leaves its field out, which is not the same as storing an empty list: for an
        // absent field the reader leaves the manager's value untouched.
        if (tags != nullptr)
            reader.m_Fields["tags"] = *tags;
        if (layers != nullptr)
            reader.m_Fields["layers"] = *layers;
        if (sortingLayers != nullptr)
            reader.m_Fields["m_SortingLayers"] = *sortingLayers;
        ReadWith(reader);
    }

    void ReadWith(FieldStoreTransfer& reader)
    {
        // Drops earlier reports so that the log holds those of this read alone. A test that wants
        // the reports of one read must take them before the next.
        ClearLog();
        m_Manager->Transfer(reader);
    }

    int TagID(const std::string& name)
    {
        auto it = m_Manager->GetTagIDsByName().find(name);
        return it != m_Manager->GetTagIDsByName().end() ? it->second : -1;
    }
    // The marker tells an ID that is not registered from one registered with an empty name.
    std::string TagName(int id)
    {
        auto it = m_Manager->GetTagNamesByID().find(id);
        return it != m_Manager->GetTagNamesByID().end() ? it->second : "<none>";
    }

    // The layer numbers are used as indices without a range check, so count must be greater than
    // the highest number named: a count of 10 allows layers up to 9.
    static std::vector<std::string> Layers(std::initializer_list<std::pair<int, std::string>> named, size_t count = 32)
    {
        std::vector<std::string> layers(count);
        for (const auto& entry : named)
            layers[size_t(entry.first)] = entry.second;
        return layers;
    }

    TagManager* m_Manager = nullptr;
};

TEST_F(TagManagerTest, ReadRegistersTheBuiltInTagsAndLayers)
{
    // Never read: nothing registered.
    EXPECT_EQ(m_Manager->NameToLayer("Default"), -1);
    EXPECT_EQ(m_Manager->NameToLayer(""), -1);
    EXPECT_TRUE(m_Manager->GetSortingLayers().empty());

    Read(nullptr, nullptr, nullptr);
    EXPECT_TRUE(TakeLog().empty());
    const std::pair<int, const char*> tags[] = {{0, "Untagged"}, {1, "Respawn"},    {2, "Finish"},
                                                {3, "EditorOnly"}, {5, "MainCamera"}, {6, "Player"},
                                                {7, "GameController"}};
    for (const auto& tag : tags)
    {
        EXPECT_EQ(TagID(tag.second), tag.first);
        EXPECT_EQ(TagName(tag.first), tag.second);
    }
    // Seven entries match the table above, so no further tag, such as one with ID 4, was
    // registered.
    EXPECT_EQ(m_Manager->GetTagNamesByID().size(), 7u);

    const std::pair<int, const char*> layers[] = {
        {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (const auto& layer : layers)
    {
        EXPECT_EQ(m_Manager->NameToLayer(layer.second), layer.first);
        EXPECT_EQ(m_Manager->LayerToName(layer.first), layer.second);
    }
    for (int unnamed : {3, 6, 7, 8, 31})
        EXPECT_EQ(m_Manager->LayerToName(unnamed), "") << unnamed;

    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetSortingLayers()[0], (SortingLayerEntry{"Default", 0}));
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 0);
}

TEST_F(TagManagerTest, UserTagsNumberTheNonEmptyStoredNames)
{
    // IDs count up from 20000 over the names that are kept, not over list positions: "A" gets
    // 20000, the empty string uses no ID, and "B" gets 20001 although it is at index 2.
    const std::vector<std::string> tags{"A", "", "B"};
    Read(&tags, nullptr, nullptr);
    EXPECT_EQ(TagID("A"), 20000);
    EXPECT_EQ(TagID("B"), 20001);
    EXPECT_EQ(TagName(20001), "B");
    EXPECT_EQ(TagID(""), -1);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TagManagerTest, DuplicateTagsAreReportedAndTheFirstWins)
{
    // "Player" is already the built-in tag 6. The stored copy still takes ID 20000, so that ID
    // gives the name back, while looking up the name keeps giving 6.
    const std::vector<std::string> tags{"Player"};
    Read(&tags, nullptr, nullptr);
    const std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Default GameObject Tag: Player already registered");
    EXPECT_EQ(log[0].mode, 4);
    EXPECT_EQ(log[0].instanceID, m_Manager->GetInstanceID());
    EXPECT_EQ(TagID("Player"), 6);
    EXPECT_EQ(TagName(20000), "Player");

    // The opposite clash: the ID is taken but the name is new. ID 20000 keeps the name "Player",
    // yet "Other" is added to the name lookup and leads to 20000.
    m_Manager->RegisterTag(20000, "Other");
    EXPECT_EQ(CountLog("Default GameObject Tag for name: Other already registered"), 1);
    EXPECT_EQ(TagName(20000), "Player");
    EXPECT_EQ(TagID("Other"), 20000);
}

TEST_F(TagManagerTest, UserLayersAreNamedFromStoredData)
{
    // Three cases in one list: 3 lies among the built-in layers, so its stored name is ignored
    // without a report; 9 repeats the built-in name of layer 4 and is reported; 8 and 31 are the
    // ends of the user range.
    const std::vector<std::string> layers = Layers({{3, "Stored Three"}, {8, "Eight"}, {9, "Water"}, {31, "Last"}});
    Read(nullptr, &layers, nullptr);
    const std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Default GameObject BitMask: Water already registered");
    EXPECT_EQ(log[0].mode, 4);
    EXPECT_EQ(log[0].instanceID, m_Manager->GetInstanceID());

    // After the clash the name still finds layer 4, while layer 9 also shows it as its own name.
    // With 8 and 9 both named, the empty name then finds 10.
    EXPECT_EQ(m_Manager->NameToLayer("Water"), 4);
    EXPECT_EQ(m_Manager->LayerToName(9), "Water");
    EXPECT_EQ(m_Manager->NameToLayer("Eight"), 8);
    EXPECT_EQ(m_Manager->NameToLayer("Last"), 31);
    // Built-in layers keep their names.
    EXPECT_EQ(m_Manager->LayerToName(3), "");
    EXPECT_EQ(m_Manager->NameToLayer("Stored Three"), -1);
    // The empty name maps to the lowest unnamed user layer.
    EXPECT_EQ(m_Manager->NameToLayer(""), 10);

    // A layer that has a name keeps it.
    m_Manager->RegisterLayer(8, "Renamed");
    EXPECT_EQ(CountLog("Default GameObject BitMask for name: Renamed already registered"), 1);
    EXPECT_EQ(m_Manager->LayerToName(8), "Eight");
}

TEST_F(TagManagerTest, EmptyNameHasNoLayerWhenEveryUserLayerIsNamed)
{
    // User layers run from 8 to 31. Filling all 24 leaves no unnamed one for the empty name to
    // find, so the lookup gives -1.
    std::vector<std::string> layers(32);
    for (int i = 8; i < 32; ++i)
        layers[size_t(i)] = "Layer" + std::to_string(i);
    Read(nullptr, &layers, nullptr);
    EXPECT_EQ(m_Manager->NameToLayer(""), -1);
    EXPECT_EQ(m_Manager->NameToLayer("Layer17"), 17);
}

TEST_F(TagManagerTest, FewerThanThirtyTwoStoredLayersLeaveTheRestUnnamed)
{
    const std::vector<std::string> shortList = Layers({{8, "Eight"}, {9, "Nine"}}, 10);
    Read(nullptr, &shortList, nullptr);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(m_Manager->LayerToName(9), "Nine");
    for (int layer = 10; layer < 32; ++layer)
        EXPECT_EQ(m_Manager->LayerToName(layer), "") << layer;
    EXPECT_EQ(m_Manager->NameToLayer(""), 10);

    // An empty stored list also shows that a read starts over: the names of 8 and 9 from the read
    // before are gone, and the empty name falls back from 10 to 8.
    const std::vector<std::string> none;
    Read(nullptr, &none, nullptr);
    EXPECT_EQ(m_Manager->LayerToName(9), "");
    EXPECT_EQ(m_Manager->NameToLayer(""), 8);

    // More than 32: the extra entries name nothing.
    std::vector<std::string> longList = Layers({{31, "Last"}}, 40);
    // Index 35 is inside the 40 stored entries but past layer 31, so the name must not become
    // reachable.
    longList[35] = "Beyond";
    Read(nullptr, &longList, nullptr);
    EXPECT_EQ(m_Manager->NameToLayer("Last"), 31);
    EXPECT_EQ(m_Manager->NameToLayer("Beyond"), -1);
}

TEST_F(TagManagerTest, OutOfRangeLayersAreReportedEachTime)
{
    Read(nullptr, nullptr, nullptr);
    // 32 is the first number past the range and -1 the last before it. Repeating 32 shows that a
    // report is not suppressed after the first.
    for (int layer : {32, -1, 32})
    {
        EXPECT_EQ(m_Manager->LayerToName(layer), "");
    }
    const std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 3u);
    for (const LogEntry& entry : log)
    {
        EXPECT_EQ(entry.message, "Layer index out of bounds");
        EXPECT_EQ(entry.mode, 1);
        // These reports carry no object, unlike the duplicate-name reports, which carry the
        // manager's instance ID.
        EXPECT_EQ(entry.instanceID, 0);
    }
}

TEST_F(TagManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    // A value is the entry's index minus the index of the default entry, here 1: ID 7 at index 0
    // gives -1 and ID 9 at index 2 gives 1. An unknown ID gives 0, the same as the default layer.
    const std::vector<SortingLayerEntry> sorting{{"Back", 7}, {"Default", 0}, {"Front", 9}};
    Read(nullptr, nullptr, &sorting);
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(m_Manager->SortingLayerUniqueIDToValue(7), -1);
    EXPECT_EQ(m_Manager->SortingLayerUniqueIDToValue(0), 0);
    EXPECT_EQ(m_Manager->SortingLayerUniqueIDToValue(9), 1);
    EXPECT_EQ(m_Manager->SortingLayerUniqueIDToValue(12345), 0);

    // Without an entry of unique ID 0 a "Default" entry joins in front.
    const std::vector<SortingLayerEntry> noDefault{{"Back", 7}, {"Front", 9}};
    Read(nullptr, nullptr, &noDefault);
    EXPECT_EQ(m_Manager->GetSortingLayers(),
              (std::vector<SortingLayerEntry>{{"Default", 0}, {"Back", 7}, {"Front", 9}}));
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 0);
    // The added entry moves "Front" to index 2 and the default is now index 0, so the value is 2
    // where the list before gave 1.
    EXPECT_EQ(m_Manager->SortingLayerUniqueIDToValue(9), 2);
}

TEST_F(TagManagerTest, WriteAndReadRoundTripAndReadingTwiceEqualsOnce)
{
    const std::vector<std::string> tags{"Enemy", "Pickup"};
    const std::vector<std::string> layers = Layers({{8, "Terrain"}, {12, "Snow"}});
    const std::vector<SortingLayerEntry> sorting{{"Sky", 3}, {"Default", 0}};
    Read(&tags, &layers, &sorting);
    // The two IDs sit on either side of the limit for writing: a user tag with ID 30000 is still
    // written, one with 30001 is not.
    m_Manager->RegisterTag(30000, "LastWritten");
    m_Manager->RegisterTag(30001, "NotWritten");

    FieldStoreTransfer writer(false);
    m_Manager->Transfer(writer);
    EXPECT_EQ(writer.m_Order, (std::vector<std::string>{"tags", "layers", "m_SortingLayers"}));
    EXPECT_EQ(writer.m_MetaFlags["tags"], 0x800);
    EXPECT_EQ(writer.m_MetaFlags["layers"], 0x800);
    EXPECT_EQ(writer.m_MetaFlags["m_SortingLayers"], 0);
    EXPECT_EQ(writer.m_DeclaredVersion, 2);
    EXPECT_EQ(std::any_cast<std::vector<std::string>>(writer.m_Fields["tags"]),
              (std::vector<std::string>{"Enemy", "Pickup", "LastWritten"}));
    // The list is written in full, with the built-in names at their own indices, and reading it
    // back must not report those names as duplicates.
    const auto writtenLayers = std::any_cast<std::vector<std::string>>(writer.m_Fields["layers"]);
    ASSERT_EQ(writtenLayers.size(), 32u);
    EXPECT_EQ(writtenLayers[0], "Default");
    EXPECT_EQ(writtenLayers[12], "Snow");

    // The second pass reads into a manager that already holds the same data. Without a reset in
    // the read, every tag would clash with itself and the log would not be empty.
    for (int pass = 0; pass < 2; ++pass)
    {
        FieldStoreTransfer reader = writer.ToReader();
        ReadWith(reader);
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_EQ(TagID("Pickup"), 20001);
        // Only names are stored, not IDs, so the tag registered as 30000 comes back numbered by
        // its place: third in the list, 20002.
        EXPECT_EQ(TagID("LastWritten"), 20002);
        EXPECT_EQ(TagID("NotWritten"), -1);
        EXPECT_EQ(m_Manager->NameToLayer("Snow"), 12);
        EXPECT_EQ(m_Manager->NameToLayer("Water"), 4);
        EXPECT_EQ(m_Manager->GetSortingLayers(), sorting);
        EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 1);
        // Seven built-in tags and three read ones; a larger count would mean leftovers from an
        // earlier pass.
        EXPECT_EQ(m_Manager->GetTagNamesByID().size(), 10u);
    }
}

TEST_F(TagManagerTest, VersionOneDataNamesLayersByField)
{
    FieldStoreTransfer reader(true);
    reader.m_StoredVersion = 1;
    reader.m_Fields["Builtin Layer 3"] = std::string("Three");
    reader.m_Fields["Builtin Layer 4"] = std::string("NotWater");
    reader.m_Fields["User Layer 8"] = std::string("Eight");
    // Present but empty: layer 9 is registered without a name, so the empty name finds it. Layer 8
    // has a name and cannot be the match.
    reader.m_Fields["User Layer 9"] = std::string("");
    // Version 1 data does not use the list, so the name stored here for layer 10 must stay
    // unknown.
    reader.m_Fields["layers"] = Layers({{10, "Ignored"}});
    ReadWith(reader);

    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(m_Manager->NameToLayer("Eight"), 8);
    EXPECT_EQ(m_Manager->LayerToName(8), "Eight");
    EXPECT_EQ(m_Manager->LayerToName(3), "");
    // The stored name for layer 4 is dropped without a report, and the built-in one stays.
    EXPECT_EQ(m_Manager->LayerToName(4), "Water");
    EXPECT_EQ(m_Manager->NameToLayer("Ignored"), -1);
    // Only the user layers whose fields are present are registered.
    EXPECT_EQ(m_Manager->NameToLayer(""), 9);
    // No stored sorting layers: the single default entry of the reset.
    EXPECT_EQ(m_Manager->GetSortingLayers(), (std::vector<SortingLayerEntry>{{"Default", 0}}));
    // The prefix depends on the layer number: 7 is the last built-in layer, and the user fields
    // start at 8.
    EXPECT_EQ(GetVersion1LayerFieldName(7), "Builtin Layer 7");
    EXPECT_EQ(GetVersion1LayerFieldName(31), "User Layer 31");
}

TEST_F(TagManagerTest, IsIgnoredByTheUnusedAssetCollector)
{
    EXPECT_TRUE(m_Manager->IgnoreInGarbageTracking());
    EXPECT_EQ(m_Manager->GetClassID(), 78);
    EXPECT_TRUE(m_Manager->IsDerivedFromClassID(6));
}
} // namespace
