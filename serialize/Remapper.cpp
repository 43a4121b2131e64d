// The map between instance IDs and the serialized identifiers (file index
// and local ID) of the objects of the persistent manager's files, with the
// preallocated ID range of a file read whole.
#include "serialize/PersistentManager.h"
#include "core/log/LogOutput.h"
#include <algorithm>
#include <vector>

int Remapper::SerializedObjectIdentifierToInstanceID(int fileIndex, int64_t localID)
{
    if (fileIndex == -1)
        return 0;
    if (fileIndex == m_PreallocatedFileIndex)
        return int(uint32_t(m_PreallocatedBase) + 2u * uint32_t(localID));
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = fileIndex;
    identifier.localIdentifierInFile = localID;
    std::map<SerializedObjectIdentifier, int>::const_iterator found = m_IdentifierToInstanceID.find(identifier);
    if (found != m_IdentifierToInstanceID.end())
        return found->second;
    if (m_HighestMappedInstanceID > INT_MAX - 2)
    {
        // Every positive 32-bit ID is handed out (a damaged file can claim a
        // huge preallocated range): the object gets no ID and is not loaded.
        ReportError(LogModeError, 0, "No instance ID is left for an object of a serialized file");
        return 0;
    }
    m_HighestMappedInstanceID += 2;
    m_IdentifierToInstanceID[identifier] = m_HighestMappedInstanceID;
    m_InstanceIDToIdentifier[m_HighestMappedInstanceID] = identifier;
    return m_HighestMappedInstanceID;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier) const
{
    if (m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedBase && instanceID <= m_PreallocatedEnd)
    {
        identifier.serializedFileIndex = m_PreallocatedFileIndex;
        identifier.localIdentifierInFile = (int64_t(instanceID) - m_PreallocatedBase) / 2;
        return true;
    }
    std::map<int, SerializedObjectIdentifier>::const_iterator found = m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
    {
        identifier = SerializedObjectIdentifier();
        return false;
    }
    identifier = found->second;
    return true;
}

bool Remapper::InstanceIDToIdentifierReadFrom(int instanceID, SerializedObjectIdentifier& identifier) const
{
    if (InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return true;
    // The last range that starts at or below the ID.
    std::vector<ClosedRange>::const_iterator after =
        std::upper_bound(m_ClosedRanges.begin(), m_ClosedRanges.end(), instanceID,
                         [](int id, const ClosedRange& range) { return id < range.base; });
    if (after == m_ClosedRanges.begin())
        return false;
    const ClosedRange& range = *(after - 1);
    if (instanceID > range.end || (int64_t(instanceID) - range.base) % 2 != 0)
        return false;
    identifier.serializedFileIndex = range.fileIndex;
    identifier.localIdentifierInFile = (int64_t(instanceID) - range.base) / 2;
    return true;
}

void Remapper::RemoveFile(int fileIndex, std::vector<int>* removedIDs)
{
    SerializedObjectIdentifier first;
    first.serializedFileIndex = fileIndex;
    first.localIdentifierInFile = INT64_MIN;
    std::map<SerializedObjectIdentifier, int>::iterator it = m_IdentifierToInstanceID.lower_bound(first);
    while (it != m_IdentifierToInstanceID.end() && it->first.serializedFileIndex == fileIndex)
    {
        if (removedIDs != nullptr)
            removedIDs->push_back(it->second);
        m_InstanceIDToIdentifier.erase(it->second);
        it = m_IdentifierToInstanceID.erase(it);
    }
}

void Remapper::Remove(int instanceID)
{
    std::map<int, SerializedObjectIdentifier>::iterator found = m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
        return;
    m_IdentifierToInstanceID.erase(found->second);
    m_InstanceIDToIdentifier.erase(found);
}

void Remapper::GetInstanceIDsOfFile(int fileIndex, std::vector<int>& instanceIDs) const
{
    SerializedObjectIdentifier first;
    first.serializedFileIndex = fileIndex;
    first.localIdentifierInFile = INT64_MIN;
    for (std::map<SerializedObjectIdentifier, int>::const_iterator it = m_IdentifierToInstanceID.lower_bound(first);
         it != m_IdentifierToInstanceID.end() && it->first.serializedFileIndex == fileIndex; ++it)
        instanceIDs.push_back(it->second);
}

bool Remapper::OpenPreallocatedRange(int fileIndex, int64_t largestLocalID)
{
    // base + 2 x local ID must stay a positive 32-bit ID for every local ID
    // of the range; otherwise the IDs would wrap into other objects' IDs.
    const int64_t base = int64_t(m_HighestMappedInstanceID) + 2;
    if (largestLocalID < 0 || largestLocalID > (int64_t(INT_MAX) - base) / 2)
        return false;
    m_PreallocatedBase = int(base);
    m_HighestMappedInstanceID = int(base + 2 * largestLocalID);
    m_PreallocatedEnd = m_HighestMappedInstanceID;
    m_PreallocatedFileIndex = fileIndex;
    return true;
}

void Remapper::ClosePreallocatedRange()
{
    if (m_PreallocatedFileIndex != -1)
        m_ClosedRanges.push_back(ClosedRange{m_PreallocatedBase, m_PreallocatedEnd, m_PreallocatedFileIndex});
    m_PreallocatedBase = 0;
    m_PreallocatedEnd = 0;
    m_PreallocatedFileIndex = -1;
}
