#pragma once
// Managed-type checks of the scripting API's natives.
#include "platform/runtime/Mrt.h"
#include "scripting/ScriptingTypes.h"

// True for a class of the game's scripts: derived from the managed engine
// Object without an engine class of its own (script components and script
// objects).
bool IsScriptClass(ScriptingClassPtr klass);
