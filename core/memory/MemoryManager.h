#pragma once
#include "core/memory/MemoryMacros.h"
#include <cstddef>

// The single owner of the label table and of all allocators.
// (Placeholder front until the allocators are in: everything goes to the system heap.)
class MemoryManager
{
public:
    void* Allocate(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    void Deallocate(void* ptr, MemLabelIdentifier label);

    // Per-thread set-up and tear-down of the temporary stack (0 = default size).
    void ThreadInitialize(size_t stackSize = 0);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();
    void SetTempAllocatorSize(size_t size);
};

MemoryManager& GetMemoryManager();
