// The stored form of the slope's components: their settings in field order
// after the behaviour's own fields; run-time state is not stored.
#include "SlopeTestSupport.h"
#include "serialize/TypeTree.h"
#include "serialize/ObjectImage.h"
#include <string>
#include <utility>

using namespace slopetest;

namespace
{
using SerializedFieldTest = SlopeTest;

// (name, type) of the fields after m_Name.
std::vector<std::pair<std::string, std::string>> ScriptFields(MonoBehaviour& behaviour)
{
    TypeTree tree;
    GenerateTypeTreeForObject(behaviour, tree, 0);
    std::vector<std::pair<std::string, std::string>> fields;
    bool after = false;
    for (TypeTreeCursor child = TypeTreeCursor(tree).FirstChild(); child.IsValid(); child = child.Next())
    {
        if (after)
            fields.emplace_back(child.Name(), child.Type());
        after = after || std::string(child.Name()) == "m_Name";
    }
    return fields;
}

template<class T>
MonoBehaviour* Behaviour(T* instance)
{
    return static_cast<MonoBehaviour*>(instance->m_CachedPtr);
}

using Fields = std::vector<std::pair<std::string, std::string>>;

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
    EXPECT_EQ(ScriptFields(*Behaviour(section)), (Fields{{"SlopeIndex", "int"}}));

    MotionBody* body = Script<MotionBody>(Track(NewGameObject("Body")));
    EXPECT_EQ(ScriptFields(*Behaviour(body)), (Fields{{"slopeIndex", "int"}, {"radius", "float"}}));
    EXPECT_EQ(body->radius, 0.5f);
}
} // namespace
