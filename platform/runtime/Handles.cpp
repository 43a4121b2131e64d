// GC handles: a table of slots in uncollectable chunks. A strong slot holds
// the object pointer (the chunk is a root); a weak slot holds the hidden
// pointer and is registered as a disappearing link, which the collector clears
// once the object is unreachable, before finalisers run.
#include "platform/runtime/MrtInternal.h"
#include <gc/gc.h>

namespace mrt
{
namespace
{
constexpr uint32_t kChunkSize = 1024;
constexpr uint32_t kMaxChunks = 4096;

enum : uint8_t
{
    kFree = 0,
    kStrong = 1,
    kWeak = 2,
};

struct HandleChunk
{
    void* slots[kChunkSize];
};

struct HandleTable
{
    std::mutex lock;
    HandleChunk* chunks[kMaxChunks] = {};
    uint8_t* kinds[kMaxChunks] = {};
    uint32_t used = 0; // slots ever handed out
    std::vector<uint32_t> freeList;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable();
    return *table;
}

// A new slot index, or UINT32_MAX when the table is full.
uint32_t TakeSlot(HandleTable& t)
{
    if (!t.freeList.empty())
    {
        uint32_t index = t.freeList.back();
        t.freeList.pop_back();
        return index;
    }
    if (t.used >= kChunkSize * kMaxChunks)
        return UINT32_MAX;
    uint32_t chunk = t.used / kChunkSize;
    if (t.chunks[chunk] == nullptr)
    {
        detail::EnsureCollector();
        t.chunks[chunk] = static_cast<HandleChunk*>(GC_MALLOC_UNCOLLECTABLE(sizeof(HandleChunk)));
        t.kinds[chunk] = new uint8_t[kChunkSize]();
    }
    return t.used++;
}

void* RevealWeak(void* slot)
{
    GC_hidden_pointer hidden = *static_cast<GC_hidden_pointer*>(slot);
    return hidden != 0 ? GC_REVEAL_POINTER(hidden) : nullptr;
}

bool Locate(GCHandle handle, uint32_t& chunk, uint32_t& index)
{
    if (handle == 0)
        return false;
    uint32_t slot = handle - 1;
    chunk = slot / kChunkSize;
    index = slot % kChunkSize;
    return chunk < kMaxChunks && Table().chunks[chunk] != nullptr;
}
} // namespace

GCHandle GCHandleNew(Object* obj, bool)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    uint32_t slot = TakeSlot(t);
    if (slot == UINT32_MAX)
        return 0;
    t.chunks[slot / kChunkSize]->slots[slot % kChunkSize] = obj;
    t.kinds[slot / kChunkSize][slot % kChunkSize] = kStrong;
    return slot + 1;
}

GCHandle GCHandleNewWeak(Object* obj)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    uint32_t slot = TakeSlot(t);
    if (slot == UINT32_MAX)
        return 0;
    void** link = &t.chunks[slot / kChunkSize]->slots[slot % kChunkSize];
    if (obj != nullptr)
    {
        *reinterpret_cast<GC_hidden_pointer*>(link) = GC_HIDE_POINTER(obj);
        GC_GENERAL_REGISTER_DISAPPEARING_LINK(link, obj);
    }
    else
        *link = nullptr;
    t.kinds[slot / kChunkSize][slot % kChunkSize] = kWeak;
    return slot + 1;
}

Object* GCHandleGetTarget(GCHandle handle)
{
    uint32_t chunk, index;
    if (!Locate(handle, chunk, index))
        return nullptr;
    HandleTable& t = Table();
    void** slot = &t.chunks[chunk]->slots[index];
    switch (t.kinds[chunk][index])
    {
        case kStrong:
            return static_cast<Object*>(__atomic_load_n(slot, __ATOMIC_ACQUIRE));
        case kWeak:
            // Under the allocation lock, so a collection cannot clear the link
            // between the read and the caller receiving a visible pointer.
            return static_cast<Object*>(GC_call_with_alloc_lock(&RevealWeak, slot));
        default:
            return nullptr;
    }
}

void GCHandleFree(GCHandle handle)
{
    uint32_t chunk, index;
    if (!Locate(handle, chunk, index))
        return;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    uint8_t& kind = t.kinds[chunk][index];
    if (kind == kFree)
        return;
    void** slot = &t.chunks[chunk]->slots[index];
    if (kind == kWeak)
        GC_unregister_disappearing_link(slot);
    *slot = nullptr;
    kind = kFree;
    t.freeList.push_back(handle - 1);
}
} // namespace mrt
