#pragma once
#include <cstddef>
#include <cstdint>
#include "core/memory/AllocationHeader.h"
#include "core/memory/MemoryLabels.h"
#include "core/memory/StripedAllocationCounters.h"
#include <atomic>
#include <cstring>

// mimalloc, used through its API for the default heaps. The packaged library
// also exports malloc and free; it is bound at run time with local symbol
// scope, so that it never takes the place of the C library's heap for the
// rest of the process. Sanitizer builds, and runs under valgrind, never bind
// it: there the default heaps stay on the system allocator, which the
// sanitizers (and valgrind) watch.
struct MimallocApi
{
    void* (*malloc)(size_t size);
    void* (*mallocSmall)(size_t size); // sizes up to kSmallSize
    void* (*mallocAligned)(size_t size, size_t alignment);
    void* (*mallocAlignedAt)(size_t size, size_t alignment, size_t offset);
    void (*free)(void* ptr);
    bool (*isInHeapRegion)(const void* ptr);
    // Collects the calling thread's heap: blocks other threads freed into its
    // pages are taken back, and pages left empty go back to the system.
    // mimalloc does this by itself only while the thread allocates or frees.
    void (*collect)(bool force);
};

// The bound API, or null when the library is not there (or in a sanitizer
// build). Binds on the first call; safe from any thread.
const MimallocApi* GetMimallocApi();

// Blocks with a 16-byte header in front of the user pointer: at -16 a tag
// (the user address xor the owner's cookie), at -8 the AllocationHeader size
// word (requested size shifted left by one). The user pointer is the raw block
// + 16, aligned as asked. Ownership is the tag (see TaggedHeap::Owns);
// freeing clears the tag first.
namespace TaggedBlocks
{
const size_t kHeaderSize = 16;
// mimalloc's largest small size (128 words).
const size_t kSmallSize = 1024;
// mimalloc's region check covers addresses below 40 TiB, where it places its
// segments. A block above would not be recognised, so it is not handed out.
const uintptr_t kRegionLimit = uintptr_t(40) << 40;
// Blocks of at least this raw size start their user memory at a page. mimalloc
// gives such blocks back to the system when they are freed, and a stale
// pointer to one then points at unmapped memory: at a page start, its header
// is read only after mimalloc's region check (see TaggedHeap::Owns). The cost
// is at most a page on a block of a megabyte or more.
const size_t kPageStartSize = size_t(1) << 20;
const size_t kPageSize = 4096;

// The raw block size for a request: header and request, in steps of 16.
inline size_t RawSize(size_t size) { return (size + kHeaderSize + 15) & ~size_t(15); }
// The raw block size in steps of 16: the size class of the block.
inline size_t SizeClass(size_t size) { return (size + kHeaderSize + 15) >> 4; }
// The same from a block's size word (its size shifted left by one).
inline size_t SizeClassOfSizeWord(uint64_t sizeWord) { return size_t((sizeWord + 2 * (kHeaderSize + 15)) >> 5); }

// The small size classes: blocks of 1 to kSmallSize - kHeaderSize bytes
// (raw sizes 32 to kSmallSize). A block of 0 bytes (raw size 16, class 1) is
// not small.
const size_t kFirstSmallClass = 2;
const size_t kLastSmallClass = kSmallSize / 16;
inline bool IsSmallClass(size_t sizeClass) { return sizeClass - kFirstSmallClass <= kLastSmallClass - kFirstSmallClass; }

// Tags of blocks of a small size class are made with the owner's cookie with
// this bit flipped, so that a match with the small cookie alone also says
// that the block is small. Cookies are odd either way.
const uintptr_t kSmallTagBit = 2;
inline uintptr_t CookieFor(uintptr_t cookie, size_t rawSize) { return IsSmallClass(rawSize >> 4) ? cookie ^ kSmallTagBit : cookie; }

// Writes the header (tag and size word) in front of a block's user pointer.
inline char* WriteHeaderAt(char* user, size_t size, uintptr_t cookie)
{
    const uint64_t tag = uint64_t(reinterpret_cast<uintptr_t>(user) ^ cookie);
    const uint64_t sizeWord = uint64_t(size) << 1;
    memcpy(user - kHeaderSize, &tag, sizeof(tag));
    memcpy(user - 8, &sizeWord, sizeof(sizeWord));
    return user;
}
// Writes the header of a raw block and answers the user pointer.
inline char* WriteHeader(char* raw, size_t size, uintptr_t cookie) { return WriteHeaderAt(raw + kHeaderSize, size, cookie); }

// The user pointer, or null when mimalloc has no memory. outOfRegion is set
// (and nothing is kept) when mimalloc gave a block its check cannot see.
inline void* Allocate(const MimallocApi& api, size_t size, size_t alignment, uintptr_t cookie, bool& outOfRegion)
{
    outOfRegion = false;
    // Sizes in steps of 16 land in mimalloc's size classes of multiples of 16,
    // whose blocks are 16-byte aligned; an unaligned block (not expected) is
    // given back and asked for again with the alignment spelled out.
    const size_t rawSize = RawSize(size);
    void* raw;
    if (rawSize >= kPageStartSize)
        raw = api.mallocAlignedAt(rawSize, alignment > kPageSize ? alignment : kPageSize, kHeaderSize);
    else if (alignment <= 16)
    {
        raw = rawSize <= kSmallSize ? api.mallocSmall(rawSize) : api.malloc(rawSize);
        if (__builtin_expect((reinterpret_cast<uintptr_t>(raw) & 15) != 0, 0))
        {
            api.free(raw);
            raw = api.mallocAligned(rawSize, 16);
        }
    }
    else
        raw = api.mallocAlignedAt(rawSize, alignment, kHeaderSize);
    if (raw == nullptr)
        return nullptr;
    if (reinterpret_cast<uintptr_t>(raw) >= kRegionLimit)
    {
        api.free(raw);
        outOfRegion = true;
        return nullptr;
    }
    return WriteHeader(static_cast<char*>(raw), size, CookieFor(cookie, rawSize));
}

// A cookie per owner: its address mixed with a per-process value, odd so
// that no user address maps to a zero (cleared) tag.
uintptr_t MakeCookie(const void* owner);
}

// Each thread keeps the small mimalloc blocks it freed last, up to kMaxBytes,
// in LIFO lists by size class (raw size in steps of 16, see
// TaggedBlocks::SizeClass), and takes them again for small
// requests of the same raw size before it asks mimalloc. The blocks belong to
// no allocator while they sit here: every tagged heap may reuse them. A
// thread's blocks go back to mimalloc when the thread ends; from then on its
// frees go straight to mimalloc.
//
// The cache opens on the thread's first Keep, and only for a thread that holds
// a counter stripe of its own (see StripedAllocationCounters); it is released
// before the thread gives that stripe back. So while the cache holds a block
// or has room, stripeOffset is the thread's own stripe.
//
// While the cache is open, route holds for each fixed label that has a tagged
// heap the thread's own stripe in that heap's counters, set on the label's
// first uncached request (see SetRoute): the entry points find there the
// heap's small cookie and count there, with no other look-up. Only the thread
// itself reads and writes its routes. They are cleared when the cache is
// released; a heap that the memory manager withdraws at shutdown withdraws its
// counters, which turns every allocation through a route to it to the general
// path (see StripedAllocationCounters::Withdraw), while frees through it still
// free the heap's own blocks.
class TaggedHeap;

struct SmallBlockCache
{
    enum { kClasses = TaggedBlocks::kSmallSize / 16 + 1, kMaxBytes = 262144, kMaxUnits = kMaxBytes / 16 };
    enum State : uint8_t { kUnopened, kOpen, kClosed };
    static_assert(kMaxBytes >= TaggedBlocks::kSmallSize, "an open cache has room for any small block");

    // A kept block of a size class below kClasses, by its user pointer, or
    // null (always for a class that is not small: those lists stay empty).
    // The word in front of its header (its tag while live) holds the user
    // pointer of the next block of its list.
    char* Take(size_t sizeClass)
    {
        char* user = head[sizeClass];
        if (user != nullptr)
        {
            char* next;
            memcpy(&next, user - TaggedBlocks::kHeaderSize, sizeof(next));
            head[sizeClass] = next;
            // The room is counted in steps of 16 bytes: a size class is its
            // raw size in those steps.
            room += uint32_t(sizeClass);
            // The next block of the list is the next one taken: its link is
            // read then, and its header written.
            __builtin_prefetch(next - TaggedBlocks::kHeaderSize, 1);
        }
        return user;
    }

    // Whether a block of this size class may be kept: never while the cache
    // is not open (its room is then 0).
    bool HasRoom(size_t sizeClass) const { return sizeClass <= room; }
    // Keeps a block of a small size class by its user pointer (see
    // TaggedBlocks::IsSmallClass); the cache must have room.
    void Put(char* user, size_t sizeClass)
    {
        room -= uint32_t(sizeClass);
        PutInRoom(user, sizeClass);
    }
    // The same in two steps: TakeRoom answers whether the cache has room for
    // a block of the class, and if so takes it; PutInRoom then keeps the block.
    bool TakeRoom(size_t sizeClass)
    {
        const uint32_t left = room;
        if (sizeClass > left)
            return false;
        room = left - uint32_t(sizeClass);
        return true;
    }
    void PutInRoom(char* user, size_t sizeClass)
    {
        char* next = head[sizeClass];
        memcpy(user - TaggedBlocks::kHeaderSize, &next, sizeof(next));
        head[sizeClass] = user;
    }
    // Keeps a block of a small size class; false when the cache is full
    // (or cannot open) and the block must go back to mimalloc.
    bool Keep(char* user, size_t sizeClass)
    {
        // The first block of a thread opens the cache (kMaxBytes holds any small block).
        if (__builtin_expect(!HasRoom(sizeClass), 0) && (state != kUnopened || !Open()))
            return false;
        Put(user, sizeClass);
        return true;
    }
    // The bytes kept now.
    size_t Bytes() const { return state == kOpen ? (size_t(kMaxUnits) - room) * 16 : 0; }

    // Opens the cache on the first Keep of a thread, claiming the thread's
    // counter stripe and registering the release at thread end; false for a
    // thread that has no stripe of its own or has released its cache.
    bool Open();
    // Gives every kept block back to mimalloc and closes the cache.
    void Release();

    // The thread's stripe for a fixed label, or StripedAllocationCounters::
    // s_NoStripe (no route yet, no tagged heap, or the cache is not open).
    StripedAllocationCounters::Stripe* Route(uint32_t label) const { return route[label]; }
    bool HasRoute(uint32_t label) const { return route[label] != &StripedAllocationCounters::s_NoStripe; }
    // Sets the route of a fixed label to the thread's stripe of heap (none
    // for null); only for an open cache.
    void SetRoute(uint32_t label, TaggedHeap* heap);
    void ClearRoutes();
    // A cache that has not been opened: no blocks, no room, no routes.
    static constexpr SmallBlockCache Unopened()
    {
        SmallBlockCache cache{};
        for (StripedAllocationCounters::Stripe*& r : cache.route)
            r = &StripedAllocationCounters::s_NoStripe;
        return cache;
    }

    char* head[kClasses];
    uint32_t room;    // bytes that may still be kept, in steps of 16; 0 unless open
    uint32_t stripeOffset; // the thread's own stripe offset while open
    State state;
    StripedAllocationCounters::Stripe* route[kMemLabelCount];
};
// The engine links into executables only: local-exec addressing lets the
// inline paths reach the cache at a fixed offset, with no base register.
extern constinit thread_local SmallBlockCache t_SmallBlockCache __attribute__((tls_model("local-exec")));

// The tagged blocks of one allocator on mimalloc, with its live counters. The
// memory manager calls AllocateSmall and TryFree directly for the labels such
// a heap serves, without going through the allocator's virtual interface.
class TaggedHeap
{
public:
    // Requests up to this size with an alignment of at most 16 take the small path.
    static const size_t kSmallRequest = TaggedBlocks::kSmallSize - TaggedBlocks::kHeaderSize;
    static bool IsSmallRequest(size_t size, size_t alignment) { return alignment <= 16 && size - 1 < kSmallRequest; }

    // api may be null (no mimalloc): then only the counters are used.
    TaggedHeap(const MimallocApi* api, const void* owner, std::atomic<size_t>& peak)
        : m_Api(api)
        , m_MallocSmall(api ? api->mallocSmall : nullptr)
        , m_Free(api ? api->free : nullptr)
        , m_Cookie(TaggedBlocks::MakeCookie(owner))
        , m_SmallCookie(m_Cookie ^ TaggedBlocks::kSmallTagBit)
        , m_Peak(peak)
    {
        m_Counters.SetOwnerWords(m_SmallCookie, kInPageMask);
    }

    bool IsTagged() const { return m_Api != nullptr; }
    StripedAllocationCounters& Counters() { return m_Counters; }
    const StripedAllocationCounters& Counters() const { return m_Counters; }

    // Any size and alignment; see TaggedBlocks::Allocate. Small requests take
    // the small path first.
    void* Allocate(size_t size, size_t alignment, bool& outOfRegion)
    {
        if (IsSmallRequest(size, alignment))
            if (void* user = AllocateSmall(size))
            {
                outOfRegion = false;
                return user;
            }
        void* user = TaggedBlocks::Allocate(*m_Api, size, alignment, m_Cookie, outOfRegion);
        if (user != nullptr)
            m_Counters.Add(size, m_Peak);
        return user;
    }

    // 1 to kSmallRequest bytes at 16-byte alignment. Null when mimalloc has no
    // memory or gave a block this heap does not hand out (misaligned, or out
    // of its region check): the caller then takes the general path.
    void* AllocateSmall(size_t size)
    {
        const size_t sizeClass = SizeClassOf(size);
        char* user = t_SmallBlockCache.Take(sizeClass);
        if (user == nullptr)
        {
            char* raw = static_cast<char*>(m_MallocSmall(sizeClass * 16));
            const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
            if (__builtin_expect((address & 15) != 0 || address - 1 >= TaggedBlocks::kRegionLimit - 1, 0))
            {
                if (raw != nullptr)
                    m_Free(raw);
                return nullptr;
            }
            user = raw + TaggedBlocks::kHeaderSize;
        }
        TaggedBlocks::WriteHeaderAt(user, size, m_SmallCookie);
        m_Counters.Add(size, m_Peak);
        return user;
    }

    // Whether ptr is a live block of this heap. ptr must point into mapped
    // memory (any live object does). The tag in front of it is read directly
    // when it lies in the same page as ptr; a pointer at the start of a page
    // has its header read only after mimalloc's region check says the page in
    // front is its own.
    bool Owns(const void* ptr) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        if (m_Api == nullptr || (address & 15) != 0)
            return false;
        if (__builtin_expect((address & (TaggedBlocks::kPageSize - 1)) == 0, 0) &&
            (address < TaggedBlocks::kHeaderSize || !m_Api->isInHeapRegion(reinterpret_cast<const void*>(address - TaggedBlocks::kHeaderSize))))
            return false;
        uint64_t tag;
        memcpy(&tag, reinterpret_cast<const void*>(address - TaggedBlocks::kHeaderSize), sizeof(tag));
        // Made with the cookie or with the small cookie (one bit apart).
        return ((tag ^ uint64_t(address ^ m_Cookie)) | TaggedBlocks::kSmallTagBit) == TaggedBlocks::kSmallTagBit;
    }

    // The raw size (and the size class) of a request or of an owned block's size.
    static size_t RawSizeOf(size_t size) { return TaggedBlocks::RawSize(size); }
    static size_t SizeClassOf(size_t size) { return TaggedBlocks::SizeClass(size); }
    static size_t SizeOf(const void* ptr) { return AllocationHeader::GetRequestedSize(ptr); }

    // The fast halves of AllocateSmall and Release, for a thread whose cache
    // is open, through the thread's stripe of the heap (its route: the
    // stripe's owner key is the heap's small cookie).
    // StartCachedBlock makes a block taken from the thread's cache live, once
    // StripedAllocationCounters::StaysBelowHigh has answered now for its size.
    // OwnsSmallInPage is Owns for a block of a small size class whose header
    // lies in the pointer's own page, without calls, and false for any other
    // pointer (Owns answers for those). FreeToCache keeps an owned small block
    // of size class sizeClass in the cache, whose room SmallBlockCache::TakeRoom
    // has taken.
    using Stripe = StripedAllocationCounters::Stripe;
    static void* StartCachedBlock(Stripe& stripe, char* user, size_t size, int64_t now)
    {
        StripedAllocationCounters::CountOwnedAllocation(stripe, now);
        return TaggedBlocks::WriteHeaderAt(user, size, stripe.ownerKey);
    }
    // The owner mask of a heap's stripes: the bits of a pointer of which one
    // must be set for its header to lie in its own page (s_NoStripe's mask
    // of 0 never passes).
    static const uintptr_t kInPageMask = (TaggedBlocks::kPageSize - 1) & ~uintptr_t(15);
    static bool OwnsSmallInPage(const Stripe& stripe, const void* ptr)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        if ((address & stripe.ownerMask) == 0)
            return false;
        return HasSmallTag(ptr, stripe.ownerKey);
    }
    static void FreeToCache(Stripe& stripe, void* ptr, int64_t sizeWord, size_t sizeClass)
    {
        StripedAllocationCounters::CountOwnedFree(stripe, sizeWord);
        t_SmallBlockCache.PutInRoom(static_cast<char*>(ptr), sizeClass);
    }
    static uint64_t SizeWordOf(const void* ptr) { return AllocationHeader::ReadHeader(ptr); }

    // Frees ptr when it is a live block of this heap; false (nothing done) otherwise.
    bool TryFree(void* ptr)
    {
        if (!Owns(ptr))
            return false;
        Release(ptr);
        return true;
    }

    // Frees an owned block: into the thread's cache when it is small and
    // there is room, otherwise to mimalloc. Either way the tag is gone: a kept
    // block's first word is a 16-aligned pointer or null, and a tag (an
    // address xor an odd cookie) is odd.
    void Release(void* ptr)
    {
        char* raw = static_cast<char*>(ptr) - TaggedBlocks::kHeaderSize;
        const size_t size = SizeOf(ptr);
        m_Counters.Remove(size);
        if (TaggedBlocks::IsSmallClass(SizeClassOf(size)) && t_SmallBlockCache.Keep(static_cast<char*>(ptr), SizeClassOf(size)))
            return;
        const uint64_t cleared = 0;
        memcpy(raw, &cleared, sizeof(cleared));
        m_Free(raw);
    }

private:
    // Whether ptr has the tag of a small block made with smallCookie; its
    // header must lie in mapped memory. A pointer that is not 16-aligned
    // cannot match: tags are made of aligned addresses.
    static bool HasSmallTag(const void* ptr, uintptr_t smallCookie)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        uint64_t tag;
        memcpy(&tag, reinterpret_cast<const void*>(address - TaggedBlocks::kHeaderSize), sizeof(tag));
        return tag == uint64_t(address ^ smallCookie);
    }

    const MimallocApi* m_Api;
    void* (*m_MallocSmall)(size_t);
    void (*m_Free)(void*);
    uintptr_t m_Cookie;
    uintptr_t m_SmallCookie; // for blocks of a small size class
    std::atomic<size_t>& m_Peak;
    StripedAllocationCounters m_Counters;
};
