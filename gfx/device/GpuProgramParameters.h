#pragma once
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/LabelledAllocator.h"
#include <cstdint>

// Collects the names of the user properties that the programs of a shader
// read, and the bytes their packed values take.
struct GpuProgramPropertyCollector
{
    LabelledMap<int32_t, bool> names{std::less<int32_t>(), LabelledAllocator<std::pair<const int32_t, bool>>(kMemShader)};
    int32_t byteTotal = 0;

    // Adds the name; a name seen for the first time adds its packed size.
    void Add(int32_t nameID, int32_t packedSize);
};

// What a compiled program reads: its uniform values (globally or in constant
// buffers), textures, buffers and built-in per-object matrices. The back end
// fills it right after linking; afterwards it is only read.
namespace Lumaform
{
class PropertySheet;
}
struct GfxPatchInfo;

class GpuProgramParameters
{
public:
    enum Status { kStatusNew = 0, kStatusChanged = 1, kStatusReady = 2 };
    enum { kMatrixPackedSize = 68, kVectorPackedSize = 16, kTexturePackedSize = 16, kBufferPackedSize = 8 };

    struct ValueParameter
    {
        int32_t nameID;
        int32_t index;       // uniform location, or byte offset in its constant buffer
        int32_t arraySize;
        int32_t dataType;
        uint8_t rows;
        uint8_t columns;
        uint8_t isMatrix;
    };

    struct NameIndexEntry
    {
        int32_t nameID;
        int16_t constantBufferIndex;  // -1: the global set
        int16_t entryIndex;
    };

    struct TextureParameter
    {
        int32_t nameID;
        int32_t textureUnit;
        int32_t samplerUnit;
        int32_t dimension;
    };

    struct BufferParameter
    {
        int32_t nameID;      // -1: empty slot
        int32_t bindIndex;
        int32_t value;
    };

    typedef LabelledVector<ValueParameter> ValueParameterArray;

    struct ConstantBuffer
    {
        int32_t nameID = -1;
        int32_t bindIndex = -1;
        ValueParameterArray valueParams{LabelledAllocator<ValueParameter>(kMemDynamicArray)};
        int32_t size = 0;   // bytes
    };

    GpuProgramParameters();

    // Appends a vector (or scalar) value to the global set (constantBuffer -1)
    // or to that constant buffer; 16 packed bytes.
    void AddVectorParam(int index, int dataType, int columns, const char* name, int constantBuffer,
                        GpuProgramPropertyCollector* collector);
    // A built-in per-object matrix only fills its slot; any other matrix is
    // appended like a vector, with 68 packed bytes.
    void AddMatrixParam(int index, int dataType, const char* name, int rows, int columns, int constantBuffer,
                        GpuProgramPropertyCollector* collector);
    void AddTextureParam(int textureUnit, int samplerUnit, const char* name, int dimension,
                         GpuProgramPropertyCollector* collector);
    // On an OpenGL device the buffer array is indexed by bind index (grown with
    // empty slots as needed); elsewhere the entry is appended.
    void AddBufferParam(int bindIndex, const char* name, GpuProgramPropertyCollector* collector, int value);

    // Appends a constant buffer record and answers its index.
    int AddConstantBuffer(int nameID, int size, int bindIndex);

    void MakeReadyIfDirty()
    {
        if (m_Status == kStatusChanged)
            MakeReady();
    }
    // Sorts each value set by name and rebuilds the name index.
    void MakeReady();

    // Linear search of the name index; the constant buffer the value lives in
    // (-1 for the global set) goes to outConstantBuffer. Null when absent.
    const ValueParameter* FindValueParam(int32_t nameID, int* outConstantBuffer) const;
    const TextureParameter* FindTextureParam(int32_t nameID, int dimension) const;

    const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
    const LabelledVector<NameIndexEntry>& GetNameIndex() const { return m_NameIndex; }
    const LabelledVector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const LabelledVector<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const LabelledVector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    LabelledVector<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    const BuiltinMatrixParamSlot& GetBuiltinMatrixSlot(int index) const { return m_BuiltinMatrixSlots[index]; }
    int GetValuesSize() const { return m_ValuesSize; }
    Status GetStatus() const { return m_Status; }

    // Readies the layout when it is not, then writes the packed values
    // (GetValuesSize bytes) into out, each looked up in the material sheet,
    // the global sheet, the built-in values, then the default: every global
    // value, then every constant buffer's values (a matrix, or an array, as
    // the count 16 and sixteen floats; a one-column value as the float and
    // three zeros; any other as four floats), one texture binding per
    // texture and one 8-byte value per buffer. Answers the end of the block.
    // Writing the block allocates nothing.
    //
    // While a display list is recorded (patches given), every value that
    // came from the global sheet, the built-in values or a default gets a
    // patch entry with its offset from blockBase (a matrix's: of its first
    // float, after the count), and textures go through
    // ResolveTexEnvForRecording: one that only resolves to the default
    // environment sets *outNotReusable.
    uint8_t* PrepareValues(const Lumaform::PropertySheet* sheet, const Lumaform::PropertySheet* global, uint8_t* out,
                           const uint8_t* blockBase = nullptr, GfxPatchInfo* patches = nullptr,
                           bool* outNotReusable = nullptr);

private:
    ValueParameterArray* GetValueParamArray(int constantBuffer);

    ValueParameterArray m_ValueParams;
    LabelledVector<NameIndexEntry> m_NameIndex;
    LabelledVector<TextureParameter> m_TextureParams;
    LabelledVector<BufferParameter> m_BufferParams;
    LabelledVector<ConstantBuffer> m_ConstantBuffers;
    BuiltinMatrixParamSlot m_BuiltinMatrixSlots[kBuiltinPerObjectMatrixCount];
    int m_ValuesSize;
    Status m_Status;
};
static_assert(sizeof(GpuProgramParameters::ValueParameter) == 20, "20-byte value parameter");
