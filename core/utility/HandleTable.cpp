/*
 * Hands out versioned handles from a growable slot array, with the free list threaded through the
 * free slots themselves. An index equal to the slot count marks the end of the list, so Allocate
 * reuses the most recently freed slot first and appends only when the list is empty. Callers of
 * PushFree first check that the slot is in use, since pushing one twice would corrupt the list.
 */
#include "core/utility/HandleTable.h"
#include "core/log/LogOutput.h"

HandleTable::HandleTable(MemLabelIdentifier label)
    : m_Slots(label), m_FreeHead(0)
{
    // Slot 0 never holds its own index, so it never counts as in use.
    m_Slots.push_back(kIndexMask);
    m_FreeHead = uint32_t(m_Slots.size());
}

HandleTable::~HandleTable()
{
    m_Slots.clear_dealloc();
    m_FreeHead = 0xFFFFFFFF;
}

uint32_t HandleTable::AllocateIndex()
{
    return IndexOf(Allocate());
}

uint32_t HandleTable::Allocate()
{
    const uint32_t index = m_FreeHead;
    if (index == m_Slots.size())
    {
        if (index >= kIndexMask)
        {
            ReportError(LogModeError, __LINE__, "HandleTable: all %u handle indexes are in use", unsigned(kIndexMask - 1));
            return kInvalidHandle;
        }
        const size_t before = m_Slots.size();
        m_Slots.push_back(index + 1);
        // The head still equals the unchanged size, so a later call can try to grow again.
        if (m_Slots.size() == before)
            return kInvalidHandle;
    }
    uint32_t& slot = m_Slots[index];
    m_FreeHead = slot & kIndexMask;
    // A new slot starts at generation 0, so index 1 is first handed out as 0x01000001; 255 wraps
    // to 0.
    const uint32_t generation = ((slot >> kGenerationShift) + 1) & 0xFF;
    slot = index | (generation << kGenerationShift);
    return slot;
}

bool HandleTable::IsIndexInUse(uint32_t index) const
{
    return index != 0 && index < m_Slots.size() && (m_Slots[index] & kIndexMask) == index;
}

void HandleTable::PushFree(uint32_t index)
{
    uint32_t& slot = m_Slots[index];
    slot = (slot & ~uint32_t(kIndexMask)) | (m_FreeHead & kIndexMask);
    m_FreeHead = index;
}

bool HandleTable::Free(uint32_t handle)
{
    if (!IsValid(handle))
        return false;
    PushFree(IndexOf(handle));
    return true;
}

bool HandleTable::FreeIndex(uint32_t index)
{
    if (!IsIndexInUse(index))
        return false;
    PushFree(index);
    return true;
}

void HandleTable::FreeAll()
{
    for (uint32_t index = 1; index < m_Slots.size(); ++index)
        if ((m_Slots[index] & kIndexMask) == index)
            PushFree(index);
}

bool HandleTable::IsValid(uint32_t handle) const
{
    const uint32_t index = IndexOf(handle);
    if (index == 0 || index >= m_Slots.size())
        return false;
    // A free slot holds an index other than its own, so this one comparison refuses both freed and
    // outdated handles.
    return m_Slots[index] == handle;
}
