#include "scripting/ScriptingUtility.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"

ScriptingClassPtr GetEngineScriptingClass(const char* className, bool optional)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    return manager->GetEngineClass(className, optional ? 1 : 0);
}

ScriptingObjectPtr ScriptingMethodInvokeWithArgs(ScriptingMethodHandle method, ScriptingObjectPtr target,
                                                 ScriptingArguments& arguments, ScriptingExceptionPtr* exception)
{
    if (method.method != nullptr && arguments.GetCount() < method.method->parameterCount && mrt::ThreadCurrent() != nullptr)
    {
        // Calling would hand the method argument pointers that were never set.
        ScriptingExceptionPtr mismatch =
            mrt::ExceptionFromName(mrt::GetCorlib(), "System", "ArgumentException", "Parameter count mismatch.");
        if (exception != nullptr)
            *exception = mismatch;
        return nullptr;
    }
    return RuntimeApiInvoke(method.method, target, arguments.GetArguments(), exception);
}
