#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The block header of the heap allocators. The 8 bytes just before the user
// pointer hold the requested size shifted left by one, with bit 0 set when the
// block starts with padding. A raw block from the system is size + alignment
// - 1 + 8 bytes; the padding (below the alignment) makes raw + padding + 8 a
// multiple of the alignment. Padding bytes are filled with 0xAA and the 32-bit
// word just before the header holds the padding length.
namespace AllocationHeader
{
const size_t kHeaderSize = 8;
// Sizes above this cannot be recorded (the header keeps size << 1) and are refused.
const size_t kMaxRequestSize = SIZE_MAX >> 2;

// The raw block size for a request, or 0 when the request can never be served.
inline size_t GetRawSize(size_t size, size_t alignment)
{
    if (size > kMaxRequestSize || alignment > kMaxRequestSize)
        return 0;
    return size + alignment - 1 + kHeaderSize;
}

inline size_t GetPadding(const void* raw, size_t alignment)
{
    return (alignment - 1) & (size_t(0) - reinterpret_cast<uintptr_t>(raw) - kHeaderSize);
}

// Writes the header into a raw block and answers the user pointer.
inline void* Setup(void* raw, size_t size, size_t alignment)
{
    char* base = static_cast<char*>(raw);
    const size_t padding = GetPadding(raw, alignment);
    char* user = base + padding + kHeaderSize;
    uint64_t header = uint64_t(size) << 1;
    if (padding != 0)
    {
        memset(base, 0xAA, padding);
        const uint32_t length = uint32_t(padding);
        memcpy(user - kHeaderSize - sizeof(uint32_t), &length, sizeof(length));
        header |= 1;
    }
    memcpy(user - kHeaderSize, &header, sizeof(header));
    return user;
}

inline uint64_t ReadHeader(const void* user)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(user) - kHeaderSize, sizeof(header));
    return header;
}

inline size_t GetRequestedSize(const void* user)
{
    return size_t(ReadHeader(user) >> 1);
}

inline size_t GetPaddingOf(const void* user)
{
    if ((ReadHeader(user) & 1) == 0)
        return 0;
    uint32_t length;
    memcpy(&length, static_cast<const char*>(user) - kHeaderSize - sizeof(uint32_t), sizeof(length));
    return length;
}

inline void* GetRawBlock(void* user)
{
    return static_cast<char*>(user) - kHeaderSize - GetPaddingOf(user);
}
}
