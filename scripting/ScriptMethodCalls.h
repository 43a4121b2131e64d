#pragma once
// Calling a script component's methods by name with one optional argument,
// and delivering engine messages to scripts. Only methods that the runtime
// registered for the script's class (and its parents) can be reached; a
// method returning an enumerator becomes a coroutine. Main thread only.
#include "scripting/ScriptingTypes.h"
#include <cstdint>

class MonoBehaviour;
class Object;
struct Coroutine;
struct MessageData;

// The first instance method of that name (any parameter count) in the
// instance's class and its parents; empty without an instance.
ScriptingMethodPtr FindMethod(const MonoBehaviour& behaviour, const char* name);
// Calls the parameterless method of that name (static or instance) found in
// the cached class chain, exceptions logged with the instance ID. False when
// there is none.
bool CallNamedMethodNoArgs(MonoBehaviour& behaviour, const char* name);
// Calls the method on the instance with the argument converted to its one
// parameter; reports a parameter-count mismatch and calls nothing. Exceptions
// go to the caller.
ScriptingObjectPtr CallMethodWithArgument(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                          ScriptingExceptionPtr* exception);
// CallMethodWithArgument with its exception logged; an enumerator result
// runs as a coroutine, whose record is answered while it is suspended.
Coroutine* CallMethodOrCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr argument);
// Runs the returned object as a coroutine when the method returns an
// enumerator; null otherwise.
Coroutine* TryCreateAndRunCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr returned);

// The class message forwarder of script components.
bool CanHandleScriptMessage(Object* receiver, int messageIndex, MessageData& data);
void HandleScriptMessage(Object* receiver, int messageIndex, MessageData& data);
// The handled-message mask of a behaviour's script.
uint32_t GetScriptHandledMessageMask(const MonoBehaviour& behaviour);

// A formatted report through the engine log with an object as context.
void ReportForObject(int mode, int line, int instanceID, const char* format, ...) __attribute__((format(printf, 4, 5)));
