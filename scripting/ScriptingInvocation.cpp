/*
 * Packs engine values into an argument record and calls managed methods with it. Scalars go in as
 * addresses, strings, objects and arrays as the managed pointers themselves. The Invoke overloads
 * and the helpers built on them end in InvokeWith, which makes the call and turns a managed
 * exception into a null result after recording and reporting it. A failed class look-up leaves a
 * null method, which Check detects.
 */
#include "scripting/ScriptingInvocation.h"
#include "core/log/LogOutput.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "scripting/ScriptingUtility.h"
#include <cstring>
#include <optional>

// The Add methods write at index count, so with count back at 0 the next argument takes slot 0
// again.
void ScriptingArguments::Clear()
{
    std::memset(scalars, 0, sizeof(scalars));
    std::memset(arguments, 0, sizeof(arguments));
    std::memset(kinds, 0, sizeof(kinds));
    count = 0;
}

void ScriptingArguments::AddBoolean(bool value)
{
    // The bool is widened to 1 or 0 in the 32-bit slot with the argument's own index: argument 2
    // uses scalars[2], and the slots of non-scalar arguments stay unused.
    scalars[count].intValue = value ? 1 : 0;
    arguments[count] = &scalars[count];
    kinds[count++] = kBoolean;
}

void ScriptingArguments::AddInt(int32_t value)
{
    scalars[count].intValue = value;
    arguments[count] = &scalars[count];
    kinds[count++] = kInt;
}

void ScriptingArguments::AddFloat(float value)
{
    scalars[count].floatValue = value;
    arguments[count] = &scalars[count];
    kinds[count++] = kFloat;
}

ScriptingStringPtr ScriptingArguments::AddString(const char* utf8)
{
    ScriptingStringPtr s = ScriptingStringNew(utf8);
    arguments[count] = s;
    kinds[count++] = kString;
    return s;
}

ScriptingStringPtr ScriptingArguments::AddEngineString(const std::string& text)
{
    ScriptingStringPtr s = ScriptingStringNewLen(text.data(), text.size());
    arguments[count] = s;
    kinds[count++] = kString;
    return s;
}

void ScriptingArguments::AddObject(ScriptingObjectPtr value)
{
    arguments[count] = value;
    kinds[count++] = kObject;
}

void ScriptingArguments::AddStruct(void* value)
{
    arguments[count] = value;
    kinds[count++] = kStruct;
}

void ScriptingArguments::AddArray(ScriptingArrayPtr value)
{
    arguments[count] = value;
    kinds[count++] = kArray;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWith(void** args, ScriptingArguments* list,
                                                         ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    // With a list, args is ignored; without one, args goes to the runtime as it is, null for a
    // call without arguments.
    ScriptingObjectPtr result;
    if (list != nullptr)
        result = ScriptingMethodInvokeWithArgs(method, object, *list, exception);
    else
        result = RuntimeApiInvoke(method.method, object, args, exception);
    if (*exception == nullptr)
        return result;
    // Written only on failure, so after a later successful call it still holds the earlier
    // exception; the out value is cleared on each call.
    lastException = *exception;
    if (logsException)
        LogScriptingException(*exception, contextInstanceID, "");
    // The runtime raises the domain's unhandled-exception event and returns;
    // the caller gets null and the frame goes on. An exception the console
    // holds already (thrown again in the same place) is not written again
    // by the handlers either.
    CaughtScriptExceptionReportScope caught;
    // Asked only after logging, since the answer concerns the exception just logged. The optional
    // lets the scope, when it is needed, last through the report below.
    std::optional<ConsoleQuietScope> quiet;
    if (logsException && LastScriptExceptionWasACopy())
        quiet.emplace();
    mrt::ReportUnhandledException(*exception);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* exception)
{
    return InvokeWith(nullptr, nullptr, exception);
}

bool ScriptingInvocationNoArgs::Check() { return true; }

// The local exception value is dropped, but lastException keeps it. The inner call is virtual, so
// a ScriptingInvocation passes its own arguments.
ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke()
{
    ScriptingExceptionPtr exception = nullptr;
    return Invoke(&exception);
}

bool ScriptingInvocationNoArgs::InvokeReturningBool(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception);
    // The boxed bool's value byte follows the 16-byte object header. An exception or a null result
    // reads as false.
    return *exception == nullptr && result != nullptr && *(reinterpret_cast<const uint8_t*>(result) + 16) != 0;
}

bool ScriptingInvocationNoArgs::InvokeReturningBool()
{
    ScriptingExceptionPtr exception = nullptr;
    return InvokeReturningBool(&exception);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeIfArgumentsMatch()
{
    if (!Check())
        return nullptr;
    return Invoke();
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr obj, const char* methodName)
{
    if (obj != nullptr)
        method = ScriptingClassFindMethod(ScriptingObjectGetClass(obj), methodName, -1, 0);
    object = obj;
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* namespaze, const char* className,
                                         const char* methodName)
    : ScriptingInvocationNoArgs(FindScriptMethod(assemblyName, namespaze, className, methodName))
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    if (klass != nullptr)
        method = ScriptingClassFindMethod(klass, methodName, -1, 0);
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exception)
{
    return InvokeWith(nullptr, &arguments, exception);
}

bool ScriptingInvocation::Check()
{
    return method && ScriptingMethodGetParamCount(method) == arguments.GetCount();
}

// Three arguments for a one-parameter method become one; one argument for a three-parameter method
// stays one, so Check still fails there.
void ScriptingInvocation::TrimArgumentsToMethod()
{
    if (!method)
        return;
    const int parameters = ScriptingMethodGetParamCount(method);
    if (parameters < arguments.count)
        arguments.count = parameters;
}

ScriptingMethodPtr FindScriptMethod(const char* assemblyName, const char* namespaze, const char* className,
                                    const char* methodName)
{
    ScriptingClassPtr klass = ScriptingFindClass(assemblyName, namespaze, className);
    if (klass == nullptr)
        return ScriptingMethodPtr();
    return ScriptingClassFindMethod(klass, methodName, -1, 0);
}

ScriptingObjectPtr InvokeMethodWithObjectArgument(ScriptingMethodPtr method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetOrCreateScriptingObject(object));
    return invocation.Invoke();
}
