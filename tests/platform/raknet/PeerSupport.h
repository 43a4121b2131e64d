#pragma once
// Peers on loopback for the kit's tests: each test starts its own at port 0
// and every wait is bounded.
#include "platform/raknet/RakPeer.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace raknettest
{
struct PeerDeleter
{
    void operator()(RakNet::RakPeerInterface* peer) const { RakNet::RakPeer::DestroyInstance(peer); }
};
typedef std::unique_ptr<RakNet::RakPeerInterface, PeerDeleter> PeerPtr;

// Short limits so that failures show within the test's time.
inline RakNet::ConnectionParameters ShortLimits()
{
    RakNet::ConnectionParameters parameters;
    parameters.timeoutMs = 600;
    parameters.keepAliveMs = 100;
    parameters.retransmitMs = 40;
    parameters.maximumRetransmits = 60;
    return parameters;
}

inline PeerPtr StartPeer(unsigned int maximumPeers = 4)
{
    PeerPtr peer(RakNet::RakPeer::GetInstance());
    peer->SetConnectionParameters(ShortLimits());
    if (!peer->Startup(maximumPeers, 5, 0, "127.0.0.1"))
        return nullptr;
    return peer;
}

// Takes packets until one satisfies the test (answered, the rest kept in
// order in seen) or timeoutMs pass; the packet's bytes are copied out.
struct Received
{
    RakNet::SystemAddress from;
    RakNet::RakNetGUID guid;
    std::string bytes;
    unsigned char Id() const { return bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]); }
};

inline bool WaitFor(RakNet::RakPeerInterface& peer, const std::function<bool(const Received&)>& wanted,
                    Received* match = nullptr, std::vector<Received>* seen = nullptr, unsigned int timeoutMs = 5000,
                    bool runCalls = true)
{
    const RakNet::Time end = RakNet::GetTime() + timeoutMs;
    while (RakNet::GetTime() < end)
    {
        RakNet::Packet* packet = peer.Receive(runCalls);
        if (packet == nullptr)
        {
            RakNet::RakSleep(2);
            continue;
        }
        Received got{packet->systemAddress, packet->guid,
                     std::string(reinterpret_cast<const char*>(packet->data), packet->length)};
        peer.DeallocatePacket(packet);
        if (wanted(got))
        {
            if (match != nullptr)
                *match = got;
            return true;
        }
        if (seen != nullptr)
            seen->push_back(got);
    }
    return false;
}

inline bool WaitForId(RakNet::RakPeerInterface& peer, unsigned char id, Received* match = nullptr,
                      unsigned int timeoutMs = 5000)
{
    return WaitFor(peer, [id](const Received& r) { return r.Id() == id; }, match, nullptr, timeoutMs);
}

// Client connects to server and both see the connection.
inline bool Connect(RakNet::RakPeerInterface& client, RakNet::RakPeerInterface& server, const char* password = "")
{
    const int length = static_cast<int>(std::string(password).size());
    return client.Connect("127.0.0.1", server.GetInternalID().port, password, length, 10, 100) &&
           WaitForId(client, RakNet::ID_CONNECTION_REQUEST_ACCEPTED) &&
           WaitForId(server, RakNet::ID_NEW_INCOMING_CONNECTION);
}
} // namespace raknettest
