// The handlers of the script field commands: what their back ends share, and
// the table of each back end (streamed read in native and other byte order,
// streamed write, reference remap, type-tree generation and safe read, each
// in a file of its own).
#include "scripting/ScriptFieldBackendsInternal.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "scripting/MonoManager.h"

namespace scriptfieldbackend
{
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

bool AlignsAfterSingle(int kind) { return GetKindLayout(kind).size == 1 || GetKindLayout(kind).size == 2; }

bool AlignsAfterArray(int kind) { return AlignsAfterSingle(kind); }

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

void WriteReference(StreamWriteVisitor& writer, int instanceID)
{
    const SerializedPPtr stored = InstanceIDToSerializedPPtr(instanceID, writer.GetFlags());
    writer.WriteValue(int32_t(stored.m_FileID));
    writer.WriteValue(int64_t(stored.m_PathID));
}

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

int DeclaredReferenceClassID(ScriptingClassPtr declared)
{
    const int classID = declared != nullptr ? ScriptClassToEngineClassID(declared) : -1;
    return classID >= 0 ? classID : int(ClassID::Object);
}

int InstanceIDOf(ScriptingObjectPtr object) { return object != nullptr ? ScriptingObjectGetInstanceID(object) : 0; }

ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, int32_t length)
{
    return ScriptingArrayNew(elementClass, ScriptingClassGetValueSize(elementClass), length);
}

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

bool IsValueKind(int kind)
{
    return kind != kScriptFieldString && kind != kScriptFieldObjectReference && GetKindLayout(kind).size != 0;
}
} // namespace scriptfieldbackend

namespace
{
const ScriptBackendHandlers g_TypeTreeHandlers = scriptfieldbackend::MakeTypeTreeHandlers();
const ScriptBackendHandlers g_SafeReadHandlers = scriptfieldbackend::MakeSafeReadHandlers();
const ScriptBackendHandlers g_StreamReadHandlers = scriptfieldbackend::MakeReadHandlers<false>();
const ScriptBackendHandlers g_SwappedReadHandlers = scriptfieldbackend::MakeReadHandlers<true>();
const ScriptBackendHandlers g_StreamWriteHandlers = scriptfieldbackend::MakeWriteHandlers();
const ScriptBackendHandlers g_RemapHandlers = scriptfieldbackend::MakeRemapHandlers();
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
