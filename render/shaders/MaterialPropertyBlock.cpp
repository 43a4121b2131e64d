/*
 * Keeps a block's values as one run of 32-bit words, with a record per property giving its shape
 * and the word offset of its first value. The add operations, and the replace operations on a name
 * that is not there yet, go through Append; other replacements overwrite words in place. Lookups
 * return pointers into the words, valid only until the array next changes size. The hash follows
 * the values only when ComputeHash runs.
 */
#include "render/shaders/MaterialPropertyBlock.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "scripting/MonoScriptCache.h"
#include <cstring>
#include <utility>

namespace
{
const uint32_t kBlockHashSeed = 0x9747b28c;
// A 64-bit texture ID fills two words, recorded as an array of two 1x1 values.
const int kTextureWords = 2;

// Copies the bits instead of converting the number: 1.0f becomes 0x3F800000, not 1.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Computed at static initialisation, as the hash of no bytes.
const uint32_t s_EmptyBlockHash = ComputeMurmurHash2(nullptr, 0, kBlockHashSeed);
} // namespace

uint32_t MaterialPropertyBlock::GetEmptyBlockHash()
{
    return s_EmptyBlockHash;
}

MaterialPropertyBlock::MaterialPropertyBlock(MemLabelIdentifier label)
    : m_Properties(label), m_Values(label), m_Hash(s_EmptyBlockHash)
{
}

MaterialPropertyBlock::MaterialPropertyBlock(Property* properties, size_t propertyCount, const uint32_t* values,
                                             size_t valueCount)
    : m_Properties(properties, propertyCount, kMemDynamicArray), m_Values(kMemDynamicArray), m_Hash(0)
{
    m_Values.assign(values, values + valueCount);
}

// Both arrays go together, as an offset means nothing without its words. m_Hash stays as it was
// until ComputeHash or SetHash changes it.
void MaterialPropertyBlock::Clear()
{
    m_Properties.clear();
    m_Values.clear();
}

void MaterialPropertyBlock::Swap(MaterialPropertyBlock& other)
{
    m_Properties.swap(other.m_Properties);
    m_Values.swap(other.m_Values);
    std::swap(m_Hash, other.m_Hash);
}

// Returns uninitialised words that the caller must fill, or null, with the block unchanged, when
// an array could not grow. Offsets count words: after a float (offset 0) and a vector (offset 1),
// a texture gets offset 5 and the array ends at 7 words. Rows and columns are stored in a byte
// each, so neither may exceed 255.
uint32_t* MaterialPropertyBlock::Append(FastPropertyName name, int rows, int columns, uint32_t arraySize)
{
    const size_t offset = m_Values.size();
    const size_t words = size_t(rows) * size_t(columns) * arraySize;
    if (!m_Values.resize_uninitialized(offset + words))
        return nullptr;
    const size_t before = m_Properties.size();
    m_Properties.push_back(Property{name.index, uint8_t(rows), uint8_t(columns), 0, arraySize, uint32_t(offset)});
    // An unchanged size means that the record was not added; the new words are given back to keep
    // the arrays in step.
    if (m_Properties.size() == before)
    {
        m_Values.resize_uninitialized(offset);
        return nullptr;
    }
    return m_Values.data() + offset;
}

void MaterialPropertyBlock::AddProperty(FastPropertyName name, const float* data, int rows, int columns, uint32_t arraySize)
{
    const size_t words = size_t(rows) * size_t(columns) * arraySize;
    if (uint32_t* out = Append(name, rows, columns, arraySize))
        memcpy(out, data, words * sizeof(uint32_t));
}

void MaterialPropertyBlock::AddPropertyFloat(FastPropertyName name, float value)
{
    AddProperty(name, &value, 1, 1, 1);
}

void MaterialPropertyBlock::AddPropertyVector(FastPropertyName name, const float values[4])
{
    AddProperty(name, values, 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyTexture(FastPropertyName name, int texDim, uint64_t textureID)
{
    uint32_t* out = Append(name, 1, 1, kTextureWords);
    if (out == nullptr)
        return;
    memcpy(out, &textureID, sizeof(textureID));
    m_Properties.back().texDim = uint8_t(texDim);
}

// The result points into m_Properties, so it must not be held across an Append.
MaterialPropertyBlock::Property* MaterialPropertyBlock::FindRecord(FastPropertyName name)
{
    for (Property& property : m_Properties)
        if (property.nameIndex == name.index)
            return &property;
    return nullptr;
}

const MaterialPropertyBlock::Property* MaterialPropertyBlock::FindRecord(FastPropertyName name) const
{
    return const_cast<MaterialPropertyBlock*>(this)->FindRecord(name);
}

void MaterialPropertyBlock::ReportShapeMismatch() const
{
    LogOutput("The material property is different from already stored property.", 0, "", __LINE__, LogModeError, 0, 0);
}

void MaterialPropertyBlock::ReplacePropertyTexture(FastPropertyName name, int texDim, uint64_t textureID)
{
    Property* property = FindRecord(name);
    if (property == nullptr)
    {
        AddPropertyTexture(name, texDim, textureID);
        return;
    }
    if (property->rows != 1 || property->columns != 1 || property->arraySize != kTextureWords)
    {
        ReportShapeMismatch();
        return;
    }
    memcpy(m_Values.data() + property->offset, &textureID, sizeof(textureID));
    property->texDim = uint8_t(texDim);
}

// Sets one component and keeps the others. On a new name the rest start at zero: columns 4,
// component 2 and value 0.5 store 0, 0, 0.5, 0.
void MaterialPropertyBlock::ReplacePartialFloatProperty(FastPropertyName name, int columns, int component, float value)
{
    if (component < 0 || component >= columns)
        return;
    Property* property = FindRecord(name);
    if (property == nullptr)
    {
        uint32_t* out = Append(name, 1, columns, 1);
        if (out == nullptr)
            return;
        memset(out, 0, size_t(columns) * sizeof(uint32_t));
        out[component] = FloatBits(value);
        return;
    }
    if (property->rows != 1 || property->columns != columns || property->arraySize != 1)
    {
        ReportShapeMismatch();
        return;
    }
    m_Values[property->offset + component] = FloatBits(value);
}

void MaterialPropertyBlock::ReplacePartialColorProperty(FastPropertyName name, int columns, int component, float value)
{
    if (GetActiveColorSpace() == 1 && component < 3)
        value = GammaToLinearSpace(value);
    ReplacePartialFloatProperty(name, columns, component, value);
}

// Unlike FindRecord, this passes over a record of the right name but another shape, so it can
// return a later record that the replace operations would not reach.
const float* MaterialPropertyBlock::FindProperty(FastPropertyName name, int rows, int columns) const
{
    for (const Property& property : m_Properties)
        if (property.nameIndex == name.index && property.rows == rows && property.columns == columns)
            return reinterpret_cast<const float*>(m_Values.data() + property.offset);
    return nullptr;
}

bool MaterialPropertyBlock::GetColor(FastPropertyName name, float outColor[4]) const
{
    const float* values = GetVector(name);
    if (values == nullptr)
        return false;
    const bool convert = GetActiveColorSpace() == 1;
    for (int i = 0; i < 4; ++i)
        outColor[i] = convert && i < 3 ? LinearToGammaSpace(values[i]) : values[i];
    return true;
}

uint32_t MaterialPropertyBlock::ComputeHash()
{
    // The length is in bytes: a float and a vector make 5 words, so 20 bytes are hashed.
    m_Hash = ComputeMurmurHash2(m_Values.data(), uint32_t(m_Values.size() * sizeof(uint32_t)), kBlockHashSeed);
    return m_Hash;
}
