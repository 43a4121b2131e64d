// The master server interface against the in-test master server on
// loopback: registration over the game peer, updates, queries over the
// interface's own peer, host-list decoding, redirect and events.
#include "NetworkTestSupport.h"
#include "net/MasterServerInterface.h"
#include "scene/ManagerContext.h"
#include "tests/support/net/TestMasterServer.h"
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace nettest;

// The interface under test reads its time and local addresses from two members of this fixture, so
// a test moves its clock by adding to m_Now and changes its addresses by editing m_Addresses.
// Waiting in Pump does not advance that clock. Script events are recorded through the probe class
// and then looked up with HasEvent.
class MasterServerTest : public NetworkManagerTest
{
protected:
    // Each of the three messages carries an int, which appears as the last number in the recorded
    // text: "OnMasterServerEvent listener 3" is that event with the value 3.
    void RegisterHandlers() override
    {
        NetworkManagerTest::RegisterHandlers();
        for (MessageIdentifier* message : {&kMasterServerEvent, &kFailedToConnectToMasterServer, &kDisconnectedFromMasterServer})
            RegisterMessageCallback(scenetest::kProbeClass, *message, &scenetest::RecordingHandler, kMessageDataInt);
    }
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Interface = Produce<MasterServerInterface>();
        // Both callbacks capture this and read the member when called, so changes a test makes
        // after SetUp take effect.
        m_Interface->SetWallClock([this] { return m_Now; });
        m_Interface->SetInternalAddressSource([this] { return m_Addresses; });
        m_Interface->SetMasterServerAddress(m_Master.Address());
        SetManagerInTable(kMasterServerInterfaceSlot, m_Interface);
    }
    void TearDown() override
    {
        // The interface goes first: it detaches its host client from the game peer.
        SetManagerInTable(kMasterServerInterfaceSlot, nullptr);
        // The table slot is already null at this point, so a lookup through the table cannot
        // return the destroyed interface.
        Destroy(m_Interface);
        SetManagerInTable(kNetworkManagerSlot, nullptr);
        NetworkManagerTest::TearDown();
    }
    // Puts the new manager in the table slot, which makes it the game the interface works with.
    // Managers made directly with MakeManager stay outside the slot and act as clients or
    // bystanders. Passing false gives a manager that is not running as a server: it can query host
    // lists, but registering a host fails.
    NetworkManager* MakeGame(bool server)
    {
        NetworkManager* manager = server ? MakeServer() : MakeManager();
        SetManagerInTable(kNetworkManagerSlot, manager);
        return manager;
    }
    // Runs one interface update before each check of done and returns false when the timeout
    // passes first. A done that never holds turns this into a fixed wait, used to show that
    // nothing more is sent.
    bool Pump(const std::function<bool()>& done, unsigned int timeoutMs = 5000)
    {
        return PumpUntil(
            [&]
            {
                m_Interface->UpdateNetworking();
                return done();
            },
            timeoutMs);
    }
    // The result refers into update, so update must outlive it. A missing column gives a shared
    // default cell, which makes the comparison in the test fail instead of reading out of bounds.
    static const RakNet::DatabaseCell& Cell(const TestMasterServer::Update& update, const char* name)
    {
        for (const RakNet::DatabaseCell& cell : update.cells)
            if (cell.columnName == name)
                return cell;
        // Static, so that the returned reference stays valid after the call.
        static RakNet::DatabaseCell none;
        return none;
    }

    TestMasterServer m_Master;
    MasterServerInterface* m_Interface = nullptr;
    double m_Now = 1000.0;
    std::vector<std::string> m_Addresses{"192.0.2.7"};
};

TEST_F(MasterServerTest, RegistrationConnectsFirstThenUpdatesOnlyChangedRows)
{
    NetworkManager* server = MakeGame(true);
    LogCapture log;
    m_Interface->RegisterHost("ski", "Downhill", "fast");
    EXPECT_TRUE(m_Interface->IsConnecting());
    EXPECT_FALSE(m_Interface->IsRegistered());
    // The row ID is known only after the master server has answered, so the test waits for this
    // event before reading the identifier.
    ASSERT_TRUE(Pump([&] { return HasEvent("OnMasterServerEvent listener 3"); }));
    EXPECT_EQ(m_Interface->GetHostIdentifier(), 7);
    std::vector<TestMasterServer::Update> updates = m_Master.Updates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].table, "ski");
    EXPECT_FALSE(updates[0].hasRowID);
    // The sending port is the game server's own, which shows that registration travels over the
    // game peer and not the query peer.
    EXPECT_EQ(updates[0].from.port, PortOf(server));
    ASSERT_EQ(updates[0].cells.size(), 8u);
    EXPECT_EQ(updates[0].cells[0].columnName, "NAT");
    EXPECT_EQ(Cell(updates[0], "Game name").text, "Downhill");
    // No client has joined yet, so the server counts itself as a player. The count becomes 2 once
    // one client connects.
    EXPECT_EQ(Cell(updates[0], "Connected players").number, 1.0);
    EXPECT_EQ(Cell(updates[0], "Player limit").number, 5.0);
    EXPECT_EQ(Cell(updates[0], "Port").number, PortOf(server));
    ASSERT_EQ(Cell(updates[0], "IP address").binary.size(), 16u);
    EXPECT_STREQ(reinterpret_cast<const char*>(Cell(updates[0], "IP address").binary.data()), "192.0.2.7");

    // A second registration within 2 seconds does nothing, quietly.
    const size_t reports = log.reports.size();
    m_Now += 1.0;
    m_Interface->RegisterHost("ski", "Other", "");
    EXPECT_EQ(log.reports.size(), reports);
    // Due, but unchanged: nothing is sent.
    m_Now += 11.0;
    // This also shows that the ignored call did not store "Other": a changed game name would have
    // made the row differ and caused an update.
    Pump([] { return false; }, 100);
    EXPECT_EQ(m_Master.Updates().size(), 1u);
    // A player joins: the next due update carries the row ID.
    ASSERT_TRUE(ConnectClient(MakeManager(), server));
    m_Now += 11.0;
    ASSERT_TRUE(Pump([&] { return m_Master.Updates().size() == 2; }));
    updates = m_Master.Updates();
    // The first update had no row ID because none had been assigned. This one names row 7, so it
    // refers to the existing row.
    EXPECT_TRUE(updates[1].hasRowID);
    EXPECT_EQ(updates[1].rowID, 7);
    EXPECT_EQ(Cell(updates[1], "Connected players").number, 2.0);

    m_Interface->UnregisterHost();
    ASSERT_TRUE(Pump([&] { return m_Master.Removed().size() == 1; }));
    EXPECT_EQ(m_Master.Removed()[0], 7);
    EXPECT_EQ(m_Interface->GetHostIdentifier(), -1);
    EXPECT_FALSE(m_Interface->IsRegistered());
}

// With no address to report, the row is sent again each time an update is due, even though nothing
// about the host has changed.
TEST_F(MasterServerTest, HostsWithoutAddressesResendAndShortNamesNeverRefresh)
{
    MakeGame(true);
    m_Addresses.clear();
    LogCapture log;
    m_Interface->RegisterHost("ski", "Downhill", "");
    ASSERT_TRUE(Pump([&] { return m_Master.Updates().size() == 1; }));
    // The message does not stop the row from being sent: it arrives with its address cell marked
    // empty.
    EXPECT_TRUE(Logged(log, "Could not retrieve internal IP address. Host registration failed."));
    EXPECT_TRUE(Cell(m_Master.Updates()[0], "IP address").empty);
    for (size_t sent = 2; sent <= 3; ++sent)
    {
        m_Now += 11.0;
        ASSERT_TRUE(Pump([&] { return m_Master.Updates().size() == sent; }));
    }
    m_Interface->UnregisterHost();

    // A one-character name is registered but never refreshed.
    m_Now += 11.0;
    // The clock step above keeps this call clear of the 2 second window in which a repeated
    // registration is ignored.
    m_Interface->RegisterHost("ski", "X", "");
    ASSERT_TRUE(Pump([&] { return m_Master.Updates().size() == 4; }));
    EXPECT_TRUE(m_Interface->IsRegistered());
    // The address list is still empty, so a longer name would be sent again by now. The count
    // stays at 4, three updates for "Downhill" and one for "X".
    m_Now += 30.0;
    Pump([] { return false; }, 150);
    EXPECT_EQ(m_Master.Updates().size(), 4u);
}

// Needs no fixture or connection: the table is encoded by hand and passed straight to the static
// decoder. Each row has one altered cell, and the case name doubles as the game name, so the
// surviving names tell which cases were kept.
TEST(MasterServerHostList, ARowWhoseNumbersNoIntHoldsIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        size_t cell; // 4 NAT, 6 players, 7 limit, 8 password, 10 port
        double value;
        bool kept;
    };
    // The values sit at the edges of int. 4294967296 + 25000 would become the plausible port 25000
    // if only the low 32 bits were kept, and -2147483649 is one below the smallest int. Both
    // extremes of int are themselves accepted. 0.5 is within range but is refused as a port.
    const std::vector<Case> cases = {
        {"a port of NaN", 10, nan, false},
        {"a port past the int range", 10, 4294967296.0 + 25000, false},
        {"a port below it", 10, -1e300, false},
        {"an infinite player count", 6, inf, false},
        {"a player limit of NaN", 7, nan, false},
        {"a password flag past the range", 8, 3e9, false},
        {"a NAT flag below the range", 4, -2147483649.0, false},
        {"the largest player limit", 7, 2147483647.0, true},
        {"the smallest player count", 6, -2147483648.0, true},
        {"a port that rounds to zero", 10, 0.5, false},
    };
    RakNet::DatabaseTable table = TestMasterServer::HostTable();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // The rest of the row is acceptable, with one full 16-byte address slot and a non-empty
        // guid, so only the altered cell can cause a refusal.
        RakNet::DatabaseTable::Row row =
            TestMasterServer::HostRow(uint32_t(i + 1), cases[i].name, std::vector<unsigned char>(16, 0), 25000, "g");
        row.cells[cases[i].cell].number = cases[i].value;
        table.rows.push_back(row);
    }
    RakNet::BitStream encoded;
    RakNet::EncodeDatabaseTable(table, encoded);
    std::vector<HostData> hosts;
    // Decoding succeeds although eight of the ten rows are refused: a bad row is left out without
    // failing the whole list.
    ASSERT_TRUE(MasterServerInterface::DecodeHostList(encoded, "ski", hosts));
    std::vector<std::string> kept, expected;
    for (const HostData& host : hosts)
        kept.push_back(host.gameName);
    for (const Case& c : cases)
        if (c.kept)
            expected.push_back(c.name);
    EXPECT_EQ(kept, expected);
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].playerLimit, 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int literal.
    EXPECT_EQ(hosts[1].connectedPlayers, -2147483647 - 1);
    EXPECT_EQ(hosts[1].port, 25000);
}

TEST_F(MasterServerTest, QueriesDecodeHostListsAndIdlePeersShutDown)
{
    MakeGame(false);
    RakNet::DatabaseTable reply = TestMasterServer::HostTable();
    // Two 16-byte slots, with the second address starting at byte 16. The zero fill ends each
    // text.
    std::vector<unsigned char> two(32, 0);
    std::memcpy(two.data(), "10.1.2.3", 8);
    std::memcpy(two.data() + 16, "10.1.2.4", 8);
    reply.rows.push_back(TestMasterServer::HostRow(1, "Race", two, 25000, "g1"));
    // 40 bytes is two slots and 8 bytes over, so the addresses cannot be split. The host is still
    // listed, but with no IP. The row after it has an empty guid and is left out, so three rows
    // give two hosts.
    reply.rows.push_back(TestMasterServer::HostRow(2, "Wide", std::vector<unsigned char>(40, '1'), 25001, "g2"));
    reply.rows.push_back(TestMasterServer::HostRow(3, "NoGuid", two, 25002, ""));
    m_Master.SetReply("ski", reply);
    LogCapture log;
    m_Interface->QueryHostList("ski");
    EXPECT_TRUE(m_Interface->IsQueryPending());
    ASSERT_TRUE(Pump([&] { return HasEvent("OnMasterServerEvent listener 4"); }));
    const std::vector<HostData>& hosts = m_Interface->GetHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].gameName, "Race");
    EXPECT_EQ(hosts[0].gameType, "ski");
    EXPECT_EQ(hosts[0].IP, (std::vector<std::string>{"10.1.2.3", "10.1.2.4"}));
    EXPECT_EQ(hosts[0].connectedPlayers, 3);
    EXPECT_EQ(hosts[0].playerLimit, 8);
    EXPECT_EQ(hosts[0].port, 25000);
    EXPECT_EQ(hosts[0].useNat, 1);
    EXPECT_EQ(hosts[0].comment, "comment");
    EXPECT_EQ(hosts[0].guid, "g1");
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_TRUE(Logged(log, "Malformed data inside IP information packet. Size was 40"));
    EXPECT_TRUE(Logged(log, "Received malformed data in the host list from the master server"));

    // An unknown game type only logs.
    m_Interface->QueryHostList("none");
    ASSERT_TRUE(Pump([&] { return Logged(log, "Unkown game type"); }));

    // 20 idle seconds shut the query peer down; the next query reconnects.
    m_Now += 21.0;
    ASSERT_TRUE(Pump([&] { return !m_Interface->GetPeer()->IsActive(); }));
    // Earlier queries are already counted, so the reconnecting query is measured against this
    // value.
    const size_t queries = m_Master.QueryCount();
    m_Interface->QueryHostList("ski");
    ASSERT_TRUE(Pump([&] { return m_Master.QueryCount() == queries + 1; }));

    // A message and a redirect: queries go to the new master server.
    TestMasterServer moved;
    moved.SetReply("ski", reply);
    RakNet::SystemAddress facilitator = Loopback(9);
    // The idle connection is gone and this game never registered, so the only connection left is
    // that of the query peer, and index 0 is safe to address.
    ASSERT_EQ(m_Master.Connections().size(), 1u);
    m_Master.SendText(m_Master.Connections()[0], "hello");
    ASSERT_TRUE(Pump([&] { return Logged(log, "Message from master server: hello"); }));
    m_Master.SendRedirect(m_Master.Connections()[0], moved.Address(), facilitator);
    // The test does not call QueryHostList again: the interface repeats its query at the new
    // address by itself. The redirect also hands the facilitator address to the manager in the
    // table slot.
    ASSERT_TRUE(Pump([&] { return moved.QueryCount() == 1; }));
    EXPECT_EQ(m_Interface->GetMasterServerAddress(), moved.Address());
    EXPECT_EQ(GetNetworkManagerPtr()->GetFacilitatorAddress(), facilitator);

    m_Interface->QuitNetworking();
    EXPECT_TRUE(m_Interface->GetHostList().empty());
    EXPECT_EQ(m_Interface->GetMasterServerAddress().port, MasterServerInterface::kDefaultPort);
}

TEST_F(MasterServerTest, FailuresReachScripts)
{
    MakeGame(false);
    LogCapture log;
    // Three registrations are refused, for an empty type, an empty name and a game that is not
    // running. The 3 second steps keep each one outside the window in which a repeat is ignored.
    m_Interface->RegisterHost("", "Name", "");
    m_Now += 3.0;
    m_Interface->RegisterHost("ski", "", "");
    m_Now += 3.0;
    m_Interface->RegisterHost("ski", "Name", "");
    for (const char* event : {"OnMasterServerEvent listener 0", "OnMasterServerEvent listener 1",
                              "OnMasterServerEvent listener 2"})
        EXPECT_TRUE(HasEvent(event)) << event;
    EXPECT_TRUE(Logged(log, "It's not possible to register a host until it is running."));

    // The master server drops the query connection: 19 reaches scripts.
    RakNet::DatabaseTable reply = TestMasterServer::HostTable();
    m_Master.SetReply("ski", reply);
    m_Interface->QueryHostList("ski");
    // Even an empty table raises event 4, which shows that the query connection is up before it is
    // closed below.
    ASSERT_TRUE(Pump([&] { return HasEvent("OnMasterServerEvent listener 4"); }));
    m_Master.Peer().CloseConnection(m_Master.Connections()[0], true);
    ASSERT_TRUE(Pump([&] { return HasEvent("OnDisconnectedFromMasterServer listener 19"); }));

    // No master server at the address: the attempt fails with 15.
    TestMasterServer* gone = new TestMasterServer();
    const RakNet::SystemAddress address = gone->Address();
    delete gone;
    m_Interface->SetMasterServerAddress(address);
    m_Interface->QueryHostList("ski");
    // The longer timeout leaves room for the connection attempt to give up.
    ASSERT_TRUE(Pump([&] { return HasEvent("OnFailedToConnectToMasterServer listener 15"); }, 8000));
}
// Disconnecting the game removes the host row while the game peer is still
// connected and closes the query peer; another manager's disconnection
// leaves the registration alone.
TEST_F(MasterServerTest, DisconnectingTheGameUnregistersTheHost)
{
    NetworkManager* server = MakeGame(true);
    m_Interface->RegisterHost("ski", "Downhill", "fast");
    ASSERT_TRUE(Pump([&] { return HasEvent("OnMasterServerEvent listener 3"); }));
    m_Master.SetReply("ski", TestMasterServer::HostTable());
    m_Interface->QueryHostList("ski");
    ASSERT_TRUE(Pump([&] { return HasEvent("OnMasterServerEvent listener 4"); }));
    ASSERT_TRUE(m_Interface->GetPeer()->IsActive());

    // This manager is not in the table slot, so its disconnection must not affect the host row or
    // the query peer.
    NetworkManager* other = MakeManager();
    other->Disconnect(0);
    EXPECT_TRUE(m_Interface->IsRegistered());
    EXPECT_TRUE(m_Interface->GetPeer()->IsActive());

    server->Disconnect(100);
    // These checks run before any Pump, so Disconnect itself must clear the registration and close
    // the query peer. Only the removal at the master server has to be waited for.
    EXPECT_FALSE(m_Interface->IsRegistered());
    EXPECT_EQ(m_Interface->GetHostIdentifier(), -1);
    EXPECT_FALSE(m_Interface->GetPeer()->IsActive());
    ASSERT_TRUE(Pump([&] { return m_Master.Removed().size() == 1; }));
    EXPECT_EQ(m_Master.Removed()[0], 7);
}
} // namespace
