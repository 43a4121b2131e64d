#pragma once
#include "core/memory/DynamicArray.h"
#include "render/shaders/FastPropertyName.h"
#include <cstdint>

// Property values that override a material's for one renderer or one draw:
// a record per property and the values as raw 32-bit words, back to back,
// so that a block is copied, hashed and sent across threads as two flat
// arrays. Lookups scan in insertion order; the first record of a name wins.
class MaterialPropertyBlock
{
public:
    struct Property
    {
        int32_t nameIndex;
        uint8_t rows;
        uint8_t columns;
        uint8_t texDim;
        uint32_t arraySize;
        uint32_t offset;
    };

    // The hash of an empty block, computed once.
    static uint32_t GetEmptyBlockHash();

    explicit MaterialPropertyBlock(MemLabelIdentifier label = kMemShader);
    // A block over a command stream's copy: the records are used in place
    // (never copied nor freed by the block), the words are copied; the hash
    // is 0 until ComputeHash runs.
    MaterialPropertyBlock(Property* properties, size_t propertyCount, const uint32_t* values, size_t valueCount);

    void Clear();
    bool IsEmpty() const { return m_Properties.empty(); }
    // Exchanges records, words and hash with another block (their storage
    // moves along, nothing is copied).
    void Swap(MaterialPropertyBlock& other);

    // Appends a record without looking for one of the same name.
    void AddProperty(FastPropertyName name, const float* data, int rows, int columns, uint32_t arraySize);
    void AddPropertyFloat(FastPropertyName name, float value);
    void AddPropertyVector(FastPropertyName name, const float values[4]);
    void AddPropertyTexture(FastPropertyName name, int texDim, uint64_t textureID);

    // The replace operations change the first record of the name, which must
    // have the operation's shape (else an error and no change), or add one.
    void ReplacePropertyTexture(FastPropertyName name, int texDim, uint64_t textureID);
    void ReplacePartialFloatProperty(FastPropertyName name, int columns, int component, float value);
    void ReplacePropertyFloat(FastPropertyName name, float value) { ReplacePartialFloatProperty(name, 1, 0, value); }
    // As ReplacePartialFloatProperty; in linear colour space components 0-2
    // are converted from sRGB to linear first.
    void ReplacePartialColorProperty(FastPropertyName name, int columns, int component, float value);

    // The first word of the first record with the name and shape, or null.
    const float* FindProperty(FastPropertyName name, int rows, int columns) const;
    const float* GetFloat(FastPropertyName name) const { return FindProperty(name, 1, 1); }
    const float* GetVector(FastPropertyName name) const { return FindProperty(name, 1, 4); }
    // The vector of the name with r, g, b converted to sRGB in linear colour
    // space (every colour read this way converts); false when absent.
    bool GetColor(FastPropertyName name, float outColor[4]) const;

    // MurmurHash2 of the value words (names and shapes are not hashed),
    // kept as the block's hash.
    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    void SetHash(uint32_t hash) { m_Hash = hash; }

    const dynamic_array<Property>& GetProperties() const { return m_Properties; }
    const dynamic_array<uint32_t>& GetValues() const { return m_Values; }

private:
    Property* FindRecord(FastPropertyName name);
    const Property* FindRecord(FastPropertyName name) const;
    uint32_t* Append(FastPropertyName name, int rows, int columns, uint32_t arraySize);
    void ReportShapeMismatch() const;

    dynamic_array<Property> m_Properties;
    dynamic_array<uint32_t> m_Values;
    uint32_t m_Hash;
};
