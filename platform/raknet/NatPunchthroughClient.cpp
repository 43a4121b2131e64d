#include "platform/raknet/NatPunchthroughClient.h"
#include <algorithm>

namespace RakNet
{
namespace
{
void WriteGuid(unsigned char* out, uint64_t guid)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(guid >> (56 - 8 * i));
}
} // namespace

bool NatPunchthroughClient::OpenNAT(RakNetGUID target, const SystemAddress& facilitator)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr || !peer->IsConnected(facilitator))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (std::find(m_Facilitators.begin(), m_Facilitators.end(), facilitator) == m_Facilitators.end())
            m_Facilitators.push_back(facilitator);
    }
    BitStream request;
    request.Write<uint8_t>(ID_NAT_PUNCHTHROUGH_REQUEST);
    request.Write<uint64_t>(target.g);
    return peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false);
}

void NatPunchthroughClient::OnDetach()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Sessions.clear();
    m_Facilitators.clear();
}

PluginReceiveResult NatPunchthroughClient::OnReceive(Packet* packet)
{
    if (packet->length == 0 || packet->data[0] != ID_NAT_CONNECT_AT)
        return RR_CONTINUE_PROCESSING;
    // Only a facilitator this system asked, or one it is connected to as a
    // target, introduces systems; anything else is dropped.
    RakPeerInterface* peer = GetRakPeerInterface();
    BitStream in(packet->data, packet->length, false);
    uint8_t id = 0, started = 0;
    SystemAddress address;
    uint64_t guid = 0;
    if (peer == nullptr || !peer->IsConnected(packet->systemAddress) || !in.Read(id) || !in.Read(started) ||
        started > 1 || !in.ReadAddress(address) || !in.Read(guid))
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (started == 1 && std::find(m_Facilitators.begin(), m_Facilitators.end(), packet->systemAddress) == m_Facilitators.end())
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    Session session;
    session.address = address;
    session.facilitator = packet->systemAddress;
    session.guid = RakNetGUID(guid);
    session.started = started == 1;
    m_Sessions.push_back(session);
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

void NatPunchthroughClient::Update()
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr)
        return;
    struct Due
    {
        SystemAddress address;
        bool started;
    };
    std::vector<Due> sends;
    std::vector<Session> failed;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const Time now = GetTime();
        for (auto it = m_Sessions.begin(); it != m_Sessions.end();)
        {
            if (now < it->next)
            {
                ++it;
                continue;
            }
            if (it->sent >= kPunchAttempts)
            {
                failed.push_back(*it);
                it = m_Sessions.erase(it);
                continue;
            }
            ++it->sent;
            it->next = now + kPunchIntervalMs;
            sends.push_back({it->address, it->started});
            ++it;
        }
    }
    for (const Due& due : sends)
    {
        unsigned char punch[10];
        punch[0] = kRawPunchByte;
        WriteGuid(punch + 1, peer->GetMyGUID().g);
        punch[9] = due.started ? 1 : 0;
        peer->SendRaw(punch, sizeof(punch), due.address);
    }
    for (const Session& session : failed)
    {
        const unsigned char result[2] = {ID_NAT_PUNCHTHROUGH_FAILED, static_cast<unsigned char>(session.started ? 0x80 : 0)};
        peer->InjectPacket(result, sizeof(result), session.facilitator, session.guid);
    }
}

bool NatPunchthroughClient::OnRawDatagram(const unsigned char* data, size_t length, const SystemAddress& from)
{
    if (length < 9 || (data[0] != kRawPunchByte && data[0] != kRawPunchReplyByte))
        return false;
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr)
        return true;
    if (data[0] == kRawPunchByte)
    {
        unsigned char reply[9];
        reply[0] = kRawPunchReplyByte;
        WriteGuid(reply + 1, peer->GetMyGUID().g);
        peer->SendRaw(reply, sizeof(reply), from);
    }
    uint64_t guid = 0;
    for (int i = 1; i < 9; ++i)
        guid = (guid << 8) | data[i];
    Session done;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = std::find_if(m_Sessions.begin(), m_Sessions.end(), [&](const Session& s)
                               { return s.address == from && s.guid.g == guid; });
        if (it != m_Sessions.end())
        {
            done = *it;
            found = true;
            m_Sessions.erase(it);
        }
    }
    if (found)
    {
        const unsigned char result[2] = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, static_cast<unsigned char>(done.started ? 1 : 0)};
        peer->InjectPacket(result, sizeof(result), from, done.guid);
    }
    return true;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tester = tester;
    }
    const unsigned char request[1] = {kRawNatTypeRequestByte};
    return peer->SendRaw(request, sizeof(request), tester);
}

bool NatTypeDetectionClient::OnRawDatagram(const unsigned char* data, size_t length, const SystemAddress& from)
{
    if (length < 1 || data[0] != kRawNatTypeReplyByte)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Only the tester this system asked answers.
        if (length != 2 || from != m_Tester)
            return true;
    }
    const unsigned char result[2] = {ID_NAT_TYPE_DETECTION_RESULT, data[1]};
    GetRakPeerInterface()->InjectPacket(result, sizeof(result), from);
    return true;
}
} // namespace RakNet
