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
    // The server's own batches: its IDs come from the ranges, the owner
    // table keeps the server as the owner.
    void AddOwnBatch(uint32_t index) { m_AvailableRanges.emplace_back(index * m_BatchSize, m_BatchSize); }

    // Kind 1 (scene IDs) belongs to the server. Otherwise by batch: on the
    // server (no received batches) the recorded owner, -1 beyond the end;
    // on a client its own ID for its batches, the server's for the rest.
    int FindOwner(uint32_t id, uint32_t kind) const
    {
        if (kind == 1)
            return m_ServerPlayerID;
        const uint32_t batch = m_BatchSize == 0 ? 0 : id / m_BatchSize;
        if (m_ReceivedBatches.empty())
            return batch < m_BatchOwners.size() ? static_cast<int>(m_BatchOwners[batch]) : -1;
        for (int32_t received : m_ReceivedBatches)
            if (static_cast<uint32_t>(received) == batch)
                return m_OwnPlayerID;
        return m_ServerPlayerID;
    }

    // The next free ID of the ranges (first range first); 0 when none is
    // left. ID 0 is never handed out: the all-zero ID names no view.
    uint32_t TakeID()
    {
        while (!m_AvailableRanges.empty())
        {
            if (m_AvailableRanges.front().first == 0 && m_AvailableRanges.front().second > 0)
            {
                ++m_AvailableRanges.front().first;
                --m_AvailableRanges.front().second;
            }
            std::pair<uint32_t, uint32_t>& range = m_AvailableRanges.front();
            if (range.second == 0)
            {
                m_AvailableRanges.erase(m_AvailableRanges.begin());
                continue;
            }
            const uint32_t id = range.first++;
            --range.second;
            if (range.second == 0)
                m_AvailableRanges.erase(m_AvailableRanges.begin());
            return id;
        }
        return 0;
    }
    uint32_t GetAvailableCount() const
    {
        uint32_t count = 0;
        for (const std::pair<uint32_t, uint32_t>& range : m_AvailableRanges)
            count += range.second;
        return count;
    }
    // Batches to ask for so that the free IDs and those requested reach the
    // minimum; they count as outstanding from here on.
    int RequestBatches()
    {
        if (m_BatchSize == 0)
            return 0;
        int64_t expected = static_cast<int64_t>(GetAvailableCount()) +
                           static_cast<int64_t>(m_OutstandingRequests) * m_BatchSize;
        int batches = 0;
        while (expected < m_MinimumAvailable)
        {
            expected += m_BatchSize;
            ++batches;
        }
        m_OutstandingRequests += batches;
        return batches;
    }
    // A batch asked for has arrived.
    void BatchReceived()
    {
        if (m_OutstandingRequests > 0)
            --m_OutstandingRequests;
    }
    int GetOutstandingRequests() const { return m_OutstandingRequests; }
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
