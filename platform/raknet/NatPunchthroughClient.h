#pragma once
// The punch-through client plug-in. OpenNAT asks a facilitator (a system
// this peer is connected to) to introduce it to the system of a GUID; the
// facilitator answers both sides with the other's address (68), and each
// side sends punch datagrams from its own socket until the other answers.
// Success is 74 from the target (byte 1: 1 when this system started the
// attempt); no answer after the attempts is 73 from the facilitator, with
// the target's GUID and one bit telling who started.
#include "platform/raknet/RakPeer.h"
#include <mutex>
#include <vector>

namespace RakNet
{
// The raw datagram kinds of the punch and NAT type paths.
const unsigned char kRawPunchByte = 0xB1;
const unsigned char kRawPunchReplyByte = 0xB2;
const unsigned char kRawNatTypeRequestByte = 0xB5;
const unsigned char kRawNatTypeReplyByte = 0xB6;
class NatPunchthroughClient : public PluginInterface2
{
public:
    static const unsigned int kPunchAttempts = 10;
    static const unsigned int kPunchIntervalMs = 50;

    bool OpenNAT(RakNetGUID target, const SystemAddress& facilitator);

    void OnDetach() override;
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    bool OnRawDatagram(const unsigned char* data, size_t length, const SystemAddress& from) override;

private:
    struct Session
    {
        SystemAddress address;
        SystemAddress facilitator;
        RakNetGUID guid;
        bool started = false;
        unsigned int sent = 0;
        Time next = 0;
    };
    std::mutex m_Mutex;
    std::vector<Session> m_Sessions;
    std::vector<SystemAddress> m_Facilitators;
};

// The NAT type detection plug-in: asks a tester for this system's NAT type;
// the answer arrives as 108 with the type in byte 1.
class NatTypeDetectionClient : public PluginInterface2
{
public:
    bool DetectNATType(const SystemAddress& tester);
    bool OnRawDatagram(const unsigned char* data, size_t length, const SystemAddress& from) override;

private:
    std::mutex m_Mutex;
    SystemAddress m_Tester;
};

} // namespace RakNet
