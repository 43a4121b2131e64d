// Script fields of the wrapper kinds AnimationCurve, Gradient, RectOffset and
// GUIStyle: managed objects whose value lives in a native object, the address
// of which is the first instance field of the managed object. Every back end
// moves the value through a native temporary of the kind: reads fill the
// temporary and copy it into the managed object's native value (creating the
// managed object when the field is null), writes copy the native value into
// the temporary (a null field is written as the default value). The stored
// form of each kind is the native type's own.
#include "core/math/AnimationCurve.h"
#include "core/math/Gradient.h"
#include "core/memory/LabelledAllocator.h"
#include "gui/GUIStyle.h"
#include "gui/RectOffset.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include <climits>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// The native value's address follows the 16-byte object header.
const int32_t kWrapperNativePointerOffset = 16;

template<class N> struct WrapperForm;
template<> struct WrapperForm<AnimationCurve>
{
    static const char* TypeName() { return "AnimationCurve"; }
    // Key count, then the two wrap modes.
    static constexpr size_t kMinimumSize = 12;
};
template<> struct WrapperForm<Gradient>
{
    static const char* TypeName() { return "GradientNEW"; }
    static constexpr size_t kMinimumSize = 68;
};
template<> struct WrapperForm<RectOffset>
{
    static const char* TypeName() { return "RectOffset"; }
    static constexpr size_t kMinimumSize = 16;
};
template<> struct WrapperForm<GUIStyle>
{
    static const char* TypeName() { return "GUIStyle"; }
    // Empty name 4, eight states of 28, four offsets of 16, font 12, three
    // ints 12, two bools aligned 4, two ints 8, content offset 8, two floats
    // 8, two bools aligned 4.
    static constexpr size_t kMinimumSize = 348;
};

template<class N>
using NativeVector = std::vector<N, LabelledAllocator<N>>;

template<class N>
NativeVector<N> MakeNativeVector()
{
    return NativeVector<N>(LabelledAllocator<N>(kMemTempAlloc));
}

// The native value of a wrapper object; null for no object or an object
// whose native value is gone.
template<class N>
N* WrapperNative(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    void* native = nullptr;
    std::memcpy(&native, reinterpret_cast<const char*>(object) + kWrapperNativePointerOffset, sizeof(native));
    return static_cast<N*>(native);
}

// A whole copy. A curve whose keys point into a loaded image gets keys of its
// own first, so that the copy never writes into the image.
template<class N>
void CopyWhole(N& to, const N& from)
{
    if constexpr (std::is_same_v<N, AnimationCurve>)
    {
        if (!to.m_Curve.owns_data())
            to.m_Curve.clear_dealloc();
    }
    to = from;
}

// A null value becomes a new object of the class with its parameterless
// constructor run. Answers the native value, null when there is none.
template<class N>
N* EnsureWrapper(ScriptingClassPtr klass, ScriptingObjectPtr& value)
{
    if (value == nullptr)
        value = NewConstructedScriptObject(klass);
    return WrapperNative<N>(value);
}

template<class N>
bool CopyManagedToNative(ScriptingClassPtr klass, ScriptingObjectPtr& value, N& temporary)
{
    N* native = EnsureWrapper<N>(klass, value);
    if (native == nullptr)
        return false;
    CopyWhole(temporary, *native);
    return true;
}

template<class N>
bool CopyNativeToManaged(ScriptingClassPtr klass, const N& temporary, ScriptingObjectPtr& value)
{
    N* native = EnsureWrapper<N>(klass, value);
    if (native == nullptr)
        return false;
    CopyWhole(*native, temporary);
    return true;
}

// Runs the style's "InternalOnAfterDeserialize" when its class or a parent
// has one; a style class without it is read all the same.
void InvokeGUIStyleAfterDeserialize(ScriptingClassPtr styleClass, ScriptingObjectPtr style)
{
    if (style == nullptr || styleClass == nullptr)
        return;
    ScriptingMethodPtr method = ScriptingClassFindMethodInHierarchy(styleClass, "InternalOnAfterDeserialize", 1);
    if (method.IsNull())
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = style;
    invocation.Invoke();
}

// Copies the temporary into the field's object and stores the object; a
// style then refreshes itself.
template<class N>
void StoreIntoField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state, const N& temporary)
{
    if (state.base == nullptr)
        return;
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset));
    ScriptingObjectPtr value = *slot;
    const bool copied = CopyNativeToManaged(data.valueClass, temporary, value);
    if (value != nullptr)
        *slot = value;
    if constexpr (std::is_same_v<N, GUIStyle>)
    {
        if (copied)
            InvokeGUIStyleAfterDeserialize(data.valueClass, value);
    }
}

// The field's value copied into the temporary. A null field stays null: the
// value of a new object made for it (not stored) is written.
template<class N>
void LoadFromField(const ScriptFieldCommandData& data, const ScriptFieldTransferState& state, N& temporary)
{
    if (state.base == nullptr)
        return;
    ScriptingObjectPtr value = *static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset));
    CopyManagedToNative(data.valueClass, value, temporary);
}

// Every element's value into its managed object (null elements receive new
// objects); styles then refresh themselves, each once.
template<class N>
void NativeToManagedArray(const ScriptFieldCommandData& data, ManagedArrayRef& ref, const NativeVector<N>& values)
{
    if (!SizeManagedArray(ref, data.valueClass, uint32_t(values.size())))
        return;
    dynamic_array<uint8_t> copied(kMemTempAlloc);
    copied.resize_initialized(values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        ScriptingObjectPtr value = ScriptingArrayGetRef(ref.array, int(i));
        copied[i] = CopyNativeToManaged(data.valueClass, values[i], value) ? 1 : 0;
        if (value != nullptr)
            ScriptingArraySetRef(ref.array, int(i), value);
    }
    if constexpr (std::is_same_v<N, GUIStyle>)
    {
        for (size_t i = 0; i < values.size(); ++i)
            if (copied[i])
                InvokeGUIStyleAfterDeserialize(data.valueClass, ScriptingArrayGetRef(ref.array, int(i)));
    }
}

// One native value per element; null elements give default values and
// stay null.
template<class N>
void ManagedToNativeArray(const ScriptFieldCommandData& data, const ManagedArrayRef& ref, NativeVector<N>& values)
{
    const int32_t count = ref.array != nullptr && ref.length > 0 ? ref.length : 0;
    values.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr value = ScriptingArrayGetRef(ref.array, i);
        if (value != nullptr)
            CopyManagedToNative(data.valueClass, value, values[size_t(i)]);
    }
}

// ---------------------------------------------------------------------------
// Streamed read (either byte order)

template<bool kSwap>
StreamReadVisitorT<kSwap>& Reader(ScriptFieldTransferState& state)
{
    return *static_cast<StreamReadVisitorT<kSwap>*>(state.visitor);
}

template<bool kSwap, class N>
void ReadWrapperField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    N temporary;
    Reader<kSwap>(state).TransferData(temporary);
    StoreIntoField(data, state, temporary);
}

// A stored element count, bounded by the bytes left in the reader's range
// (each element takes at least minimumSize bytes). An impossible count is
// corruption: reported once, 0 taken.
template<bool kSwap>
uint32_t ReadWrapperCount(StreamReadVisitorT<kSwap>& reader, size_t minimumSize)
{
    uint32_t count = 0;
    reader.ReadValue(count);
    if (count > uint32_t(INT32_MAX) || uint64_t(count) * minimumSize > reader.GetCachedReader().BytesLeft())
    {
        reader.GetCachedReader().ReportCorrupted();
        return 0;
    }
    return count;
}

template<bool kSwap, class N>
void ReadWrapperArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    StreamReadVisitorT<kSwap>& reader = Reader<kSwap>(state);
    CachedStreamReader& cached = reader.GetCachedReader();
    NativeVector<N> values = MakeNativeVector<N>();
    if (cached.GetActiveResourceImage() != nullptr)
    {
        // A vector held in a resource image is not read here: the stream
        // holds its count and offset, and the array reads as empty.
        uint32_t count = 0;
        uint32_t offset = 0;
        reader.ReadValue(count);
        reader.ReadValue(offset);
        cached.GetResourceImagePointer(offset, count);
        cached.SetActiveResourceImage(nullptr);
    }
    else
    {
        const uint32_t count = ReadWrapperCount(reader, WrapperForm<N>::kMinimumSize);
        values.resize(count);
        for (N& value : values)
            reader.TransferData(value);
    }
    NativeToManagedArray(data, *state.arraySlot, values);
}

// ---------------------------------------------------------------------------
// Streamed write

StreamWriteVisitor& Writer(ScriptFieldTransferState& state) { return *static_cast<StreamWriteVisitor*>(state.visitor); }

template<class N>
void WriteWrapperField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    N temporary;
    LoadFromField(data, state, temporary);
    Writer(state).TransferData(temporary);
}

template<class N>
void WriteWrapperArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    NativeVector<N> values = MakeNativeVector<N>();
    ManagedToNativeArray(data, *state.arraySlot, values);
    Writer(state).TransferData(values);
}

// ---------------------------------------------------------------------------
// Safe read: the field is looked up by name, its stored type name not
// compared; only a value that was read replaces the managed value, as a
// whole (members the stored value lacks take the temporary's defaults).

SafeReadVisitor& Safe(ScriptFieldTransferState& state) { return *static_cast<SafeReadVisitor*>(state.visitor); }

template<class N>
void SafeReadWrapperField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    N temporary;
    SafeReadMatchByName match(visitor);
    visitor.TransferWithTypeName(temporary, data.fieldName, WrapperForm<N>::TypeName());
    if (visitor.DidReadLastField())
        StoreIntoField(data, state, temporary);
}

template<class N>
void SafeReadWrapperArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    SafeReadVisitor& visitor = Safe(state);
    NativeVector<N> values = MakeNativeVector<N>();
    SafeReadMatchByName match(visitor);
    visitor.TransferWithTypeName(values, data.fieldName, "vector");
    if (visitor.DidReadLastField())
        NativeToManagedArray(data, *state.arraySlot, values);
}

// ---------------------------------------------------------------------------
// Type tree: the native type's nodes, built on a default value.

TypeTreeGenerateVisitor& Tree(ScriptFieldTransferState& state) { return *static_cast<TypeTreeGenerateVisitor*>(state.visitor); }

template<class N>
void TreeWrapperField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    N temporary;
    Tree(state).TransferWithTypeName(temporary, data.fieldName, WrapperForm<N>::TypeName(), data.metaFlags);
}

template<class N>
void TreeWrapperArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    NativeVector<N> values = MakeNativeVector<N>();
    Tree(state).TransferWithTypeName(values, data.fieldName, "vector", data.metaFlags);
}

// ---------------------------------------------------------------------------
// Reference remap: only styles hold references (eight backgrounds and a font).

PPtrRemapVisitor& Remapper(ScriptFieldTransferState& state) { return *static_cast<PPtrRemapVisitor*>(state.visitor); }

void RemapStyleField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    if (state.base == nullptr)
        return;
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset));
    ScriptingObjectPtr value = *slot;
    GUIStyle temporary;
    const bool copied = CopyManagedToNative(data.valueClass, value, temporary);
    if (value != nullptr)
        *slot = value;
    if (!copied)
        return;
    temporary.RemapReferences(Remapper(state), data.metaFlags);
    CopyNativeToManaged(data.valueClass, temporary, value);
    InvokeGUIStyleAfterDeserialize(data.valueClass, value);
}

void RemapStyleArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    PPtrRemapVisitor& visitor = Remapper(state);
    ManagedArrayRef& ref = *state.arraySlot;
    NativeVector<GUIStyle> values = MakeNativeVector<GUIStyle>();
    ManagedToNativeArray(data, ref, values);
    if (data.metaFlags != 0)
        visitor.PushMetaFlag(data.metaFlags);
    for (GUIStyle& value : values)
        value.RemapReferences(visitor, 0);
    if (data.metaFlags != 0)
        visitor.PopMetaFlag();
    NativeToManagedArray(data, ref, values);
}

template<class N>
void SetKind(ScriptBackendHandlers& h, int kind, uint8_t backend)
{
    switch (backend)
    {
        case kScriptBackendStreamRead:
            h.fieldHandlers[kind] = &ReadWrapperField<false, N>;
            h.elementConverters[kind] = &ReadWrapperArray<false, N>;
            break;
        case kScriptBackendSwappedRead:
            h.fieldHandlers[kind] = &ReadWrapperField<true, N>;
            h.elementConverters[kind] = &ReadWrapperArray<true, N>;
            break;
        case kScriptBackendStreamWrite:
            h.fieldHandlers[kind] = &WriteWrapperField<N>;
            h.elementConverters[kind] = &WriteWrapperArray<N>;
            break;
        case kScriptBackendSafeRead:
            h.fieldHandlers[kind] = &SafeReadWrapperField<N>;
            h.elementConverters[kind] = &SafeReadWrapperArray<N>;
            break;
        case kScriptBackendGenerateTypeTree:
            h.fieldHandlers[kind] = &TreeWrapperField<N>;
            h.elementConverters[kind] = &TreeWrapperArray<N>;
            break;
        case kScriptBackendRemapReferences:
            if constexpr (std::is_same_v<N, GUIStyle>)
            {
                h.fieldHandlers[kind] = &RemapStyleField;
                h.elementConverters[kind] = &RemapStyleArray;
            }
            break;
        default: break;
    }
}
} // namespace

void AddScriptWrapperHandlers(ScriptBackendHandlers& handlers, uint8_t backend)
{
    SetKind<AnimationCurve>(handlers, kScriptFieldAnimationCurve, backend);
    SetKind<Gradient>(handlers, kScriptFieldGradient, backend);
    SetKind<RectOffset>(handlers, kScriptFieldRectOffset, backend);
    SetKind<GUIStyle>(handlers, kScriptFieldGUIStyle, backend);
}

size_t ScriptWrapperMinimumEncodedSize(int kind)
{
    switch (kind)
    {
        case kScriptFieldAnimationCurve: return WrapperForm<AnimationCurve>::kMinimumSize;
        case kScriptFieldGradient: return WrapperForm<Gradient>::kMinimumSize;
        case kScriptFieldRectOffset: return WrapperForm<RectOffset>::kMinimumSize;
        case kScriptFieldGUIStyle: return WrapperForm<GUIStyle>::kMinimumSize;
        default: return 0;
    }
}
