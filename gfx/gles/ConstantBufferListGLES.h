#pragma once
#include "gfx/device/LabelledAllocator.h"
#include <cstddef>
#include <cstdint>

class GLESApi;

// The uniform buffers of the OpenGL ES device, one per (name, size) key
// (key = name ID | size << 16). Each keeps a CPU copy of its contents that
// draws write into; dirty copies are uploaded whole before a draw and the
// buffers bound to their binding points. Buffers are made once per key and
// live until the device goes.
class ConstantBufferListGLES
{
public:
    struct Entry
    {
        uint8_t* data;       // CPU copy, zero-filled at creation
        uint32_t buffer;     // GL buffer name
        int16_t binding;     // -1: not bound
        uint8_t dirty;
    };
    static_assert(sizeof(Entry) == 16, "16-byte entries");

    ConstantBufferListGLES();
    ConstantBufferListGLES(const ConstantBufferListGLES&) = delete;
    ConstantBufferListGLES& operator=(const ConstantBufferListGLES&) = delete;
    ~ConstantBufferListGLES();

    static uint32_t MakeKey(int nameID, int size) { return uint32_t(nameID) | (uint32_t(size) << 16); }

    // Nothing when the key exists; else a zeroed buffer of the size (GL usage
    // stream-draw, no data yet), dirty and unbound.
    void Create(GLESApi& api, int nameID, int size);
    // The index of the key, -1 when absent; a binding that is not negative
    // is stored as the buffer's binding point.
    int Find(int nameID, int size, int binding);
    // Copies the bytes at the offset when they differ from the copy (as one
    // 32-bit word for a length of 4, else byte-wise) and marks it dirty.
    void SetData(int index, size_t offset, const void* bytes, size_t length);
    // Uploads every dirty copy whole, binds each buffer with a binding point
    // as a uniform buffer there, and clears the dirty flags.
    void Update(GLESApi& api);
    void ResetBindings();
    // Deletes every buffer and copy.
    void Clear(GLESApi* api);

    size_t GetCount() const { return m_Entries.size(); }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }
    size_t GetSize(int index) const { return m_Keys[index] >> 16; }

private:
    LabelledVector<Entry> m_Entries;
    LabelledVector<uint32_t> m_Keys;
};
