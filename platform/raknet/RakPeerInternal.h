#pragma once
// What the files of the UDP peer share (RakPeer.cpp, RakPeerHandshake.cpp,
// RakPeerReliability.cpp, RakPeerSocket.cpp): the datagram and frame kinds,
// the byte writer and reader, a connection's send and receive state, and the
// peer's Impl with the members each of those files defines.
#include "platform/raknet/RakPeer.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace RakNet
{
namespace peer
{
// Datagram kinds.
enum : unsigned char
{
    kConnectRequest = 0xA0,
    kConnectReply = 0xA1,
    kData = 0xA2,
    kPing = 0xA3,
    kPong = 0xA4,
};

// Frame kinds inside a data datagram.
enum : unsigned char
{
    kFrameMessage = 1,
    kFrameAck = 2,
    kFrameKeepAlive = 3,
    kFrameClose = 4,
    // What the sending side has taken and handed to its user (see
    // WriteDelivered); it also follows the close frame's kind byte.
    kFrameDelivered = 5,
};

const size_t kMaximumDatagram = 1500;
const unsigned int kMaximumAcksPerFrame = 300;
// Reliable numbers this far above the lowest missing one are dropped, and
// ordered messages this far ahead of the next one wanted.
const uint32_t kReceiveWindow = 1u << 16;

inline uint64_t RandomWord()
{
    static std::mutex mutex;
    static std::random_device device;
    static std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device());
    std::lock_guard<std::mutex> lock(mutex);
    return generator();
}

// Byte writer and bounds-checked reader of the transport's own formats.
struct Writer
{
    std::vector<unsigned char> bytes;
    void U8(unsigned char v) { bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<unsigned char>(v >> 8));
        U8(static_cast<unsigned char>(v));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v >> 16));
        U16(static_cast<uint16_t>(v));
    }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v >> 32));
        U32(static_cast<uint32_t>(v));
    }
    void Bytes(const void* data, size_t length)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + length);
    }
};

struct Reader
{
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    bool ok = true;
    Reader(const unsigned char* d, size_t s) : data(d), size(s) {}
    size_t Left() const { return size - at; }
    bool Need(size_t n)
    {
        if (!ok || Left() < n)
            ok = false;
        return ok;
    }
    unsigned char U8()
    {
        if (!Need(1))
            return 0;
        return data[at++];
    }
    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        const uint16_t v = static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
        at += 2;
        return v;
    }
    uint32_t U32()
    {
        const uint32_t high = U16();
        return (high << 16) | U16();
    }
    uint64_t U64()
    {
        const uint64_t high = U32();
        return (high << 32) | U32();
    }
    const unsigned char* Bytes(size_t n)
    {
        if (!Need(n))
            return nullptr;
        const unsigned char* p = data + at;
        at += n;
        return p;
    }
};

struct Outgoing
{
    std::vector<unsigned char> datagram;
    Time lastSend = 0;
    unsigned int sends = 0;
    bool splitPart = false;
    uint32_t message = 0; // the reliable message it belongs to
    int orderedChannel = -1; // the channel of an ordered message, else -1
    uint32_t order = 0;
};

// A reliable datagram waiting for room in the send window.
struct Queued
{
    uint32_t number = 0;
    std::vector<unsigned char> datagram;
    bool splitPart = false;
    bool firstPart = false;
    uint32_t message = 0; // the reliable message it belongs to
    int orderedChannel = -1; // the channel of an ordered message, else -1
    uint32_t order = 0;
};

// The largest message whose parts fit a reassembly budget of this many
// bytes (a message of one datagram always fits).
inline size_t LargestMessageFor(size_t reassemblyBytes)
{
    const size_t parts = reassemblyBytes / RakPeerInterface::kMaximumPayload;
    return parts < 2 ? RakPeerInterface::kMaximumPayload : parts * RakPeerInterface::kMaximumPayload;
}

// What a peer whose handshake names no limit accepts: the default budget's.
inline size_t DefaultLargestMessage() { return LargestMessageFor(ConnectionParameters().maximumReassemblyBytes); }

struct Split
{
    uint32_t count = 0;
    uint32_t received = 0;
    unsigned char reliability = 0;
    unsigned char channel = 0;
    uint32_t order = 0;
    size_t reserved = 0;
    std::vector<std::vector<unsigned char>> parts;
    std::vector<bool> have;
};

struct Connection
{
    SystemAddress address;
    RakNetGUID guid;
    uint32_t token = 0;
    uint32_t nonce = 0;
    Time lastReceive = 0;
    Time lastSend = 0;
    uint32_t nextNumber = 0;
    // Counts the reliable messages sent, so that the parts of one are known
    // as one message.
    uint32_t nextMessage = 0;
    std::map<uint32_t, Outgoing> unacked;
    std::deque<Queued> sendQueue;
    unsigned int splitPartsInFlight = 0;
    size_t peerLargestMessage = 0;
    uint32_t receiveBase = 0;
    std::set<uint32_t> seenAbove;
    uint32_t orderSend[RakPeerInterface::kChannelCount] = {};
    uint32_t orderExpected[RakPeerInterface::kChannelCount] = {};
    // How many ordered messages of each channel the other side has handed
    // to its user, as far as its delivered frames told.
    uint32_t orderDelivered[RakPeerInterface::kChannelCount] = {};
    std::map<uint32_t, std::vector<unsigned char>> orderHold[RakPeerInterface::kChannelCount];
    uint32_t sequenceSend[RakPeerInterface::kChannelCount] = {};
    uint32_t sequenceLast[RakPeerInterface::kChannelCount] = {};
    bool sequenceAny[RakPeerInterface::kChannelCount] = {};
    uint16_t nextSplit = 0;
    std::map<uint16_t, Split> splits;
    size_t splitBytes = 0;
    std::vector<uint32_t> pendingAcks;
    // Closed with notification while messages were still queued or
    // unacknowledged: the connection goes on delivering them, hidden from the
    // peer's user (what it still receives is handed out), and ends with the
    // close frames once every one is acknowledged. When closeBy comes first
    // (or the connection is lost), it ends without close frames: the other
    // side loses the connection and the closing side reports the messages
    // that were not delivered.
    bool closing = false;
    Time closeBy = 0;
};

struct Attempt
{
    SystemAddress address;
    std::string password;
    unsigned int attemptsLeft = 0;
    unsigned int intervalMs = 0;
    Time next = 0;
    uint32_t nonce = 0;
    // A request went out: the other side may take the connection, so a slot
    // is kept for the reply.
    bool requested = false;
};

inline bool Resolve(const char* host, uint32_t& address)
{
    if (host == nullptr || *host == '\0')
        return false;
    in_addr parsed{};
    if (inet_pton(AF_INET, host, &parsed) == 1)
    {
        address = parsed.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return true;
}

inline Packet* MakePacket(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid)
{
    Packet* packet = new Packet;
    packet->systemAddress = from;
    packet->guid = guid;
    packet->length = static_cast<unsigned int>(length);
    packet->bitSize = static_cast<unsigned int>(length * 8);
    packet->data = new unsigned char[length > 0 ? length : 1];
    if (length > 0)
        std::memcpy(packet->data, data, length);
    return packet;
}
} // namespace peer

// Only the peer's own files include this header: its names are theirs.
using namespace peer;

struct RakPeerInterface::Impl
{
    RakPeerInterface* owner = nullptr;
    mutable std::recursive_mutex mutex;
    int socket = -1;
    uint32_t boundAddress = 0;
    uint16_t boundPort = 0;
    unsigned int maximumPeers = 0;
    int sleepMs = 30;
    std::atomic<bool> running{false};
    std::thread thread;
    ConnectionParameters parameters;
    std::string incomingPassword;
    std::vector<std::unique_ptr<Connection>> slots;
    std::vector<Attempt> attempts;
    std::deque<Packet*> queue;
    std::vector<PluginInterface2*> plugins;
    std::map<std::string, RPCFunction> calls;
    std::function<bool(const unsigned char*, size_t, const SystemAddress&)> intercept;
    std::function<bool(const unsigned char*, size_t)> dropHook;
    std::string rpcError;
    std::string sendError;
    // Lines for the peer's user (a close that ran out of time), handed to
    // the report sink on the user's thread, from Receive and Shutdown.
    std::vector<std::string> reports;
    std::function<void(const std::string&)> reportSink;
    // See GetWidestSendWindow.
    unsigned int widestSendWindow = 0;

    // Any connection to the address, also one that is closing (the
    // transport's view).
    Connection* Find(const SystemAddress& address) const;
    // A connection that is not closing (the view of the peer's user).
    Connection* FindOpen(const SystemAddress& address) const;
    // Connections that are not closing.
    unsigned int Count() const;
    // Slots no connection holds, less those kept for the replies of
    // attempts that sent their request.
    unsigned int SlotsToGive() const;
    bool AnyClosing() const;
    SystemAddress AddressOf(const Connection& connection) const;

    void Queue(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid);
    void QueueId(unsigned char id, const SystemAddress& from, RakNetGUID guid) { Queue(&id, 1, from, guid); }

    void SendDatagram(const std::vector<unsigned char>& bytes, const SystemAddress& to);

    void SendFrames(Connection& connection, const Writer& frames);

    size_t LargestMessage() const { return LargestMessageFor(parameters.maximumReassemblyBytes); }

    // Handshakes end with the largest message this peer reassembles, so
    // that the other side refuses a larger one at send.
    void SendReply(unsigned char result, const SystemAddress& to, uint32_t nonce, uint32_t token);

    static size_t ReadLargestMessage(Reader& in);

    // The close frame, with what this side took of the connection's
    // messages, so that the other side knows which of its own arrived.
    void SendClose(Connection& connection);

    // The delivered frame's body: the receive base, up to maximumSeen of the
    // reliable numbers taken above it, and each ordered channel's count of
    // messages handed to the user.
    static void WriteDelivered(Writer& out, const Connection& connection, size_t maximumSeen);
    // Reads the other side's delivered frame body: every unacknowledged
    // datagram it names as taken, and every ordered message it handed out,
    // counts as acknowledged.
    void ReadDelivered(Connection& connection, Reader& in);

    // A connection that ends without its close (lost, closed without
    // notification, or closed by the other side before what was sent to it
    // arrived): the report counts what was not delivered, and a user that
    // did not close it gets the notification (0 for none).
    void EndWithLoss(Connection& connection, const char* why, unsigned char notification,
                     bool closedByTheOtherSide = false);

    // Removes the connection; a notification is queued unless the
    // connection was closing (its user closed it and expects none).
    void Drop(Connection& connection, unsigned char notification);

    // A close with notification: at once when nothing is queued or
    // unacknowledged, else the connection closes once that is delivered,
    // within the connection time-out.
    void BeginClose(Connection& connection);

    // Whether a closing connection has delivered everything; answers true
    // when it sent its close frames and is gone.
    bool FinishCloseWhenDelivered(Connection& connection);

    // Sends the close frames and removes the connection.
    void EndClose(Connection& connection);

    // The reliable messages not known to be delivered: those queued or
    // unacknowledged, and on an ordered channel every message from the
    // first of those on (the other side holds the later ones back for it);
    // an ordered message the other side named as handed out is
    // acknowledged, so it is not counted.
    static size_t Undelivered(const Connection& connection);
    // Whether every message sent on the connection was acknowledged.
    static bool AllDelivered(const Connection& connection) { return connection.sendQueue.empty() && connection.unacked.empty(); }

    // A connection that cannot deliver what was sent to it ends without
    // close frames (so the other side never reads it as a clean end), and
    // the closing side's user is told how many messages did not arrive.
    void EndUndelivered(Connection& connection, const char* why);
    // The line of a connection that ends with messages not delivered (the
    // count is not 0): its address, why it ends, and how many.
    void ReportUndelivered(const Connection& connection, const char* why, size_t undelivered,
                           bool closedByTheOtherSide = false);

    // Hands the reports to the sink, outside the lock.
    void FlushReports();

    Connection* Add(const SystemAddress& address, RakNetGUID guid, uint32_t token, uint32_t nonce,
                    size_t peerLargestMessage);

    // One message to a connection, split when it does not fit a datagram.
    void SendMessage(Connection& connection, PacketReliability reliability, unsigned char channel,
                     const unsigned char* data, size_t length);

    // Sends queued reliable datagrams while the window has room: at most
    // kSendWindow numbers past the oldest unacknowledged one, so a burst
    // goes out as acknowledgements come back and never runs past the
    // receiver's window. The parts of a split message wait until every part
    // of the one before is acknowledged, so the receiver reassembles one
    // message at a time and its budget never refuses a part.
    void Pump(Connection& connection);

    void Acknowledged(Connection& connection, uint32_t number);

    void Deliver(Connection& connection, unsigned char reliability, unsigned char channel, uint32_t order,
                 std::vector<unsigned char> payload);

    enum class Arrival
    {
        First,
        Again,   // taken before: acknowledged again, its first acknowledgement may be lost
        Outside, // too far ahead: neither taken nor acknowledged, so it comes again
    };

    Arrival Classify(const Connection& connection, uint32_t number) const;

    void MarkTaken(Connection& connection, uint32_t number);

    // Whether a new message frame can be taken whole: an ordered one within
    // the hold window, a part that belongs to a split message in progress or
    // starts one the reassembly budget has room for. What cannot be taken is
    // not acknowledged, so a reliable sender sends it again or, failing for
    // good, loses the connection; it is never acknowledged and dropped.
    bool CanTake(const Connection& connection, bool reliable, unsigned char reliability, unsigned char channel,
                 uint32_t order, bool split, uint16_t splitId, uint32_t index, uint32_t count) const;

    // Answers false when the connection is gone afterwards.
    bool ReadFrames(Connection& connection, Reader& in);

    // Acknowledgements wait until a batch of datagrams is read, then go
    // together.
    void FlushAllAcks();

    void FlushAcks(Connection& connection);

    void HandleRequest(Reader& in, const SystemAddress& from);

    void HandleReply(Reader& in, const SystemAddress& from);

    void Process(const unsigned char* data, size_t length, const SystemAddress& from);

    void Service();

    void Run();
};
} // namespace RakNet
