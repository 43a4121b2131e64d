/*
 * Stores animation values as one packed block per kind (bools, ints, floats, positions, rotations,
 * scales) and copies, masks and blends them slot by slot. A ValueArrayConstant lists the records,
 * and each record's type picks the block and its m_Index the slot. Masks have the same shape with
 * one flag byte per slot, but those made here have no bool flags, so masked operations leave bools
 * alone. Generic helpers reach a block by its part number, and walks stop at the shortest array
 * taking part. For layers, the output and a still-default mask are carried from one
 * ValueArrayLayerBlend call to the next.
 */
#include "animator/gaitwork/ValueArray.h"
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

namespace gaitwork
{
namespace
{
// Parts of a ValueArray or a mask by kind, in storage order.
enum Part { kBoolPart, kIntPart, kFloatPart, kPositionPart, kQuaternionPart, kScalePart, kPartCount, kNoPart = -1 };

// Triggers are stored as bools and share their block, so one bool and one trigger record make a
// bool count of 2. An unknown type gives kNoPart, which callers must filter out before using it as
// an index.
int PartOfType(uint32_t type)
{
    switch (type)
    {
        case kBoolType:
        case kTriggerType: return kBoolPart;
        case kIntType: return kIntPart;
        case kFloatType: return kFloatPart;
        case kPositionType: return kPositionPart;
        case kQuaternionType: return kQuaternionPart;
        case kScaleType: return kScalePart;
        default: return kNoPart;
    }
}

// Bytes per element, indexed by Part, so the order must follow the enum. These sizes hold for a
// ValueArray only; in a mask every element is one byte, whatever its part.
const size_t kElementSize[kPartCount] = {1, 4, 4, 16, 16, 16};
const size_t kElementAlignment[kPartCount] = {1, 4, 4, 16, 16, 16};

// Count and element block of one part, for the generic walks.
struct PartView
{
    uint32_t count;
    uint8_t* data;
};

// Works on a ValueArray and on a mask; for a mask the data are its flag bytes. The data pointer is
// writable even when the array is const, so callers have to respect constness themselves. Anything
// not named by a case is taken as the scale part, so kNoPart must not get here.
template<class Array>
PartView View(Array* a, int part)
{
    switch (part)
    {
        case kBoolPart: return {a->m_BoolCount, reinterpret_cast<uint8_t*>(a->m_BoolValues.Get())};
        case kIntPart: return {a->m_IntCount, reinterpret_cast<uint8_t*>(a->m_IntValues.Get())};
        case kFloatPart: return {a->m_FloatCount, reinterpret_cast<uint8_t*>(a->m_FloatValues.Get())};
        case kPositionPart: return {a->m_PositionCount, reinterpret_cast<uint8_t*>(a->m_PositionValues.Get())};
        case kQuaternionPart: return {a->m_QuaternionCount, reinterpret_cast<uint8_t*>(a->m_QuaternionValues.Get())};
        default: return {a->m_ScaleCount, reinterpret_cast<uint8_t*>(a->m_ScaleValues.Get())};
    }
}

// The count field of a part; ValueArray and ValueArrayMask
// have the same shape.
template<class Array>
auto& CountOf(Array* a, int part)
{
    // Returned by reference so that the create functions can count records straight into the
    // field.
    switch (part)
    {
        case kBoolPart: return a->m_BoolCount;
        case kIntPart: return a->m_IntCount;
        case kFloatPart: return a->m_FloatCount;
        case kPositionPart: return a->m_PositionCount;
        case kQuaternionPart: return a->m_QuaternionCount;
        default: return a->m_ScaleCount;
    }
}

template<class Array>
void SetPartData(Array* a, int part, void* data)
{
    // The decltype casts give the block the pointer type of the field it is stored in, so one body
    // serves both values and flags. A block already held by the field is not freed.
    switch (part)
    {
        case kBoolPart: a->m_BoolValues.Set(static_cast<decltype(a->m_BoolValues.Get())>(data)); break;
        case kIntPart: a->m_IntValues.Set(static_cast<decltype(a->m_IntValues.Get())>(data)); break;
        case kFloatPart: a->m_FloatValues.Set(static_cast<decltype(a->m_FloatValues.Get())>(data)); break;
        case kPositionPart: a->m_PositionValues.Set(static_cast<decltype(a->m_PositionValues.Get())>(data)); break;
        case kQuaternionPart: a->m_QuaternionValues.Set(static_cast<decltype(a->m_QuaternionValues.Get())>(data)); break;
        default: a->m_ScaleValues.Set(static_cast<decltype(a->m_ScaleValues.Get())>(data)); break;
    }
}

// Parts with no elements were never allocated and still hold null. The structure itself is freed
// last, since the block pointers live in it.
template<class Array>
void FreeParts(Array* a, memory::Allocator& alloc)
{
    for (int part = 0; part < kPartCount; ++part)
    {
        void* data = View(a, part).data;
        if (data != nullptr)
            alloc.Deallocate(data);
    }
    alloc.Deallocate(a);
}

// Copies the element of record s in src into the element of record d in
// dst when both have the same storage kind and both slots exist.
void CopyRecordValue(const ValueConstant& s, const ValueArray* src, const ValueConstant& d, ValueArray* dst)
{
    // Compares the record types, not the parts: a trigger record does not copy into a bool record,
    // although both are stored in the bool block.
    if (s.m_Type != d.m_Type)
        return;
    const int part = PartOfType(s.m_Type);
    if (part == kNoPart)
        return;
    const PartView from = View(src, part);
    const PartView to = View(dst, part);
    // m_Index counts within the part, not over all records, so it is checked against the part's
    // own count. Each side is checked by itself, since the two arrays may have different layouts.
    if (s.m_Index >= from.count || d.m_Index >= to.count)
        return;
    const size_t size = kElementSize[part];
    std::memcpy(to.data + size_t(d.m_Index) * size, from.data + size_t(s.m_Index) * size, size);
}

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The slots that a masked walk of one part may visit: those that every
// array taking part has.
uint32_t MaskedCount(const ValueArrayMask* mask, int part, std::initializer_list<const ValueArray*> arrays)
{
    // Starts from the mask's count, then lowers it. Mask 10, source 8 and destination 12 give 8.
    // Null arrays set no limit, so a caller can pass an optional default as it is.
    uint32_t n = CountOf(mask, part);
    for (const ValueArray* a : arrays)
        if (a != nullptr)
            n = Min(n, CountOf(a, part));
    return n;
}

template<class T>
T* Elements(const ValueArray* a, int part)
{
    return reinterpret_cast<T*>(View(a, part).data);
}

const uint8_t* Flags(const ValueArrayMask* m, int part) { return View(m, part).data; }

void MaskedCopy(const ValueArray* src, ValueArray* dst, const ValueArrayMask* mask, uint8_t wanted)
{
    // Bools only up to the mask's bool count (0 for every mask made here).
    for (int part = 0; part < kPartCount; ++part)
    {
        const uint32_t n = MaskedCount(mask, part, {src, dst});
        const uint8_t* flags = Flags(mask, part);
        const size_t size = kElementSize[part];
        const uint8_t* from = View(src, part).data;
        uint8_t* to = View(dst, part).data;
        // Flags are compared as zero or non-zero, not by value. With flags 1, 0, 2 a non-zero
        // wanted copies slots 0 and 2, and a wanted of 0 copies slot 1.
        for (uint32_t k = 0; k < n; ++k)
            if ((flags[k] != 0) == (wanted != 0))
                std::memcpy(to + k * size, from + k * size, size);
    }
}
// The weighted blend of one part over its masked slots: sums for
// positions, scales and floats; aligned accumulation, then normalisation,
// for rotations.
template<int P>
void BlendSums(const ValueArray* defaultValues, bool useDefault, float rest, ValueArray* output,
               const ValueArray* const* inputs, const float* weights, uint32_t count, const ValueArrayMask* mask, uint32_t n)
{
    using T = std::conditional_t<P == kFloatPart, float, float4>;
    // The flags and the output are indexed by the same k as the inputs: a slot means the same
    // value in all arrays, and no records are consulted. Slots with flag 0 keep what the output
    // held.
    const uint8_t* flags = Flags(mask, P);
    T* out = Elements<T>(output, P);
    for (uint32_t k = 0; k < n; ++k)
    {
        if (flags[k] == 0)
            continue;
        T acc = T();
        if constexpr (P == kQuaternionPart)
        {
            // Starts from all zeros, not from the identity, which would itself pull on the result.
            acc = float4(0.0f, 0.0f, 0.0f, 0.0f);
            for (uint32_t j = 0; j < count; ++j)
                quatAccumulateAligned(acc, Elements<T>(inputs[j], P)[k], weights[j]);
            if (useDefault)
                quatAccumulateAligned(acc, Elements<T>(defaultValues, P)[k], rest);
            // The normalisation makes up for weights that do not add up to 1.
            out[k] = quatNormalize(acc);
        }
        else
        {
            for (uint32_t j = 0; j < count; ++j)
                acc += Elements<T>(inputs[j], P)[k] * weights[j];
            if (useDefault)
                acc += Elements<T>(defaultValues, P)[k] * rest;
            // Sums are not divided by the total weight. Two inputs of 10 with weights 0.8 and 0.6
            // give 14, so callers that want an average must pass weights adding up to at most 1.
            out[k] = acc;
        }
    }
}
// One part of a layer blend: over the layer mask's slots, from the default
// where the slot is still default, else from the output; the written slot
// loses its still-default flag.
template<int P>
void LayerBlendPart(const ValueArray* defaultValues, const ValueArray* layer, const ValueArrayMask* layerMask,
                    bool additive, ValueArray* output, ValueArrayMask* stillDefault, float x)
{
    using T = std::conditional_t<P == kIntPart, int32_t, std::conditional_t<P == kFloatPart, float, float4>>;
    // From weight 1 on, a layer that is not additive replaces the value outright, so 1.5 does not
    // overshoot. An additive layer is still scaled by the weight as given.
    const bool full = x >= 1.0f;
    // The still-default mask limits the walk too, because its flags are read and cleared for each
    // slot.
    const uint32_t n = Min(MaskedCount(layerMask, P, {defaultValues, layer, output}), CountOf(stillDefault, P));
    const uint8_t* flags = Flags(layerMask, P);
    uint8_t* fresh = View(stillDefault, P).data;
    const T* def = defaultValues != nullptr ? Elements<T>(defaultValues, P) : nullptr;
    const T* in = Elements<T>(layer, P);
    T* out = Elements<T>(output, P);
    for (uint32_t k = 0; k < n; ++k)
    {
        if (flags[k] == 0)
            continue;
        // Without default values the base is the output even while the flag is set, so the output
        // must then already hold usable values.
        const T base = fresh[k] != 0 && def != nullptr ? def[k] : out[k];
        const T l = in[k];
        // Ints cannot be mixed, so the layer's value is taken only above a weight of 0.5; at
        // exactly 0.5 the base stays. The other kinds blend: a float with base 2, layer value 6
        // and weight 0.25 becomes 3, or 3.5 when additive.
        if constexpr (P == kIntPart)
            out[k] = x > 0.5f ? l : base; // the additive flag does not apply
        else if constexpr (P == kQuaternionPart)
            out[k] = additive ? quatMul(base, quatNormalize(quatWeight(l, x))) : (full ? l : quatLerpAligned(base, l, x));
        else if constexpr (P == kFloatPart)
            out[k] = additive ? l * x + base : (full ? l : l * x + (1.0f - x) * base);
        else
            out[k] = additive ? l * x + base : (full ? l : base + (l - base) * x);
        // Cleared even at weight 0, when a blended slot has just received its base. From here on
        // the output is the base: if this layer turned a default of 2 into 3, a following layer
        // with value 5 at weight 0.5 starts from 3 and gives 4.
        fresh[k] = 0;
    }
}
} // namespace

// Runs over the records to count the slots of each part, then allocates one block per part that is
// not empty. Records of unknown type get no slot. The constant must not be null; it is only read
// and is not kept. The caller releases the result with DestroyValueArray.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    ValueArray* values = static_cast<ValueArray*>(alloc.Allocate(sizeof(ValueArray), 8));
    new (values) ValueArray();
    const ValueConstant* records = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        const int part = PartOfType(records[i].m_Type);
        if (part != kNoPart)
            ++CountOf(values, part);
    }
    for (int part = 0; part < kPartCount; ++part)
    {
        const uint32_t count = CountOf(values, part);
        // Empty parts get no block. Their pointer stays null, which FreeParts relies on.
        if (count != 0)
            SetPartData(values, part, alloc.Allocate(count * kElementSize[part], kElementAlignment[part]));
    }
    // The blocks come unfilled from the allocator, so every slot gets a neutral value: zero, the
    // identity rotation or a scale of one. For empty parts the count is 0 and the null pointer is
    // never written through.
    std::fill_n(values->m_BoolValues.Get(), values->m_BoolCount, false);
    std::fill_n(values->m_IntValues.Get(), values->m_IntCount, 0);
    std::fill_n(values->m_FloatValues.Get(), values->m_FloatCount, 0.0f);
    std::fill_n(values->m_PositionValues.Get(), values->m_PositionCount, float4(0.0f, 0.0f, 0.0f, 0.0f));
    std::fill_n(values->m_QuaternionValues.Get(), values->m_QuaternionCount, kQuatIdentity);
    std::fill_n(values->m_ScaleValues.Get(), values->m_ScaleCount, kScaleOne);
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& alloc)
{
    if (values != nullptr)
        FreeParts(values, alloc);
}

// The slots match those of a ValueArray built from the same constant, except that bools are left
// out. All flags start at 0, so a new mask selects nothing until it is filled.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    ValueArrayMask* mask = static_cast<ValueArrayMask*>(alloc.Allocate(sizeof(ValueArrayMask), 8));
    new (mask) ValueArrayMask();
    const ValueConstant* records = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        const int part = PartOfType(records[i].m_Type);
        // Leaves the bool count at 0, which makes every masked walk over bools empty.
        if (part != kNoPart && part != kBoolPart)
            ++CountOf(mask, part);
    }
    for (int part = kIntPart; part < kPartCount; ++part)
    {
        const uint32_t count = CountOf(mask, part);
        if (count == 0)
            continue;
        void* flags = alloc.Allocate(count, 1);
        std::memset(flags, 0, count);
        SetPartData(mask, part, flags);
    }
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc)
{
    if (mask != nullptr)
        FreeParts(mask, alloc);
}

// Writes the byte as given to every flag; any value other than 0 counts as set.
void SetValueArrayMask(ValueArrayMask* mask, uint8_t value)
{
    for (int part = kIntPart; part < kPartCount; ++part)
    {
        const PartView v = View(mask, part);
        if (v.count != 0)
            std::memset(v.data, value, v.count);
    }
}

// Copies flag bytes unchanged. If the masks differ in size, the flags of dst beyond the end of src
// keep their old value.
void CopyValueArrayMask(ValueArrayMask* dst, const ValueArrayMask* src)
{
    for (int part = kIntPart; part < kPartCount; ++part)
    {
        const PartView to = View(dst, part);
        const uint32_t n = Min(to.count, CountOf(src, part));
        for (uint32_t k = 0; k < n; ++k)
            to.data[k] = Flags(src, part)[k];
    }
}

void OrValueArrayMask(ValueArrayMask* dst, const ValueArrayMask* src)
{
    for (int part = kIntPart; part < kPartCount; ++part)
    {
        const PartView to = View(dst, part);
        const uint32_t n = Min(to.count, CountOf(src, part));
        // Results are brought to 0 or 1 here, whereas the And function passes on the byte of src.
        for (uint32_t k = 0; k < n; ++k)
            to.data[k] = (to.data[k] != 0 || Flags(src, part)[k] != 0) ? 1 : 0;
    }
}

void AndValueArrayMask(ValueArrayMask* dst, const ValueArrayMask* src)
{
    for (int part = kIntPart; part < kPartCount; ++part)
    {
        const PartView to = View(dst, part);
        const uint32_t n = Min(to.count, CountOf(src, part));
        // Flags beyond the end of src are not reached and stay as they were; they are not cleared
        // as if src held 0 there.
        for (uint32_t k = 0; k < n; ++k)
            to.data[k] = to.data[k] != 0 ? Flags(src, part)[k] : 0;
    }
}

void InvertValueArrayMask(ValueArrayMask* mask)
{
    for (int part = kIntPart; part < kPartCount; ++part)
    {
        const PartView v = View(mask, part);
        // Any non-zero flag becomes 0, so inverting twice turns a 2 into a 1.
        for (uint32_t k = 0; k < v.count; ++k)
            v.data[k] = v.data[k] != 0 ? 0 : 1;
    }
}

// Copies by position, bools included, without looking at records. This only makes sense for arrays
// with the same layout; between different layouts use ValueArrayGather or ValueArrayScatter.
void ValueArrayCopy(const ValueArray* src, ValueArray* dst)
{
    for (int part = 0; part < kPartCount; ++part)
    {
        const PartView from = View(src, part);
        const PartView to = View(dst, part);
        const uint32_t n = Min(from.count, to.count);
        if (n != 0)
            std::memcpy(to.data, from.data, n * kElementSize[part]);
    }
}

// The map has one entry per destination record, holding the source record to read from. With map
// 2, -1 the first destination record takes source record 2 and the second keeps its value.
void ValueArrayGather(const ValueArrayConstant* srcConstant, const ValueArray* src, const ValueArrayConstant* dstConstant,
                      ValueArray* dst, const int32_t* map)
{
    const ValueConstant* srcRecords = srcConstant->m_ValueArray.Get();
    const ValueConstant* dstRecords = dstConstant->m_ValueArray.Get();
    for (uint32_t i = 0; i < dstConstant->m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j < 0 || uint32_t(j) >= srcConstant->m_Count)
            continue;
        CopyRecordValue(srcRecords[j], src, dstRecords[i], dst);
    }
}

// The reverse of the gather: the map has one entry per source record, holding the destination
// record to write to. If several source records name the same destination, the last one copied
// wins.
void ValueArrayScatter(const ValueArrayConstant* srcConstant, const ValueArray* src, const ValueArrayConstant* dstConstant,
                       ValueArray* dst, const int32_t* map)
{
    const ValueConstant* srcRecords = srcConstant->m_ValueArray.Get();
    const ValueConstant* dstRecords = dstConstant->m_ValueArray.Get();
    for (uint32_t i = 0; i < srcConstant->m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j < 0 || uint32_t(j) >= dstConstant->m_Count)
            continue;
        CopyRecordValue(srcRecords[i], src, dstRecords[j], dst);
    }
}

// With the same mask and arrays, this and ValueArrayInverseMaskedCopy split the slots between
// them: each slot within the mask's range is copied by exactly one of the two. Bools and slots
// past the mask's end are copied by neither.
void ValueArrayMaskedCopy(const ValueArray* src, ValueArray* dst, const ValueArrayMask* mask)
{
    MaskedCopy(src, dst, mask, 1);
}

void ValueArrayInverseMaskedCopy(const ValueArray* src, ValueArray* dst, const ValueArrayMask* mask)
{
    MaskedCopy(src, dst, mask, 0);
}

// Blends count inputs into the output's masked slots. When the weights add up to less than 1 and a
// default is given, the default fills the gap: weights 0.5 and 0.25 leave it 0.25. With no inputs
// the gap is 1, and floats, positions and scales become the default's.
void ValueArrayBlend(const ValueArray* defaultValues, ValueArray* output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask* mask)
{
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
        sum += weights[j];
    const bool useDefault = defaultValues != nullptr && sum < 1.0f;
    const float rest = 1.0f - sum;

    // The slots every input (and the default, when used) has.
    auto blendCount = [&](int part) {
        // The default is passed as null when it is not used, so a short default array does not cut
        // the walk for nothing.
        uint32_t n = MaskedCount(mask, part, {output, useDefault ? defaultValues : nullptr});
        for (uint32_t j = 0; j < count; ++j)
            n = Min(n, CountOf(inputs[j], part));
        return n;
    };

    // Slot by slot (the output may be one of the inputs): the inputs in
    // order, then the default.
    BlendSums<kPositionPart>(defaultValues, useDefault, rest, output, inputs, weights, count, mask, blendCount(kPositionPart));
    BlendSums<kScalePart>(defaultValues, useDefault, rest, output, inputs, weights, count, mask, blendCount(kScalePart));
    BlendSums<kFloatPart>(defaultValues, useDefault, rest, output, inputs, weights, count, mask, blendCount(kFloatPart));
    BlendSums<kQuaternionPart>(defaultValues, useDefault, rest, output, inputs, weights, count, mask, blendCount(kQuaternionPart));
    // Guards inputs[best], which does not exist when there are no inputs; ints then keep their
    // value. The default plays no part for ints, even when its share is the largest.
    if (count != 0)
    {
        // Ints follow the heaviest input; the earliest wins a tie.
        uint32_t best = 0;
        // The strict comparison keeps the earlier input: weights 0.4, 0.4, 0.2 pick input 0.
        for (uint32_t j = 1; j < count; ++j)
            if (weights[j] > weights[best])
                best = j;
        const uint32_t n = MaskedCount(mask, kIntPart, {output, inputs[best]});
        const uint8_t* flags = Flags(mask, kIntPart);
        int32_t* out = Elements<int32_t>(output, kIntPart);
        const int32_t* in = Elements<int32_t>(inputs[best], kIntPart);
        for (uint32_t k = 0; k < n; ++k)
            if (flags[k] != 0)
                out[k] = in[k];
    }
}

// Call once per layer, from the bottom up, with the same output and stillDefault. The stillDefault
// flags must be set before the first layer, for example with SetValueArrayMask and 1, or the old
// output is taken as the base instead of the default. Bools are not blended.
void ValueArrayLayerBlend(const ValueArray* defaultValues, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* stillDefault, float weight)
{
    LayerBlendPart<kIntPart>(defaultValues, layer, layerMask, additive, output, stillDefault, weight);
    LayerBlendPart<kFloatPart>(defaultValues, layer, layerMask, additive, output, stillDefault, weight);
    LayerBlendPart<kPositionPart>(defaultValues, layer, layerMask, additive, output, stillDefault, weight);
    LayerBlendPart<kQuaternionPart>(defaultValues, layer, layerMask, additive, output, stillDefault, weight);
    LayerBlendPart<kScalePart>(defaultValues, layer, layerMask, additive, output, stillDefault, weight);
}

// Turns values into differences from the reference, in place, the form an additive layer expects.
// Ints and bools stay as they are.
void ValueArraySub(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask)
{
    for (int part : {kPositionPart, kScalePart, kQuaternionPart})
    {
        const uint32_t n = MaskedCount(mask, part, {reference, values});
        const uint8_t* flags = Flags(mask, part);
        const float4* r = Elements<float4>(reference, part);
        float4* v = Elements<float4>(values, part);
        for (uint32_t k = 0; k < n; ++k)
        {
            if (flags[k] == 0)
                continue;
            // The inverse reference stands on the left because the additive layer multiplies base
            // by difference: reference times this result gives the original rotation back. For
            // positions and scales, a value of 5 against a reference of 3 leaves 2.
            v[k] = part == kQuaternionPart ? quatNormalize(quatMul(quatConj(r[k]), v[k])) : v[k] - r[k];
        }
    }
    const uint32_t n = MaskedCount(mask, kFloatPart, {reference, values});
    const uint8_t* flags = Flags(mask, kFloatPart);
    for (uint32_t k = 0; k < n; ++k)
        if (flags[k] != 0)
            Elements<float>(values, kFloatPart)[k] -= Elements<float>(reference, kFloatPart)[k];
}

// Adds the step from b to a, scaled by weight, on top of what the output holds. With output 10, a
// 4, b 2 and weight 0.5 a float becomes 11. Ints and bools are not touched.
void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* output,
                                     const ValueArrayMask* mask, float weight)
{
    for (int part : {kPositionPart, kScalePart, kQuaternionPart})
    {
        const uint32_t n = MaskedCount(mask, part, {a, b, output});
        const uint8_t* flags = Flags(mask, part);
        const float4* pa = Elements<float4>(a, part);
        const float4* pb = Elements<float4>(b, part);
        float4* o = Elements<float4>(output, part);
        for (uint32_t k = 0; k < n; ++k)
        {
            if (flags[k] == 0)
                continue;
            // The conjugate of pb times pa is the rotation that leads from b to a. It is scaled by
            // weight, then applied on the right of the output, the same order as in ValueArraySub
            // and the additive layer.
            if (part == kQuaternionPart)
                o[k] = quatNormalize(quatMul(o[k], quatNormalize(quatWeight(quatMul(quatConj(pb[k]), pa[k]), weight))));
            else
                o[k] = o[k] + (pa[k] - pb[k]) * weight;
        }
    }
    const uint32_t n = MaskedCount(mask, kFloatPart, {a, b, output});
    const uint8_t* flags = Flags(mask, kFloatPart);
    for (uint32_t k = 0; k < n; ++k)
        if (flags[k] != 0)
            Elements<float>(output, kFloatPart)[k] += weight * (Elements<float>(a, kFloatPart)[k] - Elements<float>(b, kFloatPart)[k]);
}

// Returns a position in the record list, not a slot: the slot is the m_Index of the record found.
// The search is linear and the first of several equal IDs wins. A null or empty constant gives -1,
// as does an unknown ID.
int32_t FindValueIndexByID(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr || constant->m_Count == 0)
        return -1;
    const ValueConstant* records = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (records[i].m_ID == id)
            return int32_t(i);
    return -1;
}

// Copies the first count records into a block of their own, so the copy does not depend on the
// source's lifetime. Asking for 5 of 3 records gives 3. The copied records keep their m_Index.
// Release the copy with DestroyValueArrayConstant.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* constant, uint32_t count, memory::Allocator& alloc)
{
    ValueArrayConstant* copy = static_cast<ValueArrayConstant*>(alloc.Allocate(sizeof(ValueArrayConstant), 8));
    new (copy) ValueArrayConstant();
    // Never more records than the source holds.
    const uint32_t n = Min(count, constant->m_Count);
    copy->m_Count = n;
    // An empty copy gets no record block; its pointer stays null, which DestroyValueArrayConstant
    // checks for.
    if (n != 0)
    {
        ValueConstant* records = static_cast<ValueConstant*>(alloc.Allocate(n * sizeof(ValueConstant), 4));
        std::memcpy(records, constant->m_ValueArray.Get(), n * sizeof(ValueConstant));
        copy->m_ValueArray.Set(records);
    }
    return copy;
}

// Frees the records and the constant as two separate blocks, so it fits only constants allocated
// that way, as CopyValueArrayConstant does.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    if (constant->m_ValueArray.Get() != nullptr)
        alloc.Deallocate(constant->m_ValueArray.Get());
    alloc.Deallocate(constant);
}
} // namespace gaitwork
