// Socket I/O: sending datagrams (through the drop hook of the tests), the
// network thread that reads the socket, and sorting each datagram to the
// handshake, the pings or its connection's frames.
#include "platform/raknet/RakPeerInternal.h"
#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace RakNet
{
void RakPeerInterface::Impl::SendDatagram(const std::vector<unsigned char>& bytes, const SystemAddress& to)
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

void RakPeerInterface::Impl::Process(const unsigned char* data, size_t length, const SystemAddress& from)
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

void RakPeerInterface::Impl::Service()
{
    const Time now = GetTime();
    for (auto it = attempts.begin(); it != attempts.end();)
    {
        // An attempt to a system whose connection is still closing waits
        // for the close, without spending its attempts: the other side
        // would answer that it is still connected.
        const Connection* existing = Find(it->address);
        if (now < it->next || (existing != nullptr && existing->closing))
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
        // The first request goes out only with a slot for the reply: the
        // other side takes the connection as it accepts. Without one, the
        // attempt waits (without spending its attempts) while a closing
        // connection or another attempt may give one up, else it is refused
        // here and the other side hears nothing.
        if (!it->requested && SlotsToGive() == 0)
        {
            const bool reserved = std::any_of(attempts.begin(), attempts.end(), [](const Attempt& a) { return a.requested; });
            if (AnyClosing() || reserved)
            {
                ++it;
                continue;
            }
            QueueId(ID_NO_FREE_INCOMING_CONNECTIONS, it->address, UNASSIGNED_RAKNET_GUID);
            it = attempts.erase(it);
            continue;
        }
        it->requested = true;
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
        // A close that runs out of time, or a closing connection that is
        // lost, has messages left that were not delivered: it ends without
        // its close frames.
        if (connection.closing && now >= connection.closeBy)
        {
            EndUndelivered(connection, "closed with notification ran out of its time-out");
            continue;
        }
        if (now - connection.lastReceive > parameters.timeoutMs)
        {
            if (connection.closing)
                EndUndelivered(connection, "closed with notification fell silent");
            else
                EndWithLoss(connection, "fell silent", ID_CONNECTION_LOST);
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
            if (connection.closing)
                EndUndelivered(connection, "closed with notification was lost");
            else
                EndWithLoss(connection, "was lost", ID_CONNECTION_LOST);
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

void RakPeerInterface::Impl::Run()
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
} // namespace RakNet
