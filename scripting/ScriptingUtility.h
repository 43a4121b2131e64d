#pragma once
// Class lookup by bare name in the engine's scripting-API assembly, and the
// one call through which every ScriptingInvocation reaches the runtime.
#include "scripting/ScriptingTypes.h"

struct ScriptingArguments;

// Class of namespace "QuarnEngine" in the scripting manager's first image; a
// miss is reported (error) unless optional is set. Null without a manager.
ScriptingClassPtr GetEngineScriptingClass(const char* className, bool optional);

// Runs the method on the target with the list's argument pointers. The result
// is null for void, a new box for a value type, else the returned object; a
// managed exception is stored in *exception (the result is then null) and not
// logged. A list with fewer arguments than the method has parameters is
// refused with an ArgumentException in *exception, without a call.
ScriptingObjectPtr ScriptingMethodInvokeWithArgs(ScriptingMethodHandle method, ScriptingObjectPtr target,
                                                 ScriptingArguments& arguments, ScriptingExceptionPtr* exception);
