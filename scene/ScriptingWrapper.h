#pragma once
#include "scene/ScriptingWrapperTypes.h"

class Object;

// What an engine object needs of the scripting layer for its managed wrapper
// (the wrapper's instance ID at +16 and native pointer at +24, and strong
// handles). The scripting layer over the managed runtime defines them; the
// declarations match its own.
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr obj);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object);
void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, int instanceID);
