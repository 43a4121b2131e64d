#pragma once
#include "core/log/LogOutput.h"
#include "core/memory/DynamicArray.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/GLESEntryPoints.h"
#include <climits>
#include <cstring>

// Usage classes of the engine's buffer usages (0 static, 1 dynamic, 2 dynamic,
// 3 written by the GPU).
struct VertexBufferUsageMapperGLES
{
    enum { kInitialUsage = kDataBufferStaticVertex };
    static int Map(int usage)
    {
        switch (usage)
        {
            case 0: return kDataBufferStaticVertex;
            case 3: return kDataBufferStreamOutVertex;
            default: return kDataBufferDynamicVertex;
        }
    }
};

struct IndexBufferUsageMapperGLES
{
    enum { kInitialUsage = kDataBufferStaticIndex };
    static int Map(int usage) { return usage == 0 ? kDataBufferStaticIndex : kDataBufferDynamicIndex; }
};

// A vertex or index buffer of the OpenGL ES device. It owns at most one
// current GL data buffer, swapped for another from the recycler whenever the
// GPU may still read it, and (on devices that cannot map buffer ranges) a
// system-memory copy that writes go to first.
template<class B, class M>
class DrawBufferGLES : public B
{
public:
    DrawBufferGLES() : m_DataBuffer(nullptr), m_DataUsage(M::kInitialUsage), m_Shadow(kMemDynamicArray),
                       m_MappedThroughGL(false), m_WriteOffset(0) {}
    ~DrawBufferGLES() override
    {
        if (m_DataBuffer != nullptr)
            m_DataBuffer->Release();
        m_Shadow.clear_dealloc();
    }

    // Stores the usage and size and uploads the whole buffer (data may be null).
    void Update(int usage, int mode, size_t size, const void* data)
    {
        this->m_Mode = mode;
        if (usage != this->m_Usage)
        {
            this->m_Usage = usage;
            m_DataUsage = M::Map(usage);
            ReleaseDataBuffer();
        }
        if (size > size_t(INT_MAX))
        {
            ReportError(LogModeError, __LINE__, "DrawBufferGLES: a buffer of %zu bytes is too large", size);
            return;
        }
        this->m_BufferSize = size;
        EnsureDataBuffer(size);
        if (m_DataBuffer != nullptr)
            m_DataBuffer->Upload(0, int(size), data);
    }

    // Keeps the current data buffer when it is large enough and idle; else
    // takes another from the recycler.
    void EnsureDataBuffer(size_t size)
    {
        if (m_DataBuffer != nullptr)
        {
            if (m_DataBuffer->GetSize() < int(size) || m_DataBuffer->IsInUse())
                ReleaseDataBuffer();
            else if (m_DataUsage == kDataBufferStreamOutVertex)
                m_DataBuffer->EnsureSize(int(size));
        }
        if (m_DataBuffer == nullptr)
        {
            m_DataBuffer = GetBufferManagerGLES().AcquireBuffer(int(size), m_DataUsage);
            if (m_DataUsage == kDataBufferStreamOutVertex)
                m_DataBuffer->EnsureSize(int(size));
        }
    }

    // Writable memory for the range (a length of 0: from the offset to the
    // end of the buffer); null when the range is outside the buffer or the
    // mapping fails.
    void* BeginWrite(size_t offset, size_t length)
    {
        const size_t size = this->m_BufferSize;
        if (length == 0 && offset <= size)
            length = size - offset;
        if (offset > size || length > size - offset)
        {
            ReportError(LogModeError, __LINE__, "DrawBufferGLES: write of %zu bytes at %zu is outside the buffer of %zu bytes",
                        length, offset, size);
            return nullptr;
        }
        if (GetGraphicsCaps().gles.hasMapBufferRange)
        {
            // The data buffer must hold the whole written range, not just its length.
            m_MappedThroughGL = true;
            // A write of part of the buffer keeps the rest: it maps the current
            // data buffer and discards only the written range.
            const bool whole = offset == 0 && length == size;
            if (whole || m_DataBuffer == nullptr || m_DataBuffer->GetSize() < int(offset + length))
                EnsureDataBuffer(offset + length);
            const uint32_t discard = whole ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT;
            return m_DataBuffer->Map(int(offset), int(length), GL_MAP_WRITE_BIT | discard | GL_MAP_FLUSH_EXPLICIT_BIT);
        }
        m_MappedThroughGL = false;
        if (!m_Shadow.resize_uninitialized(size))
            return nullptr;
        m_WriteOffset = offset;
        return m_Shadow.data() + offset;
    }

    // Sends what was written: flushes and unmaps a GL mapping, or uploads the
    // written bytes of the system-memory copy (from the write offset).
    bool EndWrite(size_t bytesWritten)
    {
        if (m_MappedThroughGL)
        {
            m_MappedThroughGL = false;
            if (m_DataBuffer == nullptr)
                return false;
            m_DataBuffer->FlushMapped(0, int(bytesWritten));
            return m_DataBuffer->Unmap();
        }
        if (m_WriteOffset + bytesWritten > m_Shadow.size())
        {
            ReportError(LogModeError, __LINE__, "DrawBufferGLES: %zu bytes written at %zu pass the end of the buffer",
                        bytesWritten, m_WriteOffset);
            return false;
        }
        EnsureDataBuffer(m_WriteOffset + bytesWritten);
        m_DataBuffer->Upload(int(m_WriteOffset), int(bytesWritten), m_Shadow.data() + m_WriteOffset);
        if (this->m_Usage == 0)
            m_Shadow.clear_dealloc();
        return true;
    }

    DataBufferGLES* GetDataBuffer() const { return m_DataBuffer; }
    int GetDataUsage() const { return m_DataUsage; }
    size_t GetShadowCapacity() const { return m_Shadow.capacity(); }
    void RecordRender()
    {
        if (m_DataBuffer != nullptr)
            m_DataBuffer->RecordRender();
    }

private:
    void ReleaseDataBuffer()
    {
        if (m_DataBuffer != nullptr)
        {
            m_DataBuffer->Release();
            m_DataBuffer = nullptr;
        }
    }

    DataBufferGLES* m_DataBuffer;
    int m_DataUsage;
    dynamic_array<uint8_t> m_Shadow;
    bool m_MappedThroughGL;
    size_t m_WriteOffset;
};

typedef DrawBufferGLES<VertexBuffer, VertexBufferUsageMapperGLES> VertexBufferGLES;
typedef DrawBufferGLES<IndexBuffer, IndexBufferUsageMapperGLES> IndexBufferGLES;
