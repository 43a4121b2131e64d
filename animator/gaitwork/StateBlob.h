#pragma once
// Copies an Animator's whole run-time state (the avatar memory and every
// block it reaches through offset pointers) into one contiguous block that
// can be moved as raw bytes.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/Avatar.h"
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gaitwork
{
// Lays out a structure graph in one growing byte array: each pointee is
// reserved at the end of the output at its alignment and its fields written
// into its frame; offset pointers are written as the distance from the field
// to the pointee with a zero pointer cache. The output is zero-filled as it
// grows, so alignment gaps are zero.
class BlobWriter
{
public:
    void Init(uint32_t flags);
    // Pads the output to the alignment and opens a frame of size bytes there.
    void Reserve(size_t size, const void* source, size_t alignment);
    // Writes an offset pointer field at the current frame position: the
    // distance to the next output position aligned for the pointee, or 0.
    void BeginOffsetPtr(bool hasPointee, size_t alignment);
    void Pop();
    // Aligns the frame position and copies size bytes of a scalar field.
    void Write(const void* data, size_t size, size_t alignment);
    void Align(size_t alignment);

    uint32_t GetFlags() const { return m_Flags; }
    bool GetReserveNext() const { return m_ReserveNext; }
    const std::vector<uint8_t>& GetOutput() const { return m_Output; }
    size_t GetFrameDepth() const { return m_Frames.size(); }

private:
    struct Frame
    {
        size_t start;
        size_t written;
        const void* source;
        size_t size;
    };
    uint32_t m_Flags = 0;
    std::vector<uint8_t> m_Output;
    std::vector<Frame> m_Frames;
    bool m_ReserveNext = true;
};

// The state copied into one block from alloc (16-byte aligned). outSize is
// the block's size; when the allocation fails it is the size needed and the
// answer is null.
AvatarMemory* CopyAvatarMemoryBlob(const AvatarMemory& state, memory::Allocator& alloc, size_t& outSize);
} // namespace gaitwork
