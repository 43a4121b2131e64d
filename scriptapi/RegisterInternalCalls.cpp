#include "scriptapi/RegisterInternalCalls.h"
#include "scripting/ScriptingRuntime.h"

void RegisterAllInternalCalls()
{
    // The scripting API's bindings add their (name, function) pairs here; none
    // is defined yet, so there is nothing to register.
}
