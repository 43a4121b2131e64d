// The streamed write back end of the script field commands.
#include "scripting/ScriptFieldBackendsInternal.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/StreamWriteVisitor.h"

namespace scriptfieldbackend
{
namespace
{
// Turns managed script fields into a byte stream through a table of handlers, with one entry per
// field kind for single values and one for arrays. Each handler takes the writer from the transfer
// state, reads managed memory at the field's offset or through the bound array, and emits the
// value. Arrays go out as a count, then the elements, then any padding. Missing data still
// produces output, such as zero bytes for a value or count 0 for a null array, so the order of
// fields does not depend on which objects exist.
StreamWriteVisitor& Writer(ScriptFieldTransferState& state) { return *static_cast<StreamWriteVisitor*>(state.visitor); }

void WriteValueField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamWriteVisitor& writer = Writer(state);
    // Zeroed because a state without a base copies nothing and must still write the field. The
    // copy must fit in 64 bytes, which is exactly a matrix of sixteen 4-byte floats.
    uint8_t value[64] = {};
    if (state.base != nullptr)
        std::memcpy(value, state.FieldAddress(data.offset), size_t(GetKindLayout(data.scriptKind).size));
    WriteKindValue(writer, data.scriptKind, value);
    if (AlignsAfterSingle(data.scriptKind))
        writer.Align();
}

void WriteStringField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    // The field holds a reference to the string, so the slot is dereferenced once to reach it.
    ScriptingStringPtr string = state.base != nullptr ? *static_cast<ScriptingStringPtr*>(state.FieldAddress(data.offset)) : nullptr;
    TempString text = ManagedStringToText(string);
    Writer(state).TransferData(text);
}

void WriteReferenceField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    ScriptingObjectPtr object = state.base != nullptr ? *static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset)) : nullptr;
    // No managed pointer reaches the stream: the object is reduced to its instance ID first.
    WriteReference(Writer(state), InstanceIDOf(object));
}

void WriteValueArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamWriteVisitor& writer = Writer(state);
    const ManagedArrayRef& ref = *state.arraySlot;
    const int kind = data.scriptKind;
    // A null array and a length of zero or less both become count 0, so the loop never touches
    // ref.array in those cases.
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    const size_t size = size_t(GetKindLayout(kind).size);
    writer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
        WriteKindValue(writer, kind, static_cast<const uint8_t*>(ScriptingArrayElementAddress(ref.array, i, int(size))));
    // Padding comes once after the last element, whereas WriteValueField decides it for each
    // value.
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
    // Taken once, ahead of the loop and even when the count is 0; the same commands are then run
    // again for each element.
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    writer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // A fresh state per element, so nothing located for one element carries over to the next.
        ScriptFieldTransferState element;
        // An element that could not be made is written with its defaults.
        if (!LocateNestedElement(ref, i, data.valueClass, state.visitor, element))
            element.base = nullptr;
        // Runs for a failed element too, since the count already written promises its fields.
        RunScriptFieldSubCommands(sub, state.visitor, element);
    }
}

void WriteCallback(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    // Only callbacks marked as before run, ahead of the fields they may prepare; others are
    // ignored when writing.
    if (data.isBefore)
        InvokeCallback(data, state);
}
} // namespace
ScriptBackendHandlers MakeWriteHandlers()
{
    ScriptBackendHandlers h = {};
    // Value kinds can share one pair of handlers because the kind's layout and WriteKindValue
    // cover their differences. Kinds not assigned here or below keep a null entry.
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
    // Fills the entries for curves, gradients, rect offsets and styles, which are written through
    // native temporaries.
    AddScriptWrapperHandlers(h, kScriptBackendStreamWrite);
    return h;
}
} // namespace scriptfieldbackend
