#pragma once
// The kit's small types: message identifiers, priorities and reliabilities,
// system addresses, GUIDs and received packets.
#include <cstdint>
#include <string>

namespace RakNet
{
typedef unsigned char MessageID;

// The first byte of a packet.
enum DefaultMessageIDTypes : unsigned char
{
    ID_CONNECTED_PING = 0,
    ID_UNCONNECTED_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_UNCONNECTED_PONG = 28,
    // Punch-through requests and the facilitator's answer to both sides;
    // the plug-ins consume them.
    ID_NAT_PUNCHTHROUGH_REQUEST = 67,
    ID_NAT_CONNECT_AT = 68,
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_TARGET_UNRESPONSIVE = 70,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_ALREADY_IN_PROGRESS = 72,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    ID_USER_PACKET_ENUM = 127,
};

enum PacketPriority
{
    IMMEDIATE_PRIORITY = 0,
    HIGH_PRIORITY = 1,
    MEDIUM_PRIORITY = 2,
    LOW_PRIORITY = 3,
};

enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
};

// An IPv4 system: address word in network order, port in host order, and
// the index of its connection slot on this peer (65535 when none).
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t systemIndex = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t address, uint16_t p) : binaryAddress(address), port(p) {}

    // Parses dotted text ("127.0.0.1"); false leaves the address unchanged.
    bool SetBinaryAddress(const char* text);
    // "a.b.c.d:port".
    std::string ToString(bool writePort = true) const;
    bool operator==(const SystemAddress& other) const { return binaryAddress == other.binaryAddress && port == other.port; }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress < other.binaryAddress || (binaryAddress == other.binaryAddress && port < other.port);
    }
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

// A peer's 64-bit identity, chosen at random when the peer is made.
struct RakNetGUID
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    RakNetGUID() = default;
    explicit RakNetGUID(uint64_t value) : g(value) {}
    // Decimal text.
    std::string ToString() const;
    // Parses decimal text; false leaves the GUID unchanged.
    bool FromString(const char* text);
    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
};

extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// One received packet: its sender, the sender's GUID and the bytes. Freed
// with the peer's DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned int length = 0;
    unsigned int bitSize = 0;
    unsigned char* data = nullptr;
};

typedef uint64_t Time;
typedef uint32_t TimeMS;
// The kit's clock in ms (monotonic; shared by every process of the machine).
Time GetTime();
TimeMS GetTimeMS();
// Sleeps the calling thread.
void RakSleep(unsigned int ms);
} // namespace RakNet
