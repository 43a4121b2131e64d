#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// mimalloc, used through its API for the default heaps. The packaged library
// also exports malloc and free; it is bound at run time with local symbol
// scope, so that it never takes the place of the C library's heap for the
// rest of the process. Sanitizer builds never bind it: there the default
// heaps stay on the system allocator, which the sanitizers watch.
struct MimallocApi
{
    void* (*malloc)(size_t size);
    void* (*mallocSmall)(size_t size); // sizes up to kSmallSize
    void* (*mallocAligned)(size_t size, size_t alignment);
    void* (*mallocAlignedAt)(size_t size, size_t alignment, size_t offset);
    void (*free)(void* ptr);
    bool (*isInHeapRegion)(const void* ptr);
};

// The bound API, or null when the library is not there (or in a sanitizer
// build). Binds on the first call; safe from any thread.
const MimallocApi* GetMimallocApi();

// Blocks with a 16-byte header in front of the user pointer: at -16 a tag
// (the user address xor the owner's cookie), at -8 the AllocationHeader size
// word (requested size shifted left by one). The user pointer is the raw block
// + 16, aligned as asked. Ownership is mimalloc's own region check on the
// header address (so the header is never read in front of memory mimalloc
// does not hold) and then the tag; freeing clears the tag first.
namespace TaggedBlocks
{
const size_t kHeaderSize = 16;
// mimalloc's largest small size (128 words).
const size_t kSmallSize = 1024;
// mimalloc's region check covers addresses below 40 TiB, where it places its
// segments. A block above would not be recognised, so it is not handed out.
const uintptr_t kRegionLimit = uintptr_t(40) << 40;

// The user pointer, or null when mimalloc has no memory. outOfRegion is set
// (and nothing is kept) when mimalloc gave a block its check cannot see.
inline void* Allocate(const MimallocApi& api, size_t size, size_t alignment, uintptr_t cookie, bool& outOfRegion)
{
    outOfRegion = false;
    // Sizes in steps of 16 land in mimalloc's size classes of multiples of 16,
    // whose blocks are 16-byte aligned; an unaligned block (not expected) is
    // given back and asked for again with the alignment spelled out.
    const size_t rawSize = (size + kHeaderSize + 15) & ~size_t(15);
    void* raw;
    if (alignment <= 16)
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
    char* user = static_cast<char*>(raw) + kHeaderSize;
    const uint64_t tag = uint64_t(reinterpret_cast<uintptr_t>(user) ^ cookie);
    const uint64_t sizeWord = uint64_t(size) << 1;
    memcpy(user - 16, &tag, sizeof(tag));
    memcpy(user - 8, &sizeWord, sizeof(sizeWord));
    return user;
}

inline bool Owns(const MimallocApi& api, const void* user, uintptr_t cookie)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(user);
    if ((address & 15) != 0 || address < kHeaderSize || !api.isInHeapRegion(reinterpret_cast<const void*>(address - kHeaderSize)))
        return false;
    uint64_t tag;
    memcpy(&tag, reinterpret_cast<const void*>(address - kHeaderSize), sizeof(tag));
    return tag == uint64_t(address ^ cookie);
}

inline size_t GetSize(const void* user)
{
    uint64_t sizeWord;
    memcpy(&sizeWord, static_cast<const char*>(user) - 8, sizeof(sizeWord));
    return size_t(sizeWord >> 1);
}

// Frees an owned block.
inline void Free(const MimallocApi& api, void* user)
{
    char* raw = static_cast<char*>(user) - kHeaderSize;
    const uint64_t cleared = 0;
    memcpy(raw, &cleared, sizeof(cleared));
    api.free(raw);
}

// A cookie per owner: its address mixed with a per-process value, odd so
// that no user address maps to a zero (cleared) tag.
uintptr_t MakeCookie(const void* owner);
}
