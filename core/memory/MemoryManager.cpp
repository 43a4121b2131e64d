#include "core/memory/MemoryManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/DynamicHeapAllocator.h"
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/LowLevelAllocator.h"
#include "core/memory/MimallocHeap.h"
#include "core/memory/QuarnDefaultAllocator.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/StripedAllocationCounters.h"
#include "core/memory/TLSAllocator.h"
#include "core/memory/ThreadsafeLinearAllocator.h"
#include "core/threads/ThreadID.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sched.h>

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
typedef QuarnDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef TLSAllocator<StackAllocator> TempAllocator;

// The static area: the manager and every allocator made at set-up, placed by a
// bump pointer. Its size is the sum of what is placed in it.
constexpr size_t kStaticSlotAlignment = 64;
constexpr size_t StaticSlot(size_t size) { return (size + kStaticSlotAlignment - 1) & ~(kStaticSlotAlignment - 1); }
constexpr size_t kStaticAreaSize = StaticSlot(sizeof(MemoryManager)) + StaticSlot(sizeof(FallbackAllocator)) +
    4 * StaticSlot(sizeof(DefaultAllocator)) + StaticSlot(sizeof(TempAllocator)) +
    StaticSlot(sizeof(ThreadsafeLinearAllocator)) + StaticSlot(sizeof(IphoneNewLabelAllocator));

alignas(kStaticSlotAlignment) unsigned char s_StaticArea[kStaticAreaSize];
size_t s_StaticAreaUsed = 0;

void* PlaceInStaticArea(size_t size, size_t alignment)
{
    static_assert(alignof(std::max_align_t) <= kStaticSlotAlignment, "static area alignment");
    (void)alignment;
    const size_t slot = StaticSlot(size);
    if (s_StaticAreaUsed + slot > kStaticAreaSize)
    {
        // A fixed build-time amount: overflowing it is a programming error.
        fputs("Memory manager static area is too small\n", stderr);
        __builtin_trap();
    }
    void* p = s_StaticArea + s_StaticAreaUsed;
    s_StaticAreaUsed += slot;
    return p;
}

template<class T, class... Args>
T* NewInStaticArea(Args&&... args)
{
    return new (PlaceInStaticArea(sizeof(T), alignof(T))) T(static_cast<Args&&>(args)...);
}

constinit std::atomic<MemoryManager*> s_MemoryManager{nullptr};
constinit std::atomic<int> s_MemoryManagerCreation{0};

// Set while this thread writes an out-of-memory report, so that a report
// whose own output cannot allocate does not start another one.
constinit thread_local bool t_InOutOfMemory = false;

MemoryManager& CreateMemoryManager()
{
    int expected = 0;
    if (s_MemoryManagerCreation.compare_exchange_strong(expected, 1))
    {
        InitializeMemoryLabelIDs();
        s_MemoryManager.store(NewInStaticArea<MemoryManager>(), std::memory_order_release);
    }
    MemoryManager* manager;
    while ((manager = s_MemoryManager.load(std::memory_order_acquire)) == nullptr)
        sched_yield();
    return *manager;
}

size_t RoundAlignment(size_t alignment)
{
    if (alignment == 0)
        return 16;
    alignment = ((alignment - 1) | 15) + 1;
    // Alignments are powers of two; round a stray value up to one.
    if ((alignment & (alignment - 1)) != 0)
        alignment = size_t(1) << (64 - __builtin_clzll(alignment));
    return alignment;
}

// Appends formatted text to a NUL-terminated buffer, each piece limited to
// 10,240 characters.
void AppendFormat(char* text, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendFormat(char* text, size_t capacity, const char* format, ...)
{
    char line[10240];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof(line), format, ap);
    va_end(ap);
    const size_t used = strnlen(text, capacity);
    if (used + 1 >= capacity)
        return;
    const size_t room = capacity - used - 1;
    const size_t length = strnlen(line, sizeof(line));
    const size_t n = length < room ? length : room;
    memcpy(text + used, line, n);
    text[used + n] = '\0';
}
}

MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = s_MemoryManager.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return CreateMemoryManager();
}

MemoryManager::MemoryManager()
    : m_NumAllocators(0)
    , m_Allocators()
    , m_IsActive(false)
    , m_IsInitialized(false)
    , m_TempAllocator(nullptr)
    , m_FallbackAllocator(nullptr)
    , m_NextFreeCustomAllocatorIndex(0)
    , m_NumRetiredAllocators(0)
    , m_RetiredAllocators()
{
    m_FallbackAllocator = NewInStaticArea<FallbackAllocator>(size_t(1048576), size_t(0), true, 0, "ALLOC_FALLBACK");
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomAllocators[i].nextFree = uintptr_t(i + 1);
    for (LabelInfo& info : m_AllocatorMap)
        info = LabelInfo{m_FallbackAllocator, 0};
}

constinit std::atomic<TaggedHeap*> MemoryManager::s_TaggedHeaps[kMemLabelCount] = {};

inline TaggedHeap* MemoryManager::GetTaggedHeap(MemLabelIdentifier label)
{
    return uint32_t(label) < uint32_t(kMemLabelCount) ? s_TaggedHeaps[label].load(std::memory_order_acquire) : nullptr;
}

void* MemoryManager::TryAllocateSmall(size_t size, size_t alignment, MemLabelIdentifier label)
{
    if (!TaggedHeap::IsSmallRequest(size, alignment))
        return nullptr;
    TaggedHeap* heap = GetTaggedHeap(label);
    if (heap == nullptr)
        return nullptr;
    void* ptr = heap->AllocateSmall(size);
    RouteThread(label);
    return ptr;
}

bool MemoryManager::TryDeallocateSmall(void* ptr, MemLabelIdentifier label)
{
    TaggedHeap* heap = GetTaggedHeap(label);
    if (heap == nullptr)
        return false;
    const bool freed = heap->TryFree(ptr);
    RouteThread(label);
    return freed;
}

void MemoryManager::RouteThread(MemLabelIdentifier label)
{
    SmallBlockCache& cache = t_SmallBlockCache;
    if (cache.state == SmallBlockCache::kOpen && !cache.HasRoute(uint32_t(label)))
        cache.SetRoute(uint32_t(label), s_TaggedHeaps[label].load(std::memory_order_acquire));
}

bool MemoryManager::IsTemporaryLabel(MemLabelIdentifier label) const
{
    return label >= 0 && label < kMemLabelCount && (m_AllocatorMap[label].flags & kTemporaryLabelFlag) != 0;
}

BaseAllocator* MemoryManager::GetRegisteredAllocator(int index) const
{
    return index >= 0 && index < m_NumAllocators ? m_Allocators[index] : nullptr;
}

BaseAllocator* MemoryManager::GetThreadTempAllocator() const
{
    return m_TempAllocator ? m_TempAllocator->GetCurrentAllocator() : nullptr;
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelIdentifier label) const
{
    if (label >= 0 && label < kMemLabelCount)
        return m_AllocatorMap[label].allocator;
    if (label >= kMemLabelCount && label < int(kMemLabelCount) + int(kMaxCustomAllocators))
    {
        const CustomAllocatorSlot& slot = m_CustomAllocators[label - kMemLabelCount];
        if (slot.nextFree > uintptr_t(kMaxCustomAllocators))
            return slot.allocator;
    }
    return nullptr;
}

void MemoryManager::ReportInvalidLabel(MemLabelIdentifier label)
{
    ReportError(LogModeError, __LINE__, "Invalid memory label %d: served with label Default", int(label));
}

BaseAllocator* MemoryManager::GetAllocatorOrDefault(MemLabelIdentifier label)
{
    if (BaseAllocator* allocator = GetAllocator(label))
        return allocator;
    ReportInvalidLabel(label);
    return m_AllocatorMap[kMemDefault].allocator;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    alignment = RoundAlignment(alignment);

    BaseAllocator* allocator;
    if (!m_IsInitialized.load(std::memory_order_relaxed))
        allocator = m_FallbackAllocator;
    else
    {
        if (label == kMemTempAlloc && m_TempAllocator)
        {
            // A thread without a stack, or a stack and overflow that gave
            // nothing: the request is served as Default.
            if (void* ptr = m_TempAllocator->Allocate(size, alignment))
                return ptr;
            label = kMemDefault;
        }
        allocator = GetAllocatorOrDefault(label);
    }

    void* ptr = allocator->Allocate(size, alignment);
    if (ptr == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemory(size, alignment, label, line, file);
    return ptr;
}

void MemoryManager::Deallocate(void* ptr, MemLabelIdentifier label)
{
    if (ptr == nullptr)
        return;
    if (!m_IsInitialized.load(std::memory_order_relaxed))
    {
        DeallocateAny(ptr);
        return;
    }
    if (label == kMemTempAlloc)
    {
        // The calling thread's stack frees its own pointers and its overflow
        // blocks; anything else (a thread without a stack, a request that was
        // served as Default) is retried as Default.
        if (m_TempAllocator && m_TempAllocator->TryDeallocate(ptr))
            return;
        label = kMemDefault;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr || !allocator->TryDeallocate(ptr))
        DeallocateAny(ptr);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    alignment = RoundAlignment(alignment);

    if (!m_IsInitialized.load(std::memory_order_relaxed))
    {
        void* moved = m_FallbackAllocator->Reallocate(ptr, size, alignment);
        if (moved == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemory(size, alignment, label, line, file);
        return moved;
    }

    if (label == kMemTempAlloc)
    {
        if (m_TempAllocator && m_TempAllocator->Contains(ptr))
        {
            if (void* moved = m_TempAllocator->Reallocate(ptr, size, alignment))
                return moved;
            // Retried as Default: the data moves out of the stack.
            void* moved = Allocate(size, alignment, kMemDefault, options, file, line);
            if (moved == nullptr)
                return nullptr;
            const size_t oldSize = m_TempAllocator->GetPtrSize(ptr);
            memcpy(moved, ptr, oldSize < size ? oldSize : size);
            m_TempAllocator->TryDeallocate(ptr);
            return moved;
        }
        label = kMemDefault;
    }
    else if (IsTemporaryLabel(label))
    {
        BaseAllocator* allocator = m_AllocatorMap[label].allocator;
        if (allocator->Contains(ptr))
            if (void* moved = allocator->Reallocate(ptr, size, alignment))
                return moved;
        label = kMemDefault;
    }

    BaseAllocator* allocator = GetAllocatorOrDefault(label);
    if (allocator->Contains(ptr))
    {
        void* moved = allocator->Reallocate(ptr, size, alignment);
        if (moved == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemory(size, alignment, label, line, file);
        return moved;
    }
    return ReallocateMoving(ptr, size, alignment, label, options, file, line);
}

void* MemoryManager::ReallocateMoving(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                      const char* file, int line)
{
    BaseAllocator* owner = FindAllocator(ptr);
    if (owner == nullptr)
    {
        // Its size is unknown, so its data cannot be moved.
        ReportError(LogModeError, __LINE__, "Reallocating a pointer that no allocator owns (%p)", ptr);
        return nullptr;
    }
    const size_t oldSize = owner->GetPtrSize(ptr);
    void* moved = Allocate(size, alignment, label, options, file, line);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    owner->Deallocate(ptr);
    return moved;
}

BaseAllocator* MemoryManager::FindAllocator(const void* ptr)
{
    if (ptr == nullptr)
        return nullptr;
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsAvailable() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (const CustomAllocatorSlot& slot : m_CustomAllocators)
            if (slot.nextFree > uintptr_t(kMaxCustomAllocators) && slot.allocator->Contains(ptr))
                return slot.allocator;
    }
    if (m_TempAllocator && m_TempAllocator->IsAvailable() && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    for (int i = 0; i < m_NumRetiredAllocators; ++i)
        if (m_RetiredAllocators[i]->Contains(ptr))
            return m_RetiredAllocators[i];
    return nullptr;
}

void MemoryManager::DeallocateAny(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = FindAllocator(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    if (m_IsInitialized.load(std::memory_order_relaxed))
    {
#if defined(QUARN_DEBUG)
        ReportError(LogModeError, __LINE__, "Freeing a pointer that no allocator owns (%p): passed to the system heap", ptr);
#endif
        free(ptr);
    }
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators >= kMaxAllocators)
    {
        fputs("Too many memory allocators registered\n", stderr);
        __builtin_trap();
    }
    m_Allocators[m_NumAllocators++] = allocator;
}

void MemoryManager::InitializeDefaultAllocators()
{
    if (IsActive())
        return;

    // The default heaps sit on mimalloc when it can be bound (never in
    // sanitizer builds), on the system heap otherwise.
    const MimallocApi* mimalloc = GetMimallocApi();
    DefaultAllocator* defaultAllocator = NewInStaticArea<DefaultAllocator>("ALLOC_DEFAULT", mimalloc);
    RegisterAllocator(defaultAllocator);
    for (LabelInfo& info : m_AllocatorMap)
        info = LabelInfo{defaultAllocator, 0};

    m_TempAllocator = NewInStaticArea<TempAllocator>("ALLOC_TEMP_THREAD");
    m_AllocatorMap[kMemTempAlloc] = LabelInfo{m_TempAllocator, kTemporaryLabelFlag};

    ThreadsafeLinearAllocator* jobAllocator =
        NewInStaticArea<ThreadsafeLinearAllocator>(int(kTempJobBlockSize), int(kTempJobMaxBlocks), "ALLOC_TEMP_JOB");
    RegisterAllocator(jobAllocator);
    m_AllocatorMap[kMemTempJobAlloc] = LabelInfo{jobAllocator, kTemporaryLabelFlag};
    m_AllocatorMap[kMemTempOverflow].flags |= kTemporaryLabelFlag;

    IphoneNewLabelAllocator* newDeleteAllocator = NewInStaticArea<IphoneNewLabelAllocator>("IOS new_delete", mimalloc);
    RegisterAllocator(newDeleteAllocator);
    m_AllocatorMap[kMemNewDelete].allocator = newDeleteAllocator;

    DefaultAllocator* gameObjectAllocator = NewInStaticArea<DefaultAllocator>("ALLOC_GAMEOBJECT", mimalloc);
    DefaultAllocator* gfxAllocator = NewInStaticArea<DefaultAllocator>("ALLOC_GFX", mimalloc);
    DefaultAllocator* profilerAllocator = NewInStaticArea<DefaultAllocator>("ALLOC_PROFILER", mimalloc);
    RegisterAllocator(gameObjectAllocator);
    RegisterAllocator(gfxAllocator);
    RegisterAllocator(profilerAllocator);
    for (MemLabelIdentifier label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                                     kMemBatchedGeometry, kMemTexture})
        m_AllocatorMap[label].allocator = gfxAllocator;
    m_AllocatorMap[kMemBaseObject].allocator = gameObjectAllocator;
    for (MemLabelIdentifier label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_AllocatorMap[label].allocator = profilerAllocator;

    m_IsActive.store(true, std::memory_order_release);
    m_IsInitialized.store(true, std::memory_order_release);
    for (int label = 0; label < kMemLabelCount; ++label)
        if ((m_AllocatorMap[label].flags & kTemporaryLabelFlag) == 0)
            s_TaggedHeaps[label].store(m_AllocatorMap[label].allocator->GetTaggedHeap(), std::memory_order_release);
}

void MemoryManager::ThreadInitialize(size_t stackSize)
{
    const bool mainThread = CurrentThreadIsMainThread();
    if (mainThread && !IsActive())
        InitializeDefaultAllocators();
    // Before set-up and after shutdown there is no temporary allocator: such a
    // thread's TempAlloc requests are served as Default.
    if (m_TempAllocator == nullptr || m_TempAllocator->GetCurrentAllocator() != nullptr)
        return;
    if (stackSize == 0)
        stackSize = mainThread ? kMainThreadStackSize : kThreadStackSize;
    void* memory = Allocate(sizeof(StackAllocator), alignof(StackAllocator), kMemManager, 0, "", __LINE__);
    if (memory == nullptr)
        return;
    m_TempAllocator->ThreadInitialize(new (memory) StackAllocator(stackSize, "ALLOC_TEMP_THREAD"));
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (m_TempAllocator)
        m_TempAllocator->ThreadCleanup();
    if (CurrentThreadIsMainThread() && IsInitialized())
        Shutdown();
}

void MemoryManager::Shutdown()
{
    // The tagged heaps are withdrawn: threads that still route small blocks
    // to them allocate through the manager (the fallback) from now on, and
    // their allocators are kept (below) so that those routes stay valid.
    for (std::atomic<TaggedHeap*>& heap : s_TaggedHeaps)
        heap.store(nullptr, std::memory_order_relaxed);
    for (int i = 0; i < m_NumAllocators; ++i)
        if (TaggedHeap* heap = m_Allocators[i]->GetTaggedHeap())
            heap->Counters().Withdraw();
    t_SmallBlockCache.ClearRoutes();
    TempAllocator* tempAllocator = m_TempAllocator;
    m_TempAllocator = nullptr;
    tempAllocator->~TempAllocator();
    m_IsInitialized.store(false, std::memory_order_release);

    // An allocator whose blocks are still in use is kept (not destroyed), so that
    // freeing those blocks later still reaches it; so is one with a tagged heap.
    for (int i = m_NumAllocators - 1; i >= 0; --i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        m_Allocators[i] = nullptr;
        if (allocator->HasLiveAllocations() || allocator->GetTaggedHeap() != nullptr)
            m_RetiredAllocators[m_NumRetiredAllocators++] = allocator;
        else
            allocator->~BaseAllocator();
    }
    m_NumAllocators = 0;
    for (LabelInfo& info : m_AllocatorMap)
        info = LabelInfo{m_FallbackAllocator, 0};
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (m_TempAllocator)
        m_TempAllocator->FrameMaintenance(cleanup);
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadFrameMaintenance()
{
    if (m_TempAllocator)
        m_TempAllocator->FrameMaintenance(false);
}

void MemoryManager::CollectThreadFreedMemory()
{
    if (const MimallocApi* mimalloc = GetMimallocApi())
        mimalloc->collect(true);
}

void MemoryManager::SetTempAllocatorSize(size_t size)
{
    StackAllocator* stack = m_TempAllocator ? m_TempAllocator->GetCurrentAllocator() : nullptr;
    if (stack && !stack->SetBlockSize(size))
        ReportError(LogModeError, __LINE__, "Could not resize the temporary allocator to %zu bytes: it is in use or out of memory", size);
}

void MemoryManager::PrintOverview(char* text, size_t capacity) const
{
    AppendFormat(text, capacity, "Memory overview\n\n");
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        const BaseAllocator* a = m_Allocators[i];
        AppendFormat(text, capacity, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(),
                     a->GetAllocatedMemorySize(), a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
    }
}

void MemoryManager::OutOfMemory(size_t size, size_t alignment, MemLabelIdentifier label, int line, const char* file)
{
    if (t_InOutOfMemory)
        return;
    t_InOutOfMemory = true;

    // The text comes from the system heap; when even that fails, from a static
    // emergency buffer that one thread at a time may use.
    static char s_EmergencyText[kOutOfMemoryTextSize];
    char* text = static_cast<char*>(malloc(kOutOfMemoryTextSize));
    const bool emergency = text == nullptr;
    if (emergency)
    {
        m_Mutex.Lock();
        text = s_EmergencyText;
    }
    text[0] = '\0';
    AppendFormat(text, kOutOfMemoryTextSize, "Could not allocate memory: System out of memory!\n");
    AppendFormat(text, kOutOfMemoryTextSize, "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size,
                 int(alignment), GetMemoryLabelName(label));
    AppendFormat(text, kOutOfMemoryTextSize, "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    PrintOverview(text, kOutOfMemoryTextSize);

    PrintConsole("%s", text);
    LogOutput(text, 0, "", 965, LogModeCriticalError, 0, 0);

    if (emergency)
        m_Mutex.Unlock();
    else
        free(text);
    t_InOutOfMemory = false;
}

// The labelled entry points.

// Small blocks of a label on a tagged heap go straight to it; everything else
// through the manager. The common cases (a block the thread's cache holds, a
// free that the cache has room for) are handled inline with no calls; every
// other case ends in a tail call that does the whole request again.
namespace
{
// Any request of any label: a small block of a tagged heap, or the manager's.
__attribute__((noinline)) void* AllocateUncached(size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                                const char* file, int line)
{
    if (void* ptr = MemoryManager::TryAllocateSmall(size, alignment, label))
        return ptr;
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

// Freeing never throws: noexcept also lets operator delete end in a tail call.
__attribute__((noinline)) void DeallocateUncached(void* ptr, MemLabelIdentifier label) noexcept
{
    if (!MemoryManager::TryDeallocateSmall(ptr, label))
        GetMemoryManager().Deallocate(ptr, label);
}

// The fast paths go through the thread's stripe of a fixed label (see
// SmallBlockCache::route); s_NoStripe, where there is none, never passes
// their tests.
inline bool IsFixedLabel(MemLabelIdentifier label) { return uint32_t(label) < uint32_t(kMemLabelCount); }

// A small block (at most 16-byte alignment) from the thread's cache made live
// in the heap of stripe, or null: also when counting it would raise the
// heap's peak (the general path then counts it). A size of 0 (no small
// class) finds its list empty.
inline void* AllocateCached(size_t size, TaggedHeap::Stripe& stripe)
{
    const size_t sizeClass = TaggedHeap::SizeClassOf(size);
    int64_t now;
    if (size <= TaggedHeap::kSmallRequest && StripedAllocationCounters::StaysBelowHigh(stripe, size, now))
        if (char* user = t_SmallBlockCache.Take(sizeClass))
            return TaggedHeap::StartCachedBlock(stripe, user, size, now);
    return nullptr;
}

// Keeps ptr in the thread's cache when it is a small block of the heap of
// stripe and the cache has room; false (nothing done) otherwise.
inline bool DeallocateCached(void* ptr, TaggedHeap::Stripe& stripe)
{
    // A block tagged as small has a size class the cache keeps.
    if (!TaggedHeap::OwnsSmallInPage(stripe, ptr))
        return false;
    const uint64_t sizeWord = TaggedHeap::SizeWordOf(ptr);
    const size_t sizeClass = TaggedBlocks::SizeClassOfSizeWord(sizeWord);
    if (!t_SmallBlockCache.TakeRoom(sizeClass))
        return false;
    TaggedHeap::FreeToCache(stripe, ptr, int64_t(sizeWord), sizeClass);
    return true;
}

// Counts an allocation of label: the temporary stacks' blocks are not counted,
// the job allocator's apart from the heaps'.
inline void CountAllocation(MemLabelIdentifier label)
{
    if (label == kMemTempJobAlloc)
        AllocationsMade::CountJobBlock();
    else if (label != kMemTempAlloc)
        AllocationsMade::Count();
}

inline void* AllocateRouted(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line)
{
    CountAllocation(label);
    if (alignment <= 16)
    {
        if (IsFixedLabel(label))
            if (void* ptr = AllocateCached(size, *t_SmallBlockCache.Route(uint32_t(label))))
                return ptr;
        // Every alignment up to 16 is served as 16: passing that keeps the
        // register of the alignment free for the path above.
        return AllocateUncached(size, 16, label, options, file, line);
    }
    return AllocateUncached(size, alignment, label, options, file, line);
}

inline void DeallocateRouted(void* ptr, MemLabelIdentifier label) noexcept
{
    if (IsFixedLabel(label) && DeallocateCached(ptr, *t_SmallBlockCache.Route(uint32_t(label))))
        return;
    DeallocateUncached(ptr, label);
}
}

void* NewWithLabel(size_t size, MemLabelIdentifier label, bool, size_t alignment, const char* file, int line)
{
    return AllocateRouted(size, alignment, label, kAllocateOptionNone, file, line);
}

void* AllocateWithLabel(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line)
{
    return AllocateRouted(size, alignment, label, options, file, line);
}

void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                          const char* file, int line)
{
    if (size != 0)
        CountAllocation(label);
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* ptr, MemLabelIdentifier label)
{
    DeallocateRouted(ptr, label);
}

void FreeWithLabelNoExcept(void* ptr, MemLabelIdentifier label, int) noexcept
{
    DeallocateRouted(ptr, label);
}

// Global operator new and delete go through the manager under label NewDelete
// (its identifier always holds the fixed ID, which is used here as a constant).
// The throwing forms report the failure (inside Allocate) and then throw
// std::bad_alloc, as every caller of operator new relies on a non-null result;
// the non-throwing forms answer null.

namespace
{
const MemLabelIdentifier kNewDeleteLabel = kMemLabelID_NewDelete;

__attribute__((noinline)) void* OperatorNewUncached(size_t size, size_t alignment, const char* file)
{
    void* ptr = AllocateUncached(size, alignment, kNewDeleteLabel, kAllocateOptionNone, file, 0);
    if (ptr == nullptr)
        throw std::bad_alloc();
    return ptr;
}

void* OperatorNew(size_t size, size_t alignment, const char* file)
{
    AllocationsMade::Count();
    if (size == 0)
        size = 4;
    if (alignment <= 16)
        if (void* ptr = AllocateCached(size, *t_SmallBlockCache.Route(uint32_t(kNewDeleteLabel))))
            return ptr;
    return OperatorNewUncached(size, alignment, file);
}

void* OperatorNewNoThrow(size_t size, size_t alignment, const char* file) noexcept
{
    return AllocateRouted(size, alignment, kNewDeleteLabel, kAllocateOptionNone, file, 0);
}

void OperatorDelete(void* ptr) noexcept
{
    DeallocateRouted(ptr, kNewDeleteLabel);
}
}

void* operator new(size_t size) { return OperatorNew(size, 16, "Overloaded New"); }
void* operator new[](size_t size) { return OperatorNew(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return OperatorNewNoThrow(size, 16, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return OperatorNewNoThrow(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t al) { return OperatorNew(size, size_t(al), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t al) { return OperatorNew(size, size_t(al), "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return OperatorNewNoThrow(size, size_t(al), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return OperatorNewNoThrow(size, size_t(al), "Overloaded New[]"); }

void operator delete(void* ptr) noexcept { OperatorDelete(ptr); }
void operator delete[](void* ptr) noexcept { OperatorDelete(ptr); }
void operator delete(void* ptr, size_t) noexcept { OperatorDelete(ptr); }
void operator delete[](void* ptr, size_t) noexcept { OperatorDelete(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { OperatorDelete(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { OperatorDelete(ptr); }
void operator delete(void* ptr, std::align_val_t) noexcept { OperatorDelete(ptr); }
void operator delete[](void* ptr, std::align_val_t) noexcept { OperatorDelete(ptr); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { OperatorDelete(ptr); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { OperatorDelete(ptr); }
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { OperatorDelete(ptr); }
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { OperatorDelete(ptr); }

// Referenced by the engine library's link options so that this file, with the
// operators above, is part of every program that links the engine.
extern "C" void QuarnMemoryManagerLinkAnchor() {}
