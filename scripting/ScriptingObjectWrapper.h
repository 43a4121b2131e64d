#pragma once
// Managed wrappers of engine objects: a QuarnEngine.Object instance holding
// the object's instance ID (+16) and a cached pointer to it (+24). The engine
// object keeps its wrapper alive with a strong handle.
#include "scripting/ScriptingTypes.h"

class Object;

enum
{
    kScriptingWrapperInstanceIDOffset = 16,
    kScriptingWrapperCachedPtrOffset = 24,
};

Object* ScriptingObjectGetCachedPtr(ScriptingObjectPtr wrapper);
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object);
int ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper);
void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, int instanceID);

// The wrapper of an engine object, created and bound on first use; null for a
// null object, a script component (class 114) and objects without a managed
// class up their base chain.
ScriptingObjectPtr GetOrCreateScriptingObject(Object* object);
// A new unbound wrapper of the managed class registered for the class ID (or
// the nearest base class that has one); null when none.
ScriptingObjectPtr CreateScriptingObjectForClassID(int classID);
// Binds a new wrapper to the object under the global object mutex; when
// another thread bound one first, that one is answered.
ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr wrapper, Object* object);
// flags 0: dereference (may load); other values: the path that is also safe on
// the loading thread.
ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID, int flags);
// A managed object wrapping a native record that is not an engine object,
// kept by a strong handle in the record's slot.
ScriptingObjectPtr GetOrCreateGCHandleObject(ScriptingGCHandle* slot, ScriptingClassPtr klass);
