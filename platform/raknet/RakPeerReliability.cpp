// The reliability layer: numbered frames, splitting a message into parts,
// the send window and resending, acknowledgements, ordered and sequenced
// delivery, and reassembling split messages within their budget.
#include "platform/raknet/RakPeerInternal.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace RakNet
{
void RakPeerInterface::Impl::SendFrames(Connection& connection, const Writer& frames)
{
    Writer datagram;
    datagram.U8(kData);
    datagram.U32(connection.token);
    datagram.Bytes(frames.bytes.data(), frames.bytes.size());
    connection.lastSend = GetTime();
    SendDatagram(datagram.bytes, connection.address);
}

// One message to a connection, split when it does not fit a datagram.
void RakPeerInterface::Impl::SendMessage(Connection& connection, PacketReliability reliability, unsigned char channel,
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
    const bool reliable = reliability == RELIABLE || reliability == RELIABLE_ORDERED;
    const uint32_t message = reliable ? connection.nextMessage++ : 0;
    for (uint32_t index = 0; index < count; ++index)
    {
        const size_t offset = static_cast<size_t>(index) * kMaximumPayload;
        const size_t partLength = std::min<size_t>(kMaximumPayload, length - offset);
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
            queued.message = message;
            queued.orderedChannel = reliability == RELIABLE_ORDERED ? channel : -1;
            queued.order = order;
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
void RakPeerInterface::Impl::Pump(Connection& connection)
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
        outgoing.message = next.message;
        outgoing.orderedChannel = next.orderedChannel;
        outgoing.order = next.order;
        if (next.splitPart)
            ++connection.splitPartsInFlight;
        const uint32_t number = next.number;
        connection.sendQueue.pop_front();
        connection.lastSend = now;
        widestSendWindow = std::max(widestSendWindow, number - connection.unacked.begin()->first + 1);
        SendDatagram(outgoing.datagram, connection.address);
    }
}

void RakPeerInterface::Impl::Acknowledged(Connection& connection, uint32_t number)
{
    auto found = connection.unacked.find(number);
    if (found == connection.unacked.end())
        return;
    if (found->second.splitPart)
        --connection.splitPartsInFlight;
    connection.unacked.erase(found);
}

void RakPeerInterface::Impl::Deliver(Connection& connection, unsigned char reliability, unsigned char channel, uint32_t order,
                                     std::vector<unsigned char> payload)
{
    // Also while the connection closes: its messages were taken and
    // acknowledged, so the other side counts them as delivered.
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

RakPeerInterface::Impl::Arrival RakPeerInterface::Impl::Classify(const Connection& connection, uint32_t number) const
{
    if (static_cast<int32_t>(number - connection.receiveBase) < 0)
        return Arrival::Again;
    if (number - connection.receiveBase >= kReceiveWindow)
        return Arrival::Outside;
    return connection.seenAbove.count(number) != 0 ? Arrival::Again : Arrival::First;
}

void RakPeerInterface::Impl::MarkTaken(Connection& connection, uint32_t number)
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
bool RakPeerInterface::Impl::CanTake(const Connection& connection, bool reliable, unsigned char reliability, unsigned char channel,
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
bool RakPeerInterface::Impl::ReadFrames(Connection& connection, Reader& in)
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
            if (FinishCloseWhenDelivered(connection))
                return false;
        }
        else if (kind == kFrameKeepAlive)
        {
        }
        else if (kind == kFrameDelivered)
        {
            ReadDelivered(connection, in);
            if (!in.ok)
                return true;
            Pump(connection);
            if (FinishCloseWhenDelivered(connection))
                return false;
        }
        else if (kind == kFrameClose)
        {
            // A clean end only when everything sent to the other side
            // arrived; else it is a lost connection and the report counts
            // what did not.
            if (in.Left() > 0)
                ReadDelivered(connection, in);
            if (AllDelivered(connection))
                Drop(connection, ID_DISCONNECTION_NOTIFICATION);
            else
                EndWithLoss(connection, "was closed by the other side", ID_CONNECTION_LOST, true);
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
void RakPeerInterface::Impl::FlushAllAcks()
{
    for (auto& slot : slots)
        if (slot && !slot->pendingAcks.empty())
            FlushAcks(*slot);
}

void RakPeerInterface::Impl::FlushAcks(Connection& connection)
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
        at += count;
        // The last datagram also tells how far each ordered channel was
        // handed out, so that an ordered message whose acknowledgement is
        // lost still counts as delivered. (It goes last: a reader that does
        // not know the frame stops there.)
        if (at >= connection.pendingAcks.size())
        {
            frame.U8(kFrameDelivered);
            WriteDelivered(frame, connection, 0);
        }
        SendFrames(connection, frame);
    }
    connection.pendingAcks.clear();
}
} // namespace RakNet
