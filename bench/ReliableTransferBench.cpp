// 100 MB over loopback: reliable ordered messages through the kit's peer
// (the send window, acknowledgements and reassembly included), beside a
// plain UDP send loop of the same bytes in datagrams of the kit's payload
// size as the baseline. The baseline has no acknowledgements and loses
// what the receiver cannot keep up with; its counter tells how much arrived.
#include "platform/raknet/RakPeer.h"
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const size_t kTransferBytes = 100u << 20;

struct Pair
{
    RakNet::RakPeerInterface* server = RakNet::RakPeer::GetInstance();
    RakNet::RakPeerInterface* client = RakNet::RakPeer::GetInstance();
    bool ok = false;

    Pair()
    {
        if (!server->Startup(2, 1, 0, "127.0.0.1") || !client->Startup(2, 1, 0, "127.0.0.1"))
            return;
        client->Connect("127.0.0.1", server->GetInternalID().port, "", 0, 10, 100);
        bool accepted = false, incoming = false;
        const RakNet::Time end = RakNet::GetTime() + 5000;
        while (!(accepted && incoming) && RakNet::GetTime() < end)
        {
            if (RakNet::Packet* p = client->Receive())
            {
                accepted = accepted || p->data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED;
                client->DeallocatePacket(p);
            }
            if (RakNet::Packet* p = server->Receive())
            {
                incoming = incoming || p->data[0] == RakNet::ID_NEW_INCOMING_CONNECTION;
                server->DeallocatePacket(p);
            }
            RakNet::RakSleep(1);
        }
        ok = accepted && incoming;
    }
    ~Pair()
    {
        RakNet::RakPeer::DestroyInstance(client);
        RakNet::RakPeer::DestroyInstance(server);
    }
};

void BM_ReliableOrderedTransfer(benchmark::State& state)
{
    const size_t messageSize = static_cast<size_t>(state.range(0));
    const size_t count = kTransferBytes / messageSize;
    Pair pair;
    if (!pair.ok)
    {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::string message(messageSize, 'q');
    message[0] = static_cast<char>(RakNet::ID_USER_PACKET_ENUM);
    const RakNet::SystemAddress to = pair.server->GetInternalID();
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
            pair.client->Send(message.data(), static_cast<int>(messageSize), RakNet::HIGH_PRIORITY,
                              RakNet::RELIABLE_ORDERED, 0, to, false);
        size_t received = 0;
        const RakNet::Time end = RakNet::GetTime() + 120000;
        while (received < count && RakNet::GetTime() < end)
        {
            RakNet::Packet* packet = pair.server->Receive();
            if (packet == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            if (packet->data[0] == RakNet::ID_USER_PACKET_ENUM && packet->length == messageSize)
                ++received;
            else if (packet->data[0] == RakNet::ID_CONNECTION_LOST)
                break;
            pair.server->DeallocatePacket(packet);
        }
        if (received < count)
        {
            state.SkipWithError("not every message arrived");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * messageSize));
}
BENCHMARK(BM_ReliableOrderedTransfer)->Arg(1000)->Arg(1 << 20)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int BoundSocket(sockaddr_in& address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int bufferBytes = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes));
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

void BM_PlainUdpSendLoop(benchmark::State& state)
{
    const size_t datagramSize = RakNet::RakPeerInterface::kMaximumPayload;
    const size_t count = kTransferBytes / datagramSize;
    sockaddr_in to{}, from{};
    const int receiver = BoundSocket(to);
    const int sender = BoundSocket(from);
    std::atomic<bool> stop{false};
    std::atomic<size_t> receivedBytes{0};
    std::thread drain([&]
                      {
                          std::vector<char> buffer(2048);
                          while (!stop.load())
                          {
                              pollfd wait{receiver, POLLIN, 0};
                              if (::poll(&wait, 1, 10) <= 0)
                                  continue;
                              const ssize_t got = ::recv(receiver, buffer.data(), buffer.size(), MSG_DONTWAIT);
                              if (got > 0)
                                  receivedBytes += static_cast<size_t>(got);
                          }
                      });
    std::vector<char> datagram(datagramSize, 'q');
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i)
            ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    RakNet::RakSleep(50);
    stop = true;
    drain.join();
    ::close(sender);
    ::close(receiver);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * datagramSize));
    state.counters["arrived_percent"] =
        100.0 * static_cast<double>(receivedBytes.load()) / static_cast<double>(state.iterations() * count * datagramSize);
}
BENCHMARK(BM_PlainUdpSendLoop)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
