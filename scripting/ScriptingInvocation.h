#pragma once
// Calls the engine makes into managed code: an argument list of up to ten
// arguments and the invocation objects that report a managed exception with
// the instance ID of the object in whose context the call ran.
#include "scripting/ScriptingTypes.h"
#include <string>

class Object;

// A plain record filled and invoked in place: scalar arguments point into the
// record itself, so it is never copied between filling and the call.
struct ScriptingArguments
{
    enum { kMaxArguments = 10 };
    enum Kind
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kStruct = 5,
        kArray = 6,
    };

    union Scalar
    {
        int32_t intValue;
        float floatValue;
    };

    Scalar scalars[kMaxArguments];
    void* arguments[kMaxArguments];
    int32_t kinds[kMaxArguments];
    int32_t count;

    ScriptingArguments() { Clear(); }
    ScriptingArguments(const ScriptingArguments&) = delete;
    ScriptingArguments& operator=(const ScriptingArguments&) = delete;

    void Clear();
    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    ScriptingStringPtr AddString(const char* utf8);
    ScriptingStringPtr AddEngineString(const std::string& text);
    void AddObject(ScriptingObjectPtr value);
    // The caller keeps the value alive until the call returns.
    void AddStruct(void* value);
    void AddArray(ScriptingArrayPtr value);
    int GetCount() const { return count; }
    void** GetArguments() { return arguments; }
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingMethodPtr method;
    ScriptingObjectPtr object = nullptr;
    int32_t contextInstanceID = 0;
    bool logsException = true;
    ScriptingExceptionPtr lastException = nullptr;

    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr m) : method(m) {}
    virtual ~ScriptingInvocationNoArgs() = default;

    // The result (boxed for value types); null for void and after an exception,
    // which goes to the out value, to lastException, to the log (when
    // logsException is set) and to the runtime's unhandled-exception event.
    virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception);
    virtual bool Check();

    ScriptingObjectPtr Invoke();
    bool InvokeReturningBool();
    bool InvokeReturningBool(ScriptingExceptionPtr* exception);
    ScriptingObjectPtr InvokeIfArgumentsMatch();

protected:
    ScriptingObjectPtr InvokeWith(void** arguments, ScriptingArguments* list, ScriptingExceptionPtr* exception);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingArguments arguments;

    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodPtr m) : ScriptingInvocationNoArgs(m) {}
    // First method of that name (any argument count) in the object's class or
    // its parents.
    ScriptingInvocation(ScriptingObjectPtr obj, const char* methodName);
    ScriptingInvocation(const char* assemblyName, const char* namespaze, const char* className, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception) override;
    bool Check() override;
    using ScriptingInvocationNoArgs::Invoke;

    // Drops the arguments the method has no parameters for.
    void TrimArgumentsToMethod();
};

// The class through ScriptingFindClass, then the method by name, any argument
// count; null when either is missing.
ScriptingMethodPtr FindScriptMethod(const char* assemblyName, const char* namespaze, const char* className,
                                    const char* methodName);
// Invokes a static method with one argument, the managed wrapper of the engine
// object, logging any exception.
ScriptingObjectPtr InvokeMethodWithObjectArgument(ScriptingMethodPtr method, Object* object);
