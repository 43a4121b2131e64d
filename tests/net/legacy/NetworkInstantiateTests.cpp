// Network instantiation and destruction between a server and clients on
// loopback, with a view component class of the tests' own under class 148.
#include "NetworkTestSupport.h"
#include "scene/ClassRegistry.h"
#include "scene/ManagerContext.h"
#include <gtest/gtest.h>

namespace
{
using namespace nettest;

// The view component: its view data, registered with the manager of the
// test while it lives.
class TestNetworkView : public scenetest::ProbeComponent
{
public:
    TestNetworkView(MemLabelIdentifier label, ObjectCreationMode mode)
        : scenetest::ProbeComponent(label, mode, kNetworkViewClassID, "view")
    {
    }
    ~TestNetworkView() override
    {
        // Managers keep pointers to registered views, and the view does not know which of them
        // took it, so it is withdrawn from every tracked one. They must therefore still be alive
        // when a view is destroyed.
        for (NetworkManager* manager : s_Managers)
            manager->RemoveNetworkView(view);
    }
    NetworkView view;
    // Filled by Track and emptied in TearDown. A manager left in here after its destruction would
    // be called by the next view that dies.
    static std::vector<NetworkManager*> s_Managers;
};
std::vector<NetworkManager*> TestNetworkView::s_Managers;

Object* ProduceTestView(MemLabelIdentifier label, ObjectCreationMode mode)
{
    // The object is built in place in labelled storage, and a failed allocation gives null instead
    // of running the constructor.
    void* storage = AllocateWithLabel(sizeof(TestNetworkView), 16, label, 0, "", __LINE__);
    return storage != nullptr ? new (storage) TestNetworkView(label, mode) : nullptr;
}
NetworkView* ViewOf(Object& component)
{
    // A component of another class is no view and yields null. For a view, both back pointers are
    // refreshed on each call, because the component is attached to its game object only after it
    // has been constructed.
    TestNetworkView* view = dynamic_cast<TestNetworkView*>(&component);
    if (view == nullptr)
        return nullptr;
    view->view.component = view;
    view->view.gameObject = view->GetGameObjectPtr();
    return &view->view;
}

class NetworkInstantiateTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        // The class must be registered before the registry is built, or MakePrefab and the cloning
        // could not produce the view by its class ID.
        RegisterEngineClass(kNetworkViewClassID, ClassID::Component, "TestNetworkView", int(sizeof(TestNetworkView)),
                            &ProduceTestView, false);
        BuildClassRegistry();
        SetNetworkViewAccessor(&ViewOf);
    }
    void TearDown() override
    {
        // The prefab's views and the instantiated clones are not the test's
        // own objects: every component goes, then every game object.
        for (int classID : {ClassID::Component, ClassID::GameObject})
        {
            // This runs before the base TearDown because destroying a view calls into the
            // managers, which the base fixture still holds at this point.
            std::vector<Object*> objects;
            CollectObjectsOfClassVector(classID, &objects, true);
            // The whole list is forgotten before the first object is destroyed, so the fixture
            // keeps no entry for an object that is about to go.
            for (Object* object : objects)
                Forget(object);
            for (Object* object : objects)
                DestroySingleObject(object);
        }
        NetworkManagerTest::TearDown();
        // The list is cleared after the managers are gone, and the accessor is reset so that no
        // later test reaches this file's view class through it.
        TestNetworkView::s_Managers.clear();
        SetNetworkViewAccessor(nullptr);
    }
    NetworkManager* Track(NetworkManager* manager)
    {
        // Tests here pass each manager through this, since a view can be registered with any of
        // them and has to be removed from it on destruction.
        TestNetworkView::s_Managers.push_back(manager);
        return manager;
    }
    // A prefab with a view on the root and one on a child.
    Quarn::GameObject* MakePrefab()
    {
        // The root gets its view before the child does. View IDs are handed out in that order, so
        // in the test the first ID lands on the root and the second on the child.
        Quarn::GameObject* root = MakeGameObject("Skier");
        Quarn::GameObject* child = MakeGameObject("Poles", root);
        for (Quarn::GameObject* object : {root, child})
            object->AttachComponent(
                *static_cast<Quarn::Component*>(ProduceObject(kNetworkViewClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        return root;
    }
    static std::map<NetworkAssetGUID, PPtr<Quarn::GameObject>> PrefabMap(Quarn::GameObject* prefab)
    {
        NetworkAssetGUID asset;
        // The GUID is fixed, so repeated calls give the same key. The managers share one process
        // and can therefore point at the same prefab instance.
        asset.guid = GUID{{1, 2, 3, 4}};
        return {{asset, PPtr<Quarn::GameObject>(prefab->GetInstanceID())}};
    }
    static void CallRPC(NetworkManager* from, const char* name, const RakNet::BitStream& data,
                        const RakNet::SystemAddress& to)
    {
        // The call goes straight to the peer and skips the sending manager's own handling, which
        // lets a test send IDs its sender does not own. The length is given in bits, not bytes.
        ASSERT_TRUE(from->GetPeer()->RPC(name, reinterpret_cast<const char*>(data.GetData()), data.GetNumberOfBitsUsed(),
                                         RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false, nullptr));
    }
};

TEST_F(NetworkInstantiateTest, InstantiateAssignsIdsChecksOwnersAndRelays)
{
    NetworkManager* server = Track(MakeServer());
    NetworkManager* owner = Track(MakeManager());
    NetworkManager* other = Track(MakeManager());
    ASSERT_TRUE(ConnectClient(owner, server));
    ASSERT_TRUE(ConnectClient(other, server));
    Quarn::GameObject* prefab = MakePrefab();
    for (NetworkManager* manager : {server, owner, other})
        manager->SetAssetToPrefab(PrefabMap(prefab));
    NetworkAssetGUID asset = PrefabMap(prefab).begin()->first;

    LogCapture log;
    // Two views, three IDs: the mismatch is logged and the object made.
    const NetworkViewID a = owner->AllocateViewID(), b = owner->AllocateViewID(), c = owner->AllocateViewID();
    RakNet::BitStream call;
    // 255 is accepted as the component index although the prefab has no such component, while 9 is
    // rejected further down as out of bounds.
    NetworkManager::WriteInstantiateCall(call, 0, asset, 255, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), {a, b, c});
    CallRPC(owner, "__RPCNetworkInstantiate", call, owner->GetServerAddress());
    // The call was sent to the server alone, so the view showing up on the other client proves
    // that the server passed it on.
    ASSERT_TRUE(PumpUntil([&] { return server->FindView(a) != nullptr && other->FindView(a) != nullptr; }));
    EXPECT_TRUE(Logged(log, "Network.Instantiate received non-matching number of view id's as contained in prefab"));
    NetworkView* made = server->FindView(a);
    ASSERT_NE(made->gameObject, nullptr);
    EXPECT_EQ(std::string(made->gameObject->GetName()), "Skier(Clone)");
    EXPECT_TRUE(scenetest::Near(T(made->gameObject)->GetPosition(), Vector3f(1, 2, 3)));
    // With two views for three IDs, a and b are used in order and c is left without a view.
    EXPECT_NE(server->FindView(b), nullptr);
    EXPECT_EQ(server->FindView(c), nullptr);
    // Ownership is taken from the sender's address, which the later checks on instantiation and
    // destruction compare against.
    EXPECT_EQ(made->owner, owner->GetPeer()->GetInternalID());
    // The call is buffered for later players.
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer()[0].name, "__RPCNetworkInstantiate");

    // Another player's IDs are refused on the server and go no further.
    const NetworkViewID foreign = owner->AllocateViewID();
    RakNet::BitStream stolen;
    NetworkManager::WriteInstantiateCall(stolen, 0, asset, 255, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), {foreign});
    // The ID was allocated by owner but is sent by other, so the server must refuse it before
    // making anything.
    CallRPC(other, "__RPCNetworkInstantiate", stolen, other->GetServerAddress());
    ASSERT_TRUE(PumpUntil([&] { return Logged(log, "which it does not own, was ignored."); }));
    // The extra time would let a wrongly forwarded call arrive before its absence is checked. The
    // buffer must still hold just the first call.
    PumpFor(50);
    EXPECT_EQ(server->FindView(foreign), nullptr);
    EXPECT_EQ(owner->FindView(foreign), nullptr);
    EXPECT_EQ(server->GetRPCBuffer().size(), 1u);

    // An out-of-range component index makes nothing.
    RakNet::BitStream bad;
    // The ID is the sender's own, so the ownership check passes and the component index is what
    // stops the call.
    const NetworkViewID d = owner->AllocateViewID();
    NetworkManager::WriteInstantiateCall(bad, 0, asset, 9, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), {d});
    CallRPC(owner, "__RPCNetworkInstantiate", bad, owner->GetServerAddress());
    ASSERT_TRUE(PumpUntil([&] { return Logged(log, "Network.Instantiate component index is out of bounds."); }));

    // Destroy: another player's view is refused; an unknown view of the
    // sender's own is still forwarded, with group 0.
    RakNet::BitStream destroyOther;
    a.Write(destroyOther);
    CallRPC(other, "__RPCNetworkDestroy", destroyOther, other->GetServerAddress());
    // Two, because the refused instantiation above logged the same text once already.
    ASSERT_TRUE(PumpUntil([&] { return CountLogged(log, "which it does not own, was ignored.") == 2; }));
    EXPECT_NE(server->FindView(a), nullptr);
    // Forwarding a destroy for an unknown view leaves no object to inspect, so the log is the
    // evidence. The level is raised on the server and on the receiving client.
    server->SetDebugLevel(2);
    other->SetDebugLevel(2);
    const NetworkViewID unknown = owner->AllocateViewID();
    RakNet::BitStream destroyUnknown;
    unknown.Write(destroyUnknown);
    CallRPC(owner, "__RPCNetworkDestroy", destroyUnknown, owner->GetServerAddress());
    ASSERT_TRUE(PumpUntil([&] { return CountLogged(log, "could not be located.") >= 2; }));
    // One line comes from the server and one from the other client, which shows that the destroy
    // was forwarded although the server did not find the view.
    EXPECT_EQ(CountLogged(log, ("Network destroying view ID '" + unknown.ToString() + "'").c_str()), 2u);
}
} // namespace
