// Reliable delivery at the kit's limits over loopback: messages up to the
// largest a receiver reassembles arrive whole and in order, larger ones are
// refused at send without stalling their channel, back-to-back split
// messages and long bursts are paced by the send window and arrive once
// each, a frame the receiver cannot take is never acknowledged, and a close
// with notification delivers what was sent before it (or, when it cannot,
// ends as a lost connection and reports what was not delivered).
#include "PeerSupport.h"
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace RakNet;
using namespace raknettest;

// A user message: its identifier, a big-endian index, then bytes that
// depend on both, so a part out of place shows.
std::string Message(uint32_t index, size_t size)
{
    std::string bytes(size, '\0');
    bytes[0] = static_cast<char>(ID_USER_PACKET_ENUM);
    for (size_t i = 1; i < size; ++i)
        bytes[i] = static_cast<char>(i < 5 ? index >> (8 * (4 - i)) : i * 31 + index + i / 1200);
    return bytes;
}

uint32_t IndexOf(const std::string& bytes)
{
    uint32_t index = 0;
    for (size_t i = 1; i < 5 && i < bytes.size(); ++i)
        index = (index << 8) | static_cast<unsigned char>(bytes[i]);
    return index;
}

// Takes user messages until count have arrived or timeoutMs pass; fails
// the test on a lost connection.
std::vector<std::string> TakeUserMessages(RakPeerInterface& peer, size_t count, unsigned int timeoutMs)
{
    std::vector<std::string> got;
    WaitFor(peer,
            [&](const Received& r)
            {
                EXPECT_NE(r.Id(), ID_CONNECTION_LOST);
                if (r.Id() == ID_CONNECTION_LOST)
                    return true;
                if (r.Id() == ID_USER_PACKET_ENUM)
                    got.push_back(r.bytes);
                return got.size() >= count;
            },
            nullptr, nullptr, timeoutMs);
    return got;
}

PeerPtr StartWith(const ConnectionParameters& parameters)
{
    PeerPtr peer(RakPeer::GetInstance());
    peer->SetConnectionParameters(parameters);
    if (!peer->Startup(4, 5, 0, "127.0.0.1"))
        return nullptr;
    return peer;
}

PeerPtr StartServer(size_t reassemblyBytes)
{
    ConnectionParameters parameters = ShortLimits();
    parameters.maximumReassemblyBytes = reassemblyBytes;
    return StartWith(parameters);
}

// Sends each message reliably ordered on channel 0; false when one is refused.
bool SendAll(RakPeerInterface& peer, const std::vector<std::string>& messages, const SystemAddress& to)
{
    for (const std::string& message : messages)
        if (!peer.Send(message.data(), static_cast<int>(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, to,
                       false))
            return false;
    return true;
}

// Takes packets until the connection's end (19 or 20) or timeoutMs pass:
// the user messages in their order of arrival, and the end's identifier
// (0 when none came). Between runs every 20 ms while it waits.
struct UntilTheEnd
{
    std::vector<std::string> messages;
    unsigned char end = 0;
};
UntilTheEnd TakeUntilTheEnd(RakPeerInterface& peer, unsigned int timeoutMs,
                            const std::function<void()>& between = nullptr)
{
    UntilTheEnd got;
    const Time end = GetTime() + timeoutMs;
    while (got.end == 0 && GetTime() < end)
    {
        if (between)
            between();
        Received last;
        if (WaitFor(peer,
                    [&](const Received& r)
                    {
                        if (r.Id() == ID_USER_PACKET_ENUM)
                            got.messages.push_back(r.bytes);
                        return r.Id() == ID_DISCONNECTION_NOTIFICATION || r.Id() == ID_CONNECTION_LOST;
                    },
                    &last, nullptr, 20))
            got.end = last.Id();
    }
    return got;
}

TEST(ReliableDeliveryTest, MessagesUpToTheReceiversLimitArriveWholeAndLargerAreRefusedAtSend)
{
    struct Case
    {
        const char* name;
        size_t reassemblyBytes;
        size_t largest; // what the receiver reassembles
    };
    const size_t defaultBudget = ConnectionParameters().maximumReassemblyBytes;
    const std::vector<Case> cases = {
        {"default budget", defaultBudget, 3495u * 1200u},
        {"small budget", 8 * 1200, 8 * 1200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PeerPtr server = StartServer(c.reassemblyBytes);
        PeerPtr client = StartPeer();
        ASSERT_TRUE(server && client);
        EXPECT_EQ(server->GetMaximumMessageLength(), c.largest);
        ASSERT_TRUE(Connect(*client, *server));
        const SystemAddress to = server->GetInternalID();
        // Every message on one ordered channel: the refused ones in between
        // must not hold back those after them.
        const std::vector<size_t> sizes = {c.largest, c.largest + 1, 5u << 20, 1000, c.largest - 1, c.largest + 1200, 5};
        std::vector<std::string> accepted;
        for (uint32_t i = 0; i < sizes.size(); ++i)
        {
            const std::string message = Message(i, sizes[i]);
            const bool fits = sizes[i] <= c.largest;
            EXPECT_EQ(client->Send(message.data(), static_cast<int>(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                   to, false),
                      fits)
                << sizes[i];
            if (fits)
                accepted.push_back(message);
            else
                EXPECT_NE(client->GetLastSendError().find("refused"), std::string::npos) << client->GetLastSendError();
        }
        const std::vector<std::string> got = TakeUserMessages(*server, accepted.size(), 20000);
        ASSERT_EQ(got.size(), accepted.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == accepted[i]) << "message " << i << " of " << got[i].size() << " bytes";
        EXPECT_TRUE(client->IsConnected(to));
    }
}

TEST(ReliableDeliveryTest, SplitMessagesBackToBackArriveWholeAndInOrder)
{
    struct Case
    {
        const char* name;
        int dropEvery; // 0: no datagram lost
    };
    const std::vector<Case> cases = {{"clean loopback", 0}, {"one datagram in 25 lost", 25}};
    const std::vector<size_t> sizes = {3000000, 2200000, 3u << 20, 3495u * 1200u, 2500000};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PeerPtr server = StartPeer();
        PeerPtr client = StartPeer();
        ASSERT_TRUE(server && client);
        ASSERT_TRUE(Connect(*client, *server));
        std::mutex mutex;
        int counter = 0;
        if (c.dropEvery > 0)
            client->SetOutgoingDropHook([&, every = c.dropEvery](const unsigned char*, size_t)
                                        {
                                            std::lock_guard<std::mutex> lock(mutex);
                                            return ++counter % every == 0;
                                        });
        std::vector<std::string> sent;
        for (uint32_t i = 0; i < sizes.size(); ++i)
        {
            sent.push_back(Message(i, sizes[i]));
            ASSERT_TRUE(client->Send(sent.back().data(), static_cast<int>(sent.back().size()), HIGH_PRIORITY,
                                     RELIABLE_ORDERED, 3, server->GetInternalID(), false));
        }
        const std::vector<std::string> got = TakeUserMessages(*server, sent.size(), 30000);
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == sent[i]) << "message " << i;
        client->SetOutgoingDropHook(nullptr);
    }
}

TEST(ReliableDeliveryTest, LongBurstIsPacedAndEveryMessageArrivesOnce)
{
    struct Case
    {
        PacketReliability reliability;
        uint32_t count;
    };
    const std::vector<Case> cases = {{RELIABLE_ORDERED, 100000}, {RELIABLE, 70000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reliability);
        PeerPtr server = StartPeer();
        PeerPtr client = StartPeer();
        ASSERT_TRUE(server && client);
        ASSERT_TRUE(Connect(*client, *server));
        for (uint32_t i = 0; i < c.count; ++i)
        {
            const std::string message = Message(i, 24);
            ASSERT_TRUE(client->Send(message.data(), static_cast<int>(message.size()), HIGH_PRIORITY, c.reliability, 0,
                                     server->GetInternalID(), false));
        }
        const std::vector<std::string> got = TakeUserMessages(*server, c.count, 60000);
        ASSERT_EQ(got.size(), c.count);
        std::set<uint32_t> seen;
        for (size_t i = 0; i < got.size(); ++i)
        {
            const uint32_t index = IndexOf(got[i]);
            EXPECT_TRUE(got[i] == Message(index, 24));
            EXPECT_TRUE(seen.insert(index).second) << "twice: " << index;
            if (c.reliability == RELIABLE_ORDERED && index != i)
            {
                ADD_FAILURE() << "message " << index << " arrived " << i << "th";
                break;
            }
        }
        EXPECT_TRUE(client->IsConnected(server->GetInternalID()));
    }
}

// Bytes of the transport's data datagrams, written by hand.
void Put32(std::vector<unsigned char>& bytes, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(v >> shift));
}

TEST(ReliableDeliveryTest, FrameTheReceiverCannotTakeIsNotAcknowledged)
{
    PeerPtr server = StartServer(8 * 1200);
    ASSERT_TRUE(server);
    std::mutex mutex;
    std::set<uint32_t> acked;
    server->SetOutgoingDropHook([&](const unsigned char* data, size_t length)
                                {
                                    if (length >= 8 && data[0] == 0xA2 && data[5] == 2)
                                    {
                                        std::lock_guard<std::mutex> lock(mutex);
                                        const size_t count = (data[6] << 8) | data[7];
                                        for (size_t i = 0; i < count && 8 + i * 4 + 4 <= length; ++i)
                                        {
                                            const unsigned char* n = data + 8 + i * 4;
                                            acked.insert((uint32_t(n[0]) << 24) | (n[1] << 16) | (n[2] << 8) | n[3]);
                                        }
                                    }
                                    return true;
                                });
    SystemAddress from;
    from.SetBinaryAddress("127.0.0.1");
    from.port = 9;
    const std::vector<unsigned char> request = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1, 0};
    server->ProcessDatagram(request.data(), request.size(), from);
    uint32_t token = 0;
    ASSERT_TRUE(server->GetConnectionToken(from, token));

    // One reliable part of a split message: number, split id, index, count.
    auto part = [&](uint32_t number, uint16_t splitId, uint32_t index, uint32_t count)
    {
        std::vector<unsigned char> bytes = {0xA2};
        Put32(bytes, token);
        bytes.insert(bytes.end(), {1, RELIABLE, 0});
        Put32(bytes, number);
        bytes.push_back(1);
        bytes.push_back(static_cast<unsigned char>(splitId >> 8));
        bytes.push_back(static_cast<unsigned char>(splitId));
        Put32(bytes, index);
        Put32(bytes, count);
        bytes.insert(bytes.end(), {0, 2, 0x80, 0x81});
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<unsigned char> datagram;
        uint32_t number;
        bool acknowledged;
    };
    const std::vector<Case> cases = {
        {"a split beyond the reassembly budget", part(0, 1, 0, 9), 0, false},
        {"a split the budget holds", part(1, 2, 0, 8), 1, true},
        {"a second split while the first fills the budget", part(2, 3, 0, 2), 2, false},
        {"a part that disagrees with its split's count", part(3, 2, 1, 7), 3, false},
        {"the same part again under a new number", part(4, 2, 0, 8), 4, false},
        {"a number far past the receive window", part(70000, 2, 1, 8), 70000, false},
        {"the next part of the split", part(5, 2, 1, 8), 5, true},
        {"an already acknowledged number again", part(1, 2, 0, 8), 1, true},
    };
    for (const Case& c : cases)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            acked.clear();
        }
        server->ProcessDatagram(c.datagram.data(), c.datagram.size(), from);
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(acked.count(c.number) == 1, c.acknowledged) << c.name;
    }
}

// A drop hook that loses the data datagrams that acknowledge.
bool DropAcknowledgements(const unsigned char* data, size_t length)
{
    return length > 5 && data[0] == 0xA2 && data[5] == 2;
}

// A close with notification first delivers every reliable message accepted
// before it, then the notification. Meanwhile the closing side no longer
// knows the connection: nothing more can be sent on it and a new connection
// to the same system waits for the close; what it still receives is handed
// out, since the other side counts it as delivered.
TEST(ReliableDeliveryTest, CloseWithNotificationDeliversWhatWasSentBeforeIt)
{
    // A long time-out, so that a slow machine finishes within the close's bound.
    ConnectionParameters parameters = ShortLimits();
    parameters.timeoutMs = 20000;
    PeerPtr server = StartWith(parameters);
    PeerPtr client = StartWith(parameters);
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(Connect(*client, *server));
    const SystemAddress to = server->GetInternalID();
    // The server's acknowledgements are held back until it has sent to the
    // closing side, so that the close cannot finish before.
    std::atomic<bool> hold{true};
    server->SetOutgoingDropHook([&hold](const unsigned char* data, size_t length)
                                { return hold.load() && DropAcknowledgements(data, length); });
    std::vector<std::string> sent = {Message(0, 3u << 20)};
    for (uint32_t i = 1; i <= 3000; ++i)
        sent.push_back(Message(i, 24 + i % 100));
    ASSERT_TRUE(SendAll(*client, sent, to));
    client->CloseConnection(to, true);

    EXPECT_FALSE(client->IsConnected(to));
    EXPECT_EQ(client->NumberOfConnections(), 0u);
    EXPECT_TRUE(client->GetConnectionList().empty());
    EXPECT_EQ(client->GetGuidFromSystemAddress(to), UNASSIGNED_RAKNET_GUID);
    const std::string late = Message(9999, 24);
    EXPECT_FALSE(SendAll(*client, {late}, to));
    // The server does not know yet; what it sends now is still handed out.
    ASSERT_TRUE(SendAll(*server, {late}, client->GetInternalID()));
    // A new connection to the same system starts once the close is done.
    ASSERT_TRUE(client->Connect("127.0.0.1", to.port, "", 0, 10, 100));
    hold = false;

    const UntilTheEnd got = TakeUntilTheEnd(*server, 30000);
    EXPECT_EQ(got.end, ID_DISCONNECTION_NOTIFICATION);
    ASSERT_EQ(got.messages.size(), sent.size());
    for (size_t i = 0; i < got.messages.size(); ++i)
        if (got.messages[i] != sent[i])
        {
            ADD_FAILURE() << "message " << i << " of " << sent[i].size() << " bytes arrived as message "
                          << IndexOf(got.messages[i]) << " of " << got.messages[i].size() << " bytes";
            break;
        }

    std::vector<Received> before;
    ASSERT_TRUE(WaitFor(*client, [](const Received& r) { return r.Id() == ID_CONNECTION_REQUEST_ACCEPTED; }, nullptr,
                        &before));
    ASSERT_EQ(before.size(), 1u) << "the closing side hands out what it received, and no packet of its end";
    EXPECT_EQ(before[0].bytes, late);
    EXPECT_TRUE(WaitForId(*server, ID_NEW_INCOMING_CONNECTION));
    EXPECT_TRUE(client->IsConnected(to));
    server->SetOutgoingDropHook(nullptr);
}

// The lines a peer's report sink got (it runs on the thread that calls
// Receive or Shutdown).
struct Reports
{
    std::vector<std::string> lines;
    void Attach(RakPeerInterface& peer)
    {
        peer.SetReportSink([this](const std::string& line) { lines.push_back(line); });
    }
    // The number of messages the one line says were not delivered; -1 when
    // there is not exactly one line or it names none.
    long Undelivered() const
    {
        if (lines.size() != 1)
            return -1;
        for (size_t with = lines[0].find(" with "); with != std::string::npos; with = lines[0].find(" with ", with + 1))
            if (std::isdigit(static_cast<unsigned char>(lines[0][with + 6])))
                return std::strtol(lines[0].c_str() + with + 6, nullptr, 10);
        return -1;
    }
};

// When the other side stops acknowledging but is still heard, the close
// ends at the connection's time-out. The closing side cannot know that its
// messages arrived: no close frames go, the other side loses the
// connection, and the closing side reports the messages not acknowledged.
TEST(ReliableDeliveryTest, CloseWithNotificationEndsWithinTheTimeOut)
{
    Reports reports; // outlives the peers, whose shut-down may report
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    reports.Attach(*client);
    ASSERT_TRUE(Connect(*client, *server));
    const SystemAddress to = server->GetInternalID();
    // The server's acknowledgements are lost; its keep-alives still arrive.
    server->SetOutgoingDropHook(DropAcknowledgements);
    std::vector<std::string> sent;
    for (uint32_t i = 0; i < 100; ++i)
        sent.push_back(Message(i, 24));
    ASSERT_TRUE(SendAll(*client, sent, to));
    const Time closed = GetTime();
    client->CloseConnection(to, true);
    uint32_t token = 0;
    EXPECT_TRUE(client->GetConnectionToken(to, token)) << "the close waits for its messages";
    EXPECT_FALSE(client->IsConnected(to));

    // Unreliable traffic from the server keeps the connection from falling
    // silent, so only the close's own bound can end it.
    const std::string chatter(1, static_cast<char>(ID_USER_PACKET_ENUM + 1));
    const SystemAddress from = client->GetInternalID();
    const UntilTheEnd got = TakeUntilTheEnd(*server, 10000,
                                            [&]
                                            {
                                                server->Send(chatter.data(), 1, HIGH_PRIORITY, UNRELIABLE, 0, from,
                                                             false);
                                            });
    EXPECT_EQ(got.end, ID_CONNECTION_LOST);
    EXPECT_GE(GetTime() - closed, ShortLimits().timeoutMs);
    EXPECT_EQ(got.messages, sent);
    EXPECT_FALSE(client->GetConnectionToken(to, token));
    // The chatter it still received is handed out, but no packet of its end.
    for (Packet* packet = client->Receive(); packet != nullptr; packet = client->Receive())
    {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->data), packet->length), chatter);
        client->DeallocatePacket(packet);
    }
    EXPECT_EQ(reports.Undelivered(), 100) << (reports.lines.empty() ? "no report" : reports.lines[0]);
    server->SetOutgoingDropHook(nullptr);
}

// Under a loss of one data datagram in ten each way: a close whose messages
// all arrive within the time-out ends with 19 and no report; one that runs
// out of time ends with 20, every message arrived at most once and in its
// channel's order, and the report counts at least those that did not.
TEST(ReliableDeliveryTest, CloseUnderLossEndsCleanOnlyWhenEverythingArrived)
{
    struct Case
    {
        const char* name;
        unsigned int timeoutMs;
        size_t large; // 1 MB messages on channel 0
        size_t small; // small messages, alternately on channels 0 and 1
        unsigned char end;
    };
    const Case cases[] = {
        {"everything arrives", 5000, 0, 200, ID_DISCONNECTION_NOTIFICATION},
        {"the time-out runs out", 300, 3, 20000, ID_CONNECTION_LOST},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectionParameters parameters = ShortLimits();
        parameters.timeoutMs = c.timeoutMs;
        Reports reports;
        PeerPtr server = StartWith(parameters);
        PeerPtr client = StartWith(parameters);
        ASSERT_TRUE(server && client);
        ASSERT_TRUE(Connect(*client, *server));
        reports.Attach(*client);
        std::atomic<unsigned int> clientCount{0}, serverCount{0};
        auto lose = [](std::atomic<unsigned int>& count)
        {
            return [&count](const unsigned char* data, size_t length)
            { return length > 0 && data[0] == 0xA2 && ++count % 10 == 0; };
        };
        client->SetOutgoingDropHook(lose(clientCount));
        server->SetOutgoingDropHook(lose(serverCount));
        const SystemAddress to = server->GetInternalID();
        std::vector<std::string> channels[2];
        uint32_t index = 0;
        for (size_t i = 0; i < c.large; ++i, ++index)
            channels[0].push_back(Message(index, 1u << 20));
        for (size_t i = 0; i < c.small; ++i, ++index)
            channels[i % 2].push_back(Message(index, 24 + i % 100));
        for (int channel = 0; channel < 2; ++channel)
            for (const std::string& message : channels[channel])
                ASSERT_TRUE(client->Send(message.data(), static_cast<int>(message.size()), HIGH_PRIORITY,
                                         RELIABLE_ORDERED, static_cast<char>(channel), to, false));
        const size_t sent = channels[0].size() + channels[1].size();
        client->CloseConnection(to, true);

        const UntilTheEnd got = TakeUntilTheEnd(*server, 30000);
        EXPECT_EQ(got.end, c.end);
        // What arrived is a beginning of each channel's messages.
        size_t at[2] = {0, 0};
        for (const std::string& message : got.messages)
        {
            const uint32_t which = IndexOf(message);
            const int channel = which < c.large ? 0 : int((which - c.large) % 2);
            ASSERT_LT(at[channel], channels[channel].size());
            ASSERT_EQ(message, channels[channel][at[channel]]) << "message " << which;
            ++at[channel];
        }
        EXPECT_EQ(client->Receive(), nullptr);
        if (got.end == ID_DISCONNECTION_NOTIFICATION)
        {
            EXPECT_EQ(got.messages.size(), sent);
            EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
        }
        else
        {
            const long undelivered = reports.Undelivered();
            ASSERT_GT(undelivered, 0) << (reports.lines.empty() ? "no report" : reports.lines[0]);
            EXPECT_LT(got.messages.size(), sent);
            EXPECT_GE(got.messages.size() + size_t(undelivered), sent);
        }
        client->SetOutgoingDropHook(nullptr);
        server->SetOutgoingDropHook(nullptr);
    }
}

// A shut-down with time to block tells the other side of the end only when
// everything sent to it was delivered in that time; otherwise the other
// side loses the connection and the report counts what was not delivered.
TEST(ReliableDeliveryTest, ShutdownTellsTheEndOnlyWhenEverythingArrived)
{
    struct Case
    {
        const char* name;
        bool acknowledged;
        unsigned char end;
        long undelivered;
    };
    const Case cases[] = {
        {"delivered", true, ID_DISCONNECTION_NOTIFICATION, -1},
        {"not acknowledged", false, ID_CONNECTION_LOST, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reports reports;
        PeerPtr server = StartPeer();
        PeerPtr client = StartPeer();
        ASSERT_TRUE(server && client);
        ASSERT_TRUE(Connect(*client, *server));
        reports.Attach(*client);
        if (!c.acknowledged)
            server->SetOutgoingDropHook(DropAcknowledgements);
        std::vector<std::string> sent;
        for (uint32_t i = 0; i < 50; ++i)
            sent.push_back(Message(i, 24));
        ASSERT_TRUE(SendAll(*client, sent, server->GetInternalID()));
        client->Shutdown(200);
        const UntilTheEnd got = TakeUntilTheEnd(*server, 10000);
        EXPECT_EQ(got.end, c.end);
        EXPECT_EQ(got.messages, sent);
        EXPECT_EQ(reports.Undelivered(), c.undelivered) << (reports.lines.empty() ? "no report" : reports.lines[0]);
        server->SetOutgoingDropHook(nullptr);
    }
}

// A close without notification and a shut-down without blocking stay
// immediate: the connection is gone at once and the other side loses it
// by its time-out, never with a notification. Each tells what it did not
// deliver.
TEST(ReliableDeliveryTest, CloseWithoutNotificationAndShutdownWithoutBlockingAreImmediate)
{
    struct Case
    {
        const char* name;
        std::function<void(RakPeerInterface&, const SystemAddress&)> end;
        bool reported;  // a line tells of the messages not delivered
    };
    const std::vector<Case> cases = {
        {"close without notification", [](RakPeerInterface& p, const SystemAddress& to) { p.CloseConnection(to, false); },
         true},
        {"shut-down without blocking during a close",
         [](RakPeerInterface& p, const SystemAddress& to)
         {
             p.CloseConnection(to, true);
             p.Shutdown(0);
         },
         true},
        {"shut-down without blocking", [](RakPeerInterface& p, const SystemAddress&) { p.Shutdown(0); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reports reports;
        PeerPtr server = StartPeer();
        PeerPtr client = StartPeer();
        ASSERT_TRUE(server && client);
        ASSERT_TRUE(Connect(*client, *server));
        reports.Attach(*client);
        const SystemAddress to = server->GetInternalID();
        // Without acknowledgements a close with notification cannot finish
        // before the shut-down.
        server->SetOutgoingDropHook(DropAcknowledgements);
        std::vector<std::string> sent;
        for (uint32_t i = 0; i < 2000; ++i)
            sent.push_back(Message(i, 24));
        ASSERT_TRUE(SendAll(*client, sent, to));
        c.end(*client, to);
        uint32_t token = 0;
        EXPECT_FALSE(client->GetConnectionToken(to, token));
        EXPECT_EQ(TakeUntilTheEnd(*server, 10000).end, ID_CONNECTION_LOST);
        EXPECT_EQ(client->Receive(), nullptr); // hands the reports to the sink
        // No acknowledgement came back: none of the messages counts as
        // delivered.
        EXPECT_EQ(reports.Undelivered(), c.reported ? 2000 : -1)
            << (reports.lines.empty() ? "no report" : reports.lines[0]);
        server->SetOutgoingDropHook(nullptr);
    }
}

// What one side of a connection saw until its end: the user messages in
// their order of arrival, the end's identifier (0 when none came, as for a
// side that closed) and the messages its report counted as not delivered.
struct SideSeen
{
    std::vector<std::string> messages;
    unsigned char end = 0;
};

// Takes the packets of both sides until each has seen its end (a side that
// closed: until its connection is gone) or timeoutMs pass.
void TakeUntilBothEnd(RakPeerInterface& a, const SystemAddress& toB, bool aCloses, SideSeen& seenA,
                      RakPeerInterface& b, const SystemAddress& toA, bool bCloses, SideSeen& seenB,
                      unsigned int timeoutMs)
{
    const Time end = GetTime() + timeoutMs;
    auto take = [](RakPeerInterface& peer, SideSeen& seen)
    {
        for (Packet* packet = peer.Receive(); packet != nullptr; packet = peer.Receive())
        {
            const std::string bytes(reinterpret_cast<const char*>(packet->data), packet->length);
            peer.DeallocatePacket(packet);
            if (bytes[0] == static_cast<char>(ID_USER_PACKET_ENUM))
                seen.messages.push_back(bytes);
            else if (bytes[0] == static_cast<char>(ID_DISCONNECTION_NOTIFICATION) ||
                     bytes[0] == static_cast<char>(ID_CONNECTION_LOST))
                seen.end = static_cast<unsigned char>(bytes[0]);
        }
    };
    auto done = [](RakPeerInterface& peer, const SystemAddress& to, bool closes, const SideSeen& seen)
    {
        uint32_t token = 0;
        return closes ? !peer.GetConnectionToken(to, token) : seen.end != 0;
    };
    while (GetTime() < end && !(done(a, toB, aCloses, seenA) && done(b, toA, bCloses, seenB)))
    {
        take(a, seenA);
        take(b, seenB);
        RakSleep(2);
    }
    // What is left, and the reports, which go to the sinks from Receive.
    take(a, seenA);
    take(b, seenB);
}

// How many of sent the other side's messages lack; fails the test unless
// they are a beginning of sent, each once and whole.
size_t Missing(const std::vector<std::string>& sent, const std::vector<std::string>& got, const char* direction)
{
    EXPECT_LE(got.size(), sent.size()) << direction;
    for (size_t i = 0; i < got.size() && i < sent.size(); ++i)
        if (got[i] != sent[i])
        {
            ADD_FAILURE() << direction << ": message " << i << " arrived as message " << IndexOf(got[i]);
            break;
        }
    return got.size() < sent.size() ? sent.size() - got.size() : 0;
}

// Whatever either side accepted and the other did not hand to its user is
// counted by the sender's report, and a side that did not close sees a
// clean end only when everything in both directions arrived; the closing
// side hands out what it receives until its close is done. Also for a
// close during a split message and for both sides closing at once.
TEST(ReliableDeliveryTest, AClosedConnectionEndsCleanOnlyWhenEverythingBothWaysArrived)
{
    struct Case
    {
        const char* name;
        size_t clientSends, serverSends; // small messages
        size_t split; // bytes of a split message each side sends last (0: none)
        bool serverCloses;
    };
    const Case cases[] = {
        {"the client closes while the server sends", 50, 3000, 0, false},
        {"the client closes during split messages", 50, 200, 120000, false},
        {"both close at once", 2000, 2000, 0, true},
        {"both close at once during split messages", 300, 300, 120000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectionParameters parameters = ShortLimits();
        parameters.timeoutMs = 5000;
        Reports clientReports, serverReports;
        PeerPtr server = StartWith(parameters);
        PeerPtr client = StartWith(parameters);
        ASSERT_TRUE(server && client);
        ASSERT_TRUE(Connect(*client, *server));
        clientReports.Attach(*client);
        serverReports.Attach(*server);
        const SystemAddress toServer = server->GetInternalID();
        const SystemAddress toClient = client->GetInternalID();
        std::vector<std::string> fromClient, fromServer;
        for (uint32_t i = 0; i < c.clientSends; ++i)
            fromClient.push_back(Message(i, 24 + i % 100));
        for (uint32_t i = 0; i < c.serverSends; ++i)
            fromServer.push_back(Message(i, 24 + i % 100));
        if (c.split > 0)
        {
            fromClient.push_back(Message(uint32_t(c.clientSends), c.split));
            fromServer.push_back(Message(uint32_t(c.serverSends), c.split));
        }
        // No acknowledgement passes until both sides have sent and closed,
        // so that no close is done before the other side's.
        std::atomic<bool> hold{true};
        auto holdAcknowledgements = [&hold](const unsigned char* data, size_t length)
        { return hold.load() && DropAcknowledgements(data, length); };
        client->SetOutgoingDropHook(holdAcknowledgements);
        server->SetOutgoingDropHook(holdAcknowledgements);
        ASSERT_TRUE(SendAll(*server, fromServer, toClient));
        ASSERT_TRUE(SendAll(*client, fromClient, toServer));
        client->CloseConnection(toServer, true);
        if (c.serverCloses)
            server->CloseConnection(toClient, true);
        hold = false;

        SideSeen clientSaw, serverSaw;
        TakeUntilBothEnd(*client, toServer, true, clientSaw, *server, toClient, c.serverCloses, serverSaw, 20000);
        const size_t clientLacks = Missing(fromServer, clientSaw.messages, "server to client");
        const size_t serverLacks = Missing(fromClient, serverSaw.messages, "client to server");
        EXPECT_EQ(clientSaw.end, 0) << "the closing side gets no packet of its end";
        if (c.serverCloses)
            EXPECT_EQ(serverSaw.end, 0);
        else
            EXPECT_EQ(serverSaw.end, clientLacks + serverLacks == 0 ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST)
                << clientLacks << " messages did not reach the client, " << serverLacks << " the server";
        EXPECT_EQ(serverReports.Undelivered(), clientLacks == 0 ? -1 : long(clientLacks))
            << (serverReports.lines.empty() ? "no report" : serverReports.lines[0]);
        EXPECT_EQ(clientReports.Undelivered(), serverLacks == 0 ? -1 : long(serverLacks))
            << (clientReports.lines.empty() ? "no report" : clientReports.lines[0]);
        client->SetOutgoingDropHook(nullptr);
        server->SetOutgoingDropHook(nullptr);
    }
}

// A peer that vanishes (nothing goes either way any more) is lost on both
// sides, and the sender's report counts the messages the other side did not
// hand to its user.
TEST(ReliableDeliveryTest, AVanishedPeersLossIsCounted)
{
    Reports reports;
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(Connect(*client, *server));
    reports.Attach(*client);
    std::atomic<bool> clientGone{false}, serverGone{false};
    client->SetOutgoingDropHook([&clientGone](const unsigned char*, size_t) { return clientGone.load(); });
    server->SetOutgoingDropHook([&serverGone](const unsigned char*, size_t) { return serverGone.load(); });
    std::vector<std::string> sent;
    for (uint32_t i = 0; i < 2000; ++i)
        sent.push_back(Message(i, 24 + i % 100));
    // After 67 messages the client's datagrams stop, as it sends the rest;
    // the server's acknowledgements of what it took still return for a
    // moment, then its datagrams stop too.
    const SystemAddress to = server->GetInternalID();
    ASSERT_TRUE(SendAll(*client, std::vector<std::string>(sent.begin(), sent.begin() + 67), to));
    std::vector<std::string> got = TakeUserMessages(*server, 67, 5000);
    clientGone = true;
    ASSERT_TRUE(SendAll(*client, std::vector<std::string>(sent.begin() + 67, sent.end()), to));
    const UntilTheEnd rest = TakeUntilTheEnd(*server, 200);
    serverGone = true;
    const UntilTheEnd last = TakeUntilTheEnd(*server, 10000);
    got.insert(got.end(), rest.messages.begin(), rest.messages.end());
    got.insert(got.end(), last.messages.begin(), last.messages.end());
    EXPECT_EQ(rest.end, 0);
    EXPECT_EQ(last.end, ID_CONNECTION_LOST);
    EXPECT_TRUE(WaitForId(*client, ID_CONNECTION_LOST, nullptr, 10000));
    EXPECT_EQ(client->Receive(), nullptr);
    const size_t lacks = Missing(sent, got, "client to server");
    ASSERT_GT(lacks, 0u);
    EXPECT_EQ(reports.Undelivered(), long(lacks)) << (reports.lines.empty() ? "no report" : reports.lines[0]);
    client->SetOutgoingDropHook(nullptr);
    server->SetOutgoingDropHook(nullptr);
}

// The reliable number of a data datagram's message frame, or -1.
long MessageNumber(const unsigned char* data, size_t length)
{
    if (length < 12 || data[0] != 0xA2 || data[5] != 1 || (data[6] != RELIABLE && data[6] != RELIABLE_ORDERED))
        return -1;
    return long(uint32_t(data[8]) << 24 | uint32_t(data[9]) << 16 | uint32_t(data[10]) << 8 | data[11]);
}

// Whether an acknowledgement datagram names the number.
bool Acknowledges(const unsigned char* data, size_t length, uint32_t number)
{
    if (length < 8 || data[0] != 0xA2 || data[5] != 2)
        return false;
    const size_t count = size_t(data[6]) << 8 | data[7];
    for (size_t i = 0; i < count && 8 + 4 * i + 4 <= length; ++i)
    {
        const unsigned char* n = data + 8 + 4 * i;
        if ((uint32_t(n[0]) << 24 | uint32_t(n[1]) << 16 | uint32_t(n[2]) << 8 | n[3]) == number)
            return true;
    }
    return false;
}

// An ordered message that arrived and was handed out counts as delivered
// though its own acknowledgement is lost: the later acknowledgements tell
// how far its channel was handed out, and a close ends clean.
TEST(ReliableDeliveryTest, AnOrderedMessageHandedOutCountsAsDeliveredWithoutItsAcknowledgement)
{
    Reports reports;
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(Connect(*client, *server));
    reports.Attach(*client);
    // The first message goes once; every acknowledgement of it is lost.
    std::atomic<unsigned int> firstSends{0};
    client->SetOutgoingDropHook([&firstSends](const unsigned char* data, size_t length)
                                { return MessageNumber(data, length) == 0 && ++firstSends > 1; });
    server->SetOutgoingDropHook([](const unsigned char* data, size_t length) { return Acknowledges(data, length, 0); });
    const SystemAddress to = server->GetInternalID();
    std::vector<std::string> sent;
    for (uint32_t i = 0; i < 100; ++i)
        sent.push_back(Message(i, 24));
    ASSERT_TRUE(SendAll(*client, {sent[0]}, to));
    std::vector<std::string> got = TakeUserMessages(*server, 1, 5000);
    ASSERT_TRUE(SendAll(*client, std::vector<std::string>(sent.begin() + 1, sent.end()), to));
    client->CloseConnection(to, true);
    const UntilTheEnd rest = TakeUntilTheEnd(*server, 10000);
    got.insert(got.end(), rest.messages.begin(), rest.messages.end());
    EXPECT_EQ(got, sent);
    EXPECT_EQ(rest.end, ID_DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(client->Receive(), nullptr);
    EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
    client->SetOutgoingDropHook(nullptr);
    server->SetOutgoingDropHook(nullptr);
}
} // namespace
