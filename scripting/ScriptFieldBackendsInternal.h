#pragma once
// What the back ends of the script field commands share (ScriptFieldBackends.cpp
// and one file per back end: ScriptFieldStreamRead.cpp, ScriptFieldStreamWrite.cpp,
// ScriptFieldRemap.cpp, ScriptFieldTypeTree.cpp, ScriptFieldSafeRead.cpp) and
// nothing else includes: the layout of each kind in the streamed form, the value
// moves of the streamed back ends, the commands every back end uses, and each
// back end's handler table.
//
// Streamed form of one field: numbers in their natural width (1- and 2-byte
// values followed by an alignment to 4), strings as a 32-bit byte count and
// UTF-8 bytes (aligned), engine value types float by float (a matrix row by
// row), object references as a 32-bit and a 64-bit word, nested objects as
// their fields inline, arrays and lists as a 32-bit count and the elements.
#include "core/memory/LabelledAllocator.h"
#include "scene/ClassIDs.h"
#include "scene/PPtr.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class CacheReaderBase;

namespace scriptfieldbackend
{
typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char>> TempString;

inline TempString MakeTempString() { return TempString(LabelledAllocator<char>(kMemTempAlloc)); }

// How a kind's value is laid out: total bytes, and the width of the words the
// byte-order conversion works on (0: bytes kept in stored order).
struct KindLayout
{
    int size;
    int word;
};

KindLayout GetKindLayout(int kind);

// Single 1- and 2-byte values are followed by an alignment.
bool AlignsAfterSingle(int kind);

// Arrays of 1- and 2-byte elements align once after their elements.
bool AlignsAfterArray(int kind);

// The stream position of float k of a matrix (row order) holds memory float
// r + 4c, r = k / 4, c = k % 4.
inline int MatrixMemoryIndex(int streamIndex) { return (streamIndex / 4) + 4 * (streamIndex % 4); }

// Fewest bytes a run of commands takes in the stream; bounds element counts.
size_t MinimumEncodedSize(const ScriptFieldCommand* begin, const ScriptFieldCommand* end);

template<bool kSwap>
void ReadKindValue(StreamReadVisitorT<kSwap>& reader, int kind, uint8_t* out)
{
    const KindLayout layout = GetKindLayout(kind);
    if (kind == kScriptFieldMatrix4x4)
    {
        float values[16];
        for (int k = 0; k < 16; ++k)
        {
            float value = 0;
            reader.ReadValue(value);
            values[MatrixMemoryIndex(k)] = value;
        }
        std::memcpy(out, values, sizeof(values));
        return;
    }
    if (layout.word == 0)
    {
        reader.GetCachedReader().ReadRaw(out, size_t(layout.size));
        return;
    }
    for (int at = 0; at < layout.size; at += layout.word)
    {
        switch (layout.word)
        {
            case 1: { uint8_t v = 0; reader.ReadValue(v); std::memcpy(out + at, &v, 1); break; }
            case 2: { uint16_t v = 0; reader.ReadValue(v); std::memcpy(out + at, &v, 2); break; }
            case 4: { uint32_t v = 0; reader.ReadValue(v); std::memcpy(out + at, &v, 4); break; }
            default: { uint64_t v = 0; reader.ReadValue(v); std::memcpy(out + at, &v, 8); break; }
        }
    }
}

void WriteKindValue(StreamWriteVisitor& writer, int kind, const uint8_t* in);

// A stored element count, bounded by the bytes left in the reader's range
// (each element takes at least minimumSize bytes, and at least one). An
// impossible count is corruption: reported once, 0 taken.
template<bool kSwap>
uint32_t ReadElementCount(StreamReadVisitorT<kSwap>& reader, size_t minimumSize)
{
    uint32_t count = 0;
    reader.ReadValue(count);
    const uint64_t perElement = minimumSize == 0 ? 1 : minimumSize;
    if (count > uint32_t(INT32_MAX) || uint64_t(count) * perElement > reader.GetCachedReader().BytesLeft())
    {
        reader.GetCachedReader().ReportCorrupted();
        return 0;
    }
    return count;
}

// The engine class that a reference field's declared class stands for (the
// script classes' is MonoBehaviour's), ClassID::Object for none.
int DeclaredReferenceClassID(ScriptingClassPtr declared);

// A reference of the script field named, whose declared class is the one
// given: one the file cannot satisfy (a file ID past its externals, an object
// the file does not hold, one of another engine class than the declared
// class's, as an engine field's reference is checked) reads as null and is
// reported as damaged data. storedNone, when asked for, says whether the
// stored path ID is 0: a reference of a file that names no object.
template<bool kSwap>
void ReadReference(StreamReadVisitorT<kSwap>& reader, int& instanceID, const char* field, ScriptingClassPtr declared,
                   bool* storedNone = nullptr)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    reader.ReadValue(fileID);
    reader.ReadValue(pathID);
    SerializedPPtr stored;
    stored.m_FileID = fileID;
    stored.m_PathID = pathID;
    instanceID = SerializedPPtrToInstanceIDOfClass(stored, reader.GetFlags(), DeclaredReferenceClassID(declared), field);
    if (storedNone != nullptr)
        *storedNone = pathID == 0;
}

void WriteReference(StreamWriteVisitor& writer, int instanceID);

// The text of a managed string up to its first NUL character.
TempString ManagedStringToText(ScriptingStringPtr string);

ScriptingStringPtr TextToManagedString(const TempString& text);

int InstanceIDOf(ScriptingObjectPtr object);

ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, int32_t length);

// The state of element i of an array of nested objects; a null class-typed
// element receives a new constructed instance.
bool LocateNestedElement(const ManagedArrayRef& ref, int32_t index, ScriptingClassPtr elementClass, void* visitor,
                         ScriptFieldTransferState& element);

void InvokeCallback(const ScriptFieldCommandData& data, ScriptFieldTransferState& state);

void NestedObjectCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state);

void RemapNestedObjectCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state);

// Reading and remapping run the array's element converter on the bound ref
// and store the result back; writing stores nothing.
enum ArrayStore
{
    kArrayStoreAlways,
    kArrayStoreNever,
    kArrayStoreOnWriteBack,
};

template<ArrayStore kStore>
void ArrayFieldCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    ArrayFieldBinding binding;
    binding.Bind(state, data.field);
    ManagedArrayRef ref;
    if (state.base != nullptr)
        ref = binding.GetArray();
    if constexpr (kStore != kArrayStoreAlways)
    {
        // Write and remap work on an empty array when there is none.
        if (ref.length == -1)
        {
            ref.array = NewManagedArray(data.valueClass, 0);
            ref.length = ref.array != nullptr ? 0 : -1;
        }
    }
    ManagedArrayRef* previous = state.arraySlot;
    state.arraySlot = &ref;
    data.elementConverter(data, state);
    state.arraySlot = previous;
    if (ref.length == -1 || state.base == nullptr)
        return;
    if constexpr (kStore == kArrayStoreAlways)
        binding.SetArray(ref);
    else if constexpr (kStore == kArrayStoreOnWriteBack)
    {
        if (static_cast<PPtrRemapVisitor*>(state.visitor)->GetWriteBack())
            binding.SetArray(ref);
    }
}

bool IsValueKind(int kind);
// A read back end's callback command (the safe read shares it).
void ReadCallback(const ScriptFieldCommandData& data, ScriptFieldTransferState& state);

// A stored script number that is not a number, is infinite or lies past the
// game's stated bound (GetMaxStoredScriptNumber: a float, a vector's or
// colour's component, a double, a 32-bit int), or a bool stored as other than 0 or 1, means nothing to any script:
// it is damage, named once a field with the file, the object and the field
// (serialize/StoredValueChecks.h). Each damaged number of a list reads as 0
// (a bool as false); a field with a damaged number keeps the value its class
// gave it (the readers do not store it). A value of an enumeration that
// declares its values (valueClass, the field's or the element's class) that is
// none of them (for flags: holds a bit none of them has) is damage the same
// way; such an element of a list reads as 0, or as the first value when 0 is
// none. The values are count values of the kind; answers whether they were
// kept.
bool CheckStoredScriptNumbers(const CacheReaderBase* source, const char* field, int kind, void* value, uint32_t count,
                              ScriptingClassPtr valueClass = nullptr);

// The handler table of each back end.
template<bool kSwap>
ScriptBackendHandlers MakeReadHandlers();
ScriptBackendHandlers MakeWriteHandlers();
ScriptBackendHandlers MakeRemapHandlers();
ScriptBackendHandlers MakeTypeTreeHandlers();
ScriptBackendHandlers MakeSafeReadHandlers();
} // namespace scriptfieldbackend
