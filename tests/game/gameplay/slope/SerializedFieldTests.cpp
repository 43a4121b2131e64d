// The stored form of the slope's components: their settings in field order
// after the behaviour's own fields; run-time state is not stored.
#include "SlopeTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include <string>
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
