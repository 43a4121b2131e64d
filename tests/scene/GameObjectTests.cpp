/*
 * Checks how a game object keeps its active state, component list, layer, message mask and stored
 * fields, and how it repairs a broken list. Two shared records carry the evidence: probe
 * components append what they are told to Events(), and error lines land in a log read through
 * CountLog and TakeLog. Set-up steps add events too, so several tests clear the record just before
 * the step they measure. MakeGameObject gives an object that already has a transform, while
 * Produce<GameObject> gives a bare one without components, which the repair and loading tests rely
 * on.
 */
#include "SceneGraphTestSupport.h"
#include "scene/ClassRegistry.h"

using namespace scenetest;
using Quarn::GameObject;

namespace
{
class GameObjectTest : public SceneGraphTest
{
};

// The list is circular and its head is a sentinel, so the walk ends on coming back to the head and
// never reads the head's owner. An empty list gives an empty vector. The names come out in list
// order, which the callers compare as well.
std::vector<std::string> ListNames(const Quarn::GameObjectListNode& head)
{
    std::vector<std::string> names;
    for (const Quarn::GameObjectListNode* node = head.next; node != &head; node = node->next)
        names.push_back(node->owner->GetName());
    return names;
}

// Returns the recorded events that start with the prefix, in the order they happened. An event
// shorter than the prefix simply compares unequal. The record itself is left as it is, so old
// events keep matching until a caller clears it.
std::vector<std::string> Only(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& event : Events())
        if (event.compare(0, prefix.size(), prefix) == 0)
            out.push_back(event);
    return out;
}

TEST_F(GameObjectTest, DeactivationTellsDescendantsBeforeAncestorsAndActivationQueuesAfterTheWalk)
{
    GameObject* root = MakeGameObject("root");
    GameObject* child = MakeGameObject("child", root);
    GameObject* grandChild = MakeGameObject("grandChild", child);
    GameObject* sleeper = MakeGameObject("sleeper", root, false);
    AddProbe(root, "r1");
    AddProbe(root, "r2");
    AddProbe(child, "c");
    AddProbe(grandChild, "g");
    AddProbe(sleeper, "s");
    // Attaching the probes above has already recorded AfterLoad events.
    Events().clear();

    root->Deactivate(Quarn::kNormalDeactivate);
    // Depth decides first (g, then c, then the root), and within one object the list order holds,
    // so r1 comes before r2. The number is the operation's enum value. The sleeper was not active,
    // so "s" is absent.
    EXPECT_EQ(Only("Deactivate"), (std::vector<std::string>{"Deactivate(0) g", "Deactivate(0) c", "Deactivate(0) r1",
                                                            "Deactivate(0) r2"}));
    // Only the root's own flag was cleared. A descendant keeps its own flag and is inactive merely
    // because an ancestor is, which is what lets the root's activation bring it back.
    EXPECT_FALSE(grandChild->IsActiveInHierarchy());
    EXPECT_TRUE(grandChild->IsSelfActive());
    Events().clear();

    // Components of every activated object get AfterLoad(8) after the whole
    // walk (children were visited first); the inactive child stays out.
    root->Activate();
    EXPECT_EQ(Only("AfterLoad"), (std::vector<std::string>{"AfterLoad(8) g", "AfterLoad(8) c", "AfterLoad(8) r1",
                                                           "AfterLoad(8) r2"}));
    EXPECT_FALSE(sleeper->IsActiveInHierarchy());

    // Activating an active object does nothing; the destroy mode reaches Deactivate.
    Events().clear();
    root->Activate();
    EXPECT_TRUE(Events().empty());
    // Starting from the child reaches g and c but not the root's probes, and the 2 shows that the
    // operation is handed down unchanged to descendants.
    child->Deactivate(Quarn::kWillDestroyGameObjectDeactivate);
    EXPECT_EQ(Only("Deactivate"), (std::vector<std::string>{"Deactivate(2) g", "Deactivate(2) c"}));

    // SetActiveRecursively sets every flag, the sleeper's too.
    Events().clear();
    // At this point both the child's and the sleeper's own flags are off. The grandchild's flag
    // was never cleared, so it becomes active again only because the child's is set.
    root->SetActiveRecursively(true);
    EXPECT_TRUE(sleeper->IsActiveInHierarchy());
    EXPECT_TRUE(grandChild->IsActiveInHierarchy());
}

TEST_F(GameObjectTest, ActiveListsSeparateTaggedFromUntaggedAndPersistentObjectsAreNeverActive)
{
    GameObject* a = MakeGameObject("a");
    GameObject* b = MakeGameObject("b");
    GameObject* c = MakeGameObject("c", nullptr, false);
    // The tag is set on b while it is active, so b has to end up in the other list at once. The
    // inactive c only stores its tag and enters the tagged list on activation, behind b.
    b->SetTag(5);
    c->SetTag(7);
    c->Activate();
    Quarn::ActiveGameObjectLists* lists = Quarn::GetActiveGameObjectLists();
    EXPECT_EQ(ListNames(lists->tagged), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(ListNames(lists->untagged), (std::vector<std::string>{"a"}));

    b->Deactivate(Quarn::kNormalDeactivate);
    EXPECT_EQ(ListNames(lists->tagged), (std::vector<std::string>{"c"}));
    // Reactivation appends at the tail instead of restoring the old place, so the order turns from
    // b, c into c, b.
    b->Activate();
    EXPECT_EQ(ListNames(lists->tagged), (std::vector<std::string>{"c", "b"}));

    GameObject* stored = Produce<GameObject>();
    // The flag is set before Activate, which must then neither make the object active nor link its
    // node into a list.
    stored->SetPersistentFlag(true);
    stored->Activate();
    EXPECT_FALSE(stored->IsActiveInHierarchy());
    EXPECT_FALSE(stored->GetActiveListNode().IsInList());
    (void)a;
}

TEST_F(GameObjectTest, ComponentListQueriesAndAttachMessages)
{
    GameObject* go = MakeGameObject("go");
    ProbeComponent* derived = AddProbe(go, "derived", kDerivedProbeClass);
    ProbeComponent* plain = AddProbe(go, "plain");
    // The transform takes index 0 and "derived" index 1, so "plain" is at 2.
    EXPECT_EQ(go->GetComponentIndex(plain), 2);
    EXPECT_EQ(go->QueryComponentExactClass(kProbeClass), plain);
    // The exact query ignores inheritance: no entry has the base class itself, so it finds
    // nothing. The query by class accepts "derived" for the same ID. All three entries, the
    // transform included, count as components.
    EXPECT_EQ(go->QueryComponentExactClass(kBaseProbeClass), nullptr);
    EXPECT_EQ(go->QueryComponentByClass(kBaseProbeClass), derived);
    EXPECT_EQ(go->CountComponentsDerivedFrom(ClassID::Component), 3);
    EXPECT_EQ(go->GetTransformPtr(), &go->GetComponentAtIndex(0));
    EXPECT_EQ(plain->GetGameObjectPtr(), go);
    EXPECT_STREQ(plain->GetName(), "go");
    // A component has no name of its own while attached; reading and writing go through to its
    // game object.
    plain->SetName("renamed");
    EXPECT_STREQ(go->GetName(), "renamed");

    // Removal unlinks without deleting: "derived" can still be used, its owner pointer is null and
    // its name falls back to that of its class. Later entries move down, so "plain" goes from 2 to
    // 1.
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(derived->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go->GetComponentIndex(plain), 1);
    EXPECT_STREQ(derived->GetName(), "MeshRenderer");

    // Attaching to an inactive object runs AfterLoad(0), to an active one AfterLoad(8).
    GameObject* asleep = MakeGameObject("asleep", nullptr, false);
    Events().clear();
    AddProbe(asleep, "x");
    AddProbe(go, "y");
    EXPECT_EQ(Only("AfterLoad"), (std::vector<std::string>{"AfterLoad(0) x", "AfterLoad(8) y"}));

    // Components in parents and children.
    GameObject* child = MakeGameObject("child", go);
    ProbeComponent* inChild = AddProbe(child, "inChild");
    // The search starts at the object itself, so the child's own probe wins over those of its
    // parent. The derived probe was removed from the parent above, which leaves nothing of that
    // class on the way up.
    EXPECT_EQ(child->GetComponentInParents(kProbeClass), inChild);
    EXPECT_EQ(child->GetComponentInParents(kDerivedProbeClass), nullptr);
    dynamic_array<Quarn::Component*> found(kMemTempAlloc);
    go->GetComponentsInChildrenExact(kProbeClass, found);
    // The object's own two probes, "plain" and "y", come before those of its children, so the
    // child's probe is last.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2], inChild);
}

TEST_F(GameObjectTest, LayerRangeAndHideFlagsReachComponents)
{
    GameObject* go = MakeGameObject("go");
    ProbeComponent* probe = AddProbe(go, "p");
    // 32 is the first value past the range: it is refused with one message and the layer stays at
    // 0. 31 is the highest one accepted.
    go->SetLayer(32);
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_EQ(CountLog("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1);
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    go->SetHideFlags(3);
    EXPECT_EQ(probe->GetHideFlags(), 3);
}

TEST_F(GameObjectTest, MessageMaskIsTheUnionAndIsToldOnlyOnChange)
{
    GameObject* go = MakeGameObject("go");
    ProbeComponent* a = AddProbe(go, "a");
    ProbeComponent* b = AddProbe(go, "b");
    Events().clear();
    // Writing the masks directly does not notify the game object, so its union changes only in the
    // explicit update below: 1 | 16 = 17.
    a->m_Mask = 1;
    b->m_Mask = 16;
    go->UpdateHandledMessageMask();
    EXPECT_EQ(go->GetSupportedMessages(), 17u);
    EXPECT_EQ(Only("Mask"), (std::vector<std::string>{"Mask(17) a", "Mask(17) b"}));
    Events().clear();
    // The union is still 17, so no component is told again.
    go->UpdateHandledMessageMask();
    EXPECT_TRUE(Only("Mask").empty());

    // Being destroyed: the mask drops to 0 and nobody is told.
    go->WillDestroyGameObject();
    EXPECT_EQ(Only("BeforeDestroy"), (std::vector<std::string>{"BeforeDestroy a", "BeforeDestroy b"}));
    Events().clear();
    // The probes still hold masks 1 and 16, so the 0 comes from the object's state and not from
    // its components.
    go->UpdateHandledMessageMask();
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
    EXPECT_TRUE(Only("Mask").empty());
}

TEST_F(GameObjectTest, CheckConsistencyRepairsTheListWithItsMessages)
{
    GameObject* go = Produce<GameObject>();
    go->SetName("broken");
    ProbeComponent* probe = MakeProbe("p");
    ProbeComponent* stray = MakeProbe("stray");
    ProbeComponent* foreign = MakeProbe("foreign");
    GameObject* other = Produce<GameObject>();
    foreign->SetGameObjectInternal(other);
    GameObject::Container& list = go->GetComponentContainerInternal();
    // Entries are pushed straight into the container because AppendComponent would set up matching
    // owners and class IDs. The list becomes probe, probe, null, stray, foreign, with no
    // transform.
    list.push_back({kProbeClass, probe});
    list.push_back({kProbeClass, probe});
    list.push_back({kOtherProbeClass, nullptr});
    list.push_back({7, stray}); // wrong class ID, no owner
    list.push_back({kProbeClass, foreign});
    // With a correct owner, the probe's only fault is its second entry.
    probe->SetGameObjectInternal(go);

    go->CheckConsistency();
    const int id = go->GetInstanceID();
    std::vector<LogEntry> log = TakeLog();
    std::vector<std::string> messages;
    for (const LogEntry& entry : log)
    {
        messages.push_back(entry.message);
        EXPECT_EQ(entry.instanceID, id) << entry.message;
        EXPECT_EQ(entry.mode & 1, 1);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Object GameObject (named 'broken') has multiple entries of the same MeshFilter component. Removing it!",
                            "Component AudioListener could not be loaded when loading game object. Cleaning up!",
                            "Component (MeshFilter) has a broken GameObject reference. Fixing!",
                            "Failed to load component (MeshFilter)! Removing it!",
                            "Transform component could not be found on game object. Adding one!",
                        }));
    // Of the five entries the duplicate, the null and the foreign one go, leaving probe and stray.
    // The new transform is appended as the third and swapped with the first, which gives
    // transform, stray, probe.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), ClassID::Transform);
    // The added transform swapped places with entry 0.
    EXPECT_EQ(&go->GetComponentAtIndex(1), stray);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), kProbeClass);
    EXPECT_EQ(&go->GetComponentAtIndex(2), probe);
    EXPECT_EQ(stray->GetGameObjectPtr(), go);
    EXPECT_EQ(foreign->GetHideFlags(), 61);
    // The repair created this transform, so the fixture has to be told of it.
    Track(go->GetTransformPtr());
}

TEST_F(GameObjectTest, SurplusTransformsMergeIntoTheRectTransform)
{
    GameObject* parent = MakeGameObject("parent");
    GameObject* kid = MakeGameObject("kid");
    GameObject* go = Produce<GameObject>();
    go->SetName("go");
    ProbeComponent* probe = MakeProbe("p");
    Transform* plain = Produce<Transform>();
    plain->ResetToDefaults();
    plain->SetLocalPosition(Vector3f(1, 2, 3));
    Object* rectObject = ProduceObject(ClassID::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
    Track(rectObject);
    Transform* rect = static_cast<Transform*>(rectObject);
    rect->ResetToDefaults();
    // The transforms are appended behind a probe and the rect transform last, so the result cannot
    // come from list order: the rect transform must win and move to index 0.
    go->AppendComponent(*probe);
    go->AppendComponent(*plain);
    go->AppendComponent(*rect);
    // The plain transform holds the links.
    plain->SetParentInternal(T(parent));
    T(parent)->GetChildrenInternal().push_back(plain);
    T(kid)->SetParentInternal(plain);
    plain->GetChildrenInternal().push_back(T(kid));
    Forget(plain); // destroyed by the merge

    go->CheckConsistency();
    EXPECT_EQ(CountLog("GameObject has multiple Transform components! Merged into single one."), 1);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(&go->GetComponentAtIndex(0), rect);
    // The survivor takes over the parent, the child and the position. In the parent's list it
    // replaces the old entry; a second one would make the count 2.
    EXPECT_EQ(rect->GetParent(), T(parent));
    EXPECT_EQ(T(parent)->GetChildrenCount(), 1);
    EXPECT_EQ(&T(parent)->GetChild(0), rect);
    EXPECT_EQ(T(kid)->GetParent(), rect);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));

    // A persistent object is left alone.
    GameObject* stored = Produce<GameObject>();
    stored->SetPersistentFlag(true);
    Transform* first = Produce<Transform>();
    Transform* second = Produce<Transform>();
    stored->AppendComponent(*first);
    stored->AppendComponent(*second);
    stored->CheckConsistency();
    EXPECT_EQ(CountLog("Prefab has multiple Transform components! Removing them automatically would not be safe."), 1);
    EXPECT_EQ(stored->GetComponentCount(), 2);
}

TEST_F(GameObjectTest, ComponentCheckConsistencyAppendsItselfToItsOwner)
{
    GameObject* go = MakeGameObject("go");
    ProbeComponent* probe = MakeProbe("p");
    // This sets half of the link: the probe knows its owner, but the owner's list lacks the probe.
    // The check completes it behind the transform, at index 1, and a second check finds nothing to
    // report.
    probe->SetGameObjectInternal(go);
    probe->CheckConsistency();
    EXPECT_EQ(CountLog("CheckConsistency: GameObject does not reference component MeshFilter. Fixing."), 1);
    EXPECT_EQ(go->GetComponentIndex(probe), 1);
    ClearLog();
    probe->CheckConsistency();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(GameObjectTest, HierarchyPathAndObjectToString)
{
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B", a);
    ProbeComponent* probe = AddProbe(b, "p");
    // A component's path is that of its game object. For null, the log form is empty so that it
    // can be appended to a message unconditionally, while ObjectToString gives a visible word.
    EXPECT_EQ(Quarn::GetHierarchyPath(probe), "A/B");
    EXPECT_EQ(Quarn::GetHierarchyPathForLog(b), "Scene hierarchy path \"A/B\"");
    EXPECT_EQ(Quarn::GetHierarchyPathForLog(nullptr), "");
    EXPECT_EQ(Quarn::ObjectToString(nullptr), "null");
    EXPECT_EQ(Quarn::ObjectToString(a), "A (QuarnEngine.GameObject)");
}

// A visitor that keeps fields by name with the flags back ends carry.
class FlaggedStore : public FieldStoreTransfer
{
public:
    explicit FlaggedStore(bool reading, uint32_t flags = 0) : FieldStoreTransfer(reading), m_Flags(flags) {}
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t m_Flags;
};

TEST_F(GameObjectTest, TransferNamesItsFieldsInOrder)
{
    GameObject* go = MakeGameObject("saved");
    go->SetLayer(9);
    go->SetTag(3);
    FlaggedStore writer(false);
    go->Transfer(writer);
    EXPECT_EQ(writer.m_Order, (std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}));
    EXPECT_EQ(writer.m_MetaFlags["m_Component"], 0x10041);
    EXPECT_EQ(writer.m_DeclaredVersion, 4);

    // With this flag set the component list is left out, so the layer becomes the first field.
    FlaggedStore copy(false, 0x4000);
    go->Transfer(copy);
    EXPECT_EQ(copy.m_Order.front(), "m_Layer");

    GameObject* loaded = Produce<GameObject>();
    // ToReader returns the base type, so its fields are copied into a FlaggedStore, which also
    // supplies the flags.
    FieldStoreTransfer stored = writer.ToReader();
    FlaggedStore reader(true);
    reader.m_Fields = stored.m_Fields;
    loaded->Transfer(reader);
    EXPECT_STREQ(loaded->GetName(), "saved");
    EXPECT_EQ(loaded->GetLayer(), 9u);
    EXPECT_EQ(loaded->GetTag(), 3);
    // The copy does not take the first object's transform (see below).
    EXPECT_EQ(loaded->GetComponentCount(), 0);
}

// A component has one owner. A stored component list read into a game
// object keeps the components it owns; one that another game object owns and
// lists is dropped with a line naming both, so that deleting the component
// (which leaves its owner's list alone) leaves no list holding it, in either
// order of deletion.
TEST_F(GameObjectTest, AStoredListKeepsOnlyComponentsNoOtherGameObjectOwns)
{
    // The order of deletion matters only when the list is read into another object, as the first
    // case stops before the deletions.
    struct Case
    {
        const char* name;
        bool intoTheOwner;
        bool componentGoesFirst;
    };
    const Case cases[] = {
        {"read back into its owner", true, true},
        {"read into another, the component deleted first", false, true},
        {"read into another, the other deleted first", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearLog();
        GameObject* owner = MakeGameObject("owner");
        Transform* transform = owner->GetTransformPtr();
        FlaggedStore writer(false);
        owner->Transfer(writer);
        GameObject* reader = c.intoTheOwner ? owner : Produce<GameObject>();
        FieldStoreTransfer stored = writer.ToReader();
        FlaggedStore read(true);
        read.m_Fields = stored.m_Fields;
        // The stored name would be "owner" for both objects; renaming the copy lets the expected
        // message tell them apart.
        if (!c.intoTheOwner)
            read.m_Fields["m_Name"] = std::string("copy");
        reader->Transfer(read);
        ASSERT_EQ(owner->GetComponentCount(), 1);
        EXPECT_EQ(&owner->GetComponentAtIndex(0), transform);
        EXPECT_EQ(transform->GetGameObjectPtr(), owner);
        if (c.intoTheOwner)
        {
            EXPECT_TRUE(TakeLog().empty());
            continue;
        }
        EXPECT_EQ(reader->GetComponentCount(), 0);
        EXPECT_EQ(CountLog("Object GameObject (named 'copy') lists the Transform component of game object 'owner', which "
                           "owns it. Removing it!"),
                  1);
        // Under ASan a list left holding the deleted transform reads freed
        // memory when its game object goes.
        Forget(transform);
        // The two orders differ in whether the reader outlives the transform. The owner goes last
        // in both.
        if (c.componentGoesFirst)
        {
            DestroySingleObject(transform);
            Destroy(reader);
            Destroy(owner);
        }
        else
        {
            Destroy(reader);
            DestroySingleObject(transform);
            Destroy(owner);
        }
    }
}
} // namespace
