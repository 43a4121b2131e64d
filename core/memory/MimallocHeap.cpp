#include "core/memory/MimallocHeap.h"
#include <atomic>
#include <ctime>
#include <dlfcn.h>
#include <mimalloc.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

constinit thread_local SmallBlockCache t_SmallBlockCache = SmallBlockCache::Unopened();

namespace
{
MimallocApi s_Api;

// Gives the thread's cached blocks back when the thread ends.
struct SmallBlockCacheRelease
{
    bool registered = false;
    ~SmallBlockCacheRelease() { t_SmallBlockCache.Release(); }
};
thread_local SmallBlockCacheRelease t_SmallBlockCacheRelease;
std::atomic<int> s_BindState{0}; // 0 not tried, 1 binding, 2 bound, 3 unavailable

template<class F>
bool Bind(void* library, const char* name, F& out)
{
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// Under valgrind the library is not bound either. Valgrind replaces a
// malloc library's entry points by their addresses, and the packaged
// library's free is the very function mi_free is (so are malloc and
// mi_malloc): our mi_free calls would reach valgrind's free, while
// mi_malloc_small and the aligned entry points, which no replaced name
// shares, still hand out mimalloc's own blocks. Every block freed through
// mi_free would then be freed by an allocator that did not make it. On the
// system allocator valgrind sees every block, as a sanitizer does.
[[maybe_unused]] bool RunningUnderValgrind()
{
#if defined(RUNNING_ON_VALGRIND)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

bool BindLibrary()
{
#if defined(QUARN_SANITIZER_BUILD)
    return false;
#else
    if (RunningUnderValgrind())
        return false;
    void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    // Large (2 MiB) OS pages where the system gives them: a heap that grows
    // object by object (a scene being loaded) then takes a fraction of the
    // page faults, and memory freed between loads is not given back and
    // faulted in again page by page. A MIMALLOC_LARGE_OS_PAGES setting in the
    // environment still decides.
    void (*setOptionDefault)(mi_option_t, long) = nullptr;
    if (Bind(library, "mi_option_set_default", setOptionDefault))
        setOptionDefault(mi_option_large_os_pages, 1);
    return Bind(library, "mi_malloc", s_Api.malloc) && Bind(library, "mi_malloc_small", s_Api.mallocSmall) &&
           Bind(library, "mi_malloc_aligned", s_Api.mallocAligned) &&
           Bind(library, "mi_malloc_aligned_at", s_Api.mallocAlignedAt) && Bind(library, "mi_free", s_Api.free) &&
           Bind(library, "mi_is_in_heap_region", s_Api.isInHeapRegion) && Bind(library, "mi_collect", s_Api.collect);
#endif
}
}

const MimallocApi* GetMimallocApi()
{
    int state = s_BindState.load(std::memory_order_acquire);
    if (state == 0)
    {
        int expected = 0;
        if (s_BindState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        {
            state = BindLibrary() ? 2 : 3;
            s_BindState.store(state, std::memory_order_release);
        }
    }
    while ((state = s_BindState.load(std::memory_order_acquire)) == 1)
    {
    }
    return state == 2 ? &s_Api : nullptr;
}

uintptr_t TaggedBlocks::MakeCookie(const void* owner)
{
    static const uintptr_t s_ProcessValue = uintptr_t(0x9E3779B97F4A7C15ull) ^ uintptr_t(time(nullptr)) ^
                                            (reinterpret_cast<uintptr_t>(&s_ProcessValue) << 16);
    return (reinterpret_cast<uintptr_t>(owner) * uintptr_t(0xBF58476D1CE4E5B9ull) ^ s_ProcessValue) | 1;
}

bool SmallBlockCache::Open()
{
    if (state != kUnopened)
        return false;
    const int offset = StripedAllocationCounters::ThreadOffset();
    if (!StripedAllocationCounters::IsOwnedOffset(offset))
    {
        state = kClosed;
        return false;
    }
    stripeOffset = uint32_t(offset);
    // Touching the thread-local registers its destructor. The stripe was
    // claimed (and its own release registered) first: thread-locals are
    // destroyed in reverse order, so the cache is released before the stripe.
    t_SmallBlockCacheRelease.registered = true;
    room = kMaxUnits;
    state = kOpen;
    return true;
}

void SmallBlockCache::SetRoute(uint32_t label, TaggedHeap* heap)
{
    route[label] = heap != nullptr ? &heap->Counters().StripeAt(stripeOffset) : &StripedAllocationCounters::s_NoStripe;
}

void SmallBlockCache::ClearRoutes()
{
    for (StripedAllocationCounters::Stripe*& r : route)
        r = &StripedAllocationCounters::s_NoStripe;
}

void SmallBlockCache::Release()
{
    ClearRoutes();
    state = kClosed;
    room = 0;
    const MimallocApi* api = GetMimallocApi();
    for (char*& list : head)
        while (char* user = list)
        {
            memcpy(&list, user - TaggedBlocks::kHeaderSize, sizeof(char*));
            api->free(user - TaggedBlocks::kHeaderSize);
        }
}
