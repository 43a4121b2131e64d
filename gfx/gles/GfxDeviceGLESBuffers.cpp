/*
 * Creates, fills, names and deletes the vertex and index buffers of the OpenGL ES device, handing
 * the GL work to the buffer objects themselves. The device allocates each buffer from the
 * kMemGfxDevice label and registers it, then unregisters and frees it under the same label. In
 * between, contents arrive either in one Update call or through a BeginWrite and EndWrite pair.
 * The calls that take a buffer accept null and then do nothing.
 */
#include "gfx/gles/GfxDeviceGLES.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/GfxDeviceGLESInternal.h"

// The OpenGL ES device's vertex and index buffers.

// ---------------------------------------------------------------------------
// Buffers

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    IndexBufferGLES* buffer = QuarnNew<IndexBufferGLES>(kMemGfxDevice);
    RegisterIndexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t)
{
    if (buffer != nullptr)
        GfxDeviceGLESInternal::AsGLES(buffer)->Update(usage, mode, size, data);
}

void* GfxDeviceGLES::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    // A null buffer gives a null pointer back, so the caller has to test the result before writing
    // through it.
    return buffer != nullptr ? GfxDeviceGLESInternal::AsGLES(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        GfxDeviceGLESInternal::AsGLES(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unregistering comes first because it is handed the buffer itself, which has to be still
    // alive at that point.
    UnregisterIndexBuffer(buffer);
    QuarnDelete(GfxDeviceGLESInternal::AsGLES(buffer), kMemGfxDevice);
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBufferGLES* buffer = QuarnNew<VertexBufferGLES>(kMemGfxDevice);
    RegisterVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t)
{
    if (buffer != nullptr)
        GfxDeviceGLESInternal::AsGLES(buffer)->Update(usage, mode, size, data);
}

void* GfxDeviceGLES::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? GfxDeviceGLESInternal::AsGLES(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        GfxDeviceGLESInternal::AsGLES(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // As with index buffers, the registration has to go before the memory does, or it would refer
    // to a freed object.
    UnregisterVertexBuffer(buffer);
    QuarnDelete(GfxDeviceGLESInternal::AsGLES(buffer), kMemGfxDevice);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

void GfxDeviceGLES::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    DataBufferGLES* data = buffer != nullptr ? GfxDeviceGLESInternal::AsGLES(buffer)->GetDataBuffer() : nullptr;
    // GL can only label an object that exists. A buffer without a data buffer, or whose GL name is
    // still 0, is therefore left unlabelled, and the name is not kept for later.
    if (data != nullptr && data->GetGLName() != 0)
        m_Api.ObjectLabel(kGLESObjectBuffer, data->GetGLName(), name);
}

void GfxDeviceGLES::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    DataBufferGLES* data = buffer != nullptr ? GfxDeviceGLESInternal::AsGLES(buffer)->GetDataBuffer() : nullptr;
    if (data != nullptr && data->GetGLName() != 0)
        m_Api.ObjectLabel(kGLESObjectBuffer, data->GetGLName(), name);
}

