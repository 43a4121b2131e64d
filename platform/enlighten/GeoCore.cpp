/*
 * Forwards the kit's allocations to whichever allocator is installed, held in one atomic pointer,
 * and formats GUIDs as text. Free hands memory to the allocator installed at that moment, so a
 * block must go back before its allocator is replaced.
 */
#include "platform/enlighten/GeoCore.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Geo
{
namespace
{
std::atomic<MemoryAllocator*> s_Allocator{nullptr};
}

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    void* memory = nullptr;
    if (posix_memalign(&memory, alignment, size) != 0)
        return nullptr;
    return memory;
}

void AnsiAllocator::Free(void* memory)
{
    std::free(memory);
}

void SetMemoryAllocator(MemoryAllocator* allocator)
{
    s_Allocator.store(allocator);
}

MemoryAllocator* GetMemoryAllocator()
{
    return s_Allocator.load();
}

void* AllocAligned(size_t size, size_t alignment, const char* tag)
{
    // A single load serves both the null test and the call, so an uninstall on another thread
    // cannot slip between them.
    MemoryAllocator* allocator = s_Allocator.load();
    if (allocator == nullptr || size == 0)
        return nullptr;
    if (alignment < alignof(void*))
        alignment = alignof(void*);
    // A power of two has one bit set: 16 & 15 is 0, but 24 & 23 is 16 and is refused.
    if ((alignment & (alignment - 1)) != 0)
        return nullptr;
    return allocator->Allocate(size, alignment, tag != nullptr ? tag : "");
}

void Free(void* memory)
{
    if (memory == nullptr)
        return;
    if (MemoryAllocator* allocator = s_Allocator.load())
        allocator->Free(memory);
}

char* GeoGuidToString(const GeoGuid& guid, char* buffer, size_t size)
{
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, size, "%08x-%08x-%08x-%08x", guid.A, guid.B, guid.C, guid.D);
    return buffer;
}
} // namespace Geo
