/*
 * Gives the engine plain functions over the mrt runtime: most pass straight through, while simple
 * queries read the class, method and field records directly. Those direct reads do not check their
 * handle, so callers must pass a valid one unless a function tests for null itself. Start-up has
 * to come before other use, and clean-up waits for asynchronous work before it releases what
 * internal calls rely on. The few functions with logic of their own deal with default
 * constructors, string conversion, generic lists and error texts.
 */
#include "scripting/ScriptingRuntime.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/ConvertUTF.h"
#include "platform/runtime/MrtAsync.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingUtility.h"
#include <cstring>

// ---------------------------------------------------------------------------
// Start-up and clean-up

bool InitializeScriptingRuntime(const char* configDirectory, const char* dataDirectory, int argc, const char** argv)
{
    // Init comes last because the internal calls, arguments and directories have to be in place
    // when the runtime starts.
    RegisterAllInternalCalls();
    mrt::SetCommandLineArguments(argc, argv);
    mrt::SetConfigDirectory(configDirectory);
    mrt::SetDataDirectory(dataDirectory);
    return mrt::Init("AOTRUN Root Domain");
}

void CleanupScriptingRuntime()
{
    // Cleared before the wait, so that log output from delegate calls finishing during it no
    // longer reaches the callback.
    SetLogPreprocessCallback(nullptr);
    // Asynchronous delegate calls still queued or running finish, and their
    // worker threads are joined, before the engine goes away under them.
    mrt::DelegateAsyncWaitIdle();
    // Released only after the workers are joined, since a delegate still running could make an
    // internal call that uses these statics.
    ReleaseInternalCallStatics();
}

// ---------------------------------------------------------------------------
// Classes

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* namespaze, const char* name)
{
    return mrt::ClassFromName(image, namespaze, name);
}

ScriptingClassPtr ScriptingFindClass(const char* assemblyName, const char* namespaze, const char* name)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindClass(assemblyName, namespaze, name) : nullptr;
}

const char* ScriptingClassGetName(ScriptingClassPtr klass) { return klass->name; }
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass) { return klass->namespaze; }
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass) { return klass->parent; }

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other)
{
    return mrt::ClassIsSubclassOf(klass, other, true);
}

bool ScriptingClassIsValueType(ScriptingClassPtr klass) { return mrt::ClassIsValueType(klass); }
bool ScriptingClassIsEnum(ScriptingClassPtr klass) { return mrt::ClassIsEnum(klass); }
bool ScriptingClassIsAbstract(ScriptingClassPtr klass) { return (klass->typeFlags & mrt::kTypeAttrAbstract) != 0; }
bool ScriptingClassIsInterface(ScriptingClassPtr klass) { return (klass->typeFlags & mrt::kTypeAttrInterface) != 0; }
// Matches the definition kind alone; a class with any other generic kind gives false.
bool ScriptingClassIsGeneric(ScriptingClassPtr klass) { return klass->genericKind == mrt::kGenericDefinition; }
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass) { return klass->typeFlags; }
int ScriptingClassInstanceSize(ScriptingClassPtr klass) { return static_cast<int>(klass->instanceSize); }
int ScriptingClassGetValueSize(ScriptingClassPtr klass) { return mrt::ClassValueSize(klass); }
int ScriptingClassElementSize(ScriptingClassPtr klass) { return static_cast<int>(klass->elementSize); }

// The result points into the base class's own record, so the caller must not free it. It is null
// when the runtime finds no base class for the enumeration.
ScriptingTypePtr ScriptingClassEnumBaseType(ScriptingClassPtr enumClass)
{
    ScriptingClassPtr base = mrt::ClassEnumBaseClass(enumClass);
    return base != nullptr ? &base->byvalType : nullptr;
}

uint32_t ScriptingClassEnumValueCount(ScriptingClassPtr enumClass) { return mrt::ClassEnumValueCount(enumClass); }
int64_t ScriptingClassEnumValue(ScriptingClassPtr enumClass, uint32_t index) { return mrt::ClassEnumValue(enumClass, index); }
bool ScriptingClassEnumIsFlags(ScriptingClassPtr enumClass) { return mrt::ClassEnumIsFlags(enumClass); }

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass) { return &klass->byvalType; }

// Null is accepted here, whereas the reverse lookup below hands its argument to the runtime
// unchecked.
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass)
{
    return klass != nullptr ? mrt::ClassGetTypeObject(klass) : nullptr;
}

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject)
{
    return mrt::ClassFromTypeObject(typeObject);
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type) { return mrt::ClassFromType(type); }
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass) { return klass->image; }
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass) { return mrt::ImageGetName(klass->image); }

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute)
{
    return mrt::ClassHasAttribute(klass, attribute);
}

// Appends without clearing the vector, so a caller can gather several classes into one list. Only
// the class's own method table is walked; for inherited methods the caller repeats the call along
// ScriptingClassGetParent.
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods)
{
    for (uint16_t i = 0; i < klass->methodCount; ++i)
        methods.push_back(ScriptingMethodPtr(klass->methods[i]));
}

// Appends like ScriptingClassGetMethods. The entries point into the class's field array and are
// not copies.
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields)
{
    for (uint16_t i = 0; i < klass->fieldCount; ++i)
        fields.push_back(&klass->fields[i]);
}

ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return mrt::ClassGetFieldFromName(klass, name);
}

ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank)
{
    // The check also guards the cast: a rank of -1 would otherwise turn into 4294967295.
    return rank > 0 ? mrt::ArrayClassGet(elementClass, static_cast<uint32_t>(rank)) : nullptr;
}

ScriptingImagePtr ScriptingGetCorlib() { return mrt::GetCorlib(); }

// ---------------------------------------------------------------------------
// Methods

ScriptingMethodPtr ScriptingMethodFromRecord(ScriptingMethodRecord record) { return ScriptingMethodPtr(record, false); }

ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int argumentCount, int searchFlags)
{
    return ScriptingMethodPtr(mrt::ClassFindMethod(klass, name, argumentCount, searchFlags));
}

// Flags of 0 set no filter, so static and instance methods both match and parent classes are
// searched too.
ScriptingMethodPtr ScriptingClassFindMethodAnyFlags(ScriptingClassPtr klass, const char* name, int argumentCount)
{
    return ScriptingClassFindMethod(klass, name, argumentCount, 0);
}

// Accepts a null class and gives an empty method for it. The count of -1 matches any number of
// parameters, so overloads are not told apart. Parent classes are searched only while searchFlags
// lacks the no-parents bit (8).
ScriptingMethodPtr ScriptingClassFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int searchFlags)
{
    if (klass == nullptr)
        return ScriptingMethodPtr();
    return ScriptingClassFindMethod(klass, name, -1, searchFlags);
}

const char* ScriptingMethodGetName(ScriptingMethodPtr method) { return method.method->name; }
int ScriptingMethodGetParamCount(ScriptingMethodPtr method) { return method.method->parameterCount; }

ScriptingTypePtr ScriptingMethodGetParam(ScriptingMethodPtr method, int index)
{
    // With two parameters, indices 0 and 1 are valid; 2 and -1 give null instead of reading
    // outside the parameter array.
    if (index < 0 || index >= method.method->parameterCount)
        return nullptr;
    return method.method->parameters[index];
}

ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method) { return method.method->returnType; }
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method) { return method.method->klass; }
bool ScriptingMethodIsInstance(ScriptingMethodPtr method) { return (method.method->flags & mrt::kMethodStatic) == 0; }

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return mrt::MethodHasAttribute(method.method, attribute);
}

// Finds the implementation that the object's class uses for the method. The flag of the method
// passed in is carried over to the result, because the runtime's record alone does not hold it.
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr obj, ScriptingMethodPtr method)
{
    return ScriptingMethodPtr(mrt::ObjectGetVirtualMethod(obj, method.method), method.flag);
}

ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, ScriptingObjectPtr obj, ScriptingArguments& arguments,
                                         ScriptingExceptionPtr* exception)
{
    return ScriptingMethodInvokeWithArgs(method, obj, arguments, exception);
}

// Takes the bare record and a raw array of argument pointers, for callers that have no
// ScriptingArguments list.
ScriptingObjectPtr RuntimeApiInvoke(ScriptingMethodRecord method, ScriptingObjectPtr target, void** arguments,
                                    ScriptingExceptionPtr* exception)
{
    return mrt::Invoke(method, target, arguments, exception);
}

// ---------------------------------------------------------------------------
// Fields and types

const char* ScriptingFieldGetName(ScriptingFieldPtr field) { return field->name; }
int ScriptingFieldGetFlags(ScriptingFieldPtr field) { return field->flags; }
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field) { return field->parent; }
int ScriptingFieldGetOffset(ScriptingFieldPtr field) { return field->offset; }
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field) { return field->type; }

bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return mrt::FieldHasAttribute(field, attribute);
}

int ScriptingTypeGetKind(ScriptingTypePtr type) { return type->kind; }
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type) { return type->klass; }
char* ScriptingTypeGetName(ScriptingTypePtr type) { return mrt::TypeGetName(type); }
void ScriptingFree(void* memory) { mrt::Free(memory); }

// ---------------------------------------------------------------------------
// Objects, strings and arrays

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass) { return mrt::ObjectNew(klass); }

namespace
{
// Looks for a parameterless instance constructor declared by the object's exact class. Without the
// no-parents flag, a class lacking one would match a base class's constructor, and that would be
// run in its place.
ScriptingMethodPtr FindDefaultConstructor(ScriptingObjectPtr obj)
{
    return ScriptingClassFindMethod(obj->klass, ".ctor", 0,
                                    kScriptingMethodInstanceOnly | kScriptingMethodNoParameters | kScriptingMethodNoParents);
}
} // namespace

void ScriptingObjectRunDefaultCtor(ScriptingObjectPtr obj, ScriptingExceptionPtr* exception)
{
    // Cleared before the early return, so the caller can test the out value even when the object
    // is null or no constructor runs.
    if (exception != nullptr)
        *exception = nullptr;
    if (obj == nullptr)
        return;
    // A class without a constructor of its own is fully set up by allocation.
    ScriptingMethodPtr ctor = FindDefaultConstructor(obj);
    // The search result tests false when no constructor was found. Constructors take no arguments
    // here, so the argument array is null.
    if (ctor)
        mrt::Invoke(ctor.method, obj, nullptr, exception);
}

// For callers that cannot handle a failure: the object stays allocated even if its constructor
// threw, and may then be only partly initialised.
void ScriptingInvokeDefaultConstructor(ScriptingObjectPtr obj)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectRunDefaultCtor(obj, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "");
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr obj) { return obj->klass; }

ScriptingObjectPtr ScriptingObjectBox(ScriptingClassPtr klass, const void* value)
{
    return klass != nullptr ? mrt::Box(klass, value) : nullptr;
}

ScriptingStringPtr ScriptingStringNew(const char* utf8) { return mrt::StringNew(utf8); }

// The length counts UTF-8 bytes, not characters: a single é needs a count of 2.
ScriptingStringPtr ScriptingStringNewLen(const char* utf8, size_t byteCount)
{
    return mrt::StringNewLen(utf8, byteCount);
}

std::string ScriptingStringToCpp(ScriptingStringPtr string)
{
    // Leaves before the allocation, so a zero-sized buffer is never requested.
    if (string == nullptr || string->length <= 0)
        return std::string();
    const size_t units = static_cast<size_t>(string->length);
    // Four bytes per unit cover every encoding the lenient conversion writes.
    char* buffer = static_cast<char*>(QUARN_MALLOC(kMemTempAlloc, units * 4));
    size_t bytes = 0;
    // The conversion reports how many bytes it wrote, and the result is built from that count, so
    // the buffer needs no terminator and embedded zero characters survive. For "a€b" there are 3
    // units, a buffer of 12 bytes and 1 + 3 + 1 = 5 bytes written.
    UTF16ToUTF8(string->chars, units, buffer, &bytes);
    std::string result(buffer, bytes);
    // The string has its own copy by now, so the temporary buffer can go.
    QUARN_FREE(kMemTempAlloc, buffer);
    return result;
}

// Takes the address of a string reference; a null address and a null reference both give an empty
// string.
std::string ScriptingStringToCppWrap(ScriptingStringPtr* string)
{
    return ScriptingStringToCpp(string != nullptr ? *string : nullptr);
}

// The element size argument is ignored; only the element class and the length reach the runtime.
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int, int64_t length)
{
    return mrt::ArrayNew(elementClass, length);
}

// Counts a null array as empty, while ScriptingArrayGetLength below needs a real array.
int GetScriptingArraySizeSafe(ScriptingArrayPtr array) { return array != nullptr ? array->Length() : 0; }
uint32_t ScriptingArrayGetLength(ScriptingArrayPtr array) { return static_cast<uint32_t>(array->Length()); }

// ---------------------------------------------------------------------------
// Handles, domain, threads, heap, reachability, internal calls

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr obj) { return mrt::GCHandleNew(obj, true); }
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle) { return mrt::GCHandleGetTarget(handle); }
void ScriptingGCHandleFree(ScriptingGCHandle handle) { mrt::GCHandleFree(handle); }
size_t ScriptingGCGetHeapSize() { return mrt::GCGetHeapSize(); }
ScriptingDomainPtr ScriptingDomainGet() { return mrt::DomainGet(); }
ScriptingThreadPtr ScriptingThreadCurrent() { return mrt::ThreadCurrent(); }
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain) { return mrt::ThreadAttach(domain); }
void ScriptingThreadDetach(ScriptingThreadPtr thread) { mrt::ThreadDetach(thread); }

// Starts a reachability pass. The state returned here goes to the statics and root functions
// below, and ScriptingLivenessEnd closes the pass, so it has to be the last call with that state.
ScriptingLivenessState ScriptingLivenessBegin(ScriptingClassPtr filter, int capacity, ScriptingLivenessCallback callback,
                                              void* userData)
{
    return mrt::LivenessBegin(filter, capacity, callback, userData);
}

void ScriptingLivenessFromStatics(ScriptingLivenessState state) { mrt::LivenessFromStatics(state); }
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState state) { mrt::LivenessFromRoot(root, state); }
void ScriptingLivenessEnd(ScriptingLivenessState state) { mrt::LivenessEnd(state); }

void ScriptingRegisterInternalCall(const char* name, const void* function)
{
    // The runtime's parameter is not const, hence the cast.
    mrt::RegisterInternalCall(name, const_cast<void*>(function));
}

// ---------------------------------------------------------------------------
// Generic list helpers and field messages

bool IsGenericListClass(ScriptingClassPtr klass)
{
    // The null test comes first because the name is read next. Comparing the image as well rejects
    // a class of the same name from another assembly; the namespace is not compared.
    return klass != nullptr && std::strcmp(klass->name, "List`1") == 0 && klass->image == mrt::GetCorlib();
}

ScriptingFieldPtr GetListBackingArrayField(ScriptingClassPtr klass)
{
    // The array is found by position, not by name, so this depends on the order in which the core
    // library's list declares its fields. The count check keeps index 1 inside the field table.
    if (!IsGenericListClass(klass) || klass->fieldCount < 2)
        return nullptr;
    return &klass->fields[1];
}

// Builds a text such as "Unsupported enum type 'Mode' used for field 'state' in class 'Player'".
// The class named is the one that declares the field, without its namespace.
std::string FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field)
{
    char* typeName = ScriptingTypeGetName(ScriptingFieldGetType(field));
    std::string message = std::string("Unsupported enum type '") + typeName + "' used for field '" +
                          ScriptingFieldGetName(field) + "' in class '" +
                          ScriptingClassGetName(ScriptingFieldGetParent(field)) + "'";
    // The type name belongs to this function and is freed only after the message has copied it;
    // the field and class names belong to their records and are left alone.
    ScriptingFree(typeName);
    return message;
}
