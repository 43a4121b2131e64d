#include "platform/raknet/RakPeer.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace RakNet
{
namespace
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
};

const size_t kMaximumDatagram = 1500;
const unsigned int kMaximumAcksPerFrame = 300;
// Reliable numbers this far above the lowest missing one are dropped, and
// ordered messages this far ahead of the next one wanted.
const uint32_t kReceiveWindow = 1u << 16;

uint64_t RandomWord()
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
};

// A reliable datagram waiting for room in the send window.
struct Queued
{
    uint32_t number = 0;
    std::vector<unsigned char> datagram;
    bool splitPart = false;
    bool firstPart = false;
};

// The largest message whose parts fit a reassembly budget of this many
// bytes (a message of one datagram always fits).
size_t LargestMessageFor(size_t reassemblyBytes)
{
    const size_t parts = reassemblyBytes / RakPeerInterface::kMaximumPayload;
    return parts < 2 ? RakPeerInterface::kMaximumPayload : parts * RakPeerInterface::kMaximumPayload;
}

// What a peer whose handshake names no limit accepts: the default budget's.
size_t DefaultLargestMessage() { return LargestMessageFor(ConnectionParameters().maximumReassemblyBytes); }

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
    std::map<uint32_t, Outgoing> unacked;
    std::deque<Queued> sendQueue;
    unsigned int splitPartsInFlight = 0;
    size_t peerLargestMessage = 0;
    uint32_t receiveBase = 0;
    std::set<uint32_t> seenAbove;
    uint32_t orderSend[RakPeerInterface::kChannelCount] = {};
    uint32_t orderExpected[RakPeerInterface::kChannelCount] = {};
    std::map<uint32_t, std::vector<unsigned char>> orderHold[RakPeerInterface::kChannelCount];
    uint32_t sequenceSend[RakPeerInterface::kChannelCount] = {};
    uint32_t sequenceLast[RakPeerInterface::kChannelCount] = {};
    bool sequenceAny[RakPeerInterface::kChannelCount] = {};
    uint16_t nextSplit = 0;
    std::map<uint16_t, Split> splits;
    size_t splitBytes = 0;
    std::vector<uint32_t> pendingAcks;
};

struct Attempt
{
    SystemAddress address;
    std::string password;
    unsigned int attemptsLeft = 0;
    unsigned int intervalMs = 0;
    Time next = 0;
    uint32_t nonce = 0;
};

bool Resolve(const char* host, uint32_t& address)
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

Packet* MakePacket(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid)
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
} // namespace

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

    Connection* Find(const SystemAddress& address) const
    {
        for (const auto& slot : slots)
            if (slot && slot->address == address)
                return slot.get();
        return nullptr;
    }
    unsigned int Count() const
    {
        unsigned int count = 0;
        for (const auto& slot : slots)
            if (slot)
                ++count;
        return count;
    }
    SystemAddress AddressOf(const Connection& connection) const
    {
        SystemAddress address = connection.address;
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].get() == &connection)
                address.systemIndex = static_cast<uint16_t>(i);
        return address;
    }

    void Queue(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid)
    {
        queue.push_back(MakePacket(data, length, from, guid));
    }
    void QueueId(unsigned char id, const SystemAddress& from, RakNetGUID guid) { Queue(&id, 1, from, guid); }

    void SendDatagram(const std::vector<unsigned char>& bytes, const SystemAddress& to)
    {
        if (socket < 0 || bytes.empty())
            return;
        if (dropHook && dropHook(bytes.data(), bytes.size()))
            return;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = to.binaryAddress;
        target.sin_port = htons(to.port);
        ::sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
    }

    void SendFrames(Connection& connection, const Writer& frames)
    {
        Writer datagram;
        datagram.U8(kData);
        datagram.U32(connection.token);
        datagram.Bytes(frames.bytes.data(), frames.bytes.size());
        connection.lastSend = GetTime();
        SendDatagram(datagram.bytes, connection.address);
    }

    size_t LargestMessage() const { return LargestMessageFor(parameters.maximumReassemblyBytes); }

    // Handshakes end with the largest message this peer reassembles, so
    // that the other side refuses a larger one at send.
    void SendReply(unsigned char result, const SystemAddress& to, uint32_t nonce, uint32_t token)
    {
        Writer reply;
        reply.U8(kConnectReply);
        reply.U8(result);
        reply.U64(owner->m_Guid.g);
        reply.U32(nonce);
        reply.U32(token);
        reply.U32(static_cast<uint32_t>(LargestMessage()));
        SendDatagram(reply.bytes, to);
    }

    static size_t ReadLargestMessage(Reader& in)
    {
        if (in.Left() < 4)
            return DefaultLargestMessage();
        return std::max<size_t>(in.U32(), kMaximumPayload);
    }

    void SendClose(Connection& connection)
    {
        Writer frame;
        frame.U8(kFrameClose);
        // Sent a few times: it is not acknowledged.
        for (int i = 0; i < 3; ++i)
            SendFrames(connection, frame);
    }

    void Drop(Connection& connection, unsigned char notification)
    {
        const SystemAddress address = AddressOf(connection);
        const RakNetGUID guid = connection.guid;
        for (auto& slot : slots)
            if (slot.get() == &connection)
                slot.reset();
        if (notification != 0)
            QueueId(notification, address, guid);
    }

    Connection* Add(const SystemAddress& address, RakNetGUID guid, uint32_t token, uint32_t nonce,
                    size_t peerLargestMessage)
    {
        for (auto& slot : slots)
            if (!slot)
            {
                slot = std::make_unique<Connection>();
                slot->address = address;
                slot->address.systemIndex = 0xFFFF;
                slot->guid = guid;
                slot->token = token;
                slot->nonce = nonce;
                slot->peerLargestMessage = peerLargestMessage;
                slot->lastReceive = slot->lastSend = GetTime();
                return slot.get();
            }
        return nullptr;
    }

    // One message to a connection, split when it does not fit a datagram.
    void SendMessage(Connection& connection, PacketReliability reliability, unsigned char channel,
                     const unsigned char* data, size_t length)
    {
        channel %= kChannelCount;
        const bool split = length > kMaximumPayload;
        if (split && (reliability == UNRELIABLE || reliability == UNRELIABLE_SEQUENCED))
            reliability = RELIABLE_ORDERED;
        uint32_t order = 0;
        if (reliability == RELIABLE_ORDERED)
            order = connection.orderSend[channel]++;
        else if (reliability == UNRELIABLE_SEQUENCED)
            order = connection.sequenceSend[channel]++;
        const uint32_t count = split ? static_cast<uint32_t>((length + kMaximumPayload - 1) / kMaximumPayload) : 1;
        const uint16_t splitId = split ? connection.nextSplit++ : 0;
        for (uint32_t index = 0; index < count; ++index)
        {
            const size_t offset = static_cast<size_t>(index) * kMaximumPayload;
            const size_t partLength = std::min<size_t>(kMaximumPayload, length - offset);
            const bool reliable = reliability == RELIABLE || reliability == RELIABLE_ORDERED;
            Writer frame;
            frame.U8(kFrameMessage);
            frame.U8(static_cast<unsigned char>(reliability));
            frame.U8(channel);
            uint32_t number = 0;
            if (reliable)
            {
                number = connection.nextNumber++;
                frame.U32(number);
            }
            if (reliability == RELIABLE_ORDERED || reliability == UNRELIABLE_SEQUENCED)
                frame.U32(order);
            frame.U8(split ? 1 : 0);
            if (split)
            {
                frame.U16(splitId);
                frame.U32(index);
                frame.U32(count);
            }
            frame.U16(static_cast<uint16_t>(partLength));
            frame.Bytes(data + offset, partLength);
            Writer datagram;
            datagram.U8(kData);
            datagram.U32(connection.token);
            datagram.Bytes(frame.bytes.data(), frame.bytes.size());
            if (reliable)
            {
                Queued queued;
                queued.number = number;
                queued.datagram = std::move(datagram.bytes);
                queued.splitPart = split;
                queued.firstPart = split && index == 0;
                connection.sendQueue.push_back(std::move(queued));
                continue;
            }
            connection.lastSend = GetTime();
            SendDatagram(datagram.bytes, connection.address);
        }
        Pump(connection);
    }

    // Sends queued reliable datagrams while the window has room: at most
    // kSendWindow numbers past the oldest unacknowledged one, so a burst
    // goes out as acknowledgements come back and never runs past the
    // receiver's window. The parts of a split message wait until every part
    // of the one before is acknowledged, so the receiver reassembles one
    // message at a time and its budget never refuses a part.
    void Pump(Connection& connection)
    {
        const Time now = GetTime();
        while (!connection.sendQueue.empty())
        {
            Queued& next = connection.sendQueue.front();
            if (!connection.unacked.empty() && next.number - connection.unacked.begin()->first >= kSendWindow)
                break;
            if (next.firstPart && connection.splitPartsInFlight > 0)
                break;
            Outgoing& outgoing = connection.unacked[next.number];
            outgoing.datagram = std::move(next.datagram);
            outgoing.lastSend = now;
            outgoing.sends = 1;
            outgoing.splitPart = next.splitPart;
            if (next.splitPart)
                ++connection.splitPartsInFlight;
            connection.sendQueue.pop_front();
            connection.lastSend = now;
            SendDatagram(outgoing.datagram, connection.address);
        }
    }

    void Acknowledged(Connection& connection, uint32_t number)
    {
        auto found = connection.unacked.find(number);
        if (found == connection.unacked.end())
            return;
        if (found->second.splitPart)
            --connection.splitPartsInFlight;
        connection.unacked.erase(found);
    }

    void Deliver(Connection& connection, unsigned char reliability, unsigned char channel, uint32_t order,
                 std::vector<unsigned char> payload)
    {
        const SystemAddress from = AddressOf(connection);
        if (reliability == RELIABLE_ORDERED)
        {
            uint32_t& expected = connection.orderExpected[channel];
            if (order != expected)
            {
                if (order - expected < kReceiveWindow)
                    connection.orderHold[channel].emplace(order, std::move(payload));
                return;
            }
            Queue(payload.data(), payload.size(), from, connection.guid);
            ++expected;
            auto& hold = connection.orderHold[channel];
            for (auto it = hold.find(expected); it != hold.end(); it = hold.find(expected))
            {
                Queue(it->second.data(), it->second.size(), from, connection.guid);
                hold.erase(it);
                ++expected;
            }
            return;
        }
        if (reliability == UNRELIABLE_SEQUENCED)
        {
            if (connection.sequenceAny[channel] && static_cast<int32_t>(order - connection.sequenceLast[channel]) <= 0)
                return;
            connection.sequenceAny[channel] = true;
            connection.sequenceLast[channel] = order;
        }
        Queue(payload.data(), payload.size(), from, connection.guid);
    }

    enum class Arrival
    {
        First,
        Again,   // taken before: acknowledged again, its first acknowledgement may be lost
        Outside, // too far ahead: neither taken nor acknowledged, so it comes again
    };

    Arrival Classify(const Connection& connection, uint32_t number) const
    {
        if (static_cast<int32_t>(number - connection.receiveBase) < 0)
            return Arrival::Again;
        if (number - connection.receiveBase >= kReceiveWindow)
            return Arrival::Outside;
        return connection.seenAbove.count(number) != 0 ? Arrival::Again : Arrival::First;
    }

    void MarkTaken(Connection& connection, uint32_t number)
    {
        connection.seenAbove.insert(number);
        while (!connection.seenAbove.empty() && *connection.seenAbove.begin() == connection.receiveBase)
        {
            connection.seenAbove.erase(connection.seenAbove.begin());
            ++connection.receiveBase;
        }
    }

    // Whether a new message frame can be taken whole: an ordered one within
    // the hold window, a part that belongs to a split message in progress or
    // starts one the reassembly budget has room for. What cannot be taken is
    // not acknowledged, so a reliable sender sends it again or, failing for
    // good, loses the connection; it is never acknowledged and dropped.
    bool CanTake(const Connection& connection, bool reliable, unsigned char reliability, unsigned char channel,
                 uint32_t order, bool split, uint16_t splitId, uint32_t index, uint32_t count) const
    {
        if (reliability == RELIABLE_ORDERED && order - connection.orderExpected[channel] >= kReceiveWindow)
            return false;
        if (!split)
            return true;
        // Parts of a split message are always sent reliably.
        if (!reliable || count < 2 || index >= count)
            return false;
        auto found = connection.splits.find(splitId);
        if (found != connection.splits.end())
        {
            const Split& message = found->second;
            return message.count == count && message.reliability == reliability && message.channel == channel &&
                   message.order == order && !message.have[index];
        }
        const size_t budget = parameters.maximumReassemblyBytes;
        return count <= budget / kMaximumPayload &&
               connection.splitBytes + static_cast<size_t>(count) * kMaximumPayload <= budget;
    }

    // Answers false when the connection is gone afterwards.
    bool ReadFrames(Connection& connection, Reader& in)
    {
        while (in.ok && in.Left() > 0)
        {
            const unsigned char kind = in.U8();
            if (kind == kFrameAck)
            {
                const uint16_t count = in.U16();
                if (!in.Need(static_cast<size_t>(count) * 4))
                    return true;
                for (uint16_t i = 0; i < count; ++i)
                    Acknowledged(connection, in.U32());
                Pump(connection);
            }
            else if (kind == kFrameKeepAlive)
            {
            }
            else if (kind == kFrameClose)
            {
                Drop(connection, ID_DISCONNECTION_NOTIFICATION);
                return false;
            }
            else if (kind == kFrameMessage)
            {
                const unsigned char reliability = in.U8();
                const unsigned char channel = in.U8();
                if (!in.ok || reliability > RELIABLE_ORDERED || channel >= kChannelCount)
                    return true;
                const bool reliable = reliability == RELIABLE || reliability == RELIABLE_ORDERED;
                const uint32_t number = reliable ? in.U32() : 0;
                const uint32_t order =
                    (reliability == RELIABLE_ORDERED || reliability == UNRELIABLE_SEQUENCED) ? in.U32() : 0;
                const unsigned char split = in.U8();
                uint16_t splitId = 0;
                uint32_t index = 0, count = 0;
                if (split == 1)
                {
                    splitId = in.U16();
                    index = in.U32();
                    count = in.U32();
                }
                const uint16_t length = in.U16();
                const unsigned char* payload = in.Bytes(length);
                if (!in.ok || split > 1 || length == 0 || length > kMaximumPayload)
                    return true;
                if (reliable)
                {
                    const Arrival arrival = Classify(connection, number);
                    if (arrival == Arrival::Again)
                        connection.pendingAcks.push_back(number);
                    if (arrival != Arrival::First)
                        continue;
                }
                if (!CanTake(connection, reliable, reliability, channel, order, split == 1, splitId, index, count))
                    continue;
                if (reliable)
                {
                    connection.pendingAcks.push_back(number);
                    MarkTaken(connection, number);
                }
                if (split == 0)
                {
                    Deliver(connection, reliability, channel, order, std::vector<unsigned char>(payload, payload + length));
                    continue;
                }
                auto found = connection.splits.find(splitId);
                if (found == connection.splits.end())
                {
                    const size_t announced = static_cast<size_t>(count) * kMaximumPayload;
                    Split fresh;
                    fresh.count = count;
                    fresh.reliability = reliability;
                    fresh.channel = channel;
                    fresh.order = order;
                    fresh.reserved = announced;
                    fresh.parts.resize(count);
                    fresh.have.resize(count, false);
                    connection.splitBytes += announced;
                    found = connection.splits.emplace(splitId, std::move(fresh)).first;
                }
                Split& message = found->second;
                message.parts[index].assign(payload, payload + length);
                message.have[index] = true;
                if (++message.received < message.count)
                    continue;
                std::vector<unsigned char> whole;
                for (const auto& part : message.parts)
                    whole.insert(whole.end(), part.begin(), part.end());
                connection.splitBytes -= message.reserved;
                connection.splits.erase(found);
                Deliver(connection, reliability, channel, order, std::move(whole));
            }
            else
                return true;
        }
        return true;
    }

    // Acknowledgements wait until a batch of datagrams is read, then go
    // together.
    void FlushAllAcks()
    {
        for (auto& slot : slots)
            if (slot && !slot->pendingAcks.empty())
                FlushAcks(*slot);
    }

    void FlushAcks(Connection& connection)
    {
        size_t at = 0;
        while (at < connection.pendingAcks.size())
        {
            const size_t count = std::min<size_t>(kMaximumAcksPerFrame, connection.pendingAcks.size() - at);
            Writer frame;
            frame.U8(kFrameAck);
            frame.U16(static_cast<uint16_t>(count));
            for (size_t i = 0; i < count; ++i)
                frame.U32(connection.pendingAcks[at + i]);
            SendFrames(connection, frame);
            at += count;
        }
        connection.pendingAcks.clear();
    }

    void HandleRequest(Reader& in, const SystemAddress& from)
    {
        const RakNetGUID guid(in.U64());
        const uint32_t nonce = in.U32();
        const unsigned char passwordLength = in.U8();
        const unsigned char* password = in.Bytes(passwordLength);
        const size_t peerLargest = ReadLargestMessage(in);
        if (!in.ok || socket < 0)
            return;
        if (Connection* existing = Find(from))
        {
            if (existing->guid == guid && existing->nonce == nonce)
                SendReply(ID_CONNECTION_REQUEST_ACCEPTED, from, nonce, existing->token);
            else
                SendReply(ID_ALREADY_CONNECTED, from, nonce, 0);
            return;
        }
        if (std::string(reinterpret_cast<const char*>(password), passwordLength) != incomingPassword)
        {
            SendReply(ID_INVALID_PASSWORD, from, nonce, 0);
            return;
        }
        uint32_t token = 0;
        while (token == 0)
            token = static_cast<uint32_t>(RandomWord());
        Connection* connection = Add(from, guid, token, nonce, peerLargest);
        if (connection == nullptr)
        {
            SendReply(ID_NO_FREE_INCOMING_CONNECTIONS, from, nonce, 0);
            return;
        }
        SendReply(ID_CONNECTION_REQUEST_ACCEPTED, from, nonce, token);
        QueueId(ID_NEW_INCOMING_CONNECTION, AddressOf(*connection), guid);
    }

    void HandleReply(Reader& in, const SystemAddress& from)
    {
        const unsigned char result = in.U8();
        const RakNetGUID guid(in.U64());
        const uint32_t nonce = in.U32();
        const uint32_t token = in.U32();
        const size_t peerLargest = ReadLargestMessage(in);
        if (!in.ok)
            return;
        auto attempt = std::find_if(attempts.begin(), attempts.end(), [&](const Attempt& a)
                                    { return a.address == from && a.nonce == nonce; });
        if (attempt == attempts.end())
            return;
        if (result == ID_CONNECTION_REQUEST_ACCEPTED)
        {
            if (token == 0 || Find(from) != nullptr)
                return;
            Connection* connection = Add(from, guid, token, nonce, peerLargest);
            attempts.erase(attempt);
            if (connection == nullptr)
            {
                QueueId(ID_NO_FREE_INCOMING_CONNECTIONS, from, guid);
                return;
            }
            QueueId(ID_CONNECTION_REQUEST_ACCEPTED, AddressOf(*connection), guid);
            return;
        }
        if (result != ID_ALREADY_CONNECTED && result != ID_NO_FREE_INCOMING_CONNECTIONS && result != ID_INVALID_PASSWORD)
            return;
        attempts.erase(attempt);
        QueueId(result, from, guid);
    }

    void Process(const unsigned char* data, size_t length, const SystemAddress& from)
    {
        if (length == 0)
            return;
        Reader in(data, length);
        const unsigned char kind = in.U8();
        switch (kind)
        {
        case kConnectRequest: HandleRequest(in, from); return;
        case kConnectReply: HandleReply(in, from); return;
        case kPing:
        {
            const Time sent = in.U64();
            if (!in.ok)
                return;
            Writer pong;
            pong.U8(kPong);
            pong.U64(sent);
            pong.U64(owner->m_Guid.g);
            SendDatagram(pong.bytes, from);
            return;
        }
        case kPong:
        {
            const Time sent = in.U64();
            const RakNetGUID guid(in.U64());
            if (!in.ok)
                return;
            Writer packet;
            packet.U8(ID_UNCONNECTED_PONG);
            packet.U64(sent);
            Queue(packet.bytes.data(), packet.bytes.size(), from, guid);
            return;
        }
        case kData:
        {
            const uint32_t token = in.U32();
            Connection* connection = Find(from);
            if (!in.ok || connection == nullptr || connection->token != token)
                return;
            connection->lastReceive = GetTime();
            ReadFrames(*connection, in);
            return;
        }
        default: break;
        }
        for (PluginInterface2* plugin : plugins)
            if (plugin->OnRawDatagram(data, length, from))
                return;
        if (intercept)
            intercept(data, length, from);
    }

    void Service()
    {
        const Time now = GetTime();
        for (auto it = attempts.begin(); it != attempts.end();)
        {
            if (now < it->next)
            {
                ++it;
                continue;
            }
            if (it->attemptsLeft == 0)
            {
                QueueId(ID_CONNECTION_ATTEMPT_FAILED, it->address, UNASSIGNED_RAKNET_GUID);
                it = attempts.erase(it);
                continue;
            }
            --it->attemptsLeft;
            it->next = now + it->intervalMs;
            Writer request;
            request.U8(kConnectRequest);
            request.U64(owner->m_Guid.g);
            request.U32(it->nonce);
            request.U8(static_cast<unsigned char>(it->password.size()));
            request.Bytes(it->password.data(), it->password.size());
            request.U32(static_cast<uint32_t>(LargestMessage()));
            SendDatagram(request.bytes, it->address);
            ++it;
        }
        for (auto& slot : slots)
        {
            if (!slot)
                continue;
            Connection& connection = *slot;
            if (now - connection.lastReceive > parameters.timeoutMs)
            {
                Drop(connection, ID_CONNECTION_LOST);
                continue;
            }
            bool lost = false;
            for (auto& [number, outgoing] : connection.unacked)
            {
                if (now - outgoing.lastSend < parameters.retransmitMs)
                    continue;
                if (outgoing.sends > parameters.maximumRetransmits)
                {
                    lost = true;
                    break;
                }
                ++outgoing.sends;
                outgoing.lastSend = now;
                connection.lastSend = now;
                SendDatagram(outgoing.datagram, connection.address);
            }
            if (lost)
            {
                Drop(connection, ID_CONNECTION_LOST);
                continue;
            }
            if (now - connection.lastSend >= parameters.keepAliveMs)
            {
                Writer frame;
                frame.U8(kFrameKeepAlive);
                SendFrames(connection, frame);
            }
        }
    }

    void Run()
    {
        unsigned char buffer[kMaximumDatagram];
        while (running.load())
        {
            pollfd wait{socket, POLLIN, 0};
            ::poll(&wait, 1, sleepMs);
            std::lock_guard<std::recursive_mutex> lock(mutex);
            for (int i = 0; i < 256; ++i)
            {
                sockaddr_in from{};
                socklen_t fromLength = sizeof(from);
                const ssize_t received = ::recvfrom(socket, buffer, sizeof(buffer), 0,
                                                    reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (received < 0)
                    break;
                SystemAddress sender(from.sin_addr.s_addr, ntohs(from.sin_port));
                Process(buffer, static_cast<size_t>(received), sender);
            }
            FlushAllAcks();
            Service();
        }
    }
};

RakPeerInterface::RakPeerInterface() : m_Impl(std::make_unique<Impl>())
{
    m_Impl->owner = this;
    do
        m_Guid.g = RandomWord();
    while (m_Guid == UNASSIGNED_RAKNET_GUID);
}

RakPeerInterface::~RakPeerInterface()
{
    Shutdown(0);
    for (Packet* packet : m_Impl->queue)
        DeallocatePacket(packet);
    m_Impl->queue.clear();
}

bool RakPeerInterface::Startup(unsigned int maximumPeers, int threadSleepMs, unsigned short port, const char* bindAddress)
{
    Impl& impl = *m_Impl;
    std::lock_guard<std::recursive_mutex> lock(impl.mutex);
    if (impl.running.load() || maximumPeers == 0)
        return false;
    uint32_t address = htonl(INADDR_ANY);
    if (bindAddress != nullptr && *bindAddress != '\0' && !Resolve(bindAddress, address))
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    socklen_t length = sizeof(local);
    // Room for a whole send window in flight each way; the system may give
    // less.
    const int bufferBytes = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        ::close(fd);
        return false;
    }
    impl.socket = fd;
    impl.boundAddress = address;
    impl.boundPort = ntohs(local.sin_port);
    impl.maximumPeers = maximumPeers;
    impl.slots.clear();
    impl.slots.resize(maximumPeers);
    impl.sleepMs = std::clamp(threadSleepMs, 1, 30);
    impl.running = true;
    impl.thread = std::thread([this] { m_Impl->Run(); });
    return true;
}

void RakPeerInterface::Shutdown(unsigned int blockMs, unsigned char, PacketPriority)
{
    Impl& impl = *m_Impl;
    // With time to block, what is queued or unacknowledged gets that long to
    // be delivered before the connections close.
    const Time blockEnd = GetTime() + blockMs;
    while (blockMs > 0 && GetTime() < blockEnd)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(impl.mutex);
            if (!impl.running.load())
                return;
            bool pending = false;
            for (const auto& slot : impl.slots)
                pending = pending || (slot && (!slot->sendQueue.empty() || !slot->unacked.empty()));
            if (!pending)
                break;
        }
        RakSleep(1);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(impl.mutex);
        if (!impl.running.load())
            return;
        if (blockMs > 0)
            for (auto& slot : impl.slots)
                if (slot)
                    impl.SendClose(*slot);
        impl.running = false;
    }
    if (impl.thread.joinable())
        impl.thread.join();
    std::lock_guard<std::recursive_mutex> lock(impl.mutex);
    ::close(impl.socket);
    impl.socket = -1;
    impl.boundPort = 0;
    impl.slots.clear();
    impl.attempts.clear();
    for (Packet* packet : impl.queue)
        DeallocatePacket(packet);
    impl.queue.clear();
}

bool RakPeerInterface::IsActive() const { return m_Impl->running.load(); }

bool RakPeerInterface::Connect(const char* host, unsigned short port, const char* password, int passwordLength,
                               unsigned int attempts, unsigned int intervalMs)
{
    Impl& impl = *m_Impl;
    std::lock_guard<std::recursive_mutex> lock(impl.mutex);
    uint32_t address = 0;
    if (!impl.running.load() || passwordLength < 0 || passwordLength > static_cast<int>(kMaximumPasswordLength) ||
        (passwordLength > 0 && password == nullptr) || port == 0 || !Resolve(host, address))
        return false;
    const SystemAddress target(address, port);
    if (Connection* existing = impl.Find(target))
    {
        impl.QueueId(ID_ALREADY_CONNECTED, impl.AddressOf(*existing), existing->guid);
        return true;
    }
    for (const Attempt& attempt : impl.attempts)
        if (attempt.address == target)
            return false;
    Attempt attempt;
    attempt.address = target;
    attempt.password.assign(password != nullptr ? password : "", static_cast<size_t>(passwordLength));
    attempt.attemptsLeft = attempts > 0 ? attempts : 1;
    attempt.intervalMs = intervalMs > 0 ? intervalMs : 1;
    attempt.next = 0;
    attempt.nonce = static_cast<uint32_t>(RandomWord());
    impl.attempts.push_back(attempt);
    return true;
}

void RakPeerInterface::CloseConnection(const SystemAddress& target, bool sendNotification, unsigned char, PacketPriority)
{
    Impl& impl = *m_Impl;
    std::lock_guard<std::recursive_mutex> lock(impl.mutex);
    impl.attempts.erase(std::remove_if(impl.attempts.begin(), impl.attempts.end(),
                                       [&](const Attempt& a) { return a.address == target; }),
                        impl.attempts.end());
    Connection* connection = impl.Find(target);
    if (connection == nullptr)
        return;
    if (sendNotification)
        impl.SendClose(*connection);
    impl.Drop(*connection, 0);
}

bool RakPeerInterface::IsConnected(const SystemAddress& address) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return m_Impl->Find(address) != nullptr;
}

unsigned short RakPeerInterface::NumberOfConnections() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return static_cast<unsigned short>(m_Impl->Count());
}

unsigned short RakPeerInterface::GetMaximumNumberOfPeers() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return static_cast<unsigned short>(m_Impl->maximumPeers);
}

std::vector<SystemAddress> RakPeerInterface::GetConnectionList() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    std::vector<SystemAddress> list;
    for (const auto& slot : m_Impl->slots)
        if (slot)
            list.push_back(m_Impl->AddressOf(*slot));
    return list;
}

RakNetGUID RakPeerInterface::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    const Connection* connection = m_Impl->Find(address);
    return connection != nullptr ? connection->guid : UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeerInterface::GetSystemAddressFromGuid(const RakNetGUID& guid) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    for (const auto& slot : m_Impl->slots)
        if (slot && slot->guid == guid)
            return m_Impl->AddressOf(*slot);
    return UNASSIGNED_SYSTEM_ADDRESS;
}

void RakPeerInterface::SetIncomingPassword(const char* password, int length)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    if (password == nullptr || length <= 0)
        m_Impl->incomingPassword.clear();
    else
        m_Impl->incomingPassword.assign(password, std::min<size_t>(static_cast<size_t>(length), kMaximumPasswordLength));
}

std::string RakPeerInterface::GetIncomingPassword() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return m_Impl->incomingPassword;
}

SystemAddress RakPeerInterface::GetInternalID() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    if (!m_Impl->running.load())
        return UNASSIGNED_SYSTEM_ADDRESS;
    const uint32_t address = m_Impl->boundAddress == htonl(INADDR_ANY) ? htonl(INADDR_LOOPBACK) : m_Impl->boundAddress;
    return SystemAddress(address, m_Impl->boundPort);
}

void RakPeerInterface::AttachPlugin(PluginInterface2* plugin)
{
    if (plugin == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
        if (std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin) != m_Impl->plugins.end())
            return;
        m_Impl->plugins.push_back(plugin);
        plugin->SetRakPeerInterface(this);
    }
    plugin->OnAttach();
}

void RakPeerInterface::DetachPlugin(PluginInterface2* plugin)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
        auto found = std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin);
        if (found == m_Impl->plugins.end())
            return;
        m_Impl->plugins.erase(found);
    }
    plugin->OnDetach();
    plugin->SetRakPeerInterface(nullptr);
}

bool RakPeerInterface::Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                            char channel, const SystemAddress& target, bool broadcast)
{
    if (stream == nullptr)
        return false;
    return Send(reinterpret_cast<const char*>(stream->GetData()), static_cast<int>(stream->GetNumberOfBytesUsed()),
                priority, reliability, channel, target, broadcast);
}

bool RakPeerInterface::Send(const char* data, int length, PacketPriority, PacketReliability reliability, char channel,
                            const SystemAddress& target, bool broadcast)
{
    Impl& impl = *m_Impl;
    std::lock_guard<std::recursive_mutex> lock(impl.mutex);
    if (!impl.running.load() || data == nullptr || length <= 0 || reliability < UNRELIABLE || reliability > RELIABLE_ORDERED)
        return false;
    const unsigned char ch = static_cast<unsigned char>(channel) % kChannelCount;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    const size_t size = static_cast<size_t>(length);
    // A message larger than a receiver reassembles is refused here, before
    // any of it goes out, so no receiver takes part of it.
    auto fits = [&](const Connection& connection)
    {
        if (size <= connection.peerLargestMessage)
            return true;
        impl.sendError = "Message of " + std::to_string(size) + " bytes to " + connection.address.ToString() +
                         " refused: that system accepts messages of at most " +
                         std::to_string(connection.peerLargestMessage) + " bytes";
        return false;
    };
    if (!broadcast)
    {
        Connection* connection = impl.Find(target);
        if (connection == nullptr || !fits(*connection))
            return false;
        impl.SendMessage(*connection, reliability, ch, bytes, size);
        return true;
    }
    for (const auto& slot : impl.slots)
        if (slot && slot->address != target && !fits(*slot))
            return false;
    bool any = false;
    for (auto& slot : impl.slots)
        if (slot && slot->address != target)
        {
            impl.SendMessage(*slot, reliability, ch, bytes, size);
            any = true;
        }
    return any || impl.Count() > 0;
}

std::string RakPeerInterface::GetLastSendError() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return m_Impl->sendError;
}

size_t RakPeerInterface::GetMaximumMessageLength() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return m_Impl->LargestMessage();
}

Packet* RakPeerInterface::Receive(bool runCalls)
{
    Impl& impl = *m_Impl;
    std::vector<PluginInterface2*> plugins;
    {
        std::lock_guard<std::recursive_mutex> lock(impl.mutex);
        plugins = impl.plugins;
    }
    for (PluginInterface2* plugin : plugins)
        plugin->Update();
    for (;;)
    {
        Packet* packet = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(impl.mutex);
            if (impl.queue.empty())
                return nullptr;
            packet = impl.queue.front();
            impl.queue.pop_front();
            plugins = impl.plugins;
        }
        bool consumed = false;
        for (PluginInterface2* plugin : plugins)
            if (plugin->OnReceive(packet) == RR_STOP_PROCESSING_AND_DEALLOCATE)
            {
                consumed = true;
                break;
            }
        if (!consumed && runCalls && packet->length > 0 && packet->data[0] == ID_RPC)
        {
            HandleRPCPacket(reinterpret_cast<const char*>(packet->data), static_cast<int>(packet->length),
                            packet->systemAddress);
            consumed = true;
        }
        if (!consumed)
            return packet;
        DeallocatePacket(packet);
    }
}

void RakPeerInterface::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

void RakPeerInterface::RegisterAsRemoteProcedureCall(const char* name, RPCFunction function)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    if (name != nullptr && function != nullptr)
        m_Impl->calls[name] = function;
}

void RakPeerInterface::UnregisterAsRemoteProcedureCall(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    if (name != nullptr)
        m_Impl->calls.erase(name);
}

bool RakPeerInterface::RPC(const char* name, const char* data, unsigned int bitLength, PacketPriority priority,
                           PacketReliability reliability, char channel, const SystemAddress& target, bool broadcast,
                           const Time* timestamp, unsigned char relayByte, const SystemAddress& relayTarget)
{
    if (name == nullptr || std::strlen(name) > 255 || (bitLength > 0 && data == nullptr))
        return false;
    BitStream call;
    if (relayByte != 0)
    {
        call.Write<uint8_t>(relayByte);
        call.WriteAddress(relayTarget);
    }
    call.Write<uint8_t>(ID_RPC);
    call.Write<uint8_t>(timestamp != nullptr ? 1 : 0);
    if (timestamp != nullptr)
        call.Write<uint64_t>(*timestamp);
    call.WriteString(name, 255);
    call.Write<uint32_t>(bitLength);
    call.WriteBytes(data, (bitLength + 7) / 8);
    return Send(&call, priority, reliability, channel, target, broadcast);
}

const char* RakPeerInterface::HandleRPCPacket(const char* data, int length, const SystemAddress& sender)
{
    Impl& impl = *m_Impl;
    if (data == nullptr || length <= 0)
    {
        impl.rpcError = "Malformed remote procedure call packet";
        return impl.rpcError.c_str();
    }
    BitStream in(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned int>(length), false);
    uint8_t id = 0, flags = 0;
    uint64_t timestamp = 0;
    std::string name;
    uint32_t bits = 0;
    if (!in.Read(id) || id != ID_RPC || !in.Read(flags) || flags > 1 || (flags == 1 && !in.Read(timestamp)) ||
        !in.ReadString(name, 255) || !in.Read(bits) || in.GetNumberOfUnreadBits() / 8 < (static_cast<uint64_t>(bits) + 7) / 8)
    {
        impl.rpcError = "Malformed remote procedure call packet";
        return impl.rpcError.c_str();
    }
    RPCFunction function = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(impl.mutex);
        auto found = impl.calls.find(name);
        if (found != impl.calls.end())
            function = found->second;
    }
    if (function == nullptr)
    {
        impl.rpcError = "Remote procedure call " + name + " is not registered";
        return impl.rpcError.c_str();
    }
    std::vector<unsigned char> bytes((bits + 7) / 8);
    in.ReadBytes(bytes.data(), static_cast<unsigned int>(bytes.size()));
    RPCParameters parameters;
    parameters.input = bytes.empty() ? nullptr : bytes.data();
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.remoteTimestamp = timestamp;
    parameters.functionName = name.c_str();
    parameters.recipient = this;
    function(&parameters);
    return nullptr;
}

bool RakPeerInterface::Ping(const char* host, unsigned short port, bool)
{
    Impl& impl = *m_Impl;
    std::lock_guard<std::recursive_mutex> lock(impl.mutex);
    uint32_t address = 0;
    if (!impl.running.load() || !Resolve(host, address))
        return false;
    Writer ping;
    ping.U8(kPing);
    ping.U64(GetTime());
    impl.SendDatagram(ping.bytes, SystemAddress(address, port));
    return true;
}

bool RakPeerInterface::SendRaw(const unsigned char* data, size_t length, const SystemAddress& target)
{
    Impl& impl = *m_Impl;
    std::lock_guard<std::recursive_mutex> lock(impl.mutex);
    if (!impl.running.load() || data == nullptr || length == 0 || length > kMaximumDatagram)
        return false;
    impl.SendDatagram(std::vector<unsigned char>(data, data + length), target);
    return true;
}

void RakPeerInterface::SetRawIntercept(std::function<bool(const unsigned char*, size_t, const SystemAddress&)> intercept)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    m_Impl->intercept = std::move(intercept);
}

void RakPeerInterface::SetConnectionParameters(const ConnectionParameters& parameters)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    m_Impl->parameters = parameters;
}

ConnectionParameters RakPeerInterface::GetConnectionParameters() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return m_Impl->parameters;
}

void RakPeerInterface::SetOutgoingDropHook(std::function<bool(const unsigned char*, size_t)> hook)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    m_Impl->dropHook = std::move(hook);
}

void RakPeerInterface::InjectPacket(const unsigned char* data, size_t length, const SystemAddress& sender, RakNetGUID guid)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    m_Impl->Queue(data, length, sender, guid);
}

void RakPeerInterface::ProcessDatagram(const unsigned char* data, size_t length, const SystemAddress& from)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    m_Impl->Process(data, length, from);
    m_Impl->FlushAllAcks();
}

bool RakPeerInterface::GetConnectionToken(const SystemAddress& address, uint32_t& token) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    const Connection* connection = m_Impl->Find(address);
    if (connection == nullptr)
        return false;
    token = connection->token;
    return true;
}

size_t RakPeerInterface::QueuedPacketCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return m_Impl->queue.size();
}
} // namespace RakNet
