#pragma once
// The helpers of legacy networking that stand beside the manager: the ping
// record and the ping thread's body, this device's internal addresses, the
// default hosts, and the connection tester.
#include "platform/raknet/NatPunchthroughClient.h"
#include "platform/raknet/RakPeer.h"
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class NetworkManager;

// One ping: shared by the ping thread and its pollers; whoever drops the
// last reference frees it.
class PingRecord
{
public:
    explicit PingRecord(const std::string& address) : m_Address(address) {}

    void Retain() { m_References.fetch_add(1); }
    void Release()
    {
        if (m_References.fetch_sub(1) == 1)
            delete this;
    }
    int GetTime()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Time;
    }
    bool GetIsDone()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Done;
    }
    std::string GetAddress()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Address;
    }
    void Start()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Time = -1;
        m_Done = false;
    }
    void Finish(int time)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Time = time;
        m_Done = true;
    }

private:
    ~PingRecord() = default;
    std::mutex m_Mutex;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
    std::atomic<int> m_References{1};
};

// The ping thread's body: one ICMP echo to the record's address (a
// datagram ICMP socket, else a raw one), then the record is released.
void RunPing(PingRecord* record);
// The Internet checksum (RFC 1071) of the bytes.
uint16_t InternetChecksum(const unsigned char* data, size_t length);
// The 64-byte echo request the ping sends.
std::vector<unsigned char> MakeEchoRequest();

// Up to 10 IPv4 addresses of the interfaces that are up, as dotted text,
// leaving out 127.0.0.1.
std::vector<std::string> GetInternalAddresses();

// Keeps an address that is set (IP not 0); otherwise resolves the host name
// (its port stays) or logs the message.
bool ResolveDefaultHost(RakNet::SystemAddress& address, const std::string& hostName, const char* message);

// The connection tester: its own peer connects to the tester; a NAT type
// test (mode 1) or a reachability test runs until an answer, a failure or
// 60 seconds.
class ConnectionTester
{
public:
    enum
    {
        kStatusError = -2,
        kStatusUndetermined = -1,
        kStatusPublicIPIsConnectable = 2,
        kStatusReachable = 3,
    };
    static const int kTimeoutSeconds = 60;

    ConnectionTester(NetworkManager& manager, const RakNet::SystemAddress& testerAddress);
    ~ConnectionTester();

    // Starts a test in the mode (connecting to the tester first).
    void StartTest(int mode);
    // Each frame: answers the status.
    int Update();
    // The tester connected to the game peer: status 2 and the test ends.
    void ReportIncomingConnection();
    int GetStatus() const { return m_Status; }
    int GetTestMode() const { return m_TestMode; }
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }

private:
    void SendTestRequest();
    void EndTest();

    NetworkManager& m_Manager;
    int m_Status = kStatusUndetermined;
    int m_TestMode = 0;
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::NatPunchthroughClient m_NatPunchthrough;
    RakNet::NatTypeDetectionClient* m_NatTypeDetection = nullptr;
    RakNet::SystemAddress m_Address;
    int64_t m_StartTime = 0;
};
