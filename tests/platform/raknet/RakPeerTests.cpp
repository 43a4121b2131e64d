// The kit's peer over loopback: handshake outcomes, the slots kept for
// connection requests, delivery per reliability, split messages, calls by
// name, pings and the token check.
#include "PeerSupport.h"
#include "platform/raknet/BitStream.h"
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace RakNet;
using namespace raknettest;

// Works in two steps: a table pins the exact bytes each kind of field gives, then one stream with
// mixed fields is written and read back in the same order.
TEST(BitStreamTest, FieldsFollowTheWireConventions)
{
    // Bits are listed apart from bytes because the last byte is padded: three single bits give a
    // count of 3 but still fill one byte, 0xA0.
    struct Case
    {
        const char* name;
        std::function<void(BitStream&)> write;
        std::vector<unsigned char> bytes;
        unsigned int bits;
    };
    SystemAddress address;
    address.SetBinaryAddress("10.1.2.3");
    address.port = 0x1234;
    const std::vector<Case> cases = {
        {"uint32 big-endian", [](BitStream& s) { s.Write<uint32_t>(0x01020304u); }, {1, 2, 3, 4}, 32},
        {"int16 big-endian", [](BitStream& s) { s.Write<int16_t>(-2); }, {0xFF, 0xFE}, 16},
        {"float as its bits", [](BitStream& s) { s.Write<float>(1.0f); }, {0x3F, 0x80, 0, 0}, 32},
        {"bits most significant first", [](BitStream& s) { s.Write1(); s.Write0(); s.Write1(); }, {0xA0}, 3},
        {"narrow 10 bits: low byte, then 2 low bits", [](BitStream& s) { s.WriteNarrow(0x2F1, 10); }, {0xF1, 0x80}, 10},
        {"narrow 4 bits", [](BitStream& s) { s.WriteNarrow(0x9, 4); }, {0x90}, 4},
        {"narrow after two bits", [](BitStream& s) { s.Write0(); s.Write1(); s.WriteNarrow(0x3FFF, 14); },
         {0x7F, 0xFF}, 16},
        {"address inverted then port", [&](BitStream& s) { s.WriteAddress(address); },
         {0xF5, 0xFE, 0xFD, 0xFC, 0x12, 0x34}, 48},
        {"string with its length", [](BitStream& s) { s.WriteString("ab"); }, {0, 2, 'a', 'b'}, 32},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        c.write(stream);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.name;
        EXPECT_EQ(std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()),
                  c.bytes)
            << c.name;
    }

    BitStream stream;
    stream.Write0();
    stream.Write1();
    // 12345 fits in 14 bits (below 16384). With the two single bits before it this makes 16, so
    // the address starts on a byte boundary.
    stream.WriteNarrow(12345, 14);
    stream.WriteAddress(address);
    stream.Write<uint64_t>(0x0102030405060708ull);
    stream.WriteString("text");
    bool bit = true;
    uint32_t narrow = 0;
    SystemAddress back;
    uint64_t wide = 0;
    std::string text;
    ASSERT_TRUE(stream.ReadBit(bit));
    EXPECT_FALSE(bit);
    ASSERT_TRUE(stream.ReadBit(bit));
    ASSERT_TRUE(stream.ReadNarrow(narrow, 14));
    EXPECT_EQ(narrow, 12345u);
    ASSERT_TRUE(stream.ReadAddress(back));
    EXPECT_EQ(back, address);
    ASSERT_TRUE(stream.Read(wide));
    EXPECT_EQ(wide, 0x0102030405060708ull);
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text, "text");
    // All 176 bits written have been read by now, so even a single bit more must be refused.
    EXPECT_FALSE(stream.ReadBit(bit));
}

TEST(BitStreamTest, ReadsNeverPassTheBitsReceived)
{
    const unsigned char bytes[] = {0x00, 0x10, 'a', 'b'}; // a string announcing 16 bytes
    BitStream stream(bytes, sizeof(bytes));
    std::string text;
    // The length 0x0010 announces 16 characters and only two follow.
    EXPECT_FALSE(stream.ReadString(text));
    // A failed read gives back the two length bytes as well, so the caller stands where it began.
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    uint64_t wide = 0;
    // Needs 64 bits where 32 are left.
    EXPECT_FALSE(stream.Read(wide));
    const unsigned char longString[] = {0x10, 0x01}; // 4097 characters announced
    BitStream tooLong(longString, sizeof(longString));
    // The second argument is the longest text accepted, and 0x1001 is 4097, one above it.
    EXPECT_FALSE(tooLong.ReadString(text, 4096));
    SystemAddress address;
    // An address takes 48 bits, four for the IP's bytes and two for the port's, against the 32
    // bits given.
    EXPECT_FALSE(BitStream(bytes, 4).ReadAddress(address));
}

// The steps build on one another: the server has a single slot, the wrong password must not use it
// up, the first good client takes it, and only then can the second good client find the server
// full.
TEST(RakPeerTest, HandshakeOutcomes)
{
    PeerPtr server = StartPeer(1);
    ASSERT_TRUE(server);
    server->SetIncomingPassword("secret", 6);
    const unsigned short port = server->GetInternalID().port;

    PeerPtr wrong = StartPeer();
    ASSERT_TRUE(wrong->Connect("127.0.0.1", port, "nope", 4, 5, 100));
    Received reply;
    // Connect only starts the attempt and answers true; the refusal arrives later as a packet from
    // the server's address.
    ASSERT_TRUE(WaitForId(*wrong, ID_INVALID_PASSWORD, &reply));
    EXPECT_EQ(reply.from.port, port);

    PeerPtr first = StartPeer();
    ASSERT_TRUE(Connect(*first, *server, "secret"));
    EXPECT_TRUE(server->IsConnected(first->GetInternalID()));
    EXPECT_EQ(server->GetGuidFromSystemAddress(first->GetInternalID()), first->GetMyGUID());

    // A second connect to the same system.
    ASSERT_TRUE(first->Connect("127.0.0.1", port, "secret", 6, 5, 100));
    EXPECT_TRUE(WaitForId(*first, ID_ALREADY_CONNECTED));

    PeerPtr second = StartPeer();
    // The password is right this time, so the taken slot is the only reason left for a refusal.
    ASSERT_TRUE(second->Connect("127.0.0.1", port, "secret", 6, 5, 100));
    EXPECT_TRUE(WaitForId(*second, ID_NO_FREE_INCOMING_CONNECTIONS));

    // Nothing answers on a bound socket that never reads.
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname then tells which. The
    // socket has to be bound, because a port nobody holds can answer with an ICMP error instead of
    // silence.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(local);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    getsockname(silent, reinterpret_cast<sockaddr*>(&local), &length);
    PeerPtr lonely = StartPeer();
    const Time start = GetTime();
    ASSERT_TRUE(lonely->Connect("127.0.0.1", ntohs(local.sin_port), "", 0, 3, 50));
    EXPECT_TRUE(WaitForId(*lonely, ID_CONNECTION_ATTEMPT_FAILED));
    // Three times 50 ms is 150 ms; the bound leaves 10 ms for the clock's grain.
    EXPECT_GE(GetTime() - start, 140u); // three attempts, 50 ms apart
    close(silent);

    // Both calls are refused at once by their return value, so there is no packet to wait for.
    EXPECT_FALSE(lonely->Connect("127.0.0.1", port, std::string(256, 'x').c_str(), 256, 1, 10));
    EXPECT_FALSE(lonely->Connect("not an address", port, "", 0, 1, 10));
}

TEST(RakPeerTest, CloseNotifiesAndSilenceLosesTheConnection)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(Connect(*client, *server));
    // The true asks for a notification, which is why the server hears of the close at once instead
    // of after its time-out.
    client->CloseConnection(server->GetInternalID(), true);
    Received got;
    ASSERT_TRUE(WaitForId(*server, ID_DISCONNECTION_NOTIFICATION, &got));
    EXPECT_EQ(got.from, client->GetInternalID());
    EXPECT_EQ(server->NumberOfConnections(), 0u);

    PeerPtr other = StartPeer();
    ASSERT_TRUE(Connect(*other, *server));
    // Taken while the peer is still running, for the comparison after its shutdown.
    const SystemAddress otherAddress = other->GetInternalID();
    other->Shutdown(0); // no notification
    // The server can notice this only by silence. ShortLimits sets 600 ms for that, well within
    // the wait's 5000 ms.
    ASSERT_TRUE(WaitForId(*server, ID_CONNECTION_LOST, &got));
    EXPECT_EQ(got.from, otherAddress);
}

// The connection requests a peer sends, by their attempt's nonce (the
// drop hook runs on the network thread).
struct RequestLog
{
    // Guards nonces, which the hook fills while the test's own thread counts them.
    std::mutex mutex;
    // A set, so an attempt that repeats its request with the same nonce counts once.
    std::set<uint32_t> nonces;
    // The hook holds this log by pointer. The tests declare the log after the peer, so it is
    // destroyed first, and they must take the hook off before the scope ends.
    std::function<bool(const unsigned char*, size_t)> Hook()
    {
        return [this](const unsigned char* data, size_t length)
        {
            // Bytes 9 to 12 hold the nonce, most significant byte first (0, 0, 0, 1 is 1), so a
            // request shorter than 13 bytes cannot be read.
            if (length >= 13 && data[0] == 0xA0)
            {
                std::lock_guard<std::mutex> lock(mutex);
                nonces.insert((uint32_t(data[9]) << 24) | (uint32_t(data[10]) << 16) | (uint32_t(data[11]) << 8) |
                              data[12]);
            }
            // False lets the datagram go out: the log only watches.
            return false;
        };
    }
    size_t Attempts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return nonces.size();
    }
};

// The next handshake outcome a peer hands out for an attempt (14, 15, 16,
// 18 or 23), 0 when none comes within the time.
unsigned char Outcome(RakPeerInterface& peer, unsigned int timeoutMs = 5000)
{
    // Packets of other kinds that come before the outcome are taken and thrown away, so a test
    // that needs one must wait for it first.
    Received got;
    const bool any = WaitFor(peer,
                             [](const Received& r)
                             {
                                 return r.Id() == ID_CONNECTION_REQUEST_ACCEPTED || r.Id() == ID_CONNECTION_ATTEMPT_FAILED ||
                                        r.Id() == ID_ALREADY_CONNECTED || r.Id() == ID_NO_FREE_INCOMING_CONNECTIONS ||
                                        r.Id() == ID_INVALID_PASSWORD;
                             },
                             &got, nullptr, timeoutMs);
    return any ? got.Id() : 0;
}

// A connection request goes out only when a slot is free for the
// connection, so the other side never holds one this side did not take:
// an attempt while the only slot is open is refused before it sends; one
// while the slot's connection closes (to a system that is gone) waits for
// the close; of two attempts for one slot only one asks; and an incoming
// connection does not take the slot kept for an attempt already asking.
TEST(RakPeerTest, RequestsGoOutOnlyWithASlotForTheConnection)
{
    const unsigned int timeoutMs = ShortLimits().timeoutMs;
    {
        SCOPED_TRACE("the only slot is open");
        PeerPtr client = StartPeer(1);
        PeerPtr first = StartPeer();
        PeerPtr second = StartPeer();
        ASSERT_TRUE(Connect(*client, *first));
        RequestLog requests;
        // Set after the first connection is made, so that its request is not counted.
        client->SetOutgoingDropHook(requests.Hook());
        // Even an attempt that cannot go out answers true here; the refusal comes as a packet,
        // like one from a remote system.
        ASSERT_TRUE(client->Connect("127.0.0.1", second->GetInternalID().port, "", 0, 10, 100));
        EXPECT_EQ(Outcome(*client), ID_NO_FREE_INCOMING_CONNECTIONS);
        // No request was sent, so the refusal came from the client's own check and the second
        // system never heard of it.
        EXPECT_EQ(requests.Attempts(), 0u);
        EXPECT_EQ(second->NumberOfConnections(), 0u);
        client->SetOutgoingDropHook(nullptr);
    }
    {
        SCOPED_TRACE("the only slot's connection closes, its system gone");
        PeerPtr client = StartPeer(1);
        PeerPtr gone = StartPeer();
        PeerPtr second = StartPeer();
        ASSERT_TRUE(Connect(*client, *gone));
        const SystemAddress goneAddress = gone->GetInternalID();
        gone->Shutdown(0);
        // Unacknowledged messages keep the close waiting for its time-out.
        const char message[] = {static_cast<char>(ID_USER_PACKET_ENUM), 1, 2, 3};
        // Reliable, and sent to a system that has shut down, so no acknowledgement can come and
        // the slot stays taken while the next Connect is made.
        ASSERT_TRUE(client->Send(message, 4, HIGH_PRIORITY, RELIABLE_ORDERED, 0, goneAddress, false));
        client->CloseConnection(goneAddress, true);
        ASSERT_TRUE(client->Connect("127.0.0.1", second->GetInternalID().port, "", 0, 10, 100));
        // Four time-outs, 2400 ms, leave room for the closing connection to run out and for the
        // handshake after it.
        EXPECT_EQ(Outcome(*client, 4 * timeoutMs), ID_CONNECTION_REQUEST_ACCEPTED);
        ASSERT_TRUE(WaitForId(*second, ID_NEW_INCOMING_CONNECTION));
        // The second system keeps the connection: it is the client's.
        EXPECT_FALSE(WaitForId(*second, ID_CONNECTION_LOST, nullptr, 2 * timeoutMs));
        // The wait before this lasts two time-outs. A connection the client did not know of would
        // get no answers and be lost in that time.
        EXPECT_EQ(second->NumberOfConnections(), 1u);
        EXPECT_TRUE(client->IsConnected(second->GetInternalID()));
    }
    {
        SCOPED_TRACE("two attempts for one slot");
        PeerPtr client = StartPeer(1);
        PeerPtr second = StartPeer();
        PeerPtr third = StartPeer();
        RequestLog requests;
        client->SetOutgoingDropHook(requests.Hook());
        ASSERT_TRUE(client->Connect("127.0.0.1", second->GetInternalID().port, "", 0, 10, 100));
        ASSERT_TRUE(client->Connect("127.0.0.1", third->GetInternalID().port, "", 0, 10, 100));
        // Which attempt gets the slot is not fixed, so the outcomes are compared without regard to
        // their order.
        std::multiset<unsigned char> outcomes = {Outcome(*client), Outcome(*client)};
        EXPECT_EQ(outcomes, (std::multiset<unsigned char>{ID_CONNECTION_REQUEST_ACCEPTED, ID_NO_FREE_INCOMING_CONNECTIONS}));
        // The losing attempt must not have sent a request, so only the winner's nonce is in the
        // log.
        EXPECT_EQ(requests.Attempts(), 1u);
        EXPECT_EQ(second->NumberOfConnections() + third->NumberOfConnections(), 1u);
        client->SetOutgoingDropHook(nullptr);
    }
    {
        SCOPED_TRACE("an incoming connection while an attempt asks");
        PeerPtr peer = StartPeer(1);
        PeerPtr server = StartPeer();
        PeerPtr incoming = StartPeer();
        // The server takes the connection but its replies are held back.
        std::atomic<bool> hold{true};
        // Only datagrams starting with 0xA1, the handshake replies, are dropped. The server thus
        // counts the connection as made while the peer is still asking. The flag is atomic because
        // the hook runs on the network thread.
        server->SetOutgoingDropHook([&hold](const unsigned char* data, size_t length)
                                    { return hold.load() && length > 0 && data[0] == 0xA1; });
        // Forty attempts 50 ms apart keep the peer asking for about two seconds, long enough for
        // the incoming client to be turned away meanwhile.
        ASSERT_TRUE(peer->Connect("127.0.0.1", server->GetInternalID().port, "", 0, 40, 50));
        ASSERT_TRUE(WaitForId(*server, ID_NEW_INCOMING_CONNECTION));
        ASSERT_TRUE(incoming->Connect("127.0.0.1", peer->GetInternalID().port, "", 0, 5, 50));
        // The peer has no open connection yet, so the refusal shows that the slot is already kept
        // for its own attempt.
        EXPECT_EQ(Outcome(*incoming), ID_NO_FREE_INCOMING_CONNECTIONS);
        hold = false;
        EXPECT_EQ(Outcome(*peer), ID_CONNECTION_REQUEST_ACCEPTED);
        EXPECT_TRUE(peer->IsConnected(server->GetInternalID()));
        // The hook refers to hold, which goes out of scope before the server does, so it has to be
        // removed here.
        server->SetOutgoingDropHook(nullptr);
    }
}

TEST(RakPeerTest, ReliableOrderedSurvivesDroppedDatagramsAndSequencedNeverGoesBack)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(Connect(*client, *server));
    int counter = 0;
    // Drops every fourth datagram: the 4th, the 8th, the 12th and so on. The count takes in all
    // that the client sends, not just the messages below.
    client->SetOutgoingDropHook([&counter](const unsigned char*, size_t) { return ++counter % 4 == 0; });
    const SystemAddress to = server->GetInternalID();
    for (uint32_t i = 0; i < 1000; ++i)
    {
        BitStream message;
        message.Write<uint8_t>(ID_USER_PACKET_ENUM);
        message.Write<uint32_t>(i);
        ASSERT_TRUE(client->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    }
    uint32_t expected = 0;
    ASSERT_TRUE(WaitFor(*server, [&](const Received& r)
                        {
                            if (r.Id() != ID_USER_PACKET_ENUM)
                                return false;
                            BitStream in(reinterpret_cast<const unsigned char*>(r.bytes.data()), 5);
                            uint8_t id = 0;
                            uint32_t value = 0;
                            in.Read(id);
                            in.Read(value);
                            // The comparison with a running number catches a gap, a repeat and a
                            // swap alike. Returning true only at 1000 means the wait also fails
                            // when the tail is missing.
                            EXPECT_EQ(value, expected);
                            ++expected;
                            return expected == 1000;
                        },
                        nullptr, nullptr, 20000));

    // Sequenced messages: some lost, none out of order.
    for (uint32_t i = 0; i < 200; ++i)
    {
        BitStream message;
        message.Write<uint8_t>(ID_USER_PACKET_ENUM + 1);
        message.Write<uint32_t>(i);
        // Channel 1 keeps these apart from the ordered messages on channel 0. The result is not
        // checked, since losing some is expected.
        client->Send(&message, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 1, to, false);
    }
    BitStream last;
    last.Write<uint8_t>(ID_USER_PACKET_ENUM + 2);
    // The drops stop before the marker is sent. The marker is reliable and on its own channel, so
    // its arrival ends the wait, and everything taken before it is in seen.
    client->SetOutgoingDropHook(nullptr);
    client->Send(&last, HIGH_PRIORITY, RELIABLE, 2, to, false);
    std::vector<Received> seen;
    ASSERT_TRUE(WaitFor(*server, [](const Received& r) { return r.Id() == ID_USER_PACKET_ENUM + 2; }, nullptr, &seen));
    // Starts below zero so that message 0 passes, and is 64 bits wide so that it holds both -1 and
    // any uint32_t.
    int64_t previous = -1;
    size_t sequenced = 0;
    for (const Received& r : seen)
        if (r.Id() == ID_USER_PACKET_ENUM + 1)
        {
            BitStream in(reinterpret_cast<const unsigned char*>(r.bytes.data()), 5);
            uint8_t id = 0;
            uint32_t value = 0;
            in.Read(id);
            in.Read(value);
            // Strictly greater, so a message handed out twice fails just like a late one.
            EXPECT_GT(static_cast<int64_t>(value), previous);
            previous = value;
            ++sequenced;
        }
    // If each message has its own datagram, about 150 of 200 get through. The bounds are wide, but
    // the upper one proves that some were really lost.
    EXPECT_GT(sequenced, 100u);
    EXPECT_LT(sequenced, 200u);
}

TEST(RakPeerTest, LargeMessageArrivesWhole)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(Connect(*client, *server));
    // 102400 bytes are more than one UDP datagram can carry, so the message has to be split.
    std::string big(100 * 1024, '\0');
    big[0] = static_cast<char>(ID_USER_PACKET_ENUM);
    // i * 7 alone repeats every 256 bytes. The i / 251 term breaks this, so a part put in the
    // wrong place shows: byte 1 is 7, while byte 257 is 1800, cut to 8.
    for (size_t i = 1; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    int counter = 0;
    client->SetOutgoingDropHook([&counter](const unsigned char*, size_t) { return ++counter % 5 == 0; });
    // Sent as unreliable although every fifth datagram is lost: the message must still arrive
    // complete, as one missing part would make the whole useless.
    ASSERT_TRUE(client->Send(big.data(), static_cast<int>(big.size()), HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 0,
                             server->GetInternalID(), false));
    Received got;
    ASSERT_TRUE(WaitForId(*server, ID_USER_PACKET_ENUM, &got, 10000));
    // Compared inside EXPECT_TRUE so that a failure does not print both 100 KB strings.
    EXPECT_TRUE(got.bytes == big);
}

// Global because a registered call is a plain function pointer and can carry no state of its own.
// The test clears it before use.
std::vector<std::string> g_Calls;
void RecordCall(RPCParameters* parameters)
{
    // Joins name, bit count, time stamp and input bytes into one line. With 13 bits the input is
    // rounded up to two bytes, which gives "Greet 13 123456789 hi".
    g_Calls.push_back(std::string(parameters->functionName) + " " + std::to_string(parameters->numberOfBitsOfData) +
                      " " + std::to_string(parameters->remoteTimestamp) + " " +
                      std::string(reinterpret_cast<const char*>(parameters->input), (parameters->numberOfBitsOfData + 7) / 8));
}

TEST(RakPeerTest, CallsByNameAndTimestamps)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(Connect(*client, *server));
    server->RegisterAsRemoteProcedureCall("Greet", &RecordCall);
    g_Calls.clear();
    const Time stamp = 123456789;
    // 13 bits cover "h" and the top five bits of "i", yet the whole second byte is expected at the
    // other side.
    ASSERT_TRUE(client->RPC("Greet", "hi", 13, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false, &stamp));
    // The sender cannot know what the server has registered, so this call goes out as well and
    // fails only where it is run.
    ASSERT_TRUE(client->RPC("Missing", "", 0, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false, nullptr));
    // Raw: the call packet reaches the user, who runs it.
    Received call;
    // The last argument turns off running calls inside Receive. Otherwise the packet would not be
    // handed out for HandleRPCPacket to run.
    ASSERT_TRUE(WaitFor(*server, [](const Received& r) { return r.Id() == ID_RPC; }, &call, nullptr, 5000, false));
    // A null answer means the call ran; otherwise the answer is the error's text.
    EXPECT_EQ(server->HandleRPCPacket(call.bytes.data(), static_cast<int>(call.bytes.size()), call.from), nullptr);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0], "Greet 13 123456789 hi");
    ASSERT_TRUE(WaitFor(*server, [](const Received& r) { return r.Id() == ID_RPC; }, &call, nullptr, 5000, false));
    const char* error = server->HandleRPCPacket(call.bytes.data(), static_cast<int>(call.bytes.size()), call.from);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Remote procedure call Missing is not registered");
    // Cut to five bytes, the packet ends before the name, and this must be told apart from a name
    // that is not registered.
    EXPECT_STREQ(server->HandleRPCPacket(call.bytes.data(), 5, call.from), "Malformed remote procedure call packet");

    // A timestamped message keeps 27 and the time in front of its identifier.
    BitStream stamped;
    stamped.Write<uint8_t>(ID_TIMESTAMP);
    stamped.Write<uint64_t>(GetTime());
    stamped.Write<uint8_t>(ID_USER_PACKET_ENUM);
    // Read after the stamp was written, so the stamp cannot be later than this.
    const Time sent = GetTime();
    ASSERT_TRUE(client->Send(&stamped, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false));
    Received got;
    ASSERT_TRUE(WaitForId(*server, ID_TIMESTAMP, &got));
    // One byte for 27, eight for the time and one for the message's own identifier, which is
    // therefore found at index 9.
    ASSERT_EQ(got.bytes.size(), 10u);
    BitStream in(reinterpret_cast<const unsigned char*>(got.bytes.data()), 10);
    uint8_t id = 0;
    uint64_t time = 0;
    in.Read(id);
    in.Read(time);
    EXPECT_LE(time, sent);
    EXPECT_GE(time + 1000, sent);
    EXPECT_EQ(static_cast<unsigned char>(got.bytes[9]), ID_USER_PACKET_ENUM);
}

TEST(RakPeerTest, UnconnectedPingIsAnsweredWithPong)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    const Time before = GetTime();
    // No Connect comes before this: the ping goes to a system that does not know the client.
    ASSERT_TRUE(client->Ping("127.0.0.1", server->GetInternalID().port));
    Received got;
    ASSERT_TRUE(WaitForId(*client, ID_UNCONNECTED_PONG, &got));
    EXPECT_EQ(got.from, server->GetInternalID());
    EXPECT_EQ(got.guid, server->GetMyGUID());
    // One identifier byte and a 64-bit time.
    ASSERT_EQ(got.bytes.size(), 9u);
    BitStream in(reinterpret_cast<const unsigned char*>(got.bytes.data()), 9);
    uint8_t id = 0;
    uint64_t time = 0;
    in.Read(id);
    in.Read(time);
    // Both peers live in this process and share its clock, so the time can be compared with one
    // taken before the ping.
    EXPECT_GE(time, before);
}

TEST(RakPeerTest, DatagramWithoutTheConnectionsTokenIsDropped)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(Connect(*client, *server));
    const SystemAddress from = client->GetInternalID();
    uint32_t token = 0;
    // The token is asked of the server, under the client's address, since it is the server that
    // checks it.
    ASSERT_TRUE(server->GetConnectionToken(from, token));
    // A data datagram with one unreliable message frame.
    auto datagram = [](uint32_t t, unsigned char id)
    {
        // The token goes in most significant byte first. The frame after it ends with a length of
        // 1 and the single message byte, the identifier.
        return std::vector<unsigned char>{0xA2, static_cast<unsigned char>(t >> 24), static_cast<unsigned char>(t >> 16),
                                          static_cast<unsigned char>(t >> 8), static_cast<unsigned char>(t),
                                          1, 0, 0, 0, 0, 1, id};
    };
    // Flipping the lowest bit gives the nearest wrong token, so a check that compared only part of
    // it would show.
    const std::vector<unsigned char> forged = datagram(token ^ 1u, 200);
    server->ProcessDatagram(forged.data(), forged.size(), from);
    // Here the token is right but the sender's port is not, so the token alone must not be enough.
    SystemAddress stranger = from;
    stranger.port = static_cast<unsigned short>(from.port + 1);
    const std::vector<unsigned char> elsewhere = datagram(token, 201);
    server->ProcessDatagram(elsewhere.data(), elsewhere.size(), stranger);
    // Fed in last on purpose: if one of the two before it were let through, it would be handed out
    // first.
    const std::vector<unsigned char> genuine = datagram(token, 202);
    server->ProcessDatagram(genuine.data(), genuine.size(), from);
    std::vector<Received> seen;
    Received got;
    // Matches all three identifiers, so the wait ends at the first that got through, and that must
    // be 202.
    ASSERT_TRUE(WaitFor(*server, [](const Received& r) { return r.Id() >= 200; }, &got, &seen, 1000));
    EXPECT_EQ(got.Id(), 202);
}

TEST(RakPeerTest, ServerInAChildProcess)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer cannot follow a fork of a process with threads";
#endif
    // Two one-way channels: ports brings the child's port number to the parent, done tells the
    // child to stop.
    int ports[2];
    int done[2];
    ASSERT_EQ(pipe(ports), 0);
    ASSERT_EQ(pipe(done), 0);
    // A fork copies only the calling thread, not a peer's network thread, so each side starts its
    // peer after this point.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child echoes every user message back to its sender.
        close(ports[0]);
        // The child must give up its own write end, or it would never see the end of the pipe if
        // the parent died.
        close(done[1]);
        PeerPtr server = StartPeer();
        // Port 0 tells the parent that the start failed; the parent checks for it.
        unsigned short port = server ? server->GetInternalID().port : 0;
        if (write(ports[1], &port, sizeof(port)) != sizeof(port))
            _exit(1);
        // A limit of 20 seconds, so the child ends by itself if no word ever comes.
        const Time end = GetTime() + 20000;
        // With O_NONBLOCK, read answers -1 while the pipe is empty, which keeps the loop going. It
        // answers 1 for the parent's byte and 0 when the parent's end is closed, and both end the
        // loop.
        fcntl(done[0], F_SETFL, O_NONBLOCK);
        char byte;
        while (server && GetTime() < end && read(done[0], &byte, 1) < 0)
        {
            Packet* packet = server->Receive();
            if (packet == nullptr)
            {
                RakSleep(2);
                continue;
            }
            // Only user messages are echoed; the peer's own notices, such as a new connection,
            // stay here.
            if (packet->length > 0 && packet->data[0] >= ID_USER_PACKET_ENUM)
                server->Send(reinterpret_cast<const char*>(packet->data), static_cast<int>(packet->length), HIGH_PRIORITY,
                             RELIABLE_ORDERED, 0, packet->systemAddress, false);
            // Comes after the echo, which still reads the packet's data.
            server->DeallocatePacket(packet);
        }
        if (server)
            server->Shutdown(100);
        // Needed by hand, because _exit runs no destructors. _exit is used so that the copied test
        // runner does not go on or flush its output a second time.
        server.reset();
        _exit(0);
    }
    // Without this, the read below would wait forever if the child died before writing its port.
    close(ports[1]);
    close(done[0]);
    unsigned short port = 0;
    ASSERT_EQ(read(ports[0], &port, sizeof(port)), static_cast<ssize_t>(sizeof(port)));
    ASSERT_NE(port, 0);
    PeerPtr client = StartPeer();
    // The Connect helper does not fit here: it also waits on the server's peer, which lives in the
    // other process.
    ASSERT_TRUE(client->Connect("127.0.0.1", port, "", 0, 10, 100));
    EXPECT_TRUE(WaitForId(*client, ID_CONNECTION_REQUEST_ACCEPTED));
    const char message[] = {static_cast<char>(ID_USER_PACKET_ENUM), 'e', 'c', 'h', 'o'};
    SystemAddress server;
    server.SetBinaryAddress("127.0.0.1");
    server.port = port;
    EXPECT_TRUE(client->Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false));
    Received got;
    EXPECT_TRUE(WaitForId(*client, ID_USER_PACKET_ENUM, &got));
    EXPECT_EQ(got.bytes, std::string(message, sizeof(message)));
    // If the child cannot be told to stop, it is killed so that waitpid need not sit out its time
    // limit.
    if (write(done[1], "x", 1) != 1)
        kill(child, SIGKILL);
    // The child's Shutdown with a waiting time announces the close, unlike the Shutdown(0) used
    // elsewhere in these tests.
    EXPECT_TRUE(WaitForId(*client, ID_DISCONNECTION_NOTIFICATION, nullptr, 3000));
    int status = 0;
    waitpid(child, &status, 0);
    // Status 0 means the child wrote its port and left its loop in the normal way; a crash or kill
    // fails the first half.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ports[0]);
    close(done[1]);
}
} // namespace
