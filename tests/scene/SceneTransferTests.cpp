#include "SceneGraphTestSupport.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include <gtest/gtest.h>

using namespace scenetest;

// The scene graph's classes go through the real serialization back ends.
class SceneTransferTest : public SceneGraphTest {};

TEST_F(SceneTransferTest, TransformRoundTripsThroughAnObjectImage)
{
    Quarn::GameObject* go = MakeGameObject("Mover");
    Transform* t = T(go);
    const Vector3f position(1.5f, -2.0f, 3.25f);
    const Quaternionf rotation(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    const Vector3f scale(2.0f, 2.0f, 0.5f);
    t->SetLocalPositionRotationScale(position, rotation, scale);

    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*t, image, 0x4000);
    EXPECT_FALSE(image.empty());

    t->SetLocalPositionRotationScale(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    ReadObjectFromMemory(*t, image, 0x4000);
    EXPECT_TRUE(Near(t->GetLocalPosition(), position));
    EXPECT_TRUE(NearRotation(t->GetLocalRotation(), rotation));
    EXPECT_TRUE(Near(t->GetLocalScale(), scale));
}

TEST_F(SceneTransferTest, TypeTreesNameTheSerializedFields)
{
    Quarn::GameObject* go = MakeGameObject("Named");
    TypeTree transformTree;
    GenerateTypeTreeForObject(*T(go), transformTree, 0);
    TypeTree gameObjectTree;
    GenerateTypeTreeForObject(*go, gameObjectTree, 0);

    std::vector<char> buffer(16384);
    transformTree.Dump(buffer.data(), buffer.size());
    const std::string transformDump = buffer.data();
    for (const char* field : {"Transform Base", "m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale",
                              "m_Children", "m_Father"})
        EXPECT_NE(transformDump.find(field), std::string::npos) << field;

    gameObjectTree.Dump(buffer.data(), buffer.size());
    const std::string gameObjectDump = buffer.data();
    for (const char* field : {"GameObject Base", "m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"})
        EXPECT_NE(gameObjectDump.find(field), std::string::npos) << field;
}
