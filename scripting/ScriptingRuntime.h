#pragma once
// The scripting runtime layer: the only way the engine reaches the managed
// runtime. Each function forwards to one operation of the runtime; none takes
// a lock. A null handle in gives null, false or 0 out where noted.
#include "scripting/ScriptingTypes.h"
#include <string>
#include <vector>

struct ScriptingArguments;

// ---------------------------------------------------------------------------
// Start-up and clean-up

// Registers every internal call, hands the arguments and the configuration and
// data directories to the runtime and starts it with the root domain
// "AOTRUN Root Domain". False when the runtime cannot start (no valid metadata
// file, inconsistent class registry); the caller then stops the process.
bool InitializeScriptingRuntime(const char* configDirectory, const char* dataDirectory, int argc, const char** argv);
// Removes the log stack-trace callback the scripting manager installed. The
// runtime itself stays up until the process ends.
void CleanupScriptingRuntime();

// ---------------------------------------------------------------------------
// Classes

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* namespaze, const char* name);
// Forwards to the scripting manager's search (core library first, then every
// loaded assembly; the assembly name is not consulted). Null without a manager.
ScriptingClassPtr ScriptingFindClass(const char* assemblyName, const char* namespaze, const char* name);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int ScriptingClassInstanceSize(ScriptingClassPtr klass);
int ScriptingClassGetValueSize(ScriptingClassPtr klass);
int ScriptingClassElementSize(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassEnumBaseType(ScriptingClassPtr enumClass);
// The values an enumeration declares: their number (0 for a class that is no
// enumeration or declares none), each by its index, and whether they are
// flags (any union of their bits is a value).
uint32_t ScriptingClassEnumValueCount(ScriptingClassPtr enumClass);
int64_t ScriptingClassEnumValue(ScriptingClassPtr enumClass, uint32_t index);
bool ScriptingClassEnumIsFlags(ScriptingClassPtr enumClass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods);
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields);
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank);
ScriptingImagePtr ScriptingGetCorlib();

// ---------------------------------------------------------------------------
// Methods

ScriptingMethodPtr ScriptingMethodFromRecord(ScriptingMethodRecord record);
// Search flags: 1 instance only, 2 static only, 4 without parameters only,
// 8 not in parent classes. An argument count of -1 matches any.
ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int argumentCount, int searchFlags);
ScriptingMethodPtr ScriptingClassFindMethodAnyFlags(ScriptingClassPtr klass, const char* name, int argumentCount);
ScriptingMethodPtr ScriptingClassFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int searchFlags);
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParam(ScriptingMethodPtr method, int index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr obj, ScriptingMethodPtr method);
// Runs the method with the list's argument pointers; a thrown exception goes to
// the out value (the result is then null).
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, ScriptingObjectPtr obj, ScriptingArguments& arguments,
                                         ScriptingExceptionPtr* exception);

// ---------------------------------------------------------------------------
// Fields and types

const char* ScriptingFieldGetName(ScriptingFieldPtr field);
int ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
int ScriptingFieldGetOffset(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attribute);
inline bool ScriptingFieldIsPublic(int fieldFlags) { return (fieldFlags & 0xf) == 6; }
int ScriptingTypeGetKind(ScriptingTypePtr type);
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
// Full type name in memory the caller frees with ScriptingFree.
char* ScriptingTypeGetName(ScriptingTypePtr type);
void ScriptingFree(void* memory);

// ---------------------------------------------------------------------------
// Objects, strings and arrays

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
void ScriptingObjectRunDefaultCtor(ScriptingObjectPtr obj, ScriptingExceptionPtr* exception);
// Runs the parameterless constructor; an exception is logged (instance ID 0)
// and not passed on.
void ScriptingInvokeDefaultConstructor(ScriptingObjectPtr obj);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr obj);
// A boxed copy of the value-type value; null when the runtime cannot allocate.
ScriptingObjectPtr ScriptingObjectBox(ScriptingClassPtr klass, const void* value);
template<class T>
inline bool ScriptingObjectIsNull(T* const& reference) { return reference == nullptr; }

ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewLen(const char* utf8, size_t byteCount);
// UTF-8 copy of a managed string; null gives an empty string.
std::string ScriptingStringToCpp(ScriptingStringPtr string);
std::string ScriptingStringToCppWrap(ScriptingStringPtr* string);

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int elementSize, int64_t length);
int GetScriptingArraySizeSafe(ScriptingArrayPtr array);
uint32_t ScriptingArrayGetLength(ScriptingArrayPtr array);
inline void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int index, int elementSize)
{
    return reinterpret_cast<char*>(array) + 32 + static_cast<ptrdiff_t>(index) * elementSize;
}
inline ScriptingObjectPtr* ScriptingArrayRefElementAddress(ScriptingArrayPtr array, int index)
{
    return static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, index, sizeof(void*)));
}
inline ScriptingObjectPtr ScriptingArrayGetRef(ScriptingArrayPtr array, int index)
{
    return *ScriptingArrayRefElementAddress(array, index);
}
inline void ScriptingArraySetRef(ScriptingArrayPtr array, int index, ScriptingObjectPtr value)
{
    *ScriptingArrayRefElementAddress(array, index) = value;
}
inline void ScriptingArraySetObject(ScriptingArrayPtr array, int index, ScriptingObjectPtr value)
{
    ScriptingArraySetRef(array, index, value);
}
inline ScriptingArrayPtr ScriptingArrayFromObject(ScriptingObjectPtr obj) { return static_cast<ScriptingArrayPtr>(obj); }
inline ScriptingObjectPtr ScriptingNullObject() { return nullptr; }

// ---------------------------------------------------------------------------
// Handles, domain, threads, heap, reachability, internal calls

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr obj);
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
size_t ScriptingGCGetHeapSize();
ScriptingDomainPtr ScriptingDomainGet();
ScriptingThreadPtr ScriptingThreadCurrent();
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);

typedef void (*ScriptingLivenessCallback)(ScriptingObjectPtr* objects, int count, void* userData);
typedef mrt::LivenessState* ScriptingLivenessState;
ScriptingLivenessState ScriptingLivenessBegin(ScriptingClassPtr filter, int capacity, ScriptingLivenessCallback callback,
                                              void* userData);
void ScriptingLivenessFromStatics(ScriptingLivenessState state);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState state);
void ScriptingLivenessEnd(ScriptingLivenessState state);

void ScriptingRegisterInternalCall(const char* name, const void* function);

// ---------------------------------------------------------------------------
// Core-library generic list helpers and field messages

// True for the core library's generic list class "List`1".
bool IsGenericListClass(ScriptingClassPtr klass);
// The backing-array field (index 1 of the class's own fields) of a generic
// list class; null for any other class.
ScriptingFieldPtr GetListBackingArrayField(ScriptingClassPtr klass);
// "Unsupported enum type '%s' used for field '%s' in class '%s'".
std::string FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field);

// ---------------------------------------------------------------------------
// Other names callers use for the same runtime operations.

inline ScriptingObjectPtr RuntimeApiObjectNew(ScriptingClassPtr klass) { return ScriptingObjectNew(klass); }
ScriptingObjectPtr RuntimeApiInvoke(ScriptingMethodRecord method, ScriptingObjectPtr target, void** arguments,
                                    ScriptingExceptionPtr* exception);
inline const char16_t* RuntimeApiStringChars(ScriptingStringPtr string) { return string != nullptr ? string->chars : nullptr; }
inline int RuntimeApiStringLength(ScriptingStringPtr string) { return string != nullptr ? string->length : 0; }
