#pragma once
#include "core/memory/MemoryLabels.h"
#include <cstddef>
#include <new>
#include <utility>

// Allocation options: bit 0 lets a request fail silently (null, no report).
enum AllocateOptions { kAllocateOptionNone = 0, kAllocateOptionReturnNullIfOutOfMemory = 1 };

// The labelled allocation entry points. file and line only appear in the
// out-of-memory report.
void* NewWithLabel(size_t size, MemLabelIdentifier label, bool flag, size_t alignment, const char* file, int line);
void* AllocateWithLabel(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelIdentifier label);
void FreeWithLabelNoExcept(void* ptr, MemLabelIdentifier label, int unused) noexcept;

#define QUARN_MALLOC(label, size) AllocateWithLabel((size), 16, (label), 0, "", __LINE__)
#define QUARN_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), 0, "", __LINE__)
#define QUARN_REALLOC(label, ptr, size) ReallocateWithLabel((ptr), (size), 16, (label), 0, "", __LINE__)
#define QUARN_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Constructs a T in labelled storage; the storage is released again when the
// constructor throws.
template<class T, class... Args>
T* QuarnNew(MemLabelIdentifier label, Args&&... args)
{
    void* p = NewWithLabel(sizeof(T), label, true, alignof(T), "", __LINE__);
    if (p == nullptr)
        return nullptr;
    try { return new (p) T(std::forward<Args>(args)...); }
    catch (...) { FreeWithLabelNoExcept(p, label, 0); throw; }
}

template<class T>
void QuarnDelete(T* object, MemLabelIdentifier label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}
