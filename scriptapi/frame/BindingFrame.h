#pragma once
// The rules every native of the scripting API follows at the boundary: one
// definition list per group of internal calls gives the full managed names the
// wrappers resolve (one shared cache slot per call) and the registrations of
// the natives under their keys (the name less its argument list); `this` and
// engine-object arguments are unwrapped from their managed wrappers; engine
// objects go back as their wrappers; booleans cross as 32-bit integers.
#include "scriptapi/frame/InternalCallSlot.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingTypes.h"
#include <cstdint>

class Object;

// Registers the native under the key of the full managed name (the part
// before the parenthesis). A key registered again keeps the later function.
void RegisterInternalCallByKey(const char* fullName, const void* function);

// X(native, full managed name) lists. For each entry a shared cache slot
// `icallslot::<native>` holds the resolved function; `QUARN_ICALL(native)`
// resolves it once (raising MissingMethodException naming the call when no
// native is registered for it) and answers it typed as the native's pointer.
#define QUARN_ICALL_DECLARE_SLOT(native, name)                                                                         \
    namespace icallslot                                                                                                \
    {                                                                                                                  \
    inline InternalCallSlot native{name};                                                                              \
    }
#define QUARN_ICALL_REGISTER(native, name) RegisterInternalCallByKey(name, reinterpret_cast<const void*>(&icall::native));
#define QUARN_ICALL(native) InternalCallFunction<decltype(&::icall::native)>(::icallslot::native)

// The engine object of a managed `this`: a null wrapper or a dead one (its
// native pointer cleared) raises NullReferenceException with an empty message.
// The class is not tested: the managed type system guarantees it.
template<class T = Object>
inline T* UnwrapSelfOrRaise(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return reinterpret_cast<T*>(object);
}

template<class T = Object, class W>
inline T* UnwrapSelfOrRaise(W* wrapper)
{
    return UnwrapSelfOrRaise<T>(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

// An engine-object argument: null for a null or dead wrapper.
template<class T = Object, class W>
inline T* UnwrapOrNull(W* wrapper)
{
    return reinterpret_cast<T*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
}

// The engine object of an instance ID: 0 gives null; an ID the registry does
// not know is loaded from its file when positive, null when negative.
Object* BindingsInstanceIDToObject(int instanceID);

// An engine object as its wrapper (null for null or without managed class),
// typed as the managed class the caller expects.
template<class W>
inline W* WrapperOf(Object* object)
{
    return reinterpret_cast<W*>(GetOrCreateScriptingObject(object));
}

inline int32_t ScriptingBool(bool value) { return value ? 1 : 0; }
