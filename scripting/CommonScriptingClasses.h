#pragma once
#include "scripting/ScriptingTypes.h"

// Managed classes and methods the engine calls by name, resolved once when
// the scripting manager has loaded its assemblies. An entry that could not be
// found stays null.
struct CommonScriptingClasses
{
    // StackTraceUtility (namespace "QuarnEngine").
    ScriptingMethodPtr extractStackTrace;
    ScriptingMethodPtr extractStringFromExceptionInternal;
    ScriptingMethodPtr postprocessStacktrace;
    ScriptingMethodPtr setProjectFolder;
};
