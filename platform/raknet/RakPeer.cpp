// The UDP peer's public calls (RakPeer.h): start-up and shut-down, connecting,
// the connection table, sending, receiving, plug-ins, named remote procedure
// calls and the raw and test hooks. The handshake, the reliability layer and
// the socket I/O are in RakPeerHandshake.cpp, RakPeerReliability.cpp and
// RakPeerSocket.cpp.
#include "platform/raknet/RakPeerInternal.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace RakNet
{
Connection* RakPeerInterface::Impl::Find(const SystemAddress& address) const
{
    for (const auto& slot : slots)
        if (slot && slot->address == address)
            return slot.get();
    return nullptr;
}

Connection* RakPeerInterface::Impl::FindOpen(const SystemAddress& address) const
{
    Connection* connection = Find(address);
    return connection != nullptr && !connection->closing ? connection : nullptr;
}

unsigned int RakPeerInterface::Impl::Count() const
{
    unsigned int count = 0;
    for (const auto& slot : slots)
        if (slot && !slot->closing)
            ++count;
    return count;
}

unsigned int RakPeerInterface::Impl::SlotsToGive() const
{
    unsigned int empty = 0;
    for (const auto& slot : slots)
        if (!slot)
            ++empty;
    unsigned int kept = 0;
    for (const Attempt& attempt : attempts)
        if (attempt.requested)
            ++kept;
    return empty > kept ? empty - kept : 0;
}

bool RakPeerInterface::Impl::AnyClosing() const
{
    for (const auto& slot : slots)
        if (slot && slot->closing)
            return true;
    return false;
}

SystemAddress RakPeerInterface::Impl::AddressOf(const Connection& connection) const
{
    SystemAddress address = connection.address;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].get() == &connection)
            address.systemIndex = static_cast<uint16_t>(i);
    return address;
}

void RakPeerInterface::Impl::Queue(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid)
{
    queue.push_back(MakePacket(data, length, from, guid));
}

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
    impl.widestSendWindow = 0;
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
                pending = pending || (slot && !Impl::AllDelivered(*slot));
            if (!pending)
                break;
        }
        RakSleep(1);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(impl.mutex);
        if (!impl.running.load())
            return;
        // Only a connection that delivered everything is told of the end:
        // one that did not loses the connection, and the report says what
        // was not delivered.
        if (blockMs > 0)
            for (auto& slot : impl.slots)
                if (slot)
                {
                    if (Impl::AllDelivered(*slot))
                        impl.SendClose(*slot);
                    else
                        impl.EndUndelivered(*slot, "was shut down");
                }
        // Without time to block every connection ends at once, as asked;
        // what it had not delivered is still told, never dropped unsaid.
        if (blockMs == 0)
            for (const auto& slot : impl.slots)
                if (slot && !Impl::AllDelivered(*slot))
                    if (const size_t undelivered = Impl::Undelivered(*slot); undelivered > 0)
                        impl.ReportUndelivered(*slot, "was shut down without waiting", undelivered);
        impl.running = false;
    }
    if (impl.thread.joinable())
        impl.thread.join();
    {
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
    impl.FlushReports();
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
    if (Connection* existing = impl.FindOpen(target))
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
        impl.BeginClose(*connection);
    else
        impl.EndWithLoss(*connection, "was closed without notification", 0);
}

bool RakPeerInterface::IsConnected(const SystemAddress& address) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return m_Impl->FindOpen(address) != nullptr;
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
        if (slot && !slot->closing)
            list.push_back(m_Impl->AddressOf(*slot));
    return list;
}

RakNetGUID RakPeerInterface::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    const Connection* connection = m_Impl->FindOpen(address);
    return connection != nullptr ? connection->guid : UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeerInterface::GetSystemAddressFromGuid(const RakNetGUID& guid) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    for (const auto& slot : m_Impl->slots)
        if (slot && !slot->closing && slot->guid == guid)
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
        Connection* connection = impl.FindOpen(target);
        if (connection == nullptr || !fits(*connection))
            return false;
        impl.SendMessage(*connection, reliability, ch, bytes, size);
        return true;
    }
    for (const auto& slot : impl.slots)
        if (slot && !slot->closing && slot->address != target && !fits(*slot))
            return false;
    bool any = false;
    for (auto& slot : impl.slots)
        if (slot && !slot->closing && slot->address != target)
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
    impl.FlushReports();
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

void RakPeerInterface::SetReportSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    m_Impl->reportSink = std::move(sink);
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

unsigned int RakPeerInterface::GetWidestSendWindow() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    return m_Impl->widestSendWindow;
}
} // namespace RakNet
