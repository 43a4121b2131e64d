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

template<class T>
MonoBehaviour* Behaviour(T* instance)
{
    return static_cast<MonoBehaviour*>(instance->m_CachedPtr);
}

using gametest::Fields;
using gametest::ScriptFields;

TEST_F(SerializedFieldTest, SlopeSettingsInOrder)
{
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
    SlopeCollider* collider = AddCollider({});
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
    struct Case
    {
        const char* name;
        std::function<void(Slope*)> damage;
        int32_t records;   // contact scratch records after the awake
        int32_t chunks;    // pooled chunks after the awake
        const char* line;  // none when kept
    };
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
         "A value read in field AheadUnits is damaged: the value 2147483647, which is none of its values 0 to 1048576: "
         "it reads as 100"},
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
         "A value read in field ChunkColumns is damaged: the value 2147483647, which is none of its values 0 to "
         "1048576: it reads as 20"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quarn::GameObject& object = Track(NewGameObject("Damaged slope"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        Slope* slope = Script<Slope>(object);
        slope->SlopeIndex = 1;
        c.damage(slope);
        scenetest::ClearLog();
        wrapper->SetActive(true);
        ASSERT_NE(slope->Contacts, nullptr);
        EXPECT_EQ(slope->Contacts->Length(), c.records);
        EXPECT_EQ(ListCount(slope->ChunkPool), c.chunks);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
            EXPECT_EQ(log[0].message, c.line);
        DestroyNow(object);
    }
}
} // namespace
