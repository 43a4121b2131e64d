// The stored form of the slope's components: their settings in field order
// after the behaviour's own fields; run-time state is not stored.
#include "SlopeTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include <utility>

using namespace slopetest;

namespace
{
using SerializedFieldTest = SlopeTest;

// Gives the engine-side behaviour behind a script instance, which is what ScriptFields reads. The
// static_cast does no run-time check, so m_CachedPtr must really hold a MonoBehaviour and must not
// be null: callers dereference the result at once.
template<class T>
MonoBehaviour* Behaviour(T* instance)
{
    return static_cast<MonoBehaviour*>(instance->m_CachedPtr);
}

using gametest::Fields;
using gametest::ScriptFields;

// Compares the whole list of name and type pairs in sequence, so a setting that is added, dropped,
// renamed, retyped or moved fails here. A change to the component's fields has to be made in this
// list too, at the same position.
TEST_F(SerializedFieldTest, SlopeSettingsInOrder)
{
    // Types are spelled as the stored form has them, not as C++ does: a reference to an engine
    // object is a PPtr with the class name after the dollar sign, and the list of templates is a
    // vector.
    const Fields expected = {{"SlopeIndex", "int"},         {"LeaderIndex", "int"},   {"StartHeight", "float"},
                             {"AheadUnits", "int"},         {"BehindUnits", "int"},   {"UnitLength", "float"},
                             {"EdgeLift", "float"},         {"SkirtOffset", "Vector2f"}, {"BaseOffset", "Vector2f"},
                             {"ChunkColumns", "int"},       {"MaxContacts", "int"},   {"EdgeMaterial", "PPtr<$Material>"},
                             {"SurfaceMaterial", "PPtr<$Material>"}, {"UvRepeat", "int"}, {"UvMiddle", "float"},
                             {"InitialTemplate", "PPtr<$SlopeTemplate>"}, {"Templates", "vector"}};
    EXPECT_EQ(ScriptFields(*Behaviour(m_Slope)), expected);
}

TEST_F(SerializedFieldTest, ColliderSectionAndBodySettingsInOrder)
{
    // No points are needed, as only the field list is read; localPoints is listed as a vector even
    // with none in it.
    SlopeCollider* collider = AddCollider({});
    // Flags such as cornerContacts and splitOnBreak are stored as UInt8, and the layer mask as a
    // BitField. The collider spells slopeIndex with a small first letter where the section has
    // SlopeIndex; names are compared exactly, so the two are not interchangeable.
    const Fields colliderFields = {{"slopeIndex", "int"},        {"surfaceKind", "int"},      {"layerMask", "BitField"},
                                   {"localPoints", "vector"},    {"cornerContacts", "UInt8"},  {"extraBounce", "float"},
                                   {"extraSlideBoost", "float"}, {"minSpeed", "float"},       {"breakSpeed", "float"},
                                   {"hitEffect", "PPtr<$GameObject>"}, {"gap", "float"},       {"splitOnBreak", "UInt8"},
                                   {"isSurface", "UInt8"},        {"colliderId", "string"}};
    EXPECT_EQ(ScriptFields(*Behaviour(collider)), colliderFields);

    SlopeSection* section = AddSection(0.0f, 2, 1.0f, 0.0f);
    const Fields sectionFields = {
        {"SlopeIndex", "int"},       {"Step", "float"},          {"LipHeight", "float"},     {"MinMound", "float"},
        {"MaxMound", "float"},       {"PlannedSteps", "int"},    {"StartSteps", "int"},      {"RiseSteps", "int"},
        {"EndSteps", "int"},         {"FallSteps", "int"},       {"SteepFallSteps", "int"},  {"ClearanceIndex", "int"},
        {"MoundBulge", "float"},     {"Depth", "float"},         {"WobbleHeight", "float"},  {"WobblePeriod", "float"},
        {"FaceSetback", "float"},    {"FaceDrop", "float"},      {"RimDepth", "float"},      {"SteepAngle", "float"},
        {"FaceMaterial", "PPtr<$Material>"}, {"RimMaterial", "PPtr<$Material>"}, {"MoundMaterial", "PPtr<$Material>"},
        {"LipMaterial", "PPtr<$Material>"}, {"FaceUvLength", "int"}, {"RimUvTile", "int"}, {"MoundUvTile", "int"},
        {"LipUvTile", "int"},        {"GroundScenery", "PPtr<$PlacementRule>"}, {"UndersideScenery", "PPtr<$PlacementRule>"}};
    EXPECT_EQ(ScriptFields(*Behaviour(section)), sectionFields);

    MotionBody* body = Script<MotionBody>(Track(NewGameObject("Body")));
    const Fields bodyFields = {{"slopeIndex", "int"},     {"radius", "float"},          {"velocity", "Vector3f"},
                               {"gravity", "float"},      {"maxSpeed", "float"},        {"bounce", "float"},
                               {"slideBoost", "float"},   {"groundStick", "float"},     {"drag", "float"},
                               {"groundGraceTime", "float"}, {"maxContactsPerStep", "int"}};
    EXPECT_EQ(ScriptFields(*Behaviour(body)), bodyFields);
    EXPECT_EQ(body->radius, 0.5f);
}
TEST_F(SerializedFieldTest, TemplateRuleAndPlacerSettingsInOrder)
{
    SlopeTemplate* shape = Template("stored");
    const Fields templateFields = {{"Id", "string"},          {"Weight", "int"},        {"MinDistance", "float"},
                                   {"MinRun", "float"},       {"MinSteps", "int"},      {"MaxSteps", "int"},
                                   {"MinAmplitude", "float"}, {"MaxAmplitude", "float"}, {"SpanDegrees", "float"},
                                   {"StartDegrees", "float"}, {"PropRule", "PPtr<$PlacementRule>"}, {"PropFlags", "int"},
                                   {"ReserveClearance", "UInt8"}, {"GoalFlags", "int"}};
    EXPECT_EQ(ScriptFields(*Behaviour(shape)), templateFields);

    PlacementRule* rule = Script<PlacementRule>(Track(NewGameObject("Rule")));
    const Fields ruleFields = {{"Prefabs", "vector"},        {"MaxLive", "int"},         {"MinX", "int"},
                               {"ExcludedTemplates", "vector"}, {"ExclusionLength", "int"}, {"SpaceBefore", "int"},
                               {"Length", "int"},            {"MinGap", "float"},        {"MaxGap", "float"},
                               {"Clustered", "UInt8"},       {"ClusterChance", "float"}, {"MinAngle", "float"},
                               {"MaxAngle", "float"},        {"AlignToSurface", "UInt8"}, {"HeightOffset", "float"},
                               {"HeightJitter", "float"},    {"AvoidSectionEdges", "UInt8"}, {"DespawnBehind", "int"},
                               {"DespawnAhead", "int"},      {"GoalFlags", "int"}};
    EXPECT_EQ(ScriptFields(*Behaviour(rule)), ruleFields);
    EXPECT_EQ(rule->MaxLive, 10);
    EXPECT_EQ(rule->DespawnAhead, 400);
    EXPECT_TRUE(rule->AlignToSurface);
    EXPECT_EQ(shape->PropFlags, -1);
    // The tests below that build ground from a template set MinRun to 0 first; a template left as
    // constructed would go in with 1000.
    EXPECT_EQ(shape->MinRun, 1000.0f);
}
} // namespace

namespace
{
// The slope's counts as a level stores them size its scratch records and its
// chunk pool, and its indices name slopes' slots: one they cannot be sized
// or indexed with is named once and takes its default, so that a contact
// query always has a record to fill and the slot exists.
TEST_F(SerializedFieldTest, StoredCountsThatCannotSizeTheSlopeTakeTheirDefaultsAndAreNamed)
{
    // One stored value and what the awake makes of it. Both counts are checked whichever field is
    // damaged, which shows that a repair leaves the other sizes alone.
    struct Case
    {
        const char* name;
        // Runs while the slope's object is still inactive, so the value is in place before the
        // awake, as loaded data would be.
        std::function<void(Slope*)> damage;
        int32_t records;   // contact scratch records after the awake
        int32_t chunks;    // pooled chunks after the awake
        const char* line;  // none when kept
    };
    // The chunk count is a whole division: 100 units ahead and 50 behind with 20 columns a chunk
    // give 150 / 20 = 7. No units behind gives 100 / 20 = 5, 1000 ahead gives 1050 / 20 = 52, and
    // 150 columns a chunk gives 1. With both unit counts 0 the lower bound for AheadUnits becomes
    // 1, and its default of 100 alone gives 5. A change to these defaults moves the expected
    // numbers and the bounds in the messages.
    const std::vector<Case> cases = {
        {"no contact records", [](Slope* s) { s->MaxContacts = 0; }, 4, 7,
         "A value read in field MaxContacts is damaged: the value 0, which is none of its values 1 to 256: it reads as 4"},
        {"a negative count", [](Slope* s) { s->MaxContacts = -1; }, 4, 7,
         "A value read in field MaxContacts is damaged: the value -1, which is none of its values 1 to 256: it reads as "
         "4"},
        {"the least count", [](Slope* s) { s->MaxContacts = INT32_MIN; }, 4, 7,
         "A value read in field MaxContacts is damaged: the value -2147483648, which is none of its values 1 to 256: it "
         "reads as 4"},
        {"the most count", [](Slope* s) { s->MaxContacts = INT32_MAX; }, 4, 7,
         "A value read in field MaxContacts is damaged: the value 2147483647, which is none of its values 1 to 256: it "
         "reads as 4"},
        {"one record", [](Slope* s) { s->MaxContacts = 1; }, 1, 7, nullptr},
        {"units ahead whose sum with those behind overflows", [](Slope* s) { s->AheadUnits = INT32_MAX; }, 4, 7,
         "A value read in field AheadUnits is damaged: the value 2147483647, which is none of its values 0 to 1000: it "
         "reads as 100"},
        {"no units behind", [](Slope* s) { s->BehindUnits = 0; }, 4, 5, nullptr},
        // The slope's leader indexes the slopes' four slots, as its own
        // slot does (the damaged-data player tests show that one).
        {"a leader past the last slot", [](Slope* s) { s->LeaderIndex = 4; }, 4, 7,
         "A value read in field LeaderIndex is damaged: the value 4, which is none of its values 0 to 3: it reads as 1"},
        {"the last slot", [](Slope* s) { s->SlopeIndex = 3; }, 4, 7, nullptr},
        {"a start height past any coordinate", [](Slope* s) { s->StartHeight = 3e38f; }, 4, 7,
         "A value read in field StartHeight is damaged: the value 3e+38, which the maths it feeds cannot use: it reads "
         "as 0"},
        {"an edge lift that is not a number", [](Slope* s) { s->EdgeLift = std::nanf(""); }, 4, 7,
         "A value read in field EdgeLift is damaged: the value nan, which the maths it feeds cannot use: it reads as "
         "0.1"},
        {"a start height far down", [](Slope* s) { s->StartHeight = -1e6f; }, 4, 7, nullptr},
        {"chunks of more columns than any scene", [](Slope* s) { s->ChunkColumns = INT32_MAX; }, 4, 7,
         "A value read in field ChunkColumns is damaged: the value 2147483647, which is none of its values 1 to 150: "
         "it reads as 20"},
        // What the pool and its chunks cost is bounded beside the fields: ten
        // times the units the game keeps, a thousand columns a chunk, and a
        // chunk at least in the pool.
        {"units ahead that would pool thousands of chunks", [](Slope* s) { s->AheadUnits = 999999; }, 4, 7,
         "A value read in field AheadUnits is damaged: the value 999999, which is none of its values 0 to 1000: it "
         "reads as 100"},
        {"the most units ahead", [](Slope* s) { s->AheadUnits = 1000; }, 4, 52, nullptr},
        {"no units at all", [](Slope* s) { s->AheadUnits = s->BehindUnits = 0; }, 4, 5,
         "A value read in field AheadUnits is damaged: the value 0, which is none of its values 1 to 1000: it reads as "
         "100"},
        {"chunks of no column", [](Slope* s) { s->ChunkColumns = 0; }, 4, 7,
         "A value read in field ChunkColumns is damaged: the value 0, which is none of its values 1 to 150: it reads "
         "as 20"},
        {"chunks of more columns than the pool holds", [](Slope* s) { s->ChunkColumns = 151; }, 4, 7,
         "A value read in field ChunkColumns is damaged: the value 151, which is none of its values 1 to 150: it reads "
         "as 20"},
        {"one chunk of the whole pool", [](Slope* s) { s->ChunkColumns = 150; }, 4, 1, nullptr},
        {"chunks of more columns than any frame makes",
         [](Slope* s) {
             // With 1000 units ahead the pool holds 1050 columns, so the cap of 1000 becomes the
             // bound in place of the pool's size, which set the 150 in the rows above. Compared
             // with the pool's size alone, 1001 would pass.
             s->AheadUnits = 1000;
             s->ChunkColumns = 1001;
         },
         4, 52,
         "A value read in field ChunkColumns is damaged: the value 1001, which is none of its values 1 to 1000: it "
         "reads as 20"},
        {"samples of no length", [](Slope* s) { s->UnitLength = 0.0f; }, 4, 7,
         "A value read in field UnitLength is damaged: the value 0, which is none of its values 0.01 to 100: it reads "
         "as 1"},
        {"samples of a millionth", [](Slope* s) { s->UnitLength = 1e-6f; }, 4, 7,
         "A value read in field UnitLength is damaged: the value 1e-06, which is none of its values 0.01 to 100: it "
         "reads as 1"},
        {"samples past any view", [](Slope* s) { s->UnitLength = 3e38f; }, 4, 7,
         "A value read in field UnitLength is damaged: the value 3e+38, which is none of its values 0.01 to 100: it "
         "reads as 1"},
        {"samples of no number", [](Slope* s) { s->UnitLength = std::nanf(""); }, 4, 7,
         "A value read in field UnitLength is damaged: the value nan, which is none of its values 0.01 to 100: it "
         "reads as 1"},
        {"the shortest samples", [](Slope* s) { s->UnitLength = 0.01f; }, 4, 7, nullptr},
        {"the longest samples", [](Slope* s) { s->UnitLength = 100.0f; }, 4, 7, nullptr},
    };
    // The overflow row needs AheadUnits judged before it is added to BehindUnits: 2147483647 + 50
    // does not fit an int32_t, and signed overflow is undefined in C++. Judged first, it reads as
    // 100 and the sum is 150.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quarn::GameObject& object = Track(NewGameObject("Damaged slope"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        // A script added to an inactive object does not wake yet, which leaves time to write the
        // settings. On an active object the awake would size the records and the pool from the
        // undamaged defaults.
        wrapper->SetActive(false);
        Slope* slope = Script<Slope>(object);
        // Slot 0 is held by the fixture's own slope. The damage runs after this line, so the row
        // for the last slot can replace the index; the 1 that the leader row reads as is this same
        // slot.
        slope->SlopeIndex = 1;
        c.damage(slope);
        // Cleared after the set-up and right before the awake, so that the count of lines below
        // covers the awake alone.
        scenetest::ClearLog();
        wrapper->SetActive(true);
        ASSERT_NE(slope->Contacts, nullptr);
        EXPECT_EQ(slope->Contacts->Length(), c.records);
        EXPECT_EQ(ListCount(slope->ChunkPool), c.chunks);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // Exactly one line for a damaged value and none for a kept one, so a value named twice
        // fails just as one not named does. The check is fatal because log[0] is read next.
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
            EXPECT_EQ(log[0].message, c.line);
        // Destroyed inside the loop so that the slope of one row is gone before the next one wakes
        // under the same index.
        DestroyNow(object);
    }
}
} // namespace

namespace
{
// A behaviour's stored slot index is asked where the behaviour uses it, once
// the level's slopes have woken: an index naming a slot no slope fills (or
// none of the slots) is named once with the field and reads as the filled
// slot, so that the behaviour finds a slope; with no slope woken nothing is
// blamed.
TEST_F(SerializedFieldTest, SlotIndicesNamingNoFilledSlotAreNamedOnceAndReadAsAFilledSlot)
{
    // The fixture's slope fills slot 0 and no other slot is filled, so 0 is the only index kept. 1
    // and 3 lie in the range but name empty slots, while -1 and 2147483647 lie outside it; the
    // messages tell the two kinds apart.
    const struct
    {
        int32_t index;
        const char* line; // none when kept
    } cases[] = {
        {0, nullptr},
        {1, "A value read in field SlopeIndex is damaged: the value 1, which names slot 1 of the slopes, which no slope "
            "of the level fills: it reads as 0"},
        {3, "A value read in field SlopeIndex is damaged: the value 3, which names slot 3 of the slopes, which no slope "
            "of the level fills: it reads as 0"},
        {-1, "A value read in field SlopeIndex is damaged: the value -1, which names none of the slopes' slots 0 to 3: "
             "it reads as 0"},
        {INT32_MAX, "A value read in field SlopeIndex is damaged: the value 2147483647, which names none of the slopes' "
                    "slots 0 to 3: it reads as 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        SlopeTemplate* owner = Template("owner");
        int32_t index = c.index;
        scenetest::ClearLog();
        // StoredSlope takes the index by reference and writes the repaired value back. That is why
        // the second call adds no line: it is handed 0, which names a filled slot.
        EXPECT_EQ(Slope::StoredSlope(owner, "SlopeIndex", index), m_Slope);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(Slope::StoredSlope(owner, "SlopeIndex", index), m_Slope) << "asked again";
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(log[0].message, c.line);
        }
    }

    // Before any slope wakes, an index in the slots names nothing yet.
    Slope::StaticConstructor();
    // With the slots emptied, 2 cannot be told from the slot of a slope that is yet to wake. The
    // call returns null and leaves the 2 as stored; replacing it now would lose the right slot if
    // that slope woke later.
    int32_t early = 2;
    EXPECT_EQ(Slope::StoredSlope(Template("early"), "SlopeIndex", early), nullptr);
    EXPECT_EQ(early, 2);
    // The last row above logged a line and nothing clears the log in between, so this also relies
    // on TakeLog emptying it.
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

// The slopes themselves: a leader's slot that no slope fills reads as the
// slope's own (it leads itself and builds its ground), and a level whose
// only slope woke outside the main slot moves it there, named once, so that
// whatever asks the main slope finds it.
TEST_F(SerializedFieldTest, ASlopesLeaderOrOwnSlotThatLeavesASlotEmptyIsNamedAndTheGroundIsBuilt)
{
    SlopeTemplate* shape = Template("flat");
    shape->MinRun = 0.0f;
    AddMainCamera(25.5f, 10.0f);
    m_Slope->InitialTemplate = shape;
    // 2 lies within 0 to 3, so it is not the kind of value a slope names as it wakes. Whether slot
    // 2 is filled is known only once the level's slopes have woken, so the line is expected from
    // Rebuild.
    m_Slope->LeaderIndex = 2;
    scenetest::ClearLog();
    m_Slope->Rebuild();
    EXPECT_EQ(m_Slope->LeaderIndex, 0);
    EXPECT_EQ(ListCount(m_Slope->Chunks), 7) << "the slope leads itself";
    std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "A value read in field LeaderIndex is damaged: the value 2, which names slot 2 of the "
                              "slopes, which no slope of the level fills: it reads as 0");

    // The only slope woke in slot 2.
    Slope::StaticConstructor();
    // The first slope's object is still alive but no longer sits in a slot, so the new slope is
    // the only one that lookups can find.
    Quarn::GameObject& object = Track(NewGameObject("Slope of slot 2"));
    QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
    wrapper->SetActive(false);
    Slope* moved = Script<Slope>(object);
    moved->SlopeIndex = 2;
    // Names the main slot, which is empty until the slope is moved there. After the move it names
    // the slope itself and needs no repair, so the single line expected below is the one for
    // SlopeIndex.
    moved->LeaderIndex = 0;
    moved->InitialTemplate = shape;
    wrapper->SetActive(true);
    // Waking files the slope under its stored index and does not move it; the move to slot 0 comes
    // with Rebuild.
    ASSERT_EQ(Slope::GetSlope(2), moved);
    ASSERT_EQ(Slope::GetSlope(0), nullptr);
    scenetest::ClearLog();
    moved->Rebuild();
    EXPECT_EQ(Slope::GetSlope(0), moved);
    EXPECT_EQ(Slope::GetSlope(2), nullptr);
    EXPECT_EQ(moved->SlopeIndex, 0);
    EXPECT_EQ(ListCount(moved->Chunks), 7) << "it leads itself from the main slot";
    // Asked again after Rebuild has filled slot 0, this must not name the index a second time: the
    // log below still holds one line.
    Slope::FillMainSlot();
    log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "A value read in field SlopeIndex is damaged: the value 2, which leaves the main slope's "
                              "slot 0 empty (no slope of the level fills it): it reads as 0");
}

// A template's stored sizes are checked as a slope takes it up (a world's
// templates are assets no scene wakes): a segment of MinSteps to MaxSteps
// samples, at least one and at most a thousand, and up to a thousand copies
// of it in the bag. A value past them is named once and reads as the
// default.
TEST_F(SerializedFieldTest, TemplateSizesPastWhatASlopeMakesAreNamedOnceAsTheSlopeTakesTheTemplateUp)
{
    const struct
    {
        const char* name;
        std::function<void(SlopeTemplate*)> damage;
        // What the template itself holds after the Rebuild, as repairs are written into it. The
        // lower bound for MaxSteps is the template's own MinSteps: with that at 10, a MaxSteps of
        // 9 is refused and reads as 40. Only the damaged field changes; the others keep 10, 40 or
        // 1.
        int32_t minSteps, maxSteps, weight; // read
        const char* line;                   // none when kept
    } cases[] = {
        {"no steps", [](SlopeTemplate* t) { t->MinSteps = 0; }, 10, 40, 1,
         "A value read in field MinSteps is damaged: the value 0, which is none of its values 1 to 1000: it reads as 10"},
        {"a segment longer than any leader answers", [](SlopeTemplate* t) { t->MaxSteps = 100000; }, 10, 40, 1,
         "A value read in field MaxSteps is damaged: the value 100000, which is none of its values 10 to 1000: it reads "
         "as 40"},
        {"fewer steps at most than at least", [](SlopeTemplate* t) { t->MaxSteps = 9; }, 10, 40, 1,
         "A value read in field MaxSteps is damaged: the value 9, which is none of its values 10 to 1000: it reads as "
         "40"},
        {"a bag of more copies than any draw", [](SlopeTemplate* t) { t->Weight = 100000; }, 10, 40, 1,
         "A value read in field Weight is damaged: the value 100000, which is none of its values 0 to 1000: it reads as "
         "1"},
        {"a negative weight", [](SlopeTemplate* t) { t->Weight = -1; }, 10, 40, 1,
         "A value read in field Weight is damaged: the value -1, which is none of its values 0 to 1000: it reads as 1"},
        {"the longest segments", [](SlopeTemplate* t) { t->MaxSteps = 1000; }, 10, 1000, 1, nullptr},
        {"the most copies", [](SlopeTemplate* t) { t->Weight = 1000; }, 10, 40, 1000, nullptr},
    };
    AddMainCamera(25.5f, 10.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new template for each row, because repairs are written into the template and a reused
        // one would carry over the values of the row before.
        SlopeTemplate* shape = Template(c.name);
        shape->MinRun = 0.0f;
        c.damage(shape);
        // Handed to the slope after it woke, as a world hands its templates.
        m_Slope->OnDisable();
        m_Slope->InitialTemplate = shape;
        // The same template is both the initial one and the only entry in the list, so the slope
        // can meet it more than once in a Rebuild. It is still named just once, since the first
        // check leaves a value that is in range.
        m_Slope->Templates = mrt::ArrayNewOf<SlopeTemplate*>(mrt::GetClass<SlopeTemplate>(), 1);
        m_Slope->Templates->Items()[0] = shape;
        scenetest::ClearLog();
        m_Slope->Rebuild();
        EXPECT_EQ(shape->MinSteps, c.minSteps);
        EXPECT_EQ(shape->MaxSteps, c.maxSteps);
        EXPECT_EQ(shape->Weight, c.weight);
        // The ground comes to the usual 150 / 20 = 7 chunks whatever the template's sizes, even
        // with segments of up to 1000 steps.
        EXPECT_EQ(ListCount(m_Slope->Chunks), 7);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u) << "named once however many segments it shaped";
        if (c.line != nullptr)
        {
            EXPECT_EQ(log[0].message, c.line);
        }
    }
}
} // namespace
