// Connections: the request and reply of the handshake with their tokens and
// the largest message each side reassembles, adding a connection to a free
// slot, and closing or dropping one.
#include "platform/raknet/RakPeerInternal.h"
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace RakNet
{
// Handshakes end with the largest message this peer reassembles, so
// that the other side refuses a larger one at send.
void RakPeerInterface::Impl::SendReply(unsigned char result, const SystemAddress& to, uint32_t nonce, uint32_t token)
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

size_t RakPeerInterface::Impl::ReadLargestMessage(Reader& in)
{
    if (in.Left() < 4)
        return DefaultLargestMessage();
    return std::max<size_t>(in.U32(), kMaximumPayload);
}

void RakPeerInterface::Impl::HandleRequest(Reader& in, const SystemAddress& from)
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
    // The slots kept for the replies of this peer's own attempts are not
    // given away: their other sides already hold the connections.
    if (SlotsToGive() == 0)
    {
        SendReply(ID_NO_FREE_INCOMING_CONNECTIONS, from, nonce, 0);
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

void RakPeerInterface::Impl::HandleReply(Reader& in, const SystemAddress& from)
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
            // (A slot is kept for every attempt that sent its request, so
            // this does not happen.) The other side took the connection:
            // it is told at once that it ends, so it never holds one that
            // this side never took.
            Connection refused;
            refused.address = from;
            refused.token = token;
            SendClose(refused);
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

Connection* RakPeerInterface::Impl::Add(const SystemAddress& address, RakNetGUID guid, uint32_t token, uint32_t nonce,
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

void RakPeerInterface::Impl::SendClose(Connection& connection)
{
    Writer frame;
    frame.U8(kFrameClose);
    // What this side took goes with the close: acknowledgements sent before
    // may still be on their way (or lost) when the close arrives. A reader
    // that knows only the kind byte ends the connection there all the same.
    WriteDelivered(frame, connection, 300);
    // Sent a few times: it is not acknowledged.
    for (int i = 0; i < 3; ++i)
        SendFrames(connection, frame);
}

void RakPeerInterface::Impl::WriteDelivered(Writer& out, const Connection& connection, size_t maximumSeen)
{
    out.U32(connection.receiveBase);
    const size_t seen = std::min(connection.seenAbove.size(), maximumSeen);
    out.U16(static_cast<uint16_t>(seen));
    auto number = connection.seenAbove.begin();
    for (size_t i = 0; i < seen; ++i, ++number)
        out.U32(*number);
    unsigned char channels = 0;
    for (uint32_t expected : connection.orderExpected)
        channels += expected != 0 ? 1 : 0;
    out.U8(channels);
    for (unsigned int channel = 0; channel < kChannelCount; ++channel)
        if (connection.orderExpected[channel] != 0)
        {
            out.U8(static_cast<unsigned char>(channel));
            out.U32(connection.orderExpected[channel]);
        }
}

void RakPeerInterface::Impl::ReadDelivered(Connection& connection, Reader& in)
{
    const uint32_t base = in.U32();
    const uint16_t seenCount = in.U16();
    if (!in.Need(static_cast<size_t>(seenCount) * 4))
        return;
    std::set<uint32_t> seen;
    for (uint16_t i = 0; i < seenCount; ++i)
        seen.insert(in.U32());
    const unsigned char channels = in.U8();
    if (!in.Need(static_cast<size_t>(channels) * 5))
        return;
    for (unsigned char i = 0; i < channels; ++i)
    {
        const unsigned char channel = in.U8();
        const uint32_t delivered = in.U32();
        // Never more than was sent, and never back.
        if (channel >= kChannelCount ||
            delivered - connection.orderDelivered[channel] > connection.orderSend[channel] - connection.orderDelivered[channel])
            continue;
        connection.orderDelivered[channel] = delivered;
    }
    std::vector<uint32_t> taken;
    for (const auto& [number, outgoing] : connection.unacked)
    {
        const bool below = static_cast<int32_t>(number - base) < 0;
        const bool handedOut = outgoing.orderedChannel >= 0 &&
                               static_cast<int32_t>(outgoing.order - connection.orderDelivered[outgoing.orderedChannel]) < 0;
        if (below || handedOut || seen.count(number) != 0)
            taken.push_back(number);
    }
    for (uint32_t number : taken)
        Acknowledged(connection, number);
}

void RakPeerInterface::Impl::EndWithLoss(Connection& connection, const char* why, unsigned char notification,
                                         bool closedByTheOtherSide)
{
    if (const size_t undelivered = Undelivered(connection); undelivered > 0)
        ReportUndelivered(connection, why, undelivered, closedByTheOtherSide);
    Drop(connection, notification);
}

void RakPeerInterface::Impl::Drop(Connection& connection, unsigned char notification)
{
    const SystemAddress address = AddressOf(connection);
    const RakNetGUID guid = connection.guid;
    const bool closing = connection.closing;
    for (auto& slot : slots)
        if (slot.get() == &connection)
            slot.reset();
    if (notification != 0 && !closing)
        QueueId(notification, address, guid);
}

void RakPeerInterface::Impl::BeginClose(Connection& connection)
{
    if (connection.closing)
        return;
    connection.closing = true;
    connection.closeBy = GetTime() + parameters.timeoutMs;
    FinishCloseWhenDelivered(connection);
}

bool RakPeerInterface::Impl::FinishCloseWhenDelivered(Connection& connection)
{
    if (!connection.closing || !AllDelivered(connection))
        return false;
    EndClose(connection);
    return true;
}

size_t RakPeerInterface::Impl::Undelivered(const Connection& connection)
{
    // Unordered messages by their number; ordered ones by how far back the
    // first pending one of their channel was sent.
    std::set<uint32_t> messages;
    uint32_t orderedBehind[kChannelCount] = {};
    auto count = [&](uint32_t message, int channel, uint32_t order)
    {
        if (channel < 0)
            messages.insert(message);
        else
            orderedBehind[channel] = std::max(orderedBehind[channel], connection.orderSend[channel] - order);
    };
    for (const auto& [number, outgoing] : connection.unacked)
        count(outgoing.message, outgoing.orderedChannel, outgoing.order);
    for (const Queued& queued : connection.sendQueue)
        count(queued.message, queued.orderedChannel, queued.order);
    size_t total = messages.size();
    for (uint32_t behind : orderedBehind)
        total += behind;
    return total;
}

void RakPeerInterface::Impl::EndUndelivered(Connection& connection, const char* why)
{
    const size_t undelivered = Undelivered(connection);
    if (undelivered == 0)
    {
        EndClose(connection);
        return;
    }
    ReportUndelivered(connection, why, undelivered);
    Drop(connection, 0);
}

void RakPeerInterface::Impl::ReportUndelivered(const Connection& connection, const char* why, size_t undelivered,
                                               bool closedByTheOtherSide)
{
    reports.push_back("The connection to " + connection.address.ToString() + " " + why + " with " +
                      std::to_string(undelivered) + (undelivered == 1 ? " message" : " messages") +
                      " sent to it not delivered (not acknowledged by the other side); " +
                      (closedByTheOtherSide ? "the other side ended the connection before they arrived"
                                            : "it ends without its close, so the other side loses the connection"));
}

void RakPeerInterface::Impl::FlushReports()
{
    std::vector<std::string> lines;
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (reports.empty())
            return;
        lines.swap(reports);
        sink = reportSink;
    }
    if (sink)
        for (const std::string& line : lines)
            sink(line);
}

void RakPeerInterface::Impl::EndClose(Connection& connection)
{
    // The acknowledgements owed go first, so that the other side does not
    // send again what it will never hear back about.
    FlushAcks(connection);
    SendClose(connection);
    Drop(connection, 0);
}
} // namespace RakNet
