#pragma once
#include "core/math/Vector4.h"
#include "core/memory/MemoryMacros.h"
#include "render/shaders/TexEnv.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Lumaform
{
class PropertySheet;
struct StateValue;
struct StateVector;
}

// A value of a recorded display list that came from the global sheet, the
// device's built-in values or a default, and so may change before the list
// is replayed: the property name, where the value lives (null for a
// default) and the byte offset of its copy in the recorded data.
struct GfxPatch
{
    int32_t nameID;
    const void* source;
    uint32_t offset;
};

// A texture of a recorded display list bound from the global sheet or a
// built-in slot: its environment, the dimension asked for and the byte
// offset of its binding in the recorded data.
struct GfxTexturePatch
{
    Lumaform::TexEnv* texEnv;
    int32_t dimension;
    uint32_t offset;
};

// A growable array of patch entries whose capacity doubles from 1.
template<class T>
class GfxPatchArray
{
public:
    GfxPatchArray() = default;
    GfxPatchArray(const GfxPatchArray&) = delete;
    GfxPatchArray& operator=(const GfxPatchArray&) = delete;
    ~GfxPatchArray()
    {
        if (m_Data != nullptr)
            QUARN_FREE(kMemGfxDevice, m_Data);
    }

    void push_back(const T& entry)
    {
        if (m_Size == m_Capacity)
        {
            const size_t capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
            T* data = static_cast<T*>(QUARN_MALLOC(kMemGfxDevice, capacity * sizeof(T)));
            if (data == nullptr)
                return;
            if (m_Size != 0)
                std::memcpy(data, m_Data, m_Size * sizeof(T));
            if (m_Data != nullptr)
                QUARN_FREE(kMemGfxDevice, m_Data);
            m_Data = data;
            m_Capacity = capacity;
        }
        m_Data[m_Size++] = entry;
    }
    void clear() { m_Size = 0; }
    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }

private:
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// The patch lists of one display-list recording: floats, vectors, matrices
// (the offset of the first float, after the count), buffers and textures.
struct GfxPatchInfo
{
    enum Kind { kFloat = 0, kVector, kMatrix, kBuffer, kValueKindCount };

    GfxPatchArray<GfxPatch> values[kValueKindCount];
    GfxPatchArray<GfxTexturePatch> textures;

    GfxPatchArray<GfxPatch>& floats() { return values[kFloat]; }
    GfxPatchArray<GfxPatch>& vectors() { return values[kVector]; }
    GfxPatchArray<GfxPatch>& matrices() { return values[kMatrix]; }
    GfxPatchArray<GfxPatch>& buffers() { return values[kBuffer]; }

    void Clear();
    // Whether a value found there (a Lumaform::WhereFound) must be patched:
    // the global sheet, the built-in values or a default.
    static bool NeedsPatch(int where) { return where == 1 || where == 2 || where == 4; }
    // Appends {name, source, offset of at from base} to the list of the kind
    // when the value was found where it must be patched.
    void AddValuePatch(Kind kind, int where, int32_t nameID, const void* source, const void* at, const void* base);
};

// Display-list value resolution: values a recorded command takes from the
// property sheets are resolved while recording, and what may change before
// the list is replayed gets a patch entry. base is the start of the
// recorded data the offsets are taken from.

// A value whose property index is -1 writes its literal; any other is looked
// up and written, with a float patch when it must be patched.
void ResolveFloatForRecording(GfxPatchInfo& patches, const Lumaform::StateValue& value, float* out, const void* base,
                              const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet);
// A vector without a name of its own resolves its four components as floats;
// any other is looked up whole, with a vector patch when it must be patched.
void ResolveVectorForRecording(GfxPatchInfo& patches, const Lumaform::StateVector& value, Vector4f* out, const void* base,
                               const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet);
// Writes the binding of the texture property (a Lumaform::TextureBinding,
// copied bytewise: the recorded data need not be aligned for it) and, when
// asked, its texel parameters (the environment's scale times UV scale, then
// its offset), with a texture patch when it came from the global sheet or a
// built-in slot. False only when it resolves to the default environment,
// whose binding cannot be patched.
bool ResolveTexEnvForRecording(GfxPatchInfo& patches, int32_t nameID, int dimension, void* outBinding,
                               Vector4f* outTexelParams, const void* base, const Lumaform::PropertySheet* materialSheet,
                               const Lumaform::PropertySheet* globalSheet);
