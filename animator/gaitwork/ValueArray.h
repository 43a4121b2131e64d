#pragma once
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/OffsetPtr.h"
#include <cstdint>

namespace gaitwork
{
// Value type codes of a ValueConstant. Other codes (2, 5, above 9) have no
// storage and every operation skips them; a record made empty by a reader
// carries kUnfilledType until it is filled.
enum ValueType
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    // Stored as a bool; the state machine clears it once a transition used it.
    kTriggerType = 9,
    kUnfilledType = 10,
};

struct ValueConstant
{
    uint32_t m_ID;     // binding ID (name hash)
    uint32_t m_TypeID; // type of the bound property, carried only
    uint32_t m_Type;   // ValueType
    uint32_t m_Index;  // slot in the typed array of its kind
};

// What each value of a ValueArray means.
struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;
};

// Six typed parts; a part with count 0 has a null pointer.
struct ValueArray
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;
};

// One flag byte per value (0 not selected, 1 selected). The bool part is
// never filled: masks made here have bool count 0.
struct ValueArrayMask
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<uint8_t> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<uint8_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<uint8_t> m_ScaleValues;
};

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArray(ValueArray* values, memory::Allocator& alloc);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc);

void SetValueArrayMask(ValueArrayMask* mask, uint8_t value);
void CopyValueArrayMask(ValueArrayMask* dst, const ValueArrayMask* src);
void OrValueArrayMask(ValueArrayMask* dst, const ValueArrayMask* src);
void AndValueArrayMask(ValueArrayMask* dst, const ValueArrayMask* src);
void InvertValueArrayMask(ValueArrayMask* mask);

// Per part, the common prefix of the two arrays.
void ValueArrayCopy(const ValueArray* src, ValueArray* dst);
// map[i] names the source record of destination record i (-1: none).
void ValueArrayGather(const ValueArrayConstant* srcConstant, const ValueArray* src, const ValueArrayConstant* dstConstant,
                      ValueArray* dst, const int32_t* map);
// map[i] names the destination record of source record i (-1: none).
void ValueArrayScatter(const ValueArrayConstant* srcConstant, const ValueArray* src, const ValueArrayConstant* dstConstant,
                       ValueArray* dst, const int32_t* map);
void ValueArrayMaskedCopy(const ValueArray* src, ValueArray* dst, const ValueArrayMask* mask);
void ValueArrayInverseMaskedCopy(const ValueArray* src, ValueArray* dst, const ValueArrayMask* mask);

// Weighted blend of count inputs into output over the masked slots; where
// the weights sum below 1 the default array (when given) fills the rest.
// Ints follow the heaviest input.
void ValueArrayBlend(const ValueArray* defaultValues, ValueArray* output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask* mask);
// Blends a layer into output over the layer mask's slots. stillDefault
// marks output slots no layer has written yet, whose base is the default
// array; each written slot loses its mark.
void ValueArrayLayerBlend(const ValueArray* defaultValues, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* stillDefault, float weight);
// values made relative to reference over the masked slots.
void ValueArraySub(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask);
// output moved by weight x (a - b) over the masked slots.
void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* output,
                                     const ValueArrayMask* mask, float weight);

// Position of the first record with this ID, or -1.
int32_t FindValueIndexByID(const ValueArrayConstant* constant, uint32_t id);
// A new constant holding copies of the first count records.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* constant, uint32_t count, memory::Allocator& alloc);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc);
} // namespace gaitwork
