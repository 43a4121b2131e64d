// The network manager between managers and kit peers on loopback: players
// and init indices, the client init, script events, disconnections, the
// packet loop and the checks on who may send what.
#include "NetworkTestSupport.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using namespace nettest;
using RakNet::BitStream;

TEST_F(NetworkManagerTest, PlayersGetIdsAndReuseInitIndices)
{
    NetworkManager* server = MakeServer();
    NetworkManager* first = MakeManager();
    NetworkManager* second = MakeManager();
    NetworkManager* third = MakeManager();
    // Number 0 belongs to the server, so clients are counted from 1.
    EXPECT_EQ(server->GetPlayerID(), 0);

    ASSERT_TRUE(ConnectClient(first, server));
    ASSERT_TRUE(PumpUntilEvent("OnConnectedToServer listener"));
    EXPECT_TRUE(HasEvent("OnPlayerConnected listener 1"));
    ASSERT_TRUE(ConnectClient(second, server));
    EXPECT_TRUE(PumpUntilEvent("OnPlayerConnected listener 2"));
    EXPECT_EQ(first->GetPlayerID(), 1);
    EXPECT_EQ(second->GetPlayerID(), 2);
    ASSERT_EQ(server->GetPlayerCount(), 2);
    EXPECT_EQ(server->GetPlayers()[0].playerID, 1);
    // Init indices start at 0 and run beside the player numbers: player 1 has index 0, player 2
    // has index 1.
    EXPECT_EQ(server->GetPlayers()[0].initIndex, 0);
    EXPECT_EQ(server->GetPlayers()[1].playerID, 2);
    EXPECT_EQ(server->GetPlayers()[1].initIndex, 1);
    EXPECT_EQ(server->GetPlayers()[0].guid, first->GetPeer()->GetMyGUID().ToString());
    // The client knows the server as its one player.
    ASSERT_EQ(first->GetPlayerCount(), 1);
    EXPECT_EQ(first->GetPlayers()[0].playerID, 0);

    scenetest::Events().clear();
    first->Disconnect(100);
    // No pump comes before this check: the leaving client tells its own scripts within Disconnect,
    // while the server learns of it from the network.
    EXPECT_TRUE(HasEvent("OnDisconnectedFromServer listener 19"));
    ASSERT_TRUE(PumpUntilEvent("OnPlayerDisconnected listener 1"));
    EXPECT_EQ(server->GetPlayerCount(), 1);

    ASSERT_TRUE(ConnectClient(third, server));
    ASSERT_EQ(server->GetPlayerCount(), 2);
    // Player numbers are not reused but init indices are. The third client becomes player 3 and
    // takes index 0, which the first one freed; it stands behind player 2 in the list.
    EXPECT_EQ(server->GetPlayers()[1].playerID, 3);
    EXPECT_EQ(server->GetPlayers()[1].initIndex, 0);
    EXPECT_EQ(third->GetPlayerID(), 3);
}

// A fake client on the kit asks for its init and reads it.
TEST_F(NetworkManagerTest, ClientInitCarriesItsFieldsAndBatches)
{
    NetworkManager* server = MakeServer();
    std::unique_ptr<RakNet::RakPeerInterface, void (*)(RakNet::RakPeerInterface*)> peer(
        RakNet::RakPeer::GetInstance(), [](RakNet::RakPeerInterface* p) { RakNet::RakPeer::DestroyInstance(p); });
    peer->SetConnectionParameters(ShortLimits());
    ASSERT_TRUE(peer->Startup(1, 5, 0, "127.0.0.1"));
    ASSERT_TRUE(peer->Connect("127.0.0.1", PortOf(server), "", 0, 10, 100));
    std::string init;
    ASSERT_TRUE(PumpUntil([&]
                          {
                              // The pump does not serve this bare peer, so the condition itself
                              // drains it on each round.
                              while (RakNet::Packet* packet = peer->Receive())
                              {
                                  if (packet->data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED)
                                  {
                                      BitStream request;
                                      // Message 131 with version 1 asks the server for the init.
                                      // It can be sent only once the connection has been accepted.
                                      request.Write<uint8_t>(131);
                                      request.Write<int32_t>(1);
                                      peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                                 packet->systemAddress, false);
                                  }
                                  if (packet->data[0] == 129)
                                      init.assign(reinterpret_cast<const char*>(packet->data), packet->length);
                                  // The init was copied into a string above because the packet's
                                  // memory goes back to the peer here.
                                  peer->DeallocatePacket(packet);
                              }
                              return !init.empty();
                          }));
    BitStream in(reinterpret_cast<const unsigned char*>(init.data()), static_cast<unsigned int>(init.size()));
    uint8_t id = 0;
    int32_t version = 0, serverID = -1, playerID = 0, batchSize = 0, count = 0, batch0 = -1, batch1 = -1;
    ASSERT_TRUE(in.Read(id) && in.Read(version) && in.Read(serverID) && in.Read(playerID) && in.Read(batchSize) &&
                in.Read(count) && in.Read(batch0) && in.Read(batch1));
    EXPECT_EQ(id, 129);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(serverID, 0);
    EXPECT_EQ(playerID, 1);
    EXPECT_EQ(batchSize, 50);
    EXPECT_EQ(count, 2); // (100 - 1) / 50 + 1
    EXPECT_EQ(batch0, 0);
    EXPECT_EQ(batch1, 1);
    // One identifier byte and seven 32-bit fields make up the message, and nothing may follow the
    // last batch.
    EXPECT_EQ(in.GetNumberOfUnreadBits(), 0u);
    // The list is indexed by batch and holds the owning player: batches 0 and 1 both belong to
    // player 1.
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchOwners(), (std::vector<uint32_t>{1, 1}));
    EXPECT_TRUE(HasEvent("OnPlayerConnected listener 1"));
}

// The client takes its init only from the server it connects to, once,
// and with as many batches as the packet carries.
TEST_F(NetworkManagerTest, ClientInitOnlyFromTheServerWhileWaitingForIt)
{
    RakNet::RakPeerInterface* fake = RakNet::RakPeer::GetInstance();
    fake->SetConnectionParameters(ShortLimits());
    ASSERT_TRUE(fake->Startup(2, 5, 0, "127.0.0.1"));
    NetworkManager* client = MakeManager();
    LogCapture log;
    client->SetDebugLevel(1);
    ASSERT_EQ(client->Connect("127.0.0.1", fake->GetInternalID().port), 0);
    bool requested = false;
    // The client must have asked for its init before the forged ones are sent, so that the sender
    // check, and not an idle client, is what refuses them. The flag stays set once 131 has been
    // seen.
    ASSERT_TRUE(PumpUntil([&]
                          {
                              while (RakNet::Packet* packet = fake->Receive())
                              {
                                  requested = requested || packet->data[0] == 131;
                                  fake->DeallocatePacket(packet);
                              }
                              return requested;
                          }));
    // The announced count and the number of batches written are separate arguments, so a message
    // can claim more than it carries.
    auto makeInit = [](int32_t playerID, int32_t count, int32_t present)
    {
        BitStream init;
        init.Write<uint8_t>(129);
        init.Write<int32_t>(1);
        init.Write<int32_t>(0);
        init.Write<int32_t>(playerID);
        init.Write<int32_t>(50);
        init.Write<int32_t>(count);
        for (int32_t i = 0; i < present; ++i)
            init.Write<int32_t>(i);
        return init;
    };
    // Same host, next port: an address that differs from the server's in the port alone must
    // already count as a stranger.
    const RakNet::SystemAddress stranger = Loopback(static_cast<unsigned short>(fake->GetInternalID().port + 1));
    const BitStream forged = makeInit(7, 2, 2);
    client->GetPeer()->InjectPacket(forged.GetData(), forged.GetNumberOfBytesUsed(), stranger);
    PumpFor(50);
    EXPECT_FALSE(client->IsClient());
    EXPECT_TRUE(Logged(log, "Ignored client initialization from 127.0.0.1:"));

    // A batch count beyond the bytes received is refused.
    const BitStream overlong = makeInit(4, 1000000, 1);
    // This one comes from the real server and passes the sender check, so the count of 1000000
    // against a single batch is what gets it refused.
    ASSERT_TRUE(fake->Send(&overlong, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                           client->GetPeer()->GetInternalID(), false));
    const BitStream genuine = makeInit(5, 2, 2);
    // Both messages are reliable and ordered on channel 0, so the malformed one is handled first.
    // The client must still be waiting afterwards and accept this one as player 5.
    ASSERT_TRUE(fake->Send(&genuine, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                           client->GetPeer()->GetInternalID(), false));
    ASSERT_TRUE(PumpUntilEvent("OnConnectedToServer listener"));
    EXPECT_TRUE(Logged(log, "Malformed client initialization"));
    EXPECT_EQ(client->GetPlayerID(), 5);
    EXPECT_EQ(client->GetViewIDAllocator().GetReceivedBatches(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(client->GetPeerType(), NetworkManager::kClient);

    // A second init is not taken.
    const BitStream again = makeInit(9, 1, 1);
    fake->Send(&again, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, client->GetPeer()->GetInternalID(), false);
    PumpFor(100);
    // Player number 9 from the repeated init must not replace 5, and scripts must not hear of a
    // second connection.
    EXPECT_EQ(client->GetPlayerID(), 5);
    EXPECT_EQ(CountEvents("OnConnectedToServer"), 1u);
    fake->Shutdown(0);
    RakNet::RakPeer::DestroyInstance(fake);
}

TEST_F(NetworkManagerTest, FailedConnectionsReachScripts)
{
    // One player place is enough to cover a wrong password, a repeated connection and a full
    // server in turn.
    NetworkManager* server = MakeServer(1);
    server->SetIncomingPassword("right");
    LogCapture log;

    NetworkManager* wrong = MakeManager();
    // Connect returns 0 even for an attempt that is bound to fail, since it reports just that the
    // attempt began. The reason follows in the event.
    ASSERT_EQ(wrong->Connect("127.0.0.1", PortOf(server), "wrong"), 0);
    EXPECT_TRUE(PumpUntilEvent("OnFailedToConnect listener 23"));
    EXPECT_TRUE(Logged(log, "The remote system is using a password and has refused our connection because we did not set the correct password."));

    NetworkManager* first = MakeManager();
    ASSERT_EQ(first->Connect("127.0.0.1", PortOf(server), "right"), 0);
    ASSERT_TRUE(PumpUntil([&] { return first->IsClient(); }));
    // Connecting again while already connected to the same server fails with 16.
    ASSERT_EQ(first->Connect("127.0.0.1", PortOf(server), "right"), 0);
    EXPECT_TRUE(PumpUntilEvent("OnFailedToConnect listener 16"));

    NetworkManager* full = MakeManager();
    // The password is right here, so the refusal with 18 comes from the single place being taken.
    ASSERT_EQ(full->Connect("127.0.0.1", PortOf(server), "right"), 0);
    EXPECT_TRUE(PumpUntilEvent("OnFailedToConnect listener 18"));
    EXPECT_TRUE(Logged(log, "The system we attempted to connect to is not accepting new connections."));

    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(local);
    // The socket is bound but not read, so the connection attempt runs out without an answer.
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    getsockname(silent, reinterpret_cast<sockaddr*>(&local), &length);
    NetworkManager* lonely = MakeManager();
    // Fewer and quicker attempts keep the wait for event 15 short.
    lonely->SetConnectAttempts(2, 50);
    ASSERT_EQ(lonely->Connect("127.0.0.1", ntohs(local.sin_port)), 0);
    EXPECT_TRUE(PumpUntilEvent("OnFailedToConnect listener 15"));
    EXPECT_TRUE(Logged(log, "Are you sure the server can be connected to?"));
    close(silent);

    // The kit never produces these; injected, they reach scripts too.
    for (unsigned char id : {RakNet::ID_RSA_PUBLIC_KEY_MISMATCH, RakNet::ID_CONNECTION_BANNED})
    {
        // A packet that consists of the identifier alone is enough, and the identifier itself is
        // the number in the script event.
        lonely->GetPeer()->InjectPacket(&id, 1, Loopback(1));
        PumpFor(20);
        EXPECT_TRUE(HasEvent("OnFailedToConnect listener " + std::to_string(id)));
    }
    EXPECT_TRUE(Logged(log, "We are banned from the system we attempted to connect to."));
}

TEST_F(NetworkManagerTest, ClientSeesItsServerGoOrGetLost)
{
    NetworkManager* server = MakeServer();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    server->Disconnect(100);
    // The client's state is awaited before the events are counted, because its own event comes
    // later than the server's.
    ASSERT_TRUE(PumpUntil([&] { return client->GetPeerType() == NetworkManager::kDisconnected; }));
    EXPECT_EQ(CountEvents("OnDisconnectedFromServer listener 19"), 2u); // the server's own and the client's
    EXPECT_EQ(client->GetPlayerCount(), 0);

    scenetest::Events().clear();
    // The same manager can start a server again after disconnecting.
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    server->GetPeer()->SetConnectionParameters(ShortLimits());
    NetworkManager* other = MakeManager();
    ASSERT_TRUE(ConnectClient(other, server));
    // Shutting the peer down directly bypasses the manager, so the client gets no farewell and has
    // to notice the silence. It reports 20 for a lost server, where 19 is an orderly end.
    server->GetPeer()->Shutdown(0); // gone without a word
    EXPECT_TRUE(PumpUntilEvent("OnDisconnectedFromServer listener 20"));
    EXPECT_EQ(other->GetPeerType(), NetworkManager::kDisconnected);

    // Disconnecting while disconnected tells no script.
    scenetest::Events().clear();
    other->Disconnect(0);
    EXPECT_EQ(CountEvents("OnDisconnectedFromServer"), 0u);
}

TEST_F(NetworkManagerTest, PacketLoopDispatchesAndWaitsWhilePaused)
{
    NetworkManager* server = MakeServer();
    LogCapture log;
    RakNet::RakPeerInterface* peer = server->GetPeer();
    // Short timestamped packet: dispatched as 27.
    const unsigned char stamped[] = {RakNet::ID_TIMESTAMP, 1, 2, 3};
    // Four bytes leave no room for a full timestamp and an inner identifier, so the message is
    // reported under its outer number.
    peer->InjectPacket(stamped, sizeof(stamped), Loopback(9));
    // An empty packet has no identifier to read.
    peer->InjectPacket(nullptr, 0, Loopback(9));
    server->UpdateNetworking();
    EXPECT_EQ(CountLogged(log, "Unhandled message 27 from 127.0.0.1:9"), 1u);
    // One report for two queued packets: a single update took both, and the empty one was dropped
    // without a message.
    EXPECT_EQ(log.reports.size(), 1u);

    server->SetMessageQueueRunning(false);
    const unsigned char unknown[] = {99};
    peer->InjectPacket(unknown, 1, Loopback(9));
    // While the queue is paused the update leaves the packet with the peer, so it is neither lost
    // nor dispatched and comes through once the queue runs again.
    server->UpdateNetworking();
    EXPECT_EQ(peer->QueuedPacketCount(), 1u);
    EXPECT_FALSE(Logged(log, "Unhandled message 99"));
    server->SetMessageQueueRunning(true);
    server->UpdateNetworking();
    EXPECT_EQ(peer->QueuedPacketCount(), 0u);
    EXPECT_TRUE(Logged(log, "Unhandled message 99 from 127.0.0.1:9"));
}

TEST_F(NetworkManagerTest, NoStateSendPassWithoutPlayers)
{
    NetworkManager* server = MakeServer();
    double now = 100.0;
    server->SetRealtimeClock([&now] { return now; });
    server->UpdateNetworking();
    now = 10000.0;
    server->UpdateNetworking();
    // -1 is the value before the first pass. Even 9900 seconds on the clock do not start one while
    // the server has no players.
    EXPECT_EQ(server->GetLastSendTime(), -1.0);

    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    now = 10001.0;
    server->UpdateNetworking();
    EXPECT_EQ(server->GetLastSendTime(), 10001.0);
    // Not again before 1 / send rate has passed.
    now = 10001.01;
    // Only a hundredth of a second has passed, so the recorded time must stay where it was.
    server->UpdateNetworking();
    EXPECT_EQ(server->GetLastSendTime(), 10001.0);
}

TEST_F(NetworkManagerTest, MessagesFromTheWrongSenderAreIgnored)
{
    NetworkManager* server = MakeServer();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    LogCapture log;
    client->SetDebugLevel(1);
    server->SetDebugLevel(1);
    // Port 7 on loopback is neither the server, the proxy nor the facilitator, so each message
    // injected below comes from the wrong sender.
    const RakNet::SystemAddress stranger = Loopback(7);
    // To the client: engine messages and calls only from its server.
    for (unsigned char id : std::vector<unsigned char>{11, 127, 130, 136})
        client->GetPeer()->InjectPacket(&id, 1, stranger);
    // To the server: proxy messages only from the proxy; NAT results only
    // from the facilitator.
    const unsigned char relayed[] = {135, 0, 0, 0, 0, 0, 0, 131, 0, 0, 0, 1};
    // The packet wraps an init request: 135, six address bytes, then 131 and version 1. If it were
    // accepted, a second player would appear.
    server->GetPeer()->InjectPacket(relayed, sizeof(relayed), stranger);
    const unsigned char reply[] = {136, 0, 0, 0, 1, 0x9C, 0x41};
    // After 136 come a 32-bit 1 and the port 0x9C41, which is 40001. If it were accepted, the
    // relay port would be set and scripts would be told that the server is initialized.
    server->GetPeer()->InjectPacket(reply, sizeof(reply), stranger);
    const unsigned char natFailed[] = {69, 0, 0, 0, 0, 0, 0, 0, 5};
    // Identifier 69 and an eight-byte target of 5 form a complete result, so it is ignored for its
    // sender and not for its length.
    client->GetPeer()->InjectPacket(natFailed, sizeof(natFailed), stranger);
    PumpFor(50);
    // Seven messages were injected: four to the client, two to the server and the NAT result.
    EXPECT_EQ(CountLogged(log, "Ignored message"), 7u);
    EXPECT_EQ(server->GetPlayerCount(), 1);
    EXPECT_EQ(server->GetRelayPort(), 0);
    EXPECT_EQ(CountEvents("OnServerInitialized"), 0u);
    EXPECT_EQ(CountEvents("OnFailedToConnect"), 0u);

    // A second init request from a player does not make a second player.
    BitStream request;
    request.Write<uint8_t>(131);
    request.Write<int32_t>(1);
    // This request comes from the genuine client over its own connection, so it passes the sender
    // check and is refused because that client is already a player.
    client->GetPeer()->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, client->GetServerAddress(), false);
    PumpFor(100);
    EXPECT_EQ(server->GetPlayerCount(), 1);
    EXPECT_TRUE(Logged(log, "Ignored repeated initialization request"));
}

TEST_F(NetworkManagerTest, SettingsTravelWithTheTransferAndRebuildThePrefabMap)
{
    NetworkManager* manager = MakeManager();
    manager->SetDebugLevel(2);
    manager->SetSendRate(30.0f);
    NetworkAssetGUID asset;
    asset.guid = GUID{{1, 2, 3, 4}};
    // Only the instance ID is stored, so no game object with the number -77 has to exist.
    manager->SetAssetToPrefab({{asset, PPtr<Quarn::GameObject>(-77)}});
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*manager, image, 0);
    NetworkManager* copy = MakeManager();
    ReadObjectFromMemory(*copy, image, 0);
    // The reverse map from prefab to asset is not part of the transferred data. It is rebuilt from
    // the loaded map here, and the lookups below depend on this call.
    copy->AfterLoad(0);
    EXPECT_EQ(copy->GetDebugLevel(), 2);
    EXPECT_EQ(copy->GetSendRate(), 30.0f);
    ASSERT_EQ(copy->GetAssetToPrefab().size(), 1u);
    EXPECT_EQ(copy->GetAssetToPrefab().begin()->second.GetInstanceID(), -77);
    ASSERT_EQ(copy->GetPrefabToAsset().count(-77), 1u);
    EXPECT_TRUE(copy->GetPrefabToAsset().at(-77) == asset);

    TypeTree tree;
    GenerateTypeTreeForObject(*manager, tree, 0);
    TypeTreeCursor root(tree);
    EXPECT_STREQ(root.Type(), "NetworkManager");
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.FindChild("m_DebugLevel").Type(), "int");
    EXPECT_STREQ(root.FindChild("m_Sendrate").Type(), "float");
    EXPECT_STREQ(root.FindChild("m_AssetToPrefab").Type(), "map");
    std::vector<std::string> names;
    for (TypeTreeCursor c = root.FirstChild(); c.IsValid(); c = c.Next())
        names.push_back(c.Name());
    // The whole list is compared, so an added, renamed or reordered field would fail here. Stored
    // data depends on this layout.
    EXPECT_EQ(names, (std::vector<std::string>{"m_DebugLevel", "m_Sendrate", "m_AssetToPrefab"}));
}

TEST_F(NetworkManagerTest, NoSocketUntilAServerOrClientStarts)
{
    NetworkManager* manager = MakeManager();
    // An update on an idle manager has to work without opening the peer.
    manager->UpdateNetworking();
    EXPECT_FALSE(manager->GetPeer()->IsActive());
    EXPECT_EQ(manager->GetExternalPort(), 0);
    // Quitting is allowed on a manager that was not started and must not activate the peer on the
    // way.
    manager->QuitNetworking();
    EXPECT_FALSE(manager->GetPeer()->IsActive());
}
} // namespace
