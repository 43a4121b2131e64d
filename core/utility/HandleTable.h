#pragma once
#include "core/memory/DynamicArray.h"
#include <cstdint>

// Versioned 32-bit handles: the index of a slot in bits 0-23 and the slot's
// generation in bits 24-31. Freeing a slot keeps its generation and the next
// allocation of the slot advances it, so a handle kept past its Free is no
// longer valid once the slot is reused. Slot 0 is reserved: no valid handle
// has index 0.
//
// A slot in use holds its own index (and generation); a free slot holds the
// index of the next free slot. Not thread-safe: the owner serialises use.
class HandleTable
{
public:
    enum : uint32_t
    {
        kIndexMask = 0x00FFFFFF,
        kGenerationShift = 24,
        kInvalidHandle = 0,
    };

    explicit HandleTable(MemLabelIdentifier label);
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // A new handle; kInvalidHandle (reported) when all 2^24 - 1 indexes are
    // in use or no memory could be had.
    uint32_t Allocate();
    // The index part of a new handle (0 when none could be had).
    uint32_t AllocateIndex();

    // Frees the slot of a valid handle. A handle that is not valid (index 0,
    // beyond the table, already freed or of an older generation) is refused:
    // false, and the table is unchanged.
    bool Free(uint32_t handle);
    // Frees a slot in use by index; an index that is 0, beyond the table or
    // not in use is refused (false).
    bool FreeIndex(uint32_t index);
    // Frees every slot in use.
    void FreeAll();

    // True when the handle names a slot in use with the handle's generation.
    bool IsValid(uint32_t handle) const;

    // Number of slots, the reserved slot 0 included.
    uint32_t GetSlotCount() const { return uint32_t(m_Slots.size()); }
    uint32_t GetFreeHead() const { return m_FreeHead; }

    static uint32_t IndexOf(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GenerationOf(uint32_t handle) { return handle >> kGenerationShift; }

private:
    bool IsIndexInUse(uint32_t index) const;
    void PushFree(uint32_t index);

    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead;
};
