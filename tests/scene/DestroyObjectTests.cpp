/*
 * Exercises immediate destruction of objects: which requests are refused and with what message, in
 * what order a hierarchy goes, and how deletions are grouped into batches. An observer installed
 * in SetUp records the size of each committed batch, and per-object event callbacks record the
 * order of destruction. Most tests keep instance ids and ask Exists about them afterwards, since a
 * pointer to a destroyed object can no longer be used. The last test covers a damaged hierarchy in
 * which a transform has lost its game object.
 */
#include "LifecycleTestSupport.h"
#include "scene/BatchDelete.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"

using namespace scenetest;

namespace
{
// The observer is a plain function with no user data, so the sizes go to a static list. That list
// lasts across tests, which is why SetUp empties it.
std::vector<int>& CommittedBatches()
{
    static std::vector<int> batches;
    return batches;
}

void RecordBatch(int count, int)
{
    CommittedBatches().push_back(count);
}

class DestroyObjectTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        CommittedBatches().clear();
        SetBatchDeleteCommitObserver(&RecordBatch);
    }

    // Records "<name>" for game objects and "<owner name>.<class>" for
    // components as their destruction prelude runs.
    static void RecordDeletion(void* userData, Object* sender, int event)
    {
        // Other events reach the same callback and are skipped. At this one the sender can still
        // be asked for its name and class, so the strings are built here and not after the
        // deletion.
        if (event != kObjectEventWillDestroy)
            return;
        static_cast<std::vector<std::string>*>(userData)->push_back(
            sender->IsDerivedFromClassID(ClassID::GameObject)
                ? std::string(sender->GetName())
                : std::string(sender->GetName()) + "." + sender->GetClassName());
    }
    // Registers on the components present at this moment, so a component added later would be
    // missing from the order. The objects keep a pointer to the list, which therefore has to
    // outlive them or their last event.
    void Watch(Quarn::GameObject* go, std::vector<std::string>& order)
    {
        go->AddEventCallback(&RecordDeletion, &order);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            go->GetComponentAtIndex(i).AddEventCallback(&RecordDeletion, &order);
    }
};

const char* const kTransformMessage =
    "Can't destroy Transform component of 'g'. If you want to destroy the game object, please call 'Destroy' on the "
    "game object instead. Destroying the transform component is not allowed.";

TEST_F(DestroyObjectTest, RefusalsLeaveTheObjectAndLogTheirText)
{
    struct Case
    {
        const char* name;
        // Added by name in this order. A component may bring others along: TextMesh alone yields a
        // MeshRenderer at index 1, which is the target of the dependency case.
        std::vector<const char*> components;
        // Index of the component to destroy; -1 the game object.
        int target;
        // Force does not help against the transform refusals, which are the same with and without
        // it; it does lift the dependency check, as RemovableComponentsGo shows.
        bool force;
        bool forbidImmediate;
        std::string expected;
    };
    const Case cases[] = {
        {"transform", {"Transform"}, 0, false, false, kTransformMessage},
        {"transform, forced", {"Transform"}, 0, true, false, kTransformMessage},
        {"rect transform, forced",
         {"RectTransform"},
         0,
         true,
         false,
         "Can't destroy RectTransform component of 'g'. If you want to destroy the game object, please call 'Destroy' "
         "on the game object instead. Destroying the RectTransform component is not allowed."},
        {"required by another", {"TextMesh"}, 1, false, false, "Can't remove MeshRenderer because TextMesh depends on it"},
        {"component during callbacks",
         {"Camera"},
         1,
         false,
         true,
         "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks "
         "or OnValidate. You must use Destroy instead."},
        {"game object during callbacks",
         {"Camera"},
         -1,
         false,
         true,
         "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks "
         "or OnValidate. You must use Destroy instead."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quarn::GameObject& go = CreateGameObjectWithComponents("g", nullptr);
        for (const char* name : c.components)
            ASSERT_NE(AddComponentByName(go, name, nullptr), nullptr);
        // Taken after the adding, so that it includes components brought in by others and the
        // check at the end detects any loss.
        const int count = go.GetComponentCount();
        Object* target = c.target < 0 ? static_cast<Object*>(&go) : &go.GetComponentAtIndex(c.target);
        const int targetID = target->GetInstanceID();
        // Drops whatever the setup logged, because exactly one message is expected from the
        // refusal.
        ClearLog();
        SetImmediateDestroyForbidden(c.forbidImmediate);
        DestroyObjectWithChecks(target, c.force);
        // The setting is global to the calls that follow, so it is turned off before the next
        // case, which may expect another refusal.
        SetImmediateDestroyForbidden(false);
        std::vector<LogEntry> log = TakeLog();
        // Stops the test here when nothing was logged, since the next lines read log[0].
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message, c.expected);
        EXPECT_EQ(log[0].mode, 1);
        EXPECT_TRUE(Exists(targetID));
        EXPECT_EQ(go.GetComponentCount(), count);
    }
}

TEST_F(DestroyObjectTest, RemovableComponentsGo)
{
    Quarn::GameObject& go = CreateGameObjectWithComponents("g", "AudioSource", "AudioSource", "TextMesh", nullptr);
    Quarn::Component& audio = go.GetComponentAtIndex(1);
    const int audioID = audio.GetInstanceID();
    // The two removals leave no message, which the empty log below confirms: the first component
    // has no dependant, and for the renderer, which TextMesh depends on, force skips that check.
    DestroyObjectWithChecks(&audio, false);
    EXPECT_FALSE(Exists(audioID));
    // Forced: the dependency check is skipped.
    Quarn::Component* renderer = go.QueryComponentExactClass(ClassID::MeshRenderer);
    DestroyObjectWithChecks(renderer, true);
    EXPECT_EQ(go.QueryComponentExactClass(ClassID::MeshRenderer), nullptr);
    EXPECT_TRUE(TakeLog().empty());
    // An asset bundle is never destroyed directly.
    Object* bundle = ProduceObject(ClassID::AssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
    // Force is passed here too, and the request is still refused with a message.
    DestroyObjectWithChecks(bundle, true);
    EXPECT_EQ(CountLog("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                       "AssetBundle."),
              1);
}

TEST_F(DestroyObjectTest, HierarchyGoesDescendantsFirstInOneBatch)
{
    Quarn::GameObject* parent = NewGameObject("parent");
    Quarn::GameObject* root = NewGameObject("R", parent);
    Quarn::GameObject* a = NewGameObject("A", root);
    Quarn::GameObject* a1 = NewGameObject("A1", a);
    Quarn::GameObject* b = NewGameObject("B", root);
    AddTestBehaviour(b, "b");
    std::vector<std::string> order;
    // The callbacks are attached after the behaviour was added to B, so that it is part of the
    // recorded order. The parent is not watched because it has to survive.
    for (Quarn::GameObject* go : {root, a, a1, b})
        Watch(go, order);
    const int rootID = root->GetInstanceID();

    DestroyObjectWithChecks(root, false);
    // Children go in sibling order, each with its whole subtree, before their parent; within a
    // game object the components go before the object itself. So A1 precedes A, and R comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"A1.Transform", "A1", "A.Transform", "A", "B.Transform", "B.TestBehaviour",
                                               "B", "R.Transform", "R"}));
    // Four game objects, four transforms and one behaviour make 9, all in a single batch.
    EXPECT_EQ(CommittedBatches(), (std::vector<int>{9}));
    EXPECT_FALSE(Exists(rootID));
    // The surviving parent must not keep a link to the deleted root.
    EXPECT_EQ(parent->GetTransformPtr()->GetChildrenCount(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Deactivate(2) b"}));
}

TEST_F(DestroyObjectTest, LargeDeletionsAreCutInto256ObjectBatches)
{
    // 150 game objects with a transform each: 300 objects.
    Quarn::GameObject* root = NewGameObject("root");
    for (int i = 0; i < 149; ++i)
        NewGameObject("child", root);
    DestroyObjectWithChecks(root, false);
    // The 300 objects fill one batch of 256 and leave 300 - 256 = 44 for the second.
    EXPECT_EQ(CommittedBatches(), (std::vector<int>{256, 44}));

    CommittedBatches().clear();
    std::vector<int> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(NewAsset()->GetInstanceID());
    ids[5] = 123456; // gone or never there: skipped
    BatchDeleteObjects(ids.data(), int(ids.size()));
    // 256 + 256 + 88 = 600, so the id without an object still takes up a place in its batch; the
    // sizes count ids handed in, not objects found.
    EXPECT_EQ(CommittedBatches(), (std::vector<int>{256, 256, 88}));
    EXPECT_FALSE(Exists(ids[599]));
}

TEST_F(DestroyObjectTest, DestroyingDuringDeactivationIsRefused)
{
    Quarn::GameObject* go = NewGameObject("g");
    TestBehaviour* behaviour = AddTestBehaviour(go, "b");
    // The request comes from inside the deactivation of the same game object, which is the state
    // that must be refused; go therefore stays valid for the rest of the test.
    behaviour->onDeactivate = [go] { DestroyObjectWithChecks(go, false); };
    go->Deactivate(Quarn::kNormalDeactivate);
    EXPECT_EQ(CountLog("Cannot destroy GameObject while it is being activated or deactivated."), 1);
    EXPECT_TRUE(Exists(go->GetInstanceID()));
}

TEST_F(DestroyObjectTest, ASubtreeBeingDeactivatedSurvivesDetachedFromItsDeletedParent)
{
    Quarn::GameObject* root = NewGameObject("R");
    Quarn::GameObject* child = NewGameObject("C", root);
    const int rootID = root->GetInstanceID();
    TestBehaviour* behaviour = AddTestBehaviour(child, "c");
    bool once = true;
    // Only the child is being deactivated when its callback asks for the root to be destroyed. The
    // root can go, but the child is still in use further up the call stack, so it has to be left
    // out and detached. The flag keeps a later run of the callback from using the root after it is
    // gone.
    behaviour->onDeactivate = [&] {
        if (once)
            DestroyObjectWithChecks(root, false);
        once = false;
    };
    child->Deactivate(Quarn::kNormalDeactivate);
    EXPECT_FALSE(Exists(rootID));
    ASSERT_TRUE(Exists(child->GetInstanceID()));
    EXPECT_EQ(child->GetTransformPtr()->GetParent(), nullptr);
    EXPECT_GE(CountLog("Cannot destroy GameObject while it is being activated or deactivated."), 1);
    // Just the root's game object and transform were deleted; including the child would have
    // raised the count.
    EXPECT_EQ(CommittedBatches(), (std::vector<int>{2}));
}
} // namespace

namespace
{
// A transform that a damaged file left without its game object, between a
// game object's transform (its parent) and another's (its child): whatever
// the order the three are destroyed in, no transform keeps a link to one that
// is gone, and destroying a game object never reads a freed parent.
TEST_F(DestroyObjectTest, ATransformWithoutItsGameObjectLeavesNoLinkToItselfOrItsParentWhenEitherGoes)
{
    // The values serve as indices into ids below, so their order must match the order of that
    // array.
    enum Which
    {
        kRoot,
        kLoose,
        kChild
    };
    const std::vector<std::vector<Which>> orders = {
        {kLoose, kChild, kRoot}, {kRoot, kLoose, kChild}, {kRoot, kChild, kLoose}, {kChild, kLoose, kRoot}};
    for (const std::vector<Which>& order : orders)
    {
        SCOPED_TRACE(testing::PrintToString(order));
        Quarn::GameObject* root = NewGameObject("R");
        Quarn::GameObject* holder = NewGameObject("X", root);
        Quarn::GameObject* child = NewGameObject("C", holder);
        Transform* loose = holder->GetTransformPtr();
        // Both directions of the link are cut. With the container emptied, destroying the holder
        // does not take the transform along, and with its own pointer null the transform does not
        // refer to the destroyed holder.
        holder->GetComponentContainerInternal().clear();
        loose->SetGameObjectInternal(nullptr);
        DestroyObjectWithChecks(holder, false);
        Transform* rootTransform = root->GetTransformPtr();
        Transform* childTransform = child->GetTransformPtr();
        // Ids are collected while all three exist, because the loop needs to ask for objects whose
        // pointers may already be stale.
        const int ids[] = {root->GetInstanceID(), loose->GetInstanceID(), child->GetInstanceID()};
        // Confirms the starting chain, root to loose to child, so that the later checks do not
        // pass on links that were already broken.
        ASSERT_EQ(loose->GetParent(), rootTransform);
        ASSERT_EQ(childTransform->GetParent(), loose);

        for (Which which : order)
        {
            DestroyObjectWithChecks(FindObjectInInstanceIDMap(ids[which]), false);
            EXPECT_FALSE(Exists(ids[which]));
            // The expectations follow from what exists after each step, and a pointer is
            // dereferenced only when its object is still there. With the order loose, child, root,
            // for example, once the loose transform is gone the root must have 0 children and a
            // remaining child must have a null parent.
            const bool rootThere = Exists(ids[kRoot]), looseThere = Exists(ids[kLoose]), childThere = Exists(ids[kChild]);
            if (looseThere)
            {
                EXPECT_EQ(loose->GetParent(), rootThere ? rootTransform : nullptr);
                EXPECT_EQ(loose->GetChildrenCount(), childThere ? 1 : 0);
            }
            if (rootThere)
            {
                EXPECT_EQ(rootTransform->GetChildrenCount(), looseThere ? 1 : 0);
            }
            if (childThere)
            {
                EXPECT_EQ(childTransform->GetParent(), looseThere ? loose : nullptr);
            }
        }
    }
}
} // namespace
