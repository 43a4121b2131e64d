/*
 * Creates Metal buffers and manages the copies behind a vertex or index buffer. Update gives every
 * copy in use the same data and size; BeginWrite advances a dynamic buffer to its next copy when
 * the frame number changes and returns a pointer for the CPU to write through.
 */
#include "gfx/metal/BufferMetal.h"
#include "core/log/LogOutput.h"
#include <cstring>

mtl::Ref<mtl::Buffer> CreateMetalBuffer(mtl::Device* device, const void* bytes, size_t length)
{
    mtl::Ref<mtl::Buffer> buffer =
        bytes != nullptr ? device->newBufferWithBytes(bytes, length, 0) : device->newBufferWithLength(length, 0);
    if (!buffer)
        ReportError(LogModeError, __LINE__, "Metal: could not create a buffer of %zu bytes", length);
    return buffer;
}

void* GetMetalBufferPointer(mtl::Buffer* buffer, size_t offset)
{
    return static_cast<uint8_t*>(buffer->contents()) + offset;
}

mtl::Ref<mtl::Buffer> ReuseOrCreateMetalBuffer(mtl::Device* device, mtl::Ref<mtl::Buffer> buffer, bool forceNew,
                                               const void* bytes, size_t length, size_t* outLength)
{
    // Only an exact length match is reused, and without bytes the old contents remain.
    if (buffer && !forceNew && buffer->length() == length)
    {
        if (bytes != nullptr)
            std::memcpy(buffer->contents(), bytes, length);
    }
    else
        buffer = CreateMetalBuffer(device, bytes, length);
    *outLength = buffer ? buffer->length() : 0;
    return buffer;
}

template <class Base>
void BufferMetalImpl<Base>::Update(mtl::Device* device, int usage, int mode, const void* data, size_t size)
{
    const bool dynamic = usage != 0;
    const int copies = dynamic ? kCopies : 1;
    // A static buffer (usage 0) is recreated on every update, never overwritten in place.
    const bool forceNew = usage != this->m_Usage || (usage != 1 && usage != 2);
    size_t length = 0;
    for (int i = 0; i < copies; ++i)
        m_Storage[i] = ReuseOrCreateMetalBuffer(device, m_Storage[i], forceNew, data, size, &length);
    // Releases the copies left over when a dynamic buffer turns static.
    for (int i = copies; i < kCopies; ++i)
        m_Storage[i].reset();
    this->m_BufferSize = length;
    m_Dynamic = dynamic;
    if (!dynamic)
        m_Index = 0;
    this->m_Usage = usage;
    this->m_Mode = mode;
}

template <class Base>
void* BufferMetalImpl<Base>::BeginWrite(int frame, size_t offset, size_t size)
{
    if (m_Dynamic && m_FrameStamp != frame)
    {
        m_FrameStamp = frame;
        m_Index = (m_Index + 1) % kCopies;
    }
    mtl::Buffer* buffer = GetCurrentBuffer();
    // Subtracting avoids the overflow that offset + size could suffer: in 256 bytes, offset 200
    // admits size 56 but not 57.
    if (buffer == nullptr || offset > buffer->length() || size > buffer->length() - offset)
        return nullptr;
    return GetMetalBufferPointer(buffer, offset);
}

// The template bodies are visible only here, so a further Base needs its own instantiation.
template class BufferMetalImpl<VertexBuffer>;
template class BufferMetalImpl<IndexBuffer>;
