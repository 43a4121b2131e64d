#pragma once
// The network fault campaign's cases: peers of the kit on 127.0.0.1 talk
// through a UDP proxy that loses, duplicates and delays (so reorders)
// datagrams, or blocks them both ways as if a peer vanished, while both
// sides send ordered messages on channels 0-3 (some split, 20-120 KB) and
// reliable ones on channel 5; one side closes, both close at once, or the
// proxy blocks, at a set moment (also right after split messages). The
// case then checks every message that Send accepted: handed to the other
// user once, intact and in its channel's order, or counted in the sender's
// report with the end 20 at the other side; a clean 19 only when everything
// both ways arrived. The window cases send small reliable messages only, in
// bursts larger than the send window, so that it fills; a stall holds one
// direction in the proxy or has the clients' users stop reading for a while.
// Every wait is bounded in time; nothing leaves 127.0.0.1.
#include "platform/raknet/RakPeer.h"
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nettest
{
// One UDP proxy socket per connection between a hub and a client: what
// comes from the hub goes to the client, the rest to the hub.
class FaultProxy
{
public:
    struct Impairment
    {
        double loss = 0;        // chance a datagram is dropped
        double duplication = 0; // chance it goes twice
        double reordering = 0;  // chance a copy is held back 1-40 ms
    };

    FaultProxy(const Impairment& impairment, uint32_t seed) : m_Impairment(impairment), m_Random(seed) {}
    ~FaultProxy() { Stop(); }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // Opens one socket per client, each forwarding to hubPort; answers the
    // ports (empty on failure).
    std::vector<uint16_t> Start(uint16_t hubPort, size_t clients)
    {
        m_Hub = MakeAddress(hubPort);
        std::vector<uint16_t> ports;
        for (size_t i = 0; i < clients; ++i)
        {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return {};
            const int bufferBytes = 4 << 20;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes));
            sockaddr_in local = MakeAddress(0);
            socklen_t length = sizeof(local);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            {
                ::close(fd);
                return {};
            }
            m_Sockets.push_back(Socket{fd, {}, false});
            ports.push_back(ntohs(local.sin_port));
        }
        m_Running = true;
        m_Thread = std::thread([this] { Run(); });
        return ports;
    }

    void Stop()
    {
        m_Running = false;
        if (m_Thread.joinable())
            m_Thread.join();
        for (const Socket& socket : m_Sockets)
            ::close(socket.fd);
        m_Sockets.clear();
    }

    // Nothing passes either way from now on.
    void Block() { m_Blocked = true; }

    // While on, what one side sends (its messages and its acknowledgements
    // of what the other sends) is held back, up to kMostHeld datagrams; off
    // sends it on in the order it came.
    void HoldFromHub(bool on) { m_HoldFromHub = on; }
    void HoldFromClients(bool on) { m_HoldFromClients = on; }
    static const size_t kMostHeld = 16384;

private:
    struct Socket
    {
        int fd;
        sockaddr_in client;
        bool knowsClient;
    };
    struct Held
    {
        size_t socket;
        sockaddr_in to;
        std::vector<unsigned char> bytes;
        bool fromHub = false;
    };

    static sockaddr_in MakeAddress(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    static uint64_t NowMs() { return RakNet::GetTime(); }

    double Chance() { return std::uniform_real_distribution<double>(0, 1)(m_Random); }

    void Forward(size_t socket, const sockaddr_in& to, const unsigned char* data, size_t length)
    {
        if (Chance() < m_Impairment.loss)
            return;
        const int copies = Chance() < m_Impairment.duplication ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy)
        {
            if (Chance() < m_Impairment.reordering)
            {
                const uint64_t due = NowMs() + std::uniform_int_distribution<int>(1, 40)(m_Random);
                m_Held.emplace(due, Held{socket, to, std::vector<unsigned char>(data, data + length)});
            }
            else
                ::sendto(m_Sockets[socket].fd, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    }

    void Run()
    {
        std::vector<pollfd> waits;
        for (const Socket& socket : m_Sockets)
            waits.push_back(pollfd{socket.fd, POLLIN, 0});
        unsigned char buffer[2048];
        while (m_Running.load())
        {
            ::poll(waits.data(), waits.size(), 1);
            for (size_t i = 0; i < m_Sockets.size(); ++i)
                for (int read = 0; read < 256; ++read)
                {
                    sockaddr_in from{};
                    socklen_t fromLength = sizeof(from);
                    const ssize_t received = ::recvfrom(m_Sockets[i].fd, buffer, sizeof(buffer), 0,
                                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
                    if (received <= 0)
                        break;
                    const bool fromHub = from.sin_port == m_Hub.sin_port && from.sin_addr.s_addr == m_Hub.sin_addr.s_addr;
                    if (!fromHub)
                    {
                        m_Sockets[i].client = from;
                        m_Sockets[i].knowsClient = true;
                    }
                    if (m_Blocked.load() || (fromHub && !m_Sockets[i].knowsClient))
                        continue;
                    if ((fromHub ? m_HoldFromHub : m_HoldFromClients).load())
                    {
                        if (m_HeldBack.size() < kMostHeld)
                            m_HeldBack.push_back(Held{i, fromHub ? m_Sockets[i].client : m_Hub,
                                                      std::vector<unsigned char>(buffer, buffer + received), fromHub});
                        continue;
                    }
                    Forward(i, fromHub ? m_Sockets[i].client : m_Hub, buffer, static_cast<size_t>(received));
                }
            if (!m_HeldBack.empty())
            {
                // What is no longer held goes on, in the order it came.
                std::vector<Held> still;
                for (Held& held : m_HeldBack)
                    if ((held.fromHub ? m_HoldFromHub : m_HoldFromClients).load())
                        still.push_back(std::move(held));
                    else if (!m_Blocked.load())
                        Forward(held.socket, held.to, held.bytes.data(), held.bytes.size());
                m_HeldBack.swap(still);
            }
            const uint64_t now = NowMs();
            while (!m_Held.empty() && m_Held.begin()->first <= now)
            {
                const Held& held = m_Held.begin()->second;
                if (!m_Blocked.load())
                    ::sendto(m_Sockets[held.socket].fd, held.bytes.data(), held.bytes.size(), 0,
                             reinterpret_cast<const sockaddr*>(&held.to), sizeof(held.to));
                m_Held.erase(m_Held.begin());
            }
        }
    }

    Impairment m_Impairment;
    std::mt19937 m_Random;
    sockaddr_in m_Hub{};
    std::vector<Socket> m_Sockets;
    std::multimap<uint64_t, Held> m_Held;
    std::vector<Held> m_HeldBack;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Blocked{false};
    std::atomic<bool> m_HoldFromHub{false};
    std::atomic<bool> m_HoldFromClients{false};
    std::thread m_Thread;
};

// How a case ends its connections.
enum class CaseEnd
{
    OneCloses,          // one side of each connection closes with notification
    BothClose,          // both sides close with notification at the same moment
    Vanishes,           // the proxy blocks both ways
    OneClosesInSplit,   // both sides send a split message, then one side closes
    BothCloseInSplit,   // both sides send a split message, then both close
};

inline const char* CaseEndName(CaseEnd end)
{
    switch (end)
    {
    case CaseEnd::OneCloses: return "one-closes";
    case CaseEnd::BothClose: return "both-close";
    case CaseEnd::Vanishes: return "vanishes";
    case CaseEnd::OneClosesInSplit: return "one-closes-in-split";
    case CaseEnd::BothCloseInSplit: return "both-close-in-split";
    }
    return "?";
}

// What each side sends.
enum class Traffic
{
    Mixed,  // ordered messages on channels 0-3 (one in 40 split) and reliable ones on channel 5
    Window, // the same channels with small messages only, in bursts larger than the send window
};

// A stretch of the case in which one direction stops.
enum class Stall
{
    None,
    ProxyHolds,     // the proxy holds back what the hub sends, then sends it on
    ReceiverPauses, // the clients' users stop calling Receive, then read on
};

inline const char* TrafficName(Traffic traffic) { return traffic == Traffic::Mixed ? "mixed" : "window"; }

inline const char* StallName(Stall stall)
{
    switch (stall)
    {
    case Stall::None: return "none";
    case Stall::ProxyHolds: return "holds";
    case Stall::ReceiverPauses: return "pauses";
    }
    return "?";
}

struct CaseSpec
{
    double rate = 0;          // loss and duplication; reordering is twice it
    CaseEnd end = CaseEnd::OneCloses;
    size_t clients = 1;       // 1: a pair; more: a hub with that many clients
    size_t messages = 800;    // each side sends per connection
    unsigned int sendMs = 600; // the sends spread over this long
    unsigned int endMs = 300;  // the moment of the close or the block
    unsigned int timeoutMs = 4000;
    uint32_t seed = 1;
    Traffic traffic = Traffic::Mixed;
    Stall stall = Stall::None;
    unsigned int stallAtMs = 100; // from the first send
    unsigned int stallMs = 500;
};

struct CaseOutcome
{
    std::vector<std::string> faults;
    size_t accepted = 0;    // messages Send accepted, both ways, all connections
    size_t delivered = 0;   // of those, handed to the other user
    size_t missing = 0;     // not handed out
    size_t counted = 0;     // the senders' reports' counts
    size_t cleanEnds = 0;   // 19s
    size_t lostEnds = 0;    // 20s
    unsigned int widestWindow = 0; // the most reliable numbers a sender had in flight
    double seconds = 0;
};

namespace campaign
{
// A message: its identifier, channel, index among the direction's
// messages, index in its channel, length, then bytes made from those.
inline std::string MakeMessage(unsigned char channel, uint32_t index, uint32_t sequence, size_t length)
{
    std::string bytes(length, '\0');
    bytes[0] = static_cast<char>(RakNet::ID_USER_PACKET_ENUM);
    bytes[1] = static_cast<char>(channel);
    auto put = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(2, index);
    put(6, sequence);
    put(10, static_cast<uint32_t>(length));
    for (size_t i = 14; i < length; ++i)
        bytes[i] = static_cast<char>(i * 131 + index * 7 + (i >> 10));
    return bytes;
}

inline uint32_t Get(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

struct Direction
{
    std::map<uint32_t, std::string> accepted;  // by index
    uint32_t nextIndex = 0;
    uint32_t nextSequence[8] = {};
    std::set<uint32_t> received;
    uint32_t expectedSequence[8] = {};
    std::vector<std::string> faults;
};

struct Side
{
    RakNet::RakPeerInterface* peer = nullptr;
    std::vector<std::string> reports;
    std::mutex reportsMutex;
};

struct Connection
{
    RakNet::SystemAddress address; // the proxy's, as both sides see it
    Direction toClient, toHub;
    bool hubCloses = false, clientCloses = false;
    bool hubStopped = false, clientStopped = false; // Send refused or closed
    unsigned char hubEnd = 0, clientEnd = 0;
    bool hubGotEndAgain = false, clientGotEndAgain = false;
};

inline long CountOf(const std::string& line)
{
    for (size_t with = line.find(" with "); with != std::string::npos; with = line.find(" with ", with + 1))
        if (std::isdigit(static_cast<unsigned char>(line[with + 6])))
            return std::strtol(line.c_str() + with + 6, nullptr, 10);
    return -1;
}
} // namespace campaign

// Runs one case; its outcome names every fault found.
inline CaseOutcome RunCase(const CaseSpec& spec)
{
    using namespace campaign;
    using namespace RakNet;
    CaseOutcome outcome;
    const Time started = GetTime();
    std::mt19937 random(spec.seed * 7919u + static_cast<uint32_t>(spec.end) * 31u + spec.clients);
    auto fault = [&](const std::string& text) { outcome.faults.push_back(text); };

    ConnectionParameters parameters;
    parameters.timeoutMs = spec.timeoutMs;
    parameters.keepAliveMs = 100;
    parameters.retransmitMs = 40;
    parameters.maximumRetransmits = 60;

    const size_t clients = spec.clients > 0 ? spec.clients : 1;
    std::vector<std::unique_ptr<Side>> sides; // sides[0] is the hub
    std::vector<std::unique_ptr<RakPeerInterface>> peers;
    for (size_t i = 0; i <= clients; ++i)
    {
        peers.emplace_back(new RakPeerInterface());
        peers.back()->SetConnectionParameters(parameters);
        sides.emplace_back(new Side());
        Side* side = sides.back().get();
        side->peer = peers.back().get();
        side->peer->SetReportSink([side](const std::string& line)
                                  {
                                      std::lock_guard<std::mutex> lock(side->reportsMutex);
                                      side->reports.push_back(line);
                                  });
        if (!side->peer->Startup(i == 0 ? static_cast<unsigned int>(clients) : 1, 5, 0, "127.0.0.1"))
        {
            fault("a peer did not start");
            return outcome;
        }
    }
    FaultProxy::Impairment impairment;
    impairment.loss = spec.rate;
    impairment.duplication = spec.rate;
    impairment.reordering = std::min(0.6, 2 * spec.rate);
    FaultProxy proxy(impairment, spec.seed);
    const std::vector<uint16_t> ports = proxy.Start(peers[0]->GetInternalID().port, clients);
    if (ports.size() != clients)
    {
        fault("the proxy did not start");
        return outcome;
    }
    std::vector<Connection> connections(clients);
    for (size_t i = 0; i < clients; ++i)
    {
        connections[i].address = SystemAddress(htonl(INADDR_LOOPBACK), ports[i]);
        const bool split = spec.end == CaseEnd::OneClosesInSplit || spec.end == CaseEnd::BothCloseInSplit;
        const bool both = spec.end == CaseEnd::BothClose || spec.end == CaseEnd::BothCloseInSplit;
        const bool one = spec.end == CaseEnd::OneCloses || split;
        const bool hubFirst = (i + spec.seed) % 2 == 0;
        connections[i].hubCloses = both || (one && !both && hubFirst);
        connections[i].clientCloses = both || (one && !both && !hubFirst);
        // Attempts enough that a handshake goes through at the highest rates
        // (at 50% each request and its reply both pass one time in four).
        peers[i + 1]->Connect("127.0.0.1", ports[i], "", 0, 40, 100);
    }

    // Which connection a packet or report line belongs to.
    auto connectionOf = [&](const SystemAddress& address) -> Connection*
    {
        for (Connection& connection : connections)
            if (connection.address.port == address.port)
                return &connection;
        return nullptr;
    };

    // The handshakes, bounded.
    {
        size_t accepted = 0, incoming = 0;
        const Time end = GetTime() + 10000;
        while ((accepted < clients || incoming < clients) && GetTime() < end)
        {
            for (size_t i = 0; i <= clients; ++i)
                for (Packet* packet = peers[i]->Receive(); packet != nullptr; packet = peers[i]->Receive())
                {
                    if (packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
                        ++accepted;
                    else if (packet->data[0] == ID_NEW_INCOMING_CONNECTION)
                        ++incoming;
                    peers[i]->DeallocatePacket(packet);
                }
            RakSleep(1);
        }
        if (accepted < clients || incoming < clients)
        {
            fault("not every connection was made");
            return outcome;
        }
    }

    auto receive = [&](size_t sideIndex)
    {
        RakPeerInterface& peer = *peers[sideIndex];
        for (Packet* packet = peer.Receive(); packet != nullptr; packet = peer.Receive())
        {
            const std::string bytes(reinterpret_cast<const char*>(packet->data), packet->length);
            const SystemAddress from = packet->systemAddress;
            peer.DeallocatePacket(packet);
            Connection* connection = connectionOf(from);
            if (connection == nullptr || bytes.empty())
                continue;
            const bool atHub = sideIndex == 0;
            const unsigned char id = static_cast<unsigned char>(bytes[0]);
            if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
            {
                unsigned char& end = atHub ? connection->hubEnd : connection->clientEnd;
                if (end != 0)
                    (atHub ? connection->hubGotEndAgain : connection->clientGotEndAgain) = true;
                else
                    end = id;
                if (atHub)
                    connection->hubStopped = true;
                else
                    connection->clientStopped = true;
                continue;
            }
            if (id != ID_USER_PACKET_ENUM)
                continue;
            Direction& direction = atHub ? connection->toHub : connection->toClient;
            if (bytes.size() < 14 || Get(bytes, 10) != bytes.size())
            {
                direction.faults.push_back("a message of " + std::to_string(bytes.size()) + " bytes arrived cut or grown");
                continue;
            }
            const unsigned char channel = static_cast<unsigned char>(bytes[1]);
            const uint32_t index = Get(bytes, 2), sequence = Get(bytes, 6);
            auto sent = direction.accepted.find(index);
            if (sent == direction.accepted.end() || sent->second != bytes)
            {
                direction.faults.push_back("message " + std::to_string(index) + " arrived changed or was never accepted");
                continue;
            }
            if (!direction.received.insert(index).second)
            {
                direction.faults.push_back("message " + std::to_string(index) + " was handed out twice");
                continue;
            }
            if (channel < 4)
            {
                if (sequence != direction.expectedSequence[channel])
                    direction.faults.push_back("message " + std::to_string(sequence) + " of channel " +
                                               std::to_string(channel) + " arrived where " +
                                               std::to_string(direction.expectedSequence[channel]) + " was due");
                direction.expectedSequence[channel] = sequence + 1;
            }
        }
    };

    auto send = [&](size_t sideIndex, Connection& connection, size_t length, bool forceSplit)
    {
        const bool atHub = sideIndex == 0;
        bool& stopped = atHub ? connection.hubStopped : connection.clientStopped;
        if (stopped)
            return;
        Direction& direction = atHub ? connection.toClient : connection.toHub;
        const unsigned int pick = std::uniform_int_distribution<unsigned int>(0, 9)(random);
        const unsigned char channel = forceSplit ? static_cast<unsigned char>(pick % 4)
                                                 : static_cast<unsigned char>(pick < 8 ? pick % 4 : 5);
        const PacketReliability reliability = channel < 4 ? RELIABLE_ORDERED : RELIABLE;
        const uint32_t sequence = direction.nextSequence[channel];
        const std::string message = MakeMessage(channel, direction.nextIndex, sequence, length);
        if (!peers[sideIndex]->Send(message.data(), static_cast<int>(message.size()), HIGH_PRIORITY, reliability,
                                    static_cast<char>(channel), connection.address, false))
        {
            stopped = true;
            return;
        }
        direction.accepted.emplace(direction.nextIndex, message);
        ++direction.nextIndex;
        ++direction.nextSequence[channel];
    };
    auto length = [&]()
    {
        // One message in 40 is split, 20-120 KB (none in the window cases).
        if (spec.traffic == Traffic::Mixed && std::uniform_int_distribution<int>(0, 39)(random) == 0)
            return static_cast<size_t>(std::uniform_int_distribution<int>(20000, 120000)(random));
        return static_cast<size_t>(std::uniform_int_distribution<int>(14, 300)(random));
    };

    // The window cases send in bursts of more than the window holds, so
    // that the sender runs ahead of the acknowledgements.
    const size_t burst = RakPeerInterface::kSendWindow + 88;
    const size_t bursts = std::max<size_t>(1, (spec.messages + burst - 1) / burst);
    auto dueBy = [&](Time elapsed) -> size_t
    {
        const size_t sendMs = std::max(1u, spec.sendMs);
        if (spec.traffic == Traffic::Mixed)
            return std::min<size_t>(spec.messages, spec.messages * elapsed / sendMs);
        return std::min<size_t>(spec.messages, burst * std::min<size_t>(bursts, 1 + elapsed * bursts / sendMs));
    };

    const Time sendStart = GetTime();
    const Time endAt = sendStart + spec.endMs;
    const Time stallAt = sendStart + spec.stallAtMs, stallEnd = stallAt + spec.stallMs;
    const Time deadline = std::max(endAt, spec.stall == Stall::None ? endAt : stallEnd) + 3 * spec.timeoutMs + 2000;
    bool ended = false, holding = false;
    std::vector<size_t> sentHub(clients, 0), sentClient(clients, 0);
    for (;;)
    {
        const Time now = GetTime();
        if (now >= deadline)
            break;
        const bool stalled = spec.stall != Stall::None && now >= stallAt && now < stallEnd;
        if (spec.stall == Stall::ProxyHolds && stalled != holding)
        {
            holding = stalled;
            proxy.HoldFromHub(holding);
        }
        for (size_t i = 0; i <= clients; ++i)
            if (!(stalled && spec.stall == Stall::ReceiverPauses && i > 0))
                receive(i);
        const size_t due = dueBy(now - sendStart);
        for (size_t i = 0; i < clients; ++i)
        {
            for (; sentHub[i] < due; ++sentHub[i])
                send(0, connections[i], length(), false);
            for (; sentClient[i] < due; ++sentClient[i])
                send(i + 1, connections[i], length(), false);
        }
        if (!ended && now >= endAt)
        {
            ended = true;
            const bool split = spec.end == CaseEnd::OneClosesInSplit || spec.end == CaseEnd::BothCloseInSplit;
            // Both sides close before either hears of the other's close:
            // the proxy holds both ways over the calls (else a side whose
            // connection the other's close already ended gets its 19 and
            // did not close it).
            const bool both = spec.end == CaseEnd::BothClose || spec.end == CaseEnd::BothCloseInSplit;
            if (both)
            {
                proxy.HoldFromHub(true);
                proxy.HoldFromClients(true);
            }
            for (size_t i = 0; i < clients; ++i)
            {
                Connection& connection = connections[i];
                if (split)
                {
                    const size_t size = std::uniform_int_distribution<int>(20000, 120000)(random);
                    send(0, connection, size, true);
                    send(i + 1, connection, size, true);
                }
                if (spec.end == CaseEnd::Vanishes)
                    continue;
                if (connection.hubCloses)
                {
                    peers[0]->CloseConnection(connection.address, true);
                    connection.hubStopped = true;
                }
                if (connection.clientCloses)
                {
                    peers[i + 1]->CloseConnection(connection.address, true);
                    connection.clientStopped = true;
                }
            }
            if (spec.end == CaseEnd::Vanishes)
                proxy.Block();
            if (both)
            {
                proxy.HoldFromClients(false);
                proxy.HoldFromHub(holding);
            }
        }
        // Done when every connection is gone on both sides and every side
        // that did not close has its end.
        bool done = ended;
        for (size_t i = 0; i < clients && done; ++i)
        {
            const Connection& connection = connections[i];
            uint32_t token = 0;
            done = !peers[0]->GetConnectionToken(connection.address, token) &&
                   !peers[i + 1]->GetConnectionToken(connection.address, token) &&
                   (connection.hubCloses || connection.hubEnd != 0) &&
                   (connection.clientCloses || connection.clientEnd != 0);
        }
        if (done)
            break;
        RakSleep(1);
    }
    // What is left, and the reports (handed out from Receive).
    for (size_t i = 0; i <= clients; ++i)
        receive(i);
    if (GetTime() >= deadline)
        fault("the connections did not all end within " + std::to_string(deadline - endAt) + " ms");
    for (auto& peer : peers)
        outcome.widestWindow = std::max(outcome.widestWindow, peer->GetWidestSendWindow());
    // A window case that never filled the window did not test what it is for.
    if (spec.traffic == Traffic::Window && outcome.widestWindow < RakPeerInterface::kSendWindow)
        fault("the send window never filled: at most " + std::to_string(outcome.widestWindow) + " of " +
              std::to_string(RakPeerInterface::kSendWindow) + " reliable datagrams were in flight");
    proxy.Stop();
    for (auto& peer : peers)
        peer->Shutdown(0);

    auto counted = [&](size_t sideIndex, const Connection& connection)
    {
        Side& side = *sides[sideIndex];
        std::lock_guard<std::mutex> lock(side.reportsMutex);
        long total = 0;
        const std::string address = connection.address.ToString();
        for (const std::string& line : side.reports)
            if (line.find(address + " ") != std::string::npos)
                total += std::max(0L, CountOf(line));
        return static_cast<size_t>(total);
    };
    for (size_t i = 0; i < clients; ++i)
    {
        const Connection& connection = connections[i];
        const std::string name = "connection " + std::to_string(i);
        struct Way
        {
            const char* name;
            const Direction& direction;
            size_t counted;
            bool receiverCloses;
            unsigned char receiverEnd;
        };
        const Way ways[] = {
            {"hub to client", connection.toClient, counted(0, connection), connection.clientCloses, connection.clientEnd},
            {"client to hub", connection.toHub, counted(i + 1, connection), connection.hubCloses, connection.hubEnd},
        };
        size_t missingBoth = 0;
        for (const Way& way : ways)
            missingBoth += way.direction.accepted.size() - way.direction.received.size();
        for (const Way& way : ways)
        {
            const std::string where = name + ", " + way.name + ": ";
            for (const std::string& text : way.direction.faults)
                fault(where + text);
            const size_t accepted = way.direction.accepted.size();
            const size_t missing = accepted - way.direction.received.size();
            outcome.accepted += accepted;
            outcome.delivered += way.direction.received.size();
            outcome.missing += missing;
            outcome.counted += way.counted;
            if (missing > way.counted)
                fault(where + std::to_string(missing) + " of " + std::to_string(accepted) +
                      " accepted messages were not handed out and the sender's report counts " +
                      std::to_string(way.counted));
            if (way.receiverCloses)
            {
                if (way.receiverEnd != 0)
                    fault(where + "the side that closed got the end " + std::to_string(way.receiverEnd));
            }
            else if (way.receiverEnd == 0)
                fault(where + "the side that did not close got no end");
            else if (way.receiverEnd == ID_DISCONNECTION_NOTIFICATION && missingBoth > 0)
                fault(where + "a clean end (19) though " + std::to_string(missingBoth) +
                      " accepted messages did not arrive");
            else if (missing > 0 && way.receiverEnd != ID_CONNECTION_LOST)
                fault(where + std::to_string(missing) + " messages missing without the end 20");
            if (way.receiverEnd == ID_DISCONNECTION_NOTIFICATION)
                ++outcome.cleanEnds;
            else if (way.receiverEnd == ID_CONNECTION_LOST)
                ++outcome.lostEnds;
        }
        if (connection.hubGotEndAgain || connection.clientGotEndAgain)
            fault(name + ": an end was handed out twice");
    }
    outcome.seconds = (GetTime() - started) / 1000.0;
    return outcome;
}
} // namespace nettest
