/*
 * Turns a method name or an engine message into a call on a script instance. A named call goes
 * from FindMethod to CallMethodOrCoroutine, which has the argument converted by
 * CallMethodWithArgument, logs an exception and hands the result to TryCreateAndRunCoroutine.
 * Engine messages pass through CanHandleScriptMessage and HandleScriptMessage, which read method
 * slots of the behaviour instead of searching by name, and end in the same coroutine step.
 * GetScriptHandledMessageMask sums up those slots as bits. No changing state is kept here between
 * calls.
 */
#include "scripting/ScriptMethodCalls.h"
#include "core/log/LogOutput.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/IPhysics.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scripting/Coroutine.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Null on either side gives false, so an unresolved class never counts as a match.
bool IsOrDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

// Answers 0 when there is no class or type. That lies outside the range 0x02 to 0x0D, so
// CallMethodWithArgument does not unbox such an argument.
int KindOfClass(ScriptingClassPtr klass)
{
    ScriptingTypePtr type = klass != nullptr ? ScriptingClassGetType(klass) : nullptr;
    return type != nullptr ? ScriptingTypeGetKind(type) : 0;
}

// Truncation toward zero, saturating at the Int32 limits; NaN gives 0.
int32_t TruncateToInt32(double value)
{
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so these cases are
    // settled before the cast. For example, -2.9 gives -2, 3e9 gives 2147483647 and NaN gives 0.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Only reports; the caller still has to return without invoking. The flag withArgument selects the
// wording, and required is the method's real parameter count.
void ReportCallError(const MonoBehaviour& behaviour, ScriptingMethodPtr method, bool withArgument, int required, int line)
{
    const char* name = ScriptingMethodGetName(method);
    if (withArgument)
        ReportForObject(LogModeError, line, behaviour.GetInstanceID(),
                        "Failed to call function %s of class %s\nCalling function %s with 1 parameter but the function "
                        "requires %d.",
                        name, behaviour.GetScriptClassName().c_str(), name, required);
    else
        ReportForObject(LogModeError, line, behaviour.GetInstanceID(),
                        "Failed to call function %s of class %s\nCalling function %s with no parameters but the "
                        "function requires %d.",
                        name, behaviour.GetScriptClassName().c_str(), name, required);
}
} // namespace

// Text beyond 4095 characters is cut off, and vsnprintf still terminates the buffer.
void ReportForObject(int mode, int line, int instanceID, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogOutput(buffer, 0, "", line, mode, instanceID, 0);
}

ScriptingMethodPtr FindMethod(const MonoBehaviour& behaviour, const char* name)
{
    if (!behaviour.HasInstance() || name == nullptr)
        return ScriptingMethodPtr();
    // Static methods are left out, and the parameter count is not looked at, so
    // CallMethodWithArgument has to check it before the call.
    return ScriptingClassFindMethodInHierarchy(behaviour.GetClass(), name, kScriptingMethodInstanceOnly);
}

// True means that the method was called, even if it threw, because the invocation logs the
// exception itself. The return value is dropped, so an enumerator returned here is not started as
// a coroutine.
bool CallNamedMethodNoArgs(MonoBehaviour& behaviour, const char* name)
{
    ScriptingClassPtr klass = behaviour.GetClass();
    if (klass == nullptr || name == nullptr)
        return false;
    ScriptingMethodPtr method = ScriptingClassFindMethodInHierarchy(klass, name, kScriptingMethodNoParameters);
    if (!method)
        return false;
    ScriptingInvocation invocation(method);
    // A static method takes no object. An instance method without an instance is turned away
    // below, before the invoke.
    invocation.object = ScriptingMethodIsInstance(method) ? behaviour.GetInstance() : nullptr;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logsException = true;
    if (ScriptingMethodIsInstance(method) && invocation.object == nullptr)
        return false;
    invocation.Invoke();
    return true;
}

// A null result is ambiguous: the method may have returned nothing, thrown, or not been called at
// all. Only a throw shows in the exception, which is cleared first so that the caller can test it
// in every case.
ScriptingObjectPtr CallMethodWithArgument(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                          ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingInvocation invocation(method);
    invocation.object = behaviour.GetInstance();
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logsException = false;
    // A method without parameters is called even when an argument was sent; the argument is simply
    // dropped.
    const int count = ScriptingMethodGetParamCount(method);
    if (count == 0)
        return invocation.Invoke(exception);
    // A null argument cannot be told apart from no argument, so a method that needs one is
    // reported as called without parameters, even if its parameter could hold null.
    if (argument == nullptr)
    {
        ReportCallError(behaviour, method, false, count, 848);
        return nullptr;
    }
    if (count >= 2)
    {
        ReportCallError(behaviour, method, true, count, 854);
        return nullptr;
    }

    ScriptingTypePtr parameter = ScriptingMethodGetParam(method, 0);
    const int kind = ScriptingTypeGetKind(parameter);
    ScriptingClassPtr parameterClass = ScriptingTypeGetClassOrElementClass(parameter);
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    const int argumentKind = KindOfClass(argumentClass);
    // AddStruct is given the address of this variable, so it is declared at function level to stay
    // alive until the invoke further down.
    double doubleValue = 0.0;
    if (kind >= 0x02 && kind <= 0x0D)
    {
        // The argument is unboxed only if its own kind lies in the same range. Otherwise the value
        // stays null and no branch below reads it, as each one requires a matching numeric kind
        // first.
        void* value = argumentKind >= 0x02 && argumentKind <= 0x0D ? mrt::Unbox(argument) : nullptr;
        // Equal kinds pass the unboxed data unchanged. Beyond that, only 32-bit integers, floats
        // and doubles convert into one another: a double 3.9 sent to an int parameter arrives as
        // 3, and an int 3 sent to a float parameter as 3.0. Any other pair adds no argument and is
        // left to the reflection path.
        if (argumentKind == kind)
            invocation.arguments.AddStruct(value);
        else if (kind == mrt::kTypeR8 && argumentKind == mrt::kTypeR4)
        {
            doubleValue = *static_cast<float*>(value);
            invocation.arguments.AddStruct(&doubleValue);
        }
        else if (kind == mrt::kTypeR8 && argumentKind == mrt::kTypeI4)
        {
            doubleValue = *static_cast<int32_t*>(value);
            invocation.arguments.AddStruct(&doubleValue);
        }
        else if (kind == mrt::kTypeR4 && argumentKind == mrt::kTypeR8)
            invocation.arguments.AddFloat(static_cast<float>(*static_cast<double*>(value)));
        else if (kind == mrt::kTypeR4 && argumentKind == mrt::kTypeI4)
            invocation.arguments.AddFloat(static_cast<float>(*static_cast<int32_t*>(value)));
        else if (kind == mrt::kTypeI4 && argumentKind == mrt::kTypeR8)
            invocation.arguments.AddInt(TruncateToInt32(*static_cast<double*>(value)));
        else if (kind == mrt::kTypeI4 && argumentKind == mrt::kTypeR4)
            invocation.arguments.AddInt(TruncateToInt32(*static_cast<float*>(value)));
    }
    else if (kind == mrt::kTypeString)
    {
        if (argumentKind == mrt::kTypeString)
            invocation.arguments.AddObject(argument);
    }
    else if (kind == mrt::kTypeValueType)
    {
        // Structs must match exactly, because the callee reads the unboxed bytes in the layout of
        // its own parameter type.
        if (argumentClass == parameterClass)
            invocation.arguments.AddStruct(mrt::Unbox(argument));
    }
    else if (kind == mrt::kTypeClass)
    {
        // An object of an unrelated class must not be passed directly as the parameter type; it
        // adds nothing here and goes to reflection instead.
        if (IsOrDerivesFrom(argumentClass, parameterClass))
            invocation.arguments.AddObject(argument);
    }
    else if (kind == mrt::kTypeObject)
        invocation.arguments.AddObject(argument);

    // The argument count doubles as the success flag: each branch above adds one argument when it
    // can convert and none when it cannot.
    if (invocation.arguments.GetCount() == 1)
        return invocation.Invoke(exception);

    // No direct conversion: the managed side calls the method by reflection,
    // which again reaches only the class's registered methods.
    MonoManager* manager = GetMonoManager();
    ScriptingMethodPtr invokeMember = manager != nullptr ? manager->GetCommonClasses().invokeMember : ScriptingMethodPtr();
    if (!invokeMember)
        return nullptr;
    // This invocation has no target object. The instance, the method name and the argument travel
    // as its three parameters, in that order, and its exception goes to the same caller.
    ScriptingInvocation reflection(invokeMember);
    reflection.contextInstanceID = behaviour.GetInstanceID();
    reflection.logsException = false;
    reflection.arguments.AddObject(behaviour.GetInstance());
    reflection.arguments.AddString(ScriptingMethodGetName(method));
    reflection.arguments.AddObject(argument);
    return reflection.Invoke(exception);
}

Coroutine* CallMethodOrCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    // Read before the call, so that the ID used in the log does not depend on what the method does
    // to the behaviour.
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = CallMethodWithArgument(behaviour, method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, ScriptingObjectGetInstanceID(instance), nullptr);
        return nullptr;
    }
    if (result == nullptr)
        return nullptr;
    return TryCreateAndRunCoroutine(behaviour, method, result);
}

Coroutine* TryCreateAndRunCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr returned)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr || returned == nullptr)
        return nullptr;
    ScriptingTypePtr returnType = ScriptingMethodGetReturnType(method);
    ScriptingClassPtr returnClass = returnType != nullptr ? ScriptingTypeGetClassOrElementClass(returnType) : nullptr;
    // The declared return type decides, not the class of the returned object, and it must be
    // exactly the enumerator interface. A method declared to return a plain object starts no
    // coroutine, even if that object is an enumerator.
    if (returnClass == nullptr || returnClass != manager->GetCommonClasses().iEnumerator)
        return nullptr;
    return CreateCoroutine(behaviour, returned, method);
}

// The behaviour's method slots hold the fixed callbacks first and the messages after them, so
// message 5 is found at kScriptCallbackCount + 5. The enabled state is not considered here;
// HandleScriptMessage tests it.
bool CanHandleScriptMessage(Object* receiver, int messageIndex, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->HasInstance() && behaviour->GetMethod(kScriptCallbackCount + messageIndex);
}

void HandleScriptMessage(Object* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    if (behaviour.IsScriptTemplate() || !behaviour.HasInstance())
        return;
    ScriptingMethodPtr method = behaviour.GetMethod(kScriptCallbackCount + messageIndex);
    if (!method)
        return;
    // Being disabled blocks only messages that carry this option; the others still reach a
    // disabled script.
    if (!behaviour.GetEnabled() && (GetMessageOptions(messageIndex) & kMessageDontSendToDisabled) != 0)
        return;

    ScriptingInvocation invocation(method);
    invocation.object = behaviour.GetInstance();
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logsException = true;
    const int type = data.type;
    if (type == kMessageDataInt)
        invocation.arguments.AddInt(data.GetInt());
    else if (type == kMessageDataBool)
        invocation.arguments.AddBoolean(data.GetBool());
    else if (type == kMessageDataFloat)
        invocation.arguments.AddFloat(data.GetFloat());
    else if (type == kMessageDataManagedObject)
    {
        ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(data.managedObject);
        // The object is handed over as it is, so its class is compared with the parameter first
        // and a mismatch is reported instead of called. A null object, or a method that takes no
        // parameter, needs no comparison.
        if (object != nullptr && ScriptingMethodGetParamCount(method) >= 1)
        {
            ScriptingClassPtr parameterClass = ScriptingTypeGetClassOrElementClass(ScriptingMethodGetParam(method, 0));
            ScriptingClassPtr objectClass = ScriptingObjectGetClass(object);
            if (parameterClass != nullptr && !IsOrDerivesFrom(objectClass, parameterClass))
            {
                ReportForObject(LogModeError, 1234, behaviour.GetInstanceID(),
                            "%s couldn't be called because the expected parameter %s doesn't match %s.",
                            ScriptingMethodGetName(method), ScriptingClassGetName(parameterClass),
                            ScriptingClassGetName(objectClass));
                return;
            }
        }
        invocation.arguments.AddObject(object);
    }
    else if (type == kMessageDataCollision)
    {
        // The physics module makes the managed collision of the contact.
        IPhysics* physics = GetIPhysics();
        ContactRecord* contact = data.GetPointer<ContactRecord>();
        // Without a physics module or a contact the script is still called, with null as its
        // collision.
        invocation.arguments.AddObject(physics != nullptr && contact != nullptr
                                           ? static_cast<ScriptingObjectPtr>(physics->MakeCollisionArgument(*contact))
                                           : nullptr);
    }
    else if (type == kMessageDataCollision2D)
    {
        // No 2D physics module is part of this system: no collision object.
        invocation.arguments.AddObject(nullptr);
    }
    else if (type != kMessageDataNone)
        invocation.arguments.AddObject(GetOrCreateScriptingObject(data.GetPointer<Object>()));
    // The branches above add the message's argument without looking at the method's signature.
    // Trimming has to come after them and before the invoke, so that a script method may leave the
    // parameter out.
    invocation.TrimArgumentsToMethod();

    // The exception is taken only to keep a failed call away from the coroutine step; it is not
    // logged again here, as the invocation is already set to log it.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception == nullptr && result != nullptr)
        TryCreateAndRunCoroutine(behaviour, method, result);
}

uint32_t GetScriptHandledMessageMask(const MonoBehaviour& behaviour)
{
    if (!behaviour.HasInstance())
        return 0;
    MessageHandler* table = GetMessageDispatchTable();
    if (table == nullptr)
        return 0;
    struct Bit
    {
        const char* name;
        uint32_t bit;
    };
    // Several names may share a bit, and one of them is enough to set it. A script with
    // OnCollisionExit and OnTriggerStay gets 0x2 | 0x200 = 0x202.
    static const Bit kBits[] = {
        {"OnCollisionStay", 0x1},      {"OnCollisionEnter", 0x2},     {"OnCollisionExit", 0x2},
        {"OnWillRenderObject", 0x10},  {"OnAnimatorMove", 0x40},      {"OnAnimatorIK", 0x80},
        {"OnCollisionEnter2D", 0x100}, {"OnCollisionExit2D", 0x100},  {"OnCollisionStay2D", 0x100},
        {"OnTriggerStay", 0x200},
    };
    uint32_t mask = 0;
    for (const Bit& entry : kBits)
    {
        const int index = table->MessageNameToIndex(entry.name);
        // A negative index means that the dispatch table does not know the name. It must be tested
        // before it is added to the slot base, or it would point into the fixed callbacks.
        if (index >= 0 && behaviour.GetMethod(kScriptCallbackCount + index))
            mask |= entry.bit;
    }
    return mask;
}
