#pragma once
#include <cstddef>
#include <cstdint>

// The kit's base layer: its memory allocator, 128-bit GUIDs and the small
// interfaces that host objects implement.
namespace Geo
{
// The allocator every kit allocation goes through. Allocate answers null on
// failure; Free accepts null.
class MemoryAllocator
{
public:
    virtual ~MemoryAllocator() {}
    virtual void* Allocate(size_t size, size_t alignment, const char* tag) = 0;
    virtual void Free(void* memory) = 0;
};

// The C library's heap with the requested alignment.
class AnsiAllocator : public MemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* tag) override;
    void Free(void* memory) override;
};

// Installs the allocator (null uninstalls). The kit does not own it.
void SetMemoryAllocator(MemoryAllocator* allocator);
MemoryAllocator* GetMemoryAllocator();

// Through the installed allocator: null when none is installed, when it fails,
// or for size 0. The alignment is raised to at least alignof(void*) and must be
// a power of two (null otherwise).
void* AllocAligned(size_t size, size_t alignment, const char* tag);
// Returns memory to the installed allocator; null does nothing.
void Free(void* memory);

// A 128-bit GUID: four 32-bit words in memory order. The engine's 128-bit
// hashes map onto it byte for byte.
struct GeoGuid
{
    uint32_t A, B, C, D;

    static GeoGuid Invalid() { return GeoGuid{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}; }
    bool operator==(const GeoGuid& o) const { return A == o.A && B == o.B && C == o.C && D == o.D; }
    bool operator!=(const GeoGuid& o) const { return !(*this == o); }
    // Word by word, first word most significant.
    bool operator<(const GeoGuid& o) const
    {
        if (A != o.A) return A < o.A;
        if (B != o.B) return B < o.B;
        if (C != o.C) return C < o.C;
        return D < o.D;
    }
};
static_assert(sizeof(GeoGuid) == 16, "a GUID is 16 bytes");

// Text form: the four words as eight lower-case hex digits each, joined by '-'
// (35 characters and a terminator). Writes at most size bytes, always
// terminated when size > 0; returns the buffer.
enum { kGeoGuidTextSize = 36 };
char* GeoGuidToString(const GeoGuid& guid, char* buffer, size_t size);

class NonCopyable
{
public:
    NonCopyable() = default;
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

// An object the kit gives back to its owner with Release.
class IGeoReleasable
{
public:
    virtual void Release() = 0;
    virtual ~IGeoReleasable() {}
};

// A binary stream the kit's readers and writers use. Counts are in elements.
class IGeoStream
{
public:
    virtual ~IGeoStream() {}
    virtual size_t Write(const void* source, size_t elementSize, size_t elementCount) = 0;
    virtual size_t Read(void* destination, size_t elementSize, size_t elementCount) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    // Whether the stream has reached an end it cannot pass.
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
};
} // namespace Geo
