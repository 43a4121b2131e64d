#pragma once
// Array and list fields of script instances: the binding of a field of type
// T[] or List<T> to a (managed array, logical length) pair.
#include "scripting/ScriptFieldSerialization.h"

// A managed array with its logical length; length -1 goes with no array.
struct ManagedArrayRef
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;
};

// Makes the ref hold an array of exactly count elements: kept when its length
// already is count, otherwise replaced by a new one. False (and an empty ref)
// when the array cannot be made.
bool SizeManagedArray(ManagedArrayRef& ref, ScriptingClassPtr elementClass, uint32_t count);

// The core library's list object: backing array at +16, count at +24.
enum
{
    kScriptListItemsOffset = 16,
    kScriptListSizeOffset = 24,
};

struct ArrayFieldBinding
{
    ScriptingFieldPtr arrayField = nullptr;
    uint8_t holderIsObject = 1;
    void* holderBase = nullptr;
    bool isArray = false;
    ScriptingClassPtr elementClass = nullptr;
    ScriptingFieldPtr listField = nullptr;
    uint8_t listHolderIsObject = 1;
    void* listHolderBase = nullptr;

    // Binds a T[] or List<T> field of the state's object; a null list field
    // gets a new list object (not stored until SetArray).
    void Bind(const ScriptFieldTransferState& state, ScriptingFieldPtr field);
    ManagedArrayRef GetArray() const;
    // Stores the array (and for a list its count and the list itself); does
    // nothing without a holder.
    void SetArray(const ManagedArrayRef& ref) const;
};
