// The streamed read back end of the script field commands, in native and in
// the other byte order.
#include "scripting/ScriptFieldBackendsInternal.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/StoredValueChecks.h"
#include "serialize/StreamReadVisitor.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace scriptfieldbackend
{
namespace
{
// The number of floats a value of the kind is made of (0 for a kind that
// holds other numbers).
int FloatsOfKind(int kind)
{
    switch (kind)
    {
    case kScriptFieldSingle: return 1;
    case kScriptFieldVector2: return 2;
    case kScriptFieldVector3: return 3;
    case kScriptFieldVector4:
    case kScriptFieldRect:
    case kScriptFieldQuaternion:
    case kScriptFieldColor: return 4;
    case kScriptFieldBounds: return 6;
    case kScriptFieldMatrix4x4: return 16;
    // For every other kind the float loop at the end of CheckStoredScriptNumbers runs zero times,
    // so the bytes of such a value are not read as floats there.
    default: return 0;
    }
}

// The visitor is held as a void pointer, so nothing checks this cast: a handler instantiated for
// one byte order must only run with a state whose visitor has the same kSwap. MakeReadHandlers
// keeps to this by filling a whole table from a single kSwap.
template<bool kSwap>
StreamReadVisitorT<kSwap>& Reader(ScriptFieldTransferState& state)
{
    return *static_cast<StreamReadVisitorT<kSwap>*>(state.visitor);
}

// The value goes into a local buffer first, so its bytes are consumed even when there is no object
// to store into or the number is refused. The commands after this one depend on the reader having
// moved on.
template<bool kSwap>
void ReadValueField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    // Sized for the largest value kind, a matrix of 16 floats at 4 bytes each, which makes 64.
    uint8_t value[64] = {};
    ReadKindValue(reader, data.scriptKind, value);
    if (AlignsAfterSingle(data.scriptKind))
        reader.Align();
    // A damaged value leaves the field as its class made it: the field's own
    // checks (a size's bound, a count's default) then see their default.
    const bool kept = CheckStoredScriptNumbers(reader.GetCachedReader().GetSource(), data.fieldName, data.scriptKind, value, 1,
                                               data.valueClass);
    if (kept && state.base != nullptr)
        std::memcpy(state.FieldAddress(data.offset), value, size_t(GetKindLayout(data.scriptKind).size));
}

// The text is read whether or not there is a target, and the managed string is created only when
// there is a field to hold it.
template<bool kSwap>
void ReadStringField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TempString text = MakeTempString();
    Reader<kSwap>(state).TransferData(text);
    if (state.base != nullptr)
        *static_cast<ScriptingStringPtr*>(state.FieldAddress(data.offset)) = TextToManagedString(text);
}

template<bool kSwap>
void ReadReferenceField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    int instanceID = 0;
    // Kept apart from the instance ID so that the conversion below can tell a stored reference
    // that names no object from one that merely leads to none. That matters for fields whose
    // command is marked as needed.
    bool storedNone = false;
    ReadReference(reader, instanceID, data.fieldName, data.valueClass, &storedNone);
    if (state.base != nullptr)
        *static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset)) = ScriptFieldReferenceToObject(
            instanceID, storedNone, int(reader.GetFlags()), data, reader.GetCachedReader().GetSource());
}

// All elements, and the padding after them, are read into scratch memory before the managed array
// is sized. An early return from the sizing therefore leaves the reader just past this array,
// ready for the next command.
template<bool kSwap>
void ReadValueArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    ManagedArrayRef& ref = *state.arraySlot;
    const int kind = data.scriptKind;
    const size_t size = size_t(GetKindLayout(kind).size);
    const uint32_t count = ReadElementCount(reader, size);
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(size_t(count) * size);
    // A single block read works only when the stored bytes are already the bytes in memory.
    // Swapped input needs each element converted, and a matrix goes through ReadKindValue in
    // either byte order.
    if (!kSwap && kind != kScriptFieldMatrix4x4)
    {
        if (count != 0)
            reader.GetCachedReader().ReadRaw(scratch.data(), scratch.size());
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            ReadKindValue(reader, kind, scratch.data() + size_t(i) * size);
    }
    // Padding follows the array as a whole, not each element, so this stays outside the loop
    // above.
    if (AlignsAfterArray(kind))
        reader.Align();
    // The result is ignored on purpose: damaged numbers have been replaced inside the scratch
    // buffer and the other elements are still wanted. Stored floats 1, NaN, 3 reach the script as
    // 1, 0, 3, whereas ReadValueField drops a refused value entirely.
    CheckStoredScriptNumbers(reader.GetCachedReader().GetSource(), data.fieldName, kind, scratch.data(), count, data.valueClass);
    if (!SizeManagedArray(ref, data.valueClass, count))
        return;
    if (count != 0)
        std::memcpy(ScriptingArrayElementAddress(ref.array, 0, int(size)), scratch.data(), scratch.size());
}

template<bool kSwap>
void ReadStringArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    ManagedArrayRef& ref = *state.arraySlot;
    const uint32_t count = ReadElementCount(reader, 4);
    std::vector<TempString, LabelledAllocator<TempString>> texts{LabelledAllocator<TempString>(kMemTempAlloc)};
    texts.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        texts.push_back(MakeTempString());
        reader.TransferData(texts.back());
    }
    if (!SizeManagedArray(ref, data.valueClass, count))
        return;
    // Elements that are managed references are set one at a time through the runtime, not copied
    // as a block like the plain values of ReadValueArray.
    for (uint32_t i = 0; i < count; ++i)
        ScriptingArraySetRef(ref.array, int(i), TextToManagedString(texts[i]));
}

// Works in two passes. The first reads the whole stored array into two parallel lists, an ID and a
// "names no object" flag per index; the second turns them into managed objects once the array has
// its size.
template<bool kSwap>
void ReadReferenceArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    ManagedArrayRef& ref = *state.arraySlot;
    const uint32_t count = ReadElementCount(reader, 12);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize_initialized(count);
    dynamic_array<uint8_t> nones(kMemTempAlloc);
    nones.resize_initialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        int id = 0;
        bool none = false;
        ReadReference(reader, id, data.fieldName, data.valueClass, &none);
        ids[i] = id;
        nones[i] = none ? 1 : 0;
    }
    if (!SizeManagedArray(ref, data.valueClass, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Lives for one iteration, so the element's index is in place while the conversion below
        // may name a damaged reference.
        const StoredListElementScope element{int(i)};
        ScriptingArraySetRef(ref.array, int(i),
                             ScriptFieldReferenceToObject(ids[i], nones[i] != 0, int(reader.GetFlags()), data,
                                                          reader.GetCachedReader().GetSource()));
    }
}

template<bool kSwap>
void ReadNestedObjectArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    ManagedArrayRef& ref = *state.arraySlot;
    // Taken before anything can return, because this also moves the outer cursor past the
    // element's commands. Otherwise the enclosing list would run them again as fields of its own.
    // With 2 sub-commands and 3 elements, the same 2 commands run three times and the outer list
    // resumes after them.
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    const uint32_t count = ReadElementCount(reader, MinimumEncodedSize(sub.begin, sub.end));
    if (!SizeManagedArray(ref, data.valueClass, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        ScriptFieldTransferState element;
        // With a null base the sub-commands still run: the field handlers read their bytes and
        // skip the store, so the elements that follow are read from the right position.
        if (!LocateNestedElement(ref, int32_t(i), data.valueClass, state.visitor, element))
            element.base = nullptr;
        RunScriptFieldSubCommands(sub, state.visitor, element);
    }
}
} // namespace

// Reading runs only the callbacks marked as after; a command marked only as before does nothing
// here.
void ReadCallback(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    if (data.isAfter)
        InvokeCallback(data, state);
}

template<bool kSwap>
ScriptBackendHandlers MakeReadHandlers()
{
    // Starts with every entry null. The loop and the lines after it fill the value, string and
    // reference kinds, and AddScriptWrapperHandlers is left to add the wrapper kinds.
    ScriptBackendHandlers h = {};
    for (int kind = 0; kind < kScriptFieldKindCount; ++kind)
        if (IsValueKind(kind))
        {
            h.fieldHandlers[kind] = &ReadValueField<kSwap>;
            h.elementConverters[kind] = &ReadValueArray<kSwap>;
        }
    h.fieldHandlers[kScriptFieldString] = &ReadStringField<kSwap>;
    h.elementConverters[kScriptFieldString] = &ReadStringArray<kSwap>;
    h.fieldHandlers[kScriptFieldObjectReference] = &ReadReferenceField<kSwap>;
    h.elementConverters[kScriptFieldObjectReference] = &ReadReferenceArray<kSwap>;
    h.arrayCommand = &ArrayFieldCommand<kArrayStoreAlways>;
    h.nestedObjectCommand = &NestedObjectCommand;
    h.nestedObjectArray = &ReadNestedObjectArray<kSwap>;
    h.callbackCommand = &ReadCallback;
    AddScriptWrapperHandlers(h, kSwap ? kScriptBackendSwappedRead : kScriptBackendStreamRead);
    return h;
}

namespace
{
// Whether the number is a value of the enumeration (of its declared count).
bool IsEnumerationValue(ScriptingClassPtr enumeration, uint32_t declared, int64_t number)
{
    // A flags value passes when each of its bits occurs in some declared value. With 1, 2 and 4
    // declared, the mask is 7: 5 passes as a combination, 8 does not, and 0 always passes.
    if (ScriptingClassEnumIsFlags(enumeration))
    {
        int64_t bits = 0;
        for (uint32_t i = 0; i < declared; ++i)
            bits |= ScriptingClassEnumValue(enumeration, i);
        return (number & ~bits) == 0;
    }
    // Without flags the match must be exact, so gaps count: with 0, 1 and 5 declared, 3 is
    // refused.
    for (uint32_t i = 0; i < declared; ++i)
        if (ScriptingClassEnumValue(enumeration, i) == number)
            return true;
    return false;
}
} // namespace

// Checks count packed values of one kind and overwrites the damaged ones in place. It answers
// false when at least one was replaced; a single field then keeps what it had, while an array goes
// on with the repaired buffer.
bool CheckStoredScriptNumbers(const CacheReaderBase* source, const char* field, int kind, void* value, uint32_t count,
                              ScriptingClassPtr valueClass)
{
    bool kept = true;
    const double most = GetMaxStoredScriptNumber();
    // Each damaged value is replaced; the field is named once.
    auto damaged = [&](const std::string& what) {
        // The flag has to be tested before it is cleared, which is what limits an array with many
        // damaged elements to one report, made for the first.
        if (kept)
            ReportDamagedStoredValue(source, field, what);
        kept = false;
    };
    // The number as it was stored: an int in full, a float as %g gives it.
    auto shown = [](double number) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", number);
        return std::string(text);
    };
    auto pastBound = [&](const std::string& number) {
        return "the value " + number + ", past any number a script is written for (" + shown(most) + "): it reads as its default";
    };
    auto noNumber = [&](float number) {
        return "the value " + shown(double(number)) + ", which the maths it feeds cannot use: it reads as its default";
    };
    // An enumeration's stored value that it does not declare.
    const uint32_t declared = valueClass != nullptr && (kind == kScriptFieldInt32 || kind == kScriptFieldByte)
                                  ? ScriptingClassEnumValueCount(valueClass)
                                  : 0;
    // An enumeration is judged by its declared values alone and returns from this block, so the
    // bound on plain numbers does not apply to it.
    if (declared != 0)
    {
        // Zero is preferred if the enumeration accepts it, otherwise the first declared value is
        // used. With 1, 2 and 3 declared, a stored 9 in an array becomes 1.
        const int64_t fallback = IsEnumerationValue(valueClass, declared, 0) ? 0 : ScriptingClassEnumValue(valueClass, 0);
        const char* name = ScriptingClassGetName(valueClass);
        for (uint32_t i = 0; i < count; ++i)
        {
            const int64_t number = kind == kScriptFieldInt32 ? int64_t(static_cast<int32_t*>(value)[i])
                                                             : int64_t(static_cast<uint8_t*>(value)[i]);
            if (IsEnumerationValue(valueClass, declared, number))
                continue;
            damaged("the value " + std::to_string(number) + ", which is none of the values of " +
                    (name != nullptr ? name : "its enumeration") + ": it reads as its default");
            if (kind == kScriptFieldInt32)
                static_cast<int32_t*>(value)[i] = int32_t(fallback);
            else
                static_cast<uint8_t*>(value)[i] = uint8_t(fallback);
        }
        return kept;
    }
    switch (kind)
    {
    case kScriptFieldBool:
    {
        // Looked at as bytes, since a C++ bool holding anything but 0 or 1 could not be compared
        // reliably.
        auto* bytes = static_cast<uint8_t*>(value);
        for (uint32_t i = 0; i < count; ++i)
            if (bytes[i] > 1)
            {
                damaged("a bool stored as " + std::to_string(bytes[i]) + ", which is neither 0 nor 1: it reads as its default");
                bytes[i] = 0;
            }
        return kept;
    }
    case kScriptFieldInt32:
    case kScriptFieldUInt32:
    {
        auto* numbers = static_cast<uint32_t*>(value);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Both kinds share one unsigned view, and the kind decides how it widens: the bits
            // 0xFFFFFFFF are -1 as Int32, within a bound of 1000, but 4294967295 as UInt32, past
            // it. Widening first also gives the most negative Int32 a proper magnitude.
            const int64_t number = kind == kScriptFieldInt32 ? int64_t(int32_t(numbers[i])) : int64_t(numbers[i]);
            if (std::fabs(double(number)) > most)
            {
                damaged(pastBound(std::to_string(number)));
                numbers[i] = 0;
            }
        }
        return kept;
    }
    case kScriptFieldDouble:
    {
        auto* numbers = static_cast<double*>(value);
        // The finite test cannot be left to the comparison: NaN compares false with everything,
        // and an infinity is not greater than the unbounded limit.
        for (uint32_t i = 0; i < count; ++i)
            if (!std::isfinite(numbers[i]) || std::fabs(numbers[i]) > most)
            {
                // Only a NaN or an infinity reaches the narrowing to float, and both survive it,
                // so the message still shows what was stored.
                damaged(std::isfinite(numbers[i]) ? pastBound(shown(numbers[i])) : noNumber(float(numbers[i])));
                numbers[i] = 0.0;
            }
        return kept;
    }
    default: break;
    }
    // Counts components, not elements: two Vector3 values give 6 floats. Each component is judged
    // alone, so one bad component leaves its neighbours in the buffer unchanged.
    const uint32_t floats = uint32_t(FloatsOfKind(kind)) * count;
    auto* numbers = static_cast<float*>(value);
    for (uint32_t i = 0; i < floats; ++i)
        if (!std::isfinite(numbers[i]) || std::fabs(numbers[i]) > most)
        {
            damaged(std::isfinite(numbers[i]) ? pastBound(shown(numbers[i])) : noNumber(numbers[i]));
            numbers[i] = 0.0f;
        }
    return kept;
}

// The template is defined in this source file, so both byte orders are instantiated here for
// callers elsewhere to link against.
template ScriptBackendHandlers MakeReadHandlers<false>();
template ScriptBackendHandlers MakeReadHandlers<true>();
} // namespace scriptfieldbackend

namespace
{
// The game's bound of its scripts' stored numbers.
std::atomic<double> s_MaxStoredNumber{std::numeric_limits<double>::infinity()};
} // namespace

void SetMaxStoredScriptNumber(double limit)
{
    // A NaN limit fails the comparison as well, so it ends up unbounded together with zero and
    // negative limits.
    s_MaxStoredNumber.store(limit > 0.0 ? limit : std::numeric_limits<double>::infinity());
}
double GetMaxStoredScriptNumber() { return s_MaxStoredNumber.load(); }
