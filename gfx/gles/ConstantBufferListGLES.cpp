/*
 * Collects constant values on the CPU and sends them to GL uniform buffers in one pass. Create
 * adds an entry, Find turns a name and size into an index and may record a binding point, SetData
 * changes the copy at that index, and Update uploads and binds. m_Entries and m_Keys run in
 * parallel, so both must change together, and the byte size exists only in the upper half of the
 * key.
 */
#include "gfx/gles/ConstantBufferListGLES.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/gles/GLESApi.h"
#include <cstring>

ConstantBufferListGLES::ConstantBufferListGLES()
    : m_Entries(LabelledAllocator<Entry>(kMemGfxDevice))
    , m_Keys(LabelledAllocator<uint32_t>(kMemGfxDevice))
{
}

ConstantBufferListGLES::~ConstantBufferListGLES()
{
    Clear(nullptr);
}

void ConstantBufferListGLES::Create(GLESApi& api, int nameID, int size)
{
    const uint32_t key = MakeKey(nameID, size);
    for (uint32_t existing : m_Keys)
        if (existing == key)
            return;
    if (size <= 0)
        return;
    uint8_t* data = static_cast<uint8_t*>(QUARN_MALLOC(kMemGfxDevice, size_t(size)));
    if (data == nullptr)
        return;
    memset(data, 0, size_t(size));
    const uint32_t buffer = api.CreateBuffer(size_t(size), nullptr, GL_STREAM_DRAW);
    // Starts dirty because the GL buffer has no contents yet; the first Update sends the zeros
    // even if SetData never changes them.
    m_Entries.push_back(Entry{data, buffer, -1, 1});
    m_Keys.push_back(key);
}

int ConstantBufferListGLES::Find(int nameID, int size, int binding)
{
    const uint32_t key = MakeKey(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        if (binding >= 0)
            m_Entries[i].binding = int16_t(binding);
        return int(i);
    }
    return -1;
}

void ConstantBufferListGLES::SetData(int index, size_t offset, const void* bytes, size_t length)
{
    // The -1 of a failed Find is ignored here, so callers can pass its result straight on.
    if (index < 0 || size_t(index) >= m_Entries.size() || offset + length > GetSize(index))
        return;
    Entry& entry = m_Entries[index];
    uint8_t* target = entry.data + offset;
    if (length == 4)
    {
        // memcpy reads the words because the offset need not be aligned to 4.
        uint32_t current, incoming;
        memcpy(&current, target, 4);
        memcpy(&incoming, bytes, 4);
        if (current == incoming)
            return;
    }
    else if (memcmp(target, bytes, length) == 0)
        return;
    memcpy(target, bytes, length);
    entry.dirty = 1;
}

void ConstantBufferListGLES::Update(GLESApi& api)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.dirty)
            api.BufferSubData(entry.buffer, 0, GetSize(int(i)), entry.data);
        // Binding is repeated on every Update, for unchanged buffers too; only the upload depends
        // on the dirty flag.
        if (entry.binding >= 0)
            api.BindUniformBuffer(entry.binding, entry.buffer);
        entry.dirty = 0;
    }
}

void ConstantBufferListGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.binding = -1;
}

// With a null api only the CPU copies are freed and no GL call is made, which is what the
// destructor uses. Indices from Find are invalid afterwards.
void ConstantBufferListGLES::Clear(GLESApi* api)
{
    for (Entry& entry : m_Entries)
    {
        if (api != nullptr)
            api->DeleteBuffer(entry.buffer);
        QUARN_FREE(kMemGfxDevice, entry.data);
    }
    m_Entries.clear();
    m_Keys.clear();
}
