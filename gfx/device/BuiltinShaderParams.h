#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include <cstdint>

// The fixed names and indices of the values the device keeps for every
// program (lights, matrices, fog, time, lightmaps ...). The index of a name is
// the position of its value in the device's built-in block.

enum
{
    kBuiltinPerObjectMatrixCount = 7,
    kBuiltinMatrixParamCount = 17,
    kBuiltinVectorParamCount = 180,
    kBuiltinTextureCount = 24,
    kBuiltinVectorAliasCount = 16,
    kBuiltinMatrixAliasCount = 5,
};

// Indices of the built-in values the device itself writes.
enum BuiltinVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecProjectionParams = 36,
    kShaderVecLODFade = 58,
    kShaderVecLightmapST = 59,
    kShaderVecTime = 68,
    kShaderVecSinTime = 69,
    kShaderVecCosTime = 70,
    kShaderVecPiTime = 71,
    kShaderVecDeltaTime = 72,
    kShaderVecColorSpaceGrey = 82,
    kShaderVecColorSpaceDouble = 83,
    kShaderVecColorSpaceLuminance = 84,
    kShaderVecLightGammaCorrectionConsts = 85,
    kShaderVecColorSpaceDielectricSpec = 96,
};

enum BuiltinMatrixParam
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatLightmapMatrix = 9,
};

enum BuiltinPerObjectMatrix
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatInvM = 3,
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
    kShaderInstanceMatNormalMatrix = 6,
};

// Name of an index; null outside the table.
const char* GetBuiltinPerObjectMatrixName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinTextureName(int index);

// Builds the four lookup lists (per-object matrices; vectors with their
// aliases; matrices with their aliases; textures), each sorted by name.
// Nothing happens when they exist.
void InitializeBuiltinShaderParamMaps();
// Frees the lookup lists.
void CleanupBuiltinShaderParamMaps();

// Exact, case-sensitive lookups of a name in its list (built on first use);
// the index of the first match goes to outIndex when it is not null.
bool FindBuiltinPerObjectMatrix(const char* name, int* outIndex);
bool FindBuiltinVectorParam(const char* name, int* outIndex);
bool FindBuiltinMatrixParam(const char* name, int* outIndex);
bool FindBuiltinTexture(const char* name, int* outIndex);

// Where a program reads one built-in per-object matrix.
struct BuiltinMatrixParamSlot
{
    int32_t location = -1;   // -1: not used
    int16_t rows = 0;
    int16_t columns = 0;
    int32_t constantBufferWord = 0;
};

// When the name is a built-in per-object matrix, fills its slot of the 7-slot
// table and answers true; otherwise leaves the table alone.
bool SetBuiltinMatrixSlot(BuiltinMatrixParamSlot slots[kBuiltinPerObjectMatrixCount], const char* name,
                          int location, int rows, int columns, int constantBufferWord);

// The values programs read for the built-in names: 180 vectors followed by
// 17 matrices, indexed like the name tables.
struct BuiltinShaderParamValues
{
    Vector4f vectors[kBuiltinVectorParamCount];
    Matrix4x4f matrices[kBuiltinMatrixParamCount];

    // All zero, then x of the eight light positions set to 1.
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(int index) const { return vectors[index]; }
    Vector4f& GetWritableVectorParam(int index) { return vectors[index]; }
    void SetVectorParam(int index, const Vector4f& value) { vectors[index] = value; }
    const Matrix4x4f& GetMatrixParam(int index) const { return matrices[index]; }
    Matrix4x4f& GetWritableMatrixParam(int index) { return matrices[index]; }
    void SetMatrixParam(int index, const Matrix4x4f& value) { matrices[index] = value; }
};

// One built-in vector value named in code. The name's index is looked up once,
// when the handle is made, and kept: the name tables are fixed, so the index
// never changes. A name outside the table makes a handle that writes nothing.
// Callers keep handles in function statics so that no pass repeats the lookup.
class BuiltinVectorHandle
{
public:
    explicit BuiltinVectorHandle(const char* name)
    {
        if (!FindBuiltinVectorParam(name, &m_Index))
            m_Index = -1;
    }

    int GetIndex() const { return m_Index; }
    bool IsValid() const { return m_Index >= 0; }

    void Set(BuiltinShaderParamValues& values, const Vector4f& value) const
    {
        if (m_Index >= 0)
            values.SetVectorParam(m_Index, value);
    }

private:
    int m_Index = -1;
};
