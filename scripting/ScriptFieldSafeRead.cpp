// The safe read back end of the script field commands: every field is looked up
// by name among the children of the stored node and read at its stored position;
// stored fields of another type are converted where a conversion exists, absent
// ones keep their values.
#include "scene/ClassIDs.h"
#include "scripting/ScriptFieldBackendsInternal.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StoredValueChecks.h"

namespace scriptfieldbackend
{
namespace
{
// Valid only for lists run with a SafeReadVisitor, since the state holds the visitor as an untyped
// pointer.
SafeReadVisitor& Safe(ScriptFieldTransferState& state) { return *static_cast<SafeReadVisitor*>(state.visitor); }

// Native stand-ins of the engine values with their stored names; their
// layouts equal the managed values', so they are read in place of them.
struct SafeVector2
{
    // The names passed to Transfer are the keys looked up in the stored node, so renaming one here
    // loses the value in existing data. This holds for all the value structs below.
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
// Only the type name differs from SafeVector4: the inherited Transfer reads the same four
// components.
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
        // The names run e00, e01, e02 and so on, while MatrixMemoryIndex gives the place of the
        // k-th name in memory. The two orders need not agree, so e must not be indexed with k
        // directly.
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
// Shares its type name with SafeColor but stores a single packed number instead of four floats.
// The two are told apart by the version and the child names.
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
        // For example, a first version mask of 0x21 has bit 5 set and becomes 0xffff0021, while
        // 0x01 stays as it is. The version test keeps newer masks, where bit 5 means only itself,
        // from being widened.
        t.Transfer(bits, "m_Bits");
        // Masks of the first version gave bit 5 the meaning of bits 16 to 31.
        if (t.IsOldVersion(1) && (bits & (1u << 5)) != 0)
            bits |= 0xffff0000u;
    }
};
// Reads a stored file and path pair and turns it into an instance ID while the field is being
// transferred. The managed object is looked up later by the handlers below, which also pass on
// storedNone so that a reference stored as none can be told from one that failed to resolve.
struct SafeReference
{
    int32_t instanceID;
    // Whether the stored reference names no object (as opposed to one the
    // file cannot satisfy, which is named as it is read).
    bool storedNone = false;
    // The engine class of the field being read (DeclaredReferenceClassID),
    // set around each reference field's read.
    static thread_local int t_DeclaredClassID;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template<class V> void Transfer(V& t)
    {
        const bool serializedFile = (t.GetFlags() & kTransferSerializedFile) != 0;
        // Outside a serialized file the file ID member carries the instance ID itself, so it
        // starts from the present one and an absent member keeps it. In a file it starts from 0,
        // because an instance ID is no valid file index there.
        int32_t fileID = serializedFile ? 0 : instanceID;
        int64_t pathID = 0;
        t.Transfer(fileID, "m_FileID", 0x1);
        t.Transfer(pathID, "m_PathID", 0x1);
        SerializedPPtr stored;
        stored.m_FileID = fileID;
        stored.m_PathID = pathID;
        // The field read is the enclosing one: a reference the file cannot
        // satisfy reads as null and is reported with it.
        instanceID = SerializedPPtrToInstanceIDOfClass(stored, t.GetFlags(), t_DeclaredClassID, FieldNameOf(t));
        // The path alone decides: a pair with path 0 counts as none whatever its file ID is.
        storedNone = pathID == 0;
    }
    template<class V> static const char* FieldNameOf(V& t)
    {
        // The check is made at compile time, so Transfer also builds for visitors that have no
        // GetFieldName; those pass a null name.
        if constexpr (requires { t.GetFieldName(); })
            return t.GetFieldName();
        else
            return nullptr;
    }
};
// Each thread has its own copy, so reads running in parallel do not see each other's declared
// class. Outside a DeclaredReferenceClass scope it holds ClassID::Object.
thread_local int SafeReference::t_DeclaredClassID = ClassID::Object;

// Sets the class the references read while it lives are checked against.
struct DeclaredReferenceClass
{
    // The earlier value is kept and put back rather than reset to a default, so scopes can be
    // nested on one thread.
    const int previous;
    explicit DeclaredReferenceClass(ScriptingClassPtr declared) : previous(SafeReference::t_DeclaredClassID)
    {
        SafeReference::t_DeclaredClassID = DeclaredReferenceClassID(declared);
    }
    ~DeclaredReferenceClass() { SafeReference::t_DeclaredClassID = previous; }
};
// The handlers copy sizeof(T) bytes to and from managed memory, so a padded or resized struct
// would overwrite neighbouring fields. Bounds are six floats (24 bytes), a matrix sixteen (64) and
// a rect four (16).
static_assert(sizeof(SafeBounds) == 24 && sizeof(SafeMatrix) == 64 && sizeof(SafeRect) == 16, "engine value layouts");

// A scalar or engine value read in place: absent values keep theirs.
template<class T>
void SafeReadValueField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    // The value is loaded from the field first, so members missing from the stored data keep what
    // they had: a stored vector without z changes x and y only. Without an object the value starts
    // at zero, is read and then dropped.
    SafeReadVisitor& visitor = Safe(state);
    T value;
    std::memset(static_cast<void*>(&value), 0, sizeof(value));
    if (state.base != nullptr)
        std::memcpy(static_cast<void*>(&value), state.FieldAddress(data.offset), sizeof(T));
    SafeReadMatchByName match(visitor);
    visitor.Transfer(value, data.fieldName);
    // A damaged value leaves the field as it was, its class's default.
    if (visitor.DidReadLastField() &&
        !CheckStoredScriptNumbers(visitor.GetCachedReader().GetSource(), data.fieldName, data.scriptKind, &value, 1,
                                  data.valueClass))
        return;
    if (state.base != nullptr)
        std::memcpy(state.FieldAddress(data.offset), &value, sizeof(T));
}

// The text is read into a native string and a managed one is made only when the field was found,
// so an absent field keeps the string it had. Without an object the stored text is still read,
// then dropped.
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
    SafeReference reference{0, false};
    SafeReadMatchByName match(visitor);
    // The scope has to open before the transfer, because SafeReference::Transfer reads the
    // declared class while it resolves the pair.
    const DeclaredReferenceClass declared(data.valueClass);
    visitor.Transfer(reference, data.fieldName);
    // Once the field is found the slot is always written, so a reference that cannot be resolved
    // or is of the wrong class replaces the old object with null. An absent field leaves the slot
    // alone.
    if (visitor.DidReadLastField() && state.base != nullptr)
        *static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset)) =
            ScriptFieldReferenceToObject(reference.instanceID, reference.storedNone, int(visitor.GetFlags()), data,
                                         visitor.GetCachedReader().GetSource());
}

// Arrays of scalars and engine values: a scratch vector read by name, then
// copied into the managed array when the field was found.
template<class T>
void SafeReadValueArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    // The array slot is set up by the array command before it calls an element converter, so these
    // handlers use it without a null check.
    ManagedArrayRef& ref = *state.arraySlot;
    dynamic_array<T> scratch(kMemTempAlloc);
    SafeReadMatchByName match(visitor);
    visitor.TransferWithTypeName(scratch, data.fieldName, "vector");
    // Leaving here keeps the managed array, its length included, when the stored node has no such
    // field. A stored empty array does go on and sets the length to 0.
    if (!visitor.DidReadLastField())
        return;
    // The check covers all elements in one call, and the copy goes on whatever it returns, unlike
    // in the single value read.
    if (!scratch.empty())
        CheckStoredScriptNumbers(visitor.GetCachedReader().GetSource(), data.fieldName, data.scriptKind, scratch.data(),
                                 uint32_t(scratch.size()), data.valueClass);
    if (!SizeManagedArray(ref, data.valueClass, uint32_t(scratch.size())))
        return;
    // An empty array has no element 0 whose address could be taken. The address is asked for only
    // after sizing, since sizing works on ref and may put another array there.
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
    // The found test comes first, so the array is not resized for an absent field.
    if (!visitor.DidReadLastField() || !SizeManagedArray(ref, data.valueClass, uint32_t(texts.size())))
        return;
    for (size_t i = 0; i < texts.size(); ++i)
        ScriptingArraySetRef(ref.array, int(i), ScriptingStringNew(texts[i].c_str()));
}

// All references are read into native pairs in one transfer, and objects are looked up only after
// the array has its final size. The declared class is that of the elements, because valueClass of
// an array command is the element class.
void SafeReadReferenceArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    ManagedArrayRef& ref = *state.arraySlot;
    dynamic_array<SafeReference> references(kMemTempAlloc);
    SafeReadMatchByName match(visitor);
    const DeclaredReferenceClass declared(data.valueClass);
    visitor.TransferWithTypeName(references, data.fieldName, "vector");
    if (!visitor.DidReadLastField() || !SizeManagedArray(ref, data.valueClass, uint32_t(references.size())))
        return;
    for (size_t i = 0; i < references.size(); ++i)
    {
        // The scope spans the lookup of one element, so the index is in force while
        // ScriptFieldReferenceToObject may report a damaged value.
        const StoredListElementScope element{int(i)};
        ScriptingArraySetRef(ref.array, int(i),
                             ScriptFieldReferenceToObject(references[i].instanceID, references[i].storedNone,
                                                          int(visitor.GetFlags()), data,
                                                          visitor.GetCachedReader().GetSource()));
    }
}

void SafeNestedObjectCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    // Taken before the early return below: if the stored object is absent, the caller must still
    // step over the sub commands. With a count of 3, the caller goes on at the fourth command
    // after this one.
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    ScriptFieldTransferState target;
    // LocateNestedObject runs ahead of the lookup in the stored node, so a null class field
    // receives a constructed instance even when the data holds nothing for it. If none can be
    // made, the sub commands run with a null base, so stored values are read but not kept.
    if (!LocateNestedObject(data, state, target))
        target.base = nullptr;
    ConversionFunction converter = nullptr;
    // An absent node opened no transfer, so this path must not call EndTransfer. Any other result
    // goes on to the sub commands and is closed after them.
    if (visitor.BeginTransfer(data.fieldName, data.typeName, &converter, true) == SafeReadVisitor::kAbsent)
        return;
    RunScriptFieldSubCommands(sub, state.visitor, target);
    visitor.EndTransfer();
}

// Walks three stored levels: the field itself, its "Array" node and one "data" node per element.
// Each level that was opened is closed again on every path, so the visitor ends up where it began.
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
        // If the managed array cannot be sized, the elements are skipped, but both open levels are
        // still closed below.
        if (SizeManagedArray(ref, data.valueClass, n))
        {
            // The element walk starts from entry 0.
            if (SafeReadVisitor::ArrayEntry* array = visitor.CurrentArray())
                array->index = 0;
            for (uint32_t i = 0; i < n; ++i)
            {
                ScriptFieldTransferState element;
                // An element without an object is still walked with a null base, so its stored
                // data is gone through like that of the others.
                if (!LocateNestedElement(ref, int32_t(i), data.valueClass, state.visitor, element))
                    element.base = nullptr;
                converter = nullptr;
                // An absent element opened nothing, so the loop moves on without EndTransfer and
                // leaves the element as it was located.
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

// Registers the single value and the array handler of a kind together. T must have exactly the
// size of the managed value, because both handlers copy sizeof(T) bytes per value.
template<class T>
void SetSafeKind(ScriptBackendHandlers& h, int kind)
{
    h.fieldHandlers[kind] = &SafeReadValueField<T>;
    h.elementConverters[kind] = &SafeReadValueArray<T>;
}
} // namespace

ScriptBackendHandlers MakeSafeReadHandlers()
{
    ScriptBackendHandlers h = {};
    // Managed bools take one byte and managed chars two, hence the unsigned integers of those
    // sizes in place of the C++ types.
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
    // A kind that has no handler after this call gets no command when a list is compiled, so its
    // fields are not read.
    AddScriptWrapperHandlers(h, kScriptBackendSafeRead);
    return h;
}
} // namespace scriptfieldbackend
