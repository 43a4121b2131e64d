/*
 * Runs several network managers on one thread and lets a test wait for what they do. Managers made
 * by the fixture are kept in one list; the pumps update every entry in it, which moves both ends
 * of a connection forward, and TearDown destroys them. Script events go through the recording
 * handler into a shared event list that the event helpers search. A server has to be initialized
 * before a client connects, because its port is read from its peer.
 */
#pragma once
// Network managers in one process on loopback: each starts its peer at an
// ephemeral port, short connection limits, a listener game object that
// records the script events, and bounded pumps.
#include "net/legacy/NetworkManager.h"
#include "tests/scene/SceneGraphTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/net/LoopbackService.h"
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace nettest
{
inline RakNet::ConnectionParameters ShortLimits()
{
    RakNet::ConnectionParameters parameters;
    // A lost peer is noticed within about a second. Eight keep-alives of 100 ms fit into the 800
    // ms timeout, so an idle connection stays up, and 60 retransmits at 40 ms would span 2400 ms,
    // so the timeout comes first.
    parameters.timeoutMs = 800;
    parameters.keepAliveMs = 100;
    parameters.retransmitMs = 40;
    parameters.maximumRetransmits = 60;
    return parameters;
}

inline RakNet::SystemAddress Loopback(unsigned short port)
{
    RakNet::SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

class NetworkManagerTest : public scenetest::SceneGraphTest
{
protected:
    void RegisterHandlers() override
    {
        for (MessageIdentifier* message : {&kServerInitialized, &kPlayerConnected, &kPlayerDisconnected,
                                           &kDisconnectedFromServer, &kFailedToConnect})
            RegisterMessageCallback(scenetest::kProbeClass, *message, &scenetest::RecordingHandler, kMessageDataInt);
        // Registered apart from the others because this event carries no int.
        RegisterMessageCallback(scenetest::kProbeClass, kConnectedToServer, &scenetest::RecordingHandler, 0);
    }
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        AddProbe(MakeGameObject("Listener"), "listener");
        // Cleared after the probe is added, so events from its creation do not count in a test.
        scenetest::Events().clear();
    }
    void TearDown() override
    {
        // The managers go before the base fixture takes the scene down.
        for (NetworkManager* manager : m_Managers)
            Destroy(manager);
        m_Managers.clear();
        SceneGraphTest::TearDown();
    }

    NetworkManager* MakeManager()
    {
        NetworkManager* manager = Produce<NetworkManager>();
        manager->SetConnectAttempts(10, 100);
        manager->GetPeer()->SetConnectionParameters(ShortLimits());
        m_Managers.push_back(manager);
        return manager;
    }
    NetworkManager* MakeServer(int connections = 4)
    {
        NetworkManager* server = MakeManager();
        // Port 0 lets the system choose a free port, and 0 is the success code. EXPECT is used
        // because a gtest ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(server->InitializeServer(connections, 0), 0);
        return server;
    }
    static unsigned short PortOf(NetworkManager* manager) { return manager->GetPeer()->GetInternalID().port; }

    // Updates every manager until done answers true or timeoutMs pass.
    bool PumpUntil(const std::function<bool()>& done, unsigned int timeoutMs = 5000)
    {
        // The condition is checked after each round of updates. With a timeout of 0 the loop never
        // runs and the answer is false, even if the condition already holds.
        const RakNet::Time end = RakNet::GetTime() + timeoutMs;
        while (RakNet::GetTime() < end)
        {
            for (NetworkManager* manager : m_Managers)
                manager->UpdateNetworking();
            if (done())
                return true;
            RakNet::RakSleep(2);
        }
        return false;
    }
    bool PumpUntilEvent(const std::string& event, unsigned int timeoutMs = 5000)
    {
        return PumpUntil([&] { return HasEvent(event); }, timeoutMs);
    }
    void PumpFor(unsigned int ms)
    {
        // The condition never holds, so the pump uses the full time; meant for checks that nothing
        // happens.
        PumpUntil([] { return false; }, ms);
    }
    static bool HasEvent(const std::string& event)
    {
        const std::vector<std::string>& events = scenetest::Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    static size_t CountEvents(const std::string& prefix)
    {
        size_t count = 0;
        // rfind with position 0 only matches at the start of the event, not further inside it.
        for (const std::string& event : scenetest::Events())
            count += event.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    static bool Logged(const LogCapture& log, const std::string& text)
    {
        for (const LogCapture::Report& report : log.reports)
            if (report.message.find(text) != std::string::npos)
                return true;
        return false;
    }
    static size_t CountLogged(const LogCapture& log, const std::string& text)
    {
        size_t count = 0;
        for (const LogCapture::Report& report : log.reports)
            count += report.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // Connects a client manager to a server manager and waits for both sides.
    bool ConnectClient(NetworkManager* client, NetworkManager* server)
    {
        // Counted before connecting, so this works with players already present: with one on the
        // server, it waits for two. If Connect fails, the && answers false without pumping.
        const int before = server->GetPlayerCount();
        return client->Connect("127.0.0.1", PortOf(server)) == 0 &&
               PumpUntil([&] { return client->IsClient() && server->GetPlayerCount() == before + 1; });
    }

    std::vector<NetworkManager*> m_Managers;
};
} // namespace nettest
