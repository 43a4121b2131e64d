/*
 * Measures a ping, lists this device's IPv4 addresses, fills in default hosts and runs the
 * connection test. The ping is one blocking pass whose outcome leaves only through the shared
 * record, so pollers watch the record and never the socket. The test is asynchronous: StartTest
 * connects or sends at once, and repeated Update calls drain the tester's own peer, send the
 * request once connected and turn the answer into a status. A test mode of 0 means that no test
 * runs; the status outlives the test, so it can still be read afterwards.
 */
#include "net/legacy/NetworkHelpers.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "net/legacy/NetworkManager.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
void ReportText(int mode, const std::string& text)
{
    LogOutput(text.c_str(), 0, "", 0, mode, 0, 0);
}

// Prints a ping failure with the system's error text.
void PingError(const char* what)
{
    // Call this straight after the failing system call, since a later call may overwrite errno.
    PrintConsole("%s: %s\n", what, std::strerror(errno));
}

const unsigned char kEchoLastByte = 0x21;
} // namespace

// Adds the bytes as big-endian 16-bit words and returns the complement of the folded sum in host
// order, so the caller stores the high byte first. The two bytes 08 00 give the sum 0x0800 and the
// result 0xF7FF.
uint16_t InternetChecksum(const unsigned char* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
    // An odd last byte counts as the high half of a word padded with zero: 0x21 alone adds 0x2100.
    if (length % 2 != 0)
        sum += static_cast<uint32_t>(data[length - 1]) << 8;
    // Folding can itself carry, hence the loop: 0x1FFFF becomes 0x10000 and only then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

std::vector<unsigned char> MakeEchoRequest()
{
    std::vector<unsigned char> packet(64, 0);
    packet[0] = 8; // echo request
    packet[1] = 0;
    // Identifier and sequence stay 0.
    for (size_t i = 8; i < 63; ++i)
        packet[i] = 'X';
    packet[63] = kEchoLastByte;
    // Bytes 2 and 3 must still be 0 here, because the checksum covers its own field. The words of
    // this packet add up to 0x9B169, which folds to 0xB172, so the checksum is 0x4E8D and is
    // stored as 4E 8D.
    const uint16_t checksum = InternetChecksum(packet.data(), packet.size());
    packet[2] = static_cast<unsigned char>(checksum >> 8);
    packet[3] = static_cast<unsigned char>(checksum);
    return packet;
}

// Consumes one reference to the record, so the caller must hold one for this call and retain
// another to go on polling. It blocks for up to about a second while waiting for the reply.
void RunPing(PingRecord* record)
{
    record->Start();
    const std::string address = record->GetAddress();
    // Stays -1 on each path that gets no reply, which is how a poller tells a failed ping from a
    // measured one once the record is done.
    int time = -1;
    if (address.empty())
        ReportText(LogModeError, "No IP present in PingTime structure.");
    else
    {
        // The datagram kind of ICMP socket usually needs no special privileges, while the raw kind
        // does; that is why raw is only the fallback.
        int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        if (fd < 0)
            fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (fd < 0)
            PingError("Ping: Error creating socket");
        else
        {
            // One second, set as the receive timeout below. Without it recv could block forever on
            // a silent host and the record would never be finished.
            timeval timeout{1, 0};
            sockaddr_in target{};
            target.sin_family = AF_INET;
            if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
                PingError("Ping: Error setting socket options");
            else if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1 ||
                     connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
                PingError("Ping: Error during connect");
            else
            {
                const std::vector<unsigned char> request = MakeEchoRequest();
                // Taken right before sending, so that creating the socket and connecting don't
                // count towards the time.
                const RakNet::Time start = RakNet::GetTime();
                if (send(fd, request.data(), request.size(), 0) < static_cast<ssize_t>(request.size()))
                    PingError("Ping: Error sending ICMP packet");
                else
                {
                    unsigned char reply[64];
                    const ssize_t received = recv(fd, reply, sizeof(reply), 0);
                    if (received < 0)
                        ReportText(LogModeError, "Ping: Error receiving ICMP packet response. Possibly a timeout.");
                    else if (received == 0)
                        // Nothing came back: the ping ends without a time.
                        PrintConsole("Ping: Nothing to receive\n");
                    else
                        time = static_cast<int>(RakNet::GetTime() - start);
                }
            }
            if (close(fd) != 0)
                PingError("Ping: Error closing socket");
        }
    }
    // Finish has to come before Release: dropping the last reference deletes the record, so it
    // must not be touched afterwards.
    record->Finish(time);
    record->Release();
}

std::vector<std::string> GetInternalAddresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        PrintConsole("Error getting interface addresses: %s\n", std::strerror(errno));
        return addresses;
    }
    // The limit counts accepted addresses, not interfaces: entries that are skipped don't use up
    // one of the 10 places.
    for (ifaddrs* entry = list; entry != nullptr && addresses.size() < 10; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        char text[16] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof(text)) == nullptr)
        {
            PrintConsole("%s: inet_ntop failed!\n", entry->ifa_name);
            continue;
        }
        if (std::strcmp(text, "127.0.0.1") == 0)
            continue;
        addresses.push_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

// Returns true when the address is usable. The lookup blocks the calling thread, and an empty host
// name goes straight to the message.
bool ResolveDefaultHost(RakNet::SystemAddress& address, const std::string& hostName, const char* message)
{
    if (address.binaryAddress != 0)
        return true;
    if (!hostName.empty())
    {
        addrinfo hints{};
        // Restricting the lookup to IPv4 is what makes the cast of the result to sockaddr_in
        // valid.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* result = nullptr;
        if (getaddrinfo(hostName.c_str(), nullptr, &hints, &result) == 0 && result != nullptr)
        {
            // Takes the first result only, in network byte order as the resolver delivers it.
            address.binaryAddress = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(result);
            return true;
        }
    }
    ReportText(LogModeError, message);
    return false;
}

// The connection tester.

ConnectionTester::ConnectionTester(NetworkManager& manager, const RakNet::SystemAddress& testerAddress)
    : m_Manager(manager), m_Address(testerAddress)
{
    m_Peer = RakNet::RakPeer::GetInstance();
    // A shut-down that could not deliver its request says so.
    m_Peer->SetReportSink([](const std::string& line) { ReportText(LogModeError, line); });
    m_NatTypeDetection = new RakNet::NatTypeDetectionClient();
}

ConnectionTester::~ConnectionTester()
{
    // The plugins are detached while they still exist, since the peer works with pointers to them.
    // One is deleted just below; the other is a member and goes after this body.
    m_Peer->DetachPlugin(m_NatTypeDetection);
    m_Peer->DetachPlugin(&m_NatPunchthrough);
    delete m_NatTypeDetection;
    RakNet::RakPeer::DestroyInstance(m_Peer);
}

void ConnectionTester::StartTest(int mode)
{
    // Mode 0 marks an idle tester, so a request for it becomes 2, the reachability test; otherwise
    // Update would return without receiving anything.
    m_TestMode = mode == 0 ? 2 : mode;
    m_Status = kStatusUndetermined;
    // Set before connecting, so the time limit covers the connection attempt as well as the test.
    m_StartTime = m_Manager.WallClock();
    if (!m_Peer->IsActive())
    {
        if (!m_Peer->Startup(1, 30, 0))
        {
            m_Status = kStatusError;
            m_TestMode = 0;
            return;
        }
        m_Peer->AttachPlugin(&m_NatPunchthrough);
        m_Peer->AttachPlugin(m_NatTypeDetection);
    }
    // With a connection in place no acceptance packet will arrive to trigger the request, so it is
    // sent here.
    if (m_Peer->IsConnected(m_Address))
    {
        SendTestRequest();
        return;
    }
    const std::string host = m_Address.ToString(false);
    // Success only means that the attempt has begun. The request follows when Update receives the
    // acceptance.
    if (!m_Peer->Connect(host.c_str(), m_Address.port, "", 0, m_Manager.ConnectAttempts(), m_Manager.ConnectIntervalMs()))
    {
        m_Status = kStatusError;
        m_TestMode = 0;
    }
}

// Needs a connection to the tester. Mode 1 leaves the exchange to the detection plugin, whose
// result comes back as a packet; other modes send byte 253 and the external port, and Update takes
// byte 254 as the positive answer.
void ConnectionTester::SendTestRequest()
{
    if (m_TestMode == 1)
    {
        m_Manager.NetworkInfo(nullptr, "Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(m_Address);
        return;
    }
    RakNet::BitStream request;
    request.Write<uint8_t>(253);
    request.Write<int32_t>(m_Manager.GetExternalPort());
    m_Peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0, m_Address, false);
    m_Manager.NetworkInfo(nullptr, "Connection Tester requesting test on external IP and port %d", m_Manager.GetExternalPort());
}

void ConnectionTester::EndTest()
{
    // Leaves the status alone, so callers set the outcome themselves and later Update calls keep
    // returning it.
    m_TestMode = 0;
    m_Peer->Shutdown(200, 0, RakNet::LOW_PRIORITY);
}

void ConnectionTester::ReportIncomingConnection()
{
    m_Status = kStatusPublicIPIsConnectable;
    EndTest();
}

int ConnectionTester::Update()
{
    // The comparison is strict: a difference of exactly 60 still lets the test run.
    if (m_TestMode != 0 && m_Manager.WallClock() - m_StartTime > kTimeoutSeconds)
    {
        ReportText(LogModeLog, "Timeout during connection test");
        m_TestMode = 0;
        m_Status = kStatusError;
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_TestMode == 0)
        return m_Status;
    while (RakNet::Packet* packet = m_Peer->Receive(true))
    {
        bool ends = false;
        // Copied now because the messages below need the text, and the packet is freed in this
        // loop.
        const std::string from = packet->systemAddress.ToString();
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        // Only the tester answers tests.
        if (packet->length == 0 || packet->systemAddress != m_Address)
        {
            m_Peer->DeallocatePacket(packet);
            continue;
        }
        switch (id)
        {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED: SendTestRequest(); break;
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
            m_Manager.NetworkInfo(nullptr, "Failed to connect to connection tester at %s", from.c_str());
            m_Status = kStatusError;
            ends = true;
            break;
        case RakNet::ID_ALREADY_CONNECTED:
            m_Manager.NetworkInfo(nullptr, "Already connected to connection tester, attempting to trigger new test.");
            SendTestRequest();
            break;
        case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
            m_Manager.NetworkError(nullptr, "The connection tester is not accepting new connections, test finished.");
            m_Status = kStatusError;
            ends = true;
            break;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
            m_Manager.NetworkInfo(nullptr, "Disconnected from connection tester.");
            m_Status = kStatusError;
            ends = true;
            break;
        case RakNet::ID_CONNECTION_LOST:
            m_Manager.NetworkError(nullptr, "Lost connection to connection tester.");
            m_Status = kStatusError;
            ends = true;
            break;
        case RakNet::ID_CONNECTION_BANNED:
            m_Manager.NetworkInfo(nullptr, "The connection tester has banned this connection.");
            m_Status = kStatusError;
            ends = true;
            break;
        case RakNet::ID_NAT_TYPE_DETECTION_RESULT:
        {
            // Indexed by the detected NAT type: type 0 gives status 2, type 1 gives 7 and type 4
            // gives 6.
            static const int kStatusOfType[] = {2, 7, 8, 5, 6};
            // A packet without a type byte becomes 0xFF, which fails the range test below and ends
            // the test as an error.
            const unsigned char type = packet->length >= 2 ? packet->data[1] : 0xFF;
            if (type < 5)
                m_Status = kStatusOfType[type];
            else
            {
                m_Status = kStatusError;
                m_Manager.NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
            }
            ends = true;
            break;
        }
        case 254:
            m_Status = kStatusReachable;
            ends = true;
            break;
        default:
            // An unexpected message is only reported; the test goes on until an answer or the
            // timeout.
            m_Manager.NetworkInfo(nullptr, "Received invalid message type %d from connection tester at %s", id, from.c_str());
            break;
        }
        m_Peer->DeallocatePacket(packet);
        // The packet is already freed when the peer shuts down, and the break keeps the loop from
        // receiving on a stopped peer.
        if (ends)
        {
            EndTest();
            break;
        }
    }
    return m_Status;
}
