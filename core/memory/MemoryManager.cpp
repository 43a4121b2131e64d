#include "core/memory/MemoryManager.h"
#include <cstdlib>
#include <cstring>

#define QUARN_DEFINE_LABEL(name) MemLabelIdentifier kMem##name = -1;
QUARN_MEMORY_LABELS(QUARN_DEFINE_LABEL)
#undef QUARN_DEFINE_LABEL

void InitializeMemoryLabelIDs()
{
    int id = 0;
#define QUARN_ASSIGN_LABEL(name) kMem##name = id++;
    QUARN_MEMORY_LABELS(QUARN_ASSIGN_LABEL)
#undef QUARN_ASSIGN_LABEL
}

const char* GetMemoryLabelName(MemLabelIdentifier label)
{
    static const char* const names[] = {
#define QUARN_LABEL_NAME(name) #name,
        QUARN_MEMORY_LABELS(QUARN_LABEL_NAME)
#undef QUARN_LABEL_NAME
    };
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return label == 91 ? "" : names[label];
}

MemoryManager& GetMemoryManager()
{
    static MemoryManager* manager = [] { InitializeMemoryLabelIDs(); static MemoryManager m; return &m; }();
    return *manager;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelIdentifier, int, const char*, int)
{
    alignment = ((alignment - 1) | 15) + 1;
    size = (size + alignment - 1) / alignment * alignment;
    return aligned_alloc(alignment, size ? size : alignment);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t, MemLabelIdentifier, int, const char*, int)
{
    return realloc(ptr, size);
}

void MemoryManager::Deallocate(void* ptr, MemLabelIdentifier) { free(ptr); }
void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}
void MemoryManager::ThreadFrameMaintenance() {}
void MemoryManager::SetTempAllocatorSize(size_t) {}

void* NewWithLabel(size_t size, MemLabelIdentifier label, bool, size_t alignment, const char* file, int line)
{ return GetMemoryManager().Allocate(size, alignment, label, 0, file, line); }
void* AllocateWithLabel(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line)
{ return GetMemoryManager().Allocate(size, alignment, label, options, file, line); }
void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line)
{ return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line); }
void FreeWithLabel(void* ptr, MemLabelIdentifier label) { GetMemoryManager().Deallocate(ptr, label); }
void FreeWithLabelNoExcept(void* ptr, MemLabelIdentifier label, int) noexcept { GetMemoryManager().Deallocate(ptr, label); }
