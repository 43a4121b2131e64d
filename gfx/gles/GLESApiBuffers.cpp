#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GLESApiInternal.h"
#include "gfx/device/GraphicsCaps.h"

// The OpenGL ES call layer's buffer objects.

// ---------------------------------------------------------------------------
// Buffers

uint32_t GLESApi::CreateBuffer(size_t size, const void* data, uint32_t usage)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    BufferData(name, size, data, usage);
    return name;
}

void GLESApi::BufferData(uint32_t buffer, size_t size, const void* data, uint32_t usage)
{
    BindUploadBuffer(buffer);
    gl.glBufferData(m_Translation.BufferTarget(m_UploadTarget), GLsizeiptr(size), data, usage);
    if (GLESApiInternal::Caps().unbindAfterUpload)
        BindUploadBuffer(0);
}

void GLESApi::BufferSubData(uint32_t buffer, size_t offset, size_t size, const void* data)
{
    BindUploadBuffer(buffer);
    gl.glBufferSubData(m_Translation.BufferTarget(m_UploadTarget), GLintptr(offset), GLsizeiptr(size), data);
    if (GLESApiInternal::Caps().unbindAfterUpload)
        BindUploadBuffer(0);
}

void* GLESApi::MapBufferRange(uint32_t buffer, size_t offset, size_t length, uint32_t access)
{
    if (gl.glMapBufferRange == nullptr)
        return nullptr;
    BindUploadBuffer(buffer);
    void* pointer = gl.glMapBufferRange(m_Translation.BufferTarget(m_UploadTarget), GLintptr(offset), GLsizeiptr(length), access);
    if (GLESApiInternal::Caps().unbindAfterUpload)
        BindUploadBuffer(0);
    return pointer;
}

bool GLESApi::UnmapBuffer(uint32_t buffer)
{
    if (gl.glUnmapBuffer == nullptr)
        return false;
    BindUploadBuffer(buffer);
    const bool result = gl.glUnmapBuffer(m_Translation.BufferTarget(m_UploadTarget)) == GL_TRUE;
    if (GLESApiInternal::Caps().unbindAfterUpload)
        BindUploadBuffer(0);
    return result;
}

void GLESApi::FlushMappedBufferRange(uint32_t buffer, size_t offset, size_t length)
{
    if (gl.glFlushMappedBufferRange == nullptr)
        return;
    BindUploadBuffer(buffer);
    gl.glFlushMappedBufferRange(m_Translation.BufferTarget(m_UploadTarget), GLintptr(offset), GLsizeiptr(length));
    if (GLESApiInternal::Caps().unbindAfterUpload)
        BindUploadBuffer(0);
}

void GLESApi::CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                                size_t size)
{
    if (gl.glCopyBufferSubData == nullptr)
        return;
    BindUploadBuffer(destination);
    BindBuffer(kGLESBufferCopyRead, source);
    gl.glCopyBufferSubData(m_Translation.BufferTarget(kGLESBufferCopyRead), m_Translation.BufferTarget(m_UploadTarget),
                           GLintptr(sourceOffset), GLintptr(destinationOffset), GLsizeiptr(size));
}

void GLESApi::DeleteBuffer(uint32_t& buffer)
{
    if (!IsGLESName(buffer))
        return;
    // GL unbinds a deleted buffer from every binding of the current context;
    // the cache follows.
    for (int target = 0; target < kGLESBufferTargetCount; ++target)
    {
        if (m_BufferBindings[target] == buffer)
        {
            m_BufferBindings[target] = 0;
            if (target == kGLESBufferElementArray)
                GLESApiInternal::MarkTransformDirty();
        }
    }
    for (uint32_t& binding : m_UniformBuffers)
        if (binding == buffer)
            binding = 0;
    for (uint32_t& binding : m_TransformFeedbackBuffers)
        if (binding == buffer)
            binding = 0;
    for (uint32_t& binding : m_ShaderStorageBuffers)
        if (binding == buffer)
            binding = 0;
    for (uint32_t& binding : m_AtomicCounterBuffers)
        if (binding == buffer)
            binding = 0;
    for (GLESVertexAttribute& attribute : m_Attributes)
        if (attribute.buffer == buffer)
            attribute = GLESVertexAttribute();
    const GLuint name = buffer;
    gl.glDeleteBuffers(1, &name);
    buffer = kGLESNoName;
}

