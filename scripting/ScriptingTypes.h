#pragma once
// Handles the engine passes through the scripting runtime layer. They are
// plain pointers into the runtime's own structures; the engine never frees
// them.
#include "platform/runtime/Mrt.h"
#include <cstdint>

typedef mrt::Class* ScriptingClassPtr;
typedef mrt::FieldInfo* ScriptingFieldPtr;
typedef const mrt::Type* ScriptingTypePtr;
typedef mrt::Object* ScriptingObjectPtr;
typedef mrt::String* ScriptingStringPtr;
typedef mrt::Array* ScriptingArrayPtr;
typedef const mrt::Image* ScriptingImagePtr;
typedef mrt::Exception* ScriptingExceptionPtr;
typedef mrt::Domain* ScriptingDomainPtr;
typedef mrt::ManagedThread* ScriptingThreadPtr;
typedef const mrt::MethodInfo* ScriptingMethodRecord;
typedef uint32_t ScriptingGCHandle;

// A method: the method record plus one flag byte. Every method found by name,
// and every handle made from a bare record, carries the flag false;
// invocation passes it along without consulting it.
struct ScriptingMethodPtr
{
    const mrt::MethodInfo* method = nullptr;
    bool flag = false;

    ScriptingMethodPtr() = default;
    explicit ScriptingMethodPtr(const mrt::MethodInfo* record, bool f = false) : method(record), flag(f) {}
    bool IsNull() const { return method == nullptr; }
    explicit operator bool() const { return method != nullptr; }
    bool operator==(const ScriptingMethodPtr& other) const { return method == other.method; }
};

// The name some scripting helpers use for the same handle.
typedef ScriptingMethodPtr ScriptingMethodHandle;

// ECMA-335 element kinds the engine tests for.
enum
{
    kScriptingTypeClass = 0x12,
    kScriptingTypeValueType = 0x11,
    kScriptingTypeSzArray = 0x1d,
    kScriptingTypeString = 0x0e,
};

// Method search flags of ScriptingClassFindMethod.
enum ScriptingMethodSearchFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodNoParents = 8,
};
