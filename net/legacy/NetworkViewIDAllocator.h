#pragma once
// The view ID batches: the server hands each player batches of view IDs
// (an index per batch, owners recorded); a client keeps the batches it got.
#include <cstdint>
#include <utility>
#include <vector>

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator(uint32_t batchSize = 50, int minimumAvailable = 100)
        : m_BatchSize(batchSize), m_MinimumAvailable(minimumAvailable)
    {
    }

    // Empties the batches and the outstanding requests.
    void Initialize(uint32_t batchSize, int minimumAvailable, int serverPlayerID, int ownPlayerID)
    {
        m_BatchOwners.clear();
        m_ReceivedBatches.clear();
        m_AvailableRanges.clear();
        m_BatchSize = batchSize;
        m_MinimumAvailable = minimumAvailable;
        m_ServerPlayerID = serverPlayerID;
        m_OwnPlayerID = ownPlayerID;
        m_OutstandingRequests = 0;
    }
    // Server side: the new batch's index.
    uint32_t AllocateBatch(int playerID)
    {
        m_BatchOwners.push_back(static_cast<uint32_t>(playerID));
        return static_cast<uint32_t>(m_BatchOwners.size() - 1);
    }
    // Client side.
    void AddBatch(uint32_t index)
    {
        m_ReceivedBatches.push_back(static_cast<int32_t>(index));
        m_AvailableRanges.emplace_back(index * m_BatchSize, m_BatchSize);
    }
    uint32_t GetBatchSize() const { return m_BatchSize; }
    int GetMinimumAvailable() const { return m_MinimumAvailable; }
    const std::vector<uint32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<int32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    int GetServerPlayerID() const { return m_ServerPlayerID; }
    int GetOwnPlayerID() const { return m_OwnPlayerID; }

private:
    std::vector<uint32_t> m_BatchOwners;
    std::vector<int32_t> m_ReceivedBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_AvailableRanges;
    uint32_t m_BatchSize;
    int m_MinimumAvailable;
    int m_OutstandingRequests = 0;
    int m_OwnPlayerID = -1;
    int m_ServerPlayerID = 0;
};
