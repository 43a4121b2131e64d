/*
 * A base class runs a RakNet peer and polls it from one thread, handing each non-empty packet to
 * the derived class's Handle while a mutex is held. The derived services differ mainly in Handle:
 * one introduces two systems to each other, one answers or makes a test connection, and one relays
 * messages between clients and registered servers. Each derived constructor calls Run last and
 * each derived destructor calls Stop, so the thread calls Handle only while the derived members
 * exist.
 */
#pragma once
// A service of the tests on the kit's layer: its own peer on 127.0.0.1 at
// an ephemeral port, served by a thread of its own until it is destroyed.
#include "platform/raknet/BitStream.h"
#include "platform/raknet/NatPunchthroughClient.h"
#include "platform/raknet/RakPeer.h"
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <mutex>
#include <thread>

namespace nettest
{
class LoopbackService
{
public:
    explicit LoopbackService(unsigned int maximumPeers = 8) : m_Peer(RakNet::RakPeer::GetInstance())
    {
        // Port 0 leaves the choice of port open, so a test has to ask Address for the one in use.
        m_Peer->Startup(maximumPeers, 5, 0, "127.0.0.1");
    }
    virtual ~LoopbackService() { Stop(); }

    RakNet::SystemAddress Address() const { return m_Peer->GetInternalID(); }
    RakNet::RakPeerInterface& Peer() { return *m_Peer; }

    // Sends bytes to a connected system, reliable ordered.
    bool SendTo(const RakNet::SystemAddress& to, const RakNet::BitStream& stream)
    {
        return m_Peer->Send(&stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false);
    }

protected:
    // Call at the end of the derived constructor.
    void Run()
    {
        // The thread cannot start in the base constructor, because Handle is still pure virtual
        // there and the derived members are not yet built.
        m_Thread = std::thread([this]
                               {
                                   while (m_Running.load())
                                   {
                                       RakNet::Packet* packet = m_Peer->Receive(false);
                                       if (packet == nullptr)
                                       {
                                           // With nothing received, the loop sleeps two
                                           // milliseconds before it looks again at the running
                                           // flag and the peer.
                                           RakNet::RakSleep(2);
                                           continue;
                                       }
                                       {
                                           // The lock covers the whole of Handle, so state that
                                           // Handle changes can be read from a test's thread under
                                           // the same mutex. Handle must not lock it again, since
                                           // std::mutex is not recursive.
                                           std::lock_guard<std::mutex> lock(m_Mutex);
                                           // The handlers read data[0] without a check of their
                                           // own and rely on this one.
                                           if (packet->length > 0)
                                               Handle(*packet);
                                       }
                                       // The packet is freed as soon as Handle returns, so a
                                       // handler has to copy any bytes it wants to keep.
                                       m_Peer->DeallocatePacket(packet);
                                   }
                               });
    }
    // Ends the thread; a derived destructor calls it before its members go.
    void Stop()
    {
        // The join comes before the peer is destroyed because the thread still uses it. Stop runs
        // twice for a derived service, once from each destructor; the second call finds the flag
        // cleared and the peer null and does nothing.
        if (m_Running.exchange(false) && m_Thread.joinable())
            m_Thread.join();
        if (m_Peer != nullptr)
        {
            m_Peer->Shutdown(0);
            RakNet::RakPeer::DestroyInstance(m_Peer);
            m_Peer = nullptr;
        }
    }
    virtual void Handle(RakNet::Packet& packet) = 0;

    std::mutex m_Mutex;

private:
    RakNet::RakPeerInterface* m_Peer;
    std::atomic<bool> m_Running{true};
    std::thread m_Thread;
};

// The NAT facilitator: introduces a requester to the system of a GUID (68
// to both), or answers 69 when no such system is connected.
class Facilitator : public LoopbackService
{
public:
    Facilitator() { Run(); }
    ~Facilitator() override { Stop(); }

protected:
    void Handle(RakNet::Packet& packet) override
    {
        if (packet.data[0] != RakNet::ID_NAT_PUNCHTHROUGH_REQUEST)
            return;
        RakNet::BitStream in(packet.data, packet.length);
        uint8_t id = 0;
        uint64_t guid = 0;
        // A request is the id byte followed by a 64-bit GUID; a shorter one is dropped without an
        // answer.
        if (!in.Read(id) || !in.Read(guid))
            return;
        const RakNet::SystemAddress target = Peer().GetSystemAddressFromGuid(RakNet::RakNetGUID(guid));
        if (target == RakNet::UNASSIGNED_SYSTEM_ADDRESS)
        {
            RakNet::BitStream answer;
            answer.Write<uint8_t>(RakNet::ID_NAT_TARGET_NOT_CONNECTED);
            answer.Write<uint64_t>(guid);
            SendTo(packet.systemAddress, answer);
            return;
        }
        // The two messages mirror each other: the requester gets 1 with the target's address and
        // GUID, the target gets 0 with the requester's.
        RakNet::BitStream toRequester;
        toRequester.Write<uint8_t>(RakNet::ID_NAT_CONNECT_AT);
        toRequester.Write<uint8_t>(1);
        toRequester.WriteAddress(target);
        toRequester.Write<uint64_t>(guid);
        SendTo(packet.systemAddress, toRequester);
        RakNet::BitStream toTarget;
        toTarget.Write<uint8_t>(RakNet::ID_NAT_CONNECT_AT);
        toTarget.Write<uint8_t>(0);
        toTarget.WriteAddress(packet.systemAddress);
        toTarget.Write<uint64_t>(packet.guid.g);
        SendTo(target, toTarget);
    }
};

// The connection tester: answers a reachability request (253) with 254, or
// instead connects back to the port it names; answers a NAT type request
// with the configured type.
class ConnectionTesterService : public LoopbackService
{
public:
    explicit ConnectionTesterService(bool connectBack = false, unsigned char natType = 0) : m_ConnectBack(connectBack)
    {
        // NAT type requests come as raw datagrams and are answered here, not in Handle. The type
        // is captured by value, so it needs no member.
        Peer().SetRawIntercept([this, natType](const unsigned char* data, size_t length, const RakNet::SystemAddress& from)
                               {
                                   if (length >= 1 && data[0] == RakNet::kRawNatTypeRequestByte)
                                   {
                                       const unsigned char reply[2] = {RakNet::kRawNatTypeReplyByte, natType};
                                       Peer().SendRaw(reply, sizeof(reply), from);
                                   }
                                   return true;
                               });
        Run();
    }
    ~ConnectionTesterService() override { Stop(); }

protected:
    void Handle(RakNet::Packet& packet) override
    {
        if (packet.data[0] != 253)
            return;
        RakNet::BitStream in(packet.data, packet.length);
        uint8_t id = 0;
        int32_t port = 0;
        if (!in.Read(id) || !in.Read(port))
            return;
        // When connecting back, the connection attempt itself is the answer and no 254 is sent.
        if (m_ConnectBack)
        {
            Peer().Connect("127.0.0.1", static_cast<unsigned short>(port), "", 0, 10, 100);
            return;
        }
        RakNet::BitStream answer;
        answer.Write<uint8_t>(254);
        SendTo(packet.systemAddress, answer);
    }

private:
    bool m_ConnectBack;
};

// The relaying proxy: a server registers with 136 and gets a relay port;
// a client's 132 names its server, and from then on the client's messages
// reach the server as 135 with the client's address, and the server's 134
// messages reach the client unwrapped.
class ProxyService : public LoopbackService
{
public:
    explicit ProxyService(unsigned short relayPort = 40001, const std::string& password = std::string())
        : m_RelayPort(relayPort)
    {
        Peer().SetIncomingPassword(password.data(), static_cast<int>(password.size()));
        Run();
    }
    ~ProxyService() override { Stop(); }

    // The clients' init messages as they arrived, for the tests.
    std::vector<std::string> ClientInits()
    {
        // The copy is made under the lock because the service thread may be appending at the same
        // time.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ClientInits;
    }

protected:
    void Handle(RakNet::Packet& packet) override
    {
        const unsigned char id = packet.data[0];
        RakNet::BitStream in(packet.data, packet.length);
        // The id has already been taken from data[0]; skipping it puts the reads below at the
        // start of the payload.
        in.IgnoreBytes(1);
        if (id == 136)
        {
            m_Servers.push_back(packet.systemAddress);
            RakNet::BitStream reply;
            reply.Write<uint8_t>(136);
            reply.Write<uint32_t>(1);
            reply.Write<uint16_t>(m_RelayPort);
            SendTo(packet.systemAddress, reply);
            return;
        }
        if (id == 132)
        {
            // Recorded before any check, so the tests also see init messages that are too short or
            // name an unknown server.
            m_ClientInits.emplace_back(reinterpret_cast<const char*>(packet.data), packet.length);
            int32_t version = 0;
            RakNet::SystemAddress server;
            if (!in.Read(version) || !in.ReadAddress(server))
                return;
            bool known = false;
            for (const RakNet::SystemAddress& s : m_Servers)
                known = known || s == server;
            // A client that names an unregistered server gets no mapping, and its later messages
            // are dropped.
            if (!known)
                return;
            m_ClientServer[packet.systemAddress] = server;
            // The length is given because the message contains zero bytes, at the first of which a
            // plain C string would end.
            Forward(server, packet.systemAddress, std::string("\x83\x00\x00\x00\x01", 5));
            return;
        }
        if (id == 134)
        {
            RakNet::SystemAddress client;
            // The first 7 bytes are the id and the 6-byte client address. A 10-byte packet
            // therefore passes its last 3 bytes on, and one with nothing after the address is
            // dropped.
            if (!in.ReadAddress(client) || packet.length <= 7)
                return;
            Peer().Send(reinterpret_cast<const char*>(packet.data + 7), static_cast<int>(packet.length - 7),
                        RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, client, false);
            return;
        }
        auto client = m_ClientServer.find(packet.systemAddress);
        if (client == m_ClientServer.end())
            return;
        if (id == RakNet::ID_DISCONNECTION_NOTIFICATION || id == RakNet::ID_CONNECTION_LOST)
        {
            // Forward has to come before the erase, since both addresses passed to it are
            // references into the map entry.
            Forward(client->second, client->first, std::string(1, static_cast<char>(19)));
            m_ClientServer.erase(client);
            return;
        }
        // A 133 is only a wrapper and loses its first byte, so 133 7 8 is forwarded as 7 8; other
        // messages go on whole, id included.
        const size_t skip = id == 133 ? 1 : 0;
        Forward(client->second, client->first,
                std::string(reinterpret_cast<const char*>(packet.data) + skip, packet.length - skip));
    }

private:
    void Forward(const RakNet::SystemAddress& server, const RakNet::SystemAddress& client, const std::string& message)
    {
        RakNet::BitStream out;
        // The client's address follows the 135 so that the server can name the same client in a
        // 134 reply.
        out.Write<uint8_t>(135);
        out.WriteAddress(client);
        out.WriteBytes(message.data(), static_cast<unsigned int>(message.size()));
        SendTo(server, out);
    }

    unsigned short m_RelayPort;
    std::vector<RakNet::SystemAddress> m_Servers;
    // Maps a client's address to its server's; a repeated init from the same client replaces the
    // entry. Only Handle touches it.
    std::map<RakNet::SystemAddress, RakNet::SystemAddress> m_ClientServer;
    std::vector<std::string> m_ClientInits;
};
} // namespace nettest
