// Network views between a server and clients in one process on loopback:
// state messages with their delta base, the owner rule, the call relay and
// its buffer, and the view ID batch calls.
#include "NetworkTestSupport.h"
#include "animation/Animation.h"
#include "animation/AnimationStateNetworkProvider.h"
#include "core/utility/ModuleInterfaces.h"
#include "net/legacy/StatePacker.h"
#include "physics/IPhysics.h"
#include "physics/Rigidbody.h"
#include "scene/ObjectRegistry.h"
#include <gtest/gtest.h>
#include <map>

namespace
{
using namespace nettest;

// The calls a probe RPC received, by receiving peer.
struct ProbeCall
{
    RakNet::Time timestamp;
    // Stays -1 when the call came without data.
    int32_t value;
};
// One handler function serves every peer in the process, so the calls are kept apart by the
// receiving peer.
std::map<const RakNet::RakPeerInterface*, std::vector<ProbeCall>>& ProbeCalls()
{
    static std::map<const RakNet::RakPeerInterface*, std::vector<ProbeCall>> calls;
    return calls;
}
void ProbeRPC(RakNet::RPCParameters* parameters)
{
    int32_t value = -1;
    if (parameters->input != nullptr)
    {
        // Rounds the bit count up to whole bytes: 32 bits give 4, 33 give 5.
        RakNet::BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
        stream.Read(value);
    }
    ProbeCalls()[parameters->recipient].push_back(ProbeCall{parameters->remoteTimestamp, value});
}

class NetworkViewTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        ProbeCalls().clear();
    }

    // Managers whose send pass never runs on its own, so that the tests
    // decide when state goes out.
    NetworkManager* MakeManager()
    {
        NetworkManager* manager = NetworkManagerTest::MakeManager();
        // A clock that stands still never reaches the next send time, while UpdateNetworking goes
        // on receiving. A test that wants the send pass sets a moving clock instead.
        manager->SetRealtimeClock([] { return -10.0; });
        return manager;
    }
    // Repeated here because the base version would call the base MakeManager, which is not
    // virtual, and so leave the clock running.
    NetworkManager* MakeServer(int connections = 4)
    {
        NetworkManager* server = MakeManager();
        EXPECT_EQ(server->InitializeServer(connections, 0), 0);
        return server;
    }

    // A view of one system on a fresh game object's transform.
    NetworkView* MakeView(NetworkManager* manager, const NetworkViewID& id, int mode)
    {
        // Views are held by pointer, so the address given to the manager and the test stays valid
        // when the vector grows.
        m_Views.emplace_back(new NetworkView());
        NetworkView* view = m_Views.back().get();
        Quarn::GameObject* object = MakeGameObject("View");
        view->gameObject = object;
        // Observes the transform by instance ID; some tests later point this at another component.
        view->observed = PPtr<Object>(T(object)->GetInstanceID());
        view->stateSynchronization = mode;
        manager->AddNetworkView(*view);
        // The view has to be registered before it gets its ID. Its owner is set from that ID by
        // the time this returns, which the tests rely on.
        manager->AssignViewID(*view, id);
        return view;
    }
    // Holds only while the view observes a transform. A view pointed at a body or an animation
    // must not be passed here.
    static Transform* TransformOf(NetworkView* view) { return static_cast<Transform*>(view->observed.Dereference()); }
    void TearDown() override
    {
        // m_Views does not record which manager a view was added to, so each view is removed from
        // every manager. This has to come before the base destroys the managers, and the views are
        // freed last.
        for (NetworkManager* manager : m_Managers)
            for (auto& view : m_Views)
                manager->RemoveNetworkView(*view);
        NetworkManagerTest::TearDown();
        m_Views.clear();
    }

    std::vector<std::unique_ptr<NetworkView>> m_Views;
};

// Follows one view in delta mode through its first state, a change too small to send, one large
// enough, and a player who joins late. The debug log tells the two kinds of message apart.
TEST_F(NetworkViewTest, StateReachesClientsWithInitialStateThenDeltas)
{
    NetworkManager* server = MakeServer();
    NetworkManager* first = MakeManager();
    ASSERT_TRUE(ConnectClient(first, server));
    const NetworkViewID id = server->AllocateViewID();
    NetworkView* source = MakeView(server, id, NetworkView::kSyncReliableDeltaCompressed);
    NetworkView* copy = MakeView(first, id, NetworkView::kSyncReliableDeltaCompressed);
    EXPECT_TRUE(server->IsMine(id));
    EXPECT_FALSE(first->IsMine(id));

    LogCapture log;
    server->SetDebugLevel(2);
    TransformOf(source)->SetLocalPosition(Vector3f(1, 2, 3));
    // With true the state goes to all players except the given address; with false, as the clients
    // use it, only to that address. Passing the owner keeps a state from returning to where it
    // came from.
    server->SendState(*source, source->owner, true);
    ASSERT_TRUE(PumpUntil([&] { return copy->initialStateReceived; }));
    EXPECT_TRUE(scenetest::Near(TransformOf(copy)->GetLocalPosition(), Vector3f(1, 2, 3)));
    EXPECT_EQ(CountLogged(log, "Sending generic initial state update"), 1u);

    // A move within the tolerance sends nothing; once it adds up it is sent.
    TransformOf(source)->SetLocalPosition(Vector3f(1.000006f, 2, 3));
    server->SendState(*source, source->owner, true);
    EXPECT_EQ(CountLogged(log, "Sending generic state update"), 0u);
    TransformOf(source)->SetLocalPosition(Vector3f(1.000012f, 2, 3));
    server->SendState(*source, source->owner, true);
    EXPECT_EQ(CountLogged(log, "Sending generic state update"), 1u);
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(copy)->GetLocalPosition().x > 1.00001f; }));

    // A late player gets the initial state while the first keeps deltas.
    NetworkManager* late = MakeManager();
    ASSERT_TRUE(ConnectClient(late, server));
    NetworkView* lateCopy = MakeView(late, id, NetworkView::kSyncReliableDeltaCompressed);
    TransformOf(source)->SetLocalPosition(Vector3f(5, 2, 3));
    // One call sends both kinds: the late player's first state raises the initial count from 1 to
    // 2, and the first player's delta raises the update count from 1 to 2.
    server->SendState(*source, source->owner, true);
    EXPECT_EQ(CountLogged(log, "Sending generic initial state update"), 2u);
    EXPECT_EQ(CountLogged(log, "Sending generic state update"), 2u);
    ASSERT_TRUE(PumpUntil([&] {
        return lateCopy->initialStateReceived && TransformOf(copy)->GetLocalPosition().x == 5.0f;
    }));
    EXPECT_TRUE(scenetest::Near(TransformOf(lateCopy)->GetLocalPosition(), Vector3f(5, 2, 3)));
    // Sender and receivers must hold the same base bytes, since the next delta is read against
    // them.
    EXPECT_EQ(lateCopy->lastState, source->lastState);
    EXPECT_EQ(copy->lastState, source->lastState);
}

TEST_F(NetworkViewTest, UnreliableViewsSendEveryTimeAndTheSendPassRuns)
{
    NetworkManager* server = MakeServer();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    const NetworkViewID id = NetworkViewID::Scene(0, 3);
    NetworkView* source = MakeView(server, id, NetworkView::kSyncUnreliable);
    NetworkView* copy = MakeView(client, id, NetworkView::kSyncUnreliable);
    LogCapture log;
    server->SetDebugLevel(2);
    // Nothing changes between the sends, yet all three go out: the first as initial state, the
    // other two as updates. In delta mode the last two would have been dropped.
    for (int i = 0; i < 3; ++i)
        server->SendState(*source, source->owner, true);
    EXPECT_EQ(CountLogged(log, "Sending generic initial state update"), 1u);
    EXPECT_EQ(CountLogged(log, "Sending generic state update"), 2u);
    // Unreliable views keep no delta base, as a lost message would leave the two ends with
    // different ones.
    EXPECT_TRUE(source->lastState.empty());

    // The pass of the frame loop sends once the send interval has passed.
    double now = 100.0;
    server->SetRealtimeClock([&] { return now; });
    TransformOf(source)->SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_TRUE(PumpUntil([&] {
        // The clock only moves here, one second per round of updates, until the send interval has
        // passed and the new scale arrives.
        now += 1.0;
        return TransformOf(copy)->GetLocalScale().x == 2.0f;
    }));
}

// Covers what a receiver demands before it applies a state: that the sender owns the view, that an
// initial state came before an update, and that a client hears it from its server.
TEST_F(NetworkViewTest, ReceiverChecksInitialStateOwnerAndSender)
{
    NetworkManager* server = MakeServer();
    NetworkManager* owner = MakeManager();
    NetworkManager* other = MakeManager();
    ASSERT_TRUE(ConnectClient(owner, server));
    ASSERT_TRUE(ConnectClient(other, server));
    // An ID of the owner's first batch.
    const NetworkViewID id = NetworkViewID::Allocated(owner->GetViewIDAllocator().GetReceivedBatches()[0] *
                                                      owner->GetViewIDAllocator().GetBatchSize());
    ASSERT_TRUE(owner->IsMine(id));
    NetworkView* mine = MakeView(owner, id, NetworkView::kSyncReliableDeltaCompressed);
    NetworkView* onServer = MakeView(server, id, NetworkView::kSyncReliableDeltaCompressed);
    NetworkView* onOther = MakeView(other, id, NetworkView::kSyncReliableDeltaCompressed);
    // The server works out the owner from the batch the ID belongs to; no message has been sent
    // for this view yet.
    EXPECT_EQ(onServer->owner, owner->GetPeer()->GetInternalID());

    LogCapture log;
    // Another client's update for the owner's view changes nothing.
    TransformOf(onOther)->SetLocalPosition(Vector3f(9, 9, 9));
    // The sending side does not stop a client that is not the owner, so the refusal tested here is
    // the server's.
    other->SendState(*onOther, other->GetServerAddress(), false);
    ASSERT_TRUE(PumpUntil([&] { return Logged(log, "which does not own it"); }));
    EXPECT_FALSE(onServer->initialStateReceived);
    EXPECT_TRUE(scenetest::Near(TransformOf(onServer)->GetLocalPosition(), Vector3f(0, 0, 0)));

    // The owner's state goes to the server and on to the other client.
    TransformOf(mine)->SetLocalPosition(Vector3f(4, 0, 0));
    owner->SendState(*mine, owner->GetServerAddress(), false);
    ASSERT_TRUE(PumpUntil([&] { return onServer->initialStateReceived; }));
    // The server passes the state on only when told to, as its send pass is held back. The owner
    // is left out, which is why its own view never gets an initial state below.
    server->SendState(*onServer, onServer->owner, true);
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(onOther)->GetLocalPosition().x == 4.0f; }));
    EXPECT_FALSE(mine->initialStateReceived);

    // An update in mode 1 before any initial state is ignored with its error.
    NetworkManager* fresh = MakeManager();
    ASSERT_TRUE(ConnectClient(fresh, server));
    NetworkView* unseeded = MakeView(fresh, id, NetworkView::kSyncReliableDeltaCompressed);
    // Builds an update by hand: the message type, the view ID, then one vector in plain form, as
    // the packer has neither a next-state vector nor an old state. The final false makes it write.
    RakNet::BitStream update;
    update.Write<uint8_t>(NetworkManager::kStateUpdate);
    id.Write(update);
    {
        StatePacker packer(update, nullptr, nullptr, 0, false);
        Vector3f p(7, 7, 7);
        packer.Serialize(p, 0.0f);
    }
    RakNet::Packet packet;
    packet.systemAddress = fresh->GetServerAddress();
    packet.length = update.GetNumberOfBytesUsed();
    // The packet points into the stream, which therefore has to live until the last ProcessPacket
    // call.
    packet.data = update.GetData();
    fresh->ProcessPacket(&packet);
    EXPECT_TRUE(Logged(log, "but no initial state has ever been sent. Ignoring message."));
    EXPECT_TRUE(scenetest::Near(TransformOf(unseeded)->GetLocalPosition(), Vector3f(0, 0, 0)));
    // The same from a stranger: not the server.
    packet.systemAddress = Loopback(9);
    fresh->ProcessPacket(&packet);
    EXPECT_FALSE(unseeded->initialStateReceived);
}

// Bodies' states kept by the physics interface of the test.
class StatePhysics : public IPhysics
{
public:
    // Stores what the receiving side applies, in place of a simulation.
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override { states[&body] = state; }
    // The map makes a default entry for a body it has not seen, so a body's count turns 1 at its
    // first use through either method.
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) override { state = states[&body]; }
    Vector3f GetGravity() override { return Vector3f(0, -9.81f, 0); }
    void* CreateCollisionMesh(Mesh&, bool, const Matrix4x4f&, int) override { return nullptr; }
    void UpdateCloth(Cloth&, void*, void*, size_t, bool) override {}
    void ReleaseKitObject(void*) override {}
    void* CreateMeshFromMemory(bool, const void*, uint32_t) override { return nullptr; }
    std::map<Rigidbody*, RigidbodyState> states;
};

TEST_F(NetworkViewTest, RigidbodyViewsCarryTheirBodyStateThroughThePhysicsInterface)
{
    StatePhysics physics;
    // The interface is shared by the whole process and this one is local to the test, so the
    // installed one is kept and put back at the end.
    IPhysics* const installed = GetIPhysics();
    SetIPhysics(&physics);
    NetworkManager* server = MakeServer();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    // The bodies belong to no game object, so the fixture does not clean them up; the test
    // destroys them itself.
    Rigidbody* source = static_cast<Rigidbody*>(ProduceObject(Rigidbody::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Rigidbody* copy = static_cast<Rigidbody*>(ProduceObject(Rigidbody::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(source, nullptr);
    const NetworkViewID id = server->AllocateViewID();
    NetworkView* sent = MakeView(server, id, NetworkView::kSyncReliableDeltaCompressed);
    NetworkView* received = MakeView(client, id, NetworkView::kSyncReliableDeltaCompressed);
    // MakeView observed the transforms; from here on both ends observe their body, so its state is
    // what travels.
    sent->observed = PPtr<Object>(source->GetInstanceID());
    received->observed = PPtr<Object>(copy->GetInstanceID());
    // The rotation has unit length, 0.36 + 0.64 = 1, so it can come back unchanged.
    physics.states[source] = RigidbodyState{Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(0, -4, 0),
                                             Vector3f(0.5f, 0, 0)};
    server->SendState(*sent, sent->owner, true);
    ASSERT_TRUE(PumpUntil([&] { return physics.states.count(copy) == 1; }));
    const RigidbodyState& state = physics.states[copy];
    EXPECT_TRUE(scenetest::Near(state.position, Vector3f(1, 2, 3)));
    EXPECT_TRUE(scenetest::NearRotation(state.rotation, Quaternionf(0, 0.6f, 0, 0.8f)));
    EXPECT_TRUE(scenetest::Near(state.velocity, Vector3f(0, -4, 0)));
    EXPECT_TRUE(scenetest::Near(state.angularVelocity, Vector3f(0.5f, 0, 0)));
    // Views whose observed object is gone only log on receipt.
    sent->observed = PPtr<Object>();
    LogCapture log;
    received->observed = PPtr<Object>();
    physics.states[source].position = Vector3f(9, 9, 9);
    // Only the message type and the view ID, with no state after them; the expected report does
    // not depend on one.
    RakNet::BitStream update;
    update.Write<uint8_t>(NetworkManager::kStateInitial);
    id.Write(update);
    RakNet::Packet packet;
    packet.systemAddress = client->GetServerAddress();
    packet.length = update.GetNumberOfBytesUsed();
    packet.data = update.GetData();
    client->ProcessPacket(&packet);
    EXPECT_TRUE(Logged(log, "Receiving state for an object whose network view exists but the observed object no longer exists"));
    // Put back before the local physics object goes out of scope and before the bodies are
    // destroyed.
    SetIPhysics(installed);
    DestroySingleObject(source);
    DestroySingleObject(copy);
}

// Animation states by component, as a provider of the test gives them.
class StateProvider : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Animation& component) override { return static_cast<int>(states[&component].size()); }
    void WriteStates(Animation& component, void* buffer, int count) override
    {
        // Copies count records, so count must not exceed what the component holds; GetStateCount
        // gives that number.
        std::memcpy(buffer, states[&component].data(), sizeof(AnimationStateNetworkRecord) * static_cast<size_t>(count));
    }
    void ReadStates(Animation& component, const void* buffer, int count) override
    {
        // Overwrites records in place and never resizes, so the receiving component must already
        // hold at least count of them.
        std::memcpy(states[&component].data(), buffer, sizeof(AnimationStateNetworkRecord) * static_cast<size_t>(count));
    }
    std::map<Animation*, std::vector<AnimationStateNetworkRecord>> states;
};

TEST_F(NetworkViewTest, AnimationViewsCarryTheProvidersStates)
{
    StateProvider provider;
    IAnimationStateNetworkProvider* const installed = GetIAnimationStateNetworkProvider();
    // The test starts without a provider, whatever was installed before.
    SetIAnimationStateNetworkProvider(nullptr);
    NetworkManager* server = MakeServer();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    Animation* source = static_cast<Animation*>(ProduceObject(Animation::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Animation* copy = static_cast<Animation*>(ProduceObject(Animation::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(source, nullptr);
    const NetworkViewID id = server->AllocateViewID();
    NetworkView* sent = MakeView(server, id, NetworkView::kSyncUnreliable);
    NetworkView* received = MakeView(client, id, NetworkView::kSyncUnreliable);
    sent->observed = PPtr<Object>(source->GetInstanceID());
    received->observed = PPtr<Object>(copy->GetInstanceID());
    AnimationStateNetworkRecord walk{1, {}, 0.75f, 1.5f};
    AnimationStateNetworkRecord idle{0, {}, 0.25f, 0.0f};
    provider.states[source] = {walk, idle};
    // Two records, so that ReadStates has room, with values that differ from the source's in every
    // field checked below.
    provider.states[copy] = {AnimationStateNetworkRecord{0, {}, 0, 0}, AnimationStateNetworkRecord{1, {}, 1, 9}};

    // Without a provider nothing is packed; the view sends an empty state.
    server->SendState(*sent, sent->owner, true);
    // No change is expected, so there is nothing to wait for; a fixed time gives a wrong state the
    // chance to arrive. The time of 9 has to survive.
    PumpFor(50);
    EXPECT_EQ(provider.states[copy][1].time, 9.0f);

    SetIAnimationStateNetworkProvider(&provider);
    server->SendState(*sent, sent->owner, true);
    // Both records are copied in one step, so once the first shows its new flag the second is
    // complete as well.
    ASSERT_TRUE(PumpUntil([&] { return provider.states[copy][0].enabled == 1; }));
    EXPECT_EQ(provider.states[copy][0].weight, 0.75f);
    EXPECT_EQ(provider.states[copy][0].time, 1.5f);
    EXPECT_EQ(provider.states[copy][1].enabled, 0);
    EXPECT_EQ(provider.states[copy][1].weight, 0.25f);
    EXPECT_EQ(provider.states[copy][1].time, 0.0f);
    SetIAnimationStateNetworkProvider(installed);
    DestroySingleObject(source);
    DestroySingleObject(copy);
}

TEST_F(NetworkViewTest, ProxiedClientsSendAndReceiveStateAndCallsThroughTheProxy)
{
    ProxyService proxy(40002);
    NetworkManager* server = MakeManager();
    // The proxy is set before the server starts and before the client connects, since both steps
    // already go through it.
    server->SetUseProxy(true);
    server->SetProxyAddress(proxy.Address());
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_TRUE(PumpUntilEvent("OnServerInitialized listener -2"));
    NetworkManager* client = MakeManager();
    client->SetUseProxy(true);
    client->SetProxyAddress(proxy.Address());
    ASSERT_EQ(client->Connect("127.0.0.1", PortOf(server)), 0);
    ASSERT_TRUE(PumpUntilEvent("OnConnectedToServer listener"));
    // Makes sure the player really comes through the proxy; over a direct connection the checks
    // below would say nothing about wrapping.
    ASSERT_TRUE(server->GetPlayers()[0].relayed);
    client->GetPeer()->RegisterAsRemoteProcedureCall("Probe", &ProbeRPC);

    // The server's view reaches the client wrapped for the proxy.
    const NetworkViewID serverID = server->AllocateViewID();
    NetworkView* fromServer = MakeView(server, serverID, NetworkView::kSyncReliableDeltaCompressed);
    NetworkView* toClient = MakeView(client, serverID, NetworkView::kSyncReliableDeltaCompressed);
    TransformOf(fromServer)->SetLocalPosition(Vector3f(3, 0, 0));
    server->SendState(*fromServer, fromServer->owner, true);
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(toClient)->GetLocalPosition().x == 3.0f; }));

    // The client's own view goes out with the leading 133.
    const NetworkViewID clientID = client->AllocateViewID();
    NetworkView* fromClient = MakeView(client, clientID, NetworkView::kSyncUnreliable);
    NetworkView* onServer = MakeView(server, clientID, NetworkView::kSyncUnreliable);
    // The owner is the client's own address, although its traffic reaches the server through the
    // proxy.
    EXPECT_EQ(onServer->owner, client->GetPeer()->GetInternalID());
    TransformOf(fromClient)->SetLocalPosition(Vector3f(0, 6, 0));
    client->SendState(*fromClient, client->GetServerAddress(), false);
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(onServer)->GetLocalPosition().y == 6.0f; }));

    // A relayed call is wrapped for the proxy too.
    RakNet::BitStream data;
    data.Write<int32_t>(42);
    // The sender address matches no player, so nobody is left out. The 77 is the call's timestamp
    // and must arrive unchanged.
    server->RelayRPC("Probe", 1, NetworkViewID(), 0, 77, Loopback(9), data);
    ASSERT_TRUE(PumpUntil([&] { return ProbeCalls()[client->GetPeer()].size() == 1; }));
    EXPECT_EQ(ProbeCalls()[client->GetPeer()][0].value, 42);
    EXPECT_EQ(ProbeCalls()[client->GetPeer()][0].timestamp, 77u);
}

// Two buffered calls are relayed, replayed to a client who joins later, and then removed step by
// step. Each removal request that must fail comes before the one that succeeds, so the buffer
// still holds both calls when it is tried.
TEST_F(NetworkViewTest, RelayedBufferedCallsReachCurrentAndLaterClients)
{
    NetworkManager* server = MakeServer();
    NetworkManager* sender = MakeManager();
    NetworkManager* current = MakeManager();
    ASSERT_TRUE(ConnectClient(sender, server));
    ASSERT_TRUE(ConnectClient(current, server));
    LogCapture log;
    server->SetDebugLevel(1);
    const RakNet::SystemAddress senderAddress = sender->GetPeer()->GetInternalID();
    for (int32_t value : {10, 20})
    {
        RakNet::BitStream data;
        data.Write<int32_t>(value);
        server->RelayRPC("Probe", 5, NetworkViewID::Allocated(60), 1, 1234, senderAddress, data);
    }
    ASSERT_EQ(server->GetRPCBuffer().size(), 2u);
    // The buffer stores the player found from the sender's address, which the removal rules below
    // depend on.
    EXPECT_EQ(server->GetRPCBuffer()[0].playerID, sender->GetPlayerID());

    NetworkManager* later = MakeManager();
    // No manager has been updated since the relay, so registering now still comes before the
    // waiting calls are handled.
    for (NetworkManager* client : {sender, current, later})
        client->GetPeer()->RegisterAsRemoteProcedureCall("Probe", &ProbeRPC);
    // These two times enclose the join. A live call keeps its stamp of 1234, while a replayed one
    // gets a time from within the join, the same for both calls.
    const RakNet::Time beforeJoin = RakNet::GetTime();
    ASSERT_TRUE(ConnectClient(later, server));
    const RakNet::Time afterJoin = RakNet::GetTime();
    ASSERT_TRUE(PumpUntil([&] {
        return ProbeCalls()[current->GetPeer()].size() == 2 && ProbeCalls()[later->GetPeer()].size() == 2;
    }));
    PumpFor(50);
    // The sender is left out of its own relayed calls.
    EXPECT_TRUE(ProbeCalls()[sender->GetPeer()].empty());
    // The references stay valid although later lookups may add peers, because std::map does not
    // move its entries.
    const std::vector<ProbeCall>& now = ProbeCalls()[current->GetPeer()];
    EXPECT_EQ(now[0].value, 10);
    EXPECT_EQ(now[0].timestamp, 1234u);
    const std::vector<ProbeCall>& replayed = ProbeCalls()[later->GetPeer()];
    EXPECT_EQ(replayed[0].value, 10);
    EXPECT_EQ(replayed[1].value, 20);
    EXPECT_GE(replayed[0].timestamp, beforeJoin);
    EXPECT_LE(replayed[0].timestamp, afterJoin);
    EXPECT_EQ(replayed[1].timestamp, replayed[0].timestamp);

    // A client may not remove another player's calls; its own go.
    current->RemoveRPCs(sender->GetPlayerID(), NetworkViewID(), 0xFFFFFFFFu);
    ASSERT_TRUE(PumpUntil([&] { return Logged(log, "which is not its own"); }));
    EXPECT_EQ(server->GetRPCBuffer().size(), 2u);
    // The calls were made for view 60, so asking for view 61 removes nothing.
    sender->RemoveRPCs(sender->GetPlayerID(), NetworkViewID::Allocated(61), 0xFFFFFFFFu);
    PumpFor(50);
    EXPECT_EQ(server->GetRPCBuffer().size(), 2u);
    // The calls are in group 1, bit 1 of the mask. Here only bit 2 is set, so they stay.
    sender->RemoveRPCs(sender->GetPlayerID(), NetworkViewID(), 1u << 2);
    PumpFor(50);
    EXPECT_EQ(server->GetRPCBuffer().size(), 2u);
    // Player, view and group all match now, and both calls go.
    sender->RemoveRPCs(sender->GetPlayerID(), NetworkViewID::Allocated(60), 1u << 1);
    ASSERT_TRUE(PumpUntil([&] { return server->GetRPCBuffer().empty(); }));
    EXPECT_TRUE(Logged(log, "2 RPC function were removed with RemoveRPC"));

    // The server itself empties the buffer with the widest request.
    RakNet::BitStream data;
    server->RelayRPC("Probe", 4, NetworkViewID(), 0, 0, senderAddress, data);
    // The address belongs to no player, so the call is stored under -1. Group 31 is the highest
    // bit of the 32-bit mask.
    server->RelayRPC("Probe", 6, NetworkViewID::Scene(1, 2), 31, 0, Loopback(9), data);
    EXPECT_EQ(server->GetRPCBuffer()[1].playerID, -1);
    // As the player to remove, -1 matches every player: the call stored under the sender's ID goes
    // as well as the one stored under -1.
    server->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(server->GetRPCBuffer().empty());
    EXPECT_TRUE(Logged(log, "2 RPC function were removed with RemoveRPC"));
}

// Checks that a client refills its stock of view IDs by asking the server, that both agree on who
// owns the new ones, and that a batch from another address is turned down.
TEST_F(NetworkViewTest, ClientsAskForViewIDBatchesFromTheServerOnly)
{
    NetworkManager* server = MakeServer();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    const size_t batches = client->GetViewIDAllocator().GetReceivedBatches().size();
    ASSERT_EQ(batches, 2u);
    const uint32_t batchSize = client->GetViewIDAllocator().GetBatchSize();
    // Taking IDs below the minimum asks for one more batch.
    for (uint32_t i = 0; i < batchSize; ++i)
        EXPECT_TRUE(client->IsMine(client->AllocateViewID()));
    // (ID 0 of the first batch is never handed out, so a second batch is
    // asked for at the last take.)
    ASSERT_TRUE(PumpUntil([&] { return client->GetViewIDAllocator().GetReceivedBatches().size() == batches + 2; }));
    EXPECT_EQ(client->GetViewIDAllocator().GetOutstandingRequests(), 0);
    const uint32_t added = static_cast<uint32_t>(client->GetViewIDAllocator().GetReceivedBatches().back());
    // Batch index times batch size is the first ID of the newest batch, and the server must name
    // this client as its owner.
    EXPECT_EQ(server->FindOwner(NetworkViewID::Allocated(added * batchSize)), client->GetPlayerID());

    // A batch from anyone but the server is refused.
    LogCapture log;
    RakNet::BitStream call;
    call.Write<uint8_t>(RakNet::ID_RPC);
    // 0 means that no timestamp follows, so the name comes next.
    call.Write<uint8_t>(0);
    call.WriteString("__RPCReceiveViewIDBatch", 255);
    // The payload length in bits, for the one 32-bit batch index after it.
    call.Write<uint32_t>(32);
    call.Write<uint32_t>(99);
    // Handed straight to the peer, with a sender address that is not the server's. The batch count
    // must stay where it was.
    EXPECT_EQ(client->GetPeer()->HandleRPCPacket(reinterpret_cast<const char*>(call.GetData()),
                                                 static_cast<int>(call.GetNumberOfBytesUsed()), Loopback(9)),
              nullptr);
    EXPECT_TRUE(Logged(log, "Failed receiving RPC batch index"));
    EXPECT_EQ(client->GetViewIDAllocator().GetReceivedBatches().size(), batches + 2);
    // The server's own IDs come from batches it owns.
    const NetworkViewID own = server->AllocateViewID();
    EXPECT_TRUE(server->IsMine(own));
}
} // namespace

namespace
{
// The server whose script event for a leaving player relays a call.
NetworkManager* g_RelayingServer = nullptr;
// Records the event first, so that waiting for it still works, then relays a call from inside the
// event, while the player is still being removed. With no server set it only records.
void RelayWhileRemoving(Object* receiver, int messageIndex, MessageData& data)
{
    scenetest::RecordingHandler(receiver, messageIndex, data);
    if (g_RelayingServer == nullptr)
        return;
    RakNet::BitStream call;
    call.Write<int32_t>(77);
    // The unassigned sender address excludes nobody, so if the leaving player gets no call, it is
    // because of the removal.
    g_RelayingServer->RelayRPC("Probe", 1, NetworkViewID(), 0, 0, RakNet::UNASSIGNED_SYSTEM_ADDRESS, call);
}

class RemovingPlayerTest : public NetworkViewTest
{
protected:
    void RegisterHandlers() override
    {
        NetworkViewTest::RegisterHandlers();
        // Registered after the base handlers, so that this one takes the place of the plain
        // recorder for the event.
        RegisterMessageCallback(scenetest::kProbeClass, kPlayerDisconnected, &RelayWhileRemoving, kMessageDataInt);
    }
    void TearDown() override
    {
        // Cleared before the managers are destroyed, so that an event raised during teardown
        // cannot relay through one of them.
        g_RelayingServer = nullptr;
        NetworkViewTest::TearDown();
    }
};

// A call relayed while a player's disconnection is being reported reaches
// the others and is not sent to the leaving player, whose connection is gone.
TEST_F(RemovingPlayerTest, APlayerBeingRemovedGetsNoRelayedCall)
{
    NetworkManager* server = MakeServer();
    NetworkManager* staying = MakeManager();
    NetworkManager* leaving = MakeManager();
    ASSERT_TRUE(ConnectClient(staying, server));
    ASSERT_TRUE(ConnectClient(leaving, server));
    staying->GetPeer()->RegisterAsRemoteProcedureCall("Probe", &ProbeRPC);
    g_RelayingServer = server;
    // Read while the client is still connected, as the event below names this ID.
    const int leavingID = leaving->GetPlayerID();
    LogCapture log;
    leaving->Disconnect(100);
    ASSERT_TRUE(PumpUntilEvent("OnPlayerDisconnected listener " + std::to_string(leavingID)));
    // The remaining player must get the call exactly once.
    ASSERT_TRUE(PumpUntil([&] { return ProbeCalls()[staying->GetPeer()].size() == 1; }));
    EXPECT_EQ(ProbeCalls()[staying->GetPeer()][0].value, 77);
    EXPECT_EQ(server->GetPlayerCount(), 1);
    // A send attempted on the closed connection would leave this report.
    EXPECT_FALSE(Logged(log, "Couldn't send RPC function"));
}
} // namespace
