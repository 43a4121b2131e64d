#pragma once
#include <cstddef>
#include <cstdlib>

// The system heap. Size arguments of Realloc and Free are not needed by it.
struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return malloc(size); }
    static void* Realloc(void* ptr, size_t size, size_t oldSize) { (void)oldSize; return realloc(ptr, size); }
    static void Free(void* ptr, size_t oldSize = 0) { (void)oldSize; free(ptr); }
};
