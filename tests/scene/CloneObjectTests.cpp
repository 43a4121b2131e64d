/*
 * Checks the copies of game object hierarchies that CloneObject and InstantiateObject make. Each
 * test builds a small source with the fixture's helpers, copies it once, and walks from the
 * returned object to its game object, transform, children and components to compare them with the
 * source. The returned object is checked for null before it is cast, because the later
 * expectations dereference it.
 */
#include "LifecycleTestSupport.h"
#include "scene/CloneObject.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"

using namespace scenetest;

namespace
{
typedef LifecycleTest CloneObjectTest;

TEST_F(CloneObjectTest, HierarchyCloneRemapsInternalReferencesAndKeepsExternalOnes)
{
    Quarn::GameObject* root = NewGameObject("R");
    Quarn::GameObject* a = NewGameObject("A", root);
    NewGameObject("B", root);
    RefAsset* external = NewAsset();
    TestBehaviour* inner = AddTestBehaviour(root, "inner");
    TestBehaviour* outer = AddTestBehaviour(root, "outer");
    // One reference points into the copied hierarchy and one outside it. The first has to end at
    // the copy of A, the second at the very same asset.
    inner->m_Target = PPtr<Object>(a);
    inner->m_Value = 7;
    outer->m_Target = PPtr<Object>(external);
    a->GetTransformPtr()->SetLocalPosition(Vector3f(1, 2, 3));
    // The sources carry a flag so that the zero expected on the copies below proves a reset; with
    // unflagged sources that check would pass either way.
    root->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    a->SetHideFlags(kHideFlagDontUnloadUnusedAsset);

    // Cloning a component copies its whole game object with the descendants.
    Object* clone = CloneObject(*inner);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassIDFromBits(), TestBehaviour::kClassID);
    TestBehaviour* innerClone = static_cast<TestBehaviour*>(clone);
    Quarn::GameObject* rootClone = innerClone->GetGameObjectPtr();
    ASSERT_NE(rootClone, nullptr);
    ASSERT_NE(rootClone, root);
    Transform* rootCloneTransform = rootClone->GetTransformPtr();
    EXPECT_STREQ(rootClone->GetName(), "R(Clone)");
    EXPECT_EQ(rootCloneTransform->GetParent(), nullptr);
    ASSERT_EQ(rootCloneTransform->GetChildrenCount(), 2);
    Quarn::GameObject* aClone = rootCloneTransform->GetChild(0).GetGameObjectPtr();
    EXPECT_STREQ(aClone->GetName(), "A");
    EXPECT_STREQ(rootCloneTransform->GetChild(1).GetName(), "B");
    EXPECT_EQ(aClone->GetTransformPtr()->GetLocalPosition(), Vector3f(1, 2, 3));

    EXPECT_EQ(innerClone->m_Target.GetInstanceID(), aClone->GetInstanceID());
    EXPECT_EQ(innerClone->m_Value, 7);
    // The cast relies on the copy keeping the component order: transform at index 0, inner at 1,
    // outer at 2.
    TestBehaviour* outerClone = static_cast<TestBehaviour*>(&rootClone->GetComponentAtIndex(2));
    EXPECT_EQ(outerClone->m_Target.GetInstanceID(), external->GetInstanceID());
    for (Object* twin : {static_cast<Object*>(rootClone), static_cast<Object*>(aClone), clone,
                         static_cast<Object*>(outerClone)})
        EXPECT_EQ(twin->GetHideFlags(), 0);
    // The copies are after-loaded: active, and the behaviours joined.
    EXPECT_TRUE(aClone->IsActiveInHierarchy());
    EXPECT_TRUE(innerClone->IsAddedToManager());
}

TEST_F(CloneObjectTest, InactiveSourceGivesAnInactiveCopyWhoseBehavioursDoNotJoin)
{
    Quarn::GameObject* go = NewGameObject("g");
    TestBehaviour* behaviour = AddTestBehaviour(go, "b");
    go->Deactivate(Quarn::kNormalDeactivate);
    Object* clone = CloneObject(*go);
    ASSERT_NE(clone, nullptr);
    Quarn::GameObject* copy = static_cast<Quarn::GameObject*>(clone);
    EXPECT_FALSE(copy->IsActiveInHierarchy());
    // Transform plus behaviour; this has to hold before index 1 is read and cast.
    ASSERT_EQ(copy->GetComponentCount(), 2);
    EXPECT_FALSE(static_cast<TestBehaviour&>(copy->GetComponentAtIndex(1)).IsAddedToManager());
    EXPECT_NE(&copy->GetComponentAtIndex(1), behaviour);
}

TEST_F(CloneObjectTest, InstantiatePlacesTheRootAndChildrenKeepLocalValues)
{
    Quarn::GameObject* root = NewGameObject("R");
    Quarn::GameObject* child = NewGameObject("C", root);
    child->GetTransformPtr()->SetLocalPosition(Vector3f(0, 1, 0));
    // A quarter turn about the Y axis. The child's offset (0, 1, 0) lies on that axis, so the turn
    // does not move it and its world position is (10, 0, 0) + (0, 1, 0) = (10, 1, 0).
    const Quaternionf rotation(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    Object* clone = InstantiateObject(*root, Vector3f(10, 0, 0), rotation);
    ASSERT_NE(clone, nullptr);
    Transform* transform = static_cast<Quarn::GameObject*>(clone)->GetTransformPtr();
    EXPECT_TRUE(Near(transform->GetPosition(), Vector3f(10, 0, 0)));
    EXPECT_TRUE(NearRotation(transform->GetRotation(), rotation));
    EXPECT_EQ(transform->GetChild(0).GetLocalPosition(), Vector3f(0, 1, 0));
    EXPECT_TRUE(Near(transform->GetChild(0).GetPosition(), Vector3f(10, 1, 0)));
}

} // namespace
