// The helpers beside the manager, against the in-test facilitator, proxy and
// connection tester: punch-through, relayed clients, the tester's outcomes,
// pings and internal addresses.
#include "NetworkTestSupport.h"
#include "net/legacy/NetworkHelpers.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using namespace nettest;
using RakNet::BitStream;

// Fixture for the helper tests: it adds one bound but unread UDP socket to the base fixture. The
// socket lives until TearDown, so packets sent to its port during the test vanish without a reply.
class NetworkHelperTest : public NetworkManagerTest
{
protected:
    // A UDP port on loopback where nothing answers (closed by TearDown).
    unsigned short SilentPort()
    {
        // One descriptor is kept per test, so a test calls this once. The socket stays open after
        // the return because closing it would free the port for another process.
        m_Silent = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(local);
        // The zeroed sin_port asks the system for a free port, and getsockname then reads back
        // which one was given, in network byte order.
        bind(m_Silent, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        getsockname(m_Silent, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }
    void TearDown() override
    {
        // Zero is a valid descriptor, so -1 marks a test that took no silent port. The socket is
        // closed before the base fixture takes down its managers.
        if (m_Silent >= 0)
            close(m_Silent);
        NetworkManagerTest::TearDown();
    }
    int m_Silent = -1;
};

TEST_F(NetworkHelperTest, PunchThroughTheFacilitatorConnects)
{
    Facilitator facilitator;
    NetworkManager* server = MakeManager();
    server->SetFacilitatorAddress(facilitator.Address());
    ASSERT_EQ(server->InitializeServer(4, 0, true), 0);
    // The server has to be connected to the facilitator before the client names it as a target.
    // Otherwise the attempt would end as it does for an unknown target in the next test, with
    // event 69.
    ASSERT_TRUE(PumpUntil([&] { return facilitator.Peer().NumberOfConnections() == 1; }));
    NetworkManager* client = MakeManager();
    client->SetFacilitatorAddress(facilitator.Address());
    // Zero means the attempt has started. Success or failure arrives later as a script event,
    // which is why the pump follows.
    ASSERT_EQ(client->ConnectThroughNat(server->GetPeer()->GetMyGUID()), 0);
    ASSERT_TRUE(PumpUntilEvent("OnConnectedToServer listener"));
    EXPECT_TRUE(HasEvent("OnPlayerConnected listener 1"));
    // The client was given just the server's GUID, so the address it now holds was learned through
    // the punch-through.
    EXPECT_EQ(client->GetServerAddress(), server->GetPeer()->GetInternalID());
    EXPECT_TRUE(client->GetUseNat());
}

TEST_F(NetworkHelperTest, PunchThroughFailuresReachScripts)
{
    Facilitator facilitator;
    LogCapture log;
    NetworkManager* client = MakeManager();
    client->SetFacilitatorAddress(facilitator.Address());
    // No peer with GUID 12345 has connected to the facilitator, so it answers that the target is
    // not connected. That message identifier, 69, is also the number scripts receive.
    ASSERT_EQ(client->ConnectThroughNat(RakNet::RakNetGUID(12345)), 0);
    EXPECT_TRUE(PumpUntilEvent("OnFailedToConnect listener 69"));
    EXPECT_TRUE(Logged(log, "NAT target 12345 not connected to NAT facilitator 127.0.0.1:"));

    // A target that never answers punches.
    std::unique_ptr<RakNet::RakPeerInterface, void (*)(RakNet::RakPeerInterface*)> mute(
        RakNet::RakPeer::GetInstance(), [](RakNet::RakPeerInterface* p) { RakNet::RakPeer::DestroyInstance(p); });
    // This bare peer connects to the facilitator but is not read by the test. The target is
    // therefore known, and the attempt fails at the punching stage with 73 instead of 69.
    ASSERT_TRUE(mute->Startup(1, 5, 0, "127.0.0.1"));
    ASSERT_TRUE(mute->Connect("127.0.0.1", facilitator.Address().port, "", 0, 10, 100));
    // Two connections are expected here: the client's, still open from the first attempt, and the
    // mute peer's.
    ASSERT_TRUE(PumpUntil([&] { return facilitator.Peer().NumberOfConnections() == 2; }));
    ASSERT_EQ(client->ConnectThroughNat(mute->GetMyGUID()), 0);
    EXPECT_TRUE(PumpUntilEvent("OnFailedToConnect listener 73"));
    EXPECT_TRUE(Logged(log, "Initiating NAT punchthrough attempt to target " + mute->GetMyGUID().ToString() + " failed"));

    BitStream lost;
    lost.Write<uint8_t>(RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST);
    lost.Write<uint64_t>(99);
    // The message is written by hand as one identifier byte and a 64-bit target. It goes out
    // through the facilitator because a NAT result from another sender is ignored.
    ASSERT_TRUE(facilitator.SendTo(client->GetPeer()->GetInternalID(), lost));
    EXPECT_TRUE(PumpUntilEvent("OnFailedToConnect listener 71"));
    EXPECT_TRUE(Logged(log, "Connection to target 99 lost"));
    // A short result is reported, not read past its end.
    const unsigned char cut[] = {RakNet::ID_NAT_TARGET_NOT_CONNECTED, 1, 2};
    // The packet has two bytes where the eight-byte target belongs. It carries the facilitator's
    // address so that it passes the sender check and reaches the length check.
    client->GetPeer()->InjectPacket(cut, sizeof(cut), facilitator.Address());
    PumpFor(20);
    EXPECT_TRUE(Logged(log, "Malformed NAT punchthrough result 69"));
}

TEST_F(NetworkHelperTest, InternalAddressesWaitForAPongFromAnAddressPinged)
{
    NetworkManager* client = MakeManager();
    int64_t now = 1000;
    // The lambda reads now by reference, so the test moves the manager's clock by changing the
    // variable, while the packets still travel in real time.
    client->SetWallClock([&now] { return now; });
    const unsigned short silent = SilentPort();
    ASSERT_EQ(client->ConnectToInternalAddresses(RakNet::RakNetGUID(1), {"127.0.0.1"}, silent), 0);
    // A pong from an address not pinged does not end the wait.
    unsigned char pong[9] = {RakNet::ID_UNCONNECTED_PONG};
    // The address differs from the pinged one in its port alone, which shows that the port takes
    // part in the comparison.
    client->GetPeer()->InjectPacket(pong, sizeof(pong), Loopback(static_cast<unsigned short>(silent + 1)));
    PumpFor(20);
    // The wait began at 1000. At 1005 five seconds have passed and the client still waits; at 1006
    // the limit is exceeded and the event comes with -5.
    now += 5;
    PumpFor(20);
    EXPECT_EQ(CountEvents("OnFailedToConnect"), 0u);
    now += 1;
    EXPECT_TRUE(PumpUntilEvent("OnFailedToConnect listener -5"));
    // A failed wait is over for good: ten more seconds on the clock must not report it a second
    // time.
    now += 10;
    PumpFor(20);
    EXPECT_EQ(CountEvents("OnFailedToConnect"), 1u);

    // A server that answers the ping is connected to.
    NetworkManager* server = MakeServer();
    // The GUID is again the plain 1 and is not read from the server. The connection follows from
    // the address that answers the ping.
    ASSERT_EQ(client->ConnectToInternalAddresses(RakNet::RakNetGUID(1), {"127.0.0.1"}, PortOf(server)), 0);
    EXPECT_TRUE(PumpUntilEvent("OnConnectedToServer listener"));
}

TEST_F(NetworkHelperTest, ClientThroughTheProxyIsARelayedPlayer)
{
    ProxyService proxy(40001, "proxy-secret");
    LogCapture log;
    NetworkManager* server = MakeManager();
    server->SetUseProxy(true);
    server->SetProxyAddress(proxy.Address());
    server->SetProxyPassword("proxy-secret");
    server->SetDebugLevel(2);
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    // The number in the event tells how the proxy answered: -2 when it assigned a relay port, -1
    // when it runs without one, as in the next test.
    ASSERT_TRUE(PumpUntilEvent("OnServerInitialized listener -2"));
    EXPECT_EQ(server->GetRelayPort(), 40001);

    NetworkManager* client = MakeManager();
    client->SetUseProxy(true);
    client->SetProxyAddress(proxy.Address());
    client->SetProxyPassword("proxy-secret");
    client->SetDebugLevel(2);
    // The client names the real server and that server's own password. The proxy's address and
    // password were set apart from these, and the two passwords must not be mixed up.
    ASSERT_EQ(client->Connect("127.0.0.1", PortOf(server), "game-secret"), 0);
    // The real server until the init arrives, then the proxy.
    EXPECT_EQ(client->GetServerAddress(), server->GetPeer()->GetInternalID());
    ASSERT_TRUE(PumpUntilEvent("OnConnectedToServer listener"));
    EXPECT_TRUE(HasEvent("OnPlayerConnected listener 1"));
    // The two ends see the relay differently. The client now treats the proxy as its server, while
    // the server lists the player under the client's own address with the relayed flag set.
    EXPECT_EQ(client->GetServerAddress(), proxy.Address());
    ASSERT_EQ(server->GetPlayerCount(), 1);
    EXPECT_TRUE(server->GetPlayers()[0].relayed);
    EXPECT_EQ(server->GetPlayers()[0].address, client->GetPeer()->GetInternalID());
    EXPECT_TRUE(Logged(log, "Registering new proxied client"));

    // The proxy's client init names the server and carries its password.
    const std::vector<std::string> inits = proxy.ClientInits();
    ASSERT_EQ(inits.size(), 1u);
    // The password flag is a single bit, so the fields are taken in order through a bit stream and
    // cannot be picked out at fixed byte offsets.
    BitStream in(reinterpret_cast<const unsigned char*>(inits[0].data()), static_cast<unsigned int>(inits[0].size()));
    uint8_t id = 0;
    int32_t version = 0;
    RakNet::SystemAddress named;
    bool hasPassword = false;
    uint64_t length = 0;
    // The chain stops at the first failed read. The length is read only if the flag is set,
    // because it belongs to the password that follows.
    ASSERT_TRUE(in.Read(id) && in.Read(version) && in.ReadAddress(named) && in.ReadBit(hasPassword) && hasPassword &&
                in.Read(length));
    EXPECT_EQ(named, server->GetPeer()->GetInternalID());
    // The length is asserted before the bytes are read, since the buffer below holds exactly the
    // 11 characters of "game-secret".
    ASSERT_EQ(length, 11u);
    std::string password(11, '\0');
    ASSERT_TRUE(in.ReadBytes(password.data(), 11));
    EXPECT_EQ(password, "game-secret");

    // No password reaches the log.
    for (const LogCapture::Report& report : log.reports)
    {
        // Both managers run at debug level 2 here, so the search covers their detailed messages as
        // well as the errors.
        EXPECT_EQ(report.message.find("proxy-secret"), std::string::npos) << report.message;
        EXPECT_EQ(report.message.find("game-secret"), std::string::npos) << report.message;
    }

    // A state update the proxy relays from the client is logged at level 2
    // with the client's address.
    BitStream relayed;
    // Identifier 135 wraps a relayed message: the client's address comes first, then the inner
    // message, here just its identifier 127. The packet is injected as coming from the proxy
    // because the server ignores 135 from others.
    relayed.Write<uint8_t>(135);
    relayed.WriteAddress(client->GetPeer()->GetInternalID());
    relayed.Write<uint8_t>(127);
    server->GetPeer()->InjectPacket(relayed.GetData(), relayed.GetNumberOfBytesUsed(), proxy.Address());
    const std::string stateLine =
        "State update from client " + client->GetPeer()->GetInternalID().ToString() + ", through proxy";
    EXPECT_TRUE(PumpUntil([&] { return Logged(log, stateLine); })) << stateLine;

    // The client leaves: the proxy tells the server.
    client->Disconnect(100);
    // The event carries player number 1, so the departure is matched to the relayed client and not
    // to the proxy's own connection.
    EXPECT_TRUE(PumpUntilEvent("OnPlayerDisconnected listener 1"));
    EXPECT_EQ(server->GetPlayerCount(), 0);
}

TEST_F(NetworkHelperTest, ProxyWithoutRelayPortReportsMinusOne)
{
    // A relay port of 0 stands for a proxy that assigns none. The server still initializes,
    // reports -1 and leaves its relay port at 0.
    ProxyService proxy(0);
    NetworkManager* server = MakeManager();
    server->SetUseProxy(true);
    server->SetProxyAddress(proxy.Address());
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    EXPECT_TRUE(PumpUntilEvent("OnServerInitialized listener -1"));
    EXPECT_EQ(server->GetRelayPort(), 0);
}

TEST_F(NetworkHelperTest, ConnectionTesterOutcomes)
{
    // connectBack and natType steer the in-test service, mode goes to TestConnection, and status
    // is the result expected in the end. A null logged means that no message is looked for.
    struct Case
    {
        const char* name;
        int mode;
        bool connectBack;
        unsigned char natType;
        int status;
        const char* logged;
    };
    // The table covers both modes. In mode 1 the NAT type picks the status: 1 gives 7, 3 gives 5,
    // and 9 is outside the accepted types and gives -2 with a message. In mode 2 the status is 3,
    // or 2 when the tester connects back.
    const Case cases[] = {
        {"reachable", 2, false, 0, 3, nullptr},
        {"NAT type 1", 1, false, 1, 7, nullptr},
        {"NAT type 3", 1, false, 3, 5, nullptr},
        {"invalid NAT type", 1, false, 9, -2, "Connection Tester returned invalid NAT type."},
        {"tester connects back", 2, true, 0, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectionTesterService tester(c.connectBack, c.natType);
        NetworkManager* server = MakeManager();
        server->SetDebugLevel(1);
        ASSERT_EQ(server->InitializeServer(4, 0), 0);
        LogCapture log;
        server->SetConnectionTesterAddress(tester.Address());
        // -1 means undecided, both as the return value and as the status, so the pump below waits
        // for a different value before comparing.
        EXPECT_EQ(server->TestConnection(c.mode), -1);
        ASSERT_TRUE(PumpUntil([&] { return server->GetTesterStatus() != -1; }));
        EXPECT_EQ(server->GetTesterStatus(), c.status);
        ASSERT_NE(server->GetConnectionTester(), nullptr);
        // Once a result is known the helper object stays, but its peer is shut down and its mode
        // is back to 0.
        EXPECT_FALSE(server->GetConnectionTester()->GetPeer()->IsActive());
        EXPECT_EQ(server->GetConnectionTester()->GetTestMode(), 0);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(Logged(log, c.logged));
        }
        // The tester's own connection is no new player.
        PumpFor(50);
        EXPECT_FALSE(Logged(log, "New connection established"));
        server->QuitNetworking();
        // Quitting drops the helper and puts the status back to undecided, so no result carries
        // over into a later session.
        EXPECT_EQ(server->GetConnectionTester(), nullptr);
        EXPECT_EQ(server->GetTesterStatus(), -1);
    }
}

TEST_F(NetworkHelperTest, TesterGivesUpOnceAfterSixtySeconds)
{
    NetworkManager* server = MakeServer();
    int64_t now = 5000;
    server->SetWallClock([&now] { return now; });
    server->SetConnectionTesterAddress(Loopback(SilentPort()));
    LogCapture log;
    // The clock stands at 5000 when the test starts. At 5060 it is still undecided; at 5061 more
    // than sixty seconds have passed and the status becomes -2.
    server->TestConnection(2);
    PumpFor(50);
    EXPECT_EQ(server->GetTesterStatus(), -1);
    now += 60;
    PumpFor(20);
    EXPECT_EQ(server->GetTesterStatus(), -1);
    now += 1;
    PumpFor(20);
    EXPECT_EQ(server->GetTesterStatus(), -2);
    // Another hundred seconds neither change the status nor log again, which the count of one at
    // the end confirms.
    now += 100;
    PumpFor(20);
    EXPECT_EQ(server->GetTesterStatus(), -2);
    EXPECT_EQ(CountLogged(log, "Timeout during connection test"), 1u);
}

TEST(NetworkPingTest, PingOfLoopbackEndsDone)
{
    // Skipped where neither an ICMP datagram socket nor a raw one opens.
    int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    // Whether the datagram kind opens depends on system settings, and the raw kind needs
    // privileges, so both are tried before the test is skipped.
    if (probe < 0)
        probe = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (probe < 0)
        GTEST_SKIP() << "no ICMP socket on this machine";
    close(probe);
    // The test reads the record after the thread has ended, so it needs a reference of its own
    // beside the one handed over. The Release at the end gives back the test's own.
    PingRecord* record = new PingRecord("127.0.0.1");
    record->Retain(); // the thread's reference
    std::thread thread([record] { RunPing(record); });
    thread.join();
    EXPECT_TRUE(record->GetIsDone());
    // Zero is a valid time, since loopback can answer in less than one unit; a failed ping would
    // leave -1.
    EXPECT_GE(record->GetTime(), 0);
    record->Release();
}

// The manager starts one ping thread at a time from its queue; a record
// without an address ends at once with -1.
TEST_F(NetworkHelperTest, QueuedPingsRunOneAtATime)
{
    int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe < 0)
        probe = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (probe < 0)
        GTEST_SKIP() << "no ICMP socket on this machine";
    close(probe);
    NetworkManager* manager = MakeManager();
    LogCapture log;
    // The record without an address is queued first, so the loopback ping behind it completes only
    // if the failed one frees the queue.
    PingRecord* empty = manager->QueuePing("");
    PingRecord* loopback = manager->QueuePing("127.0.0.1");
    EXPECT_TRUE(PumpUntil([&] { return empty->GetIsDone() && loopback->GetIsDone(); }));
    EXPECT_EQ(empty->GetTime(), -1);
    EXPECT_GE(loopback->GetTime(), 0);
    // Pings work without a server or client: pumping the queue must not open the manager's own
    // peer.
    EXPECT_FALSE(manager->GetPeer()->IsActive());
    manager->QuitNetworking();
    EXPECT_TRUE(Logged(log, "No IP present in PingTime structure."));
    // QueuePing hands the caller a reference, which is why the records can be read after the
    // manager has quit and must be released here.
    empty->Release();
    loopback->Release();
}

TEST(NetworkPingTest, EchoRequestAndItsChecksum)
{
    const std::vector<unsigned char> request = MakeEchoRequest();
    // The 64 bytes are an eight-byte ICMP header and 56 bytes of data, so the filling starts at
    // index 8. Type 8 with code 0 is an echo request.
    ASSERT_EQ(request.size(), 64u);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(request[8], 'X');
    EXPECT_EQ(request[62], 'X');
    // A packet with its checksum in place sums to zero.
    EXPECT_EQ(InternetChecksum(request.data(), request.size()), 0);
    const unsigned char known[] = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                                   0x00, 0x00, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};
    // Taken as big-endian words, the bytes add up to 0x2479C. Folding the carry gives 0x479C + 2 =
    // 0x479E, and its complement is 0xB861.
    EXPECT_EQ(InternetChecksum(known, sizeof(known)), 0xB861);
}

TEST(NetworkAddressTest, InternalAddressesLeaveOutLoopback)
{
    // The result depends on the machine. An empty list is accepted, and the loop then checks
    // nothing.
    const std::vector<std::string> addresses = GetInternalAddresses();
    EXPECT_LE(addresses.size(), 10u);
    for (const std::string& address : addresses)
    {
        EXPECT_NE(address, "127.0.0.1");
        in_addr parsed{};
        // inet_pton returns 1 just for a well-formed dotted address, so a host name or an empty
        // string would fail here.
        EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    }
}

TEST(NetworkAddressTest, DefaultHostsKeepASetAddressOrReportTheMessage)
{
    LogCapture log;
    RakNet::SystemAddress set = Loopback(10746);
    // An address already set wins: the empty host name is not looked at, the address stays as it
    // was and no message is reported.
    EXPECT_TRUE(ResolveDefaultHost(set, "", "unused"));
    EXPECT_EQ(set, Loopback(10746));
    RakNet::SystemAddress unset;
    // A binary address of 0 is what counts as unset. The port beside it is kept through the
    // lookup, so "localhost" later yields loopback on 10737.
    unset.binaryAddress = 0;
    unset.port = 10737;
    EXPECT_FALSE(ResolveDefaultHost(unset, "", "Cannot resolve it"));
    // Exactly one report shows that the failed call logged its message and that the successful
    // call before it logged nothing.
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].message, "Cannot resolve it");
    EXPECT_TRUE(ResolveDefaultHost(unset, "localhost", "Cannot resolve it"));
    EXPECT_EQ(unset, Loopback(10737));
}
} // namespace
