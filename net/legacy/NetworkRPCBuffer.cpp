// The network views' remote procedure calls: relaying a call to its
// receivers, buffering it for players who join later, sending the buffer to
// a new player, and removing buffered calls (message 130).
#include "net/legacy/NetworkManager.h"
#include "net/legacy/NetworkViewsInternal.h"
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using RakNet::BitStream;
using RakNet::SystemAddress;
using namespace netviews;

// Remote procedure calls.

void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group,
                              RakNet::Time timestamp, const SystemAddress& sender, const BitStream& data)
{
    // The low two bits of mode choose relaying and bit 2 chooses buffering, independently. Mode 6
    // (4 + 2) relays and buffers, mode 4 only buffers, and mode 2 only relays. The log line shows
    // just the relay part, so mode 6 is printed as 2.
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (m_PeerType != kServer)
        return;
    if ((mode & 3) == 1 || (mode & 3) == 2)
        SendRPCToAll(name, data, sender, &timestamp, group);
    // The caller's player ID is stored with the entry because RemoveRPCs later matches on it.
    if ((mode & 4) != 0)
        AddRPCToBuffer(name, GetPlayerIDOf(sender), viewID, group, data);
}

void NetworkManager::SendRPCToAll(const char* name, const BitStream& data, const SystemAddress& excluded,
                                  const RakNet::Time* timestamp, uint32_t group)
{
    // Loops over a copy, so a change to m_Players during the sends cannot invalidate the
    // iteration.
    const std::vector<NetworkPlayerRecord> players = m_Players;
    for (const NetworkPlayerRecord& player : players)
    {
        // Masking with 31 keeps the shift within the 32-bit mask, so group 33 shares bit 1 with
        // group 1.
        if (player.address == excluded || (player.sendGroups & (1u << (group & 31))) == 0 || player.removing)
            continue;
        const char* bytes = reinterpret_cast<const char*>(data.GetData());
        // A relayed player is reached through the proxy: the packet goes to m_ProxyAddress, and
        // the player's own address travels with it under kProxyToClient. A failed send is only
        // logged, and the loop goes on to the next player.
        if (player.relayed)
        {
            if (!m_Peer->RPC(name, bytes, data.GetNumberOfBitsUsed(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             m_ProxyAddress, false, timestamp, kProxyToClient, player.address))
                NetworkError(nullptr, "Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->RPC(name, bytes, data.GetNumberOfBitsUsed(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED,
                              0, player.address, false, timestamp))
            NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
    }
}

// Appends without looking for duplicates, so a call buffered twice is replayed twice. The call's
// timestamp is not kept.
void NetworkManager::AddRPCToBuffer(const char* name, int playerID, const NetworkViewID& viewID, uint32_t group,
                                    const BitStream& data)
{
    RPCBufferEntry entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    // Whole bytes of the call, keeping its bit length.
    if (data.GetNumberOfBitsUsed() > 0)
        entry.data.WriteBits(data.GetData(), data.GetNumberOfBitsUsed());
    m_RPCBuffer.push_back(std::move(entry));
    // Logs the name parameter, since entry has already been moved from.
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name);
}

void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    // One current time stamps the whole replay, so receivers see when the buffer was sent, not
    // when each call was made.
    const RakNet::Time now = RakNet::GetTime();
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        const char* bytes = reinterpret_cast<const char*>(entry.data.GetData());
        const unsigned int bits = entry.data.GetNumberOfBitsUsed();
        if (player.relayed)
        {
            if (!m_Peer->RPC(entry.name.c_str(), bytes, bits, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             m_ProxyAddress, false, &now, kProxyToClient, player.address))
                ViewReportAlways(nullptr, "Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(entry.name.c_str(), bytes, bits, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                              player.address, false, &now))
            ViewReportAlways(nullptr, "Couldn't send buffered RPCs to client");
    }
}

// On a client this only sends a request and leaves the local buffer alone; otherwise it erases the
// entries that pass all three filters.
void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        BitStream request;
        // The order of fields after the identifier must match the reads in HandleRemoveRPCs.
        request.Write<uint8_t>(kRemoveRPCs);
        request.Write<int32_t>(playerID);
        viewID.Write(request);
        request.Write<uint32_t>(groupMask);
        if (SendToPeer(request, m_ServerAddress))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    // The loop header has no increment: erase already yields the next entry, and advancing again
    // would skip one.
    for (auto entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        // With groupMask 5 (bits 0 and 2), an entry of group 2 gives 5 & 4 and matches, while
        // group 1 gives 5 & 2, which is zero, and stays. A zero mask removes nothing.
        if ((groupMask & (1u << (entry->group & 31))) != 0 && (viewID.IsUnassigned() || entry->viewID == viewID) &&
            (playerID == -1 || entry->playerID == playerID))
        {
            // Logged before the erase, which destroys the name being printed.
            NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry->name.c_str(),
                        entry->viewID.ToString().c_str(), entry->playerID, static_cast<int>(entry->group));
            entry = m_RPCBuffer.erase(entry);
            ++removed;
        }
        else
            ++entry;
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

// The stream must already be past the message identifier, as reading starts at the player ID.
void NetworkManager::HandleRemoveRPCs(BitStream& stream, const SystemAddress& sender)
{
    if (m_PeerType != kServer)
        return;
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    if (!stream.Read(playerID) || !viewID.Read(stream) || !stream.Read(groupMask))
    {
        NetworkError(nullptr, "Malformed remove RPCs request from %s", sender.ToString().c_str());
        return;
    }
    // A client may remove only its own calls.
    const int senderID = GetPlayerIDOf(sender);
    // Rejecting negative IDs also keeps out -1, which RemoveRPCs would take as any player;
    // otherwise an unknown sender's -1 would equal a requested -1.
    if (senderID < 0 || playerID != senderID)
    {
        NetworkError(nullptr, "Ignored remove RPCs request from %s for player %d, which is not its own", sender.ToString().c_str(),
                     playerID);
        return;
    }
    RemoveRPCs(playerID, viewID, groupMask);
}
