// The reference remap back end of the script field commands.
#include "scripting/ScriptFieldBackendsInternal.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/PPtrRemapVisitor.h"

namespace scriptfieldbackend
{
namespace
{
// The command state carries its visitor as an untyped pointer, so this cast holds only for lists
// run with a PPtrRemapVisitor. TransferScriptInstance ensures that by pairing each visitor type
// with its own key.
PPtrRemapVisitor& Remapper(ScriptFieldTransferState& state) { return *static_cast<PPtrRemapVisitor*>(state.visitor); }

void RemapReferenceField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    // Without an object there is no slot to read an ID from, so nothing is passed to the remap
    // functor.
    if (state.base == nullptr)
        return;
    PPtrRemapVisitor& visitor = Remapper(state);
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset));
    int id = InstanceIDOf(*slot);
    if (data.metaFlags != 0)
        visitor.PushMetaFlag(data.metaFlags);
    const int remapped = visitor.GetFunctor().GenerateInstanceID(id, visitor.GetMetaFlags());
    // Without write back the functor still sees the reference, but the ID it returns is dropped
    // and the slot is set again from its present ID.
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
    // A null array counts as empty, so the loops below never touch ref.array in that case.
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize_initialized(size_t(count));
    // The IDs are gathered up front, remapped as plain numbers and turned back into objects in a
    // last pass, once the meta flag is popped.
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
    // The sub commands are taken off the cursor even when the array is null or empty; otherwise
    // the caller would run them against the enclosing object. Each element then starts from the
    // same untouched copy of the range.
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
    // The callback before serialization runs in every remap, the one after it only when the
    // visitor writes back.
    if (data.isBefore || (data.isAfter && Remapper(state).GetWriteBack()))
        InvokeCallback(data, state);
}
} // namespace
ScriptBackendHandlers MakeRemapHandlers()
{
    // Only reference-holding kinds get commands under this back end.
    ScriptBackendHandlers h = {};
    // Kinds whose handler stays null get no command when a list is compiled.
    h.fieldHandlers[kScriptFieldObjectReference] = &RemapReferenceField;
    h.elementConverters[kScriptFieldObjectReference] = &RemapReferenceArray;
    h.arrayCommand = &ArrayFieldCommand<kArrayStoreOnWriteBack>;
    h.nestedObjectCommand = &RemapNestedObjectCommand;
    h.nestedObjectArray = &RemapNestedObjectArray;
    h.callbackCommand = &RemapCallback;
    AddScriptWrapperHandlers(h, kScriptBackendRemapReferences);
    return h;
}
} // namespace scriptfieldbackend
