// The handlers of the script field commands for the streamed read (native and
// other byte order), the streamed write and the reference remap back ends.
//
// Streamed form of one field: numbers in their natural width (1- and 2-byte
// values followed by an alignment to 4), strings as a 32-bit byte count and
// UTF-8 bytes (aligned), engine value types float by float (a matrix row by
// row), object references as a 32-bit and a 64-bit word, nested objects as
// their fields inline, arrays and lists as a 32-bit count and the elements.
#include "core/memory/LabelledAllocator.h"
#include "scene/PPtr.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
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

KindLayout GetKindLayout(int kind)
{
    switch (kind)
    {
        case kScriptFieldBool:
        case kScriptFieldSByte:
        case kScriptFieldByte: return {1, 1};
        case kScriptFieldChar:
        case kScriptFieldInt16:
        case kScriptFieldUInt16: return {2, 2};
        case kScriptFieldInt32:
        case kScriptFieldUInt32:
        case kScriptFieldSingle:
        case kScriptFieldLayerMask: return {4, 4};
        case kScriptFieldInt64:
        case kScriptFieldUInt64:
        case kScriptFieldDouble: return {8, 8};
        case kScriptFieldVector2: return {8, 4};
        case kScriptFieldVector3: return {12, 4};
        case kScriptFieldVector4:
        case kScriptFieldRect:
        case kScriptFieldQuaternion:
        case kScriptFieldColor: return {16, 4};
        case kScriptFieldBounds: return {24, 4};
        case kScriptFieldMatrix4x4: return {64, 4};
        case kScriptFieldColor32: return {4, 0};
        default: return {0, 0};
    }
}

// Single 1- and 2-byte values are followed by an alignment.
bool AlignsAfterSingle(int kind) { return GetKindLayout(kind).size == 1 || GetKindLayout(kind).size == 2; }

// Arrays of 1- and 2-byte elements align once after their elements.
bool AlignsAfterArray(int kind) { return AlignsAfterSingle(kind); }

// The stream position of float k of a matrix (row order) holds memory float
// r + 4c, r = k / 4, c = k % 4.
inline int MatrixMemoryIndex(int streamIndex) { return (streamIndex / 4) + 4 * (streamIndex % 4); }

// Fewest bytes a run of commands takes in the stream; bounds element counts.
size_t MinimumEncodedSize(const ScriptFieldCommand* begin, const ScriptFieldCommand* end)
{
    size_t size = 0;
    for (const ScriptFieldCommand* c = begin; c < end; ++c)
    {
        if (c->data.elementConverter != nullptr)
        {
            size += 4;
            c += c->data.subCommandCount;
            continue;
        }
        switch (c->data.scriptKind)
        {
            case kScriptFieldNone: break;
            case kScriptFieldString: size += 4; break;
            case kScriptFieldObjectReference: size += 12; break;
            case kScriptFieldAnimationCurve:
            case kScriptFieldGradient:
            case kScriptFieldRectOffset:
            case kScriptFieldGUIStyle: size += ScriptWrapperMinimumEncodedSize(c->data.scriptKind); break;
            default: size += size_t(GetKindLayout(c->data.scriptKind).size); break;
        }
    }
    return size;
}

// ---------------------------------------------------------------------------
// Value moves shared by the streamed back ends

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

void WriteKindValue(StreamWriteVisitor& writer, int kind, const uint8_t* in)
{
    const KindLayout layout = GetKindLayout(kind);
    if (kind == kScriptFieldMatrix4x4)
    {
        float values[16];
        std::memcpy(values, in, sizeof(values));
        for (int k = 0; k < 16; ++k)
            writer.WriteValue(values[MatrixMemoryIndex(k)]);
        return;
    }
    if (layout.word == 0)
    {
        writer.GetCachedWriter().WriteRaw(in, size_t(layout.size));
        return;
    }
    for (int at = 0; at < layout.size; at += layout.word)
    {
        switch (layout.word)
        {
            case 1: { uint8_t v; std::memcpy(&v, in + at, 1); writer.WriteValue(v); break; }
            case 2: { uint16_t v; std::memcpy(&v, in + at, 2); writer.WriteValue(v); break; }
            case 4: { uint32_t v; std::memcpy(&v, in + at, 4); writer.WriteValue(v); break; }
            default: { uint64_t v; std::memcpy(&v, in + at, 8); writer.WriteValue(v); break; }
        }
    }
}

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

template<bool kSwap>
void ReadReference(StreamReadVisitorT<kSwap>& reader, int& instanceID)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    reader.ReadValue(fileID);
    reader.ReadValue(pathID);
    SerializedPPtr stored;
    stored.m_FileID = fileID;
    stored.m_PathID = pathID;
    instanceID = SerializedPPtrToInstanceID(stored, reader.GetFlags());
}

void WriteReference(StreamWriteVisitor& writer, int instanceID)
{
    const SerializedPPtr stored = InstanceIDToSerializedPPtr(instanceID, writer.GetFlags());
    writer.WriteValue(int32_t(stored.m_FileID));
    writer.WriteValue(int64_t(stored.m_PathID));
}

// The text of a managed string up to its first NUL character.
TempString ManagedStringToText(ScriptingStringPtr string)
{
    TempString text = MakeTempString();
    if (string == nullptr)
        return text;
    std::string utf8 = ScriptingStringToCpp(string);
    const size_t nul = utf8.find('\0');
    text.assign(utf8.data(), nul == std::string::npos ? utf8.size() : nul);
    return text;
}

ScriptingStringPtr TextToManagedString(const TempString& text)
{
    // Read as a NUL-terminated text: a stored NUL ends it.
    return ScriptingStringNew(text.c_str());
}

int InstanceIDOf(ScriptingObjectPtr object) { return object != nullptr ? ScriptingObjectGetInstanceID(object) : 0; }

ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, int32_t length)
{
    return ScriptingArrayNew(elementClass, ScriptingClassGetValueSize(elementClass), length);
}


// The state of element i of an array of nested objects; a null class-typed
// element receives a new constructed instance.
bool LocateNestedElement(const ManagedArrayRef& ref, int32_t index, ScriptingClassPtr elementClass, void* visitor,
                         ScriptFieldTransferState& element)
{
    element = ScriptFieldTransferState();
    element.visitor = visitor;
    element.objectClass = elementClass;
    if (ScriptingClassIsValueType(elementClass))
    {
        element.isObject = 0;
        element.base = ScriptingArrayElementAddress(ref.array, index, ScriptingClassGetValueSize(elementClass));
        return true;
    }
    ScriptingObjectPtr* slot = ScriptingArrayRefElementAddress(ref.array, index);
    if (*slot == nullptr)
        *slot = NewConstructedScriptObject(elementClass);
    element.isObject = 1;
    element.base = *slot;
    return element.base != nullptr;
}

void InvokeCallback(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    if (state.base == nullptr || data.callbackMethod.IsNull())
        return;
    if (state.isObject)
    {
        ScriptingInvocationNoArgs invocation(data.callbackMethod);
        invocation.object = static_cast<ScriptingObjectPtr>(state.base);
        invocation.Invoke();
        return;
    }
    // A struct held in place: the method runs on a boxed copy, which is then
    // copied back, so that it works on the value as stored.
    const int size = ScriptingClassGetValueSize(state.objectClass);
    ScriptingObjectPtr box = ScriptingObjectBox(state.objectClass, state.base);
    if (box == nullptr || size <= 0)
        return;
    ScriptingInvocationNoArgs invocation(data.callbackMethod);
    invocation.object = box;
    invocation.Invoke();
    std::memcpy(state.base, reinterpret_cast<char*>(box) + 16, size_t(size));
}

// ---------------------------------------------------------------------------
// Commands shared by every back end

void NestedObjectCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    // An object that cannot be made still has its fields consumed or
    // written as defaults, so that the stream stays in step.
    ScriptFieldTransferState target;
    if (!LocateNestedObject(data, state, target))
        target.base = nullptr;
    RunScriptFieldSubCommands(sub, state.visitor, target);
}

void RemapNestedObjectCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    ScriptFieldTransferState target;
    if (!LocateNestedObject(data, state, target) || target.base == nullptr)
        return;
    PPtrRemapVisitor& visitor = *static_cast<PPtrRemapVisitor*>(state.visitor);
    if (data.metaFlags != 0)
        visitor.PushMetaFlag(data.metaFlags);
    RunScriptFieldSubCommands(sub, state.visitor, target);
    if (data.metaFlags != 0)
        visitor.PopMetaFlag();
}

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

// ---------------------------------------------------------------------------
// Streamed read

template<bool kSwap>
StreamReadVisitorT<kSwap>& Reader(ScriptFieldTransferState& state)
{
    return *static_cast<StreamReadVisitorT<kSwap>*>(state.visitor);
}

template<bool kSwap>
void ReadValueField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    uint8_t value[64] = {};
    ReadKindValue(reader, data.scriptKind, value);
    if (AlignsAfterSingle(data.scriptKind))
        reader.Align();
    if (state.base != nullptr)
        std::memcpy(state.FieldAddress(data.offset), value, size_t(GetKindLayout(data.scriptKind).size));
}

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
    ReadReference(reader, instanceID);
    if (state.base != nullptr)
        *static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset)) =
            ScriptFieldReferenceToObject(instanceID, int(reader.GetFlags()), data.valueClass);
}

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
    if (AlignsAfterArray(kind))
        reader.Align();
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
    for (uint32_t i = 0; i < count; ++i)
        ScriptingArraySetRef(ref.array, int(i), TextToManagedString(texts[i]));
}

template<bool kSwap>
void ReadReferenceArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    ManagedArrayRef& ref = *state.arraySlot;
    const uint32_t count = ReadElementCount(reader, 12);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize_initialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        int id = 0;
        ReadReference(reader, id);
        ids[i] = id;
    }
    if (!SizeManagedArray(ref, data.valueClass, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
        ScriptingArraySetRef(ref.array, int(i), ScriptFieldReferenceToObject(ids[i], int(reader.GetFlags()), data.valueClass));
}

template<bool kSwap>
void ReadNestedObjectArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    ManagedArrayRef& ref = *state.arraySlot;
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    const uint32_t count = ReadElementCount(reader, MinimumEncodedSize(sub.begin, sub.end));
    if (!SizeManagedArray(ref, data.valueClass, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        ScriptFieldTransferState element;
        if (!LocateNestedElement(ref, int32_t(i), data.valueClass, state.visitor, element))
            element.base = nullptr;
        RunScriptFieldSubCommands(sub, state.visitor, element);
    }
}

void ReadCallback(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    if (data.isAfter)
        InvokeCallback(data, state);
}

// ---------------------------------------------------------------------------
// Streamed write

StreamWriteVisitor& Writer(ScriptFieldTransferState& state) { return *static_cast<StreamWriteVisitor*>(state.visitor); }

void WriteValueField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamWriteVisitor& writer = Writer(state);
    uint8_t value[64] = {};
    if (state.base != nullptr)
        std::memcpy(value, state.FieldAddress(data.offset), size_t(GetKindLayout(data.scriptKind).size));
    WriteKindValue(writer, data.scriptKind, value);
    if (AlignsAfterSingle(data.scriptKind))
        writer.Align();
}

void WriteStringField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    ScriptingStringPtr string = state.base != nullptr ? *static_cast<ScriptingStringPtr*>(state.FieldAddress(data.offset)) : nullptr;
    TempString text = ManagedStringToText(string);
    Writer(state).TransferData(text);
}

void WriteReferenceField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    ScriptingObjectPtr object = state.base != nullptr ? *static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset)) : nullptr;
    WriteReference(Writer(state), InstanceIDOf(object));
}

void WriteValueArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamWriteVisitor& writer = Writer(state);
    const ManagedArrayRef& ref = *state.arraySlot;
    const int kind = data.scriptKind;
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    const size_t size = size_t(GetKindLayout(kind).size);
    writer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
        WriteKindValue(writer, kind, static_cast<const uint8_t*>(ScriptingArrayElementAddress(ref.array, i, int(size))));
    if (AlignsAfterArray(kind))
        writer.Align();
}

void WriteStringArray(const ScriptFieldCommandData&, ScriptFieldTransferState& state)
{
    StreamWriteVisitor& writer = Writer(state);
    const ManagedArrayRef& ref = *state.arraySlot;
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    writer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
    {
        TempString text = ManagedStringToText(static_cast<ScriptingStringPtr>(ScriptingArrayGetRef(ref.array, i)));
        writer.TransferData(text);
    }
}

void WriteReferenceArray(const ScriptFieldCommandData&, ScriptFieldTransferState& state)
{
    StreamWriteVisitor& writer = Writer(state);
    const ManagedArrayRef& ref = *state.arraySlot;
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    writer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
        WriteReference(writer, InstanceIDOf(ScriptingArrayGetRef(ref.array, i)));
}

void WriteNestedObjectArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamWriteVisitor& writer = Writer(state);
    const ManagedArrayRef& ref = *state.arraySlot;
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    writer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptFieldTransferState element;
        // An element that could not be made is written with its defaults.
        if (!LocateNestedElement(ref, i, data.valueClass, state.visitor, element))
            element.base = nullptr;
        RunScriptFieldSubCommands(sub, state.visitor, element);
    }
}

void WriteCallback(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    if (data.isBefore)
        InvokeCallback(data, state);
}

// ---------------------------------------------------------------------------
// Reference remap

PPtrRemapVisitor& Remapper(ScriptFieldTransferState& state) { return *static_cast<PPtrRemapVisitor*>(state.visitor); }

void RemapReferenceField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    if (state.base == nullptr)
        return;
    PPtrRemapVisitor& visitor = Remapper(state);
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset));
    int id = InstanceIDOf(*slot);
    if (data.metaFlags != 0)
        visitor.PushMetaFlag(data.metaFlags);
    const int remapped = visitor.GetFunctor().GenerateInstanceID(id, visitor.GetMetaFlags());
    if (visitor.GetWriteBack())
        id = remapped;
    if (data.metaFlags != 0)
        visitor.PopMetaFlag();
    *slot = ScriptFieldReferenceToObject(id, int(visitor.GetFlags()), data.valueClass);
}

void RemapReferenceArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    PPtrRemapVisitor& visitor = Remapper(state);
    const ManagedArrayRef& ref = *state.arraySlot;
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize_initialized(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        ids[i] = InstanceIDOf(ScriptingArrayGetRef(ref.array, i));
    if (data.metaFlags != 0)
        visitor.PushMetaFlag(data.metaFlags);
    for (int32_t i = 0; i < count; ++i)
    {
        const int remapped = visitor.GetFunctor().GenerateInstanceID(ids[i], visitor.GetMetaFlags());
        if (visitor.GetWriteBack())
            ids[i] = remapped;
    }
    if (data.metaFlags != 0)
        visitor.PopMetaFlag();
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetRef(ref.array, i, ScriptFieldReferenceToObject(ids[i], int(visitor.GetFlags()), data.valueClass));
}

void RemapNestedObjectArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    PPtrRemapVisitor& visitor = Remapper(state);
    const ManagedArrayRef& ref = *state.arraySlot;
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    if (data.metaFlags != 0)
        visitor.PushMetaFlag(data.metaFlags);
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptFieldTransferState element;
        if (LocateNestedElement(ref, i, data.valueClass, state.visitor, element))
            RunScriptFieldSubCommands(sub, state.visitor, element);
    }
    if (data.metaFlags != 0)
        visitor.PopMetaFlag();
}

void RemapCallback(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    if (data.isBefore || (data.isAfter && Remapper(state).GetWriteBack()))
        InvokeCallback(data, state);
}

// ---------------------------------------------------------------------------
// Type-tree generation: one node per field, the stored type names of the
// streamed form.

TypeTreeGenerateVisitor& Tree(ScriptFieldTransferState& state) { return *static_cast<TypeTreeGenerateVisitor*>(state.visitor); }

void TreeLeaf(TypeTreeGenerateVisitor& v, const char* name, const char* typeName, const void* address, uint32_t metaFlags,
              int32_t size)
{
    v.BeginTransfer(name, typeName, address, metaFlags);
    v.SetByteSize(size);
    v.EndTransfer();
}

void TreeFloats(TypeTreeGenerateVisitor& v, std::initializer_list<const char*> names, uint32_t metaFlags)
{
    for (const char* name : names)
        TreeLeaf(v, name, "float", nullptr, metaFlags, 4);
}

const char* PrimitiveTypeName(int kind)
{
    switch (kind)
    {
        case kScriptFieldBool:
        case kScriptFieldByte: return "UInt8";
        case kScriptFieldSByte: return "SInt8";
        case kScriptFieldChar:
        case kScriptFieldUInt16: return "UInt16";
        case kScriptFieldInt16: return "SInt16";
        case kScriptFieldInt32: return "int";
        case kScriptFieldUInt32: return "unsigned int";
        case kScriptFieldInt64: return "SInt64";
        case kScriptFieldUInt64: return "UInt64";
        case kScriptFieldSingle: return "float";
        case kScriptFieldDouble: return "double";
        default: return nullptr;
    }
}

// The node of one value of a kind (a field, or an array's "data").
void DescribeKind(TypeTreeGenerateVisitor& v, int kind, const char* name, const void* address, uint32_t metaFlags,
                  ScriptingClassPtr valueClass)
{
    const uint32_t kVectorFlag = 0x200000;
    if (const char* primitive = PrimitiveTypeName(kind))
    {
        TreeLeaf(v, name, primitive, address, metaFlags, GetKindLayout(kind).size);
        return;
    }
    switch (kind)
    {
        case kScriptFieldString:
            v.BeginTransfer(name, "string", address, metaFlags);
            v.BeginArray("Array", "Array", nullptr, 1);
            TreeLeaf(v, "data", "char", nullptr, 0, 1);
            v.EndArray();
            v.Align();
            v.EndTransfer();
            return;
        case kScriptFieldVector2:
            v.BeginTransfer(name, "Vector2f", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"x", "y"}, 0);
            break;
        case kScriptFieldVector3:
            v.BeginTransfer(name, "Vector3f", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"x", "y", "z"}, 0);
            break;
        case kScriptFieldVector4:
            v.BeginTransfer(name, "Vector4f", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"x", "y", "z", "w"}, 0);
            break;
        case kScriptFieldQuaternion:
            v.BeginTransfer(name, "Quaternionf", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"x", "y", "z", "w"}, 0);
            break;
        case kScriptFieldRect:
            v.BeginTransfer(name, "Rectf", address, metaFlags);
            v.SetVersion(2);
            TreeFloats(v, {"x", "y", "width", "height"}, 0);
            break;
        case kScriptFieldMatrix4x4:
            v.BeginTransfer(name, "Matrix4x4f", address, metaFlags);
            TreeFloats(v, {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"}, 0);
            break;
        case kScriptFieldBounds:
            v.BeginTransfer(name, "AABB", address, metaFlags);
            for (const char* half : {"m_Center", "m_Extent"})
            {
                v.BeginTransfer(half, "Vector3f", nullptr, kVectorFlag);
                TreeFloats(v, {"x", "y", "z"}, 0);
                v.EndTransfer();
            }
            break;
        case kScriptFieldColor:
            v.BeginTransfer(name, "ColorRGBA", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"r", "g", "b", "a"}, 1);
            break;
        case kScriptFieldColor32:
            v.BeginTransfer(name, "ColorRGBA", address, metaFlags);
            v.SetVersion(2);
            TreeLeaf(v, "rgba", "unsigned int", nullptr, 1, 4);
            break;
        case kScriptFieldLayerMask:
            v.BeginTransfer(name, "BitField", address, metaFlags);
            v.SetVersion(2);
            TreeLeaf(v, "m_Bits", "unsigned int", nullptr, 0x400001, 4);
            break;
        case kScriptFieldObjectReference:
        {
            char typeName[128];
            MakeScriptPPtrTypeName(valueClass, typeName, sizeof(typeName));
            v.BeginTransfer(name, typeName, address, metaFlags);
            TreeLeaf(v, "m_FileID", "int", nullptr, 1, 4);
            TreeLeaf(v, "m_PathID", "SInt64", nullptr, 1, 8);
            break;
        }
        default: return;
    }
    v.EndTransfer();
}

void TreeValueField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TypeTreeGenerateVisitor& v = Tree(state);
    const void* address = state.base != nullptr ? state.FieldAddress(data.offset) : nullptr;
    DescribeKind(v, data.scriptKind, data.fieldName, address, data.metaFlags, data.valueClass);
    if (AlignsAfterSingle(data.scriptKind))
        v.Align();
}

// Arrays and lists hold one element description whatever their length, so
// the field is neither bound nor changed.
void TreeArrayCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    data.elementConverter(data, state);
}

void TreeValueArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TypeTreeGenerateVisitor& v = Tree(state);
    const int kind = data.scriptKind;
    v.BeginTransfer(data.fieldName, "vector", nullptr, data.metaFlags);
    v.BeginArray("Array", "Array", nullptr, 0);
    DescribeKind(v, kind, "data", nullptr, 0, data.valueClass);
    v.EndArray();
    if (GetKindLayout(kind).size == 1 && kind != kScriptFieldSByte)
        v.Align();
    v.EndTransfer();
    if (AlignsAfterArray(kind))
        v.Align();
}

void TreeNestedObjectCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TypeTreeGenerateVisitor& v = Tree(state);
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    const void* address = state.base != nullptr ? state.FieldAddress(data.offset) : nullptr;
    v.BeginTransfer(data.fieldName, data.typeName, address, data.metaFlags);
    ScriptFieldTransferState target;
    if (!LocateNestedObject(data, state, target))
        target.base = nullptr;
    RunScriptFieldSubCommands(sub, state.visitor, target);
    v.EndTransfer();
}

void TreeNestedObjectArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TypeTreeGenerateVisitor& v = Tree(state);
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    v.BeginTransfer(data.fieldName, data.elementTypeName, nullptr, data.metaFlags);
    v.BeginArray("Array", "Array", nullptr, 0);
    v.BeginTransfer("data", "Generic Mono", nullptr, 0);
    // The element is described once, without an object.
    ScriptFieldTransferState element;
    element.isObject = 1;
    RunScriptFieldSubCommands(sub, state.visitor, element);
    v.EndTransfer();
    v.EndArray();
    v.EndTransfer();
}

void NoCallback(const ScriptFieldCommandData&, ScriptFieldTransferState&) {}

// ---------------------------------------------------------------------------
// Safe read: every field is looked up by name among the children of the
// stored node and read at its stored position; stored fields of another
// type are converted where a conversion exists, absent ones keep their
// values.

SafeReadVisitor& Safe(ScriptFieldTransferState& state) { return *static_cast<SafeReadVisitor*>(state.visitor); }

// Native stand-ins of the engine values with their stored names; their
// layouts equal the managed values', so they are read in place of them.
struct SafeVector2
{
    float x, y;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class V> void Transfer(V& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); }
};
struct SafeVector3
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class V> void Transfer(V& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); }
};
struct SafeVector4
{
    float x, y, z, w;
    static const char* GetTypeString() { return "Vector4f"; }
    template<class V> void Transfer(V& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); t.Transfer(w, "w"); }
};
struct SafeQuaternion : SafeVector4
{
    static const char* GetTypeString() { return "Quaternionf"; }
};
struct SafeRect
{
    float x, y, width, height;
    static const char* GetTypeString() { return "Rectf"; }
    template<class V> void Transfer(V& t)
    {
        t.SetVersion(2);
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(width, "width");
        t.Transfer(height, "height");
    }
};
struct SafeColor
{
    float r, g, b, a;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class V> void Transfer(V& t) { t.Transfer(r, "r"); t.Transfer(g, "g"); t.Transfer(b, "b"); t.Transfer(a, "a"); }
};
struct SafeMatrix
{
    float e[16];
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class V> void Transfer(V& t)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int k = 0; k < 16; ++k)
            t.Transfer(e[MatrixMemoryIndex(k)], kNames[k]);
    }
};
struct SafeBounds
{
    SafeVector3 center, extent;
    static const char* GetTypeString() { return "AABB"; }
    template<class V> void Transfer(V& t) { t.Transfer(center, "m_Center"); t.Transfer(extent, "m_Extent"); }
};
struct SafeColor32
{
    uint32_t rgba;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class V> void Transfer(V& t)
    {
        t.SetVersion(2);
        t.Transfer(rgba, "rgba");
        // The four bytes keep their stored order in either byte order.
        if (t.DidReadLastField() && (t.GetFlags() & kTransferSwapEndianess) != 0)
            SwapEndianBytes(rgba);
    }
};
struct SafeLayerMask
{
    uint32_t bits;
    static const char* GetTypeString() { return "BitField"; }
    template<class V> void Transfer(V& t)
    {
        t.SetVersion(2);
        t.Transfer(bits, "m_Bits");
        // Masks of the first version gave bit 5 the meaning of bits 16 to 31.
        if (t.IsOldVersion(1) && (bits & (1u << 5)) != 0)
            bits |= 0xffff0000u;
    }
};
struct SafeReference
{
    int32_t instanceID;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template<class V> void Transfer(V& t)
    {
        const bool serializedFile = (t.GetFlags() & kTransferSerializedFile) != 0;
        int32_t fileID = serializedFile ? 0 : instanceID;
        int64_t pathID = 0;
        t.Transfer(fileID, "m_FileID", 0x1);
        t.Transfer(pathID, "m_PathID", 0x1);
        SerializedPPtr stored;
        stored.m_FileID = fileID;
        stored.m_PathID = pathID;
        instanceID = SerializedPPtrToInstanceID(stored, t.GetFlags());
    }
};
static_assert(sizeof(SafeBounds) == 24 && sizeof(SafeMatrix) == 64 && sizeof(SafeRect) == 16, "engine value layouts");

// A scalar or engine value read in place: absent values keep theirs.
template<class T>
void SafeReadValueField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    T value;
    std::memset(static_cast<void*>(&value), 0, sizeof(value));
    if (state.base != nullptr)
        std::memcpy(static_cast<void*>(&value), state.FieldAddress(data.offset), sizeof(T));
    SafeReadMatchByName match(visitor);
    visitor.Transfer(value, data.fieldName);
    if (state.base != nullptr)
        std::memcpy(state.FieldAddress(data.offset), &value, sizeof(T));
}

void SafeReadStringField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    std::string text;
    visitor.TransferWithTypeName(text, data.fieldName, "string");
    if (visitor.DidReadLastField() && state.base != nullptr)
        *static_cast<ScriptingStringPtr*>(state.FieldAddress(data.offset)) = ScriptingStringNew(text.c_str());
}

void SafeReadReferenceField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    SafeReference reference{0};
    SafeReadMatchByName match(visitor);
    visitor.Transfer(reference, data.fieldName);
    if (visitor.DidReadLastField() && state.base != nullptr)
        *static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset)) =
            ScriptFieldReferenceToObject(reference.instanceID, int(visitor.GetFlags()), data.valueClass);
}

// Arrays of scalars and engine values: a scratch vector read by name, then
// copied into the managed array when the field was found.
template<class T>
void SafeReadValueArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    ManagedArrayRef& ref = *state.arraySlot;
    dynamic_array<T> scratch(kMemTempAlloc);
    SafeReadMatchByName match(visitor);
    visitor.TransferWithTypeName(scratch, data.fieldName, "vector");
    if (!visitor.DidReadLastField())
        return;
    if (!SizeManagedArray(ref, data.valueClass, uint32_t(scratch.size())))
        return;
    if (!scratch.empty())
        std::memcpy(ScriptingArrayElementAddress(ref.array, 0, int(sizeof(T))), scratch.data(), scratch.size() * sizeof(T));
}

void SafeReadStringArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    ManagedArrayRef& ref = *state.arraySlot;
    std::vector<std::string> texts;
    SafeReadMatchByName match(visitor);
    visitor.TransferWithTypeName(texts, data.fieldName, "vector");
    if (!visitor.DidReadLastField() || !SizeManagedArray(ref, data.valueClass, uint32_t(texts.size())))
        return;
    for (size_t i = 0; i < texts.size(); ++i)
        ScriptingArraySetRef(ref.array, int(i), ScriptingStringNew(texts[i].c_str()));
}

void SafeReadReferenceArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    ManagedArrayRef& ref = *state.arraySlot;
    dynamic_array<SafeReference> references(kMemTempAlloc);
    SafeReadMatchByName match(visitor);
    visitor.TransferWithTypeName(references, data.fieldName, "vector");
    if (!visitor.DidReadLastField() || !SizeManagedArray(ref, data.valueClass, uint32_t(references.size())))
        return;
    for (size_t i = 0; i < references.size(); ++i)
        ScriptingArraySetRef(ref.array, int(i),
                             ScriptFieldReferenceToObject(references[i].instanceID, int(visitor.GetFlags()), data.valueClass));
}

void SafeNestedObjectCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    ScriptFieldTransferState target;
    if (!LocateNestedObject(data, state, target))
        target.base = nullptr;
    ConversionFunction converter = nullptr;
    if (visitor.BeginTransfer(data.fieldName, data.typeName, &converter, true) == SafeReadVisitor::kAbsent)
        return;
    RunScriptFieldSubCommands(sub, state.visitor, target);
    visitor.EndTransfer();
}

void SafeReadNestedObjectArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    ManagedArrayRef& ref = *state.arraySlot;
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    ConversionFunction converter = nullptr;
    if (visitor.BeginTransfer(data.fieldName, data.elementTypeName, &converter, true) == SafeReadVisitor::kAbsent)
        return;
    // Only a stored count is looped over: without a stored "size" the
    // array reads as empty.
    int32_t count = 0;
    if (visitor.BeginArrayTransfer("Array", "Array", count) != SafeReadVisitor::kAbsent)
    {
        // The visitor bounds the stored count by the data left.
        const uint32_t n = uint32_t(count);
        if (SizeManagedArray(ref, data.valueClass, n))
        {
            if (SafeReadVisitor::ArrayEntry* array = visitor.CurrentArray())
                array->index = 0;
            for (uint32_t i = 0; i < n; ++i)
            {
                ScriptFieldTransferState element;
                if (!LocateNestedElement(ref, int32_t(i), data.valueClass, state.visitor, element))
                    element.base = nullptr;
                converter = nullptr;
                if (visitor.BeginTransfer("data", data.elementTypeName, &converter, true) == SafeReadVisitor::kAbsent)
                    continue;
                RunScriptFieldSubCommands(sub, state.visitor, element);
                visitor.EndTransfer();
            }
        }
        visitor.EndArrayTransfer();
    }
    visitor.EndTransfer();
}

template<class T>
void SetSafeKind(ScriptBackendHandlers& h, int kind)
{
    h.fieldHandlers[kind] = &SafeReadValueField<T>;
    h.elementConverters[kind] = &SafeReadValueArray<T>;
}

ScriptBackendHandlers MakeSafeReadHandlers()
{
    ScriptBackendHandlers h = {};
    SetSafeKind<uint8_t>(h, kScriptFieldBool);
    SetSafeKind<uint16_t>(h, kScriptFieldChar);
    SetSafeKind<int8_t>(h, kScriptFieldSByte);
    SetSafeKind<uint8_t>(h, kScriptFieldByte);
    SetSafeKind<int16_t>(h, kScriptFieldInt16);
    SetSafeKind<uint16_t>(h, kScriptFieldUInt16);
    SetSafeKind<int32_t>(h, kScriptFieldInt32);
    SetSafeKind<uint32_t>(h, kScriptFieldUInt32);
    SetSafeKind<int64_t>(h, kScriptFieldInt64);
    SetSafeKind<uint64_t>(h, kScriptFieldUInt64);
    SetSafeKind<float>(h, kScriptFieldSingle);
    SetSafeKind<double>(h, kScriptFieldDouble);
    SetSafeKind<SafeVector2>(h, kScriptFieldVector2);
    SetSafeKind<SafeVector3>(h, kScriptFieldVector3);
    SetSafeKind<SafeVector4>(h, kScriptFieldVector4);
    SetSafeKind<SafeRect>(h, kScriptFieldRect);
    SetSafeKind<SafeQuaternion>(h, kScriptFieldQuaternion);
    SetSafeKind<SafeMatrix>(h, kScriptFieldMatrix4x4);
    SetSafeKind<SafeBounds>(h, kScriptFieldBounds);
    SetSafeKind<SafeColor>(h, kScriptFieldColor);
    SetSafeKind<SafeColor32>(h, kScriptFieldColor32);
    SetSafeKind<SafeLayerMask>(h, kScriptFieldLayerMask);
    h.fieldHandlers[kScriptFieldString] = &SafeReadStringField;
    h.elementConverters[kScriptFieldString] = &SafeReadStringArray;
    h.fieldHandlers[kScriptFieldObjectReference] = &SafeReadReferenceField;
    h.elementConverters[kScriptFieldObjectReference] = &SafeReadReferenceArray;
    h.arrayCommand = &ArrayFieldCommand<kArrayStoreAlways>;
    h.nestedObjectCommand = &SafeNestedObjectCommand;
    h.nestedObjectArray = &SafeReadNestedObjectArray;
    h.callbackCommand = &ReadCallback;
    AddScriptWrapperHandlers(h, kScriptBackendSafeRead);
    return h;
}

// ---------------------------------------------------------------------------
// Handler tables

bool IsValueKind(int kind)
{
    return kind != kScriptFieldString && kind != kScriptFieldObjectReference && GetKindLayout(kind).size != 0;
}

template<bool kSwap>
ScriptBackendHandlers MakeReadHandlers()
{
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

ScriptBackendHandlers MakeWriteHandlers()
{
    ScriptBackendHandlers h = {};
    for (int kind = 0; kind < kScriptFieldKindCount; ++kind)
        if (IsValueKind(kind))
        {
            h.fieldHandlers[kind] = &WriteValueField;
            h.elementConverters[kind] = &WriteValueArray;
        }
    h.fieldHandlers[kScriptFieldString] = &WriteStringField;
    h.elementConverters[kScriptFieldString] = &WriteStringArray;
    h.fieldHandlers[kScriptFieldObjectReference] = &WriteReferenceField;
    h.elementConverters[kScriptFieldObjectReference] = &WriteReferenceArray;
    h.arrayCommand = &ArrayFieldCommand<kArrayStoreNever>;
    h.nestedObjectCommand = &NestedObjectCommand;
    h.nestedObjectArray = &WriteNestedObjectArray;
    h.callbackCommand = &WriteCallback;
    AddScriptWrapperHandlers(h, kScriptBackendStreamWrite);
    return h;
}

ScriptBackendHandlers MakeRemapHandlers()
{
    // Only reference-holding kinds get commands under this back end.
    ScriptBackendHandlers h = {};
    h.fieldHandlers[kScriptFieldObjectReference] = &RemapReferenceField;
    h.elementConverters[kScriptFieldObjectReference] = &RemapReferenceArray;
    h.arrayCommand = &ArrayFieldCommand<kArrayStoreOnWriteBack>;
    h.nestedObjectCommand = &RemapNestedObjectCommand;
    h.nestedObjectArray = &RemapNestedObjectArray;
    h.callbackCommand = &RemapCallback;
    AddScriptWrapperHandlers(h, kScriptBackendRemapReferences);
    return h;
}

ScriptBackendHandlers MakeTypeTreeHandlers()
{
    ScriptBackendHandlers h = {};
    for (int kind = 0; kind < kScriptFieldKindCount; ++kind)
        if (IsValueKind(kind) || kind == kScriptFieldString || kind == kScriptFieldObjectReference)
        {
            h.fieldHandlers[kind] = &TreeValueField;
            h.elementConverters[kind] = &TreeValueArray;
        }
    h.arrayCommand = &TreeArrayCommand;
    h.nestedObjectCommand = &TreeNestedObjectCommand;
    h.nestedObjectArray = &TreeNestedObjectArray;
    h.callbackCommand = &NoCallback;
    AddScriptWrapperHandlers(h, kScriptBackendGenerateTypeTree);
    return h;
}

const ScriptBackendHandlers g_TypeTreeHandlers = MakeTypeTreeHandlers();
const ScriptBackendHandlers g_SafeReadHandlers = MakeSafeReadHandlers();
const ScriptBackendHandlers g_StreamReadHandlers = MakeReadHandlers<false>();
const ScriptBackendHandlers g_SwappedReadHandlers = MakeReadHandlers<true>();
const ScriptBackendHandlers g_StreamWriteHandlers = MakeWriteHandlers();
const ScriptBackendHandlers g_RemapHandlers = MakeRemapHandlers();
} // namespace

const ScriptBackendHandlers* GetScriptBackendHandlers(uint8_t backend)
{
    switch (backend)
    {
        case kScriptBackendStreamRead: return &g_StreamReadHandlers;
        case kScriptBackendSwappedRead: return &g_SwappedReadHandlers;
        case kScriptBackendStreamWrite: return &g_StreamWriteHandlers;
        case kScriptBackendRemapReferences: return &g_RemapHandlers;
        case kScriptBackendGenerateTypeTree: return &g_TypeTreeHandlers;
        case kScriptBackendSafeRead: return &g_SafeReadHandlers;
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Array binding

void ArrayFieldBinding::Bind(const ScriptFieldTransferState& state, ScriptingFieldPtr field)
{
    *this = ArrayFieldBinding();
    ScriptingTypePtr type = ScriptingFieldGetType(field);
    isArray = ScriptingTypeGetKind(type) == kScriptingTypeSzArray;
    if (isArray)
    {
        arrayField = field;
        holderIsObject = state.isObject;
        holderBase = state.base;
    }
    else
    {
        ScriptingClassPtr listClass = ScriptingClassFromType(type);
        arrayField = GetListBackingArrayField(listClass);
        listField = field;
        listHolderIsObject = state.isObject;
        listHolderBase = state.base;
        holderIsObject = 1;
        if (state.base != nullptr && arrayField != nullptr)
        {
            ScriptingObjectPtr list = *static_cast<ScriptingObjectPtr*>(state.FieldAddress(ScriptingFieldGetOffset(field)));
            if (list == nullptr)
                list = NewConstructedScriptObject(listClass);
            holderBase = list;
        }
    }
    if (arrayField != nullptr)
        elementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(arrayField));
}

ManagedArrayRef ArrayFieldBinding::GetArray() const
{
    ManagedArrayRef ref;
    if (holderBase == nullptr || arrayField == nullptr)
        return ref;
    const int32_t offset = ScriptingFieldGetOffset(arrayField) - (holderIsObject ? 0 : 16);
    ScriptingArrayPtr array = *reinterpret_cast<ScriptingArrayPtr*>(static_cast<char*>(holderBase) + offset);
    if (array == nullptr)
        return ref;
    ref.array = array;
    const int32_t arrayLength = int32_t(ScriptingArrayGetLength(array));
    if (isArray)
        ref.length = arrayLength;
    else
    {
        int32_t count = 0;
        std::memcpy(&count, static_cast<char*>(holderBase) + kScriptListSizeOffset, sizeof(count));
        // A count outside the backing array is not trusted beyond it.
        ref.length = count < 0 ? 0 : (count > arrayLength ? arrayLength : count);
    }
    return ref;
}

void ArrayFieldBinding::SetArray(const ManagedArrayRef& ref) const
{
    if (holderBase == nullptr || arrayField == nullptr)
        return;
    const int32_t offset = ScriptingFieldGetOffset(arrayField) - (holderIsObject ? 0 : 16);
    *reinterpret_cast<ScriptingArrayPtr*>(static_cast<char*>(holderBase) + offset) = ref.array;
    if (isArray)
        return;
    const int32_t count = ref.length < 0 ? 0 : ref.length;
    std::memcpy(static_cast<char*>(holderBase) + kScriptListSizeOffset, &count, sizeof(count));
    if (listHolderBase != nullptr && listField != nullptr)
    {
        const int32_t listOffset = ScriptingFieldGetOffset(listField) - (listHolderIsObject ? 0 : 16);
        *reinterpret_cast<ScriptingObjectPtr*>(static_cast<char*>(listHolderBase) + listOffset) =
            static_cast<ScriptingObjectPtr>(holderBase);
    }
}

bool SizeManagedArray(ManagedArrayRef& ref, ScriptingClassPtr elementClass, uint32_t count)
{
    if (ref.array != nullptr && ref.length == int32_t(count))
        return true;
    ScriptingArrayPtr array = NewManagedArray(elementClass, int32_t(count));
    if (array == nullptr)
    {
        ref = ManagedArrayRef();
        return false;
    }
    ref.array = array;
    ref.length = int32_t(count);
    return true;
}
