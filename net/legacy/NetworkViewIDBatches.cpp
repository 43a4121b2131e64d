// View IDs of the network views: assigning one, allocating from the batches
// the server hands out, and the internal calls that request and deliver a
// batch.
#include "net/legacy/NetworkManager.h"
#include "net/legacy/NetworkViewsInternal.h"

using RakNet::BitStream;
using RakNet::SystemAddress;
using namespace netviews;

// Gives the view its ID and derives the owner's address from it. The owner is looked up with the
// new ID, not with the one that the view still holds. A client that doesn't own the view stores
// the zero address.
void NetworkManager::AssignViewID(NetworkView& view, const NetworkViewID& id)
{
    NetworkLog(view.component, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", view.viewID.ToString().c_str(),
               id.ToString().c_str());
    if (IsMine(id))
        view.owner = m_Peer->GetInternalID();
    else if (m_PeerType == kServer)
        view.owner = GetPlayerAddress(FindOwner(id));
    else
        view.owner = SystemAddress();
    // Bits already set keep their value, and player indices that are new to this view start in
    // scope.
    view.scope.resize(m_UsedInitIndices.size(), true);
    view.viewID = id;
}

NetworkViewID NetworkManager::AllocateViewID()
{
    // The server takes a batch from its own table when it runs out. If batch 3 is next and the
    // size is 50, it gets the IDs 150 to 199, recorded under its own player ID.
    if (m_PeerType == kServer && m_ViewIDAllocator.GetAvailableCount() == 0)
        m_ViewIDAllocator.AddOwnBatch(m_ViewIDAllocator.AllocateBatch(m_PlayerID));
    const uint32_t id = m_ViewIDAllocator.TakeID();
    // The request follows the take so that it sees the reduced count. With 100 free IDs, a minimum
    // of 100 and batches of 50, taking one leaves 99 and asks for one batch; the next take counts
    // 98 + 50 and asks for none.
    if (m_PeerType == kClient)
        RequestViewIDBatches();
    if (id == 0 && m_ViewIDAllocator.GetAvailableCount() == 0)
    {
        NetworkError(nullptr, "No more view IDs are available; more have been requested from the server.");
        return NetworkViewID();
    }
    return NetworkViewID::Allocated(id);
}

void NetworkManager::RequestViewIDBatches()
{
    if (m_PeerType != kClient)
        return;
    // Each batch is a separate call without data. A client with no free IDs, nothing outstanding
    // and the values above makes two.
    const int batches = m_ViewIDAllocator.RequestBatches();
    for (int i = 0; i < batches; ++i)
        if (!m_Peer->RPC(kRPCRequestViewIDBatch, nullptr, 0, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                         m_ServerAddress, false, nullptr))
            NetworkError(nullptr, "Failed to request view ID batch from the server.");
}

// View ID batches.

void NetworkManager::RPCRequestViewIDBatch(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = ManagerOf(parameters->recipient);
    if (manager == nullptr || manager->m_PeerType != kServer)
        return;
    // A batch is recorded under a player ID, so a sender without a player record can't be given
    // one.
    const NetworkPlayerRecord* player = manager->FindPlayer(parameters->sender);
    if (player == nullptr)
    {
        manager->NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The owner is entered before the reply is sent, so FindOwner can already resolve the batch's
    // IDs when the client starts to use them. Only the index travels: both peers multiply it by
    // their own batch size, which must therefore be equal.
    const uint32_t batch = manager->m_ViewIDAllocator.AllocateBatch(player->playerID);
    BitStream reply;
    reply.Write<uint32_t>(batch);
    if (manager->m_Peer->RPC(kRPCReceiveViewIDBatch, reinterpret_cast<const char*>(reply.GetData()),
                             reply.GetNumberOfBitsUsed(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             parameters->sender, false, nullptr))
        manager->NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                            static_cast<int>(manager->m_ViewIDAllocator.GetBatchSize()), player->playerID);
    else
        manager->NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = ManagerOf(parameters->recipient);
    if (manager == nullptr)
        return;
    uint32_t batch = 0;
    bool read = false;
    if (parameters->input != nullptr && parameters->numberOfBitsOfData >= 32)
    {
        // The bit count is rounded up to whole bytes: 32 bits give 4, 33 give 5.
        BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
        read = stream.Read(batch);
    }
    if (manager->m_PeerType != kClient || parameters->sender != manager->ServerSide() || !read)
    {
        manager->NetworkError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    // Adding the IDs and dropping one outstanding request leaves the sum that RequestBatches
    // compares with the minimum unchanged: 99 free plus 50 requested becomes 149 free.
    manager->m_ViewIDAllocator.AddBatch(batch);
    manager->m_ViewIDAllocator.BatchReceived();
}
