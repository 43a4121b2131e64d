// Array and list fields of script instances bound to a managed array and its
// logical length.
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldBackendsInternal.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"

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
    ScriptingArrayPtr array = scriptfieldbackend::NewManagedArray(elementClass, int32_t(count));
    if (array == nullptr)
    {
        ref = ManagedArrayRef();
        return false;
    }
    ref.array = array;
    ref.length = int32_t(count);
    return true;
}
